/*
 * Runs the controller search against fake UDP peers on loopback addresses and checks which
 * controllers are listed and with what data. Builder functions make raw answer payloads, handler
 * factories turn behaviour structs into per-datagram replies, and the fixture binds those fakes to
 * ports that the clients under test then query. Timing is kept out of the results by holds: each
 * search stage is paused until the named fakes have handled a given running total of datagrams.
 * Holds therefore have to be set after the fakes exist and before the search starts, and they are
 * cleared after each fixture test. The first tests need no network and call the descriptor readers
 * and the model lookup directly.
 */
#include "bootloader/fakeudppeer.h"
#include "link/discovery.h"
#include "link/discoveryhold.h"
#include "support/holdgate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <memory>

using namespace testpeer;
using testutil::HoldGate;

namespace {

// Lays out a discovery record: serial in bytes 0-7 and firmware version in 8-9, both
// little-endian, MAC in 10-15, name in 16-31, server name in 32-47. The mac must have at least 6
// bytes, because a shorter one would shrink the array and shift the fields after it.
QByteArray answerRecord(quint64 serial, quint16 fmw, const QByteArray &mac, const QByteArray &name,
                        const QByteArray &serverName, int size = 48)
{
    // The buffer starts with at least 48 bytes so that the fixed offsets can be written even when
    // a shorter record is wanted. The cut comes last.
    QByteArray r(qMax(size, 48), '\0');
    auto *p = reinterpret_cast<uchar *>(r.data());
    qToLittleEndian<quint64>(serial, p);
    qToLittleEndian<quint16>(fmw, p + 8);
    r.replace(10, 6, mac.left(6));
    // Replaces as many bytes as it inserts, so the offsets stay put. A short name leaves zeros
    // behind it, and one of 16 characters fills the field with no terminator.
    r.replace(16, qMin(16, name.size()), name.left(16));
    r.replace(32, qMin(16, serverName.size()), serverName.left(16));
    // Filler that is not zero: a reader running past the server name would pick up a visible 'Z'.
    for (int i = 48; i < r.size(); ++i)
        r[i] = 'Z';
    // Matters only for sizes under 48: 47 gives a record that lacks just its last byte.
    r.truncate(size);
    return r;
}

// Byte i is seed + 3 * i + 1, cut to 8 bits, so a field copied from the wrong offset shows up. For
// example, patterned(4, 100) is 101, 104, 107, 110. A byte depends only on its index and the seed,
// so a shorter pattern is a prefix of a longer one.
QByteArray patterned(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(seed + i * 3 + 1);
    return b;
}

// Builds a 9-byte head (record type 29 and two little-endian 32-bit lengths) and the data after
// it. With actualTail left negative the data matches the lengths. With zero or more, exactly that
// many bytes follow whatever the lengths claim, which is how the malformed replies are made.
QByteArray newStyleReply(quint32 detailsLength, quint32 featuresLength, int actualTail = -1)
{
    QByteArray r(9, '\0');
    r[0] = 29;
    qToLittleEndian<quint32>(detailsLength, reinterpret_cast<uchar *>(r.data()) + 1);
    qToLittleEndian<quint32>(featuresLength, reinterpret_cast<uchar *>(r.data()) + 5);
    // Returns before the claimed lengths are used as sizes, so a huge length can be written in the
    // head without being allocated.
    if (actualTail >= 0)
        return r + patterned(actualTail, 0);
    return r + patterned(static_cast<int>(detailsLength), 0) + patterned(static_cast<int>(featuresLength), 100);
}

// The accepted form is 85 bytes: 1 for the record type, 69 of details and 15 of features. Other
// sizes and record types serve as replies to be rejected.
QByteArray oldStyleReply(int size = 85, char record = 1)
{
    QByteArray r = patterned(size, 50);
    // An empty array has no first byte to overwrite.
    if (size > 0)
        r[0] = record;
    return r;
}

// How a controller with current firmware answers on the link port.
struct LinkBehaviour
{
    QByteArray record;         // discovery answer payload; empty: no answer
    bool knowsNewQuery = true; // false: opcode 87 gets srtCmdNotRecognized
    QByteArray newReply;
    QByteArray oldReply;
    // Discovery accepts srtOk. Another type makes a well-formed record that must still be ignored.
    uint8_t discoverReplyType = srtOk;
    int newAnswersSpoilt = 0; // the first answers to opcode 87 arrive with a broken header
};

// The descriptor queries a fake controller was asked.
struct QueryCounts
{
    // Atomic because the handler counts on the fake's thread while the test reads the totals on
    // its own.
    std::atomic<int> newQueries{0};
    std::atomic<int> oldQueries{0};
};

// The behaviour is copied into the handler, so the caller's struct may change or go away
// afterwards. The counters are shared, so a test that passes its own can read them after the
// exchange.
FakeUdpPeer::Handler linkHandler(const LinkBehaviour &b, std::shared_ptr<QueryCounts> counts = nullptr)
{
    // Gives the handler something to count into when the caller does not care, which spares it a
    // null check on each query.
    if (!counts)
        counts = std::make_shared<QueryCounts>();
    return [b, counts](const Datagram &d) -> QList<QByteArray> {
        UdpServerHdr h;
        if (!h.fromBytes(d.data))
            return {};
        const QByteArray payload = d.data.mid(UdpServerHdr::Size);
        switch (h.mId) {
        case smtDiscover:
            if (b.record.isEmpty())
                return {};
            // A discovery answer carries transaction id 0, while the descriptor answers below echo
            // the id of the request.
            return {makeUdpServerDatagram(b.discoverReplyType, 0, 0, 1, b.record)};
        case smtConnect:
            return {makeUdpServerDatagram(srtOk, 0, 0, 1)};
        case smtData:
            // The payload must be exactly one byte, the opcode. Anything longer gets no answer.
            if (payload == QByteArray(1, 87)) {
                QByteArray answer = b.knowsNewQuery ? makeUdpServerDatagram(srtReplyData, h.trId, 0, 1, b.newReply)
                                                    : makeUdpServerDatagram(srtCmdNotRecognized, h.trId, 0, 1);
                // Counts the query first and then compares, so a value of 1 spoils answer 1 (1 <=
                // 1) and leaves answer 2 intact (2 > 1). Spoilt answers are counted too.
                if (++counts->newQueries <= b.newAnswersSpoilt)
                    answer[3] = static_cast<char>(answer[3] ^ 1);
                // One flipped header bit is enough to make the client discard the answer and ask
                // again.
                return {answer};
            }
            if (payload == QByteArray(1, 1)) {
                ++counts->oldQueries;
                return {makeUdpServerDatagram(srtReplyData, h.trId, 0, 1, b.oldReply)};
            }
            return {};
        default:
            return {};
        }
    };
}

// A controller waiting in its bootloader: answers board, serial and MAC queries.
struct BootBehaviour
{
    // The defaults describe a complete controller that reports model "Zerbin/IP-K", so a test sets
    // only what it checks.
    QByteArray boardId = "zerbin-ip-kv2";
    quint64 serial = 1;
    QByteArray mac = QByteArray::fromHex("020000000001");
    QByteArray serialAnswer; // replaces the serial answer when set
    bool answerMac = true;
};

// Replies by frame type: 2 asks for the board, 5 for the serial, 6 for the MAC. A search asks in
// that order, so a fake that takes part in all of it has handled 1, 2 and 3 datagrams after the
// three stages. The tests' hold counts rely on this.
FakeUdpPeer::Handler bootHandler(const BootBehaviour &b)
{
    return [b](const Datagram &d) -> QList<QByteArray> {
        switch (frameType(d.data)) {
        case 2:
            return {bootBoardAnswer(b.boardId)};
        case 5:
            return {b.serialAnswer.isEmpty() ? bootSerialAnswer(b.serial) : b.serialAnswer};
        case 6:
            return b.answerMac ? QList<QByteArray>{bootMacAnswer(b.mac)} : QList<QByteArray>();
        default:
            return {};
        }
    };
}

// Owns the fakes, the ports and the settings of one test. A test adds its peers, arms the holds
// with awaitAnswers and then runs a client or the whole discovery.
class DiscoveryTest : public ::testing::Test
{
protected:
    // Holds are looked up by stage alone, so they outlast the test that set them. They also keep
    // plain pointers to this fixture's peers, so they have to go before the peers are destroyed.
    // TearDown runs ahead of the fixture's destructor.
    void TearDown() override
    {
        for (DiscoveryStage stage : kStages)
            discoveryAnswersHold(stage).clear();
    }

