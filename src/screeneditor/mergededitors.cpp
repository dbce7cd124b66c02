/*
 * Joins the editors that several selected widgets made for one property into the one that is
 * shown. mergeWidgets checks that they are all of one EditorKind and passes them to the merge
 * function of that kind, which marks the first editor if the values differ and connects its
 * signals to the others. asOneStep counts what the history gained during a forward and groups it.
 * Qt calls slots in the order they were connected, so the merge has to come after the editors have
 * their own commit handlers. The connections hold plain pointers, so the other editors must live
 * as long as the first.
 */
#include "screen/guioperationshistory.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

// The merge of one property row over several selected widgets. The first editor is shown; each
// edit there runs its own commit first and is then forwarded to the hidden editors of the other
// widgets, each committing for its own widget. Whatever one forwarded edit records is folded into
// one history step together with the first editor's own record of it.

namespace {

enum class EditorKind { None, LineEdit, PlainText, Spin, Binding, Combo, Button, Check, DoubleSpin };

// The first cast that fits decides. A null pointer or an unlisted class gives None, which
// mergeWidgets refuses. Only the place of Binding before Combo matters, as the other classes do
// not derive from one another.
EditorKind kindOf(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w))
        return EditorKind::LineEdit;
    if (qobject_cast<QPlainTextEdit *>(w))
        return EditorKind::PlainText;
    if (qobject_cast<QSpinBox *>(w))
        return EditorKind::Spin;
    // Binding choosers are combo boxes too, but they bind by id rather than by index.
    if (qobject_cast<InOutConfWidget *>(w))
        return EditorKind::Binding;
    if (qobject_cast<QComboBox *>(w))
        return EditorKind::Combo;
    if (qobject_cast<QPushButton *>(w))
        return EditorKind::Button;
    if (qobject_cast<QCheckBox *>(w))
        return EditorKind::Check;
    if (qobject_cast<QDoubleSpinBox *>(w))
        return EditorKind::DoubleSpin;
    return EditorKind::None;
}

// Runs a forwarded edit and folds what it recorded, with the first editor's own record of the same
// edit, into one undo step.
void asOneStep(QObject *first, const std::function<void()> &forward)
{
    GuiOperationsHistory &history = GuiOperationsHistory::instance();
    const quint64 start = history.recordCount();
    // The first editor's own record is counted only if it is the newest one: its mark equals the
    // present count and the history stands at its end. A property that was never set reads as 0,
    // so without the test for 0 an empty history would pass as a match.
    const bool firstRecorded = start != 0 && first->property("kestrinRecordMark").toULongLong() == start
                               && history.index() == history.size();
    forward();
    // If the first editor made record 7, start and mark are both 7; two forwards raise the count
    // to 9, and 9 - 7 + 1 = 3 records are grouped. Without a record of its own the result would be
    // 2.
    const int total = int(history.recordCount() - start) + (firstRecorded ? 1 : 0);
    history.groupLast(total);
}

void mergeLineEdit(QLineEdit *first, const QList<QWidget *> &others)
{
    bool differ = false;
    for (QWidget *w : others)
        differ = differ || static_cast<QLineEdit *>(w)->text() != first->text();
    if (differ) {
        // Blocked so that the handlers already connected do not take the marker for a new value.
        const QSignalBlocker block(first);
        first->setText(TableWidgetsFactory::differentValuesText());
    }
    for (QWidget *w : others) {
        auto *other = static_cast<QLineEdit *>(w);
        // textEdited comes from typing and not from setText, so a text set by code is not passed
        // on. The other editor is the context object, so this link ends with it.
        QObject::connect(first, &QLineEdit::textEdited, other, [other](const QString &t) { other->setText(t); });
    }
    QObject::connect(first, &QLineEdit::editingFinished, first, [first, others]() {
        // The others already hold the typed text; emitting their editingFinished makes each run
        // its own handlers, within the one step.
        asOneStep(first, [&others]() {
            for (QWidget *w : others)
                Q_EMIT static_cast<QLineEdit *>(w)->editingFinished();
        });
    });
}

void mergePlainText(QPlainTextEdit *first, const QList<QWidget *> &others)
{
    bool differ = false;
    for (QWidget *w : others)
        differ = differ || static_cast<QPlainTextEdit *>(w)->toPlainText() != first->toPlainText();
    if (differ) {
        const QSignalBlocker block(first);
        first->setPlainText(TableWidgetsFactory::differentValuesText());
    }
    // QPlainTextEdit has no editingFinished signal, so each change forwards the whole text at once
    // and is a step of its own.
    QObject::connect(first, &QPlainTextEdit::textChanged, first, [first, others]() {
        asOneStep(first, [&]() {
            for (QWidget *w : others)
                static_cast<QPlainTextEdit *>(w)->setPlainText(first->toPlainText());
        });
    });
}

// V selects the valueChanged overload: int for QSpinBox, double for QDoubleSpinBox.
template<class Spin, class V>
void mergeSpin(Spin *first, const QList<QWidget *> &others)
{
    bool differ = false;
    for (QWidget *w : others)
        differ = differ || static_cast<Spin *>(w)->value() != first->value();
    if (differ) {
        const QSignalBlocker block(first);
        // A spin box cannot show text in place of its number, so the marker becomes the suffix and
        // the first widget's value stays in front of it. The first change of value takes it off
        // again.
        first->setSuffix(TableWidgetsFactory::differentValuesText());
    }
    QObject::connect(first, QOverload<V>::of(&Spin::valueChanged), first, [first, others](V v) {
        if (first->suffix() == TableWidgetsFactory::differentValuesText())
            first->setSuffix(QString());
        // setValue emits valueChanged only when the number really changes, so a box that already
        // holds v does not run its handlers and adds nothing to the count.
        asOneStep(first, [&]() {
            for (QWidget *w : others)
                static_cast<Spin *>(w)->setValue(v);
        });
    });
    // The hidden boxes never see the operator leave them: their edit ends with the shown one's.
    QObject::connect(first, &Spin::editingFinished, first, [others]() {
        for (QWidget *w : others)
            Q_EMIT static_cast<Spin *>(w)->editingFinished();
    });
}

