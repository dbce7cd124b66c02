// The look-ahead section: jerk-limited velocity planning of the window.
#include "diagnostics/diagregistry.h"
#include "params/params.h"
#include "segments/motionsolvers.h"
#include "segments/pathsegment.h"
#include "segments/pathsegmentdata.h"
#include "trajectory/blendflags.h"
#include "trajectory/combinedlimits.h"
#include "trajectory/pathsection.h"
#include "trajectory/trajectorylog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool noResult(double v)
{
    return MotionSolvers::isNoResult(v);
}

bool planOk(PathSegment &seg, double vStart, double vEnd, double aStart)
{
    return seg.planPhases(vStart, vEnd, aStart, 1).failed == 0;
}

// Whether the segment plans from its start to vEnd, tried on the segment itself: its plan is put
// back afterwards, as if a copy had been tried (the trial runs many times in each pass; a copy of
// a whole segment costs more than the plan). plan(seg, vStart, vEnd, aStart) makes the plan.
template<typename Plan>
bool trialPlanWith(PathSegment &seg, double vEnd, Plan plan)
{
    if (!seg.data()->hasMotionRecord()) {
        PathSegment copy(seg);
        return planOk(copy, seg.getPhaseStartVel(0), vEnd, seg.getPhaseStartAcc(0));
    }
    SegmentMotionRecord &rec = const_cast<PathSegmentData *>(seg.data())->motionRecordForWrite();
    MotionPhase phases[7];
    std::copy(std::begin(rec.phases), std::end(rec.phases), phases);
    const double vMid = rec.vMid;
    const double endVel = rec.endVel;
    const double endAcc = rec.endAcc;
    const double vMax = rec.vMax;
    const bool parsedErr = rec.parsedErr;
    const SegmentParsData pars = rec.parsData;
    const bool ok = plan(seg, phases[0].startVel, vEnd, phases[0].startAcc);
    std::copy(std::begin(phases), std::end(phases), std::begin(rec.phases));
    rec.vMid = vMid;
    rec.endVel = endVel;
    rec.endAcc = endAcc;
    rec.vMax = vMax;
    rec.parsedErr = parsedErr;
    rec.parsData = pars;
    return ok;
}

// PathSection::findMinVend with the trial made on the segment itself, planned by plan.
template<typename Plan>
double minVendWith(PathSegment &segment, Plan plan)
{
    if (trialPlanWith(segment, 0.0, plan))
        return 0.0;
    return solveJerkProfile(segment.getPhaseStartAcc(0), segment.getPhaseStartVel(0), -1, segment.getAccLim(),
                            segment.getJerkLim(), segment.getSMax());
}

// PathSection::parsSegToMinVend, planned by plan.
template<typename Plan>
bool toMinVendWith(PathSegment &segment, Plan plan)
{
    const double v = minVendWith(segment, plan);
    if (noResult(v)) {
        qCWarning(lcTrajectory) << "PathSection::parsSegToMinVend: can't find min vend of zero start acc seg";
        return false;
    }
    if (!plan(segment, segment.getPhaseStartVel(0), v, segment.getPhaseStartAcc(0))) {
        qCWarning(lcTrajectory) << "PathSection::parsSegToMinVend: can't pars seg with found vend";
        return false;
    }
    return true;
}

class StepTimer
{
public:
    explicit StepTimer(const char *name) : m_name(QString::fromLatin1(name)) { diagTimerMark(m_name); }
    ~StepTimer() { diagTimerLap(m_name); }
    StepTimer(const StepTimer &) = delete;
    StepTimer &operator=(const StepTimer &) = delete;

private:
    QString m_name;
};

} // namespace

