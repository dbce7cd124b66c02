#pragma once

#include "base/paramstypes.h"

class Params;

#include <QMetaType>
#include <cstdint>

// Value records of the trajectory planner that path segments carry.

// Per-axis motion limits of the six axes X, Y, Z, A, B, C: 18 doubles, velocities first, then
// accelerations, then jerks.
class MaxMotionValues
{
public:
    MaxMotionValues();

    // An axis outside 0..5 is ignored.
    void setVelocity(int axis, double value);
    void setAcceleration(int axis, double value);
    void setJerk(int axis, double value);
    // 0 for an axis outside 0..5.
    double getVelocity(int axis) const;
    double getAcceleration(int axis) const;
    double getJerk(int axis) const;

    // A record whose 18 limits are all 0.
    static MaxMotionValues zero();

private:
    double m_velocity[6];
    double m_acceleration[6];
    double m_jerk[6];
};

enum IOSynchKind : int32_t {
    IOS_OUTPUT = 0,
    IOS_MOTION_MODE = 1,
    IOS_CANNED_CYCLE = 2,
    IOS_FEEDRATE = 3,
    IOS_PRECISION = 4,
    IOS_SPINDLE_SPEED = 5,
    IOS_PLANE = 6,
    IOS_PARAM = 7,
    IOS_RETURN_MODE = 8,
};

// One event that a program word between two moves asks for and that takes effect at an exact
// point of the path (`position`, the path distance from the start of the segment that carries
// it). Fields a kind does not use are zero; the default is kind 0 with every field zero.
//
// Build events with the named factories: the families share argument shapes (a kind and a
// parameter number are both integers, a plane and a return mode too), so a constructor call that
// picks the family by overload resolution can silently make the wrong event. The constructors
// below stay for the segment build until it uses the factories.
class IOSynch
{
public:
    IOSynch() = default;

    // Kind 0: switches output `output` on or off.
    static IOSynch makeOutput(bool outputOn, int32_t output, double position, int32_t commandNumber);
    // Kinds 1 (motion mode), 3 (feed rate), 4 (precision) and 5 (spindle speed): one value.
    static IOSynch makeValue(IOSynchKind kind, double value, double position, int32_t commandNumber);
    // Kind 2: a canned cycle (81, 82, 83, or -1 for none) that produced no motion, with its values.
    static IOSynch makeCannedCycle(double cycleCode, double cyclePos, double cycleRPlane, double cycleInitPlane,
                                   double cycleWaitTime, double cyclePeck, double position, int32_t commandNumber);
    // Kind 6: a plane change (0 XY, 1 XZ, 2 YZ).
    static IOSynch makePlane(int32_t plane, double position, int32_t commandNumber);
    // Kind 7: the assignment #paramNumber = value.
    static IOSynch makeParam(int32_t paramNumber, double value, double position, int32_t commandNumber);
    // Kind 8: the canned-cycle return mode (1 initial level, 0 R plane).
    static IOSynch makeReturnMode(int32_t returnMode, double position, int32_t commandNumber);

    // Kind 0: a synchronised digital output.
    IOSynch(bool outputOn, int32_t output, double position, int32_t commandNumber);
    // Kinds 1, 3, 4 and 5: a value (motion mode, feed rate, precision, spindle speed).
    IOSynch(IOSynchKind kind, double value, double position, int32_t commandNumber);
    // Kind 2: a canned cycle that produced no motion.
    IOSynch(double cycleCode, double cyclePos, double cycleRPlane, double cycleInitPlane, double cycleWaitTime,
            double cyclePeck, double position, int32_t commandNumber);
    // Kind 6: a plane change (0 XY, 1 XZ, 2 YZ).
    IOSynch(Plane plane, double position, int32_t commandNumber);
    // Kind 7: a parameter assignment.
    IOSynch(int32_t paramNumber, double value, double position, int32_t commandNumber);
    // Kind 8: the canned-cycle return mode (1 initial level, 0 R plane).
    IOSynch(CannedCycleReturn returnMode, double position, int32_t commandNumber);

