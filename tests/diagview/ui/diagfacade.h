/*
 * Lets tests drive the diagnostic pages without a controller, by answering the DeviceDelegat
 * getters from public members. A test fills the members, builds a page on the facade, then changes
 * a member and emits the matching inherited signal. Lookups of an unknown module, port, pin or kit
 * give a zero or default value, so a test sets up just what it checks.
 */
#pragma once

// A device facade whose answers the test sets; its notifications are emitted by the test, as the
// device thread would emit them.

#include "device/devicedelegat.h"

#include <QHash>
#include <QMap>
#include <functional>

namespace diagtest {

// Assigning a member sends no signal. A page that is already open learns of the change when the
// test emits one, so set the member first and emit afterwards.
class DiagFacade : public DeviceDelegat
{
public:
    // Starts as connected although the lists are empty. A test of the disconnected case has to
    // clear it.
    bool connected = true;
    ZerbinDescriptor descriptor;
    float cpuTemp = 0, vcc24 = 0, vcc5 = 0;
    double cpuUsage = 0;
    QList<ModuleDescriptor> modules;
    // The maps are separate from the modules list: a state stored here for a module missing from
    // that list is still returned by getModuleState.
    QMap<ModuleDescriptor, SysModuleState> states;
    QMap<ModuleDescriptor, uint16_t> versions;
    QList<IOPortDescriptor> ports;
    QMap<IOPortDescriptor, int> pinCounts;
    QHash<IOPinDescriptor, IOPinVal> pinValues;
    QList<MotionKitDescriptor> kits;
    QMap<MotionKitDescriptor, double> kitPositions;
    double minRpl = 0, maxRpl = 0, avgRpl = 0;
    int maxRetries = 0;
    UdpErrCounters err;
    bool underrun = false;
    QString versionText = QStringLiteral("3.406");
    QMap<MotionKitDescriptor, uint32_t> homeOffsets;
    QMap<MotionKitDescriptor, double> stepsBetweenIndexes, warningHalf, forbiddenHalf;
    QList<MotionKitDescriptor> freeKits;
    QMap<int, QList<MotionKitDescriptor>> axisKits;
    QString firmwareDate;

    // Makes the protected QObject::receivers available, so a test can check that a page connects
    // and disconnects. The name must be in the form the SIGNAL macro produces.
    int listeners(const char *signal) const { return receivers(signal); }
    bool isConnected() const override { return connected; }
    ZerbinDescriptor getDeviceDescriptor() const override { return descriptor; }
    float getCtrlCpuTemp() const override { return cpuTemp; }
    float getCtrlVcc24() const override { return vcc24; }
    float getCtrlVcc5() const override { return vcc5; }
    double getCtrlCpuUsage() const override { return cpuUsage; }
    QList<ModuleDescriptor> getModules() const override { return modules; }
    // Runs after each read of a module's state, with the state read already taken (a report the
    // device thread sends right after a page read the state).
    std::function<void(const ModuleDescriptor &)> afterStateRead;
    // The state is copied before the hook runs. If it was 0 and the hook stores a new state and
    // emits the change, the caller still gets 0, after the newer report. The hook runs inside this
    // call, so one that leads to another state read is entered again and must end that itself.
    SysModuleState getModuleState(const ModuleDescriptor &m) const override
    {
        const SysModuleState state = states.value(m, SysModuleState(0));
        // Calling an empty std::function throws, so the hook is optional only because of this
        // check.
        if (afterStateRead)
            afterStateRead(m);
        return state;
    }
    uint16_t getModuleFmwVersion(const ModuleDescriptor &m) const override { return versions.value(m, 0); }
    QList<IOPortDescriptor> getIOPortsDescriptors() const override { return ports; }
    // A port put in the list without a pin count reports 0 pins.
    int getIOPortPinsNr(const IOPortDescriptor &p) const override { return pinCounts.value(p, 0); }
    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const override { return pinValues.value(pin); }
    QList<MotionKitDescriptor> getMotionKits() const override { return kits; }
    double getMotionKitFdbPosition(const MotionKitDescriptor &k) const override { return kitPositions.value(k, 0.0); }
    double getUdpMinRplTime() const override { return minRpl; }
    double getUdpMaxRplTime() const override { return maxRpl; }
    double getUdpAvgRplTime() const override { return avgRpl; }
    int getUdpMaxRetriesCnt() const override { return maxRetries; }
    UdpErrCounters getUdpClientErr() const override { return err; }
    bool getTrajBuffEmptyWhileNotStillFlag() const override { return underrun; }
    QString getVersionText() const override { return versionText; }
    // A kit without an entry gives 0, as in the three index getters that follow.
    uint32_t getMotionKitHomeOffToIndex(const MotionKitDescriptor &k) const override { return homeOffsets.value(k); }
    double getMotionKitStepsBetweenIndexes(const MotionKitDescriptor &k) const override
    {
        return stepsBetweenIndexes.value(k);
    }
    double getMotionKitHomeSurroundIndexWarning(const MotionKitDescriptor &k) const override
    {
        return warningHalf.value(k);
    }
    double getMotionKitHomeSurroundIndexForbiden(const MotionKitDescriptor &k) const override
    {
        return forbiddenHalf.value(k);
    }
    QList<MotionKitDescriptor> getFreeMotionKits() const override { return freeKits; }
    QList<MotionKitDescriptor> getAxisMotionKits(int axis) const override { return axisKits.value(axis); }
    QString getCtrlFmwDateTime() const override { return firmwareDate; }

    // A controller with its own board (active, version 3406), an IO module (active, version 105)
    // and a tester module, each with the ports given.
    void addModule(const ModuleDescriptor &m, SysModuleState state, uint16_t version)
    {
        // The list and both maps are filled together. Adding the same module twice leaves two list
        // entries that share the latest state and version.
        modules << m;
        states[m] = state;
        versions[m] = version;
    }
    // Sets the number of pins but not their values, which come from pinValues and stay at the
    // default until a test stores them.
    void addPort(const IOPortDescriptor &p, int pins)
    {
        ports << p;
        pinCounts[p] = pins;
    }
};

// Inline, so that several test sources can include this header without defining the function
// twice.
inline ModuleDescriptor module(SysModuleType type, int index)
{
    return ModuleDescriptor(type, index);
}

} // namespace diagtest
