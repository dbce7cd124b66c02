#pragma once

#include <QMatrix4x4>
#include <QVector3D>

// The camera of a tool-path view: eye, target and up, placed from yaw, pitch and distance, moved
// by the standard views and the mouse. Plain maths, no GL.
struct PathCamera
{
    static constexpr float minDistance = 0.001f;
    // A program without extent (a single point) is framed from this distance.
    static constexpr float minFramingDistance = 1.0f;

    QVector3D eye;
    QVector3D target;
    QVector3D up{0.0f, 1.0f, 0.0f};
    float distance = 120.0f;
    double yaw = 0.0;
    double pitch = 90.0;

    // The eye from yaw, pitch and distance about the target; up is left as it is.
    void updateEyePosition();
    // Standard views 0 Top, 1 Bottom, 2 Right, 3 Left, 4 Front, 5 Rear, 6 Isometric, framed on the
    // extents; any other number re-frames but keeps yaw, pitch and up.
    void setStandardView(int number, const QVector3D &programMin, const QVector3D &programMax);

    // Mouse moves: (x, y) the pointer now, (dx, dy) since the last handled position, w and h the
    // widget size in pixels.
    void orbit(int x, int y, int dx, int dy, int w, int h);
    void zoomDrag(int dy);
    void pan(int dx, int dy, int w, int h);
    // A wheel turn of `angleDelta` eighths of a degree.
    void wheel(int angleDelta);
};
