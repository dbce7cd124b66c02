/*
 * Draws the series of a chart test with OpenGL, either over time with a coloured segment band or
 * as an XY path, on a grid that fades when the view changes. Mouse and wheel handlers only change
 * m_view; paintGL then rebuilds the vertex data from it for each frame. An animated change first
 * saves the old view in m_animStart, then sets m_view to the target and calls startViewAnimation.
 * Within a frame the ticks must be current before buildGrid, and buildGrid must have collected the
 * glyphs before drawLabels. Series 0 to 23 form four scale groups of six, and later ones share the
 * scale of group 1.
 */
#include "pathview/glchart.h"

#include "config/colorpalettes.h"
#include "pathview/pathviewcolors.h"
#include "tester/graphdata.h"

#include <QImage>
#include <QMouseEvent>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QShortcut>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ten steps follow the starting frame, so a transition takes about 10 * 10 = 100 ms.
constexpr int kAnimFrames = 10;
constexpr int kAnimIntervalMs = 10;

} // namespace

GLChart::GLChart(std::shared_ptr<const GraphSeries> series, int firstSeries, int seriesLimit, double timeStep,
                 QWidget *parent)
    : OpenGLWidget(parent), m_data(std::move(series)), m_firstSeries(std::max(0, firstSeries)), m_timeStep(timeStep)
{
    const int count = m_data ? m_data->seriesCount() : 0;
    m_seriesEnd = count;
    // A limit of zero or less means no limit. With 25 series, first 6 and limit 6 the end is 12,
    // which is exclusive.
    if (seriesLimit > 0 && m_firstSeries + seriesLimit < count)
        m_seriesEnd = m_firstSeries + seriesLimit;
    m_animTimer.setInterval(kAnimIntervalMs);
    connect(&m_animTimer, &QTimer::timeout, this, &GLChart::animUpdate_SLOT);
    // The switch to the XY path belongs to the chart's own window only.
    auto *xy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this);
    xy->setContext(Qt::WindowShortcut);
    xy->setAutoRepeat(false);
    connect(xy, &QShortcut::activated, this, &GLChart::toggleXyMode);
    // The extremes and the total time have to be known before resetView below derives a view from
    // them.
    computeXyExtremes();
    m_totalTime = m_data ? m_data->samplePeriod() * m_data->pointsCount() : 0.0;
    setWindowTitle(tr("Tester"));
    resetView(true);
}

GLChart::~GLChart()
{
    destroyGl();
}

// Frees the GL objects while their context is current, which GL needs to delete them. Pointers are
// nulled and the buffer list emptied, so a second call finds nothing to delete twice.
void GLChart::destroyGl()
{
    if (!context())
        return;
    makeCurrent();
    m_seriesBuffers.clear();
    for (QOpenGLBuffer *b : {&m_bandBuffer, &m_xyBuffer, &m_rectBuffer, &m_labelBuffer})
        b->destroy();
    for (LineBuffers *l : {&m_horizLines, &m_vertLines})
        for (QOpenGLBuffer &b : l->buffers)
            b.destroy();
    delete m_fontTexture;
    m_fontTexture = nullptr;
    for (QOpenGLShaderProgram *&p : m_programs) {
        delete p;
        p = nullptr;
    }
    doneCurrent();
}

// Series 0 is taken as x and series 1 as y, and both must exist whenever m_data is set. Point 0 is
// left out of the extremes. With fewer than two points the minimum stays above the maximum, which
// xyView recognises by its negative x extent.
void GLChart::computeXyExtremes()
{
    m_xyMinX = m_xyMinY = std::numeric_limits<double>::max();
    m_xyMaxX = m_xyMaxY = std::numeric_limits<double>::lowest();
    if (!m_data)
        return;
    const QVector<double> *xs = m_data->series(0);
    const QVector<double> *ys = m_data->series(1);
    const int n = std::min({m_data->pointsCount(), xs->size(), ys->size()});
    for (int i = 1; i < n; ++i) {
        m_xyMinX = std::min(m_xyMinX, xs->at(i));
        m_xyMaxX = std::max(m_xyMaxX, xs->at(i));
        m_xyMinY = std::min(m_xyMinY, ys->at(i));
        m_xyMaxY = std::max(m_xyMaxY, ys->at(i));
    }
}

