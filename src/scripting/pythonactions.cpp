#include "scripting/pythonactions.h"
#include "scripting/scriptinglog.h"

IPythonAction::~IPythonAction() = default;
IPythonActionFactory::~IPythonActionFactory() = default;

QSharedPointer<IPythonAction> PythonActionFactory::create(int nr)
{
    Q_UNUSED(nr);
    return {};
}

void registerPythonActionsMetaTypes()
{
    qRegisterMetaType<PYTHON_ACTION_TYPE>("PYTHON_ACTION_TYPE");
}

PythonActions::PythonActions(QSharedPointer<IPythonActionFactory> factory, QObject *parent)
    : QObjectConf(parent), m_factory(std::move(factory))
{
    setDefaultConfigName();
    setObjectName(m_configName);
    registerPythonActionsMetaTypes();
}

PythonActions::~PythonActions() = default;

void PythonActions::setDefaultConfigName()
{
    m_configName = QStringLiteral("pythonActions");
}

void PythonActions::stop()
{
    m_stopped = true;
    stopAllActionsTimers();
}

void PythonActions::stopAllActionsTimers() { }

QList<QSharedPointer<Act>> PythonActions::getActs() const
{
    QList<QSharedPointer<Act>> acts;
    for (const QSharedPointer<IPythonAction> &a : m_actions) {
        if (a && a->getAct())
            acts.append(a->getAct());
    }
    return acts;
}

void PythonActions::runScriptsOfKind(PYTHON_ACTION_TYPE type)
{
    if (int(type) >= 0 && int(type) < int(sizeof(m_runs) / sizeof(m_runs[0])))
        ++m_runs[type];
    qCDebug(lcScripting) << "python actions of kind" << int(type) << "run (none configured)";
}

int PythonActions::runsOfKind(PYTHON_ACTION_TYPE type) const
{
    if (int(type) >= 0 && int(type) < int(sizeof(m_runs) / sizeof(m_runs[0])))
        return m_runs[type];
    return 0;
}

void PythonActions::runStartTrajectoryScripts(const ActSource &source)
{
    Q_UNUSED(source);
    runScriptsOfKind(PYACTION_START_TRAJECTORY);
}

void PythonActions::runStopTrajectoryScripts(const ActSource &source)
{
    Q_UNUSED(source);
    runScriptsOfKind(PYACTION_STOP_TRAJECTORY);
}

void PythonActions::runFinishTrajectoryScripts(const ActSource &source)
{
    Q_UNUSED(source);
    runScriptsOfKind(PYACTION_FINISH_TRAJECTORY);
}

void PythonActions::runTrajectoryPauseOnScripts()
{
    runScriptsOfKind(PYACTION_PAUSE_ON);
}

void PythonActions::runTrajectoryPauseOffScripts()
{
    runScriptsOfKind(PYACTION_PAUSE_OFF);
}

void PythonActions::runCtrlEnableScripts()
{
    runScriptsOfKind(PYACTION_CTRL_ENABLE);
}

void PythonActions::runCtrlDisableScripts()
{
    runScriptsOfKind(PYACTION_CTRL_DISABLE);
}

void PythonActions::runZerbinConnectedScripts_SLOT()
{
    runScriptsOfKind(PYACTION_ZERBIN_CONNECTED);
}

void PythonActions::runTorchOffAlarmScripts_SLOT()
{
    runScriptsOfKind(PYACTION_TORCH_OFF_ALARM);
}

EngineError::Code PythonActions::runPyAction(const ActSource &source, const QString &name)
{
    Q_UNUSED(source);
    for (const QSharedPointer<IPythonAction> &a : m_actions) {
        if (a && a->getName() == name)
            return a->getAct() && a->getAct()->getState() == ActState::Idle ? EngineError::NoError
                                                                            : EngineError::ActionNotReady;
    }
    return EngineError::NoSuchPyAction;
}

void PythonActions::stopPyAction(const StopActSource &stopSource, int nr)
{
    Q_UNUSED(stopSource);
    Q_UNUSED(nr);
}
