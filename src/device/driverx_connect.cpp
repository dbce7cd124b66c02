// The connect sequence and discovery. The sequence runs as a small state machine in the device
// thread: every wait (discovery pass, link connect, module and port reports) ends in a handler
// of its own, never in a nested event loop, so a request that arrives meanwhile is refused or
// deferred instead of running inside the sequence. Every attempt ends with exactly one
// connectionFinished_SIG.

#include "device/driverx.h"

#include "device/devicelogging.h"
#include "machine/driverdelegat.h"
#include "thc/thccontroller.h"

#include <QVersionNumber>
#include <mutex>

namespace {

constexpr int kDiscoveryPasses = 3;
// Guards for the link's own completions, which it always sends; they only end a sequence whose
// link thread has stopped answering.
constexpr int kDiscoveryGuardMs = 30000;
constexpr int kLinkConnectGuardMs = 15000;

const QVersionNumber kExpectedVersion(3, 4, 6);

QVersionNumber versionOf(uint16_t v)
{
    return QVersionNumber((v >> 12) & 0xF, (v >> 8) & 0xF, v & 0xFF);
}

} // namespace

void Driverx::startWaitTimer(int ms)
{
    m_waitTimer.start(ms);
}

void Driverx::removeModules()
{
    // The link reads pin values through its table from its own thread: it gets an empty table
    // (waiting for a read in progress) before the pins it points to are deleted.
    m_link.setIOPinsMap(IOPinsTable());
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_modules.removeAllModules();
    // The next modules' kits start at 0 until the controller reports them (the callers update
    // the snapshot).
    m_reportedKits.clear();
}

void Driverx::clearModel()
{
    removeModules();
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_axesManager.deleteAxes();
        m_target = ZerbinDescriptor();
    }
    updateAxesSnapshot();
}

void Driverx::connectToDevice_SLOT(QHostAddress address)
{
    qCDebug(lcDevice) << Q_FUNC_INFO << "trying to connect to device:" << address;
    if (address.isNull()) {
        Q_EMIT connectionFinished_SIG(crErrDevAddress);
        return;
    }
    if (m_connectState.load() != ConnectState::Idle) {
        qCWarning(lcDevice) << Q_FUNC_INFO << "a connect sequence is already running, request refused";
        Q_EMIT connectionFinished_SIG(crErrAlreadyConnected);
        return;
    }
    if (m_standaloneDiscovery) {
        // A discovery pass is running: the sequence starts once it has finished.
        if (m_connectDeferred) {
            qCWarning(lcDevice) << Q_FUNC_INFO << "a connect request already waits, request refused";
            Q_EMIT connectionFinished_SIG(crErrAlreadyConnected);
            return;
        }
        m_connectDeferred = true;
        m_deferredAddress = address;
        return;
    }
    if (m_link.isConnected()) {
        qCCritical(lcDevice) << Q_FUNC_INFO << "Driverx::connectToDevice: already connected!";
        Q_EMIT connectionFinished_SIG(crErrAlreadyConnected);
        return;
    }
    clearModel();
    m_connectAddress = address;
    m_discoveryPasses = 0;
    lookUpTarget();
}

void Driverx::lookUpTarget()
{
    ZerbinDescriptor found;
    for (const ZerbinDescriptor &d : m_link.getDiscoveredDevices()) {
        if (d.address == m_connectAddress) {
            found = d;
            break;
        }
    }
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_target = found;
    }
    if (!found.invalid) {
        checkVersionAndConnect();
        return;
    }
    if (m_discoveryPasses >= kDiscoveryPasses) {
        qCCritical(lcDevice) << "Can't connect, device not found!";
        finishConnect(crErrNotConnected);
        return;
    }
    startDiscoveryPass();
}

void Driverx::startDiscoveryPass()
{
    ++m_discoveryPasses;
    m_connectState.store(ConnectState::Discovering);
    startWaitTimer(kDiscoveryGuardMs);
    Q_EMIT m_link.discoverDevices_SIG();
}

void Driverx::discoverDevices_SLOT()
{
    if (m_connectState.load() != ConnectState::Idle) {
        // The sequence owns the link now; the pass runs when it has ended.
        m_discoveryDeferred = true;
        return;
    }
    if (m_standaloneDiscovery)
        return; // the pass that runs answers this request too
    m_standaloneDiscovery = true;
    Q_EMIT m_link.discoverDevices_SIG();
}

