// Before the engine's header: the configuration manager's own state names would otherwise
// shadow the engine states (clang's -Wshadow).
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "config/configlist.h"
#include "config/configuration.h"
#include "config/configvalues.h"
#include "config/datapaths.h"
#include "config/defaultconfig.h"
#include "config/passwordsmanager.h"
#include "config/recentfiles.h"
#include "config/textexception.h"
#include "config/valuestore.h"
#include "device/device.h"
#include "engine/jog.h"
#include "engine/keyeventsmanager.h"
#include "engine/mdihistory.h"
#include "interpreter/interpreter.h"
#include "lasercam/lasermanager.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/trajectorymanager.h"

#include <QDir>
#include <QMutexLocker>
#include <QThread>

#include <cmath>
#include <memory>

// The engine is the root of the profile's configuration tree: it orders the components'
// subtrees, applies the built-in defaults before a file's values, switches profiles and relays
// the general settings held by the configuration object.

namespace {
const QString kDefaultValuesName = QStringLiteral("defaultValues");
const QString kRootName = QStringLiteral("Engine");
} // namespace

ConfigList *Engine::getConfig()
{
    auto *root = new ConfigList(kRootName, QString());
    if (m_stopped)
        return root;
    // The order of the children is the file's: components add their subtrees one after another.
    if (m_params)
        root->addChild(m_params->getConfig());
    if (m_configuration)
        root->addChild(m_configuration->getConfig());
    if (m_device)
        root->addChild(m_device->getConfig());
    if (m_trajectoryManager)
        root->addChild(m_trajectoryManager->getConfig());
    if (m_interpreter)
        root->addChild(m_interpreter->getConfig());
    if (m_pythonActions)
        root->addChild(m_pythonActions->getConfig());
    if (m_debugger)
        root->addChild(m_debugger->getConfig());
    if (m_laserManager)
        root->addChild(m_laserManager->getConfig());
    if (m_startTrajManager)
        root->addChild(m_startTrajManager->getConfig());
    root->addChild(scriptConnectionController()->getConfig());
    if (m_passwordsManager)
        root->addChild(m_passwordsManager->getConfig());
    root->addChild(KeyEventsManager::instance()->getConfig());
    // Written so each file carries the defaults of the program that wrote it; never read back,
    // nor are the jog and override settings (they come from the defaults at each connection).
    // The copy names no screen: the screen in use is saved once, under "configuration", and a
    // second screen entry naming another screen would mislead whoever reads or edits the file.
    ConfigList *defaults = makeDefaultConfig(kDefaultValuesName, getAxesCount());
    if (ConfigList *general = defaults->findChild(QStringLiteral("configuration")))
        general->removeChildren(QStringLiteral("screen"));
    root->addChild(defaults);
    if (m_jog)
        root->addChild(m_jog->getConfig());
    if (m_froRegulator)
        root->addChild(m_froRegulator->getConfig());
    if (m_gCodeFileManager)
        root->addChild(m_gCodeFileManager->getConfig());
    if (m_defaultDeviceMac)
        root->addChild(m_defaultDeviceMac->getConfig());
    if (m_lastGCodePath)
        root->addChild(m_lastGCodePath->getConfig());
    if (m_mdiHistory)
        root->addChild(m_mdiHistory->getConfig());
    return root;
}

void Engine::setConfig(ConfigList *config)
{
    qCDebug(lcEngine) << "setting configuration";
    if (m_stopped || !config)
        return;
    // Each reader finds its own node; a missing or damaged node leaves that component as it was.
    if (m_params)
        m_params->setConfig(config);
    if (m_configuration)
        m_configuration->setConfig(config);
    if (m_device)
        m_device->setConfig(config);
    if (m_trajectoryManager)
        m_trajectoryManager->setConfig(config);
    if (m_interpreter)
        m_interpreter->setConfig(config);
    if (m_pythonActions)
        m_pythonActions->setConfig(config);
    if (m_debugger)
        m_debugger->setConfig(config);
    if (m_gCodeFileManager)
        m_gCodeFileManager->setConfig(config);
    if (m_defaultDeviceMac)
        m_defaultDeviceMac->setConfig(config);
    if (m_lastGCodePath)
        m_lastGCodePath->setConfig(config);
    if (m_laserManager)
        m_laserManager->setConfig(config);
    if (m_startTrajManager)
        m_startTrajManager->setConfig(config);
    if (m_passwordsManager)
        m_passwordsManager->setConfig(config);
    if (m_mdiHistory)
        m_mdiHistory->setConfig(config);
    scriptConnectionController()->setConfig(config);
    KeyEventsManager::instance()->setConfig(config);
}

