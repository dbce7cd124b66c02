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
// source's children, redo moves it to where it went.
class MoveGuiOperation : public GuiOperation
{
public:
    MoveGuiOperation(LayoutOrganizer *source, LayoutOrganizer *target, QWidget *w);
    void setTargetLayout(LayoutOrganizer *target);
    void setFillsExistingRow(bool fills);
    void undo() override;
    void redo() override;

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

// Several edits as one history entry.
class MultiGuiOperation : public GuiOperation
{
public:
    explicit MultiGuiOperation(QVector<QSharedPointer<GuiOperation>> parts);
    void undo() override;
    void redo() override;
    int count() const { return ops.size(); }
    QSharedPointer<GuiOperation> at(int i) const { return ops.value(i); }

private:
    QVector<QSharedPointer<GuiOperation>> ops;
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
