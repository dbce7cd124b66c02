#include "fakecontroller.h"
#include "link/udpclient.h"
#include "linktestutil.h"
#include "protocol/crc32.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Wait for a reply in exchanges that are expected to succeed: generous, so a loaded machine never
// turns a late reply into a retry. Tests that expect a time-out use short waits of their own.
constexpr int kReplyWaitMs = 2000;

const QHostAddress kLocal("127.0.0.1");

QByteArray bytes(int n, char seed = 1)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

struct Counters
{
    uint32_t retry, incomplete, hdrCrc, dataCrc, trId, timeout, order, size;
    explicit Counters(const UdpClientErr &e)
        : retry(e.errRetryCnt), incomplete(e.errIncompleteHdrCnt), hdrCrc(e.errHdrCRCCnt), dataCrc(e.errDataCRCCnt),
          trId(e.errTrIdMismatchCnt), timeout(e.errTimeoutCnt), order(e.errDataOrderCnt), size(e.errDataSizeCnt)
    { }
};

} // namespace

TEST(UdpClient, ConnectMessageAndReplyTypes)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), kReplyWaitMs, 3);

    EXPECT_EQ(client.connectToServer(kLocal), ucsOk);
    EXPECT_EQ(client.getServerAddress(), kLocal);
    const auto got = fake.received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].size, 17);
    EXPECT_EQ(got[0].hdr.mId, smtConnect);
    EXPECT_EQ(got[0].hdr.trId, 0u);
    EXPECT_EQ(got[0].hdr.fragIdx, 0);
    EXPECT_EQ(got[0].hdr.fragCnt, 1);
    EXPECT_EQ(got[0].hdr.dataPayloadSize, 0);
    EXPECT_EQ(got[0].hdr.dataCrc, 0u);

    const struct
    {
        int replyType;
        UdpClientStatus status;
    } cases[] = {
            {srtAlreadyConnected, ucsAlreadyConnected},
            {srtConnLimitExceeded, ucsConnectionLimitExceeded},
            {srtNotConnected, ucsError},
            {srtReplyData, ucsError},
    };
    for (const auto &c : cases) {
        fake.setConnectReplyType(c.replyType);
        fake.clearReceived();
        UdpClient other(fake.port(), kReplyWaitMs, 3);
        EXPECT_EQ(other.connectToServer(kLocal), c.status) << c.replyType;
        EXPECT_TRUE(other.getServerAddress().isNull());
        // "Already connected" names a connection of this very socket that no session uses: it
        // is released and the connect repeated, once.
        QList<int> types;
        for (const auto &d : fake.received())
            types.append(d.hdr.mId);
        const QList<int> expected = c.replyType == srtAlreadyConnected
                                            ? QList<int>{smtConnect, smtDisconnect, smtConnect}
                                            : QList<int>{smtConnect};
        EXPECT_EQ(types, expected) << c.replyType;
    }

    fake.setSilent(true);
    UdpClient lost(fake.port(), 30, 3);
    EXPECT_EQ(lost.connectToServer(kLocal), ucsError);
    EXPECT_EQ(lost.getErrCounters().errTimeoutCnt, 1u);
}

TEST(UdpClient, FragmentsRequestsAndReassemblesReplies)
{
    FakeController fake(kLocal);
    const QByteArray longReply = bytes(3000, 5);
    fake.setResponder([&](const QByteArray &req) { return req.size() == 3 ? longReply : QByteArray("\x13\x00", 2); });
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    fake.clearReceived();

    bool err = false;
    EXPECT_EQ(client.sendData(bytes(1455), err), ucsOk);
    EXPECT_EQ(client.sendData(bytes(1456), err), ucsOk);
    EXPECT_FALSE(err);

    const auto got = fake.received();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].size, 1472);
    EXPECT_EQ(got[0].hdr.trId, 1u);
    EXPECT_EQ(got[0].hdr.fragCnt, 1);
    EXPECT_EQ(got[0].hdr.dataCrc, crc32(bytes(1455)));
    EXPECT_EQ(got[1].hdr.fragIdx, 0);
    EXPECT_EQ(got[2].hdr.fragIdx, 1);
    EXPECT_EQ(got[1].hdr.fragCnt, 2);
    EXPECT_EQ(got[2].hdr.fragCnt, 2);
    EXPECT_EQ(got[1].hdr.dataPayloadSize, 1455);
    EXPECT_EQ(got[2].hdr.dataPayloadSize, 1);
    EXPECT_EQ(got[1].hdr.trId, 2u);
    EXPECT_EQ(got[2].hdr.trId, 2u);
    EXPECT_EQ(fake.dataRequests().value(1), bytes(1456));

    // A reply of three fragments comes back as one payload.
    EXPECT_EQ(client.sendData(QByteArray("abc"), err), ucsOk);
    EXPECT_EQ(client.getRplData(), longReply);
    EXPECT_EQ(client.getTransferId(), 4u);
}

