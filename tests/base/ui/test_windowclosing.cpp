// The program's windows as the operator closes them: Escape, the close button and the program's
// own close all run a window's clean-up (the editors' question about unsaved changes included); the entries of the work offsets window and the timers
// debug dialog; a question stands in front of the window it blocks; the status bar and the
// operator screen never widen or heighten the main window past the screen.
#include "engine/enginerig.h"

#include "diagnostics/ui/autotuningstartdialog.h"
#include "diagnostics/ui/autotuningwindow.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/pidtestdevice.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "diagnostics/ui/timersdbgdialog.h"
#include "diagview/diaggraph.h"
#include "diagview/diagnosticwindow.h"
#include "editors/codeeditor.h"
#include "editors/gcodeeditwindow.h"
#include "editors/scripteditwindow.h"
#include "editors/syntaxprompter.h"
#include "engine/engine.h"
#include "mainwindow/aboutwindow.h"
#include "mainwindow/debugconsolewindow.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/operatormessages.h"
#include "mainwindow/statusbarwidget.h"
#include "params/params.h"
#include "screen/boxlayout.h"
#include "screen/screenmanager.h"
#include "screeneditor/editguidialog.h"
#include "settings/configwindow.h"
#include "settings/workoffsets.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace enginetest;

namespace {

// Answers every modal box with `answer` and records its title.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || !box->button(m_answer))
                    continue;
                titles << box->windowTitle();
                if (inspect)
                    inspect(box);
                box->button(m_answer)->click();
                return;
            }
        });
        m_timer.start();
    }
    QStringList titles;
    std::function<void(QMessageBox *)> inspect;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// The real main window on an engine of the test's own, the application's event filter as in the
// program (key events pass the keyboard layer, the close asks).
struct ProgramWindow
{
    ProgramWindow()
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
        qApp->installEventFilter(window.get());
        window->show();
        window->setEnabled(true);
    }
    ~ProgramWindow()
    {
        if (window) {
            qApp->removeEventFilter(window.get());
            if (MultiMessageBox *box = window->messageCollector())
                box->close();
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EngineRig rig;
    std::unique_ptr<MainWindow> window;
};

template<typename T>
QList<T *> visibleWindows()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    }
    return found;
}

// The action of a menu (or of a menu's submenu) by its object name.
QAction *menuEntry(MainWindow &w, const QString &name)
{
    for (QMenu *menu : w.menus()) {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == name)
                return a;
        }
    }
    return nullptr;
}

enum class CloseBy { Escape, CloseButton };

void closeWindow(QWidget *window, CloseBy how)
{
    if (how == CloseBy::Escape) {
        window->activateWindow();
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        window->close();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ctrl+Shift+G on the main window, as the operator presses it with the main window in front.
void pressGraphShortcut(MainWindow &w)
{
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
}

// A program loaded through File > Open, for the G-code editor's entry.
bool loadProgramThroughTheMenu(ProgramWindow &p, const QString &program)
{
    p.window->programFileChooser = [program](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    const int loadedBefore = p.rig.rec.loadedFiles.size();
    p.window->onOpenGCodeClicked();
    return testutil::waitUntil([&] { return p.rig.rec.loadedFiles.size() > loadedBefore; }, 30000);
}

// Answers each modal box by its text and records the texts in order.
class AnswersByText : public QObject
{
public:
    explicit AnswersByText(QMap<QString, QMessageBox::StandardButton> answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || !m_answers.contains(box->text()))
                    continue;
                asked << box->text();
                box->button(m_answers.value(box->text()))->click();
                return;
            }
        });
        m_timer.start();
    }
    QStringList asked;

private:
    QMap<QString, QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
};

} // namespace

