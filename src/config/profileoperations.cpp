/*
 * Lists, creates, copies, deletes, exports and imports the profile folders below profilesDir().
 * Names become paths through profileFolder(), which holds new profiles to the name rule, or
 * through listedProfileFolder(), which also takes looser names already on disk. New folders and
 * archives are built under a part name and renamed into place last; when a step throws a
 * TextException, the part is removed and the error passed on. Nothing is remembered between calls:
 * the state is what lies on disk.
 */
#include "config/profileoperations.h"

#include "config/archiver.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/textexception.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace profileops {

namespace {

// The operator's words are translated in the context "ProfileOperations".
QString wrongNameText(const QString &name)
{
    return QCoreApplication::translate("ProfileOperations", "\"%1\" is no profile name.").arg(name);
}

QString existsText(const QString &name)
{
    return QCoreApplication::translate("ProfileOperations", "Profile \"%1\" exists.").arg(name);
}

QString missingText(const QString &name)
{
    return QCoreApplication::translate("ProfileOperations", "There is no profile \"%1\".").arg(name);
}

// Meant for clean-up on failure paths, where a second exception would take the place of the error
// being reported. If the removal fails, the leftover simply stays on disk.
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
    // "line-2_b" passes; an empty name, "a b" and "a.b" do not. As dots are excluded, a new
    // profile cannot be named like a hidden ".<name>.part" folder.
    static const QRegularExpression rule(QStringLiteral("^[_a-zA-Z0-9-]+$"));
    return rule.match(name).hasMatch();
}

// For a profile about to be made. It only builds the path and does not look at the disk, so
// callers check for an existing folder themselves.
QString profileFolder(const QString &name)
{
    if (!followsNameRule(name))
        throw TextException(QStringLiteral("Wrong profile name: ") + name, wrongNameText(name));
    return QDir::toNativeSeparators(QDir(profilesDir()).filePath(name));
}

// For a profile already on disk, whose folder may have been named outside the rule, such as "My
// profile". Using profileFolder() here would make such a profile impossible to copy, export or
// delete.
QString listedProfileFolder(const QString &name)
{
    if (!isSinglePathComponent(name))
        throw TextException(QStringLiteral("Wrong profile name: ") + name, wrongNameText(name));
    return QDir::toNativeSeparators(QDir(profilesDir()).filePath(name));
}

QStringList listProfiles()
{
    // A folder without a configuration file (a stray dump folder, a half-copied profile) is no
    // profile: opening it would start an empty machine. One whose file cannot be read is listed,
    // so the operator learns why it cannot be used instead of missing it.
    const QDir profiles(profilesDir());
    QStringList names;
    // Hidden folders are not asked for, which keeps part folders out of the list.
    for (const QString &name : profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        const QFileInfo config(profiles.filePath(name) + QStringLiteral("/config.xml"));
        // exists() follows links and is false for a dangling one; isSymLink() still gets that
        // profile listed.
        if (config.exists() || config.isSymLink())
            names << name;
    }
    return names;
}

boundedfile::Status configFileState(const QString &name)
{
    // Names come from the listing, which also shows folders outside the name rule: only a path
    // inside the profiles folder is looked at.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return boundedfile::Status::Missing;
    const QString path = QDir(profilesDir()).filePath(name) + QStringLiteral("/config.xml");
    const boundedfile::Status status = boundedfile::check(path);
    // The general check comes first, so a missing or irregular file is reported as such before
    // size and access are looked at.
    if (status != boundedfile::Status::Ok)
        return status;
    const QFileInfo info(path);
    // Configuration files have a size limit of their own, applied on top of the general check.
    if (info.size() > boundedfile::kMaxConfigFileBytes)
        return boundedfile::Status::TooLarge;
    return info.isReadable() ? boundedfile::Status::Ok : boundedfile::Status::OpenFailed;
}

void makeConfigXML(const QString &path)
{
    // The file holds just the root element, without children.
    ConfigList root(QStringLiteral("Engine"), QString());
    if (!root.write(path))
        throw TextException(
                QStringLiteral("Can't make config.xml"),
                QCoreApplication::translate("ProfileOperations", "The configuration file %1 could not be written.")
                        .arg(QDir::toNativeSeparators(path)));
}

namespace {

// Makes a profile folder under its hidden part name (FilesManager::partPath), then gives it the
// profile's name: a kill part way leaves no half-made profile that the list would offer, only a
// hidden leftover that the next start removes. A failure removes what was made.
void makeProfileFolder(const QString &name, const std::function<void(const QString &part)> &fill)
{
    // The fill callback gets a path that does not exist yet and has to create it. It must report
    // failure by throwing a TextException, as only that leads to the clean-up below.
    const QString folder = profileFolder(name);
    // exists() alone would miss a dangling link that already occupies the name.
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
        throw TextException(QStringLiteral("Profile \"%1\" exists.").arg(name), existsText(name));
    const QString part = FilesManager::partPath(folder);
    try {
        FilesManager::remove(part); // left by an interrupted make
        fill(part);
        // Takes a bare name because the part lies in the same parent folder: ".p2.part" becomes
        // "p2" in one step.
        FilesManager::rename(part, name);
    } catch (const TextException &) {
        removeQuietly(part);
        throw;
    }
}

} // namespace

