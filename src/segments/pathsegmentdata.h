/*
 * Holds the data of one path segment in two parts: values that depend on the kind of segment,
 * reached through virtual accessors, and planner values shared by the kinds, reached through
 * accessors that forward to m_motion. The classes build on each other: PathSegmentMoveData adds
 * positions, PathSegmentResultantData a feed, PathSegmentExecutableData lengths, and the arc,
 * poly, rotate, straight and thread records their own geometry. The class of a record is fixed
 * when it is made, so changing the kind means building a new record from the old one. Setters
 * store fields one by one, and the caller keeps related fields consistent.
 */
#pragma once

#include "base/vectors.h"
#include "segments/plannerrecords.h"
#include "segments/recordslab.h"
#include "segments/segmentmotionrecord.h"

#include <Eigen/Core>
#include <QList>
#include <cstdint>
#include <memory>

// Six rates (axis change per unit of path parameter, X..C) in column 0 and the six axis values at
// path parameter 0 in column 1: axis k at s is rate_k × s + value_k. Stored column after column.
using GeomBlock = Eigen::Matrix<double, 6, 2>;
// A blend's quintic per axis: row = axis X..C, column j = coefficient of s^(5 - j); stored column
// by column (entry of row r and column j at position r + 6j).
using PolyCoefs = Eigen::Matrix<double, 6, 6>;
using RotationMatrix = Eigen::Matrix3d;

// The type-specific record of a path segment. Every record answers the whole interface: the base
// class returns a zero (−1 for the macro number) and ignores writes, and each class overrides the
// values it stores, so callers read and write any record without knowing its class.
//
// Besides its own fields every record owns an optional planner record, made by the first write
// through the forwarding accessors below. Without it the getters answer 0, false, zero vectors,
// empty lists and the composite defaults.
//
// A record built from another one (the copy constructors below) takes every field of its class
// through the source's getters and deep-copies the planner record. Not synchronised.
class PathSegmentData
{
public:
    // One record per segment of a loaded program: they come from the record slabs, aligned for the
    // Eigen blocks of the derived records.
    KESTRIN_SLAB_RECORD(16)

    PathSegmentData() = default;
    // Explicit, so passing a record by value as a PathSegmentData does not compile, where it would
    // otherwise quietly cut off the derived fields.
    explicit PathSegmentData(const PathSegmentData &other);
    // This also removes the implicit assignment of the derived classes. A record's content is
    // replaced through its setters or by building a new record.
    PathSegmentData &operator=(const PathSegmentData &) = delete;

