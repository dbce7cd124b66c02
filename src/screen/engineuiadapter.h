#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "params/param.h"
#include "screen/uivalueids.h"
#include "scripting/guipythonactions.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Engine;
class SignalsMultiplier;
class THCController;
class ViewController;

// The one program-wide object through which screen widgets reach machine values and machine
// actions by UiValueId, without knowing which object owns a value or performs an action.
//
// Its meta-object is 204 signals and nothing else. The first 102 relay a partner's signal (the
// partner's signal is connected to the adapter's signal of the same name after the partner's
// key: engine_froSpeedChanged_SIG relays Engine::froSpeedChanged_SIG); the other 102 are
// requests (the adapter's signal is connected to the partner's slot: a widget that emits
// engine_startTrajFromGUI_SLOT calls Engine::startTrajFromGUI_SLOT). Every connection is made
// once, at construction, by signature text, in the order of the id table (uivalueids.h), and
// never undone. The lookups hand out these signals by id; the value reads answer what a
// binding shows before its first change arrives.
//
// Lives in the GUI thread; engine-side partners reach it queued, GUI-side ones directly.
class EngineUiAdapter : public QObject
{
    Q_OBJECT
public:
    using StringSignal = void (EngineUiAdapter::*)(QString);
    using IntSignal = void (EngineUiAdapter::*)(int);
    using FloatSignal = void (EngineUiAdapter::*)(float);
    using DoubleSignal = void (EngineUiAdapter::*)(double);
    using BoolSignal = void (EngineUiAdapter::*)(bool);
    using TriggerSlot = void (EngineUiAdapter::*)();
    using ScriptSlot = void (EngineUiAdapter::*)(GuiEventScript);
    using IOPinSlot = void (EngineUiAdapter::*)(IOPinDescVal);
    using ParamSlot = void (EngineUiAdapter::*)(Param);

    // The one adapter, built on first use with the program's engine and view controller.
    static EngineUiAdapter *getInstance();

    // An adapter over the given engine and view controller (getInstance passes the program's;
    // tests pass an engine of their own). Makes every connection.
    EngineUiAdapter(Engine *engine, ViewController *viewController);
    ~EngineUiAdapter() override;

    SignalsMultiplier *signalsMultiplier() const { return m_signalsMultiplier; }

    // Connections by name ("<adapter signal> <- <partner member>" or "-> <partner member>"):
    // the ones that failed although the partner exists (each also logged), and the ones left
    // out because the program has no such partner object yet.
    QStringList failedConnections() const { return m_failedConnections; }
    QStringList connectionsWithoutPartner() const { return m_connectionsWithoutPartner; }
    // The keyboard layer's jog-key switch ("Key Control") lives in the layer above, which hands
    // it over program-wide when the main window installs the layer. Every adapter made after
    // that connects it at construction like any other partner; the program's adapter, if it was
    // made before, joins it at once (an adapter made earlier lists its rows without partner).
    static void provideJogKeyControllManager(QObject *manager);
    // Joins a jog-key switch to this adapter when it has none yet; the rows are connected then.
    void setJogKeyControllManager(QObject *manager);
    int connectionCount() const { return m_connectionCount; }

