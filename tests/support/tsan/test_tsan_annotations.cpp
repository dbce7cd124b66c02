// The ThreadSanitizer annotations of Qt's orders (qtlocks.cpp), checked on small programs: each
// case runs as a child process of this program under the suite's TSan settings, once with the
// annotations and once with them off (KESTRIN_TSAN_QT_ANNOTATIONS=off). A hand-over that Qt orders
// must be reported only without them, which shows the case is a real race that only Qt's order
// keeps apart; accesses Qt does not order must be reported either way.
//
// The threads of a case wait for each other on relaxed atomics, sleeps and Qt's count of the
// events waiting for an object only: TSan takes no order from any of them, so whatever order it
// sees comes from Qt and the annotations.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// The data each case hands from one thread to another; a report names it.
int handedValue = 0;
int handedBack = 0;

std::atomic<int> stage{0};
std::atomic<int> destroyedValue{0};
// A receiving thread waits in a call while receiverHeld is set, and tells it has begun to.
std::atomic<bool> receiverHeld{false};
std::atomic<bool> receiverHolding{false};

void waitForStage(int wanted)
{
    while (stage.load(std::memory_order_relaxed) < wanted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void reachStage(int reached)
{
    stage.store(reached, std::memory_order_relaxed);
}

} // namespace

// A value of the program's own type handed over by a queued call: Qt copies it with the type's
// copy constructor, which is instrumented code, and the copy is read by the call and by the
// destructor wherever Qt destroys it.
struct HandedRecord
{
    int values[4] = {};
    HandedRecord() = default;
    HandedRecord(const HandedRecord &other)
    {
        for (int i = 0; i < 4; ++i)
            values[i] = other.values[i];
    }
    HandedRecord &operator=(const HandedRecord &) = default;
    // A volatile read, so that the optimiser keeps it whatever it makes of the ending object.
    ~HandedRecord() { destroyedValue.store(*static_cast<const volatile int *>(values), std::memory_order_relaxed); }
};
Q_DECLARE_METATYPE(HandedRecord)

class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping();
    void text(const QString &text);
    void lines(const QStringList &lines);
    void record(const HandedRecord &record);
    // moc adds a clone without the argument, which a connection by signature may name.
    void counted(int count = 0);
};

// A sender whose disconnectNotify shows that a receiver's destructor has gone past the senders
// connected after it.
class NotifyingSender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping();

protected:
    void disconnectNotify(const QMetaMethod &) override
    {
        reachStage(1);
        waitForStage(2);
    }
};

class Receiver : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void readValue()
    {
        handedBack = handedValue + 1;
        reachStage(1);
    }
    void writeValue() { handedValue += 1; }
    // The slot QMetaObject::connectSlotsByName connects to the ping() of a child named "source".
    void on_source_ping() { readValue(); }
    void takeRecord(const HandedRecord &record)
    {
        handedBack = record.values[0] + record.values[3];
        reachStage(1);
    }

public:
    // The events posted to it that Qt has not delivered yet: Qt's own count, which it keeps under
    // its lock of the posted events; read only as a condition to wait on, no order taken from it.
    int postsWaiting() const { return static_cast<const volatile int &>(d_ptr->postedEvents); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            readValue();
            return true;
        }
        return QObject::event(event);
    }
};

class Tracker : public QObject
{
public:
    ~Tracker() override
    {
        handedBack = handedValue + 1;
        reachStage(1);
    }
};

