// The handwheel controller: which axis and step its selector inputs choose, the start and stop
// requests it derives from them, and its configuration node.
#include "machine/machinetypes.h"
#include "machine/mpgcontroller.h"
#include "machine/mpgmotioncontroller.h"
#include "machinetestutil.h"

#include <QMap>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

IOPinDescriptor selectorPin(int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleMPG, 0), DigitalPort, InputPort), nr);
}

// The device model as the controller sees it: connected or not, and the pins' values.
class FakeHost : public MPGControllerHost
{
public:
    bool isConnected() const override { return connected; }
    IOPinVal getMpgPinValue(const IOPinDescriptor &pin) const override { return values.value(pin.pinNr, IOPinVal(0)); }
    bool connected = true;
    QMap<int, IOPinVal> values;
};

// A controller whose six axis inputs sit on pins 0..5, its step inputs on pins 6..8 and its
// inhibit input on pin 9, recording the requests as text.
struct Wheel
{
    FakeHost host;
    MPGController mpg{&host};
    QStringList events;

    explicit Wheel(bool enabled = true, QList<int> invertedPins = {})
    {
        registerMachineMetaTypes();
        QObject::connect(&mpg, &MPGController::startMPGOnAxis_SIG,
                         [this](int axis, double inc) { events << QStringLiteral("start %1 %2").arg(axis).arg(inc); });
        QObject::connect(&mpg, &MPGController::stopMPGOnAxis_SIG,
                         [this](int axis) { events << QStringLiteral("stop %1").arg(axis); });
        const QList<IOSignal *> signalList = mpg.getIOSignals();
        for (int i = 0; i < signalList.size(); ++i) {
            host.values.insert(i, IOPinVal(invertedPins.contains(i) ? 1 : 0));
            mpg.setIOSignal(signalList.at(i)->getDescriptor(), selectorPin(i), invertedPins.contains(i));
        }
        mpg.setEnable_SLOT(enabled);
        events.clear();
    }
    void set(int pin, int value)
    {
        host.values.insert(pin, IOPinVal(value));
        const IOPinDescriptor p = selectorPin(pin);
        const IOPinVal v(value);
        mpg.ioPinValueChanged_SLOT(&p, &v);
    }
};

} // namespace

// Start and stop sequences as the selectors change.
TEST(MPGController, SelectorSequences)
{
    Wheel w;
    QSignalSpy axis(&w.mpg, &MPGController::selectedAxisChanged_SIG);
    w.set(7, 1); // step 'x10'
    w.set(1, 1); // axis Y
    EXPECT_EQ(axis.last().at(0).toInt(), 1);
    EXPECT_EQ(w.events, QStringList{"start 1 0.01"});

    w.events.clear();
    w.set(7, 0); // 'x10' off: no step selected
    w.set(8, 1); // 'x100'
    EXPECT_EQ(w.events, (QStringList{"stop 1", "start 1 0.1"}));

    w.events.clear();
    w.set(9, 1); // inhibit
    EXPECT_EQ(w.events, QStringList{"stop 1"});
    w.set(9, 0); // released, selection unchanged
    EXPECT_EQ(w.events, (QStringList{"stop 1", "start 1 0.1"}));

    w.events.clear();
    w.set(3, 1); // A as well: two axes count as none
    EXPECT_EQ(axis.last().at(0).toInt(), -1);
    EXPECT_EQ(w.events, QStringList{"stop 1"});
    w.set(1, 0); // A alone
    EXPECT_EQ(w.events, (QStringList{"stop 1", "start 3 0.1"}));

    // Pins of other functions, and changes while no controller is connected, do nothing.
    w.events.clear();
    w.set(20, 1);
    w.host.connected = false;
    w.set(3, 0);
    EXPECT_TRUE(w.events.isEmpty());
    EXPECT_EQ(w.mpg.getSelectedAxis(), 3);
}

