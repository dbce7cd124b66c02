// Property test of the whole execution road: generated programs run through the feeder thread,
// the planner loop, the segment executor and the points maker into a stand-in for the controller
// link. The point stream the link receives is exactly the stream the executor produced (every
// point once, in order), its finite-difference velocity, acceleration and jerk stay within each
// axis's limits over every window, across every joint and up to the last point of each exact
// stop, and it ends at the program's end position.
#include "executiontestutil.h"
#include "interpreter/interpreter.h"
#include "params/paramnumbers.h"
#include "plannertestutil.h"
#include "support/testutil.h"
#include "trajectory/pathsection.h"
#include "trajectory/segmentsreader.h"
#include "trajectory/segqueue.h"
#include "trajectory/trajectoryplanner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

using namespace plannertest;
using exectest::CapturingLink;
using exectest::FakeEngine;
using exectest::LimitsDevice;

namespace {

// Keeps a copy of every point the executor puts and hands it on to the points maker's queue.
class RecordingQueue : public TrajPointsQueue
{
public:
    explicit RecordingQueue(TrajPointsQueue &target) : m_target(target) { }
    bool put(const QueuedTrajPoint &point) override
    {
        if (!m_target.put(point))
            return false;
        points.push_back(point);
        return true;
    }
    std::vector<QueuedTrajPoint> points; // planner thread only

private:
    TrajPointsQueue &m_target;
};

// How close the stream comes to a point it must reach exactly: the link carries doubles.
constexpr double kExactOnLink = 1e-9;

struct ExecutionCase
{
    const char *name;
    Program (*make)(int, quint32);
    int size;
    double feed;
    double precision;
    quint32 seeds[3];
    // A G-code program loaded through the interpreter instead (make is then unused).
    QStringList (*text)(int, quint32) = nullptr;
};

// The program's end position: every move starts where the path of the move before it ended. An
// arc whose programmed end (six decimals) is not exactly on its circle ends up to a few 1e-6 away
// from it; the largest such gap is returned too.
Vector6 programEnd(Params &params, const Program &program, double &worstGap)
{
    Vector6 pos;
    worstGap = 0.0;
    for (const auto &s : program.list) {
        PathSegment seg(*s);
        seg.build(pos, &params);
        seg.updateSMax();
        const Vector6 pathEnd = seg.Path6(seg.getLen(), 0);
        for (int i = 0; i < 6; ++i)
            worstGap = std::max(worstGap, std::fabs(pathEnd.value(i) - seg.getEndPos().value(i)));
        pos = pathEnd;
    }
    return pos;
}

// The axes a run is checked against.
struct LinkAxes
{
    double v[6];
    double a[6];
    double j[6];
};

// Axes of different strength, as on a machine: Z the weakest, the rotary axes like X.
constexpr LinkAxes kMachineAxes = {{100.0, 80.0, 40.0, 100.0, 100.0, 100.0},
                                   {1000.0, 800.0, 400.0, 1000.0, 1000.0, 1000.0},
                                   {10000.0, 8000.0, 4000.0, 10000.0, 10000.0, 10000.0}};

// One run through the planner to the link.
struct LinkRun
{
    QString what;
    const ExecutionCase *c = nullptr;
    quint32 seed = 0;
    QStringList text;      // a program file's lines (instead of the case's program)
    Vector6 start;         // where the machine stands when the run starts
    bool endGiven = false; // the run's end is `end` (else the program's own), within endTolerance
    Vector6 end;
    double endTolerance = kExactOnLink;
    LinkAxes limits = kMachineAxes;
    double feed = 1200.0;
    double precision = 0.02;
    // The modal state the words before the first move leave, which the trajectory manager puts
    // into the store before it hands the moves to the planner: plane (17, 18, 19) and distance
    // mode (90, 91).
    int plane = 17;
    int distanceMode = 90;
    size_t minPoints = 101; // a run this short did not run
    bool quiet = false;
    // The segment feeder's thread is held once the link has had this many points (0: never) and
    // let go only once the planner waits for it: the feeder of a crowded machine that got no time.
    size_t holdFeederAfter = 0;
    int *lateFeederWaits = nullptr; // counts the planner's waits for the held feeder
};

void runOnLink(const LinkRun &run, std::vector<AxesTrajPoint> *sent = nullptr)
{
    const QString &what = run.what;
    const LinkAxes &lim = run.limits;
    const double *vMax = lim.v;
    const double *aMax = lim.a;
    const double *jMax = lim.j;
    LimitsDevice device;
    Params params;
    params.setDeviceDelegat(&device);
    params.setFeedrate(run.feed);
    params.setPrecision(run.precision);
    FakeEngine engine(&params, &device);
    engine.state.store(Trajectory);
    TrajectoryPointsMaker maker;
    maker.setEngine_SLOT();
    CapturingLink link(maker, device);
    RecordingQueue recording(maker.getQueue());

    Program program;
    int first = 0; // the run starts at the first move (the manager handles the words before it)
    double worstGap = 0.0;
    Vector6 end;
    QTemporaryDir dir;
    const bool fromText = !run.c || run.c->text;
    if (fromText) {
        // Loaded as the engine loads a file: every segment built, the interpreter's own modal
        // words included.
        params.setNativeUnits(UNITS_MM, false);
        params.setRefPosition(run.start); // where the machine stands while the program loads
        PathSegmentList motion;
        QList<int> lineIndex;
        Interpreter interpreter(&params, &program.list, &motion, &lineIndex);
        const QString path = dir.filePath(QStringLiteral("program.nc"));
        const QStringList lines = run.c ? run.c->text(run.c->size, run.seed) : run.text;
        testutil::writeFile(path, lines.join(QLatin1Char('\n')).toUtf8());
        ASSERT_TRUE(interpreter.loadFile(path)) << qPrintable(what);
        ASSERT_FALSE(program.list.isEmpty());
        end = program.list.last()->getEndPos();
        const auto isMove = [](int type) {
            return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED;
        };
        while (first < program.list.size() && !isMove(program.list.at(first)->getType()))
            ++first;
        // An arc's end is not recomputed here, and free arcs the loader's optimiser fits end
        // within its deviation of the programmed end.
        worstGap = std::max(1e-5, params.getPathOptXYZMaxDeviation());
    } else {
        program = run.c->make(run.c->size, run.seed);
        end = programEnd(params, program, worstGap);
    }
    if (run.endGiven) {
        end = run.end;
        worstGap = 0.0;
    }
    params.setParam(paramnr::plane, run.plane);
    params.setParam(paramnr::distanceMode, run.distanceMode);
    TrajectoryPlanner planner(&params, false, recording, nullptr);
    for (int i = 0; i < 6; ++i) {
        planner.setMaxVelocity(i, vMax[i]);
        planner.setMaxAcceleration(i, aMax[i]);
        planner.setMaxJerk(i, jMax[i]);
    }
    planner.setMinPolyAngle(2.1118483949);
    planner.setSegmentSource(&program.list);
    QStringList errors;
    QObject::connect(&planner, &TrajectoryPlanner::segBuildErr_SIG, [&](const QString &e) { errors.append(e); });

    std::atomic<bool> feederReleased{false};
    std::atomic<int> lateWaits{0};
    if (run.holdFeederAfter > 0) {
        SegQueue *feeder = planner.section()->reader()->queue();
        planner.section()->reader()->lateFeederHoldPoint().set([&] {
            ++lateWaits;
            feederReleased.store(true);
        });
        maker.getQueue().putHoldPoint().set([&, feeder, puts = size_t(0), posted = false]() mutable {
            if (posted || ++puts < run.holdFeederAfter)
                return;
            posted = true;
            // Queued into the feeder's thread: its refills wait behind it.
            QMetaObject::invokeMethod(
                    feeder,
                    [&] {
                        QDeadlineTimer bound(60000);
                        while (!feederReleased.load() && !bound.hasExpired())
                            QThread::msleep(1);
                    },
                    Qt::QueuedConnection);
        });
    }
    link.start();
    const Vector6 stopped = planner.pathExecute(first, run.start, false, false, false, TestNone, &params);
    feederReleased.store(true);
    maker.getQueue().putHoldPoint().clear();
    planner.section()->reader()->lateFeederHoldPoint().clear();
    if (run.lateFeederWaits)
        *run.lateFeederWaits = lateWaits.load();
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(what) << ": " << qPrintable(errors.join('\n')) << "\n"
                                  << qPrintable(run.text.join('\n'));
    // The fake link takes at most a buffer's worth per report; on a crowded machine its thread may
    // get little time, so the wait lasts while points keep arriving and fails only once nothing
    // has arrived for a long while.
    size_t seen = 0;
    bool arrived = false;
    do {
        seen = link.receivedCount();
        arrived = testutil::waitUntil(
                [&] { return link.receivedCount() >= recording.points.size() || link.receivedCount() > seen; }, 20000);
    } while (arrived && link.receivedCount() < recording.points.size());
    ASSERT_GE(link.receivedCount(), recording.points.size())
            << qPrintable(what) << " received " << link.receivedCount() << " of " << recording.points.size()
            << "; link reports " << link.reports.load() << ", points still queued " << maker.getQueue().count()
            << ", engine warnings: " << qPrintable(engine.warningList().join(QLatin1String("; ")));
    QThread::msleep(20); // nothing more may follow
    link.stop();
    const std::vector<AxesTrajPoint> got = link.received();

    // Every point once and in order.
    ASSERT_EQ(got.size(), recording.points.size()) << qPrintable(what);
    ASSERT_GE(got.size(), run.minPoints) << qPrintable(what);
    for (size_t k = 0; k < got.size(); ++k) {
        const QueuedTrajPoint &q = recording.points.at(k);
        bool same = got.at(k).line == q.line && got.at(k).segType == q.segType;
        for (int i = 0; i < 6; ++i)
            same = same && got.at(k).pos[i] == q.pos.value(i);
        ASSERT_TRUE(same) << qPrintable(what) << " point " << k;
    }

    // The stream ends where the program's path ends (a loaded file moves X, Y and Z only); an
    // end that is known ends the stream exactly, as far as the link's doubles tell.
    const double endTolerance = run.endGiven ? run.endTolerance : std::max(1e-6, worstGap);
    for (int i = 0; i < (fromText ? 3 : 6); ++i) {
        EXPECT_NEAR(got.back().pos[i], end.value(i), endTolerance) << qPrintable(what) << " axis " << i;
        EXPECT_NEAR(stopped.value(i), end.value(i), endTolerance) << qPrintable(what) << " axis " << i;
    }

    // Finite differences of the points as the link sends them, on the 0.5 ms grid, from rest at the
    // start; the exact final sample of a stop is one step after the sample before it, so it is
    // checked like every other point. Every window is checked, across every joint, and so are the
    // steps after the last point, where the axes stand.
    const double dt = SegmentsExecutor::kTimeStep;
    std::vector<std::array<double, 6>> p;
    std::array<double, 6> rest{};
    for (int i = 0; i < 6; ++i)
        rest[i] = run.start.value(i);
    p.assign(3, rest);
    for (const AxesTrajPoint &a : got) {
        std::array<double, 6> x{};
        for (int i = 0; i < 6; ++i)
            x[i] = a.pos[i];
        p.push_back(x);
    }
    for (int k = 0; k < 3; ++k)
        p.push_back(p.back());
    double peak[3] = {};
    int violations = 0;
    QStringList messages;
    const auto check = [&](double value, double limit, const char *kind, int axis, size_t k) {
        // The differences average the motion over up to three steps: a hair above the limit is
        // rounding, not a fault.
        if (std::fabs(value) > limit * 1.001 + 1e-6) {
            ++violations;
            if (getenv("EXEC_DIAG") && messages.size() < 4) {
                for (size_t m = k > 4 ? k - 4 : 0; m < std::min(k + 3, got.size()); ++m)
                    std::printf("  pt %zu line %d type %d x %.12f y %.12f\n", m, got.at(m).line, got.at(m).segType,
                                got.at(m).pos[0], got.at(m).pos[1]);
            }
            if (messages.size() < 10)
                messages.append(QStringLiteral("%1 %2 on axis %3 at point %4 (line %5)")
                                        .arg(QLatin1String(kind))
                                        .arg(value)
                                        .arg(axis)
                                        .arg(k)
                                        .arg(got.at(std::min(k, got.size() - 1)).line));
        }
    };
    for (size_t k = 3; k < p.size(); ++k) {
        for (int i = 0; i < 6; ++i) {
            const double v = (p[k][i] - p[k - 1][i]) / dt;
            const double a = (p[k][i] - 2.0 * p[k - 1][i] + p[k - 2][i]) / (dt * dt);
            const double j = (p[k][i] - 3.0 * p[k - 1][i] + 3.0 * p[k - 2][i] - p[k - 3][i]) / (dt * dt * dt);
            check(v, vMax[i], "velocity", i, k - 3);
            check(a, aMax[i], "acceleration", i, k - 3);
            check(j, jMax[i], "jerk", i, k - 3);
            peak[0] = std::max(peak[0], std::fabs(v) / vMax[i]);
            peak[1] = std::max(peak[1], std::fabs(a) / aMax[i]);
            peak[2] = std::max(peak[2], std::fabs(j) / jMax[i]);
        }
    }
    EXPECT_EQ(violations, 0) << qPrintable(what) << "\n" << qPrintable(messages.join('\n'));
    if (!run.quiet)
        std::printf("%-28s: %zu points, peak velocity %.4f, acceleration %.4f, jerk %.4f of the limits; "
                    "worst geometry gap %.2g\n",
                    qPrintable(what), got.size(), peak[0], peak[1], peak[2], worstGap);
    if (sent)
        *sent = got;
}

void runCase(const ExecutionCase &c, quint32 seed)
{
    LinkRun run;
    run.what = QStringLiteral("%1 seed %2").arg(QLatin1String(c.name)).arg(seed);
    run.c = &c;
    run.seed = seed;
    run.feed = c.feed;
    run.precision = c.precision;
    runOnLink(run);
}

// A feeder whose thread gets no time for a while leaves the planner an empty stock in the middle
// of the program: the run waits for it and goes on to the program's end, instead of ending there
// as if the program had ended.
TEST(ExecutionProperty, ALateSegmentFeederDoesNotEndTheRunEarly)
{
    const ExecutionCase c = {"surfacing, late feeder", &surfacing, 3000, 3000.0, 0.01, {8, 8, 8}};
    for (const size_t after : {size_t(200), size_t(40000)}) {
        LinkRun run;
        run.what = QStringLiteral("%1 after %2 points").arg(QLatin1String(c.name)).arg(after);
        run.c = &c;
        run.seed = 8;
        run.feed = c.feed;
        run.precision = c.precision;
        run.quiet = true;
        run.holdFeederAfter = after;
        int waits = 0;
        run.lateFeederWaits = &waits;
        runOnLink(run);
        EXPECT_GE(waits, 1) << qPrintable(run.what) << ": the planner never met the held feeder";
    }
}

// A line, a quarter circle of radius 1 joined tangentially at both ends, and a line: the curvature
// steps from 0 to 1 and back at tangent joints.
Program lineArcLine(int, quint32)
{
    Program p;
    p.add(QStringLiteral("G1 X0 Y0"));
    p.add(QStringLiteral("G1 X10 Y0"));
    p.add(QStringLiteral("G2 X11 Y-1 I0 J-1"));
    p.add(QStringLiteral("G1 X11 Y-10"));
    return p;
}

// Half circles of radius 0.5 along X, alternating above and below the axis: each joint is tangent
// and the curvature turns over.
Program halfCircles(int n, quint32 seed)
{
    Program p;
    p.add(QStringLiteral("G1 X0 Y0"));
    const double r = 0.5 + 0.25 * (seed % 3);
    for (int i = 0; i < n; ++i)
        p.add(QStringLiteral("%1 X%2 Y0 I%3 J0").arg(i % 2 == 0 ? "G2" : "G3").arg(num(2.0 * r * (i + 1)), num(r)));
    return p;
}

// Half circles of radius 0.5 along X as a program file, alternating above and below the axis.
QStringList arcsFile(int n, quint32)
{
    QStringList lines = {QStringLiteral("G21 G90 G17 F1200"), QStringLiteral("G0 X0 Y0 Z0")};
    for (int i = 0; i < n; ++i)
        lines.append(QStringLiteral("%1 X%2 Y0 I0.5 J0").arg(i % 2 == 0 ? "G2" : "G3").arg(double(i + 1), 0, 'f', 3));
    return lines;
}

// Rows of 0.2 mm steps over a wavy surface as a program file, 500 steps a row; the loader's path
// optimiser turns runs of them into free arcs.
QStringList surfacingFile(int n, quint32)
{
    QStringList lines = {QStringLiteral("G21 G90 G17 F3000"), QStringLiteral("G0 X0 Y0 Z5")};
    const int perRow = 500;
    for (int i = 2; i < n; ++i) {
        const int row = i / perRow;
        const int col = (row % 2 == 0) ? i % perRow : perRow - 1 - i % perRow;
        const double x = col * 0.2;
        const double y = row * 0.5;
        const double z = -1.0 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03);
        lines.append(QStringLiteral("G1 X%1 Y%2 Z%3").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3).arg(z, 0, 'f', 4));
    }
    return lines;
}

