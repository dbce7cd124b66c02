// The look-ahead section: loading from the reader and corner linking.
#include "diagnostics/diagregistry.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/trajangles.h"
#include "trajectory/combinedlimits.h"
#include "trajectory/pathsection.h"
#include "trajectory/rotationmovebuilder.h"
#include "trajectory/segmentslinker.h"
#include "trajectory/segmentsreader.h"
#include "trajectory/trajectorylog.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands for an angle or angle direction that was never set. Zero cannot serve for that, since it
// is a real angle; angleSet and angleDirSet compare with a tolerance of 1e-7.
constexpr double kNotSet = -1000.0;

// Segments whose single event rides on the moves instead of taking a place in the window.
bool isEventType(int type)
{
    switch (type) {
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
    case TP_FEEDRATE:
    case TP_SPINDLE:
    case TP_PRECISION:
    case TP_PLANE_CHANGE:
    case TP_CCR:
    case TP_HASH:
    case TP_ZERO_LENGTH:
        return true;
    default:
        return false;
    }
}

// A motion-mode value of G0, G28 or G30: the machine must stop at that corner.
bool isStopMotionCode(double value)
{
    if (!std::isfinite(value))
        return false;
    // Working in rounded tenths keeps subcodes apart and absorbs rounding noise: 28.0 gives 280
    // and is a stop, 28.1 gives 281 and is not.
    const double tenths = std::round(value * 10.0);
    return tenths == 0.0 || tenths == 280.0 || tenths == 300.0;
}

bool isArc(int type)
{
    return type == TP_ARC_FEED || type == TP_ARC_FREE_FEED;
}

bool angleSet(const PathSegment *seg)
{
    return seg->getType() != TP_EMPTY && std::fabs(seg->getAngle() - kNotSet) >= 1e-7;
}

bool angleDirSet(const PathSegment *seg)
{
    return seg->getType() != TP_EMPTY && std::fabs(seg->getAngleDir() - kNotSet) >= 1e-7;
}

// The signed difference a - b of two angles in (-π, π], brought into (-π, π].
double angleDifference(double a, double b)
{
    // For a = 3 and b = -3 the result is 6 - 2π, about -0.283: the short way round. The 1e-10
    // margin leaves a difference that exceeds half a turn by mere rounding as it is, so the turn
    // does not flip its direction.
    double d = wrapAngle(a) - wrapAngle(b);
    if (d - 1e-10 > PathSection::kPi)
        d -= 2.0 * PathSection::kPi;
    else if (d + 1e-10 < -PathSection::kPi)
        d += 2.0 * PathSection::kPi;
    return d;
}

// Cuts are stored as a fraction of the segment's length, so a cut of 2 on a length of 10 becomes
// 0.2; a segment of zero length gets 0 instead of a division by zero. updateSMax must follow so
// that the usable length matches the new cut.
void setCut(PathSegment *seg, bool atEnd, double length)
{
    const double len = seg->getLen();
    const double fraction = len > 0.0 ? length / len : 0.0;
    if (atEnd)
        seg->setEndCut(fraction);
    else
        seg->setStartCut(fraction);
    seg->updateSMax();
}

} // namespace

