#pragma once

class AxisFacts;
class MotionKitDescriptor;

// Conversions of angular axis values between degrees and radians and folding of rotary axis
// positions into the axis's display range. The axis facts come from the device facade the engine
// registers once, before any conversion runs; without one every axis counts as linear and values
// pass through unchanged.

void setAngleConversionDevice(AxisFacts *device);
// Clears the registration when it is still the given device (a device going away must not
// remove another's).
void releaseAngleConversionDevice(AxisFacts *device);

// x × π / 180 when the axis is angular (0 <= axis < axis count and of angular type), else x.
double axisDegToRad(int axis, double x);
// x × 180 / π when the axis is angular, else x.
double axisRadToDeg(int axis, double x);
// As axisDegToRad and axisRadToDeg for the axis that owns the kit (the first axis, in axis
// order, whose kits include it); a kit that no axis owns passes x unchanged.
double motionKitDegToRad(const MotionKitDescriptor &kit, double x);
double motionKitRadToDeg(const MotionKitDescriptor &kit, double x);
// x folded into the axis's display range: [0, P) for "zero_2pi", (-P/2, P/2] (with a small
// tolerance) for "minus2pi_2pi", unchanged for "normal" and for a linear axis; P is 360 in degrees
// or 2π in radians.
double wrapRotaryAxisPosition(int axis, double x, bool degrees);
// x folded into one full turn [0, P); values within about 0.0005 degrees of a whole turn become 0.
double wrapAngleToPeriod(double x, bool degrees);
