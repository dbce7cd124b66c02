/*
 * Keeps the torch voltages in parameters and separates asking for a change from reporting one. A
 * request method emits a signal that is connected to a slot of the same object, the slot writes
 * the parameter, and the parameter's change signal is passed on to listeners. Getters read the
 * parameters directly. The protected overrides supply the analog signal and the potentiometer,
 * which the inline getters expect to exist.
 */
#pragma once

#include "machine/iosignalscontainer.h"
#include "params/paramview.h"

#include <QList>
#include <QSharedPointer>

#include <memory>

// Pointers are enough for these two here. IOSignal is different: isAnalogSignalSet() calls it
// inline, so its full definition has to come with the includes.
class DriverDelegat;
class RateOverrideCtrl;

// The arc voltage: measured from the analog input "THCAnalog" times the division factor, the set
// voltage torch-height control holds (from the setting or, while it is on, from an operator
// potentiometer), and the conversions to volts at the controller input. Parameters 4090..4094.
class TorchVoltageController : public IOSignalsContainer
{
    Q_OBJECT
public:
    TorchVoltageController(DriverDelegat *pinSource, std::shared_ptr<const Descriptor> owner, QObject *parent);
    ~TorchVoltageController() override;

    double getSetTorchVoltage() const { return m_set.getValue(); }
    double getCurrentTorchVoltage() const { return m_current.getValue(); }
    double getVoltageDivisionFactor() const { return m_factor.getValue(); }
    double getPotentiometerMinPositionTorchVoltage() const { return m_potMin.getValue(); }
    double getPotentiometerMaxPositionTorchVoltage() const { return m_potMax.getValue(); }
    bool isTorchVoltageThresholdPotentiometerOn() const;
    // Tells whether THCAnalog has a pin at all; without one, pin changes do not move the current
    // voltage.
    bool isAnalogSignalSet() const { return m_analog->isAssigned(); }
    std::shared_ptr<const Descriptor> getPotentiometerDescriptor() const;
    RateOverrideCtrl *getPotentiometer() const { return m_potentiometer; }
    double getPotentiometerTorchVoltage() const;
    double toInputVoltage(double arcVolts) const;
    // The set voltage as it would appear at the controller input: 250 at factor 50 gives 5, and a
    // factor of 0 gives 0.
    double getSetInputVoltage() const { return toInputVoltage(getSetTorchVoltage()); }
    QList<QSharedPointer<Param>> getParams() const;

    // The value may not be in force on return: from another thread the slot runs later, and while
    // the potentiometer is on the knob's voltage is stored instead.
    void requestSetTorchVoltage(double v) { Q_EMIT setSetTorchVoltage_SIG(v); }
    void requestVoltageDivisionFactor(double v) { Q_EMIT setVoltageDivisionFactor_SIG(v); }
    void requestPotentiometerMinPositionTorchVoltage(double v)
    {
        Q_EMIT setPotentiometerMinPositionTorchVoltage_SIG(v);
    }
    void requestPotentiometerMaxPositionTorchVoltage(double v)
    {
        Q_EMIT setPotentiometerMaxPositionTorchVoltage_SIG(v);
    }

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

public Q_SLOTS:
    void ioPinValueChanged(const IOPinDescriptor *pin, const IOPinVal *value);
    // Unlike the three setters below, this one consults the potentiometer before it writes.
    void setSetTorchVoltage(double v);
    void setVoltageDivisionFactor(double v) { m_factor.setValue(v); }
    // Writing an end voltage also moves the set voltage while the potentiometer is on, through the
    // connection made in the constructor.
    void setPotentiometerMinPositionTorchVoltage(double v) { m_potMin.setValue(v); }
    void setPotentiometerMaxPositionTorchVoltage(double v) { m_potMax.setValue(v); }
    void analogVoltageSignalValueChanged(double value);
    void potentiometerSignalValueChanged(double value);
    void potentiometerEnableChanged(bool enabled);
    void potentiometerConfigutarionChanged();

Q_SIGNALS:
    void setTorchVoltageChanged_SIG(double value);
    void voltageDivisionFactorChanged_SIG(double value);
    void potentiometerMinPositionTorchVoltageChanged_SIG(double value);
    void potentiometerMaxPositionTorchVoltageChanged_SIG(double value);
    void currentTorchVoltageChanged_SIG(double value);
    // When switching on, sent after the set voltage has taken the knob's value.
    void torchVoltageThresholdPotentiometerOnChanged_SIG(bool on);
    // This signal and the three after it carry requested values, not accepted ones. Listeners that
    // want the stored value should use the changed signals above.
    void setSetTorchVoltage_SIG(double value);
    void setVoltageDivisionFactor_SIG(double value);
    void setPotentiometerMinPositionTorchVoltage_SIG(double value);
    void setPotentiometerMaxPositionTorchVoltage_SIG(double value);
    void configurationChanged_SIG();

protected:
    void createSignals() override;
    void addSignals() override;
    void createSignalsContainers() override;
    void addSignalsContainers() override;

private:
    // May be null, in which case no pin changes are connected. The destructor does not delete it.
    DriverDelegat *m_pinSource;
    std::shared_ptr<const Descriptor> m_owner;
    DoubleParam m_set;
    DoubleParam m_factor;
    DoubleParam m_potMin;
    DoubleParam m_potMax;
    DoubleParam m_current;
    // This pointer and m_analog stay null until the create hooks have run.
    RateOverrideCtrl *m_potentiometer = nullptr;
    IOSignal *m_analog = nullptr;
};
