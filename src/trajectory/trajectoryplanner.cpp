/*
 * Executes a list of path segments as one blocking run. The reader feeds segments into the
 * section, blends are swapped in and velocities planned, and the executor then turns the section's
 * first segment into points before the section steps on to the next. The loop repeats this until a
 * stop, an error or the end of the path, and each way out of it goes through one common ending
 * that settles leftover events and frees the planner. The run state, the list of pending events
 * and two stop flags are shared by these steps. The settings at the end are mostly kept by the
 * section.
 */
#include "trajectory/trajectoryplanner.h"

#include "config/configlist.h"
#include "diagnostics/diagregistry.h"
#include "interpreter/gcodeinterpreter.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/pathsection.h"
#include "trajectory/polylenmanager.h"
#include "trajectory/segmentsreader.h"
#include "trajectory/trajectorylog.h"

#include <QMetaMethod>
#include <QThread>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// Marks the named diagnostic timer on construction and laps it on destruction.
class StepTimer
{
public:
    explicit StepTimer(const char *name) : m_name(QString::fromLatin1(name)) { diagTimerMark(m_name); }
    ~StepTimer() { diagTimerLap(m_name); }
    // A copy would lap the same timer a second time on its own destruction.
    StepTimer(const StepTimer &) = delete;
    StepTimer &operator=(const StepTimer &) = delete;

private:
    QString m_name;
};

// With the 100 % setting on, a regulator above 1e-5 counts as full speed: 0.4 becomes 1.0. A value
// of 0 passes through unchanged, so a held machine stays held. Without params the regulator is
// used as it is.
double effectiveOverride(double regulator, const Params *params)
{
    return params && params->isFro100() && regulator > 1e-5 ? 1.0 : regulator;
}

} // namespace

TrajectoryPlanner::TrajectoryPlanner(Params *params, bool tester, TrajPointsQueue &queue, QList<Vector3> *preview,
                                     QObject *parent)
    : QObject(parent), m_configName(QStringLiteral("trajectoryPlanner"))
{
    // These three helpers are created without a parent, so the destructor has to delete them.
    m_section = new PathSection(params, tester);
    m_executor = new SegmentsExecutor(&queue, preview);
    m_polyLenManager = new PolyLenManager(params, tester);
    m_state.reset();
    // The reader watches m_stopAsked and not m_stopRequest, because the run loop raises
    // m_stopRequest itself at the end of the path or after a single segment. m_stopAsked is raised
    // by requestStop alone.
    m_section->reader()->setStopFlag(&m_stopAsked);

    const auto U = Qt::UniqueConnection;
    // A run's progress and its errors are relayed in the thread that runs it, whichever thread
    // the planner lives in: the manager moves its positions on them before the run returns, so
    // that the next tick decides on every report of the run. Queued, a report of a segment's
    // start could land after the run's end and take the position back to a segment already
    // run, which the next tick would then run again (or take past the program's end).
    const auto direct = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);
    connect(m_section, &PathSection::segBuildErr_SIG, this, &TrajectoryPlanner::segBuildErr_SIG, direct);
    connect(m_section, &PathSection::rotZPointChanged_SIG, this, &TrajectoryPlanner::rotZPointChanged_SIG, U);
    connect(m_section, &PathSection::minUpRotSegAngleChanged_SIG, this, &TrajectoryPlanner::minUpRotSegAngleChanged_SIG,
            U);
    connect(m_section, &PathSection::minPolyAngleChanged_SIG, this, &TrajectoryPlanner::minPolyAngleChanged_SIG, U);
    connect(m_section, &PathSection::mtspChanged_SIG, this, &TrajectoryPlanner::mtspChanged_SIG, U);
    connect(m_section, &PathSection::safeZPointChanged_SIG, this, &TrajectoryPlanner::safeZPointChanged_SIG, U);
    connect(m_section, &PathSection::parsFillChanged_SIG, this, &TrajectoryPlanner::parsFillChanged_SIG, U);
    connect(m_section, &PathSection::froForG0Changed_SIG, this, &TrajectoryPlanner::froForG0Changed_SIG, U);
    connect(m_executor, &SegmentsExecutor::segmentStarted_SIG, this, &TrajectoryPlanner::segmentStarted_SIG, direct);
    // The executor's trajpointsPut_SIG is relayed only while the planner's own has a receiver
    // (connectNotify below).
    connect(m_executor, &SegmentsExecutor::testTimeChanged_SIG, this, &TrajectoryPlanner::testTimeChanged_SIG, U);
    connect(m_executor, &SegmentsExecutor::executionError_SIG, this, &TrajectoryPlanner::segBuildErr_SIG, direct);
    connect(this, &TrajectoryPlanner::cleanup_SIG, m_polyLenManager, &PolyLenManager::cleanup_SIG);
    connect(this, &TrajectoryPlanner::cleanup_SIG, m_section, &PathSection::cleanup_SIG);
}

