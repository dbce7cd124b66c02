#include "config/valuestore.h"
#include "config/configlog.h"

SimpleConfigManager::SimpleConfigManager(const QString &nodeName, QObject *parent)
    : AbstractSimpleConfigManager<ConfigList>(nodeName, parent)
{
    setObjectName(nodeName);
}

SimpleConfigManager::~SimpleConfigManager()
{
    qCDebug(lcConfig) << "~~" << objectName();
}

QString SimpleConfigManager::getSimpleConfig() const
{
    qCDebug(lcConfig) << "getSimpleConfig" << m_nodeName << m_value;
    return m_value;
}

void SimpleConfigManager::setSimpleConfig_SLOT(QString value)
{
    qCDebug(lcConfig) << "setSimpleConfig" << m_nodeName << value;
    m_value = value;
    Q_EMIT valueChangd_SIG(m_value);
}

void SimpleConfigManager::requestSimpleConfig_SLOT()
{
    qCDebug(lcConfig) << "requestSimpleConfig" << m_nodeName << m_value;
    Q_EMIT emitSimpleConfig_SIG(m_value);
}
