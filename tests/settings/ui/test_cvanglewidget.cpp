#include "settings/cvanglewidget.h"
#include "settings/ui/settingsrig.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

void wheel(QWidget *w, int delta)
{
    QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

class CornerAngle : public ::testing::Test
{
protected:
    settingstest::Rig rig;
    CVAngleVisualisationWidget widget{nullptr, rig.engine()};
};

TEST_F(CornerAngle, CaptionNamesTheRuleOfTheDrawnAngle)
{
    widget.resize(400, 300);
    struct Case
    {
        double cvStop;
        bool tangential;
        double lift;
        int wheelNotches; // from the initial 135°
        const char *caption;
        bool arc;
    };
    const Case cases[] = {
            {120, false, 30, 0, "135.0° between segments\n(Constant Velocity)", true},
            {135, false, 30, 0, "135.0° between segments\n(Constant Velocity)", false}, // equal: sharp corner
            {150, false, 30, 0, "135.0° between segments\n(Exact Stop)", false},
            {180, false, 30, 3, "180.0° between segments\n(Constant Velocity)", false},
            // The blend follows the CV stop angle alone, whatever the lift rule says.
            {120, true, 140, 0, "135.0° between segments\n(Exact Stop + tangential Z lift)", true},
    };
    for (const Case &c : cases) {
        CVAngleVisualisationWidget w(nullptr, rig.engine());
        w.resize(400, 300);
        w.setCvStopAboveAngle(c.cvStop);
        w.setTangAxisEnabled(c.tangential);
        w.setTangAxisLiftUpAngle(c.lift);
        for (int i = 0; i < c.wheelNotches; ++i)
            wheel(&w, 120);
        w.grab();
        EXPECT_EQ(w.captionText(), QString::fromUtf8(c.caption)) << c.cvStop;
        EXPECT_EQ(w.hasBlendArc(), c.arc) << c.cvStop;
    }
}

TEST_F(CornerAngle, InputsAreClampedAndTheWheelTurnsFifteenDegreesANotch)
{
    widget.setCvStopAboveAngle(1);
    EXPECT_EQ(widget.cvStopAboveAngle(), 2);
    widget.setCvStopAboveAngle(500);
    EXPECT_EQ(widget.cvStopAboveAngle(), 180);
    widget.setTangAxisLiftUpAngle(0);
    EXPECT_DOUBLE_EQ(widget.tangAxisLiftUpAngle(), 0.01);
    // Values that are no number are not taken.
    widget.setTangAxisLiftUpAngle(std::nan(""));
    widget.setCvStopAboveAngle(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(widget.tangAxisLiftUpAngle(), 0.01);
    EXPECT_EQ(widget.cvStopAboveAngle(), 180);

    wheel(&widget, 120);
    EXPECT_EQ(widget.angleBetweenSegments(), 150);
    for (int i = 0; i < 5; ++i)
        wheel(&widget, 120);
    EXPECT_EQ(widget.angleBetweenSegments(), 180);
    for (int i = 0; i < 20; ++i)
        wheel(&widget, -120);
    EXPECT_EQ(widget.angleBetweenSegments(), 1);
}

TEST_F(CornerAngle, DrawingRadiusFollowsTheDrawingRectangle)
{
    // Drawing rectangle: height H - 0.15 H - 15 (no Z band).
    widget.resize(400, 300);
    widget.grab();
    EXPECT_DOUBLE_EQ(widget.drawingRadius(), 200); // taller than half its width
    widget.resize(800, 300);
    widget.grab();
    EXPECT_DOUBLE_EQ(widget.drawingRadius(), 240);
    // The blend keeps R/2 at 135°; just above the CV stop angle at 121° it is cut down.
    EXPECT_DOUBLE_EQ(widget.drawnBlendRadius(), widget.requestedBlendRadius());
    widget.setCvStopAboveAngle(120);
    for (int i = 0; i < 1; ++i)
        wheel(&widget, -112); // 135 - 14 = 121
    widget.grab();
    EXPECT_LT(widget.drawnBlendRadius(), widget.requestedBlendRadius());
}

TEST_F(CornerAngle, TourNeedsAShownPaintedWidgetAndHasOneMotionPerRange)
{
    QSignalSpy finished(&widget, &CVAngleVisualisationWidget::animationFinished_SIG);
    widget.startAnimation(); // hidden
    EXPECT_FALSE(widget.isAnimationRunning());
    widget.resize(400, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.repaint();
    ASSERT_TRUE(widget.isPainted());

    struct Case
    {
        bool tangential;
        double lift;
        int animations;
    };
    // Seven sweeps and a last one; the constant-velocity motion is one animation, an exact stop
    // three (with a pause or the turn), five with the Z lift.
    const Case cases[] = {{false, 30, 11}, {true, 30, 17}, {true, 0.05, 11}};
    for (const Case &c : cases) {
        widget.setTangAxisEnabled(c.tangential);
        widget.setTangAxisLiftUpAngle(c.lift);
        widget.startAnimation();
        EXPECT_TRUE(widget.isAnimationRunning());
        EXPECT_EQ(widget.tour().animationCount(), c.animations) << c.tangential << " " << c.lift;
    }
    // The replaced tours ended silently.
    EXPECT_EQ(finished.count(), 0);
    // The wheel does nothing while the tour plays.
    const double before = widget.angleBetweenSegments();
    wheel(&widget, 120);
    EXPECT_EQ(widget.angleBetweenSegments(), before);
}

TEST_F(CornerAngle, LightThemeColoursWithTheRingMadeOnce)
{
    EXPECT_EQ(widget.textColor(), QColor(80, 80, 80));
    EXPECT_EQ(widget.pathColor(), QColor(Qt::black));
    EXPECT_EQ(widget.sectorBrush(0).color(), QColor(0, 128, 0));
    EXPECT_EQ(widget.sectorBrush(1).color(), QColor(255, 170, 0));
    EXPECT_EQ(widget.sectorBrush(2).color(), QColor(255, 0, 0));
}

} // namespace
