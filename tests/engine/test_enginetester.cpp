// The engine's planner tester, headless: chart and path tests requested as the screens request
// them, run by the tester's own planner with the axis limits the device model reports, their
// results handed out as finished copies, and the engine's refusals.
#include "enginerig.h"

#include "params/params.h"
#include "tester/executedpoints.h"
#include "tester/graphdata.h"
#include "tester/tester.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace {

struct TesterReports
{
    QObject receiver;
    QList<QPair<int, bool>> finished;
    int reloads = 0;
    void attach(Engine *e)
    {
        QObject::connect(e, &Engine::generatingTestPointsFinished_SIG, &receiver,
                         [this](TestType t, bool stopped) { finished << qMakePair(int(t), stopped); });
        QObject::connect(e, &Engine::minMaxPositionsChanged_SIG, &receiver, [this](Vector6, Vector6) { ++reloads; });
    }
    bool waitFor(TestType type, int timeoutMs = 60000)
    {
        return testutil::waitUntil(
                [&] {
                    for (const auto &f : finished)
                        if (f.first == int(type))
                            return true;
                    return false;
                },
                timeoutMs);
    }
};

} // namespace

TEST(EngineTester, ChartAndPathTestsUseTheConfiguredLimitsAndPublishFinishedResults)
{
    EngineRig rig;
    TesterReports reports;
    reports.attach(rig.engine.get());
    Engine *e = rig.engine.get();
    EXPECT_EQ(e->getTestChartData(), nullptr);

    // Without a program both requests are refused with a warning.
    QMetaObject::invokeMethod(e, "makeGraphTest_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return rig.rec.warnings.contains(QStringLiteral("Gcode file is not loaded")); }, 30000));

    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine()); // 8 mm/s on X, Y and Z
    ASSERT_TRUE(rig.load("G21 G90\nG1 X12 F900\nG1 X12 Y6\n"));
    // A test starts where the parameter store says the machine stands: wait for the controller's
    // first position report.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const Vector6 at = rig.engine->getParams()->getRefPosition();
                return std::fabs(at.value(0)) < 1e-9 && std::fabs(at.value(1)) < 1e-9;
            },
            30000));
    ASSERT_TRUE(reports.waitFor(TestTime)); // the run time after the load

    QMetaObject::invokeMethod(e, "makeGraphTest_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(reports.waitFor(TestPlanner));
    const std::shared_ptr<const GraphSeries> chart = e->getTestChartData();
    ASSERT_NE(chart, nullptr);
    EXPECT_GT(chart->pointsCount(), 2000);
    EXPECT_LE(chart->groupMax(1), 8.0 + 1e-6) << "F900 is held to the device's axis limit";
    EXPECT_GT(chart->groupMax(1), 7.9);
    EXPECT_NEAR(chart->series(0)->last(), 12.0, 1e-6);
    EXPECT_NEAR(chart->series(1)->last(), 6.0, 1e-6);

    const int reloadsBefore = reports.reloads;
    QMetaObject::invokeMethod(e, "makeTestRealView_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(reports.waitFor(TestTimeWithPreview));
    const QList<Vector3> path = e->getRealTrajectory()->snapshot();
    ASSERT_GE(path.size(), 2);
    EXPECT_NEAR(path.last().value(0), 12.0, 1e-6);
    EXPECT_NEAR(path.last().value(1), 6.0, 1e-6);
    EXPECT_TRUE(testutil::waitUntil([&] { return reports.reloads > reloadsBefore; }, 30000))
            << "the path views reload after a path test";
    EXPECT_EQ(e->getTestChartData(), chart) << "a path test leaves the chart series alone";

    // A new load empties the executed path.
    ASSERT_TRUE(rig.load("G21 G90\nG1 X1 F600\n"));
    EXPECT_EQ(e->getRealTrajectory()->size(), 0);
}