bool PathSection::pars(TrajectoryPlannerState &state, bool jog, Params *params)
{
    if (m_parsFill < 1.0 && !state.isReplan()) {
        int planned = 0;
        for (int i = 1; !isEmptyAt(i) && getSegment(i)->isParsed(); ++i)
            ++planned;
        if (planned > m_maxSegs * m_parsFill)
            return true;
    }
    const double vStart = state.velocity;
    const double aStart = state.acceleration;
    if (!std::isfinite(vStart) || !std::isfinite(aStart)) {
        qCWarning(lcTrajectory) << "PathSection::pars: no plan from the state" << vStart << aStart;
        m_needsPars = false;
        invalidateTrace();
        return false;
    }
    keepPlan();

    if (jog && params) {
        invalidateTrace(); // every limit changes
        const double feed = params->getJogVelLim() * params->getJogVelPerc() / 100.0;
        for (int i = 1; i <= m_count; ++i) {
            PathSegment *seg = getSegment(i);
            seg->setFeed(feed);
            initPlanningLimits(*seg, state.getOverride(params), m_froForG0, 0.0);
        }
    }

    resetPlan(vStart, aStart);
    int freeFrom = 2147483647;
    m_writeHigh = 0;
    {
        StepTimer timer("PS:reZeroVel");
        int index = 1;
        if (reachVelLimit(index, true))
            freeFrom = index;
    }
    const int probeHigh = m_writeHigh;
    // One walk over the window (each step below touches its own values, so they share it): the
    // blends' replace marks as markBlends(freeFrom) sets them, the parsed flags, and the plan
    // reset as resetPlan(vStart, aStart) makes it.
    bool resetting = !isEmptyAt(1);
    if (resetting) {
        PathSegment *seg = getSegment(1);
        seg->setVMax(seg->getVLimit());
        seg->setPhaseStartVel(0, vStart);
        seg->setPhaseStartAcc(0, aStart);
    }
    bool blendBefore = false;
    for (int i = 1; i <= m_count || resetting; ++i) {
        PathSegment *seg = getSegment(i);
        if (i <= m_count) {
            // A blend right after a marked blend is left as it is.
            if (blendBefore) {
                blendBefore = false;
            } else if (i < m_count && seg->getType() == TP_POLY_BLEND) {
                setBlendFreeToReplace(*seg, freeFrom < i);
                blendBefore = true;
            }
            seg->setParsed(true);
            seg->setParsedAsFragment(false);
            seg->setFragmentParsData(FragmentParsData());
        }
        if (resetting) {
            PathSegment *next = isEmptyAt(i + 1) ? nullptr : getSegment(i + 1);
            if (next)
                next->setVMax(next->getVLimit());
            seg->setEndVel(std::min(seg->getVMax(), next ? next->getVMax() : 0.0));
            if (next) {
                next->setPhaseStartVel(0, seg->getEndVel());
                next->setPhaseStartAcc(0, 0.0);
            } else {
                resetting = false;
            }
        }
    }
    prepareTakeOver(probeHigh);
    m_tracing = true;
    const bool ok1 = standardPars(vStart, aStart, 1);
    m_tracing = false;
    if (!ok1)
        invalidateTrace();
    int index = 1;
    bool ok2 = ok1;
    if (!ok2) {
        StepTimer timer("PS:reVelLim");
        ok2 = reachVelLimit(index, false);
    }
    if (ok2) {
        {
            StepTimer timer("PS:connSeg");
            m_writeHigh = 0;
            connectSegments(index, state.isPathEnd());
        }
        m_needsPars = false;
        // A kept part of the last plan was found finite then and has not changed since, but where
        // this pass's run merging wrote.
        const int checkTo = ok1 && m_takenFrom != 0 && m_keepTo == m_passEnd ? std::max(m_takenFrom - 1, m_writeHigh)
                                                                             : std::numeric_limits<int>::max();
        if (planIsFiniteUpTo(checkTo)) {
            if (ok1)
                finishTrace(m_writeHigh);
            return true;
        }
        invalidateTrace();
        return restoreKeptPlan(vStart, aStart);
    }
    bool ok3 = false;
    {
        StepTimer timer("PS:physPars");
        ok3 = physPars(vStart, aStart);
    }
    if (!ok3)
        qCWarning(lcTrajectory) << "PathSection::pars: Can't pars section!!";
    m_needsPars = false;
    invalidateTrace();
    return (ok3 && planIsFinite()) || restoreKeptPlan(vStart, aStart);
}

namespace {

// Velocity and acceleration with which a plan begins: those of its first piece that lasts (a
// plan spread over several segments may start inside any phase, or in the cruise).
void entryOf(const PhaseBlock &b, double sMax, double *v, double *a)
{
    *v = b.phases[0].startVel;
    *a = 0.0;
    double total = 0.0;
    for (const MotionPhase &p : b.phases)
        total += p.dist;
    for (int k = 0; k < 7; ++k) {
        if (k == 4 && sMax - total > 1e-9)
            return; // the cruise comes first
        if (b.phases[k].time > 0.0) {
            *a = b.phases[k].startAcc;
            return;
        }
    }
}

// Every number of a plan (a planner record or a phase block: both name them alike) is finite.
// x - x is 0 for every finite x and NaN for an infinity or a NaN, and a NaN stays in a sum: one
// test per plan instead of one per number (this runs over the whole window after every pass).
template<typename Plan>
bool finiteNumbers(const Plan &plan)
{
    double a = (plan.vMid - plan.vMid) + (plan.endVel - plan.endVel) + (plan.endAcc - plan.endAcc);
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    for (const MotionPhase &p : plan.phases) {
        a += p.startVel - p.startVel;
        b += p.startAcc - p.startAcc;
        c += p.time - p.time;
        d += p.dist - p.dist;
    }
    return (a + b) + (c + d) == 0.0;
}

// The plan numbers of a segment's planner record (none: all zero, finite).
bool finitePlan(const SegmentMotionRecord *r)
{
    return !r || finiteNumbers(*r);
}

} // namespace

void PathSection::keepPlan()
{
    // The entries are overwritten in place: this runs before every pass over the whole window.
    int n = 0;
    for (int i = 1; !isEmptyAt(i) && getSegment(i)->isParsed(); ++i) {
        const PathSegment *seg = getSegment(i);
        if (n == static_cast<int>(m_keptPlan.size()))
            m_keptPlan.emplace_back();
        KeptPlan &k = m_keptPlan[static_cast<size_t>(n++)];
        seg->data()->readPhaseBlock(k.block);
        // Read in place from the planner record (a parsed segment has one).
        if (const SegmentMotionRecord *r = seg->data()->motionRecord()) {
            k.vMax = r->vMax;
            k.fragment = r->parsedAsFragment;
            k.fragments = r->fragmentParsData;
        } else {
            k.vMax = seg->getVMax();
            k.fragment = seg->isParsedAsFragment();
            k.fragments = seg->getFragmentParsData();
        }
        k.sMax = seg->getSMax();
        k.vLimit = seg->getVLimit();
        k.accLim = seg->getAccLim();
        k.jerkLim = seg->getJerkLim();
    }
    m_keptCount = n;
}

