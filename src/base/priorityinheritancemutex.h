#pragma once

// A recursive mutex whose holder is raised, while a thread of higher priority waits for it, to
// that thread's priority (priority inheritance; Linux, through the threads library), for state
// that the real-time threads of the controller link and the point stream share with ordinary and
// lowered threads. With a plain mutex a lowered holder that other programs keep off the processor
// holds a real-time waiter for as long as it waits for a core: the link's cycle stood still for a
// tenth of a second, and the controller's buffer ran empty, while the planner test's feeder held
// the diagnostic registry's lock. Elsewhere a plain recursive mutex. Lockable: use it with
// std::lock_guard or std::unique_lock.
class PriorityInheritanceMutex
{
public:
    PriorityInheritanceMutex();
    ~PriorityInheritanceMutex();
    PriorityInheritanceMutex(const PriorityInheritanceMutex &) = delete;
    PriorityInheritanceMutex &operator=(const PriorityInheritanceMutex &) = delete;

    void lock();
    void unlock();
    bool try_lock();

    // True when the holder is raised to its waiters' priority (the system supports it).
    bool inheritsPriority() const { return m_inherits; }

private:
    struct Impl;
    Impl *m_impl;
    bool m_inherits = false;
};
