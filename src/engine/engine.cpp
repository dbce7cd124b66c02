// Before the engine's header: the configuration manager's own state names would otherwise
// shadow the engine states (clang's -Wshadow).
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "device/pointsmakerwiring.h"
#include "diagnostics/diagnosticmanager.h"
#include "diagnostics/objectsdebugger.h"
#include "diagnostics/powerplatform.h"
#include "engine/actmanager.h"
#include "engine/jog.h"
#include "engine/keyeventsmanager.h"
#include "lasercam/coordtranslationparams.h"
#include "lasercam/coorstranslationmanager.h"
#include "lasercam/lasermanager.h"
#include "tester/tester.h"
#include "thc/thccontroller.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/testertrajmanager.h"

#include "engine/mdihistory.h"
#include "machine/angleconversion.h"
#include "machine/valueregulator.h"
#include <QAbstractSocket>
#include <QHostAddress>

#include "base/ipport.h"
#include "base/sleepineventloop.h"
#include "base/vectors.h"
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
#include "engine/devicewiring.h"
#include "interpreter/interpreter.h"
#include "link/hardwareconnector.h"
#include "machine/devicetypes.h"
#include "machine/iosignalmanager.h"
#include "machine/machinetypes.h"
#include "params/param.h"
#include "params/params.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbintype.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>

namespace {
constexpr qint64 kStopWaitMs = 10000;
// The number of the engine's own script slot (editor scripts).
constexpr int kEngineScriptSlot = 2100;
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
        engine->useScriptConnectionController();                    // connection table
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
    m_debugData = ObjectsDebugger::createDebugData(QStringLiteral("Engine"), ObjectDebugEngine);
    trace(Q_FUNC_INFO, QString());
    installEngineSink(this);
    m_shortTimeoutTimer = new QTimer(this);
    m_shortTimeoutTimer->setSingleShot(true);
    m_shortTimeoutTimer->setInterval(1000);
    connect(m_shortTimeoutTimer, &QTimer::timeout, this, [this] {
        if (m_stopped || !m_device || !isConnected())
            return;
        if (isBuiltInSimulatorConnected()) {
            qCInfo(lcEngine) << "the built-in simulator is connected: the link keeps its connect-time time-out";
            return;
        }
        Q_EMIT m_device->switchCommToShortTimeout_SIG();
    });
    // The flag behind the relayed announcement, read by the scripts' waits for standstill before
    // they wait: kept where the announcement is emitted, before any queued waiter sees it.
    connect(
            this, &Engine::zeroRefVelChanged_SIG, this, [this](bool zero) { m_zeroRefVelocity = zero; },
            Qt::DirectConnection);
}

