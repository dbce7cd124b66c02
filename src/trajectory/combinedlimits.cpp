/*
 * Lowers a segment's path limits until the summed axis terms fit, in a fixed order: velocity
 * first, then acceleration from that velocity, then jerk from both. Changing the order would
 * compute a bound from a value that is still to be lowered. The segment's own init has to come
 * first, since the tightening starts from its limits and derivative extremes.
 */
#include "trajectory/combinedlimits.h"

#include "segments/pathsegment.h"
#include "trajectory/trajectorylog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Share of an axis's acceleration and jerk that the velocity may use for the centripetal terms,
// and share of the remaining jerk left to the coupling of velocity and path acceleration.
constexpr double kCentripetalShare = 0.5;
constexpr double kCouplingShare = 0.5;

// The largest absolute value within a range: -3 to 2 gives 3.
double magnitude(double a, double b)
{
    return std::max(std::fabs(a), std::fabs(b));
}

} // namespace

void applyCombinedAxisLimits(PathSegment &segment)
{
    switch (segment.getType()) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_ARC_FEED:
    case TP_POLY_BLEND:
    case TP_ARC_FREE_FEED:
    case TP_G32_THREAD:
        break;
    default:
        return;
    }
    // Without computed extremes there is nothing to bound the terms with, so the limits stay as
    // init left them.
    if (!segment.isExtremesDone())
        return;
    const MaxMotionValues m = segment.getMaxMotionValues();
    const Vector6 min1 = segment.getMinFirstDeriv();
    const Vector6 max1 = segment.getMaxFirstDeriv();
    const Vector6 min2 = segment.getMinSecondDeriv();
    const Vector6 max2 = segment.getMaxSecondDeriv();
    const Vector6 min3 = segment.getMinThirdDeriv();
    const Vector6 max3 = segment.getMaxThirdDeriv();
    double f1[6];
    double f2[6];
    double f3[6];
    bool curved = false;
    for (int i = 0; i < 6; ++i) {
        f1[i] = magnitude(min1.value(i), max1.value(i));
        f2[i] = magnitude(min2.value(i), max2.value(i));
        f3[i] = magnitude(min3.value(i), max3.value(i));
        curved = curved || f2[i] > 0.0 || f3[i] > 0.0;
    }
    if (!curved)
        return;

    // The velocity bound leaves room for speed changes.
    double cap = std::numeric_limits<double>::max();
    // For a circle of radius 10, f2 is 0.1; with A = 1000 the cap is sqrt(500 / 0.1) = 70.7, where
    // the centripetal term is 0.1 * 5000 = 500, half of A.
    for (int i = 0; i < 6; ++i) {
        const double A = m.getAcceleration(i);
        const double J = m.getJerk(i);
        if (f2[i] > 0.0 && A > 0.0)
            cap = std::min(cap, std::sqrt(kCentripetalShare * A / f2[i]));
        if (f3[i] > 0.0 && J > 0.0)
            cap = std::min(cap, std::cbrt(kCentripetalShare * J / f3[i]));
    }
    double V = std::min(segment.getVLimit(), cap);
    // Written as a negation so that a velocity that is not a number also becomes 0; V < 0.0 would
    // let it through.
    if (!(V >= 0.0))
        V = 0.0;
    segment.setVLimit(V);
    segment.setVMax(std::min(segment.getVMax(), V));

    // Path acceleration: what the centripetal term leaves, and a share of the jerk budget.
    double accLim = segment.getAccLim();
    // Continuing the circle with f1 = 1, f3 = 0.01, J = 10000 and V = 70.7: the acceleration left
    // is 500, but the jerk left is about 6464, and half of it over 3 * 0.1 * 70.7 allows only
    // about 152. An axis with f1 = 0 is skipped, as it would divide by zero.
    for (int i = 0; i < 6; ++i) {
        if (f1[i] <= 0.0)
            continue;
        const double A = m.getAcceleration(i);
        const double J = m.getJerk(i);
        accLim = std::min(accLim, (A - f2[i] * V * V) / f1[i]);
        const double rest = J - f3[i] * V * V * V;
        if (f2[i] > 0.0 && V > 0.0)
            accLim = std::min(accLim, kCouplingShare * rest / (3.0 * f2[i] * V));
    }
    accLim = std::max(accLim, 0.0);
    // Path jerk: what the other two jerk terms leave.
    double jerkLim = segment.getJerkLim();
    // In the same example 10000 - 3536 - 3232 leaves a path jerk of about 3232. accLim must
    // already be final here.
    for (int i = 0; i < 6; ++i) {
        if (f1[i] <= 0.0)
            continue;
        const double J = m.getJerk(i);
        const double rest = J - f3[i] * V * V * V - 3.0 * f2[i] * V * accLim;
        jerkLim = std::min(jerkLim, rest / f1[i]);
    }
    jerkLim = std::max(jerkLim, 0.0);
    segment.setAccLim(accLim);
    segment.setJerkLim(jerkLim);
}

double initPlanningLimits(PathSegment &segment, double override, bool froForG0, double cut)
{
    double result = -1.0;
    try {
        result = segment.init(override, froForG0, cut);
    } catch (const QString &e) {
        // Texts thrown by init end here; exceptions of other types go on to the caller. The
        // combined limits are not applied to such a segment.
        qCWarning(lcTrajectory) << "initPlanningLimits:" << segment.typeName() << "line" << segment.getLine() << e;
        segment.setVLimit(0.0);
        segment.setVMax(0.0);
        return -1.0;
    }
    applyCombinedAxisLimits(segment);
    return result;
}
