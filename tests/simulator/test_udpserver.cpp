// The simulator's UDP server over loopback, datagram by datagram: discovery, connections, the
// request reassembly and its error counters, the reply cache, fragmentation, failures, idle and
// stale connections, and the exclusive bind.
#include "loopbacksimulator.h"
#include "protocol/recordbytes.h"
#include "simaxesfixture.h"

#include <QNetworkInterface>
#include <QThread>
#include <gtest/gtest.h>

using namespace simtest;
using namespace recbytes;

namespace {

QByteArray opcodeBytes(std::initializer_list<int> opcodes)
{
    QByteArray b;
    for (int op : opcodes)
        putU8(b, static_cast<uint8_t>(op));
    return b;
}

QByteArray repeated(int opcode, int times)
{
    return QByteArray(times, static_cast<char>(opcode));
}

struct Connected
{
    LoopbackSimulator sim;
    RawClient client{sim.port()};

    Connected()
    {
        client.send(smtConnect);
        const RawClient::Reply r = client.receive();
        EXPECT_TRUE(r.received);
        EXPECT_EQ(r.header.mId, srtOk);
    }
    uint32_t requestsReceived(uint32_t trId)
    {
        const RawClient::Reply r = client.request(trId, opcodeBytes({51}));
        return r.received && r.payload.size() == 9 ? u32(r.payload.constData() + 1) : 0xFFFFFFFFu;
    }
    QByteArray statistics()
    {
        client.send(smtStatistics);
        const RawClient::Reply r = client.receive();
        return r.received ? r.payload : QByteArray();
    }
};

} // namespace

TEST(SimulatorServer, AnswersDiscoveryWithItsDescriptor)
{
    LoopbackSimulator sim(zrbIPR);
    ASSERT_TRUE(sim.isRunning());
    RawClient client(sim.port());
    client.send(smtDiscover);
    const RawClient::Reply r = client.receive();
    ASSERT_TRUE(r.received);
    EXPECT_TRUE(r.headerCrcOk);
    EXPECT_TRUE(r.payloadCrcOk);
    EXPECT_EQ(r.header.mId, srtOk);
    EXPECT_EQ(r.header.trId, 0u);
    EXPECT_EQ(r.header.fragIdx, 0);
    EXPECT_EQ(r.header.fragCnt, 1);
    ASSERT_EQ(r.payload.size(), 48);
    EXPECT_EQ(r.payload.left(8), QByteArray(8, '\0'));
    EXPECT_EQ(u16(r.payload.constData() + 8), 0x3406);
    EXPECT_EQ(r.payload.mid(10, 6), QByteArray::fromHex("025a5242534d"));
    EXPECT_EQ(r.payload.mid(16, 16), QByteArray("ZRB").leftJustified(16, '\0'));
    EXPECT_EQ(r.payload.mid(32, 16), QByteArray("zerbin-ctrl").leftJustified(16, '\0'));
    // Discovery needs no connection, and leaves none behind.
    client.send(smtStatistics);
    EXPECT_TRUE(client.silentFor(150));
}

TEST(SimulatorServer, ConnectionsFollowTheProtocol)
{
    LoopbackSimulator sim;
    RawClient a(sim.port());
    RawClient b(sim.port());

    // Before connecting: statistics unanswered, disconnect refused, data dropped.
    a.send(smtStatistics);
    EXPECT_TRUE(a.silentFor(150));
    a.send(smtDisconnect);
    EXPECT_EQ(a.receive().header.mId, srtNotConnected);
    a.sendRequest(1, opcodeBytes({34}));
    EXPECT_TRUE(a.silentFor(150));

    a.send(smtConnect);
    RawClient::Reply r = a.receive();
    EXPECT_EQ(r.header.mId, srtOk);
    EXPECT_EQ(r.header.trId, 0u);
    EXPECT_TRUE(r.payload.isEmpty());
    a.send(smtConnect);
    EXPECT_EQ(a.receive().header.mId, srtAlreadyConnected);
    // One client at a time: a second endpoint is refused while the first is fresh.
    b.send(smtConnect);
    EXPECT_EQ(b.receive().header.mId, srtConnLimitExceeded);

    a.send(smtStatistics);
    r = a.receive();
    EXPECT_EQ(r.header.mId, srtOk);
    EXPECT_EQ(r.payload, QByteArray(10, '\0'));

    a.send(smtDisconnect);
    EXPECT_EQ(a.receive().header.mId, srtOk);
    a.send(smtDisconnect);
    EXPECT_EQ(a.receive().header.mId, srtNotConnected);
    b.send(smtConnect);
    EXPECT_EQ(b.receive().header.mId, srtOk);
    // Unknown message types are not answered.
    b.send(9);
    EXPECT_TRUE(b.silentFor(150));
}

