#include "engine/engine.h"
#include "engine/enginelog.h"

#include "device/devicedelegat.h"
#include "engine/actmanager.h"
#include "engine/actsnapshot.h"
#include "interpreter/interpreter.h"
#include "machine/devicetypes.h"
#include "machine/iosignalmanager.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/trajectorymanager.h"

#include "config/datapaths.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWaitCondition>
#include <memory>
#include <optional>
#include <utility>

// Operations that the act manager starts and stops (manual motion in enginemanual.cpp, scripts
// in enginescripts.cpp).

void Engine::stopPythonAction(const StopActSource &stopSource, int nr)
{
    if (m_stopped)
        return;
    if (m_pythonActions)
        pythonActionRunner()->stopPyAction(stopSource, nr);
    if (m_guiPythonActions)
        guiActionRunner()->stopPyAction(stopSource, nr);
}

void Engine::stopExternalProgram(const StopActSource &stopSource, int index)
{
    if (!m_stopped && m_scriptController)
        m_scriptController->stopExternalProgram(index, stopSource);
}

void Engine::afterTrajectory(const ActSource &source)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("start src: ") + actSourceText(source));
    if (m_stopped || !isConnected())
        return;
    trace(Q_FUNC_INFO, QStringLiteral("reset stop state in traj manager"));
    resetTrajectoryManagerStopState();
    if (!m_actManager)
        return;
    ActId pyActs;
    if (source.type == ActSourceType::trajectoryStopped) {
        trace(Q_FUNC_INFO, QStringLiteral("startAct - stop traj pyActions"));
        pyActs = ActId(ActType::stopTrajectoryPythonActions);
    } else if (source.type == ActSourceType::trajectoryFinished) {
        trace(Q_FUNC_INFO, QStringLiteral("startAct - finish traj pyActions"));
        pyActs = ActId(ActType::finishTrajectoryPythonActions);
    }
    if (pyActs.type != ActType::none && m_actManager->startAct_SLOT(pyActs, source) == ActError::Ok)
        m_actManager->finished_SLOT(pyActs);
    // Spindle and coolant off after every run, finished or stopped, as the settings ask.
    if (getStartTrajSpindleOff()) {
        trace(Q_FUNC_INFO, QStringLiteral("run M5"));
        runStartMacro(5, source);
    }
    if (getStartTrajCoolOff()) {
        trace(Q_FUNC_INFO, QStringLiteral("run M9"));
        runStartMacro(9, source);
    }
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

void Engine::runStartMacro(int number, const ActSource &source)
{
    if (m_stopped || !m_actManager)
        return;
    // These macros run implicitly with the settings' defaults: a profile without the script
    // runs nothing, rather than a script start that fails with a warning at every run.
    const QString path = macroScriptPath(number);
    if (!QFileInfo::exists(path)) {
        qCDebug(lcEngine) << "no macro script" << path;
        return;
    }
    qCDebug(lcEngine) << "run M" << number;
    m_actManager->startAct_SLOT(ActId(ActType::runScript), source, path);
}

EngineState Engine::getLastNonMdiState() const
{
    return m_stateBeforeMdi;
}

QList<QSharedPointer<Act>> Engine::getPythonActionActs() const
{
    if (m_stopped)
        return {};
    QList<QSharedPointer<Act>> acts;
    if (m_pythonActions)
        acts += pythonActionRunner()->getActs();
    if (m_guiPythonActions)
        acts += guiActionRunner()->getActs();
    return acts;
}

QList<QSharedPointer<Act>> Engine::getScriptConnectionActs() const
{
    return m_stopped || !m_scriptController ? QList<QSharedPointer<Act>>()
                                            : m_scriptController->getCommandExecutorsActs();
}

void Engine::resetTrajManagerStopState()
{
    if (!m_stopped)
        resetTrajectoryManagerStopState();
}

// ---------------------------------------------------------------- program run

namespace {
constexpr double kLimitTolerance = 1e-4;
// The longest wait for the before-start G-code of a run from a line.
constexpr int kBeforeStartWaitMs = 60000;
} // namespace

bool Engine::isAxisMovedByProgram(int axis) const
{
    if (m_stopped || !m_interpreter || !m_deviceDelegat)
        return false;
    const double ref = m_deviceDelegat->getAxisRefPosition(axis);
    return std::abs(ref - m_interpreter->getMinPositions().value(axis)) > kLimitTolerance
           || std::abs(ref - m_interpreter->getMaxPositions().value(axis)) > kLimitTolerance;
}

