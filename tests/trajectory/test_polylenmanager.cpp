#include "base/threadpriority.h"
#include "plannertestutil.h"
#include "support/testutil.h"
#include "trajectory/blendflags.h"
#include "trajectory/polylenmanager.h"
#include "trajectory/segmentslinker.h"

#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace plannertest;

namespace {

// A zigzag of long moves with 150° corners, blended with a generous precision: the blends' cut
// depends on the velocity the override allows.
Program zigzag(int n)
{
    Program p;
    double x = 0.0;
    for (int i = 1; i <= n; ++i) {
        x += 10.0;
        p.add(QStringLiteral("G1 X%1 Y%2").arg(x).arg((i % 2) ? 2.679492 : 0.0));
    }
    return p;
}

struct Fixture
{
    Fixture(Machine &m, const Program &p, double override) : section(&m.params, true), manager(&m.params, true)
    {
        m.params.setFeedrate(6000.0);
        m.params.setPrecision(2.0);
        applyLimits(section, limits(100, 1000, 5000));
        section.setMinPolyAngle(2.1118483949);
        section.setSegmentSource(&p.list);
        section.setParams(&m.params);
        section.startReader(Vector6(), 0);
        section.setCount(0);
        state.override = override;
        section.load(Vector6(), state, false, carried, &m.params);
    }
    // Starts a task and lets it run through before anything collects it.
    void runTask(double override, int commNr = -1)
    {
        QSignalSpy done(&manager, &PolyLenManager::watcherFinished_SIG);
        manager.start(&section, override, commNr, false);
        ASSERT_TRUE(done.wait(30000));
    }
    QList<int> blendIndexes() const
    {
        QList<int> out;
        for (int i = 1; i <= section.getCount(); ++i) {
            if (section.getSegment(i)->getType() == TP_POLY_BLEND)
                out.append(i);
        }
        return out;
    }
    PathSection section;
    PolyLenManager manager;
    TrajectoryPlannerState state;
    QList<IOSynch> carried;
};

} // namespace

TEST(BlendLengthManager, NothingToCollectWithoutATask)
{
    Machine m;
    Program p = zigzag(12);
    Fixture f(m, p, 1.0);
    const int count = f.section.getCount();
    EXPECT_FALSE(f.manager.replacePolys(&f.section));
    EXPECT_EQ(f.section.getCount(), count);
    EXPECT_TRUE(f.manager.isFinished());
    f.manager.setOverride(0.7);
    EXPECT_FALSE(f.manager.isFinished());
    EXPECT_EQ(f.manager.getOverride(), 0.7);
    f.manager.cancel(); // nothing running: returns at once
    f.manager.reset();
    EXPECT_FALSE(f.manager.replacePolys(&f.section));
}

TEST(BlendLengthManager, RebuildsForANewOverrideAndSwapsLongerBlends)
{
    Machine m;
    Program p = zigzag(14);
    Fixture f(m, p, 0.3);
    const QList<int> blends = f.blendIndexes();
    ASSERT_GE(blends.size(), 8);
    QList<double> before;
    for (int i : blends) {
        EXPECT_NEAR(f.section.getSegment(i)->getOverrideFactor(), 0.3, 1e-12);
        before.append(f.section.getSegment(i)->getLen());
    }

    // Built for 0.3, rebuilt for 1.0: faster corners take longer blends.
    f.runTask(1.0);
    EXPECT_TRUE(f.manager.isFinished());
    ASSERT_TRUE(f.manager.replacePolys(&f.section));
    int replaced = 0;
    for (int n = 0; n < blends.size(); ++n) {
        const int i = blends.at(n);
        const PathSegment *b = f.section.getSegment(i);
        ASSERT_EQ(b->getType(), TP_POLY_BLEND);
        if (i < 3)
            continue; // the walk starts at index 3
        if (b->getOverrideFactor() == 1.0) {
            ++replaced;
            EXPECT_GT(b->getLen(), before.at(n));
            // The neighbours' cuts are those the blend was built with, and the path joins.
            const PathSegment *q = f.section.getSegment(i - 1);
            const PathSegment *r = f.section.getSegment(i + 1);
            const Vector6 a = q->Path6(q->getSMax(), 0).minus(b->Path6(0.0, 0));
            const Vector6 c = b->Path6(b->getSMax(), 0).minus(r->Path6(0.0, 0));
            EXPECT_LT(a.norm(), 1e-9) << i;
            EXPECT_LT(c.norm(), 1e-9) << i;
            EXPECT_GT(b->getVLimit(), 0.0);
        } else {
            EXPECT_NEAR(b->getOverrideFactor(), 0.3, 1e-12);
        }
    }
    EXPECT_GT(replaced, 0);
    EXPECT_EQ(f.manager.storedCount(), 0);
    EXPECT_TRUE(f.manager.isFinished());
}

