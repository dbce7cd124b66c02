// A G-code program from the real interpreter through the trajectory manager, its planner loop
// and the points maker into the program's device model, connected to the controller simulator
// on loopback: the simulated axes end at the program's end position, a hold brings them to rest
// and a release completes the program, a stop ends the run with no point sent after it, and the
// points sent stay within the axis limits.
#include "device/pointsmakerwiring.h"
#include "executiontestutil.h"
#include "interpreter/interpreter.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "simulator/simdevicerig.h"
#include "support/testutil.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using exectest::FakeEngine;
using simtest::SimDeviceRig;
using simtest::SimTrajCounters;
using testutil::waitUntil;

namespace {

constexpr int kAxes = 3;
// No axis moves farther between two points than its velocity limit allows in 0.5 ms (with room).
constexpr double kLargestStep = 50.0 * 0.0005 * 1.5;

// The engine's side around the trajectory manager: its store on the device model's facade, the
// program lists the interpreter fills, the points maker wired to the device model as the engine
// wires it, and the manager.
class ProgramRig
{
public:
    ProgramRig()
    {
        registerInterpreterMetaTypes();
        params.setDeviceDelegat(device.facade);
        params.setNativeUnits(UNITS_MM, false);
        params.setParam(4006, 21);
        params.setParam(4003, 90);
        params.setParam(4002, 17);
        params.setRefPosition(Vector6());
        params.setFeedrate(0);
        params.setPrecision(0.05);
        maker.setEngine_SLOT();
        wiredMaker = connectPointsMakerToDevice(device.device.get(), &maker);
        interpreter = std::make_unique<Interpreter>(&params, &program, &motion, &lineIndex);
        manager = std::make_unique<TrajectoryManager>(&params, false, &program, nullptr, nullptr, maker.getQueue(),
                                                      &lineIndex, nullptr);
        for (int i = 0; i < 6; ++i) {
            manager->setAxisVelocityLimit(i, 50.0);
            manager->setAxisAccelLimit(i, 500.0);
            manager->setAxisJerkLimit(i, 5000.0);
        }
        manager->setSettleDelay(0);
        // Every point the maker hands to the device model, seen as it is handed over (on the
        // link's thread, before the list travels on).
        QObject::connect(
                device.facade, &DeviceDelegat::executePoints_SIG, &maker,
                [this](QList<AxesTrajPoint> *points) {
                    QMutexLocker lock(&m_sentMutex);
                    for (const AxesTrajPoint &p : qAsConst(*points))
                        m_sent.push_back(p);
                },
                Qt::DirectConnection);
    }
    ~ProgramRig()
    {
        if (manager)
            manager->planner()->requestStop();
        manager.reset();
        device.shutDown();
    }

    void connect()
    {
        ASSERT_TRUE(device.sim.isRunning());
        ASSERT_TRUE(wiredMaker);
        ASSERT_EQ(device.connect(), crOk);
        ASSERT_TRUE(device.configure(kAxes));
        ASSERT_TRUE(device.enable());
        // The maker learnt the controller's buffer size from the first report.
        int capacity = 0;
        device.sim.inSimulatorThread([&] { capacity = device.sim.device()->getExternalTrajCtrl()->getFreePlaces(); });
        ASSERT_TRUE(waitUntil([&] { return maker.getBufferSize() == capacity; }, 30000))
                << maker.getBufferSize() << " != " << capacity;
    }

