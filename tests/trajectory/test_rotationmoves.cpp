/*
 * Checks the moves that a RotationMoveBuilder makes to turn an axis at a standstill position.
 * Turns go in as a start and an end angle, and the expected result is either no move, one rotation
 * by the shorter way, or a rotation done on a raised Z between two exact stops. The straight
 * traverses used for the lift are also built directly, down to zero length. Expected values are
 * written out by hand, with exact comparison where the numbers carry no rounding.
 */
#include "plannertestutil.h"
#include "trajectory/rotationmovebuilder.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace plannertest;

namespace {

double deg(double d)
{
    return d * kPi / 180.0;
}

} // namespace

TEST(RotationMoves, TurnsTheShorterWay)
{
    Machine m;
    RotationMoveBuilder builder;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    const Vector6 S(1, 2, 3, 0, 0, 0);
    struct Row
    {
        double from;
        double to;
        double delta; // expected signed turn, 0 for none
    };
    // The expected delta is the raw difference brought into one turn: 170° to -170° is -340°, plus
    // 360° gives 20°. A half turn has two equally short ways, and both signs of kPi must come out
    // positive. A difference of 1e-11 counts as none.
    const Row rows[] = {
            {deg(10), deg(10), 0.0},
            {deg(10), deg(370), 0.0},
            {deg(170), deg(-170), deg(20)},
            {deg(-170), deg(170), deg(-20)},
            {0.0, kPi, kPi},
            {0.0, -kPi, kPi},
            {deg(30), deg(-60), deg(-90)},
            {deg(-179), deg(179), deg(-2)},
            {0.0, 1e-11, 0.0},
            {deg(720), deg(45), deg(45)},
            {std::nan(""), 1.0, 0.0},
            {1.0, std::nan(""), 0.0},
            // An infinite angle is no turn either, whichever side it is on.
            {0.0, HUGE_VAL, 0.0},
            {0.0, -HUGE_VAL, 0.0},
            {HUGE_VAL, 1.0, 0.0},
            {-HUGE_VAL, 1.0, 0.0},
            {HUGE_VAL, HUGE_VAL, 0.0},
    };
    for (const Row &r : rows) {
        // No row here can lift: height 0 lies below the Z of 3, and no shortest turn is larger
        // than kPi.
        const QList<PathSegment *> &moves = builder.build(S, r.from, r.to, lim, kPi, 0.0, &m.params);
        if (r.delta == 0.0) {
            EXPECT_TRUE(moves.isEmpty()) << r.from << " " << r.to;
            continue;
        }
        // Must abort the test on a wrong count, since at(0) below needs an element.
        ASSERT_EQ(moves.size(), 1) << r.from << " " << r.to;
        const PathSegment *rot = moves.at(0);
        EXPECT_EQ(rot->getType(), TP_ROTATE);
        EXPECT_NEAR(rot->getAngleDir(), r.delta, 1e-9) << r.from << " " << r.to;
        EXPECT_NEAR(rot->getSMax(), std::fabs(r.delta), 1e-9);
        EXPECT_EQ(rot->getLen(), rot->getSMax());
        EXPECT_EQ(rot->getOrigLen(), rot->getSMax());
        // The start angle is kept as given, not brought into one turn: the row from 720° still
        // reports 720°.
        EXPECT_EQ(rot->getAngle(), r.from);
        EXPECT_TRUE(rot->isRotFollow());
        EXPECT_EQ(rot->getCommNr(), -1);
        EXPECT_EQ(rot->getLine(), 0);
        EXPECT_EQ(rot->getOrigLine(), 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rot->getRotateTarget().value(i), S.value(i));
        EXPECT_EQ(rot->getMaxMotionValues().getVelocity(3), 100.0);
    }

    // A huge but finite angle still turns the shorter way (within its rounding).
    const QList<PathSegment *> &huge = builder.build(S, deg(10) + 2.0 * kPi * 1e7, deg(40), lim, kPi, 0.0, &m.params);
    ASSERT_EQ(huge.size(), 1);
    // Near 6.3e7 neighbouring doubles lie about 7e-9 apart, so the 1e-9 used for the rows would be
    // too strict here.
    EXPECT_NEAR(huge.at(0)->getAngleDir(), deg(30), 1e-6);
}

