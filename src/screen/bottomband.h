#pragma once

#include <QColor>
#include <QJsonValue>
#include <QLinearGradient>

// What the LED and progress tool buttons share: the band along the bottom edge of the button and
// the way a colour key is kept in a widget's store.
namespace bottomband {

// Height of the band in pixels.
constexpr int kHeight = 8;

// The dim colour at the band's edges: the colour's hue, half its saturation, 0.35 of its value
// (each truncated), alpha 10. An achromatic colour stays achromatic.
QColor dimColor(const QColor &color);
// Vertical gradient over the bottom kHeight rows of a widget of the given height: dim, colour,
// dim.
QLinearGradient gradient(const QColor &color, int widgetHeight);

// The stored form of a colour: its opaque RGB value 0xFFRRGGBB as a signed 32-bit number.
int colorToJson(const QColor &color);
// The colour a stored number names: its low 24 bits, opaque.
QColor colorFromJson(const QJsonValue &value);

} // namespace bottomband
