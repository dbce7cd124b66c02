// Evaluation of a path segment along its path: position and derivatives, tangent angle and the
// tangential rotation angle.
#include "base/mathconstants.h"
#include "segments/pathsegment.h"
#include "segments/planeaxes.h"
#include "segments/segmentslog.h"
#include "segments/trajangles.h"
#include "segments/turningrate.h"

#include <cmath>

namespace {

constexpr double kNotSet = -1000.0;

// The derivative of order 0..3 of (R cos θ, R sin θ) by θ, times w^order, from c = cos θ and
// sn = sin θ.
void circleTerm(int order, double r, double c, double s, double w, double *x, double *y)
{
    switch (order) {
    case 0:
        *x = r * c;
        *y = r * s;
        break;
    case 1:
        *x = -r * s * w;
        *y = r * c * w;
        break;
    case 2:
        *x = -r * c * w * w;
        *y = -r * s * w * w;
        break;
    default:
        *x = r * s * w * w * w;
        *y = -r * c * w * w * w;
        break;
    }
}

// The factor of coefficient j (of s^(5 - j)) in the derivative of the given order of a quintic:
// (5 - j)(4 - j)... over `order` terms. Whole numbers, so exactly the products of the terms.
constexpr double kPolyFactor[4][6]
        = {{1, 1, 1, 1, 1, 1}, {5, 4, 3, 2, 1, 0}, {20, 12, 6, 2, 0, 0}, {60, 24, 6, 0, 0, 0}};

// The derivative of the given order of each axis's quintic at s, by Horner's rule from the highest
// power (a loop of fixed length, so that it is unrolled).
template<int Order>
void polyDerivative(const PolyCoefs &pc, double s, Vector6 &p)
{
    for (int i = 0; i < 6; ++i) {
        double v = 0.0;
        for (int j = 0; j <= 5 - Order; ++j)
            v = v * s + kPolyFactor[Order][j] * pc(i, j);
        p.at(i) = v;
    }
}

// Axis i of a straight line at u (s plus the start cut): its position (order 0) or direction
// (order 1). A straight move is one; an arc's rotary axes run on one.
inline double straightAt(const GeomBlock &g, int i, double u, int order)
{
    return order == 0 ? g(i, 1) + g(i, 0) * u : g(i, 0);
}

QString notFiniteText(const QString &type, double s)
{
    return QStringLiteral("Path evaluation of %1 at %2 is not finite").arg(type).arg(s);
}

} // namespace

Vector6 PathSegment::Path6(double s, int order) const
{
    Vector6 p;
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_G32_THREAD:
        if (order < 0 || order > 1)
            return p;
        evalPath(s, order, order, &p);
        return p;
    case TP_ARC_FEED:
    case TP_ARC_FREE_FEED:
        if (order < 0 || order > 3) {
            static const char *const texts[3]
                    = {"unknown diff (arc-XY)", "unknown diff (arc-XZ)", "unknown diff (arc-YZ)"};
            const int plane = m_type == TP_ARC_FREE_FEED ? 0 : m_data->getPlane();
            qCDebug(lcSegments) << texts[plane >= 0 && plane <= 2 ? plane : 0] << order;
            return p;
        }
        evalPath(s, order, order, &p);
        return p;
    case TP_POLY_BLEND:
        if (order < 0 || order > 3) {
            qCDebug(lcSegments) << "unknown diff (poly)" << order;
            return p;
        }
        evalPath(s, order, order, &p);
        return p;
    case TP_ROTATE:
        if (order == 0)
            p = m_data->getRotateTarget();
        break;
    default:
        qCDebug(lcSegments) << "Unknown segment type! (" << typeName() << ")" << m_type;
        return p;
    }
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(p.value(i)))
            throw notFiniteText(typeName(), s);
    }
    return p;
}

void PathSegment::Path6UpTo3(double s, Vector6 (&d)[4]) const
{
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_G32_THREAD:
    case TP_ARC_FEED:
    case TP_ARC_FREE_FEED:
    case TP_POLY_BLEND:
        evalPath(s, 0, 3, d);
        break;
    default:
        for (int order = 0; order < 4; ++order)
            d[order] = Path6(s, order);
        break;
    }
}

