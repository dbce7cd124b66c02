#include "device/devicedelegat.h"
#include "interpreter/cannedcycles.h"
#include "interpreter/gcodeparser.h"
#include "params/params.h"
#include "segments/pathsegment.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// A store with every axis enabled and linear, XY plane, absolute distances, millimetres in and
// out, return to the initial level.
class CycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.setDeviceDelegat(&device);
        store.setParam(4002, 17);
        store.setParam(4003, 90);
        store.setParam(4006, 21);
        store.setParam(4007, 98);
        store.setFeedrate(100);
    }

    QSharedPointer<PathSegment> cycle(const QString &line, bool firstOfSequence = true)
    {
        GCodeParser parser;
        GCodeWords words;
        EXPECT_TRUE(parser.parse(line, words)) << line.toStdString();
        QSharedPointer<PathSegment> s(new PathSegment(words, false, 0));
        s->setCycleInitPlane(firstOfSequence);
        s->setCommNr(17);
        s->setLine(4);
        s->setOrigLine(4);
        s->setSegStartPos(Vector6(0, 0, 3, 0, 0, 0));
        return s;
    }

    PathSegmentList expand(const QString &line, const Vector6 &from, bool firstOfSequence = true)
    {
        const QSharedPointer<PathSegment> s = cycle(line, firstOfSequence);
        s->build(from, &store);
        return expandCycleSegment(s, &store, from);
    }

    // Each move as "R" (rapid) or "F" (feed) and its end X, Y, Z.
    static QString path(const PathSegmentList &moves)
    {
        QStringList parts;
        for (const QSharedPointer<PathSegment> &m : moves) {
            const Vector6 e = m->getEndPos();
            parts << QStringLiteral("%1(%2,%3,%4)")
                             .arg(m->getType() == TP_STRAIGHT_TRAVERSE ? QStringLiteral("R") : QStringLiteral("F"))
                             .arg(e.value(0), 0, 'g', 10)
                             .arg(e.value(1), 0, 'g', 10)
                             .arg(e.value(2), 0, 'g', 10);
        }
        return parts.join(QLatin1Char(' '));
    }

    DeviceDelegat device;
    Params store;
};

} // namespace

TEST_F(CycleTest, G81DrillsAndKeepsTheCycleParameters)
{
    const PathSegmentList moves = expand(QStringLiteral("G81 X10 Y10 Z-5 R2"), Vector6(0, 0, 20, 0, 0, 0));
    EXPECT_EQ(path(moves), QStringLiteral("R(10,10,20) R(10,10,2) F(10,10,-5) R(10,10,20)"));
    EXPECT_EQ(store.getCannedCycleRPlane(), 2.0);     // 4008
    EXPECT_EQ(store.getCannedCyclePos(), -5.0);       // 4009
    EXPECT_EQ(store.getCannedCycleInitPlane(), 20.0); // 4013
    const QList<double> values{-5, 2, 20, 0, 0};
    for (const QSharedPointer<PathSegment> &m : moves) {
        EXPECT_EQ(m->getCycleValues(), values);
        EXPECT_EQ(m->getMotionKind(), 36);
        EXPECT_EQ(m->getCommNr(), 17);
        EXPECT_EQ(m->getLastCommNr(), 17);
        EXPECT_EQ(m->getLine(), 4);
        EXPECT_EQ(m->getSegStartPos().value(2), 3.0);
        EXPECT_FALSE(m->isMachineCoords());
    }

    // G99 ends at the R plane.
    store.setParam(4007, 99);
    EXPECT_EQ(path(expand(QStringLiteral("G81 X10 Y10 Z-5 R2"), Vector6(0, 0, 20, 0, 0, 0))),
              QStringLiteral("R(10,10,20) R(10,10,2) F(10,10,-5) R(10,10,2)"));
}

TEST_F(CycleTest, FollowingBlocksReuseDepthAndInitialLevel)
{
    expand(QStringLiteral("G81 X10 Y10 Z-5 R2"), Vector6(0, 0, 20, 0, 0, 0));
    // A repeat through the modal motion: depth from 4009, the initial level is not re-recorded
    // even though the tool now stands at the R plane.
    const PathSegmentList moves = expand(QStringLiteral("G81 X20"), Vector6(10, 10, 2, 0, 0, 0), false);
    EXPECT_EQ(path(moves), QStringLiteral("R(20,10,2) F(20,10,-5) R(20,10,20)"));
    EXPECT_EQ(store.getCannedCycleInitPlane(), 20.0);

    // A block without X, Y and Z moves nothing, but its R still lands in 4008.
    EXPECT_TRUE(expand(QStringLiteral("G81 R7"), Vector6(0, 0, 20, 0, 0, 0)).isEmpty());
    EXPECT_EQ(store.getCannedCycleRPlane(), 7.0);
}

