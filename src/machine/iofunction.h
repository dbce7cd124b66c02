#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

// The IO functions a signal can have. The script interface publishes the same identifiers
// numbered one lower (iofnEStop is 0 there).
enum IOFunctionId : int32_t {
    iofnNone = 0,
    iofnEStop = 1,
    iofnHome = 2,
    iofnIndex = 3,
    iofnLimitP = 4,
    iofnLimitN = 5,
    iofnDriveFault = 6,
    iofnTrajTrig = 7,
    iofnProbe = 8,
    iofnThcUp = 9,
    iofnThcDown = 10,
    iofnThcTorchOnDig = 11,
    iofnThcTorchOnAnalog = 12,
    iofnThcAnalog = 13,
    iofnDriveEnable = 14,
    iofnDriveReset = 15,
    iofnTrajSyncOut = 16,
    iofnSpindleCw = 17,
    iofnSpindleCcw = 18,
    iofnSpindleAO = 19,
    iofnFlood = 20,
    iofnMist = 21,
    iofnHvEnable = 22,
    iofnPyFunctionRun = 23,
    iofnMPGEncPosition = 24,
    iofnMPGEncSpeed = 25,
    iofnMPGStatus = 26,
    iofnSpindleSpeed = 27,
    iofnExtRateOverrideEnable = 28,
    iofnExtRateOverrideRegulator = 29,
    iofnMPGAxisXSelect = 30,
    iofnMPGAxisYSelect = 31,
    iofnMPGAxisZSelect = 32,
    iofnMPGAxisASelect = 33,
    iofnMPGAxisBSelect = 34,
    iofnMPGAxisCSelect = 35,
    iofnMPGIncrementSelect_x1 = 36,
    iofnMPGIncrementSelect_x10 = 37,
    iofnMPGIncrementSelect_x100 = 38,
    iofnLimitsOverride = 39,
    iofnSpindleFault = 40,
    iofnPSupplyFault = 41,
    iofnMPGInhibit = 42,
    iofnLaserAOut = 43,
};

constexpr int kIOFunctionCount = 44;

// The name used in text forms ("" for an id outside 0..43).
QString ioFunctionName(int id);
// The id whose name equals the text exactly (case-sensitive), 0 when none does.
IOFunctionId ioFunctionIdFromName(const QString &name);

// Operator-facing names, translated in the context "IOFunctionIdString".
class IOFunctionIdString
{
public:
    static QString get(int id);
};

Q_DECLARE_METATYPE(IOFunctionId)