    // A stage given to awaitAnswers must be listed here, or its hold would stay set for the next
    // test.
    static constexpr DiscoveryStage kStages[]
            = {DiscoveryStage::LinkDiscover, DiscoveryStage::BootBoard, DiscoveryStage::BootSerial,
               DiscoveryStage::BootMac, DiscoveryStage::OlderFirmware};

    // Holds the run at the stage, once its queries are out, until each peer has answered that
    // many datagrams in all: the stage's wait for silence then begins with every answer in, so
    // how soon the fakes' threads run on a busy machine cannot change what the run finds. 'then'
    // runs after that, still before the wait.
    static void awaitAnswers(DiscoveryStage stage, const QList<QPair<FakeUdpPeer *, int>> &peers,
                             std::function<void()> then = {})
    {
        // The counts are running totals since the peer was made, not per stage. They count
        // datagrams handled, so a peer that sends nothing back can be waited for as well. The list
        // is copied into the hold, but the peers it points to must stay alive until the hold is
        // cleared.
        discoveryAnswersHold(stage).set([stage, peers, then] {
            // EXPECT records a peer that did not keep up and goes on to the next, so one failure
            // names every late peer and the run still ends.
            for (const auto &peer : peers)
                EXPECT_TRUE(peer.first->waitHandled(peer.second))
                        << "stage " << int(stage) << ": " << qPrintable(peer.first->address().toString())
                        << " answered " << peer.first->handledCount() << " of " << peer.second;
            if (then)
                then();
        });
    }