void Driverx::discoveryFinished()
{
    if (m_connectState.load() == ConnectState::Discovering) {
        m_waitTimer.stop();
        Q_EMIT discoverFinished_SIG();
        // The last pass's list is searched too: a controller that answered only then is there.
        lookUpTarget();
        return;
    }
    if (!m_standaloneDiscovery)
        return;
    m_standaloneDiscovery = false;
    Q_EMIT discoverFinished_SIG();
    if (m_connectDeferred) {
        m_connectDeferred = false;
        const QHostAddress address = m_deferredAddress;
        QMetaObject::invokeMethod(
                this, [this, address] { connectToDevice_SLOT(address); }, Qt::QueuedConnection);
    }
}

void Driverx::checkVersionAndConnect()
{
    const ZerbinDescriptor target = getTargetDeviceDescriptor();
    if (UdpServerDescriptor::fmwVersionText(target.fmwVersion) == QLatin1String("0.000")) {
        qCWarning(lcDevice) << "device in bootloader state, connect aborted";
        finishConnect(crErrVersionMismatch);
        return;
    }
    if (((target.fmwVersion >> 12) & 0xF) == 2) {
        qCWarning(lcDevice) << "device with old (2.xxx) firmware, connect aborted";
        finishConnect(crErrVersionMismatch);
        return;
    }
    qCDebug(lcDevice) << "connecting...";
    m_connectState.store(ConnectState::Connecting);
    startWaitTimer(kLinkConnectGuardMs);
    ZerbinDescriptor copy;
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        copy = m_target;
    }
    Q_EMIT m_link.connectToDevice_SIG(copy);
}

void Driverx::linkConnectFinished()
{
    if (m_connectState.load() != ConnectState::Connecting)
        return;
    m_waitTimer.stop();
    qCDebug(lcDevice) << "after waiting for connection result.";
    const ZerbinDescriptor connected = m_link.getConnectedDevice();
    if (connected.invalid) {
        qCCritical(lcDevice) << Q_FUNC_INFO << "connection error";
        finishConnect(crErrNotConnected);
        return;
    }
    const QVersionNumber version = versionOf(connected.fmwVersion);
    if (version != kExpectedVersion) {
        qCCritical(lcDevice) << Q_FUNC_INFO << "Device version mismatch, connection aborted! Expected ver.:"
                             << kExpectedVersion.toString() << " Device ver:" << version.toString();
        Q_EMIT disconnectDevice_SIG();
        finishConnect(crErrVersionMismatch);
        return;
    }
    qCDebug(lcDevice) << Q_FUNC_INFO << "connectToDevice_SLOT: getting sysModules";
    if (connected._details.modulesCount == 0) {
        // Nothing to wait for: a controller that reports no module is complete at once.
        requestPorts();
        return;
    }
    m_connectState.store(ConnectState::WaitingModules);
    startWaitTimer(m_modulesWaitMs);
    Q_EMIT m_link.getModules_SIG();
}

void Driverx::allModulesAdded()
{
    if (m_connectState.load() != ConnectState::WaitingModules)
        return;
    m_waitTimer.stop();
    requestPorts();
}

void Driverx::requestPorts()
{
    qCDebug(lcDevice) << Q_FUNC_INFO << "connectToDevice_SLOT: modules count:" << m_modules.getModulesNr();
    qCDebug(lcDevice) << Q_FUNC_INFO << "connectToDevice_SLOT: getting IO ports";
    m_connectState.store(ConnectState::WaitingPorts);
    for (const ModuleDescriptor &module : getModulesDescriptors())
        Q_EMIT m_link.getIOPorts_SIG(ModuleDescriptor(module.moduleType, module.moduleIndex));
    if (m_modules.areAllPortsAdded()) {
        completeConnect();
        return;
    }
    startWaitTimer(m_modulesWaitMs);
}

void Driverx::allPortsAdded()
{
    if (m_connectState.load() != ConnectState::WaitingPorts)
        return;
    m_waitTimer.stop();
    completeConnect();
}

