/*
 * Checks a bounded ring that carries trajectory points from a producer to a consumer: its resting
 * values, its limit of 70 with a timed wait, its order, and its behaviour between two threads.
 * Points are built from a line number, so the taking side can compute what should arrive without
 * keeping copies. The single-threaded tests pin down bounds and order exactly. In the threaded
 * ones the test's own thread puts and a QThread takes, with atomics carrying the result back.
 */
#include "trajectory/axestrajpoint.h"
#include "trajectory/trajpointsqueue.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QueuedTrajPoint pointOfLine(int line)
{
    QueuedTrajPoint p;
    p.line = line;
    p.pos.at(0) = line * 0.5;
    p.vel.at(2) = -line;
    p.segType = 2;
    p.syncOutput = static_cast<uint8_t>(line);
    return p;
}

void expectResting(const QueuedTrajPoint &p)
{
    EXPECT_EQ(p.line, -1);
    EXPECT_EQ(p.laserPower, -1);
    EXPECT_EQ(p.segType, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.pos.value(i), 0.0);
        EXPECT_EQ(p.vel.value(i), 0.0);
        EXPECT_EQ(p.acc.value(i), 0.0);
        EXPECT_EQ(p.jerk.value(i), 0.0);
    }
}

} // namespace

TEST(TrajPointsQueue, FreshQueueAndPointDefaults)
{
    EXPECT_EQ(QueuedTrajPoint().laserPower, -1);
    TrajPointsQueue q;
    EXPECT_EQ(q.count(), 0);
    // Starts from a filled point, so the check passes only if the failed take overwrites it with
    // the resting values instead of leaving it alone.
    QueuedTrajPoint out = pointOfLine(99);
    EXPECT_FALSE(q.take(out));
    expectResting(out);
    expectResting(q.getLastPut());
    EXPECT_STREQ(q.metaObject()->className(), "TrajPointsQueue");

    // The point handed to the link starts zeroed; the link reads the twelve positions.
    const AxesTrajPoint a;
    for (int i = 0; i < AxesTrajPoint::AxesCount; ++i) {
        EXPECT_EQ(a.pos[i], 0.0);
        EXPECT_EQ(a.vel[i], 0.0);
    }
    // Zero here, whereas a fresh QueuedTrajPoint holds -1 in line and laserPower: the defaults of
    // the two types are not interchangeable.
    EXPECT_EQ(a.line, 0);
    EXPECT_EQ(a.laserPower, 0);
    EXPECT_EQ(a.auxWord, 0);
}

TEST(TrajPointsQueue, CapacityTimeoutAndRecovery)
{
    TrajPointsQueue q;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < TrajPointsQueue::kCapacity; ++i)
        ASSERT_TRUE(q.put(pointOfLine(i)));
    // A single wait lasts 300 ms, so staying under 250 ms for the whole fill shows that no put had
    // to wait.
    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_EQ(q.count(), 70);

    // The seventy-first waits its 300 ms and changes nothing.
    const qint64 before = q.msSinceLastPut();
    timer.restart();
    EXPECT_FALSE(q.put(pointOfLine(1000)));
    EXPECT_GE(timer.elapsed(), 280);
    EXPECT_EQ(q.count(), 70);
    EXPECT_EQ(q.getLastPut().line, 69);
    EXPECT_GE(q.msSinceLastPut(), before + 250);

    QueuedTrajPoint out;
    ASSERT_TRUE(q.take(out));
    EXPECT_EQ(out.line, 0);
    timer.restart();
    EXPECT_TRUE(q.put(pointOfLine(70)));
    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_LT(q.msSinceLastPut(), 100);
    EXPECT_EQ(q.getLastPut().line, 70);
}

TEST(TrajPointsQueue, OrderAcrossTheWrapAndTheEmptyRing)
{
    TrajPointsQueue q;
    int next = 0;
    int expected = 0;
    QueuedTrajPoint out;
    // 150 points through the ring in uneven bursts: both indexes wrap twice.
    const int bursts[] = {3, 50, 69, 1, 27};
    // The first pass accepts 3, 50, 45 (the ring is full at 70), 1 and 27 points, 126 in all, and
    // takes 2, 26, 35, 1 and 14, which leaves 48. The second accepts the last 24. The count check
    // keeps a put from running into its 300 ms wait, as nothing else would empty the ring
    // meanwhile.
    while (next < 150) {
        for (int b : bursts) {
            for (int i = 0; i < b && next < 150 && q.count() < TrajPointsQueue::kCapacity; ++i)
                ASSERT_TRUE(q.put(pointOfLine(next++)));
            const int takes = b / 2 + 1;
            for (int i = 0; i < takes && q.take(out); ++i) {
                EXPECT_EQ(out.line, expected);
                EXPECT_EQ(out.pos.value(0), expected * 0.5);
                EXPECT_EQ(out.syncOutput, static_cast<uint8_t>(expected));
                ++expected;
            }
        }
    }
    while (q.take(out))
        EXPECT_EQ(out.line, expected++);
    EXPECT_EQ(expected, 150);
    // The empty ring answers with a copy of the last point taken.
    QueuedTrajPoint again = pointOfLine(5);
    EXPECT_FALSE(q.take(again));
    EXPECT_EQ(again.line, 149);
    EXPECT_EQ(again.pos.value(0), 149 * 0.5);
    EXPECT_EQ(q.count(), 0);
}

