/*
 * Builds the moves of one cam grinding run and, in step with them, their G-code text. The passes
 * place the profile points at a shrinking allowance and join them with lines; the tail then backs
 * off, runs out to a safe circle around the cam axis, follows it and returns along a tangent to
 * the wheel's start. Profile, segment list, extents and start position have to be set before
 * makePasses(). The tail relies on the passes: their extents size the safe circle, and the last
 * move gives the exit its direction.
 */
#include "lasercam/grindpathmaker.h"

#include "base/segmenttype.h"
#include "config/configlist.h"
#include "lasercam/lasercamlog.h"
#include "segments/motionsolvers.h"
#include "segments/pathsegment.h"
#include "segments/pathsegmentdata.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kGrindTwoPi = 6.283185307179586;
constexpr double kGrindMinLength = 1e-7;
// More decreasing passes than this is a setting error, not a program.
constexpr double kGrindMaxPasses = 100000.0;

Vector6 grindPlanar(const Vector2 &p)
{
    return Vector6(p.value(0), p.value(1), 0, 0, 0, 0);
}

QString grindFixed(double v)
{
    // Fixed notation keeps an exponent out of the coordinates: 1e-7 is written as 0.0000001000.
    return QString::number(v, 'f', 10);
}

QString grindFeedText(double velocity)
{
    // Segments carry velocity per second and the F word is per minute, so 1.5 becomes F90.
    return QString::number(velocity * 60.0, 'g', 6);
}

QString grindNumberText(double v)
{
    return QString::number(v, 'g', 6);
}

// A missing child, unreadable text or a non-finite number leaves *value as it was, so the caller's
// present setting survives.
void grindReadDouble(const ConfigList *node, const char *key, double *value)
{
    if (const ConfigList *child = node->findChild(QString::fromLatin1(key))) {
        bool ok = false;
        const double v = child->getValue().trimmed().toDouble(&ok);
        if (ok && std::isfinite(v))
            *value = v;
    }
}

void grindReadInt(const ConfigList *node, const char *key, int *value)
{
    if (const ConfigList *child = node->findChild(QString::fromLatin1(key))) {
        bool ok = false;
        const int v = child->getValue().trimmed().toInt(&ok, 10);
        if (ok)
            *value = v;
    }
}

// The two real roots of the quadratic, smaller first; false when there are none.
bool grindQuadraticRoots(double a, double b, double c, double *low, double *high)
{
    // With a cubic coefficient of 0 the solver is left with the quadratic, whose roots are read
    // from the first two entries; a non-finite one there counts as no solution.
    const std::array<double, 3> roots = solveCubic(0.0, a, b, c);
    if (!std::isfinite(roots[0]) || !std::isfinite(roots[1]))
        return false;
    *low = std::min(roots[0], roots[1]);
    *high = std::max(roots[0], roots[1]);
    return true;
}

} // namespace

// ---------------------------------------------------------------- shared builders

