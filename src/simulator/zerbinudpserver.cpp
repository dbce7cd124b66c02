#include "simulator/zerbinudpserver.h"

#include "machine/simulatorlog.h"
#include "protocol/crc32.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>
#include <cstring>

namespace {

// A sender's IPv4 address may arrive wrapped in IPv6 on a dual-stack socket.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

constexpr qint64 kOwnAddressesRefreshMs = 5000;
constexpr qint64 kLargestDatagram = 65536;

} // namespace

// ---------------------------------------------------------------- connection

ZerbinUdpConnection::ZerbinUdpConnection(ZerbinUdpConnectionHandler *handler, const IpPort &client,
                                         unsigned rxBufferSize, unsigned replyBufferSize)
    : m_handler(handler), m_client(client), m_rxSize(rxBufferSize), m_replySize(replyBufferSize)
{
    m_rx.reserve(int(rxBufferSize));
    m_reply.reserve(int(replyBufferSize));
    qCDebug(lcSimulator) << "New UdpConnection instance created (zerbin simulator)";
    if (m_handler)
        m_handler->onNewConnection(m_client);
}

ZerbinUdpConnection::~ZerbinUdpConnection()
{
    if (m_handler)
        m_handler->onConnectionClosed(m_closedByClient);
    qCDebug(lcSimulator) << "UdpConnection for host: " << m_client.address.toString() << " destroyed. Buffers freed.";
}

UdpConnAction ZerbinUdpConnection::newDatagramReceived(const char *datagram, qint64 size)
{
    UdpServerHdr header;
    if (!header.fromBytes(datagram, int(std::min<qint64>(size, UdpServerHdr::Size))))
        return ucaNothing;
    const char *payload = datagram + UdpServerHdr::Size;
    const qint64 payloadSize = size - UdpServerHdr::Size;

    if (header.fragIdx == 0) {
        m_rx.clear();
        m_fragmentsReceived = 0;
        m_currentTrId = header.trId;
    }
    if (header.trId != m_currentTrId) {
        qCWarning(lcSimulator) << "header->trId != currentTransferTrId";
        ++m_trIdErrors;
        return ucaNothing;
    }
    if (qint64(header.dataPayloadSize) != payloadSize) {
        qCWarning(lcSimulator) << "header->dataPayloadSize != payloadSize";
        ++m_payloadSizeErrors;
        return ucaNothing;
    }
    if (crc32(payload, size_t(payloadSize)) != header.dataCrc) {
        qCWarning(lcSimulator) << "data payload CRC error!";
        ++m_payloadCrcErrors;
        return ucaNothing;
    }
    if (header.fragIdx != m_fragmentsReceived) {
        qCWarning(lcSimulator) << "Duplicated datagram. Data dropped";
        ++m_outOfOrder;
        return ucaNothing;
    }
    if (qint64(m_rxSize) - m_rx.size() < payloadSize) {
        qCWarning(lcSimulator) << "Rx buffer overrun!";
        ++m_rxOverruns;
        return ucaNothing;
    }
    m_rx.append(payload, int(payloadSize));
    ++m_fragmentsReceived;
    if (header.fragIdx != header.fragCnt - 1)
        return ucaNothing;

    if (m_currentTrId == m_expectedTrId) {
        m_lastResult = m_handler
                               ? m_handler->onNewDataReceived(m_rx.constData(), m_rx.size(), m_reply, int(m_replySize))
                               : 0;
        ++m_expectedTrId;
        return ucaSendReply;
    }
    if (m_currentTrId == m_expectedTrId - 1) {
        // The client repeats its last request: the kept reply goes out again unchanged.
        return ucaSendReply;
    }
    ++m_trIdErrors;
    return ucaNothing;
}

// ---------------------------------------------------------------- server

ZerbinUdpServer::ZerbinUdpServer(ZerbinUdpConnectionHandler *handler, quint16 port, unsigned rxBufferSize,
                                 unsigned replyBufferSize, QObject *parent)
    : QObjectConf(parent), m_handler(handler), m_port(port), m_rxBufferSize(rxBufferSize),
      m_replyBufferSize(replyBufferSize), m_descriptor(DescriptorSize, '\0')
{
    m_lastSender.address = QHostAddress(QHostAddress::LocalHost);
    setName(QStringLiteral("not-set"));
    setServerName(QStringLiteral("not-set"));
    m_clock.start();
}

ZerbinUdpServer::~ZerbinUdpServer()
{
    delete m_socket;
    m_socket = nullptr;
    qCDebug(lcSimulator) << "~~ZerbinUdpServer";
    // The handler may be gone already: the records are released without its hooks.
    for (ZerbinUdpConnection *c : qAsConst(m_connections)) {
        c->detachHandler();
        delete c;
    }
    m_connections.clear();
}

void ZerbinUdpServer::setText(int offset, const QString &text)
{
    const QByteArray latin = text.toLatin1().left(15);
    std::memset(m_descriptor.data() + offset, 0, 16);
    std::memcpy(m_descriptor.data() + offset, latin.constData(), size_t(latin.size()));
}

