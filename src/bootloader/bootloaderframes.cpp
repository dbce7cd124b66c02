#include "bootloader/bootloaderframes.h"

#include "protocol/crc32.h"

#include <QDeadlineTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <cstring>

const QByteArray kBootCmdIdentify = QByteArrayLiteral("ConnDvr\n");
const QByteArray kBootCmdToBootloader = QByteArrayLiteral("ConnBoot\n");

QString nackReasonName(NAckReason_t reason)
{
    static const char *const names[]
            = {"nackCRC",      "nackBADHW",    "nackFLASHERR",  "nackBADSTATE", "nackFRAMEREP", "nackFRAMEMISS",
               "nackAPPTOBIG", "nackBADHWVER", "nackBADHWNAME", "nackHDRCRC",   "nackOTHER",    "nackAPPMODE"};
    const auto index = static_cast<uint32_t>(reason);
    if (index < sizeof(names) / sizeof(names[0]))
        return QString::fromLatin1(names[index]);
    // Not a reason of the table: never shown as one of them.
    return QStringLiteral("nackXXXX?");
}

int bootloaderRequestLength(uint32_t type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13:
        return 8;
    case 10:
        return 16;
    case 11:
        return 264;
    case 12:
        return 273;
    default:
        return 0;
    }
}

int bootloaderReplyLength(uint32_t type)
{
    static const int lengths[] = {8, 12, 40, 14, 12, 9, 8, 14, 16, 16, 14};
    if (type < sizeof(lengths) / sizeof(lengths[0]))
        return lengths[type];
    return 0;
}

uint32_t bootloaderFrameType(const char *data)
{
    return qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(data));
}

int sealBootloaderFrame(uint8_t *frame)
{
    const int length = bootloaderRequestLength(bootloaderFrameType(reinterpret_cast<const char *>(frame)));
    if (length == 0)
        return 0;
    std::memset(frame + 4, 0, 4);
    qToLittleEndian<uint32_t>(crc32(frame, static_cast<size_t>(length)), frame + 4);
    return length;
}

QByteArray makeBootloaderRequest(uint32_t type)
{
    const int length = bootloaderRequestLength(type);
    if (length == 0)
        return QByteArray();
    QByteArray frame(length, '\0');
    auto *p = reinterpret_cast<uint8_t *>(frame.data());
    qToLittleEndian<uint32_t>(type, p);
    sealBootloaderFrame(p);
    return frame;
}

bool checkBootloaderFrame(const char *data, int size)
{
    if (data == nullptr || size < kBootFrameHeadSize)
        return false;
    const int length = bootloaderReplyLength(bootloaderFrameType(data));
    if (length == 0 || size < length)
        return false;
    uint8_t copy[kBootMaxReplySize];
    std::memcpy(copy, data, static_cast<size_t>(length));
    const uint32_t received = qFromLittleEndian<uint32_t>(copy + 4);
    std::memset(copy + 4, 0, 4);
    return crc32(copy, static_cast<size_t>(length)) == received;
}

namespace {
const char *const kBoardIds[]
        = {"zerbin-ip-kv2", "zerbin-ip-wv2", "zerbin-ip-rv2", "zerbin-ip-rio", "zerbin-ip-nx", "zerbin-ip-wx2"};
constexpr int kBoardIdCount = sizeof(kBoardIds) / sizeof(kBoardIds[0]);
} // namespace

int bootloaderKindFromBoardId(const QString &boardId)
{
    const QString lower = boardId.toLower();
    for (int i = 0; i < kBoardIdCount; ++i)
        if (lower == QLatin1String(kBoardIds[i]))
            return i;
    return -1;
}

QString bootloaderBoardId(int kind)
{
    if (kind < 0 || kind >= kBoardIdCount)
        return QString();
    return QString::fromLatin1(kBoardIds[kind]);
}

QString bootloaderBoardIdFromFrame(const char *data, int size)
{
    const int available = qBound(0, size - kBootFrameHeadSize, kBootBoardIdSize);
    const char *text = data + kBootFrameHeadSize;
    int length = 0;
    while (length < available && text[length] != '\0')
        ++length;
    return QString::fromLatin1(text, length).toLower();
}

QString formatBootloaderMac(const uint8_t *mac)
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

bool waitForDatagram(QUdpSocket &socket, int timeoutMs)
{
    if (socket.hasPendingDatagrams())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        if (socket.hasPendingDatagrams())
            return true;
        if (socket.state() != QAbstractSocket::BoundState)
            return false;
    }
    return socket.hasPendingDatagrams();
}