bool PathSection::restoreKeptPlan(double vStart, double aStart)
{
    // The previous plan still holds when it starts where the machine stands, its segments are
    // unchanged and it brings the machine to rest at its end.
    if (m_keptCount == 0)
        return false;
    double v = 0.0;
    double a = 0.0;
    entryOf(m_keptPlan.front().block, m_keptPlan.front().sMax, &v, &a);
    if (std::fabs(v - vStart) > 1e-9 * std::max(1.0, std::fabs(vStart))
        || std::fabs(a - aStart) > 1e-9 * std::max(1.0, std::fabs(aStart)))
        return false;
    const KeptPlan &last = m_keptPlan[static_cast<size_t>(m_keptCount - 1)];
    if (std::fabs(last.block.endVel) > 1e-9 || std::fabs(last.block.endAcc) > 1e-6)
        return false;
    for (int n = 0; n < m_keptCount; ++n) {
        const KeptPlan &k = m_keptPlan[static_cast<size_t>(n)];
        const PathSegment *seg = getSegment(n + 1);
        if (seg->getType() == TP_EMPTY || seg->getSMax() != k.sMax || seg->getVLimit() != k.vLimit
            || seg->getAccLim() != k.accLim || seg->getJerkLim() != k.jerkLim || !finiteNumbers(k.block))
            return false;
    }
    for (int n = 0; n < m_keptCount; ++n) {
        const KeptPlan &k = m_keptPlan[static_cast<size_t>(n)];
        PathSegment *seg = getSegment(n + 1);
        forgetPlan(seg);
        for (int i = 0; i < 7; ++i) {
            seg->setPhaseStartVel(i, k.block.phases[i].startVel);
            seg->setPhaseStartAcc(i, k.block.phases[i].startAcc);
            seg->setPhaseTime(i, k.block.phases[i].time);
            seg->setPhaseDist(i, k.block.phases[i].dist);
        }
        seg->setVMid(k.block.vMid);
        seg->setEndVel(k.block.endVel);
        seg->setEndAcc(k.block.endAcc);
        seg->setVMax(k.vMax);
        seg->setParsedAsFragment(k.fragment);
        seg->setFragmentParsData(k.fragments);
        seg->setParsed(true);
    }
    // What follows has no plan yet: the machine stops before it and the next pass plans it.
    for (int i = m_keptCount + 1; i <= m_count; ++i)
        getSegment(i)->setParsed(false);
    m_needsPars = true;
    qCWarning(lcTrajectory) << "PathSection::pars: no new plan; the machine follows its previous plan to a stop"
                            << "after" << m_keptCount << "segments";
    return true;
}

bool PathSection::planIsFiniteUpTo(int last) const
{
    for (int i = 1; i <= last && !isEmptyAt(i); ++i) {
        // Read in place: this runs over the whole window after every pass.
        if (!finitePlan(getSegment(i)->data()->motionRecord())) {
            qCWarning(lcTrajectory) << "PathSection::pars: the plan of segment" << i << "is not finite";
            return false;
        }
    }
    return true;
}

void PathSection::resetPlan(double vStart, double aStart)
{
    // One walk: each segment's working maximum is reset to its limit before its predecessor
    // reads it.
    if (isEmptyAt(1))
        return;
    PathSegment *seg = getSegment(1);
    seg->setVMax(seg->getVLimit());
    seg->setPhaseStartVel(0, vStart);
    seg->setPhaseStartAcc(0, aStart);
    for (int i = 1;; ++i) {
        PathSegment *next = isEmptyAt(i + 1) ? nullptr : getSegment(i + 1);
        if (next)
            next->setVMax(next->getVLimit());
        seg->setEndVel(std::min(seg->getVMax(), next ? next->getVMax() : 0.0));
        if (!next)
            break;
        next->setPhaseStartVel(0, seg->getEndVel());
        next->setPhaseStartAcc(0, 0.0);
        seg = next;
    }
}

bool PathSection::standardPars(double vStart, double aStart, int first)
{
    StepTimer timer("PS:standPars");
    const bool tracing = m_tracing;
    int f = first;
    bool error = false;
    while (!isEmptyAt(f)) {
        while (!isEmptyAt(f)) {
            PathSegment *seg = getSegment(f);
            if (tracing) {
                if (canTakeOver(f, *seg)) {
                    f = takeOver(f);
                    if (isEmptyAt(f))
                        break;
                    seg = getSegment(f);
                }
                TraceEntry &t = traceAt(m_traceBase + f);
                t.vS = seg->getPhaseStartVel(0);
                t.vT = seg->getEndVel();
                t.aS = seg->getPhaseStartAcc(0);
                t.vCap = seg->getVMax();
                t.sMax = seg->getSMax();
                t.vLimit = seg->getVLimit();
                t.accLim = seg->getAccLim();
                t.jerkLim = seg->getJerkLim();
                t.chainLow = kNoChain;
            }
            if (planWindowSegment(*seg, seg->getPhaseStartVel(0), seg->getEndVel(), seg->getPhaseStartAcc(0), 1).failed)
                break;
            getSegment(f + 1)->setPhaseStartVel(0, seg->getEndVel());
            ++f;
        }
        if (isEmptyAt(f))
            break;
        int g = f;
        for (; g >= first; --g) {
            PathSegment *seg = getSegment(g);
            if (g == first) {
                if (planWindowSegment(*seg, vStart, getSegment(first + 1)->getPhaseStartVel(0), aStart, 1).failed)
                    error = true;
            } else {
                const auto r = planWindowSegment(*seg, getSegment(g + 1)->getPhaseStartVel(0),
                                                 getSegment(g - 1)->getEndVel(), 0.0, -1);
                if (r.reached != 0)
                    break;
            }
        }
        if (tracing)
            traceAt(m_traceBase + f).chainLow = m_traceBase + std::max(g, first);
        ++f;
    }
    if (tracing)
        m_passEnd = f;
    return !error;
}

