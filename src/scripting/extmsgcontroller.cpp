/*
 * Admits script connections, gives each admitted one a command executor, and passes its commands
 * in and its results back out to the socket. Text from the server is first held if a password
 * check is pending for that connection; otherwise it is read as a connection request, and failing
 * that as a command for the existing executor. The controller lives in a thread of its own, where
 * the server's signals, stop requests and password outcomes are handled one after another.
 * Executors, script slots and socket marks are shared with other threads under m_mutex, the
 * password hash and the external switch under m_settingsMutex. An executor is taken out through
 * clear(), which puts the removal off while a command still owes its reply.
 */
#include "scripting/extmsgcontroller.h"

#include "config/configlist.h"
#include "config/passwordsmanager.h"
#include "config/textexception.h"
#include "scripting/commandexecutor.h"
#include "scripting/connectionrequestmessage.h"
#include "scripting/kestrinfinder.h"
#include "scripting/scriptframe.h"
#include "scripting/scriptinglog.h"
#include "scripting/scripttrace.h"
#include "scripting/tcpserver.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Also the name of the node that getConfig() writes and setConfig() looks up, so changing it makes
// settings stored under the old name go unread.
const QString kConfigName = QStringLiteral("ExtMsgController");
const QString kPasswordKey = QStringLiteral("password");
const QString kExtConnEnableKey = QStringLiteral("ExtConnEnable");

} // namespace

// Holds one connection request back while an older executor for the same address and port still
// exists. The timer is only prepared here; addMessageWaitingForExecutorRemove() connects and
// starts it.
MessageWaitingForExecutorRemove::MessageWaitingForExecutorRemove(const QString &text) : timer(new QTimer), message(text)
{
    timer->setSingleShot(true);
    timer->setInterval(ExtMsgController::kHoldBackMs);
}

MessageWaitingForExecutorRemove::~MessageWaitingForExecutorRemove()
{
    // The record may be released from inside its own timer's timeout.
    timer->stop();
    timer->deleteLater();
}

ExtMsgController *ExtMsgController::getInstance()
{
    // Never destroyed (callers keep the pointer), but its threads must not outlive the
    // application object: a thread still running while the application's globals go reads
    // freed state. The application ends them first, through its post routines.
    static ExtMsgController *instance = [] {
        // The environment variable replaces the default only if it is a whole number from 0 to
        // 65535: 70000, a word or an unset variable all leave kDefaultPort. With 0 the system
        // picks a free port, so callers have to ask tcpPort() for the real one.
        quint16 port = kDefaultPort;
        bool ok = false;
        const int fromEnvironment = qEnvironmentVariableIntValue("KESTRIN_SCRIPT_PORT", &ok);
        if (ok && fromEnvironment >= 0 && fromEnvironment <= 65535)
            port = quint16(fromEnvironment);
        auto *controller = new ExtMsgController(port, port);
        // The static is fully set by the time post routines run, so getInstance() in the lambda
        // returns the existing controller and does not build one.
        qAddPostRoutine([] { getInstance()->shutdown(); });
        return controller;
    }();
    return instance;
}

