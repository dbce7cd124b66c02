#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

// The largest sizes a screen's widget may ask Qt for. A minimum size from a screen file, a style
// sheet or a script past what the display shows (all its screens together, never less than the
// 1024 x 600 every window of the program fits) only stretches the screen beyond what can be seen
// (the E-stop out of sight) and costs its pixels in every buffer that draws it (a scaled picture,
// the window's backing store). Places, margins and paddings may reach further (a screen may be
// laid out on a larger display than the one it is shown on), up to a 4K display or the display
// when it is larger. The screen file keeps what it says; what reaches Qt is bounded.
//
// A font is held far closer: a sheet's font reaches every widget its rule picks, and a screen
// stands its texts in rows and columns (the default screen's positions, its buttons, its
// overrides), so a font is at most a twelfth of the display's shorter side (50 pixels on a
// 1024 x 600 display, 90 on a 1920 x 1080 one): there every label of the default screen at that
// size still leaves its E-stop in sight. Past some tens of thousands of pixels Qt falls back to a
// small font of its own, so the bound matters most between (a 4096 pixel font made the screen a
// few windows wide and took a gigabyte and a half in glyphs). A size or a place a script gives one
// widget while the screen runs takes at most half of the display's width or height, which leaves
// the screen's other widgets room beside it (a margin or a spacing, which counts on both sides,
// half of that of the shorter side); so do the lengths of a text the screen shows as rich text
// (its margins, indents, pictures and tables).
namespace screenextent {

constexpr int kLeastWidth = 1024;
constexpr int kLeastHeight = 600;
constexpr int kLeastReach = 4096;
// The display's shorter side for each pixel of the largest font.
constexpr int kSidePerFontPixel = 12;

// The largest minimum size.
QSize maxSize();
// The largest place, margin or other length (either way).
int maxLength();
// The largest size one widget takes from a script, and the largest lengths of a text's parts.
QSize maxPartSize();
// The largest font, in pixels; the pixels of a point on the display.
int maxFontPixels();
double pixelsPerPoint();

int boundedWidth(int width);
int boundedHeight(int height);
QSize bounded(const QSize &size);
// A place within [-maxLength, maxLength] on each axis, its size within maxLength.
QRect bounded(const QRect &rect);
// The font with its size (in points or in pixels, as it is given) within maxFontPixels, and its
// letter and word spacing within that too; changed (when given) tells whether anything was
// bounded. A font within the bounds comes back as it was.
QFont bounded(const QFont &font, bool *changed = nullptr);

// Why a font, or a size a script gives one widget, is made smaller, for the operator.
QString fontBoundReason();
QString partBoundReason();

} // namespace screenextent