// Escape and the close button end every dialog that cleans up as it closes in the same state:
// the window is gone, and its entry opens a working one again (before, Escape only hid these
// dialogs, and their entries then raised a hidden window or did nothing).
TEST(WindowClosing, EscapeAndTheCloseButtonCleanUpAlike)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    struct Case
    {
        const char *name;
        std::function<QWidget *()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
            {"diagnostic window",
             [&] {
                 w.action(QStringLiteral("actionZERBIN_IP_Monitor"))->trigger();
                 return visibleWindows<DiagnosticWindow>().value(0);
             },
             [] {
                 return !visibleWindows<DiagnosticWindow>().isEmpty();
             }},
            {"counters graph",
             [&] {
                 w.showGraphDbg_SLOT();
                 return w.findChild<DiagGraph *>();
             },
             [&] {
                 return isDiagGraphOpen() && w.findChild<DiagGraph *>() && w.findChild<DiagGraph *>()->isVisible();
             }},
            {"debug console",
             [&] {
                 w.action(QStringLiteral("actionShowDebugConsole"))->trigger();
                 return w.debugConsoleWindow();
             },
             [&] {
                 return w.debugConsoleWindow() && w.debugConsoleWindow()->isVisible();
             }},
            {"about",
             [&] {
                 w.action(QStringLiteral("actionAbout"))->trigger();
                 return AboutWindow::getInstancesCount() > 0 ? AboutWindow::getInstance() : nullptr;
             },
             [] {
                 return AboutWindow::getInstancesCount() > 0 && AboutWindow::getInstance()->isVisible();
             }},
            {"settings",
             [&] {
                 w.action(QStringLiteral("actionSettings"))->trigger();
                 return visibleWindows<ConfigWindow>().value(0);
             },
             [] {
                 return !visibleWindows<ConfigWindow>().isEmpty();
             }},
    };
    for (const Case &c : cases) {
        for (CloseBy how : {CloseBy::Escape, CloseBy::CloseButton}) {
            const char *way = how == CloseBy::Escape ? "Escape" : "close button";
            QPointer<QWidget> first = c.open();
            ASSERT_NE(first, nullptr) << c.name;
            ASSERT_TRUE(c.isOpen()) << c.name;
            closeWindow(first, how);
            EXPECT_TRUE(first.isNull()) << c.name << " stays after " << way;
            EXPECT_FALSE(c.isOpen()) << c.name << " after " << way;
            // The entry opens a visible window again.
            QPointer<QWidget> again = c.open();
            ASSERT_NE(again, nullptr) << c.name << " after " << way;
            EXPECT_TRUE(c.isOpen()) << c.name << " after " << way;
            closeWindow(again, CloseBy::CloseButton);
        }
    }
}

