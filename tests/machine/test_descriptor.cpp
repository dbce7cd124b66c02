/*
 * Pins down the text form, configuration tree and comparison rules of the machine descriptors, and
 * of the I/O functions, signals and pin values that build on them. Text tests print a descriptor,
 * parse it back and compare, or pass malformed text through errorOf and compare the message. Tree
 * tests take a ConfigList from getConfig, compare its dump with a fixed layout and read it back
 * with setConfig. Equality and order are tested apart, because descriptors serve as QMap keys and
 * are also compared through base references. The helpers at the top hold no state.
 */
#include "config/configlist.h"
#include "config/descriptor.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "machine/machinetypes.h"

#include <QMap>
#include <QObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Prints as "IP;0", the prefix that many expected strings below begin with.
ModuleDescriptor ip0()
{
    return ModuleDescriptor(SysModuleIP, 0);
}

// Returns the message a parse fails with, or a marker holding the reprinted value when the text is
// accepted, so a failed comparison shows what was parsed. The signature does not depend on D,
// which lets a table hold the instances as plain function pointers. D needs a constructor from
// QString and a toString method.
template<class D>
QString errorOf(const QString &text)
{
    try {
        // Only a DescriptorError becomes text; another exception type would leave the helper and
        // reach the test framework.
        D d(text);
        return QStringLiteral("<no error: %1>").arg(d.toString());
    } catch (const DescriptorError &e) {
        return e.message();
    }
}

// Finds a direct child by name, failing the test when absent.
ConfigList *child(ConfigList *node, const char *name)
{
    // The first match among the direct children wins. Deeper nodes are reached by nesting calls,
    // so moduleType of a port is looked up in the result of looking up ModuleDescriptor.
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == QLatin1String(name))
            return node->getChild(i);
    }
    return nullptr;
}

// Flattens a tree into "name=value" lines, depth-indented, for exact comparisons.
QString dump(const ConfigList *node, int depth = 0)
{
    // Two spaces per level: a node at depth 2 is indented by four.
    QString s = QString(depth * 2, QLatin1Char(' ')) + node->getName();
    // A node with an empty value prints its name alone, so in a dump it cannot be told from a pure
    // group node.
    if (!node->getValue().isEmpty())
        s += QLatin1Char('=') + node->getValue();
    s += QLatin1Char('\n');
    // Children are written in stored order, so comparing dumps also fixes the order in which
    // getConfig adds them.
    for (int i = 0; i < node->childCount(); ++i)
        s += dump(node->getChild(i), depth + 1);
    return s;
}

} // namespace

// Literal strings come first because a round trip alone would still pass if printing and parsing
// changed together, which would break text already stored in the old form.
TEST(DescriptorText, AddressingDescriptorsPrintAndParseBack)
{
    const IOPortDescriptor anIn(ip0(), AnalogPort, InputPort);
    const IOPortDescriptor digOut(ip0(), DigitalPort, OutputPort);
    EXPECT_EQ(ModuleDescriptor(SysModuleIO, 2).toString(), QStringLiteral("IO;2"));
    EXPECT_EQ(anIn.toString(), QStringLiteral("IP;0;an;in"));
    EXPECT_EQ(IOPinDescriptor(digOut, 5).toString(), QStringLiteral("IP;0;dig;out;5"));
    EXPECT_EQ(MotionKitDescriptor(ip0(), 3).toString(), QStringLiteral("IP;0;mkit;3"));
    // A default pin prints -1 for both the module index and the pin number, and this text has to
    // parse back as well.
    EXPECT_EQ(IOPinDescriptor().toString(), QStringLiteral("IP;-1;dig;out;-1"));

    // Every word of every table survives a text round trip.
    for (int t = 0; t <= 5; ++t) {
        // The index runs from -1 for type 0 to 14 for type 5, so the round trip covers a negative,
        // one-digit and two-digit number.
        const ModuleDescriptor m(static_cast<SysModuleType>(t), t * 3 - 1);
        EXPECT_TRUE(ModuleDescriptor(m.toString()) == m) << m.toString().toStdString();
        for (int pt = 0; pt <= 4; ++pt) {
            for (int dir = 0; dir <= 1; ++dir) {
                // Adding 10 for the second direction keeps the pin numbers distinct: type 4 gives
                // pin 4 with direction 0 and pin 14 with direction 1.
                const IOPinDescriptor pin(IOPortDescriptor(m, static_cast<IOPortType>(pt), static_cast<IOPortDir>(dir)),
                                          pt + 10 * dir);
                EXPECT_TRUE(IOPinDescriptor(pin.toString()) == pin) << pin.toString().toStdString();
                // The port is printed without the pin number, so this parses the four-field form
                // on its own.
                EXPECT_TRUE(IOPortDescriptor(pin.port.toString()) == pin.port);
            }
        }
        const MotionKitDescriptor kit(m, 7);
        EXPECT_TRUE(MotionKitDescriptor(kit.toString()) == kit);
    }
    EXPECT_TRUE(IOPinDescriptor(QStringLiteral("IP;-1;dig;out;-1")) == IOPinDescriptor());
    // Pin 0 is a real pin; the unassigned state is the default with its -1 fields. A check that
    // treated 0 as unassigned would lose the first pin.
    EXPECT_FALSE(IOPinDescriptor().isAssigned());
    EXPECT_TRUE(IOPinDescriptor(digOut, 0).isAssigned());
}

