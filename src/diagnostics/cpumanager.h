#pragma once

#include <memory>

// The four power-management operations on the active power scheme that the processor minimum
// state needs, on the system's own power settings. Each returns 0 on success and the system's
// error code otherwise. The scheme obtained by activeScheme is held until freeScheme.
class PowerSchemeInterface
{
public:
    virtual ~PowerSchemeInterface() = default;
    virtual unsigned long activeScheme() = 0;
    // The minimum processor state in percent for mains (AC) operation; battery is left alone.
    virtual unsigned long readAcProcessorMinimum(unsigned long *percent) = 0;
    virtual unsigned long writeAcProcessorMinimum(unsigned long percent) = 0;
    // Re-applies the scheme so that a stored value takes effect.
    virtual unsigned long applyScheme() = 0;
    virtual void freeScheme() = 0;
};

// The processor minimum state of the active power scheme on mains power, raised while a
// controller is connected and restored at exit. Only Windows has power schemes; elsewhere the
// value can be neither read nor set.
class CpuManager
{
public:
    // For percent 0..100: reads the value in force into previous (-1 when it cannot be read),
    // writes percent and re-applies the scheme. False on any failure; previous keeps the value
    // read even when the write or the re-application failed, so that it can still be restored.
    // 0 is accepted so that a kept minimum of 0 can be put back at exit.
    static bool setMinCpuPerc(int percent, int &previous);
    // The same through the given operations (none: nothing can be read or set).
    static bool setMinCpuPerc(int percent, int &previous, PowerSchemeInterface *power);

    // The system's operations; none where there are no power schemes.
    static std::unique_ptr<PowerSchemeInterface> systemPowerScheme();
};