bool Engine::isProgramOutsideSoftLimits(const Vector6 &min, const Vector6 &max) const
{
    const DeviceDelegat *d = m_deviceDelegat;
    if (!d)
        return false;
    for (int axis = 0; axis < 6; ++axis) {
        if (d->getDisableAllSoftLimits() || !d->getAxisPosLimitEnable(axis))
            continue;
        // A NaN extent counts as outside.
        if (!(min.value(axis) >= d->getAxisPosLimitMinus(axis) - kLimitTolerance)
            || !(max.value(axis) <= d->getAxisPosLimitPlus(axis) + kLimitTolerance))
            return true;
    }
    return false;
}

ActError::Code Engine::checkStartTrajectory()
{
    if (m_stopped)
        return ActError::Ok;
    if (!isConnected())
        return ActError::DeviceDisconnected;
    const EngineState state = m_state;
    const EngineState effective = state == MDI ? EngineState(m_stateBeforeMdi) : state;
    if (effective != Idle)
        return ActError::DeviceNotIdle;
    // A refused or failed load leaves no program: say so before the segment number, which an
    // empty list fails too and which would tell the operator nothing.
    if (!m_interpreter || !m_interpreter->isGCodeLoaded())
        return ActError::GCodeNotLoaded;
    if (m_interpreter->getActualLineNr() >= programSegmentCount())
        return ActError::WrongSegNr;
    if (m_interpreter->hasMotionSegments()
        && isProgramOutsideSoftLimits(m_interpreter->getMinPositions(), m_interpreter->getMaxPositions()))
        return ActError::OutsideSoftLimits;
    if (m_deviceDelegat) {
        for (int axis = 0; axis < 6; ++axis) {
            if (isAxisMovedByProgram(axis) && !m_deviceDelegat->getDisableAllSoftLimits()
                && m_deviceDelegat->getAxisPosLimitEnable(axis) && m_deviceDelegat->getAxisHomingStatus(axis) == 0)
                return ActError::AxisNotReferenced;
        }
    }
    return checkSyncSignals();
}

ActError::Code Engine::checkSyncSignals() const
{
    // Threads need the spindle speed and the trajectory trigger inputs; synchronised outputs an
    // assigned output of their number. The signal list is read once, the program under the lock.
    const QList<IOSignalInfo> signalList
            = m_ioSignalManager ? m_ioSignalManager->getAllIOSignals() : QList<IOSignalInfo>();
    bool speedFound = false;
    bool triggerFound = false;
    QMutexLocker lock(&m_mutex);
    for (const QSharedPointer<PathSegment> &segment : qAsConst(m_pathSegments)) {
        if (!segment)
            continue;
        const int type = segment->getType();
        if (type == TP_G32_THREAD) {
            if (speedFound && triggerFound)
                continue;
            // A thread follows the spindle only through inputs bound to pins: a signal that
            // exists but is not assigned gives the controller nothing to synchronise with.
            for (const IOSignalInfo &signal : signalList) {
                if (!signal.isAssigned())
                    continue;
                const IOFunctionId fn = signal.getDescriptor().getFunctionId();
                speedFound = speedFound || fn == iofnSpindleSpeed;
                triggerFound = triggerFound || fn == iofnTrajTrig;
            }
            if (!speedFound || !triggerFound)
                return ActError::SyncSignalsNotSet;
        } else if (type == TP_SYNCOUT_ON || type == TP_SYNCOUT_OFF) {
            const int n = segment->getIOSynch().getOutput();
            if (n < 0 || n > 3)
                return ActError::WrongSyncOutNumber;
            bool assigned = false;
            for (const IOSignalInfo &signal : signalList) {
                const IOSignalDescriptor d = signal.getDescriptor();
                if (d.getFunctionId() == iofnTrajSyncOut && d.getIndex() == n && signal.isAssigned()) {
                    assigned = true;
                    break;
                }
            }
            if (!assigned)
                return ActError::SyncOutNotSet;
        }
    }
    return ActError::Ok;
}

int Engine::programSegmentCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pathSegments.size();
}

bool Engine::isRunActRunning() const
{
    return m_actManager && m_actManager->getActState(ActId(ActType::startTrajectory)) == ActState::Run;
}