// m_seriesVisible is indexed from m_firstSeries: with a first series of 6, series 8 is entry 2. A
// series outside the list counts as hidden.
bool GLChart::seriesVisible(int series) const
{
    const int i = series - m_firstSeries;
    return i >= 0 && i < m_seriesVisible.size() && m_seriesVisible.at(i);
}

void GLChart::setSeriesVisible(int series, bool visible)
{
    const int i = series - m_firstSeries;
    if (i >= 0 && i < m_seriesVisible.size())
        m_seriesVisible[i] = visible;
    update();
}

// 0 lets all groups through and n selects group n - 1, as seriesPasses tests it; the scale group,
// by contrast, counts from 0.
void GLChart::setGroupFilter(int group)
{
    m_groupFilter = group;
    update();
}

void GLChart::setScaleGroup(int group)
{
    // The value indexes m_yTicks, where entries 0 to 3 belong to the groups and 4 to the raw XY
    // values, so it must not leave 0 to 3.
    m_scaleGroup = std::clamp(group, 0, 3);
    update();
}

void GLChart::toggleXyMode()
{
    m_xyMode = !m_xyMode;
    resetView(false);
    update();
}

// Never returns zero, a negative, NaN or infinity: a group without a usable maximum is drawn with
// scale 1, so dividing by the result is always defined.
double GLChart::groupScale(int group) const
{
    const double m = m_data ? m_data->groupMax(group) : 0.0;
    return m > 0.0 && std::isfinite(m) ? m : 1.0;
}

// Gives the y at which a value is drawn, with the same group choice as buildSeriesLines. Series 13
// uses group 13 / 6 = 2 and series 24 uses group 1; the two places must stay in step.
double GLChart::drawnY(int series, double value) const
{
    return value / groupScale(series < 24 ? series / 6 : 1);
}

// Returns to the full view of the current mode. The first call also sets filter, scale and
// visibility to their defaults; later calls keep them and save the present view, so the chart
// glides from wherever it is, even out of a running animation.
void GLChart::resetView(bool first)
{
    if (first) {
        m_dragMode = 0;
        m_groupFilter = 0;
        m_animFraction = 1.0;
        m_animating = false;
        m_scaleGroup = 0;
        m_seriesVisible.clear();
        for (int i = 0; i < m_seriesEnd; ++i)
            m_seriesVisible.append(true);
    } else {
        m_animStart = m_view;
    }
    if (m_xyMode)
        m_view = chartmath::xyView(m_view, m_xyMinX, m_xyMaxX, m_xyMinY, m_xyMaxY, width(), height(), m_totalTime);
    else
        m_view = chartmath::initialView(m_totalTime);
    m_zoomBoxActive = false;
    startViewAnimation();
}

// Expects m_animStart to hold the old view and m_view the target. Until initialized is set it does
// nothing, and m_view simply stays at the target.
void GLChart::startViewAnimation()
{
    if (!initialized)
        return;
    m_animCounter = 0;
    m_animating = true;
    m_animStep.halfHeight = (m_view.halfHeight - m_animStart.halfHeight) / kAnimFrames;
    m_animStep.aspect = (m_view.aspect - m_animStart.aspect) / kAnimFrames;
    m_animStep.centerX = (m_view.centerX - m_animStart.centerX) / kAnimFrames;
    m_animStep.offsetY = (m_view.offsetY - m_animStart.offsetY) / kAnimFrames;
    // Has to precede animUpdate_SLOT, whose first run puts m_view back to the starting view; the
    // ticks would otherwise be those of the old view.
    updateTicks(); // the grid of the target view fades in
    m_animTimer.start();
    // Shows step 0 at once instead of waiting for the first timeout.
    animUpdate_SLOT();
}