// Adds the point relay when a receiver connects to the planner's own signal. The unique connection
// keeps a second receiver from adding a second relay, which would deliver each report twice. The
// null test covers the time after the destructor has given up the executor.
void TrajectoryPlanner::connectNotify(const QMetaMethod &signal)
{
    if (m_executor && signal == QMetaMethod::fromSignal(&TrajectoryPlanner::trajpointsPut_SIG))
        connect(m_executor, &SegmentsExecutor::trajpointsPut_SIG, this, &TrajectoryPlanner::trajpointsPut_SIG,
                Qt::UniqueConnection);
}

// Qt passes an invalid signal when all signals are disconnected at once, so that case has to count
// as a possible loss of a point receiver too.
void TrajectoryPlanner::disconnectNotify(const QMetaMethod &signal)
{
    // Qt calls this with its connection lock held, where no connection may be read or changed:
    // the next run drops the relay if no receiver is left.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&TrajectoryPlanner::trajpointsPut_SIG))
        m_pointRelayCheck.store(true);
}

void TrajectoryPlanner::checkPointRelay()
{
    // The flag is cleared before the look at the connections, so a disconnect that arrives during
    // the check raises it again for the next run. It is only a hint: a receiver may have connected
    // since, and then the relay stays.
    if (!m_pointRelayCheck.exchange(false))
        return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&TrajectoryPlanner::trajpointsPut_SIG)))
        disconnect(m_executor, &SegmentsExecutor::trajpointsPut_SIG, this, &TrajectoryPlanner::trajpointsPut_SIG);
}

TrajectoryPlanner::~TrajectoryPlanner()
{
    qCDebug(lcTrajectory) << "~TrajectoryPlanner()";
    // The stop is requested again on each turn because pathExecute clears both flags as it begins,
    // and a single request landing just before that would be lost. The wait ends when endRun
    // clears m_running, so the planner must not be destroyed from the thread that is inside the
    // run.
    while (m_running.load()) {
        requestStop();
        QThread::msleep(100);
    }
    delete m_section;
    // The pointer is null before the executor is destroyed, so connectNotify cannot reach a dying
    // object.
    delete std::exchange(m_executor, nullptr);
    delete m_polyLenManager;
}

// Raises both flags: m_stopAsked for the reader and the final output points, m_stopRequest for the
// run loop and the executor. A request made while nothing runs does not carry over, since the next
// run starts by clearing both.
void TrajectoryPlanner::requestStop()
{
    m_stopAsked.store(true);
    m_stopRequest.store(true);
}

void TrajectoryPlanner::setSpeedRegulator_SLOT(double factor)
{
    // The executor holds the factor. pathExecute reads it back as the run's starting override, so
    // it should be written before the run begins.
    m_executor->setSpeedRegulator(factor);
}

void TrajectoryPlanner::setSegmentSource(const QList<QSharedPointer<PathSegment>> *source)
{
    m_section->setSegmentSource(source);
}

