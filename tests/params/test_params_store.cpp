/*
 * Checks the parameter store from a single thread: which numbers it registers, with which limits
 * and flags, which writes it accepts or refuses, and what it signals. The tests act through the
 * store's public calls and compare the values read back, the log text caught by MessageCatcher and
 * the signals recorded by QSignalSpy. A spy counts from its creation on, so the place where it is
 * declared decides which writes belong to the expected count. Several tests build on earlier steps
 * of their own body, so the order of statements matters.
 */
#include "params/paramnumbers.h"
#include "params/params.h"
#include "params/paramview.h"

#include "paramstestutil.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using paramstest::FakeDevice;
using paramstest::MessageCatcher;

namespace {
using paramstest::kMaxLimit;

// GoogleTest builds a new instance for each test, so numbers created by one test are unknown to
// the next and the defaults are untouched at the start.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override { store.setDeviceDelegat(&device); }
    // Must stay declared before the store: members are destroyed in reverse order, so the pointer
    // handed over in SetUp remains valid until the store is gone.
    FakeDevice device;
    Params store;
};

// Every number the store registers itself, built from the families.
QSet<int> expectedNumbers()
{
    QSet<int> s;
    for (int nr : {paramnr::motionMode,
                   paramnr::plane,
                   paramnr::distanceMode,
                   paramnr::units,
                   paramnr::cannedCycleReturn,
                   paramnr::cannedCycleRPlane,
                   paramnr::cannedCyclePos,
                   paramnr::cannedCycleWaitTime,
                   paramnr::cannedCyclePeck,
                   paramnr::cannedCyclePeckTolerance,
                   paramnr::cannedCycleInitPlane,
                   paramnr::laserMode,
                   paramnr::laserManualOut,
                   paramnr::g68Active,
                   paramnr::g68CenterX,
                   paramnr::g68CenterX + 1,
                   paramnr::g68CenterX + 2,
                   paramnr::g68Angle,
                   paramnr::g68Plane,
                   paramnr::pathOptXYZMaxDeviation,
                   paramnr::pathOptABCMaxDeviation,
                   paramnr::probeSuccess,
                   paramnr::g92Active,
                   paramnr::workOffsetNr,
                   paramnr::selectedTool,
                   paramnr::spindleTool,
                   paramnr::toolNrOffset,
                   paramnr::nativeUnits,
                   paramnr::precision,
                   paramnr::feedrate,
                   paramnr::spindleSpeed,
                   paramnr::jogVelPerc,
                   paramnr::jogVelLim,
                   paramnr::ijkMode,
                   paramnr::fro100,
                   paramnr::xAxisMode,
                   paramnr::dispPosType,
                   paramnr::makeSegDbgFile})
        s << nr;
    // These families hold one number per axis, six in a row. A base at X therefore covers offsets
    // 0 to 5.
    for (int a = 0; a < 6; ++a) {
        s << paramnr::probeProgPosX + a << paramnr::probeAbsPosX + a << paramnr::g28HomeX + a << paramnr::g30HomeX + a
          << paramnr::g92OffsetX + a << paramnr::refPositionX + a;
        // The nine work offsets lie 20 numbers apart and use the first six of each step: offset 1
        // takes base + 20 to base + 25, and base + 26 to base + 39 stay out of the set.
        for (int n = 1; n <= 9; ++n)
            s << paramnr::workOffsetBase + 20 * n + a;
    }
    // The tool table has no gaps: eight numbers per tool for tools 0 to 255, so its last number is
    // toolTable + 8 * 255 + 7 = 8057.
    for (int nr = paramnr::toolTable; nr <= 8057; ++nr)
        s << nr;
    // Eight kinds of debug point start 20 numbers apart. Each uses 18 of them, three (value,
    // segment type, line) for each of six axes, and leaves two free: 10220 to 10237 are used,
    // 10238 and 10239 are not.
    for (int nr = paramnr::dbgPoints; nr <= 10377; ++nr) {
        if ((nr - paramnr::dbgPoints) % 20 < 18)
            s << nr;
    }
    return s;
}
} // namespace

