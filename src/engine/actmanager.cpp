/*
 * Decides which machine actions may start, which must stop, and what follows the end of a program
 * run; the engine is reached through the delegate. A start passes the conflict, idle and planner
 * checks in startAct_SLOT, then callStart marks the act running and calls the engine. A stop
 * selects running acts by rule in stopAct_SLOT; stop ends each one and calls stopAct_SLOT again
 * for the acts tied to the same start source. The outermost stop restores the engine state and
 * runs the after-run step, or leaves it to runScriptFinished while scripts are still listed.
 */
#include "engine/actmanager.h"
#include "config/confignumber.h"
#include "engine/engine.h"
#include "engine/enginelog.h"

#include "config/datapaths.h"
#include "diagnostics/objectsdebugger.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

// ---------------------------------------------------------------- delegate

EngineActionsDelegate::EngineActionsDelegate(Engine *engine) : m_engine(engine) { }

EngineActionsDelegate::~EngineActionsDelegate() = default;

// Without an engine the start methods of the delegate report Ok and the stop methods do nothing,
// so a manager built without a delegate goes through its state changes with no machine work behind
// them.
ActError::Code EngineActionsDelegate::executeGCode(const ActSource &source)
{
    return m_engine ? m_engine->executeGCode(source) : ActError::Ok;
}

void EngineActionsDelegate::reportMdiStartError(ActError::Code error)
{
    if (m_engine)
        m_engine->reportMdiStartError(error);
}

