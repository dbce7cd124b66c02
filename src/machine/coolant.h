#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <memory>

// The coolant: flood and mist outputs with their on/off state. Switching asks the controller
// link to set both outputs.
class Coolantx : public QObjectConf
{
    Q_OBJECT
public:
    explicit Coolantx(QObject *parent = nullptr);
    ~Coolantx() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    bool isFloodOn() const { return m_floodOn; }
    bool isMistOn() const { return m_mistOn; }
    IOSignal *getFloodIOSignal() const { return m_flood; }
    IOSignal *getMistIOSignal() const { return m_mist; }

    QList<IOSignal *> getIOSignals() const { return {m_flood, m_mist}; }
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);
    // The controller is gone: flood and mist read off (announced when they were on).
    void connectionEnded();

Q_SIGNALS:
    void floodStateChanged_SIG(bool on);
    void mistStateChanged_SIG(bool on);
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS
    void setCoolantOuts_SIG(IOPinVal flood, IOPinVal mist);

public Q_SLOTS:
    // Switching on needs a bound output; switching off always goes through.
    void floodOn_SLOT();
    void floodOff_SLOT();
    void mistOn_SLOT();
    void mistOff_SLOT();

private:
    void sendOutputs();

    std::shared_ptr<const Descriptor> m_owner;
    IOSignal *m_flood = nullptr;
    IOSignal *m_mist = nullptr;
    bool m_floodOn = false;
    bool m_mistOn = false;
};
