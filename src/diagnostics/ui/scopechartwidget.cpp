/*
 * Draws oscilloscope traces on a chart and translates between the units its callers use and those
 * of the DigitalOscilloscope it owns. Samples enter through newData_SLOT, pass to the oscilloscope
 * if the scope index matches, and come back as points for one line series. Settings take the same
 * round trip: a setter converts and forwards, and the widget's change signal goes out when the
 * oscilloscope reports the change. setupWidget creates the oscilloscope and the series, so until
 * it has run the setters do nothing and the getters return defaults.
 */
#include "diagnostics/ui/scopechartwidget.h"

#include "base/ui/languagechange.h"

#include "diagnostics/ui/pidtuninglog.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>
#include <atomic>
#include <cmath>

using namespace QtCharts;

namespace {

// Counts live widgets: raised in the constructor, lowered in the destructor, read through
// instanceCount.
std::atomic<int> g_liveScopeCharts{0};

} // namespace

// Builds the empty graticule; traces come with setupWidget, once the channel count and sample rate
// are known.
ChartScopeWidget::ChartScopeWidget(QWidget *parent) : QWidget(parent)
{
    ++g_liveScopeCharts;
    QFont titleFont = font();
    titleFont.setPointSize(8);
    QFont labelFont = font();
    labelFont.setPointSize(8);

    m_channelColors
            = {QColor(128, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128), QColor(128, 0, 128), QColor(128, 128, 0)};

    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->setTitleFont(titleFont);
    m_chart->setTitle(tr("Halvern's Digital Scope"));
    languagechange::follow(this, [this] { m_chart->setTitle(tr("Halvern's Digital Scope")); });
    m_chart->setAnimationDuration(750);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setMargins(QMargins(2, 2, 2, 2));

    m_axisX = new QValueAxis(m_chart);
    // A tick stands at both ends of the axis, so n divisions need n + 1 ticks.
    m_axisX->setTickCount(m_hDivisions + 1);
    m_axisX->setMinorTickCount(4);
    m_axisX->setMinorGridLineVisible(true);
    m_axisX->setMinorGridLineColor(QColor(0, 0, 0, 10));
    m_axisX->setGridLineColor(QColor(0, 0, 0, 80));
    m_axisX->setLabelsFont(labelFont);
    // Milliseconds as short as they read: "-150", "30", "0.25", never cut to "...".
    m_axisX->setLabelFormat(QStringLiteral("%.4g"));
    m_chart->addAxis(m_axisX, Qt::AlignBottom);

    m_axisY = new QValueAxis(m_chart);
    m_axisY->setTickCount(m_vDivisions + 1);
    m_axisY->setMinorTickCount(4);
    m_axisY->setMinorGridLineVisible(true);
    m_axisY->setMinorGridLineColor(QColor(0, 0, 0, 20));
    m_axisY->setGridLineColor(QColor(0, 0, 0, 80));
    // The vertical axis counts divisions from the centre line, not volts: eight divisions would
    // run from -4 to 4. One range serves channels of different scales, which is why its labels are
    // hidden.
    m_axisY->setRange(-m_vDivisions / 2, m_vDivisions / 2);
    m_axisY->setLabelsFont(labelFont);
    m_axisY->setLabelsVisible(false);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);

    // The view takes ownership of the chart, which was created without a parent.
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setRenderHint(QPainter::Antialiasing, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chartView);
    // Room for the graticule and the time labels: the screen is not squashed into a strip.
    setMinimumSize(kMinimumScreenSize);
}

ChartScopeWidget::~ChartScopeWidget()
{
    --g_liveScopeCharts;
}

int ChartScopeWidget::instanceCount()
{
    return g_liveScopeCharts.load();
}

