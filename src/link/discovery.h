#pragma once

#include "link/oldfirmware.h"
#include "link/udpclient.h"
#include "link/zerbindescriptor.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

// Addresses, ports and waits of one discovery run. The program keeps the defaults; tests point
// every search at loopback addresses and shorten the waits.
struct ControllerDiscoverySettings
{
    quint16 bootloaderPort = 7776;
    unsigned int bootloaderReplyTimeoutMs = 50;
    unsigned int bootloaderAttempts = 3;
    Firmware2xDiscoverSettings oldFirmware;
    // true: the link and bootloader-mode searches use 'addresses' instead of the interfaces'
    // broadcast addresses (the older-firmware search has its own switch in 'oldFirmware').
    bool useFixedAddresses = false;
    QList<QHostAddress> addresses;
};

// Link discovery: sends the discover message twice to the link client's server port of every
// address, sleeps the client's discovery time-out and collects one answer per sender.
QList<UdpServerDescriptor> discoverServers(UdpClient &client, const QList<QHostAddress> &broadcastAddresses);

// Descriptor query of one answering controller over the link client: the new-style query first,
// the old one when that exchange fails. A failed or malformed query gives a descriptor with
// 'invalid' set. Leaves the client disconnected.
ZerbinDescriptor queryDeviceDescriptor(UdpClient &client, const UdpServerDescriptor &server);

// Reply payload readers of the two descriptor queries; false when the payload is malformed.
bool readNewStyleDescriptor(const QByteArray &payload, ZerbinDescriptor &descriptor);
bool readOldStyleDescriptor(const QByteArray &payload, ZerbinDescriptor &descriptor);

// Model text of a controller in bootloader mode by its board id (compared in lower case).
QString bootloaderModelText(const QString &boardId);

// Finds controllers waiting in bootloader mode: board query, then serial number and MAC queries
// on the bootloader frame port.
class UdpBootloaderClient : public UdpClient
{
public:
    UdpBootloaderClient(unsigned short port = 7776, unsigned int timeout = 50, unsigned int attempts = 3,
                        QObject *parent = nullptr);

    // Controllers in bootloader mode whose address is not in 'known', in the order of their MAC
    // answers.
    QList<ZerbinDescriptor> discoverBootloaders(const QList<ZerbinDescriptor> &known);

    void setSearchAddresses(const QList<QHostAddress> &addresses);

    // Datagrams of the last search that failed the frame check or were not of the awaited type.
    quint32 droppedDatagramCount() const { return m_dropped; }

private:
    bool readFrame(QByteArray &frame, QHostAddress &sender);

    QUdpSocket m_bootSocket;
    bool m_fixedAddresses = false;
    QList<QHostAddress> m_addresses;
    quint32 m_dropped = 0;
};

// One whole discovery run of the link thread: current controllers with their descriptors, then
// controllers in bootloader mode, then controllers with the older firmware. The caller skips the
// run while its link is connected.
class ControllerDiscovery
{
public:
    explicit ControllerDiscovery(UdpClient &linkClient,
                                 const ControllerDiscoverySettings &settings = ControllerDiscoverySettings());

    QList<ZerbinDescriptor> run();

private:
    UdpClient &m_link;
    ControllerDiscoverySettings m_settings;
};