// Inverted selectors are active on 0, as the inhibit input is: the same sequence as above.
TEST(MPGController, InvertedSelectorsAreActiveOnZero)
{
    Wheel w(true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    w.set(6, 0); // 'x1'
    w.set(2, 0); // Z
    EXPECT_EQ(w.events, QStringList{"start 2 0.001"});
    w.set(9, 0); // inhibit active on 0
    EXPECT_EQ(w.events, (QStringList{"start 2 0.001", "stop 2"}));
}

// A disabled controller requests nothing; enabling takes effect with the next selector change.
TEST(MPGController, DisabledControllerStartsNothing)
{
    Wheel w(false);
    w.set(6, 1);
    w.set(0, 1);
    EXPECT_TRUE(w.events.isEmpty());
    EXPECT_EQ(w.mpg.getSelectedAxis(), 0);
    w.mpg.setEnable_SLOT(true);
    EXPECT_TRUE(w.events.isEmpty());
    w.set(6, 1);
    EXPECT_EQ(w.events, QStringList{"start 0 0.001"});
}

// A newly bound selector takes effect at once with the pin's present value.
TEST(MPGController, NewBindingTakesThePinValueAtOnce)
{
    FakeHost host;
    MPGController mpg(&host);
    mpg.setEnable_SLOT(true);
    QSignalSpy start(&mpg, &MPGController::startMPGOnAxis_SIG);
    host.values.insert(4, IOPinVal(1));
    host.values.insert(5, IOPinVal(1));
    const QList<IOSignal *> s = mpg.getIOSignals();
    mpg.setIOSignal(s.at(6)->getDescriptor(), selectorPin(4), false);
    mpg.setIOSignal(s.at(4)->getDescriptor(), selectorPin(5), false); // axis B
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start.at(0), (QVariantList{4, 0.001}));
    EXPECT_TRUE(mpg.isIOPinInUse(selectorPin(5)));
    EXPECT_FALSE(mpg.isIOPinInUse(selectorPin(6)));
}

// The end of a connection forgets the selectors, the inhibit and the handwheel axis: on the
// next controller, whose inputs read 0 and so never announce a change, a toggle of the inhibit
// starts nothing, and a fresh selection works as on the first.
TEST(MPGController, ConnectionEndForgetsTheSelection)
{
    Wheel w;
    w.set(6, 1); // 'x1'
    w.set(3, 1); // axis A
    w.set(9, 1); // inhibit
    ASSERT_EQ(w.events, (QStringList{"start 3 0.001", "stop 3"}));
    QSignalSpy axis(&w.mpg, &MPGController::selectedAxisChanged_SIG);
    QSignalSpy increment(&w.mpg, &MPGController::selectedIncrementChanged_SIG);

    w.events.clear();
    w.host.connected = false;
    w.mpg.connectionEnded();
    EXPECT_TRUE(w.events.isEmpty()); // the link ends a running handwheel itself
    EXPECT_EQ(w.mpg.getSelectedAxis(), -1);
    EXPECT_EQ(w.mpg.getSelectedIncrement(), -1);
    ASSERT_EQ(axis.size(), 1);
    EXPECT_EQ(axis.first().first().toInt(), -1);
    ASSERT_EQ(increment.size(), 1);
    EXPECT_EQ(increment.first().first().toInt(), -1);

    // The next controller: every input 0; the inhibit input toggles.
    w.host.connected = true;
    for (int pin = 0; pin < 10; ++pin)
        w.host.values.insert(pin, IOPinVal(0));
    w.set(9, 1);
    w.set(9, 0);
    EXPECT_TRUE(w.events.isEmpty());
    EXPECT_EQ(w.mpg.getSelectedAxis(), -1);

    w.set(0, 1);
    w.set(7, 1);
    EXPECT_EQ(w.events, QStringList{"start 0 0.01"});

    // Nothing selected: the end of the connection announces nothing.
    Wheel idle;
    QSignalSpy idleAxis(&idle.mpg, &MPGController::selectedAxisChanged_SIG);
    idle.mpg.connectionEnded();
    EXPECT_TRUE(idleAxis.isEmpty());
}