    // Virtual, because deleting a record through a base pointer must also run the derived
    // destructor, which frees lists such as m_subSegEnds.
    virtual ~PathSegmentData();
    // Positions, like the other composite values of this interface, are returned by value.
    // Changing the result does not change the record: to alter one axis, read the vector, change
    // it and set it again.
    virtual Vector6 getAuxPos() const { return Vector6(); }
    virtual void setAuxPos(const Vector6 &) { }
    virtual Vector6 getStartPos() const { return Vector6(); }
    virtual void setStartPos(const Vector6 &) { }
    virtual Vector6 getEndPos() const { return Vector6(); }
    virtual void setEndPos(const Vector6 &) { }
    virtual double getFeed() const { return 0.0; }
    virtual void setFeed(double) { }
    virtual bool getSpareFlag() const { return false; }
    virtual void setSpareFlag(bool) { }
    virtual int getProbeKind() const { return 0; }
    virtual void setProbeKind(int) { }
    virtual double getLen() const { return 0.0; }
    virtual void setLen(double) { }
    virtual double getOrigLen() const { return 0.0; }
    virtual void setOrigLen(double) { }
    virtual double getExecValue() const { return 0.0; }
    virtual void setExecValue(double) { }
    virtual bool getPolyFlag() const { return false; }
    virtual void setPolyFlag(bool) { }
    virtual GeomBlock getGeomBlock() const { return GeomBlock::Zero(); }
    virtual void setGeomBlock(const GeomBlock &) { }
    virtual int getFitRemaining() const { return 0; }
    virtual void setFitRemaining(int) { }
    virtual Vector3 getCentre() const { return Vector3(); }
    virtual void setCentre(const Vector3 &) { }
    virtual Vector2 getHelixCoef() const { return Vector2(); }
    virtual void setHelixCoef(const Vector2 &) { }
    virtual int getPlane() const { return 0; }
    virtual void setPlane(int) { }
    virtual double getRadius() const { return 0.0; }
    virtual void setRadius(double) { }
    virtual double getStartAngle() const { return 0.0; }
    virtual void setStartAngle(double) { }
    virtual double getEndAngle() const { return 0.0; }
    virtual void setEndAngle(double) { }
    virtual int getArcDir() const { return 0; }
    virtual void setArcDir(int) { }
    virtual Vector4 getPlaneCoefs() const { return Vector4(); }
    virtual void setPlaneCoefs(const Vector4 &) { }
    virtual double getFrameAngle1() const { return 0.0; }
    virtual void setFrameAngle1(double) { }
    virtual double getFrameAngle2() const { return 0.0; }
    virtual void setFrameAngle2(double) { }
    virtual double getFrameAngle3() const { return 0.0; }
    virtual void setFrameAngle3(double) { }
    virtual double getSweep() const { return 0.0; }
    virtual void setSweep(double) { }
    virtual RotationMatrix getToLocal() const { return RotationMatrix::Zero(); }
    virtual void setToLocal(const RotationMatrix &) { }
    virtual RotationMatrix getToWorld() const { return RotationMatrix::Zero(); }
    virtual void setToWorld(const RotationMatrix &) { }
    virtual void appendSubSegEnd(double) { }
    // Upper bound for the index of the per-sub-segment getters. A class without sub-segments
    // answers 0, so a loop over them does nothing there and callers need not ask for the class.
    virtual int getSubSegCount() const { return 0; }
    virtual int getSubSegSource(int) const { return 0; }
    virtual void appendSubSegSource(int) { }
    virtual int getSubSegLine(int) const { return 0; }
    virtual void appendSubSegLine(int) { }
    virtual int getSubSegSrcLine(int) const { return 0; }
    virtual void appendSubSegSrcLine(int) { }
    virtual double getSubSegEnd(int) const { return 0.0; }
    virtual void clearSubSegs() { }
    virtual void renumberSubSegSources(int) { }
    virtual double getG68Angle() const { return 0.0; }
    virtual void setG68Angle(double) { }
    virtual Vector6 getG92Offset() const { return Vector6(); }
    virtual void setG92Offset(const Vector6 &) { }
    virtual uint8_t getG92Cmd() const { return 0; }
    virtual void setG92Cmd(uint8_t) { }
    virtual int getInType() const { return 0; }
    virtual void setInType(int) { }
    virtual int getOutType() const { return 0; }
    virtual void setOutType(int) { }
    virtual PolyCoefs getPolyCoefs() const { return PolyCoefs::Zero(); }
    virtual void setPolyCoefs(const PolyCoefs &) { }
    virtual double getBlendDeviation() const { return 0.0; }
    virtual void setBlendDeviation(double) { }
    virtual double getOverrideFactor() const { return 0.0; }
    virtual void setOverrideFactor(double) { }
    virtual Vector6 getRotateTarget() const { return Vector6(); }
    virtual void setRotateTarget(const Vector6 &) { }
    virtual void setRotateTargetAt(int, double) { }
    virtual double getDwellTime() const { return 0.0; }
    virtual void setDwellTime(double) { }
    // −1 keeps "no macro number" apart from a stored number 0.
    virtual int getMacroNr() const { return -1; }
    virtual void setMacroNr(int) { }
    virtual int getToolNr() const { return 0; }
    virtual void setToolNr(int) { }
    virtual int getToolOffsetNr() const { return 0; }
    virtual void setToolOffsetNr(int) { }
    virtual double getThreadValue1() const { return 0.0; }
    virtual void setThreadValue1(double) { }
    virtual double getThreadValue2() const { return 0.0; }
    virtual void setThreadValue2(double) { }
    virtual IOSynch getIOSynch() const { return IOSynch(); }
    virtual void setIOSynch(const IOSynch &) { }
    virtual int getOffsetBaseNr() const { return 0; }
    virtual void setOffsetBaseNr(int) { }
    virtual Vector6 getOffsetBasePos() const { return Vector6(); }
    virtual void setOffsetBasePos(const Vector6 &) { }

