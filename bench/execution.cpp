// Execution speed: generated programs run from their unbuilt segments through the feeder, the
// planner loop, the segment executor and the points maker, whose lists a stand-in for the
// controller link takes as fast as they come. The figure is points handed over per CPU second of
// the whole process (every thread), printed against the 2,000 points per second the controller
// consumes. The planner thread's own CPU time (planning and interpolation, without the points
// maker and the stand-in link on theirs) is printed against the duration of the motion.
//
// The "wired" variants run the program's own pipeline of point reports: the real trajectory
// manager, made on the GUI thread as the engine makes it, runs the program from its ticks on its
// updater thread; its reports go, by the engine's connection of the manager to the engine, to a
// real engine object on an "EngineThread", and from there, by the path view's own attachment to
// the engine, to the path view's manager and a real (unshown) path view on the GUI thread, with a
// counting receiver beside them where the main window's (empty) receiver is. The figures include
// every hand-over the program pays; a run counts as done when the GUI thread has every report.
//
// With KESTRIN_POINT_DUMP=<folder> set, every point handed to the link is also written to
// <folder>/<benchmark>.txt, one line per point with every number in hexadecimal floating point
// (bit for bit), so that the points of two builds can be compared with cmp or diff.
#include "../tests/trajectory/plannertestutil.h"
#include "engine/engine.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/simglwidget.h"
#include "scripting/enginescripthost.h"
#include "trajectory/trajectoryengine.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <string>

using namespace plannertest;

namespace {

constexpr double kControllerPointsPerSecond = 2000.0;

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The dump file of a benchmark, or none without KESTRIN_POINT_DUMP.
FILE *openPointDump(const char *name)
{
    const QByteArray folder = qgetenv("KESTRIN_POINT_DUMP");
    if (folder.isEmpty())
        return nullptr;
    std::string file = folder.toStdString() + "/";
    for (const char *c = name; *c; ++c)
        file += (*c == ' ' || *c == ',') ? '_' : *c;
    file += ".txt";
    return std::fopen(file.c_str(), "w");
}

void dumpPoint(FILE *out, const AxesTrajPoint &p)
{
    for (int i = 0; i < AxesTrajPoint::AxesCount; ++i)
        std::fprintf(out, "%a ", p.pos[i]);
    for (int i = 0; i < AxesTrajPoint::AxesCount; ++i)
        std::fprintf(out, "%a ", p.vel[i]);
    std::fprintf(out, "%d %d %d %d %d %d\n", p.line, p.segType, p.auxValue, p.syncOutput, p.laserPower, p.auxWord);
}

// The least engine the points maker needs: parameters, the device, a running trajectory.
class BenchEngine : public TrajectoryEngine
{
public:
    BenchEngine(Params *params, DeviceDelegat *device) : m_params(params), m_device(device)
    {
        registerTrajectoryMetaTypes();
        installTrajectoryEngine(this);
    }
    ~BenchEngine() override { removeTrajectoryEngine(this); }
    // No state announcements: the benchmark's engine changes its state only when a run ends.
    QObject *signalSource() override { return nullptr; }
    UpdateEngineData getUpdateEngineData() const override { return {state.load(), false, false, 100.0, false, 100.0}; }
    EngineState getState() const override { return state.load(); }
    Params *getParams() const override { return m_params; }
    DeviceDelegat *getDeviceDelegat() const override { return m_device; }
    int getAxesCount() const override { return 6; }
    bool isAxisHomeRequested(int) const override { return false; }
    bool isAxisBusy(int) const override { return false; }
    int getAxisHomeOrder(int) const override { return 0; }
    bool isMotionHeld() const override { return false; }
    double getLaserImageVoltage(double, double) const override { return 0.0; }
    QString gCodeFilePath() const override { return QString(); }
    int getGCodeLineNr() const override { return 0; }
    double getCurrentXYZVelocity() const override { return 0.0; }
    int getFro() const override { return 100; }
    double currentSpeedRegulator() const override { return 1.0; }
    void requestState(EngineState) override { }
    // The trajectory manager's report that the program has run to its end: the engine goes idle.
    void pathSegmentsFinished(const ActSource &) override
    {
        state.store(Idle);
        finished.store(true);
    }
    void mdiSegmentsFinished(EngineError::Code) override { }
    void executeMacro(int, const ActSource &) override { }
    void setProbingParams(const Vector6 &, int) override { }
    void startAct(const ActId &, const ActSource &) override { }
    void stopAct(const StopActSource &) override { }
    void stopProbing() override { }
    void rewindTrajectory() override { }
    void warning(const QString &) override { }

