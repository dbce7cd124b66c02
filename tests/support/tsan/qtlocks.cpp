// ThreadSanitizer annotations of the orders Qt makes between threads, linked only into the
// programs of a TSan build.
//
// Qt is compiled into libraries TSan does not instrument, and the suppressions leave the C-library
// calls Qt makes unchecked (sanitizers/tsan.supp): TSan sees none of Qt's own locks (QMutex and
// QSemaphore wait on futexes, QWaitCondition and the posted-event lists lock inside libQt5Core).
// This file tells TSan of exactly the orders Qt guarantees, and of no other:
//
//   - Qt's locks used by the program: QMutex, QRecursiveMutex, QReadWriteLock (read and write),
//     QWaitCondition::wait (gives the lock up and takes it again), QSemaphore (a release before
//     the acquire that takes it). The program's calls are routed through the wrappers below by
//     `ld --wrap` (CMakeLists.txt beside this file).
//   - A posted event's post before its delivery, queued and blocking-queued calls included: the
//     event's own address is the token. The thread that posts releases it (the program's
//     QCoreApplication::postEvent; for the QMetaCallEvent that Qt allocates inside a signal
//     emission, an invokeMethod or a deleteLater, the allocation hook releases the block as it is
//     allocated, before Qt posts it); the receiving thread acquires it as Qt delivers the event
//     (Qt's event-notify callback). Qt copies a queued call's arguments after the allocation, still
//     before the post, with the copy constructor of each argument's type: the program's types are
//     registered with trampolines around their constructor and destructor, so that each copy made
//     for a post releases its own address once made, and the delivery of the call, or the
//     destruction of a copy never delivered, acquires it. An emission that posts nothing orders
//     nothing, a direct call inside its own emission gets no edge, and two threads that emit a
//     signal of one object are not ordered by it.
//   - A blocking-queued call's end before its caller goes on: the receiving thread, once the call
//     has returned, releases the token of the thread whose stack holds the call's semaphore; that
//     thread acquires its own token when its call returns. Only receivers of that thread's
//     blocking calls ever release it, each while the thread waits.
//   - Qt's connections, signal-slot locks and a connection's reference counts: a connection is
//     made before each call through it, and before no other call. Each connect the program asks
//     for has a token of its own, released before Qt is asked and counted only once Qt answered
//     with a connection (a connect Qt refuses orders nothing). A functor or member-function slot
//     is its connection's own token; a connection by index, signature or QMetaMethod is known to
//     its calls by its sender, signal, receiver and method only, so its connect's token counts for
//     those four only if Qt then holds no other live connection of them, whoever made it (a
//     duplicate, a unique connect Qt refuses and one removed again order nothing through an older
//     connection), and a call acquires the tokens of its four counted before its emission began
//     (a direct call) or before Qt allocated its event (a posted call: Qt delivers a call it queued
//     through a connection removed since, which comes after no later connect of the same four). A
//     receiver's signal-slot lock, which every connect into or out of it takes, orders the connects
//     Qt made before a direct call that an emission outside the sender's thread, begun after them,
//     makes into it, the only call that takes it in the calling thread where this file sees it;
//     every call of a functor slot ends before the slot's destruction, in whichever thread drops
//     its last reference. A receiver's destructor calls disconnectNotify on each sender while it
//     holds its own signal-slot lock, which the sender's destructor takes before the sender's
//     memory is freed: disconnectNotify releases the sender's token, the end of the sender's
//     QObject teardown acquires it (Qt's object-removal hook).
//   - A QThread's finish before wait() returns true (released from the thread's storage clean-up,
//     after its deferred deletes), a pooled runnable's start before its run and its end before
//     QThreadPool::waitForDone, a future's report before a wait on it or its watcher's call-out.
//   Thread creation and joins (pthread) TSan sees itself.
//
// What the model leaves unordered that Qt orders (reports too many, each to be shown harmless
// where it comes up): a QTimer::singleShot or an invokeMethod that Qt makes from inside
// libQt5Core into another thread's object (no wrapper sees its post); the calls through a
// duplicate of a connection by index, signature or QMetaMethod, queued, blocking-queued or
// direct (its four had a live connection already); a unique connect Qt refuses, and every
// disconnect, before a direct call from an emission outside the sender's thread (both take the
// receiver's lock); the calls through connections that Qt or connectSlotsByName make on their
// own; a call made through a new connection in the moment between Qt's adding it and the
// wrapper's return (the connect's token counts from there on). What it cannot see at all: Qt's
// own code and data (the suppressions leave Qt's own C-library calls unchecked). What it takes on
// trust: Qt 5.15's records and paths as this file reads them (the layouts it checks, a queued
// call posted only through a connection still there), and a call in the sender's own thread
// coming after its connection's connect, which Qt's unlocked walk of the list gives only by the
// processor's order of Qt's plain stores.
//
// KESTRIN_TSAN_QT_ANNOTATIONS=off in the environment leaves every wrapper a plain call: the test of
// these annotations (test_tsan_annotations.cpp) shows with it that each case it checks needs them.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFutureInterfaceBase>
#include <QFutureWatcherBase>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QThreadStorage>
#include <QWaitCondition>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/tsan_interface.h>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>
// Qt 5.15's own records of connections and its signal-spy callbacks, which only libQt5Core's
// private headers declare.
#include <private/qobject_p.h>

// Qt's hooks for tools (QHooks).
extern quintptr qtHookData[];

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
void __real__ZN14QReadWriteLock11lockForReadEv(QReadWriteLock *lock);
void __real__ZN14QReadWriteLock12lockForWriteEv(QReadWriteLock *lock);
bool __real__ZN14QReadWriteLock14tryLockForReadEv(QReadWriteLock *lock);
bool __real__ZN14QReadWriteLock14tryLockForReadEi(QReadWriteLock *lock, int timeout);
bool __real__ZN14QReadWriteLock15tryLockForWriteEv(QReadWriteLock *lock);
bool __real__ZN14QReadWriteLock15tryLockForWriteEi(QReadWriteLock *lock, int timeout);
void __real__ZN14QReadWriteLock6unlockEv(QReadWriteLock *lock);
void __real__ZN14QReadWriteLockD1Ev(QReadWriteLock *lock);
void __real__ZN14QReadWriteLockD2Ev(QReadWriteLock *lock);
bool __real__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *condition, QMutex *mutex, unsigned long time);
bool __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition *condition, QMutex *mutex,
                                                              QDeadlineTimer deadline);
bool __real__ZN14QWaitCondition4waitEP14QReadWriteLockm(QWaitCondition *condition, QReadWriteLock *lock,
                                                        unsigned long time);
bool __real__ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(QWaitCondition *condition, QReadWriteLock *lock,
                                                                       QDeadlineTimer deadline);
void __real__ZN10QSemaphore7acquireEi(QSemaphore *semaphore, int n);
void __real__ZN10QSemaphore7releaseEi(QSemaphore *semaphore, int n);
bool __real__ZN10QSemaphore10tryAcquireEi(QSemaphore *semaphore, int n);
bool __real__ZN10QSemaphore10tryAcquireEii(QSemaphore *semaphore, int n, int timeout);
void __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index,
                                                        void **argv);
QMetaObject::Connection
__real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        const QObject *sender, void **signal, const QObject *receiver, void **slotPtr, QtPrivate::QSlotObjectBase *slot,
        Qt::ConnectionType type, const int *types, const QMetaObject *senderMetaObject);
QMetaObject::Connection __real__ZN11QMetaObject7connectEPK7QObjectiS2_iiPi(const QObject *sender, int signalIndex,
                                                                           const QObject *receiver, int methodIndex,
                                                                           int type, int *types);
QMetaObject::Connection __real__ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE(const QObject *sender,
                                                                                      const char *signal,
                                                                                      const QObject *receiver,
                                                                                      const char *method,
                                                                                      Qt::ConnectionType type);
QMetaObject::Connection __real__ZN7QObject7connectEPKS_RK11QMetaMethodS1_S4_N2Qt14ConnectionTypeE(
        const QObject *sender, const QMetaMethod &signal, const QObject *receiver, const QMetaMethod &method,
        Qt::ConnectionType type);