// Besides telling the listeners, this records that the run has reported something, which keeps
// endRun from reporting the starting segment as well.
void TrajectoryPlanner::reportFinished(int commNr, bool noLineSignal)
{
    m_lastFinishedNr = commNr;
    m_lineReported = true;
    Q_EMIT segmentFinished_SIG(commNr, noLineSignal);
}

Vector6 TrajectoryPlanner::pathExecute(int segNr, Vector6 startPos, bool singleSegment, bool noLineSignal, bool jog,
                                       TestType testType, Params *params)
{
    bool idle = false;
    // Claims the planner atomically. A second caller gets its start position back and leaves the
    // running state untouched. From here on, every return must go through endRun, which releases
    // the claim.
    if (!m_running.compare_exchange_strong(idle, true))
        return startPos;
    checkPointRelay();
    m_stopAsked.store(false);
    m_stopRequest.store(false);
    m_lineReported = false;
    // Nothing is finished yet: a run from segment 12 starts with 11 as the last finished one.
    m_lastFinishedNr = segNr - 1;
    m_testType = testType;
    Vector6 pos = startPos;
    m_state.reset();
    m_pending.clear();
    m_state.override = effectiveOverride(m_executor->getSpeedRegulator(), params);
    m_state.setExecutedSinceLoad(false);
    m_executor->setRotAngle(pos.value(3));

    // Forces the first pass of the loop to load, whatever an earlier run left in the section.
    m_section->setReloadAll(true);
    SegmentsReader *reader = m_section->reader();
    const bool fed = reader->setParams(params) && reader->start(pos, segNr, PathSection::kFeederRequest);
    m_section->setCount(0);
    m_polyLenManager->reset();
    m_execPoints = 0;
    if (!fed || m_stopRequest.load()) {
        // Nothing ran: the first segment stays the current one.
        return endRun(pos, params, noLineSignal, segNr, false);
    }

    bool stopExit = false;
    QString failure;
    try {
        for (;;) {
            PathSegment *first = m_section->getFirstSegment();
            // The section is refilled when enough points have been executed since the last load,
            // when a full reload or a replan is due, or when it has no planned segment to execute.
            // The emptiness test guards the look at the first segment's parsed state.
            const bool reload = m_execPoints >= kReloadPoints || m_section->isReloadAll() || m_section->isEmpty()
                                || m_state.isReplan() || (!m_section->isEmpty() && !first->isParsed());
            if (reload) {
                m_execPoints = 0;
                {
                    StepTimer t("TP:loadSect");
                    // Past the end of the path nothing more is loaded, but the segments still in
                    // the section go on to be blended, planned and executed.
                    if (!m_state.isPathEnd())
                        m_section->load(pos, m_state, m_rotAxis, m_pending, params);
                }
                {
                    StepTimer t("TP:replacePoly");
                    // Replaced blends change the geometry, so the old velocity plan no longer fits
                    // and a new one is demanded.
                    const bool replaced = m_polyLenManager->replacePolys(m_section);
                    if (replaced)
                        m_section->setNeedsPars(true);
                    m_state.setBlendsReplaced(replaced);
                }
                {
                    StepTimer t("TP:PolStart2");
                    // New blends are started only while the override they are computed for matches
                    // the current one. With 1.0 against 1.004 they start; with 1.0 against 0.99
                    // they do not.
                    if (!m_polyLenManager->isFinished() && m_section->getCount() > 0
                        && std::fabs(m_polyLenManager->getOverride() - m_state.getOverride(params)) < 0.005)
                        m_polyLenManager->start(m_section, m_polyLenManager->getOverride(),
                                                m_section->getFirstSegment()->getCommNr(), m_rotAxis);
                }
                if (m_section->getCount() > 0) {
                    StepTimer t("TP:parsSect");
                    // Planning is skipped when the existing plan still holds. The executed flag is
                    // set only by a pass that skipped the reload, so after such a pass the next
                    // reload plans again.
                    if (m_section->needsPars() || m_state.isExecutedSinceLoad()) {
                        // Without a valid plan the segment is not executed at all: the run ends
                        // with an error naming its line.
                        if (!m_section->pars(m_state, jog, params)) {
                            const PathSegment *s = m_section->getFirstSegment();
                            failure = QStringLiteral("No velocity plan within the axis limits for the move in line %1")
                                              .arg(s->getLine());
                            stopExit = true;
                            break;
                        }
                    }
                }
                m_state.setExecutedSinceLoad(false);
            } else {
                m_state.setExecutedSinceLoad(true);
            }
            // The reload above has served any earlier replan request. One found set after the
            // execution below was therefore raised during that segment.
            m_state.setReplan(false);
            // This timer is marked after one segment's execution and lapped before the next, so it
            // shows the time spent between them.
            diagTimerLap(QStringLiteral("TP:NoSegExec"));
            // An empty section executes nothing and falls through to the step below, which can end
            // the run.
            if (m_section->getCount() > 0) {
                StepTimer t("TP:SegExec");
                m_execPoints += m_executor->executeSegment(m_section->getFirstSegment(), m_state, m_stopRequest,
                                                           m_section->isNextEmpty(), m_rotAxis, m_pending, pos,
                                                           noLineSignal, params, testType);
            }
            diagTimerMark(QStringLiteral("TP:NoSegExec"));
            {
                StepTimer t("TP:PolStart1");
                // Blends under computation belong to the old override, so they are dropped.
                // Storing the new override here lets the comparison in the next reload pass again.
                if (m_state.isReplan()) {
                    m_polyLenManager->cancel();
                    m_polyLenManager->setOverride(m_state.getOverride(params));
                }
            }
            // Tested before the step, since the step's result raises the same flag. A segment cut
            // short is neither stepped over nor reported as finished, so it stays the current one.
            if (m_stopRequest.load()) {
                stopExit = true;
                break;
            }
            first = m_section->getFirstSegment();
            // The finished number is worked out before the step replaces the first segment. For an
            // arc with subsegments the last subsegment's line is an offset: command number 20 with
            // a last offset of 4 gives 24.
            int done = first->getLastCommNr();
            if (first->getType() == TP_ARC_FREE_FEED && done == first->getCommNr() && first->getSubsegmentsCount() > 0)
                done += first->getSubsegmentLine(first->getSubsegmentsCount() - 1);
            // A blend does not count as the single segment, so the run goes on to the one after
            // it.
            const bool stopAfter = singleSegment && first->getType() != TP_POLY_BLEND;
            if (m_section->step(m_state, m_pending))
                m_stopRequest.store(true);
            const PathSegment *next = m_section->getFirstSegment();
            // A number is reported only once no later piece carries it. For pieces numbered 7, 7,
            // 8 nothing is sent after the first, and 7 is sent after the second. A value of -1
            // means there is no number to report.
            if (done != -1 && (next->getType() == TP_EMPTY || next->getCommNr() > done))
                reportFinished(done, noLineSignal);
            // The replan request stays set after this, so the next pass reloads and plans with the
            // new override.
            if (!m_stopRequest.load() && m_state.isReplan())
                m_section->reinitAll(m_state.getOverride(params));
            else if (stopAfter)
                m_stopRequest.store(true);
            if (m_stopRequest.load())
                break;
        }
    } catch (const QString &e) {
        failure = e;
        stopExit = true;
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
        stopExit = true;
    }
    if (!failure.isEmpty()) {
        qCWarning(lcTrajectory) << "TrajectoryPlanner::pathExecute:" << failure;
        // Sent while the run still holds the planner, so a listener called directly cannot start
        // another run from here.
        Q_EMIT segBuildErr_SIG(failure);
    }
    if (stopExit) {
        m_state.setPathEnd(true);
        // Only the loop's flag is cleared; m_stopAsked stays raised until the next run begins.
        m_stopRequest.store(false);
        qCDebug(lcTrajectory) << "TrajectoryPlanner stop request.. Loop exit";
        return endRun(pos, params, noLineSignal, segNr, false);
    }
    return endRun(pos, params, noLineSignal, segNr, true);
}

