/*
 * Checks how the store derives program and display positions from the reference position, and how
 * offsets feed into that. The program position is the reference position minus the total of tool,
 * tool wear, work and, when active, G92 offset; the display then applies diameter mode and units.
 * Touch-off runs the same sum backwards to find the work offset that makes an axis show a
 * requested value. The tests also pin which signals follow a write, and the device supplies axis
 * types and drive steps for unit conversion and for snapping home positions.
 */
#include "params/paramnumbers.h"
#include "params/params.h"

#include "paramstestutil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using paramstest::FakeDevice;
using paramstest::MessageCatcher;

namespace {

// Fixture with a new store and device per test. Tests change the device's axis types and steps
// directly and do so before the writes that depend on them. The device outlives the store, because
// members are destroyed in reverse order of declaration.
class PositionsTest : public ::testing::Test
{
protected:
    void SetUp() override { store.setDeviceDelegat(&device); }
    FakeDevice device;
    Params store;
};

// Compares as many components as the list names, so a shorter list would leave the remaining axes
// unchecked. The tolerance of 1e-9 absorbs the rounding of sums such as 10 + 1 + 0.1.
void expectVector(const Vector6 &v, std::initializer_list<double> expected)
{
    int a = 0;
    for (double e : expected) {
        EXPECT_NEAR(v.value(a), e, 1e-9) << "axis " << a;
        ++a;
    }
}

} // namespace

TEST_F(PositionsTest, FreshStoreShowsTheReferencePosition)
{
    // With no offsets set the three positions coincide, which is why later tests can count on 1000
    // per axis until they write a position.
    expectVector(store.getRefPosition(), {1000, 1000, 1000, 1000, 1000, 1000});
    expectVector(store.getProgPosition(), {1000, 1000, 1000, 1000, 1000, 1000});
    expectVector(store.getDispPosition(), {1000, 1000, 1000, 1000, 1000, 1000});
    EXPECT_EQ(store.getDispPosType(), DISP_POS_PROG);
}

TEST_F(PositionsTest, TotalOffsetCombinesToolWorkG92AndWear)
{
    store.setToolOffset(Vector6(1, 2, 3, 0, 0, 0), 5);
    store.setToolWearOffset(Vector6(0.1, 0.2, 0.3, 0, 0, 0), 5);
    store.setToolNrOffset(5);
    store.setOffsetBase(2, Vector6(10, 20, 30, 40, 50, 60));
    store.setWorkOffsetNr(2);
    store.setG92Offset(Vector6(100, 100, 100, 100, 100, 100));
    // For X this is 10 + 1 + 0.1 = 11.1: work, tool and wear. Activating G92 adds its 100 and
    // gives 111.1.
    expectVector(store.getTotalOffset(), {11.1, 22.2, 33.3, 40, 50, 60}); // G92 not active
    store.setG92Active(true);
    expectVector(store.getTotalOffset(), {111.1, 122.2, 133.3, 140, 150, 160});

    store.setRefPosition(Vector6(500, 500, 500, 500, 500, 500));
    // Reference minus total offset: 500 - 111.1 = 388.9 for X.
    expectVector(store.getProgPosition(), {388.9, 377.8, 366.7, 360, 350, 340});
    EXPECT_NEAR(store.getProgPositionAxis(1), 377.8, 1e-9);
    // Axes run from 0 to 5. An index outside that range gives 0.0 here, and so do the calls with
    // -1 and 7 below.
    EXPECT_EQ(store.getProgPositionAxis(6), 0.0);
    EXPECT_NEAR(store.getAxisOffset(2), 133.3, 1e-9);
    EXPECT_EQ(store.getAxisOffset(-1), 0.0);
    // progToRef must undo refToProg, so sending the program position back has to end at the 500 it
    // came from.
    expectVector(store.progToRef(store.getProgPosition()), {500, 500, 500, 500, 500, 500});
    EXPECT_NEAR(store.refToProgAxis(0, 500), 388.9, 1e-9);
    EXPECT_NEAR(store.progToRefAxis(0, 388.9), 500, 1e-9);
    EXPECT_EQ(store.progToRefAxis(7, 1), 0.0);
    expectVector(store.refToProg(Vector6(500, 500, 500, 500, 500, 500)), {388.9, 377.8, 366.7, 360, 350, 340});
}

