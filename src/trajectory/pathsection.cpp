// The look-ahead section: structure, copying, small operations and settings.
#include "trajectory/pathsection.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "diagnostics/diagregistry.h"
#include "segments/pathsegment.h"
#include "segments/pathsegmentdata.h"
#include "trajectory/combinedlimits.h"
#include "trajectory/rotationmovebuilder.h"
#include "trajectory/segmentslinker.h"
#include "trajectory/segmentsreader.h"
#include "trajectory/trajectorylog.h"

#include <cmath>
#include <cstring>

namespace {

// Everything a phase plan wrote on the segment.
void readPlan(const PathSegment &seg, PhaseBlock &block, double &vMax, bool &parsedErr, SegmentParsData &pars)
{
    // Both plan stores are filled through this function and restored by hand in
    // planWindowSegment() and planCached(), so a further result of planPhases has to be added in
    // all three places.
    seg.data()->readPhaseBlock(block);
    vMax = seg.getVMax();
    parsedErr = seg.isParsedErr();
    pars = seg.getParsData();
}

} // namespace

// The linker, reader, rotation builder and empty segment belong to this section and are deleted in
// its destructor.
PathSection::PathSection(Params *params, bool tester, QObject *parent)
    : QObject(parent), m_rotations(new RotationMoveBuilder), m_linker(new SegmentsLinker(nullptr)),
      m_reader(new SegmentsReader(params, tester)), m_configName(QStringLiteral("section")),
      m_empty(new PathSegment(TP_EMPTY))
{
    connect(this, &PathSection::cleanup_SIG, m_reader, &SegmentsReader::cleanup_SIG);
    connect(m_reader, &SegmentsReader::segBuildErr_SIG, this, &PathSection::segBuildErr_SIG);
    connect(m_linker, &SegmentsLinker::minPolyAngleChanged_SIG, this, &PathSection::minPolyAngleChanged_SIG,
            Qt::UniqueConnection);
}

PathSection::~PathSection()
{
    qCDebug(lcTrajectory) << "~PathSection()";
    clearList();
    delete m_rotations;
    delete m_linker;
    delete m_reader;
    delete m_empty;
}

// Takes over settings and segments, while this object keeps its own reader, linker and signal
// connections. The values stored directly here send no change signals; emitConfig() can announce
// them afterwards.
PathSection &PathSection::operator=(const PathSection &other)
{
    if (this == &other)
        return *this;
    m_workLimits = other.m_workLimits;
    m_limits = other.m_limits;
    m_maxSegs = other.m_maxSegs;
    m_feederRequest = other.m_feederRequest;
    m_count = other.m_count;
    m_reloadAll = other.m_reloadAll;
    m_emptyCount = other.m_emptyCount;
    m_needsPars = other.m_needsPars;
    m_minUpRotSegAngle.store(other.m_minUpRotSegAngle.load());
    m_rotZPoint.store(other.m_rotZPoint.load());
    m_safeZPoint = other.m_safeZPoint;
    m_parsFill = other.m_parsFill;
    m_froForG0.store(other.m_froForG0.load());
    m_reader->setSegmentSource(other.m_reader->getSegmentSource());
    m_linker->setMinPolyAngle(other.m_linker->getMinPolyAngle());
    m_segs = other.m_segs;
    // Memos are keyed by segment address and mean nothing for the new list. m_planCache is keyed
    // by input values, so it may stay.
    m_planMemo.clear();
    invalidateTrace();
    m_jointsFrom = 1;
    return *this;
}

void PathSection::clearList()
{
    m_segs.clear();
    m_planMemo.clear();
    invalidateTrace();
    m_jointsFrom = 1;
}

// To be called while the segment is still in the list, because its address is the key. Otherwise a
// later segment at the same address would find the old one's memos.
void PathSection::forgetPlan(const PathSegment *seg)
{
    m_planMemo.erase(seg);
}

