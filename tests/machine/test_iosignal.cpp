/*
 * Checks how an IO signal is bound to a pin, how a container passes such requests on to its
 * signals and nested containers, and how bindings are saved and read back. A recorder writes the
 * three change signals as text into one log, so the order between different signals can be
 * compared as well as their content. Requests are addressed by descriptor, and one that matches no
 * signal must leave state and log untouched. Two small container classes provide a nested tree for
 * the recursive cases.
 */
#include "config/configlist.h"
#include "machine/iosignal.h"
#include "machine/iosignalscontainer.h"
#include "machinetestutil.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using machinetest::kDigIn;
using machinetest::kIp0;

IOPinDescriptor pin(int nr)
{
    return IOPinDescriptor(kDigIn, nr);
}

// The identity that most tests here use to address the signal. A fresh but equal descriptor is
// built on each call, so matching has to work by value and not by shared object.
IOSignalDescriptor estopDesc()
{
    return IOSignalDescriptor::withOwner(iofnEStop, 0, EmergencyControllerDescriptor());
}

// Records the three change signals of any owner, in emission order.
template<class Owner>
QStringList *record(Owner *owner, QObject *context)
{
    // One log serves all three connections, which is what preserves the order between them. It is
    // freed when context is destroyed, so context has to live as long as the log is read.
    auto *log = new QStringList;
    QObject::connect(
            owner, &Owner::ioSignalChanged_SIG, context, [log](IOSignalDescriptor s, IOPinDescriptor p, bool inv) {
                *log << QStringLiteral("changed %1 %2 %3").arg(s.toString(), p.toString(), inv ? "inv" : "norm");
            });
    QObject::connect(owner, &Owner::ioSignalReset_SIG, context,
                     [log](IOSignalDescriptor s) { *log << QStringLiteral("reset %1").arg(s.toString()); });
    QObject::connect(owner, &Owner::ioSignalReleasedIoPin_SIG, context,
                     [log](IOPinDescriptor p) { *log << QStringLiteral("released %1").arg(p.toString()); });
    QObject::connect(context, &QObject::destroyed, [log] { delete log; });
    return log;
}

// A container with two signals and one nested container with one signal.
class Inner : public IOSignalsContainer
{
public:
    // initialize() is called from this constructor's body and not left to the base constructor.
    // Virtual calls reach a class's overrides only once construction has got to that class; any
    // earlier and createSignals() here would not be found.
    explicit Inner(QObject *parent) : IOSignalsContainer(parent)
    {
        m_configName = QStringLiteral("inner");
        initialize();
    }
    // The null initializer runs before the constructor body, so the pointer that createSignals()
    // stores during initialize() is kept.
    IOSignal *probe = nullptr;

protected:
    void createSignals() override
    {
        probe = new IOSignal(QStringLiteral("probe"), IOSignalDescriptor::withOwner(iofnProbe, 0, DriverDescriptor()),
                             DigitalPort, InputPort, 0, this);
    }
    void addSignals() override { addSignal(probe); }
};

// The outer level of the test tree: two signals of its own, one digital and one analog, plus an
// Inner. The public pointers let the tests compare list entries and inspect signals without
// searching by name.
class Outer : public IOSignalsContainer
{
public:
    explicit Outer(QObject *parent) : IOSignalsContainer(parent)
    {
        m_configName = QStringLiteral("outer");
        initialize();
    }
    IOSignal *estop = nullptr;
    IOSignal *voltage = nullptr;
    Inner *inner = nullptr;

protected:
    void createSignals() override
    {
        estop = new IOSignal(QStringLiteral("ESTOP"), estopDesc(), DigitalPort, InputPort, 0, this);
        voltage = new IOSignal(QStringLiteral("voltage"),
                               IOSignalDescriptor::withOwner(iofnThcAnalog, 0, THCControllerDescriptor()), AnalogPort,
                               InputPort, 1, this);
    }
    void addSignals() override
    {
        addSignal(estop);
        addSignal(voltage);
    }
    // Creating the nested container and registering it are separate steps, as with the signals.
    // The pointer made here has to exist before addSignalsContainers() hands it over.
    void createSignalsContainers() override { inner = new Inner(this); }
    void addSignalsContainers() override { addSignalsContainer(inner); }
};

} // namespace

