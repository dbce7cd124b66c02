#pragma once

#include "config/descriptor.h"

class DeviceDelegat;

// A kit counts as angular when the first axis whose kits include it is of the angular type; its
// values are kept in radians and shown in degrees. A kit of no axis is linear.
bool isAngularKit(const DeviceDelegat *device, const MotionKitDescriptor &kit);
double kitRadToDeg(const DeviceDelegat *device, const MotionKitDescriptor &kit, double value);
double kitDegToRad(const DeviceDelegat *device, const MotionKitDescriptor &kit, double value);

// The same for an axis by index: an axis the device model does not have, or a linear one, passes
// the value unchanged.
bool isAngularAxis(const DeviceDelegat *device, int axis);
double axisValueToDeg(const DeviceDelegat *device, int axis, double value);
double axisValueToRad(const DeviceDelegat *device, int axis, double value);
