/*
 * Checks requests for manual machine operations, starts or stops them through the act manager, and
 * passes the accepted ones to the device facade as signals. A request slot usually stores its
 * parameters in members and then calls startAct_SLOT; the matching start method reads those
 * members, so they must be set first. Homing and parallel moves can also carry a request number,
 * which is kept while the operation runs and cleared just before its answer is emitted. Step jogs
 * go through the interpreter and the trajectory manager instead. Probing waits in nested event
 * loops, so the engine's state can change in the middle of it.
 */
#include "engine/engine.h"
#include "engine/enginelog.h"

#include "device/devicedelegat.h"
#include "engine/actmanager.h"
#include "engine/jog.h"
#include "interpreter/interpreter.h"
#include "machine/angleconversion.h"
#include "machine/devicetypes.h"
#include "machine/iosignalmanager.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/trajectorymanager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>

// Jogging, handwheel, homing, probing, parallel moves and autotuning: the operations that the
// controller carries out by itself once the engine has tested and sent the request.

namespace {

// Size of the per-axis tables here; an index from outside must be tested against it before it
// reaches the parallel move or autotuning members.
constexpr int kAxisSlots = 6;
// Compared with the increment after axisDegToRad, not with the value as the handwheel gave it.
constexpr double kMinMpgIncrement = 1e-5;
constexpr int kProbeInputWaitMs = 5000;

// Turns a jog event number into the arrow that stands for it, so that the act knows its source.
// Four successive events belong to one slot, and the upper two of the four are the minus arrow.
// Event 14 is in slot 3, which is axis 0, and 14 / 2 = 7 is odd, so it gives X minus; event 5
// gives slot 1, axis 4, plus.
ActSource jogEventSource(int event)
{
    if (event < 0 || event > 23)
        return ActSource(ActSourceType::none, 0);
    // Slots run A, B, C, X, Y, Z; axes are numbered X, Y, Z, A, B, C.
    static const int axisOfSlot[kAxisSlots] = {3, 4, 5, 0, 1, 2};
    // The range test above keeps event / 4 within 0 to 5, so the table is never read past its end.
    const int axis = axisOfSlot[event / 4];
    const bool minus = (event / 2) % 2 == 1;
    return ActSource(minus ? ActSourceType::jogWidgetMinusArrow : ActSourceType::jogWidgetPlusArrow, axis);
}

// Gives the axis word for a G-code line. Axes 0 to 5 have letters, 6 to 11 become E0 to E5 (axis 7
// is "E1"), and any other number is returned as plain digits.
QString jogAxisName(int axis)
{
    static const char *const names[] = {"X", "Y", "Z", "A", "B", "C"};
    if (axis >= 0 && axis < kAxisSlots)
        return QLatin1String(names[axis]);
    if (axis >= 6 && axis < 12)
        return QStringLiteral("E%1").arg(axis - 6);
    return QString::number(axis);
}

// Translates an act manager result for requesters that expect an engine code. Results without a
// case of their own become OtherFailure, so a new ActError value needs a case here if requesters
// are to tell it apart.
EngineError::Code engineCodeOf(ActError::Code error)
{
    switch (error) {
    case ActError::Ok:
        return EngineError::NoError;
    case ActError::DeviceInEstop:
        return EngineError::DeviceInEStop;
    case ActError::DeviceDisconnected:
        return EngineError::NoDevice;
    case ActError::ActionStopped:
        return EngineError::FunctionStopped;
    case ActError::ZeroVelocity:
        return EngineError::VelocityNotPositive;
    case ActError::AxisNotEnabled:
        return EngineError::InvalidAxisNumber;
    default:
        return EngineError::OtherFailure;
    }
}

// The answer to a parallel move that could not start.
EngineError::Code parallelMoveRefusal(ActError::Code result, bool inEStop)
{
    // This result covers several failed conditions at once, so the caller passes in whether the
    // E-stop state holds and that reason is given first.
    if (result == ActError::ParallelMoveConditionsFailed)
        return inEStop ? EngineError::DeviceInEStop : EngineError::OtherFailure;
    if (result == ActError::ActionNotIdle || result == ActError::ActionBlocked)
        return EngineError::AxisMoving;
    return engineCodeOf(result);
}

} // namespace

