// The main window on the program's engine: controls by engine state, screen properties, the
// delegate path from screen widgets, the close question, geometry and the status bar row.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/passwordsmanager.h"
#include "config/ui/askpassworddialog.h"
#include "config/ui/profilesdialog.h"
#include "engine/actmanager.h"
#include "engine/engine.h"
#include "interpreter/interpreter.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/profilestart.h"
#include "mainwindow/statusbarwidget.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "mainwindow/ui/programwindow.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/simglwidget.h"
#include "screen/engineuiadapter.h"
#include "screen/mainwindowdelegate.h"
#include "screen/openfiletoolbuttonmanager.h"
#include "screen/screenmanager.h"
#include "screen/viewcontrollers.h"
#include "settings/configwindow.h"
#include "support/holdgate.h"
#include "support/shippeddata.h"
#include "support/testsettings.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

const char *const kTableActions[] = {"actionSettings", "actionOpenEdit_GUI", "actionSetScreen",    "actionReloadScreen",
                                     "actionQuit",     "actionEdit",         "actionChangeProfile"};

using mainwindowtest::programWindow;

// Answers every message box that opens with the given button (after 'times' answers, if given,
// the later boxes are closed as their escape button closes them); records titles and texts.
// 'during' runs while a box is open, before the answer.
class BoxAnswer : public QObject
{
public:
    explicit BoxAnswer(QMessageBox::StandardButton answer, std::function<void()> during = {}, int times = -1)
        : m_answer(answer), m_during(std::move(during)), m_times(times)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                texts << box->text();
                titles << box->windowTitle();
                if (m_during)
                    m_during();
                // A box without the answer's button is closed as its escape button closes it.
                QAbstractButton *button = m_times != 0 ? box->button(m_answer) : nullptr;
                if (m_times > 0)
                    --m_times;
                if (button)
                    button->click();
                else
                    box->reject();
                return;
            }
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList titles;

private:
    QMessageBox::StandardButton m_answer;
    std::function<void()> m_during;
    int m_times;
    QTimer m_timer;
};

// Entries whose windows the program does not have yet stay disabled whatever the state (none of
// the table's entries now).
const QStringList kUnavailable = {};

QStringList enabledTableActions(MainWindow *w)
{
    QStringList on;
    for (const char *name : kTableActions) {
        if (kUnavailable.contains(QLatin1String(name)))
            continue;
        if (w->action(QString::fromLatin1(name))->isEnabled())
            on << QString::fromLatin1(name);
    }
    return on;
}

} // namespace

TEST(MainWindowForm, MenusAndActionsAsTheOperatorSeesThem)
{
    MainWindow *w = programWindow();
    EXPECT_EQ(w->objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrin™"));
    QStringList titles;
    for (QMenu *menu : w->menus())
        titles << menu->title();
    EXPECT_EQ(titles, (QStringList{"File", "Configuration", "Macro", "Diagnostic", "Language", "Help"}));
    QStringList file;
    for (QAction *a : w->menus().first()->actions())
        file << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(file, (QStringList{"Open", "Edit", "Close G-code", "Recent Files", "|", "Quit"}));
    EXPECT_EQ(w->action("actionChangeProfile")->toolTip(), QStringLiteral("Change Configuration Profile"));
    // Only the GUI editor action is checkable (besides the language entries); no action has a shortcut.
    for (QMenu *menu : w->menus()) {
        if (menu->objectName() == QLatin1String("menuLanguage"))
            continue;
        for (QAction *a : menu->actions()) {
            EXPECT_EQ(a->isCheckable(), a->objectName() == QLatin1String("actionOpenEdit_GUI"))
                    << qPrintable(a->objectName());
            EXPECT_TRUE(a->shortcut().isEmpty());
        }
    }
    EXPECT_EQ(w->centralWidget()->objectName(), QStringLiteral("centralWidget"));
    // Nothing of the window is usable before a controller has been chosen.
    EXPECT_FALSE(w->isEnabled());
}

TEST(MainWindowControls, EnabledByEngineStateAndDuringLongOperations)
{
    MainWindow *w = programWindow();
    const QStringList all = {"actionSettings", "actionOpenEdit_GUI", "actionSetScreen",    "actionReloadScreen",
                             "actionQuit",     "actionEdit",         "actionChangeProfile"};
    const QStringList idle = {"actionQuit", "actionEdit", "actionChangeProfile"};
    const struct
    {
        int state;
        QStringList enabled;
        const char *property;
    } cases[] = {{0, all, "estop"}, {1, idle, "idle"}, {2, {}, "homing"}, {3, {}, "trajectory"}, {4, {}, "jog"},
                 {5, {}, "mdi"},    {6, {}, "mpg"},    {7, all, ""},      {-1, all, ""}};
    for (const auto &c : cases) {
        w->stateChanged_SLOT(EngineState(c.state));
        EXPECT_EQ(enabledTableActions(w), c.enabled) << "state " << c.state;
        for (const QString &name : kUnavailable)
            EXPECT_FALSE(w->action(name)->isEnabled()) << qPrintable(name) << " in state " << c.state;
        EXPECT_EQ(w->screenProperty("state").toString(), QString::fromLatin1(c.property)) << "state " << c.state;
        // Actions outside the table keep their state whatever the engine does.
        EXPECT_TRUE(w->action("actionLoad_G_Code")->isEnabled());
        EXPECT_TRUE(w->action("actionDevice_Selection")->isEnabled());

        // A long operation greys out every control of the table, whatever the state ...
        w->longOperationStarted_SLOT();
        EXPECT_EQ(enabledTableActions(w), QStringList()) << "long operation in state " << c.state;
        // ... and a state change during it applies the state alone again.
        w->stateChanged_SLOT(EngineState(c.state));
        EXPECT_EQ(enabledTableActions(w), c.enabled) << "state change during a long operation " << c.state;
    }
    // Two overlapping long operations: the first end applies the engine's state.
    w->longOperationStarted_SLOT();
    w->longOperationStarted_SLOT();
    w->longOperationFinished_SLOT();
    EXPECT_EQ(enabledTableActions(w).isEmpty(), false);
    w->stateChanged_SLOT(Engine::getInstance()->getState());
}

TEST(MainWindowControls, EngineSignalsReachTheWindowFromTheEngineThread)
{
    MainWindow *w = programWindow();
    Engine *engine = Engine::getInstance();
    w->stateChanged_SLOT(EStop);
    // Emitted in the engine's thread, as the engine emits them.
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->longOperationStarted_SIG(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return enabledTableActions(w).isEmpty(); }, 30000));
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->longOperationFinished_SIG(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return !enabledTableActions(w).isEmpty(); }, 30000));
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->pauseStateChanged_SIG(true); });
    EXPECT_TRUE(testutil::waitUntil([&] { return w->screenProperty("pause").toBool(); }, 30000));
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->pauseStateChanged_SIG(false); });
    EXPECT_TRUE(testutil::waitUntil([&] { return !w->screenProperty("pause").toBool(); }, 30000));
}

