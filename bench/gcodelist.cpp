// The screen's G-code list with a 300,000-line program: filling it from the engine's lines, and
// following the executed line while a program runs (current row moved and centred, then the
// pending repaint handled). Goals: fill under 1 s, one follow step under 1 ms.
#include "screen/gcodelist.h"
#include "engine/engine.h"
#include "screen/viewcontrollers.h"
#include "scripting/enginescripthost.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kLines = 300000;

// The engine's components without the machine model and without a thread of its own.
class BenchEngine : public Engine
{
public:
    BenchEngine() { createObjects(); }
};

BenchEngine *g_engine = nullptr;
ViewController *g_views = nullptr;

const QStringList &programLines()
{
    static const QStringList lines = [] {
        QStringList l;
        l.reserve(kLines);
        for (int i = 0; i < kLines; ++i)
            l << QStringLiteral("%1: G1 X%2 Y%3 F1200")
                            .arg(i)
                            .arg(i % 500 * 0.1, 0, 'f', 4)
                            .arg(i / 500 * 0.1, 0, 'f', 4);
        return l;
    }();
    return lines;
}

std::unique_ptr<GCodeList> shownList()
{
    auto list = std::make_unique<GCodeList>(nullptr, g_engine, g_views);
    list->resize(400, 600);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

void BM_FillList(benchmark::State &state)
{
    auto list = shownList();
    const QStringList &lines = programLines();
    for (auto _ : state) {
        list->onGcodeDataChanged_SLOT(EngineError::NoError, lines, true);
        QCoreApplication::processEvents();
        state.PauseTiming();
        list->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FollowRunningLine(benchmark::State &state)
{
    auto list = shownList();
    list->onGcodeDataChanged_SLOT(EngineError::NoError, programLines(), true);
    g_engine->setState_SLOT(Trajectory);
    QCoreApplication::processEvents();
    int line = 0;
    for (auto _ : state) {
        line = (line + 37) % kLines;
        list->actualGCodeLineChanged_SLOT(line);
        QCoreApplication::processEvents();
    }
    g_engine->setState_SLOT(EStop);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FollowRunningLine)->Unit(benchmark::kMicrosecond);

// The same without the repaint: the list's own work per update.
void BM_FollowRunningLineWithoutPaint(benchmark::State &state)
{
    auto list = shownList();
    list->onGcodeDataChanged_SLOT(EngineError::NoError, programLines(), true);
    g_engine->setState_SLOT(Trajectory);
    QCoreApplication::processEvents();
    int line = 0;
    for (auto _ : state) {
        line = (line + 37) % kLines;
        list->actualGCodeLineChanged_SLOT(line);
    }
    g_engine->setState_SLOT(EStop);
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FollowRunningLineWithoutPaint)->Unit(benchmark::kMicrosecond);

// One repaint of the list's view alone, the line unchanged: what the repaint costs by itself.
void BM_RepaintOnly(benchmark::State &state)
{
    auto list = shownList();
    list->onGcodeDataChanged_SLOT(EngineError::NoError, programLines(), true);
    list->actualGCodeLineChanged_SLOT(1000);
    QCoreApplication::processEvents();
    for (auto _ : state)
        list->viewport()->repaint();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's data folders go to a folder of the run's own.
    QTemporaryDir dataRoot;
    if (qEnvironmentVariableIsEmpty("KESTRIN_DATA_DIR"))
        qputenv("KESTRIN_DATA_DIR", dataRoot.path().toLocal8Bit());
    // The script host that the engine's configuration reaches listens on a free port.
    if (qEnvironmentVariableIsEmpty("KESTRIN_SCRIPT_PORT"))
        qputenv("KESTRIN_SCRIPT_PORT", "0");
    QApplication app(argc, argv);
    installEngineScriptHost();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        BenchEngine engine;
        ViewController views(&engine);
        g_engine = &engine;
        g_views = &views;
        benchmark::RunSpecifiedBenchmarks();
        g_views = nullptr;
        g_engine = nullptr;
        engine.stop();
    }
    benchmark::Shutdown();
    return 0;
}
