#pragma once

#include <QtGlobal>

// Schedules the link cycle on a fixed grid of start times one period apart, in nanoseconds of a
// monotonic clock. The single-shot timer that starts a cycle counts whole milliseconds and fires
// a little late; pacing each start from the previous scheduled start (not from the moment the
// timer happened to fire) keeps the mean start-to-start period at the period instead of letting
// every rounding and every wake-up latency add up.
//
// A start close to its scheduled moment keeps the grid; a start far from it (the first cycle, a
// cycle resumed after a pause, one delayed by more than half a period) begins a new grid there,
// so a late cycle is never followed by a burst of catch-up cycles.
class CyclePacer
{
public:
    static constexpr qint64 NsPerMs = 1000000;

    explicit CyclePacer(qint64 periodNs = 16 * NsPerMs) : m_periodNs(periodNs) { }

    // A cycle begins at nowNs.
    void cycleStarted(qint64 nowNs);
    // The timer interval, in whole milliseconds, that starts the next cycle one period after
    // this cycle's scheduled start; 0 when that moment has already passed.
    int nextIntervalMs(qint64 nowNs);

    qint64 periodNs() const { return m_periodNs; }
    // The scheduled start of the running cycle.
    qint64 cycleStartNs() const { return m_startNs; }

private:
    qint64 m_periodNs;
    qint64 m_startNs = 0;
    qint64 m_deadlineNs = 0;
    bool m_haveDeadline = false;
};
