/*
 * Models the controller's modules: a Module owns its ports, motion kits, probe signals and encoder
 * channels, and Modules owns the modules, keyed by descriptor. Calls about one module, port, pin
 * or kit are routed by the module descriptor inside the argument, while signal bindings are
 * offered to all modules. Changes travel the other way, relayed from the parts to Module and on to
 * Modules. Modules must be added before their ports, values or configuration arrive, since none of
 * those calls creates one.
 */
#include "machine/module.h"
#include "machine/machinelog.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "machine/machinelimits.h"

#include <QDebug>

QString moduleModelName(SysModuleType type)
{
    switch (type) {
    case SysModuleIP:
        return QStringLiteral("Zerbin/IP");
    case SysModuleIO:
        return QStringLiteral("Zerbin-IO");
    case SysModuleMPG:
        return QStringLiteral("Zerbin-MPG");
    case SysModuleENC:
        return QStringLiteral("Zerbin-ENC");
    case SysModuleTST:
        return QStringLiteral("Zerbin-TST");
    case SysModuleDRV:
        return QStringLiteral("Vantrel");
    }
    // Reached only by a value outside the listed enumerators, such as one cast from a raw number.
    // Without a default case the compiler can warn when a new enumerator is not handled.
    return QStringLiteral("unknown?");
}

// The suffix becomes part of the name of the module's configuration node, so changing one makes
// settings saved under the old name unfindable. An unlisted type gets an empty suffix.
QString moduleConfigSuffix(SysModuleType type)
{
    switch (type) {
    case SysModuleIP:
        return QStringLiteral("_IP_");
    case SysModuleIO:
        return QStringLiteral("_IO_");
    case SysModuleMPG:
        return QStringLiteral("_MPG_");
    case SysModuleENC:
        return QStringLiteral("_ENC_");
    case SysModuleTST:
        return QStringLiteral("_TST_");
    case SysModuleDRV:
        return QStringLiteral("_VNTRL_");
    }
    return QString();
}

namespace {

// Looks at immediate children only and returns the first one with the name, or null. The node must
// not be null.
ConfigList *directChild(const ConfigList *node, const QString &name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == name)
            return node->getChild(i);
    }
    return nullptr;
}

// Shared by Module::getConfig() and Module::setConfig(), so that both agree on the name; channel 2
// gives "encChannelCfg_2".
QString encChannelNodeName(int channel)
{
    return QStringLiteral("encChannelCfg_%1").arg(channel);
}

} // namespace

// ---------------------------------------------------------------- Module

Module::Module(const ModuleDescriptor &descriptor, int portsNr, int motionKitsNr, QObject *parent)
    : QObjectConf(parent), m_descriptor(descriptor)
{
    // The object name is taken before the type suffix is added: an IO module with index 2 has the
    // object name "module2" and the configuration name "module2_IO_".
    m_configName = QStringLiteral("module") + QString::number(descriptor.moduleIndex);
    setObjectName(m_configName);
    m_configName += moduleConfigSuffix(descriptor.moduleType);

    if (descriptor.moduleType == SysModuleENC) {
        // Each entry's position equals its channel number, and the getter and setter index the
        // list by channel on that basis. For other module types the list stays empty, so every
        // channel number is out of range there.
        for (int i = 0; i < 3; ++i) {
            ModEncChannelCfg cfg;
            cfg.module = descriptor;
            cfg.channel = i;
            cfg.pulsesPerRev = 1000;
            cfg.reverseDirection = false;
            m_encoderChannels.append(cfg);
        }
    }

    // The capped number is also what isAllPortsAdded() waits for: a report of 40 ports is stored
    // as 32.
    m_portsNr = capReportedCount(portsNr, kMaxIOPortsPerModule, "IO ports");
    m_ioPorts = new IOPorts(this);
    m_motionKits = new MotionKits(descriptor, motionKitsNr, this);

    if (descriptor.moduleType == SysModuleIP) {
        // The four probe signals share one owner object. Their descriptors therefore differ only
        // by index, also in the address-based ordering of IOSignalDescriptor.
        const auto owner = std::make_shared<const ModuleDescriptor>(descriptor);
        for (int i = 0; i < 4; ++i) {
            // Index 0 has no number in its name; the others are "probeIOSignal_1" to
            // "probeIOSignal_3". The signals also save their settings, so these names should stay
            // stable.
            const QString name
                    = i == 0 ? QStringLiteral("probeIOSignal") : QStringLiteral("probeIOSignal_") + QString::number(i);
            auto *s = new IOSignal(name, IOSignalDescriptor(iofnProbe, i, owner), DigitalPort, InputPort, 1, this);
            relayIOSignalChanges(s, this);
            m_probeIOSignals.append(s);
        }
    }

    // Signals are connected straight to signals, so the module passes on port and kit changes
    // without handling them itself.
    connect(m_ioPorts, &IOPorts::ioPinValueChanged_SIG, this, &Module::ioPinValueChanged_SIG);
    relayMotionKitSignals(m_motionKits, this);
}

