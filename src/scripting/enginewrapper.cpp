#include "scripting/enginewrapper.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "outside/outsidemanager.h"
#include "params/params.h"

#include <QMutexLocker>
#include <QTimer>

#include <atomic>

template<class EngineT>
EngineWrapper<EngineT> &EngineWrapper<EngineT>::getInstance()
{
    static EngineWrapper instance(EngineT::getInstance());
    return instance;
}

template<class EngineT>
EngineWrapper<EngineT>::EngineWrapper(EngineT *engine) : m_engine(engine)
{
    registerActMetaTypes();
    registerScriptingMetaTypes();
}

template<class EngineT>
EngineWrapper<EngineT>::~EngineWrapper() = default;

template<class EngineT>
void EngineWrapper<EngineT>::insertStopFunction(const IpPort &connection, const StopFunction &function)
{
    QMutexLocker lock(&m_mutex);
    m_stopFunctions.insert(connection, function);
}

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

template<class EngineT>
void EngineWrapper<EngineT>::stop(const StopActSource &stopSource, const IpPort &connection)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_stopFunctions.find(connection);
    if (it == m_stopFunctions.end()) {
        m_pendingStops.insert(connection, stopSource);
        return;
    }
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

template<class EngineT>
void EngineWrapper<EngineT>::stopAct(const StopActSource &stopSource, const ActSource &startSource)
{
    Q_EMIT m_engine->stopAct_SIG(StopActSource(stopSource.stopEmitter, startSource, stopSource.reason));
}

template<class EngineT>
typename EngineWrapper<EngineT>::WaitEnd EngineWrapper<EngineT>::answerWait(
        const IpPort &connection, const StopFunction &engineStop,
        const std::function<QMetaObject::Connection(QEventLoop *loop, bool *done)> &connectAnswer,
        const std::function<void()> &request, int timeoutMs)
{
    QEventLoop loop;
    bool done = false;
    std::atomic<bool> stopped{false};
    {
        QMutexLocker lock(&m_mutex);
        // Stopped before this wait began: nothing is asked of the engine.
        if (m_pendingStops.contains(connection))
            return WaitEnd::Stopped;
        // The stop function runs in the stopping thread, under the adapter's lock, and only
        // while it is stored; it posts the quit, so a stop that comes before the loop runs is
        // not lost.
        m_stopFunctions.insert(connection, [&loop, &stopped, engineStop](const StopActSource &stopSource) {
            if (engineStop)
                engineStop(stopSource);
            stopped = true;
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    }
    const QMetaObject::Connection answer = connectAnswer(&loop, &done);
    bool timedOut = false;
    QTimer timer;
    if (timeoutMs > 0) {
        timer.setSingleShot(true);
        timer.setInterval(timeoutMs);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&loop, &timedOut]() {
            timedOut = true;
            loop.quit();
        });
        timer.start();
    }
    request();
    if (!done)
        loop.exec();
    QObject::disconnect(answer);
    timer.stop();
    removeStopFunction(connection);
    if (done)
        return WaitEnd::Answered;
    if (stopped)
        return WaitEnd::Stopped;
    return timedOut ? WaitEnd::TimedOut : WaitEnd::Stopped;
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::executeGCodes(const QStringList &lines, const CommandSource &source)
{
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, number, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, &EngineT::mdiFinished_SIG, loop,
                        [number, &code, loop, done](int answered, EngineError::Code answeredCode) {
                            if (answered != number)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, &lines, number, &source]() { Q_EMIT m_engine->executeGCodes_SIG(lines, number, source.second); });
    return end == WaitEnd::Answered ? code : EngineError::FunctionStopped;
}

template<class EngineT>
void EngineWrapper<EngineT>::waitForZeroRefVelocity(const CommandSource &source)
{
    if (m_engine->isZeroRefVelocity())
        return;
    answerWait(
            source.first, StopFunction(),
            [this](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, &EngineT::zeroRefVelChanged_SIG, loop,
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
                if (m_engine->isZeroRefVelocity())
                    Q_EMIT m_engine->zeroRefVelChanged_SIG(true);
            });
}