TEST(BlendLengthManager, ShorterBlendsWaitUntilTheyAreFreeToReplace)
{
    Machine m;
    Program p = zigzag(14);
    Fixture f(m, p, 1.0);
    const QList<int> blends = f.blendIndexes();
    ASSERT_GE(blends.size(), 8);
    QList<double> before;
    for (int i : blends)
        before.append(f.section.getSegment(i)->getLen());

    // Rebuilt for 0.3 they are shorter; none is free, so none is swapped and all are kept.
    f.runTask(0.3);
    EXPECT_FALSE(f.manager.replacePolys(&f.section));
    for (int n = 0; n < blends.size(); ++n)
        EXPECT_EQ(f.section.getSegment(blends.at(n))->getLen(), before.at(n));
    const int kept = f.manager.storedCount();
    EXPECT_GT(kept, 0);

    // Beyond the stopping run they may be swapped for shorter ones.
    f.section.markBlends(0);
    f.runTask(0.3);
    ASSERT_TRUE(f.manager.replacePolys(&f.section));
    int shorter = 0;
    for (int n = 0; n < blends.size(); ++n) {
        const PathSegment *b = f.section.getSegment(blends.at(n));
        if (b->getOverrideFactor() == 0.3) {
            EXPECT_LT(b->getLen(), before.at(n));
            EXPECT_TRUE(isBlendFreeToReplace(*b));
            ++shorter;
        }
    }
    EXPECT_GT(shorter, 0);
}

TEST(BlendLengthManager, OverrideThresholdsAndStaleResults)
{
    Machine m;
    Program p = zigzag(14);
    Fixture f(m, p, 1.0);
    // An override of 0.005 or less rebuilds nothing.
    f.runTask(0.004);
    EXPECT_TRUE(f.manager.isFinished());
    EXPECT_FALSE(f.manager.replacePolys(&f.section));
    EXPECT_EQ(f.manager.storedCount(), 0);
    // 0.003 away from the blends' own override is close enough: nothing either.
    f.runTask(1.003);
    EXPECT_FALSE(f.manager.replacePolys(&f.section));
    EXPECT_EQ(f.manager.storedCount(), 0);

    // Blends stored for 0.3 ...
    f.runTask(0.3);
    f.manager.cancel();
    const int stored = f.manager.storedCount();
    ASSERT_GT(stored, 2);
    // ... are replaced under the same keys by a task for 0.5 ...
    f.runTask(0.5);
    EXPECT_EQ(f.manager.storedCount(), stored);

    // ... and dropped by a task for the override the live blends already have: nothing of that
    // task is rebuilt, and what was stored for another override is stale.
    Program q = zigzag(14);
    Fixture g(m, q, 0.5);
    g.runTask(0.3);
    ASSERT_GT(g.manager.storedCount(), 2);
    g.runTask(0.5, 3);
    EXPECT_EQ(g.manager.storedCount(), 0);
    f.manager.reset();
    EXPECT_EQ(f.manager.storedCount(), 0);
}

TEST(BlendLengthManager, CancelStopsALongTaskAndKeepsItsResults)
{
    Machine m;
    Program p = zigzag(400);
    // The task runs on the pool: on a busy machine it can get through all its corners before the
    // cancel is called, so the cancel is tried on fresh tasks until one is caught while it runs.
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
        Fixture f(m, p, 1.0);
        ASSERT_GT(f.section.getCount(), 300);
        f.section.markBlends(0);
        f.manager.start(&f.section, 0.3, -1, false);
        f.manager.cancel();
        if (f.manager.isFinished())
            continue;
        caught = true;
        const int stored = f.manager.storedCount();
        EXPECT_LT(stored, f.blendIndexes().size());
        if (stored > 0) {
            EXPECT_TRUE(f.manager.replacePolys(&f.section));
        }
    }
    EXPECT_TRUE(caught);

    // A snapshot of three segments or fewer is never walked to its end.
    Program tiny;
    tiny.add(QStringLiteral("G1 X10"));
    tiny.add(QStringLiteral("G1 X20 Y2"));
    Fixture g(m, tiny, 1.0);
    ASSERT_LE(g.section.getCount(), 3);
    g.runTask(0.5);
    EXPECT_FALSE(g.manager.replacePolys(&g.section));
    EXPECT_FALSE(g.manager.isFinished());
}

TEST(BlendLengthManager, ABlendTheRebuildCannotReplaceIsNotStored)
{
    Machine m;
    Program p = zigzag(14);
    Fixture f(m, p, 1.0);
    const QList<int> blends = f.blendIndexes();
    ASSERT_GE(blends.size(), 6);
    int k = -1;
    for (int i : blends) {
        if (i >= 5 && i + 1 < f.section.getCount()) {
            k = i;
            break;
        }
    }
    ASSERT_GT(k, 0);
    // The move after blend k no longer joins its neighbours: the linker makes no blend of either
    // corner, so the rebuild makes nothing there.
    f.section.getSegment(k + 1)->setRotFollow(true);
    f.section.markBlends(0);
    f.runTask(0.3);
    f.manager.replacePolys(&f.section);
    f.section.getSegment(k + 1)->setRotFollow(false);

    // Every corner still joins: a blend is swapped in only with the cuts it was built with.
    int rebuilt = 0;
    for (int i : f.blendIndexes()) {
        const PathSegment *q = f.section.getSegment(i - 1);
        const PathSegment *b = f.section.getSegment(i);
        const PathSegment *r = f.section.getSegment(i + 1);
        EXPECT_LT(q->Path6(q->getSMax(), 0).minus(b->Path6(0.0, 0)).norm(), 1e-9) << i;
        EXPECT_LT(b->Path6(b->getSMax(), 0).minus(r->Path6(0.0, 0)).norm(), 1e-9) << i;
        if (b->getOverrideFactor() == 0.3)
            ++rebuilt;
    }
    EXPECT_GT(rebuilt, 0);
    EXPECT_EQ(f.section.getSegment(k)->getOverrideFactor(), 1.0);
    EXPECT_EQ(f.section.getSegment(k + 2)->getOverrideFactor(), 1.0);
}

