#include "machine/probingmanager.h"

#include "machine/machinelimits.h"

#include <QMutexLocker>
#include <cmath>

ProbingManager::ProbingManager(QObject *parent) : QObjectConf(parent)
{
    setObjectName(QStringLiteral("probingManager"));
}

void ProbingManager::setProbingVelocity(double velocity)
{
    // An infinite velocity would be stored and then fail every probe until set again.
    if (!acceptFiniteSetting(velocity, Q_FUNC_INFO))
        return;
    if (!(std::fabs(velocity - m_velocity.load()) > 1e-6))
        return;
    m_velocity.store(velocity);
    Q_EMIT probingVelocityChanged_SIG(velocity);
}

void ProbingManager::executeProbing(const QVector<double> &target)
{
    const double velocity = m_velocity.load();
    if (velocity > 0.0) {
        Q_EMIT startProbing_SIG(target, velocity);
        return;
    }
    m_result.store(false);
    Q_EMIT probingFinished_SIG();
}

void ProbingManager::finishProbing(const QVector<double> &positions, bool result)
{
    {
        QMutexLocker lock(&m_positionsMutex);
        m_positions = positions;
    }
    m_result.store(result);
    Q_EMIT probingFinished_SIG();
}

QVector<double> ProbingManager::getPositions() const
{
    QMutexLocker lock(&m_positionsMutex);
    return m_positions;
}