// Computes each step from the start rather than adding to the last one, so rounding doesn't build
// up. From halfHeight 1.0 to 1.5 the step is 0.05, and counter 4 gives 1.2. Counter 10 reaches the
// target, after which the timer stops with m_animFraction left at 1.
void GLChart::animUpdate_SLOT()
{
    m_animFraction = double(m_animCounter) / kAnimFrames;
    m_view.halfHeight = m_animStart.halfHeight + m_animCounter * m_animStep.halfHeight;
    m_view.aspect = m_animStart.aspect + m_animCounter * m_animStep.aspect;
    m_view.centerX = m_animStart.centerX + m_animCounter * m_animStep.centerX;
    m_view.offsetY = m_animStart.offsetY + m_animCounter * m_animStep.offsetY;
    update();
    ++m_animCounter;
    if (m_animCounter > unsigned(kAnimFrames)) {
        m_animTimer.stop();
        m_animating = false;
    }
}

void GLChart::zoomAt(int px, int py, int steps)
{
    // While animating, m_view is an intermediate view and not the target, so a zoom based on it
    // would end in the wrong place.
    if (m_animating)
        return;
    m_animStart = m_view;
    chartmath::zoomAt(m_view, px, py, steps, width(), height());
    startViewAnimation();
}

void GLChart::mousePressEvent(QMouseEvent *event)
{
    // buttons() holds all buttons that are down, so a right press during a left drag comes here:
    // it cancels the zoom box and the later left release does nothing.
    if (event->buttons() & Qt::RightButton) {
        m_lastMousePos = event->pos();
        m_pressX = event->pos().x();
        m_pressY = event->pos().y();
        m_dragSumX = m_dragSumY = 0;
        m_dragMode = 0;
        if (m_zoomBoxActive) {
            m_zoomBoxActive = false;
            m_box = chartmath::pixelBox(m_view, m_zoomBoxStart.x(), m_zoomBoxStart.y(), m_zoomBoxEnd.x(),
                                        m_zoomBoxEnd.y(), width(), height());
            update();
        }
    } else if (event->buttons() & Qt::LeftButton) {
        m_zoomBoxActive = true;
        // Start and end coincide, so a click without movement yields an empty box, which boxView
        // refuses.
        m_zoomBoxStart = m_zoomBoxEnd = event->pos();
    }
}

void GLChart::mouseMoveEvent(QMouseEvent *event)
{
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::RightButton) {
        const int dx = event->pos().x() - m_lastMousePos.x();
        const int dy = event->pos().y() - m_lastMousePos.y();
        // Right with left, or right with Shift as the sole modifier, zooms; right alone pans.
        if ((b & Qt::LeftButton) || event->modifiers() == Qt::ShiftModifier) {
            if (m_dragMode == 0) {
                m_dragSumX += std::abs(dx);
                m_dragSumY += std::abs(dy);
                // The direction is fixed once more than 5 pixels have been travelled and holds
                // until the next right press. Vertical is tested first: two moves of (3, 1) sum to
                // 6 and 2 and give mode 1, two of (3, 3) give mode 2.
                if (m_dragSumY > 5)
                    m_dragMode = 2;
                else if (m_dragSumX > 5)
                    m_dragMode = 1;
            }
            if (m_dragMode != 0) {
                m_animStart = m_view;
                if (chartmath::dragZoom(m_view, m_dragMode, dx, dy, m_pressX, m_pressY, width(), height()))
                    update();
            }
        } else {
            chartmath::pan(m_view, dx, dy, width(), height());
            update();
        }
        // Kept up to date in both modes, so dx and dy are the movement since the last event and
        // not since the press.
        m_lastMousePos = event->pos();
    } else if (b & Qt::LeftButton) {
        m_zoomBoxEnd = event->pos();
        m_box = chartmath::pixelBox(m_view, m_zoomBoxStart.x(), m_zoomBoxStart.y(), m_zoomBoxEnd.x(), m_zoomBoxEnd.y(),
                                    width(), height());
        update();
    }
}