Module::~Module() = default;

void Module::setState(SysModuleState state)
{
    if (state == m_state)
        return;
    // The state is stored before the emission, so a receiver that asks the module sees the new
    // one. The signal carries a pointer to the module's own descriptor, valid only while the
    // module lives.
    m_state = state;
    Q_EMIT moduleStateChanged_SIG(&m_descriptor, state);
    qCDebug(lcMachine) << Q_FUNC_INFO << m_descriptor.toString() << int(state);
}

void Module::setFmwVersion(uint16_t version)
{
    if (version == m_fmwVersion)
        return;
    m_fmwVersion = version;
    Q_EMIT moduleFmwVersionChanged_SIG(m_descriptor, version);
}

ModEncChannelCfg Module::getEncoderChannelConfig(int channel) const
{
    if (channel < 0 || channel >= m_encoderChannels.size()) {
        // A module without encoder channels ends up here for any channel number. The caller gets a
        // default configuration that it cannot tell from a stored one except by its contents.
        qCWarning(lcMachine) << Q_FUNC_INFO << "Encoder channel index out of range!";
        return ModEncChannelCfg();
    }
    return m_encoderChannels.at(channel);
}

void Module::setEncoderChannelConfig(const ModEncChannelCfg &config)
{
    // A configuration meant for another module, or for a channel that does not exist, is dropped
    // without a log line.
    if (config.module != m_descriptor)
        return;
    if (config.channel < 0 || config.channel >= m_encoderChannels.size())
        return;
    ModEncChannelCfg &stored = m_encoderChannels[config.channel];
    // An unchanged configuration is not announced, which keeps a receiver that writes the value
    // back from starting an endless exchange.
    if (stored == config)
        return;
    stored = config;
    Q_EMIT encoderChannelConfigChanged_SIG(config);
}

void Module::addIOPort(const IOPortDescriptor &port, int pinsNr)
{
    m_ioPorts->addIOPort(port, pinsNr);
}

bool Module::isAllPortsAdded() const
{
    // This is an exact comparison with the capped count from the constructor, not a lower bound.
    return m_ioPorts->getIOPortsNr() == m_portsNr;
}

IOPinVal Module::getIOPinValue(const IOPinDescriptor &pin) const
{
    return m_ioPorts->getIOPinValue(pin);
}

void Module::setIOPinValue(const IOPinDescriptor &pin, IOPinVal value)
{
    m_ioPorts->setIOPinValue(pin, value);
}

int Module::getIOPortPinsNr(const IOPortDescriptor &port) const
{
    return m_ioPorts->getIOPortPinsNr(port);
}

QList<const IOPortDescriptor *> Module::getIOPortsDescriptors() const
{
    return m_ioPorts->getIOPortsDescriptors();
}

QList<const IOPinDescriptor *> Module::getIOPinsDescriptors() const
{
    return m_ioPorts->getIOPinsDescriptors();
}

IOPinsTable Module::getAllIOPins() const
{
    return m_ioPorts->getAllIOPins();
}

QList<IOSignal *> Module::getIOSignals() const
{
    // The kits' signals come first, then the probe signals in index order.
    return m_motionKits->getIOSignals() + m_probeIOSignals;
}

void Module::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    // Both groups get the request; nothing here decides which of them the descriptor belongs to.
    m_motionKits->setIOSignal(signal, pin, inverted);
    setIOSignals(m_probeIOSignals, signal, pin, inverted);
}

void Module::resetIOSignal(const IOSignalDescriptor &signal)
{
    m_motionKits->resetIOSignal(signal);
    resetIOSignals(m_probeIOSignals, signal);
}

