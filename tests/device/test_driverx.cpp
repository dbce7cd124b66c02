// The driver core by itself, in the test's thread: configuration, the trajectory buffer level,
// the records it sends the link for kits and axes, the controller-executed functions, zero
// offsets, pin ownership and the probe-input check. Its link runs but is never connected.
#include "devicetestutil.h"

#include "config/configlist.h"
#include "machine/driverdelegat.h"
#include "machine/emergencycontroller.h"
#include "machine/module.h"
#include "machine/valueregulator.h"

#include <cmath>
#include <limits>

using namespace devicetest;

namespace {

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override { registerMachineMetaTypes(); }

    // A module of the given kind with three ports and two kits, and the twelve axes.
    void addModule(SysModuleType type, int index)
    {
        driver.moduleChanged_SLOT(ModuleDescriptor(type, index), 3, 2);
        const ModuleDescriptor m(type, index);
        driver.ioPortChanged_SLOT(IOPortDescriptor(m, DigitalPort, InputPort), 8);
        driver.ioPortChanged_SLOT(IOPortDescriptor(m, DigitalPort, OutputPort), 8);
        driver.ioPortChanged_SLOT(IOPortDescriptor(m, AnalogPort, OutputPort), 2);
    }
    void addAxes() { driver.getAxesManager()->createAxes(12, 8); }
    HardwareConnector *link() { return driver.getHardwareConnector(); }

    Driverx driver{nullptr, 9};
};

} // namespace

TEST_F(DriverTest, ConfigurationNodeOrderAndMissingNode)
{
    std::unique_ptr<ConfigList> node(driver.getConfig());
    ASSERT_EQ(node->getName(), "driver");
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->getChild(i)->getName();
    EXPECT_EQ(names, (QStringList{"axesManager", "modules", "EmergencyController", "RateOverrideCtrl_FRO",
                                  "RateOverrideCtrl_SRO", "thcController", "psupplyManager", "spindle", "coolant"}));

    // The same settings through the node itself and through its parent; nothing without it.
    Q_EMIT driver.setSpindleMaxSpeed_SIG(1200.0);
    std::unique_ptr<ConfigList> saved(driver.getConfig());
    Q_EMIT driver.setSpindleMaxSpeed_SIG(500.0);
    ConfigList other(QStringLiteral("Engine"), QString());
    other.addChild(new ConfigList(QStringLiteral("device"), QString()));
    driver.setConfig(&other);
    EXPECT_EQ(driver.getSpindle()->getMaxSpeed(), 500.0);
    driver.setConfig(saved.get());
    EXPECT_EQ(driver.getSpindle()->getMaxSpeed(), 1200.0);
    Q_EMIT driver.setSpindleMaxSpeed_SIG(500.0);
    ConfigList parent(QStringLiteral("device"), QString());
    parent.addChild(driver.getConfig());
    Q_EMIT driver.setSpindleMaxSpeed_SIG(700.0);
    driver.setConfig(&parent);
    EXPECT_EQ(driver.getSpindle()->getMaxSpeed(), 500.0);
}

TEST_F(DriverTest, TrajectoryBufferLevelMeasuresTheFirstReportAfterAConnection)
{
    QSignalSpy size(&driver, &Driverx::zerbinBufferSizeChanged_SIG);
    QSignalSpy level(&driver, &Driverx::trajBuffLevelUpdated_SIG);
    QSignalSpy available(&driver, &Driverx::trajBufferAvailable_SIG);
    driver.freePlacesInBufferChanged_SLOT(0); // empty report before any capacity: level 0
    ASSERT_EQ(level.size(), 1);
    EXPECT_EQ(level.takeFirst().first().toFloat(), 0.0f);
    EXPECT_EQ(available.size(), 1);
    driver.freePlacesInBufferChanged_SLOT(200);
    driver.freePlacesInBufferChanged_SLOT(50);
    EXPECT_EQ(driver.getTrajBufferCapacity(), 200);
    ASSERT_EQ(level.size(), 2);
    EXPECT_EQ(level.at(0).first().toFloat(), 0.0f);
    EXPECT_EQ(level.at(1).first().toFloat(), 0.75f);
    EXPECT_EQ(size.size(), 2); // 0, then 200
    driver.deviceDisconnected_SLOT();
    EXPECT_EQ(driver.getTrajBufferCapacity(), 0);
    driver.freePlacesInBufferChanged_SLOT(100);
    EXPECT_EQ(driver.getTrajBufferCapacity(), 100);
}

