/*
 * Carries the facade's command signals to the device model, either straight from signal to signal
 * or in two hops through the gate, whose slots drop what may not pass. The connect functions build
 * these paths and report by their result whether each connection was newly made. They share no
 * state beyond the objects handed to them, while the gate's slots consult its stop flag and checks
 * on each call.
 */
#include "engine/devicewiring.h"

#include "device/device.h"
#include "device/devicedelegat.h"
#include "machine/iosignalmanager.h"

DeviceCommandGate::DeviceCommandGate(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DeviceCommandGate"));
}

void DeviceCommandGate::spindleOnCw_SLOT()
{
    // The stop flag is read when the slot runs, so a command queued before the stop but delivered
    // after it is dropped too. A refused command leaves no report to its sender.
    if (switchOnAllowed())
        Q_EMIT device_spindleOnCw_SIG();
}

void DeviceCommandGate::spindleOnCcw_SLOT()
{
    if (switchOnAllowed())
        Q_EMIT device_spindleOnCcw_SIG();
}

void DeviceCommandGate::floodOn_SLOT()
{
    if (switchOnAllowed())
        Q_EMIT device_floodOn_SIG();
}

void DeviceCommandGate::mistOn_SLOT()
{
    if (switchOnAllowed())
        Q_EMIT device_mistOn_SIG();
}

void DeviceCommandGate::setIOValue_SLOT(IOPinDescriptor pin, IOPinVal value)
{
    // The switch-on check is not asked for pin writes. Without a write check, only the stop holds
    // a write back.
    if (m_stopped.load() || (m_writeCheck && !m_writeCheck(pin, value)))
        return;
    // The check receives this slot's own copy by reference, so a value it changed is the one sent
    // on.
    Q_EMIT device_setIOValue_SIG(pin, value);
}

bool connectDeviceCommands(DeviceDelegat *facade, Device *device, DeviceCommandGate *gate)
{
    if (!facade || !device || !gate)
        return false;
    using F = DeviceDelegat;
    using D = Device;
    bool ok = true;
    // Failures add up without ending the wiring: the remaining connections are still made. A
    // unique connection that already exists also counts as failed, so a second call with the same
    // objects returns false.
    const auto check = [&ok](const QMetaObject::Connection &c) {
        ok = ok && static_cast<bool>(c);
    };
#define KESTRIN_WIRE(name, params) check(QObject::connect(facade, &F::name, device, &D::name, Qt::UniqueConnection));
    KESTRIN_DEVICE_WIRED_COMMANDS(KESTRIN_WIRE)
    KESTRIN_DEVICE_IO_SIGNAL_COMMANDS(KESTRIN_WIRE)
#undef KESTRIN_WIRE
    check(QObject::connect(facade, &F::mpgCtlSetEnable_SIG, device, &D::mpgCtlSetEnable_SIG, Qt::UniqueConnection));
    check(QObject::connect(facade, &F::mpgCtlSetIncrementValue_SIG, device, &D::mpgCtlSetIncrementValue_SIG,
                           Qt::UniqueConnection));
    check(QObject::connect(facade, &F::disableAllSoftLimits_SIG, facade, &F::disableAllSoftLimits_SLOT,
                           Qt::UniqueConnection));
    check(QObject::connect(facade, &F::setSroValue_SIG, facade, &F::setSroValue_SLOT, Qt::UniqueConnection));
    // The call stands left of the && so that the gate's paths are made even when an earlier
    // connection failed.
    ok = connectCheckedCommandsThroughGate(facade, device, gate, true) && ok;
    return ok;
}

bool connectIoSignalManager(DeviceDelegat *facade, IoSignalManager *manager)
{
    if (!facade || !manager)
        return false;
    return static_cast<bool>(QObject::connect(facade, &DeviceDelegat::ioSignalReleasedIoPin_SIG, manager,
                                              &IoSignalManager::ioSignalReleasedIoPin_SLOT, Qt::UniqueConnection));
}

bool connectCheckedCommandsThroughGate(DeviceDelegat *facade, Device *device, DeviceCommandGate *gate, bool pinWrites)
{
    if (!facade || !device || !gate)
        return false;
    using F = DeviceDelegat;
    using D = Device;
    using G = DeviceCommandGate;
    bool ok = true;
    const auto check = [&ok](const QMetaObject::Connection &c) {
        ok = ok && static_cast<bool>(c);
    };
    check(QObject::connect(facade, &F::spindleOnCw_SIG, gate, &G::spindleOnCw_SLOT, Qt::UniqueConnection));
    check(QObject::connect(facade, &F::spindleOnCcw_SIG, gate, &G::spindleOnCcw_SLOT, Qt::UniqueConnection));
    check(QObject::connect(facade, &F::floodOn_SIG, gate, &G::floodOn_SLOT, Qt::UniqueConnection));
    check(QObject::connect(facade, &F::mistOn_SIG, gate, &G::mistOn_SLOT, Qt::UniqueConnection));
    check(QObject::connect(gate, &G::device_spindleOnCw_SIG, device, &D::spindleOnCw_SIG, Qt::UniqueConnection));
    check(QObject::connect(gate, &G::device_spindleOnCcw_SIG, device, &D::spindleOnCcw_SIG, Qt::UniqueConnection));
    check(QObject::connect(gate, &G::device_floodOn_SIG, device, &D::floodOn_SIG, Qt::UniqueConnection));
    check(QObject::connect(gate, &G::device_mistOn_SIG, device, &D::mistOn_SIG, Qt::UniqueConnection));
    // With false, neither half of the pin write path is made, and the caller must carry the
    // facade's pin writes itself.
    if (pinWrites) {
        check(QObject::connect(facade, &F::setIOValue_SIG, gate, &G::setIOValue_SLOT, Qt::UniqueConnection));
        check(QObject::connect(gate, &G::device_setIOValue_SIG, device,
                               qOverload<IOPinDescriptor, IOPinVal>(&D::setIOValue_SIG), Qt::UniqueConnection));
    }
    return ok;
}
