/*
 * Drives a single-shot QTimer through three states and re-arms it by hand at each timeout, so that
 * the first period after a hold can be shorter than the rest. Holding saves the time left and
 * starts a clock; resuming subtracts the time held. The mutex stays locked while the timeout is
 * emitted, so it has to be recursive.
 */
#include "scripting/blockedtimer.h"

#include <QMutexLocker>

BlockedTimer::BlockedTimer() : QObject(nullptr)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BlockedTimer::timeout_SLOT);
}

BlockedTimer::~BlockedTimer() = default;

void BlockedTimer::start(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_interval = qMax(0, ms);
    m_state = Active;
    m_timer.start(m_interval);
}

void BlockedTimer::stop()
{
    QMutexLocker lock(&m_mutex);
    m_state = Inactive;
    m_timer.stop();
}

void BlockedTimer::timeout_SLOT()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != Active)
        return;
    // Re-armed with m_interval because unblock() leaves the QTimer itself with the shortened
    // interval.
    m_timer.start(m_interval);
    Q_EMIT timeout();
}

void BlockedTimer::block()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != Active)
        return;
    m_remaining = qMax(0, m_timer.remainingTime());
    m_blockedTime.start();
    m_state = Blocked;
    m_timer.stop();
}

void BlockedTimer::unblock()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != Blocked)
        return;
    // With 1000 ms left, a hold of 300 ms resumes with 700 ms; one of 1200 ms gives -200, which is
    // raised to 0.
    const qint64 left = qint64(m_remaining) - m_blockedTime.elapsed();
    m_state = Active;
    m_timer.start(left < 0 ? 0 : int(left));
}

bool BlockedTimer::isActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_state != Inactive;
}

int BlockedTimer::interval() const
{
    QMutexLocker lock(&m_mutex);
    return m_interval;
}

BlockedTimer::State BlockedTimer::getState() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

QString BlockedTimer::getStateText() const
{
    return stateText(getState());
}

QString BlockedTimer::stateText(int state)
{
    switch (state) {
    case Inactive:
        return QStringLiteral("Inactive");
    case Active:
        return QStringLiteral("Active");
    case Blocked:
        return QStringLiteral("Blocked");
    default:
        return QString();
    }
}
