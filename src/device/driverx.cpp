#include "device/driverx.h"

#include "base/objectthread.h"
#include "base/paramstypes.h"
#include "config/configlist.h"
#include "device/devicelogging.h"
#include "device/driverxdelegat.h"
#include "machine/emergencycontroller.h"
#include "machine/externaltrajctrl.h"
#include "machine/psupplymanager.h"
#include "machine/rateoverridectrl.h"
#include "thc/thccontroller.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QThread>
#include <cstring>
#include <mutex>

namespace {

void registerDriverMetaTypes()
{
    static const bool done = [] {
        registerLinkMetaTypes();
        registerVectorMetaTypes();
        registerDeviceMetaTypes();
        qRegisterMetaType<QList<int>>("QList<int>");
        qRegisterMetaType<QHostAddress>("QHostAddress");
        qRegisterMetaType<QList<AxesTrajPoint>>("QList<AxesTrajPoint>");
        qRegisterMetaType<UnitType>("UnitType");
        qRegisterMetaType<Spindlex::SpindleOffMethod>("Spindlex::SpindleOffMethod");
        qRegisterMetaType<Driverx::ConnectState>("Driverx::ConnectState");
        return true;
    }();
    Q_UNUSED(done)
}

// A fixed-width text field of a controller's descriptor, made plain in place.
void plainField(char *field, int width)
{
    const QString text
            = controllerPlainText(QString::fromLatin1(field, static_cast<int>(strnlen(field, width))), width);
    const QByteArray latin = text.toLatin1();
    std::memset(field, 0, static_cast<size_t>(width));
    std::memcpy(field, latin.constData(), static_cast<size_t>(qMin(latin.size(), width)));
}

ZerbinDescriptor plainDescriptor(ZerbinDescriptor d)
{
    d.name = controllerPlainText(d.name, 16);
    d.serverName = controllerPlainText(d.serverName, 16);
    plainField(d._details.model, sizeof(d._details.model));
    plainField(d._details.cpuModel, sizeof(d._details.cpuModel));
    return d;
}

} // namespace

// ---------------------------------------------------------------- read guard

Driverx::ReadGuard::ReadGuard(const Driverx *driver)
{
    // The device thread is the only writer: its own reads need no lock, and taking none there
    // keeps it from ever waiting for the lock inside a notification.
    if (driver && driver->thread() != QThread::currentThread()) {
        m_mutex = &driver->m_modelMutex;
        m_mutex->lock();
    }
}

Driverx::ReadGuard::~ReadGuard()
{
    if (m_mutex)
        m_mutex->unlock();
}

// ---------------------------------------------------------------- construction

Driverx::Driverx(QObject *parent, quint16 controllerPort)
    : QObjectConf(parent), m_link(nullptr, controllerPort), m_axesManager(nullptr), m_modules(nullptr),
      m_spindle(nullptr), m_coolant(nullptr), m_fwManager(nullptr), m_waitTimer(this), m_diagResetTimer(this)
{
    m_configName = QStringLiteral("driver");
    setObjectName(m_configName);
    registerDriverMetaTypes();

    // The delegate and the two managers are children of the driver core, so that every object the
    // device thread calls directly lives in that thread and is freed with the driver.
    m_delegat = new DriverxDelegat(this);
    m_delegat->setParent(this);
    m_emergency = new EmergencyController(this);
    m_fro = new RateOverrideCtrl(m_delegat, QStringLiteral("FRO"), 0, this);
    m_fro->setHysteresis(0.02);
    for (const auto &bp : {qMakePair(0.0, 0.0), qMakePair(0.1, 0.0), qMakePair(3.1, 100.0), qMakePair(3.5, 100.0),
                           qMakePair(10.0, 300.0), qMakePair(11.0, 300.0)})
        m_fro->addBreakpoint(bp.first, bp.second);
    m_sro = new RateOverrideCtrl(m_delegat, QStringLiteral("SRO"), 1, this);
    m_sro->setHysteresis(0.02);
    for (const auto &bp : {qMakePair(0.0, 0.0), qMakePair(0.1, 0.0), qMakePair(4.8, 100.0), qMakePair(5.2, 100.0),
                           qMakePair(10.0, 200.0), qMakePair(11.0, 200.0)})
        m_sro->addBreakpoint(bp.first, bp.second);
    m_thc = new THCController(m_delegat, this);
    m_psupply = new PSupplyManager(this);
    m_ownDescriptor = QSharedPointer<DriverDescriptor>::create();

    m_spindle.setParent(this);
    m_coolant.setParent(this);
    m_axesManager.setParent(this);
    m_modules.setParent(this);
    m_fwManager.setParent(this);

    m_axesManager.setDriverDelegat(m_delegat);
    Q_EMIT m_link.setDriverDelegat_SIG(m_delegat);
    m_trajBufferCapacity = 0;
    m_probeProtectionEnable.store(m_emergency->isProbeProtectionEnable());

    m_waitTimer.setSingleShot(true);
    m_diagResetTimer.setSingleShot(true);
    m_diagResetTimer.setInterval(4000);
    createConnections();
}

