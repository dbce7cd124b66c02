#pragma once

// The numbers of the parameters the store reads and writes by number. G-code, scripts and
// screens see these numbers, so they never change; a parameter that spans axes, tools or
// coordinate systems is named by its first number.
namespace paramnr {

// Modal G-code state.
constexpr int motionMode = 4001;
constexpr int plane = 4002; // 17 XY, 18 XZ, 19 YZ
constexpr int distanceMode = 4003;
constexpr int units = 4006; // program units: 20 inch, 21 mm
constexpr int cannedCycleReturn = 4007;
constexpr int cannedCycleRPlane = 4008;
constexpr int cannedCyclePos = 4009;
constexpr int cannedCycleWaitTime = 4010;
constexpr int cannedCyclePeck = 4011;
constexpr int cannedCyclePeckTolerance = 4012;
constexpr int cannedCycleInitPlane = 4013;
constexpr int laserMode = 4020;
constexpr int laserManualOut = 4021;
constexpr int g68Active = 4030;
constexpr int g68CenterX = 4031; // X, Y, Z
constexpr int g68Angle = 4034;
constexpr int g68Plane = 4035;
constexpr int pathOptXYZMaxDeviation = 4150;
constexpr int pathOptABCMaxDeviation = 4151;

// Probing, home positions and offsets; the vectors run over the axes X to C.
constexpr int probeSuccess = 5060;
constexpr int probeProgPosX = 5061;
constexpr int probeAbsPosX = 5081;
constexpr int g28HomeX = 5161;
constexpr int g30HomeX = 5181;
constexpr int workOffsetBase = 5201; // system n (1..9), axis a: workOffsetBase + 20 n + a
constexpr int g92Active = 5210;
constexpr int g92OffsetX = 5211;
constexpr int workOffsetNr = 5220;

// Tools: tool t, field f (0..7) at toolTable + 8 t + f.
constexpr int selectedTool = 6000;
constexpr int spindleTool = 6002;
constexpr int toolNrOffset = 6003;
constexpr int toolTable = 6010;

// Machine values.
constexpr int nativeUnits = 9000; // 20 inch, 21 mm
constexpr int precision = 9001;
constexpr int feedrate = 9002;
constexpr int spindleSpeed = 9003;
constexpr int jogVelPerc = 9004;
constexpr int jogVelLim = 9005;
constexpr int ijkMode = 9006;
constexpr int fro100 = 9007;
constexpr int xAxisMode = 9008;
constexpr int refPositionX = 10021;
constexpr int dispPosType = 10120; // 0 program, 1 reference
constexpr int makeSegDbgFile = 10200;
constexpr int dbgPoints = 10220; // kind k, axis a: dbgPoints + 20 k + 3 a

// The parameters whose texts the current-G-codes display joins into its label, in this order:
// motion group, plane, distance mode, units, selected tool T, tool-offset number H, G64
// precision, feed rate F, spindle speed S. It rebuilds the label when any of them changes.
inline constexpr int currentGcodesParamNrs[]
        = {motionMode, plane, distanceMode, units, selectedTool, toolNrOffset, precision, feedrate, spindleSpeed};

} // namespace paramnr
