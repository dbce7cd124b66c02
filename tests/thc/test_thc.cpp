// Torch height control on its own: the typed parameters, the settings and their configuration
// node, the arc voltage, torch-on detection, anti-dive and the controller's state machine.
#include "base/bytearrayfrombyte.h"
#include "base/programclock.h"
#include "config/configlist.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/rateoverridectrl.h"
#include "params/param.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"
#include "thc/thcparams.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Exercises the torch height control from its smallest parts up to the whole controller. Setters
// and report calls for axis, voltage and feedrate go in; getters and signals caught by QSignalSpy
// give the results. The early tests drive parameters, settings, torch-on detection and anti-dive
// alone, and the fixture tests then drive them through THCController. There the order matters:
// mode, mapped inputs and axis velocity must be in place before an On request, because the request
// is judged against them. Delayed results need a running event loop, so those tests wait with
// QTest::qWaitFor instead of sleeping.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Pin descriptor for a test binding: module 0, the given pin number.
IOPinDescriptor testPin(int nr)
{
    // Only the pin number is assigned, so the module relies on the descriptor's own default.
    IOPinDescriptor pin;
    pin.pinNr = nr;
    return pin;
}

} // namespace

// Each typed class is an enum view over a plain double parameter. The test therefore writes from
// both sides, as doubles through getParamPtr() and as enums through setValue(), and checks that
// the two stay in step.
TEST(ThcParams, EnumViewsConvertRoundAndRefuseFractions)
{
    ThcModeParam mode(4050);
    EXPECT_EQ(mode.getValue(), ThcMode::Off);
    EXPECT_EQ(mode.getParamPtr()->getMin(), 0.0);
    EXPECT_EQ(mode.getParamPtr()->getMax(), 4.0);
    EXPECT_TRUE(mode.getParamPtr()->isIntegerOnly());
    // One spy takes the enum signal and the other the untyped signal of the base class, and both
    // must fire for the same writes.
    QSignalSpy typed(&mode, &ThcModeParam::valueChanged_SIG);
    QSignalSpy plain(&mode, &SpecificParam::paramValueChanged_SIG);
    EXPECT_TRUE(mode.getParamPtr()->setValue(2.0));
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).value<ThcMode>(), ThcMode::Digital);
    // A refused write and a repeated write both still report, with the value held.
    EXPECT_FALSE(mode.getParamPtr()->setValue(2.5));
    EXPECT_TRUE(mode.getParamPtr()->setValue(2.0));
    // Three reports: the accepted 2, the refused 2.5 and the repeated 2.
    ASSERT_EQ(typed.count(), 3);
    // The report after the refused 2.5 carries the held 2, which is Digital, and not the 3 that
    // fromDouble would round it to.
    EXPECT_EQ(typed.at(1).at(0).value<ThcMode>(), ThcMode::Digital);
    EXPECT_EQ(plain.count(), 3);
    // An enum value outside 0 to 4 is not refused the way a fractional double is. The call
    // succeeds and the parameter ends up at 0, which is Off.
    EXPECT_TRUE(mode.setValue(ThcMode(7)));
    EXPECT_EQ(mode.getParamValue(), 0.0);

    // One input with the expected result of all four conversions. Values are rounded first, so 2.5
    // becomes mode 3, but 3 is no torch-on mode or direction and gives 0 there. The state differs:
    // whatever does not round to 0 is On, so -0.5 is Off while -2.5, NaN and 1e300 are On.
    struct Case
    {
        double value;
        int mode, state, torch, direction;
    } cases[] = {{0.0, 0, int(ThcState::Off), 0, 0}, {1.0, 1, int(ThcState::On), 1, 1},
                 {2.5, 3, int(ThcState::On), 0, 0},  {-0.5, 0, int(ThcState::Off), 0, 0},
                 {-2.5, 0, int(ThcState::On), 0, 0}, {NaN, 0, int(ThcState::On), 0, 0},
                 {1e300, 0, int(ThcState::On), 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Casting to int makes a failed comparison print plain numbers.
        EXPECT_EQ(int(ThcModeParam::fromDouble(c.value)), c.mode);
        EXPECT_EQ(int(ThcStateParam::fromDouble(c.value)), c.state);
        EXPECT_EQ(int(ThcTorchOnModeParam::fromDouble(c.value)), c.torch);
        EXPECT_EQ(int(MovementDirectionParam::fromDouble(c.value)), c.direction);
    }

    ThcStateParam state(4080);
    EXPECT_EQ(state.getValue(), ThcState::Off);
    state.setValue(ThcState::On);
    EXPECT_EQ(state.getParamValue(), 1.0);
    state.setValue(ThcState::Off);
    EXPECT_EQ(state.getParamValue(), 0.0);

    MovementDirectionParam direction(4086);
    EXPECT_TRUE(direction.getParamPtr()->isReadOnly());
    // The read-only flag does not stop the typed setter; the program can still write the value
    // through the view.
    EXPECT_TRUE(direction.setValue(MovementDirection::Negative));
    EXPECT_EQ(direction.getValue(), MovementDirection::Negative);
}

