// The connect sequence against the loopback fake controller: discovery, version checks, the
// module and port reports, the axes, the configuration, and the one result of every attempt.
#include "devicetestutil.h"

#include "config/configlist.h"
#include "machine/module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>

using namespace devicetest;

namespace {

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Discovery passes, one after another, until one has listed the fake controller (each pass is
// waited for to its end); false when none did within the bound.
bool discoverUntilListed(Rig &rig, int timeoutMs = 60000)
{
    const auto listed = [&rig] {
        const QList<ZerbinDescriptor> found = rig.facade->getDiscoveredDevList();
        return std::any_of(found.cbegin(), found.cend(),
                           [](const ZerbinDescriptor &d) { return d.address == fakeAddress(); });
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        testutil::ThreadSafeSpy discovered(rig.facade, &DeviceDelegat::discoverFinished_SIG);
        Q_EMIT rig.facade->discoverDevices_SIG();
        if (!testutil::waitUntil([&] { return discovered.size() >= 1; }, timeoutMs))
            return false;
        if (listed())
            return true;
    }
    return false;
}

} // namespace

TEST(ConnectSequence, ConnectsReadsModulesAndPortsRebuildsAxesAndTakesTheConfiguration)
{
    Rig rig;
    ASSERT_TRUE(rig.wired);
    testutil::ThreadSafeSpy discovered(rig.facade, &DeviceDelegat::discoverFinished_SIG);
    ASSERT_EQ(rig.connect(), crOk);
    EXPECT_EQ(discovered.size(), 1); // the list was empty: one pass found the controller

    EXPECT_TRUE(rig.facade->isConnected());
    EXPECT_EQ(rig.facade->getModules(), QList<ModuleDescriptor>{ModuleDescriptor(SysModuleIO, 0)});
    EXPECT_EQ(rig.facade->getIOPortsDescriptors().size(), 3);
    EXPECT_EQ(rig.facade->getIOPortPinsNr(port(0, DigitalPort, OutputPort)), 8);
    EXPECT_EQ(rig.facade->getIOPins().size(), 0); // module state not reported active yet
    EXPECT_EQ(rig.facade->getAxesCount(), 12);
    EXPECT_EQ(rig.facade->getMotionKits(), (QList<MotionKitDescriptor>{kit(0), kit(1)}));
    EXPECT_EQ(rig.facade->getFreeMotionKits().size(), 2);
    EXPECT_EQ(rig.facade->getDeviceDescriptor().fmwVersion, 0x3406);
    EXPECT_EQ(rig.facade->getTargetDeviceDescriptor().address, fakeAddress());
    // The controller's maps were cleared and every kit asked for its information.
    EXPECT_TRUE(testutil::waitUntil([&] { return !requestRecords(rig.fake, 14).isEmpty(); }, 30000));

    // The machine configuration: a kit on axis 0, its limits and the axis settings.
    ConfigList root(QStringLiteral("Engine"), QString());
    ConfigList *deviceNode = rig.device->getConfig();
    root.addChild(deviceNode);
    Q_EMIT rig.facade->setAxisMotionKitDesc_SIG(0, kit(0), true);
    Q_EMIT rig.facade->setMotionKitVelocityLimit_SIG(kit(0), 250.0);
    Q_EMIT rig.facade->setAxisEnable_SIG(0, true);
    Q_EMIT rig.facade->configurationFinished_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return !requestRecords(rig.fake, 26).isEmpty(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return !requestRecords(rig.fake, 23).isEmpty(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                for (const QByteArray &r : requestRecords(rig.fake, 21)) {
                    if (f32At(r, 6) == 250.0f)
                        return true;
                }
                return false;
            },
            30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return !requestRecords(rig.fake, 34).isEmpty(); }, 30000));
    EXPECT_EQ(rig.facade->getAxisVelocityLimit(0), 250.0);
    EXPECT_EQ(rig.facade->getAxisOfMotionKit(kit(0)), 0);
    EXPECT_EQ(rig.facade->getFreeMotionKits(), QList<MotionKitDescriptor>{kit(1)});
}

