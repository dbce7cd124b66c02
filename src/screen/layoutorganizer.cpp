/*
 * Keeps the state that layouts share (the selection, its pending-change flag, the main layout and
 * the clipboard) and carries out delete, copy, cut and paste on it. Selection changes raise the
 * flag, and notifySelectionChanged turns a raised flag into one signal. Deleting and pasting go
 * through the layouts' own methods and end as one compound entry in the history, whose operations
 * later find their layouts through findLayoutById. The containers functions at the end let callers
 * treat frames, tab pages and tab widgets without knowing their classes.
 */
#include "screen/layoutorganizer.h"

#include "screen/boxlayout.h"
#include "screen/copybudget.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutcontainer.h"
#include "screen/layoutoperations.h"
#include "screen/tabwidget.h"
#include "screen/widgetfactory.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QWidget>

SelectionNotifier &SelectionNotifier::instance()
{
    static SelectionNotifier notifier;
    return notifier;
}

// Entries of one layout stand next to each other, which addToSelection maintains. An entry's
// widget can be null, so readers that count or collect must skip those.
QList<LayoutOrganizer::Entry> &LayoutOrganizer::selection()
{
    static QList<Entry> entries;
    return entries;
}

bool &LayoutOrganizer::pending()
{
    static bool flag = false;
    return flag;
}

// A QPointer turns null when the layout is destroyed, so mainLayout() then gives null and not a
// stale address.
QPointer<QWidget> &LayoutOrganizer::mainLayoutRef()
{
    static QPointer<QWidget> layout;
    return layout;
}

QList<QJsonObject> &LayoutOrganizer::clipboardRef()
{
    static QList<QJsonObject> list;
    return list;
}

void LayoutOrganizer::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("LayoutOrganizer"));
}

// A widget without an id in the map is passed on with an empty position.
void LayoutOrganizer::restoreWidgetPosition(QMap<QString, QVector<int>> positions, QWidget *w)
{
    auto *wb = dynamic_cast<WidgetBase *>(w);
    insertWidgetAtPosition(wb ? positions.value(wb->getId()) : QVector<int>(), w);
}

LayoutOrganizer *LayoutOrganizer::fromWidget(QWidget *w)
{
    return dynamic_cast<LayoutOrganizer *>(w);
}

LayoutOrganizer *LayoutOrganizer::holdingLayout(QWidget *w)
{
    if (!w)
        return nullptr;
    // The main layout counts as its own holder, so selecting it makes an entry whose layout and
    // widget are the same object; addToSelection looks for that pair.
    if (w == mainLayout())
        return fromWidget(w);
    QWidget *parent = w->parentWidget();
    // A tab page sits in the tab widget's page stack; its holder is the tab widget's layout.
    if (parent && parent->parentWidget()) {
        // The parent of a page is the stack and the stack's parent is the tab widget, hence two
        // steps up. indexOf gives -1 for a widget that is no page, which falls through to the
        // plain parent.
        if (auto *tabs = qobject_cast<QTabWidget *>(parent->parentWidget()))
            if (tabs->indexOf(w) >= 0)
                return fromWidget(tabs->parentWidget());
    }
    return fromWidget(parent);
}

void LayoutOrganizer::addToSelection(LayoutOrganizer *layout, QWidget *w)
{
    if (!layout || !w)
        return;
    pending() = true;
    QWidget *main = mainLayout();
    bool mainSelected = false;
    for (const Entry &e : selection())
        if (main && e.widget == main && dynamic_cast<QWidget *>(e.layout) == main)
            mainSelected = true;
    // The main layout is only ever selected alone: adding it drops the other entries, and adding
    // another widget drops it.
    if (mainSelected || (main && w == main)) {
        selection().clear();
        notifySelectionChanged();
    }
    int groupStart = -1;
    for (int i = 0; i < selection().size(); ++i) {
        const Entry &e = selection().at(i);
        if (e.layout == layout) {
            // A widget already selected is not entered twice, but listeners are still told.
            if (e.widget == w) {
                notifySelectionChanged();
                return;
            }
            if (groupStart < 0)
                groupStart = i;
        }
    }
    // A new widget goes in front of its layout's group. With A:w1, B:w2 selected, adding w3 of A
    // gives A:w3, A:w1, B:w2.
    if (groupStart < 0)
        selection().append({layout, w});
    else
        selection().insert(groupStart, {layout, w});
    notifySelectionChanged();
}

void LayoutOrganizer::selectWidget(QWidget *w)
{
    if (!w)
        return;
    pending() = true;
    LayoutOrganizer *holder = holdingLayout(w);
    if (holder)
        addToSelection(holder, w);
}

void LayoutOrganizer::selectOnly(LayoutOrganizer *layout, QWidget *w)
{
    pending() = true;
    // Cleared directly and not through clearSelection, which would first announce an empty
    // selection.
    selection().clear();
    addToSelection(layout, w);
}

