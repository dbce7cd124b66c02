/*
 * Undo and redo work by looking layouts and widgets up by id, reading what the opposite step will
 * need, changing the layout, and putting stretch factors back last. An operation therefore does
 * nothing when an id no longer resolves. Constructors record state around an edit that is made
 * elsewhere, so the moment an operation is built matters: an add after the placing, a delete, move
 * or resize before the change. Compound edits run their parts in order, except that neighbouring
 * moves made together are split into a taking half and a placing half.
 */
#include "screen/layoutoperations.h"

#include "screen/copybudget.h"
#include "screen/formboxlayout.h"
#include "screen/layoutorganizer.h"
#include "screen/widgetfactory.h"

#include <QWidget>

namespace {

QString idOf(QWidget *w)
{
    auto *wb = dynamic_cast<WidgetBase *>(w);
    return wb ? wb->getId() : QString();
}

QString idOf(LayoutOrganizer *l)
{
    return l ? l->getId() : QString();
}

QWidget *widgetById(const QString &id)
{
    WidgetBase *wb = WidgetBase::findById(id);
    return wb ? wb->qwidget() : nullptr;
}

// Whether another child of a form stands in the widget's row, from the form's position map
// ([role, row] per id).
bool formRowShared(const QMap<QString, QVector<int>> &positions, const QString &widgetId)
{
    // An id missing from the map gives an empty vector and so false. With a at [0, 2], b at [1, 2]
    // and c at [0, 3], a shares row 2 with b, while c is alone in row 3.
    const QVector<int> own = positions.value(widgetId);
    if (own.size() != 2)
        return false;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        if (it.key() != widgetId && it.value().size() == 2 && it.value().at(1) == own.at(1))
            return true;
    return false;
}

// A widget brought back into the screen shares the screen's pictures' budget, as a copy does.
QWidget *create(const QJsonObject &description, LayoutOrganizer *layout)
{
    // A named local, so that it lives until createWidget has returned; an unnamed temporary would
    // end with its own statement.
    const ScreenCopyBudget pictures;
    return WidgetFactory().createWidget(description.value(QStringLiteral("typeStr")).toString(), layout->qwidget(),
                                        description);
}

} // namespace

// Built once the widget is in the layout, since position and stretch are read here. The
// description stays empty until the first undo, and redo does nothing while it is empty.
AddGuiOperation::AddGuiOperation(LayoutOrganizer *layout, QWidget *w)
    : layoutId(idOf(layout)), widgetId(idOf(w)), position(layout ? layout->getWidgetPosition(w) : QVector<int>()),
      stretchAfter(captureStretch(layout))
{ }

void AddGuiOperation::undo()
{
    LayoutOrganizer *layout = LayoutOrganizer::findLayoutById(layoutId);
    QWidget *w = widgetById(widgetId);
    if (!layout || !w)
        return;
    // Taken at the undo and not at the add, so a redo brings back property edits made in between.
    // It and the reads below must come before deleteWidget, after which the widget can no longer
    // be asked.
    if (auto *wb = dynamic_cast<WidgetBase *>(w))
        description = wb->toJson();
    position = layout->getWidgetPosition(w);
    rowShared = dynamic_cast<FormBoxLayout *>(layout) && formRowShared(layout->getWidgetsPositions(), widgetId);
    stretchAfter = captureStretch(layout);
    layout->deleteWidget(w);
    restoreStretch(layout, stretchBefore);
}

void AddGuiOperation::redo()
{
    LayoutOrganizer *layout = LayoutOrganizer::findLayoutById(layoutId);
    if (!layout || description.isEmpty())
        return;
    // Read before the widget goes in, for the next undo to restore.
    stretchBefore = captureStretch(layout);
    QWidget *w = create(description, layout);
    if (auto *form = dynamic_cast<FormBoxLayout *>(layout))
        form->setFillsExistingRow(rowShared);
    if (position.isEmpty())
        layout->appendWidgets({w});
    else
        layout->insertWidgetAtPosition(position, w);
    // These factors were captured with the widget present, so they go back only once it is in
    // place again.
    restoreStretch(layout, stretchAfter);
}

