/*
 * Describes the device model's read methods as two macro lists that yield no code until a user
 * passes its own X. The facade's header turns the entries into declarations and its source turns
 * them into locked forwarding bodies, so signature, default and access come from one place. The
 * choice of list matters: own reads are declared as new virtual methods, interface reads with
 * override, so an entry belongs in the second list only if a base interface declares it.
 * Parameters and arguments are parenthesised so their commas do not split an entry; a Type with a
 * bare comma would.
 */
#pragma once

#include "base/paramstypes.h"
#include "config/descriptor.h"
#include "link/udpclient.h"
#include "link/zerbindescriptor.h"
#include "machine/axistypes.h"
#include "machine/devicetypes.h"
#include "machine/iopinval.h"
#include "machine/moduletypes.h"
#include "machine/pidregsettings.h"
#include "protocol/linktypes.h"
#include "trajectory/trajectorydevice.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// The read operations of the device model, shared by the device object (which answers them by
// reading its sub-objects) and the facade (which guards them). Each entry is
//   X(access, Type, name, (parameters), (arguments), default, device body)
// where access is GUARDED (facade mutex and validity test: the default while not valid), LOCKED
// (facade mutex, no validity test) or UNLOCKED (neither), and the body is the device object's
// expression that reads the value. The model lock is taken for every read made from another
// thread than the device thread. A setting the model holds from the profile before any
// connection (not one of the axes' or modules', which come with the controller) is read LOCKED:
// the settings pages show the profile's value then, not the facade's default.

#define KESTRIN_DEVICE_READS(X) KESTRIN_DEVICE_OWN_READS(X) KESTRIN_DEVICE_INTERFACE_READS(X)