// A full reload rebuilds the window from the front; otherwise new segments go behind the present
// end. After reading come the leftover events, the path end, the rotations and the joint records.
// The limits come last, because the steps before them still change cuts and positions. Throughout,
// first is the lowest index whose limits must be redone.
void PathSection::load(const Vector6 &start, TrajectoryPlannerState &state, bool rotAxis, QList<IOSynch> &carried,
                       Params *params)
{
    m_workLimits = m_limits;
    const bool fullReload = m_reloadAll;
    int first = m_count + 1;
    int oldEnd = m_count;
    if (fullReload) {
        m_needsPars = true;
        m_emptyCount = 0;
        fillEmpty(m_maxSegs + 20);
        setCount(0);
        addFirstSegment(state, rotAxis, carried, params);
        first = 1;
        oldEnd = 0;
    }
    // One append can take two places, a corner segment and the move itself, so with a maximum of
    // 415 nothing is read once the count is above 413.
    if (m_count > m_maxSegs - 2) {
        diagSetCounterMax(QStringLiteral("PS:loadSegMax"), 0);
        return;
    }

    const double override = state.getOverride(params);
    bool eof = false;
    bool loaded = false;
    QList<IOSynch> pending;
    for (;;) {
        PathSegment *p = m_reader->readSegment(m_workLimits, rotAxis);
        if (!p) {
            // An empty stock while the feeder runs means its thread got no time (a busy machine):
            // closing the window here would end the run in the middle of the program as if it
            // had ended there. It is waited for, as long as a hand-over may take.
            if (!loaded && m_reader->isRunning() && m_reader->waitForSegment(SegmentsReader::kHandOverTimeoutMs))
                continue;
            // A stock that runs dry after something was loaded merely ends this pass; it means the
            // end of the path only if the reader has stopped as well.
            eof = !m_reader->isRunning();
            break;
        }
        loaded = true;
        const bool event = isEventType(p->getType());
        appendSegment(p, override, pending, rotAxis);
        if (m_count < m_maxSegs || event)
            continue;
        break;
    }

    if (!pending.isEmpty()) {
        // These events were read after the last move, so no later segment can take them. They go
        // to the end of the last segment, or to the caller when that position holds an empty
        // segment.
        if (isEmptyAt(m_count)) {
            carried.append(pending);
        } else {
            PathSegment *last = getSegment(m_count);
            for (IOSynch e : qAsConst(pending)) {
                e.setPosition(last->getLen());
                last->addIOSynch(e);
            }
        }
        pending.clear();
    }

    if (eof || !loaded) {
        if (!eof)
            qCWarning(lcTrajectory) << "No eof, nor atLeastOneSegLoaded. Computer is too slow?";
        if (!isEmptyAt(m_count)) {
            PathSegment *last = getSegment(m_count);
            // No corner follows the last segment any more, so the cut kept for a blend is given
            // back and the segment runs to its full length.
            last->setEndCut(0.0);
            last->updateSMax();
            // Its usable part grew: its limits must cover the new end as well.
            if (m_count < first) {
                last->setExtremesDone(false);
                // Nothing was appended in this call: with 40 segments first is 41, and the
                // reinitialisation below would miss the lengthened segment 40.
                first = m_count;
            }
        }
        state.setPathEnd(true);
        // Planning ends at the first separator, so a new path end affects the plan only when the
        // window has no separator before it.
        if (m_emptyCount == 0)
            m_needsPars = true;
    }

    if (rotAxis) {
        const double offset = params ? params->getAxisOffset(3) : 0.0;
        // Linking the old last segment to the first new one may have overwritten row 3 of its
        // geometry in buildBlend, and insertRotations may start behind it, so it is updated here.
        if (!fullReload && oldEnd > 0 && !isEmptyAt(oldEnd)) {
            PathSegment *old = getSegment(oldEnd);
            if (old->getType() == TP_ROTATE)
                qCDebug(lcTrajectory) << "set ? " << offset;
            old->updateRotAngle(offset);
        }
        first = insertRotations(first, m_count, start.value(3), params);
    }

    // Joint bookkeeping: the blends' uncut lengths and the cuts at every joint. Only from where
    // something may have changed since the last load: the segment before the old end (the old
    // end was cut for the link to the first new segment), or the neighbour of a segment replaced
    // since; the rest still holds what the last load set.
    const int jointsFrom = fullReload ? 1 : std::max(1, std::min(m_jointsFrom, oldEnd - 1));
    // Moves first: each records the uncut length of a neighbouring blend and its own cut at that
    // joint. The second loop then gives each blend the cuts of its two neighbours.
    for (int i = jointsFrom; i <= m_count; ++i) {
        PathSegment *seg = getSegment(i);
        if (seg->getType() == TP_POLY_BLEND)
            continue;
        const PathSegment *before = getSegment(i - 1);
        if (before->getType() == TP_POLY_BLEND) {
            seg->setPrevBlendOrigLen(before->getOrigLen());
            seg->setStartBlendCutLen(seg->getStartCutLen());
        }
        const PathSegment *after = getSegment(i + 1);
        if (after->getType() == TP_POLY_BLEND) {
            seg->setNextBlendOrigLen(after->getOrigLen());
            seg->setEndBlendCutLen(seg->getEndCutLen());
        }
    }
    // Starts at 2 because the segment before index 1 is the one executed last; a blend that has
    // moved up to index 1 keeps the cuts recorded earlier.
    for (int i = std::max(2, jointsFrom); i <= m_count; ++i) {
        PathSegment *seg = getSegment(i);
        if (seg->getType() != TP_POLY_BLEND)
            continue;
        seg->setStartBlendCutLen(getSegment(i - 1)->getEndCutLen());
        seg->setEndBlendCutLen(getSegment(i + 1)->getStartCutLen());
    }
    // Marks the joints as up to date. The next load still goes back to the segment before the old
    // end: with 100 segments it starts at 99.
    m_jointsFrom = m_count + 1;

    reinitSegments(std::max(first, 1), m_count, override);
    m_reloadAll = false;
    diagSetCounterMax(QStringLiteral("PS:loadSegMax"), static_cast<unsigned int>(std::max(0, m_count - oldEnd)));
}

