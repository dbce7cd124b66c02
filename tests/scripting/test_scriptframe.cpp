/*
 * Checks the framing of script messages from both ends: encodeScriptFrame must write eight hex
 * digits of checksum, a decimal length, a colon and the UTF-8 payload, and ScriptFrameReader must
 * turn such bytes back into payloads. The tests build a byte stream, cut it into pieces and pass
 * these to feed(), which appends finished payloads to the caller's list and returns false once the
 * stream is broken. The reader carries its state from one call to the next, so the pieces must
 * arrive in order and each stream needs a fresh reader. Afterwards error() tells why a stream
 * ended and hasPartialFrame() whether an unfinished frame is still held.
 */
#include "protocol/crc32.h"
#include "scripting/scriptframe.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The checksum comes from the caller and is not computed here, so a test can also build a frame
// with a wrong one. Padding gives eight digits: 0xabc becomes 00000abc.
QByteArray frameWithCrc(quint32 crc, const QByteArray &body)
{
    return QByteArray::number(crc, 16).rightJustified(8, '0') + body;
}

// Cuts the bytes into pieces of chunk bytes, the last one possibly shorter; chunk must be positive
// or the loop would not advance. The result of feed() is dropped, so callers look at error()
// themselves.
QStringList feedAll(ScriptFrameReader &reader, const QByteArray &bytes, int chunk)
{
    QStringList payloads;
    for (int i = 0; i < bytes.size(); i += chunk)
        reader.feed(bytes.mid(i, chunk), &payloads);
    return payloads;
}

} // namespace

TEST(ScriptFrame, EncodesChecksumOverLengthColonAndPayload)
{
    const QByteArray frame = encodeScriptFrame(QStringLiteral("abc"));
    EXPECT_EQ(frame, frameWithCrc(crc32(QByteArray("3:abc")), "3:abc"));
    // Lowercase, always 8 digits, leading zeros kept.
    for (int i = 0; i < 2000; ++i) {
        // About one checksum in sixteen starts with a zero digit, so 2000 payloads are enough to
        // meet many that need padding.
        const QByteArray f = encodeScriptFrame(QString::number(i));
        const QByteArray digits = f.left(8);
        EXPECT_EQ(digits, digits.toLower());
        bool ok = false;
        // The checksum covers all that follows its own eight digits, so a damaged length field is
        // caught as well as a damaged payload.
        EXPECT_EQ(digits.toUInt(&ok, 16), crc32(f.mid(8)));
        EXPECT_TRUE(ok);
    }
}

// The length is neither bytes nor characters: here 1 + 1 + 2 = 4 units stand for 1 + 2 + 4 = 7
// bytes and three characters.
TEST(ScriptFrame, LengthCountsUtf16CodeUnits)
{
    // é: one unit, two bytes; U+1D11E: two units (a surrogate pair), four bytes.
    const QString payload = QStringLiteral("a\u00e9") + QString::fromUcs4(U"\U0001D11E");
    const QByteArray frame = encodeScriptFrame(payload);
    const QByteArray body = QByteArray("4:a\xc3\xa9\xf0\x9d\x84\x9e");
    EXPECT_EQ(frame, frameWithCrc(crc32(body), body));

    // A reader that took 4 as a byte count would stop inside the last character, so the way back
    // is checked too.
    ScriptFrameReader reader;
    QStringList payloads;
    EXPECT_TRUE(reader.feed(frame, &payloads));
    EXPECT_EQ(payloads, QStringList{payload});
}

TEST(ScriptFrame, AssemblesFramesAcrossAndWithinReads)
{
    const QString nonBmp = QString::fromUcs4(U"\U0001F600 \u00fc");
    // The empty payload is a frame of its own and must come out as an empty string, not vanish.
    // The colons in the last payload are data: only the first colon after the length separates.
    const QByteArray stream = encodeScriptFrame(QStringLiteral("first")) + encodeScriptFrame(QString())
                              + encodeScriptFrame(nonBmp) + encodeScriptFrame(QStringLiteral("with:colons:"));
    const QStringList expected{QStringLiteral("first"), QString(), nonBmp, QStringLiteral("with:colons:")};
    // Whole stream at once, one byte per read (splitting UTF-8 sequences), and odd chunk sizes.
    for (int chunk : {stream.size(), 1, 2, 3, 7}) {
        ScriptFrameReader reader;
        EXPECT_EQ(feedAll(reader, stream, chunk), expected) << "chunk " << chunk;
        EXPECT_EQ(reader.error(), ScriptFrameReader::Error::None);
        // Nothing may be left over once the last byte is in, whatever the chunk size was.
        EXPECT_FALSE(reader.hasPartialFrame());
    }
}

