#include "machine/simplemotiongenerator.h"

#include <climits>
#include <cmath>

SimpleMotionGenerator::SimpleMotionGenerator(float samplePeriod) : m_samplePeriod(samplePeriod)
{
    m_plan.reserve(8);
}

void SimpleMotionGenerator::setState(float position, float velocity, float acceleration)
{
    m_plan.clear();
    m_position = position;
    m_velocity = velocity;
    m_acceleration = acceleration;
}

void SimpleMotionGenerator::reset()
{
    m_plan.clear();
    m_sampleCount = 0;
    m_segmentIndex = 0;
    m_velocity = 0.0f;
    m_acceleration = 0.0f;
    m_finished = true;
}

void SimpleMotionGenerator::startPlan()
{
    m_sampleCount = 1;
    m_segmentIndex = 0;
    m_finished = false;
    m_endReached = false;
}

void SimpleMotionGenerator::planVelocityMove(float velocity)
{
    const float v = std::isfinite(velocity) ? velocity : 0.0f;
    m_targetVelocity = v;
    m_plan.clear();
    if (std::fabs(v) <= 1e-5f && std::fabs(m_velocity) <= 1e-5f && std::fabs(m_acceleration) <= 1.0f) {
        // Already at rest and asked to stay there.
        m_velocity = 0.0f;
        m_acceleration = 0.0f;
        return;
    }

    PlanerParams params;
    params.startPosition = m_position;
    params.startVelocity = m_velocity;
    params.startAcceleration = m_acceleration;
    params.targetVelocity = v;
    params.accLimit = m_accLimit;
    params.jerkLimit = m_jerkLimit;
    params.targetPosition = m_targetPosition;
    planVelocityChange(m_plan, params, 0.0f);

    float endTime = 0.0f;
    float endPosition = m_position;
    float endVelocity = m_velocity;
    if (!m_plan.isEmpty()) {
        endTime = m_plan.last().endTime;
        endPosition = m_plan.last().endPosition;
        endVelocity = m_plan.last().endVelocity;
    }
    if (std::fabs(endVelocity) > 0.001f) {
        const MotionSegment hold = makeSegment(endPosition, endVelocity, 0.0f, 0.0f, endTime, 0.5f);
        m_plan.append(hold);
        PlanerParams brake = params;
        brake.startPosition = hold.endPosition;
        brake.startVelocity = hold.endVelocity;
        brake.startAcceleration = hold.endAcceleration;
        brake.targetVelocity = 0.0f;
        planVelocityChange(m_plan, brake, hold.endTime);
    }
    startPlan();
}

bool SimpleMotionGenerator::planPositionMove()
{
    m_plan.clear();
    PlanerParams params;
    params.startPosition = m_position;
    params.startVelocity = m_velocity;
    params.startAcceleration = m_acceleration;
    params.targetVelocity = m_targetVelocity;
    params.accLimit = m_accLimit;
    params.jerkLimit = m_jerkLimit;
    params.targetPosition = m_targetPosition;
    const bool result = Planner(m_plan, params, 0.0f);
    startPlan();
    return result;
}

bool SimpleMotionGenerator::nextSample()
{
    const float t = float(m_sampleCount) * m_samplePeriod;
    bool endStep = true;
    if (!m_plan.isEmpty()) {
        const MotionSegment &last = m_plan.last();
        if (t >= last.endTime) {
            m_position = last.endPosition;
            m_velocity = last.endVelocity;
            m_acceleration = last.endAcceleration;
            m_jerk = 0.0f;
        } else {
            while (t > m_plan.at(m_segmentIndex).endTime && m_segmentIndex < m_plan.size() - 1)
                ++m_segmentIndex;
            const MotionSegment &s = m_plan.at(m_segmentIndex);
            const float tau = t - s.startTime;
            m_position = s.positionAt(tau);
            m_velocity = s.velocityAt(tau);
            m_acceleration = s.accelerationAt(tau);
            m_jerk = s.jerk;
            endStep = false;
        }
        // A plan longer than the counter can count stays at its last instant instead of wrapping.
        if (m_sampleCount < INT_MAX)
            ++m_sampleCount;
    }
    if (m_endReached)
        m_finished = true;
    if (!endStep) {
        m_finished = false;
        m_endReached = false;
        return true;
    }
    m_endReached = true;
    return !m_finished;
}