void createProfile(const QString &name)
{
    // Each step reports failure under its own kind (Folder, Scripts or Config), so the caller can
    // tell which one stopped the creation.
    makeProfileFolder(name, [](const QString &part) {
        if (!QDir().mkpath(part))
            throw CreateProfileError(CreateProfileError::Folder, QStringLiteral("No permission."));
        const QString scripts = QDir(part).filePath(QStringLiteral("scripts"));
        try {
            // Without a default scripts folder the profile starts with an empty one.
            if (QFileInfo(defaultScriptsDir()).isDir())
                FilesManager::copyDir(defaultScriptsDir(), scripts);
            else
                QDir().mkpath(scripts);
        } catch (const TextException &e) {
            throw CreateProfileError(CreateProfileError::Scripts, e.text());
        }
        try {
            makeConfigXML(QDir(part).filePath(QStringLiteral("config.xml")));
        } catch (const TextException &e) {
            throw CreateProfileError(CreateProfileError::Config, e.text());
        }
    });
}

void copyProfile(const QString &source, const QString &name)
{
    const QString from = listedProfileFolder(source);
    // makeProfileFolder() checks this again; testing here first means a bad or taken new name is
    // reported ahead of a missing source.
    if (QFileInfo::exists(profileFolder(name)))
        throw TextException(QStringLiteral("Profile \"%1\" exists.").arg(name), existsText(name));
    if (!QFileInfo(from).isDir())
        throw TextException(QStringLiteral("No profile \"%1\".").arg(source), missingText(source));
    // Capturing by reference is fine because the callback runs before makeProfileFolder() returns.
    makeProfileFolder(name, [&from](const QString &part) { FilesManager::copyDir(from, part); });
}

// Must not run while a profile is being made or imported, since it would remove the part folder in
// use. It looks in the profiles folder only; the part of an export to another place goes at the
// next export to the same path.
QStringList removeInterruptedLeftovers()
{
    const QStringList removed = FilesManager::removeLeftoverParts(profilesDir());
    for (const QString &name : removed)
        qWarning().noquote() << "Removed the leftover of an interrupted profile operation:" << name;
    return removed;
}

void deleteProfile(const QString &name)
{
    // A profile that is already gone is no error, as remove() then does nothing.
    FilesManager::remove(listedProfileFolder(name));
}

void exportProfile(const QString &name, const QString &archive)
{
    const QString folder = listedProfileFolder(name);
    if (!QFileInfo(folder).isDir())
        throw TextException(QStringLiteral("No profile \"%1\".").arg(name), missingText(name));
    // Lies beside the archive, so the final rename stays within one folder.
    const QString temporary = FilesManager::partPath(archive);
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
        throw TextException(QStringLiteral("Can't replace ") + archive,
                            QCoreApplication::translate("ProfileOperations", "%1 could not be replaced.")
                                    .arg(QDir::toNativeSeparators(archive)));
    }
    // QFile::rename() does not overwrite an existing file, which is why the old archive is removed
    // first.
    if (!QFile::rename(temporary, archive)) {
        removeQuietly(temporary);
        throw TextException(QStringLiteral("Can't write ") + archive, FilesManager::notWritten(archive));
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
    // The stored name has to pass the rule too: an archive whose stored name is "My profile" can
    // be imported only with a newName that follows it.
    const QString folder = profileFolder(name);
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
        throw TextException(QStringLiteral("Profile \"%1\" exists.").arg(name), existsText(name));
    // Unpacked inside a hidden part folder, then moved out under the profile's name once whole.
    const QString part = FilesManager::partPath(folder);
    try {
        FilesManager::remove(part); // left by an interrupted import
        if (!QDir().mkpath(part))
            throw TextException(QStringLiteral("No permission."), FilesManager::folderNotMade(part));
        Archiver::unpack(archive, part, name);
        // For the name "p2" the profile is expected at ".p2.part/p2" in the profiles folder. The
        // check below refuses an archive that left no real folder there.
        const QString unpacked = QDir(part).filePath(name);
        if (!QFileInfo(unpacked).isDir() || QFileInfo(unpacked).isSymLink())
            throw TextException(
                    QStringLiteral("The archive holds no profile folder"),
                    QCoreApplication::translate("ProfileOperations", "The archive holds no profile folder."));
        // Tested again because the name may have been taken while the archive was unpacked. The
        // rename then moves the folder up one level, out of the part folder.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink() || !QDir().rename(unpacked, folder))
            throw TextException(QStringLiteral("Can't create ") + folder, FilesManager::folderNotMade(folder));
    } catch (const TextException &) {
        removeQuietly(part);
        throw;
    }
    // Only the outer part folder is left by now; failing to remove it does not undo the import.
    removeQuietly(part);
}

QStringList scriptFiles(const QString &folder)
{
    QStringList out;
    QDir base(folder);
    // Python files at any depth, without links; a missing folder gives an empty list. Paths are
    // relative to the folder, such as "lib/a.py".
    QDirIterator it(folder, {QStringLiteral("*.py")}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    // The iterator promises no order, so sorting keeps the result the same from call to call.
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace profileops
