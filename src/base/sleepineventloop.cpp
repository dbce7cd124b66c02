/*
 * A single-shot timer ends the nested loop holding the caller.
 */
#include "base/sleepineventloop.h"

#include <QEventLoop>
#include <QTimer>

void sleepInEventLoop(int ms)
{
    QEventLoop loop;
    // Negative waits count as zero.
    QTimer::singleShot(ms < 0 ? 0 : ms, &loop, &QEventLoop::quit);
    loop.exec();
}