void Engine::applyConfig(ConfigList *config)
{
    // The nodes the engine applies from a file, in the order of setConfig; "defaultValues", "jog"
    // and "froRegulator" are written but never read back.
    static const QStringList applied = {QStringLiteral("params"),
                                        QStringLiteral("configuration"),
                                        QStringLiteral("device"),
                                        QStringLiteral("trajectoryManager"),
                                        QStringLiteral("interpreter"),
                                        QStringLiteral("pyActions"),
                                        QStringLiteral("debugger"),
                                        QStringLiteral("laserManager"),
                                        QStringLiteral("startTrajManager"),
                                        QStringLiteral("ExtMsgController"),
                                        QStringLiteral("PasswordsManager"),
                                        QStringLiteral("KeyEventsManager"),
                                        QStringLiteral("gCodeFileManager"),
                                        QStringLiteral("defaultDeviceMacString"),
                                        QStringLiteral("lastGCodePathString"),
                                        QStringLiteral("MdiHistoryStrList")};
    // The device model's settings are what the controller receives, in 32-bit float fields. The
    // recent files and the MDI history are lists whose components drop entries by their own rules.
    ConfigValueCheck check(applied, {QStringLiteral("device")},
                           {QStringLiteral("gCodeFileManager"), QStringLiteral("MdiHistoryStrList")});
    const bool checked = !m_stopped && config;
    if (!m_stopped) {
        ConfigList *defaults = makeDefaultConfig(kDefaultValuesName, getAxesCount());
        defaults->setName(kRootName);
        setConfig(defaults);
        delete defaults;
        if (config) {
            // What the file lacks keeps the built-in values; said once per node.
            for (const QString &name : applied) {
                bool present = false;
                for (int i = 0; i < config->childCount() && !present; ++i)
                    present = config->getChild(i)->getName() == name;
                if (!present)
                    qCWarning(lcEngine) << "configuration node" << name << "missing; its built-in values are kept";
            }
            // Numbers no component can use are taken out, so those settings keep the values they
            // hold; the engine's own tree tells which settings are numbers.
            const std::unique_ptr<ConfigList> reference(Engine::getConfig());
            check.takeUnusable(config, reference.get());
        }
    }
    setConfig(config);
    if (checked && !m_stopped) {
        const std::unique_ptr<ConfigList> inForce(Engine::getConfig());
        check.compareApplied(config, inForce.get());
        tellConfigValues(check.notes());
    }
}

QList<QStringList> Engine::uncarriedNodes() const
{
    // Before a connection the device model holds no axes and no modules (the nodes are empty),
    // and a connection builds them with built-in values before its read gives them the file's:
    // what they hold at a read is never the operator's.
    return {{QStringLiteral("device"), QStringLiteral("driver"), QStringLiteral("axesManager"), QStringLiteral("axes")},
            {QStringLiteral("device"), QStringLiteral("driver"), QStringLiteral("modules")},
            {kDefaultValuesName},
            {QStringLiteral("jog")},
            {QStringLiteral("froRegulator")}};
}

