#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <memory>

// The two IO signals of the drive power supply: the fault input and the high-voltage enable
// output. The controller acts on the bound pins; the manager owns, stores and relays the
// bindings.
class PSupplyManager : public QObjectConf
{
    Q_OBJECT
public:
    explicit PSupplyManager(QObject *parent = nullptr);
    ~PSupplyManager() override;

    bool isIOPinUsed(const IOPinDescriptor &pin) const;
    QList<IOSignal *> getIOSignals() const { return {m_fault, m_enable}; }
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS

private:
    std::shared_ptr<const Descriptor> m_owner;
    IOSignal *m_fault = nullptr;
    IOSignal *m_enable = nullptr;
};