// Registers the argument types and wires the request signals to their slots. Unique connections
// make the string-based ones harmless to repeat, but Qt cannot recognise lambdas as duplicates, so
// a second call would make the lambda handlers run twice.
void Engine::connectManualMotion()
{
    // A queued connection can carry these types only if they are registered under the names used
    // in the signal signatures.
    qRegisterMetaType<JOG_EVENT>("JOG_EVENT");
    qRegisterMetaType<Direction>("Direction");
    connect(this, SIGNAL(jogEvent_SIG(JOG_EVENT)), this, SLOT(jogEvent_SLOT(JOG_EVENT)), Qt::UniqueConnection);
    // The jog's reports and the facade's ends of homing, parallel moves, autotuning, handwheel
    // requests and controller-run jogs are rows of the connection table.

    static const char *const requests[][2] = {
            {SIGNAL(setJogMode_SIG(int)), SLOT(setJogMode_SLOT(int))},
            {SIGNAL(setJogSpeed_SIG(float)), SLOT(setJogSpeed_SLOT(float))},
            {SIGNAL(setJogStep_SIG(float)), SLOT(setJogStep_SLOT(float))},
            {SIGNAL(executeHomingOnAllAxes_SIG(ActSource)), SLOT(executeHomingOnAllAxes_SLOT(ActSource))},
            {SIGNAL(executeHomingOnAxis_SIG(int, ActSource)), SLOT(executeHomingOnAxis_SLOT(int, ActSource))},
            {SIGNAL(executeHomingRequest_SIG(int, int, ActSource)),
             SLOT(executeHomingRequest_SLOT(int, int, ActSource))},
            {SIGNAL(setParallelMoveParams_SIG(int, double, double)),
             SLOT(setParallelMoveParams_SLOT(int, double, double))},
            {SIGNAL(startParallelMoveRequest_SIG(int, double, double, int, ActSource)),
             SLOT(startParallelMoveRequest_SLOT(int, double, double, int, ActSource))},
            {SIGNAL(setAutotuningParams_SIG(int, double, double)), SLOT(setAutotuningParams_SLOT(int, double, double))},
            {SIGNAL(setProbingParams_SIG(Vector6, int)), SLOT(setProbingParams_SLOT(Vector6, int))},
    };
    // The signatures are matched as text at run time, so a mistyped entry compiles and shows up
    // only as a failed connect.
    for (const auto &r : requests)
        connect(this, r[0], this, r[1], Qt::UniqueConnection);
    // The end of every homing (finished, stopped or left for another state) answers the
    // numbered request that started it.
    connect(this, &Engine::homingFinished_SIG, this, [this] { answerHomingRequest(EngineError::NoError); });
    // The trajectory manager's stop of a probe segment stops the probing act.
    connect(this, &Engine::stopProbing_SIG, this, [this] {
        // A running act is stopped through the act manager, with the act's own start source as the
        // emitter of the stop; with no running act the stop goes straight to the device.
        if (m_actManager && m_actManager->getActState(ActId(ActType::probing)) == ActState::Run)
            m_actManager->stopAct_SLOT(StopActSource(ActSource(ActSourceType::none, 0),
                                                     m_actManager->getAct(ActId(ActType::probing))->getStartSource(),
                                                     ActStopReason::none));
        else if (m_deviceDelegat)
            Q_EMIT m_deviceDelegat->stopProbing_SIG();
    });
    connect(this, &Engine::enableRotAxis_SIG, this, [this](bool on) {
        if (!m_stopped && m_trajectoryManager)
            m_trajectoryManager->enableRotAxis(on);
    });
}

// ---- jogging

void Engine::jogEvent_SLOT(JOG_EVENT event)
{
    if (m_jog)
        m_jog->jogEvent_SLOT(event, jogEventSource(int(event)));
}

// Tests whether the axis may be jogged and then starts the act for the current jog mode. Apart
// from the torch height case, a refusal is silent: no signal and no return value tell the caller.
void Engine::jogStart(int axis, Direction direction, ActSource source)
{
    if (m_stopped || m_state != Idle || !m_deviceDelegat || !m_actManager || !m_jog)
        return;
    DeviceDelegat *d = m_deviceDelegat;
    if (axis < 0 || axis >= d->getAxesCount())
        return;
    // An axis whose soft limits apply must be homed first.
    const bool referenced = d->getDisableAllSoftLimits() || !d->getAxisPosLimitEnable(axis)
                            || d->getAxisHomingStatus(axis) != hsNotHomed;
    // An axis passes as referenced if all soft limits are disabled, if its own limit is not
    // enabled, or if it is homed; it must be enabled as well.
    if (!referenced || !d->getAxisEnable(axis))
        return;
    // Torch height control owns Z while it is on.
    if (axis == 2 && isThcOn()) {
        Q_EMIT warning_SIG(tr("Can't jog when THC is on"));
        return;
    }
    // An active limit switch refuses the jog: with smart limits only the one ahead.
    const bool smart = d->getAxisSmartLimitEnable(axis);
    const auto kits = d->getAxisMotionKits(axis);
    // An axis can have several motion kits, and one active switch on any of them is enough to
    // refuse the jog.
    for (const MotionKitDescriptor &kit : kits) {
        // Without a signal manager the switch reads as not active, so the jog is not refused here.
        auto active = [this, &kit](IOFunctionId fn) {
            return m_ioSignalManager
                   && m_ioSignalManager->getIOSignalValue(IOSignalDescriptor::withOwner(fn, 0, kit)).toInt() == 1;
        };
        if (smart) {
            // With smart limits a jog away from the pressed switch stays possible, so the axis can
            // be driven off it.
            if (active(direction == DIR_PLUS ? iofnLimitP : iofnLimitN))
                return;
        } else if (active(iofnLimitN) || active(iofnLimitP)) {
            return;
        }
    }
    const int mode = m_jog->getJogMode();
    if (mode == 0) {
        // The jog speed is a percentage of the axis limit: at 50 % and a limit of 20 the velocity
        // is 10, and -10 in the minus direction.
        double velocity = double(m_jog->getJogSpeed()) / 100.0 * d->getAxisVelocityLimit(axis);
        if (direction == DIR_MINUS)
            velocity = -velocity;
        // Must be set before the act starts, because startJog takes the signed velocity from this
        // member.
        m_jogVelocity = velocity;
        m_actManager->startAct_SLOT(ActId(ActType::jogContinous, axis), source);
    } else if (mode == 1) {
        // startJogStep reads the axis and direction from these members; the step act itself
        // carries no axis index, unlike the continuous one.
        m_jogStepAxis = axis;
        m_jogStepDirection = int(direction);
        m_actManager->startAct_SLOT(ActId(ActType::jogStep), source);
    }
}

