// The segment executor: the 0.5 ms grid across segments, the profile's stages, events, thread
// points, rotation follow, the override watch, test modes, laser power, and what it does with a
// segment it cannot sample.
#include "config/datapaths.h"
#include "executiontestutil.h"
#include "params/params.h"
#include "plannertestutil.h"
#include "support/testutil.h"
#include "trajectory/segmentsexecutor.h"

#include <QDir>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace plannertest;
using exectest::CollectingQueue;

namespace {

constexpr double kDeg = kPi / 180.0;

// A cruise-only plan over the whole segment: velocity smax / T from start to end.
void planCruise(PathSegment &s, double T, double planned = -1.0)
{
    const double d = planned < 0.0 ? s.getSMax() : planned;
    for (int i = 0; i < 7; ++i) {
        s.setPhaseTime(i, 0.0);
        s.setPhaseDist(i, 0.0);
        s.setPhaseStartVel(i, d / T);
        s.setPhaseStartAcc(i, 0.0);
    }
    s.setPhaseTime(3, T);
    s.setPhaseDist(3, d);
    s.setVMid(d / T);
    s.setEndVel(d / T);
    s.setEndAcc(0.0);
    s.setVLimit(d / T);
}

PathSegment cruise(Params &params, const QString &text, double T, const Vector6 &start = Vector6())
{
    PathSegment s = built(params, text, start);
    s.setCommNr(3);
    s.setLine(4);
    planCruise(s, T);
    return s;
}

struct ExecutorRig
{
    Machine machine;
    CollectingQueue queue;
    SegmentsExecutor executor{&queue, nullptr};
    TrajectoryPlannerState state;
    std::atomic<bool> stop{false};
    QList<IOSynch> pending;
    Vector6 lastPos;
    ExecutorRig()
    {
        state.reset();
        state.override = 1.0;
    }
    int run(PathSegment &s, bool endExactly = false, TestType type = TestNone, bool rotAxis = false)
    {
        return executor.executeSegment(&s, state, stop, endExactly, rotAxis, pending, lastPos, false, &machine.params,
                                       type);
    }
    QVector<double> xs()
    {
        QVector<double> out;
        for (const QueuedTrajPoint &p : queue.taken())
            out.append(p.pos.value(0));
        return out;
    }
};

void expectXs(const QVector<double> &actual, const QVector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual.at(i), expected.at(i), 1e-9) << "point " << i;
}

} // namespace

TEST(SegmentsExecutor, OneTimeGridRunsAcrossSegments)
{
    ExecutorRig r;
    PathSegment a = cruise(r.machine.params, "G1 X1.2", 0.0012);
    PathSegment b = cruise(r.machine.params, "G1 X2.6", 0.0014, Vector6(1.2, 0, 0, 0, 0, 0));
    EXPECT_EQ(r.run(a), 3);
    EXPECT_EQ(r.run(b), 3);
    EXPECT_EQ(r.state.stepCount, 6);
    EXPECT_NEAR(r.state.segmentStartTime, 0.0026, 1e-12);
    // Samples at 0, 0.5, 1.0 ms, then 0.3, 0.8, 1.3 ms into the second segment.
    expectXs(r.xs(), {0.0, 0.5, 1.0, 1.5, 2.0, 2.5});
    EXPECT_EQ(r.queue.taken().first().line, 3); // the line minus one
    EXPECT_EQ(r.queue.taken().first().segType, TP_STRAIGHT_FEED);
}

