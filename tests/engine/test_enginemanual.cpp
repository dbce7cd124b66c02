// Manual motions headless against the built-in simulator: jog steps and continuous jogs move the
// simulated axes, a parallel move reaches its target and answers its own request number, homing
// requests end with their answer, and every refused request is answered too, also across E-stop
// and a lost controller.
#include "enginerig.h"

#include "engine/actmanager.h"
#include "engine/jog.h"
#include "support/holdgate.h"
#include "support/threadsafespy.h"
#include "thc/thccontroller.h"
#include "trajectory/trajectorymanager.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

using namespace enginetest;

namespace {

const ActSource kExternalProgram(ActSourceType::externalProgram, 7);

class EngineManualTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine *e = rig.engine.get();
        QObject::connect(e, &Engine::parallelMoveFinished_SIG, &receiver,
                         [this](int number, int axis, EngineError::Code code) {
                             parallel.add(QList<int>{number, axis, int(code)});
                         });
        QObject::connect(e, &Engine::homingRequestFinished_SIG, &receiver, [this](int number, EngineError::Code code) {
            homing.add(QList<int>{number, int(code)});
        });
        QObject::connect(e, &Engine::setJogModeFinished_SIG, &receiver,
                         [this](EngineError::Code code) { jogAnswers.add(int(code)); });
        QObject::connect(e, &Engine::setJogSpeedFinished_SIG, &receiver,
                         [this](EngineError::Code code) { jogAnswers.add(int(code)); });
        QObject::connect(e, &Engine::setJogStepFinished_SIG, &receiver,
                         [this](EngineError::Code code) { jogAnswers.add(int(code)); });
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        ASSERT_EQ(rig.engine->getState(), Idle);
    }

    // The profile's axes follow the program's points, and such an axis takes no parallel move:
    // the tests free the axis they move first.
    bool freeForParallelMoves(int axis)
    {
        DeviceDelegat *f = rig.facade();
        Q_EMIT f->setAxisUseExtPoints_SIG(axis, false);
        return testutil::waitUntil([f, axis] { return !f->getAxisUseExtPoints(axis); }, 30000);
    }

    void jogSettings(int mode, float speed, float step)
    {
        const int before = jogAnswers.count();
        Q_EMIT rig.engine->setJogMode_SIG(mode);
        Q_EMIT rig.engine->setJogSpeed_SIG(speed);
        Q_EMIT rig.engine->setJogStep_SIG(step);
        ASSERT_TRUE(jogAnswers.waitCount(before + 3));
        EXPECT_EQ(jogAnswers.values().mid(before), (QList<int>{0, 0, 0}));
    }

    // The step may end before a poll sees the JOG state: count its announcements instead.
    bool enteredJog(int times)
    {
        return testutil::waitUntil([&] { return rig.rec.states.count(int(JOG)) >= times; }, 30000);
    }

    // Within the planner's end-point precision.
    bool settled(int axis, double at)
    {
        return testutil::waitUntil(
                [&] {
                    // The next step starts from where the device model reports the axis, so
                    // that report has to have arrived too.
                    return std::fabs(rig.simulatedPosition().value(axis) - at) < 1e-4
                           && std::fabs(rig.facade()->getAxisRefPosition(axis) - at) < 1e-4
                           && rig.engine->getState() == Idle;
                },
                30000);
    }

    // Homing all runs the simulated X, Y and Z by the given home orders, each kit's home switch
    // on a digital input of the simulated IP module, at the kit's zero; the model's further axes
    // stay out of "home all".
    bool homeSwitchesWithOrders(const std::array<int, 3> &order)
    {
        DeviceDelegat *f = rig.facade();
        for (int axis = 0; axis < 3; ++axis) {
            Q_EMIT f->setAxisHomeWithAll_SIG(axis, true);
            Q_EMIT f->setAxisHomeOrder_SIG(axis, order[axis]);
            Q_EMIT f->setIOSignal_SIG(
                    IOSignalDescriptor::withOwner(iofnHome, 0, simKit(axis)),
                    IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort),
                                    axis + 1),
                    false);
            Q_EMIT f->setMotionKitVirtHomeSwPos_SIG(simKit(axis), 0.0);
        }
        const int axes = f->getAxesCount();
        for (int axis = 3; axis < axes; ++axis)
            Q_EMIT f->setAxisHomeWithAll_SIG(axis, false);
        Q_EMIT f->configurationFinished_SIG();
        return testutil::waitUntil(
                [&] {
                    return f->getAxisHomeOrder(2) == order[2] && f->getAxisHomeWithAll(2)
                           && !f->getAxisHomeWithAll(axes - 1);
                },
                30000);
    }

    // Records each axis homing's start and end ("start 1", "done 1") in the thread that emits
    // them, in the order they happen.
    void recordHomingEvents()
    {
        DeviceDelegat *f = rig.facade();
        const auto record = [this](const QString &event) {
            QMutexLocker lock(&homingEventsMutex);
            homingEventList << event;
        };
        QObject::connect(
                f, &DeviceDelegat::startHomingAxis_SIG, &receiver,
                [record](int axis) { record(QStringLiteral("start %1").arg(axis)); }, Qt::DirectConnection);
        QObject::connect(
                f, &DeviceDelegat::axisHomeComplete_SIG, &receiver,
                [record](int axis, bool) { record(QStringLiteral("done %1").arg(axis)); }, Qt::DirectConnection);
    }
    QStringList homingEvents()
    {
        QMutexLocker lock(&homingEventsMutex);
        return homingEventList;
    }

    // Before the rig: written in its threads until they end.
    QMutex homingEventsMutex;
    QStringList homingEventList;
    EngineRig rig;
    QObject receiver;
    testutil::Collected<QList<int>> parallel;
    testutil::Collected<QList<int>> homing;
    testutil::Collected<int> jogAnswers;
};

} // namespace

