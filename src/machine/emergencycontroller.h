#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <memory>

// The emergency inputs (E-stop, limits override, spindle drive fault) and the probe-protection
// setting that the link passes on to the controller.
class EmergencyController : public QObjectConf
{
    Q_OBJECT
public:
    explicit EmergencyController(QObject *parent = nullptr);
    ~EmergencyController() override;

    // Does not announce the probe-protection flag.
    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    IOSignal *getEStopIOSignal() const { return m_estop; }
    bool isProbeProtectionEnable() const { return m_probeProtectionEnable; }
    void setProbeProtectionEnable(bool enable);

    QList<IOSignal *> getIOSignals() const { return {m_estop, m_limitsOverride, m_spindleFault}; }
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS
    void probeProtectionEnableChanged_SIG(bool enable);

private:
    std::shared_ptr<const Descriptor> m_owner;
    IOSignal *m_estop = nullptr;
    IOSignal *m_limitsOverride = nullptr;
    IOSignal *m_spindleFault = nullptr;
    bool m_probeProtectionEnable = false;
};
