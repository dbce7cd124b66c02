/*
 * Builds the travel moves that bring the wheel from its start position to the first grinding move
 * and puts them in front of an existing program. makePath runs three steps that hand their results
 * on through members: prepareApproach finds the safe circle and the tangent line to it,
 * computeEntryPoints finds where the first grinding line crosses that circle, and buildPath
 * creates the moves. The segment list, the G-code lines and the extents belong to the caller and
 * are changed through pointers, so they have to be set before makePath and outlive it.
 */
#include "lasercam/gtspathmaker.h"

#include "config/configlist.h"
#include "lasercam/lasercamlog.h"
#include "segments/motionsolvers.h"
#include "segments/pathsegment.h"

#include <cmath>

namespace {
constexpr double kGtsPi = 3.141592653589793;
} // namespace

GTSPathMaker::GTSPathMaker(QObject *parent) : QObjectConf(parent)
{
    // Qualified because virtual dispatch does not reach a derived class from a constructor; it has
    // to run before the object name is taken from m_configName.
    GTSPathMaker::setDefaultConfigName();
    setObjectName(m_configName);
}

void GTSPathMaker::setDefaultConfigName()
{
    m_configName = QStringLiteral("GTSPathMaker");
}

ConfigList *GTSPathMaker::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    // Six significant digits are kept, so 0.1234567 is stored as 0.123457. The keys have to match
    // those read in setConfig.
    const auto add = [node](const char *key, double v) {
        node->addChild(new ConfigList(QString::fromLatin1(key), QString::number(v, 'g', 6)));
    };
    add("safeDist", safeDist);
    add("gtsSpeed", gtsSpeed);
    add("gtsArcSpeed", gtsArcSpeed);
    add("prec", prec);
    return node;
}

void GTSPathMaker::setConfig(ConfigList *config)
{
    if (!config)
        return;
    // Only direct children are searched, and the first match wins.
    ConfigList *node = nullptr;
    for (int i = 0; i < config->childCount(); ++i) {
        if (config->getChild(i)->getName() == m_configName) {
            node = config->getChild(i);
            break;
        }
    }
    if (!node)
        return;
    // A missing key, unreadable text or a non-finite number leaves the current setting as it is.
    const auto read = [node](const char *key, double *value) {
        if (const ConfigList *child = node->findChild(QString::fromLatin1(key))) {
            bool ok = false;
            const double v = child->getValue().trimmed().toDouble(&ok);
            if (ok && std::isfinite(v))
                *value = v;
        }
    };
    read("safeDist", &safeDist);
    read("gtsSpeed", &gtsSpeed);
    read("gtsArcSpeed", &gtsArcSpeed);
    read("prec", &prec);
}

// Reads the direction left by the last prepareApproach that ran to its end, so it is meaningful
// only after makePath.
QList<double> GTSPathMaker::getAxesDirs() const
{
    return {m_dir.value(0), m_dir.value(1), 0.0, 0.0, 0.0, 0.0};
}

// The order matters, as each step reads members set by the one before. Moves are added only in
// buildPath, so a refused path leaves the program and its extents unchanged.
bool GTSPathMaker::makePath()
{
    if (!prepareApproach())
        return false;
    if (!computeEntryPoints())
        return false;
    buildPath();
    return true;
}

bool GTSPathMaker::prepareApproach()
{
    if (!m_min || !m_max)
        return false;
    // Taken before prepend adds the travel moves to the extents, so the circle encloses the
    // grinding moves plus safeDist.
    m_safeRadius = campath::extentRadius(*m_min, *m_max) + safeDist;
    const double rho = m_startPos.value(0);
    const double theta = m_startPos.value(1);
    const double minDist = m_safeRadius + m_wheelRadius;
    // Written so that NaN counts as inside.
    if (!(rho > minDist)) {
        qCWarning(lcLasercam) << "cam grinding: the wheel stands inside the safe area; its radius has to be over"
                              << minDist;
        Q_EMIT grindInSafeArea_SIG(minDist);
        return false;
    }
    if (!m_segments || m_segments->isEmpty()) {
        qCWarning(lcLasercam) << "cam grinding: there is no grinding move to go to";
        return false;
    }
    const QSharedPointer<PathSegment> first = m_segments->first();
    const Vector6 s = first->getStartPos();
    const Vector6 e = first->getEndPos();
    const double length = std::hypot(e.value(0) - s.value(0), e.value(1) - s.value(1));
    if (!(length > 0.0)) {
        qCWarning(lcLasercam) << "cam grinding: the first grinding move has no direction";
        return false;
    }
    m_first = camVec(s.value(0), s.value(1));
    m_firstDir = camVec((e.value(0) - s.value(0)) / length, (e.value(1) - s.value(1)) / length);
    // The start position is polar, with the angle counted from the Y axis: theta 0 puts the wheel
    // centre at (0, rho).
    const Vector2 centre = camVec(-rho * std::sin(theta), rho * std::cos(theta));
    // Inner tangent of wheel and safe circle; the check on rho above keeps the acos argument below
    // 1. With both radii 50, rho 200 and theta 0, beta is 60 degrees. Clockwise, the line then
    // runs from (-43.3, 175) on the wheel rim to (43.3, 25) on the safe circle, in direction (0.5,
    // -0.866).
    const double beta = std::acos((m_wheelRadius + m_safeRadius) / rho);
    m_phi = m_clockwise ? beta - theta : -theta - beta;
    m_approachStart = camVec(centre.value(0) - m_wheelRadius * std::sin(m_phi),
                             centre.value(1) - m_wheelRadius * std::cos(m_phi));
    m_tangent = camVec(m_safeRadius * std::sin(m_phi), m_safeRadius * std::cos(m_phi));
    const double dx = m_tangent.value(0) - m_approachStart.value(0);
    const double dy = m_tangent.value(1) - m_approachStart.value(1);
    const double norm = std::hypot(dx, dy);
    m_dir = norm > 0.0 ? camVec(dx / norm, dy / norm) : camVec(0.0, 0.0);
    return true;
}