// Printing never throws for these values, but it leaves an empty field where the table has no
// word. The failure only appears when the text is parsed.
TEST(DescriptorText, ValuesOutsideTablesPrintEmptyWordsThatDoNotParse)
{
    const IOPortDescriptor stepDir(ip0(), StepDirPort, InputPort);
    // The separators stay, so the text still has four fields. It therefore passes the field count
    // and fails on the port type word.
    EXPECT_EQ(stepDir.toString(), QStringLiteral("IP;0;;in"));
    EXPECT_EQ(errorOf<IOPortDescriptor>(stepDir.toString()), QStringLiteral("Unknown port type"));

    const ModuleDescriptor odd(static_cast<SysModuleType>(9), 4);
    EXPECT_EQ(odd.toString(), QStringLiteral(";4"));
    EXPECT_EQ(errorOf<ModuleDescriptor>(odd.toString()), QStringLiteral("Unknown module type"));
}

// The messages are compared literally, and the rows also fix the order of the checks. "IP;0;dig"
// fails on its field count, while "ZZ;0;kit;1" has both a bad module and a bad kit word and
// reports the module, so the module is parsed before the kit word is looked at. Words are case
// sensitive, as "ip;0" and "IP;0;dig;IN" show, and " 1" with a leading space is not accepted as a
// number.
TEST(DescriptorText, ParseErrorsCarryTheirFixedMessages)
{
    const struct
    {
        const char *text;
        // Each row names the errorOf instance for the type under test, so the same text can be
        // tried as different descriptors.
        QString (*parse)(const QString &);
        const char *message;
    } cases[] = {
            {"IP", &errorOf<ModuleDescriptor>, "Wrong module id"},
            {"IP;0;1", &errorOf<ModuleDescriptor>, "Wrong module id"},
            {"ip;0", &errorOf<ModuleDescriptor>, "Unknown module type"},
            {"IP;x", &errorOf<ModuleDescriptor>, "Wrong module index"},
            {"IP;", &errorOf<ModuleDescriptor>, "Wrong module index"},
            {"IP; 1", &errorOf<ModuleDescriptor>, "Wrong module index"},
            {"IP;0;dig", &errorOf<IOPortDescriptor>, "Wrong IO port id"},
            {"XX;0;dig;in", &errorOf<IOPortDescriptor>, "Unknown module type"},
            {"IP;0;mkit;1", &errorOf<IOPortDescriptor>, "Unknown port type"},
            {"IP;0;dig;IN", &errorOf<IOPortDescriptor>, "Unknown port dir"},
            {"IP;0;dig;in", &errorOf<IOPinDescriptor>, "Wrong IO pin id"},
            {"IP;q;dig;in;1", &errorOf<IOPinDescriptor>, "Wrong module index"},
            {"IP;0;DIG;in;1", &errorOf<IOPinDescriptor>, "Unknown port type"},
            {"IP;0;dig;in;1.5", &errorOf<IOPinDescriptor>, "Wrong IO pin nr"},
            {"IP;0;mkit", &errorOf<MotionKitDescriptor>, "Wrong mkit id"},
            {"ZZ;0;kit;1", &errorOf<MotionKitDescriptor>, "Unknown module type"},
            {"IP;0;kit;1", &errorOf<MotionKitDescriptor>, "Wrong mkit id"},
            {"IP;0;mkit;a", &errorOf<MotionKitDescriptor>, "Wrong mkit number"},
            {"pyAct", &errorOf<PythonActionDescriptor>, "Wrong pyaction id"},
            {"pyact;1", &errorOf<PythonActionDescriptor>, "Wrong pyaction id"},
            {"pyAct;z", &errorOf<PythonActionDescriptor>, "Wrong pyaction number"},
            {"MPGMC;1;2", &errorOf<MPGMotionControllerDescriptor>, "Wrong MPGMC id"},
            {"MPGMC;-", &errorOf<MPGMotionControllerDescriptor>, "Wrong MPGMC axis number"},
            {"SPINDLE;", &errorOf<SpindleDescriptor>, "Wrong spindle id"},
            {"coolant", &errorOf<CoolantDescriptor>, "Wrong coolant id"},
            {"DRIVERS", &errorOf<DriverDescriptor>, "Wrong driver id"},
            {"EXTTRAJ", &errorOf<ExternalTrajCtrlDescriptor>, "Wrong ExternalTrajCtrlDescriptor id"},
            {"THREADING", &errorOf<ThreadingManagerDescriptor>, "Wrong THREADINGMANAGER id"},
            {"MPGMC", &errorOf<MPGControllerDescriptor>, "Wrong MPGC id"},
            {"EMG", &errorOf<EmergencyControllerDescriptor>, "Wrong EMGC id"},
            {"THC", &errorOf<THCControllerDescriptor>, "Wrong THCC id"},
    };
    // The row's text is streamed into the failure output, since the line number is the same for
    // all rows.
    for (const auto &c : cases)
        EXPECT_EQ(c.parse(QString::fromLatin1(c.text)), QString::fromLatin1(c.message)) << c.text;

    EXPECT_EQ(PythonActionDescriptor(QStringLiteral("pyAct;12")).actionNr, 12);
    // A minus sign with digits is a valid axis number, whereas the lone "-" in the table is not.
    EXPECT_EQ(MPGMotionControllerDescriptor(QStringLiteral("MPGMC;-1")).axisNr, -1);
    EXPECT_EQ(EmergencyControllerDescriptor(QStringLiteral("EMGC")).toString(), QStringLiteral("EMGC"));
}

