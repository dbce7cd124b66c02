#include "config/configlist.h"
#include "plannertestutil.h"
#include "trajectory/lagrangequintic.h"
#include "trajectory/segmentslinker.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace plannertest;

namespace {

// The joint as the section prepares it: the cut b on both sides, and at most 0.45 of the shorter
// segment for the search.
void prepareJoint(PathSegment &q, PathSegment &p, double b)
{
    q.setEndCut(b / q.getLen());
    q.updateSMax();
    p.setStartCut(b / p.getLen());
    p.updateSMax();
    const double bound = 0.45 * std::min(q.getLen(), p.getLen());
    q.setMaxEndCut(bound / q.getLen());
    p.setMaxStartCut(bound / p.getLen());
}

double polyAt(const PolyCoefs &c, int row, double t, int order)
{
    double v = 0.0;
    for (int j = 0; j <= 5 - order; ++j) {
        const int power = 5 - j;
        double f = 1.0;
        for (int k = 0; k < order; ++k)
            f *= power - k;
        v = v * t + f * c(row, j);
    }
    return v;
}

SegmentsLinker::EndValues randomEnds(QRandomGenerator &rng)
{
    SegmentsLinker::EndValues e{};
    for (double &v : e)
        v = rng.generateDouble() * 20.0 - 10.0;
    return e;
}

} // namespace

TEST(BlendPolynomial, QuinticMeetsItsBoundaryConditions)
{
    QRandomGenerator rng(11);
    for (int n = 0; n < 200; ++n) {
        const SegmentsLinker::EndValues e1 = randomEnds(rng);
        const SegmentsLinker::EndValues e2 = randomEnds(rng);
        const double L = 0.01 + rng.generateDouble() * 20.0;
        const PolyCoefs c = SegmentsLinker::quinticCoefs(e1, e2, L);
        for (int r = 0; r < 6; ++r) {
            for (int order = 0; order < 3; ++order) {
                const double scale = std::max(1.0, std::pow(1.0 / L, order + 1) * 100.0);
                EXPECT_NEAR(polyAt(c, r, 0.0, order), e1[order * 6 + r], 1e-9 * scale);
                EXPECT_NEAR(polyAt(c, r, L, order), e2[order * 6 + r], 1e-7 * scale) << "L " << L << " order " << order;
            }
        }
    }
    // Equal positions and no derivatives: a constant.
    SegmentsLinker::EndValues rest{};
    rest[0] = 3.0;
    rest[4] = -2.0;
    const PolyCoefs c = SegmentsLinker::quinticCoefs(rest, rest, 2.5);
    for (int r = 0; r < 6; ++r) {
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(c(r, j), 0.0);
    }
    EXPECT_EQ(c(0, 5), 3.0);
    EXPECT_EQ(c(4, 5), -2.0);
}

TEST(BlendPolynomial, LengthErrorIsTheChordSumTakenInOrder)
{
    // The length error is evaluated several lanes at a time; every lane must round as the plain
    // evaluation does, so the two agree bit for bit, for short blends (every parameter at most 1)
    // and long ones, over X, Y, Z and over A, B, C.
    auto plain = [](double L, const SegmentsLinker::EndValues &e1, const SegmentsLinker::EndValues &e2, bool rotary) {
        const PolyCoefs c = SegmentsLinker::quinticCoefs(e1, e2, L);
        const int o = rotary ? 3 : 0;
        auto at = [&](int r, double t) {
            double v = 0.0;
            if (t * t <= 1.0) {
                for (int j = 0; j < 6; ++j)
                    v = v * t + c(r, j);
                return v;
            }
            const double u = 1.0 / t;
            for (int j = 5; j >= 0; --j)
                v = v * u + c(r, j);
            const double t2 = t * t;
            return v * t2 * t2 * t;
        };
        double last[3] = {at(o, 0.0), at(o + 1, 0.0), at(o + 2, 0.0)};
        double sum = 0.0;
        for (int i = 1; i <= 100; ++i) {
            const double t = i * L * 0.01;
            double d[3];
            for (int k = 0; k < 3; ++k) {
                const double now = at(o + k, t);
                d[k] = now - last[k];
                last[k] = now;
            }
            sum += std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        }
        const double e = sum - L;
        return e * e;
    };
    QRandomGenerator rng(23);
    for (int n = 0; n < 400; ++n) {
        SegmentsLinker::EndValues e1{};
        SegmentsLinker::EndValues e2{};
        for (size_t i = 0; i < e1.size(); ++i) {
            e1[i] = (rng.generateDouble() - 0.5) * 4.0;
            e2[i] = (rng.generateDouble() - 0.5) * 4.0;
        }
        const double L = n % 4 == 3 ? 1.0 + 20.0 * rng.generateDouble() : 0.001 + rng.generateDouble() * 0.999;
        for (bool rotary : {false, true}) {
            const double made = SegmentsLinker::lengthError(L, e1, e2, rotary);
            const double expected = plain(L, e1, e2, rotary);
            EXPECT_EQ(std::memcmp(&made, &expected, sizeof made), 0) << n << " " << L << " " << made << " " << expected;
        }
    }
    // An end value that is not a number, or infinite, spoils the error in both evaluations alike.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (size_t i : {size_t(0), size_t(7), size_t(14)}) {
            SegmentsLinker::EndValues e1{};
            SegmentsLinker::EndValues e2{};
            e2[0] = 0.3;
            e1[i] = bad;
            const double made = SegmentsLinker::lengthError(0.5, e1, e2, false);
            const double expected = plain(0.5, e1, e2, false);
            EXPECT_TRUE(std::isnan(made) || !std::isfinite(made)) << bad << " at " << i;
            EXPECT_EQ(std::isnan(made), std::isnan(expected)) << bad << " at " << i;
        }
    }
}

