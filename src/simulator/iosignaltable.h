#pragma once

#include "machine/ioports.h"
#include "machine/iosignal.h"

#include <QList>
#include <memory>

// The simulated controller's IO: the IO signals of its simulated parts over its own port set.
class IOSignalTable
{
public:
    // Controller models 0 (IP-K) and 1 (IP-R): 32 digital inputs, 16 digital outputs, 2 analog
    // inputs and 2 analog outputs; model 2 (IP-W): 16, 8, 2, 2; other models: the same four
    // ports without pins. All on module IP 0.
    explicit IOSignalTable(int controllerModelType);
    ~IOSignalTable();

    void addSignal(IOSignal *signal);
    void addSignals(const QList<IOSignal *> &list);
    QList<IOSignal *> getSignals() const { return m_signals; }

    IOSignal *find(const IOSignalDescriptor &descriptor) const;
    bool setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted);
    bool resetIOSignal(const IOSignalDescriptor &descriptor);
    // The bound pin, or the unassigned pin for a missing or unbound signal.
    IOPinDescriptor getPin(const IOSignalDescriptor &descriptor) const;

    int readDigital(const IOSignalDescriptor &descriptor) const;
    IOPinVal readRaw(const IOSignalDescriptor &descriptor) const;
    void writeDigital(const IOSignalDescriptor &descriptor, int value);
    void writeRaw(const IOSignalDescriptor &descriptor, IOPinVal value);

    IOPorts *ports() const { return m_ports.get(); }

private:
    IOSignal *assigned(const IOSignalDescriptor &descriptor) const;

    QList<IOSignal *> m_signals;
    std::unique_ptr<IOPorts> m_ports;
};