ExtMsgController::ExtMsgController(quint16 port, quint16 finderPort) : QObjectConf(nullptr)
{
    // Queued signals copy their arguments through the meta-type system, so the types must be
    // registered before any signal crosses a thread.
    registerActMetaTypes();
    registerScriptingMetaTypes();
    ExtMsgController::setDefaultConfigName();
    setObjectName(kConfigName);
    m_debug = ObjectsDebugger::createDebugData(kConfigName, ObjectDebugExtMsgController);
    // One thread means password checks run one at a time, in the order they were started, however
    // many connections ask at once.
    m_passwordCheckPool.setMaxThreadCount(1);
    m_thread.start(QThread::InheritPriority);
    m_thread.setObjectName(QStringLiteral("Ext message controller thread"));
    // From here on, queued calls and signals to this object are served in m_thread. The rest of
    // the constructor still runs in the creating thread.
    moveToThread(&m_thread);

    m_finder = new KestrinFinder();
    Q_EMIT m_finder->bind_SIG(finderPort);
    Q_EMIT m_finder->listen_SIG(true);
    setupTcpServer(port);

    // The stop signals may be emitted from any thread. As this object lives in m_thread, the
    // connection queues them there, so the caller returns before the executor has been asked to
    // stop.
    connect(this, qOverload<IpPort, StopActSource>(&ExtMsgController::stopScript_SIG), this,
            qOverload<IpPort, StopActSource>(&ExtMsgController::stopScript_SLOT));
    connect(this, qOverload<int, StopActSource>(&ExtMsgController::stopScript_SIG), this,
            qOverload<int, StopActSource>(&ExtMsgController::stopScript_SLOT));
    connect(this, &ExtMsgController::scriptFinishedWithoutEndMessage_SIG, this,
            &ExtMsgController::scriptFinishedWithoutEndMessage_SLOT);
    connect(this, SIGNAL(setExtConnEnable_SIG(bool)), this, SLOT(setExtConnEnable_SLOT(bool)), Qt::UniqueConnection);
}

ExtMsgController::~ExtMsgController()
{
    if (m_debug)
        m_debug->deactivate();
    // A check still running posts its outcome to this object: it ends before the object does.
    m_passwordCheckPool.clear();
    // clear() drops the checks that have not started, so this waits only for the one in progress.
    m_passwordCheckPool.waitForDone();
    m_thread.quit();
    m_thread.wait();
    // The executors and the held-back records belonged to the controller's thread, which has
    // ended; they go now, before the server whose connections they name.
    m_waiting.clear();
    m_executors.clear();
    delete m_tcpServer;
    delete m_finder;
}

// Ends the threads but keeps the object. The controller's thread goes first because it alone
// starts password checks, so none can be added once the pool is cleared. An outcome posted by the
// last check finds no running event loop and is not handled.
void ExtMsgController::shutdown()
{
    m_thread.quit();
    m_thread.wait();
    m_passwordCheckPool.clear();
    m_passwordCheckPool.waitForDone();
    if (m_tcpServer)
        m_tcpServer->shutdown();
    if (m_finder)
        m_finder->shutdown();
}

void ExtMsgController::setDefaultConfigName()
{
    m_configName = kConfigName;
}

// Both calls block until the server has carried them out, which works only if the server lives in
// another thread with a running event loop; in the caller's own thread they would deadlock.
// External listening is set to off before the first listen, and applyExtConnEnable() changes it
// later.
void ExtMsgController::setupTcpServer(quint16 port)
{
    m_tcpServer = new TcpServer();
    // No TcpServer debug record accessor is needed beyond naming the parent.
    // A script started right after the controller is made is told the port at once: the server
    // listens before the controller is handed out.
    QMetaObject::invokeMethod(m_tcpServer, "setListenExternal_SLOT", Qt::BlockingQueuedConnection, Q_ARG(bool, false));
    QMetaObject::invokeMethod(m_tcpServer, "listen_SLOT", Qt::BlockingQueuedConnection, Q_ARG(int, int(port)));
    connect(m_tcpServer, &TcpServer::disconnected_SIG, this, &ExtMsgController::disconnected_SLOT);
    connect(m_tcpServer, &TcpServer::messageReceived_SIG, this, &ExtMsgController::messageReceivedOnPort);
}

// The port the server really listens on, which differs from the requested one when that was 0.
// Gives 0 when there is no server.
quint16 ExtMsgController::tcpPort() const
{
    return m_tcpServer ? m_tcpServer->listeningPort() : 0;
}

quint16 ExtMsgController::finderPort() const
{
    return m_finder ? m_finder->boundPort() : 0;
}

bool ExtMsgController::isListeningExternal() const
{
    return m_tcpServer && m_tcpServer->isListeningExternal();
}

bool ExtMsgController::isPasswordSet() const
{
    QMutexLocker lock(&m_settingsMutex);
    return !m_passwordHash.isEmpty();
}