// A program file of the test data.
QStringList dataFile(const char *name)
{
    QFile file(QStringLiteral(KESTRIN_TRAJECTORY_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Short arcs meeting tangentially, at corners and at exact stops, with lines between them.
QStringList arcs260File(int, quint32)
{
    return dataFile("arcs260_stopjump.nc");
}

// Many small arcs whose joints are where single samples were once displaced.
QStringList arcs300File(int, quint32)
{
    return dataFile("arcs300_glitch.nc");
}

// A wandering chain of small arcs as a program file, written as a CAM system writes it: six
// decimals, centres relative to the start (so that the end is on the circle only to rounding),
// mostly tangent joints with the curvature changing, now and then a corner, a short line, a full
// reversal of the turning direction or an arc of a few micrometres.
QStringList randomArcsFile(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    const auto f6 = [](double v) {
        return QString::number(v, 'f', 6);
    };
    QStringList lines = {QStringLiteral("G21 G90 G17 G64 P0.02")};
    double x = 50.0 * rng.generateDouble();
    double y = 50.0 * rng.generateDouble();
    lines.append(QStringLiteral("G1 X%1 Y%2 Z0 F1200").arg(f6(x), f6(y)));
    double heading = 2.0 * kPi * rng.generateDouble();
    for (int i = 0; i < n; ++i) {
        const int kind = rng.bounded(20);
        if (kind == 0) {
            heading += (rng.generateDouble() - 0.5) * 1.5 * kPi; // a corner
        } else if (kind == 1) {
            const double l = 0.05 + 0.8 * rng.generateDouble();
            x += l * std::cos(heading);
            y += l * std::sin(heading);
            lines.append(QStringLiteral("G1 X%1 Y%2").arg(f6(x), f6(y)));
            continue;
        }
        const double r = kind == 2 ? 0.002 + 0.01 * rng.generateDouble() : 0.3 + 1.7 * rng.generateDouble();
        const double sweep = (10.0 + 170.0 * rng.generateDouble()) * kPi / 180.0;
        const bool ccw = rng.bounded(2) == 0;
        const double side = ccw ? 1.0 : -1.0;
        // The centre as written, and the end on the circle through the start around it.
        const double i0 = std::round(-side * r * std::sin(heading) * 1e6) / 1e6;
        const double j0 = std::round(side * r * std::cos(heading) * 1e6) / 1e6;
        const double cx = x + i0;
        const double cy = y + j0;
        const double a1 = std::atan2(y - cy, x - cx) + side * sweep;
        const double radius = std::hypot(i0, j0);
        const double ex = std::round((cx + radius * std::cos(a1)) * 1e6) / 1e6;
        const double ey = std::round((cy + radius * std::sin(a1)) * 1e6) / 1e6;
        lines.append(QStringLiteral("%1 X%2 Y%3 I%4 J%5")
                             .arg(ccw ? QStringLiteral("G3") : QStringLiteral("G2"), f6(ex), f6(ey), f6(i0), f6(j0)));
        x = ex;
        y = ey;
        heading = std::atan2(ey - cy, ex - cx) + side * kPi / 2.0;
    }
    return lines;
}

} // namespace

TEST(ExecutionProperty, GeneratedProgramsReachTheLinkWholeAndWithinTheAxisLimits)
{
    const ExecutionCase cases[] = {
            {"small arcs", &smallArcs, 60, 1200.0, 0.02, {1, 2, 3}},
            // Exact stops into arcs whose centres are settled in single precision.
            {"small arcs, fine", &smallArcs, 200, 3000.0, 0.002, {4, 5, 6}},
            {"surfacing", &surfacing, 150, 3000.0, 0.01, {1, 2, 3}},
            {"corners and rapids", &corners, 60, 2400.0, 0.05, {1, 2, 3}},
            {"line, arc, line", &lineArcLine, 0, 3000.0, 0.02, {1, 1, 1}},
            // No room to blend a joint: the curvature steps are run through at rest.
            {"line, arc, line, exact", &lineArcLine, 0, 3000.0, 0.0, {1, 1, 1}},
            {"half circles, exact", &halfCircles, 40, 1200.0, 0.0, {1, 1, 1}},
            {"half circles", &halfCircles, 300, 1200.0, 0.02, {1, 2, 3}},
            {"arcs file", nullptr, 300, 1200.0, 0.02, {1, 1, 1}, &arcsFile},
            {"surfacing file", nullptr, 3000, 3000.0, 0.01, {1, 1, 1}, &surfacingFile},
    };
    for (const ExecutionCase &c : cases) {
        for (int k = 0; k < 3; ++k) {
            if (k == 0 || c.seeds[k] != c.seeds[k - 1])
                runCase(c, c.seeds[k]);
        }
    }
}

// Programs of small arcs loaded from files as the operator loads them: every sample the link
// receives stays within the axis limits, the end of every exact stop included.
TEST(ExecutionProperty, SmallArcProgramsReachTheLinkWithinTheAxisLimits)
{
    const ExecutionCase cases[] = {
            {"arcs 260", nullptr, 0, 1200.0, 0.02, {1, 1, 1}, &arcs260File},
            {"arcs 300", nullptr, 0, 1200.0, 0.02, {1, 1, 1}, &arcs300File},
    };
    for (const ExecutionCase &c : cases)
        runCase(c, 1);
    // KESTRIN_ARC_SEEDS=N sweeps seeds 1..N (longer sweeps than the suite's few seconds).
    const int seeds
            = qEnvironmentVariableIsSet("KESTRIN_ARC_SEEDS") ? qEnvironmentVariableIntValue("KESTRIN_ARC_SEEDS") : 12;
    const ExecutionCase random = {"random arcs", nullptr, 150, 1200.0, 0.02, {1, 1, 1}, &randomArcsFile};
    for (int seed = 1; seed <= seeds; ++seed)
        runCase(random, static_cast<quint32>(seed));
}

// Long surfacing passes without the path optimiser, rows of 10 mm with a step-over between them:
// the planner's window starts inside runs of short moves where a plan from the window's start
// velocity may not fit its segment, and such a plan may never reach the link.
TEST(ExecutionProperty, LongSurfacingPassesReachTheLinkWithinTheAxisLimits)
{
    const ExecutionCase cases[] = {
            {"surfacing, long", &surfacing, 3000, 3000.0, 0.01, {7, 8, 9}},
            {"surfacing, long, fine", &surfacing, 3000, 3000.0, 0.001, {7, 8, 8}},
    };
    for (const ExecutionCase &c : cases) {
        for (int k = 0; k < 3; ++k) {
            if (k == 0 || c.seeds[k] != c.seeds[k - 1])
                runCase(c, c.seeds[k]);
        }
    }
}

namespace {

// A point of a program the stream must pass: within the path tolerance, or exactly where the path
// turns by more than a blend may (reversals among them) and at the program's end.
struct PathMark
{
    Vector6 point;
    bool exact = false;
    QString text;
};

// Distance from p to the polyline of the sent points (X, Y, Z).
double distanceToStream(const Vector6 &p, const std::vector<AxesTrajPoint> &points)
{
    double best = std::numeric_limits<double>::max();
    for (size_t k = 0; k < points.size(); ++k) {
        const AxesTrajPoint &b = points[k];
        const AxesTrajPoint &a = points[k > 0 ? k - 1 : 0];
        double ab2 = 0.0;
        double dot = 0.0;
        for (int i = 0; i < 3; ++i) {
            ab2 += (b.pos[i] - a.pos[i]) * (b.pos[i] - a.pos[i]);
            dot += (b.pos[i] - a.pos[i]) * (p.value(i) - a.pos[i]);
        }
        const double t = ab2 > 0.0 ? std::clamp(dot / ab2, 0.0, 1.0) : 0.0;
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = p.value(i) - (a.pos[i] + t * (b.pos[i] - a.pos[i]));
            d2 += d * d;
        }
        best = std::min(best, std::sqrt(d2));
    }
    return best;
}

// The nearest sent point to p.
double distanceToPoints(const Vector6 &p, const std::vector<AxesTrajPoint> &points)
{
    double best = std::numeric_limits<double>::max();
    for (const AxesTrajPoint &a : points) {
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i)
            d2 += (a.pos[i] - p.value(i)) * (a.pos[i] - p.value(i));
        best = std::min(best, std::sqrt(d2));
    }
    return best;
}

// Runs a program file from a start and checks every mark against the stream the link received.
// The arcs' centres are settled in single precision, so an arc may end up to its rounding (a few
// 1e-7 at tens of millimetres) off the point written: "exactly" is within that.
void runMarked(const QString &what, const QStringList &lines, const Vector6 &start, const QList<PathMark> &marks,
               double precision, const LinkAxes &limits, double *worstExact = nullptr, int plane = 17,
               bool incremental = false)
{
    constexpr double kArcRounding = 5e-6;
    LinkRun run;
    run.what = what;
    run.text = lines;
    run.start = start;
    run.limits = limits;
    run.precision = precision;
    run.plane = plane;
    run.distanceMode = incremental ? 91 : 90;
    run.quiet = true;
    run.endGiven = true;
    run.end = marks.last().point;
    run.endTolerance = kArcRounding;
    std::vector<AxesTrajPoint> got;
    runOnLink(run, &got);
    if (got.empty())
        return;
    for (const PathMark &m : marks) {
        if (m.exact) {
            const double d = distanceToPoints(m.point, got);
            if (worstExact)
                *worstExact = std::max(*worstExact, d);
            EXPECT_LE(d, kArcRounding) << qPrintable(what) << ": " << qPrintable(m.text) << " is not reached, "
                                       << qPrintable(lines.join(QLatin1Char('\n')));
        } else {
            EXPECT_LE(distanceToStream(m.point, got), precision * (1.0 + 1e-6) + kArcRounding)
                    << qPrintable(what) << ": " << qPrintable(m.text) << " is passed too far off";
        }
    }
}

// A program in one plane of lines and arcs joined by reversals (the path turns back on itself:
// line to line, line to arc, arc to arc on the same or another circle, arc to line), sharp corners,
// tangent joints and shallow corners, written as a CAM system writes it (absolute, or incremental
// so that the start's offset is carried to every point), with the points it must pass. `first`
// and `second` are the plane's axes in the order in which G3 turns counter-clockwise.
QStringList reversalProgram(int plane, quint32 seed, bool incremental, const Vector6 &start, QList<PathMark> *marks)
{
    QRandomGenerator rng(seed);
    const int first = plane == 17 ? 0 : plane == 18 ? 2 : 1;
    const int second = plane == 17 ? 1 : plane == 18 ? 0 : 2;
    const char *letters = "XYZ";
    const char *centres = "IJK";
    const auto f12 = [](double v) {
        return QString::number(v, 'f', 12);
    };
    // Written as text and read back, as the interpreter reads it.
    const auto written = [&](double v) {
        return f12(v).toDouble();
    };
    double pos[3] = {start.value(0), start.value(1), start.value(2)};
    QStringList lines = {QStringLiteral("G21 G%1 %2 F1200").arg(plane).arg(incremental ? "G91" : "G90")};
    // A move that writes the given axes: absolute values or increments.
    const auto move = [&](const QString &g, double u, double v, bool writeV, const QString &extra) {
        double target[3] = {pos[0], pos[1], pos[2]};
        QString text = g;
        const double du = written(u - pos[first]);
        const double dv = written(v - pos[second]);
        if (incremental) {
            target[first] = pos[first] + du;
            text += QStringLiteral(" %1%2").arg(QLatin1Char(letters[first])).arg(f12(du));
            if (writeV) {
                target[second] = pos[second] + dv;
                text += QStringLiteral(" %1%2").arg(QLatin1Char(letters[second])).arg(f12(dv));
            }
        } else {
            target[first] = written(u);
            text += QStringLiteral(" %1%2").arg(QLatin1Char(letters[first])).arg(f12(u));
            if (writeV) {
                target[second] = written(v);
                text += QStringLiteral(" %1%2").arg(QLatin1Char(letters[second])).arg(f12(v));
            }
        }
        lines.append(text + extra);
        for (int i = 0; i < 3; ++i)
            pos[i] = target[i];
    };
    const auto here = [&] {
        return Vector6(pos[0], pos[1], pos[2], 0.0, 0.0, 0.0);
    };
    // The first move writes one axis only: the others keep the start's offset into the first arc.
    const double lead = 3.0 + 4.0 * rng.generateDouble();
    move(QStringLiteral("G1"), pos[first] + lead, pos[second], false, QString());
    double heading = 0.0; // direction of travel in the plane, radians
    const int count = 8;
    QString previous = QStringLiteral("line");
    for (int k = 0; k < count; ++k) {
        const int joint = rng.bounded(10); // 0-3 reversal, 4-5 sharp corner, 6-9 tangent or shallow
        double turn = 0.0;
        if (joint < 4) {
            turn = kPi;
        } else if (joint < 6) {
            turn = (70.0 + 105.0 * rng.generateDouble()) * kPi / 180.0 * (rng.bounded(2) ? 1.0 : -1.0);
        } else if (joint < 8) {
            turn = (5.0 + 25.0 * rng.generateDouble()) * kPi / 180.0 * (rng.bounded(2) ? 1.0 : -1.0);
        }
        const bool exact = joint < 6;
        const bool arc = rng.bounded(2) == 0;
        marks->append({here(), exact,
                       QStringLiteral("the end of move %1 (%2, then a turn of %3 degrees into a%4)")
                               .arg(k + 1)
                               .arg(previous)
                               .arg(turn * 180.0 / kPi, 0, 'f', 1)
                               .arg(arc ? "n arc" : " line")});
        heading += turn;
        const double u0 = pos[first];
        const double v0 = pos[second];
        if (!arc) {
            const double len = 1.0 + 5.0 * rng.generateDouble();
            move(QStringLiteral("G1"), u0 + len * std::cos(heading), v0 + len * std::sin(heading), true, QString());
            previous = QStringLiteral("line");
            continue;
        }
        const double r = 1.0 + 4.0 * rng.generateDouble();
        const bool ccw = rng.bounded(2) == 0;
        const double side = ccw ? 1.0 : -1.0;
        // Up to a half circle: a reversal into a half circle ends where the next one may retrace it.
        const double sweep = (40.0 + 140.0 * rng.generateDouble()) * kPi / 180.0;
        const double i0 = written(-side * r * std::sin(heading));
        const double j0 = written(side * r * std::cos(heading));
        const double cu = u0 + i0;
        const double cv = v0 + j0;
        const double radius = std::hypot(i0, j0);
        const double a1 = std::atan2(v0 - cv, u0 - cu) + side * sweep;
        const QString centre = QStringLiteral(" %1%2 %3%4")
                                       .arg(QLatin1Char(centres[first]))
                                       .arg(f12(i0))
                                       .arg(QLatin1Char(centres[second]))
                                       .arg(f12(j0));
        move(ccw ? QStringLiteral("G3") : QStringLiteral("G2"), cu + radius * std::cos(a1), cv + radius * std::sin(a1),
             true, centre);
        heading = std::atan2(pos[second] - cv, pos[first] - cu) + side * kPi / 2.0;
        previous = QStringLiteral("an arc");
    }
    marks->append({here(), true, QStringLiteral("the program's end")});
    return lines;
}

} // namespace

