// Before the engine's header: the configuration manager's own state names would otherwise
// shadow the engine states (clang's -Wshadow).
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "engine/actmanager.h"
#include "engine/jog.h"
#include "lasercam/coordtranslationparams.h"
#include "lasercam/lasermanager.h"
#include "scripting/guipythonactions.h"
#include "scripting/pythonactions.h"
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
#include "device/devicedelegat.h"
#include "device/devicetypes.h"
#include "interpreter/interpreter.h"
#include "link/hardwareconnector.h"
#include "machine/iosignalmanager.h"
#include "machine/machinetypes.h"
#include "params/param.h"
#include "params/params.h"
#include "scripting/ipport.h"
#include "scripting/sleepineventloop.h"
#include "segments/vectors.h"
#include "simulator/zerbintype.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

namespace {
const QString kDefaultValuesName = QStringLiteral("defaultValues");
const QString kRootName = QStringLiteral("Engine");
constexpr qint64 kStopWaitMs = 10000;
} // namespace

Engine *Engine::getInstance()
{
    // Never destroyed: components own threads and timers that must not outlive the
    // application object, so the engine is torn down by its orderly stop, not at exit.
    static Engine *instance = [] {
        auto *engine = new Engine;
        engine->createObjects();
        return engine;
    }();
    return instance;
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
    installTrajectoryEngine(this);
}

Engine::~Engine()
{
    removeEngineSink(this);
    removeTrajectoryEngine(this);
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
    delete m_deviceDelegat;
}

void Engine::createObjects()
{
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
}

DeviceDelegat *Engine::createDeviceDelegat()
{
    return new DeviceDelegat();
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

ConfigList *Engine::getConfig()
{
    auto *root = new ConfigList(kRootName, QString());
    if (m_stopped)
        return root;
    if (m_params)
        root->addChild(m_params->getConfig());
    if (m_configuration)
        root->addChild(m_configuration->getConfig());
    if (m_passwordsManager)
        root->addChild(m_passwordsManager->getConfig());
    // Written so each file carries the defaults of the program that wrote it; never read back.
    root->addChild(makeDefaultConfig(kDefaultValuesName, getAxesCount()));
    if (m_gCodeFileManager)
        root->addChild(m_gCodeFileManager->getConfig());
    if (m_defaultDeviceMac)
        root->addChild(m_defaultDeviceMac->getConfig());
    if (m_lastGCodePath)
        root->addChild(m_lastGCodePath->getConfig());
    return root;
}

void Engine::setConfig(ConfigList *config)
{
    qCDebug(lcEngine) << "setting configuration";
    if (m_stopped || !config)
        return;
    if (m_params)
        m_params->setConfig(config);
    if (m_configuration)
        m_configuration->setConfig(config);
    if (m_gCodeFileManager)
        m_gCodeFileManager->setConfig(config);
    if (m_defaultDeviceMac)
        m_defaultDeviceMac->setConfig(config);
    if (m_lastGCodePath)
        m_lastGCodePath->setConfig(config);
    if (m_passwordsManager)
        m_passwordsManager->setConfig(config);
}

void Engine::applyConfig(ConfigList *config)
{
    if (!m_stopped) {
        ConfigList *defaults = makeDefaultConfig(kDefaultValuesName, getAxesCount());
        defaults->setName(kRootName);
        setConfig(defaults);
        delete defaults;
    }
    setConfig(config);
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

void Engine::savedParamChanged_SLOT()
{
    if (m_stopped || !m_configManager)
        return;
    Q_EMIT m_configManager->scheduleWriteConfig_SIG(5000);
}

void Engine::setProfile_SLOT(QString profileName)
{
    // A name that is not a plain folder name is refused (it could point outside the profiles
    // folder); the slot reports it rather than letting the error escape into the event loop.
    try {
        setCurrentProfileName(profileName);
    } catch (const TextException &e) {
        Q_EMIT warning_SIG(e.text());
        return;
    }
    if (m_stopped)
        return;
    if (m_passwordsManager)
        m_passwordsManager->emitAllValues();
    if (m_params)
        m_params->emitAllValues();
    if (m_configuration)
        m_configuration->emitAllValues();
}

bool Engine::readConfigurationFromXml_SLOT()
{
    if (m_stopped || !m_configManager)
        return false;
    // Asked while the manager's own file work waits further down this thread's stack: the read
    // is carried out after a running write, or is the running read itself. That is no failure
    // of the file and must not cost the connection.
    const bool deferred = m_configManager->getState() != ConfigManager::Inactive;
    const bool ok = m_configManager->readConfig();
    if (!ok && !deferred) {
        Q_EMIT warning_SIG(tr("Read configuration error. Use backup to restore configuration "
                              "(Configuration -> Backup -> LoadBackup)."));
        disconnectDevice();
    }
    return ok;
}

void Engine::writeConfigurationToConfigXml_SLOT()
{
    if (m_stopped || !m_configManager)
        return;
    m_configManager->writeConfig_SLOT();
}

void Engine::changeProfile_SLOT(bool doNotSaveConfig)
{
    if (m_stopped)
        return;
    if (m_state != EStop) {
        Q_EMIT warning_SIG(tr("Device is not in estop state."));
        return;
    }
    if (m_configManager)
        m_configManager->setWritesBlocked(doNotSaveConfig);
    disconnectDevice();
    Q_EMIT showProfilesDialog_SIG();
}

void Engine::setDefaultFeedrate_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultFeedrate(value);
}

void Engine::setDefaultSpindleSpeed_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultSpindleSpeed(value);
}

void Engine::setDefaultUnits_SLOT(UnitType value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultUnits(value);
}

void Engine::setDefaultFro_SLOT(int value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultFro(value);
}

void Engine::setDefaultSro_SLOT(int value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultSro(value);
}

void Engine::setDefaultJogSpeed_SLOT(float value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultJogSpeed(value);
}

void Engine::setDefaultJogStep_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultJogStep(value);
}

void Engine::setDefaultJogMode_SLOT(int value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultJogMode(value);
}

void Engine::setDefaultPrecision_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setDefaultPrecision(value);
}

void Engine::setMaxGraphVelocity_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setMaxGraphVelocity(value);
}

void Engine::setZPointColorMin_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setZPointColorMin(value);
}

void Engine::setZPointColorMax_SLOT(double value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setZPointColorMax(value);
}

void Engine::setForceDarkMode_SLOT(bool value)
{
    if (!m_stopped && m_configuration)
        m_configuration->setForceDarkMode(value);
}

void Engine::setScreen_SLOT(QString screen)
{
    if (m_configuration)
        m_configuration->setScreen(screen);
}

void Engine::openCurrentScreen_SLOT()
{
    if (m_configuration)
        m_configuration->emitScreenSettings();
}

void Engine::disconnectDevice()
{
    if (m_stopped || !m_configManager)
        return;
    if (isConnected()) {
        if (m_configuration)
            m_configuration->setScreenSignalsHeld(true);
        m_configManager->writeConfig_SLOT();
    }
    m_configManager->blockWrites();
}

void Engine::stop(const StopActSource &stopSrc)
{
    if (m_stopping.exchange(true) || m_stopped)
        return;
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
    m_stopped = true;
}