// The index is an executor's number, not a slot number: the slot looks it up in m_numbers and
// ignores one it does not find.
void ExtMsgController::stopExternalProgram(int index, const StopActSource &stopSource)
{
    Q_EMIT stopScript_SIG(index, stopSource);
}

bool ExtMsgController::isExtConnEnable() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_extConnEnable;
}

int ExtMsgController::getCommandExecutorsCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_executors.size();
}

// Leaves out the first connection of a script slot. For slot 3, the executor with instance 1 is
// skipped and the one with instance 2 is listed; executors with slot number 0 are listed whatever
// their instance.
QList<QSharedPointer<Act>> ExtMsgController::getCommandExecutorsActs() const
{
    QMutexLocker lock(&m_mutex);
    QList<QSharedPointer<Act>> acts;
    for (const auto &executor : m_executors) {
        if (executor->getAppNr() == 0 || executor->getCommInstance() > 1)
            acts.append(executor->getAct());
    }
    return acts;
}

// Has to be called before the slot's script sends its connection request, since admission()
// refuses a slot number it does not find here. The main connection of an earlier run is forgotten,
// so mainConnection() gives a default IpPort until the new script connects.
void ExtMsgController::scriptSlotStarted(int appNr, const ActSource &startSource)
{
    QMutexLocker lock(&m_mutex);
    m_runningSlots.insert(appNr, startSource);
    m_mainConnections.remove(appNr);
}

IpPort ExtMsgController::mainConnection(int appNr) const
{
    QMutexLocker lock(&m_mutex);
    return m_mainConnections.value(appNr);
}

// The slot is forgotten under the lock first, so a socket that goes from now on is already seen by
// disconnected_SLOT() as belonging to no running slot. The second part covers sockets that went
// earlier; it runs at once in the controller's thread and is queued from any other.
void ExtMsgController::scriptSlotEnded(int appNr)
{
    {
        QMutexLocker lock(&m_mutex);
        m_runningSlots.remove(appNr);
        m_mainConnections.remove(appNr);
    }
    // A slot that ended without hearing from one of its connections (a stop before it had
    // recorded the connection, for one) leaves that connection to nobody: its executor ends as
    // soon as its socket has gone, here or when the socket goes.
    QMetaObject::invokeMethod(this, [this, appNr]() {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_executors.cbegin(); it != m_executors.cend(); ++it) {
            if (it.value()->getAppNr() == appNr && m_socketGone.contains(it.key()))
                it.value()->stopAsDisconnected(true);
        }
    });
}

QSharedPointer<CommandExecutor> ExtMsgController::getCommandExecutor(const IpPort &ipPort) const
{
    QMutexLocker lock(&m_mutex);
    return m_executors.value(ipPort);
}

void ExtMsgController::messageReceivedOnPort(QString txt, IpPort ipport)
{
    handleMessageReceivedOnPort(txt, ipport, false);
}

// Tells requests from commands by parsing: text that ConnectionRequestMessage rejects with a
// TextException is a command, so the exception is the ordinary path here. The trace gets the
// redacted text because a request can carry a password.
void ExtMsgController::handleMessageReceivedOnPort(const QString &text, const IpPort &ipPort, bool afterWaiting)
{
    KESTRIN_TRACE(m_debug, redactedScriptMessage(text), ipPortText(ipPort));
    if (holdWhilePasswordChecked(text, ipPort))
        return;
    try {
        const ConnectionRequestMessage request(text);
        handleConnectionRequestMessage(request, ipPort, afterWaiting);
    } catch (const TextException &) {
        handleCommandMessage(text, ipPort);
    }
}

