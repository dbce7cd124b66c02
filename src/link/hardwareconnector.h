#pragma once

#include "base/holdpoint.h"
#include "config/descriptor.h"
#include "config/qobjectconf.h"
#include "diagnostics/invariants.h"
#include "link/cyclepacer.h"
#include "link/discovery.h"
#include "link/framewriter.h"
#include "link/pendingcommands.h"
#include "link/replyreader.h"
#include "link/thcconfigdata.h"
#include "link/udpclient.h"
#include "link/zerbindescriptor.h"
#include "machine/axistypes.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/ioports.h"
#include "machine/iosignaldescriptor.h"
#include "machine/moduletypes.h"
#include "machine/pidregsettings.h"
#include "protocol/linktypes.h"
#include "trajectory/axestrajpoint.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QVector>
#include <QVersionNumber>
#include <atomic>

class QThread;
class QTimer;
class DriverDelegat;
class AutonomousFunction;
class JogFunction;
class HomeFunction;
class AutotuningFunction;
class MpgFunction;
class ParalelMoveFunction;
class ProbeFunction;

// Registers the value types the link's signals and slots carry across threads (idempotent).
void registerLinkMetaTypes();

// The controller link's cyclic engine. It lives in its own thread "HardwareConnector_thread" and
// every 16 ms (start to start) packs the pending commands, trajectory points and status polls into
// request frames of at most 4096 bytes, exchanges each with the controller through its UdpClient
// and turns the reply records into signals.
//
// Every command is a slot that only records pending state (PendingCommands); other threads reach
// the slots through the like-named relay signals (X_SIG -> X_SLOT), so the call arrives queued in
// the link thread. Each cycle a FrameWriter packs the pending commands into frames, the client
// exchanges them, and a ReplyReader walks each reply and hands its records to this object (its
// ReplySink), which updates the link state and the controller-executed functions and signals.
class HardwareConnector : public QObjectConf, private ReplySink
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultControllerPort = 43123;
    static constexpr int MaxFrameSize = FrameWriter::MaxFrameSize;
    static constexpr int CycleIntervalMs = 16;

    // The product uses the default port; tests point the link at a controller of their own.
    // With ownThread false the object stays in the caller's thread, creates its client at once
    // and never arms its timer: the caller drives update_SLOT itself.
    explicit HardwareConnector(QObject *parent = nullptr, quint16 controllerPort = DefaultControllerPort,
                               bool ownThread = true);
    ~HardwareConnector() override;

    // ---- direct getters (any thread)
    bool isConnected() const { return _connected.load(); }
    bool isHomingActive(int axisIndex) const;
    // Whether any of the axis's controller functions (handwheel, jog, homing, autotuning,
    // parallel move) is active.
    bool isAxisFunctionActive(int axisIndex) const;
    bool allFunctionsIdle() const;
    ZerbinDescriptor getConnectedDevice() const;
    QVersionNumber getConnectedFmwVersion() const;
    QList<ZerbinDescriptor> getDiscoveredDevices() const
    {
        QMutexLocker lock(&_deviceMutex);
        return _discoveredDevices;
    }
    QString getFmwDateTime() const;
    void setIOPinsMap(const IOPinsTable &pins);
    // Any thread: null until the link thread has created its client. The client itself is the
    // link thread's; other threads read only its statistics.
    UdpClient *getUdpClient() const { return _publishedClient.load(std::memory_order_acquire); }
    // Descriptor query of one controller that answered the link discovery (link thread).
    ZerbinDescriptor getDevDesc(const UdpServerDescriptor &server);
    // Where discovery searches and how long it waits; the product keeps the defaults. Set before
    // the first discovery run.
    void setDiscoverySettings(const ControllerDiscoverySettings &settings) { _discoverySettings = settings; }
    QThread *getThread() const { return _thread; }

    // ---- one cycle's building blocks (link thread)
    // Packs one frame; returns true when it ended frame-full (more is waiting for another frame).
    bool packFrame(QByteArray &frame, bool firstFrame);
    bool parseZerbinReply(const QByteArray &reply);
    // One request made of a single opcode; true when a non-empty reply came back into out.
    bool singleQuery(RequestType opcode, QByteArray &out);

    // ---- state inspection: link thread only (tests on other threads read them through a queued
    // call into the link thread)
    bool isConfigured() const { return linkThread(_configured); }
    bool isStatusReceived() const { return linkThread(_motionDataReceived); }
    bool isPaused() const { return linkThread(_paused); }
    bool isWaitingForPoints() const { return linkThread(_waitingForPoints); }
    int getFreePlacesInBuffer() const { return linkThread(_freePlacesInBuffer); }
    int getSyncEventsPending() const { return linkThread(_sync.pending); }
    int getSyncEventsInFlight() const { return linkThread(_sync.inFlight); }
    int getUpdateConfirmsPending() const { return linkThread(_updateConfirmsPending); }
    int getKitsResetCountdown() const { return linkThread(_pending.kitsReset.countdown); }
    bool isStopRequested() const { return linkThread(_pending.stop); }
    const PendingCommands &getPendingCommands() const { return linkThread(_pending); }
    // Passed in the link's thread once the device model has finished configuring a connection,
    // before the link sends its first full frame (what the connection left pending goes out
    // with it). A test holds the link here to send requests into that window.
    HoldPoint &configuredHoldPoint() { return _configuredHold; }
    int getCtrlState() const { return linkThread(_ctrlState); }
    bool getTrajBuffEmptyWhileNotStill() const { return linkThread(_trajBuffEmptyWhileNotStill); }
    QVector<double> getTrajProbingPositions() const { return linkThread(_trajProbingPositions); }
    int getLastTimerInterval() const { return linkThread(_lastTimerInterval); }
    const QList<AxesTrajPoint> *getPendingPoints() const { return linkThread(_pending.points); }
    // Negative free-places values the controller sent, refused as invalid (any thread).
    int getInvalidFreePlacesCount() const { return _invalidFreePlaces.load(); }
    // Reply records dropped because their length, counts included, ran past the reply (any
    // thread).
    int getDroppedReplyRecordsCount() const { return _droppedReplyRecords.load(); }
    QList<AutonomousFunction *> getAllFunctions() const
    {
        QMutexLocker lock(&_functionsMutex);
        return _allFunctions;
    }
    // Sets the link's state flags directly, for a link driven without a controller (benchmarks,
    // record tests). Does not touch the network.
    void setLinkState(bool connected, bool configured, bool statusReceived, const ZerbinDescriptor &device);