void __real__ZN7QObject16disconnectNotifyERK11QMetaMethod(QObject *self, const QMetaMethod &signal);
void __real__ZN7QObject11deleteLaterEv(QObject *self);
void __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event, int priority);
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret);
bool __real__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
        QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
        QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
        QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9);
void __real__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority);
bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline);
bool __real__ZN7QThread4waitEm(QThread *thread, unsigned long time);
// QCoreApplication's private entry of every event delivery, which runs the notify callbacks.
bool _ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent(QObject *receiver, QEvent *event);
void __real__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *pool, QRunnable *runnable, int priority);
int __real__ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject(
        const QByteArray &name, QMetaType::Destructor destructor, QMetaType::Constructor constructor, int size,
        QMetaType::TypeFlags flags, const QMetaObject *metaObject);
bool __real__ZN11QThreadPool8tryStartEP9QRunnable(QThreadPool *pool, QRunnable *runnable);
bool __real__ZN11QThreadPool11waitForDoneEi(QThreadPool *pool, int msecs);
void __real__ZN20QFutureInterfaceBase14reportFinishedEv(QFutureInterfaceBase *future);
void __real__ZN20QFutureInterfaceBase18reportResultsReadyEii(QFutureInterfaceBase *future, int begin, int end);
void __real__ZN20QFutureInterfaceBase15waitForFinishedEv(QFutureInterfaceBase *future);
void __real__ZN20QFutureInterfaceBase13waitForResultEi(QFutureInterfaceBase *future, int index);
void __real__ZN18QFutureWatcherBase15waitForFinishedEv(QFutureWatcherBase *watcher);
}

namespace {

bool annotatingNow()
{
    const char *value = std::getenv("KESTRIN_TSAN_QT_ANNOTATIONS");
    return !(value && std::strcmp(value, "off") == 0);
}

// Static initialisers may register types before this is set: the meta-type wrapper asks itself.
const bool annotating = annotatingNow();

// ---- tokens

// Tokens kept inside an object's own memory, so that they go when the object's memory is freed.
// (TSan keys its synchronisation records by exact address.)
void *objectToken(const void *object, int which)
{
    return const_cast<char *>(static_cast<const char *>(object)) + which;
}
enum ObjectToken { SenderTeardown = 1, ThreadFinished = 2, PoolDone = 3 };

// Qt's QAbstractMetaCallEvent and QMetaCallEvent (private headers of 5.15): the semaphore of a
// blocking call, and the size of the block Qt allocates for a meta-call event.
struct MetaCallEventView : QEvent
{
    MetaCallEventView() = delete;
    int signalId;
    const QObject *sender;
    QSemaphore *semaphore;
};
struct MetaCallEventBlock : MetaCallEventView
{
    void *slotObject;
    void **args;
    void *callFunction;
    int argCount;
    ushort methodOffset;
    ushort methodRelative;
    char preallocated[3 * (sizeof(void *) + sizeof(int))];
};
static_assert(sizeof(MetaCallEventBlock) == 112, "QMetaCallEvent is expected to take 112 bytes in Qt 5.15");

// Qt wrote the event; reading it must not count as this thread's access of Qt's memory.
__attribute__((no_sanitize("thread"))) QSemaphore *blockingSemaphoreOf(QEvent *event)
{
    return static_cast<MetaCallEventView *>(event)->semaphore;
}

// A queued call's copies of its arguments, which Qt makes and destroys inside libQt5Core: for
// Qt's own implicitly shared values, the reference count the copy holds. Each of these types keeps
// one pointer to its shared block, and the block's reference count comes first in it.
struct MetaCallArguments
{
    void **args;
    int count;
};

__attribute__((no_sanitize("thread"))) MetaCallArguments argumentsOf(QEvent *event)
{
    const auto *block = static_cast<MetaCallEventBlock *>(event);
    return {block->args, block->argCount};
}

// The connection a meta-call event was posted through: a connection by index or signature leaves
// its sender, signal and method in it; a functor connection its slot object; an invokeMethod no
// sender.
struct MetaCallRoute
{
    const QObject *sender;
    int signal;
    int method;
    bool slotObject;
};

__attribute__((no_sanitize("thread"))) MetaCallRoute routeOf(QEvent *event)
{
    const auto *block = static_cast<MetaCallEventBlock *>(event);
    return {block->sender, block->signalId, block->methodOffset + block->methodRelative, block->slotObject != nullptr};
}

bool isSharedBuiltIn(int type)
{
    switch (type) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QByteArrayList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QBitArray:
        return true;
    default:
        return false;
    }
}

constexpr int kSharedArgumentsMax = 10;
struct SharedArgumentCounts
{
    void *counts[kSharedArgumentsMax];
    int count = 0;
};

__attribute__((no_sanitize("thread"))) SharedArgumentCounts sharedArgumentCountsOf(QEvent *event)
{
    SharedArgumentCounts shared;
    const MetaCallArguments arguments = argumentsOf(event);
    if (!arguments.args || arguments.count <= 1)
        return shared;
    const int *types = reinterpret_cast<const int *>(arguments.args + arguments.count);
    for (int i = 1; i < arguments.count && shared.count < kSharedArgumentsMax; ++i) {
        if (arguments.args[i] && isSharedBuiltIn(types[i]))
            shared.counts[shared.count++] = *static_cast<void **>(arguments.args[i]);
    }
    return shared;
}

// The shared state of a future and the copies of its interface: QFutureInterfaceBase's one data
// member, after the pointer to its virtual table, the same for the task that reports and the
// QFuture that waits.
static_assert(sizeof(QFutureInterfaceBase) == 2 * sizeof(void *),
              "QFutureInterfaceBase is expected to hold a virtual table pointer and its private pointer");
__attribute__((no_sanitize("thread"))) void *futureToken(QFutureInterfaceBase *future)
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

// ---- each thread's stack and its blocking-call token

// A blocking call's semaphore lives on the calling thread's stack, which is how the receiving
// thread finds whose token to release. The table is read and written with relaxed atomics only,
// which give TSan no order of their own.
struct StackSlot
{
    std::atomic<quintptr> low{0};
    std::atomic<quintptr> high{0};
    std::atomic<char *> token{nullptr};
};
StackSlot stackSlots[2048];

struct ThreadRecord
{
    char *token = nullptr;
    StackSlot *slot = nullptr;
};
thread_local ThreadRecord *currentRecord = nullptr;
thread_local bool recordGone = false;

struct ThreadRecordOwner
{
    ThreadRecord record;
    ThreadRecordOwner()
    {
        pthread_attr_t attr;
        void *base = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &base, &size);
            pthread_attr_destroy(&attr);
        }
        record.token = new char(0);
        const auto low = reinterpret_cast<quintptr>(base);
        for (StackSlot &slot : stackSlots) {
            quintptr expected = 0;
            if (low && slot.low.compare_exchange_strong(expected, low, std::memory_order_relaxed)) {
                slot.token.store(record.token, std::memory_order_relaxed);
                slot.high.store(low + size, std::memory_order_relaxed);
                record.slot = &slot;
                break;
            }
        }
    }
    ~ThreadRecordOwner()
    {
        if (record.slot) {
            record.slot->high.store(0, std::memory_order_relaxed);
            record.slot->token.store(nullptr, std::memory_order_relaxed);
            record.slot->low.store(0, std::memory_order_relaxed);
        }
        currentRecord = nullptr;
        recordGone = true;
        // A receiver finds a thread only while it waits in a blocking call, never while it ends.
        delete record.token;
    }
};

ThreadRecord *threadRecord()
{
    if (!currentRecord && !recordGone) {
        static thread_local ThreadRecordOwner owner;
        currentRecord = &owner.record;
    }
    return currentRecord;
}

// Every release of this thread's token was made by a receiver of one of its blocking calls while
// it waited for that call, so acquiring it at any later point is sound.
void acquireOwnBlockingToken()
{
    if (ThreadRecord *record = currentRecord)
        __tsan_acquire(record->token);
}

