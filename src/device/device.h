#pragma once

#include "base/paramstypes.h"
#include "config/qobjectconf.h"
#include "device/devicereads.h"
#include "device/devicesignals.h"
#include "device/driverx.h"
#include "machine/mpgcontroller.h"

#include <QSharedPointer>
#include <QThread>
#include <atomic>

class DeviceDelegat;

// The top object of the device model. It owns the driver core and the handwheel controller,
// creates the thread-safe facade and runs all of them in its own thread "Device_thread" at
// time-critical priority. It relays commands down to the driver core and notifications up,
// keeps the connection state, the controller's health readings and the native units, answers
// the facade's reads, routes IO-signal bindings to both of its IO-signal owners and stores
// itself as the configuration node "device".
class Device : public QObjectConf, public MPGControllerHost
{
    Q_OBJECT
public:
    // The product uses the controller's default port; tests point the link at a fake of theirs.
    explicit Device(QObject *parent = nullptr, quint16 controllerPort = HardwareConnector::DefaultControllerPort);
    ~Device() override;

    DeviceDelegat *getDeviceDelegat() const { return m_facade; }
    Driverx *getDriver() { return &m_driver; }
    MPGController *getMPGController() const { return m_mpg; }
    QThread *getThread() { return &m_thread; }

    // Called from any thread: the work runs in "Device_thread" (the reads waiting for it).
    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    // ---- queries (the caller's thread; the facade takes the locks)
    bool isConnected() const override;
    IOPinVal getMpgPinValue(const IOPinDescriptor &pin) const override;
    double getMPGMinIncrementValue() const { return m_mpg->getMinIncrementValue(); }
    void setNativeUnits(UnitType units);

#define KESTRIN_DEVICE_DECLARE_READ(access, Type, name, params, args, deflt, body) Type name params const;
    KESTRIN_DEVICE_READS(KESTRIN_DEVICE_DECLARE_READ)
#undef KESTRIN_DEVICE_DECLARE_READ

    void createConnections();

    // The model's own stop, called once by its owner in the owner's thread, after the
    // disconnection: the model's cleanup runs in its thread (unless the owner has run it), the
    // link stops its timer and closes its socket in its own thread and comes home, the queued
    // relay that would reach the link's ended thread is cut, and both threads end. Every wait is
    // bounded by waitMs; false when one expired (a thread that still holds the model's objects is
    // then left running rather than ended under them).
    bool stop(int waitMs);
    bool isStopped() const
    {
        return m_stopped;
    }

public Q_SLOTS:
    void cleanup_SLOT();
    void setIOSignal_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void resetIOSignal_SLOT(IOSignalDescriptor signal);
    void ctrlCpuUsageChanged_SLOT(int8_t usage);
    void emitConfig_SLOT();
    void ctrlCpuTempChanged_SLOT(float temperature);
    void ctrlVcc24Changed_SLOT(float voltage);
    void ctrlVcc5Changed_SLOT(float voltage);
    void connectionFinished_SLOT(ConnectionResult result);
    void deviceDisconnected_SLOT();
    void updateConfirmed_SLOT();
    void discoverFinished_SLOT();

Q_SIGNALS:
    KESTRIN_DEVICE_WIRED_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_CHECKED_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_FURTHER_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_IO_SIGNAL_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_FACADE_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DRIVER_DEVICE_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_INNER_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DRIVER_DEVICE_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_SLOT_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_MPG_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    void setIOValue_SIG(IOPinDescriptor pin, IOPinVal value);
    void setIOValue_SIG(const IOPinDescriptor *pin, const IOPinVal *value);
    // Inside the device thread the pin's own descriptor and value (valid while the emission
    // runs); the value form is what leaves the thread.
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);
    void ioPinValueChanged_SIG(IOPinDescVal pinValue);
    void trajBufferAvailable_SIG(int freePlaces);
    void cleanup_SIG();
    void emitConfig_SIG();
    void nativeUnitsChanged_SIG(UnitType units);

private:
    Driverx &drv() const
    {
        return const_cast<Driverx &>(m_driver);
    }
    const Axes *axes() const
    {
        return drv().getAxesManager()->getAxes();
    }
    QString nativeUnitsText() const;
    QSharedPointer<MotionKitDescriptor> masterMotionKit(int axis) const;
    bool ioPinInUse(const IOPinDescriptor &pin) const;
    IOSignalInfo findIOSignal(const IOSignalDescriptor &signal) const;
    QList<IOSignalInfo> allIOSignals() const;
    // Runs f in the device thread, waiting for it when called from another thread.
    template<class F>
    void inDeviceThread(F f);

    QThread m_thread;
    Driverx m_driver;
    MPGController *m_mpg = nullptr;
    std::atomic<double> m_cpuUsage{0.0};
    std::atomic<float> m_cpuTemp{0.0f};
    std::atomic<float> m_vcc24{0.0f};
    std::atomic<float> m_vcc5{0.0f};
    std::atomic<UnitType> m_nativeUnits{UNITS_MM};
    std::atomic<bool> m_connected{false};
    DeviceDelegat *m_facade = nullptr;
    bool m_cleanedUp = false;
    bool m_stopped = false;
};
