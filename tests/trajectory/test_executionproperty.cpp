// Property test of the whole execution road: generated programs run through the feeder thread,
// the planner loop, the segment executor and the points maker into a stand-in for the controller
// link. The point stream the link receives is exactly the stream the executor produced (every
// point once, in order), its finite-difference velocity, acceleration and jerk stay within each
// axis's limits, and it ends at the program's end position.
#include "executiontestutil.h"
#include "plannertestutil.h"
#include "support/testutil.h"
#include "trajectory/trajectoryplanner.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace plannertest;
using exectest::CapturingLink;
using exectest::FakeEngine;
using exectest::LimitsDevice;

namespace {

// Keeps a copy of every point the executor puts and hands it on to the points maker's queue.
class RecordingQueue : public TrajPointsQueue
{
public:
    explicit RecordingQueue(TrajPointsQueue &target) : m_target(target) { }
    bool put(const QueuedTrajPoint &point) override
    {
        if (!m_target.put(point))
            return false;
        points.push_back(point);
        return true;
    }
    std::vector<QueuedTrajPoint> points; // planner thread only

private:
    TrajPointsQueue &m_target;
};

struct Case
{
    const char *name;
    Program (*make)(int, quint32);
    int size;
    double feed;
    double precision;
};

// The program's end position, and per point line (line - 1) the gap between where the move's path
// ends and the end position the next move starts from. An arc whose programmed end (six decimals)
// is not exactly on its circle has such a gap, of up to about 1e-6.
Vector6 programEnd(Params &params, const Program &program, QMap<int, double> &gaps)
{
    Vector6 pos;
    for (const auto &s : program.list) {
        PathSegment seg(*s);
        seg.build(pos, &params);
        seg.updateSMax();
        const Vector6 pathEnd = seg.Path6(seg.getLen(), 0);
        double gap = 0.0;
        for (int i = 0; i < 6; ++i)
            gap = std::max(gap, std::fabs(pathEnd.value(i) - seg.getEndPos().value(i)));
        gaps[seg.getLine() - 1] = gap;
        pos = seg.getEndPos();
    }
    return pos;
}

void runCase(const Case &c, quint32 seed)
{
    const QString what = QStringLiteral("%1 seed %2").arg(QLatin1String(c.name)).arg(seed);
    const double vMax = 100.0;
    const double aMax = 1000.0;
    const double jMax = 5000.0;
    LimitsDevice device;
    Params params;
    params.setDeviceDelegat(&device);
    params.setFeedrate(c.feed);
    params.setPrecision(c.precision);
    FakeEngine engine(&params, &device);
    engine.state.store(Trajectory);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT();
    CapturingLink link(maker, device);
    RecordingQueue recording(maker.getQueue());

    const Program program = c.make(c.size, seed);
    QMap<int, double> gaps;
    const Vector6 end = programEnd(params, program, gaps);
    TrajectoryPlanner planner(&params, false, recording, nullptr);
    for (int i = 0; i < 6; ++i) {
        planner.setMaxVelocity(i, vMax);
        planner.setMaxAcceleration(i, aMax);
        planner.setMaxJerk(i, jMax);
    }
    planner.setMinPolyAngle(2.1118483949);
    planner.setSegmentSource(&program.list);
    QStringList errors;
    QObject::connect(&planner, &TrajectoryPlanner::segBuildErr_SIG, [&](const QString &e) { errors.append(e); });

    link.start();
    const Vector6 stopped = planner.pathExecute(0, Vector6(), false, false, false, TestNone, &params);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(what) << qPrintable(errors.join('\n'));
    ASSERT_TRUE(testutil::waitUntil([&] { return link.receivedCount() >= recording.points.size(); }, 20000))
            << qPrintable(what) << " received " << link.receivedCount() << " of " << recording.points.size();
    QThread::msleep(20); // nothing more may follow
    link.stop();
    const std::vector<AxesTrajPoint> got = link.received();

    // Every point once and in order.
    ASSERT_EQ(got.size(), recording.points.size()) << qPrintable(what);
    ASSERT_GT(got.size(), 100u) << qPrintable(what);
    for (size_t k = 0; k < got.size(); ++k) {
        const QueuedTrajPoint &q = recording.points.at(k);
        bool same = got.at(k).line == q.line && got.at(k).segType == q.segType;
        for (int i = 0; i < 6; ++i)
            same = same && got.at(k).pos[i] == q.pos.value(i);
        ASSERT_TRUE(same) << qPrintable(what) << " point " << k;
    }

    // The stream ends where the program ends (the program's coordinates have six decimals; an
    // arc's end is computed from its centre).
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(got.back().pos[i], end.value(i), 1e-6) << qPrintable(what) << " axis " << i;
        EXPECT_NEAR(stopped.value(i), end.value(i), 1e-6) << qPrintable(what) << " axis " << i;
    }

