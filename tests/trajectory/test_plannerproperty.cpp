// Property test of the whole planning road (loading, corner blends, velocity planning, stepping)
// over generated programs: sampled on the 0.5 ms grid, the planned motion never asks an axis for
// more velocity, acceleration or jerk than it has, stays continuous, reaches the end of the
// program, and every blend stays within the path precision of the programmed corner.
#include "plannertestutil.h"

#include <QMap>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

using namespace plannertest;

namespace {

// Relative slack on a limit, so that rounding is no violation: against a limit of 100, a value of
// 100.0001 still passes.
constexpr double kRel = 1e-6;

struct AxisLimits
{
    double vel[6];
    double acc[6];
    double jerk[6];
};

// Distance from p to the segment ab (X, Y, Z).
double pointSegmentDistance(const Vector6 &p, const Vector6 &a, const Vector6 &b)
{
    double ab[3];
    double ap[3];
    double ab2 = 0.0;
    double dot = 0.0;
    for (int i = 0; i < 3; ++i) {
        ab[i] = b.value(i) - a.value(i);
        ap[i] = p.value(i) - a.value(i);
        ab2 += ab[i] * ab[i];
        dot += ab[i] * ap[i];
    }
    // Clamping t keeps the nearest point on the segment instead of its endless line. With a at the
    // origin, b at X 10 and p at X 12 Y 3, dot / ab2 is 1.2, t becomes 1 and the distance is
    // sqrt(4 + 9), about 3.6. When a and b coincide, t is 0, which avoids dividing by zero and
    // gives the distance to a.
    const double t = ab2 > 0.0 ? std::clamp(dot / ab2, 0.0, 1.0) : 0.0;
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = ap[i] - t * ab[i];
        d2 += d * d;
    }
    return std::sqrt(d2);
}

// The programmed path per command number, as polylines (arcs densely sampled).
class ProgrammedPath
{
public:
    // Segments that share a command number are appended to one polyline, so they have to be added
    // in program order. The step from one segment's last point to the next one's first is then
    // also a piece of that polyline.
    void add(int commNr, const PathSegment &seg)
    {
        // Two end points describe a straight move exactly; other types are cut into 256 chords.
        const int n = seg.getType() == TP_STRAIGHT_FEED || seg.getType() == TP_STRAIGHT_TRAVERSE ? 1 : 256;
        const double len = seg.getLen();
        // The samples run from -off to len - off, which shifts the parameter back by the length
        // cut from the start.
        const double off = seg.getStartCutLen();
        QList<Vector6> &points = m_lines[commNr];
        for (int i = 0; i <= n; ++i)
            points.append(seg.Path6(len * i / n - off, 0));
    }
    // Distance to the two programmed moves that the blend of command commNr joins.
    double distance(const Vector6 &p, int commNr) const
    {
        // A command with no stored points leaves this at 1e300, so a blend without a programmed
        // path fails the precision check instead of passing unnoticed.
        double best = 1e300;
        for (int c : {commNr, commNr + 1}) {
            const QList<Vector6> points = m_lines.value(c);
            for (int i = 0; i + 1 < points.size(); ++i)
                best = std::min(best, pointSegmentDistance(p, points.at(i), points.at(i + 1)));
        }
        return best;
    }

private:
    QMap<int, QList<Vector6>> m_lines;
};

// Checks the samples of one run, which must come in time order because each is compared with the
// one before. Use a new checker for each run, as violations, ratios and blend samples add up.
struct Checker
{
    explicit Checker(const MaxMotionValues &m)
    {
        for (int i = 0; i < 6; ++i) {
            lim.vel[i] = m.getVelocity(i);
            lim.acc[i] = m.getAcceleration(i);
            lim.jerk[i] = m.getJerk(i);
        }
    }

