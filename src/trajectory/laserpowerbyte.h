#pragma once

#include <cmath>

// The laser power byte a trajectory point carries for an image command of that many volts: 25
// steps per volt, the product truncated and taken as an unsigned byte, so 0..10 V give 0..250
// and 3.99 V gives 99. A value that is not a number (or is beyond any command) gives 0.
inline int imageLaserPowerByte(double volts)
{
    const double steps = volts * 25.0;
    if (!std::isfinite(steps) || std::fabs(steps) > 1e9)
        return 0;
    return static_cast<int>(static_cast<long long>(steps)) & 0xFF;
}
