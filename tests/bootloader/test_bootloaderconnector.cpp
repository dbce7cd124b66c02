#include "bootloader/bootloaderconnector.h"
#include "bootloader/fakebootcontroller.h"
#include "bootloader/fakeudppeer.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

using namespace testpeer;

namespace {

QByteArray makeImage(int chunks)
{
    QByteArray image(kBootImageHeaderSize + kBootChunkDataSize * chunks, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 13);
    return image;
}

class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ports are taken by a probe on 127.0.0.9; the fakes bind the same ports on their own
        // addresses.
        probeCommands = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        probeFrames = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        ASSERT_TRUE(probeCommands->isBound() && probeFrames->isBound());
        settings.commandPort = probeCommands->port();
        settings.framePort = probeFrames->port();
        // Waits long enough that a loaded machine does not end a stage or repeat a frame early.
        settings.pollIntervalMs = 20; // 180 polls: 3.6 s for the switch into the bootloader
        settings.uploadTimeoutMs = 500;
        settings.discoveryWaitMs = 100;
        settings.resetCheckIntervalMs = 500;
        settings.foundDelayMs = 20;
        settings.useFixedAddresses = true;
        // A stage of a device list run takes the answers that come before its first silent wait
        // of 100 ms; the fakes answer from threads of their own, which a busy machine may run
        // later than that. Each stage is held, once its requests are out, until every fake has
        // answered what it was sent, so what a run finds is what the fakes say.
        const auto answerAll = [this] {
            for (const auto &c : controllers) {
                c->commands.answerWhatArrived();
                c->frames.answerWhatArrived();
            }
        };
        for (DeviceListStage stage : kStages)
            deviceListAnswersHold(stage).set(answerAll);
        // Likewise an upload's wait: when it ends, every fake answers what it was sent before the
        // device decides to repeat or give up, so a repeat means a lost answer, not a late one.
        uploadAnswersHold().set(answerAll);
    }

    void TearDown() override
    {
        for (DeviceListStage stage : kStages)
            deviceListAnswersHold(stage).clear();
        uploadAnswersHold().clear();
    }

    static constexpr DeviceListStage kStages[]
            = {DeviceListStage::Identify, DeviceListStage::Board, DeviceListStage::Query};

    FakeController &add(const QString &address, const Behaviour &b)
    {
        controllers.push_back(std::make_unique<FakeController>(address, settings.commandPort, settings.framePort, b));
        EXPECT_TRUE(controllers.back()->commands.isBound() && controllers.back()->frames.isBound())
                << qPrintable(address);
        settings.addresses << QHostAddress(address);
        return *controllers.back();
    }

    BootloaderDevicePtr device(const QString &address, bool inBootloader)
    {
        return BootloaderDevicePtr(
                new UdpBootloaderDevice(0, QHostAddress(address), 5, inBootloader, QString(), settings));
    }

    BootloaderSettings settings;
    std::unique_ptr<FakeUdpPeer> probeCommands;
    std::unique_ptr<FakeUdpPeer> probeFrames;
    std::vector<std::unique_ptr<FakeController>> controllers;
};

QList<float> floats(const QSignalSpy &spy)
{
    QList<float> out;
    for (const auto &args : spy)
        out << args.at(0).toFloat();
    return out;
}

} // namespace

