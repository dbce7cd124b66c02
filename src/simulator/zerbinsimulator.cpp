/*
 * Runs the simulated controller in a thread of its own and manages its life from outside. The
 * simulator moves itself to its thread, builds device, handler and server there, and tears them
 * down in the same thread before it returns to the main thread. A semaphore tells the caller of
 * cleanupAndWait() that this is done. The manager holds one simulator at a time and replaces it
 * when a setting changes.
 */
#include "simulator/zerbinsimulator.h"

#include "base/threadpriority.h"
#include "machine/simulatorlog.h"
#include "simulator/zerbinudpctrlconnectionhandler.h"
#include "simulator/zerbinudpserver.h"
#include "simulator/zerbinvirtualdevice.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>

namespace {

const char kEnableKey[] = "zerbin_simulator/enable";
const char kTypeKey[] = "zerbin_simulator/type";

} // namespace

// ---------------------------------------------------------------- simulator

ZerbinSimulator::ZerbinSimulator(ZerbinType type, quint16 port, const QHostAddress &bindAddress)
    : QObjectConf(nullptr), m_type(type), m_port(port), m_bindAddress(bindAddress)
{
    m_thread = new QThread();
    connect(m_thread, &QThread::started, this, &ZerbinSimulator::onThreadStarted);
    // Only logs: runs in the ending thread, wherever the object lives by then.
    connect(m_thread, &QThread::finished, this, &ZerbinSimulator::onThreadFinished, Qt::DirectConnection);
    // Emitted from another thread, this becomes a queued call, so the cleanup runs in the thread
    // that owns the socket.
    connect(this, &ZerbinSimulator::cleanup_SIG, this, &ZerbinSimulator::cleanup_SLOT);
    setObjectName(QStringLiteral("ZerbinSimulator"));
    m_thread->setObjectName(QStringLiteral("ZerbinSimulator_thread"));
    // The move comes before the start, so that onThreadStarted() already runs in the new thread.
    // It also needs an object without a parent.
    moveToThread(m_thread);
    m_thread->start(QThread::NormalPriority);
    qCDebug(lcSimulator) << Q_FUNC_INFO;
}

ZerbinSimulator::~ZerbinSimulator()
{
    // The queued cleanup needs the thread's event loop, so it must come before quit().
    if (!m_cleaned.load() && QThread::currentThread() != m_thread)
        cleanupAndWait();
    m_thread->quit();
    m_thread->wait();
    qCDebug(lcSimulator) << "~~ZerbinSimulator";
    delete m_thread;
}

void ZerbinSimulator::onThreadStarted()
{
    // The simulated controller answers the link within its short time-out, as a real one does,
    // however busy the desktop is.
    qCInfo(lcSimulator) << "simulator thread priority raised:" << threadPriorityRaiseName(raiseCurrentThreadPriority());
    m_device = new ZerbinVirtualDevice(m_type);
    m_handler = new ZerbinUdpCtrlConnectionHandler(m_device);
    m_server = new ZerbinUdpServer(m_handler, m_port, RxBufferSize, ReplyBufferSize);
    m_server->setBindAddress(m_bindAddress);
    m_server->setName(QStringLiteral("ZRB"));
    m_server->setMac(Mac);
    m_server->setServerName(QStringLiteral("zerbin-ctrl"));
    m_server->setFirmwareVersion(FirmwareVersion);
    m_server->setConnectionLimit(1);
    m_server->setEnabled(true);
    m_boundPort = m_server->localPort();
    // Set last, so a thread that reads true also finds the pointers and the port set.
    m_built = true;
}

