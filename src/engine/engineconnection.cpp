// Before the engine's header: the configuration manager's own state names would otherwise
// shadow the engine states (clang's -Wshadow).
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "base/sleepineventloop.h"
#include "config/configuration.h"
#include "config/datapaths.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "diagnostics/powerplatform.h"
#include "engine/jog.h"
#include "link/udpclient.h"
#include "machine/devicetypes.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// The pause after a successful connection before the configuration is read; bounded, and
// queued requests keep running during it.
constexpr int kAfterConnectPauseMs = 500;

QString versionText(int major, int minor, int build)
{
    return QString::asprintf("%d.%d%02d", major, minor, build);
}

// Controller readings in their shortest form with six significant digits.
QString readingText(double value)
{
    return QString::number(value, 'g', 6);
}

const char *const kReadError = QT_TRANSLATE_NOOP(
        "Engine",
        "Read configuration error. Use backup to restore configuration (Configuration -> Backup -> LoadBackup).");
} // namespace

QString Engine::readConfigWarning() const
{
    const QString refusal = m_configManager ? m_configManager->lastReadRefusal() : QString();
    if (refusal.isEmpty())
        return tr(kReadError);
    return tr(kReadError) + QLatin1Char('\n') + refusal;
}

void Engine::connectControllerConnection()
{
    m_powerPlatform = PowerPlatform::createSystem();
    m_debugger = scriptHost()->createLogHub();
    if (m_ownMachineModel) {
        // The program's engine: the message handler hands its records to this hub, and writes
        // the log file under the data root. Engines without a machine model of their own leave
        // the program-wide logging alone.
        m_debugger->feedProgramLog(logFilePath());
    }
    // The engine's child: it lives in "EngineThread", where the connection runs its actions.
    m_pythonActions = scriptHost()->createPythonActions(this);

    // The debugger's requests and reports are rows of the connection table.
    connect(this, SIGNAL(debug_SIG(QString)), this, SLOT(debug_SLOT(QString)), Qt::UniqueConnection);

    // Scripts and Python actions.
    connect(m_pythonActions->asObject(), SIGNAL(scriptFinished_SIG(int, StopActSource, bool)), this,
            SLOT(scriptFinished_SLOT(int, StopActSource, bool)), Qt::UniqueConnection);
    connect(this, SIGNAL(runPyAction_SIG(ActSource, int, QString)), this,
            SLOT(runPyAction_SLOT(ActSource, int, QString)), Qt::UniqueConnection);

    connectLaser();
}

void Engine::stopLogging()
{
    if (m_installedMessageHandler.exchange(false))
        scriptHost()->uninstallMessageHandler();
    if (m_debugger) {
        m_debugger->releaseProgramLog();
        // The hub's thread ends with the stop; the hub itself stays, home, until the engine goes.
        if (!m_debugger->stop(10000))
            qCCritical(lcEngine) << "the logging hub's thread did not end in time";
    }
}

void Engine::setPowerPlatform(std::unique_ptr<PowerPlatform> platform)
{
    m_powerPlatform = std::move(platform);
}

// The names the link and the device model log with, so one result reads the same everywhere.
QString Engine::connectionResultName(ConnectionResult cr)
{
    return ::connectionResultName(int(cr));
}

QString Engine::udpClientStatusName(UdpClientStatus status)
{
    return QString::fromLatin1(::udpClientStatusName(int(status)));
}

QList<QPair<QString, QString>> Engine::deviceInfoRecord(const ZerbinDescriptor &descriptor)
{
    QList<QPair<QString, QString>> record;
    if (descriptor.invalid)
        return record;
    const DeviceDetails &details = descriptor._details;
    const int fw = descriptor.fmwVersion;
    record << qMakePair(QStringLiteral("software_n"), QStringLiteral("Kestrin"))
           << qMakePair(QStringLiteral("software_v"), versionText(3, 4, 6))
           << qMakePair(QStringLiteral("driver_t"), details.modelText())
           << qMakePair(QStringLiteral("driver_m"), QString())
           << qMakePair(QStringLiteral("cpu_m"), details.cpuModelText())
           << qMakePair(QStringLiteral("firmware_v"), versionText((fw >> 12) & 0xF, (fw >> 8) & 0xF, fw & 0xFF))
           << qMakePair(QStringLiteral("bootloader_v"), QString::number(details.bootloaderVersion))
           << qMakePair(QStringLiteral("hardware_v"), QString())
           << qMakePair(QStringLiteral("fpga_v"), QString::number(details.fpgaVersion))
           << qMakePair(QStringLiteral("mac"), descriptor.macText())
           << qMakePair(QStringLiteral("ip"), descriptor.address.toString())
           << qMakePair(QStringLiteral("serial"), descriptor.serialNumberText())
           << qMakePair(QStringLiteral("test_date"), QString()) << qMakePair(QStringLiteral("test_res"), QString());
    return record;
}

