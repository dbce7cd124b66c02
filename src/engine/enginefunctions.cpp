// The engine as the gate of the machine's functions: spindle, coolant, output pins, the feed and
// spindle overrides and torch height control. Every switch-on and every pin write of the
// program passes the checks here; requests that someone waits for are answered with their own
// number, so two waiting scripts never take each other's answer.
#include "base/mathconstants.h"
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "config/configuration.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "device/driverx.h"
#include "engine/devicewiring.h"
#include "interpreter/interpreter.h"
#include "lasercam/coorstranslationmanager.h"
#include "machine/spindle.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "simulator/zerbinsimulator.h"
#include "tester/tester.h"
#include "thc/thccontroller.h"
#include "trajectory/testertrajmanager.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The answer of a request that nobody waits for under a number (the operator's own switches).
constexpr int kNoRequest = -1;
// One degree in radians. The two corner-angle setters below use it as the margin by which the two
// limits together must exceed a half turn.
constexpr double kOneDegree = 0.017453292519943295;
} // namespace

// Wires the numbered request signals to the slots that check and answer them, ties the waiting
// requests to E-stop and connection loss, and gives the device gate its checks. The height
// controller is connected only if a device already supplies one at the time of the call.
void Engine::connectMachineFunctions()
{
    // A queued connection has to copy its arguments by type name, so the enum is registered under
    // the name that signatures use.
    qRegisterMetaType<SPINDLE_STATE>("SPINDLE_STATE");
    // These signatures are matched as text at run time, so a changed parameter list breaks a row
    // with no more than a warning when connecting. The text also picks between the two
    // setFroSpeed_SLOT() overloads: the one with a request number is meant here.
    static const char *const requests[][2] = {
            {SIGNAL(setSpindleState_SIG(int, int)), SLOT(setSpindleState_SLOT(int, int))},
            {SIGNAL(setSpindleSpeed_SIG(int, double)), SLOT(setSpindleSpeed_SLOT(int, double))},
            {SIGNAL(setSroValue_SIG(int, int)), SLOT(setSroValue_SLOT(int, int))},
            {SIGNAL(setFloodEnable_SIG(int, bool)), SLOT(setFloodEnable_SLOT(int, bool))},
            {SIGNAL(setMistEnable_SIG(int, bool)), SLOT(setMistEnable_SLOT(int, bool))},
            {SIGNAL(setIOValue_SIG(int, IOPinDescriptor, IOPinVal)),
             SLOT(setIOValue_SLOT(int, IOPinDescriptor, IOPinVal))},
            {SIGNAL(setFroSpeed_SIG(int, int)), SLOT(setFroSpeed_SLOT(int, int))},
            {SIGNAL(setThcState_SIG(int, ThcState)), SLOT(setThcState_SLOT(int, ThcState))},
    };
    // UniqueConnection keeps a second call from delivering a request twice. The lambda connections
    // further down cannot be made unique, but a second copy of one that answers requests would
    // find the lists already emptied.
    for (const auto &r : requests)
        connect(this, r[0], this, r[1], Qt::UniqueConnection);

    // Waiting requests end with the machine: E-stop and a lost controller answer them.
    connect(this, &Engine::stateChanged_SIG, this, [this](EngineState state) {
        // The call answers the waiting torch height requests too, not just the spindle's. A
        // request left in a list would keep its caller waiting for a report that may not come
        // after an E-stop.
        if (state == EStop)
            answerSpindleRequests(EngineError::DeviceInEStop);
    });
    connect(this, &Engine::connectionLost_SIG, this, [this] { answerSpindleRequests(EngineError::NoDevice); });

    if (m_deviceGate) {
        // The gate runs the engine's checks in the engine's thread, where the settings change.
        m_deviceGate->moveToThread(&m_engineThread);
        // The first check fails once the engine is stopped or in E-stop. The second judges a
        // single pin write and takes the value by reference, so checkIOWrite() can turn it into
        // zero and still let the write pass.
        m_deviceGate->setChecks([this] { return !m_stopped && getStateBeforeMdi() != EStop; },
                                [this](const IOPinDescriptor &pin, IOPinVal &value) {
                                    return !m_stopped && checkIOWrite(pin, value) == EngineError::NoError;
                                });
    }
    // Spindle reports (the store's and the facade's), the override value and accepted pin writes
    // are rows of the connection table.
    if (THCController *thc = getThcController()) {
        // The relay is connected before the lambda that answers the requests, and Qt calls
        // connections in the order they were made. The new state is therefore passed on ahead of
        // the "finished" answers.
        connect(thc, &THCController::thcStateChanged_SIG, this, &Engine::thcStateChanged_SIG, Qt::UniqueConnection);
        connect(this, &Engine::device_setThcState_SIG, thc, &THCController::setThcState_SIG, Qt::UniqueConnection);
        // One state report answers the whole list, whatever state it carries; the numbers are not
        // matched to the state they asked for.
        connect(thc, &THCController::thcStateChanged_SIG, this, [this] {
            const QList<int> pending = m_pendingThcRequests;
            m_pendingThcRequests.clear();
            for (int number : pending)
                Q_EMIT setThcStateFinished_SIG(number, EngineError::NoError);
        });
    }
}

