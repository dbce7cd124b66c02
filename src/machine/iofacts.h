#pragma once

#include "config/descriptor.h"
#include "machine/devicetypes.h"
#include "machine/iopinval.h"

#include <QList>

class IoSignalManager;

// What the IO signal manager needs of the device model: pin values and use, the IO signals with
// the special ones (E-stop, spindle, coolant), the motion kits, the probe input check, pin
// writes, and the notifications of IO signal and pin changes. The machine model owns the
// interface; the device model's thread-safe facade implements it (DeviceDelegat) and the engine
// hands the facade to the manager it creates.
class IoFacts
{
public:
    virtual ~IoFacts() = default;

    virtual IOPinVal getIOPinValue(const IOPinDescriptor &pin) const = 0;
    virtual bool isIOPinInUse(const IOPinDescriptor &pin) const = 0;
    virtual QList<IOSignalInfo> getAllIOSignals() const = 0;
    virtual IOSignalInfo getEStopIOSignal() const = 0;
    virtual IOSignalInfo getFloodIOSignal() const = 0;
    virtual IOSignalInfo getMistIOSignal() const = 0;
    virtual IOSignalInfo getSpindleCwIOSignal() const = 0;
    virtual IOSignalInfo getSpindleCcwIOSignal() const = 0;
    virtual IOSignalInfo getSpindleAOSignal() const = 0;
    virtual QList<MotionKitDescriptor> getMotionKits() const = 0;
    virtual bool checkProbeInput(int axisCount, int probeIndex) const = 0;

    // Asks the device model to write the pin (the facade's setIOValue_SIG).
    virtual void setIOValue(IOPinDescriptor pin, IOPinVal value) = 0;
    // Connects the facade's IO signal changes, IO signal resets and pin value changes to the
    // manager's slots of the same names (each connection made once).
    virtual void connectIoNotifications(IoSignalManager *manager) = 0;

protected:
    IoFacts() = default;
    IoFacts(const IoFacts &) = default;
    IoFacts &operator=(const IoFacts &) = default;
};
