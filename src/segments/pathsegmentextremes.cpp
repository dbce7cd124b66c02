// Derivative extremes of a segment's usable path and its velocity limits.
#include "base/mathconstants.h"
#include "segments/motionsolvers.h"
#include "segments/pathsegment.h"
#include "segments/planeaxes.h"
#include "segments/polyroots.h"
#include "segments/segmentslog.h"
#include "segments/turningrate.h"

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Finds how fast each of the six axes changes per unit of path length on a segment, and turns that
// into velocity, acceleration and jerk limits along the path. Extreme() picks a routine by segment
// type. It samples the first three derivatives at the ends and at stationary points, collects them
// in an Extremes object and stores the result in m_data. Each routine passes its first-order
// factors to limitStep, and any tighter bound for rotation following comes after that. init() runs
// Extreme() before it reads the stored extremes, then combines them with the axis maxima and the
// feed.
struct Extremes
{
    Vector6 min[3]; // orders 1, 2, 3
    Vector6 max[3];
    double largestFirst[6] = {0, 0, 0, 0, 0, 0};

    // Running extremes start at 0: the minimum never rises above 0, the maximum never below.
    void add(int order, int axis, double v)
    {
        // A single infinite or NaN sample would otherwise stay in the running extremes and spoil
        // the limits divided out of them later.
        if (!std::isfinite(v))
            return;
        double &lo = min[order - 1].at(axis);
        double &hi = max[order - 1].at(axis);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // Only the first order keeps a magnitude, because limitStep needs one unsigned factor per
        // axis: samples -3 and 2 give 3.
        if (order == 1)
            largestFirst[axis] = std::max(largestFirst[axis], std::fabs(v));
    }
};

// Local derivative vectors of R·(cos θ, sin θ) of orders 1..3 by path length (w = dθ/ds).
void circleDerivative(int order, double r, double theta, double w, double *x, double *y)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // By the chain rule each derivative by path length brings out one more factor w. With r = 10
    // and w = 0.1 the magnitudes are 1, 0.1 and 0.01 for orders 1 to 3. A negative w flips the
    // sign of the odd orders only.
    const double wk = std::pow(w, order);
    switch (order) {
    case 1:
        *x = -r * s * wk;
        *y = r * c * wk;
        break;
    case 2:
        *x = -r * c * wk;
        *y = -r * s * wk;
        break;
    default:
        *x = r * s * wk;
        *y = -r * c * wk;
        break;
    }
}

// The highest degree a root search here takes: d/ds |P'(s)|² of a blend quintic.
constexpr int kMaxRootDegree = PolyRoots::kMaxDegree;

// Real roots of a polynomial of degree at most kMaxRootDegree, given lowest power first, that
// lie strictly inside (0, end); their count is returned and they are written to out.
int rootsInside(const std::array<double, kMaxRootDegree + 1> &coefs, double end, double out[kMaxRootDegree])
{
    // Leading zeros are stripped so that the solver gets the true degree: {-2, 4, 0, ...} becomes
    // degree 1 with root 0.5. A constant or all-zero polynomial ends at degree 0 and reports no
    // roots.
    int degree = kMaxRootDegree;
    while (degree > 0 && coefs[static_cast<size_t>(degree)] == 0.0)
        --degree;
    // Written as a negated comparison so that a NaN end is rejected as well.
    if (degree < 1 || !(end > 0.0))
        return 0;
    for (double v : coefs) {
        if (!std::isfinite(v))
            return 0;
    }
    return PolyRoots::realRootsBetween(coefs.data(), degree, 0.0, end, out);
}

} // namespace

