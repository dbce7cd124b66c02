// The device object: its thread, the relays through it, its own values and slots, the
// IO-signal owners it serves and its configuration node.
#include "devicetestutil.h"

#include "config/configlist.h"
#include "machine/driverdelegat.h"

#include <QThread>
#include <atomic>
#include <memory>

using namespace devicetest;

namespace {

// Emits from a thread of its own and waits for it.
template<class F>
void fromOtherThread(F f)
{
    // The wait covers only f itself. Slots that f's emissions queue into other threads may still
    // be pending on return, so callers poll for their effect. The wait must also come before the
    // delete, because Qt aborts when a running QThread is destroyed.
    QThread *t = QThread::create(f);
    t->start();
    t->wait();
    delete t;
}

// Descriptors compare by value, so this one can both bind the signal and be matched against the
// descriptors that come back in lists and change signals.
IOSignalDescriptor mpgAxisX()
{
    return IOSignalDescriptor::withOwner(iofnMPGAxisXSelect, 0, MPGControllerDescriptor());
}

} // namespace

TEST(DeviceObject, LivesInItsTimeCriticalThreadWithItsParts)
{
    Rig rig;
    QThread *t = rig.device->thread();
    EXPECT_EQ(t->objectName(), "Device_thread");
    EXPECT_NE(t, QThread::currentThread());
    // QThread::priority() answers InheritPriority for a thread that is not running, so the value
    // is polled instead of read once.
    EXPECT_TRUE(testutil::waitUntil([&] { return t->priority() == QThread::TimeCriticalPriority; }, 30000));
    // moveToThread takes along an object's children but not unparented objects it merely holds, so
    // each part's thread is checked separately.
    EXPECT_EQ(rig.driver()->thread(), t);
    EXPECT_EQ(rig.facade->thread(), t);
    EXPECT_EQ(rig.device->getMPGController()->thread(), t);
    EXPECT_EQ(rig.driver()->getDriverDelegat()->thread(), t);
    EXPECT_EQ(rig.driver()->getModuleFirmwareManager()->thread(), t);
    // The link is the exception: it runs in a thread of its own, which is why its return below has
    // to be waited for separately.
    EXPECT_EQ(rig.link()->thread()->objectName(), "HardwareConnector_thread");

    // The cleanup brings everything back to the main thread and announces itself.
    testutil::ThreadSafeSpy cleanup(rig.facade, &DeviceDelegat::cleanup_SIG);
    // An object can only be pushed to another thread from the one it lives in, so the cleanup has
    // to run in the device thread. The blocking call works only while the device still lives
    // there; from its own thread it would deadlock.
    QMetaObject::invokeMethod(rig.device.get(), &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
    EXPECT_EQ(rig.device->thread(), QThread::currentThread());
    EXPECT_EQ(rig.facade->thread(), QThread::currentThread());
    // The facade already lives here: its relay of the announcement is queued into this thread.
    EXPECT_TRUE(testutil::waitUntil([&] { return cleanup.size() == 1; }, 30000));
    // The relay to the driver core was queued into this thread; the link follows it home.
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.link()->thread() == QThread::currentThread(); }, 30000));
}

TEST(DeviceObject, CommandFromAnotherThreadReachesTheDriverOnceInTheDeviceThread)
{
    Rig rig;
    std::atomic<int> calls{0};
    std::atomic<QThread *> where{nullptr};
    // The direct connection makes the lambda run in whichever thread emits the driver's signal, so
    // the recorded thread is that of the relay. A queued or automatic connection would run it in
    // the driver's own thread in any case and prove nothing.
    QObject::connect(
            rig.driver(), &Driverx::setAxisEnable_SIG, rig.driver(),
            [&](int axis, bool value) {
                if (axis == 3 && value) {
                    ++calls;
                    where = QThread::currentThread();
                }
            },
            Qt::DirectConnection);
    fromOtherThread([&] { Q_EMIT rig.device->setAxisEnable_SIG(3, true); });
    ASSERT_TRUE(testutil::waitUntil([&] { return calls.load() == 1; }, 30000));
    // The wait above ends at the first call. This pause gives a second delivery, such as one from
    // a doubled connection, time to show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(where.load(), rig.device->thread());
}

