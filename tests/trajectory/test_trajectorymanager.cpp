// The trajectory manager against a fake engine, with the real points maker and a stand-in for the
// controller link: a program runs to its last point and is reported finished, a macro is asked
// for once however many ticks pass before the engine takes it, a stop during a run ends it
// (bounded) without a finish report, a hold brings the stream to rest and a release completes it,
// and a macro number out of range stops the act instead of naming a script.
#include "executiontestutil.h"
#include "plannertestutil.h"
#include "support/holdgate.h"
#include "support/testutil.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace plannertest;
using exectest::CapturingLink;
using exectest::FakeEngine;
using exectest::LimitsDevice;
using testutil::waitUntil;

namespace {

struct ManagerRig
{
    LimitsDevice device;
    Params params;
    FakeEngine engine{&params, &device};
    TrajectoryPointsMaker maker;
    CapturingLink link{maker, device};
    Program program;
    TrajectoryManager manager{&params, false, &program.list, nullptr, nullptr, maker.getQueue(), nullptr, nullptr};

    ManagerRig()
    {
        params.setDeviceDelegat(&device);
        params.setFeedrate(600.0);
        params.setPrecision(0.05);
        params.setRefPosition(Vector6()); // where the device would report the machine
        maker.setEngine_SLOT();
        for (int i = 0; i < 6; ++i) {
            manager.setAxisVelocityLimit(i, 100.0);
            manager.setAxisAccelLimit(i, 1000.0);
            manager.setAxisJerkLimit(i, 5000.0);
        }
        manager.setSettleDelay(0);
    }
    ~ManagerRig()
    {
        manager.planner()->requestStop();
        link.stop();
    }
    void run()
    {
        engine.state.store(Trajectory);
        engine.setData(UpdateEngineData{Trajectory, false, false, 100.0, false, 100.0});
        link.start();
        manager.start();
    }
    // Every point made has reached the link: the queue and the points maker's hand-over are
    // empty, and the link has ended two cycles since, so a batch it was taking at that moment is
    // in its list too. Judged only from what the link's thread read in cycles that began after
    // the call (the queue and the maker's held points read there together): a reading taken
    // from this thread or from an earlier cycle can miss the points the maker had just taken
    // from the queue and holds back for its next rounds.
    bool drained()
    {
        const auto cycles = [this](int n) {
            const int seen = link.reports.load();
            return waitUntil([&] { return link.reports.load() >= seen + n; }, 30000);
        };
        if (!cycles(2) || !waitUntil([this] { return link.makerPending.load() == 0; }, 30000))
            return false;
        return cycles(2) && link.makerPending.load() == 0;
    }
    double lastX()
    {
        const std::vector<AxesTrajPoint> got = link.received();
        return got.empty() ? 0.0 : got.back().pos[0];
    }
};

} // namespace

TEST(TrajectoryManager, ProgramRunsToItsLastPointAndIsReportedFinished)
{
    ManagerRig r;
    r.program.add("G1 X2");
    r.program.add("G1 X2 Y1");
    r.program.add("F1200");
    r.program.add("G0 X0 Y3");
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
    EXPECT_EQ(r.manager.getCurPathSn(), r.program.list.size());
    ASSERT_TRUE(r.drained());
    const std::vector<AxesTrajPoint> got = r.link.received();
    ASSERT_FALSE(got.empty());
    EXPECT_NEAR(got.back().pos[0], 0.0, 1e-9);
    EXPECT_NEAR(got.back().pos[1], 3.0, 1e-9);
    EXPECT_TRUE(r.engine.stops().isEmpty());
}

