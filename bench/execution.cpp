// Execution speed: generated programs run from their unbuilt segments through the feeder, the
// planner loop, the segment executor and the points maker, whose lists a stand-in for the
// controller link takes as fast as they come. The figure is points handed over per CPU second of
// the whole process (every thread), printed against the 2,000 points per second the controller
// consumes. The planner thread's own CPU time (planning and interpolation, without the points
// maker and the stand-in link on theirs) is printed against the duration of the motion.
//
// The "wired" variants connect the planner's point reports as the program does: the trajectory
// manager relays them (on the planner's thread) to the engine's thread, which relays them to the
// GUI thread (the path view); both stand-ins here run event loops of their own and count what
// arrives, so the figures include the hand-over the program pays for every point.
//
// With KESTRIN_POINT_DUMP=<folder> set, every point handed to the link is also written to
// <folder>/<benchmark>.txt, one line per point with every number in hexadecimal floating point
// (bit for bit), so that the points of two builds can be compared with cmp or diff.
#include "../tests/trajectory/plannertestutil.h"
#include "trajectory/trajectoryengine.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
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
    QObject *signalSource() override { return &m_source; }
    UpdateEngineData getUpdateEngineData() const override { return {Trajectory, false, false, 100.0, false, 100.0}; }
    EngineState getState() const override { return Trajectory; }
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
    void pathSegmentsFinished(const ActSource &) override { }
    void mdiSegmentsFinished(EngineError::Code) override { }
    void executeMacro(int, const ActSource &) override { }
    void setProbingParams(const Vector6 &, int) override { }
    void startAct(const ActId &, const ActSource &) override { }
    void stopAct(const StopActSource &) override { }
    void stopProbing() override { }
    void rewindTrajectory() override { }
    void warning(const QString &) override { }

private:
    QObject m_source;
    Params *m_params;
    DeviceDelegat *m_device;
};

// The engine's and the GUI's threads of the program, as receivers of the point reports.
class ReportListeners
{
public:
    explicit ReportListeners(TrajectoryPlanner &planner)
    {
        m_engine.moveToThread(&m_engineThread);
        m_view.moveToThread(&m_viewThread);
        m_engineThread.start();
        m_viewThread.start();
        // Auto connections, as the program's: queued to the engine's thread, then to the view's.
        QObject::connect(&planner, &TrajectoryPlanner::trajpointsPut_SIG, &m_engine, [this](const TrajPointReports &p) {
            QMetaObject::invokeMethod(&m_view, [this, p] { m_received += p.size(); });
        });
        QObject::connect(
                &planner, &TrajectoryPlanner::trajpointsPut_SIG, &m_engine,
                [this](const TrajPointReports &p) { m_sent += p.size(); }, Qt::DirectConnection);
    }
    ~ReportListeners()
    {
        m_engineThread.quit();
        m_engineThread.wait();
        m_viewThread.quit();
        m_viewThread.wait();
    }
    // Waits until the view has every point reported (at most 10 s); false when some are missing.
    bool allReceived()
    {
        for (int i = 0; i < 10000 && m_received.load() < m_sent.load(); ++i)
            QThread::msleep(1);
        return m_sent.load() > 0 && m_received.load() == m_sent.load();
    }

private:
    QThread m_engineThread;
    QThread m_viewThread;
    QObject m_engine;
    QObject m_view;
    std::atomic<long long> m_sent{0};
    std::atomic<long long> m_received{0};
};

void execute(benchmark::State &state, const Program &program, double feed, double precision, const char *name,
             bool wired = false)
{
    Machine machine;
    machine.params.setFeedrate(feed);
    machine.params.setPrecision(precision);
    BenchEngine engine(&machine.params, &machine.axes);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT();
    std::atomic<long long> handedOver{0};
    FILE *dump = openPointDump(name);
    QObject::connect(
            &machine.axes, &DeviceDelegat::executePoints_SIG, &machine.axes,
            [&](QList<AxesTrajPoint> *list) {
                handedOver += list->size();
                if (dump) {
                    for (const AxesTrajPoint &p : qAsConst(*list))
                        dumpPoint(dump, p);
                }
                list->clear();
            },
            Qt::DirectConnection);

    TrajectoryPlanner planner(&machine.params, false, maker.getQueue(), nullptr);
    for (int i = 0; i < 6; ++i) {
        planner.setMaxVelocity(i, 100.0);
        planner.setMaxAcceleration(i, 1000.0);
        planner.setMaxJerk(i, 5000.0);
    }
    planner.setMinPolyAngle(2.1118483949);
    planner.setSegmentSource(&program.list);
    std::unique_ptr<ReportListeners> listeners;
    if (wired)
        listeners = std::make_unique<ReportListeners>(planner);

    double cpu = 0.0;
    double plannerCpu = 0.0;
    int runs = 0;
    long long points = 0;
    for (auto _ : state) {
        handedOver.store(0);
        std::atomic<bool> running{true};
        // The link: a report whenever the buffer could take more, a short sleep when nothing came.
        QThread *link = QThread::create([&] {
            while (running.load() || maker.getQueue().count() > 0) {
                const long long before = handedOver.load();
                maker.deviceTrajectoryBufferAvailable_SLOT(maker.getBufferSize());
                if (handedOver.load() == before)
                    QThread::usleep(100);
            }
            for (int i = 0; i < 4; ++i) // the held last batch
                maker.deviceTrajectoryBufferAvailable_SLOT(maker.getBufferSize());
        });
        const double c0 = cpuSeconds();
        link->start();
        const double p0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        planner.pathExecute(0, Vector6(), false, false, false, TestNone, &machine.params);
        plannerCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - p0;
        running.store(false);
        link->wait();
        if (listeners && !listeners->allReceived())
            state.SkipWithError("the listeners did not receive every point");
        cpu += cpuSeconds() - c0;
        delete link;
        points += handedOver.load();
        ++runs;
    }
    if (dump)
        std::fclose(dump);
    listeners.reset();
    // The same run as a time estimate: planned alike, but no point is made, so the difference is
    // the interpolation with the hand-over into the point queue.
    double planOnlyCpu = 0.0;
    for (int run = 0; run < runs; ++run) {
        const double p0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        planner.pathExecute(0, Vector6(), false, false, false, TestTime, &machine.params);
        planOnlyCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - p0;
    }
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

void BM_ExecuteCornersAndRapids(benchmark::State &state)
{
    static const Program program = corners(500, 7);
    execute(state, program, 2400.0, 0.05, "corners and rapids");
}
BENCHMARK(BM_ExecuteCornersAndRapids)->Unit(benchmark::kMillisecond)->Iterations(1);

// The four programs again with the program's listeners of the point reports.
void BM_ExecuteWired(benchmark::State &state)
{
    static const Program arcs = smallArcs(1000, 7);
    static const Program rows100 = surfacing(4000, 7, 2000);
    static const Program rows10 = surfacing(4000, 7, 200);
    static const Program rapids = corners(500, 7);
    switch (state.range(0)) {
    case 0:
        execute(state, arcs, 1200.0, 0.02, "small arcs, wired", true);
        break;
    case 1:
        execute(state, rows100, 3000.0, 0.01, "surfacing 100 mm, wired", true);
        break;
    case 2:
        execute(state, rows10, 3000.0, 0.01, "surfacing 10 mm, wired", true);
        break;
    default:
        execute(state, rapids, 2400.0, 0.05, "corners, wired", true);
        break;
    }
}
BENCHMARK(BM_ExecuteWired)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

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
