/*
 * Pushes each sample through a chain of difference quotients in which a level is computed from the
 * level below it during the same update.
 */
#include "machine/derivcounter.h"

#include "machine/machinelog.h"

DerivCounter::DerivCounter(unsigned char levels, double dt) : m_levels(levels), m_dt(dt)
{
    if (m_levels > MaxLevels) {
        qCWarning(lcMachine) << "Max level is 10"
                             << "Level:" << int(levels);
        m_levels = MaxLevels;
    }
    for (int k = 0; k < m_levels; ++k) {
        m_previous[k] = 0.0;
        m_current[k] = 0.0;
    }
}

void DerivCounter::update(double x)
{
    m_previous[0] = m_current[0];
    m_current[0] = x;
    // The order must ascend, because level k reads the new value of level k - 1. With a period of
    // 0.5, samples 1 and 3 give level 1 the value (3 - 1) / 0.5 = 4.
    for (int k = 1; k < m_levels; ++k) {
        m_previous[k] = m_current[k];
        m_current[k] = (m_current[k - 1] - m_previous[k - 1]) / m_dt;
    }
}

double DerivCounter::levelNotInUse(unsigned char level) const
{
    qCWarning(lcMachine) << "cnt level:" << int(m_levels) << "req level:" << int(level);
    return 0.0;
}