// Ends the waiting spindle and torch height requests with the same code, each under its own
// number. With empty lists nothing is emitted.
void Engine::answerSpindleRequests(EngineError::Code code)
{
    // The list is copied and cleared before the first signal goes out. A receiver may send a new
    // request from inside its slot; that number then lands in the fresh list and waits for its own
    // answer, and the loop's list does not change under it.
    const QList<int> pending = m_pendingSpindleRequests;
    m_pendingSpindleRequests.clear();
    for (int number : pending)
        Q_EMIT setSpindleStateFinished_SIG(number, code);
    const QList<int> thc = m_pendingThcRequests;
    m_pendingThcRequests.clear();
    for (int number : thc)
        Q_EMIT setThcStateFinished_SIG(number, code);
}

// Delivers an answer behind the events already queued for the device, so whoever receives it can
// rely on those having been handled. The function then runs in the device object's thread and not
// in the caller's, so it must capture by value.
void Engine::answerAfterDevice(const std::function<void()> &answer)
{
    // With the device's thread at rest a queued call would stay in the queue, and the request
    // would get no answer; it is answered on the spot instead.
    if (m_device && m_device->getThread()->isRunning())
        QMetaObject::invokeMethod(m_device, answer, Qt::QueuedConnection);
    else
        answer();
}

// ---- checks and reads

EngineError::Code Engine::checkSpindleStartConditions(int direction) const
{
    // E-stop is tested first, so it is the reason reported even when no device is connected.
    if (getStateBeforeMdi() == EStop)
        return EngineError::DeviceInEStop;
    DeviceDelegat *facade = m_deviceDelegat;
    if (!facade || !facade->isConnected())
        return EngineError::NoDevice;
    // Direction 1 is clockwise; any other value is read as counter-clockwise.
    const IOSignalInfo dir = direction == 1 ? facade->getSpindleCwIOSignal() : facade->getSpindleCcwIOSignal();
    const IOSignalInfo ao = facade->getSpindleAOSignal();
    if (dir.isNull() || ao.isNull())
        return EngineError::NoDevice;
    // One assigned output is enough: a spindle with just a direction relay or just an analog speed
    // output may start. Only when both are unassigned is the start refused.
    if (!dir.isAssigned() && !ao.isAssigned())
        return EngineError::IOSignalNotAssigned;
    return EngineError::NoError;
}

// Judges a pin write without performing it. The value is both input and output: callers must send
// on the value as it stands after the call, not a copy taken before.
EngineError::Code Engine::checkIOWrite(const IOPinDescriptor &pin, IOPinVal &value) const
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (!facade)
        return EngineError::NoSuchPin;
    // In E-stop with this option on, a write is not refused but becomes a zero, and the remaining
    // checks still apply to the pin. As this comes before the finiteness check, a NaN sent to an
    // analog output in E-stop passes as 0.
    if (getStateBeforeMdi() == EStop && getOffOutsInEstop())
        value = IOPinVal(int32_t(0));
    if (!facade->getIOPins().contains(pin))
        return EngineError::NoSuchPin;
    if (pin.port.portDirection == InputPort)
        return EngineError::PortIsInput;
    // A pin that is assigned to a machine signal belongs to that signal; a direct write would work
    // against the function that drives it.
    if (facade->isIOPinInUse(pin))
        return EngineError::PinAssignedToIO;
    // An analog value is a single-precision number on the wire: one that is not finite there
    // never reaches a pin.
    if (pin.port.portType == AnalogPort && !std::isfinite(value.toFloat()))
        return EngineError::InputOutOfRange;
    return EngineError::NoError;
}

// Leaves the value untouched on failure, so callers must look at the code first. A stopped engine
// is reported as an unknown pin.
EngineError::Code Engine::getIOPinValue(const IOPinDescriptor &pin, IOPinVal &value) const
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade || !facade->getIOPins().contains(pin))
        return EngineError::NoSuchPin;
    value = facade->getIOPinValue(pin);
    return EngineError::NoError;
}

