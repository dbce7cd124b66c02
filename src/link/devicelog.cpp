/*
 * Collects the log messages that controllers send over UDP and files them under the controller
 * they came from. A discovery text goes out to a set of addresses; a valid answer becomes a
 * LoggingHost in m_hosts, and later log datagrams from that sender are stored there and passed on
 * through its signal to the receiver's own. Both kinds of datagram arrive on one socket and are
 * told apart by the kind word behind the magic. A message from a sender without a host is only
 * counted as dropped, so discovery has to come before streaming.
 */
#include "link/devicelog.h"

#include "link/linklog.h"

#include <QNetworkInterface>
#include <QtEndian>
#include <cstring>

namespace {
// The field may fill its whole width without a NUL, so the scan is bounded by width: "ABC" in a
// 16-byte field gives length 3, sixteen letters give 16.
QString fixedText(const char *field, int width)
{
    int length = 0;
    while (length < width && field[length] != '\0')
        ++length;
    return QString::fromLatin1(field, length);
}
} // namespace

QString LogMsg::functionText() const
{
    return fixedText(function, sizeof(function));
}

QString LogMsg::messageText() const
{
    return fixedText(message, sizeof(message));
}

QString LogDeviceDescriptor::macText() const
{
    // Padding or cutting to six bytes keeps the indexes 0 to 5 valid whatever length mac has.
    const QByteArray m = mac.leftJustified(6, '\0', true);
    return QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", uchar(m[0]), uchar(m[1]), uchar(m[2]), uchar(m[3]),
                             uchar(m[4]), uchar(m[5]));
}

LoggingHost::LoggingHost(const LogDeviceDescriptor &descriptor) : QObject(nullptr), m_descriptor(descriptor) { }

bool LoggingHost::hasAddress(const QHostAddress &address) const
{
    // A dual-stack socket reports an IPv4 sender in its mapped IPv6 form; the conversion lets it
    // match the plain IPv4 address stored at discovery.
    return m_descriptor.address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

void LoggingHost::addMessage(const LogMsg &message)
{
    m_messages.append(message);
    // One message comes in per call, so removing one holds the limit: the 25001st pushes out the
    // oldest.
    if (m_messages.size() > kMaxMessages)
        m_messages.removeFirst();
    // The pointer refers to a member of this host and is good only while the host lives;
    // discover_SLOT and cleanup_SLOT let go of the hosts.
    Q_EMIT logMessageReceived_SIG(&m_descriptor, message);
}

void LoggingHost::clearMessages()
{
    m_messages.clear();
}

LogReceiver::LogReceiver(quint16 peerPort, QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this)), m_peerPort(peerPort)
{
    qRegisterMetaType<LogMsg>("LogMsg");
    qRegisterMetaType<const LogDeviceDescriptor *>("const LogDeviceDescriptor*");
    connect(m_socket, &QUdpSocket::readyRead, this, &LogReceiver::onSocketReadyRead_SLOT);
}

QList<QHostAddress> LogReceiver::broadcastAddresses()
{
    QList<QHostAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || !(flags & QNetworkInterface::CanBroadcast) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                result.append(entry.broadcast());
    }
    return result;
}

void LogReceiver::setDiscoverAddresses(const QList<QHostAddress> &addresses)
{
    // The flag, not the list, selects the fixed search: an empty list then means that nothing is
    // searched.
    m_fixedAddresses = true;
    m_discoverAddresses = addresses;
}

void LogReceiver::send(const QByteArray &text, const QHostAddress &address)
{
    m_socket->writeDatagram(text, address, m_peerPort);
}

void LogReceiver::discover_SLOT()
{
    // The stored messages go with the hosts. A stream that is still running has its messages
    // dropped until its controller has answered again.
    m_hosts.clear();
    const QList<QHostAddress> addresses = m_fixedAddresses ? m_discoverAddresses : broadcastAddresses();
    for (const QHostAddress &address : addresses)
        send(QByteArrayLiteral("LogDiscover"), address);
}

void LogReceiver::startLogReceive_SLOT(const QHostAddress &address)
{
    send(QByteArrayLiteral("LogStart"), address);
    m_streamingAddress = address;
}

