/*
 * Gives tests their bounded waits, a private data folder, child processes and files made to order.
 * The waits poll a condition while running the calling thread's events, and their bounds, like the
 * pipe writer's, are multiplied by one factor read from the environment. Child works sit in a
 * table filled during static initialisation and looked up by name later. The PNG makers share one
 * header and chunk writer, and makeHoldingFiles builds on them and on the pipe and file helpers.
 */
#include "support/testutil.h"

#include "protocol/crc32.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QThread>
#include <QtEndian>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

// Sanitizer runs (scripts/sanitize.sh) stretch every bound: their tests run several times slower,
// two to a core. A bound only ends a wait whose condition never came, so a larger one costs a
// passing test nothing (a wait that expects nothing to happen watches longer).
int waitScale()
{
    // Read once, at the first call: changing the variable later in the process has no effect.
    static const int scale = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("KESTRIN_TEST_WAIT_SCALE", &ok);
        // A value out of range is not clamped: 25, 0 and text that is no number all give 1.
        return ok && v >= 1 && v <= 20 ? v : 1;
    }();
    return scale;
}

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    // Widened before multiplying: 200000000 ms at scale 20 would not fit an int.
    QDeadlineTimer deadline(qint64(timeoutMs) * waitScale());
    while (!pred()) {
        // Asked once more at the deadline, as the condition may have come true since the loop's
        // check.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so this sleep keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

bool waitForWork(const std::function<bool()> &ended, const std::function<bool()> &underWay, int timeoutMs)
{
    // A slice ends at once when the work has ended.
    while (!waitUntil(ended, 1000)) {
        // Work that stays under way is waited for without limit. The one-second slice is stretched
        // too: at scale 3 this is asked every three seconds.
        if (!underWay())
            return waitUntil(ended, timeoutMs);
    }
    return true;
}

TempDataRoot::TempDataRoot()
{
    // qgetenv gives an empty array both for an unset and for an empty variable; the flag tells
    // them apart for the destructor.
    m_hadPrevious = qEnvironmentVariableIsSet("KESTRIN_DATA_DIR");
    m_previous = qgetenv("KESTRIN_DATA_DIR");
    qputenv("KESTRIN_DATA_DIR", m_dir.path().toLocal8Bit());
}

TempDataRoot::~TempDataRoot()
{
    // Runs before m_dir is destroyed, so the variable has left the folder by the time that is
    // removed.
    if (m_hadPrevious)
        qputenv("KESTRIN_DATA_DIR", m_previous);
    else
        qunsetenv("KESTRIN_DATA_DIR");
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened and an empty one both give an empty array.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

namespace {

QHash<QByteArray, std::function<int()>> &childWorks()
{
    // Made on first use, so registrations from other files' static initialisers find it whatever
    // order they run in.
    static QHash<QByteArray, std::function<int()>> works;
    return works;
}

} // namespace

bool registerChildWork(const char *name, std::function<int()> work)
{
    // A name registered twice keeps the later work.
    childWorks().insert(QByteArray(name), std::move(work));
    return true;
}

int runChildWork(const QByteArray &name)
{
    const auto it = childWorks().constFind(name);
    return it == childWorks().constEnd() ? -1 : (*it)();
}

QString childProgram()
{
    return QCoreApplication::applicationFilePath();
}

QStringList childEnvironment(const char *name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_TEST_CHILD"), QString::fromLatin1(name));
    return environment.toStringList();
}

QString artefactPath(const QString &fileName)
{
    // Test programs run from <build>/bin.
    QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../artefacts"));
    dir.mkpath(QStringLiteral("."));
    return dir.absoluteFilePath(fileName);
}

namespace {

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The checksum covers type and data, while the length counts the data alone: IEND has length 0
    // and takes 12 bytes in all.
    const QByteArray typed = QByteArray(type, 4) + data;
    char length[4];
    char crc[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    qToBigEndian<quint32>(crc32(typed), crc);
    return QByteArray(length, 4) + typed + QByteArray(crc, 4);
}

} // namespace

namespace {

QByteArray pngHeader(int width, int height)
{
    char header[13];
    qToBigEndian<quint32>(quint32(width), header);
    qToBigEndian<quint32>(quint32(height), header + 4);
    header[8] = 1;  // bits per pixel
    header[9] = 0;  // grey
    header[10] = 0; // deflate
    header[11] = 0; // filters
    header[12] = 0; // not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(header, 13));
}

} // namespace

QByteArray blackPng(int width, int height)
{
    // Each row is a filter byte plus its pixels rounded up to whole bytes: width 10 gives 1 + 2 =
    // 3. Zero means no filter and black pixels.
    const QByteArray rows(height * (1 + (width + 7) / 8), '\0');
    // qCompress puts four length bytes of its own before the zlib stream; IDAT takes the stream
    // alone.
    return pngHeader(width, height) + pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", QByteArray());
}

QByteArray lyingPng(int width, int height)
{
    return pngHeader(width, height) + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4))
           + pngChunk("IEND", QByteArray());
}

PipeUnblocker::PipeUnblocker(const QString &fifo, int boundMs) : m_path(QFile::encodeName(fifo))
{
    // Started in the body, once the path and both flags it uses are initialised.
    m_thread = std::thread([this, boundMs] {
        QDeadlineTimer bound(qint64(boundMs) * waitScale());
        while (!m_stop) {
            if (bound.hasExpired()) {
                // Opened without waiting: it succeeds only while a reader waits in its opening.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    // Set before the close, so a reader that has met the end of the pipe finds
                    // unblocked() true.
                    m_unblocked = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

PipeUnblocker::~PipeUnblocker()
{
    m_stop = true;
    // The thread uses this object's members, so it must end first; it sees the stop after one 20
    // ms sleep at most.
    m_thread.join();
}

bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

HoldingFiles makeHoldingFiles(const QString &folder, const QString &suffix)
{
    const QDir dir(folder);
    HoldingFiles files;
    files.pipe = dir.filePath(QStringLiteral("photo") + suffix);
    files.zero = dir.filePath(QStringLiteral("zero") + suffix);
    files.folder = dir.filePath(QStringLiteral("folder") + suffix);
    files.liar = dir.filePath(QStringLiteral("liar") + suffix);
    // Stops at the first failure, with the paths filled in all the same. An existing pipe or link
    // fails too, so a second call for the same folder and suffix leaves made false.
    files.made = makePipe(files.pipe) && QFile::link(QStringLiteral("/dev/zero"), files.zero)
                 && QDir().mkpath(files.folder) && writeFile(files.liar, lyingPng(20000, 20000));
    return files;
}

} // namespace testutil
