#include "scripting/blockedtimer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/testutil.h"

// A Qt timer may fire up to 5 % of its interval early (a coarse timer keeps that accuracy) and,
// on a loaded machine, late by any amount, also between its re-arm and a receiver's reading of the
// clock. So the lower bounds below are 95 % of the time the timer was asked to run, less the
// clock's millisecond, and they are measured from a moment before the timer was armed; the upper
// bounds only tell "at once" from "after a period" and leave far more than any plausible delay.

namespace {

// The least time a timer started for `ms` may take, read on a millisecond clock.
qint64 atLeast(qint64 ms)
{
    return ms * 95 / 100 - 1;
}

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
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() >= 3; }, 30000));
    EXPECT_GE(log.times.at(2), atLeast(150));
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
    timer.start(3000);
    wait(300);
    timer.block();
    wait(1500);
    const qint64 unblockedAt = log.clock.elapsed();
    timer.unblock();
    ASSERT_TRUE(testutil::waitUntil([&] { return !log.times.isEmpty(); }, 30000));
    // About 2700 ms were left at the block, less the 1500 ms it was held: the period is counted
    // from its start, the hold included. Without the hold taken off, the timeout would come 1500
    // ms later.
    EXPECT_GE(log.times.first(), atLeast(3000));
    EXPECT_LT(log.times.first(), std::max<qint64>(3000, unblockedAt) + 1000);
}

TEST(BlockedTimer, HoldLongerThanTheRestFiresAtOnceWithoutMakingUpMissedPeriods)
{
    BlockedTimer timer;
    TimeoutLog log(timer);
    timer.start(1000);
    wait(100);
    timer.block();
    wait(1200);
    const qint64 unblockedAt = log.clock.elapsed();
    timer.unblock();
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() >= 2; }, 30000));
    // At once, not after the 900 ms left at the block nor after a whole period.
    EXPECT_LT(log.times.at(0) - unblockedAt, 600);
    // One timeout for the hold, then the normal period again, counted from that timeout (which
    // came after the unblock); missed periods would follow at once.
    EXPECT_GE(log.times.at(1) - unblockedAt, atLeast(1000));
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
    ASSERT_TRUE(testutil::waitUntil([&] { return stops == 1; }, 30000));
    wait(200);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(stopping.getState(), BlockedTimer::Inactive);

    // The timer re-arms before it announces: a hold taken by the receiver keeps nearly a
    // whole period, so the next run follows a period after the previous start. Had it re-armed
    // after the announcement, the hold would keep nothing and the next run follow the unblock
    // at once, 100 ms after the first.
    BlockedTimer blocking;
    TimeoutLog log(blocking);
    QObject::connect(&blocking, &BlockedTimer::timeout, [&] { blocking.block(); });
    blocking.start(1000);
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() == 1; }, 30000));
    EXPECT_EQ(blocking.getState(), BlockedTimer::Blocked);
    wait(100);
    blocking.unblock();
    ASSERT_TRUE(testutil::waitUntil([&] { return log.times.size() == 2; }, 30000));
    // The first reading may come late after the re-arm; far less late than this.
    EXPECT_GE(log.times.at(1) - log.times.at(0), 600);
}
