/*
 * Fits a circular arc to three points and converts between arc lengths, angles and points in
 * space. The fit goes from normal and plane to centre and radius, then to the frame angles and
 * their matrices, and last to the end's local position, sweep and length, because later steps use
 * earlier results. The queries read those stored fields, so they need a successful fit first. An
 * angle comes from moving a point into the local frame; pointAt goes the other way through the
 * transposed matrix.
 */
#include "segments/freearcgeometry.h"
#include "base/mathconstants.h"

#include <cmath>

namespace {

constexpr double kMaxSweep = 4.71238898038469; // 3π/2

Eigen::Vector3d toEigen(const Vector3 &v)
{
    return Eigen::Vector3d(v.value(0), v.value(1), v.value(2));
}

Vector3 fromEigen(const Eigen::Vector3d &v)
{
    return Vector3(v.x(), v.y(), v.z());
}

// Right-handed like the two below: a positive angle turns +Y towards +Z. The signs of the frame
// angles depend on this.
Eigen::Matrix3d rotX(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    Eigen::Matrix3d m;
    m << 1, 0, 0, 0, c, -s, 0, s, c;
    return m;
}

Eigen::Matrix3d rotY(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    Eigen::Matrix3d m;
    m << c, 0, s, 0, 1, 0, -s, 0, c;
    return m;
}

Eigen::Matrix3d rotZ(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    Eigen::Matrix3d m;
    m << c, -s, 0, s, c, 0, 0, 0, 1;
    return m;
}

// Power-of-ten exponent of a normal component, as the rescaling counts it.
int exponentOf(double c)
{
    // The logarithm of 0 is minus infinity, so a zero component counts as exponent 0 and still
    // takes part in the midpoint of the exponents.
    if (c == 0.0)
        return 0;
    const double l = std::log10(std::fabs(c));
    return l == 0.0 ? 1 : static_cast<int>(std::ceil(l));
}

} // namespace

