// The laser power line editor offscreen on a real engine: the nodes for a line (cut at 0 V and
// 10 V), the line read back from them, mouse drags along the edges, the engine's line at start
// and its announcements, Ok, Default and Cancel.
#include "lasercam/ui/laserdialogrig.h"

#include "lasercam/ui/curvedialog.h"
#include "lasercam/ui/editablelinegraphwidget.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using laserdialogtest::dragOnView;
using laserdialogtest::LaserDialogRig;

namespace {

// A dialog on the heap (it deletes itself once closed), shown and exposed.
QPointer<CurveDialog> openCurveDialog(Engine *engine)
{
    QPointer<CurveDialog> dialog = new CurveDialog(nullptr, engine);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    return dialog;
}

void closeCurveDialog(QPointer<CurveDialog> &dialog)
{
    if (dialog)
        dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPointF curveNodeAt(const CurveDialog *dialog, int index)
{
    return dialog->curve()->node(index)->pos();
}

// Sets the engine's line and waits until this thread has its announcement.
bool setEngineLine(Engine *engine, double offset, double gain)
{
    // The engine announces in its own thread: the announcement is counted here, queued.
    QObject here;
    bool announced = false;
    QObject::connect(
            engine, &Engine::laserGTVChanged_SIG, &here, [&] { announced = true; }, Qt::QueuedConnection);
    Q_EMIT engine->setLaserGTV_SIG(offset, gain);
    return testutil::waitUntil([&] { return announced; }, 30000);
}

} // namespace

TEST(CurveDialog, NodesOfALineAndTheLineReadBack)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    QPointer<CurveDialog> dialog = openCurveDialog(r.engine());
    EditableLineGraphWidget *curve = dialog->curve();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double offset, gain;
        QPointF low, high;
        const char *lowPercent, *lowVolts, *highPercent, *highVolts;
        double readOffset, readGain;
    } cases[] = {
            // The default: white 0 V, black 10 V.
            {0, 10.0 / 255, {-200, 200}, {200, -200}, "0.0%", "0.0V", "100.0%", "10.0V", 0, 10.0 / 255},
            {2, 4.0 / 255, {-200, 120}, {200, -40}, "0.0%", "2.0V", "100.0%", "6.0V", 2, 4.0 / 255},
            // Crosses 0 V at a quarter: the low node on the bottom edge.
            {-2.5, 10.0 / 255, {-100, 200}, {200, -100}, "25.0%", "0.0V", "100.0%", "7.5V", -2.5, 10.0 / 255},
            // Reaches 10 V at the middle: the high node is held just right of it, so the line read
            // back is a little flatter.
            {0, 20.0 / 255, {-200, 200}, {0.1, -200}, "0.0%", "0.0V", "50.0%", "10.0V", 0, 10.0 / (200.1 / 400 * 255)},
            // Above 10 V all along: the low node at the top of the left edge, the high one on the
            // top edge just right of the middle.
            {12, 0, {-200, -200}, {0.1, -200}, "0.0%", "10.0V", "50.0%", "10.0V", 10, 0},
            // Flat below 0 V: the low node stops at the middle of the bottom edge.
            {-3, 0, {-0.1, 200}, {200, 200}, "50.0%", "0.0V", "100.0%", "0.0V", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " gain " << c.gain);
        curve->laserGTVChanged_SLOT(c.offset, c.gain);
        EXPECT_NEAR(curveNodeAt(dialog, 0).x(), c.low.x(), 1e-9);
        EXPECT_NEAR(curveNodeAt(dialog, 0).y(), c.low.y(), 1e-9);
        EXPECT_NEAR(curveNodeAt(dialog, 1).x(), c.high.x(), 1e-9);
        EXPECT_NEAR(curveNodeAt(dialog, 1).y(), c.high.y(), 1e-9);
        EXPECT_EQ(curve->node(0)->percentText(), QString::fromLatin1(c.lowPercent));
        EXPECT_EQ(curve->node(0)->voltText(), QString::fromLatin1(c.lowVolts));
        EXPECT_EQ(curve->node(1)->percentText(), QString::fromLatin1(c.highPercent));
        EXPECT_EQ(curve->node(1)->voltText(), QString::fromLatin1(c.highVolts));
        EXPECT_NEAR(curve->getGTV(1), c.readOffset, 1e-9);
        EXPECT_NEAR(curve->getGTV(0), c.readGain, 1e-12);
        // The drawn line runs through both nodes.
        const QList<QPointF> points = curve->lineGraph()->points();
        ASSERT_EQ(points.size(), 2);
        EXPECT_EQ(points.at(0), curveNodeAt(dialog, 0));
        EXPECT_EQ(points.at(1), curveNodeAt(dialog, 1));
    }
    // A line that is no number moves nothing.
    curve->laserGTVChanged_SLOT(1, 4.0 / 255);
    const QPointF low = curveNodeAt(dialog, 0);
    const QPointF high = curveNodeAt(dialog, 1);
    curve->laserGTVChanged_SLOT(nan, 1.0);
    curve->laserGTVChanged_SLOT(0.0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(curveNodeAt(dialog, 0), low);
    EXPECT_EQ(curveNodeAt(dialog, 1), high);
    closeCurveDialog(dialog);
}

