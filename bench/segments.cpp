// Path segments: building and initialising segments, and planning their S-curve phases.
#include "device/devicedelegat.h"
#include "params/params.h"
#include "segments/codeword.h"
#include "segments/pathsegment.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

CodeAndExpression word(const char *letter, double value)
{
    return CodeAndExpression(CodeWord(QString::fromLatin1(letter)), Expression(value));
}

// A parameter store on a device facade with six enabled linear axes.
struct Store
{
    Store() { params.setDeviceDelegat(&device); }
    DeviceDelegat device;
    Params params;
};

// Short G1 moves of a surfacing pass: construct (with the argument checks) and build.
void BM_BuildStraight(benchmark::State &state)
{
    Store s;
    const QList<CodeAndExpression> words{word("G", 1), word("X", 10.5), word("Y", 3.25), word("Z", -1)};
    const Vector6 start(1, 2, 3, 0, 0, 0);
    for (auto _ : state) {
        PathSegment seg(words, false, 0);
        seg.build(start, &s.params);
        benchmark::DoNotOptimize(seg.getLen());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildStraight);

void BM_BuildArc(benchmark::State &state)
{
    Store s;
    const QList<CodeAndExpression> words{word("G", 3), word("X", 0),  word("Y", 5),
                                         word("Z", 1), word("I", -5), word("J", 0)};
    const Vector6 start(5, 0, 0, 0, 0, 0);
    for (auto _ : state) {
        PathSegment seg(words, false, 0);
        seg.build(start, &s.params);
        benchmark::DoNotOptimize(seg.getLen());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildArc);

// Initialising for planning: derivative extremes and velocity limits, on a fresh copy each time
// (as the planner's look-ahead section takes its own copy).
void initBench(benchmark::State &state, const PathSegment &prepared)
{
    for (auto _ : state) {
        PathSegment seg(prepared);
        benchmark::DoNotOptimize(seg.init(1.0, false, 0.5));
        benchmark::DoNotOptimize(seg.getVLimit());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InitStraight(benchmark::State &state)
{
    Store s;
    PathSegment seg(QList<CodeAndExpression>{word("G", 1), word("X", 10), word("Y", 4)}, false, 0);
    seg.build(Vector6(), &s.params);
    seg.setMaxMotionValues(MaxMotionValues());
    seg.updateSMax();
    initBench(state, seg);
}
BENCHMARK(BM_InitStraight);

void BM_InitArc(benchmark::State &state)
{
    Store s;
    PathSegment seg(QList<CodeAndExpression>{word("G", 2), word("X", 5), word("Y", 0), word("I", -5), word("J", 0)},
                    false, 0);
    seg.build(Vector6(5, 0, 0, 0, 0, 0), &s.params);
    seg.setMaxMotionValues(MaxMotionValues());
    seg.updateSMax();
    initBench(state, seg);
}
BENCHMARK(BM_InitArc);

void BM_InitBlend(benchmark::State &state)
{
    PathSegment seg(TP_POLY_BLEND);
    PolyCoefs c = PolyCoefs::Zero();
    c(0, 4) = 1.0;
    c(1, 3) = 0.5;
    c(1, 2) = -0.2;
    c(2, 1) = 0.1;
    seg.setPolyCoefs(c);
    seg.setLen(1.0);
    seg.setSMax(1.0);
    seg.setFeed(20);
    seg.setRotFollow(true);
    seg.setAngleDir(0.5);
    seg.setMaxMotionValues(MaxMotionValues());
    initBench(state, seg);
}
BENCHMARK(BM_InitBlend);

// Phase planning over a table of starts, targets and lengths (cruise, peak search, fitted change,
// reachable end velocity), forward and backward.
void BM_PlanPhases(benchmark::State &state)
{
    struct Case
    {
        double L, vS, vT, aS;
        int dir;
    };
    std::vector<Case> cases;
    QRandomGenerator rng(5);
    for (int i = 0; i < 256; ++i)
        cases.push_back({std::pow(10.0, rng.generateDouble() * 4 - 2), rng.generateDouble() * 80,
                         rng.generateDouble() * 80, (rng.generateDouble() - 0.5) * 400, rng.bounded(2) ? 1 : -1});
    PathSegment seg(TP_STRAIGHT_FEED);
    seg.setVLimit(100);
    seg.setAccLim(1000);
    seg.setJerkLim(20000);
    size_t i = 0;
    int failed = 0;
    for (auto _ : state) {
        const Case &c = cases[i++ % cases.size()];
        seg.setSMax(c.L);
        seg.setVMax(100);
        const auto r = seg.planPhases(c.vS, c.vT, c.dir == 1 ? c.aS : 0.0, c.dir);
        failed += r.failed;
        benchmark::DoNotOptimize(seg.getVMid());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failed_share"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlanPhases);

// Rest to rest on segments too short to cruise: the peak-velocity search every time.
void BM_PlanPhasesPeakSearch(benchmark::State &state)
{
    PathSegment seg(TP_STRAIGHT_FEED);
    seg.setVLimit(100);
    seg.setAccLim(1000);
    seg.setJerkLim(20000);
    double L = 0.5;
    for (auto _ : state) {
        seg.setSMax(L);
        seg.setVMax(100);
        benchmark::DoNotOptimize(seg.planPhases(5, 3, 0, 1));
        L = L > 2.0 ? 0.5 : L * 1.01;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlanPhasesPeakSearch);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
