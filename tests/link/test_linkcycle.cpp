// The link cycle driven step by step against a fake controller on loopback.
#include "controllermodel.h"
#include "fakecontroller.h"
#include "link/linkrecordbuilder.h"
#include "linktestutil.h"
#include "machine/autonomousfunction.h"

#include <QSignalSpy>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace linktest;
using linkrec::Bytes;
using linkrec::op;
using linkrec::ops;

namespace {

// The polls of a configured link before its first status reply, and a full frame with nothing
// pending: the datagram statistics poll and the status polls.
const QList<int> kConfiguredPolls
        = ops({RequestType::CtrlStatusPoll, RequestType::MotionDataPoll, RequestType::TrajProbingPoll,
               RequestType::AxisStatesPoll, RequestType::ModuleStatePoll, RequestType::ScopeDataPoll});
const QList<int> kFullFrame
        = ops({RequestType::DatagramStatsPoll, RequestType::CtrlStatusPoll, RequestType::MotionDataPoll,
               RequestType::TrajProbingPoll, RequestType::AxisStatesPoll, RequestType::ModuleStatePoll,
               RequestType::BufferStatePoll, RequestType::IOValuesPoll, RequestType::ScopeDataPoll});

} // namespace

namespace {

struct CycleLink
{
    // The fake answers from its own thread through the model: the model is declared first so
    // that it outlives the fake's thread.
    ControllerModel model;
    FakeController fake;
    HardwareConnector hc{nullptr, fake.port(), false};

    CycleLink()
    {
        fake.setResponder([this](const QByteArray &r) { return model.respond(r); });
    }
    void connect(uint16_t version = 0x3406, bool described = true)
    {
        connectTo(QHostAddress("127.0.0.1"), version, described);
    }
    void connectTo(const QHostAddress &address, uint16_t version = 0x3406, bool described = true)
    {
        ZerbinDescriptor d;
        d.address = address;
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
    QByteArray lastRequest() const { return fake.dataRequests().value(fake.dataRequests().size() - 1); }
    template<class F>
    F *function(int axis) const
    {
        for (AutonomousFunction *f : hc.getAllFunctions()) {
            if (auto *typed = qobject_cast<F *>(f); typed && f->getAxis() == axis)
                return typed;
        }
        return nullptr;
    }
};

// A second controller on another loopback address and the link's port.
struct OtherController
{
    ControllerModel model; // outlives the fake's answering thread
    FakeController fake;
    explicit OtherController(quint16 port) : fake(QHostAddress("127.0.0.2"), port)
    {
        fake.setResponder([this](const QByteArray &r) { return model.respond(r); });
    }
};

// Every latest-value command and one-shot request the slots can leave pending.
void queueLatestValueCommands(HardwareConnector &h)
{
    h.enableCtrl_SLOT(true);
    h.setSpindleOuts_SLOT(IOPinVal(1), IOPinVal(0), IOPinVal::fromFloat(5.0f));
    h.setCoolantOuts_SLOT(IOPinVal(1), IOPinVal(1));
    h.stopDevice_SLOT();
    h.setTHCConfig_SLOT(ThcConfigData());
    h.setTHCEnable_SLOT(true);
    h.disableAllSoftLimitsChanged_SLOT(true);
    h.setDereferenceEnable_SLOT(true);
    h.offOutsInEstopChanged_SLOT(true);
    h.setProbeInputIndex_SLOT(2);
    h.setActualSpindleSpeed_SLOT(100);
    h.setSpindleTargetRPM_SLOT(1000);
    h.unmapAllIOSignals_SLOT();
    h.deleteAllMotionToAxisMaps_SLOT();
    h.trajProbingSyncComplete_SLOT();
    h.resetMaxErr_SLOT();
    h.getFactoryCalInfo_SLOT();
    h.resetMotionKits_SLOT();
    h.getModules_SLOT();
}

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
    EXPECT_EQ(log[0], ops({RequestType::GetIOPorts, RequestType::GetModules, RequestType::DescriptorPoll}));
    EXPECT_EQ(log[1], ops({RequestType::DescriptorPoll}));
    EXPECT_EQ(log[2], kConfiguredPolls);
    EXPECT_EQ(log[3], ops({RequestType::GetFirmwareDateTime, RequestType::ResetDatagramStats}) + kFullFrame);
    EXPECT_EQ(log[4], kFullFrame);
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
    EXPECT_FALSE(link.lastOps().contains(op(RequestType::ResetMotionKits)));
    link.hc.update_SLOT(); // the reset goes out
    EXPECT_TRUE(link.lastOps().contains(op(RequestType::ResetMotionKits)));
    link.hc.update_SLOT(); // the cycle after it asks for a sync point
    EXPECT_TRUE(link.lastOps().contains(op(RequestType::TrajectoryPoints)));
    link.hc.update_SLOT(); // the controller reports it executed
    EXPECT_EQ(sync.count(), 1);
    link.hc.update_SLOT(); // acknowledged: the handshake is over
    EXPECT_EQ(link.hc.getKitsResetCountdown(), -1);
    const auto points = link.model.points();
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].kind, FrameWriter::SyncPointKind);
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
        EXPECT_FALSE(ops.contains(op(RequestType::HomeAxisInPlace)));
        EXPECT_FALSE(ops.contains(op(RequestType::SetIOPinValue)));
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

