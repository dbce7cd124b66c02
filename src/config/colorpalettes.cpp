#include "config/colorpalettes.h"

namespace colorpalettes {
namespace {

struct Palettes
{
    QColor segments[kSegmentTypeCount];
    QColor axes[3];
    QColor workOffsetAxes[3];
    QColor gCodeAxes[3];
    QColor axesLetters;
    QColor background{QStringLiteral("#2D2D41")};
    QColor toolLength;
    QColor toolCross;
    QColor tangentialTool;
    QColor softLimit;
};

Palettes &palettes()
{
    static Palettes p;
    return p;
}

bool axisIndex(int axis)
{
    return axis >= 0 && axis < 3;
}

} // namespace

void setSegmentTypeColor(int segmentType, const QColor &color)
{
    if (segmentType >= 0 && segmentType < kSegmentTypeCount)
        palettes().segments[segmentType] = color;
}

QColor segmentTypeColor(int segmentType)
{
    return segmentType >= 0 && segmentType < kSegmentTypeCount ? palettes().segments[segmentType] : QColor();
}

void setAxisColor(int axis, const QColor &color)
{
    if (axisIndex(axis))
        palettes().axes[axis] = color;
}

QColor axisColor(int axis)
{
    return axisIndex(axis) ? palettes().axes[axis] : QColor();
}

void setWorkOffsetAxisColor(int axis, const QColor &color)
{
    if (axisIndex(axis))
        palettes().workOffsetAxes[axis] = color;
}

QColor workOffsetAxisColor(int axis)
{
    return axisIndex(axis) ? palettes().workOffsetAxes[axis] : QColor();
}

void setGCodeAxisColor(int axis, const QColor &color)
{
    if (axisIndex(axis))
        palettes().gCodeAxes[axis] = color;
}

QColor gCodeAxisColor(int axis)
{
    return axisIndex(axis) ? palettes().gCodeAxes[axis] : QColor();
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

} // namespace colorpalettes
