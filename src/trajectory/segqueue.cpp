#include "trajectory/segqueue.h"

#include "diagnostics/diagregistry.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/trajectorylog.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// A built class of segment: one entry made from a copy of the source segment.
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

void reportCounter(const char *name, int value)
{
    diagSetCounterMin(QString::fromLatin1(name), static_cast<unsigned int>(qMax(0, value)));
}

} // namespace

SegQueue::SegQueue(Params *params, bool tester, QObject *parent)
    : QObjectConf(parent), m_tester(tester), m_params(params)
{
    setObjectName(QStringLiteral("SegQueue"));
    reportCounter("SQ:seg", 0);
    reportCounter("SQ:opt", 0);
    reportCounter("SQ:del", 0);
    reportCounter("SQ:toGet", 0);
}

SegQueue::~SegQueue()
{
    qCDebug(lcTrajectory) << "~~segQueue";
    delete m_paramsCopy;
}

void SegQueue::setSegmentSource(const QList<QSharedPointer<PathSegment>> *source)
{
    m_source.storeRelease(source);
}

const QList<QSharedPointer<PathSegment>> *SegQueue::getSegmentSource() const
{
    return m_source.loadAcquire();
}

void SegQueue::setParamsCopy(Params *params)
{
    if (!params)
        return;
    // A working copy keeps the same device facade, so the axis facts stay readable.
    delete m_paramsCopy;
    m_paramsCopy = new Params(*params);
}

void SegQueue::start(const Vector6 &position, int segNr, int request)
{
    {
        QMutexLocker lock(&m_mutex);
        m_limit = request + 105;
        m_sourceIndex = segNr;
        m_entries.clear();
        m_readIndex = 0;
        m_pending = 0;
        m_position = position;
    }
    m_running.storeRelease(1);
    reportCounter("SQ:seg", 0);
    reportCounter("SQ:toGet", 0);
    fill(true);
}

void SegQueue::stop()
{
    m_running.storeRelease(0);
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

void SegQueue::takeSegment(PathSegment &out)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_readIndex >= m_entries.size())
            return;
        out = *m_entries.at(m_readIndex);
        ++m_readIndex;
        --m_pending;
    }
    reportCounter("SQ:toGet", m_pending);
    if (!isFilled(kRefillPercent))
        fill(false);
}

void SegQueue::fill(bool first)
{
    while (!isFilled(100) && isRunning()) {
        for (int n = 0; n < m_limit; ++n) {
            if (!buildNext(first)) {
                m_running.storeRelease(0);
                break;
            }
            QMutexLocker lock(&m_mutex);
            ++m_pending;
        }
        reportCounter("SQ:toGet", m_pending);
        purge();
    }
}

void SegQueue::purge()
{
    QMutexLocker lock(&m_mutex);
    m_entries.erase(m_entries.begin(), m_entries.begin() + m_readIndex);
    m_readIndex = 0;
    reportCounter("SQ:seg", m_entries.size());
}

bool SegQueue::buildNext(bool first)
{
    Q_UNUSED(first)
    const QList<QSharedPointer<PathSegment>> *source = getSegmentSource();
    if (!source || !m_paramsCopy || m_sourceIndex < 0 || m_sourceIndex >= source->size())
        return false;
    const QSharedPointer<PathSegment> &s = source->at(m_sourceIndex);
    if (!s || !isBuiltType(s->getType()))
        return false;
    PathSegment seg(*s);
    seg.setSegStartPos(m_paramsCopy->getToolOffset());
    seg.setSegEndPos(m_paramsCopy->getToolWearOffset());
    try {
        seg.build(m_position, m_paramsCopy);
    } catch (const QString &e) {
        Q_EMIT segBuildErr_SIG(e + QStringLiteral("\nin line p ") + QString::number(seg.getLine()));
        return false;
    }
    // The copy follows the modal words, so later words are built with them in force.
    const IOSynch event = seg.getIOSynch();
    switch (seg.getType()) {
    case TP_SPINDLE:
        m_paramsCopy->setSpindleSpeed(event.getValue());
        break;
    case TP_FEEDRATE:
        m_paramsCopy->setFeedrate(event.getValue());
        break;
    case TP_PRECISION:
        m_paramsCopy->setPrecision(event.getValue());
        break;
    case TP_PLANE_CHANGE:
        m_paramsCopy->setPlane(static_cast<Plane>(event.getPlane()));
        break;
    case TP_CCR:
        m_paramsCopy->setCannedCycleReturnMode(event.getReturnMode());
        break;
    default:
        break;
    }
    appendSegment(seg, -1);
    ++m_sourceIndex;
    return true;
}

void SegQueue::appendSegment(const PathSegment &segment, int index)
{
    QSharedPointer<PathSegment> entry;
    const int type = segment.getType();
    bool atEnd = false;
    {
        QMutexLocker lock(&m_mutex);
        if (index < 0 || index > m_entries.size())
            index = m_entries.size();
        atEnd = index == m_entries.size();
    }
    if (type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_G32_THREAD) {
        if (segment.getLen() < 1e-8) {
            // A move without length only changes the motion mode.
            entry.reset(new PathSegment(TP_ZERO_LENGTH));
            entry->setStartPos(segment.getStartPos());
            entry->setMoveVector2(segment.getAuxPos());
            entry->setEndPos(segment.getEndPos());
            entry->setCommNr(segment.getCommNr());
            entry->setLine(segment.getLine());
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
            const double feedrate = m_paramsCopy->getFeedrate();
            entry->setFeed(entry->isPureRotaryMove(m_paramsCopy) ? feedrate / 3437.7467708 : feedrate / 60.0);
            entry->setExecValue(m_paramsCopy->getPrecision());
            if (atEnd)
                m_position = entry->getEndPos();
        }
    } else {
        if (type == TP_HASH) {
            const IOSynch event = segment.getIOSynch();
            m_paramsCopy->setParam(event.getParamNumber(), event.getValue());
        }
        entry.reset(new PathSegment(segment));
    }
    QMutexLocker lock(&m_mutex);
    m_entries.insert(index, entry);
    reportCounter("SQ:seg", m_entries.size());
}

void SegQueue::cleanup_SLOT()
{
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcTrajectory) << Q_FUNC_INFO << "SegQueue - thread changed to main thread";
}
