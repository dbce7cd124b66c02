// The script editor on the whole engine: a real python3 script run in the editor-script slot,
// its console text shown, and Stop ending it.
#include "config/datapaths.h"
#include "editors/codeeditor.h"
#include "editors/scripteditstatusbar.h"
#include "editors/scripteditwindow.h"
#include "editors/syntaxprompters.h"
#include "engine/enginerig.h"
#include "engine/scripthost.h"
#include "scripting/pythonmodules.h"
#include "scripting/scripttestutil.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testutil::waitUntil;

// Drives one script through its whole life by the window's menu actions: edit, run, watch the
// console, stop, clear. Starting, console output and ending are waited for with a time limit,
// while effects inside the window are checked right after the step that causes them.
TEST(ScriptEditor, RunShowsTheConsoleAndStopEndsTheScript)
{
    enginetest::EngineRig rig;
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty());
    QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path());
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    QDir().mkpath(profileScriptsDir());
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
    const QString script = profileScriptPath(QStringLiteral("loop"));
    // The file starts out as "pass", so finding "import time" in it later proves that Run wrote
    // the editor's text to disk.
    ASSERT_TRUE(testutil::writeFile(script, "pass\n"));

    // The program's engine relays the console texts of the program-wide script connections; the
    // rig's engine leaves that connection to its user.
    QObject::connect(scriptHost()->scriptConnections()->asObject(), SIGNAL(pyConsoleChanged_SIG(QString)),
                     rig.engine.get(), SIGNAL(pyConsoleChanged_SIG(QString)));
    ScriptEditWindow window(nullptr, script, rig.engine.get());
    // The window is a local variable, so Qt must not delete it when it closes; its destructor runs
    // at the end of the test.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    EXPECT_EQ(window.statusText(), QStringLiteral("Idle"));
    QPlainTextEdit *edit = window.codeEditor();
    edit->selectAll();
    // With everything selected, the insertion replaces "pass". The script prints in two pieces and
    // then loops for good, so it stays in the running state until something ends it.
    edit->insertPlainText(QStringLiteral("import time\nd.getComm().console('hello ')\nd.getComm().console('world')\n"
                                         "while True:\n    time.sleep(0.05)\n"));
    // State changes of other slots do not touch the editor.
    window.pyStateChanged_SLOT(1, 3000);
    EXPECT_FALSE(window.isRunning());

    // The file is read straight after this call without a wait, so the save has to be finished by
    // the time the trigger returns.
    window.menuAction(QStringLiteral("actionRun"))->trigger();
    EXPECT_TRUE(testutil::readFile(script).startsWith("import time\n")); // saved before it runs
    ASSERT_TRUE(waitUntil([&] { return window.isRunning(); }, 30000));
    EXPECT_EQ(window.statusText(), QStringLiteral("Running"));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(window.menuAction(QStringLiteral("actionRun"))->isEnabled());
    // The two pieces must be joined as they come: "hello " and "world" give "hello world", with no
    // line break added between them.
    ASSERT_TRUE(waitUntil([&] { return window.console()->toPlainText() == QStringLiteral("hello world"); }, 30000))
            << window.console()->toPlainText().toStdString();
    const QString shot = testutil::artefactPath(QStringLiteral("script-editor.png"));
    EXPECT_TRUE(window.grab().save(shot));

    window.menuAction(QStringLiteral("actionStop"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !window.isRunning(); }, 30000));
    EXPECT_EQ(window.statusText(), QStringLiteral("Idle"));
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(window.menuAction(QStringLiteral("actionRun"))->isEnabled());
    window.menuAction(QStringLiteral("actionClearConsole"))->trigger();
    EXPECT_TRUE(window.console()->toPlainText().isEmpty());
}

// Run on a script without a file asks for a path; when none is given, one message box appears and
// no start request leaves the engine.
TEST(ScriptEditor, UnsavedNewScriptDoesNotRun)
{
    enginetest::EngineRig rig;
    ScriptEditWindow window(nullptr, QString(), rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.askSavePath = [] {
        return QString();
    };
    QTest::keyClicks(window.codeEditor(), QStringLiteral("print(1)"));
    QStringList boxes;
    QTimer answer;
    answer.setInterval(10);
    // A modal message box holds up the run call in its own event loop. This timer still fires
    // there, notes the text and accepts the box; without it the call would not return. Hidden
    // boxes are skipped, so an accepted one is not noted twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                boxes << box->text();
                box->accept();
            }
        }
    });
    answer.start();
    // The spy has to exist before the run to catch a start request. The overload is spelled out
    // because the signal's name alone is ambiguous.
    QSignalSpy starts(rig.engine.get(), qOverload<ActId, ActSource, QString>(&Engine::startAct_SIG));
    window.actRunTrigged_SLOT();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Document must be saved before running!")});
    EXPECT_TRUE(starts.isEmpty());
    window.codeEditor()->document()->setModified(false); // closing asks nothing
}

TEST(ScriptEditor, StatusBarAndCompletionInTheWindow)
{
    // A status bar outside any window shows its built-in texts, before a script gives it a name.
    ScriptEditStatusBar bare;
    EXPECT_EQ(bare.fileNameText(), QStringLiteral("FileName"));
    EXPECT_EQ(bare.modStateText(), QStringLiteral("Not Modified"));
    EXPECT_EQ(bare.runStateText(), QStringLiteral("Idle"));
    EXPECT_EQ(bare.findChild<QWidget *>(QStringLiteral("lbFileName"))->toolTip(), QStringLiteral("test123"));

    enginetest::EngineRig rig;
    QDir().mkpath(profileScriptsDir());
    const QString script = profileScriptPath(QStringLiteral("complete"));
    ASSERT_TRUE(testutil::writeFile(script, "dev = Device()\n"));
    ScriptEditWindow window(nullptr, script, rig.engine.get());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ScriptEditStatusBar *bar = window.scriptStatusBar();
    EXPECT_EQ(bar->fileNameText(), QStringLiteral("complete.py"));
    // The label shows just the file name, and its tooltip carries the full path.
    EXPECT_EQ(bar->findChild<QWidget *>(QStringLiteral("lbFileName"))->toolTip(), script);
    EXPECT_EQ(bar->modStateText(), QStringLiteral("Not Modified"));
    EXPECT_EQ(bar->runStateText(), QStringLiteral("Idle"));

    CodeEditor *edit = window.codeEditor();
    // A newly loaded document has its cursor at the start. The file ends in a newline, so moving
    // to the end puts the typing on an empty second line.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("dev.getTo"));
    EXPECT_EQ(bar->modStateText(), QStringLiteral("Modified"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(edit->devicePrompter()->isVisible());
    EXPECT_EQ(edit->devicePrompter()->list()->count(), 6);
    EXPECT_TRUE(window.grab().save(testutil::artefactPath(QStringLiteral("script-editor-window.png"))));
    EXPECT_TRUE(edit->devicePrompter()->grab().save(testutil::artefactPath(QStringLiteral("script-prompter.png"))));
    // Return goes to the list, not the editor. The chosen entry replaces the typed part:
    // "dev.getTo" becomes "dev.getToolDiameter( int toolNumber )", without a doubled "getTo".
    QTest::keyClick(edit->devicePrompter()->list(), Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("dev = Device()\ndev.getToolDiameter( int toolNumber )"));
    edit->document()->setModified(false); // closing asks nothing
}