TEST(BlendPolynomial, LengthErrorAndMinimiser)
{
    Machine m;
    // Two collinear unit-speed pieces whose facing ends are 2 apart.
    PathSegment r = built(m.params, QStringLiteral("G1 X10"));
    PathSegment q = built(m.params, QStringLiteral("G1 X20"), Vector6(12, 0, 0, 0, 0, 0));
    EXPECT_NEAR(SegmentsLinker::blendLengthError({2.0}, &r, &q), 0.0, 1e-20);
    EXPECT_NEAR(SegmentsLinker::blendLengthError({1.5}, &r, &q), 0.25, 1e-9);
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(SegmentsLinker::blendLengthError({bad}, &r, &q), SegmentsLinker::kHugeError) << bad;
    EXPECT_EQ(SegmentsLinker::blendLengthError({}, &r, &q), SegmentsLinker::kHugeError);

    // A start step below the tolerance stops in the first iteration with the better vertex:
    // 1.9 * 1.05 = 1.995 is nearer 2 than 1.9.
    EXPECT_NEAR(SegmentsLinker::Simplex({1.9}, &r, &q, 1.0, {}, 100000)[0], 1.995, 1e-12);
    // And the better one is the start itself when that is closer.
    EXPECT_NEAR(SegmentsLinker::Simplex({2.0}, &r, &q, 1.0, {}, 100000)[0], 2.0, 1e-12);
    // With a fine tolerance the search finds the length.
    EXPECT_NEAR(SegmentsLinker::Simplex({1.2}, &r, &q, 1e-9, {}, 100000)[0], 2.0, 1e-6);
    EXPECT_NEAR(SegmentsLinker::Simplex({3.7}, &r, &q, 1e-9, {}, 100000)[0], 2.0, 1e-6);
    // A start simplex that is given is used as it is.
    EXPECT_NEAR(SegmentsLinker::Simplex({5.0}, &r, &q, 1e-9, {{1.0}, {1.1}}, 100000)[0], 2.0, 1e-6);
    // The iteration limit ends the search with the best vertex so far.
    const double one = SegmentsLinker::Simplex({1.2}, &r, &q, 1e-12, {}, 1)[0];
    EXPECT_TRUE(one == 1.26 || one == 1.2) << one;
    EXPECT_EQ(SegmentsLinker::Simplex({1.2}, &r, &q, 1e-12, {}, 0)[0], 1.26);
}

TEST(BlendPolynomial, LagrangeThroughSixPoints)
{
    const QList<double> x{0.0, 1.0, 2.0, 3.0, 4.0, 5.5};
    QList<double> y;
    for (double v : x)
        y.append(2.0 - v + 0.5 * v * v * v - 0.01 * std::pow(v, 5));
    const QList<double> c = lagrangeQuinticCoefs(x, y);
    ASSERT_EQ(c.size(), 6);
    const double expected[6] = {2.0, -1.0, 0.0, 0.5, 0.0, -0.01};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(c[i], expected[i], 1e-9);
    EXPECT_TRUE(lagrangeQuinticCoefs(x.mid(0, 5), y.mid(0, 5)).isEmpty());
    EXPECT_TRUE(lagrangeQuinticCoefs(x, y.mid(0, 5)).isEmpty());
}

TEST(CornerBlends, JointDecisions)
{
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    SegmentsLinker linker;
    EXPECT_EQ(linker.getMinPolyAngle(), SegmentsLinker::kMinPolyAngleFloor);
    struct Row
    {
        const char *name;
        QString first;
        QString second; // from the end of the first
        double minPolyAngle;
        int joint; // -1 none, else the joint's type
        bool cutsZero;
    };
    const Row rows[] = {
            {"collinear feeds", "G1 X10", "G1 X20", 0.17, -1, true},
            {"feed then traverse", "G1 X10", "G0 X10 Y10", 0.17, TP_EMPTY, true},
            {"feed then collinear traverse", "G1 X10", "G0 X20", 0.17, TP_EMPTY, true},
            {"right angle, 121° threshold", "G1 X10", "G1 X10 Y10", 2.1118483949, TP_EMPTY, true},
            {"right angle, 10° threshold", "G1 X10", "G1 X10 Y10", 0.0, TP_POLY_BLEND, false},
            {"shallow 150° corner", "G1 X10", "G1 X18.660254 Y5", 2.1118483949, TP_POLY_BLEND, false},
            {"reversal", "G1 X10", "G1 X0", 0.0, TP_EMPTY, true},
            {"thread then feed", "G32 X10", "G1 X20 Y1", 0.0, TP_EMPTY, true},
            {"rotary-only corner, 10° rule", "G1 A10", "G1 A20 B10", 2.1118483949, TP_POLY_BLEND, false},
            // Tangent joints where the curvature changes: blended, so that the path acceleration
            // does not step.
            {"line into a tangent arc", "G1 X10", "G2 X20 Y-10 I0 J-10", 2.1118483949, TP_POLY_BLEND, false},
            {"arc out into its tangent line", "G3 X10 Y10 I0 J10", "G1 X10 Y20", 2.1118483949, TP_POLY_BLEND, false},
            {"arc into an arc turning the other way", "G3 X10 Y10 I0 J10", "G2 X20 Y20 I10 J0", 2.1118483949,
             TP_POLY_BLEND, false},
            {"arc into a tangent arc of half the radius", "G3 X10 Y10 I0 J10", "G3 X5 Y15 I-5 J0", 2.1118483949,
             TP_POLY_BLEND, false},
    };
    for (const Row &r : rows) {
        linker.setMinPolyAngle(r.minPolyAngle);
        PathSegment q = built(m.params, r.first);
        PathSegment p = built(m.params, r.second, q.getEndPos());
        prepareJoint(q, p, 0.5);
        PathSegment *joint = linker.linkSegments(&q, &p, lim, false, 1.0);
        if (r.joint < 0)
            EXPECT_EQ(joint, nullptr) << r.name;
        else
            ASSERT_TRUE(joint && joint->getType() == r.joint) << r.name;
        if (r.cutsZero) {
            EXPECT_EQ(q.getEndCut(), 0.0) << r.name;
            EXPECT_EQ(p.getStartCut(), 0.0) << r.name;
            EXPECT_DOUBLE_EQ(q.getSMax(), q.getLen()) << r.name;
        } else {
            EXPECT_GT(q.getEndCutLen(), 0.0) << r.name;
            EXPECT_NEAR(q.getEndCutLen(), p.getStartCutLen(), 1e-12) << r.name;
        }
    }

    // A dwell (or anything that is not a move) on either side: nothing at all, cuts untouched.
    PathSegment q = built(m.params, QStringLiteral("G1 X10"));
    PathSegment dwell(TP_DWELL);
    q.setEndCut(0.1);
    EXPECT_EQ(linker.linkSegments(&q, &dwell, lim, false, 1.0), nullptr);
    EXPECT_EQ(q.getEndCut(), 0.1);
    EXPECT_EQ(linker.linkSegments(&dwell, &q, lim, false, 1.0), nullptr);

    // Different rotation-follow flags: no blend.
    linker.setMinPolyAngle(0.0);
    PathSegment a = built(m.params, QStringLiteral("G1 X10"));
    PathSegment b = built(m.params, QStringLiteral("G1 X10 Y10"), a.getEndPos());
    a.setRotFollow(true);
    prepareJoint(a, b, 0.5);
    PathSegment *j = linker.linkSegments(&a, &b, lim, false, 1.0);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->getType(), TP_EMPTY);
}

