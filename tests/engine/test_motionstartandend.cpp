// Where motion starts and when it counts as ended, on the whole engine with its built-in simulator
// (on loopback): the first point of a move lies within one step's reach of where the controller
// stands, also when the controller's reports froze while the last move was on its way (the device
// model's thread is held where it takes the link's reports, while the link goes on sending
// points) and after an E-stop during a move; a program's end, the engine's Idle, comes only once
// the reports have the program's last point; a stop during a dwell makes the line after the dwell
// current, and a run started from the dwell's line dwells, however late the manager's thread takes
// the notices.
#include "enginerig.h"

#include "device/driverx.h"
#include "params/params.h"
#include "support/holdgate.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace enginetest;

namespace {

// The kits' limits of these tests: fast enough for the moves of a long way from the origin.
constexpr double kVelocity = 200.0;
// No axis may move farther between two points than this (its velocity limit over 0.5 ms).
constexpr double kStepReach = kVelocity * 0.0005;

class MotionRig
{
public:
    MotionRig()
    {
        QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &m_receiver,
                         [this](int number, EngineError::Code code) { answers.insert(number, int(code)); });
    }

    // Connected, configured with the fast kits, enabled: Idle.
    bool ready()
    {
        if (!rig.connect() || !rig.configureMachine())
            return false;
        DeviceDelegat *f = rig.facade();
        for (int axis = 0; axis < 3; ++axis) {
            Q_EMIT f->setMotionKitVelocityLimit_SIG(simKit(axis), kVelocity);
            Q_EMIT f->setMotionKitAccelLimit_SIG(simKit(axis), 2000.0);
            Q_EMIT f->setMotionKitJerkLimit_SIG(simKit(axis), 20000.0);
        }
        return testutil::waitUntil([f] { return f->getAxisJerkLimit(2) == 20000.0; })
               && rig.enable() == int(EngineError::NoError) && rig.engine->getState() == Idle;
    }

    // An MDI line as a script sends it; its answer is awaited by `answered`.
    void mdi(const QString &line, int number) { Q_EMIT rig.engine->executeGCodes_SIG({line}, number, kScriptRun); }
    bool answered(int number, int timeoutMs = 60000)
    {
        return testutil::waitUntil([&] { return answers.contains(number); }, timeoutMs);
    }

    // The controller has stood still for a while: where it stands.
    bool standing(Vector6 &at)
    {
        return testutil::waitUntil(
                [&] {
                    const Vector6 a = rig.simulatedPosition();
                    QTest::qWait(100);
                    at = rig.simulatedPosition();
                    for (int k = 0; k < 3; ++k) {
                        if (a.value(k) != at.value(k))
                            return false;
                    }
                    return true;
                },
                30000);
    }

    Driverx *driver() { return rig.engine->getDevice()->getDriver(); }

    EngineRig rig;
    QMap<int, int> answers;

private:
    QObject m_receiver;
};

// The first point lies within a step of where the controller stood, and no step of the move is
// larger than its axes allow.
void expectStartsWhereTheControllerStands(const std::vector<AxesTrajPoint> &points, const Vector6 &at)
{
    ASSERT_FALSE(points.empty());
    for (int k = 0; k < 3; ++k)
        EXPECT_LE(std::fabs(points.front().pos[k] - at.value(k)), kStepReach)
                << "axis " << k << ": first point " << points.front().pos[k] << ", controller at " << at.value(k);
    double largest = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            largest = std::max(largest, std::fabs(points.at(i).pos[k] - points.at(i - 1).pos[k]));
    }
    EXPECT_LE(largest, kStepReach * 1.001);
}

} // namespace