// Escape typed into the G-code editor and the script editor closes them as their close buttons
// do, with the same question about unsaved changes: Cancel keeps the window and the text,
// Discard (No) closes it; unchanged, they close at once. An open completion list takes the Escape
// for itself. (Before, Escape did nothing in either editor.)
TEST(WindowClosing, EscapeClosesTheEditorsAsTheirCloseButtonsDo)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("square.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G1 F600 X2\nM30\n"));
    ASSERT_TRUE(loadProgramThroughTheMenu(p, program));

    for (CloseBy how : {CloseBy::Escape, CloseBy::CloseButton}) {
        const char *way = how == CloseBy::Escape ? "Escape" : "close button";
        // As the operator closes it: Escape typed where the focus is, in the text.
        const auto closeEditor = [how](QWidget *window, QWidget *text) {
            if (how == CloseBy::Escape) {
                window->activateWindow();
                text->setFocus();
                QTest::keyClick(text, Qt::Key_Escape);
            } else {
                window->close();
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        // The G-code editor on the loaded program.
        w.action(QStringLiteral("actionEdit"))->trigger();
        auto *gcode = w.findChild<GCodeEditWindow *>();
        ASSERT_NE(gcode, nullptr);
        ASSERT_TRUE(gcode->isVisible());
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            closeEditor(gcode, gcode->editor());
            EXPECT_TRUE(cancel.titles.isEmpty()) << way;
        }
        ASSERT_FALSE(gcode->isVisible()) << way;
        w.action(QStringLiteral("actionEdit"))->trigger();
        ASSERT_TRUE(gcode->isVisible());
        gcode->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(gcode->editor(), QStringLiteral("(changed)"));
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            cancel.inspect = [](QMessageBox *box) {
                EXPECT_EQ(box->text(), QStringLiteral("The document has been modified."));
            };
            closeEditor(gcode, gcode->editor());
            EXPECT_EQ(cancel.titles.size(), 1) << way;
        }
        EXPECT_TRUE(gcode->isVisible()) << way;
        EXPECT_TRUE(gcode->editor()->toPlainText().endsWith(QStringLiteral("(changed)"))) << way;
        {
            BoxAnswerer discard(QMessageBox::Discard);
            closeEditor(gcode, gcode->editor());
            EXPECT_EQ(discard.titles.size(), 1) << way;
        }
        ASSERT_FALSE(gcode->isVisible()) << way;
        EXPECT_EQ(testutil::readFile(program), QByteArray("G1 F600 X2\nM30\n")) << way;

        // The script editor, empty, from the Macro menu: it is gone once closed.
        w.action(QStringLiteral("actionShowScriptEditor"))->trigger();
        QPointer<ScriptEditWindow> script = w.findChild<ScriptEditWindow *>();
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(script->isVisible());
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            closeEditor(script, script->codeEditor());
            EXPECT_TRUE(cancel.titles.isEmpty()) << way;
        }
        ASSERT_TRUE(script.isNull()) << way;
        w.action(QStringLiteral("actionShowScriptEditor"))->trigger();
        script = w.findChild<ScriptEditWindow *>();
        ASSERT_NE(script, nullptr);
        QTest::keyClicks(script->codeEditor(), QStringLiteral("d."));
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            closeEditor(script, script->codeEditor());
            EXPECT_EQ(cancel.titles, QStringList{QStringLiteral("Warning")}) << way;
        }
        ASSERT_FALSE(script.isNull()) << way;
        EXPECT_TRUE(script->isVisible()) << way;
        EXPECT_EQ(script->codeEditor()->toPlainText(), QStringLiteral("d.")) << way;
        if (how == CloseBy::Escape) {
            // The completion list takes the Escape: it closes, the window stays.
            script->codeEditor()->setFocus();
            QTest::keyClick(script->codeEditor(), Qt::Key_Space, Qt::ControlModifier);
            ASSERT_NE(script->codeEditor()->shownPrompter(), nullptr);
            BoxAnswerer cancel(QMessageBox::Cancel);
            QTest::keyClick(script->codeEditor(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(script->codeEditor()->shownPrompter(), nullptr);
            EXPECT_TRUE(cancel.titles.isEmpty());
            ASSERT_FALSE(script.isNull());
            EXPECT_TRUE(script->isVisible());
        }
        {
            BoxAnswerer no(QMessageBox::No);
            closeEditor(script, script->codeEditor());
            EXPECT_EQ(no.titles, QStringList{QStringLiteral("Warning")}) << way;
        }
        ASSERT_TRUE(script.isNull()) << way;
    }
}

