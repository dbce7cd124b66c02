#pragma once

#include "base/holdpoint.h"

#include <QMutex>
#include <QWaitCondition>
#include <functional>

namespace testutil {

// Holds a thread at a HoldPoint until the test releases it, so that a race's test runs another
// thread's work exactly inside the window it is about. The first pass for which `when` is true
// (any pass without it; it runs in the passing thread) is held; every other pass goes through.
// A held thread waits at most kMaxHoldMs, so a failing test cannot hang its program. The point
// is cleared when the gate goes, after the release.
class HoldGate
{
public:
    static constexpr int kMaxHoldMs = 120000;

    explicit HoldGate(HoldPoint &point, std::function<bool()> when = {});
    ~HoldGate();
    HoldGate(const HoldGate &) = delete;
    HoldGate &operator=(const HoldGate &) = delete;

    // A thread is held now.
    bool isHeld() const;
    // A thread has been held (it may have been released since).
    bool wasHeld() const;
    // Processes the test thread's events until a thread is held, at most timeoutMs.
    bool waitHeld(int timeoutMs);
    // Lets the held thread (and any later pass) go on.
    void release();

private:
    void onPass();

    HoldPoint &m_point;
    std::function<bool()> m_when;
    mutable QMutex m_mutex;
    QWaitCondition m_releasedCondition;
    bool m_used = false;
    bool m_held = false;
    bool m_released = false;
};

} // namespace testutil
