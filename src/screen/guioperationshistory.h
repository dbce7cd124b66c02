#pragma once

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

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
// nothing is merged. GUI thread only.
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

    QVector<QSharedPointer<GuiOperation>> _operations;
    int _index = 0;
    quint64 _recorded = 0;
};

// A change of one widget's properties: the widget's id and its whole definition before the
// change. Undo keeps the definition it replaces, so redo can apply it again.
class PropertyGuiOperation : public GuiOperation
{
public:
    PropertyGuiOperation(const QString &id, const QJsonObject &before);
    void undo() override;
    void redo() override;

private:
    QString id;
    QJsonObject before;
    QJsonObject after;
};
