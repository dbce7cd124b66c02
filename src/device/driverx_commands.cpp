// What the driver core does with the commands and notifications for axes, motion kits and the
// functions the controller executes by itself.

#include "device/driverx.h"

#include "device/devicelogging.h"
#include "machine/emergencycontroller.h"
#include "thc/thccontroller.h"

#include <QMutexLocker>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// A command value that is not a finite number never reaches the model or the controller.
bool finite(double v, const char *function)
{
    // NaN and both infinities fail this test, while zero, negative and very large finite values
    // pass: only finiteness is judged here, not whether the value lies in a sensible range.
    if (std::isfinite(v))
        return true;
    // The caller hands in its own Q_FUNC_INFO, so the log names the slot that dropped the command
    // and not this helper.
    qCWarning(lcDevice) << function << "value is not a finite number, command dropped";
    return false;
}

} // namespace

// ---------------------------------------------------------------- data updates

void Driverx::deviceDataUpdated_SLOT()
{
    // Cleared before the values are read: a cycle that ends from here on posts the next update.
    m_dataUpdatePosted.store(false);
    // The hold point stands after the flag is cleared and before any value is read, so a cycle
    // that ends while a test holds the thread here can still queue its own update.
    m_positionReportHold.pass();
    m_spindle.updateOutputs();
    m_axesManager.publishReferenceValues();
    // This has to follow publishReferenceValues, because the report is meant to carry the same
    // positions that were just published.
    takePositionReport();
    // Emitted last, so a listener called directly from here already finds the new position report
    // and the published reference values.
    Q_EMIT deviceDataUpdated_SIG();
}

// Only notes that a reply arrived; the positions themselves are read later by takePositionReport.
// Several replies between two data updates therefore make one report with the newest time: replies
// at 1000 ns and 2000 ns give a single report stamped 2000.
void Driverx::motionReportReceived_SLOT(qint64 receivedNs)
{
    m_motionReportPending = true;
    m_motionReportNs = receivedNs;
}

// The axes' positions of the cycle's last reply, the ones just published to the engine, as one
// more report of the controller. A cycle whose replies carried no motion data adds none.
void Driverx::takePositionReport()
{
    // Without a fresh reply the last report stays as it is, with its old time, so the age of the
    // positions remains visible to a reader.
    if (!m_motionReportPending)
        return;
    // Cleared as the reply is used up, so that the next data update adds a report only if
    // motionReportReceived_SLOT has run again.
    m_motionReportPending = false;
    const Axes *axes = m_axesManager.getAxes();
    Vector6 position;
    // The report has room for six axes, while the model may have more. With 4 axes the entries 0
    // to 3 are written; with 9 axes the entries 0 to 5 are, and the last three axes are left out.
    const int n = std::min(axes->getAxesCount(), 6);
    for (int i = 0; i < n; ++i)
        position.at(i) = axes->getAxisRefPosition(i);
    // The positions were collected before the lock is taken, so readers in other threads wait only
    // for the short hand-over. Position and time go in under one lock, which keeps a reader from
    // seeing a new position with an old time.
    QMutexLocker lock(&m_snapshotMutex);
    m_positionReport.take(position, m_motionReportNs);
}

// Turns the count of free places into a fill level between empty (0) and full (1). The capacity is
// learnt from the reports themselves, so the level is only right if the first report comes while
// the buffer is empty.
void Driverx::freePlacesInBufferChanged_SLOT(int freePlaces)
{
    // Zero stands for a capacity not known yet. The first report sets it, and later ones leave it
    // alone until it is zero again; a first report of 0 leaves it unknown and the next report
    // tries again.
    if (m_trajBufferCapacity == 0) {
        m_trajBufferCapacity = freePlaces;
        Q_EMIT zerbinBufferSizeChanged_SIG(freePlaces);
    }
    if (m_trajBufferCapacity > 0) {
        // The division is done in float, since integers would cut nearly every level down to 0.
        // With a capacity of 1000 and 750 free places the level is (1000 - 750) / 1000 = 0.25.
        const float capacity = static_cast<float>(m_trajBufferCapacity);
        Q_EMIT trajBuffLevelUpdated_SIG((capacity - static_cast<float>(freePlaces)) / capacity);
        return;
    }
    // Reached only while no usable capacity is known, where the division above would have zero or
    // a negative number below the line. The level is then given as empty and the places as none.
    Q_EMIT trajBuffLevelUpdated_SIG(0.0f);
    Q_EMIT trajBufferAvailable_SIG(0);
}