TEST(MainWindowControls, PathViewRebuildsAndTheRecentFilesHolderReachTheWindow)
{
    MainWindow *w = programWindow();
    w->stateChanged_SLOT(EStop);
    // The path views' rebuild is a long operation for the controls as the engine's are.
    Q_EMIT GLWidgetManager::instance()->longOperationStarted_SIG();
    EXPECT_TRUE(enabledTableActions(w).isEmpty());
    Q_EMIT GLWidgetManager::instance()->longOperationFinished_SIG();
    EXPECT_FALSE(enabledTableActions(w).isEmpty());
    // "Recent Files" carries the one recent-files menu every open-file button shows.
    ASSERT_NE(OpenFileToolButtonManager::getInstance()->menu(), nullptr);
    EXPECT_EQ(w->action("actionRecentFiles")->menu(), OpenFileToolButtonManager::getInstance()->menu());
}

// The window's children go after the window's own parts: a path view that goes mid-rebuild ends
// the views' round from its destructor, and the engine may report the end of its work meanwhile.
// Neither report reaches the window that is going (its controls' slots read parts already gone).
TEST(MainWindowControls, ReportsSentWhileTheWindowsChildrenGoDoNotReachIt)
{
    class ReportsAsItGoes : public QWidget
    {
    public:
        using QWidget::QWidget;
        bool *went = nullptr;
        ~ReportsAsItGoes() override
        {
            Q_EMIT GLWidgetManager::instance()->longOperationStarted_SIG();
            Q_EMIT GLWidgetManager::instance()->longOperationFinished_SIG();
            Engine *engine = Engine::getInstance();
            Q_EMIT engine->longOperationStarted_SIG();
            Q_EMIT engine->longOperationFinished_SIG();
            Q_EMIT engine->stateChanged_SIG(Idle);
            *went = true;
        }
    };
    testutil::useProgramSettings();
    auto *window = new MainWindow;
    window->stateChanged_SLOT(EStop);
    bool went = false;
    auto *child = new ReportsAsItGoes(window);
    child->went = &went;
    // Reported from the engine's thread just before the window goes: queued for a window that
    // is gone by the time they could be delivered.
    Engine *engine = Engine::getInstance();
    QSemaphore posted;
    QMetaObject::invokeMethod(engine, [engine, &posted] {
        Q_EMIT engine->longOperationFinished_SIG();
        posted.release();
    });
    ASSERT_TRUE(posted.tryAcquire(1, 30000));
    delete window;
    EXPECT_TRUE(went);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(MainWindowControls, ControllerStatePublishedAndRunStateSentThroughTheDelegate)
{
    MainWindow *w = programWindow();
    ViewController views(Engine::getInstance());
    EngineUiAdapter adapter(Engine::getInstance(), &views);
    QSignalSpy run(&adapter, &EngineUiAdapter::mainwindowDelegate_mainwindow_ctrlStateEnable_SIG);
    const struct
    {
        int state;
        bool run;
        const char *property;
    } cases[] = {{0, false, "init"}, {1, false, "disabled"}, {2, false, "prepare"},
                 {3, true, "run"},   {4, false, "fault"},    {5, false, ""}};
    for (const auto &c : cases) {
        w->ctrlStateChanged_SLOT(ZerbinCtrlState(c.state));
        ASSERT_FALSE(run.isEmpty()) << c.state;
        EXPECT_EQ(run.takeLast().at(0).toBool(), c.run) << c.state;
        EXPECT_EQ(w->screenProperty("zerbinState").toString(), QString::fromLatin1(c.property));
    }
}

TEST(MainWindowDelegateTest, ScreenRequestsReachTheRegisteredWindowOnce)
{
    MainWindow *w = programWindow();
    MainWindowDelegate *delegate = MainWindowDelegate::getInstance();
    EXPECT_EQ(delegate->mainWindow(), w);
    // A second registration changes nothing and adds no connection.
    QObject other;
    delegate->setMainWindow(&other);
    delegate->setMainWindow(w);
    EXPECT_EQ(delegate->mainWindow(), w);

    ViewController views(Engine::getInstance());
    EngineUiAdapter adapter(Engine::getInstance(), &views);
    const struct
    {
        int id;
        void (MainWindowDelegate::*signal)();
    } requests[] = {{230, &MainWindowDelegate::mainwindow_executeHomingOnAllAxes_SIG},
                    {690, &MainWindowDelegate::mainwindow_executeHomingOnAxisX_SIG},
                    {710, &MainWindowDelegate::mainwindow_executeHomingOnAxisZ_SIG},
                    {740, &MainWindowDelegate::mainwindow_executeHomingOnAxisC_SIG},
                    {210, &MainWindowDelegate::mainwindow_showSettingsWindow_SIG},
                    {240, &MainWindowDelegate::mainwindow_showToolTableWindow_SIG},
                    {220, &MainWindowDelegate::mainwindow_onProbeClicked_SIG}};
    for (const auto &r : requests) {
        QSignalSpy spy(delegate, r.signal);
        Q_EMIT(adapter.*EngineUiAdapter::getTriggerSlot(r.id))();
        EXPECT_EQ(spy.count(), 1) << r.id;
    }
    // Homing all axes and probing outside Idle are answered with warnings, and the engine refuses
    // the three axis homings in E-stop with its own: all are read before the next test.
    testutil::waitUntil([w] { return w->messageCollector() && w->messageCollector()->messageCount() >= 5; }, 5000);
    if (MultiMessageBox *box = w->messageCollector())
        box->close();
}

TEST(MainWindowClose, QuitFromMenuOrScreenAsksAndNoKeepsEverything)
{
    MainWindow *w = programWindow();
    w->stateChanged_SLOT(EStop);
    w->show();
    ViewController views(Engine::getInstance());
    EngineUiAdapter adapter(Engine::getInstance(), &views);
    {
        BoxAnswer no(QMessageBox::No);
        w->action("actionQuit")->trigger();
        ASSERT_EQ(no.texts, QStringList{"Close Kestrin ?"});
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(Engine::getInstance()->isStopping());
    {
        BoxAnswer no(QMessageBox::No);
        Q_EMIT(adapter.*EngineUiAdapter::getTriggerSlot(200))();
        ASSERT_EQ(no.texts, QStringList{"Close Kestrin ?"});
    }
    EXPECT_TRUE(w->isVisible());
    // Closing any other window asks nothing.
    {
        QWidget dialog;
        dialog.show();
        BoxAnswer watch(QMessageBox::No);
        EXPECT_TRUE(dialog.close());
        QCoreApplication::processEvents();
        EXPECT_TRUE(watch.texts.isEmpty());
    }
    w->hide();
}

TEST(MainWindowClose, YesStopsTheEngineAndSavesTheGeometry)
{
    testutil::useProgramSettings();
    enginetest::EngineRig rig; // an engine of this test's own: the close stops it
    QSettings().remove(QStringLiteral("MainWindow"));
    {
        MainWindow w(nullptr, rig.engine.get());
        qApp->installEventFilter(&w);
        w.show();
        w.setGeometry(QRect(30, 40, 640, 300));
        BoxAnswer yes(QMessageBox::Yes);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(yes.texts, QStringList{"Close Kestrin ?"});
        EXPECT_TRUE(rig.engine->isStopping());
        qApp->removeEventFilter(&w);
    }
    QSettings s;
    s.beginGroup(QStringLiteral("MainWindow"));
    EXPECT_EQ(s.value("size").toSize(), QSize(640, 300));
    EXPECT_EQ(s.value("pos").toPoint(), QPoint(30, 40));
    EXPECT_FALSE(s.value("maximized").toBool());
}

// The program closed while a load runs, held right after it let the old program go (as a load on
// lowered threads beside busy programs runs on long after the close): Yes stops the load, the
// engine's stop waits for the load's end while the window's events go on, and only then ends
// the engine and its thread, so the program ends in order instead of destroying the thread
// under the load.
TEST(MainWindowClose, YesDuringALoadEndsTheLoadThenTheEngine)
{
    testutil::useProgramSettings();
    enginetest::EngineRig rig;
    Engine *engine = rig.engine.get();
    ASSERT_TRUE(rig.load("G21 G90 F100\nG1 X1\n"));
    QTemporaryDir folder;
    const QString next = folder.filePath(QStringLiteral("next.ngc"));
    ASSERT_TRUE(testutil::writeFile(next, "G21 G90 F100\nG1 X2\n"));
    {
        MainWindow w(nullptr, engine);
        qApp->installEventFilter(&w);
        w.show();
        testutil::HoldGate task(engine->getInterpreter()->programClearedHoldPoint());
        Q_EMIT engine->loadGCodeFile_SIG(next);
        ASSERT_TRUE(task.waitHeld(30000));
        // The window's timers run while the stop waits: it still takes events.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(1);
        int looks = 0;
        int ticksAtFirstLook = -1;
        int ticksAtRelease = -1;
        engine->stopProgramWaitHoldPoint().set([&] {
            if (++looks == 1)
                ticksAtFirstLook = ticks;
            if (looks == 20) {
                ticksAtRelease = ticks;
                task.release();
            }
        });
        BoxAnswer yes(QMessageBox::Yes);
        EXPECT_TRUE(w.close());
        engine->stopProgramWaitHoldPoint().clear();
        EXPECT_EQ(yes.texts, QStringList{"Close Kestrin ?"});
        EXPECT_GE(looks, 20) << "the stop waited for the held load";
        EXPECT_GT(ticksAtRelease, ticksAtFirstLook) << "the window's events ran during the wait";
        EXPECT_TRUE(engine->isStopped());
        EXPECT_TRUE(engine->getEngineThread()->isFinished());
        qApp->removeEventFilter(&w);
    }
    EXPECT_TRUE(testutil::waitUntil([&] {
        return !rig.rec.loadedFiles.isEmpty() && rig.rec.loadedFiles.last().isEmpty();
    })) << "the load ended as one that loaded nothing";
}

namespace {

const QString kPlainCloseQuestion = QStringLiteral("Close Kestrin ?");
const QString kUnsavedCloseQuestion
        = QStringLiteral("Close Kestrin ?\n\nSettings changed while no controller was connected are not saved: a "
                         "profile's settings are saved only with a controller connected.");

// The rig's profile as the shipped template, read with no controller connected.
bool readTheShippedTemplate(enginetest::EngineRig &rig)
{
    QFile::remove(profileConfigPath());
    if (!QFile::copy(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml")), profileConfigPath()))
        return false;
    QFile::setPermissions(profileConfigPath(), QFile::ReadOwner | QFile::WriteOwner);
    const int configured = rig.rec.configured;
    Q_EMIT rig.engine->setConfigurationFromConfigXml_SIG();
    return testutil::waitUntil([&] { return rig.rec.configured > configured; }, 30000) && !rig.engine->isConnected();
}

// Default JOG Speed typed on Settings > General and committed with Return, the window then closed
// (which asks for a write of the profile's file).
void changeJogSpeedInTheSettings(MainWindow &w, const QString &speed)
{
    w.action(QStringLiteral("actionSettings"))->trigger();
    ConfigWindow *settings = nullptr;
    for (ConfigWindow *open : w.findChildren<ConfigWindow *>()) {
        if (open->isVisible())
            settings = open;
    }
    ASSERT_NE(settings, nullptr) << "Settings did not open";
    auto *edit = settings->findChild<QLineEdit *>(QStringLiteral("edDefaultJOGSpeed"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, speed);
    QTest::keyClick(edit, Qt::Key_Return);
    QPointer<ConfigWindow> closing = settings;
    settings->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(testutil::waitUntil([&] { return closing.isNull(); }, 30000));
}

} // namespace

// Settings changed while no controller is connected cannot be written before one is: the close
// question says so, on the close button and File > Exit alike, before the first connection and
// between two; with nothing changed, or once a connection has read and saved the changes, it is
// the plain question. A second close while the question is open asks nothing more. The real
// engine on the shipped template, the simulator connected through the rig.
TEST(MainWindowClose, TheQuestionSaysThatSettingsChangedWithoutAControllerAreNotSaved)
{
    enginetest::EngineRig rig;
    Engine *engine = rig.engine.get();
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow w(nullptr, engine);
    w.passwordCheck = [](PasswordType) {
        return true;
    };
    // The connection announces the screen: its files are not the test's matter.
    w.screenManager()->warn = [](const QString &, const QString &) {
    };
    // The profile read once the window is made, as the program's start reads it.
    ASSERT_TRUE(readTheShippedTemplate(rig));
    qApp->installEventFilter(&w);
    w.show();
    w.setEnabled(true);
    const struct
    {
        const char *way;
        std::function<void()> close;
    } ways[] = {{"close button",
                 [&] {
                     w.close();
                 }},
                {"File > Exit", [&] {
                     w.action(QStringLiteral("actionQuit"))->trigger();
                 }}};
    const auto askedOnEveryWay = [&](const QString &expected, const char *when) {
        for (const auto &way : ways) {
            BoxAnswer no(QMessageBox::No);
            way.close();
            EXPECT_EQ(no.texts, QStringList{expected}) << when << ", " << way.way;
            EXPECT_TRUE(w.isVisible()) << when << ", " << way.way;
        }
    };

    askedOnEveryWay(kPlainCloseQuestion, "nothing changed");
    changeJogSpeedInTheSettings(w, QStringLiteral("25"));
    ASSERT_TRUE(testutil::waitUntil([&] { return engine->getDefaultJogSpeed() == 25.0f; }));
    askedOnEveryWay(kUnsavedCloseQuestion, "changed before the first connection");
    {
        // A close asked for again while the question is open is that close: no second question.
        BoxAnswer no(QMessageBox::No, [&] { w.close(); });
        w.close();
        QTest::qWait(100);
        EXPECT_EQ(no.texts, QStringList{kUnsavedCloseQuestion});
        EXPECT_TRUE(w.isVisible());
    }

    // The connection's read keeps the change and writes it: nothing is left unsaved.
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(testutil::waitUntil(
            [] { return testutil::readFile(profileConfigPath()).contains("<defaultJogSpeed>25</defaultJogSpeed>"); },
            30000));
    askedOnEveryWay(kPlainCloseQuestion, "connected");

    // Between two connections a change is again one the close would leave unsaved; Yes ends
    // the program all the same, its file as the connection left it.
    ASSERT_TRUE(rig.disconnect());
    askedOnEveryWay(kPlainCloseQuestion, "disconnected, nothing changed since");
    {
        // The engine's thread held inside other work (a load's) past the wait for its answer:
        // with no controller connected the question says what a close may leave unsaved.
        QSemaphore entered, gate;
        const auto release = qScopeGuard([&] { gate.release(); });
        QMetaObject::invokeMethod(
                engine,
                [&] {
                    entered.release();
                    gate.acquire();
                },
                Qt::QueuedConnection);
        ASSERT_TRUE(entered.tryAcquire(1, 30000)) << "the engine's thread was not held";
        BoxAnswer no(QMessageBox::No);
        w.close();
        EXPECT_EQ(no.texts, QStringList{kUnsavedCloseQuestion}) << "the engine's thread held";
        EXPECT_TRUE(w.isVisible());
    }
    askedOnEveryWay(kPlainCloseQuestion, "disconnected, the engine's thread free again");
    changeJogSpeedInTheSettings(w, QStringLiteral("30"));
    ASSERT_TRUE(testutil::waitUntil([&] { return engine->getDefaultJogSpeed() == 30.0f; }));
    {
        BoxAnswer yes(QMessageBox::Yes);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(yes.texts, QStringList{kUnsavedCloseQuestion});
    }
    EXPECT_TRUE(engine->isStopping());
    EXPECT_TRUE(testutil::readFile(profileConfigPath()).contains("<defaultJogSpeed>25</defaultJogSpeed>"));
    qApp->removeEventFilter(&w);
}

// Change Profile leaves settings changed without a controller unsaved: the warning says so in
// the message collector beside the profile selection, and the selection's close, which ends the
// program there, closes the collector and every other window with it (none keeps the ended
// program alive).
TEST(MainWindowClose, TheProfileSelectionsCloseAfterAChangeProfileEndsTheProgramWithItsWindows)
{
    enginetest::EngineRig rig;
    Engine *engine = rig.engine.get();
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);

    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow w(nullptr, engine);
    w.passwordCheck = [](PasswordType) {
        return true;
    };
    std::unique_ptr<ProfilesDialog> dialog = makeProfileStart(&w, engine);
    ASSERT_TRUE(readTheShippedTemplate(rig));
    qApp->installEventFilter(&w);
    w.show();
    w.setEnabled(true);
    changeJogSpeedInTheSettings(w, QStringLiteral("25"));
    ASSERT_TRUE(testutil::waitUntil([&] { return engine->getDefaultJogSpeed() == 25.0f; }));
    {
        BoxAnswer yes(QMessageBox::Yes);
        w.action(QStringLiteral("actionChangeProfile"))->trigger();
        EXPECT_EQ(yes.texts, QStringList{"Change profile?"});
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->isVisible(); }, 30000));
    EXPECT_FALSE(w.isVisible());
    QPointer<MultiMessageBox> collector;
    ASSERT_TRUE(testutil::waitUntil([&] {
        collector = w.messageCollector();
        return collector && collector->isVisible();
    })) << "no message beside the profile selection";
    QStringList told;
    for (QLabel *label : collector->findChildren<QLabel *>())
        told << label->text();
    EXPECT_TRUE(told.join(QLatin1Char('\n'))
                        .contains(QStringLiteral("Settings changed while no controller was connected are not saved")))
            << qPrintable(told.join(QLatin1Char('\n')));

    dialog->close();
    EXPECT_TRUE(engine->isStopping());
    QCoreApplication::processEvents();
    QStringList open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            open << QString::fromLatin1(top->metaObject()->className()) + QLatin1Char(' ') + top->windowTitle();
    }
    EXPECT_TRUE(open.isEmpty()) << qPrintable(open.join(QLatin1Char('\n')));
    EXPECT_TRUE(collector.isNull() || !collector->isVisible());

    qApp->removeEventFilter(&w);
    dialog.reset();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

TEST(MainWindowGeometry, RestoredFromTheSettingsAndKeptOnTheScreen)
{
    MainWindow *w = programWindow();
    // The place stored is that of the window's contents; the whole window, frame included, stays
    // within the screen's available area (E-stop and the menus always reachable).
    w->show();
    const QMargins m(w->geometry().left() - w->frameGeometry().left(), w->geometry().top() - w->frameGeometry().top(),
                     w->frameGeometry().right() - w->geometry().right(),
                     w->frameGeometry().bottom() - w->geometry().bottom());
    w->hide();
    const QRect area = w->screen()->availableGeometry();
    const int right = area.width() - m.right(), bottom = area.height() - m.bottom();
    const struct
    {
        QPoint pos;
        QSize size;
        QPoint expected;
        QSize expectedSize;
    } cases[] = {
            {{-50, 20}, {700, 200}, {m.left(), 20}, {700, 200}},
            {{40, 30}, {700, 200}, {40, 30}, {700, 200}},
            {{10, 10}, {area.width() + 200, 200}, {m.left(), 10}, {right - m.left(), 200}},
            {{10, 10}, {700, 1582}, {10, m.top()}, {700, bottom - m.top()}},
            {{10, area.height() - 50}, {700, 200}, {10, bottom - 200}, {700, 200}},
            {{100000, 100000}, {700, 200}, {right - 700, bottom - 200}, {700, 200}},
    };
    for (const auto &c : cases) {
        QSettings s;
        s.beginGroup(QStringLiteral("MainWindow"));
        s.setValue("pos", c.pos);
        s.setValue("size", c.size);
        s.setValue("maximized", false);
        s.endGroup();
        s.sync();
        w->show();
        EXPECT_EQ(w->geometry().topLeft(), c.expected) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(w->size(), c.expectedSize) << c.pos.x() << "," << c.pos.y();
        EXPECT_TRUE(area.contains(w->frameGeometry())) << c.pos.x() << "," << c.pos.y();
        // The settings keep the place the window took, and the next start restores it unchanged.
        w->savePositionAndSize();
        EXPECT_EQ(QSettings().value("MainWindow/pos").toPoint(), c.expected);
        EXPECT_EQ(QSettings().value("MainWindow/size").toSize(), c.expectedSize);
        w->hide();
        w->show();
        EXPECT_EQ(w->geometry(), QRect(c.expected, c.expectedSize));
        w->hide();
    }
    // No stored place and size (the first start): the window takes its screen's size, kept within
    // the available area, at the area's top left corner.
    QSettings().remove(QStringLiteral("MainWindow"));
    w->show();
    EXPECT_EQ(w->geometry(), QRect(QPoint(m.left(), m.top()), QSize(right - m.left(), bottom - m.top())));
    EXPECT_FALSE(w->isMaximized());
    w->hide();
    // "maximized" maximizes the window at every show (the hide of a profile change stores the
    // state it had, as a close does).
    for (int show = 0; show < 2; ++show) {
        QSettings().setValue("MainWindow/maximized", true);
        w->show();
        EXPECT_TRUE(w->isMaximized()) << show;
        w->hide();
        EXPECT_TRUE(QSettings().value("MainWindow/maximized").toBool()) << show;
        w->show();
        EXPECT_TRUE(w->isMaximized()) << show;
        w->showNormal();
        w->hide();
        EXPECT_FALSE(QSettings().value("MainWindow/maximized").toBool()) << show;
    }
    QSettings().setValue("MainWindow/maximized", false);
}

TEST(MainWindowEvents, WheelNeverTurnsAComboBoxOrATabBar)
{
    MainWindow *w = programWindow();
    QComboBox combo;
    combo.addItems({"a", "b", "c"});
    combo.setCurrentIndex(1);
    QTabBar tabs;
    QWidget plain;
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_TRUE(w->eventFilter(&combo, &wheel));
    EXPECT_TRUE(w->eventFilter(&tabs, &wheel));
    EXPECT_FALSE(w->eventFilter(&plain, &wheel));
    // Through the application, as the program has it: the selection stays.
    QCoreApplication::sendEvent(&combo, &wheel);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST(MainWindowWiring, ASecondWindowMakesNoSecondEngineConnection)
{
    MainWindow *first = programWindow();
    first->stateChanged_SLOT(EStop);
    Engine *engine = Engine::getInstance();
    MainWindow second;
    // The second window is not connected: an engine long operation greys out only the first.
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->longOperationStarted_SIG(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return enabledTableActions(first).isEmpty(); }, 30000));
    EXPECT_FALSE(enabledTableActions(&second).isEmpty());
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->longOperationFinished_SIG(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return !enabledTableActions(first).isEmpty(); }, 30000));
}

