/*
 * Declares the holder of the trajectory outputs, whose signals live exactly as long as it does and
 * report their binding changes through its own three signals.
 */
#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <memory>

// The outputs the controller switches in step with the trajectory: four synchronisation
// outputs and the analog laser power output.
class ExternalTrajCtrl : public QObjectConf
{
    Q_OBJECT
public:
    explicit ExternalTrajCtrl(QObject *parent = nullptr);
    ~ExternalTrajCtrl() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    IOSignal *getLaserAnalogOutSignal() const { return m_laser; }
    QList<IOSignal *> getSyncOutputs() const { return m_syncOuts; }

    // Builds a new list on each call, sync outputs first and the laser last; getConfig() writes
    // the child nodes in this order. The pointers stay owned by this object.
    QList<IOSignal *> getIOSignals() const { return m_syncOuts + QList<IOSignal *>{m_laser}; }
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS

private:
    // One immutable descriptor shared by the five signals' descriptors. It must exist before the
    // constructor body runs, since the signals are built from it there.
    std::shared_ptr<const Descriptor> m_owner;
    QList<IOSignal *> m_syncOuts;
    IOSignal *m_laser = nullptr;
};
