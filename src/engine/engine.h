#pragma once

#include "base/act.h"
#include "base/engineerror.h"
#include "base/enginestate.h"
#include "base/holdpoint.h"
#include "base/paramstypes.h"
#include "base/vectors.h"
#include "config/configuration.h"
#include "config/descriptor.h"
#include "config/enginesink.h"
#include "device/devicedelegat.h"
#include "engine/acterror.h"
#include "engine/engineconnections.h"
#include "engine/jog.h"
#include "engine/scripthost.h"
#include "lasercam/lasermanager.h"
#include "link/thcconfigdata.h"
#include "link/udpclient.h"
#include "link/zerbindescriptor.h"
#include "machine/axistypes.h"
#include "machine/devicetypes.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "params/param.h"
#include "protocol/linktypes.h"
#include "segments/startpointinfo.h"
#include "simulator/zerbintype.h"
#include "tester/executedpoints.h"
#include "tester/programlistguard.h"
#include "trajectory/testtype.h"
#include "trajectory/trajectoryengine.h"
#include "trajectory/trajpointreport.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <QRecursiveMutex>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QEventLoop;
class ActManager;
class ObjectDebugData;
class Device;
class DeviceCommandGate;
class GraphSeries;
class TrajectoryManager;
class TrajectoryPointsMaker;
class ZerbinSimulatorManager;
class ConfigList;
struct ConfigValueNote;
class Interpreter;
class IoSignalManager;
class Jog;
class ValueRegulator;
class MdiHistoryStrList;
class PathSegment;
class ConfigManager;
class Configuration;
class DeviceDelegat;
class GCodeFileManager;
class Params;
class PasswordsManager;
class SimpleConfigManager;
class THCController;
// --- connection table ---
struct CoordTranslationParams;
class CoorsTranslationManager;
class DiagnosticManager;
struct ActRecord;
class StartTrajManager;
class Tester;
class TesterTrajManager;
// --- end of connection table ---

// Machine-function requests: the spindle states of a spindle request (any other value also
// runs the spindle counter-clockwise).
enum SPINDLE_STATE : int32_t {
    SpindleStateOff = 0,
    SpindleStateCw = 1,
    SpindleStateCcw = 2,
};
Q_DECLARE_METATYPE(SPINDLE_STATE)
class PowerPlatform;
class LaserManager;
class StartTrajManager;

// The program-wide owner of the machine side. Among others it owns the device facade, the
// parameter store and the configuration components, loads and saves them as one tree through
// its configuration manager, keeps the machine state and is the sink of operator warnings and
// information texts. It is the low layers' engine sink and
// configuration provider (config/enginesink.h), installed at construction.
class Engine : public QObject, public EngineSink, public ConfigProvider, public TrajectoryEngine
{
    Q_OBJECT
public:
    // What a run's start that waits waits for (startWaitChanged_SIG carries it as an int).
    enum StartWaitReason {
        NoStartWait = 0,
        // The previous run's after-run step: its end actions and spindle- and coolant-off macros.
        StartWaitsForAfterRunStep = 1,
        // The screen set-up's script that writes the scripts' screen module.
        StartWaitsForScreenModule = 2,
        // The start's own work, told once the start has waited kStartWaitNoticeMs for it (the
        // machine stays Idle meanwhile and starts moving without another press): the program's
        // rebuild from the chosen line, or the rebuild under way as the Start came.
        StartWaitsForRebuild = 3,
        // The program-time calculation, asked to stop, to let go of the program.
        StartWaitsForTimeCalculation = 4,
        // The before-start G-code, the start's Python actions and its spindle and coolant macros.
        StartWaitsForStartCode = 5,
    };
    // How long a run's start waits for its own work before it says so.
    static constexpr int kStartWaitNoticeMs = 500;
    // How often a start routine's wait is looked at again once its notice was due.
    static constexpr int kStartPhaseCheckMs = 100;
    // The one engine, constructed (with its components) on first use.
    static Engine *getInstance();
    // The one engine if getInstance has made it, else null (never creates it).
    static Engine *createdInstance();
    ~Engine() override;

    DeviceDelegat *getDeviceDelegat() const override { return m_deviceDelegat; }
    Params *getParams() const override { return m_stopped ? nullptr : m_params; }
    PasswordsManager *getPasswordsManager() const override { return m_passwordsManager; }
    Configuration *getConfiguration() const { return m_configuration; }
    ConfigManager *getConfigManager() const { return m_configManager; }
    GCodeFileManager *getGCodeFileManager() const { return m_gCodeFileManager; }
    SimpleConfigManager *getDefaultDeviceMacStore() const { return m_defaultDeviceMac; }
    SimpleConfigManager *getLastGCodePathStore() const { return m_lastGCodePath; }

    // A new tree owned by the caller: root "Engine" with every component's subtree (the bare
    // root once the engine has been stopped).
    ConfigList *getConfig() override;
    // Hands the tree to every component; each finds its own node.
    virtual void setConfig(ConfigList *config);
    // Applies the built-in defaults, then the given tree.
    void applyConfig(ConfigList *config) override;
    bool isConnected() const override;
    // The axes and modules the device model takes from the controller at each connection, and
    // the nodes written but never read back ("defaultValues", "jog", "froRegulator").
    QList<QStringList> uncarriedNodes() const override;
    // Number of axes of the device model (12 while not connected).
    int getAxesCount() const override;

    // ---- the trajectory side's view of the engine (trajectory/trajectoryengine.h,
    // enginetrajectory.cpp).
    QObject *signalSource() override { return this; }
    UpdateEngineData getUpdateEngineData() const override;
    bool isAxisHomeRequested(int axis) const override;
    bool isAxisBusy(int axis) const override;
    int getAxisHomeOrder(int axis) const override;
    bool isMotionHeld() const override;
    double getLaserImageVoltage(double x, double y) const override;
    QString gCodeFilePath() const override;
    int getGCodeLineNr() const override;
    double getCurrentXYZVelocity() const override;
    int getFro() const override;
    double currentSpeedRegulator() const override;
    void requestState(EngineState state) override;
    void pathSegmentsFinished(const ActSource &source) override;
    void mdiSegmentsFinished(EngineError::Code code) override;
    void executeMacro(int macro, const ActSource &source) override;
    void setProbingParams(const Vector6 &target, int kind) override;
    void startAct(const ActId &act, const ActSource &source) override;
    void stopAct(const StopActSource &source) override;
    void stopProbing() override;
    void rewindTrajectory() override;

    // The engine sink's texts go out as warning_SIG and info_SIG, its requests as
    // changeProfile_SIG and setDefaultDeviceMac_SIG.
    void warning(const QString &text) override;
    void info(const QString &text) override;
    bool isInEStop() const override { return m_state == EStop; }
    void requestProfileChange(bool doNotSaveConfig) override;
    void setDefaultDeviceMac(const QString &mac) override;

    EngineState getState() const override { return m_state; }
    // The state that scripts see: while MDI runs on a script's behalf, the state before it.
    EngineState getScriptVisibleState() const
    {
        const EngineState state = m_state;
        return state == MDI && !m_operatorMdi ? EngineState(m_stateBeforeMdi) : state;
    }
    // A running number 0..10000 (then 0 again) that identifies one requested execution in the
    // answer signal of its request. Callable from any thread.
    int nextExecutionNumber();
    // True while the machine model reports the axes' reference velocity as zero.
    bool isZeroRefVelocity() const { return m_zeroRefVelocity; }
    bool isStopped() const { return m_stopped; }
    bool isDarkMode() const;

    // Where the engine's own device model and built-in simulator talk: the product's port on
    // every address; tests pick a free loopback port.
    struct MachineModelSettings
    {
        quint16 simulatorPort = 43123;
        QHostAddress simulatorAddress = QHostAddress(QHostAddress::Any);
        quint16 controllerPort = 43123;
    };

    // The owned machine model, null in an engine built without it (the engine's rule tests).
    Device *getDevice() const { return m_device; }
    TrajectoryManager *getTrajectoryManager() const { return m_trajectoryManager; }
    TrajectoryPointsMaker *getPointsMaker() const { return m_pointsMaker; }
    ZerbinSimulatorManager *getSimulatorManager() const { return m_simulatorManager; }
    QThread *getEngineThread() { return &m_engineThread; }
    bool isSimulatorEnabled() const;
    // The connected controller is this program's own simulator (enabled, listening on the port
    // the link connects to, a simulated controller at an address of this computer). The link
    // then keeps its connect-time reply time-out: the simulator runs in this process, so a stall
    // of the desktop is not a lost controller; a real controller gets the short time-out and its
    // loss detection.
    bool isBuiltInSimulatorConnected() const;

    // Orderly stop, run once: from its first step on, requests that would start machine
    // operations are refused; it stops the acts with the caller's source, waits for file work,
    // makes the exit backup, writes the configuration once more and blocks further writes.
    void stop(const StopActSource &stopSrc
              = StopActSource(ActSource(ActSourceType::mainWindowCloseEvent, 0), ActSource(ActSourceType::none, 0),
                              ActStopReason::closeMainWindow));
    bool isStopping() const { return m_stopping; }

    // Settings changed while no controller was connected cannot be saved before one is: the
    // profile's file is written only with a controller connected (a connection's read keeps them
    // over the file's values and writes them). A profile change or the program's end without a
    // connection leaves them unsaved, and says so with this text.
    static QString unsavedSettingsText();
    // Whether leaving the profile now (the program's end, a profile change) would leave settings
    // changed without a controller unsaved: none is connected and the settings in force differ
    // from the profile's file. From the engine's thread the configuration manager is asked at
    // once; from another thread (the close question) the engine's thread is asked and the answer
    // awaited in an event loop (the caller keeps answering its input), at most
    // kUnsavedSettingsAskMs; an engine that has not answered by then counts as leaving changes
    // unsaved when no controller is connected. False once the engine has been stopped.
    bool leavesSettingsUnsaved();
    static constexpr int kUnsavedSettingsAskMs = 3000;

    // Ends a controller connection. While connected, the screen signals are held and the
    // configuration is written once more; in every case further writes are blocked until the
    // next connection's successful read, so the file of the profile that was open is never
    // written with another profile's settings. (The controller itself is told to disconnect
    // once the device model is attached.)
    void disconnectDevice();
    // Longest wait for the device model's disconnect report.
    static constexpr int kDisconnectWaitMs = 5000;
    // Longest wait for an enabled controller's report that it is disabled, before a
    // disconnection.
    static constexpr int kDisableWaitMs = 2000;

    // ---- state and emergencies (enginestates.cpp)
    ActManager *getActManager() const { return m_actManager; }
    Interpreter *getInterpreter() const { return m_interpreter; }
    MdiHistoryStrList *getMdiHistory() const { return m_mdiHistory; }
    // Spindle and coolant off, the state EStop and no axis left requested for homing; false
    // once the engine has been stopped.
    bool resetToEstopState();
    // An operator's E-stop or an emergency: ends an enable's wait for the controller, if one runs.
    void endEnableWaitForEstop();
    // The machine state; in MDI the state before it.
    EngineState getStateBeforeMdi() const
    {
        const EngineState state = m_state;
        return state == MDI ? EngineState(m_stateBeforeMdi) : state;
    }
    bool isCtrlEnabled() const { return m_ctrlEnabled; }
    // The operator texts of the device model's emergencies.
    static QString moduleTypeName(SysModuleType type);
    static QString motionKitText(const MotionKitDescriptor &kit);
    static QString trajProbingStateName(TrajProbingState state);
    static QString trajProbingErrorName(TrajProbingError error);