public Q_SLOTS:
    // ---- lifecycle
    void update_SLOT();
    void onThreadStarted();
    void onThreadFinished();
    void cleanup_SLOT();
    void connectToDevice_SLOT(ZerbinDescriptor dev);
    void disconnect_SLOT();
    void discoverDevices_SLOT();
    void configurationFinished_SLOT();
    void switchToShortTimeout_SLOT();
    void resetUdpDiag_SLOT();
    void resetMaxErr_SLOT();
    void resetDatagramsCnt_SLOT();

    // ---- commands
    void enableCtrl_SLOT(bool state);
    void stopDevice_SLOT();
    void resetMotionKits_SLOT();
    void getModules_SLOT();
    void getIOPorts_SLOT(ModuleDescriptor moduleDesc);
    void setDriverDelegat_SLOT(DriverDelegat *driverDelegat);
    void getTrajectorySyncEvent_SLOT();
    void getUpdateConfirm_SLOT();
    void executePoints_SLOT(QList<AxesTrajPoint> *points);
    void trajProbingSyncComplete_SLOT();
    void disableAllSoftLimitsChanged_SLOT(bool disable);
    void offOutsInEstopChanged_SLOT(bool value);
    void setDereferenceEnable_SLOT(bool enable);
    void setProbeInputIndex_SLOT(int probeInputIndex);
    void setProbeProtectionCfg_SLOT(bool enable);
    void manualSetTrajSyncOut_SLOT(int index, bool value);
    void setIOSignal_SLOT(IOSignalDescriptor ioSigDesc, IOPinDescriptor ioPinDesc, bool inverted);
    void resetIOSignal_SLOT(IOSignalDescriptor ioSigDesc);
    void unmapAllIOSignals_SLOT();
    void setIOPinValue_SLOT(IOPinDescriptor ioPinDesc, IOPinVal value);
    void setSpindleOuts_SLOT(IOPinVal cw, IOPinVal ccw, IOPinVal ao);
    void setCoolantOuts_SLOT(IOPinVal flood, IOPinVal mist);
    void setModuleEncConfiguration_SLOT(ModEncChannelCfg cfg);
    void setMotionKitConfiguration_SLOT(MotionKitDescriptor mkDesc, double maxVel, double maxAcc, double maxJerk,
                                        double stepsPerUnit, double slaveCorrection, bool revrseDirection,
                                        bool encRevrseDirection, int enableDelayMs, int resetDurationMs,
                                        double stepsBetweenIndexes, double homeSurroundIndexForbiden,
                                        double homeSurroundIndexWarning, double backlash, bool stepPolarNeg);
    void setMotionKitVirtConfiguration_SLOT(MotionKitDescriptor mkDesc, double homeSwPos, double limitPlusSwPos,
                                            double limitMinusSwPos);
    void setMotionKitPidSettings_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid);
    void setMotionKitOutZeroOffset_SLOT(MotionKitDescriptor mkDesc, double zeroOffset);
    void motionKitAutoZeroOffset_SLOT(MotionKitDescriptor mkDesc);
    void getMotionKitInfo_SLOT(MotionKitDescriptor mkDesc);
    void setAxisConfiguration_SLOT(int axisNr, bool enable, int homingDir, double homingSpeed, double homeOffset,
                                   bool posLimitEnable, double posLimitPlus, double posLimitMinus, bool homeToIndex,
                                   double afterHomingPosition, bool useExtPoints, bool disableLimitsWhileHoming,
                                   AxisType axisType);
    void mapMotionKitToAxis_SLOT(int axisNr, MotionKitDescriptor mkDesc, bool slave);
    void deleteMotionKitToAxisMap_SLOT(MotionKitDescriptor mkDesc);
    void deleteAllMotionToAxisMaps_SLOT();
    void setAxisExtRefSource_SLOT(int axisIndex);
    void setSpindleAxis_SLOT(int axisIndex, bool isSpindle);
    void setScopeStreamSrc_SLOT(int32_t scopeIndex, int32_t streamIndex, ScopeDataSrc src, MotionKitDescriptor mkDesc);
    void setActualSpindleSpeed_SLOT(double value);
    void setSpindleTargetRPM_SLOT(double value);
    void setTHCConfig_SLOT(ThcConfigData thcConfigData);
    void setTHCEnable_SLOT(bool v);
    void homeAxisInPlace_SLOT(int axisNr);
    void axisMoveToPosition_SLOT(uint8_t axis, float vel, float pos);
    void moduleResetNode_SLOT(ModuleDescriptor modDesc);
    void moduleStartFirmwareUpload_SLOT(ModuleDescriptor modDesc, uint32_t endAddr);
    void moduleSendFirmware_SLOT(ModuleDescriptor modDesc, uint32_t addr, QVector<uint32_t> data, uint32_t seqNr);
    void getFactoryCalInfo_SLOT();
    void writeFactoryCal_SLOT(CalROMData calData);
    void setUpdateTestDataEnable_SLOT(bool enable);
    void setTestEncDst_SLOT(int mkIndex, int32_t dstPos);
    void setTestPosRst_SLOT(uint8_t rstMask);
    void setTesterDisp_SLOT(uint8_t data, bool isDigit);
    void setMotionKitTestMode_SLOT(MotionKitDescriptor mkDesc, bool enable);
    void setMotionKitTestOutputVal_SLOT(MotionKitDescriptor mkDesc, float value);

    // ---- controller-executed functions
    void startHomingAxis_SLOT(int axisNr);
    void stopHoming_SLOT();
    void startJog_SLOT(int axisNr, double speed);
    void stopJog_SLOT(int axisNr);
    void startMPG_SLOT(int axisNr, double increment, double speed);
    void stopMPG_SLOT(int axisNr);
    void startAutotuningAxis_SLOT(int axisNr, double stiffnessFactor, double motionDist);
    void stopAutotuningAxis_SLOT(int axisNr);
    void executeParalelMove_SLOT(int axisNr, double pos, double velocity);
    void stopParallelMoving_SLOT(int axisNr);
    void startProbing_SLOT(QVector<double> position, double velocity);
    void stopProbing_SLOT();

