#include "interpreter/cannedcycles.h"

#include "base/gcode.h"
#include "params/params.h"
#include "segments/pathsegment.h"

#include <QVector>
#include <cmath>

namespace CannedCycles {

namespace {

constexpr double kMinMoveLength = 1e-6;

[[noreturn]] void throwTooManyMoves()
{
    throw QStringLiteral("Drilling cycle needs more than %1 moves (repeat count K, peck depth Q)").arg(kMaxCycleMoves);
}

struct AxisWord
{
    int axis;
    double value;
};

// Makes, builds and collects the moves of one expansion from a running position.
class Emitter
{
public:
    Emitter(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
            const std::atomic<bool> *stop = nullptr)
        : m_cycle(cycle), m_params(params), m_position(position), m_stop(stop)
    { }

    // Whether the caller asked the expansion to end.
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    // A move of G0 or G1 with the given axis words, built from the running position. Counts
    // against the block's limit of moves.
    QSharedPointer<PathSegment> build(int g, const QVector<AxisWord> &axes, bool machineCoords, int absAxes,
                                      int motionKind, const QList<double> &cycleValues = QList<double>())
    {
        if (++m_made > kMaxCycleMoves)
            throwTooManyMoves();
        GCodeWords words;
        words.reserve(axes.size() + 1);
        words.append(CodeAndExpression(CodeWord(int(CodeWord::G)), Expression(double(g))));
        for (const AxisWord &a : axes)
            words.append(CodeAndExpression(CodeWord(CodeWord::axisCodeId(a.axis)), Expression(a.value)));
        QSharedPointer<PathSegment> move = QSharedPointer<PathSegment>::create(words, machineCoords, absAxes);
        move->setMotionKind(motionKind);
        move->setCommNr(m_cycle->getCommNr());
        move->setLine(m_cycle->getLine());
        move->setOrigLine(m_cycle->getOrigLine());
        move->setSegStartPos(m_cycle->getSegStartPos());
        move->setSegEndPos(m_cycle->getSegEndPos());
        if (!cycleValues.isEmpty())
            move->setCycleValues(cycleValues);
        move->build(m_position, m_params);
        return move;
    }

    // The move joins the result only when it has a length; only then does the running position
    // move.
    void emit(int g, const QVector<AxisWord> &axes, bool machineCoords, int absAxes, int motionKind,
              const QList<double> &cycleValues = QList<double>())
    {
        const QSharedPointer<PathSegment> move = build(g, axes, machineCoords, absAxes, motionKind, cycleValues);
        if (move->getLen() > kMinMoveLength) {
            m_result.append(move);
            m_position = move->getEndPos();
        }
    }