TEST(UdpClient, MessagesWithoutMatchingPayloadAreNotSent)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), 100, 1);
    const QByteArray data("x");
    client.sendServerMsg(client.socket(), smtConnect, kLocal, &data);
    client.sendServerMsg(client.socket(), smtData, kLocal, nullptr);
    const QByteArray empty;
    client.sendServerMsg(client.socket(), smtData, kLocal, &empty);
    QThread::msleep(50);
    EXPECT_TRUE(fake.received().isEmpty());
}

// Each damaged reply fails one attempt, is counted under its own counter, and the repetition
// (with the same transfer id) completes the exchange.
TEST(UdpClient, DamagedRepliesAreCountedAndRetried)
{
    struct Case
    {
        FakeController::Fault fault;
        uint32_t Counters::*counter;
        int replySize;
    };
    const Case cases[] = {
            {FakeController::Drop, &Counters::timeout, 4},
            {FakeController::CorruptHeader, &Counters::hdrCrc, 4},
            {FakeController::CorruptPayload, &Counters::dataCrc, 4},
            {FakeController::WrongTrId, &Counters::trId, 4},
            {FakeController::ZeroSizeWithBytes, &Counters::size, 4},
            {FakeController::SwapFragments, &Counters::order, 2000},
    };
    for (const Case &c : cases) {
        FakeController fake(kLocal);
        fake.setResponder([&](const QByteArray &) { return bytes(c.replySize, 9); });
        UdpClient client(fake.port(), kReplyWaitMs, 10);
        ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
        fake.clearReceived();
        QSignalSpy retries(&client, &UdpClient::errRetryCntChanged_SIG);
        QSignalSpy maxRetries(&client, &UdpClient::maxRetriesCntChanged_SIG);

        const Counters before(client.getErrCounters());
        fake.pushFaults({c.fault});
        bool err = false;
        EXPECT_EQ(client.sendData(QByteArray("\x02", 1), err), ucsOk) << c.fault;
        EXPECT_TRUE(err) << c.fault;
        EXPECT_EQ(client.getRplData(), bytes(c.replySize, 9)) << c.fault;
        const Counters after(client.getErrCounters());
        // Swapped fragments: the late fragment 0 carries the same transfer id as the repetition,
        // so when it lands after the flush that precedes the repetition it fails that attempt
        // too (and its stray partner may fail the next). How often depends on thread timing;
        // either way every failure is an order error, each is retried, and the exchange ends
        // with the right data.
        const uint32_t failures = after.*(c.counter) - before.*(c.counter);
        if (c.fault == FakeController::SwapFragments) {
            EXPECT_GE(failures, 1u) << c.fault;
            const uint32_t others = (after.incomplete - before.incomplete) + (after.hdrCrc - before.hdrCrc)
                                    + (after.dataCrc - before.dataCrc) + (after.trId - before.trId)
                                    + (after.timeout - before.timeout) + (after.size - before.size);
            EXPECT_EQ(others, 0u) << c.fault;
        } else {
            EXPECT_EQ(failures, 1u) << c.fault;
        }
        EXPECT_EQ(after.retry, before.retry + failures) << c.fault;
        EXPECT_EQ(retries.count(), int(failures)) << c.fault;
        EXPECT_EQ(client.getMaxRetriesCnt(), failures) << c.fault;
        EXPECT_EQ(maxRetries.count(), 1) << c.fault;
        // The repetition carried the same transfer id as the failed attempt.
        const auto got = fake.received();
        ASSERT_GE(got.size(), 2) << c.fault;
        EXPECT_EQ(got.first().hdr.trId, got.last().hdr.trId) << c.fault;
        EXPECT_EQ(client.getTransferId(), 2u) << c.fault;
    }
}

TEST(UdpClient, StaleAndForeignRepliesAreSkippedWithoutCounting)
{
    FakeController fake(kLocal);
    fake.setResponder([](const QByteArray &) { return QByteArray("\x13\x00\x00\x00\x00\x00\x00\x00\x00", 9); });
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    bool err = false;
    ASSERT_EQ(client.sendData(QByteArray("\x33", 1), err), ucsOk);

    fake.pushFaults({FakeController::PreviousTrId, FakeController::ForeignFirst, FakeController::Duplicate});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(client.sendData(QByteArray("\x33", 1), err), ucsOk);
        EXPECT_EQ(client.getRplData().size(), 9);
    }
    EXPECT_FALSE(err);
    const Counters c(client.getErrCounters());
    EXPECT_EQ(c.retry + c.timeout + c.trId + c.hdrCrc + c.dataCrc + c.size + c.order, 0u);
    EXPECT_EQ(client.getForeignDatagramCnt(), 1u);
}