    // ---- queries (enginequeries.cpp); callable from any thread. Those that read an owned
    // object answer their type's default once the engine has been stopped.
    bool getAxisEnable(int axis) const;
    double getAxisHomingSpeed(int axis) const;
    QList<MotionKitDescriptor> getAxisMotionKits(int axis) const;
    double getAxisPosLimitPlus(int axis) const;
    double getAxisPosLimitMinus(int axis) const;
    QList<ModuleDescriptor> getModuleList() const;
    double getSpindleMaxSpeed() const;
    int getSro() const;
    int getSroMax() const;
    bool isTangentialAxisEnabled() const;
    double getMinUpRotSegAngle() const;
    double getMinPolyAngle() const;
    // The Z the tool lifts to for a turn of the tangential axis.
    double getRotZPoint() const;
    // The axis's "home with all" flag, which goes with its home order (no validity test; false
    // for an axis the model does not have).
    bool getAxisHomeFlag(int axis) const;
    // The axis's "use external points" flag: the axis follows points of another source, not
    // the trajectory's.
    bool getAxisFunctionFlag(int axis) const;
    // Every motion kit of the model, the items the axis settings offer to choose from.
    QList<MotionKitDescriptor> getDeviceItemList() const;
    // The interpreter's actual line (from 0), read without the stopped test.
    int gCodeLineNr() const;
    // The logging switches (console, log file, support link); false once stopped.
    bool isDebugInConsole() const;
    bool isDebugToFile() const;
    bool isDebugByTcp() const;
    // 1: axis A is not angular; 2: axis A is disabled; 3: the lift angle is below pi minus the
    // polygon angle; 0: the tangential axis may be enabled.
    int canEnableTangentialAxis() const;
    int getDefaultFro() const;
    int getDefaultSro() const;
    float getDefaultJogSpeed() const;
    double getDefaultJogStep() const;
    int getDefaultJogMode() const;
    double getDefaultPrecision() const;
    double getMaxGraphVelocity() const;
    double getZPointColorMin() const;
    double getZPointColorMax() const;
    bool getOffOutsInEstop() const;
    // Whether the feed-rate override scales rapid (G0) moves too: the planner's setting.
    bool isFroForG0() const;
    bool getForceDarkMode() const;
    QString getScreenName() const;
    int getJogMode() const;
    QString getJogModeText() const;
    float getJogSpeed() const;
    float getJogStep() const;
    int getFroMax() const;
    double getFeedrateWithFro() const;
    // The value feedrateOverrideChanged_SIG carries: the programmed feed times the override
    // (0 once the engine has stopped).
    double getFeedrateOverride() const;
    bool getProbeResult() const;
    ZerbinType getSimulatorType() const;
    QString getConfigRootName() const;
    IoSignalManager *getIoSignalManager() const { return m_ioSignalManager; }
    // The device facade's readings of a motion kit and of a module's encoder inputs.
    double getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const;
    double getMotionKitAccelLimit(const MotionKitDescriptor &kit) const;
    double getMotionKitJerkLimit(const MotionKitDescriptor &kit) const;
    double getMotionKitStepsPerUnit(const MotionKitDescriptor &kit) const;
    int getModuleEncoderCount(const ModuleDescriptor &module) const;
    // Number of motion kits of the module.
    int getModuleProperty(const ModuleDescriptor &module) const;
    // The laser image job: the output in volts at (x, y) of the job (0 outside it), a copy of
    // the prepared image, and the loaded image's height over width (1.0 without one).
    double getLaserOutputAt(double x, double y) const;
    QImage getLaserImage() const;
    double getLaserImageAspectRatio() const;
    // The tester: its time step between two points in seconds, whether it calculates the
    // program time, and the real tool path's positions it shares with the engine.
    double getTestTimeStep() const;
    bool isCalcTime() const;
    // The tester's chart data of the last test (null without one).
    // The series of the tester's last finished chart test (null before one).
    std::shared_ptr<const GraphSeries> getTestChartData() const;
    // The path of the tester's last path test, which the tool-path views draw.
    ExecutedPoints *getRealTrajectory() { return &m_realTrajectory; }
    // A running test generation (state 2) becomes 1 and the tester's planner is asked to stop.
    void resetTestState();
    // Script connections: how many are open, and whether other hosts may connect.
    int getCommandExecutorsCount() const;
    bool getExtConnEnable() const;
    QString getDefaultDeviceMac() const;
    QString getProfileName() const;
    // The pause is on (torch-height holds join it with the device model's controller).
    bool isTrajectoryHeld() const;
    bool isStartTrajectoryRunning() const;
    // How the program runs have ended (the act manager's record; no run once stopped). Any thread.
    RunEnd getLastRunEnd() const;
    QList<QSharedPointer<Act>> getActs() const;
    // Copies of the fields of every act getActs lists, in its order, each act read in the thread
    // that writes it (engine/actsnapshot.cpp). False when a thread did not answer within 'waitMs';
    // 'records' is then left empty.
    bool getActRecords(QList<ActRecord> &records, int waitMs) const;
    QString getGCodeFilePath() const;
    QString getGCodeLine(int lineNr) const;
    int getGCodeLinesCount() const;
    bool isGCodeFileLoaded() const;
    // The start-from-line settings, read from any thread (false, 0 or 0.0 once the engine has
    // stopped; the previous-view flag then reads true).
    StartTrajMode getStartTrajMode() const;
    AccessMode getStartTrajAccess() const;
    bool getStartTrajDirect() const; // the start dialog is shown
    SpindleReact getStartTrajSpindleMode() const;
    bool getStartTrajFloodOn() const;
    bool getStartTrajMistOn() const;
    double getStartTrajSafeZPos() const;
    bool getStartTrajSpindleOff() const;
    bool getStartTrajCoolOff() const;
    bool getStartTrajShowPrevView() const;
    // The parameters the program changes before the actual line, with their values there; empty
    // while no line is chosen, while the interpreter is busy and outside Idle and E-stop (the
    // pre-run rebuilds the program's segments). *complete (when given) tells an empty map of a
    // line with nothing to restore (true) from one of a pre-run that did not run or failed: a
    // busy or rewritten program, a planner test that did not end its step, a line the
    // interpreter could not build (false), whose modal state is then unknown.
    QMap<int, double> getGCodeLineMap(bool *complete = nullptr) const;
    Jog *getJog() const { return m_jog; }
    ValueRegulator *getFroRegulator() const { return m_froRegulator; }
    // Drives the trajectory's speed regulator: held, the jog speed in JOG, else the override.
    void updateSpeedRegulator();
    // Pauses, waits until the motion is at rest, stops the trajectory manager and releases the
    // pause.
    void stopTrajectoryManagerWithPause(const StopActSource &stopSrc);

    // ---- MDI levels (enginemdi.cpp)
    using SegmentList = QList<QSharedPointer<PathSegment>>;
    static constexpr int MdiDepthLimit = 10;
    ActError::Code execMdi(SegmentList segments, int mdiOperNr);
    bool isMdiDepthLimitAchieved() const;
    void runNextLevelOfMdi(const SegmentList &segments, int mdiOperNr);
    void addMdiSegList(int mdiOperNr);
    // The closed level's operation number, 0 when no level was open.
    int deleteMdiSegList();
    int finishCurrentLevelOfMdi(EngineError::Code errorCode);
    int getMdiLevelCount() const;
    // Whether torch-height control may be switched on in the effective state.
    EngineError::Code checkThcOnAllowed() const;
    bool isAxisMovedByProgram(int axis) const;
    bool isProgramOutsideSoftLimits(const Vector6 &min, const Vector6 &max) const;
    int programSegmentCount() const;
    bool isPauseOn() const { return m_pauseOn; }
    bool isTrajectoryStarted() const { return m_trajectoryStarted; }
    // The loaded program's segments, filled by the interpreter.
    SegmentList *getPathSegments() { return &m_pathSegments; }
    bool isOperatorMdi() const { return m_operatorMdi; }
    // The macro flag of the innermost level (of no level while none is open).
    bool getInnermostMdiFlag() const;

    // ---- operations started and stopped by the act manager (engineacts.cpp)
    ActError::Code executeGCode(const ActSource &source);
    // Answers the MDI request that a refused or failed start leaves waiting.
    void reportMdiStartError(ActError::Code error);
    // The program start conditions, in their fixed order; callable from a pool thread.
    ActError::Code checkStartTrajectory();
    // The last start condition: the IO signals that thread and synchronised-output segments
    // of the program need.
    ActError::Code checkSyncSignals() const;
    ActError::Code startTrajectory(const ActSource &source, bool skipStartDialog);
    ActError::Code runScript(const ActSource &source, const QString &scriptName);
    ActError::Code startProbing();
    ActError::Code startJog(int axis);
    ActError::Code startJogStep(const ActSource &source);
    ActError::Code startHoming();
    ActError::Code startParallelMove(int axis);
    ActError::Code executeAutotuning(int axis);
    ActError::Code runEditorScript(const ActSource &source, const QString &scriptName);
    ActError::Code runStartTrajectoryPyActions(const ActSource &source);
    ActError::Code runStopTrajectoryPyActions(const ActSource &source);
    ActError::Code runFinishTrajectoryPyActions(const ActSource &source);
    ActError::Code startMPG();
    void stopMdiExec(const StopActSource &stopSource);
    void stopTrajectory(const StopActSource &stopSource);
    void stopScript(const StopActSource &stopSource);
    void stopProbing(const StopActSource &stopSource);
    void stopJog(int axis);
    void stopJogStep(const StopActSource &stopSource);
    void stopHoming(const StopActSource &stopSource);
    void stopParallelMove(int axis);
    void stopAutotuning(int axis);
    void stopEditorScript(const StopActSource &stopSource);
    void stopPythonAction(const StopActSource &stopSource, int nr);
    void stopMPG(const StopActSource &stopSource);
    void stopExternalProgram(const StopActSource &stopSource, int index);
    void afterTrajectory(const ActSource &source);
    // Runs the profile's macro script of M-code `number` as a script act to its end; nothing
    // when the profile has no such script.
    void runStartMacro(int number, const ActSource &source);
    // Waits (bounded, delivering events) until the interpreter has no load or rebuild under way;
    // false when it stayed busy.
    bool waitForInterpreter();
    // The engine state from before the outermost open MDI level (the state itself outside MDI).
    EngineState getLastNonMdiState() const;
    QList<QSharedPointer<Act>> getPythonActionActs() const;
    QList<QSharedPointer<Act>> getScriptConnectionActs() const;
    bool isScriptSlotListEmpty() const;
    void resetTrajManagerStopState();

public Q_SLOTS:

    // ---- state and emergencies
    void setEstopState_SLOT(bool on);
    void toggleEstopState_SLOT();
    void resetToIdle_SLOT();
    void setZerbinEnable_SLOT(bool enable);
    // Enables or disables the controller; an enable waits at most 5 s for the controller's
    // enabled state.
    bool enableCtrl_SLOT(bool enable);
    void ctrlStateChanged_SLOT(ZerbinCtrlState state);
    // The controller's state in its first status after a disable went out.
    void ctrlDisableAnswered_SLOT(ZerbinCtrlState state);
    void emcyEStop_SLOT();
    void emcyDisconnected_SLOT();
    void emcySpindleFault_SLOT();
    void emcyPSupplyFault_SLOT();
    void emcyDrvFault_SLOT(MotionKitDescriptor mkDesc);
    void emcyMKitFdbFault_SLOT(MotionKitDescriptor mkDesc);
    void emcyMKitOutFault_SLOT(MotionKitDescriptor mkDesc);
    void emcyMKitVelError_SLOT(MotionKitDescriptor mkDesc);
    void emcyPidFault_SLOT(MotionKitDescriptor mkDesc, double followingError);
    void emcyHwLimit_SLOT(IOSignalDescriptor sigDesc);
    void emcySigPortNotOperational_SLOT(IOFunctionId fnId, SysModuleType modType, int modIndex);
    void emcyTrajProbingError_SLOT(TrajProbingState state, TrajProbingError errorType);
    void emcyHomingError_SLOT(int axisIndex, HomingError hmError, AxisState axisState);
    void deviceNativeUnitsChanged_SLOT(UnitType u);
    void deviceRefPositionChanged_SLOT(Vector6 pos);

