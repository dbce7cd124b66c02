// The planner tester's chart: its maths (grid values, labels, glyph cells, decimation, the view's
// mouse operations), its controls, and the chart drawn on Mesa's software renderer from a test
// that the real tester ran in a real engine. The GL case needs a display (the suite runs it under
// Xvfb) and skips itself on the offscreen platform.

#include "config/colorpalettes.h"
#include "engine/enginerig.h"
#include "params/params.h"
#include "pathview/chartdialog.h"
#include "pathview/chartmaths.h"
#include "pathview/glchart.h"
#include "support/threadsafespy.h"
#include "tester/graphdata.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>

using namespace chartmath;

namespace {

bool chartHasDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
           && QGuiApplication::platformName() != QLatin1String("minimal");
}

QList<double> ticks(double lo, double hi, double s)
{
    QList<double> t;
    makeTicks(t, lo, hi, s);
    return t;
}

std::shared_ptr<const GraphSeries> rampSeries(int n)
{
    GraphData d(0.0005);
    for (int i = 0; i < n; ++i) {
        QueuedTrajPoint p;
        p.pos.at(0) = i * 0.01;
        p.pos.at(1) = std::sin(i * 0.01);
        p.vel.at(0) = 20.0;
        p.velLimit = 25.0;
        p.segType = i < n / 2 ? 1 : 2;
        d.put(p);
    }
    return d.takeSeries();
}

} // namespace

