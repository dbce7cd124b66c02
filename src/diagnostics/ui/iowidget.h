#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class DeviceDelegat;
class QGroupBox;
class QLabel;
class QLedFrame;
class QMouseEvent;
class WheelProgressWidget;

// The base of the widgets that show one IO pin of the controller: the pin, the device facade it
// is read through (not owned), and the parts a subclass builds (a lamp, a gauge, a caption in a
// label or in a group box title). The widgets never write a pin: a click is announced by
// clicked_SIG and the widget's owner sends the write.
//
// The facade reports pin changes with the pin and its value as one record; a pin widget takes a
// notification only while the facade reports a connected device and only for its own pin.
class IOWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IOWidget(QWidget *parent = nullptr);

    // Binds the widget to the facade and one pin, styles it for the pin, shows the pin's value
    // and follows its changes. Binding again (after a new connection) replaces the old binding.
    virtual void setupWidget(DeviceDelegat *device, IOPinDescriptor pin) = 0;
    // Whether the pin counts as switched on.
    virtual bool isOn() const = 0;
    // Shows or hides a red frame around the widget.
    virtual void setRedBorder(bool on) = 0;

    void setDeviceAndPin(DeviceDelegat *device, const IOPinDescriptor &pin);
    const IOPinDescriptor &getIOPinDescriptor() const { return m_pin; }
    DeviceDelegat *device() const;

    // The gauge's maximum, 0 without a gauge; setting it does nothing without one.
    double getMaximum() const;
    void setMaximum(double maximum);
    // The lamp's lit colour (dimmed when off, black text), or the gauge's value arc and text.
    void setLedColor(const QColor &color);
    // The caption: the caption label's text, else the caption box's title.
    void setText(const QString &text);
    QString text() const;

    // The factor by which the widgets grow on a dense screen: the physical dots per inch of the
    // first screen over 110.523, at least 1.
    static double screenScale();
    static double scaleForDpi(double dpi);

Q_SIGNALS:
    // The operator asked for a new value of an analog pin.
    void clicked_SIG(IOPinDescriptor pinDesc, float value);
    // The operator clicked a digital pin.
    void clicked_SIG(IOPinDescriptor pinDesc);

protected:
    // A notification the widget takes: the device is connected and it names the widget's pin.
    bool takesNotification(const IOPinDescriptor *pinDesc) const;
    // Follows the facade's pin changes with `slot` (one connection, replaced by the next call).
    void followPinValues(const std::function<void(const IOPinDescriptor *, const IOPinVal *)> &slot);
    // Reads the bound pin now and hands it to `slot` as a notification would.
    void readPinNow(const std::function<void(const IOPinDescriptor *, const IOPinVal *)> &slot);

    IOPinDescriptor m_pin;
    QPointer<DeviceDelegat> m_device;
    QLedFrame *led = nullptr;
    WheelProgressWidget *gauge = nullptr;
    QLabel *captionLabel = nullptr;
    QGroupBox *captionBox = nullptr;

private:
    QMetaObject::Connection m_pinConnection;
};

// A lamp that follows one digital pin: lit while the pin reads the integer 1.
class DigitalIOWidget : public IOWidget
{
    Q_OBJECT
public:
    explicit DigitalIOWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, IOPinDescriptor pin) override;
    bool isOn() const override { return m_state; }
    void setRedBorder(bool on) override;

    // Shows the state; stateChanged() on a real change only.
    void setState(bool on);
    bool getState() const { return m_state; }

    QLedFrame *ledFrame() const { return led; }

Q_SIGNALS:
    void stateChanged();

private Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value);

private:
    double m_screenDpi = 0;
    double m_scale = 1;
    bool m_state = false;
};

// The digital pin lamp whose press, while clickable, asks for the opposite state: clicked_SIG
// first (its receivers still read the state before the press), then the lamp shows the new
// state at once, before the controller confirms it.
class DigitalIOWidgetClickable : public DigitalIOWidget
{
    Q_OBJECT
public:
    explicit DigitalIOWidgetClickable(bool clickable, QWidget *parent = nullptr);

    void setClickable(bool clickable) { m_clickable = clickable; }
    bool isClickable() const { return m_clickable; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_clickable = false;
};