    void SetUp() override
    {
        for (auto *probe : {&linkProbe, &bootProbe, &oldProbe}) {
            *probe = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.99"), 0);
            // A fatal failure in SetUp skips the test body, so no test runs with a port that was
            // not obtained.
            ASSERT_TRUE((*probe)->isBound());
        }
        settings.bootloaderPort = bootProbe->port();
        // Waits long enough that a loaded machine does not end a stage before the fakes answer.
        settings.bootloaderReplyTimeoutMs = 150;
        settings.oldFirmware.port = oldProbe->port();
        settings.oldFirmware.waitMs = 300;
        settings.oldFirmware.useFixedAddresses = true;
        // Both searches are limited to the listed addresses, so the run does not depend on the
        // network the machine is on.
        settings.useFixedAddresses = true;
    }

    // Adds to both lists, because the older-firmware search has its own and would otherwise not
    // ask this address.
    void address(const QString &a)
    {
        settings.addresses << QHostAddress(a);
        settings.oldFirmware.addresses << QHostAddress(a);
    }

    // The returned reference stays valid when more peers are added: the vector moves its owning
    // pointers, not the peers themselves. The peer stays bound until the fixture is destroyed, so
    // a test cannot use the same address and port twice.
    FakeUdpPeer &peer(const QString &a, quint16 port, FakeUdpPeer::Handler handler)
    {
        peers.push_back(std::make_unique<FakeUdpPeer>(QHostAddress(a), port, std::move(handler)));
        EXPECT_TRUE(peers.back()->isBound()) << qPrintable(a);
        return *peers.back();
    }

    // Every exchange of the link client ends with its answer: the bound on each only matters to
    // a controller that stays silent.
    std::unique_ptr<UdpClient> linkClient(unsigned int replyTimeoutMs = AnswerWaitMs)
    {
        auto client = std::make_unique<UdpClient>(linkProbe->port(), replyTimeoutMs, 3);
        client->setDiscoverTimeout(300);
        return client;
    }

    std::unique_ptr<FakeUdpPeer> linkProbe, bootProbe, oldProbe;
    std::vector<std::unique_ptr<FakeUdpPeer>> peers;
    ControllerDiscoverySettings settings;
};

// Sizes run from 0 to maxSize - 1, so empty datagrams can occur. The generator is created anew on
// each call, so equal arguments give the same list every time.
QList<QByteArray> randomJunk(int count, int maxSize)
{
    QList<QByteArray> out;
    QRandomGenerator seeded(0x4b657374u); // fixed seed: a failure replays
    auto *rng = &seeded;
    for (int i = 0; i < count; ++i) {
        QByteArray r(rng->bounded(0, maxSize), '\0');
        for (int k = 0; k < r.size(); ++k)
            r[k] = static_cast<char>(rng->bounded(256));
        out << r;
    }
    return out;
}

} // namespace

// The new-style reader takes lengths from the reply itself, so they need not match the structs.
// Extra bytes are cut off and missing ones read as zero.
TEST(DescriptorReplies, NewStyleLengthsAndCuts)
{
    ZerbinDescriptor d;
    // The lengths differ from the structs in both directions: 100 bytes of details for 82, and 4
    // bytes of features for 20, which leaves 16 zeros.
    ASSERT_TRUE(readNewStyleDescriptor(newStyleReply(100, 4), d));
    const QByteArray details(reinterpret_cast<const char *>(&d._details), DeviceDetails::Size);
    const QByteArray features(reinterpret_cast<const char *>(&d.features), DeviceFeatures::Size);
    EXPECT_EQ(details, patterned(100, 0).left(82));
    EXPECT_EQ(features, patterned(4, 100) + QByteArray(16, '\0'));

    struct Case
    {
        const char *what;
        QByteArray payload;
    };
    // The lengths have to account for the payload exactly. In the first case 10 + 4 = 14 bytes are
    // claimed and 13 follow. In the overflow case 0xFFFFFFF7 + 9 wraps to 0 in 32 bits, which
    // would match the empty tail if the sum were not made in a wider type.
    const QList<Case> bad = {
            {"lengths do not add up", newStyleReply(10, 4, 13)},
            {"one byte too many", newStyleReply(10, 4) + QByteArray(1, '\0')},
            {"lengths that overflow 32 bits", newStyleReply(0xFFFFFFF7u, 9, 0)},
            {"cut inside the head", newStyleReply(0, 0).left(8)},
            {"another record type", QByteArray(1, 30) + newStyleReply(0, 0).mid(1)},
            {"empty", QByteArray()},
    };
    for (const Case &c : bad) {
        ZerbinDescriptor untouched;
        EXPECT_FALSE(readNewStyleDescriptor(c.payload, untouched)) << c.what;
    }
    // Zero lengths are valid: the 9-byte head alone is a complete reply.
    EXPECT_TRUE(readNewStyleDescriptor(newStyleReply(0, 0), d));
}