// Finds the module's port of the wanted type and reads the channel as a pin number on it. A module
// without such a port gives NoSuchPort, while a channel the port does not have gives NoSuchPin
// from getIOPinValue().
EngineError::Code Engine::getEncoderIOValue(const ModuleDescriptor &module, IOPortType type, int channel,
                                            IOPinVal &value) const
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade)
        return EngineError::NoSuchPort;
    QList<IOPortDescriptor> ports;
    for (const IOPortDescriptor &port : facade->getIOPortsDescriptors()) {
        if (port.module == module && port.portType == type)
            ports << port;
    }
    if (ports.isEmpty())
        return EngineError::NoSuchPort;
    // Several matching ports are not an error: the first in the facade's order is read and the
    // ambiguity is logged.
    if (ports.size() > 1)
        qCWarning(lcEngine) << "More than one Encoder port discovered for a module";
    return getIOPinValue(IOPinDescriptor(ports.first(), channel), value);
}

EngineError::Code Engine::getEncoderIOAngle(const ModuleDescriptor &module, int channel, IOPinVal &value) const
{
    return getEncoderIOValue(module, AnglePort, channel, value);
}

EngineError::Code Engine::getEncoderIOPosition(const ModuleDescriptor &module, int channel, IOPinVal &value) const
{
    return getEncoderIOValue(module, PositionPort, channel, value);
}

EngineError::Code Engine::getEncoderIORPM(const ModuleDescriptor &module, int channel, IOPinVal &value) const
{
    return getEncoderIOValue(module, VelocityPort, channel, value);
}

// Null without a device, so the result has to be tested before use.
THCController *Engine::getThcController() const
{
    return m_device ? m_device->getDriver()->getThcController() : nullptr;
}

// A stopped engine counts as off, even if the controller still reports On.
bool Engine::isThcOn() const
{
    const THCController *thc = getThcController();
    return !m_stopped && thc && thc->getThcState() == ThcState::On;
}

// Decides whether the present motion allows torch height control to be switched on. MPG, jog and
// homing refuse it, each with its own code.
EngineError::Code Engine::checkThcMotionState() const
{
    if (!isConnected())
        return EngineError::NoDevice;
    const EngineState state = m_state;
    // An MDI command from the operator is accepted at once, whatever state it was started from.
    // Any other MDI is judged by the state that getStateBeforeMdi() returns.
    if (state == MDI && m_operatorMdi)
        return EngineError::NoError;
    switch (getStateBeforeMdi()) {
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

// ---- spindle

void Engine::setSpindleState_SLOT(int number, int state)
{
    // Every path leads to an answer under the request's number: refusals at once, accepted
    // requests later through spindleAOAchieved_SLOT() or answerSpindleRequests().
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade) {
        Q_EMIT setSpindleStateFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    // Switching off skips the start conditions, so a stop goes through in E-stop or with no output
    // assigned.
    if (state != SpindleStateOff) {
        const EngineError::Code code = checkSpindleStartConditions(state);
        if (code != EngineError::NoError) {
            Q_EMIT setSpindleStateFinished_SIG(number, code);
            return;
        }
    }
    // Answered when the spindle's analog output has reached its new level.
    m_pendingSpindleRequests << number;
    // The number is already in the list when the command goes out. If the report came back during
    // the emit, a number added afterwards would miss it and wait for the next one.
    if (state == SpindleStateOff)
        Q_EMIT facade->spindleOff_SIG(Spindlex::OffRamp);
    else if (state == SpindleStateCw)
        Q_EMIT facade->spindleOnCw_SIG();
    else
        Q_EMIT facade->spindleOnCcw_SIG();
}

// The operator's switch: no request number is involved, so a refused start is shown as a warning
// text instead of being answered.
void Engine::toggleSpindle(int direction)
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade)
        return;
    // A running spindle stops, whichever way it turns and whichever toggle was pressed.
    if (facade->getSpindleState() != 0) {
        Q_EMIT facade->spindleOff_SIG(Spindlex::OffRamp);
        return;
    }
    const EngineError::Code code = checkSpindleStartConditions(direction);
    if (code != EngineError::NoError)
        Q_EMIT warning_SIG(engineErrorText(code));
    else if (direction == 1)
        Q_EMIT facade->spindleOnCw_SIG();
    else
        Q_EMIT facade->spindleOnCcw_SIG();
}

void Engine::spindleCwToggle_SLOT()
{
    toggleSpindle(1);
}

void Engine::spindleCcwToggle_SLOT()
{
    toggleSpindle(2);
}

void Engine::spindleOnCw_SLOT()
{
    if (getStateBeforeMdi() != EStop)
        Q_EMIT device_spindleOnCw_SIG();
}

