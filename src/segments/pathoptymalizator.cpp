/*
 * Joins runs of consecutive straight feed moves that lie close to one circle into single free-arc
 * segments. setToConnect cuts the list into adjoining ranges, and a pool task per range runs
 * markRange, which grows runs greedily and stores in the moves of an accepted run how many moves
 * of it still follow. buildFreeArc takes the first and last index of a run, fits and checks the
 * arc again and puts the finished segment into a map. Workers report progress by signal to
 * progress_SLOT, and m_progressMutex guards the figures they share.
 */
#include "segments/pathoptymalizator.h"

#include "base/usablecores.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/segmentslog.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxRunExtent = 100; // a run has at most 101 moves

Vector3 xyz(const Vector6 &v)
{
    return Vector3(v.value(0), v.value(1), v.value(2));
}

double xyzDistance(const Vector6 &a, const Vector6 &b)
{
    return std::sqrt(std::pow(b.value(0) - a.value(0), 2) + std::pow(b.value(1) - a.value(1), 2)
                     + std::pow(b.value(2) - a.value(2), 2));
}

// The middle point of the run a..j: the end of the last move whose summed length from a stays
// below half the run's length (move a when it alone reaches half).
template<typename Length>
int middleOfRun(int a, int j, Length length)
{
    // Lengths 2, 2, 6 have half 5; the sums 2 and 4 stay below it and 10 does not, so the second
    // move is returned. With j > a the result is below j for ordinary lengths, so the middle point
    // never comes from the run's last move. A total of zero or NaN gives a.
    double total = 0.0;
    for (int k = a; k <= j; ++k)
        total += length(k);
    double sum = 0.0;
    int m = a;
    for (int k = a; k <= j; ++k) {
        sum += length(k);
        if (!(sum < total * 0.5))
            break;
        m = k;
    }
    return m;
}

} // namespace

PathOptymalizator::PathOptymalizator(Params *params) : m_params(params), m_arc(std::make_unique<FreeArcGeometry>())
{
    // Must come before setObjectName, which reads the name set here.
    setDefaultConfigName();
    setObjectName(m_configName);
    // Pool threads emit this signal, so Qt queues the slot to the thread this object lives in; the
    // steps are counted only when that thread's event loop runs.
    connect(this, &PathOptymalizator::progress_SIG, this, &PathOptymalizator::progress_SLOT, Qt::AutoConnection);
}

PathOptymalizator::~PathOptymalizator() = default;

void PathOptymalizator::setDefaultConfigName()
{
    m_configName = QStringLiteral("pathOptymalizator");
}

ConfigList *PathOptymalizator::getConfig()
{
    return new ConfigList(m_configName, QString());
}

void PathOptymalizator::setConfig(ConfigList *) { }

void PathOptymalizator::emitAllValues() { }

void PathOptymalizator::stop()
{
    // markRange polls this flag between moves and between pairs of points, so a worker ends soon
    // after, not at once.
    m_stop = true;
}

// Returns only after the workers have finished, which is what lets the tasks capture the list by
// reference. The callback runs on the calling thread while workers read the list and write to its
// segments, so it must not add, remove or reorder entries.
void PathOptymalizator::setToConnect(const QList<QSharedPointer<PathSegment>> &list,
                                     const std::function<void()> &meanwhile)
{
    const double tolerance = m_params->getPathOptXYZMaxDeviation();
    {
        QMutexLocker lock(&m_progressMutex);
        m_progressTotal = 0.0f;
        m_lastEmitted = 0.0f;
        m_finished = false;
    }
    // The negated test also catches NaN. With the optimization off the callback still runs and 100
    // is still reported, so callers see the same ending either way.
    if (!(tolerance > 0.0)) {
        if (meanwhile)
            meanwhile();
        {
            QMutexLocker lock(&m_progressMutex);
            m_finished = true;
        }
        Q_EMIT optymalizationProgress_SIG(100);
        return;
    }
    const int n = list.size();
    const int ideal = usableCoreCount();
    // With 8 usable cores, 799 moves go to one worker and 800 to eight with 100 each. Short lists
    // are not split, since a run cannot cross the border between two ranges.
    const int workers = n < ideal * 100 ? 1 : ideal;
    {
        QMutexLocker lock(&m_progressMutex);
        m_workerCount = workers;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    qCDebug(lcSegments) << Q_FUNC_INFO << "path optimization using" << workers << "threads";
    const int q = n / workers;
    const int r = n % workers;
    QList<QFuture<void>> futures;
    for (int i = 0; i < workers; ++i) {
        // The first r ranges get one extra move. For n = 803 and 8 workers, q is 100 and r is 3:
        // the starts are 0, 101, 202, 303, 403 and so on, and the last range is 703 to 802. Ranges
        // never overlap, so each move is marked by one worker only.
        const int start = i * q + std::min(i, r);
        const int count = i == workers - 1 ? n - start : (i < r ? q + 1 : q);
        checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO));
        futures.append(QtConcurrent::run(&pool, [this, &list, start, count] { markRange(list, start, count); }));
    }
    if (meanwhile)
        meanwhile();
    for (QFuture<void> &f : futures)
        f.waitForFinished();
    {
        QMutexLocker lock(&m_progressMutex);
        m_finished = true;
    }
    Q_EMIT optymalizationProgress_SIG(100);
}

