#include "link/cyclepacer.h"

namespace {
// A timer rounded to the nearest millisecond fires at most half a millisecond early; anything
// earlier is a start the schedule did not ask for.
constexpr qint64 kEarlyToleranceNs = CyclePacer::NsPerMs;
} // namespace

void CyclePacer::cycleStarted(qint64 nowNs)
{
    const bool onSchedule
            = m_haveDeadline && nowNs >= m_deadlineNs - kEarlyToleranceNs && nowNs <= m_deadlineNs + m_periodNs / 2;
    m_startNs = onSchedule ? m_deadlineNs : nowNs;
    // Each scheduled moment starts one cycle only.
    m_haveDeadline = false;
}

int CyclePacer::nextIntervalMs(qint64 nowNs)
{
    m_deadlineNs = m_startNs + m_periodNs;
    m_haveDeadline = true;
    const qint64 remainingNs = m_deadlineNs - nowNs;
    if (remainingNs <= 0)
        return 0;
    return static_cast<int>((remainingNs + NsPerMs / 2) / NsPerMs);
}
