// The look-ahead section: stepping the window on, splitting a segment left early, rebuilding a
// corner blend.
#include "segments/pathsegment.h"
#include "segments/trajangles.h"
#include "trajectory/combinedlimits.h"
#include "trajectory/pathsection.h"
#include "trajectory/segmentslinker.h"
#include "trajectory/trajectorylog.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

namespace {

// Moves the subsegment markers of a fitted segment back by `shift`: the marker of the last
// subsegment already begun becomes 0 and every one before it is dropped.
void shiftSubsegments(PathSegment &seg, double shift)
{
    const int n = seg.getSubsegmentsCount();
    if (n == 0)
        return;
    QList<double> ends;
    QList<int> lines;
    QList<int> sources;
    QList<int> srcLines;
    for (int i = 0; i < n; ++i) {
        ends.append(seg.getSubsegmentEnd(i) - shift);
        lines.append(seg.getSubsegmentLine(i));
        sources.append(seg.getSubsegmentSource(i));
        srcLines.append(seg.getSubsegmentSrcLine(i));
    }
    int from = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (ends.at(i) <= 0.0) {
            ends[i] = 0.0;
            from = i;
            break;
        }
    }
    const bool blend = seg.getType() == TP_POLY_BLEND;
    seg.clearSubsegments();
    for (int i = from; i < n; ++i) {
        seg.appendSubsegmentEnd(ends.at(i));
        seg.appendSubsegmentLine(lines.at(i));
        if (blend)
            seg.appendSubsegmentSource(sources.at(i));
        else
            seg.appendSubsegmentSrcLine(srcLines.at(i));
    }
}

void setCuts(PathSegment &seg, double startCut, double endCut, double sMax)
{
    seg.setStartCut(startCut);
    seg.setEndCut(endCut);
    seg.setSMax(sMax);
}

// The executed part X of a straight-like segment: usable length D after the start cut Ls.
void cutExecuted(PathSegment &X, double D, double Ls)
{
    const double len = D + Ls;
    X.setLen(len);
    setCuts(X, len > 0.0 ? Ls / len : 0.0, 0.0, D);
}

// The remainder Y: usable length `usable` followed by the end cut Le, starting `advance` further
// along the geometry block's direction.
void cutRemainder(PathSegment &Y, double usable, double Le, double advance)
{
    GeomBlock g = Y.getGeomBlock();
    for (int i = 0; i < 6; ++i)
        g(i, 1) += g(i, 0) * advance;
    Y.setGeomBlock(g);
    const double len = usable + Le;
    Y.setLen(len);
    setCuts(Y, 0.0, len > 0.0 ? Le / len : 0.0, usable);
}

Eigen::Matrix3d rotZ(double a)
{
    return Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()).toRotationMatrix();
}

} // namespace

bool PathSection::step(TrajectoryPlannerState &state, QList<IOSynch> &carried)
{
    if (state.isLeftEarly()) {
        // A segment that cannot be split is taken as finished: running it again from its start
        // would repeat what was already done.
        const bool split = splitFirstSegment(state);
        state.setLeftEarly(false);
        if (split && getSegment(1)->getSMax() >= 1e-7)
            return false;
    }
    PathSegment *first = getSegment(1);
    while (first->hasIOSynchs())
        carried.append(first->takeIOSynch());

    removeFront();
    if (m_count != 0) {
        setCount(m_count - 1);
        if (m_count > 0 && isEmptyAt(1)) {
            // An exact stop: the machine stands, everything after it is planned anew.
            setAllParsed(false);
            removeFront();
            setCount(m_count - 1);
            --m_emptyCount;
            m_needsPars = true;
        }
    }
    return m_count == 0;
}

