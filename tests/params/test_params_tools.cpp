/*
 * Checks the tool part of the parameter store against a fake device: a tool owns eight consecutive
 * parameter numbers, and the accessors by tool, by axis and for the current tool all reach those
 * same numbers. Writing an offset or diameter that differs from the stored one resets the matching
 * wear, so setup code writes offsets before wears. Refused writes must leave the stored values as
 * they were, and signal spies show who is told about a change. A spy counts only from its
 * construction, which is why spies come after the setup writes.
 */
#include "params/paramnumbers.h"
#include "params/params.h"

#include "paramstestutil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using paramstest::FakeDevice;
using paramstest::MessageCatcher;

namespace {

// GoogleTest builds a new fixture for each test, so tool values and the current tool number never
// carry over from one test to the next.
class ToolTableTest : public ::testing::Test
{
protected:
    void SetUp() override { store.setDeviceDelegat(&device); }
    // The store is given a pointer to this device. Members are destroyed in reverse order, so
    // declaring the device first keeps it alive until the store is gone.
    FakeDevice device;
    Params store;
};

} // namespace

TEST_F(ToolTableTest, LayoutOfEightNumbersPerTool)
{
    const int t = 9;
    // The offsets and the diameter go in before the wears; the other way round, each changed value
    // would reset the wear just written.
    store.setToolAxisOffset(2, t, 1);
    store.setToolDiameter(t, 2);
    store.setToolAxisOffset(0, t, 3);
    store.setToolAxisOffset(1, t, 4);
    store.setToolAxisWearOffset(0, t, 0.05);
    store.setToolAxisWearOffset(1, t, 0.06);
    store.setToolAxisWearOffset(2, t, 0.07);
    store.setToolDiameterWear(t, 0.08);
    // Field order within a record: Z, diameter, X, Y, then the wears of X, Y, Z and the diameter.
    // Tool 9's record starts at toolTable + 72.
    const double expected[] = {1, 2, 3, 4, 0.05, 0.06, 0.07, 0.08};
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(store.getParamValue(paramnr::toolTable + 8 * t + f), expected[f]) << f;

    // The vectors come back in X, Y, Z order although Z is stored first, so the values 3, 4, 1 are
    // expected. The last three axes have no field in the record and read 0.
    const Vector6 o = store.getToolOffset(t);
    const Vector6 w = store.getToolWearOffset(t);
    const double eo[] = {3, 4, 1, 0, 0, 0};
    const double ew[] = {0.05, 0.06, 0.07, 0, 0, 0};
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(o.value(a), eo[a]) << a;
        EXPECT_EQ(w.value(a), ew[a]) << a;
    }

    // The table starts at 6010, so tool 255's diameter is 6010 + 8 * 255 + 1 = 8051. The general
    // setter and the tool getter must meet on that number. 255 is the highest tool; 256 yields 0
    // and sets ok to false.
    store.setParam(8051, 6.5);
    EXPECT_EQ(store.getToolDiameter(255), 6.5);
    bool ok = true;
    EXPECT_EQ(store.getToolDiameter(256, &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(store.getToolOffset(-2, &ok).norm(), 0.0);
    EXPECT_FALSE(ok);

    store.setToolNrOffset(t);
    // Here -1 means the tool chosen by setToolNrOffset, now 9, whereas -2 above is refused.
    EXPECT_EQ(store.getToolOffset(-1).value(0), 3.0);
    EXPECT_EQ(store.getCurrentToolOffsetAxis(2), 1.0);
    EXPECT_EQ(store.getCurrentToolOffsetAxis(4), 0.0);
    EXPECT_EQ(store.getCurrentToolWearAxis(1), 0.06);
    EXPECT_EQ(store.getCurrentToolDiameter(), 2.0);
    EXPECT_EQ(store.getCurrentToolDiameterWear(), 0.08);
}

TEST_F(ToolTableTest, InvalidToolsAndAxesAreRefused)
{
    QSignalSpy diameter(&store, &Params::toolDiameterChanged_SIG);
    MessageCatcher log;
    // Tool 0 stands for "no tool" and its record cannot be written; 300 is past the last tool.
    EXPECT_FALSE(store.setToolDiameter(0, 5));
    EXPECT_FALSE(store.setToolDiameter(300, 5));
    EXPECT_TRUE(log.contains(QStringLiteral("in spindle tool nr")));
    // The setters by number do not all take -1 as the current tool: for the diameter wear it is
    // just an invalid number.
    EXPECT_FALSE(store.setToolDiameterWear(-1, 0.1));
    EXPECT_EQ(diameter.count(), 0);

    // An axis beyond Z would land on a neighbouring field of the tool record.
    const double wearBefore = store.getParamValue(paramnr::toolTable + 4 + 8 * 5);
    EXPECT_FALSE(store.setToolAxisOffset(3, 4, 9));       // would hit 6014 + 8 * 4 (X wear)
    EXPECT_FALSE(store.setToolAxisOffset(-1, 5, 9));      // would hit 6011 + 8 * 5 (diameter)
    EXPECT_FALSE(store.setToolAxisWearOffset(3, 4, 0.1)); // would hit diameter wear
    EXPECT_FALSE(store.setToolAxisWearOffset(4, 4, 0.1)); // would hit tool 5's length
    // The records adjoin, so a wear write for tool 4 on axis 4 would reach field 4 + 4 = 8, which
    // is field 0 of tool 5. The fields such writes could reach are read back by raw number, since
    // the getters check the axis too.
    EXPECT_EQ(store.getParamValue(paramnr::toolTable + 4 + 8 * 4), 0.0);
    EXPECT_EQ(store.getParamValue(paramnr::toolTable + 1 + 8 * 5), 0.0);
    EXPECT_EQ(store.getParamValue(paramnr::toolTable + 7 + 8 * 4), 0.0);
    EXPECT_EQ(store.getParamValue(paramnr::toolTable + 8 * 5), 0.0);
    EXPECT_EQ(store.getParamValue(paramnr::toolTable + 4 + 8 * 5), wearBefore);
    EXPECT_EQ(store.getToolAxisOffset(3, 4), 0.0);

    QSignalSpy spindle(&store, &Params::spindleToolNrChanged_SIG);
    EXPECT_FALSE(store.setSpindleToolNr(256));
    EXPECT_EQ(spindle.count(), 0);

    QSignalSpy selected(&store, &Params::selectedToolNrChanged_SIG);
    store.setSelectedToolNr_SLOT(7);
    // A refused selection still emits the signal, carrying the number that stays valid (7), so a
    // listener showing 300 can go back to it. The spindle number above is refused without a
    // signal.
    EXPECT_FALSE(store.setSelectedToolNr_SLOT(300));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 7);
}

