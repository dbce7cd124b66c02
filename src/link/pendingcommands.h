#pragma once

#include "config/descriptor.h"
#include "link/thcconfigdata.h"
#include "machine/axistypes.h"
#include "machine/iopinval.h"
#include "machine/ioports.h"
#include "machine/iosignaldescriptor.h"
#include "machine/moduletypes.h"
#include "machine/pidregsettings.h"
#include "protocol/linktypes.h"
#include "trajectory/axestrajpoint.h"

#include <QList>
#include <QPair>
#include <QVector>
#include <array>
#include <optional>

// Everything the link's command slots have recorded for the controller and the next frames have
// not carried yet: latest values, one-shot requests, the per-operation queues with their
// coalescing rules, the motion-kit reset handshake and the trajectory points handed over.
//
// One value with one clear(): a connect and a disconnect drop all of it together, so no command
// meant for one controller can ever reach the next one. Link thread only; no locks.
struct PendingCommands
{
    // ---- queue entries
    struct IOSignalAssign
    {
        IOSignalDescriptor signal;
        IOPinDescriptor pin;
        bool inverted = false;
    };
    struct MotionKitCfg
    {
        MotionKitDescriptor kit;
        double maxVel = 0, maxAcc = 0, maxJerk = 0, stepsPerUnit = 0, slaveCorrection = 0;
        bool reverseDirection = false, encReverseDirection = false;
        int enableDelayMs = 0, resetDurationMs = 0;
        double stepsBetweenIndexes = 0, homeSurroundIndexForbidden = 0, homeSurroundIndexWarning = 0, backlash = 0;
        bool stepPolarNeg = false;
    };
    struct MotionKitVirtCfg
    {
        MotionKitDescriptor kit;
        double homeSwPos = 0, limitPlusSwPos = 0, limitMinusSwPos = 0;
    };
    struct AxisCfg
    {
        int axisNr = 0;
        bool enable = false;
        int homingDir = 0;
        double homingSpeed = 0, homeOffset = 0;
        bool posLimitEnable = false;
        double posLimitPlus = 0, posLimitMinus = 0;
        bool homeToIndex = false;
        double afterHomingPosition = 0;
        bool useExtPoints = false, disableLimitsWhileHoming = false;
    };
    struct KitMap
    {
        int axisNr = -1; // -1: removal
        MotionKitDescriptor kit;
        bool slave = false;
    };
    struct ScopeSrc
    {
        int32_t scopeIndex = 0, streamIndex = 0;
        ScopeDataSrc src = sdsNone;
        MotionKitDescriptor kit;
    };
    struct MoveToPos
    {
        uint8_t axis = 0;
        float vel = 0, pos = 0;
    };
    struct FirmwareChunk
    {
        ModuleDescriptor module;
        uint32_t addr = 0;
        QVector<uint32_t> data;
        uint32_t seqNr = 0;
    };
    // The motion-kit reset handshake: counted down by the cycle, sent by the frame writer,
    // acknowledged by the synchronisation event that follows it.
    struct KitsReset
    {
        int countdown = -1; // -1 idle
        bool sent = false;
        bool acked = false;
        bool countResetInNextCycle = false; // the reset went out: ask for a sync event next cycle
    };

    static constexpr int MaxManualTrajSyncOuts = 1000;

    // ---- latest values: a call overwrites, a frame sends the last value once
    // (the enable through requestEnable: a disable not yet sent is never overwritten)
    std::optional<bool> enable;
    // An enable asked for while a disable was still pending: it goes out in the cycle after the
    // disable's.
    bool enableAfterDisable = false;
    // A disable went out and no controller status has been read since: the next one shows where
    // the disable left the controller (HardwareConnector::ctrlDisableAnswered_SIG).
    bool disableAwaitsStatus = false;
    std::optional<float> actualSpindleSpeed;
    std::optional<float> spindleTargetRpm;
    int probeInputIndex = -1; // -1: nothing pending
    std::optional<ThcConfigData> thcConfig;
    std::optional<bool> thcEnable;
    std::optional<bool> disableAllSoftLimits;
    std::optional<bool> dereferenceEnable;
    std::optional<bool> offOutsInEstop;
    std::optional<std::array<IOPinVal, 3>> spindleOuts; // cw, ccw, analog
    std::optional<std::array<IOPinVal, 2>> coolantOuts; // flood, mist

    // ---- one-shot requests
    bool stop = false;
    bool unmapAllIOSignals = false;
    bool deleteAllMotionKitMaps = false;
    bool trajProbingSyncComplete = false;
    bool resetMaxErrors = false;
    bool resetDatagramStats = false;
    bool firmwareDateTime = false;
    bool getModules = false;
    bool factoryCalInfo = false;

