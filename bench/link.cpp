// Speed of the two per-cycle jobs of the controller link, against its 16 ms cycle: packing a
// frame full of trajectory points and walking a reply that answers every poll.
#include "link/hardwareconnector.h"
#include "link/recordbytes.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

ZerbinDescriptor device(int kits)
{
    ZerbinDescriptor d;
    d._details.motionKitsCount = static_cast<uint8_t>(kits);
    return d;
}

QList<AxesTrajPoint> points(int n)
{
    QList<AxesTrajPoint> list;
    for (int i = 0; i < n; ++i) {
        AxesTrajPoint p;
        p.line = i;
        p.segType = 2;
        p.laserPower = -1;
        for (int a = 0; a < 6; ++a)
            p.pos[a] = i * 0.01 + a;
        list.append(p);
    }
    return list;
}

// A reply to a full frame of a six-kit controller: motion data, buffer state, status, probing,
// axis states, two module states, datagram counters, 4 x 50 scope samples and 32 IO pins.
QByteArray fullReply(int kits)
{
    using namespace recbytes;
    QByteArray r;
    for (int k = 0; k < kits; ++k) {
        putU8(r, 2);
        putU8(r, 0);
        putU8(r, 0);
        putU8(r, static_cast<uint8_t>(k));
        putU16(r, 7);
        for (int i = 0; i < 3; ++i) {
            putF64(r, 1.0 + k);
            putF32(r, 2.0);
            putF32(r, 3.0);
        }
        putF32(r, 0.1);
        putF32(r, 0.2);
        putU32(r, 0);
    }
    putU8(r, 3);
    putU32(r, 100);
    putU32(r, 0);
    putU8(r, 0);
    putU8(r, 0);
    putU8(r, 0);
    QByteArray status(41, '\0');
    status[0] = 10;
    status[1] = 3;
    status[19] = 1;
    r += status;
    putU8(r, 12);
    putU8(r, 0);
    for (int i = 0; i < 6; ++i)
        putF64(r, 0.0);
    QByteArray axes(37, '\0');
    axes[0] = 13;
    r += axes;
    for (int m = 0; m < 2; ++m) {
        QByteArray mod(11, '\0');
        mod[0] = 14;
        mod[1] = 1;
        mod[2] = static_cast<char>(m);
        mod[3] = 1;
        r += mod;
    }
    putU8(r, 19);
    putU32(r, 10);
    putU32(r, 10);
    putU8(r, 20);
    putU8(r, 0);
    putU8(r, 4);
    putU8(r, 50);
    for (int i = 0; i < 200; ++i)
        putF32(r, i * 0.5);
    putU8(r, 8);
    putU8(r, 0);
    putU8(r, 0);
    putU8(r, 0);
    putU8(r, 0);
    putU8(r, 0);
    putU8(r, 32);
    for (int i = 0; i < 32; ++i)
        putU32(r, static_cast<uint32_t>(i & 1));
    return r;
}

void BM_PackFullFrameOfPoints(benchmark::State &state)
{
    HardwareConnector hc(nullptr, 1, false);
    hc.setLinkState(true, true, true, device(6));
    const QList<AxesTrajPoint> source = points(39); // as many as one frame holds
    QList<AxesTrajPoint> pending;
    QByteArray frame;
    for (auto _ : state) {
        state.PauseTiming();
        pending = source;
        pending.detach();
        hc.executePoints_SLOT(&pending);
        state.ResumeTiming();
        hc.packFrame(frame, true);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["frameBytes"] = frame.size();
    state.counters["points"] = 39;
}
BENCHMARK(BM_PackFullFrameOfPoints)->Unit(benchmark::kMicrosecond);

void BM_WalkFullReply(benchmark::State &state)
{
    HardwareConnector hc(nullptr, 1, false);
    hc.setLinkState(true, true, true, device(6));
    const QByteArray reply = fullReply(6);
    for (auto _ : state) {
        hc.executePoints_SLOT(nullptr); // let every buffer report be taken
        const bool ok = hc.parseZerbinReply(reply);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["replyBytes"] = reply.size();
}
BENCHMARK(BM_WalkFullReply)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
