// The spindle: its gears, the analog output ramp and the direction outputs, the start and alarm
// percentages of the speed feedback, and its configuration node.
#include "machine/machinetypes.h"
#include "machine/spindle.h"
#include "machine/valueregulator.h"
#include "machinetestutil.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

IOPinDescriptor speedPin()
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleENC, 0), VelocityPort, InputPort), 0);
}

// A spindle on a clock the test advances, with the override at 100 %.
struct RampRig
{
    qint64 now = 1000;
    Spindlex spindle;
    RampRig(double maxSpeed, double acc, double decel)
    {
        registerMachineMetaTypes();
        spindle.setClock([this] { return now; });
        spindle.setSroValue_SLOT(100);
        spindle.setMaxSpeed_SLOT(maxSpeed);
        spindle.setSpeed_SLOT(maxSpeed);
        spindle.setGearAcc_SLOT(0, acc);
        spindle.setGearDecel_SLOT(0, decel);
    }
    double step(qint64 ms = 16)
    {
        now += ms;
        spindle.updateOutputs();
        return spindle.getAnalogOutput();
    }
};

} // namespace

TEST(Gear, SetterRulesAndAnnouncements)
{
    Gear gear(3);
    EXPECT_EQ(gear.getConfigName(), "gear_3");
    QSignalSpy ratio(&gear, &Gear::gearRatioChanged_SIG);
    struct Case
    {
        double in;
        double stored;
        int emissions;
    };
    // A zero ratio is refused (the old ratio stays and is announced again); tiny magnitudes
    // become the smallest ratio with their sign; NaN and infinities are refused silently.
    const Case cases[] = {{2.0, 2.0, 1},
                          {0.0, 2.0, 1},
                          {0.00005, 0.0001, 1},
                          {-0.00005, -0.0001, 1},
                          {-3.0, -3.0, 1},
                          {kNaN, -3.0, 0},
                          {std::numeric_limits<double>::infinity(), -3.0, 0}};
    for (const Case &c : cases) {
        ratio.clear();
        gear.setRatio(c.in);
        EXPECT_EQ(gear.getRatio(), c.stored) << c.in;
        ASSERT_EQ(ratio.count(), c.emissions) << c.in;
        if (c.emissions) {
            EXPECT_EQ(ratio.at(0), (QVariantList{3, c.stored}));
        }
    }
    gear.setFeedbackRatio(0.0);
    EXPECT_EQ(gear.getFeedbackRatio(), 1.0);

    // The range: a minimum above the maximum is refused, but still announced with the held value.
    QSignalSpy minimum(&gear, &Gear::gearMinRPMChanged_SIG);
    gear.setMinRPM(100.0);
    EXPECT_EQ(gear.getMinRPM(), 0.0);
    ASSERT_EQ(minimum.count(), 1);
    EXPECT_EQ(minimum.at(0).at(1).toDouble(), 0.0);
    gear.setMaxRPM(500.0);
    gear.setMinRPM(100.0);
    gear.setMaxRPM(50.0); // below the minimum: refused
    EXPECT_EQ(gear.getMinRPM(), 100.0);
    EXPECT_EQ(gear.getMaxRPM(), 500.0);
    gear.setAcc(-1.0);
    gear.setDecel(-1.0);
    EXPECT_EQ(gear.getAcc(), 0.0);
    EXPECT_EQ(gear.getDecel(), 0.0);
}