// Inputs active on 0 stand as a fresh controller's 0 reads them: an inhibit active on 0 holds
// the handwheel back on the next controller until its input says otherwise, and an axis input
// active on 0 stays selected.
TEST(MPGController, ConnectionEndTakesInvertedInputsAsActive)
{
    Wheel w(true, {2, 9}); // axis Z select and the inhibit active on 0
    w.set(2, 1);           // Z not selected
    w.set(9, 1);           // not inhibited
    w.set(1, 1);           // axis Y
    w.set(6, 1);           // 'x1'
    ASSERT_EQ(w.events, QStringList{"start 1 0.001"});

    w.events.clear();
    w.host.connected = false;
    w.mpg.connectionEnded();
    EXPECT_EQ(w.mpg.getSelectedAxis(), 2);
    EXPECT_EQ(w.mpg.getSelectedIncrement(), -1);
    EXPECT_TRUE(w.events.isEmpty());

    w.host.connected = true;
    w.set(6, 1); // a step on the next controller: still inhibited
    EXPECT_TRUE(w.events.isEmpty());
    w.set(9, 1); // the inhibit released
    EXPECT_EQ(w.events, QStringList{"start 2 0.001"});
}

// The node round-trips exactly; the older key "Increment0" is read when "Increment" is absent;
// steps below the minimum become the minimum.
TEST(MPGController, ConfigurationNode)
{
    Wheel saved;
    saved.mpg.setIncrementValue_SLOT(0.0123456789);
    MPGController loaded(nullptr);
    const QString text = machinetest::roundTrip(saved.mpg, loaded);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(machinetest::configDump(loaded), text);
    EXPECT_TRUE(loaded.isEnabled());
    EXPECT_EQ(loaded.getIncrementValue(), 0.0123456789);

    struct Case
    {
        const char *name;
        QList<QPair<QString, QString>> children;
        double increment;
    };
    const Case cases[] = {
            {"older key", {{"Increment0", "0.005"}}, 0.005},
            {"new key first", {{"Increment", "0.02"}, {"Increment0", "0.005"}}, 0.02},
            {"too small", {{"Increment", "1e-9"}}, MPGController::MinIncrementValue},
            {"not a number", {{"Increment", "abc"}}, 0.001},
            {"none", {}, 0.001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MPGController mpg(nullptr);
        QSignalSpy increment(&mpg, &MPGController::incrementValueChanged_SIG);
        ConfigList root(QStringLiteral("Engine"));
        auto *node = new ConfigList(QStringLiteral("MPGController"));
        for (const auto &child : c.children)
            node->addChild(new ConfigList(child.first, child.second));
        root.addChild(node);
        mpg.setConfig(&root);
        EXPECT_EQ(mpg.getIncrementValue(), c.increment);
        EXPECT_EQ(increment.count(), c.increment != 0.001 ? 1 : 0);
    }
}

// The axis' handwheel node holds the encoder and status bindings; a tree without it leaves them.
TEST(MPGMotionController, NodeRoundTripAndMissingNode)
{
    registerMachineMetaTypes();
    MPGMotionController saved(2);
    const QList<IOSignal *> s = saved.getIOSignals();
    ASSERT_EQ(s.size(), 2);
    const IOPinDescriptor enc(IOPortDescriptor(ModuleDescriptor(SysModuleENC, 1), PositionPort, InputPort), 2);
    saved.setIOSignal(s.at(0)->getDescriptor(), enc, false);
    MPGMotionController loaded(2);
    const QString text = machinetest::roundTrip(saved, loaded);
    EXPECT_EQ(machinetest::configDump(loaded), text);
    EXPECT_TRUE(loaded.getIOSignals().at(0)->getPin() == enc);

    ConfigList root(QStringLiteral("axis_2"));
    loaded.setConfig(&root);
    EXPECT_TRUE(loaded.getIOSignals().at(0)->getPin() == enc);
}
