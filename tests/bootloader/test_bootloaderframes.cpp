#include "bootloader/bootloaderframes.h"
#include "bootloader/fakeudppeer.h"
#include "bootloader/firmware2xreply.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace testpeer;

TEST(BootloaderFrames, BareRequestsCarryTheirCrc)
{
    EXPECT_EQ(makeBootloaderRequest(blReqPoll), QByteArray::fromHex("0000000069DF2265"));
    EXPECT_EQ(makeBootloaderRequest(blReqBoardQuery), QByteArray::fromHex("0200000014D80727"));
    // Types without a request length produce nothing to send.
    EXPECT_TRUE(makeBootloaderRequest(14).isEmpty());
}

TEST(BootloaderFrames, LengthsByType)
{
    const int requests[] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 16, 264, 273, 8, 0, 0};
    for (uint32_t t = 0; t < 16; ++t)
        EXPECT_EQ(bootloaderRequestLength(t), requests[t]) << "request type " << t;
    const int replies[] = {8, 12, 40, 14, 12, 9, 8, 14, 16, 16, 14, 0, 0};
    for (uint32_t t = 0; t < 13; ++t)
        EXPECT_EQ(bootloaderReplyLength(t), replies[t]) << "reply type " << t;
    EXPECT_EQ(bootloaderReplyLength(0xFFFFFFFFu), 0);
}

TEST(BootloaderFrames, ReplyCheck)
{
    struct Case
    {
        const char *what;
        QByteArray frame;
        bool valid;
    };
    QByteArray flipped = bootAck();
    flipped[5] = static_cast<char>(flipped[5] ^ 0x01);
    QByteArray nackWithTail = bootNack(nackFRAMEMISS) + QByteArray(20, '\x77');
    const QList<Case> cases = {
            {"ack", bootAck(), true},
            {"nack", bootNack(nackHDRCRC), true},
            {"nack with bytes after its length", nackWithTail, true},
            {"board answer", bootBoardAnswer("zerbin-ip-k"), true},
            {"one CRC bit changed", flipped, false},
            {"type 11 has no reply length", bootReply(11, QByteArray(), 40), false},
            {"ack of 6 bytes", bootAck().left(6), false},
            {"nack cut to 11 bytes", bootNack(nackCRC).left(11), false},
            {"three bytes", QByteArray("\x00\x00\x00", 3), false},
            {"empty", QByteArray(), false},
            {"CRC over the wrong span", bootReply(8, QByteArray(8, '\x01'), 16, 8), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkBootloaderFrame(c.frame.constData(), c.frame.size()), c.valid) << c.what;
}

TEST(BootloaderFrames, RandomDatagramsAreRejectedWithoutReadingPastThem)
{
    // Every random buffer is copied into an exactly sized allocation so that a read beyond its
    // end would show up under a memory checker.
    QRandomGenerator seeded(0x4b657374u); // fixed seed: a failure replays
    auto *rng = &seeded;
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const int size = rng->bounded(0, 48);
        QByteArray data(size, '\0');
        for (int k = 0; k < size; ++k)
            data[k] = static_cast<char>(rng->bounded(256));
        if (size >= 4 && rng->bounded(2))
            data[0] = static_cast<char>(rng->bounded(12)), data[1] = data[2] = data[3] = 0;
        auto *exact = new char[static_cast<size_t>(qMax(size, 1))];
        std::memcpy(exact, data.constData(), static_cast<size_t>(size));
        accepted += checkBootloaderFrame(exact, size) ? 1 : 0;
        delete[] exact;
    }
    EXPECT_LT(accepted, 5); // only a freak CRC match could pass
}

TEST(BootloaderFrames, BoardIdsAndMacText)
{
    EXPECT_EQ(bootloaderKindFromBoardId("zerbin-ip-kv2"), 0);
    EXPECT_EQ(bootloaderKindFromBoardId("ZERBIN-IP-RV2"), 2);
    EXPECT_EQ(bootloaderKindFromBoardId("Zerbin-IP-WX2"), 5);
    EXPECT_EQ(bootloaderKindFromBoardId("zerbin-ip-kx2"), -1);
    EXPECT_EQ(bootloaderBoardId(3), "zerbin-ip-rio");

    // A board id filling all 32 bytes has no NUL and ends at the field.
    const QByteArray full(32, 'A');
    const QByteArray frame = bootBoardAnswer(full);
    EXPECT_EQ(bootloaderBoardIdFromFrame(frame.constData(), frame.size()), QString(32, 'a'));

    const uint8_t mac[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    EXPECT_EQ(formatBootloaderMac(mac), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(nackReasonName(nackBADHWNAME), "nackBADHWNAME");
    EXPECT_EQ(nackReasonName(nackOTHER), "nackOTHER");
    EXPECT_EQ(nackReasonName(nackAPPMODE), "nackAPPMODE");
    // A reason outside the table is not mistaken for one inside it.
    EXPECT_EQ(nackReasonName(static_cast<NAckReason_t>(12)), "nackXXXX?");
    EXPECT_EQ(nackReasonName(static_cast<NAckReason_t>(0xFFFFFFFFu)), "nackXXXX?");
}

TEST(Firmware2xReplyTest, FieldsAndLimits)
{
    IdentitySpec record;
    record.version = 2;
    record.deviceType = 4;
    record.recordKind = 2;
    record.serial = 0x0102030405060708ull;
    record.name = QByteArray(60, 'N'); // longer than its field: must stop at the MAC
    record.major = 2, record.minor = 3, record.patch = 5;
    Firmware2xReply r;
    ASSERT_TRUE(Firmware2xReply::fromBytes(identityRecord(record), r));
    EXPECT_EQ(r.recordVersion, 2);
    EXPECT_EQ(r.deviceType, 4u);
    EXPECT_EQ(r.recordKind, 2u);
    EXPECT_EQ(r.serialNumber, 0x0102030405060708ull);
    EXPECT_EQ(r.name, QString(32, 'N'));
    EXPECT_EQ(r.fmwMajor, 2);
    EXPECT_EQ(r.fmwMinor, 3);
    EXPECT_EQ(r.fmwPatch, 5);
    EXPECT_TRUE(r.hasMac);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.mac), 6), QByteArray::fromHex("0a1b2c3d4e5f"));

    record.size = 111;
    ASSERT_TRUE(Firmware2xReply::fromBytes(identityRecord(record), r));
    EXPECT_FALSE(r.hasMac);
    EXPECT_EQ(r.raw.size(), 111);

    record.size = 200; // only the first 123 bytes are kept
    ASSERT_TRUE(Firmware2xReply::fromBytes(identityRecord(record), r));
    EXPECT_EQ(r.raw.size(), 123);

    record.size = 110;
    EXPECT_FALSE(Firmware2xReply::fromBytes(identityRecord(record), r));
    record.size = 123;
    record.magic = 0x00FFAA56u;
    EXPECT_FALSE(Firmware2xReply::fromBytes(identityRecord(record), r));
}