void LayoutOrganizer::unselectWidget(QWidget *w)
{
    pending() = true;
    // Runs backwards so that a removal does not shift entries still to be visited. Entries whose
    // widget is gone are swept out too.
    for (int i = selection().size() - 1; i >= 0; --i)
        if (selection().at(i).widget == w || selection().at(i).widget.isNull())
            selection().removeAt(i);
    // Without a main layout the flag stays raised, and a later notification announces the change.
    if (mainLayout())
        notifySelectionChanged();
}

void LayoutOrganizer::unselectLayout(LayoutOrganizer *layout)
{
    bool any = false;
    for (int i = selection().size() - 1; i >= 0; --i) {
        if (selection().at(i).layout == layout) {
            selection().removeAt(i);
            any = true;
        }
    }
    if (any)
        pending() = true;
    // When nothing was removed, this signals only if an earlier change is still waiting.
    notifySelectionChanged();
}

void LayoutOrganizer::clearSelection()
{
    if (!selection().isEmpty())
        pending() = true;
    selection().clear();
    notifySelectionChanged();
}

bool LayoutOrganizer::isSelected(QWidget *w)
{
    for (const Entry &e : selection())
        if (e.widget == w)
            return true;
    return false;
}

bool LayoutOrganizer::hasSelection(LayoutOrganizer *layout)
{
    for (const Entry &e : selection())
        if (e.layout == layout && e.widget)
            return true;
    return false;
}

// Can be less than the size of the list, since entries with a null widget are left out.
int LayoutOrganizer::selectionCount()
{
    int n = 0;
    for (const Entry &e : selection())
        if (e.widget)
            ++n;
    return n;
}

QList<LayoutOrganizer *> LayoutOrganizer::selectedLayouts()
{
    QList<LayoutOrganizer *> out;
    for (const Entry &e : selection())
        if (e.widget && !out.contains(e.layout))
            out << e.layout;
    return out;
}

QList<QWidget *> LayoutOrganizer::selectedWidgets(LayoutOrganizer *layout)
{
    QList<QWidget *> out;
    for (const Entry &e : selection())
        if (e.layout == layout && e.widget)
            out << e.widget.data();
    return out;
}

void LayoutOrganizer::deleteSelected()
{
    if (selectionCount() == 0)
        return;
    QVector<QSharedPointer<GuiOperation>> ops;
    // This list and the one of widgets below are copies, so the loops do not depend on the
    // selection staying unchanged during the deletes.
    const QList<LayoutOrganizer *> layouts = selectedLayouts();
    for (LayoutOrganizer *layout : layouts) {
        const QList<QWidget *> widgets = selectedWidgets(layout);
        for (QWidget *w : widgets) {
            // Recorded right before its own delete, so a later operation sees the layout without
            // the earlier widgets, and the reverse undo fits. Deleting a and b from a, b, c
            // records a at 0, then b at 0; undo inserts b at 0 and then a at 0, giving a, b, c
            // again.
            ops << QSharedPointer<GuiOperation>(new DeleteGuiOperation(layout, w));
            layout->deleteWidget(w);
        }
    }
    selection().clear();
    GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(new MultiGuiOperation(ops)));
    pending() = true;
}

void LayoutOrganizer::notifySelectionChanged()
{
    if (!pending())
        return;
    // Lowered before the signal, so a slot that changes the selection can raise it again without
    // that being overwritten here.
    pending() = false;
    Q_EMIT SelectionNotifier::instance().focusOnWidget_SIG();
}

// Passing false drops an announcement that is still waiting.
void LayoutOrganizer::setSelectionChanged(bool p)
{
    pending() = p;
}

void LayoutOrganizer::setMainLayout(QWidget *layout)
{
    mainLayoutRef() = layout;
}

QWidget *LayoutOrganizer::mainLayout()
{
    return mainLayoutRef().data();
}

// Feeds the widget its own JSON, so its state becomes what reading that description yields.
void LayoutOrganizer::settleDefinition(QWidget *w)
{
    if (auto *wb = dynamic_cast<WidgetBase *>(w))
        wb->fromJson(wb->toJson());
}

QString LayoutOrganizer::mimeType()
{
    return QStringLiteral("application/x-dnditemdata");
}

QList<QJsonObject> LayoutOrganizer::clipboard()
{
    return clipboardRef();
}

// Stores descriptions and not pointers, so the clipboard outlives the widgets. Copying with
// nothing selected empties it.
void LayoutOrganizer::copy()
{
    clipboardRef().clear();
    for (const Entry &e : selection())
        if (auto *wb = dynamic_cast<WidgetBase *>(e.widget.data()))
            clipboardRef() << wb->toJson();
}

void LayoutOrganizer::cut()
{
    // Must come first: deleteSelected removes the widgets and clears the selection that copy
    // reads.
    copy();
    deleteSelected();
}

