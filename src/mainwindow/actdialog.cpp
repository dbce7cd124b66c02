/*
 * Shows the running and stopping acts in a table that is rebuilt as a whole, never patched row by
 * row. Each engine signal ends in requestRefresh, which rebuilds at once if the single-shot timer
 * is idle and otherwise leaves a pending mark for its timeout. updateTable_SLOT does the rebuild:
 * it empties the table, takes a snapshot from the engine and fills the rows again. Three flags
 * keep changes from getting lost: one for a wanted rebuild, one for a rebuild in progress and one
 * for a change that arrived during it.
 */
#include "mainwindow/actdialog.h"

#include "engine/actsnapshot.h"
#include "engine/engine.h"
#include "mainwindow/dialogslog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kInitialWidth = 678;
constexpr int kInitialHeight = 409;

} // namespace

ActDialog::ActDialog(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("ActDialog"));
    resize(kInitialWidth, kInitialHeight);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_commExecInstances = new QLabel(QStringLiteral("0"), this);
    m_commExecInstances->setObjectName(QStringLiteral("commExecInstances"));
    m_commExecInstances->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(m_label);
    horizontalLayout->addWidget(m_commExecInstances);
    verticalLayout->addLayout(horizontalLayout);

    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    // Needs both the label and the table, so it cannot move above their creation.
    retranslate();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    const int w = width();
    const int widths[5] = {w / 8, w / 4, w / 4, w / 4, w / 8};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
    verticalLayout->addWidget(m_table);

    m_timer.setSingleShot(true);
    m_timer.setInterval(RefreshIntervalMs);

    // Read before the first refresh, because the rebuild writes this count into the label. Without
    // an engine the count is 0 and the table stays empty.
    m_commandExecutorsCount = m_engine ? m_engine->getCommandExecutorsCount() : 0;
    requestRefresh();

    if (m_engine) {
        connect(m_engine, &Engine::commandExecutorsCountChanged, this, &ActDialog::commandExecutorsCountChanged);
        connect(m_engine, &Engine::actStateChanged_SIG, this, &ActDialog::actStateChanged_SLOT);
        connect(m_engine, &Engine::actStartSourceChanged_SIG, this, &ActDialog::actStartSourceChanged_SLOT);
        connect(m_engine, &Engine::actExecCntChanged_SIG, this, &ActDialog::actExecCntChanged_SLOT);
    }
    // The refresh above has already started the timer, but its timeout is delivered by the event
    // loop, so connecting here is early enough.
    connect(&m_timer, &QTimer::timeout, this, &ActDialog::updateTable_SLOT);
}

void ActDialog::retranslate()
{
    setWindowTitle(tr("Active Python Actions"));
    m_label->setText(tr("Command executor instances:"));
    m_table->setHorizontalHeaderLabels(
            {tr("State"), tr("Act id"), tr("Start source"), tr("Script name"), tr("Exec cnt")});
}

void ActDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The rows name states and sources in the language they were made in.
        requestRefresh();
    }
    QDialog::changeEvent(event);
}

ActDialog::~ActDialog()
{
    m_timer.stop();
    // The table is a child widget and still exists here; the base class destructor deletes it
    // afterwards.
    m_table->setRowCount(0);
}

// The arguments of the engine's signals are ignored: the rebuild reads the acts' state afresh, so
// several signals can be merged into one refresh.
void ActDialog::actStateChanged_SLOT(ActId, ActState)
{
    requestRefresh();
}

void ActDialog::actStartSourceChanged_SLOT(ActId, ActSource)
{
    requestRefresh();
}

void ActDialog::actExecCntChanged_SLOT(ActId, int)
{
    requestRefresh();
}

void ActDialog::commandExecutorsCountChanged(int count)
{
    m_commandExecutorsCount = count;
    requestRefresh();
}

void ActDialog::requestRefresh()
{
    // Set only while a rebuild is running, so one follow-up is already certain and further changes
    // in that time add nothing.
    if (m_updateMissed)
        return;
    if (m_updating) {
        m_updateMissed = true;
        return;
    }
    // Set before the timer is checked, as updateTable_SLOT does nothing without it. For example, a
    // change at 0 ms rebuilds at once and starts the timer; changes at 100 and 300 ms only set
    // this mark, and the timeout at 500 ms rebuilds once for both.
    m_updatePending = true;
    if (!m_timer.isActive()) {
        updateTable_SLOT();
        m_timer.start(RefreshIntervalMs);
    }
}

void ActDialog::fillTable(QTableWidget *table, const QList<ActRecord> &records)
{
    // Sorting into two groups first puts the running acts ahead of the stopping ones and keeps the
    // list order within each. Acts in another state get no row.
    QList<ActRecord> running;
    QList<ActRecord> stopping;
    for (const ActRecord &r : records) {
        if (r.state == ActState::Run)
            running.append(r);
        else if (r.state == ActState::Stopping)
            stopping.append(r);
    }
    const auto addRows = [table](const QList<ActRecord> &group, const QColor &colour) {
        for (const ActRecord &r : group) {
            // Counts the table's rows, not the group's, so both groups share the limit: at 50 rows
            // one more is added, at 51 the group ends. With 51 running acts no stopping act is
            // shown.
            if (table->rowCount() > MaxRows)
                return;
            const int row = table->rowCount();
            table->insertRow(row);
            const QString texts[5] = {actStateText(r.state), actIdText(r.id), actSourceText(r.startSource),
                                      r.scriptName, QString::number(r.execCnt)};
            for (int c = 0; c < 5; ++c) {
                auto *item = new QTableWidgetItem(texts[c]);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setBackground(QBrush(colour, Qt::SolidPattern));
                // The table takes ownership of the item.
                table->setItem(row, c, item);
            }
        }
    };
    addRows(running, Qt::white);
    addRows(stopping, Qt::lightGray);
}

void ActDialog::updateTable_SLOT()
{
    // False when the timer ran out with no change since the last rebuild; the timer then stays
    // idle, and the next change is shown at once.
    if (m_updatePending) {
        m_updating = true;
        m_table->setRowCount(0);

        QList<ActRecord> records;
        if (m_engine && !m_engine->getActRecords(records, SnapshotWaitMs))
            qCDebug(lcDialogs) << "act snapshot not answered in time, table left empty until the next change";
        fillTable(m_table, records);
        m_table->resizeColumnsToContents();
        // Can be cleared after the fill without losing a change, as one that arrived meanwhile was
        // recorded in m_updateMissed instead.
        m_updatePending = false;
        m_updating = false;
        // The executor count is written only here, so it follows the same throttle as the rows.
        m_commExecInstances->setText(QString::number(m_commandExecutorsCount));
        ++m_rebuilds;
    }
    // The change that came during the rebuild becomes a normal pending one, served a full interval
    // later rather than by rebuilding again straight away.
    if (m_updateMissed) {
        m_updatePending = true;
        m_timer.start(RefreshIntervalMs);
        m_updateMissed = false;
    }
}
