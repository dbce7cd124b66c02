#pragma once

#include "base/vectors.h"
#include "trajectory/axestrajpoint.h"

#include <QDeadlineTimer>
#include <QList>

// The clock of the controller's position reports: nanoseconds of the system's monotonic clock,
// the same in every thread.
inline qint64 positionReportClockNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

// The newest position report of the controller that the device model has taken, with what tells
// a fresh report from a stale one: each report the link receives from the controller counts one
// (a report that did not come is never counted, however long the position stands), and carries
// the moment the link received it. While the device model's thread runs late, the newest report
// it has taken may be far older than the controller's position.
struct PositionReport
{
    Vector6 position;            // the axes' reference positions of the newest report
    quint64 sequence = 0;        // reports taken so far; 0: none yet
    qint64 receivedNs = 0;       // when the link received it (positionReportClockNs)
    qint64 unchangedSinceNs = 0; // when the link received the first of the reports in a row up to
                                 // this one that all show this position
    int unchangedReports = 0;    // how many reports that row holds (1: this one alone)

    // One more report, received at receivedAtNs.
    void take(const Vector6 &reported, qint64 receivedAtNs)
    {
        bool same = sequence > 0;
        for (int i = 0; i < 6 && same; ++i)
            same = reported.value(i) == position.value(i);
        if (same) {
            ++unchangedReports;
        } else {
            unchangedSinceNs = receivedAtNs;
            unchangedReports = 1;
        }
        position = reported;
        receivedNs = receivedAtNs;
        ++sequence;
    }
};

// What the trajectory manager and the points maker need of the device model: the axes' limits,
// reference values and soft-limit switches, the controller's newest position report, and three
// commands (send points, home an axis, set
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
    virtual double getAxisVelocityLimit(int axis) const = 0;
    virtual double getAxisAccelLimit(int axis) const = 0;
    virtual double getAxisJerkLimit(int axis) const = 0;
    virtual bool getDisableAllSoftLimits() const = 0;
    virtual PositionReport getPositionReport() const = 0;

    // The points are taken by the receiver; see DeviceDelegat::executePoints_SIG.
    virtual void executePoints(QList<AxesTrajPoint> *points) = 0;
    virtual void startHomingAxis(int axis) = 0;
    virtual void setProbingVelocity(double velocity) = 0;

protected:
    TrajectoryDevice() = default;
    TrajectoryDevice(const TrajectoryDevice &) = default;
    TrajectoryDevice &operator=(const TrajectoryDevice &) = default;
};