Engine::~Engine()
{
    trace(Q_FUNC_INFO, QString());
    if (m_debugData)
        m_debugData->deactivate();
    removeEngineSink(this);
    removeTrajectoryEngine(this);
    // The facade goes with the engine: the angle functions must not read it afterwards.
    releaseAngleConversionDevice(m_deviceDelegat);
    // An engine that owns its machine model has stopped it in its orderly stop; what is left
    // here has no thread of its own any more.
    delete m_trajectoryManager;
    delete m_pointsMaker;
    // connection table: the tester and the diagnostics end their threads in their destructors.
    delete m_tester;
    delete m_diagnosticManager;
    delete m_guiPythonActions;
    delete m_coordTransManager;
    delete m_startTrajManager;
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

bool Engine::isBuiltInSimulatorConnected() const
{
    const ZerbinSimulator *simulator = isSimulatorEnabled() ? m_simulatorManager->getSimulator() : nullptr;
    if (m_stopped || !simulator || !simulator->isBuilt() || !m_deviceDelegat || !isConnected()
        || simulator->getBoundPort() != m_machineModelSettings.controllerPort)
        return false;
    const ZerbinDescriptor device = m_deviceDelegat->getDeviceDescriptor();
    return device.mac == ZerbinSimulator::Mac
           && (device.address.isLoopback() || QNetworkInterface::allAddresses().contains(device.address));
}

void Engine::createObjects()
{
    if (m_ownMachineModel) {
        // The simulator comes first of all, so a controller is there to be found.
        m_simulatorManager = new ZerbinSimulatorManager(m_machineModelSettings.simulatorPort,
                                                        m_machineModelSettings.simulatorAddress);
    }
    m_deviceDelegat = createDeviceDelegat();
    // Every angle conversion of the program (widgets, scripts, the parameter store) reads the
    // axis types from this facade; without it angular axes would count as linear.
    setAngleConversionDevice(m_deviceDelegat);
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
    // Queued: the starts that waited run once the after-run step has unwound.
    connect(m_actManager, &ActManager::afterTrajectoryStepFinished_SIG, this, &Engine::runWaitingStarts,
            Qt::QueuedConnection);
    // And once the screen-module generator's script act is Idle again (queued as well: its run
    // unwinds the script's wait first).
    connect(
            m_actManager, &ActManager::actStateChanged_SIG, this,
            [this](ActId id, ActState state) {
                if (id == ActId(ActType::runScript) && state == ActState::Idle && !m_waitingStarts.isEmpty())
                    runWaitingStarts();
            },
            Qt::QueuedConnection);
    // Direct: a stop that comes while they wait takes the ones it selects at once.
    connect(m_actManager, &ActManager::stopRequested_SIG, this, &Engine::dropWaitingStarts, Qt::DirectConnection);
    m_configManager = new ConfigManager(this);
    m_mdiHistory = new MdiHistoryStrList(this);
    m_ioSignalManager = new IoSignalManager(m_deviceDelegat);

    // --- connection table ---
    // The rest of the owned objects the connection table joins.
    m_startTrajManager = new StartTrajManager();
    CoorsTranslationManager::RefPositionReader refPosition;
    if (DeviceDelegat *facade = m_deviceDelegat)
        refPosition = [facade](int axis) {
            return facade->getAxisRefPosition(axis);
        };
    m_coordTransManager = new CoorsTranslationManager(refPosition);
    m_guiPythonActions = scriptHost()->createGuiActions();
    if (m_ownMachineModel) {
        // Both run in threads of their own, ended by the orderly stop.
        m_tester = new Tester(m_params, &m_pathSegments, &m_realTrajectory, 0.0005, nullptr, &m_programListGuard);
        setTesterTrajectoryManager(m_tester->getTrajManager());
        m_diagnosticManager = new DiagnosticManager();
        m_diagnosticManager->setDumpPathMaker([](const QString &prefix) {
            const QString path = dbgXmlFilePath(prefix);
            if (path.isEmpty())
                qCWarning(lcEngine).noquote() << "Timers and counters dump:" << noProfileForDumps();
            return path;
        });
    }
    ObjectsDebugger::setDebugFilePathMaker([](const QString &prefix) {
        const QString path = dbgTxtFilePath(prefix);
        if (path.isEmpty())
            qCWarning(lcEngine).noquote() << "Objects dump:" << noProfileForDumps();
        return path;
    });
    if (m_useScriptController) {
        m_scriptController = scriptHost()->scriptConnections();
        m_engineScriptSlot = scriptHost()->createScriptSlot(kEngineScriptSlot);
        adoptDebugRecord(m_engineScriptSlot->getDebugData(), Q_FUNC_INFO);
    }
    // The override's ramp drives the trajectory's speed regulator directly.
    connect(m_froRegulator, &ValueRegulator::valueChanged_SIG, this, [this] { updateSpeedRegulator(); });
    // --- end of connection table ---
    connectManualMotion();
    connectScriptCommandSupport(); // script command support
    if (m_ownMachineModel)
        connectMachineModel();
    // Machine-function requests
    connectMachineFunctions();
    // Controller connection, configuration, scripts and laser.
    connectControllerConnection();
    // Every object exists and the areas have wired what is theirs: the table joins them.
    makeConnections();
    // The trajectory side (this engine's ticker and that of any other engine in the process)
    // reads the engine's state from its own threads: the engine is published to it, and the
    // ticker started, only once every component that state reads from exists.
    installTrajectoryEngine(this);
    if (m_pointsMaker)
        m_pointsMaker->setOwnerEngine(this);
    if (m_trajectoryManager) {
        m_trajectoryManager->setOwnerEngine(this);
        m_trajectoryManager->start();
    }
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
    m_trajectoryManager->setDebugParent(QStringLiteral("Engine"), m_debugData ? m_debugData->getId() : 0,
                                        QString::fromLatin1(Q_FUNC_INFO));
}

void Engine::connectMachineModel()
{
    // Only a real device model (not a stand-in facade) is wired.
    if (m_device) {
        // Torch-height settings and states are machine parameters: G-code and scripts read them
        // and may write the writable settings at any time.
        if (THCController *thc = getThcController())
            m_params->registerParams(thc->getParams());
        m_deviceGate = new DeviceCommandGate();
        // The facade's commands reach the device object through the connection table. Until the
        // engine checks spindle, coolant and pin requests in slots of its own, the gate does.
        if (metaObject()->indexOfSlot("spindleOnCw_SLOT()") < 0
            && !connectCheckedCommandsThroughGate(m_deviceDelegat, m_device, m_deviceGate, false))
            qCCritical(lcEngine) << "device command wiring incomplete";
        Device *d = m_device;
        connect(this, &Engine::cleanupDevice_SIG, d, &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
        // The maker drops a run cut by a lost connection; the free places (answered on the link's
        // own thread) and the buffer size reach it through the connection table.
        if (m_pointsMaker && !connectPointsMakerToConnectionEnd(d, m_pointsMaker))
            qCCritical(lcEngine) << "The points maker could not be connected to the device model";
    }
    if (m_pointsMaker) {
        connect(this, &Engine::cleanupTPM_SIG, m_pointsMaker, &TrajectoryPointsMaker::cleanup_SLOT,
                Qt::BlockingQueuedConnection);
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

EnginePythonActions *Engine::pythonActionRunner() const
{
    return m_pythonActions;
}

EngineGuiActions *Engine::guiActionRunner() const
{
    return m_guiPythonActions;
}

void Engine::registerMetaTypes()
{
    // The types of the areas whose register functions the constructor does not call, and the
    // aliases and containers that signal signatures name.
    qRegisterMetaType<ActError::Code>("ActError::Code");
    qRegisterMetaType<DIOPinVal>("DIOPinVal");
    qRegisterMetaType<ListOfZerbins>("ListOfZerbins");
    qRegisterMetaType<COORDTRANS_TYPE>("COORDTRANS_TYPE");
    qRegisterMetaType<SpindleReact>("SpindleReact");
    qRegisterMetaType<StartTrajMode>("StartTrajMode");
    qRegisterMetaType<AccessMode>("AccessMode");
    qRegisterMetaType<SPINDLE_STATE>("SPINDLE_STATE");
    qRegisterMetaType<KeyEventParent>("KeyEventParent");
    qRegisterMetaType<QList<QHostAddress>>("QList<QHostAddress>");
    qRegisterMetaType<QList<double>>("QList<double>");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<QList<bool>>("QList<bool>");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<QStringList>("stringList");
    // The recent programs' list travels as QList<QString> (not QStringList) from the engine's
    // thread to the main window; the user settings store it too.
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaTypeStreamOperators<QList<QString>>("QList<QString>");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<JOG_EVENT>("JOG_EVENT");
    qRegisterMetaType<Direction>("Direction");
    qRegisterMetaType<QSharedPointer<CoordTranslationParams>>("QSharedPointer<CoordTranslationParams>");
    registerThcMetaTypes();
    registerTesterMetaTypes();
    registerLaserMetaTypes();
    // The script host's own types (an engine made without a script host stops here).
    scriptHost()->registerMetaTypes();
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

void Engine::trace(const char *method, const QString &indicator, const QString &info) const
{
    if (m_debugData && ObjectsDebugger::isOn())
        m_debugData->log(QString::fromLatin1(method), indicator, info);
}

void Engine::adoptDebugRecord(ObjectDebugData *child, const char *method) const
{
    if (child && m_debugData)
        child->setParent(m_debugData->getName(), m_debugData->getId(), QString::fromLatin1(method));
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
    if (axis >= 0 && axis < 6)
        handToTester([axis, value](TrajectoryManager &m) { m.setAxisVelocityLimit(axis, value); });
}

void Engine::deviceAxisAccelLimitChanged_SLOT(int axis, double value)
{
    if (!m_stopped && m_trajectoryManager && axis >= 0 && axis < 6)
        m_trajectoryManager->setAxisAccelLimit(axis, value);
    if (axis >= 0 && axis < 6)
        handToTester([axis, value](TrajectoryManager &m) { m.setAxisAccelLimit(axis, value); });
}

void Engine::deviceAxisJerkLimitChanged_SLOT(int axis, double value)
{
    if (!m_stopped && m_trajectoryManager && axis >= 0 && axis < 6)
        m_trajectoryManager->setAxisJerkLimit(axis, value);
    if (axis >= 0 && axis < 6)
        handToTester([axis, value](TrajectoryManager &m) { m.setAxisJerkLimit(axis, value); });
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
    // The Python actions are switched off first: no action starts any more, their timers
    // stop, and a start waiting for its actions (in a local event loop of the engine thread)
    // stops waiting; the act stop below ends the scripts still running.
    inEngineThread([this] {
        if (m_pythonActions)
            m_pythonActions->stop();
    });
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
                    qCWarning(lcEngine).noquote() << e.text();
                    Q_EMIT warning_SIG(e.operatorText());
                }
            }
            disconnectDevice();
            m_configManager->stopWriteTimer();
        }
    });
    // A start that was waiting in a local event loop of the engine thread when the acts were
    // stopped unwinds now; nothing it uses is taken away before it has.
    if (threaded && m_actManager)
        waitInEventLoop([this] { return !m_actManager->isStarting(); }, kStopWaitMs, "act starts to unwind");
    if (m_ownMachineModel)
        stopMachineModel();
    // connection table: the tester's and the diagnostics' threads end with them. They go in the
    // engine's thread, whose slots use them: a view rebuild's wait there runs the calls above
    // inside it, and its time estimate reads the tester once the wait has ended.
    inEngineThread([this] {
        stopTester();
        setTesterTrajectoryManager(nullptr);
        delete m_tester;
        m_tester = nullptr;
        delete m_diagnosticManager;
        m_diagnosticManager = nullptr;
    });
    // The path views let the segments go for good: nothing reads them once the engine stops.
    waitForSegmentsAccess();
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
        // Only now: no engine slot can reach them any more. The script slots end their
        // threads here, the actions' slots with the actions.
        m_engineScriptSlot.reset();
        delete m_pythonActions;
        m_pythonActions = nullptr;
        delete m_trajectoryManager;
        m_trajectoryManager = nullptr;
        delete m_pointsMaker;
        m_pointsMaker = nullptr;
        qCDebug(lcEngine) << "stop engine";
    }
    stopLogging();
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
    waitForProgramWorkToUnwind();
    if (m_trajectoryManager) {
        Q_EMIT m_trajectoryManager->cleanup_SIG();
        // The ticker takes the cleanup in its own thread and moves back to this one; the
        // manager is deleted only once that has happened.
        TrajectoryManagerUpdater *updater = m_trajectoryManager->updater();
        waitInEventLoop([updater] { return updater->thread() != updater->workerThread(); }, kThreadEndWaitMs,
                        "trajectory ticker cleanup");
    }
    if (m_device) {
        Q_EMIT cleanupDevice_SIG();
        // Nothing of the engine's reaches the model any more: its queued paths into the model are
        // cut before the model's threads end, so no call waits on an ended thread.
        QObject::disconnect(this, nullptr, m_device, nullptr);
        QObject::disconnect(m_deviceDelegat, nullptr, m_device, nullptr);
        if (m_deviceGate)
            QObject::disconnect(m_deviceGate, nullptr, m_device, nullptr);
        if (!m_device->stop(kThreadEndWaitMs))
            qCCritical(lcEngine) << "the device model's threads did not end in time";
    }
    if (m_pointsMaker)
        Q_EMIT cleanupTPM_SIG();
    if (m_simulatorManager)
        m_simulatorManager->stopSimulator();
}