// The kinds are written as numbers rather than enumerators, so renumbering the enum makes this
// test fail. Class names are not simply the C++ names: the pin uses a lower-case first letter, the
// Python action answers "none", and the rate override adds its own name, so "FRO" gives
// RateOvCtrlDescriptor_FRO while its text stays the same fixed word.
TEST(DescriptorKinds, ClassNamesKindsAndOwnerTexts)
{
    const struct
    {
        // Held through the base class, so getKind, getClassName, toString and the comparisons are
        // reached by way of a Descriptor.
        std::shared_ptr<Descriptor> d;
        int kind;
        const char *className;
        const char *text;
    } cases[] = {
            {std::make_shared<PythonActionDescriptor>(QStringLiteral("pyAct;4")), 0, "none", "pyAct;4"},
            {std::make_shared<SpindleDescriptor>(), 3, "SpindleDescriptor", "SPINDLE"},
            {std::make_shared<CoolantDescriptor>(), 4, "CoolantDescriptor", "COOLANT"},
            {std::make_shared<DriverDescriptor>(), 5, "DriverDescriptor", "DRIVER"},
            {std::make_shared<ModuleDescriptor>(), 6, "ModuleDescriptor", "IP;-1"},
            {std::make_shared<IOPortDescriptor>(), 7, "IOPortDescriptor", "IP;-1;dig;out"},
            {std::make_shared<IOPinDescriptor>(), 8, "ioPinDescriptor", "IP;-1;dig;out;-1"},
            {std::make_shared<MotionKitDescriptor>(), 9, "MotionKitDescriptor", "IP;-1;mkit;-1"},
            {std::make_shared<ExternalTrajCtrlDescriptor>(), 10, "ExternalTrajCtrlDescriptor", "EXTTRAJDESC"},
            {std::make_shared<MPGMotionControllerDescriptor>(2), 11, "MPGMotionControllerDescriptor", "MPGMC;2"},
            {std::make_shared<ThreadingManagerDescriptor>(), 12, "ThreadingManagerDescriptor", "THREADINGMANAGER"},
            {std::make_shared<RateOverrideCtrlDescriptor>(QStringLiteral("FRO")), 13, "RateOvCtrlDescriptor_FRO",
             "RATEOVERRIDECTRL"},
            {std::make_shared<MPGControllerDescriptor>(), 14, "MPGControllerDescriptor", "MPGC"},
            {std::make_shared<EmergencyControllerDescriptor>(), 15, "EmergencyControllerDescriptor", "EMGC"},
            {std::make_shared<THCControllerDescriptor>(), 16, "THCControllerDescriptor", "THCC"},
            {std::make_shared<PSupplyManagerDescriptor>(), 17, "PSupplyManagerDescriptor", "PSUPPLYMANAGERDESC"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.d->getKind(), c.kind) << c.text;
        EXPECT_EQ(c.d->getClassName(), QString::fromLatin1(c.className)) << c.text;
        EXPECT_EQ(c.d->toString(), QString::fromLatin1(c.text));
        // Every class equals itself and differs from every other class.
        for (const auto &o : cases) {
            // The right side compares the pointers, which match only when both loops stand on the
            // same row. Value equality must therefore hold on the diagonal and nowhere else, even
            // for the default module, port and pin, whose module fields are the same.
            EXPECT_EQ(*c.d == *o.d, c.d == o.d) << c.text << " vs " << o.text;
            // Inequality is checked on its own, so a class that changes one operator without the
            // other is caught.
            EXPECT_EQ(*c.d != *o.d, c.d != o.d);
        }
    }
}

