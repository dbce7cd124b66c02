// The engine as the program runs it, headless: it owns the device model, the built-in simulator
// (on loopback), the points maker and the trajectory manager, and lives in "EngineThread". A
// program loaded from a file runs to its end on the simulated axes; runs are paused and resumed
// or stopped midway; the engine starts and stops, connects and disconnects, round after round.
#include "enginerig.h"

#include "base/heaptrim.h"
#include "base/sanitizerbuild.h"
#include "base/threadpriority.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/actmanager.h"
#include "interpreter/interpreter.h"
#include "link/hardwareconnector.h"
#include "params/params.h"
#include "scripting/kestrindebugger.h"
#include "simulator/loopbacksimulator.h"
#include "support/holdgate.h"
#include "tester/tester.h"
#include "thc/thccontroller.h"
#include "trajectory/pathsection.h"
#include "trajectory/segmentsreader.h"
#include "trajectory/segqueue.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

using namespace enginetest;

namespace {

// A few seconds of motion at F300 (5 units/s), ending at (1, 2, 1).
const QByteArray kProgram = "G21 G90\n"
                            "G1 X2 Y1 F300\n"
                            "G1 X3 Y-1 Z0.5\n"
                            "G1 X6 Y-2\n"
                            "G0 X1 Y2 Z1\n";
const Vector6 kProgramEnd(1.0, 2.0, 1.0, 0, 0, 0);

#ifdef Q_OS_LINUX
// The scheduling class of the calling thread.
int currentThreadPolicy()
{
    int policy = -1;
    sched_param param{};
    return pthread_getschedparam(pthread_self(), &policy, &param) == 0 ? policy : -1;
}

// The scheduling class of this process's thread of the given name (the kernel's, cut to 15
// characters), -1 when none has it.
int policyOfThreadNamed(const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (testutil::readFile(tasks.filePath(tid + QStringLiteral("/comm"))).trimmed() != name.left(15))
            continue;
        return sched_getscheduler(pid_t(tid.toInt()));
    }
    return -1;
}

// Whether a thread of this process may take a real-time priority here (the real-time limit
// README names, or the privilege).
bool realTimeAllowed()
{
    ThreadPriorityRaise raised = ThreadPriorityRaise::None;
    std::thread probe([&] { raised = raiseCurrentThreadPriority(kPointStreamRealTimePriority); });
    probe.join();
    return raised == ThreadPriorityRaise::RealTime;
}

// Every thread of this process on the given cores (threads made later inherit their maker's).
void setProcessAffinity(const cpu_set_t &set)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(tid.toInt()), sizeof(set), &set);
}
#endif

class EngineRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.engine->isSimulatorEnabled());
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        ASSERT_EQ(rig.engine->getState(), Idle);
        ASSERT_TRUE(rig.load(kProgram));
    }

    // Starts a run as a script does and waits until the engine runs it.
    void start()
    {
        Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(rig.waitState(Trajectory));
    }

    // Waits until the simulated axes have left where they stood.
    bool moving(const Vector6 &from)
    {
        return testutil::waitUntil([&] { return !rig.standsAt(from, 1e-3); }, 30000);
    }

    // Waits until the controller reports no reference velocity and X and Y stay put over 200 ms,
    // and gives where they stand. (Stillness alone is not rest: on a busy machine the simulator's
    // thread may not run for 200 ms while its axes are still on their way.)
    bool cameToRest(Vector6 &held)
    {
        return testutil::waitUntil(
                [&] {
                    if (!rig.engine->isZeroRefVelocity())
                        return false;
                    const Vector6 a = rig.simulatedPosition();
                    QTest::qWait(200);
                    held = rig.simulatedPosition();
                    return rig.engine->isZeroRefVelocity() && std::fabs(a.value(0) - held.value(0)) < 1e-6
                           && std::fabs(a.value(1) - held.value(1)) < 1e-6;
                },
                30000);
    }

    EngineRig rig;
};

} // namespace

TEST_F(EngineRunTest, ProgramRunsToItsEndOnTheSimulatedAxes)
{
    start();
    EXPECT_TRUE(rig.engine->isStartTrajectoryRunning());
    // The end of the program hands the run back: the act ends, the state returns to Idle.
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kProgramEnd); }, 30000))
            << rig.simulatedPosition().value(0) << ", " << rig.simulatedPosition().value(1) << ", "
            << rig.simulatedPosition().value(2);
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.rec.running.size() == 2; }, 30000));
    EXPECT_FALSE(rig.engine->isStartTrajectoryRunning());
    EXPECT_EQ(rig.rec.states, (QList<int>{Idle, Trajectory, Idle}));
    EXPECT_EQ(rig.rec.running, (QList<bool>{true, false}));
    EXPECT_FALSE(rig.engine->isPauseOn());
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    // The actual line moved to the program's last line.
    EXPECT_EQ(rig.engine->getGCodeLineNr(), rig.engine->getGCodeLinesCount() - 1);

    // After the rewind the same program runs again, from where the axes now stand.
    ASSERT_TRUE(rig.rewind());
    EXPECT_EQ(rig.engine->checkStartTrajectory(), ActError::Ok);
    start();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kProgramEnd); }, 30000));
}

TEST_F(EngineRunTest, PausedRunHoldsTheAxesAndEndsAfterTheResume)
{
    const Vector6 origin = rig.simulatedPosition();
    start();
    ASSERT_TRUE(moving(origin));
    Q_EMIT rig.engine->pauseTrajectory_SIG(true, false);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isPauseOn(); }, 30000));
    // Held: the axes come to rest short of the end and stay there while the run goes on.
    Vector6 held;
    ASSERT_TRUE(cameToRest(held));
    QTest::qWait(500);
    EXPECT_TRUE(rig.standsAt(held));
    EXPECT_FALSE(rig.standsAt(kProgramEnd, 1e-3));
    EXPECT_EQ(rig.engine->getState(), Trajectory);
    EXPECT_TRUE(rig.engine->isStartTrajectoryRunning());

    Q_EMIT rig.engine->pauseTrajectory_SIG(false, false);
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kProgramEnd); }, 30000));
    EXPECT_FALSE(rig.engine->isPauseOn());
    EXPECT_EQ(rig.rec.states, (QList<int>{Idle, Trajectory, Idle}));
}

TEST_F(EngineRunTest, StopMidProgramEndsIdleShortOfTheEnd)
{
    const Vector6 origin = rig.simulatedPosition();
    start();
    ASSERT_TRUE(moving(origin));
    Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.stopExecuted >= 1; }, 30000));
    ASSERT_TRUE(rig.waitState(Idle));
    EXPECT_FALSE(rig.engine->isStartTrajectoryRunning());
    EXPECT_FALSE(rig.engine->isPauseOn());
    EXPECT_EQ(rig.rec.running, (QList<bool>{true, false}));
    // The axes come to rest where the stop left them, not at the program's end.
    const Vector6 a = rig.simulatedPosition();
    QTest::qWait(500);
    EXPECT_TRUE(rig.standsAt(a));
    EXPECT_FALSE(rig.standsAt(kProgramEnd, 1e-3));
    // The run is over but the program is not: the actual line lies inside it, and a new start
    // is allowed from there.
    EXPECT_LT(rig.engine->getGCodeLineNr(), rig.engine->getGCodeLinesCount() - 1);
    EXPECT_EQ(rig.engine->checkStartTrajectory(), ActError::Ok);
    EXPECT_EQ(rig.rec.states, (QList<int>{Idle, Trajectory, Idle}));

    // An E-stop request ends the enabled state; leaving it again works.
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    // Until the controller reports that it left the enabled state it still counts as enabled.
    ASSERT_TRUE(testutil::waitUntil([&] { return int(rig.facade()->getCtrlState()) != 3; }, 30000));
    EXPECT_EQ(rig.enable(), int(EngineError::NoError));
    EXPECT_EQ(rig.engine->getState(), Idle);
}

// The point reports the trajectory manager gives out on its own thread reach the engine's
// listeners (the path view's connection) complete and in order, through a pause and its resume,
// the run's end, and a second run cut by a stop; each run's reports end with the manager's
// resting report.
TEST_F(EngineRunTest, PointReportsReachTheEnginesListenersInOrderAcrossPauseStopAndTheRunsEnd)
{
    QMutex mutex;
    QVector<TrajPointReport> atManager;
    QVector<TrajPointReport> atListener;
    QObject context;
    QObject::connect(
            rig.engine->getTrajectoryManager(), &TrajectoryManager::trajpointsPut_SIG, &context,
            [&](const TrajPointReports &b) {
                QMutexLocker lock(&mutex);
                atManager += b;
            },
            Qt::DirectConnection);
    QObject::connect(rig.engine.get(), &Engine::trajpointsPut_SIG, &context,
                     [&](const TrajPointReports &b) { atListener += b; });
    const auto caughtUp = [&] {
        return testutil::waitUntil(
                [&] {
                    QMutexLocker lock(&mutex);
                    return atListener.size() == atManager.size();
                },
                30000);
    };
    const auto endedResting = [&] {
        return testutil::waitUntil([&] {
            QMutexLocker lock(&mutex);
            return !atManager.isEmpty() && atManager.last() == TrajPointReport{0, 0.0};
        });
    };
    const auto restingReports = [&] {
        return std::count(atListener.cbegin(), atListener.cend(), TrajPointReport{0, 0.0});
    };

    const Vector6 origin = rig.simulatedPosition();
    start();
    ASSERT_TRUE(moving(origin));
    Q_EMIT rig.engine->pauseTrajectory_SIG(true, false);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isPauseOn(); }, 30000));
    Vector6 held;
    ASSERT_TRUE(cameToRest(held));
    // While held, what was put so far has arrived.
    ASSERT_TRUE(caughtUp());
    const int beforeResume = atListener.size();
    EXPECT_GT(beforeResume, 100);
    Q_EMIT rig.engine->pauseTrajectory_SIG(false, false);
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    // The manager's resting report may follow the state's return to Idle.
    ASSERT_TRUE(endedResting());
    ASSERT_TRUE(caughtUp());
    EXPECT_GT(atListener.size(), beforeResume);
    ASSERT_FALSE(atListener.isEmpty());
    EXPECT_EQ(atListener.last(), (TrajPointReport{0, 0.0})) << "the run ends with the resting report";
    const auto firstRunResting = restingReports();

    ASSERT_TRUE(rig.rewind());
    const Vector6 end = rig.simulatedPosition();
    start();
    ASSERT_TRUE(moving(end));
    Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.stopExecuted >= 1; }, 30000));
    ASSERT_TRUE(rig.waitState(Idle));
    ASSERT_TRUE(endedResting());
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(atListener.last(), (TrajPointReport{0, 0.0}));
    EXPECT_GT(restingReports(), firstRunResting);

    QMutexLocker lock(&mutex);
    EXPECT_TRUE(atListener == atManager) << atListener.size() << " reports at the listener, " << atManager.size()
                                         << " given out";
    for (const TrajPointReport &p : qAsConst(atListener))
        ASSERT_TRUE(std::isfinite(p.velocity) && p.velocity >= 0.0) << p.velocity;
}

