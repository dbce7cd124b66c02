#pragma once

#include <QMetaType>
#include <QString>

// Result of an act start and of the engine operations that acts start. 0 is success.
class ActError
{
public:
    enum Code : int {
        Ok = 0,
        ActionNotIdle = 1,
        MdiOrScriptStopping = 2,
        MdiOrScriptUsedByAnotherSource = 3,
        StartTrajPyActionRuns = 4,
        StopTrajPyActionRuns = 5,
        FinishTrajPyActionRuns = 6,
        PlannerInUse = 7,
        DeviceDisconnected = 8,
        DeviceNotIdle = 9,
        DeviceInEstop = 10,
        WrongSegNr = 11,
        CantStartFromLine = 12,
        ThcArcOnSignalOff = 13,
        OutsideSoftLimits = 14,
        AxisNotReferenced = 15,
        AxisNotEnabled = 16,
        ZeroVelocity = 17,
        GCodeNotLoaded = 18,
        SyncSignalsNotSet = 19,
        WrongSyncOutNumber = 20,
        SyncOutNotSet = 21,
        ProbingOn = 22,
        JoggingOn = 23,
        HomingOn = 24,
        AutotuningOn = 25,
        StartTrajManagerShown = 26,
        ViewUpdateProblem = 27,
        NegativeSegmentNumber = 28,
        ScriptCantStart = 29,
        ScriptPythonBusy = 30,
        ScriptStopped = 31,
        ScriptNonZeroExit = 32,
        GCodeSyntaxError = 33,
        TooManyMdiLists = 34,
        ActionStopped = 35,
        PythonBusy = 36,
        ProbingConditionsFailed = 37,
        StartActionNotDefined = 38,
        PointsMakerNotReady = 39,
        DeviceMoving = 40,
        NoJogStepSegments = 41,
        ParallelMoveConditionsFailed = 42,
        ActionBlocked = 43,
        MoveToPositionConditionsFailed = 44,
        ThcModeNotOff = 45,
        MpgIncrementTooSmall = 46,
        OtherError = 47,
    };
};
Q_DECLARE_METATYPE(ActError::Code)

// The operator text of the code, "ok" for 0, translated in the context "QObject"; an empty text
// outside 0..47.
// Callable from any thread.
QString actErrorText(ActError::Code code);