void GLChart::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_zoomBoxActive)
        return;
    m_zoomBoxActive = false;
    // The box is dropped if an animation is still running, because m_view isn't settled then.
    if (m_animating)
        return;
    m_animStart = m_view;
    m_box = chartmath::pixelBox(m_view, m_zoomBoxStart.x(), m_zoomBoxStart.y(), m_zoomBoxEnd.x(), m_zoomBoxEnd.y(),
                                width(), height());
    // The result needs no test: a refused box leaves m_view as it was, and the animation runs from
    // the view to itself.
    chartmath::boxView(m_view, m_box);
    startViewAnimation();
}

void GLChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        resetView(false);
}

void GLChart::wheelEvent(QWheelEvent *event)
{
    const QPoint a = event->angleDelta();
    // Uses the axis that turned further, so a wheel reporting horizontal movement zooms too. One
    // usual wheel notch is 120 eighths of a degree: -120 becomes -1 step.
    const int eighths = std::abs(a.x()) > std::abs(a.y()) ? a.x() : a.y();
    const QPointF at = event->position();
    zoomAt(int(at.x()), int(at.y()), eighths / 120);
}

void GLChart::initializeGL()
{
    makeCurrent();
    initializeOpenGLFunctions();
    init();
    loadFontTexture();
}

void GLChart::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    // With 0 steps the size changes only if it is outside the limits, so this mainly starts an
    // animation that renews the ticks and repaints for the new widget size.
    zoomAt(-1, -1, 0);
}

void GLChart::createPrograms()
{
    // The names are in the order of the program indices, since i selects both the shader and the
    // m_programs slot; reordering one without the other would draw with the wrong program.
    static const char *const names[ProgramCount]
            = {"horizlines", "vertlines", "testGraphs", "markRect", "segTypeColors", "2D", "numbers"};
    for (int i = 0; i < ProgramCount; ++i) {
        QOpenGLShaderProgram *p = makeProgram(QLatin1String(names[i]), QLatin1String(names[i]));
        // Attribute locations take effect only at the next link, so they are bound before
        // p->link(). The drawing functions use these numbers directly.
        if (i == Band || i == Xy) {
            p->bindAttributeLocation("color", 0);
            p->bindAttributeLocation("pos", 1);
        } else if (i == Numbers) {
            p->bindAttributeLocation("a_position", 0);
            p->bindAttributeLocation("a_texcoord", 1);
            p->bindAttributeLocation("aling", 2);
        } else {
            p->bindAttributeLocation("vertexPosition", 0);
        }
        p->link();
        m_programs[size_t(i)] = p;
    }
}

void GLChart::loadFontTexture()
{
    QImage image(QStringLiteral("://gfx/font.png"));
    // Without the image m_fontTexture isn't set, and drawLabels skips its drawing while that
    // pointer is null.
    if (image.isNull())
        return;
    // Image rows run from the top and texture rows from the bottom, so the image is flipped to
    // stand upright.
    m_fontTexture = new QOpenGLTexture(image.mirrored());
    m_fontTexture->setMinificationFilter(QOpenGLTexture::Nearest);
    m_fontTexture->setMagnificationFilter(QOpenGLTexture::Linear);
    m_fontTexture->setWrapMode(QOpenGLTexture::Repeat);
}

// Replaces the buffer's whole contents and creates it on first use, so it must run with the
// context current. The data is copied, which lets callers reuse or drop the vector.
void GLChart::upload(QOpenGLBuffer &buffer, const std::vector<float> &floats)
{
    if (!buffer.isCreated())
        buffer.create();
    buffer.bind();
    buffer.allocate(floats.data(), int(floats.size() * sizeof(float)));
    buffer.release();
}