// Two descriptors are equal when their dynamic class and all their fields match, including the
// fields of the nested port and module.
TEST(DescriptorEquality, FieldsAndDynamicClassDecide)
{
    const ModuleDescriptor m(SysModuleIO, 1);
    const IOPortDescriptor port(m, DigitalPort, InputPort);
    const IOPinDescriptor pin(port, 3);
    // A module never equals a port or pin, even with the same module fields.
    EXPECT_FALSE(m == static_cast<const Descriptor &>(port));
    // The casts make the argument a plain Descriptor, so the class has to be found at run time
    // instead of by overload resolution.
    EXPECT_FALSE(m == static_cast<const Descriptor &>(pin));
    EXPECT_TRUE(m != static_cast<const Descriptor &>(port));
    // The right side is built from scratch, so equality cannot rest on shared objects. The next
    // two lines change one nested value at a time: the direction in the port, then the index in
    // the module.
    EXPECT_TRUE(pin == IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 1), DigitalPort, InputPort), 3));
    EXPECT_FALSE(pin == IOPinDescriptor(IOPortDescriptor(m, DigitalPort, OutputPort), 3));
    EXPECT_FALSE(pin == IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 2), DigitalPort, InputPort), 3));
    EXPECT_TRUE(MPGMotionControllerDescriptor(1) == MPGMotionControllerDescriptor(1));
    EXPECT_FALSE(MPGMotionControllerDescriptor(1) == MPGMotionControllerDescriptor(2));
    EXPECT_TRUE(RateOverrideCtrlDescriptor(QStringLiteral("FRO")) == RateOverrideCtrlDescriptor(QStringLiteral("FRO")));
    EXPECT_FALSE(RateOverrideCtrlDescriptor(QStringLiteral("FRO"))
                 == RateOverrideCtrlDescriptor(QStringLiteral("SRO")));
}

// The order differs between the types, so a change to one comparison must not be copied to the
// others. These rules decide the iteration order of maps keyed by descriptors.
TEST(DescriptorOrder, PinsOrderByModuleFirstPortsByTypeFirst)
{
    const IOPortDescriptor digIn0(ip0(), DigitalPort, InputPort);
    const IOPortDescriptor anIn1(ModuleDescriptor(SysModuleIP, 1), AnalogPort, InputPort);
    const IOPortDescriptor digIn1(ModuleDescriptor(SysModuleIP, 1), DigitalPort, InputPort);
    const IOPortDescriptor anIn0(ip0(), AnalogPort, InputPort);

    // Pin numbers order pins of one port.
    EXPECT_TRUE(IOPinDescriptor(digIn0, 2) < IOPinDescriptor(digIn0, 10));
    // Pin numbers compare as numbers; compared as text, "10" would come before "2".
    EXPECT_FALSE(IOPinDescriptor(digIn0, 10) < IOPinDescriptor(digIn0, 2));
    // The module decides first for pins, even when the port type orders the other way.
    EXPECT_TRUE(IOPinDescriptor(anIn0, 9) < IOPinDescriptor(digIn1, 0));
    // Ports order by type first, then direction, then module.
    EXPECT_TRUE(digIn1 < anIn0);
    // Type and direction are the same here, so the module index decides, 0 before 1.
    EXPECT_TRUE(anIn0 < anIn1);
    // Direction outranks the module: IO sorts after IP, yet the IO input comes before the IP
    // output.
    EXPECT_TRUE(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 0), DigitalPort, InputPort)
                < IOPortDescriptor(ip0(), DigitalPort, OutputPort));
    // Kits order by kit number, then module.
    EXPECT_TRUE(MotionKitDescriptor(ModuleDescriptor(SysModuleDRV, 5), 0) < MotionKitDescriptor(ip0(), 1));
    // With equal kit numbers the module decides, and IP comes before IO.
    EXPECT_TRUE(MotionKitDescriptor(ip0(), 1) < MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 0), 1));
    // The module type outranks the index, so IP 5 still comes before IO 0.
    EXPECT_TRUE(ModuleDescriptor(SysModuleIP, 5) < ModuleDescriptor(SysModuleIO, 0));

    // QMap returns values in key order, not insertion order. Module 0 comes first and there
    // digital comes before analog at pin 3, giving 3 and 2; the pin on module 1 is last although
    // its number is 0, giving 1.
    QMap<IOPinDescriptor, int> map;
    map.insert(IOPinDescriptor(digIn1, 0), 1);
    map.insert(IOPinDescriptor(anIn0, 3), 2);
    map.insert(IOPinDescriptor(digIn0, 3), 3);
    EXPECT_EQ(map.values(), (QList<int>{3, 2, 1}));
}

