#pragma once

#include "screen/guioperationshistory.h"
#include "screen/layoutstretch.h"

#include <QJsonObject>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <functional>

class LayoutOrganizer;
class QWidget;

// The undoable edits of the layouts. Each names its layouts and widgets by id and finds them
// again on every undo and redo, since those destroy and re-create widgets.

// A widget placed into a layout: undo deletes it (keeping its description), redo re-creates it
// at the place it had.
class AddGuiOperation : public GuiOperation
{
public:
    AddGuiOperation(LayoutOrganizer *layout, QWidget *w);
    void undo() override;
    void redo() override;

private:
    QString layoutId;
    QString widgetId;
    QVector<int> position;
    QJsonObject description;
    // In a form: the widget shared its row with another one, so a redo fills that row's free
    // cell again instead of making a new row (taken at each undo).
    bool rowShared = false;
    // The layout's stretch factors after the add (recorded with it) and before it (taken when a
    // redo makes the add again).
    LayoutStretch stretchAfter;
    LayoutStretch stretchBefore;
};

// A widget deleted from a layout: undo re-creates it where it was, redo deletes it again.
class DeleteGuiOperation : public GuiOperation
{
public:
    DeleteGuiOperation(LayoutOrganizer *layout, QWidget *w);
    void undo() override;
    void redo() override;

private:
    QString layoutId;
    QString widgetId;
    QJsonObject description;
    QMap<QString, QVector<int>> positions;
    // In a form: the widget shared its row with another one, which an undo fills again.
    bool rowShared = false;
    // The layout's stretch factors before the delete (recorded with it) and after it (taken when
    // an undo brings the widget back).
    LayoutStretch stretchBefore;
    LayoutStretch stretchAfter;
};

// A widget moved from one layout to another (or within one): undo puts it back among the
// source's children, redo moves it to where it went. Each way is the widget leaving one layout
// and then entering the other; a drop of several widgets takes all of them out before it puts
// any in, so its compound edit runs the halves of all its moves that way (MultiGuiOperation).
class MoveGuiOperation : public GuiOperation
{
public:
    MoveGuiOperation(LayoutOrganizer *source, LayoutOrganizer *target, QWidget *w);
    void setTargetLayout(LayoutOrganizer *target);
    void setFillsExistingRow(bool fills);
    void undo() override;
    void redo() override;
    // The undo's halves: out of the target, then back among the source's children.
    void leaveTarget();
    void returnToSource();
    // The redo's halves: out of the source, then into the target where the undo found it.
    void leaveSource();
    void enterTarget();

private:
    QString sourceId;
    QString targetId;
    QString widgetId;
    QMap<QString, QVector<int>> sourcePositions;
    QVector<int> targetPosition;
    // The target form's insertion mode at the drop (a free cell of an existing row, or a new
    // row), set again before a redo places the widget.
    bool fillsExistingRow = false;
    bool hasFillFlag = false;
    // The widget shared its row of the source form with another widget: an undo puts it back
    // into that row, not into a new one.
    bool sourceRowShared = false;
    // Both layouts' stretch factors before the move (recorded with it) and after it (taken at
    // each undo).
    LayoutStretch sourceBefore;
    LayoutStretch targetBefore;
    LayoutStretch sourceAfter;
    LayoutStretch targetAfter;
    // The first half took the widget out; only then does the second put it in.
    bool taken = false;
    // The two layouts and the widget, found by their ids; false when one of them is gone.
    struct Parties
    {
        LayoutOrganizer *source = nullptr;
        LayoutOrganizer *target = nullptr;
        QWidget *widget = nullptr;
    };
    bool find(Parties &p) const;
};

// A widget resized in a grid or free layout: undo and redo swap its position path.
class ResizeGuiOperation : public GuiOperation
{
public:
    ResizeGuiOperation(LayoutOrganizer *layout, QWidget *w);
    void undo() override { swap(); }
    void redo() override { swap(); }

private:
    void swap();
    QString layoutId;
    QString widgetId;
    QVector<int> path;
};

// Several edits as one history entry: undo reverts the parts last to first, redo makes them
// again first to last. A drop of several widgets takes every one out of its layout before it puts
// any in, and the source positions its moves hold were read between those takes; it records its
// moves as made together, and each run of such moves is replayed the same way: undo takes every
// widget of the run out of its target (last first) and then puts each back into its source (last
// first), redo takes them out of their sources and then puts them into their targets (first
// first). Undone one by one instead, a widget would go back among children that still hold the
// moved widgets the later parts put back, and land at the wrong place.
class MultiGuiOperation : public GuiOperation
{
public:
    enum class Moves { OneByOne, Together };
    explicit MultiGuiOperation(QVector<QSharedPointer<GuiOperation>> parts, Moves moves = Moves::OneByOne);
    void undo() override;
    void redo() override;
    int count() const { return ops.size(); }
    QSharedPointer<GuiOperation> at(int i) const { return ops.value(i); }

private:
    // Part i as a move made together with its neighbouring moves; null when it is none.
    MoveGuiOperation *togetherMove(int i) const;

    QVector<QSharedPointer<GuiOperation>> ops;
    Moves moves;
};

// A change of the screen's main layout kind; undo and redo go back through the given request
// (the screen manager's layout change, flagged as coming from the history).
class MainLayoutTypeChangeGuiOperation : public GuiOperation
{
public:
    MainLayoutTypeChangeGuiOperation(int from, int to, std::function<void(int)> request);
    void undo() override { change(oldKind); }
    void redo() override { change(newKind); }

private:
    int oldKind;
    int newKind;
    std::function<void(int)> change;
};
