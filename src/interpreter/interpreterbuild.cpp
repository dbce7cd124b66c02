// The build pass of the interpreter front end: every segment's geometry from the position where
// the previous move ended, with a working store kept in step with the program's modal codes; the
// motion list; MDI builds; the parameter pre-run and the start from a line.
#include "interpreter/cannedcycles.h"
#include "interpreter/errortext.h"
#include "interpreter/gcodeinterpreter.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreterlog.h"
#include "params/params.h"
#include "segments/pathsegment.h"

#include <QMutexLocker>

#include <cmath>
#include <exception>

namespace {

bool isStraightLike(int type)
{
    return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_G32_THREAD;
}

bool isExpanded(int type)
{
    return type == TP_PROBE || type == TP_G81_CYCLE || type == TP_G82_CYCLE || type == TP_G83_CYCLE
           || type == TP_RET_HOME;
}

bool setsMotionMode(int type)
{
    return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_G81_CYCLE
           || type == TP_G82_CYCLE || type == TP_G83_CYCLE;
}

double commandValue(const PathSegment &segment, Params &store, int index = 0)
{
    const GCodeWords words = segment.getWords();
    if (index >= words.size())
        return 0.0;
    return words.at(index).evaluated(&store).value();
}

// A segment that moves the machine. The I/O synch records (F, S, G17, #, ...) share the move
// record class but have no positions of their own, so the record class alone would take them for
// moves and start the program from the zero vector.
bool isMove(const PathSegment &segment)
{
    return segment.hasMoveData() && (isStraightLike(segment.getType()) || isExpanded(segment.getType()));
}

double distance6(const Vector6 &a, const Vector6 &b)
{
    return a.minus(b).norm();
}

} // namespace

void Interpreter::applyToStore(const PathSegment &segment, Params &store)
{
    switch (segment.getType()) {
    case TP_UNITS_CHANGE:
        store.setParam(4006, commandValue(segment, store));
        break;
    case TP_PLANE_CHANGE:
        store.setParam(4002, commandValue(segment, store));
        break;
    case TP_CCR:
        store.setParam(4007, commandValue(segment, store));
        break;
    case TP_ABS_INC:
        store.setParam(4003, commandValue(segment, store));
        break;
    case TP_BASE_OFFSET:
        store.setOffsetBase(segment.getOffsetBaseNr(), segment.getOffsetBase());
        break;
    case TP_BASE_OFFSET_NR:
        store.setWorkOffsetNr(segment.getOffsetBaseNr());
        break;
    case TP_TOOL_OFFSET:
        store.setParam(6003, segment.getToolOffsetNr());
        break;
    case TP_SPINDLE:
        store.setSpindleSpeed(commandValue(segment, store));
        break;
    case TP_TOOL_SELECT:
        store.setParam(6000, commandValue(segment, store));
        break;
    case TP_PRECISION:
        store.setPrecision(commandValue(segment, store, 1));
        break;
    case TP_FEEDRATE:
        store.setFeedrate(commandValue(segment, store));
        break;
    case TP_G80_CANCEL_CYCLE:
        store.setMotionMode(G_80);
        break;
    case TP_G68_ROTATE:
        store.setG68Active(true);
        store.setG68Center(segment.getCenter());
        store.setG68Plane(static_cast<Plane>(segment.getPlane()));
        store.setG68Angle(segment.getG68Angle());
        break;
    case TP_G69_ROTATE_OFF:
        store.setG68Active(false);
        break;
    case TP_G92_OFFSET:
        store.setG92Active(segment.getG92Mode() != 0);
        store.setG92Offset(segment.getG92Offset());
        break;
    case TP_HASH: {
        const IOSynch assignment = segment.getIOSynch();
        store.setParam(assignment.getParamNumber(), assignment.getValue());
        break;
    }
    default:
        break;
    }
}

bool Interpreter::buildSegments(int from, int to)
{
    Params store(*m_params);
    return buildSegments(from, to, store);
}

bool Interpreter::buildSegments(int from, int to, Params &store)
{
    return buildPass(*m_programSegments, from, to, store, m_motionSegments, true);
}

bool Interpreter::buildMdiSegments(PathSegmentList &segments, Params &store)
{
    return buildPass(segments, 0, segments.size(), store, nullptr, false);
}

