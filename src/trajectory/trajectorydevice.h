#pragma once

#include "trajectory/axestrajpoint.h"

#include <QList>

// What the trajectory manager and the points maker need of the device model: the axes' limits,
// reference values and soft-limit switches, and three commands (send points, home an axis, set
// the probing velocity). The trajectory side owns the interface; the device model's thread-safe
// facade implements it (DeviceDelegat: the commands emit its signals of the same name with
// "_SIG") and reaches the trajectory side through TrajectoryEngine::getDeviceDelegat.
class TrajectoryDevice
{
public:
    virtual ~TrajectoryDevice() = default;

    virtual bool getAxisEnable(int axis) const = 0;
    virtual bool getAxisPosLimitEnable(int axis) const = 0;
    virtual double getAxisPosLimitPlus(int axis) const = 0;
    virtual double getAxisPosLimitMinus(int axis) const = 0;
    virtual double getAxisRefPosition(int axis) const = 0;
    virtual double getAxisRefVelocity(int axis) const = 0;
    // The reference positions are the controller's: it has reported every axis's drive on this
    // connection (false while none is connected). Before that they are no position at all.
    virtual bool areAxesRefPositionsReported() const = 0;
    virtual double getAxisVelocityLimit(int axis) const = 0;
    virtual double getAxisAccelLimit(int axis) const = 0;
    virtual double getAxisJerkLimit(int axis) const = 0;
    virtual bool getDisableAllSoftLimits() const = 0;

    // The points are taken by the receiver; see DeviceDelegat::executePoints_SIG.
    virtual void executePoints(QList<AxesTrajPoint> *points) = 0;
    virtual void startHomingAxis(int axis) = 0;
    virtual void setProbingVelocity(double velocity) = 0;

protected:
    TrajectoryDevice() = default;
    TrajectoryDevice(const TrajectoryDevice &) = default;
    TrajectoryDevice &operator=(const TrajectoryDevice &) = default;
};
