/*
 * Builds the script editor window and carries a script between disk, editor and engine. Opening,
 * New and closing first offer to save a modified text, and they stop when that is cancelled or the
 * save fails. Run saves the file and then only signals the engine; the window counts as running
 * once the engine reports it through pyStateChanged_SLOT. The flags m_modified and m_running,
 * together with the text, decide in updateStatus which actions are enabled and what the status
 * line says. Path changes go through setFileName, which also feeds the recent list.
 */
#include "editors/scripteditwindow.h"

#include "base/boundedfile.h"
#include "base/ui/fonttext.h"
#include "base/ui/languagechange.h"
#include "config/datapaths.h"
#include "editors/codeeditor.h"
#include "editors/editoricons.h"
#include "editors/editortext.h"
#include "editors/pythonhighlighter.h"
#include "editors/scripteditstatusbar.h"
#include "engine/engine.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QIcon>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QSignalMapper>
#include <QSplitter>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Prefix for the icon names given to addAction; the Font icon lies outside this folder and is set
// by hand.
const char kScriptEditorIconFolder[] = ":/gfx/HugeBlackIcons/PNG/16/";
// Used without a settings group, unlike the keys in loadSettings, which is why the choice is
// shared between profiles.
const char kScriptEditorOnTopKey[] = "ScriptEditWindowOnTop";

} // namespace