// Moves the current ticks to the previous lists and computes new ones for m_view, then pairs the
// values found in both. A second call for the same view pairs every tick, which makes all lines
// staying ones.
void GLChart::updateTicks()
{
    const chartmath::Bounds b = m_view.bounds();
    m_xMatchTolerance = (b.right - b.left) * 1e-4;
    m_xTicksPrevious = m_xTicks;
    chartmath::makeTicks(m_xTicks, b.left, b.right, 1.0);
    chartmath::matchTicks(m_xTicks, m_xTicksPrevious, m_xMatchTolerance, 1.0, m_xTicksMatched, m_xTicksPreviousMatched);
    // Tick values are in label units. Dividing their distance by the shown group's scale brings it
    // to view units, where the tolerance is a ten-thousandth of the visible height.
    const double k = m_xyMode ? 1.0 : groupScale(m_scaleGroup);
    // All groups are kept up to date, not just the shown one, so a change of scale group already
    // has its previous ticks.
    for (size_t g = 0; g < 5; ++g) {
        m_yTicksPrevious[g] = m_yTicks[g];
        chartmath::makeTicks(m_yTicks[g], b.bottom, b.top, g == 4 ? 1.0 : groupScale(int(g)));
        chartmath::matchTicks(m_yTicks[g], m_yTicksPrevious[g], (b.top - b.bottom) * 1e-4, k, m_yTicksMatched[g],
                              m_yTicksPreviousMatched[g]);
    }
}

bool GLChart::seriesPasses(int j) const
{
    if (!seriesVisible(j))
        return false;
    // Filter 3 shows series 12 to 17. Filter 2 shows 6 to 11 and also 24 onwards, which share that
    // group's scale.
    return m_groupFilter == 0 || j / 6 == m_groupFilter - 1 || (m_groupFilter == 2 && j >= 24);
}

// Rebuilds the line buffers of the visible series and the segment band for the current view. The
// colours, float counts and buffers are parallel lists that paintGL walks with one index, so each
// drawn series must add to all three.
void GLChart::buildSeriesLines()
{
    m_drawnSeries.clear();
    if (!m_data)
        return;
    const chartmath::SeriesWindow w
            = chartmath::seriesWindow(m_data->pointsCount(), m_timeStep, m_view.bounds(), std::max(1, width()));
    if (!w.valid)
        return; // the previous frame's lines stay
    glLineWidth(2.0f);
    m_seriesBuffers.clear();
    m_seriesColors.clear();
    m_seriesFloatCounts.clear();
    m_bandRuns.clear();
    bool bandDone = false;
    std::vector<float> vertices;
    for (int j = m_firstSeries; j < m_seriesEnd; ++j) {
        if (!seriesPasses(j))
            continue;
        const QVector<double> *values = m_data->series(j);
        // The window's indices come from pointsCount, so a shorter series would be read past its
        // end.
        if (!values || values->size() < m_data->pointsCount())
            continue;
        vertices.clear();
        const GraphSeries *collected = m_data.get();
        // Segment types depend on the point and not on the series, so the band is collected only
        // until one series has produced runs. With every series hidden there is no band either.
        chartmath::buildSeriesLine(*values, w, m_timeStep, groupScale(j < 24 ? j / 6 : 1), vertices,
                                   bandDone ? nullptr : &m_bandRuns,
                                   [collected](int i) { return collected->pointSegmentType(i); });
        if (!m_bandRuns.empty())
            bandDone = true;
        auto buffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
        upload(*buffer, vertices);
        m_seriesBuffers.push_back(std::move(buffer));
        m_seriesColors.push_back(m_data->seriesColor(j));
        m_seriesFloatCounts.push_back(int(vertices.size()));
        m_drawnSeries.append(j);
    }
    std::vector<float> band;
    // Each run takes two triangles, that is 6 vertices of 5 floats: r, g, b, x, y.
    band.reserve(m_bandRuns.size() * 30);
    for (const chartmath::BandRun &r : m_bandRuns) {
        const QColor c = pathviewcolors::orBlack(colorpalettes::segmentTypeColor(r.segmentType));
        const float rgb[3] = {float(c.redF()), float(c.greenF()), float(c.blueF())};
        const float corners[6][2] = {{r.x0, 1}, {r.x1, 1}, {r.x0, -1}, {r.x1, 1}, {r.x0, -1}, {r.x1, -1}};
        for (const auto &v : corners)
            band.insert(band.end(), {rgb[0], rgb[1], rgb[2], v[0], v[1]});
    }
    upload(m_bandBuffer, band);
    m_bandVertices = int(band.size() / 5);
}

