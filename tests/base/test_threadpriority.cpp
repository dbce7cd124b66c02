// Threads lowered below the program's ordinary ones and raised above them (base/threadpriority.h),
// read back from the kernel: the lowered thread alone changes, what it starts inherits it, the pool
// of lowered work lowers its tasks and the global pool's threads keep the ordinary priority; the
// heap's trim asked for by a lowered thread runs at the ordinary priority; the point stream's
// producers sit below the link. The cores a pool may size itself by (base/usablecores.h).
#include "base/heaptrim.h"
#include "base/priorityinheritancemutex.h"
#include "base/sanitizerbuild.h"
#include "base/threadpriority.h"
#include "base/usablecores.h"
#include "support/testutil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFuture>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// How the kernel schedules a thread of this process: its class and nice value, from its stat
// line (fields 41 and 19).
struct KernelClass
{
    int policy = -1;
    int nice = 0;
    int realTimePriority = 0;
};

long currentTid()
{
    return syscall(SYS_gettid);
}

KernelClass kernelClassOf(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 39)
        return {};
    KernelClass k;
    k.nice = fields.at(16).toInt();
    k.realTimePriority = fields.at(37).toInt();
    k.policy = fields.at(38).toInt();
    return k;
}

// The thread's state letter (R running, S sleeping, ...).
char threadState(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const int at = line.lastIndexOf(')') + 2;
    return at < line.size() ? line.at(at) : 0;
}

bool kernelSaysLowered(const KernelClass &k)
{
    return k.policy == SCHED_OTHER && k.nice == kLoweredNice;
}

// What a thread saw of itself: the program's answer and the kernel's.
struct Seen
{
    std::atomic<bool> ran{false};
    std::atomic<bool> lowered{false};
    std::atomic<int> policy{-1};
    std::atomic<int> nice{0};

    void record()
    {
        const KernelClass k = kernelClassOf(currentTid());
        policy = k.policy;
        nice = k.nice;
        lowered = currentThreadPriorityLowered();
        ran = true;
    }
    bool kernelLowered() const { return kernelSaysLowered({policy.load(), nice.load()}); }
};
#endif

} // namespace

TEST(ThreadPriority, OnlyTheLoweredThreadAndWhatItStartsRunLowered)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "read back from Linux's /proc";
#else
    const KernelClass before = kernelClassOf(currentTid());
    ASSERT_NE(before.policy, -1);
    ASSERT_FALSE(kernelSaysLowered(before));

    std::atomic<int> result{-1};
    Seen lowered;
    Seen child;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = int(lowerCurrentThreadPriority());
        lowered.record();
        // A thread it starts gets its class from it: why a lowered thread never makes a thread of
        // the global pool.
        std::thread started([&] { child.record(); });
        started.join();
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(30000));

    EXPECT_EQ(result.load(), int(ThreadPriorityLower::Nice));
    EXPECT_TRUE(lowered.lowered.load());
    EXPECT_TRUE(lowered.kernelLowered()) << "policy " << lowered.policy << ", nice " << lowered.nice;
    EXPECT_TRUE(child.ran.load());
    EXPECT_TRUE(child.kernelLowered()) << "policy " << child.policy << ", nice " << child.nice;
    EXPECT_TRUE(child.lowered.load()) << "the inherited nice value is told";

    // The thread that started it (this one, the program's main thread) is left as it was.
    const KernelClass after = kernelClassOf(currentTid());
    EXPECT_EQ(after.policy, before.policy);
    EXPECT_EQ(after.nice, before.nice);
    EXPECT_FALSE(currentThreadPriorityLowered());
#endif
}

TEST(ThreadPriority, TheBackgroundPoolsTasksRunLoweredTheGlobalPoolsAtTheOrdinaryPriority)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "read back from Linux's /proc";
#else
    // The global pool's threads ended first, so that its task below runs on a thread made now.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    Seen first;
    Seen second;
    runLowered([&] { first.record(); }).waitForFinished();
    // A pool thread lowered by the first task (the pool reuses it) and any other: lowered as well.
    const int answer = runLowered([&] {
                           second.record();
                           return 7;
                       }).result();
    EXPECT_EQ(answer, 7);
    for (const Seen *s : {&first, &second}) {
        EXPECT_TRUE(s->ran.load());
        EXPECT_TRUE(s->lowered.load());
        EXPECT_TRUE(s->kernelLowered()) << "policy " << s->policy << ", nice " << s->nice;
    }

    Seen global;
    QtConcurrent::run(QThreadPool::globalInstance(), [&] { global.record(); }).waitForFinished();
    EXPECT_TRUE(global.ran.load());
    EXPECT_FALSE(global.lowered.load());
    EXPECT_FALSE(global.kernelLowered()) << "policy " << global.policy << ", nice " << global.nice;
