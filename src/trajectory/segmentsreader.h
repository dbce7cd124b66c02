#pragma once

#include "base/holdpoint.h"

#include "base/vectors.h"
#include "segments/plannerrecords.h"

#include <QAtomicInteger>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <atomic>

class Params;
class PathSegment;
class SegQueue;

// The look-ahead section's source of segments: takes built segments from its feeder queue one
// by one and finishes each for planning (corner-cut fractions from the precision in force, the
// axis limits and the rotation-follow flag). A read never waits: with nothing ready it returns
// null, and isRunning tells the end of the path from a late feeder.
//
// The two hand-overs (parameter copy and start) wait for the feeder's answer in a local event
// loop, so queued calls into the caller's thread keep being delivered. The wait is bounded and
// ends early when the stop flag given with setStopFlag is set; a wait that ends without the
// answer is reported through segBuildErr_SIG and leaves the feeder stopped.
class SegmentsReader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHandOverTimeoutMs = 10000;

    SegmentsReader(Params *params, bool tester, QObject *parent = nullptr);
    ~SegmentsReader() override;

    // The next segment finished for planning, owned by the reader until the next call; null when
    // none is ready.
    PathSegment *readSegment(const MaxMotionValues &limits, bool rotAxis);
    bool isRunning() const;
    // Waits, at most timeoutMs, for the feeder to have a segment ready while it still runs and no
    // stop is asked; true when one is ready. A feeder whose thread got no time is late, not done.
    bool waitForSegment(int timeoutMs);
    // Passed by the planner's thread when it starts waiting for a late feeder.
    HoldPoint &lateFeederHoldPoint() { return m_lateFeederHold; }
    // Blocking hand-overs; false when the answer did not come (stop flag or time limit).
    bool setParams(Params *params);
    bool start(const Vector6 &position, int segNr, int request);
    // Stops the feeder and returns once it no longer reads the segment source (SegQueue::stop).
    void stop();
    // The flag whose setting ends a hand-over wait early (the planner's stop request).
    void setStopFlag(const std::atomic<bool> *stop) { m_stopFlag = stop; }
    void setHandOverTimeout(int ms) { m_handOverTimeoutMs = ms; }
    void setSegmentSource(const QList<QSharedPointer<PathSegment>> *source);
    const QList<QSharedPointer<PathSegment>> *getSegmentSource() const;
    SegQueue *queue() const { return m_queue; }

Q_SIGNALS:
    void segBuildErr_SIG(QString message);
    void cleanup_SIG();

private:
    // Emits the request and waits for the answer; false when it did not come.
    template<class Answer, class Request>
    bool handOver(Answer answer, Request request, const char *what);

    PathSegment *m_current = nullptr;
    SegQueue *m_queue = nullptr;
    HoldPoint m_lateFeederHold;
    const std::atomic<bool> *m_stopFlag = nullptr;
    int m_handOverTimeoutMs = kHandOverTimeoutMs;
};
