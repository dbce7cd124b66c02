// The simulator manager: its two user settings, and creating, restarting and stopping the
// simulator with its thread and socket; the raised priority of the simulator's and the link's
// threads.
#include "link/hardwareconnector.h"
#include "loopbacksimulator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace simtest;

namespace {

// User settings in a folder of the test's own, and a port nobody uses.
struct ManagerFixture
{
    QTemporaryDir dir;
    quint16 port = 0;

    ManagerFixture()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("KestrinSimulatorTest"));
        QCoreApplication::setApplicationName(QStringLiteral("simulator"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        port = probe.localPort();
    }
    std::unique_ptr<ZerbinSimulatorManager> manager()
    {
        return std::make_unique<ZerbinSimulatorManager>(port, QHostAddress(QHostAddress::LocalHost));
    }
    static QVariant stored(const char *key) { return QSettings().value(QLatin1String(key)); }
    static void store(const char *key, const QVariant &value)
    {
        QSettings s;
        s.setValue(QLatin1String(key), value);
        s.sync();
    }
    static bool waitBuilt(ZerbinSimulator *sim)
    {
        QDeadlineTimer deadline(5000);
        while (sim && !sim->isBuilt() && !deadline.hasExpired())
            QThread::msleep(2);
        return sim && sim->isBuilt();
    }
    // True when nothing holds the port: the simulator's socket is closed.
    bool portFree() const
    {
        QUdpSocket s;
        return s.bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::DontShareAddress);
    }
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

TEST(SimulatorManager, FirstStartRunsAnIPKAndStoresBothSettings)
{
    ManagerFixture f;
    auto m = f.manager();
    EXPECT_TRUE(m->isSimulatorEnabled());
    EXPECT_EQ(m->getSimulatorType(), zrbIPK);
    ZerbinSimulator *sim = m->getSimulator();
    ASSERT_TRUE(f.waitBuilt(sim));
    EXPECT_EQ(sim->getType(), zrbIPK);
    EXPECT_EQ(sim->getBoundPort(), f.port);
    EXPECT_EQ(sim->objectName(), "ZerbinSimulator");
    EXPECT_EQ(sim->getThread()->objectName(), "ZerbinSimulator_thread");
    EXPECT_EQ(sim->thread(), sim->getThread());
    EXPECT_EQ(f.stored("zerbin_simulator/enable").toBool(), true);
    EXPECT_EQ(f.stored("zerbin_simulator/type").toString(), "IPK");

    // It answers like a controller.
    RawClient client(f.port);
    client.send(smtDiscover);
    EXPECT_TRUE(client.receive().received);

    // Stopping closes the socket before it returns; the object goes back to the main thread and
    // its deletion joins the thread.
    QPointer<ZerbinSimulator> old(sim);
    m->stopSimulator();
    EXPECT_EQ(m->getSimulator(), nullptr);
    EXPECT_TRUE(f.portFree());
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old->thread(), QCoreApplication::instance()->thread());
    f.runDeferredDeletes();
    EXPECT_TRUE(old.isNull());
}

TEST(SimulatorManager, StoredSettingsAreReadAndWrittenBack)
{
    ManagerFixture f;
    f.store("zerbin_simulator/type", "XYZ");
    f.store("zerbin_simulator/enable", false);
    auto m = f.manager();
    EXPECT_FALSE(m->isSimulatorEnabled());
    EXPECT_EQ(m->getSimulatorType(), zrbIPK);
    EXPECT_EQ(m->getSimulator(), nullptr);
    m->stopSimulator();
    EXPECT_EQ(f.stored("zerbin_simulator/type").toString(), "IPK");
    EXPECT_EQ(f.stored("zerbin_simulator/enable").toBool(), false);

    f.store("zerbin_simulator/type", "IPW");
    auto w = f.manager();
    EXPECT_EQ(w->getSimulatorType(), zrbIPW);
}

