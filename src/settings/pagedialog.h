#pragma once

#include <QDialog>

class QKeyEvent;

// A dialog shown as a page inside another window (a tab of the configuration window, or a tab
// of such a page). A dialog ends itself on Escape even when it is no window of its own, which
// would hide the page and leave its tab blank; embedded, the page passes Escape on to the window
// around it, so Escape closes that window from every page. Return and Enter go on to the window
// too, which decides what they do (a dialog would click its default button, if it held one).
// Shown as a window of its own it behaves as any dialog. It adds no meta-object: the pages keep
// the dialog's class name.
class PageDialog : public QDialog
{
public:
    explicit PageDialog(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
