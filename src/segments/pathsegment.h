#pragma once

#include "base/act.h"
#include "base/segmenttype.h"
#include "base/vectors.h"
#include "segments/codeword.h"
#include "segments/pathsegmentdata.h"
#include "segments/plannerrecords.h"
#include "segments/segmentextrainfo.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class Params;

// One command word of a G-code block (G, M, T, S, F or a parameter assignment) with its argument
// words, turned into a typed move or action. A plain value type: copying copies the data record
// (with its planner record) deeply and shares the word lists. It travels between threads as a
// QSharedPointer and is written by one thread at a time.
//
// Inside a segment lengths are in native units (parameter 9000), angular axis positions in radians
// and feeds of moves in native units per second. The programmed feed F is a length per minute in
// the program's units (G20: inches per minute), so it is converted as the coordinates are. Errors
// of construction and build are thrown as QString.
class PathSegment
{
    // The build's error texts are translated in the segment's own context.
    Q_DECLARE_TR_FUNCTIONS(PathSegment)

public:
    // From one command word (the first) with its argument words: finds the type, runs the argument
    // checks and creates the data record. `absAxes`: which axes stay absolute under G91 (0 none,
    // 1 all, 2 the one normal to the active plane). Throws a QString on any error.
    PathSegment(const QList<CodeAndExpression> &words, bool machineCoords, int absAxes);
    // An empty segment of the given type: no words, line and command numbers -1.
    explicit PathSegment(int type);
    PathSegment(const PathSegment &other);
    PathSegment &operator=(const PathSegment &other);
    ~PathSegment();

    QString typeName() const;
    // Name of a segment type value, "(UNKNOWN?)" for a value without a name.
    static QString typeName(int type) { return pathSegmentTypeName(type); }
    // The nearest integer (halves up) when it is not negative and within 1e-5 of v; else -1.
    static int toCodeNumber(double v);
    // Index of the first word with the code id; -1 when there is none.
    static int findWordIndex(const QList<CodeAndExpression> &words, int codeId);
    int findWorkWordIndex(int codeId) const;
    // A program length in native units: unchanged when program and native units agree, × 25.4 for
    // an inch program, else / 25.4.
    static double toNativeUnits(double value, Params *params);
    // The programmed feed F, a length per minute in the program's units, in native units per
    // minute: F times the unit factor (toNativeUnits of 1). A feed too large for a double stays
    // the largest one, which the axis limits bound as they bound any high feed.
    static double nativeFeed(double feed, double unitFactor);
    static double nativeFeed(double feed, Params *params) { return nativeFeed(feed, toNativeUnits(1.0, params)); }