    // Current value of an input binding; the companions are read only by 520 ("sigDesc"),
    // 530 ("pinDesc") and 1340 ("paramNr"). An id of another type, or without a read, throws
    // std::invalid_argument("Unknown id") before anything is read. A source that is gone (the
    // engine stopped, a partner not there) answers the type's default. An axis position while
    // the engine's controller is not connected answers the last one a controller gave, or NaN
    // when none did (SignalsMultiplier).
    QString getStringValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                           IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    int getIntValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                    IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    float getFloatValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                        IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    double getDoubleValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                          IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    bool getBoolValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                      IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    IOSigDescVal getIOSigDescValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                                   IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    IOPinDescVal getIOPinDescValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                                   IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    Param getParamValue(int id, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                        IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;

    // Value in force behind an output binding (the same rules).
    int getIntOutputValue(int id, IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    float getFloatOutputValue(int id, IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    double getDoubleOutputValue(int id, IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    IOPinDescVal getIOPinOutputValue(int id, IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;
    Param getParamOutputValue(int id, IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1) const;

    // The relay an input id changes by, or null (also for 520, 530 and 1340, which change
    // through the value router).
    static StringSignal getStringSignal(int id);
    static IntSignal getIntSignal(int id);
    static FloatSignal getFloatSignal(int id);
    static DoubleSignal getDoubleSignal(int id);
    static BoolSignal getBoolSignal(int id);

    // The request an output id invokes, or null.
    static ScriptSlot getScriptSlot(int id);
    static TriggerSlot getTriggerSlot(int id);
    static IntSignal getIntSlot(int id);
    static FloatSignal getFloatSlot(int id);
    static BoolSignal getBoolSlot(int id);
    static DoubleSignal getDoubleSlot(int id);
    static IOPinSlot getIOPinSlot(int id);
    static ParamSlot getParamSlot(int id);

Q_SIGNALS:
    // Relays: each re-emits the partner signal of the same name after the key.
    void engine_setLastGCodePath_SIG(QString value);
    void engine_froSpeedChanged_SIG(int value);
    void engine_feedrateOverrideChanged_SIG(double value);
    void engine_jogStepChanged_SIG(float value);
    void engine_jogModeChanged_SIG(QString value);
    void engine_screenChanged_SIG(QString value);
    void deviceDelegate_disableAllSoftLimitsChanged_SIG(bool value);
    void deviceDelegate_resultantVelChanged_SIG(double value);
    void deviceDelegate_sroValueChanged_SIG(int value);
    void deviceDelegate_spindleOverrideSpeedChanged_SIG(double value);
    void deviceDelegate_spindleFdbSpeedChanged_SIG(double value);
    void params_currentToolDiameterChanged_SIG(double value);
    void params_toolNrOffsetChanged_SIG(int value);
    void params_spindleToolNrChanged_SIG(int value);
    void params_selectedToolNrChanged_SIG(int value);
    void params_dispPosTypeChangedToRef_SIG(bool value);
    void params_dispPosTypeChangedToProg_SIG(bool value);
    void params_feedrateChanged_SIG(double value);
    void params_spindleSpeedChanged_SIG(double value);
    void viewController_actualGCodeLineChanged_SIG(int value);
    void viewController_pathTimeCalcChanged_SIG(QString value);
    void viewController_pathTimeRemainChanged_SIG(QString value);
    void jogKeyControllManager_onChanged_SIG(bool value);
    void signalsMultiplier_deviceDelegate_nr_X_axisRefPositionChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_Y_axisRefPositionChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_Z_axisRefPositionChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_A_axisRefPositionChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_B_axisRefPositionChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_C_axisRefPositionChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_X_axisRefVelocityChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_Y_axisRefVelocityChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_Z_axisRefVelocityChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_A_axisRefVelocityChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_B_axisRefVelocityChanged_SIG(double value);
    void signalsMultiplier_deviceDelegate_nr_C_axisRefVelocityChanged_SIG(double value);
    void engine_calcTimeChanged_SIG(bool value);
    void ioSignalManager_ioSignalValueChanged_SIG(IOSigDescVal value);
    void ioSignalManager_ioPinValueChanged_SIG(IOPinDescVal value);
    void signalsMultiplier_params_nr_X_axisDispPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_Y_axisDispPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_Z_axisDispPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_A_axisDispPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_B_axisDispPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_C_axisDispPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_X_axisProgPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_Y_axisProgPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_Z_axisProgPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_A_axisProgPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_B_axisProgPositionChangedToGui_SIG(double value);
    void signalsMultiplier_params_nr_C_axisProgPositionChangedToGui_SIG(double value);
    void engine_pauseStateChanged_SIG(bool value);
    void engine_cwPercChanged_SIG(float value);
    void engine_ccwPercChanged_SIG(float value);
    void deviceDelegate_floodStateChanged_SIG(bool value);
    void deviceDelegate_mistStateChanged_SIG(bool value);
    void mainwindowDelegate_mainwindow_ctrlStateEnable_SIG(bool value);
    void engine_jogSpeedChanged_SIG(float value);
    void params_currentToolDiameterWearChanged_SIG(double value);
    void params_workNrOffsetChanged_SIG(int value);
    void signalsMultiplier_params_nr_X_toolWearOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_Y_toolWearOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_Z_toolWearOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_X_toolOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_Y_toolOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_Z_toolOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_A_toolOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_B_toolOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_C_toolOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_X_workOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_Y_workOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_Z_workOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_A_workOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_B_workOffsetChanged_SIG(double value);
    void signalsMultiplier_params_nr_C_workOffsetChanged_SIG(double value);
    void engine_trajectoryIsRunningChanged_SIG(bool value);
    void params_paramChanged_SIG(Param value);
    void thcController_thcStateIsOnChanged_SIG(bool value);
    void thcController_enableChanged_SIG(bool value);
    void thcConfig_thcModeStringChanged_SIG(QString value);
    void thcConfig_velocityChanged_SIG(double value);
    void thcConfig_positionLimitNegativeChanged_SIG(double value);
    void thcConfig_positionLimitPositiveChanged_SIG(double value);
    void thcConfig_voltageDeadBandChanged_SIG(double value);
    void thcConfig_smartParamChanged_SIG(double value);
    void thcAntidive_isBlockingChanged_SIG(bool value);
    void thcAntidive_velocityChanged_SIG(double value);
    void thcAntidive_delayChanged_SIG(double value);
    void thcTorchOnViewer_modeStringChanged_SIG(QString value);
    void thcTorchOnViewer_torchIsOnChanged_SIG(bool value);
    void thcTorchOnViewer_onVoltageMinChanged_SIG(double value);
    void thcTorchOnViewer_onVoltageMaxChanged_SIG(double value);
    void thcTorchVoltageController_setTorchVoltageChanged_SIG(double value);
    void thcTorchVoltageController_voltageDivisionFactorChanged_SIG(double value);
    void thcTorchVoltageController_potentiometerMinPositionTorchVoltageChanged_SIG(double value);
    void thcTorchVoltageController_potentiometerMaxPositionTorchVoltageChanged_SIG(double value);
    void thcTorchVoltageController_currentTorchVoltageChanged_SIG(double value);
    void thcController_positionDeviationChanged_SIG(double value);
    void thcController_zeroPositionChanged_SIG(double value);
    void thcTorchVoltageController_torchVoltageThresholdPotentiometerOnChanged_SIG(bool value);
    void thcConfig_reverseDirectionChanged_SIG(bool value);
    void thcController_currentMovementDirectionIsPositive_SIG(bool value);
    void thcController_currentMovementDirectionIsNegative_SIG(bool value);

    // Requests: each is connected to the partner slot of the same name after the key.
    void engine_runGuiPythonAction_SLOT(GuiEventScript value);
    void engine_startTrajFromGUI_SLOT();
    void engine_stopTrajFromGUI_SLOT();
    void engine_togglePause_SLOT();
    void engine_rewindTrajectory_SLOT();
    void engine_spindleCwToggle_SLOT();
    void engine_spindleCcwToggle_SLOT();
    void engine_floodToggle_SLOT();
    void engine_mistToggle_SLOT();
    void engine_toggleEstopState_SLOT();
    void engine_setFroSpeed_SLOT(int value);
    void engine_makeGraphTest_SLOT();
    void engine_changeJogMode_SLOT();
    void engine_setJogStep_SLOT(float value);
    void deviceDelegate_disableAllSoftLimits_SLOT(bool value);
    void params_setDispPosToRef_SLOT(bool value);
    void params_setDispPosToProg_SLOT(bool value);
    void mainwindowDelegate_mainwindow_onActionQuitTriggered_SLOT();
    void mainwindowDelegate_mainwindow_showSettingsWindow_SLOT();
    void mainwindowDelegate_mainwindow_onProbeClicked_SLOT();
    void mainwindowDelegate_mainwindow_executeHomingOnAllAxes_SLOT();
    void mainwindowDelegate_mainwindow_showToolTableWindow_SLOT();
    void jogKeyControllManager_setOn_SLOT(bool value);
    void signalsMultiplier_engine_ev_X_plus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_X_plus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_X_minus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_X_minus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Y_plus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Y_plus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Y_minus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Y_minus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Z_plus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Z_plus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Z_minus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_Z_minus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_A_plus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_A_plus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_A_minus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_A_minus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_B_plus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_B_plus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_B_minus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_B_minus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_C_plus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_C_plus_release_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_C_minus_press_jogEvent_SLOT();
    void signalsMultiplier_engine_ev_C_minus_release_jogEvent_SLOT();
    void signalsMultiplier_params_nr_X_setProgPositionFromGui_SLOT(double value);
    void signalsMultiplier_params_nr_Y_setProgPositionFromGui_SLOT(double value);
    void signalsMultiplier_params_nr_Z_setProgPositionFromGui_SLOT(double value);
    void signalsMultiplier_params_nr_A_setProgPositionFromGui_SLOT(double value);
    void signalsMultiplier_params_nr_B_setProgPositionFromGui_SLOT(double value);
    void signalsMultiplier_params_nr_C_setProgPositionFromGui_SLOT(double value);
    void engine_setCalcTime_SLOT(bool value);
    void params_setSpindleSpeed(double value);
    void params_setFeedrate(double value);
    void params_setSpindleToolNr(int value);
    void params_setToolNrOffset(int value);
    void params_setCurrentToolDiameter(double value);
    void deviceDelegate_setSroValue_SLOT(int value);
    void params_setSelectedToolNr_SLOT(int value);
    void ioSignalManager_setIOPinValue_SLOT(IOPinDescVal value);
    void engine_editGCode_SLOT();
    void engine_setJogSpeed_SLOT(float value);
    void mainwindowDelegate_mainwindow_executeHomingOnAxisX_SLOT();
    void mainwindowDelegate_mainwindow_executeHomingOnAxisY_SLOT();
    void mainwindowDelegate_mainwindow_executeHomingOnAxisZ_SLOT();
    void mainwindowDelegate_mainwindow_executeHomingOnAxisA_SLOT();
    void mainwindowDelegate_mainwindow_executeHomingOnAxisB_SLOT();
    void mainwindowDelegate_mainwindow_executeHomingOnAxisC_SLOT();
    void params_setWorkNrOffset(int value);
    void params_setCurrentToolDiameterWear(double value);
    void signalsMultiplier_params_nr_X_setCurrentToolWearOffset(double value);
    void signalsMultiplier_params_nr_Y_setCurrentToolWearOffset(double value);
    void signalsMultiplier_params_nr_Z_setCurrentToolWearOffset(double value);
    void signalsMultiplier_params_nr_X_setCurrentToolOffset(double value);
    void signalsMultiplier_params_nr_Y_setCurrentToolOffset(double value);
    void signalsMultiplier_params_nr_Z_setCurrentToolOffset(double value);
    void signalsMultiplier_params_nr_X_setCurrentWorkOffset(double value);
    void signalsMultiplier_params_nr_Y_setCurrentWorkOffset(double value);
    void signalsMultiplier_params_nr_Z_setCurrentWorkOffset(double value);
    void signalsMultiplier_params_nr_A_setCurrentWorkOffset(double value);
    void signalsMultiplier_params_nr_B_setCurrentWorkOffset(double value);
    void signalsMultiplier_params_nr_C_setCurrentWorkOffset(double value);
    void engine_makeTestRealView_SLOT();
    void params_setParam(Param value);
    void thcConfig_setVelocity(double value);
    void thcConfig_setPositionLimitNegative(double value);
    void thcConfig_setPositionLimitPositive(double value);
    void thcConfig_setVoltageDeadBand(double value);
    void thcConfig_setSmartParam(double value);
    void thcAntidive_setVelocity(double value);
    void thcAntidive_setDelay(double value);
    void thcTorchVoltageController_setSetTorchVoltage(double value);
    void thcTorchVoltageController_setVoltageDivisionFactor(double value);
    void thcTorchVoltageController_setPotentiometerMinPositionTorchVoltage(double value);
    void thcTorchVoltageController_setPotentiometerMaxPositionTorchVoltage(double value);
    void thcTorchOnViewer_setOnVoltageMin(double value);
    void thcTorchOnViewer_setOnVoltageMax(double value);
    void thcConfig_setReverseDirection(bool value);
    void engine_setThcStateOffRequest();
    void engine_setThcStateOnRequest();

private:
    QObject *partner(UiPartner p) const;
    void connectEntry(const UiValueEntry &entry);
    void wireValueRouter();
    // The value read behind an id, checked against the table first (throws "Unknown id").
    const UiValueEntry *checkedRow(UiValueSide side, int id, UiValueType type) const;
    double readDouble(UiValueSide side, int id) const;
    double readThcDouble(UiValueSide side, int id) const;
    // The engine's torch-height controller, which holds the other four torch-height partners;
    // null once the engine has stopped.
    THCController *thc() const;

    Engine *m_engine;
    SignalsMultiplier *m_signalsMultiplier;
    QObject *m_mainWindowDelegate = nullptr;
    QObject *m_jogKeyControllManager = nullptr;
    ViewController *m_viewController;
    QObject *m_valueChangedWithArgumentManager = nullptr;
    QStringList m_failedConnections;
    QStringList m_connectionsWithoutPartner;
    int m_connectionCount = 0;
};
