// Where the operator's questions open, on a virtual display with a window manager
// (ctest MessagePlaces_*: tests/support/run-with-window-manager.sh starts Xvfb and openbox). The
// places are the X server's, read with xwininfo and xprop: the frame the window manager drew
// around the window where it stands, not what the program believes. Offscreen these tests skip.
#include "engine/enginerig.h"

#include "mainwindow/mainwindow.h"
#include "screen/screenmanager.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

using namespace enginetest;

namespace messageplaces {

bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER");
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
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

XPlace xPlace(const QWidget *w)
{
    XPlace place;
    const QString id = QString::number(w->winId());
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

// Waits until the window manager manages the shown window, then gives it and the program the
// time to have their say (the program's screen guard moved new windows in the first tenth of a
// second) and reads where the window stands.
XPlace settledPlace(const QWidget *w)
{
    if (!testutil::waitUntil([w] { return w->isVisible() && xPlace(w).managed; }, 30000))
        return XPlace();
    QTest::qWait(500);
    return xPlace(w);
}

std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A main window on the rig's engine whose screen manager's boxes are out of the way.
void quietScreen(MainWindow &main)
{
    main.screenManager()->warn = [](const QString &, const QString &) {
    };
    main.screenManager()->ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
}

} // namespace messageplaces

namespace mp = messageplaces;

// The close question ("Close Kestrin ?") stands over the main window at every close: it came at the
// screen's top-left corner in 7 of 16 closes.
TEST(MessagePlaces, TheCloseQuestionOpensOverTheMainWindowAtEveryClose)
{
    if (!mp::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    const QRect area = mp::available();
    QSettings().setValue(QStringLiteral("MainWindow/size"), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    QSettings().setValue(QStringLiteral("MainWindow/pos"), QPoint(area.width() / 5, area.height() / 6));
    MainWindow main(nullptr, rig.engine.get());
    mp::quietScreen(main);
    qApp->installEventFilter(&main);
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const mp::XPlace window = mp::settledPlace(&main);
    ASSERT_TRUE(window.managed) << "the main window was not framed";

    // Each question is read once the window manager has framed it and half a second has passed,
    // then answered No: the program stays.
    QList<mp::XPlace> questions;
    QPointer<QMessageBox> asked;
    QElapsedTimer managedSince;
    QTimer answerer;
    answerer.setInterval(50);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || !box->button(QMessageBox::No))
                continue;
            if (asked != box) {
                asked = box;
                managedSince.invalidate();
            }
            if (!managedSince.isValid()) {
                if (mp::xPlace(box).managed)
                    managedSince.start();
                return;
            }
            if (managedSince.elapsed() < 500)
                return;
            questions << mp::xPlace(box);
            box->button(QMessageBox::No)->click();
            return;
        }
    });
    answerer.start();
    constexpr int kCloses = 16;
    for (int close = 0; close < kCloses; ++close) {
        const int answered = questions.size();
        QTimer::singleShot(0, &main, [&main] { main.close(); });
        ASSERT_TRUE(testutil::waitUntil([&] { return questions.size() > answered; }, 60000)) << "close " << close;
        ASSERT_TRUE(testutil::waitUntil([&] { return !asked; }, 30000));
        ASSERT_TRUE(main.isVisible());
    }
    answerer.stop();
    qApp->removeEventFilter(&main);
    int over = 0;
    for (const mp::XPlace &question : qAsConst(questions)) {
        const QRect frame = question.frameRect();
        const bool centred = window.frameRect().contains(frame)
                             && (frame.center() - window.contents.center()).manhattanLength() <= 40;
        if (centred)
            ++over;
        else
            ADD_FAILURE() << "question at " << mp::rectText(frame) << ", the main window at "
                          << mp::rectText(window.frameRect());
    }
    EXPECT_EQ(over, kCloses);
}
