#pragma once

#include "config/descriptor.h"
#include "machine/axistypes.h"

#include <QSharedPointer>

// The facts about the machine's axes that the parameter store and the angle conversion read
// from the device model: how many axes, which are enabled and angular, how an angular axis is
// shown, its master motion kit and the kit's steps per unit. The machine model owns the
// interface; the device model's thread-safe facade implements it (DeviceDelegat), and the engine
// hands the facade to the parameter store (Params::setDeviceDelegat); the angle conversion takes
// it through setAngleConversionDevice. Every read is safe from any thread.
class AxisFacts
{
public:
    virtual ~AxisFacts() = default;

    virtual int getAxesCount() const = 0;
    virtual bool getAxisEnable(int axis) const = 0;
    virtual AxisType getAxisType(int axis) const = 0;
    virtual DispRotAxisType getAxisDispRotAxis(int axis) const = 0;
    virtual bool getAxisShortestWay(int axis) const = 0;
    // Null when the axis has no master kit.
    virtual QSharedPointer<MotionKitDescriptor> getAxisMasterMotionKit(int axis) const = 0;
    virtual double getMotionKitStepsPerUnit(const MotionKitDescriptor &kit) const = 0;
    // Index of the axis that uses the kit, -1 when none does.
    virtual int getAxisOfMotionKit(const MotionKitDescriptor &kit) const = 0;

protected:
    AxisFacts() = default;
    AxisFacts(const AxisFacts &) = default;
    AxisFacts &operator=(const AxisFacts &) = default;
};
