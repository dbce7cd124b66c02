/*
 * Works through the engine's program, MDI and jog segment lists, driven by ticks from the
 * updater's thread. Each tick reads the engine's state and then homes axes, hands motion to the
 * planner or carries out one non-motion segment. Progress reports move the current segment
 * numbers, which the next tick reads to decide what follows. A run begins where runStart settles
 * it, and an operation ends once the position reports have caught up with the last run. After a
 * stop the ticks only acknowledge it until resetStopState is called.
 */
#include "trajectory/trajectorymanager.h"
#include "config/confignumber.h"
#include "trajectory/caughterror.h"

#include "base/gcode.h"
#include "base/sleepineventloop.h"
#include "base/threadpriority.h"
#include "config/configlist.h"
#include "diagnostics/objectsdebugger.h"
#include "params/params.h"
#include "segments/codeword.h"
#include "segments/expression.h"
#include "segments/pathsegment.h"
#include "trajectory/pathsection.h"
#include "trajectory/trajectorydevice.h"
#include "trajectory/trajectorylog.h"
#include "trajectory/trajectoryplanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>

namespace { } // namespace

// ---- updater

TrajectoryManagerUpdater::TrajectoryManagerUpdater(bool streamsPoints, QObject *parent)
    : QObject(parent), m_timer(new QTimer)
{
    // The delivery is chosen at each emit, so once the updater has been moved to m_thread below,
    // start_SLOT runs there, and a timer has to be started in the thread it lives in.
    connect(this, &TrajectoryManagerUpdater::start_SIG, this, &TrajectoryManagerUpdater::start_SLOT);
    connect(m_timer, &QTimer::timeout, this, &TrajectoryManagerUpdater::update);
    m_thread.setObjectName(QStringLiteral("TrajectoryManagerUpdaterThread"));
    if (streamsPoints) {
        // The run's planner fills the queue the controller's buffer is fed from: beside busy
        // programs at the ordinary priority it fell behind and the buffer ran dry mid-move.
        connect(
                &m_thread, &QThread::started, &m_thread,
                [] {
                    qCInfo(lcTrajectory) << "planner thread priority raised:"
                                         << threadPriorityRaiseName(
                                                    raiseCurrentThreadPriority(kPointStreamRealTimePriority));
                },
                Qt::DirectConnection);
    }
    m_thread.start(QThread::HighestPriority);
    // The timer was created without a parent, so it does not follow the updater and has to be
    // moved by itself.
    m_timer->moveToThread(&m_thread);
    moveToThread(&m_thread);
}

TrajectoryManagerUpdater::~TrajectoryManagerUpdater()
{
    qCDebug(lcTrajectory) << "~TrajectoryManagerUpdater()";
    // A timer is stopped in the thread it runs in; without the cleanup that brings it home, that
    // is the updater's own thread, which must still be running for it.
    if (m_thread.isRunning() && m_timer->thread() == &m_thread && QThread::currentThread() != &m_thread)
        QMetaObject::invokeMethod(m_timer, &QTimer::stop, Qt::BlockingQueuedConnection);
    // quit ends the thread's event loop and wait blocks until the thread is done, so the timer is
    // deleted only when no timeout can arrive any more.
    m_thread.quit();
    m_thread.wait();
    delete m_timer;
}

void TrajectoryManagerUpdater::start_SLOT(TrajectoryManager *manager)
{
    m_manager = manager;
    // Starting a timer that already runs restarts it, so a second start_SIG exchanges the manager
    // and begins a new interval of 100 ms.
    m_timer->start(100);
}

void TrajectoryManagerUpdater::update()
{
    if (m_manager)
        m_manager->tpUpdate();
}

void TrajectoryManagerUpdater::cleanup_SLOT()
{
    // The stop has to come before the move: a timer is stopped from the thread it lives in, and
    // after the move that is no longer this one.
    if (m_timer->isActive())
        m_timer->stop();
    // An object can be pushed to another thread only from its own, which is why this runs as a
    // slot of the updater. Without an application object both stay here, and the destructor stops
    // the timer through the running thread.
    if (QCoreApplication::instance()) {
        m_timer->moveToThread(QCoreApplication::instance()->thread());
        moveToThread(QCoreApplication::instance()->thread());
    }
    qCDebug(lcTrajectory) << Q_FUNC_INFO << "TrajectoryManagerUpdater - thread changed to main thread";
}

// ---- manager

TrajectoryManager::TrajectoryManager(Params *params, bool tester, SegmentList *pathSegments, SegmentList *mdiSegments,
                                     SegmentList *jogSegments, TrajPointsQueue &queue, QList<int> *lineToSegment,
                                     QList<Vector3> *preview, QObject *parent)
    : QObject(parent), m_pointsQueue(queue), m_pathSegments(pathSegments), m_jogSegments(jogSegments),
      m_lineToSegment(lineToSegment)
{
    m_debugData = ObjectsDebugger::createDebugData(QStringLiteral("TrajectoryManager"), ObjectDebugTrajectoryManager);
    debugLog(QStringLiteral("TrajectoryManager::TrajectoryManager"), QString(), QString());
    m_mdiSegments.store(mdiSegments);
    // A tester's manager asks for no raised priority, since its planner feeds no controller.
    m_updater = new TrajectoryManagerUpdater(!tester);
    m_planner = new TrajectoryPlanner(params, tester, queue, preview);

    connect(m_planner, &TrajectoryPlanner::segBuildErr_SIG, this, &TrajectoryManager::segBuildErr_SIG);
    // Errors of a run are noted at once, in whichever thread reports them.
    connect(
            m_planner, &TrajectoryPlanner::segBuildErr_SIG, this, [this](const QString &) { m_runError.store(true); },
            Qt::DirectConnection);
    connect(m_planner, &TrajectoryPlanner::rotAxisChanged_SIG, this, &TrajectoryManager::rotAxisChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::rotZPointChanged_SIG, this, &TrajectoryManager::rotZPointChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::minUpRotSegAngleChanged_SIG, this,
            &TrajectoryManager::minUpRotSegAngleChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::minPolyAngleChanged_SIG, this, &TrajectoryManager::minPolyAngleChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::mtspChanged_SIG, this, &TrajectoryManager::mtspChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::safeZPointChanged_SIG, this, &TrajectoryManager::safeZPointChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::parsFillChanged_SIG, this, &TrajectoryManager::parsFillChanged_SIG);
    connect(m_planner, &TrajectoryPlanner::froForG0Changed_SIG, this, &TrajectoryManager::froForG0Changed_SIG);
    connect(m_planner, &TrajectoryPlanner::trajpointsPut_SIG, this, &TrajectoryManager::trajpointsPut_SIG);
    // Progress moves the positions on the tick thread itself, so that the next tick sees every
    // report of the run before it decides.
    connect(m_planner, &TrajectoryPlanner::segmentStarted_SIG, this,
            qOverload<int>(&TrajectoryManager::segmentStarted_SLOT), Qt::DirectConnection);
    connect(m_planner, &TrajectoryPlanner::segmentFinished_SIG, this, &TrajectoryManager::segmentFinished_SLOT,
            Qt::DirectConnection);
    // Dwells are started and ended by signal because the tick runs in the updater's thread, while
    // m_dwellTimer has to be started and stopped in the thread it belongs to.
    connect(this, &TrajectoryManager::startDwell_SIG, this, &TrajectoryManager::startDwell_SLOT);
    connect(this, &TrajectoryManager::finishDwell_SIG, this, &TrajectoryManager::dwellFinished_SLOT);
    connect(&m_dwellTimer, &QTimer::timeout, this, &TrajectoryManager::dwellFinished_SLOT);
    connect(this, &TrajectoryManager::cleanup_SIG, m_updater, &TrajectoryManagerUpdater::cleanup_SLOT);
    connect(this, &TrajectoryManager::cleanup_SIG, m_planner, &TrajectoryPlanner::cleanup_SIG);
    m_configName = QStringLiteral("trajectoryManager");
    // One timeout per start: when a dwell still has time left at the timeout, dwellFinished_SLOT
    // starts the timer again itself.
    m_dwellTimer.setSingleShot(true);
    m_dwellTimer.setTimerType(Qt::PreciseTimer);
}

