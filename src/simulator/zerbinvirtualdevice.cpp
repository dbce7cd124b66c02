/*
 * Builds a simulated controller out of a control manager, IO ports, a signal map, an axes manager
 * and spindle and coolant controllers, then passes requests on to the part that handles them. The
 * ports are built before the signal map, which is made from them, and the axes manager takes both.
 * Homing, jogging, limits and motion kits go through the axes manager, pin mapping through the
 * signal map. The constructor fills the info and capability records once and nothing here changes
 * them later. Scope selections and PID writes are only stored; a scope sample is read from the
 * motion kits at the moment of the call.
 */
#include "simulator/zerbinvirtualdevice.h"

#include "machine/ioports.h"
#include "machine/motionkits.h"
#include "simulator/zerbinaxesmanager.h"
#include "simulator/zerbinctrlmanager.h"
#include "simulator/zerbiniosignalmap.h"
#include "simulator/zerbinoutputs.h"

#include <cstring>

namespace {

// Which features each model reports, by capability byte.
const char kCapabilities[3][ZerbinVirtualDevice::CapabilitiesSize] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, // IP-K
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1}, // IP-R
        {1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0}, // IP-W
};

} // namespace

QByteArray ZerbinVirtualDevice::modelName(int type)
{
    switch (type) {
    case zrbIPK:
        return QByteArrayLiteral("virt ZERBIN/IP-K");
    case zrbIPR:
        return QByteArrayLiteral("virt ZERBIN/IP-R");
    case zrbIPW:
        return QByteArrayLiteral("virt ZERBIN/IP-W");
    default:
        return QByteArray();
    }
}

ZerbinVirtualDevice::ZerbinVirtualDevice(ZerbinType type) : m_type(type), m_module(SysModuleIP, 0)
{
    m_ctrlManager = std::make_unique<ZerbinCtrlManager>();
    m_ports = std::make_unique<IOPorts>();
    // The layout for this model is in place before the signal map and the axes manager are handed
    // the ports.
    m_ports->buildSimulatedLayout(type);
    m_signalMap = std::make_unique<ZerbinIOSignalMap>(m_ports.get());
    m_axesManager = std::make_unique<ZerbinAxesManager>(type, m_signalMap.get(), m_ports.get());
    m_spindle = std::make_unique<ZerbinSpindleController>(m_signalMap.get());
    m_coolant = std::make_unique<ZerbinCoolantController>(m_signalMap.get());
    m_moduleState = 1;

    m_deviceInfo = QByteArray(DeviceInfoSize, '\0');
    m_deviceInfo[0] = 1; // u64 1, little-endian
    // The count comes from the axes manager, so this line has to stay below its creation. Each
    // count is stored in a single byte, which holds at most 255.
    m_deviceInfo[33] = static_cast<char>(m_axesManager->getMotionKits()->getMotionKitsNr());
    m_deviceInfo[34] = 1;
    m_deviceInfo[35] = static_cast<char>(m_ports->getIOPortsNr());
    const QByteArray name = modelName(type);
    // The name field is bytes 36 to 51. Each of the three model names is exactly 16 characters, so
    // it fills the field and leaves no terminating zero; a longer name would be cut, and an
    // unknown type copies nothing.
    std::memcpy(m_deviceInfo.data() + 36, name.constData(), size_t(qMin(name.size(), 16)));
    // The oscilloscope: sample rate (f32 at 8) and the number of streams (at 68).
    const float rate = ScopeSampleRate;
    // Copies the float's four bytes in the host's order into bytes 8 to 11.
    std::memcpy(m_deviceInfo.data() + 8, &rate, sizeof rate);
    m_deviceInfo[68] = static_cast<char>(ScopeStreamsCount);
    // Has to run before the first addPidWrite, which reads the elapsed time of this clock.
    m_clock.start();

    // The type is used directly as the row of the table, so the enumerators must keep the order
    // and numbering of its three rows. A type outside the range keeps 15 zero bytes.
    m_capabilities = QByteArray(CapabilitiesSize, '\0');
    if (type >= zrbIPK && type <= zrbIPW)
        m_capabilities = QByteArray(kCapabilities[type], CapabilitiesSize);
}

ZerbinVirtualDevice::~ZerbinVirtualDevice()
{
    m_axesManager.reset();
    m_signalMap.reset();
    m_ports.reset();
    m_ctrlManager.reset();
    m_spindle.reset();
    m_coolant.reset();
}

void ZerbinVirtualDevice::cleanup()
{
    m_axesManager->stopTimers();
}

