#pragma once

#include "config/descriptor.h"
#include "diagnostics/scopemodel.h"
#include "machine/pidregsettings.h"

#include <QSettings>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <cstdint>

class ChartScopeWidget;
class DeviceDelegat;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

// Tunes one motion kit's position controller while the kit is watched on an oscilloscope: the
// five gains as slider and edit pairs (display units), the following-error alarm threshold and
// the output zero offset with its automatic measurement. Changes go to the controller through
// the device facade at once; slider drags are coalesced by a 100 ms poll, and a slider sends only
// its own gain. Edits are sent whatever the machine is doing: tuning is watched on the scope while
// the axis moves. The scope's settings live in the user settings store, shared by every panel.
class MKitPidConfigWidget : public QWidget
{
    Q_OBJECT
public:
    // The slider poll period.
    static constexpr int SliderPollMs = 100;

    explicit MKitPidConfigWidget(QWidget *parent = nullptr);
    ~MKitPidConfigWidget() override;

    void setupWidget(DeviceDelegat *device, MotionKitDescriptor kit);

    // For inspection (tests and the window).
    ChartScopeWidget *scopeWidget() const { return m_scopeWidget; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QSlider *gainSlider(int gain) const { return m_gainSliders[gain]; }
    QLineEdit *gainEdit(int gain) const { return m_gainEdits[gain]; }
    QLineEdit *alarmThresholdEdit() const { return m_edMaxError; }
    QSlider *zeroOffsetSlider() const { return m_slZeroOffset; }
    QLineEdit *zeroOffsetEdit() const { return m_edZeroOffset; }
    QPushButton *autoZeroOffsetButton() const { return m_btnAutoZeroOffset; }

Q_SIGNALS:
    void newScopeData_SIG(int32_t scopeIndex, int32_t channelIndex, QVector<float> data);

private Q_SLOTS:
    void motionKitPidSettingsChanged_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid);
    void motionKitOutZeroOffsetChanged_SLOT(MotionKitDescriptor mkDesc, double zeroOffset);
    void motionKitAutoZeroOffsetComplete_SLOT(MotionKitDescriptor mkDesc, bool status, double value);
    void tmrSlidersRead_SLOT();
    void edZeroOffsetEditingFinished_SLOT();
    void edErrorAlarmThresholdEditingFinished_SLOT();
    void btnAutoZeroOffsetClicked_SLOT();
    void pidGainEditingFinished_SLOT();
    void scopeChannelVPerDivChanged_SLOT(int32_t channelIndex, double vPerDiv);
    void scopeTriggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode mode);
    void scopeTriggerTypeChanged_SLOT(ScopeTrigger::ScopeTriggerType type);
    void scopeTriggerChannelChanged_SLOT(int32_t channelIndex);
    void scopeTriggerValueChanged_SLOT(float trigValue);
    void scopeHorizontalPosChanged_SLOT(double hPosPercent);
    void scopeTimeBaseChanged_SLOT(double tPerDiv);
    void scopeChannelVPosChanged_SLOT(int32_t channelIndex, double vPosPercent);
    void scopeChannelEnableChanged_SLOT(int32_t channelIndex, bool enable);

private:
    void setupScope();
    // The PID tab's title for the kit set up.
    QString kitTabText() const;
    void createConnections();
    void loadScopeSettings();
    void showCurrentValues();
    PIDRegSettings currentSettings() const;

    QSettings m_settings;
    DeviceDelegat *m_device = nullptr;
    MotionKitDescriptor m_kit;
    QTimer m_sliderTimer;
    bool m_gainMoved[5] = {false, false, false, false, false};
    bool m_zeroOffsetMoved = false;

    ChartScopeWidget *m_scopeWidget = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    QWidget *m_tabPidSettings = nullptr;
    QSlider *m_gainSliders[5] = {};
    QLineEdit *m_gainEdits[5] = {};
    QLineEdit *m_edMaxError = nullptr;
    QSlider *m_slZeroOffset = nullptr;
    QLineEdit *m_edZeroOffset = nullptr;
    QPushButton *m_btnAutoZeroOffset = nullptr;
    int m_scopeChannels = 0;
};
