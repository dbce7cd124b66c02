#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The identity record a controller's application firmware sends in answer to "ConnDvr\n" on the
// command port. Little-endian; at most the first 123 bytes are looked at.
struct Firmware2xReply
{
    static constexpr uint32_t kMagic = 0x00FFAA55u;
    static constexpr int kMinSize = 111; // up to and including the firmware version
    static constexpr int kMaxSize = 123; // up to and including the MAC address

    uint32_t magic = 0;
    uint8_t recordVersion = 0;
    uint32_t deviceType = 0;
    uint32_t recordKind = 0;
    uint64_t serialNumber = 0;
    QString name; // offsets 73-104, up to the first NUL
    uint16_t fmwMajor = 0;
    uint16_t fmwMinor = 0;
    uint16_t fmwPatch = 0;
    bool hasMac = false; // the record was long enough to carry the MAC
    uint8_t mac[6] = {0, 0, 0, 0, 0, 0};
    QByteArray raw; // the stored bytes, at most 123

    // Reads a record of at least kMinSize bytes that starts with the magic. Fields are only read
    // within the received bytes; returns false (and leaves 'out' unchanged) otherwise.
    static bool fromBytes(const QByteArray &data, Firmware2xReply &out);
};
