#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"

#include <QList>
#include <QObject>
#include <QVector>

class IOSignal;

// Narrow read interface of the driver core for the objects it creates and for the controller
// link: axis counts, the reference positions and velocities of the axes, motion-kit limits, IO
// pin values, the IO signals, the motion kits and the probe input index, and every IO pin change.
// It gives access to no command.
//
// The machine model owns the interface, so the axes manager, the override controls, the
// controller-run functions, the torch height control and the link read the driver through it
// without depending on the device model; the device model implements it over its driver core
// (DriverxDelegat, device/driverxdelegat.h). This base answers every read as a driver without
// axes, kits or pins would: 0, empty lists, positions and velocities of 0.
//
// The three per-axis reads and whether the positions are reported are safe from any thread (the
// link calls them from its own); the others are for the objects of the device thread. The getters
// are virtual so that tests can supply the values.
class DriverDelegat : public QObject
{
    Q_OBJECT
public:
    DriverDelegat();
    ~DriverDelegat() override;

    virtual int getAxesCount() const;
    // Per axis index: the reference position of the axis's master motion kit, 0 without a kit.
    virtual QVector<double> getAxesRefPositions() const;
    // The positions above are the controller's: every axis's master motion kit has been reported
    // on this connection (this base, with no kits, always is).
    virtual bool areAxesRefPositionsReported() const;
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
};

Q_DECLARE_METATYPE(DriverDelegat *)
