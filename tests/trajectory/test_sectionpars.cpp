#include "plannertestutil.h"
#include "segments/motionsolvers.h"
#include "trajectory/blendflags.h"
#include "trajectory/segmentslinker.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

using namespace plannertest;

namespace {

// Walks the plan of the window up to its first exact stop as the executor would and checks that
// it is one continuous jerk-limited motion: each segment starts where the previous ended, the
// samples keep the segment's limits (after the entry, when the machine came in too fast), and the
// motion ends at rest.
void checkPlan(const PathSection &section, double vStart, double aStart, const std::string &what)
{
    TrajectoryPlannerState run;
    double prevV = vStart;
    double prevA = aStart;
    bool entering = true; // still braking from a start above the limits
    int i = 1;
    for (; section.getSegment(i)->getType() != TP_EMPTY; ++i) {
        const PathSegment &seg = *section.getSegment(i);
        // A plan spread over several segments may begin inside a phase: the entry acceleration is
        // that of the first phase that lasts.
        double entryAcc = 0.0;
        for (int k = 0; k < 7; ++k) {
            if (k == 4 && seg.getSMax() - seg.getTotDist() > 1e-9)
                break; // the cruise comes first
            if (seg.getPhaseTime(k) > 0.0) {
                entryAcc = seg.getPhaseStartAcc(k);
                break;
            }
        }
        EXPECT_NEAR(seg.getPhaseStartVel(0), prevV, 1e-4 + 1e-9 * std::fabs(prevV)) << what << " segment " << i;
        EXPECT_NEAR(entryAcc, prevA, 1e-6 + 1e-9 * std::fabs(prevA)) << what << " segment " << i;
        double lastV = seg.getPhaseStartVel(0);
        bool firstSample = true;
        executeSegment(seg, run, false, [&](const Sample &s) {
            ASSERT_TRUE(std::isfinite(s.v) && std::isfinite(s.a) && std::isfinite(s.j)) << what;
            EXPECT_GE(s.v, -1e-4) << what << " segment " << i;
            if (entering && s.v <= seg.getVLimit() && std::fabs(s.a) <= seg.getAccLim())
                entering = false;
            if (!entering) {
                EXPECT_LE(s.v, seg.getVLimit() * (1 + 1e-6) + 1e-4) << what << " segment " << i;
                EXPECT_LE(std::fabs(s.a), seg.getAccLim() * (1 + 1e-6) + 1e-6) << what << " segment " << i;
                EXPECT_LE(std::fabs(s.j), seg.getJerkLim() * (1 + 1e-6) + 1e-6) << what << " segment " << i;
            }
            if (!firstSample) {
                EXPECT_LE(std::fabs(s.v - lastV), std::max(seg.getAccLim(), std::fabs(aStart)) * kStep * 1.01 + 1e-6)
                        << what << " segment " << i;
            }
            firstSample = false;
            lastV = s.v;
        });
        prevV = seg.getEndVel();
        prevA = seg.getEndAcc();
    }
    ASSERT_GT(i, 1) << what;
    EXPECT_NEAR(prevV, 0.0, 1e-4) << what << ": the window ends at rest";
    EXPECT_NEAR(prevA, 0.0, 1e-6) << what;
}

} // namespace

TEST(SectionPlanning, PlansMeetTheirInvariantsAndReplansContinueThem)
{
    // Plan a window from rest, then walk it: after each executed segment the window steps on and
    // is planned again from where the machine stands on the previous plan (often inside a
    // profile spread over several segments, with the acceleration running). Every plan must be a
    // continuous motion within the limits that ends at rest.
    Machine m;
    for (quint32 seed = 1; seed <= 6; ++seed) {
        const Program programs[] = {corners(25, seed), smallArcs(20, seed), surfacing(60, seed)};
        for (const Program &p : programs) {
            Loaded w(m, p);
            ASSERT_GT(w.section.getCount(), 0);
            w.state.velocity = 0.0;
            w.state.acceleration = 0.0;
            for (int stepNr = 0; stepNr < 25 && w.section.getCount() > 0; ++stepNr) {
                const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(stepNr);
                w.state.setReplan(true);
                ASSERT_TRUE(w.section.pars(w.state, false, &m.params)) << what;
                EXPECT_FALSE(w.section.needsPars());
                for (int i = 1; i <= w.section.getCount(); ++i)
                    EXPECT_TRUE(w.section.getSegment(i)->isParsed()) << what;
                checkPlan(w.section, w.state.velocity, w.state.acceleration, what);
                const PathSegment *first = w.section.getFirstSegment();
                w.state.velocity = first->getEndVel();
                w.state.acceleration = first->getEndAcc();
                w.section.step(w.state, w.carried);
            }
        }
    }
}

