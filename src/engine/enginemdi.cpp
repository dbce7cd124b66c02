/*
 * Runs short lists of G-code lines (MDI) as a stack of nested levels, and ties macros and stops to
 * that stack. A request goes from executeGCodes_SLOT through startMdi to the act manager;
 * executeGCode interprets and checks the stored lines, and execMdi opens a level whose segments
 * the trajectory gets. mdiSegmentsFinished_SLOT closes the innermost level and emits the answer
 * under the request's number. Parallel lists under m_mutex hold each level's segments, resume
 * position, request number and macro flag, and must grow and shrink together. Nested calls lock
 * the mutex again, so it has to be recursive.
 */
#include "engine/actmanager.h"
#include "engine/engine.h"
#include "engine/enginelog.h"
#include "engine/mdihistory.h"

#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "interpreter/interpreter.h"
#include "segments/pathsegment.h"

#include <QMutexLocker>
#include <QScopeGuard>

namespace {

// Slack for both the soft-limit and the reference checks, so rounding in a computed end position
// does not refuse a move. With a plus limit of 100, a target of 100.00005 passes and 100.0002 is
// refused.
constexpr double kPositionTolerance = 0.0001;

// Picks the segment types whose end position executeGCode checks. A new segment type that moves
// the axes has to be added here, or its target goes to the trajectory unchecked.
bool isMotion(int type)
{
    return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_ARC_FREE_FEED
           || type == TP_G32_THREAD || type == TP_PROBE;
}

// Narrows an act's error to the codes an MDI requester is told. A syntax error becomes
// WrongGCodeSyntax, while TooManyMdiLists, having no case of its own, becomes OtherFailure.
EngineError::Code mdiReplyOf(ActError::Code error)
{
    switch (error) {
    case ActError::OutsideSoftLimits:
        return EngineError::OutsideSoftLimit;
    case ActError::GCodeSyntaxError:
        return EngineError::WrongGCodeSyntax;
    default:
        return EngineError::OtherFailure;
    }
}

} // namespace

namespace {

// What the object debugger's record says of an MDI request.
QString mdiRequestText(int mdiOperNr, const ActSource &src, const QStringList &gCodes)
{
    return QStringLiteral("mdiOpNr: ") + QString::number(mdiOperNr) + QStringLiteral(", src: ") + actSourceText(src)
           + QStringLiteral(", gcodes: ") + gCodes.join(QLatin1Char(';'));
}

} // namespace

void Engine::executeGCodes_SLOT(QStringList gCodes, int mdiOperNr, ActSource src)
{
    // Once the stop has begun nothing new starts: the objects a start would reach are about
    // to go.
    if (m_stopping || m_stopped)
        return;
    trace(Q_FUNC_INFO, QStringLiteral("start"), mdiRequestText(mdiOperNr, src, gCodes));
    // Only lines typed by the operator enter the history: the run button as source and a negative
    // request number. It is done before the possible wait below, and startMdi does not record, so
    // a request that waited is still entered once.
    if (src.type == ActSourceType::mdiLineRunButton && mdiOperNr < 0 && !gCodes.isEmpty() && m_mdiHistory)
        m_mdiHistory->addLine(gCodes.first());
    // Right after a run its spindle- and coolant-off macros still hold the planner: the request
    // waits for them and runs then (engineacts.cpp).
    const WaitingStart request{WaitingStart::Mdi, src, mdiOperNr, gCodes, 0};
    if (waitsForAfterRunStep(request)) {
        waitForAfterRunStep(request);
        return;
    }
    startMdi(gCodes, mdiOperNr, src, Q_FUNC_INFO);
}

// Stores the request in members and then starts the act, since the act's start carries only its id
// and source. The method argument is the caller's name for the trace. The stop is tested again
// because a request that waited may get here after a stop has begun.
void Engine::startMdi(const QStringList &gCodes, int mdiOperNr, const ActSource &source, const char *method)
{
    if (m_stopping || m_stopped)
        return;
    // Both members must be set before the act starts: executeGCode reads its lines and its request
    // number from them.
    m_mdiGCodes = gCodes;
    m_mdiOperNr = mdiOperNr;
    trace(method, QStringLiteral("exec mdi"));
    if (m_actManager)
        m_actManager->startAct_SLOT(ActId(ActType::executeGCode), source);
    trace(method, QStringLiteral("finish"));
}