    // ---- MDI and program run
    void executeGCodes_SLOT(QStringList gCodes, int mdiOperNr, ActSource src);
    void mdiSegmentsFinished_SLOT(EngineError::Code errorCode);
    void executeMacro_SLOT(int macroNr, ActSource src);
    // A start request of any act (startAct_SIG), refused once the stop has begun.
    void startAct_SLOT(ActId act, ActSource src);
    void setMacroExecution_SLOT(bool value);
    void startTrajFromGUI_SLOT();
    void startTrajectory_SLOT(ActSource startSrc);
    void stopTrajFromGUI_SLOT();
    void stopTrajectory_SLOT(StopActSource stopSrc);
    void stopStartTrajectory_SLOT(StopActSource stopSrc);
    void stopStopTrajectory_SLOT(StopActSource stopSrc);
    void setBeforeStartTrajGcodeList_SLOT(QStringList gcode);
    // Loads a G-code file as the program (engineprogram.cpp); only in EStop or Idle.
    void loadGCodeFile_SLOT(QString file);
    void pauseTrajectory_SLOT(bool pauseOn, bool runPausePyAction);
    void pauseTrajectory_SLOT(bool pauseOn);
    void pauseTrajectoryOn_SLOT();
    void pauseTrajectoryOff_SLOT();
    void togglePause_SLOT();
    // The trajectory manager's report of the program's end.
    void pathSegmentsFinished_SLOT(ActSource src);
    void closeGCodeFile_SLOT();

    void setState_SLOT(EngineState state);

    // ---- controller connection
    void connectToDevice_SLOT(QHostAddress devAddress, QString modelName);
    void startDeviceDiscover_SLOT();
    void connectionFinished_SLOT(ConnectionResult cr);
    void connectionFailed_SLOT(ConnectionResult cr);
    void connectionLost_SLOT(UdpClientStatus status);
    void deviceAxisVelocityLimitChanged_SLOT(int axis, double value);
    void deviceAxisAccelLimitChanged_SLOT(int axis, double value);
    void deviceAxisJerkLimitChanged_SLOT(int axis, double value);
    void offOutsInEstopChanged_SLOT(bool on);

    // ---- program run
    void rewindTrajectory_SLOT();
    void rewindTrajectoryFromTrajManager_SLOT();
    void setGCodeLineNr_SLOT(int lineNr, int dbg);
    void segmentStarted_SLOT(int segNr);
    void segBuildErr_SLOT(QString s);

    // A saved parameter changed: write the configuration within 5 s.
    void savedParamChanged_SLOT();
    void setProfile_SLOT(QString profileName);
    // Re-reads the profile's file; a failed read is reported to the operator and ends the
    // connection.
    bool readConfigurationFromXml_SLOT();
    void writeConfigurationToConfigXml_SLOT();
    // Only in E-stop: blocks writes when asked not to save, disconnects and asks for the
    // profile choice.
    void changeProfile_SLOT(bool doNotSaveConfig);

    // General settings: each forwards to the configuration object, whose change signal the
    // engine relays under the same name. Ignored once the engine has been stopped, except the
    // screen slots.
    void setDefaultFeedrate_SLOT(double value);
    void setDefaultSpindleSpeed_SLOT(double value);
    void setDefaultUnits_SLOT(UnitType value);
    void setDefaultFro_SLOT(int value);
    void setDefaultSro_SLOT(int value);
    void setDefaultJogSpeed_SLOT(float value);
    void setDefaultJogStep_SLOT(double value);
    void setDefaultJogMode_SLOT(int value);
    void setDefaultPrecision_SLOT(double value);
    void setMaxGraphVelocity_SLOT(double value);
    void setZPointColorMin_SLOT(double value);
    void setZPointColorMax_SLOT(double value);
    void setForceDarkMode_SLOT(bool value);
    void setScreen_SLOT(QString screen);
    // Publishes the screen and the dark-mode switch, held back or not.
    void openCurrentScreen_SLOT();

Q_SIGNALS:
    void warning_SIG(QString text);
    void info_SIG(QString text);
    void stateChanged_SIG(EngineState state);
    void longOperationStarted_SIG();
    void longOperationFinished_SIG();
    void homingFinished_SIG();
    void makePointsDbgFile_SIG(QString txt);
    void emcyHomingError_SIG(int axisIndex, HomingError hmError, AxisState axisState);
    void setZerbinEnableRes_SIG(EngineError::Code code);
    void setMacroExecution_SIG(bool value);
    void pauseStateChanged_SIG(bool on);
    void pauseTrajectoryFin_SIG(bool on);
    void startTrajectoryExecuted_SIG();
    void gcodeDataLoaded_SIG(EngineError::Code code, QStringList gCode, bool defaultEye);
    void gcodeFileLoaded_SIG(QString fileName);
    void gcodeFileClosed_SIG(bool success);
    void loadingGCodeFileStarted_SIG(bool load = false);
    void loadingGCodeFileFinished_SIG();
    void loadingGCodeStopped_SIG();
    void changeProfile_SIG(bool doNotSaveConfig = false);
    void showProfilesDialog_SIG();
    // A run's start (the screen's, the keyboard's, a script's) waits for the previous run's
    // after-run step or for the screen set-up's screen-module script: 'reason' says for which
    // (StartWaitReason); NoStartWait once none waits any more, because it ran, was refused or a
    // stop dropped it.
    void startWaitChanged_SIG(int reason);
    void setDefaultDeviceMac_SIG(QString mac);
    void requestLastGCodePath_SIG();
    void emitLastGCodePath_SIG(QString path);
    void addNewLastUsedGCodeFile_SIG(QString path);
    void writeConfigurationToConfigXml_SIG();

    // Relayed from the configuration object.
    KESTRIN_CONFIGURATION_SIGNALS

    // Requests of the script link, each delivered queued to the engine thread and answered by
    // the signal named with it; the script host waits for the answer.
    void executeGCodes_SIG(QStringList lines, int number, ActSource source); // mdiFinished_SIG
    void mdiFinished_SIG(int number, EngineError::Code code);
    void stopAct_SIG(StopActSource stopSource);
    void stopTrajectory_SIG(StopActSource stopSource); // stopTrajectoryExecuted_SIG
    void stopStopTrajectory_SIG(StopActSource stopSource);
    void stopTrajectoryExecuted_SIG();
    void setParallelMoveParams_SIG(int axis, double position, double velocity);
    void startAct_SIG(ActId act, ActSource source); // parallelMovingComplete_SIG for parallel moves
    void parallelMovingComplete_SIG(int axis, EngineError::Code code);
    void zeroRefVelChanged_SIG(bool zero);
    void trajectoryIsRunningChanged_SIG(bool running);
    void connectionFailed_SIG(ConnectionResult cr);
    void connectionLost_SIG(UdpClientStatus status);
    void verMismatchMsgBoxShow_SIG();
    void setConfigFromXmlCompleted_SIG();
    // Requests that reach the slots of the same stem in "EngineThread".
    void connectToDevice_SIG(QHostAddress devAddress, QString modelName);
    void startDeviceDiscover_SIG();
    void startTrajectory_SIG(ActSource source);
    void pauseTrajectory_SIG(bool pauseOn, bool runPausePyAction);
    void rewindTrajectory_SIG();
    void setGCodeLineNr_SIG(int lineNr, int dbg);
    void loadGCodeFile_SIG(QString file);
    void setEstopState_SIG(bool on);
    void setZerbinEnable_SIG(bool enable);
    // The orderly stop's blocking hand-overs into the owned objects' threads.
    void cleanupDevice_SIG();
    void cleanupTPM_SIG();