    // Finite differences on the 0.5 ms grid, from rest at the start. The final sample lies at the
    // exact end rather than on the grid, so differences end before it.
    const double dt = SegmentsExecutor::kTimeStep;
    std::vector<std::array<double, 6>> p(3, std::array<double, 6>{});
    for (const AxesTrajPoint &a : got) {
        std::array<double, 6> x{};
        for (int i = 0; i < 6; ++i)
            x[i] = a.pos[i];
        p.push_back(x);
    }
    p.pop_back();
    double peak[3] = {};
    int violations = 0;
    QStringList messages;
    const auto check = [&](double value, double limit, const char *kind, int axis, size_t k) {
        // The differences average the motion over up to three steps: a hair above the limit is
        // rounding, not a fault.
        if (std::fabs(value) > limit * 1.001 + 1e-6) {
            ++violations;
            if (getenv("EXEC_DIAG") && messages.size() < 4) {
                for (size_t m = k > 4 ? k - 4 : 0; m < std::min(k + 3, got.size()); ++m)
                    std::printf("  pt %zu line %d type %d x %.12f y %.12f\n", m, got.at(m).line, got.at(m).segType,
                                got.at(m).pos[0], got.at(m).pos[1]);
            }
            if (messages.size() < 10)
                messages.append(QStringLiteral("%1 %2 on axis %3 at point %4 (line %5)")
                                        .arg(QLatin1String(kind))
                                        .arg(value)
                                        .arg(axis)
                                        .arg(k)
                                        .arg(got.at(std::min(k, got.size() - 1)).line));
        }
    };
    // A jerk window that spans the joint after a move with a gap in its geometry sees the gap as a
    // step of the position (1e-7 reads as 800 units/s³): the jerk of those windows is counted, not
    // checked; the gap is the move's, not the execution's, and stays below the program's
    // resolution. Velocity and acceleration are checked everywhere.
    int gapWindows = 0;
    double worstGap = 0.0;
    for (size_t k = 3; k < p.size(); ++k) {
        bool acrossGap = false;
        // p[k - 3 .. k] are the received points k - 6 .. k - 3 (three points of rest lead).
        for (size_t m = k >= 6 ? k - 6 : 0; m + 4 <= k; ++m) {
            const double gap = gaps.value(got.at(m).line);
            if (got.at(m).line != got.at(m + 1).line && gap > 1e-9) {
                acrossGap = true;
                worstGap = std::max(worstGap, gap);
            }
        }
        if (acrossGap)
            ++gapWindows;
        for (int i = 0; i < 6; ++i) {
            const double v = (p[k][i] - p[k - 1][i]) / dt;
            const double a = (p[k][i] - 2.0 * p[k - 1][i] + p[k - 2][i]) / (dt * dt);
            const double j = (p[k][i] - 3.0 * p[k - 1][i] + 3.0 * p[k - 2][i] - p[k - 3][i]) / (dt * dt * dt);
            check(v, vMax, "velocity", i, k - 3);
            check(a, aMax, "acceleration", i, k - 3);
            if (!acrossGap)
                check(j, jMax, "jerk", i, k - 3);
            peak[0] = std::max(peak[0], std::fabs(v) / vMax);
            peak[1] = std::max(peak[1], std::fabs(a) / aMax);
            if (!acrossGap)
                peak[2] = std::max(peak[2], std::fabs(j) / jMax);
        }
    }
    EXPECT_EQ(violations, 0) << qPrintable(what) << "\n" << qPrintable(messages.join('\n'));
    EXPECT_LE(worstGap, 2e-6) << qPrintable(what);
    EXPECT_LT(gapWindows, static_cast<int>(got.size() / 50)) << qPrintable(what);
    std::printf("%-20s seed %u: %zu points, peak velocity %.4f, acceleration %.4f, jerk %.4f of the limits; "
                "%d windows across a geometry gap (worst %.2g)\n",
                c.name, seed, got.size(), peak[0], peak[1], peak[2], gapWindows, worstGap);
}

} // namespace

TEST(ExecutionProperty, GeneratedProgramsReachTheLinkWholeAndWithinTheAxisLimits)
{
    const Case cases[] = {
            {"small arcs", &smallArcs, 60, 1200.0, 0.02},
            {"surfacing", &surfacing, 150, 3000.0, 0.01},
            {"corners and rapids", &corners, 60, 2400.0, 0.05},
    };
    for (const Case &c : cases) {
        for (quint32 seed : {1u, 2u})
            runCase(c, seed);
    }
}
