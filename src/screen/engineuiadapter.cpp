/*
 * Binds the numbered values of the screen to the parts of the program that hold them. The table in
 * uivalueids drives it: a row's side, id and type select a binding, and the constructor connects
 * the named adapter signal to the named member of the partner object. Input rows carry changes
 * from a partner to the screen, output rows carry commands from the screen to a partner. Screen
 * code then asks by id for a signal pointer to connect to, or for the current value, which is read
 * straight from the engine's parts. Failed lookups give null, while failed value reads throw.
 */
#include "screen/engineuiadapter.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/iosignalmanager.h"
#include "params/params.h"
#include "screen/mainwindowdelegate.h"
#include "screen/signalsmultiplier.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/viewcontrollers.h"
#include "tester/tester.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>

#include <initializer_list>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcEngineUiAdapter, "kestrin.screen.adapter")

namespace {

// The adapter's signals of one pointer type by their signature, taken from the meta-object so
// that the names can never drift from the declarations.
template<class Ptr>
QHash<QByteArray, Ptr> bySignature(std::initializer_list<Ptr> all)
{
    // Keys are normalized signatures, the name with its argument types, and a table row must spell
    // them the same way to be found. QMetaMethod::fromSignal() accepts signals only, so the
    // members named _SLOT in the lists below have to be declared as signals too; anything else
    // would come out invalid, with an empty signature as its key.
    QHash<QByteArray, Ptr> map;
    for (Ptr p : all)
        map.insert(QMetaMethod::fromSignal(p).methodSignature(), p);
    return map;
}

// clang-format off
const QHash<QByteArray, EngineUiAdapter::StringSignal> &stringSignals()
{
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays valid. The other maps below work the same way.
    static const auto map = bySignature<EngineUiAdapter::StringSignal>({
    &EngineUiAdapter::engine_setLastGCodePath_SIG,
    &EngineUiAdapter::engine_jogModeChanged_SIG,
    &EngineUiAdapter::engine_screenChanged_SIG,
    &EngineUiAdapter::viewController_pathTimeCalcChanged_SIG,
    &EngineUiAdapter::viewController_pathTimeRemainChanged_SIG,
    &EngineUiAdapter::thcConfig_thcModeStringChanged_SIG,
    &EngineUiAdapter::thcTorchOnViewer_modeStringChanged_SIG});
    return map;
}

// Holds members of both directions, since changes (_SIG) and commands (_SLOT) share one pointer
// type. The map does not tell them apart; the side given to lookup() does, by choosing the table
// row whose signature is then searched here.
const QHash<QByteArray, EngineUiAdapter::IntSignal> &intSignals()
{
    static const auto map = bySignature<EngineUiAdapter::IntSignal>({
    &EngineUiAdapter::engine_froSpeedChanged_SIG,
    &EngineUiAdapter::deviceDelegate_sroValueChanged_SIG,
    &EngineUiAdapter::params_toolNrOffsetChanged_SIG,
    &EngineUiAdapter::params_spindleToolNrChanged_SIG,
    &EngineUiAdapter::params_selectedToolNrChanged_SIG,
    &EngineUiAdapter::viewController_actualGCodeLineChanged_SIG,
    &EngineUiAdapter::params_workNrOffsetChanged_SIG,
    &EngineUiAdapter::engine_setFroSpeed_SLOT,
    &EngineUiAdapter::params_setSpindleToolNr,
    &EngineUiAdapter::params_setToolNrOffset,
    &EngineUiAdapter::deviceDelegate_setSroValue_SLOT,
    &EngineUiAdapter::params_setSelectedToolNr_SLOT,
    &EngineUiAdapter::params_setWorkNrOffset});
    return map;
}

const QHash<QByteArray, EngineUiAdapter::FloatSignal> &floatSignals()
{
    static const auto map = bySignature<EngineUiAdapter::FloatSignal>({
    &EngineUiAdapter::engine_jogStepChanged_SIG,
    &EngineUiAdapter::engine_cwPercChanged_SIG,
    &EngineUiAdapter::engine_ccwPercChanged_SIG,
    &EngineUiAdapter::engine_jogSpeedChanged_SIG,
    &EngineUiAdapter::engine_setJogStep_SLOT,
    &EngineUiAdapter::engine_setJogSpeed_SLOT});
    return map;
}

// The list matters for lookups, not for wiring: connectEntry() connects by the table's strings
// alone. A signal that has a table row but is left out here would still relay its values, yet
// getDoubleSignal() or getDoubleSlot() would return null for its id. A new row therefore needs an
// entry in the map of its type as well.
const QHash<QByteArray, EngineUiAdapter::DoubleSignal> &doubleSignals()
{
    static const auto map = bySignature<EngineUiAdapter::DoubleSignal>({
    &EngineUiAdapter::engine_feedrateOverrideChanged_SIG,
    &EngineUiAdapter::deviceDelegate_resultantVelChanged_SIG,
    &EngineUiAdapter::deviceDelegate_spindleOverrideSpeedChanged_SIG,
    &EngineUiAdapter::deviceDelegate_spindleFdbSpeedChanged_SIG,
    &EngineUiAdapter::params_currentToolDiameterChanged_SIG,
    &EngineUiAdapter::params_feedrateChanged_SIG,
    &EngineUiAdapter::params_spindleSpeedChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_X_axisRefPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_Y_axisRefPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_Z_axisRefPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_A_axisRefPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_B_axisRefPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_C_axisRefPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_X_axisRefVelocityChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_Y_axisRefVelocityChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_Z_axisRefVelocityChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_A_axisRefVelocityChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_B_axisRefVelocityChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_deviceDelegate_nr_C_axisRefVelocityChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_axisDispPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_axisDispPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_axisDispPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_A_axisDispPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_B_axisDispPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_C_axisDispPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_axisProgPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_axisProgPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_axisProgPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_A_axisProgPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_B_axisProgPositionChangedToGui_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_C_axisProgPositionChangedToGui_SIG,
    &EngineUiAdapter::params_currentToolDiameterWearChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_toolWearOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_toolWearOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_toolWearOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_toolOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_toolOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_toolOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_A_toolOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_B_toolOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_C_toolOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_workOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_workOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_workOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_A_workOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_B_workOffsetChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_C_workOffsetChanged_SIG,
    &EngineUiAdapter::thcConfig_velocityChanged_SIG,
    &EngineUiAdapter::thcConfig_positionLimitNegativeChanged_SIG,
    &EngineUiAdapter::thcConfig_positionLimitPositiveChanged_SIG,
    &EngineUiAdapter::thcConfig_voltageDeadBandChanged_SIG,
    &EngineUiAdapter::thcConfig_smartParamChanged_SIG,
    &EngineUiAdapter::thcAntidive_velocityChanged_SIG,
    &EngineUiAdapter::thcAntidive_delayChanged_SIG,
    &EngineUiAdapter::thcTorchOnViewer_onVoltageMinChanged_SIG,
    &EngineUiAdapter::thcTorchOnViewer_onVoltageMaxChanged_SIG,
    &EngineUiAdapter::thcTorchVoltageController_setTorchVoltageChanged_SIG,
    &EngineUiAdapter::thcTorchVoltageController_voltageDivisionFactorChanged_SIG,
    &EngineUiAdapter::thcTorchVoltageController_potentiometerMinPositionTorchVoltageChanged_SIG,
    &EngineUiAdapter::thcTorchVoltageController_potentiometerMaxPositionTorchVoltageChanged_SIG,
    &EngineUiAdapter::thcTorchVoltageController_currentTorchVoltageChanged_SIG,
    &EngineUiAdapter::thcController_positionDeviationChanged_SIG,
    &EngineUiAdapter::thcController_zeroPositionChanged_SIG,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_setProgPositionFromGui_SLOT,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_setProgPositionFromGui_SLOT,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_setProgPositionFromGui_SLOT,
    &EngineUiAdapter::signalsMultiplier_params_nr_A_setProgPositionFromGui_SLOT,
    &EngineUiAdapter::signalsMultiplier_params_nr_B_setProgPositionFromGui_SLOT,
    &EngineUiAdapter::signalsMultiplier_params_nr_C_setProgPositionFromGui_SLOT,
    &EngineUiAdapter::params_setSpindleSpeed,
    &EngineUiAdapter::params_setFeedrate,
    &EngineUiAdapter::params_setCurrentToolDiameter,
    &EngineUiAdapter::params_setCurrentToolDiameterWear,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_setCurrentToolWearOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_setCurrentToolWearOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_setCurrentToolWearOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_setCurrentToolOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_setCurrentToolOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_setCurrentToolOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_X_setCurrentWorkOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_Y_setCurrentWorkOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_Z_setCurrentWorkOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_A_setCurrentWorkOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_B_setCurrentWorkOffset,
    &EngineUiAdapter::signalsMultiplier_params_nr_C_setCurrentWorkOffset,
    &EngineUiAdapter::thcConfig_setVelocity,
    &EngineUiAdapter::thcConfig_setPositionLimitNegative,
    &EngineUiAdapter::thcConfig_setPositionLimitPositive,
    &EngineUiAdapter::thcConfig_setVoltageDeadBand,
    &EngineUiAdapter::thcConfig_setSmartParam,
    &EngineUiAdapter::thcAntidive_setVelocity,
    &EngineUiAdapter::thcAntidive_setDelay,
    &EngineUiAdapter::thcTorchVoltageController_setSetTorchVoltage,
    &EngineUiAdapter::thcTorchVoltageController_setVoltageDivisionFactor,
    &EngineUiAdapter::thcTorchVoltageController_setPotentiometerMinPositionTorchVoltage,
    &EngineUiAdapter::thcTorchVoltageController_setPotentiometerMaxPositionTorchVoltage,
    &EngineUiAdapter::thcTorchOnViewer_setOnVoltageMin,
    &EngineUiAdapter::thcTorchOnViewer_setOnVoltageMax});
    return map;
}

const QHash<QByteArray, EngineUiAdapter::BoolSignal> &boolSignals()
{
    static const auto map = bySignature<EngineUiAdapter::BoolSignal>({
    &EngineUiAdapter::deviceDelegate_disableAllSoftLimitsChanged_SIG,
    &EngineUiAdapter::params_dispPosTypeChangedToRef_SIG,
    &EngineUiAdapter::params_dispPosTypeChangedToProg_SIG,
    &EngineUiAdapter::jogKeyControllManager_onChanged_SIG,
    &EngineUiAdapter::engine_calcTimeChanged_SIG,
    &EngineUiAdapter::engine_pauseStateChanged_SIG,
    &EngineUiAdapter::deviceDelegate_floodStateChanged_SIG,
    &EngineUiAdapter::deviceDelegate_mistStateChanged_SIG,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_ctrlStateEnable_SIG,
    &EngineUiAdapter::engine_trajectoryIsRunningChanged_SIG,
    &EngineUiAdapter::thcController_thcStateIsOnChanged_SIG,
    &EngineUiAdapter::thcController_enableChanged_SIG,
    &EngineUiAdapter::thcAntidive_isBlockingChanged_SIG,
    &EngineUiAdapter::thcTorchOnViewer_torchIsOnChanged_SIG,
    &EngineUiAdapter::thcTorchVoltageController_torchVoltageThresholdPotentiometerOnChanged_SIG,
    &EngineUiAdapter::thcConfig_reverseDirectionChanged_SIG,
    &EngineUiAdapter::thcController_currentMovementDirectionIsPositive_SIG,
    &EngineUiAdapter::thcController_currentMovementDirectionIsNegative_SIG,
    &EngineUiAdapter::deviceDelegate_disableAllSoftLimits_SLOT,
    &EngineUiAdapter::params_setDispPosToRef_SLOT,
    &EngineUiAdapter::params_setDispPosToProg_SLOT,
    &EngineUiAdapter::jogKeyControllManager_setOn_SLOT,
    &EngineUiAdapter::engine_setCalcTime_SLOT,
    &EngineUiAdapter::thcConfig_setReverseDirection});
    return map;
}

// Commands without a value. Jogging uses separate members for press and release of one direction,
// so a button has to be bound to both: the release is a command of its own and does not follow
// from the press.
const QHash<QByteArray, EngineUiAdapter::TriggerSlot> &triggerSlots()
{
    static const auto map = bySignature<EngineUiAdapter::TriggerSlot>({
    &EngineUiAdapter::engine_startTrajFromGUI_SLOT,
    &EngineUiAdapter::engine_stopTrajFromGUI_SLOT,
    &EngineUiAdapter::engine_togglePause_SLOT,
    &EngineUiAdapter::engine_rewindTrajectory_SLOT,
    &EngineUiAdapter::engine_spindleCwToggle_SLOT,
    &EngineUiAdapter::engine_spindleCcwToggle_SLOT,
    &EngineUiAdapter::engine_floodToggle_SLOT,
    &EngineUiAdapter::engine_mistToggle_SLOT,
    &EngineUiAdapter::engine_toggleEstopState_SLOT,
    &EngineUiAdapter::engine_makeGraphTest_SLOT,
    &EngineUiAdapter::engine_changeJogMode_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_onActionQuitTriggered_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_showSettingsWindow_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_onProbeClicked_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAllAxes_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_showToolTableWindow_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_X_plus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_X_plus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_X_minus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_X_minus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Y_plus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Y_plus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Y_minus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Y_minus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Z_plus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Z_plus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Z_minus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_Z_minus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_A_plus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_A_plus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_A_minus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_A_minus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_B_plus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_B_plus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_B_minus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_B_minus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_C_plus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_C_plus_release_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_C_minus_press_jogEvent_SLOT,
    &EngineUiAdapter::signalsMultiplier_engine_ev_C_minus_release_jogEvent_SLOT,
    &EngineUiAdapter::engine_editGCode_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAxisX_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAxisY_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAxisZ_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAxisA_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAxisB_SLOT,
    &EngineUiAdapter::mainwindowDelegate_mainwindow_executeHomingOnAxisC_SLOT,
    &EngineUiAdapter::engine_makeTestRealView_SLOT,
    &EngineUiAdapter::engine_setThcStateOffRequest,
    &EngineUiAdapter::engine_setThcStateOnRequest});
    return map;
}

const QHash<QByteArray, EngineUiAdapter::ScriptSlot> &scriptSlots()
{
    static const auto map = bySignature<EngineUiAdapter::ScriptSlot>({
    &EngineUiAdapter::engine_runGuiPythonAction_SLOT});
    return map;
}

const QHash<QByteArray, EngineUiAdapter::IOPinSlot> &ioPinSlots()
{
    static const auto map = bySignature<EngineUiAdapter::IOPinSlot>({
    &EngineUiAdapter::ioSignalManager_setIOPinValue_SLOT});
    return map;
}

const QHash<QByteArray, EngineUiAdapter::ParamSlot> &paramSlots()
{
    static const auto map = bySignature<EngineUiAdapter::ParamSlot>({
    &EngineUiAdapter::params_setParam});
    return map;
}
// clang-format on

template<class Ptr>
Ptr lookup(const QHash<QByteArray, Ptr> &map, UiValueSide side, int id, UiValueType type)
{
    // The side is part of the key because the same number can mean different things on the two
    // sides. Id 110, for example, is read as a spindle speed (double) on the input side and as the
    // feed override (int) on the output side.
    const UiValueEntry *row = uivalueids::find(side, id);
    // The type has to match the map being searched, so asking for an int signal with the id of a
    // double row gives null and not a pointer of the wrong kind. A row may also have no adapter
    // signal; such a value has nothing to connect to here.
    if (!row || row->type != type || !row->adapterSignal)
        return nullptr;
    // Null here means that the row exists but its signature is not in the map of its type.
    return map.value(QByteArray(row->adapterSignal), nullptr);
}

[[noreturn]] void unknownId()
{
    // Being noreturn, this lets the value readers end in a call to it without a return statement
    // after their switch.
    throw std::invalid_argument("Unknown id");
}

// The axis of a per-axis id: ids run in steps of 10 from the family's X id.
int axisOf(int id, int firstId)
{
    // For example id 300 in the family starting at 270 gives (300 - 270) / 10 = 3, the fourth
    // axis. The division drops a remainder, so 305 would give 3 as well; telling real ids from
    // numbers in between is left to the table check made before the read.
    return (id - firstId) / 10;
}

// The key layer's jog-key switch, once handed over (GUI thread only).
QPointer<QObject> &providedJogKeyManager()
{
    // The QPointer turns null when the manager is destroyed, so an adapter made after that starts
    // without one instead of with a dangling pointer.
    static QPointer<QObject> manager;
    return manager;
}

// The program's adapter once getInstance has made it.
EngineUiAdapter *&madeProgramAdapter()
{
    // Lets provideJogKeyControllManager() find out whether the adapter exists without calling
    // getInstance(), which would create it, and with it ask for the engine and the view
    // controller, as a side effect.
    static EngineUiAdapter *adapter = nullptr;
    return adapter;
}

} // namespace

