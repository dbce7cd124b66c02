/*
 * Two titled boxes that plot a controller's load, each holding a SimpleChartWidget beside a "100%"
 * to "0%" scale. Both go through one form builder and one styling step, and each passes its values
 * to its chart through its own updateSimpleChart_SIG. The CPU box polls the device on a timer,
 * while the buffer box is driven by the device's reports and reduces a group of them to one point.
 * Neither gets data before setupWidget is called.
 */
#include "diagview/loadcharts.h"

#include "config/configuration.h"
#include "device/devicedelegat.h"
#include "diagview/simplechartwidget.h"

#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The && makes a failed read count as light: dark needs both a successful read and a stored 0.
bool diagChartsUseDarkColours()
{
    int value = 1;
    return readAppsUseLightTheme(&value) && value == 0;
}

namespace {

// The form both boxes share: "100%" over "0%" beside the chart.
SimpleChartWidget *buildChartForm(QGroupBox *box, const char *objectName)
{
    box->setObjectName(QString::fromLatin1(objectName));
    auto *row = new QHBoxLayout(box);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    // Created without a parent; addLayout further down hands it to the row, which then owns it.
    auto *scale = new QVBoxLayout;
    scale->setObjectName(QStringLiteral("verticalLayout"));
    QFont small = box->font();
    small.setPointSize(6);
    auto *top = new QLabel(QStringLiteral("100%"), box);
    top->setObjectName(QStringLiteral("lb100"));
    auto *bottom = new QLabel(QStringLiteral("0%"), box);
    bottom->setObjectName(QStringLiteral("lb0"));
    for (QLabel *l : {top, bottom}) {
        l->setFont(small);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    scale->addWidget(top);
    scale->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scale->addWidget(bottom);
    row->addLayout(scale);
    auto *chart = new SimpleChartWidget(box);
    chart->setObjectName(QStringLiteral("simpleChart"));
    // Room for the curve and the markers under the box title on a crowded page.
    chart->setMinimumHeight(40);
    row->addWidget(chart, 1);
    return chart;
}

void styleChart(SimpleChartWidget *chart, const QColor &curveDark, const QColor &curveLight)
{
    // Asked once per chart, while its box is being constructed, so the colours stay as chosen
    // then.
    const bool dark = diagChartsUseDarkColours();
    chart->setBackgroundBrush(QBrush(dark ? QColor(64, 64, 64) : QColor(240, 240, 240)));
    chart->setCurveBrush(QBrush(dark ? curveDark : curveLight));
    auto *shadow = new QGraphicsDropShadowEffect(chart);
    shadow->setBlurRadius(15);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(3, 3);
    shadow->setEnabled(true);
    chart->setGraphicsEffect(shadow);
}

} // namespace

DevCpuUsageWidget::DevCpuUsageWidget(QWidget *parent) : QGroupBox(parent)
{
    m_chart = buildChartForm(this, "DevCpuUsageWidget");
    setTitle(tr("Dev CPU Usage"));
    resize(282, 100);
    styleChart(m_chart, QColor(Qt::red), QColor(Qt::darkRed));
    connect(this, &DevCpuUsageWidget::updateSimpleChart_SIG, m_chart, &SimpleChartWidget::newValue_SLOT);
    connect(&m_timer, &QTimer::timeout, this, &DevCpuUsageWidget::chartUpdateTmr_SLOT);
}

void DevCpuUsageWidget::setupWidget(DeviceDelegat *device, int points)
{
    m_device = device;
    // Drops the plotted history as well. At 500 ms a point, 120 points span one minute.
    m_chart->setPointsCount(points);
    m_timer.start(500);
}

void DevCpuUsageWidget::chartUpdateTmr_SLOT()
{
    // Once the device is destroyed the QPointer is null, and the chart goes on scrolling with
    // zeros.
    const double usage = m_device ? m_device->getCtrlCpuUsage() : 0.0;
    Q_EMIT updateSimpleChart_SIG(usage);
}

TrajBufferLevelChart::TrajBufferLevelChart(QWidget *parent) : QGroupBox(parent)
{
    m_chart = buildChartForm(this, "TrajBufferLevelChart");
    setTitle(tr("Trajectory Buffer Level"));
    resize(272, 101);
    styleChart(m_chart, QColor(Qt::green), QColor(Qt::darkGreen));
    connect(this, &TrajBufferLevelChart::updateSimpleChart_SIG, m_chart, &SimpleChartWidget::newValue_SLOT);
}

void TrajBufferLevelChart::setupWidget(DeviceDelegat *device, int points)
{
    m_device = device;
    m_chart->setPointsCount(points);
    m_chart->setMarkersVisible(true);
    m_chart->setThresholds(0.33, 0.1);
    // Unique, so that binding the same device again does not deliver each reading twice and fill a
    // group with repeats.
    if (device)
        connect(device, &DeviceDelegat::trajBuffLevelUpdated_SIG, this, &TrajBufferLevelChart::trajBuffLevelUpdate_SLOT,
                Qt::UniqueConnection);
}

// Starting from 1.0 after a leading NaN lets the next lower reading take over the minimum; a group
// made up of NaN alone plots 1.0.
void TrajBufferLevelChart::trajBuffLevelUpdate_SLOT(float level)
{
    // A reading that is no number cannot lower the minimum; it still counts as a reading.
    if (m_counter == 0)
        m_minimum = std::isnan(level) ? 1.0f : level;
    else if (!std::isnan(level))
        m_minimum = std::min(m_minimum, level);
    // With the limit at 10, the first ten readings raise the counter from 0 to 10; the 11th,
    // already included in the minimum, triggers the point and resets the counter. Ten readings of
    // 0.8 and one of 0.2 plot 0.2, so a short dip is not averaged away.
    if (m_counter < m_limit) {
        ++m_counter;
    } else {
        Q_EMIT updateSimpleChart_SIG(double(m_minimum));
        m_counter = 0;
    }
}
