#pragma once

#include "machine/ioports.h"
#include "machine/iosignal.h"

#include <QList>

// The simulated controller's registry of IO signals over its IO ports: every signal the
// controller serves, bound to pins by the program's IO signal configuration. It owns neither
// the ports nor the signals. A signal is found by its whole descriptor (function, index and
// owner); the first registered match wins.
class ZerbinIOSignalMap
{
public:
    explicit ZerbinIOSignalMap(IOPorts *ports);

    void addSignal(IOSignal *signal);
    void addSignals(const QList<IOSignal *> &list);
    QList<IOSignal *> getSignals() const { return m_signals; }
    IOPorts *getPorts() const { return m_ports; }

    IOSignal *findSignal(const IOSignalDescriptor &descriptor) const;
    // Binds or releases a registered signal; false when none has the descriptor.
    bool mapSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted);
    bool unmapSignal(const IOSignalDescriptor &descriptor);
    // The bound pin, or the unassigned pin for a missing or unbound signal.
    IOPinDescriptor getSignalPin(const IOSignalDescriptor &descriptor) const;

    // The signal's logical value (inverted when the signal is); 0 when missing or unbound.
    int getSignalValue(const IOSignalDescriptor &descriptor) const;
    // The raw value of the signal's pin; zero when missing or unbound.
    IOPinVal getSignalPinValue(const IOSignalDescriptor &descriptor) const;
    IOPinVal getSignalPinValue(const IOSignal *signal) const;
    // Writes a logical value (inverted when the signal is) or a raw value to the signal's pin;
    // nothing for a missing or unbound signal.
    void setSignalValue(const IOSignalDescriptor &descriptor, int value);
    void setSignalPinValue(const IOSignalDescriptor &descriptor, IOPinVal value);
    void setSignalPinValue(const IOSignal *signal, IOPinVal value);

private:
    IOSignal *bound(const IOSignalDescriptor &descriptor) const;

    IOPorts *m_ports;
    QList<IOSignal *> m_signals;
};