void Driverx::ctrlStateChanged_SLOT(ZerbinCtrlState state)
{
    // Stored before the firmware manager is told, so that code run from its reaction already reads
    // the new state through getCtrlState.
    m_ctrlState.store(state);
    // The firmware manager is enabled in the disabled state alone; a change to any other state
    // switches it off again.
    m_fwManager.setEnable_SLOT(state == zcsDisabled);
}

// ---------------------------------------------------------------- axes

#define KESTRIN_AXIS_SETTER(Slot, Type, Forward) \
    void Driverx::Slot(int axis, Type value) \
    { \
        m_axesManager.getAxes()->Forward(axis, value); \
    }
// The same forwarding for floating-point values, with the check in front. Q_FUNC_INFO expands
// inside the generated slot, so a dropped value is logged under that slot's name. A dropped value
// leaves the axis setting unchanged.
#define KESTRIN_AXIS_NUMBER_SETTER(Slot, Forward) \
    void Driverx::Slot(int axis, double value) \
    { \
        if (finite(value, Q_FUNC_INFO)) \
            m_axesManager.getAxes()->Forward(axis, value); \
    }
// The type of the value decides which macro is used here: bool, int and enum values are forwarded
// as they are, double values pass the finite check. The slots for the maximum and minimum limit
// forward to the axes' plus and minus limits.
KESTRIN_AXIS_SETTER(setAxisEnable_SLOT, bool, setAxisEnable)
KESTRIN_AXIS_SETTER(setAxisType_SLOT, AxisType, setAxisType)
KESTRIN_AXIS_SETTER(setAxisHomeWithAll_SLOT, bool, setAxisHomeWithAll)
KESTRIN_AXIS_SETTER(setAxisHomeOrder_SLOT, int, setAxisHomeOrder)
KESTRIN_AXIS_SETTER(setAxisUseExtPoints_SLOT, bool, setAxisUseExtPoints)
KESTRIN_AXIS_SETTER(setAxisPosLimitsEnable_SLOT, bool, setAxisPosLimitEnable)
KESTRIN_AXIS_SETTER(setAxisSmartLimitsEnable_SLOT, bool, setAxisSmartLimitEnable)
KESTRIN_AXIS_NUMBER_SETTER(setAxisPosLimitMax_SLOT, setAxisPosLimitPlus)
KESTRIN_AXIS_NUMBER_SETTER(setAxisPosLimitMin_SLOT, setAxisPosLimitMinus)
KESTRIN_AXIS_SETTER(setAxisHomeToIndex_SLOT, bool, setAxisHomeToIndex)
KESTRIN_AXIS_NUMBER_SETTER(setAxisHomeOffset_SLOT, setAxisHomeOffset)
KESTRIN_AXIS_SETTER(setAxisHomingDirection_SLOT, int, setAxisHomingDirection)
KESTRIN_AXIS_NUMBER_SETTER(setAxisHomingSpeed_SLOT, setAxisHomingSpeed)
KESTRIN_AXIS_NUMBER_SETTER(setAxisAfterHomingPosition_SLOT, setAxisAfterHomingPosition)
KESTRIN_AXIS_SETTER(setAxisDisableLimitsWhileHoming_SLOT, bool, setAxisDisableLimitsWhileHoming)
#undef KESTRIN_AXIS_SETTER
#undef KESTRIN_AXIS_NUMBER_SETTER

void Driverx::setAxisHomeReq_SLOT(int axis, bool value)
{
    // Held before the request is passed on, so while a test holds the thread here the axis has not
    // yet seen the request.
    m_homeRequestHold.pass();
    m_axesManager.getAxes()->setAxisHomeReq(axis, value);
}

void Driverx::resetAxisAllMotionKits_SLOT(int axis)
{
    m_axesManager.getAxes()->resetAxisAllMotionKits(axis);
}

void Driverx::setAxisMotionKitDesc_SLOT(int axis, MotionKitDescriptor kit, bool master)
{
    // Changes the axes' assignment only. The matching entry in the link's map is sent by
    // axisMotionKitChanged_SLOT, not from here.
    m_axesManager.getAxes()->setAxisMotionKit(axis, kit, master);
}

