#include "machine/angleconversion.h"
#include "base/mathconstants.h"

#include "machine/axisfacts.h"

#include <atomic>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::atomic<AxisFacts *> g_device{nullptr};

bool isAngular(int axis)
{
    AxisFacts *device = g_device.load();
    return device && axis >= 0 && axis < device->getAxesCount() && device->getAxisType(axis) == axAngular;
}

} // namespace

void setAngleConversionDevice(AxisFacts *device)
{
    g_device.store(device);
}

void releaseAngleConversionDevice(AxisFacts *device)
{
    if (device)
        g_device.compare_exchange_strong(device, nullptr);
}

double axisDegToRad(int axis, double x)
{
    return isAngular(axis) ? x * kPi / 180.0 : x;
}

double axisRadToDeg(int axis, double x)
{
    return isAngular(axis) ? x * 180.0 / kPi : x;
}

double motionKitDegToRad(const MotionKitDescriptor &kit, double x)
{
    AxisFacts *device = g_device.load();
    return device ? axisDegToRad(device->getAxisOfMotionKit(kit), x) : x;
}

double motionKitRadToDeg(const MotionKitDescriptor &kit, double x)
{
    AxisFacts *device = g_device.load();
    return device ? axisRadToDeg(device->getAxisOfMotionKit(kit), x) : x;
}

double wrapAngleToPeriod(double x, bool degrees)
{
    const double period = degrees ? 360.0 : kTwoPi;
    const double r = std::fmod(x, period);
    const double low = degrees ? 0.0005 : 9e-6;
    const double high = degrees ? 359.9995 : 6.283176580533;
    if (std::fabs(r) < low || std::fabs(r) > high)
        return 0.0;
    return r < 0.0 ? r + period : r;
}

double wrapRotaryAxisPosition(int axis, double x, bool degrees)
{
    if (!isAngular(axis))
        return x;
    switch (g_device.load()->getAxisDispRotAxis(axis)) {
    case dispRotZero2Pi:
        return wrapAngleToPeriod(x, degrees);
    case dispRotMinus2Pi2Pi: {
        const double w = wrapAngleToPeriod(x, degrees);
        const double half = degrees ? 180.0005 : 3.141601380236;
        return w > half ? w - (degrees ? 360.0 : kTwoPi) : w;
    }
    default:
        return x;
    }
}
