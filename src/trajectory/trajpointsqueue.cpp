#include "trajectory/trajpointsqueue.h"

#include "diagnostics/diagregistry.h"

TrajPointsQueue::TrajPointsQueue(QObject *parent)
    : QObject(parent), m_slots(new QueuedTrajPoint[kCapacity]), m_freeSlots(kCapacity), m_usedSlots(0),
      m_lastTaken(restingPoint()), m_lastPut(restingPoint())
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
    if (!m_freeSlots.tryAcquire(1, kPutWaitMs))
        return false;
    {
        QMutexLocker lock(&m_lastPutMutex);
        m_lastPut = point;
    }
    m_slots[m_writeIndex] = point;
    m_writeIndex = (m_writeIndex + 1) % m_capacity;
    m_usedSlots.release();
    {
        QMutexLocker lock(&m_lastPutMutex);
        m_putTimer.restart();
    }
    reportLevel(m_putLevelMin, m_putLevelMax);
    return true;
}

bool TrajPointsQueue::take(QueuedTrajPoint &out)
{
    // The used permit is taken before the slot is read: taking it is what orders the read after
    // the producer's write of the slot (a look at the count alone does not).
    if (!m_usedSlots.tryAcquire(1)) {
        out = m_lastTaken;
        return false;
    }
    out = m_slots[m_readIndex];
    m_readIndex = (m_readIndex + 1) % m_capacity;
    // The slot is free once copied.
    m_freeSlots.release();
    m_lastTaken = out;
    reportLevel(m_takeLevelMin, m_takeLevelMax);
    return true;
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
    return m_usedSlots.available();
}

void TrajPointsQueue::reportLevel(DiagExtremeCounter &min, DiagExtremeCounter &max) const
{
    const unsigned int n = static_cast<unsigned int>(qMax(0, m_usedSlots.available()));
    min.report(n);
    max.report(n);
}
