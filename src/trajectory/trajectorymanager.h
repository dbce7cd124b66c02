#pragma once

#include "base/act.h"
#include "base/enginestate.h"
#include "base/holdpoint.h"
#include "base/vectors.h"
#include "trajectory/segmentsexecutor.h"
#include "trajectory/trajectoryengine.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>
#include <atomic>

class ConfigList;
class ObjectDebugData;
class Params;
class PathSegment;
class TrajPointsQueue;
class TrajectoryManager;
class TrajectoryPlanner;

// The ticker of the trajectory manager: its own thread "TrajectoryManagerUpdaterThread" (highest
// priority) with a 100 ms repeating timer whose every timeout runs one tick of the manager.
class TrajectoryManagerUpdater : public QObject
{
    Q_OBJECT
public:
    explicit TrajectoryManagerUpdater(QObject *parent = nullptr);
    ~TrajectoryManagerUpdater() override;
    QThread *workerThread() { return &m_thread; }

Q_SIGNALS:
    void start_SIG(TrajectoryManager *manager);

public Q_SLOTS:
    void update();
    void cleanup_SLOT();
    void start_SLOT(TrajectoryManager *manager);

private:
    QTimer *m_timer = nullptr;
    QThread m_thread;
    TrajectoryManager *m_manager = nullptr;
};

// Turns the engine's machine operations into motion. Every tick (100 ms, on the updater's
// thread) looks at the engine state and advances that operation by one step: in Trajectory and
// MDI state the segment at the current position either starts one planner run (which executes
// as many consecutive motion segments as it takes and blocks the tick meanwhile) or, for a
// non-motion segment, is executed by the manager itself; JOG runs the jog list once; Homing
// starts the requested axes in home order.
//
// The engine is reached through the installed TrajectoryEngine (trajectory/trajectoryengine.h).
// Positions are moved by the planner's progress reports, which run directly on the tick thread,
// so the next tick always sees the positions of the last run.
//
// The planner's speed regulator has two writers: the engine (setSpeedRegulator_SLOT, whenever the
// pause, the override, the jog speed or the torch-height hold changes) and each motion hand-over
// of a tick. Both write under one lock, and the hand-over writes the value the engine's state
// asks for at that moment (TrajectoryEngine::currentSpeedRegulator), never the tick's earlier
// snapshot: a resume or a pause that lands between a tick's snapshot and its hand-over is never
// undone by the tick.
class TrajectoryManager : public QObject
{
    Q_OBJECT
public:
    using SegmentList = QList<QSharedPointer<PathSegment>>;

    // The longest a stop waits for a tick to acknowledge it.
    static constexpr int kStopWaitMs = 30000;
    // Macro numbers a program may call.
    static constexpr double kMaxMacroNumber = 99999.0;

    TrajectoryManager(Params *params, bool tester, SegmentList *pathSegments, SegmentList *mdiSegments,
                      SegmentList *jogSegments, TrajPointsQueue &queue, QList<int> *lineToSegment,
                      QList<Vector3> *preview, QObject *parent = nullptr);
    ~TrajectoryManager() override;

    void setDebugParent(const QString &name, qint64 id, const QString &method);
    // The engine that owns this manager: its ticks read that engine, not the one published
    // last (a process may hold more than one engine). Without an owner, the published one.
    void setOwnerEngine(TrajectoryEngine *engine) { m_ownerEngine.store(engine); }
    // The updater begins to tick.
    void start();

    // Requests a stop and waits (bounded) until a tick has acknowledged it; false when the wait
    // expired.
    virtual bool stop(const StopActSource &src);
    virtual Params *getParams();
    virtual EngineState getEngineState();

    void resetStopState();
    void rewind();
    // Any thread: the run's segment feeder stops and lets the program list go; returns once it
    // no longer reads it (a program load is about to clear the list).
    void stopProgramFeeder();
    void setGCodeLineNr(int line);
    void setMdiSegments(int sn, SegmentList *list);
    int getCurPathSn() const { return m_curPathSn.load(); }
    int getCurMdiSn() const { return m_curMdiSn.load(); }
    bool isStopRequested() const { return m_stopRequested.load(); }
    bool isDwellRunning() const { return m_dwellRunning.load(); }
    void setSettleDelay(int ms) { m_settleDelay = ms; }
    TrajectoryPlanner *planner() const { return m_planner; }
    TrajectoryManagerUpdater *updater() const { return m_updater; }
    // Passed by every tick right after it has read the engine's data, before it acts on it
    // (tests hold the tick there).
    HoldPoint &tickHoldPoint() { return m_tickHold; }
    // Passed by a tick that starts a planner run, after it has found no stop requested and
    // before the run begins (tests hold the tick there).
    HoldPoint &runStartHoldPoint() { return m_runStartHold; }

    ConfigList *getConfig() const;
    void setConfig(ConfigList *node);

