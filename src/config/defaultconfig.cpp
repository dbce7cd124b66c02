/*
 * Builds the default configuration tree from the top down: a helper receives a parent, attaches
 * its own section to it and fills that in. group() makes inner nodes with empty text and value()
 * makes leaves, so numbers and flags are stored as text too. Hardware ids are not spelled out
 * here: descriptor objects write their own subtrees, which keeps the names in line with what the
 * descriptors' setConfig() looks up. Besides the root's name, the result depends on the axis count
 * and on the screen folder found for the current language, so the language has to be set before
 * the tree is built.
 */
#include "config/defaultconfig.h"

#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/descriptor.h"

namespace {

// The node is attached before it is filled. The returned pointer serves to add children and must
// not be deleted separately, as the node already belongs to the tree.
ConfigList *group(ConfigList *parent, const QString &name)
{
    auto *node = new ConfigList(name, QString());
    parent->addChild(node);
    return node;
}

// The text is stored exactly as given. Decimals are written with a point whatever the user's
// locale is.
void value(ConfigList *parent, const QString &name, const QString &text)
{
    parent->addChild(new ConfigList(name, text));
}

// Built during static initialisation, in no fixed order relative to the constants of other source
// files. It therefore relies on the descriptor code needing no namespace-level strings.
const ModuleDescriptor kOwnBoard(SysModuleIP, 0);

// An IO signal with no pin assigned yet: "param", "inverted", then the pin group.
void ioSignal(ConfigList *parent, const QString &name, IOPortType type, IOPortDir dir)
{
    ConfigList *node = group(parent, name);
    value(node, QStringLiteral("param"), QStringLiteral("0"));
    value(node, QStringLiteral("inverted"), QStringLiteral("false"));
    // Pin number -1 marks the signal as unassigned, while module, port type and direction are
    // already filled in. The descriptor is a temporary: only the tree from getConfig() is kept.
    node->addChild(IOPinDescriptor(IOPortDescriptor(kOwnBoard, type, dir), -1).getConfig());
}

// Adds "axis_n" with its default settings. The index n decides the homing order, the two enable
// flags and whether the axis gets a motion kit.
void axis(ConfigList *axes, int n)
{
    ConfigList *a = group(axes, QStringLiteral("axis_") + QString::number(n));
    // Axis 2 comes first, then 0, then 1, and higher axes keep their own index. Four axes get the
    // orders 1, 2, 0, 3, so no two axes share a place.
    const int homeOrder = n == 0 ? 1 : n == 1 ? 2 : n == 2 ? 0 : n;
    value(a, QStringLiteral("homeWithAll"), QStringLiteral("true"));
    value(a, QStringLiteral("homeOrder"), QString::number(homeOrder));
    value(a, QStringLiteral("type"), QStringLiteral("linear"));
    // The two limits differ: axes 0 to 3 are enabled, but axes 0 to 5 use external points. Axes 4
    // and 5 therefore start disabled with useExtPoints already true.
    value(a, QStringLiteral("enable"), n < 4 ? QStringLiteral("true") : QStringLiteral("false"));
    value(a, QStringLiteral("useExtPoints"), n < 6 ? QStringLiteral("true") : QStringLiteral("false"));
    value(a, QStringLiteral("posLimitEnable"), QStringLiteral("false"));
    value(a, QStringLiteral("posLimitPlus"), QStringLiteral("0"));
    value(a, QStringLiteral("posLimitMinus"), QStringLiteral("0"));
    value(a, QStringLiteral("homeOffset"), QStringLiteral("0"));
    value(a, QStringLiteral("homingSpeed"), QStringLiteral("10"));
    value(a, QStringLiteral("homingDirection"), QStringLiteral("NEGATIVE"));
    // The limit matches the one for "enable": an axis enabled by default also has a kit. Axis 2
    // gets kit number 2 of the own board. From axis 4 on the "motionKits" group is absent, not
    // empty.
    if (n < 4) {
        ConfigList *kits = group(a, QStringLiteral("motionKits"));
        ConfigList *mk = group(kits, QStringLiteral("mk_0"));
        mk->addChild(MotionKitDescriptor(kOwnBoard, n).getConfig());
    }
}

void configuration(ConfigList *root)
{
    ConfigList *c = group(root, QStringLiteral("configuration"));
    value(c, QStringLiteral("defaultFro"), QStringLiteral("100"));
    value(c, QStringLiteral("defaultSro"), QStringLiteral("100"));
    value(c, QStringLiteral("defaultJogSpeed"), QStringLiteral("10"));
    value(c, QStringLiteral("defaultJogStep"), QStringLiteral("0.1"));
    value(c, QStringLiteral("defaultJogMode"), QStringLiteral("CONTINOUS"));
    value(c, QStringLiteral("maxGraphVelocity"), QStringLiteral("100"));
    value(c, QStringLiteral("zPointColorMin"), QStringLiteral("0"));
    value(c, QStringLiteral("zPointColorMax"), QStringLiteral("0"));
    value(c, QStringLiteral("defaultUnits"), QStringLiteral("mm"));
    value(c, QStringLiteral("defaultFeedrate"), QStringLiteral("1"));
    value(c, QStringLiteral("defaultSpindleSpeed"), QStringLiteral("1"));
    value(c, QStringLiteral("defaultPrecision"), QStringLiteral("1.0"));
    value(c, QStringLiteral("offOutsInEstop"), QStringLiteral("true"));
    // With language "en" this stores "default_en" if that screen folder exists and "default"
    // otherwise. The fallback is not looked up on disk, and the choice is made once, while the
    // tree is built.
    value(c, QStringLiteral("screen"), defaultScreenExists() ? defaultScreenName() : defaultName());
    value(c, QStringLiteral("forceDarkMode"), QStringLiteral("false"));
}

void device(ConfigList *root, int axesCount)
{
    // The inner call creates "device" and the outer one puts "driver" into it. Everything below
    // hangs on "driver".
    ConfigList *driver = group(group(root, QStringLiteral("device")), QStringLiteral("driver"));

    ConfigList *axesManager = group(driver, QStringLiteral("axesManager"));
    ConfigList *axes = group(axesManager, QStringLiteral("axes"));
    // A count of 6 gives "axis_0" to "axis_5". A count of zero or less leaves the "axes" group
    // present but empty.
    for (int n = 0; n < axesCount; ++n)
        axis(axes, n);
    // Belongs to the manager as a whole, so it sits beside the "axes" group and not among the
    // axes.
    value(axesManager, QStringLiteral("dereferenceEnable"), QStringLiteral("true"));

    ioSignal(driver, QStringLiteral("estopIOOSignal"), DigitalPort, InputPort);

    ConfigList *spindle = group(driver, QStringLiteral("spindle"));
    value(group(spindle, QStringLiteral("sroRegulator")), QStringLiteral("value"), QStringLiteral("100"));
    ioSignal(spindle, QStringLiteral("spindleCwIOSignal"), DigitalPort, OutputPort);
    ioSignal(spindle, QStringLiteral("spindleCcwIOSignal"), DigitalPort, OutputPort);
    // The one analog signal of the spindle; the two direction signals above are digital outputs.
    ioSignal(spindle, QStringLiteral("spindleAOIOSignal"), AnalogPort, OutputPort);
    value(spindle, QStringLiteral("maxSpeed"), QStringLiteral("18000"));

    ConfigList *coolant = group(driver, QStringLiteral("coolant"));
    ioSignal(coolant, QStringLiteral("floodIOSignal"), DigitalPort, OutputPort);
    ioSignal(coolant, QStringLiteral("mistIOSignal"), DigitalPort, OutputPort);
}

// The section's values sit three levels down, under "trajectoryManager", "trajectoryPlanner" and
// "section". Only "rotAxis" is attached directly to the planner.
void trajectoryManager(ConfigList *root)
{
    ConfigList *planner = group(group(root, QStringLiteral("trajectoryManager")), QStringLiteral("trajectoryPlanner"));
    ConfigList *section = group(planner, QStringLiteral("section"));
    value(group(section, QStringLiteral("segmentsLinker")), QStringLiteral("minPolyAngle"),
          QStringLiteral("2.1118483949"));
    value(section, QStringLiteral("rotZPoint"), QStringLiteral("5"));
    value(section, QStringLiteral("minUpRotSegAngle"), QStringLiteral("2.3561944901932"));
    value(section, QStringLiteral("froForG0"), QStringLiteral("true"));
    value(section, QStringLiteral("parsFill"), QStringLiteral("0.95"));
    value(planner, QStringLiteral("rotAxis"), QStringLiteral("false"));
}

void interpreter(ConfigList *root)
{
    ConfigList *outer = group(root, QStringLiteral("interpreter"));

    // Two nested nodes carry the same name. Offsets and tools belong to the inner one, while
    // "pathOptymalizator" and "camInterpreter" are its siblings under the outer one.
    ConfigList *inner = group(outer, QStringLiteral("interpreter"));
    value(inner, QStringLiteral("offsetBaseNr"), QStringLiteral("1"));
    ConfigList *bases = group(inner, QStringLiteral("offsetBases"));
    // Writes nine bases with six axis values each, 54 zeros in all. The six axes are fixed and do
    // not follow the axis count given to makeDefaultConfig(). Bases count from 1, axes from 0.
    for (int b = 1; b <= 9; ++b) {
        ConfigList *base = group(bases, QStringLiteral("base") + QString::number(b));
        for (int a = 0; a <= 5; ++a)
            value(base, QStringLiteral("axis") + QString::number(a), QStringLiteral("0"));
    }
    ConfigList *tools = group(inner, QStringLiteral("tools"));
    // Tools count from 1 to 255, so there is no "tool0" node, although the two tool numbers below
    // start at 0.
    for (int t = 1; t <= 255; ++t) {
        ConfigList *tool = group(tools, QStringLiteral("tool") + QString::number(t));
        value(tool, QStringLiteral("length"), QStringLiteral("0"));
        value(tool, QStringLiteral("diameter"), QStringLiteral("0"));
    }
    value(inner, QStringLiteral("spindleToolNr"), QStringLiteral("0"));
    value(inner, QStringLiteral("selectedToolNr"), QStringLiteral("0"));

    ConfigList *optimiser = group(outer, QStringLiteral("pathOptymalizator"));
    value(optimiser, QStringLiteral("maxDeviationXYZ"), QStringLiteral("0.02"));
    value(optimiser, QStringLiteral("maxDeviationABC"), QStringLiteral("0.02"));

    ConfigList *cam = group(outer, QStringLiteral("camInterpreter"));
    ConfigList *grind = group(cam, QStringLiteral("grindPathMaker"));
    const char *grindValues[][2] = {
            {"allowDecrPerRound", "0.01"},
            {"startAllow", "10.0"},
            {"afterFinishAllow", "10.0"},
            {"finishCyclesNr", "3"},
            {"afterFinishCyclesNr", "3"},
            {"linSpeed", "1"},
            {"prec", "0.02"},
            {"almostFinishCyclesNr", "3"},
            {"finishVelocity", "1"},
            {"almostFinishVelocity", "1"},
            {"afterFinishVelocity", "1"},
    };
    // Children are added in table order. A further plain setting of this group needs only a new
    // row.
    for (const auto &kv : grindValues)
        value(grind, QString::fromLatin1(kv[0]), QString::fromLatin1(kv[1]));
    ConfigList *gts = group(cam, QStringLiteral("GTSPathMaker"));
    value(gts, QStringLiteral("safeDist"), QStringLiteral("10"));
    value(gts, QStringLiteral("gtsSpeed"), QStringLiteral("1"));
    value(gts, QStringLiteral("gtsArcSpeed"), QStringLiteral("1"));
    value(gts, QStringLiteral("prec"), QStringLiteral("0.02"));
    // Attached to "camInterpreter" itself, beside the two path maker groups.
    value(cam, QStringLiteral("reverse"), QStringLiteral("false"));
}

} // namespace

