#pragma once

#include <QtGlobal>

// The program-wide monotonic clock in milliseconds. It runs from its first use; the main window
// restarts it once at start-up. Read from any thread.
void programTimerStart();
qint64 programTimerElapsed();
