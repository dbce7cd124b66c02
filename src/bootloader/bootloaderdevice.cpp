#include "bootloader/bootloaderdevice.h"

#include "bootloader/bootloaderlog.h"

#include <QtEndian>
#include <cstring>

namespace {
struct MetaTypes
{
    MetaTypes()
    {
        qRegisterMetaType<NAckReason_t>("NAckReason_t");
        qRegisterMetaType<BootloaderDevicePtr>("BootloaderDevicePtr");
        qRegisterMetaType<DeviceVector>("DeviceVector");
    }
};
void registerMetaTypes()
{
    static MetaTypes once;
    Q_UNUSED(once);
}
} // namespace

BootloaderDevice::BootloaderDevice(int kind, const QHostAddress &address, quint64 serialNumber, bool inBootloader,
                                   const QString &mac, QObject *parent)
    : QObject(parent), m_kind(kind), m_address(address), m_serialNumber(serialNumber), m_inBootloader(inBootloader),
      m_mac(mac)
{
    registerMetaTypes();
}

HoldPoint &uploadAnswersHold()
{
    static HoldPoint point;
    return point;
}

void BootloaderDevice::setMac(const uint8_t *mac)
{
    m_mac = formatBootloaderMac(mac);
}

void BootloaderDevice::cancel() { }

UdpBootloaderDevice::UdpBootloaderDevice(int kind, const QHostAddress &address, quint64 serialNumber, bool inBootloader,
                                         const QString &mac, const BootloaderSettings &settings, QObject *parent)
    : BootloaderDevice(kind, address, serialNumber, inBootloader, mac, parent), m_settings(settings), m_timer(this),
      m_socket(this), m_commandPort(settings.commandPort), m_framePort(settings.framePort)
{
    m_timer.setSingleShot(true);
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpBootloaderDevice::socketReadyRead_SLOT);
    connect(&m_timer, &QTimer::timeout, this, &UdpBootloaderDevice::timerTimeout_SLOT);
}

