#pragma once

#include "base/paramstypes.h"
#include "machine/iosignaldescriptor.h"
#include "settings/enginestatewidgets.h"

#include <QPointer>

class DeviceDelegat;
class IOSignalCfgWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The handwheel page: the handwheel's enable flag, its base increment shown three times (for the
// x1, x10 and x100 steps), its ten IO signals and a one-step default assignment for the handwheel
// extension module. The page keeps no values: every edit is a request to the device model and the
// page shows what the model reports. Edits are taken only in E-stop or Idle; elsewhere they are
// refused with the usual warning and the IO signal editors are disabled. While the handwheel is
// off, everything but its enable box is disabled.
class MPGConfigWidget : public EngineStateSensibleWidget
{
    Q_OBJECT
public:
    explicit MPGConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    // Binds the page to the device facade: the first call only, later ones do nothing.
    void setupWidget(DeviceDelegat *device);

    // The number form of the three increment fields: at most six significant digits, "." as the
    // decimal point, exponent form for very small or large values (1e-05).
    static QString incrementText(double value);
    // The number of axes whose handwheel encoder signal follows the one encoder input.
    static constexpr int kEncoderAxes = 12;

Q_SIGNALS:
    void setMPGIncrementValue_SIG(double value);
    void setMPGEnable_SIG(bool enable);

public Q_SLOTS:
    void mpgDefaultsClicked_SLOT();
    void cbMPGEnableClicked_SLOT(bool on);
    void mpgIncrementX1Edited_SLOT();
    void mpgIncrementX10Edited_SLOT();
    void mpgIncrementX100Edited_SLOT();
    void mpgEncoderSignalSet_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void mpgEncoderSignalReset_SLOT(IOSignalDescriptor signal);
    void mpgEnableChanged_SLOT(bool enable);
    void mpgIncrementValueChanged_SLOT(double value);
    void nativeUnitsChanged_SLOT(UnitType units);
    void engineStateChanged(EngineState state) override;

private:
    void buildForm();
    void createConnections();
    bool editsAllowed(bool warn = true);
    void incrementEdited(QLineEdit *edit, int multiplier);
    void showEnabled(bool enable);
    void showUnits();
    static IOSignalDescriptor encoderSignal(int axis);

    QPointer<DeviceDelegat> m_device;
    bool m_initialised = false;
    bool m_mpgEnabled = false;
    QCheckBox *m_enable = nullptr;
    QPushButton *m_defaults = nullptr;
    QGroupBox *m_increments = nullptr;
    QLineEdit *m_inc[3] = {};
    QLabel *m_units[3] = {};
    QTabWidget *m_ioTabs = nullptr;
    IOSignalCfgWidget *m_encoder = nullptr;
};
