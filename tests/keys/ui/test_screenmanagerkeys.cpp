// The screen editor's keys: inert until a screen manager attaches and while its screen is not
// being edited; in edit mode they reach the edit history and the layouts' copy-drag state.
#include "keystestutil.h"

#include "keys/screenmanagerkeys.h"
#include "screen/boxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/screenmanager.h"
#include "screen/screenmanagerkeytarget.h"

#include <gtest/gtest.h>

using namespace keystest;

namespace {

// Counts what the history asks of it.
struct CountingOperation : GuiOperation
{
    void undo() override { ++*undos; }
    void redo() override { ++*redos; }
    int *undos;
    int *redos;
};

// Reads the layouts' copy-drag key state.
struct CopyDragState : BoxLayout
{
    static bool held() { return copyDragKeyHeld; }
};

class ScreenKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiOperationsHistory::instance().clear();
        BoxLayout::setCopyDragKeyHeld(false);
        router.currentKeyEventParentChanged(KeyEventParent::GuiEditor);
    }
    void TearDown() override
    {
        GuiOperationsHistory::instance().clear();
        BoxLayout::setCopyDragKeyHeld(false);
    }

    // One edit in the history (opening the editor empties it).
    void record()
    {
        auto op = QSharedPointer<CountingOperation>::create();
        op->undos = &undos;
        op->redos = &redos;
        GuiOperationsHistory::instance().addOperation(op);
    }

    // Press and release of one chord in the editor.
    void type(int key, Qt::KeyboardModifiers m)
    {
        press(router, &focused, key, m);
        release(router, &focused, key, Qt::NoModifier);
    }

    int undos = 0;
    int redos = 0;
    RecordingEngine engine;
    JogKeysOn jogKeys{&engine, false};
    KeyEventsRouter router;
    QWidget focused;
};

} // namespace

TEST_F(ScreenKeysTest, TableOfFunctionsNoneConfigurable)
{
    QStringList rows;
    for (const KeyFunctionPtr &f :
         ScreenManagerKeyControllManager::getInstance()->getKeyFunctionsManager()->getKeyFunctions()) {
        rows << f->id.getName() + QLatin1Char('=') + f->defaultSequence.toString(QKeySequence::PortableText);
        EXPECT_FALSE(f->id.isConfigurable());
    }
    EXPECT_EQ(rows, (QStringList{"Undo=Ctrl+Z", "Redo=Ctrl+Y", "Save=Ctrl+S", "Copy=Ctrl+C", "Cut=Ctrl+X",
                                 "Paste=Ctrl+V", "Delete=Del", "Copy drag=Shift+"}));
}

TEST_F(ScreenKeysTest, InertWithoutTargetAndOutsideEditMode)
{
    record();
    ScreenManagerKeyTarget::attach(nullptr);
    type(Qt::Key_Z, Qt::ControlModifier);
    type(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(undos, 0);

    QWidget host;
    ScreenManager manager(&host, nullptr);
    ASSERT_TRUE(ScreenManagerKeyTarget::attached());
    EXPECT_EQ(ScreenManagerKeyTarget::attached()->screenManager(), &manager);
    ASSERT_FALSE(manager.isEditMode());
    type(Qt::Key_Z, Qt::ControlModifier);
    type(Qt::Key_Y, Qt::ControlModifier);
    press(router, &focused, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(CopyDragState::held());
    release(router, &focused, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(redos, 0);
    EXPECT_EQ(GuiOperationsHistory::instance().index(), 1);
}

TEST_F(ScreenKeysTest, EditModeUndoRedoOnceAndCopyDragWhileHeld)
{
    QWidget host;
    ScreenManager manager(&host, nullptr);
    manager.warn = [](const QString &, const QString &) {
    };
    manager.openGuiMode();
    ASSERT_TRUE(manager.isEditMode());
    record();
    // Held Ctrl+Z undoes once; the repeats change nothing.
    press(router, &focused, Qt::Key_Z, Qt::ControlModifier);
    press(router, &focused, Qt::Key_Z, Qt::ControlModifier, true);
    release(router, &focused, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1) << "nothing left to undo";
    type(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(redos, 1);

    press(router, &focused, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(CopyDragState::held());
    release(router, &focused, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_FALSE(CopyDragState::held());

    // Edit mode switched off while Shift is held: the state stays until the next press in edit
    // mode.
    press(router, &focused, Qt::Key_Shift, Qt::ShiftModifier);
    manager.rootLayout()->setEditMode(false);
    release(router, &focused, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(CopyDragState::held());
}

TEST_F(ScreenKeysTest, LaterScreenManagerReplacesTheTarget)
{
    QWidget host;
    auto first = std::make_unique<ScreenManager>(&host, nullptr);
    first->warn = [](const QString &, const QString &) {
    };
    first->openGuiMode();
    record();
    ScreenManager second(&host, nullptr);
    EXPECT_EQ(ScreenManagerKeyTarget::attached()->screenManager(), &second);
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 0) << "the attached screen is not being edited";
    // A target whose screen manager is gone is safe to hold and reports no editing.
    auto target = std::make_shared<ScreenManagerKeyTarget>(first.get());
    first.reset();
    ScreenManagerKeyControllManager::getInstance()->setKeyTarget(target);
    EXPECT_FALSE(target->isEditing());
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 0);
}