TEST_F(StoreTest, ConstructionRegistersExactlyTheNumberMap)
{
    const QList<int> numbers = store.getParamNumbers();
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    const QSet<int> expected = expectedNumbers();
    // The set comparison below would hide a number listed twice, because a set drops duplicates;
    // comparing the sizes exposes it.
    EXPECT_EQ(numbers.size(), expected.size());
    EXPECT_EQ(QSet<int>(numbers.begin(), numbers.end()), expected);
    // The first number past the tool table. Together with 8057 below it pins the exact end of the
    // table.
    EXPECT_EQ(store.getParamObject(8058), nullptr);
    EXPECT_EQ(store.getParamObject(20000), nullptr);
    EXPECT_NE(store.getParamObject(8057), nullptr);
}

TEST_F(StoreTest, RegisteredAttributes)
{
    // Expected state of one parameter right after construction. An empty text means that the value
    // has no wording of its own.
    struct Row
    {
        int nr;
        const char *name;
        double value;
        const char *text;
        double min, max;
        bool integerOnly, readOnly, saved;
    };
    // The rows sample the families at their edges and where a rule changes. Tool 0 is read only
    // with limits 0 and 0, for example, while tool 12 is writable and saved, and wear values are
    // limited to 0.5 either way.
    const Row rows[] = {
            {paramnr::motionMode, "motion (group 1)", 80, "G80", 0, 89, true, true, false},
            {paramnr::cannedCycleReturn, "canned cycles return mode (group 10)", 98, "init level", 98, 99, true, false,
             false},
            {paramnr::cannedCyclePeck, "canned cycles peck", 0, "", 0, kMaxLimit, false, false, false},
            {paramnr::g68Angle, "G68 angle", 0, "", -360, 360, false, false, false},
            {paramnr::pathOptXYZMaxDeviation, "XYZ Path Curve Optimization Tolerance", 0.02, "", 0, 1, false, false,
             true},
            {5164, "G28 pos A", 0, "", -kMaxLimit, kMaxLimit, false, false, true},
            {paramnr::g92Active, "G92 active", 0, "non active", 0, 1, true, false, false},
            {paramnr::workOffsetNr, "coordinate system (group 12)", 1, "", 1, 9, true, false, true},
            {5241, "offset base", 0, "", -kMaxLimit, kMaxLimit, false, false, true},
            {paramnr::toolNrOffset, "tool nr offset (H)", 0, "", 0, 255, true, false, true},
            {6013, "tool 0 Y offset", 0, "", 0, 0, false, true, false},
            {paramnr::toolTable + 7, "tool 0 diameter wear", 0, "", 0, 0, false, true, false},
            {paramnr::toolTable + 8 * 12 + 3, "tool 12 Y axis offset", 0, "", -kMaxLimit, kMaxLimit, false, false,
             true},
            {paramnr::toolTable + 4 + 8 * 255 + 2, "tool 255 Z axis wear offset", 0, "", -0.5, 0.5, false, false, true},
            {8057, "tool 255 diameter wear", 0, "", -0.5, 0.5, false, false, true},
            {paramnr::nativeUnits, "native units inch/mm", 21, "mm", 20, 21, true, false, true},
            {paramnr::jogVelPerc, "jog velocity [%]", 0, "", 0, 100, false, true, false},
            {paramnr::xAxisMode, "X axis diameter mode", 0, "radius mode", 0, 1, true, true, false},
            {10026, "ref position C", 1000, "", -kMaxLimit, kMaxLimit, false, true, false},
            {paramnr::dispPosType, "disp pos: ref/prog", 0, "prog", 0, 1, true, false, false},
            {paramnr::dbgPoints, "dbg pt gen pos max X", -kMaxLimit, "", -kMaxLimit, kMaxLimit, false, true, false},
            {10240, "dbg pt gen pos min X", kMaxLimit, "", -kMaxLimit, kMaxLimit, false, true, false},
            {10221, "seg type", 0, "TP_EMPTY", 0, 39, true, true, false},
            {10222, "line", -1, "", -2, kMaxLimit, true, true, false},
            {10352, "dbg pt sent vel max B", -kMaxLimit, "", -kMaxLimit, kMaxLimit, false, true, false},
    };
    for (const Row &r : rows) {
        // Adds the parameter number to any failure message; without it a failed comparison would
        // not tell which row it came from.
        SCOPED_TRACE(r.nr);
        const Param p = store.getParam(r.nr);
        EXPECT_EQ(p.getNr(), r.nr);
        EXPECT_EQ(p.getName(), QString::fromLatin1(r.name));
        // Exact comparison of doubles is fine here: the defaults are read back without any
        // arithmetic in the test.
        EXPECT_EQ(p.getValue(), r.value);
        EXPECT_EQ(p.getValueText(), QString::fromLatin1(r.text));
        EXPECT_EQ(p.getMin(), r.min);
        EXPECT_EQ(p.getMax(), r.max);
        EXPECT_EQ(p.isIntegerOnly(), r.integerOnly);
        EXPECT_EQ(p.isReadOnly(), r.readOnly);
        EXPECT_EQ(p.isSaved(), r.saved);
    }
}