// Tells whether a move may end at the given position, testing the engine state first, then the
// soft limits, then the reference of axes not homed. The first failure found is the one returned.
EngineError::Code Engine::checkMdiTarget(const Vector6 &end) const
{
    // Inside MDI the state to judge is the one the outermost level was opened from. A macro's line
    // during a program sees MDI with Trajectory before it and passes; MDI opened from any state
    // other than Idle or Trajectory is refused.
    const EngineState state = m_state;
    const EngineState before = m_stateBeforeMdi;
    const bool stateOk
            = state == Idle || state == Trajectory || (state == MDI && (before == Idle || before == Trajectory));
    if (!stateOk)
        return EngineError::DeviceNotIdleNorTrajectory;
    // With no device, or with all soft limits disabled, the reference check further down is
    // skipped as well as the limits.
    const DeviceDelegat *d = m_deviceDelegat;
    if (!d || d->getDisableAllSoftLimits())
        return EngineError::NoError;
    for (int axis = 0; axis < 6; ++axis) {
        if (!d->getAxisPosLimitEnable(axis))
            continue;
        const double v = end.value(axis);
        // NaN is never inside a limit.
        if (!(v >= d->getAxisPosLimitMinus(axis) - kPositionTolerance)
            || !(v <= d->getAxisPosLimitPlus(axis) + kPositionTolerance))
            return EngineError::OutsideSoftLimit;
    }
    // An axis with limits enabled and homing status 0 may take part only if it stays at its
    // reference position. With a reference of 0, a target of 5 is refused and 0.00005 passes. The
    // negated comparison refuses a NaN too.
    for (int axis = 0; axis < 6; ++axis) {
        if (!d->getAxisPosLimitEnable(axis) || d->getAxisHomingStatus(axis) != 0)
            continue;
        // The code is computed from the axis index, so the six not-referenced codes must stay
        // consecutive and in axis order: axis 2 gives AxisXNotReferenced + 2.
        if (!(std::abs(end.value(axis) - d->getAxisRefPosition(axis)) <= kPositionTolerance))
            return EngineError::Code(EngineError::AxisXNotReferenced + axis);
    }
    return EngineError::NoError;
}

// Turns the stored lines into segments, checks every motion's end position and only then hands the
// list to execMdi. One refused target therefore keeps the whole list from running, including the
// moves before it. A list without motion segments skips the state check as well, because that
// check is part of checkMdiTarget.
ActError::Code Engine::executeGCode(const ActSource &source)
{
    if (m_stopped || !m_interpreter)
        return ActError::Ok;
    trace(Q_FUNC_INFO, QStringLiteral("start"), mdiRequestText(m_mdiOperNr, source, m_mdiGCodes));
    SegmentList segments;
    if (!m_interpreter->interpretLines(QStringList(m_mdiGCodes), &segments)) {
        trace(Q_FUNC_INFO, QStringLiteral("can't make mdi segments"),
              QStringLiteral("mdiOpNr: ") + QString::number(m_mdiOperNr));
        // No level has been opened yet, so mdiSegmentsFinished_SLOT will not answer for this
        // request; the reply to its number has to be emitted here. The same holds for a refused
        // target below.
        Q_EMIT mdiFinished_SIG(m_mdiOperNr, EngineError::WrongGCodeSyntax);
        Q_EMIT warning_SIG(actErrorText(ActError::GCodeSyntaxError));
        return ActError::GCodeSyntaxError;
    }
    trace(Q_FUNC_INFO, QStringLiteral("made mdi segments"),
          QStringLiteral("mdiOpNr: ") + QString::number(m_mdiOperNr) + QStringLiteral(", segments count: ")
                  + QString::number(segments.size()));
    for (const QSharedPointer<PathSegment> &segment : qAsConst(segments)) {
        if (!segment || !isMotion(segment->getType()))
            continue;
        const EngineError::Code error = checkMdiTarget(segment->getEndPos());
        if (error != EngineError::NoError) {
            trace(Q_FUNC_INFO, QStringLiteral("move to pos error"),
                  QStringLiteral("mdiOpNr: ") + QString::number(m_mdiOperNr) + QStringLiteral(", error: ")
                          + engineErrorText(error));
            Q_EMIT mdiFinished_SIG(m_mdiOperNr, error);
            Q_EMIT warning_SIG(engineErrorText(error));
            return ActError::MoveToPositionConditionsFailed;
        }
    }
    // The source is written in a second pass, once every target has been accepted.
    for (const QSharedPointer<PathSegment> &segment : qAsConst(segments)) {
        if (segment)
            segment->setActSource(source);
    }
    trace(Q_FUNC_INFO, QStringLiteral("before exec mdi"), QStringLiteral("mdiOpNr: ") + QString::number(m_mdiOperNr));
    const ActError::Code result = execMdi(segments, m_mdiOperNr);
    trace(Q_FUNC_INFO, QStringLiteral("exec mdi result"),
          QStringLiteral("mdiOpNr: ") + QString::number(m_mdiOperNr) + QStringLiteral(", result: ")
                  + actErrorText(result));
    return result;
}

