// The store's "params" node of the profile configuration.
#include "params/paramnumbers.h"
#include "params/params.h"

#include "config/configlist.h"

#include "paramstestutil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using paramstest::FakeDevice;
using paramstest::MessageCatcher;

namespace {

// Two stores on one device: tests fill the first, turn it into a tree, and load that or a handmade
// tree into the second, which otherwise holds its initial values.
class ParamsConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.setDeviceDelegat(&device);
        loaded.setDeviceDelegat(&device);
    }

    // The child path below a node, or null.
    static const ConfigList *at(const ConfigList *n, const QStringList &path)
    {
        for (const QString &name : path) {
            const ConfigList *next = nullptr;
            // A null n skips the loop and leaves next null, so one missing step makes the whole
            // path null. There is no break, so the last of several children with the same name
            // wins.
            for (int i = 0; n && i < n->childCount(); ++i) {
                if (n->getChild(i)->getName() == name)
                    next = n->getChild(i);
            }
            n = next;
        }
        return n;
    }

    // The marker text keeps a missing node apart from a node whose value is empty, and it shows up
    // readably in a failed comparison.
    static QString valueAt(const ConfigList *n, const QStringList &path)
    {
        const ConfigList *c = at(n, path);
        return c ? c->getValue() : QStringLiteral("<missing>");
    }

    // A "params" node with the given children (name, value) directly below it.
    static std::unique_ptr<ConfigList> tree(const QList<QPair<QStringList, QString>> &entries)
    {
        auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"));
        for (const auto &e : entries) {
            // The last element names the value node and the rest is its parent path:
            // {"savedParams", "param_6"} with "1.5" becomes params/savedParams/param_6 = 1.5. An
            // entry therefore needs at least one element.
            QStringList path = e.first;
            const QString name = path.takeLast();
            root->setValueAtPath(QStringList{QStringLiteral("params")} + path, name, e.second);
        }
        return root;
    }

    // Declared before the stores, so it is destroyed after them. Both were handed its address in
    // SetUp.
    FakeDevice device;
    Params store;
    Params loaded;
};

} // namespace

