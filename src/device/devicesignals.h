/*
 * Holds the signals as macro lists that become code only when a class passes in an X. The same
 * list serves twice: with KESTRIN_DECLARE_SIGNAL it declares the signals of a class, and with a
 * relay macro it connects two classes. Entries are grouped by route, meaning which layers declare
 * a signal and who passes it on, so moving one to another list changes its path and not just its
 * place. Commands run from the facade towards the driver core, notifications the opposite way. A
 * changed parameter list has to suit the emitters and receivers of that signal in each layer.
 */
#pragma once

// The device model's signal catalogue. The facade (DeviceDelegat), the device object (Device)
// and the driver core (Driverx) declare the same signals with the same argument lists from
// these lists, and relay them to each other from the same lists, so no layer can miss a signal
// another one gained. Each entry is X(name, (parameters)).

#include "base/vectors.h"
#include "config/descriptor.h"
#include "link/udpclient.h"
#include "machine/axistypes.h"
#include "machine/devicetypes.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "machine/moduletypes.h"
#include "machine/pidregsettings.h"
#include "machine/spindle.h"
#include "protocol/linktypes.h"
#include "trajectory/axestrajpoint.h"

#include <QHostAddress>
#include <QList>
#include <QVector>
#include <cstdint>

// Turns X(setAxisEnable_SIG, (int axis, bool value)) into void setAxisEnable_SIG(int axis, bool
// value); with the parentheses supplied by the entry. The semicolon is part of the macro because
// entries have nothing between them. Use it only under Q_SIGNALS in a Q_OBJECT class: there moc
// writes the bodies, while elsewhere the result is a plain method without a definition. A queued
// connection copies the arguments, so their types must be known to Qt's meta-type system, and for
// the pointer in executePoints_SIG only the pointer is copied.
#define KESTRIN_DECLARE_SIGNAL(name, params) void name params;

