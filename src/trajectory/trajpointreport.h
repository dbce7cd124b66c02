#pragma once

#include <QMetaType>
#include <QVector>

// What the listeners of the executed path learn of each point put into the point queue: its
// segment type and its path velocity. The points travel in batches, in the order they were put,
// so that a listener on another thread costs one queued event per batch rather than one per
// 0.5 ms point.
struct TrajPointReport
{
    int segType = 0;
    double velocity = 0.0;

    bool operator==(const TrajPointReport &o) const { return segType == o.segType && velocity == o.velocity; }
    bool operator!=(const TrajPointReport &o) const { return !(*this == o); }
};

using TrajPointReports = QVector<TrajPointReport>;

Q_DECLARE_METATYPE(TrajPointReports)
