// What the device model and the machine functions keep across a connection: the program runs a
// spindle, the coolant, the handwheel, moving, homing and probing axes, torch-height control and
// a pin of its own on one simulated controller, loses that controller (a deliberate disconnect
// or a lost link), and connects to a second, fresh simulated controller whose inputs all read 0.
// Every state must read fresh, and no output of the second controller may be driven by what
// the first connection left behind, even before anything resets the machine after the connect.
#include "device/device.h"
#include "device/devicedelegat.h"
#include "devicetestutil.h"
#include "engine/devicewiring.h"
#include "machine/iofunction.h"
#include "machine/machinetypes.h"
#include "simulator/loopbacksimulator.h"
#include "simulator/zerbiniosignalmap.h"
#include "support/testutil.h"
#include "support/threadsafespy.h"
#include "thc/thccontroller.h"

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using simtest::LoopbackSimulator;

namespace {

constexpr int kAxes = 3;

IOPinDescriptor ipPin(IOPortType type, IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), type, dir), nr);
}

// Where the test binds the machine's signals on the simulated IP module.
const IOPinDescriptor kWheelAxisX = ipPin(DigitalPort, InputPort, 0);
const IOPinDescriptor kWheelStepX1 = ipPin(DigitalPort, InputPort, 1);
const IOPinDescriptor kWheelInhibit = ipPin(DigitalPort, InputPort, 2);
const IOPinDescriptor kThcUp = ipPin(DigitalPort, InputPort, 3);
const IOPinDescriptor kThcDown = ipPin(DigitalPort, InputPort, 4);
const IOPinDescriptor kProbe = ipPin(DigitalPort, InputPort, 5);
const IOPinDescriptor kHomeY = ipPin(DigitalPort, InputPort, 6);
const IOPinDescriptor kSpindleCw = ipPin(DigitalPort, OutputPort, 0);
const IOPinDescriptor kSpindleCcw = ipPin(DigitalPort, OutputPort, 1);
const IOPinDescriptor kFlood = ipPin(DigitalPort, OutputPort, 2);
const IOPinDescriptor kMist = ipPin(DigitalPort, OutputPort, 3);
const IOPinDescriptor kFreeOutput = ipPin(DigitalPort, OutputPort, 7); // no signal: the program's own
const IOPinDescriptor kSpindleAo = ipPin(AnalogPort, OutputPort, 0);
const IOPinDescriptor kSpindleSpeed = ipPin(AnalogPort, InputPort, 0);

MotionKitDescriptor ipKit(int k)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k);
}

enum class Ending { Deliberate, LinkLost };

// What the device model believes, read in its own thread.
struct ModelState
{
    int spindleState = -1;
    bool spindleStopped = false;
    double spindleAnalog = -1.0;
    double spindleFeedback = -1.0;
    bool flood = true;
    bool mist = true;
    int wheelAxis = -2;
    int wheelIncrement = -2;
    bool zeroRefVel = false;
    bool zeroFdbVel = false;
    double resultantVel = -1.0;
    bool anyHoming = true;
    bool functionsIdle = false;
    ThcState thc = ThcState::On;
    ZerbinCtrlState ctrlState = zcsRun;
    int freeOutput = -1;
};