// Fixes the names, the order and the number formats of the saved node, since existing profiles are
// read by these names. Each value written first is chosen to show one formatting or filtering rule
// below.
TEST_F(ParamsConfigTest, SavedNodeLayoutAndNumberFormats)
{
    store.setParam(7, 3.14159265);
    // Zero is left out of the saved list, and so is 1e-11, which counts as zero. 1e-9 is large
    // enough to be listed, even though its six decimals then show 0.000000.
    store.setParam(12, 0);
    store.setParam(13, 1e-11);
    store.setParam(14, 1e-9);
    store.setParam(999, -0.25);
    store.setParam(1000, 5); // above the user range: not in the node
    store.setOffsetName(3, QStringLiteral("vice"));
    store.setOffsetBase(3, Vector6(12.5, 0, 0, 0, 0, -1));
    store.setWorkOffsetNr(3);
    store.setToolOffset(Vector6(1, 2, 3, 0, 0, 0), 255);
    store.setToolDiameter(255, 6);
    // Wears must stay within 0.5 either way in millimetres, so 0.3 and the -0.4 below are
    // accepted.
    store.setToolWearOffset(Vector6(0.1, 0.2, 0.3, 0, 0, 0), 255);
    store.setToolDiameterWear(255, -0.4);
    store.setG28HomePos(Vector6(1, 2, 3, 4, 5, 6));
    store.setG92Offset(Vector6(9, 9, 9, 9, 9, 9)); // G92 not active: saved as zeros
    store.setSpindleToolNr(4);
    store.setSelectedToolNr_SLOT(5);
    store.setToolNrOffset(255);
    // This value uses the short general format and is saved as 1e-05, unlike the offsets and user
    // parameters with their six fixed decimals.
    store.setCannedCyclePeckTolerance(0.00001);
    store.setPathOptXYZMaxDeviation(0.02);

    // getConfig builds a new tree on each call and leaves it to the caller, hence the owning
    // pointer.
    std::unique_ptr<ConfigList> cfg(store.getConfig());
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->getName(), QStringLiteral("params"));
    QStringList order;
    for (int i = 0; i < cfg->childCount(); ++i)
        order << cfg->getChild(i)->getName();
    EXPECT_EQ(order,
              (QStringList{"savedParams", "offsetBaseNr", "offsetBases", "tools", "g28Pos", "g30Pos", "g92Offset",
                           "spindleToolNr", "selectedToolNr", "toolNrOffset", "baseUnits", "ijkMode", "g83PeckToler",
                           "xAxisMode", "PathOptXYZMaxDeviation", "PathOptABCMaxDeviation"}));

    const ConfigList *saved = at(cfg.get(), {"savedParams"});
    QStringList savedNames;
    for (int i = 0; i < saved->childCount(); ++i)
        savedNames << saved->getChild(i)->getName();
    // The entries run in ascending number order. 12 and 13 are missing as zeros and 1000 lies
    // outside the user range.
    EXPECT_EQ(savedNames, (QStringList{"param_7", "param_14", "param_999"}));
    // Six decimals are all that is kept: 3.14159265 is rounded to 3.141593, so saving loses the
    // remaining digits.
    EXPECT_EQ(valueAt(saved, {"param_7"}), QStringLiteral("3.141593"));
    EXPECT_EQ(valueAt(saved, {"param_14"}), QStringLiteral("0.000000"));
    EXPECT_EQ(valueAt(saved, {"param_999"}), QStringLiteral("-0.250000"));

    EXPECT_EQ(valueAt(cfg.get(), {"offsetBaseNr"}), QStringLiteral("3"));
    EXPECT_EQ(valueAt(cfg.get(), {"offsetBases", "base3", "name"}), QStringLiteral("vice"));
    EXPECT_EQ(valueAt(cfg.get(), {"offsetBases", "base3", "axis0"}), QStringLiteral("12.500000"));
    EXPECT_EQ(valueAt(cfg.get(), {"offsetBases", "base3", "axis5"}), QStringLiteral("-1.000000"));
    // A base that was never touched is saved as well, under its initial name. Bases count from 1,
    // so there is no base0.
    EXPECT_EQ(valueAt(cfg.get(), {"offsetBases", "base9", "name"}), QStringLiteral("base 9"));
    EXPECT_EQ(at(cfg.get(), {"offsetBases", "base0"}), nullptr);

    // Tool 0 is fixed at zero and is not saved, which leaves tools 1 to 255 and so 255 children.
    EXPECT_EQ(at(cfg.get(), {"tools", "tool0"}), nullptr);
    EXPECT_EQ(at(cfg.get(), {"tools"})->childCount(), 255);
    const ConfigList *tool = at(cfg.get(), {"tools", "tool255"});
    ASSERT_TRUE(tool);
    QStringList fields, values;
    for (int i = 0; i < tool->childCount(); ++i) {
        fields << tool->getChild(i)->getName();
        values << tool->getChild(i)->getValue();
    }
    // The third component of the tool offset is saved as the length, ahead of the others: the
    // offset (1, 2, 3) gives length 3, xOffset 1 and yOffset 2.
    EXPECT_EQ(fields, (QStringList{"length", "diameter", "xOffset", "yOffset", "xWearOffset", "yWearOffset",
                                   "zWearOffset", "diameterWear"}));
    EXPECT_EQ(values, (QStringList{"3.000000", "6.000000", "1.000000", "2.000000", "0.100000", "0.200000", "0.300000",
                                   "-0.400000"}));

    // The positions use axis letters where the bases use axis0 to axis5. A is the fourth
    // component, hence 4.
    EXPECT_EQ(valueAt(cfg.get(), {"g28Pos", "A"}), QStringLiteral("4.000000"));
    EXPECT_EQ(valueAt(cfg.get(), {"g92Offset", "X"}), QStringLiteral("0.000000"));
    EXPECT_EQ(valueAt(cfg.get(), {"spindleToolNr"}), QStringLiteral("4"));
    EXPECT_EQ(valueAt(cfg.get(), {"selectedToolNr"}), QStringLiteral("5"));
    EXPECT_EQ(valueAt(cfg.get(), {"toolNrOffset"}), QStringLiteral("255"));
    EXPECT_EQ(valueAt(cfg.get(), {"baseUnits"}), QStringLiteral("mm"));
    EXPECT_EQ(valueAt(cfg.get(), {"ijkMode"}), QStringLiteral("relative"));
    EXPECT_EQ(valueAt(cfg.get(), {"g83PeckToler"}), QStringLiteral("1e-05"));
    EXPECT_EQ(valueAt(cfg.get(), {"xAxisMode"}), QStringLiteral("radius"));
    EXPECT_EQ(valueAt(cfg.get(), {"PathOptXYZMaxDeviation"}), QStringLiteral("0.02"));

    store.setNativeUnits(UNITS_INCH, false);
    store.setIjkMode(true);
    store.setXAxisMode(1);
    // The reset frees the first tree, so saved and tool, which point into it, must not be used
    // from here on.
    cfg.reset(store.getConfig());
    EXPECT_EQ(valueAt(cfg.get(), {"baseUnits"}), QStringLiteral("inches"));
    EXPECT_EQ(valueAt(cfg.get(), {"ijkMode"}), QStringLiteral("absolute"));
    EXPECT_EQ(valueAt(cfg.get(), {"xAxisMode"}), QStringLiteral("diameter"));
}

