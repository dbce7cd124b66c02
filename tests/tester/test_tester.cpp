// The planner tester and its chart collector: the collector's series and maxima, and the tester
// running its own planner over a small program in its thread: the series against the planner's
// own time, the request timing, the stops and the published results.

#include "support/holdgate.h"
#include "support/testutil.h"
#include "tester/executedpoints.h"
#include "tester/graphdata.h"
#include "tester/tester.h"
#include "trajectory/plannertestutil.h"
#include "trajectory/testertrajmanager.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plannertest;

namespace {

QueuedTrajPoint pointWith(double v)
{
    QueuedTrajPoint p;
    for (int i = 0; i < 6; ++i) {
        p.pos.at(i) = v * (i + 1);
        p.vel.at(i) = v;
        p.acc.at(i) = 0.0;
        p.jerk.at(i) = 0.0;
    }
    return p;
}

void expectEmpty(const GraphSeries &s)
{
    EXPECT_EQ(s.seriesCount(), 28);
    EXPECT_EQ(s.pointsCount(), 0);
    for (int i = 0; i < 28; ++i)
        EXPECT_TRUE(s.series(i)->isEmpty()) << i;
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(s.groupMax(g), 0.0) << g;
}

} // namespace

TEST(GraphData, CollectsSeriesAndMagnitudesAndHandsThemOverWhole)
{
    GraphData data(0.0005);
    expectEmpty(data.data());
    EXPECT_EQ(data.data().seriesName(0), QStringLiteral("Position Axis 1"));
    EXPECT_EQ(data.data().seriesName(23), QStringLiteral("Jerk Axis 6"));
    EXPECT_EQ(data.data().seriesName(25), QStringLiteral("Velocity limit"));
    EXPECT_EQ(data.data().seriesColor(7), QColor(30, 255, 30, 180));
    EXPECT_EQ(data.data().seriesColor(27), QColor(255, 46, 242, 180));
    EXPECT_FALSE(data.data().seriesColor(28).isValid());
    EXPECT_EQ(data.data().series(-1), nullptr);

    QueuedTrajPoint p = pointWith(2.0);
    p.vel.at(3) = -7.5; // the largest velocity is negative
    p.jerk.at(5) = std::numeric_limits<double>::quiet_NaN();
    p.line = 12;
    p.velLimit = 9.0;
    p.resultantVel = 4.0;
    p.maxDeviation = 0.01;
    p.segType = 2;
    EXPECT_TRUE(data.put(p));
    p.line = -1; // read as the unsigned line number it is
    EXPECT_TRUE(data.put(pointWith(-1.0)));
    const GraphSeries &s = data.data();
    EXPECT_EQ(s.pointsCount(), 2);
    EXPECT_EQ(s.series(9)->at(0), -7.5);
    EXPECT_EQ(s.groupMax(1), 7.5);
    EXPECT_EQ(s.groupMax(0), 12.0);
    EXPECT_EQ(s.groupMax(3), 0.0) << "a NaN never becomes the maximum";
    EXPECT_EQ(s.series(26)->at(0), 12.0);
    EXPECT_EQ(s.series(24)->at(0), 4.0);
    EXPECT_EQ(s.series(25)->at(0), 9.0);
    EXPECT_EQ(s.series(27)->at(0), 0.01);
    EXPECT_EQ(s.pointSegmentType(0), 2);
    EXPECT_EQ(s.pointSegmentType(5), 0);

    const std::shared_ptr<const GraphSeries> taken = data.takeSeries();
    expectEmpty(data.data());
    ASSERT_EQ(taken->pointsCount(), 2);
    EXPECT_EQ(taken->groupMax(1), 7.5);
    data.put(pointWith(100.0));
    EXPECT_EQ(taken->pointsCount(), 2) << "the snapshot never changes with the next test";
    data.clear();
    expectEmpty(data.data());
}

TEST(ExecutedPoints, ReadersKeepTheirCopyAcrossPublishAndClear)
{
    ExecutedPoints points;
    points.publish({Vector3(0, 0, 0), Vector3(1, 0, 0)});
    const QList<Vector3> copy = points.snapshot();
    points.clear();
    EXPECT_EQ(points.size(), 0);
    EXPECT_EQ(copy.size(), 2);
}