TEST_F(ConnectorTest, JobSwitchesAllThenUploadsEach)
{
    Behaviour running;
    running.running = true;
    FakeController &a = add("127.0.0.2", running);
    FakeController &b = add("127.0.0.3", Behaviour());

    UdpBootloaderConnector connector(settings);
    QSignalSpy switching(&connector, &BootloaderConnector::switchingToBootMode_SIG);
    QSignalSpy uploading(&connector, &BootloaderConnector::firmwareUploading_SIG);
    QSignalSpy progress(&connector, &BootloaderConnector::progressUpdated_SIG);
    QSignalSpy uploaded(&connector, &BootloaderConnector::firmwareUploaded_SIG);
    QSignalSpy failed(&connector, &BootloaderConnector::updateFailed_SIG);

    connector.setFirmware(makeImage(2));
    connector.uploadDevices_SLOT({device("127.0.0.2", false), device("127.0.0.3", true)});
    connector.uploadFirmware_SLOT();
    ASSERT_TRUE(uploaded.wait(AnswerWaitMs));
    EXPECT_EQ(switching.size(), 1);
    EXPECT_EQ(uploading.size(), 1);
    EXPECT_EQ(failed.size(), 0);
    const QList<float> expected = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(floats(progress), expected);

    // The fakes read on their own threads: what was sent may still sit in their sockets.
    ASSERT_TRUE(testutil::waitUntil([&] { return a.commands.receivedCount() >= 1; }, AnswerWaitMs));
    ASSERT_EQ(a.commands.receivedCount(), 1);
    EXPECT_EQ(a.commands.received().first().data, QByteArray("ConnBoot\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return b.frames.receivedCount() == 4; }, AnswerWaitMs));
    ASSERT_TRUE(testutil::waitUntil([&] { return a.frameTypes().contains("8"); }, AnswerWaitMs));
    // Polls until the bootloader answers (a loaded machine may send another before the answer
    // is handled), then header, chunks and end.
    QStringList aTypes = a.frameTypes();
    int polls = 0;
    while (!aTypes.isEmpty() && aTypes.first() == QLatin1String("0")) {
        aTypes.removeFirst();
        ++polls;
    }
    EXPECT_GE(polls, 1);
    EXPECT_EQ(aTypes, QStringList({"11", "12", "12", "8"}));
    EXPECT_EQ(b.frameTypes(), QStringList({"11", "12", "12", "8"}));
    EXPECT_EQ(connector.getUploadDevices().size(), 2);
}

TEST_F(ConnectorTest, FailedDevicesAreReportedAndDropped)
{
    Behaviour silent;
    silent.answerPolls = false;
    Behaviour refusing;
    refusing.nackHeader = nackBADHWNAME;
    add("127.0.0.2", silent);
    FakeController &b = add("127.0.0.3", refusing);
    FakeController &c = add("127.0.0.4", Behaviour());

    UdpBootloaderConnector connector(settings);
    QSignalSpy toBootFailed(&connector, &BootloaderConnector::toBootFailed_SIG);
    QSignalSpy failed(&connector, &BootloaderConnector::updateFailed_SIG);
    QSignalSpy progress(&connector, &BootloaderConnector::progressUpdated_SIG);
    QSignalSpy uploaded(&connector, &BootloaderConnector::firmwareUploaded_SIG);

    connector.setFirmware(makeImage(2));
    connector.uploadDevices_SLOT({device("127.0.0.2", false), device("127.0.0.3", true), device("127.0.0.4", true)});
    connector.uploadFirmware_SLOT();
    ASSERT_TRUE(uploaded.wait(AnswerWaitMs));
    ASSERT_EQ(toBootFailed.size(), 1);
    EXPECT_EQ(toBootFailed.first().at(0).toUInt(), QHostAddress("127.0.0.2").toIPv4Address());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toUInt(), b.ip());
    EXPECT_TRUE(failed.first().at(1).toBool());
    EXPECT_EQ(failed.first().at(2).value<NAckReason_t>(), nackBADHWNAME);
    EXPECT_EQ(uploaded.size(), 1);
    EXPECT_FLOAT_EQ(progress.last().at(0).toFloat(), 1.0f);
    ASSERT_TRUE(testutil::waitUntil([&] { return c.frames.receivedCount() == 4; }, AnswerWaitMs));
    ASSERT_TRUE(testutil::waitUntil([&] { return b.frames.receivedCount() == 2; }, AnswerWaitMs));
    EXPECT_EQ(b.frameTypes(), QStringList({"11", "8"}));
    EXPECT_EQ(c.frameTypes(), QStringList({"11", "12", "12", "8"}));
    ASSERT_EQ(connector.getUploadDevices().size(), 1);
    EXPECT_EQ(connector.getUploadDevices().first()->getAddress(), QHostAddress("127.0.0.4"));
    QTest::qWait(20); // dropped devices are released from the event loop without trouble
}

TEST_F(ConnectorTest, EmptyJobEndsAtOnce)
{
    UdpBootloaderConnector connector(settings);
    QSignalSpy switching(&connector, &BootloaderConnector::switchingToBootMode_SIG);
    QSignalSpy uploaded(&connector, &BootloaderConnector::firmwareUploaded_SIG);
    connector.uploadFirmware_SLOT();
    EXPECT_EQ(uploaded.size(), 1);
    EXPECT_EQ(switching.size(), 0);
}

TEST_F(ConnectorTest, RepeatedDevicesInTheJob)
{
    FakeController &a = add("127.0.0.2", Behaviour());
    UdpBootloaderConnector connector(settings);
    const BootloaderDevicePtr local = device("127.0.0.2", true);
    connector.uploadDevices_SLOT({local, local});
    EXPECT_EQ(connector.getUploadDevices(), QList<BootloaderDevicePtr>({local}));

    // A device of another thread is re-created in the connector's thread for every mention.
    QThread other;
    const BootloaderDevicePtr foreign = device("127.0.0.2", true);
    foreign->moveToThread(&other);
    UdpBootloaderConnector second(settings);
    second.uploadDevices_SLOT({foreign, foreign});
    const auto copies = second.getUploadDevices();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_NE(copies.at(0), copies.at(1));
    for (const auto &copy : copies) {
        EXPECT_NE(copy, foreign);
        EXPECT_EQ(copy->thread(), second.thread());
        EXPECT_EQ(copy->getAddress(), foreign->getAddress());
        EXPECT_TRUE(copy->isInBootloader());
    }
    QSignalSpy uploaded(&second, &BootloaderConnector::firmwareUploaded_SIG);
    second.setFirmware(makeImage(1));
    second.uploadFirmware_SLOT();
    ASSERT_TRUE(uploaded.wait(AnswerWaitMs));
    ASSERT_TRUE(testutil::waitUntil([&] { return a.frames.receivedCount() == 6; }, AnswerWaitMs));
    EXPECT_EQ(a.frameTypes(), QStringList({"11", "12", "8", "11", "12", "8"}));
}

TEST_F(ConnectorTest, CleanUpStopsTheRunningJob)
{
    Behaviour silent;
    silent.answerPolls = false;
    FakeController &a = add("127.0.0.2", silent);
    UdpBootloaderConnector connector(settings);
    QSignalSpy cleaned(&connector, &BootloaderConnector::cleanUp_SIG);
    QSignalSpy uploaded(&connector, &BootloaderConnector::firmwareUploaded_SIG);
    connector.uploadDevices_SLOT({device("127.0.0.2", false)});
    connector.uploadFirmware_SLOT();
    ASSERT_TRUE(testutil::waitUntil([&] { return a.frames.receivedCount() >= 2; }, AnswerWaitMs));
    connector.cleanUp_SLOT();
    EXPECT_EQ(cleaned.size(), 1);
    const int polls = a.frames.receivedCount();
    QTest::qWait(50);
    EXPECT_LE(a.frames.receivedCount(), polls + 1);
    EXPECT_EQ(uploaded.size(), 0);
}

TEST_F(ConnectorTest, DiscoveryListsRunningAndBootloaderControllers)
{
    // Datagrams every fake sends before its genuine answer; none of them may create a device.
    QList<QByteArray> junk;
    IdentitySpec shortRecord;
    shortRecord.size = 110;
    IdentitySpec badMagic;
    badMagic.magic = 0x00FFAA54u;
    QByteArray badCrc = bootSerialAnswer(99);
    badCrc[12] = static_cast<char>(badCrc[12] ^ 1);
    junk << identityRecord(shortRecord) << identityRecord(badMagic) << badCrc << bootAck().left(5)
         << bootReply(11, QByteArray(), 40) << QByteArray() << QByteArray(3, '\x55');
    QRandomGenerator seeded(0x4b657374u); // fixed seed: a failure replays
    auto *rng = &seeded;
    for (int i = 0; i < 6; ++i) {
        QByteArray r(rng->bounded(0, 130), '\0');
        for (int k = 0; k < r.size(); ++k)
            r[k] = static_cast<char>(rng->bounded(256));
        junk << r;
    }

    Behaviour current;
    current.running = true;
    current.identity.deviceType = 1;
    current.identity.serial = 1001;
    current.junk = junk;
    add("127.0.0.2", current);

    Behaviour old = current;
    old.identity.version = 1;
    old.identity.serial = 1002;
    add("127.0.0.4", old);

    Behaviour otherKind = current;
    otherKind.identity.recordKind = 3;
    add("127.0.0.5", otherKind);

    Behaviour boot;
    boot.boardId = "ZERBIN-IP-RV2";
    boot.bootSerial = 2001;
    boot.junk = junk;
    add("127.0.0.3", boot);

    Behaviour noSerial = boot;
    noSerial.answerSerial = false;
    noSerial.bootSerial = 2002;
    add("127.0.0.6", noSerial);

    Behaviour macFirst = boot;
    macFirst.macBeforeSerial = true;
    macFirst.bootSerial = 2003;
    add("127.0.0.7", macFirst);

    Behaviour unknownBoard = boot;
    unknownBoard.boardId = "zerbin-ip-kx9";
    add("127.0.0.8", unknownBoard);

    UdpBootloaderConnector connector(settings);
    QSignalSpy updated(&connector, &BootloaderConnector::deviceListUpdated_SIG);
    connector.updateDeviceList_SLOT();
    ASSERT_EQ(updated.size(), 1);
    EXPECT_GE(connector.droppedDatagramCount(), static_cast<quint32>(junk.size()));

    const auto devices = connector.getDevices();
    QStringList addresses;
    for (const auto &d : devices)
        addresses << d->getAddress().toString();
    ASSERT_EQ(devices.size(), 4) << qPrintable(addresses.join(' '));
    // Running controllers first, in arrival order; then bootloaders in the order of their serials.
    QStringList running = addresses.mid(0, 2);
    QStringList booting = addresses.mid(2, 2);
    running.sort();
    booting.sort();
    EXPECT_EQ(running, QStringList({"127.0.0.2", "127.0.0.4"}));
    EXPECT_EQ(booting, QStringList({"127.0.0.3", "127.0.0.7"}));

    for (const auto &d : devices) {
        const QString a = d->getAddress().toString();
        SCOPED_TRACE(qPrintable(a));
        if (a == "127.0.0.2") {
            EXPECT_EQ(d->getModel(), 1);
            EXPECT_EQ(d->getSerialNumber(), 1001u);
            EXPECT_FALSE(d->isInBootloader());
            EXPECT_EQ(d->getMac(), "0A:1B:2C:3D:4E:5F");
        } else if (a == "127.0.0.4") {
            EXPECT_EQ(d->getSerialNumber(), 1002u);
            EXPECT_EQ(d->getMac(), "firmware too old");
        } else if (a == "127.0.0.3") {
            EXPECT_EQ(d->getModel(), 2);
            EXPECT_EQ(d->getSerialNumber(), 2001u);
            EXPECT_TRUE(d->isInBootloader());
            EXPECT_EQ(d->getMac(), "A1:B2:C3:D4:E5:F6");
        } else if (a == "127.0.0.7") {
            EXPECT_EQ(d->getSerialNumber(), 2003u);
            EXPECT_TRUE(d->getMac().isEmpty()); // its MAC came before its serial number
        }
    }
}

TEST_F(ConnectorTest, DiscoveryOverRepeatedBoardAnswersAndNoAddresses)
{
    Behaviour boot;
    boot.boardId = "zerbin-ip-kv2";
    boot.bootSerial = 7;
    FakeController &c = add("127.0.0.3", boot);
    settings.addresses << QHostAddress("127.0.0.3"); // asked twice, answers twice
    UdpBootloaderConnector connector(settings);
    connector.uploadDevices_SLOT({device("127.0.0.3", true)});
    connector.updateDeviceList_SLOT();
    ASSERT_EQ(connector.getDevices().size(), 1);
    EXPECT_TRUE(connector.getUploadDevices().isEmpty()); // a discovery empties the job
    EXPECT_EQ(c.frames.countReceived([](const QByteArray &f) { return frameType(f) == 2; }), 2);

    BootloaderSettings none = settings;
    none.addresses.clear();
    UdpBootloaderConnector empty(none);
    QSignalSpy updated(&empty, &BootloaderConnector::deviceListUpdated_SIG);
    empty.updateDeviceList_SLOT();
    EXPECT_EQ(updated.size(), 1);
    EXPECT_TRUE(empty.getDevices().isEmpty());
}

TEST_F(ConnectorTest, ResetWaitFindsTheControllerInTheThirdDiscovery)
{
    Behaviour back;
    back.running = true;
    back.identity.serial = 4242;
    back.identifyFrom = 3;
    FakeController &c = add("127.0.0.2", back);
    UdpBootloaderConnector connector(settings);
    QSignalSpy found(&connector, &BootloaderConnector::deviceFound_SIG);
    connector.waitForReset_SLOT(4242);
    ASSERT_TRUE(found.wait(AnswerWaitMs));
    EXPECT_EQ(found.first().at(0).toUInt(), c.ip());
    EXPECT_EQ(c.identifyRequests(), 3);
    QTest::qWait(3 * settings.resetCheckIntervalMs);
    EXPECT_EQ(c.identifyRequests(), 3); // no discovery after the controller was found
    EXPECT_EQ(found.size(), 1);
}

TEST_F(ConnectorTest, ResetWaitGivesUpAfterNineDiscoveries)
{
    // The controller only answers from its bootloader, under the awaited serial number.
    Behaviour boot;
    boot.boardId = "zerbin-ip-kv2";
    boot.bootSerial = 4242;
    FakeController &c = add("127.0.0.2", boot);
    settings.resetCheckIntervalMs = 350;
    UdpBootloaderConnector connector(settings);
    QSignalSpy found(&connector, &BootloaderConnector::deviceFound_SIG);
    connector.waitForReset_SLOT(4242);
    ASSERT_TRUE(found.wait(30000));
    EXPECT_EQ(found.first().at(0).toUInt(), 0u);
    EXPECT_EQ(c.identifyRequests(), 9);
    QTest::qWait(2 * settings.resetCheckIntervalMs);
    EXPECT_EQ(found.size(), 1);
}

TEST_F(ConnectorTest, JobOverRandomAnswersEndsOnceAndAccountsForEveryDevice)
{
    // Three bootloaders that answer every frame with a random mix of well-formed replies. Devices
    // fail or succeed in any order; the job must still end exactly once, report every failure,
    // keep exactly the successful devices and leave each controller with one end frame.
    // An answer comes before its frame's wait runs out or after it, which a loaded machine
    // decides; here the seed decides it too: a quarter of the answers are held back and sent
    // only when a wait has run out, so that its time-out takes them.
    settings.uploadTimeoutMs = 15;
    const QStringList addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    struct LateAnswers
    {
        QMutex mutex;
        QList<QPair<QByteArray, Datagram>> answers; // answer, and the frame it answers
    };
    std::vector<std::shared_ptr<LateAnswers>> late;
    uploadAnswersHold().set([this, &late] {
        for (size_t i = 0; i < qMin(controllers.size(), late.size()); ++i) {
            controllers[i]->frames.answerWhatArrived();
            QList<QPair<QByteArray, Datagram>> due;
            {
                QMutexLocker lock(&late[i]->mutex);
                due.swap(late[i]->answers);
            }
            for (const auto &answer : qAsConst(due))
                controllers[i]->frames.sendTo(answer.first, answer.second.from, answer.second.fromPort);
        }
    });
    const auto clearHold = qScopeGuard([] { uploadAnswersHold().clear(); }); // before 'late' goes
    for (quint32 seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        controllers.clear();
        late.clear();
        settings.addresses.clear();
        DeviceVector job;
        for (int i = 0; i < addresses.size(); ++i) {
            FakeController &c = add(addresses.at(i), Behaviour());
            late.push_back(std::make_shared<LateAnswers>());
            auto rng = std::make_shared<QRandomGenerator>(seed * 10 + static_cast<quint32>(i));
            c.frames.setHandler([rng, held = late.back()](const Datagram &d) -> QList<QByteArray> {
                if (frameType(d.data) == blReqEnd)
                    return {};
                QList<QByteArray> answers;
                switch (rng->bounded(8)) {
                case 0:
                    break;
                case 1:
                    answers = {bootNack(rng->bounded(12))};
                    break;
                case 2:
                    answers = {bootNack(nackFRAMEREP), bootAck()};
                    break;
                case 3:
                    answers = {bootNack(nackFRAMEMISS)};
                    break;
                default:
                    answers = {bootAck()};
                    break;
                }
                if (rng->bounded(4) != 0)
                    return answers;
                QMutexLocker lock(&held->mutex);
                for (const QByteArray &answer : qAsConst(answers))
                    held->answers.append({answer, d});
                return {};
            });
            job << device(addresses.at(i), true);
        }
        UdpBootloaderConnector connector(settings);
        QSignalSpy failed(&connector, &BootloaderConnector::updateFailed_SIG);
        QSignalSpy uploaded(&connector, &BootloaderConnector::firmwareUploaded_SIG);
        QSignalSpy progress(&connector, &BootloaderConnector::progressUpdated_SIG);
        connector.setFirmware(makeImage(4));
        connector.uploadDevices_SLOT(job);
        connector.uploadFirmware_SLOT();
        ASSERT_TRUE(uploaded.wait(AnswerWaitMs));
        QTest::qWait(40);
        EXPECT_EQ(uploaded.size(), 1);
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_FLOAT_EQ(progress.last().at(0).toFloat(), 1.0f);

        QSet<uint> failedAddresses;
        for (const auto &args : failed)
            failedAddresses.insert(args.at(0).toUInt());
        EXPECT_EQ(failedAddresses.size(), failed.size()) << "a device reported twice";
        const auto kept = connector.getUploadDevices();
        EXPECT_EQ(kept.size() + failed.size(), addresses.size());
        for (const auto &d : kept)
            EXPECT_FALSE(failedAddresses.contains(d->getAddress().toIPv4Address()));
        for (const auto &c : controllers) {
            ASSERT_TRUE(testutil::waitUntil([&] { return c->frameTypes().count("8") == 1; }, AnswerWaitMs));
            EXPECT_EQ(c->frameTypes().last(), "8");
        }
    }
}

TEST_F(ConnectorTest, JobDrivenFromAnotherThreadThroughQueuedCallsAndSignals)
{
    // The way a user interface drives the client: the connector lives in a worker thread, its
    // slots are called queued by name and its signals arrive queued in this thread, so every type
    // they carry must be a registered meta-type.
    Behaviour good;
    good.boardId = "zerbin-ip-kv2";
    good.bootSerial = 11;
    add("127.0.0.2", good);
    Behaviour refusing = good;
    refusing.bootSerial = 12;
    refusing.nackHeader = nackBADHWVER;
    add("127.0.0.3", refusing);

    QThread worker;
    auto *connector = new UdpBootloaderConnector(settings);
    connector->moveToThread(&worker);
    worker.start();

    QObject here;
    int listed = 0, uploaded = 0, cleaned = 0;
    QList<uint> failedAddresses;
    QList<NAckReason_t> failedReasons;
    QObject::connect(connector, &BootloaderConnector::deviceListUpdated_SIG, &here, [&] { ++listed; });
    QObject::connect(connector, &BootloaderConnector::firmwareUploaded_SIG, &here, [&] { ++uploaded; });
    QObject::connect(connector, &BootloaderConnector::cleanUp_SIG, &here, [&] { ++cleaned; });
    QObject::connect(connector, &BootloaderConnector::updateFailed_SIG, &here,
                     [&](uint address, bool isNAck, NAckReason_t reason) {
                         EXPECT_TRUE(isNAck);
                         failedAddresses << address;
                         failedReasons << reason;
                     });
    // A failed assertion returns early; the worker still ends, with the connector and its devices
    // deleted in their own thread, instead of a running thread aborting the process.
    // A functor call hands this thread's past over visibly to the thread checker; a call by name
    // reaches Qt's own slot unseen.
    const auto endWorker = qScopeGuard([&] {
        QMetaObject::invokeMethod(
                connector, [connector] { connector->deleteLater(); }, Qt::QueuedConnection);
        worker.quit();
        EXPECT_TRUE(worker.wait(AnswerWaitMs));
    });

    ASSERT_TRUE(QMetaObject::invokeMethod(connector, "updateDeviceList_SLOT", Qt::QueuedConnection));
    ASSERT_TRUE(testutil::waitUntil([&] { return listed == 1; }, AnswerWaitMs));
    {
        DeviceVector chosen;
        for (const BootloaderDevicePtr &d : connector->getDevices()) {
            EXPECT_EQ(d->thread(), &worker);
            chosen << d;
        }
        ASSERT_EQ(chosen.size(), 2);
        connector->setFirmware(makeImage(2));
        ASSERT_TRUE(QMetaObject::invokeMethod(connector, "uploadDevices_SLOT", Qt::QueuedConnection,
                                              Q_ARG(DeviceVector, chosen)));
    }
    ASSERT_TRUE(QMetaObject::invokeMethod(connector, "uploadFirmware_SLOT", Qt::QueuedConnection));
    ASSERT_TRUE(testutil::waitUntil([&] { return uploaded == 1; }, AnswerWaitMs));
    ASSERT_EQ(failedAddresses.size(), 1);
    EXPECT_EQ(failedAddresses.first(), QHostAddress("127.0.0.3").toIPv4Address());
    EXPECT_EQ(failedReasons.first(), nackBADHWVER);
    EXPECT_EQ(controllers.at(0)->frameTypes().count("12"), 2);

    ASSERT_TRUE(QMetaObject::invokeMethod(connector, "cleanUp_SLOT", Qt::QueuedConnection));
    ASSERT_TRUE(testutil::waitUntil([&] { return cleaned == 1; }, AnswerWaitMs));
}
