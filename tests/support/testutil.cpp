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

namespace testutil {

// Sanitizer runs (scripts/sanitize.sh) stretch every bound: their tests run several times slower,
// two to a core. A bound only ends a wait whose condition never came, so a larger one costs a
// passing test nothing (a wait that expects nothing to happen watches longer).
int waitScale()
{
    static const int scale = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("KESTRIN_TEST_WAIT_SCALE", &ok);
        return ok && v >= 1 && v <= 20 ? v : 1;
    }();
    return scale;
}

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(qint64(timeoutMs) * waitScale());
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool waitForWork(const std::function<bool()> &ended, const std::function<bool()> &underWay, int timeoutMs)
{
    // A slice ends at once when the work has ended.
    while (!waitUntil(ended, 1000)) {
        if (!underWay())
            return waitUntil(ended, timeoutMs);
    }
    return true;
}

TempDataRoot::TempDataRoot()
{
    m_hadPrevious = qEnvironmentVariableIsSet("KESTRIN_DATA_DIR");
    m_previous = qgetenv("KESTRIN_DATA_DIR");
    qputenv("KESTRIN_DATA_DIR", m_dir.path().toLocal8Bit());
}

TempDataRoot::~TempDataRoot()
{
    if (m_hadPrevious)
        qputenv("KESTRIN_DATA_DIR", m_previous);
    else
        qunsetenv("KESTRIN_DATA_DIR");
}

QByteArray readFile(const QString &path)
{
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
    static QHash<QByteArray, std::function<int()>> works;
    return works;
}

} // namespace

bool registerChildWork(const char *name, std::function<int()> work)
{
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
    const QByteArray typed = QByteArray(type, 4) + data;
    char length[4];
    char crc[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    qToBigEndian<quint32>(crc32(typed), crc);
    return QByteArray(length, 4) + typed + QByteArray(crc, 4);
}

} // namespace

QByteArray blackPng(int width, int height)
{
    char header[13];
    qToBigEndian<quint32>(quint32(width), header);
    qToBigEndian<quint32>(quint32(height), header + 4);
    header[8] = 1;  // bits per pixel
    header[9] = 0;  // grey
    header[10] = 0; // deflate
    header[11] = 0; // filters
    header[12] = 0; // not interlaced
    const QByteArray rows(height * (1 + (width + 7) / 8), '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(header, 13))
           + pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", QByteArray());
}

} // namespace testutil