namespace {

// The tester's reports as the test thread receives them (queued, as the GUI thread does).
struct Reports
{
    QList<int> started;
    QList<QPair<int, bool>> finished;
    QList<QPair<double, bool>> times;
};

// A tester over a program on a fake six-axis machine, with the test thread as the GUI thread.
struct TesterRig
{
    Machine machine;
    Program program;
    ExecutedPoints executed;
    std::unique_ptr<Tester> tester;
    QObject receiver;
    Reports seen;

    explicit TesterRig(double velocity = 8.0)
    {
        machine.params.setRefPosition(Vector6()); // the machine stands at the origin
        tester = std::make_unique<Tester>(&machine.params, &program.list, &executed, 0.0005);
        TesterTrajManager *m = tester->getTrajManager();
        for (int i = 0; i < 6; ++i) {
            m->setAxisVelocityLimit(i, velocity);
            m->setAxisAccelLimit(i, 100.0);
            m->setAxisJerkLimit(i, 1000.0);
        }
        const auto q = Qt::QueuedConnection;
        QObject::connect(
                tester.get(), &Tester::generatingTestPointsStarted_SIG, &receiver,
                [this](TestType t) { seen.started << int(t); }, q);
        QObject::connect(
                tester.get(), &Tester::generatingTestPointsFinished_SIG, &receiver,
                [this](TestType t, bool stopped) { seen.finished << qMakePair(int(t), stopped); }, q);
        QObject::connect(
                tester.get(), &Tester::testTimeChanged_SIG, &receiver,
                [this](double v, TestType, bool end) { seen.times << qMakePair(v, end); }, q);
    }
    ~TesterRig()
    {
        // The engine's orderly stop: the tester's objects go in its own thread.
        if (tester)
            QMetaObject::invokeMethod(tester.get(), &Tester::cleanup_SLOT, Qt::BlockingQueuedConnection);
        tester.reset();
    }
    void request(TestType type) { tester->requestTest(0, type, &machine.params); }
    // The tester says a test has finished and then sends its final time: both notices come queued,
    // the time a moment after the end.
    bool waitFinished(int count = 1, int ms = 30000)
    {
        return testutil::waitUntil(
                [&] {
                    const auto ends = std::count_if(seen.times.cbegin(), seen.times.cend(),
                                                    [](const QPair<double, bool> &t) { return t.second; });
                    return seen.finished.size() >= count && ends >= count
                           && tester->getState() == Tester::NotGenerating;
                },
                ms);
    }
    double finalTime() const { return seen.times.last().first; }
};

} // namespace

// A chart test collects one point per 0.5 ms of the plan: its series agree with the tester's own
// run time of the same program, end where the program ends and stay within the axis limit.
TEST(Tester, ChartTestSeriesAgreeWithThePlannersOwnRun)
{
    TesterRig r;
    r.program.add("G1 X10 F600");
    r.program.add("G1 X10 Y5");
    r.program.add("G4 P100");
    r.program.add("G1 X0 Y0");

    r.request(TestTime);
    ASSERT_TRUE(r.waitFinished());
    const double runTime = r.finalTime();
    EXPECT_GT(runTime, 2.0);
    EXPECT_EQ(r.tester->getChartData(), nullptr) << "a time test publishes no series";

    r.request(TestPlanner);
    ASSERT_TRUE(r.waitFinished(2));
    EXPECT_EQ(r.seen.started.size(), 2);
    EXPECT_EQ(r.seen.finished.last().first, int(TestPlanner));
    EXPECT_FALSE(r.seen.finished.last().second);
    // The times of one test: 0 at its start, the running total, the total at the end.
    EXPECT_TRUE(r.seen.times.last().second);
    const std::shared_ptr<const GraphSeries> s = r.tester->getChartData();
    ASSERT_NE(s, nullptr);
    const int n = s->pointsCount();
    // One point per 0.5 ms of the same plan; the dwell's and the step-over's standstill points
    // add a little.
    EXPECT_NEAR(n * 0.0005, runTime, 0.5);
    EXPECT_NEAR(s->series(0)->last(), 0.0, 1e-6);
    EXPECT_NEAR(s->series(1)->last(), 0.0, 1e-6);
    double maxX = 0.0;
    for (double x : *s->series(0))
        maxX = std::max(maxX, x);
    EXPECT_NEAR(maxX, 10.0, 1e-6);
    EXPECT_LE(s->groupMax(1), 8.0 + 1e-6);
    EXPECT_GT(s->groupMax(1), 7.0) << "the long moves reach the axis limit";
    // Velocity is the derivative of position along the series.
    for (int i = 1000; i < n; i += 997) {
        const double dx = (s->series(0)->at(i) - s->series(0)->at(i - 1)) / 0.0005;
        EXPECT_NEAR(dx, s->series(6)->at(i), 0.05) << i;
    }
}