TEST(TrajectoryManager, MacroIsAskedForOnceUntilTheEngineTakesIt)
{
    ManagerRig r;
    r.program.add("G1 X1");
    r.program.add("M98");
    r.program.add("G1 X1 Y1");
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.engine.macroList().size() == 1; }, 30000));
    QThread::msleep(450); // four ticks that find the engine not yet running it
    EXPECT_EQ(r.engine.macroList(), QList<int>{98});
    // The engine runs the macro, the device has brought the position to the move's end, the macro ends.
    r.engine.setMacroExecution(true);
    QThread::msleep(250);
    r.params.setRefPosition(Vector6(1, 0, 0, 0, 0, 0));
    r.engine.setMacroExecution(false);
    r.manager.pathMacroSegmentFinished_SLOT();
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
    EXPECT_EQ(r.engine.macroList().size(), 1);
    ASSERT_TRUE(r.drained());
    EXPECT_NEAR(r.link.received().back().pos[1], 1.0, 1e-9);
}

TEST(TrajectoryManager, MacroNumberOutOfRangeStopsTheAct)
{
    for (const QString &word : {QStringLiteral("M100000"), QStringLiteral("M1000000")}) {
        ManagerRig r;
        r.program.add(word);
        r.run();
        ASSERT_TRUE(waitUntil([&] { return !r.engine.stops().isEmpty(); }, 30000)) << qPrintable(word);
        EXPECT_EQ(r.engine.stops().first(), ActStopReason::segmentBuildError);
        EXPECT_TRUE(r.engine.macroList().isEmpty());
    }
}

TEST(TrajectoryManager, StopDuringARunEndsItWithoutAFinishReport)
{
    ManagerRig r;
    // Thirty seconds of motion at 600 per minute: the stand-in link takes points far faster than
    // real time, so the run must be long enough to be caught midway.
    r.program.add("G1 X300");
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.lastX() > 0.5; }, 30000));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(r.manager.stop(StopActSource(ActSource(ActSourceType::none, 0), ActSource(ActSourceType::none, 0),
                                             ActStopReason::segmentBuildError)));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(r.manager.planner()->isRunning());
    EXPECT_TRUE(r.manager.isStopRequested());
    QThread::msleep(300);
    const size_t after = r.link.receivedCount();
    QThread::msleep(300);
    EXPECT_EQ(r.link.receivedCount(), after);
    EXPECT_LT(r.lastX(), 250.0);
    EXPECT_EQ(r.engine.pathFinished.load(), 0);
}

// The run's progress reaches the manager before the run returns, whichever thread the planner
// lives in (here the test's, while the manager ticks in its own): the tick after the run is held
// while the planner's thread delivers whatever it still has queued, and the position stays past
// the last segment run. A report of a segment's start delivered only then would take the
// position back, and the next tick would run that segment a second time.
TEST(TrajectoryManager, RunsProgressIsInBeforeTheNextTickDecides)
{
    ManagerRig r;
    r.program.add("G1 X2");
    r.program.add("G1 X2 Y1");
    const int last = r.program.list.size() - 1;
    TrajectoryPlanner *planner = r.manager.planner();
    // Held at the first tick that finds the run ended (the tick thread reads the planner's own
    // record of the run there).
    testutil::HoldGate next(r.manager.tickHoldPoint(),
                            [planner, last] { return planner->getLastFinishedNr() >= last; });
    r.run();
    // The test's thread takes no events until then: what the run queued to it waits.
    QElapsedTimer t;
    t.start();
    while (!next.isHeld() && t.elapsed() < 60000)
        QThread::msleep(5);
    ASSERT_TRUE(next.isHeld());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(r.manager.getCurPathSn(), r.program.list.size());
    next.release();
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
    EXPECT_EQ(r.manager.getCurPathSn(), r.program.list.size());
    ASSERT_TRUE(r.drained());
    EXPECT_NEAR(r.link.received().back().pos[1], 1.0, 1e-9);
    EXPECT_TRUE(r.engine.stops().isEmpty());
}

