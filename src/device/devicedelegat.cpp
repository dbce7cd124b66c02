#include "device/devicedelegat.h"

#include <QDebug>
#include <QMutexLocker>

DeviceDelegat::DeviceDelegat(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DeviceDelegat"));
}

DeviceDelegat::~DeviceDelegat()
{
    qDebug() << "~~DeviceDelegat";
}

void DeviceDelegat::setInvalid()
{
    QMutexLocker lock(&m_mutex);
    m_valid = false;
}

bool DeviceDelegat::isConnected() const
{
    QMutexLocker lock(&m_mutex);
    // No device model is attached yet, so no connection can have finished.
    return false;
}

int DeviceDelegat::getAxesCount() const
{
    QMutexLocker lock(&m_mutex);
    return 12;
}

bool DeviceDelegat::getAxisEnable(int) const
{
    QMutexLocker lock(&m_mutex);
    return true;
}

AxisType DeviceDelegat::getAxisType(int) const
{
    QMutexLocker lock(&m_mutex);
    return axLinear;
}

DispRotAxisType DeviceDelegat::getAxisDispRotAxis(int) const
{
    return dispRotNormal;
}

bool DeviceDelegat::getAxisShortestWay(int) const
{
    return false;
}

QSharedPointer<MotionKitDescriptor> DeviceDelegat::getAxisMasterMotionKit(int) const
{
    QMutexLocker lock(&m_mutex);
    return {};
}

double DeviceDelegat::getMotionKitStepsPerUnit(const MotionKitDescriptor &) const
{
    QMutexLocker lock(&m_mutex);
    return 0.0;
}

bool DeviceDelegat::isParallelMoveOk(int) const
{
    QMutexLocker lock(&m_mutex);
    return false;
}
