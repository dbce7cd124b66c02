// The feed and spindle override controls on pin values, the override regulator's publication,
// the power-supply manager's bindings, and the probing manager's bookkeeping.
#include "machine/driverdelegat.h"
#include "machine/machinetypes.h"
#include "machine/probingmanager.h"
#include "machine/psupplymanager.h"
#include "machine/rateoverridectrl.h"
#include "machine/valueregulator.h"
#include "machinetestutil.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Pin values as the driver facade reports them.
class FakePins : public DriverDelegat
{
public:
    float getIOPinValue(const IOPinDescriptor &pin) const override { return values.value(pin, 0.0f); }
    void set(const IOPinDescriptor &pin, float v)
    {
        values.insert(pin, v);
        const IOPinVal value = IOPinVal::fromFloat(v);
        Q_EMIT ioPinValueChanged_SIG(&pin, &value);
    }
    QMap<IOPinDescriptor, float> values;
};

IOPinDescriptor pin(SysModuleType module, IOPortType type, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(module, 0), type, InputPort), nr);
}

// The feed control as the driver core installs it.
struct Fro
{
    FakePins pins;
    QObject owner;
    RateOverrideCtrl ctrl{&pins, QStringLiteral("FRO"), 0, &owner};
    QStringList events;
    Fro()
    {
        registerMachineMetaTypes();
        ctrl.setHysteresis(0.02);
        for (const auto &bp : {qMakePair(0.0, 0.0), qMakePair(0.1, 0.0), qMakePair(3.1, 100.0), qMakePair(3.5, 100.0),
                               qMakePair(10.0, 300.0), qMakePair(11.0, 300.0)})
            ctrl.addBreakpoint(bp.first, bp.second);
        QObject::connect(&ctrl, &RateOverrideCtrl::rateOvValueChanged_SIG,
                         [this](double v) { events << QStringLiteral("value %1").arg(v); });
        QObject::connect(&ctrl, &RateOverrideCtrl::rateEnabledChanged_SIG,
                         [this](bool e) { events << QStringLiteral("enabled %1").arg(e); });
    }
    IOSignal *reg() const { return ctrl.getAllSignals().at(1); }
    IOSignal *enable() const { return ctrl.getAllSignals().at(0); }
};

} // namespace

