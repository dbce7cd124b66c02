// Key function ids, one window's sequence store and its profile node: the ordering that makes
// the order part of the key, the rule that no two functions share a sequence, and a stored set
// applied as one set.
#include "config/configlist.h"
#include "keys/keyrouting.h"
#include "keys/keysequencesmanager.h"
#include "keystestutil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The place is set after construction because the constructor does not take it. It matters to
// every lookup in the store, as the store's key includes it.
KeyFunctionId ordered(const char *group, const char *name, int order, bool configurable = true)
{
    KeyFunctionId id(QString::fromLatin1(group), QString::fromLatin1(name), configurable);
    id.setOrder(order);
    return id;
}

QKeySequence seq(const char *text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::NativeText);
}

// Three configurable jog-like functions and a modifier-only one that is not configurable.
struct Store
{
    Store()
    {
        add(x, seq("Right"));
        add(y, seq("Up"));
        add(z, QKeySequence());
        add(fast, QKeySequence(int(Qt::ShiftModifier)));
    }
    // Registers the default and then binds it. The result of the binding is not checked, because a
    // default that another function already holds is refused and leaves the new function unbound.
    void add(const KeyFunctionId &id, const QKeySequence &def)
    {
        store.addKeyFunction(id, def);
        store.setKeySequence(id, def);
    }
    // A root holding the tree of the XML text.
    static std::unique_ptr<ConfigList> node(const QString &xml)
    {
        auto root = std::make_unique<ConfigList>(QStringLiteral("root"));
        QDomDocument doc;
        // EXPECT and not ASSERT, since the fatal form can be used only in functions that return
        // void.
        EXPECT_TRUE(doc.setContent(xml)) << qPrintable(xml);
        root->addChild(keystest::configFromXml(doc.documentElement()));
        return root;
    }
    // The places 0 to 3 fix the order in which the store goes through the functions, which decides
    // who wins a duplicate.
    KeyFunctionId x = ordered("Jog", "X +", 0);
    KeyFunctionId y = ordered("Jog", "Y +", 1);
    KeyFunctionId z = ordered("Jog", "Z +", 2);
    KeyFunctionId fast = ordered("Jog", "Fast", 3, false);
    KeySequencesManager store;
};

} // namespace

TEST(KeyFunctionIdTest, EqualityNamesOnlyOrderingPutsThePlaceFirst)
{
    // Neither the place nor the configurable flag takes part in equality. Two ids can therefore be
    // equal and still be different keys in the store, which goes by the ordering.
    EXPECT_EQ(ordered("Jog", "X +", 0), ordered("Jog", "X +", 5, false));
    EXPECT_NE(ordered("Jog", "X +", 0), ordered("jog", "X +", 0));
    // Same place: the group decides, so "Jog" comes before "Screen manager".
    EXPECT_LT(ordered("Jog", "X +", 0), ordered("Screen manager", "Undo", 0));
    // The place is compared before the group: place 0 wins although "Jog" sorts before "Screen
    // manager".
    EXPECT_LT(ordered("Screen manager", "Undo", 0), ordered("Jog", "A", 1));
    EXPECT_TRUE(KeyFunctionId().isEmpty());
    // A group without a name is still an empty id.
    EXPECT_TRUE(KeyFunctionId(QStringLiteral("Jog"), QString()).isEmpty());
    EXPECT_EQ(ordered("Jog", "X +", 0).toString(), QStringLiteral("Jog X +"));
}

TEST(KeySequencesManagerTest, NoTwoFunctionsShareASequence)
{
    Store s;
    // A second function with the same default is registered unbound.
    const KeyFunctionId twin = ordered("Jog", "Twin", 4);
    // Right already belongs to X +, so the binding inside add is refused and the twin stays
    // without a sequence.
    s.add(twin, seq("Right"));
    EXPECT_TRUE(s.store.getKeySequence(twin).isEmpty());
    EXPECT_EQ(s.store.findKeyFunction(seq("Right")), s.x);

    // A refused change leaves the old binding alone: Y + still has Up afterwards.
    EXPECT_FALSE(s.store.setKeySequence(s.y, seq("Right")));
    EXPECT_EQ(s.store.getKeySequence(s.y), seq("Up"));
    EXPECT_TRUE(s.store.setKeySequence(s.x, seq("Right"))) << "its own sequence again";
    // An id without a name is refused even though F5 is free.
    EXPECT_FALSE(s.store.setKeySequence(KeyFunctionId(), seq("F5")));
    // The empty sequence is always taken and matches nobody, bound or not.
    EXPECT_TRUE(s.store.setKeySequence(s.y, QKeySequence()));
    // Y + and Z + are both unbound at this point, and still neither is returned for the empty
    // sequence.
    EXPECT_TRUE(s.store.findKeyFunction(QKeySequence()).isEmpty());
    // The order is part of the key.
    EXPECT_TRUE(s.store.getKeySequence(ordered("Jog", "X +", 7)).isEmpty());
    // The result follows the order of the input and keeps repeats. F9 matches nobody and is
    // skipped, and Right appears twice, so X + does too.
    EXPECT_EQ(s.store.findKeyFunctions({seq("F9"), seq("Right"), QKeySequence(int(Qt::ShiftModifier)), seq("Right")}),
              (QList<KeyFunctionId>{s.x, s.fast, s.x}));
}

