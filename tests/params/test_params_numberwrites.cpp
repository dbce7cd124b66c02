// Writes through the general write to numbers that mirror machine state.
#include "params/paramnumbers.h"
#include "params/params.h"

#include "paramstestutil.h"

#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

using paramstest::FakeDevice;
using paramstest::MessageCatcher;

namespace {

// Fixture that gives a test its own store wired to a fake device. googletest builds a new fixture
// object per test, so start values such as plane 17 or feedrate 1000 can be relied on whatever ran
// before. The device is declared ahead of the store and so is destroyed after it, which keeps the
// pointer given to the store valid for the store's whole life.
class SpecialWriteTest : public ::testing::Test
{
protected:
    // The device must be attached before the first write: without it the store refuses work
    // offsets and leaves the home positions at zero.
    void SetUp() override { store.setDeviceDelegat(&device); }
    FakeDevice device;
    Params store;
};

} // namespace

TEST_F(SpecialWriteTest, ModalNumbersStoreTheirCodeAndText)
{
    // One write with its expected outcome: the value handed to setParam, the code the number holds
    // afterwards, and the text shown for that code.
    struct Case
    {
        int nr;
        double written;
        double stored;
        const char *text;
    };
    // Halves do not go the same way for each number: plane 18.5 becomes 19, G68 68.5 becomes 69
    // and G92 0.5 becomes 1, but distance mode 90.5 becomes 90 and units 20.5 becomes 20. One
    // shared rounding step for these numbers would therefore break some rows.
    const Case cases[] = {
            {paramnr::plane, 18, 18, "XZ"},
            {paramnr::plane, 18.5, 19, "YZ"},
            {paramnr::plane, 17, 17, "XY"},
            {paramnr::distanceMode, 91, 91, "incr"},
            {paramnr::distanceMode, 90.5, 90, "abs"},
            {paramnr::units, 20, 20, "inch"},
            {paramnr::units, 21, 21, "mm"},
            {paramnr::units, 20.5, 20, "inch"},
            {paramnr::cannedCycleReturn, 99, 99, "r-plane"},
            {paramnr::cannedCycleReturn, 98, 98, "init level"},
            {paramnr::g68Active, 68, 68, "active"},
            {paramnr::g68Active, 68.5, 69, "non active"},
            {paramnr::g68Plane, 18, 18, "XZ"},
            {paramnr::g68Plane, 19, 19, "YZ"},
            {paramnr::g68Plane, 17, 17, "XY"},
            {paramnr::g92Active, 1, 1, "active"},
            {paramnr::g92Active, 0.4, 0, "non active"},
            {paramnr::g92Active, 0.5, 1, "active"},
            {paramnr::ijkMode, 1, 1, "abs"},
            {paramnr::ijkMode, 0, 0, "rel"},
            {paramnr::dispPosType, 1, 1, "ref"},
            {paramnr::dispPosType, 0, 0, "prog"},
            {paramnr::nativeUnits, 20, 20, "inch"},
            {paramnr::nativeUnits, 21, 21, "mm"},
    };
    // The rows run in order on one store, so a row starts from what the row before left. Plane 17
    // is what a fresh store holds already, which is why it follows 18 and 19: there it has to
    // replace a different code.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(c.nr).arg(c.written).toStdString());
        EXPECT_TRUE(store.setParam(c.nr, c.written));
        // Exact comparison is right here, as the stored codes are small whole numbers that a
        // double holds without error.
        EXPECT_EQ(store.getParamValue(c.nr), c.stored);
        EXPECT_EQ(store.getParam(c.nr).getValueText(), QString::fromLatin1(c.text));
    }
}