    // ---- planner record
    bool hasMotionRecord() const { return m_motion != nullptr; }
    // Null while there is none.
    const SegmentMotionRecord *motionRecord() const { return m_motion.get(); }
    // Makes the record with its defaults when there is none. (The planner's passes write through
    // it for every segment; the common case, a record that is there, is inline.)
    SegmentMotionRecord &motionRecordForWrite() { return m_motion ? *m_motion : makeMotionRecord(); }

// Turns an entry of the include file below into an inline getter and setter for one member of
// SegmentMotionRecord. The getter answers Type() while there is no record, which is 0 for a number
// and false for a flag. The setter makes the record first, so even storing a 0 creates one. Both
// macros are undefined after the include, which keeps their names out of the files that include
// this header.
#define KESTRIN_MOTION_FIELD(Type, field, getter, setter) \
    Type getter() const \
    { \
        return m_motion ? m_motion->field : Type(); \
    } \
    void setter(const Type &v) \
    { \
        motionRecordForWrite().field = v; \
    }
// Same expansion under a second name: an entry written with it gets a getter and a setter as well.
#define KESTRIN_MOTION_FIELD_RO KESTRIN_MOTION_FIELD
#include "segments/motionrecordfields.inc"
#undef KESTRIN_MOTION_FIELD_RO
#undef KESTRIN_MOTION_FIELD

    double getSMax() const
    {
        return m_motion ? m_motion->sMax : 0.0;
    }
    // Stores max(value, 0).
    void setSMax(double v);
    // A record with all 18 limits 0 while there is no planner record.
    MaxMotionValues getMaxMotionValues() const;
    // Stores the limits of all axes in one go. Writing zero limits still makes a planner record,
    // after which hasMotionRecord answers true.
    void setMaxMotionValues(const MaxMotionValues &m);
    // Limits of axis i; 0 without a record or for i outside 0..5.
    double getAxisMaxVel(int i) const;
    double getAxisMaxAcc(int i) const;
    double getAxisMaxJerk(int i) const;
    // Phase i, 0..6 (not tested).
    MotionPhase getPhase(int i) const
    {
        return m_motion ? m_motion->phases[i] : MotionPhase();
    }
    // This getter and the four after it take their number from a copy of the phase made by
    // getPhase, and its range for i holds for them too. To read a whole plan, readPhaseBlock tests
    // for the record once instead of once per value.
    double getPhaseStartVel(int i) const
    {
        return getPhase(i).startVel;
    }
    double getPhaseStartAcc(int i) const
    {
        return getPhase(i).startAcc;
    }
    double getPhaseJerk(int i) const
    {
        return getPhase(i).jerk;
    }
    double getPhaseTime(int i) const
    {
        return getPhase(i).time;
    }
    double getPhaseDist(int i) const
    {
        return getPhase(i).dist;
    }
    // This setter and the four after it change one number of phase i and leave the rest of the
    // plan as it is; nothing is recomputed, so the caller keeps times, distances and velocities in
    // agreement. The index is not tested here either, and the first write makes the record.
    void setPhaseStartVel(int i, double v)
    {
        motionRecordForWrite().phases[i].startVel = v;
    }
    void setPhaseStartAcc(int i, double v)
    {
        motionRecordForWrite().phases[i].startAcc = v;
    }
    void setPhaseJerk(int i, double v)
    {
        motionRecordForWrite().phases[i].jerk = v;
    }
    void setPhaseTime(int i, double v)
    {
        motionRecordForWrite().phases[i].time = v;
    }
    void setPhaseDist(int i, double v)
    {
        motionRecordForWrite().phases[i].dist = v;
    }
    // The seven phases with vMid, endVel and endAcc; all zero without a record. (Inline: the
    // planner's passes read and write whole plans of every window segment.)
    PhaseBlock getPhaseBlock() const
    {
        PhaseBlock b;
        readPhaseBlock(b);
        return b;
    }
    // getPhaseBlock into a block the caller holds, without a temporary.
    void readPhaseBlock(PhaseBlock &b) const
    {
        // The block is reset as a whole, so a caller that reuses one block for several segments
        // does not see the plan of the previous segment here.
        if (!m_motion) {
            b = PhaseBlock();
            return;
        }
        for (int i = 0; i < 7; ++i)
            b.phases[i] = m_motion->phases[i];
        b.vMid = m_motion->vMid;
        b.endVel = m_motion->endVel;
        b.endAcc = m_motion->endAcc;
    }
    // A phase plan put back as PathSegment::planPhases writes it: a forward plan (dir 1) leaves
    // the jerks of the two constant-acceleration phases as they were, a backward plan every jerk.
    void setPlannedBlock(const PhaseBlock &block, int dir)
    {
        // Made before the loop reads the old jerks: on a segment without a planner record those
        // are the defaults of the new one.
        SegmentMotionRecord &m = motionRecordForWrite();
        for (int i = 0; i < 7; ++i) {
            const double jerk = m.phases[i].jerk;
            m.phases[i] = block.phases[i];
            if (dir != 1 || i == 2 || i == 5)
                m.phases[i].jerk = jerk;
        }
        // These three are taken from the block for either value of dir.
        m.vMid = block.vMid;
        m.endVel = block.endVel;
        m.endAcc = block.endAcc;
    }
    // Null while there is no planner record.
    QList<IOSynch> *getIOSynchList()
    {
        // Points at the list inside the record, so changes through it are changes to the segment.
        // The pointer stays valid until this object is destroyed. While it is null, addIOSynch is
        // the way to store a first event, since it makes the record.
        return m_motion ? &m_motion->ioSynchs : nullptr;
    }
    const QList<IOSynch> *getIOSynchList() const
    {
        return m_motion ? &m_motion->ioSynchs : nullptr;
    }
    // Appends to the record's event list (oldest first).
    void addIOSynch(const IOSynch &s);

private:
    SegmentMotionRecord &makeMotionRecord();