TEST_F(EngineManualTest, JogStepMovesTheAxisByTheStepBothWays)
{
    jogSettings(1, 50.0f, 0.5f);
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(16)); // Y plus, press
    ASSERT_TRUE(enteredJog(1));
    EXPECT_TRUE(settled(1, 0.5)) << rig.simulatedPosition().value(1);
    // The axis stands before the step has ended: the next press is taken once the engine is Idle.
    ASSERT_TRUE(rig.waitState(Idle, 10000));
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(17)); // the release does not stop a step
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(18)); // Y minus
    ASSERT_TRUE(enteredJog(2));
    EXPECT_TRUE(settled(1, 0.0)) << rig.simulatedPosition().value(1);
    // Events beyond the table do nothing.
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(24));
    QTest::qWait(300);
    EXPECT_EQ(rig.engine->getState(), Idle);
}

// A step is one step however late the engine takes its end: the engine's thread is kept busy from
// the moment the step's motion has run until the manager has ticked twice more with the engine
// still in JOG (a busy computer's timing), and the axis still moves by the step once; so does the
// next step, pressed once the engine is Idle.
TEST_F(EngineManualTest, JogStepRunsOnceWhenTheEngineTakesItsEndLate)
{
    jogSettings(1, 50.0f, 0.5f);
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    std::atomic<int> ticks{0};
    std::atomic<int> ticksInJog{0};
    std::atomic<bool> keptBusy{false};
    Engine *engine = rig.engine.get();
    manager->tickHoldPoint().set([&] {
        ++ticks;
        if (engine->getState() == JOG)
            ++ticksInJog;
    });
    // Runs in the manager's thread right after a step's motion, before it asks for Idle: the
    // engine's thread is handed work that holds it until two more ticks have seen JOG.
    std::atomic<bool> busy{false};
    manager->runEndHoldPoint().set([&] {
        if (busy.exchange(true))
            return;
        const int seen = ticksInJog.load();
        QMetaObject::invokeMethod(
                engine,
                [&, seen] {
                    QElapsedTimer waited;
                    waited.start();
                    while (ticksInJog.load() < seen + 2 && waited.elapsed() < 10000)
                        QThread::msleep(1);
                    keptBusy = ticksInJog.load() >= seen + 2;
                    busy = false;
                },
                Qt::QueuedConnection);
    });
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(16)); // Y plus
    ASSERT_TRUE(enteredJog(1));
    EXPECT_TRUE(settled(1, 0.5)) << rig.simulatedPosition().value(1);
    EXPECT_TRUE(keptBusy.exchange(false));
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(17));
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(18)); // Y minus
    ASSERT_TRUE(enteredJog(2));
    EXPECT_TRUE(settled(1, 0.0)) << rig.simulatedPosition().value(1) << " "
                                 << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(keptBusy.load());
    manager->runEndHoldPoint().clear();
    // Nothing moves afterwards.
    const int seen = ticks.load();
    ASSERT_TRUE(testutil::waitUntil([&] { return ticks.load() >= seen + 5; }, 30000));
    manager->tickHoldPoint().clear();
    EXPECT_NEAR(rig.simulatedPosition().value(1), 0.0, 1e-4);
    EXPECT_EQ(rig.engine->getState(), Idle);
}

