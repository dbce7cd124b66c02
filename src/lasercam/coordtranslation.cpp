/*
 * Converts between the cam machine's polar axes, distance and angle, and the flat coordinates of
 * the contact point. The two conversions mirror each other: both use the same side of the motion,
 * and the offset removed first in one is added last in the other.
 */
#include "lasercam/coordtranslation.h"

#include <cmath>

namespace {
constexpr double kTransHalfPi = 1.5707963267948966;
constexpr double kTransTwoPi = 6.283185307179586;
} // namespace

double CamCoordTranslation::sideAngle(double phi) const
{
    // Motion along +Y has phi 0; with direction set the side is +π/2, which puts the contact one
    // radius towards +X from the wheel centre.
    return m_params->direction ? phi + kTransHalfPi : phi - kTransHalfPi;
}

Vector6 CamCoordTranslation::machineToProgram(Vector6 m, Vector6 d, Vector6 o) const
{
    const Vector6 rel = m.minus(o);
    const double r = rel.value(0);
    const double theta = rel.value(1);
    const double wx = r * std::sin(-theta);
    const double wy = r * std::cos(-theta);
    const double side = sideAngle(std::atan2(d.value(0), d.value(1)));
    const double radius = m_params->grindRad;
    return Vector6(wx + radius * std::sin(side), wy + radius * std::cos(side), 0, 0, 0, 0);
}

Vector6 CamCoordTranslation::programToMachine(Vector6 p, Vector6 d, Vector6 o) const
{
    double phi = std::atan2(d.value(0), d.value(1));
    if (phi < 0.0)
        phi += kTransTwoPi;
    const double side = sideAngle(phi);
    const double radius = m_params->grindRad;
    const double wx = p.value(0) - radius * std::sin(side);
    const double wy = p.value(1) - radius * std::cos(side);
    const double r = std::hypot(wx, wy);
    double theta = std::atan2(-wx, wy);
    if (theta < 0.0)
        theta += kTransTwoPi;
    // A tiny negative angle rounds up to a whole turn.
    if (theta >= kTransTwoPi)
        theta = 0.0;
    return Vector6(r, theta, 0, 0, 0, 0).plus(o);
}