// Commands that every layer declares: the engine connects the facade's to the device object's,
// which relays them to the driver core.
#define KESTRIN_DEVICE_WIRED_COMMANDS(X) \
    X(discoverDevices_SIG, ()) \
    X(disconnectDevice_SIG, ()) \
    X(enableCtrl_SIG, (bool enable)) \
    X(stopDevice_SIG, ()) \
    X(configurationFinished_SIG, ()) \
    X(executePoints_SIG, (QList<AxesTrajPoint> * points)) \
    X(getTrajectorySyncEvent_SIG, ()) \
    X(achievedOverridenFeedratePerc_SIG, (double percent)) \
    X(resetMaxErr_SIG, ()) \
    X(udpDiagReset_SIG, ()) \
    X(timeSync_SIG, ()) \
    X(setScopeStreamSrc_SIG, (int32_t scopeIndex, int32_t streamIndex, ScopeDataSrc src, MotionKitDescriptor kit)) \
    X(setAxisEnable_SIG, (int axis, bool value)) \
    X(setAxisType_SIG, (int axis, AxisType value)) \
    X(setAxisUseExtPoints_SIG, (int axis, bool value)) \
    X(setAxisPosLimitsEnable_SIG, (int axis, bool value)) \
    X(setAxisSmartLimitsEnable_SIG, (int axis, bool value)) \
    X(setAxisPosLimitMax_SIG, (int axis, double value)) \
    X(setAxisPosLimitMin_SIG, (int axis, double value)) \
    X(setAxisHomeOffset_SIG, (int axis, double value)) \
    X(setAxisHomingDirection_SIG, (int axis, int value)) \
    X(setAxisHomingSpeed_SIG, (int axis, double value)) \
    X(setAxisAfterHomingPosition_SIG, (int axis, double value)) \
    X(setAxisHomeToIndex_SIG, (int axis, bool value)) \
    X(setAxisDisableLimitsWhileHoming_SIG, (int axis, bool value)) \
    X(setAxisShortestWay_SIG, (int axis, bool value)) \
    X(setAxisDispRotAxis_SIG, (int axis, DispRotAxisType value)) \
    X(setAxisHomeOrder_SIG, (int axis, int value)) \
    X(setAxisHomeWithAll_SIG, (int axis, bool value)) \
    X(setAxisHomeReq_SIG, (int axis, bool value)) \
    X(setAxisMotionKitDesc_SIG, (int axis, MotionKitDescriptor kit, bool master)) \
    X(resetAxisMotionKitDesc_SIG, (MotionKitDescriptor kit)) \
    X(resetAxisAllMotionKits_SIG, (int axis)) \
    X(setAxisExtRefSrc_SIG, (int axis)) \
    X(setDereferenceEnable_SIG, (bool enable)) \
    X(setMotionKitStepsPerUnit_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitVelocityLimit_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitAccelLimit_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitJerkLimit_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitEnableDelay_SIG, (MotionKitDescriptor kit, int value)) \
    X(setMotionKitDirection_SIG, (MotionKitDescriptor kit, int value)) \
    X(setMotionKitEncoderDirection_SIG, (MotionKitDescriptor kit, int value)) \
    X(setMotionKitSlaveCorrection_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitResetDuration_SIG, (MotionKitDescriptor kit, int value)) \
    X(setMotionKitHomeSurroundIndexForbiden_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitHomeSurroundIndexWarning_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitStepsBetweenIndexes_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitBacklashAmount_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitStepPolarNeg_SIG, (MotionKitDescriptor kit, bool value)) \
    X(setMotionKitVirtHomeSwPos_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitVirtLimitPlusSwPos_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitVirtLimitMinusSwPos_SIG, (MotionKitDescriptor kit, double value)) \
    X(setMotionKitPidSettings_SIG, (MotionKitDescriptor kit, PIDRegSettings value)) \
    X(setMotionKitOutZeroOffset_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitAutoZeroOffset_SIG, (MotionKitDescriptor kit)) \
    X(setEncoderChannelConfig_SIG, (ModEncChannelCfg config)) \
    X(setSpindleSpeed_SIG, (double speed)) \
    X(setSpindleMaxSpeed_SIG, (double speed)) \
    X(spindleOff_SIG, (Spindlex::SpindleOffMethod method)) \
    X(setSpindleGearMinRPM_SIG, (int gear, double value)) \
    X(setSpindleGearMaxRPM_SIG, (int gear, double value)) \
    X(setSpindleGearRatio_SIG, (int gear, double value)) \
    X(setSpindleGearFeedbackRatio_SIG, (int gear, double value)) \
    X(setSpindleGearAcc_SIG, (int gear, double value)) \
    X(setSpindleGearDecel_SIG, (int gear, double value)) \
    X(setSpindleActualGearNr_SIG, (int gear)) \
    X(setSpindlePercStart_SIG, (int percent)) \
    X(setSpindlePercAlarm_SIG, (int percent)) \
    X(floodOff_SIG, ()) \
    X(mistOff_SIG, ()) \
    X(startHomingAxis_SIG, (int axis)) \
    X(stopHoming_SIG, ()) \
    X(startJog_SIG, (int axis, double velocity)) \
    X(stopJog_SIG, (int axis)) \
    X(startMPG_SIG, (int axis, double increment, double velocity)) \
    X(stopMPG_SIG, (int axis)) \
    X(executeProbing_SIG, (QVector<double> targets)) \
    X(stopProbing_SIG, ()) \
    X(setProbingVelocity_SIG, (double velocity)) \
    X(setProbeInputIndex_SIG, (int index)) \
    X(setProbeProtectionEnable_SIG, (bool enable)) \
    X(executeParalelMove_SIG, (int axis, double position, double velocity)) \
    X(stopParallelMoving_SIG, (int axis)) \
    X(executeAutotuning_SIG, (int axis, double stiffnessFactor, double motionDistance)) \
    X(stopAutotuningAxis_SIG, (int axis))

// Commands that every layer declares and the device object relays to the driver core, but that
// the engine routes through a slot of its own or of the facade first (see the engine's wiring).
#define KESTRIN_DEVICE_CHECKED_COMMANDS(X) \
    X(disableAllSoftLimits_SIG, (bool disable)) \
    X(setSroValue_SIG, (int percent)) \
    X(spindleOnCw_SIG, ()) \
    X(spindleOnCcw_SIG, ()) \
    X(floodOn_SIG, ()) \
    X(mistOn_SIG, ())

