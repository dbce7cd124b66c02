// The zoomable chart view: keys zoom and scroll the chart whatever the modifiers, a double click
// resets the zoom, and a touch sequence drops mouse presses until the next release and ends the
// chart's animations for good.
#include "diagnostics/ui/chartview.h"

#include <QTest>
#include <QTouchDevice>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

using namespace QtCharts;

namespace {

struct ChartRig
{
    ChartRig()
    {
        auto *series = new QLineSeries;
        for (int i = 0; i <= 100; ++i)
            series->append(i, i % 10);
        chart = new QChart;
        chart->addSeries(series);
        chart->createDefaultAxes();
        chart->setAnimationOptions(QChart::SeriesAnimations);
        view = std::make_unique<ChartView>(chart);
        view->resize(400, 300);
        view->show();
        exposed = QTest::qWaitForWindowExposed(view.get());
    }
    QValueAxis *axis(Qt::Orientation o) const { return qobject_cast<QValueAxis *>(chart->axes(o).value(0)); }
    QPointF range(Qt::Orientation o) const { return {axis(o)->min(), axis(o)->max()}; }

    QChart *chart = nullptr;
    std::unique_ptr<ChartView> view;
    bool exposed = false;
};

TEST(ChartViewTest, KeysZoomAndScrollAndADoubleClickResets)
{
    ChartRig r;
    ASSERT_TRUE(r.exposed);
    EXPECT_EQ(r.view->rubberBand(), QChartView::RectangleRubberBand);
    const QPointF x0 = r.range(Qt::Horizontal);
    const QPointF y0 = r.range(Qt::Vertical);

    QTest::keyClick(r.view.get(), Qt::Key_Right);
    EXPECT_GT(r.range(Qt::Horizontal).x(), x0.x());
    QTest::keyClick(r.view.get(), Qt::Key_Left);
    EXPECT_NEAR(r.range(Qt::Horizontal).x(), x0.x(), 1e-9);
    QTest::keyClick(r.view.get(), Qt::Key_Up);
    EXPECT_GT(r.range(Qt::Vertical).x(), y0.x());
    QTest::keyClick(r.view.get(), Qt::Key_Down);
    EXPECT_NEAR(r.range(Qt::Vertical).x(), y0.x(), 1e-9);

    // Zoom with modifiers held and from the keypad.
    QTest::keyClick(r.view.get(), Qt::Key_Plus, Qt::ControlModifier);
    const double zoomedWidth = r.range(Qt::Horizontal).y() - r.range(Qt::Horizontal).x();
    EXPECT_LT(zoomedWidth, x0.y() - x0.x());
    QTest::keyClick(r.view.get(), Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier);
    EXPECT_LT(r.range(Qt::Horizontal).y() - r.range(Qt::Horizontal).x(), zoomedWidth);
    QTest::keyClick(r.view.get(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_NEAR(r.range(Qt::Horizontal).y() - r.range(Qt::Horizontal).x(), zoomedWidth, 1e-6);

    QTest::mouseDClick(r.view->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_NEAR(r.range(Qt::Horizontal).x(), x0.x(), 1e-9);
    EXPECT_NEAR(r.range(Qt::Horizontal).y(), x0.y(), 1e-9);
    EXPECT_NEAR(r.range(Qt::Vertical).y(), y0.y(), 1e-9);
}

TEST(ChartViewTest, TouchDropsMousePressesUntilAReleaseAndEndsAnimations)
{
    ChartRig r;
    QTouchDevice *device = QTest::createTouchDevice();
    QTest::touchEvent(r.view->viewport(), device).press(0, QPoint(100, 100), static_cast<QWidget *>(nullptr));
    EXPECT_TRUE(r.view->isTouching());
    EXPECT_EQ(r.chart->animationOptions(), QChart::NoAnimation);
    QTest::touchEvent(r.view->viewport(), device).release(0, QPoint(100, 100), static_cast<QWidget *>(nullptr));

    // A rubber band drag while touching: no zoom. The release ends the touching state.
    const QPointF x0 = r.range(Qt::Horizontal);
    QTest::mousePress(r.view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(r.view->viewport(), QPoint(200, 200));
    QTest::mouseRelease(r.view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_FALSE(r.view->isTouching());
    EXPECT_EQ(r.range(Qt::Horizontal), x0);
    // Afterwards keys and mouse work as before; the animations stay off.
    QTest::keyClick(r.view.get(), Qt::Key_Plus);
    EXPECT_NE(r.range(Qt::Horizontal), x0);
    EXPECT_EQ(r.chart->animationOptions(), QChart::NoAnimation);
}

} // namespace
