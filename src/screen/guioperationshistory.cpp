#include "screen/guioperationshistory.h"

#include "screen/layoutoperations.h"
#include "screen/widgetbase.h"

GuiOperationsHistory &GuiOperationsHistory::instance()
{
    static GuiOperationsHistory history;
    return history;
}

void GuiOperationsHistory::addOperation(QSharedPointer<GuiOperation> op)
{
    if (_index < _operations.size())
        _operations.remove(_index, _operations.size() - _index);
    ++_index;
    ++_recorded;
    _operations.append(std::move(op));
}

void GuiOperationsHistory::groupLast(int count)
{
    if (count < 2 || count > _index || _index != _operations.size())
        return;
    const int first = _operations.size() - count;
    QVector<QSharedPointer<GuiOperation>> parts = _operations.mid(first);
    _operations.remove(first, count);
    _operations.append(QSharedPointer<GuiOperation>(new MultiGuiOperation(parts)));
    _index = _operations.size();
}

void GuiOperationsHistory::undo()
{
    if (_index <= 0)
        return;
    --_index;
    _operations.at(_index)->undo();
}

void GuiOperationsHistory::redo()
{
    if (_index >= _operations.size())
        return;
    _operations.at(_index)->redo();
    ++_index;
}

void GuiOperationsHistory::clear()
{
    _operations.clear();
    _index = 0;
}

PropertyGuiOperation::PropertyGuiOperation(const QString &widgetId, const QJsonObject &definition)
    : id(widgetId), before(definition)
{ }

void PropertyGuiOperation::undo()
{
    WidgetBase *w = WidgetBase::findById(id);
    if (!w)
        return;
    after = w->toJson();
    w->fromJson(before);
    w->updateWidget();
}

void PropertyGuiOperation::redo()
{
    WidgetBase *w = WidgetBase::findById(id);
    if (!w || after.isEmpty())
        return;
    w->fromJson(after);
    w->updateWidget();
}
