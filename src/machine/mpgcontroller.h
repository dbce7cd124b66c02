#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <array>
#include <atomic>
#include <memory>

// What the handwheel controller asks of the device model that owns it.
class MPGControllerHost
{
public:
    virtual ~MPGControllerHost() = default;
    virtual bool isConnected() const = 0;
    virtual IOPinVal getMpgPinValue(const IOPinDescriptor &pin) const = 0;
};

// The handwheel's selector inputs: six axis-select inputs, three step-select inputs and an
// inhibit input. Their pin values decide which axis the wheel moves and with which step; the
// controller emits the start and stop requests, the device model relays them to the engine.
// It lives in the device thread; the values the device facade reads are atomic.
class MPGController : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr double MinIncrementValue = 0.00001;

    explicit MPGController(MPGControllerHost *host, QObject *parent = nullptr);
    ~MPGController() override;

    bool isEnabled() const { return m_enabled.load(); }
    double getIncrementValue() const { return m_incrementValue.load(); }
    double getMinIncrementValue() const { return MinIncrementValue; }
    int getSelectedAxis() const { return m_selectedAxis.load(); }
    int getSelectedIncrement() const { return m_selectedIncrement.load(); }

    QList<IOSignal *> getIOSignals() const;
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    bool ownsIOSignal(const IOSignalDescriptor &signal) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

    // The controller is gone (the device model calls it): the selector and inhibit states are
    // taken as if every bound input read 0 (active only where inverted), the handwheel axis is
    // forgotten, and the selections are announced when they change.
    void connectionEnded();

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

public Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value);
    void setIncrementValue_SLOT(double value);
    void setEnable_SLOT(bool enable);

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS
    void incrementValueChanged_SIG(double value);
    void enableChanged_SIG(bool enable);
    void selectedAxisChanged_SIG(int axis);
    void selectedIncrementChanged_SIG(int increment);
    void startMPGOnAxis_SIG(int axis, double increment);
    void stopMPGOnAxis_SIG(int axis);

private:
    static int onlyOne(const bool *states, int n);

    MPGControllerHost *m_host;
    std::shared_ptr<const Descriptor> m_owner;
    std::array<IOSignal *, 6> m_axisSelect{};
    std::array<IOSignal *, 3> m_incrementSelect{};
    IOSignal *m_inhibit = nullptr;
    bool m_axisStates[6] = {};
    bool m_incrementStates[3] = {};
    bool m_inhibited = false;
    int m_mpgAxis = -1;
    std::atomic<bool> m_enabled{false};
    std::atomic<double> m_incrementValue{0.001};
    std::atomic<int> m_selectedAxis{-1};
    std::atomic<int> m_selectedIncrement{-1};
};
