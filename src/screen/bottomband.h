#pragma once

#include <QColor>
#include <QLinearGradient>

// What the LED and progress tool buttons share: the band along the bottom edge of the button.
namespace bottomband {

// Height of the band in pixels.
constexpr int kHeight = 8;

// The dim colour at the band's edges: the colour's hue, half its saturation, 0.35 of its value
// (each truncated), alpha 10. An achromatic colour stays achromatic.
QColor dimColor(const QColor &color);
// Vertical gradient over the bottom kHeight rows of a widget of the given height: dim, colour,
// dim.
QLinearGradient gradient(const QColor &color, int widgetHeight);

} // namespace bottomband