// Reads up to the first segment that is not an event. Events before it have no segment to ride on
// and go to carried. If the reader has nothing more, the window stays empty.
void PathSection::addFirstSegment(TrajectoryPlannerState &state, bool rotAxis, QList<IOSynch> &carried, Params *params)
{
    Q_UNUSED(state)
    PathSegment *p = m_reader->readSegment(m_workLimits, rotAxis);
    while (p && isEventType(p->getType())) {
        carried.append(p->getIOSynch());
        p = m_reader->readSegment(m_workLimits, rotAxis);
    }
    if (!p)
        return;
    p->setStartCut(0.0);
    p->updateSMax();
    if (rotAxis)
        p->updateRotAngle(params ? params->getAxisOffset(3) : 0.0);
    pushSegment(*p);
}

// Events only collect in pending until the next move arrives. That move is linked to the window's
// last segment, q, which is changed in place; p goes in as a copy, so its cuts and events must be
// complete before it is pushed.
void PathSection::appendSegment(PathSegment *p, double override, QList<IOSynch> &pending, bool rotAxis)
{
    if (isEventType(p->getType())) {
        pending.append(p->getIOSynch());
        return;
    }
    bool exactStop = false;
    // Runs backwards so that removeAt does not shift entries still to be visited. A stopping
    // motion mode is used up here, while a canned cycle forces the stop and stays in the list as
    // an event.
    for (int i = pending.size() - 1; i >= 0; --i) {
        const IOSynch &e = pending.at(i);
        if (e.getKind() == IOS_MOTION_MODE && isStopMotionCode(e.getValue())) {
            pending.removeAt(i);
            exactStop = true;
        } else if (e.getKind() == IOS_CANNED_CYCLE) {
            exactStop = true;
        }
    }

    PathSegment *q = getSegment(m_count);
    PathSegment separator(TP_EMPTY);
    PathSegment *r = &separator;
    if (!exactStop)
        r = linkSegments(q, p, override, rotAxis);
    // Without a blend both moves must reach the corner itself, so the cuts prepared for one are
    // taken back.
    if (!r || r->getType() == TP_EMPTY) {
        q->setEndCut(0.0);
        q->updateSMax();
        p->setStartCut(0.0);
        p->updateSMax();
    }
    // Before the first segment of the window there is no corner: the machine starts there from
    // where it stands, and a separator in front of the window would never be stepped over as one.
    if (r && r->getType() == TP_EMPTY && m_count == 0)
        r = nullptr;
    if (r) {
        if (r->getType() == TP_POLY_BLEND) {
            const double len = r->getLen();
            for (IOSynch e : qAsConst(pending)) {
                // Outputs switch halfway through the blend, other events at its end: on a blend of
                // length 4, at 2 and at 4. Events not placed here go to the start of p below.
                e.setPosition(e.getKind() == IOS_OUTPUT ? len / 2.0 : len);
                r->addIOSynch(e);
            }
            pending.clear();
        }
        pushSegment(*r);
    }
    for (IOSynch e : qAsConst(pending)) {
        e.setPosition(0.0);
        p->addIOSynch(e);
    }
    pending.clear();
    pushSegment(*p);
    // Segments behind a separator do not touch the plan up to it. pushSegment has already counted
    // a separator added in this call, so that one too keeps the flag from being set.
    if (m_emptyCount <= 0)
        m_needsPars = true;
}