void PathSection::prepareTakeOver(int probeHigh)
{
    m_takeOverFrom = 0;
    m_keepTo = 0;
    m_takenFrom = 0;
    if (m_trace.empty())
        m_trace.resize(kTraceSize);
    if (!m_traceValid)
        return;
    const qint64 end = m_traceEnd - m_traceBase;
    if (end < 3 || end >= kTraceSize / 2)
        return;
    const int e = static_cast<int>(end);
    // Not where the stopping probe of this pass or the run merging of the last one wrote plans.
    const qint64 from = std::max({qint64(2), qint64(probeHigh) + 1, m_traceSpread - m_traceBase + 1});
    if (from > e - 1)
        return;
    // Where segments were replaced since, the part ends two positions before: the cuts of a
    // replaced segment's neighbours may have changed with it.
    const bool replaced = m_replacedLow <= m_replacedHigh;
    const qint64 replacedAt = replaced ? m_replacedLow - m_traceBase : qint64(kTraceSize);
    // The segments from `from` on whose lengths and limits are unchanged: up to hi.
    int hi = static_cast<int>(from) - 1;
    for (int i = static_cast<int>(from); i < e; ++i) {
        const PathSegment *seg = getSegment(i);
        const TraceEntry &t = traceAt(m_traceBase + i);
        if (isEmptyAt(i) || seg->getSMax() != t.sMax || seg->getVLimit() != t.vLimit || seg->getAccLim() != t.accLim
            || seg->getJerkLim() != t.jerkLim)
            break;
        hi = i;
    }
    // The end of the kept part: the exact stop, if it and everything before it stayed; else the
    // last position before which no backward run starting there or beyond planned anything.
    int keepTo = 0;
    if (hi == e - 1 && isEmptyAt(e) && replacedAt > e)
        keepTo = e;
    const qint64 lastResume = std::min(qint64(hi), replacedAt - 2);
    m_tailSame.assign(static_cast<size_t>(e), 0);
    qint64 low = kNoChain; // the lowest position a backward run starting at i or beyond planned
    for (int i = e - 1; i >= from; --i) {
        low = std::min(low, traceAt(m_traceBase + i).chainLow);
        if (keepTo == 0 && i <= lastResume && low >= m_traceBase + i) {
            keepTo = i;
            continue;
        }
        // Every backward run from here to the end of the kept part stayed behind this position.
        if (keepTo != 0 && i < keepTo)
            m_tailSame[static_cast<size_t>(i)] = low > m_traceBase + i ? 1 : 0;
    }
    if (keepTo == 0)
        return;
    m_keepTo = keepTo;
    m_takeOverFrom = static_cast<int>(from);
}

bool PathSection::canTakeOver(int f, const PathSegment &seg) const
{
    if (m_takeOverFrom == 0 || f < m_takeOverFrom || f >= m_keepTo || !m_tailSame[static_cast<size_t>(f)])
        return false;
    const TraceEntry &t = traceAt(m_traceBase + f);
    return seg.getPhaseStartVel(0) == t.vS && seg.getEndVel() == t.vT && seg.getPhaseStartAcc(0) == t.aS
           && seg.getVMax() == t.vCap;
}

int PathSection::takeOver(int f)
{
    // The records hold the last pass's plan; the reset before this pass overwrote these fields.
    for (int i = f; i < m_keepTo; ++i) {
        PathSegment *seg = getSegment(i);
        const TraceEntry &t = traceAt(m_traceBase + i);
        seg->setPhaseStartVel(0, t.endStartVel);
        seg->setPhaseStartAcc(0, t.endStartAcc);
        seg->setEndVel(t.endEndVel);
        seg->setVMax(t.endVMax);
    }
    // Planning goes on with the velocity the last pass came there with.
    if (!isEmptyAt(m_keepTo))
        getSegment(m_keepTo)->setPhaseStartVel(0, traceAt(m_traceBase + m_keepTo).vS);
    m_takenFrom = f;
    m_takeOverFrom = 0; // once a pass
    return m_keepTo;
}

void PathSection::finishTrace(int spreadHigh)
{
    if (m_passEnd < 2 || m_passEnd >= kTraceSize / 2) {
        invalidateTrace();
        return;
    }
    // What this pass left where the run merging did not write.
    for (int i = std::max(1, spreadHigh + 1); i < m_passEnd; ++i) {
        const PathSegment *seg = getSegment(i);
        TraceEntry &t = traceAt(m_traceBase + i);
        t.endStartVel = seg->getPhaseStartVel(0);
        t.endStartAcc = seg->getPhaseStartAcc(0);
        t.endEndVel = seg->getEndVel();
        t.endVMax = seg->getVMax();
    }
    m_traceEnd = m_traceBase + m_passEnd;
    m_traceSpread = m_traceBase + spreadHigh;
    m_replacedLow = std::numeric_limits<qint64>::max();
    m_replacedHigh = std::numeric_limits<qint64>::min();
    m_traceValid = true;
}

double PathSection::findMinVend(const PathSegment &segment)
{
    PathSegment copy(segment);
    if (planOk(copy, segment.getPhaseStartVel(0), 0.0, segment.getPhaseStartAcc(0)))
        return 0.0;
    return solveJerkProfile(segment.getPhaseStartAcc(0), segment.getPhaseStartVel(0), -1, segment.getAccLim(),
                            segment.getJerkLim(), segment.getSMax());
}

bool PathSection::parsSegToMinVend(PathSegment &segment)
{
    return toMinVendWith(segment, planOk);
}

