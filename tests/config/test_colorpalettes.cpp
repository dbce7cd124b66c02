/*
 * Checks that setting a colour by role name changes the palette entry its getter returns and
 * leaves the rest alone. The palettes are set and read with no object in between, so a colour set
 * in one test would still be there in the next; the fixture restores the defaults around each
 * test. Two tests compare snapshots of the whole palette taken before and after a call, which also
 * catches a write to the wrong entry. The role that sets two entries, refused names and repeated
 * setting have tests of their own.
 */
#include "config/colorpalettes.h"

#include <gtest/gtest.h>

namespace {

class ColorPalettesTest : public ::testing::Test
{
protected:
    // Tests that count set or changed entries need this start, where the background alone holds a
    // colour.
    void SetUp() override { colorpalettes::resetToDefaults(); }
    // Resetting on the way out too keeps the last colours from reaching other tests run in the
    // same process.
    void TearDown() override { colorpalettes::resetToDefaults(); }

    // Every entry of every table, in a fixed order, as ARGB with a flag for validity.
    static QList<QPair<bool, QRgb>> everyEntry()
    {
        // The order must be the same on each call, since callers compare two results index by
        // index. A getter missing from this walk would let a stray write to its entry go
        // unnoticed.
        QList<QPair<bool, QRgb>> all;
        const auto add = [&all](const QColor &c) {
            // rgba() alone can't tell an unset colour from opaque black, as both give 0xFF000000.
            // With the flag, setting an entry to black still counts as a change.
            all.append({c.isValid(), c.rgba()});
        };
        for (int i = 0; i < colorpalettes::kSegmentTypeCount; ++i)
            add(colorpalettes::segmentTypeColor(i));
        // The three axis tables share one count and are interleaved: axis 0 of each, then axis 1
        // of each.
        for (int i = 0; i < colorpalettes::kAxisCount; ++i) {
            add(colorpalettes::axisColor(i));
            add(colorpalettes::workOffsetAxisColor(i));
            add(colorpalettes::gCodeAxisColor(i));
        }
        for (const QColor &c : {colorpalettes::axesLettersColor(), colorpalettes::pathViewBackgroundColor(),
                                colorpalettes::toolLengthColor(), colorpalettes::toolCrossColor(),
                                colorpalettes::tangentialToolColor(), colorpalettes::softLimitColor()})
            add(c);
        return all;
    }
};

TEST_F(ColorPalettesTest, BeforeAnyStyleOnlyTheBackgroundIsSet)
{
    EXPECT_EQ(colorpalettes::pathViewBackgroundColor(), QColor(QStringLiteral("#2D2D41")));
    const QList<QPair<bool, QRgb>> all = everyEntry();
    int valid = 0;
    for (const auto &entry : all) {
        if (entry.first)
            ++valid;
        else
            EXPECT_EQ(entry.second, qRgba(0, 0, 0, 255)); // an unset colour reads as opaque black
    }
    // The one valid entry is the background checked above; a second default colour would make this
    // 2.
    EXPECT_EQ(valid, 1);
}

// Each role name reaches its own entry and no other.
TEST_F(ColorPalettesTest, EveryRoleSetsItsEntry)
{
    // Pairs a role name with the getter that must show its colour. The numbers passed to
    // segmentTypeColor() fix which index a role writes, so renumbering the segment types breaks
    // these rows. segment_synch_io is left out because it changes two entries and the loop below
    // demands exactly one.
    const struct
    {
        const char *key;
        std::function<QColor()> read;
    } cases[] = {
            {"segment_empty",
             [] {
                 return colorpalettes::segmentTypeColor(0);
             }},
            {"segment_G0",
             [] {
                 return colorpalettes::segmentTypeColor(1);
             }},
            {"segment_G1",
             [] {
                 return colorpalettes::segmentTypeColor(2);
             }},
            {"segment_G2_G3",
             [] {
                 return colorpalettes::segmentTypeColor(3);
             }},
            {"segment_connect",
             [] {
                 return colorpalettes::segmentTypeColor(4);
             }},
            {"segment_rotate",
             [] {
                 return colorpalettes::segmentTypeColor(10);
             }},
            {"segment_optymalisation",
             [] {
                 return colorpalettes::segmentTypeColor(13);
             }},
            {"segment_G32",
             [] {
                 return colorpalettes::segmentTypeColor(14);
             }},
            {"axis_X",
             [] {
                 return colorpalettes::axisColor(0);
             }},
            {"axis_Y",
             [] {
                 return colorpalettes::axisColor(1);
             }},
            {"axis_Z",
             [] {
                 return colorpalettes::axisColor(2);
             }},
            {"wo_axis_X",
             [] {
                 return colorpalettes::workOffsetAxisColor(0);
             }},
            {"wo_axis_Y",
             [] {
                 return colorpalettes::workOffsetAxisColor(1);
             }},
            {"wo_axis_Z",
             [] {
                 return colorpalettes::workOffsetAxisColor(2);
             }},
            {"gcode_axis_X",
             [] {
                 return colorpalettes::gCodeAxisColor(0);
             }},
            {"gcode_axis_Y",
             [] {
                 return colorpalettes::gCodeAxisColor(1);
             }},
            {"gcode_axis_Z",
             [] {
                 return colorpalettes::gCodeAxisColor(2);
             }},
            {"axes_letters",
             [] {
                 return colorpalettes::axesLettersColor();
             }},
            {"path_view_background",
             [] {
                 return colorpalettes::pathViewBackgroundColor();
             }},
            {"tool_length_visualisation",
             [] {
                 return colorpalettes::toolLengthColor();
             }},
            {"tool_cross",
             [] {
                 return colorpalettes::toolCrossColor();
             }},
            {"tangential_tool",
             [] {
                 return colorpalettes::tangentialToolColor();
             }},
            {"soft_limit",
             [] {
                 return colorpalettes::softLimitColor();
             }},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Without this, the colours of earlier rows would pile up and a row would depend on those
        // before it.
        colorpalettes::resetToDefaults();
        const QList<QPair<bool, QRgb>> before = everyEntry();
        // The red part runs from 10 to 32 over the 23 rows, so no two rows use the same colour.
        const QColor colour(10 + n, 20, 30);
        ++n;
        // A refused name ends the whole test here, as the checks after it would only repeat the
        // failure.
        ASSERT_TRUE(colorpalettes::setColorByRole(QLatin1String(c.key), colour)) << c.key;
        EXPECT_EQ(c.read(), colour) << c.key;
        const QList<QPair<bool, QRgb>> after = everyEntry();
        int changed = 0;
        // Both snapshots come from the same walk, so they have equal length and index i is the
        // same entry in each.
        for (int i = 0; i < before.size(); ++i)
            changed += before.at(i) != after.at(i) ? 1 : 0;
        // Exactly one works because each new colour differs from the default: an unset entry turns
        // valid, and the background goes from (45, 45, 65) to (28, 20, 30).
        EXPECT_EQ(changed, 1) << c.key;
        EXPECT_TRUE(colorpalettes::roleNames().contains(QLatin1String(c.key))) << c.key;
    }
    // 23 rows plus one make 24, so a new role name fails here until it gets a row.
    EXPECT_EQ(colorpalettes::roleNames().size(), int(std::size(cases)) + 1); // and segment_synch_io
}

TEST_F(ColorPalettesTest, SyncOutRoleSetsBothSyncSegments)
{
    const QColor colour(1, 2, 3);
    ASSERT_TRUE(colorpalettes::setColorByRole(QStringLiteral("segment_synch_io"), colour));
    EXPECT_EQ(colorpalettes::segmentTypeColor(19), colour);
    EXPECT_EQ(colorpalettes::segmentTypeColor(20), colour);
    // Indices 18 and 21 lie on either side of the pair and must stay unset, which shows that the
    // role writes no wider range.
    EXPECT_FALSE(colorpalettes::segmentTypeColor(18).isValid());
    EXPECT_FALSE(colorpalettes::segmentTypeColor(21).isValid());
}

TEST_F(ColorPalettesTest, UnknownRolesChangeNothing)
{
    // One entry is set beforehand, so the snapshot holds a colour of its own besides the default;
    // a refused green must not replace this red.
    colorpalettes::setColorByRole(QStringLiteral("axis_X"), Qt::red);
    const QList<QPair<bool, QRgb>> before = everyEntry();
    // Near misses of real names: other case, a trailing blank, a bare prefix. They pass only if
    // names are matched exactly and whole.
    for (const char *key : {"segment_G5", "axis_A", "AXIS_X", "", "path_view_background ", "segment"})
        EXPECT_FALSE(colorpalettes::setColorByRole(QLatin1String(key), Qt::green)) << key;
    EXPECT_EQ(everyEntry(), before);
}

TEST_F(ColorPalettesTest, LaterStyleOverwritesOnlyItsRoles)
{
    colorpalettes::setColorByRole(QStringLiteral("segment_G1"), Qt::red);
    colorpalettes::setColorByRole(QStringLiteral("tool_cross"), Qt::blue);
    // A second style that names only the feed colour.
    colorpalettes::setColorByRole(QStringLiteral("segment_G1"), Qt::yellow);
    // The second call for a role wins, while tool_cross, not named again, keeps its blue.
    EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(Qt::yellow));
    EXPECT_EQ(colorpalettes::toolCrossColor(), QColor(Qt::blue));
    // A colour can be set back to "not set".
    colorpalettes::setColorByRole(QStringLiteral("tool_cross"), QColor());
    EXPECT_FALSE(colorpalettes::toolCrossColor().isValid());
}

} // namespace
