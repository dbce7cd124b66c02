#include "base/threadpriority.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

ThreadPriorityRaise raiseCurrentThreadPriority(int realTimePriority)
{
#ifdef Q_OS_LINUX
    // Already real-time (a thread started by one that was): nothing to raise.
    int policy = SCHED_OTHER;
    sched_param current{};
    if (pthread_getschedparam(pthread_self(), &policy, &current) == 0 && (policy == SCHED_RR || policy == SCHED_FIFO))
        return ThreadPriorityRaise::RealTime;
    sched_param rt{};
    rt.sched_priority = realTimePriority;
    // Refused without the privilege and with RLIMIT_RTPRIO below the priority: nothing changes.
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &rt) == 0)
        return ThreadPriorityRaise::RealTime;
    rlimit rtLimit{};
    if (getrlimit(RLIMIT_RTPRIO, &rtLimit) == 0 && rtLimit.rlim_cur > 0
        && rtLimit.rlim_cur < static_cast<rlim_t>(realTimePriority)) {
        rt.sched_priority = static_cast<int>(rtLimit.rlim_cur);
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &rt) == 0)
            return ThreadPriorityRaise::RealTime;
    }
    // The nice value belongs to the thread on Linux (setpriority with the thread's id).
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno != 0)
        return ThreadPriorityRaise::None;
    // With the privilege any value may be set; without it RLIMIT_NICE r allows down to 20 - r.
    if (kRaisedNice < nice && setpriority(PRIO_PROCESS, tid, kRaisedNice) == 0)
        return ThreadPriorityRaise::Nice;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return ThreadPriorityRaise::None;
    const int floor = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
    if (floor < nice && setpriority(PRIO_PROCESS, tid, std::max(floor, kRaisedNice)) == 0)
        return ThreadPriorityRaise::Nice;
    return ThreadPriorityRaise::None;
#else
    QThread *thread = QThread::currentThread();
    if (!thread)
        return ThreadPriorityRaise::None;
    thread->setPriority(QThread::TimeCriticalPriority);
    return thread->priority() == QThread::TimeCriticalPriority ? ThreadPriorityRaise::RealTime
                                                               : ThreadPriorityRaise::None;
#endif
}

namespace {

// Set by lowerCurrentThreadPriority in its thread; a thread started by a lowered one tells it from
// its nice value.
thread_local bool t_lowered = false;

constexpr int kBackgroundThreads = 256;

void waitForBackgroundWork()
{
    backgroundThreadPool()->waitForDone();
}

} // namespace

ThreadPriorityLower lowerCurrentThreadPriority()
{
#ifdef Q_OS_LINUX
    // A thread started by a raised one (a pool's thread made for the work a point stream's
    // producer hands on) would keep the real-time class, which a nice value does not touch: the
    // ordinary class first, which every thread may take.
    int policy = SCHED_OTHER;
    sched_param current{};
    if (pthread_getschedparam(pthread_self(), &policy, &current) == 0 && (policy == SCHED_RR || policy == SCHED_FIFO)) {
        sched_param ordinary{};
        ordinary.sched_priority = 0;
        if (pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary) != 0)
            return ThreadPriorityLower::None;
    }
    // A higher nice value is allowed to every thread.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, kLoweredNice) != 0)
        return ThreadPriorityLower::None;
    t_lowered = true;
    return ThreadPriorityLower::Nice;
#else
    QThread *thread = QThread::currentThread();
    if (!thread)
        return ThreadPriorityLower::None;
    thread->setPriority(QThread::LowestPriority);
    if (thread->priority() != QThread::LowestPriority)
        return ThreadPriorityLower::None;
    t_lowered = true;
    return ThreadPriorityLower::Lowest;
#endif
}

bool currentThreadPriorityLowered()
{
    if (t_lowered)
        return true;
#ifdef Q_OS_LINUX
    // Inherited from the thread that started this one: above the main thread's (the process's
    // id is the main thread's), which keeps what the program was started with.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    if (errno != 0)
        return false;
    const int main = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return errno == 0 && own > main;
#else
    return false;
#endif
}

const char *threadPriorityLowerName(ThreadPriorityLower lower)
{
    switch (lower) {
    case ThreadPriorityLower::None:
        return "none";
    case ThreadPriorityLower::Nice:
        return "nice";
    case ThreadPriorityLower::Lowest:
        return "lowest";
    }
    return "none";
}

QThreadPool *backgroundThreadPool()
{
    // Made once, by whichever thread asks first, and never deleted: the application object's end
    // waits for its work and ends its threads, as it does the global pool's.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("backgroundThreadPool"));
        made->setMaxThreadCount(kBackgroundThreads);
        qAddPostRoutine(waitForBackgroundWork);
        return made;
    }();
    return pool;
}

const char *threadPriorityRaiseName(ThreadPriorityRaise raise)
{
    switch (raise) {
    case ThreadPriorityRaise::None:
        return "none";
    case ThreadPriorityRaise::Nice:
        return "nice";
    case ThreadPriorityRaise::RealTime:
        return "real-time";
    }
    return "none";
}
