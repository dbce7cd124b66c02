#pragma once

#include "machine/pidregsettings.h"

// A motion kit's PID gains travel in controller units and are shown and typed in display units.
// The PID tuning panel and the autotuning window's gain bars both convert with these two, so
// one table holds for every view. Only the five gains change; outLimit and alarmTh pass as they
// are. Single-precision arithmetic with the same constants both ways, so a value converted there
// and back is itself again within float precision.
PIDRegSettings toDeviceUnits(const PIDRegSettings &display);
PIDRegSettings toDisplayUnits(const PIDRegSettings &device);