// The window that took the engine's reports goes and another is made on the same engine (a
// window closed and built anew): the new one takes them, and a second one beside it still not.
TEST(MainWindowWiring, AWindowMadeAfterTheConnectedOneWentTakesTheEngineConnections)
{
    testutil::useProgramSettings();
    enginetest::EngineRig rig;
    Engine *engine = rig.engine.get();
    auto gone = std::make_unique<MainWindow>(nullptr, engine);
    gone.reset();
    MainWindow next(nullptr, engine);
    MainWindow beside(nullptr, engine);
    next.stateChanged_SLOT(EStop);
    beside.stateChanged_SLOT(EStop);
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->longOperationStarted_SIG(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return enabledTableActions(&next).isEmpty(); }, 30000));
    EXPECT_FALSE(enabledTableActions(&beside).isEmpty());
    QMetaObject::invokeMethod(engine, [engine] { Q_EMIT engine->longOperationFinished_SIG(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return !enabledTableActions(&next).isEmpty(); }, 30000));
    // The screen's requests reach the new window too.
    EXPECT_EQ(MainWindowDelegate::getInstance()->mainWindow(), &next);
}

// ---------------------------------------------------------------------------------------------
// Status bar

TEST(StatusBarTest, EngineStateTextsAndStyles)
{
    StatusBarWidget bar(nullptr, Engine::getInstance());
    const struct
    {
        int state;
        const char *text;
        const char *style;
    } cases[] = {
            {0, "State: EStop", "QLabel {color: white;background-color: red;border-radius: 5px;};"},
            {1, "State: Idle", "QLabel {color: rgb(80, 80, 80);};"},
            {2, "State: Homing", "QLabel {color: rgb(80, 80, 80);};"},
            {3, "State: Trajectory", "QLabel {color: black;background-color: yellow;border-radius: 5px;};"},
            {4, "State: JOG", "QLabel {color: yellow;background-color: gray;border-radius: 5px;};"},
            {5, "State: MDI", "QLabel {color: rgb(80, 80, 80);};"},
            {6, "State: MPG", "QLabel {color: white;background-color: blue;border-radius: 5px;};"},
            {7, "State: unknown", "QLabel {color: rgb(80, 80, 80);};"},
            {-3, "State: unknown", "QLabel {color: rgb(80, 80, 80);};"},
    };
    for (const auto &c : cases) {
        bar.engineStateChanged_SLOT(EngineState(c.state));
        EXPECT_EQ(bar.stateText(), QString::fromUtf8(c.text)) << c.state;
        EXPECT_EQ(bar.stateStyle(), QString::fromUtf8(c.style)) << c.state;
    }
}

