/*
 * Checks the circle arc that FreeArcGeometry fits through three points, first on hand-made arcs
 * with known numbers, then on seeded random arcs in space. Each test fits an arc first and asks
 * for its centre, sweep, angles or projections only once the fit has returned true. The random
 * tests build points from a centre, a radius and two unit vectors u and v, so the right answer is
 * known apart from the class. The last two compare a quicker path with a plainer one: withinSweep
 * against angleOf, and projectPair against projectOnCircle.
 */
#include "base/mathconstants.h"
#include "segments/freearcgeometry.h"

#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

Vector4 planeOf(const FreeArcGeometry &arc)
{
    return arc.getPlaneCoefs();
}

// EXPECT rather than ASSERT lets the loop go on after a miss, so a failure shows every component
// that is off.
void expectNear(const Vector3 &a, const Vector3 &b, double tol)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.value(i), b.value(i), tol) << "component " << i;
}

} // namespace

// The first three plane coefficients are the unit normal. Its sign carries the direction of
// travel: counterclockwise seen from +Z gives +1, the same points in reverse give -1.
TEST(FreeArc, QuarterCircleInXyAndItsReverse)
{
    const double c = std::cos(kPi / 4);
    FreeArcGeometry arc;
    ASSERT_TRUE(arc.fitThroughPoints(Vector3(1, 0, 0), Vector3(c, c, 0), Vector3(0, 1, 0)));
    Vector4 p = planeOf(arc);
    EXPECT_DOUBLE_EQ(p.at(0), 0.0);
    EXPECT_DOUBLE_EQ(p.at(1), 0.0);
    EXPECT_DOUBLE_EQ(p.at(2), 1.0);
    EXPECT_NEAR(p.at(3), 0.0, 1e-15);
    expectNear(arc.getCentre(), Vector3(0, 0, 0), 1e-12);
    EXPECT_NEAR(arc.getRadius(), 1.0, 1e-12);
    EXPECT_EQ(arc.getFrameAngle1(), 0.0);
    EXPECT_EQ(arc.getFrameAngle2(), 0.0);
    EXPECT_NEAR(arc.getFrameAngle3(), 0.0, 1e-12);
    EXPECT_NEAR(arc.getSweep(), kPi / 2, 1e-12);
    EXPECT_NEAR(arc.getLength(), kPi / 2, 1e-12);
    // pointAt takes a length along the arc, not an angle. At radius 1 the two are the same number,
    // so a length of kPi / 4 lands at 45 degrees.
    expectNear(arc.pointAt(kPi / 4), Vector3(c, c, 0), 1e-12);

    FreeArcGeometry back;
    ASSERT_TRUE(back.fitThroughPoints(Vector3(0, 1, 0), Vector3(c, c, 0), Vector3(1, 0, 0)));
    p = planeOf(back);
    EXPECT_DOUBLE_EQ(p.at(2), -1.0);
    EXPECT_NEAR(back.getFrameAngle1(), kPi, 1e-15);
    EXPECT_EQ(back.getFrameAngle2(), 0.0);
    // The start (0, 1, 0) lies a quarter turn from the X axis, and this third angle turns the
    // local frame onto it. The sweep stays positive for the reversed arc.
    EXPECT_NEAR(back.getFrameAngle3(), kPi / 2, 1e-12);
    EXPECT_NEAR(back.getSweep(), kPi / 2, 1e-12);
}

TEST(FreeArc, FitFailures)
{
    struct Case
    {
        const char *name;
        Vector3 a, m, b;
    } cases[] = {
            {"collinear", Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)},
            {"two equal points", Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)},
            // 300° of the unit circle: start 0°, middle 150°, end 300°.
            {"more than 270 degrees", Vector3(1, 0, 0),
             Vector3(std::cos(150 * kPi / 180), std::sin(150 * kPi / 180), 0),
             Vector3(std::cos(300 * kPi / 180), std::sin(300 * kPi / 180), 0)},
            {"NaN point", Vector3(1, 0, 0), Vector3(std::nan(""), 1, 0), Vector3(0, 1, 0)},
            {"infinite point", Vector3(1, 0, 0), Vector3(0.7, 0.7, 0), Vector3(INFINITY, 1, 0)},
    };
    for (const Case &c : cases) {
        FreeArcGeometry arc;
        EXPECT_FALSE(arc.fitThroughPoints(c.a, c.m, c.b)) << c.name;
    }
    // Half a circle must still fit: the chord passes through the centre, but the middle point
    // settles the plane and the direction.
    FreeArcGeometry half;
    ASSERT_TRUE(half.fitThroughPoints(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(-1, 0, 0)));
    EXPECT_NEAR(half.getSweep(), kPi, 1e-12);
}

