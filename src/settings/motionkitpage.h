#pragma once

#include "base/paramstypes.h"
#include "config/descriptor.h"
#include "settings/enginestatewidgets.h"

class DeviceDelegat;
class IOSignalCfgWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings of one motion kit (a drive channel): slave correction, backlash, drive enable
// delay and reset pulse, the encoder index windows, directions and step polarity, the kit's seven
// IO signals and the drive dynamics dialog. Values follow the device model; edits are requests.
// Editable only in E-stop.
class MkConfWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    MkConfWidget(const MotionKitDescriptor &kit, QWidget *parent = nullptr, Engine *engine = nullptr);

    const MotionKitDescriptor &kit() const { return m_kit; }
    static QString enableDelayQuestion(int value);
    static QString resetDurationQuestion(int value);

private Q_SLOTS:
    void motionKitSlaveCorrectionChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitEnableDelayChanged_SLOT(MotionKitDescriptor kit, int value);
    void motionKitResetDurationChanged_SLOT(MotionKitDescriptor kit, int value);
    void nativeUnitsChanged_SLOT(UnitType units);
    void openMotorTuningDialog_SLOT();
    void enableDelayBClicked_SLOT();
    void resetDurationBClicked_SLOT();

private:
    DeviceDelegat *device() const;
    void buildForm();
    void connectAll();
    void gateCapabilities();
    // Red while the kits of the notified kit's module do not all hold the value.
    void colourSetAllButton(QPushButton *button, const MotionKitDescriptor &kit, int value,
                            int (DeviceDelegat::*read)(const MotionKitDescriptor &) const);
    // True when the operator answered Yes and the requests went out.
    bool setAllKits(QLineEdit *field, const QString &title, const QString &question,
                    void (DeviceDelegat::*request)(MotionKitDescriptor, int));

    const MotionKitDescriptor m_kit;
    QLineEdit *m_slaveCorr = nullptr;
    QLineEdit *m_backlash = nullptr;
    QLineEdit *m_enableDelay = nullptr;
    QLineEdit *m_resetDuration = nullptr;
    QLineEdit *m_stepsBetween = nullptr;
    QLineEdit *m_forbidden = nullptr;
    QLineEdit *m_warning = nullptr;
    QComboBox *m_direction = nullptr;
    QComboBox *m_encDirection = nullptr;
    QComboBox *m_stepPolar = nullptr;
    QPushButton *m_enableDelayB = nullptr;
    QPushButton *m_resetDurationB = nullptr;
    QPushButton *m_pidConf = nullptr;
    QLabel *m_slaveUnits = nullptr;
    QLabel *m_backlashUnits = nullptr;
    IOSignalCfgWidget *m_index = nullptr;
};
