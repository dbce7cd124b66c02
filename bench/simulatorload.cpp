// The built-in simulator on a loaded desktop. The whole engine as the program builds it (device
// model, controller link, built-in simulator, points maker, trajectory manager) runs a long
// program on the simulator, again and again, while every core is kept busy by other processes,
// and counts the links lost ("Zerbin/IP connection lost!"), the runs that did not end, the link's
// retries and its longest exchange. Probes in the simulator's and the link's threads measure how
// late each thread's event loop runs a 5 ms timer, which tells which thread misses its time.
//
// Not a timed test: the goal (no link lost in 30 minutes at a load of twice the cores) is a
// figure to measure, kept in docs/benchmarks.md. Settings from the environment:
//   KESTRIN_LOAD_SECONDS       how long the runs go on (default 120; the goal's figure is 1800)
//   KESTRIN_LOAD_WORKERS       busy processes started beside it; each one is a session of its own,
//                              as other programs' are (its own scheduling group). By default as
//                              many as the load average lacks of twice the cores when it starts,
//                              so that a machine that is busy already is not loaded twice over
//   KESTRIN_LOAD_UNPRIVILEGED  1: the link and the simulator run as on a desktop that allows no
//                              raised priority (the benchmark drops that right before the engine
//                              starts)
//   KESTRIN_LOAD_SHORT_TIMEOUT 1: the link takes the short reply time-out of a real controller
//                              (25 ms, ten tries) with the built-in simulator too, as the program
//                              did before it kept the connect-time one for its own simulator
#include "config/datapaths.h"
#include "device/device.h"
#include "engine/engine.h"
#include "link/hardwareconnector.h"
#include "scripting/enginescripthost.h"
#include "simulator/zerbinsimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <atomic>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    return f.readAll().split(' ').value(0).toDouble();
}

// Busy processes, each in a session of its own.
class LoadWorkers
{
public:
    explicit LoadWorkers(int count)
    {
#ifdef Q_OS_LINUX
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                setsid();
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
#else
        Q_UNUSED(count)
#endif
    }
    ~LoadWorkers()
    {
#ifdef Q_OS_LINUX
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
#endif
    }
    int count() const
    {
        return int(m_pids.size());
    }

private:
    std::vector<int> m_pids;
};

// As a desktop user without the right to raise a thread's priority: no real-time priority, no
// nice value below 0, and no privilege that would pass over those limits.
void dropPriorityRights()
{
#ifdef Q_OS_LINUX
    const rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    setrlimit(RLIMIT_NICE, &none);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) == 0) {
        data[0].effective &= ~(1u << CAP_SYS_NICE);
        data[0].permitted &= ~(1u << CAP_SYS_NICE);
        data[0].inheritable &= ~(1u << CAP_SYS_NICE);
        syscall(SYS_capset, &header, data);
    }
#endif
}

// How late a thread's event loop runs a 5 ms timer: the largest lateness and how often it was
// later than the link's time-out.
class LatenessProbe : public QObject
{
public:
    static constexpr int kIntervalMs = 5;
    static constexpr int kLateMs = 25;

    void start()
    {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0) {
                const double late = double(now - m_last) / 1e6 - kIntervalMs;
                if (late > m_largest.load())
                    m_largest.store(late);
                if (late > kLateMs)
                    ++m_late;
            }
            m_last = now;
        });
        m_clock.start();
        m_timer->start(kIntervalMs);
    }
    double largestMs() const { return m_largest.load(); }
    int lateCount() const { return m_late.load(); }

private:
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    std::atomic<double> m_largest{0.0};
    std::atomic<int> m_late{0};
};

// Puts a probe into the thread of the object and starts it there.
LatenessProbe *probeThreadOf(QObject *object)
{
    auto *probe = new LatenessProbe;
    probe->moveToThread(object->thread());
    QMetaObject::invokeMethod(
            probe, [probe] { probe->start(); }, Qt::BlockingQueuedConnection);
    return probe;
}

void deleteProbe(LatenessProbe *probe)
{
    if (probe && probe->thread()->isRunning())
        QMetaObject::invokeMethod(
                probe, [probe] { delete probe; }, Qt::BlockingQueuedConnection);
}

