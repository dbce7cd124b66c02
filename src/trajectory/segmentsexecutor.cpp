#include "trajectory/segmentsexecutor.h"
#include "base/mathconstants.h"
#include "base/threadpriority.h"

#include "config/datapaths.h"
#include "diagnostics/diagregistry.h"
#include "interpreter/gcodeinterpreter.h"
#include "machine/derivcounter.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/trajangles.h"
#include "trajectory/trajectorylog.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <type_traits>

namespace {

// The cruise velocity of a plan that rests inside its segment: small enough that the axes do not
// move in any time a hold can last, large enough that the rest of the segment has a finite time.
constexpr double kHoldCruiseVelocity = 1e-12;
// A planned velocity this close below zero is zero up to rounding.
constexpr double kRoundingVelocity = 1e-9;
// A time this close past a segment's end is its end up to rounding.
constexpr double kEndRounding = 1e-10;

// One piece of the motion profile as the executor lays it out in time.
struct Piece
{
    double tau = 0.0;   // start time in the segment
    double sigma = 0.0; // start distance
    double v = 0.0;
    double a = 0.0;
    double j = 0.0;
    bool load = false; // phases of zero duration keep the previous piece's coefficients
};

// The executor's stage numbers of the eight rows (phases 0..3, cruise, phases 4..6).
constexpr int kStageOfRow[8] = {-3, -2, -1, 0, 1, 2, 3, 10};

bool finite6(const Vector6 &v)
{
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(v.value(i)))
            return false;
    }
    return true;
}

// The laser power of a cut: S × 2.5 limited to 0..250 (0 for a speed that is not a number).
int cutLaserPower(double spindleSpeed)
{
    const double p = spindleSpeed * 2.5;
    if (!std::isfinite(p))
        return p > 0.0 ? 250 : 0;
    return static_cast<int>(std::min(std::max(p, 0.0), 250.0));
}

} // namespace

SegmentsExecutor::SegmentsExecutor(TrajPointsQueue *queue, QList<Vector3> *preview, QObject *parent)
    : QObject(parent), m_queue(queue), m_previewList(preview)
{
    for (auto &c : m_derivCounters)
        c = std::make_unique<DerivCounter>(4, m_timeStep);
}

SegmentsExecutor::~SegmentsExecutor() = default;

void SegmentsExecutor::setSpeedRegulator(double factor)
{
    // A factor that is not a number holds the motion rather than run it at an undefined speed.
    if (!(factor >= 1e-12))
        factor = 1e-12;
    m_speedRegulator.store(factor);
}

void SegmentsExecutor::setRotAngle(double angle)
{
    m_rotTurns = 0;
    if (!std::isfinite(angle)) {
        m_rotAngle = 0.0;
        return;
    }
    // Whole turns at once, so that a large start angle costs no loop.
    const double turns = std::floor((angle + kPi) / (2.0 * kPi));
    m_rotTurns = static_cast<int>(std::max(std::min(turns, 1e9), -1e9));
    m_rotAngle = angle - 2.0 * kPi * m_rotTurns;
    while (m_rotAngle > kPi) {
        m_rotAngle -= 2.0 * kPi;
        ++m_rotTurns;
    }
    while (m_rotAngle <= -kPi) {
        m_rotAngle += 2.0 * kPi;
        --m_rotTurns;
    }
}

int SegmentsExecutor::errorExit(std::atomic<bool> &stop, TestType testType)
{
    stop.store(true);
    diagSetCounter(QStringLiteral("SE:PtsAdded"), static_cast<unsigned int>(m_pointsAdded));
    if (testType == TestTime || testType == TestTimeWithPreview)
        Q_EMIT testTimeChanged_SIG(m_pointsAdded * m_timeStep);
    return m_pointsAdded;
}

void SegmentsExecutor::finish(Params *params, bool minimum)
{
    if (minimum)
        diagSetCounterMin(QStringLiteral("SE:PtsAdded"), static_cast<unsigned int>(m_pointsAdded));
    else
        diagSetCounter(QStringLiteral("SE:PtsAdded"), static_cast<unsigned int>(m_pointsAdded));
    publishExtremes(params);
}

