#pragma once

#include "diagnostics/scopemodel.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QVector>
#include <QWidget>
#include <cstdint>

namespace QtCharts {
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

// The oscilloscope screen: one line series per channel on a fixed graticule of 10 x 8 divisions,
// over the oscilloscope model it creates and owns. It takes sample blocks tagged with a scope
// number and translates between the controls' units (value per division, vertical position in
// percent, seconds per division) and the model's (scale factor, divisions, decimation factor).
// The PID tuning panel and the autotuning window embed it; the control panels talk only to it.
class ChartScopeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChartScopeWidget(QWidget *parent = nullptr);
    ~ChartScopeWidget() override;

    // Creates the model and the series; a second call logs and changes nothing.
    void setupWidget(int scopeId, double sampleFreq, int points, int channelsCount, bool useOpenGL, double penWidth);
    bool isSetUp() const { return m_oscilloscope != nullptr; }

    // Brings every attached control up to date with the model's settings.
    void emitCurrentState();
    QColor channelColor(int channel) const;
    double channelVperDiv(int channel) const;
    double timeBase() const;
    int triggerChannel() const;
    ScopeTrigger::ScopeTriggerMode triggerMode() const;
    ScopeTrigger::ScopeTriggerType triggerType() const;
    int channelsCount() const { return m_channelsCount; }
    int points() const { return m_points; }
    double sampleFreq() const { return m_sampleFreq; }
    int hDivisions() const { return m_hDivisions; }
    int vDivisions() const { return m_vDivisions; }
    int scopeId() const { return m_scopeId; }
    // Live charts in the whole program; autotuning refuses to start while any is open.
    static int instanceCount();
    // The least size of the screen, in which its graticule and time labels can be read, and the
    // size it asks for when there is room.
    static constexpr QSize kMinimumScreenSize{360, 160};
    static constexpr QSize kPreferredScreenSize{560, 320};
    QSize sizeHint() const override { return kPreferredScreenSize; }

    // For inspection (tests and screenshots).
    DigitalOscilloscope *oscilloscope() const { return m_oscilloscope; }
    QtCharts::QLineSeries *series(int channel) const;
    QtCharts::QValueAxis *axisX() const { return m_axisX; }

Q_SIGNALS:
    void newData_SIG(int32_t channelIndex, QVector<float> data);
    void timeBaseChanged_SIG(double tPerDiv);
    void channelVPositionChanged_SIG(int32_t channelIndex, double vPosPercent);
    void channelVperDivChanged_SIG(int32_t channelIndex, double valuePerDiv);
    void channelEnableChanged_SIG(int32_t channelIndex, bool enabled);
    void triggerStateChanged_SIG(ScopeTrigger::ScopeTriggerState state);
    void triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode mode);
    void triggerTypeChanged_SIG(ScopeTrigger::ScopeTriggerType type);
    void triggerChannelChanged_SIG(int32_t trigChannelIndex);
    void triggerStatusChanged_SIG(bool trigged);
    void triggerValueChanged_SIG(float trigValue);
    void horizontalPosChanged_SIG(double hPosPercent);

public Q_SLOTS:
    void newData_SLOT(int32_t scopeIndex, int32_t channelIndex, QVector<float> data);
    void setChannelVperDiv_SLOT(int32_t channelIndex, double valPerDiv);
    void setChannelVPos_SLOT(int32_t channelIndex, double pos);
    void setTimeBase_SLOT(double tPerDiv);
    void setChannelVisible_SLOT(int32_t channelIndex, bool visible);
    void setHPositionPercent_SLOT(double value);
    void setTriggerValue_SLOT(double trigValue);
    void setTriggerChannel_SLOT(int32_t trigChannelIndex);
    void setTriggerType_SLOT(ScopeTrigger::ScopeTriggerType type);
    void setTriggerMode_SLOT(ScopeTrigger::ScopeTriggerMode mode);
    void startTrigger_SLOT();
    void forceTrigger_SLOT();

private Q_SLOTS:
    void scopeDisplayUpdate_SLOT(int32_t channelIndex, QList<QPointF> dispData);
    void scopeTimeBaseChanged_SLOT(int32_t timeBaseFactor);
    void channelScaleFactorChanged_SLOT(int32_t channelIndex, double scaleFactor);
    void channelVPositionChanged_SLOT(int32_t channelIndex, double vPosition);

private:
    double timeBaseOf(int factor) const;

    int m_scopeId = 0;
    QtCharts::QChart *m_chart = nullptr;
    QList<QtCharts::QLineSeries *> m_series;
    QList<QColor> m_channelColors;
    QtCharts::QChartView *m_chartView = nullptr;
    QtCharts::QValueAxis *m_axisX = nullptr;
    QtCharts::QValueAxis *m_axisY = nullptr;
    DigitalOscilloscope *m_oscilloscope = nullptr;
    int m_hDivisions = 10;
    int m_vDivisions = 8;
    int m_points = 0;
    double m_sampleFreq = 0.0;
    int m_channelsCount = 0;
};