TEST_F(SpecialWriteTest, TypedSignalsOfModalWrites)
{
    // The spies are connected before the writes because a QSignalSpy records emissions from its
    // construction onward.
    QSignalSpy plane(&store, &Params::planeChanged_SIG);
    QSignalSpy move(&store, &Params::moveTypeChanged_SIG);
    QSignalSpy units(&store, &Params::unitsChanged_SIG);
    QSignalSpy ccr(&store, &Params::cannedCycleReturnChanged_SIG);
    QSignalSpy g68(&store, &Params::G68ActiveChanged_SIG);
    QSignalSpy g68Plane(&store, &Params::G68PlaneChanged);
    QSignalSpy ijk(&store, &Params::ijkModeChanged_SIG);
    QSignalSpy probe(&store, &Params::probeSuccessChanged_SIG);
    QSignalSpy dbgFile(&store, &Params::makeExecSegDbgFileChanged_SIG);
    QSignalSpy disp(&store, &Params::dispPosTypeChanged_SIG);

    // These writes use the numeric codes, while the checks below expect the typed form. Code 18
    // has to arrive as PLANE_XZ, 91 as MOVE_INCREMENTAL, and 68 as the bool true.
    store.setParam(paramnr::plane, 18);
    store.setParam(paramnr::distanceMode, 91);
    store.setParam(paramnr::units, 20);
    store.setParam(paramnr::cannedCycleReturn, 99);
    store.setParam(paramnr::g68Active, 68);
    store.setParam(paramnr::g68Plane, 19);
    store.setParam(paramnr::ijkMode, 1);
    store.setParam(paramnr::probeSuccess, 1);
    store.setParam(paramnr::makeSegDbgFile, 1);
    store.setParam(paramnr::dispPosType, 1);

    // A failed ASSERT leaves the test at once, which keeps plane.at(0) from indexing an empty
    // list. In at(0).at(0) the first index picks the emission and the second its argument.
    ASSERT_EQ(plane.count(), 1);
    EXPECT_EQ(plane.at(0).at(0).value<Plane>(), PLANE_XZ);
    EXPECT_EQ(move.at(0).at(0).value<MoveType>(), MOVE_INCREMENTAL);
    EXPECT_EQ(units.at(0).at(0).value<UnitType>(), UNITS_INCH);
    EXPECT_EQ(ccr.at(0).at(0).value<CannedCycleReturn>(), CCR_R_PLANE);
    EXPECT_TRUE(g68.at(0).at(0).toBool());
    EXPECT_EQ(g68Plane.at(0).at(0).value<Plane>(), PLANE_YZ);
    EXPECT_EQ(ijk.at(0).at(0).value<IJKMode>(), IJK_ABSOLUTE);
    EXPECT_TRUE(probe.at(0).at(0).toBool());
    EXPECT_TRUE(dbgFile.at(0).at(0).toBool());
    EXPECT_EQ(disp.at(0).at(0).value<DispPosType>(), DISP_POS_REF);

    // The typed getters must agree with the general write as well, since both paths describe the
    // same machine state. A mapping changed in one direction alone shows up here or in the signal
    // checks above.
    EXPECT_EQ(store.getPlane(), PLANE_XZ);
    EXPECT_EQ(store.getDistanceMode(), MOVE_INCREMENTAL);
    EXPECT_EQ(store.getUnits(), UNITS_INCH);
    EXPECT_EQ(store.getCannedCycleReturnMode(), CCR_R_PLANE);
    EXPECT_TRUE(store.isG68Active());
    EXPECT_EQ(store.getG68Plane(), PLANE_YZ);
    EXPECT_EQ(store.getIjkMode(), IJK_ABSOLUTE);
    EXPECT_TRUE(store.isProbeSuccess());
    EXPECT_TRUE(store.isMakeSegDbgFile());
    EXPECT_TRUE(store.isDispPosRef());
}

