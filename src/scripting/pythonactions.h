#pragma once

#include "config/qobjectconf.h"
#include "engine/act.h"
#include "engine/engineerror.h"

#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// Trigger kinds of Python actions.
enum PYTHON_ACTION_TYPE : int {
    PYACTION_MANUAL = 0,
    PYACTION_START_TRAJECTORY = 1,
    PYACTION_STOP_TRAJECTORY = 2,
    PYACTION_FINISH_TRAJECTORY = 3,
    PYACTION_PAUSE_ON = 4,
    PYACTION_PAUSE_OFF = 5,
    PYACTION_CTRL_ENABLE = 6,
    PYACTION_CTRL_DISABLE = 7,
    PYACTION_ZERBIN_CONNECTED = 8,
    PYACTION_TORCH_OFF_ALARM = 9,
    PYACTION_IO_CHANGE = 10,
    PYACTION_PARAM_CHANGE = 11,
    PYACTION_TIMER = 12,
};
Q_DECLARE_METATYPE(PYTHON_ACTION_TYPE)

// One Python action: a script run on a machine event, owning one act {pythonAction, number}.
class IPythonAction
{
public:
    virtual ~IPythonAction();
    virtual int getNr() const = 0;
    virtual QString getName() const = 0;
    virtual QSharedPointer<Act> getAct() const = 0;
};

// Makes the profile's Python actions.
class IPythonActionFactory
{
public:
    virtual ~IPythonActionFactory();
    virtual QSharedPointer<IPythonAction> create(int nr) = 0;
};

class PythonActionFactory : public IPythonActionFactory
{
public:
    QSharedPointer<IPythonAction> create(int nr) override;
};

void registerPythonActionsMetaTypes();

// The profile's Python actions as the engine drives them: run by trigger kind, by name, stopped
// by number, and their acts handed to the act manager.
//
// This is the least the engine needs: the profile holds no actions yet, so every run by kind
// ends at once, a run by name answers that no such action exists and the act list is empty.
// The actions themselves, their scripts, triggers, timers and settings come with the Python
// actions work.
class PythonActions : public QObjectConf
{
    Q_OBJECT
public:
    explicit PythonActions(QSharedPointer<IPythonActionFactory> factory, QObject *parent = nullptr);
    ~PythonActions() override;

    void setDefaultConfigName() override;

    // Switches the actions off and stops all their timers.
    void stop();
    bool isStopped() const { return m_stopped; }
    void stopAllActionsTimers();

    QList<QSharedPointer<Act>> getActs() const;

    // Each runs every action of its kind and returns when all of them have ended.
    void runStartTrajectoryScripts(const ActSource &source);
    void runStopTrajectoryScripts(const ActSource &source);
    void runFinishTrajectoryScripts(const ActSource &source);
    void runTrajectoryPauseOnScripts();
    void runTrajectoryPauseOffScripts();
    void runCtrlEnableScripts();
    void runCtrlDisableScripts();
    // 47 when no action has the name, 48 when its act is not ready.
    EngineError::Code runPyAction(const ActSource &source, const QString &name);
    void stopPyAction(const StopActSource &stopSource, int nr);
    // How many runs by kind were asked for (for the engine's own checks).
    int runsOfKind(PYTHON_ACTION_TYPE type) const;

public Q_SLOTS:
    void runZerbinConnectedScripts_SLOT();
    void runTorchOffAlarmScripts_SLOT();

Q_SIGNALS:
    void stopAct_SIG(StopActSource stopSource);
    void scriptFinished_SIG(int nr, StopActSource stopSource, bool success);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);

private:
    void runScriptsOfKind(PYTHON_ACTION_TYPE type);

    QSharedPointer<IPythonActionFactory> m_factory;
    QList<QSharedPointer<IPythonAction>> m_actions;
    bool m_stopped = false;
    int m_runs[13] = {};
};
