/*
 * Shared helpers for the fuzz targets: a single Qt start, scratch space, record splitting and
 * loopback UDP sockets. A failed check or a fatal Qt message prints its reason and aborts, so the
 * fuzzer keeps the input as a crash.
 */
#include "support/fuzzsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void initQt()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application, which is never deleted.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    qInstallMessageHandler(quietHandler);
    app = new QCoreApplication(argc, argv);
}

QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    // QTemporaryDir replaces the X's with a unique part, so parallel processes get separate
    // folders.
    return base + QStringLiteral("/kestrin-fuzz-XXXXXX");
}

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

QList<QByteArray> splitRecords(const uint8_t *data, size_t size)
{
    QList<QByteArray> records;
    size_t pos = 0;
    while (pos < size) {
        // A lone last byte cannot hold a length and becomes a record itself.
        if (size - pos < 2) {
            records.append(QByteArray(reinterpret_cast<const char *>(data + pos), int(size - pos)));
            break;
        }
        const size_t length = size_t(data[pos]) | (size_t(data[pos + 1]) << 8);
        pos += 2;
        // A length past the end is cut: 05 00 41 42 announces five bytes and gives the record 41
        // 42.
        const size_t take = length < size - pos ? length : size - pos;
        records.append(QByteArray(reinterpret_cast<const char *>(data + pos), int(take)));
        pos += take;
    }
    return records;
}

QUdpSocket *bindLoopback(QObject *parent)
{
    auto *socket = new QUdpSocket(parent);
    // Port 0 lets the system pick a free port.
    if (!socket->bind(QHostAddress(QHostAddress::LocalHost), 0)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

void drain(QUdpSocket &socket)
{
    while (socket.hasPendingDatagrams()) {
        const qint64 size = socket.pendingDatagramSize();
        QByteArray junk(int(qMax<qint64>(size, 1)), '\0');
        if (socket.readDatagram(junk.data(), junk.size()) < 0)
            break;
    }
}

bool waitDatagram(QUdpSocket &socket, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!socket.hasPendingDatagrams()) {
        if (deadline.hasExpired())
            return false;
        // With a timeout of -1 the deadline never expires and remainingTime is -1, so this polls
        // every millisecond.
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

} // namespace fuzz
