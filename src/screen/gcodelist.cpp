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
    // Laid out a batch a turn as well: a million rows in one pass hold the window's thread.
    setLayoutMode(QListView::Batched);
    setBatchSize(kFillBatch);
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
    connect(&m_fillTimer, &QTimer::timeout, this, &GCodeList::fillStep);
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
    if (count() <= kFillBatch && lines.size() <= kFillBatch) {
        m_filling = false;
        m_fillLines.clear();
        clear();
        addItems(lines);
        finishFill();
        return;
    }
    // The old rows go from the end and the new ones come after, a batch a turn; no row is current
    // meanwhile, so nothing moves the selection (and nothing reaches the engine).
    if (!m_filling)
        m_lineAfterFill = -1;
    m_filling = true;
    m_fillLines = std::move(lines);
    m_fillNext = 0;
    {
        const QSignalBlocker blocker(this);
        setCurrentItem(nullptr);
    }
    fillStep();
}

void GCodeList::fillStep()
{
    if (!m_filling)
        return;
    // As many rows as fit in a short turn: many on a quiet machine, fewer on a busy one.
    QElapsedTimer turn;
    turn.start();
    do {
        if (count() > 0 && m_fillNext == 0) {
            // From the end, one by one: a range taken from the model moves every row after its
            // start once per row it takes.
            for (int n = std::min(count(), int(kFillStep)); n > 0; --n)
                delete takeItem(count() - 1);
        } else if (m_fillNext < m_fillLines.size()) {
            const int n = std::min(m_fillLines.size() - m_fillNext, int(kFillStep));
            addItems(m_fillLines.mid(m_fillNext, n));
            m_fillNext += n;
        }
        if (m_fillNext >= m_fillLines.size() && (m_fillNext > 0 || count() == 0)) {
            m_filling = false;
            m_fillLines.clear();
            finishFill();
            return;
        }
    } while (turn.elapsed() < kFillTurnMs);
    m_fillTimer.start();
}

void GCodeList::finishFill()
{
    if (m_fillMarksError && count() > 0)
        item(count() - 1)->setIcon(QIcon(QStringLiteral(":/icons/ErrorW_32x32.png")));
    if (m_lineAfterFill >= 0)
        showLine(std::exchange(m_lineAfterFill, -1));
    // The rows of the program before are freed: the heap gives their pages back.
    heaptrim::request();
}

void GCodeList::actualGCodeLineChanged_SLOT(int line)
{
    if (m_filling) {
        m_lineAfterFill = line;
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