// Looks for a finished plan in two steps: first among the memos of this very segment, then through
// planCached() in the store shared by the section, which runs planPhases only when that misses
// too.
PathSegment::PhasePlanResult PathSection::planWindowSegment(PathSegment &seg, double vS, double vT, double aS, int dir)
{
    const double sMax = seg.getSMax();
    // Read before planning, because a plan may write the segment's vMax and the memo must hold the
    // value the plan started from.
    const double vCap = seg.getVMax();
    const double accLim = seg.getAccLim();
    const double jerkLim = seg.getJerkLim();
    const double vLimit = seg.getVLimit();
    PlanMemos &memos = m_planMemo[&seg];
    for (int k = 0; k < memos.count; ++k) {
        const PlanMemo &m = memos.memo[k];
        // Exact equality: the same inputs give the same plan bit for bit.
        if (m.vS == vS && m.vT == vT && m.aS == aS && m.dir == dir && m.sMax == sMax && m.vCap == vCap
            && m.accLim == accLim && m.jerkLim == jerkLim && m.vLimit == vLimit) {
            // Everything planPhases writes is put back on the segment's own data record, and
            // only that: what a plan leaves as it was may have changed since.
            PathSegmentData *data = const_cast<PathSegmentData *>(seg.data());
            data->setPlannedBlock(m.block, dir);
            data->setVMax(m.vMax);
            data->setParsedErr(m.parsedErr);
            data->setParsData(m.pars);
            return m.result;
        }
    }
    const PathSegment::PhasePlanResult r = planCached(seg, vS, vT, aS, dir);
    // Free slots are filled first; once all are taken they are overwritten in rotation.
    int slot = memos.count;
    if (memos.count < PlanMemos::kSlots) {
        ++memos.count;
    } else {
        slot = memos.next;
        memos.next = (memos.next + 1) % PlanMemos::kSlots;
    }
    PlanMemo &m = memos.memo[slot];
    m.vS = vS;
    m.vT = vT;
    m.aS = aS;
    m.sMax = sMax;
    m.vCap = vCap;
    m.accLim = accLim;
    m.jerkLim = jerkLim;
    m.vLimit = vLimit;
    m.dir = dir;
    // The results are read back from the segment, which holds them whether planCached() restored a
    // stored plan or computed a new one.
    readPlan(seg, m.block, m.vMax, m.parsedErr, m.pars);
    m.result = r;
    return r;
}

// Each word is mixed with the hash of those before it, so the position counts: exchanging vS and
// vT normally gives a different hash.
size_t PathSection::PlanKeyHash::operator()(const PlanKey &k) const
{
    quint64 h = 1469598103934665603ULL;
    for (quint64 b : k.bits)
        h ^= b + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
}

// Keyed by values alone, so segments with equal length, limits and end conditions share one plan.
// This holds only while planPhases depends on nothing beyond these nine inputs; a new input must
// be added to this key and to the comparison in planWindowSegment().
PathSegment::PhasePlanResult PathSection::planCached(PathSegment &seg, double vS, double vT, double aS, int dir)
{
    const double in[9] = {vS,
                          vT,
                          aS,
                          static_cast<double>(dir),
                          seg.getSMax(),
                          seg.getVMax(),
                          seg.getAccLim(),
                          seg.getJerkLim(),
                          seg.getVLimit()};
    PlanKey key;
    // The bits are copied, not the numeric values, so 0.0 and -0.0 make different keys; that costs
    // at most one extra plan.
    std::memcpy(key.bits.data(), in, sizeof in);
    // The table is allocated on first use, so a section that plans nothing does not pay for it.
    if (m_planCache.empty()) {
        m_planCache.resize(2 * kCacheSets);
        m_cacheLru.assign(kCacheSets, 0);
    }
    // The high bits of a multiplicative mix pick the set.
    const size_t set = static_cast<size_t>((static_cast<quint64>(PlanKeyHash()(key)) * 0x9e3779b97f4a7c15ULL) >> 52)
                       & (kCacheSets - 1);
    // The shift by 52 leaves 12 bits, a number from 0 to 4095. The mask needs kCacheSets to be a
    // power of two, and sets beyond 4096 would not be reached. Set 5 owns slots 10 and 11.
    CacheSlot *ways = &m_planCache[2 * set];
    for (int w = 0; w < 2; ++w) {
        if (!ways[w].used || !(ways[w].key == key))
            continue;
        // m_cacheLru names the way to replace next, so a hit in way 0 stores 1.
        m_cacheLru[set] = static_cast<unsigned char>(1 - w);
        const CachedPlan &hit = ways[w].plan;
        PathSegmentData *data = const_cast<PathSegmentData *>(seg.data());
        data->setPlannedBlock(hit.block, dir);
        data->setVMax(hit.vMax);
        data->setParsedErr(hit.parsedErr);
        data->setParsData(hit.pars);
        return hit.result;
    }
    const PathSegment::PhasePlanResult r = seg.planPhases(vS, vT, aS, dir);
    // A miss overwrites the way not used last and then points at the other one: from 0, two misses
    // in a row fill way 0 and way 1. The key was built before planPhases ran, so it still holds
    // the inputs and not the results.
    CacheSlot &slot = ways[m_cacheLru[set]];
    m_cacheLru[set] = static_cast<unsigned char>(1 - m_cacheLru[set]);
    slot.key = key;
    slot.used = true;
    CachedPlan &plan = slot.plan;
    readPlan(seg, plan.block, plan.vMax, plan.parsedErr, plan.pars);
    plan.result = r;
    return r;
}