TEST(FreeArc, ProjectionAndAngleOnTheAxis)
{
    FreeArcGeometry arc;
    // These points lie on a circle of radius 2 around (1, 1, 2) in the plane z = 2, at 0, 90 and
    // 180 degrees from the start.
    ASSERT_TRUE(arc.fitThroughPoints(Vector3(3, 1, 2), Vector3(1, 3, 2), Vector3(-1, 1, 2)));
    expectNear(arc.getCentre(), Vector3(1, 1, 2), 1e-12);
    // The centre has no angle, and -1 marks that. It also lies below the -1e-10 allowance, so a
    // range check on the angle counts it as outside.
    EXPECT_EQ(arc.angleOf(Vector3(1, 1, 2)), -1.0);
    bool degenerate = false;
    // The point (1, 1, 7) is on the axis, 5 above the centre. The whole rim is equally far from
    // it, so there is no single nearest point.
    arc.projectOnCircle(1, 1, 7, &degenerate);
    EXPECT_TRUE(degenerate);
    // A rim point 0.5 above the plane projects onto the rim point below it.
    const Vector3 q = arc.projectOnCircle(1, 3, 2.5, &degenerate);
    // The flag still held true from the call before, so this also shows that a good projection
    // resets it.
    EXPECT_FALSE(degenerate);
    expectNear(q, Vector3(1, 3, 2), 1e-12);
    // Exact axis angles.
    EXPECT_EQ(arc.angleOf(Vector3(3, 1, 2)), 0.0);
    EXPECT_EQ(arc.angleOf(Vector3(1, 3, 2)), kPi / 2);
    EXPECT_EQ(arc.angleOf(Vector3(-1, 1, 2)), kPi);
}

// Arcs in random planes: the fit finds the circle back, runs from start through the middle to
// the end, and its point at a length lies on the circle at that angle.
TEST(FreeArc, RandomArcsInSpaceAreFoundBack)
{
    // The fixed seed repeats the same arcs on each run, so the k printed by a failure leads back
    // to the same arc.
    QRandomGenerator rng(1234);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * rng.generateDouble();
    };
    for (int k = 0; k < 500; ++k) {
        const Eigen::Vector3d centre(uniform(-500, 500), uniform(-500, 500), uniform(-500, 500));
        // The exponent is drawn evenly, so radii from 0.1 to 1000 get equal weight per decade.
        const double radius = std::pow(10.0, uniform(-1, 3));
        Eigen::Vector3d n(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        if (n.norm() < 0.1)
            continue;
        n.normalize();
        // u, v and n form a right-handed frame, so a growing angle runs counterclockwise around n.
        const Eigen::Vector3d u = n.unitOrthogonal();
        const Eigen::Vector3d v = n.cross(u);
        const double a0 = uniform(0, 2 * kPi);
        // 4.6 radians is about 264 degrees, below the 270 degrees above which the fit refuses an
        // arc.
        const double sweep = uniform(0.2, 4.6);
        auto at = [&](double a) {
            const Eigen::Vector3d p = centre + radius * (std::cos(a) * u + std::sin(a) * v);
            return Vector3(p.x(), p.y(), p.z());
        };
        FreeArcGeometry arc;
        ASSERT_TRUE(arc.fitThroughPoints(at(a0), at(a0 + sweep * 0.4), at(a0 + sweep))) << k;
        // Centre coordinates reach 500, so their rounding outweighs that of a small radius. Radius
        // 0.1 gives 5e-7, radius 1000 gives 1e-6.
        const double tol = 1e-9 * std::max(radius, 500.0);
        EXPECT_NEAR(arc.getRadius(), radius, tol) << k;
        expectNear(arc.getCentre(), Vector3(centre.x(), centre.y(), centre.z()), tol);
        EXPECT_NEAR(arc.getSweep(), sweep, 1e-8) << k;
        // Length multiplies the angle error by the radius: 1e-8 at radius 1000 is 1e-5, which is
        // tol * 10.
        EXPECT_NEAR(arc.getLength(), sweep * radius, tol * 10) << k;
        expectNear(arc.pointAt(0), at(a0), tol);
        expectNear(arc.pointAt(arc.getLength()), at(a0 + sweep), tol * 10);
        expectNear(arc.pointAt(arc.getLength() * 0.25), at(a0 + sweep * 0.25), tol * 10);
        // Angles count from the arc's own start, so a0 drops out.
        EXPECT_NEAR(arc.angleOf(at(a0 + sweep * 0.4)), sweep * 0.4, 1e-8) << k;
        // The rotations are orthonormal and inverse to each other.
        EXPECT_TRUE((arc.getToLocal() * arc.getToWorld()).isIdentity(1e-12)) << k;
    }
}