bool Module::isIOPinInUse(const IOPinDescriptor &pin) const
{
    // Only the kits' signals count here; probe inputs do not own their pins.
    return m_motionKits->isIOPinInUse(pin);
}

QList<const MotionKitDescriptor *> Module::getMotionKitsDescriptors() const
{
    return m_motionKits->getMotionKitsDescriptors();
}

int Module::getMotionKitsNr() const
{
    return m_motionKits->getMotionKitsNr();
}

void Module::autotuningPidUpdate(const MotionKitDescriptor &kit, double kp, double ki, double kff0, double kff1,
                                 int alarmTh)
{
    m_motionKits->setAutotunedPid(kit, kp, ki, kff0, kff1, alarmTh);
}

// The two macros define one forwarding method for each entry of the included list. An entry pastes
// its Name into both sides, so getMotionKit##Name here needs a get##Name of the same spelling in
// MotionKits.
#define KESTRIN_KITS_GETTER(Type, Name) \
    Type Module::getMotionKit##Name(const MotionKitDescriptor &kit) const \
    { \
        return m_motionKits->get##Name(kit); \
    }
// The setter takes its value as the listed Type and hands it on unchanged. Both macros are
// undefined after the include because Modules defines them again with other bodies.
#define KESTRIN_KITS_SETTER(Type, Name) \
    void Module::setMotionKit##Name(const MotionKitDescriptor &kit, Type value) \
    { \
        m_motionKits->set##Name(kit, value); \
    }
#include "machine/motionkitaccessors.inc"
#undef KESTRIN_KITS_GETTER
#undef KESTRIN_KITS_SETTER

// The accessors from here on are written by hand because they are not in the included list;
// Modules adds them after its own include.
PIDRegSettings Module::getMotionKitPidSettings(const MotionKitDescriptor &kit) const
{
    return m_motionKits->getPidSettings(kit);
}

FeedbackType Module::getMotionKitFeedbackType(const MotionKitDescriptor &kit) const
{
    return m_motionKits->getFeedbackType(kit);
}

void Module::setMotionKitPidSettings(const MotionKitDescriptor &kit, PIDRegSettings value)
{
    m_motionKits->setPidSettings(kit, value);
}

void Module::setMotionKitFeedbackType(const MotionKitDescriptor &kit, FeedbackType value)
{
    m_motionKits->setFeedbackType(kit, value);
}

void Module::setMotionKitMaxOutFreq(const MotionKitDescriptor &kit, uint32_t value)
{
    m_motionKits->setMaxOutFreq(kit, value);
}

void Module::setMotionKitTestMode(const MotionKitDescriptor &kit, bool value)
{
    m_motionKits->setTestMode(kit, value);
}

void Module::setMotionKitTestOutputVal(const MotionKitDescriptor &kit, float value)
{
    // The names differ here, setTestOutput against TestOutputVal, so the setter macro could not
    // produce this call.
    m_motionKits->setTestOutput(kit, value);
}

void Module::emitAllValues()
{
    // Unlike the setters, this announces values whether or not they changed, so that a receiver
    // connected late can catch up. The module's state and firmware version are not among them.
    for (const ModEncChannelCfg &cfg : qAsConst(m_encoderChannels))
        Q_EMIT encoderChannelConfigChanged_SIG(cfg);
    m_ioPorts->emitAllValues();
    m_motionKits->emitAllValues();
    for (IOSignal *s : qAsConst(m_probeIOSignals))
        s->emitAllValues();
}

ConfigList *Module::getConfig()
{
    // Only settings are stored: kits, probe bindings and encoder channels. State, firmware version
    // and pin values are left out.
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_motionKits->getConfig());
    for (IOSignal *s : qAsConst(m_probeIOSignals))
        node->addChild(s->getConfig());
    for (const ModEncChannelCfg &cfg : qAsConst(m_encoderChannels)) {
        auto *enc = new ConfigList(encChannelNodeName(cfg.channel), QString());
        enc->addChild(new ConfigList(QStringLiteral("pulsesPerRev"), QString::number(cfg.pulsesPerRev)));
        // The flag is written as "1" or "0" because setConfig() reads it back as an integer.
        enc->addChild(new ConfigList(QStringLiteral("reverseDirection"),
                                     cfg.reverseDirection ? QStringLiteral("1") : QStringLiteral("0")));
        node->addChild(enc);
    }
    return node;
}

