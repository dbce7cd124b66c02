#pragma once

#include "config/descriptor.h"
#include "machine/axistypes.h"
#include "settings/enginestatewidgets.h"
#include "settings/pagedialog.h"

#include <QList>

class DeviceDelegat;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

// One axis's settings as the device model keeps them: enable, type, homing, soft and smart
// limits, the rotary display, external points and the motion kits driving it. Every edit is a
// request on the device facade; every control shows what the facade reports. Values of a rotary
// axis are shown in degrees and sent in radians. Editable only in E-stop.
class AxisConfigWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    AxisConfigWidget(int axis, QWidget *parent = nullptr, Engine *engine = nullptr);

    int axis() const { return m_axis; }
    static QString tangentialWarningText();
    static QString noKitsToolTip();

private Q_SLOTS:
    void axisTypeChanged_SLOT(int axis, AxisType type);
    void axisEnableChanged_SLOT(int axis, bool enable);
    void axisPosLimitEnableChanged_SLOT(int axis, bool enable);
    void axisMotionKitChanged_SLOT(int axis);
    void axisDispRotAxisChanged_SLOT(int axis, DispRotAxisType mode);
    void nativeUnitsChanged_SLOT();
    void typeCBChanged_SLOT(int index);
    void cellClicked_SLOT(int row, int column);
    void motionKitBClicked_SLOT();

private:
    struct NumberField
    {
        QLineEdit *edit;
        double (DeviceDelegat::*read)(int) const;
        int decimals;
    };

    void buildForm();
    void connectDevice();
    void loadValues();
    void showNumbers();
    void showNumber(const NumberField &field, double value);
    void refreshFreeMotionKits();
    void refreshMotionKitTable();
    // The rule of axis A while the tangential axis is on and a controller is connected.
    bool tangentialHoldsAxisA() const;
    void warnTangential();
    double toShown(double value) const;
    double toSent(double value) const;

    const int m_axis;
    DeviceDelegat *m_device;
    QList<NumberField> m_numbers;
    QCheckBox *m_enable = nullptr;
    QCheckBox *m_useExtPoints = nullptr;
    QCheckBox *m_softLimits = nullptr;
    QCheckBox *m_homeToIndex = nullptr;
    QCheckBox *m_limitsWhileHoming = nullptr;
    QCheckBox *m_smartLimits = nullptr;
    QCheckBox *m_shortestWay = nullptr;
    QLineEdit *m_softPlus = nullptr;
    QLineEdit *m_softMinus = nullptr;
    QComboBox *m_homingDir = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_dispRot = nullptr;
    QPushButton *m_autotuning = nullptr;
    QComboBox *m_freeKits = nullptr;
    QTableWidget *m_kitTable = nullptr;
    QList<QLabel *> m_lengthUnits;
    QLabel *m_speedUnit = nullptr;
    QList<MotionKitDescriptor> m_kits;
    QList<MotionKitDescriptor> m_free;
};

// The "Axes" tab: one axis page per axis the device reports when the window opens.
class AxesConfWidget : public PageDialog
{
    Q_OBJECT
public:
    explicit AxesConfWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    const QList<AxisConfigWidget *> &axisPages() const { return m_pages; }

private:
    QTabWidget *m_tabs;
    QList<AxisConfigWidget *> m_pages;
};