// Each number here has at most six decimals, so the text form loses nothing and the loaded values
// can be compared exactly.
TEST_F(ParamsConfigTest, TreeRoundTripRestoresTheSavedState)
{
    store.setParam(42, -7.125);
    store.setOffsetName(2, QStringLiteral("second"));
    store.setOffsetBase(2, Vector6(1, 2, 3, 4, 5, 6));
    store.setWorkOffsetNr(2);
    store.setToolOffset(Vector6(0.5, 1.5, 80, 0, 0, 0), 17);
    store.setToolDiameter(17, 10);
    // The wear is written after the offset of the same tool, because setting an offset resets the
    // wear. The loader has to keep this order too.
    store.setToolWearOffset(Vector6(0.01, 0.02, 0.03, 0, 0, 0), 17);
    store.setToolDiameterWear(17, 0.04);
    store.setG28HomePos(Vector6(10, 20, 30, 0, 0, 0));
    store.setG30HomePos(Vector6(-1, -2, -3, 0, 0, 0));
    store.setG92Offset(Vector6(7, 0, 0, 0, 0, 0));
    // Without this the offset would be saved as zeros and the 7 could not come back.
    store.setG92Active(true);
    store.setSpindleToolNr(17);
    store.setSelectedToolNr_SLOT(18);
    store.setToolNrOffset(17);
    store.setCannedCyclePeckTolerance(0.125);
    store.setIjkMode(true);
    store.setXAxisMode(1);
    store.setPathOptXYZMaxDeviation(0.05);
    store.setPathOptABCMaxDeviation(0.5);

    ConfigList root(QStringLiteral("Engine"));
    // The node hangs below a root, as it does in a profile, so setConfig has to look for it among
    // the children.
    root.addChild(store.getConfig());
    QSignalSpy tools(&loaded, &Params::toolNrOffsetChanged_SIG);
    loaded.setConfig(&root);

    EXPECT_EQ(loaded.getParamValue(42), -7.125);
    EXPECT_EQ(loaded.getOffsetName(2), QStringLiteral("second"));
    EXPECT_EQ(loaded.getWorkOffsetNr(), 2);
    for (int a = 0; a < 6; ++a) {
        // Base 2 was written as 1 to 6, so axis a holds a + 1. Distinct numbers reveal swapped
        // axes.
        EXPECT_EQ(loaded.getOffsetBase(2).value(a), a + 1.0);
        EXPECT_EQ(loaded.getG28HomePos().value(a), store.getG28HomePos().value(a));
        EXPECT_EQ(loaded.getG30HomePos().value(a), store.getG30HomePos().value(a));
        EXPECT_EQ(loaded.getG92Offset().value(a), store.getG92Offset().value(a));
        // Loaded wears survive the wear reset of the offsets loaded before them.
        EXPECT_EQ(loaded.getToolOffset(17).value(a), store.getToolOffset(17).value(a));
        EXPECT_EQ(loaded.getToolWearOffset(17).value(a), store.getToolWearOffset(17).value(a));
    }
    EXPECT_FALSE(loaded.isG92Active()); // the G92 state is neither saved nor loaded
    EXPECT_EQ(loaded.getToolDiameter(17), 10.0);
    EXPECT_EQ(loaded.getToolDiameterWear(17), 0.04);
    EXPECT_EQ(loaded.getSpindleToolNr(), 17);
    EXPECT_EQ(loaded.getSelectedToolNr(), 18);
    EXPECT_EQ(loaded.getToolNrOffset(), 17);
    EXPECT_EQ(loaded.getCannedCyclePeckTolerance(), 0.125);
    EXPECT_EQ(loaded.getIjkMode(), IJK_ABSOLUTE);
    EXPECT_EQ(loaded.getXAxisMode(), X_AXIS_DIAMETER);
    EXPECT_EQ(loaded.getPathOptXYZMaxDeviation(), 0.05);
    EXPECT_EQ(loaded.getPathOptABCMaxDeviation(), 0.5);
    // The number may be announced more than once during a load. What counts is that the last
    // signal leaves listeners with 17.
    ASSERT_GE(tools.count(), 1);
    EXPECT_EQ(tools.last().at(0).toInt(), 17);

    // The store's own node is found as the root too.
    std::unique_ptr<ConfigList> own(store.getConfig());
    Params third;
    third.setDeviceDelegat(&device);
    third.setConfig(own.get());
    EXPECT_EQ(third.getParamValue(42), -7.125);
}

