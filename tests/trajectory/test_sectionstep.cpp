// Stepping the look-ahead window, splitting the segment execution left early and rebuilding a
// corner blend, at the edges: distances outside the segment, types without a split, the angle
// wrap of a rotation, a free arc's frame, override values that are no factor, and the window's
// counts as the state changes.
#include "plannertestutil.h"
#include "segments/pathsegmentdata.h"
#include "trajectory/segmentslinker.h"
#include "trajectory/segmentsreader.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>
#include <limits>

using namespace plannertest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

int separators(const PathSection &s)
{
    int n = 0;
    for (int i = 1; i <= s.getCount(); ++i)
        n += s.getSegment(i)->getType() == TP_EMPTY ? 1 : 0;
    return n;
}

// A straight move from (1, 0) to (11, 0) with cuts of 1 at both ends, as a section's first
// segment behind an executed one, followed by a second move.
struct StraightWindow
{
    explicit StraightWindow(Machine &m) : section(&m.params, true)
    {
        section.setCount(0);
        PathSegment s = built(m.params, QStringLiteral("G1 X11"), Vector6());
        GeomBlock g = s.getGeomBlock();
        g(0, 1) += 1.0; // starts at X1
        s.setGeomBlock(g);
        s.setLen(10.0);
        s.setStartCut(0.1);
        s.setEndCut(0.1);
        s.updateSMax();
        s.addIOSynch(IOSynch::makeOutput(true, 1, 2.0, 0));
        s.addIOSynch(IOSynch::makeOutput(false, 1, 7.0, 0));
        section.pushSegment(s);
        section.pushSegment(built(m.params, QStringLiteral("G1 X20"), Vector6(11, 0, 0, 0, 0, 0)));
        section.setNeedsPars(false);
    }
    PathSection section;
    TrajectoryPlannerState state;
    QList<IOSynch> carried;
};

} // namespace

TEST(SectionSplit, DistanceOutsideTheSegmentIsClamped)
{
    // distanceDone as the executor may report it: inside, at either end, past the end, negative,
    // not a number or infinite. The executed part and the remainder always add up to the usable
    // length, the remainder starts where the machine stands, and the step keeps a remainder of
    // any length and removes one of none.
    struct Row
    {
        double done;
        double atD; // where the split falls along the usable length (0..8)
    };
    const Row rows[]
            = {{3.0, 3.0}, {0.0, 0.0}, {8.0, 8.0}, {12.0, 8.0}, {-2.0, 0.0}, {kNaN, 0.0}, {kInf, 8.0}, {-kInf, 0.0}};
    for (const Row &r : rows) {
        Machine m;
        StraightWindow w(m);
        const PathSegment S(*w.section.getSegment(1));
        ASSERT_DOUBLE_EQ(S.getSMax(), 8.0);
        w.state.setLeftEarly(true);
        w.state.distanceDone = r.done;
        w.state.velocity = 2.5;
        const bool empty = w.section.step(w.state, w.carried);
        const std::string what = "distanceDone " + std::to_string(r.done);
        EXPECT_FALSE(empty) << what;
        EXPECT_FALSE(w.state.isLeftEarly()) << what;
        if (r.atD >= 8.0) {
            // Nothing remains: the split-off rest is stepped over like a finished segment and
            // its events are carried to the next one.
            EXPECT_EQ(w.section.getCount(), 1) << what;
            EXPECT_EQ(w.section.getSegment(1)->getType(), TP_STRAIGHT_FEED) << what;
            EXPECT_NEAR(w.section.getSegment(1)->Path6(0.0, 0).value(0), 11.0, 1e-12) << what;
            EXPECT_EQ(w.carried.size(), 2) << what;
            continue;
        }
        ASSERT_EQ(w.section.getCount(), 2) << what;
        const PathSegment *X = w.section.getSegment(0);
        const PathSegment *Y = w.section.getSegment(1);
        EXPECT_DOUBLE_EQ(X->getSMax(), r.atD) << what;
        EXPECT_DOUBLE_EQ(Y->getSMax(), 8.0 - r.atD) << what;
        EXPECT_DOUBLE_EQ(X->getLen(), r.atD + 1.0) << what;
        EXPECT_DOUBLE_EQ(Y->getLen(), 9.0 - r.atD) << what;
        EXPECT_EQ(Y->getStartCut(), 0.0) << what;
        EXPECT_DOUBLE_EQ(Y->getEndCutLen(), 1.0) << what;
        EXPECT_EQ(X->getEndVel(), 2.5) << what;
        EXPECT_EQ(Y->isSplit(), r.atD > 1e-7) << what;
        for (double s : {0.0, 8.0 - r.atD}) {
            const Vector6 at = Y->Path6(s, 0);
            EXPECT_NEAR(at.value(0), S.Path6(s + r.atD, 0).value(0), 1e-12) << what;
            EXPECT_TRUE(std::isfinite(at.value(0))) << what;
        }
        EXPECT_NEAR(X->Path6(X->getSMax(), 0).value(0), 2.0 + r.atD, 1e-12) << what;
        // Events stay with the remainder, measured from its own start: 1 (cut) + D is gone.
        const QList<IOSynch> events = eventsOf(Y);
        ASSERT_EQ(events.size(), 2) << what;
        EXPECT_DOUBLE_EQ(events.at(0).getPosition(), std::max(0.0, 2.0 - 1.0 - r.atD)) << what;
        EXPECT_DOUBLE_EQ(events.at(1).getPosition(), 7.0 - 1.0 - r.atD) << what;
        EXPECT_FALSE(X->hasIOSynchs()) << what;
        EXPECT_TRUE(w.carried.isEmpty()) << what;
    }
}

