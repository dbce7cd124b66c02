#pragma once

#include "editors/texteditorwindow.h"

#include <functional>

class QPlainTextEdit;
class TextEdit;

// The Python script editor: opens, edits and saves one script with Python highlighting and find
// and replace, above a read-only console pane. A closed window deletes itself.
class ScriptEditWindow : public TextEditorWindow
{
    Q_OBJECT
public:
    // The platform's save dialog unless replaced (tests do).
    std::function<QString(const QString &current)> askSavePath;

    explicit ScriptEditWindow(QWidget *parent = nullptr, const QString &path = QString());

    QString filePath() const { return m_path; }
    TextEdit *codeEditor() const { return m_edit; }
    QPlainTextEdit *console() const { return m_console; }
    // Reads the script; the path and title change only when the read succeeds. A path whose file
    // does not exist yet becomes the path of a new, empty script.
    bool openFile(const QString &path);
    bool save(bool saveAs = false);

Q_SIGNALS:
    void closed_SIG();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitle();

    TextEdit *m_edit = nullptr;
    QPlainTextEdit *m_console = nullptr;
    QString m_path;
};
