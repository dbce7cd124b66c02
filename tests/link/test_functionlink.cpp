// The controller-run handwheel, parallel-move and probing functions on a link driven cycle by
// cycle against the fake controller on loopback: the request bytes the fake receives, and the
// outcomes (reply records 9 and 16) that the fake sends back.
#include "controllermodel.h"
#include "fakecontroller.h"
#include "link/linkrecordbuilder.h"
#include "link/udpclient.h"
#include "linktestutil.h"
#include "machine/autonomousfunction.h"

#include <QSignalSpy>
#include <QThread>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace linktest;
using linkrec::Bytes;

namespace {

struct FunctionLink
{
    ControllerModel model; // outlives the fake's answering thread
    FakeController fake;
    FakeDelegat axes{3};
    HardwareConnector hc{nullptr, fake.port(), false};

    FunctionLink()
    {
        fake.setResponder([this](const QByteArray &r) { return model.respond(r); });
        // Each exchange waits a few tens of milliseconds for its reply; the fake answers from a
        // thread of its own, which a crowded machine may leave without the processor for longer.
        // A wait that ends without a reply holds the link until the fake has answered what it was
        // sent, so a cycle's request is always the one the fake has received.
        replyWaitEndHold().set([this] { fake.answerWhatArrived(); });
        operate();
    }
    ~FunctionLink() { replyWaitEndHold().clear(); }
    FunctionLink(const FunctionLink &) = delete;
    FunctionLink &operator=(const FunctionLink &) = delete;
    // Connected, configured, the first status reply (controller state 3, running) parsed and the
    // first full frame, with its one-off records, sent.
    void operate()
    {
        ZerbinDescriptor d;
        d.address = QHostAddress("127.0.0.1");
        d.fmwVersion = 0x3406;
        d._details.motionKitsCount = 1;
        hc.connectToDevice_SLOT(d);
        hc.setDriverDelegat_SLOT(&axes);
        hc.configurationFinished_SLOT();
        hc.update_SLOT();
        hc.update_SLOT();
        fake.clearReceived();
        model.clear();
    }
    // One cycle; the request payload the fake received for it.
    QByteArray cycle()
    {
        const int before = fake.dataRequests().size();
        hc.update_SLOT();
        const QList<QByteArray> requests = fake.dataRequests();
        return requests.size() > before ? requests.last() : QByteArray();
    }
    // Cycles until the spy has caught something, at most n; the requests sent meanwhile.
    QList<QByteArray> cycleUntil(const QSignalSpy &spy, int n = 8)
    {
        QList<QByteArray> sent;
        for (int i = 0; i < n && spy.isEmpty(); ++i)
            sent << cycle();
        return sent;
    }
};

// The records a function adds in front of the datagram statistics poll of a full frame.
QByteArray functionRecords(const QByteArray &request)
{
    return request.left(request.indexOf(char(linkrec::op(RequestType::DatagramStatsPoll))));
}

QByteArray axisToController(int axis)
{
    return Bytes(RequestType::AxisRefSource).u8(axis).u8(1);
}

const QVector<double> kTarget{10.0, -20.0, 5.5, 0.0, 90.0, 1.0 / 3.0};

} // namespace