TEST(SectionSplit, SegmentsWithoutASplitAreTakenAsFinished)
{
    // A type the split does not know is not run again from its start: the step removes it whole,
    // whatever length it has, and hands on its events.
    Machine m;
    for (double len : {0.0, 5.0}) {
        PathSection s(&m.params, true);
        s.setCount(0);
        PathSegment dwell(TP_DWELL);
        dwell.setLen(len);
        dwell.setSMax(len);
        dwell.addIOSynch(IOSynch::makeParam(100, 1.0, 0.0, 0));
        s.pushSegment(dwell);
        s.pushSegment(built(m.params, QStringLiteral("G1 X5")));
        TrajectoryPlannerState state;
        QList<IOSynch> carried;
        state.setLeftEarly(true);
        state.distanceDone = 1.0;
        EXPECT_FALSE(s.step(state, carried)) << len;
        EXPECT_FALSE(state.isLeftEarly());
        EXPECT_EQ(s.getCount(), 1) << len;
        EXPECT_EQ(s.getSegment(0)->getType(), TP_DWELL) << len;
        EXPECT_EQ(s.getSegment(1)->getType(), TP_STRAIGHT_FEED) << len;
        EXPECT_EQ(carried.size(), 1) << len;
    }
}

TEST(SectionSplit, RotationsWrapTheirAngle)
{
    // A rotation split past ±π: the remainder starts at the wrapped angle and turns what is left,
    // in either direction.
    struct Row
    {
        double angle, dir, done, restAngle, restDir;
    };
    const Row rows[] = {
            {3.0, 1.0, 0.5, 3.5 - 2.0 * kPi, 0.5},
            {-3.0, -1.0, 0.25, -3.25 + 2.0 * kPi, -0.75},
            {0.2, -kPi / 2.0, kPi / 6.0, 0.2 - kPi / 6.0, -kPi / 3.0},
            {1.0, 2.0, 5.0, 3.0, 0.0}, // past the end: the whole turn is done
    };
    Machine m;
    for (const Row &r : rows) {
        PathSection s(&m.params, true);
        s.setCount(0);
        PathSegment rot(TP_ROTATE);
        rot.setAngle(r.angle);
        rot.setAngleDir(r.dir);
        rot.setSMax(std::fabs(r.dir));
        rot.setLen(std::fabs(r.dir));
        s.pushSegment(rot);
        s.pushSegment(built(m.params, QStringLiteral("G1 X5")));
        TrajectoryPlannerState state;
        QList<IOSynch> carried;
        state.setLeftEarly(true);
        state.distanceDone = r.done;
        s.splitFirstSegment(state);
        const PathSegment *rest = s.getSegment(1);
        EXPECT_NEAR(rest->getAngle(), r.restAngle, 1e-12) << r.angle;
        EXPECT_GT(rest->getAngle(), -kPi);
        EXPECT_LE(rest->getAngle(), kPi);
        EXPECT_NEAR(rest->getAngleDir(), r.restDir, 1e-12) << r.angle;
        EXPECT_NEAR(rest->getSMax(), std::fabs(r.restDir), 1e-12) << r.angle;
        EXPECT_NEAR(s.getSegment(0)->getSMax() + rest->getSMax(), std::fabs(r.dir), 1e-12) << r.angle;
    }
}