TEST_F(SpecialWriteTest, ValueNumbersGoThroughTheirSetters)
{
    // Pairs a parameter number with the typed getter that should show the write. The getter is a
    // std::function because the getters differ in shape: some return a plain value, others a
    // vector from which one component is taken.
    struct Case
    {
        int nr;
        double written;
        std::function<double()> read;
    };
    // Vector parameters take consecutive numbers, one per component, counted from zero. So
    // g68CenterX + 1 is read back with value(1), probeAbsPosX + 5 with value(5), and 5063 with
    // value(2), which puts component 0 of that block at 5061. The lambdas refer to the fixture's
    // store and read it when called, after the write.
    const Case cases[] = {
            {paramnr::cannedCycleRPlane, -2.5,
             [&] {
                 return store.getCannedCycleRPlane();
             }},
            {paramnr::cannedCyclePos, 3.5,
             [&] {
                 return store.getCannedCyclePos();
             }},
            {paramnr::cannedCycleWaitTime, 1.5,
             [&] {
                 return store.getCannedCycleWaitTime();
             }},
            {paramnr::cannedCyclePeck, 0.75,
             [&] {
                 return store.getCannedCyclePeck();
             }},
            {paramnr::cannedCyclePeckTolerance, 0.01,
             [&] {
                 return store.getCannedCyclePeckTolerance();
             }},
            {paramnr::cannedCycleInitPlane, 12,
             [&] {
                 return store.getCannedCycleInitPlane();
             }},
            {paramnr::g68CenterX + 1, 7,
             [&] {
                 return store.getG68Center().value(1);
             }},
            {paramnr::g68Angle, -45,
             [&] {
                 return store.getG68Angle();
             }},
            {5063, 4,
             [&] {
                 return store.getProbeProgPos().value(2);
             }},
            {paramnr::probeAbsPosX + 5, -4,
             [&] {
                 return store.getProbeAbsPos().value(5);
             }},
            {paramnr::precision, 0.05,
             [&] {
                 return store.getPrecision();
             }},
            {paramnr::feedrate, 2500,
             [&] {
                 return store.getFeedrate();
             }},
            {paramnr::spindleSpeed, 12000,
             [&] {
                 return store.getSpindleSpeed();
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nr);
        EXPECT_TRUE(store.setParam(c.nr, c.written));
        EXPECT_DOUBLE_EQ(c.read(), c.written);
    }
    // The other components of the vectors stay.
    EXPECT_EQ(store.getG68Center().value(0), 0.0);
    // The loop wrote component 2 of this vector. Component 0 still being zero shows that a write
    // by number replaces one component and keeps its neighbours.
    EXPECT_EQ(store.getProbeProgPos().value(0), 0.0);
}

TEST_F(SpecialWriteTest, CoordinateSystemSelection)
{
    QSignalSpy nr(&store, &Params::workNrOffsetChanged_SIG);
    MessageCatcher log;
    // Coordinate systems run from 1 to 9, so 10 is refused. Through the general write a refusal
    // stays silent: the signal count remains 0, unlike with the typed setWorkNrOffset, which
    // announces the kept number.
    EXPECT_FALSE(store.setParam(paramnr::workOffsetNr, 10));
    EXPECT_EQ(nr.count(), 0);
    EXPECT_TRUE(store.setParam(paramnr::workOffsetNr, 3));
    EXPECT_EQ(store.getWorkOffsetNr(), 3);
    // Rounded before the integer rule of the parameter applies.
    EXPECT_TRUE(store.setParam(paramnr::workOffsetNr, 5.5));
    EXPECT_EQ(store.getWorkOffsetNr(), 6);
    // Two emissions for three writes: 3 and the rounded 6. The index 1 below is therefore the 5.5
    // write, and the signal must carry 6, the number after rounding.
    ASSERT_EQ(nr.count(), 2);
    EXPECT_EQ(nr.at(1).at(0).toInt(), 6);
}

TEST_F(SpecialWriteTest, IntegerNumbersRefuseValuesWithoutANearestInteger)
{
    // NaN, infinities and values past the int range have no integer to round to: the write is
    // refused and the typed value stays as it was.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -3e9};
    // The seeds 2, 3, 4 and 5 differ from one another and from zero, so a bad value stored as 0,
    // or one that lands in a neighbouring parameter, is visible in the checks at the end.
    ASSERT_TRUE(store.setParam(paramnr::workOffsetNr, 2));
    ASSERT_TRUE(store.setParam(paramnr::selectedTool, 3));
    ASSERT_TRUE(store.setParam(paramnr::spindleTool, 4));
    ASSERT_TRUE(store.setParam(paramnr::toolNrOffset, 5));
    MessageCatcher log;
    for (const int nr : {paramnr::g92Active, paramnr::workOffsetNr, paramnr::selectedTool, paramnr::spindleTool,
                         paramnr::toolNrOffset}) {
        for (const double x : bad) {
            // Names the number and the value in a failure message; five numbers times five values
            // give 25 refusals that would otherwise look alike.
            SCOPED_TRACE(testing::Message() << "nr " << nr << " value " << x);
            EXPECT_FALSE(store.setParam(nr, x));
        }
    }
    EXPECT_EQ(store.getWorkOffsetNr(), 2);
    EXPECT_EQ(store.getSelectedToolNr(), 3);
    EXPECT_EQ(store.getSpindleToolNr(), 4);
    EXPECT_EQ(store.getToolNrOffset(), 5);
}

TEST_F(SpecialWriteTest, WorkOffsetsByNumber)
{
    QSignalSpy base(&store, &Params::offsetBaseChanged_SIG);
    // The number of an axis is workOffsetBase + 20 * system + axis. As 5241 is system 2, X, the
    // base works out at 5201: system 1 starts at 5221, and system 9, axis 5 is 5201 + 180 + 5 =
    // 5386.
    EXPECT_TRUE(store.setParam(paramnr::workOffsetBase + 20, 10));         // system 1, X
    EXPECT_TRUE(store.setParam(5241, 10));                                 // system 2, X
    EXPECT_TRUE(store.setParam(paramnr::workOffsetBase + 20 * 9 + 5, -1)); // system 9, C
    EXPECT_EQ(store.getOffsetBase(1).value(0), 10.0);
    EXPECT_EQ(store.getOffsetBase(2).value(0), 10.0);
    EXPECT_EQ(store.getOffsetBase(9).value(5), -1.0);
    ASSERT_EQ(base.count(), 3);
    // The signal's argument is the coordinate system, not the parameter number: the second
    // emission comes from 5241 and reports 2.
    EXPECT_EQ(base.at(1).at(0).toInt(), 2);

    // A number between the blocks is a plain user number.
    EXPECT_TRUE(store.setParam(5230, 4));
    EXPECT_EQ(store.getParamValue(5230), 4.0);
    EXPECT_EQ(base.count(), 3);
}

TEST_F(SpecialWriteTest, HomePositionsAndG92ByNumber)
{
    // G28 and G30 keep separate vectors. Reading G28 right after the G30 write shows that the
    // number picked the right one of the two.
    EXPECT_TRUE(store.setParam(paramnr::g30HomeX, 50));
    EXPECT_EQ(store.getG30HomePos().value(0), 50.0);
    EXPECT_EQ(store.getG28HomePos().value(0), 0.0);
    EXPECT_TRUE(store.setParam(5163, -5));
    EXPECT_EQ(store.getG28HomePos().value(2), -5.0);

    // The ones are there to be lost. While G92 is off, a write to one component starts from the
    // zero vector, so after 5212 gets 3 the stored offset is {0, 3, 0, 0, 0, 0} and not {1, 3, 1,
    // 1, 1, 1}.
    store.setG92Offset(Vector6(1, 1, 1, 1, 1, 1));
    // Created after setG92Offset so that the count of 1 below covers the write by number alone.
    QSignalSpy g92(&store, &Params::G92OffsetChanged_SIG);
    ASSERT_FALSE(store.isG92Active());
    EXPECT_TRUE(store.setParam(5212, 3));
    // Built on the active offset, which is zero while G92 is off.
    const Vector6 stored = store.getG92Offset();
    const double expected[] = {0, 3, 0, 0, 0, 0};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(stored.value(a), expected[a]) << a;
    ASSERT_EQ(g92.count(), 1);
    EXPECT_EQ(g92.at(0).at(0).value<Vector6>().value(1), 0.0); // inactive: the zero vector is announced

    QSignalSpy active(&store, &Params::G92OffsetActiveChanged_SIG);
    EXPECT_TRUE(store.setParam(paramnr::g92Active, 1));
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.at(0).at(0).toBool());
    // Switching G92 on announces the offset again, this time with the stored 3 instead of the zero
    // vector, so listeners that follow this one signal hold the offset in force.
    EXPECT_EQ(g92.last().at(0).value<Vector6>().value(1), 3.0);
}

