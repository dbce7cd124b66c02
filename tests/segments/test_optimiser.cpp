#include "base/mathconstants.h"
#include "base/usablecores.h"
#include "segments/pathoptymalizator.h"
#include "segmenttestutil.h"
#include "support/testutil.h"
#include "support/threadsafespy.h"

#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <gtest/gtest.h>

using namespace segtest;

namespace {

using List = QList<QSharedPointer<PathSegment>>;

// A straight move from a to b with the given feed and precision, as the build leaves it.
QSharedPointer<PathSegment> move(int type, const Vector6 &a, const Vector6 &b, double feed = 10, double prec = 0.01)
{
    auto s = QSharedPointer<PathSegment>::create(type);
    s->setStartPos(a);
    s->setEndPos(b);
    s->setLen(std::sqrt(std::pow(b.value(0) - a.value(0), 2) + std::pow(b.value(1) - a.value(1), 2)
                        + std::pow(b.value(2) - a.value(2), 2)));
    s->setFeed(feed);
    s->setExecValue(prec);
    return s;
}

Vector6 onCircle(double angle, double r = 50)
{
    return Vector6(r * std::cos(angle), r * std::sin(angle), 0, 0, 0, 0);
}

// n feed moves along a circle, each covering `step` radians, numbered from 0.
List circle(int n, double step = 2 * kPi / 200)
{
    List list;
    for (int i = 0; i < n; ++i) {
        list.append(move(TP_STRAIGHT_FEED, onCircle(i * step), onCircle((i + 1) * step)));
        list.last()->setCommNr(i);
        list.last()->setLine(100 + i);
    }
    return list;
}

// The runs marked on a list as (first, last) pairs; the marks of a run must count down to 0.
QList<QPair<int, int>> runs(const List &list)
{
    QList<QPair<int, int>> out;
    int i = 0;
    while (i < list.size()) {
        const int n = list.at(i)->getFitRemaining();
        if (n == 0) {
            ++i;
            continue;
        }
        for (int k = 0; k <= n; ++k)
            EXPECT_EQ(list.at(i + k)->getFitRemaining(), n - k) << "at " << i + k;
        out.append({i, i + n});
        i += n + 1;
    }
    return out;
}

} // namespace

// A circle polyline becomes consecutive runs of at most 101 moves, each ending before it passes
// the point opposite its start.
TEST(PathOptimiser, CirclePolylineBecomesRunsOfAtMost101Moves)
{
    Machine m;
    PathOptymalizator optimiser(&m.params);
    const List list = circle(200);
    optimiser.setToConnect(list);
    const QList<QPair<int, int>> found = runs(list);
    ASSERT_GE(found.size(), 2);
    int covered = 0;
    for (const auto &r : found) {
        EXPECT_LE(r.second - r.first + 1, 101);
        EXPECT_LE(r.second - r.first + 1, 100) << "the chord must grow: at most half the circle";
        covered += r.second - r.first + 1;
    }
    EXPECT_GE(covered, 198);
    EXPECT_EQ(optimiser.getConfigName(), QStringLiteral("pathOptymalizator"));
    EXPECT_EQ(optimiser.objectName(), QStringLiteral("pathOptymalizator"));
}

TEST(PathOptimiser, ZeroToleranceMarksNothing)
{
    Machine m;
    m.params.setPathOptXYZMaxDeviation(0);
    PathOptymalizator optimiser(&m.params);
    QSignalSpy progress(&optimiser, &PathOptymalizator::optymalizationProgress_SIG);
    const List list = circle(50);
    optimiser.setToConnect(list);
    EXPECT_TRUE(runs(list).isEmpty());
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first().first().toInt(), 100);
}