TEST(CornerBlends, CornerAngles)
{
    Machine m;
    SegmentsLinker linker;
    struct Row
    {
        QString second;
        double angle;
    };
    const Row rows[] = {{"G1 X20", kPi}, {"G1 X10 Y10", kPi / 2.0}, {"G1 X0", 0.0}, {"G1 X20 Y10", 3.0 * kPi / 4.0}};
    for (const Row &r : rows) {
        PathSegment q = built(m.params, QStringLiteral("G1 X10"));
        PathSegment p = built(m.params, r.second, q.getEndPos());
        EXPECT_NEAR(linker.cornerAngle(&q, &p, 0.0), r.angle, 1e-9) << qPrintable(r.second);
        // The cuts do not move the measuring points: they are taken from the programmed ends.
        prepareJoint(q, p, 2.0);
        EXPECT_NEAR(linker.cornerAngle(&q, &p, 0.0), r.angle, 1e-9) << qPrintable(r.second);
    }
    // Along an arc the angle depends on where it is measured.
    PathSegment line = built(m.params, QStringLiteral("G1 X10"));
    PathSegment arc = built(m.params, QStringLiteral("G3 X15 Y5 I0 J5"), line.getEndPos());
    EXPECT_NEAR(linker.cornerAngle(&line, &arc, 0.0), kPi, 1e-9);
    const double x = 5.0 * kPi / 4.0; // a quarter of the way round the quarter circle
    EXPECT_NEAR(linker.cornerAngle(&line, &arc, x), kPi - kPi / 4.0, 1e-9);
}

TEST(CornerBlends, BlendsJoinTheirNeighboursSmoothly)
{
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    SegmentsLinker linker;
    linker.setMinPolyAngle(0.0);
    struct Row
    {
        QString first;
        QString second;
        double cut;
    };
    const Row rows[] = {
            {"G1 X10", "G1 X18.660254 Y5", 0.05},   {"G1 X10", "G1 X10 Y10", 0.2},
            {"G1 X10 Y0 Z0", "G1 X15 Y3 Z2", 0.1},  {"G1 X10", "G2 X14 Y-4 I0 J-4", 0.05},
            {"G3 X10 Y0 I5 J0", "G1 X12 Y3", 0.05}, {"G1 X10 A0", "G1 X15 Y5 A10", 0.1},
    };
    for (const Row &r : rows) {
        PathSegment q = built(m.params, r.first);
        q.setLine(7);
        q.setCommNr(40);
        PathSegment p = built(m.params, r.second, q.getEndPos());
        prepareJoint(q, p, r.cut);
        const double b = q.getEndCutLen();
        PathSegment *blend = linker.linkSegments(&q, &p, lim, false, 0.8);
        ASSERT_TRUE(blend && blend->getType() == TP_POLY_BLEND) << qPrintable(r.second);
        const QString what = r.first + QLatin1String(" / ") + r.second;
        // Same cut on both sides, at least b and at most the bound.
        const double d = q.getEndCutLen();
        EXPECT_NEAR(p.getStartCutLen(), d, 1e-12) << qPrintable(what);
        EXPECT_GE(d, b - 1e-12) << qPrintable(what);
        EXPECT_LE(d, q.getMaxEndCutLen() * (1 + 1e-9)) << qPrintable(what);
        // Within the precision that was asked.
        EXPECT_LE(blend->getBlendDeviation(), b * (1 + 1e-9)) << qPrintable(what);
        EXPECT_GT(blend->getBlendDeviation(), 0.0) << qPrintable(what);
        // Position, first and second derivative continuous at both ends.
        const auto e1 = q.pathDerivatives(q.getSMax());
        const auto e2 = p.pathDerivatives(0.0);
        const auto b0 = blend->pathDerivatives(0.0);
        const auto b1 = blend->pathDerivatives(blend->getSMax());
        for (int k = 0; k < 18; ++k) {
            EXPECT_NEAR(b0[k], e1[k], 1e-7 * std::max(1.0, std::fabs(e1[k]))) << qPrintable(what) << " " << k;
            EXPECT_NEAR(b1[k], e2[k], 1e-6 * std::max(1.0, std::fabs(e2[k]))) << qPrintable(what) << " " << k;
        }
        // The parameter length matches the curve's own length: the first guess is kept while its
        // squared error stays within a thousandth of the chord.
        const double chord = q.Path6(q.getSMax(), 0).minus(p.Path6(0.0, 0)).norm();
        EXPECT_LE(SegmentsLinker::blendLengthError({blend->getLen()}, &q, &p), 0.0011 * chord) << qPrintable(what);
        EXPECT_DOUBLE_EQ(blend->getSMax(), blend->getLen());
        EXPECT_EQ(blend->getOrigLen(), blend->getLen());
        EXPECT_DOUBLE_EQ(blend->getFeed(), (q.getFeed() + p.getFeed()) / 2.0);
        EXPECT_EQ(blend->getLine(), 7);
        EXPECT_EQ(blend->getCommNr(), 40);
        EXPECT_EQ(blend->getInType(), q.getType());
        EXPECT_EQ(blend->getOutType(), p.getType());
        EXPECT_EQ(blend->getOverrideFactor(), 0.8);
        EXPECT_EQ(blend->getMaxMotionValues().getJerk(2), 5000.0);
    }
}