TEST(ConnectSequence, RefusedControllersReportTheirOneResult)
{
    struct Case
    {
        const char *what;
        quint16 version;
        bool linkConnects; // the refusal comes after the link has connected
    };
    const Case cases[] = {
            {"bootloader state (0.000)", 0x0000, false},
            {"old firmware 2.105", 0x2105, false},
            {"newer firmware 3.407", 0x3407, true},
            {"older firmware 3.405", 0x3405, true},
            {"micro version of 128 or more (3.4.134)", 0x3486, true},
    };
    for (const Case &c : cases) {
        Rig rig(c.version);
        // Discovery first, until it has listed the controller, so that the fake's connect
        // messages afterwards are the link's own: a pass whose answer came after the link's reply
        // limit (a busy machine) lists nothing, and the connect would run a discovery of its own.
        ASSERT_TRUE(discoverUntilListed(rig)) << c.what;
        rig.fake.clearReceived();
        testutil::ThreadSafeSpy results(rig.facade, &DeviceDelegat::connectionFinished_SIG);
        testutil::ThreadSafeSpy disconnected(rig.facade, &DeviceDelegat::deviceDisconnected_SIG);
        EXPECT_EQ(rig.connect(), crErrVersionMismatch) << c.what;
        EXPECT_FALSE(rig.facade->isConnected()) << c.what;
        EXPECT_EQ(rig.fake.countOfType(smtConnect) > 0, c.linkConnects) << c.what;
        if (c.linkConnects) {
            EXPECT_TRUE(testutil::waitUntil([&] { return disconnected.size() == 1; }, 30000)) << c.what;
        }
        EXPECT_FALSE(rig.link()->isConnected()) << c.what;
        QTest::qWait(50);
        EXPECT_EQ(results.size(), 1) << c.what;
        EXPECT_EQ(rig.facade->getTargetDeviceDescriptor().fmwVersion, c.version) << c.what;
    }
}

TEST(ConnectSequence, ControllerNotFoundEndsAfterThreeDiscoveryPassesWithOneResult)
{
    Rig rig(0x3406, false);
    testutil::ThreadSafeSpy discovered(rig.facade, &DeviceDelegat::discoverFinished_SIG);
    testutil::ThreadSafeSpy results(rig.facade, &DeviceDelegat::connectionFinished_SIG);
    MessageLog log;
    EXPECT_EQ(rig.connect(), crErrNotConnected);
    EXPECT_EQ(discovered.size(), 3);
    EXPECT_EQ(log.count(QStringLiteral("Can't connect, device not found!")), 1);
    QTest::qWait(50);
    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(rig.fake.countOfType(smtConnect), 0);
    EXPECT_TRUE(rig.facade->getTargetDeviceDescriptor().invalid);
}

// A controller that answers only the third discovery pass is found by it: the last pass's list
// is searched like the others.
TEST(ConnectSequence, ControllerThatAnswersOnlyTheLastPassIsConnected)
{
    Rig rig(0x3406, false);
    std::atomic<int> passes{0};
    QObject receiver;
    QObject::connect(
            rig.facade, &DeviceDelegat::discoverFinished_SIG, &receiver,
            [&] {
                if (++passes == 2)
                    rig.fake.setDiscoverAnswer(answerRecord(0x3406));
            },
            Qt::DirectConnection);
    MessageLog log;
    EXPECT_EQ(rig.connect(), crOk);
    EXPECT_EQ(passes.load(), 3);
    EXPECT_EQ(log.count(QStringLiteral("Can't connect, device not found!")), 0);
    EXPECT_TRUE(rig.facade->isConnected());
    EXPECT_GT(rig.fake.countOfType(smtConnect), 0);
}

TEST(ConnectSequence, NullAddressAndAlreadyConnectedAreAnsweredAtOnce)
{
    Rig rig;
    EXPECT_EQ(rig.connect(QHostAddress()), crErrDevAddress);
    EXPECT_EQ(rig.fake.countOfType(smtConnect), 0);
    ASSERT_EQ(rig.connect(), crOk);
    const int connects = rig.fake.countOfType(smtConnect);
    EXPECT_EQ(rig.connect(), crErrAlreadyConnected);
    EXPECT_TRUE(rig.facade->isConnected());
    EXPECT_EQ(rig.facade->getModules().size(), 1);
    EXPECT_EQ(rig.fake.countOfType(smtConnect), connects);
}

