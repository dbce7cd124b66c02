/*
 * Converts between widget pixels and the world rectangle of a View, changes that rectangle for
 * zooming, panning and box selection, and derives from it the grid values and the range of samples
 * to draw. The two anchored zooms copy the view, change its size and then shift its centre by what
 * the change moved at the fixed pixel. Nothing is stored between calls: results go back through
 * return values and reference arguments. A widget size below 1 counts as 1 wherever it divides.
 */
#include "pathview/chartmaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace chartmath {

Bounds View::bounds() const
{
    Bounds b;
    b.left = centerX - halfHeight * aspect;
    b.right = centerX + halfHeight * aspect;
    b.bottom = -offsetY - halfHeight;
    b.top = halfHeight - offsetY;
    // The negated test also catches a NaN width, which a plain less-than would let through.
    if (!(b.right - b.left >= 1e-8))
        b.right = b.left + 1e-8;
    if (!(b.top - b.bottom >= 1e-8))
        b.top = b.bottom + 1e-8;
    return b;
}

double View::worldX(double px, int width) const
{
    return centerX - aspect * halfHeight + 2.0 * aspect * halfHeight * px / std::max(1, width);
}

double View::worldY(double py, int height) const
{
    return (halfHeight - offsetY) - 2.0 * halfHeight * py / std::max(1, height);
}

View initialView(double totalTime)
{
    View v;
    v.halfHeight = 1.1;
    v.offsetY = 0.0;
    // Half the visible width is 1.1 * 0.5 = 0.55 of the time: 100 s gives 50 - 55 = -5 to 50 + 55
    // = 105.
    v.aspect = v.centerX = totalTime * 0.5;
    return v;
}

View xyView(const View &current, double minX, double maxX, double minY, double maxY, int width, int height,
            double totalTime)
{
    View v = current;
    const double dx = maxX - minX;
    const double dy = maxY - minY;
    // Extremes no point has touched (minimum above maximum) give a negative dx and land in the
    // else branch too.
    if (dx > 0.0) {
        v.aspect = double(width) / std::max(1, height);
        v.halfHeight = 0.6 * std::max(dx, dy);
        v.offsetY = -(minY + maxY) / 2.2;
        v.centerX = (maxX + minX) / 2.2;
    } else {
        v.halfHeight = 1.1;
        v.aspect = totalTime * 0.5;
        v.centerX = 0.0;
    }
    return v;
}

bool dragZoom(View &view, int mode, int dx, int dy, int pressX, int pressY, int width, int height)
{
    const View old = view;
    if (mode == 1) {
        if (dx > 0) {
            if (view.aspect > 1e10)
                return false;
            view.aspect *= 1.15;
        } else if (dx < 0) {
            if (view.aspect < 1e-10)
                return false;
            view.aspect /= 1.15;
        } else {
            return false;
        }
    } else if (mode == 2) {
        if (dy > 0) {
            if (view.aspect < 1e-10 || view.halfHeight > 1e10)
                return false;
            view.halfHeight *= 1.15;
            // halfHeight * aspect is half the x range, so the opposite factor here keeps the
            // horizontal range unchanged.
            view.aspect /= 1.15;
        } else if (dy < 0) {
            if (view.aspect > 1e10 || view.halfHeight < 1e-10)
                return false;
            view.halfHeight /= 1.15;
            view.aspect *= 1.15;
        } else {
            return false;
        }
    } else {
        return false;
    }
    // With centerX 10 and a half width of 10 on 200 pixels, column 150 shows 15; aspect * 1.15
    // would move it to 15.75, so centerX becomes 9.25. offsetY takes the opposite sign because it
    // is minus the middle y.
    view.centerX += old.worldX(pressX, width) - view.worldX(pressX, width);
    view.offsetY -= old.worldY(pressY, height) - view.worldY(pressY, height);
    return true;
}

void zoomAt(View &view, int px, int py, int steps, int width, int height)
{
    const View old = view;
    if (steps > 0)
        view.halfHeight *= 1.5;
    else if (steps < 0)
        view.halfHeight *= 0.75;
    // Clamped before the shift, so that the shift is measured with the size finally kept.
    view.halfHeight = std::clamp(view.halfHeight, 1e-10, 1e10);
    view.centerX += old.worldX(px, width) - view.worldX(px, width);
    view.offsetY -= old.worldY(py, height) - view.worldY(py, height);
}

void pan(View &view, int dx, int dy, int width, int height)
{
    view.centerX -= double(dx) / std::max(1, width) * 2.0 * view.aspect * view.halfHeight;
    view.offsetY -= double(dy) / std::max(1, height) * 2.0 * view.halfHeight;
}

Bounds pixelBox(const View &view, double x0, double y0, double x1, double y1, int width, int height)
{
    double l = view.worldX(x0, width), r = view.worldX(x1, width);
    double t = view.worldY(y0, height), b = view.worldY(y1, height);
    if (l > r)
        std::swap(l, r);
    if (b > t)
        std::swap(b, t);
    return Bounds{l, r, b, t};
}

