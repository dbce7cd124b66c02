#include "trajectory/trajpointsqueue.h"

#include "diagnostics/diagregistry.h"

#include <QDeadlineTimer>
#include <algorithm>

TrajPointsQueue::TrajPointsQueue(QObject *parent)
    : QObject(parent), m_slots(new QueuedTrajPoint[kCapacity]), m_lastTaken(restingPoint()), m_lastPut(restingPoint())
{
    m_putTimer.start();
}

TrajPointsQueue::~TrajPointsQueue()
{
    delete[] m_slots;
}

QueuedTrajPoint TrajPointsQueue::restingPoint()
{
    QueuedTrajPoint p;
    p.line = -1;
    p.laserPower = -1;
    return p;
}

bool TrajPointsQueue::put(const QueuedTrajPoint &point)
{
    m_putHold.pass();
    if (m_used.load(std::memory_order_acquire) >= m_capacity && !waitForRoom())
        return false;
    {
        QMutexLocker lock(&m_lastPutMutex);
        m_lastPut = point;
        m_putTimer.restart();
    }
    m_slots[m_writeIndex] = point;
    m_writeIndex = (m_writeIndex + 1) % m_capacity;
    const int level = m_used.fetch_add(1, std::memory_order_acq_rel) + 1;
    reportLevel(level, m_putLevelMin, m_putLevelMax);
    return true;
}

bool TrajPointsQueue::waitForRoom()
{
    QDeadlineTimer deadline(kPutWaitMs);
    QMutexLocker lock(&m_roomMutex);
    // The flag is set before the count is looked at again, and the consumer looks at the flag
    // after lowering the count (both sequentially consistent): one of the two sees the other.
    m_putWaiting.store(true);
    while (m_used.load() >= m_capacity) {
        if (!m_room.wait(&m_roomMutex, deadline)) {
            if (m_used.load() >= m_capacity) {
                m_putWaiting.store(false);
                return false;
            }
        }
    }
    m_putWaiting.store(false);
    return true;
}

bool TrajPointsQueue::take(QueuedTrajPoint &out)
{
    if (take(&out, 1) == 1)
        return true;
    out = m_lastTaken;
    return false;
}

int TrajPointsQueue::take(QueuedTrajPoint *out, int max)
{
    // The count is read before the slots: reading it is what orders the reads after the
    // producer's writes of those slots.
    const int n = std::min(max, m_used.load(std::memory_order_acquire));
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; ++i) {
        out[i] = m_slots[m_readIndex];
        m_readIndex = (m_readIndex + 1) % m_capacity;
    }
    m_lastTaken = out[n - 1];
    // The slots are free once copied.
    const int level = m_used.fetch_sub(n) - n;
    if (m_putWaiting.load()) {
        QMutexLocker lock(&m_roomMutex);
        m_room.wakeAll();
    }
    reportLevel(level, m_takeLevelMin, m_takeLevelMax);
    return n;
}

QueuedTrajPoint TrajPointsQueue::getLastPut() const
{
    QMutexLocker lock(&m_lastPutMutex);
    return m_lastPut;
}

qint64 TrajPointsQueue::msSinceLastPut() const
{
    QMutexLocker lock(&m_lastPutMutex);
    return m_putTimer.elapsed();
}

int TrajPointsQueue::count() const
{
    return m_used.load(std::memory_order_acquire);
}

void TrajPointsQueue::reportLevel(int level, DiagExtremeCounter &min, DiagExtremeCounter &max)
{
    const unsigned int n = static_cast<unsigned int>(qMax(0, level));
    min.report(n);
    max.report(n);
}
