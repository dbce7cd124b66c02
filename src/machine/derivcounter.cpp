#include "machine/derivcounter.h"

#include "machine/machinelogging.h"

DerivCounter::DerivCounter(unsigned char levels, double step) : m_levels(levels), m_step(step)
{
    if (m_levels > kMaxLevels) {
        qCWarning(lcMachine) << "Max level is 10"
                             << "Level:" << levels;
        m_levels = kMaxLevels;
    }
}

void DerivCounter::add(double value)
{
    if (m_levels <= 0)
        return;
    m_previous[0] = m_current[0];
    m_current[0] = value;
    for (int k = 1; k < m_levels; ++k) {
        m_previous[k] = m_current[k];
        m_current[k] = (m_current[k - 1] - m_previous[k - 1]) / m_step;
    }
}

double DerivCounter::get(unsigned char level) const
{
    if (level >= m_levels) {
        qCWarning(lcMachine) << "cnt level:" << m_levels << "req level:" << level;
        return 0.0;
    }
    return m_current[level];
}