    KitsReset kitsReset;

    // The sender's point list (not owned); forgotten once the frames have emptied it.
    QList<AxesTrajPoint> *points = nullptr;

    // ---- queues, first in first out
    QList<ModuleDescriptor> ioPortQueries;
    QList<IOSignalAssign> ioSignalAssigns;
    QList<IOSignalDescriptor> ioSignalReleases;
    QList<QPair<IOPinDescriptor, IOPinVal>> ioPinValues;
    QList<ModEncChannelCfg> encoderChannels;
    QList<MotionKitCfg> motionKitConfigs;
    QList<MotionKitVirtCfg> motionKitVirtConfigs;
    QList<QPair<MotionKitDescriptor, PIDRegSettings>> pidSettings;
    QList<QPair<MotionKitDescriptor, double>> zeroOffsets;
    QList<MotionKitDescriptor> autoZeroOffsets;
    QList<MotionKitDescriptor> motionKitInfos;
    QList<AxisCfg> axisConfigs;
    QList<KitMap> kitMaps;
    QList<int> axisExtRefSources;
    QList<QPair<int, bool>> spindleAxes;
    QList<ScopeSrc> scopeSources;
    QList<bool> probeProtection;
    QList<QPair<int, bool>> manualTrajSyncOuts;
    QList<int> homeInPlace;
    QList<MoveToPos> moveToPosition;
    QList<ModuleDescriptor> moduleResets;
    QList<QPair<ModuleDescriptor, uint32_t>> moduleFirmwareStarts;
    QList<FirmwareChunk> moduleFirmwareChunks;
    QList<CalROMData> factoryCalWrites;
    QList<QPair<int, int32_t>> testEncoderDestinations;
    QList<uint8_t> testPositionResets;
    QList<QPair<uint8_t, bool>> testerDisplay;
    QList<QPair<int, bool>> motionKitTestModes;
    QList<QPair<int, float>> motionKitTestOutputs;

    // Drops every pending command.
    void clear() { *this = PendingCommands(); }

    // ---- coalescing rules (plain appends go to the queues directly)
    // Unique: appended only when no equal entry is queued.
    void queryIOPorts(const ModuleDescriptor &module);
    void queryMotionKitInfo(const MotionKitDescriptor &kit);
    void homeAxisInPlace(int axisNr);
    // At most one pending action per IO signal: the last one called.
    void bindIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void unbindIOSignal(const IOSignalDescriptor &signal);
    void unbindAllIOSignals();
    // Replace by target: a queued entry for the same target leaves, the new one goes last.
    void setIOPinValue(const IOPinDescriptor &pin, IOPinVal value);
    void setEncoderChannel(const ModEncChannelCfg &cfg);
    void setMotionKitConfig(const MotionKitCfg &cfg);
    void setMotionKitVirtConfig(const MotionKitVirtCfg &cfg);
    void setMotionKitPid(const MotionKitDescriptor &kit, const PIDRegSettings &pid);
    void setMotionKitZeroOffset(const MotionKitDescriptor &kit, double offset);
    void setAxisConfig(const AxisCfg &cfg);
    // Mappings and removals share one queue; each replaces only the first queued entry of its
    // own kind for the same kit.
    void mapMotionKit(int axisNr, const MotionKitDescriptor &kit, bool slave);
    void unmapMotionKit(const MotionKitDescriptor &kit);
    void deleteAllMotionKitMapsRequest();
    // The controller's enable or disable. The last request wins, except that an enable never
    // replaces a disable that has not gone out yet: the controller takes motion-kit maps only
    // while disabled, and a connection disables it ahead of the maps it sends (a controller that
    // an earlier connection left enabled). The disable goes out first, the enable in the next
    // cycle, after everything the disable's cycle carries.
    void requestEnable(bool on);
    // The disable went out: an enable that waited for it becomes pending, and the next status
    // read answers the disable (disableAwaitsStatus).
    void disableSent();
    // Only the last value is pending.
    void setProbeProtection(bool on);
    // Appends; false when the queue was full and had to be emptied first (requests lost).
    bool manualTrajSyncOut(int index, bool value);
    // Starts the reset handshake unless one is counting down.
    void resetMotionKits();
};

// The trajectory synchronisation handshake: events requested and not yet sent, sent and not yet
// reported back by the controller, and withdrawn while in flight by a function that gave up
// waiting (their late report is taken without effect).
struct SyncEventCounts
{
    int pending = 0;
    int inFlight = 0;
    int withdrawn = 0;

    // A function gave up on its event: it leaves the counts, unsent first.
    void withdraw()
    {
        if (pending > 0) {
            --pending;
        } else if (inFlight > 0) {
            --inFlight;
            ++withdrawn;
        }
    }
};
