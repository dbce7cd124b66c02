// ThreadSanitizer annotations of Qt's locks and hand-overs, linked only into the test programs of
// a TSan build.
//
// Qt's locks are compiled into libQt5Core, which TSan does not instrument: QMutex and QSemaphore
// wait on futexes that TSan never sees, so every access guarded by a QMutexLocker would be
// reported as a race. The link options of this library (CMakeLists.txt beside it) redirect the
// program's own calls of the lock entry points to the wrappers below (ld --wrap), which call
// Qt's function and tell TSan what it did.
//
// The same holds for Qt's hand-overs between threads: a queued or blocking-queued call, an
// invokeMethod and the end of a QThread are ordered by locks inside Qt. The wrappers of the
// program's calls into those (signal emission, connect, invokeMethod, meta-calls, QThread start
// and wait) add the happens-before edges Qt guarantees. Locks taken inside Qt itself stay
// invisible; the reports those cause are the ones sanitizers/tsan.supp names.
#include <QDeadlineTimer>
#include <QFutureInterfaceBase>
#include <QFutureWatcherBase>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QWaitCondition>
#include <sanitizer/tsan_interface.h>

// The wrapped functions, by their linker names (this pointer first, as the C++ ABI passes it; a
// class returned by value goes back the way the C++ ABI returns it, whatever the linkage says).
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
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
void __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index,
                                                        void **argv);
int __real__ZN7QObject11qt_metacallEN11QMetaObject4CallEiPPv(QObject *self, QMetaObject::Call call, int id,
                                                             void **argv);
QMetaObject::Connection
__real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        const QObject *sender, void **signal, const QObject *receiver, void **slotPtr, QtPrivate::QSlotObjectBase *slot,
        Qt::ConnectionType type, const int *types, const QMetaObject *senderMetaObject);
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret);
bool __real__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
        QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
        QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
        QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9);
void __real__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority);
bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline);
bool __real__ZN7QThread4waitEm(QThread *thread, unsigned long time);
void __real__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *pool, QRunnable *runnable, int priority);
bool __real__ZN11QThreadPool8tryStartEP9QRunnable(QThreadPool *pool, QRunnable *runnable);
bool __real__ZN11QThreadPool11waitForDoneEi(QThreadPool *pool, int msecs);
void __real__ZN20QFutureInterfaceBase14reportFinishedEv(QFutureInterfaceBase *future);
void __real__ZN20QFutureInterfaceBase18reportResultsReadyEii(QFutureInterfaceBase *future, int begin, int end);
void __real__ZN20QFutureInterfaceBase15waitForFinishedEv(QFutureInterfaceBase *future);
void __real__ZN20QFutureInterfaceBase13waitForResultEi(QFutureInterfaceBase *future, int index);
void __real__ZN18QFutureWatcherBase15waitForFinishedEv(QFutureWatcherBase *watcher);
QMetaObject::Connection __real__ZN11QMetaObject7connectEPK7QObjectiS2_iiPi(const QObject *sender, int signalIndex,
                                                                           const QObject *receiver, int methodIndex,
                                                                           int type, int *types);
QMetaObject::Connection __real__ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE(const QObject *sender,
                                                                                      const char *signal,
                                                                                      const QObject *receiver,
                                                                                      const char *method,
                                                                                      Qt::ConnectionType type);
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

// QObject::sender() is protected; a member pointer named through a derived class reaches it.
struct SenderAccess : QObject
{
    static QObject *of(const QObject *object) { return (object->*(&SenderAccess::sender))(); }
};

void *futureToken(QFutureInterfaceBase *future);
QFutureInterfaceBase &watchedFutureOf(QFutureWatcherBase *watcher);