ActError::Code Engine::startTrajectory(const ActSource &source, bool skipStartDialog)
{
    const char *method = Q_FUNC_INFO;
    const auto boolText = [](bool b) {
        return b ? QStringLiteral("true") : QStringLiteral("false");
    };
    trace(method, QStringLiteral("start"),
          QStringLiteral("start src: %1, dont show STM: %2, gcode line: %3")
                  .arg(actSourceText(source), boolText(skipStartDialog))
                  .arg(m_interpreter ? m_interpreter->getActualLine() : 0));
    if (m_stopped)
        return ActError::Ok;
    const StartRoutine routine(this);
    // The run act may have been stopped while the routine waited; it then ends here.
    const auto stillRunning = [this, method](const char *indicator) {
        if (isRunActRunning())
            return true;
        trace(method, QString::fromLatin1(indicator));
        return false;
    };
    m_trajectoryStarted = false;
    const int line = m_interpreter ? m_interpreter->getActualLine() : 0;
    if (line > 0 && m_interpreter) {
        const bool avail = m_interpreter->isStartAvailFromLine(line);
        if (!skipStartDialog && getStartTrajDirect()) {
            // The operator chooses how to start from the line; this request ends here.
            trace(method, QStringLiteral("show STM"), QStringLiteral("gcode exec avail: ") + boolText(avail));
            Q_EMIT showSTMDialog_SIG(avail);
            if (m_actManager)
                m_actManager->finished_SLOT(ActId(ActType::startTrajectory));
            return ActError::StartTrajManagerShown;
        }
        if (!avail && getStartTrajMode() == StartTrajMode::Exact) {
            trace(method, QStringLiteral("can't start from line"));
            qCDebug(lcEngine) << "can't start from line" << line;
            return ActError::CantStartFromLine;
        }
    }
    m_pauseOn = false;
    Q_EMIT pauseStateChanged_SIG(false);
    updateSpeedRegulator();
    Q_EMIT pauseTrajectoryFin_SIG(false);
    if (!stillRunning("action stopped - 1"))
        return ActError::ActionStopped;
    const int seg = m_interpreter ? m_interpreter->getActualLineNr() : 0;
    if (seg == 0)
        m_beforeStartTrajGcodeList.clear();
    if (seg < 0) {
        trace(method, QStringLiteral("negative seg number"));
        return ActError::NegativeSegmentNumber;
    }
    // A rebuild that is under way (a rewind's, the view's) ends first; the start then rebuilds
    // the program from the chosen line: the start record with the access moves on the line's
    // first move, the before-start lines' modal state taken into account.
    {
        const StartPhase phase(this, StartWaitsForRebuild);
        if (!waitForInterpreter()) {
            if (!stillRunning("action stopped - 1"))
                return ActError::ActionStopped;
            trace(method, QStringLiteral("update view problem"));
            return ActError::ViewUpdateProblem;
        }
        if (!stillRunning("action stopped - 1"))
            return ActError::ActionStopped;
        if (!updateView_SLOT(false, m_beforeStartTrajGcodeList)) {
            trace(method, QStringLiteral("update view problem"));
            return ActError::ViewUpdateProblem;
        }
    }
    std::optional<StartPhase> startCode;
    startCode.emplace(this, StartWaitsForStartCode);
    if (seg > 0 && m_interpreter && m_params) {
        // The run plans on this store: it takes over the modal state (feed, units, distance mode,
        // plane, offsets, tool, parameters) that the program's lines before the chosen one leave,
        // as if they had run, in exact and access mode alike. The before-start G-code, which the
        // operator may have edited, runs after it and so has the last word.
        const QMap<int, double> state = m_interpreter->modalStateBeforeActualLine();
        trace(method, QStringLiteral("modal state of the lines before"),
              QStringLiteral("parameters: %1").arg(state.size()));
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            m_params->setParam(it.key(), it.value());
    }
    if (seg > 0 && !m_beforeStartTrajGcodeList.isEmpty()) {
        // The before-start G-code runs as MDI with the run's own source; the run goes on
        // whatever its result, but the wait for it is bounded.
        trace(method, QStringLiteral("execute Before start traj gcode"));
        const int n = nextExecutionNumber();
        QEventLoop loop;
        bool done = false;
        const QMetaObject::Connection c
                = connect(this, &Engine::mdiFinished_SIG, &loop, [&](int number, EngineError::Code) {
                      if (number != n)
                          return;
                      done = true;
                      loop.quit();
                  });
        QTimer::singleShot(kBeforeStartWaitMs, &loop, &QEventLoop::quit);
        Q_EMIT executeGCodes_SIG(m_beforeStartTrajGcodeList, n, source);
        if (!done)
            loop.exec();
        disconnect(c);
        if (!done)
            qCWarning(lcEngine) << "before-start G-code did not end in time";
    }
    if (seg > 0) {
        trace(method, QStringLiteral("recalc gcode"));
        const StartPhase phase(this, StartWaitsForTimeCalculation);
        recalcGCodeTime_SLOT();
    }
    if (!stillRunning("action stopped - 2"))
        return ActError::ActionStopped;
    if (m_actManager) {
        trace(method, QStringLiteral("startAct - start traj pyActions"));
        const ActId pyActs(ActType::startTrajectoryPythonActions);
        if (m_actManager->startAct_SLOT(pyActs, source) == ActError::Ok) {
            trace(method, QStringLiteral("finish - start traj pyActions"));
            m_actManager->finished_SLOT(pyActs);
        }
        const bool stopActWaits = m_actManager->isStopTrajActWaiting();
        trace(method, QStringLiteral("before - stop traj pyActions"),
              QStringLiteral("stop act waits: ") + boolText(stopActWaits));
        if (stopActWaits) {
            trace(method, QStringLiteral("startAct - stop traj pyActions"));
            const ActId stopActs(ActType::stopTrajectoryPythonActions);
            if (m_actManager->startAct_SLOT(stopActs, source) == ActError::Ok) {
                trace(method, QStringLiteral("finish - stop traj pyActions"));
                m_actManager->finished_SLOT(stopActs);
            }
        }
    }
    if (!stillRunning("action stopped - 3"))
        return ActError::ActionStopped;
    if (m_interpreter && m_interpreter->getActualLine() > 0) {
        // A run from a line: spindle and coolant as the settings ask, each macro run to its end.
        const SpindleReact spindle = getStartTrajSpindleMode();
        if (spindle == SpindleReact::CW) {
            trace(method, QStringLiteral("run M3"));
            runStartMacro(3, source);
        } else if (spindle == SpindleReact::CCW) {
            trace(method, QStringLiteral("run M4"));
            runStartMacro(4, source);
        }
        if (!stillRunning("action stopped - 4"))
            return ActError::ActionStopped;
        if (getStartTrajMistOn()) {
            trace(method, QStringLiteral("run M7"));
            runStartMacro(7, source);
        }
        if (!stillRunning("action stopped - 5"))
            return ActError::ActionStopped;
        if (getStartTrajFloodOn()) {
            trace(method, QStringLiteral("run M8"));
            runStartMacro(8, source);
        }
    }
    if (!stillRunning("action stopped - 6"))
        return ActError::ActionStopped;
    startCode.reset();
    trace(method, QStringLiteral("set current pos in Traj manager"));
    bool timeTestRan = false;
    {
        const StartPhase phase(this, StartWaitsForTimeCalculation);
        // The segments take the run's source while no planner test reads them; a program-time
        // test stopped for it starts again afterwards.
        const TesterHold testerHold = holdTesterOffProgram(&timeTestRan);
        if (!testerHold.programFree()) {
            m_plannerRefusalNote = tr("the program-time calculation");
            return ActError::PlannerInUse;
        }
        QMutexLocker lock(&m_mutex);
        for (const QSharedPointer<PathSegment> &segment : qAsConst(m_pathSegments)) {
            if (segment)
                segment->setActSource(source);
        }
    }
    if (timeTestRan) {
        const StartPhase phase(this, StartWaitsForTimeCalculation);
        recalcGCodeTime_SLOT();
    }
    startTrajectoryManager(source);
    if (!stillRunning("action stopped - 7"))
        return ActError::ActionStopped;
    trace(method, QStringLiteral("set EngineState to Trajectory"));
    setState_SLOT(Trajectory);
    m_trajectoryStarted = true;
    Q_EMIT trajectoryIsRunningChanged_SIG(true);
    trace(method, QStringLiteral("finish"));
    return ActError::Ok;
}

