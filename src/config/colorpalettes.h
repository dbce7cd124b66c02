#pragma once

#include <QColor>

// The program-wide colours of the tool-path views and the G-code highlighters. The screen's
// style sheets decide them (through the screen's colour carriers); the views read them. GUI
// thread only. Before the first screen set-up no entry holds a valid colour except the
// background ("#2D2D41").
namespace colorpalettes {

inline constexpr int kSegmentTypeCount = 40;

// Indexed by path segment type (0 to 39); other indexes are ignored (set) or invalid (get).
void setSegmentTypeColor(int segmentType, const QColor &color);
QColor segmentTypeColor(int segmentType);
// Indexed by axis 0 to 2 (X, Y, Z).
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

} // namespace colorpalettes