#endif
}

// A wait on QtConcurrent::run's future runs a task no pool thread has taken yet in the waiting
// thread: a lowered task would lower the waiter for good (the window's thread as a view goes, the
// engine's as it waits for a rebuild). Here the task waits in the pool's queue behind another one
// while this thread waits for it.
TEST(ThreadPriority, AWaitForALoweredTaskLeavesItToThePool)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "read back from Linux's /proc";
#else
    QThreadPool *pool = backgroundThreadPool();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    QSemaphore go;
    QFuture<void> blocker = runLowered([&] { go.tryAcquire(1, 60000); });
    std::atomic<long> ranIn{0};
    QFuture<void> queued = runLowered([&] { ranIn = currentTid(); });
    const long waiter = currentTid();
    // The first task ends once this thread sleeps in its wait for the second (or has run it).
    std::thread releaser([&] {
        const QDeadlineTimer deadline(30000);
        while (ranIn.load() == 0 && threadState(waiter) != 'S' && !deadline.hasExpired())
            QThread::msleep(1);
        go.release();
    });
    queued.waitForFinished();
    releaser.join();
    blocker.waitForFinished();
    EXPECT_NE(ranIn.load(), 0);
    EXPECT_NE(ranIn.load(), waiter) << "run by its waiter";
    EXPECT_FALSE(currentThreadPriorityLowered());
    EXPECT_FALSE(kernelSaysLowered(kernelClassOf(waiter)));
#endif
}

// The trim takes every arena's lock in turn, the motion threads' too: on a lowered thread it would
// hold them while the ordinary threads run. A program's release asks for it from a
// lowered thread of the background pool; a pool thread that one started would be lowered too.
TEST(HeapTrim, ATrimAskedForByALoweredThreadRunsAtTheOrdinaryPriority)
{
#if !defined(Q_OS_LINUX) || !defined(__GLIBC__) || defined(KESTRIN_SANITIZER_BUILD)
    GTEST_SKIP() << "no trim without the GNU heap";
#else
    // No thread in the global pool: the trim's task gets one made for it.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    Seen trim;
    heaptrim::trimHoldPoint().set([&] {
        if (!trim.ran.load())
            trim.record();
    });
    const int trimsBefore = heaptrim::trimsDone();
    std::unique_ptr<QThread> thread(QThread::create([] {
        ASSERT_NE(lowerCurrentThreadPriority(), ThreadPriorityLower::None);
        heaptrim::request();
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(30000));
    // The request goes through this thread's event loop; the trim follows a second later.
    EXPECT_TRUE(testutil::waitUntil([&] { return heaptrim::trimsDone() > trimsBefore; }, 60000));
    heaptrim::trimHoldPoint().clear();
    ASSERT_TRUE(trim.ran.load());
    EXPECT_FALSE(trim.lowered.load());
    EXPECT_FALSE(trim.kernelLowered()) << "policy " << trim.policy << ", nice " << trim.nice;
#endif
}

// The link's and the simulator's threads and the point stream's producers take a real-time
// priority where the system allows it, the producers one below the link (a producer that computes
// never holds the link's cycle). A thread a producer starts inherits the real-time class (a pool's
// thread made for the work it hands on): lowered work there leaves that class, which a nice value
// alone does not touch.
TEST(ThreadPriority, TheProducersRunBelowTheLinkAndTheirLoweredWorkLeavesTheRealTimeClass)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "read back from Linux's /proc";
#else
    struct Raised
    {
        int raise = -1;
        KernelClass self;
        KernelClass lowered;
        int lowerResult = -1;
    };
    const auto raisedTo = [](int priority) {
        Raised r;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            r.raise = int(raiseCurrentThreadPriority(priority));
            r.self = kernelClassOf(currentTid());
            std::thread started([&] {
                r.lowerResult = int(lowerCurrentThreadPriority());
                r.lowered = kernelClassOf(currentTid());
            });
            started.join();
        }));
        thread->start();
        EXPECT_TRUE(thread->wait(30000));
        return r;
    };
    const Raised link = raisedTo(kRaisedRealTimePriority);
    if (link.raise != int(ThreadPriorityRaise::RealTime))
        GTEST_SKIP() << "the system allows no real-time priority here (no real-time limit, no privilege)";
    const Raised producer = raisedTo(kPointStreamRealTimePriority);
    ASSERT_EQ(producer.raise, int(ThreadPriorityRaise::RealTime));
    EXPECT_EQ(link.self.policy, SCHED_RR);
    EXPECT_EQ(producer.self.policy, SCHED_RR);
    EXPECT_GT(link.self.realTimePriority, producer.self.realTimePriority);
    EXPECT_GT(producer.self.realTimePriority, 0);
    for (const Raised *r : {&link, &producer}) {
        EXPECT_EQ(r->lowerResult, int(ThreadPriorityLower::Nice));
        EXPECT_TRUE(kernelSaysLowered(r->lowered)) << "policy " << r->lowered.policy << ", nice " << r->lowered.nice;
    }
    // The test's own thread is left as it was.
    EXPECT_EQ(kernelClassOf(currentTid()).policy, SCHED_OTHER);
