#pragma once

#include "editors/searchdialog.h"

#include <QMainWindow>

class QKeyEvent;
class QPlainTextEdit;

// The base of the editor windows: owns the find and replace dialog and carries out its requests
// in the editing widget the subclass hands over; opens the dialog on Ctrl+F. Escape closes the
// window as its close button does.
class TextEditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TextEditorWindow(QWidget *parent = nullptr);

    SearchDialog *searchDialog() { return &m_search; }
    QPlainTextEdit *editor() const { return m_editor; }

public Q_SLOTS:
    void openSearchDialog();
    void find(const QString &text, bool backward, bool all, bool caseSensitive);
    void replace(const QString &text, const QString &replacement, bool backward, bool all, bool caseSensitive);
    void resetFindFormat();

protected:
    void setEditor(QPlainTextEdit *editor) { m_editor = editor; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPlainTextEdit *m_editor = nullptr;
    SearchDialog m_search;
};
