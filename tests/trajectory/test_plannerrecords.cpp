/*
 * Pins down the small value records the planner passes around: axis limits, synchronised events
 * and the planner's running state. Limits are checked at and beyond the ends of the axis range,
 * events after a trip through a list, and the state through its override rule and its reset.
 * Expected values are compared exactly, since they are stored and read back without arithmetic.
 */
#include "plannertestutil.h"
#include "segments/plannerrecords.h"

#include <QList>
#include <gtest/gtest.h>

using namespace plannertest;

TEST(PlannerRecords, MaxMotionValuesDefaultsAndAxisRange)
{
    MaxMotionValues m;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.getVelocity(i), 100.0);
        EXPECT_EQ(m.getAcceleration(i), 1000.0);
        EXPECT_EQ(m.getJerk(i), 5000.0);
    }
    // Axes outside 0..5 change nothing and read 0.
    m.setJerk(6, 1.0);
    // The three setters get different bad indexes: one just past the end, one below zero and one
    // far outside.
    m.setVelocity(-1, 1.0);
    m.setAcceleration(100, 1.0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.getVelocity(i), 100.0);
        EXPECT_EQ(m.getAcceleration(i), 1000.0);
        EXPECT_EQ(m.getJerk(i), 5000.0);
    }
    EXPECT_EQ(m.getJerk(6), 0.0);
    // Axis 5 is the last valid one; reading axis 4 as well shows that the write touched a single
    // slot.
    m.setJerk(5, 7.5);
    EXPECT_EQ(m.getJerk(5), 7.5);
    EXPECT_EQ(m.getJerk(4), 5000.0);
    // 18 doubles, velocities first: the record is copied whole.
    EXPECT_EQ(sizeof(MaxMotionValues), 18 * sizeof(double));
}

TEST(PlannerRecords, EventFactoriesKeepTheirFieldsThroughCopies)
{
    QList<IOSynch> list;
    // The numbers within an event differ, so two swapped factory arguments would show up below.
    list << IOSynch::makeOutput(true, 3, 1.25, 17) << IOSynch::makeValue(IOS_FEEDRATE, 600.0, 2.5, 18)
         << IOSynch::makeCannedCycle(82.0, -5.0, 2.0, 10.0, 0.5, 1.5, 0.75, 19) << IOSynch::makePlane(2, 0.0, 20)
         << IOSynch::makeParam(100, 5.0, 3.0, 21) << IOSynch::makeReturnMode(1, 4.0, 22);
    // QList shares its data between copies, so this alone copies no event; the events were stored
    // one by one when the list took them.
    const QList<IOSynch> copy = list;

    const IOSynch &out = copy.at(0);
    EXPECT_EQ(out.getKind(), IOS_OUTPUT);
    EXPECT_TRUE(out.isOutputOn());
    EXPECT_EQ(out.getOutput(), 3);
    EXPECT_EQ(out.getPosition(), 1.25);
    EXPECT_EQ(out.getCommandNumber(), 17);
    // A field the factory was not given reads 0.
    EXPECT_EQ(out.getValue(), 0.0);

    EXPECT_EQ(copy.at(1).getKind(), IOS_FEEDRATE);
    EXPECT_EQ(copy.at(1).getValue(), 600.0);
    EXPECT_EQ(copy.at(1).getCommandNumber(), 18);

    const IOSynch &cycle = copy.at(2);
    EXPECT_EQ(cycle.getKind(), IOS_CANNED_CYCLE);
    // The factory takes the cycle code first, then position, R plane, initial plane, wait time and
    // peck; the event's own path position, 0.75, comes after them and is a separate field.
    EXPECT_EQ(cycle.getCyclePos(), -5.0);
    EXPECT_EQ(cycle.getCycleRPlane(), 2.0);
    EXPECT_EQ(cycle.getCycleInitPlane(), 10.0);
    EXPECT_EQ(cycle.getCycleWaitTime(), 0.5);
    EXPECT_EQ(cycle.getCyclePeck(), 1.5);
    EXPECT_EQ(cycle.getCycleCode(), 82.0);
    EXPECT_EQ(cycle.getPosition(), 0.75);

    EXPECT_EQ(copy.at(3).getKind(), IOS_PLANE);
    EXPECT_EQ(copy.at(3).getPlane(), 2);
    // Plane and return mode do not leak into each other: an event of one kind reads 0 for the
    // other.
    EXPECT_EQ(copy.at(3).getReturnMode(), 0);

    // A parameter number is never taken for a kind: the factories name the family.
    EXPECT_EQ(copy.at(4).getKind(), IOS_PARAM);
    EXPECT_EQ(copy.at(4).getParamNumber(), 100);
    EXPECT_EQ(copy.at(4).getValue(), 5.0);

    EXPECT_EQ(copy.at(5).getKind(), IOS_RETURN_MODE);
    EXPECT_EQ(copy.at(5).getReturnMode(), 1);
    EXPECT_EQ(copy.at(5).getPlane(), 0);

    // The default event is kind 0 with every field zero.
    const IOSynch none;
    // Kind 0 is a real kind, so a default event reads as output 0 switched off.
    EXPECT_EQ(none.getKind(), IOS_OUTPUT);
    EXPECT_FALSE(none.isOutputOn());
    EXPECT_EQ(none.getOutput(), 0);
    EXPECT_EQ(none.getPosition(), 0.0);
    EXPECT_EQ(none.getCommandNumber(), 0);

    // Changing a copy must leave the event it came from alone.
    IOSynch moved = out;
    moved.setPosition(9.0);
    EXPECT_EQ(moved.getPosition(), 9.0);
    EXPECT_EQ(out.getPosition(), 1.25);
}

