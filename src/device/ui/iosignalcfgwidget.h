#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class DeviceDelegat;
class IOSignalInfo;
class DigitalIOLedWidget;
class QCheckBox;
class QComboBox;
class QLabel;

// The operator's text of an IO port: module kind and number, port type and direction
// ("Zerbin-IP  Dig In", "Zerbin-IO [1] An Out").
QString ioPortDisplayText(const IOPortDescriptor &port);
// The entries of a port's pin list, position = pin number ("Input 0", "Analog Output 3").
QStringList ioPinEntryTexts(const IOPortDescriptor &port, int pinCount);

// The editor of one IO signal's pin: its ports (those matching the signal's kind and direction,
// of the allowed module types), the pin, the low-active flag and a lamp of the pin's state. Every
// choice goes to the device model as a request; the editor shows what the model reports.
class IOSignalCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IOSignalCfgWidget(QWidget *parent = nullptr);

    // Binds the editor to a signal. With moduleTypes null every module's ports are offered.
    void setupWidget(DeviceDelegat *device, const IOSignalDescriptor &signal, bool lowActiveAllowed,
                     const QList<SysModuleType> *moduleTypes);

    // The caption: the IO function's text, followed by " [index]" when withIndex is set.
    void updateTitle(bool withIndex);
    QString title() const;

    const IOSignalDescriptor &signal() const { return m_signal; }
    // The ports offered, position i + 1 of the port list for entry i.
    const QList<IOPortDescriptor> &ports() const { return m_ports; }

Q_SIGNALS:
    void setIOSignal_SIG(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void resetIOSignal_SIG(IOSignalDescriptor signal);

public Q_SLOTS:
    void cbPortCurrentIndexChanged_SLOT(int index);
    void cbPinCurrentIndexChanged_SLOT(int index);
    void cbLowActiveClicked_SLOT(bool on);
    void ioSignalChanged_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void ioSignalReset_SLOT(IOSignalDescriptor signal);

private:
    void fillPins(int portPosition);
    // On an output port: the first pin no other signal holds becomes current; false when none is.
    bool selectFirstFreePin();
    void restoreFromDevice();
    void updatePinsAvailability();
    void fixIndexInput(const IOSignalInfo &info);
    void showPin(const IOPinDescriptor &pin, bool inverted);
    void sendChoice();

    QPointer<DeviceDelegat> m_device;
    IOSignalDescriptor m_signal;
    bool m_lowActiveAllowed = false;
    QList<IOPortDescriptor> m_ports;
    QLabel *m_title;
    QComboBox *m_port;
    QComboBox *m_pin;
    QCheckBox *m_lowActive;
    DigitalIOLedWidget *m_lamp;
    QList<QMetaObject::Connection> m_connections;
};
