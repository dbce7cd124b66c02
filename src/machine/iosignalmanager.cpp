/*
 * Keeps the bindings between pins and signals and turns pin values into signal values.
 * ioSignalChanged_SLOT and ioSignalReset_SLOT maintain the bindings; ioPinValueChanged_SLOT looks
 * a pin up in them, applies each signal's inversion and emits the results. Pin writes and most
 * queries go on to the facade, with default results when it is null. m_valuesMutex covers
 * m_signalValues alone, so the other maps must stay with one thread.
 */
#include "machine/iosignalmanager.h"

#include "machine/iofacts.h"
#include "machine/iosignal.h"
#include "machine/machinelog.h"

#include <QMutexLocker>

IoSignalManager::IoSignalManager(IoFacts *facade, QObject *parent) : QObject(parent), m_facade(facade)
{
    setObjectName(QStringLiteral("IoSignalManager"));
    if (m_facade)
        m_facade->connectIoNotifications(this);
}

IoSignalManager::~IoSignalManager() = default;

void IoSignalManager::ioPinValueChanged_SLOT(IOPinDescVal pinValue)
{
    // The raw pin value goes out first, whether or not a signal is bound; the signal values
    // derived from it follow.
    Q_EMIT ioPinValueChanged_SIG(pinValue);
    const SignalList list = m_pinSignals.value(pinValue.pin);
    if (!list)
        return;
    // The list is taken by value because ioSignalChanged_SLOT appends to the shared list in place.
    // A receiver that binds another signal to this pin during the emission would otherwise change
    // the list under the loop.
    const QList<IOSignalDescriptor> signalsOfPin = *list;
    for (const IOSignalDescriptor &signal : signalsOfPin) {
        const bool inverted = m_signalInverted.value(signal, false);
        const IOPinVal value = IOSignal::signalValue(pinValue.value, inverted, pinValue.pin.port.portType);
        {
            // The lock ends before the emission: a directly connected receiver may call
            // getIOSignalValue, which takes the same non-recursive mutex.
            QMutexLocker lock(&m_valuesMutex);
            m_signalValues.insert(signal, value);
        }
        Q_EMIT ioSignalValueChanged_SIG(IOSigDescVal(signal, value));
    }
}

void IoSignalManager::ioSignalChanged_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)
{
    // Dropping the old binding first keeps a signal on one pin at a time. Rebinding therefore
    // emits 0 before the new value.
    ioSignalReset_SLOT(signal);
    if (pin == IOPinDescriptor()) {
        Q_EMIT ioSignalValueChanged_SIG(IOSigDescVal(signal, IOPinVal(0)));
        return;
    }
    SignalList list = m_pinSignals.value(pin);
    if (!list)
        list = SignalList::create();
    if (!list->contains(signal))
        list->append(signal);
    m_pinSignals.insert(pin, list);
    m_signalInverted.insert(signal, inverted);
    // The signal gets its first value from the pin's present state, without waiting for the next
    // pin change.
    const IOPinVal pinValue = m_facade ? m_facade->getIOPinValue(pin) : IOPinVal();
    const IOPinVal value = IOSignal::signalValue(pinValue, inverted, pin.port.portType);
    {
        QMutexLocker lock(&m_valuesMutex);
        m_signalValues.insert(signal, value);
    }
    Q_EMIT ioSignalValueChanged_SIG(IOSigDescVal(signal, value));
}

void IoSignalManager::ioSignalReset_SLOT(IOSignalDescriptor signal)
{
    for (auto it = m_pinSignals.begin(); it != m_pinSignals.end(); ++it) {
        SignalList list = it.value();
        const int at = list ? list->indexOf(signal) : -1;
        if (at < 0)
            continue;
        // Another copy of the list may be in use by a running emission: the map gets a new one.
        SignalList shortened = SignalList::create(*list);
        shortened->removeAt(at);
        if (shortened->isEmpty())
            m_pinSignals.erase(it);
        else
            it.value() = shortened;
        // erase() invalidates the iterator, so the loop must end here.
        break;
    }
    m_signalInverted.remove(signal);
    {
        QMutexLocker lock(&m_valuesMutex);
        m_signalValues.remove(signal);
    }
    Q_EMIT ioSignalValueChanged_SIG(IOSigDescVal(signal, IOPinVal(0)));
}

void IoSignalManager::ioSignalReleasedIoPin_SLOT(IOPinDescriptor pin)
{
    if (pin.port.portDirection == OutputPort && m_facade)
        m_facade->setIOValue(pin, IOPinVal(0));
}

