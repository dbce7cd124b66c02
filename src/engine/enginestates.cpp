#include "engine/actmanager.h"
#include "engine/engine.h"
#include "engine/enginelog.h"

#include "config/configuration.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "machine/iosignalmanager.h"
#include "machine/spindle.h"
#include "params/params.h"
#include "thc/thccontroller.h"

#include <QEventLoop>
#include <QTimer>

namespace {

StopActSource engineStop(ActStopReason reason)
{
    return StopActSource(ActSource(ActSourceType::engine, 0), ActSource(ActSourceType::none, 0), reason);
}

constexpr int kCtrlEnabled = 3;
constexpr int kEnableWaitMs = 5000;

// Disabled or in fault: the controller's answer to a disable. From there it reaches the enabled
// state only through an enable sent later; the steps of an enable's sequence (Prepare, Init)
// are no answer, that sequence may still end enabled before the disable takes effect.
bool ctrlAtRest(ZerbinCtrlState state)
{
    return state == zcsDisabled || state == zcsFault;
}

} // namespace

void Engine::setState_SLOT(EngineState value)
{
    if (m_stopped)
        return;
    const EngineState old = m_state;
    ActManager *acts = m_actManager;
    const bool enteringEstop = value == EStop && old != EStop;
    if (enteringEstop) {
        // E-stop first: the controller is disabled at once, before a jog step or the handwheel
        // is brought to rest, and their stops see the E-stop instead of passing through Idle.
        m_state = EStop;
        requestCtrlEnable(false);
    }
    // Acts that end with the state are reported while the engine still shows the old state
    // (outside an E-stop).
    if (old == Homing) {
        if (value == Idle) {
            if (acts)
                acts->finished_SLOT(ActId(ActType::homing));
        } else if (acts) {
            acts->stopAct_SLOT(engineStop(ActStopReason::homingError));
        }
        if (value != Homing)
            Q_EMIT homingFinished_SIG();
    }
    if (old == MPG && acts) {
        if (value == Idle)
            acts->finished_SLOT(ActId(ActType::mpg));
        else
            acts->stopAct_SLOT(engineStop(ActStopReason::mpgError));
    }
    if (old == JOG) {
        if (acts) {
            if (value == Idle)
                acts->finished_SLOT(ActId(ActType::jogStep));
            else
                acts->stopAct_SLOT(engineStop(ActStopReason::jogStepError));
        }
        restoreJogStepModalState();
        if (value == Idle)
            Q_EMIT longOperationFinished_SIG();
    }

    bool changed;
    if (value == Trajectory || value == JOG) {
        Q_EMIT longOperationStarted_SIG();
        changed = value != m_state;
    } else if (enteringEstop) {
        changed = true;
        Q_EMIT longOperationFinished_SIG();
    } else {
        changed = value != m_state;
    }
    qCDebug(lcEngine).noquote() << "state change, old:" << engineStateName(old) << "new:" << engineStateName(value);
    trace(Q_FUNC_INFO, QStringLiteral("state change"),
          QStringLiteral("old: ") + engineStateName(old) + QStringLiteral(", new: ") + engineStateName(value));
    m_state = value;

    if (changed && acts) {
        if (value == EStop)
            acts->stopAct_SLOT(engineStop(ActStopReason::engineStateChangedToEstop));
        if (old == MDI)
            acts->stopAct_SLOT(engineStop(ActStopReason::engineStateChangedFromMdi));
        if (m_state == EStop)
            acts->stopAct_SLOT(engineStop(ActStopReason::engineStateChangedToEstop));
    }
    if (m_state != MDI)
        m_stateBeforeMdi = EngineState(m_state);
    if (changed)
        Q_EMIT stateChanged_SIG(m_state);
}

void Engine::restoreJogStepModalState()
{
    // The jog step (its own work) saves the modal state it changes; until it does, the saved
    // values are the store's own, so putting them back changes nothing.
    if (!m_params || !m_jogStepModalSaved)
        return;
    m_params->setDistanceMode(m_savedIncrementalMode);
    m_params->setUnits(m_savedUnits);
    m_params->setG68Active(m_savedRotationActive);
}