    // Requests of the trajectory manager and the points maker; setState_SIG is also any
    // thread's request of a state change, queued into "EngineThread".
    void setState_SIG(EngineState state);
    void pathSegmentsFinished_SIG(ActSource source);
    void mdiSegmentsFinished_SIG(EngineError::Code code);
    void executeMacro_SIG(int macro, ActSource source);
    void setProbingParams_SIG(Vector6 target, int kind);
    void stopProbing_SIG();
    void rewindTrajectoryFromTrajManager_SIG();

public:
    // ---- Machine-function requests (enginefunctions.cpp). The checks read the effective state
    // (the state before MDI while MDI runs); the queries are callable from any thread.
    EngineError::Code checkSpindleStartConditions(int direction) const;
    // Whether a write to the pin may pass: 29 no such pin, 27 input port, 28 pin bound to an IO
    // signal, 25 an analog value that is not a finite single-precision number; 0 otherwise.
    // In E-stop with "offOutsInEstop" on the value becomes 0.
    EngineError::Code checkIOWrite(const IOPinDescriptor &pin, IOPinVal &value) const;
    // The value of a pin of the device model: 29 when the device model has no such pin.
    EngineError::Code getIOPinValue(const IOPinDescriptor &pin, IOPinVal &value) const;
    // One channel of the module's first encoder port of the type (either direction): 30 when
    // the module has no such port, 29 when the channel is not a pin of it.
    EngineError::Code getEncoderIOValue(const ModuleDescriptor &module, IOPortType type, int channel,
                                        IOPinVal &value) const;
    EngineError::Code getEncoderIOAngle(const ModuleDescriptor &module, int channel, IOPinVal &value) const;
    EngineError::Code getEncoderIOPosition(const ModuleDescriptor &module, int channel, IOPinVal &value) const;
    EngineError::Code getEncoderIORPM(const ModuleDescriptor &module, int channel, IOPinVal &value) const;
    // The device model's torch-height controller (null without one).
    THCController *getThcController() const;
    bool isThcOn() const;
    // 18 without a controller, 40 MPG, 41 JOG, 42 homing in the effective state; 0 otherwise
    // (also in an MDI level the operator opened).
    EngineError::Code checkThcMotionState() const;
    // Spindle requests still waiting for the spindle's analog output (engine thread only).
    int pendingSpindleRequestCount() const { return m_pendingSpindleRequests.size(); }

public Q_SLOTS:
    void setSpindleState_SLOT(int number, int state);
    void spindleCwToggle_SLOT();
    void spindleCcwToggle_SLOT();
    void spindleAOAchieved_SLOT();
    void setSpindleSpeed_SLOT(int number, double speed);
    void setSpindleMaxSpeed_SLOT(double speed);
    void spindleOutsChanged_SLOT(IOPinVal cw, IOPinVal ccw, IOPinVal ao);
    void setSroValue_SLOT(int number, int value);
    void floodToggle_SLOT();
    void mistToggle_SLOT();
    void setFloodEnable_SLOT(int number, bool on);
    void setMistEnable_SLOT(int number, bool on);
    void setIOValue_SLOT(int number, IOPinDescriptor pin, IOPinVal value);
    void setFroSpeed_SLOT(int number, int value);
    // The operator's request (screen widgets): as the numbered one, answered with number -1.
    void setFroSpeed_SLOT(int value);
    void froValueChanged_SLOT(double value);
    void setThcState_SLOT(int number, ThcState state);
    void setThcStateOffRequest();
    void setThcStateOnRequest();

Q_SIGNALS:
    // Requests of scripts and screens, each answered with the request's number and a code; the
    // engine answers every request, also one it refuses (38 once it has been stopped).
    void setSpindleState_SIG(int number, int state);
    void setSpindleStateFinished_SIG(int number, EngineError::Code code);
    void setSpindleSpeed_SIG(int number, double speed);
    void setSpindleSpeedFinished_SIG(int number, EngineError::Code code);
    void setSroValue_SIG(int number, int value);
    void setSroFinished_SIG(int number, EngineError::Code code);
    void setFloodEnable_SIG(int number, bool on);
    void setFloodEnabledFinished_SIG(int number, EngineError::Code code);
    void setMistEnable_SIG(int number, bool on);
    void setMistEnabledFinished_SIG(int number, EngineError::Code code);
    void setIOValue_SIG(int number, IOPinDescriptor pin, IOPinVal value);
    void setIOValueRes_SIG(int number, EngineError::Code code);
    void setFroSpeed_SIG(int number, int value);
    void setFroFinished_SIG(int number, EngineError::Code code);
    void setThcState_SIG(int number, ThcState state);
    void setThcStateFinished_SIG(int number, EngineError::Code code);
    // Relayed from the device model and the torch-height controller.
    void spindleSpeedChanged_SIG(double speed);
    void spindlePercStartAchieved_SIG();
    void thcStateChanged_SIG(ThcState state);
    void cwPercChanged_SIG(float percent);
    void ccwPercChanged_SIG(float percent);
    // To the device model, past the engine's checks.
    void device_setIOValue_SIG(IOPinDescriptor pin, IOPinVal value);
    void device_setThcState_SIG(ThcState state);

private:
    void connectMachineFunctions();
    // Answers the waiting spindle requests (engine thread only).
    void answerSpindleRequests(EngineError::Code code);
    // A request that the device model takes in its own thread is answered from there, after
    // everything sent to it before.
    void answerAfterDevice(const std::function<void()> &answer);
    QList<int> m_pendingSpindleRequests;
    QList<int> m_pendingThcRequests;
    // ---- end of machine-function requests
    // --- machine-function slots ---
public:
    // The planner tester's trajectory manager, plugged in by its owner (engine thread); the
    // planner settings the engine relays are handed over to it from then on, and its own thread
    // applies them between tests. A deleted manager unplugs itself.
    void setTesterTrajectoryManager(TesterTrajManager *manager);
    // Tells the device model how much of the overridden programmed feed the machine achieves.
    void updateAchievedFeedratePerc();
    // Publishes the programmed feed with the override applied (units per minute).
    void emitFeedrateOverride();
    // The laser manager's image settings and gray-to-voltage line (index 0 slope, 1 offset),
    // callable from any thread; 0 or false once the engine has been stopped (enginelaser.cpp).
    double getLaserImgBrightness() const;
    double getLaserImgContrast() const;
    double getLaserImgBWThreshold() const;
    double getLaserImgPixelSize() const;
    double getLaserImgWidth() const;
    double getLaserImgHeight() const;
    bool getLaserKeepAspectRatio() const;
    int getLaserImgColorMode() const;
    int getLaserRasterOrientation() const;
    double getLaserGTV(int index) const;
    // The colour mode and the raster orientation as their types, and the loaded picture's height
    // over width in pixels (1 without one, and once stopped).
    ImgColorMode getLaserImgBW() const;
    RasterOrientation getLaserDir() const;
    double getLaserImgRatio() const;

private Q_SLOTS:
    // Switch-ons of the facade: passed to the device model unless in the effective E-stop.
    void spindleOnCw_SLOT();
    void spindleOnCcw_SLOT();
    void floodOn_SLOT();
    void mistOn_SLOT();
    // The programmed spindle speed (S) to the device model and the laser's voltage point.
    void spindleSpeedChanged_SLOT(double speed);
    // Triggers of the Python actions: a pin changed while connected, a parameter changed. The
    // pin report comes by value: it crosses from the device's thread, where a pointer would
    // no longer hold by the time the slot runs.
    void ioPinValueChanged_SLOT(IOPinDescVal pinValue);
    void paramChanged_SLOT(Param p);
    // Overrides and the achieved feed.
    void froSpeedChanged_SLOT(int fro);
    void feedrateChanged_SLOT(double feedrate);
    void resultantVelChanged_SLOT(double velocity);
    void setFroForG0_SLOT(bool on);
    void froForG0Changed_SLOT(bool on);
    void recalcGCodeTime_SLOT();
    // Torch height control.
    void thcStateChanged_SLOT(ThcState state);
    void thcTorchSignalOnChanged_SLOT(bool torchOn);
    // Planner and path-optimiser settings; a value that is not a finite number changes nothing.
    void setMinPolyAngle_SLOT(double angle);
    void setMinUpRotSegAngle_SLOT(double angle);
    void setParsFill_SLOT(double value);
    void setRotZPoint_SLOT(double value);
    void setSafeZPosition_SLOT(double value);
    void enableRotAxis_SLOT(bool on);
    void setMaxDeviationXYZ_SLOT(double value);
    void setMaxDeviationABC_SLOT(double value);
    // The machine's planner settings, copied to the planner tester's trajectory manager.
    void minPolyAngleChanged_SLOT(double value);
    void minUpRotSegAngleChanged_SLOT(double value);
    void parsFillChanged_SLOT(double value);
    void rotAxisChanged_SLOT(bool on);
    void rotZPointChanged_SLOT(double value);
    void safeZPointChanged_SLOT(double value);
    // Coordinates, units and the built-in simulator.
    void changeAxesDirs_SLOT(QList<double> dirs);
    void workOffsetChanged_SLOT(Vector6 offset);
    void paramsBaseUnitsChanged_SLOT(UnitType units);
    void setSimulatorEnable_SLOT(bool enable);
    void setSimulatorType_SLOT(ZerbinType type);
    // The laser image route for a script: answered with the request's number, also when the
    // engine has been stopped (false).
    void loadLaserImageAndSetRequest_SLOT(QString filePath, int number);

private:
    // Loads, adjusts and saves the image and loads its engraving job; false when a step failed.
    bool runLaserImageRoute(const QString &filePath);
    // Runs the route requests one after another, in the order they came.
    void queueLaserImageRoute(const QString &filePath, int number, bool numbered);
    // Switches the spindle off when it runs, else on in the direction (1 clockwise).
    void toggleSpindle(int direction);
    // The programmed feed times the override in percent (0 once the engine has stopped).
    double overriddenFeedProduct() const;
    // A planner setting for the planner tester, whose thread may be inside a test: handed over to
    // its manager, applied there between tests (nothing once stopped or without a manager).
    void handToTester(std::function<void(TrajectoryManager &)> setting);
    TesterTrajManager *m_testerTrajManager = nullptr;
    HoldPoint m_testerSettingHold;
    // --- end of machine-function slots ---
    // --- machine-function signals ---
Q_SIGNALS:
    void device_spindleOnCw_SIG();
    void device_spindleOnCcw_SIG();
    void device_floodOn_SIG();
    void device_mistOn_SIG();
    void feedrateOverrideChanged_SIG(double value);
    void loadLaserImageAndSetRequest_SIG(QString filePath, int number);
    void loadLaserImageAndSetAnswer_SIG(int number, bool result);
    // --- end of machine-function signals ---
    // ---- Controller connection, configuration, scripts and laser
    // (engineconnection.cpp, engineconfig.cpp, enginescripts.cpp)
public:
    // The 14 info-frame keys and values of a controller's descriptor, in the order they are
    // sent; empty when the controller sent no descriptor body.
    static QList<QPair<QString, QString>> deviceInfoRecord(const ZerbinDescriptor &descriptor);
    static QString connectionResultName(ConnectionResult cr);
    static QString udpClientStatusName(UdpClientStatus status);
    // Writes the connected controller's info record into the logging hub.
    void publishDeviceInfo();
    void takeDevicePositions();
    EngineLogHub *getDebugger() const { return m_debugger.get(); }
    // The engine's record in the object-lifetime debugger; its routines add entries while
    // object debugging is on.
    ObjectDebugData *getDebugData() const { return m_debugData; }
    EnginePythonActions *getPythonActions() const { return m_pythonActions; }
    EngineScriptSlot *getEngineScriptSlot() const { return m_engineScriptSlot.get(); }
    // The power-scheme and keep-awake calls; replaced before the first connection by tests.
    void setPowerPlatform(std::unique_ptr<PowerPlatform> platform);
    PowerPlatform *getPowerPlatform() const { return m_powerPlatform.get(); }
    // The processor minimum state in force before the first connection raised it (-1: none).
    int getSavedMinCpuPercent() const { return m_savedMinCpuPercent; }
    // Whether a script name may be run: one plain file name (taken from the profile's scripts
    // folder) or a path to a file in that folder or the program's python folder. Gives the
    // path to run, or a null text.
    static QString confinedScriptPath(const QString &scriptName);
    ActError::Code getPythonCheckResult() const { return m_pythonCheckResult; }
    int getScriptInstanceCount() const;
    // Internal operations of the script acts.
    QSharedPointer<EngineScriptSlot> createPython();
    void deletePython(int appNr);
    LaserManager *getLaserManager() const { return m_laserManager; }
    // Laser requests that several script connections may wait for answer with the request's
    // number (-1: the operator's or the engine's own request).
    static constexpr double kLaserManualOutMin = -0.00001;
    static constexpr double kLaserManualOutMax = 100010.0;

public Q_SLOTS:
    void verMismatchMsgBoxResult_SLOT(bool uploadFirmware);
    void debugGeneralFrameRequest_SLOT();
    void getProfileDirectory_SLOT();
    void debug_SLOT(QString text);
    bool setConfigurationFromConfigXml_SLOT();
    void setDebugInConsole_SLOT(bool on);
    void setDebugToFile_SLOT(bool on);
    void setDebugByTcp_SLOT(bool on);
    void checkPythonInstallation_SLOT(ActSource src);
    void runPyAction_SLOT(ActSource src, int opNr, QString actionName);
    void scriptFinished_SLOT(int appNr, StopActSource stopSrc, bool success);
    void scriptFinished_SLOT(StopActSource stopSrc, bool success);
    void pyStateChanged_SLOT(int state, int appNr);
    // The laser image route (enginelaser.cpp).
    void loadLaserImageAndSet_SLOT(QString filePath);
    // Builds the job from the saved image and loads it; false when that failed or was refused.
    bool setLaserImage_SLOT();
    void saveLaserImage_SLOT();
    void setLaserMode_SLOT(LaserMode v, bool fromScript, int requestNr);
    void setLaserMode_SLOT(LaserMode v);
    void setLaserManualOut_SLOT(double v, int requestNr);
    void laserModeChanged_SLOT(LaserMode v);
    void laserManualOutChanged_SLOT(double v);

Q_SIGNALS:
    void loadLaserImageAndSet_SIG(QString filePath);
    void loadLaserImageAndSetFinished_SIG(bool result);
    void loadLaserImage_SIG(QString filePath);
    void updateLaserImage_SIG();
    void saveLaserImage_SIG();
    void laserImageLoaded_SIG(bool result);
    // The laser manager's reason for a picture it did not load, just before its answer (the laser
    // dialog shows it; the engine's own laser route says it as a warning).
    void laserImageRefused_SIG(QString reason);
    void laserImageUpdated_SIG();
    void laserImageSaved_SIG(bool result);
    void laserImageChanged_SIG(double width, double height);
    void setLaserMode_SIG(LaserMode v, bool fromScript, int requestNr);
    void setLaserModeFinished_SIG(int requestNr, EngineError::Code code);
    void setLaserManualOut_SIG(double v, int requestNr);
    void setLaserManualOutFinished_SIG(int requestNr, EngineError::Code code);
    void uploadFirmware_SIG();
    void debugEstablishConnection_SIG(bool connected);
    void debugSendGeneralFrame_SIG();
    void profileDirectory_SIG(QString profilePath);
    void debug_SIG(QString text);
    void profileChanged_SIG();
    void debugInConsoleChanged_SIG(bool on);
    void debugToFileChanged_SIG(bool on);
    void debugByTcpChanged_SIG(bool on);
    void pyStateChanged_SIG(int state, int appNr);
    void runPyAction_SIG(ActSource src, int opNr, QString actionName);
    void runPyActionFinished_SIG(int opNr, EngineError::Code result);
    void checkPython_SIG(ActSource src);

private:
    // Creates the logging hub, the Python actions and the engine's script slot and wires the
    // connection's signals; called once from createObjects.
    void connectControllerConnection();
    // The controller's state value while it is enabled.
    static constexpr int kCtrlEnabledState = 3;
    // Disables an enabled controller and waits (bounded) for its report; part of every
    // deliberate disconnection.
    void disableCtrlBeforeDisconnect();
    // Asks the controller to enable or disable; a disable is unconfirmed until the controller
    // shows itself disabled or in fault after it went out.
    void requestCtrlEnable(bool enable);
    // A controller state report: once the link has answered an unconfirmed disable with the
    // controller still running, its disabled or fault report confirms it.
    void noteCtrlReport(ZerbinCtrlState state);
    // Restores the processor minimum state saved at the first connection (the orderly stop).
    void restoreMinCpuPercent();
    // The orderly stop: the program-wide message handler this engine installed is taken out, and
    // the forwarder feeding this engine's hub is deleted.
    void stopLogging();
    void connectLaser();
    bool isLaserSignalAssigned() const;
    // Closing the program ends the laser mode Image (answered as a mode request).
    void closeLaserImageMode();
    // The program load of loadGCodeFile_SLOT; with a text, that text is the program and file
    // only names it (the laser job loads what it has just written). order is the load's request
    // number (0: a load asked for by this call). Returns the code it announced (FunctionStopped
    // for a stopped load; OtherFailure when it announced nothing: refused because another
    // program operation waits further up this thread).
    EngineError::Code loadGCodeProgram(const QString &file, const QByteArray *text, quint64 order = 0);
    // Load requests (the operator's and the scripts') in the order they came. A load or a view
    // rebuild waits for its task in an event loop of the engine thread; a load request delivered
    // there would run inside it and announce its program before the waiting one announces its
    // own. Requests are queued instead and run, one after another, once no program operation
    // waits (engine thread only).
    struct LoadRequest
    {
        QString file;
        int number = 0;
        bool numbered = false;
        quint64 order = 0; // given by queueLoad
    };
    void queueLoad(LoadRequest request);
    // Every load request gets the next number as it is asked for; a stop of loading stops every
    // load asked for before it that has not ended, the running one and those still waiting
    // their turn, whenever their tasks start (engine thread only). A script's stop of its own
    // load (stopScriptLoad_SLOT) stops that one alone: m_loadStoppedAlone is then the number of
    // the running load it stopped.
    quint64 m_loadRequests = 0;
    quint64 m_loadsStoppedThrough = 0;
    quint64 m_loadStoppedAlone = 0;
    bool isLoadStopped(quint64 order) const
    {
        return order <= m_loadsStoppedThrough || (order != 0 && order == m_loadStoppedAlone);
    }
    // The queued request whose load runs now (order 0 when none runs).
    LoadRequest m_runningLoad;
    void runQueuedLoads();
    // Opens and closes a program operation's wait; the close has the loads queued meanwhile run.
    void beginProgramWait() { ++m_programWaitDepth; }
    void endProgramWait();
    // The work on the program's lists under way, from its first wait until its lists are
    // written, before it tells of its end: a run's start that comes meanwhile (delivered by one
    // of its waits' event loops) is refused at once, naming the work (ActManager asks
    // programWorkText), and so is every run start still waiting for the after-run step as the
    // work begins: no start is kept across a load, a close or a rebuild, to run a program the
    // operator did not start. A start sent while this thread was held inside the work without
    // delivering events (a blocking wait for the window or the planner test) is still in its
    // queue when the work ends: the starts queued before the end's marker are refused as the
    // work's too, those sent after it run. (Engine thread.)
    enum class ProgramWork { None, Load, Close, Rebuild };
    class ProgramWorkScope
    {
    public:
        ProgramWorkScope(Engine *engine, ProgramWork work);
        // Ends the work where its lists are written (at the latest as the scope goes).
        void end();
        ~ProgramWorkScope() { end(); }
        ProgramWorkScope(const ProgramWorkScope &) = delete;
        ProgramWorkScope &operator=(const ProgramWorkScope &) = delete;

