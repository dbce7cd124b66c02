#pragma once

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>
#include <type_traits>
#include <utility>

// How far raiseCurrentThreadPriority raised the calling thread.
enum class ThreadPriorityRaise {
    None,     // the system allowed nothing: the thread keeps the ordinary priority
    Nice,     // a nice value below the ordinary one (counts against this program's own threads)
    RealTime, // a low real-time round-robin priority, above every ordinary thread of the desktop
};

// The real-time priority taken (1 is the lowest; desktop audio servers use about 20).
constexpr int kRaisedRealTimePriority = 5;
// The real-time priority of the threads that make the point stream the link sends (the run's
// planner, its segment feeder, the points maker): one below the link's and the simulator's, which
// must answer within milliseconds, so that a producer's computing never holds them; above every
// ordinary thread, so that the controller's buffer is filled beside other busy programs. They
// compute only as fast as the controller takes points (a bounded queue that they wait on when it
// is full), so what they take from the rest of the desktop is what the motion needs.
constexpr int kPointStreamRealTimePriority = kRaisedRealTimePriority - 1;

// Raises the calling thread above the desktop's ordinary work, for a thread that must answer
// within a few milliseconds whatever else runs (the controller link's cycle, the built-in
// simulator's server, and at kPointStreamRealTimePriority the point stream's producers), as far
// as the system allows it. On Linux that is a low real-time round-robin priority when the process
// may take one (an RLIMIT_RTPRIO above 0, or the privilege to set any; the limit's own value
// where it is below the priority asked for), otherwise the lowest nice value RLIMIT_NICE allows,
// down to kRaisedNice; QThread's TimeCriticalPriority elsewhere. Ordinary priorities on Linux
// weigh a thread only against the threads of its own scheduling group (one per desktop session),
// so against other programs only the real-time priority helps. Never lowers the thread. A thread
// that a raised thread starts with QThread's inherited priority (a pool's thread) inherits the
// real-time class: lowered work started there drops it (lowerCurrentThreadPriority), and no
// raised thread starts work on the global pool.
ThreadPriorityRaise raiseCurrentThreadPriority(int realTimePriority = kRaisedRealTimePriority);
// The nice value taken when no real-time priority is allowed.
constexpr int kRaisedNice = -10;

const char *threadPriorityRaiseName(ThreadPriorityRaise raise);

// How far lowerCurrentThreadPriority lowered the calling thread.
enum class ThreadPriorityLower {
    None,   // the system allowed nothing: the thread keeps its priority
    Nice,   // the nice value kLoweredNice (Linux)
    Lowest, // QThread::LowestPriority (elsewhere)
};

// Lowers the calling thread below this program's ordinary threads, for work the operator may wait
// for while the window, the engine and the motion go on with theirs: a program's load and release,
// its path's build, the program-time estimate. On Linux that is nice kLoweredNice (each thread has
// its own nice value), a modest step: beside the window's thread a lowered thread weighs a third
// as much (335 against 1024), so on two cores the window still answers a click (the E-stop's) in
// time through a load of a million lines, while beside other busy programs of the desktop session
// (whose threads weigh against this program's within their scheduling group) the work still gets
// a third of an ordinary thread's share. At nice 19 it got 1.5 %: a load took sixty times as long
// as alone, a Start waited a minute for its rebuild, the planner test did not stop in the time a
// load waited for it, and a lowered thread that the busy programs kept off the processor for a
// tenth of a second while it held a lock the motion's threads take (the heap's own) let the
// controller's buffer run empty. The idle class (SCHED_IDLE) would be worse still. A wait for such
// work waits for its end (or stops it and waits), never gives up after a fixed time: on a busy
// computer it ends late, not never. QThread::LowestPriority
// elsewhere. Without the privilege a thread is never raised again, and every thread it starts
// inherits its priority: so only threads that do such work for their whole life call it (a thread
// of their own, the pools a lowered thread makes, backgroundThreadPool()), never a thread of the
// global pool, and work such a thread hands on that must run at the ordinary priority goes to a
// thread that has it (heaptrim::request does so). Nor may an ordinary thread run such work inline:
// runLowered's future is waited for, never run by its waiter. A thread of the real-time class
// (one a raised thread started) takes the ordinary class first.
ThreadPriorityLower lowerCurrentThreadPriority();

// The nice value of a lowered thread.
constexpr int kLoweredNice = 5;

// True when the calling thread runs lowered: lowerCurrentThreadPriority lowered it, or the thread
// that started it (on Linux: its nice value is above the main thread's).
bool currentThreadPriorityLowered();

const char *threadPriorityLowerName(ThreadPriorityLower lower);

// The pool of lowered work. Its tasks lower their thread as they begin (runLowered), so its threads
// run lowered for their whole life while the global pool's keep the ordinary priority for the
// work that must not wait (the engine's, the run's, the scripts'). Up to 256 threads, as the global
// pool has; waited for, like the global pool, as the application object goes.
QThreadPool *backgroundThreadPool();

// Runs f on backgroundThreadPool(), its thread lowered first. The future gives f's result, or the
// exception it threw, as QtConcurrent::run's does. Unlike a wait on QtConcurrent::run's future,
// which runs a task no thread has taken yet in the waiting thread, a wait on this one only waits:
// the task would lower the waiter for good (the window's thread as a view goes, the engine's
// thread as it waits for a rebuild).
template<typename F>
auto runLowered(F f) -> QFuture<decltype(f())>
{
    using Result = decltype(f());
    QFutureInterface<Result> promise;
    promise.reportStarted();
    QFuture<Result> future = promise.future();
    backgroundThreadPool()->start([promise, f = std::move(f)]() mutable {
        lowerCurrentThreadPriority();
        try {
            if constexpr (std::is_void_v<Result>)
                f();
            else
                promise.reportResult(f());
        } catch (QException &e) {
            promise.reportException(e);
        } catch (...) {
            promise.reportException(QUnhandledException());
        }
        promise.reportFinished();
    });
    return future;
}