// A stop that comes while a tick is between its look at the stop request and the start of its
// run: the run starts after the stop and is stopped all the same, not run to its end while the
// stop waits. The tick is held at that point until the stop has begun.
TEST(TrajectoryManager, StopJustBeforeARunStartsStopsThatRun)
{
    ManagerRig r;
    r.program.add("G1 X300");
    testutil::HoldGate tick(r.manager.runStartHoldPoint());
    r.run();
    ASSERT_TRUE(tick.waitHeld(20000));
    // Released from inside the stop's wait, once the stop request is set.
    QTimer::singleShot(0, [&] { tick.release(); });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(r.manager.stop(StopActSource(ActSource(ActSourceType::none, 0), ActSource(ActSourceType::none, 0),
                                             ActStopReason::stopExecuteGCode)));
    EXPECT_FALSE(r.manager.planner()->isRunning());
    QThread::msleep(300);
    EXPECT_LT(r.lastX(), 250.0);
    EXPECT_EQ(r.engine.pathFinished.load(), 0);
}

TEST(TrajectoryManager, HoldBringsTheStreamToRestAndReleaseCompletesIt)
{
    ManagerRig r;
    r.program.add("G1 X300");
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.lastX() > 0.5; }, 30000));
    r.manager.setSpeedRegulator_SLOT(0.0); // hold: the regulator's floor
    QThread::msleep(800);
    const double held = r.lastX();
    QThread::msleep(300);
    EXPECT_NEAR(r.lastX(), held, 1e-6);
    EXPECT_LT(held, 250.0);
    EXPECT_EQ(r.engine.pathFinished.load(), 0);
    r.manager.setSpeedRegulator_SLOT(1.0);
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
    ASSERT_TRUE(r.drained());
    EXPECT_NEAR(r.lastX(), 300.0, 1e-9);
}

TEST(TrajectoryManager, LineNumberBeyondTheLineMapMovesToTheProgramEnd)
{
    Machine machine;
    Program program;
    for (int i = 0; i < 5; ++i)
        program.add(QStringLiteral("G1 X%1").arg(i));
    QList<int> lineToSegment = {0, 0, 1, 2}; // the map may be shorter than the segment list
    TrajPointsQueue queue;
    TrajectoryManager manager(&machine.params, false, &program.list, nullptr, nullptr, queue, &lineToSegment, nullptr);
    const QList<QPair<int, int>> cases = {{2, 1}, {3, 2}, {4, 5}, {1000, 5}, {-1, 5}, {0, 0}};
    for (const auto &c : cases) {
        manager.setGCodeLineNr(c.first);
        EXPECT_EQ(manager.getCurPathSn(), c.second) << c.first;
    }
}

TEST(TrajectoryManager, MdiRunsItsListWithADwellAndReportsTheEndOnce)
{
    ManagerRig r;
    Program mdi;
    mdi.add(QStringLiteral("G1 X1"));
    mdi.add(QStringLiteral("G4 P300"));
    r.manager.setMdiSegments(0, &mdi.list);
    r.engine.state.store(MDI);
    r.engine.setData(UpdateEngineData{MDI, false, false, 100.0, false, 100.0});
    r.link.start();
    QElapsedTimer t;
    t.start();
    r.manager.start();
    ASSERT_TRUE(waitUntil([&] { return r.engine.mdiFinished.load() > 0; }, 30000));
    // The dwell was held (its timer may end a coarse 5 % early).
    EXPECT_GE(t.elapsed(), 300 * 95 / 100);
    EXPECT_EQ(r.manager.getCurMdiSn(), 2);
    EXPECT_NEAR(r.lastX(), 1.0, 1e-9);
    // Until the engine has closed the MDI level, the end is not reported again.
    QThread::msleep(400);
    EXPECT_EQ(r.engine.mdiFinished.load(), 1);
    EXPECT_EQ(r.engine.pathFinished.load(), 0);
}