void Engine::tellConfigValues(const QList<ConfigValueNote> &notes)
{
    if (notes.isEmpty())
        return;
    QString path;
    try {
        path = QDir::toNativeSeparators(profileConfigPath());
    } catch (const TextException &e) {
        path = e.text();
    }
    QList<ConfigValueNote> untold;
    for (const ConfigValueNote &n : notes) {
        qCWarning(lcEngine).noquote() << "configuration" << path << "setting not taken as written:" << n.path << "="
                                      << n.written << "in use:" << (n.inUse.isEmpty() ? QStringLiteral("-") : n.inUse);
        const QString key = path + QLatin1Char('|') + n.path + QLatin1Char('=') + n.written;
        if (!m_toldConfigValues.contains(key))
            untold << n;
        m_toldConfigValues.insert(key);
    }
    if (untold.isEmpty())
        return;
    // The machine's settings first: what the controller and the planner run with.
    const QList<ConfigValueGroup> groups = ConfigValueCheck::group(
            untold, {QStringLiteral("device"), QStringLiteral("trajectoryManager"), QStringLiteral("configuration")});
    constexpr int kShownGroups = 30;
    // A number may be written with any number of digits; the message shows its beginning.
    const auto clipped = [](const QString &text) {
        constexpr int kShownCharacters = 40;
        return text.size() > kShownCharacters ? text.left(kShownCharacters - 3) + QStringLiteral("...") : text;
    };
    QStringList lines;
    for (int i = 0; i < groups.size() && i < kShownGroups; ++i) {
        const ConfigValueGroup &g = groups.at(i);
        const QString setting = g.count > 1 ? tr("%1 (%n settings)", nullptr, g.count).arg(g.path) : g.path;
        lines << (g.inUse.isEmpty() ? tr("%1: %2, not used").arg(setting, clipped(g.written))
                                    : tr("%1: %2, in use: %3").arg(setting, clipped(g.written), g.inUse));
    }
    if (groups.size() > kShownGroups)
        lines << tr("... and %n more (the log lists every setting).", nullptr, int(groups.size()) - kShownGroups);
    Q_EMIT warning_SIG(tr("The configuration file %1 holds settings that cannot be used as written.").arg(path)
                       + QLatin1Char('\n') + tr("The machine uses the value given after each instead:")
                       + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

EngineScriptConnections *Engine::scriptConnectionController()
{
    EngineScriptConnections *controller = scriptHost()->scriptConnections();
    // In the form of the connection table's row, so an engine whose table made it gets no second.
    connect(controller->asObject(), SIGNAL(passwordChanged_SIG(bool)), this,
            SIGNAL(extMsgControllerPasswordChanged_SIG(bool)), Qt::UniqueConnection);
    return controller;
}

void Engine::setExtMsgControllerPassword(const QString &password)
{
    scriptConnectionController()->setPassword(password);
}

bool Engine::verifyExtConnPassword(const QString &candidate) const
{
    return scriptHost()->scriptConnections()->verifyPassword(candidate);
}

bool Engine::isExtConnPasswordSet() const
{
    return scriptHost()->scriptConnections()->isPasswordSet();
}

void Engine::applyCamInterpreterConfig(ConfigList *config)
{
    if (m_stopped || !config)
        return;
    // The dialog calls from the GUI thread; the components belong to "EngineThread", so the
    // work runs there while the caller waits.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
                this, [this, config] { applyCamInterpreterConfig(config); }, Qt::BlockingQueuedConnection);
        return;
    }
    if (!m_params || !m_interpreter)
        return;
    const double diameter = m_params->getToolDiameter(m_params->getSpindleToolNr());
    if (!std::isfinite(diameter)) {
        // A wheel radius that is not a number would make every grinding path one.
        Q_EMIT warning_SIG(tr("The diameter of the tool in the spindle is not a number; the cam settings were "
                              "not applied."));
        return;
    }
    config->setValueAtPath({QStringLiteral("camInterpreter")}, QStringLiteral("grindRad"),
                           QString::number(diameter * 0.5, 'g', 6));
    setConfig(config);
    // The load rebuilds the program's lists: a program-time test still reading them ends first.
    stopTester();
    Q_EMIT m_interpreter->loadCamFile_SIG();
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
        qCWarning(lcEngine).noquote() << e.text();
        Q_EMIT warning_SIG(e.operatorText());
        return;
    }
    // A new profile's file is told of afresh.
    m_toldConfigValues.clear();
    if (!m_stopped) {
        if (m_passwordsManager)
            m_passwordsManager->emitAllValues();
        if (m_params)
            m_params->emitAllValues();
        if (m_device)
            m_device->emitAllValues();
        if (m_configuration)
            m_configuration->emitAllValues();
        if (m_jog)
            m_jog->emitAllValues();
        if (m_froRegulator)
            m_froRegulator->emitAllValues();
        if (m_interpreter)
            m_interpreter->emitAllValues();
        if (m_pythonActions)
            m_pythonActions->emitAllActionsValues();
        if (m_debugger)
            m_debugger->emitAllValues();
        if (m_trajectoryManager)
            m_trajectoryManager->emitConfig();
        if (m_laserManager)
            m_laserManager->emitAllValues();
        if (m_startTrajManager)
            m_startTrajManager->emitAllValues();
    }
    Q_EMIT profileChanged_SIG();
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
        Q_EMIT warning_SIG(readConfigWarning());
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
    if (m_configManager) {
        m_configManager->setWritesBlocked(doNotSaveConfig);
        // Changes the rules kept out of the file (no controller has been connected since they
        // were made) go with the profile: said, not dropped without a word.
        if (!doNotSaveConfig && leavesSettingsUnsaved()) {
            qCWarning(lcEngine) << "profile change: settings changed without a connection are not saved";
            Q_EMIT warning_SIG(unsavedSettingsText());
        }
    }
    // The old profile's program and segment lists go with it, once a planner test of the old
    // program has ended.
    {
        const ProgramWorkScope work(this, ProgramWork::Close);
        const ProgramHold readersHold = holdReadersOffProgram();
        if (m_interpreter)
            m_interpreter->resetGCode();
        QMutexLocker lock(&m_mutex);
        m_pathSegments.clear();
        m_jogSegments.clear();
    }
    disconnectDevice();
    // The next profile's file (or this one's restored from a backup) is taken as it is.
    if (m_configManager)
        m_configManager->forgetUnsavedChanges();
    rewindTrajectory();
    Q_EMIT showProfilesDialog_SIG();
}