bool boxView(View &view, const Bounds &box)
{
    if (!(box.right > box.left && box.bottom < box.top))
        return false;
    view.aspect = (box.right - box.left) / (box.top - box.bottom);
    view.centerX = box.left + (box.right - box.left) / 2.0;
    view.halfHeight = (box.top - box.bottom) / 2.0;
    // Solves top = halfHeight - offsetY from bounds(). A box of 2 to 6 by -1 to 1 gives aspect 2,
    // centerX 4, halfHeight 1 and offsetY 0.
    view.offsetY = view.halfHeight - box.top;
    return true;
}

void makeTicks(QList<double> &ticks, double lo, double hi, double scale)
{
    ticks.clear();
    const float span = float((hi - lo) * scale);
    int p = 1;
    if (span > 0.0f && std::isfinite(span)) {
        const float lg = std::log10(span);
        if (lg != 0.0f)
            p = int(std::ceil(lg));
    }
    const float unit = std::pow(10.0f, float(p));
    const float r = span / unit;
    // The span as a fraction of the next power of ten picks the divisor. -5 to 105 spans 110: unit
    // 1000, r 0.11, d 80, step 12.5.
    const int d = r > 0.7f ? 10 : r > 0.5f ? 20 : r > 0.4f ? 25 : r > 0.2f ? 40 : r > 0.15f ? 50 : 80;
    const float step = unit / float(d);
    float v = float(lo * scale);
    const float end = float(hi * scale) + step;
    bool zero = false;
    if (end > v && step > 0.0f && std::isfinite(step)) {
        for (int i = 0;; ++i) {
            float t = std::round(v / step) * step;
            if (t == 0.0f)
                t = 0.0f; // no "-0" label
            if (std::fabs(t) < 1e-10f)
                zero = true;
            ticks.append(double(t));
            // Caps the list, also where step is too small to change the float v.
            if (i > d + 5)
                break;
            v += step;
            if (!(end > v))
                break;
        }
    }
    // A zero added here comes last and may lie outside lo to hi, so callers can't rely on
    // ascending order.
    if (!zero)
        ticks.append(0.0);
}

void matchTicks(const QList<double> &now, const QList<double> &previous, double tolerance, double divisor,
                QList<int> &nowMatched, QList<int> &previousMatched)
{
    nowMatched.clear();
    previousMatched.clear();
    for (int i = 0; i < now.size(); ++i) {
        for (int j = 0; j < previous.size(); ++j) {
            // The first match wins; equal positions in the two index lists form a pair.
            if (tolerance > std::fabs(now.at(i) - previous.at(j)) / divisor) {
                nowMatched.append(i);
                previousMatched.append(j);
                break;
            }
        }
    }
}

QString labelText(double value)
{
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.3f", double(float(value)));
    const float back = std::strtof(fixed, nullptr);
    char general[64];
    std::snprintf(general, sizeof general, "%g", double(back));
    return QString::fromLatin1(general);
}

GlyphCell glyphCell(int code)
{
    if (code >= 0)
        return GlyphCell{(30.0f * code + 5.0f) / 512.0f, (30.0f * code + 25.0f) / 512.0f, 188.0f / 256.0f,
                         216.0f / 256.0f};
    // '.' has code -2; other negative codes, such as -3 for '-', take the second cell.
    const float u0 = code == -2 ? 427.0f : 393.0f;
    return GlyphCell{u0 / 512.0f, (u0 + 20.0f) / 512.0f, 222.0f / 256.0f, 250.0f / 256.0f};
}

SeriesWindow seriesWindow(int pointsCount, double timeStep, const Bounds &view, int width)
{
    SeriesWindow w;
    const int n = pointsCount;
    if (n < 2 || !(timeStep > 0.0))
        return w;
    const int last = n - 1;
    const double span = last * timeStep;
    auto index = [&](double x) {
        // Saturates before the conversion, since casting a double beyond int's range is undefined.
        const double i = n * x / span;
        return i >= double(last) ? last + 1 : i <= 0.0 ? 0 : int(i);
    };
    int f = index(std::max(0.0, view.left));
    int l = index(std::min(span, view.right)) - 1;
    // A view wholly past the end still reads within the series.
    f = std::min(f, last);
    // Two extra samples each side carry the line past the view's edges.
    for (int k = 0; k < 2; ++k) {
        if (f > 0)
            --f;
        if (l < last)
            ++l;
    }
    l = std::clamp(l, 0, last);
    if (l - f + 1 <= 1)
        return w;
    w.valid = true;
    w.first = f;
    w.last = l;
    w.samplesPerVertex = std::max(1.0, (view.right - view.left) / span * last / std::max(1, width));
    return w;
}

} // namespace chartmath
