// The store from several threads: one lock, copies through queued signals.
#include "params/params.h"

#include "params/paramnumbers.h"
#include "paramstestutil.h"
#include "segments/pathsegment.h"
#include "support/testutil.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using paramstest::FakeDevice;

TEST(ParamsThreads, WriteFromAnotherThreadReachesListenersAsACopy)
{
    Params store;
    QSignalSpy changed(&store, &Params::paramChanged_SIG);
    std::unique_ptr<QThread> worker(QThread::create([&store] { store.setParam(600, 2.5); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    ASSERT_TRUE(testutil::waitUntil([&] { return changed.count() == 1; }));
    const Param p = changed.at(0).at(0).value<Param>();
    EXPECT_EQ(p.getNr(), 600);
    EXPECT_EQ(p.getValue(), 2.5);
    EXPECT_EQ(store.getParamValue(600), 2.5);
}

TEST(ParamsThreads, ConcurrentCreationAndReadsKeepTheTableWhole)
{
    FakeDevice device;
    Params store;
    store.setDeviceDelegat(&device);
    constexpr int kPerThread = 300;
    auto writer = [&store](int first) {
        return QThread::create([&store, first] {
            for (int i = 0; i < kPerThread; ++i) {
                store.setParam(first + i, i);          // creates a number
                store.setToolDiameter(1 + i % 255, i); // and writes a typed value
            }
        });
    };
    std::unique_ptr<QThread> a(writer(11000));
    std::unique_ptr<QThread> b(writer(12000));
    a->start();
    b->start();
    bool finite = true; // the reads race the writes: each returns some whole value
    while (!a->isFinished() || !b->isFinished()) {
        finite = finite && std::isfinite(store.getParamValue(11000 + kPerThread - 1) + store.getToolDiameter(7));
        store.getParamNumbers();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(a->wait(10000));
    ASSERT_TRUE(b->wait(10000));
    EXPECT_TRUE(finite);
    for (int i = 0; i < kPerThread; ++i) {
        EXPECT_EQ(store.getParamValue(11000 + i), i);
        EXPECT_EQ(store.getParamValue(12000 + i), i);
    }
    Params copy(store);
    EXPECT_EQ(copy.getParamNumbers(), store.getParamNumbers());
    QCoreApplication::processEvents();
}

TEST(ParamsThreads, ReceiversRunAfterTheStoreIsUnlocked)
{
    // A receiver connected directly runs in the writing thread. While it runs, another thread
    // reads the store; that read must not wait for a lock the writer still holds, or a receiver
    // that waits for such a thread would never return.
    FakeDevice device;
    Params store;
    store.setDeviceDelegat(&device);
    QStringList seen;
    // Readers that found the store locked finish once the writer releases it; they are joined
    // after the write, never inside a receiver, so the test ends either way.
    std::vector<std::unique_ptr<QThread>> readers;
    auto readFromOtherThread = [&store, &readers](const char *what, QStringList *into) {
        readers.emplace_back(QThread::create([&store] { store.getRefPosition(); }));
        readers.back()->start();
        const bool inTime = readers.back()->wait(2000);
        *into << QStringLiteral("%1 %2").arg(QLatin1String(what),
                                             inTime ? QStringLiteral("free") : QStringLiteral("locked"));
    };
    QObject ctx;
    QObject::connect(
            &store, &Params::refPositionChanged_SIG, &ctx, [&](const Vector6 &) { readFromOtherThread("ref", &seen); },
            Qt::DirectConnection);
    QObject::connect(
            &store, &Params::paramChanged_SIG, &ctx,
            [&](const Param &p) {
                if (p.getNr() == paramnr::workOffsetNr)
                    readFromOtherThread("param", &seen);
            },
            Qt::DirectConnection);
    QObject::connect(
            &store, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG), &ctx,
            [&](const Vector6 &) { readFromOtherThread("offset", &seen); }, Qt::DirectConnection);

    store.setRefPosition(Vector6(1, 2, 3, 4, 5, 6)); // a composite: nested broadcasts follow
    store.setWorkOffsetNr(2);                        // a parameter write inside an operation
    for (const auto &reader : readers)
        EXPECT_TRUE(reader->wait(5000));
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("ref free"), QStringLiteral("param free"), QStringLiteral("offset free")}));
}

