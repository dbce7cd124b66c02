// The key control page on its own: one window tab with one group tab of twelve rows, chords
// captured from typed keys, a chord another function holds refused with its message and the
// row emptied, and the page built again showing what was assigned.
#include "keystestutil.h"

#include "keys/keycontrolpages.h"
#include "support/testutil.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace keystest;

namespace {

class KeyPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = std::make_unique<KeyControlConfigWidget>(nullptr, &router);
        ASSERT_EQ(page->windowPages().size(), 1);
        window = page->windowPages().first();
        window->inform = [this](QWidget *, const QString &title, const QString &text) {
            messages << title + QLatin1String(" | ") + text;
        };
    }

    KeySequenceSelectionWidget *row(const char *name)
    {
        for (KeySequenceSelectionWidget *r : window->rows()) {
            if (r->labelText() == QLatin1String("Jog ") + QLatin1String(name))
                return r;
        }
        return nullptr;
    }
    QKeySequence bound(const char *name)
    {
        KeySequencesManager *store
                = router.getDialogKeyEventsManager(KeyEventParent::MainWindow)->getKeySequencesManager();
        for (const KeyFunctionId &id : store->getConfigurableKeyFunctions()) {
            if (id.getName() == QLatin1String(name))
                return store->getKeySequence(id);
        }
        return QKeySequence(QStringLiteral("F35"));
    }

    RecordingEngine engine;
    JogKeysOn jogKeys{&engine, false};
    KeyEventsRouter router;
    std::unique_ptr<KeyControlConfigWidget> page;
    DialogKeyControlConfigWidget *window = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(KeyPageTest, OneWindowOneGroupTwelveRows)
{
    ASSERT_EQ(page->tabCount(), 1);
    EXPECT_EQ(page->tabWidget()->tabText(0), QStringLiteral("Main window"));
    ASSERT_EQ(window->tabCount(), 1);
    EXPECT_EQ(window->tabWidget()->tabText(0), QStringLiteral("Jog"));
    QStringList labels;
    QStringList texts;
    for (KeySequenceSelectionWidget *r : window->rows()) {
        labels << r->labelText();
        texts << r->lineEdit()->text();
    }
    EXPECT_EQ(labels, (QStringList{"Jog X +", "Jog X -", "Jog Y +", "Jog Y -", "Jog Z +", "Jog Z -", "Jog A +",
                                   "Jog A -", "Jog B +", "Jog B -", "Jog C +", "Jog C -"}));
    EXPECT_EQ(texts, (QStringList{"Right", "Left", "Up", "Down", "PgUp", "PgDown", "", "", "", "", "", ""}));
}

