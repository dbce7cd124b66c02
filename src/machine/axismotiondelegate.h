#pragma once

#include "config/descriptor.h"

class IOSignal;

// What a simulated axis (Axis of the machine model) uses to move and read the motion kits of the
// controller simulator. The machine model owns the interface; the simulator implements it
// (ZerbinAxesManagerDelegate) and hands it to its axes (Axes::setDelegate). Axes of the device
// model have none and stay idle.
class AxisMotionDelegate
{
public:
    virtual ~AxisMotionDelegate() = default;

    // A homing cycle of the axis switching the soft limits off (on) or giving them back (off).
    virtual void setHomingLimitsOverride(int axis, bool on) = 0;
    virtual IOSignal *getMotionKitHomeIOSignal(const MotionKitDescriptor &kit) const = 0;
    virtual IOSignal *getMotionKitIndexIOSignal(const MotionKitDescriptor &kit) const = 0;
    virtual int getMotionKitHomeInput(const MotionKitDescriptor &kit) const = 0;
    virtual double getMotionKitJerkLimit(const MotionKitDescriptor &kit) const = 0;
    virtual double getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const = 0;
    virtual double getMotionKitSlaveCorrection(const MotionKitDescriptor &kit) const = 0;
    virtual double getMotionKitVirtHomeSwPos(const MotionKitDescriptor &kit) const = 0;
    virtual double getMotionKitRefPosition(const MotionKitDescriptor &kit) const = 0;
    virtual double getMotionKitRefVelocity(const MotionKitDescriptor &kit) const = 0;
    virtual bool isMotionKitMoveFinished(const MotionKitDescriptor &kit) const = 0;
    virtual bool isMotionKitIdle(const MotionKitDescriptor &kit) const = 0;
    virtual void moveMotionKitWithVelocity(const MotionKitDescriptor &kit, float velocity) = 0;
    virtual void moveMotionKitToPosition(const MotionKitDescriptor &kit, float position, float velocity) = 0;
    virtual void setMotionKitExtRefPosition(const MotionKitDescriptor &kit, double value) = 0;
    virtual void setMotionKitExtRefVelocity(const MotionKitDescriptor &kit, double value) = 0;
    virtual void setMotionKitExtRefAccel(const MotionKitDescriptor &kit, double value) = 0;
    virtual void setMotionKitRefPosition(const MotionKitDescriptor &kit, double value) = 0;
    virtual void setMotionKitFdbPosition(const MotionKitDescriptor &kit, double value) = 0;
    virtual void setMotionKitJerkLimit(const MotionKitDescriptor &kit, double value) = 0;
    virtual void setMotionKitExternalMode(const MotionKitDescriptor &kit, int on) = 0;
    virtual void setMotionKitPosition(const MotionKitDescriptor &kit, float position) = 0;

protected:
    AxisMotionDelegate() = default;
    AxisMotionDelegate(const AxisMotionDelegate &) = default;
    AxisMotionDelegate &operator=(const AxisMotionDelegate &) = default;
};