bool Engine::resetToEstopState()
{
    if (m_stopped)
        return false;
    if (m_deviceDelegat) {
        Q_EMIT m_deviceDelegat->spindleOff_SIG(Spindlex::OffImmediate);
        Q_EMIT m_deviceDelegat->floodOff_SIG();
        Q_EMIT m_deviceDelegat->mistOff_SIG();
    }
    if (m_configuration && m_configuration->getOffOutsInEstop())
        switchOutputsOff();
    setState_SLOT(EStop);
    if (m_deviceDelegat) {
        const int axes = m_deviceDelegat->getAxesCount();
        for (int axis = 0; axis < axes; ++axis)
            Q_EMIT m_deviceDelegat->setAxisHomeReq_SIG(axis, false);
    }
    return true;
}

void Engine::switchOutputsOff()
{
    if (!m_deviceDelegat)
        return;
    // Copies: the facade hands out the pins of the active modules at this moment.
    const QList<IOPinDescriptor> pins = m_deviceDelegat->getIOPins();
    for (const IOPinDescriptor &pin : pins) {
        if (pin.port.portDirection == OutputPort)
            Q_EMIT m_deviceDelegat->setIOValue_SIG(pin, IOPinVal(int32_t(0)));
    }
}

void Engine::offOutsInEstopChanged_SLOT(bool on)
{
    if (!on || m_stopped)
        return;
    const EngineState state = m_state;
    if (state == EStop || (state == MDI && m_stateBeforeMdi == EStop))
        switchOutputsOff();
}

ZerbinCtrlState Engine::getCtrlState() const
{
    return m_deviceDelegat ? m_deviceDelegat->getCtrlState() : ZerbinCtrlState(1);
}

bool Engine::isEStopSignalAssigned() const
{
    return m_ioSignalManager && m_ioSignalManager->isEStopSignalAssigned();
}

bool Engine::isEStopActive() const
{
    return m_ioSignalManager && m_ioSignalManager->isEStopActive();
}

EngineError::Code Engine::checkLeaveEstop() const
{
    if (!isConnected())
        return EngineError::NoDevice;
    if (!isEStopSignalAssigned())
        return EngineError::EStopSignalNotSet;
    if (isEStopActive())
        return EngineError::EStopSignalActive;
    return EngineError::NoError;
}

void Engine::endEnableWaitForEstop()
{
    if (m_stopped)
        return;
    ++m_estopCount;
    if (m_enableWait) {
        // The machine is still in E-stop to the engine while an enable waits for the controller's
        // report, so the E-stop's own steps would not disable the controller that the enable has
        // reached or is about to: the disable goes out now and the enable fails.
        requestCtrlEnable(false);
        m_enableWait->quit();
    }
}

void Engine::setEstopState_SLOT(bool on)
{
    if (on) {
        endEnableWaitForEstop();
        resetToEstopState();
        return;
    }
    resetToIdle_SLOT();
}

void Engine::resetToIdle_SLOT()
{
    if (m_stopping)
        return;
    const EngineError::Code code = checkLeaveEstop();
    if (code != EngineError::NoError) {
        Q_EMIT warning_SIG(engineErrorText(code));
        return;
    }
    if (enableCtrl_SLOT(true))
        setState_SLOT(Idle);
}

void Engine::toggleEstopState_SLOT()
{
    if (!isConnected()) {
        Q_EMIT warning_SIG(tr("Device disconnected."));
        return;
    }
    // While an enable waits for the controller the engine is still in E-stop, but the operator
    // has just asked to leave it: a second press means E-stop, not a second enable.
    setEstopState_SLOT(m_enableWait || m_state != EStop);
}