void PathSegment::evalPath(double s, int first, int last, Vector6 *out) const
{
    // The geometry and the angle are read once for every order asked; each order is computed
    // with the very operations of an evaluation of that order alone.
    const double len = m_data->getLen();
    const double u = s + m_data->getStartCut() * len;
    const auto check = [&](const Vector6 &p) {
        for (int i = 0; i < 6; ++i) {
            if (!std::isfinite(p.value(i)))
                throw notFiniteText(typeName(), s);
        }
    };
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_G32_THREAD: {
        const GeomBlock g = m_data->getGeomBlock();
        for (int order = first; order <= last; ++order) {
            Vector6 &p = out[order - first];
            p = Vector6();
            if (order > 1)
                continue; // a straight line has no curvature
            for (int i = 0; i < 6; ++i)
                p.at(i) = straightAt(g, i, u, order);
            check(p);
        }
        break;
    }
    case TP_ARC_FEED:
    case TP_ARC_FREE_FEED: {
        const bool free = m_type == TP_ARC_FREE_FEED;
        const double r = m_data->getRadius();
        const GeomBlock g = first <= 1 ? m_data->getGeomBlock() : GeomBlock::Zero();
        const Vector3 c = m_data->getCentre();
        if (free) {
            const double w = len != 0.0 ? m_data->getSweep() / len : 0.0;
            const double theta = w * u;
            const double cs = std::cos(theta);
            const double sn = std::sin(theta);
            const RotationMatrix world = m_data->getToWorld();
            for (int order = first; order <= last; ++order) {
                Vector6 &p = out[order - first];
                p = Vector6();
                double x = 0.0;
                double y = 0.0;
                circleTerm(order, r, cs, sn, w, &x, &y);
                const Eigen::Vector3d v = world * Eigen::Vector3d(x, y, 0.0);
                for (int i = 0; i < 3; ++i)
                    p.at(i) = v(i) + (order == 0 ? c.value(i) : 0.0);
                if (order <= 1) {
                    for (int i = 3; i < 6; ++i)
                        p.at(i) = straightAt(g, i, u, order);
                }
                check(p);
            }
        } else {
            const double a0 = m_data->getStartAngle();
            const double w = len != 0.0 ? (m_data->getEndAngle() - a0) / len : 0.0;
            const double theta = a0 + w * u;
            const double cs = std::cos(theta);
            const double sn = std::sin(theta);
            int firstAxis = 0;
            int secondAxis = 1;
            int thirdAxis = 2;
            planeAxes(m_data->getPlane(), &firstAxis, &secondAxis, &thirdAxis);
            const Vector2 k = m_data->getHelixCoef();
            for (int order = first; order <= last; ++order) {
                Vector6 &p = out[order - first];
                p = Vector6();
                double x = 0.0;
                double y = 0.0;
                circleTerm(order, r, cs, sn, w, &x, &y);
                p.at(firstAxis) = x + (order == 0 ? c.value(firstAxis) : 0.0);
                p.at(secondAxis) = y + (order == 0 ? c.value(secondAxis) : 0.0);
                p.at(thirdAxis) = order == 0 ? k.value(0) * theta + k.value(1) : order == 1 ? k.value(0) * w : 0.0;
                if (order <= 1) {
                    for (int i = 3; i < 6; ++i)
                        p.at(i) = straightAt(g, i, u, order);
                }
                check(p);
            }
        }
        break;
    }
    case TP_POLY_BLEND: {
        // For a blend s runs over the blend itself: no cut applies.
        const PolyCoefs pc = m_data->getPolyCoefs();
        for (int order = first; order <= last; ++order) {
            Vector6 &p = out[order - first];
            switch (order) {
            case 0:
                polyDerivative<0>(pc, s, p);
                break;
            case 1:
                polyDerivative<1>(pc, s, p);
                break;
            case 2:
                polyDerivative<2>(pc, s, p);
                break;
            default:
                polyDerivative<3>(pc, s, p);
                break;
            }
            check(p);
        }
        break;
    }
    default:
        for (int order = first; order <= last; ++order)
            out[order - first] = Path6(s, order);
        break;
    }
}

