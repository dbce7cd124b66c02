// The simulator manager: its two user settings, and creating, restarting and stopping the
// simulator with its thread and socket.
#include "loopbacksimulator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
