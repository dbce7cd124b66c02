#pragma once

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

// The widget inside the main window's central scroll area that holds the operator screen.
//
// Every screen widget carries a minimum size of 16 x 16 pixels, which stands in for what its
// contents need: a layout short of room squeezes a button to that floor, far below its label,
// while the screen as a whole never asks for more room than the floors add up to, so the scroll
// area around it never scrolls. While the screen runs (not while it is edited), the host raises
// the minimum of each screen widget that a layout or splitter places to what its contents need, as
// the layouts would reckon it without the floor (lists, tables and scroll areas, which scroll their
// own contents, keep theirs); the screen's minimum is then that of its contents, and below it the
// screen scrolls inside the window instead of cutting its texts. The stored
// minimum sizes stay as they are: the screen file and the screen editor see them unchanged, and
// the edited screen has its stored minimums back.
class ScreenHost : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenHost(QWidget *parent = nullptr);

    // Whether the screen is being edited; the stored minimums apply then. Not set: never.
    std::function<bool()> isEditing;

    // Raises the screen widgets' minimums to what their contents need now, or, while the screen
    // is edited, gives them their stored minimums back. Runs by itself whenever the screen's
    // layouts change (a new screen, a text that needs more room).
    void fitContents();
    // Gives every raised screen widget its stored minimum back.
    void restoreStoredMinimums();

protected:
    bool event(QEvent *event) override;

private:
    struct Raised
    {
        QPointer<QWidget> widget;
        QSize stored;
        QSize applied;
    };
    void scheduleFit();
    Raised *entryOf(QWidget *w);

    QHash<QWidget *, Raised> m_raised;
    bool m_fitScheduled = false;
    bool m_fitting = false;
};
