// The script editor's files, recent list, stored settings and window choices, on real windows
// offscreen with real files in a temporary folder and the user settings in the rig's folder.
#include "config/datapaths.h"
#include "editors/codeeditor.h"
#include "editors/scripteditstatusbar.h"
#include "editors/scripteditwindow.h"
#include "engine/enginerig.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Answers every message box the window opens with the given button and keeps their texts.
class ScriptEditorBoxAnswerer
{
public:
    // Message boxes block the caller in a nested event loop, and the timer keeps firing inside
    // that loop. So an answerer has to be created before the call that opens the box; created
    // afterwards, it would come too late and the test would hang.
    explicit ScriptEditorBoxAnswerer(QMessageBox::StandardButton answer)
    {
        m_timer.setInterval(10);
        // The connection has no context object besides its sender, so it lasts as long as m_timer.
        // The lambda uses this, which is sound because m_timer is a member and goes away together
        // with the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A box that was already answered can still be listed among the top-level widgets,
                // hidden. The visibility check keeps its text from being recorded a second time on
                // a later tick.
                if (!box || !box->isVisible())
                    continue;
                // Title and text are joined with a colon, so a box titled "Error!" with the text
                // "Can't open file" is kept as "Error!: Can't open file". The expected strings in
                // the tests are written in that joined form.
                texts << box->windowTitle() + QStringLiteral(": ") + box->text();
                // button() gives null when the box does not offer the requested answer. Rejecting
                // it then still ends the nested loop, so a wrong expectation shows up as a failed
                // check and not as a hang.
                if (QAbstractButton *button = box->button(answer))
                    button->click();
                else
                    box->reject();
            }
        });
        m_timer.start();
    }

    QStringList texts;

private:
    // Declared after texts, so it is destroyed first and cannot fire into a list that is already
    // gone.
    QTimer m_timer;
};

// Creates the missing parent folders too, which lets tests pass paths such as "a/job.py". The path
// is handed back so that a file can be written and named in one expression.
QString writeEditorTestScript(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    testutil::writeFile(path, text);
    return path;
}

// Menu order is kept, so the first text belongs to the most recent file. The texts are bare file
// names and do not tell two files of one name apart; compare recentFiles() for that.
QStringList recentFilesMenuTexts(const ScriptEditWindow &window)
{
    QStringList texts;
    for (QAction *action : window.recentFilesMenu()->actions())
        texts << action->text();
    return texts;
}

} // namespace

