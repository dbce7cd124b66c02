#include "bootloader/bootloaderdevice.h"
#include "bootloader/fakeudppeer.h"
#include "support/testutil.h"
#include "support/threadsafespy.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <map>
#include <memory>

using namespace testpeer;

namespace {

QByteArray makeImage(int chunks, int extra)
{
    QByteArray image(kBootImageHeaderSize + kBootChunkDataSize * chunks + extra, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return image;
}

// "H" header, "C<n>" data chunk n, "E" end, "P" poll; anything else "?<type>".
QString label(const QByteArray &frame)
{
    switch (frameType(frame)) {
    case 11:
        return QStringLiteral("H");
    case 12:
        return frame.size() >= 13 ? QStringLiteral("C%1").arg(
                       qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(frame.constData() + 9)))
                                  : QStringLiteral("C?");
    case 8:
        return QStringLiteral("E");
    case 0:
        return QStringLiteral("P");
    default:
        return QStringLiteral("?%1").arg(frameType(frame));
    }
}

QStringList labels(const FakeUdpPeer &peer)
{
    QStringList out;
    for (const Datagram &d : peer.received())
        out << label(d.data);
    return out;
}

// Every frame a device sends must be exactly as long as its type says, carry a valid CRC word and,
// for image frames, exactly the image bytes it stands for.
void expectFramesWellFormed(const FakeUdpPeer &peer, const QByteArray &image)
{
    for (const Datagram &d : peer.received()) {
        const QByteArray &f = d.data;
        ASSERT_GE(f.size(), 8);
        ASSERT_EQ(f.size(), bootloaderRequestLength(frameType(f))) << qPrintable(label(f));
        QByteArray zeroed = f;
        zeroed.replace(4, 4, QByteArray(4, '\0'));
        EXPECT_EQ(crc32(zeroed), qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(f.constData() + 4)));
        if (frameType(f) == 11) {
            EXPECT_EQ(f.mid(8), image.left(256));
        }
        if (frameType(f) == 12) {
            const int index = qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(f.constData() + 9));
            EXPECT_EQ(static_cast<uchar>(f[8]), 1);
            ASSERT_GE(index, 0);
            ASSERT_LE(256 + 260 * (index + 1), image.size());
            EXPECT_EQ(f.mid(13), image.mid(256 + 260 * index, 260));
        }
    }
}

class BootDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frames = std::make_unique<FakeUdpPeer>(address, 0);
        commands = std::make_unique<FakeUdpPeer>(address, 0);
        ASSERT_TRUE(frames->isBound());
        ASSERT_TRUE(commands->isBound());
        settings.framePort = frames->port();
        settings.commandPort = commands->port();
        // Generous enough that a loaded machine does not turn a late answer into a repeat; tests
        // that wait for time-outs shorten it themselves.
        settings.pollIntervalMs = 3;
        settings.uploadTimeoutMs = 400;
    }

    // Answers the n-th frame received (0 = the header) through 'script'; ACK when it returns
    // nothing. End frames get no answer.
    void scriptFrames(std::function<QList<QByteArray>(int, const QByteArray &)> script)
    {
        auto counter = std::make_shared<int>(0);
        frames->setHandler([script, counter](const Datagram &d) -> QList<QByteArray> {
            if (frameType(d.data) == blReqEnd)
                return {};
            const int n = (*counter)++;
            QList<QByteArray> replies = script ? script(n, d.data) : QList<QByteArray>();
            return replies.isEmpty() ? QList<QByteArray>{bootAck()} : replies;
        });
    }

    std::unique_ptr<UdpBootloaderDevice> makeDevice(bool inBootloader)
    {
        return std::make_unique<UdpBootloaderDevice>(1, address, 77, inBootloader, QString(), settings);
    }

    const QHostAddress address{QStringLiteral("127.0.0.2")};
    std::unique_ptr<FakeUdpPeer> frames;
    std::unique_ptr<FakeUdpPeer> commands;
    BootloaderSettings settings;
};

} // namespace

