// The engine's planner tester, headless: chart and path tests requested as the screens request
// them, run by the tester's own planner with the axis limits the device model reports, their
// results handed out as finished copies, and the engine's refusals.
#include "enginerig.h"

#include "params/params.h"
#include "support/holdgate.h"
#include "tester/executedpoints.h"
#include "tester/graphdata.h"
#include "tester/tester.h"
#include "trajectory/trajectorymanager.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

using namespace enginetest;

namespace {

struct TesterReports
{
    QObject receiver;
    QList<QPair<int, bool>> finished;
    int reloads = 0;
    void attach(Engine *e)
    {
        QObject::connect(e, &Engine::generatingTestPointsFinished_SIG, &receiver,
                         [this](TestType t, bool stopped) { finished << qMakePair(int(t), stopped); });
        QObject::connect(e, &Engine::minMaxPositionsChanged_SIG, &receiver, [this](Vector6, Vector6) { ++reloads; });
    }
    bool waitFor(TestType type, int timeoutMs = 60000)
    {
        return testutil::waitUntil(
                [&] {
                    for (const auto &f : finished)
                        if (f.first == int(type))
                            return true;
                    return false;
                },
                timeoutMs);
    }
};

// The parameter store has the controller's position, X and Y at 0 (its first position report).
bool storeAtOrigin(Engine *e)
{
    return testutil::waitUntil(
            [e] {
                const Vector6 at = e->getParams()->getRefPosition();
                return std::fabs(at.value(0)) < 1e-9 && std::fabs(at.value(1)) < 1e-9;
            },
            30000);
}

// The run's planner's velocity limits of the three linear axes, the smallest, read in the engine's
// thread, where the device model's limits reach both planners (the run's first, in the same call).
double runVelocityLimit(Engine *e)
{
    double v = 0.0;
    QMetaObject::invokeMethod(
            e,
            [&] {
                const MaxMotionValues limits = e->getTrajectoryManager()->getMaxMotionValues();
                v = std::min({limits.getVelocity(0), limits.getVelocity(1), limits.getVelocity(2)});
            },
            Qt::BlockingQueuedConnection);
    return v;
}

// The largest resultant velocity of a chart test's points.
double topSpeed(const GraphSeries &s)
{
    double top = 0.0;
    for (double x : *s.series(24))
        top = std::max(top, x);
    return top;
}

} // namespace

