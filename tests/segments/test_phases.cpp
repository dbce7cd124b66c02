#include "base/mathconstants.h"
#include "segments/motionsolvers.h"
#include "segmenttestutil.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace segtest;

namespace {

// A segment ready for planning with the given usable length and path limits.
PathSegment planned(double L, double vCap, double A, double J)
{
    PathSegment s(TP_STRAIGHT_FEED);
    s.setSMax(L);
    s.setVLimit(vCap);
    s.setVMax(vCap);
    s.setAccLim(A);
    s.setJerkLim(J);
    return s;
}

struct PlanCheck
{
    double duration = 0.0; // phases plus the cruise
    double peakVel = 0.0;
};

// The stored plan is a continuous jerk-limited motion: every phase starts where the previous
// ended (jerk taken from the change of acceleration, which also covers mirrored plans whose jerks
// are not stored), the cruise at vMid joins phases 3 and 4 at zero acceleration, the end is the
// stored end velocity at zero acceleration, and every number is finite.
PlanCheck checkPlan(const PathSegment &s, double vStart, double aStart, double A, double J, const std::string &what)
{
    PlanCheck out;
    const double L = s.getSMax();
    double sum = 0.0;
    const double vScale = std::max({1.0, std::fabs(vStart), s.getVMid(), s.getEndVel()});
    EXPECT_NEAR(s.getPhaseStartVel(0), vStart, 1e-9 * vScale) << what;
    EXPECT_NEAR(s.getPhaseStartAcc(0), aStart, 1e-9 * std::max(1.0, A)) << what;
    for (int i = 0; i < 7; ++i) {
        const double t = s.getPhaseTime(i);
        const double d = s.getPhaseDist(i);
        const double v0 = s.getPhaseStartVel(i);
        const double a0 = s.getPhaseStartAcc(i);
        EXPECT_TRUE(std::isfinite(t) && std::isfinite(d) && std::isfinite(v0) && std::isfinite(a0)) << what;
        EXPECT_GE(t, 0.0) << what << " phase " << i;
        EXPECT_GE(d, 0.0) << what << " phase " << i;
        EXPECT_LE(std::fabs(a0), std::max(A, std::fabs(aStart)) * (1 + 1e-9)) << what << " phase " << i;
        EXPECT_GE(v0, -1e-4) << what << " phase " << i;
        out.peakVel = std::max(out.peakVel, v0);
        double v1 = 0.0;
        double a1 = 0.0;
        if (i == 3) {
            v1 = s.getVMid();
            a1 = 0.0;
        } else if (i == 6) {
            v1 = s.getEndVel();
            a1 = s.getEndAcc();
        } else {
            v1 = s.getPhaseStartVel(i + 1);
            a1 = s.getPhaseStartAcc(i + 1);
        }
        if (t > 0.0) {
            const double jerk = (a1 - a0) / t;
            EXPECT_LE(std::fabs(jerk), J * (1 + 1e-6)) << what << " phase " << i;
            EXPECT_NEAR(v0 + (a0 + a1) * t / 2, v1, 1e-7 * vScale) << what << " phase " << i;
            EXPECT_NEAR(v0 * t + (2 * a0 + a1) * t * t / 6, d, 1e-7 * std::max(1.0, d)) << what << " phase " << i;
        } else {
            EXPECT_NEAR(v0, v1, 1e-7 * vScale) << what << " phase " << i;
        }
        sum += d;
        out.duration += t;
    }
    out.peakVel = std::max({out.peakVel, s.getVMid(), s.getEndVel()});
    EXPECT_EQ(s.getEndAcc(), 0.0);
    EXPECT_LE(sum, L * 1.001 + 1e-12) << what;
    const double cruise = L - sum;
    if (cruise > 0.0 && s.getVMid() > 0.0)
        out.duration += cruise / s.getVMid();
    return out;
}

// The time-optimal rest-to-rest duration over L with limits V, A, J, in closed form.
double optimalDuration(double L, double V, double A, double J)
{
    auto accelTime = [&](double v) {
        return v >= A * A / J ? v / A + A / J : 2 * std::sqrt(v / J);
    };
    if (V * accelTime(V) <= L)
        return 2 * accelTime(V) + (L - V * accelTime(V)) / V;
    // The peak velocity that just fills L.
    const double vHold = A / 2 * (-A / J + std::sqrt(A * A / (J * J) + 4 * L / A));
    if (vHold >= A * A / J)
        return 2 * accelTime(vHold);
    const double v = std::pow(L * std::sqrt(J) / 2, 2.0 / 3.0);
    return 2 * accelTime(v);
}

} // namespace