// Decides on a request without starting anything. A non-zero slot number needs a local peer and a
// running slot; after that a local peer is let in without a password. A remote peer, which can
// only get this far with slot number 0, needs external connections switched on and a password set,
// and then gets the hash to check against. startSource is filled in for every result except a
// refused slot claim.
ExtMsgController::Admission ExtMsgController::admission(const ConnectionRequestMessage &request, const IpPort &ipPort,
                                                        ActSource *startSource, QString *hash)
{
    const bool local = isLocalScriptPeer(ipPort.address);
    if (request.appNr != 0) {
        // Only a script that a slot of this program started may claim the slot's number, and
        // its act runs under the source that started the slot, whatever the request says.
        QMutexLocker lock(&m_mutex);
        if (!local || !m_runningSlots.contains(request.appNr))
            return Admission::Refused;
        *startSource = m_runningSlots.value(request.appNr);
    } else {
        *startSource = request.startSource;
    }
    if (local)
        return Admission::Allowed;
    QMutexLocker lock(&m_settingsMutex);
    if (!m_extConnEnable || m_passwordHash.isEmpty())
        return Admission::Refused;
    *hash = m_passwordHash;
    return Admission::NeedsPassword;
}

bool ExtMsgController::verifyPassword(const QString &candidate) const
{
    // The hash is copied under the lock and compared after its release, so other readers of the
    // settings do not wait for the comparison.
    QString hash;
    {
        QMutexLocker lock(&m_settingsMutex);
        hash = m_passwordHash;
    }
    // No password set opens nothing: an empty candidate never matches an unset password here.
    return !hash.isEmpty() && PasswordsManager::verifyHashedPassword(hash, candidate);
}

// Ends in one of three ways: the connection is closed, the request is parked until its password
// has been checked, or it goes straight on to get an executor.
void ExtMsgController::handleConnectionRequestMessage(const ConnectionRequestMessage &request, const IpPort &ipPort,
                                                      bool afterWaiting)
{
    ActSource startSource;
    QString hash;
    switch (admission(request, ipPort, &startSource, &hash)) {
    case Admission::Refused:
        refuseConnection(ipPort);
        return;
    case Admission::NeedsPassword:
        startPasswordCheck(request, startSource, hash, ipPort, afterWaiting);
        return;
    case Admission::Allowed:
        break;
    }
    handleOldCommandExecutorExists(request, startSource, ipPort, afterWaiting);
}

void ExtMsgController::refuseConnection(const IpPort &ipPort)
{
    KESTRIN_TRACE(m_debug, QStringLiteral("connection not allowed"), ipPortText(ipPort));
    qCInfo(lcScripting).noquote() << "Script connection refused:" << ipPortText(ipPort);
    Q_EMIT m_tcpServer->disconnect_SIG(ipPort);
}

void ExtMsgController::startPasswordCheck(const ConnectionRequestMessage &request, const ActSource &startSource,
                                          const QString &hash, const IpPort &ipPort, bool afterWaiting)
{
    PendingPasswordCheck pending;
    // The serial tells two checks for the same address and port apart. If check 5's connection
    // closes and a new one from the same port starts check 6, the outcome of 5 no longer matches
    // the entry and is ignored.
    pending.serial = ++m_passwordCheckSerial;
    pending.requestText = request.requestText;
    pending.startSource = startSource;
    pending.afterWaiting = afterWaiting;
    // Entered before the task starts, so text that follows the request is held from now on. The
    // map has no lock, so every path that touches it must run in the controller's thread.
    m_passwordChecks.insert(ipPort, pending);
    const quint64 serial = pending.serial;
    const QString candidate = request.password;
    // The task works on copies of the hash and the candidate, so a password change meanwhile does
    // not affect it. It reads none of the pending checks; the outcome is posted back and handled
    // in the controller's thread.
    QtConcurrent::run(&m_passwordCheckPool, [this, hash, candidate, ipPort, serial]() {
        m_passwordCheckHold.pass();
        const bool matches = PasswordsManager::verifyHashedPassword(hash, candidate);
        QMetaObject::invokeMethod(
                this, [this, ipPort, serial, matches]() { passwordChecked(ipPort, serial, matches); },
                Qt::QueuedConnection);
    });
}

