/*
 * Builds the default configuration tree for several axis counts and checks its shape and values
 * against literals. The tests reach nodes by paths of child names: one helper walks the path, the
 * other two turn what it finds into a value or a list of names, so mismatches show up as readable
 * text. Each tree belongs to a unique_ptr in its test, and the nodes looked up in it are borrowed
 * and valid only while that pointer lives. The value of the screen entry also depends on the
 * language and on folders in the data root, so those are set up before the tree is built. The last
 * test hands a tree to a Configuration and reads typed values back.
 */
#include "config/configlist.h"
#include "config/configuration.h"
#include "config/datapaths.h"
#include "config/defaultconfig.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

#include "support/testutil.h"

namespace {

// Follows a path of child names; null when any step is missing.
const ConfigList *at(const ConfigList *node, const QStringList &path)
{
    // An empty path returns the node itself.
    for (const QString &name : path) {
        // Catches a null start node as well as a step that failed in the round before. A failure
        // in the last step leaves the loop with a null node, which the final return passes on.
        if (!node)
            return nullptr;
        const ConfigList *next = nullptr;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->getChild(i)->getName() == name) {
                // The first child of that name wins; later ones with the same name are not looked
                // at.
                next = node->getChild(i);
                break;
            }
        node = next;
    }
    return node;
}

QString valueAt(const ConfigList *node, const QStringList &path)
{
    const ConfigList *n = at(node, path);
    // The marker keeps an absent node apart from one that is present with an empty value.
    return n ? n->getValue() : QStringLiteral("<missing>");
}

QStringList childNames(const ConfigList *node)
{
    QStringList names;
    // Testing node in the loop condition makes a null node give an empty list, so a wrong path
    // fails the comparison with the expected names instead of crashing.
    for (int i = 0; node && i < node->childCount(); ++i)
        names << node->getChild(i)->getName();
    return names;
}

// Path from the root to the group that holds one child per axis.
const QStringList kAxes{QStringLiteral("device"), QStringLiteral("driver"), QStringLiteral("axesManager"),
                        QStringLiteral("axes")};

} // namespace

TEST(DefaultConfig, TopLevelOrderAndConfigurationValues)
{
    // Must stand before the tree is built, since the screen value checked below depends on which
    // screen folders the data root holds.
    testutil::TempDataRoot root;
    std::unique_ptr<ConfigList> tree(makeDefaultConfig(QStringLiteral("defaultValues"), 6));
    EXPECT_EQ(tree->getName(), QStringLiteral("defaultValues"));
    // Comparing whole lists checks order and completeness at once: a swapped, extra or lost group
    // fails.
    EXPECT_EQ(childNames(tree.get()), (QStringList{"configuration", "position", "device", "trajectoryManager",
                                                   "interpreter", "pyActions", "debugger", "actionButtons"}));
    EXPECT_EQ(childNames(at(tree.get(), {"configuration"})),
              (QStringList{"defaultFro", "defaultSro", "defaultJogSpeed", "defaultJogStep", "defaultJogMode",
                           "maxGraphVelocity", "zPointColorMin", "zPointColorMax", "defaultUnits", "defaultFeedrate",
                           "defaultSpindleSpeed", "defaultPrecision", "offOutsInEstop", "screen", "forceDarkMode"}));
    EXPECT_EQ(valueAt(tree.get(), {"configuration", "defaultJogMode"}), QStringLiteral("CONTINOUS"));
    EXPECT_EQ(valueAt(tree.get(), {"configuration", "screen"}), QStringLiteral("default"));
    EXPECT_EQ(childNames(at(tree.get(), {"device", "driver"})),
              (QStringList{"axesManager", "estopIOOSignal", "spindle", "coolant"}));
    EXPECT_EQ(valueAt(tree.get(), {"device", "driver", "spindle", "sroRegulator", "value"}), QStringLiteral("100"));
    EXPECT_EQ(valueAt(tree.get(), {"device", "driver", "spindle", "maxSpeed"}), QStringLiteral("18000"));
    // Values are compared as text, so the number has to be stored with exactly these digits.
    EXPECT_EQ(valueAt(tree.get(),
                      {"trajectoryManager", "trajectoryPlanner", "section", "segmentsLinker", "minPolyAngle"}),
              QStringLiteral("2.1118483949"));
    EXPECT_EQ(valueAt(tree.get(), {"interpreter", "camInterpreter", "reverse"}), QStringLiteral("false"));
    EXPECT_EQ(at(tree.get(), {"interpreter", "camInterpreter", "grindPathMaker"})->childCount(), 11);
    EXPECT_EQ(valueAt(tree.get(), {"debugger", "debugByTcp"}), QStringLiteral("false"));
    EXPECT_EQ(at(tree.get(), {"pyActions"})->childCount(), 0);
    // Buttons are numbered from 0 in their names but from 1 in their labels, so actionButton_4
    // reads "Action 5".
    EXPECT_EQ(valueAt(tree.get(), {"actionButtons", "actionButton_4", "label"}), QStringLiteral("Action 5"));
    EXPECT_EQ(valueAt(tree.get(), {"actionButtons", "actionButton_0", "question"}), QStringLiteral("reservedForEmpty"));
}