// The override speed: the set speed through the selected gear's ratio, the override request
// (not the published value), the gear's range and the maximum.
TEST(Spindle, OverrideSpeedThroughTheSelectedGear)
{
    registerMachineMetaTypes();
    Spindlex spindle;
    spindle.setMaxSpeed_SLOT(1000.0);
    spindle.setSpeed_SLOT(1000.0);
    spindle.setSroValue_SLOT(150);
    spindle.setSroValue_SLOT(50); // published only on the next tick; the request counts at once
    EXPECT_EQ(spindle.getSroValue(), 50);
    spindle.setGearRatio_SLOT(1, 2.0);
    spindle.setGearMaxRPM_SLOT(1, 400.0);
    spindle.setGearMinRPM_SLOT(1, 300.0);
    spindle.setGearRatio_SLOT(2, -2.0);
    struct Case
    {
        int gear;
        int sro;
        double expected;
    };
    const Case cases[] = {
            {0, 50, 500.0},   // ratio 1
            {0, 200, 1000.0}, // capped at the maximum
            {1, 50, 200.0},   // 1000 / 2 * 0.5 = 250, capped at 400 / 2
            {1, 20, 150.0},   // 100, raised to 300 / 2
            {2, 100, -500.0}, // a negative ratio turns the other way, capped at 1000 / -2
            {1, 0, 0.0},      // no override: nothing
    };
    for (const Case &c : cases) {
        spindle.setActualGearNr_SLOT(c.gear);
        spindle.setSroValue_SLOT(c.sro);
        EXPECT_DOUBLE_EQ(spindle.getOverrideSpeed(), c.expected) << c.gear << " " << c.sro;
    }
    spindle.setActualGearNr_SLOT(10);
    spindle.setActualGearNr_SLOT(-1);
    EXPECT_EQ(spindle.getActualGearNr(), 1);
    EXPECT_EQ(spindle.getGearRatio(10), 0.0);
}

// The analog output follows its target in steps of acc (or decel) x elapsed / 100 / maxSpeed
// volts, never passes it, and the direction output stays on while it ramps down.
TEST(Spindle, RampUpDownAndReversal)
{
    RampRig rig(1000.0, 100.0, 200.0);
    Spindlex &s = rig.spindle;
    QSignalSpy achieved(&s, &Spindlex::spindleAOAchieved_SIG);
    QSignalSpy outs(&s, &Spindlex::setSpindleOuts_SIG);
    s.onCw_SLOT();
    EXPECT_EQ(s.getAnalogTarget(), 10.0);
    EXPECT_TRUE(s.isRampActive());
    EXPECT_NEAR(rig.step(), 0.016, 1e-12);
    EXPECT_NEAR(rig.step(), 0.032, 1e-12);
    double previous = s.getAnalogOutput();
    int steps = 0;
    while (s.isRampActive() && steps < 1000) {
        const double out = rig.step();
        EXPECT_GE(out, previous);
        EXPECT_LE(out, 10.0);
        previous = out;
        ++steps;
    }
    EXPECT_EQ(s.getAnalogOutput(), 10.0);
    EXPECT_EQ(achieved.count(), 1);
    EXPECT_EQ(outs.last().at(2).value<IOPinVal>(), IOPinVal::fromFloat(10.0f));

    // Off with a ramp: down at the deceleration, clockwise output on until the output is 0.
    s.off_SLOT(Spindlex::OffRamp);
    EXPECT_NEAR(rig.step(), 10.0 - 0.032, 1e-12);
    EXPECT_EQ(outs.last().at(0).value<IOPinVal>(), IOPinVal(1));
    EXPECT_FALSE(s.isStopped());
    while (s.isRampActive() && steps < 2000) {
        rig.step();
        ++steps;
    }
    EXPECT_TRUE(s.isStopped());
    EXPECT_EQ(outs.last().at(0).value<IOPinVal>(), IOPinVal(0));
    EXPECT_EQ(outs.last().at(1).value<IOPinVal>(), IOPinVal(0));

    // Reversal: down to 0 at the deceleration, then up on the other side at the acceleration.
    s.onCw_SLOT();
    for (int i = 0; i < 2000 && s.isRampActive(); ++i)
        rig.step();
    s.onCcw_SLOT();
    EXPECT_EQ(s.getAnalogTarget(), -10.0);
    EXPECT_NEAR(rig.step(), 10.0 - 0.032, 1e-12);
    EXPECT_EQ(outs.last().at(1).value<IOPinVal>(), IOPinVal(1));
    for (int i = 0; i < 2000 && s.getAnalogOutput() > 0.0; ++i)
        rig.step();
    const double below = s.getAnalogOutput();
    EXPECT_NEAR(rig.step() - below, -0.016, 1e-9);
    EXPECT_EQ(outs.last().at(2).value<IOPinVal>().toFloat(), static_cast<float>(std::fabs(s.getAnalogOutput())));
}

