/*
 * Puts a simulated move generator into a given state or back to rest, dropping its planned
 * segments in both cases.
 */
#include "simulator/simplemotiongenerator.h"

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
    // Position, targets and limits are kept, so a reset does not move the channel.
    m_plan.clear();
    m_sampleCount = 0;
    m_segmentIndex = 0;
    m_velocity = 0.0f;
    m_acceleration = 0.0f;
    m_finished = true;
}
