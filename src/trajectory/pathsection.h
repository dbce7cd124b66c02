#pragma once

#include "base/vectors.h"
#include "segments/pathsegment.h"
#include "segments/plannerrecords.h"
#include "segments/segmentlist.h"
#include "segments/segmentmotionrecord.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <array>
#include <atomic>
#include <limits>
#include <unordered_map>
#include <vector>

class ConfigList;
class Params;
class PathSegment;
class RotationMoveBuilder;
class SegmentsLinker;
class SegmentsReader;

// The look-ahead window of the trajectory planner: a numbered run of up to 415 path segments
// ahead of the machine, filled from the segment reader, with corner blends between them,
// velocity-planned as a whole and consumed from the front one segment at a time.
//
// Index convention: index 0 holds what was executed last (an empty segment after a full reload),
// indexes 1..count the window in path order (moves, blends and empty segments as exact-stop
// separators), every index above count an empty segment. Planning loops walk on while the
// segment is not empty and so stop at the first separator or at the end of the window.
//
// All operations run on the owner's thread (the planner loop, or a pool thread for the blend
// worker's copy); the section holds no lock.
class PathSection : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSegs = 415;
    static constexpr int kFeederRequest = 200;
    static constexpr double kParsFill = 0.95;
    static constexpr double kPi = 3.141592653589793;

    PathSection(Params *params, bool tester, QObject *parent = nullptr);
    ~PathSection() override;
    // A deep copy of the other section's window and settings (the blend worker's snapshot).
    PathSection &operator=(const PathSection &other);

    // ---- small operations
    // The segment at index i (owned by the section); an empty segment for any index outside the
    // list, so that walks over the window always end.
    PathSegment *getSegment(int i) const { return i >= 0 && i < m_segs.size() ? m_segs.at(i) : emptySegment(); }
    PathSegment *getFirstSegment() const { return getSegment(1); }
    // Replaces index i by a copy of the segment.
    void setSegment(int i, const PathSegment &segment);
    int getCount() const { return m_count; }
    void setCount(int count);
    bool isEmpty() const { return m_count == 0; }
    // The first segment ends in an exact stop.
    bool isNextEmpty() const;
    bool needsPars() const { return m_needsPars; }
    void setNeedsPars(bool on) { m_needsPars = on; }
    bool isReloadAll() const { return m_reloadAll; }
    void setReloadAll(bool on) { m_reloadAll = on; }
    int getEmptyCount() const { return m_emptyCount; }
    void setAllParsed(bool parsed);
    MaxMotionValues getMaxMotionValues() const { return m_limits; }
    void setMaxVelocity(int axis, double value);
    void setMaxAcceleration(int axis, double value);
    void setMaxJerk(int axis, double value);
    // Re-initialises the limits of segments first..last for the override.
    void reinitSegments(int first, int last, double override);
    void reinitAll(double override);

    // ---- reader
    void setParams(Params *params);
    void startReader(const Vector6 &start, int segNr);
    void stopReader();
    void setSegmentSource(const QList<QSharedPointer<PathSegment>> *source);
    SegmentsReader *reader() const { return m_reader; }

    // ---- settings
    double getRotZPoint() const { return m_rotZPoint; }
    void setRotZPoint(double value);
    double getMinUpRotSegAngle() const { return m_minUpRotSegAngle; }
    void setMinUpRotSegAngle(double value);
    double getSafeZPoint() const { return m_safeZPoint; }
    void setSafeZPoint(double value);
    bool isFroForG0() const { return m_froForG0; }
    void setFroForG0(bool on);
    double getParsFill() const { return m_parsFill; }
    void setParsFill(double value);
    double getMinPolyAngle() const;
    void setMinPolyAngle(double value);
    QString getConfigName() const { return m_configName; }
    // Node "section" with the linker's node, "rotZPoint", "minUpRotSegAngle", "froForG0" and
    // "parsFill" (the caller owns it).
    ConfigList *getConfig() const;
    // Finds the child "section" of the given node and applies it.
    void setConfig(ConfigList *parent);

    // ---- loading and corner linking
    // Fills the window from the reader. start is where the current execution starts (its A
    // coordinate is the rotation reference); events that find no segment go to carried.
    void load(const Vector6 &start, TrajectoryPlannerState &state, bool rotAxis, QList<IOSynch> &carried,
              Params *params);
    void addFirstSegment(TrajectoryPlannerState &state, bool rotAxis, QList<IOSynch> &carried, Params *params);
    void appendSegment(PathSegment *p, double override, QList<IOSynch> &pending, bool rotAxis);
    // The corner between q and p: a blend, an empty separator or null (owned by the linker).
    PathSegment *linkSegments(PathSegment *q, PathSegment *p, double override, bool rotAxis);
    PathSegment *buildBlend(PathSegment *q, PathSegment *p, bool fixedCut, double override, bool rotAxis);
    void pushSegment(const PathSegment &segment);
    int insertRotations(int first, int last, double angle, Params *params);

    // ---- velocity planning
    // Plans every segment of the window from the state's velocity and acceleration. false when
    // no plan within the limits could be found; the segments then hold an unusable plan and the
    // run must not execute it.
    bool pars(TrajectoryPlannerState &state, bool jog, Params *params);
    void resetPlan(double vStart, double aStart);
    bool standardPars(double vStart, double aStart, int first);
    bool reachVelLimit(int &index, bool zeroVel);
    void connectSegments(int index, bool pathEnd);
    bool physPars(double vStart, double aStart);
    // A temporary straight segment standing for segments first..first+extra.
    void mergeSegments(PathSegment &merged, int first, int extra) const;
    static double findMinVend(const PathSegment &segment);
    static bool parsSegToMinVend(PathSegment &segment);
    void applyMergedPlan(const PathSegment &merged, int first, int extra);
    void spreadPlan(const PathSegment &merged, int first, int extra);
    static return_pars_fragment pars_fragment(double vStart, double aStart, double segLeft, double phaseLeft, double j,
                                              double vmax);
    static double segmentTime(const PathSegment &segment);
    // Velocity at distance x into the segment's plan, -1 when there is none.
    static double getParsedSegVel(const PathSegment &segment, double x);
    void markBlends(int n);
    // Every number of the plan up to the first exact stop is finite.
    bool planIsFinite() const { return planIsFiniteUpTo(std::numeric_limits<int>::max()); }

    // ---- stepping and blend rebuilding
    // Moves the window on after segment 1 was executed; true when the window is now empty.
    bool step(TrajectoryPlannerState &state, QList<IOSynch> &carried);
    // Splits segment 1 where execution left it; false for a type that has no split (nothing
    // changes then).
    bool splitFirstSegment(TrajectoryPlannerState &state);
    // Replaces the blend at i by one built for the override; false when the linker makes none,
    // and then the blend and its neighbours stay as they were.
    bool rebuildPolySeg(int i, double override, bool rotAxis);