// Commands that every layer declares and the device object relays to the driver core; nothing
// emits them on the facade.
#define KESTRIN_DEVICE_FURTHER_COMMANDS(X) \
    X(connectToDevice_SIG, (QHostAddress address)) \
    X(manualSetTrajSyncOut_SIG, (int index, bool value)) \
    X(setSpindleTargetRPM_SIG, (double rpm)) \
    X(setSpindleAxis_SIG, (int axis, bool isSpindle)) \
    X(resetDatagramsCnt_SIG, ()) \
    X(getFactoryCalInfo_SIG, ()) \
    X(writeFactoryCal_SIG, (CalROMData data)) \
    X(setTesterDisp_SIG, (uint8_t data, bool isDigit)) \
    X(setUpdateTestDataEnable_SIG, (bool enable)) \
    X(setTestEncDst_SIG, (int kitIndex, int32_t position)) \
    X(setTestPosRst_SIG, (uint8_t mask)) \
    X(axisMoveToPosition_SIG, (uint8_t axis, float velocity, float position))

// IO-signal binding commands: every layer declares them; the device object hands them to its
// two IO-signal owners through its own slots instead of relaying them.
#define KESTRIN_DEVICE_IO_SIGNAL_COMMANDS(X) \
    X(setIOSignal_SIG, (IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)) \
    X(resetIOSignal_SIG, (IOSignalDescriptor signal))

// Commands of the facade and the device object only; the device object hands them to driver-
// core slots (the first three) or to the handwheel controller (the last two).
#define KESTRIN_DEVICE_FACADE_COMMANDS(X) \
    X(resetMotionKits_SIG, ()) \
    X(setMotionKitTestMode_SIG, (MotionKitDescriptor kit, bool enable)) \
    X(setMotionKitTestOutputVal_SIG, (MotionKitDescriptor kit, float value)) \
    X(mpgCtlSetEnable_SIG, (bool enable)) \
    X(mpgCtlSetIncrementValue_SIG, (double value))

// Commands of the device object and the driver core only.
#define KESTRIN_DRIVER_DEVICE_COMMANDS(X) \
    X(switchCommToShortTimeout_SIG, ()) \
    X(homeAxisInPlace_SIG, (int axis)) \
    X(offOutsInEstopChanged_SIG, (bool value)) \
    X(getUpdateConfirm_SIG, ()) \
    X(trajProbingSyncComplete_SIG, ())

