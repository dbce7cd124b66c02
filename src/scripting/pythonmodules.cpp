#include "scripting/pythonmodules.h"

#include "base/boundedfile.h"
#include "config/datapaths.h"
#include "scripting/scriptinglog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

static void initPythonModulesResource()
{
    Q_INIT_RESOURCE(pythonmodules);
}

QStringList embeddedPythonModules()
{
    initPythonModulesResource();
    QStringList names;
    for (const QString &name : pythonModuleNames()) {
        if (QFile::exists(pythonResourcePrefix() + QLatin1Char('/') + name))
            names.append(name);
    }
    return names;
}

QByteArray embeddedPythonModule(const QString &name)
{
    initPythonModulesResource();
    QFile file(pythonResourcePrefix() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool guardPythonModules(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        qCWarning(lcScripting).noquote() << "Can't create the scripts folder" << folder;
        return false;
    }
    bool ok = true;
    for (const QString &name : embeddedPythonModules()) {
        const QByteArray module = embeddedPythonModule(name);
        const QString path = QDir(folder).filePath(name);
        const QString stem = QFileInfo(name).completeBaseName();
        // A compiled file beside the module goes at every guard, whether or not the module is
        // renewed: the interpreter takes it for a module of its own where the source is missing.
        QFile::remove(QDir(folder).filePath(stem + QStringLiteral(".pyc")));
        // The copy in the profile's folder, by the rule of outside files: a pipe in its place would
        // keep the start waiting for a writer; it is replaced below like any copy that differs.
        const boundedfile::Result copy = boundedfile::read(path, boundedfile::kMaxUiFileBytes);
        if (copy.ok()
            && QCryptographicHash::hash(copy.bytes, QCryptographicHash::Md5)
                       == QCryptographicHash::hash(module, QCryptographicHash::Md5))
            continue;
        if (QFile::exists(path)) {
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
            QFile::remove(path);
        }
        // A compiled cache of the old module must not shadow the new one.
        QDir cache(QDir(folder).filePath(QStringLiteral("__pycache__")));
        for (const QString &compiled : cache.entryList({stem + QStringLiteral(".*.pyc")}, QDir::Files))
            cache.remove(compiled);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(module) != module.size()) {
            qCWarning(lcScripting).noquote() << "Can't write the script module" << path;
            ok = false;
        }
    }
    return ok;
}