TEST_F(BootDeviceTest, UploadsHeaderAndWholeChunksInOrder)
{
    scriptFrames(nullptr);
    const QByteArray image = makeImage(3, 10); // ten trailing bytes are never sent
    auto device = makeDevice(true);
    device->setFirmware(QSharedPointer<QByteArray>::create(image));
    QSignalSpy progress(device.get(), &BootloaderDevice::updateProgress_SIG);
    QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);

    device->uploadFirmware_SLOT();
    ASSERT_TRUE(done.wait(AnswerWaitMs));
    EXPECT_EQ(done.first().at(0).toBool(), true);
    EXPECT_EQ(done.first().at(1).toBool(), false);
    EXPECT_EQ(done.first().at(2).value<NAckReason_t>(), nackOTHER);
    ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == 5; }, AnswerWaitMs));
    EXPECT_EQ(labels(*frames), QStringList({"H", "C0", "C1", "C2", "E"}));
    expectFramesWellFormed(*frames, image);
    ASSERT_EQ(progress.size(), 3);
    EXPECT_FLOAT_EQ(progress.at(0).at(0).toFloat(), 0.0f);
    EXPECT_FLOAT_EQ(progress.at(1).at(0).toFloat(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(progress.at(2).at(0).toFloat(), 2.0f / 3.0f);
    EXPECT_EQ(device->state(), BootloaderDevice::StateIdle);
}

TEST_F(BootDeviceTest, HeaderOnlyImageEndsWithTheHeaderAck)
{
    scriptFrames(nullptr);
    auto device = makeDevice(true);
    device->setFirmware(QSharedPointer<QByteArray>::create(makeImage(0, 0)));
    QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
    device->uploadFirmware_SLOT();
    ASSERT_TRUE(done.wait(AnswerWaitMs));
    EXPECT_TRUE(done.first().at(0).toBool());
    ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == 2; }, AnswerWaitMs));
    EXPECT_EQ(labels(*frames), QStringList({"H", "E"}));
}

TEST_F(BootDeviceTest, ImageShorterThanItsHeaderFailsWithoutSendingIt)
{
    auto device = makeDevice(true);
    device->setFirmware(QSharedPointer<QByteArray>::create(QByteArray(100, 'x')));
    QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
    device->uploadFirmware_SLOT();
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done.first().at(0).toBool());
    ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == 1; }, AnswerWaitMs));
    EXPECT_EQ(labels(*frames), QStringList({"E"}));
}