TEST(SimulatorServer, RepeatedTransferIdsAreAnsweredFromTheCache)
{
    Connected c;
    // The first request must carry 1; 0 counts as a repetition of nothing: an empty reply.
    RawClient::Reply r = c.client.request(0, opcodeBytes({3}));
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.header.mId, srtReplyData);
    EXPECT_EQ(r.header.trId, 0u);
    EXPECT_TRUE(r.payload.isEmpty());

    EXPECT_EQ(c.requestsReceived(1), 1u);
    // The same id again: the same bytes, and the request is not executed a second time.
    r = c.client.request(1, opcodeBytes({51}));
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.header.trId, 1u);
    EXPECT_EQ(u32(r.payload.constData() + 1), 1u);
    EXPECT_EQ(c.requestsReceived(2), 2u);
    // An id neither expected nor the last one is dropped and counted.
    c.client.sendRequest(7, opcodeBytes({51}));
    EXPECT_TRUE(c.client.silentFor(150));
    EXPECT_EQ(u16(c.statistics().constData() + 0), 1);
    EXPECT_EQ(c.requestsReceived(3), 3u);
}

TEST(SimulatorServer, RepliesAreFragmentedAt1455Bytes)
{
    Connected c;
    int fragments = 0;
    // 7 x 195 + 85 + 2 + 3 = 1455: one datagram.
    RawClient::Reply r = c.client.request(1, repeated(80, 7) + opcodeBytes({1, 3, 27}), &fragments);
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.payload.size(), 1455);
    EXPECT_EQ(fragments, 1);
    // 7 x 195 + 85 + 2 + 4 = 1456: two, of 1455 and 1.
    c.client.sendRequest(2, repeated(80, 7) + opcodeBytes({1, 3, 56}));
    const RawClient::Reply f0 = c.client.receive();
    const RawClient::Reply f1 = c.client.receive();
    ASSERT_TRUE(f0.received && f1.received);
    EXPECT_EQ(f0.header.fragIdx, 0);
    EXPECT_EQ(f0.header.fragCnt, 2);
    EXPECT_EQ(f0.payload.size(), 1455);
    EXPECT_EQ(f1.header.fragIdx, 1);
    EXPECT_EQ(f1.payload.size(), 1);
    EXPECT_TRUE(f0.payloadCrcOk && f1.payloadCrcOk && f0.headerCrcOk && f1.headerCrcOk);
    EXPECT_EQ(f1.header.trId, 2u);
    // A larger reply: 2 x 1455 + 1075.
    r = c.client.request(3, repeated(80, 20) + opcodeBytes({1}), &fragments);
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.payload.size(), 20 * 195 + 85);
    EXPECT_EQ(fragments, 3);
    // An empty reply is still one datagram, with no payload.
    r = c.client.request(4, opcodeBytes({52}), &fragments);
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.header.mId, srtReplyData);
    EXPECT_EQ(r.header.dataPayloadSize, 0);
    EXPECT_EQ(fragments, 1);
}

TEST(SimulatorServer, FailedRequestsGetTheirStatus)
{
    Connected c;
    uint32_t trId = 1;
    for (int op : {0, 48, 49, 50, 68, 87, 255}) {
        const RawClient::Reply r = c.client.request(trId++, opcodeBytes({34, op}));
        ASSERT_TRUE(r.received) << op;
        EXPECT_EQ(r.header.mId, srtCmdNotRecognized) << op;
        EXPECT_TRUE(r.payload.isEmpty());
    }
    // Over 5120 reply bytes: 27 x 195.
    RawClient::Reply r = c.client.request(trId++, repeated(80, 27));
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.header.mId, srtRplBufferOverrun);
    // The failed transfer id still counts as used: the next one is expected.
    r = c.client.request(trId, opcodeBytes({12}));
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.header.mId, srtReplyData);
    EXPECT_EQ(u32(r.payload.constData() + 1), 199u);
}

TEST(SimulatorServer, MalformedDatagramsAreDroppedAndCounted)
{
    Connected c;
    // Shorter than a header; a broken header CRC.
    c.client.sendRaw(makeUdpServerDatagram(smtData, 1, 0, 1, opcodeBytes({34})).left(16));
    EXPECT_TRUE(c.client.silentFor(100));
    QByteArray broken = makeUdpServerDatagram(smtData, 1, 0, 1, opcodeBytes({34}));
    broken[10] = static_cast<char>(broken[10] ^ 0x01);
    c.client.sendRaw(broken);
    EXPECT_TRUE(c.client.silentFor(100));
    // Payload CRC and size faults are counted; so is a fragment out of order.
    QByteArray badPayload = makeUdpServerDatagram(smtData, 1, 0, 1, opcodeBytes({34}));
    badPayload[17] = 12;
    c.client.sendRaw(badPayload);
    QByteArray extra = makeUdpServerDatagram(smtData, 1, 0, 1, opcodeBytes({34})) + QByteArray(1, 0);
    c.client.sendRaw(extra);
    c.client.send(smtData, 1, 1, 2, opcodeBytes({34}));
    EXPECT_TRUE(c.client.silentFor(100));
    // A 17-byte data datagram is a request with an empty payload.
    c.client.send(smtData, 1, 0, 1);
    RawClient::Reply r = c.client.receive();
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.header.mId, srtReplyData);
    EXPECT_TRUE(r.payload.isEmpty());
    // A request larger than the 4096-byte receive buffer fails on its third fragment and is
    // never executed.
    QByteArray big = repeated(52, 4200);
    c.client.sendRequest(2, big);
    EXPECT_TRUE(c.client.silentFor(150));
    const QByteArray stats = c.statistics();
    ASSERT_EQ(stats.size(), 10);
    EXPECT_EQ(u16(stats.constData() + 0), 0); // transfer-id errors
    EXPECT_EQ(u16(stats.constData() + 2), 1); // payload CRC
    EXPECT_EQ(u16(stats.constData() + 4), 1); // payload size
    EXPECT_EQ(u16(stats.constData() + 6), 1); // out of order
    EXPECT_EQ(u16(stats.constData() + 8), 1); // receive buffer overrun
    // Transfer id 2 was never run: it is still the one expected.
    r = c.client.request(2, opcodeBytes({51}));
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.payload.size(), 9);
}

