/*
 * Keeps the named counters and timers in two tables each, one per copy, and applies every producer
 * call to both. A name's position, given on first use, indexes all arrays of its table; entries
 * are only appended, so a position stays valid. Each table has its own lock, and no two table
 * locks are held at once. Consumers take a snapshot and then reset their copy, which starts a new
 * period for largest and smallest values.
 */
#include "diagnostics/diagregistry.h"

#include "base/priorityinheritancemutex.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The link's cycle, the points maker and the planner write here in every cycle, as do ordinary
// and lowered threads (a planner test's feeder): the tables' lock raises its holder to the
// priority of a real-time thread waiting for it.
struct DiagCounterTable
{
    PriorityInheritanceMutex tableMutex;
    QHash<QString, int> index;
    DiagValues<unsigned int> values;
    std::vector<bool> isMin;
    // True from registration or reset until the next value arrives; a minimum then takes that
    // value whatever its size.
    std::vector<bool> resetPending;

    // Position of the name, registering it first when new.
    int registerName(const QString &name, bool minCall)
    {
        auto it = index.constFind(name);
        if (it != index.constEnd())
            return it.value();
        const int pos = values.count();
        index.insert(name, pos);
        values.addValue(name, 1u); // a new counter starts at 1
        // The first call for a name decides this for good; it makes a reset leave the value
        // standing instead of setting it to 0.
        isMin.push_back(minCall);
        resetPending.push_back(true);
        return pos;
    }
};

struct DiagTimerTable
{
    QHash<QString, int> index;
    PriorityInheritanceMutex tableMutex;
    DiagValues<double> values;
    std::vector<std::unique_ptr<QElapsedTimer>> stopwatches;
    std::vector<qint64> marks;
    std::vector<double> lastLap;

    // Position of the name; registers (and so marks) it when new and reports that.
    int registerName(const QString &name, bool *isNew)
    {
        auto it = index.constFind(name);
        if (it != index.constEnd()) {
            *isNew = false;
            return it.value();
        }
        const int pos = values.count();
        index.insert(name, pos);
        values.addValue(name, 0.0);
        auto watch = std::make_unique<QElapsedTimer>();
        watch->start();
        // Marks are readings of the name's own stopwatch, so they can be compared only within one
        // name.
        marks.push_back(watch->nsecsElapsed());
        stopwatches.push_back(std::move(watch));
        lastLap.push_back(0.0);
        *isNew = true;
        return pos;
    }
};

// Built during static initialisation of this unit; the accessors make first use from other
// units' static initialisers safe too. Never destroyed: threads that are not joined at exit
// (the script link's, a never-stopped engine's) may still count while statics are torn down.
DiagCounterTable *counterTables()
{
    static auto *tables = new DiagCounterTable[2];
    return tables;
}

DiagTimerTable *timerTables()
{
    static auto *tables = new DiagTimerTable[2];
    return tables;
}

[[maybe_unused]] const bool kTablesBuilt = (counterTables(), timerTables(), true);

enum class CounterOp { Set, Max, Min };

// Counts the counter resets of either copy; a DiagExtremeCounter reports again after each.
std::atomic<unsigned long long> g_counterResets{0};

// The copy is used as an index unchecked; callers pass the constants 0 and 1.
void counterOp(int copy, const QString &name, unsigned int value, CounterOp op)
{
    DiagCounterTable &t = counterTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    const int i = t.registerName(name, op == CounterOp::Min);
    const unsigned int current = t.values.getValue(static_cast<unsigned int>(i));
    switch (op) {
    case CounterOp::Set:
        t.values.setValue(static_cast<unsigned int>(i), value);
        break;
    case CounterOp::Max:
        if (current < value)
            t.values.setValue(static_cast<unsigned int>(i), value);
        break;
    // Traced for a new name: 7 replaces the initial 1 because a reset is pending, 9 is then
    // ignored, and 4 is stored. After a reset the 4 stays readable, but a following 9 replaces it.
    case CounterOp::Min:
        if (t.resetPending[static_cast<size_t>(i)] || current > value)
            t.values.setValue(static_cast<unsigned int>(i), value);
        break;
    }
    t.resetPending[static_cast<size_t>(i)] = false;
}

