#pragma once

#include <QRect>
#include <QSize>

// The largest size a screen's widget may ask Qt for: what the display shows (all its screens
// together), never less than a 4K display (a screen may be made on a larger display than the one
// it is shown on). A width, a height, a
// margin or a place from a screen file, a style sheet or a script past it would only stretch the
// screen beyond what can be seen (the E-stop out of sight) and cost its pixels in every buffer
// that draws it (a scaled picture, the window's backing store). The screen file keeps what it
// says; what reaches Qt is bounded.
namespace screenextent {

constexpr int kLeastWidth = 4096;
constexpr int kLeastHeight = 2160;

QSize maxSize();
// The larger side of maxSize: the bound of a length that may go either way.
int maxLength();

int boundedWidth(int width);
int boundedHeight(int height);
QSize bounded(const QSize &size);
// A place within [-max, max] on each axis, with its size bounded.
QRect bounded(const QRect &rect);

} // namespace screenextent