// A program-time test longer than the step counter holds keeps it at its largest value.
TEST(SegmentsExecutor, TimeTestStepCountStopsAtItsLargestValue)
{
    ExecutorRig r;
    r.state.stepCount = std::numeric_limits<int32_t>::max() - 1;
    r.state.segmentStartTime = double(r.state.stepCount) * 0.0005;
    PathSegment a = cruise(r.machine.params, "G1 X1.2", 0.0012);
    r.run(a, false, TestTime);
    EXPECT_EQ(r.state.stepCount, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(r.queue.size(), 0);
}

TEST(SegmentsExecutor, ExactStopAddsAFinalSampleAtTheEnd)
{
    ExecutorRig r;
    PathSegment a = cruise(r.machine.params, "G1 X1.2", 0.0012);
    EXPECT_EQ(r.run(a, true), 4);
    expectXs(r.xs(), {0.0, 0.5, 1.0, 1.2});
    EXPECT_DOUBLE_EQ(r.lastPos.value(0), 1.2);
    // The final sample is no grid step: the next segment, starting from rest, is sampled one
    // step after the stop (0.3 ms in), not 0.8 ms in while played one step later.
    EXPECT_EQ(r.state.stepCount, 3);
    EXPECT_NEAR(r.state.segmentStartTime, 0.0012, 1e-12);
    PathSegment b = cruise(r.machine.params, "G1 X2.6", 0.0014, Vector6(1.2, 0, 0, 0, 0, 0));
    r.run(b);
    EXPECT_NEAR(r.xs().at(4), 1.5, 1e-9);
}

// A segment whose time is a whole number of steps ends on the grid up to rounding. A grid
// sample a hair past the end (here 5e-11 s, as a rapid's run of whole steps leaves it) is the
// sample at the end, counted as a step: the stream reaches the end, with or without a stop there.
TEST(SegmentsExecutor, GridSampleARoundingPastTheEndIsTheEnd)
{
    for (bool endExactly : {true, false}) {
        ExecutorRig r;
        r.state.segmentStartTime = -5e-11;
        PathSegment a = cruise(r.machine.params, "G1 X1", 0.001);
        r.run(a, endExactly);
        // At 1000 mm/s the grid's 5e-11 s is 5e-8 mm along the segment.
        if (endExactly)
            expectXs(r.xs(), {5e-8, 0.5 + 5e-8, 1.0, 1.0});
        else
            expectXs(r.xs(), {5e-8, 0.5 + 5e-8, 1.0});
        EXPECT_EQ(r.xs().last(), 1.0) << endExactly;
        EXPECT_EQ(r.state.stepCount, 3) << endExactly;
        // The next segment goes on one step after the end.
        PathSegment b = cruise(r.machine.params, "G1 X2", 0.001, Vector6(1, 0, 0, 0, 0, 0));
        r.run(b);
        EXPECT_NEAR(r.xs().at(endExactly ? 4 : 3), 1.5 + 5e-8, 1e-9) << endExactly;
    }
}

TEST(SegmentsExecutor, UnplannedRestIsACruiseBetweenThePhases)
{
    ExecutorRig r;
    PathSegment a = built(r.machine.params, "G1 X2");
    planCruise(a, 0.0012, 1.2); // the plan covers 1.2 of 2: 0.8 more at the cruise velocity
    EXPECT_EQ(r.run(a), 5);
    EXPECT_NEAR(r.state.segmentStartTime, 0.002, 1e-12);
    EXPECT_NEAR(r.xs().last(), 2.0, 1e-9);
}

TEST(SegmentsExecutor, PlanRestingShortOfTheEndHoldsThereUntilStopped)
{
    // A hold replans the segment to come to rest inside it; the planned cruise velocity is then
    // zero, or a rounding hair below it. The axes must stay where the plan rests, not have the
    // segment end with the profile and the stream jump to its far end.
    class StoppingQueue : public CollectingQueue
    {
    public:
        StoppingQueue(std::atomic<bool> &stop, int after) : m_stop(stop), m_after(after) { }
        bool put(const QueuedTrajPoint &point) override
        {
            CollectingQueue::put(point);
            if (size() >= m_after)
                m_stop.store(true);
            return true;
        }

    private:
        std::atomic<bool> &m_stop;
        int m_after;
    };
    for (const double restVelocity : {0.0, -2.6e-12}) {
        SCOPED_TRACE(restVelocity);
        Machine machine;
        std::atomic<bool> stop{false};
        StoppingQueue queue(stop, 40);
        SegmentsExecutor executor(&queue, nullptr);
        TrajectoryPlannerState state;
        state.reset();
        state.override = 1.0;
        QList<IOSynch> pending;
        Vector6 lastPos;
        PathSegment a = built(machine.params, "G1 X2");
        planCruise(a, 0.0012, 1.2); // the plan covers 1.2 of 2, then rests
        a.setVMid(restVelocity);
        a.setEndVel(0.0);
        executor.executeSegment(&a, state, stop, false, false, pending, lastPos, false, &machine.params, TestNone);
        const QVector<QueuedTrajPoint> points = queue.taken();
        ASSERT_EQ(points.size(), 40);
        for (const QueuedTrajPoint &p : points)
            ASSERT_LE(p.pos.value(0), 1.2 + 1e-9);
        EXPECT_NEAR(points.last().pos.value(0), 1.2, 1e-9);
        EXPECT_LT(state.distanceDone, 1.2 + 1e-9);
    }
}

TEST(SegmentsExecutor, EstimatesMakeNoPointsButAdvanceTheGrid)
{
    ExecutorRig r;
    QList<Vector3> preview;
    SegmentsExecutor previewing(&r.queue, &preview);
    QSignalSpy times(&r.executor, &SegmentsExecutor::testTimeChanged_SIG);
    PathSegment a = cruise(r.machine.params, "G1 X1.2", 0.0012);
    EXPECT_EQ(r.run(a, false, TestTime), 3);
    EXPECT_EQ(r.state.stepCount, 3);
    EXPECT_EQ(r.queue.size(), 0);
    ASSERT_EQ(times.count(), 1);
    EXPECT_NEAR(times.first().first().toDouble(), 0.0012, 1e-12);
    EXPECT_DOUBLE_EQ(r.lastPos.value(0), 1.2);

    // The preview: a straight move adds its two ends, an arc 51 points (the very first point once).
    previewing.executeSegment(&a, r.state, r.stop, false, false, r.pending, r.lastPos, false, &r.machine.params,
                              TestTimeWithPreview);
    EXPECT_EQ(preview.size(), 3);
    PathSegment arc = built(r.machine.params, "G2 X2 Y0 I1 J0");
    planCruise(arc, 0.003);
    previewing.executeSegment(&arc, r.state, r.stop, false, false, r.pending, r.lastPos, false, &r.machine.params,
                              TestTimeWithPreview);
    EXPECT_EQ(preview.size(), 3 + 51);
}

TEST(SegmentsExecutor, EventsDueTogetherTakeEffectOnConsecutivePoints)
{
    // The queue notes the feed rate in force as each point arrives.
    struct Noting : CollectingQueue
    {
        Params *params = nullptr;
        QVector<double> feeds;
        bool put(const QueuedTrajPoint &p) override
        {
            feeds.append(params->getFeedrate());
            return CollectingQueue::put(p);
        }
    };
    Machine m;
    Noting queue;
    queue.params = &m.params;
    SegmentsExecutor ex(&queue, nullptr);
    TrajectoryPlannerState state;
    state.reset();
    state.override = 1.0;
    std::atomic<bool> stop{false};
    QList<IOSynch> pending;
    Vector6 last;
    PathSegment a = cruise(m.params, "G1 X2", 0.002);
    a.addIOSynch(IOSynch::makeValue(IOS_FEEDRATE, 100.0, 0.0, 3));
    a.addIOSynch(IOSynch::makeValue(IOS_FEEDRATE, 200.0, 0.0, 3));
    a.addIOSynch(IOSynch::makeOutput(true, 0x1FF, 0.6, 3));
    ex.executeSegment(&a, state, stop, false, false, pending, last, false, &m.params, TestNone);
    ASSERT_GE(queue.feeds.size(), 3);
    // The later event of the list acts on the first point, the earlier one on the next.
    EXPECT_EQ(m.params.getFeedrate(), 100.0);
    EXPECT_EQ(queue.taken().at(0).segType, TP_STRAIGHT_FEED);
    int outputs = 0;
    for (const QueuedTrajPoint &p : queue.taken()) {
        if (p.segType == TP_SYNCOUT_ON) {
            ++outputs;
            EXPECT_EQ(p.syncOutput, 0xFF);
            EXPECT_NEAR(p.pos.value(0), 1.0, 1e-9); // the first sample at or past 0.6
        }
    }
    EXPECT_EQ(outputs, 1);
    EXPECT_TRUE(pending.isEmpty());
}

TEST(SegmentsExecutor, OverrideChangeLeavesTheSegmentOnlyFromHalfAPercentOn)
{
    struct Case
    {
        double regulator;
        bool fro100;
        bool replan;
    };
    const QList<Case> cases = {{0.996, false, false}, {0.995, false, true}, {0.5, true, false}, {1e-6, true, true}};
    for (const Case &c : cases) {
        ExecutorRig r;
        r.machine.params.setFro100(c.fro100);
        r.executor.setSpeedRegulator(c.regulator);
        // 10.2 ms: the samples 0 .. 10 ms lie clear of the end, away from rounding of the grid.
        PathSegment a = cruise(r.machine.params, "G1 X10", 0.0102);
        const int n = r.run(a);
        EXPECT_EQ(r.state.isReplan(), c.replan) << c.regulator;
        EXPECT_EQ(r.state.isLeftEarly(), c.replan) << c.regulator;
        if (c.replan) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(r.state.distanceDone, 0.0);
            EXPECT_EQ(r.state.override, c.regulator);
            // The next call resumes one step after the last sample.
            EXPECT_NEAR(r.state.stepCount * 0.0005 - r.state.segmentStartTime, 0.0005, 1e-12);
        } else {
            EXPECT_EQ(n, 21);
        }
    }
}