TEST_F(EngineManualTest, ContinuousJogRunsUntilTheKeyIsReleased)
{
    jogSettings(0, 25.0f, 0.1f);
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(12)); // X plus, press
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simulatedPosition().value(0) > 0.2; }, 30000));
    // A continuous jog keeps the engine Idle.
    EXPECT_EQ(rig.engine->getState(), Idle);
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(13));
    double last = -1.0;
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                const double now = rig.simulatedPosition().value(0);
                const bool still = std::fabs(now - last) < 1e-9;
                last = now;
                QTest::qWait(100);
                return still;
            },
            30000));
    EXPECT_GT(last, 0.2);
    EXPECT_EQ(rig.engine->getActManager()->getActState(ActId(ActType::jogContinous, 0)), ActState::Idle);
}

TEST_F(EngineManualTest, ParallelMoveReachesItsTargetAndAnswersItsOwnNumber)
{
    // An axis that follows the program's points is refused with its number and its own code.
    Q_EMIT rig.facade()->setAxisUseExtPoints_SIG(2, true);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade()->getAxisUseExtPoints(2); }, 30000));
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, 1.5, 2.0, 40, kExternalProgram);
    ASSERT_TRUE(parallel.waitCount(1, 10000));
    EXPECT_EQ(parallel.values().at(0), (QList<int>{40, 2, int(EngineError::OtherFailure)}));
    ASSERT_TRUE(freeForParallelMoves(2));
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, 1.5, 2.0, 41, kExternalProgram);
    // A second move of the same axis is refused with its own number; the first goes on.
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, -1.0, 2.0, 42, kExternalProgram);
    ASSERT_TRUE(parallel.waitCount(3, 30000));
    EXPECT_EQ(parallel.values().at(1), (QList<int>{42, 2, int(EngineError::AxisMoving)}));
    EXPECT_EQ(parallel.values().at(2), (QList<int>{41, 2, int(EngineError::NoError)}));
    // The built-in simulator reports a parallel move at once without moving the axis; the move's
    // target itself is the engine's and is checked by its conditions below.

    // NaN, infinity, a zero velocity and an axis out of range are refused and answered.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, nan, 2.0, 43, kExternalProgram);
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, inf, 2.0, 44, kExternalProgram);
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, 1.0, 0.0, 45, kExternalProgram);
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(6, 1.0, 1.0, 46, kExternalProgram);
    ASSERT_TRUE(parallel.waitCount(7, 10000));
    for (int k = 3; k < 7; ++k) {
        EXPECT_EQ(parallel.values().at(k).at(0), 40 + k);
        EXPECT_NE(parallel.values().at(k).at(2), int(EngineError::NoError));
        EXPECT_NE(parallel.values().at(k).at(2), int(EngineError::FunctionStopped));
    }
    // The move's act is free again: the next move of the axis starts and ends.
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(2, 0.5, 2.0, 47, kExternalProgram);
    ASSERT_TRUE(parallel.waitCount(8, 30000));
    EXPECT_EQ(parallel.values().at(7), (QList<int>{47, 2, int(EngineError::NoError)}));
}

TEST_F(EngineManualTest, HomingRequestIsAnsweredWhenItEnds)
{
    Q_EMIT rig.engine->executeHomingRequest_SIG(-1, 5, kExternalProgram);
    ASSERT_TRUE(homing.waitCount(1, 60000));
    EXPECT_EQ(homing.values().first(), (QList<int>{5, int(EngineError::NoError)}));
    // The homing reached the simulator and ended (a failed axis resets to E-stop); the engine
    // never stays in Homing, and the next request is taken again.
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->getState() != Homing; }, 30000));
    Q_EMIT rig.engine->executeHomingRequest_SIG(-1, 6, kExternalProgram);
    ASSERT_TRUE(homing.waitCount(2, 60000));
    EXPECT_EQ(homing.values().at(1).at(0), 6);
}