bool FreeArcGeometry::fitThroughPoints(const Vector3 &start, const Vector3 &middle, const Vector3 &end)
{
    const Eigen::Vector3d p1 = toEigen(start);
    const Eigen::Vector3d pm = toEigen(middle);
    const Eigen::Vector3d p3 = toEigen(end);
    // A NaN would pass the collinearity test below, since its comparisons are false.
    if (!p1.allFinite() || !pm.allFinite() || !p3.allFinite())
        return false;

    // The operand order makes the arc run counter-clockwise about n from start through middle to
    // end. The length is twice the triangle's area, so collinear or coinciding points give zero.
    Eigen::Vector3d n = (pm - p1).cross(p3 - p1);
    if (std::fabs(n.x()) < 1e-8 && std::fabs(n.y()) < 1e-8 && std::fabs(n.z()) < 1e-8)
        return false;

    // Bring the normal near unit size before small components are dropped, so that the drop
    // threshold means the same for tiny and huge arcs.
    int eMax = exponentOf(n.x());
    int eMin = eMax;
    for (int i = 1; i < 3; ++i) {
        eMax = std::max(eMax, exponentOf(n(i)));
        eMin = std::min(eMin, exponentOf(n(i)));
    }
    // For (0, 0, 400) the exponents are 0, 0 and 3; the midpoint 1.5 truncates to 1 and the normal
    // becomes (0, 0, 40).
    n *= std::pow(10.0, -std::trunc((eMax + eMin) * 0.5));
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(n(i)) < 1e-7)
            n(i) = 0.0;
    }
    if (n.isZero(0.0))
        return false;
    n.normalize();
    m_plane.at(0) = n.x();
    m_plane.at(1) = n.y();
    m_plane.at(2) = n.z();
    m_plane.at(3) = -n.dot(p1);
    m_normal = n;
    m_planeOffset = m_plane.at(3);
    m_normalSquared = n.squaredNorm();

    // Centre: intersection of the in-plane perpendicular bisectors of P1-Pm and Pm-P3, solved in
    // the coordinate plane and with the divisor that are best conditioned.
    const Eigen::Vector3d m1 = (p1 + pm) * 0.5;
    const Eigen::Vector3d m2 = (pm + p3) * 0.5;
    // Both bisector directions lie in the plane, so the centre is m1 + t·d1 = m2 + u·d2.
    const Eigen::Vector3d d1 = n.cross(pm - p1);
    const Eigen::Vector3d d2 = n.cross(p3 - pm);
    const Eigen::Vector3d r = m2 - m1;
    struct Candidate
    {
        int a, b; // coordinate plane
        int dir;  // 1: divisor from d1, 2: from d2
        int c;    // divisor component
    };
    static const Candidate candidates[12] = {
            {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 1, 1, 1}, {1, 2, 1, 1}, {0, 2, 1, 2}, {1, 2, 1, 2},
            {0, 1, 2, 0}, {0, 2, 2, 0}, {0, 1, 2, 1}, {1, 2, 2, 1}, {0, 2, 2, 2}, {1, 2, 2, 2},
    };
    int best = -1;
    double bestScore = 0.0;
    // The smaller of determinant and divisor limits the accuracy, so the largest such minimum
    // wins. For (1,0,0), (0,1,0), (-1,0,0) the first candidate has determinant 2 and divisor -1; u
    // = 0.5 and t = 0.5 put the centre at the origin.
    for (int k = 0; k < 12; ++k) {
        const Candidate &cd = candidates[k];
        const double det = d1(cd.a) * d2(cd.b) - d1(cd.b) * d2(cd.a);
        const double divisor = cd.dir == 1 ? d1(cd.c) : d2(cd.c);
        const double score = std::min(std::fabs(det), std::fabs(divisor));
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    if (best < 0)
        return false;
    const Candidate &cd = candidates[best];
    const double det = d1(cd.a) * d2(cd.b) - d1(cd.b) * d2(cd.a);
    Eigen::Vector3d centre;
    if (cd.dir == 1) {
        const double u = (r(cd.a) * d1(cd.b) - r(cd.b) * d1(cd.a)) / det;
        const double t = (r(cd.c) + u * d2(cd.c)) / d1(cd.c);
        centre = m1 + t * d1;
    } else {
        const double t = (r(cd.a) * d2(cd.b) - r(cd.b) * d2(cd.a)) / det;
        const double u = (t * d1(cd.c) - r(cd.c)) / d2(cd.c);
        centre = m2 + u * d2;
    }
    m_centre = fromEigen(centre);
    m_centreE = centre;
    m_radius = (p1 - centre).norm();

    // Frame: angle 1 about X and angle 2 about Y turn the normal onto +Z, angle 3 about Z turns
    // the start point's direction onto +X.
    const double nx = n.x();
    const double ny = n.y();
    const double nz = n.z();
    if (nz == 1.0) {
        m_frameAngle1 = 0.0;
        m_frameAngle2 = 0.0;
    } else if (nz == -1.0) {
        m_frameAngle1 = kPi;
        m_frameAngle2 = 0.0;
    } else if (ny == 1.0) {
        m_frameAngle1 = kPi / 2.0;
        m_frameAngle2 = 0.0;
    } else if (ny == -1.0) {
        m_frameAngle1 = -kPi / 2.0;
        m_frameAngle2 = 0.0;
    } else if (nx == 1.0) {
        m_frameAngle1 = 0.0;
        m_frameAngle2 = -kPi / 2.0;
    } else if (nx == -1.0) {
        m_frameAngle1 = 0.0;
        m_frameAngle2 = kPi / 2.0;
    } else {
        // With ny 0 and nz negative, atan2 would give a half turn; 0 leaves the whole tilt to
        // angle 2.
        m_frameAngle1 = ny == 0.0 ? 0.0 : std::atan2(ny, nz);
        const Eigen::Vector3d n1 = rotX(m_frameAngle1) * n;
        m_frameAngle2 = -std::atan2(n1.x(), n1.z());
        // Keeps the angle in (-π, π], as negating atan2's π would give -π.
        if (m_frameAngle2 == -kPi)
            m_frameAngle2 = kPi;
    }
    const Eigen::Vector3d v = rotY(m_frameAngle2) * rotX(m_frameAngle1) * (p1 - centre);
    m_frameAngle3 = -std::atan2(v.y(), v.x());
    if (m_frameAngle3 == -kPi)
        m_frameAngle3 = kPi;
    m_toLocal = rotZ(m_frameAngle3) * rotY(m_frameAngle2) * rotX(m_frameAngle1);
    // The transpose of a rotation is its inverse.
    m_toWorld = m_toLocal.transpose();

    m_endLocal = toLocal(toEigen(end));
    m_endLocalL1 = std::fabs(m_endLocal.x()) + std::fabs(m_endLocal.y());
    // Uses the same 1e-7 limits as angleOfLocal, so withinSweep's shortcut never meets a
    // coordinate that would be rounded to 0.
    m_endInUpperHalf = m_endLocal.y() >= 1e-7 && std::fabs(m_endLocal.x()) >= 1e-7;
    m_sweep = angleOfLocal(m_endLocal);
    // The negated test also rejects the -1 of an end on the axis, and NaN.
    if (!(m_sweep > 0.0) || m_sweep > kMaxSweep)
        return false;
    m_length = m_sweep * m_radius;
    if (!std::isfinite(m_length))
        return false;
    // Must come last: pointAt reads the sweep, length, radius, centre and world matrix.
    return endsMatch(start, end);
}