// A load changes what it can read and carries on past the rest. Missing and unreadable entries are
// treated differently by kind: user parameters and tool fields keep their value, while the axes of
// a listed base fall back to 0.
TEST_F(ParamsConfigTest, TolerantLoading)
{
    // These values differ from the initial ones, so a kept value can be told apart from a reset
    // one.
    loaded.setParam(5, 2);
    loaded.setOffsetBase(3, Vector6(1, 1, 1, 1, 1, 1));
    loaded.setToolDiameter(4, 3);
    const auto root = tree({
            {{"savedParams", "param_5"}, "abc"},
            {{"savedParams", "param_14"}, "0.000000"},
            {{"savedParams", "param_6"}, "1.5"},
            {{"offsetBases", "base3", "name"}, ""},
            {{"offsetBases", "base3", "axis0"}, "4"},
            {{"offsetBases", "base3", "axis1"}, "x"},
            {{"offsetBaseNr", ""}, "2.5"},
            {{"tools", "tool4", "length"}, "5"},
            {{"g30Pos", "Y"}, "8"},
            {{"toolNrOffset"}, "seven"},
            {{"baseUnits"}, "inch"},
            {{"ijkMode"}, "Relative"},
            {{"xAxisMode"}, "Diameter"},
    });
    MessageCatcher log;
    loaded.setConfig(root.get());

    EXPECT_EQ(loaded.getParamValue(5), 2.0); // not a number: kept
    EXPECT_EQ(loaded.getParamValue(6), 1.5);
    EXPECT_EQ(loaded.getParamValue(14), 0.0);
    EXPECT_EQ(loaded.getOffsetName(3), QStringLiteral("base 3")); // empty name: kept
    const Vector6 b3 = loaded.getOffsetBase(3);
    // The base held 1 on every axis before the load. Listing base3 rewrites all its axes: axis0
    // becomes 4, while the unreadable axis1 and the absent axis2 become 0.
    EXPECT_EQ(b3.value(0), 4.0);
    EXPECT_EQ(b3.value(1), 0.0); // does not convert: 0
    EXPECT_EQ(b3.value(2), 0.0); // missing: 0
    EXPECT_EQ(loaded.getWorkOffsetNr(), 1);
    // The length of a tool is its offset on axis 2, so the 5 read for tool4 is found there.
    EXPECT_EQ(loaded.getToolAxisOffset(2, 4), 5.0);
    EXPECT_EQ(loaded.getToolDiameter(4), 3.0); // no entry: kept
    EXPECT_EQ(loaded.getG30HomePos().value(1), 8.0);
    EXPECT_EQ(loaded.getNativeUnits(), UNITS_INCH); // only "mm" selects millimetres
    // The mode words are compared with their case: "Relative" is not "relative" and so selects
    // absolute, just as "Diameter" selects radius below.
    EXPECT_EQ(loaded.getParam(paramnr::ijkMode).getValueText(), QStringLiteral("abs"));
    EXPECT_EQ(loaded.getXAxisMode(), X_AXIS_RADIUS);
    // The profile load keeps the wear limits of the units the store had before.
    EXPECT_EQ(loaded.getParam(paramnr::toolTable + 4 + 8).getMax(), 0.5);

    // The exact word switches the mode back. Value, text and signal must all follow, or the number
    // and its text would disagree.
    const auto relative = tree({{{"ijkMode"}, "relative"}, {{"baseUnits"}, "mm"}});
    QSignalSpy ijk(&loaded, &Params::ijkModeChanged_SIG);
    loaded.setConfig(relative.get());
    EXPECT_EQ(loaded.getParamValue(paramnr::ijkMode), 0.0);
    EXPECT_EQ(loaded.getParam(paramnr::ijkMode).getValueText(), QStringLiteral("rel"));
    ASSERT_EQ(ijk.count(), 1);
    EXPECT_EQ(ijk.at(0).at(0).value<IJKMode>(), IJK_RELATIVE);
    EXPECT_EQ(loaded.getNativeUnits(), UNITS_MM);

    ConfigList unrelated(QStringLiteral("Engine"));
    unrelated.addChild(new ConfigList(QStringLiteral("configuration")));
    // Neither a tree without a "params" node nor a null pointer may crash the load, so callers can
    // pass on whatever they found.
    loaded.setConfig(&unrelated); // no node of its own: nothing happens
    loaded.setConfig(nullptr);
}

