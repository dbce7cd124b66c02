#include "config/valuestore.h"

SimpleConfigManager::SimpleConfigManager(const QString &nodeName, QObject *parent)
    : AbstractSimpleConfigManager<ConfigList>(nodeName, parent)
{
    setObjectName(nodeName);
}

SimpleConfigManager::~SimpleConfigManager()
{
    qDebug() << "~~" << objectName();
}

QString SimpleConfigManager::getSimpleConfig() const
{
    qDebug() << "getSimpleConfig" << m_nodeName << m_value;
    return m_value;
}

void SimpleConfigManager::setSimpleConfig_SLOT(QString value)
{
    qDebug() << "setSimpleConfig" << m_nodeName << value;
    m_value = value;
    Q_EMIT valueChangd_SIG(m_value);
}

void SimpleConfigManager::requestSimpleConfig_SLOT()
{
    qDebug() << "requestSimpleConfig" << m_nodeName << m_value;
    Q_EMIT emitSimpleConfig_SIG(m_value);
}
