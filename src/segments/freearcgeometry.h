#pragma once

#include "segments/vectors.h"

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <cmath>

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

    // The same two steps on Eigen vectors, inline for the path optimiser's inner loop (the
    // functions above are made of them, so both give the same numbers; the loop runs some ten
    // million times per large program, and the compiler would not inline it on its own). False
    // when the foot lies on the centre.
    __attribute__((always_inline)) bool projectOnCircle(const Eigen::Vector3d &p, Eigen::Vector3d &onCircle) const
    {
        const Eigen::Vector3d q = p - ((m_normal.dot(p) + m_planeOffset) / m_normalSquared) * m_normal;
        const Eigen::Vector3d d = q - m_centreE;
        // A NaN point counts as degenerate: it has no projection.
        if (!(std::fabs(d.x()) >= 1e-7 || std::fabs(d.y()) >= 1e-7 || std::fabs(d.z()) >= 1e-7))
            return false;
        onCircle = m_centreE + m_radius * d / d.norm();
        return true;
    }
    // The point in the local frame (centre at the origin, the start on +X, the arc about +Z).
    Eigen::Vector3d toLocal(const Eigen::Vector3d &p) const { return m_toLocal * (p - m_centreE); }
    // angleOf of a point given in the local frame.
    static double angleOfLocal(const Eigen::Vector3d &local);
    // Whether the point (in the local frame) lies at an angle from -1e-10 to sweep + 1e-10 as
    // angleOfLocal gives it. A point clearly inside the arc (above the local X axis and more than
    // 1e-9 rad before an end that lies above it too) is decided from one cross product, every
    // other one from its angle.
    bool withinSweep(const Eigen::Vector3d &local) const
    {
        const double x = local.x();
        const double y = local.y();
        if (m_endInUpperHalf && y >= 1e-7 && std::fabs(x) >= 1e-7) {
            // Both angles lie in (0, π), where angleOfLocal rounds no coordinate to 0 and the
            // angle grows as the cross product with the end falls; the margin dwarfs the
            // rounding of atan2 and of the product.
            const double cross = x * m_endLocal.y() - y * m_endLocal.x();
            if (cross > 1e-9 * (std::fabs(x) + y) * m_endLocalL1)
                return true;
        }
        const double angle = angleOfLocal(local);
        return angle >= -1e-10 && angle <= m_sweep + 1e-10;
    }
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
    // The plane's normal and the centre as the projection reads them, and the end in the local
    // frame for withinSweep.
    Eigen::Vector3d m_normal = Eigen::Vector3d::Zero();
    double m_planeOffset = 0.0;
    double m_normalSquared = 0.0;
    Eigen::Vector3d m_centreE = Eigen::Vector3d::Zero();
    Eigen::Vector3d m_endLocal = Eigen::Vector3d::Zero();
    double m_endLocalL1 = 0.0;
    bool m_endInUpperHalf = false;
    double m_radius = 0.0;
    double m_frameAngle1 = 0.0;
    double m_frameAngle2 = 0.0;
    double m_frameAngle3 = 0.0;
    double m_sweep = 0.0;
    double m_length = 0.0;
    Eigen::Matrix3d m_toLocal = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d m_toWorld = Eigen::Matrix3d::Zero();
};