// Scripted MDI moves one after another, as a busy computer saw them: the device model's reports
// froze 80 % along the first move (3.6 mm short of its end) while the link sent the rest of it
// and the controller went to its end. The first move's end waits for the report (it is told after
// 5 s, with a warning), the second move's start waits for a fresh report, and starts where the
// controller stands once the reports come again. Then a move that an E-stop cuts: the next move
// after the E-stop starts where the controller stopped. A move after an E-stop asked for while no
// report comes at all is refused after 5 s, saying so, and sends nothing (a frozen report that
// shows the point the last move ended at would do: the controller holds that point).
TEST(MotionStart, FirstPointOfAMoveLiesWithinAStepOfWhereTheControllerStands)
{
    MotionRig m;
    ASSERT_TRUE(m.ready());
    SentPoints sent(m.rig.facade());
    const Vector6 start(377.6327686, 23.6752701, -378.9903780, 0, 0, 0);
    const Vector6 first(363.4650441, 13.2726146, -381.9985856, 0, 0, 0);
    m.mdi(QStringLiteral("G21 G90 G1 X377.6327686 Y23.6752701 Z-378.9903780 F12000"), 1);
    ASSERT_TRUE(m.answered(1));
    ASSERT_EQ(m.answers.value(1), int(EngineError::NoError));
    ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(start); }, 30000));

    {
        SCOPED_TRACE("scripted moves, reports frozen 80 % along the first");
        DeviceDelegat *f = m.rig.facade();
        testutil::HoldGate frozen(m.driver()->positionReportHoldPoint(),
                                  [f] { return f->getAxisRefPosition(0) <= 366.2986; });
        m.mdi(QStringLiteral("G21 G90 G1 X363.4650441 Y13.2726146 Z-381.9985856 F3000"), 2);
        ASSERT_TRUE(frozen.waitHeld(60000));
        ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(first); }, 30000));
        ASSERT_TRUE(m.answered(2));
        EXPECT_EQ(m.answers.value(2), int(EngineError::NoError));
        EXPECT_TRUE(m.rig.rec.warnings.join(QStringLiteral(" | "))
                            .contains(QLatin1String("has not reached the end of the motion")))
                << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(m.rig.waitState(Idle));
        const Vector6 at = m.rig.simulatedPosition();
        sent.take();
        m.mdi(QStringLiteral("G21 G90 G1 X380.6078930 Y15.4644487 Z-369.8479963 F3000"), 3);
        // Longer than fresh reports must stand still: nothing goes out from the frozen one.
        QTest::qWait(1200);
        EXPECT_TRUE(sent.take().empty());
        EXPECT_FALSE(m.answers.contains(3));
        frozen.release();
        ASSERT_TRUE(m.answered(3));
        EXPECT_EQ(m.answers.value(3), int(EngineError::NoError));
        expectStartsWhereTheControllerStands(sent.take(), at);
    }
    {
        SCOPED_TRACE("E-stop during a move");
        ASSERT_TRUE(m.rig.waitState(Idle));
        const Vector6 from = m.rig.simulatedPosition();
        m.mdi(QStringLiteral("G21 G90 G1 X300 F3000"), 4);
        ASSERT_TRUE(
                testutil::waitUntil([&] { return m.rig.simulatedPosition().value(0) < from.value(0) - 10.0; }, 30000));
        Q_EMIT m.rig.engine->setEstopState_SIG(true);
        ASSERT_TRUE(m.rig.waitState(EStop));
        ASSERT_TRUE(m.answered(4));
        EXPECT_EQ(m.answers.value(4), int(EngineError::FunctionStopped));
        Vector6 at;
        ASSERT_TRUE(m.standing(at));
        EXPECT_GT(at.value(0), 300.5);
        ASSERT_TRUE(testutil::waitUntil([&] { return int(m.rig.facade()->getCtrlState()) != 3; }, 30000));
        ASSERT_EQ(m.rig.enable(), int(EngineError::NoError));
        sent.take();
        m.mdi(QStringLiteral("G21 G90 G1 Y40 F3000"), 5);
        ASSERT_TRUE(m.answered(5));
        EXPECT_EQ(m.answers.value(5), int(EngineError::NoError));
        expectStartsWhereTheControllerStands(sent.take(), at);
    }
    {
        SCOPED_TRACE("reports frozen for good after an E-stop");
        ASSERT_TRUE(m.rig.waitState(Idle));
        Q_EMIT m.rig.engine->setEstopState_SIG(true);
        ASSERT_TRUE(m.rig.waitState(EStop));
        ASSERT_TRUE(testutil::waitUntil([&] { return int(m.rig.facade()->getCtrlState()) != 3; }, 30000));
        ASSERT_EQ(m.rig.enable(), int(EngineError::NoError));
        testutil::HoldGate frozen(m.driver()->positionReportHoldPoint());
        ASSERT_TRUE(frozen.waitHeld(30000));
        const int warnings = m.rig.rec.warnings.size();
        sent.take();
        m.mdi(QStringLiteral("G21 G90 G1 Y0 F3000"), 6);
        ASSERT_TRUE(m.answered(6));
        EXPECT_EQ(m.answers.value(6), int(EngineError::FunctionStopped));
        const auto told = [&] {
            return m.rig.rec.warnings.mid(warnings).join(QStringLiteral(" | "));
        };
        EXPECT_TRUE(testutil::waitUntil(
                [&] {
                    return told().contains(QLatin1String(
                            "The move was not started: no position report has come from the controller for 5 s"));
                },
                30000))
                << told().toStdString();
        EXPECT_TRUE(sent.take().empty());
        frozen.release();
        EXPECT_TRUE(m.rig.waitState(Idle));
    }
}