// Builds the path as separate line pieces, each in the segment colour of its end point. A piece is
// considered when either of its ends is in view.
void GLChart::buildXyPath()
{
    std::vector<float> floats;
    m_xyVertices = 0;
    if (m_data && m_data->pointsCount() > 1) {
        const QVector<double> &xs = *m_data->series(0);
        const QVector<double> &ys = *m_data->series(1);
        const chartmath::Bounds b = m_view.bounds();
        auto inside = [&](int i) {
            return xs.at(i) <= b.right && xs.at(i) > b.left && ys.at(i) < b.top && ys.at(i) > b.bottom;
        };
        QVector<int> indices;
        const int n = std::min({m_data->pointsCount(), xs.size(), ys.size()});
        for (int i = 1; i < n; ++i)
            if (inside(i - 1) || inside(i))
                indices.append(i);
        // Thins out long paths: 750000 visible indices give s = 2, so every second one is used and
        // its piece reaches back two points, which keeps neighbouring pieces joined.
        const int s = std::max(1, indices.size() / 300000);
        for (int k = s; k < indices.size(); k += s) {
            const int i = indices.at(k);
            const int from = std::max(0, i - s);
            const QColor c = pathviewcolors::orBlack(colorpalettes::segmentTypeColor(m_data->pointSegmentType(i)));
            for (int at : {from, i})
                floats.insert(floats.end(), {float(c.redF()), float(c.greenF()), float(c.blueF()), float(xs.at(at)),
                                             float(ys.at(at))});
        }
    }
    upload(m_xyBuffer, floats);
    m_xyVertices = int(floats.size() / 5);
}

// Stores one glyph per character, since each becomes its own quad. Anchor 1 has its x and anchor 2
// its y replaced in drawLabels, so the 0 passed for that coordinate is a placeholder.
void GLChart::addLabel(double value, float x, float y, int anchor)
{
    const QString text = chartmath::labelText(value);
    for (int i = 0; i < text.size(); ++i)
        m_glyphs.append(Glyph{x, y, i, chartmath::glyphCode(text.at(i)), anchor});
}

// Sorts the ticks of one direction into three line sets by their fate in the transition, uploads
// them and queues a label for each current tick. Disappearing lines get no label.
void GLChart::buildGrid(bool horizontal)
{
    std::array<std::vector<float>, 3> lines; // appearing, disappearing, staying
    const QList<double> *now, *previous;
    const QList<int> *matched, *previousMatched;
    double s = 1.0;
    if (horizontal) {
        const size_t g = m_xyMode ? 4 : size_t(m_scaleGroup);
        s = m_xyMode ? 1.0 : groupScale(m_scaleGroup);
        now = &m_yTicks[g];
        previous = &m_yTicksPrevious[g];
        matched = &m_yTicksMatched[g];
        previousMatched = &m_yTicksPreviousMatched[g];
    } else {
        now = &m_xTicks;
        previous = &m_xTicksPrevious;
        matched = &m_xTicksMatched;
        previousMatched = &m_xTicksPreviousMatched;
    }
    auto put = [&](std::vector<float> &out, float v) {
        if (horizontal)
            out.insert(out.end(), {-1.0f, v, 1.0f, v});
        else
            out.insert(out.end(), {v, -1.0f, v, 1.0f});
    };
    for (int i = 0; i < now->size(); ++i) {
        // The line is placed at the scaled value but labelled with the unscaled one: with a group
        // scale of 50, tick 25 lies at y 0.5 and reads 25.
        const float v = float(now->at(i) / s);
        put(lines[matched->contains(i) ? 2 : 0], v);
        if (horizontal)
            addLabel(now->at(i), 0.0f, v, 1);
        else
            addLabel(now->at(i), v, 0.0f, 2);
    }
    for (int i = 0; i < previous->size(); ++i)
        if (!previousMatched->contains(i))
            put(lines[1], float(previous->at(i) / s));
    LineBuffers &target = horizontal ? m_horizLines : m_vertLines;
    for (size_t k = 0; k < 3; ++k) {
        upload(target.buffers[k], lines[k]);
        // Two floats make a vertex, and glDrawArrays counts vertices.
        target.counts[k] = int(lines[k].size() / 2);
    }
}