    // Owned by this object alone. Null is a state of its own, meaning that no planner value was
    // written yet; it is left by the first write, and no method goes back to it.
    std::unique_ptr<SegmentMotionRecord> m_motion;
};

// Stores no value of its own, so the type-specific getters give the base defaults and the setters
// do nothing. Built from another record, it keeps the planner record and drops the rest.
class PathSegmentEmptyData : public PathSegmentData
{
public:
    PathSegmentEmptyData() = default;
    explicit PathSegmentEmptyData(const PathSegmentData &other) : PathSegmentData(other) { }
};

// Carries a dwell time and no positions or length: getStartPos, getEndPos and getLen give zeros,
// and their setters are ignored.
class PathSegmentDwellData : public PathSegmentData
{
public:
    PathSegmentDwellData() = default;
    explicit PathSegmentDwellData(const PathSegmentData &other);
    double getDwellTime() const override { return m_dwellTime; }
    void setDwellTime(double v) override { m_dwellTime = v; }

private:
    double m_dwellTime = 0.0;
};

// Starts at −1, the value the base class answers, so a macro record whose number was not set reads
// like a record of another kind.
class PathSegmentMacroData : public PathSegmentData
{
public:
    PathSegmentMacroData() = default;
    explicit PathSegmentMacroData(const PathSegmentData &other);
    int getMacroNr() const override { return m_macroNr; }
    void setMacroNr(int v) override { m_macroNr = v; }

private:
    int m_macroNr = -1;
};

// The tool number and the number in PathSegmentToolOffsetData have separate getters. Building one
// of these records from the other therefore gives 0 and does not carry the number across.
class PathSegmentToolSelectData : public PathSegmentData
{
public:
    PathSegmentToolSelectData() = default;
    explicit PathSegmentToolSelectData(const PathSegmentData &other);
    int getToolNr() const override { return m_toolNr; }
    void setToolNr(int v) override { m_toolNr = v; }

private:
    int m_toolNr = 0;
};

class PathSegmentToolOffsetData : public PathSegmentData
{
public:
    PathSegmentToolOffsetData() = default;
    explicit PathSegmentToolOffsetData(const PathSegmentData &other);
    int getToolOffsetNr() const override { return m_toolOffsetNr; }
    void setToolOffsetNr(int v) override { m_toolOffsetNr = v; }

private:
    int m_toolOffsetNr = 0;
};