TEST(DeviceObject, ControllerReadingsAreRelayedFirstAndStoredSecond)
{
    Rig rig;
    Device *device = rig.device.get();
    Driverx *driver = rig.driver();
    QList<float> seenInRelay;
    // Runs inside the emission, in the device thread, so the getter shows what a directly
    // connected receiver would read at that moment: the previous value, here the initial 0.
    QObject::connect(
            device, &Device::ctrlCpuTempChanged_SIG, device, [&](float) { seenInRelay << device->getCtrlCpuTemp(); },
            Qt::DirectConnection);
    testutil::ThreadSafeSpy relayed(device, &Device::ctrlCpuTempChanged_SIG);
    // The stored value is read on the next line without polling, which relies on the helper having
    // finished the call when it returns.
    inDeviceThread(device, [&] { Q_EMIT driver->ctrlCpuTempChanged_SIG(41.5f); });
    EXPECT_EQ(device->getCtrlCpuTemp(), 41.5f);
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed.first().first().toFloat(), 41.5f);
    EXPECT_EQ(seenInRelay, QList<float>{0.0f}); // the signal went out before the value was stored

    struct Usage
    {
        int8_t reported;
        double stored;
    };
    // The controller reports whole percent and the device stores a fraction: -5 becomes -0.05 and
    // 100 becomes 1.0. The sign has to survive down to -128, the lowest int8_t, which gives -1.28.
    for (const Usage &u : {Usage{-5, -0.05}, Usage{100, 1.0}, Usage{0, 0.0}, Usage{-128, -1.28}}) {
        inDeviceThread(device, [&] { Q_EMIT driver->ctrlCpuUsageChanged_SIG(u.reported); });
        // An int8_t would be streamed as a character, hence the cast in the failure text.
        EXPECT_DOUBLE_EQ(device->getCtrlCpuUsage(), u.stored) << int(u.reported);
    }
    inDeviceThread(device, [&] {
        Q_EMIT driver->ctrlVcc24Changed_SIG(23.9f);
        Q_EMIT driver->ctrlVcc5Changed_SIG(5.1f);
    });
    // Exact comparison holds because the floats are passed on without arithmetic, unlike the
    // scaled usage above.
    EXPECT_EQ(device->getCtrlVcc24(), 23.9f);
    EXPECT_EQ(device->getCtrlVcc5(), 5.1f);
}

TEST(DeviceObject, ConnectionResultSetsTheFlagBeforeItIsAnnounced)
{
    testutil::Collected<bool> connectedWhenAnnounced; // filled in the device thread: outlives it
    Rig rig;
    Device *device = rig.device.get();
    // Connected directly so that the flag is sampled while the result is being announced. A queued
    // lambda would run later and could not tell which came first.
    QObject::connect(
            device, &Device::connectionFinished_SIG, device,
            [&](ConnectionResult) { connectedWhenAnnounced.add(device->isConnected()); }, Qt::DirectConnection);
    ASSERT_EQ(rig.connect(), crOk);
    // The facade's relay of the result may reach this thread before the device's own signal ends.
    ASSERT_TRUE(connectedWhenAnnounced.waitCount(1, 10000));
    EXPECT_EQ(connectedWhenAnnounced.values(), QList<bool>{true});
    // A failed result clears the flag even while the link is connected; a refused request
    // (already connected) leaves the connection as it is.
    Driverx *driver = rig.driver();
    inDeviceThread(device, [&] { Q_EMIT driver->connectionFinished_SIG(crErrAlreadyConnected); });
    EXPECT_TRUE(device->isConnected());
    inDeviceThread(device, [&] { Q_EMIT driver->connectionFinished_SIG(crErrVersionMismatch); });
    // The link's state and the device's flag are separate: the emitted result reaches only the
    // flag, and the facade answers as the device does.
    EXPECT_TRUE(rig.link()->isConnected());
    EXPECT_FALSE(device->isConnected());
    EXPECT_FALSE(rig.facade->isConnected());
    // One announcement comes from the connect and one from each result emitted by hand. The
    // refused request is therefore announced too, although it leaves the flag alone.
    EXPECT_EQ(connectedWhenAnnounced.count(), 3);
}

