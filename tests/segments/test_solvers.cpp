#include "segments/motionsolvers.h"
#include "segments/polyroots.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace MotionSolvers;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> finiteSorted(const std::array<double, 3> &r)
{
    std::vector<double> out;
    for (double v : r) {
        if (std::isfinite(v))
            out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Walks the four phases: each starts where the previous ended, the change ends at vT with zero
// acceleration, no phase runs backwards in time, the peak stays within A, and the distances are
// those of the motion.
void expectConsistent(const VelocityChange &c, double aS, double vS, double vT, double A, double J, const char *what)
{
    const double times[4] = {c.time1, c.time2, c.time3, c.time4};
    const double dists[4] = {c.dist1, c.dist2, c.dist3, c.dist4};
    const double jerks[4] = {c.jerk1, c.jerk2, 0.0, c.jerk4};
    const double startAcc[4] = {aS, c.acc2, c.acc3, c.acc4};
    const double startVel[4] = {vS, c.vel2, c.vel3, c.vel4};
    const double scaleV = std::max({1.0, std::fabs(vS), std::fabs(vT)});
    for (int i = 0; i < 4; ++i) {
        const double t = times[i];
        EXPECT_GE(t, -1e-12) << what << " phase " << i + 1;
        const double a1 = startAcc[i] + jerks[i] * t;
        const double v1 = startVel[i] + startAcc[i] * t + jerks[i] * t * t / 2;
        const double d = startVel[i] * t + startAcc[i] * t * t / 2 + jerks[i] * t * t * t / 6;
        EXPECT_NEAR(d, dists[i], 1e-9 * std::max(1.0, std::fabs(d))) << what << " phase " << i + 1;
        EXPECT_LE(std::fabs(jerks[i]), J * (1 + 1e-12)) << what;
        EXPECT_LE(std::fabs(startAcc[i]), std::max(A, std::fabs(aS)) * (1 + 1e-9)) << what;
        if (i < 3) {
            EXPECT_NEAR(a1, startAcc[i + 1], 1e-7 * std::max(1.0, A)) << what << " acc after phase " << i + 1;
            EXPECT_NEAR(v1, startVel[i + 1], 1e-9 * scaleV) << what << " vel after phase " << i + 1;
        } else {
            EXPECT_NEAR(a1, 0.0, 1e-7 * std::max(1.0, A)) << what;
            EXPECT_NEAR(v1, vT, 1e-9 * scaleV) << what;
        }
    }
}

} // namespace

TEST(Solvers, CubicExamples)
{
    EXPECT_EQ(solveCubic(0, 0, 0, 5), (std::array<double, 3>{kInf, kInf, kInf}));
    EXPECT_EQ(solveCubic(0, 0, 2, -6), (std::array<double, 3>{3, kInf, kInf}));
    EXPECT_EQ(solveCubic(0, 1, 0, 1), (std::array<double, 3>{kInf, kInf, kInf}));
    EXPECT_EQ(solveCubic(0, 1, -3, 2), (std::array<double, 3>{1, 2, kInf}));
    const std::vector<double> three = finiteSorted(solveCubic(1, -6, 11, -6));
    ASSERT_EQ(three.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(three[i], i + 1, 1e-12);
    const auto triple = solveCubic(1, -6, 12, -8); // (t - 2)³
    EXPECT_NEAR(triple[0], 2.0, 1e-12);
    EXPECT_EQ(triple[1], kInf);
    EXPECT_EQ(triple[2], kInf);
    // One real root (Cardano): t³ + t + 1.
    const std::vector<double> one = finiteSorted(solveCubic(1, 0, 1, 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0] * one[0] * one[0] + one[0] + 1, 0.0, 1e-12);
}

// Random cubics with known real roots: every root is found (to the conditioning of the problem).
TEST(Solvers, CubicFindsKnownRoots)
{
    QRandomGenerator rng(8);
    for (int k = 0; k < 300; ++k) {
        const double r[3]
                = {rng.generateDouble() * 20 - 10, rng.generateDouble() * 20 - 10, rng.generateDouble() * 20 - 10};
        const double s = rng.generateDouble() * 4 + 0.5;
        const auto got = solveCubic(s, -s * (r[0] + r[1] + r[2]), s * (r[0] * r[1] + r[0] * r[2] + r[1] * r[2]),
                                    -s * r[0] * r[1] * r[2]);
        for (double root : r) {
            double best = kInf;
            for (double g : got)
                best = std::min(best, std::fabs(g - root));
            EXPECT_LT(best, 1e-4) << k;
        }
    }
}

TEST(Solvers, RelCompare)
{
    struct Case
    {
        double x, ref;
        int kind;
        bool expected;
    } cases[] = {
            {0, 0, 1, true},           {1e-9, 0, 1, false},    {-1e-9, 0, 1, false},     {100.09, 100, 1, true},
            {100.11, 100, 1, false},   {99.91, 100, 1, true},  {99.89, 100, 0, false},   {99.91, 100, 0, true},
            {100.11, 100, 2, false},   {100.09, 100, 2, true}, {-100.09, -100, 1, true}, {-99.89, -100, 2, false},
            {-100.11, -100, 0, false}, {5, 5, 3, false},       {5, 5, -1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(relCompare(c.x, c.ref, c.kind), c.expected) << c.x << " " << c.ref << " " << c.kind;
}

TEST(Solvers, VelocityChangeEdgeCases)
{
    // No change at all.
    const VelocityChange none = velocityChangeProfile(0, 5, 5, 100, 1000);
    EXPECT_EQ(none.totalTime(), 0.0);
    EXPECT_EQ(none.totalDist(), 0.0);
    // vT exactly the settled velocity: only the settle phase.
    const double g = settledVelocity(10, 5, 1000);
    const VelocityChange settle = velocityChangeProfile(10, 5, g, 100, 1000);
    EXPECT_NEAR(settle.time1, 0.01, 1e-15);
    EXPECT_EQ(settle.time2 + settle.time3 + settle.time4, 0.0);
    EXPECT_NEAR(settle.vel2, g, 1e-15);
    EXPECT_DOUBLE_EQ(settledVelocity(-10, 5, 1000), 5 - 0.05);
}

// Every change of the four cases over random inputs is a continuous jerk-limited motion.
TEST(Solvers, VelocityChangesAreContinuous)
{
    QRandomGenerator rng(21);
    for (int k = 0; k < 2000; ++k) {
        const double A = 10 + rng.generateDouble() * 2000;
        const double J = 100 + rng.generateDouble() * 50000;
        const double aS = (rng.generateDouble() * 2 - 1) * A;
        const double vS = rng.generateDouble() * 200;
        const double vT = rng.generateDouble() * 200;
        expectConsistent(velocityChangeProfile(aS, vS, vT, A, J), aS, vS, vT, A, J, "random change");
    }
}

TEST(Solvers, JerkProfileReachesExactlyTheDistance)
{
    QRandomGenerator rng(4);
    int found = 0;
    for (int k = 0; k < 500; ++k) {
        const double A = 50 + rng.generateDouble() * 1000;
        const double J = 500 + rng.generateDouble() * 20000;
        const double vS = rng.generateDouble() * 100;
        const double aS = (rng.generateDouble() * 2 - 1) * A * 0.5;
        const double L = 0.01 + rng.generateDouble() * 50;
        for (int mode : {1, -1}) {
            const double v = solveJerkProfile(aS, vS, mode, A, J, L);
            if (isNoResult(v))
                continue;
            ++found;
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_TRUE(relCompare(velocityChangeProfile(aS, vS, v, A, J).totalDist(), L, 1))
                    << "mode " << mode << " k " << k;
            if (mode == 1) {
                EXPECT_GE(v, settledVelocity(aS, vS, J) - kVelocitySlack);
            }
        }
    }
    EXPECT_GT(found, 500);
    // Braking from a strong start acceleration needs more than a micrometre.
    EXPECT_TRUE(isNoResult(solveJerkProfile(100, 10, -1, 100, 1000, 0.001)));
}

TEST(Solvers, PeakVelocityCoversTheLength)
{
    // From a settled start, and from one still accelerating or braking (the peak search then
    // solves the quartics of its general case).
    for (const bool moving : {false, true}) {
        QRandomGenerator rng(moving ? 23 : 9);
        int found = 0;
        const int tries = moving ? 2000 : 500;
        for (int k = 0; k < tries; ++k) {
            const double A = 50 + rng.generateDouble() * 1000;
            const double J = 500 + rng.generateDouble() * 20000;
            const double aS = moving ? (rng.generateDouble() * 2 - 1) * A : 0.0;
            const double vS = rng.generateDouble() * 50;
            const double vT = rng.generateDouble() * 50;
            const double L = 0.01 + rng.generateDouble() * 100;
            const double u = solvePeakVelocity(aS, vS, vT, A, J, L);
            if (isNoResult(u))
                continue;
            ++found;
            ASSERT_TRUE(std::isfinite(u)) << k;
            const double total = velocityChangeProfile(aS, vS, u, A, J).totalDist()
                                 + velocityChangeProfile(0, u, vT, A, J).totalDist();
            EXPECT_TRUE(relCompare(total, L, 1)) << k << " moving " << moving << " u " << u;
        }
        EXPECT_GT(found, moving ? 1000 : 300) << moving;
    }
    // Slowing from 100 to 0 needs far more than 1 mm at these limits: no peak at all.
    EXPECT_TRUE(isNoResult(solvePeakVelocity(0, 100, 0, 100, 1000, 1.0)));
}

TEST(Solvers, RealRootsBetweenFindsEveryRealRootInside)
{
    // Coefficients lowest power first of the product of (x - r) over the roots and, for the
    // cases without four real roots, a factor without real roots.
    auto product = [](const std::vector<double> &roots, bool quadratic) {
        std::vector<double> c{1.0};
        auto times = [&c](const std::vector<double> &f) {
            std::vector<double> r(c.size() + f.size() - 1, 0.0);
            for (size_t i = 0; i < c.size(); ++i)
                for (size_t j = 0; j < f.size(); ++j)
                    r[i + j] += c[i] * f[j];
            c = r;
        };
        for (double r : roots)
            times({-r, 1.0});
        if (quadratic)
            times({2.0, 0.0, 1.0}); // x² + 2
        return c;
    };
    struct Case
    {
        std::vector<double> roots;
        bool quadratic;
        double lo, hi;
        std::vector<double> expected;
    };
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
            {{-3, -1, 2, 5}, false, -10, 10, {-3, -1, 2, 5}},
            {{-3, -1, 2, 5}, false, -2, 4, {-1, 2}},     // only those inside
            {{-3, -1, 2, 5}, false, 2, 5, {}},           // the ends are not inside
            {{1e-6, 1e8}, true, -1e9, 1e9, {1e-6, 1e8}}, // far apart in size
            {{}, true, -100, 100, {}},                   // x² + 2 has none
            {{0.5}, false, 0, 1, {0.5}},                 // linear
            {{-2, 0.25, 0.5, 0.75, 1.5, 2, 3}, false, -5, 5, {-2, 0.25, 0.5, 0.75, 1.5, 2, 3}},
            // Brackets far wider than their roots, across zero, up to the largest doubles.
            {{-1e-9, 2e-9, 3}, false, -1e300, 1e300, {-1e-9, 2e-9, 3}},
            {{-7, 1e-12, 0.004, 5e5}, false, -1e12, 1e12, {-7, 1e-12, 0.004, 5e5}},
            {{1, 2, 3}, false, 0, kInf, {1, 2, 3}}, // infinite ends
            {{1, 2, 3}, false, -kInf, kInf, {1, 2, 3}},
            {{1, 2, 3}, false, kNaN, 5, {}},   // an end that is not a number: none
            {{0.0, 2}, true, -1, 4, {0.0, 2}}, // a root at zero, where a split of the bracket lands
            // Quadratics by formula: both signs of the leading coefficient, ends excluded.
            {{-3, 1e-8}, false, -10, 10, {-3, 1e-8}},
            {{-3, 1e-8}, false, -3, 10, {1e-8}},
            // Two roots a hair either side of a turning point, where the polynomial is nearly flat.
            {{-3, 1 - 1e-6, 1 + 1e-6}, false, -10, 10, {-3, 1 - 1e-6, 1 + 1e-6}},
    };
    for (const Case &c : cases) {
        const std::vector<double> coefs = product(c.roots, c.quadratic);
        double out[PolyRoots::kMaxDegree] = {};
        const int n = PolyRoots::realRootsBetween(coefs.data(), static_cast<int>(coefs.size()) - 1, c.lo, c.hi, out);
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << coefs.size() - 1 << " roots from " << c.lo;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], c.expected[static_cast<size_t>(i)], 1e-9 * std::max(1.0, std::fabs(out[i])));
    }
    // A coefficient that is not a number or infinite gives no roots, and the search ends.
    const double spoiled[][5]
            = {{kNaN, 11, -6, 1, 0.5}, {-6, kNaN, -6, 1, 0.5}, {-6, 11, kInf, 1, 0.5}, {-6, 11, -6, 1, -kInf}};
    for (const auto &c : spoiled) {
        double out[4] = {};
        EXPECT_EQ(PolyRoots::realRootsBetween(c, 4, -10, 10, out), 0) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(PolyRoots::realRootsBetween(c, 2, -10, 10, out), 0) << c[0] << " " << c[1] << " " << c[2];
    }
    // Generated quartics with four real roots of any size and sign, scaled: all four are found,
    // ascending, to nearly full precision.
    QRandomGenerator rng(17);
    for (int k = 0; k < 2000; ++k) {
        std::vector<double> roots;
        for (int i = 0; i < 4; ++i)
            roots.push_back((rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-3, 6)));
        std::sort(roots.begin(), roots.end());
        if (roots[1] - roots[0] < 1e-3 * std::fabs(roots[0]) || roots[2] - roots[1] < 1e-3 * std::fabs(roots[1])
            || roots[3] - roots[2] < 1e-3 * std::fabs(roots[2]))
            continue; // nearly double: conditioning, not the search, sets the precision
        std::vector<double> c = product(roots, false);
        const double scale = std::pow(10.0, rng.bounded(-6, 7));
        for (double &v : c)
            v *= scale;
        double out[4] = {};
        ASSERT_EQ(PolyRoots::realRootsBetween(c.data(), 4, -2e6, 2e6, out), 4) << k;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], roots[static_cast<size_t>(i)], 1e-7 * std::max(1.0, std::fabs(roots[3]))) << k;
    }
}

TEST(Solvers, FitVelocityChange)
{
    bool ok = true;
    const VelocityChange empty = fitVelocityChange(0.0005, 10, 10.000001, 100, 1000, 5, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(empty.totalDist(), 0.0);
    EXPECT_EQ(empty.vel4, 10.000001);

    QRandomGenerator rng(31);
    int fitted = 0;
    for (int k = 0; k < 500; ++k) {
        const double A = 50 + rng.generateDouble() * 1000;
        const double J = 500 + rng.generateDouble() * 20000;
        const double vS = rng.generateDouble() * 50;
        const double vT = rng.generateDouble() * 50;
        const double full = velocityChangeProfile(0, vS, vT, A, J).totalDist();
        const double L = full * (1.0 + rng.generateDouble() * 0.5);
        ok = true;
        const VelocityChange c = fitVelocityChange(0, vS, vT, A, J, L, ok);
        if (!ok)
            continue;
        ++fitted;
        EXPECT_TRUE(relCompare(c.totalDist(), L, 1)) << k;
        EXPECT_LE(std::fabs(c.acc3), A * (1 + 1e-9)) << k;
        expectConsistent(c, 0, vS, vT, A, J, "fitted change");
    }
    EXPECT_GT(fitted, 100);
}