// Keeps a position together with a number; the two are set separately, and neither setter touches
// the other value.
class PathSegmentOffsetBaseData : public PathSegmentData
{
public:
    PathSegmentOffsetBaseData() = default;
    explicit PathSegmentOffsetBaseData(const PathSegmentData &other);
    Vector6 getOffsetBasePos() const override { return m_offsetBasePos; }
    void setOffsetBasePos(const Vector6 &v) override { m_offsetBasePos = v; }
    int getOffsetBaseNr() const override { return m_offsetBaseNr; }
    void setOffsetBaseNr(int v) override { m_offsetBaseNr = v; }

private:
    Vector6 m_offsetBasePos;
    int m_offsetBaseNr = 0;
};

// Number without a position. Built from a PathSegmentOffsetBaseData it keeps the number and loses
// the position; in the other direction the position becomes a zero vector.
class PathSegmentOffsetBaseNrData : public PathSegmentData
{
public:
    PathSegmentOffsetBaseNrData() = default;
    explicit PathSegmentOffsetBaseNrData(const PathSegmentData &other);
    int getOffsetBaseNr() const override { return m_offsetBaseNr; }
    void setOffsetBaseNr(int v) override { m_offsetBaseNr = v; }

private:
    int m_offsetBaseNr = 0;
};

// Centre and plane use the same getters as PathSegmentArcData. A record built from such an arc
// takes over both, while its angle becomes 0 because the arc does not answer getG68Angle.
class PathSegmentG68Data : public PathSegmentData
{
public:
    PathSegmentG68Data() = default;
    explicit PathSegmentG68Data(const PathSegmentData &other);
    double getG68Angle() const override { return m_angle; }
    void setG68Angle(double v) override { m_angle = v; }
    Vector3 getCentre() const override { return m_centre; }
    void setCentre(const Vector3 &v) override { m_centre = v; }
    int getPlane() const override { return m_plane; }
    void setPlane(int v) override { m_plane = v; }

private:
    double m_angle = 0.0;
    Vector3 m_centre;
    int m_plane = 0;
};

// The command is held in eight bits, 0 to 255. A wider integer passed to setG92Cmd is cut to that
// range by the conversion, so 256 would be stored as 0.
class PathSegmentG92Data : public PathSegmentData
{
public:
    PathSegmentG92Data() = default;
    explicit PathSegmentG92Data(const PathSegmentData &other);
    uint8_t getG92Cmd() const override { return m_cmd; }
    void setG92Cmd(uint8_t v) override { m_cmd = v; }
    Vector6 getG92Offset() const override { return m_offset; }
    void setG92Offset(const Vector6 &v) override { m_offset = v; }

private:
    uint8_t m_cmd = 0;
    Vector6 m_offset;
};

// Derived from PathSegmentData and not from PathSegmentMoveData, as it has a start and an
// auxiliary position but no end: setEndPos is ignored and getEndPos gives a zero vector.
class PathSegmentThreadSynchData : public PathSegmentData
{
public:
    PathSegmentThreadSynchData() = default;
    explicit PathSegmentThreadSynchData(const PathSegmentData &other);
    Vector6 getStartPos() const override { return m_startPos; }
    void setStartPos(const Vector6 &v) override { m_startPos = v; }
    Vector6 getAuxPos() const override { return m_auxPos; }
    void setAuxPos(const Vector6 &v) override { m_auxPos = v; }

private:
    Vector6 m_startPos;
    Vector6 m_auxPos;
};

// Common base of the records with an end position. The three positions are independent fields, so
// moving the end does not update a length or a geometry block in a derived record.
class PathSegmentMoveData : public PathSegmentData
{
public:
    PathSegmentMoveData() = default;
    explicit PathSegmentMoveData(const PathSegmentData &other);
    Vector6 getStartPos() const override { return m_startPos; }
    void setStartPos(const Vector6 &v) override { m_startPos = v; }
    Vector6 getAuxPos() const override { return m_auxPos; }
    void setAuxPos(const Vector6 &v) override { m_auxPos = v; }
    Vector6 getEndPos() const override { return m_endPos; }
    void setEndPos(const Vector6 &v) override { m_endPos = v; }

private:
    Vector6 m_startPos;
    Vector6 m_auxPos;
    Vector6 m_endPos;
};

