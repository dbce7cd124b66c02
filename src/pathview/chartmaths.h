#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include <vector>

// The planner-test chart's maths without OpenGL: the view rectangle and its mouse operations, the
// round grid values, the label text and glyph cells, and the decimated series lines.
namespace chartmath {

struct Bounds
{
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};

// The visible world rectangle: x is time in seconds, y a series value over its group's largest
// magnitude (or raw values in the XY mode).
struct View
{
    double halfHeight = 1.1;
    double aspect = 1.0; // half the x range over halfHeight
    double centerX = 0.0;
    double offsetY = 0.0; // minus the world y in the middle

    // Left/right and bottom/top, each range widened to at least 1e-8.
    Bounds bounds() const;
    // World coordinates of a pixel column / row (row 0 at the top) of a width x height widget.
    double worldX(double px, int width) const;
    double worldY(double py, int height) const;
};

// The whole test, -5 % to 105 % of its time, y from -1.1 to 1.1.
View initialView(double totalTime);
// The XY path's view from its extremes; without any x extent the time view's width instead.
View xyView(const View &current, double minX, double maxX, double minY, double maxY, int width, int height,
            double totalTime);

// One 1.15 drag-zoom step (mode 1 horizontal, 2 vertical) keeping the world point under
// (pressX, pressY) in place; false when the step is refused (limits) or changes nothing.
bool dragZoom(View &view, int mode, int dx, int dy, int pressX, int pressY, int width, int height);
// The wheel: steps > 0 zooms out by 1.5, < 0 in by 0.75, keeping the point under the pixel.
void zoomAt(View &view, int px, int py, int steps, int width, int height);
// Moves the view by a mouse movement so that the content follows the cursor.
void pan(View &view, int dx, int dy, int width, int height);
// The view of a box (ordered left <= right, top >= bottom); false for an empty box.
bool boxView(View &view, const Bounds &box);
// The box of two pixel corners in world units, ordered.
Bounds pixelBox(const View &view, double x0, double y0, double x1, double y1, int width, int height);

// Round grid values between lo and hi times scale; always holds a zero.
void makeTicks(QList<double> &ticks, double lo, double hi, double scale);
// Pairs of indices (now, previous) of values present in both lists: |now - prev| / divisor < tolerance.
void matchTicks(const QList<double> &now, const QList<double> &previous, double tolerance, double divisor,
                QList<int> &nowMatched, QList<int> &previousMatched);

// A grid label's text: the value at three decimals, shortest again in at most six digits.
QString labelText(double value);
// Glyph code of a label character: its code minus that of '0'.
inline int glyphCode(QChar c)
{
    return c.unicode() - '0';
}
struct GlyphCell
{
    float u0, u1, v0, v1;
};
// Texture coordinates of a glyph code in the font image.
GlyphCell glyphCell(int code);

// The points of a series drawn for the current view: about one vertex per pixel column.
struct SeriesWindow
{
    bool valid = false;
    int first = 0;
    int last = 0;
    double samplesPerVertex = 1.0;
};
SeriesWindow seriesWindow(int pointsCount, double timeStep, const Bounds &view, int width);

// A stretch of the segment band: the segment type of the point where it ends, from x0 to x1.
struct BandRun
{
    int segmentType;
    float x0, x1;
};
// Line pairs (x, y, x, y ...) of one series over the window, its values divided by scale;
// when runs is given, the band runs along the way (segment type per point from typeOf).
template<class TypeOf>
void buildSeriesLine(const QVector<double> &values, const SeriesWindow &w, double timeStep, double scale,
                     std::vector<float> &out, std::vector<BandRun> *runs, TypeOf typeOf)
{
    const int n = values.size();
    if (!w.valid || n < 2)
        return;
    const int last = n - 1;
    const double t = w.samplesPerVertex;
    const double f = scale;
    auto add = [&](int a, double va, int b, double vb) {
        out.push_back(float(a * timeStep));
        out.push_back(float(va / f));
        out.push_back(float(b * timeStep));
        out.push_back(float(vb / f));
    };
    int p = w.first;
    double v = values.at(p);
    double m = double(static_cast<long long>((w.first + 1) / t)) * t;
    while (w.last + t > m) {
        const long long N = static_cast<long long>(m + 0.5);
        if (N < 0)
            break;
        if (N >= last) {
            add(p, v, w.last, values.at(w.last));
            break;
        }
        add(p, v, int(N), values.at(int(N)));
        if (runs)
            runs->push_back(BandRun{typeOf(int(N)), float(p * timeStep), float(N * timeStep)});
        p = int(N);
        v = values.at(p);
        m += t;
    }
}

} // namespace chartmath
