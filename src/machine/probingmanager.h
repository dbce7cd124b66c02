#pragma once

#include "config/qobjectconf.h"

#include <QMutex>
#include <QVector>
#include <atomic>

// Bookkeeper of one probing move at a time: the probing velocity, the start request for the
// controller link, and the positions and result of the last probing. It lives in the device
// thread; the device facade reads its values from other threads, so they are kept atomically
// (the position vector under a small lock of its own).
class ProbingManager : public QObjectConf
{
    Q_OBJECT
public:
    explicit ProbingManager(QObject *parent = nullptr);

    double getProbingVelocity() const { return m_velocity.load(); }
    // Stores the velocity and announces it when it differs by more than 1e-6; NaN and the
    // infinities are refused (logged, the old value stays).
    void setProbingVelocity(double velocity);

    // With a positive velocity asks for the start; otherwise fails at once.
    void executeProbing(const QVector<double> &target);
    // Stores the reported positions and result and announces the end.
    void finishProbing(const QVector<double> &positions, bool result);

    QVector<double> getPositions() const;
    bool getResult() const { return m_result.load(); }

Q_SIGNALS:
    void startProbing_SIG(QVector<double> target, double velocity);
    void probingFinished_SIG();
    void probingVelocityChanged_SIG(double velocity);

private:
    std::atomic<double> m_velocity{0.0};
    std::atomic<bool> m_result{false};
    mutable QMutex m_positionsMutex;
    QVector<double> m_positions = QVector<double>(6, 0.0);
};
