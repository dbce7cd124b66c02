/*
 * Turns each free-places report of the link into one pass over the trajectory points: the queue
 * feeds m_pending, m_pending is handed to m_outgoing, and m_outgoing is checked, given its laser
 * power, recorded and passed to the device. The whole pass runs on the thread that delivers the
 * report, and only that pass changes the two lists. Other threads and the queued slots leave their
 * wishes in atomics (stop reset, connection end, engine, buffer size, laser countdown), which the
 * next pass acts on. Text dumps of the machine state and the last sent points are written beside
 * this on a pool thread.
 */
#include "trajectory/trajectorypointsmaker.h"

#include "base/threadpriority.h"
#include "config/datapaths.h"
#include "diagnostics/diagregistry.h"
#include "machine/axes.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/laserpowerbyte.h"
#include "trajectory/trajectorydevice.h"
#include "trajectory/trajectoryengine.h"
#include "trajectory/trajectorylog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtConcurrent>
#include <cmath>
#include <limits>

namespace {

// Differences such as n - q in addPoints can be negative, and a plain conversion would make them
// huge: with 20 points asked and 50 queued, -30 would become over four billion and stay as the
// maximum. Here it counts as 0.
unsigned int counterValue(int v)
{
    return static_cast<unsigned int>(qMax(0, v));
}

// The low byte of the truncated product, 0 for a value that is not a number.
int lowByteOf(double value)
{
    // The range test also keeps the cast below defined, since converting a double that does not
    // fit the integer type is undefined.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return 0;
    return static_cast<int>(static_cast<long long>(value)) & 0xFF;
}

// The manual output is a voltage of 0..10 V: a request beyond it is held at the nearer end,
// never wrapped into another power byte.
int manualLaserPower(double volts)
{
    if (!std::isfinite(volts))
        return 0;
    // Clamping comes before scaling, so the product ends at 250 and fits the byte: 3.3 V gives
    // 82.5 and is cut to 82, 12 V is held at 10 V and gives 250.
    return lowByteOf(std::clamp(volts, 0.0, 10.0) * 25.0);
}

// Scales the spindle speed by 2.5 into 0..250, cutting fractions: 40 gives 100, 41 gives 102, and
// from 100 upwards it stays at 250.
int cutPower(double spindleSpeed)
{
    const double p = spindleSpeed * 2.5;
    // NaN would pass through min and max unchanged and reach the cast. Plus infinity gives full
    // power; NaN and minus infinity fail the comparison and give 0.
    if (!std::isfinite(p))
        return p > 0.0 ? 250 : 0;
    return static_cast<int>(std::min(std::max(p, 0.0), 250.0));
}

// The store's reference position ref is where the controller was last reported: the device
// model has taken the controller's report of every axis on this connection, and the store holds
// the model's positions. Without a device there is nothing to wait for.
bool isReportedPosition(const Vector6 &ref, const TrajectoryDevice *device)
{
    if (!device)
        return true;
    if (!device->areAxesRefPositionsReported())
        return false;
    // The comparison is exact because the store is meant to hold copies of the model's values. One
    // axis that differs, or is NaN, makes the position count as not yet reported.
    for (int i = 0; i < 6; ++i) {
        if (ref.value(i) != device->getAxisRefPosition(i))
            return false;
    }
    return true;
}

AxesTrajPoint toAxesPoint(const QueuedTrajPoint &q)
{
    AxesTrajPoint p;
    for (int i = 0; i < 6; ++i) {
        p.pos[i] = q.pos.value(i);
        p.vel[i] = q.vel.value(i);
    }
    p.line = q.line;
    p.segType = q.segType;
    p.syncOutput = q.syncOutput;
    p.laserPower = q.laserPower;
    return p;
}

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

TrajectoryPointsMaker::TrajectoryPointsMaker(QObject *parent) : QObject(parent), m_debugger(500, 0.0005)
{
    // The signals let any thread ask for work on the maker's thread: the connection type is
    // settled at each emit by the thread this object lives in then, so the slots follow the object
    // through moveToThread.
    connect(this, &TrajectoryPointsMaker::sendLaserVoltPoint_SIG, this,
            &TrajectoryPointsMaker::sendLaserVoltPoint_SLOT);
    connect(this, &TrajectoryPointsMaker::setEngine_SIG, this, &TrajectoryPointsMaker::setEngine_SLOT);
    m_thread.setObjectName(QStringLiteral("TrajectoryPoinsMakerThread"));
    // It hands the link the points for each of the controller's free places: raised as the
    // point stream's producer, so that beside busy programs the buffer does not run dry.
    connect(
            &m_thread, &QThread::started, &m_thread,
            [] {
                // The raise acts on the calling thread, so it has to run inside the new one. The
                // direct connection ensures that, as started is emitted from the new thread while
                // the QThread object itself belongs to its creator.
                qCInfo(lcTrajectory) << "points maker thread priority raised:"
                                     << threadPriorityRaiseName(
                                                raiseCurrentThreadPriority(kPointStreamRealTimePriority));
            },
            Qt::DirectConnection);
    m_thread.start(QThread::HighestPriority);
    // Qt moves only an object without a parent, and only from the thread it lives in. This is the
    // last step, after the connections are made and the thread is started.
    moveToThread(&m_thread);
}

TrajectoryPointsMaker::~TrajectoryPointsMaker()
{
    // The thread must have ended before the list of files is walked, because makePtDbgFile_SLOT
    // changes that list on it.
    m_thread.quit();
    m_thread.wait();
    // A debug file still being written reads this object.
    for (QFuture<void> &f : m_dbgFiles)
        f.waitForFinished();
    qCDebug(lcTrajectory) << "~~TrajectoryPointsMaker";
}

bool TrajectoryPointsMaker::isLastPointThreading() const
{
    const int type = m_queue.getLastPut().segType;
    return type == TP_G32_THREAD || type == 15 || type == 16;
}

bool TrajectoryPointsMaker::isMotionAtRest(bool runGoesOn) const
{
    // One copy of the last point serves all six axes, so a put in the meantime cannot mix the
    // velocities of two points.
    const QueuedTrajPoint last = m_queue.getLastPut();
    bool still = true;
    for (int i = 0; i < 6; ++i) {
        // A velocity that is not a number is not rest either.
        if (!(std::fabs(last.vel.value(i)) <= 0.001))
            still = false;
    }
    // With a last velocity of 0.5 and no run going on, the answer is false at 49 ms and true at 50
    // ms. With a run going on it stays false until a point with every axis at 0.001 or less is
    // put.
    return still || (!runGoesOn && m_queue.msSinceLastPut() >= 50);
}

// Only leaves a request, because the lists belong to the link's thread. The latch therefore still
// reads as set until the next free-places report, which drops the old points, clears it and
// already feeds new ones.
void TrajectoryPointsMaker::resetSoftLimitStop()
{
    m_softLimitResetRequested.store(true);
}

// Deferred to the next report for the same reason as resetSoftLimitStop. It does not end a latched
// soft-limit stop.
void TrajectoryPointsMaker::connectionEnded()
{
    m_connectionEnded.store(true);
}

void TrajectoryPointsMaker::setEngine_SLOT()
{
    TrajectoryEngine *owner = m_ownerEngine.load();
    m_engine.store(owner ? owner : trajectoryEngine());
}

// The size must equal the free places of an empty controller buffer, since prefill and idle
// detection test for equality. A size of 0 would make a full buffer, with 0 places free, look
// wholly free.
void TrajectoryPointsMaker::zerbinBufferSizeChanged_SLOT(int size)
{
    if (size <= 0) {
        qCWarning(lcTrajectory) << "TrajectoryPointsMaker: buffer size" << size << "ignored";
        return;
    }
    m_bufferSize.store(size);
    qCDebug(lcTrajectory) << "Zerbin buffer size: " << size;
}

// Qt lets an object be pushed only from the thread it lives in, so this must run there as a queued
// slot. Afterwards the queued slots run on the application's thread.
void TrajectoryPointsMaker::cleanup_SLOT()
{
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcTrajectory) << "TrajectoryPointsMaker - thread changed to main thread";
}

