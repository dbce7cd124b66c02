#include "screen/guioperationshistory.h"

#include "screen/innerlayout.h"
#include "screen/layoutcontainer.h"
#include "screen/layoutoperations.h"
#include "screen/layoutorganizer.h"
#include "screen/splitter.h"
#include "screen/tabwidget.h"
#include "screen/tabwidgetframe.h"
#include "screen/widgetbase.h"
#include "screen/widgetfactory.h"
#include "screen/widgetkeys.h"

#include <QLayout>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QWidget>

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
    showChangedScreen();
}

void GuiOperationsHistory::redo()
{
    if (_index >= _operations.size())
        return;
    _operations.at(_index)->redo();
    ++_index;
    showChangedScreen();
}

void GuiOperationsHistory::showChangedScreen()
{
    // The editor's property table shows the selection's values again: an editor still showing
    // the values from before the undo or redo would commit them again when it loses the focus.
    Q_EMIT SelectionNotifier::instance().focusOnWidget_SIG();
}

void GuiOperationsHistory::clear()
{
    _operations.clear();
    _index = 0;
}

namespace {

using widgetkeys::kBottomMargin;
using widgetkeys::kHPolicy;
using widgetkeys::kLeftMargin;
using widgetkeys::kMinHeight;
using widgetkeys::kMinWidth;
using widgetkeys::kRightMargin;
using widgetkeys::kTopMargin;
using widgetkeys::kVPolicy;
const QString kExchangedGeometryKey = QStringLiteral("geometry");
const QString kExchangedLayoutKey = QStringLiteral("layout");

using CommonLook = PropertyGuiOperation::CommonLook;

CommonLook commonLookOf(const QWidget *w)
{
    CommonLook look;
    if (!w)
        return look;
    look.known = true;
    look.geometry = w->geometry();
    look.minimum = w->minimumSize();
    look.policy = w->sizePolicy();
    look.margins = w->contentsMargins();
    return look;
}

// After a definition was applied to a live widget: a key the exchanged definitions agree on takes
// its live value back, since applying a definition would otherwise move the widget out of its
// layout's place or resize it; a key they differ on takes the live value it had with the applied
// definition, when that is known.
void settleCommonLook(QWidget *w, const CommonLook &live, const CommonLook &applied, const QJsonObject &from,
                      const QJsonObject &to)
{
    const auto pick = [&](const QString &key) -> const CommonLook * {
        if (from.value(key) == to.value(key))
            return &live;
        return applied.known ? &applied : nullptr;
    };
    if (const CommonLook *l = pick(kMinWidth))
        w->setMinimumWidth(l->minimum.width());
    if (const CommonLook *l = pick(kMinHeight))
        w->setMinimumHeight(l->minimum.height());
    QSizePolicy policy = w->sizePolicy();
    if (const CommonLook *l = pick(kHPolicy))
        policy.setHorizontalPolicy(l->policy.horizontalPolicy());
    if (const CommonLook *l = pick(kVPolicy))
        policy.setVerticalPolicy(l->policy.verticalPolicy());
    w->setSizePolicy(policy);
    QMargins margins = w->contentsMargins();
    if (const CommonLook *l = pick(kLeftMargin))
        margins.setLeft(l->margins.left());
    if (const CommonLook *l = pick(kRightMargin))
        margins.setRight(l->margins.right());
    if (const CommonLook *l = pick(kTopMargin))
        margins.setTop(l->margins.top());
    if (const CommonLook *l = pick(kBottomMargin))
        margins.setBottom(l->margins.bottom());
    w->setContentsMargins(margins);
    if (const CommonLook *l = pick(kExchangedGeometryKey))
        w->setGeometry(l->geometry);
}

// The widgets that `w` places itself and that its fromJson would destroy and build again from
// its description: a layout's children, a splitter's panes, a tab widget's pages. They are taken
// out whole (their own contents stay with them) and are not destroyed. A container places its
// widgets through its inner layout, which the exchange reaches on its own.
QVector<QWidget *> takeHeldWidgets(QWidget *w)
{
    QVector<QWidget *> held;
    if (auto *tabs = qobject_cast<TabWidget *>(w)) {
        while (tabs->count() > 0) {
            TabWidgetFrame *page = tabs->page(tabs->count() - 1);
            tabs->removeTab(tabs->count() - 1);
            if (!page)
                continue;
            tabs->removeChild(page);
            QObject::disconnect(page, nullptr, tabs, nullptr);
            held.prepend(page);
        }
        return held;
    }
    if (auto *splitter = qobject_cast<Splitter *>(w)) {
        while (splitter->count() > 0)
            held << splitter->takeWidget(splitter->widget(0));
        return held;
    }
    if (auto *inner = dynamic_cast<InnerLayout *>(w))
        held = inner->takeAllWidgets();
    return held;
}

// Applies a definition to a live widget as one property exchange: its own keys change, its place
// and the widgets it holds stay. A container's inner layout is exchanged with the layout's own
// description in turn (after a change of the layout kind, the container's new layout takes it),
// so the held widgets come back where the description puts them and as they are.
// Returns the widget's common look as it was before.
CommonLook applyOwnDefinition(WidgetBase *w, const QJsonObject &definition, const CommonLook &applied,
                              bool keepPlace = true)
{
    QWidget *qw = w->qwidget();
    const QJsonObject current = w->toJson();
    const CommonLook live = commonLookOf(qw);
    auto *container = dynamic_cast<LayoutContainer *>(w);
    const QJsonValue layout = definition.value(kExchangedLayoutKey);
    if (container && layout.isObject()) {
        QJsonObject own = definition;
        own.remove(kExchangedLayoutKey);
        const QPointer<QWidget> layoutBefore(container->getLayout());
        w->fromJson(own);
        // A layout made anew for another layout kind has no look of its own to keep (it carries the
        // widget factory's start values): the description's look is its whole look.
        if (auto *inner = dynamic_cast<WidgetBase *>(container->getLayout()))
            applyOwnDefinition(inner, layout.toObject(), CommonLook(),
                               layoutBefore && layoutBefore == container->getLayout());
    } else {
        QVector<QWidget *> unused;
        {
            const WidgetFactory::Reuse reuse(qw ? takeHeldWidgets(qw) : QVector<QWidget *>());
            w->fromJson(definition);
            unused = reuse.unused();
        }
        // What the definition no longer holds goes, as building it anew would have dropped it.
        qDeleteAll(unused);
    }
    if (qw && keepPlace)
        settleCommonLook(qw, live, applied, current, definition);
    // Applying a geometry stores the one that results, which the minimum size in force at that
    // moment may have changed; the definition is exchanged exactly.
    const QJsonValue geometry = definition.value(kExchangedGeometryKey);
    if (geometry.isString())
        w->setJsonValue(kExchangedGeometryKey, geometry);
    return live;
}

} // namespace

PropertyGuiOperation::PropertyGuiOperation(const QString &widgetId, const QJsonObject &definition)
    : id(widgetId), held(definition)
{
    if (WidgetBase *w = WidgetBase::findById(widgetId)) {
        recorded = w->qwidget();
        heldLook = commonLookOf(recorded);
    }
}

void PropertyGuiOperation::undo()
{
    exchange();
}

void PropertyGuiOperation::redo()
{
    exchange();
}

void PropertyGuiOperation::exchange()
{
    WidgetBase *w = dynamic_cast<WidgetBase *>(recorded.data());
    if (!w)
        w = WidgetBase::findById(id);
    if (!w || held.isEmpty())
        return;
    const QJsonObject current = w->toJson();
    heldLook = applyOwnDefinition(w, held, heldLook);
    held = current;
    id = w->getId();
    recorded = w->qwidget();
    w->updateWidget();
    // The exchanged definition may change what the widget needs (a container's layout kind, a
    // minimum size): the layouts that place it and its holders measure it again, or the widget
    // would keep the size the other definition needed.
    for (QWidget *p = recorded; p; p = p->parentWidget()) {
        p->updateGeometry();
        if (QLayout *l = p->layout())
            l->invalidate();
    }
}
