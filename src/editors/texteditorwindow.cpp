/*
 * Carries out find and replace requests from the search dialog in the text widget a subclass has
 * set, and handles the window's shortcut keys. The dialog's signals arrive in find, replace and
 * resetFindFormat, which do nothing while no editor is set. Marks from a find of all matches are
 * extra selections, so they change the view and not the document.
 */
#include "editors/texteditorwindow.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QTextDocument::FindFlags searchFlags(bool backward, bool caseSensitive)
{
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

// Removal and insertion share one edit block, so a single undo brings the old text back. Setting
// the cursor leaves the editor behind the inserted text, where the next forward search begins.
void replaceSelection(QPlainTextEdit *editor, const QString &replacement)
{
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertText(replacement);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}

} // namespace

TextEditorWindow::TextEditorWindow(QWidget *parent) : QMainWindow(parent), m_search(this)
{
    connect(&m_search, &SearchDialog::find_SIG, this, &TextEditorWindow::find);
    connect(&m_search, &SearchDialog::replace_SIG, this, &TextEditorWindow::replace);
    connect(&m_search, &QDialog::rejected, this, &TextEditorWindow::resetFindFormat);
}

void TextEditorWindow::openSearchDialog()
{
    m_search.show();
    m_search.raise();
    m_search.activateWindow();
    m_search.setModal(true);
}

// An empty search text finds nothing: the widget's own find would match at every position.
void TextEditorWindow::find(const QString &text, bool backward, bool all, bool caseSensitive)
{
    if (!m_editor)
        return;
    if (!all) {
        if (!text.isEmpty())
            m_editor->find(text, searchFlags(backward, caseSensitive));
        return;
    }
    // A search for all runs forward from the start whatever backward says, each find going on
    // behind the last match: aa in aaaa gives two marks.
    m_editor->moveCursor(QTextCursor::Start);
    QTextCharFormat format;
    format.setBackground(QBrush(Qt::lightGray));
    format.setForeground(QBrush(Qt::darkGray));
    QList<QTextEdit::ExtraSelection> selections;
    while (!text.isEmpty() && m_editor->find(text, searchFlags(false, caseSensitive))) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = m_editor->textCursor();
        selection.format = format;
        selections.append(selection);
    }
    // Replaces the marks of an earlier search; an empty list, from no match or an empty text,
    // clears them.
    m_editor->setExtraSelections(selections);
}

void TextEditorWindow::replace(const QString &text, const QString &replacement, bool backward, bool all,
                               bool caseSensitive)
{
    if (!m_editor || text.isEmpty())
        return;
    if (!all) {
        if (m_editor->find(text, searchFlags(backward, caseSensitive)))
            replaceSelection(m_editor, replacement);
        return;
    }
    // The loop ends even when the replacement contains the text: with a replaced by aa, the search
    // continues behind the new aa and does not read it again.
    m_editor->moveCursor(QTextCursor::Start);
    while (m_editor->find(text, searchFlags(false, caseSensitive)))
        replaceSelection(m_editor, replacement);
}

void TextEditorWindow::resetFindFormat()
{
    if (m_editor)
        m_editor->setExtraSelections({});
}

void TextEditorWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        openSearchDialog();
        return;
    }
    // An Escape that no widget of the window took (a completion list takes it to close itself)
    // closes the window as its close button does, with the same question about unsaved changes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