TEST(DefaultConfig, InterpreterTablesAreComplete)
{
    std::unique_ptr<ConfigList> tree(makeDefaultConfig(QStringLiteral("defaultValues"), 6));
    const ConfigList *inner = at(tree.get(), {"interpreter", "interpreter"});
    // Stops the test here, because the lookups below start from this node and their results are
    // dereferenced.
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(childNames(inner),
              (QStringList{"offsetBaseNr", "offsetBases", "tools", "spindleToolNr", "selectedToolNr"}));
    const ConfigList *bases = at(inner, {"offsetBases"});
    ASSERT_EQ(bases->childCount(), 9);
    // Names count from 1 while children count from 0: child 8 is base9, and in the tools table
    // child 254 is tool255.
    EXPECT_EQ(bases->getChild(8)->getName(), QStringLiteral("base9"));
    EXPECT_EQ(childNames(bases->getChild(0)), (QStringList{"axis0", "axis1", "axis2", "axis3", "axis4", "axis5"}));
    const ConfigList *tools = at(inner, {"tools"});
    ASSERT_EQ(tools->childCount(), 255);
    EXPECT_EQ(tools->getChild(0)->getName(), QStringLiteral("tool1"));
    EXPECT_EQ(tools->getChild(254)->getName(), QStringLiteral("tool255"));
    EXPECT_EQ(valueAt(tools->getChild(254), {"length"}), QStringLiteral("0"));
    EXPECT_EQ(valueAt(tools->getChild(254), {"diameter"}), QStringLiteral("0"));
}

TEST(DefaultConfig, AxisGroupsFollowTheAxisCount)
{
    // With no axes the group still exists and is merely empty, and its sibling dereferenceEnable
    // stays in place.
    std::unique_ptr<ConfigList> none(makeDefaultConfig(QStringLiteral("defaultValues"), 0));
    EXPECT_EQ(at(none.get(), kAxes)->childCount(), 0);
    EXPECT_EQ(childNames(at(none.get(), {"device", "driver", "axesManager"})),
              (QStringList{"axes", "dereferenceEnable"}));

    std::unique_ptr<ConfigList> seven(makeDefaultConfig(QStringLiteral("defaultValues"), 7));
    const ConfigList *axes = at(seven.get(), kAxes);
    ASSERT_EQ(axes->childCount(), 7);
    // One row per axis, with n as both child index and name suffix. The first three home in a
    // shifted order (axis_0 has 1, axis_1 has 2, axis_2 has 0); from axis_3 on the order equals
    // the index. Axes 4 and up are disabled, and axis 6 also drops useExtPoints, which is why
    // seven axes are asked for.
    const struct
    {
        int n;
        const char *order;
        const char *enable;
        const char *ext;
        bool kits;
    } cases[] = {
            {0, "1", "true", "true", true},    {1, "2", "true", "true", true},   {2, "0", "true", "true", true},
            {3, "3", "true", "true", true},    {4, "4", "false", "true", false}, {5, "5", "false", "true", false},
            {6, "6", "false", "false", false},
    };
    for (const auto &c : cases) {
        const ConfigList *a = axes->getChild(c.n);
        EXPECT_EQ(a->getName(), QStringLiteral("axis_%1").arg(c.n));
        EXPECT_EQ(valueAt(a, {"homeOrder"}), QString::fromLatin1(c.order)) << c.n;
        EXPECT_EQ(valueAt(a, {"enable"}), QString::fromLatin1(c.enable)) << c.n;
        EXPECT_EQ(valueAt(a, {"useExtPoints"}), QString::fromLatin1(c.ext)) << c.n;
        EXPECT_EQ(valueAt(a, {"homingDirection"}), QStringLiteral("NEGATIVE"));
        // Axes 4 to 6 must lack the group altogether; an empty motionKits node would fail here.
        EXPECT_EQ(at(a, {"motionKits"}) != nullptr, c.kits) << c.n;
        if (c.kits) {
            const ConfigList *kit = at(a, {"motionKits", "mk_0", "MotionKitDescriptor"});
            ASSERT_NE(kit, nullptr);
            EXPECT_EQ(childNames(kit), (QStringList{"ModuleDescriptor", "mkNr"}));
            // The kit number follows the axis (axis_2 holds "2"), while the kit's node name mk_0
            // and its module index stay the same for each axis.
            EXPECT_EQ(valueAt(kit, {"mkNr"}), QString::number(c.n));
            EXPECT_EQ(valueAt(kit, {"ModuleDescriptor", "moduleType"}), QStringLiteral("IP"));
            EXPECT_EQ(valueAt(kit, {"ModuleDescriptor", "moduleIndex"}), QStringLiteral("0"));
        }
    }
}