// Returns true when the text has been dealt with, by queueing it or by refusing the connection,
// and the caller must then not process it. False means no check is pending.
bool ExtMsgController::holdWhilePasswordChecked(const QString &text, const IpPort &ipPort)
{
    const auto it = m_passwordChecks.find(ipPort);
    if (it == m_passwordChecks.end())
        return false;
    // A connection that is not accepted yet may not pile up more than one frame's worth.
    it->queuedLength += text.size();
    // Tested on the running total before the text is stored, so the message that passes the limit
    // is never queued. With the entry erased, the outcome of the check finds nothing and is
    // dropped.
    if (it->queuedLength > kMaxScriptFrameLength) {
        m_passwordChecks.erase(it);
        refuseConnection(ipPort);
        return true;
    }
    it->messages.append(text);
    return true;
}

void ExtMsgController::passwordChecked(const IpPort &ipPort, quint64 serial, bool matches)
{
    const auto it = m_passwordChecks.find(ipPort);
    // The connection has gone (or was refused) while its password was being checked.
    if (it == m_passwordChecks.end() || it->serial != serial)
        return;
    const PendingPasswordCheck pending = it.value();
    // Erased before the held messages are replayed; otherwise handleMessageReceivedOnPort() would
    // find the entry and queue them all over again.
    m_passwordChecks.erase(it);
    // External connections may have been switched off during the check.
    if (!matches || !isExtConnEnable()) {
        refuseConnection(ipPort);
        return;
    }
    // The request is parsed again from its text, which has already parsed once. The start source
    // is the one admission() settled on.
    handleOldCommandExecutorExists(ConnectionRequestMessage(pending.requestText), pending.startSource, ipPort,
                                   pending.afterWaiting);
    // What the connection sent meanwhile, in order; a further request among it starts a check
    // of its own, and the messages after that wait for that one.
    for (int i = 0; i < pending.messages.size(); ++i) {
        // With A, a new request R and B held, A is handled, R starts another check, and at B the
        // entry is found, so B is queued behind R. The moved messages are part of a queue that
        // kept within the length limit, so they cannot exceed it here.
        if (const auto again = m_passwordChecks.find(ipPort); again != m_passwordChecks.end()) {
            for (int j = i; j < pending.messages.size(); ++j)
                holdWhilePasswordChecked(pending.messages.at(j), ipPort);
            return;
        }
        handleMessageReceivedOnPort(pending.messages.at(i), ipPort, false);
    }
}

// Creates the executor for a connection, or deals with one that is still there under the same
// address and port. In that case the request is held back once; if the executor still exists when
// the request comes round again with afterWaiting set, the connection is closed.
void ExtMsgController::handleOldCommandExecutorExists(const ConnectionRequestMessage &request,
                                                      const ActSource &startSource, const IpPort &ipPort,
                                                      bool afterWaiting)
{
    QMutexLocker lock(&m_mutex);
    if (!m_executors.contains(ipPort)) {
        KESTRIN_TRACE(m_debug, QStringLiteral("emit connectionEstablished_SIG"),
                      QStringLiteral("appNr: ") + QString::number(request.appNr));
        // Recorded before connectionEstablished_SIG goes out, so a receiver of that signal can
        // already ask mainConnection() for the slot's first connection.
        if (request.appNr != 0 && request.commInstance == 1)
            m_mainConnections.insert(request.appNr, ipPort);
        Q_EMIT connectionEstablished_SIG(request.appNr, ipPort);
        auto executor = QSharedPointer<CommandExecutor>::create(request.commInstance, request.appNr, ipPort,
                                                                startSource, nullptr);
        if (executor->debugData() && m_debug)
            executor->debugData()->setParent(m_debug->getName(), m_debug->getId(), QString::fromUtf8(Q_FUNC_INFO));
        connect(executor.data(), &CommandExecutor::actStateChanged_SIG, this, &ExtMsgController::actStateChanged_SIG);
        connect(executor.data(), &CommandExecutor::actStartSourceChanged_SIG, this,
                &ExtMsgController::actStartSourceChanged_SIG);
        connect(executor.data(), &CommandExecutor::actExecCntChanged_SIG, this,
                &ExtMsgController::actExecCntChanged_SIG);
        connect(executor.data(), &CommandExecutor::pyConsoleChanged_SIG, this, &ExtMsgController::pyConsoleChanged_SIG);
        // The executor's signals do not say which connection they belong to, so the lambdas carry
        // ipPort along. Having this object as context makes them run in the controller's thread.
        connect(executor.data(), &CommandExecutor::result_SIG, this,
                [this, ipPort](QString result) { commandExecutorResult(result, ipPort); });
        connect(executor.data(), &CommandExecutor::finished_SIG, this,
                [this, ipPort](StopActSource stopSource, bool success) {
                    commandExecutorFinished(stopSource, success, ipPort);
                });
        m_executors.insert(ipPort, executor);
        m_numbers.insert(executor->getNumber(), ipPort);
        // A mark left from an earlier socket with the same address and port would make clear()
        // treat this new connection as already gone and leave its socket open.
        m_socketGone.removeAll(ipPort);
        KESTRIN_TRACE(m_debug, QStringLiteral("executor added"),
                      QStringLiteral(", ip:") + ipPortText(ipPort) + QStringLiteral(", executors count: ")
                              + QString::number(m_executors.size()));
        Q_EMIT commandExecutorsCountChanged(m_executors.size());
        // Comes last: the signals are connected and the executor is in the maps, so whatever it
        // reports from its start on finds its entry.
        executor->runAct();
        return;
    }
    if (!afterWaiting) {
        KESTRIN_TRACE(m_debug, QStringLiteral("conn req - executor exists, wait for executor remove"),
                      ipPortText(ipPort));
        addMessageWaitingForExecutorRemove(request.requestText, ipPort);
        return;
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("conn req - executor exists after waiting"), ipPortText(ipPort));
    Q_EMIT m_tcpServer->disconnect_SIG(ipPort);
}