// The sweep check decides every point as the angle check does: points at angles around the
// circle and just beside both ends (within the 1e-10 allowance, beyond it, near the local axes),
// on arcs from nearly straight to three quarters of a circle, in random planes.
TEST(FreeArc, SweepCheckAgreesWithTheAngle)
{
    QRandomGenerator rng(77);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * rng.generateDouble();
    };
    const double offsets[] = {0.0,   1e-12, -1e-12, 5e-11, -5e-11, 1e-10, -1e-10, 2e-10, -2e-10, 1e-9,
                              -1e-9, 2e-9,  -2e-9,  1e-8,  -1e-8,  1e-6,  -1e-6,  1e-3,  -1e-3};
    int fast = 0;
    for (int k = 0; k < 400; ++k) {
        const Eigen::Vector3d centre(uniform(-100, 100), uniform(-100, 100), uniform(-100, 100));
        const double radius = std::pow(10.0, uniform(-2, 5));
        Eigen::Vector3d n(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        if (k % 4 == 0)
            n = Eigen::Vector3d(0, 0, k % 8 == 0 ? 1 : -1); // the exact frame angles
        if (n.norm() < 0.1)
            continue;
        n.normalize();
        const Eigen::Vector3d u = n.unitOrthogonal();
        const Eigen::Vector3d v = n.cross(u);
        const double a0 = uniform(0, 2 * kPi);
        // Every fifth arc is nearly straight, from 1e-6 to 0.1 radians. The others stay just below
        // 3 * kPi / 2, about 4.712.
        const double sweep = k % 5 == 0 ? std::pow(10.0, uniform(-6, -1)) : uniform(0.01, 4.7);
        auto at = [&](double a, double r) {
            const Eigen::Vector3d p = centre + r * (std::cos(a) * u + std::sin(a) * v);
            return Vector3(p.x(), p.y(), p.z());
        };
        FreeArcGeometry arc;
        // A refusal is allowed here. With radius 0.01 and sweep 1e-6 the arc bulges only about
        // 1e-15 from its chord, less than the rounding of coordinates near 100.
        if (!arc.fitThroughPoints(at(a0, radius), at(a0 + sweep * 0.5, radius), at(a0 + sweep, radius)))
            continue;
        QVector<double> angles;
        // Nineteen offsets around six angles give 114 probes, and the loop below adds 40 random
        // ones.
        for (double o : offsets) {
            angles << o << arc.getSweep() + o << kPi / 2 + o << kPi + o << 3 * kPi / 2 + o << 2 * kPi + o;
        }
        for (int i = 0; i < 40; ++i)
            angles << uniform(-0.5, 2 * kPi + 0.5);
        for (double angle : angles) {
            // Moving the point along its radius leaves its angle alone, so the projection has real
            // work to do while the expected place stays the same.
            const Vector3 p = at(a0 + angle, radius * uniform(0.5, 1.5));
            bool degenerate = false;
            const Vector3 q = arc.projectOnCircle(p.value(0), p.value(1), p.value(2), &degenerate);
            if (degenerate)
                continue;
            // The reference angle comes from the projected point, not from the requested one,
            // because rounding in world coordinates can shift the angle by more than the smallest
            // offsets.
            const double exact = arc.angleOf(q);
            const bool expected = exact >= -1e-10 && exact <= arc.getSweep() + 1e-10;
            const Eigen::Vector3d local = arc.toLocal(Eigen::Vector3d(q.value(0), q.value(1), q.value(2)));
            ASSERT_EQ(arc.withinSweep(local), expected)
                    << "arc " << k << " sweep " << arc.getSweep() << " angle " << angle << " exact " << exact;
            // Counts inside points whose local angle equals the world one to the last bit. The
            // total guards against a loop that skipped nearly everything.
            fast += expected && FreeArcGeometry::angleOfLocal(local) == exact;
        }
    }
    EXPECT_GT(fast, 1000); // the check saw many inside points
}

