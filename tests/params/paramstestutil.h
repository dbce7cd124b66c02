#pragma once

#include "config/descriptor.h"
#include "device/devicedelegat.h"

#include <QHash>

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <limits>
#include <ostream>

namespace paramstest {

// The widest limit a parameter takes: its default range is -kMaxLimit to kMaxLimit.
constexpr double kMaxLimit = std::numeric_limits<double>::max();

// Collects the text of every message logged while it lives (and keeps them off the console).
class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    QStringList messages() const;
    bool contains(const QString &part) const;
    void clear();

private:
    QtMessageHandler m_previous;
};

// A device facade with fixed axis facts: six linear axes unless told otherwise.
class FakeDevice : public DeviceDelegat
{
public:
    int axes = 6;
    QVector<AxisType> types = QVector<AxisType>(12, axLinear);
    QVector<bool> enabled = QVector<bool>(12, true);
    QVector<bool> shortestWay = QVector<bool>(12, false);
    QVector<DispRotAxisType> dispRot = QVector<DispRotAxisType>(12, dispRotNormal);
    // Master motion kit of an axis, by its steps per unit; axes not listed have no kit.
    QHash<int, double> kitStepsPerUnit;

    bool isConnected() const override { return true; }
    int getAxesCount() const override { return axes; }
    bool getAxisEnable(int axis) const override { return enabled.value(axis); }
    AxisType getAxisType(int axis) const override { return types.value(axis); }
    DispRotAxisType getAxisDispRotAxis(int axis) const override { return dispRot.value(axis); }
    bool getAxisShortestWay(int axis) const override { return shortestWay.value(axis); }
    QSharedPointer<MotionKitDescriptor> getAxisMasterMotionKit(int axis) const override
    {
        if (!kitStepsPerUnit.contains(axis))
            return {};
        return QSharedPointer<MotionKitDescriptor>::create(ModuleDescriptor(SysModuleDRV, 0), axis);
    }
    double getMotionKitStepsPerUnit(const MotionKitDescriptor &kit) const override
    {
        return kitStepsPerUnit.value(kit.mkNr);
    }
};

} // namespace paramstest
