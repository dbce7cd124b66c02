#include "base/mathconstants.h"
#include "segments/pathoptymalizator.h"
#include "segmenttestutil.h"

#include <QRandomGenerator>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

using namespace segtest;

namespace {

MaxMotionValues limits(double vel, double acc, double jerk)
{
    MaxMotionValues m;
    for (int i = 0; i < 6; ++i) {
        m.setVelocity(i, vel * (1 + i * 0.1));
        m.setAcceleration(i, acc * (1 + i * 0.2));
        m.setJerk(i, jerk * (1 + i * 0.3));
    }
    return m;
}

PathSegment builtMove(Params &p, const QString &text, const Vector6 &start = Vector6())
{
    PathSegment s = segment(text);
    s.build(start, &p);
    s.updateSMax();
    return s;
}

} // namespace

TEST(SegmentLimits, StraightMoves)
{
    Machine m;
    PathSegment x = builtMove(m.params, QStringLiteral("G1 X10"));
    x.setMaxMotionValues(limits(100, 1000, 5000));
    x.Extreme();
    EXPECT_TRUE(x.isExtremesDone());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(x.getMinFirstDeriv().value(i), i == 0 ? 1.0 : 0.0);
        EXPECT_EQ(x.getMaxFirstDeriv().value(i), i == 0 ? 1.0 : 0.0);
        EXPECT_EQ(x.getMaxSecondDeriv().value(i), 0.0);
    }
    EXPECT_EQ(x.getAccLim(), 1000.0);
    EXPECT_EQ(x.getJerkLim(), 5000.0);
    EXPECT_EQ(x.getRMax(), 1.0);
    EXPECT_EQ(x.getRMin(), 1.0);

    // On A only: X, Y, Z skipped, the A limits apply, rMax 0 (init treats it as 1).
    PathSegment a = builtMove(m.params, QStringLiteral("G1 A90"));
    a.setMaxMotionValues(limits(100, 1000, 5000));
    EXPECT_EQ(a.init(1.0, false, 0.0), -1.0);
    EXPECT_EQ(a.getAccLim(), 1000.0 * 1.6);
    EXPECT_EQ(a.getRMax(), 0.0);
    EXPECT_DOUBLE_EQ(a.getVLimit(), std::min(a.getFeed(), 130.0));
}

TEST(SegmentLimits, ArcsAndRotationFollow)
{
    Machine m;
    PathSegment q = builtMove(m.params, QStringLiteral("G3 X0 Y5 I-5 J0"), Vector6(5, 0, 0, 0, 0, 0));
    q.setMaxMotionValues(limits(100, 1000, 5000));
    q.Extreme();
    const double w = (kPi / 2) / q.getLen();
    EXPECT_NEAR(q.getMinFirstDeriv().value(0), -5 * w, 1e-12);
    EXPECT_NEAR(q.getMaxFirstDeriv().value(0), 0.0, 1e-12);
    EXPECT_NEAR(q.getMaxFirstDeriv().value(1), 5 * w, 1e-12);
    EXPECT_NEAR(q.getMinSecondDeriv().value(0), -5 * w * w, 1e-12);
    EXPECT_EQ(q.getRMax(), 1.0);
    EXPECT_EQ(q.getAccLim(), 1000.0); // X's limit, factor 1
    EXPECT_EQ(q.getMinAngleDeriv().value(0), 0.0) << "angleDir is 0 while rotation following is off";

    PathSegment full = builtMove(m.params, QStringLiteral("G2 X5 Y0 I-5 J0"), Vector6(5, 0, 0, 0, 0, 0));
    full.setMaxMotionValues(limits(100, 1000, 5000));
    full.Extreme();
    const double wf = 2 * kPi / full.getLen();
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(full.getMinFirstDeriv().value(axis), -5 * wf, 1e-12);
        EXPECT_NEAR(full.getMaxFirstDeriv().value(axis), 5 * wf, 1e-12);
    }

    // Rotation following: the A acceleration bounds the path acceleration on a small radius.
    PathSegment follow = builtMove(m.params, QStringLiteral("G3 X0 Y0.1 I-0.1 J0"), Vector6(0.1, 0, 0, 0, 0, 0));
    follow.setMaxMotionValues(limits(100, 1000, 5000));
    follow.setRotFollow(true);
    follow.updateRotAngle(0);
    follow.Extreme();
    // (The centre of an I/J arc is settled in single precision.)
    EXPECT_NEAR(follow.getAccLim(), 1600.0 * 0.1, 1e-4);
    EXPECT_NEAR(follow.getMaxAngleDeriv().value(0), 1.0 / 0.1, 1e-5);
}

