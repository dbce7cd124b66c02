// Loading G-code programs: the parallel parse with the block rules alone, the parse with the
// segment build pass, and the whole front-end load (build, extents, path optimiser), over three
// generated programs: a 3D surfacing pass of short G1 lines, small G2/G3 arcs, and a mix of
// expressions, parameters and canned cycles. Reports lines per second and the heap bytes each
// loaded line keeps (segments, motion list, display lines, line index).
//
// The FirstLoad benchmarks time what an operator waits for when opening a program: each
// measurement runs in a fresh process (this program started again in its child mode), so the page
// faults on fresh memory, the heap's growth and the first start of the thread pools are paid as
// they are in the machine-control program. The child times only the load itself and reports the
// time, its page faults and its peak resident size.
#include "interpreter/interpreter.h"
#include "device/devicedelegat.h"
#include "interpreter/gcodeinterpreter.h"
#include "params/params.h"
#include "segments/pathoptymalizator.h"
#include "segments/pathsegment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent/QtConcurrentRun>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>

namespace {

QTemporaryDir *g_dir = nullptr;

QString programPath(const QString &name)
{
    return g_dir->filePath(name);
}

void writeLines(const QString &name, const std::function<void(QTextStream &)> &fill)
{
    QFile f(programPath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    fill(out);
}

// Zig-zag rows over a wavy surface, 1 mm steps: "X.. Y.. Z.." after a first full G1 line.
constexpr int kSurfacingLines = 300000;
constexpr int kArcLines = 10000;
constexpr int kMixedLines = 30000;

// A 3D contour of 1,000,000 lines for the whole program's measurement (bench/large_program_load.py):
// rows of 500 G1 moves over the wavy surface, each row joined to the next by a half circle.
constexpr int kContourLines = 1000000;

void writeContour()
{
    writeLines(QStringLiteral("contour.nc"), [](QTextStream &out) {
        out << "G21 G90 G17 F3000\nG0 X0 Y0 Z5\n";
        const int perRow = 500;
        int line = 2;
        for (int row = 0; line < kContourLines; ++row) {
            const double y = row * 0.5;
            for (int c = 0; c < perRow && line < kContourLines; ++c, ++line) {
                const int col = row % 2 == 0 ? c : perRow - 1 - c;
                const double x = col * 0.2;
                const double z = -1.0 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03);
                out << "G1 X" << QString::number(x, 'f', 3) << " Y" << QString::number(y, 'f', 3) << " Z"
                    << QString::number(z, 'f', 4) << '\n';
            }
            if (line >= kContourLines)
                break;
            const double x = row % 2 == 0 ? (perRow - 1) * 0.2 : 0.0;
            out << (row % 2 == 0 ? "G3" : "G2") << " X" << QString::number(x, 'f', 3) << " Y"
                << QString::number(y + 0.5, 'f', 3) << " I0 J0.25\n";
            ++line;
        }
    });
}

void writePrograms()
{
    writeLines(QStringLiteral("surfacing.nc"), [](QTextStream &out) {
        out << "G21 G90 G17 F3000\nG0 X0 Y0 Z5\n";
        const int perRow = 500;
        for (int i = 2; i < kSurfacingLines; ++i) {
            const int row = i / perRow;
            const int col = (row % 2 == 0) ? i % perRow : perRow - 1 - i % perRow;
            const double x = col * 0.2;
            const double y = row * 0.5;
            const double z = -1.0 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03);
            out << "G1 X" << QString::number(x, 'f', 3) << " Y" << QString::number(y, 'f', 3) << " Z"
                << QString::number(z, 'f', 4) << '\n';
        }
    });
    writeLines(QStringLiteral("arcs.nc"), [](QTextStream &out) {
        out << "G21 G90 G17 F1200\nG0 X0 Y0 Z0\n";
        double x = 0;
        for (int i = 2; i < kArcLines; ++i) {
            // Half circles of radius 0.5 along X, alternating above and below the line.
            const bool up = i % 2 == 0;
            out << (up ? "G2" : "G3") << " X" << QString::number(x + 1.0, 'f', 3) << " Y0 I0.5 J0\n";
            x += 1.0;
        }
    });
    writeLines(QStringLiteral("mixed.nc"), [](QTextStream &out) {
        out << "G21 G90 G17 G98 F800\n#1=0\nG0 X0 Y0 Z10\n";
        int i = 3;
        while (i + 8 <= kMixedLines) {
            out << "#1=[#1+1]\n";
            out << "G1 X[#1*0.5] Y[SIN[#1*3]*10] Z[ROUND[#1 MOD 7]*0.1]\n";
            out << "#2=[ABS[COS[#1]]*5+1] (depth)\n";
            out << "G81 X[#1*0.5] Y20 Z[0-#2] R2\n";
            out << "X[#1*0.5+0.25]\n";
            out << "G83 X[#1*0.5] Y25 Z-3 R2 Q1\n";
            out << "G80\n";
            out << "G0 Z10\n";
            i += 8;
        }
        while (i++ < kMixedLines)
            out << "(pad)\n";
    });
}

