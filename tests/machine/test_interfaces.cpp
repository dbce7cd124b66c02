// The signal and slot interfaces that the driver core, the engine and the screens connect to by
// signature: each class declares exactly these, in this order. A rename, a changed argument type
// or a lost signal breaks string-based connections silently at run time; here it fails.
#include "machine/autonomousfunction.h"
#include "machine/axes.h"
#include "machine/axesmanager.h"
#include "machine/axis.h"
#include "machine/coolant.h"
#include "machine/emergencycontroller.h"
#include "machine/externaltrajctrl.h"
#include "machine/ioports.h"
#include "machine/iosignal.h"
#include "machine/iosignalmanager.h"
#include "machine/iosignalscontainer.h"
#include "machine/machinetypes.h"
#include "machine/module.h"
#include "machine/modulefirmwaremanager.h"
#include "machine/motionkit.h"
#include "machine/motionkits.h"
#include "machine/mpgcontroller.h"
#include "machine/mpgmotioncontroller.h"
#include "machine/probingmanager.h"
#include "machine/psupplymanager.h"
#include "machine/rateoverridectrl.h"
#include "machine/spindle.h"
#include "machine/valueregulator.h"
#include "machinetestutil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// These three relays are shared by the classes that own or pass on IO signals. Their order, reset,
// changed, released, is part of what is tested, because the lists are compared element by element.
// Most classes that have them list them first, but Module puts its pin value signal ahead of them
// and Coolantx its flood and mist signals.
const QStringList kIOSignalRelays{"ioSignalReset_SIG(IOSignalDescriptor)",
                                  "ioSignalChanged_SIG(IOSignalDescriptor,IOPinDescriptor,bool)",
                                  "ioSignalReleasedIoPin_SIG(IOPinDescriptor)"};

