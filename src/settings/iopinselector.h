#pragma once

#include "config/descriptor.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class DeviceDelegat;
class DigitalIOLedWidget;
class QComboBox;

// A compact chooser of one IO pin: a lamp of the chosen pin's state, the machine's IO ports
// ("Disabled" first) and the chosen port's pins. Every choice of the operator is announced with
// pinDescChanged_SIG; presetting announces nothing.
class IOPinCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IOPinCfgWidget(QWidget *parent = nullptr);

    // Fills the port list from the device model as it is now; call it first.
    void loadPorts(DeviceDelegat *device);
    void setIOPin(const IOPinDescriptor &pin);

Q_SIGNALS:
    void pinDescChanged_SIG(IOPinDescriptor desc);

public Q_SLOTS:
    void cbPortCurrentIndexChanged_SLOT(int index);
    void cbPinCurrentIndexChanged_SLOT(int index);

private:
    void choosePort(int index);
    void emitPinDesc();

    QPointer<DeviceDelegat> m_device;
    QMap<int, IOPortDescriptor> m_ports;
    QMap<IOPortDescriptor, int> m_positions;
    DigitalIOLedWidget *m_state;
    QComboBox *m_port;
    QComboBox *m_pin;
};