EngineUiAdapter *EngineUiAdapter::getInstance()
{
    static EngineUiAdapter instance(Engine::getInstance(), ViewController::getInstance());
    // Stored after the constructor has finished, so a manager handed over through
    // provideJogKeyControllManager() never reaches a half-built adapter. Later calls store the
    // same address again.
    madeProgramAdapter() = &instance;
    return &instance;
}

// Works in either order. Before the adapter exists the manager is just remembered and the
// constructor picks it up; afterwards it is passed on at once and the bindings that were waiting
// for it are connected.
void EngineUiAdapter::provideJogKeyControllManager(QObject *manager)
{
    providedJogKeyManager() = manager;
    if (EngineUiAdapter *adapter = madeProgramAdapter())
        adapter->setJogKeyControllManager(manager);
}

// Wires the whole table once. The adapter has no QObject parent, and an engine that is null is
// tolerated by the lookups and reads below, which then find no partner or answer a default.
EngineUiAdapter::EngineUiAdapter(Engine *engine, ViewController *viewController)
    : QObject(nullptr), m_engine(engine), m_signalsMultiplier(new SignalsMultiplier(engine)),
      m_viewController(viewController)
{
    m_mainWindowDelegate = MainWindowDelegate::getInstance();
    // The partners have to be in place before the wiring starts, because connectEntry() asks
    // partner() for them right away. One assigned after the loops would be listed as missing and
    // its rows would stay unconnected. The jog-key manager may still be null here;
    // setJogKeyControllManager() makes up for that.
    m_jogKeyControllManager = providedJogKeyManager().data();
    // Qt calls the receivers of a signal in the order they were connected, so with direct
    // connections the router hears a pin, signal or parameter change before anything connected to
    // that same signal later.
    wireValueRouter();
    for (const UiValueEntry &entry : uivalueids::table()) {
        // Rows without an adapter signal are passed over: they can still be readable by id, since
        // checkedRow() does not ask for a signal.
        if (entry.adapterSignal && entry.side == UiValueSide::Input)
            connectEntry(entry);
    }
    for (const UiValueEntry &entry : uivalueids::table()) {
        if (entry.adapterSignal && entry.side == UiValueSide::Output)
            connectEntry(entry);
    }
}

