// The points maker between the point queue and the controller link: the first batch held back,
// soft limits (and coordinates that are not numbers) latching a stop, no point lost or doubled
// whatever the free places, the laser volt point, and the silence before an engine is set.
#include "executiontestutil.h"
#include "params/params.h"
#include "support/testutil.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

using exectest::FakeEngine;
using exectest::LimitsDevice;

namespace {

QueuedTrajPoint numbered(int n, double x = 0.0)
{
    QueuedTrajPoint p;
    p.pos.at(0) = x;
    p.line = n;
    p.segType = TP_STRAIGHT_FEED;
    return p;
}

// A maker with an engine, a device with soft limits, and every answered list recorded (the
// list is emptied as the link would empty it).
struct PointsMakerRig
{
    LimitsDevice device;
    Params params;
    FakeEngine engine{&params, &device};
    TrajectoryPointsMaker maker;
    QList<QList<AxesTrajPoint>> answers;
    bool linkTakes = true; // false: the link lost the list (its connection ended) untaken

    PointsMakerRig()
    {
        params.setDeviceDelegat(&device);
        // The store holds where the controller was reported.
        device.standAt(params.getRefPosition());
        QObject::connect(
                &device, &DeviceDelegat::executePoints_SIG, &device,
                [this](QList<AxesTrajPoint> *list) {
                    answers.append(*list);
                    if (linkTakes)
                        list->clear();
                },
                Qt::DirectConnection);
        maker.setEngine_SLOT();
    }
    void put(int first, int count, double x = 0.0)
    {
        for (int i = first; i < first + count; ++i)
            ASSERT_TRUE(maker.getQueue().put(numbered(i, x)));
    }
    int report(int free)
    {
        const int before = answers.size();
        maker.deviceTrajectoryBufferAvailable_SLOT(free);
        EXPECT_EQ(answers.size(), before + 1) << "every report gets exactly one answer";
        return answers.isEmpty() ? -1 : answers.last().size();
    }
};

} // namespace

TEST(PointsMaker, FirstBatchIsHeldForThreeReportsOrUntilNearlyABufferFull)
{
    // 30 points arrive before each report while the controller's buffer is wholly free.
    PointsMakerRig r;
    r.put(0, 30);
    EXPECT_EQ(r.report(199), 0);
    r.put(30, 30);
    EXPECT_EQ(r.report(199), 0);
    r.put(60, 30);
    EXPECT_EQ(r.report(199), 0);
    EXPECT_FALSE(r.maker.isBufferIdle());
    r.put(90, 30);
    EXPECT_EQ(r.report(199), 120);
    EXPECT_EQ(r.answers.last().first().line, 0);
    EXPECT_EQ(r.answers.last().last().line, 119);

    // Nothing pending at all: no round counts, the buffer is idle, the answer is empty.
    PointsMakerRig idle;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(idle.report(199), 0);
    EXPECT_TRUE(idle.maker.isBufferIdle());
    idle.put(0, 10);
    EXPECT_EQ(idle.report(199), 0); // still the first of three held rounds

    // A smaller buffer: more than size - 10 pending goes at once.
    PointsMakerRig small;
    small.maker.zerbinBufferSizeChanged_SLOT(40);
    small.put(0, 31);
    EXPECT_EQ(small.report(40), 31);
    small.maker.zerbinBufferSizeChanged_SLOT(-3); // refused
    EXPECT_EQ(small.maker.getBufferSize(), 40);

    // While the controller still holds points, whatever could be taken goes.
    PointsMakerRig running;
    running.put(0, 12);
    EXPECT_EQ(running.report(50), 12);
}

