#include "settings/kitunits.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"

bool isAngularKit(const DeviceDelegat *device, const MotionKitDescriptor &kit)
{
    if (!device)
        return false;
    const int axis = device->getAxisOfMotionKit(kit);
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