TEST(DeviceObject, IOSignalBindingReachesTheHandwheelBeforeTheDriver)
{
    testutil::Collected<bool> mpgBoundWhenDriverGotIt; // filled in the device thread: outlives it
    Rig rig;
    ASSERT_EQ(rig.connect(), crOk);
    Device *device = rig.device.get();
    MPGController *mpg = device->getMPGController();
    // Samples the handwheel's binding at the moment the request is passed on to the driver. If the
    // driver were served first, the pin would not be in use yet and false would be collected.
    QObject::connect(
            rig.driver(), &Driverx::setIOSignal_SIG, rig.driver(),
            [&](IOSignalDescriptor, IOPinDescriptor, bool) {
                mpgBoundWhenDriverGotIt.add(mpg->isIOPinInUse(digitalIn(4)));
            },
            Qt::DirectConnection);
    testutil::ThreadSafeSpy changes(rig.facade, &DeviceDelegat::ioSignalChanged_SIG);
    Q_EMIT rig.facade->setIOSignal_SIG(mpgAxisX(), digitalIn(4), false);
    ASSERT_TRUE(mpgBoundWhenDriverGotIt.waitCount(1, 10000));
    EXPECT_EQ(mpgBoundWhenDriverGotIt.values(), QList<bool>{true});
    // Both owners' changes arrive as the device's (and the facade's) one signal.
    const IOSignalDescriptor flood = IOSignalDescriptor::withOwner(iofnFlood, 0, CoolantDescriptor());
    Q_EMIT rig.facade->setIOSignal_SIG(flood, digitalOut(2), false);
    // One change comes from the handwheel controller and one from the driver's coolant. Waiting
    // for both also ensures that the bindings are in place before the pins are queried.
    ASSERT_TRUE(testutil::waitUntil([&] { return changes.size() == 2; }, 30000));
    EXPECT_EQ(changes.at(0).at(0).value<IOSignalDescriptor>(), mpgAxisX());
    EXPECT_EQ(changes.at(1).at(0).value<IOSignalDescriptor>(), flood);
    EXPECT_TRUE(rig.facade->isIOPinInUse(digitalIn(4)));
    EXPECT_TRUE(rig.facade->isIOPinInUse(digitalOut(2)));
    // The unbound pin shows that the query does not simply answer true for every output.
    EXPECT_FALSE(rig.facade->isIOPinInUse(digitalOut(3)));
    // A descriptor nobody owns changes nothing.
    changes.clear();
    Q_EMIT rig.facade->setIOSignal_SIG(IOSignalDescriptor::withOwner(iofnHome, 9, MPGControllerDescriptor()),
                                       digitalIn(5), false);
    // There is no event to wait for when nothing should happen, so a fixed pause gives an unwanted
    // change time to arrive.
    QTest::qWait(100);
    EXPECT_TRUE(changes.isEmpty());
}