// Builds one signature per word in names, all with the same second argument type. With "Direction
// EncoderDirection" and "int" the first entry is
// motionKitDirectionChanged_SIG(MotionKitDescriptor,int). The text has no space after the comma
// because the meta-object system stores signatures in normalized form, and the comparison is on
// plain text.
QStringList kitSignals(const char *names, const char *type)
{
    QStringList list;
    // Skipping empty parts means a doubled or trailing space in names adds no entry with an empty
    // name. Both placeholders are filled by one arg call, which replaces them in a single pass.
    for (const QString &n : QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list << QStringLiteral("motionKit%1Changed_SIG(MotionKitDescriptor,%2)").arg(n, QLatin1String(type));
    return list;
}

// The kit's values up to the reset request, and its settings after it.
QStringList kitValueSignals()
{
    // The adjacent literals are joined by the compiler, so each piece but the last must end in a
    // space. Without it RefAccel and FdbPosition would merge into a single name, and the list
    // would lose two signals and gain a wrong one. This call yields 14 entries.
    QStringList l = kitSignals("ExtRefPosition ExtRefVelocity ExtRefAccel RefPosition RefVelocity RefAccel "
                               "FdbPosition FdbVelocity FollowingError MaxFollowingError VelocityLimit AccelLimit "
                               "JerkLimit StepsPerUnit",
                               "double");
    // A new call starts wherever the argument type changes, which keeps the declaration order:
    // SlaveCorrection is a double between two runs of int signals, so those runs can't be merged.
    // These lines add 9 entries to the 14 above, 23 in all, the last being the reset request,
    // which carries no arguments.
    l << kitSignals("Direction EncoderDirection", "int") << kitSignals("SlaveCorrection", "double")
      << kitSignals("EnableDelay ResetDuration", "int")
      << kitSignals("StepsBetweenIndexes HomeSurroundIndexForbiden HomeSurroundIndexWarning", "double")
      << QStringLiteral("motionKitsHadToBeReset_SIG()");
    return l;
}

// Kept apart from kitValueSignals because Module declares three signals of its own between the two
// halves, while MotionKit and MotionKits declare the halves back to back. A new kit signal
// therefore has to go into the half that matches its place in the declarations.
QStringList kitSettingSignals()
{
    QStringList l = kitSignals("PidSettings", "PIDRegSettings");
    // Type names must be spelled as in the class declarations. The meta-object compiler records
    // the written name and does not resolve typedefs, so uint32_t and a plain unsigned int are
    // different signatures here even where they are the same C++ type. This half has 10 entries.
    l << kitSignals("OutZeroOffset BacklashAmount", "double") << kitSignals("StepPolarNeg", "bool")
      << kitSignals("VirtHomeSwPos VirtLimitPlusSwPos VirtLimitMinusSwPos", "double") << kitSignals("TestMode", "bool")
      << kitSignals("TestOutput", "float") << kitSignals("HomeOffToIndex", "uint32_t");
    return l;
}

// Shared by Axis and Axes: the container has to declare the same signals in the same order as the
// single axis. The leading int is present in each signal added here except the reset request,
// which has no arguments.
QStringList axisSignals()
{
    // Copying the constant is cheap because Qt lists share their data. The first append detaches
    // the copy, so kIOSignalRelays stays as it is for the other users.
    QStringList l = kIOSignalRelays;
    l << "axisFdbPositionChanged_SIG(int,double)"
      << "axisFdbVelocityChanged_SIG(int,double)"
      << "axisRefPositionChanged_SIG(int,double)"
      << "axisRefVelocityChanged_SIG(int,double)"
      << "axisMotionKitChanged_SIG(int,MotionKitDescriptor,bool)"
      << "axisMotionKitDeleted_SIG(int,MotionKitDescriptor)"
      << "axisHomingDirectionChanged_SIG(int,int)"
      << "axisHomingSpeedChanged_SIG(int,double)"
      << "axisPosLimitPlusChanged_SIG(int,double)"
      << "axisPosLimitMinusChanged_SIG(int,double)"
      << "axisUseExtPointsChanged_SIG(int,bool)"
      << "axisDisableLimitsWhileHomingChanged_SIG(int,bool)"
      << "axisEnableChanged_SIG(int,bool)"
      << "axisHomeOffsetChanged_SIG(int,double)"
      << "axisPosLimitEnableChanged_SIG(int,bool)"
      << "axisSmartLimitEnableChanged_SIG(int,bool)"
      << "axisHomeToIndexChanged_SIG(int,bool)"
      << "axisAfterHomingPositionChanged_SIG(int,double)"
      << "motionKitsHadToBeReset_SIG()"
      << "axisStateChanged_SIG(int,AxisState)"
      << "axisHomingStateChanged_SIG(int,HomingState)"
      << "axisHomingStatusChanged_SIG(int,HomingStatus)"
      << "parallelMovingComplete_SIG(int)"
      << "executeParalelMove_SIG(int,double,double)"
      << "autotuningComplete_SIG(int,bool)"
      << "axisAutotuningStateChanged_SIG(int,AutotuningState)"
      << "axisAutotuningGainTypeChanged_SIG(int,AutotuningGainType)"
      << "axisTypeChanged_SIG(int,AxisType)"
      << "axisHomeReqChanged_SIG(int,bool)"
      << "axisHomeWithAllChanged_SIG(int,bool)"
      << "axisHomeOrderChanged_SIG(int,int)"
      << "executeAutotuning_SIG(int,double,double)"
      << "axisShortestWayChanged_SIG(int,bool)"
      << "axisDispRotAxisChanged_SIG(int,DispRotAxisType)"
      << "axisHomingError_SIG(int,HomingError)"
      << "axisIsSpindleChanged_SIG(int,bool)";
    return l;
}

// Written out in full instead of being derived from axisSignals, because the order differs
// although many signals are the same. Homing speed comes before homing direction here and after it
// there, and executeAutotuning_SIG follows autotuningComplete_SIG directly. The manager also has
// signals that an axis lacks, such as resultantVelChanged_SIG, and has no axisHomingError_SIG.
QStringList axesManagerSignals()
{
    QStringList l = kIOSignalRelays;
    l << "axisFdbPositionChanged_SIG(int,double)"
      << "axisFdbVelocityChanged_SIG(int,double)"
      << "axisRefPositionChanged_SIG(int,double)"
      << "axisRefVelocityChanged_SIG(int,double)"
      << "refPositionChanged_SIG(Vector6)"
      << "resultantVelChanged_SIG(double)"
      << "axisVelocityLimitChanged_SIG(int,double)"
      << "axisAccelLimitChanged_SIG(int,double)"
      << "axisJerkLimitChanged_SIG(int,double)"
      << "axisMotionKitChanged_SIG(int,MotionKitDescriptor,bool)"
      << "axisMotionKitDeleted_SIG(int,MotionKitDescriptor)"
      << "axisHomingSpeedChanged_SIG(int,double)"
      << "axisHomingDirectionChanged_SIG(int,int)"
      << "axisPosLimitPlusChanged_SIG(int,double)"
      << "axisPosLimitMinusChanged_SIG(int,double)"
      << "axisUseExtPointsChanged_SIG(int,bool)"
      << "axisDisableLimitsWhileHomingChanged_SIG(int,bool)"
      << "axisEnableChanged_SIG(int,bool)"
      << "axisHomeOffsetChanged_SIG(int,double)"
      << "axisAfterHomingPositionChanged_SIG(int,double)"
      << "axisPosLimitEnableChanged_SIG(int,bool)"
      << "axisSmartLimitEnableChanged_SIG(int,bool)"
      << "axisHomeToIndexChanged_SIG(int,bool)"
      << "startProbing_SIG(QVector<double>,double)"
      << "probingFinished_SIG()"
      << "probingVelocityChanged_SIG(double)"
      << "motionKitsHadToBeReset_SIG()"
      << "zeroRefVelChanged_SIG(bool)"
      << "zeroFdbVelChanged_SIG(bool)"
      << "axisStateChanged_SIG(int,AxisState)"
      << "axisHomingStateChanged_SIG(int,HomingState)"
      << "axisHomingStatusChanged_SIG(int,HomingStatus)"
      << "parallelMovingComplete_SIG(int)"
      << "executeParalelMove_SIG(int,double,double)"
      << "autotuningComplete_SIG(int,bool)"
      << "executeAutotuning_SIG(int,double,double)"
      << "axisAutotuningStateChanged_SIG(int,AutotuningState)"
      << "axisAutotuningGainTypeChanged_SIG(int,AutotuningGainType)"
      << "dereferenceEnableChanged_SIG(bool)"
      << "axisTypeChanged_SIG(int,AxisType)"
      << "axisHomeReqChanged_SIG(int,bool)"
      << "axisHomeWithAllChanged_SIG(int,bool)"
      << "axisHomeOrderChanged_SIG(int,int)"
      << "disableAllSoftLimitsChanged_SIG(bool)"
      << "axisShortestWayChanged_SIG(int,bool)"
      << "axisDispRotAxisChanged_SIG(int,DispRotAxisType)"
      << "axisIsSpindleChanged_SIG(int,bool)";
    return l;
}

// Expected signals of Spindlex, in three runs: the relays and speed signals, the gear signals
// generated from their names, then the rest. Only its signals are compared as a complete list; its
// slots are looked up one at a time in SpindleSlotsAreReachableBySignature.
QStringList spindleSignals()
{
    QStringList l = kIOSignalRelays;
    l << "spindleSpeedChanged_SIG(double)"
      << "spindleOverrideSpeedChanged_SIG(double)"
      << "actualSpindleSpeedChanged_SIG(double)"
      << "spindleFdbSpeedChanged_SIG(double)"
      << "spindleFdbSpeedPercChanged_SIG(int,bool)"
      << "spindleMaxSpeedChanged_SIG(double)"
      << "spindleStateChanged_SIG(int)"
      << "sroValueChanged_SIG(int)";
    // Gives six entries in this order, the first being spindleGearMinRPMChanged_SIG(int,double).
    // The same six words build the gear signals in the test below with a different prefix, so a
    // new gear parameter that both classes announce has to be added in both loops.
    for (const char *n : {"MinRPM", "MaxRPM", "Ratio", "FeedbackRatio", "Acc", "Decel"})
        l << QStringLiteral("spindleGear%1Changed_SIG(int,double)").arg(QLatin1String(n));
    l << "spindleActualGearNrChanged_SIG(int)"
      << "spindleAOAchieved_SIG()"
      << "spindlePercStartAchieved_SIG()"
      << "spindlePercAlarmOccur_SIG()"
      << "spindlePercStartChanged_SIG(int)"
      << "spindlePercAlarmChanged_SIG(int)"
      << "setSpindleOuts_SIG(IOPinVal,IOPinVal,IOPinVal)";
    return l;
}

// One row of the comparison table: a class, its meta-object and what it is expected to declare.
// The rows are filled by position, so reordering these fields means reordering the values in each
// row.
struct Interface
{
    // Used for the failure message only; the lookup goes through meta. A wrong name here would not
    // fail the test but would point the reader to the wrong class.
    const char *name;
    // Points to the class's static meta-object, which lives as long as the program. Reading it
    // needs no instance, so the test can cover classes with demanding constructors without
    // building one.
    const QMetaObject *meta;
    QStringList signalList;
    QStringList slotList; // checked only where given
    // Tells two meanings of an empty slotList apart. With true, an empty list demands that the
    // class declares no slots; with false, the slots are not compared at all, as for Modules,
    // IoSignalManager and Spindlex.
    bool checkSlots;
};

} // namespace

