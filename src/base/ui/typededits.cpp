/*
 * Tracks typed but unconfirmed text through state kept on the line edits themselves: Qt's modified
 * flag marks a field as typed in, and a dynamic property holds the text last shown there. When a
 * value is shown again, that property decides whether the typed text stays or gives way. When
 * widgets are made again, the edits are first collected by path, then matched by path in the new
 * tree and checked against the same property. Edits that no longer fit are named by tab and
 * caption for a warning box.
 */
#include "base/ui/typededits.h"

#include "base/ui/languagechange.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QVariant>

namespace typededits {

namespace {

// The text a field showed last, kept on the field.
constexpr char kShownProperty[] = "kestrinShownText";
// A box saying edits were not taken: the reason it gives and the edits it names.
constexpr char kBoxName[] = "editsNotTaken";
constexpr char kWhyProperty[] = "kestrinNotTakenWhy";
constexpr char kEditsProperty[] = "kestrinNotTakenEdits";

// Searches nested layouts recursively. A field deeper inside a cell's container widget counts as
// held too; an empty cell (null item) or a spacer holds nothing.
bool layoutHolds(QLayoutItem *item, const QWidget *w)
{
    if (!item)
        return false;
    if (item->widget())
        return item->widget() == w || item->widget()->isAncestorOf(w);
    if (const QLayout *layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            if (layoutHolds(layout->itemAt(i), w))
                return true;
        }
    }
    return false;
}

void setShown(QLineEdit *edit, const QString &text)
{
    // The earlier blocking state is put back, not simply cleared, so a field silenced by take()
    // stays silent.
    const bool wasBlocked = edit->blockSignals(true);
    edit->setText(text);
    edit->setModified(false);
    edit->setProperty(kShownProperty, text);
    edit->blockSignals(wasBlocked);
}

} // namespace

bool isUnconfirmed(const QLineEdit *edit)
{
    const QWidget *parent = edit->parentWidget();
    return edit->isModified() && !edit->isReadOnly() && !qobject_cast<const QComboBox *>(parent)
           && !qobject_cast<const QAbstractSpinBox *>(parent);
}

QString shownText(const QLineEdit *edit)
{
    const QVariant shown = edit->property(kShownProperty);
    // Null, unlike an empty text, tells putBack that there is nothing to compare with.
    return shown.isValid() ? shown.toString() : QString();
}

void show(QLineEdit *edit, const QString &text)
{
    setShown(edit, text);
}

bool showStored(QLineEdit *edit, const QString &text)
{
    if (isUnconfirmed(edit)) {
        // Shown "250", typed "300": "250" again leaves "300" and returns false, while "260"
        // replaces it and reports "300". A field with nothing recorded is treated as changed.
        const QVariant shown = edit->property(kShownProperty);
        // The value it was typed over, announced again: the operator's text stays.
        if (shown.isValid() && shown.toString() == text)
            return false;
        // Must come before setShown, which overwrites the typed text that describe reads.
        const QString typed = describe(edit->window(), edit);
        setShown(edit, text);
        sayNotTaken(edit,
                    QCoreApplication::translate("TypedEdits",
                                                "Typed but not yet confirmed, and not taken: the value it was typed "
                                                "over changed meanwhile: %1"),
                    {typed});
        return true;
    }
    setShown(edit, text);
    return true;
}

QString caption(const QWidget *field)
{
    // Climbs from the nearest parent, so an inner layout's label wins over an outer one. A row
    // without a QLabel does not end the search.
    for (const QWidget *p = field->parentWidget(); p; p = p->parentWidget()) {
        for (const QFormLayout *form : p->findChildren<QFormLayout *>()) {
            for (int r = 0; r < form->rowCount(); ++r) {
                if (!layoutHolds(form->itemAt(r, QFormLayout::FieldRole), field))
                    continue;
                QLayoutItem *label = form->itemAt(r, QFormLayout::LabelRole);
                if (const auto *l = label ? qobject_cast<const QLabel *>(label->widget()) : nullptr)
                    return l->text();
            }
        }
        for (const QGridLayout *grid : p->findChildren<QGridLayout *>()) {
            for (int i = 0; i < grid->count(); ++i) {
                if (!layoutHolds(grid->itemAt(i), field))
                    continue;
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                // Fields in columns 1 and 2 of a row both get the label in column 0; a field in
                // column 0 gets none from this grid.
                QLayoutItem *label = column > 0 ? grid->itemAtPosition(row, 0) : nullptr;
                if (const auto *l = label ? qobject_cast<const QLabel *>(label->widget()) : nullptr)
                    return l->text();
            }
        }
    }
    return QString();
}