    private:
        Engine *m_engine;
        ProgramWork m_work;
        ProgramWork m_previous;
        bool m_ended = false;
    };
    ProgramWork m_programWork = ProgramWork::None;
    // The ends whose markers have not come through this thread's queue yet, and the last
    // ended work.
    int m_programWorkEndsQueued = 0;
    ProgramWork m_endedProgramWork = ProgramWork::None;
    static QString programWorkName(ProgramWork work);
    // A program operation waits (the interpreter's own busy state included).
    bool isProgramBusy() const;
    QList<LoadRequest> m_queuedLoads;
    bool m_loadsRunning = false;
    // Written by the engine thread; the orderly stop reads it in its caller's.
    std::atomic<int> m_programWaitDepth{0};
    // A load waits for its task (a rebuild asked for meanwhile is refused).
    bool m_loadWaiting = false;
    LaserManager *m_laserManager = nullptr;
    // Laser image route requests not yet run, and whether one is running (engine thread only).
    struct LaserRouteRequest
    {
        QString filePath;
        int number = 0;
        bool numbered = false;
    };
    QList<LaserRouteRequest> m_laserRoutes;
    bool m_laserRouteRunning = false;
    // The action lists as the engine drives them (null when the list is); the engine's files
    // other than the ones that make the lists reach them only through these.
    EnginePythonActions *pythonActionRunner() const;
    EngineGuiActions *guiActionRunner() const;
    std::unique_ptr<EngineLogHub> m_debugger;
    // Whether this engine installed the program-wide message handler (at a connection).
    std::atomic<bool> m_installedMessageHandler{false};
    EnginePythonActions *m_pythonActions = nullptr;
    std::unique_ptr<EngineScriptSlot> m_engineScriptSlot;
    std::unique_ptr<PowerPlatform> m_powerPlatform;
    int m_savedMinCpuPercent = -1;
    QList<QSharedPointer<EngineScriptSlot>> m_pythons;
    ActError::Code m_pythonCheckResult = ActError::Ok;
    // ---- end of controller connection, configuration, scripts and laser
    // ---- Configuration tree, script-connection password and script requests
    // (engineconfig.cpp, enginescripts.cpp, autotuningexeproxy.h)
public:
    // Applies the cam-interpreter dialog's settings tree ("interpreter" > "camInterpreter"),
    // with "grindRad" set to half the spindle tool's diameter, to every component and has the
    // interpreter load the cam file with them. Callable from any thread (the work runs in
    // "EngineThread"); nothing once the engine has stopped, and nothing (with a warning) when
    // the tool's diameter is not a finite number.
    void applyCamInterpreterConfig(ConfigList *config);
    // The password that script connections from other hosts must present. Handed straight to
    // the script-connection controller, which keeps only its salted hash: it travels in no
    // signal and no log. An empty text clears it. Callable from any thread.
    void setExtMsgControllerPassword(const QString &password);
    // Whether the candidate is the script-connection password (false while none is set).
    bool verifyExtConnPassword(const QString &candidate) const;
    bool isExtConnPasswordSet() const;

private Q_SLOTS:
    // --- configuration and script slots ---
    // Runs a screen widget's event script; only a script of the profile's scripts folder or the
    // program's python folder (a warning otherwise).
    void runGuiPythonAction_SLOT(GuiEventScript ges);
    // Runs the profile's probing script as the act runScript.
    void runProbingScript_SLOT(ActSource src);
    // --- end of configuration and script slots

Q_SIGNALS:
    // --- configuration and script signals ---
    // Whether a script-connection password is set; the password itself is never sent.
    void extMsgControllerPasswordChanged_SIG(bool passwordSet);
    // --- end of configuration and script signals

private:
    // The program's script-connection controller (created on first use), with its password
    // report relayed.
    EngineScriptConnections *scriptConnectionController();
    // ---- end of configuration tree, script-connection password and script requests
    // ---- Manual motion and controller-run functions (enginemanual.cpp)
public:
    // The probing conditions, first failure first; callable from any thread.
    EngineError::Code checkProbingConditions(const QVector<double> &positions, int probeNr, double velocity) const;
    // The probe touched in the last probing move (parameter 5060).
    bool isProbeSuccessful() const;

public Q_SLOTS:
    void jogEvent_SLOT(JOG_EVENT event);
    void jogStart(int axis, Direction direction, ActSource source);
    void jogStop(StopActSource stopSource);
    void changeJogMode_SLOT();
    void setJogMode_SLOT(int mode);
    void setJogSpeed_SLOT(float speed);
    void setJogStep_SLOT(float step);
    void jogModeChanged_SLOT(int mode);
    void jogSpeedChanged_SLOT(float speed);
    int startMPGOnAxis_SLOT(int axis, double increment);
    void stopMPGOnAxis_SLOT(int axis);
    int executeHomingOnAllAxes_SLOT(ActSource source);
    int executeHomingOnAxis_SLOT(int axis, ActSource source);
    // A numbered homing request (axis -1: all axes): answered with homingRequestFinished_SIG
    // once the homing ends, or at once when it is refused.
    void executeHomingRequest_SLOT(int axis, int number, ActSource source);
    void axisHomeComplete_SLOT(int axis, bool success);
    void setProbingParams_SLOT(Vector6 target, int probeNr);
    void setParallelMoveParams_SLOT(int axis, double pos, double vel);
    // A numbered parallel move: answered with parallelMoveFinished_SIG at its end, or at once
    // with the refusal's code.
    void startParallelMoveRequest_SLOT(int axis, double pos, double vel, int number, ActSource source);
    void parallelMovingComplete_SLOT(int axis);
    void setAutotuningParams_SLOT(int axis, double stiffness, double motionDist);
    void autotuningComplete_SLOT(int axis, bool success);
    void grindInSafeArea_SLOT(double minDist);

Q_SIGNALS:
    void jogEvent_SIG(JOG_EVENT event);
    void jogSpeedChanged_SIG(float speed);
    void jogStepChanged_SIG(float step);
    void jogModeChanged_SIG(int mode);
    void jogModeChanged_SIG(QString mode);
    void setJogMode_SIG(int mode);
    void setJogModeFinished_SIG(EngineError::Code code);
    void setJogSpeed_SIG(float speed);
    void setJogSpeedFinished_SIG(EngineError::Code code);
    void setJogStep_SIG(float step);
    void setJogStepFinished_SIG(EngineError::Code code);
    void executeHomingOnAllAxes_SIG(ActSource source);
    void executeHomingOnAxis_SIG(int axis, ActSource source);
    void executeHomingRequest_SIG(int axis, int number, ActSource source);
    void homingRequestFinished_SIG(int number, EngineError::Code code);
    void startParallelMoveRequest_SIG(int axis, double pos, double vel, int number, ActSource source);
    void parallelMoveFinished_SIG(int number, int axis, EngineError::Code code);
    void setAutotuningParams_SIG(int axis, double stiffness, double motionDist);
    // Switches the tangential (rotation) axis of the planner.
    void enableRotAxis_SIG(bool on);

private:
    void connectManualMotion();
    // The answer to the numbered homing request of the homing that has just ended.
    void answerHomingRequest(EngineError::Code code);
    // Sets the home request of each listed axis (axis, value) and returns once the device facade
    // shows them all (false when it does not within a bound far above any plausible delay).
    bool setHomeRequests(const QList<QPair<int, bool>> &requests);
    double m_jogVelocity = 0.0;
    int m_jogStepAxis = 0;
    int m_jogStepDirection = 1;
    int m_mpgAxis = 0;
    int m_mpgStopAxis = 0;
    Vector6 m_probingTarget;
    int m_probeNumber = 0;
    Vector6 m_parallelMoveTargets;
    Vector6 m_parallelMoveVelocities;
    Vector6 m_autotuningStiffness;
    Vector6 m_autotuningMotionDist;
    // Request numbers of the numbered homing and of each axis' parallel move, -1 for none.
    int m_homingRequestNr = -1;
    int m_parallelMoveRequestNr[6] = {-1, -1, -1, -1, -1, -1};
    // ---- end of manual motion and controller-run functions
    // Script command support: requests of the script commands that several connections can wait
    // for at once. Each carries the number that its answer carries back (nextExecutionNumber), so a
    // connection never takes another's answer, and each is answered also when it is refused (the
    // engine stopping or stopped, a busy interpreter), so no command waits for ever.
public:
    // Where the one engine of getInstance has its device model and simulator talk; set before
    // the first getInstance (tests point it at a free loopback port).
    static void setInstanceMachineModelSettings(const MachineModelSettings &settings);
    static MachineModelSettings instanceMachineModelSettings();

public Q_SLOTS:
    void scriptLoadGCodeFile_SLOT(QString file, int number);
    void scriptCloseGCodeFile_SLOT(int number);
    void scriptSetGCodeLineNr_SLOT(int lineNr, int number);
    void scriptStartTrajectory_SLOT(ActSource source, int number);
    void scriptPauseTrajectory_SLOT(bool pauseOn, int number);
    // Stops the load that the script's request with this number asked for, and no other: one
    // still waiting its turn is dropped without being begun (the loaded program stays) and
    // answered as stopped; the running one ends as a stopped load. A number whose load has ended
    // changes nothing.
    void stopScriptLoad_SLOT(int number);

Q_SIGNALS:
    void scriptLoadGCodeFile_SIG(QString file, int number); // gcodeFileLoadAnswer_SIG
    void gcodeFileLoadAnswer_SIG(int number, EngineError::Code code);
    void stopScriptLoad_SIG(int number);
    void scriptCloseGCodeFile_SIG(int number); // gcodeFileCloseAnswer_SIG
    void gcodeFileCloseAnswer_SIG(int number, bool success);
    void scriptSetGCodeLineNr_SIG(int lineNr, int number); // actualGCodeLineAnswer_SIG
    void actualGCodeLineAnswer_SIG(int number, int lineNr);
    void scriptStartTrajectory_SIG(ActSource source, int number); // startTrajectoryAnswer_SIG
    void startTrajectoryAnswer_SIG(int number);
    void stopStartTrajectory_SIG(StopActSource stopSource);
    void scriptPauseTrajectory_SIG(bool pauseOn, int number); // pauseTrajectoryAnswer_SIG
    void pauseTrajectoryAnswer_SIG(int number);
    void stopDbgGraph_SIG();

private:
    // Wires the requests above to their slots (from createObjects).
    void connectScriptCommandSupport();
    // End of script command support.