    const Vector6 &position() const { return m_position; }
    PathSegmentList result() const { return m_result; }

private:
    QSharedPointer<PathSegment> m_cycle;
    Params *m_params;
    Vector6 m_position;
    const std::atomic<bool> *m_stop;
    int m_made = 0;
    PathSegmentList m_result;
};

// A word of the cycle block: present when it stands after the command word.
bool wordValue(const PathSegment &cycle, int codeId, Params *params, double *value)
{
    const GCodeWords words = cycle.getWords();
    const int index = PathSegment::findWordIndex(words, codeId);
    if (index <= 0)
        return false;
    *value = words.at(index).evaluated(params).value();
    return true;
}

// A machine position of an axis (native units) as the value of a word of this program: lengths
// go into program units, and unless the word is in machine coordinates the axis offset comes off.
double toProgramWord(Params *params, int axis, double native, bool machineCoords)
{
    double v = machineCoords ? native : params->refToProgAxis(axis, native);
    if (!params->isAxisRotary(axis))
        v = params->toCurrentUnits(v);
    return v;
}

int drillingAxis(Params *params)
{
    switch (params->getPlane()) {
    case PLANE_XZ:
        return 1;
    case PLANE_YZ:
        return 0;
    default:
        return 2;
    }
}

// The block's words applied to the canned-cycle parameters, and what every repeat needs.
struct Drill
{
    int axis = 2;
    double rPlane = 0.0;
    double initLevel = 0.0;
    int repeats = 1;
    double target[3] = {0.0, 0.0, 0.0};
    bool present[3] = {false, false, false};
    QList<double> values;
};

bool prepareDrill(const PathSegment &cycle, Params *params, const Vector6 &position, bool withP, bool withQ, Drill &d)
{
    double v = 0.0;
    if (withP && wordValue(cycle, CodeWord::P, params, &v))
        params->setCannedCycleWaitTime(v);
    if (withQ && wordValue(cycle, CodeWord::Q, params, &v))
        params->setCannedCyclePeck(v);
    if (wordValue(cycle, CodeWord::R, params, &v))
        params->setCannedCycleRPlane(v);
    d.axis = drillingAxis(params);
    if (cycle.isCycleInitPlane())
        params->setCannedCycleInitPlane(position.value(d.axis));
    d.rPlane = params->getCannedCycleRPlane();
    d.initLevel = params->getCannedCycleInitPlane();
    // K is read with the store in every cycle, so a K written with # repeats the cycle too. A
    // negative or fractional K means no repeat at all.
    if (wordValue(cycle, CodeWord::K, params, &v))
        d.repeats = std::max(0, PathSegment::toCodeNumber(v));
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        d.target[i] = position.value(i);
        if (wordValue(cycle, CodeWord::X + i, params, &v)) {
            d.target[i] = v;
            d.present[i] = true;
            any = true;
        }
    }
    if (d.present[d.axis])
        params->setCannedCyclePos(d.target[d.axis]);
    else
        d.target[d.axis] = params->getCannedCyclePos();
    if (!any)
        return false;
    d.values = {params->getCannedCyclePos(), params->getCannedCycleRPlane(), params->getCannedCycleInitPlane(),
                params->getCannedCycleWaitTime(), params->getCannedCyclePeck()};
    return true;
}

QVector<AxisWord> positioningWords(const Drill &d)
{
    QVector<AxisWord> words;
    for (int i = 0; i < 3; ++i) {
        if (i != d.axis && d.present[i])
            words.append({i, d.target[i]});
    }
    return words;
}

double retractLevel(const Drill &d, Params *params, bool machineCoords)
{
    if (params->getCannedCycleReturnMode() == CCR_INIT_LEVEL)
        return toProgramWord(params, d.axis, d.initLevel, machineCoords);
    return d.rPlane;
}

// G81 and G82: positioning, R plane, depth, retract, once per repeat.
PathSegmentList expandSimpleDrill(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                                  bool dwell, int motionKind, const std::atomic<bool> *stop)
{
    Drill d;
    if (!prepareDrill(*cycle, params, position, dwell, false, d))
        return {};
    if (qint64(d.repeats) * 4 > kMaxCycleMoves)
        throwTooManyMoves();
    QList<double> feedValues = d.values;
    if (dwell)
        feedValues.append(params->getCannedCycleWaitTime());
    const bool machine = cycle->isMachineCoords();
    Emitter out(cycle, params, position, stop);
    for (int k = 0; k < d.repeats && !out.stopped(); ++k) {
        out.emit(0, positioningWords(d), machine, 2, motionKind, d.values);
        out.emit(0, {{d.axis, d.rPlane}}, machine, 2, motionKind, d.values);
        out.emit(1, {{d.axis, d.target[d.axis]}}, machine, 2, motionKind, feedValues);
        out.emit(0, {{d.axis, retractLevel(d, params, machine)}}, machine, 2, motionKind, d.values);
    }
    return out.result();
}

} // namespace

PathSegmentList expandCycleSegment(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                                   const std::atomic<bool> *stop)
{
    switch (cycle->getType()) {
    case TP_G81_CYCLE:
        return expandG81(cycle, params, position, stop);
    case TP_G82_CYCLE:
        return expandG82(cycle, params, position, stop);
    case TP_G83_CYCLE:
        return expandG83(cycle, params, position, stop);
    case TP_RET_HOME:
        return expandReturnHome(cycle, params, position);
    default:
        return {};
    }
}

PathSegmentList expandG81(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                          const std::atomic<bool> *stop)
{
    return expandSimpleDrill(cycle, params, position, false, G_81, stop);
}

PathSegmentList expandG82(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                          const std::atomic<bool> *stop)
{
    return expandSimpleDrill(cycle, params, position, true, G_82, stop);
}

