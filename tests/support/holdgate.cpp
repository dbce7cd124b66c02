/*
 * One mutex guards the flags that the passing thread and the test's thread share; the wait gives
 * it up while it sleeps, so release() can get in.
 */
#include "support/holdgate.h"

#include "support/testutil.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace testutil {

HoldGate::HoldGate(HoldPoint &point, std::function<bool()> when) : m_point(point), m_when(std::move(when))
{
    m_point.set([this] { onPass(); });
}

HoldGate::~HoldGate()
{
    // Must come before clear(), which would otherwise wait for a held thread until its deadline.
    release();
    // Waits for a pass under way to return.
    m_point.clear();
}

void HoldGate::onPass()
{
    QMutexLocker lock(&m_mutex);
    // `when` runs with the mutex locked, so it must not call this gate's methods: they would
    // deadlock.
    if (m_used || m_released || (m_when && !m_when()))
        return;
    m_used = true;
    m_held = true;
    // One deadline for the whole loop, so a spurious wakeup does not start the wait afresh.
    QDeadlineTimer deadline(kMaxHoldMs);
    while (!m_released) {
        if (!m_releasedCondition.wait(&m_mutex, deadline))
            break;
    }
    m_held = false;
}

bool HoldGate::isHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_held;
}

bool HoldGate::wasHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_used;
}

bool HoldGate::waitHeld(int timeoutMs)
{
    return waitUntil([this] { return isHeld(); }, timeoutMs);
}

void HoldGate::release()
{
    QMutexLocker lock(&m_mutex);
    m_released = true;
    m_releasedCondition.wakeAll();
}

} // namespace testutil