namespace {

// Every number a plan leaves on a segment, and whether it is part of a merged run.
std::vector<double> planNumbers(const PathSegment &s)
{
    std::vector<double> v{s.getSMax(), s.getVMax(), s.getVMid(), s.getEndVel(), s.getEndAcc()};
    for (int k = 0; k < 7; ++k) {
        for (double x :
             {s.getPhaseStartVel(k), s.getPhaseStartAcc(k), s.getPhaseJerk(k), s.getPhaseTime(k), s.getPhaseDist(k)})
            v.push_back(x);
    }
    v.push_back(s.isParsedAsFragment() ? 1.0 : 0.0);
    // The pieces of a plan spread over several segments, as the planner's debug file shows them.
    const FragmentParsData f = s.getFragmentParsData();
    v.push_back(f.fragments.size());
    for (const return_pars_fragment &r : f.fragments) {
        for (double x : {r.endVel, r.endAcc, r.phaseDistLeft, r.dist, r.time, r.startAcc, r.phaseEndAcc, r.startVel,
                         r.segEndVel, r.segEndAcc, r.segDistLeft, r.vMax, r.vMid})
            v.push_back(x);
    }
    for (double x : {f.parsData.startVel, f.parsData.endVel, f.parsData.startAcc, f.parsData.sMax})
        v.push_back(x);
    return v;
}

int firstEmpty(const PathSection &section)
{
    int i = 1;
    while (section.getSegment(i)->getType() != TP_EMPTY)
        ++i;
    return i;
}

} // namespace

TEST(SectionPlanning, KeptPartsOfTheLastPlanAreThePlansMadeAfresh)
{
    // A pass keeps the part of the last pass's plan that nothing since can have changed. Whatever
    // happens between passes (the window filling up behind an exact stop, limits changing in the
    // kept part, a segment replaced there), a copy of the section, which knows nothing of the last
    // pass, must plan exactly the same numbers.
    Machine m;
    for (quint32 seed = 1; seed <= 4; ++seed) {
        // Rows whose ends are exact stops (the step-over corners are not blended with this
        // smallest blend angle). Rows of 150 moves: a stop is nearly always in the window, and the
        // window fills up behind it as the machine moves on. Rows of 600 moves: mostly no stop is
        // in the window, whose end moves on as it fills up.
        const Program p = surfacing(1500, seed, seed <= 2 ? 150 : 600);
        Loaded w(m, p, 2.1118483949);
        ASSERT_GT(w.section.getCount(), 0);
        int execPoints = 0;
        for (int stepNr = 0; stepNr < 400 && w.section.getCount() > 0; ++stepNr) {
            const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(stepNr);
            if (execPoints >= 30 || !w.section.getFirstSegment()->isParsed()) {
                execPoints = 0;
                if (!w.state.isPathEnd())
                    w.section.load(Vector6(), w.state, false, w.carried, &m.params);
            }
            const int end = firstEmpty(w.section);
            // Changes inside the part a pass could keep.
            if (stepNr == 60)
                w.section.reinitSegments(1, w.section.getCount(), 0.7);
            if (stepNr == 90 && end > 4)
                w.section.getSegment(end - 2)->setVLimit(w.section.getSegment(end - 2)->getVLimit() * 0.5);
            if (stepNr == 120 && end > 4)
                w.section.getSegment(end / 2)->setVLimit(w.section.getSegment(end / 2)->getVLimit() * 1.5);
            if (stepNr == 100 || stepNr == 170) {
                // Higher limits at the front, where runs of segments are merged.
                for (int i = 2; i < std::min(end, 40); ++i)
                    w.section.getSegment(i)->setVLimit(w.section.getSegment(i)->getVLimit() * 1.25);
            }
            if (stepNr == 200) {
                // A restart: the window is loaded anew, with the machine at rest.
                w.state.velocity = 0.0;
                w.state.acceleration = 0.0;
                w.section.setReloadAll(true);
                w.section.load(Vector6(), w.state, false, w.carried, &m.params);
            }
            if (stepNr == 150 && end > 6) {
                // The same segment and limits, without the plan its record held.
                PathSegment replaced(*w.section.getSegment(end - 3));
                for (int k = 0; k < 7; ++k) {
                    replaced.setPhaseTime(k, 0.0);
                    replaced.setPhaseDist(k, 0.0);
                }
                w.section.setSegment(end - 3, replaced);
            }
            PathSection fresh(&m.params, true);
            fresh = w.section;
            TrajectoryPlannerState freshState = w.state;
            ASSERT_TRUE(w.section.pars(w.state, false, &m.params)) << what;
            ASSERT_TRUE(fresh.pars(freshState, false, &m.params)) << what;
            for (int i = 1; i <= w.section.getCount(); ++i) {
                // An exact stop's own record holds no plan (a copy does not even keep its flag).
                if (w.section.getSegment(i)->getType() == TP_EMPTY)
                    continue;
                ASSERT_EQ(w.section.getSegment(i)->isParsed(), fresh.getSegment(i)->isParsed()) << what << " " << i;
                if (w.section.getSegment(i)->isParsed()) {
                    ASSERT_EQ(planNumbers(*w.section.getSegment(i)), planNumbers(*fresh.getSegment(i)))
                            << what << " segment " << i;
                }
            }
            execPoints += skipSegment(*w.section.getFirstSegment(), w.state);
            w.state.setExecutedSinceLoad(true);
            if (w.section.step(w.state, w.carried))
                break;
        }
    }
}