TEST(ParamsThreads, DeferredSignalsKeepTheirOrderAndCarryTheStateOfTheirMoment)
{
    FakeDevice device;
    Params store;
    store.setDeviceDelegat(&device);
    QStringList order;
    QObject ctx;
    QObject::connect(&store, &Params::offsetBaseNrChanged_SIG, &ctx,
                     [&](int n) { order << QStringLiteral("nr %1").arg(n); });
    QObject::connect(&store, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG), &ctx,
                     [&](const Vector6 &v) { order << QStringLiteral("offset %1").arg(v.value(0)); });
    QObject::connect(&store, &Params::workNrOffsetChanged_SIG, &ctx, [&](int n) {
        order << QStringLiteral("workNr %1").arg(n);
        // A receiver calling back in: its own signals come before the rest of the outer ones.
        if (n == 2)
            store.setWorkOffsetNr(1);
    });
    ASSERT_TRUE(store.setOffsetBase(2, Vector6(7, 0, 0, 0, 0, 0)));
    order.clear();
    ASSERT_TRUE(store.setWorkOffsetNr(2));
    EXPECT_EQ(order, (QStringList{QStringLiteral("nr 2"), QStringLiteral("offset 7"), QStringLiteral("workNr 2"),
                                  QStringLiteral("nr 1"), QStringLiteral("offset 0"), QStringLiteral("workNr 1")}));
    EXPECT_EQ(store.getWorkOffsetNr(), 1);
}

// "FRO always 100", the laser mode and the debug-file request are read on every trajectory point
// without the store's lock. Whatever way a write takes, a reader in another thread sees it as
// soon as the write has returned, and a refused write changes nothing.
TEST(ParamsThreads, PointReadValuesFollowEveryWriteAtOnceInOtherThreads)
{
    struct Seen
    {
        bool fro100;
        LaserMode laser;
        bool dbgFile;
    };
    Params store;
    const auto readElsewhere = [&store] {
        Seen seen{};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            seen = {store.isFro100(), store.getLaserMode(), store.isMakeSegDbgFile()};
        }));
        reader->start();
        EXPECT_TRUE(reader->wait(5000));
        return seen;
    };
    Params source;
    source.setFro100(true);
    source.setLaserMode(LASER_IMAGE);
    source.setMakeSegDbgFile(true);
    struct Case
    {
        const char *what;
        std::function<void()> write;
        Seen expected;
    };
    const std::vector<Case> cases = {
            {"typed setters",
             [&] { store.setFro100(true), store.setLaserMode(LASER_CUT), store.setMakeSegDbgFile(true); },
             {true, LASER_CUT, true}},
            {"number write", [&] { store.setParam(paramnr::makeSegDbgFile, 0); }, {true, LASER_CUT, false}},
            {"refused number writes",
             [&] {
                 store.setParam(paramnr::laserMode, 2);      // read only through numbers
                 store.setParam(paramnr::makeSegDbgFile, 7); // out of range
                 store.setParam(paramnr::makeSegDbgFile, std::nan(""));
                 store.setLaserMode(static_cast<LaserMode>(9));
             },
             {true, LASER_CUT, false}},
            {"parameter object written directly",
             [&] {
                 store.getParamObject(paramnr::laserMode)->setValue(2);
                 store.getParamObject(paramnr::fro100)->setValue(0);
             },
             {false, LASER_MANUAL, false}},
            {"copied table", [&] { store.copyValues(source); }, {true, LASER_IMAGE, true}},
            {"typed setters on the copied table",
             [&] { store.setLaserMode(LASER_OFF), store.setFro100(false); },
             {false, LASER_OFF, true}},
    };
    for (const Case &c : cases) {
        c.write();
        const Seen seen = readElsewhere();
        EXPECT_EQ(seen.fro100, c.expected.fro100) << c.what;
        EXPECT_EQ(seen.laser, c.expected.laser) << c.what;
        EXPECT_EQ(seen.dbgFile, c.expected.dbgFile) << c.what;
        // The writing thread reads the same.
        EXPECT_EQ(store.isFro100(), c.expected.fro100) << c.what;
        EXPECT_EQ(store.getLaserMode(), c.expected.laser) << c.what;
        EXPECT_EQ(store.isMakeSegDbgFile(), c.expected.dbgFile) << c.what;
    }
    // A working copy starts with the values of its original.
    const Params copy(store);
    EXPECT_FALSE(copy.isFro100());
    EXPECT_EQ(copy.getLaserMode(), LASER_OFF);
    EXPECT_TRUE(copy.isMakeSegDbgFile());
    QCoreApplication::processEvents();
}

