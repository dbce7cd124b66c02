/*
 * Finds controllers on the network in three searches and merges them into one list. The link
 * search broadcasts a discover message and then asks each server that answered for its descriptor;
 * the bootloader search asks for board, serial number and MAC in three rounds; the last search is
 * left to Firmware2xDiscover. ControllerDiscovery::run calls them in this order, and an address
 * found by an earlier search wins over a later one. The calls block: answers are awaited by
 * sleeping or until a wait passes in silence, so a run belongs in a thread that may stall.
 */
#include "link/discovery.h"

#include "bootloader/bootloaderframes.h"
#include "link/discoveryhold.h"
#include "link/linklog.h"
#include "protocol/linktypes.h"

#include <QMap>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kNewStyleRecord = replyTypeValue(ReplyType::Descriptor);
// The record kinds are compared as int with the payload byte cast to uchar; a plain char of 0x80
// or more could be negative and never match.
constexpr int kOldStyleRecord = replyTypeValue(ReplyType::OldDescriptor);
constexpr char kNewStyleQuery = static_cast<char>(opcodeByte(RequestType::DescriptorQuery));
constexpr char kOldStyleQuery = static_cast<char>(opcodeByte(RequestType::DescriptorPoll));
// One kind byte, 69 bytes of details and 15 bytes of features: 1 + 69 + 15 = 85.
constexpr int kOldStyleSize = 85;

bool containsAddress(const QList<ZerbinDescriptor> &list, const QHostAddress &address)
{
    return std::any_of(list.begin(), list.end(), [&](const ZerbinDescriptor &d) { return d.address == address; });
}

} // namespace

HoldPoint &discoveryAnswersHold(DiscoveryStage stage)
{
    // The array is sized by the last enumerator, so OlderFirmware must stay last in DiscoveryStage
    // or a later stage would index past the end.
    static HoldPoint points[int(DiscoveryStage::OlderFirmware) + 1];
    return points[int(stage)];
}

// Uses one socket per address but only one sleep for all of them: the answers queue up in the
// sockets meanwhile and are read afterwards. Without addresses it returns at once and does not
// sleep.
QList<UdpServerDescriptor> discoverServers(UdpClient &client, const QList<QHostAddress> &broadcastAddresses)
{
    QList<UdpServerDescriptor> result;
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    for (const QHostAddress &broadcast : broadcastAddresses) {
        auto socket = std::make_unique<QUdpSocket>();
        // Port 0 lets the system pick a free port, so each socket receives the answers to its own
        // message.
        socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
        qCDebug(lcLink) << "UDP client sending discover on broadcast:" << broadcast.toString()
                        << "socket:" << socket.get();
        client.sendServerMsg(*socket, smtDiscover, broadcast, nullptr);
        // The repeat covers the loss of one datagram; a second answer from the same sender is
        // filtered out below.
        client.sendServerMsg(*socket, smtDiscover, broadcast, nullptr);
        sockets.push_back(std::move(socket));
    }
    if (sockets.empty())
        return result;
    discoveryAnswersHold(DiscoveryStage::LinkDiscover).pass();

    qCDebug(lcLink) << "waiting for discover replies...";
    QThread::msleep(client.getDiscoverTimeout());

    // Shared by all sockets, so a controller reached through two broadcast addresses is still
    // listed once.
    QList<QHostAddress> accepted;
    for (const auto &socket : sockets) {
        while (socket->hasPendingDatagrams()) {
            QHostAddress sender;
            if (!client.recvServerRpl(*socket, client.getDiscoverTimeout(), &sender))
                continue;
            if (client.getRplHeader().mId != srtOk)
                continue;
            const QByteArray &payload = client.getRplPayload();
            if (payload.size() < UdpServerDescriptor::AnswerRecordSize || accepted.contains(sender))
                continue;
            UdpServerDescriptor server;
            if (!server.fromAnswerRecord(payload, sender))
                continue;
            // Noted only after the record was read successfully: a malformed first answer does not
            // shut out a good second one.
            accepted.append(sender);
            qCDebug(lcLink).noquote() << QStringLiteral(
                                                 "Discovered UDP server: %1 / server-name: %2 / mac: %3:%4:%5:%6:%7:%8")
                                                 .arg(sender.toString(), server.serverName)
                                                 .arg(server.mac[0], 2, 16, QLatin1Char('0'))
                                                 .arg(server.mac[1], 2, 16, QLatin1Char('0'))
                                                 .arg(server.mac[2], 2, 16, QLatin1Char('0'))
                                                 .arg(server.mac[3], 2, 16, QLatin1Char('0'))
                                                 .arg(server.mac[4], 2, 16, QLatin1Char('0'))
                                                 .arg(server.mac[5], 2, 16, QLatin1Char('0'));
            const uint16_t v = server.fmwVersion;
            // The top four bits are the major number, the next four the first minor digit, and the
            // low byte is printed in decimal: 0x2107 is shown as v2.107.
            qCDebug(lcLink).noquote() << "-------------------------- DEV FMW:"
                                      << QString::asprintf("0x%04X / (v%d.%d%02d)", v, v >> 12, (v >> 8) & 0x0F,
                                                           v & 0xFF);
            result.append(server);
        }
    }
    return result;
}

