/*
 * Supplies the neutral answers of a driver with nothing attached, so an implementation overrides
 * just the reads it can serve. The reads hold no state, and the two per-axis vectors take their
 * length from the axis count.
 */
#include "machine/driverdelegat.h"

DriverDelegat::DriverDelegat() : QObject(nullptr)
{
    setObjectName(QStringLiteral("DriverDelegat"));
}

DriverDelegat::~DriverDelegat() = default;

int DriverDelegat::getAxesCount() const
{
    return 0;
}

QVector<double> DriverDelegat::getAxesRefPositions() const
{
    // The count comes through the virtual call, so a subclass that overrides only getAxesCount()
    // to return 3 gets three zeros here.
    return QVector<double>(getAxesCount(), 0.0);
}

bool DriverDelegat::areAxesRefPositionsReported() const
{
    // With no axis to wait for, a caller that waits for reported positions is not held up.
    return true;
}

QVector<double> DriverDelegat::getAxesRefVelocities() const
{
    return QVector<double>(getAxesCount(), 0.0);
}

float DriverDelegat::getIOPinValue(const IOPinDescriptor &pin) const
{
    return 0.0f;
}

QList<IOSignal *> DriverDelegat::getAllIOSignals() const
{
    return QList<IOSignal *>();
}

double DriverDelegat::getMotionKitAccelLimit(const MotionKitDescriptor &kit) const
{
    return 0.0;
}

double DriverDelegat::getMotionKitJerkLimit(const MotionKitDescriptor &kit) const
{
    return 0.0;
}

double DriverDelegat::getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const
{
    return 0.0;
}

QList<MotionKitDescriptor> DriverDelegat::getMotionKitsDescriptors() const
{
    return QList<MotionKitDescriptor>();
}

int DriverDelegat::getProbeInputIndex() const
{
    return 0;
}