void GLChart::drawLines(QOpenGLShaderProgram *p, LineBuffers &lines)
{
    // Same order as the sets in buildGrid. At fraction 0.3 appearing lines have alpha 0.3 and
    // disappearing ones 0.7; staying lines hold 0.5 throughout.
    const float alphas[3] = {float(m_animFraction), float(1.0 - m_animFraction), 0.5f};
    p->bind();
    p->setUniformValue("MVP", m_mvp);
    for (size_t k = 0; k < 3; ++k) {
        if (lines.counts[k] == 0)
            continue;
        p->setUniformValue("alpha", alphas[k]);
        lines.buffers[k].bind();
        p->enableAttributeArray(0);
        p->setAttributeBuffer(0, GL_FLOAT, 0, 2, 0);
        glDrawArrays(GL_LINES, 0, lines.counts[k]);
        p->disableAttributeArray(0);
        lines.buffers[k].release();
    }
    p->release();
}

// Turns the queued glyphs into textured quads. Sizes are given in pixels and converted with
// m_xPerPixel and m_yPerPixel, which paintGL sets beforehand, so the text keeps its size at any
// zoom.
void GLChart::drawLabels()
{
    std::vector<float> floats;
    floats.reserve(size_t(m_glyphs.size()) * 36);
    const int w = std::max(1, width()), h = std::max(1, height());
    for (const Glyph &g : m_glyphs) {
        float x = g.x, y = g.y;
        if (g.anchor == 1)
            x = float(m_view.worldX(10, w));
        else if (g.anchor == 2)
            y = float(m_view.worldY(h - 10, h));
        // Characters are 10 pixels wide and advance by 10.5, so the third one (index 2) starts 21
        // pixels after x.
        const float left = x + g.index * 10.0f * m_xPerPixel * 1.05f;
        const float right = left + 10.0f * m_xPerPixel;
        const float bottom = y, top = y + 14.0f * m_yPerPixel;
        const chartmath::GlyphCell c = chartmath::glyphCell(g.code);
        const float a = float(g.anchor);
        const float quad[6][4] = {{left, top, c.u0, c.v1},  {right, top, c.u1, c.v1},   {left, bottom, c.u0, c.v0},
                                  {right, top, c.u1, c.v1}, {left, bottom, c.u0, c.v0}, {right, bottom, c.u1, c.v0}};
        for (const auto &v : quad)
            floats.insert(floats.end(), {v[0], v[1], 0.0f, v[2], v[3], a});
    }
    upload(m_labelBuffer, floats);
    m_labelVertices = int(floats.size() / 6);
    if (m_labelVertices == 0 || !m_fontTexture)
        return;
    QOpenGLShaderProgram *p = m_programs[Numbers];
    p->bind();
    p->setUniformValue("MVP", m_mvp);
    glActiveTexture(GL_TEXTURE0);
    m_fontTexture->bind(0);
    p->setUniformValue("fontTexture", 0);
    m_labelBuffer.bind();
    for (int i = 0; i < 3; ++i)
        p->enableAttributeArray(i);
    // A vertex has 6 floats, 24 bytes: the position at 0, the texture coordinates at 12 and the
    // anchor at 20. This must match the order written into floats above.
    p->setAttributeBuffer(0, GL_FLOAT, 0, 3, 24);
    p->setAttributeBuffer(1, GL_FLOAT, 12, 2, 24);
    p->setAttributeBuffer(2, GL_FLOAT, 20, 1, 24);
    glDrawArrays(GL_TRIANGLES, 0, m_labelVertices);
    for (int i = 0; i < 3; ++i)
        p->disableAttributeArray(i);
    m_labelBuffer.release();
    m_fontTexture->release();
    p->release();
}

