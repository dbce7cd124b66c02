// The main window's entries into the editors: the G-code editor on the loaded program (open,
// edit, find, replace, save) and the Python actions page among the settings tabs.
#include "engine/enginerig.h"

#include "config/filesmanager.h"
#include "editors/editorentries.h"
#include "editors/gcodeeditwindow.h"
#include "editors/pyactionswidget.h"
#include "editors/scripteditwindow.h"
#include "editors/searchdialog.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "settings/configwindow.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

struct EditorEntriesRig
{
    EditorEntriesRig()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
        window->passwordCheck = [](PasswordType) {
            return true;
        };
    }
    ~EditorEntriesRig()
    {
        if (MultiMessageBox *box = window ? window->messageCollector() : nullptr)
            box->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    enginetest::EngineRig rig;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(EditorEntries, GCodeEditorEditsAndSavesTheLoadedProgram)
{
    EditorEntriesRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("square.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G1 F600 X2\r\nY2\nX0\nY0\nM30\n"));
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    const int loadedBefore = r.rig.rec.loadedFiles.size();
    w.onOpenGCodeClicked();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loadedBefore; }, 30000));

    QAction *edit = w.action(QStringLiteral("actionEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    edit->trigger();
    auto *editor = w.findChild<GCodeEditWindow *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->filePath(), program);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("square.ngc - GCode Editor"));
    QPlainTextEdit *text = editor->editor();
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("G1 F600 X2\nY2")));

    // Typing at the end, then find and replace through the dialog the Find entry opens.
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("(done)"));
    editor->menuAction(QStringLiteral("actionFind"))->trigger();
    SearchDialog *search = editor->searchDialog();
    ASSERT_TRUE(search->isVisible());
    QTest::keyClicks(search->findLineEdit, QStringLiteral("y"));
    text->moveCursor(QTextCursor::Start); // find next searches on from the cursor
    QTest::mouseClick(search->findNextBtn, Qt::LeftButton);
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("Y")); // not case sensitive
    QTest::keyClicks(search->replaceLineEdit, QStringLiteral("Y1"));
    QTest::mouseClick(search->replaceAllBtn, Qt::LeftButton);
    QTest::mouseClick(search->cancelBtn, Qt::LeftButton);
    EXPECT_FALSE(search->isVisible());
    editor->raise();
    const QString shot = testutil::artefactPath(QStringLiteral("gcode-editor.png"));
    EXPECT_TRUE(editor->grab().save(shot));

    ASSERT_TRUE(editor->menuAction(QStringLiteral("actionSave"))->isEnabled());
    // The first line's CR LF: the save asks before it writes LF.
    QStringList asked;
    editor->askWriteChanges = [&](const QString &path, const QString &changes) {
        asked << path + QStringLiteral(": ") + changes;
        return true;
    };
    editor->menuAction(QStringLiteral("actionSave"))->trigger();
    EXPECT_EQ(asked, QStringList{program + QStringLiteral(": line ends CR LF or CR are written as LF")});
    EXPECT_FALSE(editor->menuAction(QStringLiteral("actionSave"))->isEnabled());
    EXPECT_EQ(testutil::readFile(program), QByteArray("G1 F600 X2\nY12\nX0\nY10\nM30\n(done)"));

    // Closing hides the editor; the entry opens the same window again on the program.
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    edit->trigger();
    EXPECT_EQ(w.findChildren<GCodeEditWindow *>().size(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->editor()->toPlainText().endsWith(QStringLiteral("(done)")));
    editor->close();
}