// Heap bytes in use (what the process keeps, free lists excluded).
size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Engine
{
    DeviceDelegat device;
    Params params;
    PathSegmentList program;
    PathSegmentList motion;
    QList<int> lineIndex;
    std::unique_ptr<Interpreter> interp;

    Engine()
    {
        params.setDeviceDelegat(&device);
        params.setRefPosition(Vector6());
        interp.reset(new Interpreter(&params, &program, &motion, &lineIndex));
    }
};

void drainEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void BM_Parse(benchmark::State &state, const char *name, int lines)
{
    GCodeInterpreter loader;
    PathSegmentList segments;
    QStringList display;
    for (auto _ : state) {
        if (!loader.loadGCode(&segments, programPath(QString::fromLatin1(name)), display))
            state.SkipWithError("load failed");
        drainEvents();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate);
}

void BM_ParseAndBuild(benchmark::State &state, const char *name, int lines)
{
    Engine engine;
    QStringList display;
    for (auto _ : state) {
        engine.motion.clear();
        if (!engine.interp->getGCodeInterpreter()->loadGCode(&engine.program, programPath(QString::fromLatin1(name)),
                                                             display)
            || !engine.interp->buildSegments(0, engine.program.size()))
            state.SkipWithError("load failed");
        drainEvents();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate);
}

void BM_FullLoad(benchmark::State &state, const char *name, int lines)
{
    size_t bytesPerLine = 0;
    for (auto _ : state) {
        state.PauseTiming();
        drainEvents();
        const size_t before = heapInUse();
        auto engine = std::make_unique<Engine>();
        state.ResumeTiming();
        if (!engine->interp->loadFile(programPath(QString::fromLatin1(name))))
            state.SkipWithError("load failed");
        state.PauseTiming();
        drainEvents();
        // What a loaded program keeps: the engine's lists, the display lines, the store copy
        // is gone again.
        bytesPerLine = (heapInUse() - before) / size_t(lines);
        engine.reset();
        drainEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate);
    state.counters["bytes_per_line"] = double(bytesPerLine);
}

// The front end loading a program again over the previous one, as an operator reloads a file:
// the previous program is released while the next one loads.
void BM_Reload(benchmark::State &state, const char *name, int lines)
{
    Engine engine;
    const QString path = programPath(QString::fromLatin1(name));
    if (!engine.interp->loadFile(path))
        state.SkipWithError("load failed");
    drainEvents();
    for (auto _ : state) {
        if (!engine.interp->loadFile(path))
            state.SkipWithError("load failed");
        drainEvents();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate);
}

