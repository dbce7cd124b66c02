/*
 * Converts the five gains with one factor each, multiplying towards the controller and dividing on
 * the way back: a displayed Kp of 0.5 travels as 0.005.
 */
#include "diagnostics/ui/pidgainunits.h"

namespace {

constexpr float kKpUnit = 0.01f;
constexpr float kKiUnit = 0.5f;
constexpr float kKdUnit = 0.1f;
constexpr float kKff0Unit = 0.1f;
constexpr float kKff1Unit = 0.0001f;

} // namespace

PIDRegSettings toDeviceUnits(const PIDRegSettings &display)
{
    PIDRegSettings out = display;
    out.Kp = display.Kp * kKpUnit;
    out.Ki = display.Ki * kKiUnit;
    out.Kd = display.Kd * kKdUnit;
    out.Kff0 = display.Kff0 * kKff0Unit;
    out.Kff1 = display.Kff1 * kKff1Unit;
    return out;
}

PIDRegSettings toDisplayUnits(const PIDRegSettings &device)
{
    PIDRegSettings out = device;
    out.Kp = device.Kp / kKpUnit;
    // Equals dividing by kKiUnit, so a change to that constant must be matched here.
    out.Ki = device.Ki * 2.0f;
    out.Kd = device.Kd / kKdUnit;
    out.Kff0 = device.Kff0 / kKff0Unit;
    out.Kff1 = device.Kff1 / kKff1Unit;
    return out;
}