// Notifications that every layer declares and relays: driver core to device object to facade.
#define KESTRIN_DEVICE_NOTIFICATIONS(X) \
    X(connectionLost_SIG, (UdpClientStatus status)) \
    X(ctrlStateChanged_SIG, (ZerbinCtrlState state)) \
    X(ctrlDisableAnswered_SIG, (ZerbinCtrlState state)) \
    X(ctrlEnableResultReceived_SIG, (EmcyConditionsCheckResult result)) \
    X(ctrlCpuTempChanged_SIG, (float temperature)) \
    X(ctrlCpuUsageChanged_SIG, (int8_t usage)) \
    X(ctrlOsMemFreeChanged_SIG, (uint32_t memFree)) \
    X(ctrlVcc24Changed_SIG, (float voltage)) \
    X(ctrlVcc5Changed_SIG, (float voltage)) \
    X(ctrlVNQErrChanged_SIG, (uint8_t value)) \
    X(ctrlDSErrChanged_SIG, (uint8_t value)) \
    X(assertInfoReceived_SIG, (AssertInfo info)) \
    X(hfInfoReceived_SIG, (HFInfoData info)) \
    X(deviceDataUpdated_SIG, ()) \
    X(datagramInfoChanged_SIG, (int pcToZerbinSent, int pcToZerbinRec, int zerbinToPcSent, int zerbinToPcRec)) \
    X(trajSyncEvent_SIG, ()) \
    X(trajBuffLevelUpdated_SIG, (float level)) \
    X(trajBuffEmptyWhileNotStillFlagChanged_SIG, (bool value)) \
    X(factoryCalInfoReceived_SIG, (FactoryCalInfo info)) \
    X(factoryCalSent_SIG, ()) \
    X(testExDataUpdated_SIG, (TestExData data)) \
    X(udpMinRplTimeChanged_SIG, (double ms)) \
    X(udpMaxRplTimeChanged_SIG, (double ms)) \
    X(udpAvgRplTimeChanged_SIG, (double ms)) \
    X(udpMaxRetriesCntChanged_SIG, (uint32_t count)) \
    X(udpErrRetryCntChanged_SIG, (uint32_t count)) \
    X(udpErrIncompleteHdrCntChanged_SIG, (uint32_t count)) \
    X(udpErrHdrCRCCntChanged_SIG, (uint32_t count)) \
    X(udpErrDataCRCCntChanged_SIG, (uint32_t count)) \
    X(udpErrTrIdMismatchCntChanged_SIG, (uint32_t count)) \
    X(udpErrTimeoutCntChanged_SIG, (uint32_t count)) \
    X(udpErrDataOrderCntChanged_SIG, (uint32_t count)) \
    X(udpErrDataSizeCntChanged_SIG, (uint32_t count)) \
    X(emcyEStop_SIG, ()) \
    X(emcyDisconnected_SIG, ()) \
    X(emcyDrvFault_SIG, (MotionKitDescriptor kit)) \
    X(emcyPidFault_SIG, (MotionKitDescriptor kit, double followingError)) \
    X(emcyMKitFdbFault_SIG, (MotionKitDescriptor kit)) \
    X(emcyMKitOutFault_SIG, (MotionKitDescriptor kit)) \
    X(emcyMKitVelError_SIG, (MotionKitDescriptor kit)) \
    X(emcyHwLimit_SIG, (IOSignalDescriptor signal)) \
    X(emcySigPortNotOperational_SIG, (IOFunctionId function, SysModuleType moduleType, int moduleIndex)) \
    X(emcyTrajProbingError_SIG, (TrajProbingState state, TrajProbingError error)) \
    X(emcySpindleFault_SIG, ()) \
    X(emcyHomingError_SIG, (int axis, HomingError error, AxisState state)) \
    X(emcyProbeProtection_SIG, ()) \
    X(axisEnableChanged_SIG, (int axis, bool value)) \
    X(axisTypeChanged_SIG, (int axis, AxisType value)) \
    X(axisUseExtPointsChanged_SIG, (int axis, bool value)) \
    X(axisPosLimitEnableChanged_SIG, (int axis, bool value)) \
    X(axisSmartLimitEnableChanged_SIG, (int axis, bool value)) \
    X(axisPosLimitPlusChanged_SIG, (int axis, double value)) \
    X(axisPosLimitMinusChanged_SIG, (int axis, double value)) \
    X(axisHomeOffsetChanged_SIG, (int axis, double value)) \
    X(axisHomingSpeedChanged_SIG, (int axis, double value)) \
    X(axisHomingDirectionChanged_SIG, (int axis, int value)) \
    X(axisAfterHomingPositionChanged_SIG, (int axis, double value)) \
    X(axisHomeToIndexChanged_SIG, (int axis, bool value)) \
    X(axisDisableLimitsWhileHomingChanged_SIG, (int axis, bool value)) \
    X(axisShortestWayChanged_SIG, (int axis, bool value)) \
    X(axisDispRotAxisChanged_SIG, (int axis, DispRotAxisType value)) \
    X(axisHomeReqChanged_SIG, (int axis, bool value)) \
    X(axisHomeWithAllChanged_SIG, (int axis, bool value)) \
    X(axisHomeOrderChanged_SIG, (int axis, int value)) \
    X(axisIsSpindleChanged_SIG, (int axis, bool value)) \
    X(axisMotionKitChanged_SIG, (int axis, MotionKitDescriptor kit, bool master)) \
    X(axisMotionKitDeleted_SIG, (int axis, MotionKitDescriptor kit)) \
    X(axisFdbPositionChanged_SIG, (int axis, double value)) \
    X(axisFdbVelocityChanged_SIG, (int axis, double value)) \
    X(axisRefPositionChanged_SIG, (int axis, double value)) \
    X(axisRefVelocityChanged_SIG, (int axis, double value)) \
    X(axisStateChanged_SIG, (int axis, AxisState value)) \
    X(axisHomingStateChanged_SIG, (int axis, HomingState value)) \
    X(axisHomingStatusChanged_SIG, (int axis, HomingStatus value)) \
    X(axisAutotuningStateChanged_SIG, (int axis, AutotuningState value)) \
    X(axisAutotuningGainTypeChanged_SIG, (int axis, AutotuningGainType value)) \
    X(axisVelocityLimitChanged_SIG, (int axis, double value)) \
    X(axisAccelLimitChanged_SIG, (int axis, double value)) \
    X(axisJerkLimitChanged_SIG, (int axis, double value)) \
    X(refPositionChanged_SIG, (Vector6 positions)) \
    X(resultantVelChanged_SIG, (double velocity)) \
    X(zeroRefVelChanged_SIG, (bool zero)) \
    X(zeroFdbVelChanged_SIG, (bool zero)) \
    X(disableAllSoftLimitsChanged_SIG, (bool disable)) \
    X(dereferenceEnableChanged_SIG, (bool enable)) \
    X(probingVelocityChanged_SIG, (double velocity)) \
    X(axisHomeComplete_SIG, (int axis, bool success)) \
    X(axisJogComplete_SIG, (int axis)) \
    X(axisMpgComplete_SIG, (int axis)) \
    X(parallelMovingComplete_SIG, (int axis)) \
    X(autotuningComplete_SIG, (int axis, bool success)) \
    X(probingFinished_SIG, ()) \
    X(probeInputChanged_SIG, (int index)) \
    X(probeProtectionEnableChanged_SIG, (bool enable)) \
    X(motionKitAutoZeroOffsetComplete_SIG, (MotionKitDescriptor kit, bool success, double offset)) \
    X(motionKitVelocityLimitChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitAccelLimitChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitJerkLimitChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitStepsPerUnitChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitDirectionChanged_SIG, (MotionKitDescriptor kit, int value)) \
    X(motionKitEncoderDirectionChanged_SIG, (MotionKitDescriptor kit, int value)) \
    X(motionKitSlaveCorrectionChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitEnableDelayChanged_SIG, (MotionKitDescriptor kit, int value)) \
    X(motionKitResetDurationChanged_SIG, (MotionKitDescriptor kit, int value)) \
    X(motionKitStepsBetweenIndexesChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitHomeSurroundIndexForbidenChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitHomeSurroundIndexWarningChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitPidSettingsChanged_SIG, (MotionKitDescriptor kit, PIDRegSettings value)) \
    X(motionKitOutZeroOffsetChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitBacklashAmountChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitStepPolarNegChanged_SIG, (MotionKitDescriptor kit, bool value)) \
    X(motionKitTestModeChanged_SIG, (MotionKitDescriptor kit, bool value)) \
    X(motionKitTestOutputChanged_SIG, (MotionKitDescriptor kit, float value)) \
    X(motionKitExtRefPositionChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitExtRefVelocityChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitExtRefAccelChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitRefPositionChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitRefVelocityChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitRefAccelChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitFdbPositionChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitFdbVelocityChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitFollowingErrorChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitMaxFollowingErrorChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitHomeOffToIndexChanged_SIG, (MotionKitDescriptor kit, uint32_t value)) \
    X(spindleSpeedChanged_SIG, (double speed)) \
    X(spindleOverrideSpeedChanged_SIG, (double speed)) \
    X(spindleFdbSpeedChanged_SIG, (double speed)) \
    X(spindleFdbSpeedPercChanged_SIG, (int percent, bool startAchieved)) \
    X(spindleMaxSpeedChanged_SIG, (double speed)) \
    X(spindleStateChanged_SIG, (int state)) \
    X(spindleGearMinRPMChanged_SIG, (int gear, double value)) \
    X(spindleGearMaxRPMChanged_SIG, (int gear, double value)) \
    X(spindleGearRatioChanged_SIG, (int gear, double value)) \
    X(spindleGearFeedbackRatioChanged_SIG, (int gear, double value)) \
    X(spindleGearAccChanged_SIG, (int gear, double value)) \
    X(spindleGearDecelChanged_SIG, (int gear, double value)) \
    X(spindleActualGearNrChanged_SIG, (int gear)) \
    X(spindlePercStartChanged_SIG, (int percent)) \
    X(spindlePercAlarmChanged_SIG, (int percent)) \
    X(spindlePercStartAchieved_SIG, ()) \
    X(spindlePercAlarmOccur_SIG, ()) \
    X(spindleAOAchieved_SIG, ()) \
    X(spindleOutsChanged_SIG, (IOPinVal cw, IOPinVal ccw, IOPinVal ao)) \
    X(sroValueChanged_SIG, (int percent)) \
    X(floodStateChanged_SIG, (bool on)) \
    X(mistStateChanged_SIG, (bool on)) \
    X(ioSignalChanged_SIG, (IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)) \
    X(ioSignalReset_SIG, (IOSignalDescriptor signal)) \
    X(ioSignalReleasedIoPin_SIG, (IOPinDescriptor pin)) \
    X(moduleStateChanged_SIG, (ModuleDescriptor module, SysModuleState state)) \
    X(moduleFmwVersionChanged_SIG, (ModuleDescriptor module, uint16_t version)) \
    X(encoderChannelConfigChanged_SIG, (ModEncChannelCfg config)) \
    X(modUploadStarted_SIG, (ModuleDescriptor module, uint16_t version)) \
    X(modUploadProgress_SIG, (ModuleDescriptor module, uint16_t version, double percent)) \
    X(modUploadFinished_SIG, (ModuleDescriptor module, uint16_t version)) \
    X(modUploadError_SIG, (ModuleDescriptor module)) \
    X(modUpgradeStarting_SIG, (ModuleDescriptor module, uint16_t moduleVersion, uint16_t imageVersion)) \
    X(modImageRefused_SIG, (ModuleDescriptor module, QString reason)) \
    X(newScopeDataSamples_SIG, (int32_t scopeIndex, int32_t channelIndex, QVector<float> samples))

