#pragma once

#include <QMetaType>
#include <cstdint>

// Kinds and states of a machine axis. The numbers are the controller's; codes the program
// gives no names to travel unchanged.

enum AxisType : int32_t {
    axLinear = 0,
    axAngular = 1,
};

// Display mode of an angular axis.
enum DispRotAxisType : int32_t {
    dispRotNormal = 0,
    dispRotZero2Pi = 1,
    dispRotMinus2Pi2Pi = 2,
};

enum AxisState : int32_t {
    axFault = -1,
    axDisabled = 0,
    axPrepare = 1,
    axRun = 2,
    axHoming = 3,
    axMPG = 4,
    axStopping = 5,
    axAutotuning = 6,
};

enum HomingState : int32_t {
    hmError = -1,
    hmIdle = 0,
    hmStart = 1,
    hmRunToSwitch = 2,
    hmRunToSwitchV0 = 3, // stopped on the switch
    hmLeaveSwitch = 4,
    hmGoToPosition = 6,
};

// What the controller reports about the last homing; the simulated axis writes 1 on success
// and 0 on failure.
enum HomingStatus : int32_t {
    hsNotHomed = 0,
    hsHomed = 1,
};

enum HomingError : int32_t {
    heNoMotionKit = 1,
    heNotAllHomeSwitchesActive = 2, // velocity reached 0 but not every home switch is active
    heWrongAxisState = 3,
    heWrongHomingState = 4,
    heIndexSignalNotConfigured = 5,
    heIndexInForbiddenZone = 6,
    heIndexNotFound = 7,
    heHomeSignalNotAssigned = 8,
};

// The controller's one-byte autotuning codes, carried unchanged.
enum AutotuningState : int32_t {};
enum AutotuningGainType : int32_t {};

Q_DECLARE_METATYPE(AxisType)
Q_DECLARE_METATYPE(DispRotAxisType)
Q_DECLARE_METATYPE(AxisState)
Q_DECLARE_METATYPE(HomingState)
Q_DECLARE_METATYPE(HomingStatus)
Q_DECLARE_METATYPE(HomingError)
Q_DECLARE_METATYPE(AutotuningState)
Q_DECLARE_METATYPE(AutotuningGainType)