void IoSignalManager::setIOPinValue_SLOT(IOPinDescVal pinValue)
{
    // An input pin is the machine's to set: a write to it is refused.
    if (pinValue.pin.port.portDirection != OutputPort) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "write to an input pin refused:" << pinValue.pin.toString();
        return;
    }
    if (m_facade)
        m_facade->setIOValue(pinValue.pin, pinValue.value);
}

QList<IOSignalDescriptor> IoSignalManager::getPinSignals(const IOPinDescriptor &pin) const
{
    const SignalList list = m_pinSignals.value(pin);
    return list ? *list : QList<IOSignalDescriptor>();
}

bool IoSignalManager::isEStopActive() const
{
    const IOSignalInfo estop = m_facade ? m_facade->getEStopIOSignal() : IOSignalInfo();
    if (estop.isNull())
        return false;
    const int v = m_facade->getIOPinValue(estop.getPin()).toInt();
    // With inversion the active level is 0: v = 0 and inverted gives true, v = 1 and inverted
    // gives false. Values other than 0 and 1 never count as active.
    return (v == 1 && !estop.isInverted()) || (v == 0 && estop.isInverted());
}

bool IoSignalManager::isEStopSignalAssigned() const
{
    return m_facade && m_facade->getEStopIOSignal().isAssigned();
}

IOPinVal IoSignalManager::getIOPinValue(const IOPinDescriptor &pin) const
{
    return m_facade ? m_facade->getIOPinValue(pin) : IOPinVal();
}

QList<IOSignalInfo> IoSignalManager::getAllIOSignals() const
{
    return m_facade ? m_facade->getAllIOSignals() : QList<IOSignalInfo>();
}

QList<IOSignalDescriptor> IoSignalManager::getAllIOSignalDescriptors() const
{
    QList<IOSignalDescriptor> list;
    for (const IOSignalInfo &info : getAllIOSignals())
        list.append(info.getDescriptor());
    return list;
}

IOPinVal IoSignalManager::getIOSignalValue(const IOSignalDescriptor &signal) const
{
    QMutexLocker lock(&m_valuesMutex);
    IOPinVal value(0);
    // A keyed lookup would compare owner addresses and miss an equal descriptor that holds another
    // owner object. The scan uses ==, which compares owners by value, at the cost of visiting the
    // whole map under the lock.
    for (auto it = m_signalValues.cbegin(); it != m_signalValues.cend(); ++it) {
        if (it.key() == signal)
            value = it.value();
    }
    return value;
}

bool IoSignalManager::isSignalOf(const IOSignalDescriptor &signal, IOFunctionId function, int index) const
{
    if (signal.functionId == function && signal.index == index)
        return true;
    if (signal.functionId != function)
        return false;
    // Only these functions may also match through the owning kit; for the others a different index
    // is a mismatch.
    switch (function) {
    case iofnHome:
    case iofnIndex:
    case iofnLimitP:
    case iofnLimitN:
    case iofnDriveFault:
    case iofnDriveEnable:
    case iofnDriveReset:
        break;
    default:
        return false;
    }
    if (!m_facade || !signal.owner || signal.owner->getKind() != Descriptor::KindMotionKit)
        return false;
    // The kind check above is what makes this cast valid.
    const auto &owner = static_cast<const MotionKitDescriptor &>(*signal.owner);
    for (const MotionKitDescriptor &kit : m_facade->getMotionKits()) {
        // The requested index is compared with the kit's mkNr here, not with signal.index: a Home
        // signal with index 0 whose kit has mkNr 2 answers a request for index 2.
        if (kit == owner && kit.mkNr == index)
            return true;
    }
    return false;
}

bool IoSignalManager::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return m_facade && m_facade->isIOPinInUse(pin);
}

bool IoSignalManager::checkProbeInput(int axisCount, int probeIndex) const
{
    return m_facade && m_facade->checkProbeInput(axisCount, probeIndex);
}

IOSignalInfo IoSignalManager::getSpindleCwIOSignal() const
{
    return m_facade ? m_facade->getSpindleCwIOSignal() : IOSignalInfo();
}

IOSignalInfo IoSignalManager::getSpindleCcwIOSignal() const
{
    return m_facade ? m_facade->getSpindleCcwIOSignal() : IOSignalInfo();
}

IOSignalInfo IoSignalManager::getSpindleAnalogIOSignal() const
{
    return m_facade ? m_facade->getSpindleAOSignal() : IOSignalInfo();
}

IOSignalInfo IoSignalManager::getFloodIOSignal() const
{
    return m_facade ? m_facade->getFloodIOSignal() : IOSignalInfo();
}

IOSignalInfo IoSignalManager::getMistIOSignal() const
{
    return m_facade ? m_facade->getMistIOSignal() : IOSignalInfo();
}
