#pragma once

#include "base/act.h"
#include "base/enginestate.h"
#include "engine/acterror.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class Engine;
class ObjectDebugData;

// The act manager's only access to the engine: one method per engine operation that an act
// starts or stops, plus the few engine facts the act manager reads. Without an engine every
// start answers Ok, every stop and notification does nothing, lists are empty and the state is
// EStop. The methods are virtual so that the act rules can be exercised on their own.
class EngineActionsDelegate
{
public:
    explicit EngineActionsDelegate(Engine *engine = nullptr);
    virtual ~EngineActionsDelegate();

    // ---- starts
    virtual ActError::Code executeGCode(const ActSource &source);
    virtual void reportMdiStartError(ActError::Code error);
    // Runs on a thread of the global pool.
    virtual ActError::Code checkStartTrajectory();
    virtual ActError::Code startTrajectory(const ActSource &source, bool skipStartDialog);
    virtual ActError::Code runScript(const ActSource &source, const QString &scriptName);
    virtual ActError::Code startProbing();
    virtual ActError::Code startJog(int axis);
    virtual ActError::Code startJogStep(const ActSource &source);
    virtual ActError::Code startHoming();
    virtual ActError::Code startParallelMove(int axis);
    virtual ActError::Code executeAutotuning(int axis);
    virtual ActError::Code runEditorScript(const ActSource &source, const QString &scriptName);
    virtual ActError::Code runStartTrajectoryPyActions(const ActSource &source);
    virtual ActError::Code runStopTrajectoryPyActions(const ActSource &source);
    virtual ActError::Code runFinishTrajectoryPyActions(const ActSource &source);
    virtual ActError::Code startMPG();

    // ---- stops
    virtual void stopMdiExec(const StopActSource &stopSource);
    virtual void stopTrajectory(const StopActSource &stopSource);
    virtual void stopScript(const StopActSource &stopSource);
    virtual void stopProbing(const StopActSource &stopSource);
    virtual void stopJog(int axis);
    virtual void stopJogStep(const StopActSource &stopSource);
    virtual void stopHoming(const StopActSource &stopSource);
    virtual void stopParallelMove(int axis);
    virtual void stopAutotuning(int axis);
    virtual void stopEditorScript(const StopActSource &stopSource);
    virtual void stopPythonAction(const StopActSource &stopSource, int nr);
    virtual void stopMPG(const StopActSource &stopSource);
    virtual void stopExternalProgram(const StopActSource &stopSource, int index);

    // ---- the rest
    virtual void afterTrajectory(const ActSource &source);
    virtual void setEngineState(EngineState state);
    virtual EngineState getEngineState() const;
    virtual EngineState getEngineStateBeforeMdi() const;
    virtual QList<QSharedPointer<Act>> getPythonActionActs() const;
    virtual QList<QSharedPointer<Act>> getExtMsgControllerActs() const;
    virtual bool isScriptListEmpty() const;
    virtual void resetTrajManagerStopState();
    // The work on the program's lists under way (a load, a close, a rebuild) as a refusal names
    // it; empty when none is. A run's start is refused meanwhile.
    virtual QString programWorkText() const;

private:
    Engine *m_engine;
};

// The arbiter of machine operations. It owns the engine's own 29 acts with their rules, refuses
// a start that conflicts with an active act, that finds its act busy or the planner used by
// another source, otherwise marks the act running and calls the engine operation that performs
// it; it decides for every running act whether a stop request stops it, cascades stops to acts
// of the same start source, and afterwards restores the engine state and runs the
// after-trajectory step.
//
// Lives in "EngineThread" (a child of the engine) and has no lock: every slot runs there.
// Starts and stops may be re-entered from the local event loops of the operations they call.
class ActManager : public QObject
{
    Q_OBJECT
public:
    // Takes the delegate over: the act manager deletes it when it goes.
    ActManager(EngineActionsDelegate *delegate, QObject *parent = nullptr);
    ~ActManager() override;

