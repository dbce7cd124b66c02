#pragma once

#include <QDialog>
#include <QListWidget>
#include <QStringList>

class QListWidgetItem;

// The completion popup's list: every key but the arrows goes to the popup, the arrows move the
// current row.
class SyntaxPrompterList : public QListWidget
{
public:
    explicit SyntaxPrompterList(QWidget *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The script editor's completion popup: one vocabulary of rows, filtered by the typed start of a
// name; a chosen row is handed back as the text to insert (the row without its first five
// blank-separated pieces). Rows come in two forms: "name  -  type name( args )" and "     word".
// Frameless and on top, shown without taking the keyboard from the editor, which places it.
class SyntaxPrompter : public QDialog
{
    Q_OBJECT
public:
    explicit SyntaxPrompter(QWidget *parent = nullptr);

    // The fixed rows followed by the dynamic ones, sorted case-insensitively.
    QStringList allPrompts() const;
    // Lists the rows whose start matches the filter (blanks and "(" dropped from it). With
    // fillIfPossible a single match is chosen at once; no match hides the popup.
    void showPrompts(const QString &filter, bool fillIfPossible);
    // Lists the extra entries (the script's own names) and the word rows whose word starts with
    // the filter, which the caller has already escaped; returns the number of rows listed.
    int showPrompts(const QString &filter, const QStringList &extraEntries, bool fillIfPossible);

    QString filterText() const { return m_filterText; }
    QListWidget *list() const { return m_list; }
    // The text a row inserts: what follows its fifth blank (the whole row when it has none).
    static QString insertedText(const QString &row);

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    virtual QStringList dynamicPrompts();
    void itemChoosed_SLOT(QListWidgetItem *item);

Q_SIGNALS:
    void methodChoosed_SIG(QString text);
    void shown_SIG(SyntaxPrompter *prompter);
    void closed_SIG();
    void keyClicked_SIG(int key);

protected:
    QStringList prompts;

private:
    void fill(const QStringList &rows, const QString &pattern, bool fillIfPossible);

    SyntaxPrompterList *m_list = nullptr;
    QString m_filterText;
};

Q_DECLARE_METATYPE(SyntaxPrompter *)