// A run ends before a move that breaks a rule; it needs two straight feed moves at least.
TEST(PathOptimiser, RunsStopAtRuleBreakers)
{
    Machine m;
    m.params.setPathOptABCMaxDeviation(0.02);
    PathOptymalizator optimiser(&m.params);
    const double step = 2 * kPi / 200;
    struct Case
    {
        const char *name;
        std::function<void(List &)> change; // applied to move 10
        int runEnd;                         // last move of the run that starts at 0
    } cases[] = {
            {"feed 25 % higher", [](List &l) { l[10]->setFeed(12.5); }, 9},
            {"feed 15 % higher", [](List &l) { l[10]->setFeed(11.5); }, 19},
            {"precision changed", [](List &l) { l[10]->setExecValue(0.02); }, 9},
            {"precision within 1e-5", [](List &l) { l[10]->setExecValue(0.010005); }, 19},
            {"arc move", [](List &l) { l[10] = QSharedPointer<PathSegment>::create(TP_ARC_FEED); }, 9},
            {"rapid move",
             [&](List &l) { l[10] = move(TP_STRAIGHT_TRAVERSE, l[10]->getStartPos(), l[10]->getEndPos()); }, 9},
            {"A departs from linear",
             [&](List &l) {
                 Vector6 e = l[10]->getEndPos();
                 e.at(3) = 0.5;
                 l[10]->setEndPos(e);
                 Vector6 s = l[11]->getStartPos();
                 s.at(3) = 0.5;
                 l[11]->setStartPos(s);
             },
             9},
    };
    for (const Case &c : cases) {
        List list = circle(20, step);
        c.change(list);
        optimiser.setToConnect(list);
        const auto found = runs(list);
        ASSERT_FALSE(found.isEmpty()) << c.name;
        EXPECT_EQ(found.first().first, 0) << c.name;
        EXPECT_EQ(found.first().second, c.runEnd) << c.name;
    }

    // A lone feed move between rapids stays unmarked.
    List lone;
    lone.append(move(TP_STRAIGHT_TRAVERSE, onCircle(0), onCircle(step)));
    lone.append(move(TP_STRAIGHT_FEED, onCircle(step), onCircle(2 * step)));
    lone.append(move(TP_STRAIGHT_TRAVERSE, onCircle(2 * step), onCircle(3 * step)));
    optimiser.setToConnect(lone);
    EXPECT_TRUE(runs(lone).isEmpty());

    // A straight line is no arc.
    List line;
    for (int i = 0; i < 10; ++i)
        line.append(move(TP_STRAIGHT_FEED, Vector6(i, 0, 0, 0, 0, 0), Vector6(i + 1, 0, 0, 0, 0, 0)));
    optimiser.setToConnect(line);
    EXPECT_TRUE(runs(line).isEmpty());
}

// A rotary axis that stands still over a run is no reason to end it, wherever it stands; one at
// infinity, or one that does not follow its linear course along the arc, ends it. The same runs as
// the circle without rotary axes, or none.
TEST(PathOptimiser, RotaryAxesAlongARun)
{
    Machine m;
    m.params.setPathOptABCMaxDeviation(0.02);
    PathOptymalizator optimiser(&m.params);
    const List plain = circle(30);
    optimiser.setToConnect(plain);
    const auto plainRuns = runs(plain);
    ASSERT_FALSE(plainRuns.isEmpty());
    struct Case
    {
        const char *name;
        std::function<double(int)> a; // A at the end of move i - 1 (i = 0: the start)
        bool sameRuns;
    } cases[] = {
            {"A still at 0", [](int) { return 0.0; }, true},
            {"A still at -7.5", [](int) { return -7.5; }, true},
            {"A still at -0", [](int) { return -0.0; }, true},
            {"A rising with the arc", [](int i) { return 0.25 * i; }, true},
            {"A at infinity", [](int) { return double(INFINITY); }, false},
            {"A not a number", [](int) { return std::nan(""); }, false},
            {"A jumping back and forth", [](int i) { return i % 2 == 0 ? 0.0 : 1.0; }, false},
    };
    for (const Case &c : cases) {
        List list = circle(30);
        for (int i = 0; i < list.size(); ++i) {
            Vector6 s = list[i]->getStartPos();
            Vector6 e = list[i]->getEndPos();
            s.at(3) = c.a(i);
            e.at(3) = c.a(i + 1);
            list[i]->setStartPos(s);
            list[i]->setEndPos(e);
        }
        optimiser.setToConnect(list);
        if (c.sameRuns)
            EXPECT_EQ(runs(list), plainRuns) << c.name;
        else
            EXPECT_TRUE(runs(list).isEmpty()) << c.name;
    }
}