namespace {

// A receiver living in a thread of its own with an event loop, started before the case writes.
struct ReceiverThread
{
    QThread thread;
    Receiver receiver;
    ReceiverThread()
    {
        receiver.moveToThread(&thread);
        thread.start();
    }
    ~ReceiverThread()
    {
        thread.quit();
        thread.wait();
    }
};

// Thread A writes and emits a signal with no connection; thread B emits the same signal 200 ms
// later and reads. An emission orders nothing.
void emitWithoutConnection()
{
    Emitter shared;
    std::thread a([&] {
        handedValue = 1;
        Q_EMIT shared.ping();
    });
    std::thread b([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Q_EMIT shared.ping();
        handedBack = handedValue;
    });
    a.join();
    b.join();
}

// The same with a direct connection: its slot runs inside each emission, in the emitting thread.
void emitWithDirectConnection()
{
    Emitter shared;
    QObject::connect(&shared, &Emitter::ping, [] {});
    std::thread a([&] {
        handedValue = 2;
        Q_EMIT shared.ping();
    });
    std::thread b([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Q_EMIT shared.ping();
        handedBack = handedValue;
    });
    a.join();
    b.join();
}

// A queued call's post happens before its delivery, whichever way it is made.
void queuedHandover(const std::function<void(Emitter &, Receiver &)> &connect,
                    const std::function<void(Emitter &, Receiver &)> &send)
{
    Emitter emitter;
    ReceiverThread receiving;
    connect(emitter, receiving.receiver);
    handedValue = 1;
    send(emitter, receiving.receiver);
    waitForStage(1);
}

void emitPing(Emitter &emitter, Receiver &)
{
    Q_EMIT emitter.ping();
}

void noConnection(Emitter &, Receiver &) { }

// A blocking-queued call: its post before the call, and the call before the caller goes on.
void blockingHandover(const std::function<void(Emitter &, Receiver &)> &connect,
                      const std::function<void(Emitter &, Receiver &)> &send)
{
    Emitter emitter;
    ReceiverThread receiving;
    connect(emitter, receiving.receiver);
    handedValue = 1;
    send(emitter, receiving.receiver);
    handedValue = handedBack;
}

// Qt's locks used by the program: what one thread did before it let the lock go happens before
// what the next holder does.
void lockHandover(const std::function<void()> &lockForWriter, const std::function<void()> &lockForReader,
                  const std::function<void()> &unlock)
{
    std::thread a([&] {
        lockForWriter();
        handedValue = 1;
        unlock();
        reachStage(1);
    });
    std::thread b([&] {
        waitForStage(1);
        lockForReader();
        handedBack = handedValue;
        unlock();
    });
    a.join();
    b.join();
}

// A connection made in one thread is made before the slot runs in another: what the connecting
// thread did before it connected happens before the call.
void connectionBeforeDirectCall(
        const std::function<void(Emitter &, Receiver &)> &connect,
        const std::function<void(Emitter &)> &emitSignal = [](Emitter &e) { Q_EMIT e.ping(); })
{
    Emitter emitter;
    Receiver receiver;
    std::thread emitting([&] {
        waitForStage(1);
        emitSignal(emitter);
    });
    handedValue = 1;
    connect(emitter, receiver);
    reachStage(1);
    emitting.join();
}

void connectOtherToReadValue(Emitter &other, Receiver &receiver)
{
    QObject::connect(&other, SIGNAL(ping()), &receiver, SLOT(readValue()), Qt::DirectConnection);
}

// Thread A does its part (a write, or an emission whose slot writes), then connects a sender of
// its own into the receiver (by signature unless told otherwise); 200 ms later the main thread,
// the receiver's and its sender's, calls into the receiver some other way (a direct connection
// made before A started, a posted invokeMethod). Qt orders A's connect before calls through A's
// connection only, and an emission in the sender's own thread takes no signal-slot lock that A's
// connect took; an emission in another thread takes the receiver's, which a connect Qt refused
// before it came to its locks never took.
void connectElsewhereBeforeCall(const char *slot, const std::function<void(Emitter &)> &before,
                                const std::function<void(Emitter &, Receiver &)> &call,
                                const std::function<void(Emitter &other, Receiver &)> &connectOther
                                = connectOtherToReadValue)
{
    Emitter emitter;
    Receiver receiver;
    QObject::connect(&emitter, SIGNAL(ping()), &receiver, slot, Qt::DirectConnection);
    std::thread a([&] {
        before(emitter);
        Emitter other;
        connectOther(other, receiver);
        reachStage(1);
        // The other sender stays until the call is made.
        waitForStage(3);
    });
    waitForStage(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    call(emitter, receiver);
    reachStage(3);
    a.join();
}

void writeBeforeConnect(Emitter &)
{
    handedValue = 1;
}

// A case that is not what it claims to be (a connect Qt was to refuse was made): the test fails on
// this line whatever TSan says.
void expectInCase(bool holds, const char *what)
{
    if (!holds)
        std::fprintf(stderr, "case setup failed: %s\n", what);
}

constexpr auto kUniqueDirect = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);

void connectPingToReadValue(Emitter &e, Receiver &r)
{
    expectInCase(QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), Qt::DirectConnection), "connect");
}