TEST(EditorEntries, SettingsWindowShowsThePyActionsPageBeforeView)
{
    EditorEntriesRig r;
    MainWindow &w = *r.window;
    ASSERT_EQ(r.rig.engine->getState(), EStop);
    w.action(QStringLiteral("actionSettings"))->trigger();
    auto *config = w.findChild<ConfigWindow *>();
    ASSERT_NE(config, nullptr);
    QTabWidget *tabs = config->tabWidget();
    int pyActions = -1;
    int view = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QStringLiteral("PyActions"))
            pyActions = i;
        if (tabs->tabText(i) == QStringLiteral("View"))
            view = i;
    }
    ASSERT_GE(pyActions, 0);
    EXPECT_EQ(view, pyActions + 1);
    EXPECT_EQ(config->indexOfPage(config->findChild<PyActionsWidget *>()), pyActions);
    // The window the operator opens holds all fourteen pages in their fixed order.
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, QStringLiteral("General|MotionPlanner|Special IO|FRO/SRO|Homing order|Axes|Modules|Spindle|MPG|"
                                     "THC|PyActions|View|Key control|Simulator")
                              .split(QLatin1Char('|')));
    config->close();
}

TEST(EditorEntries, ScriptEditorEntryKeepsOneWindow)
{
    EditorEntriesRig r;
    MainWindow &w = *r.window;
    QAction *entry = w.action(QStringLiteral("actionShowScriptEditor"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    entry->trigger();
    const QList<ScriptEditWindow *> editors = w.findChildren<ScriptEditWindow *>();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_TRUE(editors.at(0)->isVisible());
    editors.at(0)->close(); // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.findChildren<ScriptEditWindow *>().isEmpty());
}

// "Edit" (and the engine's edit request) with the editor already open only brings it to the front:
// its edited text stays and no save question comes, also after another program was loaded. Only an
// editor that is not visible opens the loaded program, or asks for a file when none is loaded.
TEST(EditorEntries, EditRaisesAnOpenEditorWithItsTextAndOpensTheLoadedProgramOnlyWhenHidden)
{
    EditorEntriesRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.ngc"));
    const QString second = dir.filePath(QStringLiteral("second.ngc"));
    ASSERT_TRUE(testutil::writeFile(first, "G0 X1\nM30\n"));
    ASSERT_TRUE(testutil::writeFile(second, "G0 Y2\nM30\n"));
    QString chosen = first;
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return chosen;
    };
    const auto load = [&](const QString &path) {
        chosen = path;
        const int before = r.rig.rec.loadedFiles.size();
        w.onOpenGCodeClicked();
        return testutil::waitUntil(
                [&] { return r.rig.rec.loadedFiles.size() > before && r.rig.engine->gCodeFilePath() == path; }, 30000);
    };
    ASSERT_TRUE(load(first));

    QAction *edit = w.action(QStringLiteral("actionEdit"));
    edit->trigger();
    auto *editor = w.findChild<GCodeEditWindow *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->filePath(), first);
    int saveQuestions = 0;
    editor->askMaybeSave = [&] {
        ++saveQuestions;
        return int(QMessageBox::Discard);
    };
    int openDialogs = 0;
    editor->askOpenPath = [&] {
        ++openDialogs;
        return QString();
    };
    QPlainTextEdit *text = editor->editor();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("(edited)"));
    const QString edited = text->toPlainText();
    ASSERT_TRUE(edited.endsWith(QStringLiteral("(edited)")));

    ASSERT_TRUE(load(second));
    // The menu entry and the engine's request alike.
    edit->trigger();
    Q_EMIT r.rig.engine->editGCode_SIG();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.findChildren<GCodeEditWindow *>().size(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->filePath(), first);
    EXPECT_EQ(text->toPlainText(), edited);
    EXPECT_EQ(saveQuestions, 0);
    EXPECT_EQ(openDialogs, 0);

    // Hidden (its changes discarded), the entry opens the program loaded now.
    editor->close();
    EXPECT_EQ(saveQuestions, 1);
    ASSERT_FALSE(editor->isVisible());
    edit->trigger();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->filePath(), second);
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("G0 Y2")));
    EXPECT_EQ(openDialogs, 0);

    // With no program loaded, a hidden editor shows and asks for a file with its own dialog.
    editor->close();
    Q_EMIT r.rig.engine->closeGCodeFile_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.engine->gCodeFilePath().isEmpty(); }, 30000));
    edit->trigger();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(openDialogs, 1);
    editor->close();
}

