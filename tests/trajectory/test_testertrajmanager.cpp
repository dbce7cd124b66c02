// The planner tester's manager: motion through its own planner into the chart collector, the
// standstill that non-motion segments stand for, modal words written to the test's store, the
// rewind, an unknown segment ending the test, and the run-time text.
#include "executiontestutil.h"
#include "plannertestutil.h"
#include "trajectory/testertrajmanager.h"
#include "trajectory/trajectoryplanner.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace plannertest;
using exectest::CollectingQueue;

namespace {

struct TesterManagerRig
{
    Machine machine;
    Program program;
    CollectingQueue queue;
    TesterTrajManager manager{&machine.params, &program.list, queue, nullptr};
    explicit TesterManagerRig(TestType type = TestPlanner)
    {
        manager.setParams(&machine.params);
        manager.setTestType(type);
        for (int i = 0; i < 6; ++i) {
            manager.setAxisVelocityLimit(i, 100.0);
            manager.setAxisAccelLimit(i, 1000.0);
            manager.setAxisJerkLimit(i, 5000.0);
        }
    }
    // Steps until the test has run through the list (bounded).
    int runAll()
    {
        int steps = 0;
        while (manager.getCurPathSn() < program.list.size() && steps < 100) {
            manager.tpUpdate();
            ++steps;
        }
        return steps;
    }
    int count(int segType)
    {
        int n = 0;
        for (const QueuedTrajPoint &p : queue.taken())
            n += p.segType == segType ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(TesterTrajManager, MotionRunsAndNonMotionSegmentsStandStill)
{
    TesterManagerRig r;
    r.program.add("G1 X5");
    r.program.add("G1 X5 Y5");
    r.program.add("G4 P250");
    r.program.add("M98");
    r.program.add("F1200");
    r.program.add("G1 X0 Y0");
    r.runAll();
    EXPECT_EQ(r.manager.getCurPathSn(), r.program.list.size());
    // The dwell: 500 points for its 0.25 s and 200 for the step over; the macro: 200, and runs nothing.
    EXPECT_EQ(r.count(TP_DWELL), 700);
    EXPECT_EQ(r.count(0), 400); // the macro's and the feed word's step over
    EXPECT_EQ(r.machine.params.getFeedrate(), 1200.0);
    const Vector6 end = r.machine.params.getRefPosition();
    EXPECT_NEAR(end.value(0), 0.0, 1e-9);
    EXPECT_NEAR(end.value(1), 0.0, 1e-9);
    // Standstill points stand at the reference position of their time: (5, 5).
    for (const QueuedTrajPoint &p : r.queue.taken()) {
        if (p.segType == TP_DWELL) {
            EXPECT_EQ(p.pos.value(0), 5.0);
            EXPECT_EQ(p.pos.value(1), 5.0);
            break;
        }
    }
}

TEST(TesterTrajManager, TimeEstimatesPutNoStandstillAndReportTheTime)
{
    TesterManagerRig r(TestTime);
    r.program.add("G1 X10");
    r.program.add("G4 P250");
    r.program.add("G1 X0");
    QSignalSpy times(&r.manager, &TesterTrajManager::testTimeChanged_SIG);
    r.runAll();
    EXPECT_EQ(r.manager.getCurPathSn(), 3);
    EXPECT_EQ(r.queue.size(), 0);
    EXPECT_GE(times.size(), 2);
    double total = 0.0;
    for (const QList<QVariant> &t : times)
        total += t.at(0).toDouble();
    EXPECT_GT(total, 2.0 * 10.0 / 10.0); // two 10 mm moves at no more than 10 mm/s
}

TEST(TesterTrajManager, RewindAndUnknownSegmentsEndTheTest)
{
    {
        TesterManagerRig r;
        r.program.add("M47");
        r.program.add("G1 X1");
        r.manager.tpUpdate();
        EXPECT_EQ(r.manager.getCurPathSn(), 2);
        EXPECT_EQ(r.queue.size(), 0);
    }
    {
        TesterManagerRig r;
        r.program.add("G40");
        r.program.add("G1 X1");
        QSignalSpy errors(&r.manager, &TrajectoryManager::segBuildErr_SIG);
        r.manager.tpUpdate();
        EXPECT_EQ(r.manager.getCurPathSn(), 2); // not looping on it
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().at(0).toString().contains(QStringLiteral("TP_UNSUPPORTED")));
    }
}

TEST(TesterTrajManager, RunTimeText)
{
    const QList<QPair<double, QString>> cases = {
            {59.4, QStringLiteral("59 s ")},
            {3725.0, QStringLiteral("01 h 02 m 05 s ")},
            {90061.0, QStringLiteral("1 d 01 h 01 m 01 s ")},
            {31622400.0, QStringLiteral("> 1 year")},
            {-3.0, QStringLiteral("00 s ")},
            {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("00 s ")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(testTimeToText(c.first), c.second) << c.first;
}