// Stops a continuous jog. The axis comes from the index of the stop's emitter, so the caller must
// fill it with the jogged axis. Step jogs are not touched.
void Engine::jogStop(StopActSource stopSource)
{
    if (!m_actManager)
        return;
    const ActId act(ActType::jogContinous, stopSource.stopEmitter.index);
    // Key releases can arrive when no jog runs, for instance after a refused start, and are then
    // ignored.
    if (m_actManager->getActState(act) == ActState::Run)
        m_actManager->stopAct_SLOT(stopSource);
}

void Engine::changeJogMode_SLOT()
{
    if (m_jog)
        m_jog->setJogMode(m_jog->getJogMode() == 0 ? 1 : 0);
}

void Engine::setJogMode_SLOT(int mode)
{
    // Answered also once the engine has stopped, so a waiting requester never hangs.
    if (!m_stopped && m_jog)
        m_jog->setJogMode(mode);
    // Sent in both cases, and after the mode has been set, so a requester that reads the mode on
    // this signal sees the new one.
    Q_EMIT setJogModeFinished_SIG(m_stopped ? EngineError::FunctionStopped : EngineError::NoError);
}

void Engine::setJogSpeed_SLOT(float speed)
{
    if (!m_stopped && m_jog)
        m_jog->setJogSpeed(speed);
    Q_EMIT setJogSpeedFinished_SIG(m_stopped ? EngineError::FunctionStopped : EngineError::NoError);
}

void Engine::setJogStep_SLOT(float step)
{
    if (!m_stopped && m_jog)
        m_jog->setJogStep(double(step));
    Q_EMIT setJogStepFinished_SIG(m_stopped ? EngineError::FunctionStopped : EngineError::NoError);
}

void Engine::jogModeChanged_SLOT(int)
{
    Q_EMIT jogModeChanged_SIG(m_jog && m_jog->getJogMode() != 0 ? QStringLiteral("Step") : QStringLiteral("Continous"));
}

// Keeps the stored jog speed up to date and applies it to a step in progress. The regulator takes
// a factor, so 50 % becomes 0.5. During a pause it is left alone, since setting it could let the
// paused motion go on.
void Engine::jogSpeedChanged_SLOT(float speed)
{
    if (m_stopped)
        return;
    if (m_params)
        m_params->setJogVelPerc(speed);
    if (!m_pauseOn && m_state == JOG)
        setTrajectorySpeedRegulator(double(speed) / 100.0);
}

// Sends the velocity that jogStart stored. The engine state is only tested here and does not
// change to JOG, which startJogStep uses for its own motion.
ActError::Code Engine::startJog(int axis)
{
    if (m_state != Idle)
        return ActError::DeviceNotIdle;
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->startJog_SIG(axis, m_jogVelocity);
    return ActError::Ok;
}

void Engine::stopJog(int axis)
{
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->stopJog_SIG(axis);
}

// Runs a step as a one-line G0 program. The refusals all come before the modal settings and the
// engine state are touched, so a refused step leaves both as they were.
ActError::Code Engine::startJogStep(const ActSource &source)
{
    if (m_stopped)
        return ActError::Ok;
    DeviceDelegat *d = m_deviceDelegat;
    // A step starts only from rest: a reference velocity above 1e-4 in either direction counts as
    // moving.
    if (d && std::fabs(d->getAxisRefVelocity(m_jogStepAxis)) > 1e-4)
        return ActError::DeviceMoving;
    if (!m_trajectoryManager || !m_pointsMaker)
        return ActError::PointsMakerNotReady;
    // Written as a negated comparison so that a speed that is not a number is refused along with
    // zero and negative ones.
    if (!m_jog || !(m_jog->getJogSpeed() > 0.0f))
        return ActError::ZeroVelocity;
    // For X, minus and a step of 0.5 the line is "G0X-0.500000". QString::number ignores the
    // locale, so the decimal sign is always a point, as G-code needs.
    const QString line = QStringLiteral("G0") + jogAxisName(m_jogStepAxis)
                         + (m_jogStepDirection == DIR_MINUS ? QStringLiteral("-") : QString())
                         + QString::number(m_jog->getJogStep(), 'f', 6);
    qCDebug(lcEngine).noquote() << "jog step line:" << line;
    // Segments of the previous step must go first; otherwise they could hide the case in which the
    // new line yields none.
    m_jogSegments.clear();
    if (m_interpreter)
        m_interpreter->interpretLines(QStringList{line}, &m_jogSegments);
    if (m_jogSegments.isEmpty())
        return ActError::NoJogStepSegments;
    // The constant view keeps the loop from detaching the shared container.
    for (const auto &segment : qAsConst(m_jogSegments)) {
        segment->setBlockNr(-1);
        // Carrying the source on the segments lets the motion be traced back to whoever asked for
        // the step.
        segment->setActSource(source);
    }
    // The program's distance mode, units and rotation are saved before they are overridden, so
    // that the step counts as a relative distance in native units along the unrotated axis. The
    // flag marks that saved values are held; reading the modes after the overrides would save the
    // wrong ones.
    if (m_params) {
        if (d)
            m_params->setJogVelLim(d->getAxisVelocityLimit(m_jogStepAxis));
        m_savedIncrementalMode = int(m_params->getDistanceMode());
        m_savedUnits = m_params->getUnits();
        m_savedRotationActive = m_params->isG68Active();
        m_jogStepModalSaved = true;
        m_params->setDistanceMode(MOVE_INCREMENTAL);
        m_params->setUnits(m_params->getNativeUnits());
        m_params->setG68Active(false);
    }
    // A pause left over from earlier motion is cleared before the regulator is updated and the
    // state turns to JOG.
    m_pauseOn = false;
    Q_EMIT pauseStateChanged_SIG(false);
    updateSpeedRegulator();
    Q_EMIT pauseTrajectoryFin_SIG(false);
    m_trajectoryManager->jogStepAsked();
    setState_SLOT(JOG);
    return ActError::Ok;
}