TEST(DefaultConfig, IoSignalGroupsHaveUnassignedPinsOfTheirKind)
{
    std::unique_ptr<ConfigList> tree(makeDefaultConfig(QStringLiteral("defaultValues"), 4));
    const ConfigList *driver = at(tree.get(), {"device", "driver"});
    const struct
    {
        // Relative to the driver node: the emergency stop signal sits directly below it, the
        // others one group deeper.
        QStringList path;
        const char *type;
        const char *dir;
    } cases[] = {
            {{"estopIOOSignal"}, "DIGITAL", "INPUT"},
            {{"spindle", "spindleCwIOSignal"}, "DIGITAL", "OUTPUT"},
            {{"spindle", "spindleCcwIOSignal"}, "DIGITAL", "OUTPUT"},
            {{"spindle", "spindleAOIOSignal"}, "ANALOG", "OUTPUT"},
            {{"coolant", "floodIOSignal"}, "DIGITAL", "OUTPUT"},
            {{"coolant", "mistIOSignal"}, "DIGITAL", "OUTPUT"},
    };
    for (const auto &c : cases) {
        const ConfigList *sig = at(driver, c.path);
        ASSERT_NE(sig, nullptr) << c.path.join('/').toStdString();
        // The pin group is the machine model's own form of a pin descriptor, named as IO
        // signals look it up.
        EXPECT_EQ(childNames(sig), (QStringList{"param", "inverted", "ioPinDescriptor"}));
        const ConfigList *pin = at(sig, {"ioPinDescriptor"});
        EXPECT_EQ(childNames(pin), (QStringList{"IOPortDescriptor", "pinNr"}));
        // The pin number -1 stands for no pin assigned.
        EXPECT_EQ(valueAt(pin, {"pinNr"}), QStringLiteral("-1"));
        EXPECT_EQ(valueAt(pin, {"IOPortDescriptor", "ioPortType"}), QString::fromLatin1(c.type));
        EXPECT_EQ(valueAt(pin, {"IOPortDescriptor", "ioPortDirection"}), QString::fromLatin1(c.dir));
        EXPECT_EQ(valueAt(pin, {"IOPortDescriptor", "ModuleDescriptor", "moduleType"}), QStringLiteral("IP"));
    }
}

TEST(DefaultConfig, LanguageScreenIsTheDefaultWhenItExists)
{
    testutil::TempDataRoot root;
    setLanguage(QStringLiteral("en"));
    // Builds a new tree on each call, so the result reflects the language and folders of that
    // moment. The string is returned by value and outlives the tree.
    auto screen = [] {
        std::unique_ptr<ConfigList> tree(makeDefaultConfig(QStringLiteral("defaultValues"), 0));
        return valueAt(tree.get(), {"configuration", "screen"});
    };
    EXPECT_EQ(screen(), QStringLiteral("default"));
    // The folder alone is enough to switch the value; no file is put into it.
    ASSERT_TRUE(QDir().mkpath(screenDir(QStringLiteral("default_en"))));
    EXPECT_EQ(screen(), QStringLiteral("default_en"));
    setLanguage(QStringLiteral("de"));
    // There is no default_de folder, so the plain default comes back even though default_en still
    // exists.
    EXPECT_EQ(screen(), QStringLiteral("default"));
    // Keeps "de" from carrying over into tests that run later in the same process.
    setLanguage(QStringLiteral("en"));
}

TEST(DefaultConfig, AppliedToTheGeneralConfigurationGivesItsStartValues)
{
    // A profile without its own "configuration" node starts from these.
    std::unique_ptr<ConfigList> tree(makeDefaultConfig(QStringLiteral("defaultValues"), 6));
    tree->setName(QStringLiteral("Engine"));
    Configuration c;
    // The tree is only lent here. It is declared before c and therefore destroyed after it, so a
    // pointer kept by c would stay valid.
    c.setConfig(tree.get());
    EXPECT_EQ(c.getDefaultFro(), 100);
    EXPECT_DOUBLE_EQ(c.getDefaultJogStep(), 0.1);
    // The tree stores the mode as the text "CONTINOUS"; the getter gives it as the number 0.
    EXPECT_EQ(c.getDefaultJogMode(), 0);
    EXPECT_DOUBLE_EQ(c.getDefaultPrecision(), 1.0);
    EXPECT_TRUE(c.getOffOutsInEstop());
    EXPECT_FLOAT_EQ(c.getDefaultJogSpeed(), 10.0f);
    EXPECT_FALSE(c.getForceDarkMode());
}