TEST_F(PositionsTest, SetRefPositionBroadcasts)
{
    QSignalSpy ref(&store, &Params::refPositionChanged_SIG);
    QSignalSpy disp(&store, &Params::dispPositionChanged_SIG);
    QSignalSpy dispAxis(&store, &Params::axisDispPositionChanged_SIG);
    QSignalSpy progAxis(&store, &Params::axisProgPositionChanged_SIG);
    store.setRefPosition(Vector6(1, 2, 3, 4, 5, 6));
    ASSERT_EQ(ref.count(), 1);
    expectVector(ref.at(0).at(0).value<Vector6>(), {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(disp.count(), 1);
    // One write gives one vector signal but six axis signals, so listeners can follow the whole
    // position or a single axis.
    EXPECT_EQ(dispAxis.count(), 6);
    ASSERT_EQ(progAxis.count(), 6);
    // The arguments are the axis and its value: axis 5 holds 6.0, equal to the reference value
    // because no offset is set.
    EXPECT_EQ(progAxis.at(5), (QList<QVariant>{5, 6.0}));
    MessageCatcher log;
    EXPECT_FALSE(store.setParam(paramnr::refPositionX, 5)); // read-only to the general write
}

TEST_F(PositionsTest, DisplayInProgramUnitsConvertsLengthsOnly)
{
    // Set before the first write, as the type decides whether a component is scaled: with native
    // millimetres and inch programs 25.4 becomes 1, while the 90 of the rotary axis stays 90.
    device.types[3] = axAngular; // A rotary
    store.setRefPosition(Vector6(25.4, 50.8, 0, 90, 0, 0));
    store.setUnits(UNITS_INCH);
    expectVector(store.getDispPosition(), {1, 2, 0, 90, 0, 0});
    EXPECT_NEAR(store.getDispPositionAxis(0), 1, 1e-12);
    EXPECT_EQ(store.getDispPositionAxis(6), 0.0);
    EXPECT_NEAR(store.toCurrentUnits(25.4), 1, 1e-12);

    store.setUnits(UNITS_MM);
    // This call does not rescale the stored position: the 25.4 written earlier now counts as
    // inches, and in millimetres it shows as 25.4 * 25.4 = 645.16.
    store.setNativeUnits(UNITS_INCH, false);
    expectVector(store.getDispPosition(), {25.4 * 25.4, 50.8 * 25.4, 0, 90, 0, 0});
    EXPECT_NEAR(store.toCurrentUnits(1), 25.4, 1e-12);
}

TEST_F(PositionsTest, DiameterModeDoublesProgramXOnly)
{
    store.setRefPosition(Vector6(10, 10, 10, 0, 0, 0));
    QSignalSpy disp(&store, &Params::dispPositionChanged_SIG);
    store.setXAxisMode(1);
    ASSERT_EQ(disp.count(), 1);
    // The 10 of X shows as a diameter of 20; Y and Z stay at 10. Changing the mode announces the
    // new display at once, without a new position.
    expectVector(disp.at(0).at(0).value<Vector6>(), {20, 10, 10, 0, 0, 0});
    EXPECT_EQ(store.getXAxisMode(), X_AXIS_DIAMETER);

    // false selects the reference display, where X is the plain 10 even in diameter mode.
    store.setDispPosType(false);
    expectVector(store.getDispPosition(), {10, 10, 10, 0, 0, 0});
}

TEST_F(PositionsTest, DisplayTypeSignals)
{
    QSignalSpy type(&store, &Params::dispPosTypeChanged_SIG);
    QSignalSpy toRef(&store, &Params::dispPosTypeChangedToRef_SIG);
    QSignalSpy toProg(&store, &Params::dispPosTypeChangedToProg_SIG);
    QSignalSpy disp(&store, &Params::dispPositionChanged_SIG);
    // true means program display, which is stored as 0, so argument and number run in opposite
    // directions. The store shows program positions already, and the signals below are expected
    // all the same.
    store.setDispPosType(true);
    EXPECT_EQ(store.getParamValue(paramnr::dispPosType), 0.0);
    EXPECT_EQ(store.getParam(paramnr::dispPosType).getValueText(), QStringLiteral("prog"));
    EXPECT_EQ(type.at(0).at(0).value<DispPosType>(), DISP_POS_PROG);
    EXPECT_FALSE(toRef.at(0).at(0).toBool());
    EXPECT_TRUE(toProg.at(0).at(0).toBool());
    EXPECT_EQ(disp.count(), 1);

    store.setDispPosToRef_SLOT(true);
    EXPECT_TRUE(store.isDispPosRef());
    store.setDispPosToProg_SLOT(true);
    EXPECT_TRUE(store.isDispPosProg());
}

TEST_F(PositionsTest, OffsetBaseSignalsDependOnTheActiveSystem)
{
    QSignalSpy base(&store, &Params::offsetBaseChanged_SIG);
    // workOffsetChanged_SIG exists as a vector form and as an axis form; QOverload picks the one
    // to spy on.
    QSignalSpy work(&store, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG));
    QSignalSpy workAxis(&store, QOverload<int, double>::of(&Params::workOffsetChanged_SIG));
    QSignalSpy prog(&store, &Params::axisProgPositionChanged_SIG);

    EXPECT_TRUE(store.setOffsetBase(3, Vector6(1, 2, 3, 4, 5, 6))); // system 1 is active
    EXPECT_EQ(base.count(), 1);
    EXPECT_EQ(work.count(), 0);
    EXPECT_EQ(prog.count(), 0);

    // Selecting a system sends signals too, so the spies are cleared afterwards and the counts
    // below belong to setOffsetBase alone.
    store.setWorkOffsetNr(3);
    base.clear();
    work.clear();
    workAxis.clear();
    prog.clear();
    EXPECT_TRUE(store.setOffsetBase(3, Vector6(7, 8, 9, 0, 0, 0)));
    EXPECT_EQ(base.count(), 1);
    ASSERT_EQ(work.count(), 1);
    expectVector(work.at(0).at(0).value<Vector6>(), {7, 8, 9, 0, 0, 0});
    EXPECT_EQ(workAxis.count(), 6);
    EXPECT_EQ(prog.count(), 6);
    // The position follows the active system: 1000 - 7 = 993.
    EXPECT_NEAR(store.getProgPositionAxis(0), 993, 1e-9);

    MessageCatcher log;
    // Starts as true so that the false checked below must have been written by the call.
    bool ok = true;
    EXPECT_EQ(store.getOffsetBase(10, &ok).norm(), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(store.setOffsetBase(0, Vector6()));
    EXPECT_TRUE(log.contains(QStringLiteral("coordinate system (group 12)")));
}

TEST_F(PositionsTest, SelectingACoordinateSystem)
{
    QSignalSpy baseNr(&store, &Params::offsetBaseNrChanged_SIG);
    QSignalSpy workNr(&store, &Params::workNrOffsetChanged_SIG);
    QSignalSpy work(&store, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG));
    MessageCatcher log;

    // The two similar setters differ on refusal: this one is silent, while setWorkNrOffset sends
    // its signals with the number it kept, here the initial 1.
    EXPECT_FALSE(store.setWorkOffsetNr(10));
    EXPECT_EQ(baseNr.count() + workNr.count() + work.count(), 0);

    EXPECT_FALSE(store.setWorkNrOffset(10)); // refused, yet announced with the kept number
    ASSERT_EQ(workNr.count(), 1);
    EXPECT_EQ(workNr.at(0).at(0).toInt(), 1);
    EXPECT_EQ(work.count(), 1);

    EXPECT_TRUE(store.setWorkOffsetNr(4));
    EXPECT_EQ(baseNr.count(), 1);
    EXPECT_EQ(workNr.count(), 2);
    EXPECT_EQ(store.getWorkOffsetNr(), 4);
    // Writes to whichever system is selected, so the 2.5 has to turn up in system 4.
    EXPECT_TRUE(store.setCurrentWorkOffset(1, 2.5));
    EXPECT_EQ(store.getOffsetBase(4).value(1), 2.5);
    EXPECT_EQ(store.getWorkOffsetAxis(1), 2.5);
    EXPECT_FALSE(store.setCurrentWorkOffset(6, 1));
    EXPECT_TRUE(store.setCurrentWorkOffsetBase(Vector6(1, 1, 1, 1, 1, 1)));
    expectVector(store.getWorkOffset(), {1, 1, 1, 1, 1, 1});
}

TEST_F(PositionsTest, WithoutDeviceFacadeOffsetsAndHomesAreNotWritten)
{
    Params bare;
    MessageCatcher log;
    EXPECT_FALSE(bare.setOffsetBase(1, Vector6(1, 1, 1, 1, 1, 1)));
    bare.setG28HomePos(Vector6(1, 1, 1, 1, 1, 1));
    bare.setG30HomePos(Vector6(1, 1, 1, 1, 1, 1));
    // One message for each of the three refused writes. The reads below still work without a
    // device and give zero vectors.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Device delegat not set")).size(), 3);
    EXPECT_EQ(bare.getOffsetBase(1).norm(), 0.0);
    EXPECT_EQ(bare.getG28HomePos().norm(), 0.0);
}

TEST_F(PositionsTest, TouchOff)
{
    store.setRefPosition(Vector6(100, 0, 0, 0, 0, 0));
    store.setToolOffset(Vector6(2, 0, 0, 0, 0, 0), 1);
    store.setToolNrOffset(1);
    // Work offset = reference - tool - wanted position: 100 - 2 - 10 = 88. Wear and G92 are still
    // zero.
    EXPECT_DOUBLE_EQ(store.getWorkOffsetNeededToReceiveProgPos(0, 10, true), 88.0);

    // With an active G92 offset and a tool wear the axis still shows the requested value.
    store.setG92Offset(Vector6(5, 0, 0, 0, 0, 0));
    store.setG92Active(true);
    store.setToolAxisWearOffset(0, 1, 0.25);
    EXPECT_TRUE(store.setProgPositionFromGui_SLOT(0, 10));
    // The wear of 0.25 and the G92 offset of 5 are subtracted too, giving 82.75. Leaving either
    // out would make the axis show something other than the requested 10.
    EXPECT_DOUBLE_EQ(store.getWorkOffset().value(0), 100 - 2 - 5 - 0.25 - 10);
    EXPECT_DOUBLE_EQ(store.getProgPositionAxis(0), 10.0);

    // A value in inch program units is converted to the native millimetres.
    store.setUnits(UNITS_INCH);
    EXPECT_TRUE(store.setProgPositionFromGui_SLOT(0, 1));
    EXPECT_NEAR(store.getProgPositionAxis(0), 25.4, 1e-9);
    EXPECT_NEAR(store.getDispPositionAxis(0), 1.0, 1e-12);
    // With false the value is taken as native millimetres, so 25.4 is used unscaled although
    // programs are in inches.
    EXPECT_NEAR(store.getWorkOffsetNeededToReceiveProgPos(0, 25.4, false), 100 - 2 - 5 - 0.25 - 25.4, 1e-9);

    MessageCatcher log;
    // Kept for comparison, so the calls with axes 6 and -1 can be shown to change nothing.
    const Vector6 before = store.getWorkOffset();
    EXPECT_EQ(store.getWorkOffsetNeededToReceiveProgPos(6, 1, true), 0.0);
    EXPECT_FALSE(store.setProgPositionFromGui_SLOT(-1, 1));
    EXPECT_TRUE(log.contains(QStringLiteral("axisNr: ")));
    expectVector(store.getWorkOffset(), {before.value(0), 0, 0, 0, 0, 0});
}

TEST_F(PositionsTest, RotaryAxisKeepsDegreesInEveryProgramUnitConversion)
{
    // A is rotary. Whatever the program and native length units, a rotary position is in
    // degrees on the way in (touch-off) and on the way out (program and display position);
    // the linear X beside it still converts.
    device.types[3] = axAngular;
    // One pairing of units with the native length of one program unit: 25.4 for inch programs on a
    // millimetre machine, 1 / 25.4 for the reverse, and 1 when both agree.
    struct Case
    {
        UnitType program;
        UnitType native;
        double nativePerProgramUnit;
    };
    const Case cases[] = {{UNITS_INCH, UNITS_MM, 25.4}, {UNITS_MM, UNITS_INCH, 1 / 25.4}, {UNITS_MM, UNITS_MM, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << c.program << " native " << c.native);
        // A store per case, because touch-off leaves work offsets behind that would shift the next
        // case.
        Params s;
        s.setDeviceDelegat(&device);
        s.setNativeUnits(c.native, false);
        s.setUnits(c.program);
        s.setRefPosition(Vector6(100, 0, 0, 100, 0, 0));

        // For a rotary axis the flag makes no difference: 100 - 45 = 55 degrees either way.
        EXPECT_NEAR(s.getWorkOffsetNeededToReceiveProgPos(3, 45, true), 55, 1e-9);
        EXPECT_NEAR(s.getWorkOffsetNeededToReceiveProgPos(3, 45, false), 55, 1e-9);
        EXPECT_TRUE(s.setProgPositionFromGui_SLOT(3, 45));
        EXPECT_NEAR(s.getWorkOffset().value(3), 55, 1e-9);
        EXPECT_NEAR(s.getProgPositionAxis(3), 45, 1e-9);
        EXPECT_NEAR(s.getDispPositionAxis(3), 45, 1e-9);

        EXPECT_TRUE(s.setProgPositionFromGui_SLOT(0, 1));
        // One program unit on X must become 25.4, 1 / 25.4 or 1 native units, and the display has
        // to turn it back into 1.
        EXPECT_NEAR(s.getProgPositionAxis(0), c.nativePerProgramUnit, 1e-9);
        EXPECT_NEAR(s.getDispPositionAxis(0), 1, 1e-9);
        // The A axis kept its touch-off through the X one.
        EXPECT_NEAR(s.getDispPositionAxis(3), 45, 1e-9);

        // The reference display converts the same way: degrees stay, lengths scale.
        s.setDispPosType(false);
        EXPECT_NEAR(s.getDispPositionAxis(3), 100, 1e-9);
        // For inch programs on a millimetre machine 100 shows as about 3.937, for the reverse as
        // 2540.
        EXPECT_NEAR(s.getDispPositionAxis(0), 100 / c.nativePerProgramUnit, 1e-9);
    }
}

TEST_F(PositionsTest, G92ActivationAnnouncesTheActiveOffset)
{
    store.setG92Offset(Vector6(1, 2, 3, 0, 0, 0));
    QSignalSpy active(&store, &Params::G92OffsetActiveChanged_SIG);
    QSignalSpy offset(&store, &Params::G92OffsetChanged_SIG);
    QSignalSpy prog(&store, &Params::axisProgPositionChanged_SIG);
    store.setG92Active(true);
    EXPECT_TRUE(active.at(0).at(0).toBool());
    expectVector(offset.at(0).at(0).value<Vector6>(), {1, 2, 3, 0, 0, 0});
    EXPECT_EQ(prog.count(), 6);
    EXPECT_EQ(store.getParam(paramnr::g92Active).getValueText(), QStringLiteral("active"));
    store.setG92Active(false);
    // Switching off announces a zero vector, as that is the offset now in force, but the stored
    // one survives and can be switched on again.
    expectVector(offset.at(1).at(0).value<Vector6>(), {0, 0, 0, 0, 0, 0});
    expectVector(store.getG92Offset(), {1, 2, 3, 0, 0, 0});
}

TEST_F(PositionsTest, HomePositionsWithoutMotionKitsAreStoredAsGiven)
{
    QSignalSpy g28(&store, &Params::G28HomePosChanged_SIG);
    store.setG28HomePos(Vector6(12.34567, 1, 2, 3, 4, 5));
    // The five decimals of 12.34567 must survive: rounding to a thousandth would miss by far more
    // than the 1e-9 tolerance.
    expectVector(store.getG28HomePos(), {12.34567, 1, 2, 3, 4, 5});
    ASSERT_EQ(g28.count(), 1);
    expectVector(g28.at(0).at(0).value<Vector6>(), {12.34567, 1, 2, 3, 4, 5});
}

TEST_F(PositionsTest, HomePositionsSnapToTheDriveStepGrid)
{
    device.kitStepsPerUnit[0] = 1000; // 1 µm steps
    device.kitStepsPerUnit[1] = 0.4;  // rounds to 0: no grid
    device.kitStepsPerUnit[2] = 2.5;  // rounds (halves upward) to 3
    device.kitStepsPerUnit[3] = 10;   // angular: the grid is in degrees
    device.types[3] = axAngular;
    // Radians per degree: rotary home positions are handed over in radians although their grid is
    // in degrees.
    const double rad = 3.14159265358979323846 / 180.0;

    store.setG28HomePos(Vector6(12.34567, 1.23456, 1.1, 10.04 * rad, 7.77, -0.5));
    const Vector6 g28 = store.getG28HomePos();
    // 12.34567 * 1000 = 12345.67 steps, rounded to 12346 and divided back to 12.346.
    EXPECT_NEAR(g28.value(0), 12.346, 1e-12);
    EXPECT_EQ(g28.value(1), 1.23456);
    // With 3 steps per unit, 1.1 is 3.3 steps, rounded to 3, which is 1.0.
    EXPECT_NEAR(g28.value(2), 1.0, 1e-12);
    // 10.04 degrees are 100.4 steps, rounded to 100, so 10.0 degrees. Snapping the radian value
    // directly would give a different position.
    EXPECT_NEAR(g28.value(3), 10.0 * rad, 1e-12);
    EXPECT_EQ(g28.value(4), 7.77); // no kit: as given
    EXPECT_EQ(g28.value(5), -0.5);

    QSignalSpy g30(&store, &Params::G30HomePosChanged_SIG);
    // -0.0004 is -0.4 of a step and goes to the nearest one, zero. The signal has to carry the
    // snapped value, not the written one.
    store.setParam(paramnr::g30HomeX, -0.0004); // through the general write, snapped the same way
    EXPECT_NEAR(store.getG30HomePos().value(0), 0.0, 1e-12);
    ASSERT_EQ(g30.count(), 1);
    EXPECT_NEAR(g30.at(0).at(0).value<Vector6>().value(0), 0.0, 1e-12);
    EXPECT_EQ(store.getG28HomePos().value(0), g28.value(0));
}