void Module::setConfig(ConfigList *parent)
{
    if (!parent)
        return;
    // Without a node of this name the module keeps its settings. The name contains index and type,
    // so settings saved for a module of another type at the same index are not applied.
    ConfigList *node = parent->findChild(m_configName);
    if (!node)
        return;
    m_motionKits->setConfig(node);
    for (IOSignal *s : qAsConst(m_probeIOSignals))
        s->setConfig(node);
    // The loop follows the channels the module has, not the nodes in the configuration: extra
    // nodes are ignored and a channel without a node keeps its values.
    for (int i = 0; i < m_encoderChannels.size(); ++i) {
        ConfigList *enc = directChild(node, encChannelNodeName(i));
        if (!enc)
            continue;
        // The stored entry is changed in place, bypassing setEncoderChannelConfig(), so the signal
        // below goes out even when the values are the same.
        ModEncChannelCfg &cfg = m_encoderChannels[i];
        int v = 0;
        if (const ConfigList *c = directChild(enc, QStringLiteral("pulsesPerRev"))) {
            // A value that does not parse leaves the field as it was; v is read only after a
            // successful parse, so the number from one field cannot leak into the other.
            if (parseDescriptorInt(c->getValue(), &v))
                cfg.pulsesPerRev = v;
        }
        if (const ConfigList *c = directChild(enc, QStringLiteral("reverseDirection"))) {
            if (parseDescriptorInt(c->getValue(), &v))
                cfg.reverseDirection = v != 0;
        }
        Q_EMIT encoderChannelConfigChanged_SIG(cfg);
    }
}

// ---------------------------------------------------------------- Modules

Modules::Modules(QObject *parent) : QObjectConf(parent)
{
    m_configName = QStringLiteral("modules");
    setObjectName(m_configName);
}

Modules::~Modules()
{
    // The modules are deleted while m_modules still exists. Left to the QObject base destructor,
    // they would go only after this class's members were gone.
    removeAllModules();
}

void Modules::addModule(const ModuleDescriptor &module, int portsNr, int motionKitsNr)
{
    // A descriptor that is already present replaces its module. This does not raise the count, so
    // the limit is checked only for a new descriptor.
    if (Module *old = m_modules.value(module, nullptr)) {
        qCCritical(lcMachine) << Q_FUNC_INFO
                              << "Error _modules already contains module:" << moduleModelName(module.moduleType)
                              << "index:" << module.moduleIndex << "portsNr:" << portsNr
                              << "motionKits:" << motionKitsNr;
        // The earlier module goes first, with its ports, kits and signals, so that nothing
        // outlives its entry in the collection.
        m_modules.remove(module);
        // Pointers to this module's descriptor that were handed out earlier become invalid here.
        delete old;
    } else if (m_modules.size() >= kMaxModules) {
        // Called for its log line alone: with 64 modules present it reports 65 against 64, an
        // excess of 1. The new module is then refused and the existing ones stay.
        capReportedCount(m_modules.size() + 1, kMaxModules, "modules");
        return;
    }
    auto *m = new Module(module, portsNr, motionKitsNr, this);
    m_modules.insert(module, m);
    // The connections end by themselves when either object is deleted, so removing a module needs
    // no disconnecting.
    connect(m, &Module::ioPinValueChanged_SIG, this, &Modules::ioPinValueChanged_SIG);
    connect(m, &Module::encoderChannelConfigChanged_SIG, this, &Modules::encoderChannelConfigChanged_SIG);
    connect(m, &Module::moduleStateChanged_SIG, this, &Modules::moduleStateChanged_SIG);
    connect(m, &Module::moduleFmwVersionChanged_SIG, this, &Modules::moduleFmwVersionChanged_SIG);
    relayMotionKitSignals(m, this);
}

void Modules::removeAllModules()
{
    // The map is emptied before the deletions, so a lookup made while a module is being destroyed
    // finds no half-destroyed entry. Deleting a module also takes it off this object's list of Qt
    // children.
    const auto modules = m_modules;
    m_modules.clear();
    qDeleteAll(modules);
}

