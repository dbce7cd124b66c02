#pragma once

// How far raiseCurrentThreadPriority raised the calling thread.
enum class ThreadPriorityRaise {
    None,     // the system allowed nothing: the thread keeps the ordinary priority
    Nice,     // a nice value below the ordinary one (counts against this program's own threads)
    RealTime, // a low real-time round-robin priority, above every ordinary thread of the desktop
};

// Raises the calling thread above the desktop's ordinary work, for a thread that must answer
// within a few milliseconds whatever else runs (the controller link's cycle, the built-in
// simulator's server), as far as the system allows it. On Linux that is a low real-time
// round-robin priority when the process may take one (an RLIMIT_RTPRIO above 0, or the
// privilege to set any), otherwise the lowest nice value RLIMIT_NICE allows, down to
// kRaisedNice; QThread's TimeCriticalPriority elsewhere. Ordinary priorities on Linux weigh a
// thread only against the threads of its own scheduling group (one per desktop session), so
// against other programs only the real-time priority helps. Never lowers the thread.
ThreadPriorityRaise raiseCurrentThreadPriority();

// The real-time priority taken (1 is the lowest; desktop audio servers use about 20).
constexpr int kRaisedRealTimePriority = 5;
// The nice value taken when no real-time priority is allowed.
constexpr int kRaisedNice = -10;

const char *threadPriorityRaiseName(ThreadPriorityRaise raise);
