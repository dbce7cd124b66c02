#include "base/ui/languagechange.h"

#include "base/ui/windowfit.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace languagechange {

namespace {

class TextsFollower : public QObject
{
public:
    TextsFollower(QWidget *owner, std::function<void()> texts) : QObject(owner), m_texts(std::move(texts))
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::LanguageChange && m_texts)
            m_texts();
        return false;
    }

private:
    std::function<void()> m_texts;
};

// The mark of a window opened by a part of another without being its child (openedBy).
class Opener : public QObject
{
public:
    Opener(QWidget *window, QWidget *by) : QObject(window), opener(by) { }
    QPointer<QWidget> opener;
};

// A field holding text the operator typed and has not confirmed: changed since it was last shown
// and editable (the line edits inside combo and spin boxes are theirs, not fields of their own).
bool unconfirmed(const QLineEdit *edit)
{
    const QWidget *parent = edit->parentWidget();
    return edit->isModified() && !edit->isReadOnly() && !qobject_cast<const QComboBox *>(parent)
           && !qobject_cast<const QAbstractSpinBox *>(parent);
}

int currentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Retried while a rebuild waits: a dialog's answer or a popup's end is seldom awaited long.
constexpr int kRetryMs = 50;

} // namespace

void follow(QWidget *owner, std::function<void()> texts)
{
    if (owner)
        new TextsFollower(owner, std::move(texts));
}

void openedBy(QWidget *window, QWidget *opener)
{
    if (window && opener)
        new Opener(window, opener);
}

QString pathBelow(const QWidget *root, const QObject *o)
{
    QStringList steps;
    for (const QObject *p = o; p && p != root; p = p->parent()) {
        int rank = 0;
        // A stacked widget raises the page it shows to the end of its children: its pages rank
        // by their place in the stack.
        if (const auto *stack = qobject_cast<const QStackedWidget *>(p->parent()); stack && p->isWidgetType()) {
            rank = stack->indexOf(const_cast<QWidget *>(static_cast<const QWidget *>(p)));
        } else if (const QObject *parent = p->parent()) {
            for (const QObject *sibling : parent->children()) {
                if (sibling == p)
                    break;
                if (sibling->metaObject() == p->metaObject() && sibling->objectName() == p->objectName())
                    ++rank;
            }
        }
        steps.prepend(QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('/') + p->objectName()
                      + QLatin1Char('#') + QString::number(rank));
    }
    return steps.join(QLatin1Char('>'));
}

ContentsRebuild::ContentsRebuild(QWidget *window, std::function<void()> rebuild)
    : QObject(window), m_window(window), m_rebuild(std::move(rebuild)), m_loopLevel(currentLoopLevel())
{
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &ContentsRebuild::tryRebuild);
    window->installEventFilter(this);
}

bool ContentsRebuild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        m_loopLevel = std::min(m_loopLevel, currentLoopLevel());
        if (event->type() == QEvent::LanguageChange)
            schedule();
    }
    return false;
}

void ContentsRebuild::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    // After the change has reached every part of the window, from the loop that runs then.
    QMetaObject::invokeMethod(this, &ContentsRebuild::tryRebuild, Qt::QueuedConnection);
}

QString ContentsRebuild::waitReason() const
{
    if (QApplication::activePopupWidget())
        return QStringLiteral("a popup is open");
    if (QApplication::activeModalWidget())
        return QStringLiteral("a modal dialog is open");
    if (currentLoopLevel() > m_loopLevel)
        return QStringLiteral("an event loop runs inside the window's work");
    for (const QWidget *w : m_window->findChildren<QWidget *>()) {
        if (w->isWindow() && w->isVisible())
            return QStringLiteral("a window of its own is open: ") + QString::fromLatin1(w->metaObject()->className());
    }
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        for (const QObject *child : w->children()) {
            const auto *mark = dynamic_cast<const Opener *>(child);
            if (mark && mark->opener && (mark->opener == m_window || m_window->isAncestorOf(mark->opener)))
                return QStringLiteral("a window of its own is open: ")
                       + QString::fromLatin1(w->metaObject()->className());
        }
    }
    return QString();
}