// The order matters: widgets and actions first, then the connections, then the stored settings,
// and the given path last. m_engine can still be null after the fallback, so each use of it is
// guarded.
ScriptEditWindow::ScriptEditWindow(QWidget *parent, const QString &path, Engine *engine)
    : TextEditorWindow(parent), m_engine(engine ? engine : Engine::getInstance())
{
    initEditorIcons();
    setObjectName(QStringLiteral("ScriptEditWindow"));
    setWindowTitle(tr("Kestrin\u2122 Python Script Editor"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(625, 606);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *layout = new QVBoxLayout(central);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_splitter = new QSplitter(Qt::Vertical, central);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    // Created without a parent, like the console below; the splitter takes ownership of both in
    // addWidget.
    auto *editorHolder = new QWidget;
    editorHolder->setObjectName(QStringLiteral("scriptEditorWidget"));
    m_console = new QPlainTextEdit;
    m_console->setObjectName(QStringLiteral("console"));
    m_console->setReadOnly(true);
    m_console->setStyleSheet(QStringLiteral("QPlainTextEdit{ color: rgb(100, 100, 100); };"));
    m_splitter->addWidget(editorHolder);
    m_splitter->addWidget(m_console);
    // The sizes work as a ratio, nine parts editor to one part console, not as pixels. A splitter
    // state stored for the profile replaces them in loadSettings.
    m_splitter->setSizes({900, 100});
    layout->addWidget(m_splitter);
    setCentralWidget(central);

    m_edit = new CodeEditor(QString());
    m_edit->setObjectName(QStringLiteral("codeEditor"));
    new SyntaxHighlighter(m_edit->document(), m_engine);
    auto *holderLayout = new QVBoxLayout(editorHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_edit);
    setEditor(m_edit);

    menuBar()->setObjectName(QStringLiteral("menubar"));
    menuBar()->setGeometry(0, 0, 625, 20);
    QMenu *file = menuBar()->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    QMenu *view = menuBar()->addMenu(tr("View"));
    view->setObjectName(QStringLiteral("menuView"));
    QMenu *execute = menuBar()->addMenu(tr("Execute"));
    execute->setObjectName(QStringLiteral("menuExecute"));
    QMenu *consoleMenu = menuBar()->addMenu(tr("Console"));
    consoleMenu->setObjectName(QStringLiteral("menuConsole"));

    // The object names given here are keys: menuAction finds the actions by them, and the language
    // table further down uses the same strings. Renaming one means changing both places.
    QAction *newScript = addAction(file, "actionNew", tr("New"), QStringLiteral("Ctrl+N"),
                                   QStringLiteral("146095 - doc document file items list page paper text to do.png"));
    QAction *open = addAction(file, "actionOpen", tr("Open"), QStringLiteral("Ctrl+O"),
                              QStringLiteral("146115 - document documents extension file files folder ope.png"));
    open->setToolTip(tr("Open"));
    m_save = addAction(file, "actionSave", tr("Save"), QStringLiteral("Ctrl+S"), QStringLiteral("146105 - save.png"));
    m_saveAs = addAction(file, "actionSave_As", tr("Save As.."), QStringLiteral("Ctrl+Shift+S"),
                         QStringLiteral("146105 - disk diskette drive floppy save storage.png"));
    file->addSeparator();
    QAction *quit = addAction(file, "actionQuit", tr("Quit"), QString(),
                              QStringLiteral("146099 - arrow close door exit go log logout out outside si.png"));
    file->addSeparator();
    m_recentMenu = file->addMenu(tr("Recent Files"));
    m_recentMenu->setObjectName(QStringLiteral("menuRecentFiles"));
    m_run = addAction(execute, "actionRun", tr("Run"), QStringLiteral("Ctrl+R"),
                      QStringLiteral("146133 - arrow audio go media multimedia music next play pl.png"));
    m_stop = addAction(execute, "actionStop", tr("Stop"), QStringLiteral("Ctrl+B"),
                       QStringLiteral("146126 - stop.png"));
    execute->addSeparator();
    QAction *stopPlanner = addAction(execute, "actionStopTrajectoryPlanner", tr("Stop Trajectory Planner"), QString(),
                                     QStringLiteral("146112 - attention caution control direction halt red alert.png"));
    QAction *clear = addAction(consoleMenu, "actionClearConsole", tr("Clear Console"), QString(),
                               QStringLiteral("146140 - can clean clear delete dust empty garbage recycle .png"));
    m_onTop = addAction(view, "actionAlways_On_Top", tr("Always On Top"), QString(), QString());
    m_onTop->setCheckable(true);
    // No menu is passed, so this action appears in the tool bar only. It is still a child of the
    // window, and menuAction finds it like the others.
    QAction *font = addAction(nullptr, "actionFont", tr("Font"), QString(), QString());
    font->setIcon(QIcon(QStringLiteral(":/gfx/font_icon.png")));

    QToolBar *tools = addToolBar(tr("toolBar"));
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setIconSize(QSize(24, 24));
    tools->addAction(m_run);
    tools->addAction(m_stop);
    tools->addSeparator();
    tools->addAction(stopPlanner);
    tools->addSeparator();
    tools->addAction(clear);
    tools->addSeparator();
    tools->addAction(font);

    m_status = new ScriptEditStatusBar;
    statusBar()->setObjectName(QStringLiteral("statusbar"));
    statusBar()->addWidget(m_status, 0);

    // One mapper serves all recent entries: it turns the trigger of an action into the path
    // registered for it in updateRecentFilesMenu.
    m_recentMapper = new QSignalMapper(this);
    connect(m_run, &QAction::triggered, this, &ScriptEditWindow::actRunTrigged_SLOT);
    connect(m_stop, &QAction::triggered, this, &ScriptEditWindow::actStopTrigged_SLOT);
    connect(stopPlanner, &QAction::triggered, this, &ScriptEditWindow::actStopTrajPlannerTrigged_SLOT);
    connect(clear, &QAction::triggered, this, &ScriptEditWindow::actClearConsoleTrigged_SLOT);
    connect(quit, &QAction::triggered, this, &ScriptEditWindow::actQuitTrigged_SLOT);
    connect(newScript, &QAction::triggered, this, &ScriptEditWindow::actNewTrigged_SLOT);
    connect(m_save, &QAction::triggered, this, &ScriptEditWindow::actSaveTrigged_SLOT);
    connect(m_saveAs, &QAction::triggered, this, &ScriptEditWindow::actSaveAsTrigged_SLOT);
    connect(open, &QAction::triggered, this, qOverload<>(&ScriptEditWindow::actOpenTrigged_SLOT));
    connect(m_onTop, &QAction::triggered, this, &ScriptEditWindow::actAlwaysOnTopTrigged_SLOT);
    connect(font, &QAction::triggered, this, &ScriptEditWindow::actChangeFont_SLOT);
    // Both editor slots can end in updateStatus, which uses the actions and m_status without a
    // null check. These connections must therefore stay below the creation of the actions and the
    // status bar, as the clear() further down may already fire them.
    connect(m_edit, &QPlainTextEdit::modificationChanged, this, &ScriptEditWindow::editorModifiedChanged_SLOT);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &ScriptEditWindow::editorTextChanged_SLOT);
    connect(m_recentMapper, &QSignalMapper::mappedString, this, &ScriptEditWindow::actOpenRecentTrigged_SLOT);
    if (m_engine) {
        connect(m_engine, &Engine::pyConsoleChanged_SIG, this, &ScriptEditWindow::pyConsoleMsg_SLOT);
        connect(m_engine, &Engine::pyStateChanged_SIG, this, &ScriptEditWindow::pyStateChanged_SLOT);
    }

    askOpenPath = [this] {
        return QFileDialog::getOpenFileName(this, tr("Open script file"), profileScriptsDir(), tr("Python (*.py)"));
    };
    askSavePath = [this] {
        return QFileDialog::getSaveFileName(this, tr("Choose Script File"), profileScriptsDir(), tr("Python (*.py)"));
    };

    m_modified = false;
    m_running = false;
    // An empty path marks a script without a file: it is kept out of the recent list, and the
    // first save asks for a name.
    setFileName(QString());
    m_edit->clear();
    m_edit->document()->setModified(false);
    m_modified = m_edit->document()->isModified();

    // loadSettings fills m_recent but does not touch the menu, so the menu is rebuilt separately
    // here.
    loadSettings();
    updateStatus();
    updateRecentFilesMenu();

    QSettings settings;
    if (settings.value(QLatin1String(kScriptEditorOnTopKey), false).toBool()) {
        // setChecked does not emit triggered, so actAlwaysOnTopTrigged_SLOT does not run and the
        // flag has to be applied directly. As setStayOnTop ends with show(), the window is already
        // visible when the constructor returns in this case.
        m_onTop->setChecked(true);
        settings.setValue(QLatin1String(kScriptEditorOnTopKey), true);
        setStayOnTop(true);
    }

    // Made anew at each opening, it may stay open through a change of language: its texts follow
    // in place, the script and its state untouched.
    languagechange::follow(this, [this, file, view, execute, consoleMenu, tools] {
        setWindowTitle(tr("Kestrin\u2122 Python Script Editor"));
        file->setTitle(tr("File"));
        view->setTitle(tr("View"));
        execute->setTitle(tr("Execute"));
        consoleMenu->setTitle(tr("Console"));
        m_recentMenu->setTitle(tr("Recent Files"));
        tools->setWindowTitle(tr("toolBar"));
        // QT_TR_NOOP only marks the literals for translation; the lookup happens in tr(t.text) at
        // each language change. A new action needs a row here, or it keeps the language the window
        // was opened in.
        const struct
        {
            const char *name;
            const char *text;
        } texts[] = {
                {"actionNew", QT_TR_NOOP("New")},
                {"actionOpen", QT_TR_NOOP("Open")},
                {"actionSave", QT_TR_NOOP("Save")},
                {"actionSave_As", QT_TR_NOOP("Save As..")},
                {"actionQuit", QT_TR_NOOP("Quit")},
                {"actionRun", QT_TR_NOOP("Run")},
                {"actionStop", QT_TR_NOOP("Stop")},
                {"actionStopTrajectoryPlanner", QT_TR_NOOP("Stop Trajectory Planner")},
                {"actionClearConsole", QT_TR_NOOP("Clear Console")},
                {"actionAlways_On_Top", QT_TR_NOOP("Always On Top")},
                {"actionFont", QT_TR_NOOP("Font")},
        };
        for (const auto &t : texts) {
            if (QAction *action = menuAction(QLatin1String(t.name)))
                action->setText(tr(t.text));
        }
        if (QAction *openAction = menuAction(QStringLiteral("actionOpen")))
            openAction->setToolTip(tr("Open"));
        // The modified and run states are translated when they are set, so they are set again from
        // the unchanged flags.
        updateStatus();
    });

    // Must follow loadSettings, which replaces m_recent as a whole: a path opened earlier would
    // drop out of the recent list again.
    if (!path.isEmpty())
        actOpenTrigged_SLOT(path, false);
}

ScriptEditWindow::~ScriptEditWindow()
{
    // The recent actions have no parent: the current set, and any old one whose deferred
    // deletion has not run yet, go with the window.
    Q_EMIT deleteRecentFilesActions_SIG();
    // A QPointer turns null when its action is deleted, and deleting null does nothing. Actions
    // with a pending deleteLater can be deleted directly, since Qt drops the pending events of a
    // destroyed object.
    for (const QPointer<QAction> &action : qAsConst(m_recentActions))
        delete action.data();
}

// The window owns each action made here, whether or not a menu shows it. An empty shortcut or icon
// and a null menu are simply left out.
QAction *ScriptEditWindow::addAction(QMenu *menu, const char *name, const QString &text, const QString &shortcut,
                                     const QString &icon)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (!icon.isEmpty())
        action->setIcon(QIcon(QLatin1String(kScriptEditorIconFolder) + icon));
    if (menu)
        menu->addAction(action);
    return action;
}

