/*
 * Shows and edits the current work offset and a table of nine offset bases, all held by Params.
 * Announcements from Params reach the fields and the table through the Changed slots; a table edit
 * goes back at once, while the six fields are written only on Apply. Values pass through
 * axisValueToDeg() for display and axisValueToRad() on the way back. Writes to Params first ask
 * editAllowed(). Updates of the table's cells block its signals, so that they are not taken for
 * the operator's edits.
 */
#include "settings/workoffsets.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "params/params.h"
#include "settings/kitunits.h"
#include "settings/settingsnumber.h"

#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rounds to four decimals for display: 1.23456 becomes "1.2346", and 0 becomes "0.0000", the same
// text that new table cells start with.
QString fixed4(double v)
{
    return QString::number(v, 'f', 4);
}

} // namespace

OffsetsConfigWidget::OffsetsConfigWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("OffsetsConfigWidget"));
    resize(610, 524);
    setWindowTitle(tr("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    scroll->setWidget(contents);
    outer->addWidget(scroll);

    auto *group = m_group = new QGroupBox(contents);
    group->setObjectName(QStringLiteral("gbOffsetCoords"));
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("horizontalLayout_8"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(3);
    groupLayout->addLayout(form);
    auto *zeroAll = m_zeroAll = new QPushButton(group);
    zeroAll->setObjectName(QStringLiteral("zeroAllAxesButton"));
    zeroAll->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    groupLayout->addWidget(zeroAll);
    static const char *const letters[] = {"X", "Y", "Z", "A", "B", "C"};
    // The form's own names (A, B and C were added to it from the bottom up).
    static const char *const labelNames[] = {"label", "label_2", "label_3", "label_6", "label_5", "label_4"};
    // The index a, 0 to 5 for X to C, is shared by the edits, buttons, labels and Vector6; the
    // table puts the same axis in column a + 1. The click handler captures it by value, so each
    // button keeps its own axis.
    for (int a = 0; a < 6; ++a) {
        const QString letter = QLatin1String(letters[a]);
        m_edits[a] = new QLineEdit(group);
        m_edits[a]->setObjectName(QStringLiteral("edOffset") + letter);
        auto *zero = m_zero[a] = new QPushButton(group);
        zero->setObjectName(QStringLiteral("zero") + letter);
        connect(zero, &QPushButton::clicked, this, [this, a] { zeroAxisButtonClicked_SLOT(a); });
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("horizontalLayout_%1").arg(a + 2));
        row->addWidget(m_edits[a]);
        row->addWidget(zero);
        auto *label = m_axisLabels[a] = new QLabel(group);
        label->setObjectName(QLatin1String(labelNames[a]));
        form->addRow(label, row);
        // Leaving a field only validates the six texts; nothing is written to Params until Apply.
        // The lambda drops the returned bool.
        connect(m_edits[a], &QLineEdit::editingFinished, this, [this] { checkEdits(); });
    }
    column->addWidget(group, 1);
    auto *applyRow = new QHBoxLayout;
    applyRow->setObjectName(QStringLiteral("horizontalLayout_9"));
    applyRow->setContentsMargins(0, 0, 0, 0);
    auto *apply = m_apply = new QPushButton(contents);
    apply->setObjectName(QStringLiteral("workOffsetApplyButton"));
    applyRow->addStretch(1);
    applyRow->addWidget(apply, 1);
    applyRow->addStretch(1);
    column->addLayout(applyRow, 0);
    auto *line = new QFrame(contents);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line, 1);
    auto *tableArea = new QVBoxLayout;
    tableArea->setObjectName(QStringLiteral("verticalLayout"));
    m_actual = new QLabel(contents);
    m_actual->setObjectName(QStringLiteral("actBaseL"));
    m_table = new QTableWidget(contents);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    tableArea->addWidget(m_actual);
    tableArea->addWidget(m_table);
    auto *below = new QHBoxLayout;
    below->setObjectName(QStringLiteral("horizontalLayout"));
    tableArea->addLayout(below);
    column->addLayout(tableArea, 10);

    Params *params = m_engine->getParams();
    if (params) {
        connect(params, &Params::offsetBaseChanged_SIG, this, &OffsetsConfigWidget::offsetBaseChanged_SLOT);
        connect(params, &Params::offsetBaseNrChanged_SIG, this, &OffsetsConfigWidget::offsetBaseNrChanged_SLOT);
        // workOffsetChanged_SIG is overloaded, so the Vector6 form has to be picked explicitly.
        connect(params, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG), this,
                &OffsetsConfigWidget::workOffsetChanged_SLOT);
        connect(params, &Params::offsetNameChanged_SIG, this, &OffsetsConfigWidget::offsetNameChanged_SLOT);
    }
    connect(m_engine, &Engine::profileChanged_SIG, this, &OffsetsConfigWidget::profileChanged_SLOT);
    // The displayed numbers depend on a conversion that takes the device and the axis, so they are
    // all shown again when an axis type changes.
    connect(m_engine->getDeviceDelegat(), &DeviceDelegat::axisTypeChanged_SIG, this, [this] { showAll(); });
    connect(zeroAll, &QPushButton::clicked, this, &OffsetsConfigWidget::zeroAllAxesButtonClicked_SLOT);
    connect(apply, &QPushButton::clicked, this, &OffsetsConfigWidget::workOffsetApplyButtonClicked_SLOT);
    connect(m_table, &QTableWidget::cellChanged, this, &OffsetsConfigWidget::cellChanged_SLOT, Qt::UniqueConnection);
    // The order matters: profileChanged_SLOT() needs the finished fields and table to fill, and
    // retranslate() gives the group, labels and buttons the texts they were created without.
    setupTable();
    profileChanged_SLOT();
    retranslate();
}