// An immediate off during a ramp: the next update drops the output to 0 and confirms once.
TEST(Spindle, ImmediateOffEndsTheRampAtTheNextUpdate)
{
    RampRig rig(1000.0, 100.0, 10.0);
    Spindlex &s = rig.spindle;
    s.onCw_SLOT();
    for (int i = 0; i < 100; ++i)
        rig.step();
    s.off_SLOT(Spindlex::OffRamp);
    rig.step();
    ASSERT_GT(s.getAnalogOutput(), 1.0);
    QSignalSpy achieved(&s, &Spindlex::spindleAOAchieved_SIG);
    s.off_SLOT(Spindlex::OffImmediate);
    EXPECT_EQ(achieved.count(), 0);
    EXPECT_EQ(rig.step(), 0.0);
    EXPECT_EQ(achieved.count(), 1);
    EXPECT_TRUE(s.isStopped());
    rig.step();
    EXPECT_EQ(achieved.count(), 1);
    // Off while already off and at rest confirms at once.
    s.off_SLOT(Spindlex::OffRamp);
    EXPECT_EQ(achieved.count(), 2);
}

// The end of a connection switches the spindle off at once in either direction and mid-ramp:
// state 0, the analog output 0 without a ramp down, the feedback cleared, and every output
// update afterwards publishes zeros (the next controller's spindle must not start from it).
TEST(Spindle, ConnectionEndSwitchesOffAtOnceAndClearsTheFeedback)
{
    for (const int direction : {1, 2}) {
        RampRig rig(1000.0, 100.0, 10.0);
        Spindlex &s = rig.spindle;
        s.setIOSignal(s.getSpeedIOSignal()->getDescriptor(), speedPin(), false);
        direction == 1 ? s.onCw_SLOT() : s.onCcw_SLOT();
        for (int i = 0; i < 100; ++i)
            rig.step();
        const IOPinDescriptor pin = speedPin();
        const IOPinVal fdb = IOPinVal::fromFloat(500.0f);
        s.ioPinValueChanged_SLOT(&pin, &fdb);
        ASSERT_GT(std::fabs(s.getAnalogOutput()), 1.0);
        ASSERT_TRUE(s.isRampActive());
        ASSERT_EQ(s.getFdbSpeed(), 500.0);

        QSignalSpy state(&s, &Spindlex::spindleStateChanged_SIG);
        QSignalSpy feedback(&s, &Spindlex::spindleFdbSpeedChanged_SIG);
        QSignalSpy outs(&s, &Spindlex::setSpindleOuts_SIG);
        s.connectionEnded();
        EXPECT_EQ(s.getState(), 0) << direction;
        EXPECT_TRUE(s.isStopped()) << direction;
        EXPECT_EQ(s.getAnalogOutput(), 0.0);
        EXPECT_EQ(s.getFdbSpeed(), 0.0);
        EXPECT_FALSE(s.isPercStartAchieved());
        ASSERT_EQ(state.size(), 1);
        EXPECT_EQ(state.first().first().toInt(), 0);
        ASSERT_EQ(feedback.size(), 1);
        EXPECT_EQ(feedback.first().first().toDouble(), 0.0);
        ASSERT_FALSE(outs.isEmpty());
        for (int i = 0; i < 3; ++i)
            rig.step();
        for (const QVariantList &o : outs) {
            EXPECT_EQ(o.at(0).value<IOPinVal>(), IOPinVal(0)) << direction;
            EXPECT_EQ(o.at(1).value<IOPinVal>(), IOPinVal(0)) << direction;
            EXPECT_EQ(o.at(2).value<IOPinVal>().toFloat(), 0.0f) << direction;
        }
        // Switched on again it ramps up from 0, as at a first start.
        s.onCw_SLOT();
        EXPECT_NEAR(rig.step(), 0.016, 1e-12);
    }
    // Already off and without feedback: only the zero outputs go out.
    RampRig off(1000.0, 100.0, 10.0);
    QSignalSpy state(&off.spindle, &Spindlex::spindleStateChanged_SIG);
    off.spindle.connectionEnded();
    EXPECT_TRUE(state.isEmpty());
}