TEST(ChartMaths, RoundTickValues)
{
    struct Case
    {
        double lo, hi, s;
        QList<double> expected;
    };
    const QList<Case> cases = {
            // Span exactly 1: power 1, 80 divisions.
            {0.0, 1.0, 1.0, {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0}},
            {0.0, 0.9999, 1.0, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
            // A 10 s test's initial time axis.
            {-0.5, 10.5, 1.0, {0, 1.25, 2.5, 3.75, 5, 6.25, 7.5, 8.75, 10, 11.25}},
            // Scaled -275..275: -275 rounds away from zero, -25 to -50, and the zero comes last.
            {-1.1, 1.1, 250.0, {-300, -250, -200, -150, -100, -50, 50, 100, 150, 200, 250, 300, 0}},
            // Nothing to divide: only the zero line.
            {std::nan(""), 1.0, 1.0, {0}},
    };
    for (const Case &c : cases) {
        const QList<double> t = ticks(c.lo, c.hi, c.s);
        ASSERT_EQ(t.size(), c.expected.size()) << c.lo << ".." << c.hi;
        for (int i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t.at(i), c.expected.at(i), 1e-5) << c.lo << ".." << c.hi << " #" << i;
    }
    // However wide the range, a list stays bounded.
    EXPECT_LE(ticks(-1e12, 1e12, 1.0).size(), 80 + 8);
}

TEST(ChartMaths, TicksMatchTheirPreviousValues)
{
    QList<int> now, prev;
    matchTicks({0, 1, 2, 3}, {2, 3, 4}, 1e-3, 1.0, now, prev);
    EXPECT_EQ(now, (QList<int>{2, 3}));
    EXPECT_EQ(prev, (QList<int>{0, 1}));
    matchTicks({0, 50}, {0.0, 50.01}, 1e-3, 100.0, now, prev); // scaled by the group's magnitude
    EXPECT_EQ(now.size(), 2);
}

TEST(ChartMaths, LabelsAndGlyphCells)
{
    const QList<QPair<double, QString>> labels = {
            {1234.5678, "1234.57"}, {0.5, "0.5"}, {-0.25, "-0.25"}, {0.0, "0"}, {2e6, "2e+06"}, {-1.5e6, "-1.5e+06"}};
    for (const auto &l : labels)
        EXPECT_EQ(labelText(l.first), l.second) << l.first;
    EXPECT_EQ(glyphCode(QLatin1Char('7')), 7);
    EXPECT_EQ(glyphCode(QLatin1Char('.')), -2);
    EXPECT_EQ(glyphCode(QLatin1Char('-')), -3);
    const GlyphCell three = glyphCell(3);
    EXPECT_FLOAT_EQ(three.u0 * 512, 95.0f);
    EXPECT_FLOAT_EQ(three.u1 * 512, 115.0f);
    EXPECT_FLOAT_EQ(three.v0 * 256, 188.0f);
    EXPECT_FLOAT_EQ(three.v1 * 256, 216.0f);
    EXPECT_FLOAT_EQ(glyphCell(-2).u0 * 512, 427.0f);
    EXPECT_FLOAT_EQ(glyphCell(-3).u0 * 512, 393.0f);
    EXPECT_FLOAT_EQ(glyphCell(-5).v1 * 256, 250.0f);
}

TEST(ChartMaths, ViewOperations)
{
    // The whole 10 s test, widened to 1e-8 when there is nothing to show.
    View v = initialView(10.0);
    Bounds b = v.bounds();
    EXPECT_DOUBLE_EQ(b.left, -0.5);
    EXPECT_DOUBLE_EQ(b.right, 10.5);
    EXPECT_DOUBLE_EQ(b.top, 1.1);
    b = initialView(0.0).bounds();
    EXPECT_NEAR(b.right - b.left, 1e-8, 1e-15);

    // The wheel: one factor per event, the point under the cursor stays.
    for (int steps : {3, -2}) {
        View w = initialView(10.0);
        const double x = w.worldX(123, 400), y = w.worldY(77, 300);
        zoomAt(w, 123, 77, steps, 400, 300);
        EXPECT_DOUBLE_EQ(w.halfHeight, 1.1 * (steps > 0 ? 1.5 : 0.75));
        EXPECT_NEAR(w.worldX(123, 400), x, 1e-9);
        EXPECT_NEAR(w.worldY(77, 300), y, 1e-9);
    }
    View big = initialView(10.0);
    big.halfHeight = 1e10;
    zoomAt(big, 0, 0, 1, 400, 300);
    EXPECT_EQ(big.halfHeight, 1e10);

    // Drag zoom: vertical keeps the x range, one 1.15 step per event, refused at the limits.
    View d = initialView(10.0);
    const double xRange = 2 * d.halfHeight * d.aspect;
    const double y = d.worldY(50, 300);
    ASSERT_TRUE(dragZoom(d, 2, 0, 3, 200, 50, 400, 300));
    EXPECT_NEAR(d.halfHeight, 1.1 * 1.15, 1e-12);
    EXPECT_NEAR(2 * d.halfHeight * d.aspect, xRange, 1e-9);
    EXPECT_NEAR(d.worldY(50, 300), y, 1e-9);
    EXPECT_FALSE(dragZoom(d, 1, 0, 4, 0, 0, 400, 300));
    View tiny = initialView(10.0);
    tiny.aspect = 1e-11;
    EXPECT_FALSE(dragZoom(tiny, 1, -1, 0, 0, 0, 400, 300));

    // Pan: the content follows the cursor.
    View p = initialView(10.0);
    const double atX = p.worldX(100, 400), atY = p.worldY(100, 300);
    pan(p, 30, -20, 400, 300);
    EXPECT_NEAR(p.worldX(130, 400), atX, 1e-9);
    EXPECT_NEAR(p.worldY(80, 300), atY, 1e-9);

    // Zoom box: either drag direction gives the same view; an empty box changes nothing.
    View a = initialView(10.0), c = initialView(10.0);
    ASSERT_TRUE(boxView(a, pixelBox(a, 40, 30, 200, 150, 400, 300)));
    ASSERT_TRUE(boxView(c, pixelBox(c, 200, 150, 40, 30, 400, 300)));
    EXPECT_DOUBLE_EQ(a.centerX, c.centerX);
    EXPECT_DOUBLE_EQ(a.offsetY, c.offsetY);
    EXPECT_NEAR(a.worldX(0, 400), initialView(10.0).worldX(40, 400), 1e-9);
    View e = initialView(10.0);
    EXPECT_FALSE(boxView(e, pixelBox(e, 40, 30, 40, 150, 400, 300)));
    EXPECT_DOUBLE_EQ(e.aspect, 5.0);

    // The XY view without any x extent falls back to the time view's width, keeping offsetY.
    View xy = initialView(10.0);
    xy.offsetY = 0.3;
    xy = xyView(xy, 2.0, 2.0, -1.0, 1.0, 400, 300, 10.0);
    EXPECT_DOUBLE_EQ(xy.halfHeight, 1.1);
    EXPECT_DOUBLE_EQ(xy.aspect, 5.0);
    EXPECT_DOUBLE_EQ(xy.centerX, 0.0);
    EXPECT_DOUBLE_EQ(xy.offsetY, 0.3);
}

TEST(ChartMaths, SeriesDecimationAndBand)
{
    EXPECT_FALSE(seriesWindow(1, 0.0005, initialView(0.0005).bounds(), 400).valid);
    // A view past the end of the series still reads inside it.
    const SeriesWindow past = seriesWindow(1000, 0.0005, Bounds{5.0, 6.0, -1, 1}, 400);
    EXPECT_FALSE(past.valid && past.last > 999);

    QVector<double> values;
    for (int i = 0; i < 10000; ++i)
        values.append(i % 2 ? 2.0 : -2.0);
    const SeriesWindow w = seriesWindow(values.size(), 0.0005, initialView(5.0).bounds(), 500);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.last, 9999);
    EXPECT_GT(w.samplesPerVertex, 18.0);
    std::vector<float> out;
    std::vector<BandRun> runs;
    buildSeriesLine(values, w, 0.0005, 2.0, out, &runs, [](int i) { return i < 5000 ? 1 : 2; });
    // About one vertex per pixel column, within -1..1, ending at the last point.
    EXPECT_LT(out.size(), size_t(4 * 600));
    EXPECT_GT(out.size(), size_t(4 * 400));
    for (size_t i = 1; i < out.size(); i += 2)
        EXPECT_LE(std::fabs(out[i]), 1.0f);
    EXPECT_NEAR(out[out.size() - 2], 9999 * 0.0005, 1e-6);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().segmentType, 1);
    EXPECT_EQ(runs.back().segmentType, 2);
}

