// The block rules on single long lines and a drilling block at its limit of moves: the time a line
// takes grows with its words (a line of 80,000 words once took 20 s), and the largest expansion a
// block may make stays well under a second. Reports words (or moves) per second.
#include "device/devicedelegat.h"
#include "interpreter/cannedcycles.h"
#include "interpreter/gcodeparser.h"
#include "interpreter/segmmaker.h"
#include "params/params.h"
#include "segments/pathsegment.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

QString repeat(const char *part, int count)
{
    QStringList parts;
    parts.reserve(count);
    const QString text = QString::fromLatin1(part);
    const bool numbered = text.contains(QLatin1String("%1"));
    for (int i = 0; i < count; ++i)
        parts << (numbered ? text.arg(i) : text);
    return parts.join(QLatin1Char(' '));
}

// The line's shapes: commands each with its argument; many commands before arguments none of
// them takes (each argument passes every command); arguments only, for the modal motion.
QString longLine(int shape, int words)
{
    switch (shape) {
    case 0:
        return repeat("G1 X%1", words / 2);
    case 1:
        return repeat("M5", words / 2) + QLatin1Char(' ') + repeat("X%1", words / 2);
    default:
        return repeat("X%1", words);
    }
}

void BM_LongLine(benchmark::State &state)
{
    const int words = int(state.range(1));
    GCodeParser parser;
    GCodeWords parsed;
    if (!parser.parse(longLine(int(state.range(0)), words), parsed)) {
        state.SkipWithError("line does not parse");
        return;
    }
    for (auto _ : state) {
        PathSegmentList segments;
        SegmMaker maker;
        maker.setSegmentsList(&segments);
        maker.setMotionMode(1);
        GCodeWords line = parsed;
        try {
            maker.processLine(line, 0);
        } catch (const QString &) {
            // A letter given twice: found after the whole line was grouped.
        }
        benchmark::DoNotOptimize(segments.size());
    }
    state.SetItemsProcessed(state.iterations() * words);
}
BENCHMARK(BM_LongLine)
        ->ArgsProduct({{0, 1, 2}, {8000, 80000}})
        ->ArgNames({"shape", "words"})
        ->Unit(benchmark::kMillisecond);

void BM_DrillingAtTheLimit(benchmark::State &state)
{
    DeviceDelegat device;
    Params store;
    store.setDeviceDelegat(&device);
    store.setParam(4002, 17);
    store.setParam(4003, 91);
    store.setParam(4006, 21);
    store.setParam(4007, 98);
    store.setFeedrate(100);
    GCodeParser parser;
    GCodeWords words;
    parser.parse(QStringLiteral("G81 X1 Z-1 R1 K%1").arg(CannedCycles::kMaxCycleMoves / 4), words);
    const Vector6 from(0, 0, 10, 0, 0, 0);
    std::size_t moves = 0;
    for (auto _ : state) {
        QSharedPointer<PathSegment> cycle = QSharedPointer<PathSegment>::create(words, false, 0);
        cycle->setCycleInitPlane(true);
        cycle->build(from, &store);
        moves = std::size_t(expandCycleSegment(cycle, &store, from).size());
        benchmark::DoNotOptimize(moves);
    }
    state.SetItemsProcessed(state.iterations() * qint64(moves));
}
BENCHMARK(BM_DrillingAtTheLimit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.*.debug=false\nkestrin.*.info=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
