#pragma once

#include <QMutex>

#include <atomic>

// The guard of a program's segment list, owned with the list (so it outlives a tester deleted
// while a writer holds it): the lock a test holds while it reads the list, and the count of the
// writers about to rewrite it. A writer counts itself in before it looks at the tester's state and
// waits for the lock, and out once it has let the lock go; a test ends before its next step while
// a writer is counted in, also one that began after the writer looked, so a writer never waits for
// a whole test.
struct ProgramListGuard
{
    QMutex lock;
    std::atomic<int> writers{0};
};