bool Interpreter::buildPass(PathSegmentList &segments, int from, int to, Params &store, PathSegmentList *motion,
                            bool program)
{
    Vector6 position = store.getRefPosition();
    const int n = segments.size();
    int highest = 0;
    PathSegmentList scratch; // expansions that no list keeps
    // The tool offsets in force change only when the store does: after a non-motion segment or
    // an expansion.
    bool offsetsKnown = false;
    Vector6 toolOffset;
    Vector6 wearOffset;
    // Read once for the pass (a change of the axis settings during a pass reaches the next one).
    const PathSegment::AxisSettings axes = PathSegment::readAxisSettings(&store);
    // The modal values a move reads, and the motion mode this pass last wrote: both stay as they
    // are until a segment writes the store (the same moments as the tool offsets above). Writing
    // the motion mode it already holds would only cost a locked store write per move.
    bool modalKnown = false;
    PathSegment::ModalSettings modal;
    int writtenMotionKind = -1;
    const int count = std::min(to, n) - std::max(0, from);
    if (motion && count > 0)
        motion->reserve(motion->size() + count);
    const std::atomic<bool> *stop = program ? &m_stopRequested : nullptr;
    for (int k = std::max(0, from); k < std::min(to, n); ++k) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        if (program && k % 127 == 0) {
            const int p = int(qint64(k) * 100 / n);
            if (p > highest) {
                highest = p;
                Q_EMIT buildingSegmentsProgress_SIG(p);
            }
        }
        const QSharedPointer<PathSegment> &segment = segments.at(k);
        try {
            if (!modalKnown) {
                modal = PathSegment::readModalSettings(&store);
                modalKnown = true;
            }
            segment->build(position, &store, &axes, &modal);
            if (!offsetsKnown) {
                const int offsetNr = store.getToolNrOffset();
                toolOffset = store.getToolOffset(offsetNr);
                wearOffset = store.getToolWearOffset(offsetNr);
                offsetsKnown = true;
            }
            segment->setSegStartPos(toolOffset);
            segment->setSegEndPos(wearOffset);
            const int type = segment->getType();
            if (isStraightLike(type)) {
                position = segment->getEndPos();
                if (motion)
                    motion->append(segment);
            } else if (isExpanded(type)) {
                PathSegmentList &target = motion ? *motion : scratch;
                if (expandSegment(segment, store, position, target, stop) > 0)
                    position = target.last()->getEndPos();
                if (stop && stop->load(std::memory_order_relaxed))
                    return false;
                scratch.clear();
                offsetsKnown = false;
                modalKnown = false;
                writtenMotionKind = -1;
            } else {
                applyToStore(*segment, store);
                offsetsKnown = false;
                modalKnown = false;
                writtenMotionKind = -1;
            }
            if (setsMotionMode(type) && segment->getMotionKind() != writtenMotionKind) {
                store.setMotionMode(static_cast<GCode>(segment->getMotionKind()));
                writtenMotionKind = segment->getMotionKind();
            }
        } catch (...) {
            // Build texts, evaluation errors and anything else: one report, the pass ends.
            QString text = interpreterErrorText(std::current_exception()) + QLatin1Char('\n');
            if (program)
                text += QStringLiteral("in line: \"") + displayLineOf(segment->getLine()) + QLatin1Char('"');
            qCDebug(lcInterpreter).noquote() << Q_FUNC_INFO << text;
            Q_EMIT gCodeError_SIG(text);
            return false;
        }
    }
    if (program && to >= n - 1)
        Q_EMIT buildingSegmentsProgress_SIG(100);
    return true;
}

void Interpreter::setStraightGeometry(PathSegment &segment, const Vector6 &start, const Vector6 &end)
{
    const Vector6 d = end.minus(start);
    double length = std::sqrt(d.value(0) * d.value(0) + d.value(1) * d.value(1) + d.value(2) * d.value(2));
    bool rotaryOnly = false;
    if (length < 1e-5) {
        length = std::sqrt(d.value(3) * d.value(3) + d.value(4) * d.value(4) + d.value(5) * d.value(5));
        rotaryOnly = true;
    }
    segment.setRotaryOnly(rotaryOnly);
    segment.setLen(length);
    segment.setOrigLen(length);
    GeomBlock g;
    for (int i = 0; i < 6; ++i) {
        g(i, 0) = length < 1e-8 ? 0.0 : d.value(i) / length;
        g(i, 1) = start.value(i);
    }
    segment.setGeomBlock(g);
}

