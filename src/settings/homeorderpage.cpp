/*
 * Shows the axes as a table of homing rows and turns a drag between rows into requests to the
 * device model. HomingOrderModel fills its rows once from DeviceDelegat and afterwards changes
 * them only in the two slots fed by that object's signals, so a drop by itself moves nothing. Its
 * remove and append helpers keep the lists and the column count in step and tell the view what to
 * repaint. ConfigHomeOrderWidget holds the model and the view, together with a style that outlines
 * the target cell.
 */
#include "settings/homeorderpage.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/axes.h"

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDebug>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableView>
#include <QVBoxLayout>

// The name matches the default type of Qt's item models, but the payload under it is this model's
// own: three qint32 values for row, column and axis.
const char HomingOrderModel::kMimeType[] = "application/x-qabstractitemmodeldatalist";

// A null engine falls back to the global instance. The thirteen lists exist before setGeometry
// runs, because it indexes them directly.
HomingOrderModel::HomingOrderModel(Engine *engine)
    : m_device((engine ? engine : Engine::getInstance())->getDeviceDelegat()), m_rows(kOrderRows + 1)
{
    connect(m_device, &DeviceDelegat::axisHomeOrderChanged_SIG, this, &HomingOrderModel::axisHomeOrderChanged_SLOT);
    connect(m_device, &DeviceDelegat::axisHomeWithAllChanged_SIG, this, &HomingOrderModel::axisHomeWithAllChanged_SLOT);
    setGeometry();
}

// Expects empty rows, since it only appends. An axis with its flag off goes to the last row
// whatever its order is, and a negative order counts as 0.
void HomingOrderModel::setGeometry()
{
    const int n = m_device->getAxesCount();
    for (int i = 0; i < n; ++i) {
        if (!m_device->getAxisHomeWithAll(i)) {
            m_rows[kDisabledRow].append(i);
            continue;
        }
        const int order = std::max(0, m_device->getAxisHomeOrder(i));
        if (order >= kOrderRows) {
            // No row for it: left out of the table.
            qWarning() << "DeviceDelegat::getAxisHomeOrder returned more than 11";
            continue;
        }
        m_rows[order].append(i);
    }
    int longest = 0;
    for (const QList<int> &r : m_rows)
        longest = std::max(longest, int(r.size()));
    // One column more than the longest row needs, so that every row ends in at least one empty
    // cell to drop on. With a longest row of 3 axes the table has 4 columns.
    m_columns = longest + 1;
}

int HomingOrderModel::rowCount(const QModelIndex &) const
{
    return kOrderRows + 1;
}

int HomingOrderModel::columnCount(const QModelIndex &) const
{
    return m_columns;
}

QVariant HomingOrderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() > kDisabledRow)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole) {
        const QList<int> &row = m_rows[index.row()];
        if (index.column() >= 0 && index.column() < row.size())
            return axisIndexToName(row[index.column()]);
    }
    return QVariant();
}

QVariant HomingOrderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) {
            if (section == kDisabledRow)
                return tr("Auto-Homing") + QLatin1Char('\n') + tr("Disabled");
            // Orders count from 0 inside the model and from 1 on screen: row 0 reads "1" and row
            // 11 reads "12".
            return QString::number(section + 1);
        }
        if (role == Qt::ForegroundRole) {
            // As many rows as there are axes get a grey that lightens downwards, the others dark
            // red. With 4 axes, rows 0 to 3 have brightness 0, 15, 30 and 45, and row 4 is the
            // first red one.
            const int axes = m_device ? m_device->getAxesCount() : 0;
            if (section < axes)
                return QColor::fromHsv(0, 0, 15 * section, 255);
            return QColor(Qt::darkRed);
        }
        return QVariant();
    }
    // The last column is the spare one, so its heading stays blank.
    if (role == Qt::DisplayRole)
        return section < m_columns - 1 ? tr("Axis") : QString();
    if (role == Qt::ForegroundRole)
        return QColor(Qt::gray);
    return QVariant();
}

// Empty cells carry the flags too, because an axis must be able to land beyond the end of a row.
Qt::ItemFlags HomingOrderModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList HomingOrderModel::mimeTypes() const
{
    return {QLatin1String(kMimeType)};
}