// Works once per widget: a second call logs an error and leaves the first setup in place.
void ChartScopeWidget::setupWidget(int scopeId, double sampleFreq, int points, int channelsCount, bool useOpenGL,
                                   double penWidth)
{
    if (m_oscilloscope) {
        qCCritical(lcPidTuning) << Q_FUNC_INFO << "ERROR! Widget already initialized!";
        return;
    }
    m_scopeId = scopeId;
    m_points = qMax(points, 1);
    // A controller that reports no sample rate would make every time a division by zero.
    m_sampleFreq = std::isfinite(sampleFreq) && sampleFreq > 0.0 ? sampleFreq : 1.0;
    m_channelsCount = qMax(channelsCount, 0);
    m_oscilloscope = new DigitalOscilloscope(m_channelsCount, m_points, m_sampleFreq, this);

    // Time zero sits mid-screen and the axis is in milliseconds: 1000 points at 1000 Hz run from
    // -500 to 500.
    const double half = double(m_points / 2) / m_sampleFreq * 1000.0;
    m_axisX->setRange(-half, half);

    for (int i = 0; i < m_channelsCount; ++i) {
        auto *s = new QLineSeries(m_chart);
        // Colours repeat when the palette runs out: channel 5 is drawn like channel 0.
        s->setPen(QPen(QBrush(m_channelColors.at(i % m_channelColors.size())), penWidth, Qt::SolidLine, Qt::SquareCap,
                       Qt::BevelJoin));
        s->setUseOpenGL(useOpenGL);
        m_series.append(s);
    }
    for (QLineSeries *s : qAsConst(m_series))
        m_chart->addSeries(s);
    // An axis can be attached only to a series the chart already holds, so this follows the loop
    // that adds them.
    for (QLineSeries *s : qAsConst(m_series)) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }

    // Time base, scale and vertical position return through slots that convert units; the other
    // settings are relayed signal to signal, unchanged.
    DigitalOscilloscope *o = m_oscilloscope;
    connect(this, &ChartScopeWidget::newData_SIG, o, &DigitalOscilloscope::newData_SLOT);
    connect(o, &DigitalOscilloscope::scopeDisplayUpdate_SIG, this, &ChartScopeWidget::scopeDisplayUpdate_SLOT);
    connect(o, &DigitalOscilloscope::timeBaseFactorChanged_SIG, this, &ChartScopeWidget::scopeTimeBaseChanged_SLOT);
    connect(o, &DigitalOscilloscope::channelScaleFactorChanged_SIG, this,
            &ChartScopeWidget::channelScaleFactorChanged_SLOT);
    connect(o, &DigitalOscilloscope::channelVPositionChanged_SIG, this,
            &ChartScopeWidget::channelVPositionChanged_SLOT);
    connect(o, &DigitalOscilloscope::channelEnableChanged_SIG, this, &ChartScopeWidget::channelEnableChanged_SIG);
    connect(o, &DigitalOscilloscope::triggerStateChanged_SIG, this, &ChartScopeWidget::triggerStateChanged_SIG);
    connect(o, &DigitalOscilloscope::triggerChannelChanged_SIG, this, &ChartScopeWidget::triggerChannelChanged_SIG);
    connect(o, &DigitalOscilloscope::triggerModeChanged_SIG, this, &ChartScopeWidget::triggerModeChanged_SIG);
    connect(o, &DigitalOscilloscope::triggerTypeChanged_SIG, this, &ChartScopeWidget::triggerTypeChanged_SIG);
    connect(o, &DigitalOscilloscope::triggerStatusChanged_SIG, this, &ChartScopeWidget::triggerStatusChanged_SIG);
    connect(o, &DigitalOscilloscope::triggerValueChanged_SIG, this, &ChartScopeWidget::triggerValueChanged_SIG);
    connect(o, &DigitalOscilloscope::horizontalPosChanged_SIG, this, &ChartScopeWidget::horizontalPosChanged_SIG);
}

QLineSeries *ChartScopeWidget::series(int channel) const
{
    return channel >= 0 && channel < m_series.size() ? m_series.at(channel) : nullptr;
}

// The answers arrive through the connections made in setupWidget, so listeners get them as
// ordinary change signals.
void ChartScopeWidget::emitCurrentState()
{
    if (m_oscilloscope)
        m_oscilloscope->emitCurrentState();
}

QColor ChartScopeWidget::channelColor(int channel) const
{
    const int n = m_channelColors.size();
    // The second modulo brings negative channels into range: with five colours, -1 gives 4.
    return m_channelColors.at(((channel % n) + n) % n);
}

double ChartScopeWidget::channelVperDiv(int channel) const
{
    // The oscilloscope holds a multiplier, the inverse of units per division: a scale of 0.5 reads
    // as 2 per division.
    return m_oscilloscope ? 1.0 / m_oscilloscope->channelScale(channel) : 1.0;
}

// Seconds per division, whereas the axis shows milliseconds. With 1000 points at 1000 Hz over ten
// divisions, factor 1 gives 0.1 and factor 3 gives 0.3.
double ChartScopeWidget::timeBaseOf(int factor) const
{
    return m_sampleFreq > 0.0 ? double(m_points) * (1.0 / m_sampleFreq) / m_hDivisions * factor : 0.0;
}

double ChartScopeWidget::timeBase() const
{
    return timeBaseOf(m_oscilloscope ? m_oscilloscope->timeBaseFactor() : 1);
}

int ChartScopeWidget::triggerChannel() const
{
    return m_oscilloscope ? m_oscilloscope->trigChannelIndex() : 0;
}

ScopeTrigger::ScopeTriggerMode ChartScopeWidget::triggerMode() const
{
    return m_oscilloscope ? m_oscilloscope->triggerMode() : ScopeTrigger::Auto;
}

ScopeTrigger::ScopeTriggerType ChartScopeWidget::triggerType() const
{
    return m_oscilloscope ? m_oscilloscope->triggerType() : ScopeTrigger::RisingEdge;
}