char *blockingTokenOf(const void *stackAddress)
{
    const auto address = reinterpret_cast<quintptr>(stackAddress);
    for (StackSlot &slot : stackSlots) {
        const quintptr low = slot.low.load(std::memory_order_relaxed);
        if (low && low <= address && address < slot.high.load(std::memory_order_relaxed))
            return slot.token.load(std::memory_order_relaxed);
    }
    return nullptr;
}

// ---- connects, Qt's connections and its signal-slot locks

// Qt adds a connection to its sender's list under the signal-slot locks of the sender and the
// receiver. An emission in the sender's own thread walks that list without any lock: a call made
// there is ordered after the connect of its own connection, and after no other. An emission in
// another thread takes the receiver's lock for each connection it walks (to read the receiver's
// thread), so a direct call made there also comes after every connect into or out of the receiver
// that Qt made before. A queued emission takes the receiver's lock too, out of this file's sight
// (no callback marks it): its call is ordered by its post alone. A posted or direct invokeMethod
// takes no signal-slot lock. A connect that Qt refuses early (no such signal or method, arguments
// that do not fit, a type it cannot queue, a null object) takes no lock at all.
//
// So each connect the program asks for gets a token of its own (ConnectToken), which the
// connecting thread releases before it asks Qt and which counts only once Qt has answered with a
// connection; a connect Qt refuses orders nothing (a unique connect refused under Qt's locks
// neither: a report too many, never one too few). Once counted, the token stands
//   - for the signal-slot locks of both objects: a direct call from an emission outside the
//     sender's thread acquires the tokens of the connects into or out of the receiver counted
//     before the emission began. Of one thread's connects into an object the newest stands for
//     them all (a thread's later point in TSan's order comes after its earlier ones; an emission
//     begun before the newest was counted misses the older ones too, a report too many).
//   - for a connection by index, signature or QMetaMethod, for the connection itself. A call
//     through such a connection is known only by its four (sender, signal in Qt's numbering of
//     the sender's signals or -1 for all of them, receiver, and the receiver's method), as Qt's
//     direct-call callback and a posted call's event name it, so the token counts for its four
//     only if, once Qt answered, Qt holds no other live connection of them, whoever made it (the
//     wrappers here, connectSlotsByName, Qt for itself): a duplicate, a unique connect refused and
//     one removed again order nothing through an older connection, and the duplicate's own calls,
//     which Qt does order after it, are seen unordered. A call acquires the tokens of its four
//     counted before it was made: before its emission began for a direct call, before Qt allocated
//     its event for a posted one. (Qt posts the event only where it found the connection still
//     there under a signal-slot lock after the allocation, or allocates it under that lock, so
//     the post went through the live connection of its four as it was then.) Qt delivers a call it
//     queued through a connection removed since, and that call comes after no connect of the same
//     four made after its post.
// A functor or member-function slot is its own connection's token as well (AnnotatedSlot below).
// A call through a new connection made between Qt's adding it and the wrapper's return is seen
// unordered. The tokens go when their objects do.
struct ConnectionKey
{
    const QObject *sender;
    int signal;
    const QObject *receiver;
    int method;
    bool operator<(const ConnectionKey &other) const
    {
        return std::make_tuple(quintptr(sender), signal, quintptr(receiver), method)
               < std::make_tuple(quintptr(other.sender), other.signal, quintptr(other.receiver), other.method);
    }
    bool operator==(const ConnectionKey &other) const
    {
        return sender == other.sender && signal == other.signal && receiver == other.receiver && method == other.method;
    }
};

// The table's lock and memory hidden from TSan: every connect and call takes the lock, which
// would order them all. The allocator's hooks leave alone what the table allocates and frees.
extern "C" void AnnotateIgnoreSyncBegin(const char *file, int line);
extern "C" void AnnotateIgnoreSyncEnd(const char *file, int line);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

thread_local int unseenDepth = 0;

class UnseenByTsan
{
public:
    UnseenByTsan()
    {
        __tsan_ignore_thread_begin();
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
        ++unseenDepth;
    }
    ~UnseenByTsan()
    {
        --unseenDepth;
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
        __tsan_ignore_thread_end();
    }
    UnseenByTsan(const UnseenByTsan &) = delete;
    UnseenByTsan &operator=(const UnseenByTsan &) = delete;

    // A token's order, which TSan is to see, taken while the table is held.
    static void acquire(void *token)
    {
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
        __tsan_acquire(token);
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    }
};

struct ConnectToken
{
    // The address TSan keys the token's order by; its record goes when the token is freed.
    char address = 0;
    // The table's entries that hold it.
    int holders = 0;
};

// The connection record that Qt's answer to a connect holds (its only member).
static_assert(sizeof(QMetaObject::Connection) == sizeof(void *),
              "QMetaObject::Connection is expected to hold only its connection's record");
QObjectPrivate::Connection *connectionRecordOf(const QMetaObject::Connection &connection)
{
    void *record = nullptr;
    std::memcpy(&record, &connection, sizeof record);
    return static_cast<QObjectPrivate::Connection *>(record);
}

// Whether the connection by index, signature or QMetaMethod that Qt has just made is the one live
// connection of its four, which it then names. The sender's list is read as an emission in another
// thread reads it, with a reference on the sender's connection data that keeps Qt from freeing any
// of it meanwhile.
__attribute__((no_sanitize("thread"))) bool soleLiveConnection(const QMetaObject::Connection &connection,
                                                               ConnectionKey *four)
{
    QObjectPrivate::Connection *made = connectionRecordOf(connection);
    if (!made || made->isSlotObject)
        return false;
    QObject *receiver = made->receiver.loadRelaxed();
    // Removed again already by another thread: there is nothing to count it for.
    if (!receiver)
        return false;
    *four = {made->sender, made->signal_index, receiver, made->method()};
    UnseenByTsan unseen;
    QObjectPrivate::ConnectionData *data = QObjectPrivate::get(made->sender)->connections.loadAcquire();
    if (!data)
        return false;
    data->ref.ref();
    bool another = false;
    const QObjectPrivate::SignalVector *lists = data->signalVector.loadAcquire();
    if (lists && four->signal < lists->count()) {
        for (const QObjectPrivate::Connection *c = lists->at(four->signal).first.loadAcquire(); c && !another;
             c = c->nextConnectionList.loadAcquire())
            another = c != made && !c->isSlotObject && c->receiver.loadRelaxed() == receiver
                      && c->method() == four->method;
    }
    // The sender is alive while it is connected, so this is never the last reference.
    data->ref.deref();
    return !another;
}

class ConnectTable
{
public:
    // A connect is about to be asked of Qt: its token, not counted yet.
    ConnectToken *connectBegins()
    {
        UnseenByTsan unseen;
        return new ConnectToken;
    }