void PathOptymalizator::progress_SLOT(int delta)
{
    int emitValue = -1;
    {
        QMutexLocker lock(&m_progressMutex);
        // A step that arrives after the pass has reported 100 must not move the figure back.
        if (m_finished)
            return;
        // The step is a percentage of one worker's range, hence the division. With 8 workers a
        // step of 20 adds 2.5 and reports 2; a further step of 4 makes 3.0 and reports 3.
        m_progressTotal += static_cast<float>(delta) / static_cast<float>(m_workerCount);
        const float v = std::floor(m_progressTotal);
        if (v > m_lastEmitted) {
            m_lastEmitted = v;
            emitValue = static_cast<int>(v);
        }
    }
    // Emitted after the mutex is released, so a directly connected slot does not run while it is
    // held.
    if (emitValue >= 0)
        Q_EMIT optymalizationProgress_SIG(emitValue);
}

int PathOptymalizator::middleMove(const QList<QSharedPointer<PathSegment>> &list, int a, int j)
{
    return middleOfRun(a, j, [&list](int k) { return list.at(k)->getLen(); });
}

bool PathOptymalizator::fitRun(FreeArcGeometry &arc, const QList<QSharedPointer<PathSegment>> &list, int a, int j)
{
    const int m = middleMove(list, a, j);
    // These are the same three points markRange fits through, chosen by the same middle rule, so a
    // marked run gets the same arc here.
    return arc.fitThroughPoints(xyz(list.at(a)->getStartPos()), xyz(list.at(m)->getEndPos()),
                                xyz(list.at(j)->getEndPos()));
}

namespace {

// One point a run's moves are checked at: its six coordinates, XYZ also as the projection reads them.
struct RunPoint
{
    Vector6 p;
    Eigen::Vector3d xyz;