    void visit(const Sample &smp)
    {
        const PathSegment &seg = *smp.segment;
        Vector6 p[4];
        // Order 0 is the position, orders 1 to 3 its derivatives by the path parameter s, not by
        // time.
        for (int order = 0; order < 4; ++order)
            p[order] = seg.Path6(smp.s, order);
        const bool rotate = seg.getType() == TP_ROTATE;
        if (rotate) {
            // The rotary axis turns along the segment's parameter while the path stands.
            check(std::fabs(smp.v), lim.vel[3], "velocity", 3, seg);
            check(std::fabs(smp.a), lim.acc[3], "acceleration", 3, seg);
            check(std::fabs(smp.j), lim.jerk[3], "jerk", 3, seg);
            // The next sample must not be compared with one from before the rotation, so
            // continuity starts afresh there.
            havePrev = false;
            return;
        }
        double vel[6];
        double acc[6];
        for (int i = 0; i < 6; ++i) {
            const double d1 = p[1].value(i);
            const double d2 = p[2].value(i);
            const double d3 = p[3].value(i);
            vel[i] = d1 * smp.v;
            // Chain rule for x(s(t)), needed because a curved path loads an axis even at constant
            // speed. On an arc of radius 2 at speed 10, the second derivative reaches 1/2 on an
            // axis, which gives an acceleration of 50 with smp.a at 0.
            acc[i] = d1 * smp.a + d2 * smp.v * smp.v;
            const double jerk = d1 * smp.j + 3.0 * d2 * smp.v * smp.a + d3 * smp.v * smp.v * smp.v;
            // NaN compares false with everything, so check() would let it pass; it has to be
            // counted here.
            if (!std::isfinite(p[0].value(i)) || !std::isfinite(vel[i]) || !std::isfinite(acc[i])
                || !std::isfinite(jerk)) {
                fail(QStringLiteral("non-finite value on axis %1").arg(i), seg);
                continue;
            }
            if (rotate)
                continue;
            check(std::fabs(vel[i]), lim.vel[i], "velocity", i, seg);
            check(std::fabs(acc[i]), lim.acc[i], "acceleration", i, seg);
            check(std::fabs(jerk), lim.jerk[i], "jerk", i, seg);
            maxRatio = std::max({maxRatio, std::fabs(vel[i]) / lim.vel[i], std::fabs(acc[i]) / lim.acc[i],
                                 std::fabs(jerk) / lim.jerk[i]});
        }
        // Continuity on the grid: the velocity may change by at most the acceleration limit over
        // one step, inside segments and across their joints alike.
        if (havePrev && !rotate && !smp.final) {
            for (int i = 0; i < 6; ++i) {
                const double dv = std::fabs(vel[i] - prevVel[i]);
                // One percent of slack plus a tiny absolute term: with an acceleration limit of
                // 1000 and a step of 0.5 ms, the velocity may change by 0.505.
                check(dv, lim.acc[i] * kStep * 1.01 + 1e-9, "velocity step", i, seg);
                const double da = std::fabs(acc[i] - prevAcc[i]);
                check(da, lim.jerk[i] * kStep * 1.01 + 1e-9, "acceleration step", i, seg);
                const double dp = std::fabs(p[0].value(i) - prevPos[i]);
                check(dp, lim.vel[i] * kStep * 1.01 + 1e-9, "position step", i, seg);
            }
        }
        for (int i = 0; i < 6; ++i) {
            prevVel[i] = vel[i];
            prevAcc[i] = acc[i];
            prevPos[i] = p[0].value(i);
        }
        // The final sample is held to the axis limits but is neither compared with its predecessor
        // nor kept as the base for a later one.
        havePrev = !smp.final;
        if (seg.getType() == TP_POLY_BLEND)
            blendSamples.append(qMakePair(seg.getCommNr(), p[0]));
        pathVelocityMax = std::max(pathVelocityMax, smp.v);
    }

    // Groups excesses by quantity and segment type before reporting them. A value of 1005 against
    // a limit of 1000 is one violation with a worst ratio of 1.005.
    void check(double value, double limit, const char *what, int axis, const PathSegment &seg)
    {
        if (value > limit * (1.0 + kRel)) {
            const QString key = QStringLiteral("%1 on %2").arg(QLatin1String(what), seg.typeName());
            kinds[key] += 1;
            worstRatio[key] = std::max(worstRatio.value(key), value / limit);
        }
        if (value > limit * (1.0 + kRel))
            fail(QStringLiteral("%1 %2 of axis %3 exceeds %4").arg(QLatin1String(what)).arg(value).arg(axis).arg(limit),
                 seg);
    }