    IOSynchKind getKind() const { return static_cast<IOSynchKind>(m_kind); }
    int32_t getPlane() const { return m_plane; }
    int32_t getReturnMode() const { return m_returnMode; }
    bool isOutputOn() const { return m_outputOn; }
    int32_t getOutput() const { return m_output; }
    int32_t getParamNumber() const { return m_paramNumber; }
    double getValue() const { return m_value; }
    double getCyclePos() const { return m_cyclePos; }
    double getCycleRPlane() const { return m_cycleRPlane; }
    double getCycleInitPlane() const { return m_cycleInitPlane; }
    double getCycleWaitTime() const { return m_cycleWaitTime; }
    double getCyclePeck() const { return m_cyclePeck; }
    double getCycleCode() const { return m_cycleCode; }
    double getPosition() const { return m_position; }
    void setPosition(double position) { m_position = position; }
    int32_t getCommandNumber() const { return m_commandNumber; }

private:
    int32_t m_kind = IOS_OUTPUT;
    int32_t m_plane = 0;
    int32_t m_returnMode = 0;
    bool m_outputOn = false;
    int32_t m_output = 0;
    int32_t m_paramNumber = 0;
    double m_value = 0.0;
    double m_cyclePos = 0.0;
    double m_cycleRPlane = 0.0;
    double m_cycleInitPlane = 0.0;
    double m_cycleWaitTime = 0.0;
    double m_cyclePeck = 0.0;
    double m_cycleCode = 0.0;
    double m_position = 0.0;
    int32_t m_commandNumber = 0;
};

// The running state of one path execution, shared by the planner loop, the look-ahead section and
// the segment executor (all on the planner's thread).
struct TrajectoryPlannerState
{
    int32_t stepCount = 0;          // 0.5 ms steps executed so far
    double segmentStartTime = 0.0;  // seconds on the step clock at which the first segment began
    bool pathEnd = false;           // no further segment will be loaded
    bool leftEarly = false;         // execution left the first segment before its end
    bool replan = false;            // the override changed by 0.005 or more: plan everything again
    double override = 0.0;          // feed-rate override factor, 1.0 = 100 %
    double distanceDone = 0.0;      // path distance executed into the first segment when it left early
    double velocity = 0.0;          // path velocity where execution stands
    double acceleration = 0.0;      // path acceleration where execution stands
    bool blendsReplaced = false;    // the blend-length worker replaced blends in this pass
    bool executedSinceLoad = false; // a segment was executed without a reload: plan before the next

    // Every field to zero or false except executedSinceLoad, which the loop sets itself.
    void reset();
    // 1.0 while "FRO always 100" is on and the override is above 1e-5; otherwise the override
    // (a zero override is never lifted to 100 %). Without a parameter store, the override.
    double getOverride(const Params *params) const;
    // The same with "FRO always 100" already read.
    double getOverride(bool fro100) const { return fro100 && override > 1e-5 ? 1.0 : override; }

    void setPathEnd(bool on) { pathEnd = on; }
    bool isPathEnd() const { return pathEnd; }
    void setLeftEarly(bool on) { leftEarly = on; }
    bool isLeftEarly() const { return leftEarly; }
    void setReplan(bool on) { replan = on; }
    bool isReplan() const { return replan; }
    void setExecutedSinceLoad(bool on) { executedSinceLoad = on; }
    bool isExecutedSinceLoad() const { return executedSinceLoad; }
    void setBlendsReplaced(bool on) { blendsReplaced = on; }
    bool isBlendsReplaced() const { return blendsReplaced; }
};

// The result of planning one fragment of a motion phase inside a segment.
struct return_pars_fragment
{
    double endVel = 0.0;
    double endAcc = 0.0;
    double phaseDistLeft = 0.0;
    double dist = 0.0;
    double time = 0.0;
    double startAcc = 0.0;
    double phaseEndAcc = 0.0;
    double startVel = 0.0;
    double segEndVel = 0.0;
    double segEndAcc = 0.0;
    double segDistLeft = 0.0;
    double vMax = 0.0;
    double vMid = 0.0;
};

Q_DECLARE_METATYPE(MaxMotionValues)
Q_DECLARE_METATYPE(IOSynch)