void SegmentsExecutor::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&SegmentsExecutor::trajpointsPut_SIG))
        m_pointSignalConnected.store(true);
}

void SegmentsExecutor::disconnectNotify(const QMetaMethod &signal)
{
    // Called with Qt's connection lock held: the receivers are counted again at the next segment.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&SegmentsExecutor::trajpointsPut_SIG))
        m_pointSignalCheck.store(true);
}

int SegmentsExecutor::executeSegment(PathSegment *seg, TrajectoryPlannerState &state, std::atomic<bool> &stop,
                                     bool endExactly, bool rotAxis, QList<IOSynch> &pending, Vector6 &lastPos,
                                     bool noLineSignal, Params *params, TestType testType)
{
    m_pointsAdded = 0;
    if (m_pointSignalCheck.exchange(false))
        m_pointSignalConnected.store(isSignalConnected(QMetaMethod::fromSignal(&SegmentsExecutor::trajpointsPut_SIG)));
    if (!seg) {
        qCWarning(lcTrajectory) << "SegmentsExecutor::executeSegment"
                                << "Error! seg == nullptr!";
        return errorExit(stop, testType);
    }
    double extremes[4][6] = {};
    if (params)
        params->getDbgPtValues(extremes);
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 6; ++i) {
            m_extremes[k].at(i) = extremes[k][i];
            m_extremeChanged[k][i] = false;
        }
    }
    const int type = seg->getType();
    const int motionKind = seg->getMotionKind();
    if (type != TP_POLY_BLEND && params && isMotionGroupCode(static_cast<GCode>(motionKind)))
        params->setMotionMode(static_cast<GCode>(motionKind));
    double dwell = 0.0;
    if (motionKind == G_81 || motionKind == G_82 || motionKind == G_83) {
        const QList<double> values = seg->getCycleValues();
        if (values.size() > 4 && params) {
            params->setCannedCyclePos(values.at(0));
            params->setCannedCycleRPlane(values.at(1));
            params->setCannedCycleInitPlane(values.at(2));
            params->setCannedCycleWaitTime(values.at(3));
            params->setCannedCyclePeck(values.at(4));
        }
        if ((motionKind == G_82 || motionKind == G_83) && values.size() > 5 && std::isfinite(values.at(5)))
            dwell = values.at(5);
    }
    Vector6 lastMotionPos = seg->getStartPos();
    bool firstSample = true;
    const double smax = seg->getSMax();
    if (type == TP_EMPTY) {
        qCWarning(lcTrajectory) << "SegmentsExecutor::executeSegment"
                                << "Error! Empty segment!!";
        return errorExit(stop, testType);
    }

    // Duration.
    const double totDist = seg->getTotDist();
    const double totTime = seg->getTotTime();
    double vMid = seg->getVMid();
    const double gap = smax - totDist;
    const bool restShortOfEnd = gap > 1e-6 || gap > smax * 1e-6;
    bool holding = false;
    if (vMid <= 0.0 && vMid >= -kRoundingVelocity && gap >= 0.0 && restShortOfEnd) {
        // The plan comes to rest short of the segment's end (a hold: the override at its floor).
        // The rest of the segment is cruised at the floor velocity, that is, the axes stay put
        // until a replan leaves the segment early. Rounding can leave the planned cruise velocity
        // zero or a hair below it; taken as it is, the segment would end with its profile and the
        // stream would jump to the segment's far end.
        vMid = kHoldCruiseVelocity;
        holding = true;
    }
    // A plan that ends short of the segment's end is stretched by cruising the rest where it
    // cruises: at the hold's floor velocity, or where the plan's acceleration is zero at its
    // cruise. A plan without a cruise (accelerating or braking straight through, as after a
    // blend) would get a stretch of zero acceleration in the middle of its ramp: a step in the
    // axes' acceleration and back, and a velocity off the plan by that much for the rest of the
    // segment. There the difference is spread over the segment below instead.
    const auto cruisesAtRest = [seg] {
        constexpr double kRoundingAcceleration = 1e-6;
        double before = seg->getPhaseStartAcc(0);
        for (int i = 3; i >= 0; --i) {
            if (seg->getPhaseTime(i) > 0.0) {
                before = seg->getPhaseStartAcc(i + 1);
                break;
            }
        }
        double after = seg->getEndAcc();
        for (int i = 4; i < 7; ++i) {
            if (seg->getPhaseTime(i) > 0.0) {
                after = seg->getPhaseStartAcc(i);
                break;
            }
        }
        return std::fabs(before) <= kRoundingAcceleration && std::fabs(after) <= kRoundingAcceleration;
    };
    double T = totTime;
    if (vMid > 0.0 && gap >= 0.0 && restShortOfEnd && (holding || cruisesAtRest()))
        T = totTime + gap / vMid;
    if (!std::isfinite(T) || !std::isfinite(smax)) {
        const QString text = QStringLiteral("Segment in line %1 has no finite motion plan").arg(seg->getLine());
        qCWarning(lcTrajectory) << "SegmentsExecutor::executeSegment" << text;
        Q_EMIT executionError_SIG(text);
        return errorExit(stop, testType);
    }
    if (T < 0.0) {
        qCWarning(lcTrajectory) << "SegmentsExecutor::executeSegment"
                                << "Tseg < 0";
        stop.store(true);
    }

    double t = state.stepCount * m_timeStep - state.segmentStartTime;

    if (testType == TestTime || testType == TestTimeWithPreview) {
        if (testType == TestTimeWithPreview && m_previewList) {
            const Vector6 offset = seg->getSegStartPos().plus(seg->getSegEndPos());
            const auto add = [&](double s) {
                const Vector6 p = seg->Path6(s, 0).minus(offset);
                m_previewList->append(Vector3(p.value(0), p.value(1), p.value(2)));
            };
            try {
                if (m_previewList->isEmpty())
                    add(0.0);
                if (type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED) {
                    add(0.0);
                    add(smax);
                } else {
                    for (int i = 0; i <= 50; ++i)
                        add(i * smax / 50.0);
                }
            } catch (...) {
                qCWarning(lcTrajectory) << "SegmentsExecutor::executeSegment: no preview of the segment in line"
                                        << seg->getLine();
            }
        }
        takeDueIOSynchs(*seg, pending, std::numeric_limits<double>::max());
        QueuedTrajPoint scratch;
        applyIOSynch(scratch, pending, params);
        if (T - t >= 0.0) {
            // A program longer than the step counters hold (twelve days of 0.5 ms steps) keeps
            // them at their largest value instead of overflowing.
            const double steps = std::floor((T - t) / m_timeStep) + 1.0;
            const auto addSteps = [steps](auto &counter) {
                using Counter = std::decay_t<decltype(counter)>;
                const double sum = double(counter) + steps;
                counter = sum >= double(std::numeric_limits<Counter>::max()) ? std::numeric_limits<Counter>::max()
                                                                             : static_cast<Counter>(sum);
            };
            addSteps(state.stepCount);
            addSteps(m_pointsAdded);
            Q_EMIT testTimeChanged_SIG(T);
        }
        state.segmentStartTime += T;
        state.distanceDone = smax;
        state.velocity = seg->getEndVel();
        state.acceleration = seg->getEndAcc();
        lastPos = seg->getEndPos();
        return m_pointsAdded;
    }

    // The profile's pieces: phases 0..3 from the start, the cruise, phases 4..6 from the end.
    Piece rows[8];
    {
        const auto jerkOf = [&](int i) {
            const double Ti = seg->getPhaseTime(i);
            const double next = i < 6 ? seg->getPhaseStartAcc(i + 1) : seg->getEndAcc();
            return Ti > 0.0 ? (next - seg->getPhaseStartAcc(i)) / Ti : 0.0;
        };
        double tau = 0.0;
        double sigma = 0.0;
        for (int i = 0; i < 4; ++i) {
            rows[i] = {tau,
                       sigma,
                       seg->getPhaseStartVel(i),
                       seg->getPhaseStartAcc(i),
                       jerkOf(i),
                       seg->getPhaseTime(i) > 0.0};
            tau += seg->getPhaseTime(i);
            sigma += seg->getPhaseDist(i);
        }
        rows[4] = {tau, sigma, vMid, 0.0, 0.0, true};
        double tailT = 0.0;
        double tailD = 0.0;
        for (int i = 4; i < 7; ++i) {
            tailT += seg->getPhaseTime(i);
            tailD += seg->getPhaseDist(i);
        }
        for (int i = 4; i < 7; ++i) {
            rows[i + 1] = {T - tailT,
                           smax - tailD,
                           seg->getPhaseStartVel(i),
                           seg->getPhaseStartAcc(i),
                           jerkOf(i),
                           seg->getPhaseTime(i) > 0.0};
            tailT -= seg->getPhaseTime(i);
            tailD -= seg->getPhaseDist(i);
        }
    }
    // The plan must take the axes to the segment's end itself. Within the planner's tolerance a
    // plan may be a little longer or shorter than the segment (0.1 % of it); laid out as it is,
    // the deceleration would start off the end of the acceleration and the motion would end off
    // the segment's end: the next segment's first sample, or the exact final sample of a stop,
    // would jump the difference at once (on a 0.5 ms grid 1e-6 mm is already 8000 mm/s^3 of
    // jerk). Then the pieces are joined where they meet and the difference is spread over the
    // whole segment by a step that is smooth to the second derivative, so velocity and
    // acceleration at both ends stay those the plan joins to its neighbours.
    double endGap = 0.0;
    {
        const auto distanceAt = [](const Piece &p, double time) {
            const double x = time - p.tau;
            return p.sigma + p.v * x + p.a * x * x / 2.0 + p.j * x * x * x / 6.0;
        };
        constexpr double kJoinTolerance = 1e-9;
        Piece joined[8];
        std::copy(std::begin(rows), std::end(rows), std::begin(joined));
        int prev = -1;
        bool stepped = false;
        for (int r = 0; r < 8; ++r) {
            if (!joined[r].load)
                continue;
            if (prev >= 0) {
                const double reached = distanceAt(joined[prev], joined[r].tau);
                stepped = stepped || std::fabs(reached - joined[r].sigma) > kJoinTolerance;
                joined[r].sigma = reached;
            }
            prev = r;
        }
        const double reachedEnd = prev >= 0 ? distanceAt(joined[prev], T) : 0.0;
        if (stepped || std::fabs(smax - reachedEnd) > kJoinTolerance) {
            std::copy(std::begin(joined), std::end(joined), std::begin(rows));
            endGap = smax - reachedEnd;
            if (!std::isfinite(endGap))
                endGap = 0.0;
        }
    }

    const int commNr = seg->getCommNr();
    const int subCount = seg->getSubsegmentsCount();
    const double startCutLen = seg->getStartCut() * seg->getLen();
    const int line = seg->getLine();
    int lastSub = -1;
    int sub = -1;
    int lastBase = -1;
    int row = -1;
    Piece cur;
    bool finalDone = false;
    bool leftEarly = false;
    double s = 0.0;
    double v = 0.0;
    double a = 0.0;
    double lastT = t;

    for (;;) {
        bool final = false;
        // A grid sample past the end by no more than rounding is the sample at the end. Left
        // past it, it would be neither a sample of this segment nor the exact final one: a run
        // whose time is a whole number of steps (a rapid at round limits) would stop one step
        // short of its end, with the jerk of a step at once.
        if (t > T && t <= T + kEndRounding)
            t = T;
        if (endExactly && !finalDone && t > T + kEndRounding) {
            t = T;
            final = true;
            finalDone = true;
        }
        while (row < 7 && (row < 0 || t >= rows[row + 1].tau)) {
            ++row;
            if (rows[row].load)
                cur = rows[row];
        }
        if (t > T)
            break;

        Vector6 pos;
        Vector6 vel;
        Vector6 acc;
        Vector6 jerk;
        Vector6 d1;
        QString failure;
        if (final) {
            try {
                pos = seg->Path6(smax, 0);
            } catch (const QString &e) {
                failure = e;
            } catch (const std::exception &e) {
                failure = QString::fromLocal8Bit(e.what());
            }
        } else {
            const double x = t - cur.tau;
            v = cur.v + cur.a * x + cur.j * x * x / 2.0;
            a = cur.a + cur.j * x;
            s = cur.sigma + cur.v * x + cur.a * x * x / 2.0 + cur.j * x * x * x / 6.0;
            if (endGap != 0.0) {
                // 10u^3 - 15u^4 + 6u^5: from 0 to 1 with no slope or curvature at either end.
                const double u = T > 0.0 ? std::clamp(t / T, 0.0, 1.0) : 1.0;
                s += endGap * u * u * u * (10.0 + u * (-15.0 + 6.0 * u));
                s = std::clamp(s, 0.0, smax);
            }
            try {
                Vector6 d[4];
                seg->Path6UpTo3(s, d);
                pos = d[0];
                d1 = d[1];
                const Vector6 &d2 = d[2];
                const Vector6 &d3 = d[3];
                for (int i = 0; i < 6; ++i) {
                    vel.at(i) = d1.value(i) * v;
                    acc.at(i) = d1.value(i) * a + d2.value(i) * v * v;
                    jerk.at(i) = d1.value(i) * cur.j + 3.0 * d2.value(i) * v * a + d3.value(i) * v * v * v;
                }
            } catch (const QString &e) {
                failure = e;
            } catch (const std::exception &e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            if (failure.isEmpty() && params && params->isMakeSegDbgFile()) {
                params->setMakeSegDbgFile(false);
                checkFreeThreads(QStringLiteral("SegmentsExecutor::executeSegment"), backgroundThreadPool());
                const PathSegment copy(*seg);
                const int stage = row >= 0 ? kStageOfRow[row] : -4;
                const double tt = t;
                const double ss = s;
                // Lowered: the planner test's executor runs lowered itself, and a thread it made in
                // the global pool would stay lowered for the pool's next task.
                runLowered([this, copy, tt, T, stage, ss] { makeDbgFile(copy, tt, T, stage, ss); });
            }
        }
        if (failure.isEmpty() && (!finite6(pos) || !finite6(vel) || !std::isfinite(s) || !std::isfinite(v))) {
            qCDebug(lcTrajectory).noquote() << QString::asprintf(
                    "[step: %06ld] [t: %03.3f] [line: %d] [seg: %s]      PX: %05.3f / PY:%05.3f / PZ:%05.3f     VX: "
                    "%05.3f / VY:%05.3f / VZ:%05.3f",
                    static_cast<long>(state.stepCount), t, line, qPrintable(seg->typeName()), pos.value(0),
                    pos.value(1), pos.value(2), vel.value(0), vel.value(1), vel.value(2));
            failure = QStringLiteral("not a number");
        }
        if (!failure.isEmpty()) {
            // A point that is not a number must never reach the controller: the run stops here.
            const QString text = QStringLiteral("Trajectory point in line %1 (%2) cannot be computed: %3")
                                         .arg(line)
                                         .arg(seg->typeName(), failure);
            qCWarning(lcTrajectory) << "SegmentsExecutor::executeSegment" << text;
            Q_EMIT executionError_SIG(text);
            stop.store(true);
            if (type == TP_G32_THREAD && !firstSample)
                addThreadSynchEndPoint(line, lastMotionPos, stop);
            finish(params, false);
            return m_pointsAdded;
        }

        // The exact final sample is no step of the grid: the controller plays it one step after
        // the sample before, and the next segment's first sample one step after it. Counted as a
        // step, it would push the next segment's first sample up to a whole step further into
        // its motion while the controller still plays it one step later: after every exact stop
        // the axes would start with up to 1.4 times their jerk. Left out of the count, the stream
        // is the motion sampled evenly with one step of rest at the stop.
        if (!final)
            ++state.stepCount;
        if (testType == TestPlanner && state.stepCount > kTesterStepLimit)
            stop.store(true);

        // Rotation follow.
        const double prev = m_rotAngle;
        if (!final && seg->isRotFollow()) {
            if (type == TP_ROTATE) {
                m_rotAngle = wrapAngle(seg->getAngleDir() > 0.0 ? seg->getAngle() + s : seg->getAngle() - s);
            } else {
                const double offset = params ? params->getAxisOffset(3) : 0.0;
                m_rotAngle = wrapAngle(offset + angleOfVector(d1.value(0), d1.value(1)));
            }
        }
        if (seg->isRotFollow()) {
            if (prev >= kPi / 2.0 && m_rotAngle < 0.0)
                ++m_rotTurns;
            else if (prev <= -kPi / 2.0 && m_rotAngle > 0.0)
                --m_rotTurns;
        }
        if (rotAxis) {
            double r = 2.0 * kPi * m_rotTurns + m_rotAngle;
            if (testType == TestPlanner)
                r *= 180.0 / kPi;
            pos.at(3) = r;
        }

        QueuedTrajPoint point;
        point.pos = pos;
        point.vel = vel;
        point.acc = acc;
        point.jerk = jerk;
        point.segType = type;
        point.line = line - 1;
        point.laserPower = -1;

        // Line report.
        if (commNr >= 0) {
            if (subCount > 0) {
                for (int i = lastSub + 1; i < subCount; ++i) {
                    if (seg->getSubsegmentEnd(i) <= startCutLen + s)
                        sub = i;
                }
                if (sub >= 0) {
                    if (type == TP_ARC_FREE_FEED) {
                        if (sub > lastSub) {
                            Q_EMIT segmentStarted_SIG(seg->getSubsegmentLine(sub) + commNr);
                            lastSub = sub;
                            lastBase = commNr;
                        }
                    } else if (type == TP_POLY_BLEND) {
                        const int base = seg->getSubsegmentSource(sub);
                        if (sub > lastSub || base > lastBase) {
                            if (!noLineSignal)
                                Q_EMIT segmentStarted_SIG(base + seg->getSubsegmentLine(sub));
                        }
                        lastSub = sub;
                        lastBase = base;
                    }
                }
            } else if (lastSub == -1) {
                if (type != TP_POLY_BLEND && !noLineSignal)
                    Q_EMIT segmentStarted_SIG(commNr);
                lastSub = 0;
            }
        }
        state.distanceDone = s;
        point.velLimit = seg->getVLimit();
        point.resultantVel = v;
        point.maxDeviation = seg->getBlendDeviation();

        if (type == TP_G32_THREAD && firstSample)
            addThreadSynchPoints(*seg, stop);
        firstSample = false;
        lastMotionPos = point.pos;

        takeDueIOSynchs(*seg, pending, startCutLen + s);
        applyIOSynch(point, pending, params);

        for (int i = 0; i < 6; ++i) {
            DerivCounter &c = *m_derivCounters[i];
            c.update(point.pos.value(i));
            point.vel.at(i) = c.get(1);
            point.acc.at(i) = c.get(2);
            point.jerk.at(i) = c.get(3);
        }

        putPoint(stop, point, lastPos, params, TestNone);
        lastT = t;

        if (stop.load()) {
            if (type == TP_G32_THREAD)
                addThreadSynchEndPoint(line, lastMotionPos, stop);
            finish(params, false);
            return m_pointsAdded;
        }

        const double regulator = m_speedRegulator.load();
        const bool fro100 = params && params->isFro100();
        const double effective = fro100 && regulator > 1e-5 ? 1.0 : regulator;
        if (std::fabs(effective - state.getOverride(fro100)) >= 0.005) {
            state.override = regulator;
            state.replan = true;
            if (type != TP_G32_THREAD && (T - t > 0.003 || vMid < 1e-7)) {
                leftEarly = true;
                break;
            }
        }
        t += m_timeStep;
    }

    if (!leftEarly && !stop.load()) {
        while (dwell > m_timeStep) {
            dwell -= m_timeStep;
            QueuedTrajPoint hold;
            hold.pos = lastPos;
            hold.segType = type;
            hold.line = line - 1;
            hold.maxDeviation = seg->getBlendDeviation();
            hold.laserPower = -1;
            putPoint(stop, hold, lastPos, params, TestNone);
            if (stop.load())
                break;
        }
    }
    if (!leftEarly) {
        state.segmentStartTime += T;
        state.distanceDone = smax;
        state.velocity = seg->getEndVel();
        state.acceleration = seg->getEndAcc();
    } else {
        state.segmentStartTime += lastT;
        state.leftEarly = true;
        state.distanceDone = s;
        state.velocity = v;
        state.acceleration = a;
    }
    if (type == TP_G32_THREAD && !firstSample)
        addThreadSynchEndPoint(line, lastMotionPos, stop);
    finish(params, true);
    return m_pointsAdded;
}

