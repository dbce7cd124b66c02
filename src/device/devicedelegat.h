#pragma once

#include "base/paramstypes.h"
#include "base/priorityinheritancemutex.h"
#include "device/devicereads.h"
#include "device/devicesignals.h"
#include "machine/axisfacts.h"
#include "machine/iofacts.h"
#include "trajectory/trajectorydevice.h"

#include <QObject>
#include <QSharedPointer>

class Device;

// The thread-safe facade through which every other part of the program reads the device model
// and exchanges signals with it. Guarded reads take the facade's recursive mutex and return a
// fixed default while the facade is not valid (after setInvalid) or no connection has finished
// with crOk; locked reads take the mutex only; unlocked reads neither. Every read that reaches
// the model from another thread also takes the model lock, and no read hands out a pointer into
// the model: lists, records and IO signals are copies.
//
// Lock order: facade mutex, then the model lock. The device thread may hold the model lock while
// it emits, so a receiver that runs inside the device thread's emission (a direct connection)
// must not call back into the facade; receivers elsewhere get the notifications queued.
//
// A facade without a device (the default constructor) answers every read with its default; the
// reads are virtual so that code depending only on a few facts can be exercised with a stand-in.
class DeviceDelegat : public QObject, public AxisFacts, public IoFacts, public TrajectoryDevice
{
    Q_OBJECT
public:
    explicit DeviceDelegat(QObject *parent = nullptr);
    explicit DeviceDelegat(Device *device);
    ~DeviceDelegat() override;

    // Ends validity for good: from then on every guarded read returns its default.
    void setInvalid();
    // Valid facade and a finished connection to a controller.
    virtual bool isConnected() const;
    void setNativeUnits(UnitType units);
    // Index of the axis that uses the kit, -1 when none does (or while not valid).
    int getAxisOfMotionKit(const MotionKitDescriptor &kit) const override;

#define KESTRIN_FACADE_DECLARE_READ(access, Type, name, params, args, deflt, body) virtual Type name params const;
    KESTRIN_DEVICE_OWN_READS(KESTRIN_FACADE_DECLARE_READ)
#undef KESTRIN_FACADE_DECLARE_READ
#define KESTRIN_FACADE_DECLARE_READ(access, Type, name, params, args, deflt, body) Type name params const override;
    KESTRIN_DEVICE_INTERFACE_READS(KESTRIN_FACADE_DECLARE_READ)
#undef KESTRIN_FACADE_DECLARE_READ

    // The trajectory side's commands: each emits the signal of the same name with "_SIG".
    void executePoints(QList<AxesTrajPoint> *points) override;
    void startHomingAxis(int axis) override;
    void setProbingVelocity(double velocity) override;
    // The IO signal manager's: the pin write emits setIOValue_SIG.
    void setIOValue(IOPinDescriptor pin, IOPinVal value) override;
    void connectIoNotifications(IoSignalManager *manager) override;

public Q_SLOTS:
    void disableAllSoftLimits_SLOT(bool disable);
    void setSroValue_SLOT(int percent);

Q_SIGNALS:
    KESTRIN_DEVICE_WIRED_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_CHECKED_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_FURTHER_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_IO_SIGNAL_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_FACADE_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_INNER_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_SLOT_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_MPG_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    void setIOValue_SIG(IOPinDescriptor pin, IOPinVal value);
    void ioPinValueChanged_SIG(IOPinDescVal pinValue);
    void trajBufferAvailable_SIG(int freePlaces);
    void cleanup_SIG();
    void nativeUnitsChanged_SIG(UnitType units);
    // Second names of the axis reference values, and the facade's name of the power-supply fault.
    void axisPositionChanged_SIG(int axis, double value);
    void axisVelocityChanged_SIG(int axis, double value);
    void emcyPSUpplyFault_SIG();

protected:
    bool validLocked() const;
    void createConnections();

    Device *m_device = nullptr;
    // Taken in the link's thread too (the points maker's soft-limit reads at every hand-over): a
    // holder of lower priority is raised while a real-time thread waits for it.
    mutable PriorityInheritanceMutex m_mutex;
    bool m_valid = true;
};
