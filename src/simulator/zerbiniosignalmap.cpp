#include "simulator/zerbiniosignalmap.h"

ZerbinIOSignalMap::ZerbinIOSignalMap(IOPorts *ports) : m_ports(ports) { }

void ZerbinIOSignalMap::addSignal(IOSignal *signal)
{
    if (signal)
        m_signals.append(signal);
}

void ZerbinIOSignalMap::addSignals(const QList<IOSignal *> &list)
{
    for (IOSignal *s : list)
        addSignal(s);
}

IOSignal *ZerbinIOSignalMap::findSignal(const IOSignalDescriptor &descriptor) const
{
    for (IOSignal *s : m_signals) {
        if (s->getDescriptor() == descriptor)
            return s;
    }
    return nullptr;
}

bool ZerbinIOSignalMap::mapSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted)
{
    IOSignal *s = findSignal(descriptor);
    if (!s)
        return false;
    s->setIOSignal(s->getDescriptor(), pin, inverted);
    return true;
}

bool ZerbinIOSignalMap::unmapSignal(const IOSignalDescriptor &descriptor)
{
    IOSignal *s = findSignal(descriptor);
    if (!s)
        return false;
    s->resetIOSignal(s->getDescriptor());
    return true;
}

IOSignal *ZerbinIOSignalMap::bound(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = findSignal(descriptor);
    return s && s->isAssigned() ? s : nullptr;
}

IOPinDescriptor ZerbinIOSignalMap::getSignalPin(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = bound(descriptor);
    return s ? s->getPin() : IOPinDescriptor();
}

int ZerbinIOSignalMap::getSignalValue(const IOSignalDescriptor &descriptor) const
{
    IOSignal *s = bound(descriptor);
    if (!s || !m_ports)
        return 0;
    const IOPinVal v = m_ports->getIOPinValue(s->getPin());
    return IOSignal::signalValue(v, s->isInverted(), s->getPortType()).toInt();
}

IOPinVal ZerbinIOSignalMap::getSignalPinValue(const IOSignalDescriptor &descriptor) const
{
    return getSignalPinValue(bound(descriptor));
}

IOPinVal ZerbinIOSignalMap::getSignalPinValue(const IOSignal *signal) const
{
    if (!signal || !signal->isAssigned() || !m_ports)
        return IOPinVal();
    return m_ports->getIOPinValue(signal->getPin());
}

void ZerbinIOSignalMap::setSignalValue(const IOSignalDescriptor &descriptor, int value)
{
    IOSignal *s = bound(descriptor);
    if (!s || !m_ports)
        return;
    m_ports->setIOPinValue(s->getPin(), IOSignal::signalValue(IOPinVal(value), s->isInverted(), s->getPortType()));
}

void ZerbinIOSignalMap::setSignalPinValue(const IOSignalDescriptor &descriptor, IOPinVal value)
{
    setSignalPinValue(bound(descriptor), value);
}

void ZerbinIOSignalMap::setSignalPinValue(const IOSignal *signal, IOPinVal value)
{
    if (signal && signal->isAssigned() && m_ports)
        m_ports->setIOPinValue(signal->getPin(), value);
}
