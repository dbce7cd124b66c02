#pragma once

#include "protocol/crc32.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

// Message types of the requests the program sends to a controller's link port.
enum UdpServerMsgType : uint8_t {
    smtDiscover = 0,
    smtConnect = 1,
    smtDisconnect = 2,
    smtData = 3,
    smtStatistics = 4, // the connection's five receive error counters
};

// Reply types the controller answers with.
enum UdpServerRplType : uint8_t {
    srtOk = 0,
    srtReplyData = 1,
    srtNotConnected = 2,
    srtAlreadyConnected = 3,
    srtConnLimitExceeded = 4,
    srtCmdNotRecognized = 5,
    srtRplBufferOverrun = 6,
};

// Name of a reply type as the log writes it ("unknown" for values outside the table).
inline const char *udpServerRplTypeName(int type)
{
    switch (type) {
    case srtOk:
        return "srtOk";
    case srtReplyData:
        return "srtReplyData";
    case srtNotConnected:
        return "srtNotConnected";
    case srtAlreadyConnected:
        return "srtAlreadyConnected";
    case srtConnLimitExceeded:
        return "srtConnLimitExceeded";
    case srtCmdNotRecognized:
        return "srtCmdNotRecognized";
    case srtRplBufferOverrun:
        return "srtRplBufferOverrun";
    default:
        return "unknown";
    }
}

// The 17-byte little-endian header in front of every link and discovery datagram, both ways.
// hdrCrc is the CRC-32 of the 17 header bytes computed while hdrCrc holds 0 (and after dataCrc
// has been filled); dataCrc is the CRC-32 of the datagram's payload, 0 without payload.
// The fields are kept naturally aligned in memory; toBytes and fromBytes give the packed wire form.
struct UdpServerHdr
{
    uint8_t mId = 0;
    uint32_t trId = 0;
    uint8_t fragIdx = 0;
    uint8_t fragCnt = 0;
    uint16_t dataPayloadSize = 0;
    uint32_t hdrCrc = 0;
    uint32_t dataCrc = 0;

    static constexpr int Size = 17;
    // Largest payload of one datagram: a full datagram is 1472 bytes.
    static constexpr int MaxPayload = 1455;

    // Wire form (explicitly little-endian, independent of the host's byte order).
    QByteArray toBytes() const
    {
        QByteArray b(Size, '\0');
        uint8_t *p = reinterpret_cast<uint8_t *>(b.data());
        p[0] = mId;
        putU32(p + 1, trId);
        p[5] = fragIdx;
        p[6] = fragCnt;
        p[7] = static_cast<uint8_t>(dataPayloadSize & 0xFF);
        p[8] = static_cast<uint8_t>(dataPayloadSize >> 8);
        putU32(p + 9, hdrCrc);
        putU32(p + 13, dataCrc);
        return b;
    }

    // Reads the first 17 bytes; false when fewer are given.
    bool fromBytes(const char *data, int size)
    {
        if (size < Size)
            return false;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(data);
        mId = p[0];
        trId = getU32(p + 1);
        fragIdx = p[5];
        fragCnt = p[6];
        dataPayloadSize = static_cast<uint16_t>(p[7] | (p[8] << 8));
        hdrCrc = getU32(p + 9);
        dataCrc = getU32(p + 13);
        return true;
    }
    bool fromBytes(const QByteArray &bytes) { return fromBytes(bytes.constData(), bytes.size()); }

private:
    static void putU32(uint8_t *p, uint32_t v)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
    static uint32_t getU32(const uint8_t *p)
    {
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
};

// One complete datagram: the header with both CRCs filled in, followed by the payload.
inline QByteArray makeUdpServerDatagram(uint8_t mId, uint32_t trId, uint8_t fragIdx, uint8_t fragCnt,
                                        const QByteArray &payload = QByteArray())
{
    UdpServerHdr hdr;
    hdr.mId = mId;
    hdr.trId = trId;
    hdr.fragIdx = fragIdx;
    hdr.fragCnt = fragCnt;
    hdr.dataPayloadSize = static_cast<uint16_t>(payload.size());
    hdr.dataCrc = payload.isEmpty() ? 0u : crc32(payload);
    hdr.hdrCrc = 0;
    hdr.hdrCrc = crc32(hdr.toBytes());
    return hdr.toBytes() + payload;
}
