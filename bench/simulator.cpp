// How far the controller simulator runs ahead of real time while it executes streamed points: each
// iteration is 10 ms of simulated controller time, done the way the simulator thread does it
// (a link request with 20 points and the status polls through the command layer, the manager's
// batch of 20 steps of 0.5 ms, and two ticks of every axis and motion kit). The figure
// simSecondsPerSecond is the simulated time per wall-clock second on one core; 1.0 is real time.
#include "machine/axes.h"
#include "machine/motionkits.h"
#include "protocol/recordbytes.h"
#include "simulator/zerbinaxesmanager.h"
#include "simulator/zerbinudpctrlconnectionhandler.h"
#include "simulator/zerbinvirtualdevice.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace recbytes;

constexpr int kPointsPer10Ms = 20;

QByteArray pointsRequest(int first)
{
    QByteArray b;
    putU8(b, 11);
    putU32(b, kPointsPer10Ms);
    for (int i = 0; i < kPointsPer10Ms; ++i) {
        putU32(b, uint32_t(first + i));
        putU8(b, 0);
        putU8(b, 0);
        putU16(b, uint16_t(first + i));
        for (int a = 0; a < 12; ++a)
            putF64(b, a < 6 ? 0.0005 * (first + i) * (a + 1) : 0.0);
    }
    // The polls of a link cycle.
    for (int op : {34, 2, 35, 37, 38, 12, 20, 56})
        putU8(b, uint8_t(op));
    return b;
}

void tickAxesAndKits(ZerbinVirtualDevice &device)
{
    for (int a = 0; a < device.getAxes()->getAxesCount(); ++a)
        device.getAxes()->getAxis(a)->update_SLOT();
    for (const MotionKitDescriptor *kit : device.getMotionKits()->getMotionKitsDescriptors())
        device.getMotionKits()->getMotionKit(*kit)->update_SLOT();
}

void BM_SimulatedTimeWhileStreaming(benchmark::State &state)
{
    ZerbinVirtualDevice device(zrbIPK);
    device.cleanup();
    ZerbinUdpCtrlConnectionHandler handler(&device);
    ZerbinAxesManager *manager = device.getAxesManager();
    // Six axes with a kit each follow the stream.
    for (int a = 0; a < 6; ++a) {
        device.getAxes()->setAxisEnable(a, true);
        device.getAxes()->setAxisMotionKit(a, MotionKitDescriptor(device.getModuleDescriptor(), a), true);
    }
    QByteArray reply;
    int next = 0;
    double simulated = 0.0;
    for (auto _ : state) {
        const QByteArray request = pointsRequest(next);
        next += kPointsPer10Ms;
        const int n = handler.onNewDataReceived(request.constData(), request.size(), reply, 5120);
        benchmark::DoNotOptimize(n);
        manager->runSteps(20);
        tickAxesAndKits(device);
        tickAxesAndKits(device);
        simulated += 0.010;
    }
    if (device.getExternalTrajCtrl()->getDroppedPoints() != 0)
        state.SkipWithError("points were dropped: the stream outran the simulated buffer");
    state.counters["simSecondsPerSecond"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["pointsPerSecond"] = benchmark::Counter(double(next), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedTimeWhileStreaming)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The 0.5 ms step alone: the trajectory executor's tick with its interpolation of 12 axes.
void BM_TrajectoryTick(benchmark::State &state)
{
    ZerbinVirtualDevice device(zrbIPK);
    device.cleanup();
    ZerbinUdpCtrlConnectionHandler handler(&device);
    ZerbinExternalTrajCtrl *traj = device.getExternalTrajCtrl();
    QByteArray reply;
    int next = 0;
    for (auto _ : state) {
        if (traj->getQueuedPoints() < kPointsPer10Ms) {
            state.PauseTiming();
            const QByteArray request = pointsRequest(next);
            next += kPointsPer10Ms;
            handler.onNewDataReceived(request.constData(), request.size(), reply, 5120);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(traj->updateISR());
    }
}
BENCHMARK(BM_TrajectoryTick)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