// Searches the window's children by object name and returns null for an unknown one. Recent file
// actions are not found, as they have neither parent nor name.
QAction *ScriptEditWindow::menuAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The text is translated, so it suits display; isRunning() gives the state independent of
// language.
QString ScriptEditWindow::statusText() const
{
    return m_status->runStateText();
}

// Worked out anew at each call. A profile named "Mill" gives the group "ScriptEditWindow_Mill".
QString ScriptEditWindow::settingsGroup() const
{
    return QStringLiteral("ScriptEditWindow_") + (m_engine ? m_engine->getProfileName() : currentProfileName());
}

// Callers need only compare with Cancel: any other answer means that the text was saved or may be
// dropped.
int ScriptEditWindow::askToSave()
{
    const auto answer
            = QMessageBox::question(this, tr("Warning"), tr("Document is not saved. Save it now?"),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    // A save that fails, or whose file dialog is cancelled, is reported as Cancel, so the caller
    // stops and the unsaved text stays in the editor.
    if (answer == QMessageBox::Yes)
        return saveDocument(false) ? QMessageBox::Yes : QMessageBox::Cancel;
    if (answer == QMessageBox::No)
        return QMessageBox::No;
    return QMessageBox::Cancel;
}

// Needed as a separate overload because the Open action's signal is connected without a path; the
// empty string makes the full version ask for one.
void ScriptEditWindow::actOpenTrigged_SLOT()
{
    actOpenTrigged_SLOT(QString(), true);
}

void ScriptEditWindow::actOpenTrigged_SLOT(const QString &path)
{
    actOpenTrigged_SLOT(path, true);
}

// Checks run from the cheapest to the last, and nothing in the editor is replaced until all have
// passed. Every return before setFileName leaves the current script and path in place, apart from
// a save the user agreed to. With showErrors false the failures pass silently.
void ScriptEditWindow::actOpenTrigged_SLOT(const QString &given, bool showErrors)
{
    // Asked before the file dialog, so a cancelled save question ends the whole action without a
    // path being chosen.
    if (m_modified && askToSave() == QMessageBox::Cancel)
        return;
    const QString path = given.isEmpty() ? askOpenPath() : given;
    if (path.isEmpty())
        return;
    // A regular file of a bounded size only: /dev/zero would fill the memory, a pipe would keep
    // the window waiting for a writer.
    const boundedfile::Result read = boundedfile::read(path, boundedfile::kMaxUiFileBytes);
    if (read.status == boundedfile::Status::Missing) {
        if (showErrors)
            QMessageBox::critical(this, tr("Error!"), tr("File: '%1' doesn't exists!").arg(path));
        return;
    }
    // The path, the status line and the recent list change only once the file has been read.
    if (!read.ok()) {
        if (showErrors) {
            QMessageBox box(QMessageBox::Critical, tr("Error!"),
                            tr("Can't open file: '%1' !").arg(QFileInfo(path).baseName()), QMessageBox::Ok, this);
            box.setInformativeText(boundedfile::reasonText(read, boundedfile::kMaxUiFileBytes));
            box.exec();
        }
        return;
    }
    // Text only: the editor would show, and a save would write, something else than the file.
    const EditorText::Decoded text = EditorText::decode(read.bytes);
    // The size and read checks say nothing about the content; bytes that cannot be decoded as text
    // end here with the decoder's reason.
    if (!text.ok) {
        if (showErrors) {
            QMessageBox box(QMessageBox::Critical, tr("Error!"),
                            tr("Can't open file: '%1' !").arg(QFileInfo(path).baseName()), QMessageBox::Ok, this);
            box.setInformativeText(text.reason);
            box.exec();
        }
        return;
    }
    setFileName(path);
    m_edit->clear();
    m_edit->appendPlainText(text.text);
    // Compares the bytes read with the document just filled from them, so it has to run before any
    // edit. The result is kept for the question in saveDocument.
    m_untouchedChanges = EditorText::untouchedChanges(read.bytes, m_edit->document());
    m_readPath = path;
    // Without this, undo could take back the loading itself and leave an empty editor under the
    // new path.
    m_edit->document()->clearUndoRedoStacks();
    // Filling the document counts as a change, so the mark is reset only after the text is in.
    // m_modified is set as well because modificationChanged is emitted only when the document's
    // mark really changes.
    m_edit->document()->setModified(false);
    m_modified = false;
    m_edit->moveCursor(QTextCursor::Start);
    updateStatus();
}

void ScriptEditWindow::actOpenRecentTrigged_SLOT(const QString &path)
{
    actOpenTrigged_SLOT(path, true);
}

// Goes through close() so that closeEvent can ask about unsaved text and store the settings.
void ScriptEditWindow::actQuitTrigged_SLOT()
{
    close();
}

void ScriptEditWindow::actNewTrigged_SLOT()
{
    if (m_modified && askToSave() == QMessageBox::Cancel)
        return;
    m_edit->clear();
    // The new text comes from no file, so the warning about characters of the previous one must
    // not appear at its first save. m_readPath may keep its old value, as it is read only when
    // this string is not empty.
    m_untouchedChanges.clear();
    m_edit->document()->clearUndoRedoStacks();
    m_edit->document()->setModified(false);
    m_modified = false;
    setFileName(QString());
    updateStatus();
}

void ScriptEditWindow::actSaveTrigged_SLOT()
{
    saveDocument(false);
}

void ScriptEditWindow::actSaveAsTrigged_SLOT()
{
    saveDocument(true);
}

// Picks a path if needed, confirms changes to untouched characters, then writes. It writes even
// when the text is unmodified; false covers a cancelled dialog as well as a failed write.
bool ScriptEditWindow::saveDocument(bool saveAs)
{
    if (m_path.isEmpty() || saveAs) {
        QString chosen = askSavePath();
        if (chosen.isEmpty())
            return false;
        // The dialog may return a bare name: "home" becomes "home.py", while "home.py" stays as it
        // is.
        if (!chosen.endsWith(QLatin1String(".py")))
            chosen += QLatin1String(".py");
        setFileName(chosen);
    }
    // The question names m_readPath, not m_path, because after Save As m_path is already the
    // target while the characters came from the file read. A successful save clears the string, so
    // the question comes at most once per loaded file.
    if (!m_untouchedChanges.isEmpty()) {
        QMessageBox ask(QMessageBox::Question, tr("Save file"),
                        tr("'%1' was read with characters that a save writes differently: %2.")
                                .arg(QDir::toNativeSeparators(m_readPath), m_untouchedChanges),
                        QMessageBox::Save | QMessageBox::Cancel, this);
        ask.setInformativeText(tr("Save it anyway?"));
        ask.setDefaultButton(QMessageBox::Save);
        if (ask.exec() != QMessageBox::Save)
            return false;
    }
    // Written beside and moved over the old file once whole: a failed write leaves the old script.
    QSaveFile file(m_path);
    const QByteArray bytes = EditorText::encode(m_edit->document());
    // The conditions run in order and stop at the first failure. A short write counts as failed,
    // and since commit() is then not reached, QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QMessageBox box(QMessageBox::Critical, tr("Error!"),
                        tr("Can't save file: '%1'").arg(QFileInfo(m_path).baseName()), QMessageBox::Ok, this);
        box.setInformativeText(QDir::toNativeSeparators(m_path) + QStringLiteral(": ") + file.errorString());
        box.exec();
        return false;
    }
    m_untouchedChanges.clear();
    // For a modified document this emits modificationChanged, and editorModifiedChanged_SLOT then
    // clears m_modified and disables Save. No separate updateStatus is needed.
    m_edit->document()->setModified(false);
    raise();
    return true;
}