TrajectoryManager::~TrajectoryManager()
{
    debugLog(QStringLiteral("TrajectoryManager::~TrajectoryManager"), QString(), QString());
    if (m_debugData)
        m_debugData->deactivate();
    qCDebug(lcTrajectory) << "~TrajectoryManager()";
    // The planner's destructor waits for a running run; the updater's ends its thread.
    delete m_updater;
    m_updater = nullptr;
    // The planner goes after the updater: with the updater's thread ended no timer tick is left
    // that could still use it. In the other order a tick could run into a destroyed planner.
    delete m_planner;
    m_planner = nullptr;
}

void TrajectoryManager::debugLog(const QString &method, const QString &indicator, const QString &info) const
{
    if (m_debugData && ObjectsDebugger::isOn())
        m_debugData->log(method, indicator, info);
}

void TrajectoryManager::setDebugParent(const QString &name, qint64 id, const QString &method)
{
    if (m_debugData)
        m_debugData->setParent(name, id, method);
}

void TrajectoryManager::start()
{
    Q_EMIT m_updater->start_SIG(this);
}

// Null until a tick has found an engine, and null again once the engine is stopped, so callers
// have to check the result before they use it.
Params *TrajectoryManager::getParams()
{
    TrajectoryEngine *engine = m_engine.load();
    return engine ? engine->getParams() : nullptr;
}

// Asks the engine anew at each call, unlike m_currentUpdateEngineData, which holds what the tick
// saw at its beginning. Without an engine the answer is EStop, so code that waits for a certain
// operation gives up rather than starting something.
EngineState TrajectoryManager::getEngineState()
{
    TrajectoryEngine *engine = m_engine.load();
    return engine ? engine->getState() : EStop;
}

// Divides the segments between the two ways a tick can handle them: true leads to motionHandOver
// and the planner, false to nonMotion. A type that is missing here lands in nonMotion, where one
// without a case of its own stops the program or, in MDI, is passed over.
bool TrajectoryManager::isMotionType(int type)
{
    switch (type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_ARC_FEED:
    case TP_G32_THREAD:
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
    case TP_G81_CYCLE:
    case TP_G82_CYCLE:
    case TP_G83_CYCLE:
    case TP_RET_HOME:
        return true;
    default:
        return false;
    }
}

QString TrajectoryManager::errorText(const QString &what, const PathSegment &s)
{
    return what + QStringLiteral("\nin line ") + QString::number(s.getLine());
}

// Evaluates the word at position k, counted from 0, with the current parameters. A missing word or
// a value that is not finite throws a text instead of giving a default, so nonMotion reports the
// segment's line and no parameter is written from it.
double TrajectoryManager::wordValue(const PathSegment &s, int k)
{
    const QList<CodeAndExpression> words = s.getWords();
    if (k < 0 || k >= words.size())
        throw QStringLiteral("Missing word");
    const double v = words.at(k).evaluated(getParams()).value();
    if (!std::isfinite(v))
        throw QStringLiteral("Value is not a number");
    return v;
}

// ---- tick