void Engine::setZerbinEnable_SLOT(bool enable)
{
    EngineError::Code r = EngineError::NoError;
    if (enable && m_stopping) {
        r = EngineError::FunctionStopped;
    } else if (enable) {
        if (m_state == EStop) {
            r = checkLeaveEstop();
            if (r == EngineError::NoError) {
                if (enableCtrl_SLOT(true))
                    setState_SLOT(Idle);
                else
                    r = EngineError::EnableControllerProblem;
            }
        }
    } else if (m_state != EStop) {
        resetToEstopState();
    }
    Q_EMIT setZerbinEnableRes_SIG(r);
}

bool Engine::enableCtrl_SLOT(bool enable)
{
    if (m_enablingCtrl && enable)
        return false;
    m_enablingCtrl = true;
    bool result = true;
    // An enabled report that came before a disable the controller has not carried out yet (the
    // engine's E-stop, a new connection's own) is no answer: the controller passes through its
    // disabled state before this enable takes effect, and only an enabled report after that
    // answers it.
    const bool alreadyEnabled = getCtrlState() == kCtrlEnabled && !m_ctrlDisableUnconfirmed;
    if (!enable || alreadyEnabled) {
        requestCtrlEnable(enable);
        // Already enabled: the engine takes the enabled state as its own, so a later drop of
        // the controller resets it like after its own enable.
        if (enable)
            m_ctrlEnabled = true;
    } else {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // Work queued to this thread (a script act of the screen set-up, for one) can run nested
        // inside this loop and hold it past the time bound: the loop then returns only after
        // both the report and the timeout were delivered. Whichever came first decides, so an
        // enable the controller reported is never taken back by a late timeout.
        bool decided = false;
        const quint64 estopsBefore = m_estopCount;
        const QMetaObject::Connection timeout = connect(
                &timer, &QTimer::timeout, &loop,
                [&] {
                    if (decided)
                        return;
                    decided = true;
                    result = false;
                    Q_EMIT warning_SIG(tr("Can't enable. Check configuration."));
                    requestCtrlEnable(false);
                    loop.quit();
                },
                Qt::QueuedConnection);
        QMetaObject::Connection reported;
        if (m_deviceDelegat)
            reported = connect(
                    m_deviceDelegat, &DeviceDelegat::ctrlStateChanged_SIG, &loop,
                    [&](ZerbinCtrlState state) {
                        noteCtrlReport(state);
                        if (state != kCtrlEnabled || decided || m_ctrlDisableUnconfirmed
                            || m_estopCount != estopsBefore)
                            return;
                        decided = true;
                        timer.stop();
                        m_ctrlEnabled = true;
                        if (THCController *thc = getThcController())
                            Q_EMIT thc->setZerbinIsEnable_SIG(true);
                        if (!m_stopped && m_pythonActions)
                            pythonActionRunner()->runCtrlEnableScripts();
                        loop.quit();
                    },
                    Qt::QueuedConnection);
        if (m_deviceDelegat)
            Q_EMIT m_deviceDelegat->enableCtrl_SIG(true);
        timer.start(kEnableWaitMs);
        m_enableWait = &loop;
        loop.exec();
        m_enableWait = nullptr;
        disconnect(timeout);
        disconnect(reported);
        timer.stop();
        // An E-stop inside the wait wins, also over a report that came just before it: the
        // E-stop has sent the disable, and the engine stays in E-stop.
        if (m_estopCount != estopsBefore)
            result = false;
    }
    m_enablingCtrl = false;
    return result;
}

void Engine::requestCtrlEnable(bool enable)
{
    if (!enable) {
        m_ctrlDisableUnconfirmed = true;
        m_ctrlDisableAnswered = false;
    }
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->enableCtrl_SIG(enable);
}

void Engine::ctrlDisableAnswered_SLOT(ZerbinCtrlState state)
{
    if (!m_ctrlDisableUnconfirmed)
        return;
    if (ctrlAtRest(state))
        m_ctrlDisableUnconfirmed = false;
    else
        m_ctrlDisableAnswered = true;
}

void Engine::noteCtrlReport(ZerbinCtrlState state)
{
    if (m_ctrlDisableAnswered && ctrlAtRest(state))
        m_ctrlDisableUnconfirmed = false;
}

