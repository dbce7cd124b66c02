/*
 * Runs a LogReceiver against fake controllers over real UDP sockets on loopback addresses. The
 * fixture finds one port number, which the controllers bind at their own addresses and the
 * receiver is given as its target. Discovery creates the hosts, a start makes a controller stream,
 * and incoming messages are matched to a host by their sender. Expected answers are awaited with a
 * generous limit, while checks that nothing more comes wait a short fixed time. Message storage
 * and the width of text fields are tested without a socket.
 */
#include "bootloader/fakeudppeer.h"
#include "link/devicelog.h"
#include "link/fakelogsource.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace testpeer;

namespace {

class DeviceLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        probe = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        ASSERT_TRUE(probe->isBound());
        port = probe->port();
    }
    std::unique_ptr<FakeUdpPeer> probe;
    quint16 port = 0;
};

} // namespace

TEST_F(DeviceLogTest, DiscoverStartStreamStop)
{
    FakeLogSource source("127.0.0.2", port, "IP-K controller");
    ASSERT_TRUE(source.peer.isBound());
    LogReceiver receiver(port);
    receiver.setDiscoverAddresses({QHostAddress("127.0.0.2")});
    QSignalSpy discovered(&receiver, &LogReceiver::deviceDiscovered_SIG);
    QSignalSpy messages(&receiver, &LogReceiver::logMessageReceived_SIG);

    receiver.stopLogReceive_SLOT(); // nothing started: nothing sent
    receiver.discover_SLOT();
    ASSERT_TRUE(discovered.wait(AnswerWaitMs));
    const auto *device = discovered.first().at(0).value<const LogDeviceDescriptor *>();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->address, QHostAddress("127.0.0.2"));
    EXPECT_EQ(device->name, "IP-K controller");
    EXPECT_EQ(device->serialNumber, 123456789012ull);
    EXPECT_EQ(device->macText(), "0a:1b:2c:3d:4e:5f");

    receiver.startLogReceive_SLOT(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(testutil::waitUntil([&] { return messages.size() == 3; }, AnswerWaitMs));
    // The message signal carries the very pointer that discovery announced, so a message is
    // assigned to the existing host and creates no new one.
    EXPECT_EQ(messages.at(0).at(0).value<const LogDeviceDescriptor *>(), device);
    const LogMsg second = messages.at(1).at(1).value<LogMsg>();
    // Message i = 1 of the source: time 1000 + 1, type 1 % 3 = 1.
    EXPECT_EQ(second.timeMs, 1001u);
    EXPECT_EQ(second.type, 1);
    EXPECT_EQ(second.functionText(), "motion_task");
    EXPECT_EQ(second.messageText(), "message 1");

    QList<LogMsg> stored;
    ASSERT_TRUE(receiver.getHostMessages(QHostAddress("127.0.0.2"), stored));
    EXPECT_EQ(stored.size(), 3);
    EXPECT_FALSE(receiver.getHostMessages(QHostAddress("127.0.0.3"), stored));
    receiver.clearHostMessages(QHostAddress("127.0.0.2"));
    // A cleared host is still known, so the call returns true with an empty list, unlike the false
    // for an address that was never discovered.
    ASSERT_TRUE(receiver.getHostMessages(QHostAddress("127.0.0.2"), stored));
    EXPECT_TRUE(stored.isEmpty());

    receiver.stopLogReceive_SLOT();
    ASSERT_TRUE(testutil::waitUntil([&] { return source.peer.receivedCount() == 3; }, AnswerWaitMs));
    // The exact list also proves that the early stop sent nothing; it would stand first here.
    EXPECT_EQ(source.texts(), QStringList({"LogDiscover", "LogStart", "LogStop"}));
    EXPECT_TRUE(receiver.streamingAddress().isNull());

    receiver.cleanup_SLOT();
    EXPECT_EQ(receiver.hostCount(), 0);
}

