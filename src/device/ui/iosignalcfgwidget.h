#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DeviceDelegat;
class IOSignalInfo;
class DigitalIOLedWidget;
class QCheckBox;
class QComboBox;
class QLabel;

// The module part of an IO port's text: the module's kind, a blank and its number in brackets, the
// number left out for the controller's own module ("Zerbin-IP ", "Zerbin-IO [1]"). The signal
// editor's port entries read so: every port it offers has the signal's type and direction.
QString ioPortModuleText(const IOPortDescriptor &port);
// The operator's text of any IO port: the module part, then the port type and direction
// ("Zerbin-IP  Dig In", "Zerbin-IO [1] An Out"), as the pin selector lists every port.
QString ioPortDisplayText(const IOPortDescriptor &port);
// The entries of a port's pin list, position = pin number ("Input 0", "Analog Output 3").
QStringList ioPinEntryTexts(const IOPortDescriptor &port, int pinCount);

// The editor of one IO signal's pin: its ports (those matching the signal's kind and direction,
// of the allowed module types), the pin, the low-active flag and a lamp of the pin's state. Every
// choice goes to the device model as a request; the editor shows what the model reports. The
// ports come with a controller's connection: without one the editor shows the signal's name and
// nothing to choose, and it takes the ports at the end of a connection's configuration and lets
// them go at a disconnection.
class IOSignalCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IOSignalCfgWidget(QWidget *parent = nullptr);

    // Binds the editor to a signal. With moduleTypes null every module's ports are offered; the
    // editor keeps a copy of the list for the connections to come.
    void setupWidget(DeviceDelegat *device, const IOSignalDescriptor &signal, bool lowActiveAllowed,
                     const QList<SysModuleType> *moduleTypes);

    // The caption: the IO function's text, followed by " [index]" when withIndex is set.
    void updateTitle(bool withIndex);
    QString title() const;

    const IOSignalDescriptor &signal() const { return m_signal; }
    // The ports offered, position i + 1 of the port list for entry i.
    const QList<IOPortDescriptor> &ports() const { return m_ports; }

Q_SIGNALS:
    void setIOSignal_SIG(IOSignalDescriptor ioSigDesc, IOPinDescriptor ioPinDesc, bool inverted);
    void resetIOSignal_SIG(IOSignalDescriptor ioSigDesc);

    // The editor's own controls and the device model's reports reach these; nothing else may.
private Q_SLOTS:
    void cbPortCurrentIndexChanged_SLOT(int index);
    void cbPinCurrentIndexChanged_SLOT(int index);
    void cbLowActiveClicked_SLOT(bool checked);
    void ioSignalChanged_SLOT(IOSignalDescriptor sigDesc, IOPinDescriptor ioPinDesc, bool inverted);
    void ioSignalReset_SLOT(IOSignalDescriptor sigDesc);

private:
    // Offers the ports and shows the pin the device model holds for the signal now.
    void bindToDevice();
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
    // The module types whose ports are offered; none: every module's.
    std::optional<QList<SysModuleType>> m_moduleTypes;
    // Bound to a signal; its caption carries the signal's index.
    bool m_bound = false;
    bool m_titleWithIndex = false;
    QList<IOPortDescriptor> m_ports;
    QLabel *m_title;
    QComboBox *m_port;
    QComboBox *m_pin;
    QCheckBox *m_lowActive;
    DigitalIOLedWidget *m_lamp;
    QList<QMetaObject::Connection> m_connections;
};