TEST(SectionSplit, FreeArcRemainderContinuesTheCircle)
{
    // A free arc of radius 5 about (1, 2, 3) in a tilted plane, a quarter turn with cuts at both
    // ends, A running along; split twice. Every part continues the same circle with the same
    // tangent, and the fitted subsegments follow the cut.
    Machine m;
    PathSegment arc(TP_ARC_FREE_FEED);
    const double r = 5.0;
    const double sweep = kPi / 2.0;
    const double len = r * sweep;
    const Eigen::Matrix3d toWorld
            = Eigen::AngleAxisd(0.4, Eigen::Vector3d(1.0, 1.0, 0.0).normalized()).toRotationMatrix()
              * Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    arc.setRadius(r);
    arc.setCentre(Vector3(1.0, 2.0, 3.0));
    arc.setSweep(sweep);
    arc.setToWorld(toWorld);
    arc.setToLocal(toWorld.transpose());
    arc.setLen(len);
    GeomBlock g = GeomBlock::Zero();
    g(3, 0) = 0.1; // A per unit length
    g(3, 1) = 2.0;
    arc.setGeomBlock(g);
    arc.setStartCut(0.5 / len);
    arc.setEndCut(0.7 / len);
    arc.updateSMax();
    for (double end : {1.0, 3.0, 5.0, len})
        arc.appendSubsegmentEnd(end);
    for (int line : {0, 1, 2, 3})
        arc.appendSubsegmentLine(line);
    const PathSegment S(arc);

    PathSection s(&m.params, true);
    s.setCount(0);
    s.pushSegment(arc);
    s.pushSegment(built(m.params, QStringLiteral("G1 X5")));
    TrajectoryPlannerState state;
    QList<IOSynch> carried;
    double done = 0.0;
    for (double D : {2.0, 1.5}) {
        state.setLeftEarly(true);
        state.distanceDone = D;
        ASSERT_FALSE(s.step(state, carried));
        done += D;
        const PathSegment *X = s.getSegment(0);
        const PathSegment *Y = s.getSegment(1);
        ASSERT_EQ(Y->getType(), TP_ARC_FREE_FEED);
        EXPECT_NEAR(Y->getSMax(), S.getSMax() - done, 1e-12);
        for (int order = 0; order < 3; ++order) {
            const Vector6 yStart = Y->Path6(0.0, order);
            const Vector6 xEnd = X->Path6(X->getSMax(), order);
            const Vector6 yEnd = Y->Path6(Y->getSMax(), order);
            const Vector6 sAt = S.Path6(done, order);
            const Vector6 sEnd = S.Path6(S.getSMax(), order);
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(yStart.value(i), sAt.value(i), 1e-9) << D << " order " << order << " axis " << i;
                EXPECT_NEAR(xEnd.value(i), sAt.value(i), 1e-9) << D << " order " << order << " axis " << i;
                EXPECT_NEAR(yEnd.value(i), sEnd.value(i), 1e-9) << D << " order " << order << " axis " << i;
            }
        }
        // Subsegment ends measured from the remainder's start: 0.5 (cut) + done is behind it.
        const double shift = 0.5 + done;
        QList<double> ends;
        for (int i = 0; i < Y->getSubsegmentsCount(); ++i)
            ends.append(Y->getSubsegmentEnd(i));
        QList<double> expected;
        QList<int> lines;
        for (int i = 0; i < S.getSubsegmentsCount(); ++i) {
            const double e = S.getSubsegmentEnd(i) - shift;
            if (e <= 0.0) {
                expected = {0.0};
                lines = {S.getSubsegmentLine(i)};
            } else {
                expected.append(e);
                lines.append(S.getSubsegmentLine(i));
            }
        }
        ASSERT_EQ(ends.size(), expected.size()) << D;
        for (int i = 0; i < ends.size(); ++i) {
            EXPECT_NEAR(ends.at(i), expected.at(i), 1e-12) << D << " " << i;
            EXPECT_EQ(Y->getSubsegmentLine(i), lines.at(i)) << D << " " << i;
        }
    }
}