PathSegment *PathSection::linkSegments(PathSegment *q, PathSegment *p, double override, bool rotAxis)
{
    // Both sides of a corner get the same cut, the shorter of the two. Each may later grow to 45 %
    // of the shorter segment, so the cuts at both ends of a segment leave at least a tenth of it:
    // lengths 10 and 4 give a bound of 1.8, stored as 0.18 and 0.45.
    if (q->getType() != TP_POLY_BLEND && p->getType() != TP_POLY_BLEND) {
        const double lq = q->getEndCutLen();
        const double lp = p->getStartCutLen();
        if (lq > lp)
            setCut(q, true, lp);
        else if (lp > lq)
            setCut(p, false, lq);
        const double bound = 0.45 * std::min(q->getLen(), p->getLen());
        q->setMaxEndCut(q->getLen() > 0.0 ? bound / q->getLen() : 0.0);
        p->setMaxStartCut(p->getLen() > 0.0 ? bound / p->getLen() : 0.0);
    }
    PathSegment *r = buildBlend(q, p, false, override, rotAxis);
    if (override > 1e-10 && r && r->getType() == TP_POLY_BLEND) {
        const double cut = q->getEndCutLen();
        const double b = initPlanningLimits(*r, override, m_froForG0, cut);
        // The planning limits can ask for a shorter cut than the blend was built with. With a cut
        // of 2 and b = 1.5 both sides are set to 1.5 and the blend is built again with the cut
        // held fixed. Arcs must have their extremes found anew, as a different part of them is now
        // travelled.
        if (b > 0.0 && b < cut - 1e-10) {
            setCut(q, true, b);
            setCut(p, false, b);
            if (isArc(q->getType()))
                q->setExtremesDone(false);
            if (isArc(p->getType()))
                p->setExtremesDone(false);
            r = buildBlend(q, p, true, override, rotAxis);
        }
    }
    return r;
}

PathSegment *PathSection::buildBlend(PathSegment *q, PathSegment *p, bool fixedCut, double override, bool rotAxis)
{
    if (rotAxis) {
        try {
            const Vector6 dq = q->Path6(q->getSMax(), 1);
            const Vector6 dp = p->Path6(0.0, 1);
            double e = wrapAngle(angleOfVector(dq.value(0), dq.value(1)));
            double h = wrapAngle(angleOfVector(dp.value(0), dp.value(1)));
            // Brings the two headings within half a turn of each other, so the blend does not turn
            // the long way round: e = 3 and h = -3 make h about 3.283.
            if (e - h > kPi)
                h += 2.0 * kPi;
            else if (h - e > kPi)
                e += 2.0 * kPi;
            GeomBlock gq = q->getGeomBlock();
            gq(3, 0) = 0.0;
            gq(3, 1) = e;
            q->setGeomBlock(gq);
            GeomBlock gp = p->getGeomBlock();
            gp(3, 0) = 0.0;
            gp(3, 1) = h;
            p->setGeomBlock(gp);
        } catch (const QString &err) {
            // A failed path evaluation is only logged; the linker is still called afterwards.
            qCWarning(lcTrajectory) << "PathSection::buildBlend:" << err;
        }
    }
    return m_linker->linkSegments(q, p, m_workLimits, fixedCut, override);
}

void PathSection::pushSegment(const PathSegment &segment)
{
    setSegment(m_count + 1, segment);
    setCount(m_count + 1);
    if (segment.getType() == TP_EMPTY)
        ++m_emptyCount;
}

