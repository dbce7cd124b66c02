// Bootloader frames: reply frames are checked and read the way the bootloader search does, and
// fed over loopback to a device that is uploading a firmware image (or switching into the
// bootloader), whose answers must only ever send chunks that lie inside the image.
//
// Input: byte 0 (low 4 bits) is the number of data chunks of the image, byte 1 bit 0 makes the
// harness fill in each frame's CRC word (so mutations reach the state machine), bit 1 starts
// the device switching into the bootloader instead of uploading. The rest is a list of reply
// frames, each a 2-byte little-endian length and that many bytes.
#include "bootloader/bootloaderdevice.h"
#include "bootloader/bootloaderframes.h"
#include "link/discovery.h"
#include "protocol/crc32.h"
#include "support/fuzzsupport.h"

#include <QSharedPointer>
#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace {

// The CRC word of a reply frame, as a bootloader would fill it in.
void seal(QByteArray &frame)
{
    if (frame.size() < kBootFrameHeadSize)
        return;
    const int length = bootloaderReplyLength(bootloaderFrameType(frame.constData()));
    if (length == 0 || frame.size() < length)
        return;
    QByteArray copy = frame.left(length);
    std::memset(copy.data() + 4, 0, 4);
    qToLittleEndian<uint32_t>(crc32(copy), reinterpret_cast<uchar *>(frame.data() + 4));
}

// What the bootloader search reads of a frame.
void readLikeTheSearch(const QByteArray &frame)
{
    if (!checkBootloaderFrame(frame.constData(), frame.size()))
        return;
    const uint32_t type = bootloaderFrameType(frame.constData());
    fuzz::check(frame.size() >= bootloaderReplyLength(type), "short frame passed the check");
    if (type == blRplBoard) {
        const QString id = bootloaderBoardIdFromFrame(frame.constData(), frame.size());
        fuzz::check(id.size() <= kBootBoardIdSize, "board id longer than its field");
        bootloaderKindFromBoardId(id);
        bootloaderModelText(id);
    } else if (type == blRplMac) {
        formatBootloaderMac(reinterpret_cast<const uint8_t *>(frame.constData() + kBootFrameHeadSize));
    } else if (type == blRplNack) {
        nackReasonName(static_cast<NAckReason_t>(
                qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(frame.constData() + kBootFrameHeadSize))));
    }
}

// Every data chunk the device sent must name a chunk of the image.
void checkSentChunks(QUdpSocket &peer, int chunkCount, QHostAddress *device, quint16 *devicePort)
{
    while (peer.hasPendingDatagrams()) {
        QByteArray frame(int(qMax<qint64>(peer.pendingDatagramSize(), 1)), '\0');
        const qint64 got = peer.readDatagram(frame.data(), frame.size(), device, devicePort);
        if (got < 13 || bootloaderFrameType(frame.constData()) != blReqDataChunk)
            continue;
        const int index = qFromLittleEndian<int32_t>(reinterpret_cast<const uchar *>(frame.constData() + 9));
        fuzz::check(index >= 0 && index < chunkCount, "sent a chunk outside the image");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QUdpSocket *peer = fuzz::bindLoopback();
    fuzz::check(peer != nullptr, "loopback socket");
    if (size < 2)
        return 0;
    fuzz::drain(*peer);

    const int chunks = data[0] & 0x0F;
    const bool sealFrames = (data[1] & 1) != 0;
    const bool switching = (data[1] & 2) != 0;

    BootloaderSettings settings;
    settings.commandPort = peer->localPort();
    settings.framePort = peer->localPort();
    settings.pollIntervalMs = 60000; // the timers never fire here: no event loop runs
    settings.uploadTimeoutMs = 60000;
    const QHostAddress local(QHostAddress::LocalHost);
    UdpBootloaderDevice device(0, local, 1, !switching, QString(), settings);
    device.setFirmware(QSharedPointer<QByteArray>::create(kBootImageHeaderSize + kBootChunkDataSize * chunks, '\x5a'));
    if (switching)
        device.toBootloaderMode_SLOT();
    else
        device.uploadFirmware_SLOT();

    QHostAddress from;
    quint16 devicePort = 0;
    fuzz::waitDatagram(*peer);
    checkSentChunks(*peer, chunks, &from, &devicePort);
    if (devicePort == 0)
        return 0;

    for (QByteArray frame : fuzz::splitRecords(data + 2, size - 2)) {
        if (sealFrames)
            seal(frame);
        readLikeTheSearch(frame);
        if (frame.isEmpty())
            continue;
        peer->writeDatagram(frame, local, devicePort);
        device.socketReadyRead_SLOT();
        checkSentChunks(*peer, chunks, &from, &devicePort);
    }
    return 0;
}