// Follows the settings from their defaults through refused writes and a save to a second object.
// It then loads damaged nodes into that object, so a kept value can be told from a default.
TEST(ThcConfig, DefaultsLimitsAndConfigurationNode)
{
    ThcConfig config;
    EXPECT_EQ(config.getMode(), ThcMode::Off);
    EXPECT_EQ(config.getVelocity(), 10.0);
    EXPECT_EQ(config.getVoltageDeadBand(), 5.0);
    EXPECT_EQ(config.getSmartParam(), 0.1);
    EXPECT_FALSE(config.getReverseDirection());
    const auto params = config.getParams();
    // The list order is part of what is checked: the first entry is 4050, and the first and last
    // are read-only while the second is not.
    ASSERT_EQ(params.size(), 7);
    EXPECT_EQ(params.first()->getNr(), 4050);
    EXPECT_TRUE(params.at(0)->isReadOnly());
    EXPECT_TRUE(params.at(6)->isReadOnly());
    EXPECT_FALSE(params.at(1)->isReadOnly());

    QSignalSpy changed(&config, &ThcConfig::configurationChanged_SIG);
    QSignalSpy velocity(&config, &ThcConfig::velocityChanged_SIG);
    config.setVelocity(-1.0); // refused, still reported with the old value
    EXPECT_EQ(config.getVelocity(), 10.0);
    ASSERT_EQ(velocity.count(), 1);
    EXPECT_EQ(velocity.at(0).at(0).toDouble(), 10.0);
    // Even a refused write raises the general change signal, so listeners must not take it as
    // proof that a value differs.
    EXPECT_EQ(changed.count(), 1);

    QSignalSpy text(&config, &ThcConfig::thcModeStringChanged_SIG);
    // The request signal is emitted from outside, as a connected sender would do. The new mode is
    // in place as soon as the emit returns, with no event loop needed.
    Q_EMIT config.setMode_SIG(ThcMode::SmartAnalog);
    ASSERT_EQ(text.count(), 1);
    EXPECT_EQ(text.at(0).at(0).toString(), QStringLiteral("SmartAnalog"));
    // An unknown mode yields an empty text instead of falling back to the name of Off.
    EXPECT_EQ(ThcConfig::modeToString(ThcMode(9)), QString());

    // The node keeps six significant digits, so 12.3456789 is saved as 12.3457 and a loaded value
    // can differ slightly from the one set.
    config.setVelocity(12.3456789);
    config.setReverseDirection(true);
    // The caller owns the returned tree, hence the unique_ptr. setConfig only reads it through a
    // raw pointer.
    std::unique_ptr<ConfigList> saved(config.getConfig());
    EXPECT_EQ(saved->getName(), QStringLiteral("thcConfig"));
    // The stored word starts in lower case, unlike the display text SmartAnalog checked above. The
    // two spellings are not interchangeable when loading.
    EXPECT_EQ(saved->findChild("mode")->getValue(), QStringLiteral("smartAnalog"));
    EXPECT_EQ(saved->findChild("velocity")->getValue(), QStringLiteral("12.3457"));
    EXPECT_EQ(saved->findChild("reverseDirection")->getValue(), QStringLiteral("true"));

    ThcConfig loaded;
    // The thcConfig node itself is passed here, while further down its parent is passed; setConfig
    // accepts both.
    loaded.setConfig(saved.get());
    EXPECT_EQ(loaded.getMode(), ThcMode::SmartAnalog);
    EXPECT_EQ(loaded.getVelocity(), 12.3457);
    EXPECT_TRUE(loaded.getReverseDirection());

    // Wrong case and non-numbers: Off, false, unchanged.
    ConfigList root(QStringLiteral("thcController"));
    auto *node = new ConfigList(QStringLiteral("thcConfig"));
    node->addChild(new ConfigList(QStringLiteral("mode"), QStringLiteral("Manual")));
    node->addChild(new ConfigList(QStringLiteral("velocity"), QStringLiteral("")));
    // This one is a valid number, but the parameter refuses it, so the limit stays at 10.
    node->addChild(new ConfigList(QStringLiteral("positionLimitNegative"), QStringLiteral("-1")));
    node->addChild(new ConfigList(QStringLiteral("reverseDirection"), QStringLiteral("True")));
    root.addChild(node);
    loaded.setConfig(&root);
    // The object held SmartAnalog before this load. An unrecognised mode word therefore resets to
    // Off and does not keep the old mode, unlike the numeric settings below.
    EXPECT_EQ(loaded.getMode(), ThcMode::Off);
    EXPECT_EQ(loaded.getVelocity(), 12.3457);
    EXPECT_EQ(loaded.getPositionLimitNegative(), 10.0);
    EXPECT_FALSE(loaded.getReverseDirection());

    // A node with another name and no thcConfig child is ignored, and the defaults stay.
    ConfigList unrelated(QStringLiteral("other"));
    ThcConfig untouched;
    untouched.setConfig(&unrelated);
    EXPECT_EQ(untouched.getVelocity(), 10.0);
}

