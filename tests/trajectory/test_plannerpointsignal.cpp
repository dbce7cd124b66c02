// The planner's point reports: every point put, with its segment type and velocity, in order and
// in batches of at most SegmentsExecutor::kReportBatch, to every receiver it has, across receivers
// connecting and leaving.
#include "executiontestutil.h"
#include "plannertestutil.h"
#include "support/testutil.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajpointsqueue.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace plannertest;
using exectest::CollectingQueue;

namespace {

struct PointsSeen
{
    std::vector<std::pair<int, double>> points;
    int batches = 0;
    int largestBatch = 0;
    void take(const TrajPointReports &batch)
    {
        ++batches;
        largestBatch = std::max(largestBatch, batch.size());
        for (const TrajPointReport &p : batch)
            points.emplace_back(p.segType, p.velocity);
    }
};

} // namespace

TEST(PlannerPointSignal, EveryPointReachesEveryReceiverAcrossConnectAndDisconnect)
{
    Machine machine;
    CollectingQueue queue;
    Program program;
    program.add(QStringLiteral("G1 X2 Y1"));
    program.add(QStringLiteral("G1 X3 Y-1 Z0.5"));
    program.add(QStringLiteral("G0 X1 Y2 Z1"));
    TrajectoryPlanner planner(&machine.params, false, queue, nullptr);
    for (int i = 0; i < 6; ++i) {
        planner.setMaxVelocity(i, 20.0);
        planner.setMaxAcceleration(i, 200.0);
        planner.setMaxJerk(i, 2000.0);
    }
    planner.setSegmentSource(&program.list);
    std::vector<std::pair<int, double>> put;
    const auto run = [&] {
        queue.points.clear();
        planner.pathExecute(0, Vector6(), false, false, false, TestNone, &machine.params);
        put.clear();
        for (const QueuedTrajPoint &p : qAsConst(queue.points))
            put.emplace_back(p.segType, p.resultantVel);
    };

    run(); // nobody listens: the points are made all the same
    ASSERT_GT(put.size(), 100u);
    const size_t points = put.size();

    PointsSeen first;
    PointsSeen second;
    QObject context;
    const auto a = QObject::connect(&planner, &TrajectoryPlanner::trajpointsPut_SIG, &context,
                                    [&](const TrajPointReports &batch) { first.take(batch); });
    // A receiver of another signal coming and going takes nothing away.
    QObject::disconnect(QObject::connect(&planner, &TrajectoryPlanner::segmentStarted_SIG, [](int) {}));
    const auto b = QObject::connect(&planner, &TrajectoryPlanner::trajpointsPut_SIG,
                                    [&](const TrajPointReports &batch) { second.take(batch); });
    run();
    EXPECT_EQ(put.size(), points);
    EXPECT_EQ(first.points, put);
    EXPECT_EQ(second.points, put);
    // Batches, not a report per point.
    EXPECT_LE(first.largestBatch, SegmentsExecutor::kReportBatch);
    EXPECT_LE(first.batches, int(points) / SegmentsExecutor::kReportBatch + 4);

    // One receiver leaves: the other still gets every point.
    QObject::disconnect(b);
    first.points.clear();
    second.points.clear();
    run();
    EXPECT_EQ(first.points, put);
    EXPECT_TRUE(second.points.empty());

    // The last leaves, then one comes back.
    QObject::disconnect(a);
    first.points.clear();
    run();
    EXPECT_TRUE(first.points.empty());
    QObject::connect(&planner, &TrajectoryPlanner::trajpointsPut_SIG,
                     [&](const TrajPointReports &batch) { second.take(batch); });
    run();
    EXPECT_EQ(second.points, put);

    // A receiver object that is destroyed leaves the others their points.
    second.points.clear();
    {
        QObject gone;
        QObject::connect(&planner, &TrajectoryPlanner::trajpointsPut_SIG, &gone,
                         [&](const TrajPointReports &batch) { first.take(batch); });
    }
    run();
    EXPECT_TRUE(first.points.empty());
    EXPECT_EQ(second.points, put);
}

// While the planner waits for the link to make room in a full point queue, its listeners already
// have every point it has put: the path view never lags behind the link by a batch still being
// filled. The same holds after the link takes a few points, and a stop leaves nothing unreported.
TEST(PlannerPointSignal, APlannerWaitingForTheLinkHasReportedEveryPointPut)
{
    Machine machine;
    TrajPointsQueue queue;
    Program program;
    program.add(QStringLiteral("G1 X20 Y10"));
    program.add(QStringLiteral("G1 X0 Y0"));

    QMutex mutex;
    std::vector<std::pair<int, double>> reported;
    const auto reportedCount = [&] {
        QMutexLocker lock(&mutex);
        return reported.size();
    };
    // The planner lives on the thread that runs it, as the trajectory manager's does.
    std::atomic<TrajectoryPlanner *> running{nullptr};
    QThread *run = QThread::create([&] {
        TrajectoryPlanner planner(&machine.params, false, queue, nullptr);
        for (int i = 0; i < 6; ++i) {
            planner.setMaxVelocity(i, 20.0);
            planner.setMaxAcceleration(i, 200.0);
            planner.setMaxJerk(i, 2000.0);
        }
        planner.setSegmentSource(&program.list);
        QObject::connect(
                &planner, &TrajectoryPlanner::trajpointsPut_SIG, &planner,
                [&](const TrajPointReports &batch) {
                    QMutexLocker lock(&mutex);
                    for (const TrajPointReport &p : batch)
                        reported.emplace_back(p.segType, p.velocity);
                },
                Qt::DirectConnection);
        running.store(&planner);
        planner.pathExecute(0, Vector6(), false, false, false, TestNone, &machine.params);
        running.store(nullptr);
    });
    run->start();
    std::vector<std::pair<int, double>> taken;
    const auto takeFromLink = [&](int n) {
        std::vector<QueuedTrajPoint> buffer(static_cast<size_t>(n));
        const int got = queue.take(buffer.data(), n);
        for (int i = 0; i < got; ++i)
            taken.emplace_back(buffer[size_t(i)].segType, buffer[size_t(i)].resultantVel);
        return got;
    };

    // Nobody takes: the planner fills the queue and waits, with every point reported.
    ASSERT_TRUE(testutil::waitUntil([&] { return queue.count() == TrajPointsQueue::kCapacity; }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return reportedCount() == size_t(TrajPointsQueue::kCapacity); }, 30000))
            << reportedCount() << " of " << TrajPointsQueue::kCapacity << " points reported";

    // The link takes a handful; the planner tops the queue up and reports those too.
    EXPECT_EQ(takeFromLink(7), 7);
    EXPECT_TRUE(testutil::waitUntil([&] { return reportedCount() == size_t(TrajPointsQueue::kCapacity + 7); }, 30000))
            << reportedCount();

    // A stop while the planner waits: what was put is all reported, and nothing more. (The
    // planner cannot end before the stop: the rest of the program does not fit the queue.)
    TrajectoryPlanner *planner = running.load();
    ASSERT_NE(planner, nullptr);
    planner->requestStop();
    ASSERT_TRUE(run->wait(30000));
    delete run;
    while (takeFromLink(TrajPointsQueue::kCapacity) > 0) {
    }
    QMutexLocker lock(&mutex);
    EXPECT_EQ(reported, taken);
}