ActError::Code EngineActionsDelegate::checkStartTrajectory()
{
    return m_engine ? m_engine->checkStartTrajectory() : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startTrajectory(const ActSource &source, bool skipStartDialog)
{
    return m_engine ? m_engine->startTrajectory(source, skipStartDialog) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::runScript(const ActSource &source, const QString &scriptName)
{
    return m_engine ? m_engine->runScript(source, scriptName) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startProbing()
{
    return m_engine ? m_engine->startProbing() : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startJog(int axis)
{
    return m_engine ? m_engine->startJog(axis) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startJogStep(const ActSource &source)
{
    return m_engine ? m_engine->startJogStep(source) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startHoming()
{
    return m_engine ? m_engine->startHoming() : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startParallelMove(int axis)
{
    return m_engine ? m_engine->startParallelMove(axis) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::executeAutotuning(int axis)
{
    return m_engine ? m_engine->executeAutotuning(axis) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::runEditorScript(const ActSource &source, const QString &scriptName)
{
    return m_engine ? m_engine->runEditorScript(source, scriptName) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::runStartTrajectoryPyActions(const ActSource &source)
{
    return m_engine ? m_engine->runStartTrajectoryPyActions(source) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::runStopTrajectoryPyActions(const ActSource &source)
{
    return m_engine ? m_engine->runStopTrajectoryPyActions(source) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::runFinishTrajectoryPyActions(const ActSource &source)
{
    return m_engine ? m_engine->runFinishTrajectoryPyActions(source) : ActError::Ok;
}

ActError::Code EngineActionsDelegate::startMPG()
{
    return m_engine ? m_engine->startMPG() : ActError::Ok;
}

void EngineActionsDelegate::stopMdiExec(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopMdiExec(stopSource);
}

void EngineActionsDelegate::stopTrajectory(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopTrajectory(stopSource);
}

void EngineActionsDelegate::stopScript(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopScript(stopSource);
}

void EngineActionsDelegate::stopProbing(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopProbing(stopSource);
}

void EngineActionsDelegate::stopJog(int axis)
{
    if (m_engine)
        m_engine->stopJog(axis);
}

void EngineActionsDelegate::stopJogStep(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopJogStep(stopSource);
}

void EngineActionsDelegate::stopHoming(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopHoming(stopSource);
}

void EngineActionsDelegate::stopParallelMove(int axis)
{
    if (m_engine)
        m_engine->stopParallelMove(axis);
}

void EngineActionsDelegate::stopAutotuning(int axis)
{
    if (m_engine)
        m_engine->stopAutotuning(axis);
}

void EngineActionsDelegate::stopEditorScript(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopEditorScript(stopSource);
}

void EngineActionsDelegate::stopPythonAction(const StopActSource &stopSource, int nr)
{
    if (m_engine)
        m_engine->stopPythonAction(stopSource, nr);
}

void EngineActionsDelegate::stopMPG(const StopActSource &stopSource)
{
    if (m_engine)
        m_engine->stopMPG(stopSource);
}

void EngineActionsDelegate::stopExternalProgram(const StopActSource &stopSource, int index)
{
    if (m_engine)
        m_engine->stopExternalProgram(stopSource, index);
}

void EngineActionsDelegate::afterTrajectory(const ActSource &source)
{
    if (m_engine)
        m_engine->afterTrajectory(source);
}

void EngineActionsDelegate::setEngineState(EngineState state)
{
    if (m_engine)
        Q_EMIT m_engine->setState_SIG(state);
}

// EStop is the answer without an engine; stopAct_SLOT sets no engine state while this returns
// EStop.
EngineState EngineActionsDelegate::getEngineState() const
{
    return m_engine ? m_engine->getState() : EStop;
}

EngineState EngineActionsDelegate::getEngineStateBeforeMdi() const
{
    return m_engine ? m_engine->getLastNonMdiState() : EStop;
}

QList<QSharedPointer<Act>> EngineActionsDelegate::getPythonActionActs() const
{
    return m_engine ? m_engine->getPythonActionActs() : QList<QSharedPointer<Act>>();
}

QList<QSharedPointer<Act>> EngineActionsDelegate::getExtMsgControllerActs() const
{
    return m_engine ? m_engine->getScriptConnectionActs() : QList<QSharedPointer<Act>>();
}

// True without an engine, which lets stopAct_SLOT run the after-run step at once; false would make
// it wait for a runScriptFinished call.
bool EngineActionsDelegate::isScriptListEmpty() const
{
    return m_engine ? m_engine->isScriptSlotListEmpty() : true;
}

QString EngineActionsDelegate::programWorkText() const
{
    return m_engine ? m_engine->programWorkText() : QString();
}

void EngineActionsDelegate::resetTrajManagerStopState()
{
    if (m_engine)
        m_engine->resetTrajManagerStopState();
}

// ---------------------------------------------------------------- act manager

namespace {

const ActSource kStopButtons[] = {
        ActSource(ActSourceType::mainWindowStopTrajButton, 0),
        ActSource(ActSourceType::scriptsEditorStopTrajButton, 0),
};

const ActStopReason kCommonReasons[] = {
        ActStopReason::engineStateChangedToEstop, ActStopReason::pointsOutsideLimits, ActStopReason::segmentBuildError,
        ActStopReason::unknownSegmentType,        ActStopReason::gCodeSyntaxError,    ActStopReason::closeMainWindow,
};

// With these reasons a script ends the run. shouldStop leaves out its start source rules 1 and 3
// for them, so those rules do not stop the asking script along with the run.
bool isScriptTrajectoryReason(ActStopReason r)
{
    return r == ActStopReason::stopTrajectoryFromScript || r == ActStopReason::simpleStopTrajectoryFromScript
           || r == ActStopReason::finishTrajectoryFromScript;
}

bool isPythonActionType(ActType t)
{
    return t == ActType::pythonAction || t == ActType::startTrajectoryPythonActions
           || t == ActType::stopTrajectoryPythonActions || t == ActType::finishTrajectoryPythonActions;
}

// The operator's stop: a trajectory stop button, or a script's stopButton(), which stands for it.
bool isOperatorStop(const StopActSource &s)
{
    return s.stopEmitter.type == ActSourceType::mainWindowStopTrajButton
           || s.stopEmitter.type == ActSourceType::scriptsEditorStopTrajButton
           || s.reason == ActStopReason::stopButtonFromScript;
}

// The act of a script itself: a Python action's or a script connection's.
bool isScriptOwnAct(ActType t)
{
    return t == ActType::pythonAction || t == ActType::externalProgram;
}

} // namespace

// Takes ownership of the delegate; a null one is replaced by a delegate without an engine, so the
// methods may use m_delegate unchecked.
ActManager::ActManager(EngineActionsDelegate *delegate, QObject *parent)
    : QObject(parent), m_delegate(delegate ? delegate : new EngineActionsDelegate(nullptr))
{
    setObjectName(QStringLiteral("ActManager"));
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("ActManager"), ObjectDebugActManager);
    trace(Q_FUNC_INFO, QStringLiteral("start"));
    // The fallback that getAct returns for an unknown id. It has to exist before any lookup, and
    // it is kept out of m_acts, so the stop loop does not reach it.
    m_nullAct = QSharedPointer<Act>::create();
    createActs();
}

ActManager::~ActManager()
{
    trace(Q_FUNC_INFO, QStringLiteral("start"));
    if (m_debug)
        m_debug->deactivate();
    m_acts.clear();
    m_nullAct.reset();
    delete m_delegate;
}

void ActManager::trace(const char *method, const QString &indicator, const QString &info) const
{
    if (m_debug && ObjectsDebugger::isOn())
        m_debug->log(QString::fromLatin1(method), indicator, info);
}

// Builds the fixed acts and their rules. A conflict works in one direction: isBlocked reads only
// the set of the act being started. Probing does not list startTrajectory and may start during a
// run, while startTrajectory lists probing and is refused during probing. Where two acts must
// exclude each other, both sets need the entry.
void ActManager::createActs()
{
    const auto make = [this](ActType type, int index = 0) {
        auto act = QSharedPointer<Act>::create(ActId(type, index));
        m_acts.append(act);
        return act;
    };
    const auto addStopButtons = [](Act &a) {
        for (const ActSource &s : kStopButtons)
            a.addStopEmitter(s);
    };
    const auto addCommonReasons = [](Act &a) {
        for (ActStopReason r : kCommonReasons)
            a.addStopReason(r);
    };
    const auto addAxisFamily = [](Act &a, ActType type) {
        for (int i = 0; i < 6; ++i)
            a.addConflictingAct(ActId(type, i));
    };
    // The manual motions: probing, mpg, homing, jog step, continuous jogs and autotunings.
    const auto addManualMotions = [&](Act &a) {
        a.addConflictingAct(ActId(ActType::probing));
        a.addConflictingAct(ActId(ActType::mpg));
        a.addConflictingAct(ActId(ActType::homing));
        a.addConflictingAct(ActId(ActType::jogStep));
        addAxisFamily(a, ActType::jogContinous);
        addAxisFamily(a, ActType::autotuning);
    };
    const auto addProgramActs = [](Act &a, bool withMdiAndScript) {
        if (withMdiAndScript) {
            a.addConflictingAct(ActId(ActType::executeGCode));
            a.addConflictingAct(ActId(ActType::runScript));
        }
        a.addConflictingAct(ActId(ActType::startTrajectory));
        a.addConflictingAct(ActId(ActType::startTrajectoryPythonActions));
        a.addConflictingAct(ActId(ActType::stopTrajectoryPythonActions));
        a.addConflictingAct(ActId(ActType::finishTrajectoryPythonActions));
    };
    const auto removeConflict = [](Act &a, const ActId &id) {
        // Built through a full set, then the act's own family member taken out.
        QSet<ActId> set = a.getConflictingActs();
        set.remove(id);
        return set;
    };
    Q_UNUSED(removeConflict);

    {
        auto a = make(ActType::probing);
        addStopButtons(*a);
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addConflictingAct(ActId(ActType::mpg));
        a->addConflictingAct(ActId(ActType::homing));
        a->addConflictingAct(ActId(ActType::jogStep));
        addAxisFamily(*a, ActType::jogContinous);
        addAxisFamily(*a, ActType::autotuning);
    }
    {
        auto a = make(ActType::mpg);
        a->addStopReason(ActStopReason::closeMainWindow);
        a->addStopReason(ActStopReason::mpgError);
        a->addConflictingAct(ActId(ActType::probing));
        a->addConflictingAct(ActId(ActType::homing));
        a->addConflictingAct(ActId(ActType::jogStep));
        addAxisFamily(*a, ActType::jogContinous);
        addAxisFamily(*a, ActType::autotuning);
        addProgramActs(*a, false);
    }
    {
        auto a = make(ActType::homing);
        addStopButtons(*a);
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addStopReason(ActStopReason::homingError);
        a->addConflictingAct(ActId(ActType::probing));
        a->addConflictingAct(ActId(ActType::mpg));
        a->addConflictingAct(ActId(ActType::jogStep));
        addAxisFamily(*a, ActType::jogContinous);
        addAxisFamily(*a, ActType::autotuning);
        addProgramActs(*a, true);
    }
    {
        auto a = make(ActType::jogStep);
        addStopButtons(*a);
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addStopReason(ActStopReason::jogStepError);
        a->addConflictingAct(ActId(ActType::probing));
        a->addConflictingAct(ActId(ActType::mpg));
        a->addConflictingAct(ActId(ActType::homing));
        addAxisFamily(*a, ActType::jogContinous);
        addAxisFamily(*a, ActType::autotuning);
        addProgramActs(*a, true);
    }
    // One act for each axis, with its own state. The jogs of the other axes are not in the set, so
    // axes 0 and 1 can jog together; a second start of a jogging axis is refused as ActionNotIdle.
    for (int n = 0; n < 6; ++n) {
        auto a = make(ActType::jogContinous, n);
        addStopButtons(*a);
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addConflictingAct(ActId(ActType::probing));
        a->addConflictingAct(ActId(ActType::mpg));
        a->addConflictingAct(ActId(ActType::homing));
        a->addConflictingAct(ActId(ActType::jogStep));
        addAxisFamily(*a, ActType::autotuning);
        addProgramActs(*a, true);
    }
    // The operator's stop (the stop buttons, and a script's stopButton(), which stands for them)
    // stops every motion the program commands: besides the manual motions and the program run,
    // a script's parallel moves and the G-code of every source, not only the MDI line's.
    for (int n = 0; n < 6; ++n) {
        // No conflicts are listed, so only the idle state of the axis's own act is checked before
        // the engine is asked for the move.
        auto a = make(ActType::parallelMove, n);
        addStopButtons(*a);
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
    }
    for (int n = 0; n < 6; ++n) {
        auto a = make(ActType::autotuning, n);
        addStopButtons(*a);
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addConflictingAct(ActId(ActType::probing));
        a->addConflictingAct(ActId(ActType::mpg));
        a->addConflictingAct(ActId(ActType::homing));
        a->addConflictingAct(ActId(ActType::jogStep));
        addAxisFamily(*a, ActType::jogContinous);
        addProgramActs(*a, true);
    }
    {
        // The set is short because the planner's users (a run, an MDI line, a script) are not
        // conflicts here: canUseTrajManager compares them by start source instead. This lets a
        // source add a level to work it already has running.
        auto a = make(ActType::executeGCode);
        addStopButtons(*a);
        a->addStopEmitter(ActSource(ActSourceType::trajectoryManager, 0));
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addStopReason(ActStopReason::engineStateChangedFromMdi);
        a->addConflictingAct(ActId(ActType::homing));
        a->addConflictingAct(ActId(ActType::jogStep));
    }
    {
        // The trajectory stop buttons are not listed, so they reach a script by other rules, for
        // instance when the cascade from a stopped act carries the script's start source.
        auto a = make(ActType::runScript);
        a->addStopEmitter(ActSource(ActSourceType::trajectoryManager, 0));
        a->addStopEmitter(ActSource(ActSourceType::stopAllScriptsButton, 0));
        addCommonReasons(*a);
        a->addStopReason(ActStopReason::stopExecuteGCode);
        a->addConflictingAct(ActId(ActType::homing));
        a->addConflictingAct(ActId(ActType::jogStep));
    }
    {
        auto a = make(ActType::startTrajectory);
        addStopButtons(*a);
        a->addStopEmitter(ActSource(ActSourceType::trajectoryManager, 0));
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
        a->addStopReason(ActStopReason::stopTrajectoryFromScript);
        a->addStopReason(ActStopReason::simpleStopTrajectoryFromScript);
        a->addStopReason(ActStopReason::finishTrajectoryFromScript);
        a->addStopReason(ActStopReason::trajectoryFinished);
        addManualMotions(*a);
        a->addConflictingAct(ActId(ActType::startTrajectoryPythonActions));
    }
    {
        // The three acts for trajectory Python actions have no listed emitter or reason, and rule
        // 1 of shouldStop skips their type, so rules 1, 3, 4 and 6 do not select them.
        auto a = make(ActType::startTrajectoryPythonActions);
        addManualMotions(*a);
    }
    {
        auto a = make(ActType::stopTrajectoryPythonActions);
        addManualMotions(*a);
        a->addConflictingAct(ActId(ActType::startTrajectoryPythonActions));
        a->addConflictingAct(ActId(ActType::finishTrajectoryPythonActions));
    }
    {
        auto a = make(ActType::finishTrajectoryPythonActions);
        addManualMotions(*a);
        a->addConflictingAct(ActId(ActType::startTrajectoryPythonActions));
        a->addConflictingAct(ActId(ActType::stopTrajectoryPythonActions));
    }
    {
        auto a = make(ActType::editorScript);
        addStopButtons(*a);
        a->addStopEmitter(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0));
        a->addStopEmitter(ActSource(ActSourceType::stopAllScriptsButton, 0));
        a->addStopReason(ActStopReason::stopButtonFromScript);
        addCommonReasons(*a);
    }

    // Signals are chained to the manager's signals of the same name, so a listener needs one
    // connection for all the fixed acts. Acts that the delegate supplies are not connected here.
    for (const QSharedPointer<Act> &a : qAsConst(m_acts)) {
        connect(a.data(), &Act::actStateChanged_SIG, this, &ActManager::actStateChanged_SIG);
        connect(a.data(), &Act::actStartSourceChanged_SIG, this, &ActManager::actStartSourceChanged_SIG);
        connect(a.data(), &Act::actExecCntChanged_SIG, this, &ActManager::actExecCntChanged_SIG);
    }
}

// The delegate is asked on each call, so Python action and script connection acts are found as
// they come and go. The shared pointers in the returned list keep its acts alive while a caller
// walks it.
QList<QSharedPointer<Act>> ActManager::getActs() const
{
    QList<QSharedPointer<Act>> acts = m_acts;
    acts += m_delegate->getPythonActionActs();
    acts += m_delegate->getExtMsgControllerActs();
    return acts;
}

// An unknown id gives m_nullAct and not a null pointer, so callers may read a state without a
// check. A caller that changes the act compares with m_nullAct first, because that object is
// shared by all unknown ids.
QSharedPointer<Act> ActManager::getAct(const ActId &id) const
{
    for (const QSharedPointer<Act> &a : getActs()) {
        if (a && a->getActId() == id)
            return a;
    }
    return m_nullAct;
}

ActState ActManager::getActState(const ActId &id) const
{
    return getAct(id)->getState();
}

// The count stands for levels of work open in an act. While it is not 0, finished_SLOT and stop do
// not return the act to Idle.
void ActManager::incActExecCnt(const ActId &id)
{
    const QSharedPointer<Act> a = getAct(id);
    if (a != m_nullAct)
        a->incExecCnt();
}

void ActManager::decActExecCnt(const ActId &id)
{
    const QSharedPointer<Act> a = getAct(id);
    if (a != m_nullAct)
        a->decExecCnt();
}

void ActManager::setIdle(Act &act)
{
    act.setState(ActState::Idle, QString());
    act.setStartSource(ActSource(ActSourceType::none, 0));
}

// A conflicting act counts while it is Stopping too, since the test is for anything but Idle. The
// act's own state is a separate test in startAct_SLOT.
bool ActManager::isBlocked(const QSharedPointer<Act> &act) const
{
    const QSet<ActId> conflicts = act->getConflictingActs();
    for (const ActId &id : conflicts) {
        if (getAct(id)->getState() != ActState::Idle)
            return true;
    }
    return false;
}

// The planner is free for a source when each of its three users is idle or was started by that
// same source. A script from source A may therefore start G-code with source A, while a request
// from B is refused until both are idle.
bool ActManager::canUseTrajManager(const ActSource &source) const
{
    const ActId users[] = {ActId(ActType::startTrajectory), ActId(ActType::executeGCode), ActId(ActType::runScript)};
    for (const ActId &id : users) {
        const QSharedPointer<Act> a = getAct(id);
        if (a->getState() != ActState::Idle && a->getStartSource() != source)
            return false;
    }
    return true;
}

// Names the first user that keeps the source out, in the order run, MDI, script; empty when
// canUseTrajManager would return true. The script's path is cut to its file name, so a path ending
// in macros/m6.py adds only m6.py.
QString ActManager::plannerUserText(const ActSource &source) const
{
    const ActId users[] = {ActId(ActType::startTrajectory), ActId(ActType::executeGCode), ActId(ActType::runScript)};
    for (const ActId &id : users) {
        const QSharedPointer<Act> a = getAct(id);
        if (a->getState() == ActState::Idle || a->getStartSource() == source)
            continue;
        QString text = actIdText(id);
        if (!a->getScriptName().isEmpty())
            text += QStringLiteral(" ") + QFileInfo(a->getScriptName()).fileName();
        return text + QStringLiteral(", started by ") + actSourceText(a->getStartSource());
    }
    return QString();
}

// True when the after-run step is still to be done and the source has no planner work of its own.
// A source that already has an act there is let through, as its request continues work in
// progress.
bool ActManager::isAfterRunStepInTheWay(const ActSource &source) const
{
    if (!isAfterTrajectoryStepPending())
        return false;
    const ActId users[] = {ActId(ActType::startTrajectory), ActId(ActType::executeGCode), ActId(ActType::runScript)};
    for (const ActId &id : users) {
        const QSharedPointer<Act> a = getAct(id);
        if (a->getState() != ActState::Idle && a->getStartSource() == source)
            return false;
    }
    return true;
}

bool ActManager::isScreenModuleRunInTheWay(const ActSource &source) const
{
    const QSharedPointer<Act> script = getAct(ActId(ActType::runScript));
    if (script->getState() == ActState::Idle
        || script->getStartSource().type != ActSourceType::mainWindowCompileUpdateGuiPyc
        || script->getStartSource() == source)
        return false;
    return getActState(ActId(ActType::startTrajectory)) == ActState::Idle
           && getActState(ActId(ActType::executeGCode)) == ActState::Idle;
}

bool ActManager::wouldStop(const ActId &act, const ActSource &startSource, const StopActSource &stopSource) const
{
    const QSharedPointer<Act> a = getAct(act);
    return a != m_nullAct && shouldStop(*a, startSource, stopSource);
}

bool ActManager::shouldStop(const Act &act, const StopActSource &stopSource)
{
    return shouldStop(act, act.getStartSource(), stopSource);
}

// Any one rule is enough, so their order does not change the answer. Example: the main window's
// stop button and a homing act started by pyAction 3 match by rule 4, as the button is listed. The
// cascade then carries pyAction 3 as emitterStartSource: rule 3 selects the Python action with
// index 3, and rule 1 selects other acts started by it.
bool ActManager::shouldStop(const Act &act, const ActSource &started, const StopActSource &stopSource)
{
    const ActSource &e = stopSource.stopEmitter;
    // With none here rule 1 is off; otherwise two acts without a start source would count as
    // belonging together.
    const ActSource &s = stopSource.emitterStartSource;
    const ActStopReason r = stopSource.reason;
    const ActType type = act.getActId().type;
    const int index = act.getActId().index;
    const ActSource mdiLine(ActSourceType::mdiLineRunButton, 0);

    // 1. Same start source.
    if (!isScriptTrajectoryReason(r) && s != ActSource(ActSourceType::none, 0) && !isPythonActionType(type)
        && started == s)
        return true;
    // 2. Same script owner.
    if ((e.type == ActSourceType::pyAction && started.type == ActSourceType::pyAction && e.index == started.index)
        || (e.type == ActSourceType::externalProgram && started.type == ActSourceType::externalProgram
            && e.index == started.index))
        return true;
    // 3. Own script act.
    if (!isScriptTrajectoryReason(r)
        && ((type == ActType::pythonAction && s.type == ActSourceType::pyAction && s.index == index)
            || (type == ActType::externalProgram && s.type == ActSourceType::externalProgram && s.index == index)))
        return true;
    // 4. Listed emitter.
    if (act.hasStopEmitter(e))
        return true;
    // 5. The trajectory stop buttons stop MDI lines.
    if ((e.type == ActSourceType::mainWindowStopTrajButton || e.type == ActSourceType::scriptsEditorStopTrajButton)
        && started == mdiLine)
        return true;
    // 6. Listed reason.
    if (act.hasStopReason(r))
        return true;
    // 7. The script stop button stops MDI lines.
    return r == ActStopReason::stopButtonFromScript && started == mdiLine;
}

ActError::Code ActManager::startAct_SLOT(ActId act, ActSource startSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("act: ") + actIdText(act) + QStringLiteral(", src: ") + actSourceText(startSrc));
    return startAct_SLOT(act, startSrc, QString());
}

// Gives the result both as the return value and in startActionResult_SIG, for refusals as well as
// successes. Runs, motions and other plain acts must be Idle to start; MDI and script acts may
// also be running, if the planner's users belong to the same source.
ActError::Code ActManager::startAct_SLOT(ActId act, ActSource startSrc, QString scriptName)
{
    // Counts the starts in progress, nested ones included, as a start can wait in an event loop
    // and let another one in. The destructor lowers the count on whichever path the method is
    // left.
    struct Depth
    {
        std::atomic<int> &depth;
        explicit Depth(std::atomic<int> &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
        Depth(const Depth &) = delete;
        Depth &operator=(const Depth &) = delete;
    } depth(m_startDepth);
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("act: ") + actIdText(act) + QStringLiteral(", src: ") + actSourceText(startSrc)
                  + QStringLiteral(", script name: ") + scriptName);
    const QSharedPointer<Act> a = getAct(act);
    const ActId stopTrajPyActions(ActType::stopTrajectoryPythonActions);
    const ActId mdi(ActType::executeGCode);
    ActError::Code result = ActError::Ok;
    bool showWarning = true;
    QString plannerUser;

    if (act == stopTrajPyActions)
        m_stopTrajActWaits = false;

    if (isBlocked(a)) {
        // The wait applies only to the stop actions while the start actions are not idle. The
        // result is still ActionBlocked, but without a warning, as the flag remembers the request.
        const bool waits = act == stopTrajPyActions
                           && getActState(ActId(ActType::startTrajectoryPythonActions)) != ActState::Idle;
        if (waits) {
            trace(Q_FUNC_INFO, QStringLiteral("stop traj act waits"));
            m_stopTrajActWaits = true;
        }
        trace(Q_FUNC_INFO, QStringLiteral("action is blocked by another action"));
        result = ActError::ActionBlocked;
        showWarning = !waits;
        // A refused G-code request is answered as every other refusal, so a waiting requester
        // never hangs.
        if (act == mdi)
            m_delegate->reportMdiStartError(result);
    } else if (act.type != ActType::executeGCode && act.type != ActType::runScript) {
        // A run's start that comes while the engine rewrites the program's lists (a load, a
        // close, a rebuild, waiting for its task in an event loop that delivers the start) is
        // refused at once, naming that work: it would read the lists the work rewrites, and a
        // start kept for afterwards would set the machine moving long after a click that seemed
        // to do nothing.
        const QString programWork = act.type == ActType::startTrajectory && a->getState() == ActState::Idle
                                            ? m_delegate->programWorkText()
                                            : QString();
        if (a->getState() != ActState::Idle) {
            trace(Q_FUNC_INFO, QStringLiteral("action not in idle state"));
            result = ActError::ActionNotIdle;
        } else if (!programWork.isEmpty()) {
            trace(Q_FUNC_INFO, QStringLiteral("program rewritten"), QStringLiteral("by: ") + programWork);
            result = ActError::PlannerInUse;
            plannerUser = programWork;
        } else {
            result = callStart(act, startSrc, scriptName, &plannerUser);
            showWarning = result != ActError::Ok && result != ActError::StartTrajManagerShown;
        }
    } else {
        // MDI and script share one rule: while either is Stopping, neither starts, not even from
        // the same source, so no new level is added to work that is being ended.
        const ActState mdiState = getActState(mdi);
        const ActState scriptState = getActState(ActId(ActType::runScript));
        if (mdiState == ActState::Stopping || scriptState == ActState::Stopping) {
            trace(Q_FUNC_INFO, QStringLiteral("mdiExec or run script in stopping state"),
                  QStringLiteral("mdiExec state: ") + actStateText(mdiState) + QStringLiteral(", runScript state: ")
                          + actStateText(scriptState));
            result = ActError::MdiOrScriptStopping;
        } else if (canUseTrajManager(startSrc)) {
            result = callStart(act, startSrc, scriptName, &plannerUser);
            showWarning = result != ActError::Ok && result != ActError::StartTrajManagerShown;
        } else {
            trace(Q_FUNC_INFO, QStringLiteral("cant use traj manager"),
                  QStringLiteral("mdiExec state: ") + actStateText(mdiState) + QStringLiteral(", runScript state: ")
                          + actStateText(scriptState) + QStringLiteral(", trajExec state: ")
                          + actStateText(getActState(ActId(ActType::startTrajectory))));
            result = ActError::PlannerInUse;
            plannerUser = plannerUserText(startSrc);
        }
        if ((result == ActError::MdiOrScriptStopping || result == ActError::PlannerInUse) && act == mdi) {
            trace(Q_FUNC_INFO, QStringLiteral("emit mdi finished - 1"));
            m_delegate->reportMdiStartError(result);
        }
    }

    // Read by the refusal's message, which the signal reaches at once in this thread.
    m_refusalPlannerUser = result == ActError::PlannerInUse ? plannerUser : QString();
    Q_EMIT startActionResult_SIG(act, result, scriptName, showWarning);
    trace(Q_FUNC_INFO, QStringLiteral("finish"),
          QStringLiteral("result: ") + actErrorText(result) + QStringLiteral(", showWarning: ")
                  + configBoolText(showWarning));
    return result;
}

// The source and the Run state are set before the engine is asked. For a run this matters to
// startTrajExec: its own act is already Run with startSrc, so canUseTrajManager accepts it and
// refuses only because of foreign users.
ActError::Code ActManager::callStart(const ActId &act, const ActSource &startSrc, const QString &scriptName,
                                     QString *plannerUser)
{
    const QSharedPointer<Act> a = getAct(act);
    // A request for an id without an act starts nothing: the fallback act stays idle.
    if (a == m_nullAct)
        return ActError::OtherError;
    // A nested start of a running MDI or script act (a macro's G-code, a further MDI line of
    // the same source) adds a level to the running act.
    const bool nested = a->getState() == ActState::Run;
    const ActSource previousSource = a->getStartSource();
    a->setStartSource(startSrc);
    a->setState(ActState::Run, scriptName);
    trace(Q_FUNC_INFO, QStringLiteral("start action"), QStringLiteral("act type: ") + actTypeText(act.type));

    ActError::Code result = ActError::OtherError;
    switch (act.type) {
    case ActType::executeGCode:
        result = m_delegate->executeGCode(startSrc);
        if (result != ActError::Ok) {
            trace(Q_FUNC_INFO, QStringLiteral("emit mdi finished - 2"));
            m_delegate->reportMdiStartError(result);
        }
        break;
    case ActType::startTrajectory:
        result = startTrajExec(startSrc, plannerUser);
        break;
    case ActType::runScript:
        result = m_delegate->runScript(startSrc, scriptName);
        break;
    case ActType::probing:
        result = m_delegate->startProbing();
        break;
    case ActType::jogContinous:
        result = m_delegate->startJog(act.index);
        break;
    case ActType::jogStep:
        result = m_delegate->startJogStep(startSrc);
        break;
    case ActType::homing:
        result = m_delegate->startHoming();
        break;
    case ActType::parallelMove:
        result = m_delegate->startParallelMove(act.index);
        break;
    case ActType::autotuning:
        result = m_delegate->executeAutotuning(act.index);
        break;
    case ActType::editorScript:
        result = m_delegate->runEditorScript(startSrc, scriptName);
        break;
    case ActType::startTrajectoryPythonActions:
        result = m_delegate->runStartTrajectoryPyActions(startSrc);
        break;
    case ActType::stopTrajectoryPythonActions:
        result = m_delegate->runStopTrajectoryPyActions(startSrc);
        break;
    case ActType::finishTrajectoryPythonActions:
        result = m_delegate->runFinishTrajectoryPyActions(startSrc);
        break;
    case ActType::mpg:
        result = m_delegate->startMPG();
        break;
    case ActType::testStepDir:
    case ActType::pythonAction:
    case ActType::externalProgram:
    case ActType::none:
        result = ActError::OtherError;
        break;
    }

    // Nesting is possible for MDI and script acts only, as startAct_SLOT lets the other types in
    // only from Idle. If a further G-code line of a source is refused, the levels it already has
    // running go on as before.
    if (result != ActError::Ok && nested) {
        // A refused nested level leaves the running levels alone: stopping the act here would
        // close every level that the same source opened before.
        trace(Q_FUNC_INFO, QStringLiteral("nested start error"), QStringLiteral("result: ") + actErrorText(result));
        a->setStartSource(previousSource);
    } else if (result != ActError::Ok) {
        trace(Q_FUNC_INFO, QStringLiteral("result error"), QStringLiteral("result: ") + actErrorText(result));
        // The stop carries startSrc, so rule 1 selects the act just marked Run, and also other
        // running acts of the same source. StartTrajManagerShown takes this path too, as it is not
        // Ok. For startTrajectory this counts as a run end and asks for the after-run step.
        stopAct_SLOT(StopActSource(ActSource(ActSourceType::actManager, 0), startSrc,
                                   ActStopReason::startActConditionsError));
        // An act that no stop rule selects would stay running for good: the failed start ends
        // it here (a Python action's or a script connection's act, started from another source).
        if (a->getState() == ActState::Run
            && (act.type == ActType::pythonAction || act.type == ActType::externalProgram
                || act.type == ActType::testStepDir)
            && a->getExecCnt() == 0)
            setIdle(*a);
    }
    return result;
}

// Checks the start in a pool thread while a local event loop keeps this thread answering. Other
// starts and stops can be handled during that wait, so a state read before it may be out of date
// afterwards; the planner test comes behind it.
ActError::Code ActManager::startTrajExec(const ActSource &startSrc, QString *plannerUser)
{
    QEventLoop loop;
    QFutureWatcher<ActError::Code> watcher;
    connect(&watcher, &QFutureWatcher<ActError::Code>::finished, &loop, &QEventLoop::quit);
    checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO));
    // The task captures this copy of the pointer and not the manager. waitForFinished below keeps
    // the method from returning while the task may still use it.
    EngineActionsDelegate *delegate = m_delegate;
    watcher.setFuture(QtConcurrent::run([delegate] { return delegate->checkStartTrajectory(); }));
    if (!watcher.isFinished())
        loop.exec();
    // The check reads the engine only; it ends whether or not the loop was cut short.
    watcher.waitForFinished();
    const ActError::Code checked = watcher.result();
    if (checked != ActError::Ok)
        return checked;
    // The planner test for runs: startAct_SLOT makes it only for MDI and script acts. Example: an
    // MDI line from another source is running, so its act is Run with a foreign source; the run is
    // refused and plannerUser names that line.
    if (!canUseTrajManager(startSrc)) {
        *plannerUser = plannerUserText(startSrc);
        return ActError::PlannerInUse;
    }
    // Only the main window's run button gets the start dialog; a start from a script or another
    // source goes on without it.
    const bool skipStartDialog = startSrc.type != ActSourceType::mainWindowRunTrajButton;
    return m_delegate->startTrajectory(startSrc, skipStartDialog);
}

// Stops the running acts that shouldStop selects. stop calls this method again for the acts tied
// to the stopped one; m_stopActLevel tells the outermost call, which alone does the closing steps.
// The recursion ends because an act is Stopping before its cascade begins and only Run acts are
// selected.
void ActManager::stopAct_SLOT(StopActSource stopSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("stop src: ") + stopActSourceText(stopSrc) + QStringLiteral("stopActLevel: ")
                  + QString::number(m_stopActLevel));
    // Requests waiting for the after-run step go with the stop that would have ended them.
    Q_EMIT stopRequested_SIG(stopSrc);
    ++m_stopActLevel;
    // Both states are read before an act is stopped, since the stops can change the engine's state
    // and the target below depends on what was active at the beginning.
    const EngineState n = m_delegate->getEngineState();
    const EngineState o = m_delegate->getEngineStateBeforeMdi();
    const ActStopReason r = stopSrc.reason;

    const QList<QSharedPointer<Act>> acts = getActs();
    const bool sparesScripts = isSparingScripts(stopSrc);
    for (const QSharedPointer<Act> &a : acts) {
        if (!a || a->getState() != ActState::Run || !shouldStop(*a, stopSrc))
            continue;
        if (sparesScripts && isScriptOwnAct(a->getActId().type))
            continue;
        trace(Q_FUNC_INFO, QStringLiteral("stop action"), QStringLiteral("action: ") + actIdText(a->getActId()));
        const ActId id = a->getActId();
        stop(a, stopSrc);
        // Unless the after-run step was in progress, the run's act is still Stopping here and
        // waits for executeAfterTrajectory. The source chosen below tells that step whether the
        // run finished, was simply stopped by a script, or was stopped in another way.
        if (id == ActId(ActType::startTrajectory)) {
            m_trajActStopped = true;
            m_afterTrajPending = true;
            if (r == ActStopReason::finishTrajectoryFromScript || r == ActStopReason::trajectoryFinished)
                m_afterTrajSource = ActSource(ActSourceType::trajectoryFinished, 0);
            else if (r == ActStopReason::simpleStopTrajectoryFromScript)
                m_afterTrajSource = ActSource(ActSourceType::trajectorySimpleStopped, 0);
            else
                m_afterTrajSource = ActSource(ActSourceType::trajectoryStopped, 0);
            // One number holds the whole record, so a reader gets parts of the same end: how in
            // bits 0 to 7, the emitter in 8 to 15, the reason in 16 to 23, the count from bit 24.
            // After 4 ends the shift gives 4, and 5 is stored. Enum values must stay below 256, or
            // they lose bits or spill into the next field.
            const quint64 ended = (m_runEnd.load() >> 24) + 1;
            m_runEnd.store((ended << 24) | ((quint64(r) & 0xff) << 16)
                           | ((quint64(stopSrc.stopEmitter.type) & 0xff) << 8) | quint64(m_afterTrajSource.type));
        }
        if (id == ActId(ActType::executeGCode))
            m_mdiActStopped = true;
        // Only these four ask for the trajectory manager's reset. It is left to the outermost
        // level, so it comes after the stops of the whole cascade.
        if (id == ActId(ActType::executeGCode) || id == ActId(ActType::startTrajectory) || id == ActId(ActType::homing)
            || id == ActId(ActType::jogStep))
            m_trajManagerResetPending = true;
    }

    // Inner calls return with their flags set, and the outermost call acts on them once. Doing
    // this in an inner call would change the engine state while acts are still to be stopped.
    if (m_stopActLevel == 1) {
        if (m_trajActStopped) {
            trace(Q_FUNC_INFO, QStringLiteral("setBeforeTrajExecEngineState"),
                  QStringLiteral("engineState: ") + engineStateName(n)
                          + QStringLiteral(", engine state before mdi state: ") + engineStateName(o));
            // Read afresh, because a stop may have taken the engine into EStop meanwhile, and that
            // state must not be overwritten.
            if (m_delegate->getEngineState() != EStop) {
                EngineState target;
                // n is the state at entry. From Trajectory or JOG the engine goes to Idle. From
                // MDI it goes to Idle too, unless the state before MDI was EStop, which then
                // returns. Idle stays Idle, and the remaining states lead to EStop.
                if (n == Trajectory || n == JOG)
                    target = Idle;
                else if (n == MDI)
                    target = o != EStop ? Idle : EStop;
                else
                    target = n == Idle ? Idle : EStop;
                m_delegate->setEngineState(target);
            }
        } else if (m_mdiActStopped) {
            trace(Q_FUNC_INFO, QStringLiteral("setBeforeMdiEngineState"),
                  QStringLiteral("engine state before mdi state: ") + engineStateName(o));
            if (m_delegate->getEngineState() != EStop)
                m_delegate->setEngineState(o);
        }
        m_mdiActStopped = false;
        m_trajActStopped = false;
        // The after-run step runs once no script is listed. Otherwise the flag hands it to
        // runScriptFinished; a stopped run's act stays Stopping until then, so startAct_SLOT
        // refuses a new run.
        if (m_delegate->isScriptListEmpty()) {
            trace(Q_FUNC_INFO, QStringLiteral("executeAfterTrajectory"));
            executeAfterTrajectory();
        } else {
            m_afterTrajWaitsForScripts = true;
        }
        if (m_trajManagerResetPending) {
            m_trajManagerResetPending = false;
            trace(Q_FUNC_INFO, QStringLiteral("resetTrajManagerStopState"));
            m_delegate->resetTrajManagerStopState();
        }
    }
    --m_stopActLevel;
    trace(Q_FUNC_INFO, QStringLiteral("finish"), QStringLiteral("stopActLevel: ") + QString::number(m_stopActLevel));
}

void ActManager::stop(const QSharedPointer<Act> &act, const StopActSource &stopSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("action: ") + actIdText(act->getActId()) + QStringLiteral(", stop src: ")
                  + stopActSourceText(stopSrc));
    // Set before the engine is told, so a stop request that arises from the call passes this act
    // by instead of stopping it twice.
    act->setState(ActState::Stopping, QString());
    // Read before the engine call, since a finished_SLOT coming out of it would clear the source
    // and the cascade would lose its target.
    const ActSource p = act->getStartSource();
    const ActId id = act->getActId();
    switch (id.type) {
    case ActType::executeGCode:
        m_delegate->stopMdiExec(stopSrc);
        break;
    case ActType::startTrajectory:
        // During the after-run step executeAfterTrajectory may already be past the line that
        // returns this act to Idle, so it is done here.
        if (m_afterTrajectoryExecuting) {
            trace(Q_FUNC_INFO, QStringLiteral("set idle afterTrajectoryExecuting"));
            act->setState(ActState::Idle, QString());
        }
        m_delegate->stopTrajectory(stopSrc);
        break;
    case ActType::runScript:
        m_delegate->stopScript(stopSrc);
        break;
    case ActType::probing:
        m_delegate->stopProbing(stopSrc);
        break;
    case ActType::jogContinous:
        m_delegate->stopJog(id.index);
        break;
    case ActType::jogStep:
        m_delegate->stopJogStep(stopSrc);
        break;
    case ActType::homing:
        m_delegate->stopHoming(stopSrc);
        break;
    case ActType::parallelMove:
        m_delegate->stopParallelMove(id.index);
        break;
    case ActType::autotuning:
        m_delegate->stopAutotuning(id.index);
        break;
    case ActType::editorScript:
        m_delegate->stopEditorScript(stopSrc);
        break;
    case ActType::pythonAction:
        m_delegate->stopPythonAction(stopSrc, id.index);
        break;
    case ActType::mpg:
        m_delegate->stopMPG(stopSrc);
        break;
    case ActType::externalProgram:
        m_delegate->stopExternalProgram(stopSrc, id.index);
        break;
    case ActType::testStepDir:
    case ActType::startTrajectoryPythonActions:
    case ActType::stopTrajectoryPythonActions:
    case ActType::finishTrajectoryPythonActions:
    case ActType::none:
        break;
    }
    trace(Q_FUNC_INFO, QStringLiteral("stopAct_SLOT"));
    // An operator's stop ends a script's move, not the script: the cascade to the acts of the
    // move's source (its macros) leaves the scripts' own acts running, so the script learns from
    // its command's answer that the move was stopped and goes on. A script that the stop selects
    // by its own rules (a Python action stopped by the stop buttons) is stopped all the same.
    // The acts that the stopped ones bring down (the macros of the move) spare them as well; a run
    // stopped on the way still ends the script connection that started it.
    const StopActSource cascade(stopSrc.stopEmitter, p, stopSrc.reason);
    // Inherited from the cascade that led here, so deeper levels keep sparing. Example: a Python
    // action has started G-code and the operator presses stop. The G-code ends, and its cascade,
    // which carries the action as start source, passes the action's act by; that act stops only if
    // the button's own request selects it.
    bool spares = isSparingScripts(stopSrc);
    if (id.type == ActType::executeGCode && isOperatorStop(stopSrc))
        spares = true;
    else if (id.type == ActType::startTrajectory)
        spares = false;
    // On the stack only while the cascade runs: stopAct_SLOT gets just a source, so
    // isSparingScripts finds the flag by comparing that source with these entries.
    m_cascades.append(qMakePair(cascade, spares));
    stopAct_SLOT(cascade);
    m_cascades.removeLast();
    // A Python action's act stays Stopping until its script has ended: the action itself, which
    // refuses a start until then, returns it to Idle, so the act never reads Idle while a start
    // of the action is refused.
    if (act->getExecCnt() == 0 && id.type != ActType::startTrajectory && id.type != ActType::pythonAction)
        setIdle(*act);
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

// Searches from the newest entry, because the same source can be on the stack twice with different
// flags and the innermost cascade is the one being worked on.
bool ActManager::isSparingScripts(const StopActSource &stopSrc) const
{
    for (int i = m_cascades.size() - 1; i >= 0; --i) {
        if (m_cascades.at(i).first == stopSrc)
            return m_cascades.at(i).second;
    }
    return false;
}

// With levels still open the act keeps its state: if one of two has closed the count is 1 and
// nothing happens, and only a call that finds 0 makes the act idle. An unknown id is ignored.
void ActManager::finished_SLOT(ActId act)
{
    const QSharedPointer<Act> a = getAct(act);
    if (a == m_nullAct || a->getExecCnt() != 0)
        return;
    setIdle(*a);
}

// The last part of a run's end. m_afterTrajectoryExecuting covers the time from the clearing of
// m_afterTrajPending to the end of the delegate call, so isAfterTrajectoryStepPending sees no gap
// between the two flags.
void ActManager::executeAfterTrajectory()
{
    trace(Q_FUNC_INFO, QStringLiteral("start"));
    m_afterTrajectoryExecuting = true;
    if (m_trajManagerResetPending) {
        trace(Q_FUNC_INFO, QStringLiteral("resetTrajManagerStopState"));
        m_delegate->resetTrajManagerStopState();
    }
    if (m_afterTrajPending) {
        m_afterTrajPending = false;
        // Idle comes before afterTrajectory, so an act started by that call is not refused because
        // the run's act still holds the planner.
        getAct(ActId(ActType::startTrajectory))->setState(ActState::Idle, QString());
        trace(Q_FUNC_INFO, QStringLiteral("afterTrajectory"),
              QStringLiteral("after traj act src: ") + actSourceText(m_afterTrajSource));
        // Taken and cleared first, because the call can bring a further run to its end, which
        // stores a new source in the same field.
        const ActSource source = m_afterTrajSource;
        m_afterTrajSource = ActSource(ActSourceType::none, 0);
        m_delegate->afterTrajectory(source);
    }
    m_afterTrajWaitsForScripts = false;
    m_afterTrajectoryExecuting = false;
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
    // Sent after the waiting and executing flags are down, so a receiver that repeats its request
    // is not held up by this step.
    Q_EMIT afterTrajectoryStepFinished_SIG();
}

// One load of the packed value, so the count and the way of ending belong to the same run end. A
// count of 0 means that no run has ended yet, provided the value began at 0.
RunEnd ActManager::lastRunEnd() const
{
    const quint64 packed = m_runEnd.load();
    RunEnd end;
    end.count = int(packed >> 24);
    end.how = ActSourceType(packed & 0xff);
    return end;
}

// Both pointers must be valid, as they are written without a test. Separate reads of the value
// could mix the reason of one end with the count of the next.
RunEnd ActManager::lastRunEnd(ActSourceType *stopEmitter, ActStopReason *reason) const
{
    const quint64 packed = m_runEnd.load();
    RunEnd end;
    end.count = int(packed >> 24);
    end.how = ActSourceType(packed & 0xff);
    *stopEmitter = ActSourceType((packed >> 8) & 0xff);
    *reason = ActStopReason((packed >> 16) & 0xff);
    return end;
}

// False while the step waits for listed scripts, and false while the stop or finish Python actions
// are not idle, although the step may not be over. True needs a pending or executing step that
// neither of these holds up.
bool ActManager::isAfterTrajectoryStepPending() const
{
    if (m_afterTrajWaitsForScripts || !(m_afterTrajPending || m_afterTrajectoryExecuting))
        return false;
    return getActState(ActId(ActType::finishTrajectoryPythonActions)) == ActState::Idle
           && getActState(ActId(ActType::stopTrajectoryPythonActions)) == ActState::Idle;
}

// Runs the after-run step that a stop left waiting for scripts. Within a stop the level is above 0
// and nothing is done here: the outermost stopAct_SLOT looks at the script list itself at its end.
void ActManager::runScriptFinished()
{
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("wait: ") + configBoolText(m_afterTrajWaitsForScripts) + QStringLiteral(", stopActLevel: ")
                  + QString::number(m_stopActLevel));
    if (m_afterTrajWaitsForScripts && m_stopActLevel == 0)
        executeAfterTrajectory();
}