TEST_F(CycleTest, RepeatCountReadsParameters)
{
    // K written with a parameter read repeats G81 like G82 and G83.
    store.setParam(4003, 91);
    store.setParam(1, 2);
    EXPECT_EQ(path(expand(QStringLiteral("G81 X5 Z-1 R1 K#1"), Vector6(0, 0, 10, 0, 0, 0))),
              QStringLiteral("R(5,0,10) R(5,0,1) F(5,0,-1) R(5,0,10) R(10,0,10) R(10,0,1) F(10,0,-1) R(10,0,10)"));
    for (const double k : {0.0, -1.0, 1.5}) {
        SCOPED_TRACE(k);
        store.setParam(1, k);
        EXPECT_TRUE(expand(QStringLiteral("G81 X5 Z-1 R1 K#1"), Vector6(0, 0, 10, 0, 0, 0)).isEmpty());
        EXPECT_TRUE(expand(QStringLiteral("G82 X5 Z-1 R1 K#1"), Vector6(0, 0, 10, 0, 0, 0)).isEmpty());
        EXPECT_TRUE(expand(QStringLiteral("G83 X5 Z-1 R1 K#1"), Vector6(0, 0, 10, 0, 0, 0)).isEmpty());
    }
}

TEST_F(CycleTest, G82DwellsThroughTheFeedMove)
{
    const PathSegmentList moves = expand(QStringLiteral("G82 X1 Y2 Z-3 R1 P1500"), Vector6(0, 0, 5, 0, 0, 0));
    EXPECT_EQ(path(moves), QStringLiteral("R(1,2,5) R(1,2,1) F(1,2,-3) R(1,2,5)"));
    EXPECT_EQ(store.getCannedCycleWaitTime(), 1500.0); // 4010
    EXPECT_EQ(moves.at(2)->getCycleValues(), (QList<double>{-3, 1, 5, 1500, 0, 1500}));
    EXPECT_EQ(moves.at(3)->getCycleValues(), (QList<double>{-3, 1, 5, 1500, 0}));
    EXPECT_EQ(moves.at(2)->getMotionKind(), 37);
}

TEST_F(CycleTest, G83PecksWithClearance)
{
    store.setCannedCyclePeckTolerance(0.5); // 4012
    const PathSegmentList moves = expand(QStringLiteral("G83 X0 Y0 Z-5 R2 Q3"), Vector6(0, 0, 20, 0, 0, 0));
    EXPECT_EQ(path(moves), QStringLiteral("R(0,0,2) F(0,0,-1) R(0,0,2) R(0,0,-0.5) F(0,0,-4) R(0,0,2) "
                                          "R(0,0,-3.5) F(0,0,-5) R(0,0,20)"));
    EXPECT_EQ(store.getCannedCyclePeck(), 3.0); // 4011
    const QList<double> feed{-5, 2, 20, 0, 3, 0};
    EXPECT_EQ(moves.at(1)->getCycleValues(), feed);
    EXPECT_TRUE(moves.at(1)->isMachineCoords());  // pecks are machine moves
    EXPECT_TRUE(moves.at(3)->isMachineCoords());  // and so are the clearance rapids
    EXPECT_FALSE(moves.at(2)->isMachineCoords()); // retracts follow the block
    EXPECT_EQ(moves.at(1)->getMotionKind(), 38);

    const struct
    {
        const char *line;
        const char *path;
    } single[] = {
            {"G83 Z-5 R2", "R(0,0,2) F(0,0,-5) R(0,0,20)"}, // no peck length (4011 is 0)
            {"G83 Z-5 R2 Q10", "R(0,0,2) F(0,0,-5) R(0,0,20)"},
            {"G83 Z2 R2 Q1", "R(0,0,2)"}, // R at the depth: no peck, no retract
    };
    for (const auto &c : single) {
        SCOPED_TRACE(c.line);
        store.setCannedCyclePeck(0);
        EXPECT_EQ(path(expand(QString::fromLatin1(c.line), Vector6(0, 0, 20, 0, 0, 0))), QString::fromLatin1(c.path));
    }
}

