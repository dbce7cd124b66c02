// The one rule for reading a whole file from outside (base/boundedfile.h) on real files in a
// temporary folder, devices, a pipe and the files of /proc: what it refuses is refused before a
// byte is read, and a pipe never keeps the reading thread waiting for a writer.
#include "base/boundedfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString writeBoundedTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << qPrintable(path);
    return path;
}

// A file of the size with no data on the disk.
QString sparseBoundedTestFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        ADD_FAILURE() << "cannot make " << qPrintable(path);
    return path;
}

} // namespace

TEST(BoundedFile, ReadsRegularFilesWithinTheLimitAndRefusesTheRest)
{
    QTemporaryDir dir;
    const QByteArray text("G0 X1\nG1 Y2\n");
    const QString file = writeBoundedTestFile(dir, QStringLiteral("a.txt"), text);
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString zeroLink = dir.filePath(QStringLiteral("zero.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString unreadable = writeBoundedTestFile(dir, QStringLiteral("locked.txt"), "x");
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    const bool rootIgnoresModes = QFile(unreadable).open(QIODevice::ReadOnly);

    const struct
    {
        QString path;
        qint64 limit;
        boundedfile::Status status;
        QByteArray bytes;
    } cases[] = {
            {file, 1000, boundedfile::Status::Ok, text},
            {file, text.size(), boundedfile::Status::Ok, text}, // the limit itself is allowed
            {file, text.size() - 1, boundedfile::Status::TooLarge, {}},
            {link, 1000, boundedfile::Status::Ok, text}, // a link to a file is that file
            {writeBoundedTestFile(dir, QStringLiteral("empty.txt"), {}), 10, boundedfile::Status::Ok, {}},
            {sparseBoundedTestFile(dir, QStringLiteral("big.txt"), boundedfile::kMaxUiFileBytes + 1),
             boundedfile::kMaxUiFileBytes,
             boundedfile::Status::TooLarge,
             {}},
            {dir.filePath(QStringLiteral("missing.txt")), 10, boundedfile::Status::Missing, {}},
            {dangling, 10, boundedfile::Status::Missing, {}},
            {folder, 10, boundedfile::Status::NotRegular, {}},
            {QStringLiteral("/dev/zero"), boundedfile::kMaxUiFileBytes, boundedfile::Status::NotRegular, {}},
            {QStringLiteral("/dev/null"), 10, boundedfile::Status::NotRegular, {}},
            {zeroLink, 10, boundedfile::Status::NotRegular, {}},
            {unreadable, 10, rootIgnoresModes ? boundedfile::Status::Ok : boundedfile::Status::OpenFailed,
             rootIgnoresModes ? QByteArray("x") : QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const boundedfile::Result r = boundedfile::read(c.path, c.limit);
        EXPECT_EQ(int(r.status), int(c.status));
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.ok(), c.status == boundedfile::Status::Ok);
        EXPECT_EQ(r.error.isEmpty(), c.status != boundedfile::Status::OpenFailed);
    }
}

// A pipe is refused at once; the reading thread is never left waiting for a writer. Should the
// read block all the same, a writer opens the pipe after the bound, so the test ends and fails.
TEST(BoundedFile, APipeIsRefusedWithoutWaitingForAWriter)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFuture<boundedfile::Result> reading
            = QtConcurrent::run([fifo] { return boundedfile::read(fifo, boundedfile::kMaxUiFileBytes); });
    QDeadlineTimer bound(20000);
    while (!reading.isFinished() && !bound.hasExpired())
        QThread::msleep(5);
    const bool refusedInTime = reading.isFinished();
    if (!refusedInTime) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_TRUE(refusedInTime);
    EXPECT_EQ(int(reading.result().status), int(boundedfile::Status::NotRegular));
    EXPECT_EQ(int(boundedfile::check(fifo)), int(boundedfile::Status::NotRegular));
}

// Files that report no size (those of /proc) are read in pieces, and the limit holds there too.
TEST(BoundedFile, FilesWithoutASizeAreReadToTheirEndWithinTheLimit)
{
    const QString status = QStringLiteral("/proc/self/status");
    if (!QFileInfo(status).isFile() || QFileInfo(status).size() != 0)
        GTEST_SKIP() << "no /proc file that reports no size";
    const boundedfile::Result whole = boundedfile::read(status, boundedfile::kMaxUiFileBytes);
    ASSERT_TRUE(whole.ok());
    EXPECT_TRUE(whole.bytes.startsWith("Name:"));
    const boundedfile::Result cut = boundedfile::read(status, 16);
    EXPECT_EQ(int(cut.status), int(boundedfile::Status::TooLarge));
    EXPECT_TRUE(cut.bytes.isEmpty());
}

TEST(BoundedFile, ReasonsForTheOperator)
{
    EXPECT_TRUE(boundedfile::reasonText(boundedfile::Status::Ok, 10).isEmpty());
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::TooLarge, boundedfile::kMaxUiFileBytes),
              QStringLiteral("It is larger than the limit of 16 MB."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::TooLarge, boundedfile::kMaxConfigFileBytes),
              QStringLiteral("It is larger than the limit of 64 MB."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::NotRegular, 10),
              QStringLiteral("It is not a regular file (a folder, a device or a pipe)."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::OpenFailed, 10, QStringLiteral("Permission denied")),
              QStringLiteral("It could not be opened: Permission denied"));
}