TEST(SimulatorManager, SettersRestartOnlyOnChange)
{
    ManagerFixture f;
    f.store("zerbin_simulator/enable", false);
    auto m = f.manager();
    QSignalSpy enableSpy(m.get(), &ZerbinSimulatorManager::simulatorEnableChanged_SIG);
    QSignalSpy typeSpy(m.get(), &ZerbinSimulatorManager::simulatorTypeChanged_SIG);

    // Disabled: the type is stored and announced, no simulator appears.
    m->setSimulatorType(zrbIPR);
    EXPECT_EQ(typeSpy.count(), 1);
    EXPECT_EQ(typeSpy.last().at(0).value<ZerbinType>(), zrbIPR);
    EXPECT_EQ(m->getSimulator(), nullptr);
    EXPECT_EQ(f.stored("zerbin_simulator/type").toString(), "IPR");
    m->setSimulatorType(zrbIPR);
    EXPECT_EQ(typeSpy.count(), 1);

    m->setSimulatorEnable(true);
    EXPECT_EQ(enableSpy.count(), 1);
    ASSERT_TRUE(f.waitBuilt(m->getSimulator()));
    EXPECT_EQ(m->getSimulator()->getType(), zrbIPR);
    m->setSimulatorEnable(true);
    EXPECT_EQ(enableSpy.count(), 1);

    // A type change while running replaces the simulator on the same port: the new one binds
    // because the old one has closed its socket first.
    ZerbinSimulator *before = m->getSimulator();
    m->setSimulatorType(zrbIPW);
    ASSERT_NE(m->getSimulator(), before);
    ASSERT_TRUE(f.waitBuilt(m->getSimulator()));
    EXPECT_EQ(m->getSimulator()->getType(), zrbIPW);
    EXPECT_EQ(m->getSimulator()->getBoundPort(), f.port);
    RawClient client(f.port);
    client.send(smtConnect);
    EXPECT_EQ(client.receive().header.mId, srtOk);

    m->setSimulatorEnable(false);
    EXPECT_EQ(enableSpy.count(), 2);
    EXPECT_EQ(m->getSimulator(), nullptr);
    EXPECT_TRUE(f.portFree());
    EXPECT_EQ(f.stored("zerbin_simulator/enable").toBool(), false);
    f.runDeferredDeletes();
}

TEST(SimulatorManager, DestroyingTheManagerTearsTheSimulatorDown)
{
    ManagerFixture f;
    auto m = f.manager();
    ASSERT_TRUE(f.waitBuilt(m->getSimulator()));
    m.reset();
    EXPECT_TRUE(f.portFree());
}

namespace {

// The scheduling of the calling thread: its policy, real-time priority and nice value.
struct Scheduling
{
    int policy = SCHED_OTHER;
    int priority = 0;
    int nice = 0;
};

Scheduling currentScheduling()
{
    Scheduling s;
    sched_param p{};
    pthread_getschedparam(pthread_self(), &s.policy, &p);
    s.priority = p.sched_priority;
    s.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return s;
}

// What this process may take, tried in a thread of its own: a real-time round-robin priority 5,
// or else a nice value of -10.
Scheduling allowedScheduling()
{
    Scheduling allowed;
    std::thread probe([&allowed] {
        sched_param rt{};
        rt.sched_priority = 5;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &rt) == 0) {
            allowed = currentScheduling();
            return;
        }
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10);
        allowed = currentScheduling();
    });
    probe.join();
    return allowed;
}

} // namespace

// The simulator's thread and the link's answer the other within milliseconds whatever else the
// desktop runs: both take the raised priority the system allows (a low real-time one, else a
// lower nice value), and only they do (a link driven from the caller's thread leaves it alone).
TEST(SimulatorThread, SimulatorAndLinkThreadsTakeTheRaisedPriorityTheSystemAllows)
{
    const Scheduling allowed = allowedScheduling();
    const Scheduling before = currentScheduling();
    LoopbackSimulator sim;
    ASSERT_TRUE(sim.isRunning());
    Scheduling simulator;
    sim.inSimulatorThread([&simulator] { simulator = currentScheduling(); });
    HardwareConnector link(nullptr, sim.port());
    Scheduling linkThread;
    QMetaObject::invokeMethod(
            &link, [&linkThread] { linkThread = currentScheduling(); }, Qt::BlockingQueuedConnection);
    HardwareConnector driven(nullptr, sim.port(), false);
    for (const Scheduling &s : {simulator, linkThread}) {
        EXPECT_EQ(s.policy, allowed.policy);
        EXPECT_EQ(s.priority, allowed.priority);
        EXPECT_EQ(s.nice, allowed.nice);
    }
    const Scheduling after = currentScheduling();
    EXPECT_EQ(after.policy, before.policy);
    EXPECT_EQ(after.nice, before.nice);
}