// Rest-to-rest moves take the time-optimal jerk-limited duration to 0.1 %, whether they reach the
// velocity and acceleration limits or not.
TEST(SCurve, RestToRestIsTimeOptimal)
{
    struct Case
    {
        const char *what;
        double L, V, A, J;
    } cases[] = {
            {"cruise, acceleration reached", 100, 50, 500, 5000},
            {"cruise, acceleration not reached", 100, 5, 500, 5000},
            {"no cruise, acceleration reached", 2, 500, 100, 10000},
            {"no cruise, acceleration not reached", 0.01, 500, 1000, 5000},
            {"long slow move", 1000, 1, 100, 1000},
            {"short fast move", 0.5, 1000, 3000, 100000},
            {"just reaches V", 0.0, 20, 400, 8000},
    };
    for (Case c : cases) {
        if (c.L == 0.0) // exactly the distance to reach V and stop
            c.L = c.V * (c.V / c.A + c.A / c.J);
        PathSegment s = planned(c.L, c.V, c.A, c.J);
        const auto r = s.planPhases(0, 0, 0, 1);
        EXPECT_EQ(r.failed, 0) << c.what;
        const PlanCheck p = checkPlan(s, 0, 0, c.A, c.J, c.what);
        const double best = optimalDuration(c.L, c.V, c.A, c.J);
        EXPECT_NEAR(p.duration, best, best * 0.001) << c.what << " stage " << s.getParsData().parsType;
        EXPECT_LE(p.peakVel, c.V * (1 + 1e-9)) << c.what;
        EXPECT_NEAR(s.getEndVel(), 0.0, 1e-9) << c.what;
    }
}

// Generated plans forward and backward over random starts, targets, lengths and limits.
TEST(SCurve, GeneratedPlansKeepTheirInvariants)
{
    QRandomGenerator rng(2024);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * rng.generateDouble();
    };
    int planned_ = 0;
    int failed = 0;
    for (int k = 0; k < 3000; ++k) {
        const double A = uniform(50, 3000);
        const double J = uniform(500, 100000);
        const double V = uniform(1, 300);
        const double L = std::pow(10.0, uniform(-3, 3));
        const double vS = rng.bounded(4) == 0 ? 0.0 : uniform(0, V);
        const double vT = rng.bounded(4) == 0 ? 0.0 : uniform(0, V);
        const int dir = rng.bounded(3) == 0 ? -1 : 1;
        const double aS = dir == 1 && rng.bounded(2) ? uniform(-A, A) : 0.0;
        PathSegment s = planned(L, V, A, J);
        const auto r = s.planPhases(vS, vT, aS, dir);
        const std::string what = "case " + std::to_string(k) + " stage " + std::to_string(s.getParsData().parsType);
        EXPECT_EQ(s.isParsedErr(), r.failed != 0);
        EXPECT_EQ(s.getParsData().sMax, L);
        if (r.failed) {
            ++failed;
            for (int i = 0; i < 7; ++i)
                EXPECT_TRUE(std::isfinite(s.getPhaseTime(i)) && std::isfinite(s.getPhaseStartVel(i))) << what;
            continue;
        }
        ++planned_;
        const PlanCheck p = checkPlan(s, dir == 1 ? vS : s.getPhaseStartVel(0), dir == 1 ? aS : 0.0, A, J, what);
        EXPECT_LE(s.getVMax(), V * (1 + 1e-9)) << what;
        // A start acceleration carries the motion on to its settled velocity whatever the cap.
        const double settled = MotionSolvers::settledVelocity(aS, vS, J);
        EXPECT_LE(p.peakVel, std::max({V, vS, vT, settled}) * (1 + 1e-6) + 1e-9) << what;
        if (dir == 1 && s.getParsData().parsType != 14 && s.getParsData().parsType != 11) {
            EXPECT_NEAR(s.getEndVel(), vT, 1e-6 * std::max(1.0, vT)) << what;
        }
        if (dir == -1) {
            EXPECT_NEAR(s.getPhaseTime(0), 0.0, 0.0) << what;
            EXPECT_NEAR(s.getEndVel(), vS, 1e-6 * std::max(1.0, vS)) << what << " (the end of a backward plan)";
        }
    }
    EXPECT_GT(planned_, 1500);
    EXPECT_GT(failed, 0);
}

