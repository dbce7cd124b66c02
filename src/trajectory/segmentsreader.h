#pragma once

#include "segments/vectors.h"
#include "trajectory/plannerrecords.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

class Params;
class PathSegment;
class SegQueue;

// The look-ahead section's source of segments: takes built segments from its feeder queue one
// by one and finishes each for planning (corner-cut fractions from the precision in force, the
// axis limits and the rotation-follow flag). A read never waits: with nothing ready it returns
// null, and isRunning tells the end of the path from a late feeder.
class SegmentsReader : public QObject
{
    Q_OBJECT
public:
    SegmentsReader(Params *params, bool tester, QObject *parent = nullptr);
    ~SegmentsReader() override;

    // The next segment finished for planning, owned by the reader until the next call; null when
    // none is ready.
    PathSegment *readSegment(const MaxMotionValues &limits, bool rotAxis);
    bool isRunning() const;
    void setParams(Params *params);
    void start(const Vector6 &position, int segNr, int request);
    void stop();
    void setSegmentSource(const QList<QSharedPointer<PathSegment>> *source);
    const QList<QSharedPointer<PathSegment>> *getSegmentSource() const;
    SegQueue *queue() const { return m_queue; }

Q_SIGNALS:
    void segBuildErr_SIG(QString message);
    void cleanup_SIG();

private:
    PathSegment *m_current = nullptr;
    SegQueue *m_queue = nullptr;
};
