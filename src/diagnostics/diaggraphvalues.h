#pragma once

#include "diagnostics/diagregistry.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A short history of every timer and counter of one registry copy: one line per name, each a
// ring of 400 samples, and the dump file in which such a history is written and read back. Its
// owner samples from one thread; the class has no lock.
class DiagGraphValues
{
public:
    static constexpr int Columns = 400;
    // The dump file's name prefix in the profile's dbg folder.
    static const char *const FilePrefix;

    explicit DiagGraphValues(int interval);

    // The owner's update step adds a line for every registry entry not yet known, writes every
    // line's current value into the column `index`, then moves to the next column.
    void updateTimerNames(const DiagValues<double> &timers);
    void updateCounterNames(const DiagValues<unsigned int> &counters);
    void sample(const DiagValues<double> &timers, const DiagValues<unsigned int> &counters);
    void advance();
    // Removes every line; the interval stays.
    void clear();

    QString getName(unsigned int nr) const;
    int indexOf(const QString &name) const;
    int lineCount() const { return m_timers + m_counters; }
    bool isTimer(int line) const { return m_isTimer.value(line); }
    int ind(int line) const { return m_ind.value(line, -1); }

    int index() const { return m_index; }
    int maxIndex() const { return m_maxIndex; }
    int timers() const { return m_timers; }
    int counters() const { return m_counters; }
    const QVector<QVector<double>> &values() const { return m_values; }
    int getInterval() const { return m_interval; }
    void setInterval(int interval) { m_interval = interval; }

    // Writes the dump (oldest sample first) to `path` (its name carries the time to the second);
    // returns the path written, empty when the file could not be written. When `path` exists
    // already (a second dump within the same second), a suffix "_2", "_3", ... keeps the first.
    QString save(const QString &path, const QString &comment) const;
    // The same dump into a file of the caller's choice; false when it could not be written.
    bool saveTo(const QString &filePath, const QString &comment) const;
    // Replaces the lines by those of a dump file. True means failure: the object is then left
    // cleared, never half-loaded. A file whose maxIndex is above 400, or whose index is not
    // within 0..maxIndex-1, is refused.
    bool load(const QString &fileName);

private:
    int m_maxIndex = Columns;
    int m_index = 0;
    int m_interval = 0;
    int m_timers = 0;
    int m_counters = 0;
    QVector<bool> m_isTimer;
    QVector<int> m_ind;
    QStringList m_names;
    QVector<QVector<double>> m_values;
};