TEST(SCurve, StagesAndFailures)
{
    // Rest to rest on a long segment: no exact fill, a cruise at the cap.
    PathSegment cruise = planned(100, 10, 100, 1000);
    EXPECT_EQ(cruise.planPhases(0, 0, 0, 1).failed, 0);
    EXPECT_EQ(cruise.getParsData().parsType, 6);
    EXPECT_EQ(cruise.getVMid(), 10.0);

    // A change that fills the length exactly: no cruise.
    const double fill = velocityChangeProfile(0, 0, 10, 100, 1000).totalDist();
    PathSegment up = planned(fill, 50, 100, 1000);
    EXPECT_EQ(up.planPhases(0, 10, 0, 1).failed, 0);
    EXPECT_EQ(up.getParsData().parsType, 4);
    PathSegment down = planned(fill, 50, 100, 1000);
    EXPECT_EQ(down.planPhases(10, 0, 0, 1).failed, 0);
    EXPECT_EQ(down.getParsData().parsType, 5);
    EXPECT_GT(down.getPhaseTime(4) + down.getPhaseTime(5) + down.getPhaseTime(6), 0.0)
            << "the deceleration sits in phases 4 to 6";
    EXPECT_EQ(down.getPhaseTime(1) + down.getPhaseTime(2) + down.getPhaseTime(3), 0.0);

    // Too short to reach the target speeding up: the reachable end velocity, no failure.
    PathSegment shortUp = planned(0.01, 100, 100, 1000);
    const auto reach = shortUp.planPhases(0, 50, 0, 1);
    EXPECT_EQ(reach.failed, 0);
    EXPECT_EQ(shortUp.getParsData().parsType, 14);
    EXPECT_GT(shortUp.getEndVel(), 0.0);
    EXPECT_LT(shortUp.getEndVel(), 50.0);
    EXPECT_NEAR(velocityChangeProfile(0, 0, shortUp.getEndVel(), 100, 1000).totalDist(), 0.01, 0.01 * 0.001);

    // Too short to slow down: failed, every phase zero but the start, parsType 16.
    PathSegment shortDown = planned(0.01, 100, 100, 1000);
    const auto fail = shortDown.planPhases(50, 0, 0, 1);
    EXPECT_EQ(fail.failed, 1);
    EXPECT_TRUE(shortDown.isParsedErr());
    EXPECT_EQ(shortDown.getParsData().parsType, 16);
    EXPECT_EQ(shortDown.getPhaseStartVel(0), 50.0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(shortDown.getPhaseTime(i), 0.0);
        EXPECT_EQ(shortDown.getPhaseDist(i), 0.0);
    }
    EXPECT_EQ(shortDown.getVMid(), 0.0);

    // Backward: reached, mirrored, phase 0 empty.
    PathSegment back = planned(100, 10, 100, 1000);
    const auto b = back.planPhases(0, 5, 0, -1);
    EXPECT_EQ(b.failed, 0);
    EXPECT_EQ(b.reached, 1);
    EXPECT_EQ(back.getParsData().parsType, 6) << "the last stage reached: the cruise";
    EXPECT_EQ(back.getPhaseTime(0), 0.0);
    EXPECT_EQ(back.getPhaseStartVel(0), 5.0);
    EXPECT_NEAR(back.getEndVel(), 0.0, 1e-12);
    // Other directions plan mirrored but never report "reached".
    PathSegment other = planned(100, 10, 100, 1000);
    EXPECT_EQ(other.planPhases(0, 5, 0, 0).reached, 0);

    // A start acceleration far beyond the limit gives negative phase times: the plan fails.
    PathSegment over = planned(100, 10, 100, 1000);
    EXPECT_EQ(over.planPhases(0, 10, 500, 1).failed, 1);
}