TEST(ScriptFrame, AcceptsUppercaseChecksum)
{
    const QByteArray frame = encodeScriptFrame(QStringLiteral("getFRO:"));
    ScriptFrameReader reader;
    QStringList payloads;
    // Only the eight checksum digits are changed. They are not part of the checksummed bytes, so
    // the frame stays valid.
    EXPECT_TRUE(reader.feed(frame.left(8).toUpper() + frame.mid(8), &payloads));
    EXPECT_EQ(payloads, QStringList{QStringLiteral("getFRO:")});
}

TEST(ScriptFrame, RoundTripsRandomTextInRandomPieces)
{
    auto *random = QRandomGenerator::global();
    for (int round = 0; round < 200; ++round) {
        QStringList payloads;
        QByteArray stream;
        // The upper bound of bounded() is exclusive: one to four frames, each with 0 to 39 code
        // points.
        const int count = random->bounded(1, 5);
        for (int i = 0; i < count; ++i) {
            QVector<uint> codePoints;
            const int length = random->bounded(0, 40);
            for (int c = 0; c < length; ++c) {
                uint cp = random->bounded(1u, 0x110000u);
                // Surrogate code points have no UTF-8 form of their own and would not survive the
                // round trip. A colon replaces them, which also puts more separators into the
                // payloads.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    cp = ':';
                codePoints.append(cp);
            }
            payloads.append(QString::fromUcs4(codePoints.constData(), codePoints.size()));
            stream += encodeScriptFrame(payloads.last());
        }
        ScriptFrameReader reader;
        QStringList got;
        int at = 0;
        while (at < stream.size()) {
            // Pieces of 1 to 11 bytes against a smallest frame of 10 (eight digits and "0:"), so
            // cuts fall inside checksums, lengths and characters, and a piece can span two frames.
            const int piece = random->bounded(1, 12);
            reader.feed(stream.mid(at, piece), &got);
            at += piece;
        }
        ASSERT_EQ(got, payloads) << "round " << round;
    }
}

// Each broken header or frame ends the stream: it is not delivered, and neither is anything
// after it, even a valid frame.
TEST(ScriptFrame, FramingErrorsBreakTheStreamForGood)
{
    // Appended to each broken stream and fed once more at the end: a reader that looked for the
    // next valid frame would deliver it and fail the test.
    const QByteArray good = encodeScriptFrame(QStringLiteral("after"));
    const QByteArray body = "3:abc";
    const QByteArray crc = QByteArray::number(crc32(body), 16).rightJustified(8, '0');
    struct Case
    {
        const char *name;
        QByteArray bytes;
        ScriptFrameReader::Error error;
    };
    // The bad checksums keep their eight characters, and a lenient number parser would accept the
    // 0x, sign and blank forms. 4294967299 is 2^32 + 3: cut to 32 bits it would be 3 and fit
    // "abc".
    const Case cases[] = {
            {"wrong crc", frameWithCrc(crc32(body) ^ 1, body), ScriptFrameReader::Error::WrongCrc},
            {"crc with 0x", "0x" + crc.mid(2) + body, ScriptFrameReader::Error::CrcNotHex},
            {"crc with sign", "+" + crc.mid(1) + body, ScriptFrameReader::Error::CrcNotHex},
            {"crc with blank", " " + crc.mid(1) + body, ScriptFrameReader::Error::CrcNotHex},
            {"crc not hex", "zzzzzzzz" + body, ScriptFrameReader::Error::CrcNotHex},
            {"negative length", crc + "-3:abc", ScriptFrameReader::Error::LengthNotNumber},
            {"signed length", crc + "+3:abc", ScriptFrameReader::Error::LengthNotNumber},
            {"blank in length", crc + " 3:abc", ScriptFrameReader::Error::LengthNotNumber},
            {"empty length", crc + ":abc", ScriptFrameReader::Error::LengthNotNumber},
            {"letter in length", crc + "3a:abc", ScriptFrameReader::Error::LengthNotNumber},
            {"length over the cap", crc + QByteArray::number(kMaxScriptFrameLength + 1) + ":",
             ScriptFrameReader::Error::TooLong},
            {"endless length digits", crc + QByteArray(40, '9'), ScriptFrameReader::Error::TooLong},
            // Leading zeros keep the value at 0: the field's size alone must end them.
            {"nine zero digits", crc + QByteArray(9, '0') + "3:abc", ScriptFrameReader::Error::TooLong},
            {"endless zero digits", crc + QByteArray(1 << 20, '0'), ScriptFrameReader::Error::TooLong},
            {"length beyond 32 bits", crc + "4294967299:abc", ScriptFrameReader::Error::TooLong},
    };
    for (const Case &c : cases) {
        for (int chunk : {1, 1000}) {
            ScriptFrameReader reader;
            QStringList payloads;
            bool ok = true;
            const QByteArray stream = c.bytes + good;
            // feed() stands left of && so that it is still called after a failure; the other way
            // round, the rest of the stream would never reach the reader.
            for (int i = 0; i < stream.size(); i += chunk)
                ok = reader.feed(stream.mid(i, chunk), &payloads) && ok;
            EXPECT_FALSE(ok) << c.name;
            EXPECT_TRUE(payloads.isEmpty()) << c.name;
            EXPECT_EQ(reader.error(), c.error) << c.name;
            EXPECT_FALSE(reader.errorText().isEmpty()) << c.name;
            EXPECT_FALSE(reader.feed(good, &payloads)) << c.name;
            EXPECT_TRUE(payloads.isEmpty()) << c.name;
        }
    }
}