TEST_F(SpecialWriteTest, ToolNumbersAndToolTableByNumber)
{
    QSignalSpy selected(&store, &Params::selectedToolNrChanged_SIG);
    QSignalSpy spindle(&store, &Params::spindleToolNrChanged_SIG);
    QSignalSpy offset(&store, &Params::toolNrOffsetChanged_SIG);
    // Rounded to the nearest tool: 4.4 selects tool 4. The three tool numbers are separate state,
    // so each has a value and a signal of its own.
    EXPECT_TRUE(store.setParam(paramnr::selectedTool, 4.4));
    EXPECT_TRUE(store.setParam(paramnr::spindleTool, 5));
    EXPECT_TRUE(store.setParam(paramnr::toolNrOffset, 6));
    EXPECT_EQ(store.getSelectedToolNr(), 4);
    EXPECT_EQ(store.getSpindleToolNr(), 5);
    EXPECT_EQ(store.getToolNrOffset(), 6);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(spindle.count(), 1);
    EXPECT_EQ(offset.count(), 1);

    QSignalSpy diameter(&store, &Params::toolDiameterChanged_SIG);
    // A tool takes eight consecutive numbers: toolTable + 8 * tool + field, where field 0 is the
    // length, 1 the diameter, 2 and 3 are x and y, 4 to 6 the wear of x, y and z, and 7 the
    // diameter wear. With toolTable at 6010, tool 1's diameter is 6010 + 8 + 1 = 6019.
    EXPECT_TRUE(store.setParam(6019, 4)); // tool 1 diameter
    EXPECT_EQ(store.getToolDiameter(1), 4.0);
    ASSERT_EQ(diameter.count(), 1);
    EXPECT_EQ(diameter.at(0).at(0).toInt(), 1);

    // A table entry by number. The tool and field name describe the row, and the field name also
    // labels a failure; the write itself depends on nr and value.
    struct Case
    {
        int nr;
        int tool;
        const char *field;
        double value;
    };
    // The wear values stay at 0.4 or below to fit the limits in force for millimetres; with inches
    // as native units the limit is 0.02 and these rows would be refused.
    const Case cases[] = {
            {paramnr::toolTable + 8 * 7, 7, "length", 12},
            {paramnr::toolTable + 2 + 8 * 7, 7, "x", 1},
            {6013 + 8 * 7, 7, "y", 2},
            {paramnr::toolTable + 4 + 8 * 7, 7, "xWear", 0.1},
            {6015 + 8 * 7, 7, "yWear", 0.2},
            {6016 + 8 * 7, 7, "zWear", 0.3},
            {paramnr::toolTable + 7 + 8 * 7, 7, "diameterWear", 0.4},
            {paramnr::toolTable + 8 * 255, 255, "length", 99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_TRUE(store.setParam(c.nr, c.value));
        EXPECT_EQ(store.getParamValue(c.nr), c.value);
    }
    // The tool length is the offset along axis 2, so the 12 written as field 0 comes back as the Z
    // offset.
    EXPECT_EQ(store.getToolAxisOffset(2, 7), 12.0);
    EXPECT_EQ(store.getToolAxisWearOffset(2, 7), 0.3);
    EXPECT_EQ(store.getToolDiameterWear(7), 0.4);

    MessageCatcher log;
    EXPECT_FALSE(store.setParam(paramnr::toolTable, 0)); // tool 0 is read-only
    EXPECT_TRUE(log.contains(QStringLiteral("is read only")));
    // Drops the read-only message, so that the next check can succeed on the limit message of the
    // second write alone.
    log.clear();
    EXPECT_FALSE(store.setParam(paramnr::toolTable, 1)); // and its limits (0..0) are tested first
    EXPECT_TRUE(log.contains(QStringLiteral("tool 0 length<=0")));
}

TEST_F(SpecialWriteTest, NativeUnitsToInchesResetWearAndNarrowLimits)
{
    // Tool 3 and tool 200, one axis wear and one diameter wear, sample distant parts of the table.
    // Both 0.4 and -0.3 lie outside the inch limits of -0.02 to 0.02, so without the reset the
    // table would hold values its own parameters refuse.
    store.setToolAxisWearOffset(0, 3, 0.4);
    store.setToolDiameterWear(200, -0.3);
    QSignalSpy base(&store, &Params::baseUnitsChanged_SIG);
    EXPECT_TRUE(store.setParam(paramnr::nativeUnits, 20));
    EXPECT_EQ(store.getNativeUnits(), UNITS_INCH);
    ASSERT_EQ(base.count(), 1);
    EXPECT_EQ(base.at(0).at(0).value<UnitType>(), UNITS_INCH);
    EXPECT_EQ(store.getToolAxisWearOffset(0, 3), 0.0);
    EXPECT_EQ(store.getToolDiameterWear(200), 0.0);
    // The first number is the X wear of tool 1, the second the diameter wear of tool 255, so the
    // new limits have to reach both ends of the tested table.
    for (int nr : {paramnr::toolTable + 4 + 8, paramnr::toolTable + 7 + 8 * 255}) {
        EXPECT_EQ(store.getParam(nr).getMin(), -0.02);
        EXPECT_EQ(store.getParam(nr).getMax(), 0.02);
    }
    EXPECT_EQ(store.getWearOffsetLimit(), 0.02);
    MessageCatcher log;
    // The limit belongs to the allowed range: 0.03 is refused, exactly 0.02 is accepted.
    EXPECT_FALSE(store.setParam(paramnr::toolTable + 4 + 8, 0.03));
    EXPECT_TRUE(store.setParam(paramnr::toolTable + 4 + 8, 0.02));
}

TEST_F(SpecialWriteTest, ReadOnlyMachineValuesOnlyThroughTypedSetters)
{
    MessageCatcher log;
    // The value 1 is a legal one for several of these, such as diameter mode for xAxisMode or G1
    // for motionMode, so their refusal must come from the read-only rule and not from the limits.
    for (int nr : {paramnr::laserMode, paramnr::laserManualOut, paramnr::jogVelPerc, paramnr::jogVelLim,
                   paramnr::fro100, paramnr::xAxisMode, paramnr::motionMode})
        EXPECT_FALSE(store.setParam(nr, 1)) << nr;

    QSignalSpy laser(&store, &Params::laserModeChanged_SIG);
    store.setLaserMode(LASER_CUT);
    // The typed setter gets past the read-only rule and stores a code of its own: 3 for cutting, 2
    // for manual. Code and text are checked together because both have to follow the mode.
    EXPECT_EQ(store.getParamValue(paramnr::laserMode), 3.0);
    EXPECT_EQ(store.getParam(paramnr::laserMode).getValueText(), QStringLiteral("Cut"));
    EXPECT_EQ(store.getLaserMode(), LASER_CUT);
    store.setLaserMode(LASER_MANUAL);
    EXPECT_EQ(store.getParamValue(paramnr::laserMode), 2.0);
    EXPECT_EQ(store.getLaserMode(), LASER_MANUAL);
    EXPECT_EQ(laser.count(), 2);

    store.setFro100(true);
    EXPECT_TRUE(store.isFro100());
    EXPECT_EQ(store.getParam(paramnr::fro100).getValueText(), QStringLiteral("yes"));
    store.setJogVelPerc(55.5f);
    // The percentage travels as float in the setter and the getter, hence the float comparison.
    EXPECT_FLOAT_EQ(store.getJogVelPerc(), 55.5f);
    store.setJogVelLim(300);
    EXPECT_EQ(store.getJogVelLim(), 300.0);
}

TEST_F(SpecialWriteTest, MotionMode)
{
    QSignalSpy g(&store, &Params::actualGChanged_SIG);
    // A refused kind must leave both the signal and the number alone. The 80 checked below is what
    // a fresh store holds.
    store.setMotionMode(G_4); // not a motion mode: nothing
    EXPECT_EQ(g.count(), 0);
    EXPECT_EQ(store.getParamValue(paramnr::motionMode), 80.0);

    // Ties the enumerator to the number and the text it is stored as. G_80 equals the start value,
    // so it comes after G_3, where storing it is a real change.
    const struct
    {
        GCode kind;
        double number;
        const char *text;
    } cases[] = {{G_0, 0, "G0"},    {G_1, 1, "G1"},    {G_2, 2, "G2"},    {G_3, 3, "G3"},
                 {G_80, 80, "G80"}, {G_81, 81, "G81"}, {G_82, 82, "G82"}, {G_83, 83, "G83"}};
    for (const auto &c : cases) {
        store.setMotionMode(c.kind);
        EXPECT_EQ(store.getParamValue(paramnr::motionMode), c.number);
        EXPECT_EQ(store.getParam(paramnr::motionMode).getValueText(), QString::fromLatin1(c.text));
        // Reads the newest emission, since the spy gathers those of the earlier rows too.
        EXPECT_EQ(g.last().at(0).value<GCode>(), c.kind);
    }
}

TEST_F(SpecialWriteTest, GivenAndStoredSignalValues)
{
    MessageCatcher log;
    // "given": the refused value is still announced.
    QSignalSpy peckTol(&store, &Params::cannedCyclePeckToleranceChanged_SIG);
    EXPECT_FALSE(store.setCannedCyclePeckTolerance(-1));
    ASSERT_EQ(peckTol.count(), 1);
    EXPECT_EQ(peckTol.at(0).at(0).toDouble(), -1.0);
    // "stored": the kept value is announced.
    QSignalSpy feed(&store, &Params::feedrateChanged_SIG);
    // The store starts with a feedrate of 1000. After the refused -5 the signal carries 1000, so a
    // display that had already shown -5 is set back.
    EXPECT_FALSE(store.setFeedrate(-5));
    ASSERT_EQ(feed.count(), 1);
    EXPECT_EQ(feed.at(0).at(0).toDouble(), 1000.0);
    // Path tolerances only announce accepted values.
    QSignalSpy xyz(&store, &Params::maxDeviationXYZChanged_SIG);
    // 2 is refused and 0.5 accepted. The spy stays at 0 after the first and goes to 1 after the
    // second, so a listener here hears of values in force and no others.
    EXPECT_FALSE(store.setPathOptXYZMaxDeviation(2));
    EXPECT_EQ(xyz.count(), 0);
    EXPECT_TRUE(store.setPathOptXYZMaxDeviation(0.5));
    EXPECT_EQ(xyz.count(), 1);
    // A plane outside 0..2 writes nothing but is announced; Plane's fixed underlying type makes
    // such a value a valid one to hold and to pass on.
    static_assert(std::is_same<std::underlying_type<Plane>::type, int>::value, "Plane holds any int");
    QSignalSpy plane(&store, &Params::planeChanged_SIG);
    QSignalSpy g68Plane(&store, &Params::G68PlaneChanged);
    store.setPlane(static_cast<Plane>(5));
    store.setG68Plane(static_cast<Plane>(-1));
    ASSERT_EQ(plane.count(), 1);
    EXPECT_EQ(int(plane.at(0).at(0).value<Plane>()), 5);
    // 17 is the code for XY, the start value: the announced 5 never reached the parameter. Signal
    // and stored value differ on purpose in this case.
    EXPECT_EQ(store.getParamValue(paramnr::plane), 17.0);
    ASSERT_EQ(g68Plane.count(), 1);
    EXPECT_EQ(int(g68Plane.at(0).at(0).value<Plane>()), -1);
}

TEST_F(SpecialWriteTest, RefusedTypedWritesAnnounceTheGivenOrTheStoredValue)
{
    // Each setter fed a value its parameter refuses: "given" setters still announce that value,
    // "stored" setters announce what the parameter kept.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Holds the signal as text because a pointer-to-member type depends on the argument type, and
    // float and double signals could not share one field. The text form is resolved at run time.
    struct Case
    {
        const char *signal;
        std::function<void()> write;
        double announced; // NaN: the refused NaN itself
    };
    // NaN stands in where a negative number would be accepted, as with the R plane, which takes
    // -2.5 in another test. The last column shows the kind of setter: laserManualOut gives back
    // the 11 it was handed, while precision gives back its kept 0.01. The return value is no guide
    // to this: setSpindleSpeed returns true for -1 and still announces 1000.
    const Case cases[] = {
            {SIGNAL(precisionChanged_SIG(double)), [&] { store.setPrecision(-1); }, 0.01},
            {SIGNAL(spindleSpeedChanged_SIG(double)), [&] { EXPECT_TRUE(store.setSpindleSpeed(-1)); }, 1000},
            {SIGNAL(jogVelPercChanged_SIG(float)), [&] { store.setJogVelPerc(150); }, 0},
            {SIGNAL(jogVelLimChanged_SIG(double)), [&] { store.setJogVelLim(-1); }, 0},
            {SIGNAL(laserManualOutChanged_SIG(double)), [&] { store.setLaserManualOut(11); }, 11},
            {SIGNAL(cannedCycleRPlaneChanged_SIG(double)), [&] { store.setCannedCycleRPlane(nan); }, 0},
            {SIGNAL(cannedCyclePosChanged_SIG(double)), [&] { store.setCannedCyclePos(nan); }, nan},
            {SIGNAL(cannedCycleWaitTimeChanged_SIG(double)), [&] { store.setCannedCycleWaitTime(-1); }, -1},
            {SIGNAL(cannedCyclePeckChanged_SIG(double)), [&] { store.setCannedCyclePeck(-1); }, -1},
            {SIGNAL(cannedCycleInitPlaneChanged_SIG(double)), [&] { store.setCannedCycleInitPlane(nan); }, 0},
            {SIGNAL(G68AngleChanged_SIG(double)), [&] { store.setG68Angle(400); }, 0},
    };
    MessageCatcher log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        // A new spy per row, so the count of 1 belongs to this row's write.
        QSignalSpy spy(&store, c.signal);
        // A signature that does not match the signal is not caught by the compiler with the text
        // form; it leaves the spy invalid.
        ASSERT_TRUE(spy.isValid());
        c.write();
        ASSERT_EQ(spy.count(), 1);
        const double announced = spy.at(0).at(0).toDouble();
        // NaN is unequal to itself, so EXPECT_EQ would fail even when the announced value is the
        // expected NaN.
        if (std::isnan(c.announced))
            EXPECT_TRUE(std::isnan(announced));
        else
            EXPECT_EQ(announced, c.announced);
    }

    // Vector setters announce the vector they were given; refused components keep their value.
    QSignalSpy centre(&store, &Params::G68CenterChanged_SIG);
    // The components are judged one by one: 1 is stored, the NaN is refused and leaves Y at 0, yet
    // the signal still carries the NaN.
    store.setG68Center(Vector3(1, nan, 3));
    ASSERT_EQ(centre.count(), 1);
    EXPECT_TRUE(std::isnan(centre.at(0).at(0).value<Vector3>().value(1)));
    EXPECT_EQ(store.getG68Center().value(0), 1.0);
    EXPECT_EQ(store.getG68Center().value(1), 0.0);
    QSignalSpy probe(&store, &Params::probePosChanged_SIG);
    store.setProbeAbsPos(Vector6(nan, 2, 0, 0, 0, 0));
    ASSERT_EQ(probe.count(), 1);
    EXPECT_TRUE(std::isnan(probe.at(0).at(0).value<Vector6>().value(0)));
    EXPECT_EQ(store.getProbeAbsPos().value(1), 2.0);

    // The two path tolerances announce nothing they refuse.
    QSignalSpy abc(&store, &Params::maxDeviationABCChanged_SIG);
    EXPECT_FALSE(store.setPathOptABCMaxDeviation(-0.1));
    EXPECT_EQ(abc.count(), 0);
    // 0.02 is the start value, which the refused -0.1 must leave in place.
    EXPECT_EQ(store.getPathOptABCMaxDeviation(), 0.02);
}