// One request is kept for each address and port. A second one replaces the first, whose record
// stops its timer as it is destroyed. The timer sets the longest wait; clear() can serve the
// request sooner.
void ExtMsgController::addMessageWaitingForExecutorRemove(const QString &text, const IpPort &ipPort)
{
    auto record = QSharedPointer<MessageWaitingForExecutorRemove>::create(text);
    connect(record->timer, &QTimer::timeout, this, [this, ipPort]() { handleMessageWaitingForExecutorRemove(ipPort); });
    record->timer->start();
    m_waiting.insert(ipPort, record);
    KESTRIN_TRACE(m_debug, QStringLiteral("message waits"), ipPortText(ipPort));
}

void ExtMsgController::handleMessageWaitingForExecutorRemove(const IpPort &ipPort)
{
    // Taken out of the map before it is handled, so the request is served once, whether the timer
    // or clear() gets here first.
    const QSharedPointer<MessageWaitingForExecutorRemove> record = m_waiting.take(ipPort);
    if (!record)
        return;
    record->timer->stop();
    if (m_tcpServer->isConnected(ipPort)) {
        KESTRIN_TRACE(m_debug, QStringLiteral("repeated req conn handle"), ipPortText(ipPort));
        handleMessageReceivedOnPort(record->message, ipPort, true);
    } else {
        KESTRIN_TRACE(m_debug, QStringLiteral("socket not connected"), ipPortText(ipPort));
    }
}

// A command from a connection without an executor is dropped and gets no reply. The executing flag
// set here makes clear() wait until commandExecutorResult() has sent the answer.
void ExtMsgController::handleCommandMessage(const QString &text, const IpPort &ipPort)
{
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<CommandExecutor> executor = m_executors.value(ipPort);
    if (!executor)
        return;
    KESTRIN_TRACE(m_debug, QStringLiteral("exec command"), ipPortText(ipPort));
    // Console text produces no reply, so it must not hold a removal back.
    if (!text.startsWith(QLatin1String("console:")))
        executor->setExecutingCommand(true);
    executor->executeCommandInSeparateThread(text);
}

