/*
 * Keeps the pins of a module in a tree of ports, pin tables and single pins, and routes reads and
 * writes down it by descriptor. A value written at the top reaches one IOPinx, which stores it and
 * emits a change; signal-to-signal connections carry that change back up through IOPins and IOPort
 * to IOPorts. Each level owns the level below and deletes it in its destructor. Unknown ports or
 * pins are tolerated: reads give a default value and writes do nothing.
 */
#include "machine/ioports.h"

#include "machine/machinelimits.h"

// ---------------------------------------------------------------- IOPinx

IOPinx::IOPinx(const IOPinDescriptor &descriptor, QObject *parent) : QObjectConf(parent), m_descriptor(descriptor) { }

void IOPinx::setValue(IOPinVal value)
{
    // Stored before the emission, so a receiver that calls getValue() from a direct connection
    // already sees the new value.
    m_value.store(value);
    // The announced value is a copy: the pointer stays valid while the emission runs.
    Q_EMIT ioPinValueChanged_SIG(&m_descriptor, &value);
}

void IOPinx::emitAllValues()
{
    // Loaded once into a local, because the signal needs an address and the atomic cannot give one
    // to its content. Receivers get one consistent value even if another write follows.
    const IOPinVal value = m_value.load();
    Q_EMIT ioPinValueChanged_SIG(&m_descriptor, &value);
}

// ---------------------------------------------------------------- IOPins

IOPins::IOPins(const IOPortDescriptor &port, int pinsNr, QObject *parent) : QObjectConf(parent)
{
    // The reported count is passed through the limit check first; the loop then numbers the pins
    // from 0 to n - 1.
    const int n = capReportedCount(pinsNr, kMaxPinsPerPort, "IO pins");
    for (int i = 0; i < n; ++i) {
        const IOPinDescriptor d(port, i);
        // Created without a QObject parent, so the destructor's qDeleteAll() is what frees it.
        auto *pin = new IOPinx(d);
        m_pins.insert(d, pin);
        connect(pin, &IOPinx::ioPinValueChanged_SIG, this, &IOPins::ioPinValueChanged_SIG);
    }
}

IOPins::~IOPins()
{
    qDeleteAll(m_pins);
}

IOPinVal IOPins::getPinValue(const IOPinDescriptor &pin) const
{
    // A pin missing from the table reads as m_defaultPinValue, which is the zero cell: 0 as an
    // integer and 0.0 as a float. The caller cannot tell this from a real zero.
    IOPinx *p = m_pins.value(pin, nullptr);
    return p ? p->getValue() : m_defaultPinValue;
}

void IOPins::setPinValue(const IOPinDescriptor &pin, IOPinVal value)
{
    if (IOPinx *p = m_pins.value(pin, nullptr))
        p->setValue(value);
}

// The pointers refer to descriptors inside the pins and become invalid when this table is
// destroyed. The order is that of the hash, not the pin number.
QList<const IOPinDescriptor *> IOPins::getPinsDescriptors() const
{
    QList<const IOPinDescriptor *> list;
    for (auto it = m_pins.cbegin(); it != m_pins.cend(); ++it)
        list.append(&it.value()->getDescriptor());
    return list;
}

void IOPins::emitAllValues()
{
    for (IOPinx *p : qAsConst(m_pins))
        p->emitAllValues();
}

// ---------------------------------------------------------------- IOPort

IOPort::IOPort(const IOPortDescriptor &descriptor, int pinsNr, QObject *parent)
    : QObjectConf(parent), m_descriptor(descriptor), m_pins(new IOPins(descriptor, pinsNr))
{
    // The pin table emits nothing during its own construction, so connecting after it is built
    // loses no change.
    connect(m_pins, &IOPins::ioPinValueChanged_SIG, this, &IOPort::ioPinValueChanged_SIG);
}

IOPort::~IOPort()
{
    delete m_pins;
}

