/*
 * Keeps one process-wide table of colours that callers write and read by index, through an
 * accessor for a single colour, or by text name. The functions reach the same table through
 * palettes(), so a colour stored by name is what the matching getter returns next. Setters and
 * getters that take an index check its range first. setColorByRole turns a name into calls of
 * those setters, and roleNames lists the names it accepts; the two hold separate lists, so a new
 * role has to be entered in both. Nothing here takes a lock.
 */
#include "config/colorpalettes.h"

#include <array>

namespace colorpalettes {
namespace {

// Segment types as the path segments number them.
constexpr int kPaletteSegEmpty = 0;
constexpr int kPaletteSegTraverse = 1;
constexpr int kPaletteSegFeed = 2;
constexpr int kPaletteSegArc = 3;
constexpr int kPaletteSegBlend = 4;
constexpr int kPaletteSegRotate = 10;
constexpr int kPaletteSegFreeArc = 13;
constexpr int kPaletteSegThread = 14;
// Types 19 and 20 share the role "segment_synch_io", so a style cannot colour them apart;
// setSegmentTypeColor can.
constexpr int kPaletteSegSyncOutOn = 19;
constexpr int kPaletteSegSyncOutOff = 20;

// A default-constructed QColor is invalid, so a fresh object has no colour set but the background.
// resetToDefaults builds on this: a new field with another start-up value needs its initialiser
// here.
struct Palettes
{
    std::array<QColor, kSegmentTypeCount> segments;
    std::array<QColor, kAxisCount> axes;
    std::array<QColor, kAxisCount> workOffsetAxes;
    std::array<QColor, kAxisCount> gCodeAxes;
    QColor axesLetters;
    // fromRgba keeps the alpha byte of the constant (FF, opaque), which the plain QColor(QRgb)
    // constructor would ignore.
    QColor background{QColor::fromRgba(kDefaultPathViewBackground)};
    QColor toolLength;
    QColor toolCross;
    QColor tangentialTool;
    QColor softLimit;
};

// The table is built on the first call, so colours can be set even while other static objects are
// still being constructed.
Palettes &palettes()
{
    static Palettes p;
    return p;
}

bool isAxisIndex(int axis)
{
    return axis >= 0 && axis < kAxisCount;
}

// A suffix's position is the axis index that setColorByRole writes to ("Y" is 1), so the order
// must not change; roleNames builds its names from the same array.
const char *const kPaletteAxisSuffix[kAxisCount] = {"X", "Y", "Z"};

} // namespace

void setSegmentTypeColor(int segmentType, const QColor &color)
{
    // The test has to come before the cast: -1 turned into size_t is a huge index, and operator[]
    // of std::array is not required to check it.
    if (segmentType >= 0 && segmentType < kSegmentTypeCount)
        palettes().segments[size_t(segmentType)] = color;
}

QColor segmentTypeColor(int segmentType)
{
    // An index out of range gives the same invalid colour as an entry that was never set, so the
    // caller cannot tell the two apart.
    return segmentType >= 0 && segmentType < kSegmentTypeCount ? palettes().segments[size_t(segmentType)] : QColor();
}

void setAxisColor(int axis, const QColor &color)
{
    if (isAxisIndex(axis))
        palettes().axes[size_t(axis)] = color;
}

QColor axisColor(int axis)
{
    return isAxisIndex(axis) ? palettes().axes[size_t(axis)] : QColor();
}

void setWorkOffsetAxisColor(int axis, const QColor &color)
{
    if (isAxisIndex(axis))
        palettes().workOffsetAxes[size_t(axis)] = color;
}

QColor workOffsetAxisColor(int axis)
{
    return isAxisIndex(axis) ? palettes().workOffsetAxes[size_t(axis)] : QColor();
}

void setGCodeAxisColor(int axis, const QColor &color)
{
    if (isAxisIndex(axis))
        palettes().gCodeAxes[size_t(axis)] = color;
}

QColor gCodeAxisColor(int axis)
{
    return isAxisIndex(axis) ? palettes().gCodeAxes[size_t(axis)] : QColor();
}

void setAxesLettersColor(const QColor &color)
{
    palettes().axesLetters = color;
}

QColor axesLettersColor()
{
    return palettes().axesLetters;
}

void setPathViewBackgroundColor(const QColor &color)
{
    palettes().background = color;
}

QColor pathViewBackgroundColor()
{
    return palettes().background;
}

void setToolLengthColor(const QColor &color)
{
    palettes().toolLength = color;
}

QColor toolLengthColor()
{
    return palettes().toolLength;
}

void setToolCrossColor(const QColor &color)
{
    palettes().toolCross = color;
}

QColor toolCrossColor()
{
    return palettes().toolCross;
}

void setTangentialToolColor(const QColor &color)
{
    palettes().tangentialTool = color;
}

QColor tangentialToolColor()
{
    return palettes().tangentialTool;
}

void setSoftLimitColor(const QColor &color)
{
    palettes().softLimit = color;
}

QColor softLimitColor()
{
    return palettes().softLimit;
}

// Looks through the segment roles, then the axis roles, then the single colours, and returns at
// the first match. The colour itself is not checked, so an invalid one is stored and unsets the
// entry.
bool setColorByRole(const QString &role, const QColor &color)
{
    static const struct
    {
        const char *role;
        int first;
        int second; // -1: one entry only
    } kSegmentRoles[] = {
            {"segment_empty", kPaletteSegEmpty, -1},
            {"segment_G0", kPaletteSegTraverse, -1},
            {"segment_G1", kPaletteSegFeed, -1},
            {"segment_G2_G3", kPaletteSegArc, -1},
            {"segment_connect", kPaletteSegBlend, -1},
            {"segment_rotate", kPaletteSegRotate, -1},
            {"segment_optymalisation", kPaletteSegFreeArc, -1},
            {"segment_G32", kPaletteSegThread, -1},
            {"segment_synch_io", kPaletteSegSyncOutOn, kPaletteSegSyncOutOff},
    };
    for (const auto &k : kSegmentRoles) {
        if (role == QLatin1String(k.role)) {
            setSegmentTypeColor(k.first, color);
            // Only "segment_synch_io" has a second entry: it writes type 19 above and type 20
            // here.
            if (k.second >= 0)
                setSegmentTypeColor(k.second, color);
            return true;
        }
    }
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const QLatin1String suffix(kPaletteAxisSuffix[axis]);
        // The whole name is compared, so "axis_X" does not match "wo_axis_X" and the order of
        // these three tests is free. "wo_axis_Y" passes axis 0 and matches at axis 1.
        if (role == QLatin1String("axis_") + suffix) {
            setAxisColor(axis, color);
            return true;
        }
        if (role == QLatin1String("wo_axis_") + suffix) {
            setWorkOffsetAxisColor(axis, color);
            return true;
        }
        if (role == QLatin1String("gcode_axis_") + suffix) {
            setGCodeAxisColor(axis, color);
            return true;
        }
    }
    // Pairs a role with its setter; a further single colour needs a row here and its name in
    // roleNames.
    static const struct
    {
        const char *role;
        void (*set)(const QColor &);
    } kSingleRoles[] = {
            {"axes_letters", setAxesLettersColor},
            {"path_view_background", setPathViewBackgroundColor},
            {"tool_length_visualisation", setToolLengthColor},
            {"tool_cross", setToolCrossColor},
            {"tangential_tool", setTangentialToolColor},
            {"soft_limit", setSoftLimitColor},
    };
    for (const auto &k : kSingleRoles) {
        if (role == QLatin1String(k.role)) {
            k.set(color);
            return true;
        }
    }
    return false;
}