TEST(Tester, RequestsThatStartNothing)
{
    TesterRig r;
    r.program.add("G1 X1");
    r.request(TestNone);
    r.tester->setCalcTime(false);
    r.request(TestPlanner);
    QTest::qWait(200);
    EXPECT_EQ(r.seen.started.size(), 0);
    EXPECT_EQ(r.seen.finished.size(), 0);
    EXPECT_TRUE(r.seen.times.isEmpty());

    TesterRig empty;
    empty.request(TestPlanner);
    QTest::qWait(200);
    EXPECT_TRUE(testutil::waitUntil([&] { return empty.tester->getState() == Tester::NotGenerating; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(empty.seen.started.size() + empty.seen.finished.size() + empty.seen.times.size(), 0);
}

// Two requests within the start delay start one test, with the second request's type; a path
// test publishes its points whole, other tests leave them.
TEST(Tester, RequestsWithinTheDelayStartOneTestAndPathTestsPublishThePath)
{
    TesterRig r;
    r.program.add("G1 X2 F600");
    r.program.add("G1 X2 Y2");
    r.executed.publish({Vector3(9, 9, 9)});
    r.request(TestPlanner);
    r.request(TestTimeWithPreview);
    ASSERT_TRUE(r.waitFinished());
    QTest::qWait(150);
    ASSERT_EQ(r.seen.started.size(), 1);
    EXPECT_EQ(r.seen.started.first(), int(TestTimeWithPreview));
    const QList<Vector3> path = r.executed.snapshot();
    ASSERT_GT(path.size(), 10);
    EXPECT_NEAR(path.last().value(0), 2.0, 1e-6);
    EXPECT_NEAR(path.last().value(1), 2.0, 1e-6);

    r.request(TestTime);
    ASSERT_TRUE(r.waitFinished(2));
    EXPECT_EQ(r.executed.size(), path.size());
}

// Stops from the engine's side end the running test after its step, reported as stopped, and a
// request during a test restarts the tester after the old test has wound up; the state never
// stays busy after the end.
TEST(Tester, StopsAndRestartsOfARunningTest)
{
    TesterRig r(2.0);
    for (int i = 0; i < 400; ++i)
        r.program.add(i % 2 ? QStringLiteral("G1 X0 Y%1").arg(i) : QStringLiteral("G1 X20 Y%1").arg(i));

    const std::function<void(TesterRig &)> stops[] = {
            [](TesterRig &t) { t.tester->requestStopGenerating(); },
            [](TesterRig &t) { t.tester->setCalcTime(false); },
    };
    int expected = 0;
    for (const auto &stop : stops) {
        r.tester->setCalcTime(true);
        r.request(TestPlanner);
        ASSERT_TRUE(testutil::waitUntil([&] { return r.seen.started.size() > expected; }, 30000));
        QTest::qWait(100);
        stop(r);
        ++expected;
        ASSERT_TRUE(r.waitFinished(expected));
        EXPECT_TRUE(r.seen.finished.last().second);
        EXPECT_EQ(r.tester->getState(), Tester::NotGenerating);
    }
    // A stop request while idle leaves it idle.
    r.tester->requestStopGenerating();
    EXPECT_EQ(r.tester->getState(), Tester::NotGenerating);

    r.tester->setCalcTime(true);
    r.request(TestPlanner);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.seen.started.size() > expected; }, 30000));
    r.request(TestTime); // delivered between two steps of the running test
    ASSERT_TRUE(testutil::waitUntil([&] { return r.seen.started.size() > expected + 1; }, 30000));
    EXPECT_EQ(r.seen.started.last(), int(TestTime));
    ASSERT_GE(r.seen.finished.size(), expected + 1);
    EXPECT_TRUE(r.seen.finished.at(expected).second);
    r.tester->requestStopGenerating();
    ASSERT_TRUE(r.waitFinished(expected + 2));
}

