#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

// What the operator typed into a field and has not confirmed yet, and how a window keeps it when
// the field's value is shown again or the field is made again: a reconnection announces every
// stored value again, and makes the pages of what the controller holds anew. Typed text is kept,
// or said not taken; it is never dropped without a word.
namespace typededits {

// A field holding text the operator typed and has not confirmed: changed since it was last shown
// and editable (the line edits inside combo and spin boxes are theirs, not fields of their own).
bool isUnconfirmed(const QLineEdit *edit);

// Shows a stored value in a field without its signals; the field counts as unchanged afterwards.
// Text typed there and not confirmed stays while the value it was typed over is shown again
// unchanged (the same text); a value that changed replaces it, and the typed text is said not
// taken over the field's window (sayNotTaken). Returns whether the field shows the value.
bool showStored(QLineEdit *edit, const QString &text);
// Shows the text whatever the field holds (a refused edit shown back as stored).
void show(QLineEdit *edit, const QString &text);
// The text the field showed last through showStored or show (null when none).
QString shownText(const QLineEdit *edit);

// The caption of a field: the label of its row in a form or a grid of one of its parents (empty
// when it has none).
QString caption(const QWidget *field);
// Where a field stands below root and what it holds: "X > Soft limit plus: 250", the tabs inside
// root first, then its caption.
QString describe(const QWidget *root, const QLineEdit *edit);

// An unconfirmed edit taken from contents that go: its place below their root, the text it was
// typed over, what was typed (and the cursor), and how it is named to the operator.
struct Kept
{
    QString path;
    QString typedOver;
    QString text;
    int cursor = 0;
    QString description;
};

// The unconfirmed edits below root, in the order of its fields. Their ends of editing are
// silenced: the contents go, and an edit sent as the focus leaves them would be taken unseen.
QList<Kept> take(QWidget *root);
// Puts each edit into the field at its place below root (the same contents made again), still
// unconfirmed, where that field shows the text it was typed over (or where that text is not
// known); returns the descriptions of those with no such field, which were not taken.
QStringList putBack(QWidget *root, const QList<Kept> &edits);

// Says over the window of `near` (or on its own when there is none) that the edits were not
// taken: one warning box for the window, which edits said meanwhile join, until it is closed.
// `why` holds %1 for the list of edits.
void sayNotTaken(QWidget *near, const QString &why, const QStringList &edits);

} // namespace typededits
