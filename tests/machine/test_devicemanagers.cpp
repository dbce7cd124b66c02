// The machine objects the driver core creates, in the form the device model needs them: the
// override control's characteristic, the value regulator, the probing manager, the spindle's
// speeds and percentages, and the handwheel controller's step.
#include "machine/machinetypes.h"
#include "machine/mpgcontroller.h"
#include "machine/probingmanager.h"
#include "machine/rateoverridectrl.h"
#include "machine/spindle.h"
#include "machine/valueregulator.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Checks the curve from input volts to percent, the hysteresis on the input and the order of the
// signals.
TEST(RateOverrideCtrl, CharacteristicsOfTheFeedAndSpindleControls)
{
    // Declared before the controls that take its address, so it is destroyed after them.
    QObject owner;
    // The 0 here and the 1 for the second control come back below as the index of their regulator
    // signals.
    RateOverrideCtrl fro(nullptr, QStringLiteral("FRO"), 0, &owner);
    RateOverrideCtrl sro(nullptr, QStringLiteral("SRO"), 1, &owner);
    fro.setHysteresis(0.02);
    sro.setHysteresis(0.02);
    // Points are volts and percent, with straight lines between them. A flat start gives 0 up to
    // 0.1 V, and a flat part from 3.1 to 3.5 V makes 100 percent easy to hold. For example, 1.6 V
    // gives (1.6 - 0.1) / 3.0 * 100 = 50, and 12 V lies past the last point and stays at 300.
    for (const auto &bp : {qMakePair(0.0, 0.0), qMakePair(0.1, 0.0), qMakePair(3.1, 100.0), qMakePair(3.5, 100.0),
                           qMakePair(10.0, 300.0), qMakePair(11.0, 300.0)})
        fro.addBreakpoint(bp.first, bp.second);
    for (const auto &bp : {qMakePair(0.0, 0.0), qMakePair(0.1, 0.0), qMakePair(4.8, 100.0), qMakePair(5.2, 100.0),
                           qMakePair(10.0, 200.0), qMakePair(11.0, 200.0)})
        sro.addBreakpoint(bp.first, bp.second);
    struct Case
    {
        RateOverrideCtrl *ctrl;
        double volts;
        double value;
    };
    // Successive inputs to one control lie more than 0.02 V apart, so the hysteresis does not hide
    // a result.
    const Case cases[] = {
            {&fro, 0.05, 0.0},   {&fro, 1.6, 50.0},  {&fro, 3.3, 100.0}, {&fro, 6.75, 200.0},
            {&fro, 12.0, 300.0}, {&sro, 5.0, 100.0}, {&sro, 7.6, 150.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.ctrl->evaluate(c.volts), c.value, 1e-9)
                << c.ctrl->getConfigName().toStdString() << " " << c.volts;
    EXPECT_EQ(fro.getConfigName(), "RateOverrideCtrl_FRO");
    // Hysteresis: 0.015 V from the last input is ignored, 0.025 V taken, 0 always taken.
    EXPECT_NEAR(fro.evaluate(1.6), 50.0, 1e-9);
    // The ignored 1.615 must not become the new reference. Measured from 1.6, the next input 1.625
    // is 0.025 away and is taken, giving 1.525 / 3.0 * 100 = 50.83; measured from 1.615 it would
    // be ignored.
    EXPECT_NEAR(fro.evaluate(1.615), 50.0, 1e-9);
    EXPECT_NEAR(fro.evaluate(1.625), 50.8333333, 1e-6);
    EXPECT_NEAR(fro.evaluate(0.0), 0.0, 1e-9);
    // Enable and regulator signals, the enable first.
    const QList<IOSignal *> all = fro.getAllSignals();
    // Stops here when the size is wrong, since the lines below index into the list.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0)->getDescriptor().functionId, iofnExtRateOverrideEnable);
    EXPECT_EQ(all.at(1)->getDescriptor().index, 0);
    EXPECT_EQ(sro.getAllSignals().at(1)->getDescriptor().index, 1);
}

// The first change is published at once; later changes within the period are held back, and only
// the newest goes out when it ends.
TEST(ValueRegulator, ClampsAndPublishesOncePerPeriod)
{
    registerMachineMetaTypes();
    ValueRegulator sro(QStringLiteral("sroRegulator"), 200);
    QSignalSpy published(&sro, &ValueRegulator::valueChanged_SIG);
    // Clamped to the maximum of 200 before it is stored and published.
    sro.setValue(350);
    EXPECT_EQ(sro.getValue(), 200);
    sro.setValue(120);
    sro.setValue(130);
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().first().toInt(), 200);
    // The wait runs the event loop, without which the held value would not be sent. The 30000 ms
    // are only an upper limit for slow machines.
    EXPECT_TRUE(QTest::qWaitFor([&] { return published.size() == 2; }, 30000));
    // 120 was overwritten before the period ended, so it is never announced.
    EXPECT_EQ(published.last().first().toInt(), 130);
    sro.setValue(-20);
    EXPECT_EQ(sro.getValue(), 0);
}