void Engine::spindleOnCcw_SLOT()
{
    if (getStateBeforeMdi() != EStop)
        Q_EMIT device_spindleOnCcw_SIG();
}

// One report settles the requests waiting at that moment. With 4 and 7 in the list both are
// answered and the list is empty; the next report, with nobody waiting, goes out under kNoRequest.
void Engine::spindleAOAchieved_SLOT()
{
    if (m_pendingSpindleRequests.isEmpty()) {
        Q_EMIT setSpindleStateFinished_SIG(kNoRequest, EngineError::NoError);
        return;
    }
    const QList<int> pending = m_pendingSpindleRequests;
    m_pendingSpindleRequests.clear();
    for (int number : pending)
        Q_EMIT setSpindleStateFinished_SIG(number, EngineError::NoError);
}

void Engine::setSpindleSpeed_SLOT(int number, double speed)
{
    if (m_stopped || !m_params) {
        Q_EMIT setSpindleSpeedFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    // The finiteness test is needed beside the sign test, because NaN < 0.0 is false. Zero passes
    // both, and the parameter store has the last word: its refusal is reported as out of range as
    // well.
    if (!std::isfinite(speed) || speed < 0.0 || !m_params->setSpindleSpeed(speed)) {
        Q_EMIT setSpindleSpeedFinished_SIG(number, EngineError::InputOutOfRange);
        return;
    }
    // The same speed again changes no parameter: the device model is told all the same, and
    // the answer follows once it has taken the speed.
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->setSpindleSpeed_SIG(speed);
    // The answer is posted after the speed signal, so it queues behind it when the device runs in
    // its own thread.
    answerAfterDevice([this, number] { Q_EMIT setSpindleSpeedFinished_SIG(number, EngineError::NoError); });
}

void Engine::setSpindleMaxSpeed_SLOT(double speed)
{
    if (m_deviceDelegat && std::isfinite(speed))
        Q_EMIT m_deviceDelegat->setSpindleMaxSpeed_SIG(speed);
}

// A speed that is not finite is kept from the device, but the laser point is requested all the
// same.
void Engine::spindleSpeedChanged_SLOT(double speed)
{
    if (m_deviceDelegat && std::isfinite(speed))
        Q_EMIT m_deviceDelegat->setSpindleSpeed_SIG(speed);
    // The laser's output follows the programmed S in the spindle-driven laser mode.
    if (m_pointsMaker)
        Q_EMIT m_pointsMaker->sendLaserVoltPoint_SIG();
}

// Reports how much of the programmed speed the outputs stand for, as a fraction on the side that
// is turning and 0 on the other.
void Engine::spindleOutsChanged_SLOT(IOPinVal cw, IOPinVal ccw, IOPinVal ao)
{
    const double s = m_params && !m_stopped ? m_params->getSpindleSpeed() : 0.0;
    const double m = m_deviceDelegat ? m_deviceDelegat->getSpindleMaxSpeed() : 0.0;
    const double a = ao.toFloat();
    // An analog level of 10 counts as the maximum speed. With a maximum of 24000, a programmed
    // 12000 and a level of 5 the result is 5 * 24000 / 12000 / 10 = 1.0, the programmed speed
    // exactly. A zero speed or maximum gives 0 instead of a division by zero.
    double p = s > 0.0 && m > 0.0 ? a * m / s / 10.0 : 0.0;
    if (!std::isfinite(p))
        p = 0.0;
    double cwPerc = 0.0;
    double ccwPerc = 0.0;
    // Clockwise wins if both direction outputs are on; with neither on, both reports are 0
    // whatever the analog level is.
    if (cw.toInt() == 1)
        cwPerc = p;
    else if (ccw.toInt() == 1)
        ccwPerc = p;
    Q_EMIT cwPercChanged_SIG(float(cwPerc));
    Q_EMIT ccwPercChanged_SIG(float(ccwPerc));
}

// The answer follows the signal directly. It says that the value was passed on, not that the
// device has applied it.
void Engine::setSroValue_SLOT(int number, int value)
{
    if (m_stopped || !m_deviceDelegat) {
        Q_EMIT setSroFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    Q_EMIT m_deviceDelegat->setSroValue_SIG(value);
    Q_EMIT setSroFinished_SIG(number, EngineError::NoError);
}

// ---- coolant

void Engine::floodToggle_SLOT()
{
    DeviceDelegat *facade = m_deviceDelegat;
    // In E-stop the toggle does nothing in either direction, whereas setFloodEnable_SLOT() still
    // passes an "off" through.
    if (m_stopped || !facade || getStateBeforeMdi() == EStop)
        return;
    if (facade->isFloodOn())
        Q_EMIT facade->floodOff_SIG();
    else
        Q_EMIT facade->floodOn_SIG();
}

void Engine::mistToggle_SLOT()
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade || getStateBeforeMdi() == EStop)
        return;
    if (facade->isMistOn())
        Q_EMIT facade->mistOff_SIG();
    else
        Q_EMIT facade->mistOn_SIG();
}

