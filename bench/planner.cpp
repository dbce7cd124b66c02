// Planning speed against machining time: each generated program is loaded, blended, velocity
// planned and stepped through the look-ahead section from its first to its last segment, the way
// the planner loop does it (without making points). The ratio printed is machining time over the
// CPU time of planning; the goal is at least 1000 on one core.
//
// With KESTRIN_PLAN_DUMP=<folder> set, each program is run once more and every executed segment's
// plan is written to <folder>/<benchmark>.txt, so that the plans of two builds can be compared
// (bench/compareplans.py).
#include "../tests/trajectory/plannertestutil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <string>

using namespace plannertest;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// One line per executed segment: its type, length, times and every number of its phase plan.
void dumpPlans(Params &params, const Program &program, const MaxMotionValues &m, const std::string &name)
{
    const QByteArray folder = qgetenv("KESTRIN_PLAN_DUMP");
    if (folder.isEmpty())
        return;
    std::string file = folder.toStdString() + "/";
    for (char c : name)
        file += (c == ' ' || c == ',') ? '_' : c;
    file += ".txt";
    FILE *out = std::fopen(file.c_str(), "w");
    if (!out)
        return;
    const RunStats stats = runProgram(params, program, m, [out](const Sample &smp) {
        if (!smp.first)
            return;
        const PathSegment &seg = *smp.segment;
        std::fprintf(out, "%d %.17g %.17g %.17g %.17g %.17g %.17g", static_cast<int>(seg.getType()), seg.getSMax(),
                     seg.getTotTime(), seg.getVMid(), seg.getEndVel(), seg.getEndAcc(), smp.s);
        for (int k = 0; k < 7; ++k)
            std::fprintf(out, " %.17g %.17g %.17g %.17g", seg.getPhaseTime(k), seg.getPhaseDist(k),
                         seg.getPhaseStartVel(k), seg.getPhaseStartAcc(k));
        std::fprintf(out, "\n");
    });
    std::fprintf(out, "total %.17g %d %d\n", stats.time, stats.segments, stats.samples);
    std::fclose(out);
}

void planProgram(benchmark::State &state, const Program &program, double feed, double precision, const char *name)
{
    Machine machine;
    machine.params.setFeedrate(feed);
    machine.params.setPrecision(precision);
    const MaxMotionValues m = limits(100.0, 1000.0, 5000.0);
    double machining = 0.0;
    double cpu = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        const RunStats stats = runProgram(machine.params, program, m);
        cpu += cpuSeconds() - c0;
        machining = stats.time;
        ++runs;
        if (stats.planFailed)
            state.SkipWithError("a section could not be planned");
    }
    const double perRun = runs > 0 ? cpu / runs : 0.0;
    const double ratio = perRun > 0.0 ? machining / perRun : 0.0;
    dumpPlans(machine.params, program, m, name);
    state.counters["machining_s"] = machining;
    state.counters["planning_cpu_s"] = perRun;
    state.counters["realtime_ratio"] = ratio;
    std::printf("%-18s %6d segments: machining %9.2f s, planning %8.4f s CPU, %8.0f times faster than real time\n",
                name, program.list.size(), machining, perRun, ratio);
}

void BM_SmallArcs(benchmark::State &state)
{
    static const Program program = smallArcs(10000, 7);
    planProgram(state, program, 1200.0, 0.02, "10000 small arcs");
}
BENCHMARK(BM_SmallArcs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Surfacing(benchmark::State &state)
{
    const Program program = surfacing(20000, 7, static_cast<int>(state.range(0)));
    planProgram(state, program, 3000.0, 0.01,
                state.range(0) >= 2000 ? "surfacing, 100 mm rows" : "surfacing, 10 mm rows");
}
// Rows of 100 mm, and of 10 mm, where an exact stop at a row end is nearly always in the window.
BENCHMARK(BM_Surfacing)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CornersAndRapids(benchmark::State &state)
{
    static const Program program = corners(5000, 7);
    planProgram(state, program, 2400.0, 0.05, "corners and rapids");
}
BENCHMARK(BM_CornersAndRapids)->Unit(benchmark::kMillisecond)->Iterations(1);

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