TEST_F(KeyPageTest, OccupiedChordRefusedWithItsMessageAndTheRowEmptied)
{
    QSignalSpy changes(row("Y +"), &KeySequenceSelectionWidget::keySequenceChanged_SIG);
    QTest::keyClick(row("Y +")->lineEdit(), Qt::Key_Right);
    page->resize(page->sizeHint());
    EXPECT_TRUE(page->grab().save(testutil::artefactPath(QStringLiteral("key-control-page-refused.png"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("Key sequence occupied | Sequence: Right is occupied by function X +"));
    // The row shows nothing and the function has lost its own sequence as well; the holder keeps
    // its sequence.
    EXPECT_TRUE(bound("Y +").isEmpty());
    EXPECT_TRUE(row("Y +")->lineEdit()->text().isEmpty());
    EXPECT_TRUE(row("Y +")->keySequence().isEmpty());
    EXPECT_EQ(bound("X +"), QKeySequence(Qt::Key_Right));
    EXPECT_EQ(row("X +")->lineEdit()->text(), QStringLiteral("Right"));
    // Two changes: the refused chord and the emptied field (this spy, connected after the page,
    // sees the emptying first, as it is emitted while the page handles the refused chord).
    ASSERT_EQ(changes.count(), 2);
    EXPECT_TRUE(changes.at(0).at(0).value<QKeySequence>().isEmpty());
    EXPECT_EQ(changes.at(1).at(0).value<QKeySequence>(), QKeySequence(Qt::Key_Right));
    // The function is free for another chord afterwards.
    QTest::keyClick(row("Y +")->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(bound("Y +"), QKeySequence(Qt::Key_Up));
    QTest::keyClick(row("A +")->lineEdit(), Qt::Key_F4);
    EXPECT_EQ(bound("A +"), QKeySequence(Qt::Key_F4));
    QTest::keyClick(row("B +")->lineEdit(), Qt::Key_F4);
    EXPECT_EQ(messages.last(), QStringLiteral("Key sequence occupied | Sequence: F4 is occupied by function A +"));
    EXPECT_TRUE(bound("B +").isEmpty());
    EXPECT_EQ(bound("A +"), QKeySequence(Qt::Key_F4));
    // A chord with modifiers is named in the portable form.
    QTest::keyClick(row("C +")->lineEdit(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(row("C -")->lineEdit(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(messages.last(),
              QStringLiteral("Key sequence occupied | Sequence: Ctrl+Shift+X is occupied by function C +"));
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(KeyPageTest, CapturedChordsClearingKeysAndRepeats)
{
    KeySequenceSelectionWidget *a = row("A +");
    QSignalSpy changes(a, &KeySequenceSelectionWidget::keySequenceChanged_SIG);
    QTest::keyClick(a->lineEdit(), Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(a->lineEdit()->text(), QStringLiteral("Shift+X"));
    EXPECT_EQ(bound("A +"), QKeySequence(Qt::SHIFT + Qt::Key_X));
    QTest::keyClick(a->lineEdit(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(a->lineEdit()->text(), QStringLiteral("Ctrl+Alt+X"));
    // Keypad and Meta flags are masked away.
    QTest::keyClick(a->lineEdit(), Qt::Key_5, Qt::KeypadModifier | Qt::MetaModifier);
    EXPECT_EQ(bound("A +"), QKeySequence(Qt::Key_5));
    // The same chord again: nothing changes, nothing is emitted.
    const int before = changes.count();
    QTest::keyClick(a->lineEdit(), Qt::Key_5);
    EXPECT_EQ(changes.count(), before);
    // A held key's repeats are not reported.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(a->lineEdit(), &repeat);
    EXPECT_EQ(bound("A +"), QKeySequence(Qt::Key_5));
    for (int clearing : {int(Qt::Key_Escape), int(Qt::Key_Backspace), int(Qt::Key_Control)}) {
        QTest::keyClick(a->lineEdit(), Qt::Key_F8);
        ASSERT_EQ(bound("A +"), QKeySequence(Qt::Key_F8));
        QKeyEvent press(QEvent::KeyPress, clearing, Qt::NoModifier);
        QApplication::sendEvent(a->lineEdit(), &press);
        EXPECT_FALSE(press.isAccepted()) << "passed on to the parents";
        EXPECT_TRUE(bound("A +").isEmpty()) << clearing;
        EXPECT_TRUE(a->lineEdit()->text().isEmpty());
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KeyPageTest, BuiltAgainShowsWhatWasAssignedAndTheRouterUsesIt)
{
    QTest::keyClick(row("C -")->lineEdit(), Qt::Key_F2);
    QTest::keyClick(row("X +")->lineEdit(), Qt::Key_Escape);
    page.reset();
    KeyControlConfigWidget again(nullptr, &router);
    QStringList texts;
    for (KeySequenceSelectionWidget *r : again.windowPages().first()->rows())
        texts << r->lineEdit()->text();
    EXPECT_EQ(texts, (QStringList{"", "Left", "Up", "Down", "PgUp", "PgDown", "", "", "", "", "", "F2"}));
    // Routing uses the new sequence at once.
    JogKeyControllManager::getInstance()->setOn_SLOT(true);
    engine.clearRecords();
    router.currentKeyEventParentChanged(KeyEventParent::MainWindow);
    QWidget focused;
    EXPECT_FALSE(press(router, &focused, Qt::Key_Right));
    EXPECT_TRUE(press(router, &focused, Qt::Key_F2));
    EXPECT_TRUE(release(router, &focused, Qt::Key_F2));
    EXPECT_EQ(engine.jogEvents, (QList<int>{10, 11}));
}