TEST(SectionPlanning, KeptPartsNeverHideANonFiniteLimit)
{
    // A limit that turns non-finite in the part a pass would keep must be planned with, and a
    // plan it spoils refused, as if the pass had planned everything anew.
    Machine m;
    const Program p = surfacing(600, 3, 150);
    const std::pair<const char *, std::function<void(PathSegment &)>> spoils[] = {
            {"vLimit",
             [](PathSegment &s) {
                 s.setVLimit(std::numeric_limits<double>::quiet_NaN());
             }},
            {"accLim",
             [](PathSegment &s) {
                 s.setAccLim(std::numeric_limits<double>::infinity());
             }},
            {"jerkLim",
             [](PathSegment &s) {
                 s.setJerkLim(std::numeric_limits<double>::quiet_NaN());
             }},
    };
    // After a varying number of passes: not every pass leaves a plan the next may keep from.
    for (int warmUp = 6; warmUp <= 13; ++warmUp)
        for (const auto &spoil : spoils) {
            Loaded w(m, p, 2.1118483949);
            for (int stepNr = 0; stepNr < warmUp; ++stepNr) {
                ASSERT_TRUE(w.section.pars(w.state, false, &m.params)) << spoil.first;
                skipSegment(*w.section.getFirstSegment(), w.state);
                w.section.step(w.state, w.carried);
            }
            const int end = firstEmpty(w.section);
            ASSERT_GT(end, 60) << spoil.first;
            spoil.second(*w.section.getSegment(end - 3));
            for (int stepNr = 0; stepNr < 6; ++stepNr) {
                PathSection fresh(&m.params, true);
                fresh = w.section;
                TrajectoryPlannerState freshState = w.state;
                const bool ok = w.section.pars(w.state, false, &m.params);
                ASSERT_EQ(ok, fresh.pars(freshState, false, &m.params)) << spoil.first;
                if (!ok)
                    break;
                EXPECT_TRUE(w.section.planIsFinite()) << spoil.first;
                for (int i = 1; i < firstEmpty(w.section); ++i) {
                    // Bit for bit: a non-finite number equals no number.
                    const std::vector<double> kept = planNumbers(*w.section.getSegment(i));
                    const std::vector<double> made = planNumbers(*fresh.getSegment(i));
                    ASSERT_EQ(kept.size(), made.size());
                    EXPECT_EQ(std::memcmp(kept.data(), made.data(), kept.size() * sizeof(double)), 0)
                            << spoil.first << " segment " << i;
                }
                skipSegment(*w.section.getFirstSegment(), w.state);
                w.section.step(w.state, w.carried);
            }
        }
}

