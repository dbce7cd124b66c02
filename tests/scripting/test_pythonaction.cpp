/*
 * Drives PythonAction objects, alone or through a PythonActions list, with small generated scripts
 * and checks how they start, finish, get stopped and are destroyed. Evidence arrives on two paths:
 * a script appends lines to a marker file that the test polls, and the list's finish signal fills
 * a collection in the fixture. Scripts are written before the event that starts them, and the
 * controller must have its port before an action is made. Upper time limits are generous, because
 * an interpreter's start takes a varying time.
 */
#include "config/datapaths.h"
#include "engine/engine.h"
#include "scripting/blockedtimer.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonaction.h"
#include "scripting/pythonmodules.h"
#include "scripting/pythonslot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;

// Python actions running real scripts in a real python3, connecting back to a connection
// controller on a free port.

namespace {

using scripttest::Finish;

// SetUp leaves the list unmade: tests that need one call makeList() before addAction(), the others
// build a PythonAction directly on the controller.
class PythonActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        QDir().mkpath(root.filePath(QStringLiteral("python")));
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
        setCurrentProfileName(QStringLiteral("Actions"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        // The port may still be zero when the constructor returns, so no test goes on until
        // scripts have a port to connect back to.
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        factory = QSharedPointer<PythonActionFactory>::create(controller.get());
    }
    void TearDown() override
    {
        // Done by hand so that the list's actions and the controller are gone before the profile
        // name is cleared; member destruction would come only after that. The list goes first
        // because it holds the factory, which was given the controller as a raw pointer.
        list.reset();
        factory.reset();
        controller.reset();
        setCurrentProfileName(QString());
    }

    // A script in the profile's scripts folder that appends a line to a marker file (so the
    // test sees that it ran), then runs the given tail.
    void writeScript(const QString &name, const QByteArray &tail = QByteArray())
    {
        // The with block closes the marker before the tail runs, so a counted run is on disk even
        // while the script sleeps or loops. Append mode lets repeated runs add up. The tail starts
        // at column zero and must be whole Python statements.
        const QByteArray text
                = "with open(" + pythonLiteral(markerPath(name)) + ", 'a') as m:\n" + "    m.write('run\\n')\n" + tail;
        ASSERT_TRUE(testutil::writeFile(profileScriptPath(name), text));
    }
    // A raw literal keeps the backslashes of a path as they are; the text must hold no single
    // quote.
    static QByteArray pythonLiteral(const QString &text) { return "r'" + text.toUtf8() + "'"; }
    QString markerPath(const QString &name) const { return root.filePath(name + QStringLiteral(".runs")); }
    // One "run" line stands for one start, and other text in the marker is not counted. A script
    // that never ran has no marker file and must count as 0.
    int runs(const QString &name) const { return int(testutil::readFile(markerPath(name)).count("run\n")); }

    void makeList()
    {
        list = std::make_unique<PythonActions>(factory);
        // The list is sender and context alike, so the connection ends with it. The lambda fills
        // finishes, which is declared before list and therefore outlives it.
        QObject::connect(list.get(), &PythonActions::scriptFinished_SIG, list.get(),
                         [this](int nr, StopActSource stop, bool success) {
                             finishes.add({nr, stop, success});
                         });
    }
    // Takes the new action from the last row and switches it on only after its script and kind are
    // set.
    QSharedPointer<IPythonAction> addAction(PYTHON_ACTION_TYPE type, const QString &script)
    {
        list->addPythonAction_SLOT();
        auto a = list->getAction(list->rowCount() - 1);
        a->setScriptName(script);
        a->setActionType(type);
        a->setOn(true);
        return a;
    }

    // Declared first and so destroyed last: the data folder outlives the members below.
    testutil::TempDataRoot root;
    Collected<Finish> finishes;
    std::unique_ptr<ExtMsgController> controller;
    QSharedPointer<PythonActionFactory> factory;
    std::unique_ptr<PythonActions> list;
};

IOPinDescriptor digitalPin(int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), nr);
}

} // namespace