// The start rule, on the points the link sends. A macro between two moves hands the second move to
// a new run; meanwhile the controller (the stand-in link) stands somewhere and reports it, or its
// reports stop coming. The first point of the second run lies within one step's reach (the
// velocity limit times 0.5 ms, on every axis) of where the controller stands: at the commanded
// point while the report stands within its step of it (the controller holds that point; the
// device reports in steps of 1e-5), at the report when fresh reports show the axes standing
// elsewhere, never at a report that has stopped coming. A start that cannot be settled is refused
// with its reason and sends nothing. An E-stop whose notice lands while the tick records where the
// first run ended makes the next start take the report at once, even from a controller whose
// reports never stand still.
TEST(TrajectoryManager, TheFirstPointOfARunLiesWhereTheControllerStands)
{
    const Vector6 commanded(1.234567, 0.5, 0, 0, 0, 0);
    const double nan = std::nan("");
    enum class Reports { Come, FrozenThenCome, FrozenForGood };
    struct Row
    {
        const char *name;
        Vector6 controller; // where the controller stands while the macro runs
        Reports reports = Reports::Come;
        Vector6 frozen = Vector6(); // the report the device holds while no report comes
        bool estop = false;
        double startX = 0.0;      // X of every point of the second run; not a number: refused
        const char *refusal = ""; // words the refusal holds
    };
    const Row rows[] = {
            {"report rounded to its step", Vector6(1.23457, 0.5, 0, 0, 0, 0), Reports::Come, {}, false, 1.234567},
            {"report of a move elsewhere, standing still",
             Vector6(1.5, 0.5, 0, 0, 0, 0),
             Reports::Come,
             {},
             false,
             1.5},
            {"report that is not a number",
             Vector6(nan, 0.5, 0, 0, 0, 0),
             Reports::Come,
             {},
             false,
             nan,
             "not a number"},
            {"report frozen on the way to the last point, then coming again", commanded, Reports::FrozenThenCome,
             Vector6(1.0, 0.4, 0, 0, 0, 0), false, 1.234567},
            {"report frozen on the way for good", commanded, Reports::FrozenForGood, Vector6(1.0, 0.4, 0, 0, 0, 0),
             false, nan, "no position report"},
            {"E-stop during the run, reports that never stand still",
             Vector6(1.1, 0.45, 0, 0, 0, 0),
             Reports::Come,
             {},
             true,
             1.1},
    };
    constexpr double kStepReach = 100.0 * 0.0005; // the rig's velocity limit over one point
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ManagerRig r;
        r.program.add("G1 X1.234567 Y0.5");
        r.program.add("M98");
        r.program.add("G1 Y2");
        QObject receiver;
        QStringList refusals;
        QObject::connect(&r.manager, &TrajectoryManager::segBuildErr_SIG, &receiver,
                         [&refusals](const QString &text) { refusals << text; });
        std::unique_ptr<testutil::HoldGate> runEnd;
        if (row.estop)
            runEnd = std::make_unique<testutil::HoldGate>(r.manager.runEndHoldPoint());
        r.run();
        if (row.estop) {
            ASSERT_TRUE(runEnd->waitHeld(30000));
            ASSERT_TRUE(r.drained());
            // The controller stops the axes short of the last point; the E-stop and the leave of it
            // are told while the tick is about to record that point as the run's end.
            r.link.moveTo(row.controller);
            r.link.drifting.store(true);
            r.engine.state.store(EStop);
            Q_EMIT r.engine.stateChanged_SIG(EStop);
            r.engine.state.store(Trajectory);
            Q_EMIT r.engine.stateChanged_SIG(Trajectory);
            runEnd->release();
        }
        ASSERT_TRUE(waitUntil([&] { return r.engine.macroList().size() == 1; }, 30000));
        ASSERT_TRUE(r.drained());
        const size_t firstRun = r.link.receivedCount();
        ASSERT_GT(firstRun, 0u);
        EXPECT_EQ(r.link.received().back().pos[0], 1.234567);
        r.engine.setMacroExecution(true);
        if (row.reports == Reports::Come) {
            r.link.moveTo(row.controller);
        } else {
            r.link.reporting.store(false);
            const int seen = r.link.reports.load();
            ASSERT_TRUE(waitUntil([&] { return r.link.reports.load() >= seen + 1; }, 30000));
            r.device.report(row.frozen); // the last report the device took, long before the start
        }
        QThread::msleep(250);
        r.engine.setMacroExecution(false);
        r.manager.pathMacroSegmentFinished_SLOT();
        if (row.reports == Reports::FrozenThenCome) {
            // Longer than the reports must stand still to count as standing: nothing starts from
            // the frozen one.
            QThread::msleep(800);
            EXPECT_EQ(r.link.receivedCount(), firstRun);
            r.link.reporting.store(true);
        }
        if (std::isnan(row.startX)) {
            ASSERT_TRUE(waitUntil([&] { return !refusals.isEmpty(); }, 30000));
            EXPECT_TRUE(refusals.first().contains(QLatin1String(row.refusal))) << qPrintable(refusals.first());
            EXPECT_TRUE(r.engine.stops().contains(ActStopReason::segmentBuildError));
            r.engine.state.store(Idle); // the engine stops the act
            EXPECT_EQ(r.link.receivedCount(), firstRun);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
        ASSERT_TRUE(r.drained());
        EXPECT_TRUE(refusals.isEmpty()) << qPrintable(refusals.join(QStringLiteral(" | ")));
        const std::vector<AxesTrajPoint> got = r.link.received();
        ASSERT_GT(got.size(), firstRun + 10);
        for (int axis = 0; axis < 6; ++axis)
            EXPECT_LE(std::fabs(got.at(firstRun).pos[axis] - row.controller.value(axis)), kStepReach) << axis;
        // The second move keeps X: every point of it has the start's X.
        for (size_t k = firstRun; k < got.size(); ++k)
            ASSERT_NEAR(got.at(k).pos[0], row.startX, row.estop ? 1e-6 : 1e-9) << "point " << k;
        EXPECT_NEAR(got.back().pos[1], 2.0, 1e-9);
    }
}

