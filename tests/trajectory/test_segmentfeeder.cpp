// The segment feeder and its reader: a program read through the real feeder thread arrives in
// order and built with the modal state of the words before it, zero-length moves become event
// carriers, a start from a line gets its access moves, non-motion segments end the feed, a start
// past the end reads as the end of the path, the corner-cut fractions, and bounded hand-overs.
#include "executiontestutil.h"
#include "plannertestutil.h"
#include "support/holdgate.h"
#include "support/testutil.h"
#include "trajectory/pathsection.h"
#include "trajectory/segmentsreader.h"
#include "trajectory/segqueue.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

using namespace plannertest;

namespace {

struct Read
{
    int type;
    Vector6 start;
    Vector6 end;
    double feed;
    double startCut;
    bool rotFollow;
};

// Reads until the feeder has finished and nothing is left (bounded).
QList<Read> readAll(SegmentsReader &reader, bool rotAxis = false)
{
    QList<Read> out;
    const MaxMotionValues m = limits(100.0, 1000.0, 5000.0);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        PathSegment *s = reader.readSegment(m, rotAxis);
        if (s) {
            out.append(
                    {s->getType(), s->getStartPos(), s->getEndPos(), s->getFeed(), s->getStartCut(), s->isRotFollow()});
            continue;
        }
        if (!reader.isRunning() && !reader.queue()->hasSegment())
            break;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return out;
}

struct FeederRig
{
    Machine machine;
    Program program;
    SegmentsReader reader{&machine.params, false};
    bool start(int segNr = 0, const Vector6 &from = Vector6())
    {
        reader.setSegmentSource(&program.list);
        return reader.setParams(&machine.params) && reader.start(from, segNr, PathSection::kFeederRequest);
    }
};

} // namespace

TEST(SegmentFeeder, ProgramArrivesInOrderWithTheModalStateOfEarlierWords)
{
    FeederRig r;
    r.program.add("G1 X10");
    r.program.add("G1 X10"); // no length
    r.program.add("F600");
    r.program.add("G1 X20");
    r.program.add("G0 X20 Y5");
    ASSERT_TRUE(r.start());
    const QList<Read> got = readAll(r.reader);
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got.at(0).type, TP_STRAIGHT_FEED);
    EXPECT_EQ(got.at(1).type, TP_ZERO_LENGTH);
    EXPECT_EQ(got.at(2).type, TP_FEEDRATE);
    EXPECT_EQ(got.at(3).type, TP_STRAIGHT_FEED);
    EXPECT_NEAR(got.at(3).feed, 10.0, 1e-12); // 600 per minute
    EXPECT_EQ(got.at(3).start.value(0), 10.0);
    EXPECT_EQ(got.at(4).type, TP_STRAIGHT_TRAVERSE);
    EXPECT_EQ(got.at(4).end.value(1), 5.0);
    EXPECT_FALSE(r.reader.isRunning());
    EXPECT_EQ(r.reader.readSegment(limits(100, 1000, 5000), false), nullptr);
}

TEST(SegmentFeeder, NonMotionSegmentEndsTheFeedAndAStartPastTheEndReadsAsTheEnd)
{
    {
        FeederRig r;
        r.program.add("G1 X1");
        r.program.add("G4 P1");
        r.program.add("G1 X2");
        ASSERT_TRUE(r.start());
        const QList<Read> got = readAll(r.reader);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got.first().end.value(0), 1.0);
    }
    {
        FeederRig r;
        r.program.add("G1 X1");
        ASSERT_TRUE(r.start(5));
        EXPECT_EQ(r.reader.readSegment(limits(100, 1000, 5000), false), nullptr);
        EXPECT_FALSE(r.reader.isRunning());
    }
}

TEST(SegmentFeeder, StartFromALineViaSafeZInsertsThreeAccessMoves)
{
    struct Case
    {
        Vector6 machine;
        int moves; // access moves before the program's own move
    };
    const QList<Case> cases = {{Vector6(0, 0, 10, 0, 0, 0), 3}, {Vector6(100, 0, -2, 0, 0, 0), 0}};
    for (const Case &c : cases) {
        FeederRig r;
        r.program.add("G1 X100 Z-2");
        r.program.add("G1 X110 Z-2");
        r.program.list[1]->setStartPointInfo(StartPointInfo(true, 1, 50.0, Vector6(100, 0, -2, 0, 0, 0)));
        ASSERT_TRUE(r.start(1, c.machine));
        const QList<Read> got = readAll(r.reader);
        ASSERT_EQ(got.size(), c.moves + 1);
        if (c.moves == 3) {
            EXPECT_EQ(got.at(0).end.value(2), 50.0);
            EXPECT_EQ(got.at(1).end.value(0), 100.0);
            EXPECT_EQ(got.at(1).end.value(2), 50.0);
            EXPECT_EQ(got.at(2).end.value(2), -2.0);
        }
        EXPECT_EQ(got.last().end.value(0), 110.0);
        EXPECT_EQ(got.last().start.value(0), 100.0);
    }
}