    // Loads the program through the interpreter, as the engine does (on a pool thread while
    // this thread keeps its events going).
    void load(const QStringList &lines)
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("program.nc"));
        testutil::writeFile(path, lines.join(QLatin1Char('\n')).toUtf8());
        QFuture<bool> f = QtConcurrent::run([this, path] { return interpreter->loadFile(path); });
        waitUntil([&] { return f.isFinished(); }, 60000);
        f.waitForFinished();
        QCoreApplication::processEvents();
        ASSERT_TRUE(f.result());
        ASSERT_FALSE(program.isEmpty());
    }

    void run()
    {
        engine.state.store(Trajectory);
        engine.setData(UpdateEngineData{Trajectory, false, false, 100.0, false, 100.0});
        manager->start();
    }

    Vector6 programEnd() const { return program.last()->getEndPos(); }

    bool standsAt(const Vector6 &target, SimTrajCounters *last = nullptr)
    {
        const SimTrajCounters c = device.counters();
        if (last)
            *last = c;
        for (int axis = 0; axis < kAxes; ++axis) {
            if (std::fabs(c.position[axis] - target.value(axis)) > 1e-4)
                return false;
        }
        return true;
    }

    // Holds, as the engine's pause does: the speed regulator to its floor.
    void hold(bool on)
    {
        engine.held.store(on);
        manager->setSpeedRegulator_SLOT(on ? 0.0 : 1.0);
    }

    std::vector<AxesTrajPoint> sent()
    {
        QMutexLocker lock(&m_sentMutex);
        return m_sent;
    }
    // The largest move of an axis from one handed-over point to the next, from point `from` on.
    double largestStep(size_t from = 0)
    {
        const std::vector<AxesTrajPoint> points = sent();
        double largest = 0.0;
        for (size_t i = from + 1; i < points.size(); ++i) {
            for (int axis = 0; axis < kAxes; ++axis) {
                const double step = std::fabs(points[i].pos[axis] - points[i - 1].pos[axis]);
                if (!(step <= largest))
                    largest = step;
            }
        }
        return largest;
    }

    SimDeviceRig device;
    Params params;
    FakeEngine engine{&params, device.facade};
    TrajectoryPointsMaker maker;
    bool wiredMaker = false;
    QTemporaryDir dir;
    PathSegmentList program;
    PathSegmentList motion;
    QList<int> lineIndex;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<TrajectoryManager> manager;

private:
    QMutex m_sentMutex;
    std::vector<AxesTrajPoint> m_sent;
};

QString text(const SimTrajCounters &c)
{
    return QStringLiteral("%1, %2, %3").arg(c.position[0]).arg(c.position[1]).arg(c.position[2]);
}

} // namespace

TEST(ProgramOnSimulator, RunsToTheLastPointAndTheSimulatedAxesEndAtTheProgramsEnd)
{
    ProgramRig r;
    ASSERT_NO_FATAL_FAILURE(r.connect());
    ASSERT_NO_FATAL_FAILURE(
            r.load({QStringLiteral("G0 X5 Y2 Z1"), QStringLiteral("G1 X10 Y-3 F1200"),
                    QStringLiteral("G2 X14 Y1 I0 J4"), QStringLiteral("G1 Z-1"), QStringLiteral("G0 X3 Y4 Z2")}));
    const Vector6 end = r.programEnd();
    EXPECT_NEAR(end.value(0), 3.0, 1e-9);
    EXPECT_NEAR(end.value(1), 4.0, 1e-9);
    EXPECT_NEAR(end.value(2), 2.0, 1e-9);
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 60000));
    EXPECT_EQ(r.manager->getCurPathSn(), r.program.size());
    SimTrajCounters c;
    EXPECT_TRUE(waitUntil([&] { return r.standsAt(end, &c); }, 30000)) << "simulated axes at " << qPrintable(text(c));
    // Everything the maker handed over was executed: no point dropped, nothing left behind.
    EXPECT_TRUE(waitUntil([&] { return r.maker.isBufferIdle(); }, 30000));
    c = r.device.counters();
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_EQ(c.consumed, c.accepted);
    EXPECT_GT(c.accepted, 1000u);
    EXPECT_EQ(r.maker.getQueue().count(), 0);
    EXPECT_EQ(r.maker.pendingCount(), 0);
    EXPECT_TRUE(r.engine.stops().isEmpty());
    EXPECT_TRUE(r.engine.warningList().isEmpty()) << qPrintable(r.engine.warningList().join('|'));
    EXPECT_EQ(r.device.linkLost.load(), 0);
    EXPECT_LT(r.largestStep(), kLargestStep);
}