// The viewer derives its answer from the mode and the last reported input, and re-evaluates when a
// mode, an input or a limit changes.
TEST(TorchOnViewer, ModesAndVoltageWindow)
{
    TorchOnViewer viewer;
    EXPECT_FALSE(viewer.isTorchOn()); // no evaluation yet
    QSignalSpy on(&viewer, &TorchOnViewer::torchIsOnChanged_SIG);
    // With detection off no signal is consulted and the torch counts as on. It takes this call to
    // get there, since the viewer starts out answering false.
    viewer.setMode(ThcTorchOnMode::Off);
    EXPECT_TRUE(viewer.isTorchOn());

    viewer.setMode(ThcTorchOnMode::Digital);
    EXPECT_FALSE(viewer.isTorchOn()); // input off until reported
    viewer.setCurrentTorchOnDigitalSignalState(true);
    EXPECT_TRUE(viewer.isTorchOn());
    // The count is taken relative to this point, so the check does not depend on how many changes
    // the earlier steps caused.
    const int before = on.count();
    viewer.setCurrentTorchOnDigitalSignalState(true);
    EXPECT_EQ(on.count(), before);
    viewer.setCurrentTorchVoltage(0.0); // ignored in digital mode
    EXPECT_TRUE(viewer.isTorchOn());

    viewer.setMode(ThcTorchOnMode::Analog);
    // The window runs from 80 to 180 volts with both ends included. A tiny tolerance lets 80 -
    // 5e-7 pass while 79.9 fails, and NaN and infinity count as off.
    struct Case
    {
        double volts;
        bool on;
    } cases[] = {{80.0, true},
                 {180.0, true},
                 {79.9, false},
                 {180.1, false},
                 {80 - 5e-7, true},
                 {NaN, false},
                 {std::numeric_limits<double>::infinity(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volts);
        viewer.setCurrentTorchVoltage(c.volts);
        EXPECT_EQ(viewer.isTorchOn(), c.on);
    }
    // Returns to a voltage inside the window after the infinity of the last row, so that the next
    // false can only come from the raised minimum.
    viewer.setCurrentTorchVoltage(100.0);
    EXPECT_TRUE(viewer.isTorchOn());
    // The minimum is not checked against the maximum of 180. The change takes effect at once,
    // without a new voltage report.
    viewer.setOnVoltageMin(200.0); // above the maximum: never on
    EXPECT_FALSE(viewer.isTorchOn());
    viewer.setOnVoltageMin(-1.0); // refused; keeps 200
    EXPECT_EQ(viewer.getOnVoltageMin(), 200.0);

    EXPECT_EQ(TorchOnViewer::modeToString(ThcTorchOnMode(3)), QString());
    ConfigList root(QStringLiteral("x"));
    auto *node = new ConfigList(QStringLiteral("torchOnViewer"));
    node->addChild(new ConfigList(QStringLiteral("mode"), QStringLiteral("Analog")));
    root.addChild(node);
    viewer.setConfig(&root);
    // The viewer was in Analog mode before the load, so Off shows that the capitalised word was
    // rejected and the mode reset.
    EXPECT_EQ(viewer.getMode(), ThcTorchOnMode::Off);
}

// Walks through one full cycle: blocked below the threshold, delay started on reaching it, delay
// cancelled by a dip, delay run out, then blocked again by NaN and by a settings write.
TEST(AntiDive, BlocksBelowThresholdAndReleasesAfterDelay)
{
    AntiDiveController antiDive;
    antiDive.setVelocity(30.0);
    antiDive.setDelay(50.0);
    // Created after the settings are written, so the block they cause is not counted.
    QSignalSpy blocking(&antiDive, &AntiDiveController::isBlockingChanged_SIG);
    antiDive.setAchievedFeedratePerc(20.0);
    antiDive.setAchievedFeedratePerc(10.0);
    EXPECT_TRUE(antiDive.isBlocking());
    EXPECT_EQ(blocking.count(), 0); // already blocked by the settings change

    // Reaching 35 against a threshold of 30 only starts the delay. The block itself stays until
    // the delay has run out.
    antiDive.setAchievedFeedratePerc(35.0);
    EXPECT_TRUE(antiDive.isVelocityAchieved());
    EXPECT_TRUE(antiDive.isDelayTimerWorking());
    EXPECT_TRUE(antiDive.isBlocking());
    antiDive.setAchievedFeedratePerc(25.0); // dips again: delay cancelled
    EXPECT_FALSE(antiDive.isVelocityAchieved());
    EXPECT_FALSE(antiDive.isDelayTimerWorking());

    antiDive.setAchievedFeedratePerc(30.0 - 5e-7); // counts as reached
    EXPECT_TRUE(antiDive.isDelayTimerWorking());
    // The timer fires only while events are processed, which qWaitFor does. The 30000 ms is an
    // upper limit for slow machines, not the expected time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !antiDive.isBlocking(); }, 30000));
    // The release is the only change reported in the whole sequence; the cancelled delay left no
    // trace.
    ASSERT_EQ(blocking.count(), 1);
    EXPECT_FALSE(blocking.at(0).at(0).toBool());

    // Not a number blocks at once.
    antiDive.setAchievedFeedratePerc(NaN);
    EXPECT_TRUE(antiDive.isBlocking());

    // Rewriting the same velocity while released blocks, and releases one delay later.
    antiDive.setAchievedFeedratePerc(50.0);
    // NaN had blocked again, so a good value has to sit out the delay once more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !antiDive.isBlocking(); }, 30000));
    antiDive.setVelocity(30.0);
    EXPECT_TRUE(antiDive.isBlocking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !antiDive.isBlocking(); }, 30000));
}

