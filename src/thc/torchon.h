#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignalscontainer.h"
#include "thc/thcparams.h"

#include <QList>
#include <QSharedPointer>

#include <atomic>
#include <memory>

class DriverDelegat;

// The three digital torch-height inputs: torch up, torch down (only mapped here; their
// mappings reach the controller) and the digital torch-on input, whose state it reports.
class ThcSignals : public IOSignalsContainer
{
    Q_OBJECT
public:
    ThcSignals(DriverDelegat *pinSource, std::shared_ptr<const Descriptor> owner, QObject *parent);
    ~ThcSignals() override;

    bool isUpSignalSet() const { return m_up->isAssigned(); }
    bool isDownSignalSet() const { return m_down->isAssigned(); }
    bool isTorchOnDigitalSignalSet() const { return m_torchOn->isAssigned(); }

    void setDefaultConfigName() override;

public Q_SLOTS:
    void ioPinValueChanged(const IOPinDescriptor *pin, const IOPinVal *value);

Q_SIGNALS:
    void digitalTorchOnStateChanged_SIG(bool on);

protected:
    void createSignals() override;
    void addSignals() override;

private:
    DriverDelegat *m_pinSource;
    std::shared_ptr<const Descriptor> m_owner;
    IOSignal *m_up = nullptr;
    IOSignal *m_down = nullptr;
    IOSignal *m_torchOn = nullptr;
};

// Decides whether the torch (arc) is on: always (mode Off), by the digital torch-on input, or
// by the arc voltage lying in a window (both bounds inclusive, 1e-6 tolerance). Parameters
// 4070..4073.
class TorchOnViewer : public QObjectConf
{
    Q_OBJECT
public:
    explicit TorchOnViewer(QObject *parent = nullptr);
    ~TorchOnViewer() override;

    ThcTorchOnMode getMode() const { return m_mode.getValue(); }
    bool isTorchOn() const { return m_torchOn.getValue(); }
    double getOnVoltageMin() const { return m_min.getValue(); }
    double getOnVoltageMax() const { return m_max.getValue(); }
    QString getModeString() const { return modeToString(getMode()); }
    static QString modeToString(ThcTorchOnMode mode);
    QList<QSharedPointer<Param>> getParams() const;

    void requestMode(ThcTorchOnMode mode) { Q_EMIT setMode_SIG(mode); }
    void requestOnVoltageMin(double v) { Q_EMIT setOnVoltageMin_SIG(v); }
    void requestOnVoltageMax(double v) { Q_EMIT setOnVoltageMax_SIG(v); }

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

public Q_SLOTS:
    void setMode(ThcTorchOnMode mode);
    void setCurrentTorchVoltage(double volts);
    void setCurrentTorchOnDigitalSignalState(bool on);
    void setOnVoltageMin(double v);
    void setOnVoltageMax(double v);
    void modeChanged(ThcTorchOnMode mode);

Q_SIGNALS:
    void modeStringChanged_SIG(QString text);
    void torchIsOnChanged_SIG(bool on);
    void onVoltageMinChanged_SIG(double value);
    void onVoltageMaxChanged_SIG(double value);
    void modeChanged_SIG(ThcTorchOnMode mode);
    void setMode_SIG(ThcTorchOnMode mode);
    void setOnVoltageMin_SIG(double value);
    void setOnVoltageMax_SIG(double value);

private:
    void updateTorchIsOn();

    ThcTorchOnModeParam m_mode;
    BoolParam m_torchOn;
    DoubleParam m_min;
    DoubleParam m_max;
    // Safe until the first report: no voltage, input off.
    std::atomic<double> m_voltage{0.0};
    std::atomic<bool> m_digital{false};
};
