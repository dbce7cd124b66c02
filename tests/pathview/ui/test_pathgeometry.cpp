// The tool-path view's vertex data and camera maths, without GL.

#include "pathview/pathcamera.h"
#include "pathview/pathgeometry.h"
#include "segments/pathsegment.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>

using namespace pathgeometry;

namespace {

// The index counts vertices, not floats: vertex 2 is read from floats 6, 7 and 8. Nothing checks
// the range, so callers must first make sure that the list holds 3 * (i + 1) floats.
QVector3D vertex(const std::vector<float> &v, size_t i)
{
    return QVector3D(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
}

// Sets just the type, the line number and the two end points. The offset, length, cuts and path
// function keep their defaults, so a test that needs one sets it afterwards.
DrawnSegment line(int type, int lineNr, Vector6 a, Vector6 b)
{
    DrawnSegment d;
    d.type = type;
    d.line = lineNr;
    d.start = a;
    d.end = b;
    return d;
}

// The last three of the six axis values are zero, so these positions differ in X, Y and Z alone.
Vector6 p3(double x, double y, double z)
{
    return Vector6(x, y, z, 0, 0, 0);
}

// A quarter circle of radius r about the origin in XY, by path length.
DrawnSegment quarterArc(double r, int lineNr, double startCut = 0.0, double endCut = 0.0)
{
    DrawnSegment d;
    d.type = TP_ARC_FEED;
    d.line = lineNr;
    d.len = M_PI / 2 * r;
    // The cuts are fractions of the whole length, not distances. The end cut is merely stored; the
    // curve built below still covers the full quarter.
    d.startCut = startCut;
    d.endCut = endCut;
    const double sc = startCut * d.len;
    // The path parameter is zero at the end of the start cut, so the cut itself has negative
    // values. With r = 10 and a start cut of 0.1, the length is 15.708 and the shift 1.571:
    // path(-1.571) is (10, 0, 0) and path(14.137) is (0, 10, 0). Both values are captured by copy
    // because the function outlives this call.
    d.path = [r, sc](double s) {
        const double a = (s + sc) / r;
        return p3(r * std::cos(a), r * std::sin(a), 0);
    };
    d.start = d.path(-sc);
    d.end = d.path(d.len - sc);
    return d;
}

} // namespace

TEST(PathGeometry, FixedShapesHaveTheirVertexCountsAndBounds)
{
    struct Case
    {
        const char *name;
        std::vector<float> v;
        size_t vertices;
        float lo, hi;
    };
    // Each entry gives the vertex count, then the lowest and highest float over all coordinates
    // together. The 132 axis vertices are 3 axes * 11 dashes * 2 directions * 2 ends, and the 36
    // of the cube are 6 faces of 6.
    const Case cases[] = {
            {"axes", axesVertices(), 132, -1.0f, 1.0f},        {"mini axes", miniAxesVertices(), 6, 0.0f, 0.1f},
            {"X", letterXVertices(), 12, 0.0f, 1.8f * 0.015f}, {"Y", letterYVertices(), 18, 0.0f, 1.8f * 0.015f},
            {"Z", letterZVertices(), 18, 0.0f, 1.8f * 0.015f}, {"tool", toolVertices(), 72, -5.0f, 5.0f},
            {"cube", softLimitCubeVertices(), 36, 0.0f, 1.0f},
    };
    for (const Case &c : cases) {
        // A wrong count must end the test here, because the minimum and maximum of an empty list
        // could not be dereferenced below.
        ASSERT_EQ(c.v.size(), 3 * c.vertices) << c.name;
        const auto [mn, mx] = std::minmax_element(c.v.begin(), c.v.end());
        EXPECT_NEAR(*mn, c.lo, 1e-6) << c.name;
        EXPECT_NEAR(*mx, c.hi, 1e-6) << c.name;
    }
}

TEST(PathGeometry, AxesAreElevenDashesEachWayWithGapsOfTheirOwnLength)
{
    const std::vector<float> v = axesVertices();
    for (int axis = 0; axis < 3; ++axis) {
        for (int t = 0; t <= 10; ++t) {
            // An axis takes 44 vertices, 4 for each of its 11 dashes: the two ends on the positive
            // side, then the two on the negative side.
            const size_t base = size_t(44 * axis + 4 * t);
            // The length is split into 21 equal parts, dashes on the even ones and gaps on the odd
            // ones. Dash t = 3 runs from 6/21 to 7/21 and the next one starts at 8/21.
            const float expected[4] = {2.0f * t / 21, (2.0f * t + 1) / 21, -2.0f * t / 21, -(2.0f * t + 1) / 21};
            for (int k = 0; k < 4; ++k) {
                const QVector3D p = vertex(v, base + size_t(k));
                EXPECT_NEAR(p[axis], expected[k], 1e-6) << axis << " " << t << " " << k;
                EXPECT_EQ(p[(axis + 1) % 3], 0.0f);
                EXPECT_EQ(p[(axis + 2) % 3], 0.0f);
            }
        }
    }
    // The outermost dash ends exactly at the length.
    EXPECT_NEAR(vertex(v, 41)[0], 1.0f, 1e-6);
}

TEST(PathGeometry, SoftLimitCubeFacesComeInTheirOrderEachFlatOnItsPlane)
{
    const std::vector<float> v = softLimitCubeVertices();
    // Face k lies on axis `axisOf[k]` at `at[k]`.
    const int axisOf[6] = {2, 2, 1, 1, 0, 0};
    // Read together with the axis list, the order is z = 0, z = 1, y = 0, y = 1, x = 0, x = 1,
    // with six vertices for each face.
    const float at[6] = {0, 1, 0, 1, 0, 1};
    for (size_t k = 0; k < 6; ++k) {
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(vertex(v, 6 * k + i)[axisOf[k]], at[k]) << k << " " << i;
        // The first vertex is the corner nearest the origin.
        const QVector3D p = vertex(v, 6 * k);
        // One sum is enough to identify the corner: on a plane at 0 it must be (0, 0, 0), and on a
        // plane at 1 just the face's own coordinate may be 1.
        EXPECT_EQ(p.x() + p.y() + p.z(), at[k]) << k;
    }
}

TEST(PathGeometry, ToolCrossPositiveArmLiesBeyondTheTangentialThreshold)
{
    const std::vector<float> v = toolVertices();
    int beyond = 0;
    for (size_t i = 0; i < 72; ++i)
        beyond += vertex(v, i).x() > 0.51f ? 1 : 0;
    // Vertices of box A's positive end and half of its faces; none of box B.
    EXPECT_GT(beyond, 0);
    // Vertices 12 to 23 are two faces of six vertices. Their X stays within 0.5, just under the
    // 0.51 used above, so they can't be counted as part of the positive arm.
    for (size_t i = 12; i < 24; ++i) // box B's top and bottom
        EXPECT_LE(std::fabs(vertex(v, i).x()), 0.5f);
}

TEST(PathGeometry, ChunkSizeIsAMultipleOfSixAndNeverBelowOnePiece)
{
    // Six floats are one line piece, two vertices of three floats, and a chunk must not split a
    // piece. An input that is already a multiple of six still comes out one piece smaller: 3000
    // gives 2994 and 12 gives 6. Small, zero and negative inputs end at 6.
    const std::pair<int, int> cases[] = {{3000, 2994}, {3001, 2994}, {12, 6}, {11, 6}, {6, 6}, {0, 6}, {-5, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(chunkFloats(c.first), c.second) << c.first;
    EXPECT_EQ(chunkSizes(0, 6), std::vector<int>{});
    EXPECT_EQ(chunkSizes(18, 6), (std::vector<int>{6, 6, 6}));
    // The last chunk takes what is left, so the sizes add up to the total: 12 + 8 = 20.
    EXPECT_EQ(chunkSizes(20, 12), (std::vector<int>{12, 8}));
    // A chunk size of 0 is treated as 1; with a step of zero the split would never get through the
    // five floats.
    EXPECT_EQ(chunkSizes(5, 0), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST(PathGeometry, RapidMovesAreTwentyOneDashesFromStartToEnd)
{
    PathGroups groups;
    // 21 dashes and the 20 gaps between them make 41 equal parts, so this move advances by (1, 2,
    // -1) for each part.
    DrawnSegment d = line(TP_STRAIGHT_TRAVERSE, 0, p3(0, 0, 0), p3(41, 82, -41));
    // The offset is subtracted from each point. The first dash therefore runs from (-1, -2, -3) to
    // (1, 2, -1) - (1, 2, 3) = (0, 0, -4), and the end lies at (41, 82, -41) - (1, 2, 3) = (40,
    // 80, -44).
    d.offset = p3(1, 2, 3);
    groups.build({d});
    const PathGroup &g = groups.group(1);
    ASSERT_EQ(g.vertexFloats.size(), 21u * 6);
    EXPECT_EQ(vertex(g.vertexFloats, 0), QVector3D(-1, -2, -3));
    EXPECT_EQ(vertex(g.vertexFloats, 1), QVector3D(0, 0, -4));
    const QVector3D last = vertex(g.vertexFloats, 41);
    EXPECT_NEAR(last.x(), 40, 1e-4);
    EXPECT_NEAR(last.y(), 80, 1e-4);
    EXPECT_NEAR(last.z(), -44, 1e-4);
}

TEST(PathGeometry, ArcChordsFollowTheCurveAndEndExactlyAtTheCutEnd)
{
    struct Case
    {
        double r, startCut, endCut;
        size_t minChords, maxChords;
    };
    // The short arc is 0.1 * pi / 2 = 0.157 long, which gives about 16 chords of 0.01. The count
    // may differ by one through rounding, hence a range rather than one number.
    const Case cases[] = {
            {10, 0, 0, 30, 31},     // long arc: about 30 chords
            {0.1, 0, 0, 15, 17},    // short arc: one chord per 0.01
            {10, 0.1, 0.2, 27, 28}, // start cut drawn too; end cut left out
    };
    for (const Case &c : cases) {
        PathGroups groups;
        const DrawnSegment arc = quarterArc(c.r, 0, c.startCut, c.endCut);
        groups.build({arc});
        const std::vector<float> &v = groups.group(3).vertexFloats;
        const size_t chords = v.size() / 6;
        EXPECT_GE(chords, c.minChords) << c.r;
        EXPECT_LE(chords, c.maxChords) << c.r;
        // Both ends of a chord must lie on the circle. The tolerance grows with the radius because
        // the vertices are floats.
        for (size_t i = 0; i < 2 * chords; ++i)
            EXPECT_NEAR(vertex(v, i).length(), c.r, c.r * 1e-5) << i;
        const Vector6 e = arc.path(arc.len * (1 - c.endCut));
        const QVector3D end = vertex(v, 2 * chords - 1);
        EXPECT_NEAR(end.x(), e.value(0), 1e-5);
        EXPECT_NEAR(end.y(), e.value(1), 1e-5);
        const QVector3D start = vertex(v, 0);
        // In the case with a start cut of 0.1, a drawing that began after the cut would start at 9
        // degrees, where x is 9.877 instead of 10.
        EXPECT_NEAR(start.x(), c.r, 1e-5) << "the start cut is part of the drawing";
    }
}

TEST(PathGeometry, BrokenArcsAndOtherTypesAddNothingUnsafe)
{
    PathGroups groups;
    DrawnSegment bad = quarterArc(10, 1);
    int calls = 0;
    // The fifth call throws a QString, so the build has to catch that type and go on with the next
    // segment. The four positions delivered before it leave two chords.
    bad.path = [&calls](double s) -> Vector6 {
        if (++calls > 4)
            throw QStringLiteral("no position");
        return p3(s, 0, 0);
    };
    // A length that is NaN or infinite gives no usable number of chords. Both arcs must add
    // nothing, so the group keeps just the 12 floats of the first arc.
    DrawnSegment nanArc = quarterArc(10, 1);
    nanArc.len = std::nan("");
    DrawnSegment infArc = quarterArc(10, 1);
    infArc.len = INFINITY;
    groups.build({bad, nanArc, infArc, line(TP_DWELL, 2, p3(0, 0, 0), p3(1, 1, 1)),
                  line(TP_POLY_BLEND, 2, p3(0, 0, 0), p3(1, 1, 1))});
    EXPECT_EQ(groups.group(3).vertexFloats.size(), 2u * 6) << "the chords before the error stay";
    for (int t : {0, 1, 2, 14})
        EXPECT_TRUE(groups.group(t).vertexFloats.empty()) << t;
}

TEST(PathGeometry, LineStartsMarkTheFloatsOfEarlierLines)
{
    PathGroups groups;
    // Feeds on lines 2, 2, 5 and a thread on line 3: group 2 gets lineStarts [0, 0, 0, 12, 12, 12].
    groups.build(
            {line(TP_STRAIGHT_FEED, 2, p3(0, 0, 0), p3(1, 0, 0)), line(TP_STRAIGHT_FEED, 2, p3(1, 0, 0), p3(2, 0, 0)),
             line(TP_G32_THREAD, 3, p3(2, 0, 0), p3(2, 0, -1)), line(TP_STRAIGHT_FEED, 5, p3(2, 0, 0), p3(3, 0, 0))});
    const PathGroup &feed = groups.group(2);
    EXPECT_EQ(feed.lineStarts, (QList<int>{0, 0, 0, 12, 12, 12}));
    EXPECT_EQ(feed.vertexFloats.size(), 18u);
    // Line numbers outside the list are allowed: a negative one gives 0, and one past the last
    // entry gives the group's full 18 floats.
    const std::pair<int, int> marks[] = {{-7, 0}, {0, 0}, {2, 0}, {3, 12}, {5, 12}, {6, 18}, {1000, 18}};
    for (const auto &m : marks)
        EXPECT_EQ(feed.floatsBeforeLine(m.first), m.second) << m.first;
    EXPECT_EQ(groups.group(14).lineStarts, (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(groups.group(14).floatsBeforeLine(4), 6);

    // A second build starts from clear bookkeeping.
    groups.clear();
    groups.build({line(TP_STRAIGHT_FEED, 1, p3(0, 0, 0), p3(1, 0, 0))});
    EXPECT_EQ(groups.group(2).lineStarts, (QList<int>{0, 0}));
    EXPECT_EQ(groups.group(2).vertexFloats.size(), 6u);
}

TEST(PathGeometry, ProgressRisesBelowOneHundred)
{
    PathGroups groups;
    QList<DrawnSegment> segs;
    // Every fifth segment is a dwell, which draws nothing, so the progress is also tested over
    // segments that add no vertices.
    for (int i = 0; i < 250; ++i)
        segs.append(line(i % 5 == 4 ? TP_DWELL : TP_STRAIGHT_FEED, i, p3(i, 0, 0), p3(i + 1, 0, 0)));
    QList<int> reports;
    groups.build(segs, [&](int p) { reports.append(p); });
    ASSERT_FALSE(reports.isEmpty());
    // Strictly rising means that no percentage is reported twice. With this order established,
    // checking the first and the last report bounds all of them.
    for (int i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i], reports[i - 1]);
    EXPECT_LT(reports.last(), 100);
    EXPECT_GT(reports.first(), 0);
}

TEST(PathGeometry, ExecutedPointsArePolylineOfGroupZero)
{
    PathGroups groups;
    // A single point makes no line piece, so nothing is added.
    groups.addExecutedPoints({Vector3(0, 0, 0)});
    EXPECT_TRUE(groups.group(0).vertexFloats.empty());
    groups.addExecutedPoints({Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(4, 5, 6)});
    const std::vector<float> &v = groups.group(0).vertexFloats;
    // Points are stored as separate pieces, so the inner point appears twice, as the end of one
    // and the start of the next: 3 points give 2 pieces, 4 vertices and 12 floats.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(vertex(v, 1), QVector3D(1, 2, 3));
    EXPECT_EQ(vertex(v, 2), QVector3D(1, 2, 3));
    EXPECT_EQ(vertex(v, 3), QVector3D(4, 5, 6));
}

TEST(PathGeometry, AxesLengthsFollowTheExtentsWithTheirFloors)
{
    struct Case
    {
        Vector6 mn, mx;
        QVector3D wo;
        float axes, woAxes;
    };
    // The axes length is the largest absolute coordinate, so -300 gives 300, with a floor of 1e-5.
    // The second length is the largest distance of the extents from the work offset, but at least
    // a quarter of the first: in the last case the distance is 10 and 100 / 4 = 25 wins.
    const Case cases[] = {
            {p3(0, 0, 0), p3(100, 50, 0), {}, 100, 100},
            {p3(-300, 0, 0), p3(10, 5, 0), {}, 300, 300},
            {p3(0, 0, 0), p3(0, 0, 0), {}, 1e-5f, 0.25e-5f},
            {p3(0, 0, 0), p3(100, 100, 0), {90, 90, 0}, 100, 90},   // |min - W| wins over the small |max - W|
            {p3(80, 80, 0), p3(100, 100, 0), {90, 90, 0}, 100, 25}, // floor of a quarter
    };
    for (const Case &c : cases) {
        AxesExtents e;
        e.set(c.mn, c.mx, c.wo);
        EXPECT_FLOAT_EQ(e.axesLength, c.axes);
        EXPECT_FLOAT_EQ(e.woAxesLength, c.woAxes);
        EXPECT_FLOAT_EQ(e.axesRadius, c.axes * std::sqrt(3.0f));
    }
}

// ---- camera

TEST(PathCamera, StandardViewsLookFromTheirSides)
{
    struct Case
    {
        int number;
        QVector3D eyeDir;
        QVector3D up;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
            {0, {0, 0, 1}, {0, 1, 0}},
            {1, {0, 0, -1}, {0, -1, 0}},
            {2, {1, 0, 0}, {0, 0, 1}},
            {3, {-1, 0, 0}, {0, 0, 1}},
            {4, {0, -1, 0}, {0, 0, 1}},
            {5, {0, 1, 0}, {0, 0, 1}},
            {6, {-0.5f, -0.5f, h}, {0, 0.707107f, 0.707107f}},
    };
    for (const Case &c : cases) {
        PathCamera cam;
        cam.setStandardView(c.number, QVector3D(0, 0, 0), QVector3D(100, 100, 0));
        EXPECT_EQ(cam.target, QVector3D(50, 50, 0));
        // The distance follows the size of the framed box: 1.2 times its side of 100.
        EXPECT_FLOAT_EQ(cam.distance, 120.0f);
        const QVector3D dir = (cam.eye - cam.target) / 120.0f;
        EXPECT_NEAR((dir - c.eyeDir).length(), 0.0f, 1e-5) << c.number;
        EXPECT_EQ(cam.up, c.up) << c.number;
    }
}

TEST(PathCamera, UnknownViewReframesButKeepsTheDirection)
{
    PathCamera cam;
    // The first call sets a known direction and a different frame, centred on (5, 5, 5). The
    // checks below can then tell a kept direction from a reset one, and a new frame from the old
    // one.
    cam.setStandardView(4, QVector3D(0, 0, 0), QVector3D(10, 10, 10));
    cam.setStandardView(7, QVector3D(0, 0, 0), QVector3D(100, 100, 0));
    EXPECT_EQ(cam.yaw, -90.0);
    EXPECT_EQ(cam.pitch, 0.0);
    EXPECT_EQ(cam.target, QVector3D(50, 50, 0));
    EXPECT_FLOAT_EQ(cam.distance, 120.0f);
}

TEST(PathCamera, PointOrBrokenExtentsGetAFlooredDistance)
{
    // The first corner equals the minimum, which makes a box of size zero. The other two would
    // carry NaN or infinity into the centre and from there into the eye.
    for (const QVector3D &mx : {QVector3D(5, 5, 5), QVector3D(NAN, 0, 0), QVector3D(INFINITY, 0, 0)}) {
        PathCamera cam;
        cam.setStandardView(0, QVector3D(5, 5, 5), mx);
        EXPECT_FLOAT_EQ(cam.distance, PathCamera::minFramingDistance);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::isfinite(cam.eye[i]) && std::isfinite(cam.target[i])) << i;
    }
}

TEST(PathCamera, ZoomScalesDistanceAndStopsAtItsFloor)
{
    PathCamera cam;
    cam.setStandardView(0, QVector3D(0, 0, 0), QVector3D(100, 100, 0));
    // Each pixel counts for 2 %: 25 pixels give a factor of 1.5 and take 120 to 180. Below, -50
    // pixels give a factor of 0, which the floor has to catch.
    cam.zoomDrag(25); // dragging down moves away
    EXPECT_FLOAT_EQ(cam.distance, 180.0f);
    EXPECT_NEAR((cam.eye - cam.target).length(), 180.0f, 1e-3);
    cam.zoomDrag(-50);
    EXPECT_FLOAT_EQ(cam.distance, PathCamera::minDistance);
    cam.distance = 100.0f;
    // One step is 30 wheel units and changes the distance by 2 %.
    cam.wheel(120); // 4 steps: 8 % away
    EXPECT_FLOAT_EQ(cam.distance, 108.0f);
    cam.wheel(-120);
    // The factor applies to the current distance, so a turn away and back doesn't cancel out: 100
    // becomes 108 and then 99.36.
    EXPECT_FLOAT_EQ(cam.distance, 108.0f * 0.92f);
    for (int i = 0; i < 200; ++i)
        cam.wheel(-120 * 20);
    EXPECT_FLOAT_EQ(cam.distance, PathCamera::minDistance);
    cam.wheel(16); // half a step rounds up
    EXPECT_FLOAT_EQ(cam.distance, PathCamera::minDistance * 1.02f);
}

TEST(PathCamera, PanMovesTheTargetInTheViewPlaneByThePointersWorth)
{
    PathCamera cam;
    cam.setStandardView(0, QVector3D(0, 0, 0), QVector3D(100, 100, 0));
    const QVector3D before = cam.target;
    // Top view, up = +Y, s = up × n = (0,1,0) × (0,0,-1) = (-1, 0, 0).
    cam.pan(40, 0, 400, 400);
    // The world size of one pixel at the target's distance: 120 * 1.1547 / 400 = 0.346, so a drag
    // of 40 pixels moves the target by 13.86. The target moves against the pointer, which makes
    // the content follow it; pointer Y grows downwards, hence the positive sign for Y below.
    const float worth = 120.0f * 1.154700538f / 400.0f;
    EXPECT_NEAR(cam.target.x() - before.x(), -40 * worth, 1e-3);
    EXPECT_NEAR(cam.target.y(), before.y(), 1e-4);
    cam.pan(0, 40, 400, 400);
    EXPECT_NEAR(cam.target.y() - before.y(), 40 * worth, 1e-3);
    EXPECT_NEAR(cam.target.z(), 0.0f, 1e-4);
    // The eye must move along with the target, or a pan would also change the zoom and the
    // direction.
    EXPECT_NEAR((cam.eye - cam.target).length(), 120.0f, 1e-3);
}

TEST(PathCamera, OrbitKeepsTheDistanceAndAnglesMatchTheEye)
{
    PathCamera cam;
    cam.setStandardView(6, QVector3D(0, 0, 0), QVector3D(100, 100, 0));
    const QVector3D target = cam.target;
    const int moves[][2] = {{20, 0}, {0, 20}, {-35, 12}, {3, -50}};
    int x = 200, y = 200;
    for (const auto &m : moves) {
        // The orbit takes the pointer's position after the move as well as the move itself, so
        // both have to be kept in step.
        x += m[0];
        y += m[1];
        cam.orbit(x, y, m[0], m[1], 400, 400);
        EXPECT_EQ(cam.target, target);
        EXPECT_NEAR((cam.eye - cam.target).length(), 120.0f, 1e-2);
        EXPECT_NEAR(cam.up.length(), 1.0f, 1e-4);
        // The stored angles put the eye where the orbit left it.
        PathCamera again = cam;
        // Recomputes the eye of a copy from the stored angles. If they lagged behind the orbit,
        // the next such update would make the view jump.
        again.updateEyePosition();
        EXPECT_NEAR((again.eye - cam.eye).length(), 0.0f, 1e-2);
    }
    const QVector3D eye = cam.eye;
    cam.orbit(x, y, 0, 0, 400, 400); // no drag: no rotation
    EXPECT_EQ(cam.eye, eye);
}
