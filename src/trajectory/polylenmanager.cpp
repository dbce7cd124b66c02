/*
 * Runs at most one rebuild task over a private copy of the section and merges its results on
 * request. Starting stops the old task, copies the section and launches the loop, which drops
 * outdated results and then stores each rebuilt blend with the cut lengths of its two neighbours.
 * The result maps have no lock of their own: replacePolys and reset stop the task and wait before
 * touching them, while the mutex covers just the cancel flag.
 */
#include "trajectory/polylenmanager.h"

#include "config/datapaths.h"
#include "diagnostics/diagregistry.h"
#include "segments/pathsegment.h"
#include "trajectory/blendflags.h"
#include "trajectory/combinedlimits.h"
#include "trajectory/pathsection.h"

#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

PolyLenManager::PolyLenManager(Params *params, bool tester, QObject *parent)
    : QObject(parent), m_snapshot(new PathSection(params, tester)), m_watcher(new QFutureWatcher<void>(this))
{
    m_pool.setMaxThreadCount(1);
    connect(this, &PolyLenManager::cleanup_SIG, m_snapshot, &PathSection::cleanup_SIG);
    connect(m_watcher, &QFutureWatcher<void>::finished, this, &PolyLenManager::watcherFinished_SLOT);
}

PolyLenManager::~PolyLenManager()
{
    // The task works on the snapshot, so it has to end before the snapshot is deleted.
    stopTask();
    delete m_snapshot;
}

void PolyLenManager::watcherFinished_SLOT()
{
    Q_EMIT watcherFinished_SIG();
}

bool PolyLenManager::isCancelled()
{
    QMutexLocker lock(&m_mutex);
    return m_cancel;
}

// The lock is released before the wait because the running task takes the same mutex in
// isCancelled; waiting with it held would deadlock.
void PolyLenManager::stopTask()
{
    {
        QMutexLocker lock(&m_mutex);
        m_cancel = true;
    }
    m_watcher->waitForFinished();
}

void PolyLenManager::start(PathSection *section, double override, int commNr, bool rotAxis)
{
    if (!section)
        return;
    // One task at a time: the snapshot must not change under a running one.
    stopTask();
    *m_snapshot = *section;
    m_override = override;
    {
        QMutexLocker lock(&m_mutex);
        m_cancel = false;
    }
    // Set at launch rather than at completion, so replacePolys can also use what an interrupted
    // task has stored so far.
    m_valid = true;
    m_finished.storeRelease(0);
    checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO), &m_pool);
    m_watcher->setFuture(
            QtConcurrent::run(&m_pool, [this, override, commNr, rotAxis]() { makePolys(override, commNr, rotAxis); }));
}

void PolyLenManager::dropStale(double override, int commNr)
{
    for (auto it = m_blends.begin(); it != m_blends.end();) {
        const int key = it.key();
        // The override is compared exactly, without the tolerance makePolys uses. With commNr 120,
        // key 120 goes, and key 121 stays if its override is the same.
        if (key <= commNr || it.value()->getOverrideFactor() != override) {
            m_prevCuts.remove(key);
            m_nextCuts.remove(key);
            it = m_blends.erase(it);
        } else {
            ++it;
        }
    }
    diagSetCounterMin(QStringLiteral("PLM:poly"), static_cast<unsigned int>(m_blends.size()));
}

void PolyLenManager::storeBlend(int i)
{
    const PathSegment *blend = m_snapshot->getSegment(i);
    const int key = blend->getCommNr();
    // A copy of its own lets the result outlive the next start, which overwrites the snapshot.
    m_blends.insert(key, QSharedPointer<PathSegment>(new PathSegment(*blend)));
    m_prevCuts.insert(key, m_snapshot->getSegment(i - 1)->getEndCutLen());
    m_nextCuts.insert(key, m_snapshot->getSegment(i + 1)->getStartCutLen());
    diagSetCounterMax(QStringLiteral("PLM:poly"), static_cast<unsigned int>(m_blends.size()));
}

void PolyLenManager::makePolys(double override, int commNr, bool rotAxis)
{
    m_taskHold.pass();
    diagTimerMark(QStringLiteral("PLM:makePolys"));
    dropStale(override, commNr);
    int rebuilt = 0;
    const int count = m_snapshot->getCount();
    for (int i = 3; i < count; ++i) {
        if (isCancelled())
            break;
        PathSegment *b = m_snapshot->getSegment(i);
        if (b->getType() == TP_POLY_BLEND && override > 0.005 && std::fabs(b->getOverrideFactor() - override) > 0.005) {
            // The flag is read before the rebuild and put on the segment fetched afresh
            // afterwards, so it carries over to the stored copy.
            const bool free = isBlendFreeToReplace(*b);
            if (m_snapshot->rebuildPolySeg(i, override, rotAxis)) {
                setBlendFreeToReplace(*m_snapshot->getSegment(i), free);
                storeBlend(i);
                ++rebuilt;
            }
        }
        // A cancelled loop breaks out before this test, leaving the finished flag at 0.
        if (i + 1 == count)
            m_finished.storeRelease(1);
    }
    diagTimerLap(QStringLiteral("PLM:makePolys"));
    diagSetCounterMax(QStringLiteral("PLM:rebuilt"), static_cast<unsigned int>(rebuilt));
}

bool PolyLenManager::replacePolys(PathSection *section)
{
    if (!m_valid || !section)
        return false;
    m_valid = false;
    stopTask();
    int replaced = 0;
    for (int i = 3; i < section->getCount(); ++i) {
        PathSegment *s = section->getSegment(i);
        if (s->getType() != TP_POLY_BLEND || !m_blends.contains(s->getCommNr()))
            continue;
        const int key = s->getCommNr();
        // The shared pointer keeps the blend alive after its map entry is removed below.
        const QSharedPointer<PathSegment> n = m_blends.value(key);
        if (isBlendFreeToReplace(*n) || n->getLen() > s->getLen()) {
            m_blends.remove(key);
            section->setSegment(i, *n);
            PathSegment *before = section->getSegment(i - 1);
            PathSegment *after = section->getSegment(i + 1);
            const double lenBefore = before->getLen();
            const double lenAfter = after->getLen();
            // Cuts are stored as lengths but set as fractions of the live segment: a stored 2.0 on
            // a length of 10.0 gives 0.2. A zero length gives 0 instead of a division by zero.
            before->setEndCut(lenBefore > 0.0 ? m_prevCuts.value(key, 0.0) / lenBefore : 0.0);
            before->updateSMax();
            after->setStartCut(lenAfter > 0.0 ? m_nextCuts.value(key, 0.0) / lenAfter : 0.0);
            after->updateSMax();
            ++replaced;
        }
        ++i; // the segment after a blend is a move
    }
    diagSetCounterMax(QStringLiteral("PLM:replaced"), static_cast<unsigned int>(replaced));
    return replaced > 0;
}

void PolyLenManager::cancel()
{
    stopTask();
    // Results already stored stay available to replacePolys; with none there is nothing to swap.
    if (m_blends.isEmpty())
        m_valid = false;
}

void PolyLenManager::reset()
{
    stopTask();
    m_valid = false;
    m_blends.clear();
    m_prevCuts.clear();
    m_nextCuts.clear();
    diagSetCounterMin(QStringLiteral("PLM:poly"), 0);
}

void PolyLenManager::setOverride(double override)
{
    m_override = override;
    m_finished.storeRelease(0);
}
