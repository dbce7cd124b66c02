/*
 * Works out whether the torch is on from a digital input or the arc voltage. ThcSignals filters
 * the driver's pin reports down to the torch-on input and emits its logical state. TorchOnViewer
 * keeps the latest digital state and voltage, and evaluates them again when the input used by the
 * current mode, a voltage bound or the mode itself changes. Neither class connects to the other
 * here, so the viewer learns the digital state only through its slot.
 */
#include "thc/torchon.h"

#include "config/configlist.h"
#include "machine/driverdelegat.h"
#include "machine/iofunction.h"
#include "thc/thcconfig.h"

#include <cmath>

// ---------------------------------------------------------------- ThcSignals

ThcSignals::ThcSignals(DriverDelegat *pinSource, std::shared_ptr<const Descriptor> owner, QObject *parent)
    : IOSignalsContainer(parent), m_pinSource(pinSource), m_owner(std::move(owner))
{
    // The name must be set first, since the object name is copied from it. The pin connection
    // comes last because its slot dereferences m_torchOn, which is null until createSignals() has
    // run.
    setDefaultConfigName();
    setObjectName(m_configName);
    initialize();
    if (m_pinSource)
        connect(m_pinSource, &DriverDelegat::ioPinValueChanged_SIG, this, &ThcSignals::ioPinValueChanged);
}

ThcSignals::~ThcSignals() = default;

void ThcSignals::setDefaultConfigName()
{
    m_configName = QStringLiteral("thcSignals");
}

void ThcSignals::createSignals()
{
    // The descriptors take m_owner, so the constructor's initializer list has to fill it before
    // this runs.
    m_up = new IOSignal(QStringLiteral("THCUp"), IOSignalDescriptor(iofnThcUp, 0, m_owner), DigitalPort, InputPort, 0,
                        this);
    m_down = new IOSignal(QStringLiteral("THCDown"), IOSignalDescriptor(iofnThcDown, 0, m_owner), DigitalPort,
                          InputPort, 0, this);
    m_torchOn = new IOSignal(QStringLiteral("THCTorchOnDigital"), IOSignalDescriptor(iofnThcTorchOnDig, 0, m_owner),
                             DigitalPort, InputPort, 0, this);
}

void ThcSignals::addSignals()
{
    addSignal(m_up);
    addSignal(m_down);
    addSignal(m_torchOn);
}

void ThcSignals::ioPinValueChanged(const IOPinDescriptor *pin, const IOPinVal *value)
{
    // Reports without a value and reports for other pins end here, so the up and down inputs cause
    // no signal.
    if (!value || !m_torchOn->isSetTo(pin))
        return;
    const int32_t v = value->toInt();
    // A plain input is on at exactly 1 and an inverted one at exactly 0; a value such as 2 counts
    // as off in both cases.
    const bool on = m_torchOn->isInverted() ? v == 0 : v == 1;
    Q_EMIT digitalTorchOnStateChanged_SIG(on);
}

// ---------------------------------------------------------------- TorchOnViewer

TorchOnViewer::TorchOnViewer(QObject *parent)
    : QObjectConf(parent), m_mode(4070), m_torchOn(4071), m_min(4072), m_max(4073)
{
    setDefaultConfigName();
    setObjectName(m_configName);
    m_mode.setParamName(QStringLiteral("Torch on mode"));
    m_mode.setValue(ThcTorchOnMode::Off);
    // Closes the mode to the parameter store; setMode() is the way to change it, because it also
    // evaluates the torch state again.
    m_mode.setParamReadOnly(true);
    m_torchOn.setParamName(QStringLiteral("Torch is on"));
    m_torchOn.setValue(false);
    m_torchOn.setParamReadOnly(true);
    m_min.setParamName(QStringLiteral("Torch on voltage min"));
    m_min.setValue(80.0);
    m_min.setMin(0.0);
    m_max.setParamName(QStringLiteral("Torch on voltage max"));
    m_max.setValue(180.0);
    m_max.setMin(0.0);

    // Connected after the starting values are written, so those writes are not forwarded.
    connect(&m_mode, &ThcTorchOnModeParam::valueChanged_SIG, this, &TorchOnViewer::modeChanged_SIG);
    connect(&m_mode, &ThcTorchOnModeParam::valueChanged_SIG, this, &TorchOnViewer::modeChanged);
    connect(&m_torchOn, &BoolParam::valueChanged_SIG, this, &TorchOnViewer::torchIsOnChanged_SIG);
    connect(&m_min, &DoubleParam::valueChanged_SIG, this, &TorchOnViewer::onVoltageMinChanged_SIG);
    connect(&m_max, &DoubleParam::valueChanged_SIG, this, &TorchOnViewer::onVoltageMaxChanged_SIG);
    // The request methods emit these signals. Qt's default connection calls the slot directly in
    // this object's thread and queues it there when the emitter runs in another one.
    connect(this, &TorchOnViewer::setMode_SIG, this, &TorchOnViewer::setMode);
    connect(this, &TorchOnViewer::setOnVoltageMin_SIG, this, &TorchOnViewer::setOnVoltageMin);
    connect(this, &TorchOnViewer::setOnVoltageMax_SIG, this, &TorchOnViewer::setOnVoltageMax);
}