TEST(SectionPlanning, RememberedPlansAreThePlansMadeAfresh)
{
    // The section remembers the plans it made and puts them back when a later pass plans a segment
    // from the same inputs. Walking a window pass after pass fills those memories; at every step
    // a copy of the section, which starts with none, must plan exactly the same numbers.
    Machine m;
    for (quint32 seed = 1; seed <= 3; ++seed) {
        // Rows of 30 moves: exact stops come into the window and leave it again.
        const Program programs[] = {surfacing(400, seed, 30), corners(120, seed), smallArcs(120, seed)};
        for (const Program &p : programs) {
            Loaded w(m, p);
            ASSERT_GT(w.section.getCount(), 0);
            for (int stepNr = 0; stepNr < 60 && w.section.getCount() > 0; ++stepNr) {
                const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(stepNr);
                PathSection fresh(&m.params, true);
                fresh = w.section;
                TrajectoryPlannerState freshState = w.state;
                w.state.setReplan(true);
                freshState.setReplan(true);
                ASSERT_TRUE(w.section.pars(w.state, false, &m.params)) << what;
                ASSERT_TRUE(fresh.pars(freshState, false, &m.params)) << what;
                for (int i = 1; i <= w.section.getCount(); ++i)
                    ASSERT_EQ(planNumbers(*w.section.getSegment(i)), planNumbers(*fresh.getSegment(i)))
                            << what << " segment " << i;
                const PathSegment *first = w.section.getFirstSegment();
                w.state.velocity = first->getEndVel();
                w.state.acceleration = first->getEndAcc();
                w.section.step(w.state, w.carried);
            }
        }
    }
}

TEST(SectionPlanning, NonFiniteAndHopelessStartsAreRefused)
{
    Machine m;
    Program p = corners(10, 3);
    Loaded w(m, p);
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {std::nan(""), inf, -inf}) {
        for (double a : {0.0, std::nan("")}) {
            w.state.velocity = v;
            w.state.acceleration = a;
            w.state.setReplan(true);
            w.section.setNeedsPars(true);
            EXPECT_FALSE(w.section.pars(w.state, false, &m.params)) << v << " " << a;
            EXPECT_FALSE(w.section.needsPars());
        }
    }
    w.state.velocity = 1.0;
    w.state.acceleration = inf;
    EXPECT_FALSE(w.section.pars(w.state, false, &m.params));
    // An empty window has nothing to plan and plans nothing wrong.
    PathSection empty(&m.params, true);
    empty.setCount(0);
    TrajectoryPlannerState s;
    EXPECT_TRUE(empty.pars(s, false, &m.params));
}

TEST(SectionPlanning, TooFastStartBrakesOverTheWindow)
{
    Machine m;
    m.params.setFeedrate(600.0); // 10 per second
    Program p;
    for (int i = 1; i <= 40; ++i)
        p.add(QStringLiteral("G1 X%1").arg(i * 0.5));
    Loaded w(m, p);
    ASSERT_EQ(w.section.getCount(), 40); // collinear: neither blends nor stops
    EXPECT_DOUBLE_EQ(w.section.getFirstSegment()->getVLimit(), 10.0);
    // Entering at 30 per second: the first segment alone cannot brake to 10, the run grows until
    // it can.
    w.state.velocity = 30.0;
    w.state.acceleration = 0.0;
    ASSERT_TRUE(w.section.pars(w.state, false, &m.params));
    checkPlan(w.section, 30.0, 0.0, "too fast");
    EXPECT_LT(w.section.getSegment(3)->getEndVel(), 30.0);
}

TEST(SectionPlanning, SeparatorEndsAtRest)
{
    Machine m;
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X10 Y10"));
    p.add(QStringLiteral("G1 X20 Y10"));
    Loaded w(m, p, 2.1118483949);
    ASSERT_EQ(w.section.getSegment(2)->getType(), TP_EMPTY);
    ASSERT_TRUE(w.section.pars(w.state, false, &m.params));
    EXPECT_EQ(w.section.getFirstSegment()->getEndVel(), 0.0);
    EXPECT_GT(w.section.getFirstSegment()->getVMid(), 0.0);
    checkPlan(w.section, 0.0, 0.0, "separator");
}

