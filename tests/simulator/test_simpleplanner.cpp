// The simulated drive channel's planner and move generator: property tests over generated start
// states and targets (limits held, plans continuous and finite, targets reached), the edge cases
// of the profile shapes, and inputs that are not finite.
#include "machine/simplemotiongenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Limits
{
    float A;
    float J;
};

PlanerParams params(float p, float v, float a, float vt, Limits l, float g = 0.0f)
{
    PlanerParams pp;
    pp.startPosition = p;
    pp.startVelocity = v;
    pp.startAcceleration = a;
    pp.targetVelocity = vt;
    pp.accLimit = l.A;
    pp.jerkLimit = l.J;
    pp.targetPosition = g;
    return pp;
}

bool finite(const MotionSegment &s)
{
    for (float f : {s.startTime, s.endTime, s.duration, s.startPosition, s.startVelocity, s.startAcceleration,
                    s.endPosition, s.endVelocity, s.endAcceleration, s.jerk}) {
        if (!std::isfinite(f))
            return false;
    }
    return true;
}

// Largest |velocity| within a segment: at its ends or where the acceleration crosses zero.
float peakSpeed(const MotionSegment &s)
{
    float m = std::max(std::fabs(s.startVelocity), std::fabs(s.endVelocity));
    if (s.jerk != 0.0f) {
        const float tau = -s.startAcceleration / s.jerk;
        if (tau > 0.0f && tau < s.duration)
            m = std::max(m, std::fabs(s.velocityAt(tau)));
    }
    return m;
}

// Checks the shape every plan must have; returns a description of the first fault, or "".
std::string checkPlan(const MotionPlan &plan, const PlanerParams &start, float startTime, Limits l, float speedBound)
{
    const float scale = 1.0f + std::fabs(start.startPosition) + std::fabs(start.targetPosition);
    float t = startTime;
    float p = start.startPosition;
    float v = start.startVelocity;
    for (int i = 0; i < plan.size(); ++i) {
        const MotionSegment &s = plan.at(i);
        const std::string at = " at segment " + std::to_string(i);
        if (!finite(s))
            return "not finite" + at;
        if (s.duration < 0.0f)
            return "negative duration" + at;
        if (std::fabs(s.startTime - t) > 1e-4f * (1.0f + std::fabs(t)))
            return "time gap" + at;
        if (std::fabs(s.startPosition - p) > 2e-5f * scale * (1.0f + std::fabs(s.startTime)))
            return "position jump" + at;
        if (std::fabs(s.startVelocity - v) > 1e-3f * (1.0f + std::fabs(v)))
            return "velocity jump" + at;
        if (std::fabs(s.jerk) > l.J * 1.0001f)
            return "jerk limit" + at;
        if (std::max(std::fabs(s.startAcceleration), std::fabs(s.endAcceleration)) > l.A * 1.001f + 1e-3f)
            return "acceleration limit" + at;
        if (peakSpeed(s) > speedBound * 1.001f + 1e-3f)
            return "velocity limit" + at;
        t = s.endTime;
        p = s.endPosition;
        v = s.endVelocity;
    }
    return "";
}

float endVelocity(const MotionPlan &plan, float fallback)
{
    return plan.isEmpty() ? fallback : plan.last().endVelocity;
}

float endPosition(const MotionPlan &plan, float fallback)
{
    return plan.isEmpty() ? fallback : plan.last().endPosition;
}

struct Generated
{
    Limits l;
    float V, p, v, a, g;
};

Generated generate(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Generated c;
    c.l.A = 1.0f + 3000.0f * u(rng) * u(rng);
    c.l.J = std::max(c.l.A, 5.0f) * (1.0f + 200.0f * u(rng));
    c.V = 0.05f + 300.0f * u(rng) * u(rng);
    c.p = -500.0f + 1000.0f * u(rng);
    c.v = c.V * (2.0f * u(rng) - 1.0f);
    c.a = u(rng) < 0.3f ? 0.0f : c.l.A * (2.0f * u(rng) - 1.0f);
    // Targets near and far, on both sides.
    const float reach = u(rng) < 0.5f ? 0.01f + 2.0f * u(rng) : 500.0f * u(rng);
    c.g = c.p + (u(rng) < 0.5f ? -reach : reach);
    return c;
}

} // namespace

