#pragma once

#include <QVector>

// One piece of constant jerk of a simulated move. Within the piece, at tau seconds after its
// start: position = p + v tau + a tau^2/2 + j tau^3/6, velocity = v + a tau + j tau^2/2,
// acceleration = a + j tau.
struct MotionSegment
{
    float startTime = 0.0f;
    float endTime = 0.0f;
    float duration = 0.0f;
    float startPosition = 0.0f;
    float startVelocity = 0.0f;
    float startAcceleration = 0.0f;
    float endPosition = 0.0f;
    float endVelocity = 0.0f;
    float endAcceleration = 0.0f;
    float jerk = 0.0f;

    float positionAt(float tau) const;
    float velocityAt(float tau) const;
    float accelerationAt(float tau) const;
};

// A plan: segments in time order, each starting where and when the previous one ends.
using MotionPlan = QVector<MotionSegment>;

// Input of one planning step. For a position move the target velocity is the velocity limit.
struct PlanerParams
{
    float startPosition = 0.0f;
    float startVelocity = 0.0f;
    float startAcceleration = 0.0f;
    float targetVelocity = 0.0f;
    float accLimit = 0.0f;
    float jerkLimit = 0.0f;
    float targetPosition = 0.0f;
};

// Jerk-limited profiles of one simulated drive channel: to a target velocity, or to a target
// position under a velocity limit. Keeps no state; everything is single precision, as the
// controller computes it.
class ZerbinSimplePlanner
{
public:
    // Two positions closer than this are the same target.
    static constexpr float PositionTolerance = 1e-4f;

    static MotionSegment makeSegment(float position, float velocity, float acceleration, float jerk, float startTime,
                                     float duration);

    // Appends the segments that take the params' start state to their target velocity with zero
    // final acceleration. Returns false, appending nothing, when a limit is below 1 or an input
    // is not finite. When bringing the start acceleration to zero already passes the target, that
    // segment is appended and written back into the params' start state.
    bool planVelocityChange(MotionPlan &plan, PlanerParams &params, float startTime) const;

    // Bisects between lower and upper for a velocity from which a stop ends on the same side of
    // the params' target position as the reference position. Each candidate is planned from the
    // params' own start state. Returns whether one was found; *velocity is the last found.
    bool findSafeVelocity(PlanerParams &params, float referencePosition, float upper, float lower, int minSteps,
                          int maxSteps, float *velocity) const;

    // Appends a move to the params' target position. When it has to search for a cruise velocity
    // it writes that velocity into the params' target velocity. A target that is not finite, a
    // velocity limit of zero, or a failed search plans a stop only. Returns false when nothing
    // but a stop (or nothing at all, for limits below 1) could be planned.
    bool Planner(MotionPlan &plan, PlanerParams &params, float startTime) const;

private:
    // A stop from the end of 'plan' (or from the params' start state when it is empty).
    bool planStopAfter(const MotionPlan &plan, const PlanerParams &params, float startTime, MotionPlan &stop) const;
    // Whether a velocity change to 'velocity' and a stop end at the target or short of it on a
    // side that a cruise at that velocity closes.
    bool reachesByCruise(const PlanerParams &start, float velocity, float target, float startTime) const;
    // The velocity at the nearest instant of zero acceleration on the same jerk ramp.
    float zeroAccelerationVelocity(const PlanerParams &params, float targetVelocity) const;
};
