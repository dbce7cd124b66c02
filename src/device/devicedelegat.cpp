/*
 * Answers reads of the device model and passes signals in both directions between the model and
 * the rest of the program. The read methods are generated from a shared list: each body locks as
 * its entry says and forwards to the Device method of the same name, or returns the entry's
 * default. Commands leave as signals, so their effect depends on what is connected to them;
 * setNativeUnits is a direct call instead. Notifications arrive through signal-to-signal
 * connections made once in the constructor that takes a Device. setInvalid stops the guarded
 * reads, while the relays, the commands and the other reads carry on.
 */
#include "device/devicedelegat.h"

#include "machine/iosignalmanager.h"

#include "device/device.h"
#include "device/devicelogging.h"

#include <mutex>

// Leaves m_device null and makes no connections. m_valid is still true here, so it is the null
// pointer that makes validLocked fail: getAxesCount then answers 12, getAxisEnable true and
// getAxisRefPosition 0.0.
DeviceDelegat::DeviceDelegat(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DeviceDelegat"));
}

// The Device becomes the QObject parent, so it deletes the facade, and Qt requires both to belong
// to the same thread at this point. The device must not be null, because createConnections
// connects to its signals.
DeviceDelegat::DeviceDelegat(Device *device) : QObject(device), m_device(device)
{
    setObjectName(QStringLiteral("DeviceDelegat"));
    m_valid = true;
    // Needs m_device, which the initializer list has already set. Whatever the Device emitted
    // before this call does not reach the facade's listeners.
    createConnections();
}

// When the Device deletes its children, its own part has already been destroyed, so nothing here
// may use m_device. The QObject base class removes the connections.
DeviceDelegat::~DeviceDelegat()
{
    qCDebug(lcDevice) << "~~DeviceDelegat";
}

// Waits for a guarded read running in another thread, since that read holds the same mutex until
// it has its result. Guarded reads that start afterwards return their defaults, for example
// zcsDisabled from getCtrlState. Locked and unlocked reads do not look at the flag and still reach
// the device.
void DeviceDelegat::setInvalid()
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    m_valid = false;
}

// The caller must hold m_mutex, so that m_valid cannot change between this test and the read that
// relies on it. The mutex is not taken here; isConnected and the guarded reads take it first.
bool DeviceDelegat::validLocked() const
{
    // The order matters: the null test has to come before the call through the pointer.
    return m_valid && m_device && m_device->isConnected();
}

// Reports false after setInvalid even if the device itself is still connected. The answer is a
// snapshot that can be outdated once the lock is released, which is why the guarded reads repeat
// the test under their own lock instead of relying on an earlier call to this one.
bool DeviceDelegat::isConnected() const
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    return validLocked();
}

// Makes no validity test, so the units can be set while no controller is connected; getNativeUnits
// reads them back under the same condition. The call runs in the caller's thread, unlike the
// commands below, where the connection decides the thread.
void DeviceDelegat::setNativeUnits(UnitType units)
{
    // The device announces the change at once, and a listener in this thread takes the parameter
    // store's lock, whose holders ask this facade for counts: the call runs outside the facade's
    // lock so the two locks are never taken in both orders. The device is set once, at
    // construction, and owns the facade.
    if (m_device)
        m_device->setNativeUnits(units);
}

// Only the pointer travels with the signal, also over a queued connection. The list is neither
// copied nor deleted here, so it must stay alive until the receiver has finished with it.
void DeviceDelegat::executePoints(QList<AxesTrajPoint> *points)
{
    Q_EMIT executePoints_SIG(points);
}

// The axis index is passed on without a range check, and the signal goes out even while the facade
// is not valid. Any refusal is up to the receiver.
void DeviceDelegat::startHomingAxis(int axis)
{
    Q_EMIT startHomingAxis_SIG(axis);
}

// The new value is not stored in the facade. getProbingVelocity asks the device, so it can still
// give the old velocity until the receiver has handled the signal.
void DeviceDelegat::setProbingVelocity(double velocity)
{
    Q_EMIT setProbingVelocity_SIG(velocity);
}

