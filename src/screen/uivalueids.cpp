/*
 * Holds the catalogue of machine values and actions that screen widgets can be bound to, and
 * answers questions about it by side and number. One constant table is the source: find looks a
 * row up through a hash built on first use, the ids functions filter and sort the numbers, and
 * table hands out a full copy. The name functions turn the enumerators into the text that the
 * table's signal and slot strings are made of. The uses functions tell which bindings need more
 * than a number. Rows with id 0 are listed by table only. Nothing here changes after it has been
 * built.
 */
#include "screen/uivalueids.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace uivalueids {

namespace {

using S = UiValueSide;
using ValueType = UiValueType;
using Partner = UiPartner;
// Short names that keep a table row on one line. Input rows describe values that come to a widget
// and name a partner's signal, apart from the three rows with Partner::None, which name no signal.
constexpr S In = S::Input;
// Output rows describe what a widget can trigger or set, and they name a method of the partner.
// The two sides are numbered separately: 10 is the G-code file path as an input and the script
// action as an output, so a number means nothing without its side.
constexpr S Out = S::Output;

// The rows in the adapter's declaration order. The tool wear offsets 1010-1030 have a current
// value (read from the signals multiplier) so that a bound widget shows the offset from the
// start, not its design-time text.
// clang-format off
const UiValueEntry kTable[] = {
    {In, 10, ValueType::String, true, "GCode file path", Partner::Engine, "setLastGCodePath_SIG(QString)", "engine_setLastGCodePath_SIG(QString)"},
    {In, 20, ValueType::Int, true, "Fro", Partner::Engine, "froSpeedChanged_SIG(int)", "engine_froSpeedChanged_SIG(int)"},
    {In, 30, ValueType::Double, true, "Feedrate override", Partner::Engine, "feedrateOverrideChanged_SIG(double)", "engine_feedrateOverrideChanged_SIG(double)"},
    {In, 50, ValueType::Float, true, "Jog step", Partner::Engine, "jogStepChanged_SIG(float)", "engine_jogStepChanged_SIG(float)"},
    {In, 60, ValueType::String, true, "Jog mode", Partner::Engine, "jogModeChanged_SIG(QString)", "engine_jogModeChanged_SIG(QString)"},
    {In, 70, ValueType::String, true, "Screen name", Partner::Engine, "screenChanged_SIG(QString)", "engine_screenChanged_SIG(QString)"},
    {In, 80, ValueType::Bool, true, "Global soft limit disabled", Partner::DeviceDelegate, "disableAllSoftLimitsChanged_SIG(bool)", "deviceDelegate_disableAllSoftLimitsChanged_SIG(bool)"},
    {In, 90, ValueType::Double, true, "Current velocity", Partner::DeviceDelegate, "resultantVelChanged_SIG(double)", "deviceDelegate_resultantVelChanged_SIG(double)"},
    {In, 100, ValueType::Int, true, "Sro", Partner::DeviceDelegate, "sroValueChanged_SIG(int)", "deviceDelegate_sroValueChanged_SIG(int)"},
    {In, 110, ValueType::Double, true, "Override spindle speed", Partner::DeviceDelegate, "spindleOverrideSpeedChanged_SIG(double)", "deviceDelegate_spindleOverrideSpeedChanged_SIG(double)"},
    {In, 120, ValueType::Double, true, "Current spindle speed", Partner::DeviceDelegate, "spindleFdbSpeedChanged_SIG(double)", "deviceDelegate_spindleFdbSpeedChanged_SIG(double)"},
    {In, 130, ValueType::Double, true, "Tool diameter", Partner::Params, "currentToolDiameterChanged_SIG(double)", "params_currentToolDiameterChanged_SIG(double)"},
    {In, 140, ValueType::Int, true, "Tool offset number", Partner::Params, "toolNrOffsetChanged_SIG(int)", "params_toolNrOffsetChanged_SIG(int)"},
    {In, 160, ValueType::Int, true, "Spindle tool number", Partner::Params, "spindleToolNrChanged_SIG(int)", "params_spindleToolNrChanged_SIG(int)"},
    {In, 170, ValueType::Int, true, "Selected tool number", Partner::Params, "selectedToolNrChanged_SIG(int)", "params_selectedToolNrChanged_SIG(int)"},
    {In, 180, ValueType::Bool, true, "Ref position displayed", Partner::Params, "dispPosTypeChangedToRef_SIG(bool)", "params_dispPosTypeChangedToRef_SIG(bool)"},
    {In, 190, ValueType::Bool, true, "Prog position displayed", Partner::Params, "dispPosTypeChangedToProg_SIG(bool)", "params_dispPosTypeChangedToProg_SIG(bool)"},
    {In, 200, ValueType::Double, true, "Feedrate", Partner::Params, "feedrateChanged_SIG(double)", "params_feedrateChanged_SIG(double)"},
    {In, 210, ValueType::Double, true, "Spindle speed", Partner::Params, "spindleSpeedChanged_SIG(double)", "params_spindleSpeedChanged_SIG(double)"},
    {In, 230, ValueType::Int, false, "Gcode line number", Partner::ViewController, "actualGCodeLineChanged_SIG(int)", "viewController_actualGCodeLineChanged_SIG(int)"},
    {In, 240, ValueType::String, false, "Calculated path time", Partner::ViewController, "pathTimeCalcChanged_SIG(QString)", "viewController_pathTimeCalcChanged_SIG(QString)"},
    {In, 250, ValueType::String, false, "Remain path time", Partner::ViewController, "pathTimeRemainChanged_SIG(QString)", "viewController_pathTimeRemainChanged_SIG(QString)"},
    {In, 260, ValueType::Bool, true, "Key Control", Partner::JogKeyManager, "onChanged_SIG(bool)", "jogKeyControllManager_onChanged_SIG(bool)"},
    {In, 270, ValueType::Double, true, "Axis X abs position", Partner::SignalsMultiplier, "deviceDelegate_nr_X_axisRefPositionChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_X_axisRefPositionChanged_SIG(double)"},
    {In, 280, ValueType::Double, true, "Axis Y abs position", Partner::SignalsMultiplier, "deviceDelegate_nr_Y_axisRefPositionChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_Y_axisRefPositionChanged_SIG(double)"},
    {In, 290, ValueType::Double, true, "Axis Z abs position", Partner::SignalsMultiplier, "deviceDelegate_nr_Z_axisRefPositionChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_Z_axisRefPositionChanged_SIG(double)"},
    {In, 300, ValueType::Double, true, "Axis A abs position", Partner::SignalsMultiplier, "deviceDelegate_nr_A_axisRefPositionChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_A_axisRefPositionChanged_SIG(double)"},
    {In, 310, ValueType::Double, true, "Axis B abs position", Partner::SignalsMultiplier, "deviceDelegate_nr_B_axisRefPositionChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_B_axisRefPositionChanged_SIG(double)"},
    {In, 320, ValueType::Double, true, "Axis C abs position", Partner::SignalsMultiplier, "deviceDelegate_nr_C_axisRefPositionChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_C_axisRefPositionChanged_SIG(double)"},
    {In, 330, ValueType::Double, true, "Axis X velocity", Partner::SignalsMultiplier, "deviceDelegate_nr_X_axisRefVelocityChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_X_axisRefVelocityChanged_SIG(double)"},
    {In, 340, ValueType::Double, true, "Axis Y velocity", Partner::SignalsMultiplier, "deviceDelegate_nr_Y_axisRefVelocityChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_Y_axisRefVelocityChanged_SIG(double)"},
    {In, 350, ValueType::Double, true, "Axis Z velocity", Partner::SignalsMultiplier, "deviceDelegate_nr_Z_axisRefVelocityChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_Z_axisRefVelocityChanged_SIG(double)"},
    {In, 360, ValueType::Double, true, "Axis A velocity", Partner::SignalsMultiplier, "deviceDelegate_nr_A_axisRefVelocityChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_A_axisRefVelocityChanged_SIG(double)"},
    {In, 370, ValueType::Double, true, "Axis B velocity", Partner::SignalsMultiplier, "deviceDelegate_nr_B_axisRefVelocityChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_B_axisRefVelocityChanged_SIG(double)"},
    {In, 380, ValueType::Double, true, "Axis C velocity", Partner::SignalsMultiplier, "deviceDelegate_nr_C_axisRefVelocityChanged_SIG(double)", "signalsMultiplier_deviceDelegate_nr_C_axisRefVelocityChanged_SIG(double)"},
    {In, 450, ValueType::Bool, true, "Calculate path time", Partner::Engine, "calcTimeChanged_SIG(bool)", "engine_calcTimeChanged_SIG(bool)"},
    {In, 0, ValueType::IOSigDescVal, false, nullptr, Partner::IoSignalManager, "ioSignalValueChanged_SIG(IOSigDescVal)", "ioSignalManager_ioSignalValueChanged_SIG(IOSigDescVal)"},
    {In, 0, ValueType::IOPinDescVal, false, nullptr, Partner::IoSignalManager, "ioPinValueChanged_SIG(IOPinDescVal)", "ioSignalManager_ioPinValueChanged_SIG(IOPinDescVal)"},
    {In, 520, ValueType::IOSigDescVal, true, "Signal value", Partner::None, nullptr, nullptr},
    {In, 530, ValueType::IOPinDescVal, true, "IO pin value", Partner::None, nullptr, nullptr},
    {In, 660, ValueType::Double, true, "Axis X display position", Partner::SignalsMultiplier, "params_nr_X_axisDispPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_X_axisDispPositionChangedToGui_SIG(double)"},
    {In, 670, ValueType::Double, true, "Axis Y display position", Partner::SignalsMultiplier, "params_nr_Y_axisDispPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_Y_axisDispPositionChangedToGui_SIG(double)"},
    {In, 680, ValueType::Double, true, "Axis Z display position", Partner::SignalsMultiplier, "params_nr_Z_axisDispPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_Z_axisDispPositionChangedToGui_SIG(double)"},
    {In, 690, ValueType::Double, true, "Axis A display position", Partner::SignalsMultiplier, "params_nr_A_axisDispPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_A_axisDispPositionChangedToGui_SIG(double)"},
    {In, 700, ValueType::Double, true, "Axis B display position", Partner::SignalsMultiplier, "params_nr_B_axisDispPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_B_axisDispPositionChangedToGui_SIG(double)"},
    {In, 710, ValueType::Double, true, "Axis C display position", Partner::SignalsMultiplier, "params_nr_C_axisDispPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_C_axisDispPositionChangedToGui_SIG(double)"},
    {In, 720, ValueType::Double, true, "Axis X prog position", Partner::SignalsMultiplier, "params_nr_X_axisProgPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_X_axisProgPositionChangedToGui_SIG(double)"},
    {In, 730, ValueType::Double, true, "Axis Y prog position", Partner::SignalsMultiplier, "params_nr_Y_axisProgPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_Y_axisProgPositionChangedToGui_SIG(double)"},
    {In, 740, ValueType::Double, true, "Axis Z prog position", Partner::SignalsMultiplier, "params_nr_Z_axisProgPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_Z_axisProgPositionChangedToGui_SIG(double)"},
    {In, 750, ValueType::Double, true, "Axis A prog position", Partner::SignalsMultiplier, "params_nr_A_axisProgPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_A_axisProgPositionChangedToGui_SIG(double)"},
    {In, 760, ValueType::Double, true, "Axis B prog position", Partner::SignalsMultiplier, "params_nr_B_axisProgPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_B_axisProgPositionChangedToGui_SIG(double)"},
    {In, 770, ValueType::Double, true, "Axis C prog position", Partner::SignalsMultiplier, "params_nr_C_axisProgPositionChangedToGui_SIG(double)", "signalsMultiplier_params_nr_C_axisProgPositionChangedToGui_SIG(double)"},
    {In, 780, ValueType::Bool, false, "Pause", Partner::Engine, "pauseStateChanged_SIG(bool)", "engine_pauseStateChanged_SIG(bool)"},
    {In, 810, ValueType::Float, false, "spindle CW percent", Partner::Engine, "cwPercChanged_SIG(float)", "engine_cwPercChanged_SIG(float)"},
    {In, 820, ValueType::Float, false, "spindle CCW percent", Partner::Engine, "ccwPercChanged_SIG(float)", "engine_ccwPercChanged_SIG(float)"},
    {In, 830, ValueType::Bool, false, "Flood on", Partner::DeviceDelegate, "floodStateChanged_SIG(bool)", "deviceDelegate_floodStateChanged_SIG(bool)"},
    {In, 840, ValueType::Bool, false, "Mist on", Partner::DeviceDelegate, "mistStateChanged_SIG(bool)", "deviceDelegate_mistStateChanged_SIG(bool)"},
    {In, 850, ValueType::Bool, false, "Zerbin enable", Partner::MainWindowDelegate, "mainwindow_ctrlStateEnable_SIG(bool)", "mainwindowDelegate_mainwindow_ctrlStateEnable_SIG(bool)"},
    {In, 860, ValueType::Float, true, "Jog speed", Partner::Engine, "jogSpeedChanged_SIG(float)", "engine_jogSpeedChanged_SIG(float)"},
    {In, 890, ValueType::Double, true, "Tool diameter wear", Partner::Params, "currentToolDiameterWearChanged_SIG(double)", "params_currentToolDiameterWearChanged_SIG(double)"},
    {In, 930, ValueType::Int, true, "Work offset number", Partner::Params, "workNrOffsetChanged_SIG(int)", "params_workNrOffsetChanged_SIG(int)"},
    {In, 1010, ValueType::Double, true, "Axis X tool wear offset", Partner::SignalsMultiplier, "params_nr_X_toolWearOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_X_toolWearOffsetChanged_SIG(double)"},
    {In, 1020, ValueType::Double, true, "Axis Y tool wear offset", Partner::SignalsMultiplier, "params_nr_Y_toolWearOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_Y_toolWearOffsetChanged_SIG(double)"},
    {In, 1030, ValueType::Double, true, "Axis Z tool wear offset", Partner::SignalsMultiplier, "params_nr_Z_toolWearOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_Z_toolWearOffsetChanged_SIG(double)"},
    {In, 1070, ValueType::Double, true, "Axis X tool offset", Partner::SignalsMultiplier, "params_nr_X_toolOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_X_toolOffsetChanged_SIG(double)"},
    {In, 1080, ValueType::Double, true, "Axis Y tool offset", Partner::SignalsMultiplier, "params_nr_Y_toolOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_Y_toolOffsetChanged_SIG(double)"},
    {In, 1090, ValueType::Double, true, "Axis Z tool offset", Partner::SignalsMultiplier, "params_nr_Z_toolOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_Z_toolOffsetChanged_SIG(double)"},
    {In, 1100, ValueType::Double, true, "Axis A tool offset", Partner::SignalsMultiplier, "params_nr_A_toolOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_A_toolOffsetChanged_SIG(double)"},
    {In, 1110, ValueType::Double, true, "Axis B tool offset", Partner::SignalsMultiplier, "params_nr_B_toolOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_B_toolOffsetChanged_SIG(double)"},
    {In, 1120, ValueType::Double, true, "Axis C tool offset", Partner::SignalsMultiplier, "params_nr_C_toolOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_C_toolOffsetChanged_SIG(double)"},
    {In, 1140, ValueType::Double, true, "Axis X current work offset", Partner::SignalsMultiplier, "params_nr_X_workOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_X_workOffsetChanged_SIG(double)"},
    {In, 1150, ValueType::Double, true, "Axis Y current work offset", Partner::SignalsMultiplier, "params_nr_Y_workOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_Y_workOffsetChanged_SIG(double)"},
    {In, 1160, ValueType::Double, true, "Axis Z current work offset", Partner::SignalsMultiplier, "params_nr_Z_workOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_Z_workOffsetChanged_SIG(double)"},
    {In, 1170, ValueType::Double, true, "Axis A current work offset", Partner::SignalsMultiplier, "params_nr_A_workOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_A_workOffsetChanged_SIG(double)"},
    {In, 1180, ValueType::Double, true, "Axis B current work offset", Partner::SignalsMultiplier, "params_nr_B_workOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_B_workOffsetChanged_SIG(double)"},
    {In, 1190, ValueType::Double, true, "Axis C current work offset", Partner::SignalsMultiplier, "params_nr_C_workOffsetChanged_SIG(double)", "signalsMultiplier_params_nr_C_workOffsetChanged_SIG(double)"},
    {In, 1200, ValueType::Bool, false, "GCode Is Running", Partner::Engine, "trajectoryIsRunningChanged_SIG(bool)", "engine_trajectoryIsRunningChanged_SIG(bool)"},
    {In, 0, ValueType::Param, false, nullptr, Partner::Params, "paramChanged_SIG(Param)", "params_paramChanged_SIG(Param)"},
    {In, 1340, ValueType::Param, true, "Machine param", Partner::None, nullptr, nullptr},
    {In, 1350, ValueType::Bool, true, "THC state is on", Partner::ThcController, "thcStateIsOnChanged_SIG(bool)", "thcController_thcStateIsOnChanged_SIG(bool)"},
    {In, 1360, ValueType::Bool, true, "THC works", Partner::ThcController, "enableChanged_SIG(bool)", "thcController_enableChanged_SIG(bool)"},
    {In, 1370, ValueType::String, true, "THC mode", Partner::ThcConfig, "thcModeStringChanged_SIG(QString)", "thcConfig_thcModeStringChanged_SIG(QString)"},
    {In, 1380, ValueType::Double, true, "THC velocity", Partner::ThcConfig, "velocityChanged_SIG(double)", "thcConfig_velocityChanged_SIG(double)"},
    {In, 1390, ValueType::Double, true, "THC max deviation negative", Partner::ThcConfig, "positionLimitNegativeChanged_SIG(double)", "thcConfig_positionLimitNegativeChanged_SIG(double)"},
    {In, 1400, ValueType::Double, true, "THC max deviation positive", Partner::ThcConfig, "positionLimitPositiveChanged_SIG(double)", "thcConfig_positionLimitPositiveChanged_SIG(double)"},
    {In, 1410, ValueType::Double, true, "THC voltage deadband", Partner::ThcConfig, "voltageDeadBandChanged_SIG(double)", "thcConfig_voltageDeadBandChanged_SIG(double)"},
    {In, 1420, ValueType::Double, true, "THC smart-analog amplification", Partner::ThcConfig, "smartParamChanged_SIG(double)", "thcConfig_smartParamChanged_SIG(double)"},
    {In, 1430, ValueType::Bool, true, "Anti-dive is blocking", Partner::ThcAntidive, "isBlockingChanged_SIG(bool)", "thcAntidive_isBlockingChanged_SIG(bool)"},
    {In, 1440, ValueType::Double, true, "Anti-dive velocity", Partner::ThcAntidive, "velocityChanged_SIG(double)", "thcAntidive_velocityChanged_SIG(double)"},
    {In, 1450, ValueType::Double, true, "Anti-dive delay", Partner::ThcAntidive, "delayChanged_SIG(double)", "thcAntidive_delayChanged_SIG(double)"},
    {In, 1460, ValueType::String, true, "Torch on mode", Partner::ThcTorchOnViewer, "modeStringChanged_SIG(QString)", "thcTorchOnViewer_modeStringChanged_SIG(QString)"},
    {In, 1470, ValueType::Bool, true, "Torch is on", Partner::ThcTorchOnViewer, "torchIsOnChanged_SIG(bool)", "thcTorchOnViewer_torchIsOnChanged_SIG(bool)"},
    {In, 1480, ValueType::Double, true, "Torch on voltage min", Partner::ThcTorchOnViewer, "onVoltageMinChanged_SIG(double)", "thcTorchOnViewer_onVoltageMinChanged_SIG(double)"},
    {In, 1490, ValueType::Double, true, "Torch on voltage max", Partner::ThcTorchOnViewer, "onVoltageMaxChanged_SIG(double)", "thcTorchOnViewer_onVoltageMaxChanged_SIG(double)"},
    {In, 1500, ValueType::Double, true, "Torch voltage threshold", Partner::ThcTorchVoltageController, "setTorchVoltageChanged_SIG(double)", "thcTorchVoltageController_setTorchVoltageChanged_SIG(double)"},
    {In, 1510, ValueType::Double, true, "Torch voltage division factor", Partner::ThcTorchVoltageController, "voltageDivisionFactorChanged_SIG(double)", "thcTorchVoltageController_voltageDivisionFactorChanged_SIG(double)"},
    {In, 1520, ValueType::Double, true, "Torch voltage potentiometer min", Partner::ThcTorchVoltageController, "potentiometerMinPositionTorchVoltageChanged_SIG(double)", "thcTorchVoltageController_potentiometerMinPositionTorchVoltageChanged_SIG(double)"},
    {In, 1530, ValueType::Double, true, "Torch voltage potentiometer max", Partner::ThcTorchVoltageController, "potentiometerMaxPositionTorchVoltageChanged_SIG(double)", "thcTorchVoltageController_potentiometerMaxPositionTorchVoltageChanged_SIG(double)"},
    {In, 1540, ValueType::Double, true, "Current torch voltage", Partner::ThcTorchVoltageController, "currentTorchVoltageChanged_SIG(double)", "thcTorchVoltageController_currentTorchVoltageChanged_SIG(double)"},
    {In, 1570, ValueType::Double, true, "THC position deviation", Partner::ThcController, "positionDeviationChanged_SIG(double)", "thcController_positionDeviationChanged_SIG(double)"},
    {In, 1580, ValueType::Double, true, "THC init position", Partner::ThcController, "zeroPositionChanged_SIG(double)", "thcController_zeroPositionChanged_SIG(double)"},
    {In, 1590, ValueType::Bool, true, "Torch voltage threshold from potentiometer", Partner::ThcTorchVoltageController, "torchVoltageThresholdPotentiometerOnChanged_SIG(bool)", "thcTorchVoltageController_torchVoltageThresholdPotentiometerOnChanged_SIG(bool)"},
    {In, 1600, ValueType::Bool, true, "THC reverse direction", Partner::ThcConfig, "reverseDirectionChanged_SIG(bool)", "thcConfig_reverseDirectionChanged_SIG(bool)"},
    {In, 1610, ValueType::Bool, true, "THC direction is positive", Partner::ThcController, "currentMovementDirectionIsPositive_SIG(bool)", "thcController_currentMovementDirectionIsPositive_SIG(bool)"},
    {In, 1620, ValueType::Bool, false, "THC direction is negative", Partner::ThcController, "currentMovementDirectionIsNegative_SIG(bool)", "thcController_currentMovementDirectionIsNegative_SIG(bool)"},
    {Out, 10, ValueType::GuiEventScript, false, "Run script", Partner::Engine, "runGuiPythonAction_SLOT(GuiEventScript)", "engine_runGuiPythonAction_SLOT(GuiEventScript)"},
    {Out, 20, ValueType::Void, false, "Start trajectory", Partner::Engine, "startTrajFromGUI_SLOT()", "engine_startTrajFromGUI_SLOT()"},
    {Out, 30, ValueType::Void, false, "Stop trajectory", Partner::Engine, "stopTrajFromGUI_SLOT()", "engine_stopTrajFromGUI_SLOT()"},
    {Out, 40, ValueType::Void, false, "Set Pause On/Off", Partner::Engine, "togglePause_SLOT()", "engine_togglePause_SLOT()"},
    {Out, 50, ValueType::Void, false, "Rewind trajectory", Partner::Engine, "rewindTrajectory_SLOT()", "engine_rewindTrajectory_SLOT()"},
    {Out, 60, ValueType::Void, false, "Run Spindle Clockwise", Partner::Engine, "spindleCwToggle_SLOT()", "engine_spindleCwToggle_SLOT()"},
    {Out, 70, ValueType::Void, false, "Run Spindle Counter-Clockwise", Partner::Engine, "spindleCcwToggle_SLOT()", "engine_spindleCcwToggle_SLOT()"},
    {Out, 80, ValueType::Void, false, "Set Flood On/Off", Partner::Engine, "floodToggle_SLOT()", "engine_floodToggle_SLOT()"},
    {Out, 90, ValueType::Void, false, "Set Mist On/Off", Partner::Engine, "mistToggle_SLOT()", "engine_mistToggle_SLOT()"},
    {Out, 100, ValueType::Void, false, "Switch to Estop/Idle State", Partner::Engine, "toggleEstopState_SLOT()", "engine_toggleEstopState_SLOT()"},
    {Out, 110, ValueType::Int, true, "Set FRO", Partner::Engine, "setFroSpeed_SLOT(int)", "engine_setFroSpeed_SLOT(int)"},
    {Out, 130, ValueType::Void, false, "Path simulation", Partner::Engine, "makeGraphTest_SLOT()", "engine_makeGraphTest_SLOT()"},
    {Out, 150, ValueType::Void, false, "Set jog mode", Partner::Engine, "changeJogMode_SLOT()", "engine_changeJogMode_SLOT()"},
    {Out, 160, ValueType::Float, true, "Set jog step", Partner::Engine, "setJogStep_SLOT(float)", "engine_setJogStep_SLOT(float)"},
    {Out, 170, ValueType::Bool, false, "Disable global soft limit", Partner::DeviceDelegate, "disableAllSoftLimits_SLOT(bool)", "deviceDelegate_disableAllSoftLimits_SLOT(bool)"},
    {Out, 180, ValueType::Bool, false, "Set position display to ref", Partner::Params, "setDispPosToRef_SLOT(bool)", "params_setDispPosToRef_SLOT(bool)"},
    {Out, 190, ValueType::Bool, false, "Set position display to prog", Partner::Params, "setDispPosToProg_SLOT(bool)", "params_setDispPosToProg_SLOT(bool)"},
    {Out, 200, ValueType::Void, false, "Close Kestrin", Partner::MainWindowDelegate, "mainwindow_onActionQuitTriggered_SLOT()", "mainwindowDelegate_mainwindow_onActionQuitTriggered_SLOT()"},
    {Out, 210, ValueType::Void, false, "Open settings window", Partner::MainWindowDelegate, "mainwindow_showSettingsWindow_SLOT()", "mainwindowDelegate_mainwindow_showSettingsWindow_SLOT()"},
    {Out, 220, ValueType::Void, false, "Execute probing script", Partner::MainWindowDelegate, "mainwindow_onProbeClicked_SLOT()", "mainwindowDelegate_mainwindow_onProbeClicked_SLOT()"},
    {Out, 230, ValueType::Void, false, "Ref all axes", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAllAxes_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAllAxes_SLOT()"},
    {Out, 240, ValueType::Void, false, "Tool table", Partner::MainWindowDelegate, "mainwindow_showToolTableWindow_SLOT()", "mainwindowDelegate_mainwindow_showToolTableWindow_SLOT()"},
    {Out, 250, ValueType::Bool, false, "Key Control", Partner::JogKeyManager, "setOn_SLOT(bool)", "jogKeyControllManager_setOn_SLOT(bool)"},
    {Out, 260, ValueType::Void, false, "Jog X+ pressed", Partner::SignalsMultiplier, "engine_ev_X_plus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_X_plus_press_jogEvent_SLOT()"},
    {Out, 270, ValueType::Void, false, "Jog X+ released", Partner::SignalsMultiplier, "engine_ev_X_plus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_X_plus_release_jogEvent_SLOT()"},
    {Out, 280, ValueType::Void, false, "Jog X- pressed", Partner::SignalsMultiplier, "engine_ev_X_minus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_X_minus_press_jogEvent_SLOT()"},
    {Out, 290, ValueType::Void, false, "Jog X- released", Partner::SignalsMultiplier, "engine_ev_X_minus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_X_minus_release_jogEvent_SLOT()"},
    {Out, 300, ValueType::Void, false, "Jog Y+ pressed", Partner::SignalsMultiplier, "engine_ev_Y_plus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Y_plus_press_jogEvent_SLOT()"},
    {Out, 310, ValueType::Void, false, "Jog Y+ released", Partner::SignalsMultiplier, "engine_ev_Y_plus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Y_plus_release_jogEvent_SLOT()"},
    {Out, 320, ValueType::Void, false, "Jog Y- pressed", Partner::SignalsMultiplier, "engine_ev_Y_minus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Y_minus_press_jogEvent_SLOT()"},
    {Out, 330, ValueType::Void, false, "Jog Y- released", Partner::SignalsMultiplier, "engine_ev_Y_minus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Y_minus_release_jogEvent_SLOT()"},
    {Out, 340, ValueType::Void, false, "Jog Z+ pressed", Partner::SignalsMultiplier, "engine_ev_Z_plus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Z_plus_press_jogEvent_SLOT()"},
    {Out, 350, ValueType::Void, false, "Jog Z+ released", Partner::SignalsMultiplier, "engine_ev_Z_plus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Z_plus_release_jogEvent_SLOT()"},
    {Out, 360, ValueType::Void, false, "Jog Z- pressed", Partner::SignalsMultiplier, "engine_ev_Z_minus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Z_minus_press_jogEvent_SLOT()"},
    {Out, 370, ValueType::Void, false, "Jog Z- released", Partner::SignalsMultiplier, "engine_ev_Z_minus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_Z_minus_release_jogEvent_SLOT()"},
    {Out, 380, ValueType::Void, false, "Jog A+ pressed", Partner::SignalsMultiplier, "engine_ev_A_plus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_A_plus_press_jogEvent_SLOT()"},
    {Out, 390, ValueType::Void, false, "Jog A+ released", Partner::SignalsMultiplier, "engine_ev_A_plus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_A_plus_release_jogEvent_SLOT()"},
    {Out, 400, ValueType::Void, false, "Jog A- pressed", Partner::SignalsMultiplier, "engine_ev_A_minus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_A_minus_press_jogEvent_SLOT()"},
    {Out, 410, ValueType::Void, false, "Jog A- released", Partner::SignalsMultiplier, "engine_ev_A_minus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_A_minus_release_jogEvent_SLOT()"},
    {Out, 420, ValueType::Void, false, "Jog B+ pressed", Partner::SignalsMultiplier, "engine_ev_B_plus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_B_plus_press_jogEvent_SLOT()"},
    {Out, 430, ValueType::Void, false, "Jog B+ released", Partner::SignalsMultiplier, "engine_ev_B_plus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_B_plus_release_jogEvent_SLOT()"},
    {Out, 440, ValueType::Void, false, "Jog B- pressed", Partner::SignalsMultiplier, "engine_ev_B_minus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_B_minus_press_jogEvent_SLOT()"},
    {Out, 450, ValueType::Void, false, "Jog B- released", Partner::SignalsMultiplier, "engine_ev_B_minus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_B_minus_release_jogEvent_SLOT()"},
    {Out, 460, ValueType::Void, false, "Jog C+ pressed", Partner::SignalsMultiplier, "engine_ev_C_plus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_C_plus_press_jogEvent_SLOT()"},
    {Out, 470, ValueType::Void, false, "Jog C+ released", Partner::SignalsMultiplier, "engine_ev_C_plus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_C_plus_release_jogEvent_SLOT()"},
    {Out, 480, ValueType::Void, false, "Jog C- pressed", Partner::SignalsMultiplier, "engine_ev_C_minus_press_jogEvent_SLOT()", "signalsMultiplier_engine_ev_C_minus_press_jogEvent_SLOT()"},
    {Out, 490, ValueType::Void, false, "Jog C- released", Partner::SignalsMultiplier, "engine_ev_C_minus_release_jogEvent_SLOT()", "signalsMultiplier_engine_ev_C_minus_release_jogEvent_SLOT()"},
    {Out, 500, ValueType::Double, true, "Set axis X prog position", Partner::SignalsMultiplier, "params_nr_X_setProgPositionFromGui_SLOT(double)", "signalsMultiplier_params_nr_X_setProgPositionFromGui_SLOT(double)"},
    {Out, 510, ValueType::Double, true, "Set axis Y prog position", Partner::SignalsMultiplier, "params_nr_Y_setProgPositionFromGui_SLOT(double)", "signalsMultiplier_params_nr_Y_setProgPositionFromGui_SLOT(double)"},
    {Out, 520, ValueType::Double, true, "Set axis Z prog position", Partner::SignalsMultiplier, "params_nr_Z_setProgPositionFromGui_SLOT(double)", "signalsMultiplier_params_nr_Z_setProgPositionFromGui_SLOT(double)"},
    {Out, 530, ValueType::Double, true, "Set axis A prog position", Partner::SignalsMultiplier, "params_nr_A_setProgPositionFromGui_SLOT(double)", "signalsMultiplier_params_nr_A_setProgPositionFromGui_SLOT(double)"},
    {Out, 540, ValueType::Double, true, "Set axis B prog position", Partner::SignalsMultiplier, "params_nr_B_setProgPositionFromGui_SLOT(double)", "signalsMultiplier_params_nr_B_setProgPositionFromGui_SLOT(double)"},
    {Out, 550, ValueType::Double, true, "Set axis C prog position", Partner::SignalsMultiplier, "params_nr_C_setProgPositionFromGui_SLOT(double)", "signalsMultiplier_params_nr_C_setProgPositionFromGui_SLOT(double)"},
    {Out, 560, ValueType::Bool, false, "Calculate path time", Partner::Engine, "setCalcTime_SLOT(bool)", "engine_setCalcTime_SLOT(bool)"},
    {Out, 570, ValueType::Double, true, "Set spindle speed", Partner::Params, "setSpindleSpeed(double)", "params_setSpindleSpeed(double)"},
    {Out, 580, ValueType::Double, true, "Set feedrate", Partner::Params, "setFeedrate(double)", "params_setFeedrate(double)"},
    {Out, 590, ValueType::Int, true, "Set spindle tool number", Partner::Params, "setSpindleToolNr(int)", "params_setSpindleToolNr(int)"},
    {Out, 600, ValueType::Int, true, "Set tool number offset", Partner::Params, "setToolNrOffset(int)", "params_setToolNrOffset(int)"},
    {Out, 610, ValueType::Double, true, "Set current tool diameter", Partner::Params, "setCurrentToolDiameter(double)", "params_setCurrentToolDiameter(double)"},
    {Out, 630, ValueType::Int, true, "Set SRO", Partner::DeviceDelegate, "setSroValue_SLOT(int)", "deviceDelegate_setSroValue_SLOT(int)"},
    {Out, 640, ValueType::Int, true, "Set selected tool number", Partner::Params, "setSelectedToolNr_SLOT(int)", "params_setSelectedToolNr_SLOT(int)"},
    {Out, 660, ValueType::IOPinDescVal, true, "Set IO pin value", Partner::IoSignalManager, "setIOPinValue_SLOT(IOPinDescVal)", "ioSignalManager_setIOPinValue_SLOT(IOPinDescVal)"},
    {Out, 670, ValueType::Void, false, "Edit G-Code", Partner::Engine, "editGCode_SLOT()", "engine_editGCode_SLOT()"},
    {Out, 680, ValueType::Float, true, "Set Jog Speed", Partner::Engine, "setJogSpeed_SLOT(float)", "engine_setJogSpeed_SLOT(float)"},
    {Out, 690, ValueType::Void, false, "Ref X axis", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAxisX_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAxisX_SLOT()"},
    {Out, 700, ValueType::Void, false, "Ref Y Axis", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAxisY_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAxisY_SLOT()"},
    {Out, 710, ValueType::Void, false, "Ref Z Axis", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAxisZ_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAxisZ_SLOT()"},
    {Out, 720, ValueType::Void, false, "Ref A Axis", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAxisA_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAxisA_SLOT()"},
    {Out, 730, ValueType::Void, false, "Ref B Axis", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAxisB_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAxisB_SLOT()"},
    {Out, 740, ValueType::Void, false, "Ref C Axis", Partner::MainWindowDelegate, "mainwindow_executeHomingOnAxisC_SLOT()", "mainwindowDelegate_mainwindow_executeHomingOnAxisC_SLOT()"},
    {Out, 750, ValueType::Int, true, "Set work offset number", Partner::Params, "setWorkNrOffset(int)", "params_setWorkNrOffset(int)"},
    {Out, 790, ValueType::Double, true, "Set current tool diameter wear", Partner::Params, "setCurrentToolDiameterWear(double)", "params_setCurrentToolDiameterWear(double)"},
    {Out, 960, ValueType::Double, true, "Set axis X current tool wear offset", Partner::SignalsMultiplier, "params_nr_X_setCurrentToolWearOffset(double)", "signalsMultiplier_params_nr_X_setCurrentToolWearOffset(double)"},
    {Out, 970, ValueType::Double, true, "Set axis Y current tool wear offset", Partner::SignalsMultiplier, "params_nr_Y_setCurrentToolWearOffset(double)", "signalsMultiplier_params_nr_Y_setCurrentToolWearOffset(double)"},
    {Out, 980, ValueType::Double, true, "Set axis Z current tool wear offset", Partner::SignalsMultiplier, "params_nr_Z_setCurrentToolWearOffset(double)", "signalsMultiplier_params_nr_Z_setCurrentToolWearOffset(double)"},
    {Out, 1000, ValueType::Double, true, "Set axis X current tool offset", Partner::SignalsMultiplier, "params_nr_X_setCurrentToolOffset(double)", "signalsMultiplier_params_nr_X_setCurrentToolOffset(double)"},
    {Out, 1010, ValueType::Double, true, "Set axis Y current tool offset", Partner::SignalsMultiplier, "params_nr_Y_setCurrentToolOffset(double)", "signalsMultiplier_params_nr_Y_setCurrentToolOffset(double)"},
    {Out, 1020, ValueType::Double, true, "Set axis Z current tool offset", Partner::SignalsMultiplier, "params_nr_Z_setCurrentToolOffset(double)", "signalsMultiplier_params_nr_Z_setCurrentToolOffset(double)"},
    {Out, 1040, ValueType::Double, true, "Set axis X current work offset", Partner::SignalsMultiplier, "params_nr_X_setCurrentWorkOffset(double)", "signalsMultiplier_params_nr_X_setCurrentWorkOffset(double)"},
    {Out, 1050, ValueType::Double, true, "Set axis Y current work offset", Partner::SignalsMultiplier, "params_nr_Y_setCurrentWorkOffset(double)", "signalsMultiplier_params_nr_Y_setCurrentWorkOffset(double)"},
    {Out, 1060, ValueType::Double, true, "Set axis Z current work offset", Partner::SignalsMultiplier, "params_nr_Z_setCurrentWorkOffset(double)", "signalsMultiplier_params_nr_Z_setCurrentWorkOffset(double)"},
    {Out, 1070, ValueType::Double, true, "Set axis A current work offset", Partner::SignalsMultiplier, "params_nr_A_setCurrentWorkOffset(double)", "signalsMultiplier_params_nr_A_setCurrentWorkOffset(double)"},
    {Out, 1080, ValueType::Double, true, "Set axis B current work offset", Partner::SignalsMultiplier, "params_nr_B_setCurrentWorkOffset(double)", "signalsMultiplier_params_nr_B_setCurrentWorkOffset(double)"},
    {Out, 1090, ValueType::Double, true, "Set axis C current work offset", Partner::SignalsMultiplier, "params_nr_C_setCurrentWorkOffset(double)", "signalsMultiplier_params_nr_C_setCurrentWorkOffset(double)"},
    {Out, 1110, ValueType::Void, false, "Show real trajectory", Partner::Engine, "makeTestRealView_SLOT()", "engine_makeTestRealView_SLOT()"},
    {Out, 1210, ValueType::Param, true, "Set machine param", Partner::Params, "setParam(Param)", "params_setParam(Param)"},
    {Out, 1220, ValueType::Double, true, "Set THC velocity", Partner::ThcConfig, "setVelocity(double)", "thcConfig_setVelocity(double)"},
    {Out, 1230, ValueType::Double, true, "Set THC max deviation negative", Partner::ThcConfig, "setPositionLimitNegative(double)", "thcConfig_setPositionLimitNegative(double)"},
    {Out, 1240, ValueType::Double, true, "Set THC max deviation positive", Partner::ThcConfig, "setPositionLimitPositive(double)", "thcConfig_setPositionLimitPositive(double)"},
    {Out, 1250, ValueType::Double, true, "Set THC voltage deadband", Partner::ThcConfig, "setVoltageDeadBand(double)", "thcConfig_setVoltageDeadBand(double)"},
    {Out, 1260, ValueType::Double, true, "Set THC smart-analog amplification", Partner::ThcConfig, "setSmartParam(double)", "thcConfig_setSmartParam(double)"},
    {Out, 1270, ValueType::Double, true, "Set anti-dive velocity", Partner::ThcAntidive, "setVelocity(double)", "thcAntidive_setVelocity(double)"},
    {Out, 1280, ValueType::Double, true, "Set anti-dive delay", Partner::ThcAntidive, "setDelay(double)", "thcAntidive_setDelay(double)"},
    {Out, 1310, ValueType::Double, true, "Set torch voltage threshold", Partner::ThcTorchVoltageController, "setSetTorchVoltage(double)", "thcTorchVoltageController_setSetTorchVoltage(double)"},
    {Out, 1320, ValueType::Double, true, "Set torch voltage division factor", Partner::ThcTorchVoltageController, "setVoltageDivisionFactor(double)", "thcTorchVoltageController_setVoltageDivisionFactor(double)"},
    {Out, 1330, ValueType::Double, true, "Set torch voltage potentiometer min", Partner::ThcTorchVoltageController, "setPotentiometerMinPositionTorchVoltage(double)", "thcTorchVoltageController_setPotentiometerMinPositionTorchVoltage(double)"},
    {Out, 1340, ValueType::Double, true, "Set torch voltage potentiometer max", Partner::ThcTorchVoltageController, "setPotentiometerMaxPositionTorchVoltage(double)", "thcTorchVoltageController_setPotentiometerMaxPositionTorchVoltage(double)"},
    {Out, 1350, ValueType::Double, true, "Set torch on voltage min", Partner::ThcTorchOnViewer, "setOnVoltageMin(double)", "thcTorchOnViewer_setOnVoltageMin(double)"},
    {Out, 1360, ValueType::Double, true, "Set torch on voltage max", Partner::ThcTorchOnViewer, "setOnVoltageMax(double)", "thcTorchOnViewer_setOnVoltageMax(double)"},
    {Out, 1390, ValueType::Bool, false, "Set THC reverse direction", Partner::ThcConfig, "setReverseDirection(bool)", "thcConfig_setReverseDirection(bool)"},
    {Out, 1400, ValueType::Void, false, "Set THC off", Partner::Engine, "setThcStateOffRequest()", "engine_setThcStateOffRequest()"},
    {Out, 1410, ValueType::Void, false, "Set THC on", Partner::Engine, "setThcStateOnRequest()", "engine_setThcStateOnRequest()"},
};
// clang-format on

quint64 key(UiValueSide side, UiValueId id)
{
    // Puts the side in the upper 32 bits and the id in the lower 32, so equal numbers on the two
    // sides get different keys. Input 520 becomes 520 and output 520 becomes 4294967296 + 520 =
    // 4294967816. The id is made unsigned before the two are joined; a negative number widened
    // with its sign would overwrite the side bit. The side is widened before the shift for a like
    // reason, as shifting a 32-bit number by 32 places is not defined.
    return (quint64(side == UiValueSide::Output ? 1 : 0) << 32) | quint32(id);
}

// Gives access to the lookup hash behind find. Its values are pointers into kTable, which lives as
// long as the program, so a pointer taken from the hash does not go stale. The rows themselves are
// not copied, and a changed text in the table needs no change here.
const QHash<quint64, const UiValueEntry *> &index()
{
    // A static inside the function is built on the first call and kept afterwards. C++ guarantees
    // that the lambda runs once even when several threads make the first call together; the others
    // wait for the finished hash. Being const, the hash is only read from then on. Building it
    // here also avoids relying on the order in which static objects of different source files are
    // set up.
    static const QHash<quint64, const UiValueEntry *> map = [] {
        QHash<quint64, const UiValueEntry *> m;
        // The loop variable has to be a reference. The address taken below must be that of the
        // table row; with a copy it would point to a loop variable that is gone after each round.
        for (const UiValueEntry &e : kTable) {
            // Three input rows carry id 0: the general notifications for an IO signal value, an IO
            // pin value and a parameter. They would share one key and replace each other, since
            // insert overwrites an earlier value under the same key. The same holds for a new row
            // that repeats a number on its side: find would return the later row, while ids would
            // list the number twice. Numbers therefore have to stay unique within a side.
            if (e.id != 0)
                m.insert(key(e.side, e.id), &e);
        }
        return m;
    }();
    return map;
}

} // namespace

// Returns the complete catalogue in its declared order, including the rows with id 0 that find and
// ids pass over. This is the way to reach the general IO signal, IO pin and parameter
// notifications. A caller that wants only bindable numbers has to skip id 0 or use ids instead.
const QList<UiValueEntry> &table()
{
    // The list holds its own copies of the rows, made on the first call. An entry here is
    // therefore a different object from the one find returns for the same number: compare side and
    // id, not addresses. The reference handed out stays valid, because the list is static and
    // const.
    static const QList<UiValueEntry> rows(std::begin(kTable), std::end(kTable));
    return rows;
}

// Finds the row for a number on one side. The result is null when there is no such row, so callers
// must check it before use. Output 1210, for instance, sets a machine parameter, but input 1210
// does not exist and gives null. The pointer belongs to the table and must not be deleted.
const UiValueEntry *find(UiValueSide side, UiValueId id)
{
    // Turns away 0 and negative numbers before the hash is touched. A binding that has no number
    // set can thus be passed in as it is and simply finds nothing. The rows with id 0 exist in the
    // table, yet cannot be fetched this way.
    if (id <= 0)
        return nullptr;
    // The second argument is what the hash returns for a key it lacks. Using value instead of the
    // index operator also leaves the hash unchanged when a number is unknown.
    return index().value(key(side, id), nullptr);
}

// Lists the numbers that can be bound on one side, in rising order. It reads the whole table on
// each call and returns a new list that the caller may change freely. The result contains no 0, so
// every number in it can be given to find with the same side and yields a row.
QList<UiValueId> ids(UiValueSide side)
{
    QList<UiValueId> out;
    for (const UiValueEntry &e : kTable) {
        // Both conditions matter: the side, because the table holds inputs and outputs together,
        // and the id, because the general notification rows have no number of their own to offer.
        if (e.side == side && e.id != 0)
            out.append(e.id);
    }
    // The rows of each side already stand in rising order once those with id 0 are left out.
    // Sorting makes the result independent of that, so a new row may be placed beside related ones
    // without changing the order that callers see.
    std::sort(out.begin(), out.end());
    return out;
}

// Narrows the list of one side to the numbers whose value has exactly the given type. Types are
// not converted into each other: asking for Float inputs gives 50, 810, 820 and 860 and none of
// the many Double rows. A widget that accepts several types has to ask once for each and join the
// results. A type that does not occur on a side, such as Void among the inputs, gives an empty
// list.
QList<UiValueId> ids(UiValueSide side, UiValueType type)
{
    QList<UiValueId> out;
    for (const UiValueEntry &e : kTable) {
        // The id test is needed here as well, because the rows with id 0 have types that numbered
        // rows share. Inputs of type IOSigDescVal appear twice in the table, with id 0 and with
        // 520, and only 520 is returned. In the same way IOPinDescVal gives just 530 and Param
        // just 1340.
        if (e.side == side && e.id != 0 && e.type == type)
            out.append(e.id);
    }
    // Keeps the same rising order as the list without a type, so the result for one type is an
    // ordered part of that longer list.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the C++ spelling of a value type, as it stands between the parentheses of the signal and
// slot strings in the table. Input 20 has the type Int and the signal froSpeedChanged_SIG(int).
// The spelling has to match to the letter wherever it is compared with such a string, so a change
// here must go together with the rows of that type.
QString typeName(UiValueType type)
{
    switch (type) {
    // The one type whose enumerator differs from its spelling by more than case: String stands for
    // Qt's QString, as in jogModeChanged_SIG(QString).
    case UiValueType::String:
        return QStringLiteral("QString");
    case UiValueType::Int:
        return QStringLiteral("int");
    // Float and Double stay separate names, because a signature with float does not match one with
    // double. The jog step and the jog speed use float on both sides, while positions, offsets and
    // the feedrate use double.
    case UiValueType::Float:
        return QStringLiteral("float");
    case UiValueType::Double:
        return QStringLiteral("double");
    case UiValueType::Bool:
        return QStringLiteral("bool");
    // The descriptor types and Param are passed as whole objects that also say which signal, pin
    // or parameter a value belongs to. This is why their numbered rows are the ones the uses
    // functions ask about.
    case UiValueType::IOSigDescVal:
        return QStringLiteral("IOSigDescVal");
    case UiValueType::IOPinDescVal:
        return QStringLiteral("IOPinDescVal");
    case UiValueType::Param:
        return QStringLiteral("Param");
    // Occurs in a single row, output 10, which hands a script to the engine. The value sent is
    // then the script itself and not a number or a text from the widget.
    case UiValueType::GuiEventScript:
        return QStringLiteral("GuiEventScript");
    // Marks actions that carry no value, such as starting the trajectory. Their slot strings end
    // in empty parentheses, startTrajFromGUI_SLOT() for example, so this name must not be put
    // between the parentheses the way the other names can.
    case UiValueType::Void:
        return QStringLiteral("void");
    }
    // Reached only by a value outside the listed enumerators, for example one cast from a wrong
    // number or added to the enumeration without a case here. The result is then empty rather than
    // a wrong type name.
    return QString();
}

// Gives the text that stands for a partner object in the last column of the table. That column is
// built as key, underscore and the partner's own signal or slot: engine and
// pauseStateChanged_SIG(bool) make engine_pauseStateChanged_SIG(bool). The keys are spelled to fit
// those strings and do not follow from the enumerators by a fixed rule, so a new partner needs its
// case here and the same prefix in its rows.
QString partnerKey(UiPartner partner)
{
    switch (partner) {
    // Belongs to inputs 520, 530 and 1340, whose rows have null in both signal columns. Code that
    // reads those columns has to allow for null. The empty key is the same result that an unknown
    // partner gives, so the two cannot be told apart by the returned text.
    case UiPartner::None:
        return QString();
    case UiPartner::Engine:
        return QStringLiteral("engine");
    case UiPartner::DeviceDelegate:
        return QStringLiteral("deviceDelegate");
    // The key params also begins the partner's own names in many rows of the signals multiplier. A
    // string that starts with params_ is therefore not proof that the partner is Params; the
    // partner column decides.
    case UiPartner::Params:
        return QStringLiteral("params");
    // Serves three inputs only, the G-code line number and the two path times, and has no output
    // row.
    case UiPartner::ViewController:
        return QStringLiteral("viewController");
    // Has one signal or slot per axis, with the axis letter inside the name. Its own names already
    // start with another key, deviceDelegate, params or engine, so the joined strings hold two
    // keys in a row: signalsMultiplier_params_nr_X_toolOffsetChanged_SIG(double). Splitting such a
    // string at the first underscore gives the partner, and the rest is its signal.
    case UiPartner::SignalsMultiplier:
        return QStringLiteral("signalsMultiplier");
    // The key differs from the enumerator and is written with a double l in Controll. The strings
    // of input 260 and output 250 use the same spelling, so correcting it in one place alone would
    // break the match.
    case UiPartner::JogKeyManager:
        return QStringLiteral("jogKeyControllManager");
    // Written with a small w, unlike the enumerator. The partner's own names begin with
    // mainwindow_, so the joined form reads
    // mainwindowDelegate_mainwindow_showSettingsWindow_SLOT(), and neither part may be dropped as
    // a repetition.
    case UiPartner::MainWindowDelegate:
        return QStringLiteral("mainwindowDelegate");
    case UiPartner::IoSignalManager:
        return QStringLiteral("ioSignalManager");
    // Appears in input rows only. Switching the torch height control on or off from a screen goes
    // to the engine instead, through outputs 1400 and 1410.
    case UiPartner::ThcController:
        return QStringLiteral("thcController");
    // This partner and the anti-dive one below have members of the same name: both offer
    // velocityChanged_SIG(double) and setVelocity(double). Only the key in front tells them apart,
    // as in thcConfig_setVelocity(double) and thcAntidive_setVelocity(double).
    case UiPartner::ThcConfig:
        return QStringLiteral("thcConfig");
    case UiPartner::ThcAntidive:
        return QStringLiteral("thcAntidive");
    case UiPartner::ThcTorchOnViewer:
        return QStringLiteral("thcTorchOnViewer");
    // Its name for output 1310 is setSetTorchVoltage(double). The doubled Set is part of the name,
    // as the matching input signal is setTorchVoltageChanged_SIG(double).
    case UiPartner::ThcTorchVoltageController:
        return QStringLiteral("thcTorchVoltageController");
    }
    return QString();
}

// Tells whether a binding needs an IO signal descriptor beside its number. The number 520 stands
// for the value of some IO signal, and the descriptor says which one. Numbers such as 90, the
// current velocity, name their source completely and need nothing more.
bool usesSigDesc(UiValueSide side, UiValueId id)
{
    // The side is part of the test because output 520 is an ordinary number: it sets the program
    // position of axis Z. No output has the type IOSigDescVal, so there is no second case here.
    return side == UiValueSide::Input && id == 520;
}

// Tells whether a binding needs an IO pin descriptor beside its number. There is one such number
// for reading a pin and one for setting it, and they differ: 530 as an input and 660 as an output.
bool usesPinDesc(UiValueSide side, UiValueId id)
{
    // The pairs must not be mixed. Output 530 sets the program position of axis A and input 660 is
    // the display position of axis X, both plain doubles. Testing for the two numbers without the
    // side would ask for a pin in those cases too. The numbers repeat those of the IOPinDescVal
    // rows, so renumbering a row has to be done here as well.
    return (side == UiValueSide::Input && id == 530) || (side == UiValueSide::Output && id == 660);
}

// Tells whether a binding needs a parameter number. Here the id only says that some machine
// parameter is meant, and the separate number picks it. Input 1340 reads a parameter and output
// 1210 sets one.
bool usesParamNr(UiValueSide side, UiValueId id)
{
    // Output 1340 has nothing to do with parameters; it sets the upper potentiometer limit of the
    // torch voltage. The rows with Param and a number of their own are exactly these two, while
    // the general parameter notification with id 0 gives false.
    return (side == UiValueSide::Input && id == 1340) || (side == UiValueSide::Output && id == 1210);
}

// Tells whether an output runs a script, so that the script's name and location have to be kept
// with the binding. The other outputs call a fixed slot of their partner.
bool usesScript(UiValueSide side, UiValueId id)
{
    // Input 10 is the G-code file path and must give false, which is why the number alone is not
    // enough. The 10 is the id of the only row with the type GuiEventScript.
    return side == UiValueSide::Output && id == 10;
}

} // namespace uivalueids
