#include "device/device.h"

#include "base/objectthread.h"
#include "config/configlist.h"
#include "device/connectionkinds.h"
#include "device/devicedelegat.h"
#include "device/devicelogging.h"
#include "machine/iofunction.h"

#include <QCoreApplication>
#include <mutex>

using devicewiring::A;
using devicewiring::U;

Device::Device(QObject *parent, quint16 controllerPort)
    : QObjectConf(parent), m_thread(nullptr), m_driver(nullptr, controllerPort)
{
    m_configName = QStringLiteral("device");
    setObjectName(m_configName);
    qRegisterMetaType<Spindlex::SpindleOffMethod>("Spindlex::SpindleOffMethod");
    m_cpuUsage.store(0.0);
    m_cpuTemp.store(0.0f);
    m_vcc24.store(0.0f);
    m_vcc5.store(0.0f);
    m_connected.store(false);
    m_facade = new DeviceDelegat(this);
    m_driver.setParent(this);
    m_thread.setParent(this);
    m_mpg = new MPGController(this, this);
    qCDebug(lcDevice) << "Device::Device -> current thread id" << QThread::currentThreadId();
    connect(&m_thread, &QThread::started, this,
            [] { qCDebug(lcDevice) << "Device thread started. ID:" << QThread::currentThreadId(); });
    m_thread.setObjectName(QStringLiteral("Device_thread"));
    m_thread.start(QThread::InheritPriority);
    m_thread.setPriority(QThread::TimeCriticalPriority);
    moveToThread(&m_thread);
    createConnections();
}

Device::~Device()
{
    if (!m_cleanedUp && m_thread.isRunning() && thread() == &m_thread)
        QMetaObject::invokeMethod(this, &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
    // The cleanup's relay to the driver core is queued into this thread and would never run
    // now: the driver core brings the link home itself.
    m_driver.cleanupLink();
    m_thread.quit();
    m_thread.wait();
    qCDebug(lcDevice) << "~~device";
}

bool Device::stop(int waitMs)
{
    if (m_stopped)
        return true;
    m_stopped = true;
    bool inTime = true;
    if (!m_cleanedUp && thread() == &m_thread && m_thread.isRunning())
        inTime = runInObjectThread(
                this, [this] { cleanup_SLOT(); }, waitMs);
    if (thread() == &m_thread) {
        qCCritical(lcDevice) << Q_FUNC_INFO << "the device model did not leave its thread in time; it is left running";
        return false;
    }
    // The model is home: the link's thread and then its own end.
    inTime = m_driver.stopLink(waitMs) && inTime;
    m_thread.quit();
    if (!m_thread.wait(static_cast<unsigned long>(waitMs))) {
        qCCritical(lcDevice) << Q_FUNC_INFO << "\"Device_thread\" did not end in time";
        inTime = false;
    }
    return inTime;
}

template<class F>
void Device::inDeviceThread(F f)
{
    if (thread() == QThread::currentThread() || !thread()->isRunning())
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

// ---------------------------------------------------------------- configuration

void Device::emitAllValues()
{
    inDeviceThread([this] {
        m_driver.emitAllValues();
        m_mpg->emitAllValues();
    });
}

ConfigList *Device::getConfig()
{
    ConfigList *node = nullptr;
    inDeviceThread([this, &node] {
        node = new ConfigList(m_configName, QString());
        node->addChild(m_driver.getConfig());
        node->addChild(m_mpg->getConfig());
    });
    return node;
}

void Device::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    inDeviceThread([this, node] {
        m_driver.setConfig(node);
        const std::lock_guard<PriorityInheritanceMutex> lock(*m_driver.modelMutexForBindings());
        m_mpg->setConfig(node);
    });
}

// ---------------------------------------------------------------- queries

bool Device::isConnected() const
{
    return m_driver.isConnected() && m_connected.load();
}

IOPinVal Device::getMpgPinValue(const IOPinDescriptor &pin) const
{
    return m_driver.getIOPinRawValue(pin);
}

void Device::setNativeUnits(UnitType units)
{
    if (units == m_nativeUnits.load())
        return;
    m_nativeUnits.store(units);
    Q_EMIT nativeUnitsChanged_SIG(units);
}

QString Device::nativeUnitsText() const
{
    switch (m_nativeUnits.load()) {
    case UNITS_MM:
        return QCoreApplication::translate("UnitTypeHlp", "mm");
    case UNITS_INCH:
        return QCoreApplication::translate("UnitTypeHlp", "Inch");
    default:
        return QString();
    }
}

QSharedPointer<MotionKitDescriptor> Device::masterMotionKit(int axis) const
{
    const QList<MotionKitDescriptor> kits = axes()->getAxisMotionKits(axis);
    if (kits.isEmpty())
        return {};
    return QSharedPointer<MotionKitDescriptor>::create(kits.first());
}

bool Device::ioPinInUse(const IOPinDescriptor &pin) const
{
    if (m_driver.isIOPinUsedBySignal(pin))
        return true;
    Driverx::ReadGuard guard(&m_driver);
    return m_mpg->isIOPinInUse(pin);
}

QList<IOSignalInfo> Device::allIOSignals() const
{
    Driverx::ReadGuard guard(&m_driver);
    QList<IOSignalInfo> list = m_driver.getAllIOSignalInfos();
    for (const IOSignal *s : m_mpg->getIOSignals())
        list.append(IOSignalInfo(s));
    return list;
}

IOSignalInfo Device::findIOSignal(const IOSignalDescriptor &signal) const
{
    for (const IOSignalInfo &info : allIOSignals()) {
        if (info.getDescriptor() == signal)
            return info;
    }
    qCWarning(lcDevice).noquote() << Q_FUNC_INFO
                                  << QStringLiteral("Signal '%1' index:%2 not found!")
                                             .arg(ioFunctionName(signal.functionId))
                                             .arg(signal.index);
    return IOSignalInfo();
}

#define KESTRIN_DEVICE_DEFINE_READ(access, Type, name, params, args, deflt, body) \
    Type Device::name params const \
    { \
        return body; \
    }
KESTRIN_DEVICE_READS(KESTRIN_DEVICE_DEFINE_READ)
#undef KESTRIN_DEVICE_DEFINE_READ

// ---------------------------------------------------------------- slots

void Device::cleanup_SLOT()
{
    // A connect sequence that is still waiting ends here, with its result, before the objects
    // leave the device thread.
    m_driver.abortConnectSequence();
    m_cleanedUp = true;
    moveToThread(QCoreApplication::instance()->thread());
    Q_EMIT cleanup_SIG();
    qCDebug(lcDevice) << Q_FUNC_INFO << "thread changed to main thread.";
}

void Device::setIOSignal_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)
{
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(*m_driver.modelMutexForBindings());
        m_mpg->setIOSignal(signal, pin, inverted);
    }
    Q_EMIT m_driver.setIOSignal_SIG(signal, pin, inverted);
}

