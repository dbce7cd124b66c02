#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <memory>

// The handwheel motion controller of one axis: the encoder input the controller follows
// during handwheel motion on the axis, and a status output.
class MPGMotionController : public QObjectConf
{
    Q_OBJECT
public:
    MPGMotionController(int axis, QObject *parent = nullptr);
    ~MPGMotionController() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    int getAxis() const { return m_axis; }
    QList<IOSignal *> getIOSignals() const { return {m_encoder, m_status}; }
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS

private:
    int m_axis;
    std::shared_ptr<const Descriptor> m_owner;
    IOSignal *m_encoder = nullptr;
    IOSignal *m_status = nullptr;
};
