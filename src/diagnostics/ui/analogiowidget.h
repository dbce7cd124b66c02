#pragma once

#include "diagnostics/ui/iowidget.h"

#include <QList>
#include <QTimer>

class QAction;
class QContextMenuEvent;
class QSignalMapper;

// An analog pin on a ring gauge in volts, with its caption below. Pin changes of 0.002 or less
// are dropped; the others reach the gauge from a 100 ms timer, so a noisy input repaints at most
// ten times a second. setValue (the screen's control and a click) shows a value at once.
class AnalogIOWidget : public IOWidget
{
    Q_OBJECT
public:
    explicit AnalogIOWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, IOPinDescriptor pin) override;
    bool isOn() const override { return m_value > 9.0f; }
    void setRedBorder(bool on) override;

    // Shows v when it differs from the shown value by more than 0.001 (a negative v closer to
    // 0 than that shows 0) and emits valueChanged().
    void setValue(float v);
    float value() const { return m_value; }
    float getValue() const { return m_value; }

    WheelProgressWidget *wheel() const { return gauge; }
    bool isRefreshing() const { return m_refreshTimer.isActive(); }

Q_SIGNALS:
    void valueChanged();

protected Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value);
    void updateTmr_SLOT();

private:
    float m_value = 0;
    const float m_changeThreshold = 0.002f;
    bool m_dirty = false;
    QTimer m_refreshTimer;
};

// The analog gauge whose ring, while clickable, sets a value: a press on the ring asks for the
// voltage of its angle (a full turn is 10 V, straight down 0 V, clockwise on screen) and shows
// the matching share of the gauge's maximum at once. Built clickable, it also offers "Set to 0 V"
// to "Set to 10 V" in its context menu, which only ask.
class AnalogIOWidgetClickable : public AnalogIOWidget
{
    Q_OBJECT
public:
    explicit AnalogIOWidgetClickable(bool clickable, QWidget *parent = nullptr);

    void setClickable(bool clickable) { m_clickable = clickable; }
    bool isClickable() const { return m_clickable; }
    const QList<QAction *> &menuActions() const { return m_actions; }

    // The angle of a press at (dx, dy) from the gauge's centre (y down), in radians clockwise
    // from straight down, 0 to just under 2π.
    static float clickAngle(int dx, int dy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private Q_SLOTS:
    void mappedSetToValue_SLOT(int i);

private:
    bool m_clickable = false;
    QList<QAction *> m_actions;
    QSignalMapper *m_mapper = nullptr;
};

// An angle channel: the gauge's marker points at the angle, the text shows it in degrees.
class AngleIOPortWidget : public IOWidget
{
    Q_OBJECT
public:
    explicit AngleIOPortWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, IOPinDescriptor pin) override;
    bool isOn() const override { return false; }
    void setRedBorder(bool) override { }

    WheelProgressWidget *wheel() const { return gauge; }

private Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value);
};

// A position channel as a whole number.
class PositionIOWidget : public IOWidget
{
    Q_OBJECT
public:
    explicit PositionIOWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, IOPinDescriptor pin) override;
    bool isOn() const override { return false; }
    void setRedBorder(bool) override { }

    QString shownValue() const;

private Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value);

private:
    QLabel *m_valueLabel = nullptr;
};

// A velocity channel, read every 200 ms and shown with one decimal; below 0.1 in magnitude it
// shows 0.
class VelocityIOWidget : public IOWidget
{
    Q_OBJECT
public:
    explicit VelocityIOWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, IOPinDescriptor pin) override;
    bool isOn() const override { return false; }
    void setRedBorder(bool) override { }

    QString shownValue() const;
    bool isPolling() const { return m_uiUpdateTimer.isActive(); }

private Q_SLOTS:
    void uiUpdateTmr_SLOT();

private:
    QLabel *m_valueLabel = nullptr;
    QTimer m_uiUpdateTimer;
};
