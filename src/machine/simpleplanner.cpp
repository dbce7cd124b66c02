#include "machine/simpleplanner.h"

#include "machine/simulatorlog.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a velocity limit or cruise velocity cannot carry a move anywhere in finite time.
constexpr float kMinMoveVelocity = 1e-6f;

bool finite(float v)
{
    return std::isfinite(v);
}

bool sameTarget(float a, float b)
{
    return std::fabs(a - b) < ZerbinSimplePlanner::PositionTolerance;
}

bool allFinite(const MotionPlan &plan, int from)
{
    for (int i = from; i < plan.size(); ++i) {
        const MotionSegment &s = plan.at(i);
        if (!finite(s.startTime) || !finite(s.endTime) || !finite(s.duration) || !finite(s.startPosition)
            || !finite(s.startVelocity) || !finite(s.startAcceleration) || !finite(s.endPosition)
            || !finite(s.endVelocity) || !finite(s.endAcceleration) || !finite(s.jerk))
            return false;
    }
    return true;
}

float endTimeOf(const MotionPlan &plan, float startTime)
{
    return plan.isEmpty() ? startTime : plan.last().endTime;
}

float endPositionOf(const MotionPlan &stop, const MotionPlan &before, float startPosition)
{
    if (!stop.isEmpty())
        return stop.last().endPosition;
    return before.isEmpty() ? startPosition : before.last().endPosition;
}

// The speed a cruise actually runs at: the velocity the preceding ramp ended with, which single
// precision leaves a little off the velocity it aimed at; the aim when the two disagree in sign.
float cruiseSpeed(float reached, float aimed)
{
    return reached * aimed > 0.0f ? std::fabs(reached) : std::fabs(aimed);
}

void shiftPlan(MotionPlan &plan, float dt, float dp)
{
    for (MotionSegment &s : plan) {
        s.startTime += dt;
        s.endTime += dt;
        s.startPosition += dp;
        s.endPosition += dp;
    }
}

} // namespace

float MotionSegment::positionAt(float tau) const
{
    return startPosition + startVelocity * tau + startAcceleration * tau * tau * 0.5f + jerk * tau * tau * tau / 6.0f;
}

float MotionSegment::velocityAt(float tau) const
{
    return startVelocity + startAcceleration * tau + jerk * tau * tau * 0.5f;
}

float MotionSegment::accelerationAt(float tau) const
{
    return startAcceleration + jerk * tau;
}

MotionSegment ZerbinSimplePlanner::makeSegment(float position, float velocity, float acceleration, float jerk,
                                               float startTime, float duration)
{
    MotionSegment s;
    s.startTime = startTime;
    s.duration = duration;
    s.endTime = startTime + duration;
    s.startPosition = position;
    s.startVelocity = velocity;
    s.startAcceleration = acceleration;
    s.jerk = jerk;
    s.endPosition = s.positionAt(duration);
    s.endVelocity = s.velocityAt(duration);
    s.endAcceleration = s.accelerationAt(duration);
    return s;
}

bool ZerbinSimplePlanner::planVelocityChange(MotionPlan &plan, PlanerParams &params, float startTime) const
{
    const float A = params.accLimit;
    const float J = params.jerkLimit;
    const float vt = params.targetVelocity;
    // Written so that NaN limits fail too.
    if (!(A >= 1.0f) || !(J >= 1.0f) || !finite(A) || !finite(J))
        return false;
    if (!finite(vt) || !finite(startTime) || !finite(params.startPosition) || !finite(params.startVelocity)
        || !finite(params.startAcceleration))
        return false;

    const PlanerParams original = params;
    const int base = plan.size();
    float p = params.startPosition;
    float v = params.startVelocity;
    float a = params.startAcceleration;
    float t = startTime;
    float vr = v;
    float s = 0.0f;

    if (std::fabs(a) > 1e-5f) {
        const float tau = std::fabs(a) / J;
        const float j0 = a > 0.0f ? -J : J;
        const float vz = v + a * tau + j0 * tau * tau * 0.5f;
        if ((v >= vt && vz < vt) || (v < vt && vz > vt)) {
            // Only bringing the acceleration to zero already passes the target: that piece
            // is unavoidable, and the profile continues from its end.
            const MotionSegment z = makeSegment(p, v, a, j0, t, tau);
            plan.append(z);
            params.startPosition = z.endPosition;
            params.startVelocity = z.endVelocity;
            params.startAcceleration = z.endAcceleration;
            p = z.endPosition;
            v = z.endVelocity;
            a = z.endAcceleration;
            t = z.endTime;
            vr = v;
        } else {
            float e = a;
            s = tau;
            if ((v >= vt && a < 0.0f) || (v < vt && a > 0.0f)) {
                e = -a;
                s = -tau;
            }
            const float je = e > 0.0f ? -J : J;
            vr = v + e * tau + je * tau * tau * 0.5f;
        }
    }

    const float TA = A / J;
    // Rising: acceleration up to A, then straight back to zero.
    const MotionSegment up = makeSegment(p, v, a, J, t, std::fabs(A - a) / J);
    const float vup = up.endVelocity + A * TA - J * TA * TA * 0.5f;
    if (vt > vup) {
        plan.append(up);
        const MotionSegment hold = makeSegment(up.endPosition, up.endVelocity, A, 0.0f, up.endTime, (vt - vup) / A);
        plan.append(hold);
        plan.append(makeSegment(hold.endPosition, hold.endVelocity, A, -J, hold.endTime, TA));
    } else {
        const MotionSegment down = makeSegment(p, v, a, -J, t, std::fabs(-A - a) / J);
        const float vdown = down.endVelocity - A * TA + J * TA * TA * 0.5f;
        if (vdown > vt) {
            plan.append(down);
            const MotionSegment hold
                    = makeSegment(down.endPosition, down.endVelocity, -A, 0.0f, down.endTime, (vdown - vt) / A);
            plan.append(hold);
            plan.append(makeSegment(hold.endPosition, hold.endVelocity, -A, J, hold.endTime, TA));
        } else {
            // A triangle without a constant-acceleration piece. Rounding may make the shortened
            // first piece a hair negative; a piece never runs backwards in time.
            const float peak = std::sqrt(J * std::fabs(vr - vt));
            const MotionSegment first = makeSegment(p, v, a, vr < vt ? J : -J, t, std::max(0.0f, peak / J + s));
            plan.append(first);
            plan.append(makeSegment(first.endPosition, first.endVelocity, first.endAcceleration,
                                    first.endAcceleration > 0.0f ? -J : J, first.endTime,
                                    std::fabs(first.endAcceleration) / J));
        }
    }

    if (!allFinite(plan, base)) {
        // Inputs so large that single precision overflows: nothing is planned.
        plan.resize(base);
        params = original;
        return false;
    }
    return true;
}