// The multiplier is the one partner created here with new, so it is the one deleted here. The
// engine, the view controller, the window delegate and the jog-key manager belong to others.
EngineUiAdapter::~EngineUiAdapter()
{
    delete m_signalsMultiplier;
}

// Translates a partner named in the table into the object that stands for it at this moment. The
// parts of the engine are asked for on each call and not cached, so the answer can change from an
// object to null when the engine stops. Callers have to treat null as a normal result.
QObject *EngineUiAdapter::partner(UiPartner p) const
{
    switch (p) {
    case UiPartner::Engine:
        return m_engine;
    case UiPartner::DeviceDelegate:
        return m_engine ? m_engine->getDeviceDelegat() : nullptr;
    case UiPartner::Params:
        return m_engine ? m_engine->getParams() : nullptr;
    case UiPartner::ViewController:
        return m_viewController;
    case UiPartner::SignalsMultiplier:
        return m_signalsMultiplier;
    case UiPartner::JogKeyManager:
        return m_jogKeyControllManager;
    case UiPartner::MainWindowDelegate:
        return m_mainWindowDelegate;
    case UiPartner::IoSignalManager:
        return m_engine ? m_engine->getIoSignalManager() : nullptr;
    case UiPartner::ThcController:
        return thc();
    case UiPartner::ThcConfig:
        return thc() ? thc()->getThcConfig() : nullptr;
    case UiPartner::ThcAntidive:
        return thc() ? thc()->getAntiDiveController() : nullptr;
    case UiPartner::ThcTorchOnViewer:
        return thc() ? thc()->getTorchOnViewer() : nullptr;
    case UiPartner::ThcTorchVoltageController:
        return thc() ? thc()->getTorchVoltageController() : nullptr;
    // Handled by name and without a default label, so a compiler that checks switches over enums
    // can point out a partner added later that has no case yet.
    case UiPartner::None:
        break;
    }
    return nullptr;
}