void Engine::waitForProgramWorkToUnwind()
{
    if (!m_engineThread.isRunning() || QThread::currentThread() == &m_engineThread)
        return;
    // A load or a rebuild of the program waits for its task in an event loop of the engine
    // thread, and every program wait there ends once the work it waits for has (its task, the
    // path views' build, the planner test's stop). The task has been told to stop and ends at its
    // next look at the request; on lowered threads beside other busy programs that may be far
    // off, so no fixed bound cuts the wait: the engine thread must have left the work before the
    // objects it uses go and before the thread is ended.
    QElapsedTimer waited;
    waited.start();
    qint64 toldAt = 0;
    while (m_programWaitDepth > 0) {
        m_stopProgramWaitHold.pass();
        // A rebuild's task clears the request as it begins: it is asked again while one runs.
        if (m_programTasksRunning > 0 && m_interpreter)
            m_interpreter->requestStop();
        if (waited.elapsed() - toldAt >= kStopWaitMs) {
            toldAt = waited.elapsed();
            qCInfo(lcEngine) << "the stop waits for the program's load or rebuild to end:" << toldAt / 1000 << "s";
        }
        sleepInEventLoop(10);
    }
}

// ---------------------------------------------------------------- forwarding slots (connection table)

void Engine::changeCoordTrans_SLOT(QSharedPointer<CoordTranslationParams> params)
{
    if (m_stopped || !m_coordTransManager)
        return;
    // The record is never changed once sent, so the manager keeps the sender's (a copy of the
    // base would drop the cam record's radius and direction).
    m_coordTransManager->setCoordTranslation(params);
}

void Engine::resetCoordTrans_SLOT(int waitToResultMs)
{
    if (m_stopped || !m_coordTransManager)
        return;
    if (m_coordTransManager->getType() == COORDTRANS_IDENTITY)
        return;
    QSharedPointer<CoordTranslationParams> cartesian = QSharedPointer<CarthCoordTranslationParams>::create();
    if (!m_stopped)
        m_coordTransManager->setCoordTranslation(cartesian);
    cartesian.reset();
    // The position updates that follow the switch are taken before the caller goes on.
    if (waitToResultMs > 0)
        sleepInEventLoop(waitToResultMs);
}

void Engine::axisJogComplete_SLOT(int axisNr)
{
    // The controller ran the jog by itself: the axis takes its reference from our points again.
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->setAxisExtRefSrc_SIG(axisNr);
}

void Engine::axisMpgComplete_SLOT(int axisNr)
{
    if (m_deviceDelegat)
        Q_EMIT m_deviceDelegat->setAxisExtRefSrc_SIG(axisNr);
}

void Engine::editGCode_SLOT()
{
    Q_EMIT editGCode_SIG();
}
