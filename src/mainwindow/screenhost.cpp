#include "mainwindow/screenhost.h"

#include "screen/widgetbase.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QSplitter>
#include <QTimer>

namespace {

// What a layout would give a widget at the least if the widget's own minimum were not set: its
// minimum size hint where it may shrink, its size hint where it may not, nothing where its size
// is ignored (the rule of Qt's layouts for a widget without a minimum of its own).
int contentsMinimum(QSizePolicy::Policy policy, int hint, int minimumHint)
{
    if (policy == QSizePolicy::Ignored)
        return 0;
    if (policy & QSizePolicy::ShrinkFlag)
        return qMax(0, minimumHint);
    return qMax(0, qMax(hint, minimumHint));
}

// A screen widget whose place a layout or a splitter decides (a free layout's children keep the
// places they were given) and that shows its contents whole only with room for them: a list, a
// table or a scroll area scrolls its own contents and keeps its stored minimum.
bool needsRoomForItsContents(QWidget *w)
{
    if (!dynamic_cast<WidgetBase *>(w) || qobject_cast<QAbstractScrollArea *>(w))
        return false;
    QWidget *parent = w->parentWidget();
    return parent && (parent->layout() || qobject_cast<QSplitter *>(parent));
}

} // namespace

ScreenHost::ScreenHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screenHost"));
}

ScreenHost::Raised *ScreenHost::entryOf(QWidget *w)
{
    auto it = m_raised.find(w);
    if (it == m_raised.end())
        return nullptr;
    // An entry left by a deleted widget whose address a new one took.
    if (it->widget != w) {
        m_raised.erase(it);
        return nullptr;
    }
    return &*it;
}

void ScreenHost::fitContents()
{
    m_fitScheduled = false;
    if (m_fitting)
        return;
    if (isEditing && isEditing()) {
        restoreStoredMinimums();
        return;
    }
    m_fitting = true;
    for (auto it = m_raised.begin(); it != m_raised.end();) {
        if (it->widget)
            ++it;
        else
            it = m_raised.erase(it);
    }
    // Inner widgets first: a container's own need is that of its raised contents.
    QList<QWidget *> widgets = findChildren<QWidget *>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        QWidget *w = *it;
        if (!needsRoomForItsContents(w))
            continue;
        Raised *entry = entryOf(w);
        // A minimum set since (by a script, say) is the widget's own from now on.
        const QSize stored = entry && w->minimumSize() == entry->applied ? entry->stored : w->minimumSize();
        const QSizePolicy policy = w->sizePolicy();
        const QSize hint = w->sizeHint();
        const QSize minimumHint = w->minimumSizeHint();
        const QSize needed = QSize(contentsMinimum(policy.horizontalPolicy(), hint.width(), minimumHint.width()),
                                   contentsMinimum(policy.verticalPolicy(), hint.height(), minimumHint.height()))
                                     .expandedTo(stored)
                                     .boundedTo(w->maximumSize());
        if (needed == stored) {
            if (entry) {
                w->setMinimumSize(stored);
                m_raised.remove(w);
            }
            continue;
        }
        m_raised.insert(w, Raised{w, stored, needed});
        if (w->minimumSize() != needed)
            w->setMinimumSize(needed);
    }
    m_fitting = false;
}

void ScreenHost::restoreStoredMinimums()
{
    const QHash<QWidget *, Raised> raised = m_raised;
    m_raised.clear();
    for (const Raised &entry : raised) {
        if (entry.widget && entry.widget->minimumSize() == entry.applied)
            entry.widget->setMinimumSize(entry.stored);
    }
}

void ScreenHost::scheduleFit()
{
    if (m_fitScheduled || m_fitting)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, &ScreenHost::fitContents);
}

bool ScreenHost::event(QEvent *event)
{
    // A layout below asks again for room: a new screen, a changed text or style, edit mode.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded)
        scheduleFit();
    return QWidget::event(event);
}