TEST_F(DriverTest, ModuleFirmwareManagerWorksOnlyInTheDisabledState)
{
    for (int state : {0, 1, 2, 3, 4, 1, -1}) {
        driver.ctrlStateChanged_SLOT(static_cast<ZerbinCtrlState>(state));
        EXPECT_EQ(driver.getModuleFirmwareManager()->isEnabled(), state == 1) << state;
        EXPECT_EQ(driver.getCtrlState(), state);
    }
}

TEST_F(DriverTest, KitSettingsTravelAsTheWholeConfigurationRecord)
{
    addModule(SysModuleIO, 0);
    testutil::ThreadSafeSpy record(link(), &HardwareConnector::setMotionKitConfiguration_SIG);
    testutil::ThreadSafeSpy virt(link(), &HardwareConnector::setMotionKitVirtConfiguration_SIG);
    testutil::ThreadSafeSpy pid(link(), &HardwareConnector::setMotionKitPidSettings_SIG);
    struct Case
    {
        int direction;
        bool sent;
    };
    for (const Case &c : {Case{1, true}, Case{-1, false}, Case{0, false}, Case{2, false}}) {
        record.clear();
        driver.setMotionKitDirection_SLOT(kit(1), c.direction == 1 ? 5 : 1); // a change first
        driver.setMotionKitDirection_SLOT(kit(1), c.direction);
        ASSERT_FALSE(record.isEmpty()) << c.direction;
        const QList<QVariant> args = record.last();
        ASSERT_EQ(args.size(), 15);
        EXPECT_EQ(args.at(0).value<MotionKitDescriptor>(), kit(1));
        EXPECT_EQ(args.at(6).toBool(), c.sent) << c.direction;
    }
    record.clear();
    driver.setMotionKitVelocityLimit_SLOT(kit(0), 123.5);
    ASSERT_EQ(record.size(), 1);
    EXPECT_EQ(record.first().at(1).toDouble(), 123.5);
    // A value that is no number changes nothing and sends nothing.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        driver.setMotionKitVelocityLimit_SLOT(kit(0), bad);
        driver.setMotionKitStepsPerUnit_SLOT(kit(0), bad);
    }
    EXPECT_EQ(record.size(), 1);
    EXPECT_EQ(driver.getMotionKitVelocityLimit(kit(0)), 123.5);

    driver.setMotionKitVirtHomeSwPos_SLOT(kit(0), 4.0);
    ASSERT_EQ(virt.size(), 1);
    EXPECT_EQ(virt.first().at(1).toDouble(), 4.0);
    PIDRegSettings settings;
    settings.Kp = 2.0f;
    driver.setMotionKitPidSettings_SLOT(kit(0), settings);
    ASSERT_EQ(pid.size(), 1);
    EXPECT_EQ(pid.first().at(1).value<PIDRegSettings>().Kp, 2.0f);
    // The backlash needs a connected controller: lost while disconnected.
    driver.setMotionKitBacklashAmount_SLOT(kit(0), 0.3);
    driver.setMotionKitStepPolarNeg_SLOT(kit(0), true);
    EXPECT_EQ(driver.getMotionKitBacklashAmount(kit(0)), 0.0);
    EXPECT_FALSE(driver.getMotionKitStepPolarNeg(kit(0)));
}

