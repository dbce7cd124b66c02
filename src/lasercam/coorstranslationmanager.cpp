#include "lasercam/coorstranslationmanager.h"

CoorsTranslationManager::CoorsTranslationManager(DeviceDelegat *facade, QObject *parent)
    : QObject(parent), m_facade(facade), m_params(QSharedPointer<CoordTranslationParams>::create())
{
    setObjectName(QStringLiteral("coorsTranslationManager"));
    for (int i = 0; i < 6; ++i)
        m_dirs.append(1.0);
}

CoorsTranslationManager::~CoorsTranslationManager() = default;

void CoorsTranslationManager::setCoordTranslation(QSharedPointer<CoordTranslationParams> params)
{
    m_params = params ? params : QSharedPointer<CoordTranslationParams>::create();
    updateRefPositions(true);
    Q_EMIT coordTransChanged_SIG(params);
}

void CoorsTranslationManager::setAxesDirs(const QList<double> &dirs)
{
    for (int i = 0; i < 6 && i < dirs.size(); ++i)
        m_dirs[i] = dirs.at(i);
}

void CoorsTranslationManager::updateRefPositions(bool force)
{
    // The identity publishes nothing of its own: the device model's positions are the
    // reference positions.
    Q_UNUSED(force);
    Q_UNUSED(m_facade);
}