    void fail(const QString &text, const PathSegment &seg)
    {
        ++violations;
        // Every failure is counted, but the texts stop at twelve so that a badly broken plan stays
        // readable.
        if (messages.size() < 12)
            messages.append(QStringLiteral("%1 (%2 line %3)").arg(text, seg.typeName()).arg(seg.getLine()));
    }

    AxisLimits lim{};
    int violations = 0;
    QStringList messages;
    double prevVel[6] = {};
    double prevAcc[6] = {};
    double prevPos[6] = {};
    bool havePrev = false;
    double maxRatio = 0.0;
    double pathVelocityMax = 0.0;
    // Command number and position of each blend sample, measured against the programmed path once
    // the run is over.
    QList<QPair<int, Vector6>> blendSamples;
    QMap<QString, int> kinds;
    QMap<QString, double> worstRatio;

    // Non-finite values go straight to fail() and so show up in the messages, not here.
    QString summary() const
    {
        QStringList out;
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            out.append(
                    QStringLiteral("%1: %2 (worst x%3)").arg(it.key()).arg(it.value()).arg(worstRatio.value(it.key())));
        return out.join(QLatin1Char('\n'));
    }
};

struct PlannerCase
{
    const char *name;
    Program (*make)(int, quint32);
    int size;
    double feed; // units per minute
    double precision;
    bool rotAxis = false;
};

// Plans and steps one generated program with the checker watching, then rebuilds the programmed
// path from the same program to measure how far the blends strayed.
void runCase(const PlannerCase &c, quint32 seed, const MaxMotionValues &m)
{
    Machine machine;
    machine.params.setFeedrate(c.feed);
    machine.params.setPrecision(c.precision);
    const Program program = c.make(c.size, seed);
    Checker checker(m);
    const RunStats stats = runProgram(
            machine.params, program, m, [&](const Sample &s) { checker.visit(s); }, c.rotAxis);
    const QString what = QStringLiteral("%1 seed %2").arg(QLatin1String(c.name)).arg(seed);
    EXPECT_FALSE(stats.planFailed) << qPrintable(what);
    EXPECT_EQ(checker.violations, 0) << qPrintable(what) << "\n"
                                     << qPrintable(checker.summary()) << "\n"
                                     << qPrintable(checker.messages.join('\n'));
    EXPECT_GT(stats.time, 0.0) << qPrintable(what);
    // Guards against a plan that passes by skipping most of the program: a size of 120 needs at
    // least 60 segments.
    EXPECT_GE(stats.segments, c.size / 2) << qPrintable(what);

    // Blends stay within the precision of the programmed path.
    ProgrammedPath path;
    Vector6 pos;
    for (const auto &s : program.list) {
        // A copy is built, so the program's own segment objects are not the ones changed here.
        PathSegment seg(*s);
        seg.build(pos, &machine.params);
        seg.updateSMax();
        // A move without length adds no path, yet its end position still carries over to the next
        // segment.
        if (seg.getLen() > 0.0)
            path.add(s->getCommNr(), seg);
        pos = seg.getEndPos();
    }
    // Stays 0 when the run produced no blend samples, and the precision check then holds
    // trivially.
    double worst = 0.0;
    for (const auto &sample : qAsConst(checker.blendSamples))
        worst = std::max(worst, path.distance(sample.second, sample.first));
    std::printf("%-20s seed %u: %d segments, %d samples, %.3f s machining, peak %.4f of an axis limit, "
                "worst blend deviation %.5f (precision %.3f)\n",
                c.name, seed, stats.segments, stats.samples, stats.time, checker.maxRatio, worst, c.precision);
    EXPECT_LE(worst, c.precision * (1.0 + 1e-6) + 1e-9) << qPrintable(what);
}

} // namespace

TEST(PlannerProperty, GeneratedProgramsStayWithinTheAxisLimits)
{
    const MaxMotionValues m = limits(100.0, 1000.0, 5000.0);
    // The feeds are per minute: 1200, 3000 and 2400 are 20, 50 and 40 units per second.
    const PlannerCase cases[] = {
            {"small arcs", &smallArcs, 120, 1200.0, 0.02},
            {"surfacing", &surfacing, 400, 3000.0, 0.01},
            {"corners and rapids", &corners, 120, 2400.0, 0.05},
    };
    for (const PlannerCase &c : cases) {
        for (quint32 seed : {1u, 2u})
            runCase(c, seed, m);
    }
}