namespace campath {

QSharedPointer<PathSegment> makeLineSegment(const Vector2 &start, const Vector2 &end, double velocity, double prec)
{
    auto segment = QSharedPointer<PathSegment>::create(int(TP_STRAIGHT_FEED));
    segment->setLine(0);
    const Vector6 s = grindPlanar(start);
    const Vector6 e = grindPlanar(end);
    segment->setStartPos(s);
    segment->setEndPos(e);
    segment->setFeed(velocity);
    const double length = std::hypot(end.value(0) - start.value(0), end.value(1) - start.value(1));
    // Written so that NaN counts as too short.
    if (!(length >= kGrindMinLength)) {
        // The -1 marks a segment to be dropped. Its length and geometry are not filled in, so
        // callers test getLine() before using it.
        segment->setLine(-1);
        return segment;
    }
    segment->setLen(length);
    segment->setOrigLen(length);
    GeomBlock g;
    for (int i = 0; i < 6; ++i) {
        // Column 0 is the change per unit of length and column 1 the start, so column 0 * s +
        // column 1 runs from start to end as s goes from 0 to length. From (1, 0) to (4, 4) the
        // length is 5 and column 0 starts with 0.6, 0.8.
        g(i, 0) = (e.value(i) - s.value(i)) / length;
        g(i, 1) = s.value(i);
    }
    segment->setGeomBlock(g);
    segment->setExecValue(prec);
    return segment;
}

QSharedPointer<PathSegment> makeArcSegment(const Vector2 &start, const Vector2 &end, const Vector2 &centre,
                                           double velocity, double prec, bool clockwise)
{
    auto segment = QSharedPointer<PathSegment>::create(int(TP_ARC_FEED));
    segment->setLine(0);
    segment->setStartPos(grindPlanar(start));
    segment->setFeed(velocity);
    segment->setArcDir(clockwise ? -1 : 1);
    segment->setExecValue(prec);
    const double startAngle = std::atan2(start.value(1) - centre.value(1), start.value(0) - centre.value(0));
    double endAngle = std::atan2(end.value(1) - centre.value(1), end.value(0) - centre.value(0));
    const double radius = std::hypot(start.value(0) - centre.value(0), start.value(1) - centre.value(1));
    // atan2 gives both angles within one turn, so the end is shifted until it lies on the side the
    // arc runs to. Clockwise from 0 to π/2 the end becomes -3π/2, three quarters of a turn. Equal
    // angles give a full circle, not an empty arc.
    if (clockwise && endAngle >= startAngle)
        endAngle -= kGrindTwoPi;
    else if (!clockwise && endAngle <= startAngle)
        endAngle += kGrindTwoPi;
    segment->setArcStartAngle(startAngle);
    segment->setArcEndAngle(endAngle);
    segment->setRadius(radius);
    segment->setPlane(0);
    segment->setHelixCoef(camVec(0.0, 0.0));
    // The radius comes from the start point alone, so the caller has to pass an end at the same
    // distance from the centre.
    const double length = std::fabs(endAngle - startAngle) * radius;
    if (!(length >= kGrindMinLength)) {
        segment->setLine(-1);
        return segment;
    }
    segment->setLen(length);
    segment->setOrigLen(length);
    segment->setEndPos(grindPlanar(end));
    segment->setCentre(Vector3(centre.value(0), centre.value(1), 0.0));
    segment->setGeomBlock(GeomBlock::Zero());
    return segment;
}

QString segmentGCode(const PathSegment &segment)
{
    const Vector6 end = segment.getEndPos();
    if (segment.getType() == TP_STRAIGHT_FEED) {
        return QStringLiteral("G1 X") + grindFixed(end.value(0)) + QStringLiteral(" Y") + grindFixed(end.value(1))
               + QStringLiteral(" F") + grindFeedText(segment.getFeed());
    }
    if (segment.getType() == TP_ARC_FEED) {
        const Vector6 start = segment.getStartPos();
        const Vector3 centre = segment.getCenter();
        return QLatin1String(segment.getArcDir() > 0 ? "G3" : "G2") + QStringLiteral(" X") + grindFixed(end.value(0))
               + QStringLiteral(" Y") + grindFixed(end.value(1)) + QStringLiteral(" I")
               + grindFixed(centre.value(0) - start.value(0)) + QStringLiteral(" J")
               + grindFixed(centre.value(1) - start.value(1)) + QStringLiteral(" F") + grindFeedText(segment.getFeed());
    }
    return QString();
}

void trackExtents(const PathSegment &segment, Vector6 *min, Vector6 *max)
{
    if (!min || !max)
        return;
    // The two ends bound a straight line exactly; the bulge of an arc between its ends would not
    // be counted.
    for (const Vector6 &p : {segment.getStartPos(), segment.getEndPos()}) {
        for (int i = 0; i < 2; ++i) {
            min->at(i) = std::min(min->value(i), p.value(i));
            max->at(i) = std::max(max->value(i), p.value(i));
        }
    }
}

double extentRadius(const Vector6 &min, const Vector6 &max)
{
    return std::max(
            {std::fabs(min.value(0)), std::fabs(min.value(1)), std::fabs(max.value(0)), std::fabs(max.value(1))});
}

} // namespace campath

// ---------------------------------------------------------------- grinding passes

GrindPathMaker::GrindPathMaker(QObject *parent) : QObjectConf(parent)
{
    // The name has to be set before the next line uses it. The qualified call states that this
    // class's version runs, as a virtual call in a constructor does not reach a derived override.
    GrindPathMaker::setDefaultConfigName();
    setObjectName(m_configName);
}

