#include "base/objectthread.h"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <memory>

bool runInObjectThread(QObject *target, const std::function<void()> &f, int waitMs)
{
    QThread *thread = target->thread();
    if (thread == QThread::currentThread()) {
        f();
        return true;
    }
    if (!thread || !thread->isRunning())
        return false;
    // Shared with the call: a call that runs after the wait expired still finds its semaphore.
    auto done = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
            target,
            [f, done] {
                f();
                done->release();
            },
            Qt::QueuedConnection);
    return done->tryAcquire(1, waitMs);
}