void TrajectoryManager::tpUpdate()
{
    // The stop is looked at before everything else, so that it is acknowledged even while a dwell
    // runs, an MDI end is awaited or no engine is there. Each tick acknowledges it again as long
    // as the flag is set.
    if (m_stopRequested.load()) {
        m_homingStarted.clear();
        // A dwell a tick began just as the stop came ends with the stop, like one the stop found.
        endDwellForStop();
        // The stopped operation's end is not reported: nothing waits for its report any more.
        m_runEndAwaited = false;
        m_runEndWait.invalidate();
        Q_EMIT managerIsStopped_SIG();
        return;
    }
    // Set by mdiSegmentsFinished until the engine has answered. Without this return the next tick
    // would find the MDI list still at its end and report the end a second time.
    if (m_waitForMdiFinished.load())
        return;
    // An owner engine, where one is set, goes before the installed one. The choice is made anew in
    // each tick, so a newly installed engine is taken up here.
    TrajectoryEngine *owner = m_ownerEngine.load();
    m_engine.store(owner ? owner : trajectoryEngine());
    if (!m_engine.load())
        return;
    // The connections are made in each tick because the engine may be another one by now;
    // UniqueConnection keeps the repetition from adding further deliveries.
    if (QObject *source = m_engine.load()->signalSource()) {
        connect(source, SIGNAL(stateChanged_SIG(EngineState)), this, SLOT(engineStateChanged_SLOT(EngineState)),
                Qt::UniqueConnection);
        // Direct, so that the generation counter rises in the thread that changes the state, at
        // the moment it does. Delivered through a queue, the news could come after runStart had
        // already accepted an outdated end position.
        connect(source, SIGNAL(stateChanged_SIG(EngineState)), this, SLOT(engineStateForStart_SLOT(EngineState)),
                Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    }
    // The dwell check stands after the connections, so that the engine's state changes can reach a
    // dwell even if they were first connected in this tick.
    if (m_dwellRunning.load())
        return;
    updateCurrentUpdateEngineData();
    m_tickHold.pass();
    // A homing that was broken off leaves axes on this list. If they stayed, the next homing would
    // take them for started and wait for requests that no axis is working on.
    if (m_currentUpdateEngineData.engineState != Homing)
        m_homingStarted.clear();
    switch (m_currentUpdateEngineData.engineState) {
    case Homing:
        homingStep();
        break;
    case Trajectory:
        programStep();
        break;
    case JOG:
        jogStep();
        break;
    case MDI:
        mdiStep();
        break;
    default:
        break;
    }
}

void TrajectoryManager::updateCurrentUpdateEngineData()
{
    const EngineState old = m_currentUpdateEngineData.engineState;
    m_currentUpdateEngineData = m_engine.load()->getUpdateEngineData();
    // stop reads this copy to choose how to stop, because it does not run inside the tick and must
    // not touch m_currentUpdateEngineData.
    m_tickEngineState.store(m_currentUpdateEngineData.engineState);
    if (m_currentUpdateEngineData.engineState != old)
        debugLog(QStringLiteral("TrajectoryManager::updateCurrentUpdateEngineData"),
                 QStringLiteral("exec engine state changed"),
                 QStringLiteral("old: ") + engineStateName(old) + QStringLiteral(", new: ")
                         + engineStateName(m_currentUpdateEngineData.engineState));
    // A flag seen once means the engine has taken the remembered macro or probe request.
    if (m_issuedValid.load()
        && (m_issuedProbe ? m_currentUpdateEngineData.probingActive : m_currentUpdateEngineData.macroExecution))
        forgetIssued();
}

// Homes the axes in groups of equal home order, lowest order first. A tick waits while any axis is
// busy, starts one group, or asks for Idle when no request is left. If axis 2 has order 1 and axes
// 0 and 1 have order 2, axis 2 is started alone, and axes 0 and 1 follow together once its request
// is gone.
void TrajectoryManager::homingStep()
{
    const int axes = m_engine.load()->getAxesCount();
    for (int i = 0; i < axes; ++i) {
        if (m_engine.load()->isAxisBusy(i))
            return;
    }
    // An axis whose homing has ended keeps its home request until the engine has heard of the
    // end and the device model has taken the cleared request, each in its own thread: a tick in
    // between would find the axis idle and still requested, and home it again. So an axis this
    // homing has started counts as busy until its request is gone.
    for (auto it = m_homingStarted.begin(); it != m_homingStarted.end();) {
        if (m_engine.load()->isAxisHomeRequested(*it))
            return;
        it = m_homingStarted.erase(it);
    }
    QList<QPair<int, int>> requested;
    for (int i = 0; i < axes; ++i) {
        if (m_engine.load()->isAxisHomeRequested(i))
            requested.append(qMakePair(m_engine.load()->getAxisHomeOrder(i), i));
    }
    if (requested.isEmpty()) {
        m_engine.load()->requestState(Idle);
        return;
    }
    // Pairs compare by home order first and by axis number second, so the first entry carries the
    // lowest order still requested, and the loop below can break at the first entry with another
    // one.
    std::sort(requested.begin(), requested.end());
    TrajectoryDevice *device = m_engine.load()->getDeviceDelegat();
    const int order = requested.first().first;
    for (const auto &r : qAsConst(requested)) {
        if (r.first != order)
            break;
        if (device)
            device->startHomingAxis(r.second);
        m_homingStarted.append(r.second);
    }
}

// Takes one look at the program position. Motion hands the planner the list from that position on,
// so a single tick may cover several segments, while a non-motion segment is handled one per tick.
void TrajectoryManager::programStep()
{
    // The program rests at its macro segment while the script runs. In the time before this flag
    // rises, alreadyIssued keeps nonMotion from requesting the macro twice.
    if (m_currentUpdateEngineData.macroExecution)
        return;
    const int sn = m_curPathSn.load();
    // A position equal to the list's size means the end: with 10 segments, 0 to 9 are handled and
    // 10 reports the program as finished.
    if (!m_pathSegments || sn >= m_pathSegments->size()) {
        sleepInEventLoop(50);
        // The end waits for the report of the last point; the next tick looks again.
        if (!runEndReported())
            return;
        debugLog(QStringLiteral("TrajectoryManager::tpUpdate"), QStringLiteral("pathSegmentsFinished_SIG"),
                 QStringLiteral("cur path sn: %1, path seg size: %2")
                         .arg(m_curPathSn.load())
                         .arg(m_pathSegments ? m_pathSegments->size() : 0));
        m_engine.load()->pathSegmentsFinished(ActSource(ActSourceType::trajectoryManager, 0));
        return;
    }
    // A negative position counts as the first segment, so -1 is handled like 0.
    const QSharedPointer<PathSegment> s = m_pathSegments->at(std::max(0, sn));
    if (!s)
        return;
    if (isMotionType(s->getType()))
        motionHandOver(m_pathSegments, std::max(0, sn), false);
    else
        nonMotion(s, false);
}

// Does for the MDI list what programStep does for the program, with a position of its own. At the
// list's end mdiSegmentsFinished holds back further ticks until the engine has taken the report.
void TrajectoryManager::mdiStep()
{
    SegmentList *list = m_mdiSegments.load();
    if (!list || m_currentUpdateEngineData.macroExecution)
        return;
    if (m_curMdiSn.load() >= list->size()) {
        sleepInEventLoop(50);
        if (!runEndReported())
            return;
        mdiSegmentsFinished();
        return;
    }
    const int sn = std::max(0, m_curMdiSn.load());
    const QSharedPointer<PathSegment> s = list->at(sn);
    debugLog(QStringLiteral("TrajectoryManager::tpUpdate"), QStringLiteral("exec mdi seg"),
             QStringLiteral("cur mdi sn: %1, mdi seg size: %2, seg type: %3")
                     .arg(sn)
                     .arg(list->size())
                     .arg(s ? s->typeName() : QString()));
    if (!s)
        return;
    if (isMotionType(s->getType()))
        motionHandOver(list, sn, true);
    else
        nonMotion(s, true);
}

void TrajectoryManager::motionHandOver(SegmentList *list, int sn, bool mdi)
{
    // exchange reads and clears the flag in one step, so one error is reported once, and an error
    // that another thread notes right after it is kept for the next check.
    if (m_runError.exchange(false)) {
        // The last run ended on an error; starting the same segment again would only repeat it.
        tickError(QStringLiteral("Trajectory stopped after a segment error"));
        return;
    }
    m_planner->setSegmentSource(list);
    // The regulator is renewed before the run, so that the run begins with the override or the
    // hold that the engine asks for now, not with the value an earlier run ended on.
    writeCurrentSpeedRegulator();
    // The state is asked live because the tick's own snapshot may be older than an E-stop.
    if (getEngineState() == EStop) {
        Q_EMIT pathExecuteWithEstop_SIG();
        return;
    }
    const QString typeName = list->at(sn) ? list->at(sn)->typeName() : QString();
    debugLog(QStringLiteral("TrajectoryManager::tpUpdate"),
             mdi ? QStringLiteral("mdi pathExecute") : QStringLiteral("path pathExecute"),
             (mdi ? QStringLiteral("cur mdi sn: %1, mdi seg size: %2, seg type: %3")
                  : QStringLiteral("cur path sn: %1, path seg size: %2, seg type: %3"))
                     .arg(sn)
                     .arg(list->size())
                     .arg(typeName));
    // A missing start has two meanings. With a text in refusal it is an error that stops the
    // operation; with an empty one a stop or a change of state ended the wait, and only an E-stop
    // is announced for that.
    QString refusal;
    const std::optional<Vector6> start = runStart(&refusal);
    if (!start) {
        if (!refusal.isEmpty())
            tickError(refusal);
        else if (getEngineState() == EStop)
            Q_EMIT pathExecuteWithEstop_SIG();
        return;
    }
    // The run is not limited to this one segment, and line signals are held back for MDI, whose
    // segments do not belong to the program's lines.
    executePath(sn, *start, false, mdi, TestNone);
    debugLog(QStringLiteral("TrajectoryManager::tpUpdate"),
             mdi ? QStringLiteral("after mdi pathExecute") : QStringLiteral("after path pathExecute"),
             (mdi ? QStringLiteral("cur mdi sn: %1, mdi seg size: %2")
                  : QStringLiteral("cur path sn: %1, path seg size: %2"))
                     .arg(mdi ? m_curMdiSn.load() : m_curPathSn.load())
                     .arg(list->size()));
    Q_EMIT trajpointsPut_SIG(TrajPointReports{TrajPointReport{0, 0.0}});
    // The planner's errors set this flag directly during pathExecute, so it can be consumed here
    // and the operation stopped in this very tick.
    if (m_runError.exchange(false))
        tickError(QStringLiteral("Trajectory stopped after a segment error"));
}

Vector6 TrajectoryManager::executePath(int sn, const Vector6 &start, bool singleSegment, bool noLineSignal,
                                       TestType testType)
{
    // A stop may have come after the tick looked for one. Returning the start unchanged tells the
    // caller that nothing has moved.
    if (m_stopRequested.load())
        return start;
    m_runStartHold.pass();
    const Vector6 end = m_planner->pathExecute(sn, start, singleSegment, noLineSignal, getEngineState() == JOG,
                                               testType, getParams());
    // A test run leaves the record of the last commanded end alone, since it does not send the
    // axes there and the next real run must not start from it.
    if (testType == TestNone) {
        m_runEndHold.pass();
        recordRunEnd(end);
    }
    sleepInEventLoop(m_settleDelay);
    return end;
}

// The recorded end of the last run counts only while the generation is still the one that run
// began with. If the record carries 4 and an E-stop has raised the counter to 5, the axes may
// stand elsewhere, and the next run starts from a report.
bool TrajectoryManager::lastCommandedValid() const
{
    return m_lastCommandedSet && m_lastCommandedGeneration == m_reportStartGeneration.load();
}

// Compares the axes one by one with the end of the last run and allows a difference of up to
// kReportedPositionStep, because a report is not as fine as the commanded value. Disabled axes are
// left out, so that one which does not follow commands cannot hold up the others.
bool TrajectoryManager::atLastCommanded(TrajectoryDevice *device, const Vector6 &reported) const
{
    for (int i = 0; i < 6; ++i) {
        if (device && !device->getAxisEnable(i))
            continue;
        // Not a number on either side fails the comparison.
        if (!(std::fabs(m_lastCommanded.value(i) - reported.value(i)) <= kReportedPositionStep))
            return false;
    }
    return true;
}

void TrajectoryManager::recordRunEnd(const Vector6 &end)
{
    m_lastCommanded = end;
    m_lastCommandedSet = true;
    // The generation seen when this run's start was settled: an E-stop, homing, handwheel or
    // probe since then leaves the record invalid, whenever the news of it came.
    m_lastCommandedGeneration = m_runGeneration;
    m_runEndAwaited = true;
    // The clock is only made invalid here; runEndReported starts it at its first look, so the time
    // spent before that look does not count against the limit.
    m_runEndWait.invalidate();
}

// Settles the position the next run begins at. The exact end of the last run is preferred as soon
// as a report shows the axes there; otherwise a report received after this call is used, under the
// conditions below. When a stop or a change of state ends the wait, the result is empty and
// refusal stays as it was; when no usable position is found, refusal holds the reason.
std::optional<Vector6> TrajectoryManager::runStart(QString *refusal)
{
    // Taken before the wait, so that an E-stop, homing, handwheel or probe that comes during the
    // wait or the run leaves the record of this run's end invalid.
    m_runGeneration = m_reportStartGeneration.load();
    TrajectoryEngine *engine = m_engine.load();
    TrajectoryDevice *device = engine ? engine->getDeviceDelegat() : nullptr;
    if (!device) {
        *refusal = tr("The move was not started: there is no controller to report the axes' position");
        return std::nullopt;
    }
    // Only enabled axes need a finite value; a disabled axis that reports none does not block the
    // move.
    const auto usable = [device](const Vector6 &p) {
        for (int i = 0; i < 6; ++i) {
            if (device->getAxisEnable(i) && !std::isfinite(p.value(i)))
                return false;
        }
        return true;
    };
    // Separates old reports from new ones: a report received before this moment may show a place
    // the axes have left since.
    const qint64 asked = positionReportClockNs();
    QElapsedTimer waited;
    waited.start();
    PositionReport r;
    // The operation this tick works for. The loop compares the live state with it, so a start that
    // was asked for in one operation does not go through in another.
    const EngineState operation = m_currentUpdateEngineData.engineState;
    for (;;) {
        // A stop, an E-stop, or the end of the operation meanwhile: nothing starts.
        if (m_stopRequested.load() || getEngineState() != operation)
            return std::nullopt;
        // Read again at every look: an E-stop, homing, handwheel or probe may come meanwhile.
        const bool commanded = lastCommandedValid();
        r = device->getPositionReport();
        // An older report will do here, because it only has to confirm the recorded end. A
        // sequence of 0 means that no report has been taken yet and the position holds nothing but
        // its initial value.
        if (commanded && r.sequence > 0 && atLastCommanded(device, r.position)) {
            m_runEndAwaited = false;
            // The recorded value is returned and not the reported one, so the coarser steps of the
            // reports do not add up over many runs, and the new run joins the last one exactly.
            return m_lastCommanded;
        }
        // A report the link received after the start asked for it: where the controller stands now.
        if (r.sequence > 0 && r.receivedNs >= asked) {
            if (!usable(r.position)) {
                *refusal = tr("The move was not started: the controller reports a position that is not a number");
                return std::nullopt;
            }
            // Without a valid record the first fresh report decides. With one, the axes may still
            // be on their way to the recorded end, so a different position is accepted only once
            // it stands still; taken earlier, it would be a point in the middle of the motion.
            if (!commanded || standsStill(r)) {
                debugLog(QStringLiteral("TrajectoryManager::runStart"),
                         QStringLiteral("start at the reported position"),
                         QStringLiteral("waited %1 ms, %2")
                                 .arg(waited.elapsed())
                                 .arg(commanded ? QStringLiteral("standing still") : QStringLiteral("at once")));
                m_runEndAwaited = false;
                return r.position;
            }
        }
        // The limit is tested after the report has been looked at, so even a wait that is already
        // over has used the newest report.
        if (waited.elapsed() >= kReportWaitMs)
            break;
        sleepInEventLoop(kReportPollMs);
    }
    // Tells the two failures apart: either no report was received since the start was asked for,
    // or reports did come but fitted neither the recorded end nor a standstill.
    const bool noReport = r.sequence == 0 || r.receivedNs < asked;
    *refusal = noReport ? tr("The move was not started: no position report has come from the controller for %1 s")
                                  .arg(kReportWaitMs / 1000)
                        : tr("The move was not started: the controller's reported position neither reached the "
                             "point where the last move ended nor stood still within %1 s")
                                  .arg(kReportWaitMs / 1000);
    qCWarning(lcTrajectory).noquote() << "TrajectoryManager:" << *refusal;
    return std::nullopt;
}

// Asks for both a number of equal reports in a row and a span of time between the first and the
// last of them. The number alone could be met by a burst of reports received together, the time
// alone by two reports far apart. The factor turns milliseconds into the reports' nanoseconds: 5
// ms are 5000000 ns.
bool TrajectoryManager::standsStill(const PositionReport &r)
{
    return r.unchangedReports >= kReportStillCount
           && r.receivedNs - r.unchangedSinceNs >= qint64(kReportStillMs) * 1000000;
}

// Says whether the operation may be reported as ended. It does not wait itself: it answers false,
// and the caller asks again, from the next tick or, for a jog step, in a loop. After kReportWaitMs
// it answers true with a warning, so a report that stays away delays the end but does not prevent
// it.
bool TrajectoryManager::runEndReported()
{
    if (!m_runEndAwaited)
        return true;
    TrajectoryEngine *engine = m_engine.load();
    TrajectoryDevice *device = engine ? engine->getDeviceDelegat() : nullptr;
    // The first look starts the clock and notes the same moment in the reports' time, so that a
    // standstill below counts only if its newest report came after that look.
    if (!m_runEndWait.isValid()) {
        m_runEndWait.start();
        m_runEndWaitNs = positionReportClockNs();
    }
    // After an E-stop, homing, handwheel or probe the axes are not held at the run's end.
    bool reached = !device || !lastCommandedValid();
    if (!reached) {
        const PositionReport r = device->getPositionReport();
        // At the end; or fresh reports show the axes standing still elsewhere (something else
        // moved them, a macro's controller-run move): nothing brings the report to the end then.
        reached = r.sequence > 0
                  && (atLastCommanded(device, r.position) || (r.receivedNs >= m_runEndWaitNs && standsStill(r)));
    }
    if (!reached) {
        if (m_runEndWait.elapsed() < kReportWaitMs)
            return false;
        const QString text = tr("The controller's position report has not reached the end of the motion within %1 s")
                                     .arg(kReportWaitMs / 1000);
        qCWarning(lcTrajectory).noquote() << "TrajectoryManager:" << text;
        if (engine)
            engine->warning(text);
    }
    // Clearing the flag makes further calls answer true at once, so the warning comes once per run
    // end.
    m_runEndAwaited = false;
    m_runEndWait.invalidate();
    return true;
}

void TrajectoryManager::jogStep()
{
    // One run per step asked for: until the engine has taken this step's Idle, ticks find it in
    // JOG still (on a busy computer for many ticks), and a step run again would move the axis by
    // the step once more.
    const int asked = m_jogStepsAsked.load(std::memory_order_acquire);
    if (asked == m_jogStepsRun)
        return;
    // Noted before the run, so that a step asked for during it leaves the two counters different
    // and a later tick serves it. With 3 asked and 2 run, this tick runs a step and notes 3; the
    // following ticks find 3 and 3 and return.
    m_jogStepsRun = asked;
    m_planner->setSegmentSource(m_jogSegments);
    writeCurrentSpeedRegulator();
    if (getEngineState() == EStop) {
        Q_EMIT pathExecuteWithEstop_SIG();
        return;
    }
    Params *params = getParams();
    QString refusal;
    const std::optional<Vector6> start = runStart(&refusal);
    // A stop may have come between runStart's last look and this line, so it is checked once more
    // before the planner moves anything.
    if (start && !m_stopRequested.load()) {
        m_runStartHold.pass();
        // A jog run begins at the first segment of its list each time, since jog steps keep no
        // position of their own.
        const Vector6 end = m_planner->pathExecute(0, *start, false, true, getEngineState() == JOG, TestNone, params);
        m_runEndHold.pass();
        recordRunEnd(end);
        sleepInEventLoop(m_settleDelay);
        // A jog step ends within its tick: the next tick would run the jog list again.
        while (!runEndReported() && !m_stopRequested.load() && getEngineState() == JOG)
            sleepInEventLoop(kReportPollMs);
    } else if (!refusal.isEmpty()) {
        tickError(refusal);
    }
    Q_EMIT trajpointsPut_SIG(TrajPointReports{TrajPointReport{0, 0.0}});
    // Idle is asked for after a refused start too, so that a step which could not begin does not
    // leave the engine in JOG.
    m_engine.load()->requestState(Idle);
    sleepInEventLoop(5);
}

// Reports an error found by the tick and has the engine stop the operation. Without the stop the
// position would still point at the same segment, and the next tick would meet the same error.
// m_runError is not touched: it follows the planner's own signal.
void TrajectoryManager::tickError(const QString &text)
{
    qCWarning(lcTrajectory) << "TrajectoryManager:" << text;
    Q_EMIT segBuildErr_SIG(text);
    if (m_engine.load())
        m_engine.load()->stopAct(StopActSource(ActSource(ActSourceType::trajectoryManager, 0),
                                               ActSource(ActSourceType::none, 0), ActStopReason::segmentBuildError));
}

// A macro or probe segment stays current until its end is reported, so several ticks may come
// across it. The list is compared as well as the number, because segment 0 of the program and
// segment 0 of an MDI list are different requests.
bool TrajectoryManager::alreadyIssued(const SegmentList *list, int sn) const
{
    return m_issuedValid.load() && m_issuedList == list && m_issuedSn == sn;
}

void TrajectoryManager::rememberIssued(const SegmentList *list, int sn)
{
    m_issuedList = list;
    m_issuedSn = sn;
    // The flag is set last, and forgetIssued clears it first, so that the list and the number
    // belong together for as long as it is set.
    m_issuedValid.store(true);
}

// Drops the note of the last macro or probe request. This has to happen whenever the position is
// moved from outside or the segment ends; otherwise the same macro, reached again after a rewind,
// would count as requested already and would not run.
void TrajectoryManager::forgetIssued()
{
    m_issuedValid.store(false);
    m_issuedList = nullptr;
    m_issuedSn = -1;
}

// Carries out one segment the planner does not run. Parameter changes take effect and move the
// position on within this call, while a dwell, a probe or a macro is only started here and the
// position moves on when its end is reported. A text thrown on the way comes back in error and
// stops the operation through tickError, with the segment's line added.
void TrajectoryManager::nonMotion(const QSharedPointer<PathSegment> &sp, bool mdi)
{
    // The list's segment is read, never built in place: the feeder may still copy it.
    PathSegment s(*sp);
    const int type = s.getType();
    const int commNr = s.getCommNr();
    SegmentList *list = mdi ? m_mdiSegments.load() : m_pathSegments;
    const int sn = mdi ? m_curMdiSn.load() : m_curPathSn.load();
    Params *params = getParams();
    const Vector6 ref = params ? params->getRefPosition() : Vector6();
    const Vector6 unset;
    const QString info = (mdi ? QStringLiteral("cur mdi sn: %1, mdi seg size: %2, seg type: %3")
                              : QStringLiteral("cur path sn: %1, path seg size: %2, seg type: %3"))
                                 .arg(sn)
                                 .arg(list ? list->size() : 0)
                                 .arg(s.typeName());
    // Puts a parameter change between its progress reports. In a program, segment 7 is reported as
    // started, the action runs, and its finish makes 8 the current one; in MDI the counter goes up
    // by one. If the action throws, the finish is skipped and the position stays at the segment
    // that failed.
    const auto rule = [&](const std::function<void()> &action, bool buildFirst = false) {
        if (!mdi) {
            if (buildFirst)
                s.build(ref, params);
            segmentStarted_SLOT(commNr, false);
            action();
            segmentFinished_SLOT(commNr, false);
        } else {
            if (buildFirst)
                s.build(ref, params);
            action();
            mdiMacroSegmentFinished_SLOT();
        }
    };
    // The store can be missing once the engine is stopped. The throw replaces a null access by an
    // error for this segment, so each case that uses params calls this first.
    const auto needParams = [&] {
        if (!params)
            throw QStringLiteral("No parameter store");
    };

    QString error;
    const bool ok = caught(
            [&] {
                switch (type) {
                case TP_DWELL: {
                    s.build(unset, params);
                    double t = s.getDwellTime();
                    // Zero is accepted: such a dwell is begun like the others, and its timer ends
                    // it without a wait.
                    if (!std::isfinite(t) || t < 0.0)
                        throw QStringLiteral("Invalid dwell time");
                    // The record has to be complete before the signal goes out, because
                    // startDwell_SLOT reads the remaining time from it and not from its argument.
                    // MDI passes 0 as the number, since the end of an MDI dwell raises the MDI
                    // counter and does not look at it.
                    beginDwell(mdi ? 0 : commNr, mdi, t);
                    Q_EMIT startDwell_SIG(t);
                    break;
                }
                case TP_PROBE: {
                    // Ticks go on while the probe moves. The flag covers the time the probing act
                    // is active, and the remembered request covers the time before the engine
                    // raises it.
                    if (m_currentUpdateEngineData.probingActive || alreadyIssued(list, sn))
                        return;
                    debugLog(QStringLiteral("TrajectoryManager::tpUpdate"),
                             mdi ? QStringLiteral("mdi probe") : QStringLiteral("path probe"), info);
                    if (!mdi)
                        segmentStarted_SLOT(commNr, false);
                    needParams();
                    s.build(ref, params);
                    if (TrajectoryDevice *device = m_engine.load()->getDeviceDelegat())
                        device->setProbingVelocity(PathSegment::nativeFeed(params->getFeedrate(), params) / 60.0);
                    m_engine.load()->setProbingParams(s.getEndPos(), s.getProbeKind());
                    m_issuedProbe = true;
                    // The probe stops wherever it touches: the next run starts from the report.
                    m_reportStartGeneration.fetch_add(1);
                    // Remembered before the engine is asked to start. In the other order a quick
                    // finish could forget the request first, and the late note would then stand
                    // for a segment that is already over.
                    rememberIssued(list, sn);
                    m_engine.load()->startAct(ActId(ActType::probing, 0), s.getActSource());
                    break;
                }
                case TP_MACRO: {
                    if (alreadyIssued(list, sn))
                        return;
                    const double v = wordValue(s, 0);
                    // The number names a script file: only a whole number in range is taken.
                    if (!(v >= 0.0 && v <= kMaxMacroNumber))
                        throw QStringLiteral("Invalid macro number %1").arg(v);
                    // Rounding absorbs the small error of an evaluated expression: 99.9999999
                    // gives 100, where a plain cast would give 99.
                    const int macro = static_cast<int>(std::floor(v + 0.5));
                    debugLog(QStringLiteral("TrajectoryManager::tpUpdate"),
                             mdi ? QStringLiteral("mdi macro") : QStringLiteral("path macro"), info);
                    if (!mdi)
                        segmentStarted_SLOT(commNr, false);
                    // Tells updateCurrentUpdateEngineData which flag shows that the engine has
                    // taken the request: macroExecution after this, probingActive after a probe.
                    m_issuedProbe = false;
                    rememberIssued(list, sn);
                    m_engine.load()->executeMacro(macro, s.getActSource());
                    break;
                }
                case TP_SPINDLE:
                    needParams();
                    rule([&] { params->setSpindleSpeed(wordValue(s, 0)); });
                    break;
                case TP_UNITS_CHANGE:
                    needParams();
                    rule([&] { params->setParam(4006, wordValue(s, 0)); });
                    break;
                case TP_TOOL_SELECT:
                    needParams();
                    rule([&] { params->setParam(6000, wordValue(s, 0)); });
                    break;
                case TP_TOOL_OFFSET:
                    needParams();
                    s.build(unset, params);
                    rule([&] { params->setParam(6003, s.getToolOffsetNr()); });
                    break;
                case TP_REWIND:
                    // In a program no finish is reported here, because that would set the position
                    // to the segment behind this one, against the rewind just asked for. An MDI
                    // list has its own counter, which still has to move on.
                    m_engine.load()->rewindTrajectory();
                    sleepInEventLoop(300);
                    if (mdi)
                        mdiMacroSegmentFinished_SLOT();
                    break;
                case TP_BASE_OFFSET:
                    needParams();
                    s.build(unset, params);
                    rule([&] { params->setOffsetBase(s.getOffsetBaseNr(), s.getOffsetBase()); });
                    break;
                case TP_BASE_OFFSET_NR:
                    needParams();
                    s.build(unset, params);
                    rule([&] { params->setWorkOffsetNr(s.getOffsetBaseNr()); });
                    break;
                case TP_FEEDRATE:
                    needParams();
                    rule([&] { params->setFeedrate(wordValue(s, 0)); });
                    break;
                case TP_PRECISION:
                    needParams();
                    // The value is the segment's second word, so a segment with a single word ends
                    // in the "Missing word" error.
                    rule([&] { params->setPrecision(wordValue(s, 1)); });
                    break;
                case TP_PLANE_CHANGE:
                    needParams();
                    rule([&] { params->setPlane(static_cast<Plane>(GCodeConv::planeFromDouble(wordValue(s, 0)))); });
                    break;
                case TP_CCR:
                    needParams();
                    rule([&] { params->setCannedCycleReturnMode(GCodeConv::returnModeFromDouble(wordValue(s, 0))); });
                    break;
                case TP_ABS_INC:
                    needParams();
                    rule([&] { params->setParam(4003, wordValue(s, 0)); });
                    break;
                case TP_HASH: {
                    needParams();
                    s.build(unset, params);
                    const IOSynch e = s.getIOSynch();
                    // A refused number is only logged. The action returns normally, so the segment
                    // counts as finished and the program goes on with the parameter unchanged.
                    rule([&] {
                        // Numbers outside the store (negative ones too) are refused by it.
                        if (!params->setParam(e.getParamNumber(), e.getValue()))
                            qCWarning(lcTrajectory)
                                    << "TrajectoryManager: parameter" << e.getParamNumber() << "not set";
                    });
                    break;
                }
                case TP_G80_CANCEL_CYCLE:
                    needParams();
                    rule([&] { params->setMotionMode(G_80); });
                    break;
                case TP_G92_OFFSET:
                    needParams();
                    // Built first, because the action reads the mode and the offset from the
                    // segment, and these are worked out from the reference position and the
                    // parameters.
                    rule(
                            [&] {
                                params->setG92Active(s.getG92Mode() != 0);
                                params->setG92Offset(s.getG92Offset());
                            },
                            true);
                    break;
                case TP_G68_ROTATE:
                    needParams();
                    rule(
                            [&] {
                                params->setG68Active(true);
                                params->setG68Center(s.getCenter());
                                params->setG68Plane(static_cast<Plane>(s.getPlane()));
                                params->setG68Angle(s.getG68Angle());
                            },
                            true);
                    break;
                case TP_G69_ROTATE_OFF:
                    needParams();
                    rule([&] { params->setG68Active(false); });
                    break;
                default:
                    qCDebug(lcTrajectory).noquote() << QStringLiteral("### Non motion segment: %1").arg(s.typeName());
                    // In a program an unknown type stops the operation, so that no part of the
                    // program is left out unnoticed. In MDI the segment is passed over and the
                    // next one follows.
                    if (!mdi)
                        m_engine.load()->stopAct(StopActSource(ActSource(ActSourceType::trajectoryManager, 0),
                                                               ActSource(ActSourceType::none, 0),
                                                               ActStopReason::unknownSegmentType));
                    else
                        mdiMacroSegmentFinished_SLOT();
                    break;
                }
            },
            &error);
    if (!ok)
        tickError(errorText(error, s));
}

void TrajectoryManager::mdiSegmentsFinished()
{
    SegmentList *list = m_mdiSegments.load();
    debugLog(QStringLiteral("TrajectoryManager::mdiSegmentsFinished"), QStringLiteral("mdiSegmentsFinished_SIG"),
             QStringLiteral("cur mdi sn: %1, mdi seg size: %2").arg(m_curMdiSn.load()).arg(list ? list->size() : 0));
    // The connection and the wait flag both come before the report. The engine may answer at once,
    // and an answer that arrived ahead of the flag would be lost and leave the ticks waiting.
    if (QObject *source = m_engine.load()->signalSource())
        connect(source, SIGNAL(mdiFinished_SIG(int, EngineError::Code)), this, SLOT(engineMdiFinished_SLOT()),
                Qt::UniqueConnection);
    m_waitForMdiFinished.store(true);
    m_engine.load()->mdiSegmentsFinished(static_cast<EngineError::Code>(0));
}

void TrajectoryManager::engineMdiFinished_SLOT()
{
    debugLog(QStringLiteral("TrajectoryManager::mdiSegmentsFinished"), QStringLiteral("engine handled mdi finished"),
             QString());
    m_waitForMdiFinished.store(false);
}

// ---- progress

void TrajectoryManager::segmentStarted_SLOT(int sn)
{
    segmentStarted_SLOT(sn, false);
}

// Makes sn the program position, or the segment after it when next is set, and announces the
// result. With sn 7 and next set, the position ends at 8 and 8 is announced as started.
void TrajectoryManager::segmentStarted_SLOT(int sn, bool next)
{
    m_hasBeenRewound.store(false);
    debugLog(QStringLiteral("TrajectoryManager::segmentStarted_SLOT"), QStringLiteral("set"),
             QStringLiteral("cur path sn: %1, started sn: %2, next: %3")
                     .arg(m_curPathSn.load())
                     .arg(sn)
                     .arg(configBoolText(next)));
    m_curPathSn.store(sn);
    if (next) {
        debugLog(QStringLiteral("TrajectoryManager::segmentStarted_SLOT"), QStringLiteral("increment"),
                 QStringLiteral("cur path sn: %1, started sn: %1, next: true").arg(sn));
        m_curPathSn.store(sn + 1);
        sn = sn + 1;
    }
    Q_EMIT segmentStarted_SIG(sn);
}

// The end of segment n makes n + 1 the current one. MDI just sets its counter, whereas a program
// goes through segmentStarted_SLOT and announces the new position. After the last of 10 segments,
// number 9, that is 10, which programStep takes for the end. A negative number changes nothing.
void TrajectoryManager::segmentFinished_SLOT(int sn, bool mdi)
{
    debugLog(QStringLiteral("TrajectoryManager::segmentFinished_SLOT"), QStringLiteral("start"),
             QStringLiteral("segNr: %1, mdi: %2").arg(sn).arg(configBoolText(mdi)));
    if (sn < 0)
        return;
    if (mdi) {
        debugLog(QStringLiteral("TrajectoryManager::segmentFinished_SLOT"), QStringLiteral("set next"),
                 QStringLiteral("cur mdi sn: %1, finished sn: %2").arg(m_curMdiSn.load()).arg(sn));
        m_curMdiSn.store(sn + 1);
    } else {
        segmentStarted_SLOT(sn, true);
    }
}

void TrajectoryManager::mdiMacroSegmentFinished_SLOT()
{
    debugLog(QStringLiteral("TrajectoryManager::mdiMacroSegmentFinished_SLOT"), QStringLiteral("increment"),
             QStringLiteral("cur mdi sn: %1").arg(m_curMdiSn.load()));
    forgetIssued();
    // Moves on by one without knowing which segment ended, so it must be called once per finished
    // segment; a second call would skip the next one.
    m_curMdiSn.fetch_add(1);
}

void TrajectoryManager::pathMacroSegmentFinished_SLOT()
{
    debugLog(QStringLiteral("TrajectoryManager::pathMacroSegmentFinished_SLOT"), QStringLiteral("start"),
             QStringLiteral("_hasBeenRewound: ") + configBoolText(m_hasBeenRewound.load()));
    forgetIssued();
    // If the program was rewound while the macro ran, the position already stands at the
    // beginning, and stepping on from there would leave out the first segment. The mark is used up
    // here, so the next macro's end counts normally.
    if (m_hasBeenRewound.load()) {
        m_hasBeenRewound.store(false);
        return;
    }
    if (!m_pathSegments || m_pathSegments->isEmpty())
        return;
    // Held within the list, so that a position at the end still names a segment: with 10 segments,
    // 10 becomes 9 and -1 becomes 0.
    const int sn = std::min(std::max(0, m_curPathSn.load()), m_pathSegments->size() - 1);
    const QSharedPointer<PathSegment> s = m_pathSegments->at(sn);
    if (s)
        segmentStarted_SLOT(s->getCommNr(), true);
}

void TrajectoryManager::setGCodeLineNr(int line)
{
    debugLog(QStringLiteral("TrajectoryManager::setGCodeLineNr"), QStringLiteral("start"),
             QStringLiteral("cur path sn: %1").arg(m_curPathSn.load()));
    forgetIssued();
    // The line map gives for each program line the segment to go on from, and the next tick takes
    // it up. With a negative line or without a map the position stays where it is.
    if (line < 0 || !m_lineToSegment)
        return;
    if (line > m_lineToSegment->size() - 1) {
        // Past the last line: the end of the program, whatever the line map's length.
        const int end = m_pathSegments ? m_pathSegments->size() : m_lineToSegment->size();
        debugLog(QStringLiteral("TrajectoryManager::setGCodeLineNr"), QStringLiteral("set fin"),
                 QStringLiteral("cur path sn: %1, new sn: %2").arg(m_curPathSn.load()).arg(end));
        m_curPathSn.store(end);
        return;
    }
    const int sn = m_lineToSegment->at(line);
    debugLog(QStringLiteral("TrajectoryManager::setGCodeLineNr"), QStringLiteral("set line"),
             QStringLiteral("cur path sn: %1, new sn: %2").arg(m_curPathSn.load()).arg(sn));
    m_curPathSn.store(sn);
}

void TrajectoryManager::setMdiSegments(int sn, SegmentList *list)
{
    debugLog(QStringLiteral("TrajectoryManager::setMdiSegments"), QStringLiteral("set mdi sn"),
             QStringLiteral("cur mdi sn: %1, new sn: %2").arg(m_curMdiSn.load()).arg(sn));
    // A new list may come with the same address and segment number as the old one. Kept, the old
    // note would make its first macro or probe look as if it had been requested already.
    forgetIssued();
    m_mdiSegments.store(list);
    m_curMdiSn.store(sn);
}

void TrajectoryManager::resetStopState()
{
    // Has to be called after a stop before anything can run again; until then the ticks do no more
    // than acknowledge the stop, and executePath returns its start.
    m_stopRequested.store(false);
}

void TrajectoryManager::rewind()
{
    forgetIssued();
    // The mark is set after this call, because segmentStarted_SLOT clears it.
    segmentStarted_SLOT(0, false);
    m_hasBeenRewound.store(true);
}

void TrajectoryManager::stopProgramFeeder()
{
    // A run that is over (stopped, an E-stop) may leave its feeder in the middle of a fill.
    if (m_planner && m_planner->section())
        m_planner->section()->stopReader();
}

// ---- dwell

void TrajectoryManager::beginDwell(int sn, bool mdi, double seconds)
{
    // Parts of a millisecond are cut off, so 0.0019 s gives 1 ms. The timer takes an int, which is
    // why longer times are held at its largest value, a little under 25 days.
    const double ms = std::trunc(seconds * 1000.0);
    QMutexLocker lock(&m_dwellMutex);
    m_dwell.active = true;
    m_dwell.mdi = mdi;
    m_dwell.sn = sn;
    // Keeps the operation the dwell was begun in; engineStateChanged_SLOT compares it with the
    // live state to tell whether that operation has been left.
    m_dwell.state = m_currentUpdateEngineData.engineState;
    m_dwell.beganNs = positionReportClockNs();
    m_dwell.ms = std::isfinite(ms) && ms > 0.0
                         ? static_cast<qint64>(std::min(ms, static_cast<double>(std::numeric_limits<int>::max())))
                         : 0;
    m_dwellRunning.store(true);
}

// The caller holds m_dwellMutex. What is left is rounded up to whole milliseconds, so that the
// timer does not end before the dwell: 1.2 ms gives 2. Once the time is over the result is 0.
qint64 TrajectoryManager::dwellLeftMsLocked() const
{
    const qint64 leftNs = m_dwell.beganNs + m_dwell.ms * 1000000 - positionReportClockNs();
    return leftNs > 0 ? (leftNs + 999999) / 1000000 : 0;
}

// Expects a copy of the record, taken by the caller that cleared its active mark under the lock.
// Only one caller can do that for a given dwell, so the timer, a stop and a state change cannot
// each move the position on. With finished false the position stays at the dwell's segment.
void TrajectoryManager::endDwell(const Dwell &d, bool finished)
{
    if (finished) {
        if (d.mdi)
            mdiMacroSegmentFinished_SLOT();
        else
            segmentFinished_SLOT(d.sn, false);
    }
    // Last: the next tick reads the position only once the dwell's end has moved it.
    m_dwellRunning.store(false);
}

bool TrajectoryManager::endDwellForStop()
{
    Dwell d;
    {
        QMutexLocker lock(&m_dwellMutex);
        if (!m_dwell.active)
            return false;
        // Copying and clearing are one step under the lock. The progress signals go out after it
        // is released, so a receiver that comes back to the dwell does not block on the mutex.
        d = m_dwell;
        m_dwell.active = false;
    }
    endDwell(d, true);
    // Its timer stops in its own thread.
    Q_EMIT finishDwell_SIG();
    return true;
}

void TrajectoryManager::startDwell_SLOT(double)
{
    // The timer runs for what is left of the running dwell's time (the dwell's own record holds
    // the time the tick announced), counted from the moment the tick began it. A dwell that has
    // already ended (a stop) needs no timer.
    if (m_dwellTimer.isActive())
        m_dwellTimer.stop();
    QMutexLocker lock(&m_dwellMutex);
    if (!m_dwell.active)
        return;
    // A 500 ms dwell whose signal arrives 30 ms late gets a timer of 470 ms, so the delay between
    // the threads does not lengthen it.
    const qint64 left = dwellLeftMsLocked();
    lock.unlock();
    m_dwellTimer.start(static_cast<int>(left));
}

// Raises the generation for the states in which the axes can end up elsewhere than at the last
// run's end, which makes lastCommandedValid refuse that end. It runs in whichever thread emits the
// signal, so it touches nothing but the atomic counter.
void TrajectoryManager::engineStateForStart_SLOT(EngineState state)
{
    if (state == EStop || state == Homing || state == MPG)
        m_reportStartGeneration.fetch_add(1);
}

void TrajectoryManager::engineStateChanged_SLOT(EngineState)
{
    // The engine has left the operation the dwell belongs to: the dwell counts as finished when
    // the engine now runs a program or MDI, and is dropped otherwise. The notice comes queued and
    // may land after a tick has begun a dwell of the very operation the change started (the
    // run's own start): while the engine still runs that operation, the dwell goes on.
    const EngineState now = getEngineState();
    Dwell d;
    {
        QMutexLocker lock(&m_dwellMutex);
        if (!m_dwell.active || m_dwell.state == now)
            return;
        d = m_dwell;
        m_dwell.active = false;
    }
    // Stopped directly, because this slot is delivered in the manager's own thread.
    m_dwellTimer.stop();
    endDwell(d, now == MDI || now == Trajectory);
}

void TrajectoryManager::dwellFinished_SLOT()
{
    // The dwell timer's end, or a stop's request to stop the timer of the dwell it ended.
    Dwell d;
    {
        QMutexLocker lock(&m_dwellMutex);
        // The dwell was ended by another way, by a stop for example, and its position has been
        // dealt with there. Going on would move the position a second time.
        if (!m_dwell.active) {
            lock.unlock();
            m_dwellTimer.stop();
            return;
        }
        // A timer that ends before the dwell's whole time (started for an earlier dwell, or a
        // coarse early end) runs on for the rest.
        const qint64 left = dwellLeftMsLocked();
        if (left > 0) {
            lock.unlock();
            m_dwellTimer.start(static_cast<int>(left));
            return;
        }
        d = m_dwell;
        m_dwell.active = false;
    }
    m_dwellTimer.stop();
    // The state is read when the time is over: if the engine runs neither MDI nor a program by
    // then, the dwell is dropped and its segment stays current.
    const EngineState state = getEngineState();
    endDwell(d, state == MDI || state == Trajectory);
}

// ---- stop

bool TrajectoryManager::stop(const StopActSource &src)
{
    debugLog(QStringLiteral("TrajectoryManager::stop"), QStringLiteral("start"),
             QStringLiteral("stopSrc: ") + stopActSourceText(src) + QStringLiteral(", execEngState: ")
                     + engineStateName(m_tickEngineState.load()));
    // Forgotten, so that a program started again at the same macro or probe requests it anew.
    forgetIssued();
    m_stopRequested.store(true);
    // A dwell ends with the stop and its segment counts as done, here and now: whatever the
    // queued notices of the stop and of the state change do afterwards finds it ended.
    endDwellForStop();
    // Goes by the operation the last tick worked in. The engine's live state may have moved on
    // already, and the planner run or segment of the old operation would then be missed.
    switch (m_tickEngineState.load()) {
    case Trajectory:
        // A running planner means that motion is under way. Otherwise the current segment may be a
        // macro, a probe or a dwell, and stopSegment ends it in its own way.
        if (m_planner->isRunning())
            m_planner->requestStop();
        else if (m_pathSegments && m_curPathSn.load() >= 0 && m_curPathSn.load() < m_pathSegments->size())
            stopSegment(*m_pathSegments->at(m_curPathSn.load()), src);
        break;
    case JOG:
        if (m_planner->isRunning())
            m_planner->requestStop();
        break;
    case MDI: {
        SegmentList *list = m_mdiSegments.load();
        if (!list)
            return true;
        if (m_planner->isRunning())
            m_planner->requestStop();
        else if (m_curMdiSn.load() >= 0 && m_curMdiSn.load() < list->size())
            stopSegment(*list->at(m_curMdiSn.load()), src);
        break;
    }
    default:
        break;
    }
    QEventLoop loop;
    bool acknowledged = false;
    // An acknowledgement sent before this connection was made does no harm, since the following
    // ticks send further ones while the stop flag is set. The local loop keeps this thread's
    // events going during the wait.
    const QMetaObject::Connection c = connect(this, &TrajectoryManager::managerIsStopped_SIG, &loop, [&] {
        acknowledged = true;
        loop.quit();
    });
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    const EngineState stoppedState = m_tickEngineState.load();
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // A tick that had found no stop just before this one began may start a run only now,
        // and the run's start clears the planner's stop flag: that run is stopped too.
        if ((stoppedState == Trajectory || stoppedState == JOG || stoppedState == MDI) && m_planner->isRunning()
            && !m_planner->isStopRequested())
            m_planner->requestStop();
        if (waited.elapsed() >= kStopWaitMs)
            loop.quit();
    });
    // The limit is checked at these 20 ms steps, so the wait can last slightly longer than
    // kStopWaitMs.
    poll.start(20);
    loop.exec();
    // The lambda refers to local variables of this method, so its connection is cut before they
    // go.
    disconnect(c);
    if (!acknowledged)
        qCWarning(lcTrajectory) << "TrajectoryManager::stop: no tick acknowledged the stop within" << kStopWaitMs
                                << "ms";
    return acknowledged;
}