TEST(StatusBarTest, ConnectionProfileAndScreenTexts)
{
    StatusBarWidget bar(nullptr, Engine::getInstance());
    EXPECT_EQ(bar.connectionText(), QString::fromUtf8("Connected: –"));
    EXPECT_EQ(bar.profileText(), QStringLiteral("Configuration Profile: -"));
    EXPECT_EQ(bar.screenText(), QStringLiteral("Screen: -"));
    for (ConnectionResult failed : {crErrVersionMismatch, crErrDevAddress, crErrNotConnected, ConnectionResult(99)}) {
        bar.deviceDisconnected_SLOT();
        bar.connectionFinished_SLOT(failed);
        EXPECT_EQ(bar.connectionText(), QString::fromUtf8("Connected device: –")) << int(failed);
    }
    const struct
    {
        int status;
        const char *name;
    } lost[] = {{0, "ucsOk"},
                {1, "ucsAlreadyConnected"},
                {2, "ucsNotConnected"},
                {3, "ucsConnectionLimitExceeded"},
                {4, "ucsError"},
                {5, "unknown"},
                {6, "ucsHigherLayerReplyParseError"},
                {7, "unknown"}};
    for (const auto &c : lost) {
        bar.connectionLost_SLOT(UdpClientStatus(c.status));
        EXPECT_EQ(bar.connectionText(), QStringLiteral("(connection lost/error: %1)").arg(c.name));
    }
    bar.deviceDisconnected_SLOT();
    EXPECT_EQ(bar.connectionText(), QStringLiteral("Disconnected"));
    bar.setProfile_SLOT(QStringLiteral("<b>Mill</b>"));
    EXPECT_EQ(bar.profileText(), QStringLiteral("Configuration Profile: <b>Mill</b>"));
    bar.screenChanged_SLOT(QStringLiteral("default"));
    EXPECT_EQ(bar.screenText(), QStringLiteral("Screen: default"));
    // A crOk while no descriptor query has filled the descriptor leaves the label alone.
    bar.connectionFinished_SLOT(crOk);
    EXPECT_EQ(bar.connectionText(), QStringLiteral("Disconnected"));
}