bool Engine::waitForInterpreter()
{
    // For as long as the work takes (on a busy computer the rebuild's share of the processor may
    // be small), until the run act is stopped or the engine stops.
    while (m_interpreter && m_interpreter->isBusy()) {
        if (m_stopped || !isRunActRunning())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !m_stopped;
}

void Engine::stopTrajectory(const StopActSource &stopSource)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("stop src: ") + stopActSourceText(stopSource));
    if (m_stopped)
        return;
    stopTrajectoryManagerWithPause(stopSource);
    Q_EMIT trajectoryIsRunningChanged_SIG(false);
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

ActError::Code Engine::startHoming()
{
    if (m_state != Idle)
        return ActError::DeviceNotIdle;
    setState_SLOT(Homing);
    return ActError::Ok;
}

ActError::Code Engine::executeAutotuning(int axis)
{
    if (m_state != Idle)
        return ActError::DeviceNotIdle;
    if (axis < 0 || axis >= 6 || !m_deviceDelegat)
        return ActError::OtherError;
    Q_EMIT m_deviceDelegat->executeAutotuning_SIG(axis, m_autotuningStiffness.value(axis),
                                                  m_autotuningMotionDist.value(axis));
    return ActError::Ok;
}

void Engine::startTrajFromGUI_SLOT()
{
    // A Start while the one before still waits for its own work (delivered by one of its waits'
    // event loops) is that Start again: the machine starts moving once the work is done, and the
    // notice says at once what it waits for, rather than a refusal of the second press ahead of
    // a run that begins as if by itself.
    if (isStartRoutineWaiting()) {
        trace(Q_FUNC_INFO, QStringLiteral("start already under way"),
              QStringLiteral("waits for: %1").arg(int(m_startPhase)));
        m_startWaitToldAtOnce = true;
        announceStartWait();
        return;
    }
    const ActSource source(ActSourceType::mainWindowRunTrajButton, 0);
    const WaitingStart request{WaitingStart::ScreenRun, source, 0, QStringList(), 0};
    if (waitsForAfterRunStep(request)) {
        waitForAfterRunStep(request);
        return;
    }
    if (m_actManager && !m_stopping)
        m_actManager->startAct_SLOT(ActId(ActType::startTrajectory), source);
}