// The progress an operator sees during a reload: the load runs on a worker as the engine runs
// it, this thread takes the parse's ticks as the engine thread does, and every report of the
// three stages is timed. Counters: when the first report came, and the longest time without
// one from the load's start to its end (the old program's release included).
void BM_ReloadProgress(benchmark::State &state, const char *name, int lines)
{
    Engine engine;
    const QString path = programPath(QString::fromLatin1(name));
    if (!engine.interp->loadFile(path))
        state.SkipWithError("load failed");
    drainEvents();
    QMutex mutex;
    QElapsedTimer clock;
    QList<qint64> reports;
    const auto note = [&](int) {
        QMutexLocker lock(&mutex);
        reports << clock.nsecsElapsed();
    };
    Interpreter *interp = engine.interp.get();
    QObject::connect(interp, &Interpreter::loadingGCodeProgress_SIG, interp, note, Qt::DirectConnection);
    QObject::connect(interp, &Interpreter::buildingSegmentsProgress_SIG, interp, note, Qt::DirectConnection);
    QObject::connect(interp, &Interpreter::optymalizationProgress_SIG, interp, note, Qt::DirectConnection);
    double first = 0.0, longest = 0.0;
    for (auto _ : state) {
        {
            QMutexLocker lock(&mutex);
            reports.clear();
        }
        clock.start();
        interp->beginLoad();
        QFuture<bool> load = QtConcurrent::run([interp, path] { return interp->runLoad(path); });
        while (!load.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 end = clock.nsecsElapsed();
        if (!load.result())
            state.SkipWithError("load failed");
        drainEvents();
        QMutexLocker lock(&mutex);
        qint64 previous = 0, gap = 0;
        for (qint64 t : qAsConst(reports)) {
            gap = std::max(gap, t - previous);
            previous = t;
        }
        gap = std::max(gap, end - previous);
        first = reports.isEmpty() ? double(end) / 1e6 : double(reports.first()) / 1e6;
        longest = double(gap) / 1e6;
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["first_report_ms"] = first;
    state.counters["longest_silence_ms"] = longest;
}

// The path optimiser's marking pass alone, over the built program (its workers' processor time
// is counted too).
void BM_PathOptimiser(benchmark::State &state, const char *name)
{
    Engine engine;
    QStringList display;
    if (!engine.interp->getGCodeInterpreter()->loadGCode(&engine.program, programPath(QString::fromLatin1(name)),
                                                         display)
        || !engine.interp->buildSegments(0, engine.program.size()))
        state.SkipWithError("load failed");
    drainEvents();
    for (auto _ : state) {
        engine.interp->getOptymalizator()->setToConnect(engine.program);
        drainEvents();
    }
    state.SetItemsProcessed(state.iterations() * engine.program.size());
}

BENCHMARK_CAPTURE(BM_PathOptimiser, surfacing, "surfacing.nc")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();

// ---- First load in a fresh process.

// What the child process loads: the program loader and the build pass alone, or the whole front
// end (Interpreter::loadFile: parse, build, extents, path optimiser, line index).
constexpr char kChildEnv[] = "KESTRIN_BENCH_CHILD";
constexpr char kChildFileEnv[] = "KESTRIN_BENCH_CHILD_FILE";

// The child: one load, then "<nanoseconds> <minor faults> <peak resident KB>" on stdout.
int runChild(const QString &mode, const QString &path)
{
    Engine engine;
    struct rusage before = {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    bool loaded = false;
    if (mode == QLatin1String("frontend")) {
        loaded = engine.interp->loadFile(path);
    } else {
        QStringList display;
        loaded = engine.interp->getGCodeInterpreter()->loadGCode(&engine.program, path, display)
                 && engine.interp->buildSegments(0, engine.program.size());
    }
    const qint64 ns = timer.nsecsElapsed();
    struct rusage after = {};
    getrusage(RUSAGE_SELF, &after);
    if (!loaded)
        return 2;
    QTextStream(stdout) << ns << ' ' << (after.ru_minflt - before.ru_minflt) << ' ' << after.ru_maxrss << '\n';
    // The lists are left to the process's end, as the program keeps them loaded.
    std::fflush(stdout);
    std::_Exit(0);
}

void BM_FirstLoad(benchmark::State &state, const char *name, int lines, const char *mode)
{
    double faults = 0.0;
    double peakKb = 0.0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kChildFileEnv), programPath(QString::fromLatin1(name)));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("child load failed");
            break;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 3) {
            state.SkipWithError("child report unreadable");
            break;
        }
        state.SetIterationTime(fields.at(0).toDouble() * 1e-9);
        faults += fields.at(1).toDouble();
        peakKb += fields.at(2).toDouble();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate);
    state.counters["minor_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_mb"] = benchmark::Counter(peakKb / 1024.0, benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_FirstLoad, surfacing_parse_build, "surfacing.nc", kSurfacingLines, "build")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstLoad, surfacing_frontend, "surfacing.nc", kSurfacingLines, "frontend")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