// Keeps the path, the status line and the recent list in step, so m_path should not be assigned
// elsewhere. The label shows "a.py" for "/scripts/a.py"; the tool tip has the full path.
void ScriptEditWindow::setFileName(const QString &path)
{
    m_path = path;
    m_status->setFileNameText(QFileInfo(path).fileName());
    m_status->setFileNameToolTip(path);
    addRecentFile(path);
}

void ScriptEditWindow::addRecentFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // Taking the path out first moves a known script to the front instead of listing it twice:
    // adding b to a, b, c gives b, a, c.
    m_recent.removeOne(path);
    m_recent.prepend(path);
    // A loop, not a single removal, because the list loaded from the settings may exceed the limit
    // by more than one entry.
    while (m_recent.size() > kRecentFilesLimit)
        m_recent.removeLast();
    updateRecentFilesMenu();
}

// Rebuilds the whole menu. The old actions are only marked for deletion, because this can run
// inside the trigger of one of them: choosing a recent script opens it, which calls setFileName
// and addRecentFile and arrives here. Deleting at once would destroy the action while it is still
// emitting.
void ScriptEditWindow::updateRecentFilesMenu()
{
    m_recentMenu->clear();
    Q_EMIT deleteRecentFilesActions_SIG();
    // Drops entries whose deletion has completed. Those still waiting for the event loop stay
    // listed until a later update, so the destructor can reach them.
    m_recentActions.removeAll(QPointer<QAction>());
    for (const QString &path : qAsConst(m_recent)) {
        // Without a parent: the delete signal disposes of the whole set at the next update.
        auto *action = new QAction(QFileInfo(path).fileName());
        // The entry shows the bare file name, so two scripts of the same name in different folders
        // look alike; the mapped full path tells them apart.
        m_recentMapper->setMapping(action, path);
        connect(action, &QAction::triggered, m_recentMapper, qOverload<>(&QSignalMapper::map));
        connect(this, &ScriptEditWindow::deleteRecentFilesActions_SIG, action, &QObject::deleteLater);
        m_recentMenu->addAction(action);
        m_recentActions.append(action);
    }
}