TEST(SectionPlanning, SkipTestAndJog)
{
    Machine m;
    Program p;
    for (int i = 1; i <= 430; ++i)
        p.add(QStringLiteral("G1 X%1").arg(i * 0.2));
    Loaded w(m, p);
    ASSERT_GE(w.section.getCount(), PathSection::kMaxSegs);
    ASSERT_TRUE(w.section.pars(w.state, false, &m.params));
    const double vMid = w.section.getSegment(3)->getVMid();
    w.section.getSegment(3)->setVMid(-7.0); // a mark that a new plan overwrites

    // 395 leading planned segments: no new plan.
    for (int i = 1; i <= w.section.getCount(); ++i)
        w.section.getSegment(i)->setParsed(i <= 395);
    EXPECT_TRUE(w.section.pars(w.state, false, &m.params));
    EXPECT_EQ(w.section.getSegment(3)->getVMid(), -7.0);
    // 394: the whole window is planned again.
    w.section.getSegment(395)->setParsed(false);
    EXPECT_TRUE(w.section.pars(w.state, false, &m.params));
    EXPECT_EQ(w.section.getSegment(3)->getVMid(), vMid);
    // An override change always plans.
    w.section.getSegment(3)->setVMid(-7.0);
    w.state.setReplan(true);
    EXPECT_TRUE(w.section.pars(w.state, false, &m.params));
    EXPECT_EQ(w.section.getSegment(3)->getVMid(), vMid);

    // Jog: every segment runs at the jog velocity limit times the jog percentage.
    m.params.setJogVelLim(50.0);
    m.params.setJogVelPerc(10.0f);
    ASSERT_TRUE(w.section.pars(w.state, true, &m.params));
    for (int i = 1; i <= w.section.getCount(); ++i) {
        EXPECT_DOUBLE_EQ(w.section.getSegment(i)->getFeed(), 5.0);
        EXPECT_LE(w.section.getSegment(i)->getVLimit(), 5.0);
    }
    checkPlan(w.section, 0.0, 0.0, "jog");
}

TEST(SectionPlanning, ConnectingShortSegmentsIsFaster)
{
    Machine m;
    m.params.setFeedrate(3000.0);
    Program p;
    p.add(QStringLiteral("G1 X0.3"));
    p.add(QStringLiteral("G1 X0.6"));
    p.add(QStringLiteral("G1 X0.9"));
    Loaded w(m, p);
    ASSERT_EQ(w.section.getCount(), 3);
    ASSERT_TRUE(w.state.isPathEnd());

    // The three planned one by one (each at rest acceleration at its joints)...
    PathSection single(&m.params, true);
    single = w.section;
    single.resetPlan(0.0, 0.0);
    ASSERT_TRUE(single.standardPars(0.0, 0.0, 1));
    double separate = 0.0;
    for (int i = 1; i <= 3; ++i)
        separate += PathSection::segmentTime(*single.getSegment(i));

    // ...and planned as a section: one profile spread over the three.
    ASSERT_TRUE(w.section.pars(w.state, false, &m.params));
    double joined = 0.0;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(w.section.getSegment(i)->isParsedAsFragment()) << i;
        EXPECT_FALSE(w.section.getSegment(i)->getFragmentParsData().fragments.isEmpty()) << i;
        joined += PathSection::segmentTime(*w.section.getSegment(i));
    }
    EXPECT_LT(joined, separate);
    // Between the pieces the motion keeps its acceleration.
    EXPECT_NE(w.section.getSegment(1)->getEndAcc(), 0.0);
    checkPlan(w.section, 0.0, 0.0, "connected");
}

