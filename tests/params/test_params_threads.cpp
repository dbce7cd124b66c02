// The store from several threads: one lock, copies through queued signals.
#include "params/params.h"

#include "params/paramnumbers.h"
#include "paramstestutil.h"
#include "support/testutil.h"

#include <QSignalSpy>
#include <QThread>
#include <cmath>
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
