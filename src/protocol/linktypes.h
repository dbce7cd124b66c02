#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>

// Codes and records that the controller link reads from the controller and passes on unchanged.
// Their numeric values are the controller's; the program gives names only where it acts on them.

// Opcodes of the request records the program sends to the controller, one byte each.
enum class RequestType : uint8_t {
    DescriptorPoll = 1, // poll before configuration; also the old descriptor query
    MotionDataPoll = 2, // answered by ReplyType::MotionData
    EnableCtrl = 3,     // answered by ReplyType::EnableResult
    DisableCtrl = 4,
    JogVelocity = 5, // jog start, update or stop (velocity 0)
    MoveToPosition = 6,
    HomingStart = 7,
    HomingStop = 8,
    ProbingStart = 9,
    ProbingStop = 10,
    TrajectoryPoints = 11, // trajectory points and sync points
    BufferStatePoll = 12,  // answered by ReplyType::BufferState
    GetIOPorts = 14,       // answered by ReplyType::IOPortSummary
    GetModules = 15,       // answered by ReplyType::ModuleSummary
    BindIOSignal = 16,
    UnbindAllIOSignals = 17,
    UnbindIOSignal = 18,
    SetIOPinValue = 19,
    IOValuesPoll = 20, // answered by ReplyType::IOPinValues
    MotionKitConfig = 21,
    MotionKitPid = 22,
    MapMotionKitToAxis = 23, // axis -1 removes the map
    DeleteAllMotionKitMaps = 24,
    AxisRefSource = 25,
    AxisConfig = 26,
    ProbingUpdate = 27,    // answered by ReplyType::ProbingResult
    AutotuningUpdate = 28, // answered by ReplyType::AutotuningReport
    ActualSpindleSpeed = 29,
    ModuleEncoderConfig = 30,
    ResetMotionKits = 31,
    MpgStart = 32,
    MpgStop = 33,
    CtrlStatusPoll = 34,  // answered by ReplyType::CtrlStatus
    TrajProbingPoll = 35, // answered by ReplyType::TrajProbing
    TrajProbingSyncComplete = 36,
    AxisStatesPoll = 37,  // answered by ReplyType::AxisStates
    ModuleStatePoll = 38, // answered by ReplyType::ModuleState
    ParallelMoveStart = 39,
    ParallelMoveUpdate = 40, // answered by ReplyType::ParallelMoveReport
    ParallelMoveStop = 41,
    ThcEnable = 42,
    DisableAllSoftLimits = 43,
    ThcConfig = 44,
    AutotuningStart = 45,
    AutotuningStop = 46,
    ResetMaxErrors = 47,
    DatagramStatsPoll = 51, // answered by ReplyType::DatagramCounters
    ResetDatagramStats = 52,
    MotionKitOutZeroOffset = 55,
    ScopeDataPoll = 56, // answered by ReplyType::ScopeSamples
    ScopeStreamSource = 57,
    MotionKitAutoZeroOffset = 58, // answered by ReplyType::AutoZeroOffsetResult
    DereferenceEnable = 59,
    GetAssertInfo = 60,    // connect sequence only, alone in its request
    GetMotionKitInfo = 61, // answered by ReplyType::MotionKitOutputInfo
    ProbeInputIndex = 62,
    ProbeProtection = 63,
    ManualTrajSyncOut = 64,
    SpindleOutputs = 65,
    CoolantOutputs = 66,
    OutputsOffInEStop = 67,
    ModuleResetNode = 69,
    ModuleFirmwareStart = 70,
    ModuleFirmwareChunk = 71,
    GetHardFaultInfo = 72, // connect sequence only, alone in its request
    Stop = 73,
    HomeAxisInPlace = 74,
    MotionKitVirtSwitches = 75,
    GetFirmwareDateTime = 76, // answered by ReplyType::FirmwareDateTime
    SpindleAxis = 77,
    SpindleTargetRpm = 78,
    TesterDisplay = 79,
    GetFactoryCalInfo = 80, // answered by ReplyType::FactoryCalInfo
    WriteFactoryCal = 81,
    TestDataPoll = 82, // answered by ReplyType::TestData
    MotionKitTestMode = 83,
    MotionKitTestOutput = 84,
    TestEncoderDestination = 85,
    TestPositionReset = 86,
    DescriptorQuery = 87, // new-style descriptor query, alone in its request
};

// Type bytes of the reply records the controller sends back. The byte is read signed, so 128 and
// above are never a defined type.
enum class ReplyType : int8_t {
    OldDescriptor = 1, // stepped over in a cycle reply
    MotionData = 2,    // one 62-byte block per motion kit
    BufferState = 3,
    ModuleSummary = 4,
    IOPortSummary = 5,
    IOSignalBindAnswer = 7, // sent by the built-in simulator; stepped over
    IOPinValues = 8,
    ProbingResult = 9,
    CtrlStatus = 10,
    EnableResult = 11,
    TrajProbing = 12,
    AxisStates = 13,
    ModuleState = 14,
    ParallelMoveReport = 16,
    AutotuningReport = 17,
    DatagramCounters = 19,
    ScopeSamples = 20,
    AutoZeroOffsetResult = 21,
    AutotuningGains = 22,
    AssertInfo = 23, // answer of RequestType::GetAssertInfo; undefined in a cycle reply
    MotionKitOutputInfo = 24,
    HardFaultInfo = 25, // answer of RequestType::GetHardFaultInfo; undefined in a cycle reply
    FirmwareDateTime = 26,
    FactoryCalInfo = 27,
    TestData = 28,
    Descriptor = 29, // new-style descriptor reply; stepped over in a cycle reply
};