void Engine::stopJogStep(const StopActSource &stopSource)
{
    if (m_stopped)
        return;
    stopTrajectoryManagerWithPause(stopSource);
    // An E-stop must outlast the end of the step, so Idle is not set over it.
    if (m_state != EStop)
        setState_SLOT(Idle);
}

// ---- handwheel

int Engine::startMPGOnAxis_SLOT(int axis, double increment)
{
    if (axis == 2 && isThcOn()) {
        Q_EMIT warning_SIG(tr("Can't mpg when THC is on"));
        return 0;
    }
    // Stored before the act is started, because startMPG works from these two members and not from
    // arguments.
    m_mpgAxis = axis;
    m_mpgIncrement = increment;
    if (!m_actManager || m_stopping || m_stopped)
        return 0;
    return int(m_actManager->startAct_SLOT(ActId(ActType::mpg), ActSource(ActSourceType::mpgController, 0)));
}

void Engine::stopMPGOnAxis_SLOT(int axis)
{
    // Kept apart from m_mpgAxis, so a stop names the axis given with it and leaves the axis of the
    // start as it was.
    m_mpgStopAxis = axis;
    if (m_actManager)
        m_actManager->stopAct_SLOT(StopActSource(ActSource(ActSourceType::mpgController, 0),
                                                 ActSource(ActSourceType::mpgController, 0), ActStopReason::none));
}

// Checks the handwheel request and hands it to the device. All tests come before the state
// changes, so a refusal leaves the engine idle.
ActError::Code Engine::startMPG()
{
    if (m_state != Idle)
        return ActError::DeviceNotIdle;
    // Stricter than the slot above, which refuses Z alone: here torch height control blocks the
    // handwheel on each axis.
    if (isThcOn())
        return ActError::ThcModeNotOff;
    DeviceDelegat *d = m_deviceDelegat;
    if (!d)
        return ActError::DeviceDisconnected;
    const double velocity = d->getAxisVelocityLimit(m_mpgAxis);
    // The negated comparison also refuses a limit that is not a number.
    if (!(velocity >= 1e-7)) {
        qCWarning(lcEngine) << "Can't start MPG on Axis:" << m_mpgAxis << "because axis maxVel =" << velocity;
        return ActError::ZeroVelocity;
    }
    if (!d->getAxisEnable(m_mpgAxis)) {
        qCWarning(lcEngine) << "Can't start MPG on Axis:" << m_mpgAxis << "because axis is disabled";
        return ActError::AxisNotEnabled;
    }
    // The converted value serves for the minimum test alone; the device receives the increment as
    // it was requested. Zero, negative and non-numeric increments fail the test too.
    const double increment = axisDegToRad(m_mpgAxis, m_mpgIncrement);
    if (!(increment >= kMinMpgIncrement)) {
        qCWarning(lcEngine) << "Can't start MPG on Axis:" << m_mpgAxis << "beacouse increment is under minimum";
        return ActError::MpgIncrementTooSmall;
    }
    setState_SLOT(MPG);
    Q_EMIT d->startMPG_SIG(m_mpgAxis, m_mpgIncrement, velocity);
    return ActError::Ok;
}

void Engine::stopMPG(const StopActSource &)
{
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->stopMPG_SIG(m_mpgStopAxis);
    // The state may already have moved on, for example to EStop, and must then not be put back to
    // Idle.
    if (m_state == MPG)
        setState_SLOT(Idle);
}

// ---- homing

int Engine::executeHomingOnAllAxes_SLOT(ActSource source)
{
    if (isThcOn()) {
        Q_EMIT warning_SIG(tr("Can't homing when THC is on"));
        return 0;
    }
    if (!m_deviceDelegat || !m_actManager || m_stopping || m_stopped)
        return 0;
    DeviceDelegat *d = m_deviceDelegat;
    const int axes = d->getAxesCount();
    // Holds just the enabled axes marked for homing with all. The requests of the other axes are
    // neither set nor cleared here.
    QList<QPair<int, bool>> requests;
    for (int axis = 0; axis < axes; ++axis) {
        if (d->getAxisEnable(axis) && d->getAxisHomeWithAll(axis))
            requests.append(qMakePair(axis, true));
    }
    if (!setHomeRequests(requests))
        return int(ActError::OtherError);
    return int(m_actManager->startAct_SLOT(ActId(ActType::homing), source));
}

