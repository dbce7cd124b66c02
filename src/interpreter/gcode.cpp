/*
 * Maps plane and return-mode G numbers, held as doubles, to small integer codes; a number matching
 * none throws std::invalid_argument.
 */
#include "interpreter/gcode.h"

#include <cmath>
#include <stdexcept>

namespace {

// Exclusive tolerance: 17.00005 still counts as 17, while 17.1 matches nothing, and neither does
// NaN.
constexpr double kMatch = 1e-4;

} // namespace

int GCodeConv::planeFromDouble(double g)
{
    if (std::fabs(g - 17.0) < kMatch)
        return 0;
    if (std::fabs(g - 18.0) < kMatch)
        return 1;
    if (std::fabs(g - 19.0) < kMatch)
        return 2;
    throw std::invalid_argument("Cannot convert double value to a plane");
}

// The codes run opposite to the G numbers: 98 gives 1, 99 gives 0.
int GCodeConv::returnModeFromDouble(double g)
{
    if (std::fabs(g - 98.0) < kMatch)
        return 1;
    if (std::fabs(g - 99.0) < kMatch)
        return 0;
    throw std::invalid_argument("Cannot convert double value to a plane");
}
