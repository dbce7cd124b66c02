#pragma once

#include "base/act.h"
#include "base/engineerror.h"
#include "config/descriptor.h"
#include "config/qobjectconf.h"
#include "engine/scripthost.h"
#include "machine/iopinval.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QRecursiveMutex>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <functional>

class BlockedTimer;
class ConfigList;
class ExtMsgController;
class ObjectDebugData;

// Trigger kinds of Python actions.
enum class PYTHON_ACTION_TYPE : int {
    NONE = 0,
    START_TRAJECTORY = 1,
    STOP_TRAJECTORY = 2,
    FINISHED_TRAJECTORY = 3,
    TRAJECTORY_PAUSE_ON = 4,
    TRAJECTORY_PAUSE_OFF = 5,
    TIMER = 6,
    IO_CHANGE = 7,
    SPINDLE_RPM_ALARM = 8,
    ZERBIN_CONNECTED = 9,
    PARAM_CHANGE = 10,
    TORCH_OFF_ALARM = 11,
    CTRL_ENABLE = 12,
    CTRL_DISABLE = 13,
    GUI = 1000,
};
Q_DECLARE_METATYPE(PYTHON_ACTION_TYPE)

// How a watched pin or parameter value has to change to start an action.
enum class IO_CHANGE_TYPE : int {
    CHANGE = 0,
    UP = 1,
    DOWN = 2,
    REACH_LEVEL_UP = 3,
    REACH_LEVEL_DOWN = 4,
};

// One Python action: a script run on a trigger, with its trigger settings, owning one act
// {pythonAction, number}, its own start source {pyAction, number} and a blocked timer for
// TIMER actions. Every change of a trigger setting first stops a running script.
class IPythonAction : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr double kMinIoLevel = 0.01;
    static constexpr double kMinTimerTime = 0.1;

    explicit IPythonAction(int nr, QObject *parent = nullptr);
    ~IPythonAction() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setConfigName(const QString &name) override;

    // Defined by the concrete action; the base does nothing.
    virtual void stopAct(const StopActSource &src);
    virtual bool startAct(const ActSource &src);

    int getNr() const { return m_nr; }
    QString getName() const;
    void setName(const QString &name);
    QSharedPointer<Act> getAct() const { return m_act; }
    ActSource getStartSource() const { return m_ownSource; }
    BlockedTimer *blockedTimer() const { return m_timer; }

    PYTHON_ACTION_TYPE getActionType() const;
    bool isOn() const;
    QString getScriptName() const;
    int getScriptLocation() const;
    double getTimerTime() const;
    IO_CHANGE_TYPE getIoChange() const;
    double getIoLevel() const;
    IO_CHANGE_TYPE getParamChange() const;
    double getParamLevel() const;
    int getParamNumber() const;
    IOPinDescriptor getIoPinDescriptor() const;
    bool isStoppedByStopBtn() const;
    QString getInfoText() const;
    // One line naming a pin: number, port type and direction, module kind and index.
    static QString getPinText(const IOPinDescriptor &pin);
    // The level the IO watcher compares with: the IO level, or the least level for a digital pin.
    double getIoThreshold() const;

    double getLastValue() const;
    void setLastValue(double value);
    bool isValueInitialized() const;
    void setValueInitialized(bool initialized);

    // True while the act is idle. Callable from any thread.
    bool isReadyToWork() const;
    ActState getActState() const;

    void setActionType(PYTHON_ACTION_TYPE type);
    void setIoChange(IO_CHANGE_TYPE change);
    void setIoLevel(double level);
    void setParamChange(IO_CHANGE_TYPE change);
    void setParamLevel(double level);
    void setParamNumber(int number);
    void setTimerTime(double seconds);
    // Only one plain file name inside the scripts folder; any other text is refused.
    bool setScriptName(const QString &name);
    void setScriptLocation(int location);
    void setIoPinDescriptor(const IOPinDescriptor &pin);
    void setOn(bool on);
    void setStoppedByStopBtn(bool stopped);
    void setActState(ActState state, const QString &scriptName);

    // Copies the trigger settings and the watcher's value; not the name, on flag, stop-button
    // flag or script location.
    void copySettings(const IPythonAction &other);

    static bool isValidScriptName(const QString &name);

