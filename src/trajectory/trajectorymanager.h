#pragma once

#include "base/act.h"
#include "base/enginestate.h"
#include "base/holdpoint.h"
#include "base/vectors.h"
#include "trajectory/segmentsexecutor.h"
#include "trajectory/trajectoryengine.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <optional>

class ConfigList;
class ObjectDebugData;
class Params;
class PathSegment;
class TrajPointsQueue;
class TrajectoryDevice;
struct PositionReport;
class TrajectoryManager;
class TrajectoryPlanner;

// The ticker of the trajectory manager: its own thread "TrajectoryManagerUpdaterThread" (highest
// priority) with a 100 ms repeating timer whose every timeout runs one tick of the manager.
class TrajectoryManagerUpdater : public QObject
{
    Q_OBJECT
public:
    // The run's updater (streamsPoints) raises its thread as the point stream's producer
    // (raiseCurrentThreadPriority); a planner test's keeps its creator's priority.
    explicit TrajectoryManagerUpdater(bool streamsPoints = false, QObject *parent = nullptr);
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
//
// The start rule: the first point of every move (a program, MDI, a script's move, a run from a
// line, a jog step) lies where the controller stands, read from the controller's position reports
// (TrajectoryDevice::getPositionReport), never from a report that stopped coming. A run starts
// from the point the last run ended at while the report stands within kReportedPositionStep of it
// (the controller holds the commanded point; its report follows only in steps). Otherwise it waits
// for the report to reach that point (on a busy computer the reports of a run's last points come
// late), or for fresh reports to show the axes standing still elsewhere for kReportStillMs (the
// controller moved them by itself). E-stop, homing, the handwheel and a probe, which stop or move
// the axes on the controller, make the first report received after the start asked for the start
// at once. A start not settled within kReportWaitMs is refused with a message that says why.
// Where a run ended is the tick thread's own state; those four events reach it as a generation
// count that any thread raises, so an E-stop during a run is never overwritten by that run's end.
//
// The end of an operation (a program, an MDI level, a jog step), from which the engine turns
// Idle and a script's runTrajectory returns, is reported only once the controller's report has
// the point where its last run ended, or fresh reports show the axes standing still elsewhere
// (waited for at most kReportWaitMs, then reported with a warning).
//
// A dwell is begun by a tick and ended by whichever comes first: its timer (once its whole time has
// passed since the tick began it), a stop (which always makes the next segment current), or the
// engine leaving the operation the dwell belongs to. Each takes the dwell under m_dwellMutex, so one
// dwell ends once, whatever order the queued notices arrive in; the queued notice of the state
// change that started the dwell's own operation leaves it running.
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
    // The engine has made a new jog step's list and is about to enter JOG (the engine's thread):
    // the next tick in JOG runs it, once.
    void jogStepAsked() { m_jogStepsAsked.fetch_add(1, std::memory_order_release); }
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
    // Passed by a tick whose planner run has returned, before it records where the run ended
    // (tests hold the tick there).
    HoldPoint &runEndHoldPoint() { return m_runEndHold; }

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
    // The engine's state has changed, told directly in the engine's thread as it announces the
    // change: E-stop, homing and the handwheel make the next run start from the report.
    void engineStateForStart_SLOT(EngineState state);

protected:
    static bool isMotionType(int type);
    // Runs the planner from sn unless a stop is requested, then waits the settle delay.
    Vector6 executePath(int sn, const Vector6 &start, bool singleSegment, bool noLineSignal, TestType testType);
    // Where a new run starts, by the start rule (class comment); none when it must not start: a
    // stop or an E-stop came meanwhile (refusal stays empty), or the start could not be settled
    // (refusal says why).
    std::optional<Vector6> runStart(QString *refusal);
    static constexpr double kReportedPositionStep = 2e-5;
    static constexpr int kReportPollMs = 5;
    // Fresh reports showing the axes in one place for this long (and at least this many of them)
    // show them standing still.
    static constexpr int kReportStillMs = 500;
    static constexpr int kReportStillCount = 10;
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
    // Set from a dwell's begin until its end has moved the position (ticks wait meanwhile).
    std::atomic<bool> m_dwellRunning{false};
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

    // ---- the dwell (see the class comment)
    struct Dwell
    {
        bool active = false;
        bool mdi = false;
        int sn = -1;               // the program segment (0 in MDI)
        EngineState state = EStop; // the operation it belongs to
        qint64 beganNs = 0;        // positionReportClockNs when the tick began it
        qint64 ms = 0;             // its whole time
    };
    void beginDwell(int sn, bool mdi, double seconds);
    // The dwell's time not yet passed, in whole milliseconds rounded up (m_dwellMutex held).
    qint64 dwellLeftMsLocked() const;
    // Ends a dwell this caller has taken: when finished, its segment counts as done.
    void endDwell(const Dwell &d, bool finished);
    // A stop ends a running dwell as finished; false when none ran (any thread).
    bool endDwellForStop();

    // ---- where the last run ended (the ticker's thread only) and the report of it
    bool lastCommandedValid() const;
    // The report stands within kReportedPositionStep of the last commanded point on every axis
    // the device has enabled (a value that is not a number never does).
    bool atLastCommanded(TrajectoryDevice *device, const Vector6 &reported) const;
    void recordRunEnd(const Vector6 &end);
    // The end of the operation may be reported: the controller's report has the point its last
    // run ended at, or fresh reports show the axes standing still elsewhere (or nothing waits for
    // that report any more), or the report has been waited for kReportWaitMs (the end is then
    // reported with a warning). One look, no wait.
    bool runEndReported();
    // The reports up to r have shown one position long enough to show the axes standing still.
    static bool standsStill(const PositionReport &r);
    // A tick's own error: reported, and in a program or MDI run the act is stopped.
    void tickError(const QString &text);
    // A macro or probe start is issued once: the segment is remembered until the engine's flag
    // for it has been seen.
    bool alreadyIssued(const SegmentList *list, int sn) const;
    void rememberIssued(const SegmentList *list, int sn);
    void forgetIssued();

    std::atomic<bool> m_runError{false};
    // The last point of the last run, the generation in which that run started, the generation
    // of the run being started, and whether the end of an operation still waits for the report of
    // that point (the ticker's thread only).
    Vector6 m_lastCommanded;
    bool m_lastCommandedSet = false;
    int m_lastCommandedGeneration = 0;
    int m_runGeneration = 0;
    bool m_runEndAwaited = false;
    QElapsedTimer m_runEndWait; // since the end first waited for the report
    qint64 m_runEndWaitNs = 0;  // the same moment on the reports' clock
    // Raised (any thread) by E-stop, homing, the handwheel and a probe: a run that started in an
    // older generation ended where the controller no longer holds it.
    std::atomic<int> m_reportStartGeneration{0};
    // Jog steps the engine has asked for, and the number of the last one a tick has run (the
    // ticker's thread only): the engine takes a step's end, its Idle, in its own thread, and a
    // tick that comes before it has must not run the step again.
    std::atomic<int> m_jogStepsAsked{0};
    int m_jogStepsRun = 0;
    // The running dwell.
    mutable QMutex m_dwellMutex;
    Dwell m_dwell;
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
    HoldPoint m_runEndHold;
};