TEST(SegmentsExecutor, ThreadIsBracketedBySynchronisationPointsAndRunsToItsEnd)
{
    ExecutorRig r;
    PathSegment t = built(r.machine.params, "G32 X5 K1");
    ASSERT_EQ(t.getType(), TP_G32_THREAD);
    planCruise(t, 0.002);
    r.executor.setSpeedRegulator(0.5);
    const int n = r.run(t);
    const QVector<QueuedTrajPoint> pts = r.queue.taken();
    ASSERT_EQ(pts.size(), n + 2);
    EXPECT_EQ(pts.first().segType, 15);
    EXPECT_EQ(pts.last().segType, 16);
    EXPECT_EQ(pts.first().line, t.getLine());
    EXPECT_NEAR(pts.last().pos.value(0), pts.at(pts.size() - 2).pos.value(0), 1e-12);
    EXPECT_TRUE(r.state.isReplan());
    EXPECT_FALSE(r.state.isLeftEarly());
}

TEST(SegmentsExecutor, RotationFollowCountsWholeTurns)
{
    ExecutorRig r;
    PathSegment rot(TP_ROTATE);
    rot.setLen(2.0 * kDeg);
    rot.updateSMax();
    rot.setAngle(179.0 * kDeg);
    rot.setAngleDir(2.0 * kDeg);
    rot.setRotFollow(true);
    planCruise(rot, 0.002);
    r.executor.setRotAngle(179.0 * kDeg);
    r.run(rot, true, TestNone, true);
    const QVector<QueuedTrajPoint> pts = r.queue.taken();
    ASSERT_FALSE(pts.isEmpty());
    EXPECT_EQ(r.executor.getRotTurns(), 1);
    EXPECT_NEAR(pts.last().pos.value(3), 181.0 * kDeg, 1e-6);

    // setRotAngle splits an angle into whole turns and (-π, π].
    r.executor.setRotAngle(3.0 * kPi);
    EXPECT_EQ(r.executor.getRotTurns(), 1);
    EXPECT_NEAR(r.executor.getRotAngle(), kPi, 1e-12);
    r.executor.setRotAngle(-kPi);
    EXPECT_EQ(r.executor.getRotTurns(), -1);
    EXPECT_NEAR(r.executor.getRotAngle(), kPi, 1e-12);
}

