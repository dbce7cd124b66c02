/*
 * Groups three input signals with one boolean setting and stores them together under a single
 * configuration node. Binding, lookup and configuration calls pass the whole signal list to shared
 * helpers, while the setting is read and written beside them. Changes of the signals and of the
 * setting reach listeners through this object.
 */
#include "machine/emergencycontroller.h"

#include "config/configlist.h"
#include "config/confignumber.h"

EmergencyController::EmergencyController(QObject *parent)
    : QObjectConf(parent), m_owner(std::make_shared<const EmergencyControllerDescriptor>())
{
    m_configName = QStringLiteral("EmergencyController");
    setObjectName(m_configName);
    m_estop = new IOSignal(QStringLiteral("ESTOP"), IOSignalDescriptor(iofnEStop, 0, m_owner), DigitalPort, InputPort,
                           0, this);
    m_limitsOverride
            = new IOSignal(QStringLiteral("LimitsOverride"), IOSignalDescriptor(iofnLimitsOverride, 0, m_owner),
                           DigitalPort, InputPort, 0, this);
    m_spindleFault = new IOSignal(QStringLiteral("SpindleFault"), IOSignalDescriptor(iofnSpindleFault, 0, m_owner),
                                  DigitalPort, InputPort, 0, this);
    // The list from getIOSignals() drives relaying, configuration, pin binding and deletion alike.
    // A new input must therefore be added there as well as created above, or these steps pass it
    // by.
    for (IOSignal *s : getIOSignals())
        relayIOSignalChanges(s, this);
}

EmergencyController::~EmergencyController()
{
    qDeleteAll(getIOSignals());
}

void EmergencyController::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
}

ConfigList *EmergencyController::getConfig()
{
    ConfigList *node = ioSignalsConfig(m_configName, getIOSignals());
    // The setting becomes a further child of the node that holds the signals, which is where
    // setConfig() looks for it.
    node->addChild(new ConfigList(QStringLiteral("probeProtectionEnable"), configBoolText(m_probeProtectionEnable)));
    return node;
}

void EmergencyController::setConfig(ConfigList *config)
{
    const ConfigList *node = applyIOSignalsConfig(config, m_configName, getIOSignals());
    // Without a node the setting keeps its current value.
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        const ConfigList *c = node->getChild(i);
        // The first child with this name decides. Only the exact text "true" switches the setting
        // on, so "True" or "1" reads as off; if the child is absent, the old value stays. The
        // value is stored directly, without probeProtectionEnableChanged_SIG.
        if (c->getName() == QLatin1String("probeProtectionEnable")) {
            m_probeProtectionEnable = c->getValue() == QLatin1String("true");
            break;
        }
    }
}

void EmergencyController::setProbeProtectionEnable(bool enable)
{
    // An unchanged value ends here, so listeners hear only real changes.
    if (enable == m_probeProtectionEnable)
        return;
    m_probeProtectionEnable = enable;
    Q_EMIT probeProtectionEnableChanged_SIG(enable);
}

bool EmergencyController::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

void EmergencyController::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void EmergencyController::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}