// Node names, value words and child order form the stored format. Changing one of them would keep
// existing configurations from being read as before.
TEST(DescriptorConfig, NodesHaveTheFixedLayoutAndRoundTrip)
{
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleENC, 2), AnalogPort, InputPort), 3);
    // getConfig hands over a newly built tree that the caller owns, hence the unique_ptr.
    std::unique_ptr<ConfigList> node(pin.getConfig());
    EXPECT_EQ(dump(node.get()), QStringLiteral("ioPinDescriptor\n"
                                               "  IOPortDescriptor\n"
                                               "    ModuleDescriptor\n"
                                               "      moduleType=ENC\n"
                                               "      moduleIndex=2\n"
                                               "    ioPortType=ANALOG\n"
                                               "    ioPortDirection=INPUT\n"
                                               "  pinNr=3\n"));
    IOPinDescriptor back;
    // Here setConfig gets the descriptor's own node; further down it gets a parent and has to find
    // the node by name. Both forms must work.
    back.setConfig(node.get());
    EXPECT_TRUE(back == pin);

    // Read from a parent that holds the node, as owners do.
    ConfigList parent(QStringLiteral("ESTOP"));
    parent.addChild(MotionKitDescriptor(ModuleDescriptor(SysModuleDRV, 1), 4).getConfig());
    MotionKitDescriptor kit;
    kit.setConfig(&parent);
    EXPECT_TRUE(kit == MotionKitDescriptor(ModuleDescriptor(SysModuleDRV, 1), 4));
    EXPECT_EQ(dump(parent.getChild(0)), QStringLiteral("MotionKitDescriptor\n"
                                                       "  ModuleDescriptor\n"
                                                       "    moduleType=DRV\n"
                                                       "    moduleIndex=1\n"
                                                       "  mkNr=4\n"));

    // Values outside the tables write no child.
    std::unique_ptr<ConfigList> odd(IOPortDescriptor(ModuleDescriptor(static_cast<SysModuleType>(8), 0),
                                                     static_cast<IOPortType>(7), static_cast<IOPortDir>(3))
                                            .getConfig());
    // The module index is a plain number without a table, so it is still written. The other three
    // values are left out entirely instead of being stored as empty children.
    EXPECT_EQ(dump(odd.get()), QStringLiteral("IOPortDescriptor\n"
                                              "  ModuleDescriptor\n"
                                              "    moduleIndex=0\n"));
    std::unique_ptr<ConfigList> stepDir(IOPortDescriptor(ip0(), StepDirPort, OutputPort).getConfig());
    // The tree has a word for this port type although the text form prints an empty field for it,
    // so such a port can be stored in a configuration but not in descriptor text.
    EXPECT_EQ(child(stepDir.get(), "ioPortType")->getValue(), QStringLiteral("STEPDIR"));
}

