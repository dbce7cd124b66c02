// Before the engine's header: the configuration manager's own state names would otherwise
// shadow the engine states (clang's -Wshadow).
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "diagnostics/powerplatform.h"
#include "engine/actmanager.h"
#include "engine/jog.h"
#include "lasercam/coordtranslationparams.h"
#include "lasercam/lasermanager.h"
#include "scripting/guipythonactions.h"
#include "scripting/kestrindebugger.h"
#include "scripting/pythonactions.h"
#include "scripting/pythonslot.h"
#include "tester/tester.h"
#include "thc/thccontroller.h"

#include "engine/mdihistory.h"
#include "machine/valueregulator.h"
#include <QAbstractSocket>
#include <QHostAddress>

#include "config/backupmanager.h"
#include "config/configlist.h"
#include "config/configmanager.h"
#include "config/configuration.h"
#include "config/datapaths.h"
#include "config/defaultconfig.h"
#include "config/passwordsmanager.h"
#include "config/recentfiles.h"
#include "config/textexception.h"
#include "config/valuestore.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "device/devicetypes.h"
#include "engine/devicewiring.h"
#include "interpreter/interpreter.h"
#include "link/hardwareconnector.h"
#include "machine/iosignalmanager.h"
#include "machine/machinetypes.h"
#include "params/param.h"
#include "params/params.h"
#include "scripting/ipport.h"
#include "scripting/sleepineventloop.h"
#include "segments/vectors.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbintype.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
constexpr qint64 kStopWaitMs = 10000;
// The longest the stop waits for an owned thread to end.
constexpr int kThreadEndWaitMs = 10000;
// Published once the one engine exists, so the program's end can stop it without creating it.
std::atomic<Engine *> s_instance{nullptr};
} // namespace

Engine *Engine::getInstance()
{
    // Never destroyed: components own threads and timers that must not outlive the
    // application object, so the engine is torn down by its orderly stop, not at exit.
    static Engine *instance = [] {
        auto *engine = new Engine;
        engine->useOwnMachineModel(instanceMachineModelSettings()); // script command support
        engine->createObjects();
        engine->startEngineThread();
        s_instance.store(engine, std::memory_order_release);
        return engine;
    }();
    return instance;
}

Engine *Engine::createdInstance()
{
    return s_instance.load(std::memory_order_acquire);
}

Engine::Engine(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Engine"));
    // Cross-thread wiring is made through signature strings, which find argument types by
    // their registered names only.
    registerVectorMetaTypes();
    registerParamMetaTypes(); // "Param" among them
    registerMachineMetaTypes();
    registerLinkMetaTypes();
    registerSimulatorMetaTypes();
    registerDeviceMetaTypes();
    registerInterpreterMetaTypes();
    qRegisterMetaType<PasswordType>("PasswordType");
    qRegisterMetaType<EngineState>("EngineState");
    registerActMetaTypes();
    registerScriptingMetaTypes();
    registerTrajectoryMetaTypes();
    registerMetaTypes();
    setVersionTag(QString::asprintf("%d_%d%02d", KESTRIN_VERSION_MAJOR, KESTRIN_VERSION_MINOR, KESTRIN_VERSION_PATCH));
    initGlobalThreadPool();
    installEngineSink(this);
    m_shortTimeoutTimer = new QTimer(this);
    m_shortTimeoutTimer->setSingleShot(true);
    m_shortTimeoutTimer->setInterval(1000);
    connect(m_shortTimeoutTimer, &QTimer::timeout, this, [this] {
        if (!m_stopped && m_device && isConnected())
            Q_EMIT m_device->switchCommToShortTimeout_SIG();
    });
}

Engine::~Engine()
{
    removeEngineSink(this);
    removeTrajectoryEngine(this);
    // An engine that owns its machine model has stopped it in its orderly stop; what is left
    // here has no thread of its own any more.
    delete m_trajectoryManager;
    delete m_pointsMaker;
    delete m_ioSignalManager;
    delete m_froRegulator;
    delete m_jog;
    delete m_interpreter;
    delete m_configManager;
    delete m_lastGCodePath;
    delete m_defaultDeviceMac;
    delete m_gCodeFileManager;
    delete m_configuration;
    delete m_passwordsManager;
    delete m_params; // the parameter store goes last of the components reading the device
    if (m_device) {
        // The facade is the device model's child; the model has ended its thread in the stop.
        if (m_engineThread.isRunning() || !m_stopped)
            qCWarning(lcEngine) << "engine destroyed without its orderly stop";
        else {
            // As in the device model's own teardown: the objects that moved back to this thread
            // take over their posted work before the model goes.
            QCoreApplication::sendPostedEvents();
            delete m_device;
        }
    } else {
        delete m_deviceDelegat;
    }
    delete m_deviceGate;
    delete m_simulatorManager;
}

