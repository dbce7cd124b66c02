/*
 * Ties simulated IO signals to the pins of a port set and moves values between them. Every lookup
 * is a linear search by descriptor, and value access goes through assigned(), so a signal that is
 * missing or has no pin reads as a default and its writes are dropped. The digital pair converts
 * with the signal's inversion and port type, while the raw pair hands the pin value through as it
 * is.
 */
#include "simulator/iosignaltable.h"

IOSignalTable::IOSignalTable(int controllerModelType) : m_ports(new IOPorts())
{
    int digIn = 0, digOut = 0, anIn = 0, anOut = 0;
    if (controllerModelType == 0 || controllerModelType == 1) {
        digIn = 32;
        digOut = 16;
        anIn = 2;
        anOut = 2;
    } else if (controllerModelType == 2) {
        digIn = 16;
        digOut = 8;
        anIn = 2;
        anOut = 2;
    }
    const ModuleDescriptor ip0(SysModuleIP, 0);
    m_ports->addIOPort(IOPortDescriptor(ip0, DigitalPort, InputPort), digIn);
    m_ports->addIOPort(IOPortDescriptor(ip0, DigitalPort, OutputPort), digOut);
    m_ports->addIOPort(IOPortDescriptor(ip0, AnalogPort, InputPort), anIn);
    m_ports->addIOPort(IOPortDescriptor(ip0, AnalogPort, OutputPort), anOut);
}

// The signals are held as plain pointers and not deleted here, so they must outlive the use of the
// table.
IOSignalTable::~IOSignalTable() = default;

void IOSignalTable::addSignal(IOSignal *signal)
{
    // Dropping null here lets find() dereference its entries without a check.
    if (signal)
        m_signals.append(signal);
}

void IOSignalTable::addSignals(const QList<IOSignal *> &list)
{
    for (IOSignal *s : list)
        addSignal(s);
}

IOSignal *IOSignalTable::find(const IOSignalDescriptor &descriptor) const
{
    for (IOSignal *s : m_signals) {
        // The first match wins: a later signal with an equal descriptor stays in the list but is
        // not reached by descriptor.
        if (s->getDescriptor() == descriptor)
            return s;
    }
    return nullptr;
}

bool IOSignalTable::setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted)
{
    IOSignal *s = find(descriptor);
    if (!s)
        return false;
    s->setIOSignal(descriptor, pin, inverted);
    return true;
}

bool IOSignalTable::resetIOSignal(const IOSignalDescriptor &descriptor)
{
    IOSignal *s = find(descriptor);
    if (!s)
        return false;
    s->resetIOSignal(descriptor);
    return true;
}

IOSignal *IOSignalTable::assigned(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = find(descriptor);
    return s && s->isAssigned() ? s : nullptr;
}

IOPinDescriptor IOSignalTable::getPin(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = assigned(descriptor);
    return s ? s->getPin() : IOPinDescriptor();
}

int IOSignalTable::readDigital(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = assigned(descriptor);
    if (!s)
        return 0;
    const IOPinVal v = m_ports->getIOPinValue(s->getPin());
    // An unbound signal has already returned 0, so a caller can't tell it from a bound one whose
    // value is 0.
    return IOSignal::signalValue(v, s->isInverted(), s->getPortType()).toInt();
}

IOPinVal IOSignalTable::readRaw(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = assigned(descriptor);
    return s ? m_ports->getIOPinValue(s->getPin()) : IOPinVal();
}

void IOSignalTable::writeDigital(const IOSignalDescriptor &descriptor, int value)
{
    IOSignal *s = assigned(descriptor);
    if (!s)
        return;
    m_ports->setIOPinValue(s->getPin(), IOSignal::signalValue(IOPinVal(value), s->isInverted(), s->getPortType()));
}

void IOSignalTable::writeRaw(const IOSignalDescriptor &descriptor, IOPinVal value)
{
    if (IOSignal *s = assigned(descriptor))
        m_ports->setIOPinValue(s->getPin(), value);
}