TEST(TrajPointsQueue, OneProducerOneConsumerThread)
{
    TrajPointsQueue q;
    constexpr int kPoints = 20000;
    std::atomic<int> taken{0};
    std::atomic<bool> ordered{true};
    // The taken counter doubles as the line number expected next, so a lost, repeated or swapped
    // point clears the ordered flag, which is never set again. Ten seconds without a point end the
    // loop, which is shorter than the 15 s the test waits for the thread.
    QThread *consumer = QThread::create([&]() {
        QueuedTrajPoint out;
        QElapsedTimer idle;
        idle.start();
        while (taken.load() < kPoints && idle.elapsed() < 10000) {
            if (q.take(out)) {
                if (out.line != taken.load() || out.vel.value(2) != -out.line)
                    ordered = false;
                ++taken;
                idle.restart();
            } else {
                QThread::yieldCurrentThread();
            }
        }
    });
    consumer->start();
    for (int i = 0; i < kPoints; ++i) {
        // A refused point is offered again before the next one is built, so a timeout delays the
        // sequence but leaves no gap in it.
        while (!q.put(pointOfLine(i))) {
        }
    }
    ASSERT_TRUE(consumer->wait(15000));
    delete consumer;
    EXPECT_EQ(taken.load(), kPoints);
    EXPECT_TRUE(ordered.load());
    EXPECT_EQ(q.getLastPut().line, kPoints - 1);
}

// Takes of many points at once: in order across the wrap, never more than asked or held, the
// last one answered again by a take from the empty ring.
TEST(TrajPointsQueue, TakeOfManyAtOnce)
{
    TrajPointsQueue q;
    QueuedTrajPoint out[TrajPointsQueue::kCapacity];
    EXPECT_EQ(q.take(out, 5), 0);
    int next = 0;
    int expected = 0;
    // The ring is topped up to 59 before each ask, so 70 and 69 ask for more than is held and get
    // 59, while 0 and -3 get nothing. The uneven sizes shift the start of each batch around the
    // ring.
    const int asks[] = {1, 0, 70, 13, 69, 2, -3, 40};
    for (int round = 0; round < 6; ++round) {
        for (int ask : asks) {
            while (q.count() < TrajPointsQueue::kCapacity - 11)
                ASSERT_TRUE(q.put(pointOfLine(next++)));
            const int held = q.count();
            const int n = q.take(out, ask);
            ASSERT_EQ(n, std::max(0, std::min(ask, held))) << "ask " << ask;
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(out[i].line, expected);
                EXPECT_EQ(out[i].pos.value(0), expected * 0.5);
                ++expected;
            }
            EXPECT_EQ(q.count(), held - n);
        }
    }
    while (q.take(out, 1) == 1)
        EXPECT_EQ(out[0].line, expected++);
    EXPECT_EQ(expected, next);
    QueuedTrajPoint again;
    EXPECT_FALSE(q.take(again));
    EXPECT_EQ(again.line, next - 1);
}

// A producer that finds the ring full waits for the consumer's takes of many points and is woken
// by them well inside its 300 ms: every put is accepted and every point arrives once, in order.
TEST(TrajPointsQueue, FullRingProducerWokenByTakesOfMany)
{
    TrajPointsQueue q;
    constexpr int kPoints = 6000;
    std::atomic<int> taken{0};
    std::atomic<bool> ordered{true};
    QThread *consumer = QThread::create([&]() {
        QueuedTrajPoint out[TrajPointsQueue::kCapacity];
        QElapsedTimer idle;
        idle.start();
        int round = 0;
        while (taken.load() < kPoints && idle.elapsed() < 10000) {
            // Let the ring fill now and then, so that the producer waits.
            if (++round % 8 == 0)
                QThread::usleep(500);
            // Asks for 2 up to 70 points, then 1, and starts over; the array holds a full ring, so
            // the largest ask fits.
            const int n = q.take(out, 1 + round % TrajPointsQueue::kCapacity);
            for (int i = 0; i < n; ++i) {
                if (out[i].line != taken.load())
                    ordered = false;
                ++taken;
            }
            if (n > 0)
                idle.restart();
        }
    });
    consumer->start();
    int refused = 0;
    for (int i = 0; i < kPoints; ++i) {
        // Counts the refusal and steps back to offer the same line again, so a timeout fails the
        // refused check alone and not the order check as well.
        if (!q.put(pointOfLine(i))) {
            ++refused;
            --i;
        }
    }
    ASSERT_TRUE(consumer->wait(15000));
    delete consumer;
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(taken.load(), kPoints);
    EXPECT_TRUE(ordered.load());
}