// The scope index is dropped after the match; the oscilloscope sees just channel and samples.
void ChartScopeWidget::newData_SLOT(int32_t scopeIndex, int32_t channelIndex, QVector<float> samples)
{
    if (scopeIndex == m_scopeId)
        Q_EMIT newData_SIG(channelIndex, samples);
}

void ChartScopeWidget::setChannelVperDiv_SLOT(int32_t channelIndex, double valPerDiv)
{
    // Zero, negative or non-numbers would turn the scale into infinity or flip the trace.
    if (m_oscilloscope && std::isfinite(valPerDiv) && valPerDiv > 0.0)
        m_oscilloscope->setChannelScale_SLOT(channelIndex, 1.0 / valPerDiv);
}

void ChartScopeWidget::setChannelVPos_SLOT(int32_t channelIndex, double pos)
{
    // The percentage is of half the screen height: with eight divisions, 50 becomes 2 divisions up
    // from the centre.
    if (m_oscilloscope)
        m_oscilloscope->setChannelVPos_SLOT(channelIndex, double(m_vDivisions / 2) * pos / 100.0);
}

// The time base moves in whole multiples of the basic step, so the result can differ from the
// request: with a step of 0.1 s, 0.26 becomes factor 3, or 0.3 s. timeBaseChanged_SIG carries the
// value for the factor in use.
void ChartScopeWidget::setTimeBase_SLOT(double tPerDiv)
{
    if (!m_oscilloscope || !std::isfinite(tPerDiv))
        return;
    const double step = (1.0 / m_sampleFreq) * m_points / m_hDivisions;
    double factor = std::rint(tPerDiv / step);
    // Written as a negation so that NaN is caught too; zero and negative requests also end at
    // factor 1.
    if (!(factor >= 1.0))
        factor = 1.0;
    // The cap keeps the conversion to int32_t within range.
    m_oscilloscope->setTimeBaseFactor_SLOT(int32_t(qMin(factor, 1.0e6)));
}

void ChartScopeWidget::setChannelVisible_SLOT(int32_t channelIndex, bool visible)
{
    if (m_oscilloscope)
        m_oscilloscope->setChannelEnable_SLOT(channelIndex, visible);
}

void ChartScopeWidget::setHPositionPercent_SLOT(double value)
{
    if (m_oscilloscope)
        m_oscilloscope->setHPosPercent_SLOT(value);
}

void ChartScopeWidget::setTriggerValue_SLOT(double trigValue)
{
    if (m_oscilloscope)
        m_oscilloscope->setTrigValue_SLOT(trigValue);
}

void ChartScopeWidget::setTriggerChannel_SLOT(int32_t trigChannelIndex)
{
    if (m_oscilloscope)
        m_oscilloscope->setTrigChannelIndex_SLOT(trigChannelIndex);
}

void ChartScopeWidget::setTriggerType_SLOT(ScopeTrigger::ScopeTriggerType type)
{
    if (m_oscilloscope)
        m_oscilloscope->setTriggerType_SLOT(type);
}

void ChartScopeWidget::setTriggerMode_SLOT(ScopeTrigger::ScopeTriggerMode mode)
{
    if (m_oscilloscope)
        m_oscilloscope->setTriggerMode_SLOT(mode);
}

void ChartScopeWidget::startTrigger_SLOT()
{
    if (m_oscilloscope)
        m_oscilloscope->startTrigger_SLOT();
}

void ChartScopeWidget::forceTrigger_SLOT()
{
    if (m_oscilloscope)
        m_oscilloscope->forceTrigger_SLOT();
}

void ChartScopeWidget::scopeDisplayUpdate_SLOT(int32_t channelIndex, QList<QPointF> dispData)
{
    // Each update replaces the whole trace; an index without a series is ignored.
    if (channelIndex >= 0 && channelIndex < m_series.size())
        m_series.at(channelIndex)->replace(dispData);
}

void ChartScopeWidget::scopeTimeBaseChanged_SLOT(int32_t timeBaseFactor)
{
    // The same span as in setupWidget, widened by the factor: 500 ms either side becomes 1500 at
    // factor 3.
    const double half = double(m_points / 2) * (1.0 / m_sampleFreq) * 1000.0 * timeBaseFactor;
    m_axisX->setRange(-half, half);
    Q_EMIT timeBaseChanged_SIG(timeBaseOf(timeBaseFactor));
}

void ChartScopeWidget::channelScaleFactorChanged_SLOT(int32_t channelIndex, double scaleFactor)
{
    Q_EMIT channelVperDivChanged_SIG(channelIndex, 1.0 / scaleFactor);
}

void ChartScopeWidget::channelVPositionChanged_SLOT(int32_t channelIndex, double vPosition)
{
    // Reverses setChannelVPos_SLOT: 2 divisions out of a half height of 4 is reported as 50
    // percent.
    Q_EMIT channelVPositionChanged_SIG(channelIndex, vPosition / double(m_vDivisions / 2) * 100.0);
}
