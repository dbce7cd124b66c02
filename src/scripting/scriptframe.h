#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDecoder;

// Frames of the script command protocol, in both directions:
//   8 hexadecimal digits of the CRC-32 of the UTF-8 bytes of "<length>:<payload>",
//   <length> (decimal digits, the payload's length in UTF-16 code units), ":", <payload>.
// The whole frame is UTF-8 text.

// Longest payload accepted, in UTF-16 code units. A frame that announces more closes the
// connection: no script message comes near it, and the reader must not buffer without bound.
constexpr qint64 kMaxScriptFrameLength = 16 * 1024 * 1024;
// Most digits a length field may have: those of kMaxScriptFrameLength. A longer field (leading
// zeros included) closes the connection as a frame too long.
constexpr int kMaxScriptFrameLengthDigits = 8;
static_assert(kMaxScriptFrameLength >= 10000000 && kMaxScriptFrameLength < 100000000,
              "kMaxScriptFrameLengthDigits is the digit count of kMaxScriptFrameLength");

// The frame of one payload, its checksum written in lowercase.
QByteArray encodeScriptFrame(const QString &payload);

// Assembles frames from a byte stream that arrives in pieces of any size. Bytes are decoded as
// UTF-8 incrementally, so a character split between two reads is joined again. After the first
// framing error the reader is broken for good: nothing further is delivered.
class ScriptFrameReader
{
public:
    enum class Error {
        None,
        CrcNotHex,       // the 8 checksum characters are not all hexadecimal digits
        LengthNotNumber, // the length field holds anything but decimal digits, or none
        TooLong,         // the announced length exceeds kMaxScriptFrameLength, or its field has
                         // more than kMaxScriptFrameLengthDigits digits
        WrongCrc,        // a complete frame whose checksum does not match
    };

    ScriptFrameReader();
    ~ScriptFrameReader();
    ScriptFrameReader(const ScriptFrameReader &) = delete;
    ScriptFrameReader &operator=(const ScriptFrameReader &) = delete;

    // Takes the next bytes of the stream and appends every payload completed by them, in
    // order. Returns false when the stream is (or was already) broken.
    bool feed(const QByteArray &bytes, QStringList *payloads);

    Error error() const { return m_error; }
    // The log text of the error ("Incorrect datagram (...)"), empty while there is none.
    QString errorText() const;
    // A frame has been started and not yet completed.
    bool hasPartialFrame() const;

private:
    void reset();
    // Consumes from the front of m_text; true when a whole frame has been collected.
    bool fillData();
    // Checks the collected frame; appends its payload when the checksum matches.
    void executeData(QStringList *payloads);
    void fail(Error error);

    std::unique_ptr<QTextDecoder> m_decoder;
    QString m_text; // decoded and not yet consumed
    Error m_error = Error::None;

    QString m_crcStr;
    bool m_crcReady = false;
    quint32 m_crc = 0;
    QString m_lenStr;
    bool m_lenReady = false;
    qint64 m_len = 0;
    QString m_datagram;
};
