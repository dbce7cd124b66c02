#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUdpSocket>
#include <cstdint>

// One log message of a controller: the wire form (165 bytes, packed) and the stored form.
#pragma pack(push, 1)
struct LogMsg
{
    uint32_t timeMs = 0;    // controller time stamp in milliseconds
    uint8_t type = 0;       // 0 information, 1 warning, 2 error
    char function[32] = {}; // firmware function, ends at the first NUL or at the field's end
    char message[128] = {}; // message text, same form

    static constexpr int Size = 165;

    QString functionText() const;
    QString messageText() const;
};
#pragma pack(pop)
static_assert(sizeof(LogMsg) == LogMsg::Size, "LogMsg must be 165 bytes");
Q_DECLARE_METATYPE(LogMsg)

// The controller a log message or discovery answer came from.
struct LogDeviceDescriptor
{
    QHostAddress address;
    QString name;
    quint64 serialNumber = 0;
    QByteArray mac = QByteArray(6, '\0');

    // "%02x:%02x:%02x:%02x:%02x:%02x"
    QString macText() const;
};
Q_DECLARE_METATYPE(const LogDeviceDescriptor *)

// One discovered controller and its received messages, oldest first, at most kMaxMessages.
class LoggingHost : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxMessages = 25000;

    explicit LoggingHost(const LogDeviceDescriptor &descriptor);

    const LogDeviceDescriptor &descriptor() const { return m_descriptor; }
    bool hasAddress(const QHostAddress &address) const;
    void addMessage(const LogMsg &message);
    void clearMessages();
    const QList<LogMsg> &messages() const { return m_messages; }

Q_SIGNALS:
    void logMessageReceived_SIG(const LogDeviceDescriptor *device, LogMsg message);

private:
    LogDeviceDescriptor m_descriptor;
    QList<LogMsg> m_messages;
};

// Finds the controllers that offer their log, starts and stops one stream and keeps the received
// messages per controller.
class LogReceiver : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 43125;
    static constexpr quint32 kMagic = 0xFF0011AAu;
    static constexpr int kDiscoverAnswerSize = 38;
    static constexpr int kMessageDatagramSize = 8 + LogMsg::Size;

    explicit LogReceiver(quint16 peerPort = kDefaultPort, QObject *parent = nullptr);

    bool getHostMessages(const QHostAddress &address, QList<LogMsg> &messages) const;
    void clearHostMessages(const QHostAddress &address);
    int hostCount() const { return m_hosts.size(); }
    QHostAddress streamingAddress() const { return m_streamingAddress; }
    // Datagrams ignored: wrong port, magic, kind or size, or from a controller not in the list.
    quint32 droppedDatagramCount() const { return m_dropped; }

    // Interfaces that are up, running, can broadcast and are not loopback: the broadcast address
    // of every IPv4 entry, duplicates kept.
    static QList<QHostAddress> broadcastAddresses();
    // Tests search a fixed list of addresses instead of the interfaces.
    void setDiscoverAddresses(const QList<QHostAddress> &addresses);

public Q_SLOTS:
    void discover_SLOT();
    void startLogReceive_SLOT(const QHostAddress &address);
    void stopLogReceive_SLOT();
    void cleanup_SLOT();
    void onSocketReadyRead_SLOT();

Q_SIGNALS:
    void deviceDiscovered_SIG(const LogDeviceDescriptor *device);
    void logMessageReceived_SIG(const LogDeviceDescriptor *device, LogMsg message);

private:
    void onNewDiscoverMessage(const QByteArray &datagram, const QHostAddress &sender);
    void send(const QByteArray &text, const QHostAddress &address);

    QUdpSocket *m_socket;
    quint16 m_peerPort;
    QList<QSharedPointer<LoggingHost>> m_hosts;
    QHostAddress m_streamingAddress;
    bool m_fixedAddresses = false;
    QList<QHostAddress> m_discoverAddresses;
    quint32 m_dropped = 0;
};
