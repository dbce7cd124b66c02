/*
 * Turns Enter, a left double-click, Escape and a loss of focus into one signal carrying a row or
 * -1. Each handler then passes the event on to QListView, so the list's own handling still runs.
 */
#include "engine/ui/mdihistorylistview.h"

#include <QKeyEvent>
#include <QMouseEvent>

MdiHistoryListView::MdiHistoryListView(QWidget *parent) : QListView(parent) { }

bool MdiHistoryListView::isRow(int row) const
{
    // The model test comes first because rowCount() cannot be called through a null model.
    return model() && row >= 0 && row < model()->rowCount(rootIndex());
}

void MdiHistoryListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current item the row is -1, which isRow() rejects, so Enter does not report an
        // abandoned choice.
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        if (isRow(row))
            Q_EMIT itemSelected_SIG(row);
    } else if (event->key() == Qt::Key_Escape) {
        Q_EMIT itemSelected_SIG(-1);
    }
    QListView::keyPressEvent(event);
}

void MdiHistoryListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid() && isRow(index.row()))
            Q_EMIT itemSelected_SIG(index.row());
    }
    QListView::mouseDoubleClickEvent(event);
}

void MdiHistoryListView::focusOutEvent(QFocusEvent *event)
{
    if (isVisible())
        Q_EMIT itemSelected_SIG(-1);
    QListView::focusOutEvent(event);
}