QString Engine::unsavedSettingsText()
{
    return tr("Settings changed while no controller was connected are not saved: a profile's settings are saved "
              "only with a controller connected.");
}

bool Engine::leavesSettingsUnsaved()
{
    if (m_stopped)
        return false;
    if (QThread::currentThread() == thread())
        return m_configManager && !isConnected() && m_configManager->hasUnsavedChanges();
    // Connected, the settings are written as they change: nothing to ask the engine's thread,
    // which may be busy for seconds (a load's work) while the close question waits.
    if (isConnected())
        return false;
    // The manager compares the engine's tree with the file's, in the engine's thread. Its answer
    // comes through a value this call shares with the request (-1 until it has come), so a late
    // answer after the wait has given up writes into nothing anyone reads.
    const auto answer = std::make_shared<std::atomic<int>>(-1);
    QMetaObject::invokeMethod(
            this, [this, answer] { answer->store(leavesSettingsUnsaved() ? 1 : 0); }, Qt::QueuedConnection);
    if (!waitInEventLoop([&answer] { return answer->load() >= 0; }, kUnsavedSettingsAskMs,
                         "the engine's answer whether settings are unsaved")) {
        // The engine's thread is busy (a load's work): what it would say is not known, and an
        // earlier answer may be out of date. Without a connection nothing changed since can have
        // been saved, so the operator is told rather than changes dropped without a word.
        return !m_stopped && !isConnected();
    }
    return answer->load() == 1;
}

bool Engine::setConfigurationFromConfigXml_SLOT()
{
    if (m_stopped)
        return false;
    const bool ok = readConfigurationFromXml_SLOT();
    Q_EMIT setConfigFromXmlCompleted_SIG();
    return ok;
}

void Engine::setDebugInConsole_SLOT(bool on)
{
    if (!m_stopped && m_debugger)
        m_debugger->setDebugInConsole(on);
}

void Engine::setDebugToFile_SLOT(bool on)
{
    if (!m_stopped && m_debugger)
        m_debugger->setDebugToFile(on);
}

void Engine::setDebugByTcp_SLOT(bool on)
{
    if (!m_stopped && m_debugger)
        m_debugger->setDebugByTcp(on);
}

bool Engine::isDebugInConsole() const
{
    return !m_stopped && m_debugger && m_debugger->debugInConsole();
}

bool Engine::isDebugToFile() const
{
    return !m_stopped && m_debugger && m_debugger->debugToFile();
}

bool Engine::isDebugByTcp() const
{
    return !m_stopped && m_debugger && m_debugger->debugByTcp();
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