// The end of a program, the engine's Idle, comes only once the reports have its last point: the
// device model's reports freeze just short of the end while the rest of the program goes out and
// the controller reaches the end; ticks go by with the run over, the engine stays in Trajectory.
// Once the reports come again it turns Idle, and at that moment the store's position is the end.
TEST(MotionEnd, IdleComesOnlyOnceTheReportHasTheProgramsLastPoint)
{
    MotionRig m;
    ASSERT_TRUE(m.ready());
    ASSERT_TRUE(m.rig.load("G21 G90\nG1 X2 Y1 F300\nG1 X3 Y-1 Z0.5\n"));
    const Vector6 end(3.0, -1.0, 0.5, 0, 0, 0);
    TrajectoryManager *manager = m.rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    Params *params = m.rig.engine->getParams();
    QMutex mutex;
    bool idleSeen = false;
    Vector6 atIdle;
    QObject receiver;
    QObject::connect(
            m.rig.engine.get(), &Engine::stateChanged_SIG, &receiver,
            [&](EngineState s) {
                QMutexLocker lock(&mutex);
                if (s == Idle && !idleSeen) {
                    idleSeen = true;
                    atIdle = params->getRefPosition();
                }
            },
            Qt::DirectConnection);
    std::atomic<int> ticks{0};
    manager->tickHoldPoint().set([&ticks] { ++ticks; });
    DeviceDelegat *f = m.rig.facade();
    {
        testutil::HoldGate frozen(m.driver()->positionReportHoldPoint(),
                                  [f] { return f->getAxisRefPosition(0) >= 2.8; });
        Q_EMIT m.rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(frozen.waitHeld(60000));
        ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(end); }, 30000));
        ASSERT_TRUE(testutil::waitUntil([&] { return !manager->planner()->isRunning(); }, 30000));
        const int seen = ticks.load();
        ASSERT_TRUE(testutil::waitUntil([&] { return ticks.load() >= seen + 3; }, 30000));
        EXPECT_EQ(m.rig.engine->getState(), Trajectory);
        QMutexLocker lock(&mutex);
        EXPECT_FALSE(idleSeen);
    }
    ASSERT_TRUE(m.rig.waitState(Idle, 30000));
    manager->tickHoldPoint().clear();
    QMutexLocker lock(&mutex);
    ASSERT_TRUE(idleSeen);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(atIdle.value(k), end.value(k), 2e-5) << "axis " << k;
}

// The program of the operator's report (the dwell is line 2, counting from 0), with a shorter
// dwell and without its M30 (a macro call this engine has no script for). A run started from the dwell's line dwells: the notice of the run's start reaches the
// manager's thread (this one, which takes no events meanwhile) only after the first tick has begun
// the dwell, and the dwell goes on. A stop during the dwell makes line 3 current although the
// manager's thread takes the stop's notices only after the engine is Idle again; the start after
// it runs from line 3.
TEST(MotionDwell, StopAndStartFromTheLineWhateverTheNoticesOrder)
{
    MotionRig m;
    ASSERT_TRUE(m.ready());
    ASSERT_TRUE(m.rig.load("G21 G90\nG1 F600 X1\nG4 P3000\nG1 X2\n"));
    TrajectoryManager *manager = m.rig.engine->getTrajectoryManager();
    ASSERT_TRUE(manager);
    const auto takeNoEventsUntil = [](const std::function<bool()> &condition) {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < 60000)
            QThread::msleep(2);
        return condition();
    };
    {
        SCOPED_TRACE("a run from the dwell's line, its start told late");
        Q_EMIT m.rig.engine->setGCodeLineNr_SIG(2, 0);
        ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.engine->getGCodeLineNr() == 2; }, 30000));
        QElapsedTimer run;
        run.start();
        Q_EMIT m.rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(takeNoEventsUntil([&] { return manager->isDwellRunning(); }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(manager->isDwellRunning());
        EXPECT_EQ(m.rig.engine->getGCodeLineNr(), 2);
        EXPECT_TRUE(m.rig.standsAt(Vector6(), 1e-9));
        // The move after the dwell comes only after the dwell's whole time.
        ASSERT_TRUE(testutil::waitUntil([&] { return !m.rig.standsAt(Vector6(), 1e-6); }, 30000));
        EXPECT_GE(run.elapsed(), 3000);
        ASSERT_TRUE(m.rig.waitState(Idle, 30000));
        EXPECT_TRUE(m.rig.standsAt(Vector6(2, 0, 0, 0, 0, 0)));
    }
    {
        SCOPED_TRACE("a stop during the dwell, its notices taken late");
        ASSERT_TRUE(m.rig.rewind());
        Q_EMIT m.rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(testutil::waitUntil([&] { return manager->isDwellRunning(); }, 60000));
        // The dwell begins as the manager plans its first standing point, while the controller may
        // still be working through the approach to X1 that fills its buffer.
        ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(1, 0, 0, 0, 0, 0)); }, 30000));
        ASSERT_TRUE(manager->isDwellRunning());
        QMetaObject::invokeMethod(m.rig.engine.get(), &Engine::stopTrajFromGUI_SLOT, Qt::QueuedConnection);
        ASSERT_TRUE(takeNoEventsUntil([&] { return m.rig.engine->getState() == Idle && !manager->isDwellRunning(); }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(m.rig.waitState(Idle));
        EXPECT_EQ(m.rig.engine->getGCodeLineNr(), 3);
        // Nothing moves the line again afterwards (a dwell ended twice would skip the move).
        QTest::qWait(3500);
        EXPECT_EQ(m.rig.engine->getGCodeLineNr(), 3);
        Q_EMIT m.rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(m.rig.waitState(Trajectory));
        ASSERT_TRUE(m.rig.waitState(Idle, 30000));
        EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(2, 0, 0, 0, 0, 0)); }, 30000));
    }
}