TEST_F(PythonActionTest, IoAndParameterWatchersAndEventsStartTheirScripts)
{
    writeScript(QStringLiteral("onPin"));
    writeScript(QStringLiteral("onParam"));
    writeScript(QStringLiteral("onConnect"));
    makeList();
    auto pin = addAction(PYTHON_ACTION_TYPE::IO_CHANGE, QStringLiteral("onPin"));
    pin->setIoPinDescriptor(digitalPin(4));
    pin->setIoChange(IO_CHANGE_TYPE::UP);
    auto param = addAction(PYTHON_ACTION_TYPE::PARAM_CHANGE, QStringLiteral("onParam"));
    param->setParamNumber(5000);
    param->setParamLevel(1);
    auto connected = addAction(PYTHON_ACTION_TYPE::ZERBIN_CONNECTED, QStringLiteral("onConnect"));

    // The first value of a pin or parameter is only recorded. The pin then rises from 0 to 1,
    // which fits UP, and the parameter moves from 1 to 3, a change of 2 against a level of 1, so
    // both watchers start once.
    list->ioPinValueChanged(digitalPin(4), IOPinVal(0));
    list->ioPinValueChanged(digitalPin(4), IOPinVal(1));
    list->paramChanged(5000, 1);
    list->paramChanged(5000, 3);
    list->runZerbinConnectedScripts_SLOT();
    ASSERT_TRUE(finishes.waitCount(3, 60000));
    for (const Finish &f : finishes.values())
        EXPECT_TRUE(f.success) << f.nr;
    EXPECT_EQ(runs(QStringLiteral("onPin")), 1);
    EXPECT_EQ(runs(QStringLiteral("onParam")), 1);
    EXPECT_EQ(runs(QStringLiteral("onConnect")), 1);
    // A finish notice is not taken as proof that the action is idle again, so readiness is polled
    // before the state is compared.
    ASSERT_TRUE(testutil::waitUntil([&] { return pin->isReadyToWork() && param->isReadyToWork(); }, 30000));
    EXPECT_EQ(pin->getAct()->getState(), ActState::Idle);
    // A watcher gives its own action and number as the source, while the connection event has a
    // source type of its own with number 0.
    EXPECT_EQ(pin->getAct()->getStartSource(), ActSource(ActSourceType::pyAction, pin->getNr()));
    EXPECT_EQ(connected->getAct()->getStartSource(), ActSource(ActSourceType::zerbinConnected, 0));
}

TEST_F(PythonActionTest, StartTrajectoryRunnerWaitsForTheScriptAndAStopReleasesANeverEndingOne)
{
    writeScript(QStringLiteral("quick"), "import time\ntime.sleep(0.3)\n");
    makeList();
    auto quick = addAction(PYTHON_ACTION_TYPE::START_TRAJECTORY, QStringLiteral("quick"));
    // Returns only when the script has ended, so the checks below need no wait. The 0.3 second
    // sleep would expose a runner that came back early.
    list->runStartTrajectoryScripts(ActSource(ActSourceType::mainWindowRunTrajButton, 0));
    EXPECT_EQ(runs(QStringLiteral("quick")), 1);
    EXPECT_TRUE(quick->isReadyToWork());

    writeScript(QStringLiteral("forever"), "import time\nwhile True:\n    time.sleep(0.05)\n");
    quick->setScriptName(QStringLiteral("forever"));
    const StopActSource stop(ActSource(ActSourceType::pyActionWidgetStopButton, quick->getNr()),
                             ActSource(ActSourceType::mainWindowRunTrajButton, 0),
                             ActStopReason::pyActionStoppedByButton);
    // Queued before the blocking call below and delivered while the runner waits. The captured
    // locals stay valid because the endless script keeps the runner from returning before the
    // stop.
    QTimer::singleShot(0, list.get(), [&] {
        // Stop once the script is known to be running.
        testutil::waitUntil([&] { return runs(QStringLiteral("forever")) == 1; }, 30000);
        list->stopPyAction(stop, quick->getNr());
    });
    QElapsedTimer held;
    held.start();
    list->runStartTrajectoryScripts(ActSource(ActSourceType::mainWindowRunTrajButton, 0));
    EXPECT_LT(held.elapsed(), 60000);
    EXPECT_TRUE(quick->isReadyToWork());
    ASSERT_TRUE(finishes.waitCount(2, 10000));
    // Entry 0 belongs to the quick script, entry 1 to the stopped one, which must be reported as
    // unsuccessful.
    EXPECT_FALSE(finishes.values().at(1).success);
}

