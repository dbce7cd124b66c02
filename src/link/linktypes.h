#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>

// Codes and records that the controller link reads from the controller and passes on unchanged.
// Their numeric values are the controller's; the program gives names only where it acts on them.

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
