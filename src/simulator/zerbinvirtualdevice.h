#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"
#include "machine/pidregsettings.h"
#include "protocol/linktypes.h"
#include "simulator/zerbintype.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <memory>

class Axes;
class IOPorts;
class MotionKits;
class ZerbinAxesManager;
class ZerbinCoolantController;
class ZerbinCtrlManager;
class ZerbinExternalTrajCtrl;
class ZerbinIOSignalMap;
class ZerbinSpindleController;

// The simulated controller hardware of one model: its module with the IO ports, the registry of
// every IO signal it serves, the motion kits and axes, spindle and coolant outputs, the
// trajectory execution, and the fixed data it reports about itself. Built and used in the
// simulator thread.
class ZerbinVirtualDevice
{
public:
    static constexpr int DeviceInfoSize = 69;
    static constexpr int CapabilitiesSize = 15;

    explicit ZerbinVirtualDevice(ZerbinType type);
    ~ZerbinVirtualDevice();
    ZerbinVirtualDevice(const ZerbinVirtualDevice &) = delete;
    ZerbinVirtualDevice &operator=(const ZerbinVirtualDevice &) = delete;

    // Stops the update timers of the axes and kits; called before the device is deleted.
    void cleanup();

    ZerbinType getType() const { return m_type; }
    QByteArray getDeviceInfo() const { return m_deviceInfo; }
    QByteArray getCapabilities() const { return m_capabilities; }
    ModuleDescriptor getModuleDescriptor() const { return m_module; }
    int getModuleState() const { return m_moduleState; }
    ZerbinCtrlState getCtrlState() const;
    // The control manager's enable, then every axis's; the enable check's result (always 0).
    int setCtrlEnable(bool on);

    Axes *getAxes() const;
    MotionKits *getMotionKits() const;
    IOPorts *getIOPorts() const { return m_ports.get(); }
    ZerbinExternalTrajCtrl *getExternalTrajCtrl() const;
    ZerbinIOSignalMap *getIOSignalMap() const { return m_signalMap.get(); }
    ZerbinAxesManager *getAxesManager() const { return m_axesManager.get(); }
    ZerbinCtrlManager *getCtrlManager() const { return m_ctrlManager.get(); }

    void startHoming(int axis);
    void stopHoming(int axis);
    void jogAxis(int axis, float velocity);
    void setAxisExternalMode(int axis, bool on);
    void setDisableAllSoftLimits(bool disable);
    int getHomingError() const;
    int getHomingErrorAxis() const;
    void clearHomingError();
    bool isLimitTripped() const;
    IOSignalDescriptor getTrippedLimitSignal() const;
    void clearLimitTripped();

    // False when no registered signal has the descriptor.
    bool mapIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    bool unmapIOSignal(const IOSignalDescriptor &signal);
    void setSpindle(bool cw, bool ccw, int analog);
    void setCoolant(bool flood, bool mist);
    // The last torch-height records received (enable and settings), kept as sent, by opcode;
    // the simulated controller runs no height control of its own.
    void setThcRecord(int opcode, const QByteArray &record) { m_thcRecords.insert(opcode, record); }
    QByteArray getThcRecord(int opcode) const { return m_thcRecords.value(opcode); }

    // "virt ZERBIN/IP-K", "virt ZERBIN/IP-R", "virt ZERBIN/IP-W"; empty for another type.
    static QByteArray modelName(int type);

    // Oscilloscope streams as a controller offers them: their count and sample rate (reported in
    // the descriptor), and what the program chose to sample into each stream of each scope.
    static constexpr int ScopeStreamsCount = 3;
    static constexpr float ScopeSampleRate = 1000.0f;
    struct ScopeStream
    {
        int source = 0; // ScopeDataSrc
        MotionKitDescriptor kit;
    };
    void setScopeStream(int scope, int stream, int source, const MotionKitDescriptor &kit);
    QMap<int, QMap<int, ScopeStream>> getScopeStreams() const { return m_scopeStreams; }
    // One sample of a stream's source now.
    float scopeSample(const ScopeStream &stream) const;

    // The PID settings received per kit, each with the simulator's time of arrival, and the
    // autotuning starts, kept for inspection; the simulated drives run no regulator of their own.
    struct PidWrite
    {
        qint64 atMs = 0;
        MotionKitDescriptor kit;
        PIDRegSettings pid;
    };
    void addPidWrite(const MotionKitDescriptor &kit, const PIDRegSettings &pid);
    QList<PidWrite> getPidWrites() const { return m_pidWrites; }
    struct AutotuningStart
    {
        int axis = 0;
        float stiffness = 0.0f;
        float distance = 0.0f;
    };
    void addAutotuningStart(const AutotuningStart &start) { m_autotuningStarts.append(start); }
    QList<AutotuningStart> getAutotuningStarts() const { return m_autotuningStarts; }

private:
    ZerbinType m_type;
    ModuleDescriptor m_module;
    int m_moduleState = 0;
    QByteArray m_deviceInfo;
    QByteArray m_capabilities;
    std::unique_ptr<ZerbinCtrlManager> m_ctrlManager;
    std::unique_ptr<IOPorts> m_ports;
    std::unique_ptr<ZerbinIOSignalMap> m_signalMap;
    std::unique_ptr<ZerbinAxesManager> m_axesManager;
    std::unique_ptr<ZerbinSpindleController> m_spindle;
    std::unique_ptr<ZerbinCoolantController> m_coolant;
    QMap<int, QByteArray> m_thcRecords;
    QMap<int, QMap<int, ScopeStream>> m_scopeStreams;
    QList<PidWrite> m_pidWrites;
    QList<AutotuningStart> m_autotuningStarts;
    QElapsedTimer m_clock;
};