bool ZerbinSimplePlanner::planStopAfter(const MotionPlan &plan, const PlanerParams &params, float startTime,
                                        MotionPlan &stop) const
{
    PlanerParams s = params;
    float t = startTime;
    if (!plan.isEmpty()) {
        const MotionSegment &last = plan.last();
        s.startPosition = last.endPosition;
        s.startVelocity = last.endVelocity;
        s.startAcceleration = last.endAcceleration;
        t = last.endTime;
    }
    s.targetVelocity = 0.0f;
    return planVelocityChange(stop, s, t);
}

float ZerbinSimplePlanner::zeroAccelerationVelocity(const PlanerParams &params, float vt) const
{
    const float v = params.startVelocity;
    const float a = params.startAcceleration;
    const float J = params.jerkLimit;
    if (std::fabs(a) <= 1e-5f)
        return v;
    const float tau = std::fabs(a) / J;
    const float j0 = a > 0.0f ? -J : J;
    const float vz = v + a * tau + j0 * tau * tau * 0.5f;
    if ((v >= vt && vz < vt) || (v < vt && vz > vt))
        return vz;
    const float e = ((v >= vt && a < 0.0f) || (v < vt && a > 0.0f)) ? -a : a;
    const float je = e > 0.0f ? -J : J;
    return v + e * tau + je * tau * tau * 0.5f;
}

bool ZerbinSimplePlanner::findSafeVelocity(PlanerParams &params, float referencePosition, float upper, float lower,
                                           int minSteps, int maxSteps, float *velocity) const
{
    const float g = params.targetPosition;
    bool found = false;
    float safe = 0.0f;
    int steps = 0;
    while ((steps < minSteps || !found) && steps < maxSteps) {
        const float m = lower + std::fabs(upper - lower) / 2.0f;
        params.targetVelocity = m;
        // Every candidate starts from the params' own start state: a start-acceleration piece
        // written back by one candidate must not move the start of the next one.
        PlanerParams candidate = params;
        MotionPlan change;
        MotionPlan stop;
        planVelocityChange(change, candidate, 0.0f);
        planStopAfter(change, candidate, 0.0f, stop);
        const float e = endPositionOf(stop, change, params.startPosition);
        if (e > g) {
            upper = m;
            if (referencePosition > g) {
                safe = m;
                found = true;
            }
        } else {
            lower = m;
            if (referencePosition < g) {
                safe = m;
                found = true;
            }
        }
        ++steps;
    }
    if (found && velocity)
        *velocity = safe;
    return found;
}

bool ZerbinSimplePlanner::reachesByCruise(const PlanerParams &start, float velocity, float target,
                                          float startTime) const
{
    PlanerParams p = start;
    p.targetVelocity = velocity;
    MotionPlan change;
    MotionPlan stop;
    if (!planVelocityChange(change, p, startTime) || !planStopAfter(change, p, endTimeOf(change, startTime), stop))
        return false;
    const float e = endPositionOf(stop, change, start.startPosition);
    return sameTarget(e, target) || (velocity * (target - e) > 0.0f && std::fabs(velocity) >= kMinMoveVelocity);
}