TEST(SimulatorServer, MultiFragmentRequestsAreReassembled)
{
    Connected c;
    QByteArray points;
    putU8(points, 11);
    putU32(points, 20);
    for (int i = 0; i < 20; ++i) {
        putU32(points, 0);
        putU16(points, 0);
        putU16(points, static_cast<uint16_t>(i));
        for (int a = 0; a < 12; ++a)
            putF64(points, 0.0);
    }
    ASSERT_GT(points.size(), 1455);
    // The buffer poll behind the points runs in the same request: with 20 points queued the
    // single-precision lead gives 180 free places.
    const RawClient::Reply r = c.client.request(1, points + opcodeBytes({12}));
    ASSERT_TRUE(r.received);
    ASSERT_EQ(r.payload.size(), 12);
    EXPECT_EQ(u32(r.payload.constData() + 1), 180u);
}

TEST(SimulatorServer, StaleAndIdleConnectionsGiveWay)
{
    LoopbackSimulator sim;
    sim.inSimulatorThread([&] { sim.server()->setIdleTimeouts(60000, 100); });
    RawClient a(sim.port());
    RawClient b(sim.port());
    a.send(smtConnect);
    ASSERT_EQ(a.receive().header.mId, srtOk);
    QThread::msleep(200);
    // A connect from the same host replaces the connection that has been silent.
    b.send(smtConnect);
    ASSERT_EQ(b.receive().header.mId, srtOk);
    a.sendRequest(1, opcodeBytes({34}));
    EXPECT_TRUE(a.silentFor(150));
    // A connection in use is not replaced. Its silence is now given far more time than a busy
    // machine can put between its request and the next connect, which would make it stale.
    sim.inSimulatorThread([&] { sim.server()->setIdleTimeouts(60000, 60000); });
    ASSERT_TRUE(b.request(1, opcodeBytes({34})).received);
    a.send(smtConnect);
    EXPECT_EQ(a.receive().header.mId, srtConnLimitExceeded);

    // An idle connection expires after its time.
    sim.inSimulatorThread([&] { sim.server()->setIdleTimeouts(150, 60000); });
    QThread::msleep(250);
    a.send(smtConnect);
    EXPECT_EQ(a.receive().header.mId, srtOk);
    b.send(smtStatistics);
    EXPECT_TRUE(b.silentFor(150));
}

TEST(SimulatorServer, ASecondServerOnTheSamePortFailsWithAWarning)
{
    LoopbackSimulator first;
    ASSERT_TRUE(first.isRunning());
    LogCapture log;
    LoopbackSimulator second(zrbIPK, first.port());
    EXPECT_TRUE(second.simulator()->isBuilt());
    EXPECT_EQ(second.port(), 0);
    EXPECT_EQ(log.count("could not bind"), 1);
    // The first one still answers.
    RawClient client(first.port());
    client.send(smtDiscover);
    EXPECT_TRUE(client.receive().received);
    // Once the first has closed its socket, the port can be bound again.
    const quint16 port = first.port();
    first.stop();
    LoopbackSimulator third(zrbIPK, port);
    EXPECT_TRUE(third.isRunning());
    EXPECT_EQ(third.port(), port);
}

TEST(SimulatorServer, ServesOnlyThisComputer)
{
    ZerbinUdpServer server(nullptr, 0, 4096, 5120);
    EXPECT_TRUE(server.isAcceptedSender(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(server.isAcceptedSender(QHostAddress(QStringLiteral("127.3.4.5"))));
    EXPECT_TRUE(server.isAcceptedSender(QHostAddress(QStringLiteral("::1"))));
    EXPECT_TRUE(server.isAcceptedSender(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))));
    for (const QHostAddress &own : QNetworkInterface::allAddresses())
        EXPECT_TRUE(server.isAcceptedSender(own)) << qPrintable(own.toString());
    // Documentation ranges, never this computer's.
    EXPECT_FALSE(server.isAcceptedSender(QHostAddress(QStringLiteral("192.0.2.55"))));
    EXPECT_FALSE(server.isAcceptedSender(QHostAddress(QStringLiteral("::ffff:198.51.100.7"))));
    EXPECT_FALSE(server.isAcceptedSender(QHostAddress(QStringLiteral("2001:db8::1"))));
}
