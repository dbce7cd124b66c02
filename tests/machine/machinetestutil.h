#pragma once

// Helpers of the machine-model tests: a configuration round trip through a real config.xml, and
// a readable dump of a configuration tree.

#include "config/configlist.h"
#include "config/descriptor.h"
#include "config/qobjectconf.h"

#include <QMetaMethod>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace machinetest {

// The first IP module and its digital inputs.
inline const ModuleDescriptor kIp0(SysModuleIP, 0);
inline const IOPortDescriptor kDigIn(kIp0, DigitalPort, InputPort);

// The names of a configuration node's children, in order.
inline QStringList childNames(const ConfigList *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->getChild(i)->getName();
    return names;
}

inline QString dump(const ConfigList *n, int depth = 0)
{
    QString s = QString(depth * 2, QLatin1Char(' ')) + n->getName();
    if (!n->getValue().isEmpty())
        s += QStringLiteral(" = ") + n->getValue();
    s += QLatin1Char('\n');
    for (int i = 0; i < n->childCount(); ++i)
        s += dump(n->getChild(i), depth + 1);
    return s;
}

// Saves the object's node into config.xml in a temporary folder, reads the file back and hands
// the loaded tree to the other object. Returns the dump of what was saved (empty on a file error).
inline QString roundTrip(QObjectConf &from, QObjectConf &to)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return QString();
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    ConfigList root(QStringLiteral("Engine"));
    ConfigList *saved = from.getConfig();
    root.addChild(saved);
    const QString text = dump(saved);
    if (!root.write(path))
        return QString();
    ConfigList loaded(QStringLiteral("Engine"));
    if (!loaded.read(path))
        return QString();
    to.setConfig(&loaded);
    return text;
}

inline QString configDump(QObjectConf &object)
{
    std::unique_ptr<ConfigList> node(object.getConfig());
    return dump(node.get());
}

// The signatures of the signals (or slots) an object's class declares itself, in declaration
// order.
inline QStringList ownMethods(const QMetaObject &meta, QMetaMethod::MethodType type)
{
    QStringList list;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() == type && m.access() == QMetaMethod::Public)
            list << QString::fromLatin1(m.methodSignature());
    }
    return list;
}

} // namespace machinetest
