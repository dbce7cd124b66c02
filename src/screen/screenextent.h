#pragma once

#include <QRect>
#include <QSize>

// The largest sizes a screen's widget may ask Qt for. A minimum size from a screen file, a style
// sheet or a script past what the display shows (all its screens together, never less than the
// 1024 x 600 every window of the program fits) only stretches the screen beyond what can be seen
// (the E-stop out of sight) and costs its pixels in every buffer that draws it (a scaled picture,
// the window's backing store). Places, margins, paddings and fonts may reach further (a screen may
// be laid out on a larger display than the one it is shown on), up to a 4K display or the display
// when it is larger. The screen file keeps what it says; what reaches Qt is bounded.
namespace screenextent {

constexpr int kLeastWidth = 1024;
constexpr int kLeastHeight = 600;
constexpr int kLeastReach = 4096;

// The largest minimum size.
QSize maxSize();
// The largest place, margin or other length (either way).
int maxLength();

int boundedWidth(int width);
int boundedHeight(int height);
QSize bounded(const QSize &size);
// A place within [-maxLength, maxLength] on each axis, its size within maxLength.
QRect bounded(const QRect &rect);

} // namespace screenextent