TEST_F(PythonActionTest, TimerActionRunsStartToStartOnItsPeriodWithoutOverlap)
{
    writeScript(QStringLiteral("tick"));
    makeList();
    auto tick = addAction(PYTHON_ACTION_TYPE::NONE, QStringLiteral("tick"));
    QList<qint64> starts;
    QElapsedTimer clock;
    clock.start();
    bool overlap = false;
    int running = 0;
    // Connected while the kind is still NONE, so the first start cannot be missed. The running
    // counter holds Run notices not yet matched by Idle; a Run that finds it above zero is an
    // overlap.
    QObject::connect(tick.data(), &IPythonAction::actStateChanged_SIG, list.get(), [&](ActId, ActState state) {
        if (state == ActState::Run) {
            starts.append(clock.elapsed());
            overlap = overlap || running > 0;
            ++running;
        } else if (state == ActState::Idle) {
            --running;
        }
    });
    // The period is kept by the timer's firings; the notices of the runs they start come with the
    // latency of a script's start, which differs from run to run.
    QMutex firedMutex;
    QList<qint64> fired;
    // The direct connection takes the time in the thread that emits the signal, without the delay
    // of a queue. That thread need not be the test's own, hence the mutex around the list.
    QObject::connect(
            tick->blockedTimer(), &BlockedTimer::timeout, tick->blockedTimer(),
            [&] {
                QMutexLocker lock(&firedMutex);
                fired.append(clock.elapsed());
            },
            Qt::DirectConnection);
    tick->setTimerTime(1.5);
    // Read before the timer can start, so it is never later than the real beginning and the lower
    // bounds below hold. The period is set beforehand because the change of kind starts the timer.
    const qint64 began = clock.elapsed();
    tick->setActionType(PYTHON_ACTION_TYPE::TIMER);
    EXPECT_EQ(tick->blockedTimer()->getState(), BlockedTimer::Active);
    ASSERT_TRUE(testutil::waitUntil([&] { return starts.size() >= 3; }, 60000));
    EXPECT_FALSE(overlap);
    EXPECT_GE(starts.at(0), began + 1500);
    {
        // A script shorter than the period: one period from start to start, each period begun at
        // the firing that ends the one before, so the k-th firing comes k periods after the start
        // at the earliest. (The gap between two records is no measure: the timer starts its next
        // period before the record of a firing is taken, and a thread kept off the processor
        // between the two makes that record late and the next gap short.)
        QMutexLocker lock(&firedMutex);
        ASSERT_GE(fired.size(), 3);
        // With 10 ms of slack the bounds are 1490, 2990 and 4490 ms after began.
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(fired.at(k), began + (k + 1) * 1500 - 10) << "firing " << k;
    }

    // Off: the timer stops, the running script goes on to its end.
    tick->setOn(false);
    EXPECT_EQ(tick->blockedTimer()->getState(), BlockedTimer::Inactive);
    ASSERT_TRUE(testutil::waitUntil([&] { return tick->isReadyToWork(); }, 30000));
    const int count = starts.size();
    // The condition is never true, so this just lets 2 seconds pass, longer than the 1.5 second
    // period; a timer still active would add a start.
    testutil::waitUntil([] { return false; }, 2000);
    EXPECT_EQ(starts.size(), count);
}