// While the engine rewrites the program it holds the tester's program lock: a test whose start
// falls into that time waits for the release and then runs whole; a running test keeps the lock
// until it has ended, so the writer never shares the list with it.
TEST(Tester, TestsNeverReadTheProgramWhileItsLockIsHeld)
{
    TesterRig r(2.0);
    for (int i = 0; i < 200; ++i)
        r.program.add(i % 2 ? QStringLiteral("G1 X0 Y%1").arg(i) : QStringLiteral("G1 X20 Y%1").arg(i));

    r.tester->programLock().lock();
    r.request(TestTime);
    QTest::qWait(4 * Tester::kStartDelayMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.tester->getState(), Tester::NotGenerating);
    EXPECT_TRUE(r.seen.started.isEmpty());
    r.tester->programLock().unlock();
    ASSERT_TRUE(r.waitFinished());
    EXPECT_FALSE(r.seen.finished.last().second);

    // A running test: the writer's stop ends it and only then is the lock free.
    r.request(TestPlanner);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.seen.started.size() > 1; }, 30000));
    EXPECT_FALSE(r.tester->programLock().tryLock());
    r.tester->requestStopGenerating();
    ASSERT_TRUE(r.tester->programLock().tryLock(10000));
    EXPECT_NE(r.tester->getState(), Tester::Generating);
    r.tester->programLock().unlock();
    ASSERT_TRUE(r.waitFinished(2));
    EXPECT_TRUE(r.seen.finished.last().second);
}

// The tester goes (the engine's end deletes it) while a test waits in a local event loop of the
// tester's thread, as its planner's hand-overs to the segment feeder do: the test is ended first
// and the tester's objects go only then, in the tester's own loop, never under the test that
// still uses them (whose planner the clean-up would otherwise wait for without end).
TEST(Tester, TheTestersEndWhileATestWaitsInALocalEventLoopEndsTheTestFirst)
{
    TesterRig r(2.0);
    for (int i = 0; i < 20; ++i)
        r.program.add(i % 2 ? QStringLiteral("G1 X0 Y%1").arg(i) : QStringLiteral("G1 X4 Y%1").arg(i));
    Tester *tester = r.tester.get();
    std::atomic<bool> waiting{false};
    std::atomic<int> stepsAfterTheEnd{0};
    tester->stepHoldPoint().set([&] {
        if (tester->isEnding()) {
            ++stepsAfterTheEnd;
            return;
        }
        if (waiting.exchange(true))
            return;
        // The first step waits in a local event loop until the tester's end has begun.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (tester->isEnding())
                loop.quit();
        });
        poll.start(2);
        loop.exec();
    });
    r.request(TestTime);
    ASSERT_TRUE(testutil::waitUntil([&] { return waiting.load(); }, 30000));
    // Deleted from another thread, as the engine's end deletes it; bounded, so a tester that would
    // wait for ever fails the test instead of hanging it.
    std::unique_ptr<Tester> going = std::move(r.tester);
    auto ended = std::async(std::launch::async, [&going] { going.reset(); });
    const bool done = ended.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    ASSERT_TRUE(done) << "the tester's end waited for ever";
    EXPECT_EQ(stepsAfterTheEnd.load(), 0) << "the test took no step once the tester's end had begun";
    QCoreApplication::processEvents();
    ASSERT_FALSE(r.seen.finished.isEmpty());
    EXPECT_TRUE(r.seen.finished.last().second) << "the test ended as stopped";
}

