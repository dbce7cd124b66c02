#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"

#include <QColor>
#include <QFrame>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class DeviceDelegat;

// A lamp beside the IO settings that follows one IO pin, or one IO signal and through it the pin
// the signal is mapped to: lit when the pin reads the integer 1, or, for a low-active signal,
// when it does not. A signal's mapping may move: the lamp follows the facade's reports of it.
class DigitalIOLedWidget : public QFrame
{
    Q_OBJECT
public:
    explicit DigitalIOLedWidget(QWidget *parent = nullptr);

    void setIOPinDescriptor(const IOPinDescriptor &pin, DeviceDelegat *device);
    void setIOSignalDescriptor(const IOSignalDescriptor &signal, DeviceDelegat *device);
    // Lit and unlit looks from a lit colour and a text colour; the look is refreshed from the pin.
    void setColors(const QColor &led, const QColor &text);

    const IOPinDescriptor &pin() const { return m_pin; }
    bool isInverted() const { return m_inverted; }
    bool isLit() const { return styleSheet() == m_litStyle; }
    const QString &litStyle() const { return m_litStyle; }
    const QString &unlitStyle() const { return m_unlitStyle; }

private Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value);
    void ioPinRecordChanged_SLOT(const IOPinDescVal &pinValue);
    void ioSignalChanged_SLOT(IOSignalDescriptor sigDesc, IOPinDescriptor ioPinDesc, bool inverted);
    void ioSignalReset_SLOT(IOSignalDescriptor sigDesc);

private:
    void connectFacade();
    void showValue(int value);
    void refreshFromPin();
    bool connected() const;

    bool m_inverted = false;
    IOSignalDescriptor m_signal;
    IOPinDescriptor m_pin;
    QPointer<DeviceDelegat> m_device;
    QString m_litStyle;
    QString m_unlitStyle;
};
