#pragma once

#include "base/holdpoint.h"
#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "segments/startpointinfo.h"

#include <QAtomicInteger>
#include <QAtomicPointer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSharedPointer>

class Params;
class PathOptymalizator;
class PathSegment;
class QThread;
class QTimer;

// The segment feeder: in its own thread "SegQueue_thread" it builds the segments of the program
// (or MDI) list from a given index on, with its own copy of the parameter store, lets the path
// optimiser fit runs of short moves into free arcs, and keeps a stock of built segments ahead of
// the planner. The planner's thread meets it in two blocking hand-overs (the parameter copy and
// the start, both answered by a signal) and, during a run, in a take under the mutex that never
// waits; a take that leaves the stock low asks for a refill with a queued signal. In tester mode
// the refill after a take runs at once in the taker's thread.
//
// The feeder stops at the first source segment it does not take (dwell, probe, macro, offsets,
// ...): the trajectory manager handles that one itself between runs.
//
// The source list is the engine's program, which a new load clears and refills: the feeder reads
// it only between a start and the next stop. stop() returns once no fill reads the source any
// more, and a start asked for before a stop is dropped when it arrives after it, so from a stop's
// return to the next start the source is left alone.
class SegQueue : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr int kRefillPercent = 90;
    static constexpr int kLimitMargin = 105;

    SegQueue(Params *params, bool tester, QObject *parent = nullptr);
    ~SegQueue() override;

    void setSegmentSource(const QList<QSharedPointer<PathSegment>> *source);
    const QList<QSharedPointer<PathSegment>> *getSegmentSource() const;
    bool isRunning() const { return m_running.loadAcquire() != 0; }
    bool isTester() const { return m_tester; }
    // Any thread: ends the building and returns once no fill reads the source; a start asked for
    // before it and not yet begun is dropped. From the feeder's own thread (or inside a fill of
    // the calling thread) it only asks: the fill ends at its next segment.
    void stop();
    // Counts the stops: a start carries the count it was asked with (start_SIG) and is dropped
    // when a stop came since.
    quint64 stopCount() const;
    // Passed by a fill before it reads each source segment (tests hold the feeder there).
    HoldPoint &buildHoldPoint() { return m_buildHold; }

    // Under the mutex: an entry is ready to be taken.
    bool hasSegment() const;
    // Copies the next entry (or the free arc fitted in its place) into out and returns it.
    PathSegment &takeSegment(PathSegment &out);
    // Under the mutex: more than percent % of the limit is built and not taken.
    bool isFilled(int percent) const;

    // Building (feeder thread). Handles the source segment at the current index; false when the
    // source is exhausted, the segment fails to build or the feeder does not take its type.
    bool buildNext(bool first);
    // Stores a built segment as an entry at index (-1: at the end).
    void appendSegment(const PathSegment &segment, int index);
    // Inserts the access moves from `from` to `to` at index; false (reported) when one of them
    // cannot be built.
    bool insertAccessMoves(const StartPointInfo &info, int index, const Vector6 &from, const Vector6 &to);

    // For tests and diagnostics: the numbers the stock is kept by (read under the mutex).
    int pendingCount() const;
    int limit() const;
    int takenCount() const;
    int entryCount() const;
    int fittedCount() const;
    Params *paramsCopy() const { return m_paramsCopy; }
    Vector6 position() const;

Q_SIGNALS:
    void start_SIG(Vector6 position, int segNr, int request, quint64 stops);
    void stop_SIG();
    void started_SIG();
    void paramsSet_SIG();
    void segBuildErr_SIG(QString message);
    void initCompletion_SIG();

public Q_SLOTS:
    void start_SLOT(Vector6 position, int segNr, int request, quint64 stops);
    void stop_SLOT();
    void setParamsCopy_SLOT(Params *params);
    void initCompletion_SLOT();
    void fillAndOptymalize_SLOT(bool first);
    void fillAndOptymalize_SLOT();
    void cleanup_SLOT();

private:
    void optimise(bool first);
    void purge();
    void answerStart();
    void buildFailed(const QString &message);

    QAtomicInteger<int> m_startPending = 0;
    // Held by every fill while it reads the source: a stop waits for it. Recursive, as a fill's
    // own thread may ask for a stop inside it.
    QRecursiveMutex m_fillLock;
    HoldPoint m_buildHold;
    quint64 m_stops = 0; // under m_mutex, with m_running
    QThread *m_thread = nullptr;
    QTimer *m_fillTimer = nullptr;
    mutable QMutex m_mutex;
    const bool m_tester;
    QAtomicInteger<int> m_running = 0;
    bool m_fillScheduled = false;
    int m_refillPercent = kRefillPercent;
    int m_sourceIndex = 0;
    Params *m_params = nullptr;
    Params *m_paramsCopy = nullptr;
    QAtomicPointer<const QList<QSharedPointer<PathSegment>>> m_source;
    QList<QSharedPointer<PathSegment>> m_entries;
    QMap<int, QSharedPointer<PathSegment>> m_fitted;
    Vector6 m_position;
    PathOptymalizator *m_optimiser = nullptr;
    int m_readIndex = 0;
    int m_lastOptimised = -1;
    QList<int> m_taken;
    int m_pending = 0;
    int m_limit = 201;
};