class LoadEngine : public Engine
{
public:
    explicit LoadEngine(quint16 port)
    {
        MachineModelSettings s;
        s.simulatorPort = port;
        s.simulatorAddress = QHostAddress(QHostAddress::LocalHost);
        s.controllerPort = port;
        useOwnMachineModel(s);
        createObjects();
        ControllerDiscoverySettings d;
        d.useFixedAddresses = true;
        d.addresses = {QHostAddress(QHostAddress::LocalHost)};
        d.bootloaderPort = 9;
        d.bootloaderReplyTimeoutMs = 10;
        d.bootloaderAttempts = 1;
        d.oldFirmware.port = 9;
        d.oldFirmware.waitMs = 10;
        d.oldFirmware.useFixedAddresses = true;
        d.oldFirmware.addresses = {QHostAddress(QHostAddress::LocalHost)};
        getDevice()->getDriver()->configureLinkDiscovery(d, 200);
        startEngineThread();
    }
};

quint16 freeLoopbackPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

// A surfacing pass: 60 rows of 40 mm at 40 mm/s joined by 0.5 mm steps, about 75 s.
QByteArray surfacingProgram()
{
    QByteArray p = "G21 G90\nG0 X0 Y0 Z0\nF2400\n";
    for (int row = 0; row < 60; ++row) {
        p += row % 2 == 0 ? "G1 X40\n" : "G1 X0\n";
        p += "G1 Y" + QByteArray::number((row + 1) * 0.5) + "\n";
    }
    p += "G0 X0 Y0\n";
    return p;
}

