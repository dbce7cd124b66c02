#pragma once

#include <QColor>
#include <QString>

// Process-wide colours of the tool-path views and of the axis words in the G-code editor. They
// come from the current screen's style: the screen layer writes them (setColorByStyleKey) each
// time a style is applied; the path views and the G-code highlighter read them. An invalid colour
// means "not set by the style" and its components read as opaque black.
//
// The tables have no lock: they are written in the GUI thread, and a reader in another thread
// accepts a colour that may be one style change old. The accessors do not check indexes; callers
// keep them within the table (0..SegmentColorCount-1, 0..AxisColorCount-1).
namespace ColorTables {

constexpr int SegmentColorCount = 40; // one per path segment type value
constexpr int AxisColorCount = 3;     // X, Y, Z

// The path view background before any style sets it.
constexpr QRgb DefaultPathViewBackground = 0xFF2D2D41;

QColor segmentTypeColor(int segmentType);
void setSegmentTypeColor(int segmentType, const QColor &color);
QColor axisColor(int axis);
void setAxisColor(int axis, const QColor &color);
QColor workOffsetAxisColor(int axis);
void setWorkOffsetAxisColor(int axis, const QColor &color);
QColor gcodeAxisColor(int axis);
void setGCodeAxisColor(int axis, const QColor &color);

QColor axesLettersColor();
void setAxesLettersColor(const QColor &color);
QColor pathViewBackgroundColor();
void setPathViewBackgroundColor(const QColor &color);
QColor toolLengthColor();
void setToolLengthColor(const QColor &color);
QColor toolCrossColor();
void setToolCrossColor(const QColor &color);
QColor tangentialToolColor();
void setTangentialToolColor(const QColor &color);
QColor softLimitColor();
void setSoftLimitColor(const QColor &color);

// Sets the entry (or entries) a style key names: "segment_G1", "axis_X", "path_view_background"
// and so on. Returns false, changing nothing, for a key that names no entry.
bool setColorByStyleKey(const QString &key, const QColor &color);

// Every style key the tables know, in a fixed order (for the screen layer's style reader).
QStringList styleKeys();

// Puts every table back to its start-up value (all invalid, background #2D2D41).
void resetToDefaults();

} // namespace ColorTables
