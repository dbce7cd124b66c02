#pragma once

#include "base/holdpoint.h"
#include "base/priorityinheritancemutex.h"
#include "config/qobjectconf.h"
#include "device/devicesignals.h"
#include "link/hardwareconnector.h"
#include "machine/axesmanager.h"
#include "machine/coolant.h"
#include "machine/module.h"
#include "machine/modulefirmwaremanager.h"
#include "machine/spindle.h"
#include "trajectory/trajectorydevice.h"

#include <QHostAddress>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>
#include <atomic>

class DriverDelegat;
class EmergencyController;
class PSupplyManager;
class RateOverrideCtrl;
class THCController;

// The driver core of the device model: the one object that holds the program's model of the
// connected controller and of the machine behind it. It owns the controller link, the axes
// manager, the modules, the spindle, the coolant and the module firmware manager, creates the
// driver delegate, the emergency controller, the override controls, the torch-height controller
// and the power-supply manager, wires them, runs the connect sequence and discovery, handles
// the commands and notifications, and keeps the machine model's settings as the node "driver".
//
// It lives in "Device_thread". Other threads read it through its read accessors (the device
// facade and the link); the accessors take the model lock, which the device thread holds while
// it changes the model's structure (modules, axes) or the IO-signal bindings. Values that the
// device thread writes outside those sections are atomic in their owners. The link thread reads
// only the axes snapshot and the pins (atomic), never the model lock.
class Driverx : public QObjectConf
{
    Q_OBJECT
public:
    // Where the connect sequence is.
    enum class ConnectState { Idle, Discovering, Connecting, WaitingModules, WaitingPorts };

    static constexpr int AxesNr = 12;
    static constexpr int DefaultModulesWaitMs = 3000;

    explicit Driverx(QObject *parent = nullptr, quint16 controllerPort = HardwareConnector::DefaultControllerPort);
    ~Driverx() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    // ---- owned objects (device thread)
    HardwareConnector *getHardwareConnector() { return &m_link; }
    DriverDelegat *getDriverDelegat() const { return m_delegat; }
    AxesManager *getAxesManager() { return &m_axesManager; }
    Modules *getModules() { return &m_modules; }
    Spindlex *getSpindle() { return &m_spindle; }
    Coolantx *getCoolant() { return &m_coolant; }
    EmergencyController *getEmergencyController() const { return m_emergency; }
    RateOverrideCtrl *getFeedOverrideCtrl() const { return m_fro; }
    RateOverrideCtrl *getSpindleOverrideCtrl() const { return m_sro; }
    PSupplyManager *getPSupplyManager() const { return m_psupply; }
    THCController *getThcController() const { return m_thc; }
    ModuleFirmwareManager *getModuleFirmwareManager() { return &m_fwManager; }
    QSharedPointer<DriverDescriptor> getOwnDescriptor() const { return m_ownDescriptor; }
    ConnectState getConnectState() const { return m_connectState.load(); }
    int getTrajBufferCapacity() const { return m_trajBufferCapacity; }
    // Passed in the device thread before it takes a home request (a test holds it there).
    HoldPoint &homeRequestHoldPoint() { return m_homeRequestHold; }
    // Passed in the device thread each time it takes the link's report of a cycle, before the
    // positions are published (a test holds it there: the reports then stand still while the link
    // goes on sending points).
    HoldPoint &positionReportHoldPoint() { return m_positionReportHold; }

    // ---- connect sequence settings
    // Longest wait for the module and port reports of a connect; then the attempt ends with
    // crErrNotConnected.
    void setModulesWaitMs(int ms) { m_modulesWaitMs = ms; }
    // Where the link's discovery searches and how long it waits for answers. Runs in the link
    // thread and blocks until done; the program keeps the link's defaults, tests shorten them.
    void configureLinkDiscovery(const ControllerDiscoverySettings &settings, int discoverTimeoutMs);
    // The lock a binding change of the handwheel controller's signals takes (the device object
    // owns that controller, the driver core the lock).
    PriorityInheritanceMutex *modelMutexForBindings() const { return &m_modelMutex; }
    // Brings the link back into the calling thread when the cleanup relay cannot reach it.
    void cleanupLink();
    // The link's part of the model's stop (the owner's thread, the driver core already home):
    // the link stops its timer and closes its socket in its own thread and comes home, then its
    // thread ends. Bounded by waitMs; false when a wait expired.
    bool stopLink(int waitMs);
    // Ends a running connect sequence with crErrNotConnected and tells the link to disconnect
    // (the device model's cleanup calls it); false when none runs.
    bool abortConnectSequence();