// Values from a profile face the same limits as other writes. A refused one costs that single
// entry, and the entries after it are still loaded.
TEST_F(ParamsConfigTest, RefusedValuesAreReportedButDoNotStopTheLoad)
{
    const auto root = tree({
            {{"PathOptXYZMaxDeviation"}, "2"},
            {{"PathOptABCMaxDeviation"}, "0.3"},
            {{"g83PeckToler"}, "-1"},
            {{"savedParams", "param_3"}, "4"},
            {{"tools", "tool2", "xWearOffset"}, "0.7"},
            {{"tools", "tool2", "yWearOffset"}, "0.1"},
    });
    QSignalSpy xyz(&loaded, &Params::maxDeviationXYZChanged_SIG);
    QSignalSpy abc(&loaded, &Params::maxDeviationABCChanged_SIG);
    QSignalSpy peck(&loaded, &Params::cannedCyclePeckToleranceChanged_SIG);
    MessageCatcher log;
    loaded.setConfig(root.get());

    // 2 lies above the maximum of 1, so the initial 0.02 stays and no signal is sent. The 0.3 for
    // the other tolerance is inside the range, gets stored and is announced.
    EXPECT_EQ(xyz.count(), 0);
    EXPECT_EQ(loaded.getPathOptXYZMaxDeviation(), 0.02);
    ASSERT_EQ(abc.count(), 1);
    EXPECT_EQ(loaded.getPathOptABCMaxDeviation(), 0.3);
    ASSERT_EQ(peck.count(), 1);
    // This signal carries the number as it was read, -1, while the parameter has a minimum of 0
    // and keeps its 0. A listener that needs the stored value has to ask the store.
    EXPECT_EQ(peck.at(0).at(0).toDouble(), -1.0);
    EXPECT_EQ(loaded.getCannedCyclePeckTolerance(), 0.0);
    // Wear fields are judged one by one: 0.7 on X exceeds the limit of 0.5 and leaves 0, while 0.1
    // on Y of the same tool is taken.
    EXPECT_EQ(loaded.getToolAxisWearOffset(0, 2), 0.0);
    EXPECT_EQ(loaded.getToolAxisWearOffset(1, 2), 0.1);
    EXPECT_EQ(loaded.getParamValue(3), 4.0);
    EXPECT_FALSE(log.messages().isEmpty());
}

