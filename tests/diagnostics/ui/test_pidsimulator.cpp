// The PID tuning and autotuning windows on the program's device model, connected over loopback to
// the controller simulator.
#include "diagnostics/ui/autotuningwindow.h"
#include "diagnostics/ui/pidconfigwidget.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "pidtestdevice.h"
#include "simulator/simdevicerig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

using namespace simtest;

namespace {

QMessageBox *openBox(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->objectName() == name && box->isVisible())
            return box;
    }
    return nullptr;
}

// Answers the link's free-places reports with empty point lists, as the trajectory side does
// while no program runs (the link waits for that answer before its next cycle). The link reads a
// list in its own thread and keeps the last one until its next cycle, so the lists stay with the
// connection, which the device model drops only after the link's thread has ended.
class IdleTrajectory
{
public:
    explicit IdleTrajectory(SimDeviceRig &rig)
    {
        auto lists = std::make_shared<std::deque<QList<AxesTrajPoint>>>();
        DeviceDelegat *facade = rig.facade;
        QObject::connect(
                rig.device.get(), &Device::trajBufferAvailable_SIG, rig.device.get(),
                [lists, facade](int) {
                    lists->emplace_back();
                    while (lists->size() > 4)
                        lists->pop_front();
                    Q_EMIT facade->executePoints_SIG(&lists->back());
                },
                Qt::DirectConnection);
    }
};

} // namespace

TEST(PidOnSimulator, ChosenStreamsReachTheScope)
{
    pidtest::TempSettings settings;
    SimDeviceRig rig;
    ASSERT_EQ(rig.connect(), crOk);
    IdleTrajectory idle(rig);
    ASSERT_TRUE(rig.configure(1));

    QPointer<MKitPidConfigWindow> w = new MKitPidConfigWindow();
    w->setupWidget(rig.facade, simKit(0));
    ChartScopeWidget *chart = w->panel()->scopeWidget();
    ASSERT_TRUE(chart->isSetUp());
    EXPECT_EQ(chart->channelsCount(), 2);
    EXPECT_DOUBLE_EQ(chart->sampleFreq(), 1000.0);

    // The choice reaches the simulator: stream 1 samples kit 0's reference velocity.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                bool chosen = false;
                rig.sim.inSimulatorThread([&] {
                    const auto streams = rig.sim.device()->getScopeStreams().value(0);
                    chosen = streams.contains(1) && streams.value(1).source == sdsMKitRefVelocity
                             && streams.value(1).kit == simKit(0);
                });
                return chosen;
            },
            30000));
    // Both streams' samples are drawn: the standing kit's reference velocity, and zeros for the
    // stream without a source.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->series(0)->count() > 0 && chart->series(1)->count() > 0; }, 30000));
    EXPECT_DOUBLE_EQ(chart->series(1)->at(chart->series(1)->count() - 1).y(), 0.0);
    EXPECT_LE(chart->series(1)->count(), 601);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(rig.disconnect());
}

TEST(PidOnSimulator, SliderDragReachesTheControllerAtMostOnceATickInItsUnits)
{
    pidtest::TempSettings settings;
    SimDeviceRig rig;
    ASSERT_EQ(rig.connect(), crOk);
    IdleTrajectory idle(rig);
    ASSERT_TRUE(rig.configure(1));

    QPointer<MKitPidConfigWindow> w = new MKitPidConfigWindow();
    w->setupWidget(rig.facade, simKit(0));
    QSlider *kp = w->panel()->gainSlider(0);
    int before = 0;
    rig.sim.inSimulatorThread([&] { before = rig.sim.device()->getPidWrites().size(); });

    // A drag of at least a second, and on until five polls have written (a crowded machine gives
    // this thread fewer polls a second): the upper bound below holds for any length of drag.
    auto writesSoFar = [&] {
        int n = 0;
        rig.sim.inSimulatorThread([&] { n = rig.sim.device()->getPidWrites().size() - before; });
        return n;
    };
    QElapsedTimer drag;
    drag.start();
    int value = 1000;
    while (drag.elapsed() < 1000 || (drag.elapsed() < 60000 && writesSoFar() < 5)) {
        kp->setValue(++value);
        QTest::qWait(5);
    }
    const qint64 dragMs = drag.elapsed();
    const float expectedKp = float(value / 10000.0) * 0.01f; // display 0.1xxx, controller 0.001xxx
    QList<ZerbinVirtualDevice::PidWrite> writes;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                rig.sim.inSimulatorThread([&] { writes = rig.sim.device()->getPidWrites().mid(before); });
                return !writes.isEmpty() && writes.last().pid.Kp == expectedKp;
            },
            30000));
    // One record per 100 ms poll at most (the first tick of the drag may come at once).
    EXPECT_LE(writes.size(), dragMs / MKitPidConfigWidget::SliderPollMs + 2);
    EXPECT_GE(writes.size(), 5);
    for (const auto &write : writes) {
        EXPECT_EQ(write.kit, simKit(0));
        EXPECT_LT(write.pid.Kp, 0.0021f); // controller units, never the 0.1.. shown
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(rig.disconnect());
}

TEST(PidOnSimulator, AutotuningOfAnAxisWithTwoSlavesShowsThreeTabsAndItsCompletion)
{
    SimDeviceRig rig;
    ASSERT_EQ(rig.connect(), crOk);
    IdleTrajectory idle(rig);
    const int before = rig.freePlacesReports.load();
    Q_EMIT rig.facade->setAxisMotionKitDesc_SIG(0, simKit(0), true);
    Q_EMIT rig.facade->setAxisMotionKitDesc_SIG(0, simKit(1), false);
    Q_EMIT rig.facade->setAxisMotionKitDesc_SIG(0, simKit(2), false);
    Q_EMIT rig.facade->setAxisEnable_SIG(0, true);
    Q_EMIT rig.facade->configurationFinished_SIG();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.freePlacesReports.load() > before; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.facade->getAxisMotionKits(0).size() == 3; }, 30000));
    ASSERT_TRUE(rig.enable());

    QPointer<AutoTuningVisualizationWindow> w = new AutoTuningVisualizationWindow();
    w->setupWidget(rig.facade, 0, QStringLiteral("X"));
    w->show();
    ASSERT_EQ(w->tabWidget()->count(), 3);
    EXPECT_EQ(w->tabWidget()->tabText(0), QStringLiteral("Axis X Master MotionKit"));
    EXPECT_EQ(w->tabWidget()->tabText(2), QStringLiteral("Axis X Slave 1 MotionKit"));
    EXPECT_EQ(w->scopeWidget()->channelsCount(), 3);

    // The request as the engine's autotuning act makes it.
    Q_EMIT rig.facade->executeAutotuning_SIG(0, 0.5, 5.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openBox(QStringLiteral("autotuningCompleteBox")) != nullptr; }, 30000));
    EXPECT_EQ(openBox(QStringLiteral("autotuningCompleteBox"))->text(),
              QStringLiteral("Autotuning finished successfully."));
    EXPECT_EQ(w->progressBar()->value(), 100);
    int starts = 0;
    rig.sim.inSimulatorThread([&] { starts = rig.sim.device()->getAutotuningStarts().size(); });
    EXPECT_EQ(starts, 1);
    openBox(QStringLiteral("autotuningCompleteBox"))->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    ASSERT_TRUE(rig.disconnect());
}