// An axis that moves f units per unit of path reaches its own maximum at a path value of maximum /
// f, and the smallest quotient wins. Axis maxima 1000 and 1500 with factors 0.5 and 1 give 2000
// and 1500, so 1500 is stored. If no axis has a positive factor, both limits stay at DBL_MAX.
void PathSegment::limitStep(const double factors[6])
{
    double accLim = DBL_MAX;
    double jerkLim = DBL_MAX;
    for (int i = 0; i < 6; ++i) {
        const double f = factors[i];
        // Skips axes that stand still, which would divide by zero, and NaN factors too.
        if (!(f > 0.0))
            continue;
        const double a = m_data->getAxisMaxAcc(i) / f;
        const double j = m_data->getAxisMaxJerk(i) / f;
        if (a > 0.0 && a < accLim)
            accLim = a;
        if (j > 0.0 && j < jerkLim)
            jerkLim = j;
    }
    m_data->setAccLim(accLim);
    m_data->setJerkLim(jerkLim);
}

// On a line every axis changes at a constant rate, column 0 of the geometry block, so minimum and
// maximum coincide and the second and third derivatives are zero.
void PathSegment::extremesStraight()
{
    const GeomBlock g = m_data->getGeomBlock();
    Vector6 rates;
    double factors[6];
    for (int i = 0; i < 6; ++i) {
        rates.at(i) = g(i, 0);
        // The first three factors are capped at 1, so a direction component slightly above 1
        // cannot push the path limit below the axis maximum. The other three are not direction
        // components and keep their size.
        factors[i] = i < 3 ? std::min(std::fabs(g(i, 0)), 1.0) : std::fabs(g(i, 0));
    }
    m_data->setMinSecondDeriv(Vector6());
    m_data->setMaxSecondDeriv(Vector6());
    m_data->setMinThirdDeriv(Vector6());
    m_data->setMaxThirdDeriv(Vector6());
    // For a thread the first-derivative extremes already held in m_data stay in place, and init
    // reads those.
    if (m_type != TP_G32_THREAD) {
        m_data->setMinFirstDeriv(rates);
        m_data->setMaxFirstDeriv(rates);
    }
    // Length of the XYZ direction: 1 for a unit vector, 0 when only the other axes move. init
    // divides the feed by it and substitutes 1 for 0.
    const double r = std::sqrt(g(0, 0) * g(0, 0) + g(1, 0) * g(1, 0) + g(2, 0) * g(2, 0));
    m_data->setRMax(r);
    m_data->setRMin(r);
    m_data->setMinAngleDeriv(Vector2());
    m_data->setMaxAngleDeriv(Vector2());
    limitStep(factors);
}

void PathSegment::extremesThread()
{
    extremesStraight();
}

