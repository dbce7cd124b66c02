#include "outside/outsidemanager.h"

#include <QMutexLocker>

OutsideManager &OutsideManager::getInstance()
{
    static OutsideManager instance;
    return instance;
}

OutsideManager::OutsideManager()
{
    setObjectName(QStringLiteral("OutsideManager"));
}

QStringList OutsideManager::getWidgetIds() const
{
    QMutexLocker lock(&m_mutex);
    return m_widgetIds;
}

void OutsideManager::setWidgetIds(const QStringList &ids)
{
    QStringList unique;
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique << id;
    }
    QMutexLocker lock(&m_mutex);
    m_widgetIds = unique;
}