// The controls: a group chooses its scale and enables only its own boxes; boxes keep their state.
TEST(ChartControls, GroupsScalesAndSeriesBoxes)
{
    const std::shared_ptr<const GraphSeries> data = rampSeries(200);
    GLChartSet set(data, 0, 0, 0.0005);
    ChartControlFrame *c = set.controls();
    GLChart *chart = set.chart();
    ASSERT_EQ(c->seriesFrames().size(), 28);
    ASSERT_EQ(c->groupButtons().size(), 5);
    ASSERT_EQ(c->scaleButtons().size(), 4);
    EXPECT_TRUE(c->scaleButtons().at(0)->isChecked());
    EXPECT_TRUE(c->groupButtons().at(0)->isChecked());
    EXPECT_EQ(c->seriesFrames().at(24)->checkBox()->text(), QStringLiteral("Resultant velocity"));
    QSignalSpy scale(c, &ChartControlFrame::scaleRadioClicked);
    QSignalSpy groups(c, &ChartControlFrame::graphsGroupRadioClicked);

    // Unchecked under "All", it stays unchecked (and hidden) under its own group.
    c->seriesFrames().at(20)->checkBox()->click();
    EXPECT_FALSE(chart->seriesVisible(20));

    c->groupButtons().at(4)->click(); // Jerk
    EXPECT_EQ(groups.last().at(0).toInt(), 4);
    EXPECT_EQ(scale.last().at(0).toInt(), 3);
    EXPECT_EQ(chart->groupFilter(), 4);
    EXPECT_EQ(chart->scaleGroup(), 3);
    EXPECT_TRUE(c->scaleButtons().at(3)->isChecked());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c->scaleButtons().at(i)->isEnabled(), i == 3);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(c->seriesFrames().at(i)->isEnabled(), i >= 18 && i < 24) << i;
    EXPECT_FALSE(c->seriesFrames().at(20)->checkBox()->isChecked());
    EXPECT_FALSE(chart->seriesVisible(20));

    // Velocity: the two velocity extras are enabled, line and deviation keep their state disabled.
    c->groupButtons().at(2)->click();
    EXPECT_TRUE(c->seriesFrames().at(24)->isEnabled());
    EXPECT_TRUE(c->seriesFrames().at(25)->isEnabled());
    EXPECT_FALSE(c->seriesFrames().at(26)->isEnabled());
    EXPECT_TRUE(c->seriesFrames().at(26)->checkBox()->isChecked());
    // Clicking the checked button again re-emits the same values.
    const int before = groups.size();
    c->groupButtons().at(2)->click();
    EXPECT_EQ(groups.size(), before + 1);
    EXPECT_EQ(groups.last().at(0).toInt(), 2);

    // "All" enables everything and leaves the scale where it was.
    c->groupButtons().at(0)->click();
    EXPECT_EQ(chart->scaleGroup(), 1);
    EXPECT_TRUE(c->scaleButtons().at(1)->isChecked());
    for (int i = 0; i < 28; ++i)
        EXPECT_TRUE(c->seriesFrames().at(i)->isEnabled()) << i;
    c->scaleButtons().at(2)->click();
    EXPECT_EQ(chart->scaleGroup(), 2);
}