    // --- connection table ---
public:
    // The rows of the connection table as made at construction, and those that failed.
    const QList<EngineConnectionRow> &getConnectionRows() const { return m_connectionRows; }
    QList<EngineConnectionRow> getFailedConnectionRows() const;
    Tester *getTester() const { return m_tester; }
    StartTrajManager *getStartTrajManager() const { return m_startTrajManager; }
    CoorsTranslationManager *getCoordTransManager() const { return m_coordTransManager; }
    DiagnosticManager *getDiagnosticManager() const { return m_diagnosticManager; }
    EngineGuiActions *getGuiPythonActions() const { return m_guiPythonActions; }

public Q_SLOTS:
    // Forwarding steps: the translation of the coordinates, the axes handed back after a
    // controller-run jog or handwheel motion, and the editor request of a screen widget.
    void changeCoordTrans_SLOT(QSharedPointer<CoordTranslationParams> params);
    void resetCoordTrans_SLOT(int waitToResultMs);
    void axisJogComplete_SLOT(int axisNr);
    void axisMpgComplete_SLOT(int axisNr);
    void editGCode_SLOT();
    // The program's view, the planner tester and the point number of the coordinate
    // translation (engineview.cpp).
    bool updateView_SLOT(bool recalcGCodeTime, QStringList setConfigGCodes = QStringList());
    void reopenGCode_SLOT();
    void stopLoadingGCode_SLOT(StopActSource stopSrc);
    void gCodeError_SLOT(QString err);
    void clearRealTraj_SLOT();
    void setCalcTime_SLOT(bool v);
    void testTimeChanged_SLOT(double val, TestType type, bool end);
    void makeTest_SLOT(TestType type);
    void makeTestRealView_SLOT();
    void makeGraphTest_SLOT();
    void finishTestPointsGenerating_SLOT();
    void generatingTestPointsFinished_SLOT(TestType type, bool stopped);
    void ptNrChanged_SLOT(uint16_t ptNr);
    // A pin write of the device facade: the engine's checks, as for a numbered request that
    // nobody waits for.
    void setIOValue_SLOT(IOPinDescriptor pin, IOPinVal value);
    // The operator's message for an act start the act manager refused.
    void startActionResult_SLOT(ActId act, ActError::Code err, QString scriptName, bool showWarning);

Q_SIGNALS:
    void rotAxisChanged_SIG(bool value);
    void cleanupTester_SIG();
    // The segment hand-over with the path views: the request (waitForSegmentsAccess), the
    // views' answer (relayed from their manager), and the engine's return of the segments once it
    // is done with them, from which on the views may read them again.
    void getAccessToClearSegments_SIG();
    void accessToClearSegments_SIG();
    void segmentsAccessReturned_SIG();
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource startSrc);
    void actExecCntChanged_SIG(ActId id, int execCnt);
    void assertInfoReceived_SIG(AssertInfo assertInfo);
    void hfInfoReceived_SIG(HFInfoData hfInfo);
    void trajSyncEvent_SIG();
    void getTrajectorySyncEvent_SIG();
    void setBeforeStartTrajGcodeList_SIG(QStringList gcode);
    void clearRealTraj_SIG();
    void showSTMDialog_SIG(bool gCodeExacAvail);
    void trajpointsPut_SIG(const TrajPointReports &points);
    void actualGCodeLineChanged_SIG(int nr);
    void closeGCodeFile_SIG();
    void reopenGCode_SIG();
    void updateView_SIG(bool recalcGCodeTime, QStringList setConfigGCodes);
    void stopLoadingGCode_SIG(StopActSource stopSrc);
    void recalcGCodeTime_SIG();
    void setCalcTime_SIG(bool v);
    void emitLastUsedGCodeList_SIG();
    void setLastGCodePath_SIG(QString path);
    void trajectoryViewReady_SIG();
    void buildingSegmentsProgress_SIG(int percentReady);
    void optymalizationProgress_SIG(int percentReady);
    void loadingGCodeProgress_SIG(int percent);
    void minMaxPositionsChanged_SIG(Vector6 posMin, Vector6 posMax);
    void fileChanged_SIG(QString filePath);
    void showLaserImage_SIG();
    void lastUsedGCodeList_SIG(QList<QString> files);
    void calcTimeChanged_SIG(bool v);
    void editGCode_SIG();
    void makeTest_SIG(TestType type);
    void finishTestPointsGenerating_SIG();
    void testTimeChanged_SIG(double val, TestType type, bool end);
    void generatingTestPointsStarted_SIG(TestType type);
    void generatingTestPointsFinished_SIG(TestType type, bool stopped);
    void testerTrajpointsPut_SIG(const TrajPointReports &points);
    void resetCoordTrans_SIG(int waitToResultMs);
    void coordTransChanged_SIG(QSharedPointer<CoordTranslationParams> params);
    void configCamInterpreter_SIG(ConfigList *conf);
    void runProbingScript_SIG(ActSource src);
    void froSpeedChanged_SIG(int speed);
    void froEnabledChanged_SIG(bool enabled);
    void sroEnabledChanged_SIG(bool enabled);
    void setLaserImage_SIG();
    void setLaserBrightness_SIG(double v);
    void setLaserContrast_SIG(double v);
    void setLaserBWThreshold_SIG(double v);
    void setLaserBW_SIG(ImgColorMode v);
    void setLaserProportion_SIG(bool v);
    void setLaserWidth_SIG(double v);
    void setLaserHeight_SIG(double v);
    void setLaserLineHeight_SIG(double v);
    void setLaserGTV_SIG(double gamma, double voltage);
    void setLaserDir_SIG(RasterOrientation v);
    void setLaserImageDefault_SIG();
    void setLaserGTVDefault_SIG();
    void laserBrightnessChanged_SIG(double v);
    void laserContrastChanged_SIG(double v);
    void laserBWThresholdChanged_SIG(double v);
    void laserBWChanged_SIG(ImgColorMode v);
    void laserProportionChanged_SIG(bool v);
    void laserWidthChanged_SIG(double v);
    void laserHeightChanged_SIG(double v);
    void laserLineHeightChanged_SIG(double v);
    void laserGTVChanged_SIG(double gamma, double voltage);
    void laserDirChanged_SIG(RasterOrientation v);
    void laserImageDefaultIsSet_SIG();
    void laserGTVDefaultIsSet_SIG();
    void setConfigurationFromConfigXml_SIG();
    void setDefaultFeedrate_SIG(double value);
    void setDefaultSpindleSpeed_SIG(double value);
    void setDefaultUnits_SIG(UnitType value);
    void setDefaultFro_SIG(int value);
    void setDefaultSro_SIG(int value);
    void setDefaultJogSpeed_SIG(float value);
    void setDefaultJogStep_SIG(double value);
    void setDefaultJogMode_SIG(int value);
    void setDefaultPrecision_SIG(double value);
    void setForceDarkMode_SIG(bool value);
    void setOffOutsInEstop_SIG(bool off);
    void setMaxGraphVelocity_SIG(double value);
    void setZPointColorMin_SIG(double value);
    void setZPointColorMax_SIG(double value);
    void setRotZPoint_SIG(double value);
    void setMinUpRotSegAngle_SIG(double value);
    void setMinPolyAngle_SIG(double value);
    void setFroForG0_SIG(bool enable);
    void setSafeZPosition_SIG(double value);
    void setParsFill_SIG(double value);
    void setMaxDeviationXYZ_SIG(double value);
    void setMaxDeviationABC_SIG(double value);
    void rotZPointChanged_SIG(double value);
    void minUpRotSegAngleChanged_SIG(double value);
    void minPolyAngleChanged_SIG(double value);
    void safeZPointChanged_SIG(double value);
    void parsFillChanged_SIG(double value);
    void froForG0Changed_SIG(bool value);
    void maxDeviationChanged_SIG(double value);
    void maxDeviationABCChanged_SIG(double value);
    void setSimulatorEnable_SIG(bool v);
    void setSimulatorType_SIG(ZerbinType v);
    void simulatorEnableChanged_SIG(bool v);
    void simulatorTypeChanged_SIG(ZerbinType v);
    void setDebugInConsole_SIG(bool enable);
    void setDebugToFile_SIG(bool enable);
    void setDebugByTcp_SIG(bool enable);
    void showInConsoleTextField_SIG(QString text);
    void addPythonAction_SIG();
    void deletePythonAction_SIG(int nr);
    void copyPythonAction_SIG(int nr);
    void setExtMsgControllerExtConnEnable_SIG(bool v);
    void extMsgControllerExtConnEnableChanged_SIG(bool v);
    void commandExecutorsCountChanged(int executorsCount);
    void pyConsoleChanged_SIG(QString text);
    void setSTMMode_SIG(StartTrajMode v);
    void setSTMAccess_SIG(AccessMode v);
    void setSTMShowWindow_SIG(bool v);
    void setSTMSpindleOn_SIG(SpindleReact v);
    void setSTMFloodOn_SIG(bool v);
    void setSTMMistOn_SIG(bool v);
    void setSTMSafeZPos_SIG(double v);
    void setSTMSpindleOff_SIG(bool v);
    void setSTMCoolOff_SIG(bool v);
    void setSTMShowPrevView_SIG(bool v);
    void STMModeChanged_SIG(StartTrajMode v);
    void STMAccessChanged_SIG(AccessMode v);
    void STMShowWindowChanged_SIG(bool v);
    void STMSpindleOnChanged_SIG(SpindleReact v);
    void STMFloodOnChanged_SIG(bool v);
    void STMMistOnChanged_SIG(bool v);
    void STMSafeZPosChanged_SIG(double v);
    void STMSpindleOffChanged_SIG(bool v);
    void STMCoolOffChanged_SIG(bool v);
    void STMShowPrevViewChanged_SIG(bool v);
    void setSTMFeedrate_SIG(double v);
    void setSTMSpindleSpeed_SIG(double v);
    void STMFeedrateChanged_SIG(double v);
    void STMSpindleSpeedChanged_SIG(double v);
    void setProfile_SIG(QString profile);
    void setScreen_SIG(QString v);
    void requestDefaultDeviceMac_SIG();
    void emitDefaultDeviceMac_SIG(QString mac);
    void defaultDeviceMavChanged_SIG(QString value);
    void cleanupTrajManager_SIG();
    void objectsDeleted_SIG();
    void spindleRegChanged_SIG(int speed);
    void ioInvertedChanged_SIG(int nr);
    void ioFunctionChanged_SIG(int ioNr, int axis, int func);
    void estopIONrChanged_SIG(int nr);
    void hvOnIONrChanged_SIG(int nr);
    void softlimitEnableChanged_SIG(bool on);
    void pyDebugLineChanged_SIG(int line);
    void pyDebugReturn_SIG();
    void pyDebugCall_SIG();
    void scriptFilenameChanged_SIG();
    void macroFileOpeningFailed_SIG(int macroNr);
    void mpgEnableChanged_SIG(bool enable);
    void mpgIncrementChanged_SIG(int index, double value);
    void absPosDisplayChanged_SIG(bool absDisplayEnabled);
    void setMPGIncrementValue_SIG(int index, double value);
    void mdiGoTo_SIG(Vector6 destPos, int mdiOperNr);
    void setPyActionTimerTime_SIG(int actionNr, double value);
    void grindInSafeArea_SIG(double minDist);
    void probingScriptFinished_SIG();
    void stopInterpreter_SIG();
    void debugSendInfoFrame_SIG();
    void readConfigError_SIG();
    void pathTimeCountChanged_SIG(bool count, bool end, bool stopped);
    void rotAxisResult_SIG();
    void pythonScriptsInUse_SIG();
    void startAct_SIG(ActId act, ActSource src, QString scriptName);