TEST(ConnectSequence, MissingModuleOrPortReportsTimeOutWithOneResult)
{
    struct Case
    {
        const char *what;
        int reportedModules;
        bool portsSilent;
    };
    const Case cases[] = {
            {"the descriptor counts two modules, one is reported", 2, false},
            {"the ports are never reported", 1, true},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.model.setModuleList({ioModule(0)}, c.reportedModules);
        rig.model.setPortsSilent(c.portsSilent);
        testutil::ThreadSafeSpy results(rig.facade, &DeviceDelegat::connectionFinished_SIG);
        EXPECT_EQ(rig.connect(), crErrNotConnected) << c.what;
        EXPECT_TRUE(testutil::waitUntil([&] { return !rig.link()->isConnected(); }, 30000)) << c.what;
        QTest::qWait(50);
        EXPECT_EQ(results.size(), 1) << c.what;
        EXPECT_FALSE(rig.facade->isConnected()) << c.what;
        Driverx *driver = rig.driver();
        int modules = -1;
        inDeviceThread(rig.device.get(), [&] { modules = driver->getModules()->getModulesNr(); });
        EXPECT_EQ(modules, 0) << c.what;
    }
}

TEST(ConnectSequence, ControllerWithoutModulesIsCompleteAtOnce)
{
    Rig rig;
    rig.model.setModuleList({});
    EXPECT_EQ(rig.connect(), crOk);
    EXPECT_TRUE(rig.facade->getModules().isEmpty());
    EXPECT_EQ(rig.facade->getAxesCount(), 12);
}

TEST(ConnectSequence, SecondConnectIsRefusedAndDiscoveryDeferredWhileTheSequenceRuns)
{
    Rig rig;
    testutil::ThreadSafeSpy results(rig.facade, &DeviceDelegat::connectionFinished_SIG);
    // Both notifications are queued from the device thread to a receiver in this thread, which
    // keeps the order in which that thread emitted them.
    QObject receiver;
    QList<QString> order;
    QObject::connect(rig.facade, &DeviceDelegat::connectionFinished_SIG, &receiver,
                     [&](ConnectionResult r) { order << connectionResultName(r); });
    QObject::connect(rig.facade, &DeviceDelegat::discoverFinished_SIG, &receiver,
                     [&] { order << QStringLiteral("discovered"); });
    // Both requests are queued into the device thread together: the second arrives while the
    // first waits for its discovery pass.
    Q_EMIT rig.device->connectToDevice_SIG(fakeAddress());
    Q_EMIT rig.device->connectToDevice_SIG(fakeAddress());
    Q_EMIT rig.facade->discoverDevices_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return order.size() >= 4; }, 30000)) << order.join(',').toStdString();
    QTest::qWait(100);
    EXPECT_EQ(order, (QList<QString>{"crErrAlreadyConnected", "discovered", "crOk", "discovered"}))
            << order.join(',').toStdString();
    EXPECT_TRUE(rig.facade->isConnected());
}

