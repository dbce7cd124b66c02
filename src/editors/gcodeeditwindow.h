#pragma once

#include "editors/texteditorwindow.h"

#include <functional>
#include <memory>

class GCodeEditorHighlighter;
class QAction;
class TextEdit;

// Reads and edits a G-code program as text (UTF-8, lines ending in a line feed). It opens what
// the program loader would read: a regular file of at most GCodeInterpreter::kMaxProgramFileBytes, holding UTF-8
// text without NUL bytes (EditorText), whose lines are at most kMaxLineChars long. Made once by
// the main window and kept hidden between uses; closing it (its close button, File > Close,
// Escape) only hides it. Saving does not reload the program into the machine.
//
// A program of a million lines takes many seconds to show with its highlighting, and the main
// window (its E-stop too) must answer meanwhile: the file is read and checked on a worker thread,
// then put into the editor in steps of a few milliseconds, the event loop turning between them,
// and coloured in turns of its own (GCodeEditorHighlighter); no event loop runs inside either.
// While that runs the busy box shows, blocking no window, and the text and what edits it are
// disabled; closing the window (Escape, File > Close, its close button, or the busy box's), or
// opening another file, drops what was put in so far at once, so the editor never holds part of
// a file. A large text the editor lets go is emptied and freed in steps after it has left the
// editor (freeing a million coloured lines at once takes the GUI thread about half a second).
class GCodeEditWindow : public TextEditorWindow
{
    Q_OBJECT
public:
    // Answers of the operator's dialogs; the platform's dialogs unless replaced (tests do).
    std::function<QString()> askOpenPath;
    std::function<QString(const QString &current)> askSavePath;
    // QMessageBox::Save, Discard or Cancel.
    std::function<int()> askMaybeSave;
    // Tells the operator why a file was refused (not a regular file, larger than the program
    // loader takes, a read error, no text) or could not be saved: a warning box unless replaced.
    std::function<void(const QString &title, const QString &text, const QString &reason)> reportRefusal;
    // Asks before the first save of a file whose untouched bytes the save would change (the
    // changes as EditorText::untouchedChanges names them); true writes it.
    std::function<bool(const QString &path, const QString &changes)> askWriteChanges;

    explicit GCodeEditWindow(QWidget *parent = nullptr);
    ~GCodeEditWindow() override;

    // The longest line taken, in characters: the text layout and the highlighting of one line
    // take their time at once, a line of millions of characters seconds with the GUI thread
    // blocked. G-code lines are a few dozen characters.
    static constexpr int kMaxLineChars = 64 * 1024;

    // A file is being read or put into the editor (openGCodeFile_SLOT returns before it is done).
    bool isLoading() const { return m_load != nullptr; }
    // What reading a file gives (its text, or why it is refused).
    struct ReadOutcome;
    QString filePath() const { return m_path; }
    TextEdit *textEdit() const { return m_edit; }
    GCodeEditorHighlighter *highlighter() const { return m_highlighter; }
    QAction *menuAction(const QString &name) const;

public Q_SLOTS:
    void openGCodeFile_SLOT(const QString &path);
    void openGCodeFile_SLOT();
    bool saveFile_SLOT(bool saveAs);
    bool saveFile_SLOT();
    void saveEnable_SLOT();
    void newFile_SLOT();
    void changeFont_SLOT();

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Load;
    void readDone(ReadOutcome outcome);
    // The text and the actions that edit it are disabled while a file loads; given back after.
    void holdEditing();
    void releaseEditing();
    // Empties the editor; a large text goes out with its document, which is freed in steps.
    void emptyEditor();
    void fillStep();
    void finishLoad();
    // Stops a load under way; what it put into the editor goes.
    void cancelLoad();
    QAction *addMenuAction(QMenu *menu, const char *name, const QString &shortcut, bool enabled);
    // The title and the menus' texts in the language in force.
    void retranslate();
    bool maybeSave();
    void trackChanges();
    // The editor's title for the file it holds (none: the plain title).
    void setTitleFor(const QString &path);
    QString settingsGroup() const;
    void loadSettings();
    void saveSettings();

    TextEdit *m_edit = nullptr;
    GCodeEditorHighlighter *m_highlighter = nullptr;
    QString m_path;
    // What the next save would change of the loaded file's untouched bytes; empty when nothing
    // or once the operator has agreed.
    QString m_untouchedChanges;
    QAction *m_save = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_cut = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_selectAll = nullptr;
    QAction *m_find = nullptr;
    QAction *m_lineNumbers = nullptr;
    std::unique_ptr<Load> m_load;
};
