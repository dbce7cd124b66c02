// The operator's MDI history: newest last, each line once, at most 20 lines.
#include "config/configlist.h"
#include "engine/mdihistory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

TEST(MdiHistoryTest, KeepsTheNewestTwentyLinesEachOnce)
{
    MdiHistoryStrList history;
    QSignalSpy changed(&history, &MdiHistoryStrList::historyChanged_SIG);
    QStringList expected;
    for (int i = 0; i < 25; ++i) {
        history.addLine(QStringLiteral("G0 X%1").arg(i));
        expected << QStringLiteral("G0 X%1").arg(i);
    }
    expected = expected.mid(5);
    EXPECT_EQ(history.getLines(), expected);
    EXPECT_EQ(changed.count(), 25);
    EXPECT_EQ(changed.last().at(0).toStringList(), expected);

    // A line typed again moves to the end; the count stays, nothing old is dropped for it.
    history.addLine(QStringLiteral("G0 X10"));
    expected.removeAll(QStringLiteral("G0 X10"));
    expected << QStringLiteral("G0 X10");
    EXPECT_EQ(history.getLines(), expected);
    // Only equal text is the same line.
    history.addLine(QStringLiteral("g0 x10"));
    EXPECT_EQ(history.getLines().size(), 20);
    EXPECT_EQ(history.getLines().last(), QStringLiteral("g0 x10"));
    EXPECT_EQ(history.getLines().first(), QStringLiteral("G0 X6"));
}

TEST(MdiHistoryTest, AStoredHistoryLongerThanTheSizeKeepsItsLength)
{
    ConfigList engine(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("MdiHistoryStrList"), QString());
    node->addChild(new ConfigList(QStringLiteral("ListSize"), QStringLiteral("25")));
    for (int i = 0; i < 25; ++i)
        node->addChild(new ConfigList(QStringLiteral("ListElem_%1").arg(i), QStringLiteral("M%1").arg(i)));
    engine.addChild(node);

    MdiHistoryStrList history;
    history.setConfig(&engine);
    ASSERT_EQ(history.getList().size(), 25);
    // Each new line pushes out one old line, no more: the restored length stays.
    history.addLine(QStringLiteral("G4 P1"));
    history.addLine(QStringLiteral("G4 P2"));
    const QStringList lines = history.getList();
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines.first(), QStringLiteral("M2"));
    EXPECT_EQ(lines.last(), QStringLiteral("G4 P2"));
    // A line already there moves to the end; the list is still over the size, so one old line goes.
    history.addLine(QStringLiteral("M10"));
    EXPECT_EQ(history.getList().size(), 24);
    EXPECT_EQ(history.getList().first(), QStringLiteral("M3"));
    EXPECT_EQ(history.getList().last(), QStringLiteral("M10"));
}

TEST(MdiHistoryTest, RestoresFromItsOwnNodeOrAParentAndKeepsStoredDuplicatesUntilTheNextLine)
{
    auto node = std::make_unique<ConfigList>(QStringLiteral("MdiHistoryStrList"), QString());
    node->addChild(new ConfigList(QStringLiteral("ListSize"), QStringLiteral("5")));
    node->addChild(new ConfigList(QStringLiteral("ListElem_0"), QStringLiteral("G0 X1")));
    node->addChild(new ConfigList(QStringLiteral("ListElem_1"), QStringLiteral("G0 X2")));
    node->addChild(new ConfigList(QStringLiteral("ListElem_3"), QStringLiteral("G0 X1")));

    MdiHistoryStrList history;
    history.setConfig(node.get());
    // Missing index 2 and 4 are skipped; the duplicate stays as stored.
    EXPECT_EQ(history.getList(), (QStringList{"G0 X1", "G0 X2", "G0 X1"}));
    history.addLine(QStringLiteral("G0 X1"));
    EXPECT_EQ(history.getList(), (QStringList{"G0 X2", "G0 X1"}));

    // Round trip through the node the history writes.
    std::unique_ptr<ConfigList> written(history.getConfig());
    MdiHistoryStrList restored;
    restored.setConfig(written.get());
    EXPECT_EQ(restored.getList(), history.getList());

    // An empty history writes its size 0 and no elements.
    MdiHistoryStrList empty;
    std::unique_ptr<ConfigList> emptyNode(empty.getConfig());
    ASSERT_EQ(emptyNode->childCount(), 1);
    EXPECT_EQ(emptyNode->getChild(0)->getName(), QStringLiteral("ListSize"));
    EXPECT_EQ(emptyNode->getChild(0)->getValue(), QStringLiteral("0"));
}

TEST(MdiHistoryTest, ABadOrMissingSizeLeavesTheLinesAndANegativeOneEmptiesThem)
{
    struct Case
    {
        const char *size; // nullptr: no "ListSize" child
        QStringList expected;
    };
    const QStringList before{"G0 X1", "G0 X2"};
    const Case cases[] = {{"x12", before}, {"", before}, {nullptr, before}, {"-1", {}}, {"1", {"A"}}};
    for (const Case &c : cases) {
        MdiHistoryStrList history;
        for (const QString &line : before)
            history.addLine(line);
        ConfigList node(QStringLiteral("MdiHistoryStrList"), QString());
        if (c.size)
            node.addChild(new ConfigList(QStringLiteral("ListSize"), QString::fromLatin1(c.size)));
        node.addChild(new ConfigList(QStringLiteral("ListElem_0"), QStringLiteral("A")));
        history.setConfig(&node);
        EXPECT_EQ(history.getList(), c.expected) << (c.size ? c.size : "(none)");
    }
    // A tree without the history's node changes nothing.
    MdiHistoryStrList history;
    history.addLine(QStringLiteral("G0 X1"));
    ConfigList other(QStringLiteral("Engine"));
    history.setConfig(&other);
    EXPECT_EQ(history.getList(), QStringList{"G0 X1"});
}