TEST_F(DriverTest, AxisSettingsTravelAsTheAxisRecordAndKitsAsMaps)
{
    addModule(SysModuleIO, 0);
    addAxes();
    testutil::ThreadSafeSpy axisRecord(link(), &HardwareConnector::setAxisConfiguration_SIG);
    testutil::ThreadSafeSpy map(link(), &HardwareConnector::mapMotionKitToAxis_SIG);
    testutil::ThreadSafeSpy unmap(link(), &HardwareConnector::deleteMotionKitToAxisMap_SIG);
    QSignalSpy speed(&driver, &Driverx::axisHomingSpeedChanged_SIG);

    driver.setAxisHomingSpeed_SLOT(2, 33.0);
    ASSERT_EQ(speed.size(), 1);
    ASSERT_EQ(axisRecord.size(), 1);
    const QList<QVariant> a = axisRecord.first();
    ASSERT_EQ(a.size(), 13);
    EXPECT_EQ(a.at(0).toInt(), 2);
    EXPECT_EQ(a.at(3).toDouble(), 33.0);
    driver.setAxisHomingSpeed_SLOT(2, std::nan(""));
    driver.setAxisPosLimitMax_SLOT(2, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(axisRecord.size(), 1);
    // Settings the controller does not take stay in the program.
    driver.setAxisHomeOrder_SLOT(2, 3);
    driver.setAxisShortestWay_SLOT(2, true);
    EXPECT_EQ(axisRecord.size(), 1);
    // Out of range: nothing anywhere.
    driver.setAxisHomingSpeed_SLOT(12, 5.0);
    driver.setAxisHomingSpeed_SLOT(-1, 5.0);
    EXPECT_EQ(axisRecord.size(), 1);

    driver.setAxisMotionKitDesc_SLOT(0, kit(0), true);
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.first().at(0).toInt(), 0);
    EXPECT_FALSE(map.first().at(2).toBool()); // master: not a slave
    driver.setAxisMotionKitDesc_SLOT(0, kit(1), false);
    ASSERT_EQ(map.size(), 2);
    EXPECT_TRUE(map.last().at(2).toBool());
    driver.resetAxisMotionKitDesc_SLOT(kit(1));
    ASSERT_EQ(unmap.size(), 1);
    EXPECT_EQ(unmap.first().first().value<MotionKitDescriptor>(), kit(1));
}

