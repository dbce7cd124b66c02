#pragma once

// Shared fixtures of the planner tests (and of the planner benchmark): a parameter store on a
// fake six-axis machine, segments made from G-code words, generated programs, a small planning
// loop that drives a look-ahead section through a whole program the way the planner loop does,
// and a sampler that lays each executed segment's plan on the 0.5 ms grid.

#include "device/devicedelegat.h"
#include "params/params.h"
#include "segments/codeword.h"
#include "segments/expression.h"
#include "segments/pathsegment.h"
#include "segments/plannerrecords.h"
#include "trajectory/pathsection.h"
#include "trajectory/segmentslinker.h"

#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace plannertest {

constexpr double kPi = 3.141592653589793;
constexpr double kStep = 0.0005;

// Six enabled linear axes (A may be made rotary), with the controller's position reports the
// test (or its stand-in for the link) gives.
class FakeAxes : public DeviceDelegat
{
public:
    int getAxesCount() const override { return 6; }
    bool getAxisEnable(int axis) const override { return axis != disabledAxis; }
    AxisType getAxisType(int axis) const override { return rotary.contains(axis) ? axAngular : axLinear; }
    PositionReport getPositionReport() const override
    {
        QMutexLocker lock(&m_reportMutex);
        return m_report;
    }
    // One more report of the controller, received now (any thread).
    void report(const Vector6 &position)
    {
        QMutexLocker lock(&m_reportMutex);
        m_report.take(position, positionReportClockNs());
    }
    QList<int> rotary;
    int disabledAxis = -1;

private:
    mutable QMutex m_reportMutex;
    PositionReport m_report;
};

class Machine
{
public:
    Machine()
    {
        params.setDeviceDelegat(&axes);
        params.setFeedrate(600.0);
        params.setPrecision(0.05);
    }
    FakeAxes axes;
    Params params;
};

inline QList<CodeAndExpression> words(const QString &text)
{
    QList<CodeAndExpression> list;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        list.append(CodeAndExpression(CodeWord(part.left(1)), Expression(part.mid(1).toDouble())));
    return list;
}

// An unbuilt segment from words such as "G1 X10 Y-2.5".
inline PathSegment segment(const QString &text)
{
    return PathSegment(words(text), false, 0);
}

// A segment built from the given start with the store's modal state.
inline PathSegment built(Params &params, const QString &text, const Vector6 &start = Vector6())
{
    PathSegment s = segment(text);
    s.build(start, &params);
    s.updateSMax();
    return s;
}

inline MaxMotionValues limits(double vel, double acc, double jerk)
{
    MaxMotionValues m;
    for (int i = 0; i < 6; ++i) {
        m.setVelocity(i, vel);
        m.setAcceleration(i, acc);
        m.setJerk(i, jerk);
    }
    return m;
}

inline void applyLimits(PathSection &section, const MaxMotionValues &m)
{
    for (int i = 0; i < 6; ++i) {
        section.setMaxVelocity(i, m.getVelocity(i));
        section.setMaxAcceleration(i, m.getAcceleration(i));
        section.setMaxJerk(i, m.getJerk(i));
    }
}

// A program: a list of unbuilt segments numbered in order (command number = index, line =
// index + 1), as the interpreter hands them to the planner.
class Program
{
public:
    void add(const QString &text)
    {
        auto s = QSharedPointer<PathSegment>::create(segment(text));
        s->setCommNr(list.size());
        s->setLine(list.size() + 1);
        s->setOrigLine(list.size() + 1);
        list.append(s);
    }
    QList<QSharedPointer<PathSegment>> list;
};