TEST_F(BootDeviceTest, NackReasonsTakeTheirTurns)
{
    struct Case
    {
        const char *what;
        std::map<int, QList<uint32_t>> nacks; // frame number -> reasons answered (first one used)
        QStringList expected;
        bool status;
        bool isNack;
        NAckReason_t reason;
    };
    const QList<Case> cases = {
            {"FRAMEMISS for chunk 2 re-sends chunk 1",
             {{3, {nackFRAMEMISS}}},
             {"H", "C0", "C1", "C2", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
            {"FRAMEREP for chunk 1 sends chunk 2",
             {{2, {nackFRAMEREP}}},
             {"H", "C0", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
            {"FRAMEREP for the last chunk finishes",
             {{3, {nackFRAMEREP}}},
             {"H", "C0", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
            {"FRAMEMISS for the header stays at the header",
             {{0, {nackFRAMEMISS}}},
             {"H", "H", "C0", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
            {"HDRCRC for the header: repeated by the timer",
             {{0, {nackHDRCRC}}},
             {"H", "H", "C0", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
            {"BADHWVER ends the upload", {{1, {nackBADHWVER}}}, {"H", "C0", "E"}, false, true, nackBADHWVER},
            {"BADHWNAME for the header ends the upload",
             {{0, {nackBADHWNAME}}},
             {"H", "E"},
             false,
             true,
             nackBADHWNAME},
            {"CRC NACK repeats the chunk",
             {{2, {nackCRC}}},
             {"H", "C0", "C1", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
            {"five repeats, then failure",
             {{2, {nackCRC}}, {3, {nackCRC}}, {4, {nackCRC}}, {5, {nackCRC}}, {6, {nackCRC}}, {7, {nackCRC}}},
             {"H", "C0", "C1", "C1", "C1", "C1", "C1", "C1", "E"},
             false,
             false,
             nackOTHER},
            {"an ACK clears the repeat count",
             {{1, {nackCRC}},
              {2, {nackCRC}},
              {3, {nackCRC}},
              {4, {nackCRC}},
              {5, {nackCRC}},
              {7, {nackCRC}},
              {8, {nackCRC}},
              {9, {nackCRC}},
              {10, {nackCRC}},
              {11, {nackCRC}}},
             {"H", "C0", "C0", "C0", "C0", "C0", "C0", "C1", "C1", "C1", "C1", "C1", "C1", "C2", "E"},
             true,
             false,
             nackOTHER},
    };
    const QByteArray image = makeImage(3, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frames->clearReceived();
        const auto nacks = c.nacks;
        scriptFrames([nacks](int n, const QByteArray &) -> QList<QByteArray> {
            const auto it = nacks.find(n);
            if (it == nacks.end())
                return {};
            return {bootNack(it->second.first())};
        });
        auto device = makeDevice(true);
        device->setFirmware(QSharedPointer<QByteArray>::create(image));
        QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
        device->uploadFirmware_SLOT();
        ASSERT_TRUE(done.wait(AnswerWaitMs));
        EXPECT_EQ(done.first().at(0).toBool(), c.status);
        EXPECT_EQ(done.first().at(1).toBool(), c.isNack);
        EXPECT_EQ(done.first().at(2).value<NAckReason_t>(), c.reason);
        ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == c.expected.size(); }, AnswerWaitMs));
        QTest::qWait(100); // nothing may follow the end frame
        EXPECT_EQ(labels(*frames), c.expected);
        expectFramesWellFormed(*frames, image);
        EXPECT_EQ(done.size(), 1);
    }
}

TEST_F(BootDeviceTest, UnansweredFrameGoesOutSixTimesThenEnds)
{
    settings.uploadTimeoutMs = 40;
    frames->setHandler(nullptr);
    auto device = makeDevice(true);
    device->setFirmware(QSharedPointer<QByteArray>::create(makeImage(2, 0)));
    QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
    device->uploadFirmware_SLOT();
    ASSERT_TRUE(done.wait(AnswerWaitMs));
    EXPECT_FALSE(done.first().at(0).toBool());
    EXPECT_FALSE(done.first().at(1).toBool());
    EXPECT_EQ(done.first().at(2).value<NAckReason_t>(), nackOTHER);
    ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == 7; }, AnswerWaitMs));
    EXPECT_EQ(labels(*frames), QStringList({"H", "H", "H", "H", "H", "H", "E"}));
}

TEST_F(BootDeviceTest, MalformedAndForeignRepliesAreDropped)
{
    // Before every real ACK the fake sends a burst of datagrams that must all be ignored: if any
    // were taken, the chunk sequence would change (a NACK FRAMEREP skips a chunk, BADHWNAME ends).
    FakeUdpPeer stranger(QHostAddress(QStringLiteral("127.0.0.3")), 0);
    ASSERT_TRUE(stranger.isBound());
    auto *strangerPtr = &stranger;
    frames->setHandler([strangerPtr](const Datagram &d) -> QList<QByteArray> {
        if (frameType(d.data) == blReqEnd)
            return {};
        strangerPtr->sendTo(bootNack(nackBADHWNAME), d.from, d.fromPort); // right form, wrong sender
        QList<QByteArray> burst;
        QByteArray badCrc = bootNack(nackFRAMEREP);
        badCrc[9] = static_cast<char>(badCrc[9] ^ 0x40);
        burst << bootAck().left(6) << badCrc << bootReply(11, QByteArray(), 40) << bootNack(nackFRAMEREP).left(11)
              << QByteArray() << QByteArray(1, '\0') << bootReply(1, QByteArray(4, '\x05'), 12, 11);
        QRandomGenerator seeded(0x4b657374u); // fixed seed: a failure replays
        auto *rng = &seeded;
        for (int i = 0; i < 8; ++i) {
            QByteArray junk(rng->bounded(0, 60), '\0');
            for (int k = 0; k < junk.size(); ++k)
                junk[k] = static_cast<char>(rng->bounded(256));
            burst << junk;
        }
        burst << bootAck();
        return burst;
    });
    const QByteArray image = makeImage(4, 0);
    auto device = makeDevice(true);
    device->setFirmware(QSharedPointer<QByteArray>::create(image));
    QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
    device->uploadFirmware_SLOT();
    ASSERT_TRUE(done.wait(AnswerWaitMs));
    EXPECT_TRUE(done.first().at(0).toBool());
    ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == 6; }, AnswerWaitMs));
    EXPECT_EQ(labels(*frames), QStringList({"H", "C0", "C1", "C2", "C3", "E"}));
    // Five answered frames, each preceded by 15 bad datagrams and one from the stranger.
    EXPECT_EQ(device->droppedDatagramCount(), 5u * 16u);
}

TEST_F(BootDeviceTest, DeviceAlreadyInBootloaderSwitchesWithoutTraffic)
{
    auto device = makeDevice(true);
    QSignalSpy switched(device.get(), &BootloaderDevice::swToBootloaderMode_SIG);
    device->toBootloaderMode_SLOT();
    ASSERT_EQ(switched.size(), 1); // reported from within the slot
    EXPECT_TRUE(switched.first().at(0).toBool());
    QTest::qWait(50);
    EXPECT_EQ(frames->receivedCount(), 0);
    EXPECT_EQ(commands->receivedCount(), 0);
}

TEST_F(BootDeviceTest, SwitchingPollsUntilTheBootloaderAcks)
{
    auto polls = std::make_shared<int>(0);
    frames->setHandler([polls](const Datagram &d) -> QList<QByteArray> {
        if (frameType(d.data) == blReqPoll && ++*polls == 3)
            return {bootAck()};
        return {};
    });
    auto device = makeDevice(false);
    QSignalSpy switched(device.get(), &BootloaderDevice::swToBootloaderMode_SIG);
    device->toBootloaderMode_SLOT();
    ASSERT_TRUE(switched.wait(AnswerWaitMs));
    EXPECT_TRUE(switched.first().at(0).toBool());
    EXPECT_TRUE(device->isInBootloader());
    EXPECT_EQ(device->state(), BootloaderDevice::StateIdle);
    // The fakes read on their own threads: what was sent may still sit in their sockets.
    ASSERT_TRUE(testutil::waitUntil([&] { return commands->receivedCount() >= 1; }, AnswerWaitMs));
    ASSERT_EQ(commands->receivedCount(), 1);
    EXPECT_EQ(commands->received().first().data, QByteArray("ConnBoot\n"));
    // Polls only, and none after the ACK has been handled (a loaded machine may send one or two
    // more while the ACK is on its way): the count settles.
    int settled = -1;
    for (int i = 0; i < 40 && settled != frames->receivedCount(); ++i) {
        settled = frames->receivedCount();
        QTest::qWait(50);
    }
    const QStringList sent = labels(*frames);
    EXPECT_EQ(sent.size(), settled);
    EXPECT_GE(sent.size(), 3);
    EXPECT_EQ(sent.count("P"), sent.size());
}

TEST_F(BootDeviceTest, SwitchingGivesUpAfter180Polls)
{
    settings.pollIntervalMs = 1;
    auto device = makeDevice(false);
    QSignalSpy switched(device.get(), &BootloaderDevice::swToBootloaderMode_SIG);
    device->toBootloaderMode_SLOT();
    ASSERT_TRUE(switched.wait(AnswerWaitMs));
    EXPECT_FALSE(switched.first().at(0).toBool());
    EXPECT_FALSE(device->isInBootloader());
    ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == 181; }, AnswerWaitMs));
    QStringList expected;
    for (int i = 0; i < 180; ++i)
        expected << "P";
    expected << "E";
    EXPECT_EQ(labels(*frames), expected);
    EXPECT_EQ(commands->receivedCount(), 1);
}