    explicit RunPoint(const Vector6 &v) : p(v), xyz(v.value(0), v.value(1), v.value(2)) { }
};

Vector6 middleOf(const Vector6 &start, const Vector6 &end)
{
    // The middle matters because a straight move strays furthest from the arc there. With both
    // ends on a circle of radius 10 and a move length of 2, the middle is 10 - sqrt(99), about
    // 0.05, off the circle although both ends fit exactly.
    Vector6 middle;
    for (int i = 0; i < 6; ++i)
        middle.at(i) = (start.value(i) + end.value(i)) * 0.5;
    return middle;
}

// What is left of the check of one point once its distance from the circle has passed: on the arc
// between its ends (from its projection's local X and Y), and with A, B, C where their linear
// course along the arc puts them (within tolAbc). A rotary axis that stands still over the run, as
// in a plain XYZ program, is checked without the point's angle (it meets its course exactly).
inline __attribute__((always_inline)) bool onArcBetweenEnds(const FreeArcGeometry &arc, const Vector6 &p, double x,
                                                            double y, const Vector6 &from, const Vector6 &to,
                                                            double tolAbc)
{
    bool rotaryStill = true;
    // Exact equality is intended: only then is the expected value equal to the point's own. An
    // infinite value would equal itself but give NaN in the full check, so isfinite sends it there
    // to be refused.
    for (int i = 3; i < 6 && rotaryStill; ++i)
        rotaryStill = std::isfinite(from.value(i)) && to.value(i) == from.value(i) && p.value(i) == from.value(i);
    // The tolerance test repeats what the full check would do with a deviation of 0: a negative or
    // NaN tolerance refuses the point.
    if (rotaryStill)
        return arc.withinSweep(x, y) && tolAbc >= 0.0;
    const double angle = FreeArcGeometry::angleOfLocal(x, y);
    const double sweep = arc.getSweep();
    // The slack absorbs rounding at the run's own ends, whose angles lie at the limits of the
    // sweep. A NaN angle is refused.
    if (!(angle >= -1e-10 && angle <= sweep + 1e-10))
        return false;
    for (int i = 3; i < 6; ++i) {
        // If A goes from 0 to 30 over a sweep of 1.5, a point at angle 0.5 should have A = 10;
        // with a tolerance of 0.05, 10.02 passes and 10.1 does not.
        const double expected = from.value(i) + angle / sweep * (to.value(i) - from.value(i));
        if (!(std::fabs(p.value(i) - expected) <= tolAbc))
            return false;
    }
    return true;
}

// Whether one point lies on the arc through the run from..to within the tolerances: within tolXyz
// of the circle, then as onArcBetweenEnds decides.
inline __attribute__((always_inline)) bool pointFits(const FreeArcGeometry &arc, const RunPoint &point,
                                                     const Vector6 &from, const Vector6 &to, double tolXyz,
                                                     double tolAbc)
{
    Eigen::Vector3d q;
    if (!arc.projectOnCircle(point.xyz, q))
        return false;
    const Vector6 &p = point.p;
    // The distance is taken in space, so it covers both an error in radius and a height above the
    // arc's plane.
    const double d = std::sqrt(std::pow(p.value(0) - q.x(), 2) + std::pow(p.value(1) - q.y(), 2)
                               + std::pow(p.value(2) - q.z(), 2));
    if (!(d <= tolXyz))
        return false;
    const Eigen::Vector3d local = arc.toLocal(q);
    return onArcBetweenEnds(arc, p, local.x(), local.y(), from, to, tolAbc);
}

// pointFits of two points at once (the same answers).
inline __attribute__((always_inline)) bool pairFits(const FreeArcGeometry &arc, const RunPoint &a, const RunPoint &b,
                                                    const Vector6 &from, const Vector6 &to, double tolXyz,
                                                    double tolAbc)
{
    FreeArcGeometry::ProjectedPair pair;
    arc.projectPair(a.xyz, b.xyz, pair);
    if (!(pair.projected[0] && pair.projected[1] && pair.distance[0] <= tolXyz && pair.distance[1] <= tolXyz))
        return false;
    return onArcBetweenEnds(arc, a.p, pair.localX[0], pair.localY[0], from, to, tolAbc)
           && onArcBetweenEnds(arc, b.p, pair.localX[1], pair.localY[1], from, to, tolAbc);
}

} // namespace

bool PathOptymalizator::pointTest(const FreeArcGeometry &arc, const PathSegment &move, const PathSegment &runStart,
                                  const PathSegment &runEnd, double tolXyz, double tolAbc)
{
    // The rotary course is measured against the ends of the whole run, not of this move, so the
    // same move can pass in one run and fail in a longer one.
    const Vector6 from = runStart.getStartPos();
    const Vector6 to = runEnd.getEndPos();
    const Vector6 start = move.getStartPos();
    const Vector6 end = move.getEndPos();
    for (const Vector6 &p : {start, middleOf(start, end), end}) {
        if (!pointFits(arc, RunPoint(p), from, to, tolXyz, tolAbc))
            return false;
    }
    return true;
}

