/*
 * Turns the calls of script command handlers into engine requests and blocks the calling thread
 * until the answer arrives. The waits all end up in answerWait, directly or through numberedWait
 * and codeWait: it stores a stop function for the connection, connects the answer signal to a
 * local event loop, emits the request and runs the loop. Stop functions and kept stops are keyed
 * by connection and guarded by m_mutex, which lets stop() end a wait from another thread. Plain
 * reads go straight to the engine without a wait. Text results begin with "ok" on success and
 * otherwise hold the reason.
 */
#include "scripting/enginewrapper.h"

#include "device/devicedelegat.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "machine/axes.h"
#include "machine/iosignalmanager.h"
#include "outside/outsidemanager.h"
#include "params/params.h"
#include "thc/thccontroller.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

// Initialisation of a local static runs once even when several threads arrive here first together,
// so all connections share one table of stop functions.
template<class EngineT>
EngineWrapper<EngineT> &EngineWrapper<EngineT>::getInstance()
{
    // Never destroyed, like the engine it wraps: the script link's threads can still release
    // their commands through it while the program's static objects are being torn down. The
    // program's engine is taken at the first command that needs it (engine()), not here: a
    // script's end or console message, and the release of a connection's waits, need none, and
    // must not make one in a process whose engines are its own (a test's).
    static auto *instance = new EngineWrapper(nullptr);
    return *instance;
}

template<class EngineT>
EngineWrapper<EngineT>::EngineWrapper(EngineT *engine) : m_engine(engine)
{
    registerActMetaTypes();
    registerScriptingMetaTypes();
}

template<class EngineT>
EngineWrapper<EngineT>::~EngineWrapper() = default;

// The entry is keyed by the connection alone, so a connection must have no more than one wait at a
// time. CommandExecutor keeps to this by running the commands of a connection one after another.
template<class EngineT>
void EngineWrapper<EngineT>::insertStopFunction(const IpPort &connection, const StopFunction &function)
{
    QMutexLocker lock(&m_mutex);
    m_stopFunctions.insert(connection, function);
}

// Blocks while stop() is inside the stop function, since both hold m_mutex. Once this returns, no
// other thread can still be using the locals of the wait that the function captured by reference.
template<class EngineT>
void EngineWrapper<EngineT>::removeStopFunction(const IpPort &connection)
{
    QMutexLocker lock(&m_mutex);
    m_stopFunctions.remove(connection);
}

template<class EngineT>
bool EngineWrapper<EngineT>::hasStopFunction(const IpPort &connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_stopFunctions.contains(connection);
}

// Ends the wait of one connection, or keeps the stop when there is no wait yet. The function is
// taken out of the table before it is called, so it runs once per wait; a second stop of the same
// connection is then kept like one that came early.
template<class EngineT>
void EngineWrapper<EngineT>::stop(const StopActSource &stopSource, const IpPort &connection)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_stopFunctions.find(connection);
    if (it == m_stopFunctions.end()) {
        // A kept stop makes each later wait of the same command return at once, which matters for
        // handlers that wait more than once. It stays until forgetStop() is called, which
        // CommandExecutor does after each command; otherwise it would also end the waits of the
        // next one.
        m_pendingStops.insert(connection, stopSource);
        return;
    }
    // Copied first, because remove() destroys the stored function that the iterator refers to.
    const StopFunction function = it.value();
    m_stopFunctions.remove(connection);
    // Still under the lock, so the wait cannot remove the function (and end its loop) meanwhile.
    function(stopSource);
}

template<class EngineT>
void EngineWrapper<EngineT>::forgetStop(const IpPort &connection)
{
    QMutexLocker lock(&m_mutex);
    m_pendingStops.remove(connection);
}

// Keeps who stops and why, but replaces the start source with the one given by the caller. The
// waits pass their own connection's source, so the engine is told to stop what this script
// started.
template<class EngineT>
void EngineWrapper<EngineT>::stopAct(const StopActSource &stopSource, const ActSource &startSource)
{
    Q_EMIT engine()->stopAct_SIG(StopActSource(stopSource.stopEmitter, startSource, stopSource.reason));
}

// The common wait behind the requests. The order is fixed: store the stop function, connect the
// answer, start the time-out, send the request, run the loop. connectAnswer must use the loop as
// the receiver of a queued connection, so that the answer is handled in this thread, and must set
// done before it quits the loop. The result tells whether an answer, a stop or the time-out ended
// the wait.
template<class EngineT>
typename EngineWrapper<EngineT>::WaitEnd EngineWrapper<EngineT>::answerWait(
        const IpPort &connection, const StopFunction &engineStop,
        const std::function<QMetaObject::Connection(QEventLoop *loop, bool *done)> &connectAnswer,
        const std::function<void()> &request, int timeoutMs)
{
    // The loop belongs to the calling thread and the queued answers run there too, so done and the
    // result variables of the callers need no lock. stopped is written by the stopping thread and
    // is therefore atomic.
    QEventLoop loop;
    bool done = false;
    std::atomic<bool> stopped{false};
    {
        // The look for a kept stop and the insertion happen under one lock. A stop from another
        // thread therefore comes either before, and is found here, or after, and finds the
        // function; there is no gap in which it could get lost.
        QMutexLocker lock(&m_mutex);
        // Stopped before this wait began: nothing is asked of the engine.
        if (m_pendingStops.contains(connection))
            return WaitEnd::Stopped;
        // The stop function runs in the stopping thread, under the adapter's lock, and only
        // while it is stored; it posts the quit, so a stop that comes before the loop runs is
        // not lost.
        m_stopFunctions.insert(connection, [&loop, &stopped, engineStop](const StopActSource &stopSource) {
            // Passes the stop on to the engine first, for requests whose work has to be ended as
            // well. With an empty function only the wait ends, and the request already sent runs
            // on.
            if (engineStop)
                engineStop(stopSource);
            stopped = true;
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    }
    // Connected before the request goes out, so an answer given at once is queued for the loop and
    // not missed.
    const QMetaObject::Connection answer = connectAnswer(&loop, &done);
    bool timedOut = false;
    QTimer timer;
    // Zero and negative values mean no limit: the timer is not started, and only an answer, a stop
    // or a quit by the caller's own watch ends the loop.
    if (timeoutMs > 0) {
        timer.setSingleShot(true);
        timer.setInterval(timeoutMs);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&loop, &timedOut]() {
            timedOut = true;
            loop.quit();
        });
        timer.start();
    }
    m_requestHold.pass();
    request();
    // A quit() issued before exec() has no effect, so the loop must not be entered once the answer
    // has been taken.
    if (!done)
        loop.exec();
    // No new answers are queued from here on. Those already queued for the loop are discarded when
    // it is destroyed, so no handler touches the locals after the return.
    QObject::disconnect(answer);
    timer.stop();
    // Has to come before the return: the stored function refers to loop and stopped on this stack
    // frame.
    removeStopFunction(connection);
    // The answer wins. When a stop and an answer both arrive before the loop ends, the caller
    // still gets the answer.
    if (done)
        return WaitEnd::Answered;
    if (stopped)
        return WaitEnd::Stopped;
    // Reached with neither an answer nor a stop of the connection. If the time-out did not fire
    // either, the loop was quit by a watch that saw the engine stopping, and that counts as
    // stopped.
    return timedOut ? WaitEnd::TimedOut : WaitEnd::Stopped;
}