void Device::resetIOSignal_SLOT(IOSignalDescriptor signal)
{
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(*m_driver.modelMutexForBindings());
        m_mpg->resetIOSignal(signal);
    }
    Q_EMIT m_driver.resetIOSignal_SIG(signal);
}

void Device::ctrlCpuUsageChanged_SLOT(int8_t usage)
{
    m_cpuUsage.store(usage / 100.0);
}

void Device::emitConfig_SLOT()
{
    emitAllValues();
}

void Device::ctrlCpuTempChanged_SLOT(float temperature)
{
    m_cpuTemp.store(temperature);
}

void Device::ctrlVcc24Changed_SLOT(float voltage)
{
    m_vcc24.store(voltage);
}

void Device::ctrlVcc5Changed_SLOT(float voltage)
{
    m_vcc5.store(voltage);
}

void Device::connectionFinished_SLOT(ConnectionResult result)
{
    qCDebug(lcDevice) << Q_FUNC_INFO << "connection result:" << connectionResultName(result);
    // A refused request (null address, already connected or connecting) changed nothing, so it
    // leaves the connection as it is: only a finished sequence decides the flag.
    if (result != crErrDevAddress && result != crErrAlreadyConnected)
        m_connected.store(result == crOk);
    Q_EMIT connectionFinished_SIG(result);
}

void Device::deviceDisconnected_SLOT()
{
    m_connected.store(false);
    m_mpg->connectionEnded();
    Q_EMIT deviceDisconnected_SIG();
}

void Device::updateConfirmed_SLOT()
{
    qCDebug(lcDevice) << Q_FUNC_INFO << "update confirmed";
    Q_EMIT updateConfirmed_SIG();
}

void Device::discoverFinished_SLOT()
{
    Q_EMIT discoverFinished_SIG();
}

// ---------------------------------------------------------------- wiring