// The access moves go to the resume point, a machine position, whatever units the program is
// in: each move starts where the one before it ends, up to the safe height and down to the
// point, and the program goes on from there.
TEST(SegmentFeeder, AccessMovesReachTheResumePointInEveryUnit)
{
    const struct
    {
        const char *what;
        UnitType native;
        UnitType program;
        const char *resume;
        const char *next;
        Vector6 point; // the resume point, native
        double safeZ;  // native
        double end;    // X at the end of the next move, native
    } cases[] = {
            {"millimetres", UNITS_MM, UNITS_MM, "G1 X25.4 Z-2.54", "G1 X50.8 Z-2.54", Vector6(25.4, 0, -2.54, 0, 0, 0),
             50.0, 50.8},
            {"inch program", UNITS_MM, UNITS_INCH, "G1 X1 Z-0.1", "G1 X2 Z-0.1", Vector6(25.4, 0, -2.54, 0, 0, 0), 50.0,
             50.8},
            {"inch machine", UNITS_INCH, UNITS_MM, "G1 X25.4 Z-2.54", "G1 X50.8 Z-2.54", Vector6(1, 0, -0.1, 0, 0, 0),
             2.0, 2.0},
    };
    for (const auto &c : cases) {
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", straight" : ", safe Z"));
            FeederRig r;
            r.machine.params.setNativeUnits(c.native, false);
            r.machine.params.setUnits(c.program);
            r.program.add(QString::fromLatin1(c.resume));
            r.program.add(QString::fromLatin1(c.next));
            r.program.list[1]->setStartPointInfo(StartPointInfo(true, mode, c.safeZ, c.point));
            const Vector6 machine(0, 0, c.safeZ / 5, 0, 0, 0);
            ASSERT_TRUE(r.start(1, machine));
            const QList<Read> got = readAll(r.reader);
            ASSERT_EQ(got.size(), mode == 0 ? 2 : 4);
            for (int i = 0; i < got.size(); ++i) {
                const Vector6 from = i == 0 ? machine : got.at(i - 1).end;
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_NEAR(got.at(i).start.value(axis), from.value(axis), 1e-9) << i << " " << axis;
                }
            }
            if (mode == 1) {
                EXPECT_NEAR(got.at(0).end.value(2), c.safeZ, 1e-9);
            }
            const Vector6 reached = got.at(got.size() - 2).end;
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(reached.value(axis), c.point.value(axis), 1e-9) << axis;
            }
            EXPECT_NEAR(got.last().end.value(0), c.end, 1e-9);
        }
    }
}

TEST(SegmentFeeder, CornerCutFractionsAndRotationFollow)
{
    struct Case
    {
        double precision;
        QString move;
        bool rotAxis;
        double cut;
        bool follow;
    };
    const QList<Case> cases = {
            {0.1, QStringLiteral("G1 X10"), false, 0.01, false},
            {8.0, QStringLiteral("G1 X10"), false, 0.45, false},
            {0.1, QStringLiteral("G1 Z5"), true, 0.02, false},
            {0.1, QStringLiteral("G1 X3 Y4"), true, 0.02, true},
    };
    for (const Case &c : cases) {
        FeederRig r;
        r.machine.params.setPrecision(c.precision);
        r.program.add(c.move);
        ASSERT_TRUE(r.start());
        const QList<Read> got = readAll(r.reader, c.rotAxis);
        ASSERT_EQ(got.size(), 1) << qPrintable(c.move);
        EXPECT_NEAR(got.first().startCut, c.cut, 1e-12) << qPrintable(c.move);
        EXPECT_EQ(got.first().rotFollow, c.follow) << qPrintable(c.move);
    }
}