    // Qt has answered a connect whose token its thread released before it asked: `made`, a
    // connection (of `four` too, if it is that four's one live connection), or none.
    void connectAnswered(const QObject *sender, const QObject *receiver, ConnectToken *token, bool made,
                         const ConnectionKey *four)
    {
        UnseenByTsan unseen;
        std::vector<ConnectToken *> unheld;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (made) {
                if (connectingThread == 0)
                    connectingThread = ++m_threads;
                const std::uint64_t counted = m_counted.load(std::memory_order_relaxed) + 1;
                m_counted.store(counted, std::memory_order_relaxed);
                countForObject(sender, token, counted, unheld);
                if (receiver && receiver != sender)
                    countForObject(receiver, token, counted, unheld);
                if (four) {
                    const auto inserted = m_fours.emplace(*four, std::vector<Counted>());
                    if (inserted.second)
                        m_foursByReceiver.emplace(four->receiver, *four);
                    std::vector<Counted> &tokens = inserted.first->second;
                    // A four connected and removed without end keeps its newest tokens: a call
                    // made long ago misses an old one at worst.
                    if (tokens.size() == kCountedPerFourMax) {
                        unhold(tokens.front().token, unheld);
                        tokens.erase(tokens.begin());
                    }
                    tokens.push_back({connectingThread, counted, token});
                    ++token->holders;
                }
            }
            if (token->holders == 0)
                unheld.push_back(token);
        }
        for (ConnectToken *gone : unheld)
            delete gone;
    }

    // The count of connects so far: a call acquires the tokens counted up to it.
    std::uint64_t counted() const { return m_counted.load(std::memory_order_relaxed); }

    // A direct call from an emission outside the sender's thread into the object: the connects
    // into or out of it counted before the emission began.
    void acquireConnectsOf(const QObject *object, std::uint64_t before)
    {
        UnseenByTsan unseen;
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_objects.find(object);
        if (found != m_objects.end())
            acquireCounted(found->second, before);
    }

    // A call through a connection by index or signature (a connection to all of a sender's
    // signals serves each of them): the connects of its four counted before it was made.
    void acquireConnection(const ConnectionKey &key, std::uint64_t before)
    {
        UnseenByTsan unseen;
        std::lock_guard<std::mutex> lock(m_lock);
        acquireFour(key, before);
        if (key.signal != -1)
            acquireFour({key.sender, -1, key.receiver, key.method}, before);
    }

    // An object's teardown: Qt has removed its connections, and its tokens go with it.
    void forget(const QObject *object)
    {
        UnseenByTsan unseen;
        std::vector<ConnectToken *> unheld;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const auto connects = m_objects.find(object);
            if (connects != m_objects.end()) {
                for (const Counted &connect : connects->second)
                    unhold(connect.token, unheld);
                m_objects.erase(connects);
            }
            auto sent = m_fours.lower_bound({object, INT_MIN, nullptr, INT_MIN});
            while (sent != m_fours.end() && sent->first.sender == object) {
                const auto others = m_foursByReceiver.equal_range(sent->first.receiver);
                for (auto other = others.first; other != others.second; ++other) {
                    if (other->second == sent->first) {
                        m_foursByReceiver.erase(other);
                        break;
                    }
                }
                for (const Counted &connect : sent->second)
                    unhold(connect.token, unheld);
                sent = m_fours.erase(sent);
            }
            const auto received = m_foursByReceiver.equal_range(object);
            for (auto entry = received.first; entry != received.second; ++entry) {
                const auto four = m_fours.find(entry->second);
                if (four == m_fours.end())
                    continue;
                for (const Counted &connect : four->second)
                    unhold(connect.token, unheld);
                m_fours.erase(four);
            }
            m_foursByReceiver.erase(received.first, received.second);
        }
        for (ConnectToken *gone : unheld)
            delete gone;
    }

private:
    struct Counted
    {
        std::uint64_t thread;
        std::uint64_t counted;
        ConnectToken *token;
    };
    static constexpr std::size_t kCountedPerFourMax = 64;

    // Under m_lock.
    void countForObject(const QObject *object, ConnectToken *token, std::uint64_t counted,
                        std::vector<ConnectToken *> &unheld)
    {
        std::vector<Counted> &connects = m_objects[object];
        ++token->holders;
        for (Counted &connect : connects) {
            if (connect.thread == connectingThread) {
                unhold(connect.token, unheld);
                connect = {connectingThread, counted, token};
                return;
            }
        }
        connects.push_back({connectingThread, counted, token});
    }

    void acquireFour(const ConnectionKey &key, std::uint64_t before)
    {
        const auto found = m_fours.find(key);
        if (found != m_fours.end())
            acquireCounted(found->second, before);
    }

    static void acquireCounted(const std::vector<Counted> &connects, std::uint64_t before)
    {
        for (const Counted &connect : connects) {
            if (connect.counted <= before)
                UnseenByTsan::acquire(&connect.token->address);
        }
    }

    static void unhold(ConnectToken *token, std::vector<ConnectToken *> &unheld)
    {
        if (--token->holders == 0)
            unheld.push_back(token);
    }

    // This thread's number among the connecting threads (a thread's own address may be another's
    // after it ended), given under m_lock.
    static thread_local std::uint64_t connectingThread;

    std::mutex m_lock;
    std::atomic<std::uint64_t> m_counted{0};
    std::uint64_t m_threads = 0;
    std::unordered_map<const QObject *, std::vector<Counted>> m_objects;
    std::map<ConnectionKey, std::vector<Counted>> m_fours;
    std::multimap<const QObject *, ConnectionKey> m_foursByReceiver;
};
thread_local std::uint64_t ConnectTable::connectingThread = 0;

// Made with the hooks (at start-up, before any thread), never destroyed: objects end after the
// static destructors too.
ConnectTable *connectTable = nullptr;

// Where the count of connects stood as Qt allocated each meta-call event of an emission, until the
// event's memory is freed. Every free asks whether its block may be one of them, which a count of
// the noted blocks for each of a few thousand slots of addresses answers without the lock.
class PostStamps
{
public:
    void note(const volatile void *event, std::uint64_t counted)
    {
        UnseenByTsan unseen;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stamps.insert_or_assign(const_cast<const void *>(event), counted).second)
            m_slots[slotOf(event)].fetch_add(1, std::memory_order_relaxed);
    }

    bool find(const void *event, std::uint64_t *counted)
    {
        UnseenByTsan unseen;
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_stamps.find(event);
        if (found == m_stamps.end())
            return false;
        *counted = found->second;
        return true;
    }

    // A block about to be freed: its stamp goes, if it has one.
    void dropIfNoted(const volatile void *block)
    {
        if (m_slots[slotOf(block)].load(std::memory_order_relaxed) == 0)
            return;
        UnseenByTsan unseen;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stamps.erase(const_cast<const void *>(block)) > 0)
            m_slots[slotOf(block)].fetch_sub(1, std::memory_order_relaxed);
    }

private:
    static constexpr std::size_t kSlots = 4096;
    // The allocator's blocks are 16-byte aligned.
    static std::size_t slotOf(const volatile void *block) { return (reinterpret_cast<quintptr>(block) >> 4) % kSlots; }

    std::mutex m_lock;
    std::array<std::atomic<std::uint32_t>, kSlots> m_slots{};
    std::unordered_map<const void *, std::uint64_t> m_stamps;
};
PostStamps *postStamps = nullptr;

// A connect of any kind: its token is released before Qt is asked and counted once Qt answered
// (`byMethod`: a connection by index, signature or QMetaMethod, which stands for its four too).
template<typename Connect>
QMetaObject::Connection connectAnnotated(const QObject *sender, const QObject *receiver, bool byMethod,
                                         const Connect &connect)
{
    if (!connectTable)
        return connect();
    ConnectToken *token = connectTable->connectBegins();
    __tsan_release(&token->address);
    QMetaObject::Connection connection = connect();
    ConnectionKey four{};
    const bool sole = byMethod && soleLiveConnection(connection, &four);
    connectTable->connectAnswered(sender, receiver, token, connectionRecordOf(connection) != nullptr,
                                  sole ? &four : nullptr);
    return connection;
}

// A call through a connection by index or signature, made after `before` connects were counted.
void acquireConnection(const QObject *sender, int signal, const QObject *receiver, int method, std::uint64_t before)
{
    if (connectTable)
        connectTable->acquireConnection({sender, signal, receiver, method}, before);
}

// The emissions under way in this thread, innermost last, as Qt's begin callbacks report them.
// A direct call is told apart from other calls of the same slot by the emission's argument array,
// which Qt hands to the slot unchanged. An emission whose sender is deleted inside it gets no end
// callback: an emission whose callback frame is at or below the current one has ended. The
// sender's thread is noted as the emission begins, so that no call reads an ended emission's
// sender.
struct Emission
{
    const QObject *sender;
    int signal;
    void **argv;
    const void *frame;
    const QThread *senderThread;
    // The connects counted as it began.
    std::uint64_t counted;
};
constexpr int kEmissionsMax = 64;
thread_local Emission emissions[kEmissionsMax];
thread_local int emissionCount = 0;

void dropEndedEmissions(const void *frame)
{
    while (emissionCount > 0 && std::less_equal<const void *>()(emissions[emissionCount - 1].frame, frame))
        --emissionCount;
}

void beginEmission(const QObject *sender, int signal, void **argv, const void *frame)
{
    dropEndedEmissions(frame);
    if (emissionCount == kEmissionsMax) {
        std::memmove(emissions, emissions + 1, sizeof(Emission) * (kEmissionsMax - 1));
        --emissionCount;
    }
    emissions[emissionCount++] = {sender,
                                  signal,
                                  argv,
                                  frame,
                                  sender ? sender->thread() : nullptr,
                                  connectTable ? connectTable->counted() : 0};
}