void Device::createConnections()
{
    using D = Device;
    using X = Driverx;
    X *drv = &m_driver;
    // Commands down to the driver core.
#define KESTRIN_DOWN(name, params) connect(this, &D::name, drv, &X::name, U);
    KESTRIN_DEVICE_WIRED_COMMANDS(KESTRIN_DOWN)
    KESTRIN_DEVICE_FURTHER_COMMANDS(KESTRIN_DOWN)
    KESTRIN_DRIVER_DEVICE_COMMANDS(KESTRIN_DOWN)
#undef KESTRIN_DOWN
#define KESTRIN_DOWN_AUTO(name, params) connect(this, &D::name, drv, &X::name, A);
    KESTRIN_DEVICE_CHECKED_COMMANDS(KESTRIN_DOWN_AUTO)
#undef KESTRIN_DOWN_AUTO
    // Points go on in the sender's thread (the link's, for the points maker's answer); the link
    // takes them into its own thread (Driverx::connectLink).
    disconnect(this, &D::executePoints_SIG, drv, &X::executePoints_SIG);
    connect(this, &D::executePoints_SIG, drv, &X::executePoints_SIG, Qt::DirectConnection);
    connect(this, &D::cleanup_SIG, drv, &X::cleanup_SIG, A);
    connect(this, qOverload<IOPinDescriptor, IOPinVal>(&D::setIOValue_SIG), drv,
            qOverload<IOPinDescriptor, IOPinVal>(&X::setIOValue_SIG), U);
    connect(this, qOverload<const IOPinDescriptor *, const IOPinVal *>(&D::setIOValue_SIG), drv,
            qOverload<const IOPinDescriptor *, const IOPinVal *>(&X::setIOValue_SIG), U);
    connect(this, &D::setMotionKitTestMode_SIG, drv, &X::setMotionKitTestMode_SLOT, A);
    connect(this, &D::setMotionKitTestOutputVal_SIG, drv, &X::setMotionKitTestOutputVal_SLOT, A);
    connect(this, &D::resetMotionKits_SIG, drv, &X::resetMotionKits_SLOT, A);

    // Notifications up from the driver core.
#define KESTRIN_UP(name, params) connect(drv, &X::name, this, &D::name, U);
    KESTRIN_DEVICE_NOTIFICATIONS(KESTRIN_UP)
    KESTRIN_DEVICE_INNER_NOTIFICATIONS(KESTRIN_UP)
    KESTRIN_DRIVER_DEVICE_NOTIFICATIONS(KESTRIN_UP)
#undef KESTRIN_UP
    connect(drv, &X::ioPinValueChanged_SIG, this,
            qOverload<const IOPinDescriptor *, const IOPinVal *>(&D::ioPinValueChanged_SIG), U);
    connect(drv, &X::trajBufferAvailable_SIG, this, &D::trajBufferAvailable_SIG, Qt::DirectConnection);
    connect(drv, &X::discoverFinished_SIG, this, &D::discoverFinished_SLOT, U);
    connect(drv, &X::connectionFinished_SIG, this, &D::connectionFinished_SLOT, U);
    connect(drv, &X::deviceDisconnected_SIG, this, &D::deviceDisconnected_SLOT, U);
    connect(drv, &X::ctrlCpuTempChanged_SIG, this, &D::ctrlCpuTempChanged_SLOT, A);
    connect(drv, &X::ctrlCpuUsageChanged_SIG, this, &D::ctrlCpuUsageChanged_SLOT, A);
    connect(drv, &X::ctrlVcc24Changed_SIG, this, &D::ctrlVcc24Changed_SLOT, A);
    connect(drv, &X::ctrlVcc5Changed_SIG, this, &D::ctrlVcc5Changed_SLOT, A);
    connect(drv, &X::updateConfirmed_SIG, this, &D::updateConfirmed_SLOT, A);

    // The device object's own slots.
    connect(this, &D::setIOSignal_SIG, this, &D::setIOSignal_SLOT, U);
    connect(this, &D::resetIOSignal_SIG, this, &D::resetIOSignal_SLOT, U);
    connect(this, &D::emitConfig_SIG, this, &D::emitConfig_SLOT, U);

    // The handwheel controller.
    MPGController *mpg = m_mpg;
    connect(mpg, &MPGController::startMPGOnAxis_SIG, this, &D::mpgCtlStartMPGOnAxisRequested_SIG, U);
    connect(mpg, &MPGController::stopMPGOnAxis_SIG, this, &D::mpgCtlStopMPGOnAxisRequested_SIG, U);
    connect(mpg, &MPGController::incrementValueChanged_SIG, this, &D::mpgCtlIncrementValueChanged_SIG, U);
    connect(mpg, &MPGController::enableChanged_SIG, this, &D::mpgCtlEnableChanged_SIG, U);
    connect(mpg, &MPGController::selectedAxisChanged_SIG, this, &D::mpgCtlSelectedAxisChanged_SIG, U);
    connect(mpg, &MPGController::selectedIncrementChanged_SIG, this, &D::mpgCtlSelectedIncrementChanged_SIG, U);
    connect(this, &D::mpgCtlSetEnable_SIG, mpg, &MPGController::setEnable_SLOT, U);
    connect(this, &D::mpgCtlSetIncrementValue_SIG, mpg, &MPGController::setIncrementValue_SLOT, U);
    connect(mpg, &MPGController::ioSignalChanged_SIG, this, &D::ioSignalChanged_SIG, U);
    connect(mpg, &MPGController::ioSignalReset_SIG, this, &D::ioSignalReset_SIG, U);
    connect(mpg, &MPGController::ioSignalReleasedIoPin_SIG, this, &D::ioSignalReleasedIoPin_SIG, U);
    connect(this, qOverload<const IOPinDescriptor *, const IOPinVal *>(&D::ioPinValueChanged_SIG), mpg,
            &MPGController::ioPinValueChanged_SLOT, A);
    // What leaves the device thread is the value, not the pointers into the pin.
    connect(this, qOverload<const IOPinDescriptor *, const IOPinVal *>(&D::ioPinValueChanged_SIG), this,
            [this](const IOPinDescriptor *pin, const IOPinVal *value) {
                if (pin && value)
                    Q_EMIT ioPinValueChanged_SIG(IOPinDescVal(*pin, *value));
            });
}
