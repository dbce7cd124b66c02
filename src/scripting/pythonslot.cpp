/*
 * Runs scripts for one numbered slot, each in an interpreter process of its own, on a thread that
 * belongs to the slot. A request becomes a signal handled by runScript_SLOT, which starts the
 * process and then waits in nested event loops: for the script's first connection, for the end of
 * the process and for the end messages of its connections. The controller's signals arrive in that
 * same thread, fill and empty the connection list and wake those loops. A stop may come from
 * another thread, so it sets flags and emits wake-up signals instead of touching the process. Each
 * accepted run ends with one result signal built from the exit state.
 */
#include "scripting/pythonslot.h"

#include "base/programclock.h"
#include "base/sleepineventloop.h"
#include "config/datapaths.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/scriptinglog.h"
#include "scripting/scripttrace.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

// The run-end test hook, read by every slot's thread.
QMutex &runEndHookMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(int)> &runEndHookFunction()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<void(int)> runEndHook()
{
    // Returns a copy, so the hook is called with the mutex released and may itself replace the
    // hook without a deadlock.
    QMutexLocker lock(&runEndHookMutex());
    return runEndHookFunction();
}

QString kindText(int nr)
{
    // The limits are tested in rising order, so each test needs only its upper bound: 7 gives
    // pyAction, 2050 external program, 2100 to 2999 editor, and 3000 upwards the last text.
    if (nr < 1000)
        return QStringLiteral("pyAction");
    if (nr < 2000)
        return QStringLiteral("action");
    if (nr < 2100)
        return QStringLiteral("external program");
    if (nr < 3000)
        return QStringLiteral("editor");
    return QStringLiteral("GUI pyAction");
}

// Shared by the slots of the whole program, whose threads update it at the same time.
std::atomic<qint64> g_largestConnectDelay{0};

// Exit codes of the process and states set by runScript_SLOT share this mapping. An exit code of 1
// and the state 2 of a killed process both fall to the default and count as a crash.
ActStopReason reasonOf(int exitState)
{
    switch (exitState) {
    case 0:
        return ActStopReason::none;
    case 3:
        return ActStopReason::scriptStartError;
    case 4:
        return ActStopReason::pythonBusy;
    case 5:
        return ActStopReason::pythonStopped;
    default:
        return ActStopReason::scriptCrash;
    }
}

} // namespace

QString Python::accessCode()
{
    return QStringLiteral("KestrinScriptSlot");
}

Python::Python(int nr, QObject *parent, ExtMsgController *controller) : QObject(parent), m_nr(nr)
{
    // The scripts' start arguments and their output may carry the access code.
    ObjectsDebugger::addSecret(accessCode());
    // Arguments of queued signals are copied by their registered type, so the types must be known
    // before signals cross between threads.
    registerActMetaTypes();
    registerScriptingMetaTypes();
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("Python nr: ") + QString::number(nr)
                                                       + QStringLiteral(" ( ") + kindText(nr) + QStringLiteral(" )"),
                                               ObjectDebugPython);
    m_controller = controller ? controller : ExtMsgController::getInstance();
    programTimerElapsed(); // the clock runs from its first use
    connect(m_controller, SIGNAL(connectionEstablished_SIG(int, IpPort)), this,
            SLOT(connectionEstablished_SLOT(int, IpPort)), Qt::UniqueConnection);
    connect(m_controller, SIGNAL(scriptFinished_SIG(IpPort, bool)), this, SLOT(scriptFinished_SLOT(IpPort, bool)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(runScript_SIG(ActSource, QString)), this, SLOT(runScript_SLOT(ActSource, QString)),
            Qt::UniqueConnection);
    m_thread.start(QThread::InheritPriority);
    m_thread.setObjectName(QStringLiteral("pythonThread") + QString::number(nr));
    // From here on the slots run in m_thread, because an automatic connection picks the thread
    // when the signal is emitted. Qt refuses to move an object that has a parent, so this needs a
    // null parent.
    moveToThread(&m_thread);
}

Python::~Python()
{
    // Has an effect only during a run. The loop below waits until closeProcess clears
    // m_hasProcess, and m_thread.wait() then covers what is left of runScript_SLOT, so the members
    // outlive their use in the slot's thread.
    stop(StopActSource(ActSource(ActSourceType::python, m_nr), startSource(), ActStopReason::deletePythonObj));
    while (m_hasProcess)
        sleepInEventLoop(50);
    if (m_debug)
        m_debug->deactivate();
    m_thread.quit();
    m_thread.wait();
}