void endEmission(const QObject *sender, int signal, const void *frame)
{
    dropEndedEmissions(frame);
    for (int i = emissionCount - 1; i >= 0; --i) {
        if (emissions[i].sender == sender && emissions[i].signal == signal) {
            emissionCount = i;
            break;
        }
    }
}

Emission *emissionCalling(void **argv)
{
    for (int i = emissionCount - 1; i >= 0; --i) {
        if (emissions[i].argv == argv)
            return &emissions[i];
    }
    return nullptr;
}

// A direct call from an emission outside the sender's thread: Qt took the receiver's lock. (A
// thread that Qt has not met before gets its adopted QThread here, as most of Qt's calls give it.)
void acquireReceiverLockOfDirectCall(const Emission &emission, const QObject *receiver)
{
    if (connectTable && emission.senderThread != QThread::currentThread())
        connectTable->acquireConnectsOf(receiver, emission.counted);
}

// ---- posts Qt makes on the program's behalf

// While a thread is inside a signal emission or an invokeMethod, a block of a meta-call event's
// size that it allocates is released as it is allocated: Qt fills such an event and posts it
// right after. Inside a deleteLater the same holds for a deferred-delete event. An emission's
// block also notes the count of connects (PostStamps), until it is freed. A block of that size
// that is no event costs a record until it is freed, nothing more: only the delivery of an event
// acquires an event's address. A slot called directly inside the emission allocates for itself:
// the depths are set aside while it runs. The connection table's own blocks are left alone.
struct PostDepths
{
    int emission = 0;
    int invoke = 0;
    int deleteLater = 0;
};
thread_local PostDepths postDepths;

void onAllocation(const volatile void *block, size_t size)
{
    if (unseenDepth > 0)
        return;
    const PostDepths &depths = postDepths;
    if (size == sizeof(MetaCallEventBlock) && (depths.emission > 0 || depths.invoke > 0)) {
        __tsan_release(const_cast<void *>(block));
        if (depths.emission > 0 && postStamps)
            postStamps->note(block, connectTable->counted());
    } else if (size == sizeof(QDeferredDeleteEvent) && depths.deleteLater > 0) {
        __tsan_release(const_cast<void *>(block));
    }
}

void onFree(const volatile void *block)
{
    if (unseenDepth == 0 && postStamps)
        postStamps->dropIfNoted(block);
}

// ---- a queued call's copies of the program's own argument types

// Qt copies a queued call's arguments (QMetaType::create) after it allocated the event and
// before it posts it, through the copy constructor the type registered; that constructor is the
// program's own code, so TSan sees the copy's writes, but no point after them that the post is
// ordered behind. Every type the program registers gets its constructor and destructor through
// one of these trampolines instead: a copy made inside an emission or an invokeMethod releases the
// copy's own address once it is made, delivery of the call acquires the address of each argument
// it carries (onEventNotify), and a destruction acquires it first, also where a receiver's end
// drops a call it never delivered. The address stays the copy's until Qt frees it, when TSan drops
// its record.
constexpr std::size_t kTypeTrampolines = 1024;
struct TypeFunctions
{
    std::atomic<QMetaType::Constructor> construct{nullptr};
    std::atomic<QMetaType::Destructor> destruct{nullptr};
};
std::array<TypeFunctions, kTypeTrampolines> typeFunctions;
std::size_t typeFunctionsUsed = 0; // under typeFunctionsLock
std::mutex typeFunctionsLock;

template<std::size_t N>
void *constructReleasing(void *where, const void *copy)
{
    void *made = typeFunctions[N].construct.load(std::memory_order_acquire)(where, copy);
    const PostDepths &depths = postDepths;
    if (copy && made && (depths.emission > 0 || depths.invoke > 0))
        __tsan_release(made);
    return made;
}

template<std::size_t N>
void destructAcquiring(void *where)
{
    if (where)
        __tsan_acquire(where);
    typeFunctions[N].destruct.load(std::memory_order_acquire)(where);
}

template<std::size_t... N>
constexpr std::array<std::pair<QMetaType::Constructor, QMetaType::Destructor>, sizeof...(N)> trampolinesOf(
        std::index_sequence<N...>)
{
    return {{{&constructReleasing<N>, &destructAcquiring<N>}...}};
}
constexpr auto typeTrampolines = trampolinesOf(std::make_index_sequence<kTypeTrampolines>());

// The trampolines standing for a type's own functions; the type's own functions once all are in use
// (whose copies TSan then reports as races, which says this table needs to grow).
std::pair<QMetaType::Constructor, QMetaType::Destructor> trampolinesFor(QMetaType::Constructor construct,
                                                                        QMetaType::Destructor destruct)
{
    std::lock_guard<std::mutex> lock(typeFunctionsLock);
    for (std::size_t i = 0; i < typeFunctionsUsed; ++i) {
        if (typeFunctions[i].construct.load(std::memory_order_relaxed) == construct
            && typeFunctions[i].destruct.load(std::memory_order_relaxed) == destruct)
            return typeTrampolines[i];
    }
    if (typeFunctionsUsed == kTypeTrampolines)
        return {construct, destruct};
    const std::size_t slot = typeFunctionsUsed++;
    typeFunctions[slot].construct.store(construct, std::memory_order_release);
    typeFunctions[slot].destruct.store(destruct, std::memory_order_release);
    return typeTrampolines[slot];
}

__attribute__((no_sanitize("thread"))) void acquireArgumentCopies(QEvent *event)
{
    const MetaCallArguments arguments = argumentsOf(event);
    if (!arguments.args)
        return;
    for (int i = 1; i < arguments.count; ++i) {
        if (arguments.args[i])
            __tsan_acquire(arguments.args[i]);
    }
}

class DirectCallScope
{
public:
    DirectCallScope() : m_saved(postDepths) { postDepths = PostDepths(); }
    ~DirectCallScope() { postDepths = m_saved; }
    DirectCallScope(const DirectCallScope &) = delete;
    DirectCallScope &operator=(const DirectCallScope &) = delete;

private:
    PostDepths m_saved;
};

// Slots reached by string connections or by index: Qt reports the direct call around it.
constexpr int kSavedDepthsMax = 64;
thread_local PostDepths savedDepths[kSavedDepthsMax];
thread_local int savedDepthCount = 0;

void onSignalBegin(QObject *sender, int signal, void **argv)
{
    threadRecord();
    acquireOwnBlockingToken();
    ++postDepths.emission;
    beginEmission(sender, signal, argv, __builtin_frame_address(0));
}

void onSignalEnd(QObject *sender, int signal)
{
    if (postDepths.emission > 0)
        --postDepths.emission;
    endEmission(sender, signal, __builtin_frame_address(0));
    acquireOwnBlockingToken();
}

// A direct call through a connection by index or signature.
void onSlotBegin(QObject *receiver, int method, void **argv)
{
    acquireOwnBlockingToken();
    if (receiver) {
        if (Emission *emission = emissionCalling(argv)) {
            acquireConnection(emission->sender, emission->signal, receiver, method, emission->counted);
            acquireReceiverLockOfDirectCall(*emission, receiver);
        }
    }
    if (savedDepthCount < kSavedDepthsMax)
        savedDepths[savedDepthCount] = postDepths;
    ++savedDepthCount;
    postDepths = PostDepths();
}

void onSlotEnd(QObject *, int)
{
    if (savedDepthCount > 0 && --savedDepthCount < kSavedDepthsMax)
        postDepths = savedDepths[savedDepthCount];
}

// ---- delivery

// The event handed to notify again by the callback itself, which lets it through.
thread_local QEvent *forwardedEvent = nullptr;