// Single way to the torch-height parts for both wiring and reading. An adapter built on a stopped
// engine therefore lists the torch-height rows as having no partner, and the value reads fall back
// to their defaults.
THCController *EngineUiAdapter::thc() const
{
    // The torch-height parts belong to the device model, which the engine keeps until it is
    // deleted; once it has stopped they answer nothing more here.
    return m_engine && !m_engine->isStopped() ? m_engine->getThcController() : nullptr;
}

void EngineUiAdapter::setJogKeyControllManager(QObject *manager)
{
    // Takes effect once: with a manager already in place a second one is ignored, because
    // connecting the same rows again would deliver each change and command twice. Nothing is
    // emitted for the switch's present state; a widget gets that by reading input id 260.
    if (!manager || m_jogKeyControllManager)
        return;
    m_jogKeyControllManager = manager;
    // The dot closes the partner key, so a key that merely begins with the same letters does not
    // match. It is the same separator that connectEntry() writes between partner and member.
    const QString partnerName = uivalueids::partnerKey(UiPartner::JogKeyManager) + QLatin1Char('.');
    for (const UiValueEntry &entry : uivalueids::table()) {
        if (!entry.adapterSignal || entry.partner != UiPartner::JogKeyManager)
            continue;
        // Runs from the end because removeAt() moves the later entries down by one; counting
        // upwards would skip the entry after each removal. The reference to the name is not used
        // again once its entry is gone.
        for (int i = m_connectionsWithoutPartner.size() - 1; i >= 0; --i) {
            const QString &name = m_connectionsWithoutPartner.at(i);
            if (name.startsWith(QLatin1String(entry.adapterSignal)) && name.contains(partnerName))
                m_connectionsWithoutPartner.removeAt(i);
        }
        // Counted once, when it was first left out.
        --m_connectionCount;
        // Raises the count again, so the total stays what it was: 200 goes to 199 and back to 200.
        // This time partner() finds the manager, and the row ends up connected or, if the member
        // names do not fit, in the list of failed connections.
        connectEntry(entry);
    }
}