TEST(ProgramOnSimulator, HoldBringsTheAxesToRestAndReleaseCompletesTheProgram)
{
    ProgramRig r;
    ASSERT_NO_FATAL_FAILURE(r.connect());
    ASSERT_NO_FATAL_FAILURE(r.load({QStringLiteral("G1 X40 Y10 F1200"), QStringLiteral("G1 X0 Y20")}));
    const Vector6 end = r.programEnd();
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.device.simPosition(0) > 3.0; }, 30000));
    r.hold(true);
    // At rest within the deceleration, short of the end, and staying there while the link polls.
    // The rest is the planner's own: its newest point stands still, and the simulated axis has
    // reached it (a slow machine can leave the axis waiting for points mid-deceleration too).
    double held = 0.0;
    ASSERT_TRUE(waitUntil(
            [&] {
                const QueuedTrajPoint last = r.maker.getQueue().getLastPut();
                const double before = r.device.simPosition(0);
                QThread::msleep(100);
                held = r.device.simPosition(0);
                return std::fabs(last.vel.value(0)) < 1e-6 && std::fabs(held - before) < 1e-9
                       && std::fabs(held - last.pos.value(0)) < 1e-9;
            },
            30000));
    const int polls = r.device.dataUpdates.load();
    QThread::msleep(500);
    EXPECT_GT(r.device.dataUpdates.load(), polls);
    EXPECT_NEAR(r.device.simPosition(0), held, 1e-9);
    EXPECT_LT(held, 35.0);
    EXPECT_EQ(r.engine.pathFinished.load(), 0);
    r.hold(false);
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 60000));
    SimTrajCounters c;
    EXPECT_TRUE(waitUntil([&] { return r.standsAt(end, &c); }, 30000)) << "simulated axes at " << qPrintable(text(c));
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_TRUE(r.engine.stops().isEmpty());
    EXPECT_EQ(r.device.linkLost.load(), 0);
    EXPECT_LT(r.largestStep(), kLargestStep);
}

TEST(ProgramOnSimulator, StopMidProgramSendsNoPointAfterIt)
{
    struct Case
    {
        const char *what;
        bool pauseFirst; // the engine's stop: hold, wait for the stream at rest, stop
    };
    for (const Case &k : {Case{"stop after a hold", true}, Case{"stop while moving", false}}) {
        SCOPED_TRACE(k.what);
        ProgramRig r;
        ASSERT_NO_FATAL_FAILURE(r.connect());
        ASSERT_NO_FATAL_FAILURE(r.load({QStringLiteral("G1 X60 F1200"), QStringLiteral("G1 Y30")}));
        r.run();
        ASSERT_TRUE(waitUntil([&] { return r.device.simPosition(0) > 3.0; }, 30000));
        if (k.pauseFirst) {
            r.hold(true);
            ASSERT_TRUE(waitUntil([&] { return r.maker.isMotionAtRest(r.manager->planner()->isRunning()); }, 30000));
        }
        ASSERT_TRUE(r.manager->stop(StopActSource(ActSource(ActSourceType::none, 0), ActSource(ActSourceType::none, 0),
                                                  ActStopReason::stopExecuteGCode)));
        EXPECT_FALSE(r.manager->planner()->isRunning());
        // What the maker has handed over and the simulator accepted when the stop returns is all
        // there ever is.
        const size_t handed = r.sent().size();
        const SimTrajCounters stopped = r.device.counters();
        QThread::msleep(1000);
        SimTrajCounters c = r.device.counters();
        EXPECT_EQ(r.sent().size(), handed);
        EXPECT_EQ(c.accepted, stopped.accepted);
        EXPECT_EQ(c.dropped, 0u);
        EXPECT_TRUE(waitUntil([&] { return r.device.counters().queued == 0; }, 30000));
        c = r.device.counters();
        const double at = c.position[0];
        QThread::msleep(300);
        EXPECT_NEAR(r.device.simPosition(0), at, 1e-9);
        EXPECT_LT(at, 59.0);
        EXPECT_NEAR(c.position[1], 0.0, 1e-9);
        EXPECT_EQ(r.engine.pathFinished.load(), 0);
        EXPECT_EQ(r.device.linkLost.load(), 0);
        EXPECT_LT(r.largestStep(), kLargestStep);
    }
}