// Inputs or limits that are not numbers, infinite or zero give a failed, finite plan.
TEST(SCurve, NonFiniteAndZeroInputs)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case
    {
        const char *what;
        double L, V, A, J, vS, vT, aS;
    } cases[] = {
            {"NaN start velocity", 10, 10, 100, 1000, nan, 0, 0},
            {"NaN target", 10, 10, 100, 1000, 0, nan, 0},
            {"NaN start acceleration", 10, 10, 100, 1000, 0, 0, nan},
            {"infinite start velocity", 10, 10, 100, 1000, inf, 0, 0},
            {"infinite length", inf, 10, 100, 1000, 0, 0, 0},
            {"NaN acceleration limit", 10, 10, nan, 1000, 0, 0, 0},
            {"zero acceleration limit", 10, 10, 0, 1000, 0, 0, 0},
            {"zero jerk limit", 10, 10, 100, 0, 0, 0, 0},
            {"NaN cap", 10, nan, 100, 1000, 0, 0, 0},
    };
    for (const Case &c : cases) {
        PathSegment s = planned(c.L, c.V, c.A, c.J);
        const auto r = s.planPhases(c.vS, c.vT, c.aS, 1);
        EXPECT_EQ(r.failed, 1) << c.what;
        EXPECT_TRUE(s.isParsedErr()) << c.what;
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(std::isfinite(s.getPhaseTime(i)) && std::isfinite(s.getPhaseDist(i))
                        && std::isfinite(s.getPhaseStartVel(i)) && std::isfinite(s.getPhaseStartAcc(i)))
                    << c.what;
        }
        EXPECT_TRUE(std::isfinite(s.getVMid()) && std::isfinite(s.getEndVel()) && std::isfinite(s.getVMax())) << c.what;
    }
    // A segment never prepared (no limits at all) cannot be planned.
    PathSegment bare(TP_STRAIGHT_FEED);
    bare.setSMax(5);
    EXPECT_EQ(bare.planPhases(0, 0, 0, 1).failed, 1);
    // An infinite cap (no geometric bound) still plans a finite motion.
    PathSegment open = planned(10, INFINITY, 100, 1000);
    EXPECT_EQ(open.planPhases(0, 0, 0, 1).failed, 0);
    checkPlan(open, 0, 0, 100, 1000, "infinite cap");
    // A length that is no number is stored as 0; a zero-length segment at rest is a valid empty
    // plan.
    PathSegment nanLength = planned(nan, 10, 100, 1000);
    EXPECT_EQ(nanLength.getSMax(), 0.0);
    EXPECT_EQ(nanLength.planPhases(0, 0, 0, 1).failed, 0);
    PathSegment zero = planned(0, 10, 100, 1000);
    EXPECT_EQ(zero.planPhases(0, 0, 0, 1).failed, 0);
    EXPECT_EQ(zero.getTotDist(), 0.0);
}

