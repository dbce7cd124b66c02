/*
 * Computes the button band's dim colour and its gradient.
 */
#include "screen/bottomband.h"

namespace bottomband {

QColor dimColor(const QColor &color)
{
    int h = 0, s = 0, v = 0;
    color.getHsv(&h, &s, &v);
    // Pure red (0, 255, 255) becomes saturation 127 and value 89; grey keeps hue -1, which fromHsv
    // accepts.
    return QColor::fromHsv(h, static_cast<int>(s * 0.5), static_cast<int>(v * 0.35), 10);
}

QLinearGradient gradient(const QColor &color, int widgetHeight)
{
    QLinearGradient g(0, widgetHeight - kHeight, 0, widgetHeight);
    const QColor dim = dimColor(color);
    g.setColorAt(0, dim);
    g.setColorAt(0.5, color);
    g.setColorAt(1, dim);
    return g;
}

} // namespace bottomband