protected:
    // Joins the owned objects to each other and to the engine, once, in the table's order.
    void makeConnections();
    // Before createObjects: the engine uses the program's script-connection controller (and so
    // makes its own script slot); engines of tests leave the controller's server alone.
    void useScriptConnectionController() { m_useScriptController = true; }

private:
    // The warning of a configuration read that failed, with the reason when the file was refused
    // unread (not a regular file, larger than the limit).
    QString readConfigWarning() const;
    // The rest of a connection's handling once the profile has been read (readOk: the read's
    // result); disconnects is the disconnection count when the connection's handling began.
    // The handling of one connection result: its pause, its profile read and its end (or its
    // drop, once a disconnection or a newer result has made it a connection that is gone).
    void configureConnection();
    void finishConnectionConfiguration(bool readOk, quint64 disconnects, quint64 result);
    // Tells the operator once which settings of the profile's file were not taken as written
    // (every one is logged).
    void tellConfigValues(const QList<ConfigValueNote> &notes);
    QObject *connectionObject(const QString &name) const;
    void addConnectionRow(const char *sender, const char *signal, const char *receiver, const char *target,
                          EngineConnectionRow::Kind kind, bool toSignal);
    void addPointerRow(const char *sender, const char *signal, const char *receiver, const char *target,
                       EngineConnectionRow::Kind kind, bool toSignal, const QObject *from, const QObject *to,
                       const QMetaObject::Connection &made);
    void makePointerConnections();
    // Ends a running tester generation and waits (bounded) for its end report.
    void stopTester();
    // The tester's generation goes from 2 to 1 and its own trajectory manager, when one is
    // plugged in, is asked to stop.
    void requestTesterStop();
    // Keeps the planner tester off the program's segment list while it lives. Engine thread
    // only; holds taken inside a nested event loop of an outer hold share the outer one.
    class TesterHold
    {
    public:
        TesterHold() = default;
        TesterHold(ProgramListGuard *guard, int *depth, bool free) : m_guard(guard), m_depth(depth), m_free(free) { }
        TesterHold(TesterHold &&other) noexcept
            : m_guard(std::exchange(other.m_guard, nullptr)), m_depth(std::exchange(other.m_depth, nullptr)),
              m_free(other.m_free)
        { }
        TesterHold &operator=(TesterHold &&) = delete;
        ~TesterHold()
        {
            if (m_depth && --*m_depth == 0) {
                m_guard->lock.unlock();
                --m_guard->writers;
            }
        }
        // True when the list may be rewritten: no tester, or no test can read it now.
        bool programFree() const { return m_free; }

    private:
        ProgramListGuard *m_guard = nullptr;
        int *m_depth = nullptr;
        bool m_free = true;
    };
    // Stops a running planner test and takes the tester's program lock, so the program's segment
    // list can be rewritten; *testWasRunning tells whether a test was running. The hold is not
    // free when the engine's stop began before the test ended: the caller must then leave the list
    // alone.
    TesterHold holdTesterOffProgram(bool *testWasRunning = nullptr);
    int m_testerHoldDepth = 0;
    // Takes the tester's program lock once the test asked to stop lets go of it, waiting without a
    // time limit and delivering this thread's events meanwhile (E-stop among them): a test of low
    // priority on a busy computer reaches its next step late, never not at all. False only when
    // the engine's stop begins first.
    bool waitForTesterToLetGo(QMutex &lock);

public:
    // Asks the path views for the program's segments and waits, in a local event loop and without
    // a time limit, for their answer (at once when no view rebuild reads them, else when it ends);
    // from the answer on no view reads them until segmentsAccessReturned_SIG. Any thread; returns
    // at once when no view manager listens.
    void waitForSegmentsAccess();

private:
    // The views kept off the segments for one rewrite of the lists; the outermost hold asks for
    // them and gives them back. Inside it other program operations wait or are refused
    // (isProgramBusy), since its wait runs the engine thread's events.
    class ViewsHold
    {
    public:
        ViewsHold() = default;
        explicit ViewsHold(Engine *engine) : m_engine(engine) { }
        ViewsHold(ViewsHold &&other) noexcept : m_engine(std::exchange(other.m_engine, nullptr)) { }
        ViewsHold &operator=(ViewsHold &&) = delete;
        ~ViewsHold()
        {
            if (m_engine)
                m_engine->releaseViewsHold();
        }

    private:
        Engine *m_engine = nullptr;
    };
    ViewsHold holdViewsOffSegments();
    void releaseViewsHold();
    int m_viewsHoldDepth = 0;
    // Everything that reads the program's segment lists kept off them while they are rewritten:
    // the planner test (its lock), the run's feeder (stopped) and the path views (their answer).
    // Free like its tester hold; the views are asked only when it is.
    struct ProgramHold
    {
        TesterHold tester;
        ViewsHold views;
        bool programFree() const { return tester.programFree(); }
    };
    ProgramHold holdReadersOffProgram(bool *testWasRunning = nullptr);
    // The load or view rebuild running in the thread pool; the engine thread waits for it in an
    // event loop, where another request may arrive that rewrites the same lists: that one waits
    // for it to end first (waitForProgramTask).
    QFuture<bool> m_programTask;
    void waitForProgramTask();
    // Load and rebuild tasks queued or running on the pool, counted as they are queued and as
    // they return (any thread).
    std::atomic<int> m_programTasksRunning{0};
    // The orderly stop's wait, in its caller's thread, for the program's load or rebuild told to
    // stop: the engine thread leaves the work's wait before anything it uses goes.
    void waitForProgramWorkToUnwind();
    HoldPoint m_stopProgramWaitHold;
    HoldPoint m_programTaskHold;
    HoldPoint m_loadTaskStartHold;
    HoldPoint m_mdiLevelOpenHold;

public:
    // Passed by a program load's or view rebuild's task once the interpreter has returned, before
    // the engine learns of its end (tests hold the task there).
    HoldPoint &programTaskHoldPoint() { return m_programTaskHold; }
    // Passed by a program load's task as it begins, before the interpreter loads (tests hold the
    // task there, as a busy pool would).
    HoldPoint &loadTaskStartHoldPoint() { return m_loadTaskStartHold; }
    // Passed by the orderly stop in its caller's thread each time it looks whether the program's
    // load or rebuild it told to stop has ended (tests release a held task there).
    HoldPoint &stopProgramWaitHoldPoint() { return m_stopProgramWaitHold; }
    // Passed by the engine thread as it opens an MDI level, once the trajectory manager has the
    // level's segments and before the state turns MDI (tests hold the engine there).
    HoldPoint &mdiLevelOpenHoldPoint() { return m_mdiLevelOpenHold; }
    // Passed by the engine thread as it holds the planner tester off the program while a test has
    // the program's segments: once it has counted itself in as a writer and asked the test to stop,
    // before it waits for the program lock (tests hold the engine there while the test begins).
    HoldPoint &testerOffHoldPoint() { return m_testerOffHold; }
    // Passed by the engine thread as a successful connection's pause before its configuration
    // begins, the connection standing and the link not yet told it is configured (tests hold the
    // engine there and end the connection).
    HoldPoint &connectPauseHoldPoint() { return m_connectPauseHold; }
    // Passed by the engine thread each time it has handed a planner setting to the planner
    // tester (tests hold the engine there while a test goes on).
    HoldPoint &testerSettingHoldPoint() { return m_testerSettingHold; }
    // Starts and MDI requests waiting for the after-run step (engine thread).
    int waitingStartCount() const { return m_waitingStarts.size(); }
    // The work on the program under way that refuses a run's start, as the refusal names it
    // ("the program's load"); empty when none is (engine thread).
    QString programWorkText() const;

private:
    // The tester's guard of the program's segment list; the engine owns it with the list, so a
    // hold outlives a tester deleted meanwhile.
    mutable ProgramListGuard m_programListGuard;
    HoldPoint m_testerOffHold;
    HoldPoint m_connectPauseHold;
    QList<EngineConnectionRow> m_connectionRows;
    bool m_connectionsMade = false;
    bool m_useScriptController = false;
    EngineScriptConnections *m_scriptController = nullptr;
    Tester *m_tester = nullptr;
    StartTrajManager *m_startTrajManager = nullptr;
    CoorsTranslationManager *m_coordTransManager = nullptr;
    DiagnosticManager *m_diagnosticManager = nullptr;
    EngineGuiActions *m_guiPythonActions = nullptr;
    ExecutedPoints m_realTrajectory;
    // --- end of connection table ---

