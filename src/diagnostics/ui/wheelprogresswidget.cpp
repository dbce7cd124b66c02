/*
 * Paints a circular gauge from a table of 360 unit vectors computed once in the constructor. The
 * setters store a property and request a repaint. The paint handler derives the radii from the
 * current size, turns ring, value arc and marker into closed outlines with one shared helper, and
 * draws them around the widget's centre. The text comes last, with its font scaled to the space
 * inside the ring. Values are turned into ring indexes through one guarded conversion, so extreme
 * numbers cannot overflow an int.
 */
#include "diagnostics/ui/wheelprogresswidget.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kRingPoints = 360;
constexpr double kMargin = 5.0;

// round() to the nearest integer, ties to even, of a number already limited to the int range.
int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// A ring index from a number that may be huge or no number at all (a NaN gives `fallback`).
int ringIndex(double v, int lo, int hi, int fallback)
{
    // A NaN would pass through std::clamp unchanged, and casting it to int is undefined, so it is
    // caught first.
    if (std::isnan(v))
        return fallback;
    return roundEven(std::clamp(v, double(lo), double(hi)));
}

} // namespace

WheelProgressWidget::WheelProgressWidget(QWidget *parent) : QWidget(parent)
{
    m_unitPoints.reserve(kRingPoints);
    for (int i = 0; i < kRingPoints; ++i) {
        // The quarter turn puts point 0 at the bottom, because y grows downwards on screen. Point
        // 90 is then at the left and point 180 at the top, which makes rising indexes run
        // clockwise.
        const double a = 2 * M_PI * i / kRingPoints + M_PI / 2;
        m_unitPoints.append(QPointF(std::cos(a), std::sin(a)));
    }
}

void WheelProgressWidget::setValue_SLOT(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void WheelProgressWidget::setValue_SLOT(double value, double deadAreaPos)
{
    bool changed = false;
    if (deadAreaPos != m_markerPosition) {
        m_markerPosition = deadAreaPos;
        changed = true;
    }
    if (value != m_value) {
        m_value = value;
        changed = true;
    }
    if (changed)
        update();
}

void WheelProgressWidget::setMaximum(double maximum)
{
    m_maximum = maximum;
    update();
}

void WheelProgressWidget::setMarkerWidth(int width)
{
    // The width counts ring points, one degree each. Clamping comes before the cast, since a
    // negative int would turn into a huge unsigned number.
    m_markerWidth = static_cast<unsigned int>(std::clamp(width, 0, kRingPoints));
    update();
}

void WheelProgressWidget::setRingWidth(double fraction)
{
    // A NaN would make every radius NaN: it takes the thinnest ring.
    m_ringWidth = (std::isnan(fraction) ? 0.05 : std::clamp(fraction, 0.05, 0.8)) / 2;
    update();
}

void WheelProgressWidget::setDecimals(int decimals)
{
    m_decimals = decimals;
    update();
}

void WheelProgressWidget::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    update();
}

void WheelProgressWidget::setTextHeightFactor(double factor)
{
    m_textHeightFactor = factor;
    update();
}

void WheelProgressWidget::setTextVisible(bool visible)
{
    m_textVisible = visible;
    update();
}

void WheelProgressWidget::setValueBrush(const QBrush &brush)
{
    m_valueBrush = brush;
    update();
}

void WheelProgressWidget::setMarkerBrush(const QBrush &brush)
{
    m_markerBrush = brush;
    update();
}

void WheelProgressWidget::setBackgroundBrush(const QBrush &brush)
{
    m_backgroundBrush = brush;
    update();
}

void WheelProgressWidget::setRingBrush(const QBrush &brush)
{
    m_ringBrush = brush;
    update();
}

void WheelProgressWidget::setRingPen(const QPen &pen)
{
    m_ringPen = pen;
    update();
}

void WheelProgressWidget::setTextPen(const QPen &pen)
{
    m_textPen = pen;
    update();
}

void WheelProgressWidget::setSizeHint(const QSize &size)
{
    m_sizeHint = size;
    update();
}

void WheelProgressWidget::setMinimumSizeHint(const QSize &size)
{
    m_minimumSizeHint = size;
    update();
}

QString WheelProgressWidget::valueText() const
{
    return QStringLiteral("%1").arg(m_value, 0, 'f', std::clamp(m_decimals, 0, 16)) + m_suffix;
}

