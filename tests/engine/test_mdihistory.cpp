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

TEST(MdiHistoryTest, AStoredHistoryLongerThanTheSizeIsCutAtTheNextLine)
{
    ConfigList engine(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("MdiHistoryStrList"), QString());
    node->addChild(new ConfigList(QStringLiteral("ListSize"), QStringLiteral("30")));
    for (int i = 0; i < 30; ++i)
        node->addChild(new ConfigList(QStringLiteral("ListElem_%1").arg(i), QStringLiteral("M%1").arg(i)));
    engine.addChild(node);

    MdiHistoryStrList history;
    history.setConfig(&engine);
    ASSERT_EQ(history.getLines().size(), 30);
    history.addLine(QStringLiteral("G4 P1"));
    const QStringList lines = history.getLines();
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.first(), QStringLiteral("M11"));
    EXPECT_EQ(lines.last(), QStringLiteral("G4 P1"));
}