// Ends what nonMotion may have started and left running. Parameter segments need nothing here,
// since they finish within their own tick. Without an engine there is no one to ask and nothing is
// done.
void TrajectoryManager::stopSegment(const PathSegment &s, const StopActSource &src)
{
    if (!m_engine.load())
        return;
    switch (s.getType()) {
    case TP_PROBE:
        m_engine.load()->stopProbing();
        break;
    case TP_MACRO:
        m_engine.load()->stopAct(src);
        break;
    case TP_DWELL:
        endDwellForStop();
        break;
    default:
        break;
    }
}

void TrajectoryManager::setSpeedRegulator_SLOT(double factor)
{
    // Without the shared lock a tick could read 1.0, a pause could write 1e-12, and the tick could
    // then put 1.0 back over it, so that the axes would move during the pause.
    QMutexLocker lock(&m_regulatorMutex);
    m_planner->setSpeedRegulator_SLOT(factor);
}

void TrajectoryManager::writeCurrentSpeedRegulator()
{
    // Read and written under the lock the engine's writes take: a pause or a resume that the
    // engine writes meanwhile comes either before (and is read here) or after (and wins).
    QMutexLocker lock(&m_regulatorMutex);
    m_planner->setSpeedRegulator_SLOT(m_engine.load()->currentSpeedRegulator());
}

