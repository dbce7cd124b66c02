#pragma once

#include "base/vectors.h"
#include "trajectory/axestrajpoint.h"

#include <QElapsedTimer>
#include <QRecursiveMutex>
#include <QString>
#include <QVector>

// A ring of the last points handed to the controller, with velocity, acceleration and jerk by
// finite differences over the point interval and the time between points, and its text form
// with marks at values beyond the axis limits. Every operation holds the ring's lock: points are
// added on the controller link's thread and read by the dump on a pool thread.
class PointsParamsDebugger
{
public:
    // Throws a QString ending in "_interval <= 0" for an interval that is not positive.
    PointsParamsDebugger(int size, double interval);
    ~PointsParamsDebugger();
    PointsParamsDebugger(const PointsParamsDebugger &) = delete;
    PointsParamsDebugger &operator=(const PointsParamsDebugger &) = delete;

    void add(const AxesTrajPoint &point);
    // Oldest entry first; every vector must hold exactly size() elements, else a QString ending
    // in "Array size error" is thrown.
    void copy(QVector<Vector6> &positions, QVector<Vector6> &velocities, QVector<Vector6> &accelerations,
              QVector<Vector6> &jerks, QVector<double> &times, QVector<int> &lines, QVector<int> &segTypes) const;
    // The whole ring, newest entry first.
    QString toText(const Vector6 &posMinus, const Vector6 &posPlus, const Vector6 &velLimits, const Vector6 &accLimits,
                   const Vector6 &jerkLimits) const;
    int size() const { return m_size; }

private:
    mutable QRecursiveMutex m_mutex;
    double m_interval;
    int m_size;
    int m_latest = 0;
    QVector<int> m_segTypes;
    QVector<int> m_lines;
    QVector<Vector6> m_positions;
    QVector<Vector6> m_velocities;
    QVector<Vector6> m_accelerations;
    QVector<Vector6> m_jerks;
    QVector<qint64> m_times;
    QElapsedTimer m_timer;
};
