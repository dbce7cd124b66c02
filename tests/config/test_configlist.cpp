/*
 * Checks the in-memory side of the configuration tree: how names are normalised, how children are
 * found, added and indexed, and how values, cursors and ownership behave. Trees are built by hand
 * from a root on the stack and children on the heap, which the root frees. A last test covers the
 * do-nothing base behaviour of QObjectConf.
 */
#include "config/configlist.h"
#include "config/qobjectconf.h"

#include <gtest/gtest.h>

TEST(ConfigName, NormalisesSpacesSignsInOrder)
{
    // A space becomes "_", "+" becomes "plus" and "-" becomes "minus", each in its place: " +-"
    // gives "_plusminus". Case, dots and the empty name stay as they are.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
            {"feed rate", "feed_rate"}, {"a+b", "aplusb"},          {"x-y", "xminusy"},
            {" +-", "_plusminus"},      {"Keep.Case", "Keep.Case"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normaliseConfigName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(ConfigList, ConstructorAndSetNameNormaliseLookupAcceptsRawName)
{
    ConfigList root(QStringLiteral("root node"), QString());
    EXPECT_EQ(root.getName(), QStringLiteral("root_node"));
    root.addChild(new ConfigList(QStringLiteral("jog +"), QStringLiteral("1")));
    // The lookup normalises its argument as well, so the raw and the stored spelling find the same
    // node.
    ASSERT_NE(root.findChild(QStringLiteral("jog +")), nullptr);
    EXPECT_EQ(root.findChild(QStringLiteral("jog_plus"))->getValue(), QStringLiteral("1"));
    root.setName(QStringLiteral("a-b"));
    EXPECT_EQ(root.getName(), QStringLiteral("aminusb"));
}

TEST(ConfigList, LookupPrefersOwnNameThenFirstChildAndNeverGrandchildren)
{
    ConfigList root(QStringLiteral("params"), QString());
    auto *a1 = new ConfigList(QStringLiteral("a"), QStringLiteral("1"));
    auto *a2 = new ConfigList(QStringLiteral("a"), QStringLiteral("2"));
    auto *same = new ConfigList(QStringLiteral("params"), QStringLiteral("child"));
    root.addChild(a1);
    root.addChild(a2);
    root.addChild(same);
    a1->addChild(new ConfigList(QStringLiteral("deep"), QStringLiteral("x")));

    // A node answers to its own name before its children are looked at, so the child called
    // "params" can't be reached by this lookup, only by position.
    EXPECT_EQ(root.findChild(QStringLiteral("params")), &root);
    EXPECT_EQ(root.findChild(QStringLiteral("a")), a1);
    EXPECT_EQ(root.findChild(QStringLiteral("deep")), nullptr);
    EXPECT_EQ(a1->getParent(), &root);
    EXPECT_EQ(root.lastChild(), same);
}

TEST(ConfigList, ChildIndexBoundsAndNullChild)
{
    ConfigList root(QStringLiteral("r"), QString());
    // A null child is ignored, so no empty slot appears in the count.
    root.addChild(nullptr);
    EXPECT_EQ(root.childCount(), 0);
    root.addChild(new ConfigList(QStringLiteral("c"), QString()));
    EXPECT_EQ(root.getChild(-1), nullptr);
    EXPECT_EQ(root.getChild(1), nullptr);
    EXPECT_NE(root.getChild(0), nullptr);
}

TEST(ConfigList, HasValueIgnoresWhiteSpace)
{
    // White space is disregarded only when deciding whether there is a value; getValue still
    // returns the text untouched.
    const struct
    {
        const char *value;
        bool has;
    } cases[] = {
            {"", false}, {"   ", false}, {"\n", false}, {" 0 ", true}, {"x", true},
    };
    for (const auto &c : cases) {
        ConfigList n(QStringLiteral("n"), QString::fromLatin1(c.value));
        EXPECT_EQ(n.hasValue(), c.has) << '"' << c.value << '"';
        EXPECT_EQ(n.getValue(), QString::fromLatin1(c.value));
    }
}

TEST(ConfigList, SetValueAtPathAppendsAndCreatesGroups)
{
    ConfigList root(QStringLiteral("Engine"), QString());
    root.setValueAtPath({}, QStringLiteral("v"), QStringLiteral("1"));
    // A second call with the same name appends another node and does not overwrite. The lookup
    // below returns the first one, so it still sees "1".
    root.setValueAtPath({}, QStringLiteral("v"), QStringLiteral("2"));
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.findChild(QStringLiteral("v"))->getValue(), QStringLiteral("1"));

    // Missing groups are created on the way down, and "g 1" is stored as "g_1". The groups
    // themselves get no value.
    root.setValueAtPath({QStringLiteral("g 1"), QStringLiteral("g2")}, QStringLiteral("k"), QStringLiteral("9"));
    ConfigList *g1 = root.findChild(QStringLiteral("g 1"));
    ASSERT_NE(g1, nullptr);
    EXPECT_FALSE(g1->hasValue());
    ConfigList *g2 = g1->findChild(QStringLiteral("g2"));
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->findChild(QStringLiteral("k"))->getValue(), QStringLiteral("9"));

    // A path element equal to the node's own name stays on that node.
    root.setValueAtPath({QStringLiteral("Engine")}, QStringLiteral("top"), QStringLiteral("t"));
    EXPECT_EQ(root.lastChild()->getName(), QStringLiteral("top"));
}

TEST(ConfigList, CursorsResetOverSubtree)
{
    ConfigList root(QStringLiteral("r"), QString());
    auto *c = new ConfigList(QStringLiteral("c"), QString());
    root.addChild(c);
    // The root's cursor stands at 1 and the child's at 2 before the reset, so both zeros show that
    // it reaches below the node it is called on.
    root.advanceCursor();
    c->advanceCursor();
    c->advanceCursor();
    root.resetCursors();
    EXPECT_EQ(root.getCursor(), 0);
    EXPECT_EQ(c->getCursor(), 0);
}

namespace {
int g_destroyed = 0;
// Counts destructions, including those where the tree deletes the node through a ConfigList
// pointer.
struct CountingNode : ConfigList
{
    using ConfigList::ConfigList;
    ~CountingNode() { ++g_destroyed; }
};
} // namespace

TEST(ConfigList, DestroyingRootFreesWholeTree)
{
    g_destroyed = 0;
    {
        // The inner scope destroys the root before the count is read. The root is a plain
        // ConfigList, so the expected 3 are a, b and c, with b freed through a.
        ConfigList root(QStringLiteral("r"), QString());
        auto *a = new CountingNode(QStringLiteral("a"), QString());
        a->addChild(new CountingNode(QStringLiteral("b"), QString()));
        root.addChild(a);
        root.addChild(new CountingNode(QStringLiteral("c"), QString()));
    }
    EXPECT_EQ(g_destroyed, 3);
}

TEST(QObjectConf, BaseIsInertAndNamedNone)
{
    QObjectConf conf;
    EXPECT_EQ(conf.getConfigName(), QStringLiteral("none"));
    EXPECT_EQ(conf.getConfig(), nullptr);
    // The base class ignores the new name, so a class that needs a name of its own can't rely on
    // this setter as it stands here.
    conf.setConfigName(QStringLiteral("other"));
    EXPECT_EQ(conf.getConfigName(), QStringLiteral("none"));
    EXPECT_NE(qobject_cast<QObjectConf *>(static_cast<QObject *>(&conf)), nullptr);
}