TEST_F(ToolTableTest, ChangedOffsetClearsItsWear)
{
    store.setToolDiameter(4, 6.35);
    store.setToolDiameterWear(4, 0.02);
    QSignalSpy wear(&store, &Params::toolDiameterWearChanged_SIG);
    QSignalSpy diameter(&store, &Params::toolDiameterChanged_SIG);

    store.setToolDiameter(4, 6.35); // unchanged: wear kept
    EXPECT_EQ(store.getToolDiameterWear(4), 0.02);
    EXPECT_EQ(wear.count(), 0);

    // 6.35 to 6.36 is a real change, so the wear of 0.02 drops to 0 and is announced with the tool
    // number and the new wear.
    store.setToolDiameter(4, 6.36);
    EXPECT_EQ(store.getToolDiameterWear(4), 0.0);
    ASSERT_EQ(wear.count(), 1);
    EXPECT_EQ(wear.at(0).at(0).toInt(), 4);
    EXPECT_EQ(wear.at(0).at(1).toDouble(), 0.0);
    // Only the last diameter signal is checked; whether the unchanged write above also emitted one
    // is left open.
    EXPECT_EQ(diameter.last().at(1).toDouble(), 6.36);

    // A new length clears the Z wear only.
    store.setToolAxisWearOffset(0, 4, 0.1);
    store.setToolAxisWearOffset(2, 4, 0.2);
    store.setToolAxisOffset(2, 4, 50);
    EXPECT_EQ(store.getToolAxisWearOffset(2, 4), 0.0);
    EXPECT_EQ(store.getToolAxisWearOffset(0, 4), 0.1);
}