// Walks a table of classes and compares the signatures that ownMethods returns for each with the
// expected list. A change made on purpose to a signal or slot needs the matching row or helper
// list changed too, including its position.
TEST(Interfaces, SignalsAndSlotsInDeclarationOrder)
{
    // Normalizing strips const and the reference from a const reference argument, but const stays
    // in front of a pointer's target. That is why these two arguments keep their const while
    // descriptors passed by value or const reference show the bare type name.
    const QString pinValue = QStringLiteral("ioPinValueChanged_SIG(const IOPinDescriptor*,const IOPinVal*)");
    QStringList moduleSignals{pinValue};
    // Module shows the kit's signals with its own three in the middle, right after
    // motionKitsHadToBeReset_SIG. The total is 1 + 3 + 23 + 3 + 10 = 40 signatures, and Modules is
    // held to the same list.
    moduleSignals << kIOSignalRelays << kitValueSignals()
                  << QStringList{"encoderChannelConfigChanged_SIG(ModEncChannelCfg)",
                                 "moduleStateChanged_SIG(const ModuleDescriptor*,SysModuleState)",
                                 "moduleFmwVersionChanged_SIG(ModuleDescriptor,uint16_t)"}
                  << kitSettingSignals();
    // The single kit and the kit container must match this list exactly: 3 relays, 23 value
    // signals and 10 settings, 36 in all.
    const QStringList kitAll = kIOSignalRelays + kitValueSignals() + kitSettingSignals();
    QStringList gearSignals;
    // Builds Gear's own signals, such as gearRatioChanged_SIG(int,double). The spindle's
    // counterpart for the same value is spindleGearRatioChanged_SIG(int,double).
    for (const char *n : {"MinRPM", "MaxRPM", "Ratio", "FeedbackRatio", "Acc", "Decel"})
        gearSignals << QStringLiteral("gear%1Changed_SIG(int,double)").arg(QLatin1String(n));
    const QStringList ioSignalSlots; // the IO-signal owners declare no slots

    // Each row holds name, meta-object, signals, slots and whether to compare the slots. Where a
    // class mixes its own signals with the relays, the sum of lists follows the declaration order:
    // Coolantx has flood and mist first, then the relays, then setCoolantOuts_SIG.
    const Interface interfaces[] = {
            {"MotionKit", &MotionKit::staticMetaObject, kitAll, {"update_SLOT()"}, true},
            {"MotionKits", &MotionKits::staticMetaObject, kitAll, {}, true},
            {"Module", &Module::staticMetaObject, moduleSignals, {}, true},
            {"Modules", &Modules::staticMetaObject, moduleSignals, {}, false},
            {"Axis", &Axis::staticMetaObject, axisSignals(), {"update_SLOT()"}, true},
            {"Axes", &Axes::staticMetaObject, axisSignals(), {}, true},
            {"AxesManager",
             &AxesManager::staticMetaObject,
             axesManagerSignals(),
             {"axisMotionKitChanged_SLOT(int,MotionKitDescriptor,bool)",
              "axisMotionKitDeleted_SLOT(int,MotionKitDescriptor)", "executeProbing_SLOT(QVector<double>)",
              "setProbingVelocity_SLOT(double)", "axisFdbVelocityChanged_SLOT(int,double)",
              "axisRefVelocityChanged_SLOT(int,double)", "axisRefPositionChanged_SLOT(int,double)",
              "disableAllSoftLimits_SLOT(bool)"},
             true},
            {"IOPinx", &IOPinx::staticMetaObject, {pinValue}, {}, true},
            {"IOPins", &IOPins::staticMetaObject, {pinValue}, {}, true},
            {"IOPort", &IOPort::staticMetaObject, {pinValue}, {}, true},
            {"IOPorts", &IOPorts::staticMetaObject, {pinValue}, {}, true},
            {"IOSignal", &IOSignal::staticMetaObject, kIOSignalRelays, {}, true},
            {"IOSignalsContainer", &IOSignalsContainer::staticMetaObject, kIOSignalRelays, {}, true},
            {"PSupplyManager", &PSupplyManager::staticMetaObject, kIOSignalRelays, {}, true},
            {"ExternalTrajCtrl", &ExternalTrajCtrl::staticMetaObject, kIOSignalRelays, {}, true},
            {"MPGMotionController", &MPGMotionController::staticMetaObject, kIOSignalRelays, {}, true},
            {"EmergencyController",
             &EmergencyController::staticMetaObject,
             kIOSignalRelays + QStringList{"probeProtectionEnableChanged_SIG(bool)"},
             {},
             true},
            {"Coolantx",
             &Coolantx::staticMetaObject,
             QStringList{"floodStateChanged_SIG(bool)", "mistStateChanged_SIG(bool)"} + kIOSignalRelays
                     + QStringList{"setCoolantOuts_SIG(IOPinVal,IOPinVal)"},
             {"floodOn_SLOT()", "floodOff_SLOT()", "mistOn_SLOT()", "mistOff_SLOT()"},
             true},
            {"IoSignalManager",
             &IoSignalManager::staticMetaObject,
             {"ioPinValueChanged_SIG(IOPinDescVal)", "ioSignalValueChanged_SIG(IOSigDescVal)"},
             {},
             false},
            {"MPGController",
             &MPGController::staticMetaObject,
             kIOSignalRelays
                     + QStringList{"incrementValueChanged_SIG(double)", "enableChanged_SIG(bool)",
                                   "selectedAxisChanged_SIG(int)", "selectedIncrementChanged_SIG(int)",
                                   "startMPGOnAxis_SIG(int,double)", "stopMPGOnAxis_SIG(int)"},
             {"ioPinValueChanged_SLOT(const IOPinDescriptor*,const IOPinVal*)", "setIncrementValue_SLOT(double)",
              "setEnable_SLOT(bool)"},
             true},
            {"ProbingManager",
             &ProbingManager::staticMetaObject,
             {"startProbing_SIG(QVector<double>,double)", "probingFinished_SIG()",
              "probingVelocityChanged_SIG(double)"},
             {},
             true},
            {"RateOverrideCtrl",
             &RateOverrideCtrl::staticMetaObject,
             {"rateOvValueChanged_SIG(double)", "rateEnabledChanged_SIG(bool)"},
             {"ioPinValueChanged(const IOPinDescriptor*,const IOPinVal*)"},
             true},
            {"ValueRegulator",
             &ValueRegulator::staticMetaObject,
             {"valueChanged_SIG(int)"},
             {"updateRealValue_SLOT()"},
             true},
            {"Gear", &Gear::staticMetaObject, gearSignals, {}, true},
            {"Spindlex", &Spindlex::staticMetaObject, spindleSignals(), {}, false},
            {"AutonomousFunction", &AutonomousFunction::staticMetaObject, {"getTrajectorySyncEvent_SIG()"}, {}, true},
            {"HomeFunction", &HomeFunction::staticMetaObject, {"axisHomeComplete_SIG(int,bool)"}, {}, true},
            {"JogFunction", &JogFunction::staticMetaObject, {"axisJogComplete_SIG(int)"}, {}, true},
            {"AutotuningFunction",
             &AutotuningFunction::staticMetaObject,
             {"axisAutotuningComplete_SIG(int,bool)", "axisAutotuningStateChanged_SIG(int,AutotuningState)",
              "axisAutotuningGainTypeChanged_SIG(int,AutotuningGainType)"},
             {},
             true},
            {"MpgFunction", &MpgFunction::staticMetaObject, {"axisMpgComplete_SIG(int)"}, {}, true},
            {"ParalelMoveFunction",
             &ParalelMoveFunction::staticMetaObject,
             {"parallelMovingComplete_SIG(int,bool)"},
             {},
             true},
            {"ProbeFunction",
             &ProbeFunction::staticMetaObject,
             {"probingFinished_SIG(QVector<double>,bool)"},
             {},
             true},
            {"ModuleFirmwareManager",
             &ModuleFirmwareManager::staticMetaObject,
             {"startFirmwareUpload_SIG(ModuleDescriptor,uint32_t)",
              "sendFirmware_SIG(ModuleDescriptor,uint32_t,QVector<uint32_t>,uint32_t)",
              "resetNode_SIG(ModuleDescriptor)", "uploadStarted_SIG(ModuleDescriptor,uint16_t)",
              "uploadProgress_SIG(ModuleDescriptor,uint16_t,double)", "uploadFinished_SIG(ModuleDescriptor,uint16_t)",
              "uploadError_SIG(ModuleDescriptor)",
              // Added for the operator: an automatic upgrade starts, or an image is refused.
              "moduleUpgradeStarting_SIG(ModuleDescriptor,uint16_t,uint16_t)",
              "moduleImageRefused_SIG(ModuleDescriptor,QString)"},
             {"timeOut_SLOT()", "ignoreCleanup_SLOT()",
              "moduleBootStateUpdate_SLOT(ModuleDescriptor,uint16_t,ModuleBootState,uint32_t)", "setEnable_SLOT(bool)"},
             true},
    };
    // The checks are EXPECT, not ASSERT, so a mismatch in one class does not hide mismatches in
    // the classes after it.
    for (const Interface &i : interfaces) {
        // Adds the class name to failures raised in this pass of the loop. Without it a mismatch
        // would show two lists and no hint which row they belong to, as all rows fail on the same
        // source line.
        SCOPED_TRACE(i.name);
        // List equality covers length, content and order together, so an added, missing, renamed
        // or swapped signal each fails the row.
        EXPECT_EQ(machinetest::ownMethods(*i.meta, QMetaMethod::Signal), i.signalList);
        if (i.checkSlots) {
            EXPECT_EQ(machinetest::ownMethods(*i.meta, QMetaMethod::Slot), i.slotList);
        }
    }
}