Q_SIGNALS:
    void rotZPointChanged_SIG(double value);
    void minUpRotSegAngleChanged_SIG(double value);
    void minPolyAngleChanged_SIG(double value);
    void mtspChanged_SIG(int value);
    void safeZPointChanged_SIG(double value);
    void froForG0Changed_SIG(bool on);
    void initializatorsReady_SIG();
    void parsFillChanged_SIG(double value);
    void segBuildErr_SIG(QString message);
    void cleanup_SIG();

public Q_SLOTS:
    void emitConfig();

private:
    // The inputs of a phase plan of a window segment and everything the plan wrote. Planning a
    // segment again from the same inputs gives the same plan, so the plans of the window's
    // unchanged parts are put back instead of computed anew each pass. A segment keeps its last
    // eight plans: a segment the backward pass slows down is planned forward and then backward,
    // once by every backward run that starts behind it and reaches it (on a long slope down to a
    // stop, several in one pass), and when the first planning fails, forward once more from the
    // run that reaches the velocity limit. These sets of inputs come back in the same order pass
    // after pass; with fewer places than sets, each evicts the one needed next.
    struct PlanMemo
    {
        double vS, vT, aS, sMax, vCap, accLim, jerkLim, vLimit;
        int dir;
        PhaseBlock block;
        double vMax;
        bool parsedErr;
        SegmentParsData pars;
        PathSegment::PhasePlanResult result;
    };
    // A run connectSegments made starting at a segment: what it read of the segments from there
    // (their plans as the velocity planning left them, their lengths and limits) and what it
    // wrote. The run's length and its spread plan depend on nothing else, so where the next pass
    // finds the same, it puts them back instead of growing and spreading the run again.
    struct RunRead
    {
        // Doubles only up to `empty`: compared as one run of bytes.
        PhaseBlock block;
        double sMax, vLimit, accLim, jerkLim;
        bool empty;
    };
    struct RunWrite
    {
        PhaseBlock block;
        double vMax;
        FragmentParsData fragments;
    };
    struct RunMemo
    {
        bool valid = false;
        int n = 0;                   // segments in the run
        std::vector<RunRead> read;   // the run's segments and the two after it
        std::vector<RunWrite> wrote; // the run's segments after spreading (none for one segment)
    };
    struct PlanMemos
    {
        static constexpr int kSlots = 8;
        PlanMemo memo[kSlots];
        int count = 0;
        int next = 0; // the slot a new plan takes once all are used (round robin)
        RunMemo run;  // the run starting at this segment
    };
    // A remembered run starting at index whose reads are unchanged, put back: its length; 0 when
    // there is none.
    int keptRun(int index);
    void rememberRun(int index, int n, const PathSegment &run);
    static void readRun(const PathSegment &seg, bool empty, RunRead &r);
    // PathSegment::planPhases on a segment of the window, memoised.
    PathSegment::PhasePlanResult planWindowSegment(PathSegment &seg, double vS, double vT, double aS, int dir);
    // PathSegment::planPhases remembered by its inputs, for any segment: a phase plan depends on
    // nothing else. After a step the window is planned from a slightly different start, so its
    // segments and the merged runs tried while connecting them go through a few sets of inputs
    // again and again, more than a segment's own two plans hold.
    struct PlanKey
    {
        std::array<quint64, 9> bits; // vS, vT, aS, dir, sMax, vCap, accLim, jerkLim, vLimit, bit for bit
        bool operator==(const PlanKey &o) const
        {
            // Word by word, inline: a library compare call costs more than these nine words.
            quint64 diff = 0;
            for (size_t i = 0; i < bits.size(); ++i)
                diff |= bits[i] ^ o.bits[i];
            return diff == 0;
        }
    };
    struct PlanKeyHash
    {
        size_t operator()(const PlanKey &k) const;
    };
    struct CachedPlan
    {
        PhaseBlock block;
        double vMax;
        bool parsedErr;
        SegmentParsData pars;
        PathSegment::PhasePlanResult result;
    };
    // Two ways per set: a new plan takes the way used less recently, so the plans in use stay.
    // Fixed in size and flat, so that a look-up costs no allocation.
    struct CacheSlot
    {
        PlanKey key;
        bool used = false;
        CachedPlan plan;
    };
    static constexpr size_t kCacheSets = 4096;
    PathSegment::PhasePlanResult planCached(PathSegment &seg, double vS, double vT, double aS, int dir);
    void forgetPlan(const PathSegment *seg);
    // The plan the leading planned segments hold before a new one is made, and its restoration
    // when no new plan can be made: the machine then follows the plan it is already on.
    struct KeptPlan
    {
        PhaseBlock block;
        double vMax = 0.0;
        bool fragment = false;
        FragmentParsData fragments;
        double sMax = 0.0, vLimit = 0.0, accLim = 0.0, jerkLim = 0.0;
    };
    void keepPlan();
    bool restoreKeptPlan(double vStart, double aStart);

    // What the last planning pass did at each window position, so that the next pass can keep the
    // part of that plan which nothing since can have changed instead of planning it again.
    //
    // Up to the first exact stop, a pass plans every segment forward from the velocity the
    // segment before it ends with, and where a segment cannot slow down to its target, plans
    // backward from there until a segment absorbs the difference. Between two positions whose
    // segments and limits are unchanged, the pass therefore repeats the last pass's work exactly
    // once it comes to the first with the same inputs, provided no backward run starting in
    // between reached further back than the first (it would have read segments the new pass
    // planned anew). The segments' records still hold the result of that work beyond the part
    // the run merging rewrote, if no backward run starting at the second or beyond reached
    // behind it. The part ends at the exact stop that ended the last pass, or where the window
    // changed behind it (more segments loaded), and planning goes on from there.
    //
    // Positions count from the front of the list as it stood when the section was made: every
    // segment taken from the front moves m_traceBase on, so the entries of the segments still in
    // the window keep their place.
    struct TraceEntry
    {
        double vS, vT, aS, vCap;                             // the inputs of the forward plan when the pass came here
        double sMax, vLimit, accLim, jerkLim;                // the segment's limits then
        double endStartVel, endStartAcc, endEndVel, endVMax; // what the pass left in these fields
        qint64 chainLow; // the lowest position a backward run starting here planned (kNoChain: none)
    };
    static constexpr int kTraceSize = 2048; // a power of two above any window length
    static constexpr qint64 kNoChain = std::numeric_limits<qint64>::max();
    TraceEntry &traceAt(qint64 position) { return m_trace[static_cast<size_t>(position) & (kTraceSize - 1)]; }
    const TraceEntry &traceAt(qint64 position) const
    {
        return m_trace[static_cast<size_t>(position) & (kTraceSize - 1)];
    }
    void invalidateTrace() { m_traceValid = false; }
    // Before a pass's standardPars: where the last pass's work may be taken over.
    void prepareTakeOver(int probeHigh);
    bool canTakeOver(int f, const PathSegment &seg) const;
    // Keeps the part from f on; the position planning goes on from.
    int takeOver(int f);
    // planIsFinite for the segments up to index last.
    bool planIsFiniteUpTo(int last) const;
    // After a pass that gave a finite plan: the trace describes it.
    void finishTrace(int spreadHigh);

    bool isEmptyAt(int i) const { return i < 0 || i >= m_segs.size() || m_segs.at(i)->getType() == TP_EMPTY; }
    PathSegment *emptySegment() const;
    // The target end velocity of a run of reachVelLimit ending before segment k.
    double runTarget(const PathSegment &run, int k, bool zeroVel) const;
    bool planTo(PathSegment &segment, double vEnd);
    void removeFront();
    void fillEmpty(int n);
    void parsPhaseFragment(PathSegment &s, int k, FragmentParsData &record, double &v, double &a, double &left,
                           double &phaseLeft, double jerk);
    void clearList();

    MaxMotionValues m_workLimits;
    MaxMotionValues m_limits;
    int m_maxSegs = kMaxSegs;
    int m_feederRequest = kFeederRequest;
    int m_count = 0;
    bool m_reloadAll = true;
    int m_emptyCount = 0;
    bool m_needsPars = false;
    // Read by the engine's queries from other threads while the engine thread sets them.
    std::atomic<double> m_minUpRotSegAngle{0.0};
    std::atomic<double> m_rotZPoint{0.0};
    double m_safeZPoint = 0.0;
    double m_parsFill = kParsFill;
    SegmentList m_segs;
    RotationMoveBuilder *m_rotations = nullptr;
    SegmentsLinker *m_linker = nullptr;
    SegmentsReader *m_reader = nullptr;
    QString m_configName;
    // Read by the planner and by the engine's queries while the engine thread sets it.
    std::atomic<bool> m_froForG0{false};
    PathSegment *m_empty = nullptr; // handed out for indexes outside the list
    std::unordered_map<const PathSegment *, PlanMemos> m_planMemo;
    std::vector<CacheSlot> m_planCache;    // kCacheSets × 2, made at the first look-up
    std::vector<unsigned char> m_cacheLru; // per set: the way to replace next
    // Reused from pass to pass; the first m_keptCount entries hold the kept plan.
    std::vector<KeptPlan> m_keptPlan;
    int m_keptCount = 0;
    std::vector<TraceEntry> m_trace;       // kTraceSize entries, made at the first pass
    std::vector<unsigned char> m_tailSame; // this pass, by position: the traced work from here on holds
    qint64 m_traceBase = 0;                // segments taken from the front since the section was made
    bool m_traceValid = false;
    bool m_tracing = false;   // the pass's own standardPars runs: it records and may take over
    qint64 m_traceEnd = 0;    // the first empty position of the traced pass
    qint64 m_traceSpread = 0; // the last position the traced pass's run merging rewrote
    // The lowest and highest position whose segment was replaced since the traced pass.
    qint64 m_replacedLow = std::numeric_limits<qint64>::max();
    qint64 m_replacedHigh = std::numeric_limits<qint64>::min();
    int m_takeOverFrom = 0; // this pass: the first position a take-over may start at (0: none)
    int m_keepTo = 0;       // this pass: the kept part ends before this position
    int m_passEnd = 0;      // this pass: the first empty position
    int m_takenFrom = 0;    // this pass: where the kept part starts (0: nothing kept)
    int m_writeHigh = 0;    // the last position applyMergedPlan or spreadPlan wrote a plan to
    int m_jointsFrom = 1;   // the first position whose joint bookkeeping the next load must redo
};