ActSource Python::startSource() const
{
    QMutexLocker lock(&m_startSourceMutex);
    return m_startSource;
}

StopActSource Python::runStopSource(int exitState) const
{
    return StopActSource(ActSource(ActSourceType::python, m_nr), startSource(), reasonOf(exitState));
}

void Python::setState(PYTHON_STATE state)
{
    m_state = int(state);
    Q_EMIT pyStateChanged_SIG(int(state), m_nr);
}

int Python::runScript_SLOT(ActSource src, QString scriptName)
{
    // A second request can get here during a run, because the nested event loops below keep
    // delivering this object's signals.
    if (m_process) {
        // Refused: the run in progress keeps its own start source and exit state.
        KESTRIN_TRACE(m_debug, QStringLiteral("python busy"), scriptName);
        Q_EMIT scriptFinished_SIG(
                m_nr, StopActSource(ActSource(ActSourceType::python, m_nr), src, ActStopReason::pythonBusy), false);
        return m_nr;
    }
    {
        QMutexLocker lock(&m_startSourceMutex);
        m_startSource = src;
    }
    m_scripterRun = false;
    m_forceClose = false;
    m_exitState = 4;

    // Created here so that it belongs to the slot's thread. It has no parent; closeProcess deletes
    // it.
    m_process = new QProcess;
    m_hasProcess = true;
    createProcessDebugConnections();
    // Cleared before the state becomes Run: stop() ignores other states, so a stop accepted after
    // that change is not wiped out here.
    m_stopRequested = false;
    {
        // Connections of an earlier run that was stopped belong to no run any more.
        QMutexLocker lock(&m_connectionsMutex);
        m_connections.clear();
    }
    m_mainConnectionSeen = false;
    m_controller->scriptSlotStarted(m_nr, src);
    setState(PYTHON_STATE::Run);
    m_endMessageReceived = false;

    const QString debugId
            = ObjectsDebugger::isDebugScripts() && m_debug ? QString::number(m_debug->getId()) : QStringLiteral("0");
    const QStringList arguments
            = {initScriptPath(), scriptName, QString::number(m_nr), actSourceText(src), accessCode(), debugId};

    QEventLoop startWait;
    QEventLoop finishWait;
    // Queued, because quitting a loop that is not yet running has no effect. A signal sent early
    // stays posted and ends the loop once it runs.
    connect(this, &Python::stopWaitingForScriptStart_SIG, &startWait, &QEventLoop::quit, Qt::QueuedConnection);
    connect(this, &Python::actionFinished_SIG, &finishWait, &QEventLoop::quit, Qt::QueuedConnection);
    bool processEnded = false;
    m_processConnections.append(connect(
            m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &finishWait,
            [this, &finishWait, &processEnded](int exitCode, QProcess::ExitStatus status) {
                KESTRIN_TRACE(m_debug, QStringLiteral("process finished"),
                              QStringLiteral("exit code: ") + QString::number(exitCode)
                                      + QStringLiteral(", exit status: ") + QString::number(int(status)));
                // A process killed by a signal has no exit code of its own: it crashed.
                m_exitState = status == QProcess::CrashExit ? 2 : exitCode;
                // The process may end while startWait is running, and quitting finishWait then
                // would be lost. The flag keeps the event, so finishWait is not entered for a
                // process that is already gone.
                processEnded = true;
                finishWait.quit();
            },
            Qt::QueuedConnection));

    m_startTime = programTimerElapsed();
    const QString program = readPythonInstallationPath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Port 0 counts as no port and leaves the variable as the system environment has it.
    if (const quint16 port = m_controller->tcpPort())
        environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(port));
    m_process->setProcessEnvironment(environment);
    // The script's output reaches the program through its connection. What the interpreter
    // writes to its own channels is traced while object debugging is on, else it goes nowhere:
    // nothing may pile up unread in the program.
    if (!ObjectsDebugger::isOn()) {
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("start process"),
                  program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    // Returns before the process runs. If the program can't be started, QProcess reports an error
    // but no finish, so startTimer is what ends the wait.
    m_process->start(program, arguments, QIODevice::ReadWrite);

    QTimer startTimer;
    startTimer.setSingleShot(true);
    startTimer.setInterval(kStartWaitMs);
    connect(&startTimer, &QTimer::timeout, this, &Python::scripterDoesNotRun_SLOT, Qt::UniqueConnection);
    startTimer.start();
    if (!m_stopRequested)
        startWait.exec();
    startTimer.stop();

    // Reached after a first connection, a timeout or a stop. Without a connection the state is 3,
    // even if the process has already ended with a code of its own.
    if (!m_scripterRun) {
        qCCritical(lcScripting) << "_scripterRun == false!";
        m_exitState = 3;
    } else if (!processEnded) {
        // Provisional: the finished handler replaces it with the real exit code while finishWait
        // runs, for example 0 for success.
        m_exitState = 2;
        if (!m_stopRequested)
            finishWait.exec();
    }

    closeProcess();

    // The end of the process and the end messages come by different ways, so the messages may
    // still be under way when the process is gone. A stopped run doesn't wait for them.
    if (!m_endMessageReceived && !m_stopRequested && !m_forceClose) {
        QEventLoop endWait;
        connect(this, qOverload<>(&Python::scriptFinished_SIG), &endWait, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer endTimer;
        endTimer.setSingleShot(true);
        endTimer.setInterval(kEndMessageWaitMs);
        // On timeout the connections still listed are reported as ended without a message, so that
        // none stays open in the list.
        connect(&endTimer, &QTimer::timeout, &endWait, [this, &endWait]() {
            endWait.quit();
            scriptFinishedWithoutEndMessage();
            qCWarning(lcScripting) << "wait for scriptFinished timeout";
        });
        endTimer.start();
        if (!m_endMessageReceived)
            endWait.exec();
        endTimer.stop();
    }

    if (PYTHON_STATE(m_state.load()) != PYTHON_STATE::Idle)
        setState(PYTHON_STATE::Idle);
    if (const std::function<void(int)> hook = runEndHook())
        hook(m_nr);
    // Comes last so that a stop outranks what was found before: a run stopped before its first
    // connection has state 3 here, becomes 5 and is reported as pythonStopped.
    if (m_stopRequested)
        m_exitState = 5;
    m_controller->scriptSlotEnded(m_nr);

    if (m_exitState != 0)
        Q_EMIT m_controller->pyConsoleChanged_SIG(QStringLiteral("Script ") + scriptName
                                                  + QStringLiteral(" execution error."));
    KESTRIN_TRACE(m_debug, QStringLiteral("finished"), QStringLiteral("exit state: ") + QString::number(m_exitState));
    // Sent when the process is closed, the state is Idle and the controller has released the slot,
    // so a receiver may ask for the next run at once.
    Q_EMIT scriptFinished_SIG(m_nr, runStopSource(m_exitState), m_exitState == 0);
    return m_nr;
}

void Python::setRunEndHook(std::function<void(int slotNr)> hook)
{
    QMutexLocker lock(&runEndHookMutex());
    runEndHookFunction() = std::move(hook);
}

void Python::closeProcess()
{
    // Must come before close(), which kills a running process. The finished handler would
    // otherwise still be called and could turn a start error, 3, into a crash, 2.
    for (const QMetaObject::Connection &connection : qAsConst(m_processConnections))
        disconnect(connection);
    m_processConnections.clear();
    if (m_process) {
        m_process->close();
        delete m_process;
        m_process = nullptr;
    }
    m_hasProcess = false;
}

void Python::createProcessDebugConnections()
{
    QProcess *process = m_process;
    m_processConnections.append(connect(process, &QProcess::started, this, [this]() {
        KESTRIN_TRACE(m_debug, QStringLiteral("process started"), QString());
    }));
    m_processConnections.append(connect(process, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        KESTRIN_TRACE(m_debug, QStringLiteral("process stateChanged"),
                      QStringLiteral("new state: ") + QString::number(int(state)));
    }));
    m_processConnections.append(connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        KESTRIN_TRACE(m_debug, QStringLiteral("process errorOccurred"),
                      QStringLiteral("error:") + QString::number(int(error)));
    }));
    // Read as it comes, so it never piles up; kept only as trace entries.
    m_processConnections.append(connect(process, &QProcess::readyReadStandardOutput, this, [this, process]() {
        // The whole output is taken from the process, but at most 4096 bytes of each portion go
        // into the trace.
        const QByteArray text = process->readAllStandardOutput();
        KESTRIN_TRACE(m_debug, QStringLiteral("process readyReadStandardOutput"), QString::fromUtf8(text.left(4096)));
    }));
    m_processConnections.append(connect(process, &QProcess::readyReadStandardError, this, [this, process]() {
        const QByteArray text = process->readAllStandardError();
        KESTRIN_TRACE(m_debug, QStringLiteral("process readyReadStandardError"), QString::fromUtf8(text.left(4096)));
    }));
}

