#include "device/driverdelegat.h"

#include "device/driverx.h"

DriverDelegat::DriverDelegat(Driverx *driver) : QObject(nullptr), m_driver(driver)
{
    setObjectName(QStringLiteral("DriverDelegat"));
    // The driver core emits in the device thread, where the delegate and every receiver live;
    // the relay therefore runs inside the emission and the pointers stay valid.
    if (m_driver)
        connect(m_driver, &Driverx::ioPinValueChanged_SIG, this, &DriverDelegat::ioPinValueChanged_SIG);
}

DriverDelegat::~DriverDelegat() = default;

int DriverDelegat::getAxesCount() const
{
    return m_driver ? m_driver->getAxesSnapshotCount() : 0;
}

QVector<double> DriverDelegat::getAxesRefPositions() const
{
    return m_driver ? m_driver->getAxesMasterKitRefPositions() : QVector<double>(getAxesCount(), 0.0);
}

QVector<double> DriverDelegat::getAxesRefVelocities() const
{
    return m_driver ? m_driver->getAxesMasterKitRefVelocities() : QVector<double>(getAxesCount(), 0.0);
}

float DriverDelegat::getIOPinValue(const IOPinDescriptor &pin) const
{
    return m_driver ? m_driver->getIOPinValue(pin) : 0.0f;
}

QList<IOSignal *> DriverDelegat::getAllIOSignals() const
{
    return m_driver ? m_driver->getAllIOSignals() : QList<IOSignal *>();
}

double DriverDelegat::getMotionKitAccelLimit(const MotionKitDescriptor &kit) const
{
    return m_driver ? m_driver->getMotionKitAccelLimit(kit) : 0.0;
}

double DriverDelegat::getMotionKitJerkLimit(const MotionKitDescriptor &kit) const
{
    return m_driver ? m_driver->getMotionKitJerkLimit(kit) : 0.0;
}

double DriverDelegat::getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const
{
    return m_driver ? m_driver->getMotionKitVelocityLimit(kit) : 0.0;
}

QList<MotionKitDescriptor> DriverDelegat::getMotionKitsDescriptors() const
{
    return m_driver ? m_driver->getMotionKitsDescriptors() : QList<MotionKitDescriptor>();
}

int DriverDelegat::getProbeInputIndex() const
{
    return m_driver ? m_driver->getProbeInputIndex() : 0;
}