TEST(PathOptimiser, BuildFreeArcOfAMarkedRun)
{
    Machine m;
    PathOptymalizator optimiser(&m.params);
    List list = circle(30);
    for (int i = 0; i < 30; ++i) {
        list[i]->setSegStartPos(Vector6(0, 0, 5, 0, 0, 0));
        list[i]->setSegEndPos(Vector6(0, 0, 0.1, 0, 0, 0));
    }
    QMap<int, QSharedPointer<PathSegment>> map;
    ASSERT_EQ(optimiser.buildFreeArc(list, map, 10, 19), 9);
    ASSERT_TRUE(map.contains(10));
    const PathSegment &arc = *map.value(10);
    EXPECT_EQ(arc.getType(), TP_ARC_FREE_FEED);
    EXPECT_EQ(arc.getCommNr(), 10);
    EXPECT_EQ(arc.getLine(), 110);
    EXPECT_EQ(arc.getSubsegmentsCount(), 10);
    EXPECT_EQ(arc.getSubsegmentEnd(0), 0.0);
    for (int i = 1; i < 10; ++i) {
        EXPECT_GT(arc.getSubsegmentEnd(i), arc.getSubsegmentEnd(i - 1));
        EXPECT_EQ(arc.getSubsegmentLine(i), i);
        EXPECT_EQ(arc.getSubsegmentSrcLine(i), 110 + i);
    }
    EXPECT_NEAR(arc.getRadius(), 50.0, 1e-9);
    EXPECT_NEAR(arc.getLen(), 50.0 * 10 * 2 * kPi / 200, 1e-9);
    EXPECT_EQ(arc.getFeed(), 10.0);
    EXPECT_EQ(arc.getSegStartPos().value(2), 5.0);
    EXPECT_EQ(arc.getSegEndPos().value(2), 0.1);

    // Tolerances reduced below the chord deviation since the marking: nothing is inserted.
    m.params.setPathOptXYZMaxDeviation(1e-6);
    QMap<int, QSharedPointer<PathSegment>> none;
    EXPECT_EQ(optimiser.buildFreeArc(list, none, 10, 19), 0);
    EXPECT_TRUE(none.isEmpty());
    // Indexes outside the list.
    EXPECT_EQ(optimiser.buildFreeArc(list, none, 25, 40), 0);
    EXPECT_EQ(optimiser.buildFreeArc(list, none, 5, 5), 0);
}

// Long lists go to several workers; each marks only its own range, the result is a valid set of
// runs, and progress only rises and ends at 100.
TEST(PathOptimiser, ParallelMarkingAndProgress)
{
    Machine m;
    PathOptymalizator optimiser(&m.params);
    const int n = usableCoreCount() * 100 + 50;
    List list = circle(n, 2 * kPi / 400);
    // The progress comes from the workers' threads.
    testutil::ThreadSafeSpy progress(&optimiser, &PathOptymalizator::optymalizationProgress_SIG);
    QFuture<void> f = QtConcurrent::run([&] { optimiser.setToConnect(list); });
    ASSERT_TRUE(testutil::waitUntil([&] { return f.isFinished(); }, 60000));
    f.waitForFinished(); // the join that orders the workers' marks before the reads below
    QCoreApplication::processEvents();
    const auto found = runs(list);
    EXPECT_FALSE(found.isEmpty());
    for (const auto &r : found)
        EXPECT_LE(r.second - r.first + 1, 101);
    ASSERT_FALSE(progress.isEmpty());
    int last = -1;
    const QList<QList<QVariant>> all = progress.all();
    for (const QList<QVariant> &args : all) {
        EXPECT_GE(args.first().toInt(), last);
        last = args.first().toInt();
    }
    EXPECT_EQ(last, 100);
}

TEST(PathOptimiser, StopEndsTheMarkingWithoutHalfRuns)
{
    Machine m;
    PathOptymalizator optimiser(&m.params);
    // A stop before the start is lost: the workers clear the request when they begin.
    List list = circle(400);
    optimiser.stop();
    optimiser.setToConnect(list);
    EXPECT_FALSE(runs(list).isEmpty());

    // A stop while the first run grows leaves that run unmarked and ends the pass.
    List stopped = circle(400);
    QObject::connect(
            &optimiser, &PathOptymalizator::progress_SIG, &optimiser, [&](int) { optimiser.stop(); },
            Qt::DirectConnection);
    optimiser.setToConnect(stopped);
    for (const auto &s : stopped)
        EXPECT_EQ(s->getFitRemaining(), 0);
}
