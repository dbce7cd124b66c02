// Every window the program opens fits the screen with its frame, on a virtual display with a
// window manager (ctest WindowsFitTheScreen*: tests/support/run-with-window-manager.sh starts Xvfb
// and openbox). The windows come from the real main window: every entry of its menus, its
// shortcuts and the windows its slots open for the engine; none from a list filled here. Each is
// checked as opened and for a least size that fits, and saved as a picture in artefacts/.
// Offscreen (no frames, no window manager) these tests skip themselves.
#include "engine/enginerig.h"

#include "diagview/diaggraph.h"
#include "diagview/diagnosticwindow.h"
#include "engine/engine.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/mainwindowdelegate.h"
#include "screen/screenmanager.h"
#include "support/programwindows.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace enginetest;

namespace {

bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER");
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Waits until the window manager has framed a shown window and the program has placed it; on a
// busy machine the window manager's placement may come seconds after the window was shown. False
// when that did not come.
bool waitFramed(QWidget *w)
{
    return testutil::waitUntil([w] { return !w || !w->isVisible() || w->frameGeometry() != w->geometry(); })
           && testutil::waitUntil([w] { return !w || !w->isVisible() || available().contains(w->frameGeometry()); });
}

QString screenSizeText()
{
    return QStringLiteral("%1x%2")
            .arg(QGuiApplication::primaryScreen()->geometry().width())
            .arg(QGuiApplication::primaryScreen()->geometry().height());
}

// Checks one window: its frame within the available area, a least size that fits with the frame;
// saves its picture.
void expectFits(QWidget *w, const QString &what)
{
    // Some windows are never framed (a frameless one): the wait only gives the others their time.
    waitFramed(w);
    if (!w || !w->isVisible())
        return;
    const QRect frame = w->frameGeometry();
    const QMargins margins(w->geometry().left() - frame.left(), w->geometry().top() - frame.top(),
                           frame.right() - w->geometry().right(), frame.bottom() - w->geometry().bottom());
    EXPECT_TRUE(available().contains(frame))
            << what.toStdString() << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " outside " << available().width() << "x" << available().height();
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint()).expandedTo(QSize(0, 0))
                        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    EXPECT_LE(least.width(), available().width()) << what.toStdString() << ": least width";
    EXPECT_LE(least.height(), available().height()) << what.toStdString() << ": least height";
    QString name = what;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    w->grab().save(testutil::artefactPath(QStringLiteral("fit-%1-%2.png").arg(screenSizeText(), name)));
}

// Every window a step opens is checked as opened and closed again.
void checkWhatOpens(MainWindow &main, const QString &what, const std::function<void()> &step)
{
    programwindows::checkWhatOpens(main, what, step, [](QWidget *w, const QString &name) { expectFits(w, name); });
}

QMargins frameOf(const QWidget &w)
{
    const QRect frame = w.frameGeometry(), contents = w.geometry();
    return QMargins(contents.left() - frame.left(), contents.top() - frame.top(), frame.right() - contents.right(),
                    frame.bottom() - contents.bottom());
}

std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