TEST(SegmentsExecutor, TesterStopsAtItsStepLimitAfterPuttingThatPoint)
{
    ExecutorRig r;
    r.state.stepCount = SegmentsExecutor::kTesterStepLimit - 1;
    r.state.segmentStartTime = r.state.stepCount * 0.0005;
    PathSegment a = cruise(r.machine.params, "G1 X10", 0.01);
    EXPECT_EQ(r.run(a, false, TestPlanner), 2);
    EXPECT_TRUE(r.stop.load());
}

TEST(SegmentsExecutor, PointsCarryTheDifferencesOfTheStreamFromZero)
{
    ExecutorRig r;
    PathSegment a = cruise(r.machine.params, "G1 X2", 0.002, Vector6(1, 0, 0, 0, 0, 0));
    r.run(a);
    const QVector<QueuedTrajPoint> pts = r.queue.taken();
    ASSERT_GE(pts.size(), 2);
    EXPECT_NEAR(pts.at(0).vel.value(0), 1.0 / 0.0005, 1e-6);
    EXPECT_NEAR(pts.at(1).vel.value(0), (pts.at(1).pos.value(0) - 1.0) / 0.0005, 1e-6);
}

TEST(SegmentsExecutor, DrillDwellHoldsAtTheBottom)
{
    ExecutorRig r;
    PathSegment a = cruise(r.machine.params, "G1 Z-1", 0.001);
    a.setMotionKind(G_82);
    a.setCycleValues({-1.0, 1.0, 5.0, 0.01, 0.0, 0.01});
    const int n = r.run(a);
    const QVector<QueuedTrajPoint> pts = r.queue.taken();
    EXPECT_EQ(n, 3 + 19);
    EXPECT_EQ(pts.size(), n);
    for (int i = 3; i < pts.size(); ++i) {
        EXPECT_EQ(pts.at(i).pos.value(2), pts.at(2).pos.value(2));
        EXPECT_EQ(pts.at(i).vel.value(2), 0.0);
    }
    EXPECT_EQ(r.state.stepCount, 3); // the hold does not count on the grid
    EXPECT_EQ(r.machine.params.getCannedCycleWaitTime(), 0.01);
}