TEST_F(DriverTest, ControllerExecutedFunctionsNeedAMasterKit)
{
    addModule(SysModuleIO, 0);
    addAxes();
    driver.setAxisMotionKitDesc_SLOT(1, kit(0), true);
    testutil::ThreadSafeSpy jog(link(), &HardwareConnector::startJog_SIG);
    testutil::ThreadSafeSpy stopJog(link(), &HardwareConnector::stopJog_SIG);
    testutil::ThreadSafeSpy mpg(link(), &HardwareConnector::startMPG_SIG);
    testutil::ThreadSafeSpy stopMpg(link(), &HardwareConnector::stopMPG_SIG);
    testutil::ThreadSafeSpy homing(link(), &HardwareConnector::startHomingAxis_SIG);
    QSignalSpy mpgDone(&driver, &Driverx::axisMpgComplete_SIG);
    MessageLog log;
    for (int axis : {0, 12, -1}) {
        driver.startJog_SLOT(axis, 10.0);
        driver.stopJog_SLOT(axis);
        driver.startMPG_SLOT(axis, 0.01, 5.0);
        driver.stopMPG_SLOT(axis);
        EXPECT_EQ(
                log.count(QStringLiteral("Can't start MPG on Axis: %1 because axis has no master motionKit").arg(axis)),
                1);
    }
    EXPECT_TRUE(jog.isEmpty() && stopJog.isEmpty() && mpg.isEmpty() && stopMpg.isEmpty());
    // Each refused handwheel start is answered at once, so the handwheel operation ends.
    ASSERT_EQ(mpgDone.size(), 3);
    EXPECT_EQ(mpgDone.at(1).at(0).toInt(), 12);
    driver.startMPG_SLOT(1, std::numeric_limits<double>::infinity(), 5.0);
    EXPECT_EQ(mpgDone.size(), 4);
    EXPECT_TRUE(mpg.isEmpty());
    driver.startJog_SLOT(1, 10.0);
    driver.startJog_SLOT(1, std::nan(""));
    driver.stopJog_SLOT(1);
    driver.startMPG_SLOT(1, 0.01, 5.0);
    driver.stopMPG_SLOT(1);
    EXPECT_EQ(jog.size(), 1);
    EXPECT_EQ(stopJog.size(), 1);
    EXPECT_EQ(mpg.size(), 1);
    EXPECT_EQ(stopMpg.size(), 1);
    driver.startHomingAxis_SLOT(99); // the engine refuses homing, not the driver
    ASSERT_EQ(homing.size(), 1);
    EXPECT_EQ(homing.first().first().toInt(), 99);

    // A refused parallel move is answered at once.
    QSignalSpy moveDone(&driver, &Driverx::parallelMovingComplete_SIG);
    testutil::ThreadSafeSpy move(link(), &HardwareConnector::executeParalelMove_SIG);
    driver.executeParalelMove_SLOT(20, 1.0, 1.0);
    driver.executeParalelMove_SLOT(1, std::nan(""), 1.0);
    driver.executeParalelMove_SLOT(-1, 1.0, 1.0);
    EXPECT_EQ(moveDone.size(), 2);
    driver.executeParalelMove_SLOT(1, 5.0, 2.0);
    // The relay into the link's signal runs in the link's thread.
    EXPECT_TRUE(testutil::waitUntil([&] { return move.size() == 1; }, 30000));
}

TEST_F(DriverTest, ProbeProtectionAndProbeInputAndOverride)
{
    testutil::ThreadSafeSpy protection(link(), &HardwareConnector::setProbeProtectionCfg_SIG);
    const bool initial = driver.getEmergencyController()->isProbeProtectionEnable();
    QSignalSpy announced(&driver, &Driverx::probeProtectionEnableChanged_SIG);
    driver.setProbeProtectionEnable_SLOT(initial);
    EXPECT_TRUE(announced.isEmpty());
    driver.setProbeProtectionEnable_SLOT(!initial);
    // The relay into the link's signal runs in the link's thread.
    EXPECT_TRUE(testutil::waitUntil([&] { return protection.size() == 1; }, 30000));
    EXPECT_EQ(driver.getProbeProtectionEnable(), !initial);

    EXPECT_EQ(driver.getDriverDelegat()->getProbeInputIndex(), 0);
    QSignalSpy probeInput(&driver, &Driverx::probeInputChanged_SIG);
    testutil::ThreadSafeSpy linkProbeInput(link(), &HardwareConnector::setProbeInputIndex_SIG);
    driver.setProbeInputIndex_SLOT(2);
    EXPECT_EQ(driver.getDriverDelegat()->getProbeInputIndex(), 2);
    EXPECT_EQ(probeInput.size(), 1);
    EXPECT_EQ(linkProbeInput.size(), 1);

    // The spindle override from the potentiometer: truncated toward zero.
    struct Case
    {
        double in;
        int out;
    };
    for (const Case &c : {Case{99.9, 99}, Case{-0.5, 0}, Case{150.0, 150}, Case{250.0, 200}}) {
        driver.sroValueChanged_SLOT(c.in);
        EXPECT_EQ(driver.getSpindle()->getSroValue(), c.out) << c.in;
    }
    driver.sroValueChanged_SLOT(std::nan(""));
    EXPECT_EQ(driver.getSpindle()->getSroValue(), 200);
}