// Two points checked at once give the numbers of the one-point steps bit for bit: random arcs and
// points near and far from the circle, on its axis, not finite.
TEST(FreeArc, PairedProjectionIsTheSingleOneBitForBit)
{
    QRandomGenerator rng(4242);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * rng.generateDouble();
    };
    // Comparing bytes tells 0.0 from -0.0, which == would treat as equal.
    auto same = [](double a, double b) {
        return std::memcmp(&a, &b, sizeof(double)) == 0;
    };
    int compared = 0;
    for (int k = 0; k < 300; ++k) {
        const Eigen::Vector3d centre(uniform(-300, 300), uniform(-300, 300), uniform(-300, 300));
        const double radius = std::pow(10.0, uniform(-2, 4));
        Eigen::Vector3d n(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        if (n.norm() < 0.1)
            continue;
        n.normalize();
        const Eigen::Vector3d u = n.unitOrthogonal();
        const Eigen::Vector3d v = n.cross(u);
        const double a0 = uniform(0, 2 * kPi);
        const double sweep = uniform(0.001, 4.6);
        auto on = [&](double a) {
            const Eigen::Vector3d p = centre + radius * (std::cos(a) * u + std::sin(a) * v);
            return Vector3(p.x(), p.y(), p.z());
        };
        FreeArcGeometry arc;
        if (!arc.fitThroughPoints(on(a0), on(a0 + sweep / 2), on(a0 + sweep)))
            continue;
        QVector<Eigen::Vector3d> points;
        for (int i = 0; i < 64; ++i) {
            const double a = a0 + uniform(-0.5, sweep + 0.5);
            // Points lie up to 10 % of the radius off the rim and as far above or below the plane,
            // and up to 0.5 radians past either end.
            points << centre + radius * uniform(0.9, 1.1) * (std::cos(a) * u + std::sin(a) * v)
                              + uniform(-0.1, 0.1) * radius * n;
        }
        // The centre, a point 1e-9 beside the axis and one on the axis 5 away try the edge where
        // projection stops being defined.
        points << centre << centre + 1e-9 * u << centre + 5.0 * n;
        points << Eigen::Vector3d(std::nan(""), 0, 0) << Eigen::Vector3d(0, INFINITY, 0);
        // Pairs overlap, so each inner point is checked in lane 1 and then in lane 0. Near the
        // end, finite points share a pair with NaN or infinity, which must not disturb the other
        // lane.
        for (int i = 0; i + 1 < points.size(); ++i) {
            FreeArcGeometry::ProjectedPair pair;
            arc.projectPair(points[i], points[i + 1], pair);
            for (int lane = 0; lane < 2; ++lane) {
                const Eigen::Vector3d &p = points[i + lane];
                Eigen::Vector3d q;
                const bool projected = arc.projectOnCircle(p, q);
                // Both ways must first agree on whether a projection exists. Without one the
                // lane's numbers are not compared.
                ASSERT_EQ(pair.projected[lane], projected) << k << ' ' << i << ' ' << lane;
                if (!projected)
                    continue;
                // Squares as products: the optimiser's compiler folds its pow(d, 2) into one, which
                // the tests' unoptimised code would not, and libm's pow may differ by a bit.
                const double dx = p.x() - q.x(), dy = p.y() - q.y(), dz = p.z() - q.z();
                const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                const Eigen::Vector3d local = arc.toLocal(q);
                ASSERT_TRUE(same(pair.distance[lane], distance)) << pair.distance[lane] << " vs " << distance;
                ASSERT_TRUE(same(pair.localX[lane], local.x())) << pair.localX[lane] << " vs " << local.x();
                ASSERT_TRUE(same(pair.localY[lane], local.y())) << pair.localY[lane] << " vs " << local.y();
                ++compared;
            }
        }
    }
    // 69 points make 68 pairs, so 300 arcs give at most 40800 lanes. The bound fails the test if
    // skipped arcs or points leave too few.
    EXPECT_GT(compared, 10000);
}
