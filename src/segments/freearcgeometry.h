#pragma once

#include "segments/vectors.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

// A circular arc in space through three points (start, middle, end), in any plane. The fit finds
// the plane, the centre and the radius and a local frame in which the arc starts on the local X
// axis and runs counter-clockwise about the local Z axis (so from the start through the middle to
// the end), then answers where a point projects onto the circle, at what angle it lies and where
// the point at a given arc length is. Only X, Y, Z take part. Not synchronised: one object per
// thread.
class FreeArcGeometry
{
public:
    FreeArcGeometry() = default;

    // Computes every field; true when the arc is usable: the points are not collinear, the centre
    // exists and the sweep is above 0 and at most 3π/2. After a failed fit the fields are partial.
    bool fitThroughPoints(const Vector3 &start, const Vector3 &middle, const Vector3 &end);
    // Nearest point of the circle to the point's foot on the plane. *degenerate is set (and the
    // result meaningless) when the foot lies on the centre.
    Vector3 projectOnCircle(double x, double y, double z, bool *degenerate) const;
    // Angle of the point about the local Z axis in [0, 2π); -1 for a point on the axis.
    double angleOf(const Vector3 &p) const;
    // The point of the circle at arc length s from the start.
    Vector3 pointAt(double s) const;
    // True when the start lies within 1e-6 of pointAt(0) or the end within 1e-6 of pointAt(length).
    bool endsMatch(const Vector3 &start, const Vector3 &end) const;

    Vector4 getPlaneCoefs() const { return m_plane; }
    Vector3 getCentre() const { return m_centre; }
    double getRadius() const { return m_radius; }
    double getFrameAngle1() const { return m_frameAngle1; }
    double getFrameAngle2() const { return m_frameAngle2; }
    double getFrameAngle3() const { return m_frameAngle3; }
    double getSweep() const { return m_sweep; }
    double getLength() const { return m_length; }
    Eigen::Matrix3d getToLocal() const { return m_toLocal; }
    Eigen::Matrix3d getToWorld() const { return m_toWorld; }

private:
    Vector4 m_plane;
    Vector3 m_centre;
    double m_radius = 0.0;
    double m_frameAngle1 = 0.0;
    double m_frameAngle2 = 0.0;
    double m_frameAngle3 = 0.0;
    double m_sweep = 0.0;
    double m_length = 0.0;
    Eigen::Matrix3d m_toLocal = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d m_toWorld = Eigen::Matrix3d::Zero();
};
