#include "base/ui/windowfit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace windowfit {

namespace {

QMargins marginsBetween(const QRect &frame, const QRect &contents)
{
    return QMargins(contents.left() - frame.left(), contents.top() - frame.top(), frame.right() - contents.right(),
                    frame.bottom() - contents.bottom());
}

bool framed(const QWidget *w)
{
    return w->isVisible() && w->testAttribute(Qt::WA_WState_Created) && w->frameGeometry() != w->geometry();
}

// Windows drawn without a window system have no frame and nobody else places them.
bool framelessPlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Windows the guard looks after: ordinary windows and dialogs, not menus, tool tips or splashes.
bool isGuardedWindow(const QObject *watched)
{
    if (!watched->isWidgetType())
        return false;
    const auto *w = static_cast<const QWidget *>(watched);
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// A window held above the others: the window system keeps it in a layer above every ordinary
// window. Frameless helpers (a completer's list) and tool windows are not windows the operator
// works in, and nothing opens in front of them.
bool isHeldAbove(const QWidget *w)
{
    const Qt::WindowFlags flags = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (flags & Qt::WindowStaysOnTopHint) && !(flags & Qt::FramelessWindowHint)
           && (type == Qt::Window || type == Qt::Dialog);
}

// Window types the X11 platform names a transient parent for (WM_TRANSIENT_FOR); an ordinary
// window keeps none.
bool keepsTransientParent(Qt::WindowType type)
{
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool || type == Qt::SplashScreen
           || type == Qt::Drawer;
}

// Whether `owner` is `window` or one of the windows it belongs to (its transient parents).
bool belongsTo(const QWindow *window, const QWindow *owner)
{
    int depth = 0;
    for (const QWindow *w = window; w && depth < 64; w = w->transientParent(), ++depth) {
        if (w == owner)
            return true;
    }
    return false;
}

struct KeptPart
{
    QPointer<QObject> owner;
    std::function<QRect()> parts;
};

std::vector<KeptPart> &keptParts()
{
    static std::vector<KeptPart> parts;
    return parts;
}

class ScreenGuard : public QObject
{
public:
    explicit ScreenGuard(QObject *parent) : QObject(parent)
    {
        // The window system may tell a window's frame without any event for the window itself
        // (its contents stay where they are, only the frame around them is new): windows still
        // waiting are looked at on this timer too, so the last word about a frame is never missed.
        m_timer.setInterval(kCheckIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_tick;
            for (auto it = m_waitingForFrame.begin(); it != m_waitingForFrame.end();) {
                if (!it.value().window || it.value().since.hasExpired(kWaitForFrameMs))
                    it = m_waitingForFrame.erase(it);
                else
                    ++it;
            }
            const QList<QObject *> waiting = m_waitingForFrame.keys();
            for (QObject *key : waiting)
                check(key);
            if (m_waitingForFrame.isEmpty())
                m_timer.stop();
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (isGuardedWindow(watched)) {
                auto *w = static_cast<QWidget *>(watched);
                shown(w);
                // Not at a window's restore from its minimized state (a spontaneous show): it
                // is mapped as it was.
                if (!event->spontaneous())
                    inFront(w);
            }
            break;
        case QEvent::Hide:
            if (!event->spontaneous() && !m_lifted.isEmpty() && m_lifted.contains(watched))
                putBack(watched);
            break;
        case QEvent::ShowToParent:
            // Sent once the window is shown and mapped, before any word of the window system:
            // the place the program gave it (a dialog places itself while it is shown).
            if (isGuardedWindow(watched))
                placed(static_cast<QWidget *>(watched));
            break;
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
            // The first paint comes after the window system has mapped the window, but the window
            // manager may frame and place it later still, at a place it chose from the size the
            // window had when it was mapped (a message window that grew at once). Until the window
            // is framed and seen inside the available area, each of these events checks it again.
            if (!m_waitingForFrame.isEmpty() && m_waitingForFrame.contains(watched))
                QTimer::singleShot(0, this, [this, watched] { check(watched); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A window no window manager frames (a frameless one) is left after this time.
    static constexpr int kWaitForFrameMs = 30000;
    static constexpr int kCheckIntervalMs = 100;

    struct Waiting
    {
        QPointer<QWidget> window;
        QElapsedTimer since;
        // Where the window was when it was shown, and the place the program gave it as it was
        // shown (none: the window system chooses one).
        QPoint shownAt;
        QPoint asked;
        bool placedByProgram = false;
        // The frame last seen reaching past the available area, and the timer's turn it was seen
        // at (-1: none seen).
        QRect outsideFrame;
        int outsideTick = -1;
    };

    // What a window shown while one held above is up had of its own before it went in front.
    struct Lifted
    {
        QPointer<QWindow> window;
        QPointer<QWindow> transientParent;
        Qt::WindowFlags flags;
    };

    void shown(QWidget *w)
    {
        if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            const QSize max = clientArea(w).size();
            if (max.isValid() && (w->width() > max.width() || w->height() > max.height()))
                w->resize(w->size().boundedTo(max).expandedTo(w->minimumSize()));
        }
        if (isHeldAbove(w)) {
            m_heldAbove.erase(std::remove_if(m_heldAbove.begin(), m_heldAbove.end(),
                                             [w](const QPointer<QWidget> &held) { return !held || held == w; }),
                              m_heldAbove.end());
            m_heldAbove.append(w);
            leaveInSight(w);
        }
        Waiting waiting;
        waiting.window = w;
        waiting.since.start();
        waiting.shownAt = w->geometry().topLeft();
        m_waitingForFrame.insert(w, waiting);
        if (!m_timer.isActive())
            m_timer.start();
    }

    void placed(QWidget *w)
    {
        const auto it = m_waitingForFrame.find(w);
        if (it == m_waitingForFrame.end())
            return;
        // Moved before it was shown, or by its own show (a dialog centres itself over its parent).
        it.value().placedByProgram = w->testAttribute(Qt::WA_Moved) || w->geometry().topLeft() != it.value().shownAt;
        it.value().asked = w->geometry().topLeft();
    }

    // Looked up by address; the window itself only through its guarded pointer, which a window
    // deleted before it was seen framed on the screen has cleared.
    //
    // A window is moved only where it stands. While the window manager frames and places a window
    // the program reports, for a moment, the frame around the place the window was made at, not
    // the one asked for (its frame reaching past the area's top-left corner); moved into the area
    // from there, a message or question asked for over the main window ended in the screen's
    // top-left corner. A window the program placed stands where it was asked to once the window
    // manager is done: until it is seen there, that place is what the guard looks at, and it is
    // kept inside the area. Of a window whose place the window system chooses, a frame seen past
    // the area is taken for the window's place only when the next turn of the timer finds it
    // unchanged.
    void check(QObject *key)
    {
        const auto it = m_waitingForFrame.find(key);
        if (it == m_waitingForFrame.end())
            return;
        QWidget *w = it.value().window.data();
        if (!w) {
            m_waitingForFrame.erase(it);
            return;
        }
        const QRect area = availableArea(w);
        const QRect frame = w->frameGeometry();
        Waiting &waiting = it.value();
        if (w->isVisible() && waiting.placedByProgram && w->geometry().topLeft() != waiting.asked) {
            const QMargins margins = frameMargins(w);
            if (!area.contains(QRect(waiting.asked, w->size()).marginsAdded(margins))) {
                w->setGeometry(fitted(area.marginsRemoved(margins), waiting.asked, w->size(), w->minimumSize()));
                waiting.asked = w->geometry().topLeft();
            }
            return;
        }
        if (w->isVisible() && !area.contains(frame)) {
            if (waiting.placedByProgram) {
                // Where it was asked to stand: no moment of the window manager's.
                keepOnScreen(w);
                waiting.asked = w->geometry().topLeft();
                return;
            }
            if (waiting.outsideTick < 0 || waiting.outsideFrame != frame) {
                waiting.outsideFrame = frame;
                waiting.outsideTick = m_tick;
                return;
            }
            if (waiting.outsideTick == m_tick)
                return;
            waiting.outsideTick = -1;
            keepOnScreen(w);
            return;
        }
        waiting.outsideTick = -1;
        if (framed(w) || framelessPlatform())
            m_waitingForFrame.erase(it);
    }

    // The held window a window shown now opens in front of: the one shown last of those up,
    // unless the window belongs to one already (a dialog of the settings window stands in front
    // of it as it is). Never a window that belongs to the one shown (the main window shown again
    // under its settings window). A window modal to its own window (the controller selection,
    // modal to the main window) goes only in front of a held window that belongs to that one, so
    // that it still blocks what it blocked; one held above itself only when it is modal.
    QWidget *heldInFrontOf(QWidget *w) const
    {
        QWindow *window = w->windowHandle();
        if (!window || (isHeldAbove(w) && !w->isModal()))
            return nullptr;
        const QWindow *own = window->transientParent();
        for (const QPointer<QWidget> &held : m_heldAbove) {
            if (held && held != w && held->isVisible() && held->windowHandle() && belongsTo(own, held->windowHandle()))
                return nullptr;
        }
        for (auto it = m_heldAbove.crbegin(); it != m_heldAbove.crend(); ++it) {
            QWidget *held = it->data();
            if (!held || held == w || !held->isVisible() || !isHeldAbove(held) || held->isMinimized())
                continue;
            QWindow *over = held->windowHandle();
            if (!over || belongsTo(over, window))
                continue;
            if (w->windowModality() == Qt::WindowModal && own && !belongsTo(over, own))
                continue;
            return held;
        }
        return nullptr;
    }

    // Called as the window is shown, before the window system maps it: the transient parent and
    // the window type are what the window system reads when the window is mapped. (A change of
    // Qt::WindowStaysOnTopHint instead would make the platform window anew.)
    void inFront(QWidget *w)
    {
        QWidget *held = heldInFrontOf(w);
        if (!held)
            return;
        QWindow *window = w->windowHandle();
        QWindow *over = held->windowHandle();
        if (window->transientParent() == over)
            return;
        // Windows that went while lifted are forgotten here (no hide came for them).
        for (auto it = m_lifted.begin(); it != m_lifted.end();)
            it = it.value().window ? std::next(it) : m_lifted.erase(it);
        const auto it = m_lifted.constFind(w);
        if (it == m_lifted.constEnd() || it.value().window != window)
            m_lifted.insert(w, Lifted{window, window->transientParent(), window->flags()});
        // An ordinary window names no transient parent to the window system: it is shown as a
        // dialog meanwhile (its frame and its place stay the program's).
        if (!keepsTransientParent(window->type()))
            window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        window->setTransientParent(over);
    }

    void putBack(QObject *key)
    {
        const Lifted lifted = m_lifted.take(key);
        QWindow *window = lifted.window;
        // A window made anew meanwhile (its flags changed) has its own again.
        if (!window || static_cast<QWidget *>(key)->windowHandle() != window)
            return;
        window->setTransientParent(lifted.transientParent);
        if (window->flags() != lifted.flags)
            window->setFlags(lifted.flags);
    }

    QHash<QObject *, Waiting> m_waitingForFrame;
    // Windows held above the others, in the order they were last shown.
    QList<QPointer<QWidget>> m_heldAbove;
    QHash<QObject *, Lifted> m_lifted;
    QTimer m_timer;
    // Turns of the timer so far.
    int m_tick = 0;
};

} // namespace

QRect availableArea(const QWidget *w)
{
    QScreen *screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget *w)
{
    // The last frame seen on a window of the program: while none is shown (the main window hidden
    // while a profile is chosen) the window system's frame is still that one, not an assumed one.
    static QMargins lastSeen;
    if (w && framed(w))
        return lastSeen = marginsBetween(w->frameGeometry(), w->geometry());
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != w && isGuardedWindow(other) && framed(other))
            return lastSeen = marginsBetween(other->frameGeometry(), other->geometry());
    }
    if (framelessPlatform())
        return QMargins();
    return lastSeen.isNull() ? kAssumedFrame : lastSeen;
}

QRect clientArea(const QWidget *w)
{
    const QRect area = availableArea(w);
    return area.isValid() ? area.marginsRemoved(frameMargins(w)) : QRect();
}

QRect fitted(const QRect &area, QPoint pos, QSize size, QSize minimum)
{
    if (!area.isValid())
        return QRect(pos, size);
    if (!size.isValid())
        size = area.size();
    const QSize s = size.boundedTo(area.size()).expandedTo(minimum.expandedTo(QSize(0, 0)));
    // 64-bit sums: a stored position may be anything a settings file holds.
    qint64 x = pos.x(), y = pos.y();
    const qint64 right = qint64(area.left()) + area.width(), bottom = qint64(area.top()) + area.height();
    if (x + s.width() > right)
        x = right - s.width();
    if (y + s.height() > bottom)
        y = bottom - s.height();
    x = std::max<qint64>(x, area.left());
    y = std::max<qint64>(y, area.top());
    return QRect(QPoint(int(x), int(y)), s);
}

void place(QWidget *w, QPoint pos, QSize size)
{
    w->setGeometry(fitted(clientArea(w), pos, size, w->minimumSize()));
}

QRect placeOver(QWidget *w, const QRect &over, Qt::Alignment alignment)
{
    // The window with its frame is what stands within `over`: its title bar below a menu, not
    // over it.
    const QMargins frame = frameMargins(w);
    const QSize size = w->size();
    const QSize outer = size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    int x = over.left() + (over.width() - outer.width()) / 2;
    if (alignment & Qt::AlignLeft)
        x = over.left();
    else if (alignment & Qt::AlignRight)
        x = over.left() + over.width() - outer.width();
    int y = over.top() + (over.height() - outer.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = over.top();
    else if (alignment & Qt::AlignBottom)
        y = over.top() + over.height() - outer.height();
    QScreen *screen = QGuiApplication::screenAt(over.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry().marginsRemoved(frame) : QRect();
    const QRect target = fitted(area, QPoint(x + frame.left(), y + frame.top()), size, w->minimumSize());
    // An explicit geometry: the window system is told the place before it maps the window.
    w->setGeometry(target);
    return target;
}

QSize boundedSize(const QWidget *w, QSize wanted)
{
    const QRect area = clientArea(w);
    return area.isValid() ? wanted.boundedTo(area.size()) : wanted;
}

QSize unscrolledSize(const QTabWidget *tabs)
{
    QSize pages(0, 0);
    for (int i = 0; i < tabs->count(); ++i) {
        const auto *scroll = qobject_cast<const QScrollArea *>(tabs->widget(i));
        const QWidget *page = scroll && scroll->widget() ? scroll->widget() : tabs->widget(i);
        pages = pages.expandedTo(page->sizeHint().expandedTo(page->minimumSizeHint()));
    }
    const int scrollBar = tabs->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(pages.width() + scrollBar + 8, pages.height() + tabs->tabBar()->sizeHint().height() + 8);
}

bool keepOnScreen(QWidget *w)
{
    if (!w || !w->isVisible()
        || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return false;
    const QRect available = availableArea(w);
    if (!available.isValid() || available.contains(w->frameGeometry()))
        return false;
    const QRect target
            = fitted(available.marginsRemoved(frameMargins(w)), w->geometry().topLeft(), w->size(), w->minimumSize());
    if (target == w->geometry())
        return false;
    w->setGeometry(target);
    return true;
}

void keepInSight(QObject *owner, std::function<QRect()> parts)
{
    std::vector<KeptPart> &kept = keptParts();
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const KeptPart &p) { return !p.owner; }), kept.end());
    if (owner && parts)
        kept.push_back(KeptPart{owner, std::move(parts)});
}

QRect keptInSight()
{
    QRect all;
    for (const KeptPart &p : keptParts()) {
        if (p.owner && p.parts)
            all |= p.parts();
    }
    return all;
}

QRect besides(const QRect &area, const QRect &keep, const QRect &contents, const QMargins &margins, QSize minimum)
{
    if (!keep.isValid() || !contents.marginsAdded(margins).intersects(keep))
        return contents;
    const QRect parts[] = {QRect(area.topLeft(), QPoint(keep.left() - 1, area.bottom())),
                           QRect(QPoint(keep.right() + 1, area.top()), area.bottomRight()),
                           QRect(area.topLeft(), QPoint(area.right(), keep.top() - 1)),
                           QRect(QPoint(area.left(), keep.bottom() + 1), area.bottomRight())};
    QRect best;
    qint64 bestKept = -1, bestMove = 0;
    for (const QRect &part : parts) {
        const QRect room = part.intersected(area).marginsRemoved(margins);
        if (!room.isValid() || room.width() < minimum.width() || room.height() < minimum.height())
            continue;
        const QRect target = fitted(room, contents.topLeft(), contents.size(), minimum);
        const qint64 kept = qint64(target.width()) * target.height();
        const qint64 move = (target.topLeft() - contents.topLeft()).manhattanLength();
        if (kept > bestKept || (kept == bestKept && move < bestMove)) {
            best = target;
            bestKept = kept;
            bestMove = move;
        }
    }
    return best;
}

bool leaveInSight(QWidget *w)
{
    if (!w || !isHeldAbove(w) || w->isModal()
        || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return false;
    const QRect keep = keptInSight();
    if (!keep.isValid())
        return false;
    const QRect area = availableArea(w);
    if (!area.isValid())
        return false;
    const QRect target = besides(area, keep, w->geometry(), frameMargins(w), w->minimumSize());
    if (!target.isValid() || target == w->geometry())
        return false;
    w->setGeometry(target);
    return true;
}

void installScreenGuard()
{
    static QPointer<ScreenGuard> guard;
    if (guard || !qApp)
        return;
    guard = new ScreenGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace windowfit
