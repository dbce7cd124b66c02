// The link in its own thread: relay signals, the timer-driven cycle, point streaming, loss and
// discovery, against a fake controller on loopback. Tests count cycles and check order; they do
// not assert timings.
#include "controllermodel.h"
#include "fakecontroller.h"
#include "link/discoveryhold.h"
#include "link/udpclient.h"
#include "linktestutil.h"
#include "support/testutil.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <list>

using namespace linktest;

namespace {

struct ThreadedLink
{
    ControllerModel model; // outlives the fake's answering thread
    FakeController fake;
    HardwareConnector *hc;
    QObject receiver; // lives in the test thread: queued deliveries of the link's signals

    ThreadedLink()
    {
        fake.setResponder([this](const QByteArray &r) { return model.respond(r); });
        hc = new HardwareConnector(nullptr, fake.port());
    }
    ~ThreadedLink()
    {
        QMetaObject::invokeMethod(hc, "cleanup_SLOT", Qt::BlockingQueuedConnection);
        delete hc;
    }
    static ZerbinDescriptor device()
    {
        ZerbinDescriptor d;
        d.address = QHostAddress("127.0.0.1");
        d.fmwVersion = 0x3406;
        d.invalid = false;
        d._details.motionKitsCount = 1;
        return d;
    }
    bool connectAndConfigure()
    {
        std::atomic<int> finished{0};
        QObject::connect(hc, &HardwareConnector::connectionToDeviceFinished_SIG, &receiver, [&] { ++finished; });
        Q_EMIT hc->connectToDevice_SIG(device());
        if (!testutil::waitUntil([&] { return finished.load() == 1; }, AnswerWaitMs))
            return false;
        Q_EMIT hc->configurationFinished_SIG();
        return hc->isConnected();
    }
};

} // namespace

TEST(HardwareConnector, LivesInItsOwnThreadAndTicksWhileDisconnected)
{
    ThreadedLink link;
    // The client is published to other threads once the link thread has made it, complete.
    ASSERT_TRUE(testutil::waitUntil([&] { return link.hc->getUdpClient() != nullptr; }, AnswerWaitMs));
    EXPECT_EQ(link.hc->getUdpClient()->getServerPort(), link.fake.port());
    EXPECT_EQ(link.hc->thread()->objectName(), "HardwareConnector_thread");
    EXPECT_EQ(link.hc->objectName(), "HardwareConnector");
    EXPECT_NE(link.hc->thread(), QThread::currentThread());
    QThread::msleep(SilenceWaitMs);
    EXPECT_TRUE(link.fake.received().isEmpty());
    EXPECT_EQ(onLinkThread(link.hc, [&] { return link.hc->getLastTimerInterval(); }),
              HardwareConnector::CycleIntervalMs);
}

TEST(HardwareConnector, StreamsPointsAsTheControllerFreesPlaces)
{
    ThreadedLink link;
    link.model.setFreePlaces(40);
    std::list<QList<AxesTrajPoint>> lists; // each stays alive until the link has emptied it
    std::atomic<int> reports{0};
    int nextLine = 0;
    QObject::connect(link.hc, &HardwareConnector::freePlacesInBufferChanged_SIG, &link.receiver, [&](int places) {
        ++reports;
        if (nextLine >= 200)
            return; // nothing more to send: the link pauses
        lists.emplace_back();
        for (int i = 0; i < places && nextLine < 200; ++i) {
            AxesTrajPoint p;
            p.line = nextLine++;
            p.laserPower = -1;
            lists.back().append(p);
        }
        Q_EMIT link.hc->executePoints_SIG(&lists.back());
    });
    ASSERT_TRUE(link.connectAndConfigure());
    ASSERT_TRUE(testutil::waitUntil([&] { return link.model.points().size() == 200; }, AnswerWaitMs));
    const auto got = link.model.points();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(got[i].line, i);
    EXPECT_GE(reports.load(), 5);

    // Nothing left to send and nothing pending: the link stops exchanging until told otherwise.
    ASSERT_TRUE(testutil::waitUntil([&] { return reports.load() == 6; }, AnswerWaitMs));
    const int requests = link.model.requests();
    QThread::msleep(SilenceWaitMs);
    EXPECT_EQ(link.model.requests(), requests);

    // A synchronisation request resumes it; the event comes back from the controller.
    std::atomic<int> syncEvents{0};
    QObject::connect(link.hc, &HardwareConnector::trajSyncEvent, &link.receiver, [&] { ++syncEvents; });
    Q_EMIT link.hc->getTrajectorySyncEvent_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return syncEvents.load() == 1; }, AnswerWaitMs));
    EXPECT_EQ(link.model.points().last().kind, FrameWriter::SyncPointKind);
    EXPECT_FALSE(link.model.malformedSeen());
}

