#pragma once

#include <functional>

class QObject;

// Runs f in target's thread and waits at most waitMs for it; false when it has not run by then
// (it still runs later, unless target is deleted first) or when target's thread does not run.
// In target's own thread f runs at once.
bool runInObjectThread(QObject *target, const std::function<void()> &f, int waitMs);