// A tick reads the engine's data and only later hands the next move to the planner. A resume or
// a pause that the engine takes in between must hold for that move: the hand-over never writes
// the planner's speed from what it read before. The tick is held between its read and its
// hand-over (after a dwell) while the engine resumes or pauses.
TEST_F(EngineRunTest, PauseOrResumeBetweenATicksReadAndItsHandOverIsKept)
{
    struct Case
    {
        const char *what;
        bool pausedBefore; // paused when the tick reads, resumed while it is held; or the mirror
    };
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    for (const Case &k : {Case{"resume", true}, Case{"pause", false}}) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(rig.waitState(Idle));
        ASSERT_TRUE(rig.load("G21 G90 F600\nG1 X1\nG4 P1500\nG1 X3\n"));
        start();
        // The dwell runs: the tick reads nothing until it has ended.
        ASSERT_TRUE(testutil::waitUntil([&] { return manager->isDwellRunning(); }, 30000));
        if (k.pausedBefore) {
            Q_EMIT rig.engine->pauseTrajectory_SIG(true, false);
            ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isPauseOn(); }, 30000));
        }
        testutil::HoldGate tick(manager->tickHoldPoint());
        ASSERT_TRUE(tick.waitHeld(20000));
        Q_EMIT rig.engine->pauseTrajectory_SIG(!k.pausedBefore, false);
        // The engine thread has handled the request completely.
        QMetaObject::invokeMethod(
                rig.engine.get(), [] {}, Qt::BlockingQueuedConnection);
        ASSERT_EQ(rig.engine->isPauseOn(), !k.pausedBefore);
        tick.release();
        if (k.pausedBefore) {
            // Resumed: the rest of the program runs to its end.
            EXPECT_TRUE(rig.waitState(Idle, 30000));
            EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(3, 0, 0, 0, 0, 0)); }, 30000));
        } else {
            // Paused: the move after the dwell does not leave X 1 while the pause lasts.
            QTest::qWait(2000);
            EXPECT_EQ(rig.engine->getState(), Trajectory);
            EXPECT_TRUE(rig.standsAt(Vector6(1, 0, 0, 0, 0, 0), 1e-3)) << rig.simulatedPosition().value(0);
            Q_EMIT rig.engine->pauseTrajectory_SIG(false, false);
            EXPECT_TRUE(rig.waitState(Idle, 30000));
            EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(3, 0, 0, 0, 0, 0)); }, 30000));
        }
    }
}

// A stop at speed pauses, waits until the motion has come to rest and only then stops the run:
// however late the planner's thread runs, the points handed to the controller end at rest, after
// a deceleration within the axes' acceleration limit. The planner is held while the stop begins,
// so that no point comes for far longer than the engine's rest test allows for a quiet run.
TEST_F(EngineRunTest, StopAtSpeedEndsAtRestWhenThePlannerRunsLate)
{
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    TrajectoryPointsMaker *maker = rig.engine->getPointsMaker();
    ASSERT_TRUE(manager && maker);
    // 8 units/s, the kits' velocity limit, for five seconds.
    ASSERT_TRUE(rig.load("G21 G90\nG1 X40 F480\n"));
    start();
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simulatedPosition().value(0) > 5.0; }, 30000));
    {
        testutil::HoldGate planner(maker->getQueue().putHoldPoint());
        ASSERT_TRUE(planner.waitHeld(5000));
        Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
        // The engine's stop must not end the run while the planner has not yet slowed down.
        EXPECT_FALSE(testutil::waitUntil([&] { return manager->isStopRequested(); }, 500));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.stopExecuted >= 1; }, 30000));
    ASSERT_TRUE(rig.waitState(Idle));
    EXPECT_FALSE(manager->planner()->isRunning());

    // The last points handed to the controller, by finite differences over the point interval.
    const PointsParamsDebugger &sent = maker->debugger();
    QVector<Vector6> pos(sent.size()), vel(sent.size()), acc(sent.size()), jerk(sent.size());
    QVector<double> times(sent.size());
    QVector<int> lines(sent.size()), types(sent.size());
    sent.copy(pos, vel, acc, jerk, times, lines, types);
    const double vx = (pos.last().value(0) - pos.at(pos.size() - 2).value(0)) / 0.0005;
    EXPECT_LE(std::fabs(vx), 0.001) << "the stream ended at " << vx << " units/s at X " << pos.last().value(0);
    double largestAcc = 0.0;
    for (int i = 2; i < pos.size(); ++i) {
        const double a = (pos.at(i).value(0) - 2.0 * pos.at(i - 1).value(0) + pos.at(i - 2).value(0)) / 0.00000025;
        largestAcc = std::max(largestAcc, std::fabs(a));
    }
    EXPECT_LT(largestAcc, 100.0 * 1.05);
    EXPECT_LT(pos.last().value(0), 39.0);
}

// The points maker answers the link's free-places report on the link's thread; the answer goes
// on to the link there, so the stream does not wait for the device model's thread, which is busy
// with the rest of the machine. That thread is held while X moves at 8 units/s, until the
// simulated axis has gone on 2.4 units: three times what its buffer holds (100 ms of points), so
// a stream that waited for the held thread would have stopped first. The hold ends by the
// distance, not by a time, so a crowded machine only makes it last longer.
TEST_F(EngineRunTest, PointStreamGoesOnWhileTheDeviceModelsThreadIsHeld)
{
    ASSERT_TRUE(rig.load("G21 G90\nG1 X40 F480\n"));
    start();
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simulatedPosition().value(0) > 2.0; }, 30000));
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    const auto releaseAtEnd = qScopeGuard([&] { release = true; });
    QMetaObject::invokeMethod(
            rig.engine->getDevice(),
            [&held, &release] {
                held = true;
                QElapsedTimer holding;
                holding.start();
                while (!release.load() && holding.elapsed() < 120000)
                    QThread::msleep(1);
            },
            Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil([&] { return held.load(); }, 30000));
    const double from = rig.simulatedPosition().value(0);
    const bool wentOn = testutil::waitUntil([&] { return rig.simulatedPosition().value(0) - from > 2.4; }, 60000);
    const double to = rig.simulatedPosition().value(0);
    release = true;
    EXPECT_TRUE(wentOn) << "X from " << from << " to " << to << " while the device model's thread was held";
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return std::fabs(rig.simulatedPosition().value(0) - 40.0) < 1e-6; }, 30000))
            << rig.simulatedPosition().value(0);
}

// Torch-height control on with no torch holds the run as the pause does; the run goes on to its
// end once control is off again.
TEST_F(EngineRunTest, TorchHeightControlWithoutTorchHoldsTheRun)
{
    THCController *thc = rig.engine->getThcController();
    ASSERT_TRUE(thc);
    ASSERT_TRUE(rig.bindThcUpDown());
    thc->setThcMode(ThcMode::Manual);
    // The torch counts as on only by the digital torch-on input, which stays off here.
    thc->setTorchOnMode(ThcTorchOnMode::Digital);
    ASSERT_FALSE(thc->isTorchOn());
    const Vector6 origin = rig.simulatedPosition();
    start();
    ASSERT_TRUE(moving(origin));
    Q_EMIT rig.engine->setThcState_SIG(1, ThcState::On);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getUpdateEngineData().feedHold; }, 30000));
    EXPECT_EQ(thc->getThcState(), ThcState::On);
    EXPECT_FALSE(rig.engine->isPauseOn());
    Vector6 held;
    ASSERT_TRUE(cameToRest(held));
    QTest::qWait(500);
    EXPECT_TRUE(rig.standsAt(held));
    EXPECT_FALSE(rig.standsAt(kProgramEnd, 1e-3));
    EXPECT_EQ(rig.engine->getState(), Trajectory);

    Q_EMIT rig.engine->setThcState_SIG(2, ThcState::Off);
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kProgramEnd); }, 30000));
    EXPECT_FALSE(rig.engine->getUpdateEngineData().feedHold);
}

// Each round builds the whole engine, connects it to its simulator, disconnects and stops it
// in order; every round must end with nothing left running.
TEST(EngineLifecycle, StartConnectDisconnectStopRounds)
{
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        EngineRig rig;
        ASSERT_TRUE(rig.connect()) << "round " << round;
        EXPECT_EQ(rig.engine->getState(), EStop);
        ASSERT_TRUE(rig.disconnect()) << "round " << round;
        if (round % 5 == 0) {
            // Some rounds end connected: the stop disconnects by itself. Two of them leave the
            // configuration's delayed write (5 s) for the stop to await; the others write first.
            ASSERT_TRUE(rig.connect()) << "round " << round;
            if (round % 25 != 0)
                Q_EMIT rig.engine->writeConfigurationToConfigXml_SIG();
        }
        QElapsedTimer stopping;
        stopping.start();
        rig.shutDown();
        // Far above the stop's own bounded waits; stretched like every bound of a sanitizer run.
        EXPECT_LT(stopping.elapsed(), 30000 * testutil::waitScale()) << "round " << round;
    }
}

// The link ends every cycle (16 ms) with a data update for the device model's thread. A model
// thread slower than the cycle (TSan on a crowded machine) used to gather a backlog of them that
// only grew, and every request queued behind it waited for all of it: a disconnection ran out
// its 5 s wait, a stop took minutes. The model's thread is held in a data update while the link
// runs 200 cycles; once it goes on, a call queued to it comes through after a few data updates,
// not 200, and the disconnection that follows ends in its own wait.
TEST(EngineLifecycle, AModelThreadBehindTheLinksCyclesTakesTheLatestDataUpdateNotABacklog)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    Device *device = rig.engine->getDevice();
    Driverx *driver = device->getDriver();
    HardwareConnector *link = driver->getHardwareConnector();
    // Counted in the link's and the model's threads; a call may still run there as the
    // receiver goes, so the counts are shared with the connections.
    struct Counts
    {
        std::atomic<int> cycles{0};
        std::atomic<int> updates{0};
    };
    const auto counts = std::make_shared<Counts>();
    QObject receiver;
    QObject::connect(
            link, &HardwareConnector::deviceDataUpdated_SIG, &receiver, [counts] { ++counts->cycles; },
            Qt::DirectConnection);
    QObject::connect(
            rig.facade(), &DeviceDelegat::deviceDataUpdated_SIG, &receiver, [counts] { ++counts->updates; },
            Qt::DirectConnection);
    {
        testutil::HoldGate held(driver->positionReportHoldPoint());
        ASSERT_TRUE(held.waitHeld(60000));
        const int from = counts->cycles;
        ASSERT_TRUE(testutil::waitUntil([&] { return counts->cycles - from >= 200; }, 60000));
        const int before = counts->updates;
        held.release();
        int through = -1;
        QMetaObject::invokeMethod(
                device, [&] { through = counts->updates; }, Qt::BlockingQueuedConnection);
        EXPECT_LT(through - before, 10) << "data updates taken before a call queued after " << counts->cycles - from
                                        << " cycles of the held model";
    }
    ASSERT_TRUE(rig.disconnect());
}