int Interpreter::expandSegment(const QSharedPointer<PathSegment> &segment, Params &store, const Vector6 &position,
                               PathSegmentList &out, const std::atomic<bool> *stop)
{
    int added = 0;
    if (segment->getType() == TP_PROBE) {
        const Vector6 start = segment->getStartPos();
        const Vector6 end = segment->getEndPos();
        bool moves = false;
        for (int i = 0; i < 3; ++i)
            moves = moves || std::fabs(end.value(i) - start.value(i)) >= 1e-5;
        if (moves) {
            QSharedPointer<PathSegment> traverse = QSharedPointer<PathSegment>::create(int(TP_STRAIGHT_TRAVERSE));
            traverse->setCommNr(segment->getCommNr());
            traverse->setStartPos(start);
            traverse->setEndPos(end);
            setStraightGeometry(*traverse, start, end);
            traverse->setSegStartPos(segment->getSegStartPos());
            traverse->setSegEndPos(segment->getSegEndPos());
            if (traverse->getLen() > 1e-6) {
                out.append(traverse);
                ++added;
            }
        }
    } else {
        const PathSegmentList moves = expandCycleSegment(segment, &store, position, stop);
        out.append(moves);
        added = moves.size();
        segment->setEndPos(moves.isEmpty() ? position : moves.last()->getEndPos());
    }
    segment->setStartPos(position);
    return added;
}

void Interpreter::insertAccessMove(const Vector6 &from, const Vector6 &to, int index, int line,
                                   const Vector6 &toolOffset)
{
    if (distance6(from, to) < 1e-5)
        return;
    QSharedPointer<PathSegment> move = QSharedPointer<PathSegment>::create(int(TP_STRAIGHT_TRAVERSE));
    move->setStartPos(from);
    move->setEndPos(to);
    move->setSegStartPos(toolOffset);
    setStraightGeometry(*move, from, to);
    move->setLine(line);
    if (index < 0 || index >= m_motionSegments->size())
        m_motionSegments->append(move);
    else
        m_motionSegments->insert(index, move);
}

void Interpreter::setExtraInfo(int index, const SegmentExtraInfo &info)
{
    const SegmentExtraInfo cleared;
    for (int i = 0; i < m_programSegments->size(); ++i)
        m_programSegments->at(i)->setExtraInfo(i == index ? info : cleared);
}

bool Interpreter::isStartAvailFromLine(int line) const
{
    if (line < 0 || line >= m_lineFirstSegment->size())
        return false;
    for (int i = m_lineFirstSegment->at(line); i < m_programSegments->size(); ++i) {
        const QSharedPointer<PathSegment> &segment = m_programSegments->at(i);
        if (!segment) {
            qCWarning(lcInterpreter) << "null segment!";
            continue;
        }
        if (segment->getLine() > line)
            return true;
        if (!segment->isStartAvail())
            return false;
    }
    return true;
}

QMap<int, double> Interpreter::getGCodeLineMap(bool *ok)
{
    if (ok)
        *ok = true;
    // Line 0 changes nothing before it; a line without an index entry has no first segment.
    if (m_actualLine <= 0 || m_actualLine >= m_lineFirstSegment->size())
        return {};
    m_busy = true;
    m_stopRequested = false;
    Params working(*m_params);
    // The moves of the pre-run go to a private list: the motion list the views draw and the
    // start-from-line records stay as they are.
    PathSegmentList motion;
    const bool built = buildPass(*m_programSegments, 0, getActualLineNr(), working, &motion, true);
    QMap<int, double> changed;
    if (built)
        changed = working.getChangedParams(*m_params);
    if (ok)
        *ok = built;
    m_busy = false;
    return changed;
}

QMap<int, double> Interpreter::modalStateBeforeActualLine() const
{
    QMutexLocker lock(&m_lineStateMutex);
    return m_modalStateBeforeLine;
}