// A false result does not mean that the list is empty: callers must still handle the payloads
// completed before the error.
TEST(ScriptFrame, FramesBeforeAnErrorInTheSameReadAreDelivered)
{
    const QByteArray stream = encodeScriptFrame(QStringLiteral("one")) + "zzzzzzzz3:abc";
    ScriptFrameReader reader;
    QStringList payloads;
    EXPECT_FALSE(reader.feed(stream, &payloads));
    EXPECT_EQ(payloads, QStringList{QStringLiteral("one")});
    EXPECT_EQ(reader.errorText(), QStringLiteral("Incorrect datagram (crc is not uint)"));
}

TEST(ScriptFrame, LengthAtTheCapIsAccepted)
{
    // The announcement alone is fine; the payload simply has not come yet.
    const QByteArray header = "00000000" + QByteArray::number(kMaxScriptFrameLength) + ":";
    ScriptFrameReader reader;
    QStringList payloads;
    // The zero checksum does no harm here, as it can be compared only when the payload is
    // complete.
    EXPECT_TRUE(reader.feed(header, &payloads));
    EXPECT_TRUE(reader.hasPartialFrame());
}

TEST(ScriptFrame, LengthFieldMayHaveAsManyDigitsAsTheCapButNoMore)
{
    const QByteArray crc = QByteArray::number(crc32(QByteArray("1:x")), 16).rightJustified(8, '0');
    // Zeros for all but one of the allowed digits. The "1" then fills the field with the value 1,
    // and the extra "0" would make it 10, still below the cap, so only the number of digits can be
    // the reason for the refusal.
    const QByteArray field(kMaxScriptFrameLengthDigits - 1, '0');
    ScriptFrameReader reader;
    QStringList payloads;
    EXPECT_TRUE(reader.feed(crc + field, &payloads));
    EXPECT_TRUE(reader.feed("1", &payloads)); // the cap's digit count, still waiting for ':'
    EXPECT_TRUE(reader.hasPartialFrame());
    EXPECT_FALSE(reader.feed("0", &payloads));
    EXPECT_EQ(reader.error(), ScriptFrameReader::Error::TooLong);
    EXPECT_FALSE(reader.hasPartialFrame()); // nothing of it is kept
    EXPECT_TRUE(payloads.isEmpty());
}

// The cap itself is a valid length: a payload of exactly kMaxScriptFrameLength code units comes
// through whole (in pieces, as a socket delivers it); one unit more is refused on its length
// field alone, before any of its payload is buffered.
TEST(ScriptFrame, PayloadOfExactlyTheCapPassesAndOneMoreDoesNot)
{
    const QString payload(int(kMaxScriptFrameLength), QLatin1Char('a'));
    const QByteArray frame = encodeScriptFrame(payload);
    // Makes sure the encoder announces the cap itself; otherwise the test would pass without
    // touching the limit.
    ASSERT_TRUE(frame.mid(8).startsWith(QByteArray::number(kMaxScriptFrameLength) + ':'));
    ScriptFrameReader reader;
    QStringList payloads;
    constexpr int kPiece = 1 << 20;
    for (int at = 0; at < frame.size(); at += kPiece)
        ASSERT_TRUE(reader.feed(frame.mid(at, kPiece), &payloads)) << at;
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads.at(0).size(), payload.size());
    EXPECT_FALSE(reader.hasPartialFrame());
    // The next frame on the same stream is read as usual.
    ASSERT_TRUE(reader.feed(encodeScriptFrame(QStringLiteral("getState:")), &payloads));
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads.at(1), QStringLiteral("getState:"));

    ScriptFrameReader over;
    const QByteArray crc = QByteArray(8, '0');
    // The zero checksum and the four payload bytes play no part: the error must be TooLong, raised
    // by the length field, and not WrongCrc.
    EXPECT_FALSE(over.feed(crc + QByteArray::number(kMaxScriptFrameLength + 1) + ":aaaa", &payloads));
    EXPECT_EQ(over.error(), ScriptFrameReader::Error::TooLong);
    EXPECT_FALSE(over.hasPartialFrame());
}