TEST(ProbingManager, VelocityStartAndFinish)
{
    ProbingManager probing;
    QSignalSpy velocity(&probing, &ProbingManager::probingVelocityChanged_SIG);
    QSignalSpy finished(&probing, &ProbingManager::probingFinished_SIG);
    QSignalSpy started(&probing, &ProbingManager::startProbing_SIG);
    // No velocity has been set yet, so the run ends at once as failed, with six zero positions,
    // and no start is signalled.
    probing.executeProbing({1.0, 2.0});
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(probing.getResult());
    EXPECT_EQ(probing.getPositions(), QVector<double>(6, 0.0));
    probing.setProbingVelocity(100.0);
    // Differs by 0.0000005 and counts as unchanged, so it sends no second signal.
    probing.setProbingVelocity(100.0000005);
    // No number is no velocity: NaN and both infinities leave the old one, unannounced.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        probing.setProbingVelocity(bad);
        EXPECT_EQ(probing.getProbingVelocity(), 100.0) << bad;
    }
    // One signal in total covers both the repeated velocity and the three rejected ones.
    EXPECT_EQ(velocity.size(), 1);
    probing.executeProbing({1.0, 2.0});
    // The count also proves that the first attempt, made without a velocity, did not signal a
    // start.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().at(1).toDouble(), 100.0);
    probing.finishProbing({1, 2, 3, 4, 5, 6}, true);
    EXPECT_TRUE(probing.getResult());
    EXPECT_EQ(probing.getPositions(), (QVector<double>{1, 2, 3, 4, 5, 6}));
}