TEST(SectionLoading, AnExactStopBeforeTheFirstMoveAddsNoSeparator)
{
    // When the window is empty as a segment arrives (its first segment came late), an exact-stop
    // mark among the events before it has no corner to stop at: a separator in front of the
    // window would be executed as a segment and leave the separator count one too high, so that
    // later loads would no longer ask for a new plan.
    struct Row
    {
        const char *what;
        IOSynch event;
        bool staysAsEvent;
    };
    const Row rows[] = {
            {"G0 motion mode", IOSynch::makeValue(IOS_MOTION_MODE, 0.0, 0.0, 0), false},
            {"G28 motion mode", IOSynch::makeValue(IOS_MOTION_MODE, 28.0, 0.0, 0), false},
            {"canned cycle", IOSynch::makeCannedCycle(81.0, -2.0, 1.0, 5.0, 0.0, 0.0, 0.0, 0), true},
    };
    Machine m;
    for (const Row &r : rows) {
        PathSection s(&m.params, true);
        s.setCount(0); // as after a full reload at which nothing had arrived yet
        s.setNeedsPars(false);
        QList<IOSynch> pending{r.event};
        PathSegment first = built(m.params, QStringLiteral("G1 X10"));
        s.appendSegment(&first, 1.0, pending, false);
        EXPECT_EQ(s.getCount(), 1) << r.what;
        EXPECT_EQ(s.getSegment(1)->getType(), TP_STRAIGHT_FEED) << r.what;
        EXPECT_EQ(s.getEmptyCount(), 0) << r.what;
        EXPECT_TRUE(s.needsPars()) << r.what;
        EXPECT_EQ(s.getSegment(1)->getStartCut(), 0.0) << r.what;
        EXPECT_EQ(eventsOf(s.getSegment(1)).size(), r.staysAsEvent ? 1 : 0) << r.what;

        // Between two moves the mark still stops the corner with a separator.
        pending = {r.event};
        PathSegment second = built(m.params, QStringLiteral("G1 X20"), Vector6(10, 0, 0, 0, 0, 0));
        s.appendSegment(&second, 1.0, pending, false);
        ASSERT_EQ(s.getCount(), 3) << r.what;
        EXPECT_EQ(s.getSegment(2)->getType(), TP_EMPTY) << r.what;
        EXPECT_EQ(s.getEmptyCount(), 1) << r.what;

        // Stepping through keeps the separator count equal to the separators in the window.
        TrajectoryPlannerState state;
        QList<IOSynch> carried;
        s.setNeedsPars(false);
        EXPECT_FALSE(s.step(state, carried)) << r.what;
        EXPECT_EQ(s.getCount(), 1) << r.what;
        EXPECT_EQ(s.getEmptyCount(), separators(s)) << r.what;
        EXPECT_TRUE(s.needsPars()) << r.what;
        EXPECT_TRUE(s.step(state, carried)) << r.what;
        EXPECT_EQ(s.getEmptyCount(), 0) << r.what;
    }
}