void PathSection::mergeSegments(PathSegment &merged, int first, int extra) const
{
    // Every value a phase plan reads is set below and every value it writes is overwritten by the
    // next plan, so a merged segment is reused as it is.
    if (merged.getType() != TP_STRAIGHT_FEED)
        merged = PathSegment(TP_STRAIGHT_FEED);
    double vLimit = kMaxDouble;
    double accLim = kMaxDouble;
    double jerkLim = kMaxDouble;
    double length = 0.0;
    for (int i = first; extra >= 0 && i <= first + extra; ++i) {
        const PathSegment *seg = getSegment(i);
        vLimit = std::min(vLimit, seg->getVLimit());
        accLim = std::min(accLim, seg->getAccLim());
        jerkLim = std::min(jerkLim, seg->getJerkLim());
        length += seg->getSMax();
    }
    // The run may cruise up to its lowest velocity limit. (The segments' working maxima hold the
    // peaks of their last plans; capped by those, a merged run could never be faster than the
    // segments planned one by one.)
    merged.setVLimit(vLimit);
    merged.setVMax(vLimit);
    merged.setAccLim(accLim);
    merged.setJerkLim(jerkLim);
    if (extra >= 0) {
        merged.setPhaseStartVel(0, getSegment(first)->getPhaseStartVel(0));
        merged.setPhaseStartAcc(0, getSegment(first)->getPhaseStartAcc(0));
    }
    merged.setSMax(length);
}

double PathSection::runTarget(const PathSegment &run, int k, bool zeroVel) const
{
    if (zeroVel)
        return 0.0;
    return std::min(getSegment(k)->getPhaseStartVel(0), run.getVLimit());
}

bool PathSection::planTo(PathSegment &segment, double vEnd)
{
    // The probe and the growing runs plan the same merged runs pass after pass: remembered.
    return planCached(segment, segment.getPhaseStartVel(0), vEnd, segment.getPhaseStartAcc(0), 1).failed == 0;
}

bool PathSection::reachVelLimit(int &index, bool zeroVel)
{
    // The trials and lowest end velocities of findMinVend and parsSegToMinVend, through the plan
    // cache.
    auto plan = [this](PathSegment &seg, double vS, double vT, double aS) {
        return planCached(seg, vS, vT, aS, 1).failed == 0;
    };
    auto minVend = [&plan](PathSegment &seg) {
        return minVendWith(seg, plan);
    };
    auto toMinVend = [&plan](PathSegment &seg) {
        return toMinVendWith(seg, plan);
    };
    // The first run from segment 1 that can come to zero acceleration at all.
    int j = 0;
    PathSegment R(TP_STRAIGHT_FEED);
    for (int n = 1; n <= m_count && !isEmptyAt(n); ++n) {
        mergeSegments(R, 1, n - 1);
        const double settle = solveJerkProfile(R.getPhaseStartAcc(0), R.getPhaseStartVel(0), -1, R.getAccLim(),
                                               R.getJerkLim(), R.getSMax());
        if (!noResult(settle) || trialPlanWith(R, 0.0, plan)) {
            j = n;
            break;
        }
    }
    if (j == 0) {
        qCWarning(lcTrajectory) << "PathSection::reachVelLimit: No found fin zero acc segment";
        return false;
    }

    index = 1;
    int i = j - 1;
    mergeSegments(R, index, i);
    bool reached = planTo(R, runTarget(R, index + i + 1, zeroVel));
    PathSegment P(TP_STRAIGHT_FEED);
    PathSegment N(TP_STRAIGHT_FEED);
    if (!reached) {
        const double m = minVend(R);
        if (noResult(m)) {
            qCWarning(lcTrajectory) << "PathSection::reachVelLimit: vend from find fin zero acc seg is NO_RESULT!!";
            return false;
        }
        if (!planTo(R, m)) {
            qCWarning(lcTrajectory) << "PathSection::reachVelLimit: bigSeg pars to found vend error";
            return false;
        }
    }

    // Commits the previous run P and restarts from the segment after it.
    auto commit = [&]() {
        applyMergedPlan(P, index, i);
        index = index + i + 1;
        i = 0;
        getSegment(index)->setPhaseStartVel(0, P.getEndVel());
    };

    while (!reached && !isEmptyAt(index)) {
        if (isEmptyAt(index + 1)) {
            qCWarning(lcTrajectory) << "PathSection::reachVelLimit: vel lim not reached";
            return false;
        }
        const int i2 = i + 1;
        if (isEmptyAt(index + i2)) {
            qCWarning(lcTrajectory) << "PathSection::reachVelLimit: empty seg and vel not reached";
            return false;
        }
        P = R;
        mergeSegments(R, index, i2);
        if (std::fabs(R.getPhaseStartAcc(0)) > R.getAccLim() + 1e-4) {
            commit();
            mergeSegments(R, index, 0);
            if (planTo(R, runTarget(R, index + 1, zeroVel))) {
                reached = true;
            } else if (!toMinVend(R)) {
                qCWarning(lcTrajectory) << "PathSection::reachVelLimit: cant pars seg to min vend (startAcc > accLim)";
                return false;
            }
            continue;
        }
        if (planTo(R, runTarget(R, index + i2 + 1, zeroVel))) {
            i = i2;
            reached = true;
            continue;
        }
        const double l = minVend(R);
        if (noResult(l)) {
            commit();
            mergeSegments(R, index, 0);
            if (planTo(R, runTarget(R, index + 1, zeroVel))) {
                reached = true;
            } else if (!toMinVend(R)) {
                qCWarning(lcTrajectory)
                        << "PathSection::reachVelLimit: cant pars seg to min vend (vendJS == NO_RESULT)";
                return false;
            }
            continue;
        }
        // The new segment alone, as a straight stand-in with its length and limits (all a phase
        // plan reads) instead of a copy of the whole segment.
        mergeSegments(N, index + i2, 0);
        N.setVMax(getSegment(index + i2)->getVMax());
        N.setPhaseStartVel(0, P.getEndVel());
        N.setPhaseStartAcc(0, 0.0);
        const double nTarget = zeroVel ? 0.0 : getSegment(index + i2 + 1)->getPhaseStartVel(0);
        if (plan(N, N.getPhaseStartVel(0), nTarget, 0.0)) {
            commit();
            R = N;
            reached = true;
            continue;
        }
        const double h = minVend(N);
        if (noResult(h)) {
            qCWarning(lcTrajectory) << "PathSection::reachVelLimit: Zero start acc seg, find min end error";
            return false;
        }
        if (h >= l) {
            if (!planTo(R, l)) {
                qCWarning(lcTrajectory) << "PathSection::reachVelLimit: big seg pars to vendJS error" << l << h
                                        << minVend(N);
                return false;
            }
            i = i2;
        } else {
            commit();
            mergeSegments(R, index, 0);
            if (!planTo(R, h)) {
                qCWarning(lcTrajectory) << "PathSection::reachVelLimit: big seg pars to vendNoJS error";
                return false;
            }
            if (!toMinVend(R)) {
                qCWarning(lcTrajectory) << "PathSection::reachVelLimit: cant pars seg to min vend (vendJS > vendNoJS)";
                return false;
            }
        }
    }
    if (!reached) {
        qCWarning(lcTrajectory) << "PathSection::reachVelLimit: vel lim not reached";
        return false;
    }

    if (zeroVel) {
        index = index + i + 1;
        return true;
    }
    applyMergedPlan(R, index, i);
    getSegment(index + i + 1)->setPhaseStartVel(0, R.getEndVel());
    if (!standardPars(R.getEndVel(), 0.0, index + i + 1)) {
        qCWarning(lcTrajectory) << "PathSection::reachVelLimit: standard pars err";
        return false;
    }
    index = index + i + 1;
    return true;
}