    // ---- segment fields
    int getType() const { return m_type; }
    QList<CodeAndExpression> getWords() const { return m_words; }
    QList<CodeAndExpression> getWorkWords() const { return m_workWords; }
    int getLine() const { return m_line; }
    void setLine(int line) { m_line = line; }
    int getOrigLine() const { return m_origLine; }
    void setOrigLine(int line) { m_origLine = line; }
    int getBlockNr() const { return m_blockNr; }
    void setBlockNr(int n) { m_blockNr = n; }
    int getCommNr() const { return m_commNr; }
    // Sets the command number and the last command number.
    void setCommNr(int n);
    int getLastCommNr() const { return m_lastCommNr; }
    bool isSplit() const { return m_isSplit; }
    void setSplit(bool split) { m_isSplit = split; }
    bool isPolarMove() const { return m_polarMove; }
    void setPolarMove(bool polar) { m_polarMove = polar; }
    bool isMachineCoords() const { return m_machineCoords; }
    int getAbsAxes() const { return m_absAxes; }
    void setAbsAxes(int absAxes) { m_absAxes = absAxes; }
    int getGKind() const { return m_gKind; }
    int getMotionKind() const { return m_motionKind; }
    void setMotionKind(int kind) { m_motionKind = kind; }
    bool isStartAvail() const { return m_startAvail; }
    void setStartAvail(bool avail) { m_startAvail = avail; }
    QList<double> getCycleValues() const { return m_cycleValues; }
    void setCycleValues(const QList<double> &values) { m_cycleValues = values; }
    // The tool and wear offsets in force at the segment (set by the build pass).
    Vector6 getSegStartPos() const { return m_rare ? m_rare->segStartPos : Vector6(); }
    void setSegStartPos(const Vector6 &v);
    Vector6 getSegEndPos() const { return m_rare ? m_rare->segEndPos : Vector6(); }
    void setSegEndPos(const Vector6 &v);
    SegmentExtraInfo getExtraInfo() const { return m_rare ? m_rare->extraInfo : SegmentExtraInfo(); }
    void setExtraInfo(const SegmentExtraInfo &info);
    StartPointInfo getStartPointInfo() const { return getExtraInfo(); }
    void setStartPointInfo(const StartPointInfo &info) { setExtraInfo(info); }
    ActSource getActSource() const { return m_actSource; }
    void setActSource(const ActSource &source) { m_actSource = source; }
    bool isCycleInitPlane() const { return m_cycleInitPlane; }
    void setCycleInitPlane(bool on) { m_cycleInitPlane = on; }
    // The data record (never null).
    const PathSegmentData *data() const { return m_data; }

    // ---- data record values
    Vector6 getAuxPos() const { return m_data->getAuxPos(); }
    Vector6 getStartPos() const { return m_data->getStartPos(); }
    Vector6 getEndPos() const { return m_data->getEndPos(); }
    double getFeed() const { return m_data->getFeed(); }
    int getProbeKind() const { return m_data->getProbeKind(); }
    double getLen() const { return m_data->getLen(); }
    double getOrigLen() const { return m_data->getOrigLen(); }
    double getExecValue() const { return m_data->getExecValue(); }
    bool getPolyFlag() const { return m_data->getPolyFlag(); }
    GeomBlock getGeomBlock() const { return m_data->getGeomBlock(); }
    int getFitRemaining() const { return m_data->getFitRemaining(); }
    Vector3 getCenter() const { return m_data->getCentre(); }
    Vector2 getHelixCoef() const { return m_data->getHelixCoef(); }
    int getPlane() const { return m_data->getPlane(); }
    double getRadius() const { return m_data->getRadius(); }
    double getArcStartAngle() const { return m_data->getStartAngle(); }
    double getArcEndAngle() const { return m_data->getEndAngle(); }
    int getArcDir() const { return m_data->getArcDir(); }
    Vector4 getPlaneCoefs() const { return m_data->getPlaneCoefs(); }
    double getFrameAngle1() const { return m_data->getFrameAngle1(); }
    double getFrameAngle2() const { return m_data->getFrameAngle2(); }
    double getFrameAngle3() const { return m_data->getFrameAngle3(); }
    double getSweep() const { return m_data->getSweep(); }
    RotationMatrix getToLocal() const { return m_data->getToLocal(); }
    RotationMatrix getToWorld() const { return m_data->getToWorld(); }
    void appendSubsegmentEnd(double v) { m_data->appendSubSegEnd(v); }
    void appendSubsegmentSource(int v) { m_data->appendSubSegSource(v); }
    void appendSubsegmentLine(int v) { m_data->appendSubSegLine(v); }
    void appendSubsegmentSrcLine(int v) { m_data->appendSubSegSrcLine(v); }
    int getSubsegmentsCount() const { return m_data->getSubSegCount(); }
    double getSubsegmentEnd(int i) const { return m_data->getSubSegEnd(i); }
    int getSubsegmentSource(int i) const { return m_data->getSubSegSource(i); }
    int getSubsegmentLine(int i) const { return m_data->getSubSegLine(i); }
    int getSubsegmentSrcLine(int i) const { return m_data->getSubSegSrcLine(i); }
    void renumberSubsegmentSources(int last) { m_data->renumberSubSegSources(last); }
    PolyCoefs getPolyCoefs() const { return m_data->getPolyCoefs(); }
    double getBlendDeviation() const { return m_data->getBlendDeviation(); }
    double getOverrideFactor() const { return m_data->getOverrideFactor(); }
    int getInType() const { return m_data->getInType(); }
    int getOutType() const { return m_data->getOutType(); }
    Vector6 getRotateTarget() const { return m_data->getRotateTarget(); }
    double getG68Angle() const { return m_data->getG68Angle(); }
    Vector6 getG92Offset() const { return m_data->getG92Offset(); }
    uint8_t getG92Mode() const { return m_data->getG92Cmd(); }
    double getDwellTime() const { return m_data->getDwellTime(); }
    int getMacroNr() const { return m_data->getMacroNr(); }
    int getToolNr() const { return m_data->getToolNr(); }
    int getToolOffsetNr() const { return m_data->getToolOffsetNr(); }
    double getThreadValue2() const { return m_data->getThreadValue2(); }
    // The one event of an I/O synch record (not the planner record's event list).
    IOSynch getIOSynch() const { return m_data->getIOSynch(); }
    int getOffsetBaseNr() const { return m_data->getOffsetBaseNr(); }
    Vector6 getOffsetBase() const { return m_data->getOffsetBasePos(); }

