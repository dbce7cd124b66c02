/*
 * Builds a record of one class from a record of another class of the family and carries out the
 * writes that need more than a plain store. Each converting constructor hands the source to its
 * base class first, down to PathSegmentData, which clones the planner record, and then fills its
 * own fields through the source's virtual getters. A value the source class does not store
 * therefore arrives as that getter's default, and a value the new class does not store is dropped.
 * The planner setters go through motionRecordForWrite; the getters leave a missing record missing.
 */
#include "segments/pathsegmentdata.h"

#include <cmath>

PathSegmentData::PathSegmentData(const PathSegmentData &other)
{
    if (other.m_motion)
        m_motion = std::make_unique<SegmentMotionRecord>(*other.m_motion);
}

PathSegmentData::~PathSegmentData() = default;

// Replaces whatever m_motion holds, which would destroy an existing record and leave references to
// it dangling. motionRecordForWrite comes here only while the pointer is null, so a record once
// made keeps its address until its owner is destroyed.
SegmentMotionRecord &PathSegmentData::makeMotionRecord()
{
    m_motion = std::make_unique<SegmentMotionRecord>();
    return *m_motion;
}

void PathSegmentData::setSMax(double v)
{
    // A NaN length would slip past std::max; it is no usable length.
    motionRecordForWrite().sMax = v > 0.0 ? v : 0.0;
}

MaxMotionValues PathSegmentData::getMaxMotionValues() const
{
    return m_motion ? m_motion->maxMotion : MaxMotionValues::zero();
}

void PathSegmentData::setMaxMotionValues(const MaxMotionValues &m)
{
    motionRecordForWrite().maxMotion = m;
}

double PathSegmentData::getAxisMaxVel(int i) const
{
    return m_motion ? m_motion->maxMotion.getVelocity(i) : 0.0;
}

double PathSegmentData::getAxisMaxAcc(int i) const
{
    return m_motion ? m_motion->maxMotion.getAcceleration(i) : 0.0;
}

double PathSegmentData::getAxisMaxJerk(int i) const
{
    return m_motion ? m_motion->maxMotion.getJerk(i) : 0.0;
}

void PathSegmentData::addIOSynch(const IOSynch &s)
{
    motionRecordForWrite().ioSynchs.append(s);
}

PathSegmentDwellData::PathSegmentDwellData(const PathSegmentData &other)
    : PathSegmentData(other), m_dwellTime(other.getDwellTime())
{ }

PathSegmentMacroData::PathSegmentMacroData(const PathSegmentData &other)
    : PathSegmentData(other), m_macroNr(other.getMacroNr())
{ }

PathSegmentToolSelectData::PathSegmentToolSelectData(const PathSegmentData &other)
    : PathSegmentData(other), m_toolNr(other.getToolNr())
{ }

PathSegmentToolOffsetData::PathSegmentToolOffsetData(const PathSegmentData &other)
    : PathSegmentData(other), m_toolOffsetNr(other.getToolOffsetNr())
{ }

PathSegmentOffsetBaseData::PathSegmentOffsetBaseData(const PathSegmentData &other)
    : PathSegmentData(other), m_offsetBasePos(other.getOffsetBasePos()), m_offsetBaseNr(other.getOffsetBaseNr())
{ }

PathSegmentOffsetBaseNrData::PathSegmentOffsetBaseNrData(const PathSegmentData &other)
    : PathSegmentData(other), m_offsetBaseNr(other.getOffsetBaseNr())
{ }

PathSegmentG68Data::PathSegmentG68Data(const PathSegmentData &other)
    : PathSegmentData(other), m_angle(other.getG68Angle()), m_centre(other.getCentre()), m_plane(other.getPlane())
{ }

PathSegmentG92Data::PathSegmentG92Data(const PathSegmentData &other)
    : PathSegmentData(other), m_cmd(other.getG92Cmd()), m_offset(other.getG92Offset())
{ }

PathSegmentThreadSynchData::PathSegmentThreadSynchData(const PathSegmentData &other)
    : PathSegmentData(other), m_startPos(other.getStartPos()), m_auxPos(other.getAuxPos())
{ }

PathSegmentMoveData::PathSegmentMoveData(const PathSegmentData &other)
    : PathSegmentData(other), m_startPos(other.getStartPos()), m_auxPos(other.getAuxPos()), m_endPos(other.getEndPos())
{ }

PathSegmentIOSynchData::PathSegmentIOSynchData(const PathSegmentData &other)
    : PathSegmentMoveData(other), m_ioSynch(other.getIOSynch())
{ }

PathSegmentResultantData::PathSegmentResultantData(const PathSegmentData &other)
    : PathSegmentMoveData(other), m_feed(other.getFeed())
{ }

PathSegmentProbeData::PathSegmentProbeData(const PathSegmentData &other)
    : PathSegmentResultantData(other), m_probeKind(other.getProbeKind())
{ }

PathSegmentExecutableData::PathSegmentExecutableData(const PathSegmentData &other)
    : PathSegmentResultantData(other), m_len(other.getLen()), m_origLen(other.getOrigLen()),
      m_execValue(other.getExecValue())
{ }