// A command meant for one controller never reaches the next one: every latest-value flag and
// one-shot request is dropped on disconnect and on connect, whichever comes after the call.
TEST(LinkCycle, LatestValueCommandsNeverReachTheNextController)
{
    const QList<int> forbidden = ops({RequestType::EnableCtrl,
                                      RequestType::DisableCtrl,
                                      RequestType::GetModules,
                                      RequestType::UnbindAllIOSignals,
                                      RequestType::DeleteAllMotionKitMaps,
                                      RequestType::ActualSpindleSpeed,
                                      RequestType::ResetMotionKits,
                                      RequestType::TrajProbingSyncComplete,
                                      RequestType::ThcEnable,
                                      RequestType::DisableAllSoftLimits,
                                      RequestType::ThcConfig,
                                      RequestType::ResetMaxErrors,
                                      RequestType::DereferenceEnable,
                                      RequestType::ProbeInputIndex,
                                      RequestType::SpindleOutputs,
                                      RequestType::CoolantOutputs,
                                      RequestType::OutputsOffInEStop,
                                      RequestType::Stop,
                                      RequestType::GetFactoryCalInfo,
                                      RequestType::SpindleTargetRpm});
    for (const bool beforeDisconnect : {true, false}) {
        SCOPED_TRACE(beforeDisconnect ? "queued while connected" : "queued while disconnected");
        CycleLink link;
        link.operate();
        OtherController other(link.fake.port());
        if (beforeDisconnect)
            queueLatestValueCommands(link.hc);
        link.hc.disconnect_SLOT();
        if (!beforeDisconnect)
            queueLatestValueCommands(link.hc);

        link.connectTo(other.fake.address());
        ASSERT_TRUE(link.hc.isConnected());
        link.hc.update_SLOT(); // restricted frame
        link.hc.configurationFinished_SLOT();
        for (int i = 0; i < 4; ++i)
            link.hc.update_SLOT();
        const QList<QList<int>> log = other.model.opcodeLog();
        ASSERT_EQ(log.size(), 7); // assert and hard-fault queries, restricted, configured, three full
        EXPECT_EQ(log[4], ops({RequestType::GetFirmwareDateTime, RequestType::ResetDatagramStats}) + kFullFrame);
        for (const QList<int> &ops : log) {
            for (int op : forbidden)
                EXPECT_FALSE(ops.contains(op)) << "opcode " << op << " in " << ::testing::PrintToString(ops);
        }
    }
}

// A connect while connected ends the old connection first, whatever the new one's outcome: a
// refused or unanswered connect leaves the link disconnected, and the old controller hears no more.
TEST(LinkCycle, ConnectWhileConnectedEndsTheOldConnectionFirst)
{
    enum Outcome { Accepted, Refused, Unanswered };
    for (const Outcome outcome : {Accepted, Refused, Unanswered}) {
        SCOPED_TRACE(int(outcome));
        CycleLink link;
        link.operate();
        OtherController other(link.fake.port());
        if (outcome == Refused)
            other.fake.setConnectReplyType(srtConnLimitExceeded);
        if (outcome == Unanswered)
            other.fake.setSilent(true);
        QSignalSpy disconnected(&link.hc, &HardwareConnector::deviceDisconnected_SIG);
        QSignalSpy finished(&link.hc, &HardwareConnector::connectionToDeviceFinished_SIG);

        link.connectTo(other.fake.address());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(disconnected.count(), 1);
        EXPECT_GE(link.fake.countOfType(smtDisconnect), 1);
        EXPECT_EQ(link.hc.isConnected(), outcome == Accepted);
        EXPECT_EQ(link.hc.getConnectedDevice().invalid, outcome != Accepted);
        EXPECT_EQ(link.hc.getUdpClient()->getServerAddress(),
                  outcome == Accepted ? other.fake.address() : QHostAddress());

        const int oldRequests = link.model.requests();
        const int newRequests = other.model.requests();
        link.hc.update_SLOT();
        link.hc.update_SLOT();
        EXPECT_EQ(link.model.requests(), oldRequests);
        EXPECT_EQ(other.model.requests(), newRequests + (outcome == Accepted ? 2 : 0));
    }
}