void Engine::publishDeviceInfo()
{
    if (m_stopped || !m_deviceDelegat || !m_debugger)
        return;
    const auto record = deviceInfoRecord(m_deviceDelegat->getDeviceDescriptor());
    for (const auto &entry : record)
        m_debugger->setInfoValue(entry.first, entry.second);
}

void Engine::disconnectDevice()
{
    m_shortTimeoutTimer->stop();
    if (m_stopped || !m_configManager)
        return;
    ++m_disconnectCount;
    const bool wasDisconnecting = m_disconnecting;
    m_disconnecting = true;
    if (isConnected()) {
        if (m_configuration)
            m_configuration->setScreenSignalsHeld(true);
        if (!m_stopped)
            m_configManager->writeConfig_SLOT();
        Q_EMIT debugEstablishConnection_SIG(false);
        disableCtrlBeforeDisconnect();
        if (m_device) {
            // Bounded: a device model that never reports the disconnection does not hold the
            // engine thread (or the program's exit) for good.
            QEventLoop loop;
            bool gone = false;
            const QMetaObject::Connection c = connect(m_device, &Device::deviceDisconnected_SIG, &loop, [&] {
                gone = true;
                loop.quit();
            });
            QTimer::singleShot(kDisconnectWaitMs, &loop, &QEventLoop::quit);
            Q_EMIT m_deviceDelegat->disconnectDevice_SIG();
            if (!gone)
                loop.exec();
            disconnect(c);
            if (!gone)
                qCWarning(lcEngine) << "the device model did not report the disconnection within" << kDisconnectWaitMs
                                    << "ms";
        } else {
            Q_EMIT m_deviceDelegat->disconnectDevice_SIG();
        }
    }
    m_configManager->blockWrites();
    m_disconnecting = wasDisconnecting;
}

void Engine::disableCtrlBeforeDisconnect()
{
    // A disable sent just before (an E-stop) may still be on its way, and a disconnection would
    // drop it: the controller would stay enabled behind the engine's E-stop. So the disable goes
    // out (again) and the controller's report that it left the enabled state is awaited, bounded.
    if (!m_deviceDelegat || int(getCtrlState()) != kCtrlEnabledState)
        return;
    requestCtrlEnable(false);
    waitInEventLoop([this] { return !isConnected() || int(getCtrlState()) != kCtrlEnabledState; }, kDisableWaitMs,
                    "controller disable before the disconnection");
}

void Engine::connectToDevice_SLOT(QHostAddress devAddress, QString modelName)
{
    Q_UNUSED(modelName); // shown by the controller selection only
    if (devAddress.isNull() || !m_device || m_stopping)
        return;
    Q_EMIT m_device->connectToDevice_SIG(devAddress);
}

void Engine::startDeviceDiscover_SLOT()
{
    if (m_deviceDelegat && !m_stopping)
        Q_EMIT m_deviceDelegat->discoverDevices_SIG();
}

void Engine::connectionFinished_SLOT(ConnectionResult cr)
{
    if (m_stopped)
        return;
    qCDebug(lcEngine) << Q_FUNC_INFO << "connection result:" << connectionResultName(cr);
    // Every result is newer than a connection whose handling has not ended yet.
    ++m_connectionResults;
    if (cr == crErrVersionMismatch) {
        Q_EMIT verMismatchMsgBoxShow_SIG();
    } else if (cr != crOk) {
        resetToEstopState();
        Q_EMIT connectionFailed_SIG(cr);
    } else if (m_disconnecting) {
        // The result of a connection that a disconnection now running ends (delivered inside its
        // wait): configuring it would run the pause, the file read and the connect scripts nested
        // in that disconnection, for a controller that is going.
        qCDebug(lcEngine) << "connection finished during a disconnection; not configured";
        resetToEstopState();
    } else if (m_configuringConnection) {
        // The handling of the connection before runs further down this thread's stack, in an
        // event loop of its pause or of its profile read: configured now, this connection would
        // read the profile inside that read (refused, and the connection dropped for it) or be
        // configured a second time by it. The handling before gives way to this newer result
        // and this one is configured once it has returned.
        qCDebug(lcEngine) << "connection finished while the one before was configured; taken up after it";
        m_connectionResultDeferred = true;
        return;
    } else {
        m_configuringConnection = true;
        do {
            m_connectionResultDeferred = false;
            configureConnection();
        } while (m_connectionResultDeferred && !m_stopped);
        m_configuringConnection = false;
        return;
    }
    if (m_configuration)
        m_configuration->emitScreenSettings();
}

