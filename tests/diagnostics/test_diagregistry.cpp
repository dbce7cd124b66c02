/*
 * Checks the registry of named counters and timers through its free functions. A producer call
 * updates two copies, numbered 0 and 1, while a snapshot reads one copy and a reset changes one
 * copy, so two readers can work independently. The registry is shared by the whole process and is
 * not emptied between tests, so each test uses names of its own; a reset still reaches the other
 * names in its copy. The last tests let several threads register the same names and hold
 * DiagExtremeCounter against direct registry calls.
 */
#include "diagnostics/diagregistry.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

unsigned int counter(int copy, const QString &name)
{
    const auto snap = diagCountersSnapshot(copy);
    const int i = snap.indexOf(name);
    return i < 0 ? 9999u : snap.getValue(static_cast<unsigned int>(i));
}

// The -1 for an unknown name cannot be mistaken for a lap, since laps are 0 or more.
double timer(int copy, const QString &name)
{
    const auto snap = diagTimersSnapshot(copy);
    const int i = snap.indexOf(name);
    return i < 0 ? -1.0 : snap.getValue(static_cast<unsigned int>(i));
}

} // namespace

TEST(DiagRegistry, NewCountersStartAtOneExceptSet)
{
    // A first max call with 0 registers the counter at 1, while diagSetCounter stores the 0 it is
    // given.
    diagSetCounterMax(QStringLiteral("t:max0"), 0);
    diagSetCounter(QStringLiteral("t:set0"), 0);
    EXPECT_EQ(counter(0, QStringLiteral("t:max0")), 1u);
    EXPECT_EQ(counter(1, QStringLiteral("t:max0")), 1u);
    EXPECT_EQ(counter(0, QStringLiteral("t:set0")), 0u);
    diagSetCounterMax(QStringLiteral("t:max0"), 5);
    diagSetCounterMax(QStringLiteral("t:max0"), 3);
    EXPECT_EQ(counter(0, QStringLiteral("t:max0")), 5u);
}

TEST(DiagRegistry, MinCounterKeepsValueOverResetUntilNextMin)
{
    const QString n = QStringLiteral("t:min");
    diagSetCounterMin(n, 7);
    EXPECT_EQ(counter(0, n), 7u);
    diagSetCounterMin(n, 9);
    EXPECT_EQ(counter(0, n), 7u);
    diagCountersReset(0);
    EXPECT_EQ(counter(0, n), 7u);
    // 9 is above the old 7, yet it is taken, because the first min call after a reset replaces the
    // value.
    diagSetCounterMin(n, 9);
    EXPECT_EQ(counter(0, n), 9u);
}

TEST(DiagRegistry, ResetClearsOnlyItsOwnCopyAndKindIsFixedAtRegistration)
{
    const QString set = QStringLiteral("t:kind");
    const QString max = QStringLiteral("t:resmax");
    diagSetCounter(set, 4);
    diagSetCounterMax(max, 8);
    diagSetCounterMin(set, 6); // stays a plain counter: 6 < 4 is false, no reset pending
    EXPECT_EQ(counter(0, set), 4u);

    diagCountersReset(1);
    EXPECT_EQ(counter(1, set), 0u);
    EXPECT_EQ(counter(1, max), 0u);
    EXPECT_EQ(counter(0, set), 4u);
    EXPECT_EQ(counter(0, max), 8u);

    // After the reset the first min call overwrites whatever is there.
    diagSetCounterMin(set, 6);
    EXPECT_EQ(counter(1, set), 6u);
}

TEST(DiagRegistry, TimerLapMeasuresSinceLastMarkAndResetKeepsLastLap)
{
    const QString n = QStringLiteral("t:lap");
    // The first lap has no earlier mark: it registers the timer, starts it and returns 0.
    EXPECT_EQ(diagTimerLap(n), 0.0);
    EXPECT_EQ(timer(0, n), 0.0);

    QThread::msleep(20);
    const double big = diagTimerLap(n);
    // The bound is below the 20 ms sleep to allow for a coarse clock.
    EXPECT_GE(big, 15.0);
    diagTimerMark(n);
    const double afterShort = diagTimerLap(n);
    EXPECT_EQ(afterShort, big) << "the result is the largest lap so far";

    diagTimersReset(0);
    // Copy 0 falls back to the last, short lap rather than keeping the largest one.
    const double reset = timer(0, n);
    EXPECT_LT(reset, big);
    EXPECT_GE(reset, 0.0);
    EXPECT_GE(timer(1, n), 15.0) << "copy 1 untouched by a reset of copy 0";

    const QString marked = QStringLiteral("t:markonly");
    diagTimerMark(marked);
    diagTimerMark(marked);
    EXPECT_EQ(timer(0, marked), 0.0);
}

TEST(DiagRegistry, OutOfRangeAccessGivesDefaults)
{
    DiagValues<unsigned int> v;
    v.addValue(QStringLiteral("a"), 3u);
    EXPECT_EQ(v.getValue(1), 0u);
    EXPECT_EQ(v.getName(1), QString());
    // Writing past the end is ignored and adds no entry.
    v.setValue(1, 9u);
    EXPECT_EQ(v.count(), 1);
    EXPECT_EQ(v.getValue(0), 3u);
}

TEST(DiagRegistry, ConcurrentProducersRegisterEachNameOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                diagSetCounterMax(QStringLiteral("t:conc%1").arg(i % 10), static_cast<unsigned int>(i + t));
                diagTimerLap(QStringLiteral("t:conct%1").arg(i % 5));
            }
        });
    }
    for (auto &th : threads)
        th.join();
    for (int copy = 0; copy < 2; ++copy) {
        const auto snap = diagCountersSnapshot(copy);
        int found = 0;
        // The prefix also fits the t:conct names, but those are timers and live in another
        // snapshot.
        for (int i = 0; i < snap.count(); ++i)
            found += snap.getName(static_cast<unsigned int>(i)).startsWith(QStringLiteral("t:conc")) ? 1 : 0;
        EXPECT_EQ(found, 10);
        // The last i with i % 10 = 9 is 199, and t goes up to 3: 199 + 3 = 202.
        EXPECT_EQ(counter(copy, QStringLiteral("t:conc9")), 202u);
    }
}

// A producer's extreme counter leaves both copies exactly as a registry call for every value
// would: generated values with resets of either copy in between, against a twin name fed directly.
TEST(DiagRegistry, ExtremeCounterMatchesACallForEveryValue)
{
    for (const bool minimum : {true, false}) {
        const QString cached = minimum ? QStringLiteral("t:xmin-cached") : QStringLiteral("t:xmax-cached");
        const QString direct = minimum ? QStringLiteral("t:xmin-direct") : QStringLiteral("t:xmax-direct");
        DiagExtremeCounter counterObject(cached, minimum);
        // The start value is fixed, so a failure repeats at the same step.
        quint32 state = 12345u;
        for (int step = 0; step < 3000; ++step) {
            state = state * 1664525u + 1013904223u;
            // Values stay in 0 to 79, so over 3000 steps many of them repeat.
            const unsigned int value = (state >> 8) % 80u;
            // The reset comes before both reports, so the two names meet it at the same point of
            // their sequence.
            if (state % 97u == 0u)
                diagCountersReset(static_cast<int>((state >> 4) & 1u));
            counterObject.report(value);
            if (minimum)
                diagSetCounterMin(direct, value);
            else
                diagSetCounterMax(direct, value);
            for (int copy = 0; copy < 2; ++copy)
                ASSERT_EQ(counter(copy, cached), counter(copy, direct))
                        << (minimum ? "min" : "max") << " step " << step << " copy " << copy;
        }
    }
}