TEST(CornerBlends, CutSearchBranches)
{
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    SegmentsLinker linker;
    linker.setMinPolyAngle(0.0);

    // A shallow corner: even the largest cut stays within b, so the cut grows to the bound.
    {
        PathSegment q = built(m.params, QStringLiteral("G1 X10"));
        PathSegment p = built(m.params, QStringLiteral("G1 X19.961947 Y0.871557"), q.getEndPos());
        prepareJoint(q, p, 0.1);
        ASSERT_TRUE(linker.linkSegments(&q, &p, lim, false, 1.0));
        EXPECT_NEAR(q.getEndCutLen(), q.getMaxEndCutLen(), 1e-9);
    }
    // A sharper corner finds a cut between b and the bound whose deviation is b.
    {
        PathSegment q = built(m.params, QStringLiteral("G1 X10"));
        PathSegment p = built(m.params, QStringLiteral("G1 X10 Y10"), q.getEndPos());
        prepareJoint(q, p, 0.2);
        PathSegment *blend = linker.linkSegments(&q, &p, lim, false, 1.0);
        ASSERT_TRUE(blend);
        EXPECT_GT(q.getEndCutLen(), 0.2);
        EXPECT_LT(q.getEndCutLen(), q.getMaxEndCutLen());
        EXPECT_LE(blend->getBlendDeviation(), 0.2);
        EXPECT_GT(blend->getBlendDeviation(), 0.2 / 1.05 * 0.9);
    }
    // A fixed cut, or a cut already at its bound, is used as it is.
    for (bool fixed : {true, false}) {
        PathSegment q = built(m.params, QStringLiteral("G1 X10"));
        PathSegment p = built(m.params, QStringLiteral("G1 X10 Y10"), q.getEndPos());
        prepareJoint(q, p, 0.2);
        if (!fixed) {
            q.setMaxEndCut(q.getEndCut());
            p.setMaxStartCut(p.getStartCut());
        }
        ASSERT_TRUE(linker.linkSegments(&q, &p, lim, fixed, 1.0));
        EXPECT_NEAR(q.getEndCutLen(), 0.2, 1e-12);
        EXPECT_NEAR(p.getStartCutLen(), 0.2, 1e-12);
    }
}

TEST(CornerBlends, SettingsAndConfiguration)
{
    SegmentsLinker linker;
    QSignalSpy spy(&linker, &SegmentsLinker::minPolyAngleChanged_SIG);
    linker.setMinPolyAngle(0.1);
    EXPECT_EQ(linker.getMinPolyAngle(), SegmentsLinker::kMinPolyAngleFloor);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), SegmentsLinker::kMinPolyAngleFloor);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        linker.setMinPolyAngle(bad);
        EXPECT_EQ(linker.getMinPolyAngle(), SegmentsLinker::kMinPolyAngleFloor);
    }
    EXPECT_EQ(spy.count(), 1);

    linker.setMinPolyAngle(2.1118483949);
    std::unique_ptr<ConfigList> node(linker.getConfig());
    EXPECT_EQ(node->getName(), QStringLiteral("segmentsLinker"));
    EXPECT_EQ(node->getValue(), QString());
    ASSERT_EQ(node->childCount(), 1);
    EXPECT_EQ(node->getChild(0)->getName(), QStringLiteral("minPolyAngle"));

    SegmentsLinker other;
    QSignalSpy otherSpy(&other, &SegmentsLinker::minPolyAngleChanged_SIG);
    other.setConfig(node.get());
    EXPECT_EQ(other.getMinPolyAngle(), 2.1118483949);
    EXPECT_EQ(otherSpy.count(), 1);

    // Unreadable text or no node: nothing changes and nothing is signalled.
    ConfigList parent(QStringLiteral("section"));
    auto *bad = new ConfigList(QStringLiteral("segmentsLinker"));
    bad->addChild(new ConfigList(QStringLiteral("minPolyAngle"), QStringLiteral("abc")));
    parent.addChild(bad);
    other.setConfig(&parent);
    ConfigList empty(QStringLiteral("section"));
    other.setConfig(&empty);
    EXPECT_EQ(other.getMinPolyAngle(), 2.1118483949);
    EXPECT_EQ(otherSpy.count(), 1);
    other.emitAllValues();
    EXPECT_EQ(otherSpy.count(), 2);
}