TEST_F(StoreTest, ReadingFreeOrInvalidNumbersNeverCreates)
{
    // Two numbers the store refuses even for writing (20000 and a negative one) and one that is
    // merely free (500). All three read as an empty parameter with number 0 and value 0.
    for (int nr : {20000, -1, 500}) {
        const Param p = store.getParam(nr);
        EXPECT_EQ(p.getNr(), 0);
        EXPECT_EQ(p.getValue(), 0.0);
        EXPECT_EQ(store.getParamValue(nr), 0.0);
    }
    // Had one of the reads above created the number, an object would be found here.
    EXPECT_EQ(store.getParamObject(500), nullptr);
    EXPECT_TRUE(store.isParamZero(500));
}

TEST_F(StoreTest, FirstWriteCreatesUserParameterSavedBelowOneThousand)
{
    // Both spies exist before the first write, so the counts below include the write that creates
    // the number. Creating and setting together must give one announcement, not two.
    QSignalSpy changed(&store, &Params::paramChanged_SIG);
    QSignalSpy saved(&store, &Params::savedParamChanged_SIG);

    EXPECT_TRUE(store.setParam(500, 3.5));
    EXPECT_EQ(store.getParamValue(500), 3.5);
    EXPECT_TRUE(store.getParam(500).isSaved());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Param>().getValue(), 3.5);

    // Writing the same value again is announced again.
    EXPECT_TRUE(store.setParam(500, 3.5));
    EXPECT_EQ(saved.count(), 2);

    // Numbers from 1000 up are created unsaved: the third write raises the general count to 3,
    // while the count for saved parameters stays at 2.
    EXPECT_TRUE(store.setParam(1500, 3.5));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(saved.count(), 2);
    const Param p = store.getParam(1500);
    EXPECT_FALSE(p.isSaved());
    // A number created by a write gets the widest limits and accepts fractions.
    EXPECT_EQ(p.getMin(), -kMaxLimit);
    EXPECT_EQ(p.getMax(), kMaxLimit);
    EXPECT_FALSE(p.isIntegerOnly());
}

TEST_F(StoreTest, GeneralWriteRefusals)
{
    struct Case
    {
        int nr;
        double value;
        const char *warning;
    };
    // Each row gives a refused write and a piece of the warning it must log. The NaN rows matter
    // because any ordered comparison with NaN is false, so a check that only asks whether a value
    // is too small or too large would let it through.
    const Case cases[] = {
            {20000, 1, "Wrong param number"},
            {-5, 1, "Wrong param number"},
            {paramnr::workOffsetNr, 10, "coordinate system (group 12)<=9"},
            {paramnr::plane, 19.000001, "plane selection (group 2)<=19"}, // limits are tested before rounding
            {paramnr::cannedCyclePeck, -1, "0 <= canned cycles peck<=1.79769e+308"},
            {paramnr::motionMode, 1, "is read only"},
            {paramnr::toolTable, 0, "is read only"},
            {paramnr::refPositionX, 5, "is read only"},
            {paramnr::laserMode, 1, "is read only"},
            {paramnr::fro100, 1, "is read only"},
            {paramnr::toolTable + 4 + 8, 0.6, "tool 1 X axis wear offset<=0.5"},
            {paramnr::plane, std::numeric_limits<double>::quiet_NaN(), "plane selection"},
            {paramnr::feedrate, std::numeric_limits<double>::infinity(), "feedrate (F)"},
            {500, std::numeric_limits<double>::quiet_NaN(), "<="},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(c.nr).arg(c.value).toStdString());
        // Read before the write, since a refusal must leave the old value in place. For the free
        // number 500 this is 0, which the newly created parameter must also show afterwards.
        const double before = store.getParamValue(c.nr);
        QSignalSpy changed(&store, &Params::paramChanged_SIG);
        // A new catcher for each case, so that a warning from an earlier row cannot satisfy a
        // later one.
        MessageCatcher log;
        EXPECT_FALSE(store.setParam(c.nr, c.value));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.warning))) << log.messages().join('\n').toStdString();
        EXPECT_EQ(store.getParamValue(c.nr), before);
        // Refused by the store before the parameter is reached: nothing is announced. A free
        // number is created first and refused by its new parameter, which announces its state.
        EXPECT_EQ(changed.count(), c.nr == 500 ? 1 : 0);
    }
    // The limit itself belongs to the range: 0.5 is accepted where 0.6 was refused above.
    EXPECT_TRUE(store.setParam(paramnr::toolTable + 4 + 8, 0.5));
    EXPECT_FALSE(store.setParam(Param(-1, 3)));
    // The overload that takes a whole parameter follows the same path as a write by number: it
    // creates 700 when that is free and refuses negative numbers.
    Param viaSlot(700, 2.25);
    EXPECT_TRUE(store.setParam(viaSlot));
    EXPECT_EQ(store.getParamValue(700), 2.25);
}

