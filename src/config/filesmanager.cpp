#include "config/filesmanager.h"
#include "base/boundedfile.h"
#include "config/datapaths.h"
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

bool makeParentDir(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

} // namespace

void FilesManager::appendDataToFile(const QString &path, const QByteArray &data)
{
    if (!makeParentDir(path))
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't create path"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TextException(KESTRIN_SIG + QStringLiteral(": Can't open file") + inParens(path));
    // A short write leaves a truncated file behind; the caller must not take it for complete.
    const qint64 written = file.write(data);
    const bool flushed = file.flush();
    file.close();
    if (written != data.size() || !flushed)
        throw TextException(KESTRIN_SIG + QStringLiteral(": Can't write file") + inParens(path));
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
        throw TextException(signature + QStringLiteral(": can't create path"));
    if (QFileInfo::exists(path))
        throw TextException(signature + QStringLiteral(": file exists") + inParens(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextException(signature + QStringLiteral(": Can't open file") + inParens(path));
    // QSaveFile remembers a failed or short write and then refuses the commit.
    file.write(data);
    if (!file.commit())
        throw TextException(signature + QStringLiteral(": Can't commit file") + inParens(path));
}

QByteArray FilesManager::readFile(const QString &path)
{
    // By the rule of outside files: a backup or an import chosen by the operator, or a file a
    // profile folder holds, is never a pipe opened (it waits for a writer) nor a device read.
    const boundedfile::Result file = boundedfile::read(path, boundedfile::kMaxArchiveFileBytes);
    switch (file.status) {
    case boundedfile::Status::Ok:
        return file.bytes;
    case boundedfile::Status::ReadFailed:
        throw TextException(KESTRIN_SIG + QStringLiteral(": Can't read file") + inParens(path) + QStringLiteral(": ")
                            + boundedfile::reasonText(file, boundedfile::kMaxArchiveFileBytes));
    default:
        throw TextException(KESTRIN_SIG + QStringLiteral(": Can't open file") + inParens(path) + QStringLiteral(": ")
                            + boundedfile::reasonText(file, boundedfile::kMaxArchiveFileBytes));
    }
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
            throw TextException(KESTRIN_SIG + QStringLiteral(": Can't remove file") + inParens(path));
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
        throw TextException(KESTRIN_SIG + QStringLiteral(": It's not a dir") + inParens(path));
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
        throw TextException(KESTRIN_SIG + QStringLiteral(": path doesn't exist"));
    // The entry stays in its own folder: a new name with a separator or ".." would move it.
    if (!isSinglePathComponent(newName))
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't rename"));
    const QString newPath = info.absolutePath() + QLatin1Char('/') + newName;
    if (QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(QFileInfo(newPath).absoluteFilePath()))
        return;
    // Never replace an existing entry: the platform rename would overwrite a file silently.
    const QFileInfo target(newPath);
    if (target.exists() || target.isSymLink() || !QDir().rename(path, newPath))
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't rename"));
}

void FilesManager::copyDir(const QString &source, const QString &destination)
{
    // Listed before the destination exists, so copying a folder into itself cannot recurse forever.
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    if (!QDir().mkpath(destination))
        throw TextException(QStringLiteral("Can't create path: ") + destination);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString target = destination + QLatin1Char('/') + name;
        if (entry.isDir()) {
            copyDir(entry.filePath(), target);
        } else if (!QFile::copy(entry.filePath(), target)) {
            throw TextException(QStringLiteral("Can't copy ") + entry.filePath() + QStringLiteral(" to ")
                                + QFileInfo(target).absoluteFilePath());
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
        throw TextException(KESTRIN_SIG + QStringLiteral(": it exists") + inParens(destination));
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