// The spindle's slots include the recalculation overloads, by signature.
TEST(Interfaces, SpindleSlotsAreReachableBySignature)
{
    // Spindlex is the row above whose slots were not compared, and this test covers them by lookup
    // instead. It proves that each named slot can be found, but it notices neither a changed order
    // nor an additional slot.
    const QMetaObject &m = Spindlex::staticMetaObject;
    // The five paramChanged_SLOT overloads differ only in their arguments, so each needs its own
    // lookup: finding one says nothing about the others. indexOfSlot returns -1 when there is no
    // match and 0 is a valid index, hence the comparison with 0. The enum argument keeps its class
    // prefix because the match is on the written type name.
    for (const char *slot :
         {"onCw_SLOT()", "onCcw_SLOT()", "off_SLOT(Spindlex::SpindleOffMethod)", "setSpeed_SLOT(double)",
          "setMaxSpeed_SLOT(double)", "setPercStart_SLOT(int)", "setPercAlarm_SLOT(int)", "setSroValue_SLOT(int)",
          "setGearRatio_SLOT(int,double)", "setActualGearNr_SLOT(int)",
          "paramChanged_SLOT(IOSignalDescriptor,IOPinDescriptor,bool)", "paramChanged_SLOT(IOSignalDescriptor)",
          "paramChanged_SLOT(double)", "paramChanged_SLOT(int)", "paramChanged_SLOT(int,double)",
          "ioPinValueChanged_SLOT(const IOPinDescriptor*,const IOPinVal*)"})
        EXPECT_GE(m.indexOfSlot(QMetaObject::normalizedSignature(slot).constData()), 0) << slot;
}