TEST(CornerBlends, TangentJointAfterACutArcNeedsNoStop)
{
    // The tangents are compared at the end of the arc, not a start-cut length past it: an arc
    // going on along its own circle needs no stop. Into a tangent line the curvature steps, and
    // without a cut at the joint there is nothing to blend it with: an exact stop.
    Machine m;
    SegmentsLinker linker;
    PathSegment arc = built(m.params, QStringLiteral("G3 X10 Y10 I0 J10"));
    PathSegment on = built(m.params, QStringLiteral("G3 X0 Y20 I-10 J0"), arc.getEndPos());
    PathSegment line = built(m.params, QStringLiteral("G1 X10 Y20"), arc.getEndPos());
    arc.setStartCut(0.05);
    arc.updateSMax();
    EXPECT_FALSE(linker.tangentsDiffer(&arc, &on));
    EXPECT_FALSE(linker.curvaturesDiffer(&arc, &on));
    EXPECT_EQ(linker.linkSegments(&arc, &on, limits(100, 1000, 5000), false, 1.0), nullptr);
    EXPECT_EQ(arc.getEndCut(), 0.0);
    EXPECT_EQ(arc.getStartCut(), 0.05);

    EXPECT_FALSE(linker.tangentsDiffer(&arc, &line));
    EXPECT_TRUE(linker.curvaturesDiffer(&arc, &line));
    PathSegment *joint = linker.linkSegments(&arc, &line, limits(100, 1000, 5000), false, 1.0);
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->getType(), TP_EMPTY);
    EXPECT_EQ(arc.getEndCut(), 0.0);
    EXPECT_EQ(arc.getStartCut(), 0.05);
}

TEST(CornerBlends, RotaryOnlyBlendsAreMeasuredOnTheRotaryAxes)
{
    Machine m;
    SegmentsLinker linker;
    linker.setMinPolyAngle(2.1118483949); // not used between rotary-only moves
    PathSegment q = built(m.params, QStringLiteral("G1 A10"));
    PathSegment p = built(m.params, QStringLiteral("G1 A20 B10"), q.getEndPos());
    ASSERT_TRUE(q.isRotaryOnly() && p.isRotaryOnly());
    prepareJoint(q, p, 0.5);
    PathSegment *blend = linker.linkSegments(&q, &p, limits(100, 1000, 5000), false, 1.0);
    ASSERT_TRUE(blend && blend->getType() == TP_POLY_BLEND);
    // A sensible length: the curve's own length on A, B, C, not the zero length it has on X, Y, Z.
    const auto e1 = q.pathDerivatives(q.getSMax());
    const auto e2 = p.pathDerivatives(0.0);
    const double chord = q.Path6(q.getSMax(), 0).minus(p.Path6(0.0, 0)).norm();
    EXPECT_GT(blend->getLen(), 0.9 * chord);
    EXPECT_LE(SegmentsLinker::lengthError(blend->getLen(), e1, e2, true), 0.0011 * chord);
    EXPECT_GT(blend->getBlendDeviation(), 0.0);
    EXPECT_LE(blend->getBlendDeviation(), 0.5); // within the cut asked for
    for (int k = 0; k < 18; ++k)
        EXPECT_NEAR(blend->pathDerivatives(0.0)[k], e1[k], 1e-7 * std::max(1.0, std::fabs(e1[k]))) << k;
}