// Programs whose path turns back on itself, in every plane: every programmed point is passed
// within the path tolerance, and where the path turns by more than a blend may (a reversal, a
// sharp corner) the stream reaches the point itself. So it does from an exact start and from
// starts a hair off one (what a move before may leave), and every point sent stays within the
// axis limits.
TEST(ExecutionProperty, ReversalsAreReachedExactlyFromAnyStart)
{
    QRandomGenerator rng(71);
    const double offsets[] = {1e-9, 1e-8, 1.0417e-7, 1e-6, 1e-5};
    double worst = 0.0;
    int runs = 0;
    for (int plane : {17, 18, 19}) {
        for (quint32 seed = 1; seed <= 4; ++seed) {
            for (int startKind = 0; startKind < 3; ++startKind) {
                // From the origin, from an exact point, and from points off them in every axis.
                Vector6 start;
                if (startKind == 1)
                    start = Vector6(2.5, -1.25, 0.5, 0, 0, 0);
                for (int i = 0; i < 3 && startKind == 2; ++i)
                    start.at(i) = offsets[rng.bounded(5)] * (rng.bounded(2) ? 1.0 : -1.0);
                const bool incremental = (seed + startKind) % 2 == 1;
                QList<PathMark> marks;
                const QStringList lines = reversalProgram(plane, seed * 10 + plane, incremental, start, &marks);
                const QString what = QStringLiteral("G%1 seed %2 from (%3, %4, %5)%6")
                                             .arg(plane)
                                             .arg(seed)
                                             .arg(start.value(0), 0, 'g', 5)
                                             .arg(start.value(1), 0, 'g', 5)
                                             .arg(start.value(2), 0, 'g', 5)
                                             .arg(incremental ? " incremental" : "");
                runMarked(what, lines, start, marks, 0.2, kMachineAxes, &worst, plane, incremental);
                ++runs;
            }
        }
    }
    std::printf("%d runs, the farthest exact point %.3g from the stream's nearest point\n", runs, worst);
}

