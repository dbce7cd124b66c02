#pragma once

#include <QGroupBox>
#include <QPointer>
#include <QTimer>

class DeviceDelegat;
class SimpleChartWidget;

// The controller's CPU usage, sampled every 500 ms into a chart whose full height is 100 %.
class DevCpuUsageWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit DevCpuUsageWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, int points);
    SimpleChartWidget *chart() const { return m_chart; }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    void updateSimpleChart_SIG(double value);

private Q_SLOTS:
    void chartUpdateTmr_SLOT();

private:
    SimpleChartWidget *m_chart = nullptr;
    QPointer<DeviceDelegat> m_device;
    QTimer m_timer;
};

// The fill level of the controller's trajectory buffer: every chart point is the lowest of 11
// consecutive readings, marked yellow below 33 % and red below 10 %.
class TrajBufferLevelChart : public QGroupBox
{
    Q_OBJECT
public:
    explicit TrajBufferLevelChart(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device, int points);
    SimpleChartWidget *chart() const { return m_chart; }

Q_SIGNALS:
    void updateSimpleChart_SIG(double value);

private Q_SLOTS:
    void trajBuffLevelUpdate_SLOT(float level);

private:
    SimpleChartWidget *m_chart = nullptr;
    QPointer<DeviceDelegat> m_device;
    int m_counter = 0;
    int m_limit = 10;
    float m_minimum = 0.0f;
};

// Whether the charts take their dark colours: the operating system's "AppsUseLightTheme" exists
// and is 0.
bool diagChartsUseDarkColours();
