#pragma once

#include "base/paramstypes.h"
#include "segments/startpointinfo.h"

#include <QWidget>

class Engine;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The form of the start-from-line settings: start mode, access kind and safe Z height, whether
// the start dialog is shown, and the spindle and coolant commands run before a start at a chosen
// line. Every change of a control goes out through the engine's setter signals; every change of
// a setting comes back through the engine's relays and is shown without being sent again.
class StartTrajWidget : public QWidget
{
    Q_OBJECT
public:
    // 'engine' null: the program's engine.
    explicit StartTrajWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~StartTrajWidget() override;

    // Called once when the start dialog opens. When the program cannot start exactly at the
    // chosen line, the mode box is disabled for good and, in exact mode, the operator is asked
    // whether to switch to access moves; a refusal asks the owner to close (close_SIG).
    void setExactModeAvailable(bool available);

    QComboBox *modeBox() const { return m_stModeCB; }
    QComboBox *accessBox() const { return m_accessModeCB; }
    QLineEdit *safeZEdit() const { return m_safeZLE; }
    QLabel *unitsLabel() const { return m_safeZsiL; }
    QCheckBox *showWindowBox() const { return m_showWindowCB; }
    QComboBox *spindleBox() const { return m_spindleReact; }
    QCheckBox *floodBox() const { return m_floodOnCB; }
    QCheckBox *mistBox() const { return m_mistOnCB; }

Q_SIGNALS:
    void close_SIG();

public Q_SLOTS:
    void modeCBChanged_SLOT(int index);
    void accessCBChanged_SLOT(int index);
    void showWindowCBClicked(int state);
    void spindleCBChanged_SLOT(int index);
    void floodOnCBClicked(int state);
    void mistOnCBClicked(int state);
    void safeZLEChanged_SLOT();
    void STMAccessChanged_SLOT(AccessMode access);
    void STMFloodOnChanged_SLOT(bool on);
    void STMMistOnChanged_SLOT(bool on);
    void STMModeChanged_SLOT(StartTrajMode mode);
    void STMSafeZPosChanged_SLOT(double z);
    void STMShowWindowChanged_SLOT(bool show);
    void STMSpindleOnChanged_SLOT(SpindleReact react);
    void nativeUnitsChanged_SLOT(UnitType units);

private:
    void refresh();
    // The access box and the safe Z field follow the engine's current mode and access kind.
    void updateEnabled();

    Engine *m_engine = nullptr;
    QComboBox *m_stModeCB = nullptr;
    QComboBox *m_accessModeCB = nullptr;
    QLineEdit *m_safeZLE = nullptr;
    QLabel *m_safeZsiL = nullptr;
    QCheckBox *m_showWindowCB = nullptr;
    QComboBox *m_spindleReact = nullptr;
    QCheckBox *m_floodOnCB = nullptr;
    QCheckBox *m_mistOnCB = nullptr;
};