// Adds the file to the round trip, so escaping and text encoding are covered along with the tree
// itself.
TEST_F(ParamsConfigTest, ProfileFileRoundTrip)
{
    store.setParam(7, 3.14159265);
    store.setParam(100, -2);
    // The ampersand and angle brackets have a meaning of their own in XML and must be escaped on
    // writing and restored on reading.
    store.setOffsetName(1, QStringLiteral("G54 & <table>"));
    store.setOffsetBase(1, Vector6(-10.5, 20.25, 0, 0, 0, 0));
    store.setNativeUnits(UNITS_INCH, true);
    store.setToolDiameter(3, 6.35);
    store.setToolDiameterWear(3, -0.01);
    store.setCannedCyclePeckTolerance(0.00001);

    // The directory and the file in it are removed when this object goes out of scope, so it has
    // to outlive both the write and the read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    ConfigList root(QStringLiteral("Engine"));
    root.addChild(store.getConfig());
    ASSERT_TRUE(root.write(path));

    ConfigList read;
    ASSERT_TRUE(read.read(path));
    const ConfigList *node = read.findChild(QStringLiteral("params"));
    ASSERT_TRUE(node);
    EXPECT_EQ(valueAt(node, {"savedParams", "param_7"}), QStringLiteral("3.141593"));
    EXPECT_EQ(valueAt(node, {"g83PeckToler"}), QStringLiteral("1e-05"));
    EXPECT_EQ(valueAt(node, {"tools", "tool3", "diameter"}), QStringLiteral("6.350000"));

    loaded.setConfig(&read);
    // Compared with the rounded number, since the file holds 3.141593 and not the original digits.
    EXPECT_EQ(loaded.getParamValue(7), 3.141593);
    EXPECT_EQ(loaded.getParamValue(100), -2.0);
    EXPECT_EQ(loaded.getOffsetName(1), QStringLiteral("G54 & <table>"));
    EXPECT_EQ(loaded.getOffsetBase(1).value(0), -10.5);
    EXPECT_EQ(loaded.getOffsetBase(1).value(1), 20.25);
    EXPECT_EQ(loaded.getToolDiameter(3), 6.35);
    EXPECT_EQ(loaded.getToolDiameterWear(3), -0.01);
    EXPECT_EQ(loaded.getNativeUnits(), UNITS_INCH);
    // The general format reads back to the same double: 1e-05 is exactly the 0.00001 that was set.
    EXPECT_EQ(loaded.getCannedCyclePeckTolerance(), 0.00001);
}

// A loaded user parameter is announced like one that was just written. Whoever saves on this
// signal is therefore also triggered by a load.
TEST_F(ParamsConfigTest, LoadingSavedParametersSchedulesAWrite)
{
    const auto root = tree({{{"savedParams", "param_1"}, "1"}});
    QSignalSpy saved(&loaded, &Params::savedParamChanged_SIG);
    loaded.setConfig(root.get());
    EXPECT_GE(saved.count(), 1);
}