public Q_SLOTS:
    virtual void startAct_SLOT();
    virtual void pyStateChanged_SLOT(int state, int slotNr);

Q_SIGNALS:
    void startTimer_SIG();
    void stopTimer_SIG();
    void pyActionReadyToWorkChanged_SIG(bool ready);
    void pyActionTypeChanged_SIG(PYTHON_ACTION_TYPE type);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);
    void scriptFinished_SIG(int slotNr, StopActSource stopSource, bool success);

protected:
    // Idle, named and on: marks the act running and gives the script name; false otherwise.
    // Atomic, so starters in two threads never both start the script.
    bool claimRun(QString *scriptName);
    void applyActState(ActState state, const QString &scriptName);
    void applyStartSource(const ActSource &source);
    // Stops a running script because a trigger setting changes.
    void stopForConfigChange();
    void emitTimerRequest();

    mutable QRecursiveMutex m_mutex;
    const int m_nr;
    QSharedPointer<Act> m_act;
    ActSource m_ownSource;
    BlockedTimer *m_timer = nullptr;

private:
    QString m_name;
    PYTHON_ACTION_TYPE m_type = PYTHON_ACTION_TYPE::NONE;
    QString m_scriptName;
    int m_scriptLocation = 0;
    double m_timerTime = kMinTimerTime; // a new action starts at the shortest period
    IO_CHANGE_TYPE m_ioChange = IO_CHANGE_TYPE::CHANGE;
    double m_ioLevel = 0.0;
    IO_CHANGE_TYPE m_paramChange = IO_CHANGE_TYPE::CHANGE;
    double m_paramLevel = 0.0;
    int m_paramNumber = 0;
    IOPinDescriptor m_pin;
    bool m_on = false;
    bool m_stoppedByStopBtn = false;
    double m_lastValue = 0.0;
    bool m_valueInitialized = false;
    ActState m_actState = ActState::Idle;
};

// Makes Python actions.
class IPythonActionFactory
{
public:
    virtual ~IPythonActionFactory();
    virtual QSharedPointer<IPythonAction> createAction(int nr, QObject *parent = nullptr) = 0;
};

// Makes PythonAction objects. Their script slots use the given connection controller, the
// program-wide one when none is given.
class PythonActionFactory : public IPythonActionFactory
{
public:
    explicit PythonActionFactory(ExtMsgController *controller = nullptr) : m_controller(controller) { }
    QSharedPointer<IPythonAction> createAction(int nr, QObject *parent = nullptr) override;

private:
    ExtMsgController *m_controller = nullptr;
};

void registerPythonActionsMetaTypes();

// The profile's Python actions: the list model of the actions page, the keeper of the node
// "pyActions", and the dispatcher that starts the actions of a machine event. Lives in the
// engine thread; its list is guarded so that the actions page and the waiting runners may read
// it from other threads.
//
// Action numbers stay within 1..kMaxActionNr (the script slots from 1000 up belong to the
// engine) and a free number is reused: an action gets the lowest number that no action holds,
// neither as its number nor in its configuration name.
class PythonActions : public QAbstractListModel, public EnginePythonActions
{
    Q_OBJECT
public:
    static constexpr int kMaxActionNr = 999;
    static constexpr int kSetCount = 1001;

    explicit PythonActions(QSharedPointer<IPythonActionFactory> factory, QObject *parent = nullptr);
    ~PythonActions() override;

