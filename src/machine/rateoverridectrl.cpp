#include "machine/rateoverridectrl.h"

#include "machine/driverdelegat.h"

#include <cmath>

RateOverrideCtrl::RateOverrideCtrl(DriverDelegat *driver, const QString &name, int index, QObject *parent)
    : IOSignalsContainer(parent), m_driver(driver), m_name(name), m_index(index),
      m_owner(std::make_shared<const RateOverrideCtrlDescriptor>(name))
{
    setDefaultConfigName();
    setObjectName(m_configName);
    initialize();
    m_breakpoints.clear();
    m_value.store(0.0);
    m_enabled.store(false);
    if (m_driver)
        connect(m_driver, &DriverDelegat::ioPinValueChanged_SIG, this, &RateOverrideCtrl::ioPinValueChanged);
}

RateOverrideCtrl::~RateOverrideCtrl() = default;

void RateOverrideCtrl::setDefaultConfigName()
{
    m_configName = QStringLiteral("RateOverrideCtrl_") + m_name;
}

void RateOverrideCtrl::createSignals()
{
    m_enable = new IOSignal(QStringLiteral("ext") + m_name + QStringLiteral("Enable"),
                            IOSignalDescriptor(iofnExtRateOverrideEnable, m_index, m_owner), DigitalPort, InputPort, 0,
                            this);
    m_regulator = new IOSignal(QStringLiteral("ext") + m_name + QStringLiteral("Reg"),
                               IOSignalDescriptor(iofnExtRateOverrideRegulator, m_index, m_owner), AnalogPort,
                               InputPort, 0, this);
}

void RateOverrideCtrl::addSignals()
{
    addSignal(m_enable);
    addSignal(m_regulator);
}

void RateOverrideCtrl::addBreakpoint(double volts, double value)
{
    m_breakpoints.insert(volts, value);
}

void RateOverrideCtrl::setHysteresis(double hysteresis)
{
    m_hysteresis = hysteresis;
}

double RateOverrideCtrl::evaluate(double x)
{
    if (std::fabs(x - m_lastInput) > m_hysteresis || x == 0.0)
        m_lastInput = x;
    if (m_breakpoints.isEmpty())
        return 0.0;
    if (m_breakpoints.size() == 1)
        return m_breakpoints.first();
    const double u = m_lastInput;
    const QList<double> keys = m_breakpoints.keys();
    int i = 0;
    while (i < keys.size() && keys.at(i) < u)
        ++i;
    int a = i - 1;
    if (i == 0)
        a = 0;
    else if (i == keys.size())
        a = keys.size() - 2;
    const double e = keys.at(a);
    const double f = keys.at(a + 1);
    const double g = m_breakpoints.value(e);
    const double h = m_breakpoints.value(f);
    return (h - g) / (f - e) * (u - e) + g;
}

bool RateOverrideCtrl::ownsSignal(const IOSignalDescriptor &descriptor) const
{
    return descriptor == m_enable->getDescriptor() || descriptor == m_regulator->getDescriptor();
}

void RateOverrideCtrl::updateValue()
{
    if (!m_regulator->isAssigned() || !m_driver)
        return;
    const IOPinDescriptor pin = m_regulator->getPin();
    double x = m_driver->getIOPinValue(pin);
    if (pin.port.module.moduleType == SysModuleMPG)
        x *= 2.0;
    const double r = static_cast<float>(evaluate(x));
    if (std::fabs(m_value.load() - r) > 1e-6) {
        m_value.store(r);
        if (m_enabled.load())
            Q_EMIT rateOvValueChanged_SIG(r);
    }
}

void RateOverrideCtrl::updateEnabled()
{
    bool enabled = m_regulator->isAssigned();
    if (enabled && m_enable->isAssigned() && m_driver) {
        const int raw = static_cast<int>(m_driver->getIOPinValue(m_enable->getPin()));
        enabled = raw == (m_enable->isInverted() ? 0 : 1);
    }
    if (enabled != m_enabled.load()) {
        m_enabled.store(enabled);
        Q_EMIT rateEnabledChanged_SIG(enabled);
        if (enabled)
            Q_EMIT rateOvValueChanged_SIG(m_value.load());
    }
}

void RateOverrideCtrl::reevaluate()
{
    updateEnabled();
    updateValue();
    Q_EMIT rateEnabledChanged_SIG(m_enabled.load());
    if (m_enabled.load())
        Q_EMIT rateOvValueChanged_SIG(m_value.load());
}

void RateOverrideCtrl::ioPinValueChanged(const IOPinDescriptor *pin, const IOPinVal *)
{
    if (!pin)
        return;
    if (m_regulator->isSetTo(pin))
        updateValue();
    else if (m_enable->isSetTo(pin))
        updateEnabled();
}

void RateOverrideCtrl::setConfig(ConfigList *config)
{
    IOSignalsContainer::setConfig(config);
    reevaluate();
}

void RateOverrideCtrl::setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted)
{
    IOSignalsContainer::setIOSignal(descriptor, pin, inverted);
    if (ownsSignal(descriptor))
        reevaluate();
}

void RateOverrideCtrl::resetIOSignal(const IOSignalDescriptor &descriptor)
{
    IOSignalsContainer::resetIOSignal(descriptor);
    if (ownsSignal(descriptor))
        reevaluate();
}
