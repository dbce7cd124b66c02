#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

// The least size at which the operator screen shows every widget's contents whole.
//
// Every screen widget carries an explicit minimum (a 16 x 16 floor at the least), and an explicit
// minimum replaces what a widget's contents need: a layout short of room squeezes a button to that
// floor, far below its label, while the screen as a whole never asks for more room than the floors
// add up to. This reckons the screen's minimum as its layouts would if each widget a layout or a
// splitter places needed at least its contents' room as well as its own minimum (lists and scroll
// areas, which scroll their own contents, and widgets placed freely keep their own; a table, which
// scrolls its rows, needs room for its header and three rows at the least, so a screen that
// scrolls never squeezes it to its header). The
// widgets' minimums are raised for the reckoning only and set back before it returns, with no event
// handled in between, so the screen's widgets, the screen file and the screen editor keep theirs.
// `screen` is the screen's top widget.
QSize screenContentsMinimum(QWidget *screen);

// The widget inside the main window's central scroll area that holds the operator screen. Its
// minimum is what the screen needs (screenContentsMinimum), reckoned again whenever the screen's
// layouts change (a new screen, a longer text, an edit), so the central area scrolls below that
// size; the screen is placed alike while it runs and while it is edited. The reckoning's own
// raising and setting back of minimums stirs the layouts too: it lets them settle before it ends,
// so that stir is never taken for a change, and a screen standing still is reckoned no more.
class ScreenHost : public QWidget
{
public:
    explicit ScreenHost(QWidget *parent = nullptr);

    // The screen's top widget, placed in this host's layout. Not set or none: no minimum.
    std::function<QWidget *()> screen;
    // Reckons the screen's need now and makes it the host's minimum.
    void fit();
    // How many times the need has been reckoned.
    int fitCount() const { return m_fitCount; }

protected:
    bool event(QEvent *event) override;

private:
    bool m_fitting = false;
    bool m_fitScheduled = false;
    int m_fitCount = 0;
};