TEST(SegmentsExecutor, CutModeLaserPowerFollowsTheSpindleSpeed)
{
    // The store refuses negative and non-finite speeds, so the range ends are 0 and the clamp at 250.
    const QList<QPair<double, int>> cases = {{120.0, 250}, {33.3, 83}, {100.0, 250}, {0.0, 0}};
    for (const auto &c : cases) {
        ExecutorRig r;
        r.machine.params.setLaserMode(LASER_CUT);
        r.machine.params.setSpindleSpeed(c.first);
        ASSERT_EQ(r.machine.params.getSpindleSpeed(), c.first);
        PathSegment a = cruise(r.machine.params, "G1 X1", 0.001);
        r.run(a);
        for (const QueuedTrajPoint &p : r.queue.taken())
            EXPECT_EQ(p.laserPower, c.second) << c.first;
    }
}

TEST(SegmentsExecutor, SampleThatIsNotANumberStopsTheRunWithAnError)
{
    const QList<std::function<void(PathSegment &)>> spoil = {
            [](PathSegment &s) { s.setPhaseStartVel(3, qQNaN()); },
            [](PathSegment &s) { s.setPhaseTime(3, qInf()); },
            [](PathSegment &s) { s.setPhaseStartVel(3, qInf()); },
    };
    for (int i = 0; i < spoil.size(); ++i) {
        ExecutorRig r;
        QSignalSpy errors(&r.executor, &SegmentsExecutor::executionError_SIG);
        PathSegment a = cruise(r.machine.params, "G1 X1", 0.001);
        spoil.at(i)(a);
        r.run(a);
        EXPECT_TRUE(r.stop.load()) << i;
        EXPECT_EQ(r.queue.size(), 0) << i;
        EXPECT_EQ(errors.count(), 1) << i;
    }
}