int Engine::executeHomingOnAxis_SLOT(int axis, ActSource source)
{
    if (isThcOn()) {
        Q_EMIT warning_SIG(tr("Can't homing when THC is on"));
        return 0;
    }
    if (!m_deviceDelegat || !m_actManager || m_stopping || m_stopped)
        return 0;
    DeviceDelegat *d = m_deviceDelegat;
    const int axes = d->getAxesCount();
    // Each axis gets an entry, so requests left over for other axes are cleared. With three axes
    // and axis 1 asked for and eligible, the list is 0 false, 1 true, 2 false.
    QList<QPair<int, bool>> requests;
    for (int n = 0; n < axes; ++n)
        requests.append(qMakePair(n, n == axis && d->getAxisEnable(n) && d->getAxisHomeWithAll(n)));
    if (!setHomeRequests(requests))
        return int(ActError::OtherError);
    return int(m_actManager->startAct_SLOT(ActId(ActType::homing), source));
}

bool Engine::setHomeRequests(const QList<QPair<int, bool>> &requests)
{
    // The device model keeps the home requests in its own thread, and the homing's first step
    // reads them back through the facade. Started before that thread has taken them, the homing
    // would find no request and end at once as though every axis were homed: so it starts only
    // once the facade shows them. The device thread never waits for the engine's, so this wait
    // cannot lock; its bound only keeps a stuck device model from holding the engine for ever,
    // and then the homing is refused rather than reported done.
    constexpr int kTakeRequestsMs = 10000;
    DeviceDelegat *d = m_deviceDelegat;
    // The requests all go out before the first check, so the device thread can take them together;
    // an empty list counts as taken at once.
    for (const auto &r : requests)
        Q_EMIT d->setAxisHomeReq_SIG(r.first, r.second);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Each round reads all requests afresh, and one that does not match yet is enough to wait
        // another round.
        bool taken = true;
        for (const auto &r : requests)
            taken = taken && d->getAxisHomeReq(r.first) == r.second;
        if (taken)
            return true;
        if (clock.elapsed() > kTakeRequestsMs)
            break;
        // Sleeps without processing events, so no other slot of the engine's thread can run
        // between sending the requests and starting the homing.
        QThread::msleep(1);
    }
    qCWarning(lcEngine) << "Homing not started: the device model did not take the home requests";
    Q_EMIT warning_SIG(tr("Homing not started: the device did not take the home requests"));
    return false;
}

// Starts a homing on behalf of a numbered requester; a negative axis means all axes. The requester
// is answered here if the homing does not start, and otherwise by answerHomingRequest.
void Engine::executeHomingRequest_SLOT(int axis, int number, ActSource source)
{
    if (m_homingRequestNr >= 0 || m_state == Homing) {
        // Another homing runs: its requester keeps its answer.
        Q_EMIT homingRequestFinished_SIG(number, EngineError::DeviceInHoming);
        return;
    }
    // The number is kept only for a homing that has started: the stop of a refused homing act
    // reports "homing finished" too, and that must not pass for success.
    const int result = axis < 0 ? executeHomingOnAllAxes_SLOT(source) : executeHomingOnAxis_SLOT(axis, source);
    // Both tests are needed: the homing slots also return early without starting anything, and the
    // state shows that the homing is really running.
    if (result == int(ActError::Ok) && m_state == Homing) {
        m_homingRequestNr = number;
        return;
    }
    // From here on no homing has started, so NoError must not reach the requester. A stopped
    // engine is reported first, then E-stop, and a result that still reads as NoError becomes
    // ThcOn or OtherFailure.
    EngineError::Code code = engineCodeOf(ActError::Code(result));
    if (m_stopping || m_stopped)
        code = EngineError::FunctionStopped;
    else if (m_state == EStop)
        code = EngineError::DeviceInEStop;
    else if (code == EngineError::NoError && isThcOn())
        code = EngineError::ThcOn;
    else if (code == EngineError::NoError)
        code = EngineError::OtherFailure;
    Q_EMIT homingRequestFinished_SIG(number, code);
}

void Engine::answerHomingRequest(EngineError::Code code)
{
    const int number = m_homingRequestNr;
    if (number < 0)
        return;
    // Cleared before the signal, so a listener called directly can ask for the next homing at
    // once, and a second end of the same homing answers nobody.
    m_homingRequestNr = -1;
    Q_EMIT homingRequestFinished_SIG(number, code);
}

void Engine::axisHomeComplete_SLOT(int axis, bool success)
{
    qCDebug(lcEngine) << Q_FUNC_INFO << axis << success;
    if (!m_deviceDelegat)
        return;
    Q_EMIT m_deviceDelegat->setAxisExtRefSrc_SIG(axis);
    // The axis has had its turn, so its request is withdrawn whether or not it succeeded.
    if (axis < m_deviceDelegat->getAxesCount())
        Q_EMIT m_deviceDelegat->setAxisHomeReq_SIG(axis, false);
    // A failed homing leaves the axis position unreliable, so the engine falls back to the E-stop
    // state.
    if (!success)
        resetToEstopState();
}