void Python::scripterDoesNotRun_SLOT()
{
    m_scripterRun = false;
    Q_EMIT stopWaitingForScriptStart_SIG();
}

void Python::connectionEstablished_SLOT(int appNr, IpPort ipport)
{
    // The controller announces the connections of all slots, so those of other numbers are dropped
    // here.
    if (appNr != m_nr)
        return;
    if (ipport == m_controller->mainConnection(m_nr))
        m_mainConnectionSeen = true;
    bool first = false;
    {
        QMutexLocker lock(&m_connectionsMutex);
        first = m_connections.isEmpty();
        if (!m_connections.contains(ipport))
            m_connections.append(ipport);
    }
    // Only the first connection of a run proves the start and is timed; later ones just join the
    // list.
    if (first) {
        m_scripterRun = true;
        const qint64 delay = programTimerElapsed() - m_startTime;
        qint64 largest = g_largestConnectDelay.load();
        // A failed exchange loads the current value into largest, so the loop ends once the
        // maximum is stored or another slot has stored a greater one. With 300 stored and a delay
        // of 450, a 500 stored meanwhile ends it.
        while (delay > largest && !g_largestConnectDelay.compare_exchange_weak(largest, delay)) {
        }
        KESTRIN_TRACE(m_debug, QStringLiteral("script established"),
                      QStringLiteral("delay: ") + QString::number(delay) + QStringLiteral(" ms, largest: ")
                              + QString::number(g_largestConnectDelay.load()) + QStringLiteral(" ms"));
    }
    Q_EMIT stopWaitingForScriptStart_SIG();
}