template<class EngineT>
QString EngineWrapper<EngineT>::stopTrajectory(const CommandSource &source, ActStopReason reason)
{
    const WaitEnd end = answerWait(
            source.first,
            [this](const StopActSource &stopSource) { Q_EMIT m_engine->stopStopTrajectory_SIG(stopSource); },
            [this](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, &EngineT::stopTrajectoryExecuted_SIG, loop,
                        [loop, done]() {
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, &source, reason]() {
                Q_EMIT m_engine->stopTrajectory_SIG(
                        StopActSource(ActSource(ActSourceType::engineWrapper, 0), source.second, reason));
            });
    return end == WaitEnd::Answered ? QStringLiteral("ok") : engineErrorText(EngineError::FunctionStopped);
}

template<class EngineT>
QString EngineWrapper<EngineT>::executeParallelMove(int axis, double position, double velocity,
                                                    const CommandSource &source)
{
    EngineError::Code code = EngineError::NoError;
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, axis, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, &EngineT::parallelMovingComplete_SIG, loop,
                        [axis, &code, loop, done](int answeredAxis, EngineError::Code answeredCode) {
                            if (answeredAxis != axis)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, axis, position, velocity, &source]() {
                Q_EMIT m_engine->setParallelMoveParams_SIG(axis, position, velocity);
                Q_EMIT m_engine->startAct_SIG(ActId(ActType::parallelMove, axis), source.second);
            });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    if (code != EngineError::NoError)
        return engineErrorText(code);
    DeviceDelegat *device = m_engine->getDeviceDelegat();
    return device && device->getParallelMoveResult(axis) ? QStringLiteral("ok") : QStringLiteral("Parallel move error");
}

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

// Program, trajectory, positions, tools, actions