TEST_F(DriverTest, ZeroOffsetsFromTheControllerAreKeptAndSentBackOnlyWhenTheyShouldBe)
{
    addModule(SysModuleIO, 0);
    testutil::ThreadSafeSpy sent(link(), &HardwareConnector::setMotionKitOutZeroOffset_SIG);
    MessageLog log;
    // The controller's report: stored in the device thread, not sent back.
    Q_EMIT link()->motionKitZeroOffsetUpdate_SIG(kit(0), 1.5);
    ASSERT_TRUE(testutil::waitUntil([&] { return driver.getMotionKitOutZeroOffset(kit(0)) == 1.5; }, 30000));
    EXPECT_TRUE(sent.isEmpty());
    // A failed measurement keeps the kit's offset and says so.
    Q_EMIT link()->motionKitAutoZeroOffsetComplete_SIG(kit(0), false, 2.5);
    ASSERT_TRUE(testutil::waitUntil([&] { return log.count(QStringLiteral("failed; the kit keeps its offset")) == 1; },
                                    30000));
    EXPECT_EQ(driver.getMotionKitOutZeroOffset(kit(0)), 1.5);
    EXPECT_TRUE(sent.isEmpty());
    // A successful one is applied and sent once.
    Q_EMIT link()->motionKitAutoZeroOffsetComplete_SIG(kit(0), true, 2.5);
    ASSERT_TRUE(testutil::waitUntil([&] { return driver.getMotionKitOutZeroOffset(kit(0)) == 2.5; }, 30000));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().at(1).toDouble(), 2.5);
    // The operator's change: once; the same value again: not at all.
    driver.setMotionKitOutZeroOffset_SLOT(kit(0), 3.0);
    driver.setMotionKitOutZeroOffset_SLOT(kit(0), 3.0);
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(DriverTest, PinOwnershipAppliesToEveryControllerReportAndWrite)
{
    addModule(SysModuleIO, 0);
    const IOSignalDescriptor flood = driver.getCoolant()->getFloodIOSignal()->getDescriptor();
    driver.setIOSignal_SLOT(flood, digitalOut(1), false);
    ASSERT_TRUE(driver.isIOPinUsedBySignal(digitalOut(1)));

    // The controller's reports: stored for inputs and driven outputs, ignored for free outputs.
    struct Report
    {
        const char *what;
        IOPinDescriptor pin;
        bool stored;
    };
    for (const Report &r : {Report{"input", digitalIn(0), true}, Report{"driven output", digitalOut(1), true},
                            Report{"free output", digitalOut(2), false}}) {
        driver.hardwareIOValueChanged_SLOT(r.pin, IOPinVal(1));
        EXPECT_EQ(driver.getIOPinRawValue(r.pin) == IOPinVal(1), r.stored) << r.what;
    }
    // Writes need the link connected: every one is refused here, the input in every case.
    QSignalSpy written(&driver, &Driverx::ioPinValueChanged_SIG);
    driver.setIOValue_SLOT(digitalOut(3), IOPinVal(1));
    const IOPinDescriptor pin = digitalOut(4);
    const IOPinVal one(1);
    driver.setIOValue_SLOT(&pin, &one);
    EXPECT_TRUE(written.isEmpty());

    // Binding announcements: a pin below 0 sends nothing, a reset always goes out.
    testutil::ThreadSafeSpy bind(link(), &HardwareConnector::setIOSignal_SIG);
    testutil::ThreadSafeSpy reset(link(), &HardwareConnector::resetIOSignal_SIG);
    driver.setIOSignal_SLOT(flood, IOPinDescriptor(), false);
    EXPECT_TRUE(bind.isEmpty());
    driver.setIOSignal_SLOT(flood, digitalOut(5), true);
    EXPECT_EQ(bind.size(), 1);
    driver.resetIOSignal_SLOT(flood);
    driver.resetIOSignal_SLOT(flood);
    EXPECT_EQ(reset.size(), 2);
}