void ExtMsgController::commandExecutorResult(const QString &result, const IpPort &ipPort)
{
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<CommandExecutor> executor = m_executors.value(ipPort);
    if (!executor) {
        KESTRIN_TRACE(m_debug, QStringLiteral("result but no executor"), ipPortText(ipPort));
        return;
    }
    executor->setExecutingCommand(false);
    // The reply goes out before a deferred removal closes the connection.
    sendResultOnPort(result, ipPort);
    // With the flag reset above, clear() now carries out the removal it had put off while the
    // command was running.
    if (m_toRemove.contains(ipPort))
        clear(ipPort);
}

void ExtMsgController::commandExecutorFinished(const StopActSource &stopSource, bool success, const IpPort &ipPort)
{
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<CommandExecutor> executor = m_executors.value(ipPort);
    if (!executor) {
        KESTRIN_TRACE(m_debug, QStringLiteral("finished but no executor"), ipPortText(ipPort));
        return;
    }
    // Reset first, or clear() would only note the removal for later. The local shared pointer
    // keeps the executor alive to the end of this method although clear() drops the one in the
    // map.
    executor->setExecutingCommand(false);
    clear(ipPort);
    Q_EMIT scriptFinished_SIG(ipPort, success);
    Q_EMIT scriptFinished_SIG(stopSource, success);
}

// The one way an executor is removed while the controller runs. During a command it only notes the
// connection in m_toRemove, and commandExecutorResult() calls again after the reply. The mutex is
// taken again here and in the methods called from here, so it has to be recursive.
void ExtMsgController::clear(const IpPort &ipPort)
{
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<CommandExecutor> executor = m_executors.value(ipPort);
    if (!executor)
        return;
    if (executor->isExecutingCommand()) {
        if (!m_toRemove.contains(ipPort))
            m_toRemove.append(ipPort);
        return;
    }
    // Read before the removal, because removeCommandExecutor() deletes this mark.
    const bool socketGone = m_socketGone.contains(ipPort);
    removeCommandExecutor(ipPort);
    if (socketGone) {
        // The connection of this executor has already gone; a request held back for the same
        // address and port came over a newer connection and is served now.
        handleMessageWaitingForExecutorRemove(ipPort);
    } else {
        // The request held back came over this very connection, which closes now.
        m_waiting.remove(ipPort);
        Q_EMIT m_tcpServer->disconnect_SIG(ipPort);
    }
}

// Clears every record of the executor: its number, a pending removal and the socket mark. They are
// keyed by address and port, so a leftover would be applied to the next connection that uses the
// same pair.
void ExtMsgController::removeCommandExecutor(const IpPort &ipPort)
{
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<CommandExecutor> executor = getCommandExecutor(ipPort);
    if (executor) {
        for (auto it = m_numbers.begin(); it != m_numbers.end();) {
            if (it.key() == executor->getNumber())
                it = m_numbers.erase(it);
            else
                ++it;
        }
    }
    m_executors.remove(ipPort);
    m_toRemove.removeAll(ipPort);
    m_socketGone.removeAll(ipPort);
    KESTRIN_TRACE(m_debug, QStringLiteral("executor removed"),
                  QStringLiteral(", ip:") + ipPortText(ipPort) + QStringLiteral(", executors count: ")
                          + QString::number(m_executors.size()));
    Q_EMIT commandExecutorsCountChanged(m_executors.size());
}

void ExtMsgController::sendResultOnPort(const QString &text, const IpPort &ipPort)
{
    Q_EMIT m_tcpServer->sendMessage_SIG(text, ipPort);
}

void ExtMsgController::disconnected_SLOT(IpPort ipport)
{
    // The outcome of a check still running then finds no entry, and the messages held for it go as
    // well.
    m_passwordChecks.remove(ipport);
    QMutexLocker lock(&m_mutex);
    const QSharedPointer<CommandExecutor> executor = m_executors.value(ipport);
    if (!executor)
        return;
    // Noted only when there is an executor, since the mark tells clear() that this executor's
    // socket needs no closing and that a held-back request came over a newer one.
    if (!m_socketGone.contains(ipport))
        m_socketGone.append(ipport);
    // The argument is true when no running slot stands behind the executor, as for slot numbers
    // that were never started here. For a running slot it is false, and scriptSlotEnded() repeats
    // the call with true once the slot ends.
    executor->stopAsDisconnected(!m_runningSlots.contains(executor->getAppNr()));
}