void PathSegment::extremesArc()
{
    const double a0 = m_data->getStartAngle();
    const double a1 = m_data->getEndAngle();
    const double len = m_data->getLen();
    const double startCut = getStartCut();
    const double endCut = getEndCut();
    // The cuts are fractions of the whole sweep taken off each end. From 0 to π with both cuts at
    // 0.25, the range is π/4 to 3π/4.
    const double theta1 = a0 + startCut * (a1 - a0);
    const double theta2 = a1 - endCut * (a1 - a0);
    // Radians per unit of path length, signed by the direction of the sweep. A zero length gives w
    // = 0, which makes all the circle derivatives zero instead of dividing by zero.
    const double w = len != 0.0 ? (a1 - a0) / len : 0.0;
    const double r = m_data->getRadius();
    int first = 0;
    int second = 1;
    int third = 2;
    planeAxes(m_data->getPlane(), &first, &second, &third);
    // Sine and cosine peak only at multiples of π/2, so the two ends and those multiples are
    // enough to find the extremes. For π/4 to 3π/4, k starts at 1 and adds just π/2.
    std::vector<double> candidates{theta1, theta2};
    const double lo = std::min(theta1, theta2);
    const double hi = std::max(theta1, theta2);
    // The sweep can run either way, hence the sorted bounds. The finite check and the span limit
    // keep the loop from running endlessly or filling the vector with a huge number of angles.
    if (std::isfinite(lo) && std::isfinite(hi) && hi - lo < 1e6) {
        // Every multiple of π/2 in the range.
        for (double k = std::ceil(lo / (kPi / 2)); k * (kPi / 2) <= hi; k += 1.0)
            candidates.push_back(k * (kPi / 2));
    }
    Extremes e;
    const double k0 = m_data->getHelixCoef().value(0);
    for (double theta : candidates) {
        for (int order = 1; order <= 3; ++order) {
            double x = 0.0;
            double y = 0.0;
            circleDerivative(order, r, theta, w, &x, &y);
            e.add(order, first, x);
            e.add(order, second, y);
            // The axis normal to the plane advances k0 per radian, so its rate by path length is
            // the constant k0 * w and its higher derivatives are zero.
            e.add(order, third, order == 1 ? k0 * w : 0.0);
        }
    }
    const GeomBlock g = m_data->getGeomBlock();
    // The remaining axes change linearly along the arc, so they add to the first order only.
    for (int i = 3; i < 6; ++i)
        e.add(1, i, g(i, 0));
    m_data->setMinFirstDeriv(e.min[0]);
    m_data->setMaxFirstDeriv(e.max[0]);
    m_data->setMinSecondDeriv(e.min[1]);
    m_data->setMaxSecondDeriv(e.max[1]);
    m_data->setMinThirdDeriv(e.min[2]);
    m_data->setMaxThirdDeriv(e.max[2]);
    m_data->setRMin(1.0);
    m_data->setRMax(1.0);
    Vector2 angle;
    if (m_data->getPlane() == 0) {
        const double sMax = getSMax();
        angle.at(0) = sMax > 0.0 ? getAngleDir() / sMax : 0.0;
    }
    m_data->setMinAngleDeriv(angle);
    m_data->setMaxAngleDeriv(angle);
    double factors[6];
    for (int i = 0; i < 6; ++i)
        factors[i] = i < 3 ? std::min(e.largestFirst[i], 1.0) : std::fabs(g(i, 0));
    limitStep(factors);
    // A path acceleration a on radius r turns the direction at a / r, which axis 3 has to follow:
    // a maximum of 50 on radius 10 allows 500. This must come after limitStep, which overwrites
    // the acceleration limit.
    if (isRotFollow() && m_data->getPlane() == 0 && r > 0.0)
        m_data->setAccLim(std::min(getAccLim(), m_data->getAxisMaxAcc(3) * r));
}

// Works like the plane arc, but with angles counted from 0 in the arc's own frame; the derivative
// vectors are then rotated into world axes by m.
void PathSegment::extremesFreeArc()
{
    const double sweep = m_data->getSweep();
    const double len = m_data->getLen();
    const double theta1 = getStartCut() * sweep;
    const double theta2 = sweep - getEndCut() * sweep;
    const double w = len != 0.0 ? sweep / len : 0.0;
    const double r = m_data->getRadius();
    const RotationMatrix m = m_data->getToWorld();
    std::vector<double> candidates{theta1, theta2};
    auto addSteps = [&](double start) {
        if (!std::isfinite(start) || !std::isfinite(theta2))
            return;
        // The tangent repeats every π, so stepping by π visits the further stationary angles. The
        // start may lie before theta1, so such values are passed over, and the ends are already
        // candidates. An infinite theta2 would never end this loop, hence the check above.
        for (double t = start; t < theta2; t += kPi) {
            if (t > theta1)
                candidates.push_back(t);
        }
    };
    // World axis i follows r * (a cos θ + b sin θ) about the centre. With a and b both nonzero,
    // its derivatives peak where tan θ is b / a or -a / b; for a = b these are π/4 and -π/4.
    for (int i = 0; i < 3; ++i) {
        const double a = m(i, 0);
        const double b = m(i, 1);
        if (a != 0.0)
            addSteps(std::atan(b / a));
        if (b != 0.0)
            addSteps(std::atan(-a / b));
    }
    Extremes e;
    for (double theta : candidates) {
        for (int order = 1; order <= 3; ++order) {
            double x = 0.0;
            double y = 0.0;
            circleDerivative(order, r, theta, w, &x, &y);
            const Eigen::Vector3d v = m * Eigen::Vector3d(x, y, 0.0);
            for (int i = 0; i < 3; ++i)
                e.add(order, i, v(i));
        }
    }
    const GeomBlock g = m_data->getGeomBlock();
    for (int i = 3; i < 6; ++i)
        e.add(1, i, g(i, 0));
    m_data->setMinFirstDeriv(e.min[0]);
    m_data->setMaxFirstDeriv(e.max[0]);
    m_data->setMinSecondDeriv(e.min[1]);
    m_data->setMaxSecondDeriv(e.max[1]);
    m_data->setMinThirdDeriv(e.min[2]);
    m_data->setMaxThirdDeriv(e.max[2]);
    m_data->setRMin(1.0);
    m_data->setRMax(1.0);
    Vector2 angle;
    const double sMax = getSMax();
    angle.at(0) = sMax > 0.0 ? getAngleDir() / sMax : 0.0;
    m_data->setMinAngleDeriv(angle);
    m_data->setMaxAngleDeriv(angle);
    double factors[6];
    for (int i = 0; i < 6; ++i)
        factors[i] = i < 3 ? std::min(e.largestFirst[i], 1.0) : std::fabs(g(i, 0));
    limitStep(factors);
    if (isRotFollow() && r > 0.0)
        m_data->setAccLim(std::min(getAccLim(), m_data->getAxisMaxAcc(3) * r));
}