    // Setters forwarding to the data record; a record class that does not hold the value ignores it.
    void setMoveVector2(const Vector6 &v) { m_data->setAuxPos(v); }
    void setStartPos(const Vector6 &v) { m_data->setStartPos(v); }
    void setEndPos(const Vector6 &v) { m_data->setEndPos(v); }
    void setFeed(double v) { m_data->setFeed(v); }
    void setLen(double v) { m_data->setLen(v); }
    void setOrigLen(double v) { m_data->setOrigLen(v); }
    void setExecValue(double v) { m_data->setExecValue(v); }
    void setGeomBlock(const GeomBlock &v) { m_data->setGeomBlock(v); }
    void setFitRemaining(int v) { m_data->setFitRemaining(v); }
    void setPolyFlag(bool v) { m_data->setPolyFlag(v); }
    void setCentre(const Vector3 &v) { m_data->setCentre(v); }
    void setHelixCoef(const Vector2 &v) { m_data->setHelixCoef(v); }
    void setPlane(int v) { m_data->setPlane(v); }
    void setRadius(double v) { m_data->setRadius(v); }
    void setArcStartAngle(double v) { m_data->setStartAngle(v); }
    void setArcEndAngle(double v) { m_data->setEndAngle(v); }
    void setArcDir(int v) { m_data->setArcDir(v); }
    void setPlaneCoefs(const Vector4 &v) { m_data->setPlaneCoefs(v); }
    void setFrameAngle1(double v) { m_data->setFrameAngle1(v); }
    void setFrameAngle2(double v) { m_data->setFrameAngle2(v); }
    void setFrameAngle3(double v) { m_data->setFrameAngle3(v); }
    void setSweep(double v) { m_data->setSweep(v); }
    void setToLocal(const RotationMatrix &v) { m_data->setToLocal(v); }
    void setToWorld(const RotationMatrix &v) { m_data->setToWorld(v); }
    void clearSubsegments() { m_data->clearSubSegs(); }
    void setInType(int v) { m_data->setInType(v); }
    void setOutType(int v) { m_data->setOutType(v); }
    void setPolyCoefs(const PolyCoefs &v) { m_data->setPolyCoefs(v); }
    void setBlendDeviation(double v) { m_data->setBlendDeviation(v); }
    void setOverrideFactor(double v) { m_data->setOverrideFactor(v); }
    void setRotateTarget(const Vector6 &v) { m_data->setRotateTarget(v); }
    void setRotateTargetAt(int index, double value) { m_data->setRotateTargetAt(index, value); }
    void setMacroNr(int v) { m_data->setMacroNr(v); }
    void setIOSynch(const IOSynch &v) { m_data->setIOSynch(v); }