void PathSection::applyMergedPlan(const PathSegment &merged, int first, int extra)
{
    if (extra > 0) {
        spreadPlan(merged, first, extra);
        return;
    }
    m_writeHigh = std::max(m_writeHigh, first);
    PathSegment *seg = getSegment(first);
    const double v = merged.getPhaseStartVel(0);
    const double a = merged.getPhaseStartAcc(0);
    seg->setPhaseStartVel(0, v);
    seg->setPhaseStartAcc(0, a);
    planWindowSegment(*seg, v, merged.getEndVel(), a, 1);
}

void PathSection::spreadPlan(const PathSegment &merged, int first, int extra)
{
    m_writeHigh = std::max(m_writeHigh, first + std::max(0, extra));
    double phaseLeft[7];
    double total = 0.0;
    for (int k = 0; k < 7; ++k) {
        phaseLeft[k] = merged.getPhaseDist(k);
        total += phaseLeft[k];
    }
    double cruise = merged.getSMax() - total;
    double v = merged.getPhaseStartVel(0);
    double a = merged.getPhaseStartAcc(0);
    const double jerk[7]
            = {merged.getPhaseJerk(0), merged.getPhaseJerk(1), 0.0, merged.getPhaseJerk(3), merged.getPhaseJerk(4), 0.0,
               merged.getPhaseJerk(6)};
    // The search accepts a plan of the run that falls short of its length by its tolerance. Where
    // the plan cruises, the rest is cruised; where it is still accelerating or braking there (a
    // plan without a cruise), a cruise would be a step in the acceleration, and all of the rest
    // would land in the one segment that holds that point: a short segment cannot take up tens of
    // nanometres within the jerk limit. Then every segment takes its share of the plan by its
    // length, and each is short of its end by the same small fraction, which the execution spreads
    // smoothly over the segment as for a plan of a single segment.
    double cruiseAcc = a;
    for (int k = 0; k < 4; ++k) {
        if (merged.getPhaseTime(k) > 0.0)
            cruiseAcc = merged.getPhaseStartAcc(k) + jerk[k] * merged.getPhaseTime(k);
    }
    constexpr double kRoundingAcceleration = 1e-6;
    const double length = merged.getSMax();
    const bool shareByLength
            = cruise > 0.0 && std::fabs(cruiseAcc) > kRoundingAcceleration && total > 0.0 && length > 0.0;
    const double share = shareByLength ? total / length : 1.0;
    if (shareByLength)
        cruise = 0.0;
    for (int n = first; n <= first + extra; ++n) {
        PathSegment *s = getSegment(n);
        s->setParsedAsFragment(true);
        s->setPhaseStartVel(0, v);
        for (int k = 0; k < 7; ++k) {
            s->setPhaseDist(k, 0.0);
            s->setPhaseTime(k, 0.0);
        }
        s->setVMax(0.0);
        s->setVMid(0.0);
        FragmentParsData record;
        record.fragments.reserve(7); // at most one piece per phase
        record.parsData = merged.getParsData();
        double left = s->getSMax() * share;
        if (shareByLength && n == first + extra) {
            // The last segment takes what is left of the plan, so that none of it is lost to rounding.
            left = 0.0;
            for (int k = 0; k < 7; ++k)
                left += phaseLeft[k];
        }
        for (int k = 0; k < 4; ++k) {
            if (left >= 1e-10)
                parsPhaseFragment(*s, k, record, v, a, left, phaseLeft[k], jerk[k]);
        }
        if (left >= 1e-10 && cruise > 0.0) {
            const double d = std::min(left, cruise);
            s->setVMax(v);
            s->setVMid(v);
            left -= d;
            cruise -= d;
            s->setEndVel(v);
            s->setEndAcc(a);
        }
        for (int k = 4; k < 7; ++k) {
            if (left >= 1e-10)
                parsPhaseFragment(*s, k, record, v, a, left, phaseLeft[k], jerk[k]);
        }
        s->setFragmentParsData(record);
    }
}

