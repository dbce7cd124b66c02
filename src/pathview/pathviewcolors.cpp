#include "pathview/pathviewcolors.h"

#include <array>

namespace pathviewcolors {
namespace {

struct Table
{
    std::array<QColor, segmentColorCount> segments;
    std::array<QColor, 3> axes;
    std::array<QColor, 3> woAxes;
    QColor background{QStringLiteral("#2D2D41")};
    QColor letters;
    QColor softLimit;
    QColor tool;
    QColor tangential;
    QColor toolLength;
};

Table &table()
{
    static Table t;
    return t;
}

bool axisIndexOk(int axis)
{
    return axis >= 0 && axis < 3;
}

} // namespace

QColor orBlack(const QColor &color)
{
    return color.isValid() ? color : QColor(Qt::black);
}

QVector3D rgb(const QColor &color)
{
    const QColor k = orBlack(color);
    return QVector3D(float(k.redF()), float(k.greenF()), float(k.blueF()));
}

QColor segmentTypeColor(int type)
{
    if (type < 0 || type >= segmentColorCount)
        return QColor();
    return table().segments[size_t(type)];
}

void setSegmentTypeColor(int type, const QColor &color)
{
    if (type >= 0 && type < segmentColorCount)
        table().segments[size_t(type)] = color;
}

QColor axisColor(int axis)
{
    return axisIndexOk(axis) ? table().axes[size_t(axis)] : QColor();
}

void setAxisColor(int axis, const QColor &color)
{
    if (axisIndexOk(axis))
        table().axes[size_t(axis)] = color;
}

QColor woAxisColor(int axis)
{
    return axisIndexOk(axis) ? table().woAxes[size_t(axis)] : QColor();
}

void setWoAxisColor(int axis, const QColor &color)
{
    if (axisIndexOk(axis))
        table().woAxes[size_t(axis)] = color;
}

QColor backgroundColor()
{
    return table().background;
}
void setBackgroundColor(const QColor &color)
{
    table().background = color;
}
QColor letterColor()
{
    return table().letters;
}
void setLetterColor(const QColor &color)
{
    table().letters = color;
}
QColor softLimitColor()
{
    return table().softLimit;
}
void setSoftLimitColor(const QColor &color)
{
    table().softLimit = color;
}
QColor toolColor()
{
    return table().tool;
}
void setToolColor(const QColor &color)
{
    table().tool = color;
}
QColor tangentialColor()
{
    return table().tangential;
}
void setTangentialColor(const QColor &color)
{
    table().tangential = color;
}
QColor toolLengthColor()
{
    return table().toolLength;
}
void setToolLengthColor(const QColor &color)
{
    table().toolLength = color;
}

} // namespace pathviewcolors