// The operator's program whose arcs meet at a reversal at (38.1, 0), on axes of 50 mm/s, 500 mm/s²
// and 5000 mm/s³ at the default path tolerance of 1 mm: from (0, 0) and from where a rapid home
// once left the axes, 0.1 µm off, the path turns back at (38.1, 0) itself.
TEST(ExecutionProperty, ArcReversalOfTheOperatorsProgramIsReachedFromBothStarts)
{
    const QStringList lines = {
            QStringLiteral("G21 G90 G17"),          QStringLiteral("G1 X12.7 F762"),
            QStringLiteral("G2 X38.1 Y0 I12.7 J0"), QStringLiteral("G3 X12.7 Y0 I-12.7 J0"),
            QStringLiteral("G1 X12.7 Y12.7"),       QStringLiteral("G2 X12.7 Y12.7 I6.35 J0"),
    };
    const LinkAxes axes
            = {{50, 50, 50, 50, 50, 50}, {500, 500, 500, 500, 500, 500}, {5000, 5000, 5000, 5000, 5000, 5000}};
    for (double offset : {0.0, 1.0417e-7}) {
        const Vector6 start(offset, offset, 0, 0, 0, 0);
        const QList<PathMark> marks = {
                {Vector6(12.7, offset, 0, 0, 0, 0), true, QStringLiteral("the corner into the first arc")},
                {Vector6(38.1, 0, 0, 0, 0, 0), true, QStringLiteral("the reversal between the arcs")},
                {Vector6(12.7, 0, 0, 0, 0, 0), true, QStringLiteral("the reversal into the line")},
                {Vector6(12.7, 12.7, 0, 0, 0, 0), false, QStringLiteral("the line's end into the full circle")},
                {Vector6(12.7, 12.7, 0, 0, 0, 0), true, QStringLiteral("the program's end")},
        };
        runMarked(QStringLiteral("operator's program from (%1, %1)").arg(offset), lines, start, marks, 1.0, axes);
    }
}

