#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>
#include <cstdint>

class QUdpSocket;

// Why the bootloader refused the last request. The names are also the texts shown to the user.
enum NAckReason_t : uint32_t {
    nackCRC = 0,
    nackBADHW = 1,
    nackFLASHERR = 2,
    nackBADSTATE = 3,
    nackFRAMEREP = 4,
    nackFRAMEMISS = 5,
    nackAPPTOBIG = 6,
    nackBADHWVER = 7,
    nackBADHWNAME = 8,
    nackHDRCRC = 9,
    nackOTHER = 10,
    nackAPPMODE = 11,
};
Q_DECLARE_METATYPE(NAckReason_t)

QString nackReasonName(NAckReason_t reason);

// Frame types sent to the bootloader (UDP port 7776).
enum BootloaderRequestType : uint32_t {
    blReqPoll = 0,
    blReqBoardQuery = 2,
    blReqSerialQuery = 5,
    blReqMacQuery = 6,
    blReqEnd = 8,
    blReqImageHeader = 11,
    blReqDataChunk = 12,
};

// Frame types the bootloader answers with.
enum BootloaderReplyType : uint32_t {
    blRplAck = 0,
    blRplNack = 1,
    blRplBoard = 2,
    blRplSerial = 8,
    blRplMac = 9,
};

constexpr int kBootFrameHeadSize = 8;     // frame type + CRC word
constexpr int kBootImageHeaderSize = 256; // first bytes of an image, sent as one frame
constexpr int kBootChunkDataSize = 260;   // image bytes per data chunk frame
constexpr int kBootMaxRequestSize = 273;  // a data chunk frame
constexpr int kBootMaxReplySize = 40;     // replies are read up to this many bytes
constexpr int kBootBoardIdSize = 32;

// Text commands understood by the application firmware on the command port.
extern const QByteArray kBootCmdIdentify;     // "ConnDvr\n"
extern const QByteArray kBootCmdToBootloader; // "ConnBoot\n"

// Lengths by frame type; 0 for a type that has none.
int bootloaderRequestLength(uint32_t type);
int bootloaderReplyLength(uint32_t type);

// Sets the CRC word of a request frame (its type in the first four bytes). Returns the number of
// bytes to send, 0 when the type has no request length (the frame is then left unchanged).
// The buffer must hold at least that many bytes.
int sealBootloaderFrame(uint8_t *frame);

// A bare 8-byte request (poll, queries, end), already sealed.
QByteArray makeBootloaderRequest(uint32_t type);

// True when a received reply is long enough for its type and its CRC word matches. Nothing of the
// datagram is read beyond its size.
bool checkBootloaderFrame(const char *data, int size);

// The frame type of a datagram of at least four bytes.
uint32_t bootloaderFrameType(const char *data);

// Controller kinds: 0 IP-K ... 5 IP-WX2. Board ids compare in lower case; -1 for an unknown id.
int bootloaderKindFromBoardId(const QString &boardId);
QString bootloaderBoardId(int kind);

// The board id of a board query answer (type 2, already checked): at most 32 bytes, up to the first
// NUL, converted to lower case.
QString bootloaderBoardIdFromFrame(const char *data, int size);

// "%02X:%02X:%02X:%02X:%02X:%02X"
QString formatBootloaderMac(const uint8_t *mac);

// Test hooks and product defaults of the bootloader client: ports, waits and the searched addresses.
struct BootloaderSettings
{
    quint16 commandPort = 7654;
    quint16 framePort = 7776;
    int pollIntervalMs = 500;         // polls while switching into the bootloader
    int uploadTimeoutMs = 5000;       // wait for the answer to a header or chunk
    int discoveryWaitMs = 100;        // one wait of the device discovery
    int resetCheckIntervalMs = 10000; // one period of the reset wait
    int foundDelayMs = 250;           // pause before a returned controller is reported
    bool useFixedAddresses = false;   // true: search 'addresses' instead of the interfaces
    QList<QHostAddress> addresses;
};

// Waits up to timeoutMs for a readable datagram on the socket; true when one is pending.
bool waitForDatagram(QUdpSocket &socket, int timeoutMs);