// A connection can be lost between the controller's connect result and the end of the engine's
// configuration (a simulator that stops answering for long on a crowded machine). The sequence
// still ends, the engine says not connected and the loss is reported, in E-stop; the operator's
// next connect stands. The device model's thread is held as the first result leaves it, until
// the link has given that connection up.
TEST(EngineLifecycle, ConnectionLostBeforeItsConfigurationIsReportedAndTheNextConnectStands)
{
    EngineRig rig;
    Device *device = rig.engine->getDevice();
    ZerbinSimulatorManager *simulators = rig.engine->getSimulatorManager();
    // Run in the manager's (the test's) thread, which waits in the rig's connect meanwhile.
    const auto setEnabled = [simulators](bool enable) {
        QMetaObject::invokeMethod(
                simulators, [simulators, enable] { simulators->setSimulatorEnable(enable); },
                Qt::BlockingQueuedConnection);
    };
    const auto built = [simulators] {
        bool b = false;
        QMetaObject::invokeMethod(
                simulators,
                [simulators, &b] {
                    const ZerbinSimulator *sim = simulators->getSimulator();
                    b = sim && sim->isBuilt();
                },
                Qt::BlockingQueuedConnection);
        return b;
    };
    std::atomic<int> results{0};
    std::atomic<bool> linkGaveUp{false};
    const QMetaObject::Connection hold = QObject::connect(
            device, &Device::connectionFinished_SIG, device,
            [&](ConnectionResult cr) {
                if (cr != crOk || results++ != 0)
                    return;
                setEnabled(false);
                QElapsedTimer waited;
                waited.start();
                while (device->getDriver()->isConnected() && waited.elapsed() < 60000)
                    QThread::msleep(5);
                linkGaveUp = !device->getDriver()->isConnected();
                setEnabled(true);
                while (!built() && waited.elapsed() < 120000)
                    QThread::msleep(5);
            },
            Qt::DirectConnection);
    const bool connected = rig.connect();
    QObject::disconnect(hold);
    ASSERT_TRUE(linkGaveUp.load());
    ASSERT_TRUE(connected);
    EXPECT_EQ(rig.lossRetries, 1);
    EXPECT_GE(rig.rec.lost, 1);
    EXPECT_TRUE(rig.engine->isConnected());
    EXPECT_EQ(rig.engine->getState(), EStop);
    // The new connection carries the machine's settings like any other.
    EXPECT_TRUE(rig.configureMachine());
    EXPECT_TRUE(rig.engine->isConnected());
}

// The store's reference position is what programs are built from and runs start at. A connection
// gives it the controller's positions before the engine takes any other request, even when the
// controller stands where new axes start and the device model has no change to announce: the
// store's built-in 1000 on every axis would otherwise plan the first move from there. Read at the
// moment the engine ends the connection's configuration (in its own thread), before it returns to
// its queue, where the model's announcements wait. After a reconnection to a controller that has
// moved, a run still ends where its program says.
TEST(EngineLifecycle, ConnectionGivesTheStoreTheControllersPositionsBeforeAnyRequest)
{
    EngineRig rig;
    QMutex lock;
    QList<Vector6> atConfigured; // under the lock: written in the engine's thread
    const auto configured = [&] {
        QMutexLocker locker(&lock);
        return atConfigured;
    };
    QObject::connect(
            rig.facade(), &DeviceDelegat::configurationFinished_SIG, rig.engine.get(),
            [&] {
                if (QThread::currentThread() != rig.engine->thread())
                    return;
                const Vector6 pos = rig.engine->getParams()->getRefPosition();
                QMutexLocker locker(&lock);
                atConfigured.append(pos);
            },
            Qt::DirectConnection);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(testutil::waitUntil([&] { return configured().size() == 1; }, 30000));
    const Vector6 origin = rig.simulatedPosition();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(configured().last().value(i), origin.value(i), 1e-6) << "axis " << i;

    // Moved to X 2, the controller is left and found again.
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(rig.load("G21 G90\nG1 X2 F600\n"));
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    const Vector6 moved(2, origin.value(1), origin.value(2), 0, 0, 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.standsAt(moved); }, 30000));
    ASSERT_TRUE(rig.disconnect());
    ASSERT_TRUE(rig.connect());
    // Once the axes have their drives again (this profile keeps none), a run ends where the
    // program says: a program to X 3.
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(rig.load("G21 G90\nG1 X3 F600\n"));
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(3, origin.value(1), origin.value(2), 0, 0, 0)); },
                                    30000))
            << rig.simulatedPosition().value(0) << ", " << rig.simulatedPosition().value(1) << ", "
            << rig.simulatedPosition().value(2);
}

TEST(EngineLifecycle, LostAndMissingControllerEndInEstopAndReconnect)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    // The controller goes away: the link reports the loss and the engine resets to E-stop.
    rig.engine->getSimulatorManager()->setSimulatorEnable(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.lost >= 1; }, 60000));
    EXPECT_TRUE(rig.waitState(EStop));
    // Nothing answers a new attempt: it fails, still in E-stop.
    rig.disconnect();
    Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.failed.isEmpty(); }, 30000));
    EXPECT_EQ(rig.rec.failed.first(), int(crErrNotConnected));
    EXPECT_EQ(rig.engine->getState(), EStop);
    // Back again: the engine connects and enables as before.
    rig.engine->getSimulatorManager()->setSimulatorEnable(true);
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const ZerbinSimulator *sim = rig.engine->getSimulatorManager()->getSimulator();
                return sim && sim->isBuilt();
            },
            30000));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    EXPECT_EQ(rig.enable(), int(EngineError::NoError));
}

// The built-in simulator runs in the program's own process: a stall of the desktop that holds
// its thread for longer than a real controller may stay silent (ten tries of 25 ms) does not
// lose it, because the link keeps its connect-time time-out with it. A controller that is not
// the program's own simulator gets the short time-out and the loss detection as specified. The
// controller's thread is held for 1.5 s.
TEST(EngineLifecycle, BuiltInSimulatorHoldsThroughAStallAnotherControllerIsLost)
{
    struct Case
    {
        const char *what;
        bool builtIn;
    };
    for (const Case &k : {Case{"another controller", false}, Case{"built-in simulator", true}}) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<simtest::LoopbackSimulator> other;
        if (!k.builtIn) {
            other = std::make_unique<simtest::LoopbackSimulator>();
            ASSERT_TRUE(other->isRunning());
        }
        EngineRig rig(other ? other->port() : 0);
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        EXPECT_EQ(rig.engine->isBuiltInSimulatorConnected(), k.builtIn);
        HardwareConnector *link = rig.engine->getDevice()->getDriver()->getHardwareConnector();
        const auto replyTimeout = [link] {
            unsigned int ms = 0;
            QMetaObject::invokeMethod(
                    link, [&ms, link] { ms = link->getUdpClient()->getCommTimeout(); }, Qt::BlockingQueuedConnection);
            return ms;
        };
        ZerbinSimulator *controller
                = k.builtIn ? rig.engine->getSimulatorManager()->getSimulator() : other->simulator();
        if (!k.builtIn) {
            // One second after the connection the link takes the short time-out.
            ASSERT_TRUE(testutil::waitUntil([&] { return replyTimeout() == 25u; }, 30000));
        } else {
            // Well past that second it keeps the connect-time one.
            QTest::qWait(3000);
            EXPECT_EQ(replyTimeout(), 250u);
        }
        const int lostBefore = rig.rec.lost;
        std::atomic<bool> stalled{false};
        QMetaObject::invokeMethod(
                controller,
                [&stalled] {
                    stalled = true;
                    QThread::msleep(1500);
                },
                Qt::QueuedConnection);
        ASSERT_TRUE(testutil::waitUntil([&] { return stalled.load(); }, 30000));
        if (k.builtIn) {
            QTest::qWait(3000);
            EXPECT_EQ(rig.rec.lost, lostBefore);
            EXPECT_TRUE(rig.engine->isConnected());
            EXPECT_EQ(rig.engine->getState(), Idle);
        } else {
            EXPECT_TRUE(testutil::waitUntil([&] { return rig.rec.lost > lostBefore; }, 30000));
            EXPECT_TRUE(rig.waitState(EStop));
        }
    }
}

TEST(EngineLifecycle, RequestsAfterTheStopAreRefused)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    Engine *e = rig.engine.get();
    e->stop();
    EXPECT_TRUE(e->isStopped());
    EXPECT_FALSE(e->isConnected());
    EXPECT_EQ(e->getTrajectoryManager(), nullptr);
    EXPECT_EQ(e->getParams(), nullptr);
    // The engine is back in this thread: its slots run here, and do nothing.
    e->setZerbinEnable_SLOT(true);
    EXPECT_EQ(e->getState(), EStop);
    e->startTrajectory_SLOT(kScriptRun);
    EXPECT_FALSE(e->isStartTrajectoryRunning());
    e->executeGCodes_SLOT({QStringLiteral("G0 X1")}, 7, kScriptRun);
    EXPECT_EQ(e->getMdiLevelCount(), 0);
    e->stop(); // a second stop does nothing
}

// With object debugging on, a run leaves the start routine's steps, the stop of the run at the
// program's end and the step after it in the engine's debug record, in order.
TEST_F(EngineRunTest, RunIsTracedInTheEnginesDebugRecord)
{
    ObjectDebugData *record = rig.engine->getDebugData();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getName(), QStringLiteral("Engine"));
    const auto indicatorsOf = [&](const char *method) {
        QStringList out;
        for (const ObjectDebugLog &log : record->getLogs()) {
            if (log.method.contains(QLatin1String(method)))
                out << log.indicator;
        }
        return out;
    };
    ObjectsDebugger::setOn(true);
    start();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    // The step after the run follows the return to Idle.
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return indicatorsOf("Engine::afterTrajectory").contains(QStringLiteral("finish")); }, 30000));
    ObjectsDebugger::setOn(false);
    EXPECT_EQ(indicatorsOf("Engine::startTrajectory("),
              (QStringList{"start", "startAct - start traj pyActions", "finish - start traj pyActions",
                           "before - stop traj pyActions", "set current pos in Traj manager",
                           "set EngineState to Trajectory", "finish"}));
    const QList<ObjectDebugLog> logs = record->getLogs();
    const auto first = std::find_if(logs.begin(), logs.end(), [](const ObjectDebugLog &l) {
        return l.method.contains(QLatin1String("Engine::startTrajectory("));
    });
    ASSERT_NE(first, logs.end());
    EXPECT_TRUE(first->info.contains(QLatin1String("dont show STM: true"))) << first->info.toStdString();
    EXPECT_TRUE(first->info.contains(QLatin1String("gcode line: 0"))) << first->info.toStdString();
    EXPECT_EQ(indicatorsOf("Engine::stopTrajectory("), (QStringList{"start", "finish"}));
    EXPECT_EQ(indicatorsOf("Engine::stopTrajectoryManagerWithPause"),
              (QStringList{"start", "stop traj manager", "finish"}));
    EXPECT_EQ(indicatorsOf("Engine::afterTrajectory"),
              (QStringList{"start", "reset stop state in traj manager", "startAct - finish traj pyActions", "run M5",
                           "run M9", "finish"}));
    // Nothing is added while object debugging is off.
    ASSERT_TRUE(rig.rewind());
    const int entries = record->getLogs().size();
    start();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_EQ(record->getLogs().size(), entries);
}