void Engine::configureConnection()
{
    const quint64 disconnects = m_disconnectCount;
    const quint64 result = m_connectionResults;
    // The device model disables the controller as the connection begins (an earlier one
    // may have left it enabled): until the controller reports that, its enabled reports
    // are from before.
    m_ctrlDisableUnconfirmed = true;
    m_ctrlDisableAnswered = false;
    // Before the points maker answers the link: its idle laser point carries the store's
    // position.
    takeDevicePositions();
    if (m_pointsMaker)
        Q_EMIT m_pointsMaker->setEngine_SIG();
    m_connectPauseHold.pass();
    sleepInEventLoop(kAfterConnectPauseMs);
    if (disconnects != m_disconnectCount) {
        // A disconnection ran during the pause (an operator's or a profile change): this
        // connection is gone, and the writes it blocked stay blocked.
        qCDebug(lcEngine) << "connection ended before its configuration";
        resetToEstopState();
        return;
    }
    if (result != m_connectionResults) {
        // A newer connection's result came during the pause: this connection is gone (dropped
        // as the controller selection connects again), and the newer one is configured instead.
        qCDebug(lcEngine) << "a newer connection came before this one's configuration";
        return;
    }
    if (m_configManager)
        m_configManager->setWritesBlocked(false);
    // The profile is read with the screen signals held, however the last connection ended (a
    // lost link or the controller selection's disconnection never passes disconnectDevice):
    // the built-in defaults applied first would otherwise announce the default screen and the
    // screen would be built from its file twice, dropping what the screen editor holds. The
    // screen read is announced once, below.
    if (m_configuration)
        m_configuration->setScreenSignalsHeld(true);
    if (!m_stopped && !m_stopping && m_configManager && m_configManager->getState() == ConfigManager::Writing) {
        // A write (the write timer's) waits further down this thread's stack and this
        // connection's handling runs nested in its wait. The manager reads the profile when
        // that write has ended; the connection is configured then, with that read's result.
        // Until then nothing is written: the read cleared the loaded flag.
        m_configManager->readConfig();
        disconnect(m_pendingReadConnection);
        m_pendingReadConnection = connect(m_configManager, &ConfigManager::pendingReadFinished_SIG, this,
                                          [this, disconnects, result](bool ok) {
                                              disconnect(m_pendingReadConnection);
                                              finishConnectionConfiguration(ok, disconnects, result);
                                          });
        return;
    }
    finishConnectionConfiguration(!m_configManager || m_stopped || m_stopping || m_configManager->readConfig(),
                                  disconnects, result);
}