TEST_F(CycleTest, OtherPlanesDrillAlongTheirAxis)
{
    store.setParam(4002, 19); // YZ: along X
    EXPECT_EQ(path(expand(QStringLiteral("G81 X-5 Y3 Z4 R2"), Vector6(20, 0, 0, 0, 0, 0))),
              QStringLiteral("R(20,3,4) R(2,3,4) F(-5,3,4) R(20,3,4)"));
    store.setParam(4002, 18); // XZ: along Y
    EXPECT_EQ(path(expand(QStringLiteral("G81 X1 Y-5 Z4 R2"), Vector6(0, 20, 0, 0, 0, 0))),
              QStringLiteral("R(1,20,4) R(1,2,4) F(1,-5,4) R(1,20,4)"));
}

TEST_F(CycleTest, MixedUnitsRetractAndPeckInMachinePlaces)
{
    // An inch program on a millimetre machine with a Z work offset of 10 mm: every cycle retracts
    // to the machine height it started from and pecks at machine depths.
    store.setNativeUnits(UNITS_MM, false);
    store.setParam(4006, 20);
    store.setOffsetBase(1, Vector6(0, 0, 10, 0, 0, 0));
    store.setWorkOffsetNr(1);
    const Vector6 start(25.4, 25.4, 50.8, 0, 0, 0);
    for (const char *line : {"G81 X2 Y2 Z-0.2 R0.1", "G82 X2 Y2 Z-0.2 R0.1 P1", "G83 X2 Y2 Z-0.2 R0.1 Q0.1"}) {
        SCOPED_TRACE(line);
        const PathSegmentList moves = expand(QString::fromLatin1(line), start);
        ASSERT_GE(moves.size(), 3);
        EXPECT_NEAR(moves.at(0)->getEndPos().value(0), 50.8, 1e-9); // positioning at the start height
        EXPECT_NEAR(moves.at(0)->getEndPos().value(2), 50.8, 1e-9);
        EXPECT_NEAR(moves.at(1)->getEndPos().value(2), 12.54, 1e-9);
        EXPECT_NEAR(moves.last()->getEndPos().value(2), 50.8, 1e-9);
        EXPECT_NEAR(store.getCannedCycleInitPlane(), 50.8, 1e-12); // 4013 is a machine height
        EXPECT_NEAR(store.getCannedCycleRPlane(), 0.1, 1e-12);     // 4008 as written
        EXPECT_NEAR(store.getCannedCyclePos(), -0.2, 1e-12);       // 4009 as written
    }
    // The pecks of G83: a stroke of 0.3 in with 0.1 in pecks is three pecks.
    const PathSegmentList pecks = expand(QStringLiteral("G83 X2 Y2 Z-0.2 R0.1 Q0.1"), start);
    QList<double> depths;
    for (const QSharedPointer<PathSegment> &m : pecks) {
        if (m->getType() == TP_STRAIGHT_FEED)
            depths << m->getEndPos().value(2);
    }
    ASSERT_EQ(depths.size(), 3);
    EXPECT_NEAR(depths.at(0), 10.0, 1e-9);
    EXPECT_NEAR(depths.at(1), 7.46, 1e-9);
    EXPECT_NEAR(depths.at(2), 4.92, 1e-9);
}