// Each axis is a quintic in path length, with coefficients stored highest power first. Every
// derivative order is evaluated at both ends and at the interior roots of the next order.
void PathSegment::extremesBlend()
{
    const PolyCoefs c = m_data->getPolyCoefs();
    const double len = m_data->getLen();
    Extremes e;
    double d1[3][5] = {}; // first-derivative polynomials of X, Y, Z, lowest power first
    for (int i = 0; i < 6; ++i) {
        // Derivative polynomials of orders 1..4, highest power first, as solveCubic takes them.
        const double c5 = c(i, 0), c4 = c(i, 1), c3 = c(i, 2), c2 = c(i, 3), c1 = c(i, 4);
        const double first[5] = {5 * c5, 4 * c4, 3 * c3, 2 * c2, c1};
        const double secondD[4] = {20 * c5, 12 * c4, 6 * c3, 2 * c2};
        const double thirdD[3] = {60 * c5, 24 * c4, 6 * c3};
        const double fourth[2] = {120 * c5, 24 * c4};
        auto eval = [](const double *p, int n, double s) {
            double v = 0.0;
            for (int k = 0; k < n; ++k)
                v = v * s + p[k];
            return v;
        };
        // Stationary points of order k are the roots of order k + 1.
        const std::array<double, 3> roots[3] = {
                solveCubic(secondD[0], secondD[1], secondD[2], secondD[3]),
                solveCubic(0.0, thirdD[0], thirdD[1], thirdD[2]),
                solveCubic(0.0, 0.0, fourth[0], fourth[1]),
        };
        const double *polys[3] = {first, secondD, thirdD};
        const int sizes[3] = {5, 4, 3};
        for (int order = 1; order <= 3; ++order) {
            // Five slots are enough: the two ends and at most three roots of a cubic.
            double candidates[5] = {0.0, len};
            int count = 2;
            for (double r : roots[order - 1]) {
                if (std::isfinite(r) && r > 0.0 && r < len)
                    candidates[count++] = r;
            }
            // For example, 3s² - s³ over length 2 has the first derivative 6s - 3s². It is 0 at
            // both ends, and only the root s = 1 of the second derivative reveals the maximum 3.
            for (int k = 0; k < count; ++k)
                e.add(order, i, eval(polys[order - 1], sizes[order - 1], candidates[k]));
        }
        if (i < 3) {
            const double d[5] = {c1, 2 * c2, 3 * c3, 4 * c4, 5 * c5};
            std::copy(d, d + 5, d1[i]);
        }
    }
    m_data->setMinFirstDeriv(e.min[0]);
    m_data->setMaxFirstDeriv(e.max[0]);
    m_data->setMinSecondDeriv(e.min[1]);
    m_data->setMaxSecondDeriv(e.max[1]);
    m_data->setMinThirdDeriv(e.min[2]);
    m_data->setMaxThirdDeriv(e.max[2]);

    // The largest XYZ speed factor |P'(s)|: at the ends and where d/ds |P'(s)|² vanishes.
    double speed2[9] = {};
    // Multiplies each derivative quartic by itself and sums over X, Y and Z. The powers a and b
    // meet at index a + b, so 1 + 2s contributes 1 + 4s + 4s².
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 5; ++b)
                speed2[a + b] += d1[i][a] * d1[i][b];
    // When X, Y and Z do not move at all, rMax stays 1, so init has no zero to divide the feed by.
    bool moving = false;
    for (double v : speed2)
        moving = moving || v != 0.0;
    double rMax = 1.0;
    if (moving) {
        std::array<double, kMaxRootDegree + 1> derivative{};
        // The highest index written is 7, so kMaxRootDegree must be at least 7.
        for (int k = 1; k < 9; ++k)
            derivative[static_cast<size_t>(k - 1)] = k * speed2[k];
        auto value = [&](double s) {
            double v = 0.0;
            for (int k = 8; k >= 0; --k)
                v = v * s + speed2[k];
            return v;
        };
        // The square has its maximum at the same place as the speed factor itself, so the root is
        // taken once at the end.
        double best = std::max(value(0.0), value(len));
        double roots[kMaxRootDegree];
        const int count = rootsInside(derivative, len, roots);
        for (int i = 0; i < count; ++i)
            best = std::max(best, value(roots[i]));
        rMax = std::sqrt(best);
    }
    m_data->setRMin(rMax);
    m_data->setRMax(rMax);

    const double angleDir = getAngleDir();
    // For an angle within 1e-10 of 0 or ±π this block is skipped and the angle extremes keep the
    // values m_data already holds, which are still read further down.
    if (isRotFollow() && std::fabs(angleDir) > 1e-10 && std::fabs(std::fabs(angleDir) - kPi) > 1e-10) {
        const double sMax = getSMax();
        Vector2 lo;
        Vector2 hi;
        for (int kind = 1; kind <= 2; ++kind) {
            QList<double> at = blendTurningRateRoots(*this, kind - 1);
            at << 0.0 << sMax;
            for (double s : at) {
                const double v = blendTurningRate(*this, s, kind);
                if (!std::isfinite(v))
                    continue;
                // Slot 0 is later used by init as a bound on velocity, slot 1 as a bound on
                // acceleration. Both ranges include 0.
                lo.at(kind - 1) = std::min(lo.value(kind - 1), v);
                hi.at(kind - 1) = std::max(hi.value(kind - 1), v);
            }
        }
        m_data->setMinAngleDeriv(lo);
        m_data->setMaxAngleDeriv(hi);
    }
    double factors[6];
    for (int i = 0; i < 6; ++i)
        factors[i] = i < 3 ? std::min(e.largestFirst[i], 1.0) : e.largestFirst[i];
    limitStep(factors);
    if (isRotFollow()) {
        const double t = std::max(std::fabs(getMinAngleDeriv().value(0)), std::fabs(getMaxAngleDeriv().value(0)));
        // Axis 3 turns t per unit of path, so its maximum divided by t bounds the path
        // acceleration; t = 0 means no bound. It follows limitStep for the same reason as on the
        // arcs.
        if (t != 0.0)
            m_data->setAccLim(std::min(getAccLim(), m_data->getAxisMaxAcc(3) / t));
    }
}

