// The link cycle driven step by step against a fake controller on loopback.
#include "controllermodel.h"
#include "fakecontroller.h"
#include "linktestutil.h"
#include "machine/autonomousfunction.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

struct CycleLink
{
    FakeController fake;
    ControllerModel model;
    HardwareConnector hc{nullptr, fake.port(), false};

    CycleLink()
    {
        fake.setResponder([this](const QByteArray &r) { return model.respond(r); });
    }
    void connect(uint16_t version = 0x3406, bool described = true)
    {
        ZerbinDescriptor d;
        d.address = QHostAddress("127.0.0.1");
        d.fmwVersion = version;
        d.invalid = !described;
        d._details.motionKitsCount = 1;
        hc.connectToDevice_SLOT(d);
    }
    // Connected, configured and the first status reply parsed.
    void operate(DriverDelegat *delegat = nullptr)
    {
        connect();
        if (delegat)
            hc.setDriverDelegat_SLOT(delegat);
        hc.configurationFinished_SLOT();
        hc.update_SLOT();
        model.clear();
    }
    QList<int> lastOps() const { return model.opcodeLog().value(model.requests() - 1); }
};

} // namespace

TEST(LinkCycle, ConnectSequenceAndFrameStates)
{
    CycleLink link;
    QSignalSpy finished(&link.hc, &HardwareConnector::connectionToDeviceFinished_SIG);
    QSignalSpy assertInfo(&link.hc, &HardwareConnector::assertInfoReceived_SIG);
    QSignalSpy hfInfo(&link.hc, &HardwareConnector::hfInfoReceived_SIG);
    link.connect();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(link.hc.isConnected());
    EXPECT_EQ(link.hc.getUdpClient()->getCommTimeout(), 250u);
    EXPECT_EQ(link.hc.getFmwDateTime(), "...");
    EXPECT_EQ(link.fake.countOfType(smtConnect), 1);
    EXPECT_EQ(link.model.opcodeLog(), (QList<QList<int>>{{60}, {72}}));
    EXPECT_EQ(assertInfo.count(), 1);
    EXPECT_EQ(hfInfo.count(), 1);
    EXPECT_EQ(assertInfo.at(0).at(0).value<AssertInfo>().id, 1u);
    link.hc.switchToShortTimeout_SLOT();
    EXPECT_EQ(link.hc.getUdpClient()->getCommTimeout(), 25u);

    // Connected: the descriptor poll alone, plus the module and port queries.
    link.hc.getModules_SLOT();
    link.hc.getIOPorts_SLOT(moduleIO(0));
    link.hc.update_SLOT();
    link.hc.update_SLOT();
    // Configured, status not yet received: the configured polls; the reply's motion data
    // switches to full frames.
    link.hc.configurationFinished_SLOT();
    link.hc.update_SLOT();
    link.hc.update_SLOT();
    link.hc.update_SLOT();
    const QList<QList<int>> log = link.model.opcodeLog().mid(2);
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0], (QList<int>{14, 15, 1}));
    EXPECT_EQ(log[1], (QList<int>{1}));
    EXPECT_EQ(log[2], (QList<int>{34, 2, 35, 37, 38, 56}));
    EXPECT_EQ(log[3], (QList<int>{76, 52, 51, 34, 2, 35, 37, 38, 12, 20, 56}));
    EXPECT_EQ(log[4], (QList<int>{51, 34, 2, 35, 37, 38, 12, 20, 56}));
    EXPECT_EQ(link.hc.getFmwDateTime(), "Dec 14 2026 09:00:00");
    EXPECT_FALSE(link.model.malformedSeen());
}

TEST(LinkCycle, AssertQueriesOnlyForTheSupportedVersion)
{
    CycleLink link;
    LogCapture log;
    link.connect(0x3407);
    EXPECT_TRUE(log.contains("get assert info skipped. (connection problem or version mismatch.)"));
    EXPECT_EQ(link.model.requests(), 0);

    CycleLink undescribed;
    undescribed.connect(0x3406, false);
    EXPECT_EQ(undescribed.model.requests(), 0);
}

TEST(LinkCycle, RefusedConnect)
{
    CycleLink link;
    link.fake.setConnectReplyType(srtConnLimitExceeded);
    QSignalSpy finished(&link.hc, &HardwareConnector::connectionToDeviceFinished_SIG);
    LogCapture log;
    link.connect();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(link.hc.isConnected());
    EXPECT_TRUE(link.hc.getConnectedDevice().invalid);
    EXPECT_TRUE(log.contains("connection failed!"));
    // Disconnected: the cycle only re-arms its timer.
    link.hc.update_SLOT();
    EXPECT_EQ(link.model.requests(), 0);
    EXPECT_EQ(link.hc.getLastTimerInterval(), HardwareConnector::CycleIntervalMs);
}