template<class EngineT>
template<class... Args>
typename EngineWrapper<EngineT>::WaitEnd EngineWrapper<EngineT>::numberedWait(
        const CommandSource &source, const StopFunction &engineStop, void (EngineT::*answer)(int, Args...), int number,
        const std::function<void(Args...)> &take, const std::function<void()> &request)
{
    // A stopped engine's thread takes no more requests: nothing would answer.
    if (m_engine->isStopped())
        return WaitEnd::Stopped;
    return answerWait(
            source.first, engineStop,
            [this, answer, number, &take](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, answer, loop,
                        [number, &take, loop, done](int answered, Args... args) {
                            if (answered != number || *done)
                                return;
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
    if (!m_engine->isGCodeFileLoaded())
        return QStringLiteral("GCode file is not loaded");
    if (index < 0 || index >= m_engine->getGCodeLinesCount())
        return QStringLiteral("GCode line does not exist");
    return QStringLiteral("ok:") + m_engine->getGCodeLine(index);
}

template<class EngineT>
QString EngineWrapper<EngineT>::setGCodeLineNr(int index, const CommandSource &source)
{
    if (!m_engine->isGCodeFileLoaded())
        return QStringLiteral("GCode file is not loaded");
    if (index < 0 || index >= m_engine->getGCodeLinesCount())
        return QStringLiteral("GCode line does not exist");
    const EngineState state = m_engine->getState();
    if (state != EStop && state != Idle)
        return QStringLiteral("Device not in estop or idle state");
    const int number = m_engine->nextExecutionNumber();
    int reported = -1;
    const std::function<void(int)> take = [&reported](int line) {
        reported = line;
    };
    const WaitEnd end
            = numberedWait<int>(source, StopFunction(), &EngineT::actualGCodeLineAnswer_SIG, number, take,
                                [this, index, number]() { Q_EMIT m_engine->scriptSetGCodeLineNr_SIG(index, number); });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    return reported == index ? QStringLiteral("ok") : QStringLiteral("Set GCode actual line number error");
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::openGCodeFile(const QString &path, const CommandSource &source)
{
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::OtherFailure;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::gcodeFileLoadAnswer_SIG, number, take,
            [this, &path, number]() { Q_EMIT m_engine->scriptLoadGCodeFile_SIG(path, number); });
    if (end == WaitEnd::Answered)
        return code;
    return m_engine->isStopped() ? EngineError::OtherFailure : EngineError::FunctionStopped;
}

template<class EngineT>
QString EngineWrapper<EngineT>::closeGCodeFile(const CommandSource &source)
{
    const int number = m_engine->nextExecutionNumber();
    bool closed = false;
    const std::function<void(bool)> take = [&closed](bool answered) {
        closed = answered;
    };
    const WaitEnd end = numberedWait<bool>(source, StopFunction(), &EngineT::gcodeFileCloseAnswer_SIG, number, take,
                                           [this, number]() { Q_EMIT m_engine->scriptCloseGCodeFile_SIG(number); });
    if (end == WaitEnd::Answered && closed)
        return QStringLiteral("ok");
    return end == WaitEnd::Stopped && !m_engine->isStopped() ? engineErrorText(EngineError::FunctionStopped)
                                                             : QStringLiteral("Close file error");
}

template<class EngineT>
QString EngineWrapper<EngineT>::startTrajectory(const CommandSource &source)
{
    if (m_engine->isStartTrajectoryRunning())
        return QStringLiteral("ok");
    const int number = m_engine->nextExecutionNumber();
    const std::function<void()> take = []() {
    };
    const WaitEnd end = numberedWait<>(
            source, [this](const StopActSource &stopSource) { Q_EMIT m_engine->stopStartTrajectory_SIG(stopSource); },
            &EngineT::startTrajectoryAnswer_SIG, number, take,
            [this, &source, number]() { Q_EMIT m_engine->scriptStartTrajectory_SIG(source.second, number); });
    if (end == WaitEnd::Answered && m_engine->isTrajectoryStarted())
        return QStringLiteral("ok");
    return QStringLiteral("Start trajectory error");
}

template<class EngineT>
void EngineWrapper<EngineT>::setTrajectoryPause(bool pauseOn, const CommandSource &source)
{
    const int number = m_engine->nextExecutionNumber();
    const std::function<void()> take = []() {
    };
    numberedWait<>(source, StopFunction(), &EngineT::pauseTrajectoryAnswer_SIG, number, take,
                   [this, pauseOn, number]() { Q_EMIT m_engine->scriptPauseTrajectory_SIG(pauseOn, number); });
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setFro(int value, const CommandSource &source)
{
    if (value < 0 || value > m_engine->getFroMax())
        return EngineError::InputOutOfRange;
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::OtherFailure;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::setFroFinished_SIG, number, take,
            [this, value, number]() { Q_EMIT m_engine->setFroSpeed_SIG(value, number); });
    if (end == WaitEnd::Answered)
        return code;
    return m_engine->isStopped() ? EngineError::OtherFailure : EngineError::FunctionStopped;
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setSro(int value, const CommandSource &source)
{
    if (value < 0 || value > m_engine->getSroMax())
        return EngineError::InputOutOfRange;
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::OtherFailure;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::setSroFinished_SIG, number, take,
            [this, value, number]() { Q_EMIT m_engine->setSroValue_SIG(value, number); });
    if (end == WaitEnd::Answered)
        return code;
    return m_engine->isStopped() ? EngineError::OtherFailure : EngineError::FunctionStopped;
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::runPyAction(const QString &name, const CommandSource &source)
{
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::ActionNotReady;
    const std::function<void(EngineError::Code)> take = [&code](EngineError::Code answered) {
        code = answered;
    };
    const WaitEnd end = numberedWait<EngineError::Code>(
            source, StopFunction(), &EngineT::runPyActionFinished_SIG, number, take, [this, &name, number]() {
                Q_EMIT m_engine->runPyAction_SIG(ActSource(ActSourceType::engineWrapper, 0), number, name);
            });
    if (end == WaitEnd::Answered)
        return code;
    return m_engine->isStopped() ? EngineError::ActionNotReady : EngineError::FunctionStopped;
}

namespace {

// One axis value as scripts see it: degrees for an angular axis, folded by its display mode.
QString scriptAxisValue(int axis, double storeValue)
{
    return QString::number(wrapRotaryAxisPosition(axis, axisRadToDeg(axis, storeValue), true), 'f', 6);
}

} // namespace

template<class EngineT>
QString EngineWrapper<EngineT>::getWorkOffset(int n) const
{
    Params *params = m_engine->getParams();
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

template<class EngineT>
QString EngineWrapper<EngineT>::setWorkOffset(int n, const QList<double> &values) const
{
    Params *params = m_engine->getParams();
    if (!params)
        return engineErrorText(EngineError::OtherFailure);
    Vector6 offset(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 6 && i < values.size(); ++i)
        offset.at(i) = axisDegToRad(i, values.at(i));
    return params->setOffsetBase(n, offset) ? QStringLiteral("ok") : QStringLiteral("Wrong work offset index");
}

template<class EngineT>
QString EngineWrapper<EngineT>::guiGetWidgetsId() const
{
    OutsideManager &outside = OutsideManager::getInstance();
    if (!outside.isInitialized())
        return QStringLiteral("Outside manager not initialized");
    return QStringLiteral("ok:") + outside.getWidgetIds().join(QLatin1Char(';'));
}

template<class EngineT>
QString EngineWrapper<EngineT>::guiGetAttribute(const QString &widgetId, const QString &attribute,
                                                const CommandSource &source)
{
    OutsideManager &outside = OutsideManager::getInstance();
    if (!outside.isInitialized())
        return QStringLiteral("Outside manager not initialized");
    const int number = outside.nextRequestNumber();
    QVariant value;
    const WaitEnd end = answerWait(
            source.first, StopFunction(),
            [&outside, number, &value](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        &outside, &OutsideManager::returnAttribute_SIG, loop,
                        [number, &value, loop, done](int answered, const QVariant &answeredValue) {
                            if (answered != number || *done)
                                return;
                            value = answeredValue;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [&outside, number, &widgetId, &attribute]() {
                Q_EMIT outside.getAttributeRequest_SIG(number, widgetId, attribute);
            });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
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
        text = value.toBool() ? QStringLiteral("true") : QString();
        break;
    default:
        break;
    }
    return QStringLiteral("ok:") + type + QLatin1Char(':') + text;
}

// End of program, trajectory, positions, tools, actions

template class EngineWrapper<Engine>;