TEST(SegmentLimits, BlendSpeedFactorAndConstantBlend)
{
    PathSegment still(TP_POLY_BLEND);
    PolyCoefs c = PolyCoefs::Zero();
    c(0, 5) = 1.0;
    c(1, 5) = 2.0;
    c(3, 4) = 0.5; // only A moves
    still.setPolyCoefs(c);
    still.setLen(1.0);
    still.setSMax(1.0);
    still.Extreme();
    EXPECT_EQ(still.getRMax(), 1.0);
    EXPECT_EQ(still.getRMin(), 1.0);

    // X = s + s², Y = 0: the speed factor grows to 3 at s = 1.
    PathSegment blend(TP_POLY_BLEND);
    PolyCoefs b = PolyCoefs::Zero();
    b(0, 3) = 1.0;
    b(0, 4) = 1.0;
    blend.setPolyCoefs(b);
    blend.setLen(1.0);
    blend.setSMax(1.0);
    blend.Extreme();
    EXPECT_NEAR(blend.getRMax(), 3.0, 1e-12);
    EXPECT_NEAR(blend.getMaxSecondDeriv().value(0), 2.0, 1e-12);
    // Y = 1 - (2s - 1)²: the speed |Y'| peaks at both ends, X' = 1 throughout.
    PathSegment bump(TP_POLY_BLEND);
    PolyCoefs y = PolyCoefs::Zero();
    y(0, 4) = 1.0;
    y(1, 3) = -4.0;
    y(1, 4) = 4.0;
    bump.setPolyCoefs(y);
    bump.setLen(1.0);
    bump.setSMax(1.0);
    bump.Extreme();
    EXPECT_NEAR(bump.getRMax(), std::sqrt(17.0), 1e-12);
    EXPECT_NEAR(bump.getMinFirstDeriv().value(1), -4.0, 1e-12);
    EXPECT_NEAR(bump.getMaxFirstDeriv().value(1), 4.0, 1e-12);
}

// The blend's largest speed factor |P'(s)| over curves from quintics down to lines (each axis of
// its own degree, so the polynomial of the stationary points has degree 7, 5, 3 or 1, or none),
// against a dense sampling of the same curve: never below any sample, and no higher than the
// samples come near.
TEST(SegmentLimits, BlendSpeedFactorOverEveryDegree)
{
    QRandomGenerator rng(29);
    for (int trial = 0; trial < 400; ++trial) {
        PolyCoefs c = PolyCoefs::Zero();
        for (int i = 0; i < 3; ++i) {
            const int zeroTop = (trial + i * rng.bounded(5)) % 5; // highest powers left out
            for (int j = zeroTop; j < 6; ++j)
                c(i, j) = rng.generateDouble() * 4.0 - 2.0;
        }
        const double len = 0.05 + rng.generateDouble() * 3.0;
        PathSegment blend(TP_POLY_BLEND);
        blend.setPolyCoefs(c);
        blend.setLen(len);
        blend.setSMax(len);
        blend.Extreme();
        double sampled = 0.0;
        const int n = 20000;
        for (int k = 0; k <= n; ++k) {
            const double s = len * k / n;
            double speed2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                double d = 0.0;
                for (int j = 0; j < 5; ++j)
                    d = d * s + (5 - j) * c(i, j);
                speed2 += d * d;
            }
            sampled = std::max(sampled, std::sqrt(speed2));
        }
        if (sampled == 0.0)
            continue;
        const double rMax = blend.getRMax();
        EXPECT_GE(rMax, sampled * (1.0 - 1e-12)) << "trial " << trial;
        EXPECT_LE(rMax, sampled * (1.0 + 1e-5)) << "trial " << trial;
    }
}

