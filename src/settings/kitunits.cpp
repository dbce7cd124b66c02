/*
 * Converts values between radians and degrees for angular axes and passes those of other axes
 * through unchanged, so callers need not check the type first. The kit functions find the axis
 * through the device; the axis functions take its index.
 */
#include "settings/kitunits.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"

bool isAngularKit(const DeviceDelegat *device, const MotionKitDescriptor &kit)
{
    if (!device)
        return false;
    const int axis = device->getAxisOfMotionKit(kit);
    // A negative index means the kit has no axis; its values stay unconverted.
    return axis >= 0 && device->getAxisType(axis) == axAngular;
}

double kitRadToDeg(const DeviceDelegat *device, const MotionKitDescriptor &kit, double value)
{
    return isAngularKit(device, kit) ? value * 180 / kPi : value;
}

double kitDegToRad(const DeviceDelegat *device, const MotionKitDescriptor &kit, double value)
{
    return isAngularKit(device, kit) ? value * kPi / 180 : value;
}

bool isAngularAxis(const DeviceDelegat *device, int axis)
{
    return device && axis >= 0 && axis < device->getAxesCount() && device->getAxisType(axis) == axAngular;
}

double axisValueToDeg(const DeviceDelegat *device, int axis, double value)
{
    return isAngularAxis(device, axis) ? value * 180 / kPi : value;
}

double axisValueToRad(const DeviceDelegat *device, int axis, double value)
{
    return isAngularAxis(device, axis) ? value * kPi / 180 : value;
}