void Modules::addIOPort(const IOPortDescriptor &port, int pinsNr)
{
    // A port whose module has not been added is dropped silently, so modules must come first.
    if (Module *m = moduleOf(port.module))
        m->addIOPort(port, pinsNr);
}

bool Modules::areAllPortsAdded() const
{
    // With no modules at all the result is true, so it does not show by itself that the controller
    // has reported anything.
    for (Module *m : m_modules) {
        if (!m->isAllPortsAdded())
            return false;
    }
    return true;
}

QList<const ModuleDescriptor *> Modules::getModulesDescriptors() const
{
    QList<const ModuleDescriptor *> list;
    for (Module *m : m_modules)
        list.append(&m->getDescriptor());
    return list;
}

void Modules::warnNotFound(const char *function, const ModuleDescriptor &module) const
{
    qCWarning(lcMachine) << function << "module type:" << int(module.moduleType) << "index:" << module.moduleIndex
                         << "not found!";
}

SysModuleState Modules::getModuleState(const ModuleDescriptor &module) const
{
    if (Module *m = moduleOf(module))
        return m->getState();
    warnNotFound(Q_FUNC_INFO, module);
    // The fallback is the enumerator with value 0, or just that number; only the log line tells it
    // from a real state.
    return SysModuleState(0);
}

void Modules::setModuleState(const ModuleDescriptor &module, SysModuleState state)
{
    if (Module *m = moduleOf(module))
        m->setState(state);
    else
        warnNotFound(Q_FUNC_INFO, module);
}

uint16_t Modules::getModuleFmwVersion(const ModuleDescriptor &module) const
{
    if (Module *m = moduleOf(module))
        return m->getFmwVersion();
    warnNotFound(Q_FUNC_INFO, module);
    return 0;
}

void Modules::setModuleFmwVersion(const ModuleDescriptor &module, uint16_t version)
{
    if (Module *m = moduleOf(module))
        m->setFmwVersion(version);
    else
        warnNotFound(Q_FUNC_INFO, module);
}

ModEncChannelCfg Modules::getModuleEncoderChannelCfg(const ModuleDescriptor &module, int channel) const
{
    if (Module *m = moduleOf(module))
        return m->getEncoderChannelConfig(channel);
    // The default configuration is returned both here and for a bad channel number; the two cases
    // differ in the log line.
    qCWarning(lcMachine) << Q_FUNC_INFO << "Module not found!";
    return ModEncChannelCfg();
}

int Modules::getModuleEncoderChannelsNr(const ModuleDescriptor &module) const
{
    Module *m = moduleOf(module);
    // A missing module gives 0 without a warning, so a loop over its channels simply does not run.
    return m ? m->getEncoderChannelsNr() : 0;
}

void Modules::setEncoderChannelConfig(const ModEncChannelCfg &config)
{
    if (Module *m = moduleOf(config.module))
        m->setEncoderChannelConfig(config);
}

int Modules::getModuleMotionKitsNr(const ModuleDescriptor &module) const
{
    Module *m = moduleOf(module);
    return m ? m->getMotionKitsNr() : 0;
}

QList<const MotionKitDescriptor *> Modules::getMotionKitsDescriptors() const
{
    QList<const MotionKitDescriptor *> list;
    for (Module *m : m_modules)
        list += m->getMotionKitsDescriptors();
    return list;
}

IOPinVal Modules::getIOPinValue(const IOPinDescriptor &pin) const
{
    Module *m = moduleOf(pin.port.module);
    // A pin of an unknown module reads as m_defaultPinValue rather than failing.
    return m ? m->getIOPinValue(pin) : m_defaultPinValue;
}

void Modules::setIOPinValue(const IOPinDescriptor &pin, IOPinVal value)
{
    if (Module *m = moduleOf(pin.port.module))
        m->setIOPinValue(pin, value);
}

int Modules::getIOPortPinsNr(const IOPortDescriptor &port) const
{
    Module *m = moduleOf(port.module);
    return m ? m->getIOPortPinsNr(port) : 0;
}

QList<const IOPortDescriptor *> Modules::getIOPortsDescriptors() const
{
    QList<const IOPortDescriptor *> list;
    for (Module *m : m_modules)
        list += m->getIOPortsDescriptors();
    return list;
}

