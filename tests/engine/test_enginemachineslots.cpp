// The engine's machine-function slots against the built-in simulator: the switch-on gates, the
// feed-override and achieved-feed reports, the planner's corner and rotary settings, the tester
// and translation relays and the units forwarding, across connect, disconnect, reconnect,
// E-stop, pause and the engine's stop, with NaN, infinite and out-of-range values.
#include "base/mathconstants.h"
#include "enginerig.h"

#include "lasercam/coorstranslationmanager.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "trajectory/segmentsexecutor.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace enginetest;

namespace {

constexpr double kDeg = 0.017453292519943295;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class EngineMachineSlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine *e = rig.engine.get();
        QObject::connect(e, &Engine::device_spindleOnCw_SIG, &receiver, [this] { ++switchOns[0]; });
        QObject::connect(e, &Engine::device_spindleOnCcw_SIG, &receiver, [this] { ++switchOns[1]; });
        QObject::connect(e, &Engine::device_floodOn_SIG, &receiver, [this] { ++switchOns[2]; });
        QObject::connect(e, &Engine::device_mistOn_SIG, &receiver, [this] { ++switchOns[3]; });
        QObject::connect(e, &Engine::feedrateOverrideChanged_SIG, &receiver, [this](double v) { overrides << v; });
        QObject::connect(e->getDeviceDelegat(), &DeviceDelegat::achievedOverridenFeedratePerc_SIG, &receiver,
                         [this](double v) { achieved << v; });
    }

    // Runs the slot in the engine's thread and returns once it has run.
    template<class... Args>
    void call(const char *slot, Args... args)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(rig.engine.get(), slot, Qt::BlockingQueuedConnection, args...)) << slot;
        // Let the queued reports reach this thread.
        QCoreApplication::processEvents();
    }

    // Every switch-on slot once; how many reached the device side.
    int switchOnAll()
    {
        const int before = switchOns[0] + switchOns[1] + switchOns[2] + switchOns[3];
        for (const char *slot : {"spindleOnCw_SLOT", "spindleOnCcw_SLOT", "floodOn_SLOT", "mistOn_SLOT"})
            call(slot);
        testutil::waitUntil([&] { return switchOns[0] + switchOns[1] + switchOns[2] + switchOns[3] - before == 4; },
                            300);
        return switchOns[0] + switchOns[1] + switchOns[2] + switchOns[3] - before;
    }

    TrajectoryManager *manager() const { return rig.engine->getTrajectoryManager(); }
    double regulator() const { return manager()->planner()->executor()->getSpeedRegulator(); }

    void setFeedrate(double f)
    {
        Params *p = rig.engine->getParams();
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->setFeedrate(f));
    }

    void setFro(int value)
    {
        ValueRegulator *r = rig.engine->getFroRegulator();
        QMetaObject::invokeMethod(
                rig.engine.get(), [r, value] { r->setValue(value); }, Qt::BlockingQueuedConnection);
    }

    double lastOverride(int atLeast)
    {
        testutil::waitUntil([&] { return overrides.size() >= atLeast; });
        return overrides.isEmpty() ? kNaN : overrides.last();
    }
    double lastAchieved(int atLeast)
    {
        testutil::waitUntil([&] { return achieved.size() >= atLeast; });
        return achieved.isEmpty() ? kNaN : achieved.last();
    }

    EngineRig rig;
    QObject receiver;
    int switchOns[4] = {0, 0, 0, 0};
    QList<double> overrides;
    QList<double> achieved;
};

} // namespace

TEST_F(EngineMachineSlotsTest, SwitchOnsPassOnlyOutsideEStopAcrossConnections)
{
    // Not connected, E-stop: nothing passes.
    EXPECT_EQ(switchOnAll(), 0);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    EXPECT_EQ(switchOnAll(), 0);
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(rig.waitState(Idle));
    EXPECT_EQ(switchOnAll(), 4);
    // Paused, the switch-ons still pass: the pause holds motion, not the functions.
    Q_EMIT rig.engine->pauseTrajectory_SIG(true, false);
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->isPauseOn(); }, 30000));
    EXPECT_EQ(switchOnAll(), 4);
    Q_EMIT rig.engine->pauseTrajectory_SIG(false, false);

    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    EXPECT_EQ(switchOnAll(), 0);

    // The disconnect leaves E-stop; the reconnect does not open the gate by itself.
    ASSERT_TRUE(rig.disconnect());
    EXPECT_EQ(switchOnAll(), 0);
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(switchOnAll(), 0);
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    EXPECT_EQ(switchOnAll(), 4);
}