void Engine::startTrajectory_SLOT(ActSource startSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("start src: ") + actSourceText(startSrc));
    const WaitingStart request{WaitingStart::Run, startSrc, 0, QStringList(), 0};
    if (waitsForAfterRunStep(request)) {
        waitForAfterRunStep(request);
        return;
    }
    startRun(startSrc);
    Q_EMIT startTrajectoryExecuted_SIG();
}

void Engine::startRun(const ActSource &source)
{
    m_trajectoryStarted = false;
    if (m_actManager && !m_stopping)
        m_actManager->startAct_SLOT(ActId(ActType::startTrajectory), source);
}

// ---------------------------------------------------------------- requests that wait for the after-run step

// The step after a run (its finish or stop actions, then the spindle- and coolant-off macros as
// scripts) holds the planner for as long as its macros run, a second or more on a busy machine,
// while the machine is Idle already: a start or an MDI request refused meanwhile would be refused
// for nothing the operator can see. Such a request waits for the step instead, and a run's start
// says so while it waits (startWaitChanged_SIG). The macros are not cut short: they switch the
// spindle and the coolant off.
Engine::StartWaitReason Engine::afterRunWaitReason(const WaitingStart &request) const
{
    if (m_stopped || m_stopping || !m_actManager)
        return NoStartWait;
    // While a load, a close or a rebuild rewrites the program's lists a run's start is refused at
    // once (the act manager names the work); it is never kept to run the program the work leaves.
    if (request.kind != WaitingStart::Mdi && !programWorkText().isEmpty())
        return NoStartWait;
    if (request.kind == WaitingStart::ScriptRun)
        return m_actManager->isAfterTrajectoryStepPending() ? StartWaitsForAfterRunStep : NoStartWait;
    // Only while the machine rests: a request in another state is refused as it stands.
    const EngineState state = m_state;
    if (state != Idle && state != EStop)
        return NoStartWait;
    if (m_actManager->isAfterRunStepInTheWay(request.source))
        return StartWaitsForAfterRunStep;
    if (m_actManager->isScreenModuleRunInTheWay(request.source))
        return StartWaitsForScreenModule;
    return NoStartWait;
}

void Engine::waitForAfterRunStep(WaitingStart request)
{
    request.id = ++m_waitingStartIds;
    request.reason = afterRunWaitReason(request);
    trace(Q_FUNC_INFO, QStringLiteral("start waits for the after-run step"),
          QStringLiteral("kind: %1, start src: %2, number: %3, reason: %4")
                  .arg(int(request.kind))
                  .arg(actSourceText(request.source))
                  .arg(request.number)
                  .arg(int(request.reason)));
    m_waitingStarts.append(request);
    announceStartWait();
    // Not for ever: a request that has waited that long is asked for as things stand.
    const quint64 id = request.id;
    QTimer::singleShot(kAfterRunWaitMs, this, [this, id] {
        for (int i = 0; i < m_waitingStarts.size(); ++i) {
            if (m_waitingStarts.at(i).id == id) {
                const WaitingStart timedOut = m_waitingStarts.takeAt(i);
                announceStartWait();
                runWaitingStart(timedOut);
                return;
            }
        }
    });
}

void Engine::runWaitingStarts()
{
    const QList<WaitingStart> waiting = std::exchange(m_waitingStarts, QList<WaitingStart>());
    for (int i = 0; i < waiting.size(); ++i) {
        // A request run before may have begun a run whose end has its own step under way by now:
        // the rest wait on for that one, in their order.
        if (waitsForAfterRunStep(waiting.at(i))) {
            QList<WaitingStart> rest = waiting.mid(i);
            for (WaitingStart &w : rest) {
                const StartWaitReason now = afterRunWaitReason(w);
                if (now != NoStartWait)
                    w.reason = now;
            }
            m_waitingStarts = rest + m_waitingStarts;
            announceStartWait();
            return;
        }
        // What is asked for now waits no longer: its notice goes before it runs (it stays while
        // a later run start still waits its turn).
        announceStartWait(waiting.mid(i + 1));
        runWaitingStart(waiting.at(i));
    }
}