// Connects one table row. For an input row the partner's signal is connected to the adapter's
// signal, which passes the value on to the widgets; for an output row the adapter's signal,
// emitted by the screen, is connected to the partner's slot. A row that cannot be connected is
// recorded and logged, and the rest of the table is still wired.
void EngineUiAdapter::connectEntry(const UiValueEntry &entry)
{
    // Counts attempts, not successes. Each attempt ends connected, in m_connectionsWithoutPartner
    // or in m_failedConnections, so the connected ones are the count less the sizes of both lists.
    ++m_connectionCount;
    const bool relay = entry.side == UiValueSide::Input;
    // Reads as "signature <- partner.member" for an input row and with "->" for an output row. It
    // is more than log text: setJogKeyControllManager() finds waiting rows by the signature at the
    // start and the partner key within, so the two places have to change together.
    const QString name
            = QString::fromLatin1(entry.adapterSignal) + (relay ? QStringLiteral(" <- ") : QStringLiteral(" -> "))
              + uivalueids::partnerKey(entry.partner) + QLatin1Char('.') + QLatin1String(entry.partnerMember);
    QObject *other = partner(entry.partner);
    if (!other) {
        // Kept apart from the failed connections: here the object is absent, there it exists but
        // the signatures did not fit.
        m_connectionsWithoutPartner.append(name);
        // The keyboard layer hands its jog key switch over once the main window has installed it
        // (setJogKeyControllManager): that binding is only waiting, not missing.
        if (entry.partner == UiPartner::JogKeyManager)
            qCDebug(lcEngineUiAdapter) << "partner handed over later for" << name;
        else
            qCInfo(lcEngineUiAdapter) << "no partner for" << name;
        return;
    }
    // The codes SIGNAL() and SLOT() put in front of a signature.
    const QByteArray adapterSide = QByteArray("2") + entry.adapterSignal;
    // The adapter's end carries the signal code in both directions; the partner's end is a signal
    // for an input row and a slot for an output row.
    const QByteArray partnerSide = QByteArray(relay ? "2" : "1") + entry.partnerMember;
    // The members are given as strings because they come from the table. Nothing is checked when
    // compiling, so a misspelt name or an argument list that does not fit shows up only here, at
    // run time.
    const QMetaObject::Connection c
            = relay ? QObject::connect(other, partnerSide.constData(), this, adapterSide.constData())
                    : QObject::connect(this, adapterSide.constData(), other, partnerSide.constData());
    // QObject::connect() does not throw on a mismatch; the connection it returns converts to
    // false.
    if (!c) {
        m_failedConnections.append(name);
        qCWarning(lcEngineUiAdapter) << "connection failed:" << name;
    }
}

// Feeds the three kinds of change that carry their own address (IO pin, IO signal, numbered
// parameter) to one router object. They are not relayed through the adapter's own signals, so
// there is no signal getter for them among the input lookups below.
void EngineUiAdapter::wireValueRouter()
{
    // Accepts a getInstance() that returns a pointer as well as one that returns a reference. The
    // test has to be if constexpr: with a plain if both branches would have to compile, and one of
    // them does not fit the return type.
    auto toPointer = [](auto &&r) -> QObject * {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(r)>>)
            return r;
        else
            return &r;
    };
    m_valueChangedWithArgumentManager = toPointer(ValueChangedWithArgumentManager::getInstance());
    // Both strings already carry the leading code that SIGNAL() and SLOT() would add, "2" for the
    // signal and "1" for the slot.
    struct Wire
    {
        UiPartner from;
        const char *signal;
        const char *slot;
    };
    const Wire wires[] = {
            {UiPartner::IoSignalManager, "2ioPinValueChanged_SIG(IOPinDescVal)",
             "1ioPinValueChanged_SLOT(IOPinDescVal)"},
            {UiPartner::IoSignalManager, "2ioSignalValueChanged_SIG(IOSigDescVal)",
             "1ioSignalValueChanged_SLOT(IOSigDescVal)"},
            {UiPartner::Params, "2paramChanged_SIG(Param)", "1paramChanged_SLOT(Param)"},
    };
    for (const Wire &w : wires) {
        ++m_connectionCount;
        // Skips the code digit, so "2paramChanged_SIG(Param)" is reported as
        // "paramChanged_SIG(Param)".
        const QString name = QStringLiteral("value router <- ") + uivalueids::partnerKey(w.from) + QLatin1Char('.')
                             + QLatin1String(w.signal + 1);
        QObject *from = partner(w.from);
        // The null test comes first so that connect() is not called without a sender. Unlike in
        // connectEntry(), a missing partner counts as a failure here, because nothing connects the
        // router later.
        if (!from || !QObject::connect(from, w.signal, m_valueChangedWithArgumentManager, w.slot)) {
            m_failedConnections.append(name);
            qCWarning(lcEngineUiAdapter) << "connection failed:" << name;
        }
    }
}

// ---- lookups

EngineUiAdapter::StringSignal EngineUiAdapter::getStringSignal(int id)
{
    // An unknown id, or one of another type, gives a null member pointer, so a caller has to test
    // the result before connecting to it. This holds for the lookups that follow as well.
    return lookup(stringSignals(), UiValueSide::Input, id, UiValueType::String);
}