void ScriptEditWindow::editorModifiedChanged_SLOT(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    updateStatus();
}

// modificationChanged fires only when the mark flips, whereas Run and Save As depend on whether
// there is any text, which each edit can change.
void ScriptEditWindow::editorTextChanged_SLOT()
{
    updateStatus();
}

// Derives every action state and status text from m_running, m_modified and the document, so it
// can be called at any time and as often as needed. An empty idle editor has Run, Stop and Save As
// disabled; while a script runs, Stop is enabled, Run is not, and the text cannot be typed over.
void ScriptEditWindow::updateStatus()
{
    const bool empty = m_edit->document()->isEmpty();
    m_run->setEnabled(!empty && !m_running);
    m_stop->setEnabled(m_running);
    m_save->setEnabled(m_modified);
    m_saveAs->setEnabled(!m_edit->toPlainText().isEmpty());
    m_edit->setReadOnly(m_running);
    if (!m_running)
        m_edit->refreshLineHighlight();
    m_status->setModStateText(m_modified ? tr("Modified") : tr("Not Modified"));
    m_status->setRunStateText(m_running ? tr("Running") : tr("Idle"));
}

// Qt hides a window when its flags change, so it has to be shown again for the new flag to take
// effect. A window that was hidden before the call is visible afterwards.
void ScriptEditWindow::setStayOnTop(bool onTop)
{
    hide();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    show();
}