QList<const IOPinDescriptor *> Modules::getIOPinsDescriptors() const
{
    QList<const IOPinDescriptor *> list;
    for (Module *m : m_modules) {
        // Only pins of active modules are listed. The port list and the getAllIOPins() table have
        // no such filter, so the three can disagree while a module is in another state.
        if (m->getState() == smsActive)
            list += m->getIOPinsDescriptors();
    }
    return list;
}

IOPinsTable Modules::getAllIOPins() const
{
    IOPinsTable all;
    for (Module *m : m_modules) {
        const IOPinsTable t = m->getAllIOPins();
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            all.insert(it.key(), it.value());
    }
    return all;
}

QList<IOSignal *> Modules::getIOSignals() const
{
    QList<IOSignal *> list;
    for (Module *m : m_modules)
        list += m->getIOSignals();
    return list;
}

bool Modules::isIOPinInUse(const IOPinDescriptor &pin) const
{
    for (Module *m : m_modules) {
        if (m->isIOPinInUse(pin))
            return true;
    }
    return false;
}

void Modules::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    // The binding goes to every module instead of being routed by the pin, because a signal owned
    // by one module may be bound to a pin of another. qAsConst keeps the loop from detaching the
    // shared map.
    for (Module *m : qAsConst(m_modules))
        m->setIOSignal(signal, pin, inverted);
}

void Modules::resetIOSignal(const IOSignalDescriptor &signal)
{
    for (Module *m : qAsConst(m_modules))
        m->resetIOSignal(signal);
}

void Modules::autotuningPidUpdate(const MotionKitDescriptor &kit, double kp, double ki, double kff0, double kff1,
                                  int alarmTh)
{
    // The kit names its module, so only that module gets the tuned gains; a kit of an unknown
    // module is ignored.
    if (Module *m = moduleOf(kit.module))
        m->autotuningPidUpdate(kit, kp, ki, kff0, kff1, alarmTh);
}

// Here the macros add the routing: the kit's module is looked up first, and a missing one yields
// Type(), which is 0 or false for the built-in types.
#define KESTRIN_KITS_GETTER(Type, Name) \
    Type Modules::getMotionKit##Name(const MotionKitDescriptor &kit) const \
    { \
        Module *m = moduleOf(kit.module); \
        return m ? m->getMotionKit##Name(kit) : Type(); \
    }
// Setting a value on a kit whose module is missing does nothing and logs nothing.
#define KESTRIN_KITS_SETTER(Type, Name) \
    void Modules::setMotionKit##Name(const MotionKitDescriptor &kit, Type value) \
    { \
        if (Module *m = moduleOf(kit.module)) \
            m->setMotionKit##Name(kit, value); \
    }
#include "machine/motionkitaccessors.inc"
// These entries complete the list for this class only. The first one, for example, produces
// Modules::getMotionKitPidSettings(), which forwards to the Module method of the same name.
KESTRIN_KITS_GETTER(PIDRegSettings, PidSettings)
KESTRIN_KITS_GETTER(FeedbackType, FeedbackType)
KESTRIN_KITS_SETTER(PIDRegSettings, PidSettings)
KESTRIN_KITS_SETTER(FeedbackType, FeedbackType)
KESTRIN_KITS_SETTER(uint32_t, MaxOutFreq)
KESTRIN_KITS_SETTER(bool, TestMode)
KESTRIN_KITS_SETTER(float, TestOutputVal)
#undef KESTRIN_KITS_GETTER
#undef KESTRIN_KITS_SETTER

void Modules::emitAllValues()
{
    // The modules announce one after another in map order, each one completely before the next.
    for (Module *m : qAsConst(m_modules))
        m->emitAllValues();
}

ConfigList *Modules::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    // Each module adds a node under its own name, which holds its index, so the nodes do not
    // depend on the order in which modules were added.
    for (Module *m : qAsConst(m_modules))
        node->addChild(m->getConfig());
    return node;
}

void Modules::setConfig(ConfigList *parent)
{
    if (!parent)
        return;
    ConfigList *node = parent->findChild(m_configName);
    if (!node)
        return;
    // Each present module searches the node for its own entry. Entries for absent modules are
    // skipped and create nothing, so a module added later needs the configuration applied again.
    for (Module *m : qAsConst(m_modules))
        m->setConfig(node);
}