// Its single event is separate from the event list in the planner record. setIOSynch does not
// append to that list, and addIOSynch does not change m_ioSynch, so a reader has to ask for the
// one it means.
class PathSegmentIOSynchData : public PathSegmentMoveData
{
public:
    PathSegmentIOSynchData() = default;
    explicit PathSegmentIOSynchData(const PathSegmentData &other);
    IOSynch getIOSynch() const override { return m_ioSynch; }
    void setIOSynch(const IOSynch &v) override { m_ioSynch = v; }

private:
    IOSynch m_ioSynch;
};

// Adds the feed to the positions. Records outside this branch answer 0 for getFeed.
class PathSegmentResultantData : public PathSegmentMoveData
{
public:
    PathSegmentResultantData() = default;
    explicit PathSegmentResultantData(const PathSegmentData &other);
    double getFeed() const override { return m_feed; }
    void setFeed(double v) override { m_feed = v; }

private:
    double m_feed = 0.0;
};

// Has positions and a feed but does not derive from PathSegmentExecutableData, so getLen answers 0
// even when start and end differ.
class PathSegmentProbeData : public PathSegmentResultantData
{
public:
    PathSegmentProbeData() = default;
    explicit PathSegmentProbeData(const PathSegmentData &other);
    int getProbeKind() const override { return m_probeKind; }
    void setProbeKind(int v) override { m_probeKind = v; }

private:
    int m_probeKind = 0;
};

// Base of the arc, poly, rotate, straight and thread records. setLen leaves the original length
// alone, so after storing 10 in both and then 8 with setLen, getLen gives 8 and getOrigLen still
// 10.
class PathSegmentExecutableData : public PathSegmentResultantData
{
public:
    PathSegmentExecutableData() = default;
    explicit PathSegmentExecutableData(const PathSegmentData &other);
    double getLen() const override { return m_len; }
    void setLen(double v) override { m_len = v; }
    double getOrigLen() const override { return m_origLen; }
    void setOrigLen(double v) override { m_origLen = v; }
    double getExecValue() const override { return m_execValue; }
    void setExecValue(double v) override { m_execValue = v; }

private:
    double m_len = 0.0;
    double m_origLen = 0.0;
    double m_execValue = 0.0;
};

// The sweep is computed from the two angles on each call and has no field. setSweep is not
// overridden, so writing a sweep to this record does nothing; change an angle instead.
class PathSegmentArcData : public PathSegmentExecutableData
{
public:
    PathSegmentArcData() = default;
    explicit PathSegmentArcData(const PathSegmentData &other);
    int getPlane() const override { return m_plane; }
    void setPlane(int v) override { m_plane = v; }
    Vector3 getCentre() const override { return m_centre; }
    void setCentre(const Vector3 &v) override { m_centre = v; }
    Vector2 getHelixCoef() const override { return m_helixCoef; }
    void setHelixCoef(const Vector2 &v) override { m_helixCoef = v; }
    GeomBlock getGeomBlock() const override { return m_geomBlock; }
    void setGeomBlock(const GeomBlock &v) override { m_geomBlock = v; }
    double getRadius() const override { return m_radius; }
    void setRadius(double v) override { m_radius = v; }
    double getStartAngle() const override { return m_startAngle; }
    void setStartAngle(double v) override { m_startAngle = v; }
    double getEndAngle() const override { return m_endAngle; }
    void setEndAngle(double v) override { m_endAngle = v; }
    int getArcDir() const override { return m_arcDir; }
    void setArcDir(int v) override { m_arcDir = v; }
    // The absolute difference of the two angles.
    double getSweep() const override;

private:
    int m_plane = 0;
    Vector3 m_centre;
    Vector2 m_helixCoef;
    // Eigen leaves the entries of a fixed-size matrix uninitialised by default. The explicit zero
    // makes a record that was not filled read like the base class.
    GeomBlock m_geomBlock = GeomBlock::Zero();
    double m_radius = 0.0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
    int m_arcDir = 0;
};

