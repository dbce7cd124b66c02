/*
 * Runs Firmware2xDiscover against fake controllers on loopback addresses and checks what it sends,
 * keeps, drops and describes. The fixture binds a first socket to learn a free port, and the fake
 * peers then use that port on other 127.0.0.x addresses, which the settings list as targets. Tests
 * add their peers before they build the discoverer from those settings, run discover(), and then
 * read both its device list and the datagrams the peers recorded.
 */
#include "bootloader/fakeudppeer.h"
#include "link/oldfirmware.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTest>
#include <memory>

using namespace testpeer;

namespace {

class OldFirmwareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port. The probe keeps an address that the peers in
        // the tests don't use, so they can bind the same port number beside it.
        probe = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        ASSERT_TRUE(probe->isBound());
        settings.port = probe->port();
        settings.waitMs = 300;
        settings.useFixedAddresses = true;
    }

    // A controller that answers "ConnDvr\n" with the given datagrams.
    FakeUdpPeer &add(const QString &address, QList<QByteArray> answers)
    {
        // The vector holds pointers, so the reference returned below stays valid when a later
        // add() makes the vector grow.
        peers.push_back(
                std::make_unique<FakeUdpPeer>(QHostAddress(address), settings.port, [answers](const Datagram &d) {
                    return d.data == "ConnDvr\n" ? answers : QList<QByteArray>();
                }));
        EXPECT_TRUE(peers.back()->isBound());
        settings.addresses << QHostAddress(address);
        return *peers.back();
    }

    static int disconnects(const FakeUdpPeer &peer)
    {
        return peer.countReceived([](const QByteArray &d) { return d == "Disconnect"; });
    }

    Firmware2xDiscoverSettings settings;
    std::unique_ptr<FakeUdpPeer> probe;
    std::vector<std::unique_ptr<FakeUdpPeer>> peers;
};

} // namespace

TEST_F(OldFirmwareTest, NothingFoundWithoutAnswers)
{
    FakeUdpPeer &quiet = add("127.0.0.2", {});
    Firmware2xDiscover discover(settings);
    discover.discover();
    EXPECT_TRUE(discover.getDevices().isEmpty());
    // The request may still be on its way when discover() returns, so the test waits for it, then
    // 30 ms more so that a second datagram would spoil the exact count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet.receivedCount() >= 1; }, AnswerWaitMs));
    QTest::qWait(30);
    ASSERT_EQ(quiet.receivedCount(), 1);
    EXPECT_EQ(quiet.received().first().data, QByteArray("ConnDvr\n"));
}

TEST_F(OldFirmwareTest, AnswersAreStoredDisconnectedAndDescribed)
{
    IdentitySpec v2;
    v2.deviceType = 5;
    v2.serial = 31337;
    v2.major = 2, v2.minor = 3, v2.patch = 5;
    IdentitySpec minimal = v2; // 111 bytes: just long enough
    minimal.size = 111;
    minimal.serial = 4;
    IdentitySpec tooShort = v2;
    tooShort.size = 110;
    IdentitySpec v3 = v2;
    v3.major = 3;
    IdentitySpec unknownType = v2;
    unknownType.deviceType = 9;
    IdentitySpec badMagic = v2;
    badMagic.magic = 0x12345678;

    QList<QByteArray> junk;
    QRandomGenerator seeded(0x4b657374u); // fixed seed: a failure replays
    auto *rng = &seeded;
    for (int i = 0; i < 10; ++i) {
        // Lengths run from 0 to 139 bytes, on both sides of the 111-byte limit.
        QByteArray r(rng->bounded(0, 140), '\0');
        for (int k = 0; k < r.size(); ++k)
            r[k] = static_cast<char>(rng->bounded(256));
        junk << r;
    }

    FakeUdpPeer &a = add("127.0.0.2", {identityRecord(v2)});
    // The short answer comes first: dropping it must not keep out the good one from the same
    // address. Serial 4 later shows which was stored.
    FakeUdpPeer &b = add("127.0.0.3", {identityRecord(tooShort), identityRecord(minimal)});
    FakeUdpPeer &c = add("127.0.0.4", {identityRecord(v3)});
    FakeUdpPeer &d = add("127.0.0.5", {identityRecord(unknownType), identityRecord(unknownType)});
    FakeUdpPeer &e = add("127.0.0.6", junk + QList<QByteArray>{identityRecord(badMagic)});

    Firmware2xDiscover discover(settings);
    discover.discover();
    ASSERT_TRUE(testutil::waitUntil([&] { return disconnects(d) == 2; }, AnswerWaitMs));
    QTest::qWait(30);
    EXPECT_EQ(disconnects(a), 1);
    EXPECT_EQ(disconnects(b), 1); // only the 111-byte answer was stored
    EXPECT_EQ(disconnects(c), 1); // stored, though not listed
    EXPECT_EQ(disconnects(d), 2); // answered twice
    EXPECT_EQ(disconnects(e), 0);

    EXPECT_EQ(discover.droppedDatagramCount(), static_cast<quint32>(junk.size() + 2)); // + short, bad magic
    const QList<ZerbinDescriptor> devices = discover.getDevices();
    QMap<QString, ZerbinDescriptor> byAddress;
    for (const auto &dev : devices)
        byAddress.insert(dev.address.toString(), dev);
    EXPECT_EQ(devices.size(), 4);
    EXPECT_EQ(byAddress.keys(), QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.5"}));

    const ZerbinDescriptor &x = byAddress["127.0.0.2"];
    EXPECT_EQ(x.serialNumber, 31337u);
    // Version 2.3.5 reads as 0x2305: one hex digit each for 2 and 3, then 05 in the low byte.
    EXPECT_EQ(x.fmwVersion, 0x2305);
    EXPECT_EQ(x.name, "Zerbin/IP-WX2");
    EXPECT_EQ(x._details.modelText(), "Zerbin/IP-WX2");
    EXPECT_EQ(x.serverName, "zerbin-ctrl");
    EXPECT_EQ(x.macText(), "00:00:00:00:00:00");
    EXPECT_FALSE(x.invalid);
    EXPECT_FALSE(x.inBootloader);
    EXPECT_FALSE(x.oldStyle);
    EXPECT_EQ(byAddress["127.0.0.3"].serialNumber, 4u);
    EXPECT_TRUE(byAddress["127.0.0.5"].name.isEmpty());
    EXPECT_TRUE(byAddress["127.0.0.5"]._details.modelText().isEmpty());
}

TEST(OldFirmwareModels, TableAndOutside)
{
    EXPECT_EQ(Firmware2xDiscover::modelText(0), "Zerbin/IP-K");
    EXPECT_EQ(Firmware2xDiscover::modelText(3), "Zerbin/IP-RIO");
    EXPECT_EQ(Firmware2xDiscover::modelText(7), "Zerbin/IP-RX2");
    // Type 8 is the first past the table's end; the largest unsigned value must not turn into a
    // small or negative index.
    EXPECT_EQ(Firmware2xDiscover::modelText(8), "");
    EXPECT_EQ(Firmware2xDiscover::modelText(0xFFFFFFFFu), "");
}
