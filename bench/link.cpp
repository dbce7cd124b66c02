// Speed of the two per-cycle jobs of the controller link, against its 16 ms cycle: packing a
// frame full of trajectory points and walking a reply that answers every poll. Both run on their
// own classes, without a link, a thread or a socket.
#include "link/framewriter.h"
#include "link/linkrecordbuilder.h"
#include "link/replyreader.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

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

// Counts the records it is handed, so that the decoding cannot be optimised away.
struct CountingSink : ReplySink
{
    int records = 0;
    void motionKitData(const MotionKitDescriptor &, const MotionKitMotionData &) override { ++records; }
    bool bufferState(const BufferStateRecord &) override { return ++records > 0; }
    void ioPinValues(const IOPortDescriptor &, const QVector<IOPinVal> &) override { ++records; }
    void ctrlStatus(const CtrlStatusRecord &) override { ++records; }
    void scopeSamples(int, int, const QVector<float> &) override { ++records; }
    void datagramCounters(int32_t, int32_t) override { ++records; }
};

void BM_PackFullFrameOfPoints(benchmark::State &state)
{
    PendingCommands pending;
    SyncEventCounts sync;
    FrameWriter::LinkState link;
    link.configured = link.statusReceived = true;
    const QList<AxesTrajPoint> source = points(39); // as many as one frame holds
    QList<AxesTrajPoint> list;
    QByteArray frame;
    for (auto _ : state) {
        state.PauseTiming();
        list = source;
        list.detach();
        pending.points = &list;
        state.ResumeTiming();
        FrameWriter writer(pending, sync, link);
        writer.pack(frame, true);
        benchmark::DoNotOptimize(frame.data());
    }
    if (!list.isEmpty())
        state.SkipWithError("the points did not fit one frame");
    state.counters["frameBytes"] = frame.size();
    state.counters["points"] = source.size();
}
BENCHMARK(BM_PackFullFrameOfPoints)->Unit(benchmark::kMicrosecond);

void BM_WalkFullReply(benchmark::State &state)
{
    const int kits = 6;
    const QByteArray reply = linkrec::fullCycleReply(kits);
    const ReplyReader reader(kits);
    CountingSink sink;
    bool ok = true;
    for (auto _ : state) {
        ok = reader.walk(reply, sink) && ok;
        benchmark::DoNotOptimize(sink.records);
    }
    if (!ok)
        state.SkipWithError("the reply did not walk to its end");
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
