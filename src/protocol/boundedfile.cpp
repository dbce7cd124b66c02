#include "protocol/boundedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <climits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace boundedfile {

namespace {
thread_local int g_ownReadings = 0;
}

CheckedReading::CheckedReading()
{
    ++g_ownReadings;
}

CheckedReading::~CheckedReading()
{
    --g_ownReadings;
}

bool CheckedReading::active()
{
    return g_ownReadings > 0;
}

int CheckedReading::suspend()
{
    const int suspended = g_ownReadings;
    g_ownReadings = 0;
    return suspended;
}

void CheckedReading::resume(int suspended)
{
    g_ownReadings = suspended;
}

Status check(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Status::Missing;
    return info.isFile() ? Status::Ok : Status::NotRegular;
}

HoldPoint &checkedHoldPoint()
{
    static HoldPoint point;
    return point;
}

Status open(QFile &file, const QString &path, QString *error)
{
    if (file.isOpen())
        file.close();
    // Before the opening: opening a pipe for reading waits for a writer.
    const Status kind = check(path);
    if (kind != Status::Ok)
        return kind;
    checkedHoldPoint().pass();
    const auto openedByQt = [&] {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            return Status::Ok;
        if (error)
            *error = file.errorString();
        return Status::OpenFailed;
    };
    // The program's resources live in its memory, not in the file system.
    if (path.startsWith(QLatin1Char(':')))
        return openedByQt();
#ifdef Q_OS_UNIX
    // The name may have been swapped for a pipe since the check: opened without waiting for a
    // writer, and looked at once more as opened. No terminal becomes the program's own.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT)
            return Status::Missing;
        if (error)
            *error = qt_error_string(code);
        return Status::OpenFailed;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Status::NotRegular;
    }
    // A regular file's reads wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return Status::OpenFailed;
    }
    return Status::Ok;
#else
    return openedByQt();
#endif
}

Status readOpened(QFile &file, qint64 maxBytes, QByteArray &bytes, QString *error)
{
    bytes.clear();
    auto fail = [&](Status status) {
        bytes.clear();
        bytes.squeeze();
        if (error && (status == Status::ReadFailed))
            *error = file.errorString();
        return status;
    };
    // A QByteArray holds less than 2 GiB.
    maxBytes = qMin(maxBytes, qint64(INT_MAX) / 2);
    // Checked once more on the open file: the path may have been swapped for a pipe after the
    // caller's check.
    if (file.isSequential())
        return Status::NotRegular;
    const qint64 reported = file.size();
    if (reported > maxBytes)
        return Status::TooLarge;
    bytes.resize(int(reported));
    qint64 total = 0;
    while (total < reported) {
        const qint64 got = file.read(bytes.data() + total, reported - total);
        if (got < 0)
            return fail(Status::ReadFailed);
        if (got == 0)
            break;
        total += got;
    }
    if (total < reported) {
        // The file shrank while it was read.
        bytes.resize(int(total));
        return Status::Ok;
    }
    // Past the size the file reported: one that grows while it is read, or one that reports no
    // size. The limit holds here too.
    char chunk[16 * 1024];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0)
            return fail(Status::ReadFailed);
        if (got == 0)
            return Status::Ok;
        if (total + got > maxBytes)
            return fail(Status::TooLarge);
        bytes.append(chunk, int(got));
        total += got;
    }
}

QString reasonText(Status status, qint64 maxBytes, const QString &error)
{
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::Missing:
        return QCoreApplication::translate("BoundedFile", "The file does not exist.");
    case Status::NotRegular:
        return QCoreApplication::translate("BoundedFile", "It is not a regular file (a folder, a device or a pipe).");
    case Status::TooLarge:
        return QCoreApplication::translate("BoundedFile", "It is larger than the limit of %1 MB.").arg(maxBytes / kMiB);
    case Status::OpenFailed:
        return QCoreApplication::translate("BoundedFile", "It could not be opened: %1").arg(error);
    case Status::ReadFailed:
        return QCoreApplication::translate("BoundedFile", "It could not be read: %1").arg(error);
    case Status::NotPicture:
        return error.isEmpty()
                       ? QCoreApplication::translate("BoundedFile", "It is no picture that can be read.")
                       : QCoreApplication::translate("BoundedFile", "It is no picture that can be read: %1").arg(error);
    case Status::SizeUnknown:
        return QCoreApplication::translate("BoundedFile", "Its size cannot be read before it is decoded.");
    case Status::TooManyPixels:
        return QCoreApplication::translate("BoundedFile", "It is a picture of more pixels than the limit.");
    }
    return QString();
}

Result read(const QString &path, qint64 maxBytes)
{
    // The bytes are the caller's, never a picture Qt decodes by this name.
    const CheckedReading ownRead;
    Result result;
    QFile file;
    result.status = open(file, path, &result.error);
    if (result.status != Status::Ok)
        return result;
    result.status = readOpened(file, maxBytes, result.bytes, &result.error);
    return result;
}

} // namespace boundedfile