// The first start gives the window its screen's size, as much of it as fits with its frame, and
// places it within the screen, frame included; every restart puts its
// contents exactly where the last start stored them, so the window stands still from the first
// start on (before, it climbed by its title bar at every restart); a size stored larger than the
// screen comes back bounded.
TEST(WindowsFit, TheMainWindowFitsAndStandsStillOverRestarts)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    // With no size stored the window asks for its screen's size.
    const QSize firstSize = QGuiApplication::primaryScreen()->geometry().size();
    QList<QRect> frames;
    QRect stored;
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        MainWindow w(nullptr, rig.engine.get());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(waitFramed(&w)) << "not framed by the window manager within the screen";
        // The window manager frames and places the window when it gets to it, and the program
        // places it again once it knows the frame: the waits are for the place these end at, so
        // that what the start stores below is where the window stands, not a place on its way.
        const auto room = [&] {
            const QMargins frame = frameOf(w);
            return available().size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        };
        if (start == 0) {
            // The screen's size, bounded by the room the available area leaves with the frame;
            // no place stored: the window, frame included, takes the area's top-left corner.
            const bool placed = testutil::waitUntil(
                    [&] {
                        return !frameOf(w).isNull() && w.size() == firstSize.boundedTo(room())
                               && w.frameGeometry().topLeft() == available().topLeft();
                    },
                    30000);
            const QMargins frame = frameOf(w);
            EXPECT_TRUE(placed) << "screen " << rectText(available()) << ", frame " << frame.left() << ","
                                << frame.top() << "," << frame.right() << "," << frame.bottom() << ", window "
                                << rectText(w.frameGeometry()) << ", contents " << rectText(w.geometry());
        } else {
            // The place the last start stored, as it stored it.
            EXPECT_TRUE(testutil::waitUntil([&] { return w.geometry() == stored; }, 30000))
                    << rectText(w.geometry()) << " for " << rectText(stored) << ", window "
                    << rectText(w.frameGeometry());
        }
        ASSERT_FALSE(frameOf(w).isNull()) << "not framed by the window manager";
        expectFits(&w, QStringLiteral("main window start %1").arg(start));
        frames << w.frameGeometry();
        w.savePositionAndSize();
        stored = QRect(available().topLeft() + QSettings().value(QStringLiteral("MainWindow/pos")).toPoint(),
                       QSettings().value(QStringLiteral("MainWindow/size")).toSize());
        EXPECT_EQ(stored, w.geometry()) << "stored " << rectText(stored) << " for " << rectText(w.geometry());
    }
    // The first start had no stored place and took the area's top-left corner; every restart
    // stands where it stood.
    for (int start = 1; start < frames.size(); ++start)
        EXPECT_EQ(frames.at(start), frames.at(0))
                << "start " << start << ": " << rectText(frames.at(start)) << " after " << rectText(frames.at(0));

    QSettings().setValue(QStringLiteral("MainWindow/size"), QSize(1546, 1582));
    QSettings().setValue(QStringLiteral("MainWindow/pos"), QPoint(0, 0));
    MainWindow grown(nullptr, rig.engine.get());
    grown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grown));
    expectFits(&grown, QStringLiteral("main window with a stored size taller than the screen"));
}

// Every window of the program, opened as the operator opens it, fits the screen with its frame.
TEST(WindowsFit, EveryWindowOfTheProgramFits)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    // Connected to the simulator: the PID tuning menus list its kits.
    ASSERT_TRUE(rig.connect());
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow main(nullptr, rig.engine.get());
    qApp->installEventFilter(&main);
    programwindows::answerQuietly(main);
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    expectFits(&main, QStringLiteral("main window"));
    programwindows::ModalCloser boxes([](QWidget *w, const QString &what) { expectFits(w, what); });

    main.createPidManualTuningMenu(true);
    main.createPidAutoTuningMenu(true);
    const QList<QAction *> entries = programwindows::windowEntries(main);
    ASSERT_GT(entries.size(), 20);
    int opened = 0;
    for (QAction *entry : entries) {
        if (!entry->isEnabled())
            continue;
        const QString what = programwindows::entryName(entry);
        checkWhatOpens(main, what, [&] {
            entry->trigger();
            ++opened;
        });
        // The screen editor ends its edit mode through the main window.
        if (main.screenManager()->isEditMode())
            main.guiEditingCloseRequest_SLOT();
    }
    EXPECT_GT(opened, 20);

    // Windows of the shortcuts and of the engine's and the screens' requests.
    checkWhatOpens(main, QStringLiteral("counters graph"), [&] { main.showGraphDbg_SLOT(); });
    checkWhatOpens(main, QStringLiteral("tool table"),
                   [] { Q_EMIT MainWindowDelegate::getInstance()->mainwindow_showToolTableWindow_SIG(); });
    checkWhatOpens(main, QStringLiteral("start from a line"), [&] { main.showSTMDialog_SLOT(true); });
    checkWhatOpens(main, QStringLiteral("messages"),
                   [&] { main.warningMB(QStringLiteral("Warning"), QString(400, QLatin1Char('w'))); });
    checkWhatOpens(main, QStringLiteral("planner test"), [&] { main.generatingTestPointsStarted_SLOT(TestType(2)); });
    checkWhatOpens(main, QStringLiteral("controller log"), [&] { main.openLogReceiverWindow_SLOT(); });
    if (MultiMessageBox *collector = main.messageCollector())
        collector->close();
    qApp->removeEventFilter(&main);
}