// The end of a program (and of an MDI level) is reported, and the engine turns Idle, only once
// the controller's report has the point where the last run ended. The reports stop coming while
// the run's last points are still on their way (the planner is held at a put meanwhile); the run
// ends, its points all reach the controller, and ticks go by: no end is reported until the
// reports come again.
TEST(TrajectoryManager, TheEndIsReportedOnlyOnceTheReportHasTheLastPoint)
{
    for (const bool mdi : {false, true}) {
        SCOPED_TRACE(mdi ? "MDI level" : "program");
        ManagerRig r;
        Program list;
        list.add("G1 X30");
        std::atomic<int> ticks{0};
        r.manager.tickHoldPoint().set([&ticks] { ++ticks; });
        testutil::HoldGate put(r.maker.getQueue().putHoldPoint(), [&r] { return r.lastX() > 0.5; });
        if (mdi) {
            r.manager.setMdiSegments(0, &list.list);
            r.engine.state.store(MDI);
            r.engine.setData(UpdateEngineData{MDI, false, false, 100.0, false, 100.0});
            r.link.start();
            r.manager.start();
        } else {
            r.program.add("G1 X30");
            r.run();
        }
        ASSERT_TRUE(put.waitHeld(30000));
        r.link.reporting.store(false);
        put.release();
        ASSERT_TRUE(waitUntil([&] { return !r.manager.planner()->isRunning() && r.lastX() == 30.0; }, 30000));
        ASSERT_TRUE(r.drained());
        const int seen = ticks.load();
        ASSERT_TRUE(waitUntil([&] { return ticks.load() >= seen + 3; }, 30000));
        EXPECT_EQ(r.engine.pathFinished.load(), 0);
        EXPECT_EQ(r.engine.mdiFinished.load(), 0);
        r.link.reporting.store(true);
        ASSERT_TRUE(waitUntil([&] { return (mdi ? r.engine.mdiFinished.load() : r.engine.pathFinished.load()) > 0; },
                              30000));
        EXPECT_TRUE(r.engine.warningList().isEmpty()) << qPrintable(r.engine.warningList().join(QStringLiteral(" | ")));
        r.manager.tickHoldPoint().clear();
    }
}