    // ---- planner record: 0, false or empty while the segment has none; setters make it.
#define KESTRIN_MOTION_FIELD(Type, field, getter, setter) \
    Type getter() const \
    { \
        return m_data->getter(); \
    } \
    void setter(const Type &v) \
    { \
        m_data->setter(v); \
    }
#define KESTRIN_MOTION_FIELD_RO(Type, field, getter, setter) \
    Type getter() const \
    { \
        return m_data->getter(); \
    }
#include "segments/motionrecordfields.inc"
#undef KESTRIN_MOTION_FIELD_RO
#undef KESTRIN_MOTION_FIELD

    double getSMax() const
    {
        return m_data->getSMax();
    }
    // Stores max(value, 0).
    void setSMax(double v)
    {
        m_data->setSMax(v);
    }
    // sMax = max((1 - startCut - endCut) × length, 0).
    void updateSMax();
    double getStartCutLen() const
    {
        return getStartCut() * getLen();
    }
    double getEndCutLen() const
    {
        return getEndCut() * getLen();
    }
    double getMaxEndCutLen() const
    {
        return getMaxEndCut() * getLen();
    }
    MaxMotionValues getMaxMotionValues() const
    {
        return m_data->getMaxMotionValues();
    }
    void setMaxMotionValues(const MaxMotionValues &m)
    {
        m_data->setMaxMotionValues(m);
    }
    double getPhaseStartVel(int i) const
    {
        return m_data->getPhaseStartVel(i);
    }
    double getPhaseStartAcc(int i) const
    {
        return m_data->getPhaseStartAcc(i);
    }
    double getPhaseJerk(int i) const
    {
        return m_data->getPhaseJerk(i);
    }
    double getPhaseTime(int i) const
    {
        return m_data->getPhaseTime(i);
    }
    double getPhaseDist(int i) const
    {
        return m_data->getPhaseDist(i);
    }
    // Phase i, 0..6 (not tested); the phase jerk is written only by the phase planning.
    void setPhaseStartVel(int i, double v)
    {
        m_data->setPhaseStartVel(i, v);
    }
    void setPhaseStartAcc(int i, double v)
    {
        m_data->setPhaseStartAcc(i, v);
    }
    void setPhaseTime(int i, double v)
    {
        m_data->setPhaseTime(i, v);
    }
    void setPhaseDist(int i, double v)
    {
        m_data->setPhaseDist(i, v);
    }
    PhaseBlock getPhaseBlock() const
    {
        return m_data->getPhaseBlock();
    }
    // Sums of the seven phase distances and times.
    double getTotDist() const;
    double getTotTime() const;

    // Raises the last command number to the event's and appends it to the planner record's list.
    void addIOSynch(const IOSynch &s);
    bool hasIOSynchs() const;
    // The planner record's event list, null while the segment has no planner record; the executor
    // removes the events it has carried out.
    QList<IOSynch> *getIOSynchList()
    {
        return m_data->getIOSynchList();
    }
    const QList<IOSynch> *getIOSynchList() const
    {
        return m_data->getIOSynchList();
    }
    // Removes and returns the first event; a default event without a planner record. With a record
    // the list must not be empty (test hasIOSynchs first).
    IOSynch takeIOSynch();

    // ---- small operations
    // The data record is a move record or one below it.
    bool hasMoveData() const;
    // TP_PROBE, TP_G81_CYCLE, TP_G82_CYCLE, TP_G83_CYCLE and TP_RET_HOME.
    bool isCycleLikeMove() const;
    // A rotary-only move on which every moving axis from A up to the axis count is rotary.
    bool isPureRotaryMove(Params *params) const;