TEST(SegmentsExecutor, NullAndEmptySegmentsStopAtOnce)
{
    ExecutorRig r;
    QSignalSpy times(&r.executor, &SegmentsExecutor::testTimeChanged_SIG);
    EXPECT_EQ(r.executor.executeSegment(nullptr, r.state, r.stop, false, false, r.pending, r.lastPos, false,
                                        &r.machine.params, TestTime),
              0);
    EXPECT_TRUE(r.stop.load());
    ASSERT_EQ(times.count(), 1);
    EXPECT_EQ(times.first().first().toDouble(), 0.0);
    r.stop.store(false);
    PathSegment empty(TP_EMPTY);
    EXPECT_EQ(r.run(empty), 0);
    EXPECT_TRUE(r.stop.load());
}

TEST(SegmentsExecutor, ExtremesOfGeneratedPointsGoToTheDebugPoints)
{
    ExecutorRig r;
    PathSegment a = cruise(r.machine.params, "G1 X2 Y-1", 0.002);
    r.run(a, true);
    EXPECT_NEAR(r.machine.params.getDbgPtValue(DBG_GEN_POS_MAX, 0), 2.0, 1e-9);
    EXPECT_NEAR(r.machine.params.getDbgPtValue(DBG_GEN_POS_MIN, 1), -1.0, 1e-9);
    EXPECT_EQ(r.machine.params.getDbgPtSegType(DBG_GEN_POS_MAX, 0), TP_STRAIGHT_FEED);
    EXPECT_EQ(r.machine.params.getDbgPtLine(DBG_GEN_POS_MAX, 0), 3);
}

TEST(SegmentsExecutor, OneDumpRequestWritesOneFile)
{
    testutil::TempDataRoot root;
    // Into the current profile's dump folder.
    setCurrentProfileName(QStringLiteral("Mill"));
    ExecutorRig r;
    r.machine.params.setMakeSegDbgFile(true);
    PathSegment a = cruise(r.machine.params, "G1 X2", 0.002);
    r.run(a);
    EXPECT_FALSE(r.machine.params.isMakeSegDbgFile());
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return QDir(dbgDir()).entryList({QStringLiteral("Dbg_SegExec_*")}, QDir::Files).size() == 1; },
            30000));
    const QString file = QDir(dbgDir()).entryList({QStringLiteral("Dbg_SegExec_*")}, QDir::Files).first();
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return testutil::readFile(QDir(dbgDir()).filePath(file)).contains("stage: "); }, 30000));
    const QString text = QString::fromUtf8(testutil::readFile(QDir(dbgDir()).filePath(file)));
    EXPECT_TRUE(text.startsWith(QStringLiteral("SEGMENT:\r\n\r\ntype: TP_STRAIGHT_FEED\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("stage: -3\r\n")) || text.contains(QStringLiteral("stage: 0\r\n")));
    setCurrentProfileName(QString());
}

TEST(SegmentsExecutor, DumpTextOfStraightArcAndFragmentPlan)
{
    Machine m;
    PathSegment a = cruise(m.params, "G1 X2", 0.002);
    const QString straight = SegmentsExecutor::dbgText(a, 0.5, 0.002, -3, 0.25);
    EXPECT_FALSE(straight.contains(QStringLiteral("subsegments: ")));
    EXPECT_TRUE(straight.endsWith(QStringLiteral("stage: -3\r\n")));
    EXPECT_TRUE(straight.contains(QStringLiteral("\r\nt: 0.5\r\n")));

    PathSegment arc(TP_ARC_FREE_FEED);
    arc.appendSubsegmentEnd(1.0);
    arc.appendSubsegmentEnd(2.0);
    const QString free = SegmentsExecutor::dbgText(arc, 0.0, 0.0, 0, 0.0);
    EXPECT_TRUE(free.contains(QStringLiteral("type: TP_ARC_FREE_FEED\r\nsubsegments: 2\r\n")));

    FragmentParsData fragments;
    fragments.fragments = {return_pars_fragment(), return_pars_fragment(), return_pars_fragment()};
    a.setFragmentParsData(fragments);
    a.setParsedAsFragment(true);
    const QString text = SegmentsExecutor::dbgText(a, 0.0, 0.0, 1, 0.0);
    const QString tail = text.mid(text.indexOf(QStringLiteral("phases: \r\n\r\n")) + 12);
    EXPECT_EQ(tail.count(QStringLiteral("\r\n")), 60);
}