void GLChart::drawZoomBox()
{
    // The corners go top left, top right, bottom left, bottom right, the zigzag a triangle strip
    // needs to fill the rectangle.
    const std::vector<float> rect = {float(m_box.left), float(m_box.top),    float(m_box.right), float(m_box.top),
                                     float(m_box.left), float(m_box.bottom), float(m_box.right), float(m_box.bottom)};
    upload(m_rectBuffer, rect);
    QOpenGLShaderProgram *p = m_programs[Rect];
    p->bind();
    p->setUniformValue("MVP", m_mvp);
    m_rectBuffer.bind();
    p->enableAttributeArray(0);
    p->setAttributeBuffer(0, GL_FLOAT, 0, 2, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    p->disableAttributeArray(0);
    m_rectBuffer.release();
    p->release();
}

void GLChart::paintGL()
{
    if (!initialized)
        return;
    makeCurrent();
    prepareFrame();
    const chartmath::Bounds b = m_view.bounds();
    m_xPerPixel = float((b.right - b.left) / std::max(1, width()));
    m_yPerPixel = float((b.top - b.bottom) / std::max(1, height()));
    m_xMatchTolerance = (b.right - b.left) * 1e-4;
    m_mvp.setToIdentity();
    m_mvp.ortho(float(b.left), float(b.right), float(b.bottom), float(b.top), 0.0f, 15.0f);

    // During an animation the ticks from startViewAnimation must stay: recomputing them would
    // replace the previous lists and end the fade early.
    if (!m_animating)
        updateTicks();
    // buildGrid only appends, so the last frame's labels have to go first.
    m_glyphs.clear();

    // Draws vertices of 20 bytes, the colour at 0 and the position at 12, as the band and the XY
    // path are built. The locations 0 and 1 are those createPrograms binds for these two programs.
    auto drawColoured = [this](QOpenGLShaderProgram *p, QOpenGLBuffer &buffer, GLenum mode, int count) {
        if (count == 0)
            return;
        p->bind();
        p->setUniformValue("MVP", m_mvp);
        buffer.bind();
        p->enableAttributeArray(0);
        p->enableAttributeArray(1);
        p->setAttributeBuffer(0, GL_FLOAT, 0, 3, 20);
        p->setAttributeBuffer(1, GL_FLOAT, 12, 2, 20);
        glDrawArrays(mode, 0, count);
        p->disableAttributeArray(0);
        p->disableAttributeArray(1);
        buffer.release();
        p->release();
    };
    if (m_xyMode) {
        buildXyPath();
        drawColoured(m_programs[Xy], m_xyBuffer, GL_LINES, m_xyVertices);
    } else {
        buildSeriesLines();
        QOpenGLShaderProgram *p = m_programs[Graphs];
        p->bind();
        p->setUniformValue("MVP", m_mvp);
        for (size_t i = 0; i < m_seriesBuffers.size(); ++i) {
            p->setUniformValue("col", m_seriesColors[i]);
            m_seriesBuffers[i]->bind();
            p->enableAttributeArray(0);
            p->setAttributeBuffer(0, GL_FLOAT, 0, 2, 0);
            glDrawArrays(GL_LINES, 0, m_seriesFloatCounts[i] / 2);
            p->disableAttributeArray(0);
            m_seriesBuffers[i]->release();
        }
        p->release();
        drawColoured(m_programs[Band], m_bandBuffer, GL_TRIANGLES, m_bandVertices);
    }
    // Each grid is built just before it is drawn; the labels of both directions are then drawn
    // together.
    buildGrid(true);
    drawLines(m_programs[Horiz], m_horizLines);
    buildGrid(false);
    drawLines(m_programs[Vert], m_vertLines);
    drawLabels();
    if (m_zoomBoxActive)
        drawZoomBox();
}