TorchOnViewer::~TorchOnViewer() = default;

void TorchOnViewer::setDefaultConfigName()
{
    m_configName = QStringLiteral("torchOnViewer");
}

QString TorchOnViewer::modeToString(ThcTorchOnMode mode)
{
    switch (mode) {
    case ThcTorchOnMode::Off:
        return QStringLiteral("Off");
    case ThcTorchOnMode::Digital:
        return QStringLiteral("Digital");
    case ThcTorchOnMode::Analog:
        return QStringLiteral("Analog");
    }
    return QString();
}

QList<QSharedPointer<Param>> TorchOnViewer::getParams() const
{
    return {m_mode.getParamPtr(), m_torchOn.getParamPtr(), m_min.getParamPtr(), m_max.getParamPtr()};
}

void TorchOnViewer::setMode(ThcTorchOnMode mode)
{
    m_mode.setValue(mode);
    // Uses the stored voltage and digital state, so a new mode takes effect without waiting for
    // the next report.
    updateTorchIsOn();
}

void TorchOnViewer::setCurrentTorchVoltage(double volts)
{
    // Stored in every mode, so that a later switch to Analog starts from the latest voltage.
    m_voltage.store(volts);
    if (getMode() == ThcTorchOnMode::Analog)
        updateTorchIsOn();
}

void TorchOnViewer::setCurrentTorchOnDigitalSignalState(bool on)
{
    m_digital.store(on);
    if (getMode() == ThcTorchOnMode::Digital)
        updateTorchIsOn();
}

void TorchOnViewer::setOnVoltageMin(double v)
{
    m_min.setValue(v);
    if (getMode() == ThcTorchOnMode::Analog)
        updateTorchIsOn();
}

void TorchOnViewer::setOnVoltageMax(double v)
{
    m_max.setValue(v);
    if (getMode() == ThcTorchOnMode::Analog)
        updateTorchIsOn();
}

void TorchOnViewer::modeChanged(ThcTorchOnMode mode)
{
    Q_EMIT modeStringChanged_SIG(modeToString(mode));
}

void TorchOnViewer::updateTorchIsOn()
{
    bool on = true;
    switch (getMode()) {
    case ThcTorchOnMode::Off:
        on = true;
        break;
    case ThcTorchOnMode::Digital:
        on = m_digital.load();
        break;
    case ThcTorchOnMode::Analog: {
        // A NaN voltage fails both comparisons and reads as off.
        const double v = m_voltage.load();
        // With the window 80 to 180, 79.9999995 V still counts as on and 79.99 V as off. If the
        // minimum exceeds the maximum by more than the tolerances, no voltage counts as on.
        on = v >= getOnVoltageMin() - 0.000001 && v <= getOnVoltageMax() + 0.000001;
        break;
    }
    }
    // Writes only on a change, so repeated voltage reports inside the window do not write the
    // parameter again.
    if (on != m_torchOn.getValue())
        m_torchOn.setValue(on);
}

ConfigList *TorchOnViewer::getConfig()
{
    auto *node = new ConfigList(m_configName);
    static const char *const words[] = {"off", "digital", "analog"};
    const int mode = int(getMode());
    // The word's index is the mode number, so the array order must follow the enumeration, and the
    // words must match those setConfig() compares with.
    node->addChild(new ConfigList(QStringLiteral("mode"), QLatin1String(words[mode >= 0 && mode <= 2 ? mode : 0])));
    node->addChild(new ConfigList(QStringLiteral("onVoltageMin"), thcNumberText(getOnVoltageMin())));
    node->addChild(new ConfigList(QStringLiteral("onVoltageMax"), thcNumberText(getOnVoltageMax())));
    return node;
}

void TorchOnViewer::setConfig(ConfigList *config)
{
    const ConfigList *node = config ? config->findChild(m_configName) : nullptr;
    // A null configuration or one without this node leaves the current settings as they are.
    if (!node)
        return;
    // The c != node test keeps the node's own value from being taken as the mode word if the
    // search returns the node itself.
    if (const ConfigList *c = node->findChild(QStringLiteral("mode")); c && c != node) {
        const QString word = c->getValue();
        // The comparison is case-sensitive and any other word selects Off, whereas a missing entry
        // keeps the current mode.
        setMode(word == QLatin1String("digital")  ? ThcTorchOnMode::Digital
                : word == QLatin1String("analog") ? ThcTorchOnMode::Analog
                                                  : ThcTorchOnMode::Off);
    }
    double v = 0.0;
    // A bound is set only when its number was read; otherwise the previous one stays. The setters
    // also evaluate the torch state again in Analog mode.
    if (thcReadNumber(node, QStringLiteral("onVoltageMin"), &v))
        setOnVoltageMin(v);
    if (thcReadNumber(node, QStringLiteral("onVoltageMax"), &v))
        setOnVoltageMax(v);
}