void ZerbinSimulator::cleanup_SLOT()
{
    // A repeated request still releases the semaphore; otherwise its caller would wait for the
    // whole time-out.
    if (m_cleaned.load()) {
        m_cleanedSemaphore.release();
        return;
    }
    if (m_device)
        m_device->cleanup();
    delete m_handler;
    m_handler = nullptr;
    delete m_device;
    m_device = nullptr;
    delete m_server; // closes the socket
    m_server = nullptr;
    m_built = false;
    m_boundPort = 0;
    // Only the thread an object lives in can move it away, so this happens here. From now on the
    // main thread's event loop serves its deleteLater().
    moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcSimulator) << Q_FUNC_INFO << "thread changed to main thread.";
    m_cleaned = true;
    Q_EMIT cleaned_SIG();
    m_cleanedSemaphore.release();
}

void ZerbinSimulator::onThreadFinished()
{
    qCDebug(lcSimulator) << Q_FUNC_INFO << "thread finished";
}

bool ZerbinSimulator::cleanupAndWait(int timeoutMs)
{
    if (m_cleaned.load())
        return true;
    // Waiting here would block the very thread that has to run the slot. It is called directly,
    // and the permit it releases is taken back.
    if (QThread::currentThread() == thread()) {
        cleanup_SLOT();
        m_cleanedSemaphore.tryAcquire();
        return true;
    }
    Q_EMIT cleanup_SIG();
    // A time-out gives false but does not withdraw the queued request.
    return m_cleanedSemaphore.tryAcquire(1, timeoutMs);
}

// ---------------------------------------------------------------- manager

ZerbinSimulatorManager::ZerbinSimulatorManager(quint16 port, const QHostAddress &bindAddress)
    : QObject(nullptr), m_port(port), m_bindAddress(bindAddress)
{
    registerSimulatorMetaTypes();
    loadSettings();
}

ZerbinSimulatorManager::~ZerbinSimulatorManager()
{
    if (!m_simulator)
        return;
    m_simulator->cleanupAndWait();
    // A QObject is deleted in the thread it lives in; from another thread that is left to
    // deleteLater().
    if (m_simulator->thread() == QThread::currentThread())
        delete m_simulator;
    else
        m_simulator->deleteLater();
    m_simulator = nullptr;
}

void ZerbinSimulatorManager::setSimulatorEnable(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    restartSimulator();
    Q_EMIT simulatorEnableChanged_SIG(enable);
}

void ZerbinSimulatorManager::setSimulatorType(ZerbinType type)
{
    if (type == m_type)
        return;
    m_type = type;
    restartSimulator();
    Q_EMIT simulatorTypeChanged_SIG(type);
}

void ZerbinSimulatorManager::dropSimulator()
{
    if (!m_simulator)
        return;
    // The new simulator binds the same port: it starts only once the old socket is closed.
    if (!m_simulator->cleanupAndWait())
        qCWarning(lcSimulator) << "the previous simulator did not finish its cleanup in time";
    m_simulator->deleteLater();
    m_simulator = nullptr;
}

void ZerbinSimulatorManager::restartSimulator()
{
    dropSimulator();
    if (m_enabled)
        m_simulator = new ZerbinSimulator(m_type, m_port, m_bindAddress);
    saveSettings();
}

void ZerbinSimulatorManager::stopSimulator()
{
    // The enabled flag stays as it is, so a stop is not remembered as the user switching the
    // simulator off.
    saveSettings();
    dropSimulator();
}

void ZerbinSimulatorManager::loadSettings()
{
    QSettings settings;
    m_type = zerbinTypeFromText(settings.value(QLatin1String(kTypeKey), QStringLiteral("IPK")).toString());
    const bool enable = settings.value(QLatin1String(kEnableKey), true).toBool();
    // The flag starts as false, so a stored or default true counts as a change and starts the
    // simulator. The type is loaded before, because the restart uses it.
    if (enable != m_enabled) {
        m_enabled = enable;
        restartSimulator();
        Q_EMIT simulatorEnableChanged_SIG(enable);
    }
}

void ZerbinSimulatorManager::saveSettings()
{
    QSettings settings;
    settings.setValue(QLatin1String(kEnableKey), m_enabled.load());
    settings.setValue(QLatin1String(kTypeKey), zerbinTypeText(m_type));
}