TEST(StatusBarTest, ConnectedSimulatorShownAndShownAgainAfterALanguageChange)
{
    testutil::useProgramSettings();
    enginetest::EngineRig rig;
    StatusBarWidget bar(nullptr, rig.engine.get());
    ASSERT_TRUE(rig.connect());
    // The built-in simulator's device name is "virt " and the simulated model's name, as the
    // controller selection lists it; the serial number has eleven digits at least.
    const QRegularExpression expected(QStringLiteral("^Connected device: virt ZERBIN/IP-K, sn: (\\d{11,}|NOT-SET)$"));
    ASSERT_TRUE(testutil::waitUntil([&] { return expected.match(bar.connectionText()).hasMatch(); }, 30000))
            << qPrintable(bar.connectionText());
    const QString shown = bar.connectionText();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&bar, &change);
    EXPECT_EQ(bar.connectionText(), shown);
    EXPECT_EQ(bar.profileText(), QStringLiteral("Configuration Profile: Router"));

    ASSERT_TRUE(rig.disconnect());
    ASSERT_TRUE(testutil::waitUntil([&] { return bar.connectionText() == QStringLiteral("Disconnected"); }, 30000));
    QCoreApplication::sendEvent(&bar, &change);
    EXPECT_EQ(bar.connectionText(), QStringLiteral("Disconnected"));
}