QString describe(const QWidget *root, const QLineEdit *edit)
{
    QStringList where;
    for (const QWidget *p = edit; p && p != root; p = p->parentWidget()) {
        // A tab page sits in the tab widget's internal stack, so the QTabWidget is two parents up.
        auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
        const int index = tabs ? tabs->indexOf(const_cast<QWidget *>(p)) : -1;
        if (index >= 0)
            where.prepend(tabs->tabText(index));
    }
    const QString named = caption(edit);
    if (!named.isEmpty())
        where << named;
    return where.isEmpty() ? edit->text() : where.join(QStringLiteral(" > ")) + QStringLiteral(": ") + edit->text();
}

QList<Kept> take(QWidget *root)
{
    QList<Kept> kept;
    if (!root)
        return kept;
    for (QLineEdit *edit : root->findChildren<QLineEdit *>()) {
        if (!isUnconfirmed(edit))
            continue;
        // Not unblocked afterwards: a field that outlived this call would stay silent.
        edit->blockSignals(true);
        kept.append(Kept{languagechange::pathBelow(root, edit), shownText(edit), edit->text(), edit->cursorPosition(),
                         describe(root, edit)});
    }
    return kept;
}

QStringList putBack(QWidget *root, const QList<Kept> &edits)
{
    QStringList notTaken;
    if (edits.isEmpty())
        return notTaken;
    QHash<QString, QLineEdit *> fields;
    if (root) {
        for (QLineEdit *edit : root->findChildren<QLineEdit *>())
            fields.insert(languagechange::pathBelow(root, edit), edit);
    }
    for (const Kept &k : edits) {
        QLineEdit *edit = fields.value(k.path);
        // Typed over "250", an edit fits a field showing "250" or one with nothing shown yet, but
        // not one showing "260". Show stored values before calling this: on a field with nothing
        // recorded, a later showStored would replace the text put back.
        const bool fits = edit && !edit->isReadOnly()
                          && (k.typedOver.isNull() || shownText(edit).isNull() || shownText(edit) == k.typedOver);
        if (!fits) {
            notTaken << k.description;
            continue;
        }
        // As typed: changed, not yet taken; its Return or end of editing takes it.
        const bool wasBlocked = edit->blockSignals(true);
        edit->setText(k.text);
        // After setText, which clears the modified flag and moves the cursor to the end.
        edit->setModified(true);
        edit->setCursorPosition(k.cursor);
        edit->blockSignals(wasBlocked);
    }
    return notTaken;
}

void sayNotTaken(QWidget *near, const QString &why, const QStringList &edits)
{
    if (edits.isEmpty())
        return;
    QWidget *window = near ? near->window() : nullptr;
    QMessageBox *box = nullptr;
    if (window) {
        // Boxes are shared per reason: another reason opens its own. The visibility check passes
        // over a closed box still awaiting deletion.
        for (QMessageBox *open : window->findChildren<QMessageBox *>(QLatin1String(kBoxName))) {
            if (open->isVisible() && open->property(kWhyProperty).toString() == why) {
                box = open;
                break;
            }
        }
    }
    QStringList named = box ? box->property(kEditsProperty).toStringList() : QStringList();
    named << edits;
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, window ? window->windowTitle() : QString(), QString(),
                              QMessageBox::Ok, window);
        box->setObjectName(QLatin1String(kBoxName));
        // Typed text is shown literally, even if it looks like markup.
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setProperty(kWhyProperty, why);
    }
    box->setProperty(kEditsProperty, named);
    // Rebuilt from the whole list, so a second edit turns "A: 1" into "A: 1; B: 2".
    box->setText(why.arg(named.join(QStringLiteral("; "))));
    // open() returns at once, so the caller goes on while the box is up and later edits can join
    // it.
    if (!box->isVisible())
        box->open();
}

} // namespace typededits
