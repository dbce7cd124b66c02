/*
 * Checks how short G-code blocks become path segments, in two stages. Construction turns the words
 * of a block into a typed segment and rejects bad arguments with fixed error texts. build() then
 * takes a start position and the machine parameters and fills in end point, length, feed and arc
 * data, which the getters expose. The fixture tests set up parameters first, because build() reads
 * them, and settings made in a test stay in force for its later builds. Failures are compared as
 * text through errorOf, which yields "(no error)" when nothing is thrown.
 */
#include "base/mathconstants.h"
#include "segmenttestutil.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace segtest;

namespace {

// Compares axis by axis with an absolute tolerance. Only as many axes as the list holds are
// checked, so a shorter list leaves the remaining axes untested.
void expectVector(const Vector6 &v, std::initializer_list<double> expected, double tol = 1e-9)
{
    int i = 0;
    for (double e : expected) {
        EXPECT_NEAR(v.value(i), e, tol) << "axis " << i;
        ++i;
    }
}

} // namespace

TEST(PathSegment, TypeFromTheCommandWord)
{
    struct Case
    {
        const char *words;
        int type;
        // Zero for the M, T, S and F rows. The kind separates commands that share a type: G2 and
        // G3 are both TP_ARC_FEED but have kinds 3 and 4. Unsupported commands such as G40 and G94
        // still carry kinds of their own.
        int gKind;
    } cases[] = {
            {"G1", TP_STRAIGHT_FEED, 2},
            {"G0 X1", TP_STRAIGHT_TRAVERSE, 1},
            {"G2 X1 R1", TP_ARC_FEED, 3},
            {"G3 X1 R1", TP_ARC_FEED, 4},
            {"G4 P10", TP_DWELL, 5},
            {"G10 L2 P1 X0", TP_BASE_OFFSET, 6},
            {"G18", TP_PLANE_CHANGE, 8},
            {"G20", TP_UNITS_CHANGE, 10},
            {"G28", TP_RET_HOME, 12},
            {"G31.2 X1", TP_PROBE, 16},
            {"G32 Z1", TP_G32_THREAD, 18},
            {"G40", TP_UNSUPPORTED, 19},
            {"G43 H1", TP_TOOL_OFFSET, 20},
            {"G49", TP_TOOL_OFFSET, 21},
            {"G59.3", TP_BASE_OFFSET_NR, 31},
            {"G64 P0.1", TP_PRECISION, 32},
            {"G68 R10", TP_G68_ROTATE, 33},
            {"G69", TP_G69_ROTATE_OFF, 34},
            {"G80", TP_G80_CANCEL_CYCLE, 35},
            {"G83 Z1 Q1", TP_G83_CYCLE, 38},
            {"G91", TP_ABS_INC, 40},
            {"G92.3", TP_G92_OFFSET, 44},
            {"G94", TP_UNSUPPORTED, 45},
            {"G99", TP_CCR, 47},
            {"M47", TP_REWIND, 0},
            {"M62 P1", TP_SYNCOUT_ON, 0},
            {"M63 P3", TP_SYNCOUT_OFF, 0},
            {"M3", TP_MACRO, 0},
            {"M1000000", TP_MACRO, 0},
            {"T255", TP_TOOL_SELECT, 0},
            {"T1.000001", TP_TOOL_SELECT, 0},
            {"S#7", TP_SPINDLE, 0},
            {"S100", TP_SPINDLE, 0},
            {"F0", TP_FEEDRATE, 0},
    };
    for (const Case &c : cases) {
        // Construction has to succeed for every row, even for TP_UNSUPPORTED ones. G40 is refused
        // only later, by build().
        const PathSegment s = segment(QString::fromLatin1(c.words));
        EXPECT_EQ(s.getType(), c.type) << c.words;
        EXPECT_EQ(s.getGKind(), c.gKind) << c.words;
        EXPECT_EQ(s.getMotionKind(), c.gKind) << c.words;
        EXPECT_TRUE(s.isStartAvail());
    }
    const PathSegment motion = segment(QStringLiteral("G1 X1"));
    EXPECT_TRUE(dynamic_cast<const PathSegmentStraightData *>(motion.data()));
    // The temporary segment lives until the end of the full expression, so the pointer from data()
    // is tested for null while its segment still exists. It must not be stored beyond this
    // statement.
    EXPECT_TRUE(dynamic_cast<const PathSegmentEmptyData *>(segment(QStringLiteral("M47")).data()));
    EXPECT_TRUE(dynamic_cast<const PathSegmentMoveData *>(segment(QStringLiteral("G81 Z1")).data()));
}

