#pragma once

#include "base/holdpoint.h"

#include <QAtomicInteger>
#include <QFutureWatcher>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThreadPool>

class Params;
class PathSection;
class PathSegment;

// Rebuilds the corner blends of the look-ahead section for a new feed override on a pool thread of
// its own, from a snapshot of the section, and keeps the results by command number until the
// planner loop swaps them into the live section. The live section is touched only in
// replacePolys, on the loop's thread, after the pool task has stopped. The pool's thread is
// started by the loop's thread and so has its priority: the run's planner, which waits for the
// task, at the ordinary one; the planner test's, lowered with its thread (base/threadpriority.h).
// On the global pool a thread the lowered test started would stay lowered for the run's task.
class PolyLenManager : public QObject
{
    Q_OBJECT
public:
    PolyLenManager(Params *params, bool tester, QObject *parent = nullptr);
    ~PolyLenManager() override;

    // Takes a snapshot of the section and rebuilds its blends for override on the pool.
    void start(PathSection *section, double override, int commNr, bool rotAxis);
    // Swaps the rebuilt blends into the live section; true when at least one was replaced.
    bool replacePolys(PathSection *section);
    // Stops a running task and waits for it.
    void cancel();
    // Forgets every result (a running task is stopped first).
    void reset();
    void setOverride(double override);
    double getOverride() const { return m_override; }
    bool isFinished() const { return m_finished.loadAcquire() != 0; }
    // Number of rebuilt blends held.
    int storedCount() const { return m_blends.size(); }
    PathSection *snapshot() const { return m_snapshot; }
    // Passed by a task's thread as the task begins (tests look at that thread there).
    HoldPoint &taskHoldPoint() { return m_taskHold; }

Q_SIGNALS:
    void watcherFinished_SIG();
    void cleanup_SIG();

public Q_SLOTS:
    void watcherFinished_SLOT();

private:
    void makePolys(double override, int commNr, bool rotAxis);
    void dropStale(double override, int commNr);
    void storeBlend(int i);
    void stopTask();
    bool isCancelled();

    PathSection *m_snapshot = nullptr;
    QMap<int, QSharedPointer<PathSegment>> m_blends;
    QMap<int, double> m_prevCuts;
    QMap<int, double> m_nextCuts;
    QFutureWatcher<void> *m_watcher = nullptr;
    QThreadPool m_pool;
    HoldPoint m_taskHold;
    bool m_valid = false;
    QMutex m_mutex;
    bool m_cancel = false;
    double m_override = 0.0;
    QAtomicInteger<int> m_finished = 1;
};
