#pragma once

// The software oscilloscope's model: blocks of float samples per channel are thinned by the
// time-base factor, kept in a rolling history, searched for trigger edges on one channel, and a
// window around the trigger point is published per channel as points (milliseconds, divisions).
// Scale and positions are applied when a window is published, so a setting change redraws the
// last recording without new data. No widgets: the chart widget owns one and draws what it
// publishes. Everything lives in the GUI thread.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QVector>
#include <cstdint>
#include <vector>

class ScopeTrigger : public QObject
{
    Q_OBJECT
public:
    enum ScopeTriggerMode { OneShot = 0, Auto = 1, Normal = 2 };
    enum ScopeTriggerType { RisingEdge = 0, FallingEdge = 1 };
    enum ScopeTriggerState { Stopped = 0, Armed = 1, Triggered = 2 };

    // How long an automatic trigger is held back after an edge, a forced trigger or the choice
    // of Auto.
    static constexpr int AutoHoldMs = 2500;

    explicit ScopeTrigger(QObject *parent = nullptr);
    ~ScopeTrigger() override;

    // True when this block of the trigger channel starts the recordings.
    bool newData(const QVector<float> &samples);
    void start();
    void force();
    void setMode(ScopeTriggerMode mode);
    void setType(ScopeTriggerType type);
    void setValue(float value);
    void setEdgeWindow(int length);
    void setHoldOff(int samples);
    int triggerPosition() const { return m_triggerPosition; }
    ScopeTriggerMode mode() const { return m_mode; }
    ScopeTriggerType type() const { return m_type; }
    ScopeTriggerState state() const { return m_state; }
    float value() const { return m_value; }
    int holdOff() const { return m_holdOff; }
    void emitCurrentState();

Q_SIGNALS:
    void triggerStateChanged_SIG(ScopeTrigger::ScopeTriggerState state);
    void triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode mode);
    void triggerTypeChanged_SIG(ScopeTrigger::ScopeTriggerType type);
    void triggerStatusChanged_SIG(bool trigged);
    void triggerValueChanged_SIG(float trigValue);

private:
    void setState(ScopeTriggerState state);
    bool findEdge(const QVector<float> &samples);
    bool fire(bool holdAuto);

    ScopeTriggerMode m_mode = Auto;
    ScopeTriggerState m_state = Stopped;
    ScopeTriggerType m_type = RisingEdge;
    std::vector<float> m_history = std::vector<float>(8, 0.0f);
    int m_holdOff = 256;
    int m_holdOffRemaining = 0;
    int m_triggerPosition = 0;
    int m_writeIndex = 0;
    float m_value = 0.0f;
    bool m_forceRequested = false;
    bool m_autoHold = false;
    QTimer m_autoTimer;
};

class ScopeChannel : public QObject
{
    Q_OBJECT
public:
    // The history keeps this many screens of kept samples.
    static constexpr int HistoryScreens = 15;

    ScopeChannel(int index, int points, QObject *parent = nullptr);
    ~ScopeChannel() override;

    void newData(QVector<float> samples);
    // The published window, scaled and shifted; empty while the channel is off.
    QVector<float> displayData() const;
    void startRecording(int count);
    void setEnable(bool enable);
    void setScaleFactor(double scale);
    void setVPosition(double position);
    void setHPosition(int position);
    void setTimeBaseFactor(int factor);
    double scaleFactor() const { return m_scaleFactor; }
    double vPosition() const { return m_vPosition; }
    int hPosition() const { return m_hPosition; }
    bool isEnabled() const { return m_enabled; }
    bool isRecording() const { return m_recording; }
    int totalSamples() const { return m_totalSamples; }
    int bufferSize() const { return int(m_buffer.size()); }
    void emitCurrentState();

Q_SIGNALS:
    void recordingFinished_SIG(int32_t channeIndex);
    void vPositionChanged_SIG(int32_t channelIndex, double vPosition);
    void hPositionChanged_SIG(int32_t channelIndex, int32_t hPosition);
    void scaleFactorChanged_SIG(int32_t channelIndex, double scaleFactor);
    void enableChanged_SIG(int32_t channelIndex, bool enabled);

private:
    bool m_enabled = true;
    int m_index = 0;
    int m_points = 0;
    std::vector<float> m_buffer;
    std::vector<float> m_recordedData;
    bool m_recording = false;
    int m_requestedCount = 0;
    int m_remainingCount = 0;
    int m_maxBufferLength = 0;
    double m_vPosition = 0.0;
    int m_hPosition = 0;
    double m_scaleFactor = 1.0;
    int m_totalSamples = 0;
    int m_decimationCounter = 0;
    int m_timeBaseFactor = 1;
};