// Support staff read the engine's state changes and its MDI runs in the objects debug file. With
// object debugging on: E-stop -> Idle, a short MDI move run to its end, a long one stopped by an
// E-stop; the file that Diagnostic > Make objects debug file writes holds, in the engine's record,
// every state change as "old: X, new: Y" and the MDI steps of both runs with their texts.
TEST(EngineDebugRecord, StateChangesAndMdiRunsReachTheObjectsDebugFile)
{
    EngineRig rig;
    ObjectsDebugger::setOn(true);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    QObject receiver;
    QMap<int, int> answers;
    QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &receiver,
                     [&](int number, EngineError::Code code) { answers.insert(number, int(code)); });
    Q_EMIT rig.engine->executeGCodes_SIG({QStringLiteral("G0 X1 Y0.5")}, 301, kScriptRun);
    ASSERT_TRUE(testutil::waitUntil([&] { return answers.contains(301); }, 30000));
    EXPECT_EQ(answers.value(301), int(EngineError::NoError));
    ASSERT_TRUE(rig.waitState(Idle));
    const Vector6 before = rig.simulatedPosition();
    Q_EMIT rig.engine->executeGCodes_SIG({QStringLiteral("G1 X40 F100")}, 302, kScriptRun);
    ASSERT_TRUE(rig.waitState(MDI));
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.standsAt(before, 1e-3); }, 30000));
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    ASSERT_TRUE(testutil::waitUntil([&] { return answers.contains(302); }, 30000));
    EXPECT_EQ(answers.value(302), int(EngineError::FunctionStopped));

    const QString message = ObjectsDebugger::makeDebugFile(false);
    ObjectsDebugger::setOn(false);
    ASSERT_TRUE(message.startsWith(QStringLiteral("File created: "))) << message.toStdString();
    const QString text = QString::fromUtf8(testutil::readFile(message.mid(int(qstrlen("File created: ")))));
    // The engine's record: from its name to the next record.
    const int from = text.indexOf(QStringLiteral("name: Engine\r\n"));
    ASSERT_GE(from, 0);
    const int to = text.indexOf(QStringLiteral("ObjectDebugData"), from);
    const QString engine = text.mid(from, to < 0 ? -1 : to - from);
    // Each log entry as "method|indicator|info", in the order written.
    QStringList entries;
    const QRegularExpression entry(QStringLiteral("method: ([^\r]*)\r\nindicator: ([^\r]*)\r\ninfo: ([^\r]*)\r\n"));
    for (auto it = entry.globalMatch(engine); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        entries << m.captured(1) + QLatin1Char('|') + m.captured(2) + QLatin1Char('|') + m.captured(3);
    }
    const auto infosOf = [&](const QString &indicator) {
        QStringList out;
        for (const QString &e : qAsConst(entries)) {
            const QStringList parts = e.split(QLatin1Char('|'));
            if (parts.value(0).contains(QLatin1String("Engine::setState_SLOT(")) && parts.value(1) == indicator)
                out << parts.value(2);
        }
        return out;
    };
    const QStringList states = infosOf(QStringLiteral("state change"));
    // E-stop -> Idle, the two MDI levels (each to MDI and out of it), the E-stop.
    const QStringList expected = {QStringLiteral("old: EStop, new: Idle"), QStringLiteral("old: Idle, new: MDI"),
                                  QStringLiteral("old: MDI, new: Idle"), QStringLiteral("old: Idle, new: MDI"),
                                  QStringLiteral("old: MDI, new: EStop")};
    int at = 0;
    for (const QString &state : states) {
        if (at < expected.size() && state == expected.at(at))
            ++at;
    }
    EXPECT_EQ(at, expected.size()) << qPrintable(states.join(QStringLiteral(" / ")));

    // Every step of the MDI runs, under its own method, with its indicator.
    const auto has = [&](const char *method, const char *indicator, const char *info = "") {
        for (const QString &e : qAsConst(entries)) {
            const QStringList parts = e.split(QLatin1Char('|'));
            if (parts.value(0).contains(QLatin1String(method)) && parts.value(1) == QLatin1String(indicator)
                && parts.value(2).contains(QLatin1String(info)))
                return true;
        }
        return false;
    };
    const struct
    {
        const char *method, *indicator, *info;
    } steps[] = {
            {"Engine::executeGCodes_SLOT(", "start", "mdiOpNr: 301"},
            {"Engine::executeGCodes_SLOT(", "start", "G1 X40 F100"},
            {"Engine::executeGCodes_SLOT(", "exec mdi", ""},
            {"Engine::executeGCodes_SLOT(", "finish", ""},
            {"Engine::executeGCode(", "start", "mdiOpNr: 302"},
            {"Engine::executeGCode(", "made mdi segments", ", segments count: "},
            {"Engine::executeGCode(", "before exec mdi", ""},
            {"Engine::executeGCode(", "exec mdi result", ", result: "},
            {"Engine::execMdi(", "start", ""},
            {"Engine::runNextLevelOfMdi(", "start", ""},
            {"Engine::runNextLevelOfMdi(", "lock", ""},
            {"Engine::runNextLevelOfMdi(", "finish", ""},
            {"Engine::addMdiSegList(", "start", ""},
            {"Engine::addMdiSegList(", "finish true", "mdiSegments level: 1"},
            {"Engine::deleteMdiSegList(", "start", ""},
            {"Engine::deleteMdiSegList(", "before remove", ""},
            {"Engine::deleteMdiSegList(", "removed", ""},
            {"Engine::deleteMdiSegList(", "finish", ""},
            {"Engine::finishCurrentLevelOfMdi(", "start", ""},
            {"Engine::finishCurrentLevelOfMdi(", "lock", ""},
            {"Engine::finishCurrentLevelOfMdi(", "set mdi segments to null", ""},
            {"Engine::finishCurrentLevelOfMdi(", "finish", ""},
            {"Engine::mdiSegmentsFinished_SLOT(", "start", "error: "},
            {"Engine::mdiSegmentsFinished_SLOT(", "finish", "mdiOperNr: 301, error: "},
            {"Engine::mdiSegmentsFinished_SLOT(", "finish", "mdiOperNr: 302, error: "},
            {"Engine::stopMdiExec(", "start", "stopSrc: "},
            {"Engine::stopMdiExec(", "remove all lists", ""},
            {"Engine::stopMdiExec(", "finish", ""},
    };
    for (const auto &step : steps)
        EXPECT_TRUE(has(step.method, step.indicator, step.info))
                << step.method << " " << step.indicator << " " << step.info;
}

// The queries that read the device model, the planner, the interpreter and the logging
// switches follow what was set through the engine's and the facade's requests, and answer their
// defaults once the engine has stopped.
TEST_F(EngineRunTest, QueriesFollowTheModelThePlannerAndTheLoggingSwitches)
{
    Engine *e = rig.engine.get();
    DeviceDelegat *f = rig.facade();
    EXPECT_EQ(e->getDeviceItemList(), f->getMotionKits());
    EXPECT_TRUE(e->getDeviceItemList().contains(simKit(2)));
    // The axis's flags as the model has them, turned over on axis 1 only and back.
    const bool function0 = e->getAxisFunctionFlag(0);
    const bool home0 = e->getAxisHomeFlag(0);
    const bool function1 = e->getAxisFunctionFlag(1);
    const bool home1 = e->getAxisHomeFlag(1);
    EXPECT_EQ(function1, f->getAxisUseExtPoints(1));
    EXPECT_EQ(home1, f->getAxisHomeWithAll(1));
    Q_EMIT f->setAxisUseExtPoints_SIG(1, !function1);
    Q_EMIT f->setAxisHomeWithAll_SIG(1, !home1);
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return e->getAxisFunctionFlag(1) != function1 && e->getAxisHomeFlag(1) != home1; }, 30000));
    EXPECT_EQ(e->getAxisFunctionFlag(0), function0);
    EXPECT_EQ(e->getAxisHomeFlag(0), home0);
    Q_EMIT f->setAxisUseExtPoints_SIG(1, function1);
    Q_EMIT f->setAxisHomeWithAll_SIG(1, home1);
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return e->getAxisFunctionFlag(1) == function1 && e->getAxisHomeFlag(1) == home1; }, 30000));
    // Axes the model does not have.
    for (int axis : {-1, e->getAxesCount(), 1000}) {
        EXPECT_FALSE(e->getAxisFunctionFlag(axis)) << axis;
        EXPECT_FALSE(e->getAxisHomeFlag(axis)) << axis;
    }

    Q_EMIT e->setRotZPoint_SIG(12.5);
    EXPECT_TRUE(testutil::waitUntil([&] { return e->getRotZPoint() == 12.5; }, 30000)) << e->getRotZPoint();

    Q_EMIT e->setGCodeLineNr_SIG(2, 1);
    EXPECT_TRUE(testutil::waitUntil([&] { return e->gCodeLineNr() == 2; }, 30000)) << e->gCodeLineNr();
    EXPECT_EQ(e->getGCodeLineNr(), 2);

    const bool console = e->isDebugInConsole();
    const bool file = e->isDebugToFile();
    Q_EMIT e->setDebugToFile_SIG(!file);
    Q_EMIT e->setDebugInConsole_SIG(!console);
    EXPECT_TRUE(
            testutil::waitUntil([&] { return e->isDebugToFile() != file && e->isDebugInConsole() != console; }, 30000));
    EXPECT_FALSE(e->isDebugByTcp());
    Q_EMIT e->setDebugToFile_SIG(file);
    Q_EMIT e->setDebugInConsole_SIG(console);
    EXPECT_TRUE(
            testutil::waitUntil([&] { return e->isDebugToFile() == file && e->isDebugInConsole() == console; }, 30000));

    Q_EMIT e->setDebugToFile_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return e->isDebugToFile(); }, 30000));
    e->stop();
    EXPECT_FALSE(e->isDebugToFile());
    EXPECT_DOUBLE_EQ(e->getRotZPoint(), 0.0);
    EXPECT_TRUE(e->getDeviceItemList().isEmpty());
    EXPECT_FALSE(e->getAxisFunctionFlag(1));
    // The switches are the program's: the hub, still there, puts this one back.
    e->getDebugger()->setDebugToFile(file);
}