    // ---- relays to the planner
    double getMinPolyAngle() const;
    void setMinPolyAngle(double value);
    double getMinUpRotSegAngle() const;
    void setMinUpRotSegAngle(double value);
    bool isRotAxisEnabled() const;
    void enableRotAxis(bool on);
    void emitConfig();
    void setFroForG0(bool on);
    bool isFroForG0() const;
    void setParsFill(double value);
    void setRotZPoint(double value);
    double getRotZPoint() const;
    void setSafeZPoint(double value);
    void setAxisAccelLimit(int axis, double value);
    void setAxisJerkLimit(int axis, double value);
    void setAxisVelocityLimit(int axis, double value);
    MaxMotionValues getMaxMotionValues() const;

Q_SIGNALS:
    void segmentStarted_SIG(int sn);
    void rotAxisChanged_SIG(bool on);
    void rotZPointChanged_SIG(double value);
    void minUpRotSegAngleChanged_SIG(double value);
    void minPolyAngleChanged_SIG(double value);
    void mtspChanged_SIG(int value);
    void safeZPointChanged_SIG(double value);
    void froForG0Changed_SIG(bool on);
    void trajpointsPut_SIG(const TrajPointReports &points);
    void parsFillChanged_SIG(double value);
    void pathExecuteWithEstop_SIG();
    void startDwell_SIG(double seconds);
    void segBuildErr_SIG(QString message);
    void managerIsStopped_SIG();
    void finishDwell_SIG();
    void cleanup_SIG();

public Q_SLOTS:
    void setSpeedRegulator_SLOT(double factor);
    virtual void tpUpdate();
    void pathMacroSegmentFinished_SLOT();
    void mdiMacroSegmentFinished_SLOT();
    void startDwell_SLOT(double seconds);
    virtual void segmentStarted_SLOT(int sn, bool next);
    void segmentStarted_SLOT(int sn);
    virtual void segmentFinished_SLOT(int sn, bool mdi);
    void engineStateChanged_SLOT(EngineState state);
    void dwellFinished_SLOT();

private Q_SLOTS:
    // The engine has closed the MDI level whose end was reported.
    void engineMdiFinished_SLOT();

protected:
    static bool isMotionType(int type);
    // Runs the planner from sn unless a stop is requested, then waits the settle delay.
    Vector6 executePath(int sn, const Vector6 &start, bool singleSegment, bool noLineSignal, TestType testType);
    // Where a new run starts: the last point a run handed to the controller while the reported
    // position stands within kReportedPositionStep of it on every axis (the controller holds the
    // commanded point; its report follows only in steps), else the reported position (the axes
    // were moved by something else since, or nothing was commanded yet). A report away from the
    // commanded point may only lag behind: on a busy computer the controller's reports of the last
    // run's final points come late. The start waits for the report to reach the commanded point,
    // or to stand still elsewhere for kReportStillMs, at most kReportWaitMs.
    Vector6 runStart(Params *params);
    static constexpr double kReportedPositionStep = 2e-5;
    static constexpr int kReportPollMs = 5;
    static constexpr int kReportStillMs = 500;
    static constexpr int kReportWaitMs = 5000;
    // The text of an error thrown inside a tick, with the segment's line.
    static QString errorText(const QString &what, const PathSegment &s);
    // A segment's word k evaluated against the store.
    double wordValue(const PathSegment &s, int k);
    void debugLog(const QString &method, const QString &indicator, const QString &info) const;

    TrajPointsQueue &m_pointsQueue;
    TrajectoryManagerUpdater *m_updater = nullptr;
    ObjectDebugData *m_debugData = nullptr;
    // Set by each tick in the planner thread, read by slots in the manager's own thread too.
    std::atomic<TrajectoryEngine *> m_engine{nullptr};
    std::atomic<TrajectoryEngine *> m_ownerEngine{nullptr};
    UpdateEngineData m_currentUpdateEngineData;
    // The state of the last tick's copy, for a stop that runs in another thread than the tick.
    std::atomic<EngineState> m_tickEngineState{EStop};
    SegmentList *m_pathSegments = nullptr;
    std::atomic<SegmentList *> m_mdiSegments{nullptr};
    SegmentList *m_jogSegments = nullptr;
    QList<int> *m_lineToSegment = nullptr;
    int m_settleDelay = 150;
    std::atomic<int> m_curPathSn{0};
    std::atomic<int> m_curMdiSn{0};
    QTimer m_dwellTimer;
    std::atomic<bool> m_dwellRunning{false};
    std::atomic<int> m_dwellSn{-1};
    TrajectoryPlanner *m_planner = nullptr;
    QString m_configName;
    std::atomic<bool> m_hasBeenRewound{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_waitForMdiFinished{false};

private:
    void updateCurrentUpdateEngineData();
    void homingStep();
    void programStep();
    void mdiStep();
    void jogStep();
    void motionHandOver(SegmentList *list, int sn, bool mdi);
    // The regulator the engine's state asks for now, written under the regulator lock.
    void writeCurrentSpeedRegulator();
    void nonMotion(const QSharedPointer<PathSegment> &s, bool mdi);
    void mdiSegmentsFinished();
    void stopSegment(const PathSegment &s, const StopActSource &src);
    // A tick's own error: reported, and in a program or MDI run the act is stopped.
    void tickError(const QString &text);
    // A macro or probe start is issued once: the segment is remembered until the engine's flag
    // for it has been seen.
    bool alreadyIssued(const SegmentList *list, int sn) const;
    void rememberIssued(const SegmentList *list, int sn);
    void forgetIssued();

    std::atomic<bool> m_runError{false};
    // The last point of the last run (the ticker's thread only).
    Vector6 m_lastCommanded;
    bool m_lastCommandedValid = false;
    // Written by the ticker and by a stop from the engine thread.
    std::atomic<const SegmentList *> m_issuedList{nullptr};
    std::atomic<int> m_issuedSn{-1};
    bool m_issuedProbe = false;
    std::atomic<bool> m_issuedValid{false};
    // The axes this homing has started whose home request is still set (the ticker's thread
    // only; forgotten on a stop and once the engine leaves Homing).
    QList<int> m_homingStarted;
    // Held while the planner's regulator is written (see the class comment).
    QMutex m_regulatorMutex;
    HoldPoint m_tickHold;
    HoldPoint m_runStartHold;
};