    // ---- evaluation
    // Position (order 0) or its first, second or third derivative by path length (orders 1 to 3)
    // at s, measured from the end of the start cut (for a blend from its own start). Evaluation
    // outside 0..smax extrapolates. A non-finite result is an error of the segment: it throws a
    // QString and is never handed out as a position.
    Vector6 Path6(double s, int order) const;
    // Path6 of orders 0 to 3 at s in one evaluation (the geometry and the angle read once): the
    // same numbers, bit for bit, and the same error.
    void Path6UpTo3(double s, Vector6 (&d)[4]) const;
    // Kind 0: direction of travel in the XY plane; kinds 1 to 3: its first to third derivative by
    // path length, where the segment type has them (0 otherwise). `fallback` is kind 0 of a
    // straight move whose tangential angle is not set.
    double tangentAngle(double s, int kind, double fallback) const;
    // Position, first and second derivative at s, six values each.
    std::array<double, 18> pathDerivatives(double s) const;
    // The tangential rotation angle at the start and its change along the segment, or -1000 for
    // both while rotation following is off.
    void updateRotAngle(double offset);

    // ---- velocity planning
    // Prepares a move for velocity planning: derivative extremes (once), velocity limits from the
    // axis limits, the geometry and the feed × feedFactor (rapids ignore the feed and take the
    // factor, capped at 1, only with scaleRapids or a factor below 1e-10; threads always use 1).
    // Returns, for a corner blend, a shorter cut length at which it would still allow the feed
    // velocity (-1 when there is none); for TP_EMPTY and TP_ROTATE the execution value.
    double init(double feedFactor, bool scaleRapids, double cutLen);
    // The per-axis derivative extremes of the usable path, once per segment.
    void Extreme();
    void extremesStraight();
    void extremesThread();
    void extremesArc();
    void extremesFreeArc();
    void extremesBlend();
    struct PhasePlanResult
    {
        int32_t failed = 0;  // no valid plan
        int32_t reached = 0; // a backward plan reaches its target within the segment
    };
    // Plans the seven-phase jerk-limited velocity profile over the usable length from (vS, aS) to
    // vT (dir 1 forward; -1 backward: vS is the velocity at the end, vT the one wanted at the start,
    // and the phases are stored mirrored). Never throws; a failed plan sets parsedErr and leaves
    // finite (all-zero) phases.
    PhasePlanResult planPhases(double vS, double vT, double aS, int dir);