// The spies are attached after the setup writes, so they count the signals of emitAllValues alone.
// It repeats current values without changing them.
TEST_F(ParamsConfigTest, ReBroadcastOfAllValues)
{
    store.setToolNrOffset(5);
    store.setToolDiameter(5, 8);
    QSignalSpy names(&store, &Params::offsetNameChanged_SIG);
    QSignalSpy diameters(&store, &Params::toolDiameterChanged_SIG);
    QSignalSpy current(&store, &Params::currentToolDiameterChanged_SIG);
    QSignalSpy ref(&store, &Params::refPositionChanged_SIG);
    QSignalSpy type(&store, &Params::dispPosTypeChanged_SIG);
    QSignalSpy xyz(&store, &Params::maxDeviationXYZChanged_SIG);
    QSignalSpy g92(&store, &Params::G92OffsetChanged_SIG);
    store.emitAllValues();
    // One name for each of the bases 1 to 9. The diameters number 256 because tool 0 is included
    // here, unlike in the saved node.
    EXPECT_EQ(names.count(), 9);
    EXPECT_EQ(diameters.count(), 256);
    // The current diameter belongs to the tool chosen by the offset number, 5, so it is sent once
    // with 8.
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).toDouble(), 8.0);
    EXPECT_EQ(ref.count(), 1);
    EXPECT_EQ(type.count(), 1);
    ASSERT_EQ(xyz.count(), 1);
    EXPECT_EQ(xyz.at(0).at(0).toDouble(), 0.02);
    // The G92 offset is run state and is not repeated.
    EXPECT_EQ(g92.count(), 0);
}