// The operator opens a large program in the G-code editor while the program may run: the main
// window's E-stop takes real clicks (sent through the X server, as a mouse does) all through the
// editor's load. They waited for the load's end (the highlighter ran the event loop without the
// operator's input, and the editor's busy box blocked every other window). Needs an X display
// with a window manager (ctest GCodeEditorOnVirtualDisplay); skips offscreen.
TEST(EditorOnDisplay, TheMainWindowsEStopAnswersClicksWhileTheEditorLoadsALargeProgram)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EditorEntriesRig r;
    MainWindow &w = *r.window;
    const QDir build(QCoreApplication::applicationDirPath());
    FilesManager::copyDir(build.filePath(QStringLiteral("screens/default")), screenDir(QStringLiteral("default")));
    w.show();
    w.setGeometry(0, 0, 1280, 720);
    w.screenManager()->executeScreen(false);
    QAbstractButton *estop = nullptr;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                WidgetBase *b = WidgetBase::findById(QStringLiteral("btnEstop"));
                estop = b ? qobject_cast<QAbstractButton *>(b->qwidget()) : nullptr;
                return estop && estop->isVisible();
            },
            30000));
    // The operator leaves the controller selection without a choice: the window takes input.
    w.deviceSelectionDialog()->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return w.isEnabled(); }, 30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(500);
    const QPoint target = estop->mapToGlobal(estop->rect().center());
    // Whether the load lasts, as the test last saw it: sends and answers are counted by it alike.
    std::atomic<bool> loading{false};
    std::atomic<int> presses{0};
    int pressesWhileLoading = 0;
    QObject::connect(estop, &QAbstractButton::pressed, [&] {
        if (loading)
            ++pressesWhileLoading;
        ++presses;
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ngc"));
    QByteArray text;
    for (int i = 0; i < 300000; ++i)
        text += "N" + QByteArray::number(i) + " G1 X" + QByteArray::number(i % 500 * 0.1, 'f', 4) + " F1200\n";
    ASSERT_TRUE(testutil::writeFile(path, text));
    GCodeEditWindow *editor = openGCodeEditor(&w, path);
    ASSERT_TRUE(editor->isLoading());
    loading = true;
    // The editor and its busy box stand where they do not cover the E-stop.
    const QRect screen = w.screen()->availableGeometry();
    const int x = target.x() > screen.center().x() ? screen.left() + 20 : screen.right() - 420;
    editor->setGeometry(x, 760, 400, 150);
    for (QWidget *box : QApplication::topLevelWidgets()) {
        if (box->isVisible() && box->windowTitle() == QStringLiteral("Loading GCode File"))
            box->move(x, 640);
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return editor->editor()->document()->blockCount() > 1000; }, 60000));

    // One click after the other, each sent once the one before was answered, while the load lasts.
    std::atomic<int> sent{0};
    std::atomic<int> sentWhileLoading{0};
    std::atomic<bool> stop{false};
    std::thread clicker([&] {
        while (!stop) {
            if (presses.load() == sent.load()) {
                ++sent;
                if (loading)
                    ++sentWhileLoading;
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(target.x()),
                                   QString::number(target.y()), QStringLiteral("click"), QStringLiteral("1")});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    bool shot = false;
    const bool loaded = testutil::waitUntil(
            [&] {
                if (!shot && pressesWhileLoading > 0) {
                    shot = true;
                    EXPECT_TRUE(w.screen()->grabWindow(0).save(
                            testutil::artefactPath(QStringLiteral("gcode-editor-loading.png"))));
                }
                loading = editor->isLoading();
                return !loading;
            },
            300000);
    stop = true;
    clicker.join();
    ASSERT_TRUE(loaded);
    // Every click sent during the load but the last one (which may have come as it ended) was
    // answered during the load, and they were many.
    EXPECT_GE(pressesWhileLoading, sentWhileLoading.load() - 1);
    EXPECT_GE(pressesWhileLoading, 3);
    EXPECT_EQ(editor->editor()->document()->blockCount(), 300001);
}