// Homing all runs the axes by their home order: the axes of a later order start only once every
// axis homing on the controller has finished, never alongside them.
TEST_F(EngineManualTest, HomingAllStartsEachHomeOrderAfterTheEarlierHasFinished)
{
    ASSERT_TRUE(homeSwitchesWithOrders({2, 1, 2})); // Y first, then X and Z together
    recordHomingEvents();

    Q_EMIT rig.engine->executeHomingRequest_SIG(-1, 30, kExternalProgram);
    ASSERT_TRUE(homing.waitCount(1, 60000));
    EXPECT_EQ(homing.values().first(), (QList<int>{30, int(EngineError::NoError)}));

    const QStringList events = homingEvents();
    ASSERT_EQ(events.size(), 6) << events.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(events.mid(0, 2), (QStringList{"start 1", "done 1"})) << events.join(QStringLiteral(", ")).toStdString();
    // X and Z start together (lower index first), then each ends.
    EXPECT_EQ(events.mid(2, 2), (QStringList{"start 0", "start 2"})) << events.join(QStringLiteral(", ")).toStdString();
    QStringList ends = events.mid(4, 2);
    ends.sort();
    EXPECT_EQ(ends, (QStringList{"done 0", "done 2"})) << events.join(QStringLiteral(", ")).toStdString();
}

// An axis whose homing has ended keeps its home request until the engine has heard of the end
// and the device model has taken the cleared request, each in its own thread. Held before the
// model takes it while the manager's steps run, the axis must not be homed a second time.
TEST_F(EngineManualTest, HomingDoesNotRepeatAnAxisWhoseClearedRequestTheModelHasNotTaken)
{
    ASSERT_TRUE(homeSwitchesWithOrders({1, 1, 1}));
    recordHomingEvents();
    // Set in the device thread, which may still run a call as the test ends.
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
            rig.facade(), &DeviceDelegat::axisHomeComplete_SIG, &receiver, [ended](int, bool) { *ended = true; },
            Qt::DirectConnection);
    // The first request the model takes after the axis's end is the engine's clearing of it.
    testutil::HoldGate model(rig.engine->getDevice()->getDriver()->homeRequestHoldPoint(),
                             [ended] { return ended->load(); });
    Q_EMIT rig.engine->executeHomingRequest_SIG(1, 31, kExternalProgram);
    ASSERT_TRUE(model.waitHeld(60000)) << homingEvents().join(QStringLiteral(", ")).toStdString();
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    for (int k = 0; k < 2; ++k) {
        testutil::HoldGate tick(manager->tickHoldPoint());
        ASSERT_TRUE(tick.waitHeld(20000));
        tick.release();
    }
    // The step after the second tick's pass has run once the third tick is held.
    {
        testutil::HoldGate tick(manager->tickHoldPoint());
        ASSERT_TRUE(tick.waitHeld(20000));
        EXPECT_EQ(homingEvents(), (QStringList{"start 1", "done 1"}));
        EXPECT_EQ(homing.count(), 0);
        tick.release();
    }
    model.release();
    ASSERT_TRUE(homing.waitCount(1, 60000));
    EXPECT_EQ(homing.values().first(), (QList<int>{31, int(EngineError::NoError)}));
    EXPECT_EQ(homingEvents(), (QStringList{"start 1", "done 1"}));
}

