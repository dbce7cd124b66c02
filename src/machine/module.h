#pragma once

#include "config/qobjectconf.h"
#include "machine/ioports.h"
#include "machine/iosignal.h"
#include "machine/moduletypes.h"
#include "machine/motionkits.h"

#include <QList>
#include <QMap>

// Model name of a module kind as used in log lines ("Zerbin/IP", "Zerbin-IO", ..., "unknown?").
QString moduleModelName(SysModuleType type);
// Suffix of a module's configuration node ("_IP_", "_IO_", ...; "" for unknown kinds).
QString moduleConfigSuffix(SysModuleType type);

// The signals a module and the modules collection share (same names, same order).
#define KESTRIN_MODULE_SIGNALS \
    void ioPinValueChanged_SIG(const IOPinDescriptor *pin, const IOPinVal *value); \
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS \
    KESTRIN_MOTIONKIT_VALUE_SIGNALS \
    void encoderChannelConfigChanged_SIG(ModEncChannelCfg config); \
    void moduleStateChanged_SIG(const ModuleDescriptor *module, SysModuleState state); \
    void moduleFmwVersionChanged_SIG(ModuleDescriptor module, uint16_t version); \
    KESTRIN_MOTIONKIT_SETTING_SIGNALS

// One hardware module of the controller: its IO ports and pins, its drive channels, its
// encoder channel settings, its probe inputs, and the state and firmware version reported
// for it.
class Module : public QObjectConf
{
    Q_OBJECT
public:
    Module(const ModuleDescriptor &descriptor, int portsNr, int motionKitsNr, QObject *parent = nullptr);
    ~Module() override;

    const ModuleDescriptor &getDescriptor() const { return m_descriptor; }
    SysModuleState getState() const { return m_state; }
    void setState(SysModuleState state);
    uint16_t getFmwVersion() const { return m_fmwVersion; }
    void setFmwVersion(uint16_t version);

    ModEncChannelCfg getEncoderChannelConfig(int channel) const;
    void setEncoderChannelConfig(const ModEncChannelCfg &config);
    int getEncoderChannelsNr() const { return m_encoderChannels.size(); }

    void addIOPort(const IOPortDescriptor &port, int pinsNr);
    bool isAllPortsAdded() const;
    int getPortsNr() const { return m_portsNr; }
    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const;
    void setIOPinValue(const IOPinDescriptor &pin, IOPinVal value);
    int getIOPortPinsNr(const IOPortDescriptor &port) const;
    QList<const IOPortDescriptor *> getIOPortsDescriptors() const;
    QList<const IOPinDescriptor *> getIOPinsDescriptors() const;
    IOPinsTable getAllIOPins() const;

    QList<IOSignal *> getIOSignals() const;
    QList<IOSignal *> getProbeIOSignals() const { return m_probeIOSignals; }
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);
    bool isIOPinInUse(const IOPinDescriptor &pin) const;

    QList<const MotionKitDescriptor *> getMotionKitsDescriptors() const;
    int getMotionKitsNr() const;
    MotionKits *getMotionKits() const { return m_motionKits; }
    void autotuningPidUpdate(const MotionKitDescriptor &kit, double kp, double ki, double kff0, double kff1,
                             int alarmTh);

#include "machine/modulekitaccessors.inc"

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    KESTRIN_MODULE_SIGNALS

private:
    SysModuleState m_state = SysModuleState(0);
    ModuleDescriptor m_descriptor;
    int m_portsNr = 0;
    IOPorts *m_ioPorts = nullptr;
    MotionKits *m_motionKits = nullptr;
    QList<IOSignal *> m_probeIOSignals;
    QList<ModEncChannelCfg> m_encoderChannels;
    uint16_t m_fmwVersion = 0;
};

// All modules of the connected controller, keyed and walked by module type, then index.
class Modules : public QObjectConf
{
    Q_OBJECT
public:
    explicit Modules(QObject *parent = nullptr);
    ~Modules() override;

    // A module reported again replaces the earlier one, which is deleted first so that no
    // orphan survives. Reports beyond the plausible module count are dropped.
    void addModule(const ModuleDescriptor &module, int portsNr, int motionKitsNr);
    void removeAllModules();
    void addIOPort(const IOPortDescriptor &port, int pinsNr);
    bool areAllPortsAdded() const;
    int getModulesNr() const { return m_modules.size(); }
    QList<const ModuleDescriptor *> getModulesDescriptors() const;
    Module *getModule(const ModuleDescriptor &module) const { return m_modules.value(module, nullptr); }

    SysModuleState getModuleState(const ModuleDescriptor &module) const;
    void setModuleState(const ModuleDescriptor &module, SysModuleState state);
    uint16_t getModuleFmwVersion(const ModuleDescriptor &module) const;
    void setModuleFmwVersion(const ModuleDescriptor &module, uint16_t version);
    ModEncChannelCfg getModuleEncoderChannelCfg(const ModuleDescriptor &module, int channel) const;
    int getModuleEncoderChannelsNr(const ModuleDescriptor &module) const;
    void setEncoderChannelConfig(const ModEncChannelCfg &config);
    int getModuleMotionKitsNr(const ModuleDescriptor &module) const;
    QList<const MotionKitDescriptor *> getMotionKitsDescriptors() const;

    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const;
    void setIOPinValue(const IOPinDescriptor &pin, IOPinVal value);
    int getIOPortPinsNr(const IOPortDescriptor &port) const;
    QList<const IOPortDescriptor *> getIOPortsDescriptors() const;
    // Pins of active modules (state 1) only.
    QList<const IOPinDescriptor *> getIOPinsDescriptors() const;
    IOPinsTable getAllIOPins() const;

    QList<IOSignal *> getIOSignals() const;
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);
    void autotuningPidUpdate(const MotionKitDescriptor &kit, double kp, double ki, double kff0, double kff1,
                             int alarmTh);

#include "machine/modulekitaccessors.inc"

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    KESTRIN_MODULE_SIGNALS

private:
    Module *moduleOf(const ModuleDescriptor &module) const
    {
        return m_modules.value(module, nullptr);
    }
    void warnNotFound(const char *function, const ModuleDescriptor &module) const;

    QMap<ModuleDescriptor, Module *> m_modules;
    IOPinVal m_defaultPinValue;
};
