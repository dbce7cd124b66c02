// The complete map of fixed numbers, written out row by row independently of the registration
// code: every number, description, initial value, value text, limits, flags and saved flag.
#include "params/params.h"

#include "paramstestutil.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using paramstest::kMaxLimit;
// Named flags make the rows below readable, where three bare booleans in a row would be easy to
// swap.
constexpr bool INT = true, REAL = false, RO = true, RW = false, SAVED = true, NOT_SAVED = false;
const char *const kAxis[] = {"X", "Y", "Z", "A", "B", "C"};

// The expected attributes of one number. The tests look parameters up by nr, so the order of the
// rows does not matter.
struct Row
{
    int nr;
    QString name;
    double value;
    QString text;
    double min, max;
    bool integerOnly, readOnly, saved;
};

// Holds literal numbers on purpose: rows built from the store's own constants would follow a wrong
// constant and still match. A new or changed fixed parameter needs its row changed here.
std::vector<Row> expectedMap()
{
    std::vector<Row> rows;
    auto add = [&rows](int nr, const QString &name, double value, const char *text, double min, double max,
                       bool integerOnly, bool readOnly, bool saved) {
        rows.push_back({nr, name, value, QString::fromLatin1(text), min, max, integerOnly, readOnly, saved});
    };
    auto axis = [](int a) {
        return QString::fromLatin1(kAxis[a]);
    };

    add(4001, "motion (group 1)", 80, "G80", 0, 89, INT, RO, NOT_SAVED);
    add(4002, "plane selection (group 2)", 17, "XY", 17, 19, INT, RW, NOT_SAVED);
    add(4003, "distance mode (group 3)", 90, "abs", 90, 91, INT, RW, NOT_SAVED);
    add(4006, "units (group 6)", 21, "mm", 20, 21, INT, RW, NOT_SAVED);
    add(4007, "canned cycles return mode (group 10)", 98, "init level", 98, 99, INT, RW, NOT_SAVED);
    add(4008, "canned cycles r plane", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4009, "canned cycles pos", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4010, "canned cycles wait time", 0, "", 0, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4011, "canned cycles peck", 0, "", 0, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4012, "canned cycles peck tolerance", 0, "", 0, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4013, "canned cycles init plane", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4020, "laser mode: Off/Img/Manual/Cut", 0, "Off", 0, 3, INT, RO, NOT_SAVED);
    add(4021, "laser manual out", 0, "", 0, 10, REAL, RO, NOT_SAVED);
    // The G68 state is stored as 68 for active and 69 for not active, whereas the G92 state at
    // 5210 uses 1 and 0.
    add(4030, "G68 active", 69, "non active", 68, 69, INT, RW, NOT_SAVED);
    for (int a = 0; a < 3; ++a)
        add(4031 + a, "G68 center " + axis(a), 0, "", -kMaxLimit, kMaxLimit, REAL, RW, NOT_SAVED);
    add(4034, "G68 angle", 0, "", -360, 360, REAL, RW, NOT_SAVED);
    add(4035, "G68 plane selection", 17, "XY", 17, 19, INT, RW, NOT_SAVED);
    add(4150, "XYZ Path Curve Optimization Tolerance", 0.02, "", 0, 1, REAL, RW, SAVED);
    add(4151, "ABC Path Curve Optimization Tolerance", 0.02, "", 0, 1, REAL, RW, SAVED);
    add(5060, "Probe result", 0, "", 0, 1, INT, RW, NOT_SAVED);
    // Each group takes one number per axis, counted from its first: the G28 positions run from
    // 5161 for X to 5166 for C.
    for (int a = 0; a < 6; ++a) {
        add(5061 + a, "Probe prog pos " + axis(a), 0, "", -kMaxLimit, kMaxLimit, REAL, RW, NOT_SAVED);
        add(5081 + a, "Probe abs pos " + axis(a), 0, "", -kMaxLimit, kMaxLimit, REAL, RW, NOT_SAVED);
        add(5161 + a, "G28 pos " + axis(a), 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
        add(5181 + a, "G30 pos " + axis(a), 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
        add(5211 + a, "G92 offset " + axis(a), 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
        add(10021 + a, "ref position " + axis(a), 1000, "", -kMaxLimit, kMaxLimit, REAL, RO, NOT_SAVED);
    }
    add(5210, "G92 active", 0, "non active", 0, 1, INT, RW, NOT_SAVED);
    add(5220, "coordinate system (group 12)", 1, "", 1, 9, INT, RW, SAVED);
    // Bases lie 20 numbers apart: base 1 takes 5221 to 5226 and base 9 takes 5381 to 5386. All of
    // them share the same description.
    for (int n = 1; n <= 9; ++n)
        for (int a = 0; a < 6; ++a)
            add(5201 + 20 * n + a, "offset base", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
    add(6000, "selected tool nr (T)", 0, "", 0, 255, INT, RW, SAVED);
    add(6002, "in spindle tool nr", 0, "", 0, 255, INT, RW, SAVED);
    add(6003, "tool nr offset (H)", 0, "", 0, 255, INT, RW, SAVED);

    // Tool 0 stands for no correction, so its limits pin every field to 0 and it is read-only. Its
    // descriptions also lack the word "axis" that the other tools have.
    add(6010, "tool 0 length", 0, "", 0, 0, REAL, RO, NOT_SAVED);
    add(6011, "tool 0 diameter", 0, "", 0, 0, REAL, RO, NOT_SAVED);
    for (int a = 0; a < 2; ++a)
        add(6012 + a, "tool 0 " + axis(a) + " offset", 0, "", 0, 0, REAL, RO, NOT_SAVED);
    for (int a = 0; a < 3; ++a)
        add(6014 + a, "tool 0 " + axis(a) + " wear offset", 0, "", 0, 0, REAL, RO, NOT_SAVED);
    add(6017, "tool 0 diameter wear", 0, "", 0, 0, REAL, RO, NOT_SAVED);
    const double W = 0.5; // millimetres at construction
    // Eight numbers per tool: tool 1 starts at 6018 and tool 255 ends at 8057, below the next
    // group at 9000. Length and diameter come first, then two offsets, three axis wears and the
    // diameter wear.
    for (int t = 1; t <= 255; ++t) {
        const QString tool = "tool " + QString::number(t);
        add(6010 + 8 * t, tool + " length", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
        add(6011 + 8 * t, tool + " diameter", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
        for (int a = 0; a < 2; ++a)
            add(6012 + 8 * t + a, tool + " " + axis(a) + " axis offset", 0, "", -kMaxLimit, kMaxLimit, REAL, RW, SAVED);
        for (int a = 0; a < 3; ++a)
            add(6014 + 8 * t + a, tool + " " + axis(a) + " axis wear offset", 0, "", -W, W, REAL, RW, SAVED);
        add(6017 + 8 * t, tool + " diameter wear", 0, "", -W, W, REAL, RW, SAVED);
    }

    add(9000, "native units inch/mm", 21, "mm", 20, 21, INT, RW, SAVED);
    add(9001, "precision (G64)", 0.01, "", 0, kMaxLimit, REAL, RW, NOT_SAVED);
    add(9002, "feedrate (F)", 1000, "", 0, kMaxLimit, REAL, RW, NOT_SAVED);
    add(9003, "spindle speed (S)", 1000, "", 0, kMaxLimit, REAL, RW, NOT_SAVED);
    add(9004, "jog velocity [%]", 0, "", 0, 100, REAL, RO, NOT_SAVED);
    add(9005, "jog velocity limit", 0, "", 0, kMaxLimit, REAL, RO, NOT_SAVED);
    add(9006, "ijk mode: rel/abs", 0, "rel", 0, 1, INT, RW, NOT_SAVED);
    add(9007, "FRO always 100", 0, "no", 0, 1, INT, RO, NOT_SAVED);
    add(9008, "X axis diameter mode", 0, "radius mode", 0, 1, INT, RO, NOT_SAVED);
    add(10120, "disp pos: ref/prog", 0, "prog", 0, 1, INT, RW, NOT_SAVED);
    add(10200, "Make seg dbg file", 0, "", 0, 1, INT, RW, NOT_SAVED);

    // The three lists are read with the same index, and the spaces at the end join the words.
    // Index 5 with axis X gives "dbg pt sent pos min X".
    const char *const source[] = {"gen ", "gen ", "gen ", "gen ", "sent ", "sent ", "sent ", "sent "};
    const char *const quantity[] = {"pos ", "pos ", "vel ", "vel ", "pos ", "pos ", "vel ", "vel "};
    const char *const extreme[] = {"max ", "min ", "max ", "min ", "max ", "min ", "max ", "min "};
    for (int k = 0; k < 8; ++k) {
        for (int a = 0; a < 6; ++a) {
            // Every block of 20 holds three numbers for each of six axes, so 18 are used. Block 0
            // ends at 10237 and block 1 starts at 10240, while the last number overall is 10377.
            const int nr = 10220 + 20 * k + 3 * a;
            const QString name = QStringLiteral("dbg pt ") + source[k] + quantity[k] + extreme[k] + axis(a);
            // A maximum starts at the lowest double and a minimum at the highest, so any ordinary
            // first sample replaces the initial value.
            add(nr, name, k % 2 == 0 ? -kMaxLimit : kMaxLimit, "", -kMaxLimit, kMaxLimit, REAL, RO, NOT_SAVED);
            add(nr + 1, "seg type", 0, "TP_EMPTY", 0, 39, INT, RO, NOT_SAVED);
            add(nr + 2, "line", -1, "", -2, kMaxLimit, INT, RO, NOT_SAVED);
        }
    }
    return rows;
}

} // namespace

// A store fresh from its constructor, without a device, must already hold the complete map.
TEST(NumberMap, EveryRowHasItsDescriptionValueLimitsFlagsAndSavedState)
{
    Params store;
    const std::vector<Row> rows = expectedMap();

    QSet<int> expectedNumbers;
    for (const Row &r : rows)
        expectedNumbers << r.nr;
    // The set drops repeated numbers, so it is smaller than the list if two rows share one. This
    // is checked first because a duplicate would make the comparison below misleading.
    ASSERT_EQ(static_cast<size_t>(expectedNumbers.size()), rows.size()) << "a number is listed twice";
    const QList<int> registered = store.getParamNumbers();
    // Comparing whole sets works in both directions: it finds rows the store does not know and
    // numbers the store has without a row.
    EXPECT_EQ(QSet<int>(registered.begin(), registered.end()), expectedNumbers);

    for (const Row &r : rows) {
        SCOPED_TRACE(r.nr);
        const Param *p = store.getParamObject(r.nr);
        // Ends the test for an unknown number, since the checks below would dereference a null
        // pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getNr(), r.nr);
        EXPECT_EQ(p->getName(), r.name);
        EXPECT_EQ(p->getValue(), r.value);
        EXPECT_EQ(p->getValueText(), r.text);
        EXPECT_EQ(p->getMin(), r.min);
        EXPECT_EQ(p->getMax(), r.max);
        EXPECT_EQ(p->isIntegerOnly(), r.integerOnly);
        EXPECT_EQ(p->isReadOnly(), r.readOnly);
        EXPECT_EQ(p->isSaved(), r.saved);
    }
}

// Goes through all rows because a copy that creates parameters anew would still have the right
// numbers, but with empty names, the widest limits and cleared flags.
TEST(NumberMap, CopiesCarryTheWholeMap)
{
    // The interpreter's copy must see the same attributes, not fresh default parameters.
    Params store;
    Params copy(store);
    for (const Row &r : expectedMap()) {
        SCOPED_TRACE(r.nr);
        // This object is a copy as well, so an attribute lost in copying either the store or the
        // single parameter shows up here.
        const Param p = copy.getParam(r.nr);
        EXPECT_EQ(p.getName(), r.name);
        EXPECT_EQ(p.getValueText(), r.text);
        EXPECT_EQ(p.getMin(), r.min);
        EXPECT_EQ(p.getMax(), r.max);
        EXPECT_EQ(p.isIntegerOnly(), r.integerOnly);
        EXPECT_EQ(p.isReadOnly(), r.readOnly);
        EXPECT_EQ(p.isSaved(), r.saved);
    }
}