class DigitalOscilloscope : public QObject
{
    Q_OBJECT
public:
    DigitalOscilloscope(int channelsCount, int points, double sampleFreq, QObject *parent = nullptr);
    ~DigitalOscilloscope() override;

    void emitCurrentState();
    double sampleFreq() const { return m_sampleFreq; }
    int points() const { return m_points; }
    int timeBaseFactor() const { return m_timeBaseFactor; }
    int trigChannelIndex() const { return m_trigChannelIndex; }
    int channelsCount() const { return m_channels.size(); }
    double channelScale(int channel) const;
    ScopeTrigger::ScopeTriggerMode triggerMode() const { return m_trigger->mode(); }
    ScopeTrigger::ScopeTriggerType triggerType() const { return m_trigger->type(); }
    ScopeTrigger::ScopeTriggerState triggerState() const { return m_trigger->state(); }
    double hPosPercent() const { return m_hPosPercent; }
    // For inspection (tests); null outside the channels.
    ScopeChannel *channel(int index) const;
    ScopeTrigger *trigger() const { return m_trigger; }

Q_SIGNALS:
    void scopeDisplayUpdate_SIG(int32_t channelIndex, QList<QPointF> displayData);
    void timeBaseFactorChanged_SIG(int32_t timeBaseFactor);
    void channelVPositionChanged_SIG(int32_t channelIndex, double vPosition);
    void channelScaleFactorChanged_SIG(int32_t channelIndex, double scaleFactor);
    void channelEnableChanged_SIG(int32_t channelIndex, bool enabled);
    void triggerStateChanged_SIG(ScopeTrigger::ScopeTriggerState state);
    void triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode mode);
    void triggerTypeChanged_SIG(ScopeTrigger::ScopeTriggerType type);
    void triggerChannelChanged_SIG(int32_t trigChannelIndex);
    void triggerStatusChanged_SIG(bool trigged);
    void triggerValueChanged_SIG(float trigValue);
    void horizontalPosChanged_SIG(double hPosPercent);

public Q_SLOTS:
    void newData_SLOT(int32_t channelIndex, QVector<float> data);
    void channelFinished_SLOT(int32_t channelIndex);
    void setChannelVPos_SLOT(int32_t chIndex, double pos);
    void setChannelScale_SLOT(int32_t chIndex, double scaleFactor);
    void setHPosPercent_SLOT(double pos);
    void setTimeBaseFactor_SLOT(int32_t factor);
    void setChannelEnable_SLOT(int32_t chIndex, bool enable);
    void setTrigChannelIndex_SLOT(int32_t trigChannelIndex);
    void setTrigValue_SLOT(double trigValue);
    void setTriggerType_SLOT(ScopeTrigger::ScopeTriggerType type);
    void setTriggerMode_SLOT(ScopeTrigger::ScopeTriggerMode mode);
    void startTrigger_SLOT();
    void forceTrigger_SLOT();

private:
    double m_sampleFreq = 0.0;
    int m_points = 0;
    ScopeTrigger *m_trigger = nullptr;
    int m_trigChannelIndex = 0;
    QList<ScopeChannel *> m_channels;
    int m_timeBaseFactor = 1;
    double m_hPosPercent = 0.0;
};

Q_DECLARE_METATYPE(ScopeTrigger::ScopeTriggerMode)
Q_DECLARE_METATYPE(ScopeTrigger::ScopeTriggerType)
Q_DECLARE_METATYPE(ScopeTrigger::ScopeTriggerState)