    std::atomic<EngineState> state{Trajectory};
    std::atomic<bool> finished{false};

private:
    Params *m_params;
    DeviceDelegat *m_device;
};

// The engine object of the program with nothing in it but its signals: the piece of it the point
// reports pass through. The whole engine (createObjects) would start the built-in simulator, the
// device model with its link, the script server and the configuration in the user's folders, and
// would run its own trajectory manager against a controller that takes 2,000 points a second.
class RelayEngine : public Engine
{
public:
    RelayEngine() = default;
};

// The program's receivers of the point reports around a real trajectory manager: the engine on
// its own thread, the path view's manager with a real view on the GUI thread (this one), and a
// counting receiver on the GUI thread where the main window's receiver is.
class ProgramWiring
{
public:
    ProgramWiring(TrajectoryManager &manager, const SimGLWidget::SegmentList *program) : m_view(program, &m_executed)
    {
        m_engineThread.setObjectName(QStringLiteral("EngineThread"));
        m_engineThread.start();
        m_engine.moveToThread(&m_engineThread); // as the engine's start of its thread
        // The engine's connection table relays the manager's reports with an automatic connection.
        QObject::connect(&manager, &TrajectoryManager::trajpointsPut_SIG, &m_engine, &Engine::trajpointsPut_SIG,
                         Qt::AutoConnection);
        GLWidgetManager::instance()->attachEngine(&m_engine); // the path view's own wiring
        QObject::connect(&m_engine, &Engine::trajpointsPut_SIG, &m_window,
                         [this](const TrajPointReports &p) { m_received += p.size(); });
        QObject::connect(
                &manager, &TrajectoryManager::trajpointsPut_SIG, &m_window,
                [this](const TrajPointReports &p) { m_sent += p.size(); }, Qt::DirectConnection);
    }
    ~ProgramWiring()
    {
        GLWidgetManager::instance()->attachEngine(nullptr);
        QThread *home = QThread::currentThread();
        QMetaObject::invokeMethod(
                &m_engine, [this, home] { m_engine.moveToThread(home); }, Qt::BlockingQueuedConnection);
        m_engineThread.quit();
        m_engineThread.wait();
    }
    // Once the run has ended: delivers what is still on its way, in the order of the hops (the
    // GUI thread's queue to the manager, the engine thread's, the GUI thread's to the views), and
    // tells whether every report the manager sent has reached the GUI thread's receivers.
    bool allReceived()
    {
        QCoreApplication::sendPostedEvents();
        QMetaObject::invokeMethod(
                &m_engine, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
        return m_sent.load() > 0 && m_received.load() == m_sent.load();
    }

private:
    QThread m_engineThread;
    RelayEngine m_engine;
    QObject m_window;
    QList<Vector3> m_executed;
    SimGLWidget m_view;
    std::atomic<long long> m_sent{0};
    std::atomic<long long> m_received{0};
};

// The planner's limits of every run.
void setLimits(TrajectoryPlanner &planner)
{
    for (int i = 0; i < 6; ++i) {
        planner.setMaxVelocity(i, 100.0);
        planner.setMaxAcceleration(i, 1000.0);
        planner.setMaxJerk(i, 5000.0);
    }
    planner.setMinPolyAngle(2.1118483949);
}

// The stand-in for the controller link: a report whenever the buffer could take more, a short
// sleep when nothing came; the points it is handed are counted (and dumped).
class BenchLink
{
public:
    BenchLink(Machine &machine, TrajectoryPointsMaker &maker, const char *name)
        : m_maker(maker), m_axes(machine.axes), m_dump(openPointDump(name))
    {
        m_connection = QObject::connect(
                &machine.axes, &DeviceDelegat::executePoints_SIG, &machine.axes,
                [this](QList<AxesTrajPoint> *list) {
                    m_handedOver += list->size();
                    if (!list->isEmpty()) {
                        const AxesTrajPoint &p = list->constLast();
                        QMutexLocker lock(&m_atMutex);
                        m_at = Vector6(p.pos[0], p.pos[1], p.pos[2], p.pos[3], p.pos[4], p.pos[5]);
                    }
                    if (m_dump) {
                        for (const AxesTrajPoint &p : qAsConst(*list))
                            dumpPoint(m_dump, p);
                    }
                    list->clear();
                },
                Qt::DirectConnection);
    }
    ~BenchLink()
    {
        stop();
        QObject::disconnect(m_connection);
        if (m_dump)
            std::fclose(m_dump);
    }
    void start()
    {
        m_handedOver.store(0);
        m_running.store(true);
        m_thread.reset(QThread::create([this] {
            while (m_running.load() || m_maker.getQueue().count() > 0) {
                const long long before = m_handedOver.load();
                m_maker.deviceTrajectoryBufferAvailable_SLOT(m_maker.getBufferSize());
                // The controller stands at the last point it was sent and reports it, as the
                // trajectory manager's start and end of a run wait for.
                m_axes.report(at());
                if (m_handedOver.load() == before)
                    QThread::usleep(100);
            }
            for (int i = 0; i < 4; ++i) // the held last batch
                m_maker.deviceTrajectoryBufferAvailable_SLOT(m_maker.getBufferSize());
        }));
        m_thread->start();
    }
    // After the planner's run: takes what is left and ends the thread.
    void stop()
    {
        m_running.store(false);
        if (m_thread)
            m_thread->wait();
        m_thread.reset();
    }
    long long handedOver() const { return m_handedOver.load(); }

private:
    Vector6 at()
    {
        QMutexLocker lock(&m_atMutex);
        return m_at;
    }

