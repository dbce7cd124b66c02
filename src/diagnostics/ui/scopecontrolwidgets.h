#pragma once

#include "diagnostics/scopemodel.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <cstdint>

class ChartScopeWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

// The oscilloscope's control panels. Each is bound to one chart by its setupWidget; what the
// user changes goes to the chart's slots, and what the model reports comes back through the
// chart's signals and is shown with the control's own signals blocked, so showing a value never
// sends it again.

// One channel: on/off, vertical position in percent, value per division.
class ScopeChannelCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeChannelCfgWidget(QWidget *parent = nullptr);
    void setupWidget(ChartScopeWidget *chart, int channel);

    QCheckBox *onOffBox() const { return m_cbOnOff; }
    QSlider *positionSlider() const { return m_slVPosition; }
    QPushButton *positionResetButton() const { return m_btnVPosReset; }
    QComboBox *valuePerDivList() const { return m_cbValPerDiv; }

private Q_SLOTS:
    void slVPosValChanged_SLOT(int value);
    void cbValPerDivChanged_SLOT(int index);
    void cbOnOffClicked_SLOT(bool checked);
    void btnVPosResetClicked_SLOT();
    void channelEnableChanged_SLOT(int32_t channelIndex, bool enabled);
    void channelVperDivChanged_SLOT(int32_t channelIndex, double vPerDiv);
    void channelVPosChanged_SLOT(int32_t channelIndex, double vPosPercent);

private:
    ChartScopeWidget *m_chart = nullptr;
    int m_channel = 0;
    QCheckBox *m_cbOnOff = nullptr;
    QLabel *m_lbVPos = nullptr;
    QSlider *m_slVPosition = nullptr;
    QPushButton *m_btnVPosReset = nullptr;
    QComboBox *m_cbValPerDiv = nullptr;
};

// Horizontal position in percent of a screen and time per division.
class ScopeHorizontalCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeHorizontalCfgWidget(QWidget *parent = nullptr);
    void setupWidget(ChartScopeWidget *chart);

    QSlider *positionSlider() const { return m_slHPosition; }
    QPushButton *positionResetButton() const { return m_btnReset; }
    QComboBox *timeBaseList() const { return m_cbTimeBase; }

Q_SIGNALS:
    void setHPositionPercent_SIG(double divs);
    void setTimeBase_SIG(double tPerDiv);

private Q_SLOTS:
    void slHPosValueChanged_SLOT(int value);
    void btnPosResetClicked_SLOT();
    void cbTimeBaseChanged_SLOT(int index);
    void horizontalPosChanged_SLOT(double hPosPercent);
    void timeBaseChanged_SLOT(double tPerDiv);

private:
    void fillTimeBaseList();

    ChartScopeWidget *m_chart = nullptr;
    QList<QPair<int, double>> m_timeBaseEntries;
    QLabel *m_lbPosition = nullptr;
    QSlider *m_slHPosition = nullptr;
    QPushButton *m_btnReset = nullptr;
    QComboBox *m_cbTimeBase = nullptr;
};

// Trigger: status lamp, level, channel, edge, mode, Start and Force.
class ScopeTriggerCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeTriggerCfgWidget(QWidget *parent = nullptr);
    void setupWidget(ChartScopeWidget *chart);

    QFrame *statusLamp() const { return m_frTrigStatus; }
    QLabel *valueLabel() const { return m_lbTriggerVal; }
    QSlider *valueSlider() const { return m_slTriggerVal; }
    QComboBox *channelList() const { return m_cbTrigChannel; }
    QComboBox *typeList() const { return m_cbTrigType; }
    QComboBox *modeList() const { return m_cbTrigMode; }
    QPushButton *startButton() const { return m_btnTrigStart; }
    QPushButton *forceButton() const { return m_btnTrigForce; }

Q_SIGNALS:
    void setTrigValue_SIG(double value);
    void setTrigMode_SIG(ScopeTrigger::ScopeTriggerMode mode);
    void setTrigType_SIG(ScopeTrigger::ScopeTriggerType type);
    void setTrigChannel_SIG(int32_t channelIndex);
    void trigStart_SIG();
    void trigForce_SIG();

private Q_SLOTS:
    void slTrigValueChanged_SLOT(int value);
    void cbTrigModeChanged_SLOT(int index);
    void cbTrigTypeChanged_SLOT(int index);
    void cbTrigChannelChanged_SLOT(int index);
    void btnTrigStartClicked_SLOT();
    void btnTrigForceClicked_SLOT();
    void triggerStateChanged_SLOT(ScopeTrigger::ScopeTriggerState state);
    void triggerTypeChanged_SLOT(ScopeTrigger::ScopeTriggerType type);
    void triggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode mode);
    void triggerChannelChanged_SLOT(int32_t trigChannelIndex);
    void triggerStatusChanged_SLOT(bool trigged);
    void triggerValueChanged_SLOT(float trigValue);

private:
    // The level of a full slider: four divisions of the trigger channel.
    double fullScale() const;

    ChartScopeWidget *m_chart = nullptr;
    QFrame *m_frTrigStatus = nullptr;
    QLabel *m_lbTriggerVal = nullptr;
    // The value the label shows, again in a new language.
    double m_shownTriggerValue = 0.0;
    QSlider *m_slTriggerVal = nullptr;
    QComboBox *m_cbTrigChannel = nullptr;
    QComboBox *m_cbTrigType = nullptr;
    QComboBox *m_cbTrigMode = nullptr;
    QPushButton *m_btnTrigStart = nullptr;
    QPushButton *m_btnTrigForce = nullptr;
};