TEST(ParamsThreads, PointReadValuesHandOverWriteByWriteBetweenThreads)
{
    // The writer and the reader take turns: after each write the reader must see exactly it.
    Params store;
    constexpr int kRounds = 400;
    std::atomic<int> written{-1};
    std::atomic<int> checked{-1};
    std::atomic<int> wrong{0};
    // Each side waits for the other with short sleeps: a sleeper that is woken gets the processor
    // soon even on a crowded machine, where a thread that only yields waits behind every busy one.
    const qint64 boundMs = 120000LL * testutil::waitScale();
    std::unique_ptr<QThread> reader(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRounds && timer.elapsed() < boundMs; ++i) {
            while (written.load() < i && timer.elapsed() < boundMs)
                QThread::usleep(20);
            const bool on = i % 2 == 1;
            const LaserMode mode = static_cast<LaserMode>(i % 4);
            if (store.isFro100() != on || store.getLaserMode() != mode || store.isMakeSegDbgFile() != on)
                ++wrong;
            checked.store(i);
        }
    }));
    std::unique_ptr<QThread> writer(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRounds && timer.elapsed() < boundMs; ++i) {
            const bool on = i % 2 == 1;
            store.setFro100(on);
            store.setLaserMode(static_cast<LaserMode>(i % 4));
            store.setParam(paramnr::makeSegDbgFile, on ? 1 : 0);
            written.store(i);
            while (checked.load() < i && timer.elapsed() < boundMs)
                QThread::usleep(20);
        }
    }));
    reader->start();
    writer->start();
    ASSERT_TRUE(writer->wait(QDeadlineTimer(boundMs + 30000)));
    ASSERT_TRUE(reader->wait(QDeadlineTimer(boundMs + 30000)));
    EXPECT_EQ(checked.load(), kRounds - 1);
    EXPECT_EQ(wrong.load(), 0);
    QCoreApplication::processEvents();
}

TEST(ParamsThreads, DebugPointsInBulkMatchOneByOne)
{
    Params store;
    QSignalSpy changed(&store, &Params::dbgPtChanged_SIG);
    const Params::DbgPointWrite writes[]
            = {{DBG_GEN_POS_MAX, 0, 4.5, TP_STRAIGHT_FEED, 7},
               {DBG_GEN_VEL_MIN, 5, -2.0, TP_ARC_FEED, 9},
               {DBG_SENT_POS_MAX, 1, 3.0, TP_STRAIGHT_FEED, 2}, // a sent kind: not read in bulk
               {DBG_GEN_POS_MIN, 6, 1.0, TP_STRAIGHT_FEED, 2},  // no such axis
               {DBG_GEN_POS_MIN, 2, -1.25, TP_STRAIGHT_TRAVERSE, 3}};
    store.setDbgPoints(writes, 5);
    double values[4][6];
    store.getDbgPtValues(values);
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(values[k][i], store.getDbgPtValue(static_cast<DbgPtType>(k), i)) << k << " " << i;
    }
    EXPECT_EQ(values[0][0], 4.5);
    EXPECT_EQ(values[3][5], -2.0);
    EXPECT_EQ(values[1][2], -1.25);
    EXPECT_EQ(store.getDbgPtLine(DBG_GEN_VEL_MIN, 5), 9);
    EXPECT_EQ(store.getDbgPtSegType(DBG_GEN_POS_MIN, 2), TP_STRAIGHT_TRAVERSE);
    // One signal per written point, in the order given.
    ASSERT_EQ(changed.count(), 4);
    const int kinds[] = {DBG_GEN_POS_MAX, DBG_GEN_VEL_MIN, DBG_SENT_POS_MAX, DBG_GEN_POS_MIN};
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(changed.at(n).at(0).value<DbgPtType>(), kinds[n]) << n;
}