// The facade's reads that are not part of an interface of a lower area.
#define KESTRIN_DEVICE_OWN_READS(X) \
    X(LOCKED, bool, areAutonomousFunctionsIdle, (), (), false, drv().areAutonomousFunctionsIdle()) \
    X(GUARDED, bool, isAxisHoming, (int axis), (axis), false, drv().isAxisHoming(axis)) \
    X(GUARDED, bool, isAxisFunctionActive, (int axis), (axis), false, drv().isAxisFunctionActive(axis)) \
    X(GUARDED, ZerbinCtrlState, getCtrlState, (), (), zcsDisabled, drv().getCtrlState()) \
    X(GUARDED, float, getCtrlCpuTemp, (), (), 0.0f, m_cpuTemp.load()) \
    X(GUARDED, double, getCtrlCpuUsage, (), (), 0.0, m_cpuUsage.load()) \
    X(GUARDED, float, getCtrlVcc24, (), (), 0.0f, m_vcc24.load()) \
    X(GUARDED, float, getCtrlVcc5, (), (), 0.0f, m_vcc5.load()) \
    X(LOCKED, QString, getCtrlFmwDateTime, (), (), QString(), drv().getCtrlFmwDateTime()) \
    X(LOCKED, ZerbinDescriptor, getDeviceDescriptor, (), (), ZerbinDescriptor(), drv().getDeviceDescriptor()) \
    X(LOCKED, ZerbinDescriptor, getTargetDeviceDescriptor, (), (), ZerbinDescriptor(), \
      drv().getTargetDeviceDescriptor()) \
    X(LOCKED, QList<ZerbinDescriptor>, getDiscoveredDevList, (), (), QList<ZerbinDescriptor>(), \
      drv().getDiscoveredDevList()) \
    X(LOCKED, QString, getVersionText, (), (), QString(), QString::asprintf("%d.%d%02d", 3, 4, 6)) \
    X(UNLOCKED, bool, getTrajBuffEmptyWhileNotStillFlag, (), (), false, drv().getTrajBuffEmptyWhileNotStillFlag()) \
    X(UNLOCKED, double, getUdpMinRplTime, (), (), 0.0, drv().getUdpMinRplTime()) \
    X(UNLOCKED, double, getUdpMaxRplTime, (), (), 0.0, drv().getUdpMaxRplTime()) \
    X(UNLOCKED, double, getUdpAvgRplTime, (), (), 0.0, drv().getUdpAvgRplTime()) \
    X(UNLOCKED, int, getUdpMaxRetriesCnt, (), (), 0, static_cast<int>(drv().getUdpMaxRetriesCnt())) \
    X(UNLOCKED, UdpErrCounters, getUdpClientErr, (), (), UdpErrCounters(), drv().getUdpClientErr()) \
    X(LOCKED, UnitType, getNativeUnits, (), (), UNITS_MM, m_nativeUnits.load()) \
    X(LOCKED, QString, getNativeUnitsText, (), (), QString(), nativeUnitsText()) \
    X(GUARDED, bool, getAxisUseExtPoints, (int axis), (axis), false, axes()->getAxisUseExtPoints(axis)) \
    X(GUARDED, bool, getAxisSmartLimitEnable, (int axis), (axis), false, axes()->getAxisSmartLimitEnable(axis)) \
    X(GUARDED, double, getAxisHomeOffset, (int axis), (axis), 0.0, axes()->getAxisHomeOffset(axis)) \
    X(GUARDED, double, getAxisHomingSpeed, (int axis), (axis), 0.0, axes()->getAxisHomingSpeed(axis)) \
    X(GUARDED, int, getAxisHomingDirection, (int axis), (axis), 0, axes()->getAxisHomingDirection(axis)) \
    X(GUARDED, double, getAxisAfterHomingPosition, (int axis), (axis), 0.0, axes()->getAxisAfterHomingPosition(axis)) \
    X(GUARDED, bool, getAxisHomeToIndex, (int axis), (axis), false, axes()->getAxisHomeToIndex(axis)) \
    X(GUARDED, bool, getAxisDisableLimitsWhileHoming, (int axis), (axis), false, \
      axes()->getAxisDisableLimitsWhileHoming(axis)) \
    X(LOCKED, int, getAxisHomeOrder, (int axis), (axis), 0, axes()->getAxisHomeOrder(axis)) \
    X(LOCKED, bool, getAxisHomeWithAll, (int axis), (axis), false, axes()->getAxisHomeWithAll(axis)) \
    X(LOCKED, bool, getAxisHomeReq, (int axis), (axis), false, axes()->getAxisHomeReq(axis)) \
    X(GUARDED, HomingStatus, getAxisHomingStatus, (int axis), (axis), hsNotHomed, axes()->getAxisHomingStatus(axis)) \
    X(GUARDED, bool, isParallelMoving, (int axis), (axis), false, axes()->getAxisParallelMoveRunning(axis)) \
    X(GUARDED, bool, getParallelMoveResult, (int axis), (axis), false, axes()->getAxisParallelMoveResult(axis)) \
    X(GUARDED, QList<MotionKitDescriptor>, getAxisMotionKits, (int axis), (axis), QList<MotionKitDescriptor>(), \
      axes()->getAxisMotionKits(axis)) \
    X(LOCKED, bool, getDereferenceEnable, (), (), false, drv().getAxesManager()->getDereferenceEnable()) \
    X(GUARDED, bool, isZeroRefVel, (), (), false, drv().getAxesManager()->isZeroRefVel()) \
    X(LOCKED, double, getResultantVel, (), (), 0.0, drv().getAxesManager()->getResultantVelocity()) \
    X(GUARDED, QList<MotionKitDescriptor>, getFreeMotionKits, (), (), QList<MotionKitDescriptor>(), \
      drv().getFreeMotionKits()) \
    X(GUARDED, double, getProbingVelocity, (), (), 0.0, drv().getAxesManager()->getProbingVelocity()) \
    X(GUARDED, QVector<double>, getProbingPosition, (), (), QVector<double>(6, 0.0), \
      drv().getAxesManager()->getProbingPosition()) \
    X(GUARDED, bool, getProbingResult, (), (), false, drv().getAxesManager()->getProbingResult()) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, VelocityLimit, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, AccelLimit, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, JerkLimit, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, int, Direction, 0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, int, EncoderDirection, 0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, SlaveCorrection, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, int, EnableDelay, 0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, int, ResetDuration, 0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, StepsBetweenIndexes, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, HomeSurroundIndexForbiden, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, HomeSurroundIndexWarning, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, uint32_t, HomeOffToIndex, 0u) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, OutZeroOffset, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, BacklashAmount, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, FdbPosition, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, PIDRegSettings, PidSettings, PIDRegSettings()) \
    KESTRIN_DEVICE_KIT_READ(X, LOCKED, bool, StepPolarNeg, false) \
    X(LOCKED, int, getMotionKitFeedbackType, (const MotionKitDescriptor &kit), (kit), 0, \
      static_cast<int>(drv().getMotionKitFeedbackType(kit))) \
    KESTRIN_DEVICE_KIT_READ(X, UNLOCKED, double, VirtHomeSwPos, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, UNLOCKED, double, VirtLimitPlusSwPos, 0.0) \
    KESTRIN_DEVICE_KIT_READ(X, UNLOCKED, double, VirtLimitMinusSwPos, 0.0) \
    X(GUARDED, QList<ModuleDescriptor>, getModules, (), (), QList<ModuleDescriptor>(), drv().getModulesDescriptors()) \
    X(GUARDED, SysModuleState, getModuleState, (const ModuleDescriptor &module), (module), SysModuleState(0), \
      drv().getModuleState(module)) \
    X(GUARDED, uint16_t, getModuleFmwVersion, (const ModuleDescriptor &module), (module), 0, \
      static_cast<uint16_t>(module.moduleType == SysModuleIP ? 3406 : drv().getModuleFmwVersion(module))) \
    X(GUARDED, int, getModuleMotionKitsNr, (const ModuleDescriptor &module), (module), 0, \
      drv().getModuleMotionKitsNr(module)) \
    X(GUARDED, int, getModuleEncoderChannelsNr, (const ModuleDescriptor &module), (module), 0, \
      drv().getModuleEncoderChannelsNr(module)) \
    X(GUARDED, ModEncChannelCfg, getEncoderChannelConfig, (const ModuleDescriptor &module, int channel), \
      (module, channel), ModEncChannelCfg(), drv().getModuleEncoderChannelCfg(module, channel)) \
    X(GUARDED, QList<IOPortDescriptor>, getIOPortsDescriptors, (), (), QList<IOPortDescriptor>(), \
      drv().getAllIOPortsDescriptors()) \
    X(GUARDED, int, getIOPortPinsNr, (const IOPortDescriptor &port), (port), 0, drv().getIOPortPinsNr(port)) \
    X(GUARDED, QList<IOPinDescriptor>, getIOPins, (), (), QList<IOPinDescriptor>(), drv().getModulesIOPins()) \
    X(GUARDED, IOSignalInfo, getIOSignal, (const IOSignalDescriptor &signal), (signal), IOSignalInfo(), \
      findIOSignal(signal)) \
    X(LOCKED, IOSignalInfo, getLaserAnalogOutIOSignal, (), (), IOSignalInfo(), drv().getLaserAnalogOutIOSignal()) \
    X(GUARDED, int, getSpindleState, (), (), 0, drv().getSpindle()->getState()) \
    X(LOCKED, double, getSpindleMaxSpeed, (), (), 0.0, drv().getSpindle()->getMaxSpeed()) \
    X(GUARDED, double, getSpindleCommandedSpeed, (), (), 0.0, drv().getSpindle()->getOverrideSpeed()) \
    X(LOCKED, int, getSpindleActualGearNr, (), (), 0, drv().getSpindle()->getActualGearNr()) \
    X(LOCKED, int, getSpindleGearsNr, (), (), 0, drv().getSpindle()->getGearsNr()) \
    X(LOCKED, double, getSpindleGearAcc, (int gear), (gear), 0.0, drv().getSpindle()->getGearAcc(gear)) \
    X(LOCKED, double, getSpindleGearDecel, (int gear), (gear), 0.0, drv().getSpindle()->getGearDecel(gear)) \
    X(LOCKED, double, getSpindleGearFeedbackRatio, (int gear), (gear), 0.0, \
      drv().getSpindle()->getGearFeedbackRatio(gear)) \
    X(LOCKED, double, getSpindleGearMaxRPM, (int gear), (gear), 0.0, drv().getSpindle()->getGearMaxRPM(gear)) \
    X(LOCKED, double, getSpindleGearMinRPM, (int gear), (gear), 0.0, drv().getSpindle()->getGearMinRPM(gear)) \
    X(LOCKED, double, getSpindleGearRatio, (int gear), (gear), 0.0, drv().getSpindle()->getGearRatio(gear)) \
    X(LOCKED, int, getSpindlePercStart, (), (), 0, drv().getSpindle()->getPercStart()) \
    X(LOCKED, int, getSpindlePercAlarm, (), (), 0, drv().getSpindle()->getPercAlarm()) \
    X(LOCKED, bool, isSpindlePercStartAchieved, (), (), false, drv().getSpindle()->isPercStartAchieved()) \
    X(LOCKED, bool, isSpindleStopped, (), (), false, drv().getSpindle()->isStopped()) \
    X(GUARDED, int, getSroValue, (), (), 0, drv().getSpindle()->getSroValue()) \
    X(GUARDED, int, getSroMax, (), (), 0, drv().getSpindle()->getSroMax()) \
    X(GUARDED, bool, isFloodOn, (), (), false, drv().isFloodOn()) \
    X(GUARDED, bool, isMistOn, (), (), false, drv().isMistOn()) \
    X(LOCKED, bool, getProbeProtectionEnable, (), (), false, drv().getProbeProtectionEnable()) \
    X(LOCKED, bool, isMPGEnabled, (), (), false, m_mpg->isEnabled()) \
    X(LOCKED, double, getMPGIncrementValue, (), (), 0.0, m_mpg->getIncrementValue()) \
    X(LOCKED, int, getMPGSelectedAxis, (), (), -1, m_mpg->getSelectedAxis()) \
    X(LOCKED, int, getMPGSelectedIncrement, (), (), -1, m_mpg->getSelectedIncrement())