TEST(SimplePlanner, VelocityChangesHoldTheLimitsAndEndAtTheTarget)
{
    std::mt19937 rng(20240611);
    ZerbinSimplePlanner planner;
    for (int n = 0; n < 3000; ++n) {
        const Generated c = generate(rng);
        const float vt = c.V * (std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng));
        PlanerParams pp = params(c.p, c.v, c.a, vt, c.l);
        const PlanerParams start = pp;
        MotionPlan plan;
        ASSERT_TRUE(planner.planVelocityChange(plan, pp, 0.25f)) << n;
        ASSERT_FALSE(plan.isEmpty());
        // Bringing a start acceleration to zero may overshoot by a^2 / 2J, never more.
        const float bound = std::max(std::fabs(c.v), std::fabs(vt)) + c.a * c.a / (2.0f * c.l.J);
        ASSERT_EQ(checkPlan(plan, start, 0.25f, c.l, bound), "") << "case " << n;
        EXPECT_NEAR(plan.last().endVelocity, vt, 2e-3f * (1.0f + std::fabs(vt))) << n;
        EXPECT_NEAR(plan.last().endAcceleration, 0.0f, 1e-3f * c.l.A) << n;
    }
}

TEST(SimplePlanner, PositionMovesReachTheTargetWithinTheLimits)
{
    std::mt19937 rng(77);
    ZerbinSimplePlanner planner;
    int searched = 0;
    for (int n = 0; n < 3000; ++n) {
        const Generated c = generate(rng);
        PlanerParams pp = params(c.p, c.v, c.a, c.V, c.l, c.g);
        const PlanerParams start = pp;
        MotionPlan plan;
        ASSERT_TRUE(planner.Planner(plan, pp, 0.0f)) << n;
        searched += pp.targetVelocity != c.V ? 1 : 0;
        const float bound = std::max(std::fabs(c.v), c.V) + c.a * c.a / (2.0f * c.l.J);
        ASSERT_EQ(checkPlan(plan, start, 0.0f, c.l, bound), "") << "case " << n;
        EXPECT_NEAR(endVelocity(plan, c.v), 0.0f, 2e-3f * (1.0f + c.V)) << n;
        const float tolerance = 2e-3f + 2e-5f * (std::fabs(c.p) + std::fabs(c.g));
        EXPECT_NEAR(endPosition(plan, c.p), c.g, tolerance)
                << "case " << n << " from " << c.p << " v " << c.v << " a " << c.a << " V " << c.V;
    }
    // The generated cases exercise the velocity search, not only the direct profiles.
    EXPECT_GT(searched, 50);
}