// The steps build on each other: limits, gear ratio and override set early on stay in force for
// the later expectations.
TEST(Spindle, SpeedsPercentagesAndGears)
{
    // The spy on the outputs below records IOPinVal arguments, which requires the type to be
    // registered first.
    registerMachineMetaTypes();
    Spindlex spindle;
    spindle.setMaxSpeed_SLOT(3000.0);
    spindle.setSpeed_SLOT(5000.0);
    EXPECT_EQ(spindle.getSpeed(), 3000.0);
    spindle.setSpeed_SLOT(-5.0);
    EXPECT_EQ(spindle.getSpeed(), 0.0);
    spindle.setSpeed_SLOT(std::nan(""));
    EXPECT_EQ(spindle.getSpeed(), 0.0);
    // Set before the spies exist, so they record only what lowering the maximum causes.
    spindle.setSpeed_SLOT(3000.0);
    QSignalSpy speed(&spindle, &Spindlex::spindleSpeedChanged_SIG);
    QSignalSpy maximum(&spindle, &Spindlex::spindleMaxSpeedChanged_SIG);
    // Lowering the maximum pulls the set speed down from 3000 to 1000, and both changes are
    // announced once.
    spindle.setMaxSpeed_SLOT(1000.0);
    EXPECT_EQ(spindle.getSpeed(), 1000.0);
    ASSERT_EQ(speed.size(), 1);
    ASSERT_EQ(maximum.size(), 1);

    // The rows run in order and depend on each other, as the alarm must stay below the start.
    // Alarm 95 is cut to 90 - 1 = 89, then start 60 is raised to 89 + 1 = 90. The outer limits are
    // 100 for the start and 1 for the alarm.
    struct Perc
    {
        bool start;
        int in;
        int stored;
    };
    // percStart 90 and percAlarm 70 at first.
    for (const Perc &p : {Perc{false, 95, 89}, Perc{true, 60, 90}, Perc{true, 150, 100}, Perc{false, 0, 1}}) {
        if (p.start) {
            spindle.setPercStart_SLOT(p.in);
            EXPECT_EQ(spindle.getPercStart(), p.stored) << p.in;
        } else {
            spindle.setPercAlarm_SLOT(p.in);
            EXPECT_EQ(spindle.getPercAlarm(), p.stored) << p.in;
        }
    }

    // The commanded speed: the set speed through the gear, the override and the limits.
    spindle.setSroValue_SLOT(150);
    spindle.setGearRatio_SLOT(0, 2.0);
    EXPECT_DOUBLE_EQ(spindle.getOverrideSpeed(), 500.0); // 750, capped at the maximum through the gear
    spindle.setSroValue_SLOT(50);
    EXPECT_DOUBLE_EQ(spindle.getOverrideSpeed(), 1000.0 / 2.0 * 0.5);
    spindle.setGearMaxRPM_SLOT(0, 400.0);
    // Without the gear's own limit of 400 the result would still be 250.
    EXPECT_DOUBLE_EQ(spindle.getOverrideSpeed(), 200.0);
    spindle.setGearRatio_SLOT(0, 0.0); // refused: a zero ratio would drive the output to full scale
    EXPECT_EQ(spindle.getGearRatio(0), 2.0);
    // There is no gear 10: reading its ratio gives 0.0, and selecting it leaves gear 0 active.
    EXPECT_EQ(spindle.getGearRatio(10), 0.0);
    spindle.setActualGearNr_SLOT(10);
    EXPECT_EQ(spindle.getActualGearNr(), 0);

    QSignalSpy outs(&spindle, &Spindlex::setSpindleOuts_SIG);
    spindle.setGearRatio_SLOT(0, 1.0);
    spindle.onCw_SLOT();
    // Calling last() on an empty spy is invalid, so the test stops here if nothing was sent.
    ASSERT_FALSE(outs.isEmpty());
    EXPECT_EQ(outs.last().at(0).value<IOPinVal>(), IOPinVal(1));
    EXPECT_FALSE(spindle.isStopped());
    spindle.off_SLOT(Spindlex::OffRamp);
    // The stopped state and the cleared output are visible right after the call, without running
    // the event loop.
    EXPECT_TRUE(spindle.isStopped());
    EXPECT_EQ(outs.last().at(0).value<IOPinVal>(), IOPinVal(0));
}

TEST(MPGController, StepIsAtLeastTheMinimum)
{
    MPGController mpg(nullptr);
    QSignalSpy increment(&mpg, &MPGController::incrementValueChanged_SIG);
    mpg.setIncrementValue_SLOT(0.0);
    EXPECT_EQ(mpg.getIncrementValue(), MPGController::MinIncrementValue);
    // NaN fails ordinary comparisons, so a plain "less than minimum" test would let it through; it
    // must end at the minimum too.
    mpg.setIncrementValue_SLOT(std::nan(""));
    EXPECT_EQ(mpg.getIncrementValue(), MPGController::MinIncrementValue);
    mpg.setIncrementValue_SLOT(0.01);
    EXPECT_EQ(mpg.getIncrementValue(), 0.01);
    // The signal is sent on each of the three calls, even the second, which leaves the value at
    // the minimum.
    EXPECT_EQ(increment.size(), 3);
    EXPECT_EQ(mpg.getIOSignals().size(), 10);
    EXPECT_EQ(mpg.getSelectedAxis(), -1);
}
