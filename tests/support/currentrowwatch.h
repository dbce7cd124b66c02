#pragma once

// The G-code list's tests: whether a list shows its current row, checked at every turn of the
// event loop while a test runs, and whether the row is painted as the current one.

#include <QAbstractItemView>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace testutil {

// Checks at every turn of the event loop (a zero timer, which also fires in nested loops) that the
// list has a current row, that the row lies in the visible area and that the view has placed it
// there (its layout has reached it), and whatever `more` adds (a text; empty: fine). The turns that
// fail are counted; the first ones are kept with the step the test names.
class CurrentRowWatch : public QObject
{
public:
    explicit CurrentRowWatch(QListWidget *list, std::function<QString()> more = {})
        : m_list(list), m_more(std::move(more))
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start(0);
    }

    void check()
    {
        if (!m_list || paused)
            return;
        ++turns;
        QString fault = missing();
        if (fault.isEmpty() && m_more)
            fault = m_more();
        if (fault.isEmpty())
            return;
        ++faultTurns;
        if (faults.size() < 10)
            faults << step + QStringLiteral(", turn ") + QString::number(turns) + QStringLiteral(": ") + fault;
    }

    QString report() const
    {
        return QString::number(faultTurns) + QStringLiteral(" of ") + QString::number(turns)
               + QStringLiteral(" turns without the current row: ") + faults.join(QStringLiteral(" | "));
    }

    QString step;
    // No turn is checked meanwhile.
    bool paused = false;
    int turns = 0;
    int faultTurns = 0;
    QStringList faults;

private:
    QString missing() const
    {
        const QListWidgetItem *current = m_list->currentItem();
        if (!current)
            return QStringLiteral("no current row");
        const QRect rect = m_list->visualItemRect(current);
        const QString row = QStringLiteral("row ") + QString::number(m_list->currentRow());
        if (!m_list->viewport()->rect().intersects(rect))
            return row + QStringLiteral(" out of sight (scrolled to ")
                   + QString::number(m_list->verticalScrollBar()->value()) + QLatin1Char(')');
        if (m_list->indexAt(rect.center()) != m_list->currentIndex())
            return row + QStringLiteral(" not placed");
        return QString();
    }

    QPointer<QListWidget> m_list;
    std::function<QString()> m_more;
    QTimer m_timer;
};

// The current row as the list paints it: the list's delegate fills a selected row with a grey
// gradient (200 to 225) over the list's white; the row's right end, past its text, shows it.
inline bool currentRowPainted(QListWidget *list)
{
    if (!list->currentItem())
        return false;
    const QRect rect = list->visualItemRect(list->currentItem()).intersected(list->viewport()->rect());
    if (rect.isEmpty())
        return false;
    const QImage shot = list->viewport()->grab().toImage();
    const QColor c = shot.pixelColor(rect.right() - 2, rect.center().y());
    return c.red() >= 195 && c.red() <= 230 && c.red() == c.green() && c.green() == c.blue();
}

} // namespace testutil