void Driverx::resetAxisMotionKitDesc_SLOT(MotionKitDescriptor kit)
{
    // The kit alone is enough, no axis is needed; the link's entry is removed by
    // axisMotionKitDeleted_SLOT.
    m_axesManager.getAxes()->deleteMotionKit(kit);
}

// The axes write these three without their own lock; the model lock keeps readers out.
void Driverx::setSpindleAxis_SLOT(int axis, bool isSpindle)
{
    // The lock is held until the setter has returned, so a slot called directly from within the
    // setter runs under the model lock too.
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_axesManager.getAxes()->setAxisIsSpindle(axis, isSpindle);
}

void Driverx::setAxisShortestWay_SLOT(int axis, bool value)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_axesManager.getAxes()->setAxisShortestWay(axis, value);
}

void Driverx::setAxisDispRotAxis_SLOT(int axis, DispRotAxisType value)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_axesManager.getAxes()->setAxisDispRotAxis(axis, value);
}

// ---------------------------------------------------------------- motion kits

#define KESTRIN_KIT_SETTER(Slot, Type, Forward) \
    void Driverx::Slot(MotionKitDescriptor kit, Type value) \
    { \
        m_modules.Forward(kit, value); \
    }
// The counterpart of the axis macro for kit values of type double: a value that is not finite
// leaves the kit's setting as it was.
#define KESTRIN_KIT_NUMBER_SETTER(Slot, Forward) \
    void Driverx::Slot(MotionKitDescriptor kit, double value) \
    { \
        if (finite(value, Q_FUNC_INFO)) \
            m_modules.Forward(kit, value); \
    }
// Backlash and step polarity are missing from this list because they are accepted only while
// connected; they have their own slots below.
KESTRIN_KIT_NUMBER_SETTER(setMotionKitStepsPerUnit_SLOT, setMotionKitStepsPerUnit)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitVelocityLimit_SLOT, setMotionKitVelocityLimit)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitAccelLimit_SLOT, setMotionKitAccelLimit)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitJerkLimit_SLOT, setMotionKitJerkLimit)
KESTRIN_KIT_SETTER(setMotionKitEnableDelay_SLOT, int, setMotionKitEnableDelay)
KESTRIN_KIT_SETTER(setMotionKitDirection_SLOT, int, setMotionKitDirection)
KESTRIN_KIT_SETTER(setMotionKitEncoderDirection_SLOT, int, setMotionKitEncoderDirection)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitSlaveCorrection_SLOT, setMotionKitSlaveCorrection)
KESTRIN_KIT_SETTER(setMotionKitResetDuration_SLOT, int, setMotionKitResetDuration)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitHomeSurroundIndexForbiden_SLOT, setMotionKitHomeSurroundIndexForbiden)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitHomeSurroundIndexWarning_SLOT, setMotionKitHomeSurroundIndexWarning)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitStepsBetweenIndexes_SLOT, setMotionKitStepsBetweenIndexes)
KESTRIN_KIT_SETTER(setMotionKitPidSettings_SLOT, PIDRegSettings, setMotionKitPidSettings)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitOutZeroOffset_SLOT, setMotionKitOutZeroOffset)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitVirtHomeSwPos_SLOT, setMotionKitVirtHomeSwPos)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitVirtLimitPlusSwPos_SLOT, setMotionKitVirtLimitPlusSwPos)
KESTRIN_KIT_NUMBER_SETTER(setMotionKitVirtLimitMinusSwPos_SLOT, setMotionKitVirtLimitMinusSwPos)
KESTRIN_KIT_SETTER(setMotionKitTestMode_SLOT, bool, setMotionKitTestMode)
KESTRIN_KIT_SETTER(setMotionKitTestOutputVal_SLOT, float, setMotionKitTestOutputVal)
#undef KESTRIN_KIT_SETTER
#undef KESTRIN_KIT_NUMBER_SETTER

void Driverx::setMotionKitBacklashAmount_SLOT(MotionKitDescriptor kit, double value)
{
    // A connection is needed because the features of the connected device decide what happens to
    // the value.
    if (!m_link.isConnected() || !finite(value, Q_FUNC_INFO))
        return;
    // For a device without backlash compensation the command is not dropped but turned into zero:
    // a request for 0.05 stores 0.0, so the model holds no amount that the device could not apply.
    if (m_link.getConnectedDevice().features.backlash == 0) {
        qCWarning(lcDevice) << Q_FUNC_INFO << "device doesn't support backlash compensation!";
        value = 0.0;
    }
    m_modules.setMotionKitBacklashAmount(kit, value);
}