// Reading a damaged configuration does not throw, unlike parsing text. A field whose value cannot
// be understood keeps what the descriptor held before; the port direction is the exception, since
// it falls back to input.
TEST(DescriptorConfig, BadOrMissingChildrenLeaveFieldsUnchanged)
{
    const IOPinDescriptor start(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 1), AnalogPort, OutputPort), 6);
    std::unique_ptr<ConfigList> node(start.getConfig());
    ConfigList *port = child(node.get(), "IOPortDescriptor");
    // From here on the valid tree is damaged one leaf at a time: a word instead of a number, then
    // lower-case words where the tree uses upper case.
    child(node.get(), "pinNr")->setValue(QStringLiteral("six"));
    child(port, "ioPortType")->setValue(QStringLiteral("analog"));
    child(port, "ioPortDirection")->setValue(QStringLiteral("input"));
    child(child(port, "ModuleDescriptor"), "moduleType")->setValue(QStringLiteral("io"));
    child(child(port, "ModuleDescriptor"), "moduleIndex")->setValue(QStringLiteral(""));

    // Starts as a copy with non-default values such as pin 6 and an analog port, so a field that
    // was reset to its default would be noticed.
    IOPinDescriptor read = start;
    read.setConfig(node.get());
    EXPECT_EQ(read.pinNr, 6);
    EXPECT_EQ(read.port.portType, AnalogPort);
    EXPECT_EQ(read.port.portDirection, InputPort); // anything but OUTPUT reads as input
    EXPECT_EQ(read.port.module.moduleType, SysModuleIO);
    EXPECT_EQ(read.port.module.moduleIndex, 1);

    // A node without the descriptor's own node changes nothing.
    ConfigList unrelated(QStringLiteral("other"));
    // The stray pinNr sits directly under a foreign node. A reader that looked for the leaf name
    // without first finding the descriptor's node would set the pin to 1.
    unrelated.addChild(new ConfigList(QStringLiteral("pinNr"), QStringLiteral("1")));
    IOPinDescriptor same = start;
    same.setConfig(&unrelated);
    EXPECT_TRUE(same == start);

    MotionKitDescriptor kit(ip0(), 2);
    ConfigList kitNode(QStringLiteral("MotionKitDescriptor"));
    // This node has no ModuleDescriptor child at all, which the read must tolerate as well.
    kitNode.addChild(new ConfigList(QStringLiteral("mkNr"), QStringLiteral("2x")));
    kit.setConfig(&kitNode);
    EXPECT_EQ(kit.mkNr, 2);
}

// Functions have two sets of texts. ioFunctionName gives the name that signal text is parsed from,
// and IOFunctionIdString gives the text for display.
TEST(IOFunctions, NamesDisplayTextsAndLookups)
{
    EXPECT_EQ(ioFunctionName(0), QStringLiteral("none"));
    EXPECT_EQ(ioFunctionName(4), QStringLiteral("Limit++"));
    EXPECT_EQ(ioFunctionName(36), QStringLiteral("MPG 'x1' sel"));
    EXPECT_EQ(ioFunctionName(43), QStringLiteral("Laser Analog Out"));
    // Ids run from 0 to 43, and an id on either side of that range gives an empty name instead of
    // an error.
    EXPECT_EQ(ioFunctionName(44), QString());
    EXPECT_EQ(ioFunctionName(-1), QString());
    // The lookup can return each id only if the names are unique; two functions sharing a name
    // would make one of them unreachable from text.
    for (int id = 0; id < kIOFunctionCount; ++id)
        EXPECT_EQ(ioFunctionIdFromName(ioFunctionName(id)), id);
    // The lookup is case sensitive, and an unknown name gives iofnNone, not an error.
    EXPECT_EQ(ioFunctionIdFromName(QStringLiteral("home")), iofnNone);
    EXPECT_EQ(ioFunctionIdFromName(QString()), iofnNone);

    EXPECT_EQ(IOFunctionIdString::get(iofnNone), QStringLiteral("none"));
    EXPECT_EQ(IOFunctionIdString::get(iofnHome), QStringLiteral("Home"));
    EXPECT_EQ(IOFunctionIdString::get(iofnThcAnalog), QStringLiteral("THC Torch Voltage"));
    // Display texts must not go into signal text: this function is parsed from "Override Enable",
    // and the next one from "MPG inhibit" with a small i.
    EXPECT_EQ(IOFunctionIdString::get(iofnExtRateOverrideEnable), QStringLiteral("Potentiometer enable"));
    EXPECT_EQ(IOFunctionIdString::get(iofnMPGInhibit), QStringLiteral("MPG Inhibit"));
}