TEST(SectionBlendRebuild, OverridesThatAreNoFactorAndLargeCutRequests)
{
    // Corners whose precision asks for more than 45 % of the moves beside them, rebuilt for a
    // zero, a not-a-number and an ordinary override: the rebuilt corner is still a blend, the
    // cuts stay at most 45 % of each move and equal on both sides, the limits are numbers, the
    // blend's events move over and the window's counts do not change.
    for (double override : {0.0, kNaN, 0.5, 2.0}) {
        Machine m;
        m.params.setPrecision(50.0);
        Program p;
        p.add(QStringLiteral("G1 X10"));
        p.add(QStringLiteral("G1 X14 Y3"));
        p.add(QStringLiteral("G1 X30 Y3"));
        Loaded w(m, p);
        PathSection &s = w.section;
        ASSERT_EQ(s.getCount(), 5);
        ASSERT_EQ(s.getSegment(2)->getType(), TP_POLY_BLEND);
        s.getSegment(2)->addIOSynch(IOSynch::makeOutput(true, 4, 0.1, 1));
        const int empties = s.getEmptyCount();
        for (int i : {2, 4}) {
            EXPECT_TRUE(s.rebuildPolySeg(i, override, false));
            const PathSegment *blend = s.getSegment(i);
            const PathSegment *before = s.getSegment(i - 1);
            const PathSegment *after = s.getSegment(i + 1);
            const std::string what = "override " + std::to_string(override) + " at " + std::to_string(i);
            ASSERT_EQ(blend->getType(), TP_POLY_BLEND) << what;
            EXPECT_LE(before->getEndCut(), 0.45 + 1e-12) << what;
            EXPECT_LE(after->getStartCut(), 0.45 + 1e-12) << what;
            EXPECT_LE(before->getEndCutLen(), 0.45 * std::min(before->getLen(), after->getLen()) + 1e-9) << what;
            EXPECT_NEAR(before->getEndCutLen(), after->getStartCutLen(), 1e-9) << what;
            EXPECT_GE(before->getSMax(), 0.0) << what;
            EXPECT_GE(after->getSMax(), 0.0) << what;
            EXPECT_TRUE(std::isfinite(blend->getVLimit())) << what;
            EXPECT_GE(blend->getVLimit(), 0.0) << what;
            EXPECT_GT(blend->getLen(), 0.0) << what;
        }
        ASSERT_EQ(eventsOf(s.getSegment(2)).size(), 1);
        EXPECT_EQ(eventsOf(s.getSegment(2)).at(0).getOutput(), 4);
        EXPECT_EQ(s.getCount(), 5);
        EXPECT_EQ(s.getEmptyCount(), empties);
    }
}

TEST(SectionBlendRebuild, ACornerTheLinkerNoLongerBlendsKeepsItsBlendAndNeighbours)
{
    // The move after the first corner follows the rotation now, so the linker makes no blend of
    // either corner beside it: the rebuild reports that, and the old blends, their events and the
    // neighbours' cuts stay as they were, so the path still joins. Once the move is plain again,
    // the corner is rebuilt for the new override.
    Machine m;
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X14 Y3"));
    p.add(QStringLiteral("G1 X30 Y3"));
    Loaded w(m, p);
    PathSection &s = w.section;
    ASSERT_EQ(s.getCount(), 5);
    ASSERT_EQ(s.getSegment(2)->getType(), TP_POLY_BLEND);
    ASSERT_EQ(s.getSegment(4)->getType(), TP_POLY_BLEND);
    s.getSegment(2)->addIOSynch(IOSynch::makeOutput(true, 4, 0.1, 1));
    auto joins = [&s](const std::string &what) {
        for (int i = 1; i < s.getCount(); ++i) {
            const PathSegment *q = s.getSegment(i);
            const PathSegment *r = s.getSegment(i + 1);
            EXPECT_LT(q->Path6(q->getSMax(), 0).minus(r->Path6(0.0, 0)).norm(), 1e-9) << what << " at " << i;
        }
    };
    joins("loaded");
    s.getSegment(3)->setRotFollow(true);
    for (int i : {2, 4}) {
        const double endCut = s.getSegment(i - 1)->getEndCut();
        const double startCut = s.getSegment(i + 1)->getStartCut();
        const double len = s.getSegment(i)->getLen();
        EXPECT_FALSE(s.rebuildPolySeg(i, 0.5, false)) << i;
        EXPECT_EQ(s.getSegment(i)->getType(), TP_POLY_BLEND) << i;
        EXPECT_EQ(s.getSegment(i)->getLen(), len) << i;
        EXPECT_EQ(s.getSegment(i)->getOverrideFactor(), 1.0) << i;
        EXPECT_EQ(s.getSegment(i - 1)->getEndCut(), endCut) << i;
        EXPECT_EQ(s.getSegment(i + 1)->getStartCut(), startCut) << i;
    }
    EXPECT_TRUE(s.getSegment(3)->isRotFollow());
    joins("nothing rebuilt");
    ASSERT_EQ(eventsOf(s.getSegment(2)).size(), 1);

    s.getSegment(3)->setRotFollow(false);
    EXPECT_TRUE(s.rebuildPolySeg(2, 0.5, false));
    EXPECT_EQ(s.getSegment(2)->getOverrideFactor(), 0.5);
    EXPECT_EQ(eventsOf(s.getSegment(2)).size(), 1);
    joins("rebuilt");
}

