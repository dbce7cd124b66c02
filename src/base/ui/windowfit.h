#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <functional>

class QObject;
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

// Parts of the screen that a window held above the others leaves in sight where the screen has
// room beside them: the main window's E-stop. `parts` gives them in screen coordinates (an empty
// rectangle for none) while `owner` lives; several owners' parts count together.
void keepInSight(QObject *owner, std::function<QRect()> parts);
// The parts kept in sight now, united (an empty rectangle for none).
QRect keptInSight();
// The contents rectangle of a window with `margins` as its frame that stands at `contents` and
// must leave `keep` uncovered: `contents` itself where its frame leaves `keep` free, else the
// window moved and, where it must, shrunk (never below `minimum`) into the part of `area` beside
// `keep` (left, right, above or below it) that keeps the most of it, the nearest of equals. An
// invalid rectangle where no part has room for the window's least size.
QRect besides(const QRect &area, const QRect &keep, const QRect &contents, const QMargins &margins,
              QSize minimum = QSize(0, 0));
// Moves and, where it must, shrinks a window held above the others (a non-modal one with
// Qt::WindowStaysOnTopHint) so that its frame leaves the parts kept in sight uncovered; a window
// it cannot leave them to, or one not held above, stays as it is. Returns whether it changed
// anything.
bool leaveInSight(QWidget *w);

// Installs, once in the program, an application-wide guard: every top-level window is bounded
// to the screen when it is shown, and placed inside the available area once it has its frame.
// A window held above the others (the settings window, the message window, the diagnostics
// window: Qt::WindowStaysOnTopHint) leaves the parts kept in sight uncovered when it is shown, and
// every window shown while one is up opens in front of it: the window system keeps a window held
// above in a layer of its own, above every ordinary window, so a dialog of the main window or a
// window of no parent opened meanwhile (the controller selection, the file dialog, the work
// offsets window) came beneath it, and a modal one left the program unanswerable. Such a window
// belongs to the held window while it is shown (its transient parent: above it, in its layer)
// and goes back to its own as it hides; a window held above itself opens beside the other as
// its equal, unless it is modal.
void installScreenGuard();

} // namespace windowfit