Driverx::~Driverx()
{
    // The link thread reads the axes through the delegate; it stops before the delegate goes.
    if (QThread *linkThread = m_link.getThread()) {
        linkThread->quit();
        linkThread->wait();
    }
    // The link is the first part made and so the last to go: it ends the functions still running
    // then (a probe, a homing) with a failure and reports that. Its receivers, this driver's other
    // parts among them, are gone or going by then: a driver being deleted takes no report.
    m_link.disconnect();
    delete m_emergency;
    m_emergency = nullptr;
    delete m_thc;
    m_thc = nullptr;
    delete m_psupply;
    m_psupply = nullptr;
    delete m_delegat;
    m_delegat = nullptr;
    // The link is destroyed after the axes, the spindle and the other parts it reports to, and as
    // it goes it ends the functions a controller still runs (a probe, a homing) with their
    // reports: nothing hears a link that is going.
    QObject::disconnect(&m_link, nullptr, nullptr, nullptr);
    qCDebug(lcDevice) << "~~driver";
    m_ownDescriptor.reset();
}

// ---------------------------------------------------------------- configuration

void Driverx::emitAllValues()
{
    m_axesManager.emitAllValues();
    m_modules.emitAllValues();
    m_emergency->emitAllValues();
    m_fro->emitAllValues();
    m_sro->emitAllValues();
    m_thc->emitAllValues();
    m_psupply->emitAllValues();
    m_spindle.emitAllValues();
    m_coolant.emitAllValues();
}

ConfigList *Driverx::getConfig()
{
    ReadGuard guard(this);
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_axesManager.getConfig());
    node->addChild(m_modules.getConfig());
    node->addChild(m_link.getConfig());
    node->addChild(m_emergency->getConfig());
    node->addChild(m_fro->getConfig());
    node->addChild(m_sro->getConfig());
    node->addChild(m_thc->getConfig());
    node->addChild(m_psupply->getConfig());
    node->addChild(m_spindle.getConfig());
    node->addChild(m_coolant.getConfig());
    return node;
}

void Driverx::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_axesManager.setConfig(node);
        m_modules.setConfig(node);
        m_link.setConfig(node);
        m_emergency->setConfig(node);
        m_fro->setConfig(node);
        m_sro->setConfig(node);
        m_thc->setConfig(node);
        m_psupply->setConfig(node);
        m_spindle.setConfig(node);
        m_coolant.setConfig(node);
        m_probeProtectionEnable.store(m_emergency->isProbeProtectionEnable());
    }
    updateAxesSnapshot();
}

// ---------------------------------------------------------------- link settings

void Driverx::configureLinkDiscovery(const ControllerDiscoverySettings &settings, int discoverTimeoutMs)
{
    HardwareConnector *link = &m_link;
    const auto apply = [link, settings, discoverTimeoutMs] {
        link->setDiscoverySettings(settings);
        if (UdpClient *client = link->getUdpClient())
            client->setDiscoverTimeout(static_cast<unsigned int>(discoverTimeoutMs));
    };
    if (link->thread() == QThread::currentThread())
        apply();
    else
        QMetaObject::invokeMethod(link, apply, Qt::BlockingQueuedConnection);
}

void Driverx::cleanupLink()
{
    QThread *linkThread = m_link.thread();
    if (linkThread != QThread::currentThread() && linkThread && linkThread->isRunning())
        QMetaObject::invokeMethod(&m_link, &HardwareConnector::cleanup_SLOT, Qt::BlockingQueuedConnection);
}