TEST(SegmentLimits, InitVelocityLimits)
{
    Machine m;
    m.params.setFeedrate(600); // 10 per second
    // No extremes at all: the feed alone.
    PathSegment bare(TP_ARC_FREE_FEED);
    bare.setFeed(10.0);
    bare.setExtremesDone(true);
    bare.setMaxMotionValues(limits(100, 1000, 5000));
    EXPECT_EQ(bare.init(1.0, false, 0.0), -1.0);
    EXPECT_EQ(bare.getVLimitNoFeed(), DBL_MAX);
    EXPECT_DOUBLE_EQ(bare.getVLimit(), 10.0); // rMax 0 → 1

    PathSegment line = builtMove(m.params, QStringLiteral("G1 X10"));
    line.setMaxMotionValues(limits(100, 1000, 5000));
    line.init(2.0, false, 0.0);
    EXPECT_DOUBLE_EQ(line.getVLimit(), 20.0);
    EXPECT_DOUBLE_EQ(line.getVMax(), 20.0);
    EXPECT_DOUBLE_EQ(line.getVLimitNoFeed(), 100.0);
    line.init(50.0, false, 0.0);
    EXPECT_DOUBLE_EQ(line.getVLimit(), 100.0) << "the axis limit caps the feed";
    line.init(0.0, false, 0.0);
    EXPECT_DOUBLE_EQ(line.getVLimit(), 1e-12) << "override 0 holds the move";
    line.init(std::nan(""), false, 0.0);
    EXPECT_DOUBLE_EQ(line.getVLimit(), 1e-12) << "a factor that is no number holds it too";

    // Rapids ignore the feed; the factor applies (capped at 1) only when asked or below 1e-10.
    PathSegment rapid = builtMove(m.params, QStringLiteral("G0 X10"));
    rapid.setMaxMotionValues(limits(100, 1000, 5000));
    rapid.init(0.5, false, 0.0);
    EXPECT_DOUBLE_EQ(rapid.getVLimit(), 100.0);
    rapid.init(0.5, true, 0.0);
    EXPECT_DOUBLE_EQ(rapid.getVLimit(), 50.0);
    rapid.init(1.5, true, 0.0);
    EXPECT_DOUBLE_EQ(rapid.getVLimit(), 100.0);
    rapid.init(0.0, false, 0.0);
    EXPECT_DOUBLE_EQ(rapid.getVLimit(), 0.0);

    // A feed of 0 never becomes a creeping velocity.
    PathSegment zeroFeed = line;
    zeroFeed.setFeed(0.0);
    zeroFeed.init(1.0, false, 0.0);
    EXPECT_EQ(zeroFeed.getVLimit(), 0.0);
    zeroFeed.init(1.0, false, 0.0);
    EXPECT_EQ(zeroFeed.getVLimit(), 0.0);
    EXPECT_EQ(zeroFeed.getFeed(), 0.0);

    // Threads always run at factor 1.
    m.params.setSpindleSpeed(1);
    PathSegment thread = builtMove(m.params, QStringLiteral("G32 Z-5"));
    thread.setMaxMotionValues(limits(100, 1000, 5000));
    thread.init(0.3, false, 0.0);
    EXPECT_DOUBLE_EQ(thread.getVLimit(), 10.0);

    // Rotations take the A limits and never compute extremes; empty segments give their value.
    PathSegment rotate(TP_ROTATE);
    rotate.setMaxMotionValues(limits(100, 1000, 5000));
    rotate.setExecValue(0.25);
    EXPECT_EQ(rotate.init(1.0, false, 0.0), 0.25);
    EXPECT_DOUBLE_EQ(rotate.getVLimit(), 130.0);
    EXPECT_DOUBLE_EQ(rotate.getAccLim(), 1600.0);
    EXPECT_FALSE(rotate.isExtremesDone());
    EXPECT_EQ(PathSegment(TP_EMPTY).init(1.0, false, 0.0), 0.0);
    PathSegment dwell(TP_DWELL);
    EXPECT_EQ(dwell.init(1.0, false, 0.0), -1.0);
    EXPECT_FALSE(dwell.isExtremesDone());
}

TEST(SegmentLimits, BlendCutLength)
{
    // X = s, Y = s²/2 on a gentle blend: slow feed leaves reserves, so a shorter cut would do.
    PathSegment blend(TP_POLY_BLEND);
    PolyCoefs c = PolyCoefs::Zero();
    c(0, 4) = 1.0;
    c(1, 3) = 0.5;
    c(1, 2) = 0.1;
    blend.setPolyCoefs(c);
    blend.setLen(1.0);
    blend.setSMax(1.0);
    blend.setFeed(1.0);
    blend.setMaxMotionValues(limits(100, 1000, 5000));
    const double cut = blend.init(1.0, false, 2.0);
    EXPECT_GT(cut, 0.0);
    EXPECT_LT(cut, 2.0);
    // At a feed beyond the bend's acceleration reserve there is no shorter cut.
    blend.setFeed(1000.0);
    EXPECT_EQ(blend.init(1.0, false, 2.0), -1.0);
    blend.setFeed(0.0);
    EXPECT_EQ(blend.init(1.0, false, 2.0), -1.0);
}

