#pragma once

#include <QMutex>
#include <atomic>
#include <functional>

// A place in one thread's work where a test can stop that thread, to force one interleaving of
// it with another thread (the test of a race holds the thread here while the other one acts).
// The program installs nothing: passing a point with no hook costs one atomic load.
class HoldPoint
{
public:
    // hook runs in every thread that passes the point until it is replaced or cleared. Any
    // thread; it waits for a hook that runs to return, so a hook is gone once this returns.
    void set(std::function<void()> hook);
    void clear() { set({}); }

    void pass()
    {
        if (m_set.load(std::memory_order_acquire))
            runHook();
    }

private:
    void runHook();

    std::atomic<bool> m_set{false};
    QMutex m_mutex;
    std::function<void()> m_hook;
};