// Between two straight moves the six trial blends of the cut search are one curve scaled by the
// cut, so their deviations need not all be built. Whatever shortcut is taken, the cut chosen must
// be the one the six built trials give: compared here with the same corner whose cut after the
// corner differs from the cut before it by a part in 1e11, which no shortcut may assume similar.
TEST(CornerBlends, StraightCornersCutAsTheBuiltTrialsDecide)
{
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    SegmentsLinker linker;
    linker.setMinPolyAngle(0.0);
    QRandomGenerator rng(23);
    int between = 0; // cuts found strictly between b and the bound
    for (int n = 0; n < 400; ++n) {
        // Directions from nearly straight on to nearly turning back, some with a rotary axis.
        const double theta = 0.2 + rng.generateDouble() * 2.9;
        const double phi = rng.generateDouble() * 6.283185307179586;
        // Some corners so long that the first guess of a blend's length misses by more than the
        // tolerance at the larger cuts, and the length is searched.
        const double scale = n % 10 == 9 ? 1e6 : 1.0;
        const double len1 = (0.05 + rng.generateDouble() * 20.0) * scale;
        const double len2 = (0.05 + rng.generateDouble() * 20.0) * scale;
        const double x1 = len1;
        const double x2 = x1 + len2 * std::cos(kPi - theta);
        const double y2 = len2 * std::sin(kPi - theta) * std::cos(phi);
        const double z2 = len2 * std::sin(kPi - theta) * std::sin(phi);
        const bool rotary = n % 4 == 3;
        const QString first = QStringLiteral("G1 X%1 Y0 Z0%2").arg(x1, 0, 'g', 17).arg(rotary ? " A5" : "");
        const QString second = QStringLiteral("G1 X%1 Y%2 Z%3%4")
                                       .arg(x2, 0, 'g', 17)
                                       .arg(y2, 0, 'g', 17)
                                       .arg(z2, 0, 'g', 17)
                                       .arg(rotary ? " A7" : "");
        const double b = (0.001 + rng.generateDouble() * 0.3) * std::min(len1, len2);
        double cut[2] = {};
        double deviation[2] = {};
        for (int k = 0; k < 2; ++k) {
            PathSegment q = built(m.params, first);
            PathSegment p = built(m.params, second, q.getEndPos());
            prepareJoint(q, p, b);
            if (k == 1) {
                p.setStartCut(b * (1.0 + 1e-11) / p.getLen());
                p.updateSMax();
            }
            PathSegment *blend = linker.linkSegments(&q, &p, lim, false, 1.0);
            ASSERT_TRUE(blend && blend->getType() == TP_POLY_BLEND)
                    << qPrintable(first + " / " + second) << " " << (blend ? blend->getType() : -1) << " b " << b;
            cut[k] = q.getEndCutLen();
            deviation[k] = blend->getBlendDeviation();
            EXPECT_LE(deviation[k], b * (1 + 1e-9)) << qPrintable(first + " / " + second);
            if (k == 0 && cut[k] > b * (1 + 1e-9) && cut[k] < q.getMaxEndCutLen() * (1 - 1e-9))
                ++between;
        }
        const QString what = first + QLatin1String(" / ") + second + QLatin1String(" b ") + QString::number(b);
        EXPECT_NEAR(cut[0], cut[1], 1e-8 * cut[1]) << qPrintable(what);
        EXPECT_NEAR(deviation[0], deviation[1], 1e-8 * deviation[1]) << qPrintable(what);
    }
    // Both branches of the search were met: cuts up to the bound and cuts found in between.
    EXPECT_GT(between, 40);
    EXPECT_LT(between, 360);
}

// Where the tangents at the cut points turn back on each other, the first guess of the blend's
// length falls to zero or below and the length search, which only meets the huge error of such
// lengths, cannot leave that region; a cut that is below zero does the same. Such a curve would
// run backwards along its own parameter, so the corner must become an exact stop, not a blend of
// negative length. The same pair linked again with a sound cut is blended as usual.
TEST(CornerBlends, ABlendWithoutALengthAboveZeroIsAnExactStop)
{
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    SegmentsLinker linker;
    linker.setMinPolyAngle(0.0);
    // A line along X, then a three-quarter circle of radius 1 that starts upwards: a quarter of
    // the way round, the arc runs back along the line (the corner angle there is 0).
    const QString line = QStringLiteral("G1 X10");
    const QString arc = QStringLiteral("G3 X9 Y-1 I-1 J0");
    struct Row
    {
        const char *name;
        QString first;
        QString second;
        double cut;
        bool fixedCut;
    };
    const Row rows[] = {
            {"arc turning back at the fixed cut", line, arc, kPi / 2.0, true},
            {"cut below zero, searched", line, QStringLiteral("G1 X10 Y10"), -0.5, false},
            {"cut below zero, fixed", line, QStringLiteral("G1 X10 Y10"), -0.5, true},
    };
    for (const Row &r : rows) {
        PathSegment q = built(m.params, r.first);
        PathSegment p = built(m.params, r.second, q.getEndPos());
        prepareJoint(q, p, r.cut);
        PathSegment *joint = linker.linkSegments(&q, &p, lim, r.fixedCut, 1.0);
        ASSERT_TRUE(joint) << r.name;
        EXPECT_EQ(joint->getType(), TP_EMPTY) << r.name << " length " << joint->getLen();
        EXPECT_EQ(q.getEndCut(), 0.0) << r.name;
        EXPECT_EQ(p.getStartCut(), 0.0) << r.name;
        EXPECT_DOUBLE_EQ(q.getSMax(), q.getLen()) << r.name;
        EXPECT_DOUBLE_EQ(p.getSMax(), p.getLen()) << r.name;

        // Linked again with a cut that leaves room for a blend.
        prepareJoint(q, p, 0.3);
        PathSegment *again = linker.linkSegments(&q, &p, lim, false, 1.0);
        ASSERT_TRUE(again && again->getType() == TP_POLY_BLEND) << r.name;
        EXPECT_GT(again->getLen(), 0.0) << r.name;
        EXPECT_LE(again->getBlendDeviation(), 0.3 * (1 + 1e-9)) << r.name;
    }
}