void Driverx::completeConnect()
{
    // A controller that an earlier session (or a lost link) left enabled refuses new motion-kit
    // maps while it runs, and the program starts every connection in E-stop: disable it first.
    // The disable goes out ahead of the map records of the same frame.
    Q_EMIT m_link.enableCtrl_SIG(false);
    qCDebug(lcDevice) << Q_FUNC_INFO << "connectToDevice_SLOT: unmaping motionKits";
    Q_EMIT m_link.deleteAllMotionToAxisMaps_SIG();
    qCDebug(lcDevice) << Q_FUNC_INFO << "connectToDevice_SLOT: unmaping IO signals";
    Q_EMIT m_link.unmapAllIOSignals_SIG();
    const int kitLimit = m_link.getConnectedDevice()._details.motionKitsCount;
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_axesManager.createAxes(AxesNr, kitLimit);
    }
    updateAxesSnapshot();
    for (const MotionKitDescriptor &kit : getMotionKitsDescriptors())
        Q_EMIT getMotionKitInfo_SIG(kit);
    qCDebug(lcDevice) << Q_FUNC_INFO << "connectToDevice_SLOT: connection finished";
    m_diagResetTimer.start();
    finishConnect(crOk);
}

void Driverx::connectWaitTimedOut()
{
    const ConnectState state = m_connectState.load();
    switch (state) {
    case ConnectState::Idle:
        return;
    case ConnectState::Discovering:
        qCCritical(lcDevice) << "discovery did not finish, connect aborted";
        finishConnect(crErrNotConnected);
        return;
    case ConnectState::Connecting:
        qCCritical(lcDevice) << "the link did not finish connecting, connect aborted";
        break;
    case ConnectState::WaitingModules:
        qCCritical(lcDevice) << "the controller did not report all its modules in time, connect aborted";
        break;
    case ConnectState::WaitingPorts:
        qCCritical(lcDevice) << "the controller did not report all IO ports in time, connect aborted";
        break;
    }
    Q_EMIT disconnectDevice_SIG();
    clearModel();
    finishConnect(crErrNotConnected);
}

bool Driverx::abortConnectSequence()
{
    if (m_connectState.load() == ConnectState::Idle)
        return false;
    qCWarning(lcDevice) << Q_FUNC_INFO << "connect sequence aborted";
    Q_EMIT disconnectDevice_SIG();
    finishConnect(crErrNotConnected);
    return true;
}

void Driverx::finishConnect(ConnectionResult result)
{
    m_waitTimer.stop();
    m_connectState.store(ConnectState::Idle);
    Q_EMIT connectionFinished_SIG(result);
    if (m_discoveryDeferred) {
        m_discoveryDeferred = false;
        QMetaObject::invokeMethod(this, &Driverx::discoverDevices_SLOT, Qt::QueuedConnection);
    }
}

void Driverx::configurationFinished_SLOT()
{
    if (m_connectState.load() != ConnectState::Idle || !m_link.isConnected()) {
        qCWarning(lcDevice) << Q_FUNC_INFO << "no connection stands: the configuration's end is not passed on";
        return;
    }
    Q_EMIT m_link.configurationFinished_SIG();
}

void Driverx::deviceDisconnected_SLOT()
{
    removeModules();
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_axesManager.deleteAxes();
    }
    updateAxesSnapshot();
    // No data update comes while disconnected: the zeros of the removed axes go out now.
    m_axesManager.publishReferenceValues();
    m_fwManager.clearIgnoreList();
    m_diagResetTimer.stop();
    // The controller's last reported state is no longer known: it must not read as running, nor
    // its buffer as run dry while moving, until the next connection reports them (the link
    // starts a connection with both cleared and reports only changes).
    m_ctrlState.store(zcsDisabled);
    m_trajBuffEmpty.store(false);
    // What the machine did under the old controller ends with it: the spindle and the coolant
    // are off and the torch-height control is off, so that nothing of this connection drives an
    // output of the next one before the program has reset it.
    m_spindle.connectionEnded();
    m_coolant.connectionEnded();
    if (m_thc->getThcState() != ThcState::Off)
        m_thc->requestThcState_SLOT(ThcState::Off);
    m_thc->axisRefPositionChanged(THCController::ThcAxis, 0.0);
    m_thc->axisRefVelocityChanged(THCController::ThcAxis, 0.0);
    const ConnectState state = m_connectState.load();
    if (state == ConnectState::WaitingModules || state == ConnectState::WaitingPorts) {
        qCCritical(lcDevice) << "the controller was lost during the connect sequence";
        finishConnect(crErrNotConnected);
    }
    Q_EMIT deviceDisconnected_SIG();
    m_trajBufferCapacity = 0;
}