void Engine::floodOn_SLOT()
{
    if (getStateBeforeMdi() != EStop)
        Q_EMIT device_floodOn_SIG();
}

void Engine::mistOn_SLOT()
{
    if (getStateBeforeMdi() != EStop)
        Q_EMIT device_mistOn_SIG();
}

namespace {
// The conditions shared by flood and mist for switching on. The signal is fetched through the
// facade before this function runs, so callers must have ruled out a null facade themselves.
EngineError::Code coolantOnCode(EngineState effective, DeviceDelegat *facade, const IOSignalInfo &signal)
{
    if (effective == EStop)
        return EngineError::DeviceInEStop;
    if (!facade || !facade->isConnected() || signal.isNull())
        return EngineError::NoDevice;
    if (!signal.isAssigned())
        return EngineError::IOSignalNotAssigned;
    return EngineError::NoError;
}
} // namespace

void Engine::setFloodEnable_SLOT(int number, bool on)
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade) {
        Q_EMIT setFloodEnabledFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    // Switching off needs no check and is passed on in any state, E-stop included.
    if (!on) {
        Q_EMIT facade->floodOff_SIG();
        Q_EMIT setFloodEnabledFinished_SIG(number, EngineError::NoError);
        return;
    }
    const EngineError::Code code = coolantOnCode(getStateBeforeMdi(), facade, facade->getFloodIOSignal());
    if (code == EngineError::NoError)
        Q_EMIT facade->floodOn_SIG();
    // Sent for both outcomes: a refusal carries its reason, and NoError means the switch-on signal
    // has gone out.
    Q_EMIT setFloodEnabledFinished_SIG(number, code);
}

void Engine::setMistEnable_SLOT(int number, bool on)
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (m_stopped || !facade) {
        Q_EMIT setMistEnabledFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    if (!on) {
        Q_EMIT facade->mistOff_SIG();
        Q_EMIT setMistEnabledFinished_SIG(number, EngineError::NoError);
        return;
    }
    const EngineError::Code code = coolantOnCode(getStateBeforeMdi(), facade, facade->getMistIOSignal());
    if (code == EngineError::NoError)
        Q_EMIT facade->mistOn_SIG();
    Q_EMIT setMistEnabledFinished_SIG(number, code);
}

// ---- outputs

void Engine::setIOValue_SLOT(int number, IOPinDescriptor pin, IOPinVal value)
{
    if (m_stopped) {
        Q_EMIT setIOValueRes_SIG(number, EngineError::FunctionStopped);
        return;
    }
    // The check may replace the local value by zero, and the signal below sends that replaced
    // value. The caller still gets NoError then, although the pin was asked for something else.
    const EngineError::Code code = checkIOWrite(pin, value);
    if (code == EngineError::NoError)
        Q_EMIT device_setIOValue_SIG(pin, value);
    Q_EMIT setIOValueRes_SIG(number, code);
}

// ---- overrides