bool Driverx::stopLink(int waitMs)
{
    QThread *linkThread = m_link.getThread();
    if (!linkThread)
        return true;
    bool inTime = true;
    if (m_link.thread() == linkThread && linkThread->isRunning()) {
        HardwareConnector *link = &m_link;
        inTime = runInObjectThread(
                link, [link] { link->cleanup_SLOT(); }, waitMs);
    }
    if (m_link.thread() == linkThread) {
        // Ended under the link, its thread would leave every later call into it waiting.
        qCCritical(lcDevice) << Q_FUNC_INFO << "the link did not leave its thread in time; its thread is left running";
        return false;
    }
    linkThread->quit();
    if (!linkThread->wait(static_cast<unsigned long>(waitMs))) {
        qCCritical(lcDevice) << Q_FUNC_INFO << "\"HardwareConnector_thread\" did not end in time";
        inTime = false;
    }
    return inTime;
}

// ---------------------------------------------------------------- axes snapshot for the link

void Driverx::updateAxesSnapshot()
{
    const Axes *axes = m_axesManager.getAxes();
    const int n = axes->getAxesCount();
    QVector<double> positions(n, 0.0);
    QVector<double> velocities(n, 0.0);
    bool reported = true;
    for (int i = 0; i < n; ++i) {
        const QList<MotionKitDescriptor> kits = axes->getAxisMotionKits(i);
        if (kits.isEmpty())
            continue;
        const MotionKitDescriptor &master = kits.first();
        positions[i] = m_modules.getMotionKitRefPosition(master);
        velocities[i] = m_modules.getMotionKitRefVelocity(master);
        // A kit the controller does not have is never reported: its 0 is all there is.
        const bool exists = master.mkNr >= 0 && master.mkNr < m_modules.getModuleMotionKitsNr(master.module);
        if (exists && !m_reportedKits.contains(master))
            reported = false;
    }
    QMutexLocker lock(&m_snapshotMutex);
    m_snapshotReported = reported;
    m_snapshotPositions = positions;
    m_snapshotVelocities = velocities;
}

QVector<double> Driverx::getAxesMasterKitRefPositions() const
{
    QMutexLocker lock(&m_snapshotMutex);
    return m_snapshotPositions;
}

PositionReport Driverx::getPositionReport() const
{
    QMutexLocker lock(&m_snapshotMutex);
    return m_positionReport;
}

QVector<double> Driverx::getAxesMasterKitRefVelocities() const
{
    QMutexLocker lock(&m_snapshotMutex);
    return m_snapshotVelocities;
}

bool Driverx::areAxesRefPositionsReported() const
{
    QMutexLocker lock(&m_snapshotMutex);
    return m_snapshotReported;
}

int Driverx::getAxesSnapshotCount() const
{
    QMutexLocker lock(&m_snapshotMutex);
    return m_snapshotPositions.size();
}

// ---------------------------------------------------------------- read accessors

bool Driverx::isIOPinUsedBySignal(const IOPinDescriptor &pin) const
{
    ReadGuard guard(this);
    return m_modules.isIOPinInUse(pin) || m_axesManager.isIOPinInUse(pin) || m_emergency->isIOPinInUse(pin)
           || m_fro->isIOPinInUse(&pin) || m_sro->isIOPinInUse(&pin) || m_thc->isIOPinInUse(&pin)
           || m_psupply->isIOPinUsed(pin) || m_spindle.isIOPinUsed(pin) || m_coolant.isIOPinInUse(pin);
}

QList<MotionKitDescriptor> Driverx::getAxisMotionKits(int axis) const
{
    ReadGuard guard(this);
    return m_axesManager.getAxes()->getAxisMotionKits(axis);
}

ZerbinDescriptor Driverx::getDeviceDescriptor() const
{
    return plainDescriptor(m_link.getConnectedDevice());
}

QString Driverx::getCtrlFmwDateTime() const
{
    return controllerPlainText(m_link.getFmwDateTime(), 32);
}

ZerbinDescriptor Driverx::getTargetDeviceDescriptor() const
{
    ReadGuard guard(this);
    return plainDescriptor(m_target);
}

QList<ZerbinDescriptor> Driverx::getDiscoveredDevList() const
{
    QList<ZerbinDescriptor> list;
    for (const ZerbinDescriptor &d : m_link.getDiscoveredDevices())
        list.append(plainDescriptor(d));
    qCDebug(lcDevice) << "dev count:" << list.size();
    return list;
}

