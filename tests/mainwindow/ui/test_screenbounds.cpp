// The shipped default screen in the whole main window at the size the program gives it, on a
// virtual display with a window manager (ctest ScreenSizesOnVirtualDisplay_1024x600 and _1366x768;
// offscreen there is no frame, no placement and no real screen size, so it skips there): a row of
// hostile font sizes and script attributes, each of which left one dark path view filling the
// window, the E-stop out of sight and the program at 1.55 GB. After each the E-stop stands whole
// inside the window's visible area, the window fits the display with its frame, what was bounded
// is said once in the program's messages, and the program's memory stays moderate. Pictures of
// each row are kept as artefacts.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "outside/outsidemanager.h"
#include "screen/boxlayout.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace screenbounds {

// The program's resident memory, in MiB.
qint64 residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

// The screen's E-stop where the operator sees it: its place in the central area's visible part.
QRect estopInView(MainWindow &w)
{
    WidgetBase *b = WidgetBase::findById(QStringLiteral("btnEstop"));
    QWidget *estop = b ? b->qwidget() : nullptr;
    auto *area = qobject_cast<QScrollArea *>(w.centralWidget());
    if (!estop || !area || !estop->isVisible())
        return QRect();
    return QRect(estop->mapTo(area->viewport(), QPoint(0, 0)), estop->size());
}

bool estopInSight(MainWindow &w)
{
    auto *area = qobject_cast<QScrollArea *>(w.centralWidget());
    const QRect at = estopInView(w);
    return area && at.isValid() && area->viewport()->rect().contains(at);
}

struct BoundsRig
{
    BoundsRig()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        shipped = testutil::shippedPath(QStringLiteral("screens/default"));
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
    }
    ~BoundsRig()
    {
        if (MultiMessageBox *box = window->messageCollector())
            box->close();
        window->deviceSelectionDialog()->hide();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The shipped screen again, as the program shows it, with whatever the edit does to its folder.
    void showScreen(const std::function<void()> &edit = {})
    {
        const QString folder = screenDir(QStringLiteral("default"));
        QDir(folder).removeRecursively();
        FilesManager::copyDir(shipped, folder);
        if (edit)
            edit();
        window->screenManager()->executeScreen(true);
        // The screen it replaces goes as the program's event loop would take it away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(testutil::waitUntil([&] { return estopInView(*window).isValid(); }, 30000));
    }

    enginetest::EngineRig rig;
    QString shipped;
    std::unique_ptr<MainWindow> window;
};

} // namespace screenbounds

using screenbounds::BoundsRig;