void Engine::setFroSpeed_SLOT(int number, int value)
{
    if (m_stopped || !m_froRegulator) {
        Q_EMIT setFroFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    m_froRegulator->setValue(value);
    Q_EMIT setFroFinished_SIG(number, EngineError::NoError);
}

void Engine::setFroSpeed_SLOT(int value)
{
    // The same number as kNoRequest: the answer is emitted but belongs to no waiting script.
    setFroSpeed_SLOT(-1, value);
}

void Engine::froValueChanged_SLOT(double value)
{
    if (m_stopped || !m_froRegulator || !std::isfinite(value))
        return;
    // Halves to even; the regulator clamps what is left to its range.
    const double clamped = std::clamp(value, -1.0, 1000.0);
    // In the default rounding mode 82.5 becomes 82 and 83.5 becomes 84. The clamp has to come
    // before the cast, since converting a double outside the range of int is undefined; 1e12
    // arrives here as 1000.
    m_froRegulator->setValue(int(std::nearbyint(clamped)));
}

// ---- torch height control

void Engine::setThcState_SLOT(int number, ThcState state)
{
    THCController *thc = getThcController();
    if (m_stopped || !thc) {
        Q_EMIT setThcStateFinished_SIG(number, EngineError::FunctionStopped);
        return;
    }
    // Motion is checked only for a real change to On. Switching off, or asking for On while it is
    // already on, goes through during a jog or homing too.
    if (state == ThcState::On && thc->getThcState() != ThcState::On) {
        const EngineError::Code code = checkThcMotionState();
        if (code != EngineError::NoError) {
            Q_EMIT setThcStateFinished_SIG(number, code);
            return;
        }
    }
    // The controller answers every request with its state report.
    m_pendingThcRequests << number;
    // As with the spindle, the number is stored before the command goes out, so that a report
    // arriving during the emit finds it.
    Q_EMIT device_setThcState_SIG(state);
}

void Engine::setThcStateOffRequest()
{
    if (getThcController())
        Q_EMIT device_setThcState_SIG(ThcState::Off);
}

// The unnumbered counterpart of setThcState_SLOT() with the same motion rule as
// checkThcMotionState(). A refusal is silent, and nothing is added to the pending list.
void Engine::setThcStateOnRequest()
{
    if (!getThcController() || !isConnected())
        return;
    const EngineState state = m_state;
    if (!(state == MDI && m_operatorMdi)) {
        const EngineState effective = getStateBeforeMdi();
        if (effective == MPG || effective == JOG || effective == Homing)
            return;
    }
    Q_EMIT device_setThcState_SIG(ThcState::On);
}

void Engine::thcStateChanged_SLOT(ThcState state)
{
    Q_UNUSED(state)
    updateSpeedRegulator();
}

void Engine::thcTorchSignalOnChanged_SLOT(bool torchOn)
{
    updateSpeedRegulator();
    // The alarm scripts run on a report that the torch signal is off; a report that it is on just
    // refreshes the speed regulator.
    if (!torchOn && m_pythonActions)
        pythonActionRunner()->runTorchOffAlarmScripts_SLOT();
}

// ---- the Python actions' triggers

void Engine::ioPinValueChanged_SLOT(IOPinDescVal pinValue)
{
    if (m_stopped || !m_pythonActions || !m_deviceDelegat || !m_deviceDelegat->isConnected())
        return;
    pythonActionRunner()->ioPinValueChanged(pinValue.pin, pinValue.value);
}

void Engine::paramChanged_SLOT(Param p)
{
    if (m_pythonActions)
        pythonActionRunner()->paramChanged(p.getNr(), p.getValue());
}

// ---- feed override and the achieved feed

double Engine::overriddenFeedProduct() const
{
    // The override stays in percent here, so the product is a hundred times the effective feed:
    // 1000 at 80 % gives 80000. Both users allow for that factor. A stopped engine gives 0.
    const double fro = m_stopped || !m_froRegulator ? 0.0 : double(m_froRegulator->getValue());
    const double feed = m_params && !m_stopped ? m_params->getFeedrate() : 0.0;
    return feed * fro;
}

// Compares the actual velocity with the overridden feed and reports the result in percent. Nothing
// is reported without a facade.
void Engine::updateAchievedFeedratePerc()
{
    DeviceDelegat *facade = m_deviceDelegat;
    if (!facade)
        return;
    double velocity;
    if (isThcOn()) {
        // Torch height corrections move Z; they are not part of the feed along the path.
        const double vx = facade->getAxisRefVelocity(0);
        const double vy = facade->getAxisRefVelocity(1);
        velocity = std::sqrt(vx * vx + vy * vy);
    } else {
        velocity = facade->getResultantVel();
    }
    // The machine moves in native units, the feed is programmed in the program's (an inch
    // program's F is in inches per minute).
    if (m_params)
        velocity = m_params->toCurrentUnits(velocity);
    const double k = overriddenFeedProduct();
    double percent = 100.0;
    // The factor joins 60 seconds per minute, the override's 100 and the result's 100. A velocity
    // of 10 with a feed of 600 at 100 % gives 10 / 60000 * 600000 = 100. Below the limit, as with
    // an override of 0, there is no feed to compare with and the report stays at 100.
    if (std::isfinite(k) && std::fabs(k) >= 1e-6)
        percent = velocity / k * 600000.0;
    // A velocity that is no number leaves the report at the full feed rather than send NaN.
    if (!std::isfinite(percent))
        percent = 100.0;
    Q_EMIT facade->achievedOverridenFeedratePerc_SIG(percent);
}

double Engine::getFeedrateOverride() const
{
    // The result is a feed and not a percentage: 1000 at 80 % gives 800.
    const double value = overriddenFeedProduct() / 100.0;
    return std::isfinite(value) ? value : 0.0;
}

void Engine::emitFeedrateOverride()
{
    Q_EMIT feedrateOverrideChanged_SIG(getFeedrateOverride());
}

void Engine::froSpeedChanged_SLOT(int fro)
{
    if (m_stopped)
        return;
    // A held motion stays held and a jog keeps its own speed; the override waits for them.
    if (!isTrajectoryHeld() && m_state != JOG) {
        // Percent becomes a factor, 80 to 0.8. The tester's planner is handed the factor before
        // the time estimate is restarted, so that the new estimate counts with the new override.
        const double factor = double(fro) / 100.0;
        setTrajectorySpeedRegulator(factor);
        handToTester([factor](TrajectoryManager &m) { m.setSpeedRegulator_SLOT(factor); });
        recalcGCodeTime_SLOT();
    }
    // The reports go out even when the motion is held or jogging, because they depend on the
    // regulator's value and not on the factor applied above.
    updateAchievedFeedratePerc();
    emitFeedrateOverride();
}

void Engine::feedrateChanged_SLOT(double feedrate)
{
    Q_UNUSED(feedrate) // read back from the parameter store, which has taken it
    updateAchievedFeedratePerc();
    emitFeedrateOverride();
}

void Engine::resultantVelChanged_SLOT(double velocity)
{
    Q_UNUSED(velocity) // the facade's value is read with the axes' own
    updateAchievedFeedratePerc();
}

void Engine::setFroForG0_SLOT(bool on)
{
    if (m_stopped || !m_trajectoryManager)
        return;
    m_trajectoryManager->setFroForG0(on);
}

// Passes the setting on to the tester's planner, so that its tests plan with the same rule as the
// real motion.
void Engine::froForG0Changed_SLOT(bool on)
{
    handToTester([on](TrajectoryManager &m) { m.setFroForG0(on); });
}

void Engine::recalcGCodeTime_SLOT()
{
    // The program's duration estimate is the planner tester's time calculation, restarted from
    // the actual line; a running test of another kind is left to finish.
    if (m_stopped || !m_tester || !m_interpreter || !m_interpreter->isGCodeLoaded())
        return;
    // An idle tester, or one already busy with a time calculation, goes on to the restart below.
    if (m_tester->getState() != Tester::NotGenerating && m_tester->getTestType() != TestType(1))
        return;
    // A time calculation still under way is ended before the new one is requested, since it began
    // from an earlier line or with earlier settings.
    stopTester();
    m_tester->requestTest(m_interpreter->getActualLine(), TestType(1), m_params);
}

// ---- planner and path-optimiser settings

void Engine::setMinPolyAngle_SLOT(double angle)
{
    if (m_stopped || !m_trajectoryManager)
        return;
    // NaN would pass both comparisons below and reach the corner blends.
    if (!std::isfinite(angle)) {
        qCWarning(lcEngine) << "minimum polygon angle refused:" << angle;
        return;
    }
    if (m_trajectoryManager->isRotAxisEnabled()) {
        // Keeps the two limits at least 181 degrees together. With a lift angle of 30 degrees the
        // bound is 180 - 30 + 1 = 151, so a requested 120 becomes 151 while 160 stays. Without the
        // rotary axis the request is not raised.
        const double bound = kPi - m_trajectoryManager->getMinUpRotSegAngle() + kOneDegree;
        if (angle <= bound)
            angle = bound;
    }
    // The cap at a half turn comes last and wins: with a lift angle under one degree the bound
    // itself would lie above it.
    m_trajectoryManager->setMinPolyAngle(std::min(angle, kPi));
}

void Engine::setMinUpRotSegAngle_SLOT(double angle)
{
    if (m_stopped || !m_trajectoryManager)
        return;
    if (!std::isfinite(angle)) {
        qCWarning(lcEngine) << "minimum lift angle refused:" << angle;
        return;
    }
    // The same 181 degree rule seen from the other side, applied here whether or not the rotary
    // axis is enabled. With a polygon angle of 151 degrees a requested lift angle of 10 is raised
    // to 30.
    const double bound = kPi - m_trajectoryManager->getMinPolyAngle() + kOneDegree;
    m_trajectoryManager->setMinUpRotSegAngle(std::max(angle, bound));
}

void Engine::setParsFill_SLOT(double value)
{
    if (!m_stopped && m_trajectoryManager && std::isfinite(value))
        m_trajectoryManager->setParsFill(value);
}

void Engine::setRotZPoint_SLOT(double value)
{
    if (!m_stopped && m_trajectoryManager && std::isfinite(value))
        m_trajectoryManager->setRotZPoint(value);
}

void Engine::setSafeZPosition_SLOT(double value)
{
    if (!m_stopped && m_trajectoryManager && std::isfinite(value))
        m_trajectoryManager->setSafeZPoint(value);
}

void Engine::enableRotAxis_SLOT(bool on)
{
    if (!m_stopped && m_trajectoryManager)
        m_trajectoryManager->enableRotAxis(on);
}

void Engine::setMaxDeviationXYZ_SLOT(double value)
{
    if (m_stopped || !m_params)
        return;
    qCDebug(lcEngine) << "set max XYZ deviation to:" << value;
    if (std::isfinite(value))
        m_params->setPathOptXYZMaxDeviation(value);
}

void Engine::setMaxDeviationABC_SLOT(double value)
{
    if (!m_stopped && m_params && std::isfinite(value))
        m_params->setPathOptABCMaxDeviation(value);
}

void Engine::minPolyAngleChanged_SLOT(double value)
{
    if (std::isfinite(value))
        handToTester([value](TrajectoryManager &m) { m.setMinPolyAngle(value); });
}

void Engine::minUpRotSegAngleChanged_SLOT(double value)
{
    if (std::isfinite(value))
        handToTester([value](TrajectoryManager &m) { m.setMinUpRotSegAngle(value); });
}

void Engine::parsFillChanged_SLOT(double value)
{
    if (std::isfinite(value))
        handToTester([value](TrajectoryManager &m) { m.setParsFill(value); });
}

void Engine::rotAxisChanged_SLOT(bool on)
{
    handToTester([on](TrajectoryManager &m) { m.enableRotAxis(on); });
}

void Engine::rotZPointChanged_SLOT(double value)
{
    if (std::isfinite(value))
        handToTester([value](TrajectoryManager &m) { m.setRotZPoint(value); });
}

void Engine::safeZPointChanged_SLOT(double value)
{
    if (std::isfinite(value))
        handToTester([value](TrajectoryManager &m) { m.setSafeZPoint(value); });
}

// The setting may run after the caller has returned, so the lambdas given to it capture their
// values by copy. Without a tester planner, or once the engine is stopped, the setting is dropped
// and not kept for later.
void Engine::handToTester(std::function<void(TrajectoryManager &)> setting)
{
    if (m_stopped || !m_testerTrajManager)
        return;
    // The tester's thread reads these settings all through a test, without a lock: they are
    // written there, between tests.
    m_testerTrajManager->handOverSetting(std::move(setting));
    m_testerSettingHold.pass();
}

void Engine::setTesterTrajectoryManager(TesterTrajManager *manager)
{
    // The connection to the former manager is cut, so that setting the same manager repeatedly
    // does not pile up handlers. The former manager is not deleted here.
    if (m_testerTrajManager)
        disconnect(m_testerTrajManager, &QObject::destroyed, this, nullptr);
    m_testerTrajManager = manager;
    if (manager) {
        // Clears the pointer when the manager dies, so that handToTester() finds null and not a
        // dead object. The comparison keeps the end of an earlier manager from clearing the
        // pointer to its successor.
        connect(manager, &QObject::destroyed, this, [this, manager] {
            if (m_testerTrajManager == manager)
                m_testerTrajManager = nullptr;
        });
    }
}

// ---- coordinates, units and the simulator

void Engine::changeAxesDirs_SLOT(QList<double> dirs)
{
    if (m_stopped || !m_coordTransManager)
        return;
    // A direction factor that is no number would turn every translated position into NaN.
    for (int i = 0; i < std::min(6, int(dirs.size())); ++i) {
        // Checked before anything is stored: one bad factor among the first six rejects the whole
        // list, and the former directions stay in force.
        if (!std::isfinite(dirs.at(i)))
            return;
    }
    m_coordTransManager->setAxesDirs(dirs);
}

void Engine::workOffsetChanged_SLOT(Vector6 offset)
{
    if (m_stopped || !m_coordTransManager)
        return;
    // The offset is taken whole or not at all; a single axis that is not finite leaves the
    // previous offset in place for all six.
    for (int axis = 0; axis < 6; ++axis) {
        if (!std::isfinite(offset.value(axis)))
            return;
    }
    m_coordTransManager->setWorkOffset(offset);
}

void Engine::paramsBaseUnitsChanged_SLOT(UnitType units)
{
    DeviceDelegat *facade = m_deviceDelegat;
    // Units the facade already has are not written again, so a repeated report has no effect on
    // it.
    if (facade && facade->getNativeUnits() != units)
        facade->setNativeUnits(units);
}

void Engine::setSimulatorEnable_SLOT(bool enable)
{
    if (m_simulatorManager)
        m_simulatorManager->setSimulatorEnable(enable);
}

void Engine::setSimulatorType_SLOT(ZerbinType type)
{
    if (m_simulatorManager)
        m_simulatorManager->setSimulatorType(type);
}