TEST(ProgramOnSimulator, RunCutByADisconnectLeavesNothingForTheNextConnection)
{
    ProgramRig r;
    ASSERT_NO_FATAL_FAILURE(r.connect());
    ASSERT_NO_FATAL_FAILURE(r.load({QStringLiteral("G1 X60 F1200"), QStringLiteral("G1 Y30")}));
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.device.simPosition(0) > 3.0; }, 30000));
    // The link goes away mid-run; the engine stops the run (as on any lost connection).
    ASSERT_TRUE(r.device.disconnect());
    ASSERT_TRUE(r.manager->stop(StopActSource(ActSource(ActSourceType::none, 0), ActSource(ActSourceType::none, 0),
                                              ActStopReason::engineStateChangedToEstop)));
    r.engine.state.store(EStop);
    ASSERT_TRUE(waitUntil([&] { return r.device.counters().queued == 0; }, 30000));
    const SimTrajCounters cut = r.device.counters();
    const size_t handed = r.sent().size();
    ASSERT_GT(handed, 0u);
    const AxesTrajPoint lastHanded = r.sent().back();

    // A new connection and a new program from where the axes stand: the controller gets the
    // new program's points only, and no point of the cut run.
    ASSERT_NO_FATAL_FAILURE(r.connect());
    const SimTrajCounters reconnected = r.device.counters();
    EXPECT_EQ(r.sent().size(), handed);
    const Vector6 at(cut.position[0], cut.position[1], cut.position[2], 0, 0, 0);
    r.params.setRefPosition(at);
    r.manager->resetStopState();
    ASSERT_NO_FATAL_FAILURE(r.load({QStringLiteral("G1 X%1 Y5 F1200").arg(cut.position[0] + 5.0)}));
    r.engine.pathFinished.store(0);
    r.manager->setGCodeLineNr(0);
    r.run();
    ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 30000));
    const Vector6 end = r.programEnd();
    SimTrajCounters c;
    EXPECT_TRUE(waitUntil([&] { return r.standsAt(end, &c); }, 30000)) << "simulated axes at " << qPrintable(text(c));
    const std::vector<AxesTrajPoint> points = r.sent();
    ASSERT_GT(points.size(), handed);
    // The first point of the new connection starts where the axes stood, not where the cut
    // run would have gone on.
    EXPECT_NEAR(points[handed].pos[0], at.value(0), kLargestStep)
            << "the cut run's last point handed over was at " << lastHanded.pos[0];
    EXPECT_EQ(c.accepted - reconnected.accepted, quint64(points.size() - handed));
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_LT(r.largestStep(handed), kLargestStep);
}