// Without acceleration or maximum the output jumps; with maximum 0 the target is 0 and the
// direction output still follows the state.
TEST(Spindle, ZeroRatesAndZeroMaximum)
{
    RampRig rig(1000.0, 0.0, 0.0);
    rig.spindle.onCw_SLOT();
    EXPECT_EQ(rig.step(), 10.0);
    RampRig none(0.0, 100.0, 100.0);
    QSignalSpy achieved(&none.spindle, &Spindlex::spindleAOAchieved_SIG);
    QSignalSpy outs(&none.spindle, &Spindlex::setSpindleOuts_SIG);
    none.spindle.onCcw_SLOT();
    EXPECT_GE(achieved.count(), 1);
    EXPECT_FALSE(none.spindle.isRampActive());
    EXPECT_EQ(none.step(), 0.0);
    EXPECT_EQ(outs.last().at(1).value<IOPinVal>(), IOPinVal(1));
}

// The alarm percentage always stays below the start percentage: in-range values are moved next
// to the other threshold, and a value that would still break the order is refused.
TEST(Spindle, PercentageThresholdsKeepTheirOrder)
{
    struct Case
    {
        const char *name;
        bool start;
        int in;
        int percStart;
        int percAlarm;
        bool announced;
    };
    // Each case starts from start 90 and alarm 70.
    const Case cases[] = {
            {"alarm above start", false, 95, 90, 89, true},
            {"start below alarm", true, 60, 71, 70, true},
            {"start above 100", true, 150, 100, 70, true},
            {"alarm 0", false, 0, 90, 1, true},
            {"start 0 would fall below the alarm", true, 0, 90, 70, false},
            {"alarm 150 would pass the start", false, 150, 90, 70, false},
            {"start in range", true, 80, 80, 70, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Spindlex spindle;
        QSignalSpy start(&spindle, &Spindlex::spindlePercStartChanged_SIG);
        QSignalSpy alarm(&spindle, &Spindlex::spindlePercAlarmChanged_SIG);
        if (c.start)
            spindle.setPercStart_SLOT(c.in);
        else
            spindle.setPercAlarm_SLOT(c.in);
        EXPECT_EQ(spindle.getPercStart(), c.percStart);
        EXPECT_EQ(spindle.getPercAlarm(), c.percAlarm);
        EXPECT_EQ(start.count() + alarm.count(), c.announced ? 1 : 0);
    }
}

// Speed feedback: percentage of the set speed, start reached and alarm events; a set speed of 0
// gives 0 %, and a reading that is not a number is ignored.
TEST(Spindle, FeedbackPercentagesAndEvents)
{
    registerMachineMetaTypes();
    Spindlex spindle;
    spindle.setMaxSpeed_SLOT(2000.0);
    spindle.setSpeed_SLOT(1000.0);
    spindle.setGearFeedbackRatio_SLOT(0, 2.0);
    QSignalSpy started(&spindle, &Spindlex::spindlePercStartAchieved_SIG);
    QSignalSpy alarm(&spindle, &Spindlex::spindlePercAlarmOccur_SIG);
    QSignalSpy perc(&spindle, &Spindlex::spindleFdbSpeedPercChanged_SIG);
    // Without a bound speed input the percentage is 100: switched on, the start counts at once.
    spindle.onCw_SLOT();
    EXPECT_EQ(started.count(), 1);
    spindle.off_SLOT(Spindlex::OffImmediate);
    EXPECT_FALSE(spindle.isPercStartAchieved());

    spindle.setIOSignal(spindle.getSpeedIOSignal()->getDescriptor(), speedPin(), false);
    spindle.onCw_SLOT();
    const IOPinDescriptor pin = speedPin();
    const auto feed = [&](float v) {
        const IOPinVal value = IOPinVal::fromFloat(v);
        spindle.ioPinValueChanged_SLOT(&pin, &value);
    };
    feed(300.0f); // 600 of 1000: 60 %
    EXPECT_EQ(perc.last(), (QVariantList{60, false}));
    EXPECT_EQ(started.count(), 1);
    feed(-460.0f); // magnitude 920: 92 %
    EXPECT_EQ(spindle.getFdbSpeed(), 920.0);
    EXPECT_EQ(started.count(), 2);
    feed(340.0f); // 68 %: below the alarm
    EXPECT_EQ(alarm.count(), 1);
    feed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(spindle.getFdbSpeed(), 680.0);
    const IOPinDescriptor other(IOPortDescriptor(ModuleDescriptor(SysModuleENC, 0), VelocityPort, InputPort), 1);
    const IOPinVal value = IOPinVal::fromFloat(1.0f);
    spindle.ioPinValueChanged_SLOT(&other, &value);
    EXPECT_EQ(spindle.getFdbSpeed(), 680.0);

    spindle.setSpeed_SLOT(0.0);
    EXPECT_EQ(spindle.getFdbSpeedPercent(), 0);
    feed(500.0f);
    EXPECT_EQ(perc.last().at(0).toInt(), 0);
}

// Every setting comes back exactly from config.xml, gear ranges and thresholds included, into a
// spindle with the defaults; invalid gear numbers in the node change nothing.
TEST(Spindle, ConfigurationRoundTripsExactly)
{
    registerMachineMetaTypes();
    Spindlex saved;
    saved.setMaxSpeed_SLOT(12345.678);
    saved.setActualGearNr_SLOT(7);
    saved.setPercAlarm_SLOT(50);
    saved.setPercStart_SLOT(60);
    saved.setGearMaxRPM_SLOT(7, 8000.5);
    saved.setGearMinRPM_SLOT(7, 250.25);
    saved.setGearRatio_SLOT(7, 0.123456789);
    saved.setGearFeedbackRatio_SLOT(7, -1.5);
    saved.setGearAcc_SLOT(7, 333.3);
    saved.setGearDecel_SLOT(7, 0.1);
    saved.setIOSignal(saved.getSpeedIOSignal()->getDescriptor(), speedPin(), true);

    Spindlex loaded;
    const QString text = machinetest::roundTrip(saved, loaded);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(machinetest::configDump(loaded), text);
    EXPECT_EQ(loaded.getActualGearNr(), 7);
    EXPECT_EQ(loaded.getPercStart(), 60);
    EXPECT_EQ(loaded.getPercAlarm(), 50);
    EXPECT_EQ(loaded.getGearMinRPM(7), 250.25);
    EXPECT_TRUE(text.contains(QStringLiteral("actualGearNr = 8")));
    EXPECT_TRUE(text.contains(QStringLiteral("decl = 0.1")));

    // Gear numbers outside 1..10 in the node leave the selected gear as it is.
    for (const char *nr : {"0", "11", "x"}) {
        ConfigList root(QStringLiteral("Engine"));
        auto *node = new ConfigList(QStringLiteral("spindle"));
        node->addChild(new ConfigList(QStringLiteral("actualGearNr"), QString::fromLatin1(nr)));
        root.addChild(node);
        loaded.setConfig(&root);
        EXPECT_EQ(loaded.getActualGearNr(), 7) << nr;
    }
}