constexpr uint8_t opcodeByte(RequestType type)
{
    return static_cast<uint8_t>(type);
}
constexpr int replyTypeValue(ReplyType type)
{
    return static_cast<int>(type);
}

// The controller's own state, widened from a signed byte.
enum ZerbinCtrlState : int32_t {
    zcsInit = 0,
    zcsDisabled = 1, // module firmware updates are allowed only here
    zcsPrepare = 2,
    zcsRun = 3, // enabled; handwheel moves need it
    zcsFault = 4,
};

// Result of the controller's emergency-condition check when it is asked to enable (0: accepted).
enum EmcyConditionsCheckResult : int32_t { ecrOk = 0 };

// Trajectory probing state and error codes as the controller reports them.
enum TrajProbingState : int32_t { tpsIdle = 0 };
enum TrajProbingError : int32_t { tpeNone = 0 };

// Source kind of a controller scope stream.
enum ScopeDataSrc : int32_t {
    sdsNone = 0,
    sdsMKitRefVelocity = 1,
    sdsMKitFollowingError = 2,
    sdsMKitRefPosition = 3,
    sdsMKitOutputValue = 4,
};

#pragma pack(push, 1)

// The 192-byte factory calibration block, carried byte for byte.
struct CalROMData
{
    uint8_t bytes[192] = {};
};

// The controller's stored record of a failed firmware assertion (70 bytes).
struct AssertInfo
{
    uint32_t id = 0;    // 1 marks a record to report
    char exp[32] = {};  // failed expression, zero-terminated
    char file[32] = {}; // source file, zero-terminated
    uint16_t line = 0;
};

// The controller's stored record of a processor hard fault (88 bytes).
struct HFInfoData
{
    uint32_t marker = 0; // 0xAA551234 when the record holds a fault
    uint32_t cfsr = 0;
    uint32_t bfar = 0;
    uint32_t r0 = 0;
    uint32_t r1 = 0;
    uint32_t r2 = 0;
    uint32_t r3 = 0;
    uint32_t r12 = 0;
    uint32_t lr = 0;
    uint32_t pc = 0;
    uint32_t psr = 0;
    uint32_t inLg = 0;
    char lgMd[20] = {};
    char lgFm[20] = {};
};

#pragma pack(pop)

static_assert(sizeof(CalROMData) == 192, "CalROMData must be 192 bytes");
static_assert(sizeof(AssertInfo) == 70, "AssertInfo must be 70 bytes");
static_assert(sizeof(HFInfoData) == 88, "HFInfoData must be 88 bytes");

// Factory calibration information: two flags in record order, then the calibration block.
struct FactoryCalInfo
{
    bool flag1 = false;
    bool flag2 = false;
    CalROMData calData;
};

// Extended test data: three lists of six values, copied bit for bit.
struct TestExData
{
    std::array<uint16_t, 6> values16{};
    std::array<uint32_t, 6> values32a{};
    std::array<uint32_t, 6> values32b{};
};

Q_DECLARE_METATYPE(ZerbinCtrlState)
Q_DECLARE_METATYPE(EmcyConditionsCheckResult)
Q_DECLARE_METATYPE(TrajProbingState)
Q_DECLARE_METATYPE(TrajProbingError)
Q_DECLARE_METATYPE(ScopeDataSrc)
Q_DECLARE_METATYPE(CalROMData)
Q_DECLARE_METATYPE(AssertInfo)
Q_DECLARE_METATYPE(HFInfoData)
Q_DECLARE_METATYPE(FactoryCalInfo)
Q_DECLARE_METATYPE(TestExData)

// Motion values of one motion kit as the controller reports them every cycle. Positions arrive as
// doubles, velocities, accelerations and following errors as single values widened to double.
struct MotionKitMotionData
{
    MotionKitMotionData() = default;
    MotionKitMotionData(double extRefPos, double extRefVel, double extRefAcc, double refPos, double refVel,
                        double refAcc, double fdbPos, double fdbVel, double followErr, double maxFollowErr,
                        uint32_t homeOffToIdx)
        : extRefPosition(extRefPos), extRefVelocity(extRefVel), extRefAccel(extRefAcc), refPosition(refPos),
          refVelocity(refVel), refAccel(refAcc), fdbPosition(fdbPos), fdbVelocity(fdbVel), followingError(followErr),
          maxFollowingError(maxFollowErr), homeOffToIndex(homeOffToIdx)
    { }

    double extRefPosition;
    double extRefVelocity;
    double extRefAccel;
    double refPosition;
    double refVelocity;
    double refAccel;
    double fdbPosition;
    double fdbVelocity;
    double followingError;
    double maxFollowingError;
    uint32_t homeOffToIndex;
};

Q_DECLARE_METATYPE(MotionKitMotionData)
