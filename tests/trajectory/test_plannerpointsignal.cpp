// The planner's point reports: every point put, with its segment type and velocity, in order and
// in batches of at most SegmentsExecutor::kReportBatch, to every receiver it has, across receivers
// connecting and leaving.
#include "executiontestutil.h"
#include "plannertestutil.h"
#include "trajectory/trajectoryplanner.h"

#include <QObject>
#include <algorithm>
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