// The main thread connects the emitter's ping() to the receiver's readValue() by signature
// (first) before thread A starts; A writes, then asks for a connection of the same four again
// (again); 200 ms later the main thread emits and the slot reads. Qt orders A's connect before the
// calls through a connection that connect made, and before no other: a duplicate leaves the
// older connection's call unordered, as a unique connect Qt refuses and a duplicate removed again
// do. Once the older connection is gone, A's is the only one, and its call comes after A's connect.
void connectAgainBeforeCall(const std::function<void(Emitter &, Receiver &)> &first,
                            const std::function<void(Emitter &, Receiver &)> &again)
{
    Emitter emitter;
    Receiver receiver;
    first(emitter, receiver);
    std::thread a([&] {
        handedValue = 1;
        again(emitter, receiver);
        reachStage(1);
    });
    waitForStage(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Q_EMIT emitter.ping();
    a.join();
}

// From a thread that Qt has not seen emit before: an emission outside the sender's thread.
void emitPingFromAnotherThread(Emitter &emitter, Receiver &)
{
    std::thread b([&emitter] { Q_EMIT emitter.ping(); });
    b.join();
}

void connectPingToReadValueByMetaMethod(Emitter &e, Receiver &r)
{
    expectInCase(QObject::connect(&e, QMetaMethod::fromSignal(&Emitter::ping), &r,
                                  r.metaObject()->method(r.metaObject()->indexOfSlot("readValue()")),
                                  Qt::DirectConnection),
                 "connect");
}

// The connection QMetaObject::connectSlotsByName makes for the emitter as a child named "source",
// inside Qt, where no wrapper sees it.
void connectPingBySlotName(Emitter &e, Receiver &r)
{
    e.setObjectName(QStringLiteral("source"));
    e.setParent(&r);
    QMetaObject::connectSlotsByName(&r);
    e.setParent(nullptr);
    // Before any other thread starts: the call it makes is ordered before all they do.
    Q_EMIT e.ping();
    expectInCase(stage.load(std::memory_order_relaxed) == 1, "connected by slot name");
    reachStage(0);
}

// The main thread connects the emitter's ping() to the receiver's readValue() by signature, the
// receiver living in a thread of its own that waits in a call, so that what is posted to it waits
// too. Then a call is posted through the connection (a blocking one by another thread, which
// waits for it) and the connection is removed; thread A writes and connects the same four again,
// now the one live connection; the receiving thread goes on and delivers the call, which reads. Qt
// delivers a call it queued whatever became of its connection since, and orders it after nothing A
// did. Posted once A has connected (postedAfter), the call goes through A's connection and comes
// after A's connect.
void callQueuedAroundConnectAgain(Qt::ConnectionType type, bool postedAfter)
{
    Emitter emitter;
    ReceiverThread receiving;
    Receiver &receiver = receiving.receiver;
    expectInCase(QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(readValue()), type), "first connect");
    receiverHeld.store(true, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
            &receiver,
            [] {
                receiverHolding.store(true, std::memory_order_relaxed);
                while (receiverHeld.load(std::memory_order_relaxed))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            Qt::QueuedConnection);
    while (!receiverHolding.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread caller;
    const auto post = [&] {
        if (type == Qt::BlockingQueuedConnection) {
            caller = std::thread([&emitter] { Q_EMIT emitter.ping(); });
            while (receiver.postsWaiting() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            Q_EMIT emitter.ping();
        }
    };
    if (!postedAfter)
        post();
    expectInCase(QObject::disconnect(&emitter, SIGNAL(ping()), &receiver, SLOT(readValue())),
                 "first connection removed");
    std::atomic<bool> connectedAgain{false};
    std::thread a([&] {
        handedValue = 1;
        expectInCase(QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(readValue()), type), "connect again");
        connectedAgain.store(true, std::memory_order_relaxed);
    });
    while (!connectedAgain.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (postedAfter)
        post();
    receiverHeld.store(false, std::memory_order_relaxed);
    waitForStage(1);
    if (caller.joinable())
        caller.join();
    a.join();
}

// A captured value whose destruction reads what the calls wrote.
struct CallRecord
{
    int *written = nullptr;
    ~CallRecord()
    {
        if (written)
            handedValue = *written;
    }
};

// A queued call's copy of a shared value is dropped by Qt after the call; the thread that drops
// the last reference afterwards, and frees the value, comes after the call's use of it.
template<typename Value>
void sharedValueHandedOver(void (Emitter::*signal)(const Value &), Value value, int (*use)(const Value &))
{
    Emitter emitter;
    ReceiverThread receiving;
    QObject::connect(
            &emitter, signal, &receiving.receiver,
            [use](const Value &received) {
                handedBack = use(received);
                reachStage(1);
            },
            Qt::QueuedConnection);
    std::thread sender([&] {
        Q_EMIT(emitter.*signal)(value);
        waitForStage(1);
        // Long past the call's event, whose copy held the other reference.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        value = Value();
    });
    sender.join();
}

// A queued call's copy of a value of the program's own type is made in the sending thread before
// the post; the call reads it in the receiving thread, which destroys it after the call.
void recordHandedOver(const std::function<void(Emitter &, Receiver &, const HandedRecord &)> &send)
{
    qRegisterMetaType<HandedRecord>();
    Emitter emitter;
    ReceiverThread receiving;
    QObject::connect(
            &emitter, &Emitter::record, &receiving.receiver,
            [&receiving](const HandedRecord &record) { receiving.receiver.takeRecord(record); }, Qt::QueuedConnection);
    std::thread sender([&] {
        HandedRecord record;
        record.values[0] = 3;
        record.values[3] = 4;
        send(emitter, receiving.receiver, record);
        waitForStage(1);
    });
    sender.join();
}

// A queued call that is never delivered: the receiver is destroyed with the call still posted,
// and its thread destroys the copy the sending thread made.
void recordNeverDelivered()
{
    qRegisterMetaType<HandedRecord>();
    Emitter emitter;
    auto *receiver = new Receiver;
    QObject::connect(&emitter, &Emitter::record, receiver, &Receiver::takeRecord, Qt::QueuedConnection);
    std::thread sender([&] {
        HandedRecord record;
        record.values[0] = 5;
        Q_EMIT emitter.record(record);
        reachStage(1);
        // Still running while the receiver goes: a join would order the two threads by itself.
        waitForStage(2);
    });
    waitForStage(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    delete receiver;
    reachStage(2);
    sender.join();
}

// Every call of a slot ends before the slot is destroyed, here in another thread than the call's.
void slotDestroyedAfterItsCall()
{
    Emitter emitter;
    ReceiverThread receiving;
    auto record = std::make_shared<CallRecord>();
    record->written = &handedBack;
    const QMetaObject::Connection connection = QObject::connect(
            &emitter, &Emitter::ping, &receiving.receiver,
            [record] {
                handedBack = 1;
                reachStage(1);
            },
            Qt::QueuedConnection);
    record.reset();
    Q_EMIT emitter.ping();
    waitForStage(1);
    // Long past the call's event, which held the other reference to the slot.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QObject::disconnect(connection);
}

// A receiver's destructor reads each sender's meta-object under its own signal-slot lock, and a
// sender's destructor in another thread frees the sender only after taking that lock. The
// receiver's thread holds inside the disconnectNotify of a sender it meets after the first one,
// while the other thread deletes the first sender.
void senderFreedWhileReceiverDisconnects()
{
    auto *first = new Emitter;
    auto *later = new NotifyingSender;
    std::thread receiverThread([&] {
        auto *receiver = new QObject;
        // A receiver meets its senders newest first.
        QObject::connect(later, &NotifyingSender::ping, receiver, [] {});
        QObject::connect(first, &Emitter::ping, receiver, [] {});
        delete receiver;
    });
    std::thread senderThread([&] {
        waitForStage(1);
        delete first;
        reachStage(2);
    });
    receiverThread.join();
    senderThread.join();
    delete later;
}

class FinishingThread : public QThread
{
public:
    Tracker *tracker = nullptr;
    void run() override
    {
        handedValue = 1;
        tracker = new Tracker;
        connect(this, &QThread::finished, tracker, &QObject::deleteLater, Qt::DirectConnection);
    }
};

// What a thread did, its deferred deletes at its end included, happens before wait() returns.
void threadFinish()
{
    FinishingThread thread;
    thread.start();
    thread.wait();
    handedValue = handedBack + 1;
}

// A pooled task's start before its run, and its end before the pool's waitForDone.
void poolTask()
{
    QThreadPool pool;
    handedValue = 1;
    pool.start([] { handedBack = handedValue + 1; });
    pool.waitForDone();
    handedValue = handedBack;
}

// A mutex of the program's own destroyed while another thread holds it (that thread ends first,
// so that the destroy cannot wait for it).
void destroyedWhileLocked()
{
    auto *mutex = new pthread_mutex_t;
    pthread_mutex_init(mutex, nullptr);
    std::thread holder([mutex] { pthread_mutex_lock(mutex); });
    holder.join();
    pthread_mutex_destroy(mutex);
    delete mutex;
}

const std::map<std::string, std::function<void()>> &cases()
{
    static const std::map<std::string, std::function<void()>> all = {
            {"emit-without-connection", emitWithoutConnection},
            {"emit-with-direct-connection", emitWithDirectConnection},
            {"queued-functor-connection",
             [] {
                 queuedHandover([](Emitter &e,
                                   Receiver &r) { QObject::connect(&e, &Emitter::ping, &r, [&r] { r.readValue(); }); },
                                emitPing);
             }},
            {"queued-signature-connection",
             [] {
                 queuedHandover(
                         [](Emitter &e, Receiver &r) {
                             QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), Qt::QueuedConnection);
                         },
                         emitPing);
             }},
            {"queued-invoke-functor",
             [] {
                 queuedHandover(noConnection, [](Emitter &, Receiver &r) {
                     QMetaObject::invokeMethod(
                             &r, [&r] { r.readValue(); }, Qt::QueuedConnection);
                 });
             }},
            {"queued-invoke-by-name",
             [] {
                 queuedHandover(noConnection, [](Emitter &, Receiver &r) {
                     QMetaObject::invokeMethod(&r, "readValue", Qt::QueuedConnection);
                 });
             }},
            {"posted-event",
             [] {
                 queuedHandover(noConnection, [](Emitter &, Receiver &r) {
                     QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
                 });
             }},
            {"delete-later",
             [] {
                 QThread thread;
                 auto *tracker = new Tracker;
                 tracker->moveToThread(&thread);
                 thread.start();
                 handedValue = 1;
                 tracker->deleteLater();
                 waitForStage(1);
                 thread.quit();
                 thread.wait();
             }},
            {"blocking-functor-connection",
             [] {
                 blockingHandover(
                         [](Emitter &e, Receiver &r) {
                             QObject::connect(
                                     &e, &Emitter::ping, &r, [&r] { r.readValue(); }, Qt::BlockingQueuedConnection);
                         },
                         emitPing);
             }},
            {"blocking-signature-connection",
             [] {
                 blockingHandover(
                         [](Emitter &e, Receiver &r) {
                             QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), Qt::BlockingQueuedConnection);
                         },
                         emitPing);
             }},
            {"blocking-invoke-functor",
             [] {
                 blockingHandover(noConnection, [](Emitter &, Receiver &r) {
                     QMetaObject::invokeMethod(
                             &r, [&r] { r.readValue(); }, Qt::BlockingQueuedConnection);
                 });
             }},
            {"blocking-invoke-by-name",
             [] {
                 blockingHandover(noConnection, [](Emitter &, Receiver &r) {
                     QMetaObject::invokeMethod(&r, "readValue", Qt::BlockingQueuedConnection);
                 });
             }},
            {"mutex",
             [] {
                 QMutex mutex;
                 auto lock = [&] {
                     mutex.lock();
                 };
                 lockHandover(lock, lock, [&] { mutex.unlock(); });
             }},
            {"recursive-mutex",
             [] {
                 QRecursiveMutex mutex;
                 auto lock = [&] {
                     mutex.lock();
                     mutex.lock();
                     mutex.unlock();
                 };
                 lockHandover(lock, lock, [&] { mutex.unlock(); });
             }},
            {"read-write-lock",
             [] {
                 QReadWriteLock lock;
                 lockHandover([&] { lock.lockForWrite(); }, [&] { lock.lockForRead(); }, [&] { lock.unlock(); });
             }},
            {"semaphore",
             [] {
                 QSemaphore semaphore;
                 lockHandover([] {}, [&] { semaphore.acquire(); }, [&] { semaphore.release(); });
             }},
            {"functor-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall([](Emitter &e, Receiver &r) {
                     QObject::connect(
                             &e, &Emitter::ping, &r, [&r] { r.readValue(); }, Qt::DirectConnection);
                 });
             }},
            {"index-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall([](Emitter &e, Receiver &r) {
                     QMetaObject::connect(&e, e.metaObject()->indexOfSignal("ping()"), &r,
                                          r.metaObject()->indexOfSlot("readValue()"), Qt::DirectConnection);
                 });
             }},
            {"signature-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall([](Emitter &e, Receiver &r) {
                     QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), Qt::DirectConnection);
                 });
             }},
            // Spelt as Qt finds them only once it has normalised them.
            {"unnormalised-signature-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall(
                         [](Emitter &e, Receiver &r) {
                             QObject::connect(&e, SIGNAL(text(const QString &)), &r, SLOT(readValue()),
                                              Qt::DirectConnection);
                         },
                         [](Emitter &e) { Q_EMIT e.text(QString()); });
             }},
            {"cloned-signal-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall(
                         [](Emitter &e, Receiver &r) {
                             QObject::connect(&e, SIGNAL(counted()), &r, SLOT(readValue()), Qt::DirectConnection);
                         },
                         [](Emitter &e) { Q_EMIT e.counted(); });
             }},
            {"connect-elsewhere-before-direct-call",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPing);
             }},
            {"connect-elsewhere-before-posted-invoke",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, [](Emitter &, Receiver &r) {
                     QMetaObject::invokeMethod(&r, "readValue", Qt::QueuedConnection);
                     QCoreApplication::sendPostedEvents(&r);
                 });
             }},
            // An emission outside the sender's thread takes the receiver's lock, which A's connect took.
            {"connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread);
             }},
            {"functor-connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread,
                                            [](Emitter &other, Receiver &r) {
                                                QObject::connect(
                                                        &other, &Emitter::ping, &r, [&r] { r.readValue(); },
                                                        Qt::DirectConnection);
                                            });
             }},
            {"meta-method-connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread,
                                            connectPingToReadValueByMetaMethod);
             }},
            // Connects Qt refuses before it takes any lock: A's connect orders nothing.
            {"no-such-slot-connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread,
                                            [](Emitter &other, Receiver &r) {
                                                expectInCase(!QObject::connect(&other, SIGNAL(ping()), &r,
                                                                               SLOT(noSuchSlot()),
                                                                               Qt::DirectConnection),
                                                             "connect refused");
                                            });
             }},
            {"no-such-signal-connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread,
                                            [](Emitter &other, Receiver &r) {
                                                expectInCase(!QObject::connect(&other, SIGNAL(noSuchSignal()), &r,
                                                                               SLOT(readValue()), Qt::DirectConnection),
                                                             "connect refused");
                                            });
             }},
            {"mismatched-arguments-connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread,
                                            [](Emitter &other, Receiver &r) {
                                                expectInCase(!QObject::connect(&other, SIGNAL(text(QString)), &r,
                                                                               SLOT(takeRecord(HandedRecord)),
                                                                               Qt::DirectConnection),
                                                             "connect refused");
                                            });
             }},
            {"foreign-method-connect-elsewhere-before-direct-call-from-another-thread",
             [] {
                 connectElsewhereBeforeCall(
                         SLOT(readValue()), writeBeforeConnect, emitPingFromAnotherThread,
                         [](Emitter &other, Receiver &r) {
                             expectInCase(!QObject::connect(&other, QMetaMethod::fromSignal(&Emitter::ping), &r,
                                                            QMetaMethod::fromSignal(&NotifyingSender::ping),
                                                            Qt::DirectConnection),
                                          "connect refused");
                         });
             }},
            // A direct connection called from two threads: A's emission writes in the slot, and so
            // does the sender's thread's later one.
            {"direct-calls-around-connect-elsewhere",
             [] {
                 connectElsewhereBeforeCall(
                         SLOT(writeValue()), [](Emitter &e) { Q_EMIT e.ping(); }, emitPing);
             }},
            {"unique-signature-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall([](Emitter &e, Receiver &r) {
                     expectInCase(QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), kUniqueDirect),
                                  "unique connect made");
                 });
             }},
            {"duplicate-signature-connection-before-direct-call",
             [] {
                 connectAgainBeforeCall(connectPingToReadValue, connectPingToReadValue);
             }},
            {"refused-unique-signature-connection-before-direct-call",
             [] {
                 connectAgainBeforeCall(connectPingToReadValue, [](Emitter &e, Receiver &r) {
                     expectInCase(!QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), kUniqueDirect),
                                  "unique connect refused");
                 });
             }},
            {"refused-unique-index-connection-before-direct-call",
             [] {
                 connectAgainBeforeCall(connectPingToReadValue, [](Emitter &e, Receiver &r) {
                     expectInCase(!QMetaObject::connect(&e, e.metaObject()->indexOfSignal("ping()"), &r,
                                                        r.metaObject()->indexOfSlot("readValue()"), kUniqueDirect),
                                  "unique connect refused");
                 });
             }},
            {"removed-duplicate-signature-connection-before-direct-call",
             [] {
                 connectAgainBeforeCall(connectPingToReadValue, [](Emitter &e, Receiver &r) {
                     const QMetaObject::Connection duplicate
                             = QObject::connect(&e, SIGNAL(ping()), &r, SLOT(readValue()), Qt::DirectConnection);
                     expectInCase(QObject::disconnect(duplicate), "duplicate removed");
                 });
             }},
            {"signature-connection-made-again-before-direct-call",
             [] {
                 connectAgainBeforeCall(
                         [](Emitter &e, Receiver &r) {
                             connectPingToReadValue(e, r);
                             expectInCase(QObject::disconnect(&e, SIGNAL(ping()), &r, SLOT(readValue())),
                                          "first connection removed");
                         },
                         connectPingToReadValue);
             }},
            {"meta-method-connection-before-direct-call",
             [] {
                 connectionBeforeDirectCall(connectPingToReadValueByMetaMethod);
             }},
            // The older connection was made by the QMetaMethod overload, or inside Qt.
            {"duplicate-of-meta-method-connection-before-direct-call",
             [] {
                 connectAgainBeforeCall(connectPingToReadValueByMetaMethod, connectPingToReadValue);
             }},
            {"duplicate-of-slot-name-connection-before-direct-call",
             [] {
                 connectAgainBeforeCall(connectPingBySlotName, [](Emitter &e, Receiver &r) {
                     expectInCase(
                             QObject::connect(&e, SIGNAL(ping()), &r, SLOT(on_source_ping()), Qt::DirectConnection),
                             "connect");
                 });
             }},
            {"queued-call-of-removed-connection-after-connect-again",
             [] {
                 callQueuedAroundConnectAgain(Qt::QueuedConnection, false);
             }},
            {"blocking-call-of-removed-connection-after-connect-again",
             [] {
                 callQueuedAroundConnectAgain(Qt::BlockingQueuedConnection, false);
             }},
            {"queued-call-through-connection-made-again",
             [] {
                 callQueuedAroundConnectAgain(Qt::QueuedConnection, true);
             }},
            {"blocking-call-through-connection-made-again",
             [] {
                 callQueuedAroundConnectAgain(Qt::BlockingQueuedConnection, true);
             }},
            {"slot-destroyed-after-its-call", slotDestroyedAfterItsCall},
            {"queued-string-dropped-after-its-call",
             [] {
                 sharedValueHandedOver<QString>(&Emitter::text, QString(64, QLatin1Char('a')),
                                                [](const QString &t) { return int(t.size()); });
             }},
            {"queued-string-list-dropped-after-its-call",
             [] {
                 sharedValueHandedOver<QStringList>(
                         &Emitter::lines, QStringList{QString(64, QLatin1Char('b')), QStringLiteral("c")},
                         [](const QStringList &l) { return int(l.size() + l.first().size()); });
             }},
            {"queued-record-copy",
             [] {
                 recordHandedOver([](Emitter &e, Receiver &, const HandedRecord &record) { Q_EMIT e.record(record); });
             }},
            {"queued-record-copy-by-name",
             [] {
                 recordHandedOver([](Emitter &, Receiver &r, const HandedRecord &record) {
                     QMetaObject::invokeMethod(&r, "takeRecord", Qt::QueuedConnection, Q_ARG(HandedRecord, record));
                 });
             }},
            {"queued-record-copy-never-delivered", recordNeverDelivered},
            {"sender-freed-while-receiver-disconnects", senderFreedWhileReceiverDisconnects},
            {"thread-finish", threadFinish},
            {"pool-task", poolTask},
            {"destroyed-while-locked", destroyedWhileLocked},
    };
    return all;
}