void PathOptymalizator::markRange(const QList<QSharedPointer<PathSegment>> &list, int first, int count)
{
    const double tolXyz = m_params->getPathOptXYZMaxDeviation();
    const double tolAbc = m_params->getPathOptABCMaxDeviation();
    QThread::currentThread()->setPriority(QThread::LowPriority);
    FreeArcGeometry arc;
    m_stop = false;
    const int end = first + count;
    // The points the run's moves are checked at, gathered as the run grows: each move's start
    // (left out where it is the end of the move before, bit for bit, since it gives the same
    // answer; move a's start is the run's start, checked on its own), its middle and its end; and
    // the moves' lengths.
    std::vector<RunPoint> points;
    std::vector<double> lengths;
    // The first move adds two points and each later one at most three, so 101 moves need at most
    // 302 and the vector never reallocates.
    points.reserve(3 * (kMaxRunExtent + 1));
    lengths.reserve(kMaxRunExtent + 1);
    auto addMove = [&points, &lengths](const PathSegment &move, bool runStart) {
        const Vector6 s = move.getStartPos();
        const Vector6 e = move.getEndPos();
        lengths.push_back(move.getLen());
        // runStart is tested first because back() must not be called on the empty vector. Bits
        // that differ for equal numbers, such as 0.0 and -0.0, only cost a redundant point.
        if (!runStart && std::memcmp(&points.back().p, &s, sizeof(Vector6)) != 0)
            points.emplace_back(s);
        points.emplace_back(middleOf(s, e));
        points.emplace_back(e);
    };
    int lastPercent = 0;
    int a = first;
    // A run needs two moves, so the last move of the range cannot start one.
    while (a < end - 1 && !m_stop) {
        const PathSegment &start = *list.at(a);
        if (start.getType() != TP_STRAIGHT_FEED || !(start.getLen() > 1e-7)) {
            ++a;
            continue;
        }
        const Vector6 from = start.getStartPos();
        double chord = xyzDistance(from, start.getEndPos());
        const double precision = start.getExecValue();
        double highest = start.getFeed();
        double lowest = highest;
        int best = a;
        int j = a;
        const RunPoint runStart(from);
        points.clear();
        lengths.clear();
        addMove(start, true);
        for (;;) {
            // Returning here skips the marking below: the moves of the unfinished run keep their
            // earlier values, while runs already completed stay marked.
            if (m_stop)
                return;
            ++j;
            if (j - a > kMaxRunExtent || j >= end)
                break;
            const PathSegment &move = *list.at(j);
            // Compared with the run's first move, not the previous one, so small differences
            // cannot add up along the run.
            if (std::fabs(move.getExecValue() - precision) > 1e-5)
                break;
            const double feed = move.getFeed();
            if (feed > highest)
                highest = feed;
            else if (feed < lowest)
                lowest = feed;
            // The limit is on the spread over the whole run: feeds from 100 to 119 may share an
            // arc, 100 and 121 may not.
            if (highest - lowest > 0.2 * lowest)
                break;
            if (move.getType() != TP_STRAIGHT_FEED)
                break;
            const Vector6 to = move.getEndPos();
            const double newChord = xyzDistance(from, to);
            // On a circle the distance from the start grows only up to half a turn: with radius 10
            // it is 14.1 at 90 degrees, 20 at 180 and 14.1 again at 270. This test therefore ends
            // a run before it bends back towards its start.
            if (!(newChord > chord))
                break;
            addMove(move, false);
            // The middle point as middleMove finds it, on the lengths gathered.
            const int m = middleOfRun(a, j, [&lengths, a](int k) { return lengths[size_t(k - a)]; });
            // Each added move changes the end point and perhaps the middle one, so the arc is new
            // and all points gathered so far are checked again. The limit on run length bounds
            // this repeated work.
            if (!arc.fitThroughPoints(xyz(from), xyz(list.at(m)->getEndPos()), xyz(to)))
                break;
            bool fits = pointFits(arc, runStart, from, to, tolXyz, tolAbc);
            const RunPoint *p = points.data();
            const RunPoint *last = p + points.size();
            for (; p + 1 < last && fits; p += 2) {
                if (m_stop)
                    return;
                fits = pairFits(arc, p[0], p[1], from, to, tolXyz, tolAbc);
            }
            // An odd number of points leaves one without a partner.
            if (fits && p < last)
                fits = pointFits(arc, *p, from, to, tolXyz, tolAbc);
            if (!fits)
                break;
            best = j;
            chord = newChord;
            // j - first stays below count, so this reaches 99 at most; setToConnect reports the
            // 100. After a failed run j can start lower again, and the comparison with lastPercent
            // keeps steps positive.
            const int percent = static_cast<int>(static_cast<qint64>(j - first) * 100 / count);
            if (percent > lastPercent) {
                Q_EMIT progress_SIG(percent - lastPercent);
                lastPercent = percent;
            }
        }
        if (best > a) {
            // For a = 10 and best = 13 the moves get 3, 2, 1, 0. The search goes on at 14, so no
            // move belongs to two runs.
            for (int i = a; i <= best; ++i)
                list.at(i)->setFitRemaining(best - i);
            a = best + 1;
        } else {
            ++a;
        }
    }
}