bool SegmentsExecutor::putPoint(std::atomic<bool> &stop, QueuedTrajPoint &point, Vector6 &lastPos, Params *params,
                                TestType testType, int maxWaitMs)
{
    ++m_pointsAdded;
    if (testType == TestTime || testType == TestTimeWithPreview)
        return true;
    if (params && params->getLaserMode() == LASER_CUT)
        point.laserPower = cutLaserPower(params->getSpindleSpeed());
    // A full queue makes the put wait for the link: the listeners get what was made until now.
    if (!m_reports.isEmpty() && m_queue->count() >= TrajPointsQueue::kCapacity)
        flushPointReports();
    // The clock is read only once the queue has refused the point: most points go in at once.
    QElapsedTimer waited;
    while (!m_queue->put(point)) {
        if (stop.load())
            return false;
        if (!waited.isValid())
            waited.start();
        if (maxWaitMs >= 0 && waited.elapsed() >= maxWaitMs) {
            qCWarning(lcTrajectory) << "SegmentsExecutor::putPoint: the point queue had no room for" << waited.elapsed()
                                    << "ms; the point of type" << point.segType << "is left out";
            return false;
        }
    }
    if (testType == TestNone) {
        for (int i = 0; i < 6; ++i) {
            const double p = point.pos.value(i);
            const double vel = point.vel.value(i);
            const auto take = [&](int k, double value) {
                m_extremes[k].at(i) = value;
                m_extremeChanged[k][i] = true;
                m_extremeKind[k][i] = point.segType;
                m_extremeLine[k][i] = point.line;
            };
            if (p > m_extremes[0].value(i))
                take(0, p);
            if (p < m_extremes[1].value(i))
                take(1, p);
            if (vel > m_extremes[2].value(i))
                take(2, vel);
            if (vel < m_extremes[3].value(i))
                take(3, vel);
        }
    }
    lastPos = point.pos;
    if (m_pointSignalConnected.load(std::memory_order_relaxed)) {
        m_reports.append(TrajPointReport{point.segType, point.resultantVel});
        if (m_reports.size() >= kReportBatch)
            flushPointReports();
    }
    return true;
}