// Stored at once, not at closing like the settings in saveSettings.
void ScriptEditWindow::actAlwaysOnTopTrigged_SLOT(bool onTop)
{
    QSettings().setValue(QLatin1String(kScriptEditorOnTopKey), onTop);
    setStayOnTop(onTop);
}

// A cancelled dialog leaves ok false and the font unchanged. The choice applies to the script
// only, not the console, and is stored by saveSettings when the window closes.
void ScriptEditWindow::actChangeFont_SLOT()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_edit->document()->defaultFont(), this, tr("Select Font"),
                                            QFontDialog::MonospacedFonts);
    if (ok)
        m_edit->document()->setDefaultFont(font);
}

// Missing keys give empty byte arrays, which the restore calls refuse, so a new profile keeps the
// sizes set in the constructor. restoreState matches the tool bar by its object name.
void ScriptEditWindow::loadSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    restoreGeometry(settings.value(QStringLiteral("geometry"), QByteArray()).toByteArray());
    // The 0 is the layout version and must equal the one in saveState(0); a state stored under
    // another version is ignored.
    restoreState(settings.value(QStringLiteral("state"), QByteArray()).toByteArray(), 0);
    m_splitter->restoreGeometry(settings.value(QStringLiteral("splitgeo"), QByteArray()).toByteArray());
    m_splitter->restoreState(settings.value(QStringLiteral("splitst"), QByteArray()).toByteArray());
    // A longer list written elsewhere is shown as it is until the next script is added.
    m_recent = settings.value(QStringLiteral("recent"), QStringList()).toStringList();
    QFont font;
    font.setStyleHint(QFont::Monospace);
    const QString stored = settings.value(QStringLiteral("font")).toString();
    // With no usable stored font, the system's fixed-width font takes the place of the one
    // prepared above.
    if (!fontFromText(stored, font))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_edit->document()->setDefaultFont(font);
    settings.endGroup();
}