// A dwell is ended by its timer, a stop, or the engine leaving the operation it belongs to. The
// queued notice of the run's own start, landing after the tick has begun the dwell, leaves it
// running; a change to Idle drops it where it is (the position stays). The dwell is long enough
// never to end by its time here.
TEST(TrajectoryManager, ADwellGoesOnThroughTheLateNoticeOfItsOwnRunsStart)
{
    struct Row
    {
        const char *name;
        EngineState now; // the engine's state when the notice lands
        bool running;    // the dwell goes on
    };
    for (const Row &row :
         {Row{"the run's own start, told late", Trajectory, true}, Row{"a change to Idle", Idle, false}}) {
        SCOPED_TRACE(row.name);
        ManagerRig r;
        r.program.add("G4 P60000");
        r.program.add("G1 X1");
        r.run();
        ASSERT_TRUE(waitUntil([&] { return r.manager.isDwellRunning(); }, 30000));
        r.engine.state.store(row.now);
        Q_EMIT r.engine.stateChanged_SIG(row.now);
        QCoreApplication::processEvents();
        EXPECT_EQ(r.manager.isDwellRunning(), row.running);
        EXPECT_EQ(r.manager.getCurPathSn(), 0);
        EXPECT_EQ(r.link.receivedCount(), 0u);
    }
}

// A stop during a dwell ends it and makes the next segment current, whatever order the stop's
// own notice, the state change and the dwell's timer land in. The stop runs in another thread,
// as the engine's does, while the manager's thread takes no events; then they land in the row's
// order. The segment after the dwell is a move, so a dwell ended twice would skip it.
TEST(TrajectoryManager, AStopDuringADwellMakesTheNextSegmentCurrentInAnyOrder)
{
    enum class Order { StopNoticeFirst, StateChangeFirst, TimeUpBeforeTheStop };
    for (const Order order : {Order::StopNoticeFirst, Order::StateChangeFirst, Order::TimeUpBeforeTheStop}) {
        SCOPED_TRACE(int(order));
        ManagerRig r;
        r.program.add("G4 P300");
        r.program.add("G1 X1");
        r.program.add("G1 X2");
        r.run();
        ASSERT_TRUE(waitUntil([&] { return r.manager.isDwellRunning(); }, 30000));
        if (order == Order::TimeUpBeforeTheStop)
            QThread::msleep(600); // the timer is due, its timeout not yet taken
        std::atomic<bool> stopped{false};
        QThread *stopper = QThread::create([&] {
            stopped = r.manager.stop(StopActSource(ActSource(ActSourceType::mainWindowStopTrajButton, 0),
                                                   ActSource(ActSourceType::none, 0), ActStopReason::stopExecuteGCode));
        });
        stopper->start();
        ASSERT_TRUE(stopper->wait(60000));
        delete stopper;
        EXPECT_TRUE(stopped.load());
        r.engine.state.store(Idle);
        if (order == Order::StateChangeFirst)
            Q_EMIT r.engine.stateChanged_SIG(Idle);
        QCoreApplication::processEvents();
        if (order != Order::StateChangeFirst)
            Q_EMIT r.engine.stateChanged_SIG(Idle);
        QCoreApplication::processEvents();
        EXPECT_FALSE(r.manager.isDwellRunning());
        EXPECT_EQ(r.manager.getCurPathSn(), 1);
        // Nothing ends the dwell again later.
        QTest::qWait(600);
        EXPECT_EQ(r.manager.getCurPathSn(), 1);
        // The start after the stop runs the move after the dwell.
        r.manager.resetStopState();
        r.engine.state.store(Trajectory);
        Q_EMIT r.engine.stateChanged_SIG(Trajectory);
        ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
        ASSERT_TRUE(r.drained());
        EXPECT_NEAR(r.lastX(), 2.0, 1e-9);
    }
}
