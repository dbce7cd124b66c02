#include "scripting/pythonaction.h"

#include "config/datapaths.h"
#include "config/textexception.h"
#include "diagnostics/objectsdebugger.h"
#include "scripting/blockedtimer.h"
#include "scripting/pythonslot.h"
#include "scripting/scriptinglog.h"
#include "scripting/scripttrace.h"

#include <climits>
#include <cmath>

QSharedPointer<IPythonAction> PythonActionFactory::createAction(int nr, QObject *parent)
{
    return QSharedPointer<IPythonAction>(new PythonAction(nr, parent, m_controller));
}

PythonAction::PythonAction(int nr, QObject *parent, ExtMsgController *controller) : IPythonAction(nr, parent)
{
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("pyAction nr") + QString::number(nr),
                                               ObjectDebugPyAction);
    init(controller);
}

PythonAction::~PythonAction()
{
    // Through the trigger kind: stops a running script and the timer.
    setActionType(PYTHON_ACTION_TYPE::NONE);
    stopTimer_SLOT();
    delete m_python; // waits for the interpreter process
    m_python = nullptr;
    if (m_debug)
        m_debug->deactivate();
}

void PythonAction::init(ExtMsgController *controller)
{
    m_python = new Python(m_nr, nullptr, controller);
    connect(m_python, &Python::pyStateChanged_SIG, this, &PythonAction::pyStateChanged_SLOT);
    connect(m_python, qOverload<int, StopActSource, bool>(&Python::scriptFinished_SIG), this,
            &PythonAction::scriptFinished_SLOT);
    connect(m_timer, &BlockedTimer::timeout, this, &PythonAction::startAct_SLOT, Qt::UniqueConnection);
    connect(this, &IPythonAction::stopTimer_SIG, this, &PythonAction::stopTimer_SLOT);
    connect(this, &IPythonAction::startTimer_SIG, this, &PythonAction::startTimer_SLOT);
    connect(m_act.data(), &Act::actStateChanged_SIG, this, &PythonAction::actStateChanged_SLOT);
    connect(m_act.data(), &Act::actStartSourceChanged_SIG, this, &IPythonAction::actStartSourceChanged_SIG);
    connect(m_act.data(), &Act::actExecCntChanged_SIG, this, &IPythonAction::actExecCntChanged_SIG);

    m_act->addStopEmitter(ActSource(ActSourceType::pyActionWidgetStopButton, m_nr));
    m_act->addStopEmitter(ActSource(ActSourceType::guiEvent, m_nr));
    m_act->addStopEmitter(ActSource(ActSourceType::python, m_nr));
    m_act->addStopEmitter(ActSource(ActSourceType::stopAllScriptsButton, 0));
    m_act->addStopReason(ActStopReason::closeMainWindow);
}

int PythonAction::getPythonNr() const
{
    return m_python ? m_python->getNr() : m_nr;
}

QString PythonAction::scriptPath() const
{
    const QString name = getScriptName();
    if (!isValidScriptName(name))
        return QString();
    try {
        return getScriptLocation() == 0 ? profileScriptPath(name) : screenScriptPath(name);
    } catch (const TextException &e) {
        qCWarning(lcScripting).noquote() << "Python action" << m_nr << "has no script path:" << e.text();
        return QString();
    }
}

bool PythonAction::startAct(const ActSource &src)
{
    const QString path = scriptPath();
    QString scriptName;
    if (path.isEmpty() || !claimRun(&scriptName))
        return false;
    applyStartSource(src);
    KESTRIN_TRACE(m_debug, QStringLiteral("start"), actSourceText(src) + QStringLiteral(" ") + path);
    Q_EMIT m_python->runScript_SIG(src, path);
    return true;
}

void PythonAction::startAct_SLOT()
{
    startAct(m_ownSource);
}

void PythonAction::stopAct(const StopActSource &src)
{
    KESTRIN_TRACE(m_debug, QStringLiteral("stop"), stopActSourceText(src));
    if (getActState() == ActState::Run)
        setActState(ActState::Stopping, QString());
    if (m_python)
        m_python->stop(src);
}

void PythonAction::pyStateChanged_SLOT(int state, int slotNr)
{
    // The slot's Idle comes just before its report of the run's end, which ends the act (below).
    Q_UNUSED(state);
    Q_UNUSED(slotNr);
}

void PythonAction::scriptFinished_SLOT(int slotNr, StopActSource stopSource, bool success)
{
    // The act is Idle, and a start taken, only from here on: the report that follows an
    // unsuccessful run stops the acts its stop source selects, this action's act among them, and
    // so finds it Idle rather than a run started after the slot said Idle.
    setActState(ActState::Idle, QString());
    Q_EMIT scriptFinished_SIG(slotNr, stopSource, success);
}

void PythonAction::actStateChanged_SLOT(ActId id, ActState state)
{
    Q_EMIT actStateChanged_SIG(id, state);
    if (state == ActState::Run)
        m_timer->block();
    else if (state == ActState::Idle)
        m_timer->unblock();
}

void PythonAction::startTimer_SLOT()
{
    const double t = getTimerTime();
    if (!(t > -0.000001))
        return;
    const double ms = std::trunc(t * 1000.0);
    m_timer->start(ms >= double(INT_MAX) ? INT_MAX : int(ms));
}

void PythonAction::stopTimer_SLOT()
{
    if (m_timer->getState() != BlockedTimer::Inactive)
        m_timer->stop();
}