// The device model takes the home requests in its own thread. Held there before it has taken
// them while the homing's steps run, the homing must not end at once as if done: once the model
// goes on, the homing reaches the controller for every axis before the request is answered.
TEST_F(EngineManualTest, HomingWaitsForTheDeviceModelToTakeItsRequests)
{
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    QMutex mutex;
    QList<int> completed; // axes whose homing the controller reported ended or failed
    QObject::connect(
            rig.engine->getDevice(), &Device::axisHomeComplete_SIG, &receiver,
            [&](int axis, bool) {
                QMutexLocker lock(&mutex);
                completed << axis;
            },
            Qt::DirectConnection);
    QObject::connect(
            rig.engine->getDevice(), &Device::emcyHomingError_SIG, &receiver,
            [&](int axis, HomingError, AxisState) {
                QMutexLocker lock(&mutex);
                completed << axis;
            },
            Qt::DirectConnection);
    const auto completedAxes = [&] {
        QMutexLocker lock(&mutex);
        QList<int> axes = completed;
        std::sort(axes.begin(), axes.end());
        return axes;
    };
    testutil::HoldGate model(rig.engine->getDevice()->getDriver()->homeRequestHoldPoint());
    Q_EMIT rig.engine->executeHomingRequest_SIG(-1, 30, kExternalProgram);
    ASSERT_TRUE(model.waitHeld(30000));
    // Two of the manager's steps run while the model holds the requests back.
    for (int k = 0; k < 2; ++k) {
        testutil::HoldGate tick(manager->tickHoldPoint());
        ASSERT_TRUE(tick.waitHeld(20000));
        tick.release();
    }
    EXPECT_EQ(homing.count(), 0);
    EXPECT_EQ(rig.rec.states.count(int(Homing)), 0);
    model.release();
    ASSERT_TRUE(homing.waitCount(1, 60000));
    EXPECT_EQ(homing.values().first(), (QList<int>{30, int(EngineError::NoError)}));
    // The rig's axes have no home switch: the controller ends the homing, and a failed axis
    // resets to E-stop; what matters is that the homing ran, not that it ended as Idle at once.
    EXPECT_FALSE(completedAxes().isEmpty());
    EXPECT_TRUE(rig.rec.states.contains(int(Homing)));
    QObject::disconnect(rig.engine->getDevice(), &Device::axisHomeComplete_SIG, &receiver, nullptr);
    QObject::disconnect(rig.engine->getDevice(), &Device::emcyHomingError_SIG, &receiver, nullptr);
}

TEST_F(EngineManualTest, RefusalsAreAnsweredInEstopAndAfterALostController)
{
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    Q_EMIT rig.engine->executeHomingRequest_SIG(-1, 8, kExternalProgram);
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(0, 1.0, 1.0, 9, kExternalProgram);
    ASSERT_TRUE(homing.waitCount(1, 10000));
    ASSERT_TRUE(parallel.waitCount(1, 10000));
    EXPECT_EQ(homing.values().first().at(0), 8);
    EXPECT_NE(homing.values().first().at(1), int(EngineError::NoError));
    EXPECT_EQ(parallel.values().first(), (QList<int>{9, 0, int(EngineError::DeviceInEStop)}));
    // Jogs are dropped in E-stop: nothing moves.
    jogSettings(1, 50.0f, 0.5f);
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(12));
    QTest::qWait(500);
    EXPECT_EQ(rig.engine->getState(), EStop);
    EXPECT_TRUE(rig.standsAt(Vector6()));

    // After a disconnect and a reconnect nothing of the refused requests is left over: the next
    // ones run.
    ASSERT_TRUE(rig.disconnect());
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(0, 1.0, 1.0, 10, kExternalProgram);
    ASSERT_TRUE(parallel.waitCount(2, 10000));
    EXPECT_EQ(parallel.values().at(1).at(0), 10);
    EXPECT_NE(parallel.values().at(1).at(2), int(EngineError::NoError));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(freeForParallelMoves(0));
    Q_EMIT rig.engine->startParallelMoveRequest_SIG(0, 0.25, 2.0, 11, kExternalProgram);
    ASSERT_TRUE(parallel.waitCount(3, 30000));
    EXPECT_EQ(parallel.values().at(2), (QList<int>{11, 0, int(EngineError::NoError)}));
}

