/*
 * Derives size limits for a screen's widgets from the primary screen's virtual size and clamps
 * sizes, places and fonts to them. Nothing is cached, so the limits follow a change of display.
 * The part, box and font limits all build on maxSize(), whose floor keeps them positive even when
 * there is no screen. The reason texts insert the same computed limits.
 */
#include "screen/screenextent.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace screenextent {

namespace {

QSize displaySize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen this is an invalid size of -1 x -1, which the floors in maxSize() and
    // maxLength() replace.
    return screen ? screen->virtualSize() : QSize();
}

} // namespace

QSize maxSize()
{
    return displaySize().expandedTo(QSize(kLeastWidth, kLeastHeight));
}

int maxLength()
{
    const QSize shown = displaySize();
    return qMax(kLeastReach, qMax(shown.width(), shown.height()));
}

QSize maxPartSize()
{
    return maxSize() / 2;
}

QSize maxBoxSum()
{
    // QSize division rounds to the nearest integer: 1024 x 600 gives 171 x 100.
    return maxSize() / kSidePerBoxPixel;
}

int maxBoxLength()
{
    const QSize most = maxSize();
    // Integer division rounds down: 600 / 36 gives 16, so six lengths take 96 pixels and stay
    // within the 100 of maxBoxSum().
    return qMin(most.width(), most.height()) / (kSidePerBoxPixel * kBoxLengthsAlong);
}

int maxFontPixels()
{
    const QSize most = maxSize();
    return qMin(most.width(), most.height()) / kSidePerFontPixel;
}

double pixelsPerPoint()
{
    // The resolution Qt turns a font's points into pixels with.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // The floor of 1 keeps the result above zero, since bounded() divides by it. At 96 dpi a point
    // is 1.33 pixels.
    return qMax(1.0, dpi) / 72.0;
}

int boundedWidth(int width)
{
    // Only the upper end is held; a negative width passes through unchanged.
    return qMin(width, maxSize().width());
}

int boundedHeight(int height)
{
    return qMin(height, maxSize().height());
}

QSize bounded(const QSize &size)
{
    return size.boundedTo(maxSize());
}

QRect bounded(const QRect &rect)
{
    const int most = maxLength();
    const int x = qBound(-most, rect.x(), most);
    const int y = qBound(-most, rect.y(), most);
    // Position and size are bounded separately, so with a reach of 4096 the far edge can still lie
    // near 8192.
    return QRect(QPoint(x, y), rect.size().boundedTo(QSize(most, most)));
}

QFont bounded(const QFont &font, bool *changed)
{
    const int most = maxFontPixels();
    QFont out = font;
    bool bounded = false;
    // A font sized in points reports a pixel size of -1 and is checked in the next branch, which
    // keeps it in points: at 96 dpi with a limit of 50 pixels, 60 points (80 pixels) become 37.5.
    if (font.pixelSize() > most) {
        out.setPixelSize(most);
        bounded = true;
    } else if (font.pixelSize() <= 0 && !(font.pointSizeF() * pixelsPerPoint() <= most)) {
        out.setPointSizeF(most / pixelsPerPoint());
        bounded = true;
    }
    // (Written so that a number that is none is bounded too.)
    if (font.letterSpacingType() == QFont::AbsoluteSpacing && !(qAbs(font.letterSpacing()) <= most)) {
        out.setLetterSpacing(QFont::AbsoluteSpacing, qBound(qreal(-most), font.letterSpacing(), qreal(most)));
        bounded = true;
    }
    if (!(qAbs(font.wordSpacing()) <= most)) {
        out.setWordSpacing(qBound(qreal(-most), font.wordSpacing(), qreal(most)));
        bounded = true;
    }
    // Written in both cases, so the caller need not preset it.
    if (changed)
        *changed = bounded;
    return bounded ? out : font;
}

QString fontBoundReason()
{
    // The "twelfth" is fixed wording: changing kSidePerFontPixel means changing this text and its
    // translations.
    return QCoreApplication::translate("ScreenExtent",
                                       "The largest font is %1 pixels, a twelfth of the display's shorter side: a "
                                       "larger one leaves the rest of the screen, its E-stop among it, no room on the "
                                       "display.")
            .arg(maxFontPixels());
}

QString partBoundReason()
{
    const QSize most = maxPartSize();
    return QCoreApplication::translate("ScreenExtent",
                                       "One widget takes at most half of the display's width and height (%1 x %2 "
                                       "pixels), which leaves the rest of the screen, its E-stop among it, room on "
                                       "the display.")
            .arg(most.width())
            .arg(most.height());
}

QString boxBoundReason()
{
    // "Six lengths" and "a sixth" likewise mirror kBoxLengthsAlong and kSidePerBoxPixel.
    return QCoreApplication::translate("ScreenExtent",
                                       "A margin, a border, a padding or a space between letters takes at most %1 "
                                       "pixels, so that the six lengths across a widget take at most a sixth of the "
                                       "display's shorter side, which leaves the rest of the screen, its E-stop "
                                       "among it, room on the display.")
            .arg(maxBoxLength());
}

} // namespace screenextent