bool onEventNotify(void **data)
{
    auto *receiver = static_cast<QObject *>(data[0]);
    auto *event = static_cast<QEvent *>(data[1]);
    if (!receiver || !event)
        return false;
    if (forwardedEvent == event) {
        forwardedEvent = nullptr;
        return false;
    }
    __tsan_acquire(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::FutureCallOut) {
        if (auto *watcher = qobject_cast<QFutureWatcherBase *>(receiver))
            __tsan_acquire(futureToken(&watchedFutureOf(watcher)));
        return false;
    }
    if (type != QEvent::MetaCall)
        return false;
    const MetaCallRoute route = routeOf(event);
    std::uint64_t posted = 0;
    if (route.sender && !route.slotObject && postStamps && postStamps->find(event, &posted))
        acquireConnection(route.sender, route.signal, receiver, route.method, posted);
    acquireArgumentCopies(event);
    QSemaphore *semaphore = blockingSemaphoreOf(event);
    SharedArgumentCounts shared;
    if (!semaphore)
        shared = sharedArgumentCountsOf(event);
    if (!semaphore && shared.count == 0)
        return false;
    // Delivered here, so that what follows the call is told before Qt goes on: the caller of a
    // blocking call is woken by the event's destruction, after notify returns, and a queued
    // call's copies of its arguments are destroyed there too.
    threadRecord();
    char *callerToken = semaphore ? blockingTokenOf(semaphore) : nullptr;
    forwardedEvent = event;
    *static_cast<bool *>(data[2]) = _ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent(receiver, event);
    if (callerToken)
        __tsan_release(callerToken);
    // Qt drops the copies' references inside libQt5Core, out of TSan's sight; a release on each
    // reference count stands for that drop, so the thread that drops the last reference later, and
    // frees the value, is ordered after this thread's use of it.
    for (int i = 0; i < shared.count; ++i)
        __tsan_release(shared.counts[i]);
    return true;
}

// A QObject's teardown is over: the signal-slot locks of every receiver it was connected to have
// been taken (see disconnectNotify below), and its memory is freed next.
void onRemoveQObject(QObject *object)
{
    __tsan_acquire(objectToken(object, SenderTeardown));
    if (connectTable)
        connectTable->forget(object);
}

constexpr int kRemoveQObjectHook = 4; // QHooks::RemoveQObject

[[maybe_unused]] const bool installed = [] {
    if (!annotating)
        return false;
    connectTable = new ConnectTable;
    postStamps = new PostStamps;
    __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onFree);
    static QSignalSpyCallbackSet callbacks = {&onSignalBegin, &onSlotBegin, &onSignalEnd, &onSlotEnd};
    qt_register_signal_spy_callbacks(&callbacks);
    QInternal::registerCallback(QInternal::EventNotifyCallback, &onEventNotify);
    qtHookData[kRemoveQObjectHook] = reinterpret_cast<quintptr>(&onRemoveQObject);
    return true;
}();

// ---- slot objects

// A functor or member-function slot: made before connect (or invokeMethod), used after it under
// Qt's signal-slot lock, and destroyed by whichever thread drops the last of the references Qt
// takes around each call (an atomic count inside Qt). Its construction is released once, for
// every later use; each call's end is released for its destruction only, so that two threads that
// call one slot are not ordered by it. Operations: 0 destroy, 1 call, 2 compare
// (QtPrivate::QSlotObjectBase).
class AnnotatedSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit AnnotatedSlot(QtPrivate::QSlotObjectBase *inner) : QSlotObjectBase(&AnnotatedSlot::impl), m_inner(inner)
    {
        __tsan_release(madeToken());
    }

private:
    void *madeToken() { return this; }
    void *callsEndedToken() { return objectToken(this, 1); }

    static void impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<AnnotatedSlot *>(base);
        __tsan_acquire(self->madeToken());
        // A blocking invokeMethod's caller drops its reference to the slot as the call returns.
        acquireOwnBlockingToken();
        switch (which) {
        case 0:
            __tsan_acquire(self->callsEndedToken());
            self->m_inner->destroyIfLastRef();
            delete self;
            break;
        case 1: {
            if (receiver) {
                if (Emission *emission = emissionCalling(args))
                    acquireReceiverLockOfDirectCall(*emission, receiver);
            }
            {
                DirectCallScope scope;
                self->m_inner->call(receiver, args);
            }
            __tsan_release(self->callsEndedToken());
            break;
        }
        case 2:
            *ret = self->m_inner->compare(args);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_inner;
};

// ---- pool

// A pooled runnable that runs after what happened before it was started; its end is released to
// its pool's waitForDone.
class AnnotatedRunnable : public QRunnable
{
public:
    AnnotatedRunnable(QRunnable *inner, QThreadPool *pool)
        : m_inner(inner), m_deleteInner(inner->autoDelete()), m_pool(pool)
    {
        setAutoDelete(true);
        __tsan_release(this);
    }
    void run() override
    {
        __tsan_acquire(this);
        m_inner->run();
        if (m_deleteInner)
            delete m_inner;
        __tsan_release(objectToken(m_pool, PoolDone));
    }
    void keepInner() { m_deleteInner = false; }

private:
    QRunnable *m_inner;
    bool m_deleteInner;
    QThreadPool *m_pool;
};

// ---- threads

// Released in the thread's storage clean-up, which Qt runs after the thread's finished signal
// and its deferred deletes and before it marks the thread finished and wakes wait().
struct FinishMarker
{
    QThread *thread;
    ~FinishMarker() { __tsan_release(objectToken(thread, ThreadFinished)); }
};
QThreadStorage<FinishMarker *> finishMarkers;

// ---- read-write locks: which way this thread holds each

struct HeldLock
{
    QReadWriteLock *lock;
    bool write;
};
constexpr int kHeldLocksMax = 32;
thread_local HeldLock heldLocks[kHeldLocksMax];
thread_local int heldLockCount = 0;

void noteHeld(QReadWriteLock *lock, bool write)
{
    if (heldLockCount < kHeldLocksMax)
        heldLocks[heldLockCount] = {lock, write};
    ++heldLockCount;
}

bool takeHeldIsWrite(QReadWriteLock *lock)
{
    for (int i = std::min(heldLockCount, kHeldLocksMax) - 1; i >= 0; --i) {
        if (heldLocks[i].lock == lock) {
            const bool write = heldLocks[i].write;
            for (int j = i; j + 1 < std::min(heldLockCount, kHeldLocksMax); ++j)
                heldLocks[j] = heldLocks[j + 1];
            --heldLockCount;
            return write;
        }
    }
    return true;
}

unsigned readFlag(bool write)
{
    return write ? 0 : __tsan_mutex_read_lock;
}

} // namespace

extern "C" {

// ---- QMutex, QRecursiveMutex

// QMutex and QRecursiveMutex share the entry points; TSan accepts a second lock by the owning
// thread, so one annotation serves both.
void __wrap__ZN6QMutex4lockEv(QMutex *mutex)
{
    if (!annotating)
        return __real__ZN6QMutex4lockEv(mutex);
    __tsan_mutex_pre_lock(mutex, 0);
    __real__ZN6QMutex4lockEv(mutex);
    __tsan_mutex_post_lock(mutex, 0, 0);
}

void __wrap__ZN6QMutex6unlockEv(QMutex *mutex)
{
    if (!annotating)
        return __real__ZN6QMutex6unlockEv(mutex);
    __tsan_mutex_pre_unlock(mutex, 0);
    __real__ZN6QMutex6unlockEv(mutex);
    __tsan_mutex_post_unlock(mutex, 0);
}

bool __wrap__ZN6QMutex7tryLockEi(QMutex *mutex, int timeout)
{
    if (!annotating)
        return __real__ZN6QMutex7tryLockEi(mutex, timeout);
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const bool locked = __real__ZN6QMutex7tryLockEi(mutex, timeout);
    __tsan_mutex_post_lock(mutex, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock_failed, 0);
    return locked;
}

// A destroyed mutex is forgotten, so a new one at the same address starts clean.
void __wrap__ZN6QMutexD1Ev(QMutex *mutex)
{
    if (annotating)
        __tsan_mutex_destroy(mutex, 0);
    __real__ZN6QMutexD1Ev(mutex);
}

void __wrap__ZN6QMutexD2Ev(QMutex *mutex)
{
    if (annotating)
        __tsan_mutex_destroy(mutex, 0);
    __real__ZN6QMutexD2Ev(mutex);
}

void __wrap__ZN15QRecursiveMutexD1Ev(QRecursiveMutex *mutex)
{
    if (annotating)
        __tsan_mutex_destroy(mutex, 0);
    __real__ZN15QRecursiveMutexD1Ev(mutex);
}

void __wrap__ZN15QRecursiveMutexD2Ev(QRecursiveMutex *mutex)
{
    if (annotating)
        __tsan_mutex_destroy(mutex, 0);
    __real__ZN15QRecursiveMutexD2Ev(mutex);
}

// ---- QReadWriteLock

void __wrap__ZN14QReadWriteLock11lockForReadEv(QReadWriteLock *lock)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock11lockForReadEv(lock);
    __tsan_mutex_pre_lock(lock, __tsan_mutex_read_lock);
    __real__ZN14QReadWriteLock11lockForReadEv(lock);
    __tsan_mutex_post_lock(lock, __tsan_mutex_read_lock, 0);
    noteHeld(lock, false);
}