TEST_F(StoreTest, IntegerOnlyUserValuesFollowTheParameterRule)
{
    // A plainly stored integer-only number: the general write leaves the rounding to the parameter.
    IntParam view(1234);
    // The store takes the view's own parameter object, so the integer-only rule set by the view
    // applies to writes by number as well.
    store.registerParam(view.getParamPtr());
    MessageCatcher log;
    // A tiny deviation from a whole number is rounded away (4.000001 is stored as 4), whereas 4.5
    // is refused and leaves the 4 in place.
    EXPECT_TRUE(store.setParam(1234, 4.000001));
    EXPECT_EQ(store.getParamValue(1234), 4.0);
    EXPECT_FALSE(store.setParam(1234, 4.5));
    EXPECT_TRUE(log.contains(QStringLiteral("is integer")));
}

TEST_F(StoreTest, CreatingOrRegisteringAnExistingNumberKeepsTheOldOne)
{
    store.setParam(42, 7);
    MessageCatcher log;
    // Adding a number that exists only logs a warning; the parameter and its value 7 survive.
    store.addNewParam(42);
    EXPECT_TRUE(log.contains(QStringLiteral("Param 42 exists")));
    EXPECT_EQ(store.getParamValue(42), 7.0);

    log.clear();
    auto intruder = QSharedPointer<Param>::create(paramnr::plane, 99.0);
    auto fresh = QSharedPointer<Param>::create(4050, 2.0);
    // The clash on the first entry must not end the registration of the list: the plane keeps its
    // default 17 instead of 99, and 4050 behind it is still taken in.
    store.registerParams({intruder, fresh});
    EXPECT_TRUE(log.contains(QStringLiteral("Param 4002 exists")));
    EXPECT_EQ(store.getParamValue(paramnr::plane), 17.0);
    EXPECT_EQ(store.getParamValue(4050), 2.0);
}

TEST_F(StoreTest, RegisteredViewsFollowWritesThroughTheStore)
{
    BoolParam torchOn(4071);
    torchOn.setParamName(QStringLiteral("Torch is on"));
    DoubleParam voltage(4091);
    // Registered before the spies are created, so nothing emitted during registration can enter
    // the counts.
    store.registerParams({torchOn.getParamPtr(), voltage.getParamPtr()});

    QSignalSpy boolSpy(&torchOn, &BoolParam::valueChanged_SIG);
    QSignalSpy doubleSpy(&voltage, &DoubleParam::valueChanged_SIG);
    QSignalSpy storeSpy(&store, &Params::paramChanged_SIG);
    EXPECT_TRUE(store.setParam(4071, 1));
    EXPECT_TRUE(store.setParam(4091, 120.5));
    ASSERT_EQ(boolSpy.count(), 1);
    EXPECT_TRUE(boolSpy.at(0).at(0).toBool());
    ASSERT_EQ(doubleSpy.count(), 1);
    EXPECT_EQ(doubleSpy.at(0).at(0).toDouble(), 120.5);

    // And a write through the view reaches the store's listeners.
    voltage.setValue(99);
    // Two writes through the store plus the one through the view. The view and the store work on
    // the same parameter object, so either side announces to the other.
    EXPECT_EQ(storeSpy.count(), 3);
    EXPECT_EQ(store.getParamValue(4091), 99.0);
}