// Creates a root without a parent and adds the sections in a fixed order. Every call builds a
// complete new tree, so a caller may change its copy without touching another.
ConfigList *makeDefaultConfig(const QString &name, int axesCount)
{
    auto *root = new ConfigList(name, QString());
    configuration(root);

    ConfigList *position = group(root, QStringLiteral("position"));
    value(position, QStringLiteral("nativeUnits"), QStringLiteral("mm"));
    value(position, QStringLiteral("units"), QStringLiteral("mm"));

    device(root, axesCount);
    trajectoryManager(root);
    interpreter(root);
    // Left without children: the section exists in the defaults, but no action is predefined.
    group(root, QStringLiteral("pyActions"));

    ConfigList *debugger = group(root, QStringLiteral("debugger"));
    value(debugger, QStringLiteral("debugInConsole"), QStringLiteral("false"));
    value(debugger, QStringLiteral("debugToFile"), QStringLiteral("false"));
    value(debugger, QStringLiteral("debugByTcp"), QStringLiteral("false"));

    ConfigList *buttons = group(root, QStringLiteral("actionButtons"));
    for (int i = 0; i <= 4; ++i) {
        ConfigList *b = group(buttons, QStringLiteral("actionButton_") + QString::number(i));
        value(b, QStringLiteral("enable"), QStringLiteral("false"));
        value(b, QStringLiteral("ask"), QStringLiteral("false"));
        value(b, QStringLiteral("question"), QStringLiteral("reservedForEmpty"));
        // Node names count from 0 and visible labels from 1: "actionButton_0" is labelled "Action
        // 1" and "actionButton_4" is labelled "Action 5".
        value(b, QStringLiteral("label"), QStringLiteral("Action ") + QString::number(i + 1));
    }
    return root;
}