TEST(AntiDive, FirstValueAboveThresholdNeverBlocks)
{
    AntiDiveController antiDive;
    QSignalSpy blocking(&antiDive, &AntiDiveController::isBlockingChanged_SIG);
    // No setting is written in this test, because a settings change alone would block. The
    // controller starts released, and a first value above the default threshold keeps it so.
    antiDive.setAchievedFeedratePerc(50.0);
    EXPECT_FALSE(antiDive.isBlocking());
    // Runs the event loop for a moment, so a wrongly started timer would have the chance to fire.
    QTest::qWait(20);
    antiDive.setAchievedFeedratePerc(50.0);
    EXPECT_FALSE(antiDive.isBlocking());
    EXPECT_EQ(blocking.count(), 0);
}

// GoogleTest builds a new fixture for each test, so mappings, state and settings do not carry over
// from one test to the next.
class ThcControllerTest : public ::testing::Test
{
protected:
    // Both constructor arguments are null, so the tests call the report methods themselves to play
    // the axis and the machine.
    void SetUp() override { thc = std::make_unique<THCController>(nullptr, nullptr); }
    void bind(IOFunctionId function, int pin)
    {
        // The signal is tied to this controller through its own descriptor.
        thc->setIOSignal(IOSignalDescriptor(function, 0, thc->getDescriptor()), testPin(pin), false);
    }
    std::unique_ptr<THCController> thc;
};