// The feeder writes every move's feed from the F in force: a length per minute in the
// program's units, run in native units per second as the coordinates are; a move of rotary axes
// alone takes F in degrees per minute and runs in radians per second. The F comes from an F word
// of the program or from the store the run starts with (a run from a line, an MDI line).
TEST(SegmentFeeder, FeedRunsInNativeUnitsPerSecond)
{
    const double in = 25.4;
    const struct
    {
        UnitType native;
        UnitType program;
        double f;
        const char *move;
        double feed;
    } cases[] = {
            {UNITS_MM, UNITS_MM, 600, "G1 X10", 10.0},
            {UNITS_MM, UNITS_INCH, 20, "G1 X1", 20 * in / 60},
            {UNITS_MM, UNITS_INCH, 20, "G2 X2 Y0 R1", 20 * in / 60},
            {UNITS_INCH, UNITS_MM, 254, "G1 X25.4", 254 / in / 60},
            {UNITS_INCH, UNITS_INCH, 20, "G1 X1", 20.0 / 60},
            {UNITS_MM, UNITS_INCH, 20, "G1 A90", 20 * kPi / 180 / 60},
            {UNITS_INCH, UNITS_MM, 20, "G1 A90", 20 * kPi / 180 / 60},
            // A feed beyond what a double holds in millimetres stays the largest one.
            {UNITS_MM, UNITS_INCH, std::numeric_limits<double>::max(), "G1 X1",
             std::numeric_limits<double>::max() / 60},
    };
    for (const auto &c : cases) {
        for (const bool fromStore : {false, true}) {
            SCOPED_TRACE(std::string(c.move) + (c.native == UNITS_INCH ? ", inch machine" : ", mm machine")
                         + (c.program == UNITS_INCH ? ", G20" : ", G21") + (fromStore ? ", F in the store" : ""));
            FeederRig r;
            r.machine.axes.rotary = {3};
            r.machine.params.setNativeUnits(c.native, false);
            r.machine.params.setUnits(c.program);
            if (fromStore)
                r.machine.params.setFeedrate(c.f);
            else
                r.program.add(QStringLiteral("F%1").arg(c.f));
            r.program.add(QString::fromLatin1(c.move));
            ASSERT_TRUE(r.start());
            const QList<Read> got = readAll(r.reader, true);
            ASSERT_FALSE(got.isEmpty());
            EXPECT_EQ(got.last().type, c.move[1] == '2' ? TP_ARC_FEED : TP_STRAIGHT_FEED);
            EXPECT_NEAR(got.last().feed, c.feed, 1e-12 * std::max(1.0, c.feed));
        }
    }
}

