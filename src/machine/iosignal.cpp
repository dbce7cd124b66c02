/*
 * Binds a named machine function to an IO pin and announces each change. Requests carry a signal
 * descriptor and may be handed to a whole group, since a signal ignores those not addressed to it.
 * A rebind or reset updates the pin first, then reports the old pin as released, then reports the
 * new state. The group functions at the end let an owner treat its signals as one for binding,
 * pin-use checks and configuration.
 */
#include "machine/iosignal.h"
#include "machine/machinelog.h"

#include "config/configlist.h"

#include <QDebug>

// The name doubles as the configuration node name that getConfig() writes and setConfig() searches
// for. The signal starts unbound and not inverted.
IOSignal::IOSignal(const QString &name, const IOSignalDescriptor &descriptor, IOPortType portType,
                   IOPortDir portDirection, int ownModuleOnly, QObject *parent)
    : QObjectConf(parent), m_descriptor(descriptor), m_portType(portType), m_portDirection(portDirection),
      m_ownModuleOnly(ownModuleOnly)
{
    m_configName = name;
    setObjectName(name);
}

IOSignal::~IOSignal() = default;

void IOSignal::setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted)
{
    if (!(descriptor == m_descriptor))
        return;
    // Copied before the overwrite because the release notice needs it. Moving from pin 3 to pin 5
    // of a port reports 3 as released and then the change to 5.
    const IOPinDescriptor oldPin = m_pin;
    m_pin = pin;
    // Skipped when there was no pin before or the pin stays the same, so changing only the
    // inversion does not report a pin as free that is still in use.
    if (oldPin.pinNr >= 0 && oldPin != pin)
        Q_EMIT ioSignalReleasedIoPin_SIG(oldPin);
    m_inverted = inverted;
    Q_EMIT ioSignalChanged_SIG(m_descriptor, m_pin, m_inverted);
}

void IOSignal::resetIOSignal(const IOSignalDescriptor &descriptor)
{
    if (!(descriptor == m_descriptor))
        return;
    const IOPinDescriptor oldPin = m_pin;
    // A default descriptor marks the signal as unbound.
    m_pin = IOPinDescriptor();
    m_inverted = false;
    if (oldPin.pinNr >= 0 && oldPin != m_pin)
        Q_EMIT ioSignalReleasedIoPin_SIG(oldPin);
    // Sent even when the signal had no pin, so a reset request is answered in either case.
    Q_EMIT ioSignalReset_SIG(m_descriptor);
}

bool IOSignal::isSetTo(const IOPinDescriptor *pin) const
{
    if (!pin) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "ioPinDesc invalid! (exception)";
        return false;
    }
    return m_pin == *pin;
}

IOPinVal IOSignal::signalValue(IOPinVal pinValue, bool inverted, IOPortType portType)
{
    // Inversion applies to digital values only; flipping an analog cell would replace its float
    // with the integer 0 or 1.
    if (!inverted || portType != DigitalPort)
        return pinValue;
    return IOPinVal(pinValue.toInt() == 1 ? 0 : 1);
}

void IOSignal::emitAllValues()
{
    Q_EMIT ioSignalChanged_SIG(m_descriptor, m_pin, m_inverted);
}

// Writes one node with two children, the pin's own node and "inverted". setConfig() finds them by
// name, so their order does not matter.
ConfigList *IOSignal::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_pin.getConfig());
    node->addChild(
            new ConfigList(QStringLiteral("inverted"), m_inverted ? QStringLiteral("true") : QStringLiteral("false")));
    return node;
}

void IOSignal::setConfig(ConfigList *config)
{
    if (!config)
        return;
    // Without a tree or a node of this name the binding stays as it is and no signal is emitted.
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    // The pin node is a direct child of the signal node (never the node itself).
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *c = node->getChild(i);
        // The first child with the pin's class name is used. If there is none, the current pin is
        // kept.
        if (c->getName() == m_pin.getClassName()) {
            m_pin.setConfig(c);
            break;
        }
    }
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *c = node->getChild(i);
        if (c->getName() == QLatin1String("inverted")) {
            // Only the exact text "true" sets the inversion; "True" or "1" clears it. A missing
            // child keeps the current setting.
            m_inverted = c->getValue() == QLatin1String("true");
            break;
        }
    }
    // Emitted after both parts are read, so receivers get the pin and the inversion together.
    emitAllValues();
}

void setIOSignals(const QList<IOSignal *> &ioSignals, const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin,
                  bool inverted)
{
    for (IOSignal *s : ioSignals)
        s->setIOSignal(descriptor, pin, inverted);
}

void resetIOSignals(const QList<IOSignal *> &ioSignals, const IOSignalDescriptor &descriptor)
{
    for (IOSignal *s : ioSignals)
        s->resetIOSignal(descriptor);
}

// Stops at the first signal bound to the pin; an empty list gives false.
bool anyIOSignalSetTo(const QList<IOSignal *> &ioSignals, const IOPinDescriptor &pin)
{
    for (IOSignal *s : ioSignals) {
        if (s->isSetTo(&pin))
            return true;
    }
    return false;
}

ConfigList *ioSignalsConfig(const QString &nodeName, const QList<IOSignal *> &ioSignals)
{
    auto *node = new ConfigList(nodeName, QString());
    for (IOSignal *s : ioSignals)
        node->addChild(s->getConfig());
    return node;
}

ConfigList *applyIOSignalsConfig(ConfigList *config, const QString &nodeName, const QList<IOSignal *> &ioSignals)
{
    if (!config)
        return nullptr;
    ConfigList *node = config->findChild(nodeName);
    if (!node)
        return nullptr;
    // Each signal searches for its own name below the owner's node, so names must be unique within
    // one owner; two signals of the same name would load the same binding.
    for (IOSignal *s : ioSignals)
        s->setConfig(node);
    return node;
}
