#pragma once

#include "machine/iosignalscontainer.h"

#include <QMap>
#include <atomic>
#include <memory>

class DriverDelegat;

// An external override control: a potentiometer on an analog input turned into an override
// percentage through a piecewise-linear characteristic with hysteresis, and an optional
// digital enable input. It owns the two IO signals, follows their pins' values and emits the
// enabled state and the value; applying the override is left to its receivers.
class RateOverrideCtrl : public IOSignalsContainer
{
    Q_OBJECT
public:
    RateOverrideCtrl(DriverDelegat *driver, const QString &name, int index, QObject *parent);
    ~RateOverrideCtrl() override;

    void addBreakpoint(double volts, double value);
    void setHysteresis(double hysteresis);
    bool isRateEnabled() const { return m_enabled.load(); }
    double getValue() const { return m_value.load(); }
    std::shared_ptr<const Descriptor> getDescriptor() const { return m_owner; }
    // The characteristic at an input, hysteresis applied (the input taken is remembered).
    double evaluate(double volts);

    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;
    void setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted) override;
    void resetIOSignal(const IOSignalDescriptor &descriptor) override;

public Q_SLOTS:
    void ioPinValueChanged(const IOPinDescriptor *pin, const IOPinVal *value);

Q_SIGNALS:
    void rateOvValueChanged_SIG(double value);
    void rateEnabledChanged_SIG(bool enabled);

protected:
    void createSignals() override;
    void addSignals() override;

private:
    bool ownsSignal(const IOSignalDescriptor &descriptor) const;
    void updateValue();
    void updateEnabled();
    void reevaluate();

    DriverDelegat *m_driver;
    QString m_name;
    int m_index;
    double m_hysteresis = 0.0;
    double m_lastInput = 0.0;
    QMap<double, double> m_breakpoints;
    IOSignal *m_regulator = nullptr;
    IOSignal *m_enable = nullptr;
    std::atomic<double> m_value{0.0};
    std::atomic<bool> m_enabled{false};
    std::shared_ptr<const Descriptor> m_owner;
};
