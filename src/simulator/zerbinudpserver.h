#pragma once

#include "config/qobjectconf.h"
#include "link/udpserverhdr.h"
#include "simulator/zerbinudpctrlconnectionhandler.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <array>
#include <cstdint>

class QUdpSocket;

// What a connection asks the server to do with a datagram.
enum UdpConnAction : int {
    ucaNothing = 0,
    ucaSendReply = 1,
};

// One connected client of the simulator's server: reassembles its requests fragment by fragment,
// runs each complete request once per transfer id through the handler and keeps the last reply,
// so that a repeated request is answered again without being executed again.
class ZerbinUdpConnection
{
public:
    ZerbinUdpConnection(ZerbinUdpConnectionHandler *handler, const IpPort &client, unsigned rxBufferSize,
                        unsigned replyBufferSize);
    ~ZerbinUdpConnection();
    ZerbinUdpConnection(const ZerbinUdpConnection &) = delete;
    ZerbinUdpConnection &operator=(const ZerbinUdpConnection &) = delete;

    // One data datagram whose header CRC has been checked.
    UdpConnAction newDatagramReceived(const char *datagram, qint64 size);

    IpPort getIpPort() const { return m_client; }
    const QByteArray &getReplyBuffer() const { return m_reply; }
    int getReplyResult() const { return m_lastResult; }
    void setClosedByClient() { m_closedByClient = true; }
    // The server releases the handler first when it is deleted after the handler.
    void detachHandler() { m_handler = nullptr; }

    uint32_t getTrIdErrors() const { return m_trIdErrors; }
    uint32_t getPayloadCrcErrors() const { return m_payloadCrcErrors; }
    uint32_t getPayloadSizeErrors() const { return m_payloadSizeErrors; }
    uint32_t getOutOfOrderFragments() const { return m_outOfOrder; }
    uint32_t getRxOverruns() const { return m_rxOverruns; }
    uint32_t getExpectedTransferId() const { return m_expectedTrId; }

    // Monotonic milliseconds of the last datagram from the client (kept by the server).
    qint64 lastActivityMs = 0;

private:
    ZerbinUdpConnectionHandler *m_handler;
    IpPort m_client;
    uint32_t m_expectedTrId = 1;
    uint32_t m_currentTrId = 0;
    int m_fragmentsReceived = 0;
    unsigned m_rxSize;
    unsigned m_replySize;
    QByteArray m_rx;
    QByteArray m_reply;
    int m_lastResult = 0;
    uint32_t m_trIdErrors = 0;
    uint32_t m_payloadCrcErrors = 0;
    uint32_t m_payloadSizeErrors = 0;
    uint32_t m_outOfOrder = 0;
    uint32_t m_rxOverruns = 0;
    bool m_closedByClient = false;
};

// The server side of the controller link protocol inside the simulator: answers discovery,
// accepts connections, reassembles requests and sends the replies back in fragments of at most
// 1455 payload bytes. It answers only senders on this computer (loopback or its own addresses).
// An idle connection expires, and a connect from the host of a connection idle for a while
// replaces it, so that a client that went away without disconnecting never locks the simulator.
class ZerbinUdpServer : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr int DescriptorSize = 48;
    static constexpr int DefaultIdleExpiryMs = 30000;
    static constexpr int DefaultStaleAfterMs = 2000;

    ZerbinUdpServer(ZerbinUdpConnectionHandler *handler, quint16 port, unsigned rxBufferSize, unsigned replyBufferSize,
                    QObject *parent = nullptr);
    ~ZerbinUdpServer() override;

    void setName(const QString &name);
    void setServerName(const QString &name);
    void setMac(const std::array<uint8_t, 6> &mac);
    void setFirmwareVersion(uint16_t version);
    void setConnectionLimit(int limit) { m_connectionLimit = limit; }
    // Where the socket binds (any address, IPv4 and IPv6, unless set before enabling).
    void setBindAddress(const QHostAddress &address) { m_bindAddress = address; }
    void setIdleTimeouts(int expiryMs, int staleAfterMs);

    // Opens and binds the socket once; false (with a warning) when the bind failed.
    bool setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isBound() const;
    quint16 localPort() const;

    // The 48-byte discovery answer.
    QByteArray descriptorRecord() const { return m_descriptor; }
    int getConnectionsCount() const { return m_connections.size(); }
    ZerbinUdpConnection *findConnection(const IpPort &client) const;
    IpPort getLastSender() const { return m_lastSender; }
    quint64 getForeignDatagrams() const { return m_foreignDatagrams; }

    // Whether a sender is served: a loopback address or one of this computer's own addresses
    // (IPv4 addresses also in their IPv6-mapped form).
    bool isAcceptedSender(const QHostAddress &address);

    // Sends the payload in fragments; false when a fragment could not be sent.
    bool sendReply(const IpPort &client, UdpServerRplType type, uint32_t transferId, const char *payload, qint64 size);

public Q_SLOTS:
    void processUdp();

private:
    void dataReceivedEvent(const IpPort &sender, const char *datagram, qint64 size, const UdpServerHdr &header);
    void msgReceivedEvent(const UdpServerHdr &header, const IpPort &sender);
    void expireIdleConnections();
    void removeConnection(ZerbinUdpConnection *connection);
    void setText(int offset, const QString &text);

    ZerbinUdpConnectionHandler *m_handler;
    quint16 m_port;
    unsigned m_rxBufferSize;
    unsigned m_replyBufferSize;
    int m_connectionLimit = 10;
    bool m_enabled = false;
    QUdpSocket *m_socket = nullptr;
    QHostAddress m_bindAddress{QHostAddress::Any};
    QByteArray m_descriptor;
    IpPort m_lastSender;
    QList<ZerbinUdpConnection *> m_connections;
    QByteArray m_datagram;

    int m_idleExpiryMs = DefaultIdleExpiryMs;
    int m_staleAfterMs = DefaultStaleAfterMs;
    QElapsedTimer m_clock;
    QList<QHostAddress> m_ownAddresses;
    qint64 m_ownAddressesReadMs = -1;
    quint64 m_foreignDatagrams = 0;
};
