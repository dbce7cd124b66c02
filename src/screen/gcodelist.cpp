#include "screen/gcodelist.h"

#include "base/heaptrim.h"
#include "engine/engine.h"
#include "screen/gcodehighlighter.h"
#include "screen/viewcontrollers.h"
#include "trajectory/startlinegcode.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QSignalBlocker>

namespace {

bool isEStopOrIdle(EngineState s)
{
    return s == EStop || s == Idle;
}

} // namespace

GCodeList::GCodeList(QWidget *parent, Engine *engine, ViewController *views)
    : QListWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    // Every row is painted as coloured G-code.
    setItemDelegate(new HighlighterDelegate(this, m_engine));
    setUniformItemSizes(true);
    // While a long fill adds or takes rows away, they are laid out a batch a turn (every change of
    // the rows lays all of them out again); at rest in one pass (finishFill).
    setBatchSize(kFillBatch);
    m_rowsFont = QListWidget::font();
    connect(this, &QListWidget::currentRowChanged, this, &GCodeList::gcodeListRowChanged_SLOT);
    connect(this, &QListWidget::itemDoubleClicked, this, &GCodeList::gCodeListDoubleClicked_SLOT);
    connect(m_engine, &Engine::gcodeDataLoaded_SIG, this, &GCodeList::onGcodeDataChanged_SLOT);
    instances().append(this);
    blockKeyEventsDefault = true;
    makeUniqueId();
    ViewController *shared = views ? views : ViewController::getInstance();
    connect(shared, &ViewController::actualGCodeLineChanged_SIG, this, &GCodeList::actualGCodeLineChanged_SLOT);
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, [this] { fillStep(false); });
}

GCodeList::~GCodeList()
{
    instances().removeAll(this);
}

void GCodeList::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("GCodeList"));
}

void GCodeList::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("GCodeList_"));
}

QList<GCodeList *> &GCodeList::instances()
{
    static QList<GCodeList *> lists;
    return lists;
}

void GCodeList::clearAll()
{
    for (GCodeList *list : instances())
        list->clear();
}

void GCodeList::addLinesToAll(const QStringList &lines)
{
    for (GCodeList *list : instances())
        list->addItems(lines);
}

int GCodeList::countOfFirst()
{
    return instances().isEmpty() ? 0 : instances().first()->count();
}

int GCodeList::currentRowOfFirst()
{
    return instances().isEmpty() ? -1 : instances().first()->currentRow();
}

QList<QListWidgetItem *> GCodeList::itemsAtRow(int row)
{
    QList<QListWidgetItem *> items;
    for (GCodeList *list : instances())
        items << list->item(row);
    return items;
}

void GCodeList::gcodeListRowChanged_SLOT(int row)
{
    if (row < 0)
        return;
    if (m_engine->isStopped() || !isEStopOrIdle(m_engine->getState())) {
        // Busy: the pick is undone; the list keeps showing the line the engine is at.
        const QSignalBlocker blocker(this);
        setCurrentRow(qBound(0, m_engine->getGCodeLineNr(), count() - 1));
        return;
    }
    Q_EMIT m_engine->setGCodeLineNr_SIG(row, 2);
}

void GCodeList::gCodeListDoubleClicked_SLOT(QListWidgetItem *)
{
    const QMap<int, double> state = m_engine->getGCodeLineMap();
    QStringList lines;
    for (auto it = state.constBegin(); it != state.constEnd(); ++it)
        lines << startLineGCode(it.key(), it.value());
    Q_EMIT m_engine->updateView_SIG(true, lines);
}

void GCodeList::onGcodeDataChanged_SLOT(EngineError::Code code, QStringList lines, bool)
{
    // A load the engine refused because the machine is busy changed nothing: the program that
    // is loaded (and perhaps running) keeps its rows.
    if (code == EngineError::DeviceNotInEStopNorIdle)
        return;
    m_fillMarksError = !m_engine->isGCodeFileLoaded();
    m_fillTimer.stop();
    if (!m_filling) {
        m_lineAfterFill = -1;
        m_rowBeforeFill = currentRow();
        m_fillChangedRows = false;
    }
    m_filling = true;
    m_fillLines = std::move(lines);
    m_fillNext = 0;
    // A short program (after a short one) goes in at once, as it always did.
    fillStep(count() <= kFillBatch && m_fillLines.size() <= kFillBatch);
}