TEST(SimplePlanner, ProfileShapes)
{
    ZerbinSimplePlanner planner;
    const Limits l{100.0f, 1000.0f};

    // A target 1e-5 away from rest: the plan is the (zero-length) stop plan.
    {
        PlanerParams pp = params(5.0f, 0.0f, 0.0f, 20.0f, l, 5.00001f);
        MotionPlan plan;
        ASSERT_TRUE(planner.Planner(plan, pp, 0.0f));
        ASSERT_EQ(plan.size(), 2);
        EXPECT_FLOAT_EQ(plan.last().endTime, 0.0f);
        EXPECT_FLOAT_EQ(plan.last().endPosition, 5.0f);
    }
    // A target far ahead: ramp to V (3 pieces), cruise, stop (3 pieces) shifted by the cruise.
    {
        PlanerParams pp = params(0.0f, 0.0f, 0.0f, 20.0f, l, 100.0f);
        MotionPlan plan;
        ASSERT_TRUE(planner.Planner(plan, pp, 1.0f));
        ASSERT_EQ(plan.size(), 7);
        const MotionSegment &cruise = plan.at(3);
        EXPECT_EQ(cruise.jerk, 0.0f);
        EXPECT_FLOAT_EQ(cruise.startVelocity, 20.0f);
        EXPECT_NEAR(plan.at(4).startTime, cruise.endTime, 1e-5f);
        EXPECT_NEAR(plan.at(4).startPosition, cruise.endPosition, 1e-4f);
        EXPECT_NEAR(plan.last().endPosition, 100.0f, 1e-3f);
        EXPECT_NEAR(plan.first().startTime, 1.0f, 1e-6f);
    }
    // Moving forward with the target behind: the forward plan overshoots, the backward plan
    // or the search brings it back.
    {
        PlanerParams pp = params(0.0f, 15.0f, 0.0f, 20.0f, l, -3.0f);
        MotionPlan plan;
        ASSERT_TRUE(planner.Planner(plan, pp, 0.0f));
        EXPECT_NEAR(plan.last().endPosition, -3.0f, 1e-3f);
        EXPECT_LT(plan.first().jerk, 0.0f);
    }
    // Acceleration toward the target velocity shortens the triangle's first piece by |a|/J;
    // away from it lengthens it by the same.
    {
        const float a = 10.0f;
        PlanerParams toward = params(0.0f, 0.0f, a, 0.5f, l);
        PlanerParams away = params(0.0f, 0.0f, -a, 0.5f, l);
        PlanerParams rest = params(0.0f, 0.0f, 0.0f, 0.5f, l);
        MotionPlan pt, pa, pr;
        ASSERT_TRUE(planner.planVelocityChange(pt, toward, 0.0f));
        ASSERT_TRUE(planner.planVelocityChange(pa, away, 0.0f));
        ASSERT_TRUE(planner.planVelocityChange(pr, rest, 0.0f));
        ASSERT_EQ(pt.size(), 2);
        ASSERT_EQ(pa.size(), 2);
        // From the zero-acceleration reference the peaks are sqrt(J |vr - vt|).
        const float vrToward = 0.0f - a * a / (2.0f * l.J);
        EXPECT_NEAR(pt.first().duration, std::sqrt(l.J * (0.5f - vrToward)) / l.J - a / l.J, 1e-5f);
        const float vrAway = 0.0f - a * a / (2.0f * l.J);
        EXPECT_NEAR(pa.first().duration, std::sqrt(l.J * (0.5f - vrAway)) / l.J + a / l.J, 1e-5f);
        EXPECT_NEAR(pr.first().duration, std::sqrt(l.J * 0.5f) / l.J, 1e-6f);
    }
}

TEST(SimplePlanner, SafeVelocitySearchRefinesForTheMinimumSteps)
{
    ZerbinSimplePlanner planner;
    const Limits l{100.0f, 1000.0f};
    // At rest at 0 with the target at 0.5: every candidate below the crossing is safe.
    PlanerParams once = params(0.0f, 0.0f, 0.0f, 0.0f, l, 0.5f);
    PlanerParams eight = once;
    float v1 = -1.0f;
    float v8 = -1.0f;
    ASSERT_TRUE(planner.findSafeVelocity(once, 0.0f, 100.0f, 0.0f, 1, 24, &v1));
    ASSERT_TRUE(planner.findSafeVelocity(eight, 0.0f, 100.0f, 0.0f, 8, 24, &v8));
    // The first candidate (50) overshoots, so a single step is not enough either way; with the
    // minimum of 8 the last safe candidate lies within 100 / 2^8 below the crossing.
    PlanerParams check = eight;
    check.targetVelocity = v8;
    MotionPlan change;
    ASSERT_TRUE(planner.planVelocityChange(change, check, 0.0f));
    PlanerParams stop = check;
    stop.startPosition = change.last().endPosition;
    stop.startVelocity = change.last().endVelocity;
    stop.startAcceleration = change.last().endAcceleration;
    stop.targetVelocity = 0.0f;
    MotionPlan stopPlan;
    ASSERT_TRUE(planner.planVelocityChange(stopPlan, stop, 0.0f));
    EXPECT_LE(stopPlan.last().endPosition, 0.5f);
    EXPECT_GT(v8, 0.0f);
    EXPECT_LE(v1, v8 + 1e-6f);

    // Nothing is ever safe when the reference lies on the target: the search gives up.
    PlanerParams never = params(0.0f, 0.0f, 0.0f, 0.0f, l, 0.0f);
    float v = 123.0f;
    EXPECT_FALSE(planner.findSafeVelocity(never, 0.0f, 10.0f, -10.0f, 8, 24, &v));
    EXPECT_EQ(v, 123.0f);
}