void __wrap__ZN14QReadWriteLock12lockForWriteEv(QReadWriteLock *lock)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock12lockForWriteEv(lock);
    __tsan_mutex_pre_lock(lock, 0);
    __real__ZN14QReadWriteLock12lockForWriteEv(lock);
    __tsan_mutex_post_lock(lock, 0, 0);
    noteHeld(lock, true);
}

static bool tryLockAnnotated(QReadWriteLock *lock, bool write, const std::function<bool()> &attempt)
{
    const unsigned flags = readFlag(write) | __tsan_mutex_try_lock;
    __tsan_mutex_pre_lock(lock, flags);
    const bool locked = attempt();
    __tsan_mutex_post_lock(lock, locked ? flags : flags | __tsan_mutex_try_lock_failed, 0);
    if (locked)
        noteHeld(lock, write);
    return locked;
}

bool __wrap__ZN14QReadWriteLock14tryLockForReadEv(QReadWriteLock *lock)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock14tryLockForReadEv(lock);
    return tryLockAnnotated(lock, false, [lock] { return __real__ZN14QReadWriteLock14tryLockForReadEv(lock); });
}

bool __wrap__ZN14QReadWriteLock14tryLockForReadEi(QReadWriteLock *lock, int timeout)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock14tryLockForReadEi(lock, timeout);
    return tryLockAnnotated(lock, false,
                            [lock, timeout] { return __real__ZN14QReadWriteLock14tryLockForReadEi(lock, timeout); });
}

bool __wrap__ZN14QReadWriteLock15tryLockForWriteEv(QReadWriteLock *lock)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock15tryLockForWriteEv(lock);
    return tryLockAnnotated(lock, true, [lock] { return __real__ZN14QReadWriteLock15tryLockForWriteEv(lock); });
}

bool __wrap__ZN14QReadWriteLock15tryLockForWriteEi(QReadWriteLock *lock, int timeout)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock15tryLockForWriteEi(lock, timeout);
    return tryLockAnnotated(lock, true,
                            [lock, timeout] { return __real__ZN14QReadWriteLock15tryLockForWriteEi(lock, timeout); });
}

void __wrap__ZN14QReadWriteLock6unlockEv(QReadWriteLock *lock)
{
    if (!annotating)
        return __real__ZN14QReadWriteLock6unlockEv(lock);
    const unsigned flags = readFlag(takeHeldIsWrite(lock));
    __tsan_mutex_pre_unlock(lock, flags);
    __real__ZN14QReadWriteLock6unlockEv(lock);
    __tsan_mutex_post_unlock(lock, flags);
}

void __wrap__ZN14QReadWriteLockD1Ev(QReadWriteLock *lock)
{
    if (annotating)
        __tsan_mutex_destroy(lock, 0);
    __real__ZN14QReadWriteLockD1Ev(lock);
}

void __wrap__ZN14QReadWriteLockD2Ev(QReadWriteLock *lock)
{
    if (annotating)
        __tsan_mutex_destroy(lock, 0);
    __real__ZN14QReadWriteLockD2Ev(lock);
}

// ---- QWaitCondition: a wait gives the lock up and takes it again before it returns.

bool __wrap__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *condition, QMutex *mutex, unsigned long time)
{
    if (!annotating)
        return __real__ZN14QWaitCondition4waitEP6QMutexm(condition, mutex, time);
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
    if (!annotating)
        return __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(condition, mutex, deadline);
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(condition, mutex, deadline);
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    return woken;
}

static bool waitAnnotated(QReadWriteLock *lock, const std::function<bool()> &wait)
{
    const bool write = takeHeldIsWrite(lock);
    const unsigned flags = readFlag(write);
    __tsan_mutex_pre_unlock(lock, flags);
    __tsan_mutex_post_unlock(lock, flags);
    const bool woken = wait();
    __tsan_mutex_pre_lock(lock, flags);
    __tsan_mutex_post_lock(lock, flags, 0);
    noteHeld(lock, write);
    return woken;
}

bool __wrap__ZN14QWaitCondition4waitEP14QReadWriteLockm(QWaitCondition *condition, QReadWriteLock *lock,
                                                        unsigned long time)
{
    if (!annotating)
        return __real__ZN14QWaitCondition4waitEP14QReadWriteLockm(condition, lock, time);
    return waitAnnotated(lock,
                         [=] { return __real__ZN14QWaitCondition4waitEP14QReadWriteLockm(condition, lock, time); });
}

bool __wrap__ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(QWaitCondition *condition, QReadWriteLock *lock,
                                                                       QDeadlineTimer deadline)
{
    if (!annotating)
        return __real__ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(condition, lock, deadline);
    return waitAnnotated(lock, [=] {
        return __real__ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(condition, lock, deadline);
    });
}

// ---- QSemaphore: a release happens before every acquire that takes what it released.

void __wrap__ZN10QSemaphore7releaseEi(QSemaphore *semaphore, int n)
{
    if (annotating)
        __tsan_release(semaphore);
    __real__ZN10QSemaphore7releaseEi(semaphore, n);
}

void __wrap__ZN10QSemaphore7acquireEi(QSemaphore *semaphore, int n)
{
    __real__ZN10QSemaphore7acquireEi(semaphore, n);
    if (annotating)
        __tsan_acquire(semaphore);
}

bool __wrap__ZN10QSemaphore10tryAcquireEi(QSemaphore *semaphore, int n)
{
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEi(semaphore, n);
    if (acquired && annotating)
        __tsan_acquire(semaphore);
    return acquired;
}

bool __wrap__ZN10QSemaphore10tryAcquireEii(QSemaphore *semaphore, int n, int timeout)
{
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEii(semaphore, n, timeout);
    if (acquired && annotating)
        __tsan_acquire(semaphore);
    return acquired;
}

// ---- signals, connections, posts

// The program's own emissions: Qt's begin and end callbacks do the work; an emission whose sender
// is deleted inside it gets no end callback, so its depth is put back here.
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index,
                                                        void **argv)
{
    const int depth = postDepths.emission;
    const int emissionsBefore = emissionCount;
    __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(sender, meta, index, argv);
    postDepths.emission = depth;
    emissionCount = std::min(emissionCount, emissionsBefore);
    if (annotating)
        acquireOwnBlockingToken();
}

QMetaObject::Connection
__wrap__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        const QObject *sender, void **signal, const QObject *receiver, void **slotPtr, QtPrivate::QSlotObjectBase *slot,
        Qt::ConnectionType type, const int *types, const QMetaObject *senderMetaObject)
{
    const auto connect = [&] {
        return __real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
                sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
    };
    if (!annotating)
        return connect();
    if (slot)
        slot = new AnnotatedSlot(slot);
    return connectAnnotated(sender, receiver, false, connect);
}

// Connections by index (the spies' kind), by signature and by QMetaMethod: what the connecting
// thread did before it connected happens before each call through the connection (Qt reports the
// direct ones, see onSlotBegin, and delivers the others as meta-call events that name it).
QMetaObject::Connection __wrap__ZN11QMetaObject7connectEPK7QObjectiS2_iiPi(const QObject *sender, int signalIndex,
                                                                           const QObject *receiver, int methodIndex,
                                                                           int type, int *types)
{
    const auto connect = [=] {
        return __real__ZN11QMetaObject7connectEPK7QObjectiS2_iiPi(sender, signalIndex, receiver, methodIndex, type,
                                                                  types);
    };
    if (!annotating)
        return connect();
    return connectAnnotated(sender, receiver, true, connect);
}