class Rig
{
public:
    Rig()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("KestrinLoadBench"));
        QCoreApplication::setApplicationName(QStringLiteral("simulatorload"));
        qputenv("KESTRIN_DATA_DIR", m_root.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        setCurrentProfileName(QStringLiteral("Load"));
        QDir().mkpath(profileDir());
        QFile config(profileConfigPath());
        if (config.open(QIODevice::WriteOnly))
            config.write("<Engine/>\n");
        config.close();
        engine = std::make_unique<LoadEngine>(freeLoopbackPort());
        QObject::connect(engine.get(), &Engine::setConfigFromXmlCompleted_SIG, &m_receiver, [this] { ++configured; });
        QObject::connect(engine.get(), &Engine::setZerbinEnableRes_SIG, &m_receiver,
                         [this](EngineError::Code c) { enableResults << int(c); });
        QObject::connect(engine.get(), &Engine::gcodeFileLoaded_SIG, &m_receiver,
                         [this](const QString &f) { loaded << f; });
        QObject::connect(engine.get(), &Engine::stateChanged_SIG, &m_receiver,
                         [this](EngineState s) { lastState = s; });
        QObject::connect(engine.get(), &Engine::connectionLost_SIG, &m_receiver, [this] { ++lost; });
        QObject::connect(engine.get(), &Engine::warning_SIG, &m_receiver,
                         [](const QString &text) { std::fprintf(stderr, "engine warning: %s\n", qPrintable(text)); });
        HardwareConnector *link = engine->getDevice()->getDriver()->getHardwareConnector();
        // The client's counters start again at every connection and at a reset.
        QObject::connect(link, &HardwareConnector::udpErrRetryCntChanged_SIG, &m_receiver, [this](uint32_t n) {
            retries += n >= m_lastRetries ? n - m_lastRetries : n;
            m_lastRetries = n;
        });
        QObject::connect(link, &HardwareConnector::udpMaxRplTimeChanged_SIG, &m_receiver,
                         [this](double ms) { longestExchangeMs = std::max(longestExchangeMs, ms); });
        QObject::connect(engine->getDeviceDelegat(), &DeviceDelegat::trajBuffEmptyWhileNotStillFlagChanged_SIG,
                         &m_receiver, [this](bool empty) { underruns += empty ? 1 : 0; });
    }
    ~Rig()
    {
        engine->stop();
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setCurrentProfileName(QString());
    }

    // Connected, three axes on the simulated kits (50 mm/s, 500 mm/s2, 5000 mm/s3), enabled.
    bool bringUp()
    {
        const int before = configured;
        Q_EMIT engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        if (!waitFor([&] { return configured > before; }, 30000) || !engine->isConnected()) {
            std::fprintf(stderr, "the engine did not connect\n");
            return false;
        }
        DeviceDelegat *f = engine->getDeviceDelegat();
        for (int axis = 0; axis < 3; ++axis) {
            const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIP, 0), axis);
            Q_EMIT f->setAxisMotionKitDesc_SIG(axis, kit, true);
            Q_EMIT f->setMotionKitVelocityLimit_SIG(kit, 50.0);
            Q_EMIT f->setMotionKitAccelLimit_SIG(kit, 500.0);
            Q_EMIT f->setMotionKitJerkLimit_SIG(kit, 5000.0);
            Q_EMIT f->setAxisPosLimitsEnable_SIG(axis, false);
            Q_EMIT f->setAxisEnable_SIG(axis, true);
        }
        // The E-stop input, bound and not active: the controller is enabled only with one.
        Q_EMIT f->setIOSignal_SIG(
                IOSignalDescriptor::withOwner(iofnEStop, 0, EmergencyControllerDescriptor()),
                IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 0), false);
        Q_EMIT f->configurationFinished_SIG();
        if (!waitFor([f] { return f->getEStopIOSignal().isAssigned() && f->getAxisVelocityLimit(2) == 50.0; }, 10000)) {
            std::fprintf(stderr, "the machine settings did not arrive\n");
            return false;
        }
        const int answers = enableResults.size();
        Q_EMIT engine->setZerbinEnable_SIG(true);
        if (!waitFor([&] { return enableResults.size() > answers; }, 20000)
            || enableResults.last() != int(EngineError::NoError)) {
            std::fprintf(stderr, "the controller was not enabled (%d)\n", enableResults.value(answers, -1));
            return false;
        }
        // What the connection itself cost (the descriptor queries' refusals among them) is not
        // counted: the figures are those of the runs.
        HardwareConnector *link = engine->getDevice()->getDriver()->getHardwareConnector();
        if (envInt("KESTRIN_LOAD_SHORT_TIMEOUT", 0) == 1)
            QMetaObject::invokeMethod(link, &HardwareConnector::switchToShortTimeout_SLOT,
                                      Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(link, &HardwareConnector::resetUdpDiag_SLOT, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        retries = m_countedRetries;
        m_lastRetries = 0;
        longestExchangeMs = m_countedLongest;
        return true;
    }

    bool load(const QByteArray &program)
    {
        const QString path = m_root.filePath(QStringLiteral("surfacing.ngc"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(program) != program.size())
            return false;
        file.close();
        const int before = loaded.size();
        Q_EMIT engine->loadGCodeFile_SIG(path);
        return waitFor([&] { return loaded.size() > before; }, 60000) && loaded.last() == path;
    }

    std::unique_ptr<LoadEngine> engine;
    int configured = 0;
    QList<int> enableResults;
    QStringList loaded;
    EngineState lastState = EStop;
    int lost = 0;
    quint64 retries = 0;
    double longestExchangeMs = 0.0;
    int underruns = 0;

    // Keeps the figures of the runs so far before a new connection adds its own.
    void keepRunFigures()
    {
        m_countedRetries = retries;
        m_countedLongest = longestExchangeMs;
    }

private:
    uint32_t m_lastRetries = 0;
    quint64 m_countedRetries = 0;
    double m_countedLongest = 0.0;
    QTemporaryDir m_root;
    QTemporaryDir m_settings;
    QObject m_receiver;
};

void BM_SimulatorUnderLoad(benchmark::State &state)
{
    const int seconds = envInt("KESTRIN_LOAD_SECONDS", 120);
    const int lacking = qRound(2.0 * QThread::idealThreadCount() - loadAverage());
    const int workers = envInt("KESTRIN_LOAD_WORKERS", std::max(0, lacking));
    if (envInt("KESTRIN_LOAD_UNPRIVILEGED", 0) == 1)
        dropPriorityRights();
    for (auto _ : state) {
        Rig rig;
        if (!rig.bringUp() || !rig.load(surfacingProgram())) {
            state.SkipWithError("the engine did not connect, enable and load on a quiet machine");
            return;
        }
        LatenessProbe *simProbe = probeThreadOf(rig.engine->getSimulatorManager()->getSimulator());
        LatenessProbe *linkProbe = probeThreadOf(rig.engine->getDevice()->getDriver()->getHardwareConnector());
        LoadWorkers load(workers);
        double loadSum = 0.0;
        int loadSamples = 0;
        int runs = 0;
        int stalled = 0;
        int failedRecoveries = 0;
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < qint64(seconds) * 1000) {
            const int lostBefore = rig.lost;
            Q_EMIT rig.engine->rewindTrajectory_SIG();
            waitFor([&] { return rig.engine->getGCodeLineNr() == 0; }, 10000);
            Q_EMIT rig.engine->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
            waitFor([&] { return rig.engine->getState() == Trajectory || rig.lost > lostBefore; }, 20000);
            // A run of about 75 s; one that has not ended after 10 minutes has stalled.
            const bool ended = waitFor(
                    [&] {
                        return rig.engine->getState() != Trajectory || rig.lost > lostBefore
                               || total.elapsed() >= qint64(seconds) * 1000;
                    },
                    600000);
            loadSum += loadAverage();
            ++loadSamples;
            if (!ended)
                ++stalled;
            if (rig.lost > lostBefore) {
                std::fprintf(stderr, "link lost after %.1f s\n", double(total.elapsed()) / 1000.0);
                rig.keepRunFigures();
                if (!waitFor([&] { return rig.engine->getState() == EStop; }, 20000) || !rig.bringUp())
                    ++failedRecoveries;
                continue;
            }
            if (rig.engine->getState() == Trajectory) {
                // The time is up within a run: it is stopped, as an operator would.
                Q_EMIT rig.engine->stopTrajectory_SIG(StopActSource(ActSource(ActSourceType::python, 1000),
                                                                    ActSource(ActSourceType::none, 0),
                                                                    ActStopReason::stopTrajectoryFromScript));
                waitFor([&] { return rig.engine->getState() == Idle; }, 60000);
            } else {
                ++runs;
            }
        }
        HardwareConnector *link = rig.engine->getDevice()->getDriver()->getHardwareConnector();
        unsigned int replyTimeout = 0;
        QMetaObject::invokeMethod(
                link, [&replyTimeout, link] { replyTimeout = link->getUdpClient()->getCommTimeout(); },
                Qt::BlockingQueuedConnection);
        state.counters["replyTimeoutMs"] = replyTimeout;
        state.counters["seconds"] = double(total.elapsed()) / 1000.0;
        state.counters["workers"] = load.count();
        state.counters["loadAverage"] = loadSamples ? loadSum / loadSamples : 0.0;
        state.counters["linkLosses"] = rig.lost;
        state.counters["runsEnded"] = runs;
        state.counters["runsStalled"] = stalled;
        state.counters["failedRecoveries"] = failedRecoveries;
        state.counters["linkRetries"] = double(rig.retries);
        state.counters["bufferUnderruns"] = rig.underruns;
        state.counters["longestExchangeMs"] = rig.longestExchangeMs;
        state.counters["simLateMs"] = simProbe->largestMs();
        state.counters["simLateOver25ms"] = simProbe->lateCount();
        state.counters["linkLateMs"] = linkProbe->largestMs();
        state.counters["linkLateOver25ms"] = linkProbe->lateCount();
        deleteProbe(simProbe);
        deleteProbe(linkProbe);
    }
}
BENCHMARK(BM_SimulatorUnderLoad)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The script host that the engine's configuration reaches listens on a free port.
    if (qEnvironmentVariableIsEmpty("KESTRIN_SCRIPT_PORT"))
        qputenv("KESTRIN_SCRIPT_PORT", "0");
    QCoreApplication app(argc, argv);
    installEngineScriptHost();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
