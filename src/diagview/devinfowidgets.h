#pragma once

#include "config/descriptor.h"

#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class DeviceDelegat;
class QLabel;
class QLineEdit;

// The connected controller's identity and supply readouts: model, serial number, motion-kit
// count and address read once at binding; temperature and voltages followed live.
class DevInfoWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit DevInfoWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device);

    // The readout texts: temperature with one decimal and the degree sign; a voltage above
    // 0.001 with one decimal, else no text (the caller shows "no data", disabled).
    static QString temperatureText(float celsius);
    static QString voltageText(float volts);

    QLineEdit *modelEdit() const { return m_model; }
    QLineEdit *serialEdit() const { return m_serial; }
    QLineEdit *kitsEdit() const { return m_kits; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *vcc24Edit() const { return m_vcc24; }
    QLineEdit *vcc5Edit() const { return m_vcc5; }
    QLineEdit *cpuTempEdit() const { return m_cpuTemp; }

private Q_SLOTS:
    void ctrlCpuTempChanged_SLOT(float temperature);
    void ctrlVcc24Changed_SLOT(float voltage);
    void ctrlVcc5Changed_SLOT(float voltage);

private:
    void showVoltage(QLineEdit *edit, float volts);

    QPointer<DeviceDelegat> m_device;
    QLineEdit *m_model = nullptr;
    // The model field says that no controller is connected.
    bool m_noDevice = false;
    QLineEdit *m_serial = nullptr;
    QLineEdit *m_kits = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_vcc24 = nullptr;
    QLineEdit *m_vcc5 = nullptr;
    QLineEdit *m_cpuTemp = nullptr;
};

// The feedback position of one motion kit, shown every 100 ms (the last report between two
// ticks wins).
class MKitPositionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MKitPositionWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, MotionKitDescriptor kit);

    QLabel *infoLabel() const { return m_info; }
    QLabel *positionLabel() const { return m_position; }
    double position() const { return m_value; }
    const QTimer &timer() const { return m_timer; }

private Q_SLOTS:
    void motionKitFdbPositionChanged_SLOT(MotionKitDescriptor kit, double value);
    void onTimer_SLOT();

private:
    QPointer<DeviceDelegat> m_device;
    MotionKitDescriptor m_kit;
    double m_value = 0.0;
    QTimer m_timer;
    QLabel *m_info = nullptr;
    QLabel *m_position = nullptr;
};