// Places turns of the rotation axis before segments that need another angle, and returns the
// lowest index changed, which can lie before first. The search starts behind the last rotation
// already in the window, because the best place for a turn may be among segments loaded earlier.
int PathSection::insertRotations(int first, int last, double angle, Params *params)
{
    int s = first;
    for (int k = first - 1; k >= 1; --k) {
        if (getSegment(k)->getType() == TP_ROTATE) {
            s = k + 1;
            break;
        }
    }

    // The angle at which the path stands before s.
    double x = angle;
    int k = s - 1;
    while (k >= 0 && isEmptyAt(k))
        --k;
    // The end position of the last segment that is not empty replaces the angle passed in, and the
    // nearest segment with a set angle, walking back as far as index 0, replaces both.
    if (k >= 0) {
        try {
            x = getSegment(k)->Path6(getSegment(k)->getSMax(), 0).value(3);
        } catch (const QString &err) {
            qCWarning(lcTrajectory) << "PathSection::insertRotations:" << err;
        }
        for (int j = k; j >= 0; --j) {
            const PathSegment *seg = getSegment(j);
            if (angleSet(seg)) {
                x = seg->getAngle() + seg->getAngleDir();
                break;
            }
        }
    }

    const double offset = params ? params->getAxisOffset(3) : 0.0;
    for (int i = s; i <= last; ++i)
        getSegment(i)->updateRotAngle(offset);

    int result = first;
    int runStart = s;
    for (int i = s; i <= last; ++i) {
        PathSegment *seg = getSegment(i);
        if (!seg->isRotFollow() || seg->getType() == TP_EMPTY)
            continue;
        const double target = seg->getAngle();
        const double d = angleDifference(target, x);
        // Differences up to 1e-4 rad, about 0.006 degrees, cause no turn.
        if (std::fabs(d) > 1e-4) {
            // Turn where the tool stands highest since the previous rotation point.
            int e = -1;
            double topZ = 0.0;
            for (int j = runStart; j <= i; ++j) {
                if (isEmptyAt(j))
                    continue;
                double z = 0.0;
                try {
                    z = getSegment(j)->Path6(0.0, 0).value(2);
                } catch (const QString &) {
                    continue;
                }
                // Compares the heights at which the segments start, since the turn goes in front
                // of segment e. The strict comparison takes the earliest of equal heights: 5, 20,
                // 20 picks the second.
                if (e < 0 || z > topZ) {
                    e = j;
                    topZ = z;
                }
            }
            if (e >= 0) {
                Vector6 at;
                try {
                    at = getSegment(e)->Path6(0.0, 0);
                } catch (const QString &) {
                    at = getSegment(e)->getStartPos();
                }
                const QList<PathSegment *> &moves
                        = m_rotations->build(at, x, target, m_workLimits, m_minUpRotSegAngle, m_rotZPoint, params);
                if (!moves.isEmpty()) {
                    result = std::min(result, e);
                    QList<PathSegment *> inserted;
                    // The turn must begin and end at rest. A separator in front is left out where
                    // one already stands or at the front of the window; the one behind is always
                    // added.
                    if (!(isEmptyAt(e - 1) || e == 1))
                        inserted.append(new PathSegment(TP_EMPTY));
                    for (const PathSegment *m : moves)
                        inserted.append(new PathSegment(*m));
                    inserted.append(new PathSegment(TP_EMPTY));
                    for (int n = 0; n < inserted.size(); ++n) {
                        // These segments do not pass through pushSegment, so their separators are
                        // counted here.
                        if (inserted.at(n)->getType() == TP_EMPTY)
                            ++m_emptyCount;
                        m_segs.insert(e + n, *inserted.at(n));
                    }
                    const int added = inserted.size();
                    qDeleteAll(inserted);
                    invalidateTrace(); // the positions after e moved
                    m_jointsFrom = 1;
                    setCount(m_count + added);
                    // Keeps i on the same segment and last on the same end. One move inserted at 5
                    // with two separators fills 5 to 7, and the old segment 5 is now 8.
                    i += added;
                    last += added;
                }
            }
        }
        // The next turn must not come before this segment, which still needs the angle it had.
        runStart = i + 1;
        // The angle the path has reached after this segment.
        for (int j = i; j >= 0; --j) {
            const PathSegment *done = getSegment(j);
            if (angleDirSet(done)) {
                x = wrapAngle(done->getAngle() + done->getAngleDir());
                break;
            }
        }
    }
    return result;
}
