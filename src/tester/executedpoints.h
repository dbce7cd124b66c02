#pragma once

#include "base/vectors.h"

#include <QList>
#include <QMutex>

// The points of the planner tester's last path test, which the tool-path views draw as the
// executed path. The tester builds the list apart and publishes it whole when its test ends; a
// view takes a copy under the lock when it rebuilds, so no reader ever sees a list being filled.
class ExecutedPoints
{
public:
    ExecutedPoints() = default;
    ExecutedPoints(const ExecutedPoints &) = delete;
    ExecutedPoints &operator=(const ExecutedPoints &) = delete;

    void publish(QList<Vector3> points);
    void clear();
    // The published list (implicitly shared: the copy costs nothing until someone writes).
    QList<Vector3> snapshot() const;
    int size() const;

private:
    mutable QMutex m_mutex;
    QList<Vector3> m_points;
};
