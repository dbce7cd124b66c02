#include "trajectory/segqueue.h"
#include "trajectory/caughterror.h"

#include "base/threadpriority.h"
#include "diagnostics/diagregistry.h"
#include "interpreter/cannedcycles.h"
#include "params/params.h"
#include "segments/codeword.h"
#include "segments/expression.h"
#include "segments/pathoptymalizator.h"
#include "segments/pathsegment.h"
#include "trajectory/trajectorylog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Source types built into one entry from a copy of the source segment.
bool isBuiltType(int type)
{
    switch (type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
    case TP_ARC_FEED:
    case TP_SPINDLE:
    case TP_G32_THREAD:
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
    case TP_FEEDRATE:
    case TP_PRECISION:
    case TP_PLANE_CHANGE:
    case TP_CCR:
    case TP_HASH:
        return true;
    default:
        return false;
    }
}

// Source types expanded into the moves they stand for.
bool isExpandedType(int type)
{
    return type == TP_G81_CYCLE || type == TP_G82_CYCLE || type == TP_G83_CYCLE || type == TP_RET_HOME;
}

bool isMoveType(int type)
{
    return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_G32_THREAD;
}

void reportCounter(const char *name, int value)
{
    diagSetCounterMin(QString::fromLatin1(name), static_cast<unsigned int>(qMax(0, value)));
}

double wordValue(const PathSegment &s, int index, Params *params)
{
    const QList<CodeAndExpression> words = s.getWords();
    if (index < 0 || index >= words.size())
        throw QStringLiteral("Missing word");
    return words.at(index).evaluated(params).value();
}

double pointDistance6(const Vector6 &a, const Vector6 &b)
{
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double d = a.value(i) - b.value(i);
        sum += d * d;
    }
    return std::sqrt(sum);
}

} // namespace

SegQueue::SegQueue(Params *params, bool tester, QObject *parent)
    : QObjectConf(parent), m_thread(new QThread), m_fillTimer(new QTimer(this)), m_tester(tester), m_params(params),
      m_optimiser(new PathOptymalizator(params))
{
    m_paramsCopy = params ? new Params(*params) : new Params();
    m_paramsCopy->setParent(this);
    reportCounter("SQ:seg", 0);
    reportCounter("SQ:opt", 0);
    reportCounter("SQ:del", 0);
    reportCounter("SQ:toGet", 0);
    connect(this, &SegQueue::start_SIG, this, &SegQueue::start_SLOT);
    connect(this, &SegQueue::stop_SIG, this, &SegQueue::stop_SLOT);
    connect(this, &SegQueue::initCompletion_SIG, this, &SegQueue::initCompletion_SLOT);
    connect(m_fillTimer, &QTimer::timeout, this, qOverload<>(&SegQueue::fillAndOptymalize_SLOT));
    m_fillTimer->setSingleShot(true);
    setObjectName(QStringLiteral("SegQueue"));
    m_thread->setObjectName(QStringLiteral("SegQueue_thread"));
    // The thread object stays with its creator rather than as a child living in the thread it
    // runs; the queue deletes it after joining it.
    if (!tester) {
        // The run's feeder builds the segments ahead that the planner waits for: raised with the
        // point stream's other producers. A planner test's keeps its creator's priority.
        connect(
                m_thread, &QThread::started, m_thread,
                [] {
                    qCInfo(lcTrajectory) << "segment feeder thread priority raised:"
                                         << threadPriorityRaiseName(
                                                    raiseCurrentThreadPriority(kPointStreamRealTimePriority));
                },
                Qt::DirectConnection);
    }
    m_thread->start(tester ? QThread::LowPriority : QThread::NormalPriority);
    moveToThread(m_thread);
}

SegQueue::~SegQueue()
{
    qCDebug(lcTrajectory) << "~~segQueue";
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    delete m_optimiser;
}

void SegQueue::setSegmentSource(const QList<QSharedPointer<PathSegment>> *source)
{
    m_source.storeRelease(source);
}

const QList<QSharedPointer<PathSegment>> *SegQueue::getSegmentSource() const
{
    return m_source.loadAcquire();
}

int SegQueue::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending;
}

int SegQueue::limit() const
{
    QMutexLocker lock(&m_mutex);
    return m_limit;
}

int SegQueue::takenCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_taken.size();
}

int SegQueue::entryCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

int SegQueue::fittedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_fitted.size();
}

Vector6 SegQueue::position() const
{
    QMutexLocker lock(&m_mutex);
    return m_position;
}