void PathSection::parsPhaseFragment(PathSegment &s, int k, FragmentParsData &record, double &v, double &a, double &left,
                                    double &phaseLeft, double jerk)
{
    if (phaseLeft <= 0.0)
        return;
    const return_pars_fragment r = pars_fragment(v, a, left, phaseLeft, jerk, s.getVMax());
    v = r.endVel;
    a = r.endAcc;
    phaseLeft = r.phaseDistLeft;
    left = r.segDistLeft;
    s.setPhaseDist(k, r.dist);
    s.setPhaseTime(k, r.time);
    s.setPhaseStartAcc(k, r.startAcc);
    s.setPhaseStartVel(k, r.startVel);
    if (k < 6)
        s.setPhaseStartAcc(k + 1, r.phaseEndAcc);
    s.setEndVel(r.segEndVel);
    s.setEndAcc(r.segEndAcc);
    s.setVMax(r.vMax);
    if (k < 4 || std::fabs(s.getVMid()) < 1e-10)
        s.setVMid(r.vMid);
    // The segment takes the record once it is complete (spreadPlan): handing it over after each
    // fragment would share the list and make the next append copy it.
    record.fragments.append(r);
}

return_pars_fragment PathSection::pars_fragment(double vStart, double aStart, double segLeft, double phaseLeft,
                                                double j, double vmax)
{
    const double L = std::min(segLeft, phaseLeft);
    const std::array<double, 3> roots = solveCubic(j / 6.0, aStart / 2.0, vStart, -L);
    return_pars_fragment r;
    r.phaseDistLeft = phaseLeft - L;
    r.dist = L;
    r.startAcc = aStart;
    r.startVel = vStart;
    r.segDistLeft = segLeft - L;
    bool found = false;
    for (double t : roots) {
        if (!(t > 0.0) || t == kInf)
            continue;
        const double vEnd = vStart + aStart * t + j * t * t / 2.0;
        if (vEnd >= -1e-4) {
            r.time = t;
            r.endVel = vEnd;
            r.endAcc = aStart + j * t;
            found = true;
            break;
        }
    }
    if (!found) {
        r.time = 0.0;
        r.endVel = vStart;
        r.endAcc = aStart;
        if (L > 1e-7)
            qCDebug(lcTrajectory) << "!!! pars_fragment - minus time:" << roots[0] << roots[1] << roots[2] << j / 6.0
                                  << aStart / 2.0 << vStart << -L;
    }
    r.phaseEndAcc = r.endAcc;
    r.segEndVel = r.endVel;
    r.segEndAcc = r.endAcc;
    r.vMax = std::max({r.endVel, vStart, vmax});
    r.vMid = r.vMax;
    return r;
}

double PathSection::segmentTime(const PathSegment &segment)
{
    double t = segment.getTotTime();
    const double vMid = segment.getVMid();
    if (vMid > 0.0)
        t += (segment.getSMax() - segment.getTotDist()) / vMid;
    return t;
}

double PathSection::getParsedSegVel(const PathSegment &segment, double x)
{
    for (int i = 0; i < 7; ++i) {
        const double d = segment.getPhaseDist(i);
        // A phase without duration holds no point of the motion.
        if (x <= d + 1e-7 && segment.getPhaseTime(i) > 0.0) {
            const double v0 = segment.getPhaseStartVel(i);
            const double a0 = segment.getPhaseStartAcc(i);
            const double j = segment.getPhaseJerk(i);
            const double T = segment.getPhaseTime(i);
            for (double t : solveCubic(j / 6.0, a0 / 2.0, v0, -x)) {
                if (!(t > 0.0) || t == kInf || t > T + 1e-7)
                    continue;
                const double v = v0 + a0 * t + j * t * t / 2.0;
                if (v < -1e-7)
                    return -1.0;
                return std::max(0.0, v);
            }
            return -1.0;
        }
        x -= d;
        if (i == 3) {
            const double cruise = segment.getSMax() - segment.getTotDist();
            if (cruise >= x)
                return segment.getVMid();
            x -= cruise;
        }
    }
    qCWarning(lcTrajectory) << "PathSection::getParsedSegVel: phaseNr not found";
    return -1.0;
}

