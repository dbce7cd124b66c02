#include "scripting/commandexecutor.h"

#include "config/datapaths.h"
#include "engine/engine.h"
#include "scripting/scriptcommands.h"
#include "scripting/scripttrace.h"

#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace {

std::atomic<int> g_executorCounter{0};

} // namespace

CommandExecutor::CommandExecutor(int commInstance, int appNr, IpPort connection, ActSource startSource, QObject *parent)
    : QObject(parent), m_number(++g_executorCounter), m_commInstance(commInstance), m_appNr(appNr),
      m_connection(connection)
{
    registerActMetaTypes();
    registerScriptingMetaTypes();
    m_act = QSharedPointer<Act>::create(ActId(ActType::externalProgram, m_number));
    // Set before the forwarding exists, so this first change is not forwarded.
    m_act->setStartSource(appNr >= 1 ? startSource : ActSource(ActSourceType::externalProgram, m_number));
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("CommandExecutor nr: ") + QString::number(appNr)
                                                       + QStringLiteral(" - ") + actIdText(m_act->getActId()),
                                               ObjectDebugCommandExecutor);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &CommandExecutor::emitResult);
    connect(m_act.data(), &Act::actStateChanged_SIG, this, &CommandExecutor::actStateChanged_SIG);
    connect(m_act.data(), &Act::actStartSourceChanged_SIG, this, &CommandExecutor::actStartSourceChanged_SIG);
    connect(m_act.data(), &Act::actExecCntChanged_SIG, this, &CommandExecutor::actExecCntChanged_SIG);
    m_act->addStopReason(ActStopReason::closeMainWindow);
    populateCommandHash();
}

CommandExecutor::~CommandExecutor()
{
    if (m_debug)
        m_debug->deactivate();
    QFuture<void> command;
    {
        QMutexLocker lock(&m_mutex);
        command = m_commandFuture;
    }
    // A command still waiting for the engine is released, so nothing here waits without end.
    if (command.isRunning())
        EngineWrapper<Engine>::getInstance().stop(
                ownStopSource(ActSourceType::externalProgram, ActStopReason::commandExecutorDestructor), m_connection);
    command.waitForFinished();
    EngineWrapper<Engine>::getInstance().forgetStop(m_connection);
    {
        QMutexLocker lock(&m_mutex);
        m_act->setState(ActState::Idle, QString());
    }
}

StopActSource CommandExecutor::ownStopSource(ActSourceType emitter, ActStopReason reason) const
{
    return StopActSource(ActSource(emitter, m_number), m_act->getStartSource(), reason);
}

QString CommandExecutor::noReplyText()
{
    return QStringLiteral("commandExecuted: Wrong argument value");
}

void CommandExecutor::runAct()
{
    QMutexLocker lock(&m_mutex);
    m_act->setState(ActState::Run, QString());
}

QPair<IpPort, ActSource> CommandExecutor::execFuncSource() const
{
    return qMakePair(m_connection, m_act->getStartSource());
}

bool CommandExecutor::isExecutingCommand() const
{
    QMutexLocker lock(&m_mutex);
    return m_executingCommand;
}

void CommandExecutor::setExecutingCommand(bool executing)
{
    QMutexLocker lock(&m_mutex);
    m_executingCommand = executing;
}

void CommandExecutor::addCommand(const QString &order, const CommandHandler &handler)
{
    m_commands.insert(order, handler);
}

void CommandExecutor::setReplyText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_replyText = text;
}

void CommandExecutor::populateCommandHash()
{
    addCommand(QStringLiteral("scriptFinished"), [this](QString &, EngineWrapper<Engine> &) {
        const StopActSource stopSource
                = ownStopSource(ActSourceType::externalProgram, ActStopReason::scriptFinishedCorrectly);
        QMetaObject::invokeMethod(
                this, [this, stopSource]() { emitFinished(stopSource); }, Qt::QueuedConnection);
    });
    addMachineStateCommands(*this);
    // Modules, IO, spindle, coolant, torch height
    addModuleCommands(*this);
    addIOPinCommands(*this);
    addIOCountCommands(*this);
    addIOSignalCommands(*this);
    addSpindleCoolantCommands(*this);
    addThcCommands(*this);
    addMotionCommands(*this);
    addJogCommands(*this);
    addProgramCommands(*this);
    addPositionAndToolCommands(*this);
    addActionCommands(*this);
    addLaserCommands(*this);
}