// ---- configuration and relays

ConfigList *TrajectoryManager::getConfig() const
{
    // The caller receives a newly allocated tree and has to delete it. The planner's node hangs
    // below one named m_configName, the name setConfig looks for.
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_planner->getConfig());
    return node;
}

void TrajectoryManager::setConfig(ConfigList *node)
{
    if (!node)
        return;
    // Expects the node above its own. If no child has the name, the planner keeps its present
    // settings.
    if (ConfigList *own = node->findChild(m_configName))
        m_planner->setConfig(own);
}

// This relay and those below go straight to the planner, without a lock or a thread change here,
// so the planner is touched in the caller's thread.
double TrajectoryManager::getMinPolyAngle() const
{
    return m_planner->getMinPolyAngle();
}

void TrajectoryManager::setMinPolyAngle(double value)
{
    m_planner->setMinPolyAngle(value);
}

double TrajectoryManager::getMinUpRotSegAngle() const
{
    return m_planner->getMinUpRotSegAngle();
}

void TrajectoryManager::setMinUpRotSegAngle(double value)
{
    m_planner->setMinUpRotSegAngle(value);
}

bool TrajectoryManager::isRotAxisEnabled() const
{
    return m_planner->isRotAxis();
}

void TrajectoryManager::enableRotAxis(bool on)
{
    m_planner->setRotAxis(on);
}