// A PathSegmentArcfreeData source stores a sweep but no start or end angle. Both angles then
// arrive as 0, and getSweep of the new arc gives 0 whatever the sweep of the source was.
PathSegmentArcData::PathSegmentArcData(const PathSegmentData &other)
    : PathSegmentExecutableData(other), m_plane(other.getPlane()), m_centre(other.getCentre()),
      m_helixCoef(other.getHelixCoef()), m_geomBlock(other.getGeomBlock()), m_radius(other.getRadius()),
      m_startAngle(other.getStartAngle()), m_endAngle(other.getEndAngle()), m_arcDir(other.getArcDir())
{ }

// Start 2.0 and end 0.5 give 1.5, as does the reverse order, so the sign is lost. Full turns are
// not folded away: 0.5 to 7.0 gives 6.5.
double PathSegmentArcData::getSweep() const
{
    return std::abs(m_endAngle - m_startAngle);
}

PathSegmentArcfreeData::PathSegmentArcfreeData(const PathSegmentData &other)
    : PathSegmentExecutableData(other), m_planeCoefs(other.getPlaneCoefs()), m_centre(other.getCentre()),
      m_radius(other.getRadius()), m_frameAngle1(other.getFrameAngle1()), m_frameAngle2(other.getFrameAngle2()),
      m_frameAngle3(other.getFrameAngle3()), m_sweep(other.getSweep()), m_toLocal(other.getToLocal()),
      m_toWorld(other.getToWorld()), m_geomBlock(other.getGeomBlock())
{
    // The count is the number of ends in the source. Its getters answer 0 for a missing entry, so
    // a shorter line list is filled up with zeros and the three new lists come out equally long.
    const int n = other.getSubSegCount();
    for (int i = 0; i < n; ++i) {
        m_subSegEnds.append(other.getSubSegEnd(i));
        m_subSegLines.append(other.getSubSegLine(i));
        m_subSegSrcLines.append(other.getSubSegSrcLine(i));
    }
}

void PathSegmentArcfreeData::clearSubSegs()
{
    m_subSegEnds.clear();
    m_subSegLines.clear();
    m_subSegSrcLines.clear();
}

// A source that is not a poly record gives an override factor of 0 here, while a default-made
// record starts at 1.0.
PathSegmentPolyData::PathSegmentPolyData(const PathSegmentData &other)
    : PathSegmentExecutableData(other), m_overrideFactor(other.getOverrideFactor()), m_polyFlag(other.getPolyFlag()),
      m_blendDeviation(other.getBlendDeviation()), m_inType(other.getInType()), m_outType(other.getOutType()),
      m_polyCoefs(other.getPolyCoefs())
{
    const int n = other.getSubSegCount();
    for (int i = 0; i < n; ++i) {
        // A PathSegmentArcfreeData source has ends and lines but no source numbers, so a 0 is
        // stored for each of its sub-segments.
        m_subSegSources.append(other.getSubSegSource(i));
        m_subSegLines.append(other.getSubSegLine(i));
        m_subSegEnds.append(other.getSubSegEnd(i));
    }
}

void PathSegmentPolyData::clearSubSegs()
{
    m_subSegSources.clear();
    m_subSegLines.clear();
    m_subSegEnds.clear();
}

void PathSegmentPolyData::renumberSubSegSources(int last)
{
    if (m_subSegSources.isEmpty())
        return;
    // Run index of each entry, counted from 0. The numbering needs the total of runs first, so the
    // old values stay untouched during this pass.
    QList<int> runs;
    runs.reserve(m_subSegSources.size());
    int run = 0;
    for (int i = 0; i < m_subSegSources.size(); ++i) {
        // Only neighbours are compared: 7, 9, 7 makes three runs and with last 5 becomes 3, 4, 5,
        // so the two sevens no longer share a number.
        if (i > 0 && m_subSegSources.at(i) != m_subSegSources.at(i - 1))
            ++run;
        runs.append(run);
    }
    // Here run is the index of the last run. Sources 7, 7, 9, 9, 9, 12 have the runs 0, 0, 1, 1,
    // 1, 2, and with last 20 the first number is 20 − 2 = 18.
    const int first = last - run;
    for (int i = 0; i < m_subSegSources.size(); ++i)
        m_subSegSources[i] = first + runs.at(i);
}

PathSegmentRotateData::PathSegmentRotateData(const PathSegmentData &other)
    : PathSegmentExecutableData(other), m_rotateTarget(other.getRotateTarget())
{ }

void PathSegmentRotateData::setRotateTargetAt(int index, double value)
{
    // One entry per axis; another index leaves the target unchanged and reports nothing.
    if (index >= 0 && index < 6)
        m_rotateTarget.at(index) = value;
}

PathSegmentStraightData::PathSegmentStraightData(const PathSegmentData &other)
    : PathSegmentExecutableData(other), m_geomBlock(other.getGeomBlock()), m_fitRemaining(other.getFitRemaining())
{ }

PathSegmentThreadData::PathSegmentThreadData(const PathSegmentData &other)
    : PathSegmentExecutableData(other), m_geomBlock(other.getGeomBlock()), m_threadValue1(other.getThreadValue1()),
      m_threadValue2(other.getThreadValue2())
{ }