void Engine::stopHoming(const StopActSource &stopSource)
{
    if (m_stopped)
        return;
    stopTrajectoryManager(stopSource);
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->stopHoming_SIG();
    // Goes out for a stopped homing too, and through the connection made in connectManualMotion
    // releases the waiting requester.
    Q_EMIT homingFinished_SIG();
}

// ---- parallel moves

void Engine::setParallelMoveParams_SLOT(int axis, double pos, double vel)
{
    // An axis outside 0 to 5 is dropped without an answer; numbered requests are tested for this
    // before they come here.
    if (axis < 0 || axis >= kAxisSlots)
        return;
    m_parallelMoveTargets.at(axis) = pos;
    m_parallelMoveVelocities.at(axis) = vel;
}

void Engine::startParallelMoveRequest_SLOT(int axis, double pos, double vel, int number, ActSource source)
{
    if (axis < 0 || axis >= kAxisSlots) {
        Q_EMIT parallelMoveFinished_SIG(number, axis, EngineError::InvalidAxisNumber);
        return;
    }
    if (m_stopping || m_stopped || !m_actManager) {
        Q_EMIT parallelMoveFinished_SIG(number, axis, EngineError::FunctionStopped);
        return;
    }
    if (m_state == EStop) {
        Q_EMIT parallelMoveFinished_SIG(number, axis, EngineError::DeviceInEStop);
        return;
    }
    // A value of zero or more means that a requester is waiting. Overwriting it would leave that
    // one without an answer, and new parameters must not replace those of the move in progress.
    if (m_parallelMoveRequestNr[axis] >= 0) {
        // The axis' move already has a requester waiting for its end.
        Q_EMIT parallelMoveFinished_SIG(number, axis, EngineError::AxisMoving);
        return;
    }
    setParallelMoveParams_SLOT(axis, pos, vel);
    // The requester is kept from here on. A start the engine refuses is answered with its reason
    // in startParallelMove, before the act manager's stop of the refused act (which reaches the
    // requester's script too) and without the "Function stopped" of that stop; a start the act
    // manager refuses before that is answered here.
    m_parallelMoveRequestNr[axis] = number;
    const ActError::Code result = m_actManager->startAct_SLOT(ActId(ActType::parallelMove, axis), source);
    // startParallelMove may have answered and cleared the number already; comparing it keeps this
    // requester from getting two answers.
    if (result != ActError::Ok && m_parallelMoveRequestNr[axis] == number) {
        m_parallelMoveRequestNr[axis] = -1;
        Q_EMIT parallelMoveFinished_SIG(number, axis, parallelMoveRefusal(result, m_state == EStop));
    }
}

// Checks the stored target and velocity and sends the move. The checks sit in a lambda so that
// each refusal passes through the one place below that answers the numbered requester.
ActError::Code Engine::startParallelMove(int axis)
{
    const auto start = [this, axis]() -> ActError::Code {
        if (m_state == EStop)
            return ActError::DeviceInEstop;
        DeviceDelegat *d = m_deviceDelegat;
        if (!d || axis < 0 || axis >= d->getAxesCount() || axis >= kAxisSlots)
            return ActError::ParallelMoveConditionsFailed;
        const double target = m_parallelMoveTargets.value(axis);
        const double velocity = m_parallelMoveVelocities.value(axis);
        // NaN and infinities never reach the controller.
        if (!std::isfinite(target) || !std::isfinite(velocity) || !(velocity > 0.0) || int(d->getCtrlState()) != 3)
            return ActError::ParallelMoveConditionsFailed;
        // With soft limits in force the axis must be homed and the target must lie within them,
        // ends included: for limits of -10 and 200, a target of 200 passes and 200.5 is refused.
        if (!d->getDisableAllSoftLimits() && d->getAxisPosLimitEnable(axis)
            && (d->getAxisHomingStatus(axis) == hsNotHomed || target < d->getAxisPosLimitMinus(axis)
                || target > d->getAxisPosLimitPlus(axis)))
            return ActError::ParallelMoveConditionsFailed;
        if (d->getAxisUseExtPoints(axis) || d->isParallelMoving(axis))
            return ActError::ParallelMoveConditionsFailed;
        Q_EMIT d->executeParalelMove_SIG(axis, target, velocity);
        return ActError::Ok;
    };
    const ActError::Code result = start();
    // A move started without a number has no requester to answer, and the result then goes back to
    // the act manager alone. The range test protects the table, since the lambda also refuses bad
    // axis numbers.
    if (result != ActError::Ok && axis >= 0 && axis < kAxisSlots && m_parallelMoveRequestNr[axis] >= 0) {
        const int number = m_parallelMoveRequestNr[axis];
        m_parallelMoveRequestNr[axis] = -1;
        Q_EMIT parallelMoveFinished_SIG(number, axis, parallelMoveRefusal(result, m_state == EStop));
    }
    return result;
}

