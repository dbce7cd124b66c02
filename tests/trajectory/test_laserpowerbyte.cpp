// The power byte of an image point from its laser command: 25 steps per volt, truncated.
#include "trajectory/laserpowerbyte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ImageLaserPowerByte, TwentyFiveStepsPerVoltTruncated)
{
    const struct
    {
        double volts;
        int byte;
    } cases[] = {
            {0.0, 0},          {0.039, 0},
            {0.04, 1},         {1.0, 25},
            {3.99, 99},        {4.0, 100},
            {5.5, 137},        {9.999, 249},
            {10.0, 250},       {10.0 * 254.0 / 255.0, 249},
            {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imageLaserPowerByte(c.volts), c.byte) << c.volts;
}
