#pragma once

#include <QVector>

// One segment of a simulated move plan: constant jerk from a start state over a time span.
struct MotionSegment
{
    float startTime = 0.0f;
    float endTime = 0.0f;
    float startPosition = 0.0f;
    float startVelocity = 0.0f;
    float startAcceleration = 0.0f;
    float jerk = 0.0f;
    float endPosition = 0.0f;
    float endVelocity = 0.0f;
    float endAcceleration = 0.0f;
};

// The move generator inside each simulated drive channel. It starts finished and at rest;
// the channel sets limits and targets and reads the current sample. Planning of moves is
// added with the simulator's planner.
class SimpleMotionGenerator
{
public:
    explicit SimpleMotionGenerator(float samplePeriod);

    void setAccLimit(float v) { m_accLimit = v; }
    void setJerkLimit(float v) { m_jerkLimit = v; }
    void setTargetPosition(float v) { m_targetPosition = v; }
    void setTargetVelocity(float v) { m_targetVelocity = v; }

    // Clears the plan and puts the current state in place; counters and flags unchanged.
    void setState(float position, float velocity, float acceleration);
    // Clears the plan; counter and index 0; velocity and acceleration 0; finished.
    void reset();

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

private:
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
    QVector<MotionSegment> m_plan;
};
