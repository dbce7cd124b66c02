/*
 * Writes and reads checksummed text frames. Encoding builds "length:payload" and puts its CRC in
 * front. Reading is a state machine driven by feed(): decoded text collects in m_text, fillData()
 * moves it into checksum, length and payload in that order, and executeData() verifies and
 * delivers. All progress lives in members, so a frame may be cut at any byte between calls. An
 * error is sticky, because reset() leaves m_error alone.
 */
#include "scripting/scriptframe.h"

#include "protocol/crc32.h"

#include <QTextCodec>
#include <QTextDecoder>

namespace {

QByteArray lengthAndPayload(qint64 length, const QString &payload)
{
    return QByteArray::number(length) + ':' + payload.toUtf8();
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

QByteArray encodeScriptFrame(const QString &payload)
{
    // QString::size() counts UTF-16 code units: one per BMP character, two for any other.
    const QByteArray body = lengthAndPayload(payload.size(), payload);
    // Base 16 output drops leading zeros, yet the reader takes exactly 8 digits: a CRC of 0x1a2b
    // must go out as 00001a2b.
    return QByteArray::number(crc32(body), 16).rightJustified(8, '0') + body;
}

ScriptFrameReader::ScriptFrameReader() : m_decoder(QTextCodec::codecForName("UTF-8")->makeDecoder()) { }

// Defined here because the header only forward-declares QTextDecoder, and unique_ptr needs the
// complete type to delete it.
ScriptFrameReader::~ScriptFrameReader() = default;

// Leaves m_text and the decoder alone: they may already hold the start of the next frame.
void ScriptFrameReader::reset()
{
    m_len = 0;
    m_crc = 0;
    m_crcReady = false;
    m_lenReady = false;
    m_crcStr.clear();
    m_lenStr.clear();
    m_datagram.clear();
}

void ScriptFrameReader::fail(Error error)
{
    m_error = error;
    m_text.clear();
    reset();
}

QString ScriptFrameReader::errorText() const
{
    switch (m_error) {
    case Error::None:
        return QString();
    case Error::CrcNotHex:
        return QStringLiteral("Incorrect datagram (crc is not uint)");
    case Error::LengthNotNumber:
        return QStringLiteral("Incorrect datagram (len is not uint)");
    case Error::TooLong:
        return QStringLiteral("Incorrect datagram (too long)");
    case Error::WrongCrc:
        return QStringLiteral("Incorrect datagram (wrong crc)");
    }
    return QString();
}

bool ScriptFrameReader::hasPartialFrame() const
{
    return !m_crcStr.isEmpty() || !m_text.isEmpty();
}

bool ScriptFrameReader::feed(const QByteArray &bytes, QStringList *payloads)
{
    if (m_error != Error::None)
        return false;
    m_text += m_decoder->toUnicode(bytes.constData(), bytes.size());
    // One read can hold several frames, so this runs until the text is used up; an unfinished
    // frame stays in the members.
    while (!m_text.isEmpty()) {
        const bool complete = fillData();
        if (m_error != Error::None)
            return false;
        if (complete) {
            executeData(payloads);
            if (m_error != Error::None)
                return false;
        }
    }
    return true;
}

bool ScriptFrameReader::fillData()
{
    if (!m_crcReady) {
        const int take = qMin(8 - m_crcStr.size(), m_text.size());
        // Checked by hand because toUInt() would also take forms such as a 0x prefix.
        for (int i = 0; i < take; ++i) {
            if (!isHexDigit(m_text.at(i))) {
                fail(Error::CrcNotHex);
                return false;
            }
        }
        m_crcStr += m_text.left(take);
        m_text.remove(0, take);
        if (m_crcStr.size() < 8)
            return false;
        m_crcReady = true;
        m_crc = m_crcStr.toUInt(nullptr, 16);
    }
    if (m_text.isEmpty())
        return false;

    if (!m_lenReady) {
        const int colon = m_text.indexOf(QLatin1Char(':'));
        const int take = colon < 0 ? m_text.size() : colon;
        // Every header byte counts against the cap, not only the value: a length field of
        // endless leading zeros keeps the value at 0 and would otherwise be buffered for ever.
        if (m_lenStr.size() + take > kMaxScriptFrameLengthDigits) {
            fail(Error::TooLong);
            return false;
        }
        for (int i = 0; i < take; ++i) {
            const ushort u = m_text.at(i).unicode();
            if (u < '0' || u > '9') {
                fail(Error::LengthNotNumber);
                return false;
            }
            // The value carries over between calls: "12" and then "3:" give 12, then 123. Checking
            // the limit after each digit keeps m_len far from overflow.
            m_len = m_len * 10 + (u - '0');
            if (m_len > kMaxScriptFrameLength) {
                fail(Error::TooLong);
                return false;
            }
        }
        m_lenStr += m_text.left(take);
        m_text.remove(0, colon < 0 ? take : take + 1);
        if (colon < 0)
            return false;
        // A colon with no digits before it, in this read or an earlier one.
        if (m_lenStr.isEmpty()) {
            fail(Error::LengthNotNumber);
            return false;
        }
        m_lenReady = true;
    }

    // Reached even when the colon was the last character, so a frame of length 0 completes at
    // once. With length 5, 3 units held and 4 waiting, 2 are taken and 2 stay for the next frame.
    const int missing = int(m_len - m_datagram.size());
    const int take = qMin(missing, m_text.size());
    m_datagram += m_text.left(take);
    m_text.remove(0, take);
    return m_datagram.size() == m_len;
}

void ScriptFrameReader::executeData(QStringList *payloads)
{
    // The text is encoded again from the parsed number, so a length field of 02 is checked as 2.
    if (crc32(lengthAndPayload(m_len, m_datagram)) != m_crc) {
        fail(Error::WrongCrc);
        return;
    }
    if (payloads)
        payloads->append(m_datagram);
    reset();
}