void Driverx::setMotionKitStepPolarNeg_SLOT(MotionKitDescriptor kit, bool value)
{
    if (!m_link.isConnected())
        return;
    // Reached only while a controller is connected; otherwise the command is dropped without a log
    // entry.
    m_modules.setMotionKitStepPolarNeg(kit, value);
}

void Driverx::resetMotionKits_SLOT()
{
    // The command is given by emitting the link's own signal instead of calling a method. It
    // reaches the link's code through the signal's connections, so that code need not run in this
    // thread.
    Q_EMIT m_link.resetMotionKits_SIG();
}

// Sends the whole parameter record of one kit, read afresh from the modules, whichever single
// parameter has changed. The caller must therefore have stored the new value in the modules first.
void Driverx::sendMotionKitConfiguration(const MotionKitDescriptor &kit)
{
    // The link takes both directions as flags: a stored 1 becomes true, and any other number, such
    // as 0 or -1, becomes false.
    Q_EMIT m_link.setMotionKitConfiguration_SIG(
            kit, m_modules.getMotionKitVelocityLimit(kit), m_modules.getMotionKitAccelLimit(kit),
            m_modules.getMotionKitJerkLimit(kit), m_modules.getMotionKitStepsPerUnit(kit),
            m_modules.getMotionKitSlaveCorrection(kit), m_modules.getMotionKitDirection(kit) == 1,
            m_modules.getMotionKitEncoderDirection(kit) == 1, m_modules.getMotionKitEnableDelay(kit),
            m_modules.getMotionKitResetDuration(kit), m_modules.getMotionKitStepsBetweenIndexes(kit),
            m_modules.getMotionKitHomeSurroundIndexForbiden(kit), m_modules.getMotionKitHomeSurroundIndexWarning(kit),
            m_modules.getMotionKitBacklashAmount(kit), m_modules.getMotionKitStepPolarNeg(kit));
}

// The four overloads exist because the notifications carry values of different types. The value
// itself is ignored, since the record is read from the modules; three changed parameters make
// three complete records.
void Driverx::motionKitParameterChanged_SLOT(MotionKitDescriptor kit, bool)
{
    sendMotionKitConfiguration(kit);
}

void Driverx::motionKitParameterChanged_SLOT(MotionKitDescriptor kit, int)
{
    sendMotionKitConfiguration(kit);
}

void Driverx::motionKitParameterChanged_SLOT(MotionKitDescriptor kit, double)
{
    sendMotionKitConfiguration(kit);
}

void Driverx::motionKitParameterChanged_SLOT(MotionKitDescriptor kit, uint32_t)
{
    sendMotionKitConfiguration(kit);
}

void Driverx::motionKitPidSettingsChanged_SLOT(MotionKitDescriptor kit, PIDRegSettings)
{
    // Read back from the modules rather than taken from the argument, so the link gets the
    // settings valid now, even if the notification waited in a queue.
    Q_EMIT m_link.setMotionKitPidSettings_SIG(kit, m_modules.getMotionKitPidSettings(kit));
}

void Driverx::motionKitVirtParamChanged_SLOT(MotionKitDescriptor kit, double)
{
    // The three virtual switch positions travel as one record, so a change of one sends the other
    // two again with their present values.
    Q_EMIT m_link.setMotionKitVirtConfiguration_SIG(kit, m_modules.getMotionKitVirtHomeSwPos(kit),
                                                    m_modules.getMotionKitVirtLimitPlusSwPos(kit),
                                                    m_modules.getMotionKitVirtLimitMinusSwPos(kit));
}

void Driverx::applyZeroOffsetReport(const MotionKitDescriptor &kit, double value)
{
    // A value that is not finite leaves the stored offset as it was.
    if (!std::isfinite(value)) {
        qCWarning(lcDevice) << Q_FUNC_INFO << "reported zero offset is not a finite number, ignored";
        return;
    }
    // The controller's own value: stored without being sent back to it.
    const QSignalBlocker blocker(&m_modules);
    // While the blocker lives, the modules emit no signal at all, so no listener hears of this
    // change. Keep other calls on the modules out of this scope, or their notifications are lost
    // as well.
    m_modules.setMotionKitOutZeroOffset(kit, value);
}