EngineUiAdapter::IntSignal EngineUiAdapter::getIntSignal(int id)
{
    return lookup(intSignals(), UiValueSide::Input, id, UiValueType::Int);
}

EngineUiAdapter::FloatSignal EngineUiAdapter::getFloatSignal(int id)
{
    return lookup(floatSignals(), UiValueSide::Input, id, UiValueType::Float);
}

EngineUiAdapter::DoubleSignal EngineUiAdapter::getDoubleSignal(int id)
{
    return lookup(doubleSignals(), UiValueSide::Input, id, UiValueType::Double);
}

EngineUiAdapter::BoolSignal EngineUiAdapter::getBoolSignal(int id)
{
    return lookup(boolSignals(), UiValueSide::Input, id, UiValueType::Bool);
}

// From here on the lookups mostly serve the output side. What they return is called a slot from
// the screen's point of view: the screen triggers it, and the adapter's signal behind it passes
// the call on to the partner's slot connected by connectEntry().
EngineUiAdapter::ScriptSlot EngineUiAdapter::getScriptSlot(int id)
{
    return lookup(scriptSlots(), UiValueSide::Output, id, UiValueType::GuiEventScript);
}

EngineUiAdapter::TriggerSlot EngineUiAdapter::getTriggerSlot(int id)
{
    return lookup(triggerSlots(), UiValueSide::Output, id, UiValueType::Void);
}

// Searches the same map as getIntSignal(); the side alone makes the difference. The float, bool
// and double pairs are built alike.
EngineUiAdapter::IntSignal EngineUiAdapter::getIntSlot(int id)
{
    return lookup(intSignals(), UiValueSide::Output, id, UiValueType::Int);
}

EngineUiAdapter::FloatSignal EngineUiAdapter::getFloatSlot(int id)
{
    return lookup(floatSignals(), UiValueSide::Output, id, UiValueType::Float);
}

EngineUiAdapter::BoolSignal EngineUiAdapter::getBoolSlot(int id)
{
    return lookup(boolSignals(), UiValueSide::Output, id, UiValueType::Bool);
}

EngineUiAdapter::DoubleSignal EngineUiAdapter::getDoubleSlot(int id)
{
    return lookup(doubleSignals(), UiValueSide::Output, id, UiValueType::Double);
}

// Setting a pin goes through this one signal whichever pin is meant. The pin travels inside the
// value, so the id selects the kind of command and not the pin.
EngineUiAdapter::IOPinSlot EngineUiAdapter::getIOPinSlot(int id)
{
    return lookup(ioPinSlots(), UiValueSide::Output, id, UiValueType::IOPinDescVal);
}

EngineUiAdapter::ParamSlot EngineUiAdapter::getParamSlot(int id)
{
    return lookup(paramSlots(), UiValueSide::Output, id, UiValueType::Param);
}

// ---- value reads. Each checks the id against the table before reading anything; a source
// that is gone (the engine stopped and hands out no parameter store, a partner the program
// does not have yet) answers the type's default.

const UiValueEntry *EngineUiAdapter::checkedRow(UiValueSide side, int id, UiValueType type) const
{
    // Differs from lookup() in two ways: the row must be marked as having a current value, though
    // it needs no adapter signal, and a mismatch throws instead of giving null. The check comes
    // before any source is touched, so a wrong id throws even when there is no engine, while a
    // right id then answers the default.
    const UiValueEntry *row = uivalueids::find(side, id);
    if (!row || row->type != type || !row->hasCurrentValue)
        unknownId();
    return row;
}

// The input readers share one parameter list, so they can be called alike whatever the type. The
// descriptors and the parameter number matter to the IO and parameter readers alone, and stay
// unnamed elsewhere.
QString EngineUiAdapter::getStringValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::String);
    switch (id) {
    case 10:
        return m_engine ? m_engine->getGCodeFilePath() : QString();
    case 60:
        return m_engine ? m_engine->getJogModeText() : QString();
    case 70:
        return m_engine ? m_engine->getScreenName() : QString();
    case 1370:
        return thc() ? thc()->getThcConfig()->getModeString() : QString();
    case 1460:
        return thc() ? thc()->getTorchOnViewer()->getModeString() : QString();
    }
    // Reached when the table accepts the id but the switch has no case for it. A new readable row
    // therefore needs a case here too, or reading it throws although the table knows it; the other
    // readers with a switch follow the same rule.
    unknownId();
}

int EngineUiAdapter::getIntValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::Int);
    // Fetched on each read and tested separately in the cases, since a stopped engine may hand out
    // no parameter store.
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    DeviceDelegat *facade = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    switch (id) {
    case 20:
        return m_engine ? m_engine->getFro() : 0;
    case 100:
        return facade ? facade->getSroValue() : 0;
    case 140:
        return params ? params->getToolNrOffset() : 0;
    case 160:
        return params ? params->getSpindleToolNr() : 0;
    case 170:
        return params ? params->getSelectedToolNr() : 0;
    case 930:
        return params ? params->getWorkOffsetIndex() : 0;
    }
    unknownId();
}

float EngineUiAdapter::getFloatValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::Float);
    switch (id) {
    case 50:
        return m_engine ? m_engine->getJogStep() : 0.0f;
    case 860:
        return m_engine ? m_engine->getJogSpeed() : 0.0f;
    }
    unknownId();
}