TEST(ScriptEditorFiles, RecentListKeepsTenMostRecentFirstAndOpensTheRightFile)
{
    // The window receives a plain pointer to the rig's engine. Declaring the rig first means it is
    // destroyed last, after each window that uses its engine.
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    auto window = std::make_unique<ScriptEditWindow>(nullptr, QString(), rig.engine.get());
    // A window deletes itself on close by default. Here the unique_ptr owns it, so that must be
    // off or a close would lead to a second delete. The other tests do the same for their windows
    // on the stack.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(window->recentFilesMenu()->actions().isEmpty());

    QStringList opened;
    // Eleven files, s0.py to s10.py, are one more than the list holds. Prepending puts the names
    // in the order expected of the window, newest first: s10, s9, down to s0.
    for (int i = 0; i < 11; ++i) {
        opened.prepend(writeEditorTestScript(dir.filePath(QStringLiteral("s%1.py").arg(i)),
                                             QByteArray("# ") + QByteArray::number(i)));
        // The false turns off the error box for a file that cannot be opened. It does not turn off
        // the question about unsaved changes, which OpenOverModifiedTextAsksFirst relies on.
        window->actOpenTrigged_SLOT(opened.first(), false);
    }
    // The eleventh drops the oldest.
    EXPECT_EQ(window->recentFiles(), opened.mid(0, 10));
    EXPECT_EQ(recentFilesMenuTexts(*window).first(), QStringLiteral("s10.py"));
    EXPECT_EQ(recentFilesMenuTexts(*window).size(), 10);
    EXPECT_FALSE(window->recentFiles().contains(dir.filePath(QStringLiteral("s0.py"))));

    // Opening one that is in the list moves it to the head without a second entry.
    window->actOpenTrigged_SLOT(dir.filePath(QStringLiteral("s5.py")), false);
    EXPECT_EQ(window->recentFiles().first(), dir.filePath(QStringLiteral("s5.py")));
    EXPECT_EQ(window->recentFiles().count(dir.filePath(QStringLiteral("s5.py"))), 1);
    EXPECT_EQ(window->recentFiles().size(), 10);

    // Two files of one name in different folders: two entries of the same text, each opening its file.
    const QString a = writeEditorTestScript(dir.filePath(QStringLiteral("a/job.py")), "print('a')\n");
    const QString b = writeEditorTestScript(dir.filePath(QStringLiteral("b/job.py")), "print('b')\n");
    window->actOpenTrigged_SLOT(a, false);
    window->actOpenTrigged_SLOT(b, false);
    // The list now begins b/job.py, a/job.py, s5.py. Entry 1 is therefore a's file, and triggering
    // it shows that an entry carries its full path and not just the text it displays.
    QList<QAction *> actions = window->recentFilesMenu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("job.py"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("job.py"));
    // Opening a file rebuilds the menu, so the pointers in actions belong to the old menu from
    // here on. They can still be read only because the old actions are deleted later, not at once.
    actions[1]->trigger();
    EXPECT_EQ(window->filePath(), a);
    EXPECT_EQ(window->codeEditor()->toPlainText(), QStringLiteral("print('a')\n"));
    EXPECT_EQ(window->recentFiles().first(), a);
    // The old menu's actions are gone once the deferred deletes ran.
    QPointer<QAction> old = actions[0];
    // Deferred deletes run when control returns to an event loop, which this test body does not do
    // at this point. Sending the posted events by type makes them run now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // A missing file changes nothing; asked with error boxes it says so.
    const QString missing = dir.filePath(QStringLiteral("gone.py"));
    window->actOpenTrigged_SLOT(missing, false);
    EXPECT_EQ(window->filePath(), a);
    EXPECT_EQ(window->codeEditor()->toPlainText(), QStringLiteral("print('a')\n"));
    {
        // The answerer lives in its own block so that its timer stops before the next steps.
        // Without the second argument the open call reports the missing file, with its full path
        // in the text.
        ScriptEditorBoxAnswerer boxes(QMessageBox::Ok);
        window->actOpenTrigged_SLOT(missing);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Error!: File: '%1' doesn't exists!").arg(missing)});
    }
    EXPECT_FALSE(window->recentFiles().contains(missing));

    // Opened from elsewhere with a missing path: an empty editor without a path.
    ScriptEditWindow fresh(nullptr, missing, rig.engine.get());
    fresh.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(fresh.filePath().isEmpty());
    EXPECT_TRUE(fresh.codeEditor()->toPlainText().isEmpty());
}

// A failed open must leave four things as they were: text, path, status bar name and recent list.
// A window that updated one of them before reading the file would fail here.
TEST(ScriptEditorFiles, UnreadableFileChangesNeitherTextNorPath)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString good = writeEditorTestScript(dir.filePath(QStringLiteral("good.py")), "x = 1\n");
    // A folder of a script's name exists but does not open as a file, whoever runs the test.
    const QString unreadable = dir.filePath(QStringLiteral("folder.py"));
    // mkpath makes a directory although the name ends in .py. An existence test passes for it, so
    // the call gets as far as opening the file and fails there, giving another message than a
    // missing file does.
    QDir().mkpath(unreadable);
    ScriptEditWindow window(nullptr, good, rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ScriptEditorBoxAnswerer boxes(QMessageBox::Ok);
    window.actOpenTrigged_SLOT(unreadable);
    // This message names the file by its base name, so "folder.py" appears as 'folder'. The
    // message for a missing file shows the whole path instead.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Error!: Can't open file: 'folder' !")});
    EXPECT_EQ(window.codeEditor()->toPlainText(), QStringLiteral("x = 1\n"));
    EXPECT_EQ(window.filePath(), good);
    EXPECT_EQ(window.scriptStatusBar()->fileNameText(), QStringLiteral("good.py"));
    EXPECT_EQ(window.recentFiles(), QStringList{good});
}

