#include "diagnostics/powerplatform.h"

#include "diagnostics/cpumanager.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
class WindowsPowerPlatform : public PowerPlatform
{
public:
    bool setMinCpuPercent(int percent, int &previous) override { return CpuManager::setMinCpuPerc(percent, previous); }
    void keepAwake() override { SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED); }
};
#else
// No power schemes and no sleep control here: every call succeeds and nothing was in force
// before, so nothing is ever restored.
class NoPowerSchemePlatform : public PowerPlatform
{
public:
    bool setMinCpuPercent(int percent, int &previous) override
    {
        previous = -1;
        return percent >= 0 && percent <= 100;
    }
    void keepAwake() override { }
};
#endif

} // namespace

std::unique_ptr<PowerPlatform> PowerPlatform::createSystem()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsPowerPlatform>();
#else
    return std::make_unique<NoPowerSchemePlatform>();
#endif
}