TEST_F(EngineMachineSlotsTest, SpindleTogglesShareOneRuleAndWarnWithTheStartCode)
{
    // In E-stop both toggles tell the operator why the spindle does not start.
    const int before = rig.rec.warnings.size();
    call("spindleCwToggle_SLOT");
    call("spindleCcwToggle_SLOT");
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.warnings.size() >= before + 2; }, 30000));
    EXPECT_EQ(rig.rec.warnings.at(before), engineErrorText(EngineError::DeviceInEStop));
    EXPECT_EQ(rig.rec.warnings.at(before + 1), engineErrorText(EngineError::DeviceInEStop));
}

TEST_F(EngineMachineSlotsTest, FeedOverrideReportsFollowFeedAndOverrideAndHoldWhilePaused)
{
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));

    // No programmed feed: the achieved share is reported as the full 100 %.
    setFeedrate(0.0);
    call("feedrateChanged_SLOT", Q_ARG(double, 0.0));
    EXPECT_DOUBLE_EQ(lastAchieved(1), 100.0);
    EXPECT_DOUBLE_EQ(lastOverride(1), 0.0);

    setFeedrate(600.0);
    setFro(50);
    call("feedrateChanged_SLOT", Q_ARG(double, 600.0));
    EXPECT_DOUBLE_EQ(lastOverride(2), 300.0);
    // At rest the machine achieves nothing of it.
    EXPECT_DOUBLE_EQ(lastAchieved(2), 0.0);
    call("resultantVelChanged_SLOT", Q_ARG(double, kNaN));
    EXPECT_TRUE(std::isfinite(lastAchieved(3)));

    // The override reaches the planner's regulator, except while the pause holds it.
    call("froSpeedChanged_SLOT", Q_ARG(int, 70));
    EXPECT_DOUBLE_EQ(regulator(), 0.7);
    // The pause is waited for to its end, which it announces once it has written the regulator
    // (the engine reads as paused a moment before that).
    int pausesEnded = 0;
    QObject::connect(rig.engine.get(), &Engine::pauseTrajectoryFin_SIG, &receiver, [&](bool on) {
        if (on)
            ++pausesEnded;
    });
    Q_EMIT rig.engine->pauseTrajectory_SIG(true, false);
    ASSERT_TRUE(testutil::waitUntil([&] { return pausesEnded > 0; }, 30000));
    ASSERT_TRUE(rig.engine->isPauseOn());
    const double held = regulator();
    EXPECT_LT(held, 1e-6);
    setFro(120);
    call("froSpeedChanged_SLOT", Q_ARG(int, 120));
    EXPECT_DOUBLE_EQ(regulator(), held);
    EXPECT_DOUBLE_EQ(lastOverride(4), 720.0);
    Q_EMIT rig.engine->pauseTrajectory_SIG(false, false);
    EXPECT_TRUE(testutil::waitUntil([&] { return regulator() == 1.2; }, 30000));

    // E-stop and a disconnect change nothing of the rule; once the engine has stopped the
    // override counts as 0.
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    call("feedrateChanged_SLOT", Q_ARG(double, 600.0));
    EXPECT_DOUBLE_EQ(lastOverride(5), 720.0);
    ASSERT_TRUE(rig.disconnect());
    const int count = overrides.size();
    rig.engine->stop();
    QMetaObject::invokeMethod(rig.engine.get(), "feedrateChanged_SLOT", Qt::DirectConnection, Q_ARG(double, 1.0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::waitUntil([&] { return overrides.size() > count; }, 30000));
    EXPECT_DOUBLE_EQ(overrides.last(), 0.0);
}