void SegQueue::setParamsCopy_SLOT(Params *params)
{
    if (params)
        m_paramsCopy->copyValues(*params);
    Q_EMIT paramsSet_SIG();
}

void SegQueue::start_SLOT(Vector6 position, int segNr, int request, quint64 stops)
{
    const QMutexLocker fill(&m_fillLock);
    {
        QMutexLocker lock(&m_mutex);
        // A stop since the start was asked for: its caller has given the source up.
        if (stops != m_stops)
            return;
        m_limit = request + kLimitMargin;
        m_sourceIndex = segNr;
        m_entries.clear();
        m_fitted.clear();
        m_taken.clear();
        m_readIndex = 0;
        m_pending = 0;
        m_lastOptimised = -1;
        m_position = position;
        m_running.storeRelease(1);
    }
    reportCounter("SQ:seg", 0);
    reportCounter("SQ:opt", 0);
    reportCounter("SQ:del", 0);
    reportCounter("SQ:toGet", 0);
    m_startPending.storeRelease(1);
    // The fill clears the scheduled flag and answers the start itself; after the answer a
    // tester's reader may already be filling the queue in its own thread.
    fillAndOptymalize_SLOT(true);
}

void SegQueue::answerStart()
{
    if (m_startPending.loadAcquire() && (isFilled(100) || !isRunning())) {
        m_startPending.storeRelease(0);
        Q_EMIT started_SIG();
    }
}

void SegQueue::stop_SLOT()
{
    m_running.storeRelease(0);
}

void SegQueue::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_stops;
        m_running.storeRelease(0);
    }
    // The fill under way sees the stop at its next segment; waiting for its lock waits for its
    // end. The feeder's own thread cannot wait for itself (the lock is recursive for that).
    const QMutexLocker fill(&m_fillLock);
}

quint64 SegQueue::stopCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_stops;
}

void SegQueue::initCompletion_SLOT()
{
    if (isRunning() && !m_fillScheduled) {
        m_fillScheduled = true;
        m_fillTimer->start(0);
    }
}

void SegQueue::fillAndOptymalize_SLOT()
{
    fillAndOptymalize_SLOT(false);
}

void SegQueue::fillAndOptymalize_SLOT(bool first)
{
    const QMutexLocker fill(&m_fillLock);
    while (!isFilled(100) && isRunning()) {
        int limit = 0;
        {
            QMutexLocker lock(&m_mutex);
            limit = m_limit;
        }
        for (int n = 0; n < limit && isRunning(); ++n) {
            m_buildHold.pass();
            if (!isRunning())
                break;
            if (!buildNext(first)) {
                m_running.storeRelease(0);
                break;
            }
            QMutexLocker lock(&m_mutex);
            ++m_pending;
        }
        reportCounter("SQ:toGet", pendingCount());
        optimise(first);
        purge();
    }
    // Cleared before the start is answered: a tester's reader fills the queue itself from then on.
    m_fillScheduled = false;
    answerStart();
}

void SegQueue::optimise(bool first)
{
    int b = 0;
    {
        QMutexLocker lock(&m_mutex);
        b = m_readIndex;
    }
    // Only this thread changes the entries, so it reads them without the lock.
    while (b < m_entries.size()) {
        const QSharedPointer<PathSegment> &e = m_entries.at(b);
        const int n = std::max(0, e->getFitRemaining());
        if (b + n >= m_entries.size())
            break; // the run is not complete yet: the next batch takes it up
        const int cmd = e->getCommNr();
        if (cmd > m_lastOptimised) {
            bool fitted = false;
            if (n > 0) {
                int r = 0;
                QString error;
                const bool ok = caught(
                        [&] {
                            QMap<int, QSharedPointer<PathSegment>> found;
                            r = m_optimiser->buildFreeArc(m_entries, found, b, b + n);
                            QMutexLocker lock(&m_mutex);
                            for (auto it = found.constBegin(); it != found.constEnd(); ++it)
                                m_fitted.insert(it.key(), it.value());
                            m_pending -= r;
                        },
                        &error);
                if (!ok) {
                    qCWarning(lcTrajectory) << "SegQueue::optimise: no free arc for the run at" << cmd << error;
                    r = 0;
                }
                reportCounter("SQ:toGet", pendingCount());
                reportCounter("SQ:opt", fittedCount());
                fitted = r > 0;
            }
            if (!fitted && !first)
                fitted = cmd + n > m_lastOptimised;
            if (fitted) {
                m_lastOptimised = cmd + n;
                b += n;
            } else {
                m_lastOptimised = cmd;
            }
        }
        ++b;
        first = false;
    }
}

