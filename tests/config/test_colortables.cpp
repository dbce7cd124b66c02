/*
 * Checks that a colour set under a style key lands in the table entry its getter reads, and
 * nowhere else. The tables are reached through ColorTables itself, without an instance, so their
 * contents outlive a test and the fixture resets them before and after each one. everyEntry()
 * flattens the tables into one list, which lets a test compare the state before and after a call
 * entry by entry. Separate tests cover the key that fills two segments, keys that must be refused,
 * and a later style laid over an earlier one.
 */
#include "config/colortables.h"

#include <gtest/gtest.h>

namespace {

class ColorTablesTest : public ::testing::Test
{
protected:
    // Gives each test the same start: a background colour and nothing else set.
    void SetUp() override { ColorTables::resetToDefaults(); }
    // Leaves the defaults behind for whatever runs next in the process, even after a failed
    // assertion.
    void TearDown() override { ColorTables::resetToDefaults(); }

    // Every entry of every table, in a fixed order, as ARGB with a flag for validity.
    static QList<QPair<bool, QRgb>> everyEntry()
    {
        // Two results are compared by position, so the walk has to be the same each time. An entry
        // not added here is outside what the tests can see change.
        QList<QPair<bool, QRgb>> all;
        // Stores validity beside the ARGB value because an invalid QColor reads as opaque black;
        // without the flag, unset and black would compare equal.
        const auto add = [&all](const QColor &c) {
            all.append({c.isValid(), c.rgba()});
        };
        for (int i = 0; i < ColorTables::SegmentColorCount; ++i)
            add(ColorTables::segmentTypeColor(i));
        // One pass fills three entries per axis, one from each table, which works because the
        // tables have the same length.
        for (int i = 0; i < ColorTables::AxisColorCount; ++i) {
            add(ColorTables::axisColor(i));
            add(ColorTables::workOffsetAxisColor(i));
            add(ColorTables::gcodeAxisColor(i));
        }
        for (const QColor &c :
             {ColorTables::axesLettersColor(), ColorTables::pathViewBackgroundColor(), ColorTables::toolLengthColor(),
              ColorTables::toolCrossColor(), ColorTables::tangentialToolColor(), ColorTables::softLimitColor()})
            add(c);
        return all;
    }
};

TEST_F(ColorTablesTest, BeforeAnyStyleOnlyTheBackgroundIsSet)
{
    EXPECT_EQ(ColorTables::pathViewBackgroundColor(), QColor(QStringLiteral("#2D2D41")));
    const QList<QPair<bool, QRgb>> all = everyEntry();
    int valid = 0;
    for (const auto &entry : all) {
        if (entry.first)
            ++valid;
        else
            EXPECT_EQ(entry.second, qRgba(0, 0, 0, 255)); // an unset colour reads as opaque black
    }
    // Together with the first check this pins the defaults: the background is set, and it is the
    // only one.
    EXPECT_EQ(valid, 1);
}

// Each style key reaches its own entry and no other.
TEST_F(ColorTablesTest, EveryKeySetsItsEntry)
{
    // Each row ties a style key to the getter that must return its colour. The segment numbers are
    // written out, so a change in their numbering shows up as a failure. The key segment_synch_io
    // has no row, since it fills two entries and would fail the count of one; it has its own test.
    const struct
    {
        const char *key;
        std::function<QColor()> read;
    } cases[] = {
            {"segment_empty",
             [] {
                 return ColorTables::segmentTypeColor(0);
             }},
            {"segment_G0",
             [] {
                 return ColorTables::segmentTypeColor(1);
             }},
            {"segment_G1",
             [] {
                 return ColorTables::segmentTypeColor(2);
             }},
            {"segment_G2_G3",
             [] {
                 return ColorTables::segmentTypeColor(3);
             }},
            {"segment_connect",
             [] {
                 return ColorTables::segmentTypeColor(4);
             }},
            {"segment_rotate",
             [] {
                 return ColorTables::segmentTypeColor(10);
             }},
            {"segment_optymalisation",
             [] {
                 return ColorTables::segmentTypeColor(13);
             }},
            {"segment_G32",
             [] {
                 return ColorTables::segmentTypeColor(14);
             }},
            {"axis_X",
             [] {
                 return ColorTables::axisColor(0);
             }},
            {"axis_Y",
             [] {
                 return ColorTables::axisColor(1);
             }},
            {"axis_Z",
             [] {
                 return ColorTables::axisColor(2);
             }},
            {"wo_axis_X",
             [] {
                 return ColorTables::workOffsetAxisColor(0);
             }},
            {"wo_axis_Y",
             [] {
                 return ColorTables::workOffsetAxisColor(1);
             }},
            {"wo_axis_Z",
             [] {
                 return ColorTables::workOffsetAxisColor(2);
             }},
            {"gcode_axis_X",
             [] {
                 return ColorTables::gcodeAxisColor(0);
             }},
            {"gcode_axis_Y",
             [] {
                 return ColorTables::gcodeAxisColor(1);
             }},
            {"gcode_axis_Z",
             [] {
                 return ColorTables::gcodeAxisColor(2);
             }},
            {"axes_letters",
             [] {
                 return ColorTables::axesLettersColor();
             }},
            {"path_view_background",
             [] {
                 return ColorTables::pathViewBackgroundColor();
             }},
            {"tool_length_visualisation",
             [] {
                 return ColorTables::toolLengthColor();
             }},
            {"tool_cross",
             [] {
                 return ColorTables::toolCrossColor();
             }},
            {"tangential_tool",
             [] {
                 return ColorTables::tangentialToolColor();
             }},
            {"soft_limit",
             [] {
                 return ColorTables::softLimitColor();
             }},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each row starts from the defaults, so its count of changes owes nothing to the rows
        // before.
        ColorTables::resetToDefaults();
        const QList<QPair<bool, QRgb>> before = everyEntry();
        // The row number goes into the red part: (10, 20, 30) for the first row, (32, 20, 30) for
        // the last. A colour left over from another row can't pass for this one.
        const QColor colour(10 + n, 20, 30);
        ++n;
        // Stops the test at a refused key, since the checks that follow need the colour to have
        // been set.
        ASSERT_TRUE(ColorTables::setColorByStyleKey(QLatin1String(c.key), colour)) << c.key;
        EXPECT_EQ(c.read(), colour) << c.key;
        const QList<QPair<bool, QRgb>> after = everyEntry();
        // Counts entries that differ in validity or in value, over the whole flattened list.
        int changed = 0;
        for (int i = 0; i < before.size(); ++i)
            changed += before.at(i) != after.at(i) ? 1 : 0;
        // Zero would mean that the write was lost or hit something outside the walk, two that it
        // spilled into another entry. The background row counts as well, since its colour differs
        // from the preset one.
        EXPECT_EQ(changed, 1) << c.key;
        EXPECT_TRUE(ColorTables::styleKeys().contains(QLatin1String(c.key))) << c.key;
    }
    // The 23 rows and the one key without a row give 24. A key added to the tables needs a row
    // above, or this count fails.
    EXPECT_EQ(ColorTables::styleKeys().size(), int(std::size(cases)) + 1); // and segment_synch_io
}

TEST_F(ColorTablesTest, SyncOutKeySetsBothSyncSegments)
{
    const QColor colour(1, 2, 3);
    ASSERT_TRUE(ColorTables::setColorByStyleKey(QStringLiteral("segment_synch_io"), colour));
    EXPECT_EQ(ColorTables::segmentTypeColor(19), colour);
    EXPECT_EQ(ColorTables::segmentTypeColor(20), colour);
    // The neighbours 18 and 21 stay unset, so the key fills 19 and 20 and does not run past them.
    EXPECT_FALSE(ColorTables::segmentTypeColor(18).isValid());
    EXPECT_FALSE(ColorTables::segmentTypeColor(21).isValid());
}

TEST_F(ColorTablesTest, UnknownKeysChangeNothing)
{
    // Puts a non-default colour in place first, so the comparison also shows that refused keys
    // neither clear nor replace a colour set earlier.
    ColorTables::setColorByStyleKey(QStringLiteral("axis_X"), Qt::red);
    const QList<QPair<bool, QRgb>> before = everyEntry();
    // Some keys differ from a real one only in case, by a trailing blank or by being cut short, so
    // loose matching would be caught.
    for (const char *key : {"segment_G5", "axis_A", "AXIS_X", "", "path_view_background ", "segment"})
        EXPECT_FALSE(ColorTables::setColorByStyleKey(QLatin1String(key), Qt::green)) << key;
    EXPECT_EQ(everyEntry(), before);
}

TEST_F(ColorTablesTest, LaterStyleOverwritesOnlyItsKeys)
{
    ColorTables::setColorByStyleKey(QStringLiteral("segment_G1"), Qt::red);
    ColorTables::setColorByStyleKey(QStringLiteral("tool_cross"), Qt::blue);
    // A second style that names only the feed colour.
    ColorTables::setColorByStyleKey(QStringLiteral("segment_G1"), Qt::yellow);
    // Segment 2 is the entry of segment_G1: yellow has replaced red, and the blue set under the
    // other key is untouched.
    EXPECT_EQ(ColorTables::segmentTypeColor(2), QColor(Qt::yellow));
    EXPECT_EQ(ColorTables::toolCrossColor(), QColor(Qt::blue));
    // A colour can be set back to "not set".
    ColorTables::setColorByStyleKey(QStringLiteral("tool_cross"), QColor());
    // An invalid colour is accepted as a value and clears the entry, rather than being ignored.
    EXPECT_FALSE(ColorTables::toolCrossColor().isValid());
}

} // namespace