// Whatever the input at a joint, what the linker hands back can be run: a blend has a finite
// length above zero, finite coefficients and deviation, and meets both neighbours where they were
// cut; with no blend both cuts at the joint are 0. The override a blend is built for is at least
// 1e-10 also when it is 0, below zero or not a number.
TEST(CornerBlends, EveryJointCanBeRunWhateverTheInput)
{
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SegmentsLinker linker;
    linker.setMinPolyAngle(0.0);
    struct Row
    {
        const char *name;
        QString first;
        QString second;
        double endCut;   // of the first, as a length
        double startCut; // of the second, as a length
        double maxCut;   // fraction of each length
        bool fixedCut;
        double override;
    };
    const Row rows[] = {
            {"nearly straight on", "G1 X10", "G1 X20 Y0.00000001", 0.5, 0.5, 0.45, false, 1.0},
            {"nearly turning back", "G1 X10", "G1 X0.167 Y1.8223", 0.5, 0.5, 0.45, false, 1.0},
            {"arc turning back, searched", "G1 X10", "G3 X9 Y-1 I-1 J0", 0.5, 0.5, 0.45, false, 1.0},
            {"no cut before the corner", "G1 X10", "G1 X10 Y10", 0.0, 0.5, 0.45, false, 1.0},
            {"cut not a number", "G1 X10", "G1 X10 Y10", nan, nan, 0.45, false, 1.0},
            {"cut infinite", "G1 X10", "G1 X10 Y10", inf, 0.5, 0.45, false, 1.0},
            {"bound not a number", "G1 X10", "G1 X10 Y10", 0.5, 0.5, nan, false, 1.0},
            {"bound infinite", "G1 X10", "G1 X10 Y10", 0.5, 0.5, inf, false, 1.0},
            {"bound below zero", "G1 X10", "G1 X10 Y10", 0.5, 0.5, -1.0, false, 1.0},
            {"zero-length second move", "G1 X10", "G1 X10", 0.5, 0.0, 0.0, false, 1.0},
            {"rotary-only moves", "G1 A10", "G1 A20 B10", 0.5, 0.5, 0.45, false, 1.0},
            {"rotary-only, then a linear move", "G1 A10", "G1 X10 A10", 0.5, 0.5, 0.45, false, 1.0},
            {"huge corner", "G1 X1e12", "G1 X1e12 Y1e12", 1e11, 1e11, 0.45, false, 1.0},
            {"override 0", "G1 X10", "G1 X10 Y10", 0.5, 0.5, 0.45, false, 0.0},
            {"override below zero", "G1 X10", "G1 X10 Y10", 0.5, 0.5, 0.45, false, -1.0},
            {"override not a number", "G1 X10", "G1 X10 Y10", 0.5, 0.5, 0.45, false, nan},
    };
    for (const Row &r : rows) {
        PathSegment q = built(m.params, r.first);
        PathSegment p = built(m.params, r.second, q.getEndPos());
        q.setEndCut(q.getLen() > 0.0 ? r.endCut / q.getLen() : 0.0);
        q.updateSMax();
        p.setStartCut(p.getLen() > 0.0 ? r.startCut / p.getLen() : 0.0);
        p.updateSMax();
        q.setMaxEndCut(r.maxCut);
        p.setMaxStartCut(r.maxCut);
        PathSegment *joint = linker.linkSegments(&q, &p, lim, r.fixedCut, r.override);
        if (!joint || joint->getType() != TP_POLY_BLEND) {
            EXPECT_EQ(q.getEndCut(), 0.0) << r.name;
            EXPECT_EQ(p.getStartCut(), 0.0) << r.name;
            continue;
        }
        const double L = joint->getLen();
        EXPECT_TRUE(L > 0.0 && std::isfinite(L)) << r.name << " length " << L;
        const PolyCoefs c = joint->getPolyCoefs();
        for (int i = 0; i < 36; ++i)
            EXPECT_TRUE(std::isfinite(c.data()[i])) << r.name << " coefficient " << i;
        EXPECT_TRUE(std::isfinite(joint->getBlendDeviation())) << r.name;
        EXPECT_TRUE(std::isfinite(q.getEndCut()) && q.getEndCut() >= 0.0) << r.name;
        EXPECT_TRUE(std::isfinite(p.getStartCut()) && p.getStartCut() >= 0.0) << r.name;
        const Vector6 from = q.Path6(q.getSMax(), 0);
        const Vector6 to = p.Path6(0.0, 0);
        const double scale = std::max(1.0, from.norm());
        EXPECT_LE(joint->Path6(0.0, 0).minus(from).norm(), 1e-9 * scale) << r.name;
        EXPECT_LE(joint->Path6(L, 0).minus(to).norm(), 1e-6 * scale) << r.name;
        const double ov = joint->getOverrideFactor();
        EXPECT_EQ(ov, r.override >= 1e-10 ? r.override : 1e-10) << r.name;
    }
}

// A tolerance that can never be met (0, below zero or not a number) runs the search to its
// iteration limit; the result is still the best vertex found, finite and no worse than the start.
TEST(BlendPolynomial, MinimiserWithAToleranceThatIsNeverMet)
{
    Machine m;
    PathSegment r = built(m.params, QStringLiteral("G1 X10"));
    PathSegment q = built(m.params, QStringLiteral("G1 X20"), Vector6(12, 0, 0, 0, 0, 0));
    const double start = SegmentsLinker::blendLengthError({1.2}, &r, &q);
    for (double tol : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const SegmentsLinker::Vertex best = SegmentsLinker::Simplex({1.2}, &r, &q, tol, {}, 200);
        ASSERT_EQ(best.size(), 1u) << tol;
        EXPECT_TRUE(std::isfinite(best[0])) << tol;
        EXPECT_LE(SegmentsLinker::blendLengthError(best, &r, &q), start) << tol;
        EXPECT_NEAR(best[0], 2.0, 1e-6) << tol;
    }
}

// The configured angle goes through the same clamp as the setter: below the floor it becomes the
// floor and is signalled; a text that reads as not a number or infinite changes nothing.
TEST(CornerBlends, ConfiguredAnglesOutOfRange)
{
    struct Row
    {
        const char *text;
        double stored;
        bool signalled;
    };
    const Row rows[] = {
            {"-1", SegmentsLinker::kMinPolyAngleFloor, true},
            {"0", SegmentsLinker::kMinPolyAngleFloor, true},
            {"nan", 1.5, false},
            {"inf", 1.5, false},
            {"-inf", 1.5, false},
            {"", 1.5, false},
    };
    for (const Row &r : rows) {
        SegmentsLinker linker;
        linker.setMinPolyAngle(1.5);
        QSignalSpy spy(&linker, &SegmentsLinker::minPolyAngleChanged_SIG);
        ConfigList node(QStringLiteral("segmentsLinker"));
        node.addChild(new ConfigList(QStringLiteral("minPolyAngle"), QString::fromLatin1(r.text)));
        linker.setConfig(&node);
        EXPECT_EQ(linker.getMinPolyAngle(), r.stored) << r.text;
        EXPECT_EQ(spy.count(), r.signalled ? 1 : 0) << r.text;
        if (r.signalled) {
            EXPECT_EQ(spy.at(0).at(0).toDouble(), r.stored) << r.text;
        }
        // What is stored is written back and read again unchanged.
        std::unique_ptr<ConfigList> saved(linker.getConfig());
        SegmentsLinker other;
        other.setConfig(saved.get());
        EXPECT_EQ(other.getMinPolyAngle(), linker.getMinPolyAngle()) << r.text;
    }
}

