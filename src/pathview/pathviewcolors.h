#pragma once

#include <QColor>
#include <QVector3D>

// The program-wide colours of the tool-path views, set by the screens' colour roles and read by
// every view. GUI thread only. An entry no screen has set is an invalid colour, which reads as
// black; the background starts as "#2D2D41".
namespace pathviewcolors {

constexpr int segmentColorCount = 40;

QColor segmentTypeColor(int type);
void setSegmentTypeColor(int type, const QColor &color);
QColor axisColor(int axis);
void setAxisColor(int axis, const QColor &color);
QColor woAxisColor(int axis);
void setWoAxisColor(int axis, const QColor &color);
QColor backgroundColor();
void setBackgroundColor(const QColor &color);
QColor letterColor();
void setLetterColor(const QColor &color);
QColor softLimitColor();
void setSoftLimitColor(const QColor &color);
QColor toolColor();
void setToolColor(const QColor &color);
QColor tangentialColor();
void setTangentialColor(const QColor &color);
QColor toolLengthColor();
void setToolLengthColor(const QColor &color);

// Reads an invalid colour as opaque black, so a never-set colour draws as black.
QColor orBlack(const QColor &color);
// A colour as the shaders take it: red, green and blue from 0 to 1, through orBlack.
QVector3D rgb(const QColor &color);

} // namespace pathviewcolors