TEST_F(BootDeviceTest, CancelStopsAnUpload)
{
    settings.uploadTimeoutMs = 40;
    frames->setHandler(nullptr);
    auto device = makeDevice(true);
    device->setFirmware(QSharedPointer<QByteArray>::create(makeImage(2, 0)));
    QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
    device->uploadFirmware_SLOT();
    device->cancel();
    QTest::qWait(4 * settings.uploadTimeoutMs);
    EXPECT_EQ(device->state(), BootloaderDevice::StateCancelled);
    EXPECT_EQ(done.size(), 0);
    EXPECT_EQ(labels(*frames), QStringList({"H"}));
}

TEST_F(BootDeviceTest, RandomWellFormedAnswersNeverSendOutsideTheImage)
{
    // Answers that pass the reply check but arrive in any order: ACKs, NACKs of every reason (and
    // of reasons the client does not know), and replies of types an upload does not expect. Runs
    // of FRAMEREP and FRAMEMISS push the chunk index against both ends; whatever happens, every
    // chunk frame must lie inside the image and the upload must end exactly once, with one end
    // frame and nothing after it.
    settings.uploadTimeoutMs = 15;
    const QByteArray image = makeImage(5, 7);
    for (quint32 seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        frames->clearReceived();
        auto rng = std::make_shared<QRandomGenerator>(seed);
        frames->setHandler([rng](const Datagram &) -> QList<QByteArray> {
            QList<QByteArray> out;
            const int count = rng->bounded(3); // none, one or two answers
            for (int i = 0; i < count; ++i) {
                switch (rng->bounded(6)) {
                case 0:
                case 1:
                    out << bootAck();
                    break;
                case 2:
                    out << bootNack(rng->bounded(2) ? nackFRAMEREP : nackFRAMEMISS);
                    break;
                case 3:
                    out << bootNack(rng->bounded(14));
                    break;
                case 4:
                    out << bootSerialAnswer(rng->generate64());
                    break;
                default:
                    out << bootNack(rng->generate());
                    break;
                }
            }
            return out;
        });
        auto device = makeDevice(true);
        device->setFirmware(QSharedPointer<QByteArray>::create(image));
        QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);
        device->uploadFirmware_SLOT();
        ASSERT_TRUE(done.wait(AnswerWaitMs));
        // The fake reads on its own thread: the end frame may still be on its way to it.
        ASSERT_TRUE(testutil::waitUntil([&] { return labels(*frames).contains("E"); }, AnswerWaitMs));
        QTest::qWait(40); // late answers and any stray repeat would show up now
        EXPECT_EQ(done.size(), 1);
        EXPECT_EQ(device->state(), BootloaderDevice::StateIdle);
        const QStringList sent = labels(*frames);
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.count("E"), 1);
        EXPECT_EQ(sent.last(), "E");
        expectFramesWellFormed(*frames, image);
        const int index = device->chunkIndex();
        EXPECT_GE(index, -1);
        EXPECT_LE(index, device->chunkCount());
    }
}

