#pragma once

#include "config/descriptor.h"
#include "config/qobjectconf.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"

#include <QString>

// The three binding-change signals of an IO signal, declared alike by every object that holds
// IO signals and passes their changes up with relayIOSignalChanges().
#define KESTRIN_IO_SIGNAL_CHANGE_SIGNALS \
    void ioSignalReset_SIG(IOSignalDescriptor signal); \
    void ioSignalChanged_SIG(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted); \
    void ioSignalReleasedIoPin_SIG(IOPinDescriptor pin);

// A named machine function bound to one IO pin, optionally inverted. Its binding is stored in
// the profile configuration and published through three change signals.
class IOSignal : public QObjectConf
{
    Q_OBJECT
public:
    IOSignal(const QString &name, const IOSignalDescriptor &descriptor, IOPortType portType, IOPortDir portDirection,
             int ownModuleOnly, QObject *parent = nullptr);
    ~IOSignal() override;

    // Binds or unbinds only when the descriptor equals this signal's own (by value).
    void setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &descriptor);

    bool isSetTo(const IOPinDescriptor *pin) const;
    bool isAssigned() const { return m_pin.pinNr >= 0; }

    IOPinDescriptor getPin() const { return m_pin; }
    IOSignalDescriptor getDescriptor() const { return m_descriptor; }
    bool isInverted() const { return m_inverted; }
    IOPortType getPortType() const { return m_portType; }
    IOPortDir getPortDirection() const { return m_portDirection; }
    int isOwnModuleOnly() const { return m_ownModuleOnly; }

    // The signal's value for a pin value: an inverted digital signal reads 1 where the pin
    // reads anything but 1, and 0 where it reads 1; analog values are never inverted.
    static IOPinVal signalValue(IOPinVal pinValue, bool inverted, IOPortType portType);

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS

private:
    IOSignalDescriptor m_descriptor;
    IOPinDescriptor m_pin;
    bool m_inverted = false;
    IOPortType m_portType;
    IOPortDir m_portDirection;
    int m_ownModuleOnly;
};

// Re-emits the three binding-change signals of an IO signal, or of an object that holds some,
// as the same-named signals of the object above it, so that a change travels up unchanged.
template<class From, class Owner>
void relayIOSignalChanges(From *from, Owner *owner, Qt::ConnectionType type = Qt::AutoConnection)
{
    QObject::connect(from, &From::ioSignalChanged_SIG, owner, &Owner::ioSignalChanged_SIG, type);
    QObject::connect(from, &From::ioSignalReset_SIG, owner, &Owner::ioSignalReset_SIG, type);
    QObject::connect(from, &From::ioSignalReleasedIoPin_SIG, owner, &Owner::ioSignalReleasedIoPin_SIG, type);
}

// Binding requests over the IO signals of one owner: each signal takes only a request that
// names it, so an owner simply hands every request to all of its signals.
void setIOSignals(const QList<IOSignal *> &ioSignals, const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin,
                  bool inverted);
void resetIOSignals(const QList<IOSignal *> &ioSignals, const IOSignalDescriptor &descriptor);
bool anyIOSignalSetTo(const QList<IOSignal *> &ioSignals, const IOPinDescriptor &pin);

// The node of an owner whose settings are a group of IO signals: one child per signal.
ConfigList *ioSignalsConfig(const QString &nodeName, const QList<IOSignal *> &ioSignals);
// Applies the owner's node (found by name in the tree) to each of its signals; returns that node,
// or null when the tree has none, so the owner can read its other settings from it.
ConfigList *applyIOSignalsConfig(ConfigList *config, const QString &nodeName, const QList<IOSignal *> &ioSignals);
