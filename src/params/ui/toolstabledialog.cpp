/*
 * Shows the store's tool data as editable text and writes back the cells whose text has changed.
 * Filling puts the same text into a cell and into m_loaded, and Apply compares the two to find
 * edits, so each later change of a cell by the code must update both. Apply works in two passes,
 * parsing the whole table before the first write, then writing row by row and rereading what the
 * store may have altered. Clicks in the two selector columns bypass Apply and write at once, under
 * the same machine state check.
 */
#include "params/ui/toolstabledialog.h"

#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "params/params.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFirstNumeric = ToolsTableDialog::ColX;
constexpr int kLastNumeric = ToolsTableDialog::ColDiameterWear;
// Columns 3 to 10, so 8 numeric cells per tool. The arithmetic here and the loops over this range
// need these columns to stay contiguous in the enum.
constexpr int kNumericCount = kLastNumeric - kFirstNumeric + 1;

// The machine axis of an X, Y or Z column (offsets and wears), -1 for the diameters.
int axisOf(int column)
{
    switch (column) {
    case ToolsTableDialog::ColX:
    case ToolsTableDialog::ColXWear:
        return 0;
    case ToolsTableDialog::ColY:
    case ToolsTableDialog::ColYWear:
        return 1;
    case ToolsTableDialog::ColZ:
    case ToolsTableDialog::ColZWear:
        return 2;
    default:
        return -1;
    }
}

bool isWear(int column)
{
    // A range test over columns 7 to 10; it holds only while the four wear columns stand together
    // in the enum.
    return column >= ToolsTableDialog::ColXWear && column <= ToolsTableDialog::ColDiameterWear;
}

QString numberText(double v)
{
    // This text is also the baseline for detecting edits, so a change of format has to apply to
    // cell and baseline alike.
    return QString::number(v, 'f', 4);
}

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

ToolsTableDialog::ToolsTableDialog(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("ToolsTableDialog"));
    setWindowTitle(tr("Tools Table"));
    resize(783, 668);

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    layout->addWidget(m_table);
    auto *buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("verticalLayout"));
    m_applyB = new QPushButton(tr("Apply"), this);
    m_applyB->setObjectName(QStringLiteral("applyB"));
    buttons->addWidget(m_applyB);
    m_stateL = new QLabel(this);
    m_stateL->setObjectName(QStringLiteral("stateL"));
    m_stateL->setWordWrap(true);
    m_stateL->setMaximumWidth(160);
    buttons->addWidget(m_stateL);
    buttons->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_closeB = new QPushButton(tr("Close"), this);
    m_closeB->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(m_closeB);
    layout->addLayout(buttons);

    m_table->verticalHeader()->hide();
    // One row more than there are tools, so that a row's index is the tool number itself and row 0
    // can mean no tool.
    m_table->setRowCount(ToolCount + 1);
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({tr("Tool nr offset"), tr("Spindle tool"), tr("Tool"), tr("X"), tr("Y"),
                                        tr("Z (Length)"), tr("Diameter"), tr("X (wear)"), tr("Y (wear)"),
                                        tr("Z (wear)"), tr("Diameter (wear)"), tr("error")});
    // Must come before fill(), which writes into these slots by index. The size is 256 * 8 = 2048;
    // the 8 slots of row 0 stay empty because its cells cannot be edited.
    m_loaded.resize((ToolCount + 1) * kNumericCount);
    fill();

    connect(m_table, &QTableWidget::cellClicked, this, &ToolsTableDialog::cellClicked_SLOT, Qt::UniqueConnection);
    connect(m_applyB, &QPushButton::clicked, this, &ToolsTableDialog::applyBClicked_SLOT, Qt::UniqueConnection);
    connect(m_closeB, &QPushButton::clicked, this, &ToolsTableDialog::btnCloseClicked_SLOT, Qt::UniqueConnection);
}

ToolsTableDialog::~ToolsTableDialog() = default;

QString ToolsTableDialog::wearRangeText(double maxWear)
{
    // A limit of 0.5 gives the range <-0.5, 0.5>; both ends come from the one positive number.
    const QString w = QString::number(maxWear, 'g', 6);
    return tr("Wear must me in range <-") + w + QStringLiteral(", ") + w + QStringLiteral(">");
}

Params *ToolsTableDialog::params() const
{
    return m_engine ? m_engine->getParams() : nullptr;
}

bool ToolsTableDialog::writesAllowed()
{
    // A true result also guarantees a non-null store, which the callers rely on when they use
    // params() without a check. Testing params() first keeps a null engine from being asked for
    // its state.
    const bool allowed = params() && (m_engine->getState() == EStop || m_engine->getState() == Idle);
    m_stateL->setText(allowed ? QString() : tr("The tool table can be changed only in E-stop or Idle."));
    return allowed;
}

QString &ToolsTableDialog::loadedText(int tool, int column)
{
    // Rows of 8 laid end to end: tool 2, column ColY (4) gives 2 * 8 + 4 - 3 = 17. The column must
    // be a numeric one, or the index lands in another tool's slots.
    return m_loaded[tool * kNumericCount + column - kFirstNumeric];
}

QString ToolsTableDialog::storedText(int tool, int column) const
{
    const Params *p = params();
    if (!p)
        return numberText(0.0);
    // This is -1 for the diameter columns, whose cases below do not use it.
    const int axis = axisOf(column);
    switch (column) {
    case ColX:
    case ColY:
    case ColZ:
        // The axis goes into the conversion because only angular axes are shown in degrees;
        // writeCell applies the inverse with the same axis.
        return numberText(axisRadToDeg(axis, p->getToolAxisOffset(axis, tool)));
    case ColXWear:
    case ColYWear:
    case ColZWear:
        return numberText(axisRadToDeg(axis, p->getToolAxisWearOffset(axis, tool)));
    case ColDiameter:
        return numberText(p->getToolDiameter(tool));
    case ColDiameterWear:
        return numberText(p->getToolDiameterWear(tool));
    default:
        return QString();
    }
}

