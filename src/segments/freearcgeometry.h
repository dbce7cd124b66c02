#pragma once

#include "base/vectors.h"

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Two points at once, for the path optimiser's inner loop: for each, whether it projects
    // (projectOnCircle), the distance from the point to its projection as the optimiser measures
    // it, and the projection's local X and Y (toLocal). With SSE2 both points share each
    // instruction; every lane does the scalar steps' operations in their order (the order Eigen
    // gives the dot product, the norm and the first two rows of the rotation), without fused
    // multiply-add, so the numbers are the scalar ones bit for bit.
    struct ProjectedPair
    {
        bool projected[2];
        double distance[2];
        double localX[2];
        double localY[2];
    };
    __attribute__((always_inline)) void projectPair(const Eigen::Vector3d &a, const Eigen::Vector3d &b,
                                                    ProjectedPair &out) const
    {
#if defined(__SSE2__)
        const __m128d px = _mm_set_pd(b.x(), a.x());
        const __m128d py = _mm_set_pd(b.y(), a.y());
        const __m128d pz = _mm_set_pd(b.z(), a.z());
        const __m128d nx = _mm_set1_pd(m_normal.x());
        const __m128d ny = _mm_set1_pd(m_normal.y());
        const __m128d nz = _mm_set1_pd(m_normal.z());
        const __m128d cx = _mm_set1_pd(m_centreE.x());
        const __m128d cy = _mm_set1_pd(m_centreE.y());
        const __m128d cz = _mm_set1_pd(m_centreE.z());
        // q = p - ((n.p + offset) / |n|^2) n
        const __m128d dot = _mm_add_pd(_mm_add_pd(_mm_mul_pd(nx, px), _mm_mul_pd(ny, py)), _mm_mul_pd(nz, pz));
        const __m128d t = _mm_div_pd(_mm_add_pd(dot, _mm_set1_pd(m_planeOffset)), _mm_set1_pd(m_normalSquared));
        const __m128d dx = _mm_sub_pd(_mm_sub_pd(px, _mm_mul_pd(t, nx)), cx);
        const __m128d dy = _mm_sub_pd(_mm_sub_pd(py, _mm_mul_pd(t, ny)), cy);
        const __m128d dz = _mm_sub_pd(_mm_sub_pd(pz, _mm_mul_pd(t, nz)), cz);
        // Off the centre: some |d| component at least 1e-7 (false for NaN, as in the scalar test).
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const __m128d limit = _mm_set1_pd(1e-7);
        const __m128d off = _mm_or_pd(
                _mm_or_pd(_mm_cmpge_pd(_mm_and_pd(dx, absMask), limit), _mm_cmpge_pd(_mm_and_pd(dy, absMask), limit)),
                _mm_cmpge_pd(_mm_and_pd(dz, absMask), limit));
        const int offBits = _mm_movemask_pd(off);
        // onCircle = c + (r d) / |d|
        const __m128d norm
                = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)));
        const __m128d r = _mm_set1_pd(m_radius);
        const __m128d ox = _mm_add_pd(cx, _mm_div_pd(_mm_mul_pd(r, dx), norm));
        const __m128d oy = _mm_add_pd(cy, _mm_div_pd(_mm_mul_pd(r, dy), norm));
        const __m128d oz = _mm_add_pd(cz, _mm_div_pd(_mm_mul_pd(r, dz), norm));
        // The distance from the point, the squares summed in the order the optimiser writes them.
        const __m128d ex = _mm_sub_pd(px, ox);
        const __m128d ey = _mm_sub_pd(py, oy);
        const __m128d ez = _mm_sub_pd(pz, oz);
        const __m128d dist
                = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)), _mm_mul_pd(ez, ez)));
        // Local X and Y: the first two rows of the rotation times (onCircle - c).
        const __m128d lx = _mm_sub_pd(ox, cx);
        const __m128d ly = _mm_sub_pd(oy, cy);
        const __m128d lz = _mm_sub_pd(oz, cz);
        const __m128d x = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(_mm_set1_pd(m_toLocal(0, 0)), lx), _mm_mul_pd(_mm_set1_pd(m_toLocal(0, 1)), ly)),
                _mm_mul_pd(_mm_set1_pd(m_toLocal(0, 2)), lz));
        const __m128d y = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(_mm_set1_pd(m_toLocal(1, 0)), lx), _mm_mul_pd(_mm_set1_pd(m_toLocal(1, 1)), ly)),
                _mm_mul_pd(_mm_set1_pd(m_toLocal(1, 2)), lz));
        out.projected[0] = (offBits & 1) != 0;
        out.projected[1] = (offBits & 2) != 0;
        _mm_storeu_pd(out.distance, dist);
        _mm_storeu_pd(out.localX, x);
        _mm_storeu_pd(out.localY, y);
#else
        const Eigen::Vector3d *points[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            Eigen::Vector3d q;
            out.projected[i] = projectOnCircle(*points[i], q);
            const Eigen::Vector3d &p = *points[i];
            out.distance[i]
                    = std::sqrt(std::pow(p.x() - q.x(), 2) + std::pow(p.y() - q.y(), 2) + std::pow(p.z() - q.z(), 2));
            const Eigen::Vector3d local = toLocal(q);
            out.localX[i] = local.x();
            out.localY[i] = local.y();
        }
#endif
    }
    // angleOf of a point given in the local frame (its local X and Y).
    static double angleOfLocal(double x, double y);
    static double angleOfLocal(const Eigen::Vector3d &local)
    {
        return angleOfLocal(local.x(), local.y());
    }
    // Whether the point (in the local frame) lies at an angle from -1e-10 to sweep + 1e-10 as
    // angleOfLocal gives it. A point clearly inside the arc (above the local X axis and more than
    // 1e-9 rad before an end that lies above it too) is decided from one cross product, every
    // other one from its angle.
    bool withinSweep(const Eigen::Vector3d &local) const
    {
        return withinSweep(local.x(), local.y());
    }
    bool withinSweep(double x, double y) const
    {
        if (m_endInUpperHalf && y >= 1e-7 && std::fabs(x) >= 1e-7) {
            // Both angles lie in (0, π), where angleOfLocal rounds no coordinate to 0 and the
            // angle grows as the cross product with the end falls; the margin dwarfs the
            // rounding of atan2 and of the product.
            const double cross = x * m_endLocal.y() - y * m_endLocal.x();
            if (cross > 1e-9 * (std::fabs(x) + y) * m_endLocalL1)
                return true;
        }
        const double angle = angleOfLocal(x, y);
        return angle >= -1e-10 && angle <= m_sweep + 1e-10;
    }
    // The point of the circle at arc length s from the start.
    Vector3 pointAt(double s) const;
    // True when the start lies within 1e-6 of pointAt(0) or the end within 1e-6 of pointAt(length).
    bool endsMatch(const Vector3 &start, const Vector3 &end) const;

    Vector4 getPlaneCoefs() const
    {
        return m_plane;
    }
    Vector3 getCentre() const
    {
        return m_centre;
    }
    double getRadius() const
    {
        return m_radius;
    }
    double getFrameAngle1() const
    {
        return m_frameAngle1;
    }
    double getFrameAngle2() const
    {
        return m_frameAngle2;
    }
    double getFrameAngle3() const
    {
        return m_frameAngle3;
    }
    double getSweep() const
    {
        return m_sweep;
    }
    double getLength() const
    {
        return m_length;
    }
    Eigen::Matrix3d getToLocal() const
    {
        return m_toLocal;
    }
    Eigen::Matrix3d getToWorld() const
    {
        return m_toWorld;
    }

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