// The exact texts of construction and argument-check errors.
TEST(PathSegment, ConstructionErrors)
{
    // The texts are compared exactly, so rewording a message breaks a row. Some rows pin word
    // order: G10 needs L directly after the command and P after that, so "G10 P1 L2 X0" reports a
    // missing L and "G10 L2 X0 P1" a missing P, although both letters are present.
    struct Case
    {
        const char *words;
        const char *error;
    } cases[] = {
            {"G-1", "Unknown code G"},
            {"G5", "Unknown code G[5.0]"},
            {"G#1", "Code G with hash"},
            {"M#1", "Code M with hash"},
            {"M2.5", "M value has to be integer"},
            {"M1000001", "0 <= M value <= 1000000"},
            {"M-1", "M value has to be integer"},
            {"T#2", "Code T with hash"},
            {"T256", "0 <= T value <= 255"},
            {"T1.1", "T value is not integer"},
            {"S-1", "S code < 0"},
            {"F-0.5", "F code < 0"},
            {"X10", "Wrong type code"},
            {"G2 R5", "G2/G3 without XYZ-IJK"},
            {"G3 X5", "G2/G3 without IJK-R"},
            {"G4", "Dwell (G4) hasn't P param"},
            {"G4 P0.5", "Dwell (G4) P param <= 0"},
            {"G4 P0", "Dwell (G4) P param <= 0"},
            {"G31", "Probing (G31/G31.1/G31.2/G31.3) without XYZABC"},
            {"G32", "G32 without XYZABC"},
            {"S5 X1", "S code has wrong arguments"},
            {"G21 X1", "G20/21 code has wrong arguments"},
            {"M3 P1", "M code has wrong arguments"},
            {"T1 P1", "T code has wrong arguments"},
            {"M47 P1", "Rewind (M47) code has wrong arguments"},
            {"F5 X1", "F code has wrong arguments"},
            {"G17 X1", "G17/18/19 code has wrong arguments"},
            {"G98 X1", "G98/99 code has wrong arguments"},
            {"G90 X1", "G90/91 code has wrong arguments"},
            {"G43", "G43 without param"},
            {"G43 H1 H2", "G43 has unexpected arguments"},
            {"G43 P1", "G43 without H param"},
            {"G43 H#1", "G43 H param with hash"},
            {"G43 H1.5", "G43 H param value has to be integer"},
            {"G43 H256", "0 <= G43 H param value <= 255"},
            {"G49 H1", "G49 code has wrong arguments"},
            {"M62", "Synch OUT without param"},
            {"M62 P1 P2", "Synch OUT has unexpected arguments"},
            {"M63 X1", "Synch OUT without P param"},
            {"M62 P#1", "Synch OUT P param with hash"},
            {"M62 P-1", "Sync IO P param value has to be no minus integer"},
            {"M62 P4", "0 <= Sync IO P param value <= 3"},
            {"G64", "G64 without param"},
            {"G64 P1 P2", "G64 has unexpected arguments"},
            {"G64 X1", "G64 without P param"},
            {"G64 P#1", "G64 P param with hash"},
            {"G64 P-0.1", "0 <= G64 P param value"},
            {"G10 L2 P1", "G10 code has wrong arguments"},
            {"G10 P1 L2 X0", "G10 without L param"},
            {"G10 L#1 P1 X0", "G10 L param with hash"},
            {"G10 L1 P1 X0", "G10 L param has no 2 value"},
            {"G10 L2 X0 P1", "G10 without P param"},
            {"G10 L2 P#1 X0", "G10 P param with hash"},
            {"G10 L2 P-1 X0", "G10 P param value has to be no minus integer"},
            {"G10 L2 P10 X0", "1 <= G10 P param value <= 9"},
            {"G10 L2 P0 X0", "1 <= G10 P param value <= 9"},
            {"#1", "Parameter assignment has no enough arguments"},
            {"#1 X2", "Parameter assignment not properly defined"},
            {"#1 X2 Y3", "Parameter assignment has to many arguments"},
            {"G81 Z1 K0", "Drilling (G81) with K param <= 0"},
            {"G82 Z1 K1.5", "Drilling (G82) with K param <= 0"},
            {"G82 Z1 P0", "Drilling (G82) with P param <= 0"},
            {"G83 Z1 Q-1", "Drilling (G83) with Q param <= 0"},
            {"G83 Z1 K-2", "Drilling (G83) with K param <= 0"},
            {"G68 R-361", "Rotate (G68) with R param < -360"},
            {"G68 R360.5", "Rotate (G68) with R param > 360"},
    };
    // Only construction runs inside the lambda. Errors that need a start position or parameters,
    // such as an arc radius that is too small, belong to the BuildErrors test.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { segment(QString::fromLatin1(c.words)); }), QString::fromLatin1(c.error)) << c.words;

    // Accepted edge values and values that read a parameter skip their check.
    for (const char *ok : {"M1000000", "T255", "G68 R-360", "G81 Z1 K#3", "G82 Z1 P#3", "G4 P#3", "S#1", "G2"})
        EXPECT_EQ(errorOf([&] { segment(QString::fromLatin1(ok)); }), QStringLiteral("(no error)")) << ok;
}

// A value close to a whole number is taken as that number: 2.999995 gives 3 and 0.99999 gives 1,
// while 1.1 gives -1. Negative input beyond the tolerance, NaN and infinity give -1 as well, so -1
// means "no valid code number" and never a real code. A huge finite value such as 1e20 saturates
// at the largest int instead of overflowing.
TEST(PathSegment, ToCodeNumber)
{
    struct Case
    {
        double v;
        int expected;
    } cases[] = {{3, 3},     {2.5, -1}, {2.999995, 3}, {1.000001, 1},      {0.99999, 1},   {1.1, -1},         {-1, -1},
                 {-0.4, -1}, {0, 0},    {-1e-6, 0},    {std::nan(""), -1}, {INFINITY, -1}, {1e20, 2147483647}};
    for (const Case &c : cases)
        EXPECT_EQ(PathSegment::toCodeNumber(c.v), c.expected) << c.v;
}