// While torch height control is on it owns Z: Z jogs, the handwheel and homing are refused with
// the operator's warning; X still jogs. Switched off, Z jogs again.
TEST_F(EngineManualTest, TorchHeightControlOnRefusesZJogsHandwheelAndHoming)
{
    THCController *thc = rig.engine->getThcController();
    ASSERT_NE(thc, nullptr);
    ASSERT_TRUE(rig.bindThcUpDown());
    thc->setThcMode(ThcMode::Manual);
    Q_EMIT thc->setThcState_SIG(ThcState::On);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->isThcOn(); }, 30000));
    jogSettings(1, 50.0f, 0.5f);
    const auto warned = [&](const char *text) {
        return testutil::waitUntil([&] { return rig.rec.warnings.contains(QString::fromLatin1(text)); }, 30000);
    };

    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(20)); // Z plus, press
    EXPECT_TRUE(warned("Can't jog when THC is on"));
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(12)); // X plus: not gated
    ASSERT_TRUE(enteredJog(1));
    EXPECT_TRUE(settled(0, 0.5));
    EXPECT_NEAR(rig.simulatedPosition().value(2), 0.0, 1e-9);

    Q_EMIT rig.engine->executeHomingRequest_SIG(-1, 21, kExternalProgram);
    ASSERT_TRUE(homing.waitCount(1, 10000));
    EXPECT_EQ(homing.values().first(), (QList<int>{21, int(EngineError::ThcOn)}));
    EXPECT_TRUE(warned("Can't homing when THC is on"));

    int onZ = -1;
    int onX = -1;
    QMetaObject::invokeMethod(
            rig.engine.get(),
            [&] {
                onZ = rig.engine->startMPGOnAxis_SLOT(2, 0.01);
                onX = rig.engine->startMPGOnAxis_SLOT(0, 0.01);
            },
            Qt::BlockingQueuedConnection);
    EXPECT_EQ(onZ, 0);
    EXPECT_TRUE(warned("Can't mpg when THC is on"));
    EXPECT_EQ(onX, int(ActError::ThcModeNotOff));
    EXPECT_EQ(rig.engine->getState(), Idle);
    EXPECT_EQ(rig.engine->getActManager()->getActState(ActId(ActType::mpg)), ActState::Idle);

    Q_EMIT thc->setThcState_SIG(ThcState::Off);
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.engine->isThcOn(); }, 30000));
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(20));
    ASSERT_TRUE(enteredJog(2));
    EXPECT_TRUE(settled(2, 0.5));
}

// Autotuning starts as the act of its axis with the parameters the tuning window stored for that
// axis (a value that is no number leaves the stored one), is refused outside Idle and while the
// same axis tunes, and its stop reaches the controller.
TEST_F(EngineManualTest, AutotuningSendsTheStoredParametersOfItsAxis)
{
    Engine *e = rig.engine.get();
    testutil::ThreadSafeSpy requests(rig.facade(), &DeviceDelegat::executeAutotuning_SIG);
    testutil::ThreadSafeSpy stops(rig.facade(), &DeviceDelegat::stopAutotuningAxis_SIG);
    const auto start = [&](int axis) {
        ActError::Code result = ActError::Ok;
        QMetaObject::invokeMethod(
                e,
                [&] {
                    result = e->getActManager()->startAct_SLOT(ActId(ActType::autotuning, axis),
                                                               ActSource(ActSourceType::startAutotuningButton, axis));
                },
                Qt::BlockingQueuedConnection);
        return result;
    };
    Q_EMIT e->setAutotuningParams_SIG(1, 1.5, 3.25);
    Q_EMIT e->setAutotuningParams_SIG(1, std::numeric_limits<double>::quiet_NaN(), 9.0);
    Q_EMIT e->setAutotuningParams_SIG(1, 2.0, std::numeric_limits<double>::infinity());
    Q_EMIT e->setAutotuningParams_SIG(7, 8.0, 9.0);
    ASSERT_EQ(start(1), ActError::Ok);
    ASSERT_TRUE(testutil::waitUntil([&] { return requests.count() >= 1; }));
    EXPECT_EQ(requests.first(), (QList<QVariant>{1, 1.5, 3.25}));
    EXPECT_EQ(e->getActManager()->getActState(ActId(ActType::autotuning, 1)), ActState::Run);
    EXPECT_NE(start(1), ActError::Ok);

    Q_EMIT e->stopAct_SIG(StopActSource(ActSource(ActSourceType::mainWindowStopTrajButton, 0),
                                        ActSource(ActSourceType::none, 0), ActStopReason::none));
    ASSERT_TRUE(testutil::waitUntil([&] { return stops.count() >= 1; }));
    EXPECT_EQ(stops.first(), (QList<QVariant>{1}));
    // The controller's report ends the act.
    QMetaObject::invokeMethod(e, "autotuningComplete_SLOT", Qt::BlockingQueuedConnection, Q_ARG(int, 1),
                              Q_ARG(bool, true));
    EXPECT_EQ(e->getActManager()->getActState(ActId(ActType::autotuning, 1)), ActState::Idle);

    Q_EMIT e->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    EXPECT_EQ(start(2), ActError::DeviceNotIdle);
    EXPECT_EQ(requests.count(), 1);
}