TEST(ScriptEditorFiles, SaveAddsThePyEndingAndWritesUtf8WithLineFeeds)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    ScriptEditWindow window(nullptr, QString(), rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QString answer;
    // Stands in for the save dialog, which would otherwise block the test. The lambda holds answer
    // by reference, so assigning to answer sets what the next dialog returns, and an empty string
    // means the user cancelled.
    window.askSavePath = [&answer] {
        return answer;
    };
    CodeEditor *edit = window.codeEditor();
    // Actions are looked up by object name, not by their visible text, so a changed caption does
    // not break these lookups.
    QAction *run = window.menuAction(QStringLiteral("actionRun"));
    QAction *save = window.menuAction(QStringLiteral("actionSave"));
    QAction *saveAs = window.menuAction(QStringLiteral("actionSave_As"));
    // An empty document can be neither run nor saved.
    EXPECT_FALSE(run->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(saveAs->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("p"));
    EXPECT_TRUE(run->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(saveAs->isEnabled());
    EXPECT_EQ(window.scriptStatusBar()->modStateText(), QStringLiteral("Modified"));
    // Selecting everything makes the insertion replace the "p" typed above. The document then
    // holds exactly the text that is compared with the saved bytes below.
    edit->selectAll();
    edit->insertPlainText(QStringLiteral("print('żółw')\nx = 2"));

    // A cancelled dialog writes nothing and keeps the document modified.
    answer.clear();
    save->trigger();
    EXPECT_TRUE(window.isModified());
    EXPECT_TRUE(window.filePath().isEmpty());

    // The ending is compared with case: "job.PY" does not count as having it and becomes
    // "job.PY.py", while "done.py" stays as given. The order matters as well, because the last row
    // leaves done.py as the window's path for the steps after the loop.
    const struct
    {
        QString given;
        QString written;
    } names[] = {
            {QStringLiteral("job"), QStringLiteral("job.py")},
            {QStringLiteral("job.PY"), QStringLiteral("job.PY.py")},
            {QStringLiteral("done.py"), QStringLiteral("done.py")},
    };
    for (const auto &name : names) {
        answer = dir.filePath(name.given);
        // trigger() does nothing on a disabled action. The second and third rounds therefore also
        // show that Save As stays enabled after a save, whereas Save itself is disabled until the
        // next edit.
        saveAs->trigger();
        EXPECT_EQ(window.filePath(), dir.filePath(name.written)) << name.given.toStdString();
        // The bytes on disk are compared, not decoded text. The three accented letters take two
        // bytes each in UTF-8, and no carriage return or closing line feed may be added.
        EXPECT_EQ(testutil::readFile(dir.filePath(name.written)), QString("print('żółw')\nx = 2").toUtf8());
        EXPECT_FALSE(window.isModified());
        EXPECT_FALSE(save->isEnabled());
        EXPECT_EQ(window.scriptStatusBar()->fileNameText(), name.written);
        EXPECT_EQ(window.recentFiles().first(), dir.filePath(name.written));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("job"))));

    // Save writes to the path it has without asking.
    answer = QStringLiteral("/never/asked");
    // Typing a character marks the document modified and so enables Save again; without it the
    // trigger below would have no effect and the check would prove nothing.
    QTest::keyClicks(edit, QStringLiteral("#"));
    save->trigger();
    EXPECT_EQ(window.filePath(), dir.filePath(QStringLiteral("done.py")));
    EXPECT_FALSE(window.isModified());

    // A folder that cannot hold the file: the error box says the save failed, the document
    // stays modified.
    QTest::keyClicks(edit, QStringLiteral("#"));
    answer = dir.filePath(QStringLiteral("no/such/folder/job.py"));
    {
        ScriptEditorBoxAnswerer boxes(QMessageBox::Ok);
        // True forces the question for a path even though the document already has one. The answer
        // lies in a folder that does not exist, and the false result tells the caller that nothing
        // was saved.
        EXPECT_FALSE(window.saveDocument(true));
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Error!: Can't save file: 'job'")});
    }
    EXPECT_TRUE(window.isModified());
    EXPECT_TRUE(save->isEnabled());

    // New over a modified document: No drops the text and the path.
    {
        ScriptEditorBoxAnswerer boxes(QMessageBox::No);
        window.actNewTrigged_SLOT();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Warning: Document is not saved. Save it now?")});
    }
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(window.filePath().isEmpty());
    EXPECT_FALSE(window.isModified());
    // Clearing must also empty the undo history, otherwise one undo would bring the dropped text
    // back into a document that has no path.
    EXPECT_FALSE(edit->document()->isUndoAvailable());
    EXPECT_FALSE(run->isEnabled());
}