Q_SIGNALS:
    // ---- relay signals (emit from any thread; the like-named slot runs in the link thread)
    void stopDevice_SIG();
    void stopProbing_SIG();
    void stopParallelMoving_SIG(int axisNr);
    void disconnect_SIG();
    void enableCtrl_SIG(bool state);
    void discoverDevices_SIG();
    void connectToDevice_SIG(ZerbinDescriptor dev);
    void deleteAllMotionToAxisMaps_SIG();
    void unmapAllIOSignals_SIG();
    void getModules_SIG();
    void getIOPorts_SIG(ModuleDescriptor moduleDesc);
    void executePoints_SIG(QList<AxesTrajPoint> *points);
    void setIOSignal_SIG(IOSignalDescriptor ioSigDesc, IOPinDescriptor ioPinDesc, bool inverted);
    void resetIOSignal_SIG(IOSignalDescriptor ioSigDesc);
    void setMotionKitVirtConfiguration_SIG(MotionKitDescriptor mkDesc, double homeSwPos, double limitPlusSwPos,
                                           double limitMinusSwPos);
    void setMotionKitConfiguration_SIG(MotionKitDescriptor mkDesc, double maxVel, double maxAcc, double maxJerk,
                                       double stepsPerUnit, double slaveCorrection, bool revrseDirection,
                                       bool encRevrseDirection, int enableDelayMs, int resetDurationMs,
                                       double stepsBetweenIndexes, double homeSurroundIndexForbiden,
                                       double homeSurroundIndexWarning, double backlash, bool stepPolarNeg);
    void setMotionKitPidSettings_SIG(MotionKitDescriptor mkDesc, PIDRegSettings pid);
    void setMotionKitOutZeroOffset_SIG(MotionKitDescriptor mkDesc, double zeroOffset);
    void motionKitAutoZeroOffset_SIG(MotionKitDescriptor mkDesc);
    void setAxisConfiguration_SIG(int axisNr, bool enable, int homingDir, double homingSpeed, double homeOffset,
                                  bool posLimitEnable, double posLimitPlus, double posLimitMinus, bool homeToIndex,
                                  double afterHomingPosition, bool useExtPoints, bool disableLimitsWhileHoming,
                                  AxisType axisType);
    void mapMotionKitToAxis_SIG(int axisNr, MotionKitDescriptor mkDesc, bool slave);
    void deleteMotionKitToAxisMap_SIG(MotionKitDescriptor mkDesc);
    void stopHoming_SIG();
    void startHomingAxis_SIG(int axisNr);
    void homeAxisInPlace_SIG(int axisNr);
    void startAutotuningAxis_SIG(int axisNr, double stiffnessFactor, double motionDist);
    void stopAutotuningAxis_SIG(int axisNr);
    void setIOPinValue_SIG(IOPinDescriptor ioPinDesc, IOPinVal value);
    void startJog_SIG(int axisNr, double speed);
    void stopJog_SIG(int axisNr);
    void startMPG_SIG(int axisNr, double increment, double speed);
    void stopMPG_SIG(int axisNr);
    void configurationFinished_SIG();
    void startProbing_SIG(QVector<double> position, double velocity);
    void setActualSpindleSpeed_SIG(double value);
    void setModuleEncConfiguration_SIG(ModEncChannelCfg cfg);
    void resetMotionKits_SIG();
    void getTrajectorySyncEvent_SIG();
    void setDriverDelegat_SIG(DriverDelegat *driverDelegat);
    void executeParalelMove_SIG(int axisNr, double pos, double velocity);
    void setTHCConfig_SIG(ThcConfigData thcConfigData);
    void setTHCEnable_SIG(bool v);
    void resetMaxErr_SIG();
    void resetDatagramsCnt_SIG();
    void setDereferenceEnable_SIG(bool enable);
    void setProbeInputIndex_SIG(int probeInputIndex);
    void setProbeProtectionCfg_SIG(bool enable);
    void manualSetTrajSyncOut_SIG(int index, bool value);
    void offOutsInEstopChanged_SIG(bool value);
    void setSpindleOuts_SIG(IOPinVal cw, IOPinVal ccw, IOPinVal ao);
    void setCoolantOuts_SIG(IOPinVal flood, IOPinVal mist);
    void disableAllSoftLimitsChanged_SIG(bool disable);
    void setSpindleAxis_SIG(int axisIndex, bool isSpindle);

    // ---- notifications from the reply records
    void motionKitMotionDataChanged_SIG(MotionKitDescriptor mkDesc, MotionKitMotionData MKMData);
    void ptNrChanged_SIG(uint16_t ptNr);
    // A reply with the controller's motion data has been read, received at receivedNs
    // (positionReportClockNs): one more position report, which the device model takes with the
    // cycle's data update.
    void motionReportReceived_SIG(qint64 receivedNs);
    void trajBuffEmptyWhileNotStillFlagChanged_SIG(bool value);
    void trajSyncEvent();
    void motorStopReport_SIG(uint8_t motorMask);
    void moduleChanged_SIG(ModuleDescriptor moduleDesc, int portsNr, int motionKitsNr);
    void ioPortChanged_SIG(IOPortDescriptor ioPortDesc, int pinCount);
    void ioValueChanged_SIG(IOPinDescriptor ioPinDesc, IOPinVal value);
    void ctrlStateChanged_SIG(ZerbinCtrlState state);
    // The controller's state in the first status read after a disable went out (once per
    // disable sent, after that status's change report).
    void ctrlDisableAnswered_SIG(ZerbinCtrlState state);
    void ctrlCpuTempChanged_SIG(float temp);
    void ctrlCpuUsageChanged_SIG(int8_t cpuUsage);
    void ctrlOsMemFreeChanged_SIG(uint32_t memFree);
    void ctrlVcc24Changed_SIG(float vcc24Voltage);
    void ctrlVcc5Changed_SIG(float vcc5Voltage);
    void ctrlDSErrChanged_SIG(uint8_t val);
    void ctrlVNQErrChanged_SIG(uint8_t val);
    void ctrlEnableResultReceived_SIG(EmcyConditionsCheckResult emcyCheckResult);
    void ctrlFmwDateTimeReceived_SIG(QString fmwDateTime);
    void emcyEStop_SIG();
    void emcyDisconnected_SIG();
    void emcyDrvFault_SIG(MotionKitDescriptor mkDesc);
    void emcyPidFault_SIG(MotionKitDescriptor mkDesc, double followingError);
    void emcyMKitFdbFault_SIG(MotionKitDescriptor mkDesc);
    void emcyMKitOutFault_SIG(MotionKitDescriptor mkDesc);
    void emcyHwLimit_SIG(IOSignalDescriptor sigDesc);
    void emcySigPortNotOperational_SIG(IOFunctionId fnId, SysModuleType modType, int modIndex);
    void emcyTrajProbingError_SIG(TrajProbingState state, TrajProbingError errorType);
    void emcySpindleFault_SIG();
    void emcyHomingError_SIG(int axisIndex, HomingError hmError, AxisState axisState);
    void emcyPSupplyFault_SIG();
    void emcyProbeProtection_SIG();
    void emcyMKitVelError_SIG(MotionKitDescriptor mkDesc);
    void trajProbingStateChanged_SIG(TrajProbingState trajProbingState);
    void axisStateUpdated_SIG(int axisIndex, AxisState state);
    void axisHomingStateUpdated_SIG(int axisIndex, HomingState state);
    void axisHomingStatusUpdated_SIG(int axisIndex, HomingStatus status);
    void setModuleState_SIG(ModuleDescriptor modDesc, SysModuleState state);
    void setModuleFmwVersion_SIG(ModuleDescriptor modDesc, uint16_t fmwVer);
    void moduleBootStateUpdate_SIG(ModuleDescriptor modDesc, uint16_t fmwVer, ModuleBootState state,
                                   uint32_t progSeqNr);
    void datagramInfoChanged_SIG(int pcToZerbinSent, int pcToZerbinRec, int zerbinToPcSent, int zerbinToPcRec);
    void newScopeDataSamples_SIG(int32_t scopeIndex, int32_t channelIndex, QVector<float> data);
    void motionKitAutoZeroOffsetComplete_SIG(MotionKitDescriptor mkDesc, bool status, double value);
    void autotuningPidUpdate_SIG(MotionKitDescriptor mkDesc, double kp, double ki, double kff0, double kff1,
                                 int32_t alarmThreshold);
    void motionKitZeroOffsetUpdate_SIG(MotionKitDescriptor mkDesc, double value);
    void motionKitMaxOutFreqUpdated_SIG(MotionKitDescriptor mkDesc, uint32_t maxFreq);
    void motionKitFeedbackTypeUpdated_SIG(MotionKitDescriptor mkDesc, FeedbackType feedbackType);
    void factoryCalInfoReceived_SIG(FactoryCalInfo calInfo);
    void testExDataUpdated_SIG(TestExData data);

    // ---- relayed from the controller-executed functions
    void axisHomeComplete_SIG(int axisNr, bool success);
    void axisJogComplete_SIG(int axisIndex);
    void axisMpgComplete_SIG(int axisIndex);
    void axisAutotuningComplete_SIG(int axisIndex, bool success);
    void axisAutotuningStateChanged_SIG(int axisIndex, AutotuningState state);
    void axisAutotuningGainTypeChanged_SIG(int axisIndex, AutotuningGainType gainType);
    void parallelMovingComplete_SIG(int axisNr, bool success);
    void probingFinished_SIG(QVector<double> endPosition, bool success);

    // ---- from the cycle, the connect sequence and discovery
    void freePlacesInBufferChanged_SIG(int freePlacesInBuffer);
    void updateConfirmed_SIG();
    void deviceDataUpdated_SIG();
    void connectionLost_SIG(UdpClientStatus status);
    void factoryCalSent_SIG();
    void connectionToDeviceFinished_SIG();
    void deviceDisconnected_SIG();
    void assertInfoReceived_SIG(AssertInfo assertInfo);
    void hfInfoReceived_SIG(HFInfoData hfInfo);
    void discoveryFinished();

    // ---- relayed transport statistics
    void udpMinRplTimeChanged_SIG(double ms);
    void udpMaxRplTimeChanged_SIG(double ms);
    void udpAvgRplTimeChanged_SIG(double ms);
    void udpMaxRetriesCntChanged_SIG(uint32_t cntVal);
    void udpErrRetryCntChanged_SIG(uint32_t cntVal);
    void udpErrIncompleteHdrCntChanged_SIG(uint32_t cntVal);
    void udpErrHdrCRCCntChanged_SIG(uint32_t cntVal);
    void udpErrDataCRCCntChanged_SIG(uint32_t cntVal);
    void udpErrTrIdMismatchCntChanged_SIG(uint32_t cntVal);
    void udpErrTimeoutCntChanged_SIG(uint32_t cntVal);
    void udpErrDataOrderCntChanged_SIG(uint32_t cntVal);
    void udpErrDataSizeCntChanged_SIG(uint32_t cntVal);