void Engine::useOwnMachineModel(const MachineModelSettings &settings)
{
    m_ownMachineModel = true;
    m_machineModelSettings = settings;
}

bool Engine::isSimulatorEnabled() const
{
    return m_simulatorManager && m_simulatorManager->isSimulatorEnabled();
}

void Engine::createObjects()
{
    if (m_ownMachineModel) {
        // The simulator comes first of all, so a controller is there to be found.
        m_simulatorManager = new ZerbinSimulatorManager(m_machineModelSettings.simulatorPort,
                                                        m_machineModelSettings.simulatorAddress);
    }
    m_deviceDelegat = createDeviceDelegat();
    m_params = new Params();
    m_params->setDeviceDelegat(m_deviceDelegat);
    m_passwordsManager = new PasswordsManager();
    m_configuration = new Configuration();
    m_jog = new Jog();
    m_froRegulator = new ValueRegulator(QStringLiteral("froRegulator"), 300);
    // Full feed until the operator or the profile sets another override: a run started before
    // then must not stand still at 0 %.
    m_froRegulator->setValue(100);
    m_interpreter = new Interpreter(m_params, &m_pathSegments, &m_motionSegments, &m_lineFirstSegment);
    if (m_ownMachineModel)
        createMachineModel();
    m_gCodeFileManager = new GCodeFileManager();
    m_defaultDeviceMac = new SimpleConfigManager(QStringLiteral("defaultDeviceMacString"));
    m_lastGCodePath = new SimpleConfigManager(QStringLiteral("lastGCodePathString"));
    m_actManager = new ActManager(new EngineActionsDelegate(this), this);
    m_configManager = new ConfigManager(this);
    m_mdiHistory = new MdiHistoryStrList(this);
    m_ioSignalManager = new IoSignalManager(m_deviceDelegat);

    // Requests that reach the engine as its own signals run in the engine's thread.
    connect(this, SIGNAL(setState_SIG(EngineState)), this, SLOT(setState_SLOT(EngineState)), Qt::UniqueConnection);
    connect(this, SIGNAL(executeGCodes_SIG(QStringList, int, ActSource)), this,
            SLOT(executeGCodes_SLOT(QStringList, int, ActSource)), Qt::UniqueConnection);
    connect(this, SIGNAL(mdiSegmentsFinished_SIG(EngineError::Code)), this,
            SLOT(mdiSegmentsFinished_SLOT(EngineError::Code)), Qt::UniqueConnection);
    connect(this, SIGNAL(executeMacro_SIG(int, ActSource)), this, SLOT(executeMacro_SLOT(int, ActSource)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(setMacroExecution_SIG(bool)), this, SLOT(setMacroExecution_SLOT(bool)), Qt::UniqueConnection);
    connect(this, SIGNAL(stopTrajectory_SIG(StopActSource)), this, SLOT(stopTrajectory_SLOT(StopActSource)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(stopStopTrajectory_SIG(StopActSource)), this, SLOT(stopStopTrajectory_SLOT(StopActSource)),
            Qt::UniqueConnection);
    connect(m_interpreter, SIGNAL(gcodeFileClosed_SIG(bool)), this, SIGNAL(gcodeFileClosed_SIG(bool)),
            Qt::UniqueConnection);
    connect(m_interpreter, SIGNAL(gCodeError_SIG(QString)), this, SIGNAL(warning_SIG(QString)), Qt::UniqueConnection);
    connect(m_froRegulator, &ValueRegulator::valueChanged_SIG, this, [this] { updateSpeedRegulator(); });
    connect(this, SIGNAL(stopAct_SIG(StopActSource)), m_actManager, SLOT(stopAct_SLOT(StopActSource)),
            Qt::UniqueConnection);

    connect(m_params, SIGNAL(savedParamChanged_SIG()), this, SLOT(savedParamChanged_SLOT()), Qt::UniqueConnection);
    connect(this, SIGNAL(setDefaultDeviceMac_SIG(QString)), m_defaultDeviceMac, SLOT(setSimpleConfig_SLOT(QString)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(requestLastGCodePath_SIG()), m_lastGCodePath, SLOT(requestSimpleConfig_SLOT()),
            Qt::UniqueConnection);
    connect(m_lastGCodePath, SIGNAL(emitSimpleConfig_SIG(QString)), this, SIGNAL(emitLastGCodePath_SIG(QString)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(addNewLastUsedGCodeFile_SIG(QString)), m_gCodeFileManager,
            SLOT(addNewLastUsedGCodeFile_SLOT(QString)), Qt::UniqueConnection);
    connect(this, SIGNAL(writeConfigurationToConfigXml_SIG()), this, SLOT(writeConfigurationToConfigXml_SLOT()),
            Qt::UniqueConnection);
    connect(this, SIGNAL(changeProfile_SIG(bool)), this, SLOT(changeProfile_SLOT(bool)), Qt::UniqueConnection);

    // The configuration object's change signals are relayed as the engine's own.
    static const char *const relayed[] = {
            SIGNAL(defaultFroChanged_SIG(int)),          SIGNAL(defaultSroChanged_SIG(int)),
            SIGNAL(defaultJogSpeedChanged_SIG(float)),   SIGNAL(defaultJogStepChanged_SIG(double)),
            SIGNAL(defaultJogModeChanged_SIG(int)),      SIGNAL(maxGraphVelocityChanged_SIG(double)),
            SIGNAL(zPointColorMinChanged_SIG(double)),   SIGNAL(zPointColorMaxChanged_SIG(double)),
            SIGNAL(defaultFeedrateChanged_SIG(double)),  SIGNAL(defaultUnitsChanged_SIG(UnitType)),
            SIGNAL(defaultPrecisionChanged_SIG(double)), SIGNAL(defaultSpindleSpeedChanged_SIG(double)),
            SIGNAL(offOutsInEstopChanged_SIG(bool)),     SIGNAL(screenChanged_SIG(QString)),
            SIGNAL(forceDarkModeChanged_SIG(bool)),
    };
    for (const char *signal : relayed)
        connect(m_configuration, signal, this, signal, Qt::UniqueConnection);
    connect(m_configuration, SIGNAL(offOutsInEstopChanged_SIG(bool)), this, SLOT(offOutsInEstopChanged_SLOT(bool)),
            Qt::UniqueConnection);

    // Requests of other threads that run in the engine's own.
    static const char *const requests[][2] = {
            {SIGNAL(connectToDevice_SIG(QHostAddress, QString)), SLOT(connectToDevice_SLOT(QHostAddress, QString))},
            {SIGNAL(startDeviceDiscover_SIG()), SLOT(startDeviceDiscover_SLOT())},
            {SIGNAL(startTrajectory_SIG(ActSource)), SLOT(startTrajectory_SLOT(ActSource))},
            {SIGNAL(pauseTrajectory_SIG(bool, bool)), SLOT(pauseTrajectory_SLOT(bool, bool))},
            {SIGNAL(rewindTrajectory_SIG()), SLOT(rewindTrajectory_SLOT())},
            {SIGNAL(rewindTrajectoryFromTrajManager_SIG()), SLOT(rewindTrajectoryFromTrajManager_SLOT())},
            {SIGNAL(setGCodeLineNr_SIG(int, int)), SLOT(setGCodeLineNr_SLOT(int, int))},
            {SIGNAL(pathSegmentsFinished_SIG(ActSource)), SLOT(pathSegmentsFinished_SLOT(ActSource))},
            {SIGNAL(loadGCodeFile_SIG(QString)), SLOT(loadGCodeFile_SLOT(QString))},
            {SIGNAL(setEstopState_SIG(bool)), SLOT(setEstopState_SLOT(bool))},
            {SIGNAL(setZerbinEnable_SIG(bool)), SLOT(setZerbinEnable_SLOT(bool))},
    };
    for (const auto &r : requests)
        connect(this, r[0], this, r[1], Qt::UniqueConnection);
    connect(this, SIGNAL(startAct_SIG(ActId, ActSource)), this, SLOT(startAct_SLOT(ActId, ActSource)),
            Qt::UniqueConnection);
    connectManualMotion();
    connectScriptCommandSupport(); // script command support
    if (m_ownMachineModel)
        connectMachineModel();
    // Machine-function requests
    connectMachineFunctions();
    // Controller connection, configuration, scripts and laser.
    connectControllerConnection();
    // The trajectory side (this engine's ticker and that of any other engine in the process)
    // reads the engine's state from its own threads: the engine is published to it, and the
    // ticker started, only once every component that state reads from exists.
    installTrajectoryEngine(this);
    if (m_trajectoryManager)
        m_trajectoryManager->start();
}

DeviceDelegat *Engine::createDeviceDelegat()
{
    if (!m_ownMachineModel)
        return new DeviceDelegat();
    m_device = new Device(nullptr, m_machineModelSettings.controllerPort);
    return m_device->getDeviceDelegat();
}

void Engine::createMachineModel()
{
    m_pointsMaker = new TrajectoryPointsMaker();
    m_trajectoryManager = new TrajectoryManager(m_params, false, &m_pathSegments, nullptr, &m_jogSegments,
                                                m_pointsMaker->getQueue(), &m_lineFirstSegment, nullptr);
    m_trajectoryManager->setDebugParent(QStringLiteral("Engine"), 0, QString::fromLatin1(Q_FUNC_INFO));
}

void Engine::connectMachineModel()
{
    // Only a real device model (not a stand-in facade) is wired.
    if (m_device) {
        m_deviceGate = new DeviceCommandGate();
        if (!connectDeviceCommands(m_deviceDelegat, m_device, m_deviceGate))
            qCCritical(lcEngine) << "device command wiring incomplete";
        connectIoSignalManager(m_deviceDelegat, m_ioSignalManager);
        Device *d = m_device;
        connect(d, &Device::connectionFinished_SIG, this, &Engine::connectionFinished_SLOT, Qt::UniqueConnection);
        connect(d, &Device::connectionLost_SIG, this, &Engine::connectionLost_SLOT, Qt::UniqueConnection);
        connect(d, &Device::ctrlStateChanged_SIG, this, &Engine::ctrlStateChanged_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyEStop_SIG, this, &Engine::emcyEStop_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyDisconnected_SIG, this, &Engine::emcyDisconnected_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcySpindleFault_SIG, this, &Engine::emcySpindleFault_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyDrvFault_SIG, this, &Engine::emcyDrvFault_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyMKitFdbFault_SIG, this, &Engine::emcyMKitFdbFault_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyMKitOutFault_SIG, this, &Engine::emcyMKitOutFault_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyMKitVelError_SIG, this, &Engine::emcyMKitVelError_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyPidFault_SIG, this, &Engine::emcyPidFault_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyHwLimit_SIG, this, &Engine::emcyHwLimit_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcySigPortNotOperational_SIG, this, &Engine::emcySigPortNotOperational_SLOT,
                Qt::UniqueConnection);
        connect(d, &Device::emcyTrajProbingError_SIG, this, &Engine::emcyTrajProbingError_SLOT, Qt::UniqueConnection);
        connect(d, &Device::emcyHomingError_SIG, this, &Engine::emcyHomingError_SLOT, Qt::UniqueConnection);
        connect(d, &Device::refPositionChanged_SIG, this, &Engine::deviceRefPositionChanged_SLOT, Qt::UniqueConnection);
        connect(d, &Device::nativeUnitsChanged_SIG, this, &Engine::deviceNativeUnitsChanged_SLOT, Qt::UniqueConnection);
        connect(d, &Device::axisVelocityLimitChanged_SIG, this, &Engine::deviceAxisVelocityLimitChanged_SLOT,
                Qt::UniqueConnection);
        connect(d, &Device::axisAccelLimitChanged_SIG, this, &Engine::deviceAxisAccelLimitChanged_SLOT,
                Qt::UniqueConnection);
        connect(d, &Device::axisJerkLimitChanged_SIG, this, &Engine::deviceAxisJerkLimitChanged_SLOT,
                Qt::UniqueConnection);
        connect(this, &Engine::cleanupDevice_SIG, d, &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
        // The link reports its free places on its own thread and the maker answers there; the
        // maker also learns the buffer size and drops a run cut by a lost connection.
        if (m_pointsMaker && !connectPointsMakerToDevice(d, m_pointsMaker))
            qCCritical(lcEngine) << "The points maker could not be connected to the device model";
    }
    if (m_pointsMaker) {
        connect(this, &Engine::cleanupTPM_SIG, m_pointsMaker, &TrajectoryPointsMaker::cleanup_SLOT,
                Qt::BlockingQueuedConnection);
        connect(this, &Engine::makePointsDbgFile_SIG, m_pointsMaker, &TrajectoryPointsMaker::makePtDbgFile_SLOT,
                Qt::UniqueConnection);
    }
    if (m_trajectoryManager) {
        connect(m_trajectoryManager, &TrajectoryManager::segmentStarted_SIG, this, &Engine::segmentStarted_SLOT,
                Qt::UniqueConnection);
        connect(m_trajectoryManager, &TrajectoryManager::segBuildErr_SIG, this, &Engine::segBuildErr_SLOT,
                Qt::UniqueConnection);
    }
}

void Engine::startEngineThread()
{
    m_engineThread.setObjectName(QStringLiteral("EngineThread"));
    m_engineThread.start(QThread::InheritPriority);
    m_engineThread.setPriority(QThread::HighestPriority);
    resetToEstopState();
    // The configuration manager's file work and delayed write, and the override's ramp, are
    // the engine's own work.
    if (m_configManager)
        m_configManager->moveToThread(&m_engineThread);
    if (m_froRegulator)
        m_froRegulator->moveToThread(&m_engineThread);
    moveToThread(&m_engineThread);
}

void Engine::registerMetaTypes()
{
    // The types of the areas whose register functions the constructor does not call, and the
    // aliases and containers that signal signatures name. Types of areas not built yet
    // (DIOPinVal, ListOfZerbins, COORDTRANS_TYPE, IO_CHANGE_TYPE, SpindleReact, StartTrajMode,
    // AccessMode, SPINDLE_STATE, KeyEventParent) are registered by those areas when they come.
    qRegisterMetaType<ActError::Code>("ActError::Code");
    qRegisterMetaType<QList<QHostAddress>>("QList<QHostAddress>");
    qRegisterMetaType<QList<double>>("QList<double>");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<QList<bool>>("QList<bool>");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<QStringList>("stringList");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<JOG_EVENT>("JOG_EVENT");
    qRegisterMetaType<Direction>("Direction");
    qRegisterMetaType<QSharedPointer<CoordTranslationParams>>("QSharedPointer<CoordTranslationParams>");
    registerThcMetaTypes();
    registerTesterMetaTypes();
    registerLaserMetaTypes();
    registerPythonActionsMetaTypes();
    registerGuiPythonActionsMetaTypes();
}

void Engine::warning(const QString &text)
{
    Q_EMIT warning_SIG(text);
}

void Engine::info(const QString &text)
{
    Q_EMIT info_SIG(text);
}

void Engine::requestProfileChange(bool doNotSaveConfig)
{
    Q_EMIT changeProfile_SIG(doNotSaveConfig);
}

void Engine::setDefaultDeviceMac(const QString &mac)
{
    Q_EMIT setDefaultDeviceMac_SIG(mac);
}

int Engine::nextExecutionNumber()
{
    int current = m_executionNumber.load();
    while (!m_executionNumber.compare_exchange_weak(current, current >= 10000 ? 0 : current + 1)) {
    }
    return current;
}

bool Engine::isConnected() const
{
    return m_deviceDelegat && m_deviceDelegat->isConnected();
}

int Engine::getAxesCount() const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxesCount() : 12;
}

bool Engine::isDarkMode() const
{
    return m_configuration && m_configuration->isDarkMode();
}

bool Engine::waitInEventLoop(const std::function<bool()> &done, int timeoutMs, const char *what)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() >= timeoutMs) {
            qCWarning(lcEngine) << "wait expired after" << timeoutMs << "ms:" << what;
            return false;
        }
        sleepInEventLoop(10);
    }
    return true;
}

void Engine::deviceAxisVelocityLimitChanged_SLOT(int axis, double value)
{
    if (!m_stopped && m_trajectoryManager && axis >= 0 && axis < 6)
        m_trajectoryManager->setAxisVelocityLimit(axis, value);
}

void Engine::deviceAxisAccelLimitChanged_SLOT(int axis, double value)
{
    if (!m_stopped && m_trajectoryManager && axis >= 0 && axis < 6)
        m_trajectoryManager->setAxisAccelLimit(axis, value);
}

void Engine::deviceAxisJerkLimitChanged_SLOT(int axis, double value)
{
    if (!m_stopped && m_trajectoryManager && axis >= 0 && axis < 6)
        m_trajectoryManager->setAxisJerkLimit(axis, value);
}

// ---------------------------------------------------------------- orderly stop

void Engine::stop(const StopActSource &stopSrc)
{
    if (m_stopping.exchange(true) || m_stopped)
        return;
    // The engine's own work (acts, the exit backup, the disconnection) runs in its thread, the
    // caller waiting: the act manager and the engine's fields are that thread's alone.
    const bool threaded = m_engineThread.isRunning() && QThread::currentThread() != &m_engineThread;
    const auto inEngineThread = [this, threaded](const std::function<void()> &f) {
        if (threaded)
            QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
        else
            f();
    };
    // The configuration manager lives in the engine's thread: its file work and its delayed
    // write are waited for there.
    inEngineThread([this] { waitForConfigWork(); });
    Q_EMIT loadingGCodeStopped_SIG();
    if (m_device) {
        Q_EMIT m_deviceDelegat->probingFinished_SIG();
        sleepInEventLoop(200);
    }
    inEngineThread([this, &stopSrc] {
        if (m_actManager)
            m_actManager->stopAct_SLOT(stopSrc);
        if (m_configManager) {
            if (isConnected() && m_configManager->isConfigLoaded()) {
                try {
                    BackupManager::makeBackup();
                } catch (const TextException &e) {
                    Q_EMIT warning_SIG(e.text());
                }
            }
            disconnectDevice();
            m_configManager->stopWriteTimer();
        }
    });
    if (m_ownMachineModel)
        stopMachineModel();
    m_stopped = true;
    // Controller connection: the operator's own processor setting comes back.
    restoreMinCpuPercent();
    if (m_ownMachineModel) {
        sleepInEventLoop(300);
        QThread *caller = QThread::currentThread();
        if (threaded) {
            // The engine returns to the caller's thread before its own ends, so that it can be
            // deleted there.
            inEngineThread([this, caller] {
                if (m_configManager)
                    m_configManager->moveToThread(caller);
                if (m_froRegulator)
                    m_froRegulator->moveToThread(caller);
                moveToThread(caller);
            });
            m_engineThread.quit();
            if (!m_engineThread.wait(kThreadEndWaitMs))
                qCCritical(lcEngine) << "\"EngineThread\" did not end in time";
            // Objects with running timers that change thread get their timers back through a
            // call posted to the new thread; taken here, not left to die with the objects.
            takePostedCalls(this);
            if (m_configManager)
                takePostedCalls(m_configManager);
            if (m_froRegulator)
                takePostedCalls(m_froRegulator);
        }
        // Only now: no engine slot can reach them any more.
        delete m_trajectoryManager;
        m_trajectoryManager = nullptr;
        delete m_pointsMaker;
        m_pointsMaker = nullptr;
        qCDebug(lcEngine) << "stop engine";
    }
}

void Engine::takePostedCalls(QObject *object)
{
    QCoreApplication::sendPostedEvents(object, QEvent::MetaCall);
    const auto children = object->findChildren<QObject *>();
    for (QObject *child : children)
        QCoreApplication::sendPostedEvents(child, QEvent::MetaCall);
}

void Engine::waitForConfigWork()
{
    if (m_configManager) {
        // A read or write running on this thread is further down this call stack and cannot end
        // while we wait here; only a pending write timer or work seen from another thread is
        // waited for.
        // Bounded: the program's exit never hangs on file work.
        QElapsedTimer waited;
        waited.start();
        while (m_configManager->isBusy()) {
            if (QThread::currentThread() == m_configManager->thread()
                && m_configManager->getState() != ConfigManager::Inactive)
                break;
            if (waited.elapsed() > kStopWaitMs) {
                qCWarning(lcEngine) << "configuration work still busy at the stop; going on";
                break;
            }
            sleepInEventLoop(10);
        }
    }
}

void Engine::stopMachineModel()
{
    if (m_deviceGate)
        m_deviceGate->setStopped(true);
    if (m_deviceDelegat && m_device)
        m_deviceDelegat->setInvalid();
    if (m_interpreter)
        m_interpreter->stop_SLOT();
    if (m_trajectoryManager) {
        Q_EMIT m_trajectoryManager->cleanup_SIG();
        // The ticker takes the cleanup in its own thread and moves back to this one; the
        // manager is deleted only once that has happened.
        TrajectoryManagerUpdater *updater = m_trajectoryManager->updater();
        waitInEventLoop([updater] { return updater->thread() != updater->workerThread(); }, kThreadEndWaitMs,
                        "trajectory ticker cleanup");
    }
    if (m_device)
        Q_EMIT cleanupDevice_SIG();
    if (m_pointsMaker)
        Q_EMIT cleanupTPM_SIG();
    if (m_simulatorManager)
        m_simulatorManager->stopSimulator();
}