TEST_F(BootDeviceTest, TimeOutThatTookTheAnswerLeavesTheDeviceHearing)
{
    // A time-out can be handled after its answer has come and before that answer's read notice:
    // where a socket's notices are queued messages, as on Windows, a time-out handled just as the
    // answer comes runs ahead of the answer's notice. The time-out takes the answer, and the
    // notice that follows finds the socket empty. QUdpSocket notices nothing more until the next
    // read, so a device that reads only while datagrams are pending hears no further answer until
    // its next time-out.
    // The device runs in a thread of its own, as the firmware upload dialog runs it. That thread
    // is held until the answer is in the device's socket; the time-out is then handled as a
    // queued call, which runs ahead of the read notice of the same turn. Neither wait falls due
    // within the test, so only the read notices can move the exchange on.
    struct Case
    {
        const char *what;
        bool inBootloader;
        std::function<void(UdpBootloaderDevice &)> start; // in the device's thread
        QStringList expected;
    };
    const QList<Case> cases = {
            {"the upload's wait takes the header's answer",
             true,
             [](UdpBootloaderDevice &d) { d.uploadFirmware_SLOT(); },
             {"H", "C0", "C1", "E"}},
            {"the switch's wait takes the poll's answer, the upload follows as the connector starts it",
             false,
             [](UdpBootloaderDevice &d) {
                 d.toBootloaderMode_SLOT();
                 d.timerTimeout_SLOT(); // the first poll falls due
             },
             {"P", "H", "C0", "C1", "E"}},
    };
    const int never = 10 * AnswerWaitMs * testutil::waitScale();
    settings.uploadTimeoutMs = never;
    settings.pollIntervalMs = never;
    const QByteArray image = makeImage(2, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frames->clearReceived();
        commands->clearReceived();

        QThread thread;
        thread.start();
        // Deleted in its own thread, also when an assertion ends the case early.
        UdpBootloaderDevice *d = makeDevice(c.inBootloader).release();
        d->setFirmware(QSharedPointer<QByteArray>::create(image));
        // The connector starts the upload by a queued call once the switch is reported.
        QObject::connect(
                d, &BootloaderDevice::swToBootloaderMode_SIG, d,
                [d](bool inBootloader) {
                    if (inBootloader)
                        d->uploadFirmware_SLOT();
                },
                Qt::QueuedConnection);
        testutil::ThreadSafeSpy done(d, &BootloaderDevice::firmwareUploaded_SIG);
        d->moveToThread(&thread);
        const auto endThread = qScopeGuard([&] {
            QMetaObject::invokeMethod(
                    d, [d] { d->deleteLater(); }, Qt::QueuedConnection);
            thread.quit();
            EXPECT_TRUE(thread.wait(AnswerWaitMs));
            frames->setHandler(nullptr);
        });

        // The first frame is answered at once. The next one is answered only once the device's
        // thread has ended the turn in which that frame went out, so that its answer cannot come
        // before the read notice of the answer the time-out took.
        auto counter = std::make_shared<int>(0);
        frames->setHandler([counter, d](const Datagram &dg) -> QList<QByteArray> {
            if (frameType(dg.data) == blReqEnd)
                return {};
            if ((*counter)++ == 1) {
                auto turnEnded = std::make_shared<QSemaphore>();
                QMetaObject::invokeMethod(
                        d, [turnEnded] { turnEnded->release(); }, Qt::QueuedConnection);
                turnEnded->tryAcquire(1, AnswerWaitMs);
            }
            return {bootAck()};
        });

        bool answerArrived = false;
        QMetaObject::invokeMethod(
                d,
                [&] {
                    c.start(*d);
                    auto *socket = d->findChild<QUdpSocket *>();
                    QDeadlineTimer deadline(qint64(AnswerWaitMs) * testutil::waitScale());
                    while (socket && !socket->hasPendingDatagrams() && !deadline.hasExpired())
                        QThread::msleep(1);
                    answerArrived = socket && socket->hasPendingDatagrams();
                    // Posted from within a queued call, it runs in the thread's next turn,
                    // whose look at the socket has seen the answer.
                    QMetaObject::invokeMethod(
                            d, [d] { d->timerTimeout_SLOT(); }, Qt::QueuedConnection);
                },
                Qt::BlockingQueuedConnection);
        ASSERT_TRUE(answerArrived);

        if (!testutil::waitUntil([&] { return done.count() == 1; }, AnswerWaitMs)) {
            ADD_FAILURE() << "the device stopped hearing its answers; frames sent: "
                          << qPrintable(labels(*frames).join(' '));
            continue;
        }
        EXPECT_TRUE(done.first().at(0).toBool());
        ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == c.expected.size(); }, AnswerWaitMs));
        EXPECT_EQ(labels(*frames), c.expected);
        expectFramesWellFormed(*frames, image);
    }
}