protected:
    // Registers, once, every value type that the machine side sends through queued signals,
    // and installs the engine as the low layers' sink.
    explicit Engine(QObject *parent = nullptr);
    // Creates the components in their fixed order and wires them.
    void createObjects();
    // Before createObjects: the engine creates and owns the device model, the built-in
    // simulator, the points maker and the trajectory manager.
    void useOwnMachineModel(const MachineModelSettings &settings);
    // After createObjects: starts "EngineThread" at the highest priority and moves the engine
    // (with its children) into it, then resets the machine to E-stop.
    void startEngineThread();
    // Sets every output pin of the active modules to 0.
    void switchOutputsOff();
    // The device facade the components read (a stand-in in tests of the engine's own rules).
    virtual DeviceDelegat *createDeviceDelegat();
    // Registers, once, the value types that cross threads under their signature names.
    static void registerMetaTypes();

    // The trajectory manager's side of MDI and program runs. Without a trajectory manager
    // these do nothing (no segment ever runs); the trajectory execution plugs in here.
    virtual void setTrajectoryMdiSegments(int segNr, SegmentList *list);
    virtual int getTrajectoryCurMdiSegNr() const;
    // Waits (bounded) until the last point sent is at rest; the points maker plugs in here.
    virtual void waitWhenLastPointHasZeroVel();
    // Stops the trajectory manager; returns when it has stopped.
    virtual void stopTrajectoryManager(const StopActSource &stopSrc);
    virtual void resetTrajectoryManagerStopState();
    // Hands the program to the trajectory manager from the current position.
    virtual void startTrajectoryManager(const ActSource &source);
    virtual void setTrajectorySpeedRegulator(double value);
    // The controller's own enable state (3 = enabled).
    virtual ZerbinCtrlState getCtrlState() const;
    // Whether the E-stop input is assigned to a pin and whether it is active.
    virtual bool isEStopSignalAssigned() const;
    virtual bool isEStopActive() const;
    void emergency(const QString &message, bool dump);
    void restoreJogStepModalState();
    EngineError::Code checkLeaveEstop() const;
    // The checks of one MDI move's end position, first failure first.
    EngineError::Code checkMdiTarget(const Vector6 &end) const;
    bool isRunActRunning() const;
    void rewindNow();
    // Waits in a local event loop until the predicate holds or the time is up; false when the
    // time ran out (logged with what was waited for).
    bool waitInEventLoop(const std::function<bool()> &done, int timeoutMs, const char *what);

private:
    void createMachineModel();
    // Waits (bounded) until the configuration manager has no file work and no delayed write.
    void waitForConfigWork();
    // Delivers the calls posted to the object and its children in this thread (timers handed
    // back after a change of thread among them).
    static void takePostedCalls(QObject *object);
    void connectMachineModel();
    // The ordered stop of what createMachineModel made.
    void stopMachineModel();

    bool m_ownMachineModel = false;
    MachineModelSettings m_machineModelSettings;
    ZerbinSimulatorManager *m_simulatorManager = nullptr;
    Device *m_device = nullptr;
    DeviceCommandGate *m_deviceGate = nullptr;
    TrajectoryPointsMaker *m_pointsMaker = nullptr;
    TrajectoryManager *m_trajectoryManager = nullptr;
    SegmentList m_jogSegments;
    QThread m_engineThread;
    // A second after a connection is configured the link goes to its short timeout. The engine's
    // own child, so it never outlives the thread it runs in.
    QTimer *m_shortTimeoutTimer = nullptr;
    ObjectDebugData *m_debugData = nullptr;
    // Adds an entry to the engine's debug record while object debugging is on.
    void trace(const char *method, const QString &indicator, const QString &info = QString()) const;
    // Names the engine as the parent of an object's record in the object-lifetime debugger.
    void adoptDebugRecord(ObjectDebugData *child, const char *method) const;
    DeviceDelegat *m_deviceDelegat = nullptr;
    ActManager *m_actManager = nullptr;
    Jog *m_jog = nullptr;
    ValueRegulator *m_froRegulator = nullptr;
    IoSignalManager *m_ioSignalManager = nullptr;
    double m_mpgIncrement = 0.0;
    bool m_jogStepModalSaved = false;
    int m_savedIncrementalMode = 0;
    UnitType m_savedUnits = UnitType(0);
    bool m_savedRotationActive = false;
    Interpreter *m_interpreter = nullptr;
    MdiHistoryStrList *m_mdiHistory = nullptr;
    SegmentList m_pathSegments;
    SegmentList m_motionSegments;
    QList<int> m_lineFirstSegment;
    mutable QRecursiveMutex m_mutex;
    std::atomic<EngineState> m_stateBeforeMdi{EStop};
    bool m_enablingCtrl = false;
    // The enable's wait for the controller's report, while it runs (a local event loop of the
    // engine's thread), and the operator's E-stops and emergencies taken since the engine began:
    // one that comes inside the wait ends it, and the enable then fails (endEnableWaitForEstop).
    // The E-stop state a connection's own sequence sets is not one: an enable asked during that
    // sequence still waits for the controller.
    QEventLoop *m_enableWait = nullptr;
    quint64 m_estopCount = 0;
    // Counts the deliberate disconnections, so a connection's configuration that waited (or ran
    // nested) across one knows it belongs to a connection that is gone; set while one runs.
    quint64 m_disconnectCount = 0;
    // Counts the connection results taken, so a connection's configuration knows when a newer
    // result has come meanwhile: it belongs to a connection that is gone, and only the newest is
    // configured.
    quint64 m_connectionResults = 0;
    // A connection's handling runs further down this thread's stack (its pause and its profile
    // read run event loops); a result that comes meanwhile is taken up once it has returned.
    bool m_configuringConnection = false;
    bool m_connectionResultDeferred = false;
    // A connection waiting for the read the configuration manager runs when a write ends.
    QMetaObject::Connection m_pendingReadConnection;
    bool m_disconnecting = false;
    std::atomic<bool> m_ctrlEnabled{false};
    // A disable has been asked for (by the engine, or by a new connection, which disables the
    // controller first) and the controller has not shown itself disabled or in fault since it
    // went out: a report until then may come from before the disable (an enabled one, the steps
    // of an enable's sequence that may still end enabled, or a disabled one from before that
    // sequence). Only the link's answer to the disable, or a report after it, confirms it.
    std::atomic<bool> m_ctrlDisableUnconfirmed{false};
    // The link's answer to that disable came while the controller was not yet at rest: its next
    // disabled or fault report confirms the disable.
    bool m_ctrlDisableAnswered = false;
    QStringList m_mdiGCodes;
    int m_mdiOperNr = 0;
    QList<QSharedPointer<SegmentList>> m_mdiSegments;
    QList<int> m_lastMdiSegNrs;
    QList<int> m_mdiOperNrs;
    QList<bool> m_macroExecutionFlags;
    bool m_macroExecution = false;
    std::atomic<bool> m_operatorMdi{false};
    std::atomic<bool> m_pauseOn{false};
    std::atomic<bool> m_trajectoryStarted{false};
    QStringList m_beforeStartTrajGcodeList;
    // Requests that wait for the previous run's after-run step to end (its spindle- and
    // coolant-off macros hold the planner meanwhile) and run once it has, in the order they came
    // (engine thread): a script's run start (answered by its number), the operator's run start and
    // an MDI request; the last two wait for the screen-module generator's script as well. Each
    // waits at most kAfterRunWaitMs and is then asked for as things stand; a stop that would have
    // ended it, had it begun, drops it (an MDI request answered as stopped). A run's start that
    // waits is announced (startWaitChanged_SIG) for as long as it waits.
    struct WaitingStart
    {
        enum Kind { ScriptRun, Run, ScreenRun, Mdi };
        Kind kind = Run;
        ActSource source;
        int number = 0;
        QStringList lines;
        quint64 id = 0;
        StartWaitReason reason = NoStartWait; // what it waits for
    };
    QList<WaitingStart> m_waitingStarts;
    quint64 m_waitingStartIds = 0;
    static constexpr int kAfterRunWaitMs = 60000;
    // What the request would wait for now; NoStartWait when it is asked for at once.
    StartWaitReason afterRunWaitReason(const WaitingStart &request) const;
    bool waitsForAfterRunStep(const WaitingStart &request) const { return afterRunWaitReason(request) != NoStartWait; }
    void waitForAfterRunStep(WaitingStart request);
    void runWaitingStarts();
    void runWaitingStart(const WaitingStart &request);
    void dropWaitingStarts(const StopActSource &stopSrc);
    // The run starts still waiting, asked for now (the act manager refuses them while the
    // program's lists are rewritten); the MDI requests wait on.
    void refuseWaitingRunStarts();
    // Announces what the first run start still waiting (in 'alsoWaiting', then in the list)
    // waits for, when that changed.
    void announceStartWait(const QList<WaitingStart> &alsoWaiting = QList<WaitingStart>());
    StartWaitReason m_announcedStartWait = NoStartWait;
    // The run's start under way inside its own routine (startTrajectory) and what it waits for
    // there, told with the waiting starts' reasons once the routine has run kStartWaitNoticeMs,
    // or at once after a second Start, and no longer once its act was stopped (engine thread).
    // Each wait of the routine is a phase; a phase inside another one (the time calculation's
    // stop inside the rebuild) gives the outer one back as it ends.
    class StartPhase
    {
    public:
        StartPhase(Engine *engine, StartWaitReason reason);
        ~StartPhase();
        StartPhase(const StartPhase &) = delete;
        StartPhase &operator=(const StartPhase &) = delete;

    private:
        Engine *m_engine;
        StartWaitReason m_previous;
    };
    // Marks the start routine's run from its beginning to its return.
    class StartRoutine
    {
    public:
        explicit StartRoutine(Engine *engine);
        ~StartRoutine();
        StartRoutine(const StartRoutine &) = delete;
        StartRoutine &operator=(const StartRoutine &) = delete;

    private:
        Engine *m_engine;
    };
    StartWaitReason m_startPhase = NoStartWait;
    QElapsedTimer m_startRoutineBegan;
    bool m_startWaitToldAtOnce = false;
    // Looks again while a phase lasts: the notice is due, or the act was stopped.
    QTimer *m_startPhaseTimer = nullptr;
    // What the start routine's wait has to tell now (NoStartWait before kStartWaitNoticeMs).
    StartWaitReason startPhaseToTell() const;
    // True from the start routine's beginning until the run has begun or the routine returned.
    bool isStartRoutineWaiting() const;
    void startTrajectoryForScript(const ActSource &source, int number);
    // The run start and the MDI request themselves, without the wait for the after-run step.
    void startRun(const ActSource &source);
    void startMdi(const QStringList &gCodes, int mdiOperNr, const ActSource &source, const char *method);
    // Why the last start of a run was refused as "planner in use" when no act holds the planner
    // (the program-time calculation that did not end in time); read once by the refusal's message.
    QString m_plannerRefusalNote;
    Params *m_params = nullptr;
    PasswordsManager *m_passwordsManager = nullptr;
    Configuration *m_configuration = nullptr;
    GCodeFileManager *m_gCodeFileManager = nullptr;
    SimpleConfigManager *m_defaultDeviceMac = nullptr;
    SimpleConfigManager *m_lastGCodePath = nullptr;
    ConfigManager *m_configManager = nullptr;
    // The settings the operator was told of, as "file|setting=text": each is told once until the
    // next profile is set (engine thread).
    QSet<QString> m_toldConfigValues;
    std::atomic<EngineState> m_state{EStop};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_executionNumber{0};
    std::atomic<bool> m_zeroRefVelocity{true};
};