void GCodeList::fillStep(bool toTheEnd)
{
    if (!m_filling)
        return;
    // As many rows as fit in a short turn: many on a quiet machine, fewer on a busy one.
    QElapsedTimer turn;
    turn.start();
    const int lines = m_fillLines.size();
    do {
        const int shared = std::min(count(), lines);
        if (m_fillNext < shared) {
            // The rows both programs have: each rewritten only where its line differs, so that a
            // row showing its line already (the same program announced again) stays as it is.
            const int end = std::min(m_fillNext + int(kFillStep), shared);
            for (; m_fillNext < end; ++m_fillNext) {
                QListWidgetItem *row = item(m_fillNext);
                const QString &line = m_fillLines.at(m_fillNext);
                if (row->text() != line) {
                    row->setText(line);
                    m_fillChangedRows = true;
                }
            }
        } else if (count() != lines) {
            // Every change of the number of rows lays all of them out again: a batch a turn while
            // a long fill runs.
            if (!toTheEnd)
                setLayoutMode(QListView::Batched);
            if (count() > lines) {
                // From the end, one by one: a range taken from the model moves every row after its
                // start once per row it takes. A current row that is to go moves to the engine's
                // line first; no move of the selection is an operator's pick.
                if (currentRow() >= lines)
                    showLine(m_engine->getGCodeLineNr());
                const QSignalBlocker blocker(this);
                for (int n = std::min(count() - lines, int(kFillStep)); n > 0; --n)
                    delete takeItem(count() - 1);
            } else {
                addItems(m_fillLines.mid(count(), std::min(lines - count(), int(kFillStep))));
            }
            m_fillNext = std::min(count(), lines);
            m_fillChangedRows = true;
        }
        if (m_fillNext >= lines && count() == lines) {
            m_filling = false;
            m_fillLines.clear();
            finishFill();
            return;
        }
    } while (toTheEnd || turn.elapsed() < kFillTurnMs);
    m_fillTimer.start();
}

void GCodeList::finishFill()
{
    // At rest the rows are laid out in one pass: a new layout keeps every row placed.
    setLayoutMode(QListView::SinglePass);
    // The error icon is on the last row of lines that came while no program is loaded, and on no
    // other row.
    const int marked = m_fillMarksError && count() > 0 ? count() - 1 : -1;
    if (m_markedRow != marked) {
        if (m_markedRow >= 0 && m_markedRow < count())
            item(m_markedRow)->setIcon(QIcon());
        if (marked >= 0)
            item(marked)->setIcon(QIcon(QStringLiteral(":/icons/ErrorW_32x32.png")));
        m_markedRow = marked;
    }
    // The executed line announced meanwhile; else the current row stays, unless the rows taken away
    // moved it or there was none (a first program): then the engine's actual line.
    if (m_lineAfterFill >= 0)
        showLine(std::exchange(m_lineAfterFill, -1));
    else if (currentRow() < 0 || currentRow() != m_rowBeforeFill)
        showLine(m_engine->getGCodeLineNr());
    // Another program is shown from its current line (the rows the operator scrolled to were the
    // program's before).
    if (m_fillChangedRows && currentItem())
        scrollToItem(currentItem());
    // The rows of the program before are freed: the heap gives their pages back.
    heaptrim::request();
}

void GCodeList::actualGCodeLineChanged_SLOT(int line)
{
    // While the rows go in, the line is shown at once where its row is there already (with the
    // text of the program before, until its turn comes), and once more when all rows are in.
    if (m_filling) {
        m_lineAfterFill = line;
        if (line >= count())
            return;
    }
    showLine(line);
}

void GCodeList::showLine(int line)
{
    if (line == currentRow())
        return;
    const QSignalBlocker blocker(this);
    if (count() > 0) {
        setCurrentRow(qBound(0, line, count() - 1));
        if (m_engine->getStateBeforeMdi() == Trajectory)
            scrollToItem(currentItem(), QAbstractItemView::PositionAtCenter);
    }
}

bool GCodeList::fontChangesRows()
{
    if (QListWidget::font() == m_rowsFont)
        return false;
    m_rowsFont = QListWidget::font();
    return true;
}

bool GCodeList::event(QEvent *event)
{
    // A font change lays every row out again. The screen's style sheet gives the list its font
    // again whenever a state property restyles the screen (every state change, Start, Stop, a
    // pause): a font that stays as it was keeps the rows where they are.
    if (event->type() == QEvent::FontChange && !fontChangesRows())
        return QAbstractScrollArea::event(event);
    return QListWidget::event(event);
}

bool GCodeList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange && !fontChangesRows())
        return QAbstractScrollArea::viewportEvent(event);
    return QListWidget::viewportEvent(event);
}