TEST(StatusBarTest, SerialNumberText)
{
    // The row shows the descriptor's serial number text: eleven digits at least, or "NOT-SET".
    const struct
    {
        quint64 serial;
        const char *text;
    } cases[] = {{42, "00000000042"}, {0xFFFFFFFFFFFFFFFFull, "NOT-SET"}, {123456789012ull, "123456789012"}};
    for (const auto &c : cases) {
        ZerbinDescriptor d;
        d.serialNumber = c.serial;
        EXPECT_EQ(d.serialNumberText(), QString::fromLatin1(c.text));
    }
}

// ---------------------------------------------------------------------------------------------
// Start sequence

namespace {

// The program's own test script, as shipped.
QByteArray shippedTestScript()
{
    return testutil::readFile(testutil::shippedPath(QStringLiteral("python/test.py")));
}

// A data root with the interpreter path file and, unless null, the engine's test script.
void writePythonFiles(const testutil::TempDataRoot &root, const QByteArray &interpreter,
                      const QByteArray &testScript = shippedTestScript())
{
    QDir().mkpath(root.filePath(QStringLiteral("python")));
    testutil::writeFile(root.filePath(QStringLiteral("python/pythonInstallationPath")), interpreter);
    if (!testScript.isNull())
        testutil::writeFile(root.filePath(QStringLiteral("python/test.py")), testScript);
}

QByteArray programInterpreter()
{
    // The interpreter the build found for the program.
    return testutil::readFile(testutil::shippedPath(QStringLiteral("python/pythonInstallationPath"))).trimmed();
}

} // namespace

TEST(MainWindowStart, ChecksPythonLoadsTheConfigurationAndEnablesTheWindow)
{
    // The program's window on the program's engine, whose script host the test script reaches.
    MainWindow *w = programWindow();
    testutil::TempDataRoot root;
    const QByteArray interpreter = programInterpreter();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    // The program's own test script.
    writePythonFiles(root, interpreter);
    setCurrentProfileName(QStringLiteral("Mill"));
    QDir().mkpath(profileDir());
    testutil::writeFile(profileConfigPath(), "<Engine/>\n");
    Engine *engine = Engine::getInstance();
    QSignalSpy configured(engine, &Engine::setConfigFromXmlCompleted_SIG);
    w->setEnabled(false);
    w->action("actionSetPythonPath")->setEnabled(true);
    const dialogtest::PythonCheckTimeOutRetry busyMachine;
    BoxAnswer close(QMessageBox::Close);
    w->start_SLOT();
    EXPECT_TRUE(close.texts.isEmpty()) << qPrintable(close.texts.join('\n'));
    QStringList collected;
    if (MultiMessageBox *box = w->messageCollector()) {
        for (QLabel *label : box->findChildren<QLabel *>())
            collected << label->text();
    }
    EXPECT_EQ(w->messageCollector(), nullptr) << qPrintable(collected.join('\n'));
    EXPECT_EQ(configured.count(), 1);
    EXPECT_FALSE(w->action("actionSetPythonPath")->isEnabled());
    // The controller selection follows the configuration; the window stays disabled until the
    // operator has chosen (or declined), whatever the answer.
    DeviceSelectionDialog *selection = w->deviceSelectionDialog();
    ASSERT_TRUE(selection->isVisible());
    EXPECT_FALSE(w->isEnabled());
    selection->reject();
    EXPECT_TRUE(w->isEnabled());
    // The profile's scripts folder holds the modules every script imports.
    EXPECT_TRUE(QFile::exists(profileScriptsDir() + QStringLiteral("/___INIT.py")));
    setCurrentProfileName(QString());
}

// The second start, through Change Profile: the window, enabled by the first, is hidden and
// disabled while the profile selection shows, and the next profile's start shows the controller
// selection usable (a disabled window disabled it with its other child windows: the simulator's
// row, OK and Cancel were greyed), and so is any window of the main window's shown meanwhile (a
// screen file's warning); one disabled on its own stays so. The window comes back where the
// operator had put it, not at its first start's full size.
TEST(MainWindowStart, AProfileChangeShowsTheControllerSelectionUsableAndTheWindowWhereItWas)
{
    MainWindow *w = programWindow();
    testutil::TempDataRoot root;
    const QByteArray interpreter = programInterpreter();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    writePythonFiles(root, interpreter);
    for (const char *name : {"Mill", "MyMill"}) {
        QDir().mkpath(QDir(profilesDir()).filePath(QLatin1String(name)));
        testutil::writeFile(QDir(profilesDir()).filePath(QLatin1String(name)) + QStringLiteral("/config.xml"),
                            "<Engine/>\n");
    }
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<ProfilesDialog> dialog = makeProfileStart(w, Engine::getInstance());
    ASSERT_NE(dialog, nullptr);
    DeviceSelectionDialog *selection = w->deviceSelectionDialog();
    const dialogtest::PythonCheckTimeOutRetry busyMachine;
    BoxAnswer close(QMessageBox::Close);

    // The first start, declined at the controller selection; the operator then puts the window
    // somewhere of their own.
    dialog->startProfile(QStringLiteral("Mill"));
    ASSERT_TRUE(testutil::waitUntil([&] { return selection->isVisible(); }, 60000))
            << qPrintable(close.texts.join('\n'));
    EXPECT_TRUE(selection->isEnabled());
    selection->reject();
    ASSERT_TRUE(w->isEnabled());
    const QRect put(QPoint(40, 30), QSize(560, 380));
    w->setGeometry(put);
    ASSERT_TRUE(testutil::waitUntil([&] { return w->geometry() == put; }));

    // Change Profile (the engine's request), and the next profile from the selection.
    w->showProfilesDialog_SLOT();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(w->isVisible());
    dialog->startProfile(QStringLiteral("MyMill"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), put);
    ASSERT_TRUE(testutil::waitUntil([&] { return selection->isVisible(); }, 60000))
            << qPrintable(close.texts.join('\n'));
    EXPECT_EQ(currentProfileName(), QStringLiteral("MyMill"));
    EXPECT_FALSE(w->isEnabled()) << "the window takes no input before the choice";
    EXPECT_TRUE(selection->isEnabled());
    for (QAbstractButton *b : selection->findChildren<QAbstractButton *>())
        EXPECT_TRUE(b->isEnabledTo(selection) ? b->isEnabled() : true) << qPrintable(b->text());
    QPointer<QMessageBox> shownMeanwhile = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                                                           QStringLiteral("screen file"), QMessageBox::Ok, w);
    shownMeanwhile->setProperty("answered", true);
    shownMeanwhile->show();
    EXPECT_TRUE(shownMeanwhile->isEnabled());
    QPointer<QDialog> disabledOnItsOwn = new QDialog(w);
    disabledOnItsOwn->setEnabled(false);
    disabledOnItsOwn->show();
    EXPECT_FALSE(disabledOnItsOwn->isEnabled());
    delete shownMeanwhile;
    delete disabledOnItsOwn;
    // Cancel gets out as before, and the window takes input.
    QTest::keyClick(selection, Qt::Key_Escape);
    EXPECT_FALSE(selection->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->geometry(), put);

    // The check's script ends a moment after it has answered: the program's engine goes on to the
    // next test with the planner free.
    Engine *engine = Engine::getInstance();
    const auto plannerFree = [engine] {
        QString user;
        QMetaObject::invokeMethod(
                engine,
                [&] {
                    user = engine->getActManager()->plannerUserText(ActSource(ActSourceType::mainWindowCheckPython, 0));
                },
                Qt::BlockingQueuedConnection);
        return user.isEmpty();
    };
    EXPECT_TRUE(testutil::waitUntil(plannerFree, 30000));
    dialog.reset();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    setCurrentProfileName(QString());
}

