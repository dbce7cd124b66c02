#pragma once

// GUI test programs only. The program's windows as the X server and the window manager of a
// virtual display have them (tests/support/run-with-window-manager.sh starts Xvfb and openbox):
// read with the X tools (xwininfo, xprop), never from what the program believes.
#include <QGuiApplication>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <string>

namespace wmtest {

// On a display with a window manager (offscreen the window-manager tests skip).
inline bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER");
}

// A tool's output, empty when it did not end within 30 s.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline WId idOf(const QWidget *w)
{
    return w && w->windowHandle() ? w->windowHandle()->winId() : 0;
}

// A window as the X server has it: its contents' place on the screen and the frame the window
// manager put around it (none until the window manager manages the window).
struct XPlace
{
    QRect contents;
    QMargins frame;
    bool managed = false;
    QRect frameRect() const { return contents.marginsAdded(frame); }
};

inline XPlace xPlace(const QWidget *w)
{
    XPlace place;
    const QString id = QString::number(idOf(w));
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&info](const char *label) {
        const QRegularExpressionMatch m
                = QRegularExpression(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    place.contents = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                           number("Height"));
    const QRegularExpressionMatch extents
            = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                      .match(run(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (extents.hasMatch()) {
        // left, right, top, bottom
        place.frame = QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(), extents.captured(2).toInt(),
                               extents.captured(4).toInt());
        place.managed = true;
    }
    return place;
}

inline std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace wmtest