bool ZerbinSimplePlanner::Planner(MotionPlan &plan, PlanerParams &params, float startTime) const
{
    const PlanerParams start = params;
    const float g = params.targetPosition;
    const float V = std::fabs(params.targetVelocity);

    // Where the axis comes to rest when it brakes now.
    MotionPlan stop;
    PlanerParams stopParams = start;
    stopParams.targetVelocity = 0.0f;
    if (!planVelocityChange(stop, stopParams, startTime))
        return false;
    const float b = endPositionOf(stop, MotionPlan(), start.startPosition);
    if (!finite(g) || !finite(V) || V < kMinMoveVelocity) {
        qCWarning(lcSimulator) << Q_FUNC_INFO << "position move without a usable target or velocity; stopping";
        plan += stop;
        return false;
    }
    if (sameTarget(b, g)) {
        plan += stop;
        return true;
    }

    // Forward at +V, then backward at -V: a cruise fills the distance a move falls short by.
    for (const float dir : {1.0f, -1.0f}) {
        PlanerParams moveParams = start;
        moveParams.targetVelocity = dir * V;
        MotionPlan move;
        MotionPlan moveStop;
        if (!planVelocityChange(move, moveParams, startTime)
            || !planStopAfter(move, moveParams, endTimeOf(move, startTime), moveStop))
            break;
        const float e = endPositionOf(moveStop, move, start.startPosition);
        if (sameTarget(e, g)) {
            plan += move;
            plan += moveStop;
            return true;
        }
        if (dir > 0.0f ? e < g : e > g) {
            const MotionSegment &last = move.last();
            const MotionSegment cruise = makeSegment(last.endPosition, last.endVelocity, 0.0f, 0.0f, last.endTime,
                                                     std::fabs(g - e) / cruiseSpeed(last.endVelocity, dir * V));
            shiftPlan(moveStop, cruise.duration, cruise.endPosition - cruise.startPosition);
            const int base = plan.size();
            plan += move;
            plan.append(cruise);
            plan += moveStop;
            if (allFinite(plan, base))
                return true;
            plan.resize(base);
            plan += stop;
            return false;
        }
    }

    // The target lies between where the forward and the backward moves end: search for the
    // velocity whose stop ends on this side of it, then cruise at that velocity for the rest.
    // The search range runs from the velocity the axis has at zero acceleration toward the
    // target, kept within the velocity limit and in ascending order, so that every candidate is
    // a velocity the move may take.
    const float vr = std::min(std::max(zeroAccelerationVelocity(start, g >= b ? V : -V), -V), V);
    const float lower = g >= b ? vr : -V;
    const float upper = g >= b ? V : vr;
    PlanerParams search = start;
    float vs = 0.0f;
    bool found = findSafeVelocity(search, b, upper, lower, 8, 24, &vs);
    if (!found)
        found = findSafeVelocity(search, b, std::max(0.0f, vr), std::min(0.0f, vr), 8, 24, &vs);
    if (found && !reachesByCruise(start, vs, g, startTime)) {
        // The last safe velocity lies on the far side of zero from where a cruise would have to
        // go, so the remaining gap cannot be cruised: close it by searching to full precision.
        float precise = vs;
        if (findSafeVelocity(search, b, upper, lower, 24, 24, &precise))
            vs = precise;
    }
    if (!found || !finite(vs)) {
        // No usable velocity: stopping is the one move that is always defined.
        qCWarning(lcSimulator) << Q_FUNC_INFO << "safe velocity not found! Planner Critical Error!";
        plan += stop;
        return false;
    }

    params = start;
    params.targetVelocity = vs;
    MotionPlan change;
    MotionPlan changeStop;
    if (!planVelocityChange(change, params, startTime)
        || !planStopAfter(change, params, endTimeOf(change, startTime), changeStop)) {
        plan += stop;
        return false;
    }
    const float e = endPositionOf(changeStop, change, start.startPosition);
    const int base = plan.size();
    plan += change;
    // A cruise only where it moves toward the target: the other way it would double the gap.
    if (!sameTarget(e, g) && vs * (g - e) > 0.0f && std::fabs(vs) >= kMinMoveVelocity) {
        const float changeEnd = endTimeOf(change, startTime);
        const float from = change.isEmpty() ? start.startPosition : change.last().endPosition;
        const float velocity = change.isEmpty() ? start.startVelocity : change.last().endVelocity;
        const MotionSegment cruise
                = makeSegment(from, velocity, 0.0f, 0.0f, changeEnd, std::fabs(e - g) / cruiseSpeed(velocity, vs));
        shiftPlan(changeStop, cruise.duration, cruise.endPosition - cruise.startPosition);
        plan.append(cruise);
    }
    plan += changeStop;
    if (allFinite(plan, base))
        return true;
    plan.resize(base);
    plan += stop;
    return false;
}