#endif
}

// Pools sized by the cores count the cores the calling thread may run on (a program started
// under taskset, a container's share), not every core of the computer.
TEST(UsableCores, CountTheCoresTheThreadMayRunOn)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "affinity read back from Linux";
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    QList<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &allowed))
            cores << c;
    }
    ASSERT_FALSE(cores.isEmpty());
    EXPECT_EQ(usableCoreCount(), cores.size());
    for (int count : {1, 2}) {
        if (count > cores.size())
            continue;
        SCOPED_TRACE(count);
        int counted = 0;
        std::thread pinned([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int i = 0; i < count; ++i)
                CPU_SET(cores.at(i), &set);
            if (sched_setaffinity(0, sizeof(set), &set) == 0)
                counted = usableCoreCount();
        });
        pinned.join();
        EXPECT_EQ(counted, count);
    }
#endif
}

// A lowered thread that holds a lock the link's thread waits for is raised to the waiter's
// priority for as long as it holds it (other programs would otherwise keep it, and so the link,
// off the processor), and falls back when it lets go.
TEST(PriorityInheritanceMutex, ALoweredHolderIsRaisedWhileARealTimeThreadWaits)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "read back from Linux's /proc";
#else
    PriorityInheritanceMutex mutex;
    if (!mutex.inheritsPriority())
        GTEST_SKIP() << "the threads library refuses priority inheritance";
    // The kernel's priority of a thread as it schedules it now (field 18 of its stat line): a
    // real-time one below 0.
    const auto priorityOf = [](long tid) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            return 1000;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 15 ? fields.at(15).toInt() : 1000;
    };
    std::atomic<long> holderTid{0};
    std::atomic<bool> letGo{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        lowerCurrentThreadPriority();
        holderTid = currentTid();
        mutex.lock();
        // Recursive, as the locks it stands for are.
        mutex.lock();
        holding = true;
        while (!letGo.load())
            QThread::msleep(1);
        mutex.unlock();
        mutex.unlock();
    });
    ASSERT_TRUE(testutil::waitUntil([&] { return holding.load(); }, 30000));
    const int lowered = priorityOf(holderTid.load());
    EXPECT_GT(lowered, 0);
    std::atomic<int> raise{-1};
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        raise = int(raiseCurrentThreadPriority(kPointStreamRealTimePriority));
        mutex.lock();
        got = true;
        mutex.unlock();
    });
    const auto release = qScopeGuard([&] {
        letGo = true;
        holder.join();
        waiter.join();
    });
    ASSERT_TRUE(testutil::waitUntil([&] { return raise.load() != -1; }, 30000));
    if (raise.load() != int(ThreadPriorityRaise::RealTime))
        GTEST_SKIP() << "the system allows no real-time priority here (no real-time limit, no privilege)";
    EXPECT_TRUE(testutil::waitUntil([&] { return priorityOf(holderTid.load()) < 0; }, 30000))
            << "the holder stayed at " << priorityOf(holderTid.load());
    EXPECT_FALSE(got.load());
    letGo = true;
    ASSERT_TRUE(testutil::waitUntil([&] { return got.load(); }, 30000));
#endif
}
