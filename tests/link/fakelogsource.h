/*
 * Builds log datagrams byte by byte and serves them from a loopback UDP peer. Both datagram
 * builders extend the same 8-byte head to a fixed size, so a test can also cut or alter a valid
 * datagram to make a bad one. The handler given to the peer picks its reply from the request text
 * alone and keeps no state between requests.
 */
#pragma once
// A controller offering its log over loopback, and the datagrams of the log protocol. Header-only
// so that the log window's tests can include it as "link/fakelogsource.h".

#include "bootloader/fakeudppeer.h"
#include "link/devicelog.h"

#include <QStringList>

namespace testpeer {

// Magic in bytes 0 to 3, kind in bytes 4 to 7, both little-endian. The builders below use kind 0
// for a discover answer and 1 for a log message.
inline QByteArray head(quint32 kind, quint32 magic = LogReceiver::kMagic)
{
    QByteArray h(8, '\0');
    qToLittleEndian<quint32>(magic, reinterpret_cast<uchar *>(h.data()));
    qToLittleEndian<quint32>(kind, reinterpret_cast<uchar *>(h.data()) + 4);
    return h;
}

inline QByteArray discoverAnswer(const QByteArray &name, quint64 serial, const QByteArray &mac)
{
    // 38 bytes: head, name at 8, serial at 24, MAC at 32. Each replace() must put in as many bytes
    // as it takes out or the size changes, so mac has to be 6 bytes long.
    QByteArray d = head(0) + QByteArray(30, '\0');
    d.replace(8, qMin(name.size(), 16), name.left(16));
    uchar serialBytes[8];
    qToLittleEndian<quint64>(serial, serialBytes);
    d.replace(24, 8, reinterpret_cast<const char *>(serialBytes), 8);
    d.replace(32, 6, mac);
    return d;
}

inline QByteArray logDatagram(quint32 time, quint8 type, const QByteArray &function, const QByteArray &text)
{
    QByteArray d = head(1) + QByteArray(LogMsg::Size, '\0');
    qToLittleEndian<quint32>(time, reinterpret_cast<uchar *>(d.data()) + 8);
    d[12] = static_cast<char>(type);
    d.replace(13, qMin(function.size(), 32), function.left(32));
    d.replace(45, qMin(text.size(), 128), text.left(128));
    return d;
}

// A controller offering its log: answers "LogDiscover" and streams 'count' messages on "LogStart".
class FakeLogSource
{
public:
    FakeLogSource(const QString &address, quint16 port, const QByteArray &name, int count = 3,
                  QList<QByteArray> extra = {})
        : peer(QHostAddress(address), port)
    {
        peer.setHandler([name, count, extra](const Datagram &d) -> QList<QByteArray> {
            if (d.data == "LogDiscover")
                return {discoverAnswer(name, 123456789012ull, QByteArray::fromHex("0a1b2c3d4e5f"))};
            if (d.data == "LogStart") {
                // The extra datagrams stand ahead of the counted messages in the reply.
                QList<QByteArray> out = extra;
                for (int i = 0; i < count; ++i)
                    out << logDatagram(1000 + i, static_cast<quint8>(i % 3), "motion_task",
                                       QByteArray("message ") + QByteArray::number(i));
                return out;
            }
            return {};
        });
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Datagram &d : peer.received())
            out << QString::fromLatin1(d.data);
        return out;
    }
    FakeUdpPeer peer;
};

} // namespace testpeer