TEST(BlendLengthManager, OverridesThatAreNoFactorRebuildNothing)
{
    Machine m;
    Program p = zigzag(14);
    Fixture f(m, p, 1.0);
    f.section.markBlends(0);
    QList<double> before;
    for (int i : f.blendIndexes())
        before.append(f.section.getSegment(i)->getLen());
    for (double x : {std::nan(""), 0.0, -0.5, 0.005}) {
        // Results stored for 0.3 are stale for the new task, which itself rebuilds nothing.
        f.runTask(0.3);
        ASSERT_GT(f.manager.storedCount(), 0);
        f.manager.cancel();
        f.runTask(x);
        EXPECT_EQ(f.manager.storedCount(), 0) << x;
        EXPECT_TRUE(f.manager.isFinished()) << x;
        EXPECT_FALSE(f.manager.replacePolys(&f.section)) << x;
        const QList<int> blends = f.blendIndexes();
        ASSERT_EQ(blends.size(), before.size());
        for (int n = 0; n < blends.size(); ++n)
            EXPECT_EQ(f.section.getSegment(blends.at(n))->getLen(), before.at(n)) << x;
    }
}

TEST(BlendLengthManager, ResetAndRestartWhileATaskRuns)
{
    Machine m;
    Program p = zigzag(400);
    Fixture f(m, p, 1.0);
    f.section.markBlends(0);
    // A run ends with its task still going: the next run's reset stops it and forgets everything.
    f.manager.start(&f.section, 0.3, -1, false);
    f.manager.reset();
    EXPECT_EQ(f.manager.storedCount(), 0);
    EXPECT_FALSE(f.manager.replacePolys(&f.section));
    // A start over a running task waits for it first; what is collected joins its neighbours.
    f.manager.start(&f.section, 0.3, -1, false);
    f.runTask(0.3);
    EXPECT_TRUE(f.manager.isFinished());
    ASSERT_TRUE(f.manager.replacePolys(&f.section));
    for (int i : f.blendIndexes()) {
        const PathSegment *q = f.section.getSegment(i - 1);
        const PathSegment *b = f.section.getSegment(i);
        const PathSegment *r = f.section.getSegment(i + 1);
        EXPECT_LT(q->Path6(q->getSMax(), 0).minus(b->Path6(0.0, 0)).norm(), 1e-9) << i;
        EXPECT_LT(b->Path6(b->getSMax(), 0).minus(r->Path6(0.0, 0)).norm(), 1e-9) << i;
    }
    // The manager goes away with a task running: it stops and waits for it.
    auto *other = new PolyLenManager(&m.params, true);
    other->start(&f.section, 0.5, -1, false);
    delete other;
}

// The planner test runs lowered (base/threadpriority.h) and starts its blend tasks from its
// thread; the run's planner waits for its own and must get them at the ordinary priority. A thread
// the lowered one made in a shared pool would be lowered too, and the pool would hand it the run's
// task next: each manager's task runs on a thread its caller starts, at its caller's priority.
TEST(BlendLengthManager, ATaskRunsAtItsCallersPriorityWhateverALoweredCallerRanBefore)
{
    // No idle thread left in the global pool.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    const auto runOnce = [](std::atomic<int> &seenLowered) {
        Machine m;
        Program p = zigzag(12);
        Fixture f(m, p, 1.0);
        f.manager.taskHoldPoint().set([&] { seenLowered = currentThreadPriorityLowered() ? 1 : 0; });
        f.manager.start(&f.section, 0.5, -1, false);
        // Taken by a pool thread (a wait for it now might run it in the waiting thread instead).
        EXPECT_TRUE(testutil::waitUntil([&] { return seenLowered.load() != -1; }, 30000));
        f.manager.cancel();
        f.manager.taskHoldPoint().clear();
    };
    std::atomic<int> testersTask{-1};
    std::unique_ptr<QThread> tester(QThread::create([&] {
        lowerCurrentThreadPriority();
        runOnce(testersTask);
    }));
    tester->start();
    ASSERT_TRUE(tester->wait(60000));
    EXPECT_EQ(testersTask.load(), 1);

    std::atomic<int> runsTask{-1};
    runOnce(runsTask);
    EXPECT_EQ(runsTask.load(), 0);
}