    QSharedPointer<Act> getAct(const ActId &id) const;
    // Own acts, then the Python actions' and the script connections' acts.
    QList<QSharedPointer<Act>> getActs() const;
    // The own acts alone, in creation order.
    QList<QSharedPointer<Act>> getOwnActs() const { return m_acts; }
    ActState getActState(const ActId &id) const;
    void incActExecCnt(const ActId &id);
    void decActExecCnt(const ActId &id);
    bool isStopTrajActWaiting() const { return m_stopTrajActWaits; }
    void executeAfterTrajectory();
    void runScriptFinished();
    // Whether a script's run start had better wait than be refused: from a run's stop until its
    // after-run step (the finish or stop actions, the spindle- and coolant-off macros) has ended.
    // Not while the step waits for running scripts or runs the finish or stop Python actions:
    // those may be the very scripts asking, which would then wait for themselves. Engine thread
    // only.
    bool isAfterTrajectoryStepPending() const;
    // Whether a start or an MDI request of this source waits for the after-run step rather than
    // meet its macros on the planner: the step is under way and none of the planner's acts runs
    // for this source (the macros' own G-code, of the step's source, goes on at once). Engine
    // thread only.
    bool isAfterRunStepInTheWay(const ActSource &source) const;
    // Whether a start or an MDI request of this source waits for the screen-module generator (the
    // screen set-up's run of "___GUIUPD.py", started by mainWindowCompileUpdateGuiPyc): it needs
    // no planner, but its script act counts as the planner's user until it ends. Only while
    // nothing else holds the planner. Engine thread only.
    bool isScreenModuleRunInTheWay(const ActSource &source) const;
    // What holds the planner against a request of this source: the first of the planner's acts
    // that runs for another source, named with its script and the source that started it; empty
    // when the planner is free for it.
    QString plannerUserText(const ActSource &source) const;
    // What held the planner when the start whose result is being announced was refused as
    // "planner in use" (empty for every other result); read by the engine's refusal message.
    QString refusalPlannerUser() const { return m_refusalPlannerUser; }
    // Nesting depth of stop requests in progress (0 outside a stop).
    int getStopActLevel() const { return m_stopActLevel; }
    // True while a start request runs (its operation may wait in a local event loop). Callable
    // from any thread: the engine's stop waits for the starts to unwind before it takes the
    // objects they use away.
    bool isStarting() const { return m_startDepth.load() > 0; }

    // How the program runs have ended. Recorded when the run's act is stopped, after the motion
    // has come to rest and before the engine state is restored. Callable from any thread.
    RunEnd lastRunEnd() const;
    // The same record with what stopped that run (the stop's emitter kind and reason), read at
    // once with it, so that a script waiting for its run can name the cause.
    RunEnd lastRunEnd(ActSourceType *stopEmitter, ActStopReason *reason) const;

    // The rules, for the act dialog and tests.
    bool isBlocked(const QSharedPointer<Act> &act) const;
    bool canUseTrajManager(const ActSource &source) const;
    static bool shouldStop(const Act &act, const StopActSource &stopSource);
    // Whether this stop would stop the act if it ran for startSource: a request that waits to
    // start goes with the stop that would have ended it.
    bool wouldStop(const ActId &act, const ActSource &startSource, const StopActSource &stopSource) const;

public Q_SLOTS:
    ActError::Code startAct_SLOT(ActId act, ActSource startSrc, QString scriptName);
    ActError::Code startAct_SLOT(ActId act, ActSource startSrc);
    void stopAct_SLOT(StopActSource stopSrc);
    void finished_SLOT(ActId act);

Q_SIGNALS:
    void startActionResult_SIG(ActId act, ActError::Code err, QString scriptName, bool showWarning);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource startSrc);
    void actExecCntChanged_SIG(ActId id, int execCnt);
    // The after-run step has ended (emitted at the end of every executeAfterTrajectory).
    void afterTrajectoryStepFinished_SIG();
    // A stop request has come in (emitted as stopAct_SLOT begins, before any act is stopped).
    void stopRequested_SIG(StopActSource stopSrc);

private:
    void createActs();
    void trace(const char *method, const QString &indicator, const QString &info = QString()) const;
    // A refusal as "planner in use" names what holds the planner in plannerUser.
    ActError::Code startTrajExec(const ActSource &startSrc, QString *plannerUser);
    ActError::Code callStart(const ActId &act, const ActSource &startSrc, const QString &scriptName,
                             QString *plannerUser);
    void stop(const QSharedPointer<Act> &act, const StopActSource &stopSrc);
    // Whether the innermost cascade under way with this stop source leaves the scripts' own acts
    // running.
    bool isSparingScripts(const StopActSource &stopSrc) const;
    static void setIdle(Act &act);
    static bool shouldStop(const Act &act, const ActSource &started, const StopActSource &stopSource);

    ObjectDebugData *m_debug = nullptr;
    QList<QSharedPointer<Act>> m_acts;
    EngineActionsDelegate *m_delegate;
    QSharedPointer<Act> m_nullAct;
    int m_stopActLevel = 0;
    QString m_refusalPlannerUser;
    std::atomic<int> m_startDepth{0};
    bool m_mdiActStopped = false;
    bool m_trajActStopped = false;
    bool m_stopTrajActWaits = false;
    ActSource m_afterTrajSource;
    // The cascades under way, innermost last, each with whether it leaves the scripts' own acts
    // running (the cascade of an operator's stop from a script's G-code).
    QList<QPair<StopActSource, bool>> m_cascades;
    // The last run's end in one word, read by other threads at once: the count of ended runs
    // (from bit 24), the reason of its stop (bits 16-23), the kind of the stop's emitter (bits 8-15)
    // and how it ended (the low byte).
    std::atomic<quint64> m_runEnd{(quint64(ActStopReason::none) << 16) | (quint64(ActSourceType::none) << 8)
                                  | quint64(ActSourceType::none)};
    bool m_trajManagerResetPending = false;
    bool m_afterTrajPending = false;
    bool m_afterTrajWaitsForScripts = false;
    bool m_afterTrajectoryExecuting = false;
};