namespace {

// The names of the process's threads that are still running (the system's names, which the
// threads take from their objects' names when they start, cut to 15 characters).
QStringList runningThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// The threads of the device model, its link and the logging hub.
QStringList machineThreadsLeft()
{
    QStringList left;
    for (const QString &name : runningThreadNames()) {
        if (name == QLatin1String("Device_thread") || name == QLatin1String("DebuggerThread")
            || name.startsWith(QLatin1String("HardwareConnect")))
            left << name;
    }
    return left;
}

} // namespace

// The stop ends the device model's thread, its link's and the logging hub's, whatever the
// connection did before: never connected, connected and enabled, disconnected again, or lost with
// the simulator switched off. Afterwards calls into the model return at once (nothing waits on an
// ended thread) and the engine is deleted cleanly.
TEST(EngineLifecycle, StopEndsTheDeviceModelAndLoggingThreads)
{
    enum class Before { NeverConnected, Enabled, Disconnected, LinkLost };
    for (Before before : {Before::NeverConnected, Before::Enabled, Before::Disconnected, Before::LinkLost}) {
        SCOPED_TRACE(int(before));
        EngineRig rig;
        Device *device = rig.engine->getDevice();
        ASSERT_TRUE(device->getThread()->isRunning());
        ASSERT_TRUE(device->getDriver()->getHardwareConnector()->getThread()->isRunning());
#ifdef Q_OS_LINUX
        EXPECT_TRUE(runningThreadNames().contains(QStringLiteral("Device_thread")));
#endif
        if (before != Before::NeverConnected) {
            ASSERT_TRUE(rig.connect());
            ASSERT_TRUE(rig.configureMachine());
            ASSERT_EQ(rig.enable(), 0);
        }
        if (before == Before::Disconnected) {
            ASSERT_TRUE(rig.disconnect());
        }
        if (before == Before::LinkLost) {
            rig.engine->getSimulatorManager()->setSimulatorEnable(false);
            ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.lost >= 1; }, 60000));
        }

        QElapsedTimer stopping;
        stopping.start();
        rig.engine->stop();
        EXPECT_LT(stopping.elapsed(), 15000);
        EXPECT_TRUE(device->isStopped());
        EXPECT_FALSE(device->getThread()->isRunning());
        EXPECT_FALSE(device->getDriver()->getHardwareConnector()->getThread()->isRunning());
        EXPECT_FALSE(static_cast<Kestrin::Debugger *>(rig.engine->getDebugger())->getThread()->isRunning());
#ifdef Q_OS_LINUX
        // A thread that has ended leaves the system's list a moment after its last wait returned.
        EXPECT_TRUE(testutil::waitUntil([] { return machineThreadsLeft().isEmpty(); }, 30000))
                << machineThreadsLeft().join(QLatin1Char(',')).toStdString();
#endif
        // What a late caller does to the model returns at once: a settings call that runs in the
        // link's thread while it has one, the model's own values sent, a facade command.
        QElapsedTimer late;
        late.start();
        device->getDriver()->configureLinkDiscovery(ControllerDiscoverySettings(), 10);
        device->emitAllValues();
        Q_EMIT rig.facade()->setAxisEnable_SIG(0, false);
        QCoreApplication::processEvents();
        EXPECT_LT(late.elapsed(), 2000);
        rig.shutDown();
    }
}

// An E-stop ends a run while its segment feeder refills from the program; a load asked for at
// once clears that program only once the feeder has let it go: the feeder, held inside its
// refill, reads none of it after the load has cleared it.
TEST_F(EngineRunTest, ALoadAfterAnEStopClearsTheProgramOnlyOnceTheRunsFeederLetItGo)
{
    QByteArray moves = "G21 G90 F600\n";
    for (int i = 1; i <= 20000; ++i)
        moves += "G1 X" + QByteArray::number(i * 0.02, 'f', 2) + " Y" + QByteArray::number(i % 2 * 0.02) + "\n";
    ASSERT_TRUE(rig.load(moves));
    SegQueue *feeder = rig.engine->getTrajectoryManager()->planner()->section()->reader()->queue();
    QMutex mutex;
    QWaitCondition letGo;
    int passes = 0;
    bool holding = false, released = false;
    QStringList order;
    const auto clearHooks = qScopeGuard([&] {
        {
            QMutexLocker lock(&mutex);
            released = true;
            letGo.wakeAll();
        }
        feeder->buildHoldPoint().clear();
        rig.engine->getInterpreter()->programClearedHoldPoint().clear();
    });
    // Every segment the feeder is about to read is noted; the first of a refill is held.
    feeder->buildHoldPoint().set([&] {
        QMutexLocker lock(&mutex);
        // Past the start's own fill: a refill while the run goes on.
        if (++passes <= 2 * PathSection::kFeederRequest)
            return;
        order << QStringLiteral("feeder reads");
        if (holding || released)
            return;
        holding = true;
        letGo.wait(&mutex, 120000);
    });
    rig.engine->getInterpreter()->programClearedHoldPoint().set([&] {
        QMutexLocker lock(&mutex);
        order << QStringLiteral("load cleared");
    });

    start();
    ASSERT_TRUE(testutil::waitUntil([&] {
        QMutexLocker lock(&mutex);
        return holding;
    }));
    // The E-stop is in force at once; the run ends only once its feeder lets the program go.
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getState() == EStop; }));
    const QString next = rig.root.filePath(QStringLiteral("next.ngc"));
    ASSERT_TRUE(testutil::writeFile(next, kProgram));
    Q_EMIT rig.engine->loadGCodeFile_SIG(next);
    QTest::qWait(100);
    {
        QMutexLocker lock(&mutex);
        EXPECT_FALSE(order.contains(QStringLiteral("load cleared"))) << "cleared while the feeder read it";
        released = true;
        letGo.wakeAll();
    }
    ASSERT_TRUE(
            testutil::waitUntil([&] { return !rig.rec.loadedFiles.isEmpty() && rig.rec.loadedFiles.last() == next; }));
    QMutexLocker lock(&mutex);
    ASSERT_TRUE(order.contains(QStringLiteral("load cleared")));
    EXPECT_LT(order.lastIndexOf(QStringLiteral("feeder reads")), order.indexOf(QStringLiteral("load cleared")))
            << order.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(order.count(QStringLiteral("feeder reads")), 1) << "the held refill ends at the stop";
}

// The orderly stop while the program's load or a view rebuild runs on the pool, held there as a
// lowered thread beside busy programs keeps it long past any fixed wait. The stop tells the work
// to stop and waits in its caller's thread for the work's end, however long that takes, before
// anything the work uses goes: the work's end (a rebuild's time estimate reads the tester) comes
// before the tester goes, which it does in the engine's thread, whose slots use it; then the
// engine's thread ends, so the rig is torn down in order (a thread still running would be
// destroyed under the work and abort the program).
TEST(EngineLifecycle, StopDuringALoadOrARebuildWaitsForTheWorksEnd)
{
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "a load" : "a view rebuild");
        EngineRig rig;
        ASSERT_TRUE(rig.load("G21 G90 F100\nG1 X1\nG1 Y1\nG1 X0\n"));
        Engine *engine = rig.engine.get();
        Tester *tester = engine->getTester();
        ASSERT_NE(tester, nullptr);
        QThread *engineThread = engine->thread();
        ASSERT_NE(engineThread, QThread::currentThread());

        QMutex mutex;
        QStringList order;
        const auto note = [&](const QString &what) {
            QMutexLocker lock(&mutex);
            order << what;
        };
        std::atomic<QThread *> deletedIn{nullptr};
        QObject receiver;
        QObject::connect(
                engine, &Engine::loadingGCodeFileFinished_SIG, &receiver, [&] { note(QStringLiteral("work ended")); },
                Qt::DirectConnection);
        QObject::connect(
                tester, &QObject::destroyed, &receiver,
                [&] {
                    deletedIn.store(QThread::currentThread());
                    note(QStringLiteral("tester gone"));
                },
                Qt::DirectConnection);

        // A load is held right after it has let the old program go, a rebuild once its
        // interpreter has returned.
        testutil::HoldGate task(load ? engine->getInterpreter()->programClearedHoldPoint()
                                     : engine->programTaskHoldPoint());
        QTemporaryDir folder;
        const QString next = folder.filePath(QStringLiteral("next.ngc"));
        ASSERT_TRUE(testutil::writeFile(next, "G21 G90 F100\nG1 X2\n"));
        if (load)
            Q_EMIT engine->loadGCodeFile_SIG(next);
        else
            Q_EMIT engine->updateView_SIG(true, QStringList());
        ASSERT_TRUE(task.waitHeld(30000));

        // The stop looks again and again while the work is held; only its release lets it go on.
        int looks = 0;
        bool waitedInOrder = false;
        engine->stopProgramWaitHoldPoint().set([&] {
            if (++looks == 1)
                waitedInOrder = task.isHeld() && engineThread->isRunning() && !engine->isStopped()
                                && engine->getTester() == tester;
            if (looks == 20)
                task.release();
        });
        engine->stop();
        engine->stopProgramWaitHoldPoint().clear();
        EXPECT_GE(looks, 20);
        EXPECT_TRUE(waitedInOrder) << "the stop waited with the work held and everything it uses still there";
        EXPECT_TRUE(engine->isStopped());
        EXPECT_TRUE(engineThread->isFinished());
        EXPECT_EQ(deletedIn.load(), engineThread);
        EXPECT_EQ(engine->getTester(), nullptr);
        QMutexLocker lock(&mutex);
        ASSERT_TRUE(order.contains(QStringLiteral("work ended"))) << order.join(QStringLiteral(", ")).toStdString();
        EXPECT_LT(order.indexOf(QStringLiteral("work ended")), order.indexOf(QStringLiteral("tester gone")))
                << order.join(QStringLiteral(", ")).toStdString();
    }
}

// A load after a stopped run starts the new program from its beginning: the trajectory manager
// is rewound and the program-time calculation starts for it.
TEST_F(EngineRunTest, LoadAfterAStoppedRunRewindsAndStartsTheTimeCalculation)
{
    const Vector6 origin = rig.simulatedPosition();
    start();
    ASSERT_TRUE(moving(origin));
    Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
    ASSERT_TRUE(rig.waitState(Idle));
    ASSERT_GT(rig.engine->getTrajectoryManager()->getCurPathSn(), 0);

    QObject receiver;
    QList<int> tests;
    QObject::connect(rig.engine.get(), &Engine::generatingTestPointsStarted_SIG, &receiver,
                     [&](TestType type) { tests << int(type); });
    ASSERT_TRUE(rig.load(kProgram));
    EXPECT_EQ(rig.engine->getTrajectoryManager()->getCurPathSn(), 0);
    EXPECT_EQ(rig.engine->getGCodeLineNr(), 0);
    EXPECT_TRUE(testutil::waitUntil([&] { return tests.contains(1); }, 30000));
    // The whole program runs again from the axes' position.
    start();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kProgramEnd); }, 30000));
}