BENCHMARK_CAPTURE(BM_Parse, surfacing, "surfacing.nc", kSurfacingLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ParseAndBuild, surfacing, "surfacing.nc", kSurfacingLines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK_CAPTURE(BM_FullLoad, surfacing, "surfacing.nc", kSurfacingLines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK_CAPTURE(BM_Reload, surfacing, "surfacing.nc", kSurfacingLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReloadProgress, surfacing, "surfacing.nc", kSurfacingLines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK_CAPTURE(BM_Parse, arcs, "arcs.nc", kArcLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ParseAndBuild, arcs, "arcs.nc", kArcLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FullLoad, arcs, "arcs.nc", kArcLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Parse, mixed, "mixed.nc", kMixedLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ParseAndBuild, mixed, "mixed.nc", kMixedLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FullLoad, mixed, "mixed.nc", kMixedLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- KESTRIN_BENCH_DUMP=<file>: instead of timing, writes every loaded program's segments (program
// and motion lists after the whole front-end load: type, lines, words, geometry, feed, the path
// optimiser's run marks and the velocity limits of a planned copy) and its display lines, so that two builds of the loader can
// be compared for identical results.

QString hex(double v)
{
    return QString::number(v, 'g', 17);
}

QString hex(const Vector6 &v)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << hex(v.value(i));
    return parts.join(QLatin1Char(','));
}

QString describe(const PathSegment &s, Params *store)
{
    QStringList f;
    f << QString::number(s.getType()) << QString::number(s.getLine()) << QString::number(s.getOrigLine())
      << QString::number(s.getBlockNr()) << QString::number(s.getGKind()) << QString::number(s.getMotionKind())
      << QString::number(int(s.isStartAvail())) << QString::number(int(s.isCycleInitPlane()))
      << QString::number(int(s.isMachineCoords())) << QString::number(s.getCommNr());
    QStringList words;
    for (const CodeAndExpression &w : s.getWords())
        words << w.getLetter()
                         + (w.getExpression().isComplex() ? w.getExpression().getText()
                                                          : hex(w.getExpression().value()));
    f << words.join(QLatin1Char(' '));
    f << hex(s.getStartPos()) << hex(s.getEndPos()) << hex(s.getAuxPos()) << hex(s.getFeed()) << hex(s.getLen())
      << hex(s.getOrigLen()) << hex(s.getExecValue()) << hex(s.getSegStartPos()) << hex(s.getSegEndPos());
    const GeomBlock g = s.getGeomBlock();
    for (int i = 0; i < 12; ++i)
        f << hex(g.data()[i]);
    const Vector3 c = s.getCenter();
    f << hex(c.value(0)) << hex(c.value(1)) << hex(c.value(2)) << hex(s.getRadius()) << hex(s.getArcStartAngle())
      << hex(s.getArcEndAngle()) << QString::number(s.getPlane()) << QString::number(s.getArcDir())
      << hex(s.getHelixCoef().value(0)) << hex(s.getHelixCoef().value(1)) << hex(s.getDwellTime())
      << QString::number(s.getToolOffsetNr()) << QString::number(s.getOffsetBaseNr());
    const IOSynch io = s.getIOSynch();
    f << QString::number(io.getKind()) << QString::number(io.getParamNumber()) << hex(io.getValue());
    f << QString::number(int(s.isRotaryOnly())) << QString::number(s.getFitRemaining());
    if (s.hasMoveData() && s.getLen() > 0.0) {
        // The limits the planner starts from, on a copy so the loaded segment stays as it is.
        PathSegment copy(s);
        try {
            copy.init(1.0, false, -1.0);
            f << hex(copy.getVLimit()) << hex(copy.getVLimitNoFeed()) << hex(copy.getAccLim()) << hex(copy.getJerkLim())
              << hex(copy.getMaxFirstDeriv()) << hex(copy.getMinFirstDeriv());
        } catch (const QString &e) {
            f << e;
        }
    }
    Q_UNUSED(store)
    return f.join(QLatin1Char('|'));
}

int dumpPrograms(const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream ts(&out);
    for (const char *name : {"surfacing.nc", "arcs.nc", "mixed.nc"}) {
        Engine engine;
        Vector6 min;
        Vector6 max;
        QObject::connect(engine.interp.get(), &Interpreter::minMaxPositionsChanged_SIG, [&](Vector6 a, Vector6 b) {
            min = a;
            max = b;
        });
        const bool loaded = engine.interp->loadFile(programPath(QString::fromLatin1(name)));
        drainEvents();
        ts << name << " loaded " << int(loaded) << " program " << engine.program.size() << " motion "
           << engine.motion.size() << " extents " << hex(min) << " " << hex(max) << '\n';
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const auto &s : qAsConst(engine.program))
            ts << "P " << describe(*s, &engine.params) << '\n';
        for (const auto &s : qAsConst(engine.motion))
            ts << "M " << describe(*s, &engine.params) << '\n';
        for (int i = 0; i < engine.lineIndex.size(); ++i)
            ts << "I " << engine.lineIndex.at(i) << '\n';
        GCodeInterpreter loader;
        PathSegmentList segments;
        QStringList display;
        loader.loadGCode(&segments, programPath(QString::fromLatin1(name)), display);
        drainEvents();
        for (const QString &line : qAsConst(display))
            hash.addData(line.toUtf8() + '\n');
        ts << "display " << display.size() << ' ' << hash.result().toHex() << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
            qEnvironmentVariable("BENCH_LOG_RULES", QStringLiteral("kestrin.*.debug=false\nkestrin.*.info=false")));
    registerInterpreterMetaTypes();
    const QString childMode = qEnvironmentVariable(kChildEnv);
    if (!childMode.isEmpty())
        return runChild(childMode, qEnvironmentVariable(kChildFileEnv));
    // KESTRIN_BENCH_PROGRAMS=<folder> writes the generated programs into that folder and ends, so
    // that the whole program can be measured with the same files (bench/large_program_load.py).
    const QString programsFolder = qEnvironmentVariable("KESTRIN_BENCH_PROGRAMS");
    if (!programsFolder.isEmpty()) {
        QTemporaryDir staging;
        g_dir = &staging;
        QDir().mkpath(programsFolder);
        const QDir target(programsFolder);
        writePrograms();
        writeContour();
        for (const char *name : {"surfacing.nc", "arcs.nc", "mixed.nc", "contour.nc"}) {
            const QString file = QString::fromLatin1(name);
            QFile::remove(target.filePath(file));
            if (!QFile::copy(programPath(file), target.filePath(file)))
                return 1;
        }
        return 0;
    }
    QTemporaryDir dir;
    g_dir = &dir;
    writePrograms();
    const QString dumpPath = qEnvironmentVariable("KESTRIN_BENCH_DUMP");
    if (!dumpPath.isEmpty())
        return dumpPrograms(dumpPath);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
