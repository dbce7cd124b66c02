#pragma once

#include "editors/texteditorwindow.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class Engine;
class QAction;
class QCloseEvent;
class QFont;
class QMenu;
class QPlainTextEdit;
class QSignalMapper;
class QSplitter;
class ScriptEditStatusBar;
class CodeEditor;

// The Python script editor: opens, edits and saves one script with Python highlighting and find
// and replace and completion (Ctrl+Space), above a read-only console pane. Run asks the engine to run the saved script in its
// editor-script slot (2100); the window follows that slot's state and shows every console text
// the engine relays. It keeps the ten scripts opened last (File > Recent Files) and, per profile,
// its geometry, splitter, recent list and font; the stay-on-top choice holds for every profile.
// A closed window deletes itself.
class ScriptEditWindow : public TextEditorWindow
{
    Q_OBJECT
public:
    // The platform's dialogs unless replaced (tests do). An empty answer is a cancelled dialog.
    std::function<QString()> askOpenPath;
    std::function<QString()> askSavePath;

    static constexpr int kEditorScriptSlot = 2100;
    static constexpr int kRecentFilesLimit = 10;

    // Without an engine the program's engine is used. A path is opened without error boxes: a
    // missing file leaves an empty editor without a path.
    explicit ScriptEditWindow(QWidget *parent = nullptr, const QString &path = QString(), Engine *engine = nullptr);
    ~ScriptEditWindow() override;

    QString filePath() const { return m_path; }
    CodeEditor *codeEditor() const { return m_edit; }
    QPlainTextEdit *console() const { return m_console; }
    QSplitter *splitter() const { return m_splitter; }
    QMenu *recentFilesMenu() const { return m_recentMenu; }
    QStringList recentFiles() const { return m_recent; }
    bool isModified() const { return m_modified; }
    bool isRunning() const { return m_running; }
    QAction *menuAction(const QString &name) const;
    // The run state shown in the status bar.
    QString statusText() const;
    ScriptEditStatusBar *scriptStatusBar() const { return m_status; }
    // Writes the script (asking for a name when it has none or with saveAs); false when it was
    // not written.
    bool saveDocument(bool saveAs);
    // The user settings group of the profile's editor.
    QString settingsGroup() const;

public Q_SLOTS:
    void actOpenTrigged_SLOT(const QString &path, bool showErrors);
    void actOpenTrigged_SLOT(const QString &path);
    void actOpenTrigged_SLOT();
    void actRunTrigged_SLOT();
    void actStopTrigged_SLOT();
    void actStopTrajPlannerTrigged_SLOT();
    void actClearConsoleTrigged_SLOT();
    void actQuitTrigged_SLOT();
    void actNewTrigged_SLOT();
    void actSaveTrigged_SLOT();
    void actSaveAsTrigged_SLOT();
    void actOpenRecentTrigged_SLOT(const QString &path);
    void actAlwaysOnTopTrigged_SLOT(bool onTop);
    void editorModifiedChanged_SLOT(bool modified);
    void editorTextChanged_SLOT();
    void pyConsoleMsg_SLOT(const QString &text);
    void pyStateChanged_SLOT(int state, int slotNr);
    void actChangeFont_SLOT();

Q_SIGNALS:
    void deleteRecentFilesActions_SIG();
    void closed_SIG();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addAction(QMenu *menu, const char *name, const QString &text, const QString &shortcut,
                       const QString &icon);
    // QMessageBox::Yes (saved), No or Cancel.
    int askToSave();
    void setFileName(const QString &path);
    void addRecentFile(const QString &path);
    void updateRecentFilesMenu();
    void updateStatus();
    void loadSettings();
    void saveSettings();
    void setStayOnTop(bool onTop);

    CodeEditor *m_edit = nullptr;
    QPlainTextEdit *m_console = nullptr;
    QSplitter *m_splitter = nullptr;
    QMenu *m_recentMenu = nullptr;
    QSignalMapper *m_recentMapper = nullptr;
    // Every recent action not yet deleted (they have no parent).
    QList<QPointer<QAction>> m_recentActions;
    QStringList m_recent;
    QString m_path;
    // What the next save would change of the loaded file's untouched bytes (EditorText), and the
    // file they were read from; empty when nothing or once a save has written them.
    QString m_untouchedChanges;
    QString m_readPath;
    Engine *m_engine = nullptr;
    bool m_modified = false;
    bool m_running = false;
    QAction *m_run = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_save = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_onTop = nullptr;
    ScriptEditStatusBar *m_status = nullptr;
};