TEST(SectionPlanning, StoppingProbeMarksBlendsFreeToReplace)
{
    Machine m;
    m.params.setPrecision(0.2);
    Program p;
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < 30; ++i) {
        x += 2.0;
        y += (i % 2) ? 0.3 : -0.3;
        p.add(QStringLiteral("G1 X%1 Y%2").arg(x).arg(y));
    }
    Loaded w(m, p);
    w.state.velocity = 0.0;
    ASSERT_TRUE(w.section.pars(w.state, false, &m.params));
    int notFree = 0;
    int free = 0;
    bool seenFree = false;
    for (int i = 1; i <= w.section.getCount(); ++i) {
        const PathSegment *s = w.section.getSegment(i);
        if (s->getType() != TP_POLY_BLEND)
            continue;
        if (isBlendFreeToReplace(*s)) {
            ++free;
            seenFree = true;
        } else {
            ++notFree;
            EXPECT_FALSE(seenFree) << "a blend within the stopping run after a free one, at " << i;
        }
    }
    EXPECT_GT(free, 0);
    EXPECT_GT(notFree + free, 10);
    // markBlends itself: none free with the failed probe's mark, all after the index otherwise.
    w.section.markBlends(2147483647);
    for (int i = 1; i <= w.section.getCount(); ++i)
        EXPECT_FALSE(isBlendFreeToReplace(*w.section.getSegment(i)));
    w.section.markBlends(0);
    for (int i = 1; i < w.section.getCount(); ++i) {
        if (w.section.getSegment(i)->getType() == TP_POLY_BLEND) {
            EXPECT_TRUE(isBlendFreeToReplace(*w.section.getSegment(i)));
        }
    }
}

TEST(SectionPlanning, FragmentsAndVelocityLookup)
{
    // pars_fragment: a phase piece from a cubic of distance over time.
    const return_pars_fragment r = PathSection::pars_fragment(2.0, 1.0, 10.0, 1.5, 6.0, 3.0);
    EXPECT_NEAR(r.dist, 1.5, 1e-12);
    const double t = r.time;
    EXPECT_NEAR(2.0 * t + 0.5 * t * t + t * t * t, 1.5, 1e-9);
    EXPECT_NEAR(r.endVel, 2.0 + t + 3.0 * t * t, 1e-9);
    EXPECT_NEAR(r.endAcc, 1.0 + 6.0 * t, 1e-9);
    EXPECT_EQ(r.phaseDistLeft, 0.0);
    EXPECT_EQ(r.segDistLeft, 8.5);
    EXPECT_EQ(r.segEndVel, r.endVel);
    EXPECT_EQ(r.phaseEndAcc, r.endAcc);
    EXPECT_EQ(r.vMax, std::max(3.0, r.endVel));
    // No usable root: the distance is consumed in no time.
    const return_pars_fragment none = PathSection::pars_fragment(0.0, 0.0, 1.0, 2.0, 0.0, 0.0);
    EXPECT_EQ(none.time, 0.0);
    EXPECT_EQ(none.dist, 1.0);
    EXPECT_EQ(none.endVel, 0.0);
    EXPECT_EQ(none.segDistLeft, 0.0);

    // getParsedSegVel against a plan from rest to rest.
    PathSegment s(TP_STRAIGHT_FEED);
    s.setSMax(10.0);
    s.setVLimit(5.0);
    s.setVMax(5.0);
    s.setAccLim(20.0);
    s.setJerkLim(100.0);
    ASSERT_EQ(s.planPhases(0.0, 0.0, 0.0, 1).failed, 0);
    EXPECT_EQ(PathSection::getParsedSegVel(s, 0.0), -1.0); // no positive time reaches the start
    EXPECT_NEAR(PathSection::getParsedSegVel(s, 1e-9), 0.0, 1e-3);
    EXPECT_NEAR(PathSection::getParsedSegVel(s, 5.0), 5.0, 1e-9);
    EXPECT_NEAR(PathSection::getParsedSegVel(s, 10.0), 0.0, 1e-6);
    EXPECT_EQ(PathSection::getParsedSegVel(s, 20.0), -1.0);
    double prev = 0.0;
    for (double x = 0.05; x < 5.0; x += 0.05) {
        const double v = PathSection::getParsedSegVel(s, x);
        EXPECT_GE(v, prev - 1e-9) << x;
        prev = v;
    }
    EXPECT_NEAR(PathSection::segmentTime(s), s.getTotTime() + (10.0 - s.getTotDist()) / 5.0, 1e-12);
}

