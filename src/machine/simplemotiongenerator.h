#pragma once

#include "machine/simpleplanner.h"

// The move generator inside each simulated drive channel: the moves the controller executes by
// itself (velocity moves such as jogging and stopping, moves to a position). The channel sets
// limits and targets, asks for a plan and pulls one state sample per sample period. It starts
// finished and at rest at position 0.
class SimpleMotionGenerator : public ZerbinSimplePlanner
{
public:
    explicit SimpleMotionGenerator(float samplePeriod);

    void setAccLimit(float v) { m_accLimit = v; }
    void setJerkLimit(float v) { m_jerkLimit = v; }
    void setTargetPosition(float v) { m_targetPosition = v; }
    void setTargetVelocity(float v) { m_targetVelocity = v; }

    // Accelerates to v, keeps it for 0.5 s and brakes: a caller that wants continuous motion plans
    // again before the hold runs out. A velocity that is not finite is taken as 0 (a stop).
    void planVelocityMove(float velocity);
    // A move to the target position within the target velocity and the two limits; the
    // planner's result.
    bool planPositionMove();

    // Clears the plan and puts the current state in place; counters and flags unchanged.
    void setState(float position, float velocity, float acceleration);
    // Clears the plan; counter and index 0; velocity and acceleration 0; finished.
    void reset();

    // Advances one sample period along the plan. After the plan's last instant exactly one more
    // sample (the final state) is returned with true; the call after that sets finished and
    // returns false.
    bool nextSample();

    float getPosition() const { return m_position; }
    float getVelocity() const { return m_velocity; }
    float getAcceleration() const { return m_acceleration; }
    float getJerk() const { return m_jerk; }
    float getTargetPosition() const { return m_targetPosition; }
    float getTargetVelocity() const { return m_targetVelocity; }
    float getAccLimit() const { return m_accLimit; }
    float getJerkLimit() const { return m_jerkLimit; }
    float getSamplePeriod() const { return m_samplePeriod; }
    bool isFinished() const { return m_finished; }
    bool isEndReached() const { return m_endReached; }
    int getSampleCount() const { return m_sampleCount; }
    const MotionPlan &getPlan() const { return m_plan; }

private:
    void startPlan();

    float m_samplePeriod;
    bool m_finished = true;
    bool m_endReached = false;
    float m_position = 0.0f;
    float m_velocity = 0.0f;
    float m_acceleration = 0.0f;
    float m_jerk = 0.0f;
    float m_targetPosition = 0.0f;
    float m_targetVelocity = 0.0f;
    float m_accLimit = 0.0f;
    float m_jerkLimit = 0.0f;
    int m_sampleCount = 0;
    int m_segmentIndex = 0;
    MotionPlan m_plan;
};