// Unlike PathSegmentArcData it stores the sweep as a value of its own. Built from such an arc it
// takes the computed sweep, for example 1.5 for the angles 0.5 and 2.0, and the angles themselves
// are dropped. Its sub-segments have an end, a line and a source line; appendSubSegSource is
// ignored here.
class PathSegmentArcfreeData : public PathSegmentExecutableData
{
public:
    PathSegmentArcfreeData() = default;
    explicit PathSegmentArcfreeData(const PathSegmentData &other);
    Vector4 getPlaneCoefs() const override { return m_planeCoefs; }
    void setPlaneCoefs(const Vector4 &v) override { m_planeCoefs = v; }
    Vector3 getCentre() const override { return m_centre; }
    void setCentre(const Vector3 &v) override { m_centre = v; }
    double getRadius() const override { return m_radius; }
    void setRadius(double v) override { m_radius = v; }
    double getFrameAngle1() const override { return m_frameAngle1; }
    void setFrameAngle1(double v) override { m_frameAngle1 = v; }
    double getFrameAngle2() const override { return m_frameAngle2; }
    void setFrameAngle2(double v) override { m_frameAngle2 = v; }
    double getFrameAngle3() const override { return m_frameAngle3; }
    void setFrameAngle3(double v) override { m_frameAngle3 = v; }
    double getSweep() const override { return m_sweep; }
    void setSweep(double v) override { m_sweep = v; }
    RotationMatrix getToLocal() const override { return m_toLocal; }
    void setToLocal(const RotationMatrix &v) override { m_toLocal = v; }
    RotationMatrix getToWorld() const override { return m_toWorld; }
    void setToWorld(const RotationMatrix &v) override { m_toWorld = v; }
    void appendSubSegEnd(double v) override { m_subSegEnds.append(v); }
    // Only the ends are counted. A line appended without its end is not seen by loops that run to
    // this count, and is left out when another record is built from this one.
    int getSubSegCount() const override { return m_subSegEnds.size(); }
    // QList::value gives the 0 for an index outside the list, where at() would demand a valid one.
    int getSubSegLine(int i) const override { return m_subSegLines.value(i, 0); }
    void appendSubSegLine(int v) override { m_subSegLines.append(v); }
    int getSubSegSrcLine(int i) const override { return m_subSegSrcLines.value(i, 0); }
    void appendSubSegSrcLine(int v) override { m_subSegSrcLines.append(v); }
    double getSubSegEnd(int i) const override { return m_subSegEnds.value(i, 0.0); }
    void clearSubSegs() override;
    GeomBlock getGeomBlock() const override { return m_geomBlock; }
    void setGeomBlock(const GeomBlock &v) override { m_geomBlock = v; }

private:
    Vector4 m_planeCoefs;
    Vector3 m_centre;
    double m_radius = 0.0;
    double m_frameAngle1 = 0.0;
    double m_frameAngle2 = 0.0;
    double m_frameAngle3 = 0.0;
    double m_sweep = 0.0;
    // Zero and not the identity: until both matrices are set, multiplying a vector by one of them
    // gives a zero vector. Setting one does not derive the other.
    RotationMatrix m_toLocal = RotationMatrix::Zero();
    RotationMatrix m_toWorld = RotationMatrix::Zero();
    QList<double> m_subSegEnds;
    QList<int> m_subSegLines;
    QList<int> m_subSegSrcLines;
    GeomBlock m_geomBlock = GeomBlock::Zero();
};