// Arms the laser volt point. Six reports with nothing to send count it down to 0 and the seventh
// sends it; motion points sent in the meantime cancel it.
void TrajectoryPointsMaker::sendLaserVoltPoint_SLOT()
{
    m_laserVoltCountdown.store(6);
}

// Takes at most the number of points queued at entry, so a producer that keeps putting cannot hold
// the loop. Because it clears both lists, it may run only in the report's pass.
void TrajectoryPointsMaker::discardAll()
{
    QueuedTrajPoint dropped;
    for (int n = m_queue.count(); n > 0 && m_queue.take(dropped); --n) {
    }
    m_pending.clear();
    m_outgoing.clear();
}

// One pass for one report. Requests left by other threads come first, then points are taken and
// either held back or handed over, and sendPoints closes the pass in every case.
void TrajectoryPointsMaker::deviceTrajectoryBufferAvailable_SLOT(int freePlaces)
{
    diagTimerLap(QStringLiteral("HC:frBu->TPM:buAv"));
    diagTimerMark(QStringLiteral("TPM:trBuAv"));
    // Tested before the latch below, so the report that sees the request already carries new
    // points. The exchange consumes the request, and one arriving later is kept for the next
    // report.
    if (m_softLimitResetRequested.exchange(false)) {
        discardAll();
        m_softLimitStop.store(false);
    }
    if (m_connectionEnded.exchange(false)) {
        // The first report of a new connection: what was left of the old one's run is stale.
        discardAll();
        m_prefillRounds = 0;
    }
    m_freePlaces = freePlaces;
    const int bufferSize = m_bufferSize.load();
    if (m_softLimitStop.load()) {
        // Until the engine has stopped the motion, nothing more reaches the controller.
        discardAll();
        m_bufferIdle.store(freePlaces == bufferSize);
    } else {
        // Points already pending will need free places too, so only the rest is taken: 199 free
        // and 60 pending allow 139 more.
        addPoints(freePlaces - m_pending.size());
        bool handOver = true;
        if (freePlaces == bufferSize) {
            // A wholly free buffer means a motion is starting. With a size of 199, up to 189
            // pending points are held for at most three reports; the fourth sends them however few
            // they are, so a short motion is not stuck.
            if (m_pending.size() <= bufferSize - 10 && m_prefillRounds <= 2) {
                // Only reports with something waiting count, so idle time before a motion does not
                // use up its prefill rounds.
                if (!m_pending.isEmpty())
                    ++m_prefillRounds;
                m_bufferIdle.store(m_pending.isEmpty() && m_outgoing.isEmpty());
                handOver = false;
            }
        } else if (m_pending.size() < freePlaces && m_pending.size() < 45) {
            // The controller is already moving and this batch would be small, so the producer gets
            // one millisecond to add points before a single second take. The link's thread is
            // blocked for that time, hence no loop.
            QThread::msleep(1);
            addPoints(freePlaces - m_pending.size());
        }
        if (handOver) {
            // Appended, not assigned, because m_outgoing can still hold points from an earlier
            // pass, for instance while no engine was set.
            m_outgoing.append(m_pending);
            m_pending.clear();
            m_prefillRounds = 0;
            m_bufferIdle.store(freePlaces == bufferSize && m_outgoing.isEmpty());
        }
    }
    diagSetCounterMax(QStringLiteral("PTS:csAskPtMax"), counterValue(freePlaces));
    // Called even when points are held back: the link still gets its list, and an armed laser
    // countdown moves on.
    sendPoints();
    diagTimerLap(QStringLiteral("TPM:trBuAv"));
    diagTimerMark(QStringLiteral("TPM:exPt->HC:exPt"));
}

