#include "base/heaptrim.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heaptrim {

namespace {

constexpr qint64 kQuietMs = 1000;

std::atomic<bool> g_pending{false};
std::atomic<qint64> g_lastRequest{0};
std::atomic<int> g_trims{0};

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

void trimWhenQuiet()
{
    for (;;) {
        const qint64 wait = g_lastRequest.load() + kQuietMs - nowMs();
        if (wait <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(wait));
    }
    // Cleared before the trim: a release that comes during it asks for the next one.
    g_pending.store(false);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    g_trims.fetch_add(1);
}

} // namespace

void request()
{
    g_lastRequest.store(nowMs());
    if (g_pending.exchange(true))
        return;
    QThreadPool::globalInstance()->start(&trimWhenQuiet);
}

int trimsDone()
{
    return g_trims.load();
}

void mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

} // namespace heaptrim
