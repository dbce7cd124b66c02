#pragma once

#include <QMetaType>
#include <cstdint>

// Torch height control mode.
enum class ThcMode : int32_t {
    Off = 0,
    Manual = 1,
    Digital = 2,
    Analog = 3,
    SmartAnalog = 4,
};

// Torch height control switched on (0) or off (1).
enum class ThcState : int32_t {
    On = 0,
    Off = 1,
};

// How the torch-on state is detected: not at all (the torch always counts as on), by a digital
// input, or by the arc voltage lying inside a window.
enum class ThcTorchOnMode : int32_t {
    Off = 0,
    Digital = 1,
    Analog = 2,
};

// The torch-height settings record sent to the controller. The controller link keeps only the
// latest record until its next cycle and narrows every double to single precision on the wire.
struct ThcConfigData
{
    ThcMode mode = ThcMode::Off;
    double velocity = 0.0; // correction velocity, length units per second
    double positionLimitNegative = 0.0;
    double positionLimitPositive = 0.0;
    double voltageDeadBand = 0.0; // volts at the controller's analog input
    double smartParam = 0.0;      // smart-analog amplification
    bool reverseDirection = false;
    double setVoltage = 0.0;      // volts at the controller's analog input
    double initialPosition = 0.0; // THC axis position when THC was last switched on
};

Q_DECLARE_METATYPE(ThcMode)
Q_DECLARE_METATYPE(ThcState)
Q_DECLARE_METATYPE(ThcTorchOnMode)
Q_DECLARE_METATYPE(ThcConfigData)