    // ---- the model lock: held by the device thread while it changes the model's structure or
    // bindings, taken by every read made from another thread.
    class ReadGuard
    {
    public:
        explicit ReadGuard(const Driverx *driver);
        ~ReadGuard();
        ReadGuard(const ReadGuard &) = delete;
        ReadGuard &operator=(const ReadGuard &) = delete;

    private:
        PriorityInheritanceMutex *m_mutex = nullptr;
    };

    // ---- read accessors (any thread)
    bool isConnected() const { return m_link.isConnected(); }
    bool isIOPinUsedBySignal(const IOPinDescriptor &pin) const;
    QVector<double> getAxesMasterKitRefPositions() const;
    QVector<double> getAxesMasterKitRefVelocities() const;
    // The newest controller report of the axes' positions the device thread has taken (any thread).
    PositionReport getPositionReport() const;
    int getAxesSnapshotCount() const;
    QList<MotionKitDescriptor> getAxisMotionKits(int axis) const;
    ZerbinDescriptor getDeviceDescriptor() const;
    QString getCtrlFmwDateTime() const;
    ZerbinDescriptor getTargetDeviceDescriptor() const;
    QList<ZerbinDescriptor> getDiscoveredDevList() const;
    float getIOPinValue(const IOPinDescriptor &pin) const;
    IOPinVal getIOPinRawValue(const IOPinDescriptor &pin) const;
    QList<IOPinDescriptor> getModulesIOPins() const;
    // The snapshot's positions are the controller's: the master kit of every axis has been
    // reported on this connection. A new connection's kits stand at 0 until then, which is no
    // position at all (any thread).
    bool areAxesRefPositionsReported() const;
    // Passed in the device thread each time it takes a motion kit's report, before the kit's values
    // change (a test holds it there: the model then lags behind the controller and the link).
    HoldPoint &motionKitReportHoldPoint() { return m_motionKitReportHold; }
    int getIOPortPinsNr(const IOPortDescriptor &port) const;
    QList<IOPortDescriptor> getAllIOPortsDescriptors() const;
    // The IO signals of the nine owners (device thread only: the pointers are the model's own).
    QList<IOSignal *> getAllIOSignals() const;
    QList<IOSignalInfo> getAllIOSignalInfos() const;
    IOSignalInfo getEStopIOSignal() const;
    IOSignalInfo getFloodIOSignal() const;
    IOSignalInfo getMistIOSignal() const;
    IOSignalInfo getLaserAnalogOutIOSignal() const;
    IOSignalInfo getSpindleCwIOSignal() const;
    IOSignalInfo getSpindleCcwIOSignal() const;
    IOSignalInfo getSpindleAOSignal() const;
    int getProbeInputIndex() const { return m_probeInputIndex.load(); }