bool readNewStyleDescriptor(const QByteArray &payload, ZerbinDescriptor &descriptor)
{
    // Layout: kind byte, details length and features length as little-endian 32-bit words, then
    // the two blocks. The fixed part is 1 + 4 + 4 = 9 bytes and must be there before the lengths
    // are read.
    if (payload.size() < 9 || static_cast<uchar>(payload.at(0)) != kNewStyleRecord)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(payload.constData());
    const quint64 detailsLength = qFromLittleEndian<quint32>(p + 1);
    const quint64 featuresLength = qFromLittleEndian<quint32>(p + 5);
    // The lengths are summed in 64 bits because two large 32-bit values could wrap round to a
    // matching size. A payload of 20 bytes with lengths 5 and 6 passes, as 9 + 5 + 6 = 20.
    if (9 + detailsLength + featuresLength != static_cast<quint64>(payload.size()))
        return false;
    // A block longer than the known structure is cut to it, which tolerates appended fields. The
    // features still start behind the full details length, not the cut one.
    descriptor.setDetailsBytes(payload.constData() + 9,
                               static_cast<int>(qMin<quint64>(detailsLength, DeviceDetails::Size)));
    descriptor.setFeaturesBytes(payload.constData() + 9 + detailsLength,
                                static_cast<int>(qMin<quint64>(featuresLength, DeviceFeatures::Size)));
    return true;
}

bool readOldStyleDescriptor(const QByteArray &payload, ZerbinDescriptor &descriptor)
{
    if (payload.size() != kOldStyleSize || static_cast<uchar>(payload.at(0)) != kOldStyleRecord)
        return false;
    // Details take bytes 1 to 69 and features bytes 70 to 84; the exact size check above keeps
    // both reads inside the payload.
    descriptor.setDetailsBytes(payload.constData() + 1, 69);
    descriptor.setFeaturesBytes(payload.constData() + 70, 15);
    return true;
}

ZerbinDescriptor queryDeviceDescriptor(UdpClient &client, const UdpServerDescriptor &server)
{
    if (client.connectToServer(server.address) != ucsOk)
        return ZerbinDescriptor();

    bool error = false;
    // A controller that does not know the new query says so at once; it is asked once, not as
    // often as a lost answer would be.
    UdpClientStatus status = client.sendData(QByteArray(1, kNewStyleQuery), error, UdpClient::NotRecognized::Ends);
    if (status == ucsOk && !error && !client.getRplData().isEmpty()) {
        const QByteArray reply = client.getRplData();
        client.disconnectFromServer();
        ZerbinDescriptor descriptor(server);
        // A reply that arrives but cannot be read ends the query here; the old-style query is
        // tried only when the exchange failed or brought no data.
        if (!readNewStyleDescriptor(reply, descriptor))
            return ZerbinDescriptor();
        qCDebug(lcLink) << "new-style descriptor received for device:" << server.address.toString();
        descriptor.invalid = false;
        descriptor.inBootloader = false;
        descriptor.oldStyle = false;
        return descriptor;
    }

    if (client.lastExchangeNotRecognized())
        qCInfo(lcLink) << "controller" << server.address.toString()
                       << "does not know the new-style descriptor query, asking with the old one";
    else
        qCWarning(lcLink) << "get new-style descritor failed, trying old.";
    error = false;
    status = client.sendData(QByteArray(1, kOldStyleQuery), error);
    // A failed exchange leaves no reply: stale bytes of the failed new-style query must not count.
    const QByteArray reply = status == ucsOk ? client.getRplData() : QByteArray();
    client.disconnectFromServer();
    // With the size settled here, the reader below can fail only on the kind byte, which gets its
    // own log message.
    if (reply.size() != kOldStyleSize) {
        qCWarning(lcLink) << "old descriptor size mismatch! exp:" << kOldStyleSize << "got:" << reply.size();
        return ZerbinDescriptor();
    }
    ZerbinDescriptor descriptor(server);
    if (!readOldStyleDescriptor(reply, descriptor)) {
        qCCritical(lcLink) << "reply mismatch!";
        return ZerbinDescriptor();
    }
    descriptor.invalid = false;
    descriptor.inBootloader = false;
    descriptor.oldStyle = true;
    return descriptor;
}