TEST(CornerBlends, BlendsNextToArcsStayWithinTheirTolerance)
{
    // Tangent joints of generated arcs (turning over into an arc of another radius, or into a
    // line) and an arc into a line at a corner: the blend's farthest point from the programmed
    // path, found on a dense sampling of both, is within the cut the section set at the joint and
    // within the deviation the linker measured.
    Machine m;
    const MaxMotionValues lim = limits(100, 1000, 10000);
    SegmentsLinker linker;
    linker.setMinPolyAngle(2.1118483949);
    QRandomGenerator rng(3);
    int blends = 0;
    double worst = 0.0;
    for (int n = 0; n < 90; ++n) {
        const double r1 = 0.3 + 2.0 * rng.generateDouble();
        const double r2 = 0.3 + 2.0 * rng.generateDouble();
        const double sweep1 = 0.5 + 2.0 * rng.generateDouble();
        const double sweep2 = 0.5 + 2.0 * rng.generateDouble();
        const double b = n % 2 ? 0.02 : 0.05;
        // A clockwise arc from the origin, centre below it.
        const double a1 = kPi / 2 - sweep1;
        const double ex = r1 * std::cos(a1);
        const double ey = -r1 + r1 * std::sin(a1);
        PathSegment q = built(m.params, QStringLiteral("G2 X%1 Y%2 I0 J%3").arg(num(ex), num(ey), num(-r1)));
        const Vector6 t = q.Path6(q.getLen(), 1);
        QString next;
        switch (n % 3) {
        case 0: { // counter-clockwise on, tangent
            const double cx = ex - r2 * t.value(1);
            const double cy = ey + r2 * t.value(0);
            const double e = std::atan2(ey - cy, ex - cx) + sweep2;
            next = QStringLiteral("G3 X%1 Y%2 I%3 J%4")
                           .arg(num(cx + r2 * std::cos(e)), num(cy + r2 * std::sin(e)), num(cx - ex), num(cy - ey));
            break;
        }
        case 1: // a tangent line
            next = QStringLiteral("G1 X%1 Y%2").arg(num(ex + 2.0 * r2 * t.value(0)), num(ey + 2.0 * r2 * t.value(1)));
            break;
        default: // a line at a shallow corner
            next = QStringLiteral("G1 X%1 Y%2")
                           .arg(num(ex + 2.0 * r2 * (t.value(0) - 0.3 * t.value(1))),
                                num(ey + 2.0 * r2 * (t.value(1) + 0.3 * t.value(0))));
            break;
        }
        PathSegment p = built(m.params, next, q.getEndPos());
        prepareJoint(q, p, std::min(b, 0.45 * std::min(q.getLen(), p.getLen())));
        const double cut = q.getEndCutLen();
        PathSegment *blend = linker.linkSegments(&q, &p, lim, false, 1.0);
        ASSERT_TRUE(blend) << n;
        if (blend->getType() != TP_POLY_BLEND)
            continue;
        ++blends;
        std::vector<Vector6> path;
        for (const PathSegment *s : {&q, &p}) {
            for (int i = 0; i <= 1500; ++i)
                path.push_back(s->Path6(-s->getStartCutLen() + s->getLen() * i / 1500.0, 0));
        }
        // Distance from the dense polyline of the path (its chords fall inside the arcs by less
        // than 1e-7 here).
        const auto distance = [&](const Vector6 &x) {
            double nearest = std::numeric_limits<double>::max();
            for (size_t i = 0; i + 1 < path.size(); ++i) {
                const double ax = path[i].value(0), ay = path[i].value(1);
                const double bx = path[i + 1].value(0) - ax, by = path[i + 1].value(1) - ay;
                const double l2 = bx * bx + by * by;
                const double u
                        = l2 > 0.0 ? std::clamp(((x.value(0) - ax) * bx + (x.value(1) - ay) * by) / l2, 0.0, 1.0) : 0.0;
                nearest = std::min(nearest, std::hypot(x.value(0) - ax - u * bx, x.value(1) - ay - u * by));
            }
            return nearest;
        };
        double deviation = 0.0;
        for (int k = 0; k <= 120; ++k)
            deviation = std::max(deviation, distance(blend->Path6(blend->getLen() * k / 120.0, 0)));
        worst = std::max(worst, deviation / cut);
        EXPECT_LE(deviation, cut) << n << ": " << qPrintable(next) << " reported " << blend->getBlendDeviation();
        // The deviation the linker measured is no less than the farthest point sampled here: a
        // blend is accepted by it, so it must not hide what lies between its own samples.
        EXPECT_LE(deviation, blend->getBlendDeviation() * 1.001) << n << ": " << qPrintable(next);
    }
    EXPECT_GT(blends, 60);
    std::printf("%d blends next to arcs, farthest at %.4f of the cut\n", blends, worst);
}
