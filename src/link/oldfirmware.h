#pragma once

#include "bootloader/firmware2xreply.h"
#include "link/zerbindescriptor.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

// Ports, waits and searched addresses of the older-firmware discovery; tests shorten and redirect
// them, the program keeps the defaults.
struct Firmware2xDiscoverSettings
{
    quint16 port = 7654;
    int waitMs = 1000;
    bool useFixedAddresses = false; // true: search 'addresses' instead of the interfaces
    QList<QHostAddress> addresses;
};

// Finds controllers that still run the older 2.x firmware, which does not answer the link
// discovery, so that they still appear in the discovered-device list.
class Firmware2xDiscover : public QObject
{
public:
    explicit Firmware2xDiscover(const Firmware2xDiscoverSettings &settings = Firmware2xDiscoverSettings(),
                                QObject *parent = nullptr);

    // Collects the answers of one discovery; blocks for at least one wait.
    void discover();
    // One descriptor per collected answer whose firmware major version is 2, in answer order.
    QList<ZerbinDescriptor> getDevices() const;

    // "Zerbin/IP-K" ... for device types 0 to 7, empty for any other.
    static QString modelText(uint32_t deviceType);

    // Datagrams of the last discovery that were too short or lacked the magic.
    quint32 droppedDatagramCount() const { return m_dropped; }

private:
    struct Answer
    {
        Firmware2xReply reply;
        QHostAddress sender;
    };

    Firmware2xDiscoverSettings m_settings;
    QList<Answer> m_answers;
    quint32 m_dropped = 0;
};