    ModEncChannelCfg getModuleEncoderChannelCfg(const ModuleDescriptor &module, int channel) const;
    int getModuleEncoderChannelsNr(const ModuleDescriptor &module) const;
    int getModuleMotionKitsNr(const ModuleDescriptor &module) const;
    QList<ModuleDescriptor> getModulesDescriptors() const;
    QList<MotionKitDescriptor> getMotionKitsDescriptors() const;
    SysModuleState getModuleState(const ModuleDescriptor &module) const;
    uint16_t getModuleFmwVersion(const ModuleDescriptor &module) const;
#define KESTRIN_DRIVER_KIT_GETTER(Type, Name) Type getMotionKit##Name(const MotionKitDescriptor &kit) const;
    KESTRIN_DRIVER_KIT_GETTER(double, AccelLimit)
    KESTRIN_DRIVER_KIT_GETTER(double, JerkLimit)
    KESTRIN_DRIVER_KIT_GETTER(double, VelocityLimit)
    KESTRIN_DRIVER_KIT_GETTER(double, StepsPerUnit)
    KESTRIN_DRIVER_KIT_GETTER(double, SlaveCorrection)
    KESTRIN_DRIVER_KIT_GETTER(double, StepsBetweenIndexes)
    KESTRIN_DRIVER_KIT_GETTER(double, HomeSurroundIndexForbiden)
    KESTRIN_DRIVER_KIT_GETTER(double, HomeSurroundIndexWarning)
    KESTRIN_DRIVER_KIT_GETTER(double, FdbPosition)
    KESTRIN_DRIVER_KIT_GETTER(double, BacklashAmount)
    KESTRIN_DRIVER_KIT_GETTER(double, OutZeroOffset)
    KESTRIN_DRIVER_KIT_GETTER(double, VirtHomeSwPos)
    KESTRIN_DRIVER_KIT_GETTER(double, VirtLimitPlusSwPos)
    KESTRIN_DRIVER_KIT_GETTER(double, VirtLimitMinusSwPos)
    KESTRIN_DRIVER_KIT_GETTER(int, Direction)
    KESTRIN_DRIVER_KIT_GETTER(int, EncoderDirection)
    KESTRIN_DRIVER_KIT_GETTER(int, EnableDelay)
    KESTRIN_DRIVER_KIT_GETTER(int, ResetDuration)
    KESTRIN_DRIVER_KIT_GETTER(uint32_t, HomeOffToIndex)
    KESTRIN_DRIVER_KIT_GETTER(bool, StepPolarNeg)
    KESTRIN_DRIVER_KIT_GETTER(PIDRegSettings, PidSettings)
    KESTRIN_DRIVER_KIT_GETTER(FeedbackType, FeedbackType)
#undef KESTRIN_DRIVER_KIT_GETTER
    QList<MotionKitDescriptor> getFreeMotionKits() const;
    QVector<double> getProbingEndPosition() const;

    // Axis values through the axes manager (the axes check the index and lock their list).
    int getAxesCount() const;
    double getAxisVelocityLimit(int axis) const;
    double getAxisAccelLimit(int axis) const;
    double getAxisJerkLimit(int axis) const;
    bool checkProbeInput(int axisCount, int probeIndex) const;

    // Values the link writes in its own thread, as the device thread last saw them.
    ZerbinCtrlState getCtrlState() const
    {
        return static_cast<ZerbinCtrlState>(m_ctrlState.load());
    }
    bool getTrajBuffEmptyWhileNotStillFlag() const
    {
        return m_trajBuffEmpty.load();
    }
    double getUdpMinRplTime() const
    {
        return m_udpMinRplTime.load();
    }
    double getUdpMaxRplTime() const
    {
        return m_udpMaxRplTime.load();
    }
    double getUdpAvgRplTime() const
    {
        return m_udpAvgRplTime.load();
    }
    uint32_t getUdpMaxRetriesCnt() const
    {
        return m_udpMaxRetriesCnt.load();
    }
    UdpErrCounters getUdpClientErr() const;
    bool areAutonomousFunctionsIdle() const
    {
        return m_link.allFunctionsIdle();
    }
    bool isFloodOn() const
    {
        return m_floodOn.load();
    }
    bool isMistOn() const
    {
        return m_mistOn.load();
    }
    bool getProbeProtectionEnable() const
    {
        return m_probeProtectionEnable.load();
    }
    bool isAxisHoming(int axis) const
    {
        return m_link.isHomingActive(axis);
    }
    bool isAxisFunctionActive(int axis) const
    {
        return m_link.isAxisFunctionActive(axis);
    }

public Q_SLOTS:
    // ---- connect sequence and discovery
    void connectToDevice_SLOT(QHostAddress address);
    void discoverDevices_SLOT();
    void deviceDisconnected_SLOT();