void GrindPathMaker::setDefaultConfigName()
{
    m_configName = QStringLiteral("grindPathMaker");
}

ConfigList *GrindPathMaker::getConfig()
{
    // No pointer to the new node is kept here; the caller takes it over. Real values are written
    // with six significant digits, so 0.12345678 comes back from a saved configuration as
    // 0.123457.
    auto *node = new ConfigList(m_configName, QString());
    const auto add = [node](const char *key, const QString &value) {
        node->addChild(new ConfigList(QString::fromLatin1(key), value));
    };
    add("allowDecrPerRound", grindNumberText(allowDecrPerRound));
    add("startAllow", grindNumberText(startAllow));
    add("afterFinishAllow", grindNumberText(afterFinishAllow));
    add("finishCyclesNr", QString::number(finishCyclesNr));
    add("afterFinishCyclesNr", QString::number(afterFinishCyclesNr));
    add("linSpeed", grindNumberText(linSpeed));
    add("prec", grindNumberText(prec));
    add("safeDist", grindNumberText(safeDist));
    add("almostFinishCyclesNr", QString::number(almostFinishCyclesNr));
    add("finishVelocity", grindNumberText(finishVelocity));
    add("almostFinishVelocity", grindNumberText(almostFinishVelocity));
    add("afterFinishVelocity", QString::number(afterFinishVelocity));
    return node;
}

void GrindPathMaker::setConfig(ConfigList *config)
{
    if (!config)
        return;
    // Only a direct child: the cam interpreter hands its own node.
    ConfigList *node = nullptr;
    for (int i = 0; i < config->childCount(); ++i) {
        if (config->getChild(i)->getName() == m_configName) {
            node = config->getChild(i);
            break;
        }
    }
    if (!node)
        return;
    grindReadDouble(node, "allowDecrPerRound", &allowDecrPerRound);
    grindReadDouble(node, "startAllow", &startAllow);
    grindReadDouble(node, "afterFinishAllow", &afterFinishAllow);
    grindReadInt(node, "finishCyclesNr", &finishCyclesNr);
    grindReadInt(node, "afterFinishCyclesNr", &afterFinishCyclesNr);
    grindReadDouble(node, "linSpeed", &linSpeed);
    grindReadDouble(node, "prec", &prec);
    grindReadDouble(node, "safeDist", &safeDist);
    grindReadInt(node, "almostFinishCyclesNr", &almostFinishCyclesNr);
    grindReadDouble(node, "finishVelocity", &finishVelocity);
    grindReadDouble(node, "almostFinishVelocity", &almostFinishVelocity);
    // The setting is an int but is read as a double, so text such as 2.7 is accepted and cut to 2.
    // The range test comes before the cast because converting a double that does not fit an int is
    // undefined.
    double after = afterFinishVelocity;
    grindReadDouble(node, "afterFinishVelocity", &after);
    if (std::fabs(after) < 2147483647.0)
        afterFinishVelocity = int(std::trunc(after));
}

void GrindPathMaker::appendSegment(const QSharedPointer<PathSegment> &segment)
{
    // Either list may be absent. When both are set they grow together, one text line for each
    // segment.
    if (m_segments)
        m_segments->append(segment);
    if (m_lines)
        m_lines->append(campath::segmentGCode(*segment));
}

void GrindPathMaker::lineTo(const Vector2 &p, double velocity, double precision, bool track)
{
    // After a restart the first point only sets the position, without a move to it. Later points
    // each draw a line from the previous one, and the position moves on even when that line is too
    // short to keep.
    if (!m_firstPoint) {
        const QSharedPointer<PathSegment> segment = campath::makeLineSegment(m_lastPoint, p, velocity, precision);
        if (segment->getLine() >= 0) {
            appendSegment(segment);
            if (track)
                campath::trackExtents(*segment, m_min, m_max);
        }
    }
    m_firstPoint = false;
    m_lastPoint = p;
}