TEST_F(EngineMachineSlotsTest, CornerAnglesKeepTheirBoundsAndRefuseWhatIsNoNumber)
{
    ASSERT_TRUE(manager());
    call("enableRotAxis_SLOT", Q_ARG(bool, false));
    call("setMinPolyAngle_SLOT", Q_ARG(double, 4.0));
    EXPECT_DOUBLE_EQ(rig.engine->getMinPolyAngle(), kPi);

    // Rotary mode: the polygon angle keeps the sum of the two angles at pi + 1 degree.
    call("enableRotAxis_SLOT", Q_ARG(bool, true));
    EXPECT_TRUE(rig.engine->isTangentialAxisEnabled());
    call("setMinUpRotSegAngle_SLOT", Q_ARG(double, kPi / 2));
    EXPECT_DOUBLE_EQ(rig.engine->getMinUpRotSegAngle(), kPi / 2);
    call("setMinPolyAngle_SLOT", Q_ARG(double, 0.5));
    EXPECT_NEAR(rig.engine->getMinPolyAngle(), kPi / 2 + kDeg, 1e-12);
    // The lift angle keeps it in every mode.
    call("enableRotAxis_SLOT", Q_ARG(bool, false));
    call("setMinUpRotSegAngle_SLOT", Q_ARG(double, 0.1));
    EXPECT_NEAR(rig.engine->getMinUpRotSegAngle(), kPi - (kPi / 2 + kDeg) + kDeg, 1e-12);

    // Values that are no finite number change nothing, in either mode.
    for (bool rotary : {false, true}) {
        call("enableRotAxis_SLOT", Q_ARG(bool, rotary));
        const double poly = rig.engine->getMinPolyAngle();
        const double lift = rig.engine->getMinUpRotSegAngle();
        for (double bad : {kNaN, kInf, -kInf}) {
            call("setMinPolyAngle_SLOT", Q_ARG(double, bad));
            call("setMinUpRotSegAngle_SLOT", Q_ARG(double, bad));
            call("setRotZPoint_SLOT", Q_ARG(double, bad));
            call("setSafeZPosition_SLOT", Q_ARG(double, bad));
            call("setParsFill_SLOT", Q_ARG(double, bad));
            call("setMaxDeviationXYZ_SLOT", Q_ARG(double, bad));
            call("setMaxDeviationABC_SLOT", Q_ARG(double, bad));
            EXPECT_EQ(rig.engine->getMinPolyAngle(), poly);
            EXPECT_EQ(rig.engine->getMinUpRotSegAngle(), lift);
            EXPECT_TRUE(std::isfinite(rig.engine->getParams()->getPathOptXYZMaxDeviation()));
            EXPECT_TRUE(std::isfinite(rig.engine->getParams()->getPathOptABCMaxDeviation()));
        }
    }
}

TEST_F(EngineMachineSlotsTest, PlannerSettingsSurviveConnectionsAndStopAfterTheEngineStop)
{
    ASSERT_TRUE(rig.connect());
    call("setMinPolyAngle_SLOT", Q_ARG(double, 2.0));
    call("setMaxDeviationXYZ_SLOT", Q_ARG(double, 0.02));
    EXPECT_DOUBLE_EQ(rig.engine->getParams()->getPathOptXYZMaxDeviation(), 0.02);
    ASSERT_TRUE(rig.disconnect());
    EXPECT_DOUBLE_EQ(rig.engine->getMinPolyAngle(), 2.0);
    ASSERT_TRUE(rig.connect());
    call("setMinPolyAngle_SLOT", Q_ARG(double, 2.5));
    EXPECT_DOUBLE_EQ(rig.engine->getMinPolyAngle(), 2.5);

    TrajectoryManager *m = manager();
    QObject probe;
    int changes = 0;
    QObject::connect(
            m, &TrajectoryManager::minPolyAngleChanged_SIG, &probe, [&changes](double) { ++changes; },
            Qt::DirectConnection);
    rig.engine->stop();
    // Stopped: the setters reach nothing (called in this thread, which holds the engine now).
    for (const char *slot : {"setMinPolyAngle_SLOT", "setMinUpRotSegAngle_SLOT", "setRotZPoint_SLOT"})
        QMetaObject::invokeMethod(rig.engine.get(), slot, Qt::DirectConnection, Q_ARG(double, 1.0));
    EXPECT_EQ(changes, 0);
}

