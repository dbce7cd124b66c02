#include "scripting/enginewrapper.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"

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

template class EngineWrapper<Engine>;
