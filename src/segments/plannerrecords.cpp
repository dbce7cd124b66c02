/*
 * Fills the planner's value records: per-axis motion limits, path events and the running execution
 * state. The limits are reached through setters and getters that check the axis index. An event
 * starts with zeros in each field, and the constructor or factory then writes its kind, the fields
 * that kind uses, its path position and its command number. The running state can be cleared
 * between passes, and it yields the feed-rate factor after looking at the parameter store.
 */
#include "segments/plannerrecords.h"

#include "params/params.h"

MaxMotionValues::MaxMotionValues()
{
    for (int i = 0; i < 6; ++i) {
        m_velocity[i] = 100.0;
        m_acceleration[i] = 1000.0;
        m_jerk[i] = 5000.0;
    }
}

MaxMotionValues MaxMotionValues::zero()
{
    // The constructor has already put the non-zero defaults in all 18 fields, so the loop must
    // overwrite each of the three arrays; a limit array added later has to be cleared here too.
    MaxMotionValues m;
    for (int i = 0; i < 6; ++i)
        m.m_velocity[i] = m.m_acceleration[i] = m.m_jerk[i] = 0.0;
    return m;
}

void MaxMotionValues::setVelocity(int axis, double value)
{
    // Only the axis is checked; the value is stored as given.
    if (axis >= 0 && axis < 6)
        m_velocity[axis] = value;
}

void MaxMotionValues::setAcceleration(int axis, double value)
{
    if (axis >= 0 && axis < 6)
        m_acceleration[axis] = value;
}

void MaxMotionValues::setJerk(int axis, double value)
{
    if (axis >= 0 && axis < 6)
        m_jerk[axis] = value;
}

double MaxMotionValues::getVelocity(int axis) const
{
    // The 0.0 for a bad axis looks the same as a real limit of zero, so a caller cannot tell them
    // apart.
    return (axis >= 0 && axis < 6) ? m_velocity[axis] : 0.0;
}

double MaxMotionValues::getAcceleration(int axis) const
{
    return (axis >= 0 && axis < 6) ? m_acceleration[axis] : 0.0;
}

double MaxMotionValues::getJerk(int axis) const
{
    return (axis >= 0 && axis < 6) ? m_jerk[axis] : 0.0;
}

IOSynch::IOSynch(bool outputOn, int32_t output, double position, int32_t commandNumber)
    : m_kind(IOS_OUTPUT), m_outputOn(outputOn), m_output(output), m_position(position), m_commandNumber(commandNumber)
{ }

// Chosen only when the first argument has the enum type: IOSynch(IOS_FEEDRATE, 50.0, 0.0, 7) lands
// here, while a plain int 3 in its place picks the parameter constructor and gives kind 7 with
// parameter number 3.
IOSynch::IOSynch(IOSynchKind kind, double value, double position, int32_t commandNumber)
    : m_kind(kind), m_value(value), m_position(position), m_commandNumber(commandNumber)
{ }

IOSynch::IOSynch(double cycleCode, double cyclePos, double cycleRPlane, double cycleInitPlane, double cycleWaitTime,
                 double cyclePeck, double position, int32_t commandNumber)
    : m_kind(IOS_CANNED_CYCLE), m_cyclePos(cyclePos), m_cycleRPlane(cycleRPlane), m_cycleInitPlane(cycleInitPlane),
      m_cycleWaitTime(cycleWaitTime), m_cyclePeck(cyclePeck), m_cycleCode(cycleCode), m_position(position),
      m_commandNumber(commandNumber)
{ }

IOSynch::IOSynch(Plane plane, double position, int32_t commandNumber)
    : m_kind(IOS_PLANE), m_plane(plane), m_position(position), m_commandNumber(commandNumber)
{ }

IOSynch::IOSynch(int32_t paramNumber, double value, double position, int32_t commandNumber)
    : m_kind(IOS_PARAM), m_paramNumber(paramNumber), m_value(value), m_position(position),
      m_commandNumber(commandNumber)
{ }

IOSynch::IOSynch(CannedCycleReturn returnMode, double position, int32_t commandNumber)
    : m_kind(IOS_RETURN_MODE), m_returnMode(returnMode), m_position(position), m_commandNumber(commandNumber)
{ }

IOSynch IOSynch::makeOutput(bool outputOn, int32_t output, double position, int32_t commandNumber)
{
    IOSynch e;
    e.m_kind = IOS_OUTPUT;
    e.m_outputOn = outputOn;
    e.m_output = output;
    e.m_position = position;
    e.m_commandNumber = commandNumber;
    return e;
}

// The kind is stored unchecked and the number goes to m_value alone, so a kind such as IOS_PLANE
// passed here would leave m_plane at 0.
IOSynch IOSynch::makeValue(IOSynchKind kind, double value, double position, int32_t commandNumber)
{
    IOSynch e;
    e.m_kind = kind;
    e.m_value = value;
    e.m_position = position;
    e.m_commandNumber = commandNumber;
    return e;
}

// Seven doubles stand in a row, so the compiler accepts swapped arguments silently; the cycle code
// comes first and the path position last.
IOSynch IOSynch::makeCannedCycle(double cycleCode, double cyclePos, double cycleRPlane, double cycleInitPlane,
                                 double cycleWaitTime, double cyclePeck, double position, int32_t commandNumber)
{
    IOSynch e;
    e.m_kind = IOS_CANNED_CYCLE;
    e.m_cyclePos = cyclePos;
    e.m_cycleRPlane = cycleRPlane;
    e.m_cycleInitPlane = cycleInitPlane;
    e.m_cycleWaitTime = cycleWaitTime;
    e.m_cyclePeck = cyclePeck;
    e.m_cycleCode = cycleCode;
    e.m_position = position;
    e.m_commandNumber = commandNumber;
    return e;
}

IOSynch IOSynch::makePlane(int32_t plane, double position, int32_t commandNumber)
{
    IOSynch e;
    e.m_kind = IOS_PLANE;
    e.m_plane = plane;
    e.m_position = position;
    e.m_commandNumber = commandNumber;
    return e;
}

IOSynch IOSynch::makeParam(int32_t paramNumber, double value, double position, int32_t commandNumber)
{
    IOSynch e;
    e.m_kind = IOS_PARAM;
    e.m_paramNumber = paramNumber;
    e.m_value = value;
    e.m_position = position;
    e.m_commandNumber = commandNumber;
    return e;
}

IOSynch IOSynch::makeReturnMode(int32_t returnMode, double position, int32_t commandNumber)
{
    IOSynch e;
    e.m_kind = IOS_RETURN_MODE;
    e.m_returnMode = returnMode;
    e.m_position = position;
    e.m_commandNumber = commandNumber;
    return e;
}

void TrajectoryPlannerState::reset()
{
    // The assignment below overwrites the whole object, so the flag has to be saved first. With
    // stepCount 400 and the flag true, stepCount ends at 0 and the flag stays true; the override
    // also drops to 0.0 and must be set again.
    const bool keep = executedSinceLoad;
    *this = TrajectoryPlannerState();
    executedSinceLoad = keep;
}

double TrajectoryPlannerState::getOverride(const Params *params) const
{
    // The null test comes first and short-circuits, so a missing store counts as "not fixed at 100
    // %": an override of 0.5 then stays 0.5.
    return getOverride(params && params->isFro100());
}