// On two cores the window's thread answers in time only if a load's work and the program-time
// estimate run below it (base/threadpriority.h), while the run's own threads, which must keep the
// points coming, stay at the ordinary priority. A lowered thread passes its priority on to the
// threads it starts: the load's release and the heap's trim after it must not leave a lowered
// thread in the global pool, whose next task may be the engine's or the run's.
TEST_F(EngineRunTest, ALoadAndItsTimeEstimateRunLoweredTheRunsProducersRaisedAndTheGlobalPoolNeither)
{
    // No thread in the global pool: each one the pool has after the load was made meanwhile.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QMutex mutex;
    QMap<QString, QSet<bool>> seen;
    const auto noting = [&](const QString &what) {
        return [&mutex, &seen, what] {
            const bool lowered = currentThreadPriorityLowered();
            QMutexLocker lock(&mutex);
            seen[what].insert(lowered);
        };
    };
    const auto seenAs = [&](const QString &what) {
        QMutexLocker lock(&mutex);
        return seen.value(what);
    };
    Tester *tester = rig.engine->getTester();
    ASSERT_NE(tester, nullptr);
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    SegQueue *feeder = manager->planner()->section()->reader()->queue();
    const auto clearHooks = qScopeGuard([&] {
        rig.engine->loadTaskStartHoldPoint().clear();
        tester->stepHoldPoint().clear();
        feeder->buildHoldPoint().clear();
        manager->tickHoldPoint().clear();
    });
    rig.engine->loadTaskStartHoldPoint().set(noting(QStringLiteral("load")));
    tester->stepHoldPoint().set(noting(QStringLiteral("estimate")));

    // A program in place of the one loaded: the old one is released and the heap trimmed.
    QByteArray moves = "G21 G90 F600\n";
    for (int i = 1; i <= 2000; ++i)
        moves += "G1 X" + QByteArray::number(i * 0.002, 'f', 3) + " Y" + QByteArray::number(i % 2 * 0.01) + "\n";
    const int trimsBefore = heaptrim::trimsDone();
    ASSERT_TRUE(rig.load(moves));
    ASSERT_TRUE(testutil::waitUntil([&] { return !seenAs(QStringLiteral("estimate")).isEmpty(); }, 30000));
#if defined(__GLIBC__) && !defined(KESTRIN_SANITIZER_BUILD)
    ASSERT_TRUE(testutil::waitUntil([&] { return heaptrim::trimsDone() > trimsBefore; }, 30000));
#else
    Q_UNUSED(trimsBefore);
#endif
    EXPECT_EQ(seenAs(QStringLiteral("load")), QSet<bool>{true});
    EXPECT_EQ(seenAs(QStringLiteral("estimate")), QSet<bool>{true});

    // Every thread the global pool holds now, each taken by one task at once.
    constexpr int kTasks = 8;
    QSemaphore started;
    QSemaphore go;
    std::atomic<int> loweredThreads{0};
    for (int i = 0; i < kTasks; ++i) {
        QThreadPool::globalInstance()->start([&] {
            if (currentThreadPriorityLowered())
                ++loweredThreads;
            started.release();
            go.acquire();
        });
    }
    ASSERT_TRUE(started.tryAcquire(kTasks, 30000));
    go.release(kTasks);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(loweredThreads.load(), 0);

    // The run's planner and its feeder make the point stream: not lowered, and raised to the
    // real-time class where the system allows it, as the points maker is; the planner test's
    // threads are not.
    std::atomic<int> feederPolicy{-2};
    std::atomic<int> tickPolicy{-2};
    const auto notingClass = [&](const QString &what, std::atomic<int> &policy) {
        return [&, what] {
            noting(what)();
#ifdef Q_OS_LINUX
            policy.store(currentThreadPolicy());
#endif
        };
    };
    feeder->buildHoldPoint().set(notingClass(QStringLiteral("feeder"), feederPolicy));
    manager->tickHoldPoint().set(notingClass(QStringLiteral("tick"), tickPolicy));
    start();
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return !seenAs(QStringLiteral("feeder")).isEmpty() && !seenAs(QStringLiteral("tick")).isEmpty(); },
            30000));
    Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
    ASSERT_TRUE(rig.waitState(Idle));
    EXPECT_EQ(seenAs(QStringLiteral("feeder")), QSet<bool>{false});
    EXPECT_EQ(seenAs(QStringLiteral("tick")), QSet<bool>{false});
#ifdef Q_OS_LINUX
    const int raised = realTimeAllowed() ? SCHED_RR : SCHED_OTHER;
    EXPECT_EQ(feederPolicy.load(), raised);
    EXPECT_EQ(tickPolicy.load(), raised);
    EXPECT_EQ(policyOfThreadNamed("TrajectoryPoinsMakerThread"), raised);
    EXPECT_EQ(policyOfThreadNamed("TesterThread"), SCHED_OTHER);
#endif
}

// Beside busy threads of the same program on the same two cores (as other programs of the
// desktop session weigh against it) the controller's buffer is kept filled where the system
// allows the real-time priority (README's real-time limit): the simulator never reports its
// buffer empty while its axes move, and the points the link sends keep the speed of a long
// smooth move from its acceleration to its deceleration (a producer that fell behind shows as
// a planned stop mid-move: the planner had no segments ahead).
TEST_F(EngineRunTest, ARunBesideBusyThreadsOnTwoCoresKeepsTheControllersBufferFilled)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "cores and priorities set through Linux";
#else
    if (!realTimeAllowed())
        GTEST_SKIP() << "the system allows no real-time priority here (the real-time limit is not set)";
#ifdef KESTRIN_SANITIZER_BUILD
    // Whether two cores make the points as fast as the controller takes them is a question of the
    // program's own speed, which a sanitizer's checks of every access divide by five to fifteen.
    GTEST_SKIP() << "the point stream's pace is not the program's under a sanitizer";
#endif
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c) {
        if (CPU_ISSET(c, &own)) {
            CPU_SET(c, &two);
            ++taken;
        }
    }
    constexpr double kVel = 50.0;
    constexpr double kFeed = 40.0; // mm/s
    constexpr double dt = 0.0005;
    DeviceDelegat *f = rig.facade();
    for (int axis = 0; axis < 3; ++axis) {
        Q_EMIT f->setMotionKitVelocityLimit_SIG(simKit(axis), kVel);
        Q_EMIT f->setMotionKitAccelLimit_SIG(simKit(axis), 500.0);
        Q_EMIT f->setMotionKitJerkLimit_SIG(simKit(axis), 5000.0);
    }
    ASSERT_TRUE(testutil::waitUntil([f] { return f->getAxisVelocityLimit(2) == kVel; }));
    // The contour the benchmarks run, cut to five rows: rows of 500 moves of 0.2 mm (200 a second
    // at the feed) over a gentle wave, each joined to the next by a half circle; some thirteen
    // seconds of motion.
    constexpr int kRows = 5;
    constexpr int kPerRow = 500;
    QByteArray moves = "G21 G90 G17 F" + QByteArray::number(kFeed * 60) + "\nG1 X0 Y0 Z-1\n";
    for (int row = 0; row < kRows; ++row) {
        const double y = row * 0.5;
        for (int c = 0; c < kPerRow; ++c) {
            const double x = (row % 2 == 0 ? c : kPerRow - 1 - c) * 0.2;
            moves += "G1 X" + QByteArray::number(x, 'f', 3) + " Y" + QByteArray::number(y, 'f', 3) + " Z"
                     + QByteArray::number(-1.0 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03), 'f', 4) + "\n";
        }
        if (row + 1 < kRows) {
            moves += QByteArray(row % 2 == 0 ? "G3" : "G2") + " X"
                     + QByteArray::number(row % 2 == 0 ? 99.8 : 0.0, 'f', 3) + " Y"
                     + QByteArray::number(y + 0.5, 'f', 3) + " I0 J0.25\n";
        }
    }
    ASSERT_TRUE(rig.load(moves));

    std::atomic<int> underruns{0};
    QObject receiver;
    QObject::connect(
            f, &DeviceDelegat::trajBuffEmptyWhileNotStillFlagChanged_SIG, &receiver,
            [&](bool empty) {
                if (empty)
                    ++underruns;
            },
            Qt::DirectConnection);
    SentPoints sent(f);
    // The points of each row the link sent, away from the half circles at its ends (where the
    // move slows for the turn).
    using Rows = std::vector<std::vector<std::array<double, 3>>>;
    const auto rowsOf = [&](const std::vector<AxesTrajPoint> &points) {
        Rows rows(kRows);
        for (const AxesTrajPoint &p : points) {
            const int row = int(std::lround(p.pos[1] / 0.5));
            if (row < 0 || row >= kRows || std::fabs(p.pos[1] - row * 0.5) > 1e-9 || p.pos[0] < 10.0 || p.pos[0] > 89.8)
                continue;
            rows[size_t(row)].push_back({p.pos[0], p.pos[1], p.pos[2]});
        }
        return rows;
    };
    std::atomic<int> homed{0};
    QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &receiver, [&](int number, EngineError::Code) {
        if (number == 900)
            ++homed;
    });
    // The program from its start, from the origin, to its end.
    const auto run = [&] {
        if (!rig.standsAt(Vector6(), 1e-9)) {
            const int before = homed.load();
            Q_EMIT rig.engine->executeGCodes_SIG({QStringLiteral("G21 G90 G0 X0 Y0 Z0")}, 900, kMdiLine);
            if (!testutil::waitUntil([&] { return homed.load() > before && rig.engine->getState() == Idle; }, 60000)
                || !rig.rewind())
                return Rows();
        }
        sent.take();
        start();
        if (!rig.waitState(Idle, 180000))
            return Rows();
        return rowsOf(sent.take());
    };

    // Alone first: the planner's points do not depend on when its threads run.
    const Rows alone = run();
    ASSERT_EQ(underruns.load(), 0) << "the buffer ran empty without busy threads";
    for (size_t row = 0; row < alone.size(); ++row)
        ASSERT_GT(alone[row].size(), size_t(1.0 / dt)) << "row " << row;

    setProcessAffinity(two);
    std::atomic<bool> spin{true};
    std::vector<std::thread> busy;
    const auto restore = qScopeGuard([&] {
        spin = false;
        for (std::thread &t : busy)
            t.join();
        setProcessAffinity(own);
    });
    // Two busy threads for each of the two cores.
    for (int i = 0; i < 4; ++i) {
        busy.emplace_back([&spin] {
            volatile unsigned long n = 0;
            while (spin.load(std::memory_order_relaxed))
                n = n + 1;
        });
    }
    const Rows loaded = run();
    spin = false;
    for (std::thread &t : busy)
        t.join();
    busy.clear();
    setProcessAffinity(own);
    EXPECT_EQ(underruns.load(), 0) << "the simulator reported its buffer empty while its axes moved";
    ASSERT_EQ(loaded.size(), alone.size());
    for (size_t row = 0; row < alone.size(); ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(loaded[row].size(), alone[row].size()) << "a row's pace changed";
        for (size_t k = 0; k < alone[row].size(); ++k) {
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(loaded[row][k][i], alone[row][k][i], 1e-9) << "point " << k << " axis " << i;
        }
        // No standstill inside the row (the planner, had its feeder fallen behind, stops where its
        // segments end).
        for (size_t k = 1; k < loaded[row].size(); ++k) {
            double sq = 0;
            for (int i = 0; i < 3; ++i)
                sq += std::pow((loaded[row][k][i] - loaded[row][k - 1][i]) / dt, 2);
            ASSERT_GT(std::sqrt(sq), 0.5) << "point " << k << " at X " << loaded[row][k][0];
        }
    }
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
#endif
}

