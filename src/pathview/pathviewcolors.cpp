/*
 * Turns colours into shader values, with rgb passing through orBlack so that invalid ones come out
 * as zeros.
 */
#include "pathview/pathviewcolors.h"

namespace pathviewcolors {

QColor orBlack(const QColor &color)
{
    return color.isValid() ? color : QColor(Qt::black);
}

QVector3D rgb(const QColor &color)
{
    const QColor k = orBlack(color);
    return QVector3D(float(k.redF()), float(k.greenF()), float(k.blueF()));
}

} // namespace pathviewcolors