void Engine::ctrlStateChanged_SLOT(ZerbinCtrlState state)
{
    noteCtrlReport(state);
    if (m_ctrlEnabled && state != kCtrlEnabled) {
        resetToEstopState();
        m_ctrlEnabled = false;
        if (THCController *thc = getThcController())
            Q_EMIT thc->setZerbinIsEnable_SIG(false);
        if (!m_stopped && m_pythonActions)
            pythonActionRunner()->runCtrlDisableScripts();
        return;
    }
    if (state != kCtrlEnabled || !m_deviceDelegat || !m_actManager || m_stopping)
        return;
    if (m_deviceDelegat->isMPGEnabled() && m_deviceDelegat->getMPGSelectedAxis() >= 0
        && m_deviceDelegat->getMPGSelectedIncrement() >= 0) {
        m_mpgIncrement = m_deviceDelegat->getMPGIncrementValue();
        m_actManager->startAct_SLOT(ActId(ActType::mpg), ActSource(ActSourceType::mpgController, 0));
    }
}

// ---------------------------------------------------------------- emergencies

QString Engine::moduleTypeName(SysModuleType type)
{
    switch (type) {
    case SysModuleIP:
        return QStringLiteral("Zerbin/IP");
    case SysModuleIO:
        return QStringLiteral("Zerbin-IO");
    case SysModuleMPG:
        return QStringLiteral("Zerbin-MPG");
    case SysModuleENC:
        return QStringLiteral("Zerbin-ENC");
    case SysModuleTST:
        return QStringLiteral("Zerbin-TST");
    case SysModuleDRV:
        return QStringLiteral("Vantrel");
    }
    return QStringLiteral("unknown?");
}

QString Engine::motionKitText(const MotionKitDescriptor &kit)
{
    return QStringLiteral(" mod: ") + moduleTypeName(kit.module.moduleType) + QString::number(kit.module.moduleIndex)
           + QStringLiteral(" mk index: ") + QString::number(kit.mkNr);
}

QString Engine::trajProbingStateName(TrajProbingState state)
{
    static const char *const names[] = {"trajProbeIdle",
                                        "trajProbeRun",
                                        "trajProbeDeceleration",
                                        "trajProbeWaitForSync",
                                        "trajProbeFinishOnTrajSync",
                                        "trajProbeError"};
    const int i = int(state);
    return i >= 0 && i < 6 ? QString::fromLatin1(names[i]) : QStringLiteral("unknown!");
}

QString Engine::trajProbingErrorName(TrajProbingError error)
{
    static const char *const names[]
            = {"tperrNone", "tperrSignalActive", "tperrWrongState", "tperrAxisNoMotionKit", "tperrTrajBuffLevelLow"};
    const int i = int(error);
    return i >= 0 && i < 5 ? QString::fromLatin1(names[i]) : QStringLiteral("unknown");
}

void Engine::emergency(const QString &message, bool dump)
{
    if (dump)
        Q_EMIT makePointsDbgFile_SIG(message);
    Q_EMIT warning_SIG(message);
    endEnableWaitForEstop();
    resetToEstopState();
}

void Engine::emcyEStop_SLOT()
{
    emergency(QStringLiteral("EMG: estop"), false);
}

void Engine::emcyDisconnected_SLOT()
{
    emergency(QStringLiteral("EMG: Previous connection interrupted"), false);
}

void Engine::emcySpindleFault_SLOT()
{
    emergency(QStringLiteral("EMG: spindle fault"), false);
}

void Engine::emcyPSupplyFault_SLOT()
{
    emergency(tr("EMG: power supply fault"), true);
}

void Engine::emcyDrvFault_SLOT(MotionKitDescriptor mkDesc)
{
    emergency(tr("EMG: driver fault") + motionKitText(mkDesc), true);
}

void Engine::emcyMKitFdbFault_SLOT(MotionKitDescriptor mkDesc)
{
    emergency(tr("EMG: feedback fault") + motionKitText(mkDesc), true);
}