// Gives the caller no result. Changes of pin values are reported separately, through
// ioPinValueChanged_SIG.
void DeviceDelegat::setIOValue(IOPinDescriptor pin, IOPinVal value)
{
    Q_EMIT setIOValue_SIG(pin, value);
}

// Hooks the manager to three facade signals that createConnections feeds from the Device. A null
// manager is ignored, and calling again with the same manager adds nothing. Qt drops the
// connections when either object is destroyed.
void DeviceDelegat::connectIoNotifications(IoSignalManager *manager)
{
    if (!manager)
        return;
    // Without UniqueConnection a second call would make the manager handle each change twice. The
    // flag is used without a connection type, so Qt still chooses direct or queued delivery from
    // the threads involved.
    connect(this, &DeviceDelegat::ioSignalChanged_SIG, manager, &IoSignalManager::ioSignalChanged_SLOT,
            Qt::UniqueConnection);
    connect(this, &DeviceDelegat::ioSignalReset_SIG, manager, &IoSignalManager::ioSignalReset_SLOT,
            Qt::UniqueConnection);
    connect(this, &DeviceDelegat::ioPinValueChanged_SIG, manager, &IoSignalManager::ioPinValueChanged_SLOT,
            Qt::UniqueConnection);
}

// Searches the axes in rising order and stops at the first match, so a kit listed under two axes
// gives the lower index. While the facade is not valid, getAxesCount answers 12 and each kit list
// is empty, so twelve passes find nothing and the result is -1. Both reads are virtual, so the
// search also works on the answers of a derived class.
int DeviceDelegat::getAxisOfMotionKit(const MotionKitDescriptor &kit) const
{
    for (int i = 0; i < getAxesCount(); ++i) {
        // The list is a copy that remains usable after the read has released its locks. Being
        // const, it is not detached by the range loop, which would duplicate shared QList data.
        const auto kits = getAxisMotionKits(i);
        for (const MotionKitDescriptor &k : kits) {
            if (k == kit)
                return i;
        }
    }
    return -1;
}

// The validity test comes before getDriver, so a null device is never dereferenced. The guard is
// declared after the facade lock and is therefore released first, and the return value is built
// while both are held. For example, getAxisType(2) gives axLinear while not valid, and otherwise
// the result of m_device->getAxisType(2). The args parameter brings its own parentheses, so the
// name and args side by side form the call.
#define KESTRIN_FACADE_READ_GUARDED(Type, name, params, args, deflt) \
    Type DeviceDelegat::name params const \
    { \
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex); \
        if (!validLocked()) \
            return deflt; \
        Driverx::ReadGuard guard(m_device->getDriver()); \
        return m_device->name args; \
    }
// The default is used only when there is no device at all. With a device but no connection the
// read still goes through: getNativeUnits then gives the units the device holds, not the listed
// UNITS_MM.
#define KESTRIN_FACADE_READ_LOCKED(Type, name, params, args, deflt) \
    Type DeviceDelegat::name params const \
    { \
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex); \
        if (!m_device) \
            return deflt; \
        Driverx::ReadGuard guard(m_device->getDriver()); \
        return m_device->name args; \
    }
// Does not wait for a thread that holds the facade mutex, though it can still wait for the model
// lock. Reading m_device without the mutex relies on the pointer being set at construction and not
// changed afterwards. setInvalid neither stops these reads nor waits for them.
#define KESTRIN_FACADE_READ_UNLOCKED(Type, name, params, args, deflt) \
    Type DeviceDelegat::name params const \
    { \
        if (!m_device) \
            return deflt; \
        Driverx::ReadGuard guard(m_device->getDriver()); \
        return m_device->name args; \
    }
// Pastes the access word onto the macro name, so GUARDED selects KESTRIN_FACADE_READ_GUARDED; a
// word without such a macro does not compile. The body argument is dropped, because the expression
// in it belongs to the device object.
#define KESTRIN_FACADE_DEFINE_READ(access, Type, name, params, args, deflt, body) \
    KESTRIN_FACADE_READ_##access(Type, name, params, args, deflt)