// On requests in a row, each row adding to the one before: every refusal answers Off and leaves
// the zero position and every other parameter alone and sends no record; the grant takes the
// zero position and sends the record.
TEST_F(ThcControllerTest, RequestOnRefusedChangesNothingGrantedTakesZeroPosition)
{
    // All rows use the same controller, so mappings pile up. Up comes in row two and Down in row
    // three, where only the speed of 0.5 is left to refuse the request. Reordering rows would
    // change the reason each one tests.
    const struct
    {
        const char *why;
        ThcMode mode;
        ThcTorchOnMode torchOn;
        IOFunctionId bindNow; // iofnNone: no new mapping
        double velocity;
        bool granted;
    } cases[] = {
            {"THC mode off", ThcMode::Off, ThcTorchOnMode::Off, iofnNone, 0.0, false},
            {"down input not mapped", ThcMode::Digital, ThcTorchOnMode::Off, iofnThcUp, 0.0, false},
            {"axis moving", ThcMode::Digital, ThcTorchOnMode::Off, iofnThcDown, 0.5, false},
            {"torch-on input not mapped", ThcMode::Digital, ThcTorchOnMode::Digital, iofnNone, 0.0, false},
            {"granted", ThcMode::Digital, ThcTorchOnMode::Digital, iofnThcTorchOnDig, 0.0, true},
    };
    // Enabled up front because the record carries the real mode only on an enabled machine, and
    // the granted row expects Digital in it.
    thc->setZerbinIsEnable(true);
    int pin = 1;
    double position = 3.0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        thc->setThcMode(c.mode);
        thc->setTorchOnMode(c.torchOn);
        if (c.bindNow != iofnNone)
            bind(c.bindNow, pin++);
        thc->axisRefVelocityChanged(THCController::ThcAxis, c.velocity);
        // The position moves on in each row, from 4.5 to 10.5 in the last, so a refused request
        // that took the zero position would show up.
        position += 1.5;
        thc->axisRefPositionChanged(THCController::ThcAxis, position);
        // Delivers anything queued by the setup before the spies exist, so they see the effects of
        // the request alone.
        QCoreApplication::processEvents();

        const double zeroBefore = thc->getZeroPosition();
        const double deviationBefore = thc->getPositionDeviation();
        // Every write of a parameter announces itself, also one that keeps the value.
        QObject writes;
        QList<int> written;
        // The object writes is the context of these connections. They are dropped when it is
        // destroyed at the end of the row, so the lambda's reference to written is not carried
        // into the next row.
        for (const auto &param : thc->getParams())
            QObject::connect(param.data(), &Param::paramChanged_SIG, &writes,
                             [&written](const Param &p) { written.append(p.getNr()); });
        QSignalSpy state(thc.get(), &THCController::thcStateChanged_SIG);
        QSignalSpy zero(thc.get(), &THCController::zeroPositionChanged_SIG);
        QSignalSpy records(thc.get(), &THCController::configurationChanged);
        thc->setThcStateAndEmitChangedSignal(ThcState::On);
        QCoreApplication::processEvents();

        // ASSERT, because the next line reads the first entry.
        ASSERT_EQ(state.count(), 1);
        EXPECT_EQ(state[0][0].value<ThcState>(), c.granted ? ThcState::On : ThcState::Off);
        EXPECT_EQ(thc->isThcStateOn(), c.granted);
        if (!c.granted) {
            EXPECT_EQ(thc->getZeroPosition(), zeroBefore);
            EXPECT_EQ(thc->getPositionDeviation(), deviationBefore);
            EXPECT_EQ(zero.count(), 0);
            EXPECT_EQ(records.count(), 0);
            // On an empty list value(0) returns 0 instead of reading out of range.
            EXPECT_TRUE(written.isEmpty()) << "first parameter written: " << written.value(0);
            continue;
        }
        EXPECT_EQ(thc->getZeroPosition(), position);
        // The deviation is measured from the zero position, so it drops to 0 the moment the
        // current position becomes the zero.
        EXPECT_EQ(thc->getPositionDeviation(), 0.0);
        ASSERT_EQ(zero.count(), 1);
        EXPECT_EQ(zero[0][0].toDouble(), position);
        // More than one record may be sent while switching on; the last one is what holds.
        ASSERT_GE(records.count(), 1);
        const ThcConfigData data = records.last()[0].value<ThcConfigData>();
        EXPECT_EQ(data.mode, ThcMode::Digital);
        EXPECT_EQ(data.initialPosition, position);
    }
}

