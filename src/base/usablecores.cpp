#include "base/usablecores.h"

#include <QThread>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sched.h>
#endif

int usableCoreCount()
{
#ifdef Q_OS_LINUX
    // A set for more cores than cpu_set_t holds where the kernel knows of more (EINVAL): tried
    // with a larger set each time.
    for (int cores = CPU_SETSIZE; cores <= (1 << 16); cores *= 2) {
        cpu_set_t *set = CPU_ALLOC(size_t(cores));
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(size_t(cores));
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return std::max(1, count);
        if (errno != EINVAL)
            break;
    }
#endif
    return std::max(1, QThread::idealThreadCount());
}
