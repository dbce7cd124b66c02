/*
 * Keeps a grid of work offsets in step with the Params store in both directions. Changes announced
 * by the store, the engine's profile or the axis settings are written into the cells with the
 * table's signals blocked, so they do not come back as edits. An operator's edit arrives in
 * cellChanged_SLOT, which checks the engine's state, turns the row's texts into a Vector6, stores
 * it and shows the row again from the store. displayText() and cellChanged_SLOT hold the two
 * halves of the conversion between stored radians and shown degrees.
 */
#include "screen/offsettable.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "params/params.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <cmath>

namespace {

const char *const kRowHeaders[OffsetTable::kRows]
        = {"1 (G54)", "2 (G55)", "3 (G56)", "4 (G57)", "5 (G58)", "6 (G59)", "7 (G59.1)", "8 (G59.2)", "9 (G59.3)"};
const char *const kAxisHeaders[6] = {"X", "Y", "Z", "A", "B", "C"};

QString busyText()
{
    return QCoreApplication::translate("OffsetTable", "Device not in estop or idle state");
}

} // namespace

OffsetTable::OffsetTable(QWidget *parent, Engine *engine)
    : QTableWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    if (Params *p = params()) {
        connect(p, &Params::offsetBaseChanged_SIG, this, &OffsetTable::offsetBaseChanged_SLOT);
        connect(p, &Params::offsetNameChanged_SIG, this, &OffsetTable::offsetNameChanged_SLOT);
    }
    connect(m_engine, &Engine::profileChanged_SIG, this, &OffsetTable::profileChanged_SLOT);
    if (DeviceDelegat *facade = m_engine->getDeviceDelegat()) {
        connect(facade, &DeviceDelegat::axisTypeChanged_SIG, this, &OffsetTable::axisTypeChanged_SLOT);
        connect(facade, &DeviceDelegat::axisDispRotAxisChanged_SIG, this, &OffsetTable::axisDispRotAxisChanged_SLOT);
    }
    // Connected before any item exists; the filling below blocks the table's signals, so it does
    // not reach this handler.
    connect(this, &QTableWidget::cellChanged, this, &OffsetTable::cellChanged_SLOT);

    setupHeaders();
    profileChanged_SLOT();
    // profileChanged_SLOT() has just created the items with "0.0000" as placeholders; the stored
    // values come in here, and writeRow() needs those items in place.
    for (int n = 1; n <= kRows; ++n) {
        Params *p = params();
        offsetBaseChanged_SLOT(n, p ? p->getOffsetBase(n) : Vector6());
    }
    resizeColumnsToContents();
    blockKeyEventsDefault = true;
    makeUniqueId();
}

OffsetTable::~OffsetTable()
{
    const QSignalBlocker blocker(this);
    deleteItems();
}

void OffsetTable::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("OffsetTable"));
}

void OffsetTable::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("OffsetTable_"));
}

// Fetched anew on each use and not kept, so once the engine has stopped callers get null and must
// handle it.
Params *OffsetTable::params() const
{
    return m_engine->isStopped() ? nullptr : m_engine->getParams();
}

QString OffsetTable::displayText(int axis, double v)
{
    // The angle becomes degrees before it is wrapped, so the wrapping works in the unit that is
    // shown.
    const double shown = wrapRotaryAxisPosition(axis, axisRadToDeg(axis, v), true);
    // No "-0.0000" for a value that rounds to zero.
    const QString text = QString::number(shown, 'f', 4);
    return text == QLatin1String("-0.0000") ? QStringLiteral("0.0000") : text;
}

void OffsetTable::setupHeaders()
{
    setColumnCount(kColumns);
    QStringList columns{QCoreApplication::translate("OffsetTable", "Name")};
    for (const char *axis : kAxisHeaders)
        columns << QString::fromLatin1(axis);
    setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (const char *row : kRowHeaders)
        rows << QString::fromLatin1(row);
    setVerticalHeaderLabels(rows);
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, 80);
    // setupHeaders() runs again on each profile change; without the unique flag every run would
    // add a connection, and one click would pick the offset several times.
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, &OffsetTable::vertHeaderClicked_SLOT,
            Qt::UniqueConnection);
}

void OffsetTable::deleteItems()
{
    // Last created first; the table forgets each before it goes.
    while (!m_items.isEmpty()) {
        QTableWidgetItem *item = m_items.takeLast();
        if (item->tableWidget() == this)
            takeItem(item->row(), item->column());
        delete item;
    }
}