// The record is the set of values the controller sends out. Its mode field stays Off until the
// machine is enabled as well as the state On.
TEST_F(ThcControllerTest, RecordCarriesModeOnlyWhileEnabledAndOn)
{
    thc->setThcMode(ThcMode::Analog);
    bind(iofnThcAnalog, 4);
    thc->axisRefVelocityChanged(THCController::ThcAxis, 0.0);
    thc->getThcConfig()->setVelocity(600.0);
    QSignalSpy records(thc.get(), &THCController::configurationChanged);
    thc->setThcStateAndEmitChangedSignal(ThcState::On);
    // The request is granted on a machine that is not enabled, so being enabled is no condition
    // for the state On.
    ASSERT_EQ(thc->getThcState(), ThcState::On);
    ThcConfigData data = records.last().at(0).value<ThcConfigData>();
    EXPECT_EQ(data.mode, ThcMode::Off); // machine not enabled
    EXPECT_EQ(data.velocity, 10.0);
    EXPECT_EQ(data.setVoltage, 5.0);      // 250 V / 50
    EXPECT_EQ(data.voltageDeadBand, 0.1); // 5 V / 50
    // Enabling sends a new record by itself, with no second On request.
    Q_EMIT thc->setZerbinIsEnable_SIG(true);
    data = records.last().at(0).value<ThcConfigData>();
    EXPECT_EQ(data.mode, ThcMode::Analog);

    // Voltages in the record are divided by this factor. A factor of 0 gives 0 instead of a
    // division by zero, and changing it sends a new record at once.
    thc->getTorchVoltageController()->setVoltageDivisionFactor(0.0);
    data = records.last().at(0).value<ThcConfigData>();
    EXPECT_EQ(data.setVoltage, 0.0);
    EXPECT_EQ(data.voltageDeadBand, 0.0);
}

// Keeps the state On throughout and changes one influence at a time, to show that working and
// being On are separate things.
TEST_F(ThcControllerTest, ThcWorksFollowsTorchAntiDiveAndMode)
{
    thc->setThcMode(ThcMode::Manual);
    bind(iofnThcUp, 1);
    bind(iofnThcDown, 2);
    thc->axisRefVelocityChanged(THCController::ThcAxis, 0.0);
    thc->setTorchOnMode(ThcTorchOnMode::Off);
    QSignalSpy enable(thc.get(), &THCController::enableChanged_SIG);
    thc->setZerbinIsEnable(true);
    thc->setThcStateAndEmitChangedSignal(ThcState::On);
    thc->getAntiDiveController()->setVelocity(30.0);
    thc->setAchievedFeedratePerc(10.0);
    ASSERT_TRUE(thc->getAntiDiveController()->isBlocking());
    EXPECT_TRUE(thc->isThcWorking()); // Manual ignores anti-dive
    // The mode can change while the state is On and takes effect at once, so the block that Manual
    // ignored now stops the control.
    thc->setThcMode(ThcMode::Digital);
    EXPECT_FALSE(thc->isThcWorking());
    // Even with no delay the release is waited for in the event loop.
    thc->getAntiDiveController()->setDelay(0.0);
    thc->setAchievedFeedratePerc(40.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return thc->isThcWorking(); }, 30000));
    // Disabling the machine stops the height control but keeps the state.
    thc->setZerbinIsEnable(false);
    EXPECT_FALSE(thc->isThcWorking());
    EXPECT_EQ(thc->getThcState(), ThcState::On);
    // The flag goes on in Manual, off with Digital, on after the release and off with the machine.
    ASSERT_GE(enable.count(), 3);
    EXPECT_FALSE(enable.last().at(0).toBool());
}