    TrajectoryPointsMaker &m_maker;
    FakeAxes &m_axes;
    QMutex m_atMutex;
    Vector6 m_at;
    FILE *m_dump;
    QMetaObject::Connection m_connection;
    std::atomic<long long> m_handedOver{0};
    std::atomic<bool> m_running{false};
    std::unique_ptr<QThread> m_thread;
};

// The CPU clock of the thread an object lives in.
clockid_t cpuClockOf(QObject *object)
{
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    QMetaObject::invokeMethod(
            object, [&clock] { pthread_getcpuclockid(pthread_self(), &clock); }, Qt::BlockingQueuedConnection);
    return clock;
}

void report(benchmark::State &state, const char *name, long long points, double cpu, double plannerCpu,
            double planOnlyCpu)
{
    const double rate = cpu > 0.0 ? points / cpu : 0.0;
    // The planner thread alone plans and interpolates: its CPU time against the motion's.
    const double realTime = plannerCpu > 0.0 ? points * 0.0005 / plannerCpu : 0.0;
    state.counters["points"] = static_cast<double>(points);
    state.counters["points_per_cpu_s"] = rate;
    state.counters["controller_ratio"] = rate / kControllerPointsPerSecond;
    state.counters["planner_thread_realtime_ratio"] = realTime;
    std::printf("%-24s %8lld points in %7.3f s CPU: %10.0f points per CPU second, %6.0f times the %0.f the "
                "controller consumes\n",
                name, points, cpu, rate, rate / kControllerPointsPerSecond, kControllerPointsPerSecond);
    std::printf("%-24s planning and interpolation on the planner thread: %7.3f s CPU, %6.0f times faster than "
                "real time, %6.3f us per point\n",
                name, plannerCpu, realTime, points > 0 ? plannerCpu / points * 1e6 : 0.0);
    const double interpolation = plannerCpu - planOnlyCpu;
    state.counters["interpolation_us_per_point"] = points > 0 ? interpolation / points * 1e6 : 0.0;
    std::printf("%-24s planning alone (a time estimate): %7.3f s CPU, %6.0f times faster than real time; "
                "interpolation %6.3f us per point\n",
                name, planOnlyCpu, planOnlyCpu > 0.0 ? points * 0.0005 / planOnlyCpu : 0.0,
                points > 0 ? interpolation / points * 1e6 : 0.0);
}

// The same runs as time estimates: planned alike, but no point is made, so the difference is the
// interpolation with the hand-over into the point queue.
double planOnly(TrajectoryPlanner &planner, Params *params, int runs)
{
    double cpu = 0.0;
    for (int run = 0; run < runs; ++run) {
        const double p0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        planner.pathExecute(0, Vector6(), false, false, false, TestTime, params);
        cpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - p0;
    }
    return cpu;
}

// The planner alone, run from this thread, with no receiver of its point reports.
void execute(benchmark::State &state, const Program &program, double feed, double precision, const char *name)
{
    Machine machine;
    machine.params.setFeedrate(feed);
    machine.params.setPrecision(precision);
    BenchEngine engine(&machine.params, &machine.axes);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT();
    BenchLink link(machine, maker, name);
    TrajectoryPlanner planner(&machine.params, false, maker.getQueue(), nullptr);
    setLimits(planner);
    planner.setSegmentSource(&program.list);

    double cpu = 0.0;
    double plannerCpu = 0.0;
    int runs = 0;
    long long points = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        link.start();
        const double p0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        planner.pathExecute(0, Vector6(), false, false, false, TestNone, &machine.params);
        plannerCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - p0;
        link.stop();
        cpu += cpuSeconds() - c0;
        points += link.handedOver();
        ++runs;
    }
    report(state, name, points, cpu, plannerCpu, planOnly(planner, &machine.params, runs));
}

// The program's pipeline: the trajectory manager runs the program from its ticks on its updater
// thread, and every point report travels the program's hops to the GUI thread.
void executeWired(benchmark::State &state, Program &program, double feed, double precision, const char *name)
{
    Machine machine;
    machine.params.setFeedrate(feed);
    machine.params.setPrecision(precision);
    // The manager starts a run where the device reports the machine: where the unwired runs start.
    machine.params.setRefPosition(Vector6());
    BenchEngine engine(&machine.params, &machine.axes);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT();
    BenchLink link(machine, maker, name);
    // Made on the GUI thread, as the engine makes it; the planner runs on the updater's thread.
    TrajectoryManager manager(&machine.params, false, &program.list, nullptr, nullptr, maker.getQueue(), nullptr,
                              nullptr);
    setLimits(*manager.planner());
    ProgramWiring wiring(manager, &program.list);
    const clockid_t plannerClock = cpuClockOf(manager.updater());

    double cpu = 0.0;
    double plannerCpu = 0.0;
    int runs = 0;
    long long points = 0;
    for (auto _ : state) {
        engine.finished.store(false);
        engine.state.store(Trajectory);
        const double c0 = cpuSeconds();
        link.start();
        const double p0 = cpuSeconds(plannerClock);
        manager.start();
        // The GUI thread takes its events (the reports among them) until the program has ended.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (engine.finished.load())
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        plannerCpu += cpuSeconds(plannerClock) - p0;
        link.stop();
        if (!wiring.allReceived())
            state.SkipWithError("the GUI thread did not receive every point report");
        cpu += cpuSeconds() - c0;
        points += link.handedOver();
        ++runs;
    }
    const double planOnlyCpu = planOnly(*manager.planner(), &machine.params, runs);
    manager.planner()->requestStop();
    report(state, name, points, cpu, plannerCpu, planOnlyCpu);
}

void BM_ExecuteSmallArcs(benchmark::State &state)
{
    static const Program program = smallArcs(1000, 7);
    execute(state, program, 1200.0, 0.02, "small arcs");
}
BENCHMARK(BM_ExecuteSmallArcs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExecuteSurfacing(benchmark::State &state)
{
    const Program program = surfacing(4000, 7, static_cast<int>(state.range(0)));
    execute(state, program, 3000.0, 0.01, state.range(0) >= 2000 ? "surfacing, 100 mm rows" : "surfacing, 10 mm rows");
}
BENCHMARK(BM_ExecuteSurfacing)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// Planning alone of the two surfacing programs (time estimates, no point made), for a profile of
// the planning without the interpolation, the points maker and the link around it.
void BM_PlanSurfacing(benchmark::State &state)
{
    const Program program = surfacing(4000, 7, static_cast<int>(state.range(0)));
    Machine machine;
    machine.params.setFeedrate(3000.0);
    machine.params.setPrecision(0.01);
    BenchEngine engine(&machine.params, &machine.axes);
    TrajectoryPointsMaker maker;
    TrajectoryPlanner planner(&machine.params, false, maker.getQueue(), nullptr);
    setLimits(planner);
    planner.setSegmentSource(&program.list);
    // The estimate reports each planned segment's duration: their sum is the motion's.
    double seconds = 0.0;
    QObject::connect(
            &planner, &TrajectoryPlanner::testTimeChanged_SIG, &planner, [&seconds](double t) { seconds += t; },
            Qt::DirectConnection);
    double cpu = 0.0;
    for (auto _ : state)
        cpu += planOnly(planner, &machine.params, 1);
    state.counters["realtime_ratio"] = cpu > 0.0 ? seconds / cpu : 0.0;
}
BENCHMARK(BM_PlanSurfacing)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ExecuteCornersAndRapids(benchmark::State &state)
{
    static const Program program = corners(500, 7);
    execute(state, program, 2400.0, 0.05, "corners and rapids");
}
BENCHMARK(BM_ExecuteCornersAndRapids)->Unit(benchmark::kMillisecond)->Iterations(1);

// The four programs again through the program's trajectory manager and receivers of the reports.
void BM_ExecuteWired(benchmark::State &state)
{
    static Program arcs = smallArcs(1000, 7);
    static Program rows100 = surfacing(4000, 7, 2000);
    static Program rows10 = surfacing(4000, 7, 200);
    static Program rapids = corners(500, 7);
    switch (state.range(0)) {
    case 0:
        executeWired(state, arcs, 1200.0, 0.02, "small arcs, wired");
        break;
    case 1:
        executeWired(state, rows100, 3000.0, 0.01, "surfacing 100 mm, wired");
        break;
    case 2:
        executeWired(state, rows10, 3000.0, 0.01, "surfacing 10 mm, wired");
        break;
    default:
        executeWired(state, rapids, 2400.0, 0.05, "corners, wired");
        break;
    }
}
BENCHMARK(BM_ExecuteWired)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The path view is a widget, made but not shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.*.debug=false\nkestrin.*.info=false"));
    // The engine object of the wired runs, as the program's, makes its script objects through
    // the script host; whatever it keeps goes to a folder of its own, not the user's.
    installEngineScriptHost();
    QTemporaryDir dataRoot;
    if (!qEnvironmentVariableIsSet("KESTRIN_DATA_DIR"))
        qputenv("KESTRIN_DATA_DIR", dataRoot.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
