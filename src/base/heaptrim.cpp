#include "base/heaptrim.h"

#include "base/sanitizerbuild.h"
#include "base/threadpriority.h"

#include <QCoreApplication>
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
    trimHoldPoint().pass();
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
    // The trim takes every arena's lock in turn, the motion threads' too, so it runs at the
    // ordinary priority, on the global pool. A lowered thread (a program's release) would start a
    // pool thread lowered like itself, which would hold those locks while any ordinary thread
    // runs: it hands the start to the application's thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && currentThreadPriorityLowered()) {
        QMetaObject::invokeMethod(
                app, [] { QThreadPool::globalInstance()->start(&trimWhenQuiet); }, Qt::QueuedConnection);
        return;
    }
    QThreadPool::globalInstance()->start(&trimWhenQuiet);
#endif
}

HoldPoint &trimHoldPoint()
{
    static HoldPoint point;
    return point;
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
