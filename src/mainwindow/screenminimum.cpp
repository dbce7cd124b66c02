#include "mainwindow/screenminimum.h"

#include "screen/widgetbase.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QWidget>

namespace {

// What a layout gives a widget at the least when the widget has no minimum of its own: its minimum
// size hint where it may shrink, its size hint where it may not, nothing where its size is ignored.
int contentsMinimum(QSizePolicy::Policy policy, int hint, int minimumHint)
{
    if (policy == QSizePolicy::Ignored)
        return 0;
    if (policy & QSizePolicy::ShrinkFlag)
        return qMax(0, minimumHint);
    return qMax(0, qMax(hint, minimumHint));
}

bool placedByItsParent(QWidget *w)
{
    if (!dynamic_cast<WidgetBase *>(w) || w->isHidden())
        return false;
    QWidget *parent = w->parentWidget();
    return parent && (parent->layout() || qobject_cast<QSplitter *>(parent));
}

// Counts the layout requests the GUI thread delivers while it is installed on the application.
class LayoutRequestCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// Delivers the posted layout requests until none is left. A layout that settles asks the layout of
// its parent to settle as well, by a request posted for the next delivery, so a change deep in the
// screen climbs one storey a delivery; the bound only stops a widget that asks again each time it
// is laid out.
void settleLayouts()
{
    constexpr int kMostStoreys = 64;
    LayoutRequestCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int storey = 0; storey < kMostStoreys; ++storey) {
        counter.count = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.count == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

bool needsRoomForItsContents(QWidget *w)
{
    return !qobject_cast<QAbstractScrollArea *>(w) && placedByItsParent(w);
}

// The height of a table's header, its first kTableRowsShown rows (rows it does not have yet at
// their default height) and its frame, with the horizontal scroll bar where the table may show
// one: a table squeezed to its header shows no row, and scrolled to its end still none.
constexpr int kTableRowsShown = 3;

int tableRowsHeight(const QTableView *table)
{
    int height = 2 * table->frameWidth();
    if (!table->horizontalHeader()->isHidden())
        height += table->horizontalHeader()->sizeHint().height();
    const int rows = table->model() ? table->model()->rowCount() : 0;
    for (int row = 0; row < kTableRowsShown; ++row)
        height += row < rows ? table->rowHeight(row) : table->verticalHeader()->defaultSectionSize();
    if (table->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        height += table->horizontalScrollBar()->sizeHint().height();
    return height;
}

} // namespace

QSize screenContentsMinimum(QWidget *screen)
{
    if (!screen)
        return QSize();
    QList<QPair<QPointer<QWidget>, QSize>> raised;
    // What a widget needs: its own minimum, or its contents' room where that is more.
    const auto need = [](QWidget *w) {
        const QSizePolicy policy = w->sizePolicy();
        const QSize hint = w->sizeHint();
        const QSize minimumHint = w->minimumSizeHint();
        return QSize(contentsMinimum(policy.horizontalPolicy(), hint.width(), minimumHint.width()),
                     contentsMinimum(policy.verticalPolicy(), hint.height(), minimumHint.height()))
                .expandedTo(w->minimumSize())
                .boundedTo(w->maximumSize());
    };
    // Inner widgets first: a container's need is that of its contents with their needs raised.
    const QList<QWidget *> widgets = screen->findChildren<QWidget *>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        QWidget *w = *it;
        const auto *table = qobject_cast<QTableView *>(w);
        if (!(table ? placedByItsParent(w) : needsRoomForItsContents(w)))
            continue;
        const QSize own = w->minimumSize();
        // A table scrolls its own contents, but keeps room for a few rows of them.
        const QSize needed
                = table ? own.expandedTo(QSize(0, tableRowsHeight(table))).boundedTo(w->maximumSize()) : need(w);
        if (needed == own)
            continue;
        raised.append({w, own});
        w->setMinimumSize(needed);
    }
    const QSize minimum = need(screen);
    for (auto it = raised.crbegin(); it != raised.crend(); ++it) {
        if (it->first)
            it->first->setMinimumSize(it->second);
    }
    return minimum;
}

ScreenHost::ScreenHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screenHost"));
}

void ScreenHost::fit()
{
    m_fitScheduled = false;
    if (m_fitting)
        return;
    m_fitting = true;
    ++m_fitCount;
    QSize minimum = screenContentsMinimum(screen ? screen() : nullptr);
    if (!minimum.isValid())
        minimum = QSize(0, 0);
    else if (const QLayout *box = layout()) {
        const QMargins margins = box->contentsMargins();
        minimum += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    if (minimumSize() != minimum)
        setMinimumSize(minimum);
    // The screen's layouts place their widgets again now, by the widgets' own minimums, up to this
    // host and the scroll area around it; what that asks of this host is this reckoning's own
    // doing, not a change to reckon again.
    settleLayouts();
    m_fitting = false;
}

bool ScreenHost::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && !m_fitting && !m_fitScheduled) {
        m_fitScheduled = true;
        QTimer::singleShot(0, this, &ScreenHost::fit);
    }
    return QWidget::event(event);
}