// Sends the lines as one execution and waits without a time limit for its end. The number ties the
// answer to the request: a wait for number 7 ignores the answer with number 8 that belongs to
// another connection. A stop asks the engine to stop the act started by this source.
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::executeGCodes(const QStringList &lines, const CommandSource &source)
{
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, number, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine(), &EngineT::mdiFinished_SIG, loop,
                        [number, &code, loop, done](int answered, EngineError::Code answeredCode) {
                            // The first answer holds: a refused line is answered with its reason
                            // and then once more, by the refusal's bookkeeping, as "Other error",
                            // both of which may be waiting when the loop runs.
                            if (answered != number || *done)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, &lines, number, &source]() { Q_EMIT engine()->executeGCodes_SIG(lines, number, source.second); });
    // code still holds NoError when no answer came, so it counts only after WaitEnd::Answered.
    return end == WaitEnd::Answered ? code : EngineError::FunctionStopped;
}

// Returns when the axes stand still or when the connection is stopped, and does not tell which. It
// has no time-out, and signals that report a velocity other than zero are ignored.
template<class EngineT>
void EngineWrapper<EngineT>::waitForZeroRefVelocity(const CommandSource &source)
{
    if (engine()->isZeroRefVelocity())
        return;
    answerWait(
            source.first, StopFunction(),
            [this](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine(), &EngineT::zeroRefVelChanged_SIG, loop,
                        [loop, done](bool zero) {
                            if (!zero)
                                return;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this]() {
                // The velocity may have reached zero between the first look and the connection.
                if (engine()->isZeroRefVelocity())
                    Q_EMIT engine()->zeroRefVelChanged_SIG(true);
            });
}

// Asks for the end of the trajectory and waits until it has been carried out. The answer carries
// no number, so the next completed trajectory stop ends this wait, whoever asked for it. A stop of
// the connection is passed on through a signal of its own and not through stopAct().
template<class EngineT>
QString EngineWrapper<EngineT>::stopTrajectory(const CommandSource &source, ActStopReason reason)
{
    const WaitEnd end = answerWait(
            source.first,
            [this](const StopActSource &stopSource) { Q_EMIT engine()->stopStopTrajectory_SIG(stopSource); },
            [this](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine(), &EngineT::stopTrajectoryExecuted_SIG, loop,
                        [loop, done]() {
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, &source, reason]() {
                // The stop button a script presses is the operator's: like the button it names no
                // start source, so it stops what the button stops and not the script that pressed it.
                const ActSource startSource = reason == ActStopReason::stopButtonFromScript
                                                      ? ActSource(ActSourceType::none, 0)
                                                      : source.second;
                Q_EMIT engine()->stopTrajectory_SIG(
                        StopActSource(ActSource(ActSourceType::engineWrapper, 0), startSource, reason));
            });
    return end == WaitEnd::Answered ? QStringLiteral("ok") : engineErrorText(EngineError::FunctionStopped);
}

// Waits for the numbered answer and then judges in two steps: an error code from the engine is
// returned as its text, and only after NoError is the device asked how the move on this axis
// ended.
template<class EngineT>
QString EngineWrapper<EngineT>::executeParallelMove(int axis, double position, double velocity,
                                                    const CommandSource &source)
{
    // The answer carries the request's number, so a refusal of another connection's move on the
    // same axis never ends this wait.
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, number, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine(), &EngineT::parallelMoveFinished_SIG, loop,
                        [number, &code, loop, done](int answered, int, EngineError::Code answeredCode) {
                            if (answered != number || *done)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, axis, position, velocity, number, &source]() {
                Q_EMIT engine()->startParallelMoveRequest_SIG(axis, position, velocity, number, source.second);
            });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    if (code != EngineError::NoError)
        return engineErrorText(code);
    // The answer's code covers the request, not the outcome of the move. Without a device there is
    // no outcome to read, and the reply is the error text.
    DeviceDelegat *device = engine()->getDeviceDelegat();
    return device && device->getParallelMoveResult(axis) ? QStringLiteral("ok") : QStringLiteral("Parallel move error");
}

// Cuts the text before the first colon off rest. "3:1.5:on" gives "3" and leaves "1.5:on"; the
// last argument leaves rest empty. A further call then yields an empty argument, so a missing
// argument looks the same as an empty one.
template<class EngineT>
void EngineWrapper<EngineT>::takeNextArgument(QString &argument, QString &rest)
{
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        argument = rest;
        rest.clear();
        return;
    }
    argument = rest.left(colon);
    rest = rest.mid(colon + 1);
}

// ---- Modules, IO, spindle, coolant, torch height

namespace {

QString fixed6(double value)
{
    return QString::number(value, 'f', 6);
}

// The text of one pin value by the port type it was read from.
QString pinValueText(IOPortType type, const IOPinVal &value)
{
    switch (type) {
    case DigitalPort:
        // Any value other than 0 counts as set.
        return value.toInt() == 0 ? QStringLiteral("PinReset") : QStringLiteral("PinSet");
    case PositionPort:
        return QString::number(value.toInt());
    default:
        // The remaining port types are read as single precision, so 2.5 is written as "2.500000".
        return fixed6(double(value.toFloat()));
    }
}

} // namespace

// Looks for the first active module with this type and index. A module that is listed but not
// active gets the same reply as one that does not exist, and so does a missing device.
template<class EngineT>
QString EngineWrapper<EngineT>::getModule(int moduleType, int moduleIndex) const
{
    DeviceDelegat *facade = engine()->getDeviceDelegat();
    if (!facade)
        return QStringLiteral("No such module");
    for (const ModuleDescriptor &module : engine()->getModuleList()) {
        if (facade->getModuleState(module) == smsActive && int(module.moduleType) == moduleType
            && module.moduleIndex == moduleIndex)
            return QStringLiteral("ok:") + module.toString();
    }
    return QStringLiteral("No such module");
}