// Answers the request whose number was stored last by startMdi, for a start that failed with an
// act error.
void Engine::reportMdiStartError(ActError::Code error)
{
    Q_EMIT mdiFinished_SIG(m_mdiOperNr, mdiReplyOf(error));
}

// Opens a level for segments already checked. The steps before runNextLevelOfMdi record where to
// return to, apply the depth limit and lift a pause, so the new level does not start held.
ActError::Code Engine::execMdi(SegmentList segments, int mdiOperNr)
{
    if (m_stopped)
        return ActError::Ok;
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("mdiOpNr: ") + QString::number(mdiOperNr));
    // Only the outermost level records the state. A nested one would store MDI itself, and the
    // engine could not go back to Idle or Trajectory when the stack empties.
    if (getMdiLevelCount() == 0)
        m_stateBeforeMdi = EngineState(m_state);
    if (isMdiDepthLimitAchieved()) {
        trace(Q_FUNC_INFO, QStringLiteral("too many lists"), QStringLiteral("mdiOpNr: ") + QString::number(mdiOperNr));
        Q_EMIT warning_SIG(tr("Mdi depth limit"));
        return ActError::TooManyMdiLists;
    }
    // The operator's flag belongs to the level it opens; a refused request opens none.
    if (mdiOperNr == -1)
        m_operatorMdi = true;
    // The pause flag is cleared before updateSpeedRegulator, which derives the regulator from it;
    // in the other order the regulator would stay at its held value.
    m_pauseOn = false;
    Q_EMIT pauseStateChanged_SIG(false);
    updateSpeedRegulator();
    Q_EMIT pauseTrajectoryFin_SIG(false);
    runNextLevelOfMdi(segments, mdiOperNr);
    return ActError::Ok;
}

// The comparison includes the limit itself: with MdiDepthLimit levels open, the next one is
// refused.
bool Engine::isMdiDepthLimitAchieved() const
{
    return getMdiLevelCount() >= MdiDepthLimit;
}

int Engine::getMdiLevelCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_mdiSegments.size();
}

void Engine::runNextLevelOfMdi(const SegmentList &segments, int mdiOperNr)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("mdiOpNr: ") + QString::number(mdiOperNr));
    // The state turns MDI under the same lock: the trajectory manager reads the state and the
    // innermost level's macro flag together, and a new level's flag is false. Seen apart, a
    // macro's own G-code line would show it "Trajectory, no macro running" and it would run the
    // program's macro line again.
    QMutexLocker lock(&m_mutex);
    trace(Q_FUNC_INFO, QStringLiteral("lock"));
    // The new level is appended with resume number 0, so the trajectory is given the fresh list
    // from its first segment. Each list lives in its own shared pointer, so the raw pointer handed
    // over stays valid while further levels are appended.
    addMdiSegList(mdiOperNr);
    *m_mdiSegments.last() = segments;
    setTrajectoryMdiSegments(m_lastMdiSegNrs.last(), m_mdiSegments.last().data());
    m_mdiLevelOpenHold.pass();
    setState_SLOT(MDI);
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

// Pushes one entry onto each of the parallel lists and raises the act's execution count, which
// deleteMdiSegList lowers again.
void Engine::addMdiSegList(int mdiOperNr)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("mdiOpNr: ") + QString::number(mdiOperNr));
    int level;
    {
        QMutexLocker lock(&m_mutex);
        // The level being covered keeps the segment number it had reached. If it stands at segment
        // 3, the numbers go from [0] to [3, 0], and closing the new level leaves 3 to resume from.
        if (!m_mdiSegments.isEmpty())
            m_lastMdiSegNrs.last() = getTrajectoryCurMdiSegNr();
        m_mdiSegments.append(QSharedPointer<SegmentList>::create());
        m_lastMdiSegNrs.append(0);
        m_mdiOperNrs.append(mdiOperNr);
        m_macroExecutionFlags.append(false);
        level = m_mdiSegments.size();
    }
    if (m_actManager)
        m_actManager->incActExecCnt(ActId(ActType::executeGCode));
    trace(Q_FUNC_INFO, QStringLiteral("finish true"), QStringLiteral("mdiSegments level: ") + QString::number(level));
}