void SegQueue::purge()
{
    QMutexLocker lock(&m_mutex);
    m_readIndex = 0;
    while (!m_taken.isEmpty()) {
        const int i = m_taken.takeLast();
        if (i >= 0 && i < m_entries.size()) {
            m_fitted.remove(m_entries.at(i)->getCommNr());
            m_entries.removeAt(i);
        }
    }
    reportCounter("SQ:seg", m_entries.size());
    reportCounter("SQ:opt", m_fitted.size());
    reportCounter("SQ:del", m_taken.size());
}

bool SegQueue::hasSegment() const
{
    QMutexLocker lock(&m_mutex);
    return m_readIndex < m_entries.size();
}

bool SegQueue::isFilled(int percent) const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<double>(m_pending) > percent * 0.01 * static_cast<double>(m_limit);
}

PathSegment &SegQueue::takeSegment(PathSegment &out)
{
    int pending = 0;
    int taken = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_readIndex >= m_entries.size())
            return out;
        const QSharedPointer<PathSegment> &entry = m_entries.at(m_readIndex);
        const int cmd = entry->getCommNr();
        const auto fit = m_fitted.constFind(cmd);
        if (fit != m_fitted.constEnd()) {
            out = *fit.value();
            const int k = std::max(1, out.getSubsegmentsCount());
            for (int i = 0; i < k; ++i)
                m_taken.append(m_readIndex + i);
            m_readIndex += k;
        } else {
            out = *entry;
            m_taken.append(m_readIndex);
            ++m_readIndex;
        }
        --m_pending;
        pending = m_pending;
        taken = m_taken.size();
    }
    reportCounter("SQ:del", taken);
    reportCounter("SQ:toGet", pending);
    if (!isFilled(m_refillPercent)) {
        if (m_tester)
            fillAndOptymalize_SLOT(false);
        else
            Q_EMIT initCompletion_SIG();
    }
    return out;
}

void SegQueue::buildFailed(const QString &message)
{
    qCWarning(lcTrajectory) << "SegQueue: build error:" << message;
    Q_EMIT segBuildErr_SIG(message);
}