TEST(IOSignal, BindRebindUnbindEmitInTheSpecifiedOrder)
{
    // Declared before the signal and so destroyed after it, which keeps the log valid for as long
    // as the signal can emit.
    QObject ctx;
    IOSignal sig(QStringLiteral("ESTOP"), estopDesc(), DigitalPort, InputPort, 0);
    QStringList *log = record(&sig, &ctx);
    const QString d = QStringLiteral("EMGC->E-Stop;0");

    // The steps form a sequence and each starts from the state the previous one left. Rebinding to
    // pin 4 releases pin 3 only because the earlier steps bound it, and the release must come
    // before the change. Moving or removing a step alters what the later ones should expect.
    const struct
    {
        const char *step;
        std::function<void()> action;
        QStringList expected;
    } steps[] = {
            {"bind to 3 inverted",
             [&] { sig.setIOSignal(estopDesc(), pin(3), true); },
             {"changed " + d + " IP;0;dig;in;3 inv"}},
            {"bind again to the same pin",
             [&] { sig.setIOSignal(estopDesc(), pin(3), false); },
             {"changed " + d + " IP;0;dig;in;3 norm"}},
            {"rebind to 4",
             [&] { sig.setIOSignal(estopDesc(), pin(4), false); },
             {"released IP;0;dig;in;3", "changed " + d + " IP;0;dig;in;4 norm"}},
            {"unbind", [&] { sig.resetIOSignal(estopDesc()); }, {"released IP;0;dig;in;4", "reset " + d}},
            {"unbind while unbound", [&] { sig.resetIOSignal(estopDesc()); }, {"reset " + d}},
            {"bind with another owner value",
             [&] { sig.setIOSignal(IOSignalDescriptor::withOwner(iofnEStop, 0, CoolantDescriptor()), pin(1), false); },
             {}},
            {"bind with another index",
             [&] {
                 // Function and owner match and only the index differs, 1 against 0, which is
                 // enough for the request to be ignored. The signal is unbound at this point, so a
                 // wrongly accepted request would show up as a change.
                 sig.setIOSignal(IOSignalDescriptor::withOwner(iofnEStop, 1, EmergencyControllerDescriptor()), pin(1),
                                 false);
             },
             {}},
            {"unbind with no owner", [&] { sig.resetIOSignal(IOSignalDescriptor(iofnEStop, 0, nullptr)); }, {}},
            {"bind through a parsed descriptor",
             [&] { sig.setIOSignal(IOSignalDescriptor(d), pin(7), true); },
             {"changed " + d + " IP;0;dig;in;7 inv"}},
    };
    for (const auto &s : steps) {
        // Cleared before each action so that expected lists only what that step emits, with an
        // empty list meaning complete silence.
        log->clear();
        s.action();
        EXPECT_EQ(*log, s.expected) << s.step;
    }
    EXPECT_TRUE(sig.isAssigned());
    EXPECT_TRUE(sig.isInverted());
    const IOPinDescriptor p7 = pin(7);
    EXPECT_TRUE(sig.isSetTo(&p7));
    // A null pin is a valid question and is answered with false.
    EXPECT_FALSE(sig.isSetTo(nullptr));

    // Unbinding also clears the inversion, so a later binding does not inherit it, and the pin
    // goes back to a default descriptor.
    sig.resetIOSignal(estopDesc());
    EXPECT_FALSE(sig.isAssigned());
    EXPECT_FALSE(sig.isInverted());
    EXPECT_TRUE(sig.getPin() == IOPinDescriptor());
}