void timerMark(int copy, const QString &name)
{
    DiagTimerTable &t = timerTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    bool isNew = false;
    const int i = t.registerName(name, &isNew);
    if (!isNew)
        t.marks[static_cast<size_t>(i)] = t.stopwatches[static_cast<size_t>(i)]->nsecsElapsed();
}

double timerLap(int copy, const QString &name)
{
    DiagTimerTable &t = timerTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    bool isNew = false;
    const int i = t.registerName(name, &isNew);
    if (isNew)
        return 0.0;
    const auto k = static_cast<size_t>(i);
    const qint64 now = t.stopwatches[k]->nsecsElapsed();
    const double lap = static_cast<double>(now - t.marks[k]) / 1000000.0;
    double result = t.values.getValue(static_cast<unsigned int>(i));
    if (lap > result) {
        t.values.setValue(static_cast<unsigned int>(i), lap);
        result = lap;
    }
    t.marks[k] = now;
    // Kept apart from the largest lap, since diagTimersReset() falls back to it.
    t.lastLap[k] = lap;
    return result;
}

bool validCopy(int copy)
{
    return copy == 0 || copy == 1;
}

} // namespace

void diagSetCounter(const QString &name, unsigned int value)
{
    counterOp(0, name, value, CounterOp::Set);
    counterOp(1, name, value, CounterOp::Set);
}

void diagSetCounterMax(const QString &name, unsigned int value)
{
    counterOp(0, name, value, CounterOp::Max);
    counterOp(1, name, value, CounterOp::Max);
}

void diagSetCounterMin(const QString &name, unsigned int value)
{
    counterOp(0, name, value, CounterOp::Min);
    counterOp(1, name, value, CounterOp::Min);
}

void DiagExtremeCounter::report(unsigned int value)
{
    // Read before the registry call: a reset that comes in between leaves the older number in
    // m_generation, so the next report passes again. Read afterwards, that reset would go
    // unnoticed.
    const unsigned long long generation = g_counterResets.load();
    // For a maximum, the reports 5, 3, 8 pass on 5 and 8 only; after a reset even a 3 goes
    // through.
    if (generation == m_generation && (m_minimum ? value >= m_extreme : value <= m_extreme))
        return;
    if (m_minimum)
        diagSetCounterMin(m_name, value);
    else
        diagSetCounterMax(m_name, value);
    if (generation != m_generation) {
        m_generation = generation;
        m_extreme = value;
    } else {
        m_extreme = m_minimum ? std::min(m_extreme, value) : std::max(m_extreme, value);
    }
}

void diagTimerMark(const QString &name)
{
    timerMark(0, name);
    timerMark(1, name);
}

double diagTimerLap(const QString &name)
{
    // Copy 0 goes last because its result is the one returned. Each copy reads its own stopwatch,
    // so the two laps can differ slightly.
    timerLap(1, name);
    return timerLap(0, name);
}

DiagValues<unsigned int> diagCountersSnapshot(int copy)
{
    if (!validCopy(copy))
        return DiagValues<unsigned int>();
    DiagCounterTable &t = counterTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    // The copy is made before the lock is released, so names and values in it belong together.
    return t.values;
}

DiagValues<double> diagTimersSnapshot(int copy)
{
    if (!validCopy(copy))
        return DiagValues<double>();
    DiagTimerTable &t = timerTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    return t.values;
}

void diagCountersReset(int copy)
{
    if (!validCopy(copy))
        return;
    DiagCounterTable &t = counterTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    // Raised while the table is locked: a producer that already sees the new number has to wait
    // for this lock, so its value lands after this reset.
    g_counterResets.fetch_add(1);
    for (int i = 0; i < t.values.count(); ++i) {
        const auto k = static_cast<size_t>(i);
        if (!t.isMin[k])
            t.values.setValue(static_cast<unsigned int>(i), 0u);
        t.resetPending[k] = true;
    }
}

void diagTimersReset(int copy)
{
    if (!validCopy(copy))
        return;
    DiagTimerTable &t = timerTables()[copy];
    const std::lock_guard<PriorityInheritanceMutex> lock(t.tableMutex);
    for (int i = 0; i < t.values.count(); ++i)
        t.values.setValue(static_cast<unsigned int>(i), t.lastLap[static_cast<size_t>(i)]);
}