// The device model with the engine's command wiring on a simulator it can swap for a fresh one
// on the same loopback port. It answers the link's free-places reports with no points, as an
// idle trajectory side does, so the link keeps polling.
class ReconnectRig
{
public:
    ReconnectRig() : sim(std::make_unique<LoopbackSimulator>())
    {
        registerMachineMetaTypes();
        registerLinkMetaTypes();
        registerDeviceMetaTypes();
        m_port = sim->port();
        device = std::make_unique<Device>(nullptr, m_port);
        facade = device->getDeviceDelegat();
        wired = connectDeviceCommands(facade, device.get(), &gate);
        device->getDriver()->configureLinkDiscovery(fixedDiscovery(sim->address()), 200);
        QObject::connect(
                device.get(), &Device::trajBufferAvailable_SIG, device.get(),
                [this](int) { Q_EMIT facade->executePoints_SIG(&m_noPoints); }, Qt::DirectConnection);
        // Counted where they are emitted (the device thread).
        QObject::connect(
                facade, &DeviceDelegat::deviceDataUpdated_SIG, &m_receiver, [this] { ++dataUpdates; },
                Qt::DirectConnection);
        QObject::connect(
                facade, &DeviceDelegat::spindleOutsChanged_SIG, &m_receiver,
                [this](IOPinVal cw, IOPinVal ccw, IOPinVal ao) {
                    if (m_watchOuts.load() && (cw.toInt() != 0 || ccw.toInt() != 0 || ao.toFloat() != 0.0f))
                        ++drivenOuts;
                },
                Qt::DirectConnection);
    }
    ~ReconnectRig()
    {
        QMetaObject::invokeMethod(device.get(), &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
        device.reset();
        sim.reset();
    }
    ReconnectRig(const ReconnectRig &) = delete;
    ReconnectRig &operator=(const ReconnectRig &) = delete;

    Driverx *driver() { return device->getDriver(); }

    int connect()
    {
        QObject receiver;
        QList<ConnectionResult> results;
        QObject::connect(facade, &DeviceDelegat::connectionFinished_SIG, &receiver,
                         [&results](ConnectionResult r) { results.append(r); });
        Q_EMIT device->connectToDevice_SIG(sim->address());
        if (!testutil::waitUntil([&] { return !results.isEmpty(); }, 30000))
            return -1;
        return results.first();
    }
    bool waitGone()
    {
        return testutil::waitUntil([&] { return !facade->isConnected(); }, 30000) && flush();
    }
    // The first controller goes away; a fresh one serves the same address and port.
    bool replaceController()
    {
        sim.reset();
        sim = std::make_unique<LoopbackSimulator>(zrbIPK, m_port);
        return sim->isRunning();
    }

    // What the engine sends after a connect: the bindings the model holds (again), the kits on
    // the axes, the end of the configuration. Nothing here resets the machine.
    void configure()
    {
        device->emitAllValues();
        for (int axis = 0; axis < kAxes; ++axis) {
            Q_EMIT facade->setAxisMotionKitDesc_SIG(axis, ipKit(axis), true);
            Q_EMIT facade->setAxisUseExtPoints_SIG(axis, true);
            Q_EMIT facade->setAxisEnable_SIG(axis, true);
        }
        Q_EMIT facade->configurationFinished_SIG();
    }
    void bind(const IOSignalDescriptor &signal, const IOPinDescriptor &pin)
    {
        Q_EMIT facade->setIOSignal_SIG(signal, pin, false);
    }
    // Both threads have handled what was queued to them.
    bool flush()
    {
        QMetaObject::invokeMethod(
                driver()->getHardwareConnector(), [] {}, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(
                device.get(), [] {}, Qt::BlockingQueuedConnection);
        return true;
    }
    bool waitCycles(int n)
    {
        const int target = dataUpdates.load() + n;
        return testutil::waitUntil([&] { return dataUpdates.load() >= target; }, 30000);
    }
    template<class F>
    void inDevice(F f)
    {
        QMetaObject::invokeMethod(device.get(), f, Qt::BlockingQueuedConnection);
    }
    IOPinVal simPin(const IOPinDescriptor &pin)
    {
        IOPinVal v;
        sim->inSimulatorThread([&] { v = sim->device()->getIOPorts()->getIOPinValue(pin); });
        return v;
    }
    void setSimInput(const IOPinDescriptor &pin, IOPinVal value)
    {
        sim->inSimulatorThread([&] { sim->device()->getIOPorts()->setIOPinValue(pin, value); });
    }
    double spindleFeedback()
    {
        double v = -1.0;
        inDevice([&] { v = driver()->getSpindle()->getFdbSpeed(); });
        return v;
    }
    ModelState modelState()
    {
        ModelState m;
        inDevice([&] {
            Driverx *d = driver();
            const Spindlex *sp = d->getSpindle();
            m.spindleState = sp->getState();
            m.spindleStopped = sp->isStopped();
            m.spindleAnalog = sp->getAnalogOutput();
            m.spindleFeedback = sp->getFdbSpeed();
            m.flood = d->isFloodOn();
            m.mist = d->isMistOn();
            m.wheelAxis = device->getMPGController()->getSelectedAxis();
            m.wheelIncrement = device->getMPGController()->getSelectedIncrement();
            m.zeroRefVel = d->getAxesManager()->isZeroRefVel();
            m.zeroFdbVel = d->getAxesManager()->isZeroFdbVel();
            m.resultantVel = d->getAxesManager()->getResultantVelocity();
            m.anyHoming = false;
            for (int axis = 0; axis < kAxes; ++axis)
                m.anyHoming = m.anyHoming || d->isAxisHoming(axis);
            m.functionsIdle = d->areAutonomousFunctionsIdle();
            m.thc = d->getThcController()->getThcState();
            m.ctrlState = d->getCtrlState();
            m.freeOutput = d->getIOPinRawValue(kFreeOutput).toInt();
        });
        return m;
    }
    void watchSpindleOuts(bool on) { m_watchOuts.store(on); }

    std::unique_ptr<LoopbackSimulator> sim;
    DeviceCommandGate gate;
    std::unique_ptr<Device> device;
    DeviceDelegat *facade = nullptr;
    bool wired = false;
    std::atomic<int> dataUpdates{0};
    std::atomic<int> drivenOuts{0};

private:
    quint16 m_port = 0;
    QList<AxesTrajPoint> m_noPoints; // handed to the link, in its thread only
    std::atomic<bool> m_watchOuts{false};
    QObject m_receiver;
};

class Reconnect : public ::testing::TestWithParam<Ending>
{ };

} // namespace

TEST_P(Reconnect, EveryStateIsFreshOnTheNextController)
{
    ReconnectRig rig;
    ASSERT_TRUE(rig.sim->isRunning());
    ASSERT_TRUE(rig.wired);
    testutil::ThreadSafeSpy wheelStarts(rig.device.get(), &Device::mpgCtlStartMPGOnAxisRequested_SIG);
    testutil::ThreadSafeSpy probingEnds(rig.facade, &DeviceDelegat::probingFinished_SIG);
    testutil::ThreadSafeSpy resultant(rig.facade, &DeviceDelegat::resultantVelChanged_SIG);
    testutil::ThreadSafeSpy restFlag(rig.facade, &DeviceDelegat::zeroRefVelChanged_SIG);

    // ---- the first controller, with every kind of state set
    ASSERT_EQ(rig.connect(), crOk);
    const QList<IOSignal *> wheel = rig.device->getMPGController()->getIOSignals();
    rig.bind(wheel.at(0)->getDescriptor(), kWheelAxisX);   // axis X select
    rig.bind(wheel.at(6)->getDescriptor(), kWheelStepX1);  // step x1
    rig.bind(wheel.at(9)->getDescriptor(), kWheelInhibit); // inhibit
    Spindlex *spindle = rig.driver()->getSpindle();
    rig.bind(spindle->getCwIOSignal()->getDescriptor(), kSpindleCw);
    rig.bind(spindle->getCcwIOSignal()->getDescriptor(), kSpindleCcw);
    rig.bind(spindle->getAOSignal()->getDescriptor(), kSpindleAo);
    rig.bind(spindle->getSpeedIOSignal()->getDescriptor(), kSpindleSpeed);
    rig.bind(rig.driver()->getCoolant()->getFloodIOSignal()->getDescriptor(), kFlood);
    rig.bind(rig.driver()->getCoolant()->getMistIOSignal()->getDescriptor(), kMist);
    IOSignalDescriptor probe;
    rig.inDevice([&] {
        const Module *m = rig.driver()->getModules()->getModule(ModuleDescriptor(SysModuleIP, 0));
        if (m && !m->getProbeIOSignals().isEmpty())
            probe = m->getProbeIOSignals().first()->getDescriptor();
    });
    rig.bind(probe, kProbe);
    // Without a home switch the controller ends a homing at once with an error; with one far
    // ahead in the homing direction, Y is still homing when the connection ends, however late
    // this test runs.
    rig.bind(IOSignalDescriptor::withOwner(iofnHome, 0, ipKit(1)), kHomeY);
    Q_EMIT rig.facade->setAxisHomingDirection_SIG(1, 1);
    Q_EMIT rig.facade->setMotionKitVirtHomeSwPos_SIG(ipKit(1), 1e6);
    Q_EMIT rig.facade->mpgCtlSetEnable_SIG(true);
    rig.configure();
    ASSERT_TRUE(rig.waitCycles(5));

    // The handwheel selects axis X with step x1 on the first controller's inputs.
    rig.setSimInput(kWheelStepX1, IOPinVal(1));
    rig.setSimInput(kWheelAxisX, IOPinVal(1));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getMPGSelectedAxis() == 0; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getMPGSelectedIncrement() == 0; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return wheelStarts.count() >= 1; }, 30000));
    rig.setSimInput(kWheelInhibit, IOPinVal(1)); // inhibited while the connection ends

    Q_EMIT rig.facade->enableCtrl_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getCtrlState() == zcsRun; }, 30000));

    Q_EMIT rig.facade->setSroValue_SIG(100);
    Q_EMIT rig.facade->setSpindleMaxSpeed_SIG(1000.0);
    Q_EMIT rig.facade->setSpindleSpeed_SIG(500.0);
    Q_EMIT rig.facade->spindleOnCw_SIG();
    Q_EMIT rig.facade->floodOn_SIG();
    Q_EMIT rig.facade->mistOn_SIG();
    Q_EMIT rig.facade->setIOValue_SIG(kFreeOutput, IOPinVal(1));
    rig.setSimInput(kSpindleSpeed, IOPinVal::fromFloat(250.0f));
    // Digital height control needs its up and down inputs.
    const std::shared_ptr<const Descriptor> thcOwner = rig.driver()->getThcController()->getDescriptor();
    rig.bind(IOSignalDescriptor(iofnThcUp, 0, thcOwner), kThcUp);
    rig.bind(IOSignalDescriptor(iofnThcDown, 0, thcOwner), kThcDown);
    rig.inDevice([&] {
        THCController *thc = rig.driver()->getThcController();
        thc->setThcMode(ThcMode::Digital);
        thc->requestThcState_SLOT(ThcState::On);
    });
    Q_EMIT rig.facade->startJog_SIG(0, 5.0);
    Q_EMIT rig.facade->startHomingAxis_SIG(1);
    Q_EMIT rig.facade->setProbingVelocity_SIG(2.0);
    // Far enough that the probe, at 2 units/s, is still under way when the connection ends.
    Q_EMIT rig.facade->executeProbing_SIG({0.0, 0.0, -5000.0});

    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simPin(kSpindleCw).toInt() == 1; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simPin(kSpindleAo).raw() != 0u; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simPin(kFlood).toInt() == 1; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simPin(kMist).toInt() == 1; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simPin(kFreeOutput).toInt() == 1; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.spindleFeedback() == 250.0; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.facade->isZeroRefVel(); }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->isAxisHoming(1); }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.facade->areAutonomousFunctionsIdle(); }, 30000));
    ASSERT_EQ(rig.facade->getSpindleState(), 1);
    ASSERT_TRUE(rig.facade->isFloodOn());
    ASSERT_EQ(rig.driver()->getThcController()->getThcState(), ThcState::On);
    ASSERT_EQ(probingEnds.count(), 0); // the probe is under way

    // ---- the first controller goes
    if (GetParam() == Ending::Deliberate) {
        Q_EMIT rig.facade->disconnectDevice_SIG();
        ASSERT_TRUE(rig.waitGone());
        rig.sim.reset();
    } else {
        rig.sim.reset(); // the controller stops answering: the link finds it lost
        ASSERT_TRUE(rig.waitGone());
    }

    // Fresh at once, before any next connection (read in the model itself: the facade answers
    // its defaults while no controller is connected).
    const auto expectFresh = [&](const char *when) {
        const ModelState m = rig.modelState();
        EXPECT_EQ(m.spindleState, 0) << when;
        EXPECT_TRUE(m.spindleStopped) << when;
        EXPECT_EQ(m.spindleAnalog, 0.0) << when;
        EXPECT_EQ(m.spindleFeedback, 0.0) << when;
        EXPECT_FALSE(m.flood) << when;
        EXPECT_FALSE(m.mist) << when;
        EXPECT_EQ(m.wheelAxis, -1) << when;
        EXPECT_EQ(m.wheelIncrement, -1) << when;
        EXPECT_TRUE(m.zeroRefVel) << when;
        EXPECT_TRUE(m.zeroFdbVel) << when;
        EXPECT_EQ(m.resultantVel, 0.0) << when;
        EXPECT_FALSE(m.anyHoming) << when;
        EXPECT_TRUE(m.functionsIdle) << when;
        EXPECT_EQ(m.thc, ThcState::Off) << when;
        EXPECT_NE(m.ctrlState, zcsRun) << when;
        EXPECT_EQ(m.freeOutput, 0) << when;
    };
    expectFresh("after the disconnection");
    // Whoever follows the announcements (scripts waiting for standstill, the screens) learns of
    // the rest and of the zero velocity at once.
    ASSERT_FALSE(restFlag.isEmpty());
    EXPECT_TRUE(restFlag.last().at(0).toBool());
    ASSERT_FALSE(resultant.isEmpty());
    EXPECT_EQ(resultant.last().at(0).toDouble(), 0.0);
    // The probe under way ended, with failure.
    ASSERT_TRUE(testutil::waitUntil([&] { return probingEnds.count() >= 1; }, 30000));
    EXPECT_FALSE(rig.facade->getProbingResult());

    // ---- the second controller: all inputs 0, nothing set
    ASSERT_TRUE(rig.replaceController());
    const int startsBefore = wheelStarts.count();
    rig.watchSpindleOuts(true);
    ASSERT_EQ(rig.connect(), crOk);
    rig.configure();
    ASSERT_TRUE(rig.waitCycles(10));
    // It carries the first connection's bindings, so a stale spindle or coolant state would show
    // on its pins.
    const IOSignalDescriptor cwSignal = spindle->getCwIOSignal()->getDescriptor();
    const IOSignalDescriptor floodSignal = rig.driver()->getCoolant()->getFloodIOSignal()->getDescriptor();
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                bool bound = false;
                rig.sim->inSimulatorThread([&] {
                    const ZerbinIOSignalMap *map = rig.sim->device()->getIOSignalMap();
                    bound = map->getSignalPin(cwSignal) == kSpindleCw && map->getSignalPin(floodSignal) == kFlood;
                });
                return bound;
            },
            30000));
    // The inhibit input bounces on the new controller: with nothing selected, nothing starts.
    rig.setSimInput(kWheelInhibit, IOPinVal(1));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getIOPinValue(kWheelInhibit).toInt() == 1; }, 30000));
    rig.setSimInput(kWheelInhibit, IOPinVal(0));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getIOPinValue(kWheelInhibit).toInt() == 0; }, 30000));
    ASSERT_TRUE(rig.waitCycles(10));
    ASSERT_TRUE(rig.flush());

    EXPECT_EQ(wheelStarts.count(), startsBefore);
    for (const IOPinDescriptor &pin : {kSpindleCw, kSpindleCcw, kFlood, kMist, kFreeOutput})
        EXPECT_EQ(rig.simPin(pin).toInt(), 0) << pin.toString().toStdString();
    EXPECT_EQ(rig.simPin(kSpindleAo).raw(), 0u);
    EXPECT_EQ(rig.drivenOuts.load(), 0);
    expectFresh("on the second controller");
    // The facade, valid again, tells the same.
    EXPECT_EQ(rig.facade->getSpindleState(), 0);
    EXPECT_FALSE(rig.facade->isFloodOn());
    EXPECT_TRUE(rig.facade->isZeroRefVel());
    for (int axis = 0; axis < kAxes; ++axis) {
        EXPECT_FALSE(rig.facade->isAxisHoming(axis)) << axis;
        EXPECT_EQ(rig.facade->getAxisRefVelocity(axis), 0.0) << axis;
    }
    EXPECT_EQ(probingEnds.count(), 1);

    // The handwheel works on the new controller as on the first.
    rig.setSimInput(kWheelStepX1, IOPinVal(1));
    rig.setSimInput(kWheelAxisX, IOPinVal(1));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.facade->getMPGSelectedAxis() == 0; }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return wheelStarts.count() > startsBefore; }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Ending, Reconnect, ::testing::Values(Ending::Deliberate, Ending::LinkLost),
                         [](const ::testing::TestParamInfo<Ending> &param) {
                             return std::string(param.param == Ending::Deliberate ? "Deliberate" : "LinkLost");
                         });

// The device model may end while the controller still runs a function the link steps: the link
// ends it as failed as it goes, and what it reports that to must not be gone before it (a probe
// that had not touched when the model was deleted read the driver core's destroyed axes).
TEST(DeviceModelEnd, AProbeStillRunningEndsWithTheModel)
{
    auto rig = std::make_unique<ReconnectRig>();
    ASSERT_EQ(rig->connect(), crOk);
    IOSignalDescriptor probe;
    rig->inDevice([&] {
        const Module *m = rig->driver()->getModules()->getModule(ModuleDescriptor(SysModuleIP, 0));
        if (m && !m->getProbeIOSignals().isEmpty())
            probe = m->getProbeIOSignals().first()->getDescriptor();
    });
    rig->bind(probe, kProbe);
    rig->configure();
    ASSERT_TRUE(rig->waitCycles(5));
    Q_EMIT rig->facade->enableCtrl_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig->facade->getCtrlState() == zcsRun; }, 30000));
    Q_EMIT rig->facade->setProbingVelocity_SIG(2.0);
    Q_EMIT rig->facade->executeProbing_SIG({0.0, 0.0, -50.0});
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig->facade->areAutonomousFunctionsIdle(); }, 30000));
    rig.reset();
}
