#pragma once

#include <QColor>
#include <QStringList>

// The program-wide colours of the tool-path views, the planner tester's chart and the G-code
// highlighters: one table, which the screen's colour carriers fill from its style sheets (each
// set-up, by role name) and every view reads. GUI thread only. Before the first screen set-up no
// entry holds a valid colour except the background ("#2D2D41"); an invalid colour means "not
// set by the style".
namespace colorpalettes {

inline constexpr int kSegmentTypeCount = 40; // one per path segment type value
inline constexpr int kAxisCount = 3;         // X, Y, Z

// The path view background before any style sets it.
inline constexpr QRgb kDefaultPathViewBackground = 0xFF2D2D41;

// Indexed by path segment type (0 to 39); other indexes are ignored (set) or invalid (get).
void setSegmentTypeColor(int segmentType, const QColor &color);
QColor segmentTypeColor(int segmentType);
// Indexed by axis 0 to 2 (X, Y, Z); the same rule for other indexes.
void setAxisColor(int axis, const QColor &color);
QColor axisColor(int axis);
void setWorkOffsetAxisColor(int axis, const QColor &color);
QColor workOffsetAxisColor(int axis);
void setGCodeAxisColor(int axis, const QColor &color);
QColor gCodeAxisColor(int axis);
void setAxesLettersColor(const QColor &color);
QColor axesLettersColor();
void setPathViewBackgroundColor(const QColor &color);
QColor pathViewBackgroundColor();
void setToolLengthColor(const QColor &color);
QColor toolLengthColor();
void setToolCrossColor(const QColor &color);
QColor toolCrossColor();
void setTangentialToolColor(const QColor &color);
QColor tangentialToolColor();
void setSoftLimitColor(const QColor &color);
QColor softLimitColor();

// Sets the entry (or entries) a colour role of the screens names: "segment_G1", "axis_X",
// "path_view_background" and so on ("segment_synch_io" both synchronised-output types). Returns
// false, changing nothing, for a name that is no role (exact, case-sensitive comparison).
bool setColorByRole(const QString &role, const QColor &color);

// Every role name, in a fixed order.
QStringList roleNames();

// Puts every entry back to its start-up value (all invalid, background #2D2D41).
void resetToDefaults();

} // namespace colorpalettes