// A functor or member-function slot that tells TSan it runs after what happened before the call
// was posted (the token's release) and hands its own effects back the same way. Operations:
// 0 destroy, 1 call, 2 compare (QtPrivate::QSlotObjectBase).
//
// A future watcher's signals (finished, resultReadyAt, ...) are emitted by Qt's own event
// handling, after the task reported through the future: a slot of a watcher also runs after
// what the watched task did before its report.
class AnnotatedSlot : public QtPrivate::QSlotObjectBase
{
public:
    AnnotatedSlot(QtPrivate::QSlotObjectBase *inner, const void *token, QFutureWatcherBase *watcher = nullptr)
        : QSlotObjectBase(&AnnotatedSlot::impl), m_inner(inner), m_token(token), m_watcher(watcher)
    { }

private:
    static void impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<AnnotatedSlot *>(base);
        // The slot object itself was made by another thread (the connecting or invoking one).
        __tsan_acquire(self);
        switch (which) {
        case 0:
            // A blocking caller destroys the slot right after the call returns, before the wrapper
            // of invokeMethod could order it after the call.
            __tsan_acquire(const_cast<void *>(self->m_token));
            self->m_inner->destroyIfLastRef();
            delete self;
            break;
        case 1:
            __tsan_acquire(const_cast<void *>(self->m_token));
            // A queued call can outlive its sender: the guard tells a watcher that is gone.
            if (QFutureWatcherBase *watcher = self->m_watcher.data())
                __tsan_acquire(futureToken(&watchedFutureOf(watcher)));
            self->m_inner->call(receiver, args);
            __tsan_release(const_cast<void *>(self->m_token));
            break;
        case 2:
            *ret = self->m_inner->compare(args);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_inner;
    const void *m_token;
    QPointer<QFutureWatcherBase> m_watcher;
};

// Released by every pooled runnable when it is done; QThreadPool::waitForDone acquires it.
char poolDoneToken;

// A pooled runnable that runs after what happened before it was started.
class AnnotatedRunnable : public QRunnable
{
public:
    explicit AnnotatedRunnable(QRunnable *inner) : m_inner(inner), m_deleteInner(inner->autoDelete())
    {
        setAutoDelete(true);
    }
    void run() override
    {
        __tsan_acquire(this);
        m_inner->run();
        __tsan_release(&poolDoneToken);
        if (m_deleteInner)
            delete m_inner;
    }

private:
    QRunnable *m_inner;
    bool m_deleteInner;
};

// The shared state of a future and the copies of its interface: QFutureInterfaceBase's one data
// member, after the pointer to its virtual table, the same for the task that reports and the
// QFuture that waits. (The table pointer itself differs between the two: the task is a class of
// its own.)
static_assert(sizeof(QFutureInterfaceBase) == 2 * sizeof(void *),
              "QFutureInterfaceBase is expected to hold a virtual table pointer and its private pointer");

void *futureToken(QFutureInterfaceBase *future)
{
    return reinterpret_cast<void **>(future)[1];
}

// A watcher reaches its future only through a private virtual function; naming it in an explicit
// instantiation (where access is not checked) hands out the member pointer.
using WatchedFutureFn = QFutureInterfaceBase &(QFutureWatcherBase::*)();
WatchedFutureFn watchedFuture();
template<WatchedFutureFn F>
struct WatchedFutureAccess
{
    friend WatchedFutureFn watchedFuture() { return F; }
};
template struct WatchedFutureAccess<&QFutureWatcherBase::futureInterface>;

QFutureInterfaceBase &watchedFutureOf(QFutureWatcherBase *watcher)
{
    return (watcher->*watchedFuture())();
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

// ---- hand-overs between threads

// Every emission releases the sender's token; a slot reached through the connection (queued or
// not) acquires it first, and releases it when done, which a blocking-queued emitter acquires.
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index,
                                                        void **argv)
{
    __tsan_release(sender);
    __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(sender, meta, index, argv);
    __tsan_acquire(sender);
    // A queued connection copies the arguments inside activate, after the release above; a
    // second release covers the copies whenever the receiver runs after the emitter got here.
    __tsan_release(sender);
}

// Slots named in string connections are reached through the class's meta-call, which first
// asks QObject::qt_metacall; the current sender is the token. (The slot runs after this returns,
// so only the edge into the slot is added here.)
int __wrap__ZN7QObject11qt_metacallEN11QMetaObject4CallEiPPv(QObject *self, QMetaObject::Call call, int id, void **argv)
{
    if (call == QMetaObject::InvokeMetaMethod) {
        __tsan_acquire(self); // released by invokeMethod by name
        if (QObject *sender = SenderAccess::of(self))
            __tsan_acquire(sender);
    }
    return __real__ZN7QObject11qt_metacallEN11QMetaObject4CallEiPPv(self, call, id, argv);
}

QMetaObject::Connection
__wrap__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        const QObject *sender, void **signal, const QObject *receiver, void **slotPtr, QtPrivate::QSlotObjectBase *slot,
        Qt::ConnectionType type, const int *types, const QMetaObject *senderMetaObject)
{
    if (slot) {
        auto *watcher = const_cast<QFutureWatcherBase *>(qobject_cast<const QFutureWatcherBase *>(sender));
        slot = new AnnotatedSlot(slot, sender, watcher);
        __tsan_release(slot);
    }
    return __real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
            sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
}

// Connections by index (QSignalSpy's kind) and by signature: the receiver's slot is reached
// through its meta-call, which acquires the receiver (above). Releasing it here orders the
// receiver's state at connect time before every call of the slot, in whichever thread it runs.
QMetaObject::Connection __wrap__ZN11QMetaObject7connectEPK7QObjectiS2_iiPi(const QObject *sender, int signalIndex,
                                                                           const QObject *receiver, int methodIndex,
                                                                           int type, int *types)
{
    __tsan_release(const_cast<QObject *>(receiver));
    return __real__ZN11QMetaObject7connectEPK7QObjectiS2_iiPi(sender, signalIndex, receiver, methodIndex, type, types);
}

QMetaObject::Connection __wrap__ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE(
        const QObject *sender, const char *signal, const QObject *receiver, const char *method, Qt::ConnectionType type)
{
    __tsan_release(const_cast<QObject *>(receiver));
    return __real__ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE(sender, signal, receiver, method, type);
}

