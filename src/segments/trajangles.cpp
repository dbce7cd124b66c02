#include "segments/trajangles.h"
#include "base/mathconstants.h"

#include <cmath>

namespace { } // namespace

double angleOfVector(double x, double y)
{
    if (x > 0.0)
        return y != 0.0 ? std::atan(y / x) : 0.0;
    if (x < 0.0) {
        if (y > 0.0)
            return std::atan(y / x) + kPi;
        if (y < 0.0)
            return std::atan(y / x) - kPi;
        return kPi;
    }
    if (y > 0.0)
        return kPi / 2.0;
    if (y < 0.0)
        return -kPi / 2.0;
    return 0.0;
}

double wrapAngle(double a)
{
    // A non-finite angle would never leave the loops, a huge one only after ages.
    if (!std::isfinite(a))
        return a;
    if (std::fabs(a) > 1e6)
        a = std::fmod(a, 2.0 * kPi);
    while (a > kPi)
        a -= 2.0 * kPi;
    while (a <= -kPi)
        a += 2.0 * kPi;
    return a;
}