IOPinVal Driverx::getIOPinRawValue(const IOPinDescriptor &pin) const
{
    ReadGuard guard(this);
    return m_modules.getIOPinValue(pin);
}

float Driverx::getIOPinValue(const IOPinDescriptor &pin) const
{
    const IOPinVal v = getIOPinRawValue(pin);
    return pin.port.portType == DigitalPort ? static_cast<float>(v.toInt()) : v.toFloat();
}

QList<IOPinDescriptor> Driverx::getModulesIOPins() const
{
    ReadGuard guard(this);
    QList<IOPinDescriptor> list;
    for (const IOPinDescriptor *d : m_modules.getIOPinsDescriptors())
        list.append(*d);
    return list;
}

int Driverx::getIOPortPinsNr(const IOPortDescriptor &port) const
{
    ReadGuard guard(this);
    return m_modules.getIOPortPinsNr(port);
}

QList<IOPortDescriptor> Driverx::getAllIOPortsDescriptors() const
{
    ReadGuard guard(this);
    QList<IOPortDescriptor> list;
    for (const IOPortDescriptor *d : m_modules.getIOPortsDescriptors())
        list.append(*d);
    return list;
}

QList<IOSignal *> Driverx::getAllIOSignals() const
{
    return m_modules.getIOSignals() + m_axesManager.getIOSignals() + m_emergency->getIOSignals()
           + m_fro->getAllSignals() + m_sro->getAllSignals() + m_psupply->getIOSignals() + m_spindle.getIOSignals()
           + m_coolant.getIOSignals() + m_thc->getAllSignals();
}

QList<IOSignalInfo> Driverx::getAllIOSignalInfos() const
{
    ReadGuard guard(this);
    QList<IOSignalInfo> list;
    for (const IOSignal *s : getAllIOSignals())
        list.append(IOSignalInfo(s));
    return list;
}

#define KESTRIN_SIGNAL_INFO(Name, Expression) \
    IOSignalInfo Driverx::Name() const \
    { \
        ReadGuard guard(this); \
        return IOSignalInfo(Expression); \
    }
KESTRIN_SIGNAL_INFO(getEStopIOSignal, m_emergency->getEStopIOSignal())
KESTRIN_SIGNAL_INFO(getFloodIOSignal, m_coolant.getFloodIOSignal())
KESTRIN_SIGNAL_INFO(getMistIOSignal, m_coolant.getMistIOSignal())
KESTRIN_SIGNAL_INFO(getLaserAnalogOutIOSignal, m_axesManager.getLaserAnalogOutSignal())
KESTRIN_SIGNAL_INFO(getSpindleCwIOSignal, m_spindle.getCwIOSignal())
KESTRIN_SIGNAL_INFO(getSpindleCcwIOSignal, m_spindle.getCcwIOSignal())
KESTRIN_SIGNAL_INFO(getSpindleAOSignal, m_spindle.getAOSignal())
#undef KESTRIN_SIGNAL_INFO

ModEncChannelCfg Driverx::getModuleEncoderChannelCfg(const ModuleDescriptor &module, int channel) const
{
    ReadGuard guard(this);
    return m_modules.getModuleEncoderChannelCfg(module, channel);
}

int Driverx::getModuleEncoderChannelsNr(const ModuleDescriptor &module) const
{
    ReadGuard guard(this);
    return m_modules.getModuleEncoderChannelsNr(module);
}

int Driverx::getModuleMotionKitsNr(const ModuleDescriptor &module) const
{
    ReadGuard guard(this);
    return m_modules.getModuleMotionKitsNr(module);
}

QList<ModuleDescriptor> Driverx::getModulesDescriptors() const
{
    ReadGuard guard(this);
    QList<ModuleDescriptor> list;
    for (const ModuleDescriptor *d : m_modules.getModulesDescriptors())
        list.append(*d);
    return list;
}

QList<MotionKitDescriptor> Driverx::getMotionKitsDescriptors() const
{
    ReadGuard guard(this);
    QList<MotionKitDescriptor> list;
    for (const MotionKitDescriptor *d : m_modules.getMotionKitsDescriptors())
        list.append(*d);
    return list;
}