void ExtMsgController::scriptFinishedWithoutEndMessage_SLOT(IpPort ipport)
{
    clear(ipport);
}

void ExtMsgController::stopScript_SLOT(IpPort ipport, StopActSource stopSrc)
{
    QMutexLocker lock(&m_mutex);
    if (const QSharedPointer<CommandExecutor> executor = m_executors.value(ipport))
        executor->requestStop(stopSrc);
}

// Translates an executor's number into its connection and uses the other overload. A number whose
// executor has already been removed is ignored.
void ExtMsgController::stopScript_SLOT(int id, StopActSource stopSrc)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_numbers.constFind(id);
    if (it != m_numbers.constEnd())
        stopScript_SLOT(it.value(), stopSrc);
}

void ExtMsgController::storePasswordHash(const QString &hash)
{
    bool set = false;
    {
        QMutexLocker lock(&m_settingsMutex);
        m_passwordHash = hash;
        set = !hash.isEmpty();
    }
    // Sent after the lock is released, so a receiver can call isPasswordSet() from its handler.
    // Only whether a password is set goes out, not the hash.
    Q_EMIT passwordChanged_SIG(set);
}

void ExtMsgController::setPassword(const QString &password)
{
    storePasswordHash(PasswordsManager::hashPassword(password));
}

// The flag is stored before the signals go out, so admission() already goes by the new value while
// the server and the finder are still switching over.
void ExtMsgController::applyExtConnEnable(bool enable)
{
    {
        QMutexLocker lock(&m_settingsMutex);
        m_extConnEnable = enable;
    }
    Q_EMIT m_tcpServer->setListenExternal_SIG(enable);
    Q_EMIT m_finder->setExtConnEnable_SIG(enable);
    Q_EMIT extConnEnableChanged_SIG(enable);
}

void ExtMsgController::setExtConnEnable_SLOT(bool v)
{
    applyExtConnEnable(v);
}

// Announces the current values without changing them.
void ExtMsgController::emitAllValues()
{
    Q_EMIT passwordChanged_SIG(isPasswordSet());
    Q_EMIT extConnEnableChanged_SIG(isExtConnEnable());
}

ConfigList *ExtMsgController::getConfig()
{
    auto *node = new ConfigList(kConfigName, QString());
    QString hash;
    bool enable = false;
    {
        // Both values are copied under one lock, so the written configuration holds a pair that
        // was valid at the same moment.
        QMutexLocker lock(&m_settingsMutex);
        hash = m_passwordHash;
        enable = m_extConnEnable;
    }
    auto *password = new ConfigList(kPasswordKey, hash);
    password->setEncrypted(true);
    node->addChild(password);
    node->addChild(new ConfigList(kExtConnEnableKey, enable ? QStringLiteral("true") : QStringLiteral("false")));
    return node;
}

// A missing node leaves the setting it stands for as it is. An empty password value is stored as
// it stands, which leaves no password set, so admission() refuses remote connections.
void ExtMsgController::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(kConfigName);
    if (!node)
        return;
    if (ConfigList *password = node->findChild(kPasswordKey)) {
        const QString value = password->getValue();
        // Files of older programs hold the password itself, Base64-encoded; it is hashed now and
        // stored hashed at the next write.
        if (value.isEmpty() || PasswordsManager::isHashRecord(value))
            storePasswordHash(value);
        else
            storePasswordHash(
                    PasswordsManager::hashPassword(QString::fromUtf8(QByteArray::fromBase64(value.toUtf8()))));
    }
    // Only the exact text "true", as getConfig() writes it, switches external connections on;
    // "True" or "1" switches them off.
    if (ConfigList *enable = node->findChild(kExtConnEnableKey))
        applyExtConnEnable(enable->getValue() == QLatin1String("true"));
}