TEST(ScriptEditorFiles, OpenOverModifiedTextAsksFirst)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString first = writeEditorTestScript(dir.filePath(QStringLiteral("first.py")), "a = 1\n");
    const QString second = writeEditorTestScript(dir.filePath(QStringLiteral("second.py")), "b = 2\n");
    ScriptEditWindow window(nullptr, first, rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // The cursor starts at position 0 after loading, so the typed line lands before the old text.
    // That is why the file later reads "# edited\na = 1\n". Loading must not count as an undo step
    // either.
    EXPECT_EQ(window.codeEditor()->textCursor().position(), 0);
    EXPECT_FALSE(window.codeEditor()->document()->isUndoAvailable());
    QTest::keyClicks(window.codeEditor(), QStringLiteral("# edited"));
    QTest::keyClick(window.codeEditor(), Qt::Key_Return);
    {
        ScriptEditorBoxAnswerer boxes(QMessageBox::Cancel);
        // Cancel has to stop the whole open: the path is still the first file and the edit is
        // still pending. The next block depends on that, since its Yes saves this same edit.
        window.actOpenTrigged_SLOT(second, false);
    }
    EXPECT_EQ(window.filePath(), first);
    EXPECT_TRUE(window.isModified());
    {
        // Yes saves the edit, then the other file opens.
        ScriptEditorBoxAnswerer boxes(QMessageBox::Yes);
        window.actOpenTrigged_SLOT(second, false);
    }
    EXPECT_EQ(testutil::readFile(first), QByteArray("# edited\na = 1\n"));
    EXPECT_EQ(window.filePath(), second);
    EXPECT_EQ(window.codeEditor()->toPlainText(), QStringLiteral("b = 2\n"));
    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(window.scriptStatusBar()->modStateText(), QStringLiteral("Not Modified"));
}