// Reads the pin in the calling thread, without a request or a wait, so a stop of the connection
// plays no part here. The reply is "ok:" with six decimals, or the text of the read error.
template<class EngineT>
QString EngineWrapper<EngineT>::getAnalogIO(int direction, int pin, const ModuleDescriptor &module) const
{
    IOPinVal value(int32_t(0));
    const IOPinDescriptor desc(IOPortDescriptor(module, AnalogPort, IOPortDir(direction)), pin);
    const EngineError::Code code = engine()->getIOPinValue(desc, value);
    if (code != EngineError::NoError)
        return engineErrorText(code);
    return QStringLiteral("ok:") + pinValueText(AnalogPort, value);
}

// Like getAnalogIO(), but on a digital port, where the value is given as a word: "ok:PinSet" or
// "ok:PinReset".
template<class EngineT>
QString EngineWrapper<EngineT>::getDigitalIO(int direction, int pin, const ModuleDescriptor &module) const
{
    IOPinVal value(int32_t(0));
    const IOPinDescriptor desc(IOPortDescriptor(module, DigitalPort, IOPortDir(direction)), pin);
    const EngineError::Code code = engine()->getIOPinValue(desc, value);
    if (code != EngineError::NoError)
        return engineErrorText(code);
    return QStringLiteral("ok:") + pinValueText(DigitalPort, value);
}

// One numbered request whose answer is a single error code. No stop function is passed on, so a
// stop of the connection ends the wait while the engine still carries out a request that was
// already sent.
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::numberedRequest(const CommandSource &source,
                                                          void (EngineT::*answer)(int, EngineError::Code),
                                                          const std::function<void(int number)> &request)
{
    // Stricter than numberedWait(), which refuses only a stopped engine: here an engine that is
    // still stopping gets no new request either.
    if (engine()->isStopping() || engine()->isStopped())
        return EngineError::FunctionStopped;
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    // Runs in this thread, inside the loop of the wait, so it can write the local without a lock.
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(source, StopFunction(), answer, number, take,
                                                        [&request, number]() { request(number); });
    // Covers a stop of the connection as well as an engine that stops during the wait; both read
    // as FunctionStopped.
    return end == WaitEnd::Answered ? code : EngineError::FunctionStopped;
}

namespace {
// The value on the wire is single precision: one that is not finite there is refused.
bool isSinglePrecisionValue(double value)
{
    // 1e39 is a finite double but above the largest float of about 3.4e38, so it is refused before
    // the cast to float, whose result would be undefined. Infinity and NaN fail the first test.
    return std::isfinite(value) && std::fabs(value) <= double(FLT_MAX);
}
} // namespace

// The port is built with OutputPort, so a script can write outputs only. The range check comes
// before the request, and a value that fails it never reaches the engine.
template<class EngineT>
QString EngineWrapper<EngineT>::setAnalogIO(int pin, double value, const ModuleDescriptor &module,
                                            const CommandSource &source)
{
    if (!isSinglePrecisionValue(value))
        return engineErrorText(EngineError::InputOutOfRange);
    const IOPinDescriptor desc(IOPortDescriptor(module, AnalogPort, OutputPort), pin);
    const IOPinVal pinValue = IOPinVal::fromFloat(float(value));
    // The this-> is needed: the local variable hides the method of the same name, even within its
    // own initialiser.
    EngineT *engine = this->engine();
    return engineErrorText(numberedRequest(source, &EngineT::setIOValueRes_SIG, [engine, desc, pinValue](int number) {
        Q_EMIT engine->setIOValue_SIG(number, desc, pinValue);
    }));
}

// Shares its request and answer signals with setAnalogIO(). Only the request number keeps the
// answers of two connections that write pins at the same time apart.
template<class EngineT>
QString EngineWrapper<EngineT>::setDigitalIO(int pin, bool value, const ModuleDescriptor &module,
                                             const CommandSource &source)
{
    const IOPinDescriptor desc(IOPortDescriptor(module, DigitalPort, OutputPort), pin);
    const IOPinVal pinValue(int32_t(value ? 1 : 0));
    EngineT *engine = this->engine();
    return engineErrorText(numberedRequest(source, &EngineT::setIOValueRes_SIG, [engine, desc, pinValue](int number) {
        Q_EMIT engine->setIOValue_SIG(number, desc, pinValue);
    }));
}

namespace {
// Reads the pins of one port in index order and joins their values with semicolons, as in
// "ok:PinSet;PinReset". A single pin that cannot be read replaces the whole reply with its error
// text, so a script never gets a list with gaps.
template<class EngineT>
QString portValuesText(EngineT *engine, const IOPortDescriptor &port)
{
    DeviceDelegat *facade = engine->getDeviceDelegat();
    const int count = facade ? facade->getIOPortPinsNr(port) : 0;
    QString result = QStringLiteral("ok:");
    for (int i = 0; i < count; ++i) {
        IOPinVal value(int32_t(0));
        const EngineError::Code code = engine->getIOPinValue(IOPinDescriptor(port, i), value);
        if (code != EngineError::NoError)
            return engineErrorText(code);
        result += pinValueText(port.portType, value) + QLatin1Char(';');
    }
    // Drops the semicolon that the loop leaves after the last value.
    result.chop(1);
    return result;
}
} // namespace

