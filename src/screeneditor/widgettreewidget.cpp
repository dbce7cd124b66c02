/*
 * Carries selection changes in the widget tree over to the layouts' own selection. Qt reports only
 * what changed, so the newly deselected widgets are removed first, the newly selected ones are
 * added, and then the affected layouts are repainted.
 */
#include "screeneditor/widgettreewidget.h"

#include "screen/layoutorganizer.h"

#include <QSet>

WidgetTreeWidget::WidgetTreeWidget(QWidget *parent) : QTreeWidget(parent) { }

void WidgetTreeWidget::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeWidget::selectionChanged(selected, deselected);
    // With syncing off the tree still updates its own selection, but the layouts are left alone.
    if (!_syncEnabled)
        return;
    // A whole selected row yields one index per column: each item counts once.
    auto widgetsOf = [this](const QItemSelection &selection) {
        QList<QWidget *> widgets;
        QSet<QTreeWidgetItem *> seen;
        for (const QModelIndex &index : selection.indexes()) {
            QTreeWidgetItem *item = itemFromIndex(index);
            if (!item || seen.contains(item))
                continue;
            seen.insert(item);
            // Items that are not a WidgetBase, or have no QWidget, are skipped.
            if (auto *wb = dynamic_cast<WidgetBase *>(item))
                if (QWidget *w = wb->qwidget())
                    widgets.append(w);
        }
        return widgets;
    };
    const QList<QWidget *> added = widgetsOf(selected);
    const QList<QWidget *> removed = widgetsOf(deselected);
    QWidget *main = LayoutOrganizer::mainLayout();
    for (QWidget *w : removed)
        LayoutOrganizer::unselectWidget(w);
    for (QWidget *w : added) {
        // The main layout is held by no layout: selected on its own, it clears every other selection.
        if (main && w == main)
            LayoutOrganizer::addToSelection(LayoutOrganizer::fromWidget(main), main);
        else
            LayoutOrganizer::selectWidget(w);
    }
    for (LayoutOrganizer *layout : LayoutOrganizer::selectedLayouts())
        if (QWidget *w = layout->qwidget())
            w->update();
    // Repainted separately, because selectedLayouts() may be empty, for instance after the last
    // widget was deselected.
    if (main)
        main->update();
}
