#pragma once

#include "editors/texteditorwindow.h"

#include <functional>

class Engine;
class QAction;
class QLabel;
class QPlainTextEdit;
class ScriptEditStatusBar;
class CodeEditor;

// The Python script editor: opens, edits and saves one script with Python highlighting and find
// and replace and completion (Ctrl+Space), above a read-only console pane. Run asks the engine to run the saved script in its
// editor-script slot (2100); the window follows that slot's state and shows every console text
// the engine relays. A closed window deletes itself.
class ScriptEditWindow : public TextEditorWindow
{
    Q_OBJECT
public:
    // The platform's save dialog unless replaced (tests do).
    std::function<QString(const QString &current)> askSavePath;

    static constexpr int kEditorScriptSlot = 2100;

    // Without an engine the program's engine is used.
    explicit ScriptEditWindow(QWidget *parent = nullptr, const QString &path = QString(), Engine *engine = nullptr);

    QString filePath() const { return m_path; }
    CodeEditor *codeEditor() const { return m_edit; }
    QPlainTextEdit *console() const { return m_console; }
    // Reads the script; the path and title change only when the read succeeds. A path whose file
    // does not exist yet becomes the path of a new, empty script.
    bool openFile(const QString &path);
    bool save(bool saveAs = false);
    bool isRunning() const { return m_running; }
    QAction *menuAction(const QString &name) const;
    // The run state shown in the status bar.
    QString statusText() const;
    ScriptEditStatusBar *scriptStatusBar() const { return m_status; }

public Q_SLOTS:
    void actRunTrigged_SLOT();
    void actStopTrigged_SLOT();
    void actStopTrajPlannerTrigged_SLOT();
    void actClearConsoleTrigged_SLOT();
    void pyConsoleMsg_SLOT(const QString &text);
    void pyStateChanged_SLOT(int state, int slotNr);

Q_SIGNALS:
    void closed_SIG();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitle();
    void updateStatus();

    CodeEditor *m_edit = nullptr;
    QPlainTextEdit *m_console = nullptr;
    QString m_path;
    Engine *m_engine = nullptr;
    bool m_running = false;
    QAction *m_run = nullptr;
    QAction *m_stop = nullptr;
    ScriptEditStatusBar *m_status = nullptr;
};