// Signal text has the form owner->function;index, with the owner part optional. Bad input is never
// reported by an exception here; the parts that cannot be read fall back to no owner, iofnNone or
// index -1.
TEST(IOSignalDescriptorText, ParsesOwnersFunctionsAndIndexes)
{
    const IOSignalDescriptor home(QStringLiteral("IP;0;mkit;3->Home;0"));
    EXPECT_EQ(home.functionId, iofnHome);
    EXPECT_EQ(home.index, 0);
    // Stops the test when the owner is empty, because the next line dereferences it.
    ASSERT_TRUE(home.owner);
    EXPECT_TRUE(*home.owner == MotionKitDescriptor(ip0(), 3));
    EXPECT_EQ(home.toString(), QStringLiteral("IP;0;mkit;3->Home;0"));

    // The parts fail separately. "Unknown;3" keeps index 3 without a function, "garbage->Home;1"
    // keeps function and index without an owner, but "Home;x" and "Home;0;1" lose both function
    // and index. RATEOVERRIDECTRL and PSUPPLYMANAGERDESC are texts that descriptors print, yet no
    // owner is rebuilt from them, so signals with these owners do not survive a text round trip
    // whole.
    const struct
    {
        const char *text;
        int function;
        int index;
        int ownerKind; // -1: no owner
    } cases[] = {
            {"E-Stop;0", iofnEStop, 0, -1},
            {"RATEOVERRIDECTRL->Override Enable;0", iofnExtRateOverrideEnable, 0, -1},
            {"PSUPPLYMANAGERDESC->PowerSupply Fault;1", iofnPSupplyFault, 1, -1},
            {"Unknown;3", iofnNone, 3, -1},
            {"Home", iofnNone, -1, -1},
            {"Home;x", iofnNone, -1, -1},
            {"Home;0;1", iofnNone, -1, -1},
            {"", iofnNone, -1, -1},
            {"a->b->Home;0", iofnNone, 0, -1}, // no single owner split: whole text is the rest
            {"SPINDLE->Spindle CW;0", iofnSpindleCw, 0, Descriptor::KindSpindle},
            {"COOLANT->Coolant Mist;0", iofnMist, 0, Descriptor::KindCoolant},
            {"DRIVER->Probe;2", iofnProbe, 2, Descriptor::KindDriver},
            {"IO;1->E-Stop;0", iofnEStop, 0, Descriptor::KindModule},
            {"IO;1;dig;in->E-Stop;0", iofnEStop, 0, Descriptor::KindIOPort},
            {"IO;1;dig;in;4->E-Stop;0", iofnEStop, 0, Descriptor::KindIOPin},
            {"EXTTRAJDESC->Traj Sync;0", iofnTrajSyncOut, 0, Descriptor::KindExternalTrajCtrl},
            {"MPGMC;2->MPG status;0", iofnMPGStatus, 0, Descriptor::KindMPGMotionController},
            {"THREADINGMANAGER->Index;0", iofnIndex, 0, Descriptor::KindThreadingManager},
            {"MPGC->MPG inhibit;0", iofnMPGInhibit, 0, Descriptor::KindMPGController},
            {"EMGC->Limits Override;0", iofnLimitsOverride, 0, Descriptor::KindEmergencyController},
            {"THCC->THC Up;0", iofnThcUp, 0, Descriptor::KindTHCController},
            {"pyAct;5->Python function;0", iofnPyFunctionRun, 0, Descriptor::KindPythonAction},
            {"garbage->Home;1", iofnHome, 1, -1},
    };
    for (const auto &c : cases) {
        const IOSignalDescriptor d{QString::fromLatin1(c.text)};
        EXPECT_EQ(d.functionId, c.function) << c.text;
        EXPECT_EQ(d.index, c.index) << c.text;
        // An empty owner is mapped to -1 before the comparison, which also avoids asking a null
        // pointer for its kind.
        EXPECT_EQ(d.owner ? d.owner->getKind() : -1, c.ownerKind) << c.text;
    }
}

TEST(IOSignalDescriptorText, UserStringAndFunctionString)
{
    auto owner = std::make_shared<const MotionKitDescriptor>(ip0(), 1);
    // Without a function the user string ignores both the owner and the index 4.
    EXPECT_EQ(IOSignalDescriptor(iofnNone, 4, owner).toUserString(), QStringLiteral("None"));
    EXPECT_EQ(IOSignalDescriptor().toUserString(), QStringLiteral("None"));
    // The stored form differs from the user form: lower-case "none", with the index kept.
    EXPECT_EQ(IOSignalDescriptor().toString(), QStringLiteral("none;-1"));
    const IOSignalDescriptor limit(iofnLimitP, owner);
    // Leaving out the index means 0 when a function and owner are given, while a default signal
    // has -1.
    EXPECT_EQ(limit.index, 0);
    EXPECT_EQ(limit.functionString(), QStringLiteral("Limit++;0"));
    EXPECT_EQ(limit.toUserString(), QStringLiteral("IP;0;mkit;1->Limit++;0"));
    EXPECT_EQ(limit.getClassName(), QStringLiteral("IOSignalDescriptor"));
}

