// Parameter store under its lock: reads on the hot paths of the planner and the interpreter,
// alone and while another thread writes.
#include "params/params.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// Created and destroyed by thread 0 outside the timed loop; the loop start and end are barriers
// for all threads of a run.
Params *g_store = nullptr;

void BM_ReadOneThread(benchmark::State &state)
{
    Params store;
    double sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += store.getParamValue(4150));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadOneThread);

void BM_TypedReadOneThread(benchmark::State &state)
{
    Params store;
    double sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += store.getFeedrate());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypedReadOneThread);

void BM_WriteOneThread(benchmark::State &state)
{
    Params store;
    double v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.setParam(1500, v += 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOneThread);

// Thread 0 writes a user parameter (with its change signals), thread 1 reads another one.
// The store belongs to the writing thread, so its relays are direct calls as in the engine.
void BM_ReadWhileWriting(benchmark::State &state)
{
    if (state.thread_index() == 0)
        g_store = new Params;
    double v = 0;
    for (auto _ : state) {
        if (state.thread_index() == 0)
            benchmark::DoNotOptimize(g_store->setParam(1500, v += 1));
        else
            benchmark::DoNotOptimize(v += g_store->getParamValue(4150));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.thread_index() == 0 ? "writer" : "reader");
    if (state.thread_index() == 0) {
        delete g_store;
        g_store = nullptr;
    }
}
BENCHMARK(BM_ReadWhileWriting)->Threads(2)->UseRealTime();

// Two readers at once: the lock is the only shared cost.
void BM_TwoReaders(benchmark::State &state)
{
    if (state.thread_index() == 0)
        g_store = new Params;
    double v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v += g_store->getParamValue(9002));
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete g_store;
        g_store = nullptr;
    }
}
BENCHMARK(BM_TwoReaders)->Threads(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerParamMetaTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
