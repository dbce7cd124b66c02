/*
 * Searches the network for controllers by sending an identify datagram and collecting the replies.
 * discover() blocks, replaces the answers of the previous search and ends by sending a disconnect
 * to each controller that answered. getDevices() then turns the stored answers into descriptors
 * without using the network, so it returns an empty list until discover() has run.
 */
#include "link/oldfirmware.h"

#include "bootloader/bootloaderconnector.h"
#include "bootloader/bootloaderframes.h"
#include "link/discoveryhold.h"

#include <QUdpSocket>

Firmware2xDiscover::Firmware2xDiscover(const Firmware2xDiscoverSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{ }

QString Firmware2xDiscover::modelText(uint32_t deviceType)
{
    static const char *const models[] = {"Zerbin/IP-K",  "Zerbin/IP-W",   "Zerbin/IP-R",   "Zerbin/IP-RIO",
                                         "Zerbin/IP-NX", "Zerbin/IP-WX2", "Zerbin/IP-KX2", "Zerbin/IP-RX2"};
    // The device type is the index into the table, so the order of the names matters.
    if (deviceType < sizeof(models) / sizeof(models[0]))
        return QString::fromLatin1(models[deviceType]);
    return QString();
}

void Firmware2xDiscover::discover()
{
    m_answers.clear();
    m_dropped = 0;
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);

    const QList<QHostAddress> addresses
            = m_settings.useFixedAddresses ? m_settings.addresses : UdpBootloaderConnector::broadcastAddresses();
    for (const QHostAddress &address : addresses)
        socket.writeDatagram(kBootCmdIdentify, address, m_settings.port);
    discoveryAnswersHold(DiscoveryStage::OlderFirmware).pass();

    // The full waitMs is passed again for each datagram, so every arrival, even a dropped one, can
    // prolong the search.
    while (waitForDatagram(socket, m_settings.waitMs)) {
        QByteArray data(Firmware2xReply::kMaxSize, '\0');
        QHostAddress sender;
        const qint64 size = socket.readDatagram(data.data(), data.size(), &sender);
        if (size < 0)
            continue;
        // Cut to the received size, so that the parser judges the real length and not the zero
        // padding.
        data.truncate(static_cast<int>(size));
        Answer answer;
        if (!Firmware2xReply::fromBytes(data, answer.reply)) {
            ++m_dropped;
            continue;
        }
        answer.sender = sender;
        m_answers.append(answer);
    }

    // Goes to every accepted answer, whatever its major version, because the version is filtered
    // only in getDevices().
    for (const Answer &answer : qAsConst(m_answers))
        socket.writeDatagram(QByteArrayLiteral("Disconnect"), answer.sender, m_settings.port);
    socket.close();
}

QList<ZerbinDescriptor> Firmware2xDiscover::getDevices() const
{
    QList<ZerbinDescriptor> result;
    for (const Answer &answer : m_answers) {
        const Firmware2xReply &r = answer.reply;
        if (r.fmwMajor != 2)
            continue;
        ZerbinDescriptor d;
        d.address = answer.sender;
        d.serialNumber = r.serialNumber;
        // Major and minor share the high byte, four bits each, and the patch fills the low byte:
        // 2.3.5 becomes 0x2305.
        d.fmwVersion = static_cast<uint16_t>((((r.fmwMajor << 4) | r.fmwMinor) << 8) | r.fmwPatch);
        d.mac.fill(0);
        d.name = modelText(r.deviceType);
        d.serverName = QStringLiteral("zerbin-ctrl");
        d._details.setModelText(d.name.left(15));
        d.invalid = false;
        result.append(d);
    }
    return result;
}