void LayoutOrganizer::paste()
{
    if (clipboardRef().isEmpty())
        return;
    QList<LayoutOrganizer *> targets;
    for (const Entry &e : selection()) {
        if (!e.widget)
            continue;
        // A selected layout is pasted into directly, a container into its inner layout, and for
        // another widget the copy goes beside it. Two selected widgets of one layout yield one
        // target, so the clipboard is pasted there once.
        LayoutOrganizer *target = nullptr;
        if (auto *l = fromWidget(e.widget))
            target = l;
        else if (containers::isContainer(e.widget))
            target = containers::innerLayout(e.widget);
        else
            target = e.layout;
        if (target && !targets.contains(target))
            targets << target;
    }
    // With nothing selected, the main layout takes the paste only if it is a box layout.
    if (selectionCount() == 0) {
        if (auto *main = dynamic_cast<BoxLayout *>(mainLayout()))
            targets << main;
    }
    QWidget *self = qwidget();
    const WidgetFactory factory;
    QVector<QSharedPointer<GuiOperation>> ops;
    // Declared outside the loop so that one budget spans the copies for the whole paste.
    const ScreenCopyBudget pictures;
    for (LayoutOrganizer *target : targets) {
        // Made anew for each target, because a widget can have only one parent. They start as
        // children of this layout until appendWidgets places them.
        QVector<QWidget *> created;
        for (const QJsonObject &description : clipboardRef())
            created << factory.createWidget(description.value(QStringLiteral("typeStr")).toString(), self, description);
        const QVector<QWidget *> placed = target->appendWidgets(created);
        // Only widgets that were really placed get an undo step, and it is built after placing
        // because AddGuiOperation reads the position.
        for (QWidget *w : placed)
            ops << QSharedPointer<GuiOperation>(new AddGuiOperation(target, w));
    }
    GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(new MultiGuiOperation(ops)));
}

namespace {
// Depth first through the tree, whose items are the widgets themselves. A container's inner layout
// is checked at the container's item, because that item stands for both.
LayoutOrganizer *searchLayout(QTreeWidgetItem *item, const QString &id)
{
    if (!item)
        return nullptr;
    auto *wb = dynamic_cast<WidgetBase *>(item);
    if (wb) {
        if (auto *l = dynamic_cast<LayoutOrganizer *>(wb))
            if (l->getId() == id)
                return l;
        if (LayoutOrganizer *inner = containers::innerLayout(wb->qwidget()))
            if (inner->getId() == id)
                return inner;
    }
    for (int i = 0; i < item->childCount(); ++i)
        if (LayoutOrganizer *found = searchLayout(item->child(i), id))
            return found;
    return nullptr;
}
} // namespace

// The id lookup counts only if it yields a layout; otherwise the tree is searched from the main
// layout down. Null when there is no main layout or no match.
LayoutOrganizer *LayoutOrganizer::findLayoutById(const QString &id)
{
    if (auto *l = dynamic_cast<LayoutOrganizer *>(WidgetBase::findById(id)))
        return l;
    auto *main = dynamic_cast<WidgetBase *>(mainLayout());
    return main ? searchLayout(main, id) : nullptr;
}

namespace containers {

LayoutOrganizer *innerLayout(QWidget *w)
{
    auto *container = dynamic_cast<LayoutContainer *>(w);
    return container ? dynamic_cast<LayoutOrganizer *>(container->getLayout()) : nullptr;
}

// True also for a tab widget, so it does not promise that innerLayout gives a layout.
bool isContainer(const QWidget *w)
{
    return dynamic_cast<const LayoutContainer *>(w) || dynamic_cast<const TabWidget *>(w);
}

// The result tells whether the widget was a container and has handled the call, so a caller can
// treat other widgets itself.
bool setEditMode(QWidget *w, bool on)
{
    if (auto *container = dynamic_cast<LayoutContainer *>(w)) {
        container->setEditMode(on);
        return true;
    }
    if (auto *tabs = dynamic_cast<TabWidget *>(w)) {
        tabs->setEditMode(on);
        return true;
    }
    return false;
}

bool setPropertyRecursive(QWidget *w, const char *name, const QVariant &value)
{
    if (auto *container = dynamic_cast<LayoutContainer *>(w)) {
        container->setPropertyRecursive(name, value);
        return true;
    }
    if (auto *tabs = dynamic_cast<TabWidget *>(w)) {
        tabs->setPropertyRecursive(name, value);
        return true;
    }
    return false;
}

// Acts on containers with a layout of their own; a plain widget or null is ignored.
void setLayoutKind(QWidget *w, int kind)
{
    if (auto *container = dynamic_cast<LayoutContainer *>(w))
        container->setLayoutType(kind, true);
}

WidgetBase *holderOf(QWidget *layoutParent)
{
    if (auto *container = dynamic_cast<LayoutContainer *>(layoutParent))
        return container;
    // A scroll area keeps its layout in its viewport.
    if (layoutParent && layoutParent->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(layoutParent->parentWidget()))
            if (area->viewport() == layoutParent)
                return dynamic_cast<LayoutContainer *>(area);
    return nullptr;
}

} // namespace containers
