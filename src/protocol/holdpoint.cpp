#include "protocol/holdpoint.h"

#include <QMutexLocker>

void HoldPoint::set(std::function<void()> hook)
{
    QMutexLocker lock(&m_mutex);
    m_hook = std::move(hook);
    m_set.store(static_cast<bool>(m_hook), std::memory_order_release);
}

void HoldPoint::runHook()
{
    // The hook runs under the lock, so that set() cannot free it meanwhile.
    QMutexLocker lock(&m_mutex);
    if (m_hook)
        m_hook();
}
