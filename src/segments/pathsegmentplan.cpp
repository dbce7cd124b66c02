// The seven-phase jerk-limited velocity plan of one segment.
#include "segments/motionsolvers.h"
#include "segments/pathsegment.h"

#include <algorithm>
#include <cmath>

using namespace MotionSolvers;

namespace {

// Stage numbers of the plan, stored as parsType.
enum Stage {
    kStart = 0,
    kFits = 1,
    kFitsBackward = 2,
    kFillsExactly = 3,
    kFillSpeedUp = 4,
    kFillSlowDown = 5,
    kCruise = 6,
    kPeakSearch = 7,
    kPeakFound = 8,
    kFitChange = 9,
    kFitted = 10,
    kPlainChange = 11,
    kTooLong = 12,
    kReachSearch = 13,
    kReachFound = 14,
    kNoneReachable = 15,
    kCannotSlowDown = 16,
};

bool finiteChange(const VelocityChange &c)
{
    const double values[] = {c.time1, c.time2, c.time3, c.time4, c.dist1, c.dist2, c.dist3, c.dist4, c.acc2,
                             c.acc3,  c.acc4,  c.vel2,  c.vel3,  c.vel4,  c.jerk1, c.jerk2, c.jerk4};
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace

PathSegment::PhasePlanResult PathSegment::planPhases(double vS, double vT, double aS, int dir)
{
    const double L = getSMax();
    const double vCap = getVMax();
    const double A = getAccLim();
    const double J = getJerkLim();
    SegmentParsData pars;
    pars.startVel = vS;
    pars.endVel = vT;
    pars.startAcc = aS;
    pars.sMax = L;
    pars.dir = dir;
    pars.parsType = kStart;

    PhasePlanResult result;
    VelocityChange first;
    VelocityChange second;
    double vMid = 0.0;
    double endVel = vT;
    bool zeroPlan = false;

    // Limits and inputs that are no numbers, or no limits at all, give no plan.
    const bool usable = std::isfinite(vS) && std::isfinite(vT) && std::isfinite(aS) && std::isfinite(L)
                        && !std::isnan(vCap) && A > 0.0 && J > 0.0 && !std::isnan(A) && !std::isnan(J);
    const double g = usable ? settledVelocity(aS, vS, J) : 0.0;
    if (!usable) {
        result.failed = 1;
        zeroPlan = true;
    } else {
        result.failed = g < -kVelocitySlack ? 1 : 0;
        const VelocityChange p = velocityChangeProfile(aS, vS, vT, A, J);
        const double d = p.totalDist();
        // A change may fall short of the length by the search tolerance (the rest is cruised or
        // spread over the segment), but it may not cover more than the segment beyond rounding: no
        // motion within the jerk limit takes the surplus back inside a short segment, which then
        // ends in a jump. Such a change needs more than L, like one beyond the tolerance: backward,
        // the reachable start velocity is searched; forward, a braking plan fails and the planner
        // brings the velocity down on the segments before it.
        const bool overshoots = d - L > L * kOvershootTolerance + kOvershootSlack;
        if (relCompare(d, L, 2) && !overshoots) {
            pars.parsType = kFits;
            if (dir == -1) {
                pars.parsType = kFitsBackward;
                result.reached = 1;
            }
            if ((g > 1e-10 || vT > 1e-10) && relCompare(d, L, 1)) {
                pars.parsType = kFillsExactly;
                if (vT >= g) {
                    pars.parsType = kFillSpeedUp;
                    first = p;
                    second = VelocityChange::emptyAt(vT);
                    vMid = vT;
                } else {
                    pars.parsType = kFillSlowDown;
                    // The settle phase, then the deceleration as the second change.
                    first = VelocityChange::emptyAt(g);
                    first.time1 = p.time1;
                    first.dist1 = p.dist1;
                    first.jerk1 = p.jerk1;
                    second = p;
                    vMid = p.vel2;
                    // Already braking, a change that falls short of the length would have to
                    // cruise the rest at the start's deceleration, which no cruise has: the
                    // acceleration would step to zero and back, or the rest would be pushed into
                    // the samples as a jerk far above the limit on a segment of micrometres.
                    // The braking is stretched to the whole length by braking more gently instead.
                    if (aS < 0.0 && L - d > L * kOvershootTolerance + kOvershootSlack) {
                        bool stretched = true;
                        const VelocityChange f = stretchedSlowDown(aS, vS, vT, A, J, L, stretched);
                        if (stretched) {
                            first = f;
                            second = VelocityChange::emptyAt(vT);
                            vMid = vT;
                        }
                    }
                }
            } else {
                pars.parsType = kCruise;
                const VelocityChange p1 = velocityChangeProfile(aS, vS, vCap, A, J);
                const VelocityChange p2 = velocityChangeProfile(0.0, vCap, vT, A, J);
                if (p1.totalDist() + p2.totalDist() <= L) {
                    first = p1;
                    second = p2;
                    vMid = vCap;
                } else {
                    pars.parsType = kPeakSearch;
                    const double u = solvePeakVelocity(aS, vS, vT, A, J, L);
                    if (!isNoResult(u)) {
                        pars.parsType = kPeakFound;
                        first = velocityChangeProfile(aS, vS, u, A, J);
                        second = velocityChangeProfile(0.0, u, vT, A, J);
                        vMid = u;
                    } else {
                        pars.parsType = kFitChange;
                        bool ok = true;
                        const VelocityChange f = fitVelocityChange(aS, vS, vT, A, J, L, ok);
                        if (ok) {
                            pars.parsType = kFitted;
                            first = f;
                            second = VelocityChange::emptyAt(vT);
                            // The fitted change ends at vT and the second change stands there:
                            // whatever is left of the length is cruised at vT, not at a velocity
                            // the motion has already left.
                            vMid = vT;
                        } else {
                            pars.parsType = kPlainChange;
                            first = p;
                            second = VelocityChange::emptyAt(vT);
                            vMid = vT;
                        }
                    }
                }
            }
        } else {
            pars.parsType = kTooLong;
            if (vT >= g) {
                pars.parsType = kReachSearch;
                const double w = solveJerkProfile(aS, vS, 1, A, J, L);
                if (isNoResult(w)) {
                    pars.parsType = kNoneReachable;
                    result.failed = 1;
                    zeroPlan = true;
                } else {
                    pars.parsType = kReachFound;
                    first = velocityChangeProfile(aS, vS, w, A, J);
                    second = velocityChangeProfile(0.0, w, w, A, J);
                    endVel = w;
                    vMid = w;
                    zeroPlan = result.failed != 0;
                }
            } else {
                pars.parsType = kCannotSlowDown;
                result.failed = 1;
                zeroPlan = true;
            }
        }
    }
    // Nothing that is not a number leaves this plan.
    if (!zeroPlan
        && (!finiteChange(first) || !finiteChange(second) || !std::isfinite(vMid) || !std::isfinite(endVel))) {
        result.failed = 1;
        zeroPlan = true;
    }
    if (zeroPlan) {
        first = VelocityChange::emptyAt(0.0);
        second = VelocityChange::emptyAt(0.0);
        vMid = 0.0;
        if (!std::isfinite(endVel))
            endVel = 0.0;
    }
    const double phase1StartVel = zeroPlan && !std::isfinite(vS) ? 0.0 : vS;
    const double phase1StartAcc = zeroPlan && !std::isfinite(aS) ? 0.0 : aS;

    const double highest = std::max({vMid, first.vel2, phase1StartVel, endVel});
    const double vLimit = getVLimit();
    setVMax(std::isnan(vLimit) ? highest : std::min(vLimit, highest));

    struct Phase
    {
        double startVel, startAcc, jerk, time, dist;
    };
    auto phaseOf = [](const VelocityChange &c, int n, double startVel, double startAcc) -> Phase {
        switch (n) {
        case 1:
            return {startVel, startAcc, c.jerk1, c.time1, c.dist1};
        case 2:
            return {c.vel2, c.acc2, c.jerk2, c.time2, c.dist2};
        case 3:
            return {c.vel3, c.acc3, 0.0, c.time3, c.dist3};
        default:
            return {c.vel4, c.acc4, c.jerk4, c.time4, c.dist4};
        }
    };
    Phase phases[7];
    if (dir == 1) {
        for (int i = 0; i < 4; ++i)
            phases[i] = phaseOf(first, i + 1, phase1StartVel, phase1StartAcc);
        for (int i = 4; i < 7; ++i)
            phases[i] = phaseOf(second, i - 2, 0.0, 0.0);
        for (int i = 0; i < 7; ++i) {
            setPhaseStartVel(i, phases[i].startVel);
            setPhaseStartAcc(i, phases[i].startAcc);
            setPhaseTime(i, phases[i].time);
            setPhaseDist(i, phases[i].dist);
            if (i != 2 && i != 5)
                m_data->setPhaseJerk(i, phases[i].jerk);
        }
    } else {
        // Mirrored in time: the second change backwards, then the first backwards.
        const double times[7] = {0.0, second.time4, second.time3, second.time2, first.time4, first.time3, first.time2};
        const double dists[7] = {0.0, second.dist4, second.dist3, second.dist2, first.dist4, first.dist3, first.dist2};
        const double accs[7] = {0.0, 0.0, -second.acc4, -second.acc3, 0.0, -first.acc4, -first.acc3};
        const double vels[7] = {endVel, endVel, second.vel4, second.vel3, second.vel2, first.vel4, first.vel3};
        for (int i = 0; i < 7; ++i) {
            setPhaseStartVel(i, vels[i]);
            setPhaseStartAcc(i, accs[i]);
            setPhaseTime(i, times[i]);
            setPhaseDist(i, dists[i]);
        }
        endVel = first.vel2;
    }
    setEndAcc(0.0);
    setVMid(vMid);
    setEndVel(endVel);

    if (result.failed == 0) {
        bool implausible = false;
        for (int i = 0; i < 7; ++i)
            implausible = implausible || getPhaseTime(i) < -kVelocitySlack || getPhaseDist(i) < -kVelocitySlack;
        if (implausible) {
            result.failed = 1;
        } else {
            for (int i = 0; i < 7; ++i) {
                if (getPhaseTime(i) < 0.0 || getPhaseDist(i) < 0.0) {
                    setPhaseTime(i, 0.0);
                    setPhaseDist(i, 0.0);
                }
            }
        }
    }
    m_data->setParsedErr(result.failed != 0);
    m_data->setParsData(pars);
    return result;
}