// Serves both getDoubleValue() and getDoubleOutputValue(), which have checked the id first.
// Per-axis families are resolved by range, single values by a switch, and the torch-height values
// by readThcDouble().
double EngineUiAdapter::readDouble(UiValueSide side, int id) const
{
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    DeviceDelegat *facade = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    // Used without a null test: the adapter creates the multiplier in its constructor and deletes
    // it only in its destructor.
    const SignalsMultiplier *m = m_signalsMultiplier;
    // The two sides have to stay apart because their ranges overlap. Id 1010 is the tool wear
    // offset of axis 0 as an input but the tool offset of axis 1 as an output, (1010 - 1000) / 10
    // = 1.
    if (side == UiValueSide::Input) {
        // Six axes in steps of ten: 270 is axis 0 and 320 is axis 5.
        if (id >= 270 && id <= 320)
            return m->getAxisRefPosition(axisOf(id, 270));
        if (id >= 330 && id <= 380)
            return m->getAxisRefVelocity(axisOf(id, 330));
        if (id >= 660 && id <= 710)
            return m->getAxisDispPosition(axisOf(id, 660));
        if (id >= 720 && id <= 770)
            return m->getAxisProgPosition(axisOf(id, 720));
        // Tool wear covers three axes, so this family ends at 1030 with axis 2. The numbers up to
        // 1070 belong to no family and fall through to the checks below.
        if (id >= 1010 && id <= 1030)
            return m->getToolWearOffset(axisOf(id, 1010));
        if (id >= 1070 && id <= 1120)
            return m->getToolOffset(axisOf(id, 1070));
        if (id >= 1140 && id <= 1190)
            return m->getWorkOffset(axisOf(id, 1140));
        switch (id) {
        case 30:
            return m_engine ? m_engine->getFeedrateOverride() : 0.0;
        case 90:
            return facade ? facade->getResultantVel() : 0.0;
        case 110: // the commanded speed after the override, for both the override and the
        case 120: // feedback id: the feedback's own value arrives with its first change
            return facade ? facade->getSpindleCommandedSpeed() : 0.0;
        case 130:
            return params ? params->getCurrentToolDiameter() : 0.0;
        case 200:
            return params ? params->getFeedrate() : 0.0;
        case 210:
            return params ? params->getSpindleSpeed() : 0.0;
        case 890:
            return params ? params->getCurrentToolDiameterWear() : 0.0;
        }
        // A coarse range that also spans ids of other types, such as 1430, which is read as a
        // bool. Those do not get this far, since checkedRow() has already asked for a double.
        if (id >= 1380 && id <= 1580)
            return readThcDouble(side, id);
        unknownId();
    }
    // An output id reads the present value of what the control would set, so an input field can
    // show it before the user edits it. The values come from the same getters as on the input
    // side.
    if (id >= 500 && id <= 550)
        return m->getAxisProgPosition(axisOf(id, 500));
    if (id >= 960 && id <= 980)
        return m->getToolWearOffset(axisOf(id, 960));
    // Three axes here against six on the input side: the offsets of all six are shown, but the
    // list of commands sets a tool offset for X, Y and Z only.
    if (id >= 1000 && id <= 1020)
        return m->getToolOffset(axisOf(id, 1000));
    if (id >= 1040 && id <= 1090)
        return m->getWorkOffset(axisOf(id, 1040));
    switch (id) {
    case 570:
        return params ? params->getSpindleSpeed() : 0.0;
    case 580:
        return params ? params->getFeedrate() : 0.0;
    case 610:
        return params ? params->getCurrentToolDiameter() : 0.0;
    case 790:
        return params ? params->getCurrentToolDiameterWear() : 0.0;
    }
    if (id >= 1220 && id <= 1360)
        return readThcDouble(side, id);
    unknownId();
}

double EngineUiAdapter::readThcDouble(UiValueSide side, int id) const
{
    const THCController *t = thc();
    // Covers a missing engine, a stopped one and one without a torch-height controller. Past this
    // point the controller's four parts are used without further tests, so it has to hold them for
    // as long as it is handed out.
    if (!t)
        return 0.0;
    const ThcConfig *config = t->getThcConfig();
    const AntiDiveController *antiDive = t->getAntiDiveController();
    const TorchOnViewer *torchOn = t->getTorchOnViewer();
    const TorchVoltageController *voltage = t->getTorchVoltageController();
    // The numbering of the two sides does not run in parallel. The on-voltage limits are 1480 and
    // 1490 as inputs but 1350 and 1360 as outputs, so an id cannot be converted by adding a
    // constant.
    if (side == UiValueSide::Input) {
        switch (id) {
        case 1380:
            return config->getVelocity();
        case 1390:
            return config->getPositionLimitNegative();
        case 1400:
            return config->getPositionLimitPositive();
        case 1410:
            return config->getVoltageDeadBand();
        case 1420:
            return config->getSmartParam();
        case 1440:
            return antiDive->getVelocity();
        case 1450:
            return antiDive->getDelay();
        case 1480:
            return torchOn->getOnVoltageMin();
        case 1490:
            return torchOn->getOnVoltageMax();
        case 1500:
            return voltage->getSetTorchVoltage();
        case 1510:
            return voltage->getVoltageDivisionFactor();
        case 1520:
            return voltage->getPotentiometerMinPositionTorchVoltage();
        case 1530:
            return voltage->getPotentiometerMaxPositionTorchVoltage();
        case 1540:
            return voltage->getCurrentTorchVoltage();
        // This value and the zero position after it, like the current torch voltage above, can be
        // read on the input side but have no counterpart among the output ids.
        case 1570:
            return t->getPositionDeviation();
        case 1580:
            return t->getZeroPosition();
        }
        unknownId();
    }
    switch (id) {
    case 1220:
        return config->getVelocity();
    case 1230:
        return config->getPositionLimitNegative();
    case 1240:
        return config->getPositionLimitPositive();
    case 1250:
        return config->getVoltageDeadBand();
    case 1260:
        return config->getSmartParam();
    case 1270:
        return antiDive->getVelocity();
    case 1280:
        return antiDive->getDelay();
    case 1310:
        return voltage->getSetTorchVoltage();
    case 1320:
        return voltage->getVoltageDivisionFactor();
    case 1330:
        return voltage->getPotentiometerMinPositionTorchVoltage();
    case 1340:
        return voltage->getPotentiometerMaxPositionTorchVoltage();
    case 1350:
        return torchOn->getOnVoltageMin();
    case 1360:
        return torchOn->getOnVoltageMax();
    }
    unknownId();
}