Vector3 FreeArcGeometry::projectOnCircle(double x, double y, double z, bool *degenerate) const
{
    Eigen::Vector3d q;
    const bool onAxis = !projectOnCircle(Eigen::Vector3d(x, y, z), q);
    if (degenerate)
        *degenerate = onAxis;
    if (onAxis)
        return Vector3();
    return fromEigen(q);
}

double FreeArcGeometry::angleOf(const Vector3 &p) const
{
    return angleOfLocal(toLocal(toEigen(p)));
}

double FreeArcGeometry::angleOfLocal(double x, double y)
{
    // Snapping keeps rounding noise from turning the start into nearly a full turn: (5, -1e-9)
    // gives 0, not just under 2π.
    if (std::fabs(x) < 1e-7)
        x = 0.0;
    if (std::fabs(y) < 1e-7)
        y = 0.0;
    if (x == 0.0 && y == 0.0)
        return -1.0;
    if (y == 0.0)
        return x > 0.0 ? 0.0 : kPi;
    if (x == 0.0)
        return y > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    const double a = std::atan2(y, x);
    // atan2 is negative below the X axis: (1, -1) gives -π/4, returned as 7π/4.
    return a < 0.0 ? a + 2.0 * kPi : a;
}

Vector3 FreeArcGeometry::pointAt(double s) const
{
    // This equals s / radius: radius 2 and s = π give π/2, local (0, 2, 0). s is not clamped to
    // the arc.
    const double theta = m_length != 0.0 ? s * m_sweep / m_length : 0.0;
    const Eigen::Vector3d local(m_radius * std::cos(theta), m_radius * std::sin(theta), 0.0);
    return fromEigen(m_toWorld * local + toEigen(m_centre));
}

bool FreeArcGeometry::endsMatch(const Vector3 &start, const Vector3 &end) const
{
    const double ds = (toEigen(start) - toEigen(pointAt(0.0))).norm();
    // The radius comes from the start alone, so this gap shows how far the end lies off that
    // circle.
    const double de = (toEigen(end) - toEigen(pointAt(m_length))).norm();
    return ds <= 1e-6 || de <= 1e-6;
}