// Pops the innermost level from all the lists and returns its request number. With no level open
// it returns 0 and leaves the act's count alone, so the count stays paired with addMdiSegList.
int Engine::deleteMdiSegList()
{
    trace(Q_FUNC_INFO, QStringLiteral("start"));
    int operNr;
    {
        QMutexLocker lock(&m_mutex);
        if (m_mdiSegments.isEmpty())
            return 0;
        trace(Q_FUNC_INFO, QStringLiteral("before remove"),
              QStringLiteral("mdiSegments level: ") + QString::number(m_mdiSegments.size()));
        m_mdiSegments.removeLast();
        m_lastMdiSegNrs.removeLast();
        m_macroExecutionFlags.removeLast();
        operNr = m_mdiOperNrs.takeLast();
        trace(Q_FUNC_INFO, QStringLiteral("removed"), QStringLiteral("mdiOpNr: ") + QString::number(operNr));
    }
    if (m_actManager) {
        m_actManager->decActExecCnt(ActId(ActType::executeGCode));
        m_actManager->finished_SLOT(ActId(ActType::executeGCode));
    }
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
    return operNr;
}

// Closes the innermost level and gives the trajectory its next list. Both happen under one hold of
// the mutex, so another thread that takes it does not find the stack changed but the trajectory's
// list not yet replaced.
int Engine::finishCurrentLevelOfMdi(EngineError::Code errorCode)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("error: ") + engineErrorText(errorCode));
    QMutexLocker lock(&m_mutex);
    trace(Q_FUNC_INFO, QStringLiteral("lock"));
    const int operNr = deleteMdiSegList();
    if (m_mdiSegments.isEmpty()) {
        trace(Q_FUNC_INFO, QStringLiteral("set mdi segments to null"));
        setTrajectoryMdiSegments(0, nullptr);
        // After a normal or failed end the engine returns to the state it had before the first
        // level. When the levels were stopped, the state is left as it is here.
        if (errorCode != EngineError::FunctionStopped) {
            lock.unlock();
            setState_SLOT(m_stateBeforeMdi);
        }
    } else {
        trace(Q_FUNC_INFO, QStringLiteral("set mdi segments"),
              QStringLiteral("lastMdiSegNr: ") + QString::number(m_lastMdiSegNrs.last()));
        // The level below goes on at the number saved when it was covered.
        setTrajectoryMdiSegments(m_lastMdiSegNrs.last(), m_mdiSegments.last().data());
    }
    trace(Q_FUNC_INFO, QStringLiteral("finish"), QStringLiteral("mdiOpNr: ") + QString::number(operNr));
    return operNr;
}

void Engine::mdiSegmentsFinished_SLOT(EngineError::Code errorCode)
{
    if (m_stopped)
        return;
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("error: ") + engineErrorText(errorCode));
    const int operNr = finishCurrentLevelOfMdi(errorCode);
    // Request number -1 marks the operator's own level, the same test that set the flag in
    // execMdi. Nested levels with other numbers leave it set.
    if (operNr == -1)
        m_operatorMdi = false;
    Q_EMIT mdiFinished_SIG(operNr, errorCode);
    trace(Q_FUNC_INFO, QStringLiteral("finish"),
          QStringLiteral("mdiOperNr: ") + QString::number(operNr) + QStringLiteral(", error: ")
                  + engineErrorText(errorCode));
}

// Brings the trajectory manager to a stop first, as it still reads the level lists, and then
// closes the levels one by one.
void Engine::stopMdiExec(const StopActSource &stopSource)
{
    if (m_stopped)
        return;
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("stopSrc: ") + stopActSourceText(stopSource));
    if (getMdiLevelCount() > 0) {
        stopTrajectoryManagerWithPause(stopSource);
        trace(Q_FUNC_INFO, QStringLiteral("remove all lists"),
              QStringLiteral("mdiSegments level: ") + QString::number(getMdiLevelCount()));
        // Each pass closes one level and answers its request, innermost first: with requests -1
        // and 5 open, 5 is told FunctionStopped and then -1.
        while (getMdiLevelCount() > 0)
            mdiSegmentsFinished_SLOT(EngineError::FunctionStopped);
    }
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