// The reads the facade answers for the interfaces of lower areas (AxisFacts and IoFacts of the
// machine model, TrajectoryDevice of the trajectory side).
#define KESTRIN_DEVICE_INTERFACE_READS(X) \
    X(GUARDED, int, getAxesCount, (), (), 12, drv().getAxesCount()) \
    X(GUARDED, bool, getAxisEnable, (int axis), (axis), true, axes()->getAxisEnable(axis)) \
    X(GUARDED, AxisType, getAxisType, (int axis), (axis), axLinear, axes()->getAxisType(axis)) \
    X(UNLOCKED, DispRotAxisType, getAxisDispRotAxis, (int axis), (axis), dispRotNormal, \
      axes()->getAxisDispRotAxis(axis)) \
    X(UNLOCKED, bool, getAxisShortestWay, (int axis), (axis), false, axes()->getAxisShortestWay(axis)) \
    X(GUARDED, bool, getAxisPosLimitEnable, (int axis), (axis), false, axes()->getAxisPosLimitEnable(axis)) \
    X(GUARDED, double, getAxisPosLimitPlus, (int axis), (axis), 0.0, axes()->getAxisPosLimitPlus(axis)) \
    X(GUARDED, double, getAxisPosLimitMinus, (int axis), (axis), 0.0, axes()->getAxisPosLimitMinus(axis)) \
    X(GUARDED, double, getAxisRefPosition, (int axis), (axis), 0.0, axes()->getAxisRefPosition(axis)) \
    X(GUARDED, double, getAxisRefVelocity, (int axis), (axis), 0.0, axes()->getAxisRefVelocity(axis)) \
    X(GUARDED, bool, areAxesRefPositionsReported, (), (), false, drv().areAxesRefPositionsReported()) \
    X(GUARDED, QSharedPointer<MotionKitDescriptor>, getAxisMasterMotionKit, (int axis), (axis), \
      QSharedPointer<MotionKitDescriptor>(), masterMotionKit(axis)) \
    X(GUARDED, double, getAxisVelocityLimit, (int axis), (axis), 0.0, drv().getAxisVelocityLimit(axis)) \
    X(GUARDED, double, getAxisAccelLimit, (int axis), (axis), 0.0, drv().getAxisAccelLimit(axis)) \
    X(GUARDED, double, getAxisJerkLimit, (int axis), (axis), 0.0, drv().getAxisJerkLimit(axis)) \
    X(GUARDED, bool, getDisableAllSoftLimits, (), (), false, drv().getAxesManager()->getDisableAllSoftLimits()) \
    X(GUARDED, PositionReport, getPositionReport, (), (), PositionReport(), drv().getPositionReport()) \
    X(GUARDED, bool, checkProbeInput, (int axisCount, int probeIndex), (axisCount, probeIndex), false, \
      drv().checkProbeInput(axisCount, probeIndex)) \
    X(GUARDED, QList<MotionKitDescriptor>, getMotionKits, (), (), QList<MotionKitDescriptor>(), \
      drv().getMotionKitsDescriptors()) \
    KESTRIN_DEVICE_KIT_READ(X, GUARDED, double, StepsPerUnit, 0.0) \
    X(GUARDED, IOPinVal, getIOPinValue, (const IOPinDescriptor &pin), (pin), IOPinVal(), drv().getIOPinRawValue(pin)) \
    X(GUARDED, bool, isIOPinInUse, (const IOPinDescriptor &pin), (pin), false, ioPinInUse(pin)) \
    X(GUARDED, QList<IOSignalInfo>, getAllIOSignals, (), (), QList<IOSignalInfo>(), allIOSignals()) \
    X(GUARDED, IOSignalInfo, getEStopIOSignal, (), (), IOSignalInfo(), drv().getEStopIOSignal()) \
    X(GUARDED, IOSignalInfo, getFloodIOSignal, (), (), IOSignalInfo(), drv().getFloodIOSignal()) \
    X(GUARDED, IOSignalInfo, getMistIOSignal, (), (), IOSignalInfo(), drv().getMistIOSignal()) \
    X(GUARDED, IOSignalInfo, getSpindleCwIOSignal, (), (), IOSignalInfo(), drv().getSpindleCwIOSignal()) \
    X(GUARDED, IOSignalInfo, getSpindleCcwIOSignal, (), (), IOSignalInfo(), drv().getSpindleCcwIOSignal()) \
    X(GUARDED, IOSignalInfo, getSpindleAOSignal, (), (), IOSignalInfo(), drv().getSpindleAOSignal())

// Writes out an entry whose facade method and driver method share a name and take only a kit. With
// GUARDED, double, StepsPerUnit and 0.0 it yields getMotionKitStepsPerUnit, parameter (const
// MotionKitDescriptor &kit), argument (kit), default 0.0 and body
// drv().getMotionKitStepsPerUnit(kit). A read that needs more than the plain call, like
// getMotionKitFeedbackType with its cast, has to be a full entry. Standing below the lists is
// fine, because macros are expanded where a list is used, but it must remain defined there.
#define KESTRIN_DEVICE_KIT_READ(X, access, Type, Name, deflt) \
    X(access, Type, getMotionKit##Name, (const MotionKitDescriptor &kit), (kit), deflt, drv().getMotionKit##Name(kit))