bool GTSPathMaker::computeEntryPoints()
{
    const double r2 = m_safeRadius * m_safeRadius;
    const double sx = m_first.value(0);
    const double sy = m_first.value(1);
    const double dx = m_firstDir.value(0);
    const double dy = m_firstDir.value(1);
    double x = sx;
    double y = 0.0;
    if (dx != 0.0) {
        const double k1 = dy / dx;
        const double k0 = sy - k1 * sx;
        // Putting y = k1 * x + k0 into x² + y² = r² gives a quadratic, hence the zero cubic
        // coefficient. Only the first two roots are read, and a non-finite one means the line
        // misses the circle.
        const std::array<double, 3> roots = solveCubic(0.0, k1 * k1 + 1.0, 2.0 * k1 * k0, k0 * k0 - r2);
        if (!std::isfinite(roots[0]) || !std::isfinite(roots[1])) {
            qCWarning(lcLasercam) << "cam grinding: the first grinding move does not come from the safe circle";
            return false;
        }
        const double low = std::min(roots[0], roots[1]);
        const double high = std::max(roots[0], roots[1]);
        // For a start inside the circle this picks the crossing the move comes from. With radius
        // 50 and a start at (10, 0), direction +X enters at x = -50 and direction -X at x = 50.
        const bool behind = dx > 0.0 ? low < sx : low > sx;
        x = behind ? low : high;
        y = k1 * x + k0;
    } else {
        if (!(r2 - x * x >= 0.0)) {
            qCWarning(lcLasercam) << "cam grinding: the first grinding move does not come from the safe circle";
            return false;
        }
        y = dy > 0.0 ? -std::sqrt(r2 - x * x) : std::sqrt(r2 - x * x);
    }
    m_entry = camVec(x, y);
    const double psi = std::atan2(y, x);
    // The point half a turn from the entry, used by buildPath to split the arc.
    m_opposite = camVec(m_safeRadius * std::cos(psi + kGtsPi), m_safeRadius * std::sin(psi + kGtsPi));
    return true;
}

// Segments and G-code lines are prepended together so that both lists stay in the same order.
void GTSPathMaker::prepend(const QSharedPointer<PathSegment> &segment)
{
    if (m_segments)
        m_segments->prepend(segment);
    campath::trackExtents(*segment, m_min, m_max);
    if (m_lines)
        m_lines->prepend(campath::segmentGCode(*segment));
}

void GTSPathMaker::buildPath()
{
    // Travel moves get a coarse precision just below safeDist, 9 for the default 10; only the last
    // half of the entry uses the fine prec.
    const double arcPrec = 0.9 * safeDist;
    const Vector2 origin = camVec(0.0, 0.0);
    // Every move goes to the front: the last move first.
    const Vector2 mid
            = camVec((m_entry.value(0) + m_first.value(0)) / 2.0, (m_entry.value(1) + m_first.value(1)) / 2.0);
    const QSharedPointer<PathSegment> entry1 = campath::makeLineSegment(m_entry, mid, gtsArcSpeed, arcPrec);
    // A negative line number marks a move to leave out. Both halves of the entry have the same
    // length, so the second is not tried when the first is dropped.
    if (entry1->getLine() >= 0) {
        const QSharedPointer<PathSegment> entry2 = campath::makeLineSegment(mid, m_first, gtsArcSpeed, prec);
        if (entry2->getLine() >= 0)
            prepend(entry2);
        prepend(entry1);
    }
    const QSharedPointer<PathSegment> arc
            = campath::makeArcSegment(m_tangent, m_entry, origin, gtsSpeed, arcPrec, m_clockwise);
    if (arc->getLine() >= 0) {
        // An arc of half a turn or less is replaced by two that meet at m_opposite, so the arc
        // that reaches the entry covers half a turn.
        if (arc->getArcEndAngle() - arc->getArcStartAngle() > kGtsPi) {
            prepend(arc);
        } else {
            prepend(campath::makeArcSegment(m_opposite, m_entry, origin, gtsSpeed, arcPrec, m_clockwise));
            prepend(campath::makeArcSegment(m_tangent, m_opposite, origin, gtsSpeed, arcPrec, m_clockwise));
        }
    }
    const QSharedPointer<PathSegment> approach
            = campath::makeLineSegment(m_approachStart, m_tangent, gtsSpeed, arcPrec);
    if (approach->getLine() >= 0)
        prepend(approach);
}
