// The torch-height controller's decisions as tables: when a request to switch on is granted, and
// when the height control works ("THC works", the enable flag the controller receives).
#include "machine/iofunction.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace thcscenario {

// Runs two tables of cases against THCController, with a new controller for each row. The flags
// are separate bits, so a row can combine them with | to say which inputs it maps, and mapSignals
// turns them into pin mappings. The first table sets up a mode, mappings and an axis speed, then
// requests On and checks the answer. The second brings each controller to On first and then varies
// what decides whether the control works. Mode, mapping and speed must come before the request,
// which is judged against them.
enum Mapped : unsigned { Up = 1, Down = 2, TorchOnDig = 4, Arc = 8 };

// Takes a plain unsigned because a combination such as Up | Down is not itself an enumerator. It
// walks a fixed table and gives each function its own pin, so no two inputs share one.
void mapSignals(THCController &thc, unsigned mapped)
{
    const struct
    {
        Mapped bit;
        IOFunctionId function;
        int pin;
    } signalPins[]
            = {{Up, iofnThcUp, 1}, {Down, iofnThcDown, 2}, {TorchOnDig, iofnThcTorchOnDig, 3}, {Arc, iofnThcAnalog, 4}};
    for (const auto &s : signalPins) {
        // For Up | Down, which is 3, the test against TorchOnDig (4) gives 0 and that input stays
        // unmapped.
        if (!(mapped & s.bit))
            continue;
        IOPinDescriptor pin;
        pin.pinNr = s.pin;
        thc.setIOSignal(IOSignalDescriptor(s.function, 0, thc.getDescriptor()), pin, false);
    }
}

} // namespace thcscenario

using namespace thcscenario;

TEST(ThcScenarios, RequestOnIsGrantedOnlyWithModeSignalsAndTheAxisAtRest)
{
    // The mode decides which inputs are needed: Up and Down for Manual and Digital, Arc for Analog
    // and SmartAnalog. Torch-on detection adds its own, TorchOnDig when digital and Arc when
    // analog, which is why Digital mode with only Up and Down is refused under analog detection.
    // The first row maps everything and is still refused, because the mode is Off.
    const struct
    {
        ThcMode mode;
        ThcTorchOnMode torchOn;
        unsigned mapped;
        double velocity;
        bool granted;
    } cases[] = {
            {ThcMode::Off, ThcTorchOnMode::Off, Up | Down | TorchOnDig | Arc, 0.0, false},
            {ThcMode::Manual, ThcTorchOnMode::Off, Up | Down, 0.0, true},
            {ThcMode::Manual, ThcTorchOnMode::Off, Up, 0.0, false},
            {ThcMode::Digital, ThcTorchOnMode::Off, Down, 0.0, false},
            {ThcMode::Digital, ThcTorchOnMode::Off, Up | Down, 0.0, true},
            {ThcMode::Digital, ThcTorchOnMode::Digital, Up | Down, 0.0, false},
            {ThcMode::Digital, ThcTorchOnMode::Digital, Up | Down | TorchOnDig, 0.0, true},
            {ThcMode::Digital, ThcTorchOnMode::Digital, Up | Down | TorchOnDig, 0.5, false},
            {ThcMode::Digital, ThcTorchOnMode::Analog, Up | Down, 0.0, false},
            {ThcMode::Analog, ThcTorchOnMode::Off, Up | Down, 0.0, false},
            {ThcMode::Analog, ThcTorchOnMode::Off, Arc, 0.0, true},
            {ThcMode::Analog, ThcTorchOnMode::Digital, Arc, 0.0, false},
            {ThcMode::Analog, ThcTorchOnMode::Digital, Arc | TorchOnDig, 0.0, true},
            {ThcMode::SmartAnalog, ThcTorchOnMode::Analog, Arc, 0.0, true},
            {ThcMode::SmartAnalog, ThcTorchOnMode::Analog, Up | Down | TorchOnDig, 0.0, false},
            // The threshold itself is motion; below it, either way, is rest.
            {ThcMode::SmartAnalog, ThcTorchOnMode::Off, Arc, double(ThcAxisZeroVelocityViewer::Threshold), false},
            {ThcMode::SmartAnalog, ThcTorchOnMode::Off, Arc, -0.0005, true},
            {ThcMode::SmartAnalog, ThcTorchOnMode::Off, Arc, -0.5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " torch-on " << int(c.torchOn) << " mapped "
                                        << c.mapped << " v " << c.velocity);
        // A new controller for each row, so mappings from one case cannot help the next.
        THCController thc(nullptr, nullptr);
        thc.setThcMode(c.mode);
        thc.setTorchOnMode(c.torchOn);
        mapSignals(thc, c.mapped);
        thc.axisRefVelocityChanged(THCController::ThcAxis, c.velocity);
        QSignalSpy state(&thc, &THCController::thcStateChanged_SIG);
        QSignalSpy isOn(&thc, &THCController::thcStateIsOnChanged_SIG);
        thc.setThcStateAndEmitChangedSignal(ThcState::On);
        EXPECT_EQ(thc.isThcStateOn(), c.granted);
        ASSERT_EQ(state.count(), 1);
        EXPECT_EQ(state[0][0].value<ThcState>(), c.granted ? ThcState::On : ThcState::Off);
        // The state signal answers a refusal too, but this one fires only when the state really
        // becomes On.
        EXPECT_EQ(isOn.count(), c.granted ? 1 : 0);
        // A refused request must not leave a switch-off pending.
        EXPECT_FALSE(thc.isOffRequested());
        EXPECT_FALSE(thc.isThcWorking()); // the machine is not enabled
    }
}