// Holds a blend's coefficients and sub-segments with an end, a line and a source number. Source
// lines as in PathSegmentArcfreeData are not stored: appendSubSegSrcLine is ignored and
// getSubSegSrcLine gives 0.
class PathSegmentPolyData : public PathSegmentExecutableData
{
public:
    PathSegmentPolyData() = default;
    explicit PathSegmentPolyData(const PathSegmentData &other);
    double getOverrideFactor() const override { return m_overrideFactor; }
    void setOverrideFactor(double v) override { m_overrideFactor = v; }
    bool getPolyFlag() const override { return m_polyFlag; }
    void setPolyFlag(bool v) override { m_polyFlag = v; }
    double getBlendDeviation() const override { return m_blendDeviation; }
    void setBlendDeviation(double v) override { m_blendDeviation = v; }
    int getInType() const override { return m_inType; }
    void setInType(int v) override { m_inType = v; }
    int getOutType() const override { return m_outType; }
    void setOutType(int v) override { m_outType = v; }
    PolyCoefs getPolyCoefs() const override { return m_polyCoefs; }
    void setPolyCoefs(const PolyCoefs &v) override { m_polyCoefs = v; }
    // Callers keep i within 0..getSubSegCount() - 1 (the three lists grow in step); outside, 0.
    int getSubSegSource(int i) const override { return m_subSegSources.value(i, 0); }
    // Goes with one appendSubSegLine and one appendSubSegEnd for the same sub-segment. Leaving one
    // out shifts the later entries of that list against the other two.
    void appendSubSegSource(int v) override { m_subSegSources.append(v); }
    int getSubSegLine(int i) const override { return m_subSegLines.value(i, 0); }
    void appendSubSegLine(int v) override { m_subSegLines.append(v); }
    double getSubSegEnd(int i) const override { return m_subSegEnds.value(i, 0.0); }
    void appendSubSegEnd(double v) override { m_subSegEnds.append(v); }
    int getSubSegCount() const override { return m_subSegEnds.size(); }
    void clearSubSegs() override;
    // Renumbers the runs of equal neighbouring sources so that they become consecutive numbers
    // ending at `last` (7, 7, 9, 9, 9, 12 with last 20 become 18, 18, 19, 19, 19, 20).
    void renumberSubSegSources(int last) override;

private:
    // The one number in this class that starts at 1.0, whereas the base class answers 0 for it.
    double m_overrideFactor = 1.0;
    bool m_polyFlag = false;
    double m_blendDeviation = 0.0;
    int m_inType = 0;
    int m_outType = 0;
    PolyCoefs m_polyCoefs = PolyCoefs::Zero();
    QList<int> m_subSegSources;
    QList<int> m_subSegLines;
    QList<double> m_subSegEnds;
};

// The target is separate from the end position in PathSegmentMoveData; setting one does not change
// the other.
class PathSegmentRotateData : public PathSegmentExecutableData
{
public:
    PathSegmentRotateData() = default;
    explicit PathSegmentRotateData(const PathSegmentData &other);
    Vector6 getRotateTarget() const override { return m_rotateTarget; }
    void setRotateTarget(const Vector6 &v) override { m_rotateTarget = v; }
    void setRotateTargetAt(int index, double value) override;

private:
    Vector6 m_rotateTarget;
};

// Shares the geometry block accessor with the arc, arcfree and thread records, so the block
// survives building one of these from another. The fit count is known only here and becomes 0
// elsewhere.
class PathSegmentStraightData : public PathSegmentExecutableData
{
public:
    PathSegmentStraightData() = default;
    explicit PathSegmentStraightData(const PathSegmentData &other);
    GeomBlock getGeomBlock() const override { return m_geomBlock; }
    void setGeomBlock(const GeomBlock &v) override { m_geomBlock = v; }
    int getFitRemaining() const override { return m_fitRemaining; }
    void setFitRemaining(int v) override { m_fitRemaining = v; }

private:
    GeomBlock m_geomBlock = GeomBlock::Zero();
    int m_fitRemaining = 0;
};

// A straight record turned into this one keeps positions, feed, lengths and geometry block; both
// thread values then start at 0 and have to be set afterwards.
class PathSegmentThreadData : public PathSegmentExecutableData
{
public:
    PathSegmentThreadData() = default;
    explicit PathSegmentThreadData(const PathSegmentData &other);
    GeomBlock getGeomBlock() const override { return m_geomBlock; }
    void setGeomBlock(const GeomBlock &v) override { m_geomBlock = v; }
    double getThreadValue1() const override { return m_threadValue1; }
    void setThreadValue1(double v) override { m_threadValue1 = v; }
    double getThreadValue2() const override { return m_threadValue2; }
    void setThreadValue2(double v) override { m_threadValue2 = v; }

private:
    GeomBlock m_geomBlock = GeomBlock::Zero();
    double m_threadValue1 = 0.0;
    double m_threadValue2 = 0.0;
};
