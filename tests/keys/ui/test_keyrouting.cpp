// Key event routing: which events press and release the functions of the window in focus, which
// are swallowed, and what a change of focus releases. Driven through the router as the main
// window's event filter drives it, with the program's jog keys recording into a test engine.
#include "keystestutil.h"

#include "config/ui/askpassworddialog.h"
#include "screen/placeholderwidget.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace keystest;

namespace {

// The smallest real password prompt.
class PasswordPrompt : public AskPasswordDialog
{
protected:
    // The real prompt leaves its text and its password check to a subclass. Answering false means
    // no input is accepted, which is enough here because the tests need the dialog's type and
    // never its answer.
    QString promptText() const override { return QStringLiteral("Password"); }
    bool checkPassword(const QString &) const override { return false; }
};

// Drives the router without a real main window: SetUp declares the main window current, and the
// events go to a bare widget that belongs to no recognised window.
class KeyRoutingTest : public ::testing::Test
{
protected:
    // Routing depends on the current window, and the plain widget used as receiver would resolve
    // to None, so the parent is set directly instead of through a focus change.
    void SetUp() override { router.currentKeyEventParentChanged(KeyEventParent::MainWindow); }

    // Asks the main window's manager whichever window is current, so it still answers after the
    // focus has gone to None.
    bool pressed(const char *name)
    {
        return router.getDialogKeyEventsManager(KeyEventParent::MainWindow)->isPressed(jogId(name));
    }

    // Declared before jogKeys, which is given its address. Members are destroyed in reverse order,
    // so the router goes first and the engine last.
    RecordingEngine engine;
    JogKeysOn jogKeys{&engine};
    KeyEventsRouter router;
    QWidget focused;
};

} // namespace