// Stores the result of an automatic zero-offset run. Unlike applyZeroOffsetReport it leaves the
// modules' signals on, so the new offset is announced like one set by a command.
void Driverx::applyAutoZeroOffset(const MotionKitDescriptor &kit, bool success, double value)
{
    // A failed run is refused whatever its value, and a successful one is still refused if the
    // value is not finite.
    if (!success || !std::isfinite(value)) {
        qCWarning(lcDevice) << Q_FUNC_INFO << "automatic zero offset of" << kit.toString()
                            << "failed; the kit keeps its offset";
        return;
    }
    m_modules.setMotionKitOutZeroOffset(kit, value);
}

// ---------------------------------------------------------------- axis record

void Driverx::axisParameterChanged_SLOT(int axis)
{
    // As with the kits, one changed axis parameter sends the full record, read from the axes at
    // this moment.
    const Axes *a = m_axesManager.getAxes();
    Q_EMIT m_link.setAxisConfiguration_SIG(
            axis, a->getAxisEnable(axis), a->getAxisHomingDirection(axis), a->getAxisHomingSpeed(axis),
            a->getAxisHomeOffset(axis), a->getAxisPosLimitEnable(axis), a->getAxisPosLimitPlus(axis),
            a->getAxisPosLimitMinus(axis), a->getAxisHomeToIndex(axis), a->getAxisAfterHomingPosition(axis),
            a->getAxisUseExtPoints(axis), a->getAxisDisableLimitsWhileHoming(axis), a->getAxisType(axis));
}

void Driverx::axisMotionKitChanged_SLOT(int axis, MotionKitDescriptor kit, bool master)
{
    // The last argument is the reverse of the master flag: a master kit is sent with false, a
    // further kit of the axis with true.
    Q_EMIT m_link.mapMotionKitToAxis_SIG(axis, kit, !master);
    // The snapshot has to follow the assignment, as a new master kit can change both the axis's
    // position and whether that position counts as reported.
    updateAxesSnapshot();
}

void Driverx::axisMotionKitDeleted_SLOT(int, MotionKitDescriptor kit)
{
    // The axis number is not used: the link's entry is found by the kit alone.
    Q_EMIT m_link.deleteMotionKitToAxisMap_SIG(kit);
    updateAxesSnapshot();
}

// ---------------------------------------------------------------- motion data

void Driverx::motionKitMotionDataChanged_SLOT(MotionKitDescriptor kit, MotionKitMotionData data)
{
    // Passed before anything is counted or stored, so a test that holds the thread here sees the
    // model still with the kit's previous values.
    m_motionKitReportHold.pass();
    // Counted first, so that the snapshot the value changes below make already tells it.
    const bool first
            = kit.mkNr >= 0 && kit.mkNr < m_modules.getModuleMotionKitsNr(kit.module) && !m_reportedKits.contains(kit);
    // A kit is counted only if its number fits the module: with 2 kits the numbers 0 and 1 count,
    // while -1 and 2 do not. Once in the set it is no longer a first report, which spares the
    // extra snapshot at the end for every later one.
    if (first)
        m_reportedKits.insert(kit);
    m_modules.setMotionKitExtRefPosition(kit, data.extRefPosition);
    m_modules.setMotionKitExtRefVelocity(kit, data.extRefVelocity);
    m_modules.setMotionKitExtRefAccel(kit, data.extRefAccel);
    m_modules.setMotionKitRefPosition(kit, data.refPosition);
    m_modules.setMotionKitRefVelocity(kit, data.refVelocity);
    m_modules.setMotionKitRefAccel(kit, data.refAccel);
    m_modules.setMotionKitFdbPosition(kit, data.fdbPosition);
    m_modules.setMotionKitFdbVelocity(kit, data.fdbVelocity);
    m_modules.setMotionKitFollowingError(kit, data.followingError);
    m_modules.setMotionKitMaxFollowingError(kit, data.maxFollowingError);
    m_modules.setMotionKitHomeOffToIndex(kit, data.homeOffToIndex);
    // A kit that stands where it started announces no change; its first report still makes the
    // snapshot's position the controller's.
    if (first)
        updateAxesSnapshot();
}