// A section on a program, loaded once from its start.
struct Loaded
{
    Loaded(Machine &m, const Program &p, double minPolyAngle = SegmentsLinker::kMinPolyAngleFloor, bool rotAxis = false)
        : section(&m.params, true)
    {
        applyLimits(section, limits(100, 1000, 5000));
        section.setMinPolyAngle(minPolyAngle);
        section.setSegmentSource(&p.list);
        section.setParams(&m.params);
        section.startReader(Vector6(), 0);
        section.setCount(0);
        state.override = 1.0;
        section.load(Vector6(), state, rotAxis, carried, &m.params);
    }
    QList<int> types() const
    {
        QList<int> t;
        for (int i = 1; i <= section.getCount(); ++i)
            t.append(section.getSegment(i)->getType());
        return t;
    }
    PathSection section;
    TrajectoryPlannerState state;
    QList<IOSynch> carried;
};

// The events a segment holds, in order.
inline QList<IOSynch> eventsOf(const PathSegment *seg)
{
    const QList<IOSynch> *list = seg->getIOSynchList();
    return list ? *list : QList<IOSynch>();
}

inline QString num(double v)
{
    return QString::number(v, 'f', 6);
}

// Chains of small arcs of radius 0.5 to 2 with turns of 30° to 150° in both directions, mostly
// continuing tangentially, sometimes with a corner, now and then a short line between them.
inline Program smallArcs(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    Program p;
    p.add(QStringLiteral("G1 X0 Y0"));
    double x = 0.0;
    double y = 0.0;
    double heading = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = 0.5 + 1.5 * rng.generateDouble();
        const double sweep = (30.0 + 120.0 * rng.generateDouble()) * kPi / 180.0;
        const bool ccw = rng.bounded(2) == 0;
        if (rng.bounded(5) == 0)
            heading += (rng.generateDouble() - 0.5) * kPi; // a corner
        const double side = ccw ? 1.0 : -1.0;
        const double cx = x - side * r * std::sin(heading);
        const double cy = y + side * r * std::cos(heading);
        const double a0 = std::atan2(y - cy, x - cx);
        const double a1 = a0 + side * sweep;
        const double ex = cx + r * std::cos(a1);
        const double ey = cy + r * std::sin(a1);
        p.add(QStringLiteral("%1 X%2 Y%3 I%4 J%5")
                      .arg(ccw ? QStringLiteral("G3") : QStringLiteral("G2"), num(ex), num(ey), num(cx - x),
                           num(cy - y)));
        x = ex;
        y = ey;
        heading += side * sweep;
        if (rng.bounded(8) == 0) {
            const double l = 0.2 + rng.generateDouble();
            x += l * std::cos(heading);
            y += l * std::sin(heading);
            p.add(QStringLiteral("G1 X%1 Y%2").arg(num(x), num(y)));
        }
    }
    return p;
}

// A 3D surfacing pass: rows of 0.05 mm steps over a wavy surface, with a step-over between rows.
inline Program surfacing(int n, quint32 seed, int perRow)
{
    QRandomGenerator rng(seed);
    const double phase = rng.generateDouble() * 2.0 * kPi;
    Program p;
    p.add(QStringLiteral("G1 X0 Y0 Z0"));
    double x = 0.0;
    double y = 0.0;
    int dir = 1;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % perRow == 0) {
            y += 0.5;
            dir = -dir;
        } else {
            x += dir * 0.05;
        }
        const double z = 0.3 * std::sin(x * 0.7 + phase) * std::cos(y * 0.4) + 0.1 * std::sin(x * 2.3);
        p.add(QStringLiteral("G1 X%1 Y%2 Z%3").arg(num(x), num(y), num(z)));
    }
    return p;
}

// Rows of 200 steps (10 mm), so that short programs have row ends too.
inline Program surfacing(int n, quint32 seed)
{
    return surfacing(n, seed, 200);
}

