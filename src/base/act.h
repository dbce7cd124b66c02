#pragma once

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>

// The vocabulary in which machine operations ("acts") are named, started and stopped, shared by
// the engine, the script link and the Python actions, and the Act object that carries one act's
// state and stop rules. The act manager that arbitrates acts builds on these.

enum class ActType : int {
    executeGCode = 0,
    startTrajectory = 1,
    runScript = 2,
    probing = 3,
    jogContinous = 4,
    jogStep = 5,
    homing = 6,
    parallelMove = 7,
    testStepDir = 8,
    autotuning = 9,
    editorScript = 10,
    pythonAction = 11,
    startTrajectoryPythonActions = 12,
    stopTrajectoryPythonActions = 13,
    finishTrajectoryPythonActions = 14,
    mpg = 15,
    externalProgram = 16,
    none = 17,
};

enum class ActSourceType : int {
    mainWindowCheckPython = 0,
    mainWindowCompileUpdateGuiPyc = 1,
    mainWindowRunTrajButton = 2,
    mainWindowCloseEvent = 3,
    mainWindowJogButton = 4,
    mainWindowProbeButton = 5,
    mainWindowHomeAllButton = 6,
    mainWindowHomeAxisButton = 7,
    startTrajWindowRunButton = 8,
    scriptsEditorRunButton = 9,
    spindleRPMAlarm = 10,
    torchOffAlarm = 11,
    pauseOn = 12,
    pauseOff = 13,
    ctrlEnable = 14,
    ctrlDisable = 15,
    zerbinConnected = 16,
    mdiLineRunButton = 17,
    editorScriptRunButton = 18,
    profileDialogStopEvent = 19,
    startAutotuningButton = 20,
    pathSegmentsFinished = 21,
    diagnosticWidgetHomeButton = 22,
    mainWindowStopTrajButton = 23,
    scriptsEditorStopScriptButton = 24,
    scriptsEditorStopTrajButton = 25,
    engine = 26,
    trajectoryManager = 27,
    pyActions = 28,
    python = 29,
    pyActionWidgetStopButton = 30,
    loadGCodeStatusDialogStopButton = 31,
    interpreter = 32,
    actManager = 33,
    pyAction = 34,
    engineWrapper = 35,
    mpgController = 36,
    jogWidgetPlusArrow = 37,
    jogWidgetMinusArrow = 38,
    trajectoryStopped = 39,
    trajectorySimpleStopped = 40,
    trajectoryFinished = 41,
    stopAllScriptsButton = 42,
    guiEvent = 43,
    extMsgController = 44,
    commandExecutor = 45,
    externalProgram = 46,
    none = 47,
};

enum class ActStopReason : int {
    engineStateChangedToEstop = 0,
    engineStateChangedFromMdi = 1,
    scriptCrash = 2,
    scriptStartError = 3,
    pointsOutsideLimits = 4,
    closeMainWindow = 5,
    closeProfileDialog = 6,
    segmentBuildError = 7,
    stopExecuteGCode = 8,
    stopTrajectoryFromScript = 9,
    simpleStopTrajectoryFromScript = 10,
    finishTrajectoryFromScript = 11,
    trajectoryFinished = 12,
    unknownSegmentType = 13,
    pyActionConfigChanged = 14,
    pyActionStoppedByButton = 15,
    deletePyActionsObj = 16,
    deletePythonObj = 17,
    unknownPythonFunction = 18,
    pythonBusy = 19,
    gCodeSyntaxError = 20,
    startActConditionsError = 21,
    jogButtonReleased = 22,
    homingError = 23,
    mpgError = 24,
    jogStepError = 25,
    pythonStopped = 26,
    commandExecutorDestructor = 27,
    scriptFinishedCorrectly = 28,
    secondCommandExecute = 29,
    tcpSocketDisconnected = 30,
    stopButtonFromScript = 31,
    none = 32,
};

enum class ActState : int {
    Idle = 0,
    Run = 1,
    Stopping = 2,
};

struct ActId
{
    ActId() = default;
    ActId(ActType t, int i = 0) : type(t), index(i) { }
    ActType type = ActType::none;
    int index = 0;
    bool operator==(const ActId &o) const { return type == o.type && index == o.index; }
    bool operator!=(const ActId &o) const { return !(*this == o); }
};