QString bootloaderModelText(const QString &boardId)
{
    const QString id = boardId.toLower();
    if (id == QLatin1String("zerbin-ip-kv2"))
        return QStringLiteral("Zerbin/IP-K");
    if (id == QLatin1String("zerbin-ip-rv2"))
        return QStringLiteral("Zerbin/IP-R");
    if (id == QLatin1String("zerbin-ip-wv2"))
        return QStringLiteral("Zerbin/IP-W");
    if (id == QLatin1String("zerbin-ip-wx2"))
        return QStringLiteral("Zerbin/IP-WX2");
    if (id == QLatin1String("zerbin-ip-nx"))
        return QStringLiteral("Zerbin/IP-NX");
    // An unknown board id still gets a text, so the controller is listed all the same.
    return QStringLiteral("Zerbin(other)");
}

UdpBootloaderClient::UdpBootloaderClient(unsigned short port, unsigned int timeout, unsigned int attempts,
                                         QObject *parent)
    : UdpClient(port, timeout, attempts, parent)
{ }

void UdpBootloaderClient::setSearchAddresses(const QList<QHostAddress> &addresses)
{
    // With the flag set, an empty list makes the search return at once instead of falling back to
    // the interfaces.
    m_fixedAddresses = true;
    m_addresses = addresses;
}

bool UdpBootloaderClient::readFrame(QByteArray &frame, QHostAddress &sender)
{
    // The buffer is grown back to full size on each call, because the previous call cut it to its
    // datagram. A failed read leaves it empty and counts as dropped.
    frame.resize(kBootMaxReplySize);
    const qint64 size = m_bootSocket.readDatagram(frame.data(), frame.size(), &sender);
    frame.truncate(static_cast<int>(qMax<qint64>(0, size)));
    const bool valid = size >= 0 && checkBootloaderFrame(frame.constData(), frame.size());
    if (!valid)
        ++m_dropped;
    return valid;
}

