#include "config/filesmanager.h"
#include "base/boundedfile.h"
#include "config/datapaths.h"
#include "config/foldertree.h"
#include "config/textexception.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString inParens(const QString &path)
{
    return QStringLiteral(" (") + path + QStringLiteral(")");
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool makeParentDir(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

} // namespace

void FilesManager::appendDataToFile(const QString &path, const QByteArray &data)
{
    if (!makeParentDir(path))
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't create path"),
                            folderNotMade(QFileInfo(path).absolutePath()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TextException(KESTRIN_SIG + QStringLiteral(": Can't open file") + inParens(path), notWritten(path));
    // A short write leaves a truncated file behind; the caller must not take it for complete.
    const qint64 written = file.write(data);
    const bool flushed = file.flush();
    file.close();
    if (written != data.size() || !flushed)
        throw TextException(KESTRIN_SIG + QStringLiteral(": Can't write file") + inParens(path), notWritten(path));
}

void FilesManager::appendTextToFile(const QString &path, const QString &text)
{
    writeNewFile(KESTRIN_SIG, path, text.toUtf8());
}

void FilesManager::writeFile(const QString &path, const QByteArray &data)
{
    writeNewFile(KESTRIN_SIG, path, data);
}

void FilesManager::writeNewFile(const QString &signature, const QString &path, const QByteArray &data)
{
    if (!makeParentDir(path))
        throw TextException(signature + QStringLiteral(": can't create path"),
                            folderNotMade(QFileInfo(path).absolutePath()));
    if (QFileInfo::exists(path))
        throw TextException(signature + QStringLiteral(": file exists") + inParens(path), existsAlready(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextException(signature + QStringLiteral(": Can't open file") + inParens(path), notWritten(path));
    // QSaveFile remembers a failed or short write and then refuses the commit.
    file.write(data);
    if (!file.commit())
        throw TextException(signature + QStringLiteral(": Can't commit file") + inParens(path), notWritten(path));
}

QByteArray FilesManager::readFile(const QString &path)
{
    // By the rule of outside files: a backup or an import chosen by the operator, or a file a
    // profile folder holds, is never a pipe opened (it waits for a writer) nor a device read.
    const boundedfile::Result file = boundedfile::read(path, boundedfile::kMaxArchiveFileBytes);
    if (file.ok())
        return file.bytes;
    const QString why = boundedfile::reasonText(file, boundedfile::kMaxArchiveFileBytes);
    const QString what = file.status == boundedfile::Status::ReadFailed ? QStringLiteral(": Can't read file")
                                                                        : QStringLiteral(": Can't open file");
    throw TextException(KESTRIN_SIG + what + inParens(path) + QStringLiteral(": ") + why,
                        notRead(path) + QLatin1Char(' ') + why);
}

bool FilesManager::exists(const QString &path)
{
    return QFileInfo::exists(path);
}

void FilesManager::remove(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    // A link is removed itself; following it would delete what it points to.
    if (info.isFile() || info.isSymLink()) {
        if (!QFile::remove(path))
            throw TextException(KESTRIN_SIG + QStringLiteral(": Can't remove file") + inParens(path),
                                tr("%1 could not be removed.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    removeDir(path);
}

void FilesManager::removeDir(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    // A link to a folder is not the folder: deleting recursively through it would empty
    // whatever it points to.
    if (!info.isDir() || info.isSymLink())
        throw TextException(KESTRIN_SIG + QStringLiteral(": It's not a dir") + inParens(path),
                            tr("%1 is not a folder.").arg(QDir::toNativeSeparators(path)));
    QDir(path).removeRecursively();
}

void FilesManager::removeDirContent(const QString &path)
{
    const QDir dir(path);
    const QStringList entries
            = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    try {
        for (const QString &entry : entries)
            remove(dir.filePath(entry));
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, QStringLiteral("->"), e);
    }
}

void FilesManager::rename(const QString &path, const QString &newName)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        throw TextException(KESTRIN_SIG + QStringLiteral(": path doesn't exist"), doesNotExist(path));
    // The entry stays in its own folder: a new name with a separator or ".." would move it.
    if (!isSinglePathComponent(newName))
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't rename"), notRenamed(path, newName));
    const QString newPath = info.absolutePath() + QLatin1Char('/') + newName;
    if (QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(QFileInfo(newPath).absoluteFilePath()))
        return;
    // Never replace an existing entry: the platform rename would overwrite a file silently.
    const QFileInfo target(newPath);
    if (target.exists() || target.isSymLink() || !QDir().rename(path, newPath))
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't rename"), notRenamed(path, newName));
}

void FilesManager::copyDir(const QString &source, const QString &destination)
{
    // The whole tree is listed before the destination exists, so copying a folder into itself
    // cannot recurse forever; what a link is taken as is the walk's rule, as for an archive.
    const foldertree::Tree tree = foldertree::walk(source);
    copyEntries(tree.root.entries, destination);
}

void FilesManager::copyEntries(const QVector<foldertree::Entry> &entries, const QString &destination)
{
    if (!QDir().mkpath(destination))
        throw TextException(QStringLiteral("Can't create path: ") + destination, folderNotMade(destination));
    for (const foldertree::Entry &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.name;
        if (entry.isDir) {
            copyEntries(entry.entries, target);
        } else if (!QFile::copy(entry.path, target)) {
            const QString absoluteTarget = QFileInfo(target).absoluteFilePath();
            throw TextException(QStringLiteral("Can't copy ") + entry.path + QStringLiteral(" to ") + absoluteTarget,
                                tr("The file %1 could not be copied (a file of its name in the way, no "
                                   "permission, or the disk full).")
                                        .arg(QDir::toNativeSeparators(entry.path)));
        } else {
            copiedFileHoldPoint().pass();
        }
    }
}

void FilesManager::copyDirWhole(const QString &source, const QString &destination, bool replace)
{
    const QFileInfo target(destination);
    const bool existed = target.exists() || target.isSymLink();
    if (existed && !replace)
        throw TextException(KESTRIN_SIG + QStringLiteral(": it exists") + inParens(destination),
                            existsAlready(destination));
    const QString name = target.fileName();
    const QString part = partPath(destination);
    // The destination's former content, set aside until the copy has its name.
    const QString former = partPath(destination + QStringLiteral(".former"));
    const auto removeQuietly = [](const QString &path) {
        try {
            remove(path);
        } catch (const TextException &e) {
            qWarning().noquote() << e.text();
        }
    };
    remove(part); // left by an interrupted copy
    try {
        copyDir(source, part);
    } catch (const TextException &) {
        removeQuietly(part);
        throw;
    }
    try {
        if (existed) {
            remove(former);
            rename(destination, QFileInfo(former).fileName());
        }
        rename(part, name);
    } catch (const TextException &) {
        // The destination back as it was.
        if (existed && !QFileInfo::exists(destination) && QFileInfo::exists(former))
            QDir().rename(former, destination);
        removeQuietly(part);
        throw;
    }
    if (existed)
        removeQuietly(former);
}

QString FilesManager::folderNotMade(const QString &path)
{
    return tr("The folder %1 could not be made.").arg(shownPath(path));
}

QString FilesManager::notWritten(const QString &path)
{
    return tr("The file %1 could not be written (no permission, or the disk is full).").arg(shownPath(path));
}

QString FilesManager::notRead(const QString &path)
{
    return tr("The file %1 could not be read.").arg(shownPath(path));
}

QString FilesManager::doesNotExist(const QString &path)
{
    return tr("%1 does not exist.").arg(shownPath(path));
}

QString FilesManager::existsAlready(const QString &path)
{
    return tr("%1 exists already.").arg(shownPath(path));
}

QString FilesManager::notRenamed(const QString &path, const QString &newName)
{
    return tr("%1 could not be renamed to %2.").arg(shownPath(path), newName);
}

HoldPoint &FilesManager::copiedFileHoldPoint()
{
    static HoldPoint point;
    return point;
}

QString FilesManager::getUniqueDir(const QString &parent, const QString &name)
{
    QString candidate = parent + QLatin1Char('/') + name;
    for (int n = 1; QFileInfo(candidate).isDir(); ++n)
        candidate = parent + QLatin1Char('/') + name + QLatin1Char('_') + QString::number(n);
    return candidate;
}

QString FilesManager::partPath(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

QStringList FilesManager::removeLeftoverParts(const QString &folder)
{
    QStringList removed;
    const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.size() <= 6 || !name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".part")))
            continue;
        try {
            remove(entry.filePath());
            removed << name;
        } catch (const TextException &e) {
            qWarning().noquote() << e.text();
        }
    }
    return removed;
}