void UdpBootloaderDevice::ensureBound()
{
    // An ephemeral port, taken before the first send; the answers come back to it.
    if (m_socket.state() != QAbstractSocket::BoundState)
        m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

void UdpBootloaderDevice::sendFrame(quint16 port)
{
    const int length = sealBootloaderFrame(m_frame);
    if (length == 0)
        return;
    ensureBound();
    m_socket.writeDatagram(reinterpret_cast<const char *>(m_frame), length, m_address, port);
}

void UdpBootloaderDevice::sendBare(uint32_t type)
{
    std::memset(m_frame, 0, sizeof(m_frame));
    qToLittleEndian<uint32_t>(type, m_frame);
    sendFrame(m_framePort);
}

void UdpBootloaderDevice::sendChunk()
{
    // Only ever called with 0 <= index < count, so every byte sent lies inside the image.
    std::memset(m_frame, 0, sizeof(m_frame));
    qToLittleEndian<uint32_t>(blReqDataChunk, m_frame);
    m_frame[8] = 1;
    qToLittleEndian<int32_t>(m_chunkIndex, m_frame + 9);
    const int offset = kBootImageHeaderSize + kBootChunkDataSize * m_chunkIndex;
    std::memcpy(m_frame + 13, m_firmware->constData() + offset, kBootChunkDataSize);
    sendFrame(m_framePort);
}

void UdpBootloaderDevice::cancel()
{
    m_state = StateCancelled;
    m_timer.stop();
}

void UdpBootloaderDevice::toBootloaderMode_SLOT()
{
    if (m_inBootloader) {
        m_state = StateIdle;
        Q_EMIT swToBootloaderMode_SIG(true);
        return;
    }
    m_state = StateSwitching;
    ensureBound();
    m_socket.writeDatagram(kBootCmdToBootloader, m_address, m_commandPort);
    m_timer.setInterval(m_settings.pollIntervalMs);
    m_timer.start();
    m_pollCount = 0;
}

void UdpBootloaderDevice::uploadFirmware_SLOT()
{
    m_state = StateUploading;
    if (!m_firmware || m_firmware->size() < kBootImageHeaderSize) {
        // An image without a whole header cannot be sent; report it instead of reading past it.
        qCWarning(lcBootloader) << "firmware image missing or shorter than its header";
        finishUpload(false, false, nackOTHER);
        return;
    }
    std::memset(m_frame, 0, sizeof(m_frame));
    qToLittleEndian<uint32_t>(blReqImageHeader, m_frame);
    std::memcpy(m_frame + kBootFrameHeadSize, m_firmware->constData(), kBootImageHeaderSize);
    m_repeatCount = 0;
    sendFrame(m_framePort);
    m_timer.setInterval(m_settings.uploadTimeoutMs);
    m_timer.start();
    m_chunkIndex = -1;
    m_chunkCount = (m_firmware->size() - kBootImageHeaderSize) / kBootChunkDataSize;
}

void UdpBootloaderDevice::finishUpload(bool status, bool isNAck, NAckReason_t reason)
{
    m_timer.stop();
    m_state = StateIdle;
    sendBare(blReqEnd);
    Q_EMIT firmwareUploaded_SIG(status, isNAck, reason);
}

void UdpBootloaderDevice::socketReadyRead_SLOT()
{
    takeAnswers();
}

int UdpBootloaderDevice::takeAnswers()
{
    int taken = 0;
    if (m_socket.state() != QAbstractSocket::BoundState)
        return taken;
    // Reads until a read finds nothing, not while datagrams are pending: the socket gives its next
    // read notice only after a read since the last one. A notice whose datagram a time-out has
    // already taken comes with the socket empty, and unless a read follows it, every later answer
    // would wait unheard for the next time-out.
    for (;;) {
        char buffer[kBootMaxReplySize];
        QHostAddress sender;
        const qint64 size = m_socket.readDatagram(buffer, sizeof(buffer), &sender);
        if (size < 0)
            break;
        ++taken;
        if (!sender.isEqual(m_address, QHostAddress::ConvertV4MappedToIPv4)
            || !checkBootloaderFrame(buffer, static_cast<int>(size))) {
            ++m_dropped;
            continue;
        }
        handleReply(buffer, static_cast<int>(size));
    }
    return taken;
}

void UdpBootloaderDevice::handleReply(const char *data, int size)
{
    Q_UNUSED(size);
    const uint32_t type = bootloaderFrameType(data);
    if (m_state == StateSwitching) {
        if (type != blRplAck)
            return;
        m_timer.stop();
        m_repeatCount = 0;
        m_inBootloader = true;
        m_state = StateIdle;
        Q_EMIT swToBootloaderMode_SIG(true);
        return;
    }
    if (m_state != StateUploading)
        return;

    if (type == blRplAck) {
        m_timer.stop();
        m_repeatCount = 0;
        ++m_chunkIndex;
        if (m_chunkIndex < m_chunkCount) {
            Q_EMIT updateProgress_SIG(static_cast<float>(m_chunkIndex) / static_cast<float>(m_chunkCount));
            if (m_state != StateUploading)
                return; // a receiver cancelled the device
            sendChunk();
            m_timer.start();
        } else {
            finishUpload(true, false, nackOTHER);
        }
        return;
    }
    if (type != blRplNack)
        return;

    const auto reason = static_cast<NAckReason_t>(
            qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(data + kBootFrameHeadSize)));
    switch (reason) {
    case nackFRAMEMISS:
        if (m_chunkIndex > -1)
            --m_chunkIndex;
        break;
    case nackFRAMEREP:
        ++m_chunkIndex;
        break;
    case nackBADHWVER:
    case nackBADHWNAME:
        finishUpload(false, true, reason);
        return;
    default:
        break;
    }
    if (m_chunkIndex >= m_chunkCount) {
        // The bootloader says it already has the last chunk: the image is complete, and no chunk
        // beyond it may be sent.
        finishUpload(true, false, nackOTHER);
        return;
    }
    if (m_chunkIndex < 0)
        return; // the header was refused: the timer repeats it
    m_timer.stop();
    if (m_repeatCount < m_repeatLimit) {
        ++m_repeatCount;
        sendChunk();
        m_timer.start();
    } else {
        finishUpload(false, false, nackOTHER);
    }
}

void UdpBootloaderDevice::timerTimeout_SLOT()
{
    // The answer may already be in the socket while its notice waits behind this time-out: a
    // busy machine runs this thread late, and the two events then come in either order. What
    // arrived is taken first, as if its notice had come before the time-out. An answer that
    // started a new wait or ended the exchange leaves nothing to repeat; one that started no wait
    // (a refusal that sends the index back to the header) leaves this time-out due, as it would
    // have been had the notice come first, so the repeat below still goes out and the timer runs
    // again. The taking always reads, so the taken answer's notice, which then finds the socket
    // empty, does not leave the socket deaf to the next answer.
    if (m_state == StateUploading)
        uploadAnswersHold().pass();
    const int before = m_state;
    if (takeAnswers() > 0 && (m_timer.isActive() || m_state != before))
        return;
    if (m_state == StateSwitching) {
        if (m_inBootloader) {
            m_state = StateIdle;
            Q_EMIT swToBootloaderMode_SIG(true);
            return;
        }
        if (m_pollCount++ >= m_pollLimit) {
            m_state = StateIdle;
            sendBare(blReqEnd);
            Q_EMIT swToBootloaderMode_SIG(false);
            return;
        }
        sendBare(blReqPoll);
        m_timer.start();
        return;
    }
    if (m_state != StateUploading)
        return;
    if (m_repeatCount >= m_repeatLimit) {
        finishUpload(false, false, nackOTHER);
        return;
    }
    sendFrame(m_framePort); // the header or the last chunk, unchanged
    ++m_repeatCount;
    m_timer.start();
}
