// Pacing of the link cycle against a simulated clock and timer: the timer counts whole
// milliseconds and fires late by a wake-up latency, as a real one does.
#include "link/cyclepacer.h"

#include <gtest/gtest.h>
#include <random>

namespace {

constexpr qint64 kMs = CyclePacer::NsPerMs;

} // namespace

// The mean start-to-start period is the period itself, whatever the timer's rounding and
// wake-up latency, as long as a cycle's work fits into it.
TEST(CyclePacer, MeanPeriodIsTheCyclePeriodDespiteTimerLatency)
{
    struct Case
    {
        const char *name;
        double latencyMs; // fixed; negative: random in [0, 2] ms
        double workMs;    // fixed; negative: random in [0.2, 10] ms
    };
    const Case cases[] = {
            {"small latency, short work", 0.05, 0.3},  {"typical latency", 0.7, 3.4},
            {"latency above a millisecond", 1.3, 5.0}, {"large latency", 4.5, 2.0},
            {"random latency and work", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> lat(0.0, 2.0), wrk(0.2, 10.0);
        CyclePacer pacer;
        const int cycles = 3000;
        qint64 now = 5 * kMs;
        qint64 firstStart = 0, lastStart = 0;
        for (int i = 0; i < cycles; ++i) {
            if (i == 0)
                firstStart = now;
            lastStart = now;
            pacer.cycleStarted(now);
            now += qint64((c.workMs < 0 ? wrk(rng) : c.workMs) * kMs);
            const int interval = pacer.nextIntervalMs(now);
            ASSERT_GE(interval, 0);
            ASSERT_LE(interval, 16);
            now += interval * kMs + qint64((c.latencyMs < 0 ? lat(rng) : c.latencyMs) * kMs);
        }
        const double meanMs = double(lastStart - firstStart) / (cycles - 1) / kMs;
        EXPECT_NEAR(meanMs, 16.0, 0.01);
    }
}

TEST(CyclePacer, IntervalIsWhatRemainsOfThePeriod)
{
    struct Case
    {
        double workMs;
        int interval;
    };
    for (const Case c : {Case{10.0, 6}, Case{0.2, 16}, Case{15.7, 0}, Case{16.0, 0}, Case{20.0, 0}}) {
        SCOPED_TRACE(c.workMs);
        CyclePacer pacer;
        pacer.cycleStarted(100 * kMs);
        EXPECT_EQ(pacer.nextIntervalMs(100 * kMs + qint64(c.workMs * kMs)), c.interval);
    }
}

// A cycle far off its schedule starts a new grid: no burst of short cycles after a long
// exchange, and a cycle resumed after a pause is paced from its own start.
TEST(CyclePacer, AStartFarFromTheScheduleBeginsANewGrid)
{
    CyclePacer pacer;
    pacer.cycleStarted(0);
    EXPECT_EQ(pacer.nextIntervalMs(30 * kMs), 0); // a 30 ms exchange
    pacer.cycleStarted(30 * kMs + kMs / 10);      // 14 ms behind its schedule
    EXPECT_EQ(pacer.cycleStartNs(), 30 * kMs + kMs / 10);
    EXPECT_EQ(pacer.nextIntervalMs(32 * kMs), 14);

    // Slightly late or a little early: the grid holds.
    pacer.cycleStarted(46 * kMs + kMs / 2);
    EXPECT_EQ(pacer.cycleStartNs(), 46 * kMs + kMs / 10);
    EXPECT_EQ(pacer.nextIntervalMs(50 * kMs), 12);

    // Paused: no interval asked for; the resumed cycle, 3 ms later, starts a new grid.
    pacer.cycleStarted(62 * kMs);
    pacer.cycleStarted(65 * kMs);
    EXPECT_EQ(pacer.cycleStartNs(), 65 * kMs);
    EXPECT_EQ(pacer.nextIntervalMs(67 * kMs), 14);

    // A start the schedule did not ask for, long before the scheduled one (a cycle driven
    // directly), is its own start.
    pacer.cycleStarted(70 * kMs);
    EXPECT_EQ(pacer.cycleStartNs(), 70 * kMs);
}
