#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <QList>

// Base of objects that own IO signals and nested owners: binding and unbinding travel down,
// change signals travel up, and all signals are saved under the container's node.
// A derived class calls initialize() once from its own constructor.
class IOSignalsContainer : public QObjectConf
{
    Q_OBJECT
public:
    explicit IOSignalsContainer(QObject *parent);
    ~IOSignalsContainer() override;

    void addSignal(IOSignal *signal);
    void addSignalsContainer(IOSignalsContainer *container);

    virtual void setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted);
    virtual void resetIOSignal(const IOSignalDescriptor &descriptor);

    bool isIOPinInUse(const IOPinDescriptor *pin) const;
    QList<IOSignal *> getAllSignals() const;

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS

protected:
    void initialize();

    virtual void createSignals() { }
    virtual void addSignals() { }
    virtual void createSignalsContainers() { }
    virtual void addSignalsContainers() { }

    QList<IOSignal *> m_ioSignals;
    QList<IOSignalsContainer *> m_signalsContainers;

private:
    void connectSignals();
};
