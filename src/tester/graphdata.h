#pragma once

#include "trajectory/trajpointsqueue.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>

// The time series of one planner test, one value per trajectory point and series: positions,
// velocities, accelerations and jerks of the six axes (series 0..23, six per group), then the
// resultant velocity, the velocity limit, the G-code line and the deviation (24..27). Consecutive
// points are one sample period apart, so a point's index is its time. Plain data: the tester
// fills one and hands the finished series to the charts, which only read them.
class GraphSeries
{
public:
    static constexpr int kSeriesCount = 28;
    static constexpr int kGroupCount = 4; // position, velocity, acceleration, jerk

    explicit GraphSeries(double samplePeriod = 0.0005);

    void append(const QueuedTrajPoint &point);
    void clear();

    int seriesCount() const { return kSeriesCount; }
    int pointsCount() const { return m_pointsCount; }
    double samplePeriod() const { return m_samplePeriod; }
    // Null outside 0..27.
    const QVector<double> *series(int i) const;
    QString seriesName(int i) const;
    QColor seriesColor(int i) const;
    // The segment type of point i (0 outside the points); the charts colour it with the path
    // views' colour of that type, read on the GUI thread.
    int pointSegmentType(int i) const;
    // The largest magnitude of group g's six axis series; 0 outside 0..3.
    double groupMax(int g) const;

private:
    double m_samplePeriod;
    int m_pointsCount = 0;
    std::array<QVector<double>, kSeriesCount> m_series;
    QVector<std::int8_t> m_pointTypes;
    std::array<double, kGroupCount> m_groupMax{};
};

// The planner tester's points queue: every point the tester's planner puts is appended to the
// series at once, never waiting and never refused. Filled and cleared only on the tester's thread
// by the test that owns it; the finished series leave it through takeSeries.
class GraphData : public TrajPointsQueue
{
    Q_OBJECT
public:
    explicit GraphData(double samplePeriod);

    bool put(const QueuedTrajPoint &point) override;
    void clear();

    const GraphSeries &data() const { return m_data; }
    int pointsCount() const { return m_data.pointsCount(); }
    double samplePeriod() const { return m_data.samplePeriod(); }
    // The collected series, moved out; the collector is empty afterwards.
    std::shared_ptr<const GraphSeries> takeSeries();

private:
    GraphSeries m_data;
};