    // ---- data updates
    void deviceDataUpdated_SLOT();
    void freePlacesInBufferChanged_SLOT(int freePlaces);
    void ctrlStateChanged_SLOT(ZerbinCtrlState state);
    // The engine's end of a connection's configuration, passed on to the link only while a
    // connection stands and no connect sequence runs: one that comes for a connection already
    // gone would make the link take the next one as configured before its own configuration.
    void configurationFinished_SLOT();

    // ---- axes
    void setAxisEnable_SLOT(int axis, bool value);
    void setAxisType_SLOT(int axis, AxisType value);
    void setAxisHomeReq_SLOT(int axis, bool value);
    void setAxisHomeWithAll_SLOT(int axis, bool value);
    void setAxisHomeOrder_SLOT(int axis, int value);
    void setAxisUseExtPoints_SLOT(int axis, bool value);
    void setAxisPosLimitsEnable_SLOT(int axis, bool value);
    void setAxisSmartLimitsEnable_SLOT(int axis, bool value);
    void setAxisPosLimitMax_SLOT(int axis, double value);
    void setAxisPosLimitMin_SLOT(int axis, double value);
    void setAxisHomeToIndex_SLOT(int axis, bool value);
    void setAxisHomeOffset_SLOT(int axis, double value);
    void setAxisHomingDirection_SLOT(int axis, int value);
    void setAxisShortestWay_SLOT(int axis, bool value);
    void setAxisDispRotAxis_SLOT(int axis, DispRotAxisType value);
    void setAxisHomingSpeed_SLOT(int axis, double value);
    void setAxisAfterHomingPosition_SLOT(int axis, double value);
    void setAxisDisableLimitsWhileHoming_SLOT(int axis, bool value);
    void resetAxisAllMotionKits_SLOT(int axis);
    void setAxisMotionKitDesc_SLOT(int axis, MotionKitDescriptor kit, bool master);
    void resetAxisMotionKitDesc_SLOT(MotionKitDescriptor kit);
    void setSpindleAxis_SLOT(int axis, bool isSpindle);

    // ---- motion kits
    void setMotionKitStepsPerUnit_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitVelocityLimit_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitAccelLimit_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitJerkLimit_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitEnableDelay_SLOT(MotionKitDescriptor kit, int value);
    void setMotionKitDirection_SLOT(MotionKitDescriptor kit, int value);
    void setMotionKitEncoderDirection_SLOT(MotionKitDescriptor kit, int value);
    void setMotionKitSlaveCorrection_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitResetDuration_SLOT(MotionKitDescriptor kit, int value);
    void setMotionKitHomeSurroundIndexForbiden_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitHomeSurroundIndexWarning_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitStepsBetweenIndexes_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitPidSettings_SLOT(MotionKitDescriptor kit, PIDRegSettings value);
    void setMotionKitOutZeroOffset_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitVirtHomeSwPos_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitVirtLimitPlusSwPos_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitVirtLimitMinusSwPos_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitBacklashAmount_SLOT(MotionKitDescriptor kit, double value);
    void setMotionKitStepPolarNeg_SLOT(MotionKitDescriptor kit, bool value);
    void setMotionKitTestMode_SLOT(MotionKitDescriptor kit, bool enable);
    void setMotionKitTestOutputVal_SLOT(MotionKitDescriptor kit, float value);
    void resetMotionKits_SLOT();

    // ---- machine and controller-executed functions
    void setDereferenceEnable_SLOT(bool enable);
    void setProbeInputIndex_SLOT(int index);
    void setProbeProtectionEnable_SLOT(bool enable);
    void startJog_SLOT(int axis, double velocity);
    void stopJog_SLOT(int axis);
    void startMPG_SLOT(int axis, double increment, double velocity);
    void stopMPG_SLOT(int axis);
    void startHomingAxis_SLOT(int axis);
    void executeParalelMove_SLOT(int axis, double position, double velocity);
    void executeAutotuning_SLOT(int axis, double stiffnessFactor, double motionDistance);
    void achievedOverridenFeedratePerc_SLOT(double percent);
    void getTrajectorySyncEvent_SLOT();