TEST_F(ToolTableTest, SignalsOfTheCurrentTool)
{
    store.setToolNrOffset(3);
    // The signal has three overloads: axis, tool and value for any tool; the whole vector of the
    // current tool; axis and value of the current tool. QOverload picks one for each spy.
    QSignalSpy perTool(&store, QOverload<int, int, double>::of(&Params::toolOffsetChanged_SIG));
    QSignalSpy vector(&store, QOverload<const Vector6 &>::of(&Params::toolOffsetChanged_SIG));
    QSignalSpy current(&store, QOverload<int, double>::of(&Params::toolOffsetChanged_SIG));
    QSignalSpy progAxis(&store, &Params::axisProgPositionChanged_SIG);
    QSignalSpy dispAxis(&store, &Params::axisDispPositionChanged_SIG);

    EXPECT_TRUE(store.setToolAxisOffset(2, 3, 25));
    ASSERT_EQ(perTool.count(), 1);
    EXPECT_EQ(perTool.at(0), (QList<QVariant>{2, 3, 25.0}));
    ASSERT_EQ(vector.count(), 1);
    EXPECT_EQ(vector.at(0).at(0).value<Vector6>().value(2), 25.0);
    // One changed axis re-announces the positions of all six axes.
    EXPECT_EQ(dispAxis.count(), 6);
    EXPECT_EQ(progAxis.count(), 6);
    // The program position is the device position less the tool offset: 1000 - 25 = 975 on Z.
    EXPECT_EQ(progAxis.at(2).at(1).toDouble(), 1000.0 - 25.0);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0), (QList<QVariant>{2, 25.0}));

    // Another tool: no current-tool vector or positions, yet the current tool's axis value.
    store.setToolAxisOffset(0, 8, 4);
    EXPECT_EQ(vector.count(), 1);
    EXPECT_EQ(progAxis.count(), 6);
    ASSERT_EQ(current.count(), 2);
    // Tool 8 received 4 on X, but the signal carries the X offset of the current tool 3, which is
    // still 0.
    EXPECT_EQ(current.at(1), (QList<QVariant>{0, 0.0}));

    QSignalSpy wearVector(&store, QOverload<const Vector6 &>::of(&Params::toolWearOffsetChanged_SIG));
    QSignalSpy wearAxis(&store, QOverload<int, double>::of(&Params::toolWearOffsetChanged_SIG));
    QSignalSpy dispVector(&store, &Params::dispPositionChanged_SIG);
    store.setToolAxisWearOffset(1, 3, -0.1);
    EXPECT_EQ(wearVector.count(), 1);
    EXPECT_EQ(dispVector.count(), 1);
    ASSERT_EQ(wearAxis.count(), 1);
    EXPECT_EQ(wearAxis.at(0), (QList<QVariant>{1, -0.1}));
    EXPECT_EQ(progAxis.count(), 6); // a wear change re-announces only the display vector
}

TEST_F(ToolTableTest, VectorWriteRollsBackOnRefusedWear)
{
    store.setToolWearOffset(Vector6(0.05, 0.06, 0.07, 0, 0, 0), 2);
    MessageCatcher log;
    // X = 0.1 is within the limit and Y = 0.7 is not. The call fails as a whole, so X must read
    // 0.05 again and not 0.1.
    EXPECT_FALSE(store.setToolWearOffset(Vector6(0.1, 0.7, 0, 0, 0, 0), 2));
    const Vector6 w = store.getToolWearOffset(2);
    EXPECT_EQ(w.value(0), 0.05);
    EXPECT_EQ(w.value(1), 0.06);
    EXPECT_EQ(w.value(2), 0.07);
    EXPECT_TRUE(log.contains(QStringLiteral("tool 2 Y axis wear offset<=0.5")));

    // Only X, Y and Z are stored; the three 9s are ignored without making the call fail.
    EXPECT_TRUE(store.setToolOffset(Vector6(1, 2, 3, 9, 9, 9), 2));
    const Vector6 o = store.getToolOffset(2);
    EXPECT_EQ(o.value(0), 1.0);
    EXPECT_EQ(o.value(2), 3.0);
    EXPECT_EQ(o.value(3), 0.0);
    EXPECT_FALSE(store.setToolOffset(Vector6(), 0));
    EXPECT_FALSE(store.setToolOffset(Vector6(), 256));

    store.setToolNrOffset(2);
    EXPECT_TRUE(store.setToolOffset(Vector6(5, 5, 5, 0, 0, 0))); // -1: the current tool
    EXPECT_EQ(store.getToolOffset(2).value(1), 5.0);
}

