#include "trajectory/segmentsreader.h"

#include "params/params.h"
#include "segments/pathsegment.h"
#include "trajectory/segqueue.h"
#include "trajectory/trajectorylog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

SegmentsReader::SegmentsReader(Params *params, bool tester, QObject *parent)
    : QObject(parent), m_queue(new SegQueue(params, tester))
{
    connect(m_queue, &SegQueue::segBuildErr_SIG, this, &SegmentsReader::segBuildErr_SIG);
    connect(this, &SegmentsReader::cleanup_SIG, m_queue, &SegQueue::cleanup_SLOT);
}

SegmentsReader::~SegmentsReader()
{
    qCDebug(lcTrajectory) << "~SegmentsReader()";
    delete m_current;
    delete m_queue;
}

bool SegmentsReader::isRunning() const
{
    return m_queue->isRunning();
}

bool SegmentsReader::waitForSegment(int timeoutMs)
{
    m_lateFeederHold.pass();
    QDeadlineTimer deadline(timeoutMs);
    while (!m_queue->hasSegment()) {
        if (!m_queue->isRunning() || (m_stopFlag && m_stopFlag->load()) || deadline.hasExpired())
            return m_queue->hasSegment();
        QThread::msleep(1);
    }
    return true;
}

template<class Answer, class Request>
bool SegmentsReader::handOver(Answer answer, Request request, const char *what)
{
    QEventLoop loop;
    bool answered = false;
    // The answer is queued into this thread, so it cannot arrive before the loop runs.
    const QMetaObject::Connection c = connect(m_queue, answer, &loop, [&] {
        answered = true;
        loop.quit();
    });
    QTimer poll;
    poll.setInterval(5);
    QElapsedTimer waited;
    waited.start();
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((m_stopFlag && m_stopFlag->load()) || waited.elapsed() >= m_handOverTimeoutMs)
            loop.quit();
    });
    poll.start();
    request();
    if (!answered)
        loop.exec();
    disconnect(c);
    if (answered)
        return true;
    const bool stopped = m_stopFlag && m_stopFlag->load();
    // The request may still be queued or under way: the feeder is stopped before the caller
    // goes on, so it reads the source no more (a queued start is dropped when it arrives).
    m_queue->stop();
    if (!stopped) {
        const QString text = QStringLiteral("The segment feeder did not answer the %1 within %2 ms")
                                     .arg(QString::fromLatin1(what))
                                     .arg(m_handOverTimeoutMs);
        qCWarning(lcTrajectory) << text;
        Q_EMIT segBuildErr_SIG(text);
    } else {
        qCDebug(lcTrajectory) << "SegmentsReader: stop requested while waiting for the feeder's" << what;
    }
    return false;
}

bool SegmentsReader::setParams(Params *params)
{
    // The queue copies in its own thread, and the wait for it may end early (a stop, the time
    // limit) while the request is still queued: the request carries a copy of its own, taken here
    // in the caller's thread, so it never reads parameters that the caller has changed or freed.
    std::shared_ptr<Params> copy;
    if (params) {
        copy = std::make_shared<Params>();
        copy->copyValues(*params);
    }
    SegQueue *queue = m_queue;
    return handOver(
            &SegQueue::paramsSet_SIG,
            [queue, copy] {
                QMetaObject::invokeMethod(
                        queue, [queue, copy] { queue->setParamsCopy_SLOT(copy.get()); }, Qt::QueuedConnection);
            },
            "parameters");
}

bool SegmentsReader::start(const Vector6 &position, int segNr, int request)
{
    const quint64 stops = m_queue->stopCount();
    return handOver(
            &SegQueue::started_SIG, [&] { Q_EMIT m_queue->start_SIG(position, segNr, request, stops); }, "start");
}

void SegmentsReader::stop()
{
    m_queue->stop();
}

void SegmentsReader::setSegmentSource(const QList<QSharedPointer<PathSegment>> *source)
{
    m_queue->setSegmentSource(source);
}

const QList<QSharedPointer<PathSegment>> *SegmentsReader::getSegmentSource() const
{
    return m_queue->getSegmentSource();
}

PathSegment *SegmentsReader::readSegment(const MaxMotionValues &limits, bool rotAxis)
{
    delete m_current;
    m_current = nullptr;
    if (!m_queue->hasSegment())
        return nullptr;
    m_current = new PathSegment(TP_EMPTY);
    m_queue->takeSegment(*m_current);
    PathSegment *seg = m_current;
    const int type = seg->getType();
    switch (type) {
    case TP_FEEDRATE:
    case TP_PRECISION:
    case TP_SPINDLE:
    case TP_HASH:
    case TP_PLANE_CHANGE:
    case TP_CCR:
        return seg;
    default:
        break;
    }

    // A blend may take at most the precision, and never more than 45 % of a segment, at each end.
    double f = 0.0;
    switch (type) {
    case TP_POLY_BLEND:
    case TP_ROTATE:
    case TP_EMPTY:
    case TP_G32_THREAD:
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
        break;
    default: {
        const double len = seg->getLen();
        f = len != 0.0 ? seg->getExecValue() / len : 0.0;
        break;
    }
    }
    // A negative or non-finite precision cuts nothing.
    if (!(f > 0.0))
        f = 0.0;
    f = std::min(0.45, f);
    seg->setStartCut(f);
    seg->setEndCut(f);
    seg->updateSMax();
    if (seg->getSMax() < 0.0)
        qCDebug(lcTrajectory) << "SegmentsReader::segment_read: seg->smax < 0 !!!!!";

    seg->setRotFollow(false);
    if (rotAxis) {
        bool follow = false;
        switch (type) {
        case TP_STRAIGHT_TRAVERSE:
        case TP_STRAIGHT_FEED: {
            const Vector6 a = seg->getStartPos();
            const Vector6 b = seg->getEndPos();
            const double dx = b.value(0) - a.value(0);
            const double dy = b.value(1) - a.value(1);
            follow = std::fabs(b.value(2) - a.value(2)) < 1e-7 && std::sqrt(dx * dx + dy * dy) > 1e-5;
            break;
        }
        case TP_ARC_FEED:
            follow = seg->getPlane() == 0;
            break;
        case TP_POLY_BLEND:
            follow = std::fabs(seg->Path6(0.0, 1).value(2)) < 1e-7
                     && std::fabs(seg->Path6(seg->getSMax(), 1).value(2)) < 1e-7;
            break;
        case TP_ARC_FREE_FEED: {
            // The plane normal is the third column of the free arc's to-world rotation.
            const double nz = seg->getToWorld()(2, 2);
            follow = std::fabs(nz - 1.0) < 1e-7 || std::fabs(nz + 1.0) < 1e-7;
            break;
        }
        default:
            break;
        }
        seg->setRotFollow(follow);
    }
    seg->setMaxMotionValues(limits);
    return seg;
}