// Notifications the driver core relays to the device object; the facade declares them but
// relays none of them.
#define KESTRIN_DEVICE_INNER_NOTIFICATIONS(X) \
    X(trajProbingStateChanged_SIG, (TrajProbingState state)) \
    X(motionKitVirtHomeSwPosChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitVirtLimitPlusSwPosChanged_SIG, (MotionKitDescriptor kit, double value)) \
    X(motionKitVirtLimitMinusSwPosChanged_SIG, (MotionKitDescriptor kit, double value))

// Notifications of the driver core and the device object only (the engine takes them from the
// device object).
#define KESTRIN_DRIVER_DEVICE_NOTIFICATIONS(X) \
    X(zerbinBufferSizeChanged_SIG, (int size)) \
    X(ptNrChanged_SIG, (uint16_t pointNr)) \
    X(motorStopReport_SIG, (uint8_t motorMask)) \
    X(froEnabledChanged_SIG, (bool enabled)) \
    X(froValueChanged_SIG, (double value)) \
    X(sroEnabledChanged_SIG, (bool enabled)) \
    X(emcyPSupplyFault_SIG, ())

// Notifications that end in device-object slots, which emit the device object's like-named
// signal after their work; the facade relays those.
#define KESTRIN_DEVICE_SLOT_NOTIFICATIONS(X) \
    X(connectionFinished_SIG, (ConnectionResult result)) \
    X(deviceDisconnected_SIG, ()) \
    X(discoverFinished_SIG, ()) \
    X(updateConfirmed_SIG, ())

// The handwheel controller's notifications under the device object's names.
#define KESTRIN_MPG_NOTIFICATIONS(X) \
    X(mpgCtlStartMPGOnAxisRequested_SIG, (int axis, double increment)) \
    X(mpgCtlStopMPGOnAxisRequested_SIG, (int axis)) \
    X(mpgCtlIncrementValueChanged_SIG, (double value)) \
    X(mpgCtlEnableChanged_SIG, (bool enable)) \
    X(mpgCtlSelectedAxisChanged_SIG, (int axis)) \
    X(mpgCtlSelectedIncrementChanged_SIG, (int increment))
