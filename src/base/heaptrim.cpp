#include "base/heaptrim.h"

#include "base/sanitizerbuild.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <atomic>

// The sanitizers' own allocator stands in for the GNU heap: nothing to tune or trim there.
#if defined(__GLIBC__) && !defined(KESTRIN_SANITIZER_BUILD)
#define KESTRIN_GNU_HEAP 1
#include <malloc.h>
#endif

namespace heaptrim {

namespace {

std::atomic<int> g_trims{0};

#ifdef KESTRIN_GNU_HEAP
constexpr qint64 kQuietMs = 1000;

std::atomic<bool> g_pending{false};
std::atomic<qint64> g_lastRequest{0};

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
    malloc_trim(0);
    g_trims.fetch_add(1);
}
#endif

} // namespace

void request()
{
#ifdef KESTRIN_GNU_HEAP
    g_lastRequest.store(nowMs());
    if (g_pending.exchange(true))
        return;
    QThreadPool::globalInstance()->start(&trimWhenQuiet);
#endif
}

int trimsDone()
{
    return g_trims.load();
}

void mapLargeBlocksApart()
{
#ifdef KESTRIN_GNU_HEAP
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

} // namespace heaptrim
