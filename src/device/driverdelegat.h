#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"

#include <QList>
#include <QObject>
#include <QVector>

class Driverx;
class IOSignal;

// Narrow read interface of the driver core for the objects it creates and for the controller
// link: axis counts, the reference positions and velocities of the axes, motion-kit limits, IO
// pin values, the IO signals, the motion kits and the probe input index, and every IO pin change.
// It gives access to no command.
//
// The three per-axis reads are safe from any thread (the link calls them from its own); the
// others are for the objects of the device thread. The getters are virtual so that tests can
// supply the values.
class DriverDelegat : public QObject
{
    Q_OBJECT
public:
    explicit DriverDelegat(Driverx *driver = nullptr);
    ~DriverDelegat() override;

    virtual int getAxesCount() const;
    // Per axis index: the reference position of the axis's master motion kit, 0 without a kit.
    virtual QVector<double> getAxesRefPositions() const;
    // Per axis index: the reference velocity of the axis's master motion kit, 0 without a kit.
    virtual QVector<double> getAxesRefVelocities() const;
    virtual float getIOPinValue(const IOPinDescriptor &pin) const;
    virtual QList<IOSignal *> getAllIOSignals() const;
    virtual double getMotionKitAccelLimit(const MotionKitDescriptor &kit) const;
    virtual double getMotionKitJerkLimit(const MotionKitDescriptor &kit) const;
    virtual double getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const;
    virtual QList<MotionKitDescriptor> getMotionKitsDescriptors() const;
    virtual int getProbeInputIndex() const;

Q_SIGNALS:
    // Every IO pin change of the modules; the pointers are valid while the emission runs.
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);

protected:
    Driverx *m_driver;
};

Q_DECLARE_METATYPE(DriverDelegat *)