// Reports the end of a move in two ways: to all listeners by axis, and to the numbered requester
// if there is one.
void Engine::parallelMovingComplete_SLOT(int axis)
{
    Q_EMIT parallelMovingComplete_SIG(axis, EngineError::NoError);
    if (axis >= 0 && axis < kAxisSlots && m_parallelMoveRequestNr[axis] >= 0) {
        const int number = m_parallelMoveRequestNr[axis];
        m_parallelMoveRequestNr[axis] = -1;
        Q_EMIT parallelMoveFinished_SIG(number, axis, EngineError::NoError);
    }
    // Told last, when the number is already cleared, so a stop that follows from it cannot answer
    // the same request with FunctionStopped.
    if (m_actManager)
        m_actManager->finished_SLOT(ActId(ActType::parallelMove, axis));
}

// Ends a move early. The engine does not wait for the device to come to rest before it reports
// FunctionStopped.
void Engine::stopParallelMove(int axis)
{
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->stopParallelMoving_SIG(axis);
    Q_EMIT parallelMovingComplete_SIG(axis, EngineError::FunctionStopped);
    if (axis >= 0 && axis < kAxisSlots && m_parallelMoveRequestNr[axis] >= 0) {
        const int number = m_parallelMoveRequestNr[axis];
        m_parallelMoveRequestNr[axis] = -1;
        Q_EMIT parallelMoveFinished_SIG(number, axis, EngineError::FunctionStopped);
    }
}

// ---- autotuning

void Engine::setAutotuningParams_SLOT(int axis, double stiffness, double motionDist)
{
    // The controller is never asked to tune with a value that is no number.
    if (axis < 0 || axis >= kAxisSlots || !std::isfinite(stiffness) || !std::isfinite(motionDist))
        return;
    // The two values are stored together or not at all, so a rejected call leaves the axis with
    // its earlier pair.
    m_autotuningStiffness.at(axis) = stiffness;
    m_autotuningMotionDist.at(axis) = motionDist;
}

// A failed tuning puts the engine into the E-stop state before the act is closed; the act is
// closed in both cases, so it does not stay running.
void Engine::autotuningComplete_SLOT(int axis, bool success)
{
    if (!success)
        resetToEstopState();
    if (m_actManager)
        m_actManager->finished_SLOT(ActId(ActType::autotuning, axis));
}

void Engine::stopAutotuning(int axis)
{
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->stopAutotuningAxis_SIG(axis);
}

void Engine::grindInSafeArea_SLOT(double minDist)
{
    // The distance is shown with six significant digits, so 12.3456789 appears as 12.3457.
    Q_EMIT warning_SIG(tr("Grinding wheel in safe area. Axis X position has to be over: ")
                       + QString::number(minDist, 'g', 6));
}

// ---- probing

void Engine::setProbingParams_SLOT(Vector6 target, int probeNr)
{
    // Nothing is checked here; startProbing tests the target and the probe number when it runs.
    m_probingTarget = target;
    m_probeNumber = probeNr;
}

bool Engine::isProbeSuccessful() const
{
    return getProbeResult();
}

// Returns the first reason that forbids a probing move, or NoError. It changes nothing, so it can
// also be asked ahead of a move. The order of the tests decides which reason is given when several
// apply.
EngineError::Code Engine::checkProbingConditions(const QVector<double> &positions, int probeNr, double velocity) const
{
    if (positions.size() != 6)
        return EngineError::SixPositionsRequired;
    for (double p : positions) {
        // A coordinate that is NaN or infinite can lie within no limit, so it is reported as one
        // outside.
        if (!std::isfinite(p))
            return EngineError::OutsideSoftLimit;
    }
    if (probeNr < 0 || probeNr > 3)
        return EngineError::WrongProbeNumber;
    if (!(velocity > 1e-6) || !std::isfinite(velocity))
        return EngineError::VelocityNotPositive;
    if (m_stopped || !m_ioSignalManager)
        return EngineError::NoDevice;
    IOSignalInfo probe;
    // Tells two failures apart: no signal for this probe at all, and a signal that has no pin
    // assigned.
    bool found = false;
    for (const IOSignalInfo &signal : m_ioSignalManager->getAllIOSignals()) {
        const IOSignalDescriptor desc = signal.getDescriptor();
        if (desc.getFunctionId() == iofnProbe && desc.getIndex() == probeNr) {
            found = true;
            // The search goes on past unassigned entries, so a later assigned one for the same
            // probe is still found.
            if (signal.isAssigned()) {
                probe = signal;
                break;
            }
        }
    }
    if (found && probe.isNull())
        return EngineError::IOSignalNotAssigned;
    const EngineState state = m_state;
    // An MDI state that the operator did not open, entered from E-stop, still counts as E-stop.
    if (state == EStop || (state == MDI && !m_operatorMdi && m_stateBeforeMdi == EStop))
        return EngineError::DeviceInEStop;
    if (!found)
        return EngineError::NoSuchSignal;
    // The pin value is compared with the inversion: pin 1 on a normal input and pin 0 on an
    // inverted one both mean that the probe is already triggered, and then a move could not detect
    // a contact.
    const bool on = m_ioSignalManager->getIOPinValue(probe.getPin()).toInt() == 1;
    if (on != probe.isInverted())
        return EngineError::ProbeSignalOn;
    return EngineError::NoError;
}