private:
    // A member that only the link thread may touch, checked.
    template<class T>
    const T &linkThread(const T &member) const
    {
        KESTRIN_ASSERT_THREAD(this);
        return member;
    }
    void makeSelfRelays();
    void startTimer(int ms);
    void deleteFunctions();
    void createFunctions();
    void resetStatusValues();
    void stopAllFunctions();
    void linkLost(UdpClientStatus status);
    void resumeIfPaused(int interval);
    // A controller-executed function was asked to start or stop: a paused cycle runs at once.
    void wakeForFunctions() { resumeIfPaused(0); }
    bool anyFunctionActive() const;
    FrameWriter::LinkState frameState() const;

    // ---- the reply records' effects on the link (ReplySink, link thread)
    void motionKitData(const MotionKitDescriptor &kit, const MotionKitMotionData &data) override;
    void motionDataEnd(uint16_t ptNr) override;
    bool bufferState(const BufferStateRecord &r) override;
    void moduleSummary(const ModuleDescriptor &module, int portsNr, int motionKitsNr) override;
    void ioPortSummary(const IOPortDescriptor &port, int pinCount) override;
    void ioPinValues(const IOPortDescriptor &port, const QVector<IOPinVal> &values) override;
    void ctrlStatus(const CtrlStatusRecord &r) override;
    void enableResult(int result) override;
    void trajProbing(int state, const std::array<double, 6> &positions) override;
    void probingResult(int kind, const QVector<double> &positions) override;
    void parallelMoveReport(bool done, int axis) override;
    void axisStates(const AxisStatesRecord &r) override;
    void moduleState(const ModuleStateRecord &r) override;
    void autotuningReport(const AutotuningReportRecord &r) override;
    void datagramCounters(int32_t receivedByController, int32_t sentByController) override;
    void scopeSamples(int scope, int channel, const QVector<float> &samples) override;
    void autoZeroOffsetResult(const MotionKitDescriptor &kit, bool success, double value) override;
    void autotuningGains(const AutotuningGainsRecord &r) override;
    void motionKitOutputInfo(const MotionKitDescriptor &kit, uint32_t maxFreq, int feedbackType) override;
    void firmwareDateTime(const QString &text) override;
    void factoryCalInfo(const FactoryCalInfo &info) override;
    void testData(const TestExData &data) override;
    void emitEmergency(const CtrlStatusRecord &r);

    // Thread and timing
    QThread *_thread = nullptr;
    QTimer *_timer = nullptr;
    bool _ownThread;
    quint16 _controllerPort;
    int _interval = CycleIntervalMs;
    int _lastTimerInterval = -1;
    QElapsedTimer _clock; // monotonic, for the cycle pacing
    CyclePacer _pacer;
    // The client, used in the link thread only; published for other threads once it exists.
    UdpClient *_udpClient = nullptr;
    std::atomic<UdpClient *> _publishedClient{nullptr};

    // Link state
    ZerbinDescriptor _connectTarget;
    ZerbinDescriptor _connectedDevice;
    mutable QMutex _deviceMutex;
    std::atomic<bool> _connected{false};
    bool _configured = false;
    HoldPoint _configuredHold;
    bool _motionDataReceived = false;
    bool _paused = false;
    bool _waitingForPoints = false;
    int _freePlacesInBuffer = -1;
    std::atomic<int> _invalidFreePlaces{0};
    std::atomic<int> _droppedReplyRecords{0};
    SyncEventCounts _sync;
    int _updateConfirmsPending = 0;
    int _sentDatagrams = 0;
    int _receivedDatagrams = 0;
    bool _sendError = false;
    bool _updateTestDataEnable = false;
    QString _fmwDateTime;
    mutable QMutex _fmwDateTimeMutex;
    QList<ZerbinDescriptor> _discoveredDevices;
    ControllerDiscoverySettings _discoverySettings;
    DriverDelegat *_driverDelegat = nullptr;

    // What the command slots recorded for the next frames; dropped as one on connect and
    // disconnect.
    PendingCommands _pending;

    // Controller-executed functions. The lists change only in the link thread, under
    // _functionsMutex, which the getters of other threads take too.
    mutable QMutex _functionsMutex;
    QList<AutonomousFunction *> _allFunctions;
    QList<JogFunction *> _jogFunctions;
    QList<HomeFunction *> _homeFunctions;
    QList<AutotuningFunction *> _autotuningFunctions;
    QList<MpgFunction *> _mpgFunctions;
    QList<ParalelMoveFunction *> _parallelMoveFunctions;
    ProbeFunction *_probeFunction = nullptr;

    // Controller status as last reported
    bool _trajBuffEmptyWhileNotStill = false;
    int _ctrlState = 0;
    int8_t _ctrlCpuUsage = 0;
    uint32_t _ctrlOsMemFree = 0;
    float _ctrlCpuTemp = 0.0f;
    float _ctrlVcc24 = 0.0f;
    float _ctrlVcc5 = 0.0f;
    uint8_t _ctrlDSErr = 0;
    uint8_t _ctrlVNQErr = 0;
    int _trajProbingState = 0;
    QVector<double> _trajProbingPositions;

    IOPinsTable _ioPinsMap;
    mutable QMutex _ioMutex;
};
