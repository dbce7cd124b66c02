#pragma once

#include <QObject>
#include <QVector>

class Driverx;

// Narrow read interface of the driver core for the objects it creates and for the controller
// link: axis counts and the reference positions and velocities of the axes. It gives access to
// no command. The getters are virtual so the driver core (and tests) can supply the values.
class DriverDelegat : public QObject
{
    Q_OBJECT
public:
    explicit DriverDelegat(Driverx *driver = nullptr) : QObject(nullptr), m_driver(driver) { }
    ~DriverDelegat() override = default;

    // Number of axes of the machine model.
    virtual int getAxesCount() const { return 0; }
    // Per axis index: the reference position of the axis's master motion kit, 0 without a kit.
    virtual QVector<double> getAxesRefPositions() const { return QVector<double>(getAxesCount(), 0.0); }
    // Per axis index: the reference velocity of the axis's master motion kit, 0 without a kit.
    virtual QVector<double> getAxesRefVelocities() const { return QVector<double>(getAxesCount(), 0.0); }

protected:
    Driverx *m_driver;
};

Q_DECLARE_METATYPE(DriverDelegat *)