// The configuration password asked while an event loop nested in the prompt's wait runs (the
// screen set-up after a connection processes events between its steps): the prompt deletes itself
// once answered, and that deletion may run inside the nested loop, before the prompt's wait ends.
// Made on the window's stack, the prompt was deleted there (the test program ended in a double
// free); the answer given is the one taken.
TEST(MainWindowPassword, APromptAnsweredInsideANestedEventLoopIsTakenAndGoesOnce)
{
    enginetest::EngineRig rig;
    Engine *engine = rig.engine.get();
    PasswordsManager *passwords = engine->getPasswordsManager();
    ASSERT_NE(passwords, nullptr);
    passwords->setPassword_SLOT(PASSWORD_CONFIGURATION, QStringLiteral("pw-9"));
    MainWindow w(nullptr, engine);
    w.show();
    w.setEnabled(true);
    const auto prompt = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *p = qobject_cast<AskPasswordDialog *>(top); p && p->isVisible())
                return p;
        }
        return static_cast<AskPasswordDialog *>(nullptr);
    };
    struct Round
    {
        const char *entry;
        bool opens;
    } rounds[] = {{"pw-9", true}, {"wrong", false}};
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.entry);
        bool answered = false;
        // The answer comes inside a loop that a call delivered in the prompt's wait runs itself.
        QTimer::singleShot(0, &w, [&] {
            QElapsedTimer nested;
            nested.start();
            qint64 answeredAt = -1;
            // On for a while after the answer, as a set-up's steps go on.
            while (nested.elapsed() < 30000 && (answeredAt < 0 || nested.elapsed() < answeredAt + 500)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                AskPasswordDialog *p = answered ? nullptr : prompt();
                if (!p)
                    continue;
                answered = true;
                answeredAt = nested.elapsed();
                p->form().lePassword->setText(QLatin1String(round.entry));
                QTimer::singleShot(0, p->form().bOk, &QAbstractButton::click);
                if (!round.opens)
                    QTimer::singleShot(100, p->form().bCancel, &QAbstractButton::click);
            }
        });
        w.action(QStringLiteral("actionSettings"))->trigger();
        EXPECT_TRUE(answered);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(prompt(), nullptr);
        EXPECT_TRUE(w.findChildren<AskPasswordDialog *>().isEmpty()) << "a prompt was left behind";
        ConfigWindow *settings = nullptr;
        for (ConfigWindow *open : w.findChildren<ConfigWindow *>()) {
            if (open->isVisible())
                settings = open;
        }
        EXPECT_EQ(settings != nullptr, round.opens);
        if (settings)
            settings->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (MultiMessageBox *messages = w.messageCollector())
        messages->close();
}

// A hand-edited configuration with numbers no setting can use: the start's load tells the operator
// in the message collector, once, naming the file and each such setting with the value in use;
// the controller selection follows as always.
TEST(MainWindowStart, UnusableConfigurationNumbersAreToldInTheMessagesAtTheStart)
{
    MainWindow *w = programWindow();
    testutil::TempDataRoot root;
    const QByteArray interpreter = programInterpreter();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    writePythonFiles(root, interpreter);
    setCurrentProfileName(QStringLiteral("Mill"));
    QDir().mkpath(profileDir());
    testutil::writeFile(profileConfigPath(), "<Engine>\n"
                                             " <configuration>\n"
                                             "  <defaultFeedrate>nan</defaultFeedrate>\n"
                                             "  <defaultJogStep>-1e999</defaultJogStep>\n"
                                             "  <defaultSpindleSpeed>-20</defaultSpindleSpeed>\n"
                                             " </configuration>\n"
                                             "</Engine>\n");
    w->setEnabled(false);
    const dialogtest::PythonCheckTimeOutRetry busyMachine;
    BoxAnswer close(QMessageBox::Close);
    w->start_SLOT();
    MultiMessageBox *box = w->messageCollector();
    ASSERT_NE(box, nullptr);
    // One message of the configuration (the data root has no screen, which is told as well).
    QString shown;
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("config.xml"))) {
            EXPECT_TRUE(shown.isEmpty()) << "told twice";
            shown = label->text();
        }
    }
    // Rich text: the line feeds are line breaks.
    shown.replace(QRegularExpression(QStringLiteral("<br\\s*/?>")), QStringLiteral("\n"));
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(profileConfigPath()))) << qPrintable(shown);
    for (const char *line :
         {"configuration/defaultFeedrate: nan, in use: 1", "configuration/defaultJogStep: -1e999, in use: 0.1",
          "configuration/defaultSpindleSpeed: -20, in use: 1"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(shown);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->grab().save(testutil::artefactPath(QStringLiteral("configuration-values-told.png"))));
    DeviceSelectionDialog *selection = w->deviceSelectionDialog();
    ASSERT_TRUE(selection->isVisible());
    selection->reject();
    box->close();
    QCoreApplication::processEvents();
    setCurrentProfileName(QString());
}

