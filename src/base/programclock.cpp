/*
 * Keeps one elapsed timer for the whole process, with a mutex so that a restart and a reading from
 * different threads cannot overlap.
 */
#include "base/programclock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace {
struct ProgramClock
{
    QMutex mutex;
    QElapsedTimer timer;
    // Started on construction, since elapsed() on a timer never started is undefined.
    ProgramClock() { timer.start(); }
};

ProgramClock &programClock()
{
    static ProgramClock clock;
    return clock;
}
} // namespace

void programTimerStart()
{
    ProgramClock &c = programClock();
    QMutexLocker lock(&c.mutex);
    c.timer.start();
}

qint64 programTimerElapsed()
{
    ProgramClock &c = programClock();
    QMutexLocker lock(&c.mutex);
    return c.timer.elapsed();
}
