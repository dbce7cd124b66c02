/*
 * Works out where a grinding wheel stands against a cam profile point. place() has to run first:
 * it stores the centre angle and the contact position, which camFramePos() combines into cam
 * coordinates.
 */
#include "lasercam/campoint.h"

#include <cmath>

namespace {
constexpr double kCamPi = 3.141592653589793;
constexpr double kCamDegToRad = kCamPi / 180.0;
} // namespace

Vector2 camRotate(const Vector2 &v, double t)
{
    const double c = std::cos(t);
    const double s = std::sin(t);
    return camVec(v.value(0) * c - v.value(1) * s, v.value(0) * s + v.value(1) * c);
}

void CamPoint::place(double allowance, double wheelRadius)
{
    const Vector2 w = camRotate(camVec(pos.value(0), pos.value(1) + allowance + wheelRadius), angle * kCamDegToRad);
    const float wx = float(w.value(0));
    const float wy = float(w.value(1));
    centreRadius = double(std::sqrt(wx * wx + wy * wy));
    centreAngle = -std::atan2(w.value(0), w.value(1)) * 180.0 / kCamPi;
    if (centreAngle < 0.0)
        centreAngle += 360.0;
    // -0.0 and a tiny negative angle that rounds to 360 both count as 0.
    if (!(centreAngle < 360.0) && std::isfinite(centreAngle))
        centreAngle = 0.0;
    // The turn by centreAngle is taken out here and put back by camFramePos(), so the cam-frame
    // point ends up turned by angle alone and the wheel radius cancels out.
    contactPos = camRotate(camVec(pos.value(0), pos.value(1) + allowance), (angle - centreAngle) * kCamDegToRad);
}

double CamPoint::centreAngleRad() const
{
    return centreAngle * kCamDegToRad;
}

Vector2 CamPoint::camFramePos() const
{
    return camRotate(contactPos, centreAngleRad());
}
