/*
 * Turns blocks of raw samples into triggered oscilloscope curves. DigitalOscilloscope passes each
 * block to its channel, and a block of the trigger channel goes to ScopeTrigger first. When the
 * trigger fires, every channel is told how many more samples to take, so that all recordings end
 * at the same sample count with the trigger in mid-screen. A channel that has its samples freezes
 * a copy and emits recordingFinished_SIG, which makes the oscilloscope read displayData and send
 * out points in milliseconds. Changes of scale, position or enable emit the same signal, so a
 * frozen recording is redrawn without new samples.
 */
#include "diagnostics/scopemodel.h"

#include "diagnostics/diagnosticslog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Registered once, before the first queued connection may need the names.
void registerScopeMetaTypes()
{
    // The static's initialiser runs at the first call only, and a second thread arriving meanwhile
    // waits for it. Each constructor here can therefore call this function without registering
    // twice.
    static const bool done = [] {
        qRegisterMetaType<ScopeTrigger::ScopeTriggerMode>("ScopeTrigger::ScopeTriggerMode");
        qRegisterMetaType<ScopeTrigger::ScopeTriggerType>("ScopeTrigger::ScopeTriggerType");
        qRegisterMetaType<ScopeTrigger::ScopeTriggerState>("ScopeTrigger::ScopeTriggerState");
        qRegisterMetaType<QVector<float>>("QVector<float>");
        qRegisterMetaType<QList<QPointF>>("QList<QPointF>");
        // An alias needs its own entry, because a queued connection looks argument types up by the
        // name written in the signature.
        qRegisterMetaType<int32_t>("int32_t");
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Trigger

ScopeTrigger::ScopeTrigger(QObject *parent) : QObject(parent)
{
    registerScopeMetaTypes();
    m_autoTimer.setSingleShot(true);
    m_autoTimer.setInterval(AutoHoldMs);
    // While m_autoHold is set, Auto mode does not fire without an edge. The timeout lifts that, so
    // it needs a running event loop in the trigger's thread.
    connect(&m_autoTimer, &QTimer::timeout, this, [this] {
        m_autoHold = false;
        m_autoTimer.stop();
    });
    m_autoTimer.start();
}

ScopeTrigger::~ScopeTrigger()
{
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "Scope Triger destroyed";
}

void ScopeTrigger::setState(ScopeTriggerState state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so a directly connected handler that asks for the state sees the
    // new one.
    m_state = state;
    Q_EMIT triggerStateChanged_SIG(state);
}

// Looks for an edge through a ring of the last n samples, which is kept between calls so that an
// edge across two blocks is found. The older half must lie on one side of the threshold and the
// newer half on the other, which keeps a single noisy sample from firing. With an odd n the middle
// sample is not compared.
bool ScopeTrigger::findEdge(const QVector<float> &samples)
{
    if (m_type != RisingEdge && m_type != FallingEdge)
        return false;
    const int n = int(m_history.size());
    const int half = n / 2;
    for (int i = 0; i < samples.size(); ++i) {
        m_history[size_t(m_writeIndex)] = samples.at(i);
        m_writeIndex = (m_writeIndex + 1) % n;
        bool match = true;
        // After the write, m_writeIndex points at the oldest sample. With n = 10, k runs over the
        // five oldest and, in parallel, the five newest.
        for (int k = 0; k < half && match; ++k) {
            const float older = m_history[size_t((m_writeIndex + k) % n)];
            const float newer = m_history[size_t((m_writeIndex + n - half + k) % n)];
            if (m_type == RisingEdge)
                match = older <= m_value && newer > m_value;
            else
                match = older >= m_value && newer < m_value;
        }
        if (match) {
            // The index in this block of the first sample past the threshold. With half = 5 and a
            // match at i = 44 it is 40; a match at i = 2 gives -2, a sample of the previous block.
            m_triggerPosition = i - half + 1;
            return true;
        }
    }
    return false;
}

// Starts the hold-off and, with holdAuto, restarts the period in which Auto mode waits for a real
// edge.
bool ScopeTrigger::fire(bool holdAuto)
{
    m_holdOffRemaining = m_holdOff;
    if (holdAuto) {
        m_autoHold = true;
        m_autoTimer.start();
    }
    setState(Triggered);
    return true;
}

bool ScopeTrigger::newData(const QVector<float> &samples)
{
    switch (m_state) {
    case Stopped:
        return false;
    case Triggered:
        // Hold-off is counted in whole raw blocks, without searching them. With 1000 samples and
        // blocks of 250, the fourth block brings it to 0 and re-arms; the search resumes with the
        // fifth.
        m_holdOffRemaining -= samples.size();
        if (m_holdOffRemaining > 0)
            return false;
        // Modes other than Auto and Normal end here after one shot and wait for start() or
        // force().
        setState(m_mode == Auto || m_mode == Normal ? Armed : Stopped);
        return false;
    case Armed:
        break;
    }
    const bool edge = findEdge(samples);
    if (edge)
        Q_EMIT triggerStatusChanged_SIG(true);
    // A forced shot wins over an edge found in the same block: the position becomes 0 and the
    // status signal reports false last.
    if (m_forceRequested) {
        m_forceRequested = false;
        m_triggerPosition = 0;
        Q_EMIT triggerStatusChanged_SIG(false);
        return fire(true);
    }
    if (!edge) {
        // Free run: m_autoHold stays clear, so Auto mode keeps firing after each hold-off until a
        // real edge sets it again through fire().
        if (m_mode == Auto && !m_autoHold) {
            m_holdOffRemaining = m_holdOff;
            m_triggerPosition = 0;
            setState(Triggered);
            Q_EMIT triggerStatusChanged_SIG(false);
            return true;
        }
        return false;
    }
    return fire(true);
}

void ScopeTrigger::start()
{
    if (m_state == Stopped)
        setState(Armed);
}

// Arms from any state, so it also cuts a running hold-off short. The shot itself comes with the
// next block given to newData.
void ScopeTrigger::force()
{
    m_forceRequested = true;
    setState(Armed);
}

void ScopeTrigger::setMode(ScopeTriggerMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == Auto) {
        // Gives an edge AutoHoldMs to appear before free run begins.
        m_autoHold = true;
        m_autoTimer.start();
    }
    Q_EMIT triggerModeChanged_SIG(mode);
}

void ScopeTrigger::setType(ScopeTriggerType type)
{
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT triggerTypeChanged_SIG(type);
}

void ScopeTrigger::setValue(float value)
{
    // A threshold that is not a number would never compare: such a request is dropped.
    if (!std::isfinite(value) || value == m_value)
        return;
    m_value = value;
    Q_EMIT triggerValueChanged_SIG(value);
}

void ScopeTrigger::setEdgeWindow(int length)
{
    // With a length of 1 each half would be empty, nothing would be compared and every sample
    // would count as an edge.
    if (length < 2)
        return;
    m_history.resize(size_t(length), 0.0f);
    m_writeIndex %= length;
}

// Counted in raw samples, before decimation. A hold-off already running keeps its old length.
void ScopeTrigger::setHoldOff(int samples)
{
    m_holdOff = samples;
}

void ScopeTrigger::emitCurrentState()
{
    Q_EMIT triggerModeChanged_SIG(m_mode);
    Q_EMIT triggerStateChanged_SIG(m_state);
    Q_EMIT triggerTypeChanged_SIG(m_type);
}

// ---------------------------------------------------------------------------------------------
// Channel

ScopeChannel::ScopeChannel(int index, int points, QObject *parent)
    : QObject(parent), m_index(index), m_points(qMax(points, 1)), m_maxBufferLength(qMax(points, 1) * HistoryScreens)
{
    registerScopeMetaTypes();
    // Room for one screen beyond the history, because newData appends a block before it trims.
    m_buffer.reserve(size_t(m_maxBufferLength) + size_t(m_points));
    setObjectName(QStringLiteral("scopeChannel_%1").arg(index));
}

ScopeChannel::~ScopeChannel()
{
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "scope channel destroyed. Index: " << m_index;
}

// Keeps one sample in m_timeBaseFactor, and the counter carries over between blocks. With factor
// 3, a block of four keeps samples 0 and 3, and the next block keeps its sample 2.
void ScopeChannel::newData(QVector<float> samples)
{
    int kept = 0;
    for (int i = 0; i < samples.size(); ++i) {
        if (m_decimationCounter == 0) {
            m_buffer.push_back(samples.at(i));
            ++kept;
        }
        m_decimationCounter = (m_decimationCounter + 1) % m_timeBaseFactor;
    }
    m_totalSamples += kept;
    if (m_recording) {
        m_remainingCount -= kept;
        if (m_remainingCount <= 0) {
            m_recording = false;
            // m_remainingCount is now zero or negative, the negative part being the samples kept
            // beyond the wanted end. With 1200 buffered and -20 remaining, the first 1180 are
            // copied.
            const int end = qMax(0, int(m_buffer.size()) + m_remainingCount);
            m_recordedData.assign(m_buffer.begin(), m_buffer.begin() + end);
            Q_EMIT recordingFinished_SIG(m_index);
        }
    }
    if (int(m_buffer.size()) > m_maxBufferLength)
        m_buffer.erase(m_buffer.begin(), m_buffer.end() - m_maxBufferLength);
}

// Cuts m_points + 1 values out of the recording, ending m_hPosition samples before its end. With
// 1180 recorded, 500 points and position 100 that is 579 up to, but not including, 1080. A short
// recording gives fewer values, a disabled channel none. Scale and offset are applied here, so the
// recording stays raw.
QVector<float> ScopeChannel::displayData() const
{
    QVector<float> out;
    if (!m_enabled)
        return out;
    const int size = int(m_recordedData.size());
    int begin = size - m_hPosition - m_points - 1;
    int end = begin + m_points + 1;
    begin = qMax(begin, 0);
    end = qMin(end, size);
    if (end <= begin)
        return out;
    out.reserve(end - begin);
    for (int i = begin; i < end; ++i)
        out.append(float(double(m_recordedData[size_t(i)]) * m_scaleFactor + m_vPosition));
    return out;
}

// count is in kept samples, after decimation. A call during a recording restarts the count; zero
// or less finishes at the next newData.
void ScopeChannel::startRecording(int count)
{
    m_recording = true;
    m_requestedCount = count;
    m_remainingCount = count;
}

void ScopeChannel::setEnable(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    Q_EMIT enableChanged_SIG(m_index, enable);
    // Redraws at once: displayData of a disabled channel is empty, so its curve is cleared.
    Q_EMIT recordingFinished_SIG(m_index);
}

void ScopeChannel::setScaleFactor(double scale)
{
    if (!std::isfinite(scale) || scale == m_scaleFactor)
        return;
    m_scaleFactor = scale;
    Q_EMIT scaleFactorChanged_SIG(m_index, scale);
    Q_EMIT recordingFinished_SIG(m_index);
}

void ScopeChannel::setVPosition(double position)
{
    if (!std::isfinite(position) || position == m_vPosition)
        return;
    m_vPosition = position;
    Q_EMIT vPositionChanged_SIG(m_index, position);
    Q_EMIT recordingFinished_SIG(m_index);
}

void ScopeChannel::setHPosition(int position)
{
    if (position == m_hPosition)
        return;
    m_hPosition = position;
    Q_EMIT hPositionChanged_SIG(m_index, position);
    Q_EMIT recordingFinished_SIG(m_index);
}

void ScopeChannel::setTimeBaseFactor(int factor)
{
    // At least 1, since newData takes a remainder by this factor.
    m_timeBaseFactor = qMax(factor, 1);
    m_decimationCounter %= m_timeBaseFactor;
}

void ScopeChannel::emitCurrentState()
{
    Q_EMIT vPositionChanged_SIG(m_index, m_vPosition);
    Q_EMIT hPositionChanged_SIG(m_index, m_hPosition);
    Q_EMIT scaleFactorChanged_SIG(m_index, m_scaleFactor);
    Q_EMIT enableChanged_SIG(m_index, m_enabled);
}

// ---------------------------------------------------------------------------------------------
// Oscilloscope

DigitalOscilloscope::DigitalOscilloscope(int channelsCount, int points, double sampleFreq, QObject *parent)
    : QObject(parent), m_sampleFreq(sampleFreq), m_points(qMax(points, 1))
{
    registerScopeMetaTypes();
    m_trigger = new ScopeTrigger(this);
    m_trigger->start();
    m_trigger->setHoldOff(m_points * 2);
    m_trigger->setValue(0.0f);
    m_trigger->setEdgeWindow(10);
    m_trigger->setType(ScopeTrigger::RisingEdge);

    for (int i = 0; i < channelsCount; ++i) {
        auto *ch = new ScopeChannel(i, m_points, this);
        m_channels.append(ch);
        connect(ch, &ScopeChannel::recordingFinished_SIG, this, &DigitalOscilloscope::channelFinished_SLOT);
        connect(ch, &ScopeChannel::vPositionChanged_SIG, this, &DigitalOscilloscope::channelVPositionChanged_SIG);
        connect(ch, &ScopeChannel::scaleFactorChanged_SIG, this, &DigitalOscilloscope::channelScaleFactorChanged_SIG);
        connect(ch, &ScopeChannel::enableChanged_SIG, this, &DigitalOscilloscope::channelEnableChanged_SIG);
    }
    connect(m_trigger, &ScopeTrigger::triggerStateChanged_SIG, this, &DigitalOscilloscope::triggerStateChanged_SIG);
    connect(m_trigger, &ScopeTrigger::triggerModeChanged_SIG, this, &DigitalOscilloscope::triggerModeChanged_SIG);
    connect(m_trigger, &ScopeTrigger::triggerTypeChanged_SIG, this, &DigitalOscilloscope::triggerTypeChanged_SIG);
    connect(m_trigger, &ScopeTrigger::triggerStatusChanged_SIG, this, &DigitalOscilloscope::triggerStatusChanged_SIG);
    connect(m_trigger, &ScopeTrigger::triggerValueChanged_SIG, this, &DigitalOscilloscope::triggerValueChanged_SIG);

    // Runs after the channels exist, as it hands them the factor. It also forces the trigger, so
    // the first block of the trigger channel fires without an edge.
    setTimeBaseFactor_SLOT(1);
    qCDebug(lcDiagnostics).noquote() << Q_FUNC_INFO
                                     << QStringLiteral("created DigitalOscilloscope. (channelsCount: %1, points: "
                                                       "%2, sampleFreq: %3 Hz)")
                                                .arg(channelsCount)
                                                .arg(m_points)
                                                .arg(sampleFreq, 0, 'f', 3);
    setObjectName(QStringLiteral("DigitalScope"));
}

DigitalOscilloscope::~DigitalOscilloscope()
{
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "destroying DigitalOscilloscope.";
    // A deleted child leaves its parent's list, so the QObject destructor does not delete the
    // channels again. The trigger is left to that destructor.
    qDeleteAll(m_channels);
    m_channels.clear();
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "destroyed DigitalOscilloscope.";
}

ScopeChannel *DigitalOscilloscope::channel(int index) const
{
    return index >= 0 && index < m_channels.size() ? m_channels.at(index) : nullptr;
}

double DigitalOscilloscope::channelScale(int channel) const
{
    const ScopeChannel *ch = this->channel(channel);
    return ch ? ch->scaleFactor() : 1.0;
}

void DigitalOscilloscope::newData_SLOT(int32_t channelIndex, QVector<float> data)
{
    ScopeChannel *ch = channel(channelIndex);
    if (!ch)
        return;
    // The trigger must see the block before the channel stores it: totalSamples is then the count
    // at the block's start, and the block itself counts towards the recording.
    if (channelIndex == m_trigChannelIndex && m_trigger->newData(data)) {
        const int total = ch->totalSamples();
        const int position = m_trigger->triggerPosition();
        // With 500 points, factor 1 and position 40, the trigger channel takes 291 more samples.
        // The last 501 then start 210 before the block, and number 250 of them is the trigger
        // sample. A channel already 100 samples ahead takes 191.
        for (ScopeChannel *k : qAsConst(m_channels))
            k->startRecording(m_points / 2 + position / m_timeBaseFactor + 1 + total - k->totalSamples());
    }
    ch->newData(std::move(data));
}

void DigitalOscilloscope::channelFinished_SLOT(int32_t channelIndex)
{
    const ScopeChannel *ch = channel(channelIndex);
    if (!ch)
        return;
    const QVector<float> values = ch->displayData();
    QList<QPointF> pts;
    pts.reserve(values.size());
    // Milliseconds between kept samples. At 1000 Hz and factor 2 the step is 2 ms, so with 500
    // points the curve starts at -500 ms and index 250 lies at 0.
    const double step = (1.0 / m_sampleFreq) * 1000.0 * m_timeBaseFactor;
    for (int i = 0; i < values.size(); ++i)
        pts.append(QPointF((i - m_points / 2) * step, double(values.at(i))));
    Q_EMIT scopeDisplayUpdate_SIG(channelIndex, pts);
}

void DigitalOscilloscope::setChannelVPos_SLOT(int32_t chIndex, double pos)
{
    if (ScopeChannel *ch = channel(chIndex))
        ch->setVPosition(pos);
}

void DigitalOscilloscope::setChannelScale_SLOT(int32_t chIndex, double scaleFactor)
{
    if (ScopeChannel *ch = channel(chIndex))
        ch->setScaleFactor(scaleFactor);
}

void DigitalOscilloscope::setHPosPercent_SLOT(double pos)
{
    if (!std::isfinite(pos) || pos == m_hPosPercent)
        return;
    m_hPosPercent = pos;
    // Percent of a screen in whole samples: 25 % of 500 points is 125. A change too small to alter
    // the shift is still reported, but redraws nothing.
    const int shift = int(std::rint(pos / 100.0 * m_points));
    for (ScopeChannel *ch : qAsConst(m_channels))
        ch->setHPosition(shift);
    Q_EMIT horizontalPosChanged_SIG(pos);
}

void DigitalOscilloscope::setTimeBaseFactor_SLOT(int32_t factor)
{
    // The hold-off counts raw samples of two screens: the factor stays where that still fits.
    m_timeBaseFactor = qBound<int32_t>(1, factor, std::numeric_limits<int32_t>::max() / (2 * m_points));
    for (ScopeChannel *ch : qAsConst(m_channels))
        ch->setTimeBaseFactor(m_timeBaseFactor);
    m_trigger->setHoldOff(m_points * m_timeBaseFactor * 2);
    // Ends a hold-off counted for the old factor and makes the next trigger block fire, so a
    // recording at the new factor starts even from Stopped.
    m_trigger->force();
    Q_EMIT timeBaseFactorChanged_SIG(m_timeBaseFactor);
}

void DigitalOscilloscope::setChannelEnable_SLOT(int32_t chIndex, bool enable)
{
    if (ScopeChannel *ch = channel(chIndex))
        ch->setEnable(enable);
}

void DigitalOscilloscope::setTrigChannelIndex_SLOT(int32_t trigChannelIndex)
{
    if (trigChannelIndex == m_trigChannelIndex)
        return;
    // Clamped after the comparison, so an index out of range is answered with the one in force: 9
    // with four channels reports 3. The inner qMax keeps the upper bound at 0 when there are no
    // channels.
    m_trigChannelIndex = qBound(0, int(trigChannelIndex), qMax(0, int(m_channels.size()) - 1));
    Q_EMIT triggerChannelChanged_SIG(m_trigChannelIndex);
}

void DigitalOscilloscope::setTrigValue_SLOT(double trigValue)
{
    m_trigger->setValue(float(trigValue));
}

void DigitalOscilloscope::setTriggerType_SLOT(ScopeTrigger::ScopeTriggerType type)
{
    m_trigger->setType(type);
}

void DigitalOscilloscope::setTriggerMode_SLOT(ScopeTrigger::ScopeTriggerMode mode)
{
    m_trigger->setMode(mode);
}

void DigitalOscilloscope::startTrigger_SLOT()
{
    m_trigger->start();
}

void DigitalOscilloscope::forceTrigger_SLOT()
{
    m_trigger->force();
}

// Lets a listener connected after construction learn the current settings. No curve is sent,
// because recordingFinished_SIG is not emitted.
void DigitalOscilloscope::emitCurrentState()
{
    for (ScopeChannel *ch : qAsConst(m_channels))
        ch->emitCurrentState();
    m_trigger->emitCurrentState();
    Q_EMIT triggerChannelChanged_SIG(m_trigChannelIndex);
    Q_EMIT timeBaseFactorChanged_SIG(m_timeBaseFactor);
}