TEST_F(DeviceLogTest, StopReachesOnlyTheLastStartedController)
{
    FakeLogSource a("127.0.0.2", port, "a", 0);
    FakeLogSource b("127.0.0.3", port, "b", 0);
    LogReceiver receiver(port);
    // A start needs no discovery before it. The second start sends no stop to the first
    // controller, and after one stop there is no stream left for the second stop to end.
    receiver.startLogReceive_SLOT(QHostAddress("127.0.0.2"));
    receiver.startLogReceive_SLOT(QHostAddress("127.0.0.3"));
    receiver.stopLogReceive_SLOT();
    receiver.stopLogReceive_SLOT();
    ASSERT_TRUE(testutil::waitUntil([&] { return b.peer.receivedCount() == 2; }, AnswerWaitMs));
    // The count of 2 can be reached before a stray third datagram arrives; the pause gives it time
    // to show up.
    QTest::qWait(30);
    EXPECT_EQ(a.texts(), QStringList({"LogStart"}));
    EXPECT_EQ(b.texts(), QStringList({"LogStart", "LogStop"}));
}

TEST_F(DeviceLogTest, MalformedDatagramsAreIgnored)
{
    QList<QByteArray> junk;
    QByteArray shortMessage = logDatagram(1, 0, "f", "short");
    shortMessage.chop(1); // 172 bytes
    QByteArray shortDiscover = discoverAnswer("x", 1, QByteArray(6, '\1'));
    shortDiscover.chop(1); // 37 bytes
    QByteArray wrongMagic = logDatagram(1, 0, "f", "magic");
    wrongMagic[0] = static_cast<char>(wrongMagic[0] ^ 1);
    QByteArray otherKind = logDatagram(1, 0, "f", "kind");
    // Byte 4 is the low byte of the kind, which becomes 2, neither a discover answer nor a
    // message. The last two entries below are an empty datagram and one a byte shorter than the
    // head.
    otherKind[4] = 2;
    junk << shortMessage << shortDiscover << wrongMagic << otherKind << QByteArray() << head(1).left(7);
    QRandomGenerator seeded(0x4b657374u); // fixed seed: a failure replays
    auto *rng = &seeded;
    for (int i = 0; i < 20; ++i) {
        // Sizes run from 0 to 199, so a random datagram may well have a valid length; it is then
        // the head that has to give it away.
        QByteArray r(rng->bounded(0, 200), '\0');
        for (int k = 0; k < r.size(); ++k)
            r[k] = static_cast<char>(rng->bounded(256));
        junk << r;
    }
    // A valid head with a body cut short of its kind's size.
    for (int i = 0; i < 10; ++i) {
        // bounded() excludes its upper limit, so the size lies between the bare 8-byte head and
        // one byte less than a full datagram of that kind.
        const quint32 kind = static_cast<quint32>(rng->bounded(2));
        const int size
                = rng->bounded(8, kind == 0 ? LogReceiver::kDiscoverAnswerSize : LogReceiver::kMessageDatagramSize);
        QByteArray r = head(kind) + QByteArray(size - 8, '\x41');
        junk << r;
    }
    // The junk precedes the two good messages in the reply, so once both have arrived the receiver
    // has been through the junk too.
    FakeLogSource source("127.0.0.2", port, "ctrl", 2, junk);
    // Same address, another port: a well-formed message from it must be ignored.
    FakeUdpPeer otherPort(QHostAddress("127.0.0.2"), 0);

    LogReceiver receiver(port);
    receiver.setDiscoverAddresses({QHostAddress("127.0.0.2")});
    QSignalSpy discovered(&receiver, &LogReceiver::deviceDiscovered_SIG);
    QSignalSpy messages(&receiver, &LogReceiver::logMessageReceived_SIG);
    receiver.discover_SLOT();
    ASSERT_TRUE(discovered.wait(AnswerWaitMs));
    receiver.startLogReceive_SLOT(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(testutil::waitUntil([&] { return messages.size() >= 2; }, AnswerWaitMs));
    // The receiver's own port is known only from the datagrams it sent, so it is read from the
    // first request the source recorded.
    const quint16 receiverPort = source.peer.received().first().fromPort;
    otherPort.sendTo(logDatagram(9, 2, "g", "wrong port"), QHostAddress("127.0.0.1"), receiverPort);
    otherPort.sendTo(discoverAnswer("intruder", 5, QByteArray(6, '\2')), QHostAddress("127.0.0.1"), receiverPort);
    QTest::qWait(100);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(discovered.size(), 1);
    EXPECT_EQ(receiver.hostCount(), 1);
    // 6 handmade, 20 random and 10 shortened datagrams plus the two from the wrong port make 38.
    // Each is counted once, the empty one included.
    EXPECT_EQ(receiver.droppedDatagramCount(), static_cast<quint32>(junk.size() + 2));
}

TEST_F(DeviceLogTest, TwoAnswersMakeTwoHostsAndMessagesGoToTheFirst)
{
    FakeLogSource source("127.0.0.2", port, "twice", 2);
    LogReceiver receiver(port);
    // Listing the address twice sends two requests and brings two answers, hence two hosts with
    // equal addresses. Messages carry nothing to tell them apart, so the first host gets them all.
    receiver.setDiscoverAddresses({QHostAddress("127.0.0.2"), QHostAddress("127.0.0.2")});
    QSignalSpy discovered(&receiver, &LogReceiver::deviceDiscovered_SIG);
    QSignalSpy messages(&receiver, &LogReceiver::logMessageReceived_SIG);
    receiver.discover_SLOT();
    ASSERT_TRUE(testutil::waitUntil([&] { return discovered.size() == 2; }, AnswerWaitMs));
    EXPECT_EQ(receiver.hostCount(), 2);
    const auto *first = discovered.at(0).at(0).value<const LogDeviceDescriptor *>();
    receiver.startLogReceive_SLOT(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(testutil::waitUntil([&] { return messages.size() == 2; }, AnswerWaitMs));
    for (const auto &args : messages)
        EXPECT_EQ(args.at(0).value<const LogDeviceDescriptor *>(), first);

    // A new discover that the controller no longer answers drops its later messages.
    source.peer.setHandler([](const Datagram &) { return QList<QByteArray>(); });
    receiver.discover_SLOT();
    // The hosts go as soon as discover is called, before any answer could come. The late message
    // has the right address and port but finds no host.
    EXPECT_EQ(receiver.hostCount(), 0);
    source.peer.sendTo(logDatagram(5, 0, "f", "late"), QHostAddress("127.0.0.1"),
                       source.peer.received().first().fromPort);
    QTest::qWait(50);
    EXPECT_EQ(messages.size(), 2);
}

TEST(LoggingHostTest, KeepsTheNewest25000Messages)
{
    LogDeviceDescriptor descriptor;
    descriptor.address = QHostAddress("127.0.0.2");
    LoggingHost host(descriptor);
    LogMsg m;
    for (quint32 i = 1; i <= 25001; ++i) {
        m.timeMs = i;
        host.addMessage(m);
    }
    ASSERT_EQ(host.messages().size(), 25000);
    // With 25001 messages numbered from 1, only number 1 is pushed out.
    EXPECT_EQ(host.messages().first().timeMs, 2u);
    EXPECT_EQ(host.messages().last().timeMs, 25001u);
}

TEST(LogTextsTest, FieldsEndAtTheirWidth)
{
    LogMsg m;
    // Filling the whole field leaves no terminating zero, so the field width alone must end the
    // text.
    std::memset(m.function, 'f', sizeof(m.function));
    std::memset(m.message, 'm', sizeof(m.message));
    EXPECT_EQ(m.functionText(), QString(32, 'f')); // never runs into the message field
    EXPECT_EQ(m.messageText(), QString(128, 'm'));
}

TEST_F(DeviceLogTest, SixteenCharacterNameStopsAtItsField)
{
    FakeUdpPeer source(QHostAddress("127.0.0.2"), port, [](const Datagram &) {
        // The serial number follows the name directly and contains no zero byte, so reading past
        // the sixteenth character would add visible letters to the name.
        return QList<QByteArray>{discoverAnswer("ABCDEFGHIJKLMNOP", 0x4142434445464748ull, QByteArray(6, '\0'))};
    });
    LogReceiver receiver(port);
    receiver.setDiscoverAddresses({QHostAddress("127.0.0.2")});
    QSignalSpy discovered(&receiver, &LogReceiver::deviceDiscovered_SIG);
    receiver.discover_SLOT();
    ASSERT_TRUE(discovered.wait(AnswerWaitMs));
    EXPECT_EQ(discovered.first().at(0).value<const LogDeviceDescriptor *>()->name, "ABCDEFGHIJKLMNOP");
}