// Gives 24 names: 9 for segments, 9 for axes and 6 for single colours. The axis names are grouped
// by prefix, so "axis_X", "axis_Y" and "axis_Z" come before "wo_axis_X".
QStringList roleNames()
{
    QStringList roles{QStringLiteral("segment_empty"),
                      QStringLiteral("segment_G0"),
                      QStringLiteral("segment_G1"),
                      QStringLiteral("segment_G2_G3"),
                      QStringLiteral("segment_connect"),
                      QStringLiteral("segment_rotate"),
                      QStringLiteral("segment_optymalisation"),
                      QStringLiteral("segment_G32"),
                      QStringLiteral("segment_synch_io")};
    for (const char *prefix : {"axis_", "wo_axis_", "gcode_axis_"}) {
        for (const char *suffix : kPaletteAxisSuffix)
            roles << QLatin1String(prefix) + QLatin1String(suffix);
    }
    roles << QStringLiteral("axes_letters") << QStringLiteral("path_view_background")
          << QStringLiteral("tool_length_visualisation") << QStringLiteral("tool_cross")
          << QStringLiteral("tangential_tool") << QStringLiteral("soft_limit");
    return roles;
}

void resetToDefaults()
{
    // Assigns over the existing object, so references handed out by palettes() stay valid.
    palettes() = Palettes();
}

} // namespace colorpalettes