// Equality compares what the owners hold, but the order compares which owner object it is. As a
// result, two signals can be equal and still be separate keys in a map.
TEST(IOSignalDescriptorCompare, EqualityByOwnerValueOrderByOwnerIdentity)
{
    const auto ownerA = std::make_shared<const MotionKitDescriptor>(ip0(), 3);
    const auto ownerB = std::make_shared<const MotionKitDescriptor>(ip0(), 3);
    const IOSignalDescriptor a(iofnHome, 0, ownerA);
    const IOSignalDescriptor b(iofnHome, 0, ownerB);
    EXPECT_TRUE(a == b);
    // Exactly one direction must hold. The test leaves open which, since that depends on the owner
    // objects and not on their contents.
    EXPECT_TRUE((a < b) != (b < a)); // distinct owner objects are not equivalent

    const IOSignalDescriptor copy = a;
    // Copying shares the owner object, so a copy is equivalent to its source in the order too and
    // finds the same map entry.
    EXPECT_EQ(copy.owner.get(), a.owner.get());
    EXPECT_FALSE(copy < a);
    EXPECT_FALSE(a < copy);

    const IOSignalDescriptor noOwner(iofnHome, 0, nullptr);
    EXPECT_FALSE(a == noOwner);
    EXPECT_FALSE(noOwner == a);
    EXPECT_TRUE(noOwner < a); // an empty owner orders first
    EXPECT_TRUE(noOwner == IOSignalDescriptor(QStringLiteral("Home;0")));
    EXPECT_FALSE(a == IOSignalDescriptor(iofnHome, 1, ownerA));
    // The remaining cases differ in one respect each: kit number 4 instead of 3, then an owner of
    // another class.
    EXPECT_FALSE(a == IOSignalDescriptor(iofnHome, 0, std::make_shared<const MotionKitDescriptor>(ip0(), 4)));
    EXPECT_FALSE(a == IOSignalDescriptor(iofnHome, 0, std::make_shared<const ModuleDescriptor>(ip0())));

    // The parsed text finds a live key only by walking with operator==.
    QMap<IOSignalDescriptor, int> map;
    map.insert(a, 1);
    const IOSignalDescriptor parsed(a.toString());
    EXPECT_TRUE(parsed == a);
    // QMap searches with operator<, and parsing built a new owner object, so the key is missed
    // although it is equal. Code that starts from text has to compare the keys one by one.
    EXPECT_FALSE(map.contains(parsed));
}

// A pin value is one 32-bit cell without a record of whether it holds an integer or a float; the
// reader must choose the accessor that matches the writer.
TEST(IOPinValues, CellReadsAsIntOrFloatAndTravelsQueued)
{
    EXPECT_EQ(IOPinVal().toInt(), 0);
    EXPECT_EQ(IOPinVal(1).toInt(), 1);
    EXPECT_FLOAT_EQ(IOPinVal::fromFloat(2.5f).toFloat(), 2.5f);
    // The float is stored by its bit pattern, not converted. So 1.0f holds 0x3f800000 while the
    // integer 1 holds 1, and the two compare unequal.
    EXPECT_EQ(IOPinVal::fromFloat(1.0f).raw(), 0x3f800000u);
    EXPECT_NE(IOPinVal::fromFloat(1.0f), IOPinVal(1));

    const IOPinDescVal pdv;
    EXPECT_TRUE(pdv.pin == IOPinDescriptor());
    EXPECT_EQ(pdv.value.toInt(), 0);
    const IOSigDescVal sdv;
    EXPECT_TRUE(sdv.signal == IOSignalDescriptor());
    EXPECT_EQ(sdv.value.toInt(), 0);

    // The value types cross threads by value in queued signals once registered.
    registerMachineMetaTypes();
    // Wrapping and unwrapping in a QVariant copies the value as a queued signal does, and the
    // owner must come through with it.
    QVariant v = QVariant::fromValue(IOSigDescVal(IOSignalDescriptor(QStringLiteral("EMGC->E-Stop;0")), IOPinVal(1)));
    const IOSigDescVal back = v.value<IOSigDescVal>();
    EXPECT_EQ(back.signal.toString(), QStringLiteral("EMGC->E-Stop;0"));
    EXPECT_EQ(back.value.toInt(), 1);
    // QMetaType::type gives 0 for an unregistered name. Queued connections look argument types up
    // by name, so these exact spellings have to be registered.
    EXPECT_NE(QMetaType::type("IOPinDescriptor"), 0);
    EXPECT_NE(QMetaType::type("IOSignalDescriptor"), 0);
    EXPECT_NE(QMetaType::type("IOPinVal"), 0);
}