// Must be built while the widget is still in the layout. The positions of the whole layout are
// kept because undo goes through restoreWidgetPosition, which takes the map.
DeleteGuiOperation::DeleteGuiOperation(LayoutOrganizer *layout, QWidget *w)
    : layoutId(idOf(layout)), widgetId(idOf(w)),
      positions(layout ? layout->getWidgetsPositions() : QMap<QString, QVector<int>>()),
      stretchBefore(captureStretch(layout))
{
    if (auto *wb = dynamic_cast<WidgetBase *>(w))
        description = wb->toJson();
    rowShared = dynamic_cast<FormBoxLayout *>(layout) && formRowShared(positions, widgetId);
}

void DeleteGuiOperation::undo()
{
    LayoutOrganizer *layout = LayoutOrganizer::findLayoutById(layoutId);
    if (!layout || description.isEmpty())
        return;
    stretchAfter = captureStretch(layout);
    QWidget *w = create(description, layout);
    if (auto *form = dynamic_cast<FormBoxLayout *>(layout))
        form->setFillsExistingRow(rowShared);
    // The new widget is looked up in the recorded map by its id, so its place is found only if the
    // description gave it the id it had.
    layout->restoreWidgetPosition(positions, w);
    restoreStretch(layout, stretchBefore);
}

void DeleteGuiOperation::redo()
{
    LayoutOrganizer *layout = LayoutOrganizer::findLayoutById(layoutId);
    QWidget *w = widgetById(widgetId);
    if (!layout || !w)
        return;
    stretchBefore = captureStretch(layout);
    layout->deleteWidget(w);
    restoreStretch(layout, stretchAfter);
}

// sourcePositions is read here and not refreshed later, so the widget must still be in the source.
// targetPosition stays empty until leaveTarget reads it.
MoveGuiOperation::MoveGuiOperation(LayoutOrganizer *source, LayoutOrganizer *target, QWidget *w)
    : sourceId(idOf(source)), targetId(idOf(target)), widgetId(idOf(w)),
      sourcePositions(source ? source->getWidgetsPositions() : QMap<QString, QVector<int>>()),
      sourceBefore(captureStretch(source)), targetBefore(captureStretch(target))
{
    if (dynamic_cast<FormBoxLayout *>(source))
        sourceRowShared = formRowShared(sourcePositions, widgetId);
}

// For a target that becomes known after construction. Its stretch is read now as the state before
// the move, so call this before the widget enters the target.
void MoveGuiOperation::setTargetLayout(LayoutOrganizer *target)
{
    targetId = idOf(target);
    targetBefore = captureStretch(target);
}

void MoveGuiOperation::setFillsExistingRow(bool fills)
{
    fillsExistingRow = fills;
    // Tells a mode that was set to false from one that was never given; in the latter case
    // enterTarget leaves the form's mode alone.
    hasFillFlag = true;
}

void MoveGuiOperation::undo()
{
    leaveTarget();
    returnToSource();
}

void MoveGuiOperation::redo()
{
    leaveSource();
    enterTarget();
}

bool MoveGuiOperation::find(Parties &p) const
{
    p.source = LayoutOrganizer::findLayoutById(sourceId);
    p.target = LayoutOrganizer::findLayoutById(targetId);
    p.widget = widgetById(widgetId);
    return p.source && p.target && p.widget;
}

void MoveGuiOperation::leaveTarget()
{
    // Cleared first, so that when a party is gone the second half does nothing.
    taken = false;
    Parties p;
    if (!find(p))
        return;
    // Position and both stretches describe the finished move and must be read before takeWidget
    // undoes it.
    targetPosition = p.target->getWidgetPosition(p.widget);
    sourceAfter = captureStretch(p.source);
    targetAfter = captureStretch(p.target);
    p.target->takeWidget(p.widget);
    taken = true;
}