void SegmentsExecutor::flushPointReports()
{
    if (m_reports.isEmpty())
        return;
    TrajPointReports batch;
    batch.reserve(kReportBatch);
    batch.swap(m_reports);
    Q_EMIT trajpointsPut_SIG(batch);
}

void SegmentsExecutor::addThreadSynchPoints(const PathSegment &seg, std::atomic<bool> &stop)
{
    QueuedTrajPoint point;
    point.pos = seg.getStartPos();
    point.pos.at(3) = seg.getThreadValue2();
    point.line = seg.getLine();
    point.segType = 15;
    point.laserPower = -1;
    while (!m_queue->put(point)) {
        if (stop.load()) {
            qCDebug(lcTrajectory) << "segment_execute: Trajectory planner thread interrupted. Leaving out...";
            return;
        }
        QThread::usleep(1);
    }
}

void SegmentsExecutor::addThreadSynchEndPoint(int line, const Vector6 &position, std::atomic<bool> &stop)
{
    QueuedTrajPoint point;
    point.pos = position;
    point.line = line;
    point.segType = 16;
    point.laserPower = -1;
    QElapsedTimer sinceStop;
    while (!m_queue->put(point)) {
        // The closing point matters to the controller's thread synchronisation, so it is offered
        // even after a stop, but not for ever to a consumer that has gone.
        if (stop.load()) {
            if (!sinceStop.isValid()) {
                sinceStop.start();
            } else if (sinceStop.elapsed() >= m_threadEndWaitMs) {
                qCWarning(lcTrajectory) << "SegmentsExecutor: the thread end point found no room in"
                                        << m_threadEndWaitMs << "ms after the stop; left out";
                return;
            }
        }
        QThread::usleep(1);
    }
}