Vector6 TrajectoryPlanner::endRun(const Vector6 &pos, Params *params, bool noLineSignal, int segNr, bool reportSegNr)
{
    // Events come first because they may still put output points, which the flush then delivers,
    // and because their own finish report makes the one for segNr unnecessary.
    applyPendingEvents(pos, params, noLineSignal);
    // Every point of the run reaches the listeners before the run's end is announced.
    m_executor->flushPointReports();
    m_section->stopReader();
    if (reportSegNr && !m_lineReported)
        reportFinished(segNr, noLineSignal);
    // Released last: once this is false, another thread may begin a run that uses the same
    // section, reader and event list.
    m_running.store(false);
    return pos;
}

// Applies, in list order, the events that the motion had not yet passed when the run ended. An
// output is switched by a point at the end position, while modal values go straight into params.
void TrajectoryPlanner::applyPendingEvents(const Vector6 &position, Params *params, bool noLineSignal)
{
    int maxNr = -1;
    while (!m_pending.isEmpty()) {
        // The event leaves the list before it is applied, so one that throws is logged and dropped
        // and the rest still get their turn.
        const IOSynch e = m_pending.takeFirst();
        try {
            switch (e.getKind()) {
            case IOS_OUTPUT: {
                QueuedTrajPoint point;
                point.pos = position;
                point.laserPower = -1;
                // The point carries the output number in one byte, so numbers from 0 to 255 fit.
                point.syncOutput = static_cast<uint8_t>(e.getOutput() & 0xFF);
                point.segType = e.isOutputOn() ? TP_SYNCOUT_ON : TP_SYNCOUT_OFF;
                point.line = 0;
                Vector6 last = position;
                m_executor->putPoint(m_stopAsked, point, last, nullptr, m_testType, kOutputPointWaitMs);
                break;
            }
            case IOS_MOTION_MODE:
                // A negative value means no code. The limit of -0.5 lets 0 through and rejects -1
                // without an exact comparison of doubles. A code outside the motion group leaves
                // the mode as it is.
                if (params && e.getValue() > -0.5) {
                    const GCode kind = static_cast<GCode>(GCodeInterpreter::gCodeKind(e.getValue()));
                    if (isMotionGroupCode(kind))
                        params->setMotionMode(kind);
                }
                break;
            case IOS_CANNED_CYCLE:
                if (!params)
                    break;
                // The cycle code is optional in the same way, but the cycle's values below are
                // stored even without one.
                if (e.getCycleCode() > -0.5)
                    params->setMotionMode(static_cast<GCode>(GCodeInterpreter::gCodeKind(e.getCycleCode())));
                params->setCannedCyclePos(e.getCyclePos());
                params->setCannedCycleRPlane(e.getCycleRPlane());
                params->setCannedCycleInitPlane(e.getCycleInitPlane());
                params->setCannedCycleWaitTime(e.getCycleWaitTime());
                params->setCannedCyclePeck(e.getCyclePeck());
                break;
            case IOS_FEEDRATE:
                if (params)
                    params->setFeedrate(e.getValue());
                break;
            case IOS_PRECISION:
                if (params)
                    params->setPrecision(e.getValue());
                break;
            case IOS_SPINDLE_SPEED:
                if (params)
                    params->setSpindleSpeed(e.getValue());
                break;
            case IOS_PLANE:
                if (params)
                    params->setPlane(static_cast<Plane>(e.getPlane()));
                break;
            case IOS_PARAM:
                if (params)
                    params->setParam(e.getParamNumber(), e.getValue());
                break;
            case IOS_RETURN_MODE:
                if (params)
                    params->setCannedCycleReturnMode(e.getReturnMode());
                break;
            }
        } catch (const QString &text) {
            qCWarning(lcTrajectory) << "TrajectoryPlanner: event not applied:" << text;
        } catch (const std::exception &ex) {
            qCWarning(lcTrajectory) << "TrajectoryPlanner: event not applied:" << ex.what();
        }
        // Failed events, and those skipped for lack of params, count here too. Events numbered 14,
        // 15 and 15 give a single report of 15.
        maxNr = std::max(maxNr, static_cast<int>(e.getCommandNumber()));
    }
    if (maxNr >= 0)
        reportFinished(maxNr, noLineSignal);
}