void ContentsRebuild::tryRebuild()
{
    if (!m_pending || m_running)
        return;
    if (!waitReason().isEmpty()) {
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    m_pending = false;
    rebuildKeepingState();
}

void ContentsRebuild::rebuildKeepingState()
{
    m_running = true;
    struct Edit
    {
        QString text;
        int cursor;
        QString description;
    };
    const QSize size = m_window->size();
    std::vector<std::pair<QString, int>> tabs;
    std::vector<std::pair<QString, QPoint>> scrolls;
    std::vector<std::pair<QString, Edit>> edits;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (w->window() != m_window)
            continue;
        if (auto *t = qobject_cast<QTabWidget *>(w)) {
            tabs.emplace_back(pathBelow(m_window, t), t->currentIndex());
        } else if (auto *s = qobject_cast<QAbstractScrollArea *>(w)) {
            const QPoint at(s->horizontalScrollBar()->value(), s->verticalScrollBar()->value());
            if (!at.isNull())
                scrolls.emplace_back(pathBelow(m_window, s), at);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (unconfirmed(e))
                edits.emplace_back(pathBelow(m_window, e),
                                   Edit{e->text(), e->cursorPosition(), describe ? describe(e) : e->text()});
        }
    }
    QString focusPath;
    if (QWidget *focus = m_window->focusWidget(); focus && focus != m_window) {
        focusPath = pathBelow(m_window, focus);
        // The field gives the focus up without a word: its end of editing would send what it
        // holds, which stays unconfirmed and goes over into the new contents.
        std::vector<std::pair<QPointer<QWidget>, bool>> silenced;
        for (QWidget *w = focus; w && w != m_window; w = w->parentWidget())
            silenced.emplace_back(w, w->blockSignals(true));
        focus->clearFocus();
        for (auto &[w, wasBlocked] : silenced) {
            if (w)
                w->blockSignals(wasBlocked);
        }
    }

    // What the contents needed before, as the window holds them now.
    const QSize neededBefore = neededSize ? windowfit::boundedSize(m_window, neededSize()) : QSize();
    m_rebuild();

    // The old size; where the window had the room its old contents needed, the room its new ones
    // need (longer texts), within the screen, the window standing where it stood. A window the
    // operator made smaller than its contents keeps that size: they scroll in it as before.
    QSize wanted = size;
    if (neededSize) {
        const QSize needed = windowfit::boundedSize(m_window, neededSize());
        if (size.width() >= neededBefore.width())
            wanted.setWidth(std::max(size.width(), needed.width()));
        if (size.height() >= neededBefore.height())
            wanted.setHeight(std::max(size.height(), needed.height()));
    }
    if (m_window->size() != wanted) {
        // Where it stood: moved back only as far as its growth took it past the screen's edge.
        QRect at(m_window->geometry().topLeft(), wanted);
        const QRect area = windowfit::clientArea(m_window);
        if (m_window->isVisible() && area.isValid()) {
            const int pastRight = std::min(at.right() - area.right(), wanted.width() - size.width());
            const int pastBottom = std::min(at.bottom() - area.bottom(), wanted.height() - size.height());
            at.translate(-std::max(0, std::min(pastRight, at.left() - area.left())),
                         -std::max(0, std::min(pastBottom, at.top() - area.top())));
        }
        m_window->setGeometry(at);
        windowfit::leaveInSight(m_window);
    }
    QHash<QString, QWidget *> made;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (w->window() == m_window)
            made.insert(pathBelow(m_window, w), w);
    }
    // Outer tab widgets first: an inner one is shown by its page's tab.
    std::stable_sort(tabs.begin(), tabs.end(), [](const auto &a, const auto &b) {
        return a.first.count(QLatin1Char('>')) < b.first.count(QLatin1Char('>'));
    });
    for (const auto &[path, index] : tabs) {
        auto *t = qobject_cast<QTabWidget *>(made.value(path));
        if (t && index >= 0 && index < t->count())
            t->setCurrentIndex(index);
    }
    QStringList lost;
    for (const auto &[path, edit] : edits) {
        auto *e = qobject_cast<QLineEdit *>(made.value(path));
        if (!e || !e->isEnabled() || e->isReadOnly()) {
            lost << edit.description;
            continue;
        }
        const QSignalBlocker blocker(e);
        e->setText(edit.text);
        e->setCursorPosition(edit.cursor);
        e->setModified(true);
    }
    if (QWidget *focus = made.value(focusPath); focus && focus->focusPolicy() != Qt::NoFocus)
        focus->setFocus(Qt::OtherFocusReason);
    if (!lost.isEmpty() && notCarried)
        notCarried(lost);
    // The scrolled areas take their ranges once the new contents are laid out and shown.
    if (!scrolls.empty()) {
        std::vector<std::pair<QPointer<QAbstractScrollArea>, QPoint>> restore;
        for (const auto &[path, at] : scrolls) {
            if (auto *s = qobject_cast<QAbstractScrollArea *>(made.value(path)))
                restore.emplace_back(s, at);
        }
        QTimer::singleShot(0, this, [restore] {
            for (const auto &[s, at] : restore) {
                if (!s)
                    continue;
                s->horizontalScrollBar()->setValue(at.x());
                s->verticalScrollBar()->setValue(at.y());
            }
        });
    }
    m_running = false;
}

} // namespace languagechange