struct CaseExpectation
{
    const char *name;
    bool reportedWithAnnotations;
};

void PrintTo(const CaseExpectation &expectation, std::ostream *os)
{
    *os << expectation.name;
}

struct ChildRun
{
    int exitCode = -1;
    bool finished = false;
    QString errors;
};

ChildRun runCase(const char *name, bool annotated)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString options = environment.value(QStringLiteral("TSAN_OPTIONS"));
    // The suite's suppressions, as scripts/sanitizer-env.sh sets them, also when ctest runs alone.
    if (!options.contains(QLatin1String("suppressions=")))
        options = QStringLiteral("suppressions=" KESTRIN_TSAN_SUPPRESSIONS) + QLatin1Char(':') + options;
    environment.insert(QStringLiteral("TSAN_OPTIONS"), options);
    if (annotated)
        environment.remove(QStringLiteral("KESTRIN_TSAN_QT_ANNOTATIONS"));
    else
        environment.insert(QStringLiteral("KESTRIN_TSAN_QT_ANNOTATIONS"), QStringLiteral("off"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), QString::fromLatin1(name)});
    ChildRun run;
    run.finished = child.waitForStarted(120000) && child.waitForFinished(600000);
    run.exitCode = child.exitCode();
    run.errors = QString::fromLocal8Bit(child.readAllStandardError());
    return run;
}