// Handwheel: one start with the step and the speed, nothing while it runs, a new start only for
// a new step, and the stop waits for rest and the trajectory synchronisation before it reports.
TEST(FunctionLink, HandwheelStartRestartAndStopSequence)
{
    FunctionLink link;
    QSignalSpy complete(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
    link.hc.startMPG_SLOT(2, 0.01, 50.0);
    const QByteArray start
            = axisToController(2) + Bytes(RequestType::MpgStart).u8(2).f32(0.01f).f32(50.0f).toByteArray();
    EXPECT_EQ(functionRecords(link.cycle()), start);
    EXPECT_EQ(functionRecords(link.cycle()), QByteArray());

    link.hc.startMPG_SLOT(2, 0.01, 80.0); // same step: keeps running
    EXPECT_EQ(functionRecords(link.cycle()), QByteArray());
    link.hc.startMPG_SLOT(2, 0.1, 50.0); // new step: starts again
    EXPECT_EQ(functionRecords(link.cycle()),
              axisToController(2) + Bytes(RequestType::MpgStart).u8(2).f32(0.1f).f32(50.0f).toByteArray());

    link.hc.stopMPG_SLOT(2);
    EXPECT_EQ(functionRecords(link.cycle()), axisToController(2) + Bytes(RequestType::MpgStop).u8(2).toByteArray());
    const QList<QByteArray> rest = link.cycleUntil(complete);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_EQ(complete.at(0).at(0).toInt(), 2);
    // It waited for a synchronisation point: the controller saw one before the completion.
    EXPECT_GE(rest.size(), 2);
    EXPECT_EQ(link.hc.getSyncEventsInFlight(), 0);
}

// A stop followed at once by a start (a selector or inhibit bounce, a new step) keeps the start:
// the stop goes out and finishes as usual, then the start follows with the newest step and speed
// and the stop's completion is never reported, since the handwheel runs on. A second stop in
// the meantime drops the waiting start, and the end of the link ends the stop for good.
TEST(FunctionLink, HandwheelStartRightBehindAStopRunsOnceTheStopHasFinished)
{
    const QByteArray stop = axisToController(1) + Bytes(RequestType::MpgStop).u8(1).toByteArray();
    const auto startOf = [](double step, double speed) {
        return axisToController(1)
               + Bytes(RequestType::MpgStart).u8(1).f32(float(step)).f32(float(speed)).toByteArray();
    };
    const struct
    {
        const char *name;
        double step;     // of the start behind the stop
        int cyclesAfter; // cycles run after the stop before that start (the stop underway)
    } cases[] = {{"same step at once", 0.01, 0}, {"new step at once", 0.1, 0}, {"same step mid-stop", 0.01, 1}};
    for (const auto &c : cases) {
        FunctionLink link;
        QSignalSpy complete(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        ASSERT_EQ(functionRecords(link.cycle()), startOf(0.01, 50.0)) << c.name;

        link.hc.stopMPG_SLOT(1);
        QList<QByteArray> sent;
        for (int i = 0; i < c.cyclesAfter; ++i)
            sent << functionRecords(link.cycle());
        link.hc.startMPG_SLOT(1, c.step, 60.0);
        for (int i = 0; i < 10; ++i)
            sent << functionRecords(link.cycle());
        sent.removeAll(QByteArray());
        ASSERT_EQ(sent.size(), 2) << c.name;
        EXPECT_EQ(sent.at(0), stop) << c.name;
        EXPECT_EQ(sent.at(1), startOf(c.step, 60.0)) << c.name;
        EXPECT_TRUE(complete.isEmpty()) << c.name;

        // It runs again: a stop of its own finishes and reports as always.
        link.hc.stopMPG_SLOT(1);
        EXPECT_EQ(functionRecords(link.cycle()), stop) << c.name;
        link.cycleUntil(complete);
        EXPECT_EQ(complete.count(), 1) << c.name;
    }

    // Stop, start, stop: the second stop drops the waiting start; one completion, no start.
    {
        FunctionLink link;
        QSignalSpy complete(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        link.cycle();
        link.hc.stopMPG_SLOT(1);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        link.hc.stopMPG_SLOT(1);
        QList<QByteArray> sent = link.cycleUntil(complete, 12);
        for (int i = 0; i < 3; ++i)
            sent << link.cycle();
        int starts = 0;
        int stops = 0;
        for (const QByteArray &r : sent) {
            starts += functionRecords(r).contains(char(linkrec::op(RequestType::MpgStart))) ? 1 : 0;
            stops += functionRecords(r) == stop ? 1 : 0;
        }
        EXPECT_EQ(starts, 0);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(complete.count(), 1);
    }

    // A start waiting behind a stop when the link goes: one completion, nothing after reconnect.
    {
        FunctionLink link;
        QSignalSpy complete(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        link.cycle();
        link.hc.stopMPG_SLOT(1);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        link.hc.disconnect_SLOT();
        EXPECT_EQ(complete.count(), 1);
        link.operate();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(functionRecords(link.cycle()), QByteArray());
        EXPECT_EQ(complete.count(), 1);
    }

    // A start waiting behind a stop when the controller leaves its running state (an E-stop
    // disables it, or it faults): the start is dropped, never sent to a disabled controller,
    // and the stop reports its end once, as usual.
    for (const int state : {int(zcsDisabled), int(zcsFault)}) {
        FunctionLink link;
        QSignalSpy complete(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        link.cycle();
        link.hc.stopMPG_SLOT(1);
        link.hc.startMPG_SLOT(1, 0.01, 50.0);
        link.model.setCtrlState(state);
        QList<QByteArray> sent = link.cycleUntil(complete, 12);
        for (int i = 0; i < 3; ++i)
            sent << link.cycle();
        for (const QByteArray &r : sent)
            EXPECT_FALSE(functionRecords(r).contains(char(linkrec::op(RequestType::MpgStart)))) << state;
        EXPECT_EQ(complete.count(), 1) << state;
    }
}

// A handwheel start the link cannot carry out is answered at once with the completion, and
// nothing goes to the controller.
TEST(FunctionLink, RefusedHandwheelStartsAnswerAtOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        int ctrlState;
        int axis;
        double increment;
        double speed;
    };
    const Case cases[] = {
            {"controller not running", 1, 0, 0.01, 10.0},
            {"axis without a function", 3, 3, 0.01, 10.0},
            {"negative axis", 3, -1, 0.01, 10.0},
            {"step not a number", 3, 0, nan, 10.0},
            {"infinite speed", 3, 0, 0.01, std::numeric_limits<double>::infinity()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FunctionLink link;
        link.model.setCtrlState(c.ctrlState);
        link.cycle(); // the controller state is reported
        QSignalSpy complete(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
        link.hc.startMPG_SLOT(c.axis, c.increment, c.speed);
        ASSERT_EQ(complete.count(), 1);
        EXPECT_EQ(complete.at(0).at(0).toInt(), c.axis);
        EXPECT_FALSE(link.cycle().contains(char(linkrec::op(RequestType::MpgStart))));
    }
}

// Parallel move: the start once, the target every cycle until the controller reports it reached
// (record 16), then nothing; at rest it completes with success without a synchronisation point.
TEST(FunctionLink, ParallelMoveRunsUntilTheControllerReportsSuccess)
{
    FunctionLink link;
    QSignalSpy complete(&link.hc, &HardwareConnector::parallelMovingComplete_SIG);
    link.hc.executeParalelMove_SLOT(1, 12.5, 3.0);
    EXPECT_EQ(functionRecords(link.cycle()),
              axisToController(1) + Bytes(RequestType::ParallelMoveStart).u8(1).f32(12.5f).f32(3.0f).toByteArray());
    const QByteArray running = Bytes(RequestType::ParallelMoveUpdate).u8(1).f32(12.5f);
    EXPECT_EQ(functionRecords(link.cycle()), running);
    link.hc.executeParalelMove_SLOT(1, 99.0, 3.0); // busy: ignored
    link.model.setParallelMoveDone(1);
    EXPECT_EQ(functionRecords(link.cycle()), running); // answered by record 16
    EXPECT_EQ(functionRecords(link.cycle()), QByteArray());
    link.cycleUntil(complete, 3);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_EQ(complete.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(complete.at(0).at(1).toBool());
    EXPECT_EQ(link.model.points().size(), 0); // no synchronisation point
}

// A parallel move stopped before the controller reports success ends with failure; a report
// for an idle axis, or a flag of 0, changes nothing.
TEST(FunctionLink, StoppedParallelMoveFailsAndStrayReportsAreIgnored)
{
    FunctionLink link;
    QSignalSpy complete(&link.hc, &HardwareConnector::parallelMovingComplete_SIG);
    link.model.setExtraReply(linkrec::parallelMoveReport(true, 0) + linkrec::parallelMoveReport(true, 7));
    link.cycle();
    link.hc.executeParalelMove_SLOT(0, 1.0, 1.0);
    link.model.setExtraReply(linkrec::parallelMoveReport(false, 0));
    link.cycle(); // start
    link.hc.stopParallelMoving_SLOT(0);
    EXPECT_EQ(functionRecords(link.cycle()),
              axisToController(0) + Bytes(RequestType::ParallelMoveStop).u8(0).toByteArray());
    link.cycleUntil(complete, 3);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_FALSE(complete.at(0).at(1).toBool());

    complete.clear();
    link.hc.executeParalelMove_SLOT(0, std::nan(""), 1.0); // never sent, failed at once
    ASSERT_EQ(complete.count(), 1);
    EXPECT_FALSE(complete.at(0).at(1).toBool());
    EXPECT_EQ(functionRecords(link.cycle()), QByteArray());
}

// Probing: the start record with the velocity and six doubles, then the poll every cycle until
// the controller reports; both outcomes end after rest and the synchronisation.
TEST(FunctionLink, ProbingEndsInBothOutcomesWithTheContactPosition)
{
    struct Case
    {
        const char *name;
        int kind;
        QVector<double> reported;
        bool result;
        QVector<double> positions;
    };
    const Case cases[] = {
            {"touched, three positions", 7, {1.5, -2.5, 3.25}, true, {1.5, -2.5, 3.25, 0.0, 0.0, 0.0}},
            {"touched, all six", 7, {1, 2, 3, 4, 5, 6}, true, {1, 2, 3, 4, 5, 6}},
            {"touched, more than the target", 7, {1, 2, 3, 4, 5, 6, 7, 8}, true, {1, 2, 3, 4, 5, 6}},
            {"no contact", 8, {}, false, kTarget},
            // A contact without a usable position is no measurement: failure, target kept.
            {"touched, position not a number", 7, {1.0, std::numeric_limits<double>::quiet_NaN()}, false, kTarget},
            {"touched, infinite position", 7, {std::numeric_limits<double>::infinity()}, false, kTarget},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FunctionLink link;
        QSignalSpy finished(&link.hc, &HardwareConnector::probingFinished_SIG);
        link.hc.startProbing_SLOT(kTarget, 100.0);
        Bytes start(RequestType::ProbingStart);
        start.u8(6).f32(100.0f);
        for (double t : kTarget)
            start.f64(t);
        const QByteArray first = functionRecords(link.cycle());
        EXPECT_EQ(first.size(), 54);
        EXPECT_EQ(first, start.toByteArray()); // no axis hand-over for the all-axes function
        EXPECT_EQ(functionRecords(link.cycle()), Bytes(RequestType::ProbingUpdate).toByteArray());
        link.model.setProbingOutcome(c.kind, c.reported);
        EXPECT_EQ(functionRecords(link.cycle()), Bytes(RequestType::ProbingUpdate).toByteArray());
        EXPECT_EQ(functionRecords(link.cycle()), QByteArray()); // waits for rest, then the sync
        link.cycleUntil(finished);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<QVector<double>>(), c.positions);
        EXPECT_EQ(finished.at(0).at(1).toBool(), c.result);
    }
}

// A probe stopped before contact sends record 10, waits for rest of every axis and the
// synchronisation, and reports failure with the target; a second start while one runs is
// refused at once with failure and the running probe goes on.
TEST(FunctionLink, ProbeStopAndRefusedSecondStart)
{
    FunctionLink link;
    QSignalSpy finished(&link.hc, &HardwareConnector::probingFinished_SIG);
    link.hc.startProbing_SLOT(kTarget, 50.0);
    link.cycle();
    const QVector<double> other{1, 1, 1, 1, 1, 1};
    link.hc.startProbing_SLOT(other, 50.0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<QVector<double>>(), other);
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    EXPECT_EQ(functionRecords(link.cycle()), Bytes(RequestType::ProbingUpdate).toByteArray());

    finished.clear();
    link.axes.velocities = {0.0, 0.0, 0.5}; // axis 2 still moves
    link.hc.stopProbing_SLOT();
    EXPECT_EQ(functionRecords(link.cycle()), Bytes(RequestType::ProbingStop).toByteArray());
    link.cycle();
    link.cycle();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(link.hc.getSyncEventsPending() + link.hc.getSyncEventsInFlight(), 0);
    link.axes.velocities = {0.0, 0.0, 0.0};
    link.cycleUntil(finished);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<QVector<double>>(), kTarget);
    EXPECT_FALSE(finished.at(0).at(1).toBool());

    // A report arriving after the end changes nothing.
    link.model.setExtraReply(linkrec::probingResult(7, {9, 9, 9}));
    link.cycle();
    EXPECT_EQ(finished.count(), 1);

    // Targets that are not numbers never reach the controller.
    link.hc.startProbing_SLOT({0, std::nan(""), 0, 0, 0, 0}, 50.0);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(functionRecords(link.cycle()), QByteArray());
}

// A disconnect ends every running function with failure, so nobody waits for ever; after the
// reconnect the functions start afresh.
TEST(FunctionLink, DisconnectEndsRunningFunctionsAndReconnectStartsAfresh)
{
    FunctionLink link;
    QSignalSpy probe(&link.hc, &HardwareConnector::probingFinished_SIG);
    QSignalSpy parallel(&link.hc, &HardwareConnector::parallelMovingComplete_SIG);
    QSignalSpy mpg(&link.hc, &HardwareConnector::axisMpgComplete_SIG);
    link.hc.startProbing_SLOT(kTarget, 50.0);
    link.hc.executeParalelMove_SLOT(0, 5.0, 1.0);
    link.hc.startMPG_SLOT(1, 0.01, 1.0);
    link.cycle();
    link.hc.disconnect_SLOT();
    ASSERT_EQ(probe.count(), 1);
    EXPECT_FALSE(probe.at(0).at(1).toBool());
    ASSERT_EQ(parallel.count(), 1);
    EXPECT_FALSE(parallel.at(0).at(1).toBool());
    ASSERT_EQ(mpg.count(), 1);
    EXPECT_TRUE(link.hc.getAllFunctions().isEmpty());

    link.operate();
    link.hc.startProbing_SLOT(kTarget, 50.0);
    EXPECT_EQ(functionRecords(link.cycle()).left(2), QByteArray::fromHex("0906"));
    EXPECT_EQ(probe.count(), 1);
}

// A stop of the whole device stops the running functions; with the cycle paused waiting for
// points, the stop still goes out at once.
TEST(FunctionLink, DeviceStopReachesTheFunctionsWhilePaused)
{
    FunctionLink link;
    link.hc.startMPG_SLOT(0, 0.01, 1.0);
    link.hc.startProbing_SLOT(kTarget, 50.0);
    link.cycle();
    link.model.setFreePlaces(10);
    link.cycle();
    link.hc.stopDevice_SLOT();
    EXPECT_FALSE(link.hc.isPaused());
    const QByteArray records = link.cycle();
    EXPECT_TRUE(records.contains(axisToController(0) + Bytes(RequestType::MpgStop).u8(0).toByteArray()));
    EXPECT_TRUE(records.contains(Bytes(RequestType::ProbingStop).toByteArray()));
}

// A probing record whose count runs past the reply is dropped unread and counted; the records
// before it were taken.
TEST(FunctionLink, ProbingRecordLongerThanTheReplyIsDroppedAndCounted)
{
    InlineLink link;
    QSignalSpy enable(&link.hc, &HardwareConnector::ctrlEnableResultReceived_SIG);
    const QByteArray cut = Bytes(ReplyType::ProbingResult).u8(7).u8(3).f64(1).f64(2);
    EXPECT_FALSE(link.hc.parseZerbinReply(linkrec::enableResult(1) + cut));
    EXPECT_EQ(enable.count(), 1);
    EXPECT_EQ(link.hc.getDroppedReplyRecordsCount(), 1);
    EXPECT_FALSE(link.hc.parseZerbinReply(Bytes(ReplyType::ParallelMoveReport).u8(1)));
    EXPECT_EQ(link.hc.getDroppedReplyRecordsCount(), 2);
    EXPECT_TRUE(link.hc.parseZerbinReply(Bytes(ReplyType::ProbingResult).u8(8).u8(0)));
    EXPECT_EQ(link.hc.getDroppedReplyRecordsCount(), 2);
}