// Moves up to n points from the queue to m_pending, limited by what is queued, by the free places
// not yet spoken for and by the size of m_taken. Asking for 50 with 30 queued takes 30 and leaves
// the shortage to the counters.
void TrajectoryPointsMaker::addPoints(int n)
{
    if (n <= 0)
        return;
    const int q = m_queue.count();
    diagSetCounterMin(QStringLiteral("TPM:ptInPlanBuff"), counterValue(q));
    diagSetCounterMax(QStringLiteral("TPM:lackPtInBuff"), counterValue(n - q));
    diagSetCounterMax(QStringLiteral("TPM:askForPtsMax"), counterValue(n));
    // Room is checked before the take, so a point taken is never dropped.
    const int wanted = std::min(q, n);
    const int room = std::max(0, m_freePlaces - m_pending.size());
    const int taken = m_queue.take(m_taken.data(), std::min({wanted, room, static_cast<int>(m_taken.size())}));
    for (int i = 0; i < taken; ++i)
        m_pending.append(toAxesPoint(m_taken[static_cast<size_t>(i)]));
    if (wanted > room) {
        qCWarning(lcTrajectory) << "TrajectoryPointsMaker::addPoints"
                                << "too much points";
    }
}

// Closes the pass: a list with points goes through the limits and the laser mode, an empty one may
// receive a laser volt point. Until an engine is set it returns at once and handed-over points
// stay in m_outgoing.
void TrajectoryPointsMaker::sendPoints()
{
    TrajectoryEngine *engine = m_engine.load();
    if (!engine)
        return;
    diagTimerMark(QStringLiteral("TPM:exPt"));
    TrajectoryDevice *device = engine->getDeviceDelegat();
    Params *params = engine->getParams();
    diagTimerMark(QStringLiteral("TPM:chSL"));
    if (m_outgoing.isEmpty()) {
        laserVoltPointStep(params, device);
    } else {
        // Soft limits; a coordinate that is not a number is outside every limit.
        double minus[6];
        double plus[6];
        const bool allDisabled = device ? device->getDisableAllSoftLimits() : false;
        for (int i = 0; i < 6; ++i) {
            if (device && !allDisabled && device->getAxisPosLimitEnable(i)) {
                minus[i] = device->getAxisPosLimitMinus(i);
                plus[i] = device->getAxisPosLimitPlus(i);
            } else {
                // An unlimited axis gets a wide but finite range, so the test below still rejects
                // an infinite coordinate, which infinite limits would let through.
                minus[i] = -1e9;
                plus[i] = 1e9;
            }
        }
        for (const AxesTrajPoint &p : qAsConst(m_outgoing)) {
            for (int i = 0; i < 6; ++i) {
                const double x = p.pos[i];
                // Written as "inside, go on" so that NaN, which fails both comparisons, falls
                // through to the stop. The 0.0001 absorbs rounding: at a limit of 100, 100.00005
                // passes and 100.001 stops.
                if (x >= minus[i] - 0.0001 && x <= plus[i] + 0.0001)
                    continue;
                // Latched before the engine is called, so whatever the engine does in response
                // already finds the stop set.
                m_softLimitStop.store(true);
                engine->stopAct(StopActSource(ActSource(ActSourceType::trajectoryManager, 0),
                                              ActSource(ActSourceType::none, 0), ActStopReason::pointsOutsideLimits));
                engine->warning(
                        tr("Trajectory points outside soft limits for axis %1. Pos: %2, lim minus: %3, lim plus: %4")
                                .arg(QString::number(i), g6(x), g6(minus[i]), g6(plus[i])));
                // The whole batch goes, including points before the bad one that were within
                // limits. This has to follow the warning and be followed by a return, as p and the
                // loop refer into the list being cleared.
                discardAll();
                if (device)
                    device->executePoints(&m_outgoing);
                return;
            }
        }
        // Missing params select LASER_OFF, so the cases below may use params without a test.
        const LaserMode mode = params ? params->getLaserMode() : LASER_OFF;
        switch (mode) {
        case LASER_IMAGE: {
            const Vector6 offset = params->getWorkOffset();
            const bool held = engine->isMotionHeld();
            const bool running = engine->getState() == Trajectory;
            for (AxesTrajPoint &p : m_outgoing) {
                // Each point gets the voltage looked up at the point before it, and the member
                // carries the value across batches: of A, B and C, B gets A's voltage, C gets B's,
                // and the first point of the next batch gets C's. The lookup uses work
                // coordinates, so x 110 with offset 10 reads at 100.
                p.laserPower = imageLaserPowerByte(m_imageLaserVolts);
                if (p.segType == TP_STRAIGHT_FEED && !held && running)
                    m_imageLaserVolts
                            = engine->getLaserImageVoltage(p.pos[0] - offset.value(0), p.pos[1] - offset.value(1));
                else
                    m_imageLaserVolts = 0.0;
            }
            break;
        }
        case LASER_MANUAL: {
            const int power = manualLaserPower(params->getLaserManualOut());
            for (AxesTrajPoint &p : m_outgoing)
                p.laserPower = power;
            break;
        }
        case LASER_CUT:
            // In this mode the points keep the power they were queued with. The last one is
            // remembered so that laserVoltPointStep can compare it once the stream ends.
            m_lastLaserPower = m_outgoing.last().laserPower;
            break;
        default:
            break;
        }
        // Motion points carry the power themselves, so a waiting laser volt point is no longer
        // needed.
        m_laserVoltCountdown.store(-1);
    }
    diagTimerLap(QStringLiteral("TPM:chSL"));
    diagTimerMark(QStringLiteral("TPM:DbgPtSent"));
    if (!m_outgoing.isEmpty())
        recordSent(params);
    diagTimerLap(QStringLiteral("TPM:DbgPtSent"));
    diagSetCounterMin(QStringLiteral("TPM:sendPtMin"), counterValue(m_outgoing.size()));
    diagSetCounterMax(QStringLiteral("TPM:sendPtMax"), counterValue(m_outgoing.size()));
    // An empty list is passed on as well, since the link expects an answer to each report.
    if (device)
        device->executePoints(&m_outgoing);
    diagTimerLap(QStringLiteral("TPM:exPt"));
}

