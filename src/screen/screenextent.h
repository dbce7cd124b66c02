#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

// The largest sizes a screen's widget may ask Qt for. A minimum size from a screen file, a style
// sheet or a script past what the display shows (all its screens together, never less than the
// 1024 x 600 every window of the program fits) only stretches the screen beyond what can be seen
// (the E-stop out of sight) and costs its pixels in every buffer that draws it (a scaled picture,
// the window's backing store). Places may reach further (a screen may be laid out on a larger
// display than the one it is shown on), up to a 4K display or the display when it is larger. The
// screen file keeps what it says; what reaches Qt is bounded. A maximum size is never bounded: it
// cannot stretch the screen, and Qt's "no maximum" is far past any display.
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
// half of that of the shorter side); so do the pictures of a text the screen shows as rich text.
//
// The lengths of a widget's box are held closer still. A style sheet's margin, border and padding
// reach every widget its rule picks, and the default screen stands its labels four rows deep and
// its buttons five abreast above and beside its E-stop: a padding of 100 pixels on every button
// put the E-stop out of sight, and a border of 1024 made the screen ten thousand pixels a side,
// its tool-path view with it, whose drawing buffers took a gigabyte and more (past the largest
// texture the view draws nothing, and the window shows black). After the cascade a widget has one margin, one
// border and one padding on each side, so each length of a sheet's box (and the spaces between
// its letters and words, a label's margin and indent, a frame's lines) is at most a sixth of a
// sixth of the display's shorter side (16 pixels on a 1024 x 600 display, 30 on a 1920 x 1080
// one): the six across a widget take at most a sixth of it. The lengths of a rich text a widget
// shows (its margins, paddings, borders, spacings, indents, line heights and the widths and
// heights of its tables) are bounded together the same way: what they add to the text, across
// and down, is at most a sixth of the display's width and height.
namespace screenextent {

constexpr int kLeastWidth = 1024;
constexpr int kLeastHeight = 600;
constexpr int kLeastReach = 4096;
// The display's shorter side for each pixel of the largest font.
constexpr int kSidePerFontPixel = 12;
// The display's side for each pixel that the lengths of a widget's box (or of a text) add along it,
// and the lengths of a box along a side of the widget (a margin, a border and a padding at each end).
constexpr int kSidePerBoxPixel = 6;
constexpr int kBoxLengthsAlong = 6;

// The largest minimum size.
QSize maxSize();
// The largest place or other length (either way) that no closer bound holds.
int maxLength();
// The largest size one widget takes from a script, and the largest lengths of a text's parts.
QSize maxPartSize();
// The most a widget's box (or a text's lengths) adds to it, across and down; the largest length of
// a box that a style sheet gives.
QSize maxBoxSum();
int maxBoxLength();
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
// Why a length of a style sheet's box is made smaller, for the operator.
QString boxBoundReason();

} // namespace screenextent
