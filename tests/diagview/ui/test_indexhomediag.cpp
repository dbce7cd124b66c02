// The index homing page: where a home offset puts the marker, the grey markers after binding,
// the disabled bar of a kit no axis uses, the blue marker of a new report, the zones, and the
// page in the diagnostic window only for a controller that homes to the index.
#include "diagfacade.h"
#include "diagview/diagnosticwindow.h"
#include "diagview/indexhomediag.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using diagtest::DiagFacade;

namespace {

TEST(IndexHomeDiagTest, MarkerPositionOfAnOffset)
{
    const struct
    {
        double steps;
        uint32_t offset;
        double position;
    } table[] = {{1000, 0, 0.5}, {1000, 500, 0.0},         {1000, 1250, 0.75}, {1000, 4294967295u, 0.795},
                 {0, 100, 0.5},  {std::nan(""), 100, 0.5}, {-10, 3, 0.5},      {2048, 1024, 0.0}};
    for (const auto &r : table)
        EXPECT_NEAR(MKitsIndexHomeDiagWidget::markerPosition(r.steps, r.offset), r.position, 1e-9)
                << r.steps << " " << r.offset;
}

TEST(IndexHomeDiagTest, BindingReportsAndZones)
{
    DiagFacade f;
    const MotionKitDescriptor used(ModuleDescriptor(SysModuleIP, 0), 0);
    const MotionKitDescriptor free(ModuleDescriptor(SysModuleIP, 0), 1);
    f.kits = {used, free};
    f.axisKits[2] = {used};
    f.freeKits = {free};
    for (const auto &k : f.kits) {
        f.stepsBetweenIndexes[k] = 1000;
        f.warningHalf[k] = 0.1;
        f.forbiddenHalf[k] = 0.04;
    }
    f.homeOffsets[used] = 1250;
    MKitsIndexHomeDiagWidget page;
    page.setupWidget(&f);
    IndexHomeDiagWidget *a = page.diagram(used);
    IndexHomeDiagWidget *b = page.diagram(free);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(a->markerDstPos(), 0.75);
    EXPECT_DOUBLE_EQ(a->warningZone(), 0.2);
    EXPECT_DOUBLE_EQ(a->forbiddenZone(), 0.08);
    EXPECT_EQ(a->markerColor(), QColor(160, 160, 164));
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(page.caption(used)->text(), QStringLiteral("MKit 0"));
    EXPECT_EQ(page.caption(free)->toolTip(), QStringLiteral("Axis -"));
    EXPECT_NE(page.caption(used)->toolTip(), QStringLiteral("Axis -"));

    // A new measurement: blue and enabled, gliding to its place.
    f.homeOffsets[free] = 500;
    Q_EMIT f.motionKitHomeOffToIndexChanged_SIG(free, 500);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(b->markerColor(), QColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(b->markerDstPos(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(b->markerPos() - 0.0) < 1e-6; }, 30000));
    // A new period moves the marker with the stored offset.
    f.stepsBetweenIndexes[free] = 4000;
    Q_EMIT f.motionKitStepsBetweenIndexesChanged_SIG(free, 4000);
    EXPECT_DOUBLE_EQ(b->markerDstPos(), 0.625);
    Q_EMIT f.motionKitHomeSurroundIndexWarningChanged_SIG(free, 0.3);
    Q_EMIT f.motionKitHomeSurroundIndexForbidenChanged_SIG(free, 0.6);
    EXPECT_DOUBLE_EQ(b->warningZone(), 0.6);
    EXPECT_DOUBLE_EQ(b->forbiddenZone(), 1.2);
    // Reports for kits without a bar change nothing.
    Q_EMIT f.motionKitHomeOffToIndexChanged_SIG(MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 0), 0), 1);
    page.resize(300, 200);
    EXPECT_FALSE(page.grab().isNull());
}

TEST(IndexHomeDiagTest, TabOnlyForAControllerThatHomesToTheIndex)
{
    DiagFacade f;
    f.descriptor.invalid = false;
    f.descriptor.features.homeToIndex = 1;
    f.kits = {MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), 0)};
    f.stepsBetweenIndexes[f.kits.first()] = 1000;
    DiagnosticWindow w(&f);
    ASSERT_EQ(w.tabs()->count(), 5);
    EXPECT_EQ(w.tabs()->tabText(3), QStringLiteral("Index Homing Diagnostics"));
    EXPECT_NE(w.indexHoming()->diagram(f.kits.first()), nullptr);
    f.descriptor.features.homeToIndex = 0;
    DiagnosticWindow without(&f);
    EXPECT_EQ(without.tabs()->count(), 4);
    EXPECT_EQ(without.indexHoming()->diagram(f.kits.first()), nullptr);
}

} // namespace
