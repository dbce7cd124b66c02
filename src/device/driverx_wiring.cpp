// The driver core's connections: its commands to its own slots and to the link, the link's and
// the sub-objects' notifications to its signals and slots. Made once, in the constructor.

#include "device/driverx.h"

#include "device/connectionkinds.h"
#include "device/devicelogging.h"
#include "machine/emergencycontroller.h"
#include "machine/psupplymanager.h"
#include "machine/rateoverridectrl.h"
#include "thc/thccontroller.h"

#include <QSignalBlocker>
#include <QThread>

using devicewiring::A;
using devicewiring::U;

// Each object reached here through a pointer (m_thc, m_emergency, m_fro, m_sro, m_psupply) must be
// created before this runs: Qt answers a null sender or receiver with a warning and makes no
// connection. The order of connect calls inside the helpers is part of the behaviour, because Qt
// serves the receivers of one signal in the order they were connected, as long as they are
// delivered in the same way. Moving a line can therefore change who learns of an event first.
void Driverx::createConnections()
{
    connectOthers(); // the driver core's own commands first: they reach its slots
    connectLink();
    connectAxesManager();
    connectModules();
    connectOwners();
}

// Emitting a _SIG is how a command is given, and the _SLOT of the same stem does the work. Besides
// those pairs, this wires the commands that go to the axes manager, the spindle and the coolant
// without passing a slot of the driver core, and the two timers.
void Driverx::connectOthers()
{
    using D = Driverx;
    // Commands to the driver core's own slots.
    connect(this, &D::discoverDevices_SIG, this, &D::discoverDevices_SLOT, A);
    connect(this, &D::connectToDevice_SIG, this, &D::connectToDevice_SLOT, A);
    connect(this, &D::getTrajectorySyncEvent_SIG, this, &D::getTrajectorySyncEvent_SLOT, A);
    connect(this, &D::setSpindleAxis_SIG, this, &D::setSpindleAxis_SLOT, A);
// The stem is pasted into both names: KESTRIN_OWN(startJog) connects startJog_SIG to
// startJog_SLOT. Both members must exist, must not be overloaded and must have matching
// parameters, otherwise the line does not compile. The macro brings its own semicolon, so its uses
// carry none.
#define KESTRIN_OWN(Stem) connect(this, &D::Stem##_SIG, this, &D::Stem##_SLOT, U);
    KESTRIN_OWN(setProbeInputIndex)
    KESTRIN_OWN(setProbeProtectionEnable)
    KESTRIN_OWN(startHomingAxis)
    KESTRIN_OWN(startJog)
    KESTRIN_OWN(stopJog)
    KESTRIN_OWN(startMPG)
    KESTRIN_OWN(stopMPG)
    KESTRIN_OWN(setIOSignal)
    KESTRIN_OWN(resetIOSignal)
    KESTRIN_OWN(setAxisEnable)
    KESTRIN_OWN(setAxisType)
    KESTRIN_OWN(setAxisHomeReq)
    KESTRIN_OWN(setAxisHomeWithAll)
    KESTRIN_OWN(setAxisHomeOrder)
    KESTRIN_OWN(setAxisUseExtPoints)
    KESTRIN_OWN(setAxisPosLimitsEnable)
    KESTRIN_OWN(setAxisSmartLimitsEnable)
    KESTRIN_OWN(setAxisPosLimitMax)
    KESTRIN_OWN(setAxisPosLimitMin)
    KESTRIN_OWN(setAxisHomeToIndex)
    KESTRIN_OWN(setAxisHomeOffset)
    KESTRIN_OWN(resetAxisAllMotionKits)
    KESTRIN_OWN(setAxisMotionKitDesc)
    KESTRIN_OWN(resetAxisMotionKitDesc)
    KESTRIN_OWN(setAxisHomingDirection)
    KESTRIN_OWN(setAxisShortestWay)
    KESTRIN_OWN(setAxisDispRotAxis)
    KESTRIN_OWN(setAxisHomingSpeed)
    KESTRIN_OWN(setAxisAfterHomingPosition)
    KESTRIN_OWN(setAxisDisableLimitsWhileHoming)
    KESTRIN_OWN(setMotionKitStepsPerUnit)
    KESTRIN_OWN(setMotionKitVelocityLimit)
    KESTRIN_OWN(setMotionKitAccelLimit)
    KESTRIN_OWN(setMotionKitJerkLimit)
    KESTRIN_OWN(setMotionKitEnableDelay)
    KESTRIN_OWN(setMotionKitDirection)
    KESTRIN_OWN(setMotionKitEncoderDirection)
    KESTRIN_OWN(setMotionKitSlaveCorrection)
    KESTRIN_OWN(setMotionKitResetDuration)
    KESTRIN_OWN(setMotionKitHomeSurroundIndexForbiden)
    KESTRIN_OWN(setMotionKitHomeSurroundIndexWarning)
    KESTRIN_OWN(setMotionKitStepsBetweenIndexes)
    KESTRIN_OWN(setMotionKitBacklashAmount)
    KESTRIN_OWN(setMotionKitStepPolarNeg)
    KESTRIN_OWN(setEncoderChannelConfig)
    KESTRIN_OWN(executeParalelMove)
    KESTRIN_OWN(executeAutotuning)
    KESTRIN_OWN(setMotionKitPidSettings)
    KESTRIN_OWN(setMotionKitOutZeroOffset)
    KESTRIN_OWN(setMotionKitVirtHomeSwPos)
    KESTRIN_OWN(setMotionKitVirtLimitPlusSwPos)
    KESTRIN_OWN(setMotionKitVirtLimitMinusSwPos)
    KESTRIN_OWN(achievedOverridenFeedratePerc)
    KESTRIN_OWN(setDereferenceEnable)
#undef KESTRIN_OWN
    connect(this, qOverload<IOPinDescriptor, IOPinVal>(&D::setIOValue_SIG), this,
            qOverload<IOPinDescriptor, IOPinVal>(&D::setIOValue_SLOT), U);
    // The two setIOValue pairs need qOverload because the bare member name is ambiguous, which
    // also keeps them out of the macro above. In this form only the pointers travel with the
    // signal, so the descriptor and the value they point to must stay alive until the slot has
    // read them.
    connect(this, qOverload<const IOPinDescriptor *, const IOPinVal *>(&D::setIOValue_SIG), this,
            qOverload<const IOPinDescriptor *, const IOPinVal *>(&D::setIOValue_SLOT), U);

    // Commands to the axes manager, the spindle and the coolant.
    AxesManager *am = &m_axesManager;
    // The probing command goes straight to the axes manager. The manager's startProbing_SIG then
    // comes back to startProbing_SLOT of the driver core, a connection made in connectAxesManager.
    connect(this, &D::executeProbing_SIG, am, &AxesManager::executeProbing_SLOT, U);
    connect(this, &D::setProbingVelocity_SIG, am, &AxesManager::setProbingVelocity_SLOT, U);
    // The link is not told by this command. It hears of the switch from the manager's
    // disableAllSoftLimitsChanged_SIG, so what reaches the controller is the state the manager
    // announces, not the request.
    connect(this, &D::disableAllSoftLimits_SIG, am, &AxesManager::disableAllSoftLimits_SLOT, A);
    Spindlex *sp = &m_spindle;
    // The spindle listens to the driver core's own signal, not to the modules. A pin change
    // travels from Modules to ioPinValueChanged_SIG here and from there to the spindle, so
    // removing the relay in connectModules would also cut off the spindle.
    connect(this, &D::ioPinValueChanged_SIG, sp, &Spindlex::ioPinValueChanged_SLOT, U);
    // The spindle settings make a round trip: the command enters the spindle's slot, and the
    // matching change signal, here spindlePercStartChanged_SIG, returns through the relays in
    // connectOwners. Listeners should follow the change signal rather than assume that the command
    // took effect.
    connect(this, &D::setSpindlePercStart_SIG, sp, &Spindlex::setPercStart_SLOT, U);
    connect(this, &D::setSpindlePercAlarm_SIG, sp, &Spindlex::setPercAlarm_SLOT, U);
    connect(this, &D::setSpindleGearMinRPM_SIG, sp, &Spindlex::setGearMinRPM_SLOT, U);
    connect(this, &D::setSpindleGearMaxRPM_SIG, sp, &Spindlex::setGearMaxRPM_SLOT, U);
    connect(this, &D::setSpindleGearRatio_SIG, sp, &Spindlex::setGearRatio_SLOT, U);
    connect(this, &D::setSpindleGearFeedbackRatio_SIG, sp, &Spindlex::setGearFeedbackRatio_SLOT, U);
    connect(this, &D::setSpindleGearAcc_SIG, sp, &Spindlex::setGearAcc_SLOT, U);
    connect(this, &D::setSpindleGearDecel_SIG, sp, &Spindlex::setGearDecel_SLOT, U);
    connect(this, &D::setSpindleActualGearNr_SIG, sp, &Spindlex::setActualGearNr_SLOT, U);
    connect(this, &D::spindleOnCw_SIG, sp, &Spindlex::onCw_SLOT, U);
    connect(this, &D::spindleOnCcw_SIG, sp, &Spindlex::onCcw_SLOT, U);
    connect(this, &D::spindleOff_SIG, sp, &Spindlex::off_SLOT, U);
    connect(this, &D::setSroValue_SIG, sp, &Spindlex::setSroValue_SLOT, A);
    connect(this, &D::setSpindleMaxSpeed_SIG, sp, &Spindlex::setMaxSpeed_SLOT, A);
    connect(this, &D::setSpindleSpeed_SIG, sp, &Spindlex::setSpeed_SLOT, A);
    Coolantx *co = &m_coolant;
    // The coolant commands end in the coolant object. Its outputs leave by setCoolantOuts_SIG to
    // the link and its states by floodStateChanged_SIG and mistStateChanged_SIG, all connected in
    // connectOwners.
    connect(this, &D::floodOn_SIG, co, &Coolantx::floodOn_SLOT, U);
    connect(this, &D::floodOff_SIG, co, &Coolantx::floodOff_SLOT, U);
    connect(this, &D::mistOn_SIG, co, &Coolantx::mistOn_SLOT, U);
    connect(this, &D::mistOff_SIG, co, &Coolantx::mistOff_SLOT, U);

    // The connect sequence's own waits, gated by its state (Part of the sequence, not relays).
    connect(this, &D::allModulesAdded_SIG, this, &D::allModulesAdded, U);
    connect(this, &D::allPortsAdded_SIG, this, &D::allPortsAdded, U);
    // A timeout and the completion it guards can both be on their way at the same moment, which is
    // why the sequence's state, and not the arrival of a call, has to decide whether the call
    // still counts.
    connect(&m_waitTimer, &QTimer::timeout, this, &D::connectWaitTimedOut);
    // The timer emits the same signal that a manual reset would. The signal is connected to the
    // link's resetUdpDiag_SLOT in connectLink, so periodic and requested resets share one path.
    connect(&m_diagResetTimer, &QTimer::timeout, this, &D::udpDiagReset_SIG);
}