    // ---- notifications from the link
    void motionKitMotionDataChanged_SLOT(MotionKitDescriptor kit, MotionKitMotionData data);
    // A reply of the controller with motion data reached the link at receivedNs
    // (positionReportClockNs); the cycle's data update takes it as a position report.
    void motionReportReceived_SLOT(qint64 receivedNs);
    void motionKitMaxOutFreqUpdated_SLOT(MotionKitDescriptor kit, uint32_t maxFreq);
    void motionKitFeedbackTypeUpdated_SLOT(MotionKitDescriptor kit, FeedbackType type);
    void autotuningPidUpdate_SLOT(MotionKitDescriptor kit, double kp, double ki, double kff0, double kff1,
                                  int32_t alarmThreshold);
    void setAxisState_SLOT(int axis, AxisState state);
    void setAxisHomingState_SLOT(int axis, HomingState state);
    void setAxisHomingStatus_SLOT(int axis, HomingStatus status);
    void parallelMovingComplete_SLOT(int axis, bool success);
    void autotuningComplete_SLOT(int axis, bool success);
    void axisAutotuningStateChanged_SLOT(int axis, AutotuningState state);
    void axisAutotuningGainTypeChanged_SLOT(int axis, AutotuningGainType type);
    void probingFinished_SLOT(QVector<double> endPosition, bool success);

    // ---- notifications from the machine model
    void motionKitParameterChanged_SLOT(MotionKitDescriptor kit, bool value);
    void motionKitParameterChanged_SLOT(MotionKitDescriptor kit, int value);
    void motionKitParameterChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitParameterChanged_SLOT(MotionKitDescriptor kit, uint32_t value);
    void motionKitPidSettingsChanged_SLOT(MotionKitDescriptor kit, PIDRegSettings settings);
    void motionKitVirtParamChanged_SLOT(MotionKitDescriptor kit, double value);
    void axisParameterChanged_SLOT(int axis);
    void axisMotionKitChanged_SLOT(int axis, MotionKitDescriptor kit, bool master);
    void axisMotionKitDeleted_SLOT(int axis, MotionKitDescriptor kit);
    void motionKitFdbPositionChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitFdbVelocityChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitRefPositionChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitRefVelocityChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitVelocityLimitChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitAccelLimitChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitJerkLimitChanged_SLOT(MotionKitDescriptor kit, double value);
    void startProbing_SLOT(QVector<double> positions, double velocity);
    void sroValueChanged_SLOT(double value);

    // ---- IO and modules
    void setIOSignal_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void resetIOSignal_SLOT(IOSignalDescriptor signal);
    void setIOValue_SLOT(IOPinDescriptor pin, IOPinVal value);
    void setIOValue_SLOT(const IOPinDescriptor *pin, const IOPinVal *value);
    void setEncoderChannelConfig_SLOT(ModEncChannelCfg config);
    void moduleChanged_SLOT(ModuleDescriptor module, int portsNr, int kitsNr);
    void ioPortChanged_SLOT(IOPortDescriptor port, int pinsNr);
    void hardwareIOValueChanged_SLOT(IOPinDescriptor pin, IOPinVal value);
    void setModuleState_SLOT(ModuleDescriptor module, SysModuleState state);
    void setModuleFmwVersion_SLOT(ModuleDescriptor module, uint16_t version);
    void ioSignalChanged_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void ioSignalReset_SLOT(IOSignalDescriptor signal);
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value);
    void encoderChannelConfigChanged_SLOT(ModEncChannelCfg config);

Q_SIGNALS:
    KESTRIN_DEVICE_WIRED_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_CHECKED_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_FURTHER_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_IO_SIGNAL_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DRIVER_DEVICE_COMMANDS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_INNER_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DRIVER_DEVICE_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    KESTRIN_DEVICE_SLOT_NOTIFICATIONS(KESTRIN_DECLARE_SIGNAL)
    void setIOValue_SIG(IOPinDescriptor pin, IOPinVal value);
    void setIOValue_SIG(const IOPinDescriptor *pin, const IOPinVal *value);
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value);
    void trajBufferAvailable_SIG(int freePlaces);
    void cleanup_SIG();
    void allModulesAdded_SIG();
    void allPortsAdded_SIG();
    void getMotionKitInfo_SIG(MotionKitDescriptor kit);
    void setActualSpindleSpeed_SIG(double speed);