// Counterpart of loadSettings: group, keys and layout version must be the same in both, or a value
// is stored and never restored.
void ScriptEditWindow::saveSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("state"), saveState(0));
    settings.setValue(QStringLiteral("splitgeo"), m_splitter->saveGeometry());
    settings.setValue(QStringLiteral("splitst"), m_splitter->saveState());
    settings.setValue(QStringLiteral("recent"), m_recent);
    settings.setValue(QStringLiteral("font"), m_edit->document()->defaultFont().toString());
    settings.endGroup();
}

// The event is accepted first and turned back only by a cancelled save question. closed_SIG is
// emitted only for a close that goes ahead, while the window still exists, so receivers can still
// query it.
void ScriptEditWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_modified && askToSave() == QMessageBox::Cancel)
        event->ignore();
    // Stored on every attempt, a cancelled one too.
    saveSettings();
    if (!event->isAccepted())
        return;
    Q_EMIT closed_SIG();
    TextEditorWindow::closeEvent(event);
}

// Leaves m_running alone: the start is only a request, and Run and Stop change when the engine
// reports the new state. A script without a file gets the save dialog first, and cancelling it
// ends in the error box below.
void ScriptEditWindow::actRunTrigged_SLOT()
{
    // The engine runs the file: what is shown must be on disk first.
    if (!saveDocument(false) || m_edit->document()->isModified()) {
        QMessageBox::critical(this, tr("Error!"), tr("Document must be saved before running!"));
        return;
    }
    if (m_engine)
        Q_EMIT m_engine->startAct_SIG(ActId(ActType::editorScript, 0),
                                      ActSource(ActSourceType::scriptsEditorRunButton, 0), m_path);
}

// Only sends the request; Stop stays enabled until the engine reports state 0 for the editor's
// slot.
void ScriptEditWindow::actStopTrigged_SLOT()
{
    if (m_engine)
        Q_EMIT m_engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0),
                                                   ActSource(ActSourceType::none, 0), ActStopReason::none));
}

// Differs from Stop in the source it names, which is how the engine can tell the two requests
// apart. updateStatus never disables this action, so it is available with no script running too.
void ScriptEditWindow::actStopTrajPlannerTrigged_SLOT()
{
    if (m_engine)
        Q_EMIT m_engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::scriptsEditorStopTrajButton, 0),
                                                   ActSource(ActSourceType::none, 0), ActStopReason::none));
}

void ScriptEditWindow::actClearConsoleTrigged_SLOT()
{
    m_console->clear();
}

// Inserts the text as it comes, without starting a new line as appendPlainText would: "a" followed
// by "b\n" shows as one line "ab". The read-only setting stops typing, not a cursor from code.
// Setting the cursor back scrolls to the newest output and drops a selection made in the console.
void ScriptEditWindow::pyConsoleMsg_SLOT(const QString &text)
{
    QTextCursor cursor = m_console->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_console->setTextCursor(cursor);
}

// The engine signals the states of other slots too, so these are filtered out first. Any state
// other than 0 counts as running: a change from 1 to 2 in slot 2100 alters nothing here, and a
// change to 0 makes the editor writable again.
void ScriptEditWindow::pyStateChanged_SLOT(int state, int slotNr)
{
    if (slotNr != kEditorScriptSlot)
        return;
    const bool running = state != 0;
    if (running == m_running)
        return;
    m_running = running;
    updateStatus();
}