// Real moves, prepared by init and planned rest to rest: the path never runs faster than any axis
// allows, and the plan keeps its invariants.
TEST(SCurve, PlansOfRealMoves)
{
    Machine m;
    m.axes.angular = {3};
    m.params.setFeedrate(3000);
    MaxMotionValues limits;
    for (int i = 0; i < 6; ++i) {
        limits.setVelocity(i, 40 + 5 * i);
        limits.setAcceleration(i, 400 + 50 * i);
        limits.setJerk(i, 4000 + 500 * i);
    }
    QList<PathSegment> moves;
    auto add = [&](const QString &text, const Vector6 &start = Vector6()) {
        PathSegment s = segment(text);
        s.build(start, &m.params);
        s.updateSMax();
        moves.append(s);
    };
    add(QStringLiteral("G1 X30 Y-12 Z4"));
    add(QStringLiteral("G3 X0 Y8 I-8 J0"), Vector6(8, 0, 0, 0, 0, 0));
    add(QStringLiteral("G2 X8 Y0 Z-3 I-8 J0"), Vector6(8, 0, 0, 0, 0, 0)); // a helical full circle
    add(QStringLiteral("G1 A270"));                                        // rotary only
    PathSegment blend(TP_POLY_BLEND);
    PolyCoefs c = PolyCoefs::Zero();
    c(0, 4) = 1.0;
    c(1, 3) = 0.8;
    c(1, 2) = -0.4;
    blend.setPolyCoefs(c);
    blend.setLen(1.2);
    blend.setSMax(1.2);
    blend.setFeed(50);
    moves.append(blend);
    for (PathSegment &s : moves) {
        s.setMaxMotionValues(limits);
        s.init(1.0, false, 0.0);
        const std::string what = s.typeName().toStdString();
        const auto r = s.planPhases(0, 0, 0, 1);
        ASSERT_EQ(r.failed, 0) << what;
        const PlanCheck p = checkPlan(s, 0, 0, s.getAccLim(), s.getJerkLim(), what);
        EXPECT_LE(p.peakVel, s.getVLimit() * (1 + 1e-9)) << what;
        const double length = s.getType() == TP_POLY_BLEND ? s.getLen() : s.getSMax();
        for (int n = 0; n <= 50; ++n) {
            const Vector6 d = s.Path6(length * n / 50, 1);
            for (int i = 0; i < 6; ++i)
                EXPECT_LE(std::fabs(d.value(i)) * p.peakVel, limits.getVelocity(i) * (1 + 1e-9)) << what << " " << i;
        }
    }
    EXPECT_NEAR(moves[3].getLen(), 270 * kPi / 180, 1e-12);
}

// The highest start velocity a backward plan allows must be one from which the forward plan brakes
// within the segment: a braking change that covers more than a short segment (even within the
// search's 0.1 %) cannot be taken back inside it without exceeding the jerk limit. The first row is
// a 5 um straight remnant between blends of a surfacing pass, braking by a few um/s.
TEST(SCurve, BackwardLimitBrakesWithinTheSegment)
{
    struct Row
    {
        double L, vAfter, vBefore, A, J;
    };
    const Row rows[] = {
            {0.00500939158, 2.96693468, 2.97049695, 1000.0, 5000.0},
            {0.0005, 0.8, 0.8004, 400.0, 4000.0},
            {0.02, 30.0, 30.01, 1000.0, 10000.0},
            {0.001, 0.0, 0.05, 800.0, 8000.0},
    };
    for (const Row &r : rows) {
        const std::string what = "L " + std::to_string(r.L) + " after " + std::to_string(r.vAfter);
        PathSegment back = planned(r.L, 100.0, r.A, r.J);
        ASSERT_EQ(back.planPhases(r.vAfter, r.vBefore, 0.0, -1).failed, 0) << what;
        const double vStart = back.getPhaseStartVel(0);
        ASSERT_LE(vStart, r.vBefore * (1 + 1e-12)) << what;
        PathSegment fwd = planned(r.L, 100.0, r.A, r.J);
        ASSERT_EQ(fwd.planPhases(vStart, r.vAfter, 0.0, 1).failed, 0) << what;
        checkPlan(fwd, vStart, 0.0, r.A, r.J, what);
        double covered = 0.0;
        for (int i = 0; i < 7; ++i)
            covered += fwd.getPhaseDist(i);
        EXPECT_LE(covered - r.L, r.L * 1e-9) << what;
        // And the search gives up no more of the velocity than the length needs.
        EXPECT_GE(covered, r.L * (1 - 1e-6)) << what;
    }
}

