#pragma once

#include "machine/devicetypes.h"
#include "machine/iopinval.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>

class IoFacts;

// The engine-side view of machine IO by function. It follows the pin values and IO-signal
// bindings the device facade publishes, remembers which signals are bound to which pin with
// their inversion and last value, and re-emits every pin value and signal value as a
// self-contained record for screens and scripts. It forwards pin writes to the facade, drives
// an output pin to 0 when a signal lets go of it, and answers a few lookups from the facade.
//
// It lives in the engine thread; its maps change only in its slots. The signal values are also
// read from other threads (getIOSignalValue), under a lock of their own.
class IoSignalManager : public QObject
{
    Q_OBJECT
public:
    explicit IoSignalManager(IoFacts *facade, QObject *parent = nullptr);
    ~IoSignalManager() override;

    bool isEStopActive() const;
    bool isEStopSignalAssigned() const;
    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const;
    QList<IOSignalInfo> getAllIOSignals() const;
    QList<IOSignalDescriptor> getAllIOSignalDescriptors() const;
    // The value of the bound signal equal to the descriptor (the last in map order), 0 when none.
    IOPinVal getIOSignalValue(const IOSignalDescriptor &signal) const;
    // The signal answers a request for the function and index: directly, or, for the per-axis
    // functions, through the kit that owns it.
    bool isSignalOf(const IOSignalDescriptor &signal, IOFunctionId function, int index) const;
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    bool checkProbeInput(int axisCount, int probeIndex) const;
    IOSignalInfo getSpindleCwIOSignal() const;
    IOSignalInfo getSpindleCcwIOSignal() const;
    IOSignalInfo getSpindleAnalogIOSignal() const;
    IOSignalInfo getFloodIOSignal() const;
    IOSignalInfo getMistIOSignal() const;

    // The signals bound to a pin, in binding order (empty when none).
    QList<IOSignalDescriptor> getPinSignals(const IOPinDescriptor &pin) const;

public Q_SLOTS:
    void ioPinValueChanged_SLOT(IOPinDescVal pinValue);
    void ioSignalChanged_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void ioSignalReset_SLOT(IOSignalDescriptor signal);
    void ioSignalReleasedIoPin_SLOT(IOPinDescriptor pin);
    void setIOPinValue_SLOT(IOPinDescVal pinValue);

Q_SIGNALS:
    void ioPinValueChanged_SIG(IOPinDescVal pinValue);
    void ioSignalValueChanged_SIG(IOSigDescVal signalValue);

private:
    using SignalList = QSharedPointer<QList<IOSignalDescriptor>>;

    IoFacts *m_facade;
    QMap<IOPinDescriptor, SignalList> m_pinSignals;
    QMap<IOSignalDescriptor, IOPinVal> m_signalValues;
    QMap<IOSignalDescriptor, bool> m_signalInverted;
    mutable QMutex m_valuesMutex;
};