    QString getConfigName() const { return m_configName; }
    void setDefaultConfigName();
    ConfigList *getConfig() override;
    void setConfig(ConfigList *root) override;
    QObject *asObject() override { return this; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QSharedPointer<IPythonAction> getAction(int row) const;
    QString getActionInfo(int row) const;
    QList<QSharedPointer<IPythonAction>> getActions() const;
    QSet<QSharedPointer<IPythonAction>> getSpecificActions(int kind) const;
    // Writes an edited copy into one of the list's actions (settings, name, stop-button flag and
    // the given on flag). The writes happen in the list's thread, where the action and its act
    // live; a caller in another thread waits for them.
    void applyActionEdit(const QSharedPointer<IPythonAction> &action, const QSharedPointer<IPythonAction> &edited,
                         bool on);
    void emitAllActionsValues() override;
    QList<QSharedPointer<Act>> getActs() const override;

    // Each runs every action of its kind; the trajectory runners return when all of them have ended.
    void runStartTrajectoryScripts(const ActSource &source) override;
    void runStopTrajectoryScripts(const ActSource &source) override;
    void runFinishTrajectoryScripts(const ActSource &source) override;
    void runTrajectoryPauseOnScripts() override;
    void runTrajectoryPauseOffScripts() override;
    void runCtrlEnableScripts() override;
    void runCtrlDisableScripts() override;
    void runScripts(const ActSource &src, const QSet<QSharedPointer<IPythonAction>> &set);
    void runScriptsAndWaitForFinish(const ActSource &src, const QSet<QSharedPointer<IPythonAction>> &set);
    // 47 when no action has the name, 48 when the last one of that name is busy.
    EngineError::Code runPyAction(const ActSource &source, const QString &name) override;
    void stopPyAction(const StopActSource &stopSource, int nr) override;
    // How many runs of a kind were asked for (for the engine's own checks).
    int runsOfKind(PYTHON_ACTION_TYPE type) const;

    void ioPinValueChanged(const IOPinDescriptor &pin, const IOPinVal &value) override;
    void paramChanged(int paramNr, double value) override;

    // Switches the IO and parameter triggers off and stops every timer (first step of the
    // engine's stop); the runners are not affected.
    void disableTriggers();
    bool areTriggersEnabled() const { return m_triggersEnabled; }
    // Switches the actions off for good (the engine's stop): the triggers and timers stop, no
    // action starts any more, and a runner waiting for its actions returns at once. Callable
    // from any thread.
    void stop() override;
    bool isStopped() const { return m_stopped.load(); }
    void stopAllActionsTimers();
    // Stops and drops every action; settle gives the stops 100 ms of this thread's events first
    // (never from the destructor, which runs no event loop).
    void deleteAllActions(bool settle = true);

public Q_SLOTS:
    void addPythonAction_SLOT();
    void copyPythonAction_SLOT(int row);
    void deletePythonAction_SLOT(int row);
    void runSpindleRPMAlarmScripts_SLOT();
    void runZerbinConnectedScripts_SLOT() override;
    void runTorchOffAlarmScripts_SLOT() override;
    void scriptFinished_SLOT(int slotNr, StopActSource stopSource, bool success);

Q_SIGNALS:
    void stopAct_SIG(StopActSource stopSource);
    void scriptFinished_SIG(int nr, StopActSource stopSource, bool success);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);

private:
    using ActionSet = QSet<QSharedPointer<IPythonAction>>;

    void createSpecificActionsSets();
    void clearSpecificActions();
    void connectAction(const QSharedPointer<IPythonAction> &action);
    void moveActionToSet(IPythonAction *action, PYTHON_ACTION_TYPE type);
    void stopAllActions();
    void runKind(PYTHON_ACTION_TYPE type, const ActSource &src, bool wait);
    int freeNumber() const;
    int appendAction(const QSharedPointer<IPythonAction> &action);
    int rowOf(const IPythonAction *action) const;
    // Runs the function in the list's thread and returns when it has run.
    void runInOwnThread(const std::function<void()> &function);
    void checkIoChange(double x, IPythonAction *action);
    void checkParamChange(double x, IPythonAction *action);

    mutable QRecursiveMutex m_mutex;
    QSharedPointer<IPythonActionFactory> m_factory;
    QList<QSharedPointer<IPythonAction>> m_actions;
    QHash<int, QSharedPointer<ActionSet>> m_sets;
    QString m_configName;
    bool m_triggersEnabled = true;
    std::atomic<bool> m_stopped{false};
    int m_runs[14] = {};
    ObjectDebugData *m_debug = nullptr;
};