TEST(SectionStepping, WindowCountsHoldAcrossLoadsSplitsStopAndRestart)
{
    // A program with exact stops, driven through loads, steps, early leaves and a stop with a
    // restart from the middle, with and without tangential rotation (which inserts turns between
    // separators): after every change the window's counts describe what it holds.
    for (bool rotAxis : {false, true}) {
        Machine m;
        m.axes.rotary = {3};
        const Program p = corners(300, 21);
        Loaded w(m, p, 2.1118483949, rotAxis);
        PathSection &s = w.section;
        TrajectoryPlannerState &state = w.state;
        QList<IOSynch> &carried = w.carried;

        auto check = [&s](const std::string &what) {
            int empties = 0;
            for (int i = 1; i <= s.getCount(); ++i) {
                if (s.getSegment(i)->getType() != TP_EMPTY)
                    continue;
                ++empties;
                ASSERT_GT(i, 1) << what << ": a separator in front of the window";
                ASSERT_LT(i, s.getCount()) << what << ": a separator at the end of the window";
                ASSERT_NE(s.getSegment(i - 1)->getType(), TP_EMPTY) << what << " at " << i;
            }
            ASSERT_EQ(s.getEmptyCount(), empties) << what;
            for (int i = s.getCount() + 1; i <= s.getCount() + 20; ++i)
                ASSERT_EQ(s.getSegment(i)->getType(), TP_EMPTY) << what << " above the window at " << i;
        };

        check("first load");
        ASSERT_GT(s.getEmptyCount(), 0);
        bool restarted = false;
        int turns = 0;
        int steps = 0;
        for (; steps < 2000 && s.getCount() > 0; ++steps) {
            const std::string what = (rotAxis ? "rot step " : "step ") + std::to_string(steps);
            if (steps == 60 && !restarted) {
                // Stop, then restart at the segment that was current, as a new run does.
                restarted = true;
                // (the first one of the program: an inserted turn has none of its own)
                int k = 1;
                while (k < s.getCount() && s.getSegment(k)->getCommNr() < 0)
                    ++k;
                const int from = s.getSegment(k)->getCommNr();
                const Vector6 at = s.getSegment(k)->Path6(0.0, 0);
                ASSERT_GE(from, 0);
                s.stopReader();
                ASSERT_TRUE(s.reader()->start(at, from, PathSection::kFeederRequest));
                state.reset();
                state.override = 1.0;
                s.setReloadAll(true);
                s.setCount(0);
                s.load(at, state, rotAxis, carried, &m.params);
                check("restart");
                EXPECT_TRUE(s.needsPars());
                EXPECT_EQ(s.getSegment(0)->getType(), TP_EMPTY);
                ASSERT_GT(s.getCount(), 0);
                // (with rotation, a turn to the path's direction may come first)
                int j = 1;
                while (j < s.getCount() && s.getSegment(j)->getCommNr() < 0)
                    ++j;
                EXPECT_EQ(s.getSegment(j)->getCommNr(), from);
            }
            if (steps % 3 == 0 && !state.isPathEnd()) {
                s.load(Vector6(), state, rotAxis, carried, &m.params);
                check(what + " load");
            }
            for (int i = 1; i <= s.getCount(); ++i)
                turns += s.getSegment(i)->getType() == TP_ROTATE ? 1 : 0;
            if (steps % 7 == 3) {
                state.setLeftEarly(true);
                state.distanceDone = 0.5 * s.getFirstSegment()->getSMax();
            }
            s.setNeedsPars(false);
            const bool separatorNext = s.getSegment(2)->getType() == TP_EMPTY && !state.isLeftEarly();
            const bool empty = s.step(state, carried);
            check(what);
            if (separatorNext && s.getCount() > 0) {
                EXPECT_TRUE(s.needsPars()) << what;
            }
            if (empty)
                break;
        }
        EXPECT_TRUE(restarted);
        EXPECT_GT(steps, 300);
        EXPECT_EQ(turns > 0, rotAxis);
        EXPECT_TRUE(state.isPathEnd());
        EXPECT_EQ(s.getCount(), 0);
        EXPECT_EQ(s.getEmptyCount(), 0);
        s.stopReader();
    }
}