TEST(CurveDialog, StartsWithTheEngineLineAndFollowsItsAnnouncements)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    ASSERT_TRUE(setEngineLine(r.engine(), 2, 4.0 / 255));
    QPointer<CurveDialog> dialog = openCurveDialog(r.engine());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("CurveDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Laser power curve configuration"));
    EXPECT_EQ(curveNodeAt(dialog, 0), QPointF(-200, 120));
    EXPECT_EQ(curveNodeAt(dialog, 1), QPointF(200, -40));
    // A change made elsewhere (a script) while the dialog is open moves the nodes.
    ASSERT_TRUE(setEngineLine(r.engine(), -2.5, 10.0 / 255));
    EXPECT_TRUE(testutil::waitUntil([&] { return curveNodeAt(dialog, 0) == QPointF(-100, 200); }, 30000));
    EXPECT_EQ(curveNodeAt(dialog, 1), QPointF(200, -100));
    closeCurveDialog(dialog);
}

TEST(CurveDialog, DraggedNodesKeepToTheirEdgesAndHalves)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    QPointer<CurveDialog> dialog = openCurveDialog(r.engine());
    EditableLineGraphWidget *curve = dialog->curve();
    // The view shows 0.8 pixels a unit, so a mouse place is within a unit of the scene point.
    const double pixel = 1.3;

    // Into the middle of the plot, nearer the left edge: onto the left edge.
    dragOnView(curve, curveNodeAt(dialog, 0), QPointF(-150, 0));
    EXPECT_EQ(curveNodeAt(dialog, 0).x(), -200);
    EXPECT_NEAR(curveNodeAt(dialog, 0).y(), 0, pixel);
    // Nearer the bottom edge: onto it.
    dragOnView(curve, curveNodeAt(dialog, 0), QPointF(-120, 170));
    EXPECT_NEAR(curveNodeAt(dialog, 0).x(), -120, pixel);
    EXPECT_EQ(curveNodeAt(dialog, 0).y(), 200);
    // Along the bottom edge past the middle: it stops just left of it (49.975 %).
    dragOnView(curve, curveNodeAt(dialog, 0), QPointF(150, 200));
    EXPECT_EQ(curveNodeAt(dialog, 0), QPointF(-0.1, 200));
    EXPECT_EQ(curve->node(0)->percentText(), QStringLiteral("50.0%"));
    // Out of the plot: clamped, then onto an edge.
    dragOnView(curve, curveNodeAt(dialog, 0), QPointF(-260, -300));
    EXPECT_EQ(curveNodeAt(dialog, 0), QPointF(-200, -200));

    // The high node along the top edge towards the left stops just right of the middle.
    dragOnView(curve, curveNodeAt(dialog, 1), QPointF(-150, -200));
    EXPECT_EQ(curveNodeAt(dialog, 1), QPointF(0.1, -200));
    // Down into the plot near the right edge: onto the right edge.
    dragOnView(curve, curveNodeAt(dialog, 1), QPointF(180, 40));
    EXPECT_EQ(curveNodeAt(dialog, 1).x(), 200);
    EXPECT_NEAR(curveNodeAt(dialog, 1).y(), 40, pixel);
    // The line follows the nodes.
    EXPECT_EQ(curve->lineGraph()->points(), (QList<QPointF>{curveNodeAt(dialog, 0), curveNodeAt(dialog, 1)}));
    closeCurveDialog(dialog);
}

TEST(CurveDialog, OkSendsTheDraggedLineCancelAndDefaultSendNothing)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    QSignalSpy requests(r.engine(), &Engine::setLaserGTV_SIG);

    // Cancel after a drag: the engine keeps its line, and the dialog goes.
    QPointer<CurveDialog> dialog = openCurveDialog(r.engine());
    dragOnView(dialog->curve(), curveNodeAt(dialog, 0), QPointF(-200, 40));
    dialog->cancelButton()->click();
    closeCurveDialog(dialog);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(requests.count(), 0);

    // Default puts the nodes back and sends nothing; the window's close button sends nothing.
    dialog = openCurveDialog(r.engine());
    dragOnView(dialog->curve(), curveNodeAt(dialog, 1), QPointF(200, 0));
    dialog->defaultButton()->click();
    EXPECT_EQ(curveNodeAt(dialog, 0), QPointF(-200, 200));
    EXPECT_EQ(curveNodeAt(dialog, 1), QPointF(200, -200));
    closeCurveDialog(dialog);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(requests.count(), 0);
    EXPECT_NEAR(r.engine()->getLaserGTV(0), 10.0 / 255, 1e-15);

    // The low node dragged up the left edge to 4 V: Ok sends offset 4 and gain 6 / 255 and the
    // engine keeps them.
    dialog = openCurveDialog(r.engine());
    dragOnView(dialog->curve(), curveNodeAt(dialog, 0), QPointF(-200, 40));
    ASSERT_NEAR(curveNodeAt(dialog, 0).y(), 40, 1e-6);
    dialog->okButton()->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_NEAR(requests.at(0).at(0).toDouble(), 4.0, 1e-6);
    EXPECT_NEAR(requests.at(0).at(1).toDouble(), 6.0 / 255, 1e-9);
    EXPECT_TRUE(testutil::waitUntil([&] { return std::fabs(r.engine()->getLaserGTV(1) - 4.0) < 1e-6; }, 30000));
    EXPECT_NEAR(r.engine()->getLaserGTV(0), 6.0 / 255, 1e-9);
    closeCurveDialog(dialog);
    EXPECT_TRUE(dialog.isNull());
}

TEST(CurveDialog, Screenshot)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    QPointer<CurveDialog> dialog = openCurveDialog(r.engine());
    dialog->curve()->laserGTVChanged_SLOT(-2.5, 15.0 / 255);
    const QString path = testutil::artefactPath(QStringLiteral("laser-curve-dialog.png"));
    EXPECT_TRUE(dialog->grab().save(path));
    closeCurveDialog(dialog);
}