TEST_F(CycleTest, ReturnHome)
{
    store.setG28HomePos(Vector6(100, 200, 300, 1, 2, 3));
    store.setG30HomePos(Vector6(-1, -2, -3, 0, 0, 0));
    PathSegmentList moves = expand(QStringLiteral("G28"), Vector6(5, 5, 5, 0, 0, 0));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.at(0)->getEndPos().value(0), 100.0);
    EXPECT_EQ(moves.at(0)->getEndPos().value(5), 3.0);
    EXPECT_TRUE(moves.at(0)->isMachineCoords());
    EXPECT_EQ(moves.at(0)->getMotionKind(), 12);
    EXPECT_TRUE(moves.at(0)->getCycleValues().isEmpty());

    // With a work offset the intermediate point is a program position, home a machine one.
    store.setOffsetBase(1, Vector6(0, 0, 1, 0, 0, 0));
    store.setWorkOffsetNr(1);
    moves = expand(QStringLiteral("G28 Z5"), Vector6(5, 5, 0, 0, 0, 0));
    EXPECT_EQ(path(moves), QStringLiteral("R(5,5,6) R(5,5,300)"));
    moves = expand(QStringLiteral("G30 X2"), Vector6(5, 5, 0, 0, 0, 0));
    EXPECT_EQ(path(moves), QStringLiteral("R(2,5,0) R(-1,5,0)"));
    EXPECT_EQ(moves.at(0)->getMotionKind(), 13);

    // In an inch program the home is still the machine's home.
    store.setParam(4006, 20);
    moves = expand(QStringLiteral("G28 Z1"), Vector6(5, 5, 0, 0, 0, 0));
    ASSERT_EQ(moves.size(), 2);
    EXPECT_NEAR(moves.at(0)->getEndPos().value(2), 26.4, 1e-9);
    EXPECT_NEAR(moves.at(1)->getEndPos().value(2), 300.0, 1e-9);
}

TEST_F(CycleTest, OtherSegmentsExpandToNothing)
{
    EXPECT_TRUE(expand(QStringLiteral("G1 X1 F100"), Vector6()).isEmpty());
    EXPECT_TRUE(expand(QStringLiteral("G31 X1"), Vector6()).isEmpty());
}

TEST_F(CycleTest, ExpansionsStayWithinTheirLimitOfMoves)
{
    // Repeat counts and peck depths that would make more moves than a block may: refused, most
    // before a move is made (a peck count of Q 1e-11 once overflowed an int), the rest as the
    // count passes the limit (33,333 pecks of three moves and the three first moves).
    const QString tooMany
            = QStringLiteral("Drilling cycle needs more than 100000 moves (repeat count K, peck depth Q)");
    const char *refused[] = {
            "G81 X5 Z-1 R1 K2147483647",
            "G81 X5 Z-1 R1 K25001",
            "G82 X5 Z-1 R1 P1 K25001",
            "G83 X5 Z-1 R1 K2147483647",
            "G83 X0 Z-5 R2 Q0.00000000001",
            "G83 X0 Z-5 R2 Q0.0002 K2",
            "G83 X0 Z-32.5517578125 R0 Q0.0009765625",
            "G83 X0 Z-10 R0 Q0.001 K4",
    };
    for (const char *line : refused) {
        SCOPED_TRACE(line);
        try {
            expand(QString::fromLatin1(line), Vector6(0, 0, 10, 0, 0, 0));
            ADD_FAILURE() << "expanded";
        } catch (const QString &e) {
            EXPECT_EQ(e, tooMany);
        }
    }
    // At the limit: 25,000 repeats of four moves; 32,768 pecks.
    store.setParam(4003, 91);
    EXPECT_EQ(expand(QStringLiteral("G81 X1 Z-1 R1 K25000"), Vector6(0, 0, 10, 0, 0, 0)).size(), 100000);
    store.setParam(4003, 90);
    const PathSegmentList pecks = expand(QStringLiteral("G83 X0 Z-32 R0 Q0.0009765625"), Vector6(0, 0, 10, 0, 0, 0));
    EXPECT_EQ(pecks.size(), 1 + 32768 * 3 - 1); // R plane, then feed, retract and (but the first) clearance
    EXPECT_DOUBLE_EQ(pecks.last()->getEndPos().value(2), 10.0);
}

TEST_F(CycleTest, StopEndsAnExpansion)
{
    std::atomic<bool> stop{false};
    const QSharedPointer<PathSegment> s = cycle(QStringLiteral("G83 X1 Z-5 R1 Q0.5 K100"));
    const Vector6 from(0, 0, 10, 0, 0, 0);
    s->build(from, &store);
    EXPECT_GT(expandCycleSegment(s, &store, from, &stop).size(), 3000);
    stop = true;
    for (const char *line : {"G81 X1 Z-5 R1 K1000", "G82 X1 Z-5 R1 P1 K1000", "G83 X1 Z-5 R1 Q0.5 K1000"}) {
        SCOPED_TRACE(line);
        const QSharedPointer<PathSegment> c = cycle(QString::fromLatin1(line));
        c->build(from, &store);
        EXPECT_TRUE(expandCycleSegment(c, &store, from, &stop).isEmpty());
    }
}