void Driverx::motionKitMaxOutFreqUpdated_SLOT(MotionKitDescriptor kit, uint32_t maxFreq)
{
    // A limit reported by the controller, not a command: it goes into the modules and nothing is
    // sent to the link from here.
    m_modules.setMotionKitMaxOutFreq(kit, maxFreq);
}

void Driverx::motionKitFeedbackTypeUpdated_SLOT(MotionKitDescriptor kit, FeedbackType type)
{
    m_modules.setMotionKitFeedbackType(kit, type);
}

void Driverx::autotuningPidUpdate_SLOT(MotionKitDescriptor kit, double kp, double ki, double kff0, double kff1,
                                       int32_t alarmThreshold)
{
    // The tuned values are stored first and the settings then read back, so the signal carries the
    // kit's complete PID settings and not just the five values delivered here.
    m_modules.autotuningPidUpdate(kit, kp, ki, kff0, kff1, alarmThreshold);
    Q_EMIT motionKitPidSettingsChanged_SIG(kit, m_modules.getMotionKitPidSettings(kit));
}

void Driverx::motionKitFdbPositionChanged_SLOT(MotionKitDescriptor kit, double value)
{
    // Feedback values go to the axes only. The snapshot is not refreshed, as it holds reference
    // positions and velocities; the two reference slots below do refresh it.
    m_axesManager.setFdbPositionByKit(kit, value);
}

void Driverx::motionKitFdbVelocityChanged_SLOT(MotionKitDescriptor kit, double value)
{
    m_axesManager.setFdbVelocityByKit(kit, value);
}

void Driverx::motionKitRefPositionChanged_SLOT(MotionKitDescriptor kit, double value)
{
    // The axes must have the new value before the snapshot is made from them; in the other order
    // the link would read the previous position until the next change.
    m_axesManager.setRefPositionByKit(kit, value);
    updateAxesSnapshot();
}

void Driverx::motionKitRefVelocityChanged_SLOT(MotionKitDescriptor kit, double value)
{
    m_axesManager.setRefVelocityByKit(kit, value);
    updateAxesSnapshot();
}

void Driverx::motionKitVelocityLimitChanged_SLOT(MotionKitDescriptor kit, double)
{
    // The axes manager is told only which kit has changed, not the new limit. The same holds for
    // acceleration and jerk below.
    m_axesManager.kitVelocityLimitChanged(kit);
}

void Driverx::motionKitAccelLimitChanged_SLOT(MotionKitDescriptor kit, double)
{
    m_axesManager.kitAccelLimitChanged(kit);
}

void Driverx::motionKitJerkLimitChanged_SLOT(MotionKitDescriptor kit, double)
{
    m_axesManager.kitJerkLimitChanged(kit);
}

// ---------------------------------------------------------------- axis states from the link

void Driverx::setAxisState_SLOT(int axis, AxisState state)
{
    // The states reported by the link are written to the axes from this thread, and these slots
    // send nothing back to the link.
    m_axesManager.getAxes()->setAxisState(axis, state);
}

void Driverx::setAxisHomingState_SLOT(int axis, HomingState state)
{
    m_axesManager.getAxes()->setAxisHomingState(axis, state);
}

void Driverx::setAxisHomingStatus_SLOT(int axis, HomingStatus status)
{
    m_axesManager.getAxes()->setAxisHomingStatus(axis, status);
}

void Driverx::parallelMovingComplete_SLOT(int axis, bool success)
{
    m_axesManager.getAxes()->parallelMovingComplete(axis, success);
}

void Driverx::autotuningComplete_SLOT(int axis, bool success)
{
    m_axesManager.getAxes()->autotuningComplete(axis, success);
}

void Driverx::axisAutotuningStateChanged_SLOT(int axis, AutotuningState state)
{
    m_axesManager.getAxes()->setAxisAutotuningState(axis, state);
}

void Driverx::axisAutotuningGainTypeChanged_SLOT(int axis, AutotuningGainType type)
{
    m_axesManager.getAxes()->setAxisAutotuningGainType(axis, type);
}

// ---------------------------------------------------------------- machine and functions

void Driverx::setDereferenceEnable_SLOT(bool enable)
{
    m_axesManager.setDereferenceEnable(enable);
}