PathSegmentList expandG83(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                          const std::atomic<bool> *stop)
{
    Drill d;
    if (!prepareDrill(*cycle, params, position, true, true, d))
        return {};
    // Positioning, R plane and the stroke at least, every repeat.
    if (qint64(d.repeats) * 3 > kMaxCycleMoves)
        throwTooManyMoves();
    QList<double> feedValues = d.values;
    feedValues.append(params->getCannedCycleWaitTime());
    const bool machine = cycle->isMachineCoords();
    const int kind = G_83;
    const int axis = d.axis;
    Emitter out(cycle, params, position, stop);
    for (int k = 0; k < d.repeats && !out.stopped(); ++k) {
        out.emit(0, positioningWords(d), machine, 2, kind, d.values);
        out.emit(0, {{axis, d.rPlane}}, machine, 2, kind, d.values);

        // The whole stroke, built but not emitted: its ends give the pecks.
        const QSharedPointer<PathSegment> stroke = out.build(1, {{axis, d.target[axis]}}, machine, 2, kind, feedValues);
        const double s = stroke->getStartPos().value(axis);
        const double e = stroke->getEndPos().value(axis);
        const double length = std::fabs(e - s);
        const double sign = (e - s) < 0 ? -1.0 : 1.0;
        // The peck length is written in program units, the stroke is in native units.
        const double peck = PathSegment::toNativeUnits(params->getCannedCyclePeck(), params);
        const double clearance = params->getCannedCyclePeckTolerance();
        int pecks = 0;
        if (length < 1e-6) {
            pecks = 0;
        } else if (peck > length || !(peck > 0)) {
            pecks = 1;
        } else {
            // A peck depth tiny against the stroke gives a count beyond any int: checked as a
            // double, before it is one. Each peck makes up to three moves.
            const double whole = std::floor(length / peck);
            if (!(whole * 3 <= double(kMaxCycleMoves)))
                throwTooManyMoves();
            pecks = int(whole) + ((length - whole * peck) > 1e-6 ? 1 : 0);
        }
        const double step = peck * sign;
        for (int j = 1; j <= pecks && !out.stopped(); ++j) {
            const double g = (j == pecks) ? e : s + j * step;
            const double previous = s + (j - 1) * step;
            const double r = out.position().value(axis);
            if (std::fabs(g - r) > std::fabs(g - previous) + 1e-6) {
                const double a = clearance + std::fabs(g - previous);
                if (std::fabs(g - r) > a) {
                    const double to = (g - r > 0) ? g - a : g + a;
                    out.emit(0, {{axis, toProgramWord(params, axis, to, true)}}, true, 1, kind, d.values);
                }
            }
            out.emit(1, {{axis, toProgramWord(params, axis, g, true)}}, true, 1, kind, feedValues);
            const bool last = j == pecks;
            const double retract = (last && params->getCannedCycleReturnMode() == CCR_INIT_LEVEL)
                                           ? toProgramWord(params, axis, d.initLevel, machine)
                                           : d.rPlane;
            out.emit(0, {{axis, retract}}, machine, 2, kind, d.values);
        }
    }
    return out.result();
}

PathSegmentList expandReturnHome(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position)
{
    const GCodeWords words = cycle->getWords();
    const int g = int(words.first().evaluated(params).value());
    const bool g28 = g == 28;
    const Vector6 home = g28 ? params->getG28HomePos() : params->getG30HomePos();
    const int kind = g28 ? G_28 : G_30;

    QVector<AxisWord> intermediate;
    QVector<AxisWord> homeWords;
    for (int axis = 0; axis < 6; ++axis) {
        double v = 0.0;
        if (wordValue(*cycle, CodeWord::axisCodeId(axis), params, &v)) {
            intermediate.append({axis, v});
            homeWords.append({axis, toProgramWord(params, axis, home.value(axis), true)});
        }
    }
    if (homeWords.isEmpty()) {
        for (int axis = 0; axis < 6; ++axis)
            homeWords.append({axis, toProgramWord(params, axis, home.value(axis), true)});
    }
    Emitter out(cycle, params, position);
    out.emit(0, intermediate, cycle->isMachineCoords(), 0, kind);
    out.emit(0, homeWords, true, 0, kind);
    return out.result();
}

} // namespace CannedCycles
