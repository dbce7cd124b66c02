#pragma once

#include "machine/axistypes.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>

class MotionKitDescriptor;

// The thread-safe facade through which the rest of the program reads the device model. Guarded
// reads take the facade's recursive mutex and return a fixed default while the facade is not
// valid or no controller is connected.
//
// This is the part of the facade the parameter store needs; the device model fills in the
// reads (and the rest of the facade) when it is attached. The reads are virtual so that code
// which depends only on these facts can be exercised with a stand-in.
class DeviceDelegat : public QObject
{
    Q_OBJECT
public:
    explicit DeviceDelegat(QObject *parent = nullptr);
    ~DeviceDelegat() override;

    // Ends validity for good: from then on every guarded read returns its default.
    void setInvalid();

    // Valid facade and a finished connection to a controller.
    virtual bool isConnected() const;

    // Number of axes; 12 while not connected.
    virtual int getAxesCount() const;
    // Axis enable flag; true while not connected.
    virtual bool getAxisEnable(int axis) const;
    // Axis type; linear while not connected.
    virtual AxisType getAxisType(int axis) const;
    // Display mode of a rotary axis.
    virtual DispRotAxisType getAxisDispRotAxis(int axis) const;
    // A rotary axis moved in rapid takes the shorter way round; false outside the axis list.
    virtual bool getAxisShortestWay(int axis) const;
    // Copy of the axis's first (master) motion kit; null when the axis has none or while not
    // connected.
    virtual QSharedPointer<MotionKitDescriptor> getAxisMasterMotionKit(int axis) const;
    // Steps per unit of travel of a motion kit (per degree on an angular axis); 0 while not
    // connected.
    virtual double getMotionKitStepsPerUnit(const MotionKitDescriptor &kit) const;
    // Success flag of the axis's last completed parallel move; false while not connected and
    // for an axis outside the axis list.
    virtual bool isParallelMoveOk(int axis) const;

protected:
    mutable QRecursiveMutex m_mutex;
    bool m_valid = true;
};