// A link paused while it waits for points must tick again once disconnected, or a later connect
// would never exchange anything.
TEST(HardwareConnector, ReconnectAfterAPausedCycleExchangesAgain)
{
    ThreadedLink link;
    link.model.setFreePlaces(10);
    std::atomic<int> reports{0};
    QObject::connect(link.hc, &HardwareConnector::freePlacesInBufferChanged_SIG, &link.receiver,
                     [&](int) { ++reports; }); // never answered: the cycle pauses
    std::atomic<int> finished{0};
    QObject::connect(link.hc, &HardwareConnector::connectionToDeviceFinished_SIG, &link.receiver, [&] { ++finished; });
    auto connectAndConfigure = [&](int n) {
        Q_EMIT link.hc->connectToDevice_SIG(ThreadedLink::device());
        if (!testutil::waitUntil([&] { return finished.load() == n; }, AnswerWaitMs))
            return false;
        Q_EMIT link.hc->configurationFinished_SIG();
        return link.hc->isConnected();
    };
    ASSERT_TRUE(connectAndConfigure(1));
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return reports.load() == 1 && onLinkThread(link.hc, [&] { return link.hc->isPaused(); }); },
            AnswerWaitMs));

    std::atomic<int> disconnected{0};
    QObject::connect(link.hc, &HardwareConnector::deviceDisconnected_SIG, &link.receiver, [&] { ++disconnected; });
    Q_EMIT link.hc->disconnect_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return disconnected.load() == 1; }, AnswerWaitMs));
    EXPECT_FALSE(onLinkThread(link.hc, [&] { return link.hc->isPaused(); }));

    link.model.clear();
    ASSERT_TRUE(connectAndConfigure(2));
    // Cycles run again: the free places of the new connection are reported.
    EXPECT_TRUE(testutil::waitUntil([&] { return reports.load() == 2; }, AnswerWaitMs));
    // Beyond the connect's own two queries (assert and hard-fault information).
    EXPECT_GT(link.model.requests(), 2);
}

TEST(HardwareConnector, DetectsALostController)
{
    ThreadedLink link;
    std::atomic<int> lost{0};
    std::atomic<int> status{-1};
    QObject::connect(link.hc, &HardwareConnector::connectionLost_SIG, &link.receiver, [&](UdpClientStatus s) {
        status = s;
        ++lost;
    });
    ASSERT_TRUE(link.connectAndConfigure());
    QMetaObject::invokeMethod(link.hc, "switchToShortTimeout_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil([&] { return link.model.requests() > 5; }, AnswerWaitMs));
    link.fake.setSilent(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return lost.load() == 1; }, AnswerWaitMs));
    EXPECT_EQ(status.load(), int(ucsError));
    EXPECT_FALSE(link.hc->isConnected());
}

TEST(HardwareConnector, DiscoveryIsSkippedWhileConnected)
{
    ThreadedLink link;
    std::atomic<int> finished{0};
    QObject::connect(link.hc, &HardwareConnector::discoveryFinished, &link.receiver, [&] { ++finished; });
    ASSERT_TRUE(link.connectAndConfigure());
    const int before = link.fake.countOfType(smtDiscover);
    Q_EMIT link.hc->discoverDevices_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return finished.load() == 1; }, AnswerWaitMs));
    EXPECT_EQ(link.fake.countOfType(smtDiscover), before);
    EXPECT_TRUE(link.hc->getDiscoveredDevices().isEmpty());
}

TEST(HardwareConnector, DiscoveryListsDescribedControllers)
{
    ThreadedLink link;
    QByteArray answer(48, '\0');
    answer[0] = 7; // serial number
    answer[8] = 0x06;
    answer[9] = 0x34; // firmware 3.406
    memcpy(answer.data() + 16, "kestrin-test", 12);
    link.fake.setDiscoverAnswer(answer);
    link.model.setMotionKits(2);

    ControllerDiscoverySettings settings;
    settings.useFixedAddresses = true;
    settings.addresses = {QHostAddress("127.0.0.1")};
    settings.bootloaderPort = link.fake.port(); // nobody answers bootloader frames there
    settings.oldFirmware.useFixedAddresses = true;
    settings.oldFirmware.waitMs = 20;
    QMetaObject::invokeMethod(
            link.hc, [&] { link.hc->setDiscoverySettings(settings); }, Qt::BlockingQueuedConnection);

    // The search sends the discover message twice and takes what came within its wait; the
    // descriptor query waits tens of milliseconds for each reply. The fake answers from a thread of
    // its own, which a busy machine may leave without the processor for longer: the search is held,
    // in the link's thread, until the fake has handled both messages, and a reply wait that ends
    // empty until the fake has answered what it was sent.
    discoveryAnswersHold(DiscoveryStage::LinkDiscover).set([&link] {
        const QDeadlineTimer deadline(30000);
        while (link.fake.discoversHandled() < 2 && !deadline.hasExpired())
            QThread::msleep(1);
    });
    replyWaitEndHold().set([&link] { link.fake.answerWhatArrived(); });
    struct ClearHolds
    {
        ~ClearHolds()
        {
            discoveryAnswersHold(DiscoveryStage::LinkDiscover).clear();
            replyWaitEndHold().clear();
        }
    } clearHolds;

    std::atomic<int> finished{0};
    QObject::connect(link.hc, &HardwareConnector::discoveryFinished, &link.receiver, [&] { ++finished; });
    Q_EMIT link.hc->discoverDevices_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return finished.load() == 1; }, AnswerWaitMs));
    const auto devices = link.hc->getDiscoveredDevices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].name, "kestrin-test");
    EXPECT_EQ(devices[0].serialNumberText(), "00000000007");
    EXPECT_EQ(devices[0]._details.motionKitsCount, 2);
    EXPECT_EQ(devices[0]._details.modelText(), "Zerbin/IP-K");
    EXPECT_FALSE(devices[0].invalid);
    EXPECT_FALSE(link.hc->isConnected());
}

// State that only the link thread may touch, read from another thread, stops a test build at
// once instead of racing.
TEST(HardwareConnectorDeathTest, LinkThreadOnlyStateReadFromAnotherThreadIsFatal)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
            {
                InlineLink link;
                QThread *other = QThread::create([&] { (void)link.hc.isPaused(); });
                other->start();
                other->wait();
                delete other;
            },
            "Invariant broken");
}