void Engine::finishConnectionConfiguration(bool readOk, quint64 disconnects, quint64 result)
{
    if (m_stopped)
        return;
    if (result != m_connectionResults && disconnects == m_disconnectCount) {
        // A newer connection's result came during the profile read: that connection reads and
        // ends its own configuration, once this handling has returned. The screen signals stay
        // held for it.
        qCDebug(lcEngine) << "a newer connection came during this one's configuration";
        return;
    }
    if (disconnects != m_disconnectCount) {
        // A disconnection ended this connection while its read waited for a write.
        qCDebug(lcEngine) << "connection ended before its configuration was read";
        if (m_configuration)
            m_configuration->setScreenSignalsHeld(false);
        resetToEstopState();
        if (m_configuration)
            m_configuration->emitScreenSettings();
        return;
    }
    // A failed read ends the connection; what belongs to a working connection (support link,
    // keep-awake, power setting, connect-event scripts) then does not run.
    bool configured = !m_stopping;
    if (!m_stopped && !m_stopping) {
        if (!readOk) {
            Q_EMIT warning_SIG(readConfigWarning());
            disconnectDevice();
            configured = false;
        }
        // The configuration just read gave the axes their drives, and so the drives'
        // positions; the defaults below (the spindle speed) ask the points maker for a laser
        // point at the store's position.
        takeDevicePositions();
        Q_EMIT setConfigFromXmlCompleted_SIG();
        if (m_configuration) {
            const Configuration *c = m_configuration;
            if (m_jog) {
                m_jog->setJogSpeed(c->getDefaultJogSpeed());
                m_jog->setJogStep(c->getDefaultJogStep());
                m_jog->setJogMode(c->getDefaultJogMode());
            }
            if (m_froRegulator)
                m_froRegulator->setValue(c->getDefaultFro());
            if (m_deviceDelegat)
                Q_EMIT m_deviceDelegat->setSroValue_SIG(c->getDefaultSro());
            if (m_params) {
                m_params->setUnits(c->getDefaultUnits());
                m_params->setFeedrate(c->getDefaultFeedrate());
                m_params->setSpindleSpeed(c->getDefaultSpindleSpeed());
                m_params->setPrecision(c->getDefaultPrecision());
            }
        }
        if (configured && isConnected()) {
            scriptHost()->installMessageHandler();
            m_installedMessageHandler = true;
        }
    }
    if (m_configuration)
        m_configuration->setScreenSignalsHeld(false);
    if (m_device)
        m_device->emitAllValues();
    resetToEstopState();
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->configurationFinished_SIG();
    if (configured && isConnected() && !m_stopped && !m_stopping && disconnects == m_disconnectCount) {
        publishDeviceInfo();
        Q_EMIT debugEstablishConnection_SIG(true);
        if (m_powerPlatform) {
            m_powerPlatform->keepAwake();
            qCDebug(lcEngine) << "SetThreadExecutionState( ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED )";
            int previous = -1;
            const bool raised = m_powerPlatform->setMinCpuPercent(100, previous);
            // Only the value in force before the first raise is the operator's own; a
            // reconnection reads back our 100 % and must not replace it.
            if (m_savedMinCpuPercent < 0 && previous >= 0)
                m_savedMinCpuPercent = previous;
            if (!raised)
                Q_EMIT warning_SIG(
                        tr("Application can't change minimum processor state to 100%. It is recommended to do it "
                           "manually.")
                        + QLatin1Char('\n')
                        + tr(" Power and sleep settings -> change plan settings -> change advanced power "
                             "settings -> set Minimum processor state to 100%"));
        }
        if (m_device)
            m_shortTimeoutTimer->start();
        if (m_pythonActions)
            pythonActionRunner()->runZerbinConnectedScripts_SLOT();
    }
    if (m_configuration)
        m_configuration->emitScreenSettings();
}

void Engine::connectionFailed_SLOT(ConnectionResult cr)
{
    resetToEstopState();
    Q_EMIT connectionFailed_SIG(cr);
}

void Engine::verMismatchMsgBoxResult_SLOT(bool uploadFirmware)
{
    if (uploadFirmware) {
        Q_EMIT uploadFirmware_SIG();
        return;
    }
    qCWarning(lcEngine) << Q_FUNC_INFO << "uploadFirmware == false";
    resetToEstopState();
    Q_EMIT connectionFailed_SIG(crErrVersionMismatch);
}

void Engine::connectionLost_SLOT(UdpClientStatus status)
{
    m_shortTimeoutTimer->stop();
    const QString message = tr("Connection lost: ") + udpClientStatusName(status);
    Q_EMIT makePointsDbgFile_SIG(message);
    Q_EMIT debugEstablishConnection_SIG(false);
    resetToEstopState();
    Q_EMIT connectionLost_SIG(status);
}

void Engine::restoreMinCpuPercent()
{
    if (m_powerPlatform && m_savedMinCpuPercent >= 0) {
        int ignored = -1;
        if (m_powerPlatform->setMinCpuPercent(m_savedMinCpuPercent, ignored))
            m_savedMinCpuPercent = -1;
    }
}

void Engine::debugGeneralFrameRequest_SLOT()
{
    if (m_debugger && m_deviceDelegat) {
        m_debugger->setGeneralValue(QStringLiteral("cpu_t"), readingText(m_deviceDelegat->getCtrlCpuTemp()));
        m_debugger->setGeneralValue(QStringLiteral("24v"), readingText(m_deviceDelegat->getCtrlVcc24()));
        m_debugger->setGeneralValue(QStringLiteral("5v"), readingText(m_deviceDelegat->getCtrlVcc5()));
        m_debugger->setGeneralValue(QStringLiteral("enc_err_c"), QStringLiteral("0"));
        m_debugger->setGeneralValue(QStringLiteral("fpga_err_c"), QStringLiteral("0"));
    }
    Q_EMIT debugSendGeneralFrame_SIG();
}

void Engine::getProfileDirectory_SLOT()
{
    Q_EMIT profileDirectory_SIG(profileDir());
}

void Engine::debug_SLOT(QString text)
{
    if (!m_stopped && m_debugger)
        m_debugger->pythonDebug(text);
}
