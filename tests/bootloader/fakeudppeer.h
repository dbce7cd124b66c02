#pragma once
// A fake network peer for protocol tests: one UDP socket bound to a loopback address, served by a
// thread of its own so that it answers while the code under test blocks its thread in socket waits.
// Header-only and without Q_OBJECT so that other test areas can include it as
// "bootloader/fakeudppeer.h".

#include "protocol/crc32.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QUdpSocket>
#include <QWaitCondition>
#include <QtEndian>
#include <cstring>
#include <functional>

namespace testpeer {

// A wait that expects an answer is generous and ends when the answer comes, so a slow machine
// (sanitizers, a loaded ctest -j) only takes longer; a wait that expects silence stays short.
constexpr int AnswerWaitMs = 20000;

struct Datagram
{
    QByteArray data;
    QHostAddress from;
    quint16 fromPort = 0;
};

class FakeUdpPeer
{
public:
    // The handler runs in the peer's thread for every datagram received; what it returns is sent
    // back to the datagram's sender, in order.
    using Handler = std::function<QList<QByteArray>(const Datagram &)>;

    FakeUdpPeer(const QHostAddress &address, quint16 port, Handler handler = Handler())
        : m_address(address), m_handler(std::move(handler))
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
                m_context,
                [this, port] {
                    m_socket = new QUdpSocket;
                    m_bound = m_socket->bind(m_address, port);
                    m_port = m_socket->localPort();
                    QObject::connect(m_socket, &QUdpSocket::readyRead, m_context, [this] { readPending(); });
                },
                Qt::BlockingQueuedConnection);
    }

    ~FakeUdpPeer()
    {
        QMetaObject::invokeMethod(
                m_context,
                [this] {
                    delete m_socket;
                    m_socket = nullptr;
                },
                Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    FakeUdpPeer(const FakeUdpPeer &) = delete;
    FakeUdpPeer &operator=(const FakeUdpPeer &) = delete;

    bool isBound() const { return m_bound; }
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }

    void setHandler(Handler handler)
    {
        QMutexLocker lock(&m_mutex);
        m_handler = std::move(handler);
    }

    QList<Datagram> received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

    int receivedCount() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received.size();
    }

    int countReceived(const std::function<bool(const QByteArray &)> &pred) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const Datagram &d : m_received)
            if (pred(d.data))
                ++n;
        return n;
    }

    void clearReceived()
    {
        QMutexLocker lock(&m_mutex);
        m_received.clear();
    }

    // Datagrams the peer has read and answered (its answers are out), counted from its start.
    int handledCount() const
    {
        QMutexLocker lock(&m_mutex);
        return m_handled;
    }

    // Waits until at least 'count' datagrams are answered, at most timeoutMs; any thread.
    bool waitHandled(int count, int timeoutMs = AnswerWaitMs) const
    {
        QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&m_mutex);
        while (m_handled < count) {
            if (!m_handledCondition.wait(&m_mutex, deadline))
                return m_handled >= count;
        }
        return true;
    }

    // Reads and answers, in the peer's thread, every datagram already in its socket, and returns
    // once that is done: a datagram sent to it over loopback before the call is then answered,
    // however late a busy machine would have run the peer's thread. Any thread but the peer's.
    void answerWhatArrived()
    {
        QMetaObject::invokeMethod(
                m_context, [this] { readPending(); }, Qt::BlockingQueuedConnection);
    }

    // Sends a datagram from the peer's socket (from its thread) and waits until it is out.
    void sendTo(const QByteArray &data, const QHostAddress &to, quint16 port)
    {
        QMetaObject::invokeMethod(
                m_context, [this, data, to, port] { m_socket->writeDatagram(data, to, port); },
                Qt::BlockingQueuedConnection);
    }