private:
    HoldPoint m_homeRequestHold;
    HoldPoint m_positionReportHold;
    // A data update of the link waits in this thread's queue (set in the link's thread, cleared
    // as the update is taken).
    std::atomic<bool> m_dataUpdatePosted{false};
    // The report the link has received since the last data update (device thread only).
    bool m_motionReportPending = false;
    qint64 m_motionReportNs = 0;
    void takePositionReport();

    void createConnections();
    void connectLink();
    void connectAxesManager();
    void connectModules();
    void connectOwners();
    void connectOthers();

    // Connect sequence.
    void clearModel();
    void removeModules();
    void lookUpTarget();
    void startDiscoveryPass();
    void discoveryFinished();
    void checkVersionAndConnect();
    void linkConnectFinished();
    void requestPorts();
    void allModulesAdded();
    void allPortsAdded();
    void completeConnect();
    void connectWaitTimedOut();
    void finishConnect(ConnectionResult result);
    void startWaitTimer(int ms);

    void updateAxesSnapshot();
    bool pinWriteAllowed(const IOPinDescriptor &pin, IOPinVal value) const;
    void sendMotionKitConfiguration(const MotionKitDescriptor &kit);
    void applyZeroOffsetReport(const MotionKitDescriptor &kit, double value);
    void applyAutoZeroOffset(const MotionKitDescriptor &kit, bool success, double value);

    DriverDelegat *m_delegat = nullptr;
    HardwareConnector m_link;
    AxesManager m_axesManager;
    Modules m_modules;
    EmergencyController *m_emergency = nullptr;
    RateOverrideCtrl *m_fro = nullptr;
    RateOverrideCtrl *m_sro = nullptr;
    PSupplyManager *m_psupply = nullptr;
    Spindlex m_spindle;
    Coolantx m_coolant;
    ModuleFirmwareManager m_fwManager;
    ZerbinDescriptor m_target;
    int m_trajBufferCapacity = 0;
    QSharedPointer<DriverDescriptor> m_ownDescriptor;
    THCController *m_thc = nullptr;
    std::atomic<int> m_probeInputIndex{0};

    HoldPoint m_motionKitReportHold;
    // The motion kits the controller has reported since the modules were last removed (device
    // thread).
    QSet<MotionKitDescriptor> m_reportedKits;

    // Taken by the facade's reads in the link's thread too (the points maker checks the soft
    // limits at every hand-over): a holder of lower priority is raised while it waits.
    mutable PriorityInheritanceMutex m_modelMutex;
    // The per-axis values the link reads from its own thread.
    mutable QMutex m_snapshotMutex;
    bool m_snapshotReported = false;
    QVector<double> m_snapshotPositions;
    QVector<double> m_snapshotVelocities;
    PositionReport m_positionReport;

    // Link values written in the link thread, kept here as the device thread last received them.
    std::atomic<int> m_ctrlState{1};
    std::atomic<bool> m_trajBuffEmpty{false};
    std::atomic<double> m_udpMinRplTime{999.999};
    std::atomic<double> m_udpMaxRplTime{0.0};
    std::atomic<double> m_udpAvgRplTime{0.0};
    std::atomic<uint32_t> m_udpMaxRetriesCnt{0};
    std::atomic<uint32_t> m_udpErr[8] = {};
    // Values of the coolant and the emergency controller, mirrored from their change signals.
    std::atomic<bool> m_floodOn{false};
    std::atomic<bool> m_mistOn{false};
    std::atomic<bool> m_probeProtectionEnable{false};

    // Connect sequence.
    std::atomic<ConnectState> m_connectState{ConnectState::Idle};
    QHostAddress m_connectAddress;
    int m_discoveryPasses = 0;
    bool m_standaloneDiscovery = false;
    bool m_discoveryDeferred = false;
    bool m_connectDeferred = false;
    QHostAddress m_deferredAddress;
    int m_modulesWaitMs = DefaultModulesWaitMs;
    QTimer m_waitTimer;
    QTimer m_diagResetTimer;
};

Q_DECLARE_METATYPE(Driverx::ConnectState)