void PathSection::connectSegments(int index, bool pathEnd)
{
    const int limit = std::max(30, static_cast<int>(2.0 * std::ceil((1.0 - m_parsFill) * m_maxSegs)));
    // B, the best run so far, and R, the run one longer, change places as the run grows.
    PathSegment runA(TP_STRAIGHT_FEED);
    PathSegment runB(TP_STRAIGHT_FEED);
    while (!isEmptyAt(index) && !isEmptyAt(index + 1) && (pathEnd || index <= limit)) {
        if (const int kept = keptRun(index)) {
            index += kept;
            continue;
        }
        PathSegment *B = &runA;
        PathSegment *R = &runB;
        // B starts as the segment alone; it is only read for its time until a run replaces it.
        // Of the segment's own values a run made in its buffer keeps only what a forward plan
        // leaves as it was, the jerks of the two constant-acceleration phases (as the
        // segment's copy would hold them: a segment of another type is never reused as a run).
        const PathSegment *single = getSegment(index);
        const bool same = single->getType() == TP_STRAIGHT_FEED;
        auto *runData = const_cast<PathSegmentData *>(B->data());
        runData->setPhaseJerk(2, same ? single->getPhaseJerk(2) : 0.0);
        runData->setPhaseJerk(5, same ? single->getPhaseJerk(5) : 0.0);
        double tB = segmentTime(*single);
        double T = tB;
        int n = 1;
        mergeSegments(*R, index, n);
        while (!isEmptyAt(index + n)) {
            const int k = index + n + 1;
            const double vNext = getSegment(k)->getPhaseStartVel(0);
            if (std::fabs(R->getPhaseStartAcc(0)) > R->getAccLim())
                break;
            if (vNext > R->getVLimit() + 1e-4)
                break;
            if (planCached(*R, R->getPhaseStartVel(0), vNext, R->getPhaseStartAcc(0), 1).failed != 0)
                break;
            if (std::fabs(R->getEndVel() - vNext) > 1e-4)
                break;
            const double tLast = segmentTime(*getSegment(index + n));
            T += tLast;
            const double tR = segmentTime(*R);
            if (tR > tLast + tB || tR > T)
                break;
            bool jointOk = true;
            double s = 0.0;
            for (int b = 0; b < n && jointOk; ++b) {
                s += getSegment(index + b)->getSMax();
                const double v = getParsedSegVel(*R, s);
                if (v < -1e-7 || v - 1e-7 > getSegment(index + b)->getVLimit()
                    || v - 1e-7 > getSegment(index + b + 1)->getVLimit())
                    jointOk = false;
            }
            if (!jointOk)
                break;
            ++n;
            std::swap(B, R);
            tB = tR;
            mergeSegments(*R, index, n);
        }
        rememberRun(index, n, *B);
        index += n;
    }
}

void PathSection::readRun(const PathSegment &seg, bool empty, RunRead &r)
{
    seg.data()->readPhaseBlock(r.block);
    r.sMax = seg.getSMax();
    r.vLimit = seg.getVLimit();
    r.accLim = seg.getAccLim();
    r.jerkLim = seg.getJerkLim();
    r.empty = empty;
}

void PathSection::rememberRun(int index, int n, const PathSegment &run)
{
    RunMemo &memo = m_planMemo[getSegment(index)].run;
    // Everything the run's growth read: its segments and the two after it.
    memo.read.resize(static_cast<size_t>(n + 2));
    for (int j = 0; j < n + 2; ++j)
        readRun(*getSegment(index + j), isEmptyAt(index + j), memo.read[static_cast<size_t>(j)]);
    memo.n = n;
    memo.wrote.clear();
    if (n >= 2) {
        spreadPlan(run, index, n - 1);
        memo.wrote.resize(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            const PathSegment *seg = getSegment(index + j);
            RunWrite &w = memo.wrote[static_cast<size_t>(j)];
            seg->data()->readPhaseBlock(w.block);
            w.vMax = seg->getVMax();
            w.fragments = seg->getFragmentParsData();
        }
    }
    memo.valid = true;
}

int PathSection::keptRun(int index)
{
    const auto it = m_planMemo.find(getSegment(index));
    if (it == m_planMemo.end() || !it->second.run.valid)
        return 0;
    const RunMemo &memo = it->second.run;
    // Bit for bit: the same numbers make the same run.
    RunRead now;
    for (size_t j = 0; j < memo.read.size(); ++j) {
        const int i = index + static_cast<int>(j);
        readRun(*getSegment(i), isEmptyAt(i), now);
        const RunRead &then = memo.read[j];
        if (std::memcmp(&now, &then, offsetof(RunRead, empty)) != 0 || now.empty != then.empty)
            return 0;
    }
    if (memo.n >= 2) {
        m_writeHigh = std::max(m_writeHigh, index + memo.n - 1);
        // What spreading wrote; it leaves the jerks as they were, and they are the same as then.
        for (int j = 0; j < memo.n; ++j) {
            PathSegment *seg = getSegment(index + j);
            const RunWrite &w = memo.wrote[static_cast<size_t>(j)];
            const_cast<PathSegmentData *>(seg->data())->setPlannedBlock(w.block, -1);
            seg->setVMax(w.vMax);
            seg->setParsedAsFragment(true);
            seg->setFragmentParsData(w.fragments);
        }
    }
    return memo.n;
}

bool PathSection::physPars(double vStart, double aStart)
{
    PathSegment *first = getSegment(1);
    first->setPhaseStartVel(0, vStart);
    first->setPhaseStartAcc(0, aStart);
    first->setEndVel(getSegment(2)->getPhaseStartVel(0));
    for (int e = 1; !isEmptyAt(e); ++e) {
        PathSegment *seg = getSegment(e);
        if (!planWindowSegment(*seg, seg->getPhaseStartVel(0), seg->getEndVel(), seg->getPhaseStartAcc(0), 1).failed)
            return true;
        const double t = solveJerkProfile(seg->getPhaseStartAcc(0), seg->getPhaseStartVel(0), -1, seg->getAccLim(),
                                          seg->getJerkLim(), seg->getSMax());
        if (noResult(t) || t > getSegment(e + 1)->getVLimitNoFeed() + 1e-4)
            return false;
        getSegment(e + 1)->setPhaseStartVel(0, t);
        planWindowSegment(*seg, seg->getPhaseStartVel(0), t, seg->getPhaseStartAcc(0), 1);
    }
    return false;
}

void PathSection::markBlends(int n)
{
    for (int i = 1; i < m_count; ++i) {
        PathSegment *seg = getSegment(i);
        if (seg->getType() == TP_POLY_BLEND) {
            setBlendFreeToReplace(*seg, n < i);
            ++i;
        }
    }
}