TEST(SimplePlanner, InputsThatAreNotFinitePlanNothingUnsafe)
{
    ZerbinSimplePlanner planner;
    const Limits l{100.0f, 1000.0f};
    struct Case
    {
        const char *name;
        PlanerParams pp;
    };
    const Case velocityCases[] = {
            {"NaN target", params(0, 0, 0, kNaN, l)},
            {"inf target", params(0, 0, 0, kInf, l)},
            {"NaN start position", params(kNaN, 0, 0, 1, l)},
            {"inf start velocity", params(0, -kInf, 0, 1, l)},
            {"NaN acceleration limit", params(0, 0, 0, 1, {kNaN, 1000})},
            {"inf jerk limit", params(0, 0, 0, 1, {100, kInf})},
            {"limit below 1", params(0, 0, 0, 1, {0.51f, 1000})},
            {"jerk below 1", params(0, 0, 0, 1, {100, 0.5f})},
            {"overflowing target", params(0, 0, 0, 3e38f, l)},
    };
    for (const Case &c : velocityCases) {
        PlanerParams pp = c.pp;
        MotionPlan plan;
        EXPECT_FALSE(planner.planVelocityChange(plan, pp, 0.0f)) << c.name;
        EXPECT_TRUE(plan.isEmpty()) << c.name;
    }

    // Position moves with an unusable target or velocity limit: a stop, finite, from where it is.
    const Case positionCases[] = {
            {"NaN target", params(1, 5, 0, 10, l, kNaN)},
            {"inf target", params(1, 5, 0, 10, l, kInf)},
            {"NaN velocity limit", params(1, 5, 0, kNaN, l, 50)},
            {"zero velocity limit", params(1, 5, 0, 0, l, 50)},
    };
    for (const Case &c : positionCases) {
        PlanerParams pp = c.pp;
        MotionPlan plan;
        EXPECT_FALSE(planner.Planner(plan, pp, 0.0f)) << c.name;
        ASSERT_FALSE(plan.isEmpty()) << c.name;
        EXPECT_EQ(checkPlan(plan, c.pp, 0.0f, l, 5.0f), "") << c.name;
        EXPECT_NEAR(plan.last().endVelocity, 0.0f, 1e-3f) << c.name;
    }
    // A negative velocity limit counts as its magnitude.
    PlanerParams negative = params(0, 0, 0, -10, l, 20);
    MotionPlan plan;
    EXPECT_TRUE(planner.Planner(plan, negative, 0.0f));
    EXPECT_NEAR(plan.last().endPosition, 20.0f, 1e-3f);
}

// ---------------------------------------------------------------- move generator

namespace {

struct Sampled
{
    int samples = 0;
    float maxSpeed = 0.0f;
    float maxAccel = 0.0f;
    bool finite = true;
};

Sampled sampleToEnd(SimpleMotionGenerator &g, int limit = 2000000)
{
    Sampled r;
    while (r.samples < limit && g.nextSample()) {
        ++r.samples;
        r.maxSpeed = std::max(r.maxSpeed, std::fabs(g.getVelocity()));
        r.maxAccel = std::max(r.maxAccel, std::fabs(g.getAcceleration()));
        r.finite = r.finite && std::isfinite(g.getPosition()) && std::isfinite(g.getVelocity())
                   && std::isfinite(g.getAcceleration());
    }
    return r;
}

SimpleMotionGenerator generator(float A = 200.0f, float J = 5000.0f)
{
    SimpleMotionGenerator g(0.0005f);
    g.setAccLimit(A);
    g.setJerkLimit(J);
    return g;
}

} // namespace

TEST(SimpleMotionGenerator, StartsFinishedAtRest)
{
    SimpleMotionGenerator g(0.0005f);
    EXPECT_TRUE(g.isFinished());
    EXPECT_FALSE(g.isEndReached());
    EXPECT_EQ(g.getPosition(), 0.0f);
    EXPECT_TRUE(g.getPlan().isEmpty());
    // Nothing to sample: the state stays and the call says so.
    EXPECT_FALSE(g.nextSample());
    EXPECT_EQ(g.getPosition(), 0.0f);
}