// Compares and forwards indexes, so the boxes have to list the same items in the same order.
void mergeCombo(QComboBox *first, const QList<QWidget *> &others)
{
    bool differ = false;
    for (QWidget *w : others)
        differ = differ || static_cast<QComboBox *>(w)->currentIndex() != first->currentIndex();
    const QString marker = TableWidgetsFactory::differentValuesText();
    if (differ) {
        const QSignalBlocker block(first);
        // The marker goes last so that no real index shifts. With items 0 to 2 it sits at 3;
        // choosing 1 removes it, and 1 still means the same item in the other boxes.
        first->addItem(marker);
        first->setCurrentText(marker);
    }
    QObject::connect(first, QOverload<int>::of(&QComboBox::currentIndexChanged), first, [first, others, marker](int i) {
        const int last = first->count() - 1;
        if (last >= 0 && first->itemText(last) == marker) {
            if (i == last)
                return; // the marker itself is no value
            const QSignalBlocker block(first);
            first->removeItem(last);
        }
        asOneStep(first, [&]() {
            for (QWidget *w : others)
                static_cast<QComboBox *>(w)->setCurrentIndex(i);
        });
    });
}

// Works with ids where mergeCombo uses indexes, so the choosers need not hold an entry at the same
// position.
void mergeBinding(InOutConfWidget *first, const QList<QWidget *> &others)
{
    bool differ = false;
    for (QWidget *w : others)
        differ = differ || static_cast<InOutConfWidget *>(w)->currentId() != first->currentId();
    if (differ)
        first->markDifferentValues();
    QObject::connect(first, &InOutConfWidget::idChosen, first, [first, others](int id) {
        asOneStep(first, [&]() {
            for (QWidget *w : others)
                static_cast<InOutConfWidget *>(w)->chooseId(id);
        });
    });
}

// A button has no value to compare, so there is no marker. click() runs each button's own handlers
// and does nothing on a disabled one.
void mergeButton(QPushButton *first, const QList<QWidget *> &others)
{
    QObject::connect(first, &QPushButton::clicked, first, [first, others]() {
        asOneStep(first, [&]() {
            for (QWidget *w : others)
                static_cast<QPushButton *>(w)->click();
        });
    });
}

void mergeCheck(QCheckBox *first, const QList<QWidget *> &others)
{
    bool differ = false;
    for (QWidget *w : others)
        differ = differ || static_cast<QCheckBox *>(w)->checkState() != first->checkState();
    const QString marker = TableWidgetsFactory::differentValuesText();
    if (differ) {
        // The third state stands for differing values and lasts until the first change, blocked
        // here so that showing it is not taken for an edit.
        const QSignalBlocker block(first);
        first->setTristate(true);
        first->setCheckState(Qt::PartiallyChecked);
        first->setText(marker);
    }
    // Qt emits stateChanged before clicked, so the marker is gone and the box has two states again
    // before the forward below runs. A click on the partial state makes the box checked.
    QObject::connect(first, &QCheckBox::stateChanged, first, [first, marker](int) {
        if (first->text() == marker) {
            first->setText(QString());
            first->setTristate(false);
        }
    });
    QObject::connect(first, &QCheckBox::clicked, first, [first, others]() {
        asOneStep(first, [&]() {
            for (QWidget *w : others)
                static_cast<QCheckBox *>(w)->click();
        });
    });
}

} // namespace

// Returns nullptr for an empty list, an unsupported class or mixed kinds, and the caller then
// leaves the row out. Call it once per set of editors: a second call would connect the forwards
// twice.
QWidget *TableWidgetsFactory::mergeWidgets(const QList<QWidget *> &editors) const
{
    if (editors.isEmpty())
        return nullptr;
    QWidget *first = editors.first();
    const EditorKind kind = kindOf(first);
    if (kind == EditorKind::None)
        return nullptr;
    const QList<QWidget *> others = editors.mid(1);
    // Checked before anything is connected, so a refused list is left untouched; the static_casts
    // in the merge functions rely on this check.
    for (QWidget *w : others)
        if (kindOf(w) != kind)
            return nullptr;
    // A single editor needs no forwarding and is returned as it came.
    if (others.isEmpty())
        return first;
    switch (kind) {
    case EditorKind::LineEdit:
        mergeLineEdit(static_cast<QLineEdit *>(first), others);
        break;
    case EditorKind::PlainText:
        mergePlainText(static_cast<QPlainTextEdit *>(first), others);
        break;
    case EditorKind::Spin:
        mergeSpin<QSpinBox, int>(static_cast<QSpinBox *>(first), others);
        break;
    case EditorKind::DoubleSpin:
        mergeSpin<QDoubleSpinBox, double>(static_cast<QDoubleSpinBox *>(first), others);
        break;
    case EditorKind::Combo:
        mergeCombo(static_cast<QComboBox *>(first), others);
        break;
    case EditorKind::Binding:
        mergeBinding(static_cast<InOutConfWidget *>(first), others);
        break;
    case EditorKind::Button:
        mergeButton(static_cast<QPushButton *>(first), others);
        break;
    case EditorKind::Check:
        mergeCheck(static_cast<QCheckBox *>(first), others);
        break;
    case EditorKind::None:
        return nullptr;
    }
    return first;
}
