#include "settings/pagedialog.h"

#include <QKeyEvent>

PageDialog::PageDialog(QWidget *parent) : QDialog(parent) { }

void PageDialog::keyPressEvent(QKeyEvent *event)
{
    if (!isWindow() && event->matches(QKeySequence::Cancel)) {
        // Ignored, the key goes on to the parents and reaches the window's own handling.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
