#include "diagnostics/cpumanager.h"

bool CpuManager::setMinCpuPerc(int percent, int &previous)
{
    previous = -1;
    if (percent < 0 || percent > 100)
        return false;
    // No power-scheme interface on this platform.
    return false;
}
