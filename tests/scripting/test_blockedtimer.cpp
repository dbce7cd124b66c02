#include "scripting/blockedtimer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>

#include "support/testutil.h"

// Timers never fire early, so the lower bounds below are exact; the upper bounds only say
// "it came", and are wide for loaded and sanitizer runs.

namespace {

struct TimeoutLog
{
    explicit TimeoutLog(BlockedTimer &timer)
    {
        clock.start();
        QObject::connect(&timer, &BlockedTimer::timeout, [this] { times.append(clock.elapsed()); });
    }
    QElapsedTimer clock;
    QList<qint64> times;
};

void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    testutil::waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

} // namespace

TEST(BlockedTimer, StateTableOfOperations)
{
    struct Case
    {
        const char *name;
        std::function<void(BlockedTimer &)> prepare;
        std::function<void(BlockedTimer &)> operation;
        BlockedTimer::State expected;
    };
    const QList<Case> cases = {
            {"block on inactive", [](BlockedTimer &) {}, [](BlockedTimer &t) { t.block(); }, BlockedTimer::Inactive},
            {"unblock on inactive", [](BlockedTimer &) {}, [](BlockedTimer &t) { t.unblock(); },
             BlockedTimer::Inactive},
            {"unblock on active", [](BlockedTimer &t) { t.start(5000); }, [](BlockedTimer &t) { t.unblock(); },
             BlockedTimer::Active},
            {"block on active", [](BlockedTimer &t) { t.start(5000); }, [](BlockedTimer &t) { t.block(); },
             BlockedTimer::Blocked},
            {"stop while blocked",
             [](BlockedTimer &t) {
                 t.start(5000);
                 t.block();
             },
             [](BlockedTimer &t) { t.stop(); }, BlockedTimer::Inactive},
            {"unblock after stop",
             [](BlockedTimer &t) {
                 t.start(5000);
                 t.block();
                 t.stop();
             },
             [](BlockedTimer &t) { t.unblock(); }, BlockedTimer::Inactive},
            {"start while blocked",
             [](BlockedTimer &t) {
                 t.start(5000);
                 t.block();
             },
             [](BlockedTimer &t) { t.start(5000); }, BlockedTimer::Active},
            {"unblock after a fresh start",
             [](BlockedTimer &t) {
                 t.start(5000);
                 t.block();
                 t.start(5000);
             },
             [](BlockedTimer &t) { t.unblock(); }, BlockedTimer::Active},
            {"block twice",
             [](BlockedTimer &t) {
                 t.start(5000);
                 t.block();
             },
             [](BlockedTimer &t) { t.block(); }, BlockedTimer::Blocked},
    };
    for (const Case &c : cases) {
        BlockedTimer timer;
        c.prepare(timer);
        c.operation(timer);
        EXPECT_EQ(timer.getState(), c.expected) << c.name;
        EXPECT_EQ(timer.isActive(), c.expected != BlockedTimer::Inactive) << c.name;
    }
    EXPECT_EQ(BlockedTimer::stateText(0), QStringLiteral("Inactive"));
    EXPECT_EQ(BlockedTimer::stateText(1), QStringLiteral("Active"));
    EXPECT_EQ(BlockedTimer::stateText(2), QStringLiteral("Blocked"));
    EXPECT_EQ(BlockedTimer::stateText(7), QString());
}

TEST(BlockedTimer, RepeatsUntilStoppedAndAStoppedOrBlockedTimerStaysSilent)
{
    BlockedTimer timer;
    TimeoutLog log(timer);
    timer.start(50);
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() >= 3; }, 10000));
    EXPECT_GE(log.times.at(2), 150);
    timer.stop();
    const int count = log.times.size();
    wait(200);
    EXPECT_EQ(log.times.size(), count);

    timer.start(50);
    timer.block();
    wait(200);
    EXPECT_EQ(log.times.size(), count);
    // Stopped while held: a late unblock starts nothing.
    timer.stop();
    timer.unblock();
    wait(200);
    EXPECT_EQ(log.times.size(), count);
}

TEST(BlockedTimer, UnblockResumesWithTheRestOfThePeriod)
{
    BlockedTimer timer;
    TimeoutLog log(timer);
    timer.start(900);
    wait(300);
    timer.block();
    wait(200);
    const qint64 unblockedAt = log.clock.elapsed();
    timer.unblock();
    ASSERT_TRUE(testutil::waitUntil([&] { return !log.times.isEmpty(); }, 10000));
    // About 600 ms were left at the block, less the 200 ms it was held: the period is counted
    // from its start, the hold included.
    EXPECT_GE(log.times.first() - unblockedAt, 350);
    EXPECT_GE(log.times.first(), 890);
}

TEST(BlockedTimer, HoldLongerThanTheRestFiresAtOnceWithoutMakingUpMissedPeriods)
{
    BlockedTimer timer;
    TimeoutLog log(timer);
    timer.start(400);
    wait(100);
    timer.block();
    wait(900);
    const qint64 unblockedAt = log.clock.elapsed();
    timer.unblock();
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() >= 2; }, 10000));
    EXPECT_LT(log.times.at(0) - unblockedAt, 300);
    // One timeout for the hold, then the normal period again.
    EXPECT_GE(log.times.at(1) - log.times.at(0), 400);
}

TEST(BlockedTimer, ReceiverThatStopsEndsTheSeriesAndAReceiverThatBlocksKeepsTheNextPeriod)
{
    BlockedTimer stopping;
    int stops = 0;
    QObject::connect(&stopping, &BlockedTimer::timeout, [&] {
        ++stops;
        stopping.stop();
    });
    stopping.start(20);
    ASSERT_TRUE(testutil::waitUntil([&] { return stops == 1; }, 10000));
    wait(200);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(stopping.getState(), BlockedTimer::Inactive);

    // The timer re-arms before it announces: a hold taken by the receiver keeps nearly a
    // whole period, so the next run follows a period after the previous start.
    BlockedTimer blocking;
    TimeoutLog log(blocking);
    QObject::connect(&blocking, &BlockedTimer::timeout, [&] { blocking.block(); });
    blocking.start(500);
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() == 1; }, 10000));
    EXPECT_EQ(blocking.getState(), BlockedTimer::Blocked);
    wait(100);
    blocking.unblock();
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() == 2; }, 10000));
    EXPECT_GE(log.times.at(1) - log.times.at(0), 490);
}