ZerbinCtrlState ZerbinVirtualDevice::getCtrlState() const
{
    return m_ctrlManager->getState();
}

int ZerbinVirtualDevice::setCtrlEnable(bool on)
{
    m_ctrlManager->setEnable(on);
    m_axesManager->setEnable(on);
    return 0;
}

Axes *ZerbinVirtualDevice::getAxes() const
{
    return m_axesManager->getAxes();
}

MotionKits *ZerbinVirtualDevice::getMotionKits() const
{
    return m_axesManager->getMotionKits();
}

ZerbinExternalTrajCtrl *ZerbinVirtualDevice::getExternalTrajCtrl() const
{
    return m_axesManager->getExternalTrajCtrl();
}

void ZerbinVirtualDevice::startHoming(int axis)
{
    m_axesManager->startHoming(axis);
}

void ZerbinVirtualDevice::stopHoming(int axis)
{
    m_axesManager->stopHoming(axis);
}

void ZerbinVirtualDevice::jogAxis(int axis, float velocity)
{
    m_axesManager->jogAxis(axis, velocity);
}

void ZerbinVirtualDevice::setAxisExternalMode(int axis, bool on)
{
    m_axesManager->setAxisExternalMode(axis, on);
}

void ZerbinVirtualDevice::setDisableAllSoftLimits(bool disable)
{
    m_axesManager->setDisableAllSoftLimits(disable);
}

int ZerbinVirtualDevice::getHomingError() const
{
    return m_axesManager->getHomingError();
}

int ZerbinVirtualDevice::getHomingErrorAxis() const
{
    return m_axesManager->getHomingErrorAxis();
}

void ZerbinVirtualDevice::clearHomingError()
{
    m_axesManager->clearHomingError();
}

bool ZerbinVirtualDevice::isLimitTripped() const
{
    return m_axesManager->isLimitTripped();
}

IOSignalDescriptor ZerbinVirtualDevice::getTrippedLimitSignal() const
{
    return m_axesManager->getTrippedLimitSignal();
}

void ZerbinVirtualDevice::clearLimitTripped()
{
    m_axesManager->clearLimitTripped();
}

bool ZerbinVirtualDevice::mapIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    return m_signalMap->mapSignal(signal, pin, inverted);
}

bool ZerbinVirtualDevice::unmapIOSignal(const IOSignalDescriptor &signal)
{
    return m_signalMap->unmapSignal(signal);
}

void ZerbinVirtualDevice::setSpindle(bool cw, bool ccw, int analog)
{
    m_spindle->setOutputs(cw ? 1 : 0, ccw ? 1 : 0, analog);
}

void ZerbinVirtualDevice::setCoolant(bool flood, bool mist)
{
    m_coolant->setOutputs(flood ? 1 : 0, mist ? 1 : 0);
}

// Missing scope and stream keys are created on first use, and a second call for the same pair
// replaces the first: setting scope 0, stream 2 twice leaves one entry.
void ZerbinVirtualDevice::setScopeStream(int scope, int stream, int source, const MotionKitDescriptor &kit)
{
    ScopeStream s;
    s.source = source;
    s.kit = kit;
    m_scopeStreams[scope][stream] = s;
}

// Returns 0 when there are no motion kits, when the kit number is negative or when the source is
// not one of those listed, so a reader can't tell these cases from a true zero.
float ZerbinVirtualDevice::scopeSample(const ScopeStream &stream) const
{
    const MotionKits *kits = getMotionKits();
    if (!kits || stream.kit.mkNr < 0)
        return 0.0f;
    switch (stream.source) {
    case sdsMKitRefVelocity:
        return float(kits->getRefVelocity(stream.kit));
    case sdsMKitFollowingError:
        return float(kits->getFollowingError(stream.kit));
    case sdsMKitRefPosition:
        return float(kits->getRefPosition(stream.kit));
    case sdsMKitOutputValue:
        // The simulated drive's command follows the reference velocity.
        return float(kits->getRefVelocity(stream.kit));
    default:
        return 0.0f;
    }
}

// Appends without looking for an earlier write to the same kit, so repeated writes all stay, in
// order of arrival. The time is in milliseconds since the device was constructed.
void ZerbinVirtualDevice::addPidWrite(const MotionKitDescriptor &kit, const PIDRegSettings &pid)
{
    PidWrite w;
    w.atMs = m_clock.elapsed();
    w.kit = kit;
    w.pid = pid;
    m_pidWrites.append(w);
}