TEST(PlannerRecords, StateOverrideAndReset)
{
    Machine m;
    struct Row
    {
        bool fro100;
        double override;
        double expected;
    };
    // With the flag clear the override passes through, even 1.5. With it set, 0.5 and 1.5 both
    // become 1, but 0 and 1e-6 stay as they are, so a stopped feed is not raised to full speed.
    // The switch lies between 1e-6 and 2e-5.
    const Row rows[] = {
            {false, 0.5, 0.5}, {true, 0.5, 1.0},  {true, 0.0, 0.0}, {true, 1e-6, 1e-6},
            {true, 2e-5, 1.0}, {false, 1.5, 1.5}, {true, 1.5, 1.0},
    };
    for (const Row &r : rows) {
        // The parameters are shared by all rows, so each row sets the flag anew.
        m.params.setFro100(r.fro100);
        ASSERT_EQ(m.params.isFro100(), r.fro100);
        TrajectoryPlannerState s;
        s.override = r.override;
        EXPECT_EQ(s.getOverride(&m.params), r.expected) << r.fro100 << " " << r.override;
    }
    TrajectoryPlannerState none;
    none.override = 0.7;
    // Without parameters there is no flag to ask, and the stored override comes back.
    EXPECT_EQ(none.getOverride(nullptr), 0.7);

    TrajectoryPlannerState s;
    // Each field gets a value other than its reset value, otherwise a field that reset() forgot
    // would go unnoticed.
    s.stepCount = 12;
    s.segmentStartTime = 1.5;
    s.setPathEnd(true);
    s.setLeftEarly(true);
    s.setReplan(true);
    s.override = 0.4;
    s.distanceDone = 3.0;
    s.velocity = 10.0;
    s.acceleration = -2.0;
    s.setBlendsReplaced(true);
    s.setExecutedSinceLoad(true);
    s.reset();
    EXPECT_EQ(s.stepCount, 0);
    EXPECT_EQ(s.segmentStartTime, 0.0);
    EXPECT_FALSE(s.isPathEnd());
    EXPECT_FALSE(s.isLeftEarly());
    EXPECT_FALSE(s.isReplan());
    EXPECT_EQ(s.override, 0.0);
    EXPECT_EQ(s.distanceDone, 0.0);
    EXPECT_EQ(s.velocity, 0.0);
    EXPECT_EQ(s.acceleration, 0.0);
    EXPECT_FALSE(s.isBlendsReplaced());
    EXPECT_TRUE(s.isExecutedSinceLoad()); // the loop sets it itself
    // Repeated with false, to show that reset() leaves this flag alone rather than setting it.
    s.setExecutedSinceLoad(false);
    s.reset();
    EXPECT_FALSE(s.isExecutedSinceLoad());
}