// Runs when a pass has no points to send. The countdown is the state: negative is unarmed,
// positive is waiting, and 0 is due, with the point sent as soon as the position is known.
void TrajectoryPointsMaker::laserVoltPointStep(Params *params, const TrajectoryDevice *device)
{
    const LaserMode mode = params ? params->getLaserMode() : LASER_OFF;
    const int countdown = m_laserVoltCountdown.load();
    if (countdown < 0) {
        // Checked once after a stream ends, as the remembered power is then forgotten. If the last
        // point had 100 and the spindle speed is now 60, cutPower gives 150 and a volt point is
        // armed.
        if (mode == LASER_CUT && m_lastLaserPower >= 0 && cutPower(params->getSpindleSpeed()) != m_lastLaserPower)
            m_laserVoltCountdown.store(6);
        m_lastLaserPower = -1;
        return;
    }
    if (countdown > 0) {
        m_laserVoltCountdown.store(countdown - 1);
        m_lastLaserPower = -1;
        return;
    }
    // The point stands where the store says the machine is. On a new connection the store has
    // no position of the controller's until the device model has taken the controller's first
    // report and the engine the model's (both threads may run late): the point would send the
    // axes to what the store held, the zeros of the connection's end, at once. It waits, armed,
    // for a later report.
    const Vector6 ref = params ? params->getRefPosition() : Vector6();
    if (params && !isReportedPosition(ref, device))
        return;
    int power = 0;
    if (mode == LASER_CUT)
        power = cutPower(params->getSpindleSpeed());
    else if (mode == LASER_MANUAL)
        power = manualLaserPower(params->getLaserManualOut());
    // Disarmed only once the point is certain to be built; the return above leaves the countdown
    // at 0, so the next empty report tries again.
    m_laserVoltCountdown.store(-1);
    m_lastLaserPower = -1;
    AxesTrajPoint p;
    for (int i = 0; i < 6; ++i)
        p.pos[i] = ref.value(i);
    p.line = 0;
    p.segType = TP_EMPTY;
    p.syncOutput = 255;
    p.laserPower = power;
    m_outgoing.append(p);
}