// Straight moves meeting at corners from very sharp to very shallow, with rapids in between.
inline Program corners(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    Program p;
    p.add(QStringLiteral("G1 X0 Y0"));
    double x = 0.0;
    double y = 0.0;
    double heading = 0.0;
    for (int i = 0; i < n; ++i) {
        const int kind = rng.bounded(10);
        const double len = 0.3 + 4.0 * rng.generateDouble();
        if (kind == 0) {
            x += len;
            y += len * 0.5;
            p.add(QStringLiteral("G0 X%1 Y%2 Z%3").arg(num(x), num(y), num(rng.generateDouble())));
            p.add(QStringLiteral("G1 Z0"));
            continue;
        }
        // Turns between 2° (shallow) and 175° (sharp).
        const double turn = (2.0 + 173.0 * rng.generateDouble()) * kPi / 180.0;
        heading += rng.bounded(2) == 0 ? turn : -turn;
        x += len * std::cos(heading);
        y += len * std::sin(heading);
        p.add(QStringLiteral("G1 X%1 Y%2").arg(num(x), num(y)));
    }
    return p;
}

// One sample of the executed plan.
struct Sample
{
    const PathSegment *segment = nullptr;
    double s = 0.0;
    double v = 0.0;
    double a = 0.0;
    double j = 0.0;
    bool final = false;
    bool first = false; // first sample of the segment
};

// Lays the plan of one executed segment on the 0.5 ms grid the way the segment executor does and
// hands every sample to `visit`; advances the state like a completed execution. Returns the
// number of samples.
inline int executeSegment(const PathSegment &seg, TrajectoryPlannerState &state, bool endExactly,
                          const std::function<void(const Sample &)> &visit)
{
    const double sMax = seg.getSMax();
    const double totDist = seg.getTotDist();
    const double totTime = seg.getTotTime();
    const double vMid = seg.getVMid();
    const double gap = sMax - totDist;
    double scale = 1.0;
    double T = totTime;
    if (vMid > 0.0 && gap >= 0.0) {
        T += (gap > 1e-6 || gap > sMax * 1e-6) ? gap / vMid : 0.0;
    } else if (totDist > sMax && totDist > 0.0) {
        scale = sMax / totDist;
    }
    // Pieces: phases 0..3 from the start, the cruise, phases 4..6 counted back from the end.
    struct Piece
    {
        double tau, sigma, v, a, j;
        bool load;
    };
    Piece pieces[8];
    double tau = 0.0;
    double sigma = 0.0;
    auto jerkOf = [&](int i) {
        const double Ti = seg.getPhaseTime(i);
        const double next = i < 6 ? seg.getPhaseStartAcc(i + 1) : seg.getEndAcc();
        return Ti > 0.0 ? (next - seg.getPhaseStartAcc(i)) / Ti : 0.0;
    };
    for (int i = 0; i < 4; ++i) {
        pieces[i] = {tau, sigma, seg.getPhaseStartVel(i), seg.getPhaseStartAcc(i), jerkOf(i), seg.getPhaseTime(i) > 0};
        tau += seg.getPhaseTime(i);
        sigma += seg.getPhaseDist(i);
    }
    pieces[4] = {tau, sigma, vMid, 0.0, 0.0, true};
    double tailT = 0.0;
    double tailD = 0.0;
    for (int i = 4; i < 7; ++i) {
        tailT += seg.getPhaseTime(i);
        tailD += seg.getPhaseDist(i);
    }
    for (int i = 4; i < 7; ++i) {
        pieces[i + 1] = {T - tailT, sMax - tailD,           seg.getPhaseStartVel(i), seg.getPhaseStartAcc(i),
                         jerkOf(i), seg.getPhaseTime(i) > 0};
        tailT -= seg.getPhaseTime(i);
        tailD -= seg.getPhaseDist(i);
    }
    double t = state.stepCount * kStep - state.segmentStartTime;
    int stage = -1;
    Piece cur{0, 0, 0, 0, 0, false};
    bool finalDone = false;
    int n = 0;
    while (true) {
        bool final = false;
        if (t > T && t <= T + 1e-10)
            t = T; // on the end up to rounding
        if (endExactly && !finalDone && t > T + 1e-10) {
            t = T;
            final = true;
            finalDone = true;
        }
        while (stage < 7 && (stage < 0 || t >= pieces[stage + 1].tau)) {
            ++stage;
            if (pieces[stage].load || stage == 4)
                cur = pieces[stage];
        }
        if (t > T)
            break;
        const double x = t - cur.tau;
        Sample smp;
        smp.segment = &seg;
        if (final) {
            // The exact last sample stands at the end at rest.
            smp.s = sMax;
        } else {
            smp.v = cur.v + cur.a * x + cur.j * x * x / 2.0;
            smp.a = cur.a + cur.j * x;
            smp.j = cur.j;
            smp.s = (cur.sigma + cur.v * x + cur.a * x * x / 2.0 + cur.j * x * x * x / 6.0) * scale;
        }
        smp.final = final;
        smp.first = n == 0;
        visit(smp);
        ++n;
        ++state.stepCount;
        t += kStep;
        if (final)
            break;
    }
    state.segmentStartTime += T;
    state.distanceDone = sMax;
    state.velocity = seg.getEndVel();
    state.acceleration = seg.getEndAcc();
    return n;
}