// "Timers and counters" (Ctrl+Shift+G) and the controller diagnostics (Diagnostic > Zerbin/IP
// Monitor, with the simulator connected: its motion kits fill the position registers) fit a
// 1024 x 600 screen with their frames: their least sizes framed as the window manager frames them
// here, and on a screen of that size (ctest WindowsFitTheScreen_1024x600) the windows as opened.
// The counters graph's chart once held it at 1059 x 647, the diagnostics were 1024 x 603.
TEST(WindowsFit, TheCountersGraphAndTheControllerDiagnosticsFitA1024x600Screen)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow main(nullptr, rig.engine.get());
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const struct
    {
        const char *what;
        std::function<void()> open;
        std::function<QWidget *()> find;
    } windows[] = {
            {"counters graph", [&] { main.showGraphDbg_SLOT(); }, // Ctrl+Shift+G
             [&]() -> QWidget * {
                 return main.findChild<DiagGraph *>();
             }},
            {"controller diagnostics", [&] { main.action(QStringLiteral("actionZERBIN_IP_Monitor"))->trigger(); },
             [&]() -> QWidget * {
                 for (QWidget *w : QApplication::topLevelWidgets()) {
                     if (auto *d = qobject_cast<DiagnosticWindow *>(w))
                         return d;
                 }
                 return nullptr;
             }},
    };
    for (const auto &window : windows) {
        SCOPED_TRACE(window.what);
        window.open();
        QPointer<QWidget> w;
        ASSERT_TRUE(testutil::waitUntil([&] {
            w = window.find();
            return w && w->isVisible();
        })) << "not opened";
        ASSERT_TRUE(waitFramed(w)) << "window " << rectText(w->frameGeometry()) << ", contents "
                                   << rectText(w->geometry()) << ", screen " << rectText(available());
        expectFits(w, QString::fromLatin1(window.what));
        const QMargins frame = frameOf(*w);
        ASSERT_FALSE(frame.isNull()) << "not framed by the window manager";
        const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint())
                            + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        EXPECT_LE(least.width(), 1024) << "least framed " << least.width() << "x" << least.height();
        EXPECT_LE(least.height(), 600) << "least framed " << least.width() << "x" << least.height();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The message collector opened while the main window is hidden (the profile selection showing at
// Change Profile, where the profile change says that settings changed without a controller were
// not saved) comes up at the size its first message gives it, framed, and shows the message whole:
// it came up at 200 x 100 on a 1024 x 600 screen, and elsewhere one row high, a scroll bar beside.
TEST(WindowsFit, TheMessageCollectorOpenedBehindAHiddenMainWindowShowsItsMessage)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    MainWindow main(nullptr, rig.engine.get());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitFramed(&main));
    main.hide();
    main.warning_SLOT(Engine::unsavedSettingsText());
    QPointer<MultiMessageBox> collector = main.messageCollector();
    ASSERT_TRUE(collector);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(collector));
    ASSERT_TRUE(waitFramed(collector)) << "window " << rectText(collector->frameGeometry()) << ", contents "
                                       << rectText(collector->geometry()) << ", screen " << rectText(available());
    expectFits(collector, QStringLiteral("message collector behind a hidden main window"));
    // The window manager has had its say: the size stays what the message gave the window.
    QTest::qWait(500);
    auto *scroll = collector->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
            << "the message scrolls in a window of " << rectText(collector->geometry());
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
            << "the message scrolls in a window of " << rectText(collector->geometry());
    // Nor is it a window of some other size around a small message (a window never shown is
    // 640 x 480 until it is given a size).
    EXPECT_LE(scroll->viewport()->height(), 2 * scroll->widget()->sizeHint().height())
            << "a message " << scroll->widget()->sizeHint().height() << " high in a window of "
            << rectText(collector->geometry());
    collector->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
