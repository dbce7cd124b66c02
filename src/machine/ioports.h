#pragma once

#include "config/descriptor.h"
#include "config/qobjectconf.h"
#include "machine/iopinval.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <atomic>

// One IO pin: its descriptor and the last value known for it.
class IOPinx : public QObjectConf
{
    Q_OBJECT
public:
    IOPinx(const IOPinDescriptor &descriptor, QObject *parent = nullptr);

    const IOPinDescriptor &getDescriptor() const { return m_descriptor; }
    // Read by the controller link's thread through its pin table while the device thread writes.
    IOPinVal getValue() const { return m_value.load(); }
    // Stores the value and announces it, also when it did not change.
    void setValue(IOPinVal value);

    void emitAllValues() override;

Q_SIGNALS:
    // The pointers point into this pin and are valid while the emission runs.
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);

private:
    IOPinDescriptor m_descriptor;
    std::atomic<IOPinVal> m_value{IOPinVal()};
};

using IOPinsTable = QHash<IOPinDescriptor, IOPinx *>;

// The pin table of one port.
class IOPins : public QObjectConf
{
    Q_OBJECT
public:
    IOPins(const IOPortDescriptor &port, int pinsNr, QObject *parent = nullptr);
    ~IOPins() override;

    IOPinVal getPinValue(const IOPinDescriptor &pin) const;
    void setPinValue(const IOPinDescriptor &pin, IOPinVal value);
    QList<const IOPinDescriptor *> getPinsDescriptors() const;
    int getPinsNr() const { return m_pins.size(); }
    const IOPinsTable &getPinsTable() const { return m_pins; }

    void emitAllValues() override;

Q_SIGNALS:
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);

private:
    IOPinsTable m_pins;
    IOPinVal m_defaultPinValue;
};

// One IO port of a module.
class IOPort : public QObjectConf
{
    Q_OBJECT
public:
    IOPort(const IOPortDescriptor &descriptor, int pinsNr, QObject *parent = nullptr);
    ~IOPort() override;

    const IOPortDescriptor &getDescriptor() const { return m_descriptor; }
    IOPinVal getPinValue(const IOPinDescriptor &pin) const { return m_pins->getPinValue(pin); }
    void setPinValue(const IOPinDescriptor &pin, IOPinVal value) { m_pins->setPinValue(pin, value); }
    QList<const IOPinDescriptor *> getPinsDescriptors() const { return m_pins->getPinsDescriptors(); }
    int getPinsNr() const { return m_pins->getPinsNr(); }
    const IOPinsTable &getPinsTable() const { return m_pins->getPinsTable(); }

    void emitAllValues() override;

Q_SIGNALS:
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);

private:
    IOPortDescriptor m_descriptor;
    IOPins *m_pins;
};

// The IO ports of one module, ordered by port type, direction, module type and index.
class IOPorts : public QObjectConf
{
    Q_OBJECT
public:
    explicit IOPorts(QObject *parent = nullptr);
    ~IOPorts() override;

    // The first report of a port stands; a repeated report changes nothing.
    void addIOPort(const IOPortDescriptor &port, int pinsNr);
    // The port set of the simulated controller module IP;0, by controller model (0 IP-K, 1 IP-R,
    // 2 IP-W): digital inputs, digital outputs, analog inputs and analog outputs with 32, 16, 2,
    // 2 pins (16, 8, 2, 2 for IP-W); any other model gets the four ports without pins.
    void buildSimulatedLayout(int controllerModel);
    int getIOPortsNr() const { return m_ports.size(); }

    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const;
    void setIOPinValue(const IOPinDescriptor &pin, IOPinVal value);
    int getIOPortPinsNr(const IOPortDescriptor &port) const;
    QList<const IOPortDescriptor *> getIOPortsDescriptors() const;
    QList<const IOPinDescriptor *> getIOPinsDescriptors() const;
    IOPinsTable getAllIOPins() const;

    void emitAllValues() override;

Q_SIGNALS:
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);

private:
    QMap<IOPortDescriptor, IOPort *> m_ports;
    IOPinVal m_defaultPinValue;
};
