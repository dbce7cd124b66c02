/*
 * Keeps the eye, target and up vector of a view in step with yaw, pitch and distance. Zoom, wheel,
 * pan and the standard views change the angles, distance or target and then rebuild the eye
 * through updateEyePosition. orbit goes the other way: it turns the eye and reads yaw and pitch
 * back from it. A new camera move has to keep both forms equal, or the next zoom makes the view
 * jump.
 */
#include "pathview/pathcamera.h"

#include <QQuaternion>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double degToRad = M_PI / 180.0;
constexpr double radToDeg = 180.0 / M_PI;

struct D3
{
    double x, y, z;
    D3 operator+(const D3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double norm() const { return std::sqrt(x * x + y * y + z * z); }
    D3 cross(const D3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

D3 d3(const QVector3D &v)
{
    return {v.x(), v.y(), v.z()};
}

QVector3D f3(const D3 &v)
{
    return QVector3D(float(v.x), float(v.y), float(v.z));
}

// Rodrigues' rotation of v about the unit axis k by angle a.
D3 rotate(const D3 &v, const D3 &k, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
    return v * c + k.cross(v) * s + k * (kv * (1.0 - c));
}

} // namespace

void PathCamera::updateEyePosition()
{
    const double y = yaw * degToRad, p = pitch * degToRad;
    eye = QVector3D(float(std::cos(y) * std::cos(p) * distance) + target.x(),
                    float(std::sin(y) * std::cos(p) * distance) + target.y(),
                    float(std::sin(p) * distance) + target.z());
}

void PathCamera::setStandardView(int number, const QVector3D &programMin, const QVector3D &programMax)
{
    target = (programMin + programMax) / 2.0f;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(target[i]))
            target[i] = 0.0f;
    struct View
    {
        double yaw, pitch;
        QVector3D up;
    };
    static const View views[7] = {
            {0, 90, {0, 1, 0}},
            {0, -90, {0, -1, 0}},
            {0, 0, {0, 0, 1}},
            {-180, 0, {0, 0, 1}},
            {-90, 0, {0, 0, 1}},
            {90, 0, {0, 0, 1}},
            {-135, 45, {0, 0.707107f, 0.707107f}},
    };
    if (number >= 0 && number < 7) {
        yaw = views[number].yaw;
        pitch = views[number].pitch;
        up = views[number].up;
    }
    const QVector3D span = programMax - programMin;
    const float largest = std::max({std::fabs(span.x()), std::fabs(span.y()), std::fabs(span.z())});
    // Extents from (0, 0, 0) to (100, 100, 0) give the target (50, 50, 0) and the distance 120.
    distance = 1.2f * largest;
    // A single point (or extents that are no numbers) would put the eye on the target.
    if (!(distance >= minFramingDistance) || !std::isfinite(distance))
        distance = minFramingDistance;
    updateEyePosition();
}

void PathCamera::orbit(int x, int y, int dx, int dy, int w, int h)
{
    // With a size of 1 the integer w / 2 or h / 2 would be 0 and the divisions below would fail.
    if (w <= 1 || h <= 1)
        return;
    const double ax = double((w / 2) - x) / double(w / 2) * M_PI / 2.0;
    const double ay = double((h / 2) - y) / double(h / 2) * M_PI / 2.0;
    const D3 t = d3(target), e = d3(eye), u = d3(up);
    const D3 toTarget = t - e;
    if (toTarget.norm() <= 0.0)
        return;
    const D3 n = toTarget * (1.0 / toTarget.norm());
    const D3 s = u.cross(n);
    const D3 q0 = e + (s * std::sin(ax) + u * std::sin(ay) + n * (1.0 - std::cos(ax) * std::cos(ay))) * distance;
    const D3 tq = t - q0;
    if (tq.norm() <= 0.0)
        return;
    const D3 q = tq * (1.0 / tq.norm());
    const D3 f = u * (double(dy) / h) + s * (double(dx) / w);
    const D3 axis = f.cross(q);
    const double axisLen = axis.norm();
    if (!(axisLen > 0.0))
        return;
    const D3 k = axis * (1.0 / axisLen);
    // With a unit up vector, a drag over the full widget height with dx = 0 makes f one long, so
    // the turn is 3 radians.
    const double angle = 3.0 * f.norm();
    const D3 er = rotate(e - t, k, angle);
    eye = f3(t + er);
    up = f3(rotate(u, k, angle));
    // Yaw and pitch are taken from the turned offset so that a later updateEyePosition lands on
    // this same eye. The clamp keeps rounding from pushing the sine past 1, where asin gives no
    // number.
    yaw = std::atan2(er.y, er.x) * radToDeg;
    pitch = std::asin(std::clamp(er.z / distance, -1.0, 1.0)) * radToDeg;
}

void PathCamera::zoomDrag(int dy)
{
    // A drag of 50 pixels down doubles the distance and 25 up halves it. From 50 up the product is
    // zero or negative and minDistance takes over; the negated comparison also catches a NaN.
    distance = (float(dy) / 50.0f + 1.0f) * distance;
    if (!(distance >= minDistance))
        distance = minDistance;
    updateEyePosition();
}

void PathCamera::pan(int dx, int dy, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const D3 d = d3(target) - d3(eye);
    const double l = d.norm();
    if (!(l > 0.0))
        return;
    const D3 n = d * (1.0 / l);
    const D3 s = d3(up).cross(n);
    // k is 2 * tan(30 degrees), the height seen at distance 1 under a 60-degree field of view, so
    // the point at the target's depth follows the pointer. At l = 100 and h = 1000 a pixel moves
    // it by about 0.115.
    const double k = 1.154700538379252;
    const double hx = (double(w) / h) * l * k / w * dx;
    const double hy = l * k / h * dy;
    target += f3(s * hx) + f3(d3(up) * hy);
    updateEyePosition();
}

void PathCamera::wheel(int angleDelta)
{
    // A delta of 120 gives 3.75, rounded to 4 steps, so the distance grows by 8 percent.
    const int steps = qRound(angleDelta / 32.0);
    distance = (float(steps) / 50.0f + 1.0f) * distance;
    if (!(distance >= minDistance))
        distance = minDistance;
    updateEyePosition();
}