// With the state On: the height control works only while the machine is enabled, the torch is
// on, no switch-off is pending and, outside Off and Manual, anti-dive does not block.
TEST(ThcScenarios, ThcWorksOnlyWhenEveryConditionHolds)
{
    // Each row that must not work fails exactly one condition, so a failure points at the one that
    // was ignored. The second row shows Manual working despite the block.
    const struct
    {
        ThcMode mode;
        bool enabled;
        bool torchOn;
        bool blocking;
        bool works;
    } cases[] = {
            {ThcMode::Manual, true, true, false, true},      {ThcMode::Manual, true, true, true, true},
            {ThcMode::Digital, true, true, true, false},     {ThcMode::Analog, true, true, true, false},
            {ThcMode::SmartAnalog, true, true, true, false}, {ThcMode::SmartAnalog, true, true, false, true},
            {ThcMode::Digital, false, true, false, false},   {ThcMode::Digital, true, false, false, false},
            {ThcMode::Analog, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " enabled " << c.enabled << " torch " << c.torchOn
                                        << " blocking " << c.blocking);
        THCController thc(nullptr, nullptr);
        thc.setThcMode(c.mode);
        // Mapping all four inputs lets the On request succeed in every mode of the table.
        mapSignals(thc, Up | Down | TorchOnDig | Arc);
        thc.setTorchOnMode(ThcTorchOnMode::Digital);
        thc.axisRefVelocityChanged(THCController::ThcAxis, 0.0);
        thc.setThcStateAndEmitChangedSignal(ThcState::On);
        // Enable and torch are still unset here, yet the state is On; they decide only whether the
        // control works.
        ASSERT_TRUE(thc.isThcStateOn());
        QSignalSpy enable(&thc, &THCController::enableChanged_SIG);
        thc.setZerbinIsEnable(c.enabled);
        thc.getTorchOnViewer()->setCurrentTorchOnDigitalSignalState(c.torchOn);
        AntiDiveController *antiDive = thc.getAntiDiveController();
        // The threshold of 50 lies between the two feedrates used below, 10 to block and 90 to
        // release.
        antiDive->setVelocity(50.0);
        antiDive->setDelay(0.0);
        thc.setAchievedFeedratePerc(c.blocking ? 10.0 : 90.0);
        if (!c.blocking) { // released by the delay timer
            EXPECT_TRUE(QTest::qWaitFor([antiDive] { return !antiDive->isBlocking(); }, 30000));
        }
        // Confirms that the setup reached the wanted condition before the result is judged.
        ASSERT_EQ(antiDive->isBlocking(), c.blocking);
        EXPECT_EQ(thc.isThcWorking(), c.works);
        // The signal is checked only for working rows, since in the others the flag may never have
        // changed.
        if (c.works) {
            ASSERT_GE(enable.count(), 1);
            EXPECT_TRUE(enable.last()[0].toBool());
        }
        // A pending switch-off stops it at once, whatever else holds.
        thc.axisRefVelocityChanged(THCController::ThcAxis, 3.0);
        // The axis is moving at 3.0, so the request stays pending and the state remains On while
        // the control has already stopped.
        thc.setThcStateAndEmitChangedSignal(ThcState::Off);
        EXPECT_FALSE(thc.isThcWorking());
        EXPECT_TRUE(thc.isThcStateOn());
    }
}