TEST_F(PythonActionTest, TimerTimeIsTruncatedToWholeMilliseconds)
{
    PythonAction action(5, nullptr, controller.get());
    action.setOn(true);
    // 0.1234 s is 123.4 ms and is cut to 123. No script is set, so a firing has nothing to start.
    action.setTimerTime(0.1234);
    action.setActionType(PYTHON_ACTION_TYPE::TIMER);
    ASSERT_EQ(action.blockedTimer()->getState(), BlockedTimer::Active);
    EXPECT_EQ(action.blockedTimer()->interval(), 123);
    // In milliseconds this is 1e15, far above the int limit of 2147483647. The new period must
    // also reach a timer that is already active.
    action.setTimerTime(1e12); // beyond what a timer holds: the longest period
    EXPECT_EQ(action.blockedTimer()->interval(), INT_MAX);
    action.setOn(false);
    EXPECT_EQ(action.blockedTimer()->getState(), BlockedTimer::Inactive);
}

TEST_F(PythonActionTest, ActionsThatCannotStartStayIdle)
{
    writeScript(QStringLiteral("present"));
    struct Case
    {
        const char *name;
        QString script;
        bool on;
    };
    const QList<Case> cases = {
            {"no script", QString(), true},
            {"off", QStringLiteral("present"), false},
    };
    // Both cases lack one condition: the first has no script name, the second is switched off. The
    // run count after the loop shows that the refused start launched nothing.
    for (const Case &c : cases) {
        PythonAction action(7, nullptr, controller.get());
        action.setScriptName(c.script);
        action.setOn(c.on);
        EXPECT_FALSE(action.startAct(ActSource(ActSourceType::python, 1000))) << c.name;
        EXPECT_EQ(action.getAct()->getState(), ActState::Idle) << c.name;
        // Stopping an idle action changes nothing.
        action.stopAct(StopActSource());
        EXPECT_TRUE(action.isReadyToWork()) << c.name;
    }
    EXPECT_EQ(runs(QStringLiteral("present")), 0);
}

TEST_F(PythonActionTest, DestroyingAnActionStopsItsScriptAndWaitsForTheInterpreter)
{
    // The "done" line after the sleep would betray a script that outlived its action.
    writeScript(QStringLiteral("long"), "import time\ntime.sleep(60)\nwith open(" + pythonLiteral(markerPath("long"))
                                                + ", 'a') as m:\n    m.write('done\\n')\n");
    auto action = std::make_unique<PythonAction>(9, nullptr, controller.get());
    action->setScriptName(QStringLiteral("long"));
    action->setOn(true);
    ASSERT_TRUE(action->startAct(ActSource(ActSourceType::pyAction, 9)));
    EXPECT_EQ(action->getAct()->getState(), ActState::Run);
    ASSERT_TRUE(testutil::waitUntil([&] { return runs(QStringLiteral("long")) == 1; }, 30000));
    QElapsedTimer clock;
    clock.start();
    // The limit of 30 seconds is half the script's sleep, so a destructor that merely waited for
    // the script to end by itself would fail.
    action.reset();
    EXPECT_LT(clock.elapsed(), 30000);
    testutil::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(testutil::readFile(markerPath(QStringLiteral("long"))).contains("done"));
}

TEST_F(PythonActionTest, DeletingTheListStopsEveryRunningScript)
{
    writeScript(QStringLiteral("stay"), "import time\ntime.sleep(60)\n");
    makeList();
    // Both actions share one script and thus one marker file, which is why two lines are awaited.
    // The returned pointers are dropped, so the test keeps no action alive past the list.
    addAction(PYTHON_ACTION_TYPE::CTRL_ENABLE, QStringLiteral("stay"));
    addAction(PYTHON_ACTION_TYPE::CTRL_ENABLE, QStringLiteral("stay"));
    list->runCtrlEnableScripts();
    ASSERT_TRUE(testutil::waitUntil([&] { return runs(QStringLiteral("stay")) == 2; }, 30000));
    QElapsedTimer clock;
    clock.start();
    list.reset();
    EXPECT_LT(clock.elapsed(), 30000);
}
