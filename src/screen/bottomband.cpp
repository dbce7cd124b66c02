#include "screen/bottomband.h"

namespace bottomband {

QColor dimColor(const QColor &color)
{
    int h = 0, s = 0, v = 0;
    color.getHsv(&h, &s, &v);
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

int colorToJson(const QColor &color)
{
    return static_cast<int>(0xFF000000u | (color.rgb() & 0xFFFFFFu));
}

QColor colorFromJson(const QJsonValue &value)
{
    const auto v = static_cast<quint32>(value.toInt(0));
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (v & 0xFFFFFFu)));
}

} // namespace bottomband
