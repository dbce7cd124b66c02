#pragma once

#include <QMetaType>

// Enumerations of the parameter store's typed accessors. The stored parameters use G-code
// numbers or small codes; these are what the rest of the program exchanges. Each has the fixed
// underlying type int, so a value outside its list (which some setters still announce, and
// which can arrive from scripts and settings) is a valid value of the type.

enum UnitType : int { UNITS_MM = 0, UNITS_INCH = 1 };

// Distance mode.
enum MoveType : int { MOVE_ABSOLUTE = 0, MOVE_INCREMENTAL = 1 };

enum Plane : int { PLANE_XY = 0, PLANE_XZ = 1, PLANE_YZ = 2 };

enum CannedCycleReturn : int { CCR_R_PLANE = 0, CCR_INIT_LEVEL = 1 };

// How arc centres (I, J, K) are given.
enum IJKMode : int { IJK_RELATIVE = 0, IJK_ABSOLUTE = 1 };

enum XAxisMode : int { X_AXIS_RADIUS = 0, X_AXIS_DIAMETER = 1 };

// Note: parameter 4020 numbers Cut and Manual the other way round (3 and 2).
enum LaserMode : int { LASER_OFF = 0, LASER_IMAGE = 1, LASER_CUT = 2, LASER_MANUAL = 3 };

// Debug-point kinds: extreme positions and velocities, generated and sent.
enum DbgPtType : int {
    DBG_GEN_POS_MAX = 0,
    DBG_GEN_POS_MIN = 1,
    DBG_GEN_VEL_MAX = 2,
    DBG_GEN_VEL_MIN = 3,
    DBG_SENT_POS_MAX = 4,
    DBG_SENT_POS_MIN = 5,
    DBG_SENT_VEL_MAX = 6,
    DBG_SENT_VEL_MIN = 7
};

// Which position is displayed. Parameter 10120 uses the opposite order (0 program, 1 reference).
enum DispPosType : int { DISP_POS_REF = 0, DISP_POS_PROG = 1 };

Q_DECLARE_METATYPE(UnitType)
Q_DECLARE_METATYPE(MoveType)
Q_DECLARE_METATYPE(Plane)
Q_DECLARE_METATYPE(CannedCycleReturn)
Q_DECLARE_METATYPE(IJKMode)
Q_DECLARE_METATYPE(XAxisMode)
Q_DECLARE_METATYPE(LaserMode)
Q_DECLARE_METATYPE(DbgPtType)
Q_DECLARE_METATYPE(DispPosType)