bool PathSection::splitFirstSegment(TrajectoryPlannerState &state)
{
    const PathSegment &S = *getSegment(1);
    const double W = S.getLen();
    const double Ls = S.getStartCutLen();
    const double Le = S.getEndCutLen();
    const double sMax = S.getSMax();
    const double D = std::max(0.0, std::min(state.distanceDone, sMax));
    PathSegment X(S);
    PathSegment Y(S);
    switch (S.getType()) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_G32_THREAD:
        cutExecuted(X, D, Ls);
        cutRemainder(Y, sMax - D, Le, X.getLen());
        break;
    case TP_ARC_FEED: {
        const double a0 = S.getArcStartAngle();
        const double a1 = S.getArcEndAngle();
        cutExecuted(X, D, Ls);
        X.setArcEndAngle(W > 0.0 ? a0 + (X.getLen() / W) * (a1 - a0) : a0);
        cutRemainder(Y, sMax - X.getSMax(), Le, X.getLen());
        Y.setArcStartAngle(W > 0.0 ? a1 - (Y.getLen() / W) * (a1 - a0) : a1);
        break;
    }
    case TP_POLY_BLEND: {
        X.setLen(D);
        setCuts(X, 0.0, 0.0, D);
        const double rest = sMax - D;
        Y.setLen(rest);
        Y.setOrigLen(S.getOrigLen());
        setCuts(Y, 0.0, 0.0, rest);
        if (rest > 0.0) {
            try {
                Y.setPolyCoefs(SegmentsLinker::quinticCoefs(S.pathDerivatives(D), S.pathDerivatives(sMax), rest));
            } catch (const QString &e) {
                qCWarning(lcTrajectory) << "PathSection::splitFirstSegment:" << e;
            }
        }
        shiftSubsegments(Y, D);
        break;
    }
    case TP_ROTATE:
        X.setLen(D);
        X.setSMax(D);
        Y.setLen(sMax - D);
        Y.setSMax(sMax - D);
        if (S.getAngleDir() > 0.0) {
            Y.setAngle(wrapAngle(S.getAngle() + D));
            Y.setAngleDir(S.getAngleDir() - D);
        } else {
            Y.setAngle(wrapAngle(S.getAngle() - D));
            Y.setAngleDir(S.getAngleDir() + D);
        }
        break;
    case TP_ARC_FREE_FEED: {
        cutExecuted(X, D, Ls);
        const double sweep = S.getSweep();
        X.setSweep(W > 0.0 ? sweep * (X.getLen() / W) : 0.0);
        cutRemainder(Y, sMax - X.getSMax(), Le, X.getLen());
        Y.setSweep(W > 0.0 ? sweep * (Y.getLen() / W) : 0.0);
        // The remainder's frame starts where the executed part ends: turned by X's sweep about
        // the arc's own axis.
        const double turn = X.getSweep();
        Y.setFrameAngle3(wrapAngle(S.getFrameAngle3() - turn));
        const Eigen::Matrix3d toLocal = rotZ(-turn) * S.getToLocal();
        Y.setToLocal(toLocal);
        Y.setToWorld(toLocal.transpose());
        shiftSubsegments(Y, D + Ls);
        break;
    }
    default:
        return false;
    }

    X.setEndVel(state.velocity);
    if (D > 1e-7)
        Y.setSplit(true);
    // The events stay with the remainder, measured from its start.
    while (X.hasIOSynchs())
        X.takeIOSynch();
    QList<IOSynch> events;
    while (Y.hasIOSynchs())
        events.append(Y.takeIOSynch());
    const double moved = W - Y.getLen();
    for (IOSynch e : qAsConst(events)) {
        e.setPosition(std::max(0.0, e.getPosition() - moved));
        Y.addIOSynch(e);
    }
    setSegment(0, X);
    setSegment(1, Y);
    return true;
}

bool PathSection::rebuildPolySeg(int i, double override, bool rotAxis)
{
    if (i < 2 || i > m_count - 1)
        return false;
    PathSegment *before = getSegment(i - 1);
    PathSegment *after = getSegment(i + 1);
    // Linking changes the neighbours' cuts (and, with tangential rotation, their angles): kept, so
    // that the old blend still meets them when no new one is made.
    const PathSegment keptBefore(*before);
    const PathSegment keptAfter(*after);
    auto requestedCut = [](const PathSegment *seg) {
        const double len = seg->getLen();
        const double f = len > 0.0 ? seg->getExecValue() / len : 0.0;
        return f > 0.0 ? std::min(0.45, f) : 0.0;
    };
    before->setEndCut(requestedCut(before));
    before->updateSMax();
    after->setStartCut(requestedCut(after));
    after->updateSMax();
    PathSegment *r = linkSegments(before, after, override, rotAxis);
    if (!r || r->getType() != TP_POLY_BLEND) {
        if (!r)
            qCWarning(lcTrajectory) << "PathSection::rebuildPolySeg: linkSegment null";
        else
            qCWarning(lcTrajectory) << "PathSection::rebuildPolySeg: linkSegment type:" << r->typeName();
        setSegment(i - 1, keptBefore);
        setSegment(i + 1, keptAfter);
        return false;
    }
    initPlanningLimits(*r, override, false, 0.0);
    PathSegment *old = getSegment(i);
    while (old->hasIOSynchs())
        r->addIOSynch(old->takeIOSynch());
    setSegment(i, *r);
    return true;
}
