#pragma once

#include <QMetaType>
#include <QString>

// Result code of engine requests answered by a result signal, of engine queries and of checks
// shown to the operator. 0 is success.
class EngineError
{
public:
    enum Code : int {
        NoError = 0,
        DeviceInEStop = 1,
        OutsideSoftLimit = 2,
        AxisXNotReferenced = 3,
        AxisYNotReferenced = 4,
        AxisZNotReferenced = 5,
        AxisANotReferenced = 6,
        AxisBNotReferenced = 7,
        AxisCNotReferenced = 8,
        AxisUsesExternalPoints = 9,
        DeviceProbing = 10,
        SixPositionsRequired = 11,
        VelocityNotPositive = 12,
        VelocityNotZero = 13,
        IOSignalNotAssigned = 14,
        WrongIOValue = 15,
        ControllerNotInRunMode = 16,
        AxisMoving = 17,
        NoDevice = 18,
        TorchSignalNotAssigned = 19,
        TorchUpDownSignalNotAssigned = 20,
        TorchAnalogSignalNotAssigned = 21,
        TorchSignalOff = 22,
        InvalidAxisNumber = 23,
        DeviceNotInEStopNorIdle = 24,
        InputOutOfRange = 25,
        TrajectoryPauseOn = 26,
        PortIsInput = 27,
        PinAssignedToIO = 28,
        NoSuchPin = 29,
        NoSuchPort = 30,
        DeviceNotIdleNorTrajectory = 31,
        WrongProbeNumber = 32,
        WrongGCodeSyntax = 33,
        ProbeSignalOn = 34,
        NoSuchSignal = 35,
        NotSettableFromScript = 36,
        LaserImageModeActive = 37,
        FunctionStopped = 38,
        ControllerNotEnabled = 39,
        DeviceInMpg = 40,
        DeviceInJog = 41,
        DeviceInHoming = 42,
        ThcOn = 43,
        EStopSignalNotSet = 44,
        EStopSignalActive = 45,
        EnableControllerProblem = 46,
        NoSuchPyAction = 47,
        ActionNotReady = 48,
        OtherFailure = 49,
    };
};
Q_DECLARE_METATYPE(EngineError::Code)

// "ok" for 0, the (translatable) fixed text for 1 to 49, an empty text for anything else.
// Callable from any thread.
QString engineErrorText(EngineError::Code code);