// The tester's thread runs lowered (base/threadpriority.h): a request takes the caller's values
// as they are when it is made, in the caller's thread, so that the tester never takes the
// caller's store's lock (the engine's, which the run's planner takes at every segment) in a thread
// any ordinary one holds off. The request is delivered only after the store has changed (the
// tester's thread is held in a step of the test before it); its test runs with the values from the
// request, as long as the program takes at that feed.
TEST(Tester, ARequestTakesTheStoresValuesWhenItIsMade)
{
    const auto timeAt = [](double feed) {
        TesterRig r;
        r.machine.params.setFeedrate(feed);
        r.program.add("G1 X10");
        r.request(TestTime);
        EXPECT_TRUE(r.waitFinished());
        return r.finalTime();
    };
    const double slow = timeAt(60.0); // 1 unit a second
    const double fast = timeAt(240.0);
    ASSERT_GT(slow, fast + 5.0);

    TesterRig r;
    r.machine.params.setFeedrate(240.0);
    r.program.add("G1 X10");
    {
        testutil::HoldGate step(r.tester->stepHoldPoint());
        r.request(TestTime);
        ASSERT_TRUE(step.waitHeld(30000));
        r.machine.params.setFeedrate(60.0);
        r.request(TestTime);
        r.machine.params.setFeedrate(240.0);
        step.release();
    }
    // The held test is stopped by the request and the requested one runs whole.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return !r.seen.finished.isEmpty() && !r.seen.finished.last().second && r.seen.started.size() == 2
                       && r.seen.finished.size() == 2 && !r.seen.times.isEmpty() && r.seen.times.last().second
                       && r.tester->getState() == Tester::NotGenerating;
            },
            60000));
    EXPECT_NEAR(r.finalTime(), slow, 0.05 * slow) << "fast would be " << fast;
}

// Settings handed over to the tester's manager from another thread (as the engine's relays hand
// them) never change a test under way: a chart test held after its dwell while two new velocity
// limits are handed over runs whole at the limit it began with. The next test plans with the
// later of the two (they are applied in their order), and a setting handed over while the tester
// is idle is in force before the next call that reaches the tester's thread.
TEST(Tester, SettingsHandedOverDuringATestTakeEffectAtTheNextTestInTheirOrder)
{
    TesterRig r(8.0);
    r.program.add("G4 P10");
    r.program.add("G1 X10 F900");
    r.program.add("G1 X10 Y5");
    TesterTrajManager *manager = r.tester->getTrajManager();
    const auto velocityLimit = [](double v) {
        return [v](TrajectoryManager &m) {
            for (int i = 0; i < 6; ++i)
                m.setAxisVelocityLimit(i, v);
        };
    };
    const auto topSpeed = [](const GraphSeries &s) {
        double top = 0.0;
        for (double x : *s.series(24))
            top = std::max(top, x);
        return top;
    };
    r.request(TestPlanner);
    ASSERT_TRUE(r.waitFinished(1));
    const std::shared_ptr<const GraphSeries> before = r.tester->getChartData();
    ASSERT_NE(before, nullptr);
    ASSERT_GT(topSpeed(*before), 7.9);
    ASSERT_LE(topSpeed(*before), 8.0 + 1e-6);

    {
        testutil::HoldGate step(r.tester->stepHoldPoint());
        r.request(TestPlanner);
        ASSERT_TRUE(step.waitHeld(30000)) << "the dwell's step";
        manager->handOverSetting(velocityLimit(2.0));
        manager->handOverSetting(velocityLimit(3.0));
        step.release();
    }
    ASSERT_TRUE(r.waitFinished(2));
    EXPECT_FALSE(r.seen.finished.last().second);
    const std::shared_ptr<const GraphSeries> held = r.tester->getChartData();
    ASSERT_NE(held, before);
    EXPECT_EQ(held->pointsCount(), before->pointsCount());
    EXPECT_EQ(topSpeed(*held), topSpeed(*before));

    r.request(TestPlanner);
    ASSERT_TRUE(r.waitFinished(3));
    const std::shared_ptr<const GraphSeries> next = r.tester->getChartData();
    EXPECT_GT(topSpeed(*next), 2.9) << "the later of the two";
    EXPECT_LE(topSpeed(*next), 3.0 + 1e-6);

    manager->handOverSetting(velocityLimit(5.0));
    double idle = 0.0;
    QMetaObject::invokeMethod(
            manager, [&] { idle = manager->getMaxMotionValues().getVelocity(0); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(idle, 5.0);
}