TEST(RotationMoves, LiftedTurns)
{
    Machine m;
    RotationMoveBuilder builder;
    const MaxMotionValues lim = limits(100, 1000, 5000);
    const Vector6 S(1, 2, 3, 0, 0, 0);
    // A turn of 90° with the lift 1 mm above S: up, stop, turn up there, stop, down.
    const QList<PathSegment *> &moves = builder.build(S, 0.0, deg(90), lim, deg(45), 4.0, &m.params);
    ASSERT_EQ(moves.size(), 5);
    // The order matters: each TP_EMPTY is an exact stop, so the turn neither starts before the
    // lift has ended nor runs on into the descent.
    const int types[5] = {TP_STRAIGHT_TRAVERSE, TP_EMPTY, TP_ROTATE, TP_EMPTY, TP_STRAIGHT_TRAVERSE};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(moves.at(i)->getType(), types[i]) << i;
        EXPECT_EQ(moves.at(i)->getCommNr(), -1);
        EXPECT_EQ(moves.at(i)->getLine(), 0);
    }
    const PathSegment *up = moves.at(0);
    const PathSegment *down = moves.at(4);
    EXPECT_EQ(up->getEndPos().value(2), 4.0);
    EXPECT_EQ(up->getStartPos().value(2), 3.0);
    EXPECT_EQ(down->getStartPos().value(2), 4.0);
    EXPECT_EQ(down->getEndPos().value(2), 3.0);
    EXPECT_EQ(up->getLen(), 1.0);
    // A move along Z alone has no direction in XY for the rotation to follow.
    EXPECT_FALSE(up->isRotFollow());
    EXPECT_FALSE(down->isRotFollow());
    EXPECT_EQ(up->Path6(up->getSMax(), 0).value(2), 4.0);
    EXPECT_EQ(down->Path6(down->getSMax(), 0).value(2), 3.0);
    EXPECT_EQ(moves.at(2)->getRotateTarget().value(2), 4.0);
    EXPECT_EQ(moves.at(2)->getRotateTarget().value(0), 1.0);

    // No lift when the height is not above S, when the turn is not larger than the angle, or when
    // Z is disabled: the rotation alone, at S.
    struct Row
    {
        double rotZ;
        double minAngle;
        int disabled;
    };
    // One reason per row: 1e-8 above Z 3 is still within the tolerance, 2 is below it, a turn of
    // 90° is not larger than a limit of 90°, and axis index 2 is Z.
    const Row rows[] = {{3.0 + 1e-8, deg(45), -1}, {2.0, deg(45), -1}, {4.0, deg(90), -1}, {4.0, deg(45), 2}};
    for (const Row &r : rows) {
        m.axes.disabledAxis = r.disabled;
        const QList<PathSegment *> &alone = builder.build(S, 0.0, deg(90), lim, r.minAngle, r.rotZ, &m.params);
        ASSERT_EQ(alone.size(), 1) << r.rotZ << " " << r.minAngle << " " << r.disabled;
        EXPECT_EQ(alone.at(0)->getRotateTarget().value(2), 3.0);
    }
    m.axes.disabledAxis = -1;
}

TEST(RotationMoves, Traverses)
{
    RotationMoveBuilder builder;
    const MaxMotionValues lim = limits(50, 500, 2500);
    // A 3-4-5 triangle at constant Z, so the length is exactly 5 and halfway, at 2.5, the point is
    // (1.5, 2, 1).
    const PathSegment *flat = builder.makeTraverse(Vector6(0, 0, 1, 0, 0, 0), Vector6(3, 4, 1, 0, 0, 0), lim);
    EXPECT_EQ(flat->getType(), TP_STRAIGHT_TRAVERSE);
    EXPECT_EQ(flat->getLen(), 5.0);
    EXPECT_EQ(flat->getSMax(), 5.0);
    EXPECT_TRUE(flat->isRotFollow());
    EXPECT_EQ(flat->getFeed(), 0.0);
    EXPECT_EQ(flat->getMaxMotionValues().getJerk(0), 2500.0);
    const Vector6 mid = flat->Path6(2.5, 0);
    EXPECT_NEAR(mid.value(0), 1.5, 1e-12);
    EXPECT_NEAR(mid.value(1), 2.0, 1e-12);
    EXPECT_NEAR(mid.value(2), 1.0, 1e-12);

    EXPECT_FALSE(builder.makeTraverse(Vector6(0, 0, 0, 0, 0, 0), Vector6(0, 0, 5, 0, 0, 0), lim)->isRotFollow());
    // An XY distance of 1e-6 is too short to give a direction, so it is treated like none.
    EXPECT_FALSE(builder.makeTraverse(Vector6(0, 0, 0, 0, 0, 0), Vector6(1e-6, 0, 0, 0, 0, 0), lim)->isRotFollow());
    // A zero-length traverse stays finite.
    const PathSegment *none = builder.makeTraverse(Vector6(1, 1, 1, 0, 0, 0), Vector6(1, 1, 1, 0, 0, 0), lim);
    EXPECT_EQ(none->getLen(), 0.0);
    // Dividing by the zero length would give NaN, which equals nothing and would fail this
    // comparison.
    EXPECT_EQ(none->Path6(0.0, 0).value(0), 1.0);

    // Six different values, so that swapped components show up.
    const Vector6 v = RotationMoveBuilder::makeVector6(1, 2, 3, 4, 5, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v.value(i), i + 1.0);
}