// The kit container re-emits every kit's change with that kit's descriptor, and lookups of a
// kit of another module change nothing and answer the defaults.
TEST(Interfaces, MotionKitsRelayWithTheKitsDescriptor)
{
    // Must come before the spies. QSignalSpy stores each argument in a QVariant, which needs the
    // type to be known to the meta-type system, and the descriptors are read back from it below.
    registerMachineMetaTypes();
    const ModuleDescriptor io1(SysModuleIO, 1);
    MotionKits kits(io1, 3);
    // All four spies listen to the container and not to a kit, so whatever they record has passed
    // through the container's own signals.
    QSignalSpy velocity(&kits, &MotionKits::motionKitVelocityLimitChanged_SIG);
    QSignalSpy direction(&kits, &MotionKits::motionKitDirectionChanged_SIG);
    QSignalSpy reset(&kits, &MotionKits::motionKitsHadToBeReset_SIG);
    QSignalSpy binding(&kits, &MotionKits::ioSignalChanged_SIG);
    // Kit 2 goes before kit 0, so the recorded order must follow the calls and not the kit
    // numbers. Adding nr to the velocity marks the kit: kit 2 gets 52.0 and kit 0 gets 50.0, which
    // would expose a relay that pairs a value with the wrong descriptor.
    for (int nr : {2, 0}) {
        const MotionKitDescriptor kit(io1, nr);
        kits.setVelocityLimit(kit, 50.0 + nr);
        kits.setDirection(kit, 1);
    }
    // This one is an ASSERT because the next lines index into both records, and reading past the
    // end of the spy's list would crash instead of failing. The first index picks the emission,
    // the second the argument.
    ASSERT_EQ(velocity.count(), 2);
    EXPECT_TRUE(velocity.at(0).at(0).value<MotionKitDescriptor>() == MotionKitDescriptor(io1, 2));
    EXPECT_EQ(velocity.at(0).at(1).toDouble(), 52.0);
    EXPECT_TRUE(velocity.at(1).at(0).value<MotionKitDescriptor>() == MotionKitDescriptor(io1, 0));
    EXPECT_EQ(direction.count(), 2);
    // Four setter calls have been made by now, two per kit, yet only two reset requests are
    // expected. The count is a total and does not tell which of the two setters raised them.
    EXPECT_EQ(reset.count(), 2);

    const MotionKitDescriptor kit1(io1, 1);
    // The test stops here on null, since the pointer is dereferenced for its descriptor a few
    // lines down.
    IOSignal *home = kits.getHomeIOSignal(kit1);
    ASSERT_NE(home, nullptr);
    const IOPinDescriptor pin(IOPortDescriptor(io1, DigitalPort, InputPort), 4);
    // The binding request goes to the container and is addressed by the signal's own descriptor.
    // Exactly one change must come back although the container was built for three kits, so the
    // kits that don't own this signal have to ignore the request without emitting.
    kits.setIOSignal(home->getDescriptor(), pin, false);
    ASSERT_EQ(binding.count(), 1);
    EXPECT_TRUE(binding.at(0).at(0).value<IOSignalDescriptor>() == home->getDescriptor());
    EXPECT_TRUE(kits.isIOPinInUse(pin));

    // Another module's kit: defaults, and setters ignored.
    const MotionKitDescriptor foreign(ModuleDescriptor(SysModuleIO, 2), 1);
    // Drops the two emissions recorded earlier; otherwise the count of 0 checked below could not
    // hold.
    velocity.clear();
    // Kit number 1 was used successfully above, so only the module index, 2 instead of 1, makes
    // this descriptor foreign. A lookup that compared the kit number alone would change the local
    // kit and emit.
    kits.setVelocityLimit(foreign, 10.0);
    EXPECT_EQ(velocity.count(), 0);
    // The defaults are not all zero: the state reads 1, while idle and finished both read false.
    // Code that polls a foreign kit until it is idle or finished would therefore never see the
    // condition come true.
    EXPECT_EQ(kits.getState(foreign), 1);
    EXPECT_FALSE(kits.isMotionGeneratorIdle(foreign));
    EXPECT_FALSE(kits.isMoveFinished(foreign));
    EXPECT_EQ(kits.getVelocityLimit(foreign), 0.0);
}