void Driverx::setProbeInputIndex_SLOT(int index)
{
    // Stored before the two signals, so a listener that reads getProbeInputIndex while handling
    // the first one already gets the new index.
    m_probeInputIndex.store(index);
    Q_EMIT probeInputChanged_SIG(index);
    Q_EMIT m_link.setProbeInputIndex_SIG(index);
}

void Driverx::setProbeProtectionEnable_SLOT(bool enable)
{
    // The value that getProbeProtectionEnable returns is not written here; it is mirrored from the
    // emergency controller's change signal.
    m_emergency->setProbeProtectionEnable(enable);
}

void Driverx::startJog_SLOT(int axis, double velocity)
{
    // An axis without motion kits has nothing to move, so the jog is dropped silently. The kits
    // are tested first, so a velocity that is not finite is logged only for an axis that could
    // have moved.
    if (!m_axesManager.getAxes()->getAxisMotionKits(axis).isEmpty() && finite(velocity, Q_FUNC_INFO))
        Q_EMIT m_link.startJog_SIG(axis, velocity);
}

void Driverx::stopJog_SLOT(int axis)
{
    if (!m_axesManager.getAxes()->getAxisMotionKits(axis).isEmpty())
        Q_EMIT m_link.stopJog_SIG(axis);
}

// Every start ends either in a command to the link or in axisMpgComplete_SIG at once. Any further
// refusal added here has to emit that signal too, since the handwheel operation waits for it.
void Driverx::startMPG_SLOT(int axis, double increment, double velocity)
{
    if (m_axesManager.getAxes()->getAxisMotionKits(axis).isEmpty()) {
        qCWarning(lcDevice) << Q_FUNC_INFO << "Can't start MPG on Axis:" << axis
                            << "because axis has no master motionKit";
        // A refused start answers at once, so the handwheel operation does not wait for ever.
        Q_EMIT axisMpgComplete_SIG(axis);
        return;
    }
    // Both numbers must be finite. If the increment is not, the velocity is no longer tested, so
    // one refused start logs one warning and gives one completion.
    if (finite(increment, Q_FUNC_INFO) && finite(velocity, Q_FUNC_INFO))
        Q_EMIT m_link.startMPG_SIG(axis, increment, velocity);
    else
        Q_EMIT axisMpgComplete_SIG(axis);
}

void Driverx::stopMPG_SLOT(int axis)
{
    // Unlike a refused start, a stop for an axis without kits emits no completion, because
    // startMPG_SLOT has already answered for such an axis.
    if (!m_axesManager.getAxes()->getAxisMotionKits(axis).isEmpty())
        Q_EMIT m_link.stopMPG_SIG(axis);
}

void Driverx::startHomingAxis_SLOT(int axis)
{
    Q_EMIT m_link.startHomingAxis_SIG(axis);
}

void Driverx::executeParalelMove_SLOT(int axis, double position, double velocity)
{
    // Parallel moves and autotuning go through the axes manager, whereas jog, handwheel and homing
    // commands go to the link directly.
    m_axesManager.executeParalelMove(axis, position, velocity);
}

void Driverx::executeAutotuning_SLOT(int axis, double stiffnessFactor, double motionDistance)
{
    m_axesManager.executeAutotuning(axis, stiffnessFactor, motionDistance);
}

void Driverx::achievedOverridenFeedratePerc_SLOT(double percent)
{
    m_thc->achievedOverridenFeedratePerc(percent);
}

void Driverx::getTrajectorySyncEvent_SLOT()
{
    Q_EMIT m_link.getTrajectorySyncEvent_SIG();
}

void Driverx::startProbing_SLOT(QVector<double> positions, double velocity)
{
    Q_EMIT m_link.startProbing_SIG(positions, velocity);
}

void Driverx::probingFinished_SLOT(QVector<double> endPosition, bool success)
{
    // The end position and the success flag are passed on together, so a failed probing also
    // reaches the axes manager.
    m_axesManager.probingFinished(endPosition, success);
}

void Driverx::sroValueChanged_SLOT(double value)
{
    // Truncated toward zero; a value outside int (or NaN) is not a percentage at all.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return;
    // The limit of 1e9 lies below the largest 32-bit int, 2147483647, so the cast is defined for
    // every value that gets here. 99.9 becomes 99 and -0.5 becomes 0. A value refused above leaves
    // the spindle with its previous percentage.
    m_spindle.setSroValue_SLOT(static_cast<int>(value));
}