// The link does its work in a thread of its own, so the kind of each connection decides in which
// thread the receiver runs. Where Qt::DirectConnection or Qt::QueuedConnection is written out
// below, the thread or the delay matters and the kind must not be changed casually.
void Driverx::connectLink()
{
    using D = Driverx;
    using L = HardwareConnector;
    L *l = &m_link;
    // Driver core to link.
#define KESTRIN_TO_LINK(Sig, Kind) connect(this, &D::Sig, l, &L::Sig, Kind);
    // These targets are signals of the link, not slots: when the driver core emits stopDevice_SIG,
    // the link emits its own stopDevice_SIG, and whoever listens on the link does the work. The
    // macro needs the same name on both sides, so connections whose names differ are written out.
    KESTRIN_TO_LINK(stopDevice_SIG, U)
    KESTRIN_TO_LINK(stopProbing_SIG, U)
    KESTRIN_TO_LINK(stopParallelMoving_SIG, U)
    connect(this, &D::configurationFinished_SIG, this, &D::configurationFinished_SLOT, U);
    KESTRIN_TO_LINK(enableCtrl_SIG, A)
    KESTRIN_TO_LINK(motionKitAutoZeroOffset_SIG, U)
    KESTRIN_TO_LINK(stopHoming_SIG, A)
    KESTRIN_TO_LINK(stopAutotuningAxis_SIG, A)
    // In the sender's thread: the points maker answers on the link's thread, and the link's relay
    // queues points sent from any other.
    connect(this, &D::executePoints_SIG, l, &L::executePoints_SIG, Qt::DirectConnection);
    KESTRIN_TO_LINK(homeAxisInPlace_SIG, U)
    KESTRIN_TO_LINK(resetMaxErr_SIG, U)
    KESTRIN_TO_LINK(offOutsInEstopChanged_SIG, U)
    KESTRIN_TO_LINK(manualSetTrajSyncOut_SIG, U)
    KESTRIN_TO_LINK(resetDatagramsCnt_SIG, A)
#undef KESTRIN_TO_LINK
    // The link's cleanup, waited for in the link's thread; once the model's stop has brought the
    // link home and ended its thread, the relay (queued into the caller's thread) finds nothing
    // left to do instead of waiting for a thread that no longer runs.
    connect(
            this, &D::cleanup_SIG, this, [this] { cleanupLink(); }, Qt::DirectConnection);
    connect(this, &D::switchCommToShortTimeout_SIG, l, &L::switchToShortTimeout_SLOT, U);
    // This request is answered separately: the link reports the end with deviceDisconnected_SIG,
    // which enters deviceDisconnected_SLOT further down. Emitting the request does not mean that
    // the device is already disconnected.
    connect(this, &D::disconnectDevice_SIG, l, &L::disconnect_SIG, U);
    connect(this, &D::trajProbingSyncComplete_SIG, l, &L::trajProbingSyncComplete_SLOT, U);
    connect(this, &D::setSpindleTargetRPM_SIG, l, &L::setSpindleTargetRPM_SLOT, U);
    connect(this, &D::setScopeStreamSrc_SIG, l, &L::setScopeStreamSrc_SLOT, U);
    connect(this, &D::setAxisExtRefSrc_SIG, l, &L::setAxisExtRefSource_SLOT, U);
    connect(this, &D::getUpdateConfirm_SIG, l, &L::getUpdateConfirm_SLOT, U);
    connect(this, &D::setTesterDisp_SIG, l, &L::setTesterDisp_SLOT, U);
    connect(this, &D::getMotionKitInfo_SIG, l, &L::getMotionKitInfo_SLOT, U);
    // Both the m_diagResetTimer timeout and any direct emission of udpDiagReset_SIG arrive here.
    connect(this, &D::udpDiagReset_SIG, l, &L::resetUdpDiag_SLOT, U);
    connect(this, &D::getFactoryCalInfo_SIG, l, &L::getFactoryCalInfo_SLOT, A);
    // This signal is also the relay target of the modules' motionKitTestModeChanged_SIG. A mode
    // change in the modules thus passes through the driver core's signal and on to the link, and
    // the test output below takes the same route. The relays in connectModules are therefore part
    // of the path to the controller, not just news for listeners.
    connect(this, &D::motionKitTestModeChanged_SIG, l, &L::setMotionKitTestMode_SLOT, A);
    connect(this, &D::motionKitTestOutputChanged_SIG, l, &L::setMotionKitTestOutputVal_SLOT, A);
    connect(this, &D::setTestEncDst_SIG, l, &L::setTestEncDst_SLOT, A);
    connect(this, &D::setTestPosRst_SIG, l, &L::setTestPosRst_SLOT, A);
    connect(this, &D::setUpdateTestDataEnable_SIG, l, &L::setUpdateTestDataEnable_SLOT, A);
    connect(this, &D::writeFactoryCal_SIG, l, &L::writeFactoryCal_SLOT, A);
    connect(this, &D::axisMoveToPosition_SIG, l, &L::axisMoveToPosition_SLOT, A);

    // Link to driver core: relays under the same name.
#define KESTRIN_FROM_LINK(Sig, Kind) connect(l, &L::Sig, this, &D::Sig, Kind);
    // Relays from signal to signal: listeners attach to the driver core and need not know the
    // link. A relay changes no state of the driver core, so signals whose values must be kept or
    // acted on have a second connection below.
    KESTRIN_FROM_LINK(connectionLost_SIG, U)
    KESTRIN_FROM_LINK(trajProbingStateChanged_SIG, A)
    KESTRIN_FROM_LINK(axisHomeComplete_SIG, U)
    KESTRIN_FROM_LINK(axisJogComplete_SIG, U)
    KESTRIN_FROM_LINK(axisMpgComplete_SIG, U)
    KESTRIN_FROM_LINK(ctrlEnableResultReceived_SIG, U)
    KESTRIN_FROM_LINK(ctrlStateChanged_SIG, U)
    KESTRIN_FROM_LINK(ctrlDisableAnswered_SIG, U)
    KESTRIN_FROM_LINK(ctrlCpuTempChanged_SIG, U)
    KESTRIN_FROM_LINK(ctrlCpuUsageChanged_SIG, U)
    KESTRIN_FROM_LINK(ctrlOsMemFreeChanged_SIG, U)
    KESTRIN_FROM_LINK(ctrlVcc24Changed_SIG, U)
    KESTRIN_FROM_LINK(ctrlVcc5Changed_SIG, U)
    KESTRIN_FROM_LINK(emcyEStop_SIG, U)
    KESTRIN_FROM_LINK(emcyDisconnected_SIG, U)
    KESTRIN_FROM_LINK(emcyDrvFault_SIG, U)
    KESTRIN_FROM_LINK(emcyPidFault_SIG, U)
    KESTRIN_FROM_LINK(emcyMKitFdbFault_SIG, U)
    KESTRIN_FROM_LINK(emcyMKitOutFault_SIG, U)
    KESTRIN_FROM_LINK(emcyHwLimit_SIG, U)
    KESTRIN_FROM_LINK(emcySigPortNotOperational_SIG, U)
    KESTRIN_FROM_LINK(emcyTrajProbingError_SIG, U)
    KESTRIN_FROM_LINK(emcySpindleFault_SIG, U)
    KESTRIN_FROM_LINK(emcyHomingError_SIG, U)
    KESTRIN_FROM_LINK(emcyPSupplyFault_SIG, U)
    KESTRIN_FROM_LINK(emcyProbeProtection_SIG, U)
    KESTRIN_FROM_LINK(emcyMKitVelError_SIG, A)
    KESTRIN_FROM_LINK(datagramInfoChanged_SIG, U)
    KESTRIN_FROM_LINK(updateConfirmed_SIG, U)
    KESTRIN_FROM_LINK(motorStopReport_SIG, U)
    KESTRIN_FROM_LINK(ctrlVNQErrChanged_SIG, U)
    KESTRIN_FROM_LINK(ctrlDSErrChanged_SIG, U)
    KESTRIN_FROM_LINK(newScopeDataSamples_SIG, U)
    KESTRIN_FROM_LINK(assertInfoReceived_SIG, U)
    KESTRIN_FROM_LINK(hfInfoReceived_SIG, U)
    KESTRIN_FROM_LINK(trajBuffEmptyWhileNotStillFlagChanged_SIG, U)
    KESTRIN_FROM_LINK(ptNrChanged_SIG, U)
    KESTRIN_FROM_LINK(factoryCalInfoReceived_SIG, A)
    KESTRIN_FROM_LINK(testExDataUpdated_SIG, A)
    KESTRIN_FROM_LINK(factoryCalSent_SIG, A)
    KESTRIN_FROM_LINK(udpMinRplTimeChanged_SIG, U)
    KESTRIN_FROM_LINK(udpMaxRplTimeChanged_SIG, U)
    KESTRIN_FROM_LINK(udpAvgRplTimeChanged_SIG, U)
    KESTRIN_FROM_LINK(udpMaxRetriesCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrRetryCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrIncompleteHdrCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrHdrCRCCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrDataCRCCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrTrIdMismatchCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrTimeoutCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrDataOrderCntChanged_SIG, U)
    KESTRIN_FROM_LINK(udpErrDataSizeCntChanged_SIG, U)
#undef KESTRIN_FROM_LINK

    // Values the link writes in its thread are kept here as they arrive, for readers elsewhere.
    connect(l, &L::trajBuffEmptyWhileNotStillFlagChanged_SIG, this, [this](bool v) { m_trajBuffEmpty.store(v); });
    // The relays above were connected before these stores. A listener called from a relay should
    // use the value the signal carries, since the stored one may still be that of the previous
    // report. The lambdas have the driver core as context, so an emission from the link's thread
    // is queued and the store happens in the driver core's thread.
    connect(l, &L::udpMinRplTimeChanged_SIG, this, [this](double v) { m_udpMinRplTime.store(v); });
    connect(l, &L::udpMaxRplTimeChanged_SIG, this, [this](double v) { m_udpMaxRplTime.store(v); });
    connect(l, &L::udpAvgRplTimeChanged_SIG, this, [this](double v) { m_udpAvgRplTime.store(v); });
    connect(l, &L::udpMaxRetriesCntChanged_SIG, this, [this](uint32_t v) { m_udpMaxRetriesCnt.store(v); });
    // The index is a fixed agreement with whoever reads m_udpErr, and the array needs at least
    // eight elements. A count of 3 from udpErrTimeoutCntChanged_SIG, for example, sets m_udpErr[5]
    // to 3 and leaves the others alone. Reordering these lines is harmless, but renumbering them
    // would make readers take one error for another.
    connect(l, &L::udpErrRetryCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[0].store(v); });
    connect(l, &L::udpErrIncompleteHdrCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[1].store(v); });
    connect(l, &L::udpErrHdrCRCCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[2].store(v); });
    connect(l, &L::udpErrDataCRCCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[3].store(v); });
    connect(l, &L::udpErrTrIdMismatchCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[4].store(v); });
    connect(l, &L::udpErrTimeoutCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[5].store(v); });
    connect(l, &L::udpErrDataOrderCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[6].store(v); });
    connect(l, &L::udpErrDataSizeCntChanged_SIG, this, [this](uint32_t v) { m_udpErr[7].store(v); });

    // Link notifications to driver-core slots.
    connect(l, &L::deviceDisconnected_SIG, this, &D::deviceDisconnected_SLOT, U);
    // The link's completion goes only into the slot. The driver core's probingFinished_SIG is fed
    // by the axes manager, so listeners hear of the end from there and not from this raw report.
    connect(l, &L::probingFinished_SIG, this, &D::probingFinished_SLOT, U);
    connect(l, &L::trajSyncEvent, this, &D::trajSyncEvent_SIG, U);
    connect(l, &L::motionKitMotionDataChanged_SIG, this, &D::motionKitMotionDataChanged_SLOT, U);
    connect(l, &L::freePlacesInBufferChanged_SIG, this, &D::freePlacesInBufferChanged_SLOT, U);
    // Re-emitted in the thread that reports the free places, without waiting for this thread's
    // event loop, so a busy driver core does not hold up a sender of points. A listener connected
    // directly runs in that thread too and must not touch state that belongs to the driver core's
    // thread. The signal may also go out before freePlacesInBufferChanged_SLOT has run.
    connect(l, &L::freePlacesInBufferChanged_SIG, this, &D::trajBufferAvailable_SIG, Qt::DirectConnection);
    connect(l, &L::ioPortChanged_SIG, this, &D::ioPortChanged_SLOT, U);
    connect(l, &L::moduleChanged_SIG, this, &D::moduleChanged_SLOT, U);
    connect(l, &L::ioValueChanged_SIG, this, &D::hardwareIOValueChanged_SLOT, U);
    // The relay of this same signal was connected earlier with the same kind and receiver, so
    // ctrlStateChanged_SIG goes out first and the slot follows. A listener that runs directly from
    // the relay may still find the driver core in its previous state.
    connect(l, &L::ctrlStateChanged_SIG, this, &D::ctrlStateChanged_SLOT, U);
    connect(l, &L::motionReportReceived_SIG, this, &D::motionReportReceived_SLOT, U);
    // The link ends every cycle with a data update. From the link's own thread at most one waits
    // in this thread's queue: a model thread that falls behind the cycle (a crowded machine)
    // takes the latest cycle's values once, instead of gathering a backlog that grows without end
    // and holds every request queued behind it (a disconnection, an enable, an E-stop).
    connect(
            l, &L::deviceDataUpdated_SIG, this,
            [this] {
                // The lambda runs in whichever thread emits. If that is already the driver core's
                // thread, the update is taken at once and the flag is left alone, because nothing
                // is put in the queue.
                if (QThread::currentThread() == thread()) {
                    deviceDataUpdated_SLOT();
                    return;
                }
                // The exchange sets the flag and returns its old value in one step. The first
                // cycle gets false and posts the update; a second one before the flag is cleared
                // gets true and posts nothing. Nothing in this lambda clears the flag, and as long
                // as it stays true no further update is posted from the link's thread.
                if (!m_dataUpdatePosted.exchange(true))
                    QMetaObject::invokeMethod(this, &D::deviceDataUpdated_SLOT, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    // Reported axis states enter as input to the driver core. Its outgoing axisStateChanged_SIG,
    // axisHomingStateChanged_SIG and axisHomingStatusChanged_SIG are fed by the axes manager's
    // relays, so listeners get the manager's view rather than the link's raw report.
    connect(l, &L::axisStateUpdated_SIG, this, &D::setAxisState_SLOT, U);
    connect(l, &L::axisHomingStateUpdated_SIG, this, &D::setAxisHomingState_SLOT, U);
    connect(l, &L::axisHomingStatusUpdated_SIG, this, &D::setAxisHomingStatus_SLOT, U);
    // The same division applies to modules: the report enters here, while the outgoing
    // moduleStateChanged_SIG and moduleFmwVersionChanged_SIG come from the Modules object.
    connect(l, &L::setModuleState_SIG, this, &D::setModuleState_SLOT, U);
    connect(l, &L::setModuleFmwVersion_SIG, this, &D::setModuleFmwVersion_SLOT, U);
    // Completions follow the same pattern. The slot receives the link's report, and the signal for
    // listeners, parallelMovingComplete_SIG or autotuningComplete_SIG, comes from the axes
    // manager.
    connect(l, &L::parallelMovingComplete_SIG, this, &D::parallelMovingComplete_SLOT, U);
    connect(l, &L::axisAutotuningComplete_SIG, this, &D::autotuningComplete_SLOT, U);
    connect(l, &L::axisAutotuningGainTypeChanged_SIG, this, &D::axisAutotuningGainTypeChanged_SLOT, U);
    connect(l, &L::axisAutotuningStateChanged_SIG, this, &D::axisAutotuningStateChanged_SLOT, U);
    connect(l, &L::motionKitMaxOutFreqUpdated_SIG, this, &D::motionKitMaxOutFreqUpdated_SLOT, A);
    connect(l, &L::motionKitFeedbackTypeUpdated_SIG, this, &D::motionKitFeedbackTypeUpdated_SLOT, A);
    connect(l, &L::autotuningPidUpdate_SIG, this, &D::autotuningPidUpdate_SLOT, U);
    // Boot states go directly to the firmware manager. They are the return half of its exchange
    // with the link, whose outgoing half (reset, start, send) is connected at the end of
    // connectOwners.
    connect(l, &L::moduleBootStateUpdate_SIG, &m_fwManager, &ModuleFirmwareManager::moduleBootStateUpdate_SLOT, U);

    // The completions the connect sequence waits for (gated by its state).
    connect(l, &L::connectionToDeviceFinished_SIG, this, &D::linkConnectFinished, U);
    connect(l, &L::discoveryFinished, this, &D::discoveryFinished, U);

    // Zero offsets reported by the controller are handed into the device thread, which owns the
    // kits; the report is stored without being sent back, the automatic measurement only on
    // success (and then sent, when it changes the kit's offset).
    connect(l, &L::motionKitZeroOffsetUpdate_SIG, this, &D::applyZeroOffsetReport, Qt::QueuedConnection);
    // Qt::QueuedConnection posts the call even when the signal is emitted in the driver core's own
    // thread, so the offset is applied only after the emitting code has returned to the event
    // loop.
    connect(l, &L::motionKitAutoZeroOffsetComplete_SIG, this, &D::applyAutoZeroOffset, Qt::QueuedConnection);
    // This relay announces the end of the measurement independently of the queued call above. If
    // it is delivered directly it comes first, so a listener must not take it as proof that the
    // kit already holds the new offset.
    connect(l, &L::motionKitAutoZeroOffsetComplete_SIG, this, &D::motionKitAutoZeroOffsetComplete_SIG, A);
}

// The axes manager's changes fan out to the driver core's signals, to its slots, to the THC
// controller and to the link. Most commands about axes are answered here: what the manager
// announces as changed is what the rest of the program and the controller get to know.
void Driverx::connectAxesManager()
{
    using D = Driverx;
    using M = AxesManager;
    M *am = &m_axesManager;
    connect(am, &M::probingVelocityChanged_SIG, this, &D::probingVelocityChanged_SIG, U);
    connect(am, &M::probingFinished_SIG, this, &D::probingFinished_SIG, U);
    connect(am, &M::dereferenceEnableChanged_SIG, this, &D::dereferenceEnableChanged_SIG, U);
    // The link learns of the dereference state from the manager's change and not from the command
    // setDereferenceEnable_SIG, which goes to a slot of the driver core. Listeners and link
    // therefore hear the same value.
    connect(am, &M::dereferenceEnableChanged_SIG, &m_link, &HardwareConnector::setDereferenceEnable_SIG, U);
    connect(am, &M::refPositionChanged_SIG, this, &D::refPositionChanged_SIG, U);
    connect(am, &M::resultantVelChanged_SIG, this, &D::resultantVelChanged_SIG, U);
    connect(am, &M::axisRefPositionChanged_SIG, this, &D::axisRefPositionChanged_SIG, U);
    // The THC controller receives the reference position, and below the reference velocity,
    // directly from the manager. The feedback values are connected only to the driver core's
    // signals.
    connect(am, &M::axisRefPositionChanged_SIG, m_thc, &THCController::axisRefPositionChanged, U);
    connect(am, &M::axisRefVelocityChanged_SIG, this, &D::axisRefVelocityChanged_SIG, U);
    connect(am, &M::axisRefVelocityChanged_SIG, m_thc, &THCController::axisRefVelocityChanged, U);
    connect(am, &M::axisFdbPositionChanged_SIG, this, &D::axisFdbPositionChanged_SIG, U);
    connect(am, &M::axisFdbVelocityChanged_SIG, this, &D::axisFdbVelocityChanged_SIG, U);
    connect(am, &M::axisVelocityLimitChanged_SIG, this, &D::axisVelocityLimitChanged_SIG, U);
    connect(am, &M::axisAccelLimitChanged_SIG, this, &D::axisAccelLimitChanged_SIG, U);
    connect(am, &M::axisJerkLimitChanged_SIG, this, &D::axisJerkLimitChanged_SIG, U);
    connect(am, &M::axisMotionKitChanged_SIG, this, &D::axisMotionKitChanged_SIG, U);
    // Signal and slot have the same kind and receiver, so the relay above is always delivered
    // before this slot. The deletion below keeps the same order, and listeners are told before the
    // driver core's own slot acts.
    connect(am, &M::axisMotionKitChanged_SIG, this, &D::axisMotionKitChanged_SLOT, U);
    connect(am, &M::axisMotionKitDeleted_SIG, this, &D::axisMotionKitDeleted_SIG, U);
    connect(am, &M::axisMotionKitDeleted_SIG, this, &D::axisMotionKitDeleted_SLOT, U);
    // The twelve settings the controller takes in the axis record: the driver core's signal,
    // then the record (for the disable-limits-while-homing flag the record first).
#define KESTRIN_AXIS_PARAM(Sig) \
    connect(am, &M::Sig, this, &D::Sig, U); \
    connect(am, &M::Sig, this, &D::axisParameterChanged_SLOT, U);
    // Each use makes two connections. All these signals share axisParameterChanged_SLOT, so its
    // parameters must fit every one of them; Qt lets a slot take fewer arguments than the signal
    // carries, but those it takes must be convertible.
    KESTRIN_AXIS_PARAM(axisHomingSpeedChanged_SIG)
    KESTRIN_AXIS_PARAM(axisHomingDirectionChanged_SIG)
    KESTRIN_AXIS_PARAM(axisPosLimitPlusChanged_SIG)
    KESTRIN_AXIS_PARAM(axisPosLimitMinusChanged_SIG)
    KESTRIN_AXIS_PARAM(axisEnableChanged_SIG)
    KESTRIN_AXIS_PARAM(axisUseExtPointsChanged_SIG)
    KESTRIN_AXIS_PARAM(axisHomeToIndexChanged_SIG)
    KESTRIN_AXIS_PARAM(axisHomeOffsetChanged_SIG)
    KESTRIN_AXIS_PARAM(axisAfterHomingPositionChanged_SIG)
    KESTRIN_AXIS_PARAM(axisPosLimitEnableChanged_SIG)
    KESTRIN_AXIS_PARAM(axisTypeChanged_SIG)
#undef KESTRIN_AXIS_PARAM
    connect(am, &M::axisDisableLimitsWhileHomingChanged_SIG, this, &D::axisParameterChanged_SLOT, U);
    connect(am, &M::axisDisableLimitsWhileHomingChanged_SIG, this, &D::axisDisableLimitsWhileHomingChanged_SIG, U);
#define KESTRIN_AXIS_RELAY(Sig, Kind) connect(am, &M::Sig, this, &D::Sig, Kind);
    // Nothing here reaches axisParameterChanged_SLOT. A new axis setting belongs in this list if
    // only listeners need it, and in the list above if the controller must receive it in the axis
    // record; put here by mistake, it would appear changed without the record being touched.
    KESTRIN_AXIS_RELAY(axisHomeReqChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisHomeWithAllChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisHomeOrderChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisSmartLimitEnableChanged_SIG, U)
    KESTRIN_AXIS_RELAY(zeroRefVelChanged_SIG, U)
    KESTRIN_AXIS_RELAY(zeroFdbVelChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisStateChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisHomingStateChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisHomingStatusChanged_SIG, U)
    KESTRIN_AXIS_RELAY(parallelMovingComplete_SIG, U)
    KESTRIN_AXIS_RELAY(autotuningComplete_SIG, U)
    KESTRIN_AXIS_RELAY(axisShortestWayChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisDispRotAxisChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisAutotuningGainTypeChanged_SIG, U)
    KESTRIN_AXIS_RELAY(axisAutotuningStateChanged_SIG, U)
    KESTRIN_AXIS_RELAY(disableAllSoftLimitsChanged_SIG, A)
#undef KESTRIN_AXIS_RELAY
    connect(am, &M::disableAllSoftLimitsChanged_SIG, &m_link, &HardwareConnector::disableAllSoftLimitsChanged_SIG, A);
    // The link is told which axis is the spindle before the driver core's listeners are, and only
    // through the manager's change. The command setSpindleAxis_SIG itself ends in a slot of the
    // driver core.
    connect(am, &M::axisIsSpindleChanged_SIG, &m_link, &HardwareConnector::setSpindleAxis_SIG, A);
    connect(am, &M::axisIsSpindleChanged_SIG, this, &D::axisIsSpindleChanged_SIG, A);
    connect(am, &M::startProbing_SIG, this, &D::startProbing_SLOT, U);
    // The modules' signal of the same name ends in this slot as well, so it must cope with being
    // called from either source, possibly one after the other.
    connect(am, &M::motionKitsHadToBeReset_SIG, this, &D::resetMotionKits_SLOT, U);
    // The manager hands the parallel move, and below the autotuning, straight to the link.
    connect(am, &M::executeParalelMove_SIG, &m_link, &HardwareConnector::executeParalelMove_SIG, A);
    connect(am, &M::executeAutotuning_SIG, &m_link, &HardwareConnector::startAutotuningAxis_SIG, A);
}

void Driverx::connectModules()
{
    using D = Driverx;
    Modules *mo = &m_modules;
    // The module state travels up as a value: the modules' pointer form points into a module
    // that a reconnect deletes.
    connect(mo, &Modules::moduleStateChanged_SIG, this, [this](const ModuleDescriptor *module, SysModuleState state) {
        // A null module ends the notice here without a signal. Otherwise the pointer is followed
        // before the notice goes further, so listeners of the driver core never have to keep or
        // check a pointer into the modules.
        if (module)
            Q_EMIT moduleStateChanged_SIG(*module, state);
    });
#define KESTRIN_MOD_RELAY(Sig, Kind) connect(mo, &Modules::Sig, this, &D::Sig, Kind);
    // Apart from the test mode and test output, which the link picks up from the driver core's
    // signals, these values are connected to no further receiver in the wiring.
    KESTRIN_MOD_RELAY(moduleFmwVersionChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitExtRefPositionChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitExtRefVelocityChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitExtRefAccelChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitRefAccelChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitFollowingErrorChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitMaxFollowingErrorChanged_SIG, U)
    KESTRIN_MOD_RELAY(motionKitHomeOffToIndexChanged_SIG, A)
    KESTRIN_MOD_RELAY(motionKitTestModeChanged_SIG, A)
    KESTRIN_MOD_RELAY(motionKitTestOutputChanged_SIG, A)
#undef KESTRIN_MOD_RELAY
    connect(mo, &Modules::motionKitFdbPositionChanged_SIG, this, &D::motionKitFdbPositionChanged_SIG, U);
    // The four position and velocity values go to the signal and also into a slot. The two
    // connections are made with different kinds, so the order of the lines decides the order of
    // arrival only if both are delivered in the same way.
    connect(mo, &Modules::motionKitFdbPositionChanged_SIG, this, &D::motionKitFdbPositionChanged_SLOT, A);
    connect(mo, &Modules::motionKitFdbVelocityChanged_SIG, this, &D::motionKitFdbVelocityChanged_SIG, U);
    connect(mo, &Modules::motionKitFdbVelocityChanged_SIG, this, &D::motionKitFdbVelocityChanged_SLOT, A);
    connect(mo, &Modules::motionKitRefPositionChanged_SIG, this, &D::motionKitRefPositionChanged_SIG, U);
    connect(mo, &Modules::motionKitRefPositionChanged_SIG, this, &D::motionKitRefPositionChanged_SLOT, A);
    connect(mo, &Modules::motionKitRefVelocityChanged_SIG, this, &D::motionKitRefVelocityChanged_SIG, U);
    connect(mo, &Modules::motionKitRefVelocityChanged_SIG, this, &D::motionKitRefVelocityChanged_SLOT, A);

    // The fourteen kit settings of the configuration record: the record first, then the signal;
    // the three limits also reach the axes manager.
    const auto paramBool = qOverload<MotionKitDescriptor, bool>(&D::motionKitParameterChanged_SLOT);
    // The variable chosen must match the signal's value type. By default Qt accepts narrowing
    // conversions in connect, so a wrong choice can compile: with paramInt on a signal carrying a
    // double, a value of 0.75 would arrive as 0.
    const auto paramInt = qOverload<MotionKitDescriptor, int>(&D::motionKitParameterChanged_SLOT);
    const auto paramDouble = qOverload<MotionKitDescriptor, double>(&D::motionKitParameterChanged_SLOT);
    connect(mo, &Modules::motionKitStepPolarNegChanged_SIG, this, paramBool, U);
    connect(mo, &Modules::motionKitStepPolarNegChanged_SIG, this, &D::motionKitStepPolarNegChanged_SIG, A);
    // Velocity, acceleration and jerk limits have three connections each and so cannot use the
    // macro below. The limits that result for an axis are announced separately, by the axes
    // manager's axisVelocityLimitChanged_SIG and its counterparts.
    connect(mo, &Modules::motionKitVelocityLimitChanged_SIG, this, paramDouble, U);
    connect(mo, &Modules::motionKitVelocityLimitChanged_SIG, this, &D::motionKitVelocityLimitChanged_SIG, A);
    connect(mo, &Modules::motionKitVelocityLimitChanged_SIG, this, &D::motionKitVelocityLimitChanged_SLOT, A);
    connect(mo, &Modules::motionKitAccelLimitChanged_SIG, this, paramDouble, U);
    connect(mo, &Modules::motionKitAccelLimitChanged_SIG, this, &D::motionKitAccelLimitChanged_SIG, A);
    connect(mo, &Modules::motionKitAccelLimitChanged_SIG, this, &D::motionKitAccelLimitChanged_SLOT, A);
    connect(mo, &Modules::motionKitJerkLimitChanged_SIG, this, paramDouble, U);
    connect(mo, &Modules::motionKitJerkLimitChanged_SIG, this, &D::motionKitJerkLimitChanged_SIG, A);
    connect(mo, &Modules::motionKitJerkLimitChanged_SIG, this, &D::motionKitJerkLimitChanged_SLOT, A);
#define KESTRIN_KIT_PARAM(Sig, Slot) \
    connect(mo, &Modules::Sig, this, Slot, U); \
    connect(mo, &Modules::Sig, this, &D::Sig, A);
    // The second argument names one of the overload variables above. This use connects the signal
    // first to the double form of motionKitParameterChanged_SLOT and then to the driver core's
    // signal of the same name.
    KESTRIN_KIT_PARAM(motionKitStepsPerUnitChanged_SIG, paramDouble)
    KESTRIN_KIT_PARAM(motionKitDirectionChanged_SIG, paramInt)
    KESTRIN_KIT_PARAM(motionKitEncoderDirectionChanged_SIG, paramInt)
    KESTRIN_KIT_PARAM(motionKitSlaveCorrectionChanged_SIG, paramDouble)
    KESTRIN_KIT_PARAM(motionKitEnableDelayChanged_SIG, paramInt)
    KESTRIN_KIT_PARAM(motionKitResetDurationChanged_SIG, paramInt)
    KESTRIN_KIT_PARAM(motionKitStepsBetweenIndexesChanged_SIG, paramDouble)
    KESTRIN_KIT_PARAM(motionKitHomeSurroundIndexForbidenChanged_SIG, paramDouble)
    KESTRIN_KIT_PARAM(motionKitHomeSurroundIndexWarningChanged_SIG, paramDouble)
    KESTRIN_KIT_PARAM(motionKitBacklashAmountChanged_SIG, paramDouble)
#undef KESTRIN_KIT_PARAM
    connect(mo, &Modules::motionKitPidSettingsChanged_SIG, this, &D::motionKitPidSettingsChanged_SLOT, U);
    // The slot above is connected first with the same kind, so the driver core has received new
    // PID settings before its listeners do. For the virtual switch positions below the order is
    // the other way round.
    connect(mo, &Modules::motionKitPidSettingsChanged_SIG, this, &D::motionKitPidSettingsChanged_SIG, U);
#define KESTRIN_KIT_VIRT(Sig) \
    connect(mo, &Modules::Sig, this, &D::Sig, U); \
    connect(mo, &Modules::Sig, this, &D::motionKitVirtParamChanged_SLOT, U);
    // The three positions share motionKitVirtParamChanged_SLOT, whose parameters must therefore
    // fit all three signals. The macro takes no slot argument because the receiver does not vary.
    KESTRIN_KIT_VIRT(motionKitVirtHomeSwPosChanged_SIG)
    KESTRIN_KIT_VIRT(motionKitVirtLimitPlusSwPosChanged_SIG)
    KESTRIN_KIT_VIRT(motionKitVirtLimitMinusSwPosChanged_SIG)
#undef KESTRIN_KIT_VIRT
    connect(mo, &Modules::motionKitOutZeroOffsetChanged_SIG, this, &D::motionKitOutZeroOffsetChanged_SIG, U);
    // Every emission of this change sends the offset to the controller, without any condition.
    // Code that only stores an offset reported by the controller must therefore not let this
    // signal go out, or the controller would be sent its own value. The context object is the
    // Modules object, so the lambda runs in that object's thread.
    connect(mo, &Modules::motionKitOutZeroOffsetChanged_SIG, mo, [this](MotionKitDescriptor kit, double offset) {
        Q_EMIT m_link.setMotionKitOutZeroOffset_SIG(kit, offset);
    });
    // The relay is connected before the slot, and the spindle hangs on the relay. If delivery is
    // direct throughout, the spindle has seen a new pin value before ioPinValueChanged_SLOT runs.
    connect(mo, &Modules::ioPinValueChanged_SIG, this, &D::ioPinValueChanged_SIG, U);
    connect(mo, &Modules::ioPinValueChanged_SIG, this, &D::ioPinValueChanged_SLOT, U);
    connect(mo, &Modules::encoderChannelConfigChanged_SIG, this, &D::encoderChannelConfigChanged_SIG, A);
    connect(mo, &Modules::encoderChannelConfigChanged_SIG, this, &D::encoderChannelConfigChanged_SLOT, A);
    connect(mo, &Modules::motionKitsHadToBeReset_SIG, this, &D::resetMotionKits_SLOT, A);
}

// The two generic lambdas serve any owner that has the three IO-signal notifications under these
// names, without a common base class being needed. A new owner is added with one call, and the
// choice of lambda fixes whether listeners or the driver core's slot come first.
void Driverx::connectOwners()
{
    using D = Driverx;
    // IO-signal owners: the change and the reset reach the driver core's signal and its slot,
    // the released pin its signal. Spindle and coolant reach the slot first.
    const auto signalThenSlot = [this](auto *owner, Qt::ConnectionType kind) {
        using O = std::remove_pointer_t<decltype(owner)>;
        // The owner's class is taken from the argument, because a pointer to member needs a class
        // name. For &m_modules it is Modules, and the call makes five connections: two for the
        // change, two for the reset and one for the released pin.
        connect(owner, &O::ioSignalChanged_SIG, this, &D::ioSignalChanged_SIG, kind);
        connect(owner, &O::ioSignalChanged_SIG, this, &D::ioSignalChanged_SLOT, kind);
        connect(owner, &O::ioSignalReset_SIG, this, &D::ioSignalReset_SIG, kind);
        connect(owner, &O::ioSignalReset_SIG, this, &D::ioSignalReset_SLOT, kind);
        // The released pin is only announced. It has no slot in the driver core, and its kind
        // stays the same whatever the caller passes.
        connect(owner, &O::ioSignalReleasedIoPin_SIG, this, &D::ioSignalReleasedIoPin_SIG, A);
    };
    const auto slotThenSignal = [this](auto *owner) {
        using O = std::remove_pointer_t<decltype(owner)>;
        // With the slot first, the driver core has received the new assignment before listeners
        // hear of it. Merging this lambda with the one above would change that order for the
        // spindle and the coolant.
        connect(owner, &O::ioSignalChanged_SIG, this, &D::ioSignalChanged_SLOT, U);
        connect(owner, &O::ioSignalChanged_SIG, this, &D::ioSignalChanged_SIG, U);
        connect(owner, &O::ioSignalReset_SIG, this, &D::ioSignalReset_SLOT, U);
        connect(owner, &O::ioSignalReset_SIG, this, &D::ioSignalReset_SIG, U);
        connect(owner, &O::ioSignalReleasedIoPin_SIG, this, &D::ioSignalReleasedIoPin_SIG, A);
    };
    signalThenSlot(&m_modules, A);
    signalThenSlot(m_emergency, A);
    signalThenSlot(m_fro, A);
    signalThenSlot(m_sro, A);
    signalThenSlot(m_thc, A);
    signalThenSlot(m_psupply, A);
    signalThenSlot(&m_axesManager, U);
    slotThenSignal(&m_spindle);
    slotThenSignal(&m_coolant);

    // Other sub-object connections.
    connect(m_emergency, &EmergencyController::probeProtectionEnableChanged_SIG, &m_link,
            &HardwareConnector::setProbeProtectionCfg_SIG, U);
    connect(m_emergency, &EmergencyController::probeProtectionEnableChanged_SIG, this,
            &D::probeProtectionEnableChanged_SIG, U);
    // This store is connected last, after the link and the relay. A listener reacting to
    // probeProtectionEnableChanged_SIG should use the value it is given, as the stored one may
    // still be the old one.
    connect(m_emergency, &EmergencyController::probeProtectionEnableChanged_SIG, this,
            [this](bool v) { m_probeProtectionEnable.store(v); });
    connect(m_fro, &RateOverrideCtrl::rateEnabledChanged_SIG, this, &D::froEnabledChanged_SIG, A);
    connect(m_fro, &RateOverrideCtrl::rateOvValueChanged_SIG, this, &D::froValueChanged_SIG, A);
    connect(m_sro, &RateOverrideCtrl::rateEnabledChanged_SIG, this, &D::sroEnabledChanged_SIG, A);
    // Unlike the feed rate value, this one goes into a slot and not to the signal. The driver
    // core's sroValueChanged_SIG is fed by the spindle's relay below, so listeners get the value
    // the spindle reports. Relaying it here as well would announce a change twice.
    connect(m_sro, &RateOverrideCtrl::rateOvValueChanged_SIG, this, &D::sroValueChanged_SLOT, A);
    // The THC controller talks to the link directly for both its enable state and its
    // configuration; no slot of the driver core stands between them.
    connect(m_thc, &THCController::enableChanged_SIG, &m_link, &HardwareConnector::setTHCEnable_SIG, A);
    connect(m_thc, &THCController::configurationChanged, &m_link, &HardwareConnector::setTHCConfig_SIG, A);

    Spindlex *sp = &m_spindle;
#define KESTRIN_SPINDLE_RELAY(Sig) connect(sp, &Spindlex::Sig, this, &D::Sig, U);
    // The spindle's notifications go to the driver core's signals only. This is also the return
    // path for the commands wired in connectOthers.
    KESTRIN_SPINDLE_RELAY(spindleSpeedChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleOverrideSpeedChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleFdbSpeedChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleFdbSpeedPercChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleMaxSpeedChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleStateChanged_SIG)
    KESTRIN_SPINDLE_RELAY(sroValueChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleGearMinRPMChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleGearMaxRPMChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleGearRatioChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleGearFeedbackRatioChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleGearAccChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleGearDecelChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleActualGearNrChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindleAOAchieved_SIG)
    KESTRIN_SPINDLE_RELAY(spindlePercStartAchieved_SIG)
    KESTRIN_SPINDLE_RELAY(spindlePercAlarmOccur_SIG)
    KESTRIN_SPINDLE_RELAY(spindlePercStartChanged_SIG)
    KESTRIN_SPINDLE_RELAY(spindlePercAlarmChanged_SIG)
#undef KESTRIN_SPINDLE_RELAY
    connect(sp, &Spindlex::actualSpindleSpeedChanged_SIG, &m_link, &HardwareConnector::setActualSpindleSpeed_SIG, U);
    // The outputs go to the link first and are then announced under another name,
    // spindleOutsChanged_SIG, which is why the relay macro does not fit.
    connect(sp, &Spindlex::setSpindleOuts_SIG, &m_link, &HardwareConnector::setSpindleOuts_SIG, A);
    connect(sp, &Spindlex::setSpindleOuts_SIG, this, &D::spindleOutsChanged_SIG, A);

    Coolantx *co = &m_coolant;
    // Here the state is stored before it is relayed, the opposite of the probe protection above.
    // When both are delivered in the same way, a listener that reads m_floodOn or m_mistOn in
    // response finds the new state.
    connect(co, &Coolantx::floodStateChanged_SIG, this, [this](bool on) { m_floodOn.store(on); });
    connect(co, &Coolantx::mistStateChanged_SIG, this, [this](bool on) { m_mistOn.store(on); });
    connect(co, &Coolantx::floodStateChanged_SIG, this, &D::floodStateChanged_SIG, U);
    connect(co, &Coolantx::mistStateChanged_SIG, this, &D::mistStateChanged_SIG, U);
    connect(co, &Coolantx::setCoolantOuts_SIG, &m_link, &HardwareConnector::setCoolantOuts_SIG, A);

    using F = ModuleFirmwareManager;
    F *fw = &m_fwManager;
    // The firmware manager steers the link's slots directly and gets its feedback from the boot
    // states connected in connectLink. The driver core sees only progress, start, end and errors.
    connect(fw, &F::resetNode_SIG, &m_link, &HardwareConnector::moduleResetNode_SLOT, U);
    connect(fw, &F::startFirmwareUpload_SIG, &m_link, &HardwareConnector::moduleStartFirmwareUpload_SLOT, U);
    connect(fw, &F::sendFirmware_SIG, &m_link, &HardwareConnector::moduleSendFirmware_SLOT, U);
    connect(fw, &F::uploadProgress_SIG, this, &D::modUploadProgress_SIG, U);
    connect(fw, &F::uploadStarted_SIG, this, &D::modUploadStarted_SIG, U);
    connect(fw, &F::uploadFinished_SIG, this, &D::modUploadFinished_SIG, U);
    connect(fw, &F::uploadError_SIG, this, &D::modUploadError_SIG, U);
    // The operator hears of every automatic upgrade and of every refused image.
    connect(fw, &F::moduleUpgradeStarting_SIG, this, &D::modUpgradeStarting_SIG, U);
    connect(fw, &F::moduleImageRefused_SIG, this, &D::modImageRefused_SIG, U);
}