// Updates the extremes of what was sent. Row k holds maximum position, minimum position, maximum
// velocity and minimum velocity in that order, stored under DbgPtType k + 4.
void TrajectoryPointsMaker::recordSent(Params *params)
{
    double value[4][6];
    int types[4][6];
    int lines[4][6];
    bool marked[4][6] = {};
    for (int a = 0; a < 6; ++a) {
        for (int k = 0; k < 4; ++k) {
            // Starting from the stored values makes the extremes run on across batches: with a
            // stored maximum of 50, points at 40, 55 and 52 leave 55, with the segment type and
            // line of that point.
            value[k][a] = params ? params->getDbgPtValue(static_cast<DbgPtType>(k + 4), a) : 0.0;
            types[k][a] = 0;
            lines[k][a] = 0;
        }
    }
    for (const AxesTrajPoint &p : qAsConst(m_outgoing)) {
        for (int a = 0; a < 6; ++a) {
            const auto take = [&](int k, double v) {
                value[k][a] = v;
                types[k][a] = p.segType;
                lines[k][a] = p.line;
                marked[k][a] = true;
            };
            if (p.pos[a] > value[0][a])
                take(0, p.pos[a]);
            if (p.pos[a] < value[1][a])
                take(1, p.pos[a]);
            if (p.vel[a] > value[2][a])
                take(2, p.vel[a]);
            if (p.vel[a] < value[3][a])
                take(3, p.vel[a]);
        }
        m_debugger.add(p);
    }
    if (!params)
        return;
    for (int a = 0; a < 6; ++a) {
        for (int k = 0; k < 4; ++k) {
            // Only extremes beaten in this batch are written, because the others have no type and
            // line here and would overwrite the stored ones with 0.
            if (marked[k][a])
                params->setDbgPoint(static_cast<DbgPtType>(k + 4), a, value[k][a], types[k][a], lines[k][a]);
        }
    }
}