struct ActSource
{
    ActSource() = default;
    ActSource(ActSourceType t, int i = 0) : type(t), index(i) { }
    ActSourceType type = ActSourceType::none;
    int index = 0;
    bool operator==(const ActSource &o) const { return type == o.type && index == o.index; }
    bool operator!=(const ActSource &o) const { return !(*this == o); }
};

struct StopActSource
{
    StopActSource() = default;
    StopActSource(const ActSource &emitter, const ActSource &emitterStart, ActStopReason why)
        : stopEmitter(emitter), emitterStartSource(emitterStart), reason(why)
    { }
    ActSource stopEmitter;
    ActSource emitterStartSource;
    ActStopReason reason = ActStopReason::none;
    bool operator==(const StopActSource &o) const
    {
        return stopEmitter == o.stopEmitter && emitterStartSource == o.emitterStartSource && reason == o.reason;
    }
};

inline uint qHash(const ActId &id, uint seed = 0)
{
    return ::qHash(qMakePair(int(id.type), id.index), seed);
}
inline uint qHash(const ActSource &s, uint seed = 0)
{
    return ::qHash(qMakePair(int(s.type), s.index), seed);
}
inline uint qHash(ActStopReason reason, uint seed = 0)
{
    return ::qHash(int(reason), seed);
}

// How program runs have ended, as the act manager records each stop of the run's act: the number
// of runs ended so far and how the last one ended (trajectoryFinished, trajectorySimpleStopped or
// trajectoryStopped; none before the first).
struct RunEnd
{
    int count = 0;
    ActSourceType how = ActSourceType::none;
};

Q_DECLARE_METATYPE(ActId)
Q_DECLARE_METATYPE(ActSource)
Q_DECLARE_METATYPE(StopActSource)
Q_DECLARE_METATYPE(ActStopReason)
Q_DECLARE_METATYPE(ActState)

QString actTypeText(ActType type);
QString actIdText(const ActId &id);
QString actSourceTypeText(ActSourceType type);
QString actSourceText(const ActSource &source);
ActSourceType actSourceTypeFromText(const QString &text);
ActSource actSourceFromText(const QString &text);
QString stopActSourceText(const StopActSource &source);
QString actStopReasonText(ActStopReason reason);
QString actStateText(ActState state);

// Registers the act value types (and EngineError::Code) under their signature names; idempotent.
void registerActMetaTypes();

// One act: its identity, who started it, its state, its nested execution count and the stop
// requests that apply to it. No lock of its own: written in its owner's thread only; other
// threads follow it through its signals, which carry copies.
class Act : public QObject
{
    Q_OBJECT
public:
    Act();
    explicit Act(const ActId &id);
    ~Act() override;

    ActId getActId() const { return m_id; }
    ActSource getStartSource() const { return m_startSource; }
    void setStartSource(const ActSource &source);
    ActState getState() const { return m_state.load(); }
    void setState(ActState state, const QString &scriptName);
    int getExecCnt() const { return m_execCnt; }
    void incExecCnt();
    void decExecCnt();
    QString getScriptName() const { return m_scriptName; }

    void addStopEmitter(const ActSource &source) { m_stopEmitters.insert(source); }
    void removeStopEmitter(const ActSource &source) { m_stopEmitters.remove(source); }
    bool hasStopEmitter(const ActSource &source) const { return m_stopEmitters.contains(source); }
    void addStopReason(ActStopReason reason) { m_stopReasons.insert(reason); }
    void removeStopReason(ActStopReason reason) { m_stopReasons.remove(reason); }
    bool hasStopReason(ActStopReason reason) const { return m_stopReasons.contains(reason); }
    void addConflictingAct(const ActId &id) { m_conflictingActs.insert(id); }
    QSet<ActId> getConflictingActs() const { return m_conflictingActs; }

Q_SIGNALS:
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);

private:
    ActId m_id;
    ActSource m_startSource{ActSourceType::none, -1};
    // Written in the engine's thread, read by the queries of any thread.
    std::atomic<ActState> m_state{ActState::Idle};
    int m_execCnt = 0;
    QString m_scriptName;
    QSet<ActSource> m_stopEmitters;
    QSet<ActStopReason> m_stopReasons;
    QSet<ActId> m_conflictingActs;
};