// An Off request on a moving axis stops the control at once, but the state changes only when a
// velocity report shows the axis at rest.
TEST_F(ThcControllerTest, OffWaitsForTheAxisToStop)
{
    thc->setThcMode(ThcMode::Manual);
    bind(iofnThcUp, 1);
    bind(iofnThcDown, 2);
    thc->setTorchOnMode(ThcTorchOnMode::Off);
    thc->setZerbinIsEnable(true);
    thc->axisRefVelocityChanged(THCController::ThcAxis, 0.0);
    thc->axisRefPositionChanged(THCController::ThcAxis, 10.0);
    thc->setThcStateAndEmitChangedSignal(ThcState::On);
    ASSERT_EQ(thc->getThcState(), ThcState::On);
    QSignalSpy deviation(thc.get(), &THCController::positionDeviationChanged_SIG);
    // Zero was taken at 10, so 12.5 gives a deviation of 2.5.
    thc->axisRefPositionChanged(THCController::ThcAxis, 12.5);
    EXPECT_EQ(thc->getPositionDeviation(), 2.5);
    ASSERT_EQ(deviation.count(), 1);
    EXPECT_EQ(deviation.at(0).at(0).toDouble(), 2.5);

    QSignalSpy negative(thc.get(), &THCController::currentMovementDirectionIsNegative_SIG);
    // The negative speed sets the direction and also keeps the axis from being at rest, which is
    // what makes the Off request below wait.
    thc->axisRefVelocityChanged(THCController::ThcAxis, -5.0);
    EXPECT_TRUE(thc->isCurrentMovementDirectionNegative());
    ASSERT_GE(negative.count(), 1);
    EXPECT_TRUE(negative.last().at(0).toBool());

    QSignalSpy state(thc.get(), &THCController::thcStateChanged_SIG);
    thc->setThcStateAndEmitChangedSignal(ThcState::Off);
    EXPECT_TRUE(thc->isOffRequested());
    EXPECT_FALSE(thc->isThcWorking());
    EXPECT_EQ(thc->getThcState(), ThcState::On);
    EXPECT_EQ(state.count(), 0);
    // Stopping: a new On request re-takes the zero position and leaves the request pending.
    thc->setThcStateAndEmitChangedSignal(ThcState::On);
    EXPECT_EQ(thc->getZeroPosition(), 12.5);
    EXPECT_TRUE(thc->isOffRequested());
    // The threshold itself is not rest; below it is.
    thc->axisRefVelocityChanged(THCController::ThcAxis, double(ThcAxisZeroVelocityViewer::Threshold));
    EXPECT_EQ(thc->getThcState(), ThcState::On);
    // At the threshold the direction is already None although the axis does not yet count as
    // resting, so the direction cannot stand in for the rest check.
    EXPECT_EQ(thc->getMovementDirection(), MovementDirection::None);
    // The pending request is completed inside this velocity report; no further call is needed.
    thc->axisRefVelocityChanged(THCController::ThcAxis, 0.0005);
    EXPECT_EQ(thc->getThcState(), ThcState::Off);
    EXPECT_FALSE(thc->isOffRequested());
    EXPECT_EQ(state.last().at(0).value<ThcState>(), ThcState::Off);

    // Reports of other axes change nothing.
    for (int axis : {0, 1, 3, 4, 5}) {
        // Axis 2 is left out of the loop, being the one the controller listens to. Had 5.0 or 99
        // been taken over, the checks below would fail.
        thc->axisRefVelocityChanged(axis, 5.0);
        thc->axisRefPositionChanged(axis, 99.0);
    }
    EXPECT_TRUE(thc->isAxisVelocityZero());
    EXPECT_EQ(thc->getCurrentAxisPosition(), 12.5);
}