void TrajectoryManager::emitConfig()
{
    m_planner->emitConfig();
}

void TrajectoryManager::setFroForG0(bool on)
{
    m_planner->setFroForG0(on);
}

bool TrajectoryManager::isFroForG0() const
{
    return m_planner->isFroForG0();
}

void TrajectoryManager::setParsFill(double value)
{
    m_planner->setParsFill(value);
}

void TrajectoryManager::setRotZPoint(double value)
{
    m_planner->setRotZPoint(value);
}

double TrajectoryManager::getRotZPoint() const
{
    return m_planner->getRotZPoint();
}

void TrajectoryManager::setSafeZPoint(double value)
{
    m_planner->setSafeZPoint(value);
}

// The manager keeps no copy of the axis limits: the setters write them into the planner, and
// getMaxMotionValues asks the planner as well.
void TrajectoryManager::setAxisAccelLimit(int axis, double value)
{
    m_planner->setMaxAcceleration(axis, value);
}

void TrajectoryManager::setAxisJerkLimit(int axis, double value)
{
    m_planner->setMaxJerk(axis, value);
}

void TrajectoryManager::setAxisVelocityLimit(int axis, double value)
{
    m_planner->setMaxVelocity(axis, value);
}

MaxMotionValues TrajectoryManager::getMaxMotionValues() const
{
    return m_planner->getMaxMotionValues();
}