TEST_F(StoreTest, OffsetNames)
{
    // Offset 0 has no name, and 1 to 9 start with a default one. Setting a name outside 1 to 9 is
    // ignored without any signal.
    EXPECT_TRUE(store.getOffsetName(0).isEmpty());
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(store.getOffsetName(i), QStringLiteral("base %1").arg(i));

    QSignalSpy names(&store, &Params::offsetNameChanged_SIG);
    QSignalSpy saved(&store, &Params::savedParamChanged_SIG);
    store.setOffsetName(0, QStringLiteral("x"));
    store.setOffsetName(10, QStringLiteral("x"));
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(saved.count(), 0);
    store.setOffsetName(4, QStringLiteral("vice"));
    EXPECT_EQ(store.getOffsetName(4), QStringLiteral("vice"));
    EXPECT_EQ(names.count(), 1);
    // Names count as saved data, so a rename also raises the signal for saved parameters.
    EXPECT_EQ(saved.count(), 1);
}

TEST_F(StoreTest, CopyIsIndependentAndDoesNotRelayPositions)
{
    store.setParam(12, 5);
    store.setOffsetName(2, QStringLiteral("fixture"));
    Params copy(store);

    EXPECT_EQ(copy.getParamNumbers(), store.getParamNumbers());
    EXPECT_EQ(copy.getParamValue(12), 5.0);
    EXPECT_EQ(copy.getParam(paramnr::pathOptXYZMaxDeviation).getName(),
              store.getParam(paramnr::pathOptXYZMaxDeviation).getName());
    EXPECT_TRUE(copy.getParam(12).isSaved());
    EXPECT_EQ(copy.getConfigName(), QStringLiteral("params"));
    // The copy constructor takes over values, flags and the facade, but not the offset names.
    // copyValues, by contrast, does bring them along.
    EXPECT_TRUE(copy.getOffsetName(2).isEmpty());
    EXPECT_EQ(copy.getAxesCount(), 6); // the facade is taken over

    QSignalSpy original(&store, &Params::paramChanged_SIG);
    QSignalSpy copied(&copy, &Params::paramChanged_SIG);
    // Writing to the copy must touch neither the value nor the listeners of the original, which
    // proves that the parameter objects are not shared.
    EXPECT_TRUE(copy.setParam(12, 8));
    EXPECT_EQ(store.getParamValue(12), 5.0);
    EXPECT_EQ(original.count(), 0);
    EXPECT_EQ(copied.count(), 1);

    QSignalSpy toGui(&copy, &Params::axisDispPositionChangedToGui_SIG);
    // Changes six reference positions in the copy, yet nothing may reach the screens: a working
    // copy does not relay positions.
    copy.setRefPosition(Vector6(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(toGui.count(), 0);

    // The result lists just the numbers whose values differ, with the values of the copy. The
    // reference positions appear although they are read only by number, because setRefPosition
    // writes them by its own way.
    EXPECT_EQ(copy.getChangedParams(store), (QMap<int, double>{{12, 8.0},
                                                               {paramnr::refPositionX, 1.0},
                                                               {paramnr::refPositionX + 1, 2.0},
                                                               {paramnr::refPositionX + 2, 3.0},
                                                               {paramnr::refPositionX + 3, 4.0},
                                                               {paramnr::refPositionX + 4, 5.0},
                                                               {paramnr::refPositionX + 5, 6.0}}));
}

TEST_F(StoreTest, CopyValuesRefreshesInPlace)
{
    Params other;
    FakeDevice otherDevice;
    otherDevice.axes = 3;
    other.setDeviceDelegat(&otherDevice);
    other.setParam(77, 1.25);
    other.setOffsetName(9, QStringLiteral("nine"));

    store.setParam(88, 2);
    // Copying replaces the whole table, so a self-copy that emptied the table first would lose 88.
    store.copyValues(store); // no-op on itself
    EXPECT_EQ(store.getParamValue(88), 2.0);

    store.copyValues(other);
    EXPECT_EQ(store.getParamValue(77), 1.25);
    // 88 exists only in the target and disappears: the table is replaced, not merged.
    EXPECT_EQ(store.getParamObject(88), nullptr);
    EXPECT_EQ(store.getOffsetName(9), QStringLiteral("nine"));
    EXPECT_EQ(store.getAxesCount(), 3);

    // After the copy the two stores must still be separate. A write to 77 is announced by the
    // store that was written, and the source keeps its 1.25.
    QSignalSpy spy(&store, &Params::paramChanged_SIG);
    QSignalSpy otherSpy(&other, &Params::paramChanged_SIG);
    store.setParam(77, 3);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(otherSpy.count(), 0);
    EXPECT_EQ(other.getParamValue(77), 1.25);
}

TEST_F(StoreTest, ResetDbgPtRestoresInitialValues)
{
    store.setDbgPoint(DBG_GEN_POS_MAX, 0, 12.5, 2, 40);
    EXPECT_EQ(store.getDbgPtValue(DBG_GEN_POS_MAX, 0), 12.5);
    EXPECT_EQ(store.getDbgPtSegType(DBG_GEN_POS_MAX, 0), 2);
    EXPECT_EQ(store.getParam(10221).getValueText(), QStringLiteral("TP_STRAIGHT_FEED"));
    EXPECT_EQ(store.getDbgPtLine(DBG_GEN_POS_MAX, 0), 40);

    MessageCatcher log;
    store.resetDbgPt();
    // The reset meets numbers that are already registered and logs this, and the values are back
    // at their start all the same.
    EXPECT_TRUE(log.contains(QStringLiteral("Param 10220 exists")));
    // A maximum starts at the lowest limit and a minimum at the highest, so the first ordinary
    // value recorded replaces either.
    EXPECT_EQ(store.getParamValue(paramnr::dbgPoints), -kMaxLimit);
    EXPECT_EQ(store.getParamValue(10240), kMaxLimit);
    EXPECT_EQ(store.getParamValue(10221), 0.0);
    EXPECT_EQ(store.getParam(10221).getValueText(), QStringLiteral("TP_EMPTY"));
    EXPECT_EQ(store.getParamValue(10222), -1.0);
}

TEST_F(StoreTest, DebugPoints)
{
    // The number is 10220 + 20 * 7 + 3 * 5 = 10375: eighth kind, sixth axis, three numbers per
    // axis. Segment type and line follow at 10376 and 10377.
    EXPECT_EQ(Params::getDbgPtParamNr(DBG_SENT_VEL_MIN, 5), 10375);
    QSignalSpy spy(&store, &Params::dbgPtChanged_SIG);
    store.setDbgPoint(DBG_SENT_VEL_MIN, 5, -3.5, 38, 7);
    EXPECT_EQ(store.getParamValue(10375), -3.5);
    EXPECT_EQ(store.getParam(10376).getValueText(), QStringLiteral("TP_RET_HOME"));
    EXPECT_EQ(store.getParamValue(10377), 7.0);
    // The call writes three numbers but announces the point once, with its kind.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<DbgPtType>(), DBG_SENT_VEL_MIN);

    MessageCatcher log;
    store.setDbgPoint(DBG_GEN_POS_MAX, 6, 1, 1, 1); // axis 6 does nothing
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store.getDbgPtValue(DBG_GEN_POS_MAX, 6), 0.0);
    // The three parts are checked separately: the value 9 is stored, while type 40 (above 39) and
    // line -3 (below -2) are dropped and keep their defaults 0 and -1.
    store.setDbgPoint(DBG_GEN_POS_MAX, 1, 9, 40, -3); // type and line out of range are not stored
    EXPECT_EQ(store.getDbgPtValue(DBG_GEN_POS_MAX, 1), 9.0);
    EXPECT_EQ(store.getDbgPtSegType(DBG_GEN_POS_MAX, 1), 0);
    EXPECT_EQ(store.getDbgPtLine(DBG_GEN_POS_MAX, 1), -1);
}

TEST_F(StoreTest, RelayPacesPositionsToTheScreens)
{
    QSignalSpy disp(&store, &Params::axisDispPositionChangedToGui_SIG);
    for (int i = 1; i <= 20; ++i)
        Q_EMIT store.axisDispPositionChanged_SIG(0, i);
    // The first change goes out at once and starts the timer; the other 19 only replace the
    // pending value. No event loop runs before the wait further down, so the timer cannot fire
    // between the ticks called by hand.
    ASSERT_EQ(disp.count(), 1);
    EXPECT_EQ(disp.at(0).at(1).toDouble(), 1.0);

    store.emitPosTimeout_SLOT(); // tick: the last value of the burst
    ASSERT_EQ(disp.count(), 2);
    EXPECT_EQ(disp.at(1).at(1).toDouble(), 20.0);

    Q_EMIT store.axisDispPositionChanged_SIG(0, 21); // timer still runs: held back
    EXPECT_EQ(disp.count(), 2);
    store.emitPosTimeout_SLOT();
    EXPECT_EQ(disp.count(), 3);
    store.emitPosTimeout_SLOT();                    // quiet tick stops the timer
    Q_EMIT store.axisDispPositionChanged_SIG(1, 5); // so the next change goes out at once
    EXPECT_EQ(disp.count(), 4);

    // The real timer delivers a held-back value by itself.
    Q_EMIT store.axisDispPositionChanged_SIG(1, 6);
    // The wait runs an event loop, which lets the timer fire. It returns as soon as the signal
    // arrives, so 30 seconds is only an upper bound for slow machines.
    EXPECT_TRUE(disp.wait(30000));
    EXPECT_EQ(disp.last().at(1).toDouble(), 6.0);

    const int before = disp.count();
    store.axisDispPositionChanged_SLOT(12, 1);
    store.axisDispPositionChanged_SLOT(-1, 1);
    store.axisProgPositionChanged_SLOT(12, 1);
    // Two ticks, so that a value wrongly kept for an axis out of range would be delivered and
    // counted.
    store.emitPosTimeout_SLOT();
    store.emitPosTimeout_SLOT();
    EXPECT_EQ(disp.count(), before);
}

TEST_F(StoreTest, RelayedProgramPositionIsInProgramUnits)
{
    device.types[3] = axAngular; // A is rotary
    store.setUnits(UNITS_INCH);
    store.emitPosTimeout_SLOT();
    // The second, quiet tick stops the timer. Otherwise the first position below would be held
    // back and the count of 1 would fail.
    store.emitPosTimeout_SLOT(); // let the broadcast of the unit change drain
    QSignalSpy prog(&store, &Params::axisProgPositionChangedToGui_SIG);
    store.axisProgPositionChanged_SLOT(0, 25.4);
    ASSERT_EQ(prog.count(), 1);
    // Positions arrive in millimetres: 25.4 / 25.4 = 1 inch. The rotary axis must skip this
    // division, or 90 degrees would come out as about 3.54.
    EXPECT_DOUBLE_EQ(prog.at(0).at(1).toDouble(), 1.0);
    store.axisProgPositionChanged_SLOT(3, 90);
    store.emitPosTimeout_SLOT();
    ASSERT_EQ(prog.count(), 2);
    EXPECT_DOUBLE_EQ(prog.at(1).at(1).toDouble(), 90.0); // degrees stay degrees
}

TEST_F(StoreTest, AxisFactsComeFromTheFacade)
{
    // The facade is changed after it was handed to the store, so the answers below must reflect
    // its current state and not one captured in SetUp.
    device.axes = 4;
    device.types[3] = axAngular;
    device.enabled[1] = false;
    device.shortestWay[3] = true;
    device.dispRot[3] = dispRotMinus2Pi2Pi;
    EXPECT_EQ(store.getAxesCount(), 4);
    EXPECT_TRUE(store.isAxisEnabled(0));
    EXPECT_FALSE(store.isAxisEnabled(1));
    // With four axes the valid indices are 0 to 3. Index 4 gives a plain false or 0 in these
    // queries.
    EXPECT_FALSE(store.isAxisEnabled(4)); // beyond the axis count
    EXPECT_TRUE(store.isAxisRotary(3));
    EXPECT_FALSE(store.isAxisRotary(0));
    EXPECT_TRUE(store.isAxisShortestWay(3));
    EXPECT_EQ(store.getAxisDispRotAxis(3), 2);
    EXPECT_EQ(store.getAxisDispRotAxis(4), 0);

    // A store without a facade must answer with no axes and false instead of using a missing
    // pointer.
    Params bare;
    EXPECT_EQ(bare.getAxesCount(), 0);
    EXPECT_FALSE(bare.isAxisEnabled(0));
    EXPECT_FALSE(bare.isAxisRotary(0));
}

TEST(MotionGroup, OnlyTheEightMotionKinds)
{
    // Walks the enumerators by value from G_NONE to G_99, so a kind wrongly accepted between or
    // beyond the two blocks of four is found too; the streamed k names it.
    for (int k = G_NONE; k <= G_99; ++k) {
        const GCode kind = static_cast<GCode>(k);
        const bool expected = (k >= G_0 && k <= G_3) || (k >= G_80 && k <= G_83);
        EXPECT_EQ(isMotionGroupCode(kind), expected) << k;
    }
}
