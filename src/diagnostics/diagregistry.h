#pragma once

#include "diagnostics/diagnosticslog.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

// Program-wide registry of named diagnostic counters and stopwatch timers.
//
// Every name exists in two copies: copy 1 is sampled and reset by the diagnostic manager, copy 0
// by the interactive tools, so two consumers sampling at different rates never disturb each
// other. Producers update both copies; a name comes into being on first use and lives until exit.

// A named value array; copies are snapshots with a mutex of their own.
template<typename T>
class DiagValues
{
public:
    DiagValues() = default;
    DiagValues(const DiagValues &other) { copyFrom(other); }
    DiagValues &operator=(const DiagValues &other)
    {
        if (this != &other) {
            DiagValues tmp(other);
            QMutexLocker lock(&m_mutex);
            m_names = tmp.m_names;
            m_values = tmp.m_values;
            m_count = tmp.m_count;
        }
        return *this;
    }

    void addValue(const QString &name, T value)
    {
        QMutexLocker lock(&m_mutex);
        m_names.append(name);
        m_values.append(value);
        ++m_count;
    }

    T getValue(unsigned int index) const
    {
        QMutexLocker lock(&m_mutex);
        if (index >= static_cast<unsigned int>(m_count)) {
            qCDebug(lcDiagnostics) << Q_FUNC_INFO << "index >= array.size";
            return T();
        }
        return m_values.at(static_cast<int>(index));
    }

    void setValue(unsigned int index, T value)
    {
        QMutexLocker lock(&m_mutex);
        if (index >= static_cast<unsigned int>(m_count)) {
            qCDebug(lcDiagnostics) << Q_FUNC_INFO << "index >= array.size";
            return;
        }
        m_values[static_cast<int>(index)] = value;
    }

    QString getName(unsigned int index) const
    {
        QMutexLocker lock(&m_mutex);
        if (index >= static_cast<unsigned int>(m_count)) {
            qCDebug(lcDiagnostics) << Q_FUNC_INFO << "index >= array.size";
            return QString();
        }
        return m_names.at(static_cast<int>(index));
    }

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }

    // Position of a name in this snapshot, -1 when absent.
    int indexOf(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        return m_names.indexOf(name);
    }

private:
    void copyFrom(const DiagValues &other)
    {
        QMutexLocker lock(&other.m_mutex);
        m_names = other.m_names;
        m_values = other.m_values;
        m_count = other.m_count;
    }

    QStringList m_names;
    QVector<T> m_values;
    int m_count = 0;
    mutable QMutex m_mutex;
};

// Producers: callable from any thread.
void diagSetCounter(const QString &name, unsigned int value);
void diagSetCounterMax(const QString &name, unsigned int value);
void diagSetCounterMin(const QString &name, unsigned int value);
void diagTimerMark(const QString &name);
// Milliseconds since the last mark or lap of the name; returns copy 0's largest lap so far
// (0 on the name's first use).
double diagTimerLap(const QString &name);

// One producer's minimum or maximum counter for a value it reports very often (once per
// trajectory point): it remembers the extreme it has reported since the last reset of either
// copy and passes on only a value beyond it, which is all the registry would take. The
// registry's values are the same as with a diagSetCounterMin/Max call for every value. One
// object belongs to one thread.
class DiagExtremeCounter
{
public:
    DiagExtremeCounter(const QString &name, bool minimum) : m_name(name), m_minimum(minimum) { }
    void report(unsigned int value);

private:
    QString m_name;
    bool m_minimum;
    unsigned int m_extreme = 0;
    unsigned long long m_generation = ~0ull;
};

// Consumers: copy is 0 (interactive tools) or 1 (diagnostic manager).
DiagValues<unsigned int> diagCountersSnapshot(int copy);
DiagValues<double> diagTimersSnapshot(int copy);
void diagCountersReset(int copy);
void diagTimersReset(int copy);