// Runs a whole probing move and returns when it has ended. It blocks its caller but keeps events
// flowing through local loops, so stops and E-stops arrive meanwhile and the act's state must be
// asked again after each wait.
ActError::Code Engine::startProbing()
{
    if (m_stopped)
        return ActError::Ok;
    DeviceDelegat *d = m_deviceDelegat;
    ActManager *acts = m_actManager;
    if (!d || !acts)
        return ActError::ProbingConditionsFailed;
    const ActId probing(ActType::probing);
    // A lambda and not a stored flag, because the answer can change whenever events are processed.
    auto running = [acts, probing] {
        return acts->getActState(probing) == ActState::Run;
    };
    QVector<double> positions(6);
    for (int k = 0; k < 6; ++k)
        positions[k] = m_probingTarget.value(k);
    // The target stands in as the probe position and success is false until the move ends, so no
    // result of an earlier probing remains visible.
    if (m_params) {
        m_params->setProbeAbsPos(m_probingTarget);
        m_params->setProbeProgPos(m_params->refToProg(m_probingTarget));
        m_params->setProbeSuccess(false);
    }

    // The device model confirms the new probe input at once; the wait is bounded all the same.
    {
        QEventLoop loop;
        bool confirmed = false;
        // Connected before the request is sent, so that an immediate confirmation is not lost.
        // Queued delivery lets quit run inside exec; a quit before exec would have no effect.
        const auto c = connect(
                d, &DeviceDelegat::probeInputChanged_SIG, &loop,
                [&loop, &confirmed](int) {
                    confirmed = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        // Bound to the loop, so the timer does nothing once the loop is gone. After a timeout the
        // code goes on to the same checks as after a confirmation.
        QTimer::singleShot(kProbeInputWaitMs, &loop, &QEventLoop::quit);
        Q_EMIT d->setProbeInputIndex_SIG(m_probeNumber);
        if (!confirmed)
            loop.exec();
        disconnect(c);
    }
    // The act may have been stopped while the loop processed events, and then no move may be sent.
    if (!running())
        return ActError::ProbingConditionsFailed;
    // Checked after the probe input has been selected and as late as possible, since signals and
    // state may have changed during the wait.
    if (checkProbingConditions(positions, m_probeNumber, d->getProbingVelocity()) != EngineError::NoError)
        return ActError::ProbingConditionsFailed;

    // The move ends with the device's report; a stop of the act, E-stop or a lost connection
    // ends the wait too.
    {
        QEventLoop loop;
        bool finished = false;
        const auto c = connect(
                d, &DeviceDelegat::probingFinished_SIG, &loop,
                [&loop, &finished]() {
                    finished = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        // These two connections end the wait when no report from the device is going to come; they
        // leave finished false, which tells the code below that the move did not complete.
        const auto s = connect(acts, &ActManager::actStateChanged_SIG, &loop, [&loop, probing](ActId id, ActState st) {
            if (id == probing && st != ActState::Run)
                loop.quit();
        });
        const auto e = connect(this, &Engine::stateChanged_SIG, &loop, [&loop](EngineState st) {
            if (st == EStop)
                loop.quit();
        });
        // Asked once more with the connections in place, so a stop before this point is caught
        // here and a later one by the handlers.
        if (!running()) {
            disconnect(c);
            disconnect(s);
            disconnect(e);
            return ActError::ActionStopped;
        }
        Q_EMIT d->executeProbing_SIG(positions);
        // Sending the move can itself lead to a stop or an E-stop. A quit from that moment would
        // be lost, so the loop is entered only if there is still something to wait for.
        if (!finished && running() && m_state != EStop)
            loop.exec();
        disconnect(c);
        disconnect(s);
        disconnect(e);
        // After an E-stop without a report the device is told to give up the move as well.
        if (!finished && m_state == EStop)
            Q_EMIT d->stopProbing_SIG();
    }

    const QVector<double> probed = d->getProbingPosition();
    Vector6 at;
    // If the device returns fewer than six values, the rest keep the defaults of Vector6, and
    // extra values are ignored.
    for (int k = 0; k < 6 && k < probed.size(); ++k)
        at.at(k) = probed.at(k);
    if (m_params) {
        // Replaces the provisional target with the position reached, also after a stopped move, so
        // the parameters show where the device reports the probing ended.
        m_params->setProbeAbsPos(at);
        m_params->setProbeProgPos(m_params->refToProg(at));
        m_params->setProbeSuccess(d->getProbingResult());
    }
    ActError::Code result = running() ? ActError::Ok : ActError::ActionStopped;
    // The trajectory manager is told in the stopped case too, since it would otherwise keep
    // waiting for this segment; which slot is called depends on whether a program or an MDI line
    // is running.
    if (!m_stopped && m_trajectoryManager) {
        if (m_state == Trajectory)
            m_trajectoryManager->pathMacroSegmentFinished_SLOT();
        else if (m_state == MDI)
            m_trajectoryManager->mdiMacroSegmentFinished_SLOT();
    }
    // The calls above may have stopped the act, so an Ok from before them is no longer enough.
    if (!running())
        result = ActError::ActionStopped;
    // Only an act that is still running is reported as finished; a stopped one has already been
    // closed by its stop.
    if (result == ActError::Ok)
        acts->finished_SLOT(probing);
    return result;
}

// Passes the stop to the device without waiting. The wait in startProbing ends separately, through
// the change of the act's state or the device's report.
void Engine::stopProbing(const StopActSource &)
{
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->stopProbing_SIG();
}