TEST(SimpleMotionGenerator, VelocityMoveAcceleratesHoldsAndBrakes)
{
    SimpleMotionGenerator g = generator();
    g.setState(3.0f, 0.0f, 0.0f);
    g.planVelocityMove(10.0f);
    EXPECT_FALSE(g.isFinished());
    // The first sample falls one period after the plan's start.
    const MotionPlan plan = g.getPlan();
    ASSERT_TRUE(g.nextSample());
    EXPECT_FLOAT_EQ(g.getPosition(), plan.first().positionAt(0.0005f));
    EXPECT_FLOAT_EQ(g.getVelocity(), plan.first().velocityAt(0.0005f));
    // Acceleration, a hold of 0.5 s at the velocity, then the brake.
    bool hold = false;
    for (const MotionSegment &s : g.getPlan())
        hold = hold || (s.duration == 0.5f && s.jerk == 0.0f && s.startAcceleration == 0.0f);
    EXPECT_TRUE(hold);
    const Sampled r = sampleToEnd(g);
    EXPECT_TRUE(r.finite);
    EXPECT_NEAR(r.maxSpeed, 10.0f, 1e-3f);
    EXPECT_LE(r.maxAccel, 200.0f * 1.001f);
    EXPECT_NEAR(g.getVelocity(), 0.0f, 1e-3f);
    EXPECT_GT(g.getPosition(), 3.0f + 10.0f * 0.5f);
    EXPECT_TRUE(g.isFinished());
}

TEST(SimpleMotionGenerator, StopsAndRestsPlanNoHold)
{
    // Asked to stay at rest: no plan, flags as they were.
    SimpleMotionGenerator g = generator();
    g.setState(1.0f, 0.0f, 0.5f);
    g.planVelocityMove(0.0f);
    EXPECT_TRUE(g.getPlan().isEmpty());
    EXPECT_TRUE(g.isFinished());
    EXPECT_EQ(g.getAcceleration(), 0.0f);

    // A stop from motion ends at rest without a hold piece.
    SimpleMotionGenerator m = generator();
    m.setState(0.0f, 8.0f, 0.0f);
    m.planVelocityMove(0.0f);
    for (const MotionSegment &s : m.getPlan())
        EXPECT_NE(s.duration, 0.5f);
    sampleToEnd(m);
    EXPECT_NEAR(m.getVelocity(), 0.0f, 1e-4f);

    // A velocity that is not finite is a stop as well.
    SimpleMotionGenerator n = generator();
    n.setState(0.0f, 8.0f, 0.0f);
    n.planVelocityMove(kNaN);
    EXPECT_EQ(n.getTargetVelocity(), 0.0f);
    const Sampled r = sampleToEnd(n);
    EXPECT_TRUE(r.finite);
    EXPECT_NEAR(n.getVelocity(), 0.0f, 1e-4f);
}

TEST(SimpleMotionGenerator, APlanShorterThanOnePeriodEndsAfterOneSample)
{
    SimpleMotionGenerator g = generator(1000.0f, 1e7f);
    g.setState(0.0f, 0.0f, 0.0f);
    g.setTargetVelocity(10.0f);
    g.setTargetPosition(1e-6f); // within tolerance: the zero-length stop plan
    g.planPositionMove();
    ASSERT_LT(g.getPlan().last().endTime, 0.0005f);
    EXPECT_TRUE(g.nextSample());
    EXPECT_TRUE(g.isEndReached());
    EXPECT_FALSE(g.isFinished());
    EXPECT_FALSE(g.nextSample());
    EXPECT_TRUE(g.isFinished());
}

TEST(SimpleMotionGenerator, PositionMovesArriveAndResetKeepsThePosition)
{
    SimpleMotionGenerator g = generator(500.0f, 20000.0f);
    g.setState(-2.0f, 0.0f, 0.0f);
    g.setTargetVelocity(25.0f);
    g.setTargetPosition(7.5f);
    EXPECT_TRUE(g.planPositionMove());
    const Sampled r = sampleToEnd(g);
    EXPECT_TRUE(r.finite);
    EXPECT_LE(r.maxSpeed, 25.0f * 1.001f);
    EXPECT_NEAR(g.getPosition(), 7.5f, 1e-3f);

    // A move to a target that is not finite leaves it braking where it is.
    g.setState(0.0f, 5.0f, 0.0f);
    g.setTargetPosition(kInf);
    EXPECT_FALSE(g.planPositionMove());
    const Sampled s = sampleToEnd(g);
    EXPECT_TRUE(s.finite);
    EXPECT_NEAR(g.getVelocity(), 0.0f, 1e-3f);

    g.reset();
    EXPECT_TRUE(g.isFinished());
    EXPECT_EQ(g.getVelocity(), 0.0f);
    EXPECT_EQ(g.getSampleCount(), 0);
    EXPECT_TRUE(std::isfinite(g.getPosition()));
}