TEST(EngineTester, ChartAndPathTestsUseTheConfiguredLimitsAndPublishFinishedResults)
{
    EngineRig rig;
    TesterReports reports;
    reports.attach(rig.engine.get());
    Engine *e = rig.engine.get();
    EXPECT_EQ(e->getTestChartData(), nullptr);

    // Without a program both requests are refused with a warning.
    QMetaObject::invokeMethod(e, "makeGraphTest_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return rig.rec.warnings.contains(QStringLiteral("Gcode file is not loaded")); }, 30000));

    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine()); // 8 mm/s on X, Y and Z
    ASSERT_TRUE(rig.load("G21 G90\nG1 X12 F900\nG1 X12 Y6\n"));
    // A test starts where the parameter store says the machine stands: wait for the controller's
    // first position report.
    ASSERT_TRUE(storeAtOrigin(e));
    ASSERT_TRUE(reports.waitFor(TestTime)); // the run time after the load

    QMetaObject::invokeMethod(e, "makeGraphTest_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(reports.waitFor(TestPlanner));
    const std::shared_ptr<const GraphSeries> chart = e->getTestChartData();
    ASSERT_NE(chart, nullptr);
    EXPECT_GT(chart->pointsCount(), 2000);
    EXPECT_LE(chart->groupMax(1), 8.0 + 1e-6) << "F900 is held to the device's axis limit";
    EXPECT_GT(chart->groupMax(1), 7.9);
    EXPECT_NEAR(chart->series(0)->last(), 12.0, 1e-6);
    EXPECT_NEAR(chart->series(1)->last(), 6.0, 1e-6);

    const int reloadsBefore = reports.reloads;
    QMetaObject::invokeMethod(e, "makeTestRealView_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(reports.waitFor(TestTimeWithPreview));
    const QList<Vector3> path = e->getRealTrajectory()->snapshot();
    ASSERT_GE(path.size(), 2);
    EXPECT_NEAR(path.last().value(0), 12.0, 1e-6);
    EXPECT_NEAR(path.last().value(1), 6.0, 1e-6);
    EXPECT_TRUE(testutil::waitUntil([&] { return reports.reloads > reloadsBefore; }, 30000))
            << "the path views reload after a path test";
    EXPECT_EQ(e->getTestChartData(), chart) << "a path test leaves the chart series alone";

    // A new load empties the executed path.
    ASSERT_TRUE(rig.load("G21 G90\nG1 X1 F600\n"));
    EXPECT_EQ(e->getRealTrajectory()->size(), 0);
}

// A reconnection applies the profile's planner settings and the device model's axis limits, and
// the engine hands them to the planner tester too, whose thread may be inside a test: a chart
// test, which a reconnection leaves running (it restarts only the program-time calculation). Here
// the chart test is held after its modal words while the engine reconnects; then the engine is held
// right after it has handed the tester the new velocity limit of X (half the old), and the test
// plans its moves meanwhile. The test's hold ends on a relaxed flag, which orders nothing between
// the two threads for the thread checker: the moves' planning meets the engine's hand-over as it
// would without the holds. The held test runs whole with the limits it began with (its series are
// those of the same test before), and the next test plans with the new limit.
TEST(EngineTester, SettingsAReconnectionGivesDuringATestReachTheTesterAtItsNextTest)
{
    EngineRig rig;
    TesterReports reports;
    reports.attach(rig.engine.get());
    Engine *e = rig.engine.get();
    Tester *tester = e->getTester();
    ASSERT_NE(tester, nullptr);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine(8.0));
    ASSERT_TRUE(testutil::waitUntil([&] { return runVelocityLimit(e) == 8.0; }, 30000));
    // 18 mm of moves after the modal words, each of them a step of a test of its own.
    ASSERT_TRUE(rig.load("G21 G90\nG1 X12 F900\nG1 X12 Y6\n"));
    ASSERT_TRUE(storeAtOrigin(e));
    ASSERT_TRUE(reports.waitFor(TestTime));
    ASSERT_TRUE(testutil::waitUntil([&] { return tester->getState() == Tester::NotGenerating; }, 60000));
    const auto chartTest = [&] {
        const int before = reports.finished.size();
        QMetaObject::invokeMethod(e, "makeGraphTest_SLOT", Qt::QueuedConnection);
        return testutil::waitUntil(
                [&] {
                    return reports.finished.size() > before && reports.finished.last().first == int(TestPlanner)
                           && tester->getState() == Tester::NotGenerating;
                },
                60000);
    };
    ASSERT_TRUE(chartTest());
    const std::shared_ptr<const GraphSeries> before = e->getTestChartData();
    ASSERT_NE(before, nullptr);
    ASSERT_LE(topSpeed(*before), 8.0 + 1e-6);
    ASSERT_GT(topSpeed(*before), 7.9);

    // Held in the tester's thread after the last modal word, the moves coming next.
    std::atomic<int> steps{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> goOn{false};
    tester->stepHoldPoint().set([&] {
        if (tester->getTestType() != TestPlanner)
            return;
        ++steps;
        const int next = tester->getTrajManager()->getCurPathSn();
        const Tester::SegmentList &program = *tester->getProgramSegments();
        if (next >= program.size() || program.at(next)->getType() != TP_STRAIGHT_FEED || inside.exchange(true))
            return;
        QDeadlineTimer bound(testutil::HoldGate::kMaxHoldMs);
        while (!goOn.load(std::memory_order_relaxed) && !bound.hasExpired())
            QThread::msleep(1);
    });
    // Held in the engine's thread at the hand-over of the new velocity limit of axis 0, which the
    // same call has given the run's planner just before.
    auto handedOver = std::make_unique<testutil::HoldGate>(e->testerSettingHoldPoint(), [e] {
        return e->getTrajectoryManager()->getMaxMotionValues().getVelocity(0) == 4.0;
    });
    const auto released = qScopeGuard([&] {
        goOn.store(true, std::memory_order_relaxed);
        handedOver.reset();
        tester->stepHoldPoint().clear();
    });
    const int finishedBefore = reports.finished.size();
    QMetaObject::invokeMethod(e, "makeGraphTest_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil([&] { return inside.load(); }, 60000)) << "the chart test's modal words";
    const int stepsBefore = steps.load();

    ASSERT_TRUE(rig.disconnect());
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine(4.0));
    ASSERT_TRUE(handedOver->waitHeld(60000)) << "the engine hands the tester the new limit";
    EXPECT_EQ(tester->getState(), Tester::Generating);
    goOn.store(true, std::memory_order_relaxed);
    // The moves are planned while the engine stays where it handed the limit over. This thread,
    // which has seen the engine held, takes no events meanwhile: what it would do with them would
    // order it before the tester's thread for the thread checker, and the engine's hand-over with it.
    QDeadlineTimer planned(qint64(60000) * testutil::waitScale());
    while (tester->getState() != Tester::NotGenerating && !planned.hasExpired())
        QThread::msleep(1);
    EXPECT_EQ(tester->getState(), Tester::NotGenerating);
    EXPECT_GT(steps.load(), stepsBefore) << "the moves were planned";
    handedOver->release();

    ASSERT_TRUE(testutil::waitUntil([&] { return runVelocityLimit(e) == 4.0; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return reports.finished.size() > finishedBefore; }, 60000));
    EXPECT_EQ(reports.finished.at(finishedBefore), qMakePair(int(TestPlanner), false)) << "the held test ran whole";
    const std::shared_ptr<const GraphSeries> held = e->getTestChartData();
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held, before);
    EXPECT_EQ(held->pointsCount(), before->pointsCount()) << "the held test planned with the limits it began with";
    EXPECT_EQ(topSpeed(*held), topSpeed(*before));

    ASSERT_TRUE(chartTest());
    const std::shared_ptr<const GraphSeries> next = e->getTestChartData();
    ASSERT_NE(next, nullptr);
    EXPECT_LE(topSpeed(*next), 4.0 + 1e-6) << "the next test plans at 4 mm/s";
    EXPECT_GT(topSpeed(*next), 3.9);
    EXPECT_GE(next->pointsCount() * 0.0005, 18.0 / 4.0);
}