void ToolsTableDialog::fill()
{
    m_table->setItem(0, ColToolNrOffset, readOnlyItem(tr("exec G49")));
    m_table->setItem(0, ColSpindleTool, readOnlyItem(tr("0")));
    m_table->setItem(0, ColTool, readOnlyItem(tr("no tool")));
    for (int c = kFirstNumeric; c <= kLastNumeric; ++c)
        m_table->setItem(0, c, readOnlyItem(numberText(0.0)));
    m_table->setItem(0, ColError, readOnlyItem(QString()));

    for (int n = 1; n <= ToolCount; ++n) {
        m_table->setItem(n, ColToolNrOffset, readOnlyItem(tr("exec G43H") + QString::number(n)));
        m_table->setItem(n, ColSpindleTool, readOnlyItem(QString::number(n)));
        m_table->setItem(n, ColTool, readOnlyItem(tr("tool ") + QString::number(n)));
        for (int c = kFirstNumeric; c <= kLastNumeric; ++c) {
            loadedText(n, c) = storedText(n, c);
            m_table->setItem(n, c, new QTableWidgetItem(loadedText(n, c)));
        }
        m_table->setItem(n, ColError, readOnlyItem(QString()));
    }
    m_table->resizeColumnsToContents();
}

void ToolsTableDialog::reloadCell(int tool, int column)
{
    // Resetting the baseline along with the cell makes the cell count as unedited at the next
    // Apply.
    loadedText(tool, column) = storedText(tool, column);
    m_table->item(tool, column)->setText(loadedText(tool, column));
}

// The caller must have passed writesAllowed() first, as the store pointer is used unchecked. A
// false result means that the value was not taken, and the caller then restores the cell.
bool ToolsTableDialog::writeCell(int tool, int column, double value)
{
    Params *p = params();
    const int axis = axisOf(column);
    switch (column) {
    case ColX:
    case ColY:
    case ColZ:
        return p->setToolAxisOffset(axis, tool, axisDegToRad(axis, value));
    case ColXWear:
    case ColYWear:
    case ColZWear:
        return p->setToolAxisWearOffset(axis, tool, axisDegToRad(axis, value));
    case ColDiameter:
        return p->setToolDiameter(tool, value);
    case ColDiameterWear:
        return p->setToolDiameterWear(tool, value);
    default:
        return false;
    }
}

void ToolsTableDialog::cellClicked_SLOT(int row, int column)
{
    if (column != ColToolNrOffset && column != ColSpindleTool)
        return;
    if (!writesAllowed())
        return;
    // The row index is passed as the number: row 12 selects 12, and row 0 selects 0 for none.
    if (column == ColToolNrOffset)
        params()->setToolNrOffset(row);
    else
        params()->setSpindleToolNr(row);
}

void ToolsTableDialog::applyBClicked_SLOT()
{
    if (!writesAllowed())
        return;

    // Every numeric cell must be a number; the first row that holds another text is marked and
    // nothing is written.
    double values[ToolCount + 1][kNumericCount];
    for (int n = 1; n <= ToolCount; ++n) {
        for (int c = kFirstNumeric; c <= kLastNumeric; ++c) {
            bool ok = false;
            values[n][c - kFirstNumeric] = m_table->item(n, c)->text().toDouble(&ok);
            m_table->item(n, ColError)->setText(ok ? QString() : QStringLiteral("err"));
            if (!ok)
                return;
        }
    }

    // Only what the operator changed is written: writing an offset or a diameter again would
    // round it to the four decimals shown and clear its wear.
    Params *p = params();
    for (int n = 1; n <= ToolCount; ++n) {
        bool written[kNumericCount] = {};
        bool any = false;
        bool wearRefused = false;
        // The left-to-right order matters: offsets and diameter come before the wears, so a wear
        // typed in the same Apply is written after a new offset has cleared the old one, and
        // survives.
        for (int c = kFirstNumeric; c <= kLastNumeric; ++c) {
            QTableWidgetItem *item = m_table->item(n, c);
            // The comparison is of text, not numbers: "1.5" over a loaded "1.5000" counts as an
            // edit and is written.
            if (item->text() == loadedText(n, c))
                continue;
            any = true;
            written[c - kFirstNumeric] = writeCell(n, c, values[n][c - kFirstNumeric]);
            if (written[c - kFirstNumeric])
                loadedText(n, c) = item->text();
            else if (isWear(c))
                wearRefused = true;
        }
        if (!any)
            continue;
        // The row shows what the store now holds, except the values just written as typed: a
        // refused value comes back, and a wear that a new offset or diameter cleared shows 0.
        for (int c = kFirstNumeric; c <= kLastNumeric; ++c) {
            // After one refused wear all four wear cells are reread, even those just accepted. If
            // X wear is taken and Y wear refused, Y returns to its stored value and X is shown
            // again in four decimals.
            if (!written[c - kFirstNumeric] || (wearRefused && isWear(c)))
                reloadCell(n, c);
        }
        // Set after the first pass has blanked the column, so the message stays until a later
        // Apply. A refused offset or diameter gets no message; its cell just reverts.
        if (wearRefused)
            m_table->item(n, ColError)->setText(wearRangeText(p->getWearOffsetLimit()));
    }
}

void ToolsTableDialog::btnCloseClicked_SLOT()
{
    close();
}
