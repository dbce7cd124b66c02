/*
 * Turns Enter, Escape, double clicks and loss of focus into itemSelected_SIG before the base class
 * handles the same event.
 */
#include "screen/mdihistorylistview.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

MdiHistoryListView::MdiHistoryListView(QWidget *parent) : QListView(parent) { }

namespace {

// currentIndex() and indexAt() give row -1 where there is no item, so Enter without a current row
// emits nothing.
bool isValidRow(const QAbstractItemModel *model, int row)
{
    return model && row >= 0 && row < model->rowCount();
}

} // namespace

void MdiHistoryListView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const int row = currentIndex().row();
        if (isValidRow(model(), row))
            Q_EMIT itemSelected_SIG(row);
    } else if (key == Qt::Key_Escape) {
        Q_EMIT itemSelected_SIG(-1);
    }
    QListView::keyPressEvent(event);
}

void MdiHistoryListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int row = indexAt(event->pos()).row();
        if (isValidRow(model(), row))
            Q_EMIT itemSelected_SIG(row);
    }
    QListView::mouseDoubleClickEvent(event);
}

void MdiHistoryListView::focusOutEvent(QFocusEvent *event)
{
    // Losing focus while on screen counts as giving up; once the popup is hidden it reports
    // nothing.
    if (isVisible())
        Q_EMIT itemSelected_SIG(-1);
    QListView::focusOutEvent(event);
}
