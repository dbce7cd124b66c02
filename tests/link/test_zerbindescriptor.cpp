#include "link/udpserverhdr.h"
#include "link/zerbindescriptor.h"

#include <gtest/gtest.h>

TEST(ZerbinDescriptor, DefaultsAndTextForms)
{
    ZerbinDescriptor d;
    EXPECT_TRUE(d.address.isNull());
    EXPECT_TRUE(d.invalid);
    EXPECT_FALSE(d.inBootloader);
    EXPECT_FALSE(d.oldStyle);
    EXPECT_EQ(d.fmwVersion, 0);
    EXPECT_EQ(d.serialNumberText(), "NOT-SET");

    d.serialNumber = 42;
    EXPECT_EQ(d.serialNumberText(), "00000000042");
    d.mac = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    EXPECT_EQ(d.macText(), "0A:1B:2C:3D:4E:5F");
    d.fmwVersion = 0x3406;
    EXPECT_EQ(d.fmwVersionText(), "3.406");
    EXPECT_EQ(UdpServerDescriptor::fmwVersionText(0x2A0C), "2.1012");
}

TEST(ZerbinDescriptor, IdentityIsTheAddressAlone)
{
    ZerbinDescriptor a, b;
    a.address = b.address = QHostAddress("127.0.0.1");
    a.serialNumber = 1;
    b.serialNumber = 2;
    EXPECT_TRUE(a == b);
    b.address = QHostAddress("127.0.0.2");
    EXPECT_TRUE(a != b);
}

TEST(ZerbinDescriptor, CopyKeepsEveryField)
{
    ZerbinDescriptor a;
    a.address = QHostAddress("127.0.0.3");
    a.name = "ctl";
    a.serverName = "srv";
    a._details.motionKitsCount = 6;
    a._details.setModelText("Zerbin/IP-K");
    a.features.backlash = 1;
    a.invalid = false;
    a.oldStyle = true;
    ZerbinDescriptor b;
    b = a;
    EXPECT_EQ(b.name, "ctl");
    EXPECT_EQ(b.serverName, "srv");
    EXPECT_EQ(b._details.motionKitsCount, 6);
    EXPECT_EQ(b._details.modelText(), "Zerbin/IP-K");
    EXPECT_EQ(b.features.backlash, 1);
    EXPECT_FALSE(b.invalid);
    EXPECT_TRUE(b.oldStyle);
}

TEST(ZerbinDescriptor, DetailsAndFeaturesLayout)
{
    // Offsets of the named fields inside the carried blocks.
    QByteArray details(100, '\0');
    details[33] = 3; // motionKitsCount
    details[34] = 2; // modulesCount
    details[28] = char(0x23);
    details[29] = 0x01;                         // fpgaVersion 0x0123
    const char model[] = "ABCDEFGHIJKLMNOPQRS"; // longer than the 16-byte field
    details.replace(36, 16, model, 16);
    details[52] = 'c';
    details[81] = 9;
    details[90] = 7; // beyond 82: cut
    ZerbinDescriptor d;
    d.setDetailsBytes(details.constData(), details.size());
    EXPECT_EQ(d._details.motionKitsCount, 3);
    EXPECT_EQ(d._details.modulesCount, 2);
    EXPECT_EQ(d._details.fpgaVersion, 0x0123);
    EXPECT_EQ(d._details.fpgaVersionText(), "18.3");
    EXPECT_EQ(d._details.modelText(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(d._details.cpuModelText(), "c");
    EXPECT_EQ(d._details.reserved69[12], 9);

    QByteArray features(4, '\0');
    features[3] = 1;
    d.features.pidTuning = 1;
    d.setFeaturesBytes(features.constData(), features.size());
    EXPECT_EQ(d.features.homeToIndex, 1);
    EXPECT_EQ(d.features.pidTuning, 0); // bytes beyond the given block are zero
}

TEST(ZerbinDescriptor, AnswerRecord)
{
    QByteArray rec(64, '\0');
    rec[0] = 42;
    rec[8] = 0x06;
    rec[9] = 0x34;
    for (int i = 0; i < 6; ++i)
        rec[10 + i] = char(0xA0 + i);
    memcpy(rec.data() + 16, "0123456789ABCDEF", 16); // no NUL: 16 characters
    memcpy(rec.data() + 32, "srv", 3);
    rec[48] = 'x';
    UdpServerDescriptor s;
    EXPECT_FALSE(s.fromAnswerRecord(rec.left(47), QHostAddress("127.0.0.1")));
    ASSERT_TRUE(s.fromAnswerRecord(rec, QHostAddress("127.0.0.1")));
    EXPECT_EQ(s.serialNumber, 42u);
    EXPECT_EQ(s.fmwVersion, 0x3406);
    EXPECT_EQ(s.macText(), "A0:A1:A2:A3:A4:A5");
    EXPECT_EQ(s.name, "0123456789ABCDEF");
    EXPECT_EQ(s.serverName, "srv");
}

TEST(UdpServerHdr, WireLayout)
{
    // A connect message: type 1, transfer id 0, fragment 0 of 1, no payload.
    const QByteArray dg = makeUdpServerDatagram(smtConnect, 0, 0, 1);
    ASSERT_EQ(dg.size(), 17);
    const QByteArray expectedNoCrc = QByteArray::fromHex("01"
                                                         "00000000"
                                                         "00"
                                                         "01"
                                                         "0000"
                                                         "00000000"
                                                         "00000000");
    EXPECT_EQ(crc32(expectedNoCrc), uint32_t(uint8_t(dg[9]) | uint8_t(dg[10]) << 8 | uint8_t(dg[11]) << 16
                                             | uint32_t(uint8_t(dg[12])) << 24));
    QByteArray withoutCrc = dg;
    withoutCrc.replace(9, 4, QByteArray(4, '\0'));
    EXPECT_EQ(withoutCrc, expectedNoCrc);

    // A data message with payload: little-endian fields and the payload CRC.
    const QByteArray payload("\x02\x0c", 2);
    const QByteArray d2 = makeUdpServerDatagram(smtData, 0x01020304, 1, 2, payload);
    UdpServerHdr h;
    ASSERT_TRUE(h.fromBytes(d2));
    EXPECT_EQ(QByteArray(d2.constData() + 1, 4), QByteArray::fromHex("04030201"));
    EXPECT_EQ(h.fragIdx, 1);
    EXPECT_EQ(h.fragCnt, 2);
    EXPECT_EQ(h.dataPayloadSize, 2);
    EXPECT_EQ(h.dataCrc, crc32(payload));
    EXPECT_EQ(d2.mid(17), payload);
}