bool reportsRace(const ChildRun &run)
{
    return run.errors.contains(QLatin1String("WARNING: ThreadSanitizer: data race"))
           && run.errors.contains(QRegularExpression(QStringLiteral("handedValue|handedBack|Emitter|HandedRecord")));
}

class QtOrderAnnotations : public ::testing::TestWithParam<CaseExpectation>
{ };

TEST_P(QtOrderAnnotations, ReportOnlyWhatQtDoesNotOrder)
{
    const CaseExpectation expectation = GetParam();
    const ChildRun annotated = runCase(expectation.name, true);
    ASSERT_TRUE(annotated.finished) << annotated.errors.toStdString();
    EXPECT_FALSE(annotated.errors.contains(QLatin1String("case setup failed"))) << annotated.errors.toStdString();
    if (expectation.reportedWithAnnotations) {
        EXPECT_TRUE(reportsRace(annotated)) << annotated.errors.toStdString();
    } else {
        EXPECT_EQ(annotated.exitCode, 0) << annotated.errors.toStdString();
        EXPECT_FALSE(annotated.errors.contains(QLatin1String("ThreadSanitizer"))) << annotated.errors.toStdString();
    }
    const ChildRun plain = runCase(expectation.name, false);
    ASSERT_TRUE(plain.finished) << plain.errors.toStdString();
    EXPECT_FALSE(plain.errors.contains(QLatin1String("case setup failed"))) << plain.errors.toStdString();
    EXPECT_TRUE(reportsRace(plain)) << plain.errors.toStdString();
}