int PathOptymalizator::buildFreeArc(const QList<QSharedPointer<PathSegment>> &list,
                                    QMap<int, QSharedPointer<PathSegment>> &map, int first, int last)
{
    // 0 means that no arc was built. The fit and the point checks also come before the map is
    // touched, so a refusal leaves it as it was.
    if (first < 0 || last >= list.size() || last <= first)
        return 0;
    const double tolXyz = m_params->getPathOptXYZMaxDeviation();
    const double tolAbc = m_params->getPathOptABCMaxDeviation();
    // This geometry is a member reused by each call, so calls on one object must not overlap;
    // markRange has a local one for each worker.
    FreeArcGeometry &arc = *m_arc;
    if (!fitRun(arc, list, first, last))
        return 0;
    const PathSegment &head = *list.at(first);
    const PathSegment &tail = *list.at(last);
    for (int k = first; k <= last; ++k) {
        if (!pointTest(arc, *list.at(k), head, tail, tolXyz, tolAbc))
            return 0;
    }
    auto seg = QSharedPointer<PathSegment>::create(TP_ARC_FREE_FEED);
    seg->setLine(head.getLine());
    seg->setOrigLine(head.getOrigLine());
    seg->setCommNr(head.getCommNr());
    seg->setCentre(arc.getCentre());
    seg->setRadius(arc.getRadius());
    seg->setPlaneCoefs(arc.getPlaneCoefs());
    seg->setSweep(arc.getSweep());
    seg->setFrameAngle1(arc.getFrameAngle1());
    seg->setFrameAngle2(arc.getFrameAngle2());
    seg->setFrameAngle3(arc.getFrameAngle3());
    seg->setToWorld(arc.getToWorld());
    seg->setToLocal(arc.getToLocal());
    const Vector6 start = head.getStartPos();
    const Vector6 end = tail.getEndPos();
    seg->setStartPos(start);
    seg->setEndPos(end);
    seg->setExecValue(head.getExecValue());
    // The arc takes the first move's feed, although markRange lets feeds within a run differ by up
    // to 20 % of the lowest.
    seg->setFeed(head.getFeed());
    const double length = arc.getLength();
    seg->setLen(length);
    seg->setOrigLen(length);
    GeomBlock g;
    for (int i = 0; i < 6; ++i) {
        // Column 0 is the change per unit of arc length and column 1 the start: A going from 0 to
        // 30 over a length of 15 gives 2 and 0. For X, Y and Z this describes the chord, not the
        // curve.
        g(i, 0) = (end.value(i) - start.value(i)) / length;
        g(i, 1) = start.value(i);
    }
    seg->setGeomBlock(g);
    for (int k = first; k <= last; ++k) {
        const Vector6 p = list.at(k)->getStartPos();
        bool degenerate = false;
        const Vector3 q = arc.projectOnCircle(p.value(0), p.value(1), p.value(2), &degenerate);
        // Stores the arc length at which source move k starts, angle times radius: 0.5 on a radius
        // of 10 gives 5.
        seg->appendSubsegmentEnd(arc.angleOf(q) * arc.getRadius());
        seg->appendSubsegmentSrcLine(list.at(k)->getLine());
    }
    for (int k = 0; k <= last - first; ++k)
        seg->appendSubsegmentLine(k);
    seg->setSegStartPos(head.getSegStartPos());
    seg->setSegEndPos(head.getSegEndPos());
    // The key is the first move's number; an entry already stored under it is replaced.
    map.insert(head.getCommNr(), seg);
    // The number of moves absorbed beyond the first, at least 1: indices 10 to 13 give 3, the
    // value markRange stores in the first move of such a run.
    return last - first;
}