TEST(LinkCycle, TimerIsRearmedStartToStart)
{
    CycleLink link;
    link.operate();
    link.hc.update_SLOT();
    EXPECT_GE(link.hc.getLastTimerInterval(), 0);
    EXPECT_LE(link.hc.getLastTimerInterval(), HardwareConnector::CycleIntervalMs);
    // An exchange that takes longer than the cycle re-arms at once.
    link.fake.setDataReplyDelayMs(20);
    link.hc.update_SLOT();
    EXPECT_EQ(link.hc.getLastTimerInterval(), 0);
}

TEST(LinkCycle, PausesWhileWaitingOnlyForPoints)
{
    CycleLink link;
    link.operate();
    QSignalSpy free(&link.hc, &HardwareConnector::freePlacesInBufferChanged_SIG);
    link.model.setFreePlaces(30);
    link.hc.update_SLOT();
    ASSERT_EQ(free.count(), 1);
    EXPECT_EQ(free.at(0).at(0).toInt(), 30);
    EXPECT_TRUE(link.hc.isWaitingForPoints());

    const int before = link.model.requests();
    link.hc.update_SLOT();
    link.hc.update_SLOT();
    EXPECT_TRUE(link.hc.isPaused());
    EXPECT_EQ(link.model.requests(), before);

    // A point list resumes the cycle at once.
    QList<AxesTrajPoint> points{AxesTrajPoint(), AxesTrajPoint()};
    link.hc.executePoints_SLOT(&points);
    EXPECT_FALSE(link.hc.isPaused());
    EXPECT_EQ(link.hc.getLastTimerInterval(), 0);
    link.hc.update_SLOT();
    EXPECT_EQ(link.model.points().size(), 2);
    EXPECT_EQ(free.count(), 2); // the next free places were taken and reported

    // So does a synchronisation or an update-confirmation request, with the cycle interval.
    link.hc.update_SLOT();
    ASSERT_TRUE(link.hc.isPaused());
    link.hc.getUpdateConfirm_SLOT();
    EXPECT_FALSE(link.hc.isPaused());
    EXPECT_EQ(link.hc.getLastTimerInterval(), HardwareConnector::CycleIntervalMs);
}

TEST(LinkCycle, UpdateConfirmation)
{
    CycleLink link;
    link.operate();
    QSignalSpy confirmed(&link.hc, &HardwareConnector::updateConfirmed_SIG);
    link.hc.getUpdateConfirm_SLOT();
    link.hc.getUpdateConfirm_SLOT();
    link.hc.update_SLOT();
    EXPECT_EQ(confirmed.count(), 0);
    link.hc.update_SLOT();
    EXPECT_EQ(confirmed.count(), 1);
    link.hc.update_SLOT();
    EXPECT_EQ(confirmed.count(), 1);
}

TEST(LinkCycle, SyncHandshakeAndMotionKitReset)
{
    FakeDelegat axes(1);
    CycleLink link;
    link.operate(&axes);
    QSignalSpy sync(&link.hc, &HardwareConnector::trajSyncEvent);

    link.hc.resetMotionKits_SLOT();
    link.hc.update_SLOT(); // countdown 1 -> 0
    EXPECT_FALSE(link.lastOps().contains(31));
    link.hc.update_SLOT(); // the reset goes out
    EXPECT_TRUE(link.lastOps().contains(31));
    link.hc.update_SLOT(); // the cycle after it asks for a sync point
    EXPECT_TRUE(link.lastOps().contains(11));
    link.hc.update_SLOT(); // the controller reports it executed
    EXPECT_EQ(sync.count(), 1);
    link.hc.update_SLOT(); // acknowledged: the handshake is over
    EXPECT_EQ(link.hc.getKitsResetCountdown(), -1);
    const auto points = link.model.points();
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].kind, 6);
    EXPECT_EQ(points[0].line, -1);
}

TEST(LinkCycle, ManyFramesInOneCycle)
{
    CycleLink link;
    link.operate();
    QList<AxesTrajPoint> points;
    for (int i = 0; i < 100; ++i) {
        AxesTrajPoint p;
        p.line = i;
        points.append(p);
    }
    link.hc.executePoints_SLOT(&points);
    link.hc.update_SLOT();
    EXPECT_EQ(link.model.requests(), 3);
    EXPECT_EQ(link.model.points().size(), 100);
    // Every frame travelled in several datagrams of at most 1472 bytes.
    int maxDatagram = 0;
    for (const auto &d : link.fake.received())
        maxDatagram = qMax(maxDatagram, d.size);
    EXPECT_EQ(maxDatagram, 1472);
}