TEST(DeviceObject, IOSignalListsAndLookup)
{
    Rig rig;
    ASSERT_EQ(rig.connect(), crOk);
    const QList<IOSignalInfo> all = rig.facade->getAllIOSignals();
    // Guards the index arithmetic below: fewer than ten entries would make size - 10 negative, and
    // with exactly ten the first entry would itself belong to the handwheel.
    ASSERT_GT(all.size(), 10);
    // The driver core's signals first, the handwheel controller's ten last.
    EXPECT_EQ(all.at(all.size() - 10).getDescriptor(), mpgAxisX());
    EXPECT_NE(all.first().getDescriptor().getOwner()->getKind(), Descriptor::KindMPGController);

    MessageLog log;
    const IOSignalDescriptor missing = IOSignalDescriptor::withOwner(iofnHome, 7, CoolantDescriptor());
    EXPECT_TRUE(rig.facade->getIOSignal(missing).isNull());
    // Asked twice on purpose: a failed lookup is logged each time, not just the first, so the
    // count below is 2.
    EXPECT_TRUE(rig.facade->getIOSignal(missing).isNull());
    EXPECT_EQ(log.count(QStringLiteral("Signal 'Home' index:7 not found!")), 2);
    const IOSignalInfo flood = rig.facade->getFloodIOSignal();
    ASSERT_FALSE(flood.isNull());
    EXPECT_EQ(flood.getName(), "floodIOSignal");
    EXPECT_EQ(rig.facade->getIOSignal(flood.getDescriptor()).getName(), "floodIOSignal");
    // While not valid the lookup is not even made.
    rig.facade->setInvalid();
    log.clear();
    // The result is null with or without a lookup, so only the absence of a new log line shows
    // that none was made. That is why the log is cleared first.
    EXPECT_TRUE(rig.facade->getIOSignal(missing).isNull());
    EXPECT_EQ(log.count(QStringLiteral("not found!")), 0);
}

TEST(DeviceObject, NativeUnitsAndTheirText)
{
    // Made before the rig and destroyed after it: the device thread relays the last changes below
    // after the checks, and Qt does not wait for a call in flight into a spy that goes.
    std::unique_ptr<testutil::ThreadSafeSpy> units;
    Rig rig;
    units = std::make_unique<testutil::ThreadSafeSpy>(rig.facade, &DeviceDelegat::nativeUnitsChanged_SIG);
    rig.facade->setNativeUnits(UNITS_INCH);
    // Setting the same units again must not announce a change. The check first waits for one
    // signal, then pauses briefly so that a second would be counted.
    rig.facade->setNativeUnits(UNITS_INCH);
    EXPECT_TRUE(testutil::waitUntil([&] { return units->size() >= 1; }, 30000));
    QTest::qWait(20);
    EXPECT_EQ(units->size(), 1);
    struct Case
    {
        int units;
        const char *text;
    };
    // The units are inches at this point, so starting with mm makes both cases real changes. The
    // getters are read without waiting: the setter has taken effect when it returns, and only the
    // change signal arrives later.
    for (const Case &c : {Case{0, "mm"}, Case{1, "Inch"}}) {
        rig.facade->setNativeUnits(static_cast<UnitType>(c.units));
        EXPECT_EQ(rig.facade->getNativeUnitsText(), QString::fromLatin1(c.text)) << c.units;
        EXPECT_EQ(rig.facade->getNativeUnits(), c.units);
    }
}

TEST(DeviceObject, ConfigurationNodeOrItsParentApplyTheSame)
{
    Rig rig;
    ASSERT_EQ(rig.connect(), crOk);
    Q_EMIT rig.facade->mpgCtlSetIncrementValue_SIG(0.25);
    Q_EMIT rig.facade->setSpindleMaxSpeed_SIG(2400.0);
    // The increment was sent before the speed and is not polled itself. Waiting for the later
    // request covers it as long as both pass through the same queue in order.
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getSpindleMaxSpeed() == 2400.0; }, 30000));
    // getConfig() builds a tree that the caller owns.
    std::unique_ptr<ConfigList> node(rig.device->getConfig());
    ASSERT_EQ(node->getName(), "device");
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->getChild(0)->getName(), "driver");
    EXPECT_EQ(node->getChild(1)->getName(), "MPGController");

    // Both values are moved away from the saved ones, so the restore to 2400 and 0.25 is visible.
    // It is checked right after setConfig() because that call applies the settings before it
    // returns.
    Q_EMIT rig.facade->mpgCtlSetIncrementValue_SIG(0.5);
    Q_EMIT rig.facade->setSpindleMaxSpeed_SIG(100.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getSpindleMaxSpeed() == 100.0; }, 30000));
    rig.device->setConfig(node.get());
    EXPECT_EQ(rig.facade->getSpindleMaxSpeed(), 2400.0);
    EXPECT_EQ(rig.facade->getMPGIncrementValue(), 0.25);

    Q_EMIT rig.facade->setSpindleMaxSpeed_SIG(100.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getSpindleMaxSpeed() == 100.0; }, 30000));
    // Now the device node sits one level down, under a parent. It is saved with a speed of 100,
    // the live value is then moved to 300, and applying the parent has to bring back 100.
    ConfigList root(QStringLiteral("Engine"), QString());
    root.addChild(rig.device->getConfig());
    Q_EMIT rig.facade->setSpindleMaxSpeed_SIG(300.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getSpindleMaxSpeed() == 300.0; }, 30000));
    rig.device->setConfig(&root);
    EXPECT_EQ(rig.facade->getSpindleMaxSpeed(), 100.0);
    // A tree with no device node leaves the current settings as they are instead of resetting them
    // to defaults.
    ConfigList without(QStringLiteral("Engine"), QString());
    rig.device->setConfig(&without);
    EXPECT_EQ(rig.facade->getSpindleMaxSpeed(), 100.0);
}

