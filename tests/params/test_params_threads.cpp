// The store from several threads: one lock, copies through queued signals.
#include "params/params.h"

#include "paramstestutil.h"
#include "support/testutil.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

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
    double sum = 0;
    while (!a->isFinished() || !b->isFinished()) {
        sum += store.getParamValue(11000 + kPerThread - 1) + store.getToolDiameter(7);
        store.getParamNumbers();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(a->wait(10000));
    ASSERT_TRUE(b->wait(10000));
    for (int i = 0; i < kPerThread; ++i) {
        EXPECT_EQ(store.getParamValue(11000 + i), i);
        EXPECT_EQ(store.getParamValue(12000 + i), i);
    }
    Params copy(store);
    EXPECT_EQ(copy.getParamNumbers(), store.getParamNumbers());
    QCoreApplication::processEvents();
}