void ZerbinUdpServer::setName(const QString &name)
{
    setText(16, name);
}

void ZerbinUdpServer::setServerName(const QString &name)
{
    setText(32, name);
}

void ZerbinUdpServer::setMac(const std::array<uint8_t, 6> &mac)
{
    std::memcpy(m_descriptor.data() + 10, mac.data(), mac.size());
}

void ZerbinUdpServer::setFirmwareVersion(uint16_t version)
{
    m_descriptor[8] = static_cast<char>(version & 0xFF);
    m_descriptor[9] = static_cast<char>(version >> 8);
}

void ZerbinUdpServer::setIdleTimeouts(int expiryMs, int staleAfterMs)
{
    m_idleExpiryMs = expiryMs;
    m_staleAfterMs = staleAfterMs;
}

bool ZerbinUdpServer::setEnabled(bool enabled)
{
    if (!enabled || m_enabled)
        return isBound();
    m_socket = new QUdpSocket(this);
    // Exclusively: a second simulator (another instance of the program) must fail to bind and say
    // so, not share the port and receive a random part of the datagrams.
    const bool bound = m_socket->bind(m_bindAddress, m_port, QAbstractSocket::DontShareAddress);
    if (!bound) {
        // A server that did not bind receives nothing: say so instead of running silently dead.
        qCWarning(lcSimulator).noquote() << QStringLiteral("UDP server could not bind %1 port %2: %3")
                                                    .arg(m_bindAddress.toString())
                                                    .arg(m_port)
                                                    .arg(m_socket->errorString());
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &ZerbinUdpServer::processUdp);
    m_enabled = true;
    return bound;
}

bool ZerbinUdpServer::isBound() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

quint16 ZerbinUdpServer::localPort() const
{
    return isBound() ? m_socket->localPort() : 0;
}

ZerbinUdpConnection *ZerbinUdpServer::findConnection(const IpPort &client) const
{
    for (ZerbinUdpConnection *c : m_connections) {
        if (c->getIpPort() == client)
            return c;
    }
    return nullptr;
}

bool ZerbinUdpServer::isAcceptedSender(const QHostAddress &sender)
{
    const QHostAddress address = plainAddress(sender);
    if (address.isLoopback())
        return true;
    const qint64 now = m_clock.elapsed();
    if (m_ownAddressesReadMs < 0
        || (!m_ownAddresses.contains(address) && now - m_ownAddressesReadMs > kOwnAddressesRefreshMs)) {
        m_ownAddresses.clear();
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            m_ownAddresses.append(plainAddress(a));
        m_ownAddressesReadMs = now;
    }
    return m_ownAddresses.contains(address);
}

void ZerbinUdpServer::removeConnection(ZerbinUdpConnection *connection)
{
    m_connections.removeAll(connection);
    delete connection;
}

void ZerbinUdpServer::expireIdleConnections()
{
    const qint64 now = m_clock.elapsed();
    const QList<ZerbinUdpConnection *> all = m_connections;
    for (ZerbinUdpConnection *c : all) {
        if (now - c->lastActivityMs > m_idleExpiryMs) {
            qCInfo(lcSimulator) << "connection of" << c->getIpPort().address.toString() << c->getIpPort().port
                                << "expired after" << (now - c->lastActivityMs) << "ms without a datagram";
            removeConnection(c);
        }
    }
}

void ZerbinUdpServer::processUdp()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const qint64 pending = m_socket->pendingDatagramSize();
        m_datagram.resize(int(std::min(std::max<qint64>(pending, 0), kLargestDatagram)));
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 size = m_socket->readDatagram(m_datagram.data(), m_datagram.size(), &from, &fromPort);
        if (size < 0)
            break;
        m_lastSender.address = plainAddress(from);
        m_lastSender.port = fromPort;
        if (!isAcceptedSender(m_lastSender.address)) {
            ++m_foreignDatagrams;
            qCDebug(lcSimulator) << "datagram from" << m_lastSender.address.toString()
                                 << "ignored: only this computer is served";
            continue;
        }
        expireIdleConnections();

        if (size < UdpServerHdr::Size) {
            qCWarning(lcSimulator) << "Insufficient data received! (size < sizeof(UdpServerHdr))";
            continue;
        }
        UdpServerHdr header;
        header.fromBytes(m_datagram.constData(), int(size));
        UdpServerHdr zeroed = header;
        zeroed.hdrCrc = 0;
        if (crc32(zeroed.toBytes()) != header.hdrCrc) {
            qCWarning(lcSimulator) << "Header CRC error!";
            continue;
        }
        if (header.mId == smtData)
            dataReceivedEvent(m_lastSender, m_datagram.constData(), size, header);
        else
            msgReceivedEvent(header, m_lastSender);
    }
}