TEST_F(EngineMachineSlotsTest, TesterAndTranslationRelaysTakeOnlyNumbers)
{
    Engine *e = rig.engine.get();
    // The engine's own translation manager; its values are read in the engine's thread, where
    // the relays write them.
    CoorsTranslationManager &translation = *e->getCoordTransManager();
    call("changeAxesDirs_SLOT", Q_ARG(QList<double>, (QList<double>{1, -1, 1, 1, 1, -1})));
    QList<double> dirs;
    QMetaObject::invokeMethod(
            e, [&] { dirs = translation.getAxesDirs(); }, Qt::BlockingQueuedConnection);
    ASSERT_GE(dirs.size(), 6);
    EXPECT_EQ(dirs.at(1), -1.0);
    EXPECT_EQ(dirs.at(5), -1.0);
    // A list with a NaN factor is dropped whole.
    call("changeAxesDirs_SLOT", Q_ARG(QList<double>, (QList<double>{1, kNaN, 1, 1, 1, 1})));
    QMetaObject::invokeMethod(
            e, [&] { dirs = translation.getAxesDirs(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(dirs.at(1), -1.0);

    // An offset with a NaN is dropped too; after the stop the relays reach nothing.
    call("workOffsetChanged_SLOT", Q_ARG(Vector6, Vector6(kNaN, 0, 0, 0, 0, 0)));
    rig.engine->stop();
    QMetaObject::invokeMethod(rig.engine.get(), "changeAxesDirs_SLOT", Qt::DirectConnection,
                              Q_ARG(QList<double>, (QList<double>{-1, -1, -1, -1, -1, -1})));
    EXPECT_EQ(translation.getAxesDirs().at(0), 1.0);
}

TEST_F(EngineMachineSlotsTest, BaseUnitsReachTheDeviceModelOnlyWhenTheyDiffer)
{
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *f = rig.facade();
    const UnitType other = f->getNativeUnits() == UNITS_MM ? UNITS_INCH : UNITS_MM;
    call("paramsBaseUnitsChanged_SLOT", Q_ARG(UnitType, other));
    EXPECT_TRUE(testutil::waitUntil([&] { return f->getNativeUnits() == other; }, 30000));
    call("paramsBaseUnitsChanged_SLOT", Q_ARG(UnitType, other));
    EXPECT_EQ(f->getNativeUnits(), other);
}

TEST_F(EngineMachineSlotsTest, TriggersIgnoreMissingValuesAndADisconnectedController)
{
    // Empty values and no controller: nothing is handed on and nothing breaks.
    call("ioPinValueChanged_SLOT", Q_ARG(IOPinDescVal, IOPinDescVal()));
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 0);
    call("ioPinValueChanged_SLOT", Q_ARG(IOPinDescVal, IOPinDescVal(pin, IOPinVal(int32_t(1)))));
    call("paramChanged_SLOT", Q_ARG(Param, Param(4150, kNaN)));
    call("thcTorchSignalOnChanged_SLOT", Q_ARG(bool, false));
    call("thcStateChanged_SLOT", Q_ARG(ThcState, ThcState::Off));
    EXPECT_FALSE(rig.engine->isPauseOn());
}

TEST_F(EngineMachineSlotsTest, ProgramTimeIsRecalculatedOnlyWithALoadedProgramAndBeforeTheStop)
{
    QList<int> started;
    QObject::connect(rig.engine.get(), &Engine::generatingTestPointsStarted_SIG, &receiver,
                     [&](TestType type) { started << int(type); });
    // No program: nothing to time.
    call("recalcGCodeTime_SLOT");
    QTest::qWait(200);
    EXPECT_TRUE(started.isEmpty());
    ASSERT_TRUE(rig.load("G1 X1 F100\nG1 Y1\n"));
    const int before = started.size();
    call("recalcGCodeTime_SLOT");
    ASSERT_TRUE(testutil::waitUntil([&] { return started.size() > before; }, 30000));
    EXPECT_EQ(started.last(), 1); // the time calculation
    rig.engine->stop();
    const int atStop = started.size();
    QMetaObject::invokeMethod(rig.engine.get(), "recalcGCodeTime_SLOT", Qt::DirectConnection);
    QTest::qWait(200);
    EXPECT_EQ(started.size(), atStop);
}