// ---- settings

void TrajectoryPlanner::setRotAxis(bool on)
{
    m_rotAxis = on;
    Q_EMIT rotAxisChanged_SIG(on);
}

// Announces the current settings without changing them, for instance to a listener that has just
// connected.
void TrajectoryPlanner::emitConfig()
{
    Q_EMIT rotAxisChanged_SIG(m_rotAxis);
    m_section->emitConfig();
}

// The section holds the limits and the planner keeps no copy, so getMaxMotionValues reads them
// from there.
void TrajectoryPlanner::setMaxAcceleration(int axis, double value)
{
    m_section->setMaxAcceleration(axis, value);
}

void TrajectoryPlanner::setMaxJerk(int axis, double value)
{
    m_section->setMaxJerk(axis, value);
}

void TrajectoryPlanner::setMaxVelocity(int axis, double value)
{
    m_section->setMaxVelocity(axis, value);
}

MaxMotionValues TrajectoryPlanner::getMaxMotionValues() const
{
    return m_section->getMaxMotionValues();
}

void TrajectoryPlanner::setMinPolyAngle(double value)
{
    m_section->setMinPolyAngle(value);
}

double TrajectoryPlanner::getMinPolyAngle() const
{
    return m_section->getMinPolyAngle();
}

void TrajectoryPlanner::setMinUpRotSegAngle(double value)
{
    m_section->setMinUpRotSegAngle(value);
}