// ---- small operations

PathSegment *PathSection::emptySegment() const
{
    // Nothing may stick to the shared stand-in.
    *m_empty = PathSegment(TP_EMPTY);
    // Repeated calls return the same object, so a pointer kept from an earlier call sees its
    // contents reset as well.
    return m_empty;
}

void PathSection::setSegment(int i, const PathSegment &segment)
{
    if (i < 0)
        return;
    // Gaps are padded with empty segments: for i = 5 in a list of 3, three are appended and the
    // last is then replaced. m_count is not changed.
    while (i >= m_segs.size())
        m_segs.appendEmpty();
    forgetPlan(m_segs.at(i));
    m_segs.replace(i, segment);
    // A replaced segment has no plan of the last pass, and the cuts of its neighbours may change
    // with it.
    m_replacedLow = std::min(m_replacedLow, m_traceBase + i);
    // Adding m_traceBase gives a number that survives removeFront(): a segment at index 2 with
    // base 7 is 9, and after one removal it is index 1 with base 8, still 9.
    m_replacedHigh = std::max(m_replacedHigh, m_traceBase + i);
    // One index earlier, since the joint with the preceding segment is affected too.
    m_jointsFrom = std::min(m_jointsFrom, i - 1);
}

// Sets only how many segments count as filled; the list is not resized. For the counter a negative
// count is taken as 0, because the cast to unsigned would make it huge.
void PathSection::setCount(int count)
{
    m_count = count;
    diagSetCounterMin(QStringLiteral("PS:len"), static_cast<unsigned int>(qMax(0, count)));
}

// The filled window starts at index 1, so index 2 is the segment after its first.
bool PathSection::isNextEmpty() const
{
    return isEmptyAt(2);
}

void PathSection::setAllParsed(bool parsed)
{
    // Both bounds are needed, because m_count can exceed the length of the list.
    for (int i = 1; i <= m_count && i < m_segs.size(); ++i)
        m_segs.at(i)->setParsed(parsed);
}

void PathSection::setMaxVelocity(int axis, double value)
{
    // Only m_limits changes here and in the two setters below; m_workLimits and the segments in
    // the list stay as they are.
    m_limits.setVelocity(axis, value);
}

void PathSection::setMaxAcceleration(int axis, double value)
{
    m_limits.setAcceleration(axis, value);
}

void PathSection::setMaxJerk(int axis, double value)
{
    m_limits.setJerk(axis, value);
}

// Keeps the list length: the front goes and an empty segment joins the end. The base rises and
// m_jointsFrom falls by one, so both still refer to the same segments. An empty list just gains
// one empty segment.
void PathSection::removeFront()
{
    if (m_segs.size() > 0) {
        forgetPlan(m_segs.at(0));
        m_segs.removeFirst();
        ++m_traceBase;
        --m_jointsFrom;
    }
    m_segs.appendEmpty();
}

void PathSection::fillEmpty(int n)
{
    m_segs.resize(n);
    m_planMemo.clear();
    invalidateTrace();
    m_jointsFrom = 1;
}

// ---- reader

void PathSection::setParams(Params *params)
{
    m_reader->setParams(params);
}

void PathSection::startReader(const Vector6 &start, int segNr)
{
    m_reader->start(start, segNr, m_feederRequest);
}

void PathSection::stopReader()
{
    m_reader->stop();
}

void PathSection::setSegmentSource(const QList<QSharedPointer<PathSegment>> *source)
{
    m_reader->setSegmentSource(source);
}

// ---- settings

void PathSection::setRotZPoint(double value)
{
    // A value that is not finite is refused: the old one stays and no signal is sent.
    if (!std::isfinite(value)) {
        qCWarning(lcTrajectory) << "PathSection::setRotZPoint: refused" << value;
        return;
    }
    m_rotZPoint = value;
    Q_EMIT rotZPointChanged_SIG(m_rotZPoint);
}