private:
    void readPending()
    {
        // Reads until a read fails rather than while datagrams are pending: a datagram that
        // answerWhatArrived took can still have its read notice queued, and the socket then
        // signals readyRead with nothing to read and stays deaf to what comes next until a read
        // is tried.
        while (m_socket) {
            Datagram d;
            d.data.resize(65536);
            const qint64 n = m_socket->readDatagram(d.data.data(), d.data.size(), &d.from, &d.fromPort);
            if (n < 0)
                break;
            d.data.truncate(static_cast<int>(n));
            Handler handler;
            {
                QMutexLocker lock(&m_mutex);
                m_received.append(d);
                handler = m_handler;
            }
            if (handler) {
                const QList<QByteArray> replies = handler(d);
                for (const QByteArray &reply : replies)
                    m_socket->writeDatagram(reply, d.from, d.fromPort);
            }
            QMutexLocker lock(&m_mutex);
            ++m_handled;
            m_handledCondition.wakeAll();
        }
    }

    QHostAddress m_address;
    Handler m_handler;
    QThread m_thread;
    QObject *m_context = nullptr;
    QUdpSocket *m_socket = nullptr;
    bool m_bound = false;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_handledCondition;
    QList<Datagram> m_received;
    int m_handled = 0;
};

// ---- frames the fakes answer with ----------------------------------------------------------

// A bootloader reply of the given type; the CRC word covers 'crcLength' bytes (the frame length by
// default), so callers can build frames whose CRC is computed over the wrong span.
inline QByteArray bootReply(uint32_t type, const QByteArray &body, int length, int crcLength = -1)
{
    QByteArray frame(length, '\0');
    auto *p = reinterpret_cast<uchar *>(frame.data());
    qToLittleEndian<uint32_t>(type, p);
    std::memcpy(p + 8, body.constData(), static_cast<size_t>(qMin(body.size(), qMax(0, length - 8))));
    const int span = crcLength < 0 ? length : crcLength;
    qToLittleEndian<uint32_t>(crc32(p, static_cast<size_t>(span)), p + 4);
    return frame;
}

inline QByteArray bootAck()
{
    return bootReply(0, QByteArray(), 8);
}

inline QByteArray bootNack(uint32_t reason)
{
    QByteArray body(4, '\0');
    qToLittleEndian<uint32_t>(reason, reinterpret_cast<uchar *>(body.data()));
    return bootReply(1, body, 12);
}

inline QByteArray bootBoardAnswer(const QByteArray &boardId)
{
    return bootReply(2, boardId, 40);
}

inline QByteArray bootSerialAnswer(quint64 serial)
{
    QByteArray body(8, '\0');
    qToLittleEndian<quint64>(serial, reinterpret_cast<uchar *>(body.data()));
    return bootReply(8, body, 16);
}

inline QByteArray bootMacAnswer(const QByteArray &mac)
{
    return bootReply(9, mac, 16);
}

inline uint32_t frameType(const QByteArray &frame)
{
    return frame.size() >= 4 ? qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(frame.constData()))
                             : 0xFFFFFFFFu;
}

// The identity record of the application firmware (answer to "ConnDvr\n").
struct IdentitySpec
{
    quint8 version = 2;
    quint32 deviceType = 0;
    quint32 recordKind = 1;
    quint64 serial = 0;
    QByteArray name = "ctrl";
    QByteArray mac = QByteArray::fromHex("0a1b2c3d4e5f");
    quint16 major = 3, minor = 4, patch = 6;
    int size = 123;
    quint32 magic = 0x00FFAA55u;
};

inline QByteArray identityRecord(const IdentitySpec &s)
{
    QByteArray r(qMax(s.size, 123), '\0');
    auto *p = reinterpret_cast<uchar *>(r.data());
    qToLittleEndian<quint32>(s.magic, p);
    p[4] = s.version;
    qToLittleEndian<quint32>(s.deviceType, p + 5);
    qToLittleEndian<quint32>(s.recordKind, p + 9);
    qToLittleEndian<quint64>(s.serial, p + 17);
    std::memcpy(p + 73, s.name.constData(), static_cast<size_t>(qMin(s.name.size(), 32)));
    qToLittleEndian<quint16>(s.major, p + 105);
    qToLittleEndian<quint16>(s.minor, p + 107);
    qToLittleEndian<quint16>(s.patch, p + 109);
    std::memcpy(p + 117, s.mac.constData(), static_cast<size_t>(qMin(s.mac.size(), 6)));
    r.truncate(s.size);
    return r;
}

} // namespace testpeer