void Python::scriptFinished_SLOT(IpPort ipport, bool success)
{
    bool allEnded = false;
    {
        QMutexLocker lock(&m_connectionsMutex);
        // A connection that isn't listed belongs to another slot or to an earlier run, and its end
        // must not count here.
        if (!m_connections.removeOne(ipport))
            return;
        // The run has not ended while its first connection has not even been seen.
        allEnded = m_connections.isEmpty() && m_mainConnectionSeen;
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("script finished"),
                  ipPortText(ipport) + QStringLiteral(", success: ")
                          + (success ? QStringLiteral("true") : QStringLiteral("false")));
    // With a main and a second connection, the end of one leaves the other listed and nothing
    // happens; the end of the last one wakes endWait.
    if (allEnded) {
        m_endMessageReceived = true;
        Q_EMIT scriptFinished_SIG();
    }
}

void Python::scriptFinishedWithoutEndMessage()
{
    QList<IpPort> left;
    {
        QMutexLocker lock(&m_connectionsMutex);
        // Emptying the list under the lock makes each connection reported once: an end message
        // that comes later finds no entry and is ignored.
        left.swap(m_connections);
    }
    while (!left.isEmpty())
        Q_EMIT m_controller->scriptFinishedWithoutEndMessage_SIG(left.takeLast());
}

void Python::stopScriptsForAllConnectedIpports(const StopActSource &stopSource)
{
    QList<IpPort> connections;
    {
        QMutexLocker lock(&m_connectionsMutex);
        connections = m_connections;
        // A copy of its own: a shared one would be read here while a script's end removes its
        // entry from the list under the lock, which only checks the sharing without ordering.
        connections.detach();
    }
    for (const IpPort &ipPort : qAsConst(connections))
        Q_EMIT m_controller->stopScript_SIG(ipPort, stopSource);
}

void Python::runScript(const ActSource &source, const QString &path)
{
    // Returns at once; the script runs in the slot's thread. The outcome, a refusal as busy
    // included, comes through the result signal.
    Q_EMIT runScript_SIG(source, path);
}

QMetaObject::Connection Python::onScriptFinished(QObject *context, std::function<void(int, StopActSource, bool)> ended)
{
    // The callback runs in the thread of context, and the connection ends when context is
    // destroyed.
    return connect(this, qOverload<int, StopActSource, bool>(&Python::scriptFinished_SIG), context, std::move(ended));
}

void Python::stop(const StopActSource &stopSource)
{
    if (m_stopRequested || PYTHON_STATE(m_state.load()) != PYTHON_STATE::Run)
        return;
    // Set before the signals below, since runScript_SLOT checks it after waking to skip its
    // remaining waits. Repeated stops of the same run return above.
    m_stopRequested = true;
    stopScriptsForAllConnectedIpports(stopSource);
    m_forceClose = true;
    qCDebug(lcScripting) << "force close process";
    // Both waits are woken, because the caller can't tell which one the run is in.
    Q_EMIT stopWaitingForScriptStart_SIG();
    Q_EMIT actionFinished_SIG();
}