TEST(ConnectSequence, FiftyConnectRoundsLeaveNoModulePinOrThread)
{
    Rig rig;
    ASSERT_EQ(rig.connect(), crOk);
    ASSERT_TRUE(rig.disconnect());
    const int threadsAfterFirstRound = threadCount();
    std::atomic<int> pinsAlive{0};
    std::atomic<int> modulesAlive{0};
    Driverx *driver = rig.driver();
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(rig.connect(), crOk) << "round " << round;
        // Every module and pin of this connection reports its own end.
        inDeviceThread(rig.device.get(), [&] {
            const IOPinsTable pins = driver->getModules()->getAllIOPins();
            for (IOPinx *pin : pins) {
                ++pinsAlive;
                QObject::connect(pin, &QObject::destroyed, [&] { --pinsAlive; });
            }
            for (Module *module : driver->getModules()->findChildren<Module *>(QString(), Qt::FindDirectChildrenOnly)) {
                ++modulesAlive;
                QObject::connect(module, &QObject::destroyed, [&] { --modulesAlive; });
            }
        });
        EXPECT_EQ(pinsAlive.load(), 18) << "round " << round;
        EXPECT_EQ(modulesAlive.load(), 1) << "round " << round;
        ASSERT_TRUE(rig.disconnect()) << "round " << round;
        EXPECT_EQ(pinsAlive.load(), 0) << "round " << round;
        EXPECT_EQ(modulesAlive.load(), 0) << "round " << round;
        EXPECT_FALSE(rig.facade->isConnected());
        EXPECT_EQ(rig.facade->getAxesCount(), 12); // the default while disconnected
    }
    int axes = -1;
    inDeviceThread(rig.device.get(), [&] { axes = driver->getAxesManager()->getAxesCount(); });
    EXPECT_EQ(axes, 0);
    EXPECT_EQ(threadCount(), threadsAfterFirstRound);
}

TEST(ConnectSequence, RepeatedModuleReportReplacesTheModuleWithoutLeavingTheLinkItsPins)
{
    Rig rig;
    ASSERT_TRUE(rig.connectAndConfigure());
    ASSERT_EQ(rig.facade->getIOPortsDescriptors().size(), 3);
    // The controller reports the module again: it is rebuilt without ports.
    QByteArray again(5, '\0');
    again[0] = 4;
    again[1] = 1;
    again[3] = 3;
    again[4] = 2;
    rig.model.setExtraReply(again);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getIOPortsDescriptors().isEmpty(); }, 30000));
    // A value report for the old pins afterwards finds none of them in the link's table.
    testutil::ThreadSafeSpy pins(rig.facade, &DeviceDelegat::ioPinValueChanged_SIG);
    rig.model.setExtraReply(ControllerModel::ioValuesRecord(1, 0, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}));
    QTest::qWait(200);
    EXPECT_TRUE(pins.isEmpty());
    EXPECT_TRUE(rig.facade->isConnected());
}

TEST(ConnectSequence, SavedMachineConfigurationIsSentToTheControllerAfterAReconnect)
{
    Rig rig;
    ASSERT_TRUE(rig.connectAndConfigure());
    DeviceDelegat *f = rig.facade;
    Q_EMIT f->setAxisMotionKitDesc_SIG(2, kit(1), true);
    Q_EMIT f->setMotionKitVelocityLimit_SIG(kit(1), 321.0);
    Q_EMIT f->setAxisPosLimitMax_SIG(2, 45.5);
    ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisPosLimitPlus(2) == 45.5; }, 30000));
    std::unique_ptr<ConfigList> saved(rig.device->getConfig());

    ASSERT_TRUE(rig.disconnect());
    rig.fake.clearReceived();
    ASSERT_EQ(rig.connect(), crOk);
    EXPECT_EQ(f->getAxisOfMotionKit(kit(1)), -1); // a fresh model
    rig.device->setConfig(saved.get());
    Q_EMIT f->configurationFinished_SIG();
    EXPECT_EQ(f->getAxisOfMotionKit(kit(1)), 2);
    EXPECT_EQ(f->getMotionKitVelocityLimit(kit(1)), 321.0);
    EXPECT_EQ(f->getAxisPosLimitPlus(2), 45.5);
    // The controller receives the map, the kit record and the axis record.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                for (const QByteArray &r : requestRecords(rig.fake, 23)) {
                    if (r.at(3) == 1 && r.at(4) == 2) // kit 1 on axis 2
                        return true;
                }
                return false;
            },
            30000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                for (const QByteArray &r : requestRecords(rig.fake, 21)) {
                    if (r.at(3) == 1 && f32At(r, 6) == 321.0f) // kit 1, velocity limit
                        return true;
                }
                return false;
            },
            30000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                for (const QByteArray &r : requestRecords(rig.fake, 26)) {
                    if (r.at(1) == 2 && f32At(r, 13) == 45.5f)
                        return true;
                }
                return false;
            },
            30000));
}