TEST(ScreenSizesOnDisplay, TheEStopStaysInSightAfterEachHostileFontAndSize)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs a window manager on a virtual display";
    BoundsRig r;
    MainWindow &w = *r.window;
    const QRect available = w.screen()->availableGeometry();
    const QString size = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
    w.show();
    r.showScreen();
    // The operator leaves the controller selection without a choice, as at a start without one.
    w.deviceSelectionDialog()->reject();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto fits = [&] {
        return available.contains(w.frameGeometry()) && w.frameGeometry() != w.geometry();
    };
    ASSERT_TRUE(testutil::waitUntil(fits, 30000)) << qPrintable(size);
    ASSERT_TRUE(testutil::waitUntil([&] { return screenbounds::estopInSight(w); }, 30000))
            << "the shipped screen at " << qPrintable(size);
    const qint64 before = screenbounds::residentMiB();

    const QString colors = screenColorsPath(QStringLiteral("default"));
    const auto withRule = [&](const QByteArray &rule) {
        return [&colors, rule] {
            testutil::writeFile(colors, testutil::readFile(colors) + '\n' + rule + '\n');
        };
    };
    const auto script = [](const char *id, const char *attribute, const QVariant &value) {
        return [=] {
            Q_EMIT OutsideManager::getInstance().setAttribute_SIG(QLatin1String(id), QLatin1String(attribute), value);
        };
    };
    const struct
    {
        const char *name;
        std::function<void()> screenEdit; // before the screen is set up
        std::function<void()> scriptSets; // once it is up
        const char *said;                 // a piece of the message that says what was bounded
    } rows[] = {
            {"id-font-size", withRule("[id=\"posHeadAxis\"] { font-size: 100000pt; }"), {}, "the font-size 100000pt"},
            {"type-font", withRule("QLabel { font: bold 100000px; }"), {}, "the font 100000px"},
            {"widget-css",
             [] {
                 testutil::editScreenFile(screenGuiPRth(QStringLiteral("default")), [](QJsonObject &o) {
                     if (o.value(QStringLiteral("id")).toString() == QLatin1String("axisX"))
                         o.insert(QStringLiteral("css"), QStringLiteral("QLabel { font-size: 100000pt; }"));
                 });
             },
             {},
             "the font-size 100000pt"},
            {"script-font",
             {},
             script("posHeadAxis", "font", QStringLiteral("DejaVu Sans,100000,-1,5,50,0,0,0,0,0")),
             "A script set the font of the widget posHeadAxis"},
            {"script-path-view-width",
             {},
             script("pathView", "minimumWidth", 1000000),
             "A script set the minimumWidth of the widget pathView"},
            {"script-label-width",
             {},
             script("posHeadAxis", "minimumWidth", 1000000),
             "A script set the minimumWidth of the widget posHeadAxis"},
            {"script-letter-spacing",
             {},
             script("posHeadAxis", "text", QStringLiteral("<span style=\"letter-spacing: 100000px\">Axis</span>")),
             "The text of the widget posHeadAxis"},
            {"script-text-sizes",
             {},
             script("froLabel", "text",
                    QStringLiteral("<p style=\"margin-left: 100000px; word-spacing: 100000px; font-size: 100000px\">"
                                   "Feed 100 %</p>")),
             "The text of the widget froLabel"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " at " + size.toStdString());
        const int saidBefore = dialogtest::collectedMessages(w).count(QLatin1String(row.said));
        r.showScreen(row.screenEdit);
        if (row.scriptSets) {
            row.scriptSets();
            row.scriptSets(); // a script that sets it again is not told of again
        }
        // The window's layouts take the change in a turn or two of its loop.
        const bool inSight = testutil::waitUntil([&] { return screenbounds::estopInSight(w); }, 10000);
        EXPECT_TRUE(inSight) << "the E-stop at "
                             << qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(screenbounds::estopInView(w).x())
                                                   .arg(screenbounds::estopInView(w).y())
                                                   .arg(screenbounds::estopInView(w).width())
                                                   .arg(screenbounds::estopInView(w).height()))
                             << " in a view of " << w.centralWidget()->width() << "x" << w.centralWidget()->height();
        EXPECT_TRUE(fits()) << "the window's frame " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        EXPECT_TRUE(w.grab().save(
                testutil::artefactPath(QStringLiteral("screen-sizes-%1-%2.png").arg(size, QLatin1String(row.name)))));
        // Said once in the program's messages.
        const auto saidNow = [&] {
            return dialogtest::collectedMessages(w).count(QLatin1String(row.said));
        };
        ASSERT_TRUE(testutil::waitUntil([&] { return saidNow() > saidBefore; }, 30000))
                << qPrintable(dialogtest::collectedMessages(w));
        QTest::qWait(200);
        EXPECT_EQ(saidNow(), saidBefore + 1) << qPrintable(dialogtest::collectedMessages(w));
    }
    // A 4096 pixel font on a label took 1.5 GB; the bounded rows take a few MB beyond the screen.
    const qint64 grown = screenbounds::residentMiB() - before;
    EXPECT_LT(grown, 200) << grown << " MiB";
    std::printf("resident: %lld MiB with the shipped screen, %lld MiB more after the rows at %s\n",
                static_cast<long long>(before), static_cast<long long>(grown), qPrintable(size));
}