void Engine::runWaitingStart(const WaitingStart &request)
{
    switch (request.kind) {
    case WaitingStart::ScriptRun:
        startTrajectoryForScript(request.source, request.number);
        break;
    case WaitingStart::Run:
        startRun(request.source);
        Q_EMIT startTrajectoryExecuted_SIG();
        break;
    case WaitingStart::ScreenRun:
        if (m_actManager && !m_stopping)
            m_actManager->startAct_SLOT(ActId(ActType::startTrajectory), request.source);
        break;
    case WaitingStart::Mdi:
        startMdi(request.lines, request.number, request.source, Q_FUNC_INFO);
        break;
    }
}

void Engine::refuseWaitingRunStarts()
{
    QList<WaitingStart> refused;
    for (int i = 0; i < m_waitingStarts.size();) {
        if (m_waitingStarts.at(i).kind == WaitingStart::Mdi)
            ++i;
        else
            refused << m_waitingStarts.takeAt(i);
    }
    if (refused.isEmpty())
        return;
    announceStartWait();
    for (const WaitingStart &request : qAsConst(refused)) {
        trace(Q_FUNC_INFO, QStringLiteral("waiting start refused"),
              QStringLiteral("kind: %1, start src: %2, by: %3")
                      .arg(int(request.kind))
                      .arg(actSourceText(request.source), programWorkText()));
        // Asked for now, while the work is marked: the act manager refuses it with the same
        // words as a start that comes during the work, and a script's start is answered.
        runWaitingStart(request);
    }
}

void Engine::announceStartWait(const QList<WaitingStart> &alsoWaiting)
{
    StartWaitReason reason = NoStartWait;
    const QList<WaitingStart> *lists[] = {&alsoWaiting, &m_waitingStarts};
    for (const QList<WaitingStart> *list : lists) {
        for (const WaitingStart &w : *list) {
            if (w.kind != WaitingStart::Mdi && reason == NoStartWait)
                reason = w.reason;
        }
    }
    if (reason == NoStartWait)
        reason = startPhaseToTell();
    if (reason == m_announcedStartWait)
        return;
    m_announcedStartWait = reason;
    Q_EMIT startWaitChanged_SIG(int(reason));
}

Engine::StartRoutine::StartRoutine(Engine *engine) : m_engine(engine)
{
    m_engine->m_startRoutineBegan.start();
    m_engine->m_startWaitToldAtOnce = false;
}

Engine::StartRoutine::~StartRoutine()
{
    m_engine->m_startRoutineBegan.invalidate();
    m_engine->m_startPhase = NoStartWait;
    m_engine->m_startWaitToldAtOnce = false;
    if (m_engine->m_startPhaseTimer)
        m_engine->m_startPhaseTimer->stop();
    m_engine->announceStartWait();
}

Engine::StartPhase::StartPhase(Engine *engine, StartWaitReason reason)
    : m_engine(engine), m_previous(engine->m_startPhase)
{
    if (!m_engine->m_startRoutineBegan.isValid())
        return;
    m_engine->m_startPhase = reason;
    if (!m_engine->m_startPhaseTimer) {
        m_engine->m_startPhaseTimer = new QTimer(m_engine);
        // Never early (a coarse timer may fire 5 % early, and the notice would wait a period more).
        m_engine->m_startPhaseTimer->setTimerType(Qt::PreciseTimer);
        connect(m_engine->m_startPhaseTimer, &QTimer::timeout, m_engine, [engine] {
            engine->m_startPhaseTimer->setInterval(kStartPhaseCheckMs);
            engine->announceStartWait();
        });
    }
    if (!m_engine->m_startPhaseTimer->isActive()) {
        // The first look comes when the notice is due (not up to a check's period later, a wait
        // the operator sees), the later ones every kStartPhaseCheckMs (a run act stopped in a wait
        // that has not returned yet takes the notice away).
        const qint64 due = kStartWaitNoticeMs - m_engine->m_startRoutineBegan.elapsed();
        m_engine->m_startPhaseTimer->start(due > 0 ? int(due) : kStartPhaseCheckMs);
    }
    m_engine->announceStartWait();
}

Engine::StartPhase::~StartPhase()
{
    if (!m_engine->m_startRoutineBegan.isValid())
        return;
    m_engine->m_startPhase = m_previous;
    if (m_previous == NoStartWait && m_engine->m_startPhaseTimer)
        m_engine->m_startPhaseTimer->stop();
    m_engine->announceStartWait();
}

bool Engine::isStartRoutineWaiting() const
{
    return m_startRoutineBegan.isValid() && !m_trajectoryStarted && isRunActRunning();
}