TEST_F(DriverTest, ProbeInputCheckCoversEveryProbingAxisWithAMasterKit)
{
    addModule(SysModuleIP, 0);
    addModule(SysModuleIP, 1);
    addAxes();
    const MotionKitDescriptor kitA(ModuleDescriptor(SysModuleIP, 0), 0);
    const MotionKitDescriptor kitB(ModuleDescriptor(SysModuleIP, 1), 0);
    for (int axis : {0, 1})
        driver.setAxisEnable_SLOT(axis, true);
    driver.setAxisMotionKitDesc_SLOT(0, kitA, true);
    driver.setAxisMotionKitDesc_SLOT(1, kitB, true);
    const auto probeOf = [](int module) {
        return IOSignalDescriptor::withOwner(iofnProbe, 0, ModuleDescriptor(SysModuleIP, module));
    };
    const auto inputOf = [](int module) {
        return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, module), DigitalPort, InputPort), 3);
    };
    EXPECT_FALSE(driver.checkProbeInput(6, 0));
    driver.setIOSignal_SLOT(probeOf(0), inputOf(0), false);
    // Axis 1 probes too and its module has no probe input: probing cannot be carried out.
    EXPECT_FALSE(driver.checkProbeInput(6, 0));
    EXPECT_TRUE(driver.checkProbeInput(1, 0));  // only axis 0 takes part
    EXPECT_FALSE(driver.checkProbeInput(6, 1)); // another probe input
    EXPECT_FALSE(driver.checkProbeInput(0, 0));
    driver.setAxisEnable_SLOT(1, false);
    EXPECT_TRUE(driver.checkProbeInput(6, 0)); // a disabled axis does not move
    driver.setAxisEnable_SLOT(1, true);
    driver.setIOSignal_SLOT(probeOf(1), inputOf(1), false);
    EXPECT_TRUE(driver.checkProbeInput(6, 0));
    // The driver's selected input for a negative index.
    driver.setProbeInputIndex_SLOT(0);
    EXPECT_TRUE(driver.checkProbeInput(6, -1));
    driver.setProbeInputIndex_SLOT(2);
    EXPECT_FALSE(driver.checkProbeInput(6, -1));

    // A probing request whose check fails ends at once with a false result.
    QSignalSpy finished(&driver, &Driverx::probingFinished_SIG);
    testutil::ThreadSafeSpy started(link(), &HardwareConnector::startProbing_SIG);
    Q_EMIT driver.setProbingVelocity_SIG(10.0);
    Q_EMIT driver.executeProbing_SIG({1.0, 2.0, 3.0});
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(started.isEmpty());
    driver.setProbeInputIndex_SLOT(0);
    Q_EMIT driver.executeProbing_SIG({1.0, 2.0, 3.0});
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().at(1).toDouble(), 10.0);
    Q_EMIT driver.executeProbing_SIG({1.0, std::nan(""), 3.0});
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(finished.size(), 2);
}