double GrindPathMaker::makePass(double allowance, double velocity, double decrement, bool track)
{
    // The clamp ends the last pass exactly at size: allowance 0.004 with decrement 0.01 gives 0,
    // not -0.006. A negative decrement makes the allowance grow, which the retracting passes use.
    const double next = std::max(0.0, allowance - decrement);
    if (!m_points || m_points->isEmpty())
        return next;
    const int n = m_points->size();
    QVector<Vector2> placed(n);
    for (int i = 0; i < n; ++i) {
        // Placing a copy leaves the shared profile point unchanged, so each pass starts from the
        // same data.
        CamPoint copy = *m_points->at(i);
        copy.place(allowance, m_wheelRadius);
        placed[i] = copy.camFramePos();
        // The 0.0 returned on a stop is no real allowance; callers check m_stop before they use
        // the result.
        if (m_stop)
            return 0.0;
    }
    QVector<double> lengths(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // The modulo closes the contour: the last length is the side from the last point back to
        // the first.
        const Vector2 &to = placed[(i + 1) % n];
        lengths[i] = std::hypot(to.value(0) - placed[i].value(0), to.value(1) - placed[i].value(1));
        sum += lengths[i];
    }
    double running = allowance;
    for (int i = 0; i < n; ++i) {
        // The allowance falls in proportion to the distance covered, so the pass is a spiral
        // without a step at its end. With four equal sides and 0.04 going to 0.03, the points get
        // 0.0375, 0.035, 0.0325 and 0.03. The lengths are measured beforehand at the starting
        // allowance because the total is needed for the first share.
        if (sum > 0.0)
            running -= lengths[i] / sum * (allowance - next);
        // A point that coincides with the next one has length 0 and is skipped; it takes no share
        // of the allowance either.
        if (lengths[i] > 0.0) {
            CamPoint copy = *m_points->at(i);
            copy.place(running, m_wheelRadius);
            lineTo(copy.camFramePos(), velocity, prec, track);
        }
        if (m_stop)
            return 0.0;
    }
    return next;
}

bool GrindPathMaker::makePasses()
{
    // This clears an earlier stop(), so a stop takes effect when it arrives after this line.
    m_stop = false;
    m_firstPoint = true;
    // A step that is not positive would never reach the finished size.
    if (!(allowDecrPerRound > 0.0) || !std::isfinite(allowDecrPerRound)) {
        qCWarning(lcLasercam) << "cam grinding: the allowance removed per pass has to be positive, it is"
                              << allowDecrPerRound;
        return false;
    }
    // The negated comparisons also refuse NaN. The defaults give 10 / 0.01 = 1000 passes, well
    // within the limit.
    if (!(startAllow >= 0.0) || !(startAllow / allowDecrPerRound <= kGrindMaxPasses)) {
        qCWarning(lcLasercam) << "cam grinding: the start allowance" << startAllow
                              << "does not give a usable number of passes";
        return false;
    }
    double allowance = startAllow;
    // The body runs before the test, so a start allowance of 0 still gives one pass at finished
    // size.
    do {
        double velocity = almostFinishVelocity;
        // With a decrement of 0.01 and almostFinishCyclesNr 3, an allowance of 0.045 is ground at
        // linSpeed, 0.025 at almostFinishVelocity and 0.005 at finishVelocity.
        if (allowance <= allowDecrPerRound)
            velocity = finishVelocity;
        else if (allowance >= (almostFinishCyclesNr + 1) * allowDecrPerRound)
            velocity = linSpeed;
        allowance = makePass(allowance, velocity, allowDecrPerRound, true);
        // The test is against 1e-10 rather than 0 so that a rounding remainder of the repeated
        // subtraction does not cost an extra pass.
        if (m_stop)
            return false;
    } while (allowance > 1e-10);
    for (int i = 0; i < finishCyclesNr; ++i) {
        // Starting from allowance 0 the decrement is clamped away, so these passes repeat the
        // finished contour.
        makePass(0.0, finishVelocity, allowDecrPerRound, true);
        if (m_stop)
            return false;
    }
    return makeTail();
}