// Over generated moves, arcs, free arcs and blends: moving at the velocity limit keeps every axis
// within its velocity limit, and the path limits keep the curvature terms within the axis
// acceleration and jerk limits.
TEST(SegmentLimits, LimitsHoldAlongGeneratedPaths)
{
    Machine m;
    QRandomGenerator rng(17);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * rng.generateDouble();
    };
    PathOptymalizator optimiser(&m.params);
    for (int k = 0; k < 200; ++k) {
        PathSegment s(TP_EMPTY);
        const Vector6 start(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10), uniform(-1, 1), 0, 0);
        switch (k % 4) {
        case 0:
            s = builtMove(m.params,
                          QStringLiteral("G1 X%1 Y%2 Z%3 B%4")
                                  .arg(uniform(-20, 20))
                                  .arg(uniform(-20, 20))
                                  .arg(uniform(-20, 20))
                                  .arg(uniform(-30, 30)),
                          start);
            break;
        case 1: {
            const double r = uniform(0.5, 20);
            const double a1 = uniform(-kPi, kPi);
            s = builtMove(m.params,
                          QStringLiteral("G%1 X%2 Y%3 Z%4 I%5 J0")
                                  .arg(rng.bounded(2) ? 2 : 3)
                                  .arg(start.value(0) - r + r * std::cos(a1), 0, 'g', 17)
                                  .arg(start.value(1) + r * std::sin(a1), 0, 'g', 17)
                                  .arg(uniform(-5, 5))
                                  .arg(-r, 0, 'g', 17),
                          start);
            break;
        }
        case 2: {
            QList<QSharedPointer<PathSegment>> moves;
            const double r = uniform(5, 30);
            Eigen::Vector3d n(uniform(-1, 1), uniform(-1, 1), uniform(0.3, 1));
            n.normalize();
            const Eigen::Vector3d u = n.unitOrthogonal();
            const Eigen::Vector3d v = n.cross(u);
            for (int i = 0; i < 10; ++i) {
                auto at = [&](double t) {
                    const Eigen::Vector3d p = r * (std::cos(t) * u + std::sin(t) * v);
                    return Vector6(p.x(), p.y(), p.z(), 0.05 * t, 0, 0);
                };
                auto mv = QSharedPointer<PathSegment>::create(TP_STRAIGHT_FEED);
                mv->setStartPos(at(i * 0.15));
                mv->setEndPos(at((i + 1) * 0.15));
                mv->setLen(mv->getEndPos().minus(mv->getStartPos()).norm());
                mv->setFeed(10);
                moves.append(mv);
            }
            QMap<int, QSharedPointer<PathSegment>> map;
            if (optimiser.buildFreeArc(moves, map, 0, 9) != 9)
                continue;
            s = *map.first();
            s.updateSMax();
            break;
        }
        default: {
            s = PathSegment(TP_POLY_BLEND);
            PolyCoefs c;
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    c(i, j) = uniform(-3, 3);
            s.setPolyCoefs(c);
            s.setLen(uniform(0.2, 2));
            s.setSMax(s.getLen());
            s.setFeed(uniform(1, 50));
            break;
        }
        }
        s.setMaxMotionValues(limits(uniform(20, 200), uniform(200, 3000), uniform(1000, 50000)));
        s.setFeed(uniform(1, 500));
        s.init(1.0, false, 0.0);
        const double v = s.getVLimit();
        ASSERT_TRUE(std::isfinite(v)) << k;
        ASSERT_GT(v, 0.0) << k;
        const MaxMotionValues lim = s.getMaxMotionValues();
        const double length = s.getType() == TP_POLY_BLEND ? s.getLen() : s.getSMax();
        for (int n = 0; n <= 64; ++n) {
            const double at = length * n / 64;
            const Vector6 d1 = s.Path6(at, 1);
            const Vector6 d2 = s.Path6(at, 2);
            const Vector6 d3 = s.Path6(at, 3);
            for (int i = 0; i < 6; ++i) {
                EXPECT_LE(std::fabs(d1.value(i)) * v, lim.getVelocity(i) * (1 + 1e-9)) << k << " axis " << i;
                EXPECT_LE(std::fabs(d2.value(i)) * v * v, lim.getAcceleration(i) * (1 + 1e-9)) << k << " axis " << i;
                EXPECT_LE(std::fabs(d3.value(i)) * v * v * v, lim.getJerk(i) * (1 + 1e-9)) << k << " axis " << i;
                // The path acceleration and jerk limits keep the tangential terms within the axis limits.
                EXPECT_LE(std::min(std::fabs(d1.value(i)), i < 3 ? 1.0 : 1e300) * s.getAccLim(),
                          lim.getAcceleration(i) * (1 + 1e-9))
                        << k << " axis " << i;
            }
        }
    }
}