TEST(UdpClient, RefusedReplyTypeAdvancesTransferIdEachAttempt)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), kReplyWaitMs, 10);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    fake.setFaultReplyType(srtNotConnected);
    QList<FakeController::Fault> faults;
    for (int i = 0; i < 10; ++i)
        faults << FakeController::ReplyType;
    fake.pushFaults(faults);
    fake.clearReceived();
    bool err = false;
    EXPECT_EQ(client.sendData(QByteArray("\x02", 1), err), ucsError);
    EXPECT_TRUE(err);
    EXPECT_EQ(client.getErrCounters().errRetryCnt, 10u);
    EXPECT_EQ(client.getTransferId(), 11u);
    const auto got = fake.received();
    ASSERT_EQ(got.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[i].hdr.trId, uint32_t(1 + i));
}

TEST(UdpClient, ReplyTimeStatistics)
{
    FakeController fake(kLocal);
    fake.setResponder([](const QByteArray &) { return QByteArray("\x13", 1); });
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    EXPECT_DOUBLE_EQ(client.getMinRplTime(), 999.999);
    QSignalSpy minSpy(&client, &UdpClient::minRplTimeChanged_SIG);
    QSignalSpy maxSpy(&client, &UdpClient::maxRplTimeChanged_SIG);
    QSignalSpy avgSpy(&client, &UdpClient::avgRplTimeChanged_SIG);
    bool err = false;
    ASSERT_EQ(client.sendData(QByteArray("\x02", 1), err), ucsOk);
    EXPECT_EQ(minSpy.count(), 1);
    EXPECT_EQ(maxSpy.count(), 1);
    EXPECT_EQ(avgSpy.count(), 1);
    EXPECT_GT(client.getMaxRplTime(), 0.0);
    EXPECT_DOUBLE_EQ(client.getMinRplTime(), client.getMaxRplTime());
    EXPECT_DOUBLE_EQ(client.getAvgRplTime(), client.getMaxRplTime());

    ASSERT_EQ(client.sendData(QByteArray("\x02", 1), err), ucsOk);
    EXPECT_EQ(avgSpy.count(), 2);
    EXPECT_LE(client.getMinRplTime(), client.getAvgRplTime());
    EXPECT_GE(client.getMaxRplTime(), client.getAvgRplTime());

    client.resetRplTimeStats();
    EXPECT_DOUBLE_EQ(client.getMinRplTime(), 999.999);
    EXPECT_DOUBLE_EQ(client.getMaxRplTime(), 0.0);
    QSignalSpy errSpy(&client, &UdpClient::errTimeoutCntChanged_SIG);
    client.resetErrCounters();
    EXPECT_EQ(errSpy.count(), 1);
}

// A steady stream of datagrams from a foreign sender must not hold an exchange open: the wait for
// a reply is bounded in total, and the exchange ends as failed after its attempts.
TEST(UdpClient, ForeignStreamCannotHoldTheExchangeOpen)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    client.setCommTimeout(30); // the exchange below is meant to time out
    fake.setSilent(true);

    const quint16 clientPort = client.socket().localPort();
    std::atomic<bool> stop{false};
    QThread *spammer = QThread::create([&] {
        QUdpSocket s;
        const QByteArray junk = makeUdpServerDatagram(srtReplyData, 1, 0, 1, QByteArray("\x13", 1));
        QElapsedTimer t;
        t.start();
        while (!stop && t.elapsed() < 5000) {
            s.writeDatagram(junk, kLocal, clientPort);
            QThread::msleep(2);
        }
    });
    spammer->start();
    // The stream is flowing before the exchange starts (a loaded machine may start the thread late).
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.socket().hasPendingDatagrams(); }, linktest::AnswerWaitMs));
    // The send flushes the socket, and a loaded machine may leave the spammer without the
    // processor for the whole exchange: each wait that ends is held until the stream has put a
    // datagram into the socket again, so the exchange always meets it.
    replyWaitEndHold().set([&] {
        const QDeadlineTimer deadline(linktest::AnswerWaitMs);
        while (!client.socket().hasPendingDatagrams() && !deadline.hasExpired())
            QThread::msleep(1);
    });
    bool err = false;
    const UdpClientStatus st = client.sendData(QByteArray("\x02", 1), err);
    replyWaitEndHold().clear();
    stop = true;
    spammer->wait(6000);
    delete spammer;
    EXPECT_EQ(st, ucsError);
    EXPECT_EQ(client.getErrCounters().errTimeoutCnt, 3u);
    EXPECT_GT(client.getForeignDatagramCnt(), 0u);
}