void IOPort::emitAllValues()
{
    m_pins->emitAllValues();
}

// ---------------------------------------------------------------- IOPorts

IOPorts::IOPorts(QObject *parent) : QObjectConf(parent) { }

IOPorts::~IOPorts()
{
    qDeleteAll(m_ports);
}

void IOPorts::addIOPort(const IOPortDescriptor &port, int pinsNr)
{
    // Keeping the first port also keeps valid the pin and descriptor pointers already handed out
    // for it.
    if (m_ports.contains(port))
        return;
    // A full table refuses the new port and keeps those it has. The repeat check comes first, so a
    // known port is not counted as one too many.
    if (m_ports.size() >= kMaxIOPortsPerModule) {
        capReportedCount(m_ports.size() + 1, kMaxIOPortsPerModule, "IO ports");
        return;
    }
    auto *p = new IOPort(port, pinsNr);
    m_ports.insert(port, p);
    connect(p, &IOPort::ioPinValueChanged_SIG, this, &IOPorts::ioPinValueChanged_SIG);
}

// Starts from zero pins so that an unknown model still gets its ports. It goes through
// addIOPort(), so a second call with another model leaves ports that already exist unchanged.
void IOPorts::buildSimulatedLayout(int controllerModel)
{
    int digIn = 0, digOut = 0, anIn = 0, anOut = 0;
    if (controllerModel == 0 || controllerModel == 1) {
        digIn = 32;
        digOut = 16;
        anIn = 2;
        anOut = 2;
    } else if (controllerModel == 2) {
        digIn = 16;
        digOut = 8;
        anIn = 2;
        anOut = 2;
    }
    const ModuleDescriptor ip0(SysModuleIP, 0);
    addIOPort(IOPortDescriptor(ip0, DigitalPort, InputPort), digIn);
    addIOPort(IOPortDescriptor(ip0, DigitalPort, OutputPort), digOut);
    addIOPort(IOPortDescriptor(ip0, AnalogPort, InputPort), anIn);
    addIOPort(IOPortDescriptor(ip0, AnalogPort, OutputPort), anOut);
}

IOPinVal IOPorts::getIOPinValue(const IOPinDescriptor &pin) const
{
    // The pin descriptor carries its port, which selects the table; the port then looks up the
    // full pin descriptor.
    IOPort *p = m_ports.value(pin.port, nullptr);
    return p ? p->getPinValue(pin) : m_defaultPinValue;
}

void IOPorts::setIOPinValue(const IOPinDescriptor &pin, IOPinVal value)
{
    if (IOPort *p = m_ports.value(pin.port, nullptr))
        p->setPinValue(pin, value);
}

// Returns 0 both for an unknown port and for a known port without pins.
int IOPorts::getIOPortPinsNr(const IOPortDescriptor &port) const
{
    IOPort *p = m_ports.value(port, nullptr);
    return p ? p->getPinsNr() : 0;
}

QList<const IOPortDescriptor *> IOPorts::getIOPortsDescriptors() const
{
    QList<const IOPortDescriptor *> list;
    for (IOPort *p : m_ports)
        list.append(&p->getDescriptor());
    return list;
}

QList<const IOPinDescriptor *> IOPorts::getIOPinsDescriptors() const
{
    QList<const IOPinDescriptor *> list;
    for (IOPort *p : m_ports)
        list += p->getPinsDescriptors();
    return list;
}

// Merges the port tables into a new hash. The hash is a snapshot that does not gain ports added
// later, but its pointers are the live pins, still owned by their ports, so values read through it
// are current.
IOPinsTable IOPorts::getAllIOPins() const
{
    IOPinsTable all;
    for (IOPort *p : m_ports) {
        const IOPinsTable &t = p->getPinsTable();
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            all.insert(it.key(), it.value());
    }
    return all;
}

void IOPorts::emitAllValues()
{
    for (IOPort *p : qAsConst(m_ports))
        p->emitAllValues();
}