// The reachable end velocity is exact to rounding where the closed forms lose digits: a change of a
// few um/s at a few mm/s covers the length, not 0.03 % more or less.
TEST(SCurve, ReachableEndVelocityCoversTheLengthExactly)
{
    const double cases[][4] = {{2.96693468, 0.00500939158, 1000.0, 5000.0},
                               {0.8, 0.0005, 400.0, 4000.0},
                               {50.0, 0.0251, 1000.0, 10000.0},
                               {0.0, 0.1, 1000.0, 10000.0}};
    for (const auto &c : cases) {
        const double vS = c[0], L = c[1], A = c[2], J = c[3];
        const double up = solveJerkProfile(0.0, vS, 1, A, J, L);
        ASSERT_FALSE(MotionSolvers::isNoResult(up)) << vS;
        EXPECT_NEAR(velocityChangeProfile(0.0, vS, up, A, J).totalDist(), L, L * 1e-9) << vS;
        EXPECT_LE(velocityChangeProfile(0.0, vS, up, A, J).totalDist(), L * (1 + 1e-12)) << vS;
    }
}

// A segment entered while braking whose full braking to the target comes a little short of its
// length (within the planner's 0.1 %): the plan must still cover the whole length, by braking
// more gently. Cruising the rest is no option at a nonzero deceleration, and a rest of even a few
// nanometres left to the samples of a segment of micrometres is a jerk far above the limit. The
// first rows are joints of a surfacing program, 5 um and 0.1 mm runs; in the second the full
// braking is barely harder than the start's own deceleration, so its start has to be eased.
TEST(SCurve, BrakingStartShortOfTheLengthIsStretchedToCoverIt)
{
    struct Case
    {
        double vS, aS, vT, A, J, stretch;
    } cases[] = {
            {4.84943833, -7.70972989, 4.01449681, 800.0, 5056.74, 8.04e-4},
            {2.80536998, -17.2350691, 2.78938065, 1000.0, 10001.0, 5.7e-4},
            {4.26119478, -35.0452401, 4.03138297, 1000.0, 2673.94, 3.41e-4},
            {10.0, -50.0, 2.0, 400.0, 4000.0, 1e-6},
            {10.0, -50.0, 2.0, 400.0, 4000.0, 9e-4},
            {3.0, -399.0, 0.5, 400.0, 40000.0, 5e-4}, // the limit nearly reached already
    };
    for (const Case &c : cases) {
        const double full = velocityChangeProfile(c.aS, c.vS, c.vT, c.A, c.J).totalDist();
        const double L = full * (1.0 + c.stretch);
        const std::string what = "vS " + std::to_string(c.vS) + " aS " + std::to_string(c.aS) + " stretch "
                                 + std::to_string(c.stretch);
        PathSegment s = planned(L, 100.0, c.A, c.J);
        ASSERT_EQ(s.planPhases(c.vS, c.vT, c.aS, 1).failed, 0) << what;
        checkPlan(s, c.vS, c.aS, c.A, c.J, what);
        double covered = 0.0;
        for (int i = 0; i < 7; ++i)
            covered += s.getPhaseDist(i);
        EXPECT_NEAR(covered, L, L * 1e-9) << what;
        EXPECT_NEAR(s.getEndVel(), c.vT, 1e-9 * c.vS) << what;
        // No phase holds a deceleration harder than the full braking's or the start's.
        for (int i = 0; i < 7; ++i)
            EXPECT_LE(std::fabs(s.getPhaseStartAcc(i)), c.A * (1 + 1e-12)) << what;
    }
}