bool SegQueue::buildNext(bool first)
{
    const QList<QSharedPointer<PathSegment>> *source = getSegmentSource();
    if (!source || m_sourceIndex < 0 || m_sourceIndex >= source->size())
        return false;
    const QSharedPointer<PathSegment> s = source->at(m_sourceIndex);
    if (!s)
        return false;
    const int type = s->getType();
    const StartPointInfo info = s->getStartPointInfo();
    const Vector6 oldPos = position();
    const int oldCount = entryCount();
    bool result = false;

    if (isBuiltType(type)) {
        PathSegment seg(*s);
        seg.setSegStartPos(m_paramsCopy->getToolOffset());
        seg.setSegEndPos(m_paramsCopy->getToolWearOffset());
        if (info.getMakeAccess()) {
            QMutexLocker lock(&m_mutex);
            m_position = info.getStartPos();
        }
        const Vector6 start = position();
        QString error;
        bool built = caught([&] { seg.build(start, m_paramsCopy); }, &error);
        QString message;
        if (!built) {
            if (m_tester && first) {
                // The tester may start in the middle of a program: the segment's own start then
                // stands in for the machine position.
                QString error2;
                if (caught([&] { seg.build(seg.getAuxPos(), m_paramsCopy); }, &error2))
                    built = true;
                else
                    message = error2 + QStringLiteral("\nin line ") + QString::number(seg.getLine());
            } else {
                message = error + QStringLiteral("\nin line p ") + QString::number(seg.getLine());
            }
        }
        if (!built) {
            buildFailed(message);
            return false;
        }
        // The copy follows the modal words, so that later words are built with them in force.
        QString modalError;
        const bool modalOk = caught(
                [&] {
                    switch (type) {
                    case TP_SPINDLE:
                        m_paramsCopy->setSpindleSpeed(wordValue(seg, 0, m_paramsCopy));
                        break;
                    case TP_FEEDRATE:
                        m_paramsCopy->setFeedrate(wordValue(seg, 0, m_paramsCopy));
                        break;
                    case TP_PRECISION:
                        m_paramsCopy->setPrecision(wordValue(seg, 1, m_paramsCopy));
                        break;
                    case TP_PLANE_CHANGE:
                        m_paramsCopy->setPlane(
                                static_cast<Plane>(GCodeConv::planeFromDouble(wordValue(seg, 0, m_paramsCopy))));
                        break;
                    case TP_CCR:
                        m_paramsCopy->setCannedCycleReturnMode(
                                GCodeConv::returnModeFromDouble(wordValue(seg, 0, m_paramsCopy)));
                        break;
                    default:
                        break;
                    }
                },
                &modalError);
        if (!modalOk) {
            buildFailed(modalError + QStringLiteral("\nin line p ") + QString::number(seg.getLine()));
            return false;
        }
        appendSegment(seg, -1);
        ++m_sourceIndex;
        result = true;
    } else if (isExpandedType(type)) {
        if (info.getMakeAccess()) {
            QMutexLocker lock(&m_mutex);
            m_position = info.getStartPos();
        }
        const Vector6 start = position();
        PathSegmentList list;
        PathSegment carrier(TP_ZERO_LENGTH);
        QString error;
        const bool ok = caught(
                [&] {
                    list = expandCycleSegment(s, m_paramsCopy, start);
                    if (!list.isEmpty())
                        return;
                    carrier.setCommNr(s->getCommNr());
                    carrier.setLine(s->getLine());
                    carrier.setOrigLine(s->getOrigLine());
                    carrier.setStartPos(start);
                    carrier.setEndPos(start);
                    if (type == TP_RET_HOME) {
                        const double g = std::trunc(wordValue(*s, 0, m_paramsCopy));
                        carrier.setIOSynch(IOSynch::makeValue(IOS_MOTION_MODE, g, 0.0, s->getCommNr()));
                    } else {
                        const double code = type == TP_G81_CYCLE ? 81.0 : type == TP_G82_CYCLE ? 82.0 : 83.0;
                        carrier.setIOSynch(IOSynch::makeCannedCycle(
                                code, m_paramsCopy->getCannedCyclePos(), m_paramsCopy->getCannedCycleRPlane(),
                                m_paramsCopy->getCannedCycleInitPlane(), m_paramsCopy->getCannedCycleWaitTime(),
                                m_paramsCopy->getCannedCyclePeck(), 0.0, s->getCommNr()));
                    }
                },
                &error);
        if (!ok) {
            buildFailed(error + QStringLiteral("\nin line p ") + QString::number(s->getLine()));
            return false;
        }
        if (list.isEmpty()) {
            // An event carrier: position, feed and counter stay as they are.
            QMutexLocker lock(&m_mutex);
            m_entries.append(QSharedPointer<PathSegment>::create(carrier));
        } else {
            for (const QSharedPointer<PathSegment> &it : qAsConst(list)) {
                if (it)
                    appendSegment(*it, -1);
            }
        }
        ++m_sourceIndex;
        result = true;
    } else {
        return false;
    }

    if (info.getMakeAccess() && entryCount() > oldCount
        && !insertAccessMoves(info, oldCount, oldPos, info.getStartPos())) {
        // Without its access moves the resume segment would start from the wrong place: it and
        // what it brought are taken back and the feeder stops before it.
        QMutexLocker lock(&m_mutex);
        while (m_entries.size() > oldCount)
            m_entries.removeLast();
        m_position = oldPos;
        --m_sourceIndex;
        return false;
    }
    return result;
}

namespace {

// Where the path of a built move ends. An arc's centre is settled so that start and end lie on
// one circle, which leaves the end its path reaches a few 1e-6 from the programmed end: the next
// move starts where this one's path ends, or the points would step over the difference.
Vector6 pathEnd(const PathSegment &move)
{
    const Vector6 programmed = move.getEndPos();
    if (move.getType() != TP_ARC_FEED)
        return programmed;
    Vector6 end;
    try {
        end = move.Path6(move.getLen() * (1.0 - move.getStartCut()), 0);
    } catch (...) {
        return programmed;
    }
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(end.value(i)))
            return programmed;
    }
    return end;
}

} // namespace