// invokeMethod with a functor: the caller's past happens before the call, and a blocking call's
// effects happen before the caller goes on. The token lives in this frame for the whole call.
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    const bool blocking = type == Qt::BlockingQueuedConnection;
    char frameToken = 0;
    const void *token = blocking ? static_cast<const void *>(&frameToken) : static_cast<const void *>(slot);
    auto *annotated = new AnnotatedSlot(slot, token);
    __tsan_release(annotated);
    __tsan_release(const_cast<void *>(token));
    const bool invoked
            = __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
                    object, annotated, type, ret);
    if (blocking)
        __tsan_acquire(const_cast<void *>(token));
    return invoked;
}

// invokeMethod by name: the meta-call wrapper orders the call after the caller's past. A blocking
// call is made as a blocking functor call (annotated both ways above) that invokes the method
// directly in the receiving thread: the same call, with its effects handed back to the caller.
bool __wrap__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
        QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
        QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
        QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9)
{
    if (type != Qt::BlockingQueuedConnection || !object || object->thread() == QThread::currentThread()) {
        __tsan_release(object);
        const bool invoked
                = __real__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
                        object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
        __tsan_release(object); // the argument copies are made inside the call
        return invoked;
    }
    bool invoked = false;
    const bool posted = QMetaObject::invokeMethod(
            object,
            [&] {
                invoked = __real__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
                        object, member, Qt::DirectConnection, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
            },
            Qt::BlockingQueuedConnection);
    return posted && invoked;
}

// A thread's work happens before wait() returns true: the thread releases its token as it
// finishes (the finished signal is emitted in the thread itself), wait acquires it.
void __wrap__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority)
{
    static const char *const marker = "_kestrin_tsan_finish";
    if (!thread->property(marker).toBool()) {
        thread->setProperty(marker, true);
        QObject::connect(
                thread, &QThread::finished, thread, [thread] { __tsan_release(thread); }, Qt::DirectConnection);
    }
    __tsan_release(thread);
    __real__ZN7QThread5startENS_8PriorityE(thread, priority);
}

bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline)
{
    const bool finished = __real__ZN7QThread4waitE14QDeadlineTimer(thread, deadline);
    if (finished)
        __tsan_acquire(thread);
    return finished;
}

bool __wrap__ZN7QThread4waitEm(QThread *thread, unsigned long time)
{
    const bool finished = __real__ZN7QThread4waitEm(thread, time);
    if (finished)
        __tsan_acquire(thread);
    return finished;
}

// ---- thread pool and futures

void __wrap__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *pool, QRunnable *runnable, int priority)
{
    auto *annotated = new AnnotatedRunnable(runnable);
    __tsan_release(annotated);
    __real__ZN11QThreadPool5startEP9QRunnablei(pool, annotated, priority);
}

bool __wrap__ZN11QThreadPool8tryStartEP9QRunnable(QThreadPool *pool, QRunnable *runnable)
{
    auto *annotated = new AnnotatedRunnable(runnable);
    __tsan_release(annotated);
    if (__real__ZN11QThreadPool8tryStartEP9QRunnable(pool, annotated))
        return true;
    // Not taken: the caller keeps its runnable, and the wrapper must not delete it.
    annotated->setAutoDelete(false);
    delete annotated;
    return false;
}

bool __wrap__ZN11QThreadPool11waitForDoneEi(QThreadPool *pool, int msecs)
{
    const bool done = __real__ZN11QThreadPool11waitForDoneEi(pool, msecs);
    if (done)
        __tsan_acquire(&poolDoneToken);
    return done;
}

void __wrap__ZN20QFutureInterfaceBase14reportFinishedEv(QFutureInterfaceBase *future)
{
    __tsan_release(futureToken(future));
    __real__ZN20QFutureInterfaceBase14reportFinishedEv(future);
}

void __wrap__ZN20QFutureInterfaceBase18reportResultsReadyEii(QFutureInterfaceBase *future, int begin, int end)
{
    __tsan_release(futureToken(future));
    __real__ZN20QFutureInterfaceBase18reportResultsReadyEii(future, begin, end);
}

void __wrap__ZN20QFutureInterfaceBase15waitForFinishedEv(QFutureInterfaceBase *future)
{
    __real__ZN20QFutureInterfaceBase15waitForFinishedEv(future);
    __tsan_acquire(futureToken(future));
}

void __wrap__ZN20QFutureInterfaceBase13waitForResultEi(QFutureInterfaceBase *future, int index)
{
    __real__ZN20QFutureInterfaceBase13waitForResultEi(future, index);
    __tsan_acquire(futureToken(future));
}

void __wrap__ZN18QFutureWatcherBase15waitForFinishedEv(QFutureWatcherBase *watcher)
{
    __real__ZN18QFutureWatcherBase15waitForFinishedEv(watcher);
    __tsan_acquire(futureToken(&watchedFutureOf(watcher)));
}

} // extern "C"