// Three rounds share one table keyed by IPv4 address: the board round fills it, the serial round
// completes or removes entries, and the MAC round moves entries to the result. A controller that
// gives no MAC answer is therefore not reported.
QList<ZerbinDescriptor> UdpBootloaderClient::discoverBootloaders(const QList<ZerbinDescriptor> &known)
{
    QList<ZerbinDescriptor> result;
    m_dropped = 0;
    const QList<QHostAddress> addresses = m_fixedAddresses ? m_addresses : getBroadcastAddresses();
    if (addresses.isEmpty())
        return result;

    // The socket is a member and may still be bound from an earlier search; closing it also
    // discards late answers queued for that search.
    if (m_bootSocket.isOpen())
        m_bootSocket.close();
    m_bootSocket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    const int wait = static_cast<int>(m_commTimeout);

    const QByteArray boardQuery = makeBootloaderRequest(blReqBoardQuery);
    for (const QHostAddress &address : addresses)
        m_bootSocket.writeDatagram(boardQuery, address, m_port);
    discoveryAnswersHold(DiscoveryStage::BootBoard).pass();

    QMap<quint32, ZerbinDescriptor> table;
    QByteArray frame;
    QHostAddress sender;
    while (waitForDatagram(m_bootSocket, wait)) {
        if (!readFrame(frame, sender))
            continue;
        ZerbinDescriptor d;
        d.address = sender;
        // Zero stands for "no serial number yet" in the completeness test of the next round.
        d.serialNumber = 0;
        d._details.setModelText(bootloaderModelText(bootloaderBoardIdFromFrame(frame.constData(), frame.size())));
        d.invalid = false;
        d.inBootloader = true;
        // A repeated answer replaces the entry of its sender, so the table holds one per address.
        table.insert(sender.toIPv4Address(), d);
    }
    if (table.isEmpty())
        return result;

    auto entryFor = [&table](const QHostAddress &from) -> ZerbinDescriptor & {
        const quint32 key = from.toIPv4Address();
        if (!table.contains(key)) {
            ZerbinDescriptor d; // an answer from a controller that never answered the board query
            d.address = from;
            table.insert(key, d);
        }
        return table[key];
    };

    const QByteArray serialQuery = makeBootloaderRequest(blReqSerialQuery);
    // From here on the queries go straight to the controllers in the table, no longer to the
    // searched addresses.
    for (quint32 key : table.keys())
        m_bootSocket.writeDatagram(serialQuery, QHostAddress(key), m_port);
    discoveryAnswersHold(DiscoveryStage::BootSerial).pass();
    while (waitForDatagram(m_bootSocket, wait)) {
        const bool valid = readFrame(frame, sender);
        if (valid && bootloaderFrameType(frame.constData()) == blRplSerial) {
            entryFor(sender).serialNumber = qFromLittleEndian<quint64>(
                    reinterpret_cast<const uchar *>(frame.constData() + kBootFrameHeadSize));
            // Once no entry has serial number 0 the round ends early; otherwise it runs until a
            // wait passes without a datagram.
            const bool complete = std::all_of(table.cbegin(), table.cend(),
                                              [](const ZerbinDescriptor &d) { return d.serialNumber != 0; });
            if (complete)
                break;
        } else {
            // In this round a damaged or unexpected frame takes its sender out of the search; the
            // MAC round merely skips such frames.
            table.remove(sender.toIPv4Address());
        }
    }
    if (table.isEmpty())
        return result;

    const QByteArray macQuery = makeBootloaderRequest(blReqMacQuery);
    for (quint32 key : table.keys())
        m_bootSocket.writeDatagram(macQuery, QHostAddress(key), m_port);
    discoveryAnswersHold(DiscoveryStage::BootMac).pass();
    bool ended = false;
    while (!ended && waitForDatagram(m_bootSocket, wait)) {
        if (!readFrame(frame, sender))
            continue;
        if (bootloaderFrameType(frame.constData()) != blRplMac) {
            ++m_dropped;
            continue;
        }
        ZerbinDescriptor &entry = entryFor(sender);
        std::copy(frame.constData() + kBootFrameHeadSize, frame.constData() + kBootFrameHeadSize + 6,
                  entry.mac.begin());
        // The round is over when no entry has an all-zero MAC left. The flag is tested at the next
        // pass of the loop, so the entry that completes the table is still added below.
        ended = std::none_of(table.cbegin(), table.cend(), [](const ZerbinDescriptor &d) {
            return std::all_of(d.mac.begin(), d.mac.end(), [](uint8_t b) { return b == 0; });
        });
        // Leaves out controllers the link search has already found and repeated MAC answers.
        if (!containsAddress(known, entry.address) && !containsAddress(result, entry.address))
            result.append(entry);
    }
    return result;
}

ControllerDiscovery::ControllerDiscovery(UdpClient &linkClient, const ControllerDiscoverySettings &settings)
    : m_link(linkClient), m_settings(settings)
{ }

QList<ZerbinDescriptor> ControllerDiscovery::run()
{
    qCDebug(lcLink) << "device discovery start";
    qCDebug(lcLink) << "Current thread id: " << QThread::currentThreadId();

    QList<ZerbinDescriptor> devices;
    const QList<QHostAddress> broadcast
            = m_settings.useFixedAddresses ? m_settings.addresses : UdpClient::getBroadcastAddresses();
    const QList<UdpServerDescriptor> servers = discoverServers(m_link, broadcast);
    // The controllers are asked one after another, since they share the one link client. One that
    // fails is skipped and does not end the run.
    for (const UdpServerDescriptor &server : servers) {
        const ZerbinDescriptor descriptor = queryDeviceDescriptor(m_link, server);
        if (descriptor.invalid) {
            qCDebug(lcLink) << server.address.toString() << "invalid descriptor";
            continue;
        }
        devices.append(descriptor);
    }

    {
        // The block destroys the client, and its socket with it, before the older-firmware search
        // begins.
        UdpBootloaderClient bootloaders(m_settings.bootloaderPort, m_settings.bootloaderReplyTimeoutMs,
                                        m_settings.bootloaderAttempts);
        if (m_settings.useFixedAddresses)
            bootloaders.setSearchAddresses(m_settings.addresses);
        // The devices found so far are handed in as known, so the search itself drops their
        // addresses.
        devices.append(bootloaders.discoverBootloaders(devices));
    }

    Firmware2xDiscover older(m_settings.oldFirmware);
    older.discover();
    const QList<ZerbinDescriptor> olderDevices = older.getDevices();
    // The same rule for the last search: an address already in the list keeps its earlier
    // descriptor.
    for (const ZerbinDescriptor &d : olderDevices)
        if (!containsAddress(devices, d.address))
            devices.append(d);
    return devices;
}
