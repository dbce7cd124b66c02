// A program through the planner loop and the points maker into the real controller link, talking
// to the controller simulator on loopback: the simulated axes end at the program's end position
// and the controller drops no point.
#include "executiontestutil.h"
#include "link/discovery.h"
#include "link/hardwareconnector.h"
#include "machine/motionkits.h"
#include "plannertestutil.h"
#include "simulator/loopbacksimulator.h"
#include "support/testutil.h"
#include "trajectory/trajectoryplanner.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace plannertest;
using exectest::FakeEngine;
using exectest::LimitsDevice;

namespace {

MotionKitDescriptor kitOf(int k)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k);
}

} // namespace

TEST(ExecutionOnSimulator, ProgramEndsWhereTheSimulatedAxesStand)
{
    simtest::LoopbackSimulator sim(zrbIPK);
    ASSERT_TRUE(sim.isRunning());
    auto *hc = new HardwareConnector(nullptr, sim.port());
    QObject receiver;
    ASSERT_TRUE(testutil::waitUntil([&] { return hc->getUdpClient() != nullptr; }, 30000));
    QList<UdpServerDescriptor> servers;
    ZerbinDescriptor descriptor;
    QMetaObject::invokeMethod(
            hc,
            [&] {
                servers = discoverServers(*hc->getUdpClient(), {QHostAddress(QHostAddress::LocalHost)});
                if (!servers.isEmpty())
                    descriptor = hc->getDevDesc(servers.first());
            },
            Qt::BlockingQueuedConnection);
    ASSERT_EQ(servers.size(), 1);

    // The trajectory side: the points maker answers the link's free-places reports (directly, on
    // the link's thread) through a device facade whose lists go to the link.
    LimitsDevice device;
    Params params;
    params.setDeviceDelegat(&device);
    params.setFeedrate(300.0);
    params.setPrecision(0.05);
    FakeEngine engine(&params, &device);
    engine.state.store(Trajectory);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT();
    QObject::connect(hc, &HardwareConnector::freePlacesInBufferChanged_SIG, &maker,
                     &TrajectoryPointsMaker::deviceTrajectoryBufferAvailable_SLOT, Qt::DirectConnection);
    QObject::connect(
            &device, &DeviceDelegat::executePoints_SIG, hc,
            [hc](QList<AxesTrajPoint> *points) { Q_EMIT hc->executePoints_SIG(points); }, Qt::DirectConnection);

    std::atomic<int> connected{0};
    std::atomic<int> lost{0};
    QObject::connect(hc, &HardwareConnector::connectionToDeviceFinished_SIG, &receiver, [&] { ++connected; });
    QObject::connect(hc, &HardwareConnector::connectionLost_SIG, &receiver, [&] { ++lost; });
    Q_EMIT hc->connectToDevice_SIG(descriptor);
    ASSERT_TRUE(testutil::waitUntil([&] { return connected.load() == 1; }, 30000));
    for (int axis = 0; axis < 3; ++axis) {
        Q_EMIT hc->mapMotionKitToAxis_SIG(axis, kitOf(axis), false);
        Q_EMIT hc->setAxisConfiguration_SIG(axis, true, 0, 10.0, 0.0, false, 1000.0, -1000.0, false, 0.0, true, false,
                                            axLinear);
    }
    Q_EMIT hc->configurationFinished_SIG();

    Program program;
    program.add(QStringLiteral("G1 X2 Y1"));
    program.add(QStringLiteral("G1 X3 Y-1 Z0.5"));
    program.add(QStringLiteral("G0 X1 Y2 Z1"));
    TrajectoryPlanner planner(&params, false, maker.getQueue(), nullptr);
    for (int i = 0; i < 6; ++i) {
        planner.setMaxVelocity(i, 8.0);
        planner.setMaxAcceleration(i, 100.0);
        planner.setMaxJerk(i, 1000.0);
    }
    planner.setSegmentSource(&program.list);
    const Vector6 end = planner.pathExecute(0, Vector6(), false, false, false, TestNone, &params);
    EXPECT_NEAR(end.value(0), 1.0, 1e-9);

    const Vector6 expected(1.0, 2.0, 1.0, 0, 0, 0);
    double at[3] = {};
    const auto standsAtTheEnd = [&] {
        sim.inSimulatorThread([&] {
            for (int k = 0; k < 3; ++k)
                at[k] = sim.device()->getMotionKits()->getRefPosition(kitOf(k));
        });
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(at[k] - expected.value(k)) > 1e-6)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(testutil::waitUntil(standsAtTheEnd, 30000))
            << "simulated axes at " << at[0] << ", " << at[1] << ", " << at[2];
    quint64 dropped = 1;
    sim.inSimulatorThread([&] { dropped = sim.device()->getExternalTrajCtrl()->getDroppedPoints(); });
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(lost.load(), 0);
    EXPECT_TRUE(engine.stops().isEmpty());

    QMetaObject::invokeMethod(hc, "cleanup_SLOT", Qt::BlockingQueuedConnection);
    delete hc;
}