TEST(DeviceObject, HandwheelSelectorsReportedByTheControllerReachTheFacadeUnderTheDevicesNames)
{
    Rig rig;
    ASSERT_TRUE(rig.connectAndConfigure());
    DeviceDelegat *f = rig.facade;
    testutil::ThreadSafeSpy enabled(f, &DeviceDelegat::mpgCtlEnableChanged_SIG);
    testutil::ThreadSafeSpy axis(f, &DeviceDelegat::mpgCtlSelectedAxisChanged_SIG);
    testutil::ThreadSafeSpy start(f, &DeviceDelegat::mpgCtlStartMPGOnAxisRequested_SIG);
    testutil::ThreadSafeSpy stop(f, &DeviceDelegat::mpgCtlStopMPGOnAxisRequested_SIG);
    Q_EMIT f->mpgCtlSetEnable_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return enabled.size() == 1; }, 30000));
    EXPECT_TRUE(f->isMPGEnabled());
    const auto select = [](IOFunctionId fn) {
        return IOSignalDescriptor::withOwner(fn, 0, MPGControllerDescriptor());
    };
    // The pin numbers match positions in the value lists of the replies below: input 1 selects
    // axis Y and input 2 the x10 step.
    Q_EMIT f->setIOSignal_SIG(select(iofnMPGAxisYSelect), digitalIn(1), false);
    Q_EMIT f->setIOSignal_SIG(select(iofnMPGIncrementSelect_x10), digitalIn(2), false);
    // The controller reports Y selected and the x10 step.
    rig.model.setExtraReply(ControllerModel::ioValuesRecord(1, 0, 0, 0, {0, 1, 1, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(testutil::waitUntil([&] { return start.size() == 1; }, 30000));
    EXPECT_EQ(start.first().at(0).toInt(), 1);
    // The start request carries the step size itself, 0.01 for x10, whereas
    // getMPGSelectedIncrement() gives the selector's index, 1.
    EXPECT_DOUBLE_EQ(start.first().at(1).toDouble(), 0.01);
    EXPECT_EQ(f->getMPGSelectedAxis(), 1);
    EXPECT_EQ(f->getMPGSelectedIncrement(), 1);
    EXPECT_EQ(axis.last().first().toInt(), 1);
    // Deselecting the axis stops the wheel.
    rig.model.setExtraReply(ControllerModel::ioValuesRecord(1, 0, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(testutil::waitUntil([&] { return stop.size() == 1; }, 30000));
    // The stop request names the axis being left, 1, while the getter already reports -1 for no
    // selection. Input 2 stays set, so the axis change alone causes the stop.
    EXPECT_EQ(stop.first().first().toInt(), 1);
    EXPECT_EQ(f->getMPGSelectedAxis(), -1);
}