TEST(DescriptorReplies, OldStyle)
{
    ZerbinDescriptor d;
    // Filled with a non-zero pattern first, so the zeros expected at the end of each struct prove
    // that the reader wrote them.
    std::memset(static_cast<void *>(&d._details), 0xEE, sizeof(d._details));
    std::memset(static_cast<void *>(&d.features), 0xEE, sizeof(d.features));
    const QByteArray reply = oldStyleReply();
    ASSERT_TRUE(readOldStyleDescriptor(reply, d));
    const QByteArray details(reinterpret_cast<const char *>(&d._details), DeviceDetails::Size);
    const QByteArray features(reinterpret_cast<const char *>(&d.features), DeviceFeatures::Size);
    // Details are bytes 1-69 and features bytes 70-84 of the reply. The structs are larger, so 82
    // - 69 = 13 and 20 - 15 = 5 bytes must be cleared.
    EXPECT_EQ(details, reply.mid(1, 69) + QByteArray(13, '\0'));
    EXPECT_EQ(features, reply.mid(70, 15) + QByteArray(5, '\0'));
    // The old form has no length fields, so the size itself is the check: one byte less or more is
    // refused, as is another record type.
    EXPECT_FALSE(readOldStyleDescriptor(oldStyleReply(84), d));
    EXPECT_FALSE(readOldStyleDescriptor(oldStyleReply(86), d));
    EXPECT_FALSE(readOldStyleDescriptor(oldStyleReply(85, 2), d));
}

TEST(BootloaderModels, BoardIdsInAnyCase)
{
    EXPECT_EQ(bootloaderModelText("ZERBIN-IP-RV2"), "Zerbin/IP-R");
    EXPECT_EQ(bootloaderModelText("zerbin-ip-kv2"), "Zerbin/IP-K");
    EXPECT_EQ(bootloaderModelText("zerbin-ip-wv2"), "Zerbin/IP-W");
    EXPECT_EQ(bootloaderModelText("zerbin-ip-wx2"), "Zerbin/IP-WX2");
    EXPECT_EQ(bootloaderModelText("zerbin-ip-nx"), "Zerbin/IP-NX");
    // Sharing the start "zerbin-ip-r" with a known board is not enough. Unknown and empty ids get
    // the catch-all text, not an empty one.
    EXPECT_EQ(bootloaderModelText("zerbin-ip-rio"), "Zerbin(other)");
    EXPECT_EQ(bootloaderModelText(""), "Zerbin(other)");
}