// Records which signals arrive and in what sequence, then compares the whole list. A signal that
// is missing, extra or out of place makes the lists differ, so a change to the order in
// emitAllValues needs the same change here.
TEST_F(ParamsConfigTest, ReBroadcastFollowsItsOrderAndLeavesTheRunStateOut)
{
    // Makes tool 2 the current one, which fixes where the current diameter appears in the
    // sequence.
    store.setToolNrOffset(2);
    QStringList seen;
    // The slot takes no arguments and so fits signals of any signature. It holds a reference to
    // the local list while the connection lasts as long as the store, so the store must not emit
    // after this test returns.
    auto record = [this, &seen](auto signal, const char *name) {
        QObject::connect(&store, signal, &store, [&seen, name] {
            // Runs of the same signal (per axis, per base) collapse into one entry.
            if (seen.isEmpty() || seen.last() != QLatin1String(name))
                seen << QLatin1String(name);
        });
    };
    // The order of these calls has no influence on the result, because each connects a different
    // signal. The sequence comes from the emissions.
    record(&Params::offsetBaseChanged_SIG, "base");
    record(&Params::offsetNameChanged_SIG, "name");
    record(&Params::offsetBaseNrChanged_SIG, "baseNr");
    // Several signals share this name and differ in their arguments. qOverload picks one, as the
    // bare name would be ambiguous.
    record(qOverload<const Vector6 &>(&Params::workOffsetChanged_SIG), "workOffset");
    record(qOverload<int, double>(&Params::workOffsetChanged_SIG), "workOffsetAxis");
    record(qOverload<const Vector6 &>(&Params::toolOffsetChanged_SIG), "toolOffset");
    record(&Params::toolDiameterChanged_SIG, "toolDiameter");
    record(qOverload<int, int, double>(&Params::toolOffsetChanged_SIG), "toolAxisOffset");
    record(qOverload<int, int, double>(&Params::toolWearOffsetChanged_SIG), "toolAxisWear");
    record(&Params::toolDiameterWearChanged_SIG, "toolDiameterWear");
    record(&Params::currentToolDiameterChanged_SIG, "currentDiameter");
    record(&Params::spindleToolNrChanged_SIG, "spindleTool");
    record(&Params::selectedToolNrChanged_SIG, "selectedTool");
    record(&Params::toolNrOffsetChanged_SIG, "toolNrOffset");
    record(&Params::unitsChanged_SIG, "units");
    record(&Params::baseUnitsChanged_SIG, "baseUnits");
    record(&Params::moveTypeChanged_SIG, "moveType");
    record(&Params::precisionChanged_SIG, "precision");
    record(&Params::feedrateChanged_SIG, "feedrate");
    record(&Params::spindleSpeedChanged_SIG, "spindleSpeed");
    record(&Params::planeChanged_SIG, "plane");
    record(&Params::refPositionChanged_SIG, "ref");
    record(&Params::axisProgPositionChanged_SIG, "progAxis");
    record(&Params::dispPositionChanged_SIG, "disp");
    record(&Params::axisDispPositionChanged_SIG, "dispAxis");
    record(&Params::dispPosTypeChanged_SIG, "dispType");
    record(&Params::dispPosTypeChangedToRef_SIG, "dispTypeRef");
    record(&Params::dispPosTypeChangedToProg_SIG, "dispTypeProg");
    record(&Params::G28HomePosChanged_SIG, "g28");
    record(&Params::G30HomePosChanged_SIG, "g30");
    record(&Params::laserModeChanged_SIG, "laserMode");
    record(&Params::laserManualOutChanged_SIG, "laserOut");
    record(&Params::ijkModeChanged_SIG, "ijk");
    record(&Params::fro100Changed_SIG, "fro100");
    record(&Params::makeExecSegDbgFileChanged_SIG, "segDbg");
    record(&Params::xAxisModeChanged_SIG, "xAxisMode");
    record(&Params::maxDeviationXYZChanged_SIG, "devXYZ");
    record(&Params::maxDeviationABCChanged_SIG, "devABC");
    // Run state that a profile selection must not replay.
    record(&Params::paramChanged_SIG, "param");
    // The labels from "param" onwards do not occur in the expected list, so a single emission of
    // one of these signals fails the comparison.
    record(&Params::savedParamChanged_SIG, "saved");
    record(&Params::workNrOffsetChanged_SIG, "workNr");
    record(qOverload<const Vector6 &>(&Params::toolWearOffsetChanged_SIG), "toolWear");
    record(qOverload<int, double>(&Params::toolOffsetChanged_SIG), "currentToolAxisOffset");
    record(qOverload<int, double>(&Params::toolWearOffsetChanged_SIG), "currentToolAxisWear");
    record(&Params::currentToolDiameterWearChanged_SIG, "currentDiameterWear");
    record(&Params::G92OffsetActiveChanged_SIG, "g92Active");
    record(&Params::G92OffsetChanged_SIG, "g92");
    record(&Params::G68ActiveChanged_SIG, "g68");
    record(&Params::G68CenterChanged_SIG, "g68Centre");
    record(&Params::G68AngleChanged_SIG, "g68Angle");
    record(&Params::G68PlaneChanged, "g68Plane");
    record(&Params::cannedCycleReturnChanged_SIG, "ccReturn");
    record(&Params::cannedCyclePeckToleranceChanged_SIG, "ccPeckTol");
    record(&Params::probePosChanged_SIG, "probe");
    record(&Params::probeSuccessChanged_SIG, "probeOk");
    record(&Params::jogVelPercChanged_SIG, "jog");
    record(&Params::actualGChanged_SIG, "actualG");
    record(&Params::dbgPtChanged_SIG, "dbgPt");

    store.emitAllValues();

    QStringList expected;
    // Signals for the separate axes of a base merge into one "base" entry, and the name in between
    // starts a new entry for the next base. This gives nine pairs.
    for (int b = 1; b <= 9; ++b)
        expected << "base"
                 << "name";
    expected << "baseNr"
             << "workOffset"
             << "workOffsetAxis"
             << "toolOffset";
    // Each tool sends its diameter, axis offsets, axis wears and diameter wear before the next
    // tool begins. With the current diameter added once, this makes 256 * 4 + 1 = 1025 entries.
    for (int t = 0; t <= 255; ++t) {
        expected << "toolDiameter"
                 << "toolAxisOffset"
                 << "toolAxisWear"
                 << "toolDiameterWear";
        // The current diameter follows directly after the data of the current tool, between tool 2
        // and tool 3, and not at the end of the table.
        if (t == 2)
            expected << "currentDiameter";
    }
    expected << "spindleTool"
             << "selectedTool"
             << "toolNrOffset"
             << "units"
             << "baseUnits"
             << "moveType"
             << "precision"
             << "feedrate"
             << "spindleSpeed"
             << "plane"
             << "ref"
             << "progAxis"
             << "disp"
             << "dispAxis"
             << "dispType"
             << "dispTypeRef"
             << "dispTypeProg"
             << "g28"
             << "g30"
             << "laserMode"
             << "laserOut"
             << "ijk"
             << "fro100"
             << "segDbg"
             << "xAxisMode"
             << "devXYZ"
             << "devABC";
    EXPECT_EQ(seen, expected);
}