template<class EngineT>
QString EngineWrapper<EngineT>::getDigitalIOs(int direction, const ModuleDescriptor &module) const
{
    return portValuesText(engine(), IOPortDescriptor(module, DigitalPort, IOPortDir(direction)));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getAnalogIOs(int direction, const ModuleDescriptor &module) const
{
    return portValuesText(engine(), IOPortDescriptor(module, AnalogPort, IOPortDir(direction)));
}

// The encoder reads differ only in port type, and the direction is fixed to input. Positions are
// written as whole numbers, velocities and angles with six decimals.
template<class EngineT>
QString EngineWrapper<EngineT>::getEncoderIOPositions(const ModuleDescriptor &module) const
{
    return portValuesText(engine(), IOPortDescriptor(module, PositionPort, InputPort));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getEncoderIOVelocities(const ModuleDescriptor &module) const
{
    return portValuesText(engine(), IOPortDescriptor(module, VelocityPort, InputPort));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getEncoderIOAngles(const ModuleDescriptor &module) const
{
    return portValuesText(engine(), IOPortDescriptor(module, AnglePort, InputPort));
}

namespace {
// Finds a signal by its function and index and reads the pin it is assigned to. The first match
// decides: when its port type differs from the expected one, the search ends with the "is not"
// text, even if a later entry would fit.
template<class EngineT>
QString signalValueText(EngineT *engine, IOFunctionId function, int index, IOPortType type, const QString &kind)
{
    IoSignalManager *manager = engine->getIoSignalManager();
    // A stopped engine is answered like an unknown signal, before the signal list is touched.
    if (!manager || engine->isStopped())
        return QStringLiteral("No such signal");
    const QList<IOSignalInfo> all = manager->getAllIOSignals();
    for (const IOSignalInfo &info : all) {
        if (!manager->isSignalOf(info.getDescriptor(), function, index))
            continue;
        if (info.getPortType() != type)
            return QStringLiteral("Signal of given function and index is not ") + kind;
        IOPinVal value(int32_t(0));
        const EngineError::Code code = engine->getIOPinValue(info.getPin(), value);
        if (code != EngineError::NoError)
            return engineErrorText(code);
        if (type == DigitalPort) {
            // The inversion flips the comparison. A pin at 1 is active on a normal signal and
            // inactive on an inverted one; a pin at 0 is active only when the signal is inverted.
            const bool on = (value.toInt() == 1) != info.isInverted();
            return on ? QStringLiteral("ok:signalActive") : QStringLiteral("ok:signalInactive");
        }
        // Signals that are not digital are given as read; the inversion is not applied to them.
        return QStringLiteral("ok:") + pinValueText(type, value);
    }
    return QStringLiteral("No such signal");
}
} // namespace

// The last argument only completes the error text, here "Signal of given function and index is not
// analog".
template<class EngineT>
QString EngineWrapper<EngineT>::getAnalogIOSignalValue(IOFunctionId function, int index) const
{
    return signalValueText(engine(), function, index, AnalogPort, QStringLiteral("analog"));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getDigitalIOSignalValue(IOFunctionId function, int index) const
{
    return signalValueText(engine(), function, index, DigitalPort, QStringLiteral("digital"));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getAngleIOSignalValue(IOFunctionId function, int index) const
{
    return signalValueText(engine(), function, index, AnglePort, QStringLiteral("angle"));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getPositionIOSignalValue(IOFunctionId function, int index) const
{
    return signalValueText(engine(), function, index, PositionPort, QStringLiteral("position"));
}

template<class EngineT>
QString EngineWrapper<EngineT>::getVelocityIOSignalValue(IOFunctionId function, int index) const
{
    return signalValueText(engine(), function, index, VelocityPort, QStringLiteral("velocity"));
}

template<class EngineT>
QString EngineWrapper<EngineT>::setSpindleSpeed(double speed, const CommandSource &source)
{
    // Checked before a request number is drawn, so a negative speed gets its own text and sends
    // nothing. Zero is passed on.
    if (speed < 0.0)
        return QStringLiteral("Negative spindle speed");
    EngineT *engine = this->engine();
    const EngineError::Code code
            = numberedRequest(source, &EngineT::setSpindleSpeedFinished_SIG,
                              [engine, speed](int number) { Q_EMIT engine->setSpindleSpeed_SIG(number, speed); });
    // A stop ends the wait, not the request: the speed has been asked for all the same.
    if (code == EngineError::FunctionStopped || code == EngineError::NoError)
        return QStringLiteral("ok");
    return engineErrorText(code);
}

// Unlike setSpindleSpeed(), a stop during the wait is reported as an error text here, not as "ok".
// The state goes to the engine as the number the caller gave.
template<class EngineT>
QString EngineWrapper<EngineT>::setSpindleState(int state, const CommandSource &source)
{
    EngineT *engine = this->engine();
    return engineErrorText(numberedRequest(source, &EngineT::setSpindleStateFinished_SIG, [engine, state](int number) {
        Q_EMIT engine->setSpindleState_SIG(number, state);
    }));
}

// Flood and mist have separate answer signals, so an answer to one cannot end a wait for the
// other, whatever its number.
template<class EngineT>
QString EngineWrapper<EngineT>::setFloodState(bool on, const CommandSource &source)
{
    EngineT *engine = this->engine();
    return engineErrorText(numberedRequest(source, &EngineT::setFloodEnabledFinished_SIG, [engine, on](int number) {
        Q_EMIT engine->setFloodEnable_SIG(number, on);
    }));
}

template<class EngineT>
QString EngineWrapper<EngineT>::setMistState(bool on, const CommandSource &source)
{
    EngineT *engine = this->engine();
    return engineErrorText(numberedRequest(source, &EngineT::setMistEnabledFinished_SIG,
                                           [engine, on](int number) { Q_EMIT engine->setMistEnable_SIG(number, on); }));
}

// Waits until the spindle has reached its set speed, without asking anything of the engine. Two
// sources can end the wait well: the engine's signal, and a look at the device every 100 ms.
template<class EngineT>
QString EngineWrapper<EngineT>::waitForSpindleSetSpeed(int timeoutSeconds, const CommandSource &source)
{
    DeviceDelegat *facade = engine()->getDeviceDelegat();
    // Without a device the speed never counts as reached, so the wait can then end only by the
    // signal, the time-out or a stop.
    const auto achieved = [facade]() {
        return facade && facade->isSpindlePercStartAchieved();
    };
    if (achieved())
        return QStringLiteral("ok");
    // A time-out of 0 is a plain question about the present state. It has to be caught here,
    // because answerWait() takes 0 as no limit.
    if (timeoutSeconds == 0)
        return QStringLiteral("Spindle RPM not reached");
    // A negative time-out waits without a limit; a long one is held at the longest interval.
    const qint64 ms = qint64(timeoutSeconds) * 1000;
    // The product is formed in 64 bits: 3000000 s make 3000000000 ms, above the int maximum of
    // 2147483647, and are cut to that, a wait of almost 25 days.
    const int timeoutMs = timeoutSeconds < 0 ? -1 : int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
    EngineT *engine = this->engine();
    const WaitEnd end = answerWait(
            source.first, StopFunction(),
            [engine, achieved](QEventLoop *loop, bool *done) {
                // Catches a speed reached between the first look and the connection below, whose
                // signal would be missed. The timer is a child of the loop and is deleted with it.
                auto *watch = new QTimer(loop);
                watch->setInterval(100);
                QObject::connect(watch, &QTimer::timeout, loop, [engine, loop, achieved, done]() {
                    if (achieved()) {
                        *done = true;
                        loop->quit();
                    } else if (engine->isStopping() || engine->isStopped()) {
                        // Quits without setting done, which answerWait() reports as Stopped, so a
                        // script is not left waiting on an engine that is shutting down.
                        loop->quit();
                    }
                });
                watch->start();
                return QObject::connect(
                        engine, &EngineT::spindlePercStartAchieved_SIG, loop,
                        [loop, done]() {
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            []() {}, timeoutMs);
    switch (end) {
    case WaitEnd::Answered:
        return QStringLiteral("ok");
    case WaitEnd::TimedOut:
        return QStringLiteral("Spindle RPM not reached");
    default:
        return engineErrorText(EngineError::FunctionStopped);
    }
}

// Only the change from Off to On is checked first; any other change goes to the engine at once.
// The checks run in a fixed order and the first that fails gives the reply, so a script sees one
// reason at a time and no request is sent.
template<class EngineT>
QString EngineWrapper<EngineT>::setThcState(ThcState state, const CommandSource &source)
{
    THCController *thc = engine()->getThcController();
    if (!thc)
        return engineErrorText(EngineError::NoDevice);
    if (thc->getThcState() == ThcState::Off && state == ThcState::On) {
        IoSignalManager *manager = engine()->getIoSignalManager();
        // Without a signal manager the list is empty, and the two signal checks below have to
        // decide on that.
        const QList<IOSignalInfo> signalList = manager ? manager->getAllIOSignals() : QList<IOSignalInfo>();
        if (!thc->isThcModeOn())
            return QStringLiteral("Thc mode is off");
        if (!thc->isThcAxisVelocityZero())
            return QStringLiteral("Thc axis velocity is not zero");
        if (!thc->areTorchOnSignalsSet(signalList))
            return QStringLiteral("Torch on signals are not set");
        if (!thc->areUpDownSignalsSet(signalList))
            return QStringLiteral("Up and down signals are not set");
        const EngineError::Code code = engine()->checkThcMotionState();
        if (code != EngineError::NoError)
            return engineErrorText(code);
    }
    EngineT *engine = this->engine();
    return engineErrorText(numberedRequest(source, &EngineT::setThcStateFinished_SIG, [engine, state](int number) {
        Q_EMIT engine->setThcState_SIG(number, state);
    }));
}

// ---- Motion, homing, jog

template<class EngineT>
QString EngineWrapper<EngineT>::executeHoming(const CommandSource &source)
{
    // -1 in place of an axis index asks for homing without naming a single axis.
    return executeAxisHoming(-1, source);
}

template<class EngineT>
QString EngineWrapper<EngineT>::executeAxisHoming(int axis, const CommandSource &source)
{
    // With the innermost MDI flag set, homing is let through whatever the state; otherwise the
    // state that scripts see has to be Idle. A refusal comes before a number is drawn and leaves
    // the engine untouched.
    if (!engine()->getInnermostMdiFlag() && engine()->getScriptVisibleState() != Idle)
        return QStringLiteral("Device not in idle state");
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    // Numbered like executeGCodes(), so that a homing asked for by another connection does not end
    // this wait. A stop is turned into a stop of the act that this source started.
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, number, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine(), &EngineT::homingRequestFinished_SIG, loop,
                        [number, &code, loop, done](int answered, EngineError::Code answeredCode) {
                            if (answered != number || *done)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, axis, number, &source]() {
                Q_EMIT engine()->executeHomingRequest_SIG(axis, number, source.second);
            });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    // A homing that ran answers "ok:" whatever its outcome; the machine state tells the rest.
    return code == EngineError::NoError ? QStringLiteral("ok:") : engineErrorText(code);
}

// Runs the move as one G-code line. For an axis named X, a distance of 5 and a velocity of 300 it
// is "G91 G1 X5.000000 F300.000000". The call returns when the line has been answered, and the
// modal values it changed are put back on success and on failure alike.
template<class EngineT>
QString EngineWrapper<EngineT>::moveAxisIncremental(int axis, double distance, double velocity,
                                                    const CommandSource &source)
{
    Params *params = engine()->getParams();
    if (!params)
        return engineErrorText(EngineError::FunctionStopped);
    // G91 and F are modal and outlast the line. Without the saved values, later lines would run
    // with relative distances and with the feedrate of this move.
    const double feed = params->getFeedrate();
    const int distanceMode = int(params->getDistanceMode());
    const bool held = params->isFro100();
    const QString line = QStringLiteral("G91 G1 ") + axisIndexToName(axis) + fixed6(distance) + QStringLiteral(" F")
                         + fixed6(velocity);
    params->setFro100(true);
    const EngineError::Code code = executeGCodes(QStringList{line}, source);
    // The hold goes back to what it was, so a refused move never clears the hold of a move
    // that another connection runs.
    params->setFro100(held);
    params->setFeedrate(feed);
    params->setDistanceMode(distanceMode);
    return engineErrorText(code);
}

// Moves all six axes with one G1 line. Machine coordinates are chosen with G53, which holds for
// its own line only, so nothing but the feedrate and the fro100 hold has to be restored
// afterwards.
template<class EngineT>
QString EngineWrapper<EngineT>::moveToPosition(bool programCoordinates, const QVector<double> &position,
                                               double velocity, const CommandSource &source)
{
    Params *params = engine()->getParams();
    if (!params)
        return engineErrorText(EngineError::FunctionStopped);
    const double feed = params->getFeedrate();
    const bool held = params->isFro100();
    QString line = programCoordinates ? QStringLiteral("G1 ") : QStringLiteral("G53 G1 ");
    // value() gives 0 for an index beyond the end, so a shorter position vector sends the missing
    // axes to 0 and does not leave them where they are.
    for (int axis = 0; axis < 6; ++axis)
        line += axisIndexToName(axis) + fixed6(position.value(axis)) + QLatin1Char(' ');
    line += QStringLiteral("F") + fixed6(velocity);
    params->setFro100(true);
    const EngineError::Code code = executeGCodes(QStringList{line}, source);
    params->setFro100(held);
    params->setFeedrate(feed);
    return engineErrorText(code);
}

// Probes towards a position and reports whether the probe touched. The conditions are checked
// before the feedrate is changed, so a refused probing leaves the parameters as they were.
template<class EngineT>
QString EngineWrapper<EngineT>::executeProbing(bool programCoordinates, const QVector<double> &position, int probeIndex,
                                               double velocity, const CommandSource &source)
{
    Params *params = engine()->getParams();
    if (!params)
        return engineErrorText(EngineError::FunctionStopped);
    // Only the check works on this converted copy. The G-code line below uses the position as
    // given, because without G53 the words are read as program coordinates.
    QVector<double> target = position;
    // The size test guards the six indexed reads that follow.
    if (programCoordinates && position.size() == 6) {
        const Vector6 ref = params->progToRef(
                Vector6(position[0], position[1], position[2], position[3], position[4], position[5]));
        for (int k = 0; k < 6; ++k)
            target[k] = ref.value(k);
    }
    const EngineError::Code check = engine()->checkProbingConditions(target, probeIndex, velocity);
    if (check != EngineError::NoError)
        return engineErrorText(check);
    // Four words, so probeIndex has to lie between 0 and 3 when it is used as the index below; 2
    // selects "G31.2".
    static const char *const words[] = {"G31", "G31.1", "G31.2", "G31.3"};
    QString line = programCoordinates ? QString() : QStringLiteral("G53 ");
    line += QLatin1String(words[probeIndex]);
    for (int axis = 0; axis < 6; ++axis)
        line += axisIndexToName(axis) + fixed6(position.value(axis));
    const double feed = params->getFeedrate();
    // The line has no F word, so the velocity has to be set as the feedrate beforehand. When it is
    // refused, no line is sent.
    if (!params->setFeedrate(velocity))
        return QStringLiteral("Velocity can't be lower than 0");
    const EngineError::Code code = executeGCodes(QStringList{line}, source);
    // The early return puts the feedrate back itself, as the regular end of the method is not
    // reached.
    if (code != EngineError::NoError) {
        params->setFeedrate(feed);
        return engineErrorText(code);
    }
    // Read before the wait for standstill, so the result belongs to the line that has just ended.
    const bool touched = engine()->isProbeSuccessful();
    // The feedrate is restored only after the axes have come to rest. If a stop ends this wait
    // early, the probe result read above is still returned.
    waitForZeroRefVelocity(source);
    params->setFeedrate(feed);
    return touched ? QStringLiteral("ok:True") : QStringLiteral("ok:False");
}

// Answers "ok:True" once the axes stand still. A stop of the connection and an expired time-out
// both answer "ok:False", so a script cannot tell them apart.
template<class EngineT>
QString EngineWrapper<EngineT>::waitForZeroVelocity(double timeoutSeconds, const CommandSource &source)
{
    if (engine()->isZeroRefVelocity())
        return QStringLiteral("ok:True");
    // Values up to 0.0001 s, negative ones included, wait without a limit. 2.5 s give 2500 ms, and
    // anything from about 2147483 s upwards is held at INT_MAX, because a larger product would not
    // fit the conversion to int.
    int timeoutMs = -1;
    if (timeoutSeconds > 0.0001)
        timeoutMs = timeoutSeconds * 1000.0 >= double(INT_MAX) ? INT_MAX : int(timeoutSeconds * 1000.0);
    const WaitEnd end = answerWait(
            source.first, StopFunction(),
            [this](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine(), &EngineT::zeroRefVelChanged_SIG, loop,
                        [loop, done](bool zero) {
                            if (!zero)
                                return;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this]() {
                // Repeats the first look now that the signal is connected. Without it, a
                // standstill reached in between would go unnoticed and the wait would last until
                // the next change.
                if (engine()->isZeroRefVelocity())
                    Q_EMIT engine()->zeroRefVelChanged_SIG(true);
            },
            timeoutMs);
    return end == WaitEnd::Answered ? QStringLiteral("ok:True") : QStringLiteral("ok:False");
}

namespace {

// The answer wait of a request that the engine answers with one code.
template<class EngineT, class Wrapper, class Answer>
EngineError::Code codeWait(Wrapper &wrapper, EngineT *engine, const CommandSource &source, Answer answer,
                           const std::function<void()> &request)
{
    // Unlike the numbered waits, these answers carry no request number: the next answer of the
    // same signal ends the wait, whichever connection asked. A stop sends nothing to the engine
    // and is reported as FunctionStopped.
    EngineError::Code code = EngineError::NoError;
    const auto end = wrapper.answerWait(
            source.first, typename Wrapper::StopFunction(),
            [engine, answer, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        engine, answer, loop,
                        [&code, loop, done](EngineError::Code answered) {
                            code = answered;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            request);
    return end == Wrapper::WaitEnd::Answered ? code : EngineError::FunctionStopped;
}

} // namespace

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::enableMachine(bool enable, const CommandSource &source)
{
    return codeWait(*this, engine(), source, &EngineT::setZerbinEnableRes_SIG,
                    [this, enable]() { Q_EMIT engine()->setZerbinEnable_SIG(enable); });
}

// Jog speed, step and mode each have an answer signal of their own, so a wait for one is not ended
// by an answer about another.
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setJogSpeed(float speed, const CommandSource &source)
{
    return codeWait(*this, engine(), source, &EngineT::setJogSpeedFinished_SIG,
                    [this, speed]() { Q_EMIT engine()->setJogSpeed_SIG(speed); });
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setJogStep(float step, const CommandSource &source)
{
    return codeWait(*this, engine(), source, &EngineT::setJogStepFinished_SIG,
                    [this, step]() { Q_EMIT engine()->setJogStep_SIG(step); });
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setJogMode(int mode, const CommandSource &source)
{
    return codeWait(*this, engine(), source, &EngineT::setJogModeFinished_SIG,
                    [this, mode]() { Q_EMIT engine()->setJogMode_SIG(mode); });
}

// ---- end of motion, homing, jog

// Program, trajectory, positions, tools, actions

template<class EngineT>
template<class... Args>
typename EngineWrapper<EngineT>::WaitEnd EngineWrapper<EngineT>::numberedWait(
        const CommandSource &source, const StopFunction &engineStop, void (EngineT::*answer)(int, Args...), int number,
        const std::function<void(Args...)> &take, const std::function<void()> &request)
{
    // A stopped engine's thread takes no more requests: nothing would answer.
    if (engine()->isStopped())
        return WaitEnd::Stopped;
    // Adds two things to answerWait(): the answer is taken only when its number matches, and an
    // engine that stops ends the wait. Args are the parameters of the answer signal after the
    // number, so numberedWait<int> goes with a signal of two ints and numberedWait<> with one that
    // carries the number alone.
    return answerWait(
            source.first, engineStop,
            [this, answer, number, &take](QEventLoop *loop, bool *done) {
                // An engine that stops meanwhile answers nothing more: the wait ends with it.
                EngineT *engine = this->engine();
                // A child of the loop, so it needs no clean-up of its own. When it quits the loop,
                // done stays false and the caller sees Stopped, at most about 100 ms after the
                // engine began to stop.
                auto *watch = new QTimer(loop);
                watch->setInterval(100);
                QObject::connect(watch, &QTimer::timeout, loop, [engine, loop]() {
                    if (engine->isStopping() || engine->isStopped())
                        loop->quit();
                });
                watch->start();
                return QObject::connect(
                        engine, answer, loop,
                        [number, &take, loop, done](int answered, Args... args) {
                            if (answered != number || *done)
                                return;
                            // Stores the answer before the loop is quit, in the waiting thread, so
                            // the caller can read its locals as soon as the wait returns.
                            take(args...);
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            request);
}

template<class EngineT>
QString EngineWrapper<EngineT>::getGCodeLine(int index) const
{
    if (!engine()->isGCodeFileLoaded())
        return QStringLiteral("GCode file is not loaded");
    // Lines are counted from 0: with 10 lines loaded, 9 is the last valid index and 10 is refused.
    if (index < 0 || index >= engine()->getGCodeLinesCount())
        return QStringLiteral("GCode line does not exist");
    return QStringLiteral("ok:") + engine()->getGCodeLine(index);
}

// Sets the current line of the loaded program. File, index and machine state are checked in that
// order before a request is sent, and the engine's answer is then compared with the line that was
// asked for.
template<class EngineT>
QString EngineWrapper<EngineT>::setGCodeLineNr(int index, const CommandSource &source)
{
    if (!engine()->isGCodeFileLoaded())
        return QStringLiteral("GCode file is not loaded");
    if (index < 0 || index >= engine()->getGCodeLinesCount())
        return QStringLiteral("GCode line does not exist");
    const EngineState state = engine()->getState();
    if (state != EStop && state != Idle)
        return QStringLiteral("Device not in estop or idle state");
    const int number = engine()->nextExecutionNumber();
    // Differs from every index that passed the check above, so a line that was never reported
    // cannot pass for a success.
    int reported = -1;
    const std::function<void(int)> take = [&reported](int line) {
        reported = line;
    };
    const WaitEnd end
            = numberedWait<int>(source, StopFunction(), &EngineT::actualGCodeLineAnswer_SIG, number, take,
                                [this, index, number]() { Q_EMIT engine()->scriptSetGCodeLineNr_SIG(index, number); });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    // The answer holds the line number that the engine reports, which need not be the one
    // requested; only an exact match is "ok".
    return reported == index ? QStringLiteral("ok") : QStringLiteral("Set GCode actual line number error");
}

// Waits for the end of the load that carries this request's number. Without an answer, the result
// tells a stopped engine (OtherFailure) from a stopped connection (FunctionStopped).
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::openGCodeFile(const QString &path, const CommandSource &source)
{
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::OtherFailure;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    // A stop of the connection stops the load this request asked for, and no other party's.
    // The request goes out under the adapter's lock, under which the stop function runs too: a
    // stop that comes first keeps the request from going out, one that comes after it names the
    // request's number to the engine.
    bool requested = false;
    const IpPort connection = source.first;
    // stop() calls this with m_mutex held, which is why the shared flag can be a plain bool. When
    // the load has not been asked for yet, there is nothing to stop in the engine.
    const StopFunction stopLoad = [this, number, &requested](const StopActSource &) {
        if (requested)
            Q_EMIT engine()->stopScriptLoad_SIG(number);
    };
    const WaitEnd end = numberedWait<EngineError::Code>(source, stopLoad, &EngineT::gcodeFileLoadAnswer_SIG, number,
                                                        take, [this, &path, number, &requested, connection]() {
                                                            QMutexLocker lock(&m_mutex);
                                                            // stop() removes the function before it calls it, so
                                                            // a missing entry means that a stop came first. The
                                                            // request is dropped, and the quit already posted
                                                            // ends the loop.
                                                            if (!m_stopFunctions.contains(connection))
                                                                return;
                                                            requested = true;
                                                            Q_EMIT engine()->scriptLoadGCodeFile_SIG(path, number);
                                                        });
    if (end == WaitEnd::Answered)
        return code;
    return engine()->isStopped() ? EngineError::OtherFailure : EngineError::FunctionStopped;
}

// Waits for the engine to say whether the file was closed. A refusal by the engine and an engine
// that stops both read as "Close file error"; only a stop of the connection gets the stopped text.
template<class EngineT>
QString EngineWrapper<EngineT>::closeGCodeFile(const CommandSource &source)
{
    const int number = engine()->nextExecutionNumber();
    bool closed = false;
    const std::function<void(bool)> take = [&closed](bool answered) {
        closed = answered;
    };
    const WaitEnd end = numberedWait<bool>(source, StopFunction(), &EngineT::gcodeFileCloseAnswer_SIG, number, take,
                                           [this, number]() { Q_EMIT engine()->scriptCloseGCodeFile_SIG(number); });
    if (end == WaitEnd::Answered && closed)
        return QStringLiteral("ok");
    return end == WaitEnd::Stopped && !engine()->isStopped() ? engineErrorText(EngineError::FunctionStopped)
                                                             : QStringLiteral("Close file error");
}

// Asks for the start and waits until the engine has dealt with it. A stop of the connection is
// passed on as stopStartTrajectory_SIG, so a start under way is called off as well as the wait.
template<class EngineT>
QString EngineWrapper<EngineT>::startTrajectory(const CommandSource &source)
{
    // A start already under way is taken as success, with no second request and no wait for its
    // end.
    if (engine()->isStartTrajectoryRunning())
        return QStringLiteral("ok");
    const int number = engine()->nextExecutionNumber();
    const std::function<void()> take = []() {
    };
    const WaitEnd end = numberedWait<>(
            source, [this](const StopActSource &stopSource) { Q_EMIT engine()->stopStartTrajectory_SIG(stopSource); },
            &EngineT::startTrajectoryAnswer_SIG, number, take,
            [this, &source, number]() { Q_EMIT engine()->scriptStartTrajectory_SIG(source.second, number); });
    // The answer says only that the request was handled, so the engine's state decides whether the
    // trajectory runs. A stopped wait gives the same error text as a failed start.
    if (end == WaitEnd::Answered && engine()->isTrajectoryStarted())
        return QStringLiteral("ok");
    return QStringLiteral("Start trajectory error");
}

// Switches the pause on or off and returns once the engine has answered. The end of the wait is
// not passed on: the caller cannot tell an answer from a stop.
template<class EngineT>
void EngineWrapper<EngineT>::setTrajectoryPause(bool pauseOn, const CommandSource &source)
{
    const int number = engine()->nextExecutionNumber();
    const std::function<void()> take = []() {
    };
    numberedWait<>(source, StopFunction(), &EngineT::pauseTrajectoryAnswer_SIG, number, take,
                   [this, pauseOn, number]() { Q_EMIT engine()->scriptPauseTrajectory_SIG(pauseOn, number); });
}

// Accepts 0 up to and including the engine's maximum; anything else is refused without a request.
// A wait that ends without an answer gives OtherFailure when the engine has stopped and
// FunctionStopped when only the connection was.
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setFro(int value, const CommandSource &source)
{
    if (value < 0 || value > engine()->getFroMax())
        return EngineError::InputOutOfRange;
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::OtherFailure;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::setFroFinished_SIG, number, take,
            [this, value, number]() { Q_EMIT engine()->setFroSpeed_SIG(number, value); });
    if (end == WaitEnd::Answered)
        return code;
    return engine()->isStopped() ? EngineError::OtherFailure : EngineError::FunctionStopped;
}

// Follows setFro() step by step, but with its own maximum and its own answer signal, so the two
// settings cannot take each other's answers.
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setSro(int value, const CommandSource &source)
{
    if (value < 0 || value > engine()->getSroMax())
        return EngineError::InputOutOfRange;
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::OtherFailure;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::setSroFinished_SIG, number, take,
            [this, value, number]() { Q_EMIT engine()->setSroValue_SIG(number, value); });
    if (end == WaitEnd::Answered)
        return code;
    return engine()->isStopped() ? EngineError::OtherFailure : EngineError::FunctionStopped;
}

// Asks the engine to run the named action and waits for its code. A stopped engine gives
// ActionNotReady, the value that code starts with, and a stopped connection gives FunctionStopped.
template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::runPyAction(const QString &name, const CommandSource &source)
{
    const int number = engine()->nextExecutionNumber();
    EngineError::Code code = EngineError::ActionNotReady;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::runPyActionFinished_SIG, number, take, [this, &name, number]() {
                // The request names the wrapper as its start source, not the script that called.
                // No stop function is given either, so a stop of that connection ends the wait and
                // is not passed on to the action.
                Q_EMIT engine()->runPyAction_SIG(ActSource(ActSourceType::engineWrapper, 0), number, name);
            });
    if (end == WaitEnd::Answered)
        return code;
    return engine()->isStopped() ? EngineError::ActionNotReady : EngineError::FunctionStopped;
}

namespace {

// One axis value as scripts see it: degrees for an angular axis, folded by its display mode.
QString scriptAxisValue(int axis, double storeValue)
{
    // Converted first and folded second, because the folding works on degrees. A stored angle of
    // pi/2 on an angular axis is 90 degrees before it is folded.
    return QString::number(wrapRotaryAxisPosition(axis, axisRadToDeg(axis, storeValue), true), 'f', 6);
}

} // namespace

// Reads the offset straight from the parameters and gives the six axis values in axis order,
// joined with semicolons after "ok:". An unknown index is recognised by the ok flag, not by the
// returned vector.
template<class EngineT>
QString EngineWrapper<EngineT>::getWorkOffset(int n) const
{
    Params *params = engine()->getParams();
    if (!params)
        return engineErrorText(EngineError::OtherFailure);
    bool ok = false;
    const Vector6 offset = params->getOffsetBase(n, &ok);
    if (!ok)
        return QStringLiteral("Wrong offset index");
    QStringList values;
    for (int i = 0; i < 6; ++i)
        values << scriptAxisValue(i, offset.value(i));
    return QStringLiteral("ok:") + values.join(QLatin1Char(';'));
}

// Writes all six axes at once. With three values given, the other three axes are set to 0 and do
// not keep their old offset; values after the sixth are ignored. Angular axes are taken in degrees
// and stored in radians, the reverse of getWorkOffset().
template<class EngineT>
QString EngineWrapper<EngineT>::setWorkOffset(int n, const QList<double> &values) const
{
    Params *params = engine()->getParams();
    if (!params)
        return engineErrorText(EngineError::OtherFailure);
    Vector6 offset(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 6 && i < values.size(); ++i)
        offset.at(i) = axisDegToRad(i, values.at(i));
    return params->setOffsetBase(n, offset) ? QStringLiteral("ok") : QStringLiteral("Wrong work offset index");
}

// Asks the outside manager and not the engine, and does not wait. With no widgets the reply is
// just "ok:".
template<class EngineT>
QString EngineWrapper<EngineT>::guiGetWidgetsId() const
{
    OutsideManager &outside = OutsideManager::getInstance();
    if (!outside.isInitialized())
        return QStringLiteral("Outside manager not initialized");
    return QStringLiteral("ok:") + outside.getWidgetIds().join(QLatin1Char(';'));
}

namespace {
// Limits the wait in guiGetAttribute(), whose answer depends on the user interface and might not
// come.
constexpr int kAttributeReadTimeoutMs = 5000;
}

// Reads an attribute of a screen widget through the outside manager, with request numbers from its
// counter and not the engine's. The reply names the type before the value: an int of 5 gives
// "ok:int:5", so a script can convert the text.
template<class EngineT>
QString EngineWrapper<EngineT>::guiGetAttribute(const QString &widgetId, const QString &attribute,
                                                const CommandSource &source)
{
    OutsideManager &outside = OutsideManager::getInstance();
    if (!outside.isInitialized())
        return QStringLiteral("Outside manager not initialized");
    ObjectDebugData *trace = outside.debugRecord();
    KESTRIN_TRACE(trace, QStringLiteral("start"),
                  QStringLiteral("id: ") + widgetId + QStringLiteral(", attrib: ") + attribute);
    const int number = outside.nextRequestNumber();
    QVariant value;
    const WaitEnd end = answerWait(
            source.first, StopFunction(),
            [&outside, number, &value, trace](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        &outside, &OutsideManager::returnAttribute_SIG, loop,
                        [number, &value, loop, done, trace](int answered, const QVariant &answeredValue) {
                            KESTRIN_TRACE(trace, QStringLiteral("return attrib"),
                                          QStringLiteral("opNr: ") + QString::number(answered)
                                                  + QStringLiteral(", result: ") + answeredValue.toString());
                            // Other connections' reads arrive on the same signal, so answers with
                            // a different number are traced above and then skipped.
                            if (answered != number || *done)
                                return;
                            value = answeredValue;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [&outside, number, &widgetId, &attribute, trace]() {
                Q_EMIT outside.getAttributeRequest_SIG(widgetId, attribute, number);
                KESTRIN_TRACE(trace, QStringLiteral("wait"), QString());
            },
            kAttributeReadTimeoutMs);
    KESTRIN_TRACE(trace, QStringLiteral("finish"), QString());
    // A screen that does not answer (no executor, a stalled user interface) reads as empty text.
    if (end == WaitEnd::TimedOut)
        value = QString();
    else if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    // The fallback for all types not listed below, among them the empty text of a time-out, which
    // is answered as "ok:str:".
    QString type = QStringLiteral("str");
    QString text = value.toString();
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
        type = QStringLiteral("float");
        break;
    case QMetaType::Int:
        type = QStringLiteral("int");
        break;
    case QMetaType::Bool:
        type = QStringLiteral("bool");
        // True is written as "ok:bool:true" and false as "ok:bool:" with nothing after the colon,
        // so the script side has to take empty text as false.
        text = value.toBool() ? QStringLiteral("true") : QString();
        break;
    default:
        break;
    }
    return QStringLiteral("ok:") + type + QLatin1Char(':') + text;
}

// End of program, trajectory, positions, tools, actions

template class EngineWrapper<Engine>;