TEST(ScriptEditorFiles, CloseStoresTheSettingsPerProfileAndDeletesTheWindow)
{
    enginetest::EngineRig rig;
    QTemporaryDir dir;
    const QString script = writeEditorTestScript(dir.filePath(QStringLiteral("kept.py")), "k = 1\n");
    // This window keeps its deletion on close, so it must be on the heap. The QPointer turns null
    // when the window is gone, which is how the test sees the deletion.
    QPointer<ScriptEditWindow> window = new ScriptEditWindow(nullptr, script, rig.engine.get());
    window->show();
    // Size and splitter positions are settled only once the window is really shown, so the test
    // waits for that before it sets and reads them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(700, 500);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(17);
    window->codeEditor()->document()->setDefaultFont(font);
    window->splitter()->setSizes({300, 150});
    // The splitter fits the requested 300 and 150 to the room it has. The sizes it ended up with
    // are read back and compared later, not the requested ones.
    const QList<int> sizes = window->splitter()->sizes();

    // Modified and Cancel: the window stays, the settings are stored anyway.
    QTest::keyClicks(window->codeEditor(), QStringLiteral("x"));
    QSignalSpy closed(window.data(), &ScriptEditWindow::closed_SIG);
    {
        ScriptEditorBoxAnswerer boxes(QMessageBox::Cancel);
        // close() returns false when the window refuses the close event. Settings are written
        // before or despite the refusal, so the checks below find them although the window stays
        // open.
        EXPECT_FALSE(window->close());
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_TRUE(closed.isEmpty());
    // An assertion, because the following lines use the window through the pointer and would crash
    // on null.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    QSettings settings;
    // Each profile has its own settings group, formed from "ScriptEditWindow_" and the profile
    // name. The rig starts in the profile Router.
    const QString group = QStringLiteral("ScriptEditWindow_Router/");
    EXPECT_EQ(window->settingsGroup(), QStringLiteral("ScriptEditWindow_Router"));
    EXPECT_EQ(settings.value(group + QStringLiteral("recent")).toStringList(), QStringList{script});
    EXPECT_FALSE(settings.value(group + QStringLiteral("geometry")).toByteArray().isEmpty());
    EXPECT_FALSE(settings.value(group + QStringLiteral("splitst")).toByteArray().isEmpty());

    // No: closes without writing, deletes the window and says so.
    {
        ScriptEditorBoxAnswerer boxes(QMessageBox::No);
        EXPECT_TRUE(window->close());
    }
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(testutil::readFile(script), QByteArray("k = 1\n"));
    // The window is deleted through the event loop some time after close() returns. qWaitFor keeps
    // processing events until the pointer is null, for at most 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 30000));

    // The next window of the profile comes back as it was left.
    ScriptEditWindow again(nullptr, QString(), rig.engine.get());
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.size(), QSize(700, 500));
    EXPECT_EQ(again.splitter()->sizes(), sizes);
    EXPECT_EQ(again.codeEditor()->document()->defaultFont().pointSize(), 17);
    EXPECT_EQ(again.recentFiles(), QStringList{script});
    EXPECT_TRUE(again.filePath().isEmpty());
    EXPECT_TRUE(again.grab().save(testutil::artefactPath(QStringLiteral("script-editor-reopened.png"))));

    // Another profile has its own: no recent list, the default font and size; a stored font
    // text that does not parse gives the fixed-pitch font; a longer stored list is shown whole
    // until the next addition.
    setCurrentProfileName(QStringLiteral("Laser"));
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << dir.filePath(QStringLiteral("l%1.py").arg(i));
    // No family: not a font description.
    settings.setValue(QStringLiteral("ScriptEditWindow_Laser/font"), QStringLiteral(",12,-1,5,50,0,0,0,0,0"));
    settings.setValue(QStringLiteral("ScriptEditWindow_Laser/recent"), twelve);
    settings.sync();
    ScriptEditWindow other(nullptr, QString(), rig.engine.get());
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(other.codeEditor()->document()->defaultFont().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(other.recentFiles(), twelve);
    EXPECT_EQ(other.recentFilesMenu()->actions().size(), 12);
    // Opening a file puts it in front of the twelve stored ones and cuts the thirteen down to ten.
    // The limit is applied when an entry is added, not when the list is loaded.
    other.actOpenTrigged_SLOT(script, false);
    EXPECT_EQ(other.recentFiles().size(), 10);
    EXPECT_EQ(other.recentFiles().first(), script);
    EXPECT_EQ(other.recentFilesMenu()->actions().size(), 10);
}

// The choice is stored under a key without a profile name, unlike the font, geometry and recent
// list. Switching profiles between the two windows shows the difference.
TEST(ScriptEditorFiles, StayOnTopHoldsInEveryProfile)
{
    enginetest::EngineRig rig;
    {
        ScriptEditWindow window(nullptr, QString(), rig.engine.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QAction *onTop = window.menuAction(QStringLiteral("actionAlways_On_Top"));
        EXPECT_TRUE(onTop->isCheckable());
        EXPECT_FALSE(onTop->isChecked());
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags change, so the window has to be shown again afterwards.
        // That is why it is visible here although the test did not call show().
        onTop->trigger();
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(QSettings().value(QStringLiteral("ScriptEditWindowOnTop")).toBool());
    }
    setCurrentProfileName(QStringLiteral("Plasma"));
    ScriptEditWindow next(nullptr, QString(), rig.engine.get());
    next.setAttribute(Qt::WA_DeleteOnClose, false);
    // The stored choice shows the window by itself, on top.
    EXPECT_TRUE(next.isVisible());
    EXPECT_TRUE(next.menuAction(QStringLiteral("actionAlways_On_Top"))->isChecked());
    EXPECT_TRUE(next.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    next.menuAction(QStringLiteral("actionAlways_On_Top"))->trigger();
    EXPECT_FALSE(next.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(QSettings().value(QStringLiteral("ScriptEditWindowOnTop")).toBool());
}

TEST(ScriptEditorFiles, FontDialogChoiceBecomesTheDocumentFont)
{
    enginetest::EngineRig rig;
    ScriptEditWindow window(nullptr, QString(), rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QAction *font = window.menuAction(QStringLiteral("actionFont"));
    // On the tool bar only, with its icon.
    EXPECT_TRUE(font->associatedWidgets().contains(window.findChild<QToolBar *>(QStringLiteral("toolBar"))));
    // The cast gives null for a widget that is not a menu, so one menu holding the action is
    // enough to fail the test, and the message names that menu.
    for (QWidget *w : font->associatedWidgets())
        EXPECT_EQ(qobject_cast<QMenu *>(w), nullptr) << w->objectName().toStdString();
    EXPECT_FALSE(font->icon().isNull());
    const QFont before = window.codeEditor()->document()->defaultFont();

    // Call this before triggering the action: the dialog runs its own event loop and trigger()
    // returns only when it is closed. The single-shot timer fires inside that loop and operates
    // the dialog.
    const auto chooseWith = [](bool accept) {
        // accept is captured by value because chooseWith has already returned when the timer
        // fires.
        QTimer::singleShot(50, [accept] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFontDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Font"));
                EXPECT_TRUE(dialog->testOption(QFontDialog::MonospacedFonts));
                QFont chosen = dialog->currentFont();
                chosen.setPointSize(18);
                // The new font is set in the dialog in both cases. With a rejected dialog the
                // document must keep its old font, which shows that the choice is applied on
                // acceptance and not while choosing.
                dialog->setCurrentFont(chosen);
                accept ? dialog->accept() : dialog->reject();
            }
        });
    };
    chooseWith(false);
    font->trigger();
    EXPECT_EQ(window.codeEditor()->document()->defaultFont(), before);
    chooseWith(true);
    font->trigger();
    EXPECT_EQ(window.codeEditor()->document()->defaultFont().pointSize(), 18);
}

TEST(ScriptEditorFiles, MenusToolBarAndIcons)
{
    enginetest::EngineRig rig;
    ScriptEditWindow window(nullptr, QString(), rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrin\u2122 Python Script Editor"));
    // Separators are written as "|", so one comparison checks the texts, their order and the
    // grouping.
    const auto names = [](const QList<QAction *> &actions) {
        QStringList list;
        for (QAction *action : actions)
            list << (action->isSeparator() ? QStringLiteral("|") : action->text());
        return list;
    };
    QStringList menus;
    for (QAction *menu : window.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"File", "View", "Execute", "Console"}));
    EXPECT_EQ(names(window.findChild<QMenu *>(QStringLiteral("menuFile"))->actions()),
              (QStringList{"New", "Open", "Save", "Save As..", "|", "Quit", "|", "Recent Files"}));
    EXPECT_EQ(names(window.findChild<QToolBar *>(QStringLiteral("toolBar"))->actions()),
              (QStringList{"Run", "Stop", "|", "Stop Trajectory Planner", "|", "Clear Console", "|", "Font"}));

    // An empty shortcut means the action must have none. The icon column is compared for equality,
    // so an action marked false fails if it gains an icon.
    const struct
    {
        const char *name;
        const char *shortcut;
        bool icon;
    } actions[] = {
            {"actionNew", "Ctrl+N", true},    {"actionOpen", "Ctrl+O", true},
            {"actionSave", "Ctrl+S", true},   {"actionSave_As", "Ctrl+Shift+S", true},
            {"actionQuit", "", true},         {"actionRun", "Ctrl+R", true},
            {"actionStop", "Ctrl+B", true},   {"actionStopTrajectoryPlanner", "", true},
            {"actionClearConsole", "", true}, {"actionAlways_On_Top", "", false},
            {"actionFont", "", true},
    };
    for (const auto &expected : actions) {
        QAction *action = window.menuAction(QLatin1String(expected.name));
        ASSERT_NE(action, nullptr) << expected.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(expected.shortcut))) << expected.name;
        // Every icon is in the program's resources: none may come out empty.
        EXPECT_EQ(!action->icon().isNull() && !action->icon().pixmap(16, 16).isNull(), expected.icon) << expected.name;
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The picture is kept for people to look at. The check itself covers only that it could be
    // written.
    EXPECT_TRUE(window.grab().save(testutil::artefactPath(QStringLiteral("script-editor-empty.png"))));
}