// The regulator input drives the value through the characteristic; the enable input gates the
// emission; binding changes re-evaluate and re-send both.
TEST(RateOverrideCtrl, PinsDriveEnableAndValue)
{
    Fro f;
    const IOPinDescriptor regPin = pin(SysModuleIO, AnalogPort, 0);
    const IOPinDescriptor enPin = pin(SysModuleIO, DigitalPort, 3);
    f.pins.values.insert(regPin, 1.6f);
    f.ctrl.setIOSignal(f.reg()->getDescriptor(), regPin, false);
    // Enabled by the mapping (no enable input): the enabled update, then the re-send.
    EXPECT_EQ(f.events, (QStringList{"enabled 1", "value 0", "value 50", "enabled 1", "value 50"}));

    f.events.clear();
    f.pins.set(regPin, 6.75f);
    f.pins.set(regPin, 6.76f); // within the hysteresis
    EXPECT_EQ(f.events, QStringList{"value 200"});

    // An inverted enable input: enabled while the pin reads 0.
    f.events.clear();
    f.pins.values.insert(enPin, 1.0f);
    f.ctrl.setIOSignal(f.enable()->getDescriptor(), enPin, true);
    EXPECT_FALSE(f.ctrl.isRateEnabled());
    f.events.clear();
    f.pins.set(regPin, 1.6f); // followed while disabled, not sent
    EXPECT_TRUE(f.events.isEmpty());
    f.pins.set(enPin, 0.0f);
    EXPECT_EQ(f.events, (QStringList{"enabled 1", "value 50"}));

    // Unmapping the regulator of an enabled control: disabled twice, no value.
    f.events.clear();
    f.ctrl.resetIOSignal(f.reg()->getDescriptor());
    EXPECT_EQ(f.events, (QStringList{"enabled 0", "enabled 0"}));
    // A reading that is not a number keeps the last taken input.
    f.ctrl.setIOSignal(f.reg()->getDescriptor(), regPin, false);
    f.events.clear();
    f.pins.set(regPin, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(f.events.isEmpty());
    EXPECT_EQ(f.ctrl.getValue(), 50.0);
}

// A regulator pin on a handwheel module reads half the voltage: it is doubled.
TEST(RateOverrideCtrl, HandwheelModuleInputIsDoubled)
{
    Fro f;
    const IOPinDescriptor mpgPin = pin(SysModuleMPG, AnalogPort, 0);
    f.pins.values.insert(mpgPin, 2.5f);
    f.ctrl.setIOSignal(f.reg()->getDescriptor(), mpgPin, false);
    EXPECT_NEAR(f.ctrl.getValue(), 100.0 * (5.0 - 3.5) / 6.5 * 2.0 + 100.0, 1e-4);
}

// The override curves at their breakpoints and between them, extrapolated flat at both ends.
TEST(RateOverrideCtrl, CurvesAtAndBetweenBreakpoints)
{
    Fro f;
    struct Case
    {
        double volts;
        double value;
    };
    const Case cases[] = {{0.0, 0.0},    {0.1, 0.0},    {0.05, 0.0}, {3.1, 100.0},  {3.5, 100.0}, {10.0, 300.0},
                          {11.0, 300.0}, {15.0, 300.0}, {-1.0, 0.0}, {6.75, 200.0}, {0.0, 0.0}};
    for (const Case &c : cases)
        EXPECT_NEAR(f.ctrl.evaluate(c.volts), c.value, 1e-9) << c.volts;
    RateOverrideCtrl empty(nullptr, QStringLiteral("X"), 0, nullptr);
    EXPECT_EQ(empty.evaluate(5.0), 0.0);
    empty.addBreakpoint(1.0, 42.0);
    EXPECT_EQ(empty.evaluate(5.0), 42.0);
    empty.addBreakpoint(1.0, 7.0); // the same key replaces
    EXPECT_EQ(empty.evaluate(5.0), 7.0);
}

// A burst is published as its first value at once and its last on the next tick; a quiet tick
// ends the period; the node round-trips through config.xml.
TEST(ValueRegulator, CoalescesBurstsAndRoundTrips)
{
    ValueRegulator fro(QStringLiteral("froRegulator"), 300);
    QSignalSpy published(&fro, &ValueRegulator::valueChanged_SIG);
    // A fresh regulator publishes its 0 on the first tick.
    ASSERT_TRUE(published.wait(30000));
    EXPECT_EQ(published.takeFirst().at(0).toInt(), 0);
    // A quiet tick ends the period: given here rather than waited for, since a loaded machine
    // may deliver the timer's tick late.
    fro.updateRealValue_SLOT();
    published.clear();
    fro.setValue(110);
    fro.setValue(120);
    fro.setValue(130);
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(published.at(0).at(0).toInt(), 110);
    ASSERT_TRUE(published.wait(30000));
    EXPECT_EQ(published.at(1).at(0).toInt(), 130);
    QTest::qWait(250);
    EXPECT_EQ(published.count(), 2);

    ValueRegulator loaded(QStringLiteral("froRegulator"), 300);
    EXPECT_FALSE(machinetest::roundTrip(fro, loaded).isEmpty());
    EXPECT_EQ(loaded.getValue(), 130);
    ValueRegulator sro(QStringLiteral("sroRegulator"), 200);
    sro.setValue(50);
    const QList<QPair<const char *, int>> cases{{"abc", 50}, {"250", 200}, {"-4", 0}};
    for (const auto &c : cases) {
        ConfigList root(QStringLiteral("Engine"));
        auto *node = new ConfigList(QStringLiteral("sroRegulator"));
        node->addChild(new ConfigList(QStringLiteral("value"), QString::fromLatin1(c.first)));
        root.addChild(node);
        sro.setConfig(&root);
        EXPECT_EQ(sro.getValue(), c.second) << c.first;
    }
}

// The power supply's two bindings: each request reaches only its own signal; the node
// round-trips; a tree without the node leaves both unmapped.
TEST(PSupplyManager, BindingsAndNode)
{
    registerMachineMetaTypes();
    PSupplyManager ps;
    const QList<IOSignal *> s = ps.getIOSignals();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s.at(0)->getConfigName(), "PSupplyFault");
    EXPECT_EQ(s.at(1)->getConfigName(), "HVEnable");
    const IOPinDescriptor in = pin(SysModuleIP, DigitalPort, 1);
    const IOPinDescriptor out(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 2);
    EXPECT_FALSE(ps.isIOPinUsed(in));
    QSignalSpy changed(&ps, &PSupplyManager::ioSignalChanged_SIG);
    ps.setIOSignal(s.at(1)->getDescriptor(), out, false);
    EXPECT_FALSE(s.at(0)->isAssigned());
    EXPECT_TRUE(ps.isIOPinUsed(out));
    ps.setIOSignal(s.at(0)->getDescriptor(), in, true);
    EXPECT_TRUE(s.at(1)->getPin() == out);
    EXPECT_EQ(changed.count(), 2);

    PSupplyManager loaded;
    const QString text = machinetest::roundTrip(ps, loaded);
    EXPECT_EQ(machinetest::configDump(loaded), text);
    EXPECT_TRUE(loaded.getIOSignals().at(0)->isInverted());

    PSupplyManager untouched;
    ConfigList root(QStringLiteral("Engine"));
    untouched.setConfig(&root);
    EXPECT_FALSE(untouched.getIOSignals().at(0)->isAssigned());
    EXPECT_FALSE(untouched.getIOSignals().at(1)->isAssigned());
    ps.resetIOSignal(s.at(1)->getDescriptor());
    EXPECT_FALSE(ps.isIOPinUsed(out));
    EXPECT_TRUE(ps.isIOPinUsed(in));
}

// Probing bookkeeping: no start without a velocity, the announced velocity only on a change
// beyond 1e-6, and the positions and result of the last probing kept until the next.
TEST(ProbingManager, FailsAtOnceWithoutVelocityAndKeepsTheLastOutcome)
{
    registerMachineMetaTypes();
    ProbingManager probing;
    QSignalSpy started(&probing, &ProbingManager::startProbing_SIG);
    QSignalSpy finished(&probing, &ProbingManager::probingFinished_SIG);
    QSignalSpy velocity(&probing, &ProbingManager::probingVelocityChanged_SIG);
    probing.finishProbing({1, 2, 3, 4, 5, 6}, true);
    probing.executeProbing({9, 9});
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(probing.getResult());
    EXPECT_EQ(probing.getPositions(), (QVector<double>{1, 2, 3, 4, 5, 6}));

    for (double v : {100.0, 100.0000005, std::numeric_limits<double>::quiet_NaN(), -5.0})
        probing.setProbingVelocity(v);
    EXPECT_EQ(velocity.count(), 2);
    probing.executeProbing({9, 9}); // a negative velocity is no velocity
    EXPECT_EQ(started.count(), 0);
    probing.setProbingVelocity(25.0);
    probing.executeProbing({9, 8, 7});
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).value<QVector<double>>(), (QVector<double>{9, 8, 7}));
    EXPECT_EQ(started.at(0).at(1).toDouble(), 25.0);
}