double PathSegment::tangentAngle(double s, int kind, double fallback) const
{
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED: {
        if (kind != 0)
            return 0.0;
        const double a = getAngle();
        return std::fabs(a - kNotSet) < 1e-7 ? fallback : a;
    }
    case TP_ARC_FEED: {
        const double sMax = getSMax();
        const double rate = sMax > 0.0 ? getAngleDir() / sMax : 0.0;
        if (kind == 0)
            return getAngle() + s * rate;
        return kind == 1 ? rate : 0.0;
    }
    case TP_ARC_FREE_FEED: {
        if (kind == 0) {
            const Vector6 d = Path6(s, 1);
            return angleOfVector(d.value(0), d.value(1));
        }
        if (kind != 1)
            return 0.0;
        const double len = m_data->getLen();
        const double w = len != 0.0 ? m_data->getSweep() / len : 0.0;
        const double theta = w * (s + getStartCut() * len);
        const RotationMatrix m = m_data->getToWorld();
        const double r = m_data->getRadius();
        const double sn = std::sin(theta);
        const double cs = std::cos(theta);
        const double x1 = r * (-m(0, 0) * sn + m(0, 1) * cs);
        const double y1 = r * (-m(1, 0) * sn + m(1, 1) * cs);
        const double x2 = r * (-m(0, 0) * cs - m(0, 1) * sn);
        const double y2 = r * (-m(1, 0) * cs - m(1, 1) * sn);
        const double d = x1 * x1 + y1 * y1;
        // An arc standing upright in the XY view has no direction there at its turning points.
        return d > 0.0 ? (x1 * y2 - y1 * x2) / d * w : 0.0;
    }
    case TP_POLY_BLEND: {
        if (kind == 0) {
            const Vector6 d = Path6(s, 1);
            return angleOfVector(d.value(0), d.value(1));
        }
        const double v = blendTurningRate(*this, s, kind);
        if (!std::isfinite(v))
            throw QStringLiteral("Turning rate of %1 at %2 is not finite").arg(typeName()).arg(s);
        return v;
    }
    default:
        return 0.0;
    }
}

std::array<double, 18> PathSegment::pathDerivatives(double s) const
{
    std::array<double, 18> r{};
    if (m_type == TP_STRAIGHT_TRAVERSE || m_type == TP_STRAIGHT_FEED || m_type == TP_G32_THREAD) {
        // The corner linker asks this of every trial blend: a straight move's position and
        // direction from one read of its geometry, as Path6 gives them; no second derivative.
        const double u = s + m_data->getStartCut() * m_data->getLen();
        const GeomBlock g = m_data->getGeomBlock();
        for (int order = 0; order < 2; ++order) {
            for (int i = 0; i < 6; ++i) {
                const double v = straightAt(g, i, u, order);
                if (!std::isfinite(v))
                    throw notFiniteText(typeName(), s);
                r[static_cast<size_t>(order * 6 + i)] = v;
            }
        }
        return r;
    }
    for (int order = 0; order < 3; ++order) {
        const Vector6 v = Path6(s, order);
        for (int i = 0; i < 6; ++i)
            r[order * 6 + i] = v.value(i);
    }
    return r;
}

void PathSegment::updateRotAngle(double offset)
{
    if (!isRotFollow()) {
        setAngle(kNotSet);
        setAngleDir(kNotSet);
        return;
    }
    if (m_type == TP_ROTATE || m_type == TP_EMPTY)
        return;
    const Vector6 d0 = Path6(0.0, 1);
    const Vector6 d1 = Path6(getSMax(), 1);
    const double angle = wrapAngle(angleOfVector(d0.value(0), d0.value(1)) + offset);
    setAngle(angle);
    if (m_type == TP_ARC_FEED) {
        setAngleDir((1.0 - getStartCut() - getEndCut()) * (m_data->getEndAngle() - m_data->getStartAngle()));
        return;
    }
    double a = wrapAngle(angleOfVector(d1.value(0), d1.value(1)) + offset) - wrapAngle(angle);
    if (a - 1e-10 > kPi)
        a -= 2.0 * kPi;
    else if (a + 1e-10 < -kPi)
        a += 2.0 * kPi;
    setAngleDir(a);
}