void LogReceiver::stopLogReceive_SLOT()
{
    if (m_streamingAddress.isNull())
        return;
    send(QByteArrayLiteral("LogStop"), m_streamingAddress);
    m_streamingAddress.clear();
}

void LogReceiver::cleanup_SLOT()
{
    m_socket->close();
    m_hosts.clear();
}

void LogReceiver::onSocketReadyRead_SLOT()
{
    while (m_socket->hasPendingDatagrams()) {
        const qint64 pending = m_socket->pendingDatagramSize();
        // The size can be -1 on failure, which the lower bound turns into an empty buffer.
        QByteArray datagram(static_cast<int>(qBound<qint64>(0, pending, 65536)), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = m_socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (size < 0)
            break;
        datagram.truncate(static_cast<int>(size));
        // The first 8 bytes hold magic and kind; shorter datagrams must go before either is read.
        if (senderPort != m_peerPort || datagram.size() < 8) {
            ++m_dropped;
            continue;
        }
        const auto *p = reinterpret_cast<const uchar *>(datagram.constData());
        if (qFromLittleEndian<quint32>(p) != kMagic) {
            ++m_dropped;
            continue;
        }
        const quint32 kind = qFromLittleEndian<quint32>(p + 4);
        if (kind == 0 && datagram.size() >= kDiscoverAnswerSize) {
            onNewDiscoverMessage(datagram, sender);
        } else if (kind == 1 && datagram.size() >= kMessageDatagramSize) {
            LogMsg message;
            std::memcpy(&message, datagram.constData() + 8, LogMsg::Size);
            // The copy brings the time stamp over in wire order, so it is read again as
            // little-endian for hosts of the other byte order.
            message.timeMs = qFromLittleEndian<quint32>(p + 8);
            bool delivered = false;
            for (const auto &host : qAsConst(m_hosts)) {
                if (host->hasAddress(sender)) {
                    host->addMessage(message);
                    delivered = true;
                    break;
                }
            }
            if (!delivered)
                ++m_dropped;
        } else {
            ++m_dropped;
        }
    }
}

void LogReceiver::onNewDiscoverMessage(const QByteArray &datagram, const QHostAddress &sender)
{
    const auto *p = reinterpret_cast<const uchar *>(datagram.constData());
    LogDeviceDescriptor descriptor;
    // The implicitly bound socket is dual-stack: keep the plain IPv4 form of a mapped sender.
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    descriptor.address = isV4 ? QHostAddress(v4) : sender;
    descriptor.name = fixedText(datagram.constData() + 8, 16);
    // Answer layout: name in bytes 8 to 23, serial number in 24 to 31, MAC in 32 to 37, which
    // makes up the 38 bytes checked by the caller.
    descriptor.serialNumber = qFromLittleEndian<quint64>(p + 24);
    descriptor.mac = datagram.mid(32, 6);
    auto host = QSharedPointer<LoggingHost>::create(descriptor);
    // The host is listed and connected before it is announced, so a directly called slot can
    // already look it up by address.
    m_hosts.append(host);
    connect(host.data(), &LoggingHost::logMessageReceived_SIG, this, &LogReceiver::logMessageReceived_SIG);
    Q_EMIT deviceDiscovered_SIG(&host->descriptor());
    qCDebug(lcLink) << "discovered device:" << descriptor.name << "MAC:" << descriptor.macText()
                    << "SerialNr:" << descriptor.serialNumber;
}

// Leaves messages untouched when no host has the address; true with an empty list means a known
// host without messages.
bool LogReceiver::getHostMessages(const QHostAddress &address, QList<LogMsg> &messages) const
{
    for (const auto &host : m_hosts) {
        if (host->hasAddress(address)) {
            messages = host->messages();
            return true;
        }
    }
    return false;
}

void LogReceiver::clearHostMessages(const QHostAddress &address)
{
    for (const auto &host : qAsConst(m_hosts)) {
        if (host->hasAddress(address)) {
            host->clearMessages();
            return;
        }
    }
}