void SegmentsExecutor::takeDueIOSynchs(PathSegment &seg, QList<IOSynch> &pending, double limit)
{
    QList<IOSynch> *list = seg.getIOSynchList();
    if (!list)
        return;
    for (int i = list->size() - 1; i >= 0; --i) {
        if (list->at(i).getPosition() <= limit)
            pending.append(list->takeAt(i));
    }
}

void SegmentsExecutor::applyIOSynch(QueuedTrajPoint &point, QList<IOSynch> &pending, Params *params)
{
    if (pending.isEmpty())
        return;
    const IOSynch e = pending.takeFirst();
    if (e.getKind() == IOS_OUTPUT) {
        point.segType = e.isOutputOn() ? TP_SYNCOUT_ON : TP_SYNCOUT_OFF;
        point.syncOutput = static_cast<uint8_t>(e.getOutput() & 0xFF);
        return;
    }
    if (!params)
        return;
    try {
        switch (e.getKind()) {
        case IOS_CANNED_CYCLE:
            if (e.getCycleCode() > -0.5
                && isMotionGroupCode(static_cast<GCode>(GCodeInterpreter::gCodeKind(e.getValue()))))
                params->setMotionMode(static_cast<GCode>(GCodeInterpreter::gCodeKind(e.getCycleCode())));
            params->setCannedCyclePos(e.getCyclePos());
            params->setCannedCycleRPlane(e.getCycleRPlane());
            params->setCannedCycleInitPlane(e.getCycleInitPlane());
            params->setCannedCycleWaitTime(e.getCycleWaitTime());
            params->setCannedCyclePeck(e.getCyclePeck());
            break;
        case IOS_FEEDRATE:
            params->setFeedrate(e.getValue());
            break;
        case IOS_PRECISION:
            params->setPrecision(e.getValue());
            break;
        case IOS_SPINDLE_SPEED:
            params->setSpindleSpeed(e.getValue());
            break;
        case IOS_PLANE:
            params->setPlane(static_cast<Plane>(e.getPlane()));
            break;
        case IOS_PARAM:
            params->setParam(e.getParamNumber(), e.getValue());
            break;
        case IOS_RETURN_MODE:
            params->setCannedCycleReturnMode(e.getReturnMode());
            break;
        default:
            break;
        }
    } catch (const QString &text) {
        qCWarning(lcTrajectory) << "SegmentsExecutor: event not applied:" << text;
    } catch (const std::exception &ex) {
        qCWarning(lcTrajectory) << "SegmentsExecutor: event not applied:" << ex.what();
    }
}

void SegmentsExecutor::publishExtremes(Params *params)
{
    if (!params)
        return;
    Params::DbgPointWrite writes[24];
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k) {
            if (m_extremeChanged[k][i])
                writes[count++] = {static_cast<DbgPtType>(k), i, m_extremes[k].value(i), m_extremeKind[k][i],
                                   m_extremeLine[k][i]};
        }
    }
    if (count > 0)
        params->setDbgPoints(writes, count);
}
