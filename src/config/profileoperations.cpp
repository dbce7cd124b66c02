#include "config/profileoperations.h"

#include "config/archiver.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/textexception.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace profileops {

namespace {

void removeQuietly(const QString &folder)
{
    try {
        FilesManager::remove(folder);
    } catch (const TextException &) {
    }
}

} // namespace

bool followsNameRule(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral("^[_a-zA-Z0-9-]+$"));
    return rule.match(name).hasMatch();
}

QString profileFolder(const QString &name)
{
    if (!followsNameRule(name))
        throw TextException(QStringLiteral("Wrong profile name: ") + name);
    return QDir::toNativeSeparators(QDir(profilesDir()).filePath(name));
}

QStringList listProfiles()
{
    // A folder without a configuration file (a stray dump folder, a half-copied profile) is no
    // profile: opening it would start an empty machine.
    const QDir profiles(profilesDir());
    QStringList names;
    for (const QString &name : profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        if (QFileInfo(profiles.filePath(name) + QStringLiteral("/config.xml")).isFile())
            names << name;
    }
    return names;
}

void makeConfigXML(const QString &path)
{
    ConfigList root(QStringLiteral("Engine"), QString());
    if (!root.write(path))
        throw TextException(QStringLiteral("Can't make config.xml"));
}

void createProfile(const QString &name)
{
    const QString folder = profileFolder(name);
    if (QFileInfo::exists(folder))
        throw TextException(QStringLiteral("Profile \"%1\" exists.").arg(name));
    if (!QDir().mkpath(folder))
        throw TextException(QStringLiteral("No permission."));
    try {
        const QString scripts = QDir(folder).filePath(QStringLiteral("scripts"));
        if (QFileInfo(defaultScriptsDir()).isDir())
            FilesManager::copyDir(defaultScriptsDir(), scripts);
        else
            QDir().mkpath(scripts);
        makeConfigXML(QDir(folder).filePath(QStringLiteral("config.xml")));
    } catch (const TextException &) {
        removeQuietly(folder);
        throw;
    }
}

void copyProfile(const QString &source, const QString &name)
{
    const QString from = profileFolder(source);
    const QString folder = profileFolder(name);
    if (QFileInfo::exists(folder))
        throw TextException(QStringLiteral("Profile \"%1\" exists.").arg(name));
    if (!QFileInfo(from).isDir())
        throw TextException(QStringLiteral("No profile \"%1\".").arg(source));
    try {
        FilesManager::copyDir(from, folder);
    } catch (const TextException &) {
        removeQuietly(folder);
        throw;
    }
}

void deleteProfile(const QString &name)
{
    FilesManager::remove(profileFolder(name));
}

void exportProfile(const QString &name, const QString &archive)
{
    const QString folder = profileFolder(name);
    if (!QFileInfo(folder).isDir())
        throw TextException(QStringLiteral("No profile \"%1\".").arg(name));
    const QFileInfo target(archive);
    const QString temporary
            = target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".part"));
    removeQuietly(temporary);
    try {
        Archiver::pack(folder, temporary);
    } catch (const TextException &) {
        removeQuietly(temporary);
        throw;
    }
    // The old archive stays until the new one is complete.
    if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
        removeQuietly(temporary);
        throw TextException(QStringLiteral("Can't replace ") + archive);
    }
    if (!QFile::rename(temporary, archive)) {
        removeQuietly(temporary);
        throw TextException(QStringLiteral("Can't write ") + archive);
    }
}

QString archiveProfileName(const QString &archive)
{
    return Archiver::getArchiveXmlRootName(archive);
}

void importProfile(const QString &archive, const QString &newName)
{
    const QString stored = archiveProfileName(archive);
    const QString name = newName.isEmpty() ? stored : newName;
    const QString folder = profileFolder(name);
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
        throw TextException(QStringLiteral("Profile \"%1\" exists.").arg(name));
    try {
        Archiver::unpack(archive, profilesDir(), newName);
    } catch (const TextException &) {
        removeQuietly(folder);
        throw;
    }
}

QStringList scriptFiles(const QString &folder)
{
    QStringList out;
    QDir base(folder);
    QDirIterator it(folder, {QStringLiteral("*.py")}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace profileops