void TrajectoryPointsMaker::makePtDbgFile_SLOT(QString comment)
{
    checkFreeThreads(QStringLiteral("TrajectoryPointsMaker::makePtDbgFile_SLOT"), backgroundThreadPool());
    // Files written by now are let go; waiting on a finished one only takes its end in order.
    for (auto it = m_dbgFiles.begin(); it != m_dbgFiles.end();) {
        if (it->isFinished()) {
            it->waitForFinished();
            it = m_dbgFiles.erase(it);
        } else {
            ++it;
        }
    }
    // Lowered, on the pool of lowered work: a thread this raised one made in the global pool
    // would keep the real-time class for the pool's next task.
    m_dbgFiles.append(runLowered([this, comment] { makePtDbgFile(comment); }));
}

// Builds the dump on a pool thread while the machine may be moving. Values are read one after
// another, so the text is not a snapshot of a single moment.
QString TrajectoryPointsMaker::ptDbgText(const QString &comment) const
{
    TrajectoryEngine *engine = m_engine.load();
    if (!engine)
        return QString();
    Params *params = engine->getParams();
    TrajectoryDevice *device = engine->getDeviceDelegat();
    const QString nl = QStringLiteral("\r\n");
    const auto num = [](double v) {
        // Fifty digits go well beyond the 17 that tell any two doubles apart, so no small
        // difference is rounded away.
        return QString::number(v, 'g', 50);
    };
    const auto axisLines = [&](const std::function<double(int)> &value) {
        QString out;
        for (int i = 0; i < 6; ++i)
            out += axisIndexToName(i) + QStringLiteral(": ") + num(value(i)) + nl;
        return out;
    };
    const double big = std::numeric_limits<double>::max();
    // Also stands in for the test for a device: the limit reads below happen only after it has
    // returned true.
    const auto enabled = [&](int i) {
        return device && device->getAxisEnable(i);
    };
    const Vector6 ref = params ? params->getRefPosition() : Vector6();
    QString out;
    out += QStringLiteral("Comment: ") + comment + nl + nl;
    out += QStringLiteral("Machine state: ") + nl;
    out += QStringLiteral("engine state: ") + QString::number(static_cast<int>(engine->getState())) + nl;
    out += QStringLiteral("file: ") + engine->gCodeFilePath() + nl;
    out += QStringLiteral("gcode line nr: ") + QString::number(engine->getGCodeLineNr()) + nl;
    out += QStringLiteral("params ref pos: ") + nl + axisLines([&](int i) { return ref.value(i); });
    out += QStringLiteral("device ref pos: ") + nl
           + axisLines([&](int i) { return device ? device->getAxisRefPosition(i) : 0.0; });
    out += QStringLiteral("device ref vel: ") + nl
           + axisLines([&](int i) { return device ? device->getAxisRefVelocity(i) : 0.0; });
    Vector6 velLim;
    Vector6 accLim;
    Vector6 jerkLim;
    for (int i = 0; i < 6; ++i) {
        velLim.at(i) = enabled(i) ? device->getAxisVelocityLimit(i) : big;
        accLim.at(i) = enabled(i) ? device->getAxisAccelLimit(i) : big;
        jerkLim.at(i) = enabled(i) ? device->getAxisJerkLimit(i) : big;
    }
    out += QStringLiteral("vel lim: ") + nl + axisLines([&](int i) { return velLim.value(i); });
    out += QStringLiteral("acc lim: ") + nl + axisLines([&](int i) { return accLim.value(i); });
    out += QStringLiteral("jerk lim: ") + nl + axisLines([&](int i) { return jerkLim.value(i); });
    // Converts from per second to per minute: 10 becomes 600.
    out += QStringLiteral("current vel: ") + num(engine->getCurrentXYZVelocity() * 60.0) + QStringLiteral(" j/min ")
           + nl;
    out += QStringLiteral("fro: ") + QString::number(engine->getFro()) + QStringLiteral(" ") + nl;
    out += QStringLiteral("feedrate: ") + QString::number(params ? params->getFeedrate() : 0.0) + QStringLiteral(" ")
           + nl;
    // Read a second time, so a difference from the position at the top shows movement while the
    // text was being built.
    const Vector6 ref2 = params ? params->getRefPosition() : Vector6();
    out += QStringLiteral("ref pos: ") + nl + axisLines([&](int i) { return ref2.value(i); });
    out += nl + nl;
    // The order must match the values of DbgPtType, as the index is cast to it. The last four are
    // the ones recordSent writes.
    static const char *const titles[8] = {"Generated point max position",      "Generated point min position",
                                          "Generated point max velocity",      "Generated point min velocity",
                                          "Sent to zerbin point max position", "Sent to zerbin point min position",
                                          "Sent to zerbin point max velocity", "Sent to zerbin point min velocity"};
    for (int k = 0; k < 8; ++k) {
        out += QString::fromLatin1(titles[k]) + QStringLiteral(":") + nl + nl;
        for (int a = 0; a < 6; ++a) {
            const DbgPtType kind = static_cast<DbgPtType>(k);
            out += QStringLiteral("axis: ") + axisIndexToName(a) + nl;
            out += QStringLiteral("value: ") + num(params ? params->getDbgPtValue(kind, a) : 0.0) + nl;
            out += QStringLiteral("segment type: ")
                   + PathSegment::typeName(params ? params->getDbgPtSegType(kind, a) : 0) + nl;
            out += QStringLiteral("line nr: ") + QString::number(params ? params->getDbgPtLine(kind, a) : 0) + nl;
        }
        out += nl;
    }
    out += nl + nl;
    out += QStringLiteral("LAST ") + QString::number(m_debugger.size()) + QStringLiteral(" POINTS from the latest: ")
           + nl + nl;
    Vector6 posMinus;
    Vector6 posPlus;
    const bool allDisabled = device ? device->getDisableAllSoftLimits() : true;
    for (int i = 0; i < 6; ++i) {
        const bool limited = enabled(i) && !allDisabled && device->getAxisPosLimitEnable(i);
        // lowest() is the most negative double; min() would be the smallest positive one and put
        // nearly every position outside.
        posMinus.at(i) = limited ? device->getAxisPosLimitMinus(i) : std::numeric_limits<double>::lowest();
        posPlus.at(i) = limited ? device->getAxisPosLimitPlus(i) : big;
    }
    out += m_debugger.toText(posMinus, posPlus, velLim, accLim, jerkLim);
    return out;
}

void TrajectoryPointsMaker::makePtDbgFile(const QString &comment) const
{
    if (!m_engine.load())
        return;
    const QString path = dbgTxtFilePath(QStringLiteral("Dbg_Pt_"));
    if (path.isEmpty()) {
        qCWarning(lcTrajectory) << "Points dump:" << noProfileForDumps() + QStringLiteral(". Comment: ") + comment;
        return;
    }
    const QString dir = QFileInfo(dbgDir()).absolutePath();
    // Opened without the Text flag, so the explicit line ends of ptDbgText are written as they
    // are; with it, Windows would add a second carriage return.
    QFile file(path);
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The comment goes to the log, so the reason for the dump is kept even when no file can be
        // written.
        qCWarning(lcTrajectory) << "Can't open dbg file: " + path + ". Comment: " + comment;
        return;
    }
    QTextStream stream(&file);
    stream << ptDbgText(comment);
    stream.flush();
}
