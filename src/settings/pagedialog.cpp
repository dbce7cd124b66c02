#include "settings/pagedialog.h"

#include <QKeyEvent>

PageDialog::PageDialog(QWidget *parent) : QDialog(parent) { }

void PageDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isWindow() && (event->matches(QKeySequence::Cancel) || enter)) {
        // Ignored, the key goes on to the parents and reaches the window's own handling.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