double TrajectoryPlanner::getMinUpRotSegAngle() const
{
    return m_section->getMinUpRotSegAngle();
}

void TrajectoryPlanner::setRotZPoint(double value)
{
    m_section->setRotZPoint(value);
}

double TrajectoryPlanner::getRotZPoint() const
{
    return m_section->getRotZPoint();
}

void TrajectoryPlanner::setSafeZPoint(double value)
{
    m_section->setSafeZPoint(value);
}

void TrajectoryPlanner::setFroForG0(bool on)
{
    m_section->setFroForG0(on);
}

bool TrajectoryPlanner::isFroForG0() const
{
    return m_section->isFroForG0();
}

void TrajectoryPlanner::setParsFill(double value)
{
    m_section->setParsFill(value);
}

// Builds a new tree on each call and keeps no pointer to it, so the caller has to dispose of it.
ConfigList *TrajectoryPlanner::getConfig() const
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_section->getConfig());
    node->addChild(
            new ConfigList(QStringLiteral("rotAxis"), m_rotAxis ? QStringLiteral("true") : QStringLiteral("false")));
    return node;
}

// Expects the parent of the planner's node, in the shape getConfig produces. Without that node
// every setting stays as it is.
void TrajectoryPlanner::setConfig(ConfigList *root)
{
    if (!root)
        return;
    ConfigList *node = root->findChild(m_configName);
    if (!node)
        return;
    m_section->setConfig(node);
    const ConfigList *rot = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == QLatin1String("rotAxis")) {
            rot = node->getChild(i);
            break;
        }
    }
    // A configuration without this entry keeps the present rotary setting and sends no signal.
    if (!rot)
        return;
    // Only the exact text "true" switches the axis on; "True" or "1" switches it off.
    m_rotAxis = rot->getValue() == QLatin1String("true");
    Q_EMIT rotAxisChanged_SIG(m_rotAxis);
}
