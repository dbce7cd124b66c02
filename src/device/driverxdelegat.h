#pragma once

#include "machine/driverdelegat.h"

class Driverx;

// The driver core's answer to the machine model's DriverDelegat: every read goes to the driver
// core, and the core's IO pin changes are relayed as the delegate's. Without a driver core it
// answers as the base does.
class DriverxDelegat final : public DriverDelegat
{
public:
    explicit DriverxDelegat(Driverx *driver);
    ~DriverxDelegat() override;

    int getAxesCount() const override;
    QVector<double> getAxesRefPositions() const override;
    bool areAxesRefPositionsReported() const override;
    QVector<double> getAxesRefVelocities() const override;
    float getIOPinValue(const IOPinDescriptor &pin) const override;
    QList<IOSignal *> getAllIOSignals() const override;
    double getMotionKitAccelLimit(const MotionKitDescriptor &kit) const override;
    double getMotionKitJerkLimit(const MotionKitDescriptor &kit) const override;
    double getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const override;
    QList<MotionKitDescriptor> getMotionKitsDescriptors() const override;
    int getProbeInputIndex() const override;

private:
    Driverx *m_driver;
};
