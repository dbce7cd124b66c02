/*
 * Gives configuration objects do-nothing defaults: no subtree to save, incoming trees and names
 * ignored, and the node name "none" until a subclass sets its own.
 */
#include "config/qobjectconf.h"

#include "config/configlist.h"

QObjectConf::QObjectConf(QObject *parent) : QObject(parent), m_configName(QStringLiteral("none")) { }

QObjectConf::~QObjectConf() = default;

void QObjectConf::emitAllValues() { }

ConfigList *QObjectConf::getConfig()
{
    return nullptr;
}

void QObjectConf::setConfig(ConfigList *) { }

void QObjectConf::setConfigName(const QString &) { }

void QObjectConf::setDefaultConfigName()
{
    m_configName = QStringLiteral("none");
}
