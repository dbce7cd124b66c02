#pragma once

#include <QList>

#include <QHostAddress>
#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>

// Device details a controller reports in its descriptor reply: 82 bytes, carried whole. Only the
// named fields are read by the program; every other byte is kept unchanged.
#pragma pack(push, 1)
struct DeviceDetails
{
    uint8_t serial[8] = {};       // the controller's serial number, little-endian
    float scopeSampleRate = 0.0f; // scope stream samples per second
    uint8_t reserved12[16] = {};
    uint16_t fpgaVersion = 0; // shown as bits 15-4 "." bits 3-0
    uint16_t bootloaderVersion = 0;
    uint8_t fpgaPresent = 0;
    uint8_t motionKitsCount = 0;
    uint8_t modulesCount = 0;
    uint8_t reserved35 = 0;
    char model[16] = {};    // NUL-terminated within the field
    char cpuModel[16] = {}; // NUL-terminated within the field
    uint8_t availableScopeStreams = 0;
    uint8_t reserved69[13] = {};

    static constexpr int Size = 82;

    // The model and processor texts, never read beyond their fields.
    QString modelText() const;
    QString cpuModelText() const;
    void setModelText(const QString &text);
    // The serial number at the start of the details (0 when the controller sets none).
    uint64_t serialNumber() const;
    void setSerialNumber(uint64_t value);
    // The FPGA version as "major.minor" (bits 15-4, bits 3-0).
    QString fpgaVersionText() const;
};

// Feature flags a controller reports: 20 bytes, non-zero means supported.
struct DeviceFeatures
{
    uint8_t reserved0[3] = {};
    uint8_t homeToIndex = 0;
    uint8_t backlash = 0;
    uint8_t reserved5 = 0;
    uint8_t slaveCorrection = 0;
    uint8_t reserved7[7] = {};
    uint8_t pidTuning = 0;
    uint8_t reserved15[5] = {};

    static constexpr int Size = 20;
};
#pragma pack(pop)

static_assert(sizeof(DeviceDetails) == 82, "DeviceDetails must be 82 bytes");
static_assert(sizeof(DeviceFeatures) == 20, "DeviceFeatures must be 20 bytes");

// One accepted discovery answer: where the controller is and how it identifies itself.
class UdpServerDescriptor
{
public:
    QHostAddress address;
    uint64_t serialNumber = 0xFFFFFFFFFFFFFFFFull; // all ones: not set
    uint16_t fmwVersion = 0;                       // bits 15-12 major, 11-8 minor, 7-0 patch
    std::array<uint8_t, 6> mac{};
    QString name;
    QString serverName;

    // Builds the descriptor from a discovery answer record (at least 48 bytes; bytes beyond 48
    // are ignored). Returns false, leaving the fields unchanged, for a shorter record.
    bool fromAnswerRecord(const QByteArray &record, const QHostAddress &sender);
    static constexpr int AnswerRecordSize = 48;

    // "NOT-SET" or the decimal serial number padded with zeros to 11 digits.
    QString serialNumberText() const;
    // The MAC as upper-case hexadecimal bytes joined by ":".
    QString macText() const;
    // "%d.%d%02d" of major, minor and patch (0x3406 gives "3.406").
    QString fmwVersionText() const;
    static QString fmwVersionText(uint16_t version);
};

// A controller: its discovery answer, the details and features of its descriptor reply, and how
// it was found. Descriptors are identified by address alone.
class ZerbinDescriptor : public UdpServerDescriptor
{
public:
    ZerbinDescriptor() = default;
    explicit ZerbinDescriptor(const UdpServerDescriptor &server) : UdpServerDescriptor(server) { }

    // Replaces the six discovery fields as one unit.
    void setServer(const UdpServerDescriptor &server) { UdpServerDescriptor::operator=(server); }

    DeviceFeatures features;
    DeviceDetails _details;
    bool invalid = true;       // the descriptor query failed or never ran
    bool inBootloader = false; // found in bootloader mode
    bool oldStyle = false;     // details and features came from the old 85-byte reply

    // Same controller: same address, whatever else differs.
    bool sameDevice(const ZerbinDescriptor &other) const { return address == other.address; }
    bool operator==(const ZerbinDescriptor &other) const { return sameDevice(other); }
    bool operator!=(const ZerbinDescriptor &other) const { return !sameDevice(other); }

    // Fills details and features from raw blocks: the first min(size, 82) and min(size, 20)
    // bytes are taken, the rest of both blocks is zero.
    void setDetailsBytes(const char *data, int size);
    void setFeaturesBytes(const char *data, int size);
};

Q_DECLARE_METATYPE(ZerbinDescriptor)

// The controllers a discovery found.
using ListOfZerbins = QList<ZerbinDescriptor>;