// A stop is never held back by a cycle paused while it waits for points: it wakes the cycle at
// once and the next frame carries it.
TEST(LinkCycle, StopWakesAPausedCycleAndGoesOutInTheNextFrame)
{
    struct Case
    {
        const char *name;
        std::function<void(HardwareConnector &)> start;
        std::function<void(HardwareConnector &)> stop;
        QByteArray record;
    };
    // Functions hand the axis to the controller's generator (source 1) in front of their records.
    const auto functionRecord = [](RequestType type) {
        return Bytes(RequestType::AxisRefSource).u8(0).u8(1).u8(op(type)).u8(0).toByteArray();
    };
    const QByteArray jogStop
            = Bytes(RequestType::AxisRefSource).u8(0).u8(1).u8(op(RequestType::JogVelocity)).f32(0).u8(0);
    const Case cases[] = {
            {"stop device, nothing running", [](HardwareConnector &) {},
             [](HardwareConnector &h) { h.stopDevice_SLOT(); }, Bytes(RequestType::Stop)},
            {"stop device, jog running", [](HardwareConnector &h) { h.startJog_SLOT(0, 5.0); },
             [](HardwareConnector &h) { h.stopDevice_SLOT(); }, jogStop},
            {"stop jog", [](HardwareConnector &h) { h.startJog_SLOT(0, 5.0); },
             [](HardwareConnector &h) { h.stopJog_SLOT(0); }, jogStop},
            {"stop homing", [](HardwareConnector &h) { h.startHomingAxis_SLOT(0); },
             [](HardwareConnector &h) { h.stopHoming_SLOT(); }, functionRecord(RequestType::HomingStop)},
            {"stop autotuning", [](HardwareConnector &h) { h.startAutotuningAxis_SLOT(0, 0.5, 2.0); },
             [](HardwareConnector &h) { h.stopAutotuningAxis_SLOT(0); }, functionRecord(RequestType::AutotuningStop)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDelegat axes(1);
        axes.velocities = {1.0}; // moving: a stopped function waits for rest
        CycleLink link;
        link.operate(&axes);
        c.start(link.hc);
        link.model.setFreePlaces(10);
        link.hc.update_SLOT(); // free places reported: the link now waits for points
        ASSERT_TRUE(link.hc.isWaitingForPoints());
        link.hc.update_SLOT(); // pauses unless a function needs the cycle

        const bool paused = link.hc.isPaused();
        c.stop(link.hc);
        EXPECT_FALSE(link.hc.isPaused());
        if (paused) { // the stop re-armed the timer at once
            EXPECT_EQ(link.hc.getLastTimerInterval(), 0);
        }
        link.hc.update_SLOT();
        EXPECT_TRUE(link.lastRequest().contains(c.record)) << link.lastRequest().toHex(' ').toStdString();
    }
}

// A stopped function keeps being stepped while the link waits for points that never come, so
// its bounded wait for the axis to rest fires and it completes.
TEST(LinkCycle, AStoppedFunctionIsSteppedUntilItCompletesWhileNoPointsArrive)
{
    FakeDelegat axes(1);
    axes.velocities = {1.0}; // the axis never comes to rest
    CycleLink link;
    link.operate(&axes);
    QSignalSpy complete(&link.hc, &HardwareConnector::axisJogComplete_SIG);
    link.hc.startJog_SLOT(0, 5.0);
    JogFunction *jog = link.function<JogFunction>(0);
    ASSERT_NE(jog, nullptr);
    jog->setWaitLimitMs(0);
    link.model.setFreePlaces(10);
    link.hc.update_SLOT(); // start record; free places reported
    ASSERT_TRUE(link.hc.isWaitingForPoints());
    link.hc.stopJog_SLOT(0);
    for (int i = 0; i < 6 && complete.isEmpty(); ++i) {
        QThread::msleep(2);
        link.hc.update_SLOT();
    }
    EXPECT_EQ(complete.count(), 1);
    EXPECT_FALSE(jog->isActive());
}

// A function that gives up waiting for its trajectory synchronisation withdraws its event, so
// later synchronisations still fire; its report arriving late does not drop the link.
TEST(LinkCycle, AFunctionGivingUpOnSyncWithdrawsItsEvent)
{
    for (const auto lateReport : {ControllerModel::SyncReports::Drop, ControllerModel::SyncReports::Hold}) {
        SCOPED_TRACE(lateReport == ControllerModel::SyncReports::Drop ? "report lost" : "report late");
        FakeDelegat axes(1);
        CycleLink link;
        link.operate(&axes);
        QSignalSpy homed(&link.hc, &HardwareConnector::axisHomeComplete_SIG);
        QSignalSpy sync(&link.hc, &HardwareConnector::trajSyncEvent);
        QSignalSpy lost(&link.hc, &HardwareConnector::connectionLost_SIG);
        link.model.setSyncReports(lateReport);
        link.hc.startHomingAxis_SLOT(0);
        HomeFunction *home = link.function<HomeFunction>(0);
        ASSERT_NE(home, nullptr);
        home->setWaitLimitMs(0);
        link.hc.update_SLOT(); // start; the controller reports the homing done at once
        link.hc.update_SLOT(); // at rest: a sync point goes out
        EXPECT_EQ(link.hc.getSyncEventsInFlight(), 1);
        for (int i = 0; i < 4 && homed.isEmpty(); ++i) {
            QThread::msleep(2);
            link.hc.update_SLOT();
        }
        ASSERT_EQ(homed.count(), 1);
        EXPECT_FALSE(homed.at(0).at(1).toBool());
        EXPECT_EQ(link.hc.getSyncEventsInFlight(), 0);
        EXPECT_EQ(link.hc.getSyncEventsPending(), 0);

        link.model.setSyncReports(ControllerModel::SyncReports::Report);
        link.hc.update_SLOT(); // a held report arrives now
        EXPECT_TRUE(link.hc.isConnected());
        EXPECT_EQ(sync.count(), 0);

        link.hc.getTrajectorySyncEvent_SLOT();
        link.hc.update_SLOT(); // the sync point goes out
        link.hc.update_SLOT(); // and comes back
        EXPECT_EQ(sync.count(), 1);
        EXPECT_EQ(lost.count(), 0);
    }
}

// Free places are reported again after a faulty negative value: it is refused, not stored.
TEST(LinkCycle, NegativeFreePlacesDoNotStallPointStreaming)
{
    CycleLink link;
    link.operate();
    QSignalSpy free(&link.hc, &HardwareConnector::freePlacesInBufferChanged_SIG);
    link.model.setFreePlaces(-3);
    link.hc.update_SLOT();
    EXPECT_EQ(free.count(), 0);
    EXPECT_TRUE(link.hc.isConnected());
    link.model.setFreePlaces(20);
    link.hc.update_SLOT();
    ASSERT_EQ(free.count(), 1);
    EXPECT_EQ(free.at(0).at(0).toInt(), 20);
}

// The cycle that loses the link still ends as every cycle does: it counts down the update
// confirmations and reports its device data.
TEST(LinkCycle, ALosingCycleStillEndsLikeEveryCycle)
{
    for (const bool parseError : {true, false}) {
        SCOPED_TRACE(parseError ? "parse error" : "exchange failure");
        CycleLink link;
        link.operate();
        link.hc.switchToShortTimeout_SLOT();
        QSignalSpy confirmed(&link.hc, &HardwareConnector::updateConfirmed_SIG);
        QSignalSpy updated(&link.hc, &HardwareConnector::deviceDataUpdated_SIG);
        QSignalSpy lost(&link.hc, &HardwareConnector::connectionLost_SIG);
        link.hc.getUpdateConfirm_SLOT();
        if (parseError)
            link.model.setExtraReply(hex("06"));
        else
            link.fake.setSilent(true);
        link.hc.update_SLOT();
        ASSERT_EQ(lost.count(), 1);
        EXPECT_EQ(confirmed.count(), 1);
        EXPECT_EQ(updated.count(), 1);
        EXPECT_EQ(link.hc.getUpdateConfirmsPending(), 0);
    }
}
