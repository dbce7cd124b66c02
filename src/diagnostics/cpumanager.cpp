/*
 * Swaps the processor minimum of the active power scheme for a new percentage and hands back the
 * old one. The work runs in a fixed chain on one scheme: obtain it, read the AC value, write the
 * new one, re-apply the scheme, free it; a step runs only when the one before it succeeded. The
 * chain sees only the interface, so the calls into Windows stay in one class, which is built on
 * Windows alone.
 */
#include "diagnostics/cpumanager.h"

#include "diagnostics/diagnosticslog.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <powrprof.h>
#endif

namespace {

#ifdef Q_OS_WIN
// GUID_PROCESSOR_SETTINGS_SUBGROUP and GUID_PROCESSOR_THROTTLE_MINIMUM, spelled out so that no
// GUID definition unit is needed.
const GUID kProcessorSettingsSubgroup = {0x54533251, 0x82be, 0x4824, {0x96, 0xc1, 0x47, 0xb6, 0x0b, 0x74, 0x0d, 0x00}};
const GUID kProcessorThrottleMinimum = {0x893dee8e, 0x2bef, 0x41e0, {0x89, 0xc6, 0xb5, 0x5d, 0x09, 0x29, 0x96, 0x4c}};

class WindowsPowerScheme : public PowerSchemeInterface
{
public:
    ~WindowsPowerScheme() override { freeScheme(); }
    unsigned long activeScheme() override
    {
        // A scheme still held from an earlier call would leak once the pointer is overwritten.
        freeScheme();
        return PowerGetActiveScheme(nullptr, &m_scheme);
    }
    unsigned long readAcProcessorMinimum(unsigned long *percent) override
    {
        DWORD value = 0;
        const DWORD result = PowerReadACValueIndex(nullptr, m_scheme, &kProcessorSettingsSubgroup,
                                                   &kProcessorThrottleMinimum, &value);
        *percent = value;
        // On failure the caller's percent has still been written, normally with 0, so only the
        // result tells whether it counts.
        return result;
    }
    unsigned long writeAcProcessorMinimum(unsigned long percent) override
    {
        return PowerWriteACValueIndex(nullptr, m_scheme, &kProcessorSettingsSubgroup, &kProcessorThrottleMinimum,
                                      DWORD(percent));
    }
    unsigned long applyScheme() override { return PowerSetActiveScheme(nullptr, m_scheme); }
    void freeScheme() override
    {
        // PowerGetActiveScheme allocates the GUID and leaves it to the caller to release with
        // LocalFree. Clearing the pointer lets the explicit call and the destructor both run
        // without freeing twice.
        if (m_scheme)
            LocalFree(m_scheme);
        m_scheme = nullptr;
    }

private:
    GUID *m_scheme = nullptr;
};
#endif

} // namespace

std::unique_ptr<PowerSchemeInterface> CpuManager::systemPowerScheme()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsPowerScheme>();
#else
    return nullptr;
#endif
}

bool CpuManager::setMinCpuPerc(int percent, int &previous)
{
    // Checked before the system's operations are created, so a refused value such as 101 touches
    // nothing.
    if (percent < 0 || percent > 100) {
        previous = -1;
        return false;
    }
    const std::unique_ptr<PowerSchemeInterface> power = systemPowerScheme();
    return setMinCpuPerc(percent, previous, power.get());
}

bool CpuManager::setMinCpuPerc(int percent, int &previous, PowerSchemeInterface *power)
{
    previous = -1;
    if (percent < 0 || percent > 100 || !power)
        return false;
    const unsigned long got = power->activeScheme();
    if (got != 0) {
        qCWarning(lcDiagnostics) << "PowerGetActiveScheme failed." << got;
        return false;
    }
    bool done = false;
    unsigned long value = 0;
    if (power->readAcProcessorMinimum(&value) != 0) {
        qCWarning(lcDiagnostics) << "PowerReadACValueIndex failed to read the processor minimum.";
    } else {
        // Set before the write is tried: with 5 in force and 100 requested, previous is 5 whatever
        // the later steps return.
        previous = int(value);
        qCDebug(lcDiagnostics).nospace() << "PowerReadACValueIndex succeeded in reading the processor minimum, "
                                         << value;
        if (power->writeAcProcessorMinimum(static_cast<unsigned long>(percent)) != 0) {
            qCWarning(lcDiagnostics) << "PowerWriteACValueIndex failed to write the processor minimum.";
        } else {
            qCDebug(lcDiagnostics) << "PowerWriteACValueIndex succeeded writing the processor minimum.";
            if (power->applyScheme() != 0) {
                qCWarning(lcDiagnostics) << "PowerSetActiveScheme failed.";
            } else {
                qCDebug(lcDiagnostics) << "PowerSetActiveScheme success.";
                done = true;
            }
        }
    }
    // Each path that obtained a scheme passes here, whether or not the value was changed.
    power->freeScheme();
    return done;
}