TEST(PathSegment, FindWordIndexAndCopyKeepsWords)
{
    const PathSegment s = segment(QStringLiteral("G1 X1 Y2 X3"));
    // Indices count the command word as 0, and the first match wins: X1 at index 1 is returned,
    // not X3 at index 3. A missing letter gives -1.
    EXPECT_EQ(PathSegment::findWordIndex(s.getWords(), CodeWord::X), 1);
    EXPECT_EQ(PathSegment::findWordIndex(s.getWords(), CodeWord::Z), -1);
    EXPECT_EQ(s.findWorkWordIndex(CodeWord::Y), 2);
    const PathSegment copy(s);
    EXPECT_EQ(copy.getWords().size(), 4);
    EXPECT_EQ(copy.getGKind(), 2);
}

// The tool offsets and the start-from-line record: zero until set, kept through copies and
// assignments, set back to zero again, and a -0.0 or a NaN comes back as it was given.
TEST(PathSegment, OffsetsAndStartRecordSurviveCopies)
{
    PathSegment s = segment(QStringLiteral("G1 X1"));
    EXPECT_EQ(s.getSegStartPos().norm(), 0.0);
    EXPECT_FALSE(s.getExtraInfo().makeAccessMoves);
    s.setSegStartPos(Vector6()); // a zero write keeps the segment as it was
    EXPECT_EQ(s.getSegStartPos().norm(), 0.0);

    s.setSegStartPos(Vector6(0, 0, 5, 0, 0, 0));
    s.setSegEndPos(Vector6(0, 0, 0.25, 0, 0, 0));
    // The four arguments come back below as makeAccessMoves, accessMode, safeZPos and the start
    // point, in that order.
    s.setExtraInfo(SegmentExtraInfo(true, 1, 12.5, Vector6(1, 2, 3, 0, 0, 0)));
    const PathSegment copy(s);
    // The target starts out as a different, empty type, so the assignment has to bring over the
    // values and cannot rely on anything already present in the target.
    PathSegment assigned(TP_EMPTY);
    assigned = s;
    // The casts give both list entries the same pointer type. Without them &copy is a pointer to
    // const and &assigned is not, and the element type of the list could not be deduced.
    for (const PathSegment *c :
         {static_cast<const PathSegment *>(&copy), static_cast<const PathSegment *>(&assigned)}) {
        EXPECT_EQ(c->getSegStartPos().value(2), 5.0);
        EXPECT_EQ(c->getSegEndPos().value(2), 0.25);
        EXPECT_TRUE(c->getExtraInfo().makeAccessMoves);
        EXPECT_EQ(c->getExtraInfo().accessMode, 1);
        EXPECT_EQ(c->getExtraInfo().safeZPos, 12.5);
        // getStartPointInfo() is a second way to reach the start point that was stored through
        // setExtraInfo().
        EXPECT_EQ(c->getStartPointInfo().startPoint.value(1), 2.0);
    }

    // Copies are deep: a change of the original does not reach them.
    s.setSegStartPos(Vector6());
    s.setExtraInfo(SegmentExtraInfo());
    EXPECT_EQ(s.getSegStartPos().norm(), 0.0);
    EXPECT_FALSE(s.getExtraInfo().makeAccessMoves);
    EXPECT_EQ(copy.getSegStartPos().value(2), 5.0);
    EXPECT_TRUE(assigned.getExtraInfo().makeAccessMoves);
    // Assigning a segment without values clears them.
    assigned = PathSegment(TP_EMPTY);
    // The end offset still held 0.25 from the earlier assignment, so a leftover value would show
    // up here.
    EXPECT_EQ(assigned.getSegEndPos().norm(), 0.0);

    PathSegment signs = segment(QStringLiteral("G1 X1"));
    signs.setSegStartPos(Vector6(-0.0, 0, 0, 0, 0, 0));
    // signbit is needed because -0.0 == 0.0 is true. An "is it zero" shortcut in the setter that
    // compares with == would drop the sign, and a plain equality check would not notice.
    EXPECT_TRUE(std::signbit(signs.getSegStartPos().value(0)));
    signs.setSegEndPos(Vector6(0, std::nan(""), 0, 0, 0, 0));
    EXPECT_TRUE(std::isnan(signs.getSegEndPos().value(1)));
}
// GoogleTest creates a new fixture object for each TEST_F, so parameter changes do not leak from
// one test into another. Within one test they accumulate, which is why the order of setter calls
// and builds matters in the tests below.
class Build : public ::testing::Test
{
protected:
    Machine m;
    // An alias into m, not a copy. Axis settings made on m.axes take effect in builds even though
    // build() is handed only &p.
    Params &p = m.params;

    // Parses and builds in one go, by default from the origin. Construction and build errors both
    // escape from here, so an errorOf around it catches either. Tests that need the other
    // constructor arguments, a command number or modal settings call build() themselves.
    PathSegment built(const QString &text, const Vector6 &start = Vector6())
    {
        PathSegment s = segment(text);
        s.build(start, &p);
        return s;
    }
};