TEST_F(DriverTest, DelegateVectorsFollowTheAxesAndTheirMasterKits)
{
    DriverDelegat *delegat = driver.getDriverDelegat();
    EXPECT_EQ(delegat->getAxesCount(), 0);
    EXPECT_TRUE(delegat->getAxesRefPositions().isEmpty());
    EXPECT_TRUE(delegat->getAxesRefVelocities().isEmpty());
    addModule(SysModuleIO, 0);
    driver.getAxesManager()->createAxes(3, 8);
    driver.setAxisMotionKitDesc_SLOT(0, kit(0), true);
    driver.setAxisMotionKitDesc_SLOT(2, kit(1), true);
    driver.motionKitMotionDataChanged_SLOT(kit(0), MotionKitMotionData(0, 0, 0, 7.0, 1.5, 0, 0, 0, 0, 0, 0));
    driver.motionKitMotionDataChanged_SLOT(kit(1), MotionKitMotionData(0, 0, 0, -2.0, 0.5, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(delegat->getAxesRefPositions(), (QVector<double>{7.0, 0.0, -2.0}));
    EXPECT_EQ(delegat->getAxesRefVelocities(), (QVector<double>{1.5, 0.0, 0.5}));
    driver.resetAxisAllMotionKits_SLOT(0);
    EXPECT_EQ(delegat->getAxesRefPositions(), (QVector<double>{0.0, 0.0, -2.0}));
    EXPECT_EQ(delegat->getAxesCount(), 3);
}

// The link takes a synchronisation point's positions from the delegate only once they are the
// controller's: every axis's master kit has been reported since its module was added. A kit that
// stands where it started counts once it is reported; a kit the controller does not have never
// holds the axes back; a module reported again starts its kits over.
TEST_F(DriverTest, DelegatePositionsAreReportedOnceEveryMasterKitHasBeen)
{
    DriverDelegat *delegat = driver.getDriverDelegat();
    const MotionKitMotionData at0(0, 0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0);
    const MotionKitMotionData at7(0, 0, 0, 7.25, 0, 0, 0, 0, 0, 0, 0);
    addModule(SysModuleIO, 0);
    driver.getAxesManager()->createAxes(3, 8);
    EXPECT_TRUE(delegat->areAxesRefPositionsReported()); // no axis has a kit: nothing to wait for
    driver.setAxisMotionKitDesc_SLOT(0, kit(0), true);
    driver.setAxisMotionKitDesc_SLOT(2, kit(1), true);
    EXPECT_FALSE(delegat->areAxesRefPositionsReported());
    driver.motionKitMotionDataChanged_SLOT(kit(1), at0); // stands at 0: no change, still a report
    EXPECT_FALSE(delegat->areAxesRefPositionsReported());
    driver.motionKitMotionDataChanged_SLOT(kit(0), at7);
    EXPECT_TRUE(delegat->areAxesRefPositionsReported());
    EXPECT_EQ(delegat->getAxesRefPositions(), (QVector<double>{7.25, 0.0, 0.0}));

    // A kit beyond the module's two is never reported and holds nothing back.
    driver.setAxisMotionKitDesc_SLOT(1, kit(5), true);
    EXPECT_TRUE(delegat->areAxesRefPositionsReported());

    // The module reported again: its kits stand at 0 until the controller reports them.
    addModule(SysModuleIO, 0);
    EXPECT_FALSE(delegat->areAxesRefPositionsReported());
    driver.motionKitMotionDataChanged_SLOT(kit(0), at7);
    driver.motionKitMotionDataChanged_SLOT(kit(1), at0);
    EXPECT_TRUE(delegat->areAxesRefPositionsReported());

    // The connection's end removes the modules: a report of a kit no module has counts for nothing.
    driver.deviceDisconnected_SLOT();
    driver.getAxesManager()->createAxes(3, 8);
    addModule(SysModuleIO, 0);
    driver.setAxisMotionKitDesc_SLOT(0, kit(0), true);
    EXPECT_FALSE(delegat->areAxesRefPositionsReported());
    driver.motionKitMotionDataChanged_SLOT(kit(0), at7);
    EXPECT_TRUE(delegat->areAxesRefPositionsReported());
}

// A driver deleted while the controller runs one of its functions (a probe here). Its link, the
// first of its parts made, goes last and ends the function with a failure: that report must reach
// none of the parts already gone.
TEST(DriverLifetime, DeletedWhileAProbeRunsItsEndReachesNoPartGone)
{
    registerMachineMetaTypes();
    auto driver = std::make_unique<Driverx>(nullptr, 9);
    HardwareConnector *link = driver->getHardwareConnector();
    bool active = false;
    QMetaObject::invokeMethod(
            link,
            [link, &active] {
                link->configurationFinished_SLOT();
                link->startProbing_SLOT({1.0, 2.0, 3.0}, 10.0);
                active = !link->allFunctionsIdle();
            },
            Qt::BlockingQueuedConnection);
    ASSERT_TRUE(active);
    // As the model's stop does: the link comes home to the owner's thread, then all goes.
    driver->cleanupLink();
    QCoreApplication::sendPostedEvents();
    driver.reset();
}