// Runs once per segment: after the flag is set, a change to geometry or cuts has no effect on the
// extremes until the flag is cleared. An unknown type returns before the flag is set, so the next
// call tries again.
void PathSegment::Extreme()
{
    if (isExtremesDone())
        return;
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
        extremesStraight();
        break;
    case TP_ARC_FEED:
        extremesArc();
        break;
    case TP_POLY_BLEND:
        extremesBlend();
        break;
    case TP_ARC_FREE_FEED:
        extremesFreeArc();
        break;
    case TP_G32_THREAD:
        extremesThread();
        break;
    default:
        qCDebug(lcSegments) << "TrajectoryPlanner::Extreme: Unknown segment type!" << m_type;
        return;
    }
    setExtremesDone(true);
}

// Returns the stored exec value for empty and purely rotating segments, a shorter cut length for a
// blend that could run faster, and otherwise -1.
double PathSegment::init(double feedFactor, bool scaleRapids, double cutLen)
{
    if (m_type == TP_EMPTY)
        return m_data->getExecValue();
    const double vel3 = m_data->getAxisMaxVel(3);
    const double acc3 = m_data->getAxisMaxAcc(3);
    if (m_type == TP_ROTATE) {
        setVLimit(vel3);
        setAccLim(acc3);
        setJerkLim(m_data->getAxisMaxJerk(3));
        return m_data->getExecValue();
    }
    // A thread runs at its programmed feed whatever the override is.
    if (m_type == TP_G32_THREAD)
        feedFactor = 1.0;
    // A factor that is not a number stops the move like a factor of 0 would.
    if (std::isnan(feedFactor))
        feedFactor = 0.0;
    Extreme();

    const bool rotFollow = isRotFollow();
    const Vector6 maxFirst = getMaxFirstDeriv();
    const Vector6 minFirst = getMinFirstDeriv();
    const Vector6 maxSecond = getMaxSecondDeriv();
    const Vector6 minSecond = getMinSecondDeriv();
    const Vector6 maxThird = getMaxThirdDeriv();
    const Vector6 minThird = getMinThirdDeriv();
    double hV = 0.0, hA = 0.0, hJ = 0.0, hR = 0.0;
    bool anyV = false, anyA = false, anyJ = false, anyR = false;
    auto add = [](double entry, double &low, bool &any) {
        if (std::isnan(entry))
            return;
        // The flag marks the first entry; without it the initial 0 would win every minimum.
        low = any ? std::min(low, entry) : entry;
        any = true;
    };
    for (int j = 0; j < 6; ++j) {
        const double vel = m_data->getAxisMaxVel(j);
        const double acc = m_data->getAxisMaxAcc(j);
        const double jerk = m_data->getAxisMaxJerk(j);
        // Clamping at 0 sorts a rate by its sign. A line stores -0.5 as both minimum and maximum;
        // here mx1 becomes 0 and only mn1 yields a bound.
        const double mx1 = std::max(maxFirst.value(j), 0.0);
        const double mn1 = std::min(minFirst.value(j), 0.0);
        const double mx2 = std::max(maxSecond.value(j), 0.0);
        const double mn2 = std::min(minSecond.value(j), 0.0);
        const double mx3 = std::max(maxThird.value(j), 0.0);
        const double mn3 = std::min(minThird.value(j), 0.0);
        // At constant path velocity v an axis sees f'·v, f''·v² and f'''·v³, hence the plain
        // quotient, square root and cube root. With f'' = 0.1 and a maximum acceleration of 1000,
        // v may reach 100.
        if (mx1 != 0.0)
            add(vel / mx1, hV, anyV);
        if (mn1 != 0.0)
            add(vel / std::fabs(mn1), hV, anyV);
        if (mx2 != 0.0)
            add(std::sqrt(acc / mx2), hA, anyA);
        if (mn2 != 0.0)
            add(std::sqrt(acc / std::fabs(mn2)), hA, anyA);
        if (mx3 != 0.0)
            add(std::cbrt(jerk / mx3), hJ, anyJ);
        if (mn3 != 0.0)
            add(std::cbrt(jerk / std::fabs(mn3)), hJ, anyJ);
    }
    const Vector2 maxAngle = getMaxAngleDeriv();
    const Vector2 minAngle = getMinAngleDeriv();
    if (rotFollow) {
        if (maxAngle.value(0) != 0.0)
            add(vel3 / maxAngle.value(0), hR, anyR);
        if (minAngle.value(0) != 0.0)
            add(vel3 / std::fabs(minAngle.value(0)), hR, anyR);
        if (maxAngle.value(1) != 0.0)
            add(std::sqrt(acc3 / maxAngle.value(1)), hR, anyR);
        if (minAngle.value(1) != 0.0)
            add(std::sqrt(acc3 / std::fabs(minAngle.value(1))), hR, anyR);
    }
    double vGeom = DBL_MAX;
    // A value of 0 stands for no bound and is skipped. If none is positive, vGeom stays at
    // DBL_MAX.
    for (double h : {hV, hA, hJ, hR}) {
        if (h > 0.0 && h < vGeom)
            vGeom = h;
    }

    const double feed = m_data->getFeed();
    // A factor of practically 0 gives a tiny velocity rather than 0.
    const double fv = feedFactor < 1e-10 ? 1e-12 : feed * feedFactor;
    double rMax = getRMax();
    if (rMax == 0.0) {
        qCWarning(lcSegments) << "Rmax == 0";
        rMax = 1.0;
    }
    // A feed of 0 stays 0: such a move is refused when it is built and is never given a creeping
    // velocity here.
    double vL = 0.0;
    // A rapid ignores the feed and runs at the geometric limit. Its factor is capped at 1, so an
    // override above 100 % cannot exceed that limit, and a factor near 0 slows it even when rapids
    // are not scaled. Other moves divide by rMax: a feed of 100 with rMax 1.25 gives 80.
    if (m_type == TP_STRAIGHT_TRAVERSE)
        vL = (scaleRapids || feedFactor < 1e-10) ? vGeom * std::min(feedFactor, 1.0) : vGeom;
    else
        vL = std::min(fv / rMax, vGeom);
    if (rotFollow) {
        const double r1 = std::max(maxAngle.value(0), 0.0);
        const double r2 = std::min(minAngle.value(0), 0.0);
        const double r3 = std::max(maxAngle.value(1), 0.0);
        const double r4 = std::min(minAngle.value(1), 0.0);
        // Unlike the search above, this also accepts a bound of 0: if axis 3 has no velocity but
        // must turn, vL becomes 0.
        auto lower = [&](double bound) {
            vL = std::min(vL, bound);
            vGeom = std::min(vGeom, bound);
        };
        if (r1 != 0.0)
            lower(vel3 / r1);
        if (r2 != 0.0)
            lower(vel3 / std::fabs(r2));
        if (r3 != 0.0)
            lower(std::sqrt(acc3 / r3));
        if (r4 != 0.0)
            lower(std::sqrt(acc3 / std::fabs(r4)));
    }
    // A feed that is NaN passes through the minimum and is caught here.
    if (std::isnan(vL))
        vL = 0.0;
    m_data->setVLimitNoFeed(vGeom);
    setVLimit(vL);
    // planPhases takes this value as its velocity cap and then overwrites it with the peak it
    // reached, so it is set back to the full limit here.
    setVMax(vL);

    if (m_type == TP_POLY_BLEND && feed > 0.0 && hA > 0.0 && hJ > 0.0 && (hR > 0.0 || !rotFollow)) {
        const double rR = hR / vL;
        const double rA = hA / vL;
        const double rJ = hJ / vL;
        if ((rR > 1.0 || !rotFollow) && rA > 1.0 && rJ > 1.0) {
            // The ratios tell how far the geometric bounds lie above the planned velocity. With
            // cutLen 2, rA = 2 and rJ = 3 the result is 0.5; when rotation is followed with rR =
            // 2.5 it rises to 0.8.
            double x = std::min(cutLen / (rA * rA), cutLen / rJ);
            if (rotFollow)
                x = std::max(x, cutLen / rR);
            if (cutLen > x)
                return x;
        }
    }
    return -1.0;
}
