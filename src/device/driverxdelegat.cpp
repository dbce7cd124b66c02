/*
 * Answers the machine model's questions about axes, IO pins, motion kits and the probe input by
 * forwarding them to one driver core. The getters share a single pattern: they test m_driver, call
 * the core when it is set and otherwise fall back to the DriverDelegat version. Nothing is cached,
 * so two reads in a row may see different states of the core. Traffic the other way is one signal,
 * linked in the constructor.
 */
#include "device/driverxdelegat.h"

#include "device/driverx.h"

// m_driver is a plain pointer that is set here once and neither deleted nor cleared by this class,
// so the core has to outlive any later call to the getters. A null driver is allowed and simply
// leaves the relay unconnected.
DriverxDelegat::DriverxDelegat(Driverx *driver) : m_driver(driver)
{
    // The driver core emits in the device thread, where the delegate and every receiver live;
    // the relay therefore runs inside the emission and the pointers stay valid.
    if (m_driver)
        connect(m_driver, &Driverx::ioPinValueChanged_SIG, this, &DriverDelegat::ioPinValueChanged_SIG);
}

DriverxDelegat::~DriverxDelegat() = default;

int DriverxDelegat::getAxesCount() const
{
    return m_driver ? m_driver->getAxesSnapshotCount() : DriverDelegat::getAxesCount();
}

QVector<double> DriverxDelegat::getAxesRefPositions() const
{
    return m_driver ? m_driver->getAxesMasterKitRefPositions() : DriverDelegat::getAxesRefPositions();
}

bool DriverxDelegat::areAxesRefPositionsReported() const
{
    return m_driver ? m_driver->areAxesRefPositionsReported() : DriverDelegat::areAxesRefPositionsReported();
}

QVector<double> DriverxDelegat::getAxesRefVelocities() const
{
    return m_driver ? m_driver->getAxesMasterKitRefVelocities() : DriverDelegat::getAxesRefVelocities();
}

float DriverxDelegat::getIOPinValue(const IOPinDescriptor &pin) const
{
    return m_driver ? m_driver->getIOPinValue(pin) : DriverDelegat::getIOPinValue(pin);
}

QList<IOSignal *> DriverxDelegat::getAllIOSignals() const
{
    return m_driver ? m_driver->getAllIOSignals() : DriverDelegat::getAllIOSignals();
}

double DriverxDelegat::getMotionKitAccelLimit(const MotionKitDescriptor &kit) const
{
    return m_driver ? m_driver->getMotionKitAccelLimit(kit) : DriverDelegat::getMotionKitAccelLimit(kit);
}

double DriverxDelegat::getMotionKitJerkLimit(const MotionKitDescriptor &kit) const
{
    return m_driver ? m_driver->getMotionKitJerkLimit(kit) : DriverDelegat::getMotionKitJerkLimit(kit);
}

double DriverxDelegat::getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const
{
    return m_driver ? m_driver->getMotionKitVelocityLimit(kit) : DriverDelegat::getMotionKitVelocityLimit(kit);
}

QList<MotionKitDescriptor> DriverxDelegat::getMotionKitsDescriptors() const
{
    return m_driver ? m_driver->getMotionKitsDescriptors() : DriverDelegat::getMotionKitsDescriptors();
}

int DriverxDelegat::getProbeInputIndex() const
{
    return m_driver ? m_driver->getProbeInputIndex() : DriverDelegat::getProbeInputIndex();
}