// Xlib's destroy of its display lock goes past TSan's check (xlibdisplaylock.cpp); every other
// destroy stays checked.
TEST(MutexDestroyCheck, AMutexDestroyedWhileTakenIsReported)
{
    for (const bool annotated : {true, false}) {
        const ChildRun run = runCase("destroyed-while-locked", annotated);
        ASSERT_TRUE(run.finished) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QLatin1String("WARNING: ThreadSanitizer: destroy of a locked mutex")))
                << annotated << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QLatin1String("destroyedWhileLocked"))) << run.errors.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
        Cases, QtOrderAnnotations,
        ::testing::Values(
                CaseExpectation{"emit-without-connection", true}, CaseExpectation{"emit-with-direct-connection", true},
                CaseExpectation{"queued-functor-connection", false},
                CaseExpectation{"queued-signature-connection", false}, CaseExpectation{"queued-invoke-functor", false},
                CaseExpectation{"queued-invoke-by-name", false}, CaseExpectation{"posted-event", false},
                CaseExpectation{"delete-later", false}, CaseExpectation{"blocking-functor-connection", false},
                CaseExpectation{"blocking-signature-connection", false},
                CaseExpectation{"blocking-invoke-functor", false}, CaseExpectation{"blocking-invoke-by-name", false},
                CaseExpectation{"mutex", false}, CaseExpectation{"recursive-mutex", false},
                CaseExpectation{"read-write-lock", false}, CaseExpectation{"semaphore", false},
                CaseExpectation{"functor-connection-before-direct-call", false},
                CaseExpectation{"index-connection-before-direct-call", false},
                CaseExpectation{"signature-connection-before-direct-call", false},
                CaseExpectation{"unnormalised-signature-connection-before-direct-call", false},
                CaseExpectation{"cloned-signal-connection-before-direct-call", false},
                CaseExpectation{"connect-elsewhere-before-direct-call", true},
                CaseExpectation{"connect-elsewhere-before-posted-invoke", true},
                CaseExpectation{"connect-elsewhere-before-direct-call-from-another-thread", false},
                CaseExpectation{"functor-connect-elsewhere-before-direct-call-from-another-thread", false},
                CaseExpectation{"meta-method-connect-elsewhere-before-direct-call-from-another-thread", false},
                CaseExpectation{"no-such-slot-connect-elsewhere-before-direct-call-from-another-thread", true},
                CaseExpectation{"no-such-signal-connect-elsewhere-before-direct-call-from-another-thread", true},
                CaseExpectation{"mismatched-arguments-connect-elsewhere-before-direct-call-from-another-thread", true},
                CaseExpectation{"foreign-method-connect-elsewhere-before-direct-call-from-another-thread", true},
                CaseExpectation{"direct-calls-around-connect-elsewhere", true},
                CaseExpectation{"unique-signature-connection-before-direct-call", false},
                CaseExpectation{"duplicate-signature-connection-before-direct-call", true},
                CaseExpectation{"refused-unique-signature-connection-before-direct-call", true},
                CaseExpectation{"refused-unique-index-connection-before-direct-call", true},
                CaseExpectation{"removed-duplicate-signature-connection-before-direct-call", true},
                CaseExpectation{"signature-connection-made-again-before-direct-call", false},
                CaseExpectation{"meta-method-connection-before-direct-call", false},
                CaseExpectation{"duplicate-of-meta-method-connection-before-direct-call", true},
                CaseExpectation{"duplicate-of-slot-name-connection-before-direct-call", true},
                CaseExpectation{"queued-call-of-removed-connection-after-connect-again", true},
                CaseExpectation{"blocking-call-of-removed-connection-after-connect-again", true},
                CaseExpectation{"queued-call-through-connection-made-again", false},
                CaseExpectation{"blocking-call-through-connection-made-again", false},
                CaseExpectation{"slot-destroyed-after-its-call", false},
                CaseExpectation{"queued-string-dropped-after-its-call", false},
                CaseExpectation{"queued-string-list-dropped-after-its-call", false},
                CaseExpectation{"queued-record-copy", false}, CaseExpectation{"queued-record-copy-by-name", false},
                CaseExpectation{"queued-record-copy-never-delivered", false},
                CaseExpectation{"sender-freed-while-receiver-disconnects", false},
                CaseExpectation{"thread-finish", false}, CaseExpectation{"pool-task", false}),
        [](const ::testing::TestParamInfo<CaseExpectation> &info) {
            std::string name;
            bool upper = true;
            for (const char *c = info.param.name; *c; ++c) {
                if (*c == '-') {
                    upper = true;
                    continue;
                }
                name += upper ? char(std::toupper(*c)) : *c;
                upper = false;
            }
            return name;
        });

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) {
        const auto found = cases().find(argv[2]);
        if (found == cases().end())
            return 2;
        found->second();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_tsan_annotations.moc"
