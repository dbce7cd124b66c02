#include "config/recentfiles.h"

#include <QDebug>

GCodeFileManager::GCodeFileManager(QObject *parent) : AbstractGCodeFileManager<ConfigList>(parent)
{
    setObjectName(QStringLiteral("GCodeFileManager"));
}

GCodeFileManager::~GCodeFileManager()
{
    qDebug() << "~~" << objectName();
}

void GCodeFileManager::setConfig(ConfigList *config)
{
    applyTree(config);
    Q_EMIT lastUsedGCodeList_SIG(m_files);
}

void GCodeFileManager::addNewLastUsedGCodeFile_SLOT(QString path)
{
    if (recordFile(path))
        Q_EMIT lastUsedGCodeList_SIG(m_files);
}

void GCodeFileManager::emitLastUsedGCodeList_SLOT()
{
    Q_EMIT lastUsedGCodeList_SIG(m_files);
}