void PathSection::setMinUpRotSegAngle(double value)
{
    if (!std::isfinite(value)) {
        qCWarning(lcTrajectory) << "PathSection::setMinUpRotSegAngle: refused" << value;
        return;
    }
    // Limited to pi from above only, so 4.0 is stored as about 3.14. The signal carries the stored
    // value, not the requested one.
    m_minUpRotSegAngle = std::min(value, kPi);
    Q_EMIT minUpRotSegAngleChanged_SIG(m_minUpRotSegAngle);
}

void PathSection::setSafeZPoint(double value)
{
    if (!std::isfinite(value)) {
        qCWarning(lcTrajectory) << "PathSection::setSafeZPoint: refused" << value;
        return;
    }
    m_safeZPoint = value;
    Q_EMIT safeZPointChanged_SIG(m_safeZPoint);
}

void PathSection::setFroForG0(bool on)
{
    m_froForG0 = on;
    Q_EMIT froForG0Changed_SIG(m_froForG0);
}

void PathSection::setParsFill(double value)
{
    Q_UNUSED(value)
    // The fill ratio is fixed: the re-planning cadence and the merge limit are tuned to it.
    m_parsFill = kParsFill;
    // Sent although the request was ignored, so a display that asked for another ratio gets the
    // value in force.
    Q_EMIT parsFillChanged_SIG(m_parsFill);
}

double PathSection::getMinPolyAngle() const
{
    return m_linker->getMinPolyAngle();
}

void PathSection::setMinPolyAngle(double value)
{
    m_linker->setMinPolyAngle(value);
}

// Repeats the present values without changing them, for listeners that need the full state.
void PathSection::emitConfig()
{
    Q_EMIT rotZPointChanged_SIG(m_rotZPoint);
    Q_EMIT minUpRotSegAngleChanged_SIG(m_minUpRotSegAngle);
    Q_EMIT safeZPointChanged_SIG(m_safeZPoint);
    Q_EMIT froForG0Changed_SIG(m_froForG0);
    Q_EMIT parsFillChanged_SIG(m_parsFill);
    m_linker->emitAllValues();
}

ConfigList *PathSection::getConfig() const
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_linker->getConfig());
    node->addChild(new ConfigList(QStringLiteral("rotZPoint"), configNumberText(m_rotZPoint)));
    node->addChild(new ConfigList(QStringLiteral("minUpRotSegAngle"), configNumberText(m_minUpRotSegAngle)));
    node->addChild(new ConfigList(QStringLiteral("froForG0"), configBoolText(m_froForG0)));
    node->addChild(new ConfigList(QStringLiteral("parsFill"), configNumberText(m_parsFill)));
    return node;
}

void PathSection::setConfig(ConfigList *parent)
{
    if (!parent)
        return;
    ConfigList *node = parent->findChild(m_configName);
    if (!node)
        return;
    // The linker's settings are a child of this section's node, so it receives that node and not
    // the parent.
    m_linker->setConfig(node);
    // Succeeds only for a separate child that parses as a number. A missing or unreadable entry
    // therefore leaves its setting alone, and found values go through the setters with their
    // checks and signals.
    auto number = [node](const char *key, double *value) {
        ConfigList *child = node->findChild(QString::fromLatin1(key));
        return child && child != node && parseConfigDouble(child->getValue(), value);
    };
    double value = 0.0;
    if (number("rotZPoint", &value))
        setRotZPoint(value);
    if (number("minUpRotSegAngle", &value))
        setMinUpRotSegAngle(value);
    if (number("safeZPoint", &value))
        setSafeZPoint(value);
    ConfigList *g0 = node->findChild(QStringLiteral("froForG0"));
    // Any text other than exactly "true" switches the option off; a missing entry leaves it
    // unchanged.
    if (g0 && g0 != node)
        setFroForG0(g0->getValue() == QLatin1String("true"));
    if (number("parsFill", &value))
        setParsFill(value);
}

// ---- limits

void PathSection::reinitSegments(int first, int last, double override)
{
    // The range is clipped to the list at both ends. The result of each init is not needed: a
    // segment that fails has velocity limit 0, which the planner sees.
    for (int i = first; i <= last && i < m_segs.size(); ++i) {
        if (i < 0)
            continue;
        PathSegment *seg = m_segs.at(i);
        initPlanningLimits(*seg, override, m_froForG0, seg->getEndCut());
    }
}

void PathSection::reinitAll(double override)
{
    // The changed limits make existing plans outdated, hence the request to parse again. The memos
    // need no clearing, because they compare the limits and a plan made under other ones does not
    // match.
    reinitSegments(1, m_count, override);
    m_needsPars = true;
}
