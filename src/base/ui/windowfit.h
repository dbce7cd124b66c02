#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QTabWidget;
class QWidget;

// Keeps top-level windows on the screen: a window, frame included, never reaches past the
// screen's available area (the screen less panels), so its title bar, menus and buttons stay
// reachable. Positions here are those of the window's contents (QWidget::geometry), which the
// window system keeps as given whatever frame it adds; a frame position would move by the frame
// at every save and restore.
namespace windowfit {

// The frame assumed before the window system has framed any window of the program: a title bar
// and thin borders, a little more than most window managers draw.
inline constexpr QMargins kAssumedFrame{4, 32, 4, 4};

// The available area of the screen that holds w (the primary screen for a window not placed yet).
QRect availableArea(const QWidget *w);
// The frame around w: its own once the window system has framed it, else the frame of another
// framed window of the program, else the last frame seen on one, else kAssumedFrame.
QMargins frameMargins(const QWidget *w);
// The area the contents of w may take: the available area less the frame.
QRect clientArea(const QWidget *w);

// The contents rectangle of a window that wants `size` at `pos`, bounded by `area` and moved
// into it; never smaller than `minimum` (a window that cannot shrink so far is placed at the
// area's top-left corner, so its title bar stays on the screen).
QRect fitted(const QRect &area, QPoint pos, QSize size, QSize minimum = QSize(0, 0));

// Gives w the contents rectangle fitted(clientArea(w), pos, size, w's minimum size).
void place(QWidget *w, QPoint pos, QSize size);
// Places a window not shown yet over the window it belongs to: the window with its frame at
// `alignment` within `over` (that window's contents rectangle, or a part of it, in screen
// coordinates), kept inside the available area of the screen that holds `over`. The place counts as the program's own: the
// window system keeps it rather than choosing one (a window without a parent would otherwise come
// up wherever the window manager puts new windows). Returns the contents rectangle given.
QRect placeOver(QWidget *w, const QRect &over, Qt::Alignment alignment);
// A first size for a window: `wanted`, bounded by the area its contents may take.
QSize boundedSize(const QWidget *w, QSize wanted);
// What a tab widget whose pages scroll (each tab a QScrollArea holding its page) needs to show its
// largest page without scrolling: the pages' size hints (never less than their least sizes), a
// scroll bar's width and the tab bar. A window's first size starts from it; where the screen has
// less room, the pages scroll instead of the window growing past the screen.
QSize unscrolledSize(const QTabWidget *tabs);
// Moves and shrinks a shown window whose frame reaches past the available area; leaves a
// maximized or full-screen one alone. Returns whether it changed anything.
bool keepOnScreen(QWidget *w);

// Installs, once in the program, an application-wide guard: every top-level window is bounded
// to the screen when it is shown, and placed inside the available area once it has its frame.
void installScreenGuard();

} // namespace windowfit