// Lines first..last (counted from 1) of a program file of the test data, entered by a rapid to
// where the line before them ends, so that a part of a long program runs on its own.
QStringList dataWindow(const char *name, int first, int last)
{
    QFile file(QStringLiteral(KESTRIN_TRAJECTORY_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    double x = 0.0;
    double y = 0.0;
    const QRegularExpression word(QStringLiteral("([XY])(-?[0-9.]+)"));
    for (int n = 0; n < first - 1 && n < all.size(); ++n) {
        QRegularExpressionMatchIterator it = word.globalMatch(all.at(n));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            (m.captured(1) == QLatin1String("X") ? x : y) = m.captured(2).toDouble();
        }
    }
    QStringList lines = {QStringLiteral("G21 G90 G17 G64 P0.02"),
                         QStringLiteral("G0 X%1 Y%2 Z0").arg(x, 0, 'f', 6).arg(y, 0, 'f', 6), QStringLiteral("F1200")};
    for (int n = first - 1; n < last && n < all.size(); ++n)
        lines.append(all.at(n));
    return lines;
}

// Every point the maker hands to the link, the last point of each stop included, differentiated
// on the 0.5 ms grid from the position the machine stood at, stays within each axis's velocity,
// acceleration and jerk.
TEST(ProgramOnSimulator, PointsTheLinkSendsStayWithinTheAxisLimits)
{
    const double vMax[3] = {100.0, 80.0, 40.0};
    const double aMax[3] = {1000.0, 800.0, 400.0};
    const double jMax[3] = {10000.0, 8000.0, 4000.0};
    // Half circles joined tangentially with the curvature turning over at every joint, a tangent
    // line out of the last one, and a rapid back.
    QStringList halfCircles = {QStringLiteral("G21 G90 G17 F1200"), QStringLiteral("G0 X0 Y0 Z0")};
    for (int i = 0; i < 24; ++i)
        halfCircles.append(QStringLiteral("%1 X%2 Y0 I0.5 J0").arg(i % 2 == 0 ? "G2" : "G3").arg(i + 1));
    halfCircles.append(QStringLiteral("G1 X24 Y3"));
    halfCircles.append(QStringLiteral("G0 X0 Y0 Z1"));
    // Parts of two programs of short arcs in the real-time run on the simulator: the exact stops
    // around line 248 of the first once ended with a jump, the arc joints around lines 271-272 of
    // the second once had single displaced samples.
    const struct
    {
        const char *name;
        QStringList lines;
    } programs[] = {
            {"half circles", halfCircles},
            {"arcs 260", dataWindow("arcs260_stopjump.nc", 232, 263)},
            {"arcs 300", dataWindow("arcs300_glitch.nc", 258, 290)},
    };
    for (const auto &program : programs) {
        SCOPED_TRACE(program.name);
        ASSERT_GT(program.lines.size(), 20);
        ProgramRig r;
        for (int i = 0; i < kAxes; ++i) {
            r.manager->setAxisVelocityLimit(i, vMax[i]);
            r.manager->setAxisAccelLimit(i, aMax[i]);
            r.manager->setAxisJerkLimit(i, jMax[i]);
        }
        ASSERT_NO_FATAL_FAILURE(r.connect());
        ASSERT_NO_FATAL_FAILURE(r.load(program.lines));
        r.run();
        ASSERT_TRUE(waitUntil([&] { return r.engine.pathFinished.load() > 0; }, 120000));
        ASSERT_TRUE(waitUntil([&] { return r.maker.isBufferIdle(); }, 30000));
        ASSERT_TRUE(r.standsAt(r.programEnd()));
        const std::vector<AxesTrajPoint> sent = r.sent();
        ASSERT_GT(sent.size(), 1000u);
        const double dt = 0.0005;
        std::vector<std::array<double, kAxes>> p(3, std::array<double, kAxes>{}); // at rest at the origin
        for (const AxesTrajPoint &a : sent)
            p.push_back({a.pos[0], a.pos[1], a.pos[2]});
        QStringList faults;
        double peak[3] = {};
        for (size_t k = 3; k < p.size(); ++k) {
            for (int i = 0; i < kAxes; ++i) {
                const double v = (p[k][i] - p[k - 1][i]) / dt;
                const double a = (p[k][i] - 2.0 * p[k - 1][i] + p[k - 2][i]) / (dt * dt);
                const double j = (p[k][i] - 3.0 * p[k - 1][i] + 3.0 * p[k - 2][i] - p[k - 3][i]) / (dt * dt * dt);
                const double ratio[3] = {std::fabs(v) / vMax[i], std::fabs(a) / aMax[i], std::fabs(j) / jMax[i]};
                for (int d = 0; d < 3; ++d) {
                    peak[d] = std::max(peak[d], ratio[d]);
                    // A hair above the limit is the differences' rounding: a noise floor of 0.1 % of the limit.
                    if (ratio[d] > 1.001 + 1e-6 && faults.size() < 10)
                        faults.append(QStringLiteral("derivative %1 of axis %2 at %3x its limit, point %4 (line %5)")
                                              .arg(d + 1)
                                              .arg(i)
                                              .arg(ratio[d])
                                              .arg(k - 3)
                                              .arg(sent.at(k - 3).line));
                }
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        std::printf("%s: %zu points sent; peak velocity %.4f, acceleration %.4f, jerk %.4f of the limits\n",
                    program.name, sent.size(), peak[0], peak[1], peak[2]);
        EXPECT_EQ(r.device.counters().dropped, 0u);
    }
}