TEST(IOSignal, ValueFollowsPinWithInversionForDigitalOnly)
{
    // Inversion applies to digital values only: an inverted 0 reads 1, while an inverted analog
    // 2.5 stays 2.5. An inverted 5 reads 1 because only a value of exactly 1 is turned into 0.
    const struct
    {
        IOPinVal pin;
        bool inverted;
        IOPortType type;
        IOPinVal expected;
    } cases[] = {
            {IOPinVal(0), false, DigitalPort, IOPinVal(0)},
            {IOPinVal(1), false, DigitalPort, IOPinVal(1)},
            {IOPinVal(0), true, DigitalPort, IOPinVal(1)},
            {IOPinVal(1), true, DigitalPort, IOPinVal(0)},
            {IOPinVal(5), true, DigitalPort, IOPinVal(1)}, // anything but 1 reads active
            {IOPinVal::fromFloat(2.5f), true, AnalogPort, IOPinVal::fromFloat(2.5f)},
            {IOPinVal::fromFloat(1.0f), false, AnalogPort, IOPinVal::fromFloat(1.0f)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IOSignal::signalValue(c.pin, c.inverted, c.type), c.expected)
                << c.pin.toInt() << " " << c.inverted << " " << c.type;
}

TEST(IOSignal, ConfigurationNodeLayoutAndReading)
{
    IOSignal sig(QStringLiteral("ESTOP"), estopDesc(), DigitalPort, InputPort, 0);
    sig.setIOSignal(estopDesc(), pin(3), true);
    // getConfig() builds a new tree on each call. Here the test keeps it in a unique_ptr, while
    // further down the result of another call is put into a parent node, so no tree ends up with
    // two owners.
    std::unique_ptr<ConfigList> node(sig.getConfig());
    ASSERT_EQ(node->getName(), QStringLiteral("ESTOP"));
    // An ASSERT, since the children are accessed by index right after it.
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->getChild(0)->getName(), QStringLiteral("ioPinDescriptor"));
    EXPECT_EQ(node->getChild(1)->getName(), QStringLiteral("inverted"));
    EXPECT_EQ(node->getChild(1)->getValue(), QStringLiteral("true"));
    ConfigList *port = node->getChild(0)->getChild(0);
    EXPECT_EQ(port->getName(), QStringLiteral("IOPortDescriptor"));
    EXPECT_EQ(port->findChild(QStringLiteral("ioPortDirection"))->getValue(), QStringLiteral("INPUT"));
    EXPECT_EQ(node->getChild(0)->findChild(QStringLiteral("pinNr"))->getValue(), QStringLiteral("3"));

    QObject ctx;
    IOSignal other(QStringLiteral("ESTOP"), estopDesc(), DigitalPort, InputPort, 0);
    QStringList *log = record(&other, &ctx);

    // A tree without the signal's node changes nothing and emits nothing.
    ConfigList unrelated(QStringLiteral("root"));
    // The only child carries the name of a different signal, so the lookup by name has to come
    // back empty.
    unrelated.addChild(new ConfigList(QStringLiteral("SpindleFault")));
    other.setConfig(&unrelated);
    EXPECT_TRUE(log->isEmpty());

    // The signal's node inside a parent: binding read and re-announced, no release.
    ConfigList parent(QStringLiteral("EmergencyController"));
    parent.addChild(sig.getConfig());
    other.setConfig(&parent);
    // Only a change is logged, with no release before it, because this signal held no pin until
    // now.
    EXPECT_EQ(*log, QStringList{QStringLiteral("changed EMGC->E-Stop;0 IP;0;dig;in;3 inv")});
    EXPECT_TRUE(other.getPin() == pin(3));

    // Only "inverted": the pin stays and the binding is re-announced.
    log->clear();
    // This node is itself named ESTOP, whereas before the signal's node sat inside a parent.
    // setConfig() has to accept both forms.
    ConfigList onlyInverted(QStringLiteral("ESTOP"));
    onlyInverted.addChild(new ConfigList(QStringLiteral("inverted"), QStringLiteral("True")));
    other.setConfig(&onlyInverted);
    // The signal was inverted before, so norm shows that an unrecognised text sets the flag to
    // false and does not leave the old value in place. The pin is still 3, as the node has no pin
    // entry.
    EXPECT_EQ(*log, QStringList{QStringLiteral("changed EMGC->E-Stop;0 IP;0;dig;in;3 norm")});
    EXPECT_FALSE(other.isInverted()); // exact "true" only
}