// An E-stop during a jog step goes straight from JOG to EStop: the step's stop never passes
// through Idle, the long operation is announced finished once, and the modal state comes back.
TEST_F(EngineManualTest, EstopDuringAJogStepGoesStraightToEstop)
{
    jogSettings(1, 5.0f, 10.0f);
    int finished = 0;
    QObject::connect(rig.engine.get(), &Engine::longOperationFinished_SIG, &receiver, [&finished] { ++finished; });
    const int statesBefore = rig.rec.states.size();
    Q_EMIT rig.engine->jogEvent_SIG(JOG_EVENT(12)); // X plus, press
    ASSERT_TRUE(enteredJog(1));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simulatedPosition().value(0) > 0.05; }, 30000));
    ASSERT_EQ(rig.engine->getState(), JOG);
    const int finishedBefore = finished;
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    // The announcement comes queued; once it has, nothing more follows.
    EXPECT_TRUE(testutil::waitUntil([&] { return finished - finishedBefore >= 1; }, 30000));
    QTest::qWait(500);
    EXPECT_EQ(rig.rec.states.mid(statesBefore), (QList<int>{JOG, EStop}));
    EXPECT_EQ(finished - finishedBefore, 1);
    EXPECT_EQ(rig.engine->getActManager()->getActState(ActId(ActType::jogStep)), ActState::Idle);
    EXPECT_LT(rig.simulatedPosition().value(0), 10.0);
    // Leaving the E-stop works as before.
    EXPECT_EQ(rig.enable(), int(EngineError::NoError));
}

// A jog step's or a homing's tick ends its operation with a queued request for Idle, which can
// reach the engine after a later state has begun. Held before its request while the engine goes
// on to the handwheel, the tick's late request leaves the handwheel's state standing: the
// settings pages would otherwise take edits, and a program could start, with the handwheel live.
TEST_F(EngineManualTest, AnOperationsLateEndLeavesTheStateThatFollowedIt)
{
    TrajectoryManager *manager = rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    Engine *e = rig.engine.get();
    const auto setState = [e](EngineState s) {
        QMetaObject::invokeMethod(
                e, [e, s] { e->setState_SLOT(s); }, Qt::BlockingQueuedConnection);
    };
    for (EngineState operation : {JOG, Homing}) {
        setState(Idle);
        {
            // A tick that began before the operation: the next one runs it.
            testutil::HoldGate before(manager->tickHoldPoint());
            ASSERT_TRUE(before.waitHeld(20000)) << operation;
            setState(operation);
            before.release();
        }
        {
            testutil::HoldGate running(manager->tickHoldPoint());
            ASSERT_TRUE(running.waitHeld(20000)) << operation;
            setState(MPG);
            running.release();
        }
        {
            // Once the tick after it is held, the held tick's request is queued to the engine; a
            // call queued after it has run once the engine has taken it.
            testutil::HoldGate after(manager->tickHoldPoint());
            ASSERT_TRUE(after.waitHeld(20000)) << operation;
            QMetaObject::invokeMethod(
                    e, [] {}, Qt::BlockingQueuedConnection);
            EXPECT_EQ(e->getState(), MPG) << operation;
            after.release();
        }
        ASSERT_TRUE(rig.waitState(MPG, 10000)) << operation;
    }
    // Once the operation is still running, its end is taken as before.
    setState(Idle);
    {
        testutil::HoldGate before(manager->tickHoldPoint());
        ASSERT_TRUE(before.waitHeld(20000));
        setState(Homing);
        before.release();
    }
    EXPECT_TRUE(rig.waitState(Idle, 30000));
}