Engine::StartWaitReason Engine::startPhaseToTell() const
{
    if (m_startPhase == NoStartWait || !isStartRoutineWaiting())
        return NoStartWait;
    if (!m_startWaitToldAtOnce && m_startRoutineBegan.elapsed() < kStartWaitNoticeMs)
        return NoStartWait;
    return m_startPhase;
}

void Engine::dropWaitingStarts(const StopActSource &stopSrc)
{
    if (!m_actManager)
        return;
    for (int i = m_waitingStarts.size() - 1; i >= 0; --i) {
        const WaitingStart &w = m_waitingStarts.at(i);
        const ActId act(w.kind == WaitingStart::Mdi ? ActType::executeGCode : ActType::startTrajectory);
        if (!m_actManager->wouldStop(act, w.source, stopSrc))
            continue;
        const WaitingStart dropped = m_waitingStarts.takeAt(i);
        trace(Q_FUNC_INFO, QStringLiteral("waiting start dropped"),
              QStringLiteral("kind: %1, start src: %2, stop src: %3")
                      .arg(int(dropped.kind))
                      .arg(actSourceText(dropped.source), stopActSourceText(stopSrc)));
        announceStartWait();
        // Every request that waits for an answer gets one.
        if (dropped.kind == WaitingStart::Mdi) {
            Q_EMIT mdiFinished_SIG(dropped.number, EngineError::FunctionStopped);
        } else if (dropped.kind == WaitingStart::ScriptRun) {
            m_trajectoryStarted = false;
            Q_EMIT startTrajectoryAnswer_SIG(dropped.number);
        } else if (dropped.kind == WaitingStart::Run) {
            Q_EMIT startTrajectoryExecuted_SIG();
        }
    }
}

void Engine::stopTrajFromGUI_SLOT()
{
    if (m_actManager)
        m_actManager->stopAct_SLOT(StopActSource(ActSource(ActSourceType::mainWindowStopTrajButton, 0),
                                                 ActSource(ActSourceType::none, 0), ActStopReason::none));
}

void Engine::stopTrajectory_SLOT(StopActSource stopSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("stop src: ") + stopActSourceText(stopSrc));
    if (m_actManager)
        m_actManager->stopAct_SLOT(stopSrc);
    Q_EMIT stopTrajectoryExecuted_SIG();
}

void Engine::stopStartTrajectory_SLOT(StopActSource stopSrc)
{
    // A script's start still waiting for the after-run step is given up with its script's wait.
    for (int i = m_waitingStarts.size() - 1; i >= 0; --i) {
        if (m_waitingStarts.at(i).kind == WaitingStart::ScriptRun
            && m_waitingStarts.at(i).source == stopSrc.emitterStartSource)
            m_waitingStarts.removeAt(i);
    }
    announceStartWait();
    if (m_actManager)
        m_actManager->stopAct_SLOT(stopSrc);
    Q_EMIT startTrajectoryExecuted_SIG();
}

void Engine::stopStopTrajectory_SLOT(StopActSource stopSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("stop src: ") + stopActSourceText(stopSrc));
    if (m_actManager)
        m_actManager->stopAct_SLOT(stopSrc);
    Q_EMIT stopTrajectoryExecuted_SIG();
}

void Engine::pathSegmentsFinished_SLOT(ActSource src)
{
    if (!m_stopped && m_interpreter)
        m_interpreter->advanceActualLineToEnd();
    stopTrajectory_SLOT(StopActSource(ActSource(ActSourceType::engine, 0), src, ActStopReason::trajectoryFinished));
}

void Engine::setBeforeStartTrajGcodeList_SLOT(QStringList gcode)
{
    m_beforeStartTrajGcodeList = gcode;
}

// ---------------------------------------------------------------- rewind and the actual line

void Engine::rewindNow()
{
    if (m_interpreter)
        m_interpreter->resetActualGCodeLine();
    // The program is rebuilt from its first line (no start record is left on a segment) and its
    // time recalculated; not while a run owns the segments (a rewind segment of the program).
    // The manager is rewound first: the rebuild waits in a local event loop, and whatever that
    // loop delivers (a start, for one) must find the manager rewound already.
    if (m_trajectoryManager)
        m_trajectoryManager->rewind();
    const EngineState state = m_state;
    const EngineState effective = state == MDI ? EngineState(m_stateBeforeMdi) : state;
    if (effective != Trajectory && m_interpreter && m_interpreter->isGCodeLoaded())
        updateView_SLOT(true);
}

void Engine::rewindTrajectory_SLOT()
{
    if (m_stopped)
        return;
    const EngineState state = m_state;
    if (!(state == MDI && m_operatorMdi)) {
        const EngineState effective = state == MDI ? EngineState(m_stateBeforeMdi) : state;
        if (effective == Trajectory) {
            Q_EMIT warning_SIG(tr("Can't rewind when device is in trajectory state."));
            return;
        }
    }
    rewindNow();
}

