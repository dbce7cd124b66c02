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
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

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
    // in its list too.
    bool drained()
    {
        const auto empty = [this] {
            return maker.getQueue().count() == 0 && maker.pendingCount() == 0;
        };
        if (!waitUntil(empty, 30000))
            return false;
        const int seen = link.reports.load();
        return waitUntil([&] { return link.reports.load() >= seen + 2; }, 30000) && empty();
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

TEST(TrajectoryManager, ARunStartsFromTheLastCommandedPointWhileTheReportStandsThere)
{
    // A macro between two moves hands the next move to a new run. The controller holds the last
    // commanded point; the device reports it only in steps of 1e-5, so the next run starts from
    // the commanded point, not the report. When the report stands farther away (the macro moved
    // the axes), the run starts from the report. A report that only lags behind (a busy computer
    // takes the controller's last reports late) is waited for: the run starts from the commanded
    // point, not from where the report stood a moment ago.
    struct Row
    {
        const char *name;
        Vector6 reported;
        double startX;             // X of every point of the second run
        Vector6 later = Vector6(); // the report 300 ms after the run could start, if it moves on
        bool moves = false;
    };
    const Row rows[] = {
            {"report rounded to its step", Vector6(1.23457, 0.5, 0, 0, 0, 0), 1.234567},
            {"report of a move elsewhere", Vector6(1.5, 0.5, 0, 0, 0, 0), 1.5},
            {"report that is not a number", Vector6(std::nan(""), 0.5, 0, 0, 0, 0), std::nan("")},
            {"report lagging behind the last points", Vector6(1.0, 0.5, 0, 0, 0, 0), 1.234567,
             Vector6(1.23457, 0.5, 0, 0, 0, 0), true},
            {"report still at the run's start", Vector6(0, 0, 0, 0, 0, 0), 1.234567, Vector6(1.234567, 0.5, 0, 0, 0, 0),
             true},
    };
    for (const Row &row : rows) {
        ManagerRig r;
        r.program.add("G1 X1.234567 Y0.5");
        r.program.add("M98");
        r.program.add("G1 Y2");
        r.run();
        ASSERT_TRUE(waitUntil([&] { return r.engine.macroList().size() == 1; }, 30000)) << row.name;
        ASSERT_TRUE(r.drained());
        const size_t firstRun = r.link.receivedCount();
        ASSERT_GT(firstRun, 0u);
        EXPECT_EQ(r.link.received().back().pos[0], 1.234567) << row.name;
        r.engine.setMacroExecution(true);
        QThread::msleep(250);
        r.params.setRefPosition(row.reported);
        r.engine.setMacroExecution(false);
        r.manager.pathMacroSegmentFinished_SLOT();
        if (row.moves) {
            QThread::msleep(300);
            r.params.setRefPosition(row.later);
        }
        if (std::isnan(row.startX)) {
            // Nothing is commanded from a position that is not a number.
            QThread::msleep(500);
            for (size_t k = firstRun; k < r.link.receivedCount(); ++k)
                EXPECT_TRUE(std::isfinite(r.link.received().at(k).pos[0])) << row.name;
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000)) << row.name;
        ASSERT_TRUE(r.drained());
        const std::vector<AxesTrajPoint> got = r.link.received();
        ASSERT_GT(got.size(), firstRun + 10) << row.name;
        // The report and the commanded point differ by 3e-6; the planner's own arithmetic may add
        // rounding far below that.
        for (size_t k = firstRun; k < got.size(); ++k)
            ASSERT_NEAR(got.at(k).pos[0], row.startX, 1e-9) << row.name << " point " << k;
        EXPECT_NEAR(got.back().pos[1], 2.0, 1e-9) << row.name;
    }
}