// The finiteness check after a pass reads every number of every plan up to the first exact stop:
// one infinity or NaN in any of them, in any segment, makes the plan unusable.
TEST(SectionPlanning, AnyNonFiniteNumberOfThePlanIsFound)
{
    Machine m;
    Program p;
    p.add(QStringLiteral("G1 X10"));
    p.add(QStringLiteral("G1 X20 Y1"));
    p.add(QStringLiteral("G1 X30"));
    const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    // Each field the check reads, written through the segment's setters.
    const std::vector<std::pair<const char *, std::function<void(PathSegment &, double)>>> fields = {
            {"vMid",
             [](PathSegment &s, double v) {
                 s.setVMid(v);
             }},
            {"endVel",
             [](PathSegment &s, double v) {
                 s.setEndVel(v);
             }},
            {"endAcc",
             [](PathSegment &s, double v) {
                 s.setEndAcc(v);
             }},
            {"startVel 3",
             [](PathSegment &s, double v) {
                 s.setPhaseStartVel(3, v);
             }},
            {"startAcc 6",
             [](PathSegment &s, double v) {
                 s.setPhaseStartAcc(6, v);
             }},
            {"time 0",
             [](PathSegment &s, double v) {
                 s.setPhaseTime(0, v);
             }},
            {"dist 5",
             [](PathSegment &s, double v) {
                 s.setPhaseDist(5, v);
             }},
    };
    for (const auto &field : fields) {
        for (double value : bad) {
            Loaded w(m, p);
            ASSERT_TRUE(w.section.pars(w.state, false, &m.params));
            ASSERT_TRUE(w.section.planIsFinite());
            int last = 1;
            while (w.section.getSegment(last + 1)->getType() != TP_EMPTY)
                ++last;
            ASSERT_GE(last, 3);
            field.second(*w.section.getSegment(last), value);
            EXPECT_FALSE(w.section.planIsFinite()) << field.first << " = " << value;
        }
    }
}

// A run's plan may fall short of the run's length by the search's tolerance. Spread over the
// run's segments where the plan is still braking (no cruise to take up the rest), the shortfall
// must not land whole in the one short segment where the cruise would sit: every segment takes its
// share of the plan by its length, the segments join without a step, and the run ends as its plan.
TEST(SectionPlanning, ARunsShortfallIsSharedByItsSegments)
{
    Machine m;
    Loaded w(m, surfacing(40, 7));
    ASSERT_GT(w.section.getCount(), 8);
    const int extra = 4;
    PathSegment run(TP_STRAIGHT_FEED);
    w.section.getSegment(1)->setPhaseStartVel(0, 4.85);
    w.section.getSegment(1)->setPhaseStartAcc(0, -7.7);
    w.section.mergeSegments(run, 1, extra);
    // A plan that brakes over 0.08 % less than the run: within the search's tolerance.
    const double L = run.getSMax();
    run.setSMax(L / 1.0008);
    const double vEnd = ::solveJerkProfile(-7.7, 4.85, -1, run.getAccLim(), run.getJerkLim(), run.getSMax());
    ASSERT_FALSE(MotionSolvers::isNoResult(vEnd));
    ASSERT_EQ(run.planPhases(4.85, vEnd, -7.7, 1).failed, 0);
    const double covered = run.getTotDist();
    ASSERT_NEAR(covered, L / 1.0008, L * 1e-9);
    run.setSMax(L);
    double cruiseAcc = run.getPhaseStartAcc(0);
    for (int k = 0; k < 4; ++k) {
        if (run.getPhaseTime(k) > 0.0)
            cruiseAcc = run.getPhaseStartAcc(k) + run.getPhaseJerk(k) * run.getPhaseTime(k);
    }
    ASSERT_GT(std::fabs(cruiseAcc), 1.0) << "the plan brakes where a cruise would be";

    w.section.spreadPlan(run, 1, extra);
    const double scale = covered / run.getSMax();
    double v = 4.85;
    double total = 0.0;
    for (int n = 1; n <= 1 + extra; ++n) {
        const PathSegment &seg = *w.section.getSegment(n);
        const std::string what = "segment " + std::to_string(n);
        EXPECT_NEAR(seg.getPhaseStartVel(0), v, 1e-9) << what;
        EXPECT_NEAR(seg.getTotDist(), seg.getSMax() * scale, seg.getSMax() * 1e-9) << what;
        total += seg.getTotDist();
        v = seg.getEndVel();
    }
    EXPECT_NEAR(total, covered, covered * 1e-12);
    EXPECT_NEAR(v, run.getEndVel(), 1e-9);
    EXPECT_NEAR(w.section.getSegment(1 + extra)->getEndAcc(), run.getEndAcc(), 1e-6);
}
