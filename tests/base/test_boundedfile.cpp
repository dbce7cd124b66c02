// The one rule for reading a whole file from outside (base/boundedfile.h) on real files in a
// temporary folder, devices, a pipe and the files of /proc: what it refuses is refused before a
// byte is read, and a pipe never keeps the reading thread waiting for a writer, also when it takes
// the name of a file just checked. Pictures are read by it with their size checked before they are
// decoded.
#include "base/boundedfile.h"

#include "config/datapaths.h"
#include "scripting/pythonmodules.h"
#include "support/testutil.h"

#include <QImage>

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

// A name checked as a regular file and swapped for a pipe before it is opened: the opening does not
// wait for a writer, and what it opened is refused. The swap is made at the rule's own hold point
// between its check and its opening, for open() and for the readings through it.
TEST(BoundedFile, ANameSwappedForAPipeAfterItsCheckIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString path = writeBoundedTestFile(dir, QStringLiteral("part.ngc"), "G0 X1\n");
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    const struct
    {
        const char *what;
        std::function<boundedfile::Status()> open;
    } readings[] = {
            {"open",
             [&] {
                 QFile file;
                 const boundedfile::Status status = boundedfile::open(file, path);
                 EXPECT_FALSE(file.isOpen());
                 return status;
             }},
            {"read",
             [&] {
                 return boundedfile::read(path, boundedfile::kMaxUiFileBytes).status;
             }},
            {"readPicture",
             [&] {
                 return boundedfile::readPicture(path, boundedfile::kMaxPictureFileBytes, 1 << 20).status;
             }},
    };
    for (const auto &reading : readings) {
        SCOPED_TRACE(reading.what);
        ASSERT_TRUE(testutil::writeFile(path, "G0 X1\n"));
        ASSERT_TRUE(testutil::makePipe(pipe));
        int swaps = 0;
        boundedfile::checkedHoldPoint().set([&] {
            ++swaps;
            ASSERT_EQ(::rename(QFile::encodeName(pipe).constData(), QFile::encodeName(path).constData()), 0);
        });
        testutil::PipeUnblocker unblocker(path);
        QFuture<boundedfile::Status> done = QtConcurrent::run(reading.open);
        EXPECT_TRUE(testutil::waitUntil([&] { return done.isFinished(); }, 60000));
        done.waitForFinished();
        boundedfile::checkedHoldPoint().clear();
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(int(done.result()), int(boundedfile::Status::NotRegular));
        EXPECT_FALSE(unblocker.unblocked());
        ASSERT_TRUE(QFile::remove(path));
    }
    // Without the swap the file opens, and reads from its first byte.
    ASSERT_TRUE(testutil::writeFile(path, "G0 X1\n"));
    QFile file;
    ASSERT_EQ(int(boundedfile::open(file, path)), int(boundedfile::Status::Ok));
    EXPECT_EQ(file.readAll(), QByteArray("G0 X1\n"));
}

// The program's own resources (the Python modules every script imports) open as Qt opens them; a
// name of none is missing.
TEST(BoundedFile, ResourcesOfTheProgramOpenAsQtOpensThem)
{
    const QStringList modules = embeddedPythonModules(); // registers the resource
    ASSERT_FALSE(modules.isEmpty());
    const QString path = pythonResourcePrefix() + QLatin1Char('/') + modules.first();
    const boundedfile::Result r = boundedfile::read(path, boundedfile::kMaxUiFileBytes);
    EXPECT_EQ(int(r.status), int(boundedfile::Status::Ok));
    EXPECT_EQ(r.bytes, embeddedPythonModule(modules.first()));
    EXPECT_FALSE(r.bytes.isEmpty());
    EXPECT_EQ(int(boundedfile::read(QStringLiteral(":/no/such/resource"), 10).status),
              int(boundedfile::Status::Missing));
}

