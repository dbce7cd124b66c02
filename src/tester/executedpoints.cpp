/*
 * Guards one list of points with a mutex, swapping lists in and sharing copies out.
 */
#include "tester/executedpoints.h"

#include <QMutexLocker>
#include <utility>

void ExecutedPoints::publish(QList<Vector3> points)
{
    QMutexLocker lock(&m_mutex);
    m_points.swap(points);
}

void ExecutedPoints::clear()
{
    // Declared before the lock, so it is destroyed after the unlock and the old points are freed
    // without holding up readers.
    QList<Vector3> old;
    QMutexLocker lock(&m_mutex);
    m_points.swap(old);
}

QList<Vector3> ExecutedPoints::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_points;
}

int ExecutedPoints::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_points.size();
}
