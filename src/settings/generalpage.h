#pragma once

#include "base/paramstypes.h"
#include "settings/enginestatewidgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The machine-wide settings of no single axis or module: defaults of the overrides and jogging,
// native units, G-code reading, safety switches, the default controller, the script connection,
// the configuration password and logging. Each edit goes to the value's owner at once; each
// control shows what the owner reports back. Editable only in E-stop.
class GeneralConfigWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit GeneralConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    static bool isValidMacText(const QString &text);

private Q_SLOTS:
    void setConfPasswordClicked_SLOT();
    void edDefaultMactextChanged_SLOT(const QString &text);
    void defaultDeviceMavChanged_SLOT(const QString &mac);
    void currentMacClicked_SLOT();
    void clearMacClicked_SLOT();
    void defaultFROChanged_SLOT(int value);
    void defaultSROChanged_SLOT(int value);
    void defaultJOGSpeedChanged_SLOT(float value);
    void defaultJOGStepChanged_SLOT(double value);
    void defaultJOGModeChanged_SLOT(int mode);
    void cbDefaultJOGModeIndexChanged_SLOT(int index);
    void nativeUnitsChanged_SLOT(UnitType units);
    void cbUnitsIndexChanged_SLOT(int index);
    void ijkModeChanged_SLOT(IJKMode mode);
    void ijkModeCBChanged_SLOT(int index);
    void cannedCyclePeckToleranceChanged_SLOT(double value);
    void setDiameterXAxisChanged_SLOT(XAxisMode mode);
    void extConnClicked_SLOT(bool on);
    void extMsgControllerPasswordChanged_SLOT(bool passwordSet);
    void cbDebugObjectsClicked_SLOT(bool on);

private:
    void buildForm();
    void connectControls();
    void fillControls();
    void showUnitTexts();
    // The check box follows its owner's signal (signals blocked while it is set) and sends its
    // clicks through send.
    template<typename Signal, typename Send>
    void bindBox(QCheckBox *box, Signal changed, Send send, bool initial);

    QLineEdit *m_mac = nullptr;
    QLineEdit *m_fro = nullptr;
    QLineEdit *m_sro = nullptr;
    QLineEdit *m_jogSpeed = nullptr;
    QComboBox *m_jogMode = nullptr;
    QLineEdit *m_jogStep = nullptr;
    QLabel *m_jogStepUnit = nullptr;
    QComboBox *m_units = nullptr;
    QComboBox *m_ijk = nullptr;
    QLineEdit *m_peck = nullptr;
    QLabel *m_peckUnit = nullptr;
    QCheckBox *m_extConn = nullptr;
    QLineEdit *m_extPassword = nullptr;
    QLabel *m_extConnNote = nullptr;
    QCheckBox *m_diameterX = nullptr;
    QCheckBox *m_debugObjects = nullptr;
    QCheckBox *m_debugScripts = nullptr;
};