// A start after a load that left no program (refused for a syntax error, or a file that is not
// there) tells the operator that no program is loaded, whatever program was loaded before.
TEST_F(EngineRunTest, StartAfterAFailedLoadSaysNoProgramIsLoaded)
{
    QTemporaryDir folder;
    const QString syntaxError = folder.filePath(QStringLiteral("bad.ngc"));
    ASSERT_TRUE(testutil::writeFile(syntaxError, "G21 G90\nG1 X2 Y1 F300\nG1 X((3\n"));
    const QString missing = folder.filePath(QStringLiteral("missing.ngc"));
    for (const QString &path : {syntaxError, missing}) {
        ASSERT_TRUE(rig.load(kProgram)) << "a good program first";
        QObject receiver;
        QList<int> loads;
        QObject::connect(rig.engine.get(), &Engine::gcodeDataLoaded_SIG, &receiver,
                         [&](EngineError::Code code, const QStringList &, bool) { loads << int(code); });
        Q_EMIT rig.engine->loadGCodeFile_SIG(path);
        ASSERT_TRUE(testutil::waitUntil([&] { return !loads.isEmpty(); }, 30000)) << path.toStdString();
        EXPECT_NE(loads.first(), int(EngineError::NoError)) << path.toStdString();
        ASSERT_TRUE(rig.waitState(Idle));

        rig.rec.warnings.clear();
        // The run button of the main window, as the screen's Start sends it.
        QMetaObject::invokeMethod(rig.engine.get(), "startTrajFromGUI_SLOT", Qt::QueuedConnection);
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return rig.rec.warnings.filter(QStringLiteral("can't be executed")).size() == 1; }, 30000))
                << path.toStdString();
        const QString warning = rig.rec.warnings.filter(QStringLiteral("can't be executed")).first();
        EXPECT_TRUE(warning.contains(QStringLiteral("\nError: GCode not loaded"))) << warning.toStdString();
        EXPECT_FALSE(warning.contains(QStringLiteral("seg nr"))) << warning.toStdString();
        EXPECT_EQ(rig.engine->getState(), Idle);
        EXPECT_EQ(rig.engine->checkStartTrajectory(), ActError::GCodeNotLoaded);
    }
}

// Selecting a profile makes the planner announce its settings again, with the rest of the
// engine's components, so open editors show the profile's values.
TEST(EngineProfile, ProfileSelectionReannouncesThePlannersSettings)
{
    EngineRig rig;
    QObject receiver;
    QList<double> safeZ;
    QList<double> rotZ;
    QObject::connect(rig.engine.get(), &Engine::safeZPointChanged_SIG, &receiver, [&](double v) { safeZ << v; });
    QObject::connect(rig.engine.get(), &Engine::rotZPointChanged_SIG, &receiver, [&](double v) { rotZ << v; });
    QTest::qWait(200);
    safeZ.clear();
    rotZ.clear();
    QMetaObject::invokeMethod(
            rig.engine.get(), [&] { rig.engine->setProfile_SLOT(QStringLiteral("Router")); },
            Qt::BlockingQueuedConnection);
    EXPECT_TRUE(testutil::waitUntil([&] { return safeZ.size() == 1 && rotZ.size() == 1; }, 30000))
            << safeZ.size() << " " << rotZ.size();
}

// MDI lists as a script sends them: an empty one (a count of 0), one of only a comment and one of
// an empty line make no move, and each is still answered, so the script does not wait for ever;
// the engine is Idle again and a real move after them runs.
TEST_F(EngineRunTest, MdiListsWithoutMovesAreAnsweredAndAMoveAfterThemRuns)
{
    QObject receiver;
    QMap<int, int> answers;
    QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &receiver,
                     [&](int number, EngineError::Code code) { answers.insert(number, int(code)); });
    const QList<QStringList> lists = {{}, {QStringLiteral("(nothing to do)")}, {QString()}};
    for (int i = 0; i < lists.size(); ++i) {
        const int number = 100 + i;
        Q_EMIT rig.engine->executeGCodes_SIG(lists.at(i), number, kScriptRun);
        ASSERT_TRUE(testutil::waitUntil([&] { return answers.contains(number); }, 30000)) << i;
        EXPECT_EQ(answers.value(number), int(EngineError::NoError)) << i;
        ASSERT_TRUE(rig.waitState(Idle)) << i;
        EXPECT_EQ(rig.engine->getMdiLevelCount(), 0) << i;
    }
    Q_EMIT rig.engine->executeGCodes_SIG({QStringLiteral("G0 X1 Y0.5")}, 200, kScriptRun);
    ASSERT_TRUE(testutil::waitUntil([&] { return answers.contains(200); }, 30000));
    EXPECT_EQ(answers.value(200), int(EngineError::NoError));
    ASSERT_TRUE(rig.waitState(Idle));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(1, 0.5, 0, 0, 0, 0)); }, 30000));

    // A run after the MDI move starts where it left the axes and reaches the program's end.
    start();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kProgramEnd); }, 30000));
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
}

// MDI moves on axes of 50 mm/s, 500 mm/s² and 5000 mm/s³, where a rapid of 12.7 mm along its
// leading axis runs phases of whole numbers of 0.5 ms steps: a rapid home from (12.7, 3) and from
// (12.7, 12.7) ends at the origin exactly, as the feed move does, on the link and on the simulated
// axes, and no point the link sends, nor the rest after the last one, asks an axis for more jerk,
// acceleration or velocity than it has.
TEST_F(EngineRunTest, MdiMovesEndExactlyAtTheirTargetsWithinTheLimits)
{
    constexpr double kVel = 50.0;
    constexpr double kAcc = 500.0;
    constexpr double kJerk = 5000.0;
    constexpr double dt = 0.0005;
    DeviceDelegat *f = rig.facade();
    for (int axis = 0; axis < 3; ++axis) {
        Q_EMIT f->setMotionKitVelocityLimit_SIG(simKit(axis), kVel);
        Q_EMIT f->setMotionKitAccelLimit_SIG(simKit(axis), kAcc);
        Q_EMIT f->setMotionKitJerkLimit_SIG(simKit(axis), kJerk);
    }
    ASSERT_TRUE(
            testutil::waitUntil([f] { return f->getAxisJerkLimit(2) == kJerk && f->getAxisVelocityLimit(2) == kVel; }));

    // The points are handed over in the points maker's thread: the shared collector outlives a
    // call that thread still runs as the test ends.
    SentPoints sent(f);
    QObject receiver;
    QMap<int, int> answers;
    QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &receiver,
                     [&](int number, EngineError::Code code) { answers.insert(number, int(code)); });
    int number = 300;
    // Runs one MDI line to its end and gives the points the link sent for it.
    const auto mdi = [&](const QString &line) {
        sent.take();
        const int n = ++number;
        Q_EMIT rig.engine->executeGCodes_SIG({line}, n, kMdiLine);
        EXPECT_TRUE(testutil::waitUntil([&] { return answers.contains(n); }, 60000)) << qPrintable(line);
        EXPECT_EQ(answers.value(n), int(EngineError::NoError)) << qPrintable(line);
        EXPECT_TRUE(rig.waitState(Idle));
        return sent.take();
    };
    for (const Vector6 &from : {Vector6(12.7, 3, 0, 0, 0, 0), Vector6(12.7, 12.7, 0, 0, 0, 0)}) {
        for (const QString &home :
             {QStringLiteral("G21 G90 G0 X0 Y0 Z0"), QStringLiteral("G21 G90 G1 X0 Y0 Z0 F3000")}) {
            const QString what = QStringLiteral("%1 from (%2, %3)").arg(home).arg(from.value(0)).arg(from.value(1));
            const std::vector<AxesTrajPoint> out
                    = mdi(QStringLiteral("G21 G90 G1 X%1 Y%2 Z0 F3000").arg(from.value(0)).arg(from.value(1)));
            ASSERT_FALSE(out.empty()) << qPrintable(what);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(out.back().pos[i], from.value(i)) << qPrintable(what) << " axis " << i;
            const std::vector<AxesTrajPoint> back = mdi(home);
            ASSERT_GT(back.size(), 100u) << qPrintable(what);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back.back().pos[i], 0.0, 1e-9) << qPrintable(what) << " axis " << i;
            EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(), 1e-9); }, 30000)) << qPrintable(what);
            // From rest at the start through every point to rest after the last.
            std::vector<std::array<double, 3>> p(3, {from.value(0), from.value(1), from.value(2)});
            for (const AxesTrajPoint &a : back)
                p.push_back({a.pos[0], a.pos[1], a.pos[2]});
            for (int k = 0; k < 3; ++k)
                p.push_back(p.back());
            double worst[3] = {};
            for (size_t k = 3; k < p.size(); ++k) {
                for (int i = 0; i < 3; ++i) {
                    const double v = (p[k][i] - p[k - 1][i]) / dt;
                    const double a = (p[k][i] - 2.0 * p[k - 1][i] + p[k - 2][i]) / (dt * dt);
                    const double j = (p[k][i] - 3.0 * p[k - 1][i] + 3.0 * p[k - 2][i] - p[k - 3][i]) / (dt * dt * dt);
                    worst[0] = std::max(worst[0], std::fabs(v) / kVel);
                    worst[1] = std::max(worst[1], std::fabs(a) / kAcc);
                    worst[2] = std::max(worst[2], std::fabs(j) / kJerk);
                }
            }
            // The differences average over up to three steps: a hair above a limit is rounding.
            EXPECT_LE(worst[0], 1.001) << qPrintable(what) << " velocity";
            EXPECT_LE(worst[1], 1.001) << qPrintable(what) << " acceleration";
            EXPECT_LE(worst[2], 1.001) << qPrintable(what) << " jerk";
        }
    }
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
}