void OffsetTable::profileChanged_SLOT()
{
    {
        const QSignalBlocker blocker(this);
        deleteItems();
        Params *p = params();
        for (int n = 1; n <= kRows; ++n) {
            m_items << new QTableWidgetItem(p ? p->getOffsetName(n) : QString());
            for (int i = 0; i < 6; ++i)
                m_items << new QTableWidgetItem(QStringLiteral("0.0000"));
        }
        setRowCount(kRows);
        // Called after setRowCount() because header labels are applied only to rows that exist.
        setupHeaders();
        // m_items holds seven entries per row, name first: index 16 gives row 16 / 7 = 2 and
        // column 16 % 7 = 2, the Y value of G56. The table now owns the item too, which is why
        // deleteItems() takes it out before deleting it.
        for (int j = 0; j < m_items.size(); ++j)
            setItem(j / kColumns, j % kColumns, m_items.at(j));
    }
    resizeColumnsToContents();
}

void OffsetTable::writeRow(int n, const Vector6 &offset)
{
    // Offsets count from 1 and rows from 0, so n = 3 fills row 2 (G56); numbers outside 1 to 9 are
    // ignored.
    if (n < 1 || n > kRows)
        return;
    for (int i = 0; i < 6; ++i) {
        if (QTableWidgetItem *cell = item(n - 1, i + 1))
            cell->setText(displayText(i, offset.value(i)));
    }
}

void OffsetTable::offsetBaseChanged_SLOT(int n, Vector6 offset)
{
    {
        // Unblocked, each setText() would run cellChanged_SLOT and write a half-updated row back
        // to the store.
        const QSignalBlocker blocker(this);
        writeRow(n, offset);
    }
    resizeColumnsToContents();
}

void OffsetTable::updateAllOffsets()
{
    {
        const QSignalBlocker blocker(this);
        Params *p = params();
        for (int n = 1; n <= kRows; ++n)
            writeRow(n, p ? p->getOffsetBase(n) : Vector6());
    }
    resizeColumnsToContents();
}

void OffsetTable::offsetNameChanged_SLOT(int n, QString name)
{
    if (n < 1 || n > kRows)
        return;
    {
        const QSignalBlocker blocker(this);
        if (QTableWidgetItem *cell = item(n - 1, 0))
            cell->setText(name);
    }
    resizeColumnsToContents();
}

// The stored offsets have not changed, only the way they are shown, so every row is rewritten from
// the store whichever axis it was.
void OffsetTable::axisTypeChanged_SLOT(int, AxisType)
{
    updateAllOffsets();
}

void OffsetTable::axisDispRotAxisChanged_SLOT(int, DispRotAxisType)
{
    updateAllOffsets();
}

// The row as the store has it, name and values, without reaching the edit handler.
void OffsetTable::restoreRow(int n)
{
    Params *p = params();
    {
        const QSignalBlocker blocker(this);
        if (QTableWidgetItem *cell = item(n - 1, 0))
            cell->setText(p ? p->getOffsetName(n) : QString());
        writeRow(n, p ? p->getOffsetBase(n) : Vector6());
    }
    resizeColumnsToContents();
}

bool OffsetTable::refuseWhenBusy()
{
    const EngineState s = m_engine->getState();
    if (!m_engine->isStopped() && (s == EStop || s == Idle))
        return false;
    Q_EMIT m_engine->warning_SIG(busyText());
    return true;
}

void OffsetTable::cellChanged_SLOT(int row, int column)
{
    if (row < 0 || row >= kRows)
        return;
    const int n = row + 1;
    // The cell already holds the typed text by now, so a refusal has to put the stored row back.
    if (refuseWhenBusy()) {
        restoreRow(n);
        return;
    }
    if (rowCount() != kRows || QTableWidget::columnCount() != kColumns)
        return;
    Params *p = params();
    if (!p) {
        restoreRow(n);
        return;
    }
    if (column == 0) {
        QTableWidgetItem *cell = item(row, 0);
        const QString text = cell ? cell->text() : QString();
        if (!text.isEmpty())
            p->setOffsetName(n, text);
        else if (cell)
            cell->setText(p->getOffsetName(n)); // runs this handler once more, which stores it again
        return;
    }
    Vector6 typed;
    // All six values are read from their texts, not just the edited one, because setOffsetBase()
    // takes the whole vector. One bad cell drops the edit, as nothing is stored before the loop
    // ends.
    for (int i = 0; i < 6; ++i) {
        QTableWidgetItem *cell = item(row, i + 1);
        if (!cell)
            return;
        bool ok = false;
        const double x = cell->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(x)) {
            Q_EMIT m_engine->warning_SIG(tr("Offset value is not a number: %1").arg(cell->text()));
            restoreRow(n);
            return;
        }
        typed.at(i) = axisDegToRad(i, x);
    }
    // A refused offset number leaves the store as it was; either way the row shows the store.
    p->setOffsetBase(n, typed);
    // Showing the row again also evens out its format: an accepted "5" for X then reads "5.0000".
    restoreRow(n);
}

void OffsetTable::vertHeaderClicked_SLOT(int row)
{
    if (refuseWhenBusy())
        return;
    // Row 3 picks offset 4 (G57); only the store is told, and no cell changes here.
    if (Params *p = params())
        p->setWorkOffsetNr(row + 1);
}
