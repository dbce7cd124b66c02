#pragma once

#include "params/paramstypes.h"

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
class IOSynch
{
public:
    IOSynch() = default;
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