// The engine's zero-reference-velocity flag, which the scripts' waits for standstill read first,
// follows the machine model: false while the program moves the axes, true again once they stand.
TEST_F(EngineRunTest, ZeroReferenceVelocityFollowsTheMotion)
{
    EXPECT_TRUE(rig.engine->isZeroRefVelocity());
    start();
    EXPECT_TRUE(testutil::waitUntil([&] { return !rig.engine->isZeroRefVelocity(); }, 30000));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->isZeroRefVelocity(); }, 30000));
    EXPECT_TRUE(rig.facade()->isZeroRefVel());
    // A disconnection leaves the axes at rest as far as the engine knows.
    ASSERT_TRUE(rig.disconnect());
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->isZeroRefVelocity(); }, 30000));
}

// A load waits for its task in an event loop of the engine thread, where the next requests
// arrive: a stop of the load, then a load of another program, from the operator or from a
// script. The task is held after the interpreter has returned until the engine thread has taken
// both requests, so that they arrive inside the first load's wait. The announcements keep the
// order of the requests, the newest result last: the first load's stop, then the program the
// engine now holds.
TEST(EngineProgramLoad, RequestsDuringALoadAreAnnouncedAfterIt)
{
    struct Case
    {
        const char *what;
        bool script; // the second load is a script's, answered by number
    };
    EngineRig rig;
    QObject receiver;
    QList<int> codes;
    QList<QPair<int, int>> answers;
    QObject::connect(rig.engine.get(), &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&](EngineError::Code c, const QStringList &, bool) { codes << int(c); });
    QObject::connect(rig.engine.get(), &Engine::gcodeFileLoadAnswer_SIG, &receiver,
                     [&](int number, EngineError::Code c) { answers << qMakePair(number, int(c)); });
    const QString missing = rig.root.filePath(QStringLiteral("missing.ngc"));
    const QString twoLines = rig.root.filePath(QStringLiteral("two.ngc"));
    ASSERT_TRUE(testutil::writeFile(twoLines, "G0 X1\nG0 X2\n"));
    int number = 70;
    for (const Case &k : {Case{"operator", false}, Case{"script", true}}) {
        SCOPED_TRACE(k.what);
        codes.clear();
        answers.clear();
        rig.rec.loadedFiles.clear();
        {
            testutil::HoldGate task(rig.engine->programTaskHoldPoint());
            Q_EMIT rig.engine->loadGCodeFile_SIG(missing);
            ASSERT_TRUE(task.waitHeld(20000));
            Q_EMIT rig.engine->stopLoadingGCode_SIG(
                    StopActSource(ActSource(ActSourceType::loadGCodeStatusDialogStopButton, 0),
                                  ActSource(ActSourceType::none, 0), ActStopReason::none));
            if (k.script)
                Q_EMIT rig.engine->scriptLoadGCodeFile_SIG(twoLines, ++number);
            else
                Q_EMIT rig.engine->loadGCodeFile_SIG(twoLines);
            // The engine thread has taken both requests (bounded: it must not block on the task).
            std::atomic<bool> taken{false};
            QMetaObject::invokeMethod(
                    rig.engine.get(), [&taken] { taken.store(true); }, Qt::QueuedConnection);
            EXPECT_TRUE(testutil::waitUntil([&] { return taken.load(); }, 30000));
        }
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.loadedFiles.size() == 2 && codes.size() == 2; }, 30000));
        EXPECT_EQ(rig.rec.loadedFiles, (QStringList{QString(), twoLines}));
        EXPECT_EQ(codes, (QList<int>{int(EngineError::FunctionStopped), int(EngineError::NoError)}));
        EXPECT_EQ(rig.engine->getGCodeFilePath(), twoLines);
        EXPECT_EQ(rig.engine->getGCodeLinesCount(), 2);
        if (k.script) {
            ASSERT_TRUE(testutil::waitUntil([&] { return !answers.isEmpty(); }, 30000));
            EXPECT_EQ(answers, (QList<QPair<int, int>>{qMakePair(number, int(EngineError::NoError))}));
        }
    }
}

namespace {

// A program that takes the loader a while: long enough that a load which missed its stop loads
// it whole, which the tests below would see.
QByteArray longProgram(int lines)
{
    QByteArray text = "G21 G90 F1000\n";
    for (int i = 0; i < lines; ++i)
        text += "G1 X" + QByteArray::number(i % 97) + " Y" + QByteArray::number(i % 13) + "\n";
    return text;
}

// The load results the engine announces, collected in the test thread.
struct LoadAnnouncements
{
    explicit LoadAnnouncements(Engine *e)
    {
        QObject::connect(e, &Engine::gcodeDataLoaded_SIG, &receiver,
                         [this](EngineError::Code c, const QStringList &lines, bool) {
                             codes << int(c);
                             lineCounts << lines.size();
                         });
        QObject::connect(e, &Engine::gcodeFileLoadAnswer_SIG, &receiver,
                         [this](int number, EngineError::Code c) { answers << qMakePair(number, int(c)); });
        QObject::connect(e, &Engine::loadingGCodeStopped_SIG, &receiver, [this] { ++stopsTaken; });
    }
    QObject receiver;
    QList<int> codes;
    QList<int> lineCounts;
    QList<QPair<int, int>> answers;
    int stopsTaken = 0;
};

const StopActSource kDialogStop(ActSource(ActSourceType::loadGCodeStatusDialogStopButton, 0),
                                ActSource(ActSourceType::none, 0), ActStopReason::none);

} // namespace

// A stop that comes after a load was asked for and before its task has begun (the task held at
// its start, as a busy pool holds it) ends the load: it is announced as stopped, with no
// program, never as loaded; the same for a stop that comes once the task has loaded the whole
// program but before the engine announced it. The operator's stop (the load window's) and a
// script's stop alike, of the operator's and a script's loads. The next load asked for runs.
TEST(EngineProgramLoad, AStopBeforeTheLoadEndsIsKeptAndAnnouncedAsAStop)
{
    EngineRig rig;
    LoadAnnouncements seen(rig.engine.get());
    const QString program = rig.root.filePath(QStringLiteral("long.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, longProgram(30000)));
    const struct
    {
        const char *what;
        bool scriptLoad;
        StopActSource stop;
        bool atTheEnd; // the task is held after the interpreter returned, not before it began
    } cases[] = {
            {"operator's load, stopped before its task began", false, kDialogStop, false},
            {"script's load, stopped before its task began", true, kDialogStop, false},
            {"operator's load, a script's stop before its task began", false, kScriptStop, false},
            {"script's load, the script's stop before its task began", true, kScriptStop, false},
            {"operator's load, stopped after the whole program was read", false, kDialogStop, true},
            {"script's load, stopped after the whole program was read", true, kScriptStop, true},
    };
    int number = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        seen.codes.clear();
        seen.answers.clear();
        rig.rec.loadedFiles.clear();
        const int stopsBefore = seen.stopsTaken;
        {
            testutil::HoldGate task(c.atTheEnd ? rig.engine->programTaskHoldPoint()
                                               : rig.engine->loadTaskStartHoldPoint());
            if (c.scriptLoad)
                Q_EMIT rig.engine->scriptLoadGCodeFile_SIG(program, ++number);
            else
                Q_EMIT rig.engine->loadGCodeFile_SIG(program);
            ASSERT_TRUE(task.waitHeld(60000));
            Q_EMIT rig.engine->stopLoadingGCode_SIG(c.stop);
            // The engine thread has taken the stop while the task is held.
            ASSERT_TRUE(testutil::waitUntil([&] { return seen.stopsTaken > stopsBefore; }, 30000));
        }
        ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.loadedFiles.isEmpty(); }, 60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.rec.loadedFiles, QStringList{QString()});
        EXPECT_EQ(seen.codes, QList<int>{int(EngineError::FunctionStopped)});
        EXPECT_EQ(seen.lineCounts.last(), 0);
        EXPECT_FALSE(rig.engine->isGCodeFileLoaded());
        EXPECT_EQ(rig.engine->getGCodeLinesCount(), 0);
        if (c.scriptLoad) {
            ASSERT_TRUE(testutil::waitUntil([&] { return !seen.answers.isEmpty(); }, 30000));
            EXPECT_EQ(seen.answers, (QList<QPair<int, int>>{qMakePair(number, int(EngineError::FunctionStopped))}));
        }
    }

    // A load asked for after the stop runs.
    rig.rec.loadedFiles.clear();
    seen.codes.clear();
    Q_EMIT rig.engine->loadGCodeFile_SIG(program);
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.loadedFiles.isEmpty(); }, 60000));
    EXPECT_EQ(rig.rec.loadedFiles, QStringList{program});
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.codes, QList<int>{int(EngineError::NoError)});
    EXPECT_TRUE(rig.engine->isGCodeFileLoaded());
    EXPECT_EQ(rig.engine->getGCodeLinesCount(), 30001);
}

// Loads that wait their turn behind a running load, the operator's and a script's, are stopped
// by a stop that comes after they were asked for: each is announced as stopped in its turn, the
// script's answered as stopped, and none loads. A load asked for after the stop runs.
TEST(EngineProgramLoad, AStopAlsoEndsTheLoadsWaitingTheirTurn)
{
    EngineRig rig;
    LoadAnnouncements seen(rig.engine.get());
    const QString first = rig.root.filePath(QStringLiteral("first.ngc"));
    const QString second = rig.root.filePath(QStringLiteral("second.ngc"));
    const QString third = rig.root.filePath(QStringLiteral("third.ngc"));
    ASSERT_TRUE(testutil::writeFile(first, longProgram(20000)));
    ASSERT_TRUE(testutil::writeFile(second, longProgram(100)));
    ASSERT_TRUE(testutil::writeFile(third, "G0 X1\nG0 X2\nG0 X3\n"));
    {
        testutil::HoldGate task(rig.engine->loadTaskStartHoldPoint());
        Q_EMIT rig.engine->loadGCodeFile_SIG(first);
        ASSERT_TRUE(task.waitHeld(60000));
        Q_EMIT rig.engine->scriptLoadGCodeFile_SIG(second, 41);
        Q_EMIT rig.engine->loadGCodeFile_SIG(second);
        Q_EMIT rig.engine->stopLoadingGCode_SIG(kScriptStop);
        Q_EMIT rig.engine->loadGCodeFile_SIG(third);
        ASSERT_TRUE(testutil::waitUntil([&] { return seen.stopsTaken > 0; }, 30000));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.loadedFiles.size() == 4; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.rec.loadedFiles, (QStringList{QString(), QString(), QString(), third}));
    EXPECT_EQ(seen.codes, (QList<int>{int(EngineError::FunctionStopped), int(EngineError::FunctionStopped),
                                      int(EngineError::FunctionStopped), int(EngineError::NoError)}));
    EXPECT_EQ(seen.answers, (QList<QPair<int, int>>{qMakePair(41, int(EngineError::FunctionStopped))}));
    EXPECT_EQ(rig.engine->getGCodeFilePath(), third);
    EXPECT_EQ(rig.engine->getGCodeLinesCount(), 3);
}