TEST_F(ToolTableTest, ToolOffsetNumberAnnouncesTheCurrentToolEvenWhenRefused)
{
    store.setToolOffset(Vector6(1, 2, 3, 0, 0, 0), 6);
    store.setToolDiameter(6, 10);
    store.setToolNrOffset(6);

    QSignalSpy nr(&store, &Params::toolNrOffsetChanged_SIG);
    QSignalSpy diameter(&store, &Params::currentToolDiameterChanged_SIG);
    QSignalSpy prog(&store, &Params::axisProgPositionChanged_SIG);
    MessageCatcher log;
    // The refused 300 leaves tool 6 current, yet its number, diameter and positions are sent
    // again, X being 1000 - 1 = 999.
    EXPECT_FALSE(store.setToolNrOffset(300));
    ASSERT_EQ(nr.count(), 1);
    EXPECT_EQ(nr.at(0).at(0).toInt(), 6);
    ASSERT_EQ(diameter.count(), 1);
    EXPECT_EQ(diameter.at(0).at(0).toDouble(), 10.0);
    EXPECT_EQ(prog.count(), 6);
    EXPECT_EQ(prog.at(0).at(1).toDouble(), 1000.0 - 1.0);

    // Offset number 0 is a valid choice although tool 0 cannot be written: it cancels the offset,
    // so X is back at the plain 1000.
    EXPECT_TRUE(store.setToolNrOffset(0));
    EXPECT_EQ(store.getProgPosition().value(0), 1000.0);
}

TEST_F(ToolTableTest, CurrentToolSlots)
{
    store.setToolNrOffset(11);
    // These setters take no tool number and must write into the record of tool 11, as the getters
    // by number confirm below.
    EXPECT_TRUE(store.setCurrentToolDiameter(3));
    EXPECT_TRUE(store.setCurrentToolOffset(1, 4));
    EXPECT_TRUE(store.setCurrentToolDiameterWear(0.1));
    EXPECT_TRUE(store.setCurrentToolWearOffset(0, 0.2));
    EXPECT_EQ(store.getToolDiameter(11), 3.0);
    EXPECT_EQ(store.getToolAxisOffset(1, 11), 4.0);
    EXPECT_EQ(store.getToolDiameterWear(11), 0.1);
    EXPECT_EQ(store.getToolAxisWearOffset(0, 11), 0.2);
    store.setToolNrOffset(0);
    EXPECT_FALSE(store.setCurrentToolDiameter(3)); // tool 0 cannot be changed
}

TEST_F(ToolTableTest, NonFiniteValuesAreRefusedBeforeTheWearIsCleared)
{
    store.setToolDiameter(4, 6);
    store.setToolDiameterWear(4, 0.1);
    store.setToolAxisOffset(2, 4, 30);
    store.setToolAxisWearOffset(2, 4, 0.2);
    QSignalSpy diameter(&store, &Params::toolDiameterChanged_SIG);
    QSignalSpy offset(&store, QOverload<int, int, double>::of(&Params::toolOffsetChanged_SIG));
    MessageCatcher log;
    // NaN compares unequal to every value, so a test for "changed" alone would accept it and clear
    // the wear. The finite check has to come before that.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(store.setToolDiameter(4, bad));
        EXPECT_FALSE(store.setToolAxisOffset(2, 4, bad));
    }
    EXPECT_EQ(store.getToolDiameter(4), 6.0);
    EXPECT_EQ(store.getToolDiameterWear(4), 0.1);
    EXPECT_EQ(store.getToolAxisOffset(2, 4), 30.0);
    EXPECT_EQ(store.getToolAxisWearOffset(2, 4), 0.2);
    EXPECT_EQ(diameter.count(), 0);
    EXPECT_EQ(offset.count(), 0);

    // A vector with a bad component is refused whole: the good axis before it is not written,
    // so its wear is not cleared.
    store.setToolAxisOffset(0, 4, 1);
    store.setToolAxisWearOffset(0, 4, 0.3);
    // X = 2 differs from the stored 1, so writing it before noticing the NaN in Y would lose the
    // wear of 0.3. Z = 31 after the bad component must not be written either.
    EXPECT_FALSE(store.setToolOffset(Vector6(2, std::numeric_limits<double>::quiet_NaN(), 31, 0, 0, 0), 4));
    EXPECT_EQ(store.getToolAxisOffset(0, 4), 1.0);
    EXPECT_EQ(store.getToolAxisWearOffset(0, 4), 0.3);
    EXPECT_EQ(store.getToolAxisOffset(2, 4), 30.0);
    EXPECT_EQ(store.getToolAxisWearOffset(2, 4), 0.2);
}