SysModuleState Driverx::getModuleState(const ModuleDescriptor &module) const
{
    ReadGuard guard(this);
    return m_modules.getModuleState(module);
}

uint16_t Driverx::getModuleFmwVersion(const ModuleDescriptor &module) const
{
    ReadGuard guard(this);
    return m_modules.getModuleFmwVersion(module);
}

#define KESTRIN_DRIVER_KIT_GETTER(Type, Name) \
    Type Driverx::getMotionKit##Name(const MotionKitDescriptor &kit) const \
    { \
        ReadGuard guard(this); \
        return m_modules.getMotionKit##Name(kit); \
    }
KESTRIN_DRIVER_KIT_GETTER(double, AccelLimit)
KESTRIN_DRIVER_KIT_GETTER(double, JerkLimit)
KESTRIN_DRIVER_KIT_GETTER(double, VelocityLimit)
KESTRIN_DRIVER_KIT_GETTER(double, StepsPerUnit)
KESTRIN_DRIVER_KIT_GETTER(double, SlaveCorrection)
KESTRIN_DRIVER_KIT_GETTER(double, StepsBetweenIndexes)
KESTRIN_DRIVER_KIT_GETTER(double, HomeSurroundIndexForbiden)
KESTRIN_DRIVER_KIT_GETTER(double, HomeSurroundIndexWarning)
KESTRIN_DRIVER_KIT_GETTER(double, FdbPosition)
KESTRIN_DRIVER_KIT_GETTER(double, BacklashAmount)
KESTRIN_DRIVER_KIT_GETTER(double, OutZeroOffset)
KESTRIN_DRIVER_KIT_GETTER(double, VirtHomeSwPos)
KESTRIN_DRIVER_KIT_GETTER(double, VirtLimitPlusSwPos)
KESTRIN_DRIVER_KIT_GETTER(double, VirtLimitMinusSwPos)
KESTRIN_DRIVER_KIT_GETTER(int, Direction)
KESTRIN_DRIVER_KIT_GETTER(int, EncoderDirection)
KESTRIN_DRIVER_KIT_GETTER(int, EnableDelay)
KESTRIN_DRIVER_KIT_GETTER(int, ResetDuration)
KESTRIN_DRIVER_KIT_GETTER(uint32_t, HomeOffToIndex)
KESTRIN_DRIVER_KIT_GETTER(bool, StepPolarNeg)
KESTRIN_DRIVER_KIT_GETTER(PIDRegSettings, PidSettings)
KESTRIN_DRIVER_KIT_GETTER(FeedbackType, FeedbackType)
#undef KESTRIN_DRIVER_KIT_GETTER

QList<MotionKitDescriptor> Driverx::getFreeMotionKits() const
{
    ReadGuard guard(this);
    return m_axesManager.getFreeMotionKits();
}

QVector<double> Driverx::getProbingEndPosition() const
{
    return m_axesManager.getProbingPosition();
}

int Driverx::getAxesCount() const
{
    ReadGuard guard(this);
    return m_axesManager.getAxesCount();
}

double Driverx::getAxisVelocityLimit(int axis) const
{
    ReadGuard guard(this);
    return m_axesManager.getAxisVelocityLimit(axis);
}

double Driverx::getAxisAccelLimit(int axis) const
{
    ReadGuard guard(this);
    return m_axesManager.getAxisAccelLimit(axis);
}

double Driverx::getAxisJerkLimit(int axis) const
{
    ReadGuard guard(this);
    return m_axesManager.getAxisJerkLimit(axis);
}

bool Driverx::checkProbeInput(int axisCount, int probeIndex) const
{
    ReadGuard guard(this);
    return m_axesManager.checkProbeInput(axisCount, probeIndex);
}

UdpErrCounters Driverx::getUdpClientErr() const
{
    UdpErrCounters c;
    c.errRetryCnt = m_udpErr[0].load();
    c.errIncompleteHdrCnt = m_udpErr[1].load();
    c.errHdrCRCCnt = m_udpErr[2].load();
    c.errDataCRCCnt = m_udpErr[3].load();
    c.errTrIdMismatchCnt = m_udpErr[4].load();
    c.errTimeoutCnt = m_udpErr[5].load();
    c.errDataOrderCnt = m_udpErr[6].load();
    c.errDataSizeCnt = m_udpErr[7].load();
    return c;
}