// Single moves as an MDI line or a one-line program makes them, rapid and feed, of many lengths
// and directions, on axes of 50 mm/s, 500 mm/s² and 5000 mm/s³ (a rapid's phases then last whole
// numbers of 0.5 ms steps for many lengths): every move ends at its target exactly and no point,
// the last one and the rest after it included, asks an axis for more than it has.
TEST(ExecutionProperty, MovesEndExactlyAtTheirTargets)
{
    const LinkAxes axes
            = {{50, 50, 50, 50, 50, 50}, {500, 500, 500, 500, 500, 500}, {5000, 5000, 5000, 5000, 5000, 5000}};
    struct Move
    {
        Vector6 from;
        Vector6 to;
    };
    // The rapids home that once stopped 0.1 µm short, then lengths from 50 µm to 60 mm in
    // directions all round, with and without Z.
    QList<Move> moves = {{Vector6(12.7, 3, 0, 0, 0, 0), Vector6()}, {Vector6(12.7, 12.7, 0, 0, 0, 0), Vector6()}};
    QRandomGenerator rng(2);
    const double lengths[] = {0.05, 0.5, 2.5, 10.0, 11.0, 12.7, 20.0, 25.4, 37.5, 60.0};
    for (double length : lengths) {
        for (int k = 0; k < 4; ++k) {
            const double angle = 2.0 * kPi * rng.generateDouble();
            const double lift = k == 3 ? 0.5 * length * rng.generateDouble() : 0.0;
            const Vector6 from(20.0 * rng.generateDouble(), 20.0 * rng.generateDouble(), 5.0 * rng.generateDouble(), 0,
                               0, 0);
            // The target as the operator writes it, to the micrometre.
            const auto round = [](double v) {
                return std::round(v * 1000.0) / 1000.0;
            };
            moves.append({from, Vector6(round(from.value(0) + length * std::cos(angle)),
                                        round(from.value(1) + length * std::sin(angle)), round(from.value(2) + lift), 0,
                                        0, 0)});
        }
    }
    for (const QString &kind : {QStringLiteral("G0"), QStringLiteral("G1 F762"), QStringLiteral("G1 F3000")}) {
        for (const Move &m : qAsConst(moves)) {
            const auto f = [](double v) {
                return QString::number(v, 'f', 6);
            };
            const QString line = QStringLiteral("G21 G90 %1 X%2 Y%3 Z%4")
                                         .arg(kind, f(m.to.value(0)), f(m.to.value(1)), f(m.to.value(2)));
            LinkRun run;
            run.what = QStringLiteral("%1 from (%2, %3, %4)")
                               .arg(line)
                               .arg(m.from.value(0))
                               .arg(m.from.value(1))
                               .arg(m.from.value(2));
            run.text = QStringList{line};
            run.start = m.from;
            run.limits = axes;
            run.endGiven = true;
            run.end = m.to;
            run.minPoints = 2;
            run.quiet = true;
            runOnLink(run);
        }
    }
}
