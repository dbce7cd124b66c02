/*
 * Keeps a fixed-length queue of values and paints it as a filled area with optional warning
 * markers. newValue_SLOT shifts the queue and requests a repaint; paintEvent then gets the pixel
 * positions from geometry and draws them. geometry takes the size as arguments and changes no
 * state, so its result can be examined without painting.
 */
#include "diagview/simplechartwidget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

SimpleChartWidget::SimpleChartWidget(QWidget *parent) : QWidget(parent)
{
    setPointsCount(100);
}

void SimpleChartWidget::setPointsCount(int n)
{
    m_values.clear();
    // Fewer than two points leave no width to spread them over.
    const int count = std::max(n, 2);
    for (int i = 0; i < count; ++i)
        m_values.append(0.0);
}

// Swapped arguments are not swapped back: (0.1, 0.33) leaves both thresholds at 0.1, so no value
// is marked yellow.
void SimpleChartWidget::setThresholds(double upper, double lower)
{
    m_upper = upper;
    m_lower = std::min(upper, lower);
}

void SimpleChartWidget::newValue_SLOT(double value)
{
    // One out and one in keeps the count, and with it the horizontal spacing, constant.
    if (!m_values.isEmpty())
        m_values.removeFirst();
    m_values.append(value);
    update();
}

SimpleChartWidget::Geometry SimpleChartWidget::geometry(int width, int height) const
{
    Geometry g;
    // The last pixel lies at size - 1: for 101 x 51 pixels and 5 values, x is 0, 25, 50, 75, 100,
    // and a value of 0.5 has y = 25.
    const double w = width - 1;
    const double h = height - 1;
    const int n = m_values.size();
    bool marking = false;
    for (int i = 0; i < n; ++i) {
        const double v = m_values.at(i);
        const double x = std::round(i * w / (n - 1));
        // Values outside 0..1 are cut off by the clip; a NaN draws at the bottom edge and an
        // infinity far outside, never as an undefined coordinate.
        double y = h - h * v;
        if (std::isnan(y))
            y = h;
        y = std::round(std::clamp(y, -1.0e6, 1.0e6));
        g.curve.append(QPointF(x, y));
        // Leading zeros, such as the initial fill, get no marker. With thresholds 0.33 and 0.1,
        // the values 0, 0.5, 0.2, 0 give none, none, yellow, red.
        if (!marking && v > 0)
            marking = true;
        if (!marking)
            continue;
        if (v < m_lower)
            g.red.append(int(x));
        else if (v < m_upper)
            g.yellow.append(int(x));
    }
    return g;
}

void SimpleChartWidget::paintEvent(QPaintEvent *)
{
    const double w = width() - 1;
    const double h = height() - 1;
    QPainterPath background;
    background.moveTo(0, 0);
    background.lineTo(w, 0);
    background.lineTo(w, h);
    background.lineTo(0, h);
    background.closeSubpath();

    const Geometry g = geometry(width(), height());
    QPainterPath curve;
    // The outline starts and ends on the bottom edge, so the fill covers the area under the
    // values.
    curve.moveTo(0, h);
    for (const QPointF &p : g.curve)
        curve.lineTo(p);
    curve.lineTo(w, h);

    QPainter painter(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5, Qt::AbsoluteSize);
    painter.setClipPath(clip, Qt::ReplaceClip);
    if (m_antialiasing)
        painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_framePen);
    painter.setBrush(m_backgroundBrush);
    painter.drawPath(background);
    painter.setPen(m_curvePen);
    painter.setBrush(m_curveBrush);
    painter.drawPath(curve);

    if (!m_markersVisible)
        return;
    const int top = int(h - 5);
    painter.setPen(QPen(Qt::yellow));
    painter.setBrush(QBrush(Qt::yellow));
    for (int x : g.yellow)
        painter.drawRect(QRect(x - 1, top, 2, 5));
    // Painted after yellow, so red stays on top where neighbouring markers overlap.
    painter.setPen(QPen(Qt::red));
    painter.setBrush(QBrush(Qt::red));
    for (int x : g.red)
        painter.drawRect(QRect(x - 1, top, 2, 5));
}
