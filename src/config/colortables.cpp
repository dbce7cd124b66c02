/*
 * Stores the colours of path segments, axes and a few single items in one static object, and maps
 * style keys onto its entries. The getters return copies, so a later style change does not alter a
 * colour already fetched. setColorByStyleKey resolves a key and calls the ordinary setters, so
 * writes by key and by index end in the same entries. The indexed accessors go straight to the
 * array, which makes a valid index the caller's duty. styleKeys returns the keys in a list written
 * out separately from the lookup tables, so both change together.
 */
#include "config/colortables.h"

#include <QStringList>
#include <array>

namespace ColorTables {

namespace {

// Indexes of the segment types that style keys name.
constexpr int kSegEmpty = 0;
constexpr int kSegTraverse = 1;
constexpr int kSegFeed = 2;
constexpr int kSegArc = 3;
constexpr int kSegBlend = 4;
// The numbers are not contiguous: types without a constant here, such as 5 to 9, have an entry but
// no style key, and are set only through setSegmentTypeColor.
constexpr int kSegRotate = 10;
constexpr int kSegFreeArc = 13;
constexpr int kSegThread = 14;
constexpr int kSegSyncOutOn = 19;
constexpr int kSegSyncOutOff = 20;

// Entries without an initialiser start as invalid colours. Both the first use and resetToDefaults
// take their values from here, so defaults are changed in this one place.
struct Tables
{
    std::array<QColor, SegmentColorCount> segments;
    std::array<QColor, AxisColorCount> axes;
    std::array<QColor, AxisColorCount> workOffsetAxes;
    std::array<QColor, AxisColorCount> gcodeAxes;
    QColor axesLetters;
    QColor background{QColor::fromRgba(DefaultPathViewBackground)};
    QColor toolLength;
    QColor toolCross;
    QColor tangentialTool;
    QColor softLimit;
};

// A function-local static is created once, at the first call, and C++ guards that creation between
// threads; the reads and writes that follow have no such guard.
Tables &tables()
{
    static Tables t;
    return t;
}

// Indexed by axis: entry 0 belongs to element 0 of the three axis arrays. Reordering it would send
// "axis_X" to another axis.
const char *const kAxisSuffix[AxisColorCount] = {"X", "Y", "Z"};

} // namespace

QColor segmentTypeColor(int segmentType)
{
    // The index must be 0 to 39; a negative one would become a very large size_t in the cast.
    return tables().segments[size_t(segmentType)];
}

void setSegmentTypeColor(int segmentType, const QColor &color)
{
    tables().segments[size_t(segmentType)] = color;
}

QColor axisColor(int axis)
{
    // The axis must be 0 to 2, here and in the other axis accessors below.
    return tables().axes[size_t(axis)];
}

void setAxisColor(int axis, const QColor &color)
{
    tables().axes[size_t(axis)] = color;
}

QColor workOffsetAxisColor(int axis)
{
    return tables().workOffsetAxes[size_t(axis)];
}

void setWorkOffsetAxisColor(int axis, const QColor &color)
{
    tables().workOffsetAxes[size_t(axis)] = color;
}

QColor gcodeAxisColor(int axis)
{
    return tables().gcodeAxes[size_t(axis)];
}

void setGCodeAxisColor(int axis, const QColor &color)
{
    tables().gcodeAxes[size_t(axis)] = color;
}

QColor axesLettersColor()
{
    return tables().axesLetters;
}

void setAxesLettersColor(const QColor &color)
{
    tables().axesLetters = color;
}

QColor pathViewBackgroundColor()
{
    return tables().background;
}

void setPathViewBackgroundColor(const QColor &color)
{
    tables().background = color;
}

QColor toolLengthColor()
{
    return tables().toolLength;
}

void setToolLengthColor(const QColor &color)
{
    tables().toolLength = color;
}

QColor toolCrossColor()
{
    return tables().toolCross;
}

void setToolCrossColor(const QColor &color)
{
    tables().toolCross = color;
}

QColor tangentialToolColor()
{
    return tables().tangentialTool;
}

void setTangentialToolColor(const QColor &color)
{
    tables().tangentialTool = color;
}

QColor softLimitColor()
{
    return tables().softLimit;
}

void setSoftLimitColor(const QColor &color)
{
    tables().softLimit = color;
}

// Finds the key by linear search in three steps: segments, axes, single colours. The indexes
// passed on come from the constants above or the loop, so they stay within the tables whatever the
// key is. For example, "gcode_axis_Z" fails every segment key, then matches at axis 2 and sets
// gcodeAxes[2].
bool setColorByStyleKey(const QString &key, const QColor &color)
{
    static const struct
    {
        const char *key;
        int first;
        // The -1 works as a marker because entry numbers start at 0, so the test below is for 0 or
        // more.
        int second; // -1: one entry only
    } kSegmentKeys[] = {
            {"segment_empty", kSegEmpty, -1},
            {"segment_G0", kSegTraverse, -1},
            {"segment_G1", kSegFeed, -1},
            {"segment_G2_G3", kSegArc, -1},
            {"segment_connect", kSegBlend, -1},
            {"segment_rotate", kSegRotate, -1},
            {"segment_optymalisation", kSegFreeArc, -1},
            {"segment_G32", kSegThread, -1},
            {"segment_synch_io", kSegSyncOutOn, kSegSyncOutOff},
    };
    for (const auto &k : kSegmentKeys) {
        if (key == QLatin1String(k.key)) {
            setSegmentTypeColor(k.first, color);
            if (k.second >= 0)
                setSegmentTypeColor(k.second, color);
            return true;
        }
    }
    for (int axis = 0; axis < AxisColorCount; ++axis) {
        const QLatin1String suffix(kAxisSuffix[axis]);
        // Comparison is exact and case-sensitive, so "axis_x" is not found.
        if (key == QLatin1String("axis_") + suffix) {
            setAxisColor(axis, color);
            return true;
        }
        if (key == QLatin1String("wo_axis_") + suffix) {
            setWorkOffsetAxisColor(axis, color);
            return true;
        }
        if (key == QLatin1String("gcode_axis_") + suffix) {
            setGCodeAxisColor(axis, color);
            return true;
        }
    }
    // The setters all have the same signature, which lets a plain function pointer stand for each;
    // captures or state are not needed.
    static const struct
    {
        const char *key;
        void (*set)(const QColor &);
    } kSingleKeys[] = {
            {"axes_letters", setAxesLettersColor},
            {"path_view_background", setPathViewBackgroundColor},
            {"tool_length_visualisation", setToolLengthColor},
            {"tool_cross", setToolCrossColor},
            {"tangential_tool", setTangentialToolColor},
            {"soft_limit", setSoftLimitColor},
    };
    for (const auto &k : kSingleKeys) {
        if (key == QLatin1String(k.key)) {
            k.set(color);
            return true;
        }
    }
    // Reached only when no table matched, so no setter has run.
    return false;
}

// The order is segments, then the axis keys by prefix, then single colours: "axis_X" is at
// position 9, "wo_axis_X" at 12 and "axes_letters" at 18.
QStringList styleKeys()
{
    QStringList keys{QStringLiteral("segment_empty"),
                     QStringLiteral("segment_G0"),
                     QStringLiteral("segment_G1"),
                     QStringLiteral("segment_G2_G3"),
                     QStringLiteral("segment_connect"),
                     QStringLiteral("segment_rotate"),
                     QStringLiteral("segment_optymalisation"),
                     QStringLiteral("segment_G32"),
                     QStringLiteral("segment_synch_io")};
    for (const char *prefix : {"axis_", "wo_axis_", "gcode_axis_"}) {
        for (const char *suffix : kAxisSuffix)
            keys << QLatin1String(prefix) + QLatin1String(suffix);
    }
    keys << QStringLiteral("axes_letters") << QStringLiteral("path_view_background")
         << QStringLiteral("tool_length_visualisation") << QStringLiteral("tool_cross")
         << QStringLiteral("tangential_tool") << QStringLiteral("soft_limit");
    return keys;
}

void resetToDefaults()
{
    // Replaces all entries at once, so colours from the previous style do not linger where the
    // next one names no value.
    tables() = Tables();
}

} // namespace ColorTables