double EngineUiAdapter::getDoubleValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::Double);
    // The side has to be the one just checked; with the other one the same number would be
    // resolved in the wrong family.
    return readDouble(UiValueSide::Input, id);
}

// A missing source answers false, so false can also mean that nobody was there to ask. Some
// signals in boolSignals(), such as those for pause, flood and mist, have no case here and can be
// followed through their changes but not read.
bool EngineUiAdapter::getBoolValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::Bool);
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    DeviceDelegat *facade = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    const THCController *t = thc();
    switch (id) {
    case 80:
        return facade && facade->getDisableAllSoftLimits();
    case 180:
        return params && params->isDispPosRef();
    case 190:
        return params && params->isDispPosProg();
    case 260:
        // The manager is known here as a plain QObject, so its state is read through the property
        // system by name. An object without a property "on" gives an invalid variant, which
        // converts to false.
        return m_jogKeyControllManager && m_jogKeyControllManager->property("on").toBool();
    case 450:
        return m_engine && m_engine->getTester() && m_engine->getTester()->isCalcTime();
    case 1350:
        return t && t->isThcStateOn();
    case 1360:
        return t && t->isThcWorking();
    case 1430:
        return t && t->getAntiDiveController()->isBlocking();
    case 1470:
        return t && t->getTorchOnViewer()->isTorchOn();
    case 1590:
        return t && t->getTorchVoltageController()->isTorchVoltageThresholdPotentiometerOn();
    case 1600:
        return t && t->getThcConfig()->getReverseDirection();
    case 1610:
        return t && t->isCurrentMovementDirectionPositive();
    }
    unknownId();
}

IOSigDescVal EngineUiAdapter::getIOSigDescValue(int id, IOSignalDescriptor sigDesc, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::IOSigDescVal);
    IoSignalManager *io = m_engine ? m_engine->getIoSignalManager() : nullptr;
    // The result carries the descriptor that was asked for even without an IO manager; just the
    // value in it is then a default one.
    return IOSigDescVal(sigDesc, io ? io->getIOSignalValue(sigDesc) : IOPinVal());
}

IOPinDescVal EngineUiAdapter::getIOPinDescValue(int id, IOSignalDescriptor, IOPinDescriptor pinDesc, int) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::IOPinDescVal);
    IoSignalManager *io = m_engine ? m_engine->getIoSignalManager() : nullptr;
    return IOPinDescVal(pinDesc, io ? io->getIOPinValue(pinDesc) : IOPinVal());
}

Param EngineUiAdapter::getParamValue(int id, IOSignalDescriptor, IOPinDescriptor, int paramNr) const
{
    checkedRow(UiValueSide::Input, id, UiValueType::Param);
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    // The id says merely that a parameter is wanted, paramNr says which one. It is passed on
    // without a range check here, so what an unknown number gives is up to the store.
    return params ? params->getParam(paramNr) : Param();
}

// Reads the same sources as getIntValue() under the numbers of the output side: the feed override
// is 110 here and 20 there, the selected tool 640 here and 170 there.
int EngineUiAdapter::getIntOutputValue(int id, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Output, id, UiValueType::Int);
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    DeviceDelegat *facade = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    switch (id) {
    case 110:
        return m_engine ? m_engine->getFro() : 0;
    case 590:
        return params ? params->getSpindleToolNr() : 0;
    case 600:
        return params ? params->getToolNrOffset() : 0;
    case 630:
        return facade ? facade->getSroValue() : 0;
    case 640:
        return params ? params->getSelectedToolNr() : 0;
    case 750:
        return params ? params->getWorkOffsetIndex() : 0;
    }
    unknownId();
}

// The jog step and jog speed of input ids 50 and 860, under their output ids. Output id 160 has
// nothing to do with input id 160, which is the spindle's tool number.
float EngineUiAdapter::getFloatOutputValue(int id, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Output, id, UiValueType::Float);
    switch (id) {
    case 160:
        return m_engine ? m_engine->getJogStep() : 0.0f;
    case 680:
        return m_engine ? m_engine->getJogSpeed() : 0.0f;
    }
    unknownId();
}

double EngineUiAdapter::getDoubleOutputValue(int id, IOPinDescriptor, int) const
{
    checkedRow(UiValueSide::Output, id, UiValueType::Double);
    return readDouble(UiValueSide::Output, id);
}

IOPinDescVal EngineUiAdapter::getIOPinOutputValue(int id, IOPinDescriptor pinDesc, int) const
{
    checkedRow(UiValueSide::Output, id, UiValueType::IOPinDescVal);
    IoSignalManager *io = m_engine ? m_engine->getIoSignalManager() : nullptr;
    // The same read as in getIOPinDescValue(): the pin's value as the IO manager has it now, which
    // need not be the one last sent from the screen.
    return IOPinDescVal(pinDesc, io ? io->getIOPinValue(pinDesc) : IOPinVal());
}

Param EngineUiAdapter::getParamOutputValue(int id, IOPinDescriptor, int paramNr) const
{
    // Checks the output row, then reads the store as getParamValue() does, so a control that edits
    // a parameter starts from its stored value.
    checkedRow(UiValueSide::Output, id, UiValueType::Param);
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    return params ? params->getParam(paramNr) : Param();
}