void Engine::executeMacro_SLOT(int macroNr, ActSource src)
{
    if (m_stopping || m_stopped)
        return;
    trace(Q_FUNC_INFO, QStringLiteral("start"),
          QStringLiteral("macroNr: ") + QString::number(macroNr) + QStringLiteral(", src: ") + actSourceText(src));
    // The flag goes to the level that is innermost now. A G-code line of the macro opens a level
    // with its own flag, false, and leaves this one set.
    setMacroExecution_SLOT(true);
    trace(Q_FUNC_INFO, QStringLiteral("run script"), macroScriptPath(macroNr));
    if (m_actManager)
        m_actManager->startAct_SLOT(ActId(ActType::runScript), src, macroScriptPath(macroNr));
    trace(Q_FUNC_INFO, QStringLiteral("after script"));
    setMacroExecution_SLOT(false);
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

void Engine::startAct_SLOT(ActId act, ActSource src)
{
    if (m_stopping || m_stopped) {
        // The parallel move's requester waits for its answer.
        if (act.type == ActType::parallelMove)
            Q_EMIT parallelMovingComplete_SIG(act.index, EngineError::FunctionStopped);
        return;
    }
    if (m_actManager)
        m_actManager->startAct_SLOT(act, src);
}

// Writes the flag of the innermost level, or the engine's own flag when no MDI level is open.
// getInnermostMdiFlag chooses by the same rule, so the two must change together.
void Engine::setMacroExecution_SLOT(bool value)
{
    QMutexLocker lock(&m_mutex);
    if (m_macroExecutionFlags.isEmpty())
        m_macroExecution = value;
    else
        m_macroExecutionFlags.last() = value;
}

bool Engine::getInnermostMdiFlag() const
{
    QMutexLocker lock(&m_mutex);
    return m_macroExecutionFlags.isEmpty() ? m_macroExecution : m_macroExecutionFlags.last();
}

// Stops the trajectory manager in order: pause, wait until the last point has zero velocity, then
// stop. Stopping before the wait would cut the motion off while it still has speed. The pause is
// lifted afterwards, or the next motion would start held.
void Engine::stopTrajectoryManagerWithPause(const StopActSource &stopSrc)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"), QStringLiteral("stop src: ") + stopActSourceText(stopSrc));
    // The wait below runs this thread's events; a load asked for meanwhile (the state may be
    // E-stop already) waits until the run has ended and no longer reads the program.
    beginProgramWait();
    // Pairs with beginProgramWait on every way out. A missed end would leave the wait depth above
    // zero, and queued loads would not run again.
    const auto programWaitEnd = qScopeGuard([this] { endProgramWait(); });
    if (!m_stopped) {
        m_pauseOn = true;
        Q_EMIT pauseStateChanged_SIG(true);
        updateSpeedRegulator();
    }
    Q_EMIT pauseTrajectoryFin_SIG(true);
    waitWhenLastPointHasZeroVel();
    trace(Q_FUNC_INFO, QStringLiteral("stop traj manager"));
    stopTrajectoryManager(stopSrc);
    if (!m_stopped) {
        m_pauseOn = false;
        Q_EMIT pauseStateChanged_SIG(false);
        updateSpeedRegulator();
    }
    Q_EMIT pauseTrajectoryFin_SIG(false);
    trace(Q_FUNC_INFO, QStringLiteral("finish"));
}

// Tells whether torch-height control may be switched on, giving the reason when it may not.
EngineError::Code Engine::checkThcOnAllowed() const
{
    if (!isConnected())
        return EngineError::NoDevice;
    const EngineState state = m_state;
    if (state == MDI && m_operatorMdi)
        return EngineError::NoError;
    // Within MDI that is not the operator's, the state it was opened from decides: a level opened
    // from JOG answers DeviceInJog, one opened from Trajectory gives NoError.
    const EngineState effective = state == MDI ? EngineState(m_stateBeforeMdi) : state;
    switch (effective) {
    case MPG:
        return EngineError::DeviceInMpg;
    case JOG:
        return EngineError::DeviceInJog;
    case Homing:
        return EngineError::DeviceInHoming;
    default:
        return EngineError::NoError;
    }
}