TEST_F(Build, StraightMoves)
{
    // 600 per minute becomes the 10 per second expected from getFeed().
    p.setFeedrate(600);
    p.setPrecision(0.05);
    const PathSegment s = built(QStringLiteral("G1 X3 Y4 A10"), Vector6(0, 0, 1, 0, 0, 0));
    expectVector(s.getEndPos(), {3, 4, 1, 10, 0, 0});
    // Only the linear axes count when any of them moves: sqrt(3² + 4²) = 5, and the A travel of 10
    // adds nothing.
    EXPECT_DOUBLE_EQ(s.getLen(), 5.0);
    EXPECT_DOUBLE_EQ(s.getOrigLen(), 5.0);
    EXPECT_DOUBLE_EQ(s.getFeed(), 10.0);
    EXPECT_DOUBLE_EQ(s.getExecValue(), 0.05);
    EXPECT_FALSE(s.isRotaryOnly());
    // Column 0 holds the change of each axis per unit of length, here 3 / 5 = 0.6 for X and 10 / 5
    // = 2 for A. Column 1 holds the start point, hence the 1 on Z.
    const GeomBlock g = s.getGeomBlock();
    EXPECT_DOUBLE_EQ(g(0, 0), 0.6);
    EXPECT_DOUBLE_EQ(g(3, 0), 2.0);
    EXPECT_DOUBLE_EQ(g(2, 1), 1.0);

    // A move on A only is measured on the rotary axes.
    const PathSegment a = built(QStringLiteral("G1 A30"), Vector6(1, 2, 3, 10, 0, 0));
    EXPECT_TRUE(a.isRotaryOnly());
    // From A10 to A30 is a travel of 20. The linear axes stand still, so their rates are 0 and the
    // rate of A is 20 / 20 = 1.
    EXPECT_DOUBLE_EQ(a.getLen(), 20.0);
    EXPECT_EQ(a.getGeomBlock()(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(a.getGeomBlock()(3, 0), 1.0);

    // Zero length: rates 0, no division.
    const PathSegment z = built(QStringLiteral("G0 X1"), Vector6(1, 0, 0, 0, 0, 0));
    EXPECT_EQ(z.getLen(), 0.0);
    EXPECT_TRUE(z.getGeomBlock().col(0).isZero(0.0));

    // Incremental, machine coordinates and a work offset.
    p.setOffsetBase(1, Vector6(10, 20, 0, 0, 0, 0));
    p.setWorkOffsetNr(1);
    expectVector(built(QStringLiteral("G1 X1 Y1")).getEndPos(), {11, 21, 0, 0, 0, 0});
    // With true as second argument the words are machine coordinates, so the active offset (10,
    // 20) is not added and the move ends at (1, 1), not (11, 21).
    PathSegment machine(words(QStringLiteral("G1 X1 Y1")), true, 0);
    machine.build(Vector6(), &p);
    expectVector(machine.getEndPos(), {1, 1, 0, 0, 0, 0});
    p.setDistanceMode(MOVE_INCREMENTAL);
    // Incremental words add to the start and leave the work offset out: X is 5 + 1 = 6 and Z is 5
    // - 2 = 3.
    expectVector(built(QStringLiteral("G1 X1 Z-2"), Vector6(5, 5, 5, 0, 0, 0)).getEndPos(), {6, 5, 3, 0, 0, 0});
    // Under G91 an axis kept absolute (the cycles' plane normal) takes the offset instead.
    PathSegment cycleMove(words(QStringLiteral("G1 X1 Z-2")), false, 2);
    cycleMove.build(Vector6(5, 5, 5, 0, 0, 0), &p);
    // X is still incremental, 5 + 1 = 6. Z is its offset 0 plus -2, which gives -2 where a plain
    // G91 move gives 3.
    expectVector(cycleMove.getEndPos(), {6, 5, -2, 0, 0, 0});
}

TEST_F(Build, UnitsDiameterModeAndRotaryAxes)
{
    // Axis index 3 is A. Once it is listed as angular, its words are read as degrees and positions
    // are held in radians. StraightMoves leaves the list alone, and there A10 stays 10.
    m.axes.angular = {3};
    p.setUnits(UNITS_INCH);
    p.setXAxisMode(X_AXIS_DIAMETER);
    const PathSegment s = built(QStringLiteral("G1 X2 Y1 A90"));
    EXPECT_NEAR(s.getEndPos().value(0), 25.4, 1e-12); // diameter 2 in → radius 25.4 mm
    EXPECT_NEAR(s.getEndPos().value(1), 25.4, 1e-12);
    // Degrees stay degrees in an inch program.
    EXPECT_NEAR(s.getEndPos().value(3), kPi / 2, 1e-12);
}

TEST_F(Build, RotaryDisplayModeAndShortestWay)
{
    m.axes.angular = {3};
    m.axes.dispMode = dispRotZero2Pi;
    m.axes.shortestWay = true;
    const Vector6 at350(0, 0, 0, 350 * kPi / 180, 0, 0);
    // The target 10° is 340° back or 20° forward from 350°. The short way is taken, so the
    // position runs past a full turn to 370°.
    EXPECT_NEAR(built(QStringLiteral("G0 A10"), at350).getEndPos().value(3), 370 * kPi / 180, 1e-9);
    // A G1 from the same position goes to 10° although shortestWay is still set; the option
    // affects only the rapid move.
    EXPECT_NEAR(built(QStringLiteral("G1 A10"), at350).getEndPos().value(3), 10 * kPi / 180, 1e-9);
    m.axes.shortestWay = false;
    EXPECT_NEAR(built(QStringLiteral("G0 A10"), at350).getEndPos().value(3), 10 * kPi / 180, 1e-9);
    // A disabled axis keeps its position.
    m.axes.disabled = {1};
    EXPECT_EQ(built(QStringLiteral("G1 Y7"), Vector6(0, 3, 0, 0, 0, 0)).getEndPos().value(1), 3.0);
}

TEST_F(Build, ArcsFromIjkAndR)
{
    p.setFeedrate(60);
    // Quarter circle G3 from (1, 0) to (0, 1) about the origin, with a helix on Z.
    const PathSegment q = built(QStringLiteral("G3 X0 Y1 Z2 I-1 J0"), Vector6(1, 0, 0, 0, 0, 0));
    EXPECT_NEAR(q.getCenter().value(0), 0.0, 1e-6);
    EXPECT_NEAR(q.getCenter().value(1), 0.0, 1e-6);
    EXPECT_NEAR(q.getRadius(), 1.0, 1e-6);
    EXPECT_NEAR(q.getArcStartAngle(), 0.0, 1e-6);
    EXPECT_NEAR(q.getArcEndAngle(), kPi / 2, 1e-6);
    EXPECT_EQ(q.getArcDir(), 1);
    // Helix rise per radian: Z climbs 2 over a quarter turn, about 1.273. The path length is
    // sqrt(k0² + r²) times the angle, here about 1.619 × 1.571 = 2.543.
    const double k0 = 2.0 / (kPi / 2);
    EXPECT_NEAR(q.getHelixCoef().value(0), k0, 1e-6);
    EXPECT_NEAR(q.getLen(), std::sqrt(k0 * k0 + 1.0) * kPi / 2, 1e-6);
    EXPECT_DOUBLE_EQ(q.getFeed(), 1.0);

    // G2 from R: the short way round unless R is negative.
    const PathSegment r = built(QStringLiteral("G2 X2 Y0 R2"), Vector6());
    EXPECT_NEAR(r.getCenter().value(0), 1.0, 1e-12);
    EXPECT_NEAR(r.getCenter().value(1), -std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(r.getArcEndAngle() - r.getArcStartAngle(), -kPi / 3, 1e-12);
    const PathSegment big = built(QStringLiteral("G2 X2 Y0 R-2"), Vector6());
    EXPECT_NEAR(big.getCenter().value(1), std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(big.getArcEndAngle() - big.getArcStartAngle(), -5 * kPi / 3, 1e-12);

    // A chord longer than 2R by less than the tolerance makes a half circle of radius chord / 2.
    const PathSegment half = built(QStringLiteral("G3 X2.004 Y0 R1"), Vector6());
    EXPECT_NEAR(half.getRadius(), 1.002, 1e-12);
    EXPECT_NEAR(half.getCenter().value(0), 1.002, 1e-12);
    EXPECT_NEAR(half.getLen(), kPi * 1.002, 1e-9);

    // Full circles.
    const PathSegment cw = built(QStringLiteral("G2 X1 Y0 I1 J0"), Vector6(1, 0, 0, 0, 0, 0));
    EXPECT_NEAR(cw.getArcEndAngle() - cw.getArcStartAngle(), -2 * kPi, 1e-12);
    const PathSegment ccw = built(QStringLiteral("G3 X1 Y0 I1 J0"), Vector6(1, 0, 0, 0, 0, 0));
    EXPECT_NEAR(ccw.getArcEndAngle() - ccw.getArcStartAngle(), 2 * kPi, 1e-12);
    EXPECT_NEAR(ccw.getLen(), 2 * kPi, 1e-12);

    // XZ plane: the circle runs in (Z, X), the helix on Y.
    p.setPlane(PLANE_XZ);
    // In (Z, X) coordinates the arc runs from (1, 0) to (0, 1) around the origin, so a
    // counterclockwise G3 covers 0 to +90°. Y is the axis that climbs.
    const PathSegment xz = built(QStringLiteral("G3 X1 Z0 Y3 I0 K-1"), Vector6(0, 0, 1, 0, 0, 0));
    EXPECT_EQ(xz.getPlane(), PLANE_XZ);
    EXPECT_NEAR(xz.getCenter().value(0), 0.0, 1e-6);
    EXPECT_NEAR(xz.getCenter().value(2), 0.0, 1e-6);
    EXPECT_NEAR(xz.getArcStartAngle(), 0.0, 1e-6); // atan2(x, z) of the start (0, 1)
    EXPECT_NEAR(xz.getArcEndAngle(), kPi / 2, 1e-6);
}

// The start (10, 0) with I-10 puts the centre at the origin, so the start radius is 10. An end at
// Y10.004 has radius 10.004, and the difference of 0.004 is what gets compared with the tolerance.
TEST_F(Build, ArcCentreTolerance)
{
    // The centre 0.004 mm farther from the end than from the start is accepted, 0.006 is not.
    EXPECT_EQ(errorOf([&] { built(QStringLiteral("G3 X0 Y10.004 I-10 J0"), Vector6(10, 0, 0, 0, 0, 0)); }),
              QStringLiteral("(no error)"));
    EXPECT_EQ(errorOf([&] { built(QStringLiteral("G3 X0 Y10.006 I-10 J0"), Vector6(10, 0, 0, 0, 0, 0)); }),
              QStringLiteral("Arc parameters invalid. Distance to arc center from start position differs from the "
                             "one from destination position."));
    // An inch machine takes 0.0002.
    p.setNativeUnits(UNITS_INCH, false);
    // The program is switched to inches too, so that the coordinates are not scaled and the radius
    // difference stays 0.0003, just above the inch limit.
    p.setUnits(UNITS_INCH);
    EXPECT_NE(errorOf([&] { built(QStringLiteral("G3 X0 Y10.0003 I-10 J0"), Vector6(10, 0, 0, 0, 0, 0)); }),
              QStringLiteral("(no error)"));
}

TEST_F(Build, BuildErrors)
{
    struct Case
    {
        const char *words;
        const char *error;
    } cases[] = {
            {"G2 X1 Y1 K3", "Arc parameters invalid. Arc center not defined."},
            {"G2 X0 Y0 R1", "Invalid arc parameters, start position the same as destination position"},
            {"G2 X3 Y0 R1", "Arc parameters invalid, radius too small to reach destination position"},
            {"G68 R10 X1", "(no error)"},
            {"G40", "Unbuildable segment"},
    };
    // These blocks pass construction and fail only in build(). K3 shows the difference: it
    // satisfies the constructor's need for an IJK word, but in the XY plane it defines no centre.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { built(QString::fromLatin1(c.words)); }), QString::fromLatin1(c.error)) << c.words;
    // The element type is spelled out so that the TP_ names and the plain 40 all become int. Such
    // segments carry a type but no words, and build() must refuse them without touching a missing
    // word.
    for (int type : std::initializer_list<int>{TP_EMPTY, TP_POLY_BLEND, TP_ROTATE, TP_ARC_FREE_FEED, TP_THREAD_SYNCH,
                                               TP_ZERO_LENGTH, 40}) {
        PathSegment s(type);
        EXPECT_EQ(errorOf([&] { s.build(Vector6(), &p); }), QStringLiteral("Unbuildable segment")) << type;
    }
}

// A feed move must have a feed, and nothing non-finite becomes a position.
TEST_F(Build, NoFeedAndNonFiniteValuesAreErrors)
{
    const QString noFeed = QStringLiteral("Feed move without feed rate (F is 0 or not set)");
    p.setFeedrate(0);
    for (const char *w : {"G1 X1", "G2 X1 Y1 R1", "G3", "G31 X1", "G32 Z1"})
        EXPECT_EQ(errorOf([&] { built(QString::fromLatin1(w)); }), noFeed) << w;
    // A rapid move needs no feed, so F 0 is accepted here.
    EXPECT_EQ(errorOf([&] { built(QStringLiteral("G0 X1")); }), QStringLiteral("(no error)"));
    // A rotary-only thread moves at F × S.
    p.setFeedrate(60);
    // F is set, but F × S is 0 with the spindle at 0, so the same error is expected. With S 10 the
    // feed is 60 × 10 / 60 = 10.
    p.setSpindleSpeed(0);
    EXPECT_EQ(errorOf([&] { built(QStringLiteral("G32 A1")); }), noFeed);
    p.setSpindleSpeed(10);
    EXPECT_DOUBLE_EQ(built(QStringLiteral("G32 A1")).getFeed(), 10.0);

    for (double v : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        for (const char *command : {"G1", "G0", "G2", "G31"}) {
            QList<CodeAndExpression> w = words(QString::fromLatin1(command) + QStringLiteral(" Y1 R5"));
            // The value goes in directly behind the command word as a ready-made word. F 60 from
            // above is still active, so the missing-feed error cannot hide the one being tested.
            w.insert(1, word(QStringLiteral("X"), v));
            if (QByteArray(command) == "G31")
                w.removeLast();
            // Construction stands outside errorOf, so it has to accept the non-finite value; the
            // error must come from build().
            PathSegment s(w, false, 0);
            EXPECT_EQ(errorOf([&] { s.build(Vector6(), &p); }), QStringLiteral("Word X has no finite value"))
                    << command << " " << v;
        }
    }
    Vector6 bad;
    // The bad value is on Z while the block moves only X, so the whole start position is checked
    // and not just the programmed axes.
    bad.at(2) = std::nan("");
    EXPECT_EQ(errorOf([&] { built(QStringLiteral("G1 X1"), bad); }), QStringLiteral("Start position is not finite"));
}

// F is a length per minute in the program's units, as the coordinates are: a move runs at it in
// native units per second, whichever of the two is in inches. Degrees of a move of rotary axes
// alone are no length; the probe keeps its feed per minute. Built alone and with the modal
// settings a program's build pass hands over.
TEST_F(Build, FeedIsALengthPerMinuteInTheProgramsUnits)
{
    m.axes.angular = {3};
    const double in = 25.4;
    const double kMaxDouble = std::numeric_limits<double>::max();
    const struct
    {
        UnitType native;
        UnitType program;
        const char *words;
        double f;
        // Per second in native units, except in the G31 rows, which stay per minute. For example,
        // 20 inches per minute on a millimetre machine is 20 × 25.4 / 60, about 8.47 mm per
        // second, while a G31 there keeps 508.
        double feed; // what the move runs at
    } cases[] = {
            {UNITS_MM, UNITS_MM, "G1 X10", 600, 10.0},
            {UNITS_MM, UNITS_INCH, "G1 X1", 20, 20 * in / 60},
            {UNITS_INCH, UNITS_MM, "G1 X25.4", 254, 254 / in / 60},
            {UNITS_INCH, UNITS_INCH, "G1 X1", 20, 20.0 / 60},
            {UNITS_MM, UNITS_INCH, "G0 X1", 20, 20 * in / 60},
            {UNITS_MM, UNITS_INCH, "G2 X2 Y0 R1", 20, 20 * in / 60},
            {UNITS_INCH, UNITS_MM, "G3 X50.8 Y0 R25.4", 254, 254 / in / 60},
            {UNITS_MM, UNITS_INCH, "G32 Z-1", 20, 20 * in / 60},
            {UNITS_MM, UNITS_INCH, "G1 A90", 20, 20.0 / 60},
            {UNITS_MM, UNITS_INCH, "G31 X1", 20, 20 * in},
            {UNITS_INCH, UNITS_MM, "G31 X1", 254, 254 / in},
            // A feed beyond what a double holds in millimetres stays the largest one.
            {UNITS_MM, UNITS_INCH, "G1 X1", kMaxDouble, kMaxDouble / 60},
            {UNITS_MM, UNITS_INCH, "G2 X2 Y0 R1", kMaxDouble, kMaxDouble / 60},
    };
    for (const auto &c : cases) {
        for (const bool modal : {false, true}) {
            SCOPED_TRACE(std::string(c.words) + (c.native == UNITS_INCH ? ", inch machine" : ", mm machine")
                         + (c.program == UNITS_INCH ? ", G20" : ", G21") + (modal ? ", modal" : ""));
            p.setNativeUnits(c.native, false);
            p.setUnits(c.program);
            p.setFeedrate(c.f);
            p.setSpindleSpeed(1);
            PathSegment s = segment(QString::fromLatin1(c.words));
            // Read after the setters above, so that it reflects this row. The same row runs once
            // with these settings and once with a null pointer, and both ways must give the same
            // feed.
            const PathSegment::ModalSettings settings = PathSegment::readModalSettings(&p);
            s.build(Vector6(), &p, nullptr, modal ? &settings : nullptr);
            // The tolerance grows with the expected value, because a fixed 1e-12 would be
            // meaningless for the rows near the largest double. The floor of 1 keeps it from
            // becoming too tight for feeds below 1.
            EXPECT_NEAR(s.getFeed(), c.feed, 1e-12 * std::max(1.0, c.feed));
            // What the store shows is F as programmed.
            EXPECT_EQ(p.getFeedrate(), c.f);
        }
    }
}

TEST_F(Build, NonMotionSegments)
{
    // P counts milliseconds and getDwellTime() returns seconds, so 1500 gives 1.5.
    EXPECT_DOUBLE_EQ(built(QStringLiteral("G4 P1500")).getDwellTime(), 1.5);
    // The sign of a parameter value is unknown at construction, which therefore lets P#3 through.
    // build() reads the -5 and rejects it with a text of its own.
    p.setParam(3, -5);
    EXPECT_EQ(errorOf([&] { built(QStringLiteral("G4 P#3")); }), QStringLiteral("Invalid dwell time value P in G4"));

    const PathSegment probe = built(QStringLiteral("G31.3 Z-5"), Vector6(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(probe.getProbeKind(), 3);
    EXPECT_DOUBLE_EQ(probe.getFeed(), p.getFeedrate()); // as written, not per second
    expectVector(probe.getEndPos(), {1, 1, -5, 0, 0, 0});

    EXPECT_EQ(built(QStringLiteral("G43 H7")).getToolOffsetNr(), 7);
    EXPECT_EQ(built(QStringLiteral("G49")).getToolOffsetNr(), 0);
    EXPECT_EQ(built(QStringLiteral("G57")).getOffsetBaseNr(), 4);

    // G10 starts from the stored offset of the addressed base and replaces only the axes named in
    // the block: X becomes 9 and C becomes -1, while the other four keep 2, 3, 4 and 5.
    p.setOffsetBase(3, Vector6(1, 2, 3, 4, 5, 6));
    const PathSegment g10 = built(QStringLiteral("G10 L2 P3 X9 C-1"));
    EXPECT_EQ(g10.getOffsetBaseNr(), 3);
    expectVector(g10.getOffsetBase(), {9, 2, 3, 4, 5, -1});

    PathSegment m62 = segment(QStringLiteral("M62 P2"));
    // The command number has to be set before build(), which passes it on into the synchronisation
    // record checked below.
    m62.setCommNr(12);
    m62.build(Vector6(), &p);
    EXPECT_EQ(m62.getIOSynch().getKind(), IOS_OUTPUT);
    EXPECT_TRUE(m62.getIOSynch().isOutputOn());
    EXPECT_EQ(m62.getIOSynch().getOutput(), 2);
    EXPECT_EQ(m62.getIOSynch().getCommandNumber(), 12);
    EXPECT_FALSE(built(QStringLiteral("M63 P1")).getIOSynch().isOutputOn());

    p.setParam(7, 1200);
    // The parameter is read during the build, so it must be set beforehand; the record then holds
    // the number 1200 and not a reference to #7.
    const IOSynch s = built(QStringLiteral("S#7")).getIOSynch();
    EXPECT_EQ(s.getKind(), IOS_SPINDLE_SPEED);
    EXPECT_EQ(s.getValue(), 1200.0);
    EXPECT_EQ(built(QStringLiteral("F250")).getIOSynch().getKind(), IOS_FEEDRATE);
    EXPECT_EQ(built(QStringLiteral("G64 P0.2")).getIOSynch().getValue(), 0.2);
    EXPECT_EQ(built(QStringLiteral("G19")).getIOSynch().getPlane(), 2);
    EXPECT_EQ(built(QStringLiteral("G98")).getIOSynch().getReturnMode(), 1);
    EXPECT_EQ(built(QStringLiteral("G99")).getIOSynch().getReturnMode(), 0);

    // The assignment is put together by hand: the "#" word carries the parameter number and the
    // appended "=" word the value to store.
    QList<CodeAndExpression> assign = words(QStringLiteral("#4.5"));
    assign.append(word(QStringLiteral("="), 3.25));
    PathSegment hash(assign, false, 0);
    hash.build(Vector6(), &p);
    EXPECT_EQ(hash.getIOSynch().getKind(), IOS_PARAM);
    EXPECT_EQ(hash.getIOSynch().getParamNumber(), 5); // halves up
    EXPECT_EQ(hash.getIOSynch().getValue(), 3.25);
}

TEST_F(Build, G68AndG92)
{
    p.setParam(4034, 10);
    PathSegment rot = segment(QStringLiteral("G68 X1 Y2 R30"));
    rot.build(Vector6(), &p);
    EXPECT_EQ(rot.getAbsAxes(), 1);
    EXPECT_DOUBLE_EQ(rot.getG68Angle(), 30.0);
    EXPECT_DOUBLE_EQ(rot.getCenter().value(1), 2.0);
    // Angles are brought into one turn, so -360 ends up as 0.
    EXPECT_DOUBLE_EQ(built(QStringLiteral("G68 R-360")).getG68Angle(), 0.0);
    p.setDistanceMode(MOVE_INCREMENTAL);
    p.setG68Angle(340);
    // Under G91 the R word adds to the active angle: 340 + 30 = 370, which wraps to 10.
    EXPECT_DOUBLE_EQ(built(QStringLiteral("G68 R30")).getG68Angle(), 10.0);
    p.setDistanceMode(MOVE_ABSOLUTE);

    // G92 X0 at X5 with a work offset of 1 sets the offset to 4.
    p.setOffsetBase(1, Vector6(1, 0, 0, 0, 0, 0));
    p.setWorkOffsetNr(1);
    const PathSegment g92 = built(QStringLiteral("G92 X0"), Vector6(5, 2, 0, 0, 0, 0));
    EXPECT_EQ(g92.getG92Mode(), 1);
    // X is 5 - 1 - 0 = 4, the position less the work offset less the programmed value. Y stays 0
    // although the start is at Y2, because the block does not name it.
    expectVector(g92.getG92Offset(), {4, 0, 0, 0, 0, 0});
    EXPECT_EQ(built(QStringLiteral("G92.1")).getG92Mode(), 0);
    expectVector(built(QStringLiteral("G92.1")).getG92Offset(), {0, 0, 0, 0, 0, 0});
}

TEST_F(Build, G68RotatesTheAxisWords)
{
    p.setG68Active(true);
    p.setG68Angle(90);
    p.setG68Center(Vector3(0, 0, 0));
    p.setG68Plane(PLANE_XY);
    // Only X in the block: after the rotation the block has both X and Y.
    PathSegment s = segment(QStringLiteral("G1 X10"));
    s.build(Vector6(), &p);
    // Index 0 is the command word, so a real axis word is at 1 or later. The Y word is not in the
    // text; build() adds it to the work words because the rotated move needs both axes.
    EXPECT_GE(s.findWorkWordIndex(CodeWord::X), 1);
    EXPECT_GE(s.findWorkWordIndex(CodeWord::Y), 1);
    expectVector(s.getEndPos(), {0, 10, 0, 0, 0, 0});
    // The current point counts as programmed before the rotation: Y stays as it was.
    PathSegment fromY = segment(QStringLiteral("G1 X10"));
    fromY.build(Vector6(0, 5, 0, 0, 0, 0), &p); // programmed (5, 0)
    // The start (0, 5) is first turned back to (5, 0), X10 replaces its X to give (10, 0), and the
    // rotation by 90° leads to (0, 10). Combining X10 with the unturned start would give (10, 5)
    // and end at (-5, 10).
    expectVector(fromY.getEndPos(), {0, 10, 0, 0, 0, 0});
}