void Engine::emcyMKitOutFault_SLOT(MotionKitDescriptor mkDesc)
{
    emergency(tr("EMG: output fault") + motionKitText(mkDesc), true);
}

void Engine::emcyMKitVelError_SLOT(MotionKitDescriptor mkDesc)
{
    const QString message = tr("EMG: mkit velocity error") + motionKitText(mkDesc);
    qCCritical(lcEngine).noquote() << message;
    emergency(message, true);
}

void Engine::emcyPidFault_SLOT(MotionKitDescriptor mkDesc, double followingError)
{
    const QString message = tr("EMG: pid fault") + motionKitText(mkDesc) + QStringLiteral(" error: ")
                            + QString::number(followingError, 'g', 6);
    qCCritical(lcEngine).noquote() << message;
    emergency(message, true);
}

void Engine::emcyHwLimit_SLOT(IOSignalDescriptor sigDesc)
{
    QString kit;
    if (const auto *owner = dynamic_cast<const MotionKitDescriptor *>(sigDesc.getOwner().get()))
        kit = motionKitText(*owner);
    emergency(tr("EMG: hw limit") + QStringLiteral(" function: ") + IOFunctionIdString::get(sigDesc.getFunctionId())
                      + kit,
              true);
}

void Engine::emcySigPortNotOperational_SLOT(IOFunctionId fnId, SysModuleType modType, int modIndex)
{
    emergency(tr("EMG: port not operational") + QStringLiteral(" function: ") + IOFunctionIdString::get(fnId)
                      + QStringLiteral(" mod: ") + moduleTypeName(modType) + QString::number(modIndex),
              false);
}

void Engine::emcyTrajProbingError_SLOT(TrajProbingState state, TrajProbingError errorType)
{
    emergency(tr("EMG: probing error") + QStringLiteral(" probing state: ") + trajProbingStateName(state)
                      + QStringLiteral(" error type: ") + trajProbingErrorName(errorType),
              false);
}

void Engine::emcyHomingError_SLOT(int axisIndex, HomingError hmError, AxisState axisState)
{
    Q_EMIT emcyHomingError_SIG(axisIndex, hmError, axisState);
    resetToEstopState();
}

// ---------------------------------------------------------------- device values

void Engine::deviceNativeUnitsChanged_SLOT(UnitType u)
{
    if (m_stopped || !m_params || u == m_params->getNativeUnits())
        return;
    m_params->setNativeUnits(u, true);
    // The path optimiser's deviations are lengths in the native unit.
    const double factor = u == UNITS_INCH ? 1.0 / 25.4 : 25.4;
    m_params->setPathOptXYZMaxDeviation(m_params->getPathOptXYZMaxDeviation() * factor);
    m_params->setPathOptABCMaxDeviation(m_params->getPathOptABCMaxDeviation() * factor);
}

void Engine::deviceRefPositionChanged_SLOT(Vector6 pos)
{
    if (m_stopped || !m_params)
        return;
    m_params->setRefPosition(pos);
}

// The device model announces a position only when it changes, and only at its next data update,
// queued behind whatever this thread is given meanwhile. A controller that stands where the new
// axes start (at 0) announces nothing at all, and the store would keep its built-in default
// (1000 on every axis): a program loaded or a run started before the first announcement would be
// planned from there, and the first point would throw the axes across the machine. So a new
// connection takes the model's positions at once, in this thread, before any load, start or
// laser point can read them, once the model has carried out what this thread asked of it before
// (the configuration's drives for the axes).
void Engine::takeDevicePositions()
{
    if (m_stopped || !m_params || !m_deviceDelegat)
        return;
    if (m_device && m_device->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(
                m_device, [] {}, Qt::BlockingQueuedConnection);
    Vector6 pos;
    const int n = std::min(m_deviceDelegat->getAxesCount(), 6);
    for (int i = 0; i < n; ++i)
        pos.at(i) = m_deviceDelegat->getAxisRefPosition(i);
    m_params->setRefPosition(pos);
}