// The program's close closes the editors as their close buttons do: each one with unsaved
// changes asks first, and Cancel there keeps it and the program open (before, the program's end
// dropped the editors' changes without a word).
TEST(WindowClosing, TheProgramsCloseAsksTheEditorsAboutTheirUnsavedChanges)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("square.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G1 F600 X2\nM30\n"));
    ASSERT_TRUE(loadProgramThroughTheMenu(p, program));
    w.action(QStringLiteral("actionEdit"))->trigger();
    auto *gcode = w.findChild<GCodeEditWindow *>();
    ASSERT_NE(gcode, nullptr);
    gcode->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(gcode->editor(), QStringLiteral("(changed)"));
    w.action(QStringLiteral("actionShowScriptEditor"))->trigger();
    QPointer<ScriptEditWindow> script = w.findChild<ScriptEditWindow *>();
    ASSERT_NE(script, nullptr);
    QTest::keyClicks(script->codeEditor(), QStringLiteral("print(1)"));

    const QString closeKestrin = QStringLiteral("Close Kestrin ?");
    const QString gcodeQuestion = QStringLiteral("The document has been modified.");
    const QString scriptQuestion = QStringLiteral("Document is not saved. Save it now?");
    {
        AnswersByText answers({{closeKestrin, QMessageBox::Yes}, {gcodeQuestion, QMessageBox::Cancel}});
        EXPECT_FALSE(w.close());
        EXPECT_EQ(answers.asked, (QStringList{closeKestrin, gcodeQuestion}));
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(p.rig.engine->isStopping());
    EXPECT_TRUE(gcode->isVisible());
    ASSERT_FALSE(script.isNull());
    EXPECT_TRUE(script->isVisible());
    {
        AnswersByText answers({{closeKestrin, QMessageBox::Yes},
                               {gcodeQuestion, QMessageBox::Discard},
                               {scriptQuestion, QMessageBox::Cancel}});
        EXPECT_FALSE(w.close());
        EXPECT_EQ(answers.asked, (QStringList{closeKestrin, gcodeQuestion, scriptQuestion}));
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(gcode->isVisible());
    ASSERT_FALSE(script.isNull());
    EXPECT_TRUE(script->isVisible());
    {
        AnswersByText answers({{closeKestrin, QMessageBox::Yes}, {scriptQuestion, QMessageBox::No}});
        EXPECT_TRUE(w.close());
        EXPECT_EQ(answers.asked, (QStringList{closeKestrin, scriptQuestion}));
    }
    EXPECT_TRUE(p.rig.engine->isStopping());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(script.isNull());
    EXPECT_EQ(testutil::readFile(program), QByteArray("G1 F600 X2\nM30\n"));
}

// Escape in the screen editor asks to leave edit mode as its close button does: the screen does
// not stay in edit mode behind a hidden editor.
TEST(WindowClosing, EscapeInTheScreenEditorLeavesEditMode)
{
    for (CloseBy how : {CloseBy::Escape, CloseBy::CloseButton}) {
        const char *way = how == CloseBy::Escape ? "Escape" : "close button";
        ProgramWindow p;
        MainWindow &w = *p.window;
        w.action(QStringLiteral("actionOpenEdit_GUI"))->trigger();
        ASSERT_TRUE(w.screenManager()->isEditMode());
        ASSERT_TRUE(EditGuiDialog::instance()->isVisible());
        closeWindow(EditGuiDialog::instance(), how);
        // Leaving edit mode reloads the screen in steps.
        EXPECT_TRUE(testutil::waitUntil([&] { return !w.screenManager()->isEditMode(); }, 30000)) << way;
        EXPECT_FALSE(EditGuiDialog::instance()->isVisible()) << way;
        EXPECT_FALSE(w.action(QStringLiteral("actionOpenEdit_GUI"))->isChecked()) << way;
    }
}

// Closing the program while the screen is edited with changes not saved: the screen editor asks,
// and the operator's Cancel keeps the program, the engine and the editing as they were; No drops
// the changes and the program closes, the editor's window without a second question.
TEST(WindowClosing, AnUnsavedScreenCancelledAtTheCloseKeepsTheProgramOpen)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    QStringList screenQuestions;
    int answer = QMessageBox::Cancel;
    w.screenManager()->ask = [&](const QString &, const QString &text, int) {
        screenQuestions << text;
        return answer;
    };
    w.action(QStringLiteral("actionOpenEdit_GUI"))->trigger();
    ASSERT_TRUE(w.screenManager()->isEditMode());
    BoxLayout *root = w.screenManager()->rootLayout();
    ASSERT_NE(root, nullptr);
    root->setCss(QStringLiteral("QWidget { margin: 1px; }"));
    {
        BoxAnswerer yes(QMessageBox::Yes);
        EXPECT_FALSE(w.close());
        EXPECT_EQ(yes.titles, QStringList{QStringLiteral("Close")});
    }
    EXPECT_EQ(screenQuestions, QStringList{QStringLiteral("Screen is not saved. Save it now?")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(p.rig.engine->isStopping());
    EXPECT_TRUE(w.screenManager()->isEditMode());
    EXPECT_TRUE(w.action(QStringLiteral("actionOpenEdit_GUI"))->isChecked());

    answer = QMessageBox::No;
    screenQuestions.clear();
    {
        BoxAnswerer yes(QMessageBox::Yes);
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(screenQuestions, QStringList{QStringLiteral("Screen is not saved. Save it now?")});
    EXPECT_TRUE(p.rig.engine->isStopping());
    EXPECT_FALSE(w.action(QStringLiteral("actionOpenEdit_GUI"))->isChecked());
    EXPECT_FALSE(EditGuiDialog::instance()->isVisible());
}

// The program's own close closes every open window as its close button would, while the engine
// still runs: a tuning window stores its place and announces its end, an autotuning run in
// progress stops the drive, the counters graph opened with its shortcut goes, the screen editor
// leaves edit mode, windows without a parent (which would keep the program alive) are gone.
TEST(WindowClosing, TheProgramsCloseClosesEveryOpenWindow)
{
    QPointer<DiagnosticWindow> diagnostic;
    QPointer<OffsetsConfigWidget> offsets;
    QPointer<MKitPidConfigWindow> pid;
    QPointer<AxisPidConfigWindow> autotuningStart;
    QPointer<AutoTuningVisualizationWindow> autotuningProgress;
    QPointer<DiagGraph> graph;
    int pidClosed = 0;
    int autotuningStartClosed = 0;
    // The autotuning windows on a stand-in for the controller: they open without one.
    pidtest::StandInDevice device;
    device.axisKits.insert(0, {pidtest::kitOf(0)});
    device.masters.insert(0, pidtest::kitOf(0));
    QSignalSpy deviceStops(&device, &DeviceDelegat::stopDevice_SIG);
    {
        ProgramWindow p;
        MainWindow &w = *p.window;
        QSettings().remove(QStringLiteral("mkitcfgwnd_pos"));
        w.action(QStringLiteral("actionZERBIN_IP_Monitor"))->trigger();
        diagnostic = visibleWindows<DiagnosticWindow>().value(0);
        ASSERT_NE(diagnostic, nullptr);
        QAction *offsetsEntry = menuEntry(w, QStringLiteral("actionWorkOffsets"));
        ASSERT_NE(offsetsEntry, nullptr);
        offsetsEntry->trigger();
        offsets = visibleWindows<OffsetsConfigWidget>().value(0);
        ASSERT_NE(offsets, nullptr);
        pid = new MKitPidConfigWindow();
        QObject::connect(pid, &MKitPidConfigWindow::windowClosed_SIG, [&] { ++pidClosed; });
        pid->show();
        autotuningStart = new AxisPidConfigWindow();
        autotuningStart->setupWidget(&device, 0, QStringLiteral("X"), 10.0);
        QObject::connect(autotuningStart, &AxisPidConfigWindow::windowClosed_SIG, [&] { ++autotuningStartClosed; });
        autotuningStart->show();
        autotuningProgress = new AutoTuningVisualizationWindow();
        autotuningProgress->setupWidget(&device, 0, QStringLiteral("X"));
        autotuningProgress->show();
        ASSERT_FALSE(autotuningProgress.isNull());
        ASSERT_TRUE(autotuningProgress->isVisible());
        ASSERT_EQ(deviceStops.count(), 0);
        // The counters graph as the operator opens it: its shortcut on the main window.
        pressGraphShortcut(w);
        graph = w.findChild<DiagGraph *>();
        ASSERT_NE(graph, nullptr) << "Ctrl+Shift+G opens the counters graph";
        ASSERT_TRUE(graph->isVisible());
        // The screen editor, the screen in edit mode.
        w.action(QStringLiteral("actionOpenEdit_GUI"))->trigger();
        ASSERT_TRUE(w.screenManager()->isEditMode());
        ASSERT_TRUE(EditGuiDialog::instance()->isVisible());

        BoxAnswerer yes(QMessageBox::Yes);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(yes.titles, QStringList{QStringLiteral("Close")});
        EXPECT_TRUE(p.rig.engine->isStopping());
        EXPECT_EQ(pidClosed, 1);
        EXPECT_EQ(autotuningStartClosed, 1);
        EXPECT_EQ(deviceStops.count(), 1) << "the unfinished autotuning run is stopped";
        EXPECT_TRUE(QSettings().contains(QStringLiteral("mkitcfgwnd_pos")));
        EXPECT_TRUE(offsets.isNull() || !offsets->isVisible());
        // Leaving edit mode reloads the screen in steps.
        EXPECT_TRUE(testutil::waitUntil([&] { return !w.screenManager()->isEditMode(); }, 30000));
        EXPECT_FALSE(EditGuiDialog::instance()->isVisible());
        EXPECT_FALSE(w.action(QStringLiteral("actionOpenEdit_GUI"))->isChecked());
        // What is reported after the close (here the screen's reload as edit mode ends, on an
        // engine that stops) goes to the log: no message window opens again.
        w.operatorMessages()->warningMB(QStringLiteral("Late"), QStringLiteral("A message after the close"));
        EXPECT_EQ(w.messageCollector(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(diagnostic.isNull());
        EXPECT_TRUE(pid.isNull());
        EXPECT_TRUE(autotuningStart.isNull());
        EXPECT_TRUE(autotuningProgress.isNull());
        EXPECT_TRUE(graph.isNull());
        EXPECT_FALSE(isDiagGraphOpen());
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = top->windowType();
            if (top != &w && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) {
                EXPECT_FALSE(top->isVisible()) << top->metaObject()->className();
            }
        }
    }
    // The work offsets window goes with the main window.
    EXPECT_TRUE(offsets.isNull());
}

// Escape on the counters graph ends it as its close button does: the shortcut opens it again
// (before, after Escape it did not open again until the controller was disconnected).
TEST(WindowClosing, TheGraphShortcutOpensTheCountersGraphAgainAfterEscape)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    for (int round = 0; round < 3; ++round) {
        pressGraphShortcut(w);
        QPointer<DiagGraph> graph = w.findChild<DiagGraph *>();
        ASSERT_NE(graph, nullptr) << "round " << round;
        ASSERT_TRUE(graph->isVisible()) << "round " << round;
        EXPECT_TRUE(isDiagGraphOpen());
        // A second press while it is open opens no second one.
        pressGraphShortcut(w);
        EXPECT_EQ(w.findChildren<DiagGraph *>().size(), 1) << "round " << round;
        closeWindow(graph, CloseBy::Escape);
        EXPECT_TRUE(graph.isNull()) << "round " << round;
        EXPECT_FALSE(isDiagGraphOpen()) << "round " << round;
    }
}

// The work offsets window has its entry: one window for the whole run, following the parameter
// store; an edit in E-stop reaches the store.
TEST(WindowEntries, WorkOffsetsOpenFromTheConfigurationMenu)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    QAction *entry = menuEntry(w, QStringLiteral("actionWorkOffsets"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Work offsets"));
    EXPECT_TRUE(w.menus().at(1)->actions().contains(entry));
    ASSERT_NE(w.workOffsetsWindow(), nullptr);
    EXPECT_EQ(w.workOffsetsWindow()->parentWidget(), nullptr);
    entry->trigger();
    OffsetsConfigWidget *offsets = w.workOffsetsWindow();
    EXPECT_TRUE(offsets->isVisible());
    ASSERT_EQ(p.rig.engine->getState(), EStop);
    offsets->table()->item(1, 1)->setText(QStringLiteral("12.5"));
    EXPECT_TRUE(testutil::waitUntil([&] { return p.rig.engine->getParams()->getOffsetBase(2).value(0) == 12.5; }));
    // Escape closes it; the entry shows the same window again.
    closeWindow(offsets, CloseBy::Escape);
    EXPECT_FALSE(offsets->isVisible());
    entry->trigger();
    EXPECT_EQ(w.workOffsetsWindow(), offsets);
    EXPECT_TRUE(offsets->isVisible());
    EXPECT_EQ(offsets->table()->item(1, 1)->text(), QStringLiteral("12.5000"));
    offsets->close();
}

// The timers debug dialog has its entry: every call opens another one; Reset sets copy 0's timers
// to their last lap and leaves copy 1.
TEST(WindowEntries, TimersDebugOpensFromTheDiagnosticMenu)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    QAction *entry = menuEntry(w, QStringLiteral("actionTimersDebug"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(w.menus().at(3)->actions().contains(entry));
    entry->trigger();
    entry->trigger();
    QList<TimersDbgDialog *> dialogs = visibleWindows<TimersDbgDialog>();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs.at(0)->parentWidget(), &w);
    EXPECT_FALSE(dialogs.at(0)->isModal());
    QPointer<TimersDbgDialog> first = dialogs.at(0);
    closeWindow(first, CloseBy::Escape);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(visibleWindows<TimersDbgDialog>().size(), 1);
    visibleWindows<TimersDbgDialog>().first()->close();
}

// A question opened while the settings window (a stay-on-top window) is open stands in front of
// it: it is made for the settings window, not for the main window behind it.
TEST(WindowQuestions, AConnectionLostQuestionStandsInFrontOfTheSettingsWindow)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    w.action(QStringLiteral("actionSettings"))->trigger();
    ConfigWindow *settings = visibleWindows<ConfigWindow>().value(0);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->windowFlags() & Qt::WindowStaysOnTopHint);
    QWidget *madeFor = nullptr;
    QWindow *transientFor = nullptr;
    BoxAnswerer abort(QMessageBox::Abort);
    abort.inspect = [&](QMessageBox *box) {
        madeFor = box->parentWidget();
        transientFor = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
    };
    w.connectionLost_SLOT(ucsError);
    ASSERT_EQ(abort.titles.size(), 1);
    EXPECT_EQ(madeFor, settings) << (madeFor ? madeFor->metaObject()->className() : "none");
    EXPECT_EQ(transientFor, settings->windowHandle());
    settings->close();
}

// A long profile name is shortened in the status bar (whole in its tool tip) and does not widen
// the window; a screen taller than the display scrolls instead of growing the window.
TEST(WindowFit, LongTextsAndTallScreensStayWithinTheScreen)
{
    ProgramWindow p;
    MainWindow &w = *p.window;
    const QRect available = w.screen()->availableGeometry();
    const QString longName = QString(250, QLatin1Char('P'));
    w.statusBarWidget()->setProfile_SLOT(longName);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.statusBarWidget()->profileText(), QStringLiteral("Configuration Profile: ") + longName);
    EXPECT_LE(w.minimumSizeHint().width(), available.width());
    EXPECT_LE(w.frameGeometry().width(), available.width());
    auto *profileLabel = w.statusBarWidget()->findChild<QLabel *>(QStringLiteral("lbProfileName"));
    ASSERT_NE(profileLabel, nullptr);
    EXPECT_TRUE(profileLabel->toolTip().endsWith(longName));

    // A screen whose least height is twice the display's.
    QWidget *screen = w.screenManager()->screenWidget();
    ASSERT_NE(screen, nullptr);
    screen->setMinimumHeight(2 * available.height());
    QCoreApplication::processEvents();
    EXPECT_LE(w.frameGeometry().height(), available.height());
    EXPECT_LE(w.minimumSizeHint().height(), available.height());
    // Restored, a size larger than the screen is bounded by it.
    w.savePositionAndSize();
    QSettings().setValue(QStringLiteral("MainWindow/size"), QSize(available.width() + 300, 1582 + available.height()));
    w.hide();
    w.show();
    EXPECT_LE(w.frameGeometry().width(), available.width());
    EXPECT_LE(w.frameGeometry().height(), available.height());
    EXPECT_TRUE(available.contains(w.frameGeometry()));
}
