#include "screeneditor/widgettreewidget.h"

#include "screen/layoutorganizer.h"

#include <QSet>

WidgetTreeWidget::WidgetTreeWidget(QWidget *parent) : QTreeWidget(parent) { }

void WidgetTreeWidget::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeWidget::selectionChanged(selected, deselected);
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
            if (auto *wb = dynamic_cast<WidgetBase *>(item))
                if (QWidget *w = wb->qwidget())
                    widgets.append(w);
        }
        return widgets;
    };
    const QList<QWidget *> added = widgetsOf(selected);
    const QList<QWidget *> removed = widgetsOf(deselected);
    for (QWidget *w : added)
        LayoutOrganizer::selectWidget(w);
    for (QWidget *w : removed)
        LayoutOrganizer::unselectWidget(w);
    for (LayoutOrganizer *layout : LayoutOrganizer::selectedLayouts())
        if (QWidget *w = layout->qwidget())
            w->update();
    if (QWidget *main = LayoutOrganizer::mainLayout())
        main->update();
}
