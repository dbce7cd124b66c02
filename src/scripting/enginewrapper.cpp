#include "scripting/enginewrapper.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/axes.h"
#include "params/params.h"

#include <climits>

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
    // The answer carries the request's number, so a refusal of another connection's move on the
    // same axis never ends this wait.
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, number, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, &EngineT::parallelMoveFinished_SIG, loop,
                        [number, &code, loop, done](int answered, int, EngineError::Code answeredCode) {
                            if (answered != number)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, axis, position, velocity, number, &source]() {
                Q_EMIT m_engine->startParallelMoveRequest_SIG(axis, position, velocity, number, source.second);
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

// ---- Motion, homing, jog

namespace {

QString fixed6(double value)
{
    return QString::number(value, 'f', 6);
}

} // namespace

template<class EngineT>
QString EngineWrapper<EngineT>::executeHoming(const CommandSource &source)
{
    return executeAxisHoming(-1, source);
}

template<class EngineT>
QString EngineWrapper<EngineT>::executeAxisHoming(int axis, const CommandSource &source)
{
    if (!m_engine->getInnermostMdiFlag() && m_engine->getScriptVisibleState() != Idle)
        return QStringLiteral("Device not in idle state");
    const int number = m_engine->nextExecutionNumber();
    EngineError::Code code = EngineError::NoError;
    const WaitEnd end = answerWait(
            source.first, [this, source](const StopActSource &stopSource) { stopAct(stopSource, source.second); },
            [this, number, &code](QEventLoop *loop, bool *done) {
                return QObject::connect(
                        m_engine, &EngineT::homingRequestFinished_SIG, loop,
                        [number, &code, loop, done](int answered, EngineError::Code answeredCode) {
                            if (answered != number)
                                return;
                            code = answeredCode;
                            *done = true;
                            loop->quit();
                        },
                        Qt::QueuedConnection);
            },
            [this, axis, number, &source]() {
                Q_EMIT m_engine->executeHomingRequest_SIG(axis, number, source.second);
            });
    if (end != WaitEnd::Answered)
        return engineErrorText(EngineError::FunctionStopped);
    // A homing that ran answers "ok:" whatever its outcome; the machine state tells the rest.
    return code == EngineError::NoError ? QStringLiteral("ok:") : engineErrorText(code);
}

template<class EngineT>
QString EngineWrapper<EngineT>::moveAxisIncremental(int axis, double distance, double velocity,
                                                    const CommandSource &source)
{
    Params *params = m_engine->getParams();
    if (!params)
        return engineErrorText(EngineError::FunctionStopped);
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

template<class EngineT>
QString EngineWrapper<EngineT>::moveToPosition(bool programCoordinates, const QVector<double> &position,
                                               double velocity, const CommandSource &source)
{
    Params *params = m_engine->getParams();
    if (!params)
        return engineErrorText(EngineError::FunctionStopped);
    const double feed = params->getFeedrate();
    const bool held = params->isFro100();
    QString line = programCoordinates ? QStringLiteral("G1 ") : QStringLiteral("G53 G1 ");
    for (int axis = 0; axis < 6; ++axis)
        line += axisIndexToName(axis) + fixed6(position.value(axis)) + QLatin1Char(' ');
    line += QStringLiteral("F") + fixed6(velocity);
    params->setFro100(true);
    const EngineError::Code code = executeGCodes(QStringList{line}, source);
    params->setFro100(held);
    params->setFeedrate(feed);
    return engineErrorText(code);
}

template<class EngineT>
QString EngineWrapper<EngineT>::executeProbing(bool programCoordinates, const QVector<double> &position, int probeIndex,
                                               double velocity, const CommandSource &source)
{
    Params *params = m_engine->getParams();
    if (!params)
        return engineErrorText(EngineError::FunctionStopped);
    QVector<double> target = position;
    if (programCoordinates && position.size() == 6) {
        const Vector6 ref = params->progToRef(
                Vector6(position[0], position[1], position[2], position[3], position[4], position[5]));
        for (int k = 0; k < 6; ++k)
            target[k] = ref.value(k);
    }
    const EngineError::Code check = m_engine->checkProbingConditions(target, probeIndex, velocity);
    if (check != EngineError::NoError)
        return engineErrorText(check);
    static const char *const words[] = {"G31", "G31.1", "G31.2", "G31.3"};
    QString line = programCoordinates ? QString() : QStringLiteral("G53 ");
    line += QLatin1String(words[probeIndex]);
    for (int axis = 0; axis < 6; ++axis)
        line += axisIndexToName(axis) + fixed6(position.value(axis));
    const double feed = params->getFeedrate();
    if (!params->setFeedrate(velocity))
        return QStringLiteral("Velocity can't be lower than 0");
    const EngineError::Code code = executeGCodes(QStringList{line}, source);
    if (code != EngineError::NoError) {
        params->setFeedrate(feed);
        return engineErrorText(code);
    }
    const bool touched = m_engine->isProbeSuccessful();
    waitForZeroRefVelocity(source);
    params->setFeedrate(feed);
    return touched ? QStringLiteral("ok:True") : QStringLiteral("ok:False");
}

template<class EngineT>
QString EngineWrapper<EngineT>::waitForZeroVelocity(double timeoutSeconds, const CommandSource &source)
{
    if (m_engine->isZeroRefVelocity())
        return QStringLiteral("ok:True");
    int timeoutMs = -1;
    if (timeoutSeconds > 0.0001)
        timeoutMs = timeoutSeconds * 1000.0 >= double(INT_MAX) ? INT_MAX : int(timeoutSeconds * 1000.0);
    const WaitEnd end = answerWait(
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
                if (m_engine->isZeroRefVelocity())
                    Q_EMIT m_engine->zeroRefVelChanged_SIG(true);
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
    return codeWait(*this, m_engine, source, &EngineT::setZerbinEnableRes_SIG,
                    [this, enable]() { Q_EMIT m_engine->setZerbinEnable_SIG(enable); });
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setJogSpeed(float speed, const CommandSource &source)
{
    return codeWait(*this, m_engine, source, &EngineT::setJogSpeedFinished_SIG,
                    [this, speed]() { Q_EMIT m_engine->setJogSpeed_SIG(speed); });
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setJogStep(float step, const CommandSource &source)
{
    return codeWait(*this, m_engine, source, &EngineT::setJogStepFinished_SIG,
                    [this, step]() { Q_EMIT m_engine->setJogStep_SIG(step); });
}

template<class EngineT>
EngineError::Code EngineWrapper<EngineT>::setJogMode(int mode, const CommandSource &source)
{
    return codeWait(*this, m_engine, source, &EngineT::setJogModeFinished_SIG,
                    [this, mode]() { Q_EMIT m_engine->setJogMode_SIG(mode); });
}

// ---- end of motion, homing, jog

template class EngineWrapper<Engine>;