// The caller takes ownership of the result. An empty cell adds no payload, so a drag that starts
// there is refused in dropMimeData. Each setData call replaces the one before; the view's single
// selection keeps it to one cell.
QMimeData *HomingOrderModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid() || index.row() > kDisabledRow)
            continue;
        const QList<int> &row = m_rows[index.row()];
        if (index.column() < 0 || index.column() >= row.size())
            continue;
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << qint32(index.row()) << qint32(index.column()) << qint32(row[index.column()]);
        data->setData(QLatin1String(kMimeType), payload);
    }
    return data;
}

// A drop on a cell arrives with that cell as parent; a drop outside the cells has an invalid
// parent, whose row is -1, and is refused. Only the target row matters for homing, the column
// serves the selection alone. The rows are left untouched here and follow once the device reports
// the change.
bool HomingOrderModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent)
{
    const int target = parent.row();
    if (target < 0 || parent.column() < 0 || target > kDisabledRow)
        return false;
    Q_EMIT itemDroppedToCell_SIG(target, parent.column());
    if (!data || !data->hasFormat(QLatin1String(kMimeType)))
        return false;
    QByteArray payload = data->data(QLatin1String(kMimeType));
    // Three qint32 values of 4 bytes each make 12 bytes; a shorter payload could not fill all
    // three.
    if (payload.size() < 12)
        return false;
    QDataStream in(&payload, QIODevice::ReadOnly);
    qint32 source = 0, column = 0, axis = 0;
    in >> source >> column >> axis;
    if (source == target || !m_device)
        return false;
    if (target == kDisabledRow) {
        Q_EMIT m_device->setAxisHomeWithAll_SIG(axis, false);
    } else {
        // The order is requested before the flag. An order report that comes while the flag is
        // still off is ignored by the table, and the later flag report reads the order from the
        // device.
        Q_EMIT m_device->setAxisHomeOrder_SIG(axis, target);
        if (source == kDisabledRow)
            Q_EMIT m_device->setAxisHomeWithAll_SIG(axis, true);
    }
    return true;
}

Qt::DropActions HomingOrderModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions HomingOrderModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

// An axis found in no row is silently accepted, which lets both slots call this without checking
// first. The column count is not reduced when a row gets shorter.
void HomingOrderModel::remove(int axis)
{
    for (int r = 0; r <= kDisabledRow; ++r) {
        const int at = m_rows[r].indexOf(axis);
        if (at < 0)
            continue;
        const int before = m_rows[r].size();
        m_rows[r].removeAt(at);
        // Everything from the gap to the old end has shifted. Removing axis 5 from the row 2, 5, 7
        // gives at = 1 and before = 3, so columns 1 and 2 are repainted and column 2 is now empty.
        Q_EMIT dataChanged(index(r, at), index(r, before - 1));
        return;
    }
}

void HomingOrderModel::append(int row, int axis)
{
    m_rows[row].append(axis);
    // Restores the spare column when the row has used it up: a third axis in a table of 3 columns
    // makes it 4. The insertion comes before dataChanged.
    if (m_rows[row].size() >= m_columns) {
        beginInsertColumns(QModelIndex(), m_columns, m_columns);
        ++m_columns;
        endInsertColumns();
    }
    const QModelIndex cell = index(row, m_rows[row].size() - 1);
    Q_EMIT dataChanged(cell, cell);
}

// Removing first and appending afterwards puts the axis at the end of its row, even if the
// reported order is the one it already had. Values out of range change nothing.
void HomingOrderModel::axisHomeOrderChanged_SLOT(int axis, int order)
{
    if (order < 0 || order >= kOrderRows || axis < 0 || axis >= kOrderRows)
        return;
    // An axis left out of "home all" keeps its place in the last row; its order shows when it
    // returns.
    if (m_rows[kDisabledRow].contains(axis) && m_device && !m_device->getAxisHomeWithAll(axis))
        return;
    remove(axis);
    append(order, axis);
}

void HomingOrderModel::axisHomeWithAllChanged_SLOT(int axis, bool withAll)
{
    remove(axis);
    if (!withAll) {
        append(kDisabledRow, axis);
        return;
    }
    // A returning axis takes the order the device holds now, not the row it was in before. With an
    // order of 12 or more it has no row and stays out of the table.
    const int order = m_device ? std::max(0, m_device->getAxisHomeOrder(axis)) : 0;
    if (order < kOrderRows && !m_rows[order].contains(axis))
        append(order, axis);
}