bool Interpreter::rebuildFromActualLine(const SegmentExtraInfo &info, const QStringList &beforeStartLines,
                                        bool buildBefore)
{
    {
        QMutexLocker lock(&m_lineStateMutex);
        m_modalStateBeforeLine.clear();
    }
    // A line without an entry in the line index has no first segment to start from.
    if (m_actualLine < 0 || m_actualLine >= m_lineFirstSegment->size())
        return false;
    m_busy = true;
    m_stopRequested = false;
    m_motionSegments->clear();
    setExtraInfo(-1, SegmentExtraInfo());
    if (m_programSegments->isEmpty()) {
        m_busy = false;
        return false;
    }
    const int s = getActualLineNr();
    const int size = m_programSegments->size();
    // The program from the chosen line runs with the modal state its earlier lines leave (feed,
    // units, distance mode, plane, offsets, tool, parameters), not with the engine's own: one
    // working store is carried through the lines before it. Shown, their moves go into the motion
    // list; otherwise into a list that nobody keeps.
    Params working(*m_params);
    bool r = true;
    if (buildBefore) {
        r = buildSegments(0, s, working);
    } else {
        PathSegmentList unshown;
        r = buildPass(*m_programSegments, 0, s, working, &unshown, true);
    }
    // The run itself plans on the engine's store, which the engine brings to this state first.
    const QMap<int, double> stateBeforeLine = r ? working.getChangedParams(*m_params) : QMap<int, double>();
    if (!info.makeAccessMoves) {
        if (!buildSegments(s, size, working))
            r = false;
    } else {
        // The before-start lines come after the program's own state and so override it.
        PathSegmentList before;
        const int motionMode = int(std::lround(working.getParamValue(4001)));
        const bool interpreted = m_gcodeInterpreter->interpretLines(&before, beforeStartLines, motionMode);
        const bool built = buildMdiSegments(before, working);
        if (!interpreted || !built)
            r = false;
        Vector6 toolOffset = working.getToolOffset(working.getToolNrOffset());

        // The program from the chosen line continues where the previous move ended.
        for (int i = s - 1; i >= 0; --i) {
            if (isMove(*m_programSegments->at(i))) {
                working.setRefPosition(m_programSegments->at(i)->getEndPos());
                break;
            }
        }
        const bool fromLine = buildSegments(s, size, working);
        r = r && fromLine;

        int j = -1;
        for (int i = s; i < size; ++i) {
            if (isMove(*m_programSegments->at(i))) {
                j = i;
                break;
            }
        }
        if (j >= 0) {
            const QSharedPointer<PathSegment> &first = m_programSegments->at(j);
            Vector6 startPoint = first->getStartPos();
            toolOffset = first->getSegStartPos();
            if (first->isCycleLikeMove() && !m_motionSegments->isEmpty()) {
                bool found = false;
                for (const QSharedPointer<PathSegment> &m : qAsConst(*m_motionSegments)) {
                    if (m->getCommNr() == first->getCommNr()) {
                        startPoint = m->getStartPos();
                        toolOffset = m->getSegStartPos();
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    Q_EMIT gCodeError_SIG(QStringLiteral("Access to multiseg error\n"));
                    m_busy = false;
                    return false;
                }
            }
            SegmentExtraInfo record = info;
            record.startPoint = startPoint;
            first->setExtraInfo(record);

            const Vector6 current = m_params->getRefPosition();
            if (distance6(startPoint, current) > 1e-5) {
                int k = 0;
                for (int i = 0; i < j; ++i) {
                    if (isMove(*m_programSegments->at(i)))
                        ++k;
                }
                const int line = first->getLine();
                const bool sameXY = std::fabs(startPoint.value(0) - current.value(0)) < 1e-5
                                    && std::fabs(startPoint.value(1) - current.value(1)) < 1e-5;
                if (info.accessMode == 0 || sameXY) {
                    insertAccessMove(current, startPoint, k, line, toolOffset);
                } else {
                    const double z = std::max({current.value(2), startPoint.value(2), info.safeZPos});
                    Vector6 up = current;
                    up.at(2) = z;
                    Vector6 across = startPoint;
                    across.at(2) = z;
                    // Each move goes in after the one before it, also when one of them has no length.
                    const int before0 = m_motionSegments->size();
                    insertAccessMove(current, up, k, line, toolOffset);
                    const int k1 = k + (m_motionSegments->size() - before0);
                    const int before1 = m_motionSegments->size();
                    insertAccessMove(up, across, k1, line, toolOffset);
                    const int k2 = k1 + (m_motionSegments->size() - before1);
                    insertAccessMove(across, startPoint, k2, line, toolOffset);
                }
            }
        }
    }
    rebuildLineIndex();
    computeMinMax();
    if (r) {
        storeStartPositions();
        QMutexLocker lock(&m_lineStateMutex);
        m_modalStateBeforeLine = stateBeforeLine;
    }
    Q_EMIT minMaxPositionsChanged_SIG(m_minPositions, m_maxPositions);
    m_busy = false;
    return r;
}