TEST(IOSignalsContainer, RecursiveBindingRelayListAndConfiguration)
{
    QObject root;
    auto *outer = new Outer(&root);
    // The recorder listens to the outer container only, so an entry for the probe proves that the
    // nested container's signal was passed up through it.
    QStringList *log = record(outer, &root);

    // Own signals come first, in the order they were added, then those of nested containers.
    const auto all = outer->getAllSignals();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], outer->estop);
    EXPECT_EQ(all[1], outer->voltage);
    EXPECT_EQ(all[2], outer->inner->probe); // the nested signal last

    // A request reaches the nested container and is relayed up.
    const IOSignalDescriptor probe = outer->inner->probe->getDescriptor();
    // The caller addresses the outer container and need not know which level holds the probe.
    outer->setIOSignal(probe, pin(9), false);
    EXPECT_EQ(*log, QStringList{QStringLiteral("changed DRIVER->Probe;0 IP;0;dig;in;9 norm")});
    const IOPinDescriptor p9 = pin(9), p8 = pin(8);
    EXPECT_TRUE(outer->isIOPinInUse(&p9));
    EXPECT_FALSE(outer->isIOPinInUse(&p8));

    log->clear();
    // This function belongs to none of the three signals, although its owner, the driver, is also
    // the probe's owner. An equal owner alone must not count as a match.
    outer->setIOSignal(IOSignalDescriptor::withOwner(iofnHome, 0, DriverDescriptor()), pin(1), false);
    EXPECT_TRUE(log->isEmpty()); // no matching signal: nothing changes, nothing is emitted

    outer->resetIOSignal(probe);
    EXPECT_EQ(*log, (QStringList{QStringLiteral("released IP;0;dig;in;9"), QStringLiteral("reset DRIVER->Probe;0")}));
    EXPECT_FALSE(outer->isIOPinInUse(&p9));

    // Configuration: own signals first, then nested containers, under one node.
    outer->setIOSignal(estopDesc(), pin(2), true);
    outer->setIOSignal(probe, pin(5), false);
    std::unique_ptr<ConfigList> node(outer->getConfig());
    ASSERT_EQ(node->childCount(), 3);
    EXPECT_EQ(node->getChild(0)->getName(), QStringLiteral("ESTOP"));
    EXPECT_EQ(node->getChild(1)->getName(), QStringLiteral("voltage"));
    EXPECT_EQ(node->getChild(2)->getName(), QStringLiteral("inner"));
    EXPECT_EQ(node->getChild(2)->getChild(0)->getName(), QStringLiteral("probe"));

    // A second, unbound tree of the same shape receives the saved configuration. It is found one
    // level down, under a node called driver, and each signal gets its pin back by name, including
    // the one in the nested container.
    auto *copy = new Outer(&root);
    ConfigList top(QStringLiteral("driver"));
    top.addChild(outer->getConfig());
    copy->setConfig(&top);
    EXPECT_TRUE(copy->estop->getPin() == pin(2));
    EXPECT_TRUE(copy->estop->isInverted());
    EXPECT_TRUE(copy->inner->probe->getPin() == pin(5));
    // A signal saved without a binding must still be unbound after reading.
    EXPECT_FALSE(copy->voltage->isAssigned());
}

TEST(IOSignal, SavedBindingHasTheProfileLayoutAndSurvivesTheFile)
{
    IOSignal sig(QStringLiteral("ESTOP"), estopDesc(), DigitalPort, InputPort, 0);
    sig.setIOSignal(estopDesc(), pin(3), true);

    // Writes a tree as indented text so that the whole layout can be compared at once. It is a
    // std::function because a lambda held in auto can't call itself by name; capturing by
    // reference lets it refer to dump.
    std::function<QString(const ConfigList *, int)> dump = [&](const ConfigList *n, int depth) {
        // Two spaces per level, so moduleType at depth 4 is indented by 8. The value is added only
        // where there is one, which is why group nodes show just their name.
        QString s = QString(depth * 2, QLatin1Char(' ')) + n->getName();
        if (!n->getValue().isEmpty())
            s += QStringLiteral(" = ") + n->getValue();
        s += QLatin1Char('\n');
        for (int i = 0; i < n->childCount(); ++i)
            s += dump(n->getChild(i), depth + 1);
        return s;
    };
    std::unique_ptr<ConfigList> node(sig.getConfig());
    // Pins down names, nesting, order and spelling of the saved form. Altering any of them changes
    // the layout of saved bindings, even if writing and reading still agree with each other.
    EXPECT_EQ(dump(node.get(), 0), QStringLiteral("ESTOP\n"
                                                  "  ioPinDescriptor\n"
                                                  "    IOPortDescriptor\n"
                                                  "      ModuleDescriptor\n"
                                                  "        moduleType = IP\n"
                                                  "        moduleIndex = 0\n"
                                                  "      ioPortType = DIGITAL\n"
                                                  "      ioPortDirection = INPUT\n"
                                                  "    pinNr = 3\n"
                                                  "  inverted = true\n"));

    // The directory and the file in it are removed when this goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConfigList root(QStringLiteral("Engine"));
    root.addChild(sig.getConfig());
    ASSERT_TRUE(root.write(dir.filePath(QStringLiteral("config.xml"))));
    // Created with the same root name as the tree that was written.
    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(dir.filePath(QStringLiteral("config.xml"))));
    // A new signal with no binding, so the pin and the inversion checked below can only have come
    // from the file.
    IOSignal back(QStringLiteral("ESTOP"), estopDesc(), DigitalPort, InputPort, 0);
    back.setConfig(&loaded);
    EXPECT_TRUE(back.getPin() == pin(3));
    EXPECT_TRUE(back.isInverted());
}