    // ---- build (the argument checks run in the constructor from words)
    // The axis settings an end position reads: enabled, rotary, the display mode and the shortest
    // way of a rotary axis. Each store read takes the store's lock, so a pass that builds many
    // segments reads them once and hands them to every build.
    struct AxisSettings
    {
        bool enabled[6] = {};
        bool rotary[6] = {};
        int dispMode[6] = {};
        bool shortestWay[6] = {};
    };
    static AxisSettings readAxisSettings(Params *params);
    // The modal values a move's build reads from the store: distance mode, program to native
    // length factor, X diameter mode, plane, total offset, G68 on, feed rate and precision. They
    // change only when the store is written, so a pass reads them again only after a segment
    // that writes the store.
    struct ModalSettings
    {
        bool incremental = false;
        double unitFactor = 1.0;
        bool diameter = false;
        int normalAxis = 2;
        Vector6 totalOffset;
        bool g68Active = false;
        double feedrate = 0.0;
        double precision = 0.0;
    };
    static ModalSettings readModalSettings(Params *params);
    // Builds the segment's data from the machine position at its start (reference coordinates) and
    // the parameter store with the modal state of that point of the program. Without axis
    // settings the build reads those of the axes it moves from the store, without modal settings
    // the modal values. Throws a QString.
    void build(const Vector6 &start, Params *params, const AxisSettings *axes = nullptr,
               const ModalSettings *modal = nullptr);
    void checkArguments();
    Vector6 computeEndPos(const Vector6 &start, Params *params, const AxisSettings *axes = nullptr,
                          const ModalSettings *modal = nullptr);
    double axisTarget(int axis, int codeId, double current, Params *params);
    void rotateWorkWords(const Vector6 &start, Params *params);
    void buildStraight(const Vector6 &start, Params *params, const AxisSettings *axes = nullptr,
                       const ModalSettings *modal = nullptr);
    void buildArc(const Vector6 &start, Params *params, const AxisSettings *axes = nullptr,
                  const ModalSettings *modal = nullptr);
    void buildThread(const Vector6 &start, Params *params, const AxisSettings *axes = nullptr,
                     const ModalSettings *modal = nullptr);
    void buildOffsetBase(Params *params);
    void buildRotation(Params *params);
    void buildG92(const Vector6 &start, Params *params);

private:
    // Path6 of the orders first..last into out[0..last - first] (straight moves, arcs, blends).
    void evalPath(double s, int first, int last, Vector6 *out) const;
    // The modal state and axis facts an end position needs, read once per build.
    struct EndPosContext;
    // Facts of the axes in `axes` (bit i for axis i) only: each store read takes its lock.
    // With `settings` the axis facts come from there instead of the store.
    EndPosContext endPosContext(Params *params, unsigned axes, const AxisSettings *settings = nullptr,
                                const ModalSettings *modal = nullptr) const;
    double axisTarget(int axis, int codeId, double current, Params *params, const EndPosContext &context);
    // Centre and radius of an arc through start and end with the given radius (plane coordinates
    // first, second); bigArc picks the centre of the longer way round.
    void arcCentreFromR(double s1, double s2, double e1, double e2, double radius, bool bigArc, double tolerance,
                        double *c1, double *c2, double *settledRadius) const;
    void arcCentreFromRadius(double s1, double s2, double e1, double e2, double radius, bool bigArc, double tolerance,
                             double *c1, double *c2, double *settledRadius) const;
    static void circleCentres(double s1, double s2, double e1, double e2, double radius, double *first1, double *first2,
                              double *second1, double *second2);
    static void settleArcCentre(double s1, double s2, double e1, double e2, double tolerance, double *c1, double *c2,
                                double *radius);
    void createData(const PathSegmentData *source);
    // The value of word `index` of the given list, evaluated against the store; a non-finite value
    // is an error of the segment.
    double wordValue(QList<CodeAndExpression> &list, int index, Params *params) const;
    double feedOfMove(double feed) const;
    void buildStraightOrThread(const Vector6 &start, Params *params, bool thread, const AxisSettings *axes,
                               const ModalSettings *modal);
    void buildIOSynch(Params *params);
    void requireFiniteGeometry() const;
    // The common last step of the extremes: path acceleration and jerk limits from the axis limits
    // and the per-axis factors.
    void limitStep(const double factors[6]);

    QList<CodeAndExpression> m_words;
    QList<CodeAndExpression> m_workWords;
    int m_type = TP_EMPTY;
    int m_line = -1;
    int m_origLine = -1;
    int m_blockNr = -1;
    int m_commNr = -1;
    int m_lastCommNr = -1;
    bool m_isSplit = false;
    bool m_polarMove = false;
    bool m_machineCoords = false;
    int m_absAxes = 0;
    int m_gKind = 0;
    int m_motionKind = 0;
    bool m_startAvail = true;
    QList<double> m_cycleValues;
    // Values most segments of a loaded program leave at zero (the tool offsets, the start-from-
    // line record): kept apart and made by the first write of a value that is not zero, so a
    // short move does not carry 160 bytes of zeros.
    struct RareFields
    {
        Vector6 segStartPos;
        Vector6 segEndPos;
        SegmentExtraInfo extraInfo;
    };
    RareFields &rareFields();
    std::unique_ptr<RareFields> m_rare;
    ActSource m_actSource;
    bool m_cycleInitPlane = false;
    PathSegmentData *m_data = nullptr;
};