OffsetsConfigWidget::~OffsetsConfigWidget()
{
    // Runs while the table still exists, as Qt deletes child widgets only after this body. A
    // QTableWidgetItem takes itself out of its table when deleted, so the table does not delete it
    // again.
    qDeleteAll(m_items);
}

// Lays out one name column and six axis columns over nine rows. Base b sits in row b - 1 and axis
// a in column a + 1, so the Z offset of base 3 (G56) is in row 2, column 3.
void OffsetsConfigWidget::setupTable()
{
    m_table->setColumnCount(7);
    m_table->setHorizontalHeaderLabels({tr("Name"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                                        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    m_table->setRowCount(9);
    m_table->setVerticalHeaderLabels({QStringLiteral("1 (G54)"), QStringLiteral("2 (G55)"), QStringLiteral("3 (G56)"),
                                      QStringLiteral("4 (G57)"), QStringLiteral("5 (G58)"), QStringLiteral("6 (G59)"),
                                      QStringLiteral("7 (G59.1)"), QStringLiteral("8 (G59.2)"),
                                      QStringLiteral("9 (G59.3)")});
    // Only a starting width; fitColumns() replaces it once there is content.
    for (int c = 0; c < 7; ++c)
        m_table->setColumnWidth(c, 80);
    // This method runs in the constructor and again on each profile change. Without
    // Qt::UniqueConnection the connections would pile up, and one header click would select the
    // base several times.
    connect(m_table->verticalHeader(), &QHeaderView::sectionClicked, this, &OffsetsConfigWidget::vertHeaderClicked_SLOT,
            Qt::UniqueConnection);
}

void OffsetsConfigWidget::fitColumns()
{
    m_table->resizeColumnsToContents();
}

// Feeds the current values through the same slots that handle announcements, so both paths format
// alike. Names are not refreshed here.
void OffsetsConfigWidget::showAll()
{
    Params *params = m_engine->getParams();
    if (!params)
        return;
    workOffsetChanged_SLOT(params->getWorkOffset());
    for (int b = 1; b <= 9; ++b)
        offsetBaseChanged_SLOT(b, params->getOffsetBase(b));
}

// Besides answering, it emits a warning when it refuses, so call it only for something the
// operator did, and once for each action.
bool OffsetsConfigWidget::editAllowed()
{
    const EngineState s = m_engine->getState();
    if (s == EStop || s == Idle)
        return true;
    Q_EMIT m_engine->warning_SIG(tr("Device not in estop or idle state"));
    return false;
}

void OffsetsConfigWidget::workOffsetChanged_SLOT(const Vector6 &offset)
{
    DeviceDelegat *d = m_engine->getDeviceDelegat();
    for (int a = 0; a < 6; ++a)
        showFieldText(m_edits[a], fixed4(axisValueToDeg(d, a, offset.value(a))));
}

void OffsetsConfigWidget::offsetBaseChanged_SLOT(int base, const Vector6 &offset)
{
    // Bases count from 1, so anything outside 1 to 9 has no row in the table.
    if (base < 1 || base > 9)
        return;
    DeviceDelegat *d = m_engine->getDeviceDelegat();
    // setText() makes the table emit cellChanged, which would lead to cellChanged_SLOT() and write
    // the rounded text back to Params. The previous blocking state is restored, so calls may nest.
    const bool was = m_table->blockSignals(true);
    for (int a = 0; a < 6; ++a) {
        if (QTableWidgetItem *item = m_table->item(base - 1, a + 1))
            item->setText(fixed4(axisValueToDeg(d, a, offset.value(a))));
    }
    m_table->blockSignals(was);
    fitColumns();
}

void OffsetsConfigWidget::offsetNameChanged_SLOT(int base, const QString &name)
{
    if (base < 1 || base > 9)
        return;
    // Blocked for the same reason: a name that is only being shown must not be stored again as an
    // edit.
    const bool was = m_table->blockSignals(true);
    if (QTableWidgetItem *item = m_table->item(base - 1, 0))
        item->setText(name);
    m_table->blockSignals(was);
    fitColumns();
}

void OffsetsConfigWidget::offsetBaseNrChanged_SLOT(int base)
{
    m_base = base;
    // A base of 0 or less means there is no number to show, so the label ends at the colon.
    m_actual->setText(m_base > 0 ? tr("Actual offset base: %1").arg(m_base) : tr("Actual offset base:"));
}

// Sets every translatable text again, so a new translated label has to be added here too. The axis
// letters are inserted untranslated.
void OffsetsConfigWidget::retranslate()
{
    static const char *const letters[] = {"X", "Y", "Z", "A", "B", "C"};
    m_group->setTitle(tr("Offset Coords"));
    m_zeroAll->setText(tr("ZeroAll axes"));
    for (int a = 0; a < 6; ++a) {
        m_zero[a]->setText(tr("Zero %1 axis").arg(QLatin1String(letters[a])));
        m_axisLabels[a]->setText(tr("axis %1").arg(QLatin1String(letters[a])));
    }
    m_apply->setText(tr("Apply offset"));
    if (QTableWidgetItem *name = m_table->horizontalHeaderItem(0))
        name->setText(tr("Name"));
    Params *params = m_engine->getParams();
    // Goes through the slot to rebuild the "Actual offset base" text in the new language; without
    // Params the last known number is kept.
    offsetBaseNrChanged_SLOT(params ? params->getWorkOffsetNr() : m_base);
}

void OffsetsConfigWidget::changeEvent(QEvent *event)
{
    // Made by the main window before the start's language applies, and kept for the whole run.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void OffsetsConfigWidget::profileChanged_SLOT()
{
    Params *params = m_engine->getParams();
    const bool was = m_table->blockSignals(true);
    // Deleting the items also removes them from the table, so the cells are empty before new items
    // are set. The list is cleared at once because its pointers are no longer valid.
    qDeleteAll(m_items);
    m_items.clear();
    // Appends seven items for each base, the name and then the six axes, 63 in all. The placement
    // below relies on this order.
    for (int b = 1; b <= 9; ++b) {
        m_items << new QTableWidgetItem(params ? params->getOffsetName(b) : QString());
        for (int a = 0; a < 6; ++a)
            m_items << new QTableWidgetItem(QStringLiteral("0.0000"));
    }
    setupTable();
    // Turns the flat index into a cell: k = 17 gives row 2, column 3, the Z offset of base 3.
    for (int k = 0; k < m_items.size(); ++k)
        m_table->setItem(k / 7, k % 7, m_items[k]);
    m_table->blockSignals(was);
    // The new profile's offsets at once, not zeros until the store speaks again.
    showAll();
    fitColumns();
}

// Takes one edited cell to Params: column 0 is the name, columns 1 to 6 are the axes. It depends
// on the other methods blocking the table's signals while they write to cells.
void OffsetsConfigWidget::cellChanged_SLOT(int row, int column)
{
    if (!editAllowed())
        return;
    Params *params = m_engine->getParams();
    if (!params || row < 0 || row > 8)
        return;
    const int base = row + 1;
    QTableWidgetItem *item = m_table->item(row, column);
    if (!item)
        return;
    if (column == 0) {
        // An empty name is not stored; the cell goes back to the name Params holds.
        if (item->text().isEmpty())
            offsetNameChanged_SLOT(base, params->getOffsetName(base));
        else
            params->setOffsetName(base, item->text());
        return;
    }
    // Only the edited cell changes; the other axes keep what the store holds (a shown value is
    // rounded to four decimals).
    const int axis = column - 1;
    const auto v = parseSettingsNumber(item->text());
    // Text that is no number is dropped by showing the base's whole row again from Params.
    if (!v) {
        offsetBaseChanged_SLOT(base, params->getOffsetBase(base));
        return;
    }
    Vector6 offset = params->getOffsetBase(base);
    // Column 2, for example, is axis 1, Y. The typed number is converted back to the stored unit
    // before it replaces that one element.
    offset.at(axis) = axisValueToRad(m_engine->getDeviceDelegat(), axis, *v);
    params->setOffsetBase(base, offset);
}

void OffsetsConfigWidget::vertHeaderClicked_SLOT(int index)
{
    if (!editAllowed())
        return;
    // Header sections count from 0 and bases from 1, so a click on the first row, G54, selects
    // base 1.
    if (Params *params = m_engine->getParams())
        params->setWorkOffsetNr(index + 1);
}

// Returns false at the first field that does not parse, after setting all six back to the stored
// work offset. With "5" in X and "abc" in Y, the 5 is lost as well.
bool OffsetsConfigWidget::checkEdits()
{
    for (QLineEdit *e : m_edits) {
        if (!parseSettingsNumber(e->text())) {
            // Every value typed and not applied goes with the one that is no number.
            if (Params *params = m_engine->getParams()) {
                const Vector6 offset = params->getWorkOffset();
                DeviceDelegat *d = m_engine->getDeviceDelegat();
                for (int a = 0; a < 6; ++a)
                    resetFieldText(m_edits[a], fixed4(axisValueToDeg(d, a, offset.value(a))));
            }
            return false;
        }
    }
    return true;
}

void OffsetsConfigWidget::workOffsetApplyButtonClicked_SLOT()
{
    if (!editAllowed())
        return;
    Params *params = m_engine->getParams();
    if (!params)
        return;
    // The result is not needed: if a field did not parse, all six have been reset from Params, so
    // the loop reads the stored offset in place of a mixture.
    checkEdits();
    DeviceDelegat *d = m_engine->getDeviceDelegat();
    Vector6 offset;
    for (int a = 0; a < 6; ++a) {
        // All six axes are read from the fields' text. The 0.0 is used only if a text still does
        // not parse.
        offset.at(a) = axisValueToRad(d, a, parseSettingsNumber(m_edits[a]->text()).value_or(0.0));
        // Taken: the store's announcement shows it as stored.
        m_edits[a]->setModified(false);
    }
    // Sent after the loop, so that no field is still marked as modified if the announcement comes
    // back during this call.
    params->setCurrentWorkOffsetBase(offset);
}

// Asks Params to make the axis's program position 0 and leaves the offset field alone; a changed
// offset is shown when Params announces it.
void OffsetsConfigWidget::zeroAxisButtonClicked_SLOT(int axis)
{
    if (!editAllowed())
        return;
    if (Params *params = m_engine->getParams())
        params->setProgPositionFromGui_SLOT(axis, 0.0);
}

void OffsetsConfigWidget::zeroAllAxesButtonClicked_SLOT()
{
    // Asked once before the loop, so a refusal gives one warning and not six, and no axis is
    // zeroed.
    if (!editAllowed())
        return;
    if (Params *params = m_engine->getParams()) {
        for (int a = 0; a < 6; ++a)
            params->setProgPositionFromGui_SLOT(a, 0.0);
    }
}