TEST_F(ThcControllerTest, ParamsConfigurationAndDescriptor)
{
    const auto params = thc->getParams();
    // The sum lists the parts one by one, starting with the seven of ThcConfig. A parameter added
    // to a part must be added here too.
    ASSERT_EQ(params.size(), 7 + 4 + 5 + 5 + 2 + 5);
    EXPECT_EQ(params.last()->getNr(), 4084);
    // One value is changed in each of four parts, so a part left out of saving or loading is
    // noticed.
    thc->getThcConfig()->setSmartParam(0.25);
    thc->getAntiDiveController()->setDelay(300.0);
    thc->getTorchOnViewer()->setMode(ThcTorchOnMode::Analog);
    thc->getTorchVoltageController()->setSetTorchVoltage(120.0);
    std::unique_ptr<ConfigList> saved(thc->getConfig());
    THCController other(nullptr, nullptr);
    other.setConfig(saved.get());
    EXPECT_EQ(other.getThcConfig()->getSmartParam(), 0.25);
    EXPECT_EQ(other.getAntiDiveController()->getDelay(), 300.0);
    EXPECT_EQ(other.getTorchOnMode(), ThcTorchOnMode::Analog);
    EXPECT_EQ(other.getTorchVoltageController()->getSetTorchVoltage(), 120.0);
    EXPECT_EQ(thc->getDescriptor()->toString(), QStringLiteral("THCC"));
}

// The voltage controller needs only a descriptor of its owner, so it can be tested without a
// THCController.
TEST(TorchVoltage, ConversionsAndSettings)
{
    auto owner = std::make_shared<const THCControllerDescriptor>();
    TorchVoltageController voltage(nullptr, owner, nullptr);
    // With the division factor of 50, 3.2 V at the input is 160 V at the torch, and 100 V at the
    // torch is 2 V at the input.
    voltage.analogVoltageSignalValueChanged(3.2);
    EXPECT_NEAR(voltage.getCurrentTorchVoltage(), 160.0, 1e-9);
    EXPECT_DOUBLE_EQ(voltage.toInputVoltage(100.0), 2.0);
    QSignalSpy set(&voltage, &TorchVoltageController::setTorchVoltageChanged_SIG);
    voltage.setSetTorchVoltage(-5.0);
    EXPECT_EQ(voltage.getSetTorchVoltage(), 250.0);
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).at(0).toDouble(), 250.0);
    // With a factor of 0 both directions of the conversion return 0, including the one that would
    // otherwise divide by it.
    voltage.setVoltageDivisionFactor(0.0);
    voltage.analogVoltageSignalValueChanged(3.0);
    EXPECT_EQ(voltage.getCurrentTorchVoltage(), 0.0);
    EXPECT_EQ(voltage.toInputVoltage(3.0), 0.0);
    EXPECT_EQ(voltage.getSetInputVoltage(), 0.0);
    EXPECT_FALSE(voltage.isTorchVoltageThresholdPotentiometerOn());
    EXPECT_EQ(voltage.getPotentiometerTorchVoltage(), 0.0);

    voltage.setVoltageDivisionFactor(50.0);
    std::unique_ptr<ConfigList> saved(voltage.getConfig());
    // The set voltage is kept in torch volts, so passing through a factor of 0 did not alter it.
    EXPECT_EQ(saved->findChild("setTorchVoltage")->getValue(), QStringLiteral("250"));
    EXPECT_EQ(saved->findChild("potentiometerMaxPosTorchVoltage")->getValue(), QStringLiteral("500"));
    saved->findChild("setTorchVoltage")->setValue(QStringLiteral("abc"));
    // Set after saving, so the value kept on a failed load can be told from the 250 that was
    // saved.
    voltage.setSetTorchVoltage(100.0);
    voltage.setConfig(saved.get());
    EXPECT_EQ(voltage.getSetTorchVoltage(), 100.0);
}

TEST(ProgramClock, RunsFromFirstUseAndRestarts)
{
    // The first call starts the clock; no explicit start is needed before it.
    const qint64 first = programTimerElapsed();
    QTest::qWait(30);
    const qint64 later = programTimerElapsed();
    // Asks for 25 of the 30 ms waited, which leaves room for coarse timers.
    EXPECT_GE(later - first, 25);
    programTimerStart();
    // Without a restart the clock could only have gone on from later; after one it counts from 0
    // again.
    EXPECT_LT(programTimerElapsed(), later + 1);
    EXPECT_EQ(byteArrayFromByte(0xfe), QByteArray("\xfe", 1));
}