bool GrindPathMaker::makeTail()
{
    if (!m_segments || m_segments->isEmpty() || !m_min || !m_max) {
        qCWarning(lcLasercam) << "cam grinding: the profile gives no move";
        return false;
    }
    // The extents cover the tracked passes. The moves made below are untracked, so this radius
    // stays fixed while the tail is built.
    const double safeRadius = campath::extentRadius(*m_min, *m_max) + safeDist;
    const double rho = m_startPos.value(0);
    const double theta = m_startPos.value(1);
    const Vector2 centre = camVec(-rho * std::sin(theta), rho * std::cos(theta));
    // This is the angle at the cam axis between the wheel's start centre and the point where the
    // return line leaves the safe circle. That line touches the safe circle and the wheel's circle
    // on opposite sides, hence the sum of the radii: with 50 + 50 and rho 200 it is acos(0.5), 60
    // degrees. A rho below the sum gives NaN.
    const double alpha = std::acos((m_wheelRadius + safeRadius) / rho);
    // The sign follows the turn direction so that the arc on the safe circle runs into the return
    // line without a corner.
    const double phi = m_clockwise ? -theta - alpha : alpha - theta;
    const Vector2 back
            = camVec(centre.value(0) - m_wheelRadius * std::sin(phi), centre.value(1) - m_wheelRadius * std::cos(phi));

    if (afterFinishCyclesNr > 0) {
        // The allowance is opened again in equal parts: a startAllow of 10 over 3 cycles goes 0,
        // 3.33, 6.67, 10. The first cycle still starts on the finished contour and so keeps the
        // finishing velocity.
        const double step = startAllow / afterFinishCyclesNr;
        for (int i = 0; i < afterFinishCyclesNr; ++i) {
            makePass(i * step, i == 0 ? finishVelocity : double(afterFinishVelocity), -step, false);
            if (m_stop)
                return false;
        }
    }
    if (!makeExitLine(safeRadius))
        return false;
    // A start inside the safe area has no tangent: the go-to-start path refuses the load and
    // says so, nothing is built here.
    if (!std::isfinite(alpha))
        return true;
    const Vector6 e = m_segments->last()->getEndPos();
    const Vector2 tangent = camVec(safeRadius * std::sin(phi), safeRadius * std::cos(phi));
    const QSharedPointer<PathSegment> arc
            = campath::makeArcSegment(camVec(e.value(0), e.value(1)), tangent, camVec(0.0, 0.0), afterFinishVelocity,
                                      0.9 * safeDist, m_clockwise);
    if (arc->getLine() >= 0) {
        appendSegment(arc);
        // The arc does not pass through lineTo(), so the position is moved here by hand; otherwise
        // the return line would start at the exit point.
        m_firstPoint = false;
        m_lastPoint = tangent;
    }
    lineTo(back, afterFinishVelocity, safeDist, false);
    return true;
}

bool GrindPathMaker::makeExitLine(double safeRadius)
{
    const QSharedPointer<PathSegment> last = m_segments->last();
    // The exit prolongs the last line appended, so this has to run after the passes and before the
    // arc is added.
    const Vector6 a = last->getStartPos();
    const Vector6 b = last->getEndPos();
    double x = b.value(0);
    double y = 0.0;
    const double r2 = safeRadius * safeRadius;
    if (b.value(0) != a.value(0)) {
        const double m = (b.value(1) - a.value(1)) / (b.value(0) - a.value(0));
        const double k = b.value(1) - m * b.value(0);
        double low = 0.0;
        double high = 0.0;
        // Putting y = m * x + k into x² + y² = r2 gives this quadratic; its roots are where the
        // prolonged line crosses the safe circle.
        if (!grindQuadraticRoots(m * m + 1.0, 2.0 * m * k, k * k - r2, &low, &high)) {
            qCWarning(lcLasercam) << "cam grinding: the last move does not reach the safe circle of radius"
                                  << safeRadius;
            return false;
        }
        // Picks the crossing ahead of the motion. With radius 5 on the X axis the roots are -5 and
        // 5: moving from (0, 0) to (1, 0) takes 5, from (1, 0) to (0, 0) takes -5.
        const bool beyond = b.value(0) > a.value(0) ? low > b.value(0) : low < b.value(0);
        x = beyond ? low : high;
        y = m * x + k;
    } else {
        // A vertical move has no slope, so x stays and y comes from the circle, its sign set by
        // moving up or down. An |x| larger than the radius never meets the circle.
        if (!(r2 - x * x >= 0.0)) {
            qCWarning(lcLasercam) << "cam grinding: the last move does not reach the safe circle of radius"
                                  << safeRadius;
            return false;
        }
        y = b.value(1) > a.value(1) ? std::sqrt(r2 - x * x) : -std::sqrt(r2 - x * x);
    }
    lineTo(camVec(x, y), afterFinishVelocity, safeDist, false);
    return true;
}