void SegQueue::appendSegment(const PathSegment &segment, int index)
{
    int count = 0;
    {
        QMutexLocker lock(&m_mutex);
        count = m_entries.size();
    }
    if (index < 0 || index > count)
        index = count;
    const bool atEnd = index == count;
    const int type = segment.getType();
    QSharedPointer<PathSegment> entry;
    Vector6 newPosition;
    bool moves = false;
    if (isMoveType(type)) {
        if (segment.getLen() < 1e-8) {
            // A move without length only changes the motion mode.
            entry.reset(new PathSegment(TP_ZERO_LENGTH));
            entry->setStartPos(segment.getStartPos());
            entry->setMoveVector2(segment.getAuxPos());
            entry->setEndPos(segment.getEndPos());
            entry->setCommNr(segment.getCommNr());
            entry->setLine(segment.getLine());
            entry->setOrigLine(segment.getOrigLine());
            double mode = 1.0;
            if (type == TP_STRAIGHT_TRAVERSE)
                mode = 0.0;
            else if (type == TP_ARC_FEED)
                mode = segment.getArcDir() == -1 ? 2.0 : 3.0;
            else if (type == TP_G32_THREAD)
                mode = -1.0;
            entry->setIOSynch(IOSynch::makeValue(IOS_MOTION_MODE, mode, 0.0, segment.getCommNr()));
        } else {
            entry.reset(new PathSegment(segment));
            // F per minute: in degrees for a move of rotary axes alone (run in radians per
            // second), else a length in the program's units, run in native units per second as
            // the coordinates are.
            const double feedrate = m_paramsCopy->getFeedrate();
            entry->setFeed(entry->isPureRotaryMove(m_paramsCopy)
                                   ? feedrate / 3437.7467708
                                   : PathSegment::nativeFeed(feedrate, m_paramsCopy) / 60.0);
            entry->setExecValue(m_paramsCopy->getPrecision());
            if (atEnd) {
                moves = true;
                newPosition = pathEnd(*entry);
            }
        }
    } else {
        if (type == TP_HASH) {
            // Later words of the program must see the assigned value.
            const IOSynch event = segment.getIOSynch();
            m_paramsCopy->setParam(event.getParamNumber(), event.getValue());
        }
        entry.reset(new PathSegment(segment));
    }
    QMutexLocker lock(&m_mutex);
    m_entries.insert(index, entry);
    if (moves)
        m_position = newPosition;
    reportCounter("SQ:seg", m_entries.size());
}

bool SegQueue::insertAccessMoves(const StartPointInfo &info, int index, const Vector6 &from, const Vector6 &to)
{
    if (pointDistance6(to, from) < 1e-5)
        return true;
    // The positions are machine positions in native units; the words of a move in machine
    // coordinates are read in the program's units (as G53's are), so an inch program's access
    // moves carry them in inches.
    const double toProgramUnits = 1.0 / PathSegment::toNativeUnits(1.0, m_paramsCopy);
    const auto move = [&](const Vector6 &start, const QString &axes, const QList<double> &values, int at) {
        QList<CodeAndExpression> words;
        words.append(CodeAndExpression(CodeWord(QStringLiteral("G")), Expression(0.0)));
        for (int i = 0; i < axes.size(); ++i)
            words.append(CodeAndExpression(CodeWord(axes.mid(i, 1)), Expression(values.at(i) * toProgramUnits)));
        PathSegment seg(words, true, 1);
        seg.setMotionKind(1);
        seg.setCommNr(-1);
        seg.setLine(0);
        seg.setOrigLine(0);
        seg.build(start, m_paramsCopy);
        appendSegment(seg, at);
        return seg.getEndPos();
    };
    QString error;
    const bool ok = caught(
            [&] {
                const bool sameXY = std::fabs(to.value(0) - from.value(0)) < 1e-5
                                    && std::fabs(to.value(1) - from.value(1)) < 1e-5;
                if (info.getAccessMode() == AccessMode::Straight || sameXY) {
                    move(from, QStringLiteral("XYZ"), {to.value(0), to.value(1), to.value(2)}, index);
                    return;
                }
                // A safe height that is not a number cannot be climbed to: the higher end is safe.
                const double safeZ = std::isfinite(info.getSafeZPos()) ? info.getSafeZPos() : -HUGE_VAL;
                const double z = std::max(std::max(to.value(2), from.value(2)), safeZ);
                const Vector6 up = move(from, QStringLiteral("Z"), {z}, index);
                const Vector6 across = move(up, QStringLiteral("XY"), {to.value(0), to.value(1)}, index + 1);
                move(across, QStringLiteral("Z"), {to.value(2)}, index + 2);
            },
            &error);
    if (!ok)
        buildFailed(QStringLiteral("Access move: ") + error);
    return ok;
}

void SegQueue::cleanup_SLOT()
{
    m_fillTimer->stop();
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcTrajectory) << Q_FUNC_INFO << "SegQueue - thread changed to main thread";
}