QMetaObject::Connection __wrap__ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE(
        const QObject *sender, const char *signal, const QObject *receiver, const char *method, Qt::ConnectionType type)
{
    const auto connect = [=] {
        return __real__ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE(sender, signal, receiver, method, type);
    };
    if (!annotating)
        return connect();
    return connectAnnotated(sender, receiver, true, connect);
}

QMetaObject::Connection __wrap__ZN7QObject7connectEPKS_RK11QMetaMethodS1_S4_N2Qt14ConnectionTypeE(
        const QObject *sender, const QMetaMethod &signal, const QObject *receiver, const QMetaMethod &method,
        Qt::ConnectionType type)
{
    const auto connect = [&] {
        return __real__ZN7QObject7connectEPKS_RK11QMetaMethodS1_S4_N2Qt14ConnectionTypeE(sender, signal, receiver,
                                                                                         method, type);
    };
    if (!annotating)
        return connect();
    return connectAnnotated(sender, receiver, true, connect);
}

// A receiver's QObject destructor calls this on each of its senders while it holds its own
// signal-slot lock, right after it read the sender's meta-object; the sender's QObject destructor
// takes that lock before it is done (or the sender's own, after the receiver took the connection
// away under it). Reached through the virtual table of every class of the program that does not
// override it. From QObject::disconnect it runs in a thread that must hold the sender alive, so
// the sender's teardown cannot have begun.
void __wrap__ZN7QObject16disconnectNotifyERK11QMetaMethod(QObject *self, const QMetaMethod &signal)
{
    if (annotating)
        __tsan_release(objectToken(self, SenderTeardown));
    __real__ZN7QObject16disconnectNotifyERK11QMetaMethod(self, signal);
}

void __wrap__ZN7QObject11deleteLaterEv(QObject *self)
{
    ++postDepths.deleteLater;
    __real__ZN7QObject11deleteLaterEv(self);
    --postDepths.deleteLater;
}

void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event, int priority)
{
    if (annotating && event)
        __tsan_release(event);
    __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(receiver, event, priority);
}

// invokeMethod with a functor: a queued call's event is released as Qt allocates it, a blocking
// call's end is acquired as it returns.
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    if (!annotating)
        return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
                object, slot, type, ret);
    threadRecord();
    auto *annotated = new AnnotatedSlot(slot);
    ++postDepths.invoke;
    const bool invoked
            = __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
                    object, annotated, type, ret);
    --postDepths.invoke;
    acquireOwnBlockingToken();
    return invoked;
}

// invokeMethod by name: the same.
bool __wrap__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
        QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
        QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
        QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9)
{
    if (annotating)
        threadRecord();
    ++postDepths.invoke;
    const bool invoked
            = __real__ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
                    object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    --postDepths.invoke;
    if (annotating)
        acquireOwnBlockingToken();
    return invoked;
}

// ---- threads

void __wrap__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority)
{
    static const char *const marker = "_kestrin_tsan_finish";
    if (annotating && !thread->property(marker).toBool()) {
        thread->setProperty(marker, true);
        QObject::connect(
                thread, &QThread::started, thread,
                [thread] {
                    if (!finishMarkers.hasLocalData())
                        finishMarkers.setLocalData(new FinishMarker{thread});
                },
                Qt::DirectConnection);
    }
    __real__ZN7QThread5startENS_8PriorityE(thread, priority);
}

bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline)
{
    const bool finished = __real__ZN7QThread4waitE14QDeadlineTimer(thread, deadline);
    if (finished && annotating)
        __tsan_acquire(objectToken(thread, ThreadFinished));
    return finished;
}

bool __wrap__ZN7QThread4waitEm(QThread *thread, unsigned long time)
{
    const bool finished = __real__ZN7QThread4waitEm(thread, time);
    if (finished && annotating)
        __tsan_acquire(objectToken(thread, ThreadFinished));
    return finished;
}

// ---- meta-types: a registered type's copies and destructions go through the trampolines above.

int __wrap__ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject(
        const QByteArray &name, QMetaType::Destructor destructor, QMetaType::Constructor constructor, int size,
        QMetaType::TypeFlags flags, const QMetaObject *metaObject)
{
    if (annotatingNow() && constructor && destructor)
        std::tie(constructor, destructor) = trampolinesFor(constructor, destructor);
    return __real__ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject(
            name, destructor, constructor, size, flags, metaObject);
}

// ---- thread pool and futures

void __wrap__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *pool, QRunnable *runnable, int priority)
{
    if (!annotating || !runnable)
        return __real__ZN11QThreadPool5startEP9QRunnablei(pool, runnable, priority);
    __real__ZN11QThreadPool5startEP9QRunnablei(pool, new AnnotatedRunnable(runnable, pool), priority);
}

bool __wrap__ZN11QThreadPool8tryStartEP9QRunnable(QThreadPool *pool, QRunnable *runnable)
{
    if (!annotating || !runnable)
        return __real__ZN11QThreadPool8tryStartEP9QRunnable(pool, runnable);
    auto *annotated = new AnnotatedRunnable(runnable, pool);
    if (__real__ZN11QThreadPool8tryStartEP9QRunnable(pool, annotated))
        return true;
    // Not taken: the caller keeps its runnable.
    annotated->keepInner();
    delete annotated;
    return false;
}

// The functor forms make their runnable inside Qt: made here instead, they take the path above.
void __wrap__ZN11QThreadPool5startESt8functionIFvvEEi(QThreadPool *pool, std::function<void()> function, int priority)
{
    if (!function)
        return;
    __wrap__ZN11QThreadPool5startEP9QRunnablei(pool, QRunnable::create(std::move(function)), priority);
}

bool __wrap__ZN11QThreadPool8tryStartESt8functionIFvvEE(QThreadPool *pool, std::function<void()> function)
{
    if (!function)
        return false;
    QRunnable *runnable = QRunnable::create(std::move(function));
    if (__wrap__ZN11QThreadPool8tryStartEP9QRunnable(pool, runnable))
        return true;
    delete runnable;
    return false;
}

bool __wrap__ZN11QThreadPool11waitForDoneEi(QThreadPool *pool, int msecs)
{
    const bool done = __real__ZN11QThreadPool11waitForDoneEi(pool, msecs);
    if (done && annotating)
        __tsan_acquire(objectToken(pool, PoolDone));
    return done;
}

void __wrap__ZN20QFutureInterfaceBase14reportFinishedEv(QFutureInterfaceBase *future)
{
    if (annotating)
        __tsan_release(futureToken(future));
    __real__ZN20QFutureInterfaceBase14reportFinishedEv(future);
}

void __wrap__ZN20QFutureInterfaceBase18reportResultsReadyEii(QFutureInterfaceBase *future, int begin, int end)
{
    if (annotating)
        __tsan_release(futureToken(future));
    __real__ZN20QFutureInterfaceBase18reportResultsReadyEii(future, begin, end);
}

void __wrap__ZN20QFutureInterfaceBase15waitForFinishedEv(QFutureInterfaceBase *future)
{
    __real__ZN20QFutureInterfaceBase15waitForFinishedEv(future);
    if (annotating)
        __tsan_acquire(futureToken(future));
}

void __wrap__ZN20QFutureInterfaceBase13waitForResultEi(QFutureInterfaceBase *future, int index)
{
    __real__ZN20QFutureInterfaceBase13waitForResultEi(future, index);
    if (annotating)
        __tsan_acquire(futureToken(future));
}

void __wrap__ZN18QFutureWatcherBase15waitForFinishedEv(QFutureWatcherBase *watcher)
{
    __real__ZN18QFutureWatcherBase15waitForFinishedEv(watcher);
    if (annotating)
        __tsan_acquire(futureToken(&watchedFutureOf(watcher)));
}

} // extern "C"