// The rows are one story told to one router, so their order matters: each starts from the state
// the row before it left.
TEST_F(KeyRoutingTest, PressAndReleaseSwallowedAutoRepeatPassesOn)
{
    const struct
    {
        const char *step;
        QEvent::Type type;
        int key;
        bool autoRepeat;
        // The expected return value of handleKeyEvent: true means that the widget in focus must
        // not see the event.
        bool swallowed;
        bool xPlus;
        // The whole record up to and including this step, not what the step adds. X + adds 12 when
        // it goes down and 13 when it is let go, so {12} after the repeated press shows that no
        // second jog was started.
        QList<int> events;
    } steps[] = {
            {"press Right", QEvent::KeyPress, Qt::Key_Right, false, true, true, {12}},
            {"repeated press", QEvent::KeyPress, Qt::Key_Right, true, false, true, {12}},
            {"repeated release", QEvent::KeyRelease, Qt::Key_Right, true, false, true, {12}},
            {"press F7, bound to nothing", QEvent::KeyPress, Qt::Key_F7, false, false, true, {12}},
            {"release F7", QEvent::KeyRelease, Qt::Key_F7, false, false, true, {12}},
            {"release Right", QEvent::KeyRelease, Qt::Key_Right, false, true, false, {12, 13}},
            {"release Right again", QEvent::KeyRelease, Qt::Key_Right, false, false, false, {12, 13}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // Built by hand because the auto-repeat flag is the last constructor argument, behind the
        // text.
        QKeyEvent event(s.type, s.key, Qt::NoModifier, QString(), s.autoRepeat);
        EXPECT_EQ(router.handleKeyEvent(&focused, &event), s.swallowed);
        EXPECT_EQ(pressed("X +"), s.xPlus);
        EXPECT_EQ(engine.jogEvents, s.events);
    }
}

// Fast is bound to Shift with no key and X + to Right with no modifier, yet both must be pressed
// together. This works because the chords tried for a held key include the key without its
// modifiers.
TEST_F(KeyRoutingTest, ShiftAloneIsFastAndCombinesWithAnAxisKey)
{
    // The modifiers passed are those in force after the event: Shift is set when the Shift key
    // goes down and missing when it comes up.
    EXPECT_TRUE(press(router, &focused, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_TRUE(pressed("Fast"));
    EXPECT_TRUE(router.getHeldKeys().isEmpty()) << "a modifier key is never a held key";
    EXPECT_TRUE(press(router, &focused, Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(pressed("Fast"));
    EXPECT_TRUE(pressed("X +"));
    // Shift let go first: only Fast is released, the X jog goes on.
    EXPECT_TRUE(release(router, &focused, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_FALSE(pressed("Fast"));
    EXPECT_TRUE(pressed("X +"));
    // There is still no 13 here, so letting go of Shift did not stop the jog.
    EXPECT_EQ(engine.jogEvents, (QList<int>{12}));
    // Asserted rather than expected because the next line indexes the list. Of the two recorded
    // speeds only the first is compared.
    ASSERT_EQ(engine.speeds.size(), 2);
    EXPECT_EQ(engine.speeds[0], 100.0f);
    EXPECT_TRUE(release(router, &focused, Qt::Key_Right, Qt::NoModifier));
    EXPECT_EQ(engine.jogEvents, (QList<int>{12, 13}));
}

// Runs through two kinds of focus change, one within the main window and one to no window at all,
// with Shift and Right held both times.
TEST_F(KeyRoutingTest, FocusChangesReleaseAllButModifierChords)
{
    press(router, &focused, Qt::Key_Shift, Qt::ShiftModifier);
    press(router, &focused, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(pressed("X +"));
    // Another widget of the same window: the held key is forgotten, Shift still counts.
    router.currentKeyEventParentChanged(KeyEventParent::MainWindow);
    // Naming the same window again still counts as a focus change. The held keys are dropped,
    // which ends the jog with 13, but the modifiers stay and with them Fast.
    EXPECT_FALSE(pressed("X +"));
    EXPECT_TRUE(pressed("Fast"));
    EXPECT_EQ(engine.jogEvents, (QList<int>{12, 13}));

    // The program loses the focus: the viewer reports None and nothing stays pressed after the
    // next event; presses are no longer handled, releases still are recorded.
    press(router, &focused, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(pressed("X +"));
    // The application's signal is emitted by hand, with no widget as the new focus, so the test
    // does not depend on a window system moving the focus.
    Q_EMIT qApp->focusChanged(&focused, nullptr);
    EXPECT_EQ(router.getCurrent(), nullptr);
    EXPECT_FALSE(pressed("X +"));
    EXPECT_EQ(engine.jogEvents, (QList<int>{12, 13, 12, 13}));
    // With no current window the press is neither swallowed nor added to the held keys, so it
    // cannot start a jog later when a window becomes current.
    EXPECT_FALSE(press(router, &focused, Qt::Key_Left));
    EXPECT_TRUE(router.getHeldKeys().isEmpty());
    EXPECT_FALSE(release(router, &focused, Qt::Key_Left));
    EXPECT_EQ(engine.jogEvents, (QList<int>{12, 13, 12, 13}));
}

TEST_F(KeyRoutingTest, BlockKeyEventsScreenWidgetAndItsChildrenAreExempt)
{
    PlaceholderWidget screenWidget(QStringLiteral("Label"));
    // Owned by the screen widget. The first press goes to this child to show that the flag is
    // looked up through the parents and not just on the receiver.
    auto *child = new QLineEdit(&screenWidget);
    screenWidget.setBlockKeyEvents(true);
    EXPECT_FALSE(press(router, child, Qt::Key_Right));
    EXPECT_FALSE(press(router, &screenWidget, Qt::Key_Right));
    EXPECT_FALSE(pressed("X +"));
    EXPECT_TRUE(router.getHeldKeys().isEmpty()) << "a refused press is not recorded";
    screenWidget.setBlockKeyEvents(false);
    // Clearing the flag takes effect with the next event. That Right works now also shows that the
    // refused presses left nothing behind.
    EXPECT_TRUE(press(router, child, Qt::Key_Right));
    EXPECT_TRUE(release(router, child, Qt::Key_Right));
}

// Qt delivers a key to the window object first and then to the widget in focus, and an
// application-wide event filter sees both. Acting on the first would handle one keystroke twice or
// keep it from the widget.
TEST_F(KeyRoutingTest, EventsToTheWindowObjectAreLeftForTheWidget)
{
    // A widget has no window handle until its native window has been created, which showing it
    // does.
    focused.show();
    QWindow *window = focused.windowHandle();
    ASSERT_NE(window, nullptr);
    // The class is private to Qt, so it can be recognised only by its name.
    ASSERT_TRUE(window->inherits("QWidgetWindow"));
    EXPECT_FALSE(press(router, window, Qt::Key_Right));
    EXPECT_FALSE(pressed("X +"));
    EXPECT_TRUE(press(router, &focused, Qt::Key_Right));
    // A release sent to the window is ignored just like a press: X + stays down until the widget
    // gets the same release.
    EXPECT_FALSE(release(router, window, Qt::Key_Right));
    EXPECT_TRUE(pressed("X +"));
    EXPECT_TRUE(release(router, &focused, Qt::Key_Right));
}

TEST_F(KeyRoutingTest, EditorOverrideRoutesEveryWindowToTheEditorKeys)
{
    // The viewer is one object shared by the whole process, so the override set below must be
    // cleared before the test ends or it would carry over into later tests.
    CurrentKeyEventParentViewer *viewer = CurrentKeyEventParentViewer::getInstance();
    QMainWindow main;
    auto *field = new QLineEdit(&main);
    viewer->setGuiEditorOverride();
    // The field sits in a QMainWindow, yet with the override set before this signal the editor's
    // manager becomes the current one.
    Q_EMIT qApp->focusChanged(nullptr, field);
    EXPECT_EQ(router.getCurrent(), router.getDialogKeyEventsManager(KeyEventParent::GuiEditor));
    // The jog keys are off; Ctrl+Z presses the editor's Undo (inert: nothing is being edited).
    EXPECT_FALSE(press(router, field, Qt::Key_Right));
    EXPECT_TRUE(press(router, field, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(router.getDialogKeyEventsManager(KeyEventParent::GuiEditor)
                        ->isPressed(KeyFunctionId(QStringLiteral("Screen manager"), QStringLiteral("Undo"))));
    release(router, field, Qt::Key_Z, Qt::NoModifier);
    // Cleared before the last focus change, so that the viewer works out that change without the
    // override.
    viewer->clearGuiEditorOverride();
    Q_EMIT qApp->focusChanged(field, nullptr);
    EXPECT_EQ(engine.jogEvents, QList<int>());
}

// The lookup climbs from the widget through its parents and stops at the first dialog, known or
// not. A widget with no recognised window above it gives None, as does a null pointer.
TEST(KeyEventParentTest, InnermostRecognisedWindowDecides)
{
    EXPECT_EQ(CurrentKeyEventParentViewer::keyEventParentOf(nullptr), KeyEventParent::None);
    QWidget plain;
    auto *inPlain = new QLineEdit(&plain);
    EXPECT_EQ(CurrentKeyEventParentViewer::keyEventParentOf(inPlain), KeyEventParent::None);
    PasswordPrompt password;
    auto *inPassword = new QLineEdit(&password);
    EXPECT_EQ(CurrentKeyEventParentViewer::keyEventParentOf(inPassword), KeyEventParent::AskPasswordDialog);
    // Any other dialog in between hides the window around it.
    QDialog other(&password);
    auto *inOther = new QLineEdit(&other);
    // The password prompt is still an ancestor here, but the plain dialog is met first and ends
    // the search.
    EXPECT_EQ(CurrentKeyEventParentViewer::keyEventParentOf(inOther), KeyEventParent::None);
    EXPECT_EQ(keyEventParentText(KeyEventParent::MainWindow), QStringLiteral("Main window"));
    EXPECT_EQ(keyEventParentText(KeyEventParent::GuiEditor), QStringLiteral("GUI editor"));
    // A value outside the enumeration gives an empty text.
    EXPECT_EQ(keyEventParentText(KeyEventParent(9)), QString());
}

TEST(HeldKeysTest, ModifierCombinationsAndChords)
{
    using M = Qt::KeyboardModifiers;
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        // Compared as a list, so both the order and repeated entries count.
        QList<M> active;
        // The empty combination is counted too: no modifier gives 1, and Shift alone gives 2,
        // namely none and Shift.
        int combinations;
    } cases[] = {
            {Qt::NoModifier, {}, 1},
            {Qt::ShiftModifier, {Qt::ShiftModifier}, 2},
            {Qt::ShiftModifier | Qt::AltModifier, {Qt::ShiftModifier, Qt::AltModifier, Qt::AltModifier}, 8},
            {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
             {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::AltModifier},
             5},
            {Qt::MetaModifier | Qt::KeypadModifier, {}, 1},
    };
    for (const auto &c : cases) {
        HeldKeys held;
        held.setModifiers(c.modifiers);
        EXPECT_EQ(held.getActiveModifiers(), c.active) << int(c.modifiers);
        EXPECT_EQ(held.getModifierCombinations().size(), c.combinations) << int(c.modifiers);
    }
    HeldKeys held;
    held.addKey(Qt::Key_Right);
    held.addKey(Qt::Key_Shift);
    held.setModifiers(Qt::ShiftModifier);
    // Right is combined with both modifier combinations, which gives Right and Shift+Right, and
    // Shift on its own follows. Adding Key_Shift contributed no chord with a key of its own.
    EXPECT_EQ(held.getKeySequences(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_Right), QKeySequence(Qt::SHIFT + Qt::Key_Right),
                                   QKeySequence(int(Qt::ShiftModifier))}));
    // Shift and Alt: Shift+Alt with the key is among the chords; with Control too it is not.
    held.setModifiers(Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(held.getKeySequences().contains(QKeySequence(Qt::SHIFT + Qt::ALT + Qt::Key_Right)));
    held.setModifiers(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    EXPECT_FALSE(held.getKeySequences().contains(QKeySequence(Qt::SHIFT + Qt::ALT + Qt::Key_Right)));
    // Clearing drops the keys but keeps the modifiers, and isEmpty looks at the keys alone. This
    // is what lets Fast survive a focus change while Shift is down.
    held.clear();
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(held.getModifiers(), Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
}

TEST(KeyFunctionExecutorTest, EachActionRunsOncePerChangeOfState)
{
    int pressedRuns = 0;
    int releasedRuns = 0;
    // Both calls return whether the state changed. A new executor counts as released, so the
    // release that comes first does nothing.
    KeyFunctionExecutor executor([&] { ++pressedRuns; }, [&] { ++releasedRuns; });
    EXPECT_FALSE(executor.release());
    EXPECT_TRUE(executor.press());
    EXPECT_FALSE(executor.press());
    EXPECT_TRUE(executor.release());
    EXPECT_FALSE(executor.release());
    // Five calls were made, but just one press and one release changed the state, and only those
    // ran their action.
    EXPECT_EQ(pressedRuns, 1);
    EXPECT_EQ(releasedRuns, 1);
    KeyFunctionExecutor empty({}, {});
    EXPECT_TRUE(empty.press()) << "an empty action still changes the state";
}
