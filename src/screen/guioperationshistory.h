#pragma once

#include <QJsonObject>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QVector>
#include <QWidget>

// One undoable screen edit. Operations name widgets by id and look them up on every call, since
// undo and redo destroy and re-create widgets.
class GuiOperation
{
public:
    virtual ~GuiOperation() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

// The program-wide history of screen edits. Recording drops the redo tail; there is no cap and
// nothing is merged. After an undo or redo the screen editor is told to show the selection again.
// GUI thread only.
class GuiOperationsHistory
{
public:
    static GuiOperationsHistory &instance();

    void addOperation(QSharedPointer<GuiOperation> op);
    void undo();
    void redo();
    void clear();
    // Folds the last `count` recorded operations into one step (a compound edit whose parts were
    // recorded one by one, such as one edit reaching several selected widgets). Needs every one
    // of them to be in effect; otherwise, or for fewer than two, nothing changes.
    void groupLast(int count);
    // How many operations were ever recorded: tells a caller whether something recorded in between.
    quint64 recordCount() const { return _recorded; }

    int index() const { return _index; }
    int size() const { return _operations.size(); }
    QSharedPointer<GuiOperation> at(int i) const { return _operations.value(i); }

private:
    GuiOperationsHistory() = default;
    void showChangedScreen();

    QVector<QSharedPointer<GuiOperation>> _operations;
    int _index = 0;
    quint64 _recorded = 0;
};

// A change of one widget's properties: the widget's id and its whole definition before the
// change. Undo and redo exchange the widget's definition with the one held here, so the same
// object alternates between the two states. The exchange changes the widget's properties, never
// its place: a widget that a layout places keeps the geometry the layout gave it, and the widgets
// a layout or container holds stay the live ones. The widget is found as recorded while it
// lives, else by its id, which follows an edit of the id itself.
class PropertyGuiOperation : public GuiOperation
{
public:
    PropertyGuiOperation(const QString &id, const QJsonObject &before);
    void undo() override;
    void redo() override;

    // What a live widget shows of the keys every widget has. It need not agree with the widget's
    // definition: a widget placed by a layout has the geometry the layout gave it, and one built
    // from a file that lacks a key keeps the widget factory's start value (a minimum size of 16
    // by 16) while its definition holds the default.
    struct CommonLook
    {
        bool known = false;
        QRect geometry;
        QSize minimum;
        QSizePolicy policy;
        QMargins margins;
    };

private:
    void exchange();

    QString id;
    QPointer<QWidget> recorded;
    QJsonObject held;
    CommonLook heldLook;
};