void ZerbinUdpServer::msgReceivedEvent(const UdpServerHdr &header, const IpPort &sender)
{
    ZerbinUdpConnection *connection = findConnection(sender);
    if (connection)
        connection->lastActivityMs = m_clock.elapsed();
    switch (header.mId) {
    case smtDiscover:
        qCDebug(lcSimulator) << "got discover from host: " << sender.address.toString() << sender.port << m_port;
        sendReply(sender, srtOk, 0, m_descriptor.constData(), m_descriptor.size());
        return;
    case smtConnect: {
        if (connection) {
            sendReply(sender, srtAlreadyConnected, 0, nullptr, 0);
            return;
        }
        // A client that restarted connects from a new port: its old connection, silent for a
        // while, gives way instead of blocking the simulator until it expires.
        const qint64 now = m_clock.elapsed();
        const QList<ZerbinUdpConnection *> all = m_connections;
        for (ZerbinUdpConnection *c : all) {
            if (c->getIpPort().address == sender.address && now - c->lastActivityMs >= m_staleAfterMs) {
                qCInfo(lcSimulator) << "connect from" << sender.address.toString() << sender.port
                                    << "replaces the stale connection of port" << c->getIpPort().port;
                removeConnection(c);
            }
        }
        if (m_connections.size() >= m_connectionLimit) {
            sendReply(sender, srtConnLimitExceeded, 0, nullptr, 0);
            return;
        }
        auto *c = new ZerbinUdpConnection(m_handler, sender, m_rxBufferSize, m_replyBufferSize);
        c->lastActivityMs = now;
        m_connections.append(c);
        sendReply(sender, srtOk, 0, nullptr, 0);
        return;
    }
    case smtDisconnect:
        if (!connection) {
            sendReply(sender, srtNotConnected, 0, nullptr, 0);
            return;
        }
        connection->setClosedByClient();
        removeConnection(connection);
        sendReply(sender, srtOk, 0, nullptr, 0);
        return;
    case smtData:
        return;
    case smtStatistics: {
        if (!connection)
            return;
        QByteArray stats(10, '\0');
        const uint32_t counters[5]
                = {connection->getTrIdErrors(), connection->getPayloadCrcErrors(), connection->getPayloadSizeErrors(),
                   connection->getOutOfOrderFragments(), connection->getRxOverruns()};
        for (int i = 0; i < 5; ++i) {
            stats[2 * i] = static_cast<char>(counters[i] & 0xFF);
            stats[2 * i + 1] = static_cast<char>((counters[i] >> 8) & 0xFF);
        }
        sendReply(sender, srtOk, 0, stats.constData(), stats.size());
        return;
    }
    default:
        qCWarning(lcSimulator) << "Unknown server message type!";
        return;
    }
}

void ZerbinUdpServer::dataReceivedEvent(const IpPort &sender, const char *datagram, qint64 size,
                                        const UdpServerHdr &header)
{
    ZerbinUdpConnection *connection = findConnection(sender);
    if (!connection) {
        qCWarning(lcSimulator).noquote()
                << QStringLiteral("Host '%1' not connected, data dropped.").arg(sender.address.toString());
        return;
    }
    connection->lastActivityMs = m_clock.elapsed();
    if (connection->newDatagramReceived(datagram, size) != ucaSendReply)
        return;
    const int r = connection->getReplyResult();
    if (r >= 0)
        sendReply(sender, srtReplyData, header.trId, connection->getReplyBuffer().constData(), r);
    else if (r == ZerbinUdpCtrlConnectionHandler::NotRecognized)
        sendReply(sender, srtCmdNotRecognized, header.trId, nullptr, 0);
    else if (r == ZerbinUdpCtrlConnectionHandler::ReplyNotFit)
        sendReply(sender, srtRplBufferOverrun, header.trId, nullptr, 0);
}

bool ZerbinUdpServer::sendReply(const IpPort &client, UdpServerRplType type, uint32_t transferId, const char *payload,
                                qint64 size)
{
    const qint64 fragments = size <= 0 ? 1 : (size + UdpServerHdr::MaxPayload - 1) / UdpServerHdr::MaxPayload;
    for (qint64 i = 0; i < fragments; ++i) {
        const qint64 from = i * UdpServerHdr::MaxPayload;
        const qint64 length = std::min<qint64>(std::max<qint64>(size - from, 0), UdpServerHdr::MaxPayload);
        const QByteArray fragment = length > 0 ? QByteArray(payload + from, int(length)) : QByteArray();
        const QByteArray datagram = makeUdpServerDatagram(type, transferId, static_cast<uint8_t>(i),
                                                          static_cast<uint8_t>(fragments), fragment);
        if (client.port <= 0 || !m_socket
            || m_socket->writeDatagram(datagram, client.address, quint16(client.port)) != datagram.size()) {
            qCWarning(lcSimulator) << "FreeRTOS_sendto(zerocopy) Failed! Buffer will be freed manualy.";
            return false;
        }
    }
    return true;
}