TEST(PointsMaker, EveryPointArrivesOnceAndInOrderWhateverTheFreePlaces)
{
    PointsMakerRig r;
    r.maker.zerbinBufferSizeChanged_SLOT(60);
    QRandomGenerator rng(7);
    int next = 0;
    const int total = 5000;
    QVector<int> lines;
    for (int round = 0; round < 4000 && lines.size() < total; ++round) {
        const int room = TrajPointsQueue::kCapacity - r.maker.getQueue().count();
        const int add = std::min<int>(rng.bounded(room + 1), total - next);
        r.put(next, add);
        next += add;
        r.report(static_cast<int>(rng.bounded(61)));
        for (const AxesTrajPoint &p : r.answers.last())
            lines.append(p.line);
        EXPECT_LE(r.maker.pendingCount(), 60);
    }
    ASSERT_EQ(lines.size(), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(lines.at(i), i);
}

TEST(PointsMaker, SoftLimitsAndNonFiniteCoordinatesStopTheMotion)
{
    struct Case
    {
        const char *name;
        double x;
        bool enabled;
        bool disableAll;
        bool stops;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QList<Case> cases = {
            {"on the minus bound's tolerance", -10.0001, true, false, false},
            {"beyond the minus bound", -10.0002, true, false, true},
            {"beyond the plus bound", 20.0002, true, false, true},
            {"axis limits off", -5000.0, false, false, false},
            {"all limits off", 5000.0, true, true, false},
            {"beyond the wide bound with limits off", -1e9 - 0.001, false, false, true},
            {"not a number", nan, true, false, true},
            {"not a number, limits off", nan, false, true, true},
            {"infinite, limits off", inf, false, false, true},
    };
    for (const Case &c : cases) {
        PointsMakerRig r;
        r.device.minus[0] = -10.0;
        r.device.plus[0] = 20.0;
        r.device.limitEnabled[0] = c.enabled;
        r.device.disableAll = c.disableAll;
        r.put(0, 3);
        r.put(3, 1, c.x);
        r.put(4, 3);
        const int sent = r.report(50);
        EXPECT_EQ(sent, c.stops ? 0 : 7) << c.name;
        EXPECT_EQ(r.maker.isSoftLimitStopped(), c.stops) << c.name;
        EXPECT_EQ(r.engine.stops().size(), c.stops ? 1 : 0) << c.name;
        if (c.stops) {
            EXPECT_EQ(r.engine.stops().first(), ActStopReason::pointsOutsideLimits) << c.name;
            ASSERT_EQ(r.engine.warningList().size(), 1) << c.name;
            EXPECT_TRUE(r.engine.warningList().first().startsWith(
                    QStringLiteral("Trajectory points outside soft limits for axis 0. Pos: ")))
                    << qPrintable(r.engine.warningList().first());
        }
    }
}

TEST(PointsMaker, SoftLimitStopIsLatchedUntilTheEngineResetsIt)
{
    PointsMakerRig r;
    r.device.plus[1] = 1.0;
    QueuedTrajPoint bad = numbered(0);
    bad.pos.at(1) = 2.0;
    ASSERT_TRUE(r.maker.getQueue().put(bad));
    r.put(1, 5);
    EXPECT_EQ(r.report(50), 0);
    ASSERT_TRUE(r.maker.isSoftLimitStopped());

    // The planner still delivers points of the stopped motion: none of them reaches the
    // controller, and none is left queued for the next motion.
    r.put(6, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.report(199), 0);
    r.put(26, 10);
    EXPECT_EQ(r.report(50), 0);
    EXPECT_EQ(r.maker.getQueue().count(), 0);
    EXPECT_EQ(r.maker.pendingCount(), 0);
    EXPECT_EQ(r.engine.stops().size(), 1);

    // Leftovers put before the reset are dropped with it; the next motion flows again.
    r.put(36, 4);
    r.maker.resetSoftLimitStop();
    EXPECT_EQ(r.report(50), 0);
    EXPECT_FALSE(r.maker.isSoftLimitStopped());
    r.put(100, 5);
    EXPECT_EQ(r.report(50), 5);
    EXPECT_EQ(r.answers.last().first().line, 100);
}

TEST(PointsMaker, EndOfAConnectionDropsWhatTheCutRunLeft)
{
    PointsMakerRig r;
    // Left by a cut run: points held back and points queued.
    r.put(0, 30);
    EXPECT_EQ(r.report(199), 0); // held back: the buffer is wholly free
    r.put(30, 20);
    r.maker.connectionEnded();
    // The next connection's first report hands over none of it.
    EXPECT_EQ(r.report(199), 0);
    EXPECT_EQ(r.maker.pendingCount(), 0);
    EXPECT_EQ(r.maker.getQueue().count(), 0);
    r.put(100, 10);
    ASSERT_EQ(r.report(150), 10);
    EXPECT_EQ(r.answers.last().first().line, 100);

    // Left by a cut run: a list the link lost untaken when its connection ended.
    r.put(200, 40);
    r.linkTakes = false;
    ASSERT_EQ(r.report(150), 40);
    r.linkTakes = true;
    r.put(240, 10);
    r.maker.connectionEnded();
    EXPECT_EQ(r.report(199), 0);
    EXPECT_TRUE(r.maker.outgoing().isEmpty());
    r.put(300, 5);
    ASSERT_EQ(r.report(150), 5);
    EXPECT_EQ(r.answers.last().first().line, 300);
    EXPECT_EQ(r.answers.last().last().line, 304);
}

TEST(PointsMaker, LaserVoltPointFollowsSixEmptyReports)
{
    // Cut: the last point sent had power 100, the spindle speed now asks for 150.
    {
        PointsMakerRig r;
        r.params.setLaserMode(LASER_CUT);
        r.params.setRefPosition(Vector6(1, 2, 3, 0, 0, 0));
        r.device.standAt(Vector6(1, 2, 3, 0, 0, 0));
        QueuedTrajPoint p = numbered(0);
        p.laserPower = 100;
        ASSERT_TRUE(r.maker.getQueue().put(p));
        EXPECT_EQ(r.report(50), 1);
        r.params.setSpindleSpeed(60.0);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(r.report(199), 0) << i;
        ASSERT_EQ(r.report(199), 1);
        const AxesTrajPoint v = r.answers.last().first();
        EXPECT_EQ(v.laserPower, 150);
        EXPECT_EQ(v.segType, TP_EMPTY);
        EXPECT_EQ(v.syncOutput, 255);
        EXPECT_EQ(v.pos[0], 1.0);
        EXPECT_EQ(v.pos[2], 3.0);
        EXPECT_EQ(r.report(199), 0); // once only
    }
    // Cut with the power unchanged: nothing is scheduled.
    {
        PointsMakerRig r;
        r.params.setLaserMode(LASER_CUT);
        r.params.setSpindleSpeed(40.0);
        QueuedTrajPoint p = numbered(0);
        p.laserPower = 100;
        ASSERT_TRUE(r.maker.getQueue().put(p));
        r.report(50);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(r.report(199), 0);
    }
    // Manual, on request: the seventh empty report carries manual out × 25.
    {
        PointsMakerRig r;
        r.params.setLaserMode(LASER_MANUAL);
        r.params.setLaserManualOut(4.0);
        r.maker.sendLaserVoltPoint_SLOT();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(r.report(199), 0) << i;
        ASSERT_EQ(r.report(199), 1);
        EXPECT_EQ(r.answers.last().first().laserPower, 100);
    }
}

// The volt point stands where the controller is: while the device model has no report of the
// controller on this connection, or the store does not yet hold the model's position (the
// engine's thread runs late), it stays armed and goes with the first report after that, at the
// store's position.
TEST(PointsMaker, LaserVoltPointWaitsUntilTheStoreHoldsTheReportedPosition)
{
    const Vector6 machine(7.25, -3, 0.5, 0, 0, 0);
    const struct
    {
        const char *name;
        bool reported;
        Vector6 store;
    } cases[] = {
            {"no report yet, the store at the end's zeros", false, Vector6()},
            {"no report yet, the store at the machine", false, machine},
            {"reported, the store still at the end's zeros", true, Vector6()},
            {"reported, the store one axis behind", true, Vector6(7.25, -3, 0, 0, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PointsMakerRig r;
        r.params.setLaserMode(LASER_MANUAL);
        r.params.setLaserManualOut(4.0);
        r.params.setRefPosition(c.store);
        r.device.standAt(machine);
        r.device.reported = c.reported;
        r.maker.sendLaserVoltPoint_SLOT();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(r.report(199), 0) << i;
        // The model has taken the report and the engine the model's position.
        r.device.reported = true;
        r.params.setRefPosition(machine);
        ASSERT_EQ(r.report(199), 1);
        const AxesTrajPoint v = r.answers.last().first();
        EXPECT_EQ(v.laserPower, 100);
        EXPECT_EQ(v.segType, TP_EMPTY);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(v.pos[i], machine.value(i)) << i;
        EXPECT_EQ(r.report(199), 0); // once only
    }
}

TEST(PointsMaker, ImageModeLooksUpThePowerOfEachPointAtTheOneBefore)
{
    PointsMakerRig r;
    r.params.setLaserMode(LASER_IMAGE);
    r.engine.state.store(Trajectory);
    // The fake image is 4 V right of x = 0 and dark elsewhere.
    r.put(0, 1, 1.0);
    r.put(1, 1, 2.0);
    QueuedTrajPoint rapid = numbered(2, 3.0);
    rapid.segType = TP_STRAIGHT_TRAVERSE;
    ASSERT_TRUE(r.maker.getQueue().put(rapid));
    r.put(3, 1, 4.0);
    ASSERT_EQ(r.report(50), 4);
    const QList<AxesTrajPoint> a = r.answers.last();
    EXPECT_EQ(a.at(0).laserPower, 0);   // nothing looked up before the first point
    EXPECT_EQ(a.at(1).laserPower, 100); // 4 V × 25
    EXPECT_EQ(a.at(2).laserPower, 100);
    EXPECT_EQ(a.at(3).laserPower, 0); // after a rapid
    // The next list starts with the lookup at the last point; a hold darkens the one after.
    r.put(4, 2, 5.0);
    r.engine.held.store(true);
    ASSERT_EQ(r.report(50), 2);
    EXPECT_EQ(r.answers.last().at(0).laserPower, 100);
    EXPECT_EQ(r.answers.last().at(1).laserPower, 0);
}

TEST(PointsMaker, WithoutAnEngineNothingIsAnswered)
{
    LimitsDevice device;
    Params params;
    int answers = 0;
    QObject::connect(
            &device, &DeviceDelegat::executePoints_SIG, &device, [&](QList<AxesTrajPoint> *) { ++answers; },
            Qt::DirectConnection);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT(); // no engine installed
    QueuedTrajPoint p;
    ASSERT_TRUE(maker.getQueue().put(p));
    maker.deviceTrajectoryBufferAvailable_SLOT(50);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(maker.ptDbgText(QStringLiteral("x")), QString());
}

TEST(PointsMaker, DebugFilesBeingWrittenOutliveNothing)
{
    // A points debug file is written on the thread pool and reads the points maker: the maker's
    // end waits for it (the sanitizer builds see a read of freed memory otherwise).
    for (int round = 0; round < 20; ++round) {
        auto *maker = new TrajectoryPointsMaker;
        for (int i = 0; i < 8; ++i)
            maker->makePtDbgFile_SLOT(QStringLiteral("end of a run"));
        delete maker;
    }
}

TEST(PointsMaker, RestAndThreadingFollowTheLastPointPut)
{
    PointsMakerRig r;
    EXPECT_FALSE(r.maker.isLastPointThreading());
    for (int type : {14, 15, 16, 2}) {
        QueuedTrajPoint p = numbered(0);
        p.segType = type;
        p.vel.at(2) = 5.0;
        ASSERT_TRUE(r.maker.getQueue().put(p));
        EXPECT_EQ(r.maker.isLastPointThreading(), type != 2) << type;
    }
    // Points that stop coming count as rest once no run puts any more, never while one does.
    EXPECT_FALSE(r.maker.isMotionAtRest(false));
    EXPECT_TRUE(testutil::waitUntil([&] { return r.maker.isMotionAtRest(false); }, 30000));
    EXPECT_FALSE(r.maker.isMotionAtRest(true));
    QueuedTrajPoint still = numbered(1);
    ASSERT_TRUE(r.maker.getQueue().put(still));
    EXPECT_TRUE(r.maker.isMotionAtRest(true));
}