TEST(SegmentFeeder, HandOverWaitsAreBoundedAndEndOnTheStopFlag)
{
    // Declared before the rig, which keeps pointers to them: the blocked feeder thread reads the
    // release flag until the rig's end stops that thread, which may be after the test's last line.
    std::atomic<bool> release{false};
    std::atomic<bool> stop{true};
    FeederRig r;
    // Released on every way out of the test, before the rig waits for the feeder thread.
    struct ReleaseOnExit
    {
        std::atomic<bool> &flag;
        ~ReleaseOnExit() { flag.store(true); }
    } releaseOnExit{release};
    r.program.add("G1 X1");
    r.reader.setSegmentSource(&r.program.list);
    // A feeder thread that cannot answer: its event loop is blocked for the whole wait.
    QThread *feederThread = r.reader.queue()->thread();
    QMetaObject::invokeMethod(
            r.reader.queue(),
            [&] {
                while (!release.load())
                    QThread::msleep(1);
            },
            Qt::QueuedConnection);
    ASSERT_NE(feederThread, QThread::currentThread());

    QSignalSpy errors(&r.reader, &SegmentsReader::segBuildErr_SIG);
    r.reader.setHandOverTimeout(200);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(r.reader.setParams(&r.machine.params));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(errors.size(), 1);

    // The stop flag ends the wait early and quietly.
    r.reader.setStopFlag(&stop);
    r.reader.setHandOverTimeout(60000);
    t.restart();
    EXPECT_FALSE(r.reader.start(Vector6(), 0, PathSection::kFeederRequest));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(errors.size(), 1);
    release.store(true);
    // The start that was given up arrives once the feeder's thread is free: the caller has left
    // the program to others, so it is dropped and reads nothing.
    QMetaObject::invokeMethod(
            r.reader.queue(), [] {}, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(r.reader.isRunning());
    EXPECT_EQ(r.reader.queue()->entryCount(), 0);
}

// A program load clears the list a run's feeder reads. Once the run's stop has returned the
// feeder reads it no more: a refill under way when the stop comes (held here before it reads its
// next segment) ends first, and the stop waits for it.
TEST(SegmentFeeder, AStopReturnsOnceTheFeederNoLongerReadsTheProgram)
{
    std::atomic<bool> started{false};
    FeederRig r;
    for (int i = 1; i <= 2000; ++i)
        r.program.add(QStringLiteral("G1 X%1 Y%2 F600").arg(i * 0.1).arg(i % 2));
    testutil::HoldGate refill(r.reader.queue()->buildHoldPoint(), [&] { return started.load(); });
    ASSERT_TRUE(r.start());
    started = true;
    // Taking segments asks the feeder for more; its refill is held before its next segment.
    const MaxMotionValues m = limits(100.0, 1000.0, 5000.0);
    QElapsedTimer t;
    t.start();
    while (!refill.isHeld() && t.elapsed() < 30000) {
        r.reader.readSegment(m, false);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(refill.isHeld());

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        r.reader.stop();
        stopped = true;
    });
    EXPECT_TRUE(testutil::waitUntil([&] { return !r.reader.isRunning(); }))
            << "the stop is seen at once, not queued behind the fill";
    EXPECT_FALSE(stopped.load()) << "the stop returned while the feeder was inside a fill";
    refill.release();
    stopper.join();
    EXPECT_TRUE(stopped.load());
    // As a load does: the list is cleared and refilled while the feeder's thread goes on with its
    // events (ThreadSanitizer sees any read of it from there).
    r.program.list.clear();
    r.program.add(QStringLiteral("G1 X1"));
    QMetaObject::invokeMethod(
            r.reader.queue(), [] {}, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(r.reader.isRunning());
}

TEST(SegmentFeeder, EveryMoveStartsWhereThePathBeforeItEnded)
{
    // Arcs whose programmed ends (six decimals) lie a hair off their circles: the move after each
    // starts exactly where the arc's path ends, not at the programmed end a few 1e-6 away, and
    // each arc's path begins where it starts.
    FeederRig r;
    r.program.add("G1 X10.123457 Y3.210987");
    double x = 10.123457;
    double y = 3.210987;
    for (int i = 0; i < 12; ++i) {
        const double cx = x + 1.5 + 0.1 * i;
        const double cy = y + 0.7;
        const double radius = std::hypot(cx - x, cy - y);
        const double angle = std::atan2(y - cy, x - cx) + 1.1 + 0.05 * i;
        const double ex = cx + radius * std::cos(angle);
        const double ey = cy + radius * std::sin(angle);
        r.program.add(QStringLiteral("G3 X%1 Y%2 I%3 J%4").arg(num(ex), num(ey), num(cx - x), num(cy - y)));
        x = num(ex).toDouble();
        y = num(ey).toDouble();
        if (i % 3 == 2) {
            x += 1.0;
            r.program.add(QStringLiteral("G1 X%1 Y%2").arg(num(x), num(y)));
        }
    }
    ASSERT_TRUE(r.start());
    const MaxMotionValues m = limits(100.0, 1000.0, 5000.0);
    QList<Vector6> starts;
    QList<Vector6> pathStarts;
    QList<Vector6> pathEnds;
    QList<Vector6> programmedEnds;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        PathSegment *s = r.reader.readSegment(m, false);
        if (s) {
            starts.append(s->getStartPos());
            pathStarts.append(s->Path6(-s->getStartCutLen(), 0));
            pathEnds.append(s->Path6(s->getLen() - s->getStartCutLen(), 0));
            programmedEnds.append(s->getEndPos());
            continue;
        }
        if (!r.reader.isRunning() && !r.reader.queue()->hasSegment())
            break;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_EQ(starts.size(), r.program.list.size());
    double worstOffCircle = 0.0;
    for (int k = 1; k < starts.size(); ++k) {
        for (int i = 0; i < 6; ++i) {
            // The path itself begins there too (an arc's radius is its centre's distance from
            // the start, not from the start rounded to single precision).
            EXPECT_NEAR(pathStarts.at(k).value(i), starts.at(k).value(i), 1e-12) << "move " << k << " axis " << i;
            EXPECT_EQ(starts.at(k).value(i), pathEnds.at(k - 1).value(i)) << "move " << k << " axis " << i;
            const double off = std::fabs(pathEnds.at(k - 1).value(i) - programmedEnds.at(k - 1).value(i));
            EXPECT_LT(off, 1e-5) << "move " << k << " axis " << i;
            worstOffCircle = std::max(worstOffCircle, off);
        }
    }
    EXPECT_GT(worstOffCircle, 0.0); // the program shows the difference
}