TEST(LinkCycle, FactoryCalibrationIsReportedAfterItsExchange)
{
    CycleLink link;
    link.operate();
    QSignalSpy sent(&link.hc, &HardwareConnector::factoryCalSent_SIG);
    link.hc.writeFactoryCal_SLOT(CalROMData());
    link.hc.writeFactoryCal_SLOT(CalROMData());
    link.hc.update_SLOT();
    EXPECT_EQ(sent.count(), 1); // one per frame
    link.hc.update_SLOT();
    EXPECT_EQ(sent.count(), 2);
}

TEST(LinkCycle, LostControllerAndParseErrorsDropTheLink)
{
    {
        CycleLink link;
        link.operate();
        link.hc.switchToShortTimeout_SLOT();
        QSignalSpy lost(&link.hc, &HardwareConnector::connectionLost_SIG);
        QSignalSpy disconnected(&link.hc, &HardwareConnector::deviceDisconnected_SIG);
        LogCapture log;
        link.fake.setSilent(true);
        link.hc.update_SLOT();
        ASSERT_EQ(lost.count(), 1);
        EXPECT_EQ(lost.at(0).at(0).value<UdpClientStatus>(), ucsError);
        EXPECT_EQ(disconnected.count(), 1);
        EXPECT_FALSE(link.hc.isConnected());
        EXPECT_TRUE(log.contains("sendDataToZerbin failed! Connection Lost! udpStatus: ucsError"));
        EXPECT_EQ(link.hc.getUdpClient()->getErrCounters().errRetryCnt, 10u);
        EXPECT_EQ(link.hc.getAllFunctions().size(), 0);
        EXPECT_EQ(link.fake.countOfType(smtDisconnect), 2);
    }
    {
        CycleLink link;
        link.operate();
        QSignalSpy lost(&link.hc, &HardwareConnector::connectionLost_SIG);
        LogCapture log;
        link.model.setExtraReply(hex("06"));
        link.hc.update_SLOT();
        ASSERT_EQ(lost.count(), 1);
        EXPECT_EQ(lost.at(0).at(0).value<UdpClientStatus>(), ucsHigherLayerReplyParseError);
        EXPECT_TRUE(log.contains("Zerbin Reply parsing error!"));
        EXPECT_FALSE(link.hc.isConnected());
    }
}

TEST(LinkCycle, StatisticsAndStatusSignals)
{
    CycleLink link;
    QSignalSpy avg(&link.hc, &HardwareConnector::udpAvgRplTimeChanged_SIG);
    QSignalSpy dgram(&link.hc, &HardwareConnector::datagramInfoChanged_SIG);
    QSignalSpy state(&link.hc, &HardwareConnector::ctrlStateChanged_SIG);
    QSignalSpy estop(&link.hc, &HardwareConnector::emcyEStop_SIG);
    QSignalSpy updated(&link.hc, &HardwareConnector::deviceDataUpdated_SIG);
    link.operate();
    link.model.setEmergency(2);
    link.hc.update_SLOT();
    link.hc.update_SLOT();
    EXPECT_GE(avg.count(), 4);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(state.at(0).at(0).value<ZerbinCtrlState>(), zcsRun);
    EXPECT_EQ(estop.count(), 2);
    EXPECT_EQ(updated.count(), 3);
    ASSERT_GE(dgram.count(), 2);
    // The link's own frame counts restart from the statistics reset of the first full frame.
    const auto last = dgram.last();
    EXPECT_EQ(last.at(0).toInt(), last.at(3).toInt());
}

// Commands queued for one controller never reach the next one.
TEST(LinkCycle, ConnectDropsCommandsQueuedBefore)
{
    CycleLink link;
    link.hc.homeAxisInPlace_SLOT(1);
    link.hc.setIOPinValue_SLOT(pinIO1DigOut(1), IOPinVal(1));
    link.operate();
    link.hc.update_SLOT();
    for (const QList<int> &ops : link.model.opcodeLog()) {
        EXPECT_FALSE(ops.contains(74));
        EXPECT_FALSE(ops.contains(19));
    }
}

// Records without a room check (the axis reference sources) can overfill a frame; such a frame
// is never sent: the link is dropped with a critical message.
TEST(LinkCycle, OversizeFrameDropsTheLink)
{
    CycleLink link;
    link.operate();
    QSignalSpy lost(&link.hc, &HardwareConnector::connectionLost_SIG);
    for (int i = 0; i < 1400; ++i)
        link.hc.setAxisExtRefSource_SLOT(i % 6);
    LogCapture log;
    const int before = link.model.requests();
    link.hc.update_SLOT();
    EXPECT_TRUE(log.contains("exceeds device RX buffer(4096)!"));
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.at(0).at(0).value<UdpClientStatus>(), ucsError);
    EXPECT_FALSE(link.hc.isConnected());
    EXPECT_EQ(link.model.requests(), before);
}