TEST(MainWindowStart, AFailedPythonCheckSaysWhatFailedAndLeavesTheWindowUsable)
{
    testutil::useProgramSettings();
    const QByteArray interpreter = programInterpreter();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    QTemporaryDir tools;
    // An executable that starts but never runs the program's modules: no connection comes.
    const QString silent = tools.filePath(QStringLiteral("silent-python"));
    testutil::writeFile(silent, "#!/bin/sh\nsleep 60\n");
    QFile::setPermissions(silent, QFile::permissions(silent) | QFileDevice::ExeOwner);
    const QString plain = tools.filePath(QStringLiteral("plain"));
    testutil::writeFile(plain, "#!/bin/sh\n");
    const QByteArray null;
    const struct
    {
        const char *what;
        QByteArray interpreter; // "@" stands for the data root
        QByteArray testScript;  // null: none
        QStringList said;       // what the one message says, "@" again the data root
        bool chooseAnother;     // the message's one instruction is the menu entry that chooses one
    } cases[] = {
            {"named interpreter missing",
             "@/no-such-python",
             shippedTestScript(),
             {"The Python interpreter was not found: @/no-such-python (named in @/python/pythonInstallationPath)."},
             true},
            {"empty path file", "", shippedTestScript(), {"The Python interpreter was not found: (none)"}, true},
            {"not executable",
             plain.toUtf8(),
             shippedTestScript(),
             {"The Python interpreter was not found: " + plain},
             true},
            {"bare name not on the search path",
             "kestrin-no-such-python",
             shippedTestScript(),
             {"The Python interpreter was not found: kestrin-no-such-python"},
             true},
            {"test script missing",
             interpreter,
             null,
             {"The program's Python test script is missing: @/python/test.py.", "build or install it again."},
             false},
            {"test script fails",
             interpreter,
             "import sys\nsys.exit(1)\n",
             {"The test script @/python/test.py ended with an error under the Python interpreter "
              + QString::fromUtf8(interpreter)},
             true},
            {"interpreter never connects",
             silent.toUtf8(),
             shippedTestScript(),
             {"The Python interpreter " + silent + " did not start the test script within 10 s", "Retry the check"},
             true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        enginetest::EngineRig rig;
        const testutil::TempDataRoot &root = rig.root;
        QByteArray path = c.interpreter;
        path.replace('@', root.path().toUtf8());
        writePythonFiles(root, path, c.testScript);
        MainWindow w(nullptr, rig.engine.get());
        const int configured = rig.rec.configured;
        // Where the interpreter is to run the script, a busy machine may keep it from starting
        // within the check's own time limit: that message is answered with Retry, as the operator
        // would, until the script has run.
        std::optional<dialogtest::PythonCheckTimeOutRetry> busyMachine;
        if (c.interpreter == interpreter && !c.testScript.isNull())
            busyMachine.emplace();
        BoxAnswer close(QMessageBox::Close);
        w.start_SLOT();
        QCoreApplication::processEvents();
        // One message, the check's own, with what failed and the way on. (The program's window of
        // the tests before may show boxes of its own meanwhile.)
        ASSERT_EQ(close.titles.count(QStringLiteral("Python")), 1) << qPrintable(close.texts.join('\n'));
        close.texts = close.texts.mid(close.titles.indexOf(QStringLiteral("Python")), 1);
        for (QString said : c.said) {
            said.replace(QLatin1Char('@'), root.path());
            EXPECT_TRUE(close.texts.first().contains(said)) << qPrintable(close.texts.first());
        }
        // One way on, named as the menu names it: no second, general instruction after it.
        const QString text = close.texts.first();
        EXPECT_EQ(text.count(QStringLiteral("Configuration > Set Python Path")), c.chooseAnother ? 1 : 0)
                << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("Configure ->"), Qt::CaseInsensitive)) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("Python problem"))) << qPrintable(text);
        EXPECT_EQ(w.messageCollector(), nullptr) << "the engine's own warning of the check's act";
        // The profile's configuration was loaded before the check: it is in force meanwhile.
        EXPECT_EQ(rig.rec.configured, configured + 1);
        EXPECT_TRUE(w.isEnabled());
        EXPECT_TRUE(w.action("actionSetPythonPath")->isEnabled());
        EXPECT_FALSE(w.deviceSelectionDialog()->isVisible());
    }
}

TEST(MainWindowStart, RetryFromTheMessageRunsTheWholeStartInTheSameSession)
{
    testutil::useProgramSettings();
    const QByteArray interpreter = programInterpreter();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    enginetest::EngineRig rig;
    // The interpreter is there, the test script is not yet: it arrives while the message is open.
    writePythonFiles(rig.root, interpreter, QByteArray());
    MainWindow w(nullptr, rig.engine.get());
    const int configured = rig.rec.configured;
    w.setEnabled(false);
    {
        // The second check runs the test script; the first has none to run.
        const dialogtest::PythonCheckTimeOutRetry busyMachine;
        BoxAnswer retry(
                QMessageBox::Retry,
                [&] { testutil::writeFile(rig.root.filePath(QStringLiteral("python/test.py")), shippedTestScript()); },
                1);
        w.start_SLOT();
        ASSERT_EQ(retry.texts.size(), 1) << qPrintable(retry.texts.join('\n'));
        EXPECT_TRUE(retry.texts.first().contains(QStringLiteral("test script is missing")));
    }
    // The whole start: the configuration (once, before the check), then the controller selection;
    // the window waits for it.
    EXPECT_EQ(rig.rec.configured, configured + 1);
    EXPECT_EQ(w.messageCollector(), nullptr);
    EXPECT_FALSE(w.action("actionSetPythonPath")->isEnabled());
    DeviceSelectionDialog *selection = w.deviceSelectionDialog();
    ASSERT_TRUE(selection->isVisible());
    EXPECT_FALSE(w.isEnabled());
    selection->reject();
    EXPECT_TRUE(w.isEnabled());
}

// A load the engine refuses because the machine is busy (code 24, as a script's request during a
// run meets) leaves the tool-path views' camera where the operator put it; a load that is taken
// shows the program from the views' standard view again.
TEST(MainWindowFiles, ARefusedLoadKeepsTheViewsCamera)
{
    testutil::useProgramSettings();
    enginetest::EngineRig rig;
    Engine *e = rig.engine.get();
    MainWindow w(nullptr, e);
    SimGLWidget::SegmentList segments;
    QList<Vector3> executed;
    SimGLWidget view(&segments, &executed);
    const float standard = view.camera().distance;
    QWheelEvent wheel(QPointF(200, 200), QPointF(200, 200), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    const float zoomed = view.camera().distance;
    ASSERT_NE(zoomed, standard);
    // Delivered here after the window's own delivery of the same announcement.
    QList<int> codes;
    QObject receiver;
    QObject::connect(e, &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&](EngineError::Code code, QStringList, bool) { codes << int(code); });

    QMetaObject::invokeMethod(
            e, [e] { e->setState_SLOT(JOG); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(rig.waitState(JOG));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.nc"));
    ASSERT_TRUE(testutil::writeFile(file, "G1 X5 F100\n"));
    Q_EMIT e->loadGCodeFile_SIG(file);
    ASSERT_TRUE(testutil::waitUntil([&] { return !codes.isEmpty(); }, 30000));
    EXPECT_EQ(codes.last(), int(EngineError::DeviceNotInEStopNorIdle));
    EXPECT_EQ(view.camera().distance, zoomed);

    QMetaObject::invokeMethod(
            e, [e] { e->setState_SLOT(EStop); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(rig.waitState(EStop));
    codes.clear();
    Q_EMIT e->loadGCodeFile_SIG(file);
    ASSERT_TRUE(testutil::waitUntil([&] { return !codes.isEmpty(); }, 30000));
    EXPECT_EQ(codes.last(), int(EngineError::NoError));
    EXPECT_EQ(view.camera().distance, standard);
}