// Advances the state over one executed segment without sampling it (the count of samples as the
// executor's run-time estimate makes it).
inline int skipSegment(const PathSegment &seg, TrajectoryPlannerState &state)
{
    const double sMax = seg.getSMax();
    const double gap = sMax - seg.getTotDist();
    double T = seg.getTotTime();
    if (seg.getVMid() > 0.0 && gap >= 0.0 && (gap > 1e-6 || gap > sMax * 1e-6))
        T += gap / seg.getVMid();
    const double t = state.stepCount * kStep - state.segmentStartTime;
    int n = 0;
    if (T - t >= 0.0)
        n = static_cast<int>(std::floor((T - t) / kStep)) + 1;
    state.stepCount += n;
    state.segmentStartTime += T;
    state.distanceDone = sMax;
    state.velocity = seg.getEndVel();
    state.acceleration = seg.getEndAcc();
    return n;
}

// Drives a section through a whole program the way the planner loop does (reload after 30
// points, plan when asked, execute the first segment, step), with a constant override.
struct RunStats
{
    double time = 0.0; // machining time in seconds
    int segments = 0;  // executed segments
    int samples = 0;
    bool planFailed = false;
};

inline RunStats runProgram(Params &params, const Program &program, const MaxMotionValues &m,
                           const std::function<void(const Sample &)> &visit = {}, bool rotAxis = false,
                           double override = 1.0, int maxSegments = 1000000)
{
    RunStats stats;
    PathSection section(&params, true);
    applyLimits(section, m);
    section.setMinPolyAngle(2.1118483949);
    section.setSegmentSource(&program.list);
    section.setParams(&params);
    section.startReader(Vector6(), 0);
    section.setReloadAll(true);
    section.setCount(0);
    TrajectoryPlannerState state;
    state.reset();
    state.override = override;
    QList<IOSynch> pending;
    int execPoints = 0;
    for (int guard = 0; guard < maxSegments; ++guard) {
        const bool reload = execPoints >= 30 || section.isReloadAll() || section.isEmpty() || state.isReplan()
                            || !section.getFirstSegment()->isParsed();
        if (reload) {
            execPoints = 0;
            if (!state.isPathEnd())
                section.load(Vector6(), state, rotAxis, pending, &params);
            if (section.getCount() > 0 && (section.needsPars() || state.isExecutedSinceLoad())) {
                if (!section.pars(state, false, &params)) {
                    stats.planFailed = true;
                    break;
                }
            }
            state.setExecutedSinceLoad(false);
        } else {
            state.setExecutedSinceLoad(true);
        }
        if (section.getCount() == 0)
            break;
        const PathSegment *first = section.getFirstSegment();
        const int n = visit ? executeSegment(*first, state, section.isNextEmpty(), visit) : skipSegment(*first, state);
        execPoints += n;
        stats.samples += n;
        ++stats.segments;
        if (section.step(state, pending))
            break;
    }
    stats.time = state.segmentStartTime;
    section.stopReader();
    return stats;
}

} // namespace plannertest