// A fresh instance of the application's style is created because QProxyStyle takes ownership of
// its base style; the application's own object must not be handed over.
TableStyle::TableStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->objectName())) { }

void TableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const auto *view = qobject_cast<const QTableView *>(widget);
    if (element != PE_IndicatorItemViewItemDrop || !view || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRect r = option->rect;
    int column = -1, row = -1;
    // A rectangle flat in one direction is the line between two cells, and its origin already lies
    // in viewport coordinates.
    if (!r.isNull() && (r.height() == 0 || r.width() == 0)) {
        column = view->columnAt(r.x());
        row = view->rowAt(r.y());
    } else if (r.isNull()) {
        // An empty rectangle gives no position, so the mouse pointer supplies it. columnAt and
        // rowAt expect viewport coordinates, hence the headers are subtracted: with headers 60
        // wide and 25 high, the view's point (100, 70) becomes (40, 45).
        const QPoint corner
                = view->mapToGlobal(QPoint(view->verticalHeader()->width(), view->horizontalHeader()->height()));
        const QPoint at = QCursor::pos() - corner;
        column = view->columnAt(at.x());
        row = view->rowAt(at.y());
    } else {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (row < 0 || column < 0)
        return;
    QStyleOption outline(*option);
    outline.rect = QRect(view->columnViewportPosition(column), view->rowViewportPosition(row),
                         view->columnWidth(column) - 1, view->rowHeight(row) - 1);
    QProxyStyle::drawPrimitive(element, &outline, painter, widget);
}

ConfigHomeOrderWidget::ConfigHomeOrderWidget(QWidget *parent, Engine *engine)
    : EnableWhenEstopWidget(parent, engine), m_model(this->engine())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ConfigHomeOrderWidget"));
    resize(929, 671);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->addStretch(1);
    auto *box = new QGroupBox(tr("Drag and Drop Axes to set homing order:"), this);
    box->setObjectName(QStringLiteral("gbHomingOrder"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableView(box);
    m_table->setObjectName(QStringLiteral("tableView"));
    boxLayout->addWidget(m_table);
    outer->addWidget(box);
    outer->addStretch(10);

    m_table->setAcceptDrops(true);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::InternalMove);
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setVisible(true);
    m_table->setModel(&m_model);

    m_corner = new QLabel(tr("Order"), m_table);
    m_corner->setAlignment(Qt::AlignCenter);
    // The label lies over the corner between the headers and must let mouse events through to the
    // table.
    m_corner->setAttribute(Qt::WA_TransparentForMouseEvents);
    cornerResize();
    connect(m_table->horizontalHeader(), &QHeaderView::geometriesChanged, this, &ConfigHomeOrderWidget::cornerResize);
    connect(m_table->verticalHeader(), &QHeaderView::geometriesChanged, this, &ConfigHomeOrderWidget::cornerResize);
    connect(&m_model, &HomingOrderModel::itemDroppedToCell_SIG, this, &ConfigHomeOrderWidget::itemDroppedToCell_SLOT);
    m_style = new TableStyle;
    m_table->setStyle(m_style);

    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Enough height for the headings, a horizontal scroll bar and all visible rows, plus 5
    // percent. The rows are measured after the resize mode is set, since that changes their
    // heights.
    int height = m_table->horizontalHeader()->height() + m_table->horizontalScrollBar()->height();
    for (int r = 0; r < m_model.rowCount(); ++r) {
        if (!m_table->isRowHidden(r))
            height += m_table->rowHeight(r);
    }
    m_table->setMinimumHeight(int(height * 1.05));
}

// The model is a member and would be destroyed before the QWidget base deletes its children, so
// the view cannot be left to the base. The corner label goes with the table, its parent.
ConfigHomeOrderWidget::~ConfigHomeOrderWidget()
{
    // The view goes before its style and its model.
    delete m_table;
    // setStyle does not take ownership of the style.
    delete m_style;
}

void ConfigHomeOrderWidget::cornerResize()
{
    m_corner->setGeometry(0, 0, m_table->verticalHeader()->width(), m_table->horizontalHeader()->height());
}

// Selects the cell under the drop, which may differ from the one the axis ends up in, as axes are
// appended to the end of a row.
void ConfigHomeOrderWidget::itemDroppedToCell_SLOT(int row, int column)
{
    m_table->clearSelection();
    m_table->selectionModel()->setCurrentIndex(m_model.index(row, column), QItemSelectionModel::Select);
}
