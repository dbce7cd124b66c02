/*
 * Collects trajectory points into 28 parallel series and hands the finished set over as one shared
 * object. Each put appends one value to every series, so an index means the same point in all of
 * them. Names and colours are computed from the series number alone. The largest magnitudes are
 * kept up to date during append, so reading them needs no scan.
 */
#include "tester/graphdata.h"

#include <QCoreApplication>

#include <cmath>
#include <utility>

namespace {

// The caller must keep i within 0..27. Below 24, i / 6 picks the group and i % 6 the axis: 8 gives
// group 1 and axis 3, "Velocity Axis 3".
QString nameOf(int i)
{
    static const char *const groups[] = {
            QT_TRANSLATE_NOOP("GraphData", "Position Axis "),
            QT_TRANSLATE_NOOP("GraphData", "Velocity Axis "),
            QT_TRANSLATE_NOOP("GraphData", "Acceleration Axis "),
            QT_TRANSLATE_NOOP("GraphData", "Jerk Axis "),
    };
    static const char *const extras[] = {
            QT_TRANSLATE_NOOP("GraphData", "Resultant velocity"),
            QT_TRANSLATE_NOOP("GraphData", "Velocity limit"),
            QT_TRANSLATE_NOOP("GraphData", "G-code line"),
            QT_TRANSLATE_NOOP("GraphData", "Max deviation"),
    };
    if (i < 24)
        return QCoreApplication::translate("GraphData", groups[i / 6]) + QString::number(i % 6 + 1);
    return QCoreApplication::translate("GraphData", extras[i - 24]);
}

QColor colorOf(int i)
{
    if (i < 24) {
        // Lightens the group's base colour by axis: series 8 has k = 60 and becomes (60, 255, 60).
        const int k = 30 * (i % 6);
        switch (i / 6) {
        case 0:
            return QColor(255, k, k, 180);
        case 1:
            return QColor(k, 255, k, 180);
        case 2:
            return QColor(k, k, 255, 180);
        default:
            return QColor(255, 255, k, 180);
        }
    }
    static const QColor extras[]
            = {QColor(0, 204, 204, 180), QColor(204, 0, 102, 180), QColor(153, 0, 255, 180), QColor(255, 46, 242, 180)};
    return extras[i - 24];
}

} // namespace

GraphSeries::GraphSeries(double samplePeriod) : m_samplePeriod(samplePeriod) { }

void GraphSeries::append(const QueuedTrajPoint &p)
{
    const Vector6 *groups[kGroupCount] = {&p.pos, &p.vel, &p.acc, &p.jerk};
    for (int g = 0; g < kGroupCount; ++g) {
        for (int i = 0; i < 6; ++i) {
            const double v = groups[g]->value(i);
            m_series[size_t(6 * g + i)].append(v);
            // A NaN never raises the maximum (the comparison is false).
            if (std::fabs(v) > m_groupMax[size_t(g)])
                m_groupMax[size_t(g)] = std::fabs(v);
        }
    }
    m_series[24].append(p.resultantVel);
    m_series[25].append(p.velLimit);
    // The cast makes the line unsigned, so -1 would be stored as 4294967295; a double holds every
    // 32-bit value exactly.
    m_series[26].append(double(uint32_t(p.line)));
    m_series[27].append(p.maxDeviation);
    // Types outside 0..127 don't fit the signed byte and are stored as 0, so 200 reads back as 0.
    m_pointTypes.append(std::int8_t(p.segType >= 0 && p.segType < 128 ? p.segType : 0));
    ++m_pointsCount;
}

void GraphSeries::clear()
{
    for (auto &s : m_series)
        s.clear();
    m_pointTypes.clear();
    m_pointsCount = 0;
    // Without this reset the next test would keep the larger maxima of the previous one.
    m_groupMax.fill(0.0);
}

const QVector<double> *GraphSeries::series(int i) const
{
    return i >= 0 && i < kSeriesCount ? &m_series[size_t(i)] : nullptr;
}

QString GraphSeries::seriesName(int i) const
{
    return i >= 0 && i < kSeriesCount ? nameOf(i) : QString();
}

QColor GraphSeries::seriesColor(int i) const
{
    return i >= 0 && i < kSeriesCount ? colorOf(i) : QColor();
}

int GraphSeries::pointSegmentType(int i) const
{
    return i >= 0 && i < m_pointTypes.size() ? int(m_pointTypes.at(i)) : 0;
}

double GraphSeries::groupMax(int g) const
{
    return g >= 0 && g < kGroupCount ? m_groupMax[size_t(g)] : 0.0;
}

GraphData::GraphData(double samplePeriod) : TrajPointsQueue(nullptr), m_data(samplePeriod) { }

bool GraphData::put(const QueuedTrajPoint &point)
{
    m_data.append(point);
    return true;
}

void GraphData::clear()
{
    m_data.clear();
}

std::shared_ptr<const GraphSeries> GraphData::takeSeries()
{
    // The new object gets the same sample period, because the swap exchanges that too and the
    // collector goes on with it.
    auto out = std::make_shared<GraphSeries>(m_data.samplePeriod());
    std::swap(*out, m_data);
    return out;
}
