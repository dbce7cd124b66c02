/*
 * Joins the list handling of the class template, which cannot carry Q_OBJECT itself, to signals
 * that send the whole list.
 */
#include "config/recentfiles.h"
#include "config/configlog.h"

#include <QDebug>

GCodeFileManager::GCodeFileManager(QObject *parent) : AbstractGCodeFileManager<ConfigList>(parent)
{
    setObjectName(QStringLiteral("GCodeFileManager"));
}

GCodeFileManager::~GCodeFileManager()
{
    qCDebug(lcConfig) << "~~" << objectName();
}

void GCodeFileManager::setConfig(ConfigList *config)
{
    // A null tree or a missing node leaves m_files as it was, so the signal then repeats the old
    // list.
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