void MoveGuiOperation::returnToSource()
{
    if (!taken)
        return;
    taken = false;
    // Looked up again instead of kept from the first half, because in a compound edit the halves
    // of other moves run in between.
    Parties p;
    if (!find(p))
        return;
    if (auto *form = dynamic_cast<FormBoxLayout *>(p.source))
        form->setFillsExistingRow(sourceRowShared);
    p.source->restoreWidgetPosition(sourcePositions, p.widget);
    restoreStretch(p.target, targetBefore);
    restoreStretch(p.source, sourceBefore);
}

void MoveGuiOperation::leaveSource()
{
    taken = false;
    Parties p;
    if (!find(p))
        return;
    // Replaces the values from construction, so the next undo restores the factors found at this
    // redo.
    sourceBefore = captureStretch(p.source);
    targetBefore = captureStretch(p.target);
    p.source->takeWidget(p.widget);
    taken = true;
}

void MoveGuiOperation::enterTarget()
{
    if (!taken)
        return;
    taken = false;
    Parties p;
    if (!find(p))
        return;
    if (hasFillFlag)
        if (auto *form = dynamic_cast<FormBoxLayout *>(p.target))
            form->setFillsExistingRow(fillsExistingRow);
    // Empty as long as no undo has recorded where the widget stood; it then goes to the end.
    if (targetPosition.isEmpty())
        p.target->appendWidgets({p.widget});
    else
        p.target->insertWidgetAtPosition(targetPosition, p.widget);
    restoreStretch(p.source, sourceAfter);
    restoreStretch(p.target, targetAfter);
}

ResizeGuiOperation::ResizeGuiOperation(LayoutOrganizer *layout, QWidget *w)
    : layoutId(idOf(layout)), widgetId(idOf(w)), path(layout ? layout->getWidgetPosition(w) : QVector<int>())
{ }

// The operation is its own inverse: built before the resize it holds the old path, undo applies
// that and keeps the new one, redo applies the new one and keeps the old. The present path must be
// read before takeWidget.
void ResizeGuiOperation::swap()
{
    LayoutOrganizer *layout = LayoutOrganizer::findLayoutById(layoutId);
    QWidget *w = widgetById(widgetId);
    if (!layout || !w)
        return;
    const QVector<int> present = layout->getWidgetPosition(w);
    layout->takeWidget(w);
    layout->insertWidgetAtPosition(path, w);
    path = present;
}

MultiGuiOperation::MultiGuiOperation(QVector<QSharedPointer<GuiOperation>> parts, Moves together)
    : ops(std::move(parts)), moves(together)
{ }

MoveGuiOperation *MultiGuiOperation::togetherMove(int i) const
{
    return moves == Moves::Together ? dynamic_cast<MoveGuiOperation *>(ops.at(i).data()) : nullptr;
}

void MultiGuiOperation::undo()
{
    // With parts move, move, delete, move, all together: part 3 is a run of its own, part 2 is
    // undone singly, then parts 1 and 0 form a run that leaves its targets as 1, 0 and returns as
    // 1, 0.
    for (int i = ops.size() - 1; i >= 0; --i) {
        if (!togetherMove(i)) {
            ops[i]->undo();
            continue;
        }
        int first = i;
        while (first > 0 && togetherMove(first - 1))
            --first;
        for (int k = i; k >= first; --k)
            togetherMove(k)->leaveTarget();
        for (int k = i; k >= first; --k)
            togetherMove(k)->returnToSource();
        // The loop's own decrement then steps to the part before the run.
        i = first;
    }
}

void MultiGuiOperation::redo()
{
    for (int i = 0; i < ops.size(); ++i) {
        if (!togetherMove(i)) {
            ops[i]->redo();
            continue;
        }
        int last = i;
        while (last + 1 < ops.size() && togetherMove(last + 1))
            ++last;
        for (int k = i; k <= last; ++k)
            togetherMove(k)->leaveSource();
        for (int k = i; k <= last; ++k)
            togetherMove(k)->enterTarget();
        i = last;
    }
}

// Only stores the kinds; the layout is not touched here. The request must be callable, as undo and
// redo invoke it directly.
MainLayoutTypeChangeGuiOperation::MainLayoutTypeChangeGuiOperation(int from, int to, std::function<void(int)> request)
    : oldKind(from), newKind(to), change(std::move(request))
{ }