// Scales the value to ring points: with a maximum of 10, a value of 2.5 ends at point 90, a
// quarter turn.
int WheelProgressWidget::valueArcEnd() const
{
    if (m_maximum == 0)
        return -1;
    // A value at or beyond the maximum fills the ring; one at or below zero (or no number) gives
    // a single point pair, which paints nothing visible.
    return ringIndex(m_value / m_maximum * kRingPoints, 0, kRingPoints, 0);
}

// Traces the outline from the inner edge at `first`, forwards along the outer edge and back along
// the inner one, ending where it began. Indexes wrap at 360, so a segment from 0 to 360 closes the
// full ring. A `last` below `first` shrinks to one point pair.
void WheelProgressWidget::addSegment(QPainterPath &path, int first, int last, double inner, double outer) const
{
    const auto point = [this](int i, double r) {
        const int k = i % kRingPoints;
        return k < 0 ? QPointF(0, 0) : m_unitPoints.at(k) * r;
    };
    const int end = std::max(first, last);
    path.moveTo(point(first, inner));
    for (int i = first; i <= end; ++i)
        path.lineTo(point(i, outer));
    for (int i = end; i >= first; --i)
        path.lineTo(point(i, inner));
}

void WheelProgressWidget::paintEvent(QPaintEvent *)
{
    const double w = width();
    const double h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    p.setBrush(m_backgroundBrush);
    p.setPen(Qt::NoPen);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5, Qt::AbsoluteSize);
    // Set before the translation below, so the clip stays in widget coordinates; it also rounds
    // the corners of the background rectangle.
    p.setClipPath(clip);
    p.drawRect(QRect(0, 0, int(w), int(h)));

    const double d = std::min(w, h);
    m_outerRadius = d * 0.5 - kMargin;
    m_innerRadius = m_outerRadius - d * m_ringWidth;

    QPainterPath ring;
    addSegment(ring, 0, kRingPoints, m_innerRadius, m_outerRadius);

    const int half = int(m_markerWidth / 2);
    // A position counts in turns: 0.25 shifts the marker by 90 points, and whole turns drop out in
    // the modulo. The limit of 1000 turns, with a half width of at most 180, keeps the lowest
    // index at 360360 - 360000 - 180 = 180.
    const int shift = ringIndex(kRingPoints * m_markerPosition, -kRingPoints * 1000, kRingPoints * 1000, 0);
    // Indexes stay positive for any marker position, so the sector never folds onto the centre.
    const int base = kRingPoints * 1001;
    QPainterPath marker;
    addSegment(marker, base - half + shift, base + half + shift, m_innerRadius, m_outerRadius);

    // The outlines are built around the origin, so the origin has to move to the centre before
    // they are drawn. Later shapes cover earlier ones: ring, arc, marker.
    p.translate(w * 0.5, h * 0.5);
    p.setPen(m_ringPen);
    p.setBrush(m_ringBrush);
    p.drawPath(ring);
    const int arcEnd = valueArcEnd();
    if (arcEnd >= 0) {
        QPainterPath arc;
        addSegment(arc, 0, arcEnd, m_innerRadius, m_outerRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(m_valueBrush);
        p.drawPath(arc);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(m_markerBrush);
    p.drawPath(marker);

    // In a very small widget the margin and ring use up the whole radius, which leaves no room for
    // text.
    if (!m_textVisible || m_innerRadius <= 0)
        return;
    p.translate(-m_innerRadius, -m_innerRadius);
    const QRect rect(0, 0, int(2 * m_innerRadius), int(2 * m_innerRadius));
    const QString text = valueText();
    QFont font = p.font();
    const QFontMetricsF fm(font);
    // Two scale factors compete and the smaller wins: `a` fits the height, `b` keeps the text
    // within 80% of the width. For a 100 pixel square, a font height of 20 and a text width of 80,
    // `a` is 1.5 and `b` is 1.0, so the font keeps its size.
    const double a = fm.height() > 0 ? rect.height() / fm.height() * m_textHeightFactor : 1.0;
    const double textWidth = fm.horizontalAdvance(text);
    const double b = textWidth > 0 ? rect.width() / textWidth * 0.8 : a;
    // The lower bound keeps the size positive, as Qt does not accept a point size of zero or less.
    font.setPointSizeF(std::max(font.pointSizeF() * std::min(a, b), 0.05));
    p.setFont(font);
    p.setPen(m_textPen);
    p.setBrush(Qt::NoBrush);
    p.drawText(rect, Qt::AlignCenter, text);
}
