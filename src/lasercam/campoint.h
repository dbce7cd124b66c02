#pragma once

#include "base/vectors.h"

// A plane vector from its two coordinates.
inline Vector2 camVec(double x, double y)
{
    Vector2 v;
    v.at(0) = x;
    v.at(1) = y;
    return v;
}

// (x, y) turned counter-clockwise by t radians.
Vector2 camRotate(const Vector2 &v, double t);

// One point of a cam profile, given at a cam angle, and where the grinding wheel stands against
// it for a grinding allowance and a wheel radius.
class CamPoint
{
public:
    CamPoint() = default;
    CamPoint(const Vector2 &profilePos, double angleDeg) : pos(profilePos), angle(angleDeg) { }

    // Wheel centre w = (pos.x, pos.y + a + R) turned by the cam angle: its polar radius (in
    // single precision, as the controller's axis carries it) and angle in [0, 360), and the
    // raised profile point in the frame where the centre lies on +Y.
    void place(double allowance, double wheelRadius);
    double centreAngleRad() const;
    // The raised profile point in the cam's own frame.
    Vector2 camFramePos() const;

    Vector2 pos;
    double angle = 0.0;
    double centreAngle = 0.0;
    double centreRadius = 0.0;
    Vector2 contactPos;
};
