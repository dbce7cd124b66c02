#pragma once

// The processor minimum state of the active power scheme on mains power, raised while a
// controller is connected and restored at exit. Only Windows has power schemes; elsewhere the
// value can be neither read nor set.
class CpuManager
{
public:
    // For percent 0..100: reads the value in force into previous (-1 when it cannot be read),
    // writes percent and re-activates the scheme. False on any failure. 0 is accepted so that a
    // kept minimum of 0 can be put back at exit.
    static bool setMinCpuPerc(int percent, int &previous);
};
