#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"

#include <QObject>
#include <atomic>
#include <functional>

class Device;
class DeviceDelegat;
class IoSignalManager;

// The engine's checkpoint for the five device commands that pass through it (spindle on
// clockwise and counter-clockwise, flood on, mist on, pin writes): the facade's command reaches
// the slot, and the slot passes it to the device model after the engine's checks. Here the
// check is the engine's stop: once stopped, nothing passes. The engine's own state checks join
// these slots when the engine is built out.
class DeviceCommandGate : public QObject
{
    Q_OBJECT
public:
    explicit DeviceCommandGate(QObject *parent = nullptr);

    void setStopped(bool stopped) { m_stopped.store(stopped); }
    bool isStopped() const { return m_stopped.load(); }
    // The engine's machine-function checks: whether a switch-on may pass, and whether a pin
    // write may pass (the check may change the value). Set once before the gate's thread runs.
    using SwitchOnCheck = std::function<bool()>;
    using WriteCheck = std::function<bool(const IOPinDescriptor &, IOPinVal &)>;
    void setChecks(const SwitchOnCheck &switchOn, const WriteCheck &write)
    {
        m_switchOnCheck = switchOn;
        m_writeCheck = write;
    }

public Q_SLOTS:
    void spindleOnCw_SLOT();
    void spindleOnCcw_SLOT();
    void floodOn_SLOT();
    void mistOn_SLOT();
    void setIOValue_SLOT(IOPinDescriptor pin, IOPinVal value);

Q_SIGNALS:
    void device_spindleOnCw_SIG();
    void device_spindleOnCcw_SIG();
    void device_floodOn_SIG();
    void device_mistOn_SIG();
    void device_setIOValue_SIG(IOPinDescriptor pin, IOPinVal value);

private:
    bool switchOnAllowed() const { return !m_stopped.load() && (!m_switchOnCheck || m_switchOnCheck()); }

    std::atomic<bool> m_stopped{false};
    SwitchOnCheck m_switchOnCheck;
    WriteCheck m_writeCheck;
};

// The engine's wiring of the facade's commands, made once at its start: every command of the
// facade to the device object's signal of the same name (automatic, unique), except
// disableAllSoftLimits_SIG and setSroValue_SIG (to the facade's own slots) and the five
// commands above (through the gate). Returns false when a connection could not be made.
bool connectDeviceCommands(DeviceDelegat *facade, Device *device, DeviceCommandGate *gate);

// The gate's part alone: the checked switch-on commands of the facade (and, with pinWrites, its
// pin writes) through the gate to the device object; the engine's connection table makes the
// others and takes the pin writes in the engine's own slot.
bool connectCheckedCommandsThroughGate(DeviceDelegat *facade, Device *device, DeviceCommandGate *gate, bool pinWrites);

// The engine's part of the IO signal manager's wiring: the facade's released-pin report.
bool connectIoSignalManager(DeviceDelegat *facade, IoSignalManager *manager);