// Datagrams that do not count (here late replies of the previous exchange, already queued in
// numbers) never extend a wait beyond its deadline: once it has passed, only a few more are read,
// then the wait ends as a time-out and the rest stay unread.
TEST(UdpClient, QueuedStaleRepliesEndTheWaitAtItsDeadline)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    ASSERT_EQ(client.getTransferId(), 1u);

    QUdpSocket sender;
    const QByteArray stale = makeUdpServerDatagram(srtReplyData, 0, 0, 1, QByteArray("\x13", 1));
    for (int i = 0; i < 50; ++i)
        sender.writeDatagram(stale, kLocal, client.socket().localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.socket().hasPendingDatagrams(); }, linktest::AnswerWaitMs));

    EXPECT_FALSE(client.recvServerRpl(client.socket(), 0));
    EXPECT_EQ(client.getErrCounters().errTimeoutCnt, 1u);
    EXPECT_EQ(client.getErrCounters().errTrIdMismatchCnt, 0u);
    EXPECT_TRUE(client.socket().hasPendingDatagrams());
}

// A reply that arrived in time but sits behind late replies of the previous exchange is taken,
// even when the client's thread comes to the socket only after the deadline (a busy machine):
// the wait of 0 ms stands for a thread that got the processor late.
TEST(UdpClient, ReplyQueuedBehindStaleRepliesIsTakenAfterTheDeadline)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    ASSERT_EQ(client.getTransferId(), 1u);

    QUdpSocket sender;
    const QByteArray stale = makeUdpServerDatagram(srtReplyData, 0, 0, 1, QByteArray("\x13", 1));
    const QByteArray reply = makeUdpServerDatagram(srtReplyData, 1, 0, 1, QByteArray("\x21\x22", 2));
    for (int i = 0; i < 3; ++i)
        sender.writeDatagram(stale, kLocal, client.socket().localPort());
    sender.writeDatagram(reply, kLocal, client.socket().localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.socket().hasPendingDatagrams(); }, linktest::AnswerWaitMs));

    ASSERT_TRUE(client.recvServerRpl(client.socket(), 0));
    EXPECT_EQ(client.getRplPayload(), QByteArray("\x21\x22", 2));
    const Counters c(client.getErrCounters());
    EXPECT_EQ(c.timeout + c.trId, 0u);
}

// A wait that ends without a reply passes its hold point and then looks at the socket once more:
// a reply that came while the client was held is taken, and with none the wait ends as a
// time-out. The rigs hold the client there until their fake has answered what it was sent.
TEST(UdpClient, WaitEndHoldLooksAtTheSocketOnceMore)
{
    FakeController fake(kLocal);
    fake.setResponder([](const QByteArray &) { return QByteArray("\x13", 1); });
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    client.setCommTimeout(20);
    fake.setDataReplyDelayMs(300); // far past the wait: only the hold lets the reply count

    std::atomic<int> held{0};
    replyWaitEndHold().set([&] {
        ++held;
        fake.answerWhatArrived();
    });
    bool err = false;
    EXPECT_EQ(client.sendData(QByteArray("\x02", 1), err), ucsOk);
    EXPECT_EQ(client.getRplData(), QByteArray("\x13", 1));
    EXPECT_EQ(held.load(), 1);
    EXPECT_EQ(client.getErrCounters().errTimeoutCnt, 0u);

    fake.setDataReplyDelayMs(0);
    fake.pushFaults({FakeController::Drop, FakeController::Drop, FakeController::Drop});
    EXPECT_EQ(client.sendData(QByteArray("\x02", 1), err), ucsError);
    replyWaitEndHold().clear();
    EXPECT_EQ(held.load(), 1 + 3); // once per attempt
    EXPECT_EQ(client.getErrCounters().errTimeoutCnt, 3u);
}

TEST(UdpClient, DisconnectSendsTwiceAndForgetsTheAddress)
{
    FakeController fake(kLocal);
    UdpClient client(fake.port(), kReplyWaitMs, 3);
    ASSERT_EQ(client.connectToServer(kLocal), ucsOk);
    fake.clearReceived();
    client.disconnectFromServer();
    EXPECT_TRUE(client.getServerAddress().isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.countOfType(smtDisconnect) == 2; }, linktest::AnswerWaitMs));
}

TEST(UdpClient, DiscoverTimeoutBelowTheCommunicationTimeoutIsWarned)
{
    UdpClient client(43123, 25, 10);
    {
        linktest::LogCapture log;
        client.setDiscoverTimeout(500);
        EXPECT_FALSE(log.contains("discovery timeout < communication timeout"));
    }
    linktest::LogCapture log;
    client.setDiscoverTimeout(10);
    EXPECT_TRUE(log.contains("Warning! discovery timeout < communication timeout!"));
    EXPECT_EQ(client.getDiscoverTimeout(), 10u);
}