TEST_F(BootDeviceTest, AnswerTakenByTheTimeOutLeavesAWaitRunningOrTheUploadEnded)
{
    // On a busy machine a frame's answer can come after its wait has run out and before the
    // device's thread runs; the time-out then takes it. Here that happens on purpose: the fake
    // holds back its answer to one frame and sends it from the upload's hold point, which the
    // device passes once that frame's wait has fallen due and before it takes what arrived. The
    // other frames are answered with an ACK at once. Whatever the answer does, the time-out must
    // leave a wait running or the upload ended, and repeat nothing that the answer has repeated.
    struct Case
    {
        const char *what;
        int frame;      // the frame whose answer is late: 0 the header, then the chunks
        int chunkIndex; // the device's chunk index while that frame waits
        QByteArray answer;
        QStringList expected;
    };
    const QList<Case> cases = {
            // The refusal sends the index back to the header and starts no wait of its own: the
            // time-out is still due, so the unchanged frame goes out again and the timer runs.
            {"FRAMEMISS for chunk 0", 1, 0, bootNack(nackFRAMEMISS), {"H", "C0", "C0", "C0", "C1", "E"}},
            {"HDRCRC for the header", 0, -1, bootNack(nackHDRCRC), {"H", "H", "C0", "C1", "E"}},
            // The refusal repeats the chunk itself; the time-out adds no second repeat.
            {"CRC NACK for chunk 1", 2, 1, bootNack(nackCRC), {"H", "C0", "C1", "C1", "E"}},
            {"ACK for the last chunk", 2, 1, bootAck(), {"H", "C0", "C1", "E"}},
    };
    settings.uploadTimeoutMs = 50;
    const QByteArray image = makeImage(2, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frames->clearReceived();
        auto counter = std::make_shared<int>(0);
        const int lateFrame = c.frame;
        frames->setHandler([counter, lateFrame](const Datagram &dg) -> QList<QByteArray> {
            if (frameType(dg.data) == blReqEnd || (*counter)++ == lateFrame)
                return {};
            return {bootAck()};
        });
        auto device = makeDevice(true);
        device->setFirmware(QSharedPointer<QByteArray>::create(image));
        QSignalSpy done(device.get(), &BootloaderDevice::firmwareUploaded_SIG);

        bool sent = false;
        UdpBootloaderDevice *d = device.get();
        uploadAnswersHold().set([&] {
            // Runs in the device's thread, inside its time-out. The fake first answers what it
            // was sent, so that a busy machine turns no other answer into a repeat.
            frames->answerWhatArrived();
            if (sent || d->chunkIndex() != c.chunkIndex)
                return;
            // The late frame is out: its wait is the one that fell due.
            QDeadlineTimer deadline(AnswerWaitMs);
            while (frames->receivedCount() <= c.frame && !deadline.hasExpired())
                QThread::msleep(1);
            if (frames->receivedCount() <= c.frame)
                return;
            const Datagram late = frames->received().at(c.frame);
            frames->sendTo(c.answer, late.from, late.fromPort);
            auto *socket = d->findChild<QUdpSocket *>();
            while (!socket->hasPendingDatagrams() && !deadline.hasExpired())
                QThread::msleep(1);
            sent = socket->hasPendingDatagrams();
        });
        const auto clearHold = qScopeGuard([] { uploadAnswersHold().clear(); });

        device->uploadFirmware_SLOT();
        if (!done.wait(AnswerWaitMs)) {
            ADD_FAILURE() << "the upload stopped in state " << d->state() << " at chunk " << d->chunkIndex()
                          << "; frames sent: " << qPrintable(labels(*frames).join(' '));
            continue;
        }
        EXPECT_TRUE(sent) << "the late answer was never taken by a time-out";
        EXPECT_TRUE(done.first().at(0).toBool());
        ASSERT_TRUE(testutil::waitUntil([&] { return frames->receivedCount() == c.expected.size(); }, AnswerWaitMs));
        QTest::qWait(100); // nothing may follow the end frame
        EXPECT_EQ(labels(*frames), c.expected);
        EXPECT_EQ(done.size(), 1);
    }
}