// Pictures: the kind is read from the bytes, whatever the name; the size the header gives is
// checked before anything is decoded, so a small file announcing 20000 x 20000 pixels is refused
// with its size and never made; what is no regular file is never opened.
TEST(BoundedFile, PicturesAreSizedBeforeTheyAreDecoded)
{
    QTemporaryDir dir;
    const auto saved = [&](const char *name, const QSize &size, const char *format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, format)) << name;
        return path;
    };
    const testutil::HoldingFiles holding = testutil::makeHoldingFiles(dir.path(), QStringLiteral(".png"));
    ASSERT_TRUE(holding.made);
    constexpr qint64 kPixels = qint64(8192) * 8192;
    const struct
    {
        const char *what;
        QString path;
        qint64 maxBytes;
        boundedfile::Status status;
        QSize size; // the header's, also for a refusal of it
    } cases[] = {
            {"a PNG", saved("a.png", QSize(30, 20), "PNG"), boundedfile::kMaxPictureFileBytes, boundedfile::Status::Ok,
             QSize(30, 20)},
            {"a JPEG", saved("b.jpg", QSize(64, 48), "JPG"), boundedfile::kMaxPictureFileBytes, boundedfile::Status::Ok,
             QSize(64, 48)},
            {"a JPEG named .png", saved("c.png", QSize(16, 16), "JPG"), boundedfile::kMaxPictureFileBytes,
             boundedfile::Status::Ok, QSize(16, 16)},
            {"a BMP", saved("d.bmp", QSize(7, 5), "BMP"), boundedfile::kMaxPictureFileBytes, boundedfile::Status::Ok,
             QSize(7, 5)},
            {"the limit itself", writeBoundedTestFile(dir, QStringLiteral("edge.png"), testutil::blackPng(8192, 8192)),
             boundedfile::kMaxPictureFileBytes, boundedfile::Status::Ok, QSize(8192, 8192)},
            {"a header that lies", holding.liar, boundedfile::kMaxPictureFileBytes, boundedfile::Status::TooManyPixels,
             QSize(20000, 20000)},
            {"a whole picture past the limit",
             writeBoundedTestFile(dir, QStringLiteral("black.png"), testutil::blackPng(8193, 8192)),
             boundedfile::kMaxPictureFileBytes, boundedfile::Status::TooManyPixels, QSize(8193, 8192)},
            {"an SVG of 100000 x 100000",
             writeBoundedTestFile(dir, QStringLiteral("huge.svg"),
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
                                  "<rect width=\"10\" height=\"10\"/></svg>"),
             boundedfile::kMaxPictureFileBytes, boundedfile::Status::TooManyPixels, QSize(100000, 100000)},
            {"a pipe", holding.pipe, boundedfile::kMaxPictureFileBytes, boundedfile::Status::NotRegular, QSize()},
            {"/dev/zero", holding.zero, boundedfile::kMaxPictureFileBytes, boundedfile::Status::NotRegular, QSize()},
            {"a folder", holding.folder, boundedfile::kMaxPictureFileBytes, boundedfile::Status::NotRegular, QSize()},
            {"nothing there", dir.filePath(QStringLiteral("gone.png")), boundedfile::kMaxPictureFileBytes,
             boundedfile::Status::Missing, QSize()},
            {"over the bytes", saved("e.png", QSize(40, 40), "PNG"), 10, boundedfile::Status::TooLarge, QSize()},
            {"text named .png", writeBoundedTestFile(dir, QStringLiteral("notes.png"), "G0 X1\nG1 Y2\n"),
             boundedfile::kMaxPictureFileBytes, boundedfile::Status::NotPicture, QSize()},
            {"a PNG cut after its header",
             writeBoundedTestFile(dir, QStringLiteral("cut.png"), testutil::lyingPng(40, 30)),
             boundedfile::kMaxPictureFileBytes, boundedfile::Status::NotPicture, QSize(40, 30)},
            {"a PNG's mark and no header",
             writeBoundedTestFile(dir, QStringLiteral("mark.png"), QByteArray("\x89PNG\r\n\x1a\nnot really")),
             boundedfile::kMaxPictureFileBytes, boundedfile::Status::SizeUnknown, QSize()},
    };
    testutil::PipeUnblocker unblocker(holding.pipe);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const boundedfile::Picture p = boundedfile::readPicture(c.path, c.maxBytes, kPixels);
        EXPECT_EQ(int(p.status), int(c.status)) << qPrintable(boundedfile::reasonText(p));
        EXPECT_EQ(p.ok(), c.status == boundedfile::Status::Ok);
        if (c.size.isValid()) {
            EXPECT_EQ(p.size, c.size);
        }
        EXPECT_EQ(p.image.isNull(), !p.ok());
        if (p.ok()) {
            EXPECT_EQ(p.image.size(), c.size);
        }
        EXPECT_EQ(boundedfile::reasonText(p).isEmpty(), p.ok());
    }
    EXPECT_FALSE(unblocker.unblocked());
}

TEST(BoundedFile, PictureReasonsForTheOperator)
{
    QTemporaryDir dir;
    const QString liar = writeBoundedTestFile(dir, QStringLiteral("liar.png"), testutil::lyingPng(20000, 20000));
    EXPECT_EQ(boundedfile::reasonText(
                      boundedfile::readPicture(liar, boundedfile::kMaxPictureFileBytes, qint64(8192) * 8192)),
              QStringLiteral("It is a picture of 20000 x 20000 pixels, more than the limit of 67.1 million pixels."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::readPicture(dir.path(), boundedfile::kMaxPictureFileBytes, 100)),
              QStringLiteral("It is not a regular file (a folder, a device or a pipe)."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::SizeUnknown, 10),
              QStringLiteral("Its size cannot be read before it is decoded."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::NotPicture, 10),
              QStringLiteral("It is no picture that can be read."));
    EXPECT_EQ(boundedfile::reasonText(boundedfile::Status::NotPicture, 10, QStringLiteral("Unsupported image format")),
              QStringLiteral("It is no picture that can be read: Unsupported image format"));
}