TEST(KeySequencesManagerTest, NodeListsConfigurableFunctionsInPortableText)
{
    Store s;
    s.store.setKeySequence(s.y, seq("Ctrl+Shift+X"));
    // Registered as not configurable, so its group has nothing to write.
    s.store.addKeyFunction(ordered("Screen manager", "Undo", 0, false), seq("Ctrl+Z"));
    // The caller owns the returned tree.
    const std::unique_ptr<ConfigList> node(s.store.getConfig());
    ASSERT_EQ(node->getName(), QStringLiteral("KeySequencesManager"));
    ASSERT_EQ(node->childCount(), 2);
    // "Screen manager" (place 0) sorts before "Jog"'s Y + (place 1) but after X + (place 0).
    const ConfigList *jog = node->getChild(0);
    // The functions come in the order X +, Undo, Y +, Z +, so Jog is met again after the other
    // group. Its later functions must join the element already made for X + instead of starting a
    // second one.
    EXPECT_EQ(jog->getName(), QStringLiteral("Jog"));
    QStringList elements;
    for (int i = 0; i < jog->childCount(); ++i)
        elements << jog->getChild(i)->getName() + QLatin1Char('=') + jog->getChild(i)->getValue();
    // Fast is missing because it is not configurable. Z + is written although it is unbound,
    // because a function the set does not name would keep its sequence when the node is read.
    EXPECT_EQ(elements, (QStringList{"X_plus=Right", "Y_plus=Ctrl+Shift+X", "Z_plus="}));
    // A group without a configurable function is an element without children.
    EXPECT_EQ(node->getChild(1)->getName(), QStringLiteral("Screen_manager"));
    EXPECT_EQ(node->getChild(1)->childCount(), 0);
}

// Swapping shows why the set is applied as a whole: set one by one, X + would be refused Up while
// Y + still holds it. Sequences read from the set come first, then defaults for unreadable texts,
// so X + ends unbound when its default Right was stored for Z +.
TEST(KeySequencesManagerTest, StoredSetAppliedAsOneSet)
{
    const struct
    {
        const char *name;
        const char *xml;
        // The sequences expected afterwards for X +, Y + and Z +, in that order.
        const char *x, *y, *z;
    } cases[] = {
            {"swapped defaults survive",
             "<KeySequencesManager><Jog><X_plus>Up</X_plus><Y_plus>Right</Y_plus>"
             "</Jog></KeySequencesManager>",
             "Up", "Right", ""},
            {"a duplicate within the set goes to the earlier function",
             "<KeySequencesManager><Jog><X_plus>F5</X_plus><Y_plus>F5</Y_plus><Z_plus>F5</Z_plus></Jog>"
             "</KeySequencesManager>",
             "F5", "", ""},
            {"an unreadable text falls back to the default",
             "<KeySequencesManager><Jog><X_plus>Ctrl+Nonsense</X_plus><Y_plus>Left</Y_plus></Jog>"
             "</KeySequencesManager>",
             "Right", "Left", ""},
            {"the default of an unreadable one is not taken from a stored one",
             "<KeySequencesManager><Jog><X_plus>Bogus+Key</X_plus><Z_plus>Right</Z_plus></Jog>"
             "</KeySequencesManager>",
             "", "Up", "Right"},
            {"a function the set does not name keeps its sequence",
             "<KeySequencesManager><Jog><Z_plus>Up</Z_plus></Jog></KeySequencesManager>", "Right", "Up", ""},
            {"a modifier-only function that is not configurable keeps Shift",
             "<KeySequencesManager><Jog><X_plus>Shift</X_plus></Jog></KeySequencesManager>", "Right", "Up", ""},
            {"an empty text unbinds", "<KeySequencesManager><Jog><X_plus/></Jog></KeySequencesManager>", "", "Up", ""},
            {"no node changes nothing", "<Other><Jog><X_plus>F1</X_plus></Jog></Other>", "Right", "Up", ""},
            {"no group changes nothing", "<KeySequencesManager><Jig><X_plus>F1</X_plus></Jig></KeySequencesManager>",
             "Right", "Up", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, so each set meets the same defaults.
        Store s;
        const auto root = Store::node(QString::fromLatin1(c.xml));
        s.store.setConfig(root.get());
        EXPECT_EQ(s.store.getKeySequence(s.x), seq(c.x));
        EXPECT_EQ(s.store.getKeySequence(s.y), seq(c.y));
        EXPECT_EQ(s.store.getKeySequence(s.z), seq(c.z));
        // Fast is not configurable, so no stored set may move it off Shift.
        EXPECT_EQ(s.store.getKeySequence(s.fast), QKeySequence(int(Qt::ShiftModifier)));
        // Whatever was stored, no two functions share a sequence.
        QList<QKeySequence> bound;
        for (const KeyFunctionId &id : {s.x, s.y, s.z, s.fast}) {
            const QKeySequence k = s.store.getKeySequence(id);
            // Unbound functions are left out, since any number of them may share the empty
            // sequence.
            if (!k.isEmpty()) {
                EXPECT_FALSE(bound.contains(k)) << qPrintable(k.toString());
                bound << k;
            }
        }
    }
}

TEST(KeySequencesManagerTest, NodeReadsBackWhatItWrote)
{
    Store first;
    first.store.setKeySequence(first.x, seq("Alt+F3"));
    first.store.setKeySequence(first.z, seq("PgDown"));
    const std::unique_ptr<ConfigList> node(first.store.getConfig());
    Store second;
    // The node itself is passed here, while the cases above pass a root that contains it. Both
    // forms are accepted.
    second.store.setConfig(node.get());
    // The ids of the first store also find their functions in the second, because names and places
    // are the same in both.
    for (const KeyFunctionId &id : {first.x, first.y, first.z})
        EXPECT_EQ(second.store.getKeySequence(id), first.store.getKeySequence(id)) << qPrintable(id.toString());
}
