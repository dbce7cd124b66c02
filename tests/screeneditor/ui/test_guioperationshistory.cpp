/*
 * Checks the undo history on its own, with operations that write each undo, redo and destruction
 * into one string list, so that order and lifetime compare as plain text. The history receives the
 * only shared pointer to an operation, so a "~name" entry means that the history let go of it. The
 * index counts the steps in effect: undo lowers it, redo raises it, and recording puts it at the
 * end.
 */
#include "screen/guioperationshistory.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// An operation that notes its calls and its release.
class NotingOperation : public GuiOperation
{
public:
    NotingOperation(QString n, QStringList *l) : name(std::move(n)), log(l) { }
    ~NotingOperation() override { *log << ("~" + name); }
    void undo() override { *log << ("undo " + name); }
    void redo() override { *log << ("redo " + name); }

private:
    QString name;
    QStringList *log;
};

class HistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { history.clear(); }
    // Has to run while log still exists: the history outlives the fixture, and the operations it
    // releases write through a raw pointer into log.
    void TearDown() override { history.clear(); }

    void add(const QString &name)
    {
        history.addOperation(QSharedPointer<GuiOperation>(new NotingOperation(name, &log)));
    }

    GuiOperationsHistory &history = GuiOperationsHistory::instance();
    QStringList log;
};

TEST_F(HistoryTest, UndoAndRedoAtTheEndsDoNothing)
{
    history.undo();
    history.redo();
    EXPECT_EQ(history.index(), 0);
    add("first");
    history.redo(); // nothing undone
    history.undo();
    history.undo(); // everything undone already
    EXPECT_EQ(log, QStringList{"undo first"});
    EXPECT_EQ(history.index(), 0);
    history.redo();
    history.redo();
    EXPECT_EQ(log, (QStringList{"undo first", "redo first"}));
    EXPECT_EQ(history.index(), 1);
}

TEST_F(HistoryTest, RecordingDropsTheRedoTail)
{
    add("first");
    add("second");
    add("third");
    history.undo();
    history.undo();
    EXPECT_EQ(history.index(), 1);
    EXPECT_EQ(log, (QStringList{"undo third", "undo second"}));
    log.clear();
    add("fourth");
    // second and third are released; first and fourth stay, the index at the end.
    EXPECT_EQ(log, (QStringList{"~second", "~third"}));
    EXPECT_EQ(history.size(), 2);
    EXPECT_EQ(history.index(), 2);
    log.clear();
    history.redo();
    EXPECT_TRUE(log.isEmpty());
    history.undo();
    history.undo();
    EXPECT_EQ(log, (QStringList{"undo fourth", "undo first"}));
}

TEST_F(HistoryTest, NoCapAndClearReleasesEverything)
{
    for (int i = 0; i < 1000; ++i)
        add(QString::number(i));
    EXPECT_EQ(history.size(), 1000);
    EXPECT_EQ(history.index(), 1000);
    for (int i = 0; i < 1000; ++i)
        history.undo();
    EXPECT_EQ(log.last(), QStringLiteral("undo 0"));
    // Emptied so that the 1000 entries counted next are the releases alone.
    log.clear();
    history.clear();
    EXPECT_EQ(log.size(), 1000);
    EXPECT_EQ(history.size(), 0);
    EXPECT_EQ(history.index(), 0);
}

} // namespace
