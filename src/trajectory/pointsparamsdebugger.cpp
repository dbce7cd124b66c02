/*
 * Keeps the last m_size trajectory points in a ring of parallel arrays and derives velocity,
 * acceleration and jerk for each axis by successive differences. Adding a point overwrites the
 * oldest slot, copying unrolls the ring into oldest-first arrays, and the text report works on
 * such a copy, marking values beyond the limits it is given. The mutex guards the ring, and
 * m_latest is the index of the newest entry in every array.
 */
#include "trajectory/pointsparamsdebugger.h"

#include "machine/axes.h"
#include "segments/pathsegment.h"

#include <cmath>
#include <functional>

PointsParamsDebugger::PointsParamsDebugger(int size, double interval) : m_interval(interval), m_size(size)
{
    // Written as a negation so that NaN is rejected along with zero and negative values; the
    // interval is a divisor in add.
    if (!(interval > 0.0))
        throw QStringLiteral("PointsParamsDebugger: _interval <= 0");
    // At least one slot is needed, since the ring index is taken modulo m_size.
    if (m_size < 1)
        m_size = 1;
    QMutexLocker lock(&m_mutex);
    m_segTypes.fill(0, m_size);
    // Line -1 marks a slot that no point has filled yet; such slots still appear in copies and
    // reports.
    m_lines.fill(-1, m_size);
    m_positions.fill(Vector6(), m_size);
    m_velocities.fill(Vector6(), m_size);
    m_accelerations.fill(Vector6(), m_size);
    m_jerks.fill(Vector6(), m_size);
    m_times.fill(0, m_size);
    m_timer.start();
}

PointsParamsDebugger::~PointsParamsDebugger() = default;

void PointsParamsDebugger::add(const AxesTrajPoint &point)
{
    QMutexLocker lock(&m_mutex);
    // The previous sample must be read before m_latest moves on. The first point is differenced
    // against zeros: at position 10 with interval 0.001 its velocity comes out as 10000, and the
    // false jump takes until the fourth point to leave the jerk.
    const Vector6 prevPos = m_positions.at(m_latest);
    const Vector6 prevVel = m_velocities.at(m_latest);
    const Vector6 prevAcc = m_accelerations.at(m_latest);
    m_latest = (m_latest + 1) % m_size;
    m_segTypes[m_latest] = point.segType;
    m_lines[m_latest] = point.line;
    Vector6 pos;
    Vector6 vel;
    Vector6 acc;
    Vector6 jerk;
    for (int i = 0; i < 6; ++i) {
        pos.at(i) = point.pos[i];
        vel.at(i) = (pos.value(i) - prevPos.value(i)) / m_interval;
        acc.at(i) = (vel.value(i) - prevVel.value(i)) / m_interval;
        jerk.at(i) = (acc.value(i) - prevAcc.value(i)) / m_interval;
    }
    m_positions[m_latest] = pos;
    m_velocities[m_latest] = vel;
    m_accelerations[m_latest] = acc;
    m_jerks[m_latest] = jerk;
    // Measured time since the previous call, stored for information only; the derivatives use the
    // fixed m_interval.
    m_times[m_latest] = m_timer.restart();
}

void PointsParamsDebugger::copy(QVector<Vector6> &positions, QVector<Vector6> &velocities,
                                QVector<Vector6> &accelerations, QVector<Vector6> &jerks, QVector<double> &times,
                                QVector<int> &lines, QVector<int> &segTypes) const
{
    QMutexLocker lock(&m_mutex);
    if (positions.size() != m_size || velocities.size() != m_size || accelerations.size() != m_size
        || jerks.size() != m_size || times.size() != m_size || lines.size() != m_size || segTypes.size() != m_size)
        throw QStringLiteral("PointsParamsDebugger::copy: Array size error");
    for (int j = 0; j < m_size; ++j) {
        // Starts at the slot after the newest, which is the oldest. With m_size 4 and m_latest 1
        // the order read is 2, 3, 0, 1.
        const int r = (m_latest + 1 + j) % m_size;
        positions[j] = m_positions.at(r);
        velocities[j] = m_velocities.at(r);
        accelerations[j] = m_accelerations.at(r);
        jerks[j] = m_jerks.at(r);
        times[j] = static_cast<double>(m_times.at(r));
        lines[j] = m_lines.at(r);
        segTypes[j] = m_segTypes.at(r);
    }
}

QString PointsParamsDebugger::toText(const Vector6 &posMinus, const Vector6 &posPlus, const Vector6 &velLimits,
                                     const Vector6 &accLimits, const Vector6 &jerkLimits) const
{
    QVector<Vector6> pos(m_size), vel(m_size), acc(m_size), jerk(m_size);
    QVector<double> times(m_size);
    QVector<int> lines(m_size), types(m_size);
    // The lock is held only during this copy, so the slow formatting does not block add.
    copy(pos, vel, acc, jerk, times, lines, types);

    QString summary;
    QString text;
    const QString nl = QStringLiteral("\r\n");
    const auto valueLine = [&](const char *label, const char *summaryLabel, int n, const Vector6 &values,
                               const std::function<bool(int, double)> &beyond) {
        QString body;
        bool marked = false;
        for (int i = 0; i < 6; ++i) {
            body += QStringLiteral(" ") + axisIndexToName(i) + QStringLiteral(": ")
                    + QString::number(values.value(i), 'g', 50);
            marked = marked || beyond(i, values.value(i));
        }
        if (marked) {
            summary += QString::fromLatin1(summaryLabel) + QString::number(n) + QStringLiteral(", ");
            text += QStringLiteral("!!!!!!!!");
        }
        text += QString::fromLatin1(label) + body + nl;
    };
    // Runs from the newest point, index m_size - 1, back to the oldest.
    for (int n = m_size - 1; n >= 0; --n) {
        text += QStringLiteral("***") + QString::number(n) + QStringLiteral(", time from prev point gen: ")
                + QString::number(times.at(n), 'g', 6) + QStringLiteral(", segType: ")
                + PathSegment::typeName(types.at(n)) + QStringLiteral(", line: ") + QString::number(lines.at(n))
                + QStringLiteral(" \r\n ");
        valueLine("Pos:", "pos:", n, pos.at(n),
                  [&](int i, double v) { return v < posMinus.value(i) - 0.0001 || v > posPlus.value(i) + 0.0001; });
        valueLine("Vel:", "vel:", n, vel.at(n),
                  [&](int i, double v) { return std::fabs(v) > velLimits.value(i) * 1.01; });
        // Differences amplify noise, so the margin is wider than for velocity: a limit of 1000 is
        // marked only above 2500.
        valueLine("Acc:", "acc:", n, acc.at(n),
                  [&](int i, double v) { return std::fabs(v) > accLimits.value(i) * 2.5; });
        valueLine("Jerk:", "jerk:", n, jerk.at(n),
                  [&](int i, double v) { return std::fabs(v) > jerkLimits.value(i) * 2.5; });
    }
    if (!summary.isEmpty())
        text.prepend(summary + QStringLiteral("\r\n\r\n"));
    return text;
}