void CommandExecutor::executeCommandInSeparateThread(QString message)
{
    if (m_stopped)
        return;
    const int colon = message.indexOf(QLatin1Char(':'));
    const QString order = colon < 0 ? message : message.left(colon);
    const QString rest = colon < 0 ? message : message.mid(colon + 1);

    if (order == QLatin1String("console")) {
        Q_EMIT pyConsoleChanged_SIG(rest);
        return;
    }
    if (m_commandRunning) {
        KESTRIN_TRACE(m_debug, QStringLiteral("second command"), order);
        stopExecutingCommand(ownStopSource(ActSourceType::commandExecutor, ActStopReason::secondCommandExecute));
        return;
    }
    setExecutingCommand(true);
    if (order == QLatin1String("scriptFinished"))
        m_scriptFinished = true;
    checkFreeThreads(QString::fromUtf8(Q_FUNC_INFO));
    m_commandRunning = true;
    m_runningOrder = order;
    setReplyText(QString());
    QMutexLocker lock(&m_mutex);
    m_commandFuture = QtConcurrent::run([this, order, rest]() {
        QString argument = rest;
        executeCommand(order, argument);
    });
    m_watcher.setFuture(m_commandFuture);
}

void CommandExecutor::executeCommand(const QString &order, QString &rest)
{
    EngineWrapper<Engine> &wrapper = EngineWrapper<Engine>::getInstance();
    const auto it = m_commands.constFind(order);
    if (it == m_commands.constEnd())
        defaultCommand(order, rest);
    else
        it.value()(rest, wrapper);
    // A stop kept for this command's waits ends with it.
    wrapper.forgetStop(m_connection);
    if (m_debug && ObjectsDebugger::isOn()) {
        QMutexLocker lock(&m_mutex);
        m_debug->log(QStringLiteral("exec command last line"), QString(),
                     QStringLiteral("result: ") + redactedScriptMessage(m_replyText));
    }
}

void CommandExecutor::defaultCommand(const QString &order, QString &rest)
{
    // A malformed connection request lands here: its password stays out of the record.
    KESTRIN_TRACE(m_debug, QStringLiteral("commandExecuted:Command not recognized: "),
                  redactedScriptMessage(order + QLatin1Char(':') + rest));
    setReplyText(QStringLiteral("commandExecuted:Command not recognized: ") + order);
    stopExecutingCommand(ownStopSource(ActSourceType::externalProgram, ActStopReason::unknownPythonFunction));
}

void CommandExecutor::emitResult()
{
    if (!m_commandRunning)
        return;
    m_commandRunning = false;
    QString reply;
    {
        QMutexLocker lock(&m_mutex);
        reply = m_replyText;
    }
    // The end message of a script awaits no reply.
    if (m_runningOrder != QLatin1String("scriptFinished"))
        Q_EMIT result_SIG(reply.isEmpty() ? noReplyText() : reply);
    if (m_finishPending) {
        m_finishPending = false;
        emitFinished(m_pendingFinish);
    }
}

void CommandExecutor::emitFinished(const StopActSource &stopSource)
{
    if (m_finishEmitted)
        return;
    if (m_commandRunning) {
        m_finishPending = true;
        m_pendingFinish = stopSource;
        return;
    }
    m_finishEmitted = true;
    Q_EMIT finished_SIG(stopSource, !m_stopped);
}

void CommandExecutor::stopExecutingCommand(const StopActSource &stopSource)
{
    if (m_scriptFinished || m_stopped.exchange(true))
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_act->setState(ActState::Stopping, QString());
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("stop"), stopActSourceText(stopSource));
    // Runs in the caller's thread and waits for nothing: the adapter's stop only posts the end
    // of the connection's wait (or keeps the stop for a wait still to come), and the finish
    // follows the running command's reply by itself. A stop that needed a pool thread of its
    // own would never run while the pool is full of waits, the very ones it is to release.
    EngineWrapper<Engine>::getInstance().stop(stopSource, m_connection);
    // The finish is emitted in the executor's thread, after the reply of the command that runs.
    QMetaObject::invokeMethod(
            this, [this, stopSource]() { emitFinished(stopSource); }, Qt::QueuedConnection);
}

void CommandExecutor::requestStop(const StopActSource &stopSource)
{
    stopExecutingCommand(stopSource);
}

void CommandExecutor::stopAsDisconnected(bool evenIfMain)
{
    const StopActSource stopSource
            = ownStopSource(ActSourceType::externalProgram, ActStopReason::tcpSocketDisconnected);
    if (m_appNr == 0 || m_commInstance > 1 || evenIfMain) {
        stopExecutingCommand(stopSource);
        return;
    }
    // The main connection of a script slot ends with its script run, which the slot follows.
    // Its running command is released all the same: nobody is left to read its reply.
    if (m_commandRunning)
        EngineWrapper<Engine>::getInstance().stop(stopSource, m_connection);
}