// Defines the read methods the header declares from the same two lists, so a new entry needs no
// edit here. The entry for getAxesCount, for instance, becomes a const method with no parameters
// that returns 12 while not valid. The helper macros must stay defined up to this line, since they
// are expanded here and not where the list is written.
KESTRIN_DEVICE_READS(KESTRIN_FACADE_DEFINE_READ)
#undef KESTRIN_FACADE_DEFINE_READ
#undef KESTRIN_FACADE_READ_GUARDED
#undef KESTRIN_FACADE_READ_LOCKED
#undef KESTRIN_FACADE_READ_UNLOCKED

void DeviceDelegat::disableAllSoftLimits_SLOT(bool disable)
{
    // Emits the Device's signal, not the facade's signal of the same name, so connecting the
    // facade's signal to this slot causes no loop. Without a device the request is dropped.
    if (m_device)
        Q_EMIT m_device->disableAllSoftLimits_SIG(disable);
}

void DeviceDelegat::setSroValue_SLOT(int percent)
{
    // The percentage is forwarded as it comes, with no comparison against getSroMax here.
    if (m_device)
        Q_EMIT m_device->setSroValue_SIG(percent);
}

// Must run only once for each facade: these connections are not marked unique, so a second run
// would deliver each notification twice. Parent and child share a thread, so what the Device emits
// in that thread passes through at once, and what it emits from another thread is queued.
void DeviceDelegat::createConnections()
{
    using D = Device;
    using F = DeviceDelegat;
    // The relay macro below refers to d, D and F by name, so renaming one of them means changing
    // the macro too.
    Device *d = m_device;
    // One reference report reaches the facade under both of its names, the second name first.
    connect(d, &D::axisRefPositionChanged_SIG, this, &F::axisPositionChanged_SIG);
    // Qt serves the connections of a signal in the order they were made. These two must stay ahead
    // of the list, which also contains axisRefPositionChanged_SIG and axisRefVelocityChanged_SIG.
    // A new reference position for axis 2 thus raises axisPositionChanged_SIG first and
    // axisRefPositionChanged_SIG second.
    connect(d, &D::axisRefVelocityChanged_SIG, this, &F::axisVelocityChanged_SIG);
// Expands to a whole statement including the semicolon, because list entries follow each other
// without separators. The parameter list is not used: the compiler compares the two signals'
// arguments through the member pointers. This works only for names that are not overloaded in
// either class.
#define KESTRIN_FACADE_RELAY(name, params) connect(d, &D::name, this, &F::name);
    // An entry added to one of these three lists is relayed without further work here. The signals
    // connected by hand around them have different names, need an overload chosen or are not in
    // these lists.
    KESTRIN_DEVICE_NOTIFICATIONS(KESTRIN_FACADE_RELAY)
    KESTRIN_DEVICE_SLOT_NOTIFICATIONS(KESTRIN_FACADE_RELAY)
    KESTRIN_MPG_NOTIFICATIONS(KESTRIN_FACADE_RELAY)
#undef KESTRIN_FACADE_RELAY
    connect(d, &D::cleanup_SIG, this, &F::cleanup_SIG);
    // This is how listeners learn of a change made through setNativeUnits; the facade keeps no
    // copy of the units.
    connect(d, &D::nativeUnitsChanged_SIG, this, &F::nativeUnitsChanged_SIG);
    // qOverload picks the variant with a single IOPinDescVal, the type the facade's signal
    // carries. The plain address of an overloaded signal would be ambiguous, so this relay cannot
    // come from the macro.
    connect(d, qOverload<IOPinDescVal>(&D::ioPinValueChanged_SIG), this, &F::ioPinValueChanged_SIG);
    // The two names differ in the case of one letter, PSupply in the Device and PSUpply in the
    // facade, so a macro that uses one name for both sides cannot make this connection.
    connect(d, &D::emcyPSupplyFault_SIG, this, &F::emcyPSUpplyFault_SIG);
}