void Engine::rewindTrajectoryFromTrajManager_SLOT()
{
    if (!m_stopped)
        rewindNow();
}

void Engine::setGCodeLineNr_SLOT(int lineNr, int dbg)
{
    if (m_stopped || !m_interpreter)
        return;
    m_interpreter->setActualGCodeLine(lineNr);
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("lineNr:%1, curr gc line nr:%2, dbg:%3")
                  .arg(lineNr)
                  .arg(m_interpreter->getActualLine())
                  .arg(dbg));
    if (m_trajectoryManager)
        m_trajectoryManager->setGCodeLineNr(m_interpreter->getActualLine());
}

void Engine::segmentStarted_SLOT(int segNr)
{
    if (m_stopped || segNr < 0 || m_state != Trajectory || !m_interpreter)
        return;
    m_interpreter->advanceActualLineToSegment(segNr);
}

void Engine::segBuildErr_SLOT(QString s)
{
    Q_EMIT warning_SIG(s);
    if (m_actManager)
        m_actManager->stopAct_SLOT(StopActSource(ActSource(ActSourceType::trajectoryManager, 0),
                                                 ActSource(ActSourceType::none, 0), ActStopReason::segmentBuildError));
}

// ---------------------------------------------------------------- act snapshot

// An act has no lock: its fields are written in its owner's thread only (the engine's for the
// act manager's acts and the Python actions' acts, the script-connection controller's for the
// connections' acts). A reader in another thread therefore has them copied in those threads. The
// wait is bounded, so a thread that is itself waiting for the caller's (the engine's start of a
// load waits for the GUI thread) costs one missed snapshot, never a deadlock.

namespace {

struct ActSnapshotState
{
    QMutex mutex;
    QWaitCondition answered;
    int pending = 0;
    QList<QSharedPointer<Act>> acts;
    QList<ActRecord> records;
    QList<int> elsewhere; // indexes of the acts another thread writes
};

// Runs 'work' in the thread of 'context' (at once when that is the caller's own or not running)
// and waits for it at most until 'deadline'. 'work' must touch only what the snapshot holds.
template<class Work>
bool runSnapshotStep(QObject *context, const std::shared_ptr<ActSnapshotState> &snapshot, QDeadlineTimer deadline,
                     Work work)
{
    if (!context || context->thread() == QThread::currentThread() || !context->thread()->isRunning()) {
        QMutexLocker lock(&snapshot->mutex);
        work();
        return true;
    }
    {
        QMutexLocker lock(&snapshot->mutex);
        ++snapshot->pending;
    }
    QMetaObject::invokeMethod(
            context,
            [snapshot, work] {
                QMutexLocker lock(&snapshot->mutex);
                work();
                --snapshot->pending;
                snapshot->answered.wakeAll();
            },
            Qt::QueuedConnection);
    QMutexLocker lock(&snapshot->mutex);
    while (snapshot->pending > 0) {
        if (!snapshot->answered.wait(&snapshot->mutex, deadline))
            return false;
    }
    return true;
}

} // namespace

bool Engine::getActRecords(QList<ActRecord> &records, int waitMs) const
{
    records.clear();
    auto snapshot = std::make_shared<ActSnapshotState>();
    const QDeadlineTimer deadline(waitMs);
    ActSnapshotState *s = snapshot.get();
    const Engine *engine = this;
    const bool listed = runSnapshotStep(const_cast<Engine *>(this), snapshot, deadline, [s, engine] {
        s->acts = engine->getActs();
        const QList<QSharedPointer<Act>> connectionActs = engine->getScriptConnectionActs();
        for (int i = 0; i < s->acts.size(); ++i) {
            const QSharedPointer<Act> &act = s->acts.at(i);
            if (connectionActs.contains(act)) {
                s->records.append(ActRecord{});
                s->elsewhere.append(i);
            } else {
                s->records.append(ActRecord::of(*act));
            }
        }
    });
    if (!listed)
        return false;
    QList<int> elsewhere;
    {
        QMutexLocker lock(&snapshot->mutex);
        elsewhere = snapshot->elsewhere;
    }
    if (!elsewhere.isEmpty()) {
        QObject *controller = m_scriptController ? m_scriptController->asObject() : nullptr;
        const bool copied = runSnapshotStep(controller, snapshot, deadline, [s] {
            for (int i : qAsConst(s->elsewhere))
                s->records[i] = ActRecord::of(*s->acts.at(i));
        });
        if (!copied)
            return false;
    }
    QMutexLocker lock(&snapshot->mutex);
    records = snapshot->records;
    return true;
}