TEST_F(DiscoveryTest, LinkDiscoveryTakesOneWellFormedAnswerPerController)
{
    // Both text fields are full to their 16 characters and the record is longer than 48 bytes. A
    // reader that looks for a terminator would run from the name into the server name, and from
    // there into the 'Z' filler.
    LinkBehaviour full;
    full.record
            = answerRecord(42, 0x3406, QByteArray::fromHex("0a1b2c3d4e5f"), "ABCDEFGHIJKLMNOP", "SERVERNAME123456", 64);
    LinkBehaviour shortOne;
    // One byte short of the 48 that a record needs, so it must be dropped even though the serial
    // and the name are complete.
    shortOne.record = answerRecord(43, 0x3406, QByteArray(6, '\1'), "short", "srv", 47);
    LinkBehaviour wrongType;
    wrongType.record = answerRecord(44, 0x3406, QByteArray(6, '\1'), "data", "srv");
    wrongType.discoverReplyType = srtReplyData;
    FakeUdpPeer &p2 = peer("127.0.0.2", linkProbe->port(), linkHandler(full));
    FakeUdpPeer &p3 = peer("127.0.0.3", linkProbe->port(), linkHandler(shortOne));
    FakeUdpPeer &p4 = peer("127.0.0.4", linkProbe->port(), linkHandler(wrongType));
    // Junk answers: none may crash the run or be taken for a controller.
    FakeUdpPeer &p5 = peer("127.0.0.5", linkProbe->port(), [](const Datagram &) {
        QList<QByteArray> junk = randomJunk(10, 100);
        // Here and in the next datagram a single bit is flipped in an otherwise acceptable answer,
        // once in the header and once in the payload, so both parts have to be checked.
        QByteArray badHeader = makeUdpServerDatagram(srtOk, 0, 0, 1, QByteArray(48, 'x'));
        badHeader[3] = static_cast<char>(badHeader[3] ^ 1);
        QByteArray badPayload = makeUdpServerDatagram(srtOk, 0, 0, 1, QByteArray(48, 'x'));
        badPayload[30] = static_cast<char>(badPayload[30] ^ 1);
        junk << badHeader << badPayload << QByteArray(16, '\0') << makeUdpServerDatagram(srtOk, 0, 0, 1).left(17);
        return junk;
    });

    auto client = linkClient();
    const QList<QHostAddress> addresses
            = {QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3"), QHostAddress("127.0.0.4"),
               QHostAddress("127.0.0.5"), QHostAddress("127.0.0.2")};
    // The discover message goes out twice on each address; 127.0.0.2 is searched twice.
    awaitAnswers(DiscoveryStage::LinkDiscover, {{&p2, 4}, {&p3, 2}, {&p4, 2}, {&p5, 2}});
    const QList<UdpServerDescriptor> servers = discoverServers(*client, addresses);
    ASSERT_EQ(servers.size(), 1);
    const UdpServerDescriptor &s = servers.first();
    EXPECT_EQ(s.address, QHostAddress("127.0.0.2"));
    EXPECT_EQ(s.serialNumber, 42u);
    EXPECT_EQ(s.fmwVersion, 0x3406);
    EXPECT_EQ(s.macText(), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(s.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(s.serverName, "SERVERNAME123456");

    EXPECT_TRUE(discoverServers(*client, {}).isEmpty());
}

TEST_F(DiscoveryTest, DescriptorQueryFallsBackOnlyWhenTheNewQueryFails)
{
    struct Case
    {
        const char *what;
        LinkBehaviour behaviour;
        bool invalid;
        bool oldStyle;
        int newQueries;
        int oldQueries;
    };
    // Each behaviour differs from a working one in a single respect, so a failing case points at
    // its cause.
    LinkBehaviour fresh;
    fresh.newReply = newStyleReply(82, 20);
    LinkBehaviour older;
    older.knowsNewQuery = false;
    older.oldReply = oldStyleReply();
    LinkBehaviour malformed;
    malformed.newReply = newStyleReply(10, 4, 20);
    // A usable old reply is on offer, so a wrong fall-back would give a valid descriptor and an
    // old query count of 1, and the case would fail.
    malformed.oldReply = oldStyleReply();
    LinkBehaviour oldShort = older;
    oldShort.oldReply = oldStyleReply(84);
    LinkBehaviour oldWrongRecord = older;
    oldWrongRecord.oldReply = oldStyleReply(85, 7);
    // An answer that fails its checks is asked for again, a refusal is final; an exchange that
    // needed a repetition is a failed one, and the old query follows.
    LinkBehaviour freshSpoilt = fresh;
    freshSpoilt.newAnswersSpoilt = 1;
    freshSpoilt.oldReply = oldStyleReply();
    LinkBehaviour olderSpoilt = older;
    olderSpoilt.newAnswersSpoilt = 1;
    const QList<Case> cases = {
            {"new style", fresh, false, false, 1, 0},
            {"opcode 87 not recognised: asked once, old style", older, false, true, 1, 1},
            {"malformed new style: invalid, no old query", malformed, true, false, 1, 0},
            {"old reply of 84 bytes", oldShort, true, false, 1, 1},
            {"old reply of another record type", oldWrongRecord, true, false, 1, 1},
            {"a broken answer to the new query: asked again, then the old query", freshSpoilt, false, true, 2, 1},
            {"a broken answer, then not recognised: old style", olderSpoilt, false, true, 2, 1},
    };
    int n = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = QStringLiteral("127.0.0.%1").arg(n++);
        auto counts = std::make_shared<QueryCounts>();
        peer(address, linkProbe->port(), linkHandler(c.behaviour, counts));
        auto client = linkClient();
        UdpServerDescriptor server;
        server.address = QHostAddress(address);
        // The serial and the name reach the result from this discovery entry. The descriptor
        // replies hold only pattern bytes.
        server.serialNumber = 77;
        server.name = "named";
        const ZerbinDescriptor d = queryDeviceDescriptor(*client, server);
        EXPECT_EQ(d.invalid, c.invalid);
        EXPECT_EQ(d.oldStyle, c.oldStyle);
        EXPECT_FALSE(d.inBootloader);
        // The results alone would not show a needless repeat or an extra old query, so the number
        // of queries is checked too.
        EXPECT_EQ(counts->newQueries.load(), c.newQueries);
        EXPECT_EQ(counts->oldQueries.load(), c.oldQueries);
        EXPECT_TRUE(client->getServerAddress().isNull()); // left disconnected
        if (!c.invalid) {
            EXPECT_EQ(d.serialNumber, 77u);
            EXPECT_EQ(d.name, "named");
        } else {
            EXPECT_TRUE(d.address.isNull()); // the default descriptor
        }
    }
    // A controller that does not answer the connect at all.
    auto client = linkClient(300);
    // No fake is bound at this address. The client has the shorter 300 ms time-out because here
    // the wait really runs out.
    UdpServerDescriptor nobody;
    nobody.address = QHostAddress("127.0.0.60");
    EXPECT_TRUE(queryDeviceDescriptor(*client, nobody).invalid);
}

TEST_F(DiscoveryTest, BootloaderModeDiscovery)
{
    BootBehaviour rv2;
    rv2.boardId = "ZERBIN-IP-RV2";
    rv2.serial = 501;
    rv2.mac = QByteArray::fromHex("aabbccddeeff");
    BootBehaviour other;
    other.boardId = "zerbin-ip-zz";
    other.serial = 502;
    BootBehaviour badSerial;
    badSerial.serialAnswer = bootSerialAnswer(503);
    badSerial.serialAnswer[10] = static_cast<char>(badSerial.serialAnswer[10] ^ 1);
    BootBehaviour known;
    known.serial = 504;

    const quint16 port = bootProbe->port();
    FakeUdpPeer &p2 = peer("127.0.0.2", port, bootHandler(rv2));
    FakeUdpPeer &p3 = peer("127.0.0.3", port, bootHandler(other));
    FakeUdpPeer &p4 = peer("127.0.0.4", port, bootHandler(badSerial));
    FakeUdpPeer &p5 = peer("127.0.0.5", port, bootHandler(known));
    // 127.0.0.6 never answers the board query, but answers a MAC query it was never sent: its MAC
    // answer comes when 127.0.0.2 is asked for its MAC.
    FakeUdpPeer &stray = peer("127.0.0.6", port, nullptr);
    auto *strayPtr = &stray;
    // The first peer made is 127.0.0.2. Its handler is replaced only now because it needs the
    // pointer to the stray peer, which did not exist when it was made.
    peers.front()->setHandler([rv2, strayPtr](const Datagram &d) -> QList<QByteArray> {
        if (frameType(d.data) == 6)
            strayPtr->sendTo(bootMacAnswer(QByteArray::fromHex("060606060606")), d.from, d.fromPort);
        return bootHandler(rv2)(d);
    });
    // Junk on the bootloader port from one more address.
    FakeUdpPeer &p7 = peer("127.0.0.7", port, [](const Datagram &) {
        QList<QByteArray> junk = randomJunk(6, 45);
        junk << bootAck().left(7) << bootReply(11, QByteArray(), 40);
        return junk;
    });
    // Every query has its answers in before the search waits for them; 127.0.0.4's broken serial
    // answer takes it out, so it is not asked for its MAC. The stray MAC answer goes out before
    // 127.0.0.2's own.
    awaitAnswers(DiscoveryStage::BootBoard, {{&p2, 1}, {&p3, 1}, {&p4, 1}, {&p5, 1}, {&stray, 1}, {&p7, 1}});
    awaitAnswers(DiscoveryStage::BootSerial, {{&p2, 2}, {&p3, 2}, {&p4, 2}, {&p5, 2}});
    awaitAnswers(DiscoveryStage::BootMac, {{&p2, 3}, {&p3, 3}, {&p5, 3}});

    UdpBootloaderClient client(port, 150, 3);
    client.setSearchAddresses({QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3"), QHostAddress("127.0.0.4"),
                               QHostAddress("127.0.0.5"), QHostAddress("127.0.0.6"), QHostAddress("127.0.0.7")});
    // Only the address is filled in, so that alone must identify a known controller. It is still
    // asked all three queries, as the holds above count, and is left out of the result.
    ZerbinDescriptor knownDescriptor;
    knownDescriptor.address = QHostAddress("127.0.0.5");
    const QList<ZerbinDescriptor> found = client.discoverBootloaders({knownDescriptor});

    QMap<QString, ZerbinDescriptor> byAddress;
    for (const auto &d : found)
        byAddress.insert(d.address.toString(), d);
    // The map keeps one entry per address, so a smaller map means that an address was listed more
    // than once.
    ASSERT_EQ(found.size(), byAddress.size()) << "listed twice";
    EXPECT_GE(client.droppedDatagramCount(), 8u);
    EXPECT_EQ(byAddress.keys(), QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.6"}));

    const ZerbinDescriptor &r = byAddress["127.0.0.2"];
    EXPECT_EQ(r._details.modelText(), "Zerbin/IP-R");
    EXPECT_EQ(r.serialNumber, 501u);
    EXPECT_EQ(r.macText(), "AA:BB:CC:DD:EE:FF");
    EXPECT_TRUE(r.inBootloader);
    EXPECT_FALSE(r.invalid);
    EXPECT_EQ(r.fmwVersion, 0);
    EXPECT_EQ(byAddress["127.0.0.3"]._details.modelText(), "Zerbin(other)");
    // A MAC answer alone is enough to be listed, but with no board answer the entry stays invalid,
    // has no model text and does not count as being in the bootloader.
    const ZerbinDescriptor &s = byAddress["127.0.0.6"];
    EXPECT_TRUE(s.invalid);
    EXPECT_FALSE(s.inBootloader);
    EXPECT_TRUE(s._details.modelText().isEmpty());

    UdpBootloaderClient none(port, 50, 3);
    none.setSearchAddresses({});
    EXPECT_TRUE(none.discoverBootloaders({}).isEmpty());
}

// A loaded machine that holds the searching thread back: answers that came meanwhile wait in its
// socket and count, however long it was away. Each stage is held, with its answers in, for three
// times the search's reply time-out before its wait begins.
TEST_F(DiscoveryTest, BootloaderAnswersThatCameWhileTheSearchWasHeldBackCount)
{
    BootBehaviour first;
    first.serial = 601;
    first.mac = QByteArray::fromHex("0c0000000002");
    BootBehaviour second;
    second.boardId = "zerbin-ip-rv2";
    second.serial = 602;
    second.mac = QByteArray::fromHex("0c0000000003");
    const quint16 port = bootProbe->port();
    FakeUdpPeer &p2 = peer("127.0.0.2", port, bootHandler(first));
    FakeUdpPeer &p3 = peer("127.0.0.3", port, bootHandler(second));
    constexpr int kReplyTimeoutMs = 100;
    // Runs inside the hold, on the thread that searches, so it is the search itself that sleeps: 3
    // * 100 = 300 ms against a reply time-out of 100 ms. The constant is constexpr, so the lambda
    // can use it without a capture.
    const auto late = [] {
        QThread::msleep(3 * kReplyTimeoutMs);
    };
    awaitAnswers(DiscoveryStage::BootBoard, {{&p2, 1}, {&p3, 1}}, late);
    awaitAnswers(DiscoveryStage::BootSerial, {{&p2, 2}, {&p3, 2}}, late);
    awaitAnswers(DiscoveryStage::BootMac, {{&p2, 3}, {&p3, 3}}, late);

    UdpBootloaderClient client(port, kReplyTimeoutMs, 3);
    client.setSearchAddresses({QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3")});
    const QList<ZerbinDescriptor> found = client.discoverBootloaders({});
    ASSERT_EQ(found.size(), 2);
    QMap<QString, ZerbinDescriptor> byAddress;
    for (const ZerbinDescriptor &d : found)
        byAddress.insert(d.address.toString(), d);
    EXPECT_EQ(byAddress["127.0.0.2"].serialNumber, 601u);
    EXPECT_EQ(byAddress["127.0.0.2"].macText(), "0C:00:00:00:00:02");
    EXPECT_EQ(byAddress["127.0.0.2"]._details.modelText(), "Zerbin/IP-K");
    EXPECT_EQ(byAddress["127.0.0.3"].serialNumber, 602u);
    EXPECT_EQ(byAddress["127.0.0.3"].macText(), "0C:00:00:00:00:03");
    EXPECT_EQ(byAddress["127.0.0.3"]._details.modelText(), "Zerbin/IP-R");
    // Late answers must not only be found but also none be discarded on the way.
    EXPECT_EQ(client.droppedDatagramCount(), 0u);
}

// A controller whose serial number answer comes only after the serial stage's wait has passed in
// silence (a fake whose thread did not run for that long on a busy machine): its late answer is
// not taken in the MAC stage, so it is listed with its MAC but without a serial number (0). The
// other controller is listed whole.
TEST_F(DiscoveryTest, ASerialAnswerAfterTheSerialStageLeavesTheSerialUnknown)
{
    BootBehaviour prompt;
    prompt.serial = 701;
    prompt.mac = QByteArray::fromHex("0d0000000003");
    BootBehaviour slow;
    slow.boardId = "zerbin-ip-wx2";
    slow.serial = 702;
    slow.mac = QByteArray::fromHex("0d0000000004");
    const quint16 port = bootProbe->port();
    FakeUdpPeer &p3 = peer("127.0.0.3", port, bootHandler(prompt));
    // Shared by the peer's handler and the MAC stage's hold, both of which are still stored when
    // the test body has ended.
    auto go = std::make_shared<QSemaphore>();
    FakeUdpPeer &p4 = peer("127.0.0.4", port, [slow, go](const Datagram &d) {
        if (frameType(d.data) == 5) {
            // Blocks the fake's handler on the serial query until the MAC stage. Later queries to
            // this fake wait behind it. The limit lets the handler end even if the release never
            // comes.
            EXPECT_TRUE(go->tryAcquire(1, HoldGate::kMaxHoldMs));
        }
        return bootHandler(slow)(d);
    });
    awaitAnswers(DiscoveryStage::BootBoard, {{&p3, 1}, {&p4, 1}});
    awaitAnswers(DiscoveryStage::BootSerial, {{&p3, 2}});
    // In the MAC stage: the held serial answer goes, then the MAC answer follows it.
    awaitAnswers(DiscoveryStage::BootMac, {{&p3, 3}}, [&p4, go] {
        go->release();
        // The total of 3 is board, serial and MAC. Waiting for it before the stage goes on makes
        // sure that the late serial answer has been sent, so a serial of 0 means it was ignored
        // and not that it was still to come.
        EXPECT_TRUE(p4.waitHandled(3));
    });

    UdpBootloaderClient client(port, 100, 3);
    client.setSearchAddresses({QHostAddress("127.0.0.3"), QHostAddress("127.0.0.4")});
    const QList<ZerbinDescriptor> found = client.discoverBootloaders({});
    QMap<QString, ZerbinDescriptor> byAddress;
    for (const ZerbinDescriptor &d : found)
        byAddress.insert(d.address.toString(), d);
    ASSERT_EQ(byAddress.keys(), QStringList({"127.0.0.3", "127.0.0.4"}));
    EXPECT_EQ(byAddress["127.0.0.3"].serialNumber, 701u);
    EXPECT_EQ(byAddress["127.0.0.4"].serialNumber, 0u);
    EXPECT_EQ(byAddress["127.0.0.4"].macText(), "0D:00:00:00:00:04");
    EXPECT_TRUE(byAddress["127.0.0.4"].inBootloader);
    EXPECT_EQ(byAddress["127.0.0.4"]._details.modelText(), "Zerbin/IP-WX2");
}

TEST_F(DiscoveryTest, OneRunListsCurrentBootloaderAndOlderControllers)
{
    for (int i = 2; i <= 8; ++i)
        address(QStringLiteral("127.0.0.%1").arg(i));

    // 127.0.0.2: current firmware, new-style descriptor; it also answers on the bootloader port,
    // and must still be listed once.
    LinkBehaviour current;
    current.record = answerRecord(1001, 0x3406, QByteArray::fromHex("0a0000000002"), "ctrl-2", "zerbin-ctrl");
    current.newReply = newStyleReply(100, 4);
    FakeUdpPeer &link2 = peer("127.0.0.2", linkProbe->port(), linkHandler(current));
    // Uses the default serial 1, so the check for 1001 further down also shows that the link
    // answer is the one listed.
    FakeUdpPeer &boot2 = peer("127.0.0.2", bootProbe->port(), bootHandler(BootBehaviour()));

    // 127.0.0.3: current firmware that only knows the old descriptor query.
    LinkBehaviour older;
    older.record = answerRecord(1002, 0x3201, QByteArray::fromHex("0a0000000003"), "ctrl-3", "zerbin-ctrl");
    older.knowsNewQuery = false;
    older.oldReply = oldStyleReply();
    FakeUdpPeer &link3 = peer("127.0.0.3", linkProbe->port(), linkHandler(older));

    // 127.0.0.4: waiting in its bootloader.
    BootBehaviour boot;
    boot.boardId = "zerbin-ip-wx2";
    boot.serial = 2001;
    boot.mac = QByteArray::fromHex("0b0000000004");
    FakeUdpPeer &boot4 = peer("127.0.0.4", bootProbe->port(), bootHandler(boot));

    // 127.0.0.5: 2.x firmware.
    IdentitySpec v2;
    // A major, minor and patch of 2, 1 and 7 are expected back as the single number 0x2107: one
    // hex digit each for major and minor, two for patch.
    v2.deviceType = 0;
    v2.serial = 3001;
    v2.major = 2, v2.minor = 1, v2.patch = 7;
    FakeUdpPeer &old5 = peer("127.0.0.5", oldProbe->port(), [v2](const Datagram &d) {
        // The whole datagram must equal the request text, line feed included. Anything else gets
        // no answer.
        return d.data == "ConnDvr\n" ? QList<QByteArray>{identityRecord(v2)} : QList<QByteArray>();
    });

    // 127.0.0.6: a current controller whose descriptor reply is malformed: left out.
    LinkBehaviour broken;
    broken.record = answerRecord(1003, 0x3406, QByteArray(6, '\6'), "broken", "zerbin-ctrl");
    // The lengths claim 5 + 5 = 10 bytes and only 3 follow. The discovery record is good, so the
    // controller is found first and then dropped for its descriptor.
    broken.newReply = newStyleReply(5, 5, 3);
    FakeUdpPeer &link6 = peer("127.0.0.6", linkProbe->port(), linkHandler(broken));

    // 127.0.0.7 and 127.0.0.8: junk on every port.
    for (const QString &a : {QStringLiteral("127.0.0.7"), QStringLiteral("127.0.0.8")})
        for (quint16 port : {linkProbe->port(), bootProbe->port(), oldProbe->port()})
            peer(a, port, [](const Datagram &) { return randomJunk(8, 130); });

    // Each stage's answers are in before the run waits for them (the junk may come late).
    awaitAnswers(DiscoveryStage::LinkDiscover, {{&link2, 2}, {&link3, 2}, {&link6, 2}});
    awaitAnswers(DiscoveryStage::BootBoard, {{&boot2, 1}, {&boot4, 1}});
    awaitAnswers(DiscoveryStage::BootSerial, {{&boot2, 2}, {&boot4, 2}});
    awaitAnswers(DiscoveryStage::BootMac, {{&boot2, 3}, {&boot4, 3}});
    awaitAnswers(DiscoveryStage::OlderFirmware, {{&old5, 1}});

    auto client = linkClient();
    ControllerDiscovery discovery(*client, settings);
    const QList<ZerbinDescriptor> devices = discovery.run();

    QStringList order;
    for (const auto &d : devices)
        order << d.address.toString();
    // The list is compared in the order that run() returned it. The check is fatal because the
    // at() calls below need four entries.
    ASSERT_EQ(order, QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}));

    const ZerbinDescriptor &a = devices.at(0);
    EXPECT_FALSE(a.invalid);
    EXPECT_FALSE(a.oldStyle);
    EXPECT_FALSE(a.inBootloader);
    EXPECT_EQ(a.serialNumber, 1001u);
    EXPECT_EQ(a.name, "ctrl-2");
    // The fake sent 100 bytes of details. The first 82 equal patterned(82, 0), since the pattern
    // does not depend on the total size.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&a._details), DeviceDetails::Size), patterned(82, 0));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&a.features), DeviceFeatures::Size),
              patterned(4, 100) + QByteArray(16, '\0'));

    const ZerbinDescriptor &b = devices.at(1);
    EXPECT_TRUE(b.oldStyle);
    EXPECT_FALSE(b.invalid);
    // Version 0x3201 is shown with its first hex digit before the point and the other three after
    // it.
    EXPECT_EQ(b.fmwVersionText(), "3.201");

    const ZerbinDescriptor &c = devices.at(2);
    EXPECT_TRUE(c.inBootloader);
    EXPECT_EQ(c.serialNumber, 2001u);
    EXPECT_EQ(c._details.modelText(), "Zerbin/IP-WX2");
    EXPECT_EQ(c.macText(), "0B:00:00:00:00:04");

    const ZerbinDescriptor &d = devices.at(3);
    EXPECT_EQ(d.serialNumber, 3001u);
    EXPECT_EQ(d.fmwVersion, 0x2107);
    EXPECT_EQ(d.name, "Zerbin/IP-K");
    EXPECT_FALSE(d.invalid);
}

// No test address is added and no fake is made, so the run has nobody to ask and must end with an
// empty list.
TEST_F(DiscoveryTest, RunWithoutAddressesFindsNothing)
{
    auto client = linkClient();
    ControllerDiscovery discovery(*client, settings); // fixed, empty address lists
    EXPECT_TRUE(discovery.run().isEmpty());
}