TEST(ChartControls, ChartStateBeforeGlAndTheXyToggle)
{
    GLChart empty(rampSeries(1), 0, 0, 0.0005);
    EXPECT_DOUBLE_EQ(empty.totalTime(), 0.0005);
    GLChart limited(rampSeries(10), 3, 5, 0.0005);
    EXPECT_EQ(limited.seriesEnd(), 8);
    EXPECT_FALSE(limited.seriesVisible(2));
    EXPECT_TRUE(limited.seriesVisible(7));

    GLChart chart(rampSeries(1000), 0, 0, 0.0005);
    EXPECT_NEAR(chart.viewBounds().left, -0.025, 1e-12);
    EXPECT_NEAR(chart.viewBounds().right, 0.525, 1e-12);
    EXPECT_DOUBLE_EQ(chart.groupScale(2), 1.0) << "an all-zero group counts as 1";
    EXPECT_DOUBLE_EQ(chart.drawnY(25, 25.0), 25.0 / 20.0) << "the extras scale with the velocities";
    chart.toggleXyMode();
    EXPECT_TRUE(chart.xyMode());
    chart.toggleXyMode();
    EXPECT_NEAR(chart.viewBounds().left, -0.025, 1e-12);
}

namespace {

void sendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// The mouse on the chart before its GL is up: a drag with both buttons locks to the direction
// first moved past 5 pixels (vertical when both are), the right button alone or with more than
// Shift pans, and a right press closes an open zoom box.
TEST(ChartControls, MouseDragModesAndTheZoomBox)
{
    struct Case
    {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int dragMode;
    };
    const Case cases[] = {
            {Qt::RightButton | Qt::LeftButton, Qt::NoModifier, 2},
            {Qt::RightButton, Qt::ShiftModifier, 2},
            {Qt::RightButton, Qt::NoModifier, 0},
            {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, 0},
    };
    for (const Case &c : cases) {
        GLChart chart(rampSeries(1000), 0, 0, 0.0005);
        chart.resize(400, 300);
        const View before = chart.view();
        sendMouse(&chart, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton, c.buttons, c.modifiers);
        sendMouse(&chart, QEvent::MouseMove, QPoint(103, 103), Qt::NoButton, c.buttons, c.modifiers);
        sendMouse(&chart, QEvent::MouseMove, QPoint(106, 106), Qt::NoButton, c.buttons, c.modifiers);
        EXPECT_EQ(chart.dragMode(), c.dragMode) << int(c.buttons) << " " << int(c.modifiers);
        if (c.dragMode == 2) {
            EXPECT_NEAR(chart.view().halfHeight, before.halfHeight * 1.15, 1e-12) << "one step per event";
        } else {
            EXPECT_DOUBLE_EQ(chart.view().halfHeight, before.halfHeight);
            EXPECT_LT(chart.view().centerX, before.centerX) << "the content follows the cursor";
        }
    }
    GLChart chart(rampSeries(1000), 0, 0, 0.0005);
    chart.resize(400, 300);
    sendMouse(&chart, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(chart.zoomBoxActive());
    sendMouse(&chart, QEvent::MouseMove, QPoint(150, 120), Qt::NoButton, Qt::LeftButton);
    sendMouse(&chart, QEvent::MouseButtonPress, QPoint(150, 120), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(chart.zoomBoxActive());
    // Released after the cancel, the box sets no view.
    const View before = chart.view();
    sendMouse(&chart, QEvent::MouseButtonRelease, QPoint(150, 120), Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(chart.view().halfHeight, before.halfHeight);
    // A box released without GL sets its view at once (the animation needs the GL).
    sendMouse(&chart, QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&chart, QEvent::MouseMove, QPoint(100, 75), Qt::NoButton, Qt::LeftButton);
    sendMouse(&chart, QEvent::MouseButtonRelease, QPoint(100, 75), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(chart.view().halfHeight, before.halfHeight / 4.0, 1e-12);
}

namespace {

void saveChartArtefact(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(KESTRIN_ARTEFACTS_DIR);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Rows (from the top) holding pixels of a colour family.
QMap<int, int> rowsOf(const QImage &image, const std::function<bool(const QColor &)> &is)
{
    QMap<int, int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (is(QColor(image.pixel(x, y))))
                ++rows[y];
    return rows;
}

} // namespace

// The chart dialog of a chart test that the engine's own tester ran on a short program: the four
// groups are drawn, the series agree with the planner's limits, and the velocity limit is drawn
// where the configured limit lies.
TEST(ChartGL, TesterChartDialogShowsTheRunAndItsLimits)
{
    if (!chartHasDisplay())
        GTEST_SKIP() << "needs a display with OpenGL (run under xvfb-run)";
    colorpalettes::setSegmentTypeColor(1, QColor(255, 0, 0));
    colorpalettes::setSegmentTypeColor(2, QColor(0, 255, 0));
    enginetest::EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine()); // 8 mm/s, 100 mm/s², 1000 mm/s³ on X, Y, Z
    ASSERT_TRUE(rig.load("G21 G90\nG1 X20 Y0 F600\nG1 X20 Y10\nG1 X0 Y0\n"));
    // A test starts where the parameter store says the machine stands: wait for the controller's
    // first position report.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const Vector6 at = rig.engine->getParams()->getRefPosition();
                return std::fabs(at.value(0)) < 1e-9 && std::fabs(at.value(1)) < 1e-9;
            },
            30000));
    Engine *engine = rig.engine.get();
    // The engine's thread emits the end: a spy that records under a lock.
    testutil::ThreadSafeSpy finished(engine, &Engine::generatingTestPointsFinished_SIG);
    QMetaObject::invokeMethod(engine, "makeGraphTest_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return !finished.isEmpty() && finished.last().at(0).value<TestType>() == TestPlanner; }, 60000));
    EXPECT_FALSE(finished.last().at(1).toBool());

    GLChartDialog *dialog = openTesterChartDialog(engine, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    GLChart *chart = dialog->chartSet()->chart();
    const GraphSeries *s = chart->graphData();
    ASSERT_GT(s->pointsCount(), 1000);
    EXPECT_LE(s->groupMax(1), 8.0 + 1e-6);
    EXPECT_GT(s->groupMax(1), 7.9) << "the 20 mm move reaches the axis limit";
    EXPECT_LE(s->groupMax(2), 100.0 + 1e-3);
    EXPECT_LE(s->groupMax(3), 1000.0 + 1e-2);
    // The velocity limit is the configured axis limit along one axis, and the path speed at which
    // the faster axis reaches it on the diagonal.
    int alongX = 0, diagonal = 0;
    for (int i = 0; i < s->pointsCount(); ++i) {
        const double vx = s->series(6)->at(i), vy = s->series(7)->at(i), limit = s->series(25)->at(i);
        if (std::fabs(vx) > 1.0 && std::fabs(vy) < 1e-9) {
            EXPECT_NEAR(limit, 8.0, 1e-6) << i;
            ++alongX;
        } else if (std::fabs(vx) > 1.0 && std::fabs(vy) > 0.5) {
            EXPECT_NEAR(limit, 8.0 * std::sqrt(5.0) / 2.0, 1e-6) << i;
            ++diagonal;
        }
    }
    EXPECT_GT(alongX, 1000);
    EXPECT_GT(diagonal, 1000);
    EXPECT_NEAR(s->series(0)->last(), 0.0, 1e-6);

    dialog->resize(900, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(testutil::waitUntil([&] { return chart->glReady() && !chart->animating(); }, 30000));
    QTest::qWait(50);
    const QImage all = chart->grabFramebuffer();
    saveChartArtefact(all, QStringLiteral("tester_chart"));
    saveChartArtefact(dialog->grab().toImage(), QStringLiteral("tester_chart_dialog"));
    EXPECT_EQ(chart->drawnSeries().size(), 28);
    EXPECT_GT(chart->bandRunCount(), 0);
    EXPECT_FALSE(chart->xTicks().isEmpty());

    // Only the velocity limit, in the velocity scale: its line lies at limit / largest velocity.
    for (int j = 0; j < 28; ++j)
        chart->setSeriesVisible(j, j == 25);
    chart->setScaleGroup(1);
    QTest::qWait(50);
    const QImage only = chart->grabFramebuffer();
    saveChartArtefact(only, QStringLiteral("tester_chart_velocity_limit"));
    const QMap<int, int> rows = rowsOf(
            only, [](const QColor &c) { return c.red() > 110 && c.green() < 60 && c.blue() > 40 && c.blue() < 120; });
    ASSERT_FALSE(rows.isEmpty()) << "the velocity limit is drawn";
    const Bounds b = chart->viewBounds();
    const double expectedRow = (b.top - chart->drawnY(25, 8.0)) / (b.top - b.bottom) * only.height();
    int near = 0;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (std::fabs(it.key() - expectedRow) <= 2.0)
            near += it.value();
    EXPECT_GT(near, only.width() / 3) << "the limit of 8 mm/s is drawn at its row " << expectedRow;
    dialog->close();
}

// The chart's own GL frame: view changes animate over eleven frames and a wheel event during one
// is ignored; hiding every series of the shown group leaves no line and no band; the XY path is
// drawn in the segment colours.
TEST(ChartGL, AnimationsFiltersAndTheXyPath)
{
    if (!chartHasDisplay())
        GTEST_SKIP() << "needs a display with OpenGL (run under xvfb-run)";
    colorpalettes::setSegmentTypeColor(1, QColor(255, 0, 0));
    colorpalettes::setSegmentTypeColor(2, QColor(0, 255, 0));
    GLChart chart(rampSeries(4000), 0, 0, 0.0005);
    chart.resize(400, 300);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    ASSERT_TRUE(testutil::waitUntil([&] { return chart.glReady() && !chart.animating(); }, 30000));
    EXPECT_DOUBLE_EQ(chart.animFraction(), 1.0);

    const double before = chart.view().halfHeight;
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(200, 150), chart.mapToGlobal(QPoint(200, 150)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&chart, &e);
    };
    wheel(240);
    EXPECT_TRUE(chart.animating());
    wheel(-120); // ignored while the first one runs
    ASSERT_TRUE(testutil::waitUntil([&] { return !chart.animating(); }, 30000));
    EXPECT_NEAR(chart.view().halfHeight, before * 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(chart.animFraction(), 1.0);

    chart.setGroupFilter(4);
    for (int j = 18; j < 24; ++j)
        chart.setSeriesVisible(j, false);
    chart.grabFramebuffer();
    EXPECT_TRUE(chart.drawnSeries().isEmpty());
    EXPECT_EQ(chart.bandRunCount(), 0);

    chart.toggleXyMode();
    ASSERT_TRUE(testutil::waitUntil([&] { return !chart.animating(); }, 30000));
    const QImage xy = chart.grabFramebuffer();
    saveChartArtefact(xy, QStringLiteral("tester_chart_xy"));
    int red = 0, green = 0;
    for (int y = 0; y < xy.height(); ++y)
        for (int x = 0; x < xy.width(); ++x) {
            const QColor c(xy.pixel(x, y));
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(red, 50) << "the first half of the path in its segment colour";
    EXPECT_GT(green, 50);
}
