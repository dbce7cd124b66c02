// ThreadSanitizer annotations of Qt's locks, linked only into the test programs of a TSan build.
//
// Qt's locks are compiled into libQt5Core, which TSan does not instrument: QMutex and QSemaphore
// wait on futexes that TSan never sees, so every access guarded by a QMutexLocker would be
// reported as a race. The link options of this library (CMakeLists.txt beside it) redirect the
// program's own calls of the lock entry points to the wrappers below (ld --wrap), which call
// Qt's function and tell TSan what it did. Locks taken inside Qt itself stay invisible; the
// reports those cause are the ones sanitizers/tsan.supp names.
#include <QDeadlineTimer>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QWaitCondition>
#include <sanitizer/tsan_interface.h>

// The wrapped functions, by their linker names (this pointer first, as the C++ ABI passes it).
extern "C" {
void __real__ZN6QMutex4lockEv(QMutex *mutex);
void __real__ZN6QMutex6unlockEv(QMutex *mutex);
bool __real__ZN6QMutex7tryLockEi(QMutex *mutex, int timeout);
void __real__ZN6QMutexD1Ev(QMutex *mutex);
void __real__ZN6QMutexD2Ev(QMutex *mutex);
void __real__ZN15QRecursiveMutexD1Ev(QRecursiveMutex *mutex);
void __real__ZN15QRecursiveMutexD2Ev(QRecursiveMutex *mutex);
bool __real__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *condition, QMutex *mutex, unsigned long time);
bool __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition *condition, QMutex *mutex,
                                                              QDeadlineTimer deadline);
void __real__ZN10QSemaphore7acquireEi(QSemaphore *semaphore, int n);
void __real__ZN10QSemaphore7releaseEi(QSemaphore *semaphore, int n);
bool __real__ZN10QSemaphore10tryAcquireEi(QSemaphore *semaphore, int n);
bool __real__ZN10QSemaphore10tryAcquireEii(QSemaphore *semaphore, int n, int timeout);
}

namespace {

// QMutex and QRecursiveMutex share the entry points; TSan accepts a second lock by the owning
// thread, so one annotation serves both.
void lockAnnotated(QMutex *mutex)
{
    __tsan_mutex_pre_lock(mutex, 0);
    __real__ZN6QMutex4lockEv(mutex);
    __tsan_mutex_post_lock(mutex, 0, 0);
}

void unlockAnnotated(QMutex *mutex)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __real__ZN6QMutex6unlockEv(mutex);
    __tsan_mutex_post_unlock(mutex, 0);
}

} // namespace

extern "C" {

void __wrap__ZN6QMutex4lockEv(QMutex *mutex)
{
    lockAnnotated(mutex);
}

void __wrap__ZN6QMutex6unlockEv(QMutex *mutex)
{
    unlockAnnotated(mutex);
}

bool __wrap__ZN6QMutex7tryLockEi(QMutex *mutex, int timeout)
{
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const bool locked = __real__ZN6QMutex7tryLockEi(mutex, timeout);
    __tsan_mutex_post_lock(mutex, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock_failed, 0);
    return locked;
}

// A destroyed mutex is forgotten, so a new one at the same address starts clean.
void __wrap__ZN6QMutexD1Ev(QMutex *mutex)
{
    __tsan_mutex_destroy(mutex, 0);
    __real__ZN6QMutexD1Ev(mutex);
}

void __wrap__ZN6QMutexD2Ev(QMutex *mutex)
{
    __tsan_mutex_destroy(mutex, 0);
    __real__ZN6QMutexD2Ev(mutex);
}

void __wrap__ZN15QRecursiveMutexD1Ev(QRecursiveMutex *mutex)
{
    __tsan_mutex_destroy(mutex, 0);
    __real__ZN15QRecursiveMutexD1Ev(mutex);
}

void __wrap__ZN15QRecursiveMutexD2Ev(QRecursiveMutex *mutex)
{
    __tsan_mutex_destroy(mutex, 0);
    __real__ZN15QRecursiveMutexD2Ev(mutex);
}

// A wait releases the mutex and takes it again before it returns.
bool __wrap__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *condition, QMutex *mutex, unsigned long time)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutexm(condition, mutex, time);
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    return woken;
}

bool __wrap__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition *condition, QMutex *mutex,
                                                              QDeadlineTimer deadline)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(condition, mutex, deadline);
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    return woken;
}

// A release happens before every acquire that takes what it released.
void __wrap__ZN10QSemaphore7releaseEi(QSemaphore *semaphore, int n)
{
    __tsan_release(semaphore);
    __real__ZN10QSemaphore7releaseEi(semaphore, n);
}

void __wrap__ZN10QSemaphore7acquireEi(QSemaphore *semaphore, int n)
{
    __real__ZN10QSemaphore7acquireEi(semaphore, n);
    __tsan_acquire(semaphore);
}

bool __wrap__ZN10QSemaphore10tryAcquireEi(QSemaphore *semaphore, int n)
{
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEi(semaphore, n);
    if (acquired)
        __tsan_acquire(semaphore);
    return acquired;
}

bool __wrap__ZN10QSemaphore10tryAcquireEii(QSemaphore *semaphore, int n, int timeout)
{
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEii(semaphore, n, timeout);
    if (acquired)
        __tsan_acquire(semaphore);
    return acquired;
}

} // extern "C"
