/*
 * Arranges child widgets in the rows and columns of a QGridLayout, loads and saves them as JSON
 * with their cells, and handles drops and resizing by mouse. New widgets go in through
 * insertWidgets(), which reads the cell, the spans and the insertion mode from members, so a
 * caller sets these first. For a drop, prepareDropIndicator() fills the cell table, locateDrop()
 * turns a point into those members, and finishDropIndicator() adds marks for spanning widgets.
 * Taking or deleting a single widget ends in compactLayout(), which may replace the QGridLayout
 * object, so a pointer to it must not be kept across such a call.
 */
#include "screen/gridboxlayout.h"

#include "screen/freeboxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/screenlog.h"
#include "screen/widgetfactory.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>

namespace {

// These strings are keys of the saved JSON as well as property names: fromJson() reads what
// initJson() and the setters store under them, so changing one loses the stretch factors of
// existing files.
const QString kColumnStretch = QStringLiteral("column stretch");
const QString kRowStretch = QStringLiteral("row stretch");

// Reads exactly n integers from a comma-separated text, starting again at its beginning when it
// runs out: "1, 2" with n = 5 gives 1, 2, 1, 2, 1. Entries beyond the n-th are not looked at. An
// empty or non-numeric entry returns false, and factors may then already hold the numbers before
// it.
bool parseCyclicInts(const QString &text, int n, QVector<int> *factors)
{
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const int comma = text.indexOf(QLatin1Char(','), start);
        const QString part = comma < 0 ? text.mid(start) : text.mid(start, comma - start);
        bool ok = false;
        const int v = part.trimmed().toInt(&ok, 10);
        if (!ok)
            return false;
        factors->append(v);
        // After the last entry comma is -1, so start becomes 0 and the next turn reads the first
        // entry again.
        start = comma + 1;
    }
    return true;
}

// One grid item with its cell and spans, copied out of the layout; w is null for an item that
// holds no widget.
struct ItemPos
{
    QWidget *w = nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

// Returns a copy in the layout's own item order, which is the order of adding and not of cells.
// Callers that need cell order have to compare row and column themselves, as registerWidget()
// does.
QVector<ItemPos> items(const QGridLayout *grid)
{
    QVector<ItemPos> out;
    for (int i = 0; i < grid->count(); ++i) {
        ItemPos p;
        grid->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        QLayoutItem *item = grid->itemAt(i);
        p.w = item ? item->widget() : nullptr;
        out << p;
    }
    return out;
}

// Clamps the index, so callers may ask for the separator after the last one: with three
// separators, index 5 gives the one at index 2. An empty list gives a null rectangle.
QRect sepAt(const QVector<QRect> &v, int i)
{
    if (v.isEmpty())
        return QRect();
    return v.at(qBound(0, i, v.size() - 1));
}

} // namespace

GridBoxLayout::GridBoxLayout(QWidget *parent) : PolyBoxLayout(parent)
{
    gridLayout = new QGridLayout(this);
    setLayout(gridLayout);
    // compactLayout() sets the same margins on the grid it builds, so a change here has to be made
    // there too.
    gridLayout->setContentsMargins(0, 0, 0, 0);
    takeIdWithPrefix(QStringLiteral("GridBoxLayout_"));
}

void GridBoxLayout::initJson()
{
    PolyBoxLayout::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Grid Layout"));
    setJsonValue(kColumnStretch, columnStretchText());
    setJsonValue(kRowStretch, rowStretchText());
}

// Children go in first and the stretch texts last, because a stretch text is spread over the rows
// or columns the grid has at that moment.
void GridBoxLayout::fromJson(const QJsonObject &json)
{
    PolyBoxLayout::fromJsonBase(json);
    // Every child goes into the cell its description names, whatever insertion mode the grid's
    // last drop or append left behind (a grid that already took widgets reads a description too).
    placeInCell = true;
    insertColumn = false;
    insertRowAndColumn = false;
    const WidgetFactory factory;
    for (const QJsonValue &v : json.value(QStringLiteral("children")).toArray()) {
        const QJsonObject obj = v.toObject();
        // The numbers are read as 64-bit values and narrowed to int only after the range tests, so
        // a huge value in the file is not cut down to a valid-looking cell. A missing field reads
        // 0.
        const qint64 row = obj.value(QStringLiteral("row")).toVariant().toLongLong();
        const qint64 col = obj.value(QStringLiteral("col")).toVariant().toLongLong();
        const qint64 rowSpan = obj.value(QStringLiteral("rowSpan")).toVariant().toLongLong();
        const qint64 colSpan = obj.value(QStringLiteral("colSpan")).toVariant().toLongLong();
        // The sums are reached only when each number has passed its own test. A child in row
        // kMaxLayoutIndex with span 1 passes the sum test; with span 2 it would reach beyond the
        // bound and is skipped.
        if (!layoutIndexInRange(row) || !layoutIndexInRange(col) || !layoutIndexInRange(rowSpan)
            || !layoutIndexInRange(colSpan) || row + rowSpan > kMaxLayoutIndex + 1
            || col + colSpan > kMaxLayoutIndex + 1) {
            qCWarning(lcScreen) << "Grid child outside the grid bound skipped:"
                                << obj.value(QStringLiteral("id")).toString() << row << col << rowSpan << colSpan;
            continue;
        }
        // The widget is created after the checks, so a skipped entry leaves no child without a
        // cell behind.
        QWidget *child = factory.createWidget(obj.value(QStringLiteral("typeStr")).toString(), this, obj);
        insertionRow = static_cast<int>(row);
        insertionColumn = static_cast<int>(col);
        // A span missing from the file reads 0, which the Qt grid refuses: one cell is taken.
        insertionRowSpan = qMax(1, static_cast<int>(rowSpan));
        insertionColumnSpan = qMax(1, static_cast<int>(colSpan));
        insertWidget(child);
    }
    // A value that is not a string, or a text that does not parse, leaves the grid's factors as
    // they are.
    const QJsonValue cs = json.value(kColumnStretch);
    if (cs.isString())
        setColumnStretchText(cs.toString(), true);
    const QJsonValue rs = json.value(kRowStretch);
    if (rs.isString())
        setRowStretchText(rs.toString(), true);
}

// Asks each child for its own description and adds the cell to it. Items that are not a WidgetBase
// are left out.
QJsonObject GridBoxLayout::toJson()
{
    QJsonObject json = toJsonBase();
    QJsonArray children;
    for (const ItemPos &p : items(gridLayout)) {
        auto *wb = dynamic_cast<WidgetBase *>(p.w);
        if (!wb)
            continue;
        QJsonObject c = wb->toJson();
        // Inserting replaces a key of the same name, so a cell the child may still carry from an
        // earlier description gives way to its present one.
        c.insert(QStringLiteral("row"), p.row);
        c.insert(QStringLiteral("col"), p.column);
        c.insert(QStringLiteral("rowSpan"), p.rowSpan);
        c.insert(QStringLiteral("colSpan"), p.columnSpan);
        children.append(c);
    }
    json.insert(QStringLiteral("children"), children);
    return json;
}

// A span below 1 becomes 1. This also keeps out -1, which QGridLayout would take as "up to the
// edge of the grid".
void GridBoxLayout::addItem(QWidget *w, int row, int column, int rowSpan, int columnSpan)
{
    gridLayout->addWidget(w, row, column, qMax(1, rowSpan), qMax(1, columnSpan));
}

// Uses the insertion members as they stand, so the caller has to set the cell and the mode
// beforehand.
void GridBoxLayout::insertWidget(QWidget *w)
{
    insertWidgets({w});
}

// Puts several widgets into one new frame with a vertical layout, so that they can take a single
// cell. Returns null if the frame has no inner layout.
QWidget *GridBoxLayout::wrapInAutoFrame(const QVector<QWidget *> &widgets)
{
    QWidget *frame = WidgetFactory().createWidget(QStringLiteral("AutoFrame"), this, QJsonObject());
    containers::setLayoutKind(frame, VerticalLayoutKind);
    LayoutOrganizer *inner = containers::innerLayout(frame);
    if (!inner) {
        // No widget has been moved into the frame yet, so deleting it leaves them all with the
        // caller.
        delete frame;
        return nullptr;
    }
    for (QWidget *w : widgets)
        inner->insertWidget(w);
    return frame;
}

// Returns what now stands in the grid: the given widgets, or the one frame that wraps them. The
// modes are tested in a fixed order: placeInCell wins over insertRowAndColumn, that over
// insertColumn, and with none set a new row is made.
QVector<QWidget *> GridBoxLayout::insertWidgets(QVector<QWidget *> widgets)
{
    if (insertionColumn < 0)
        insertionColumn = 0;
    if (insertionRow < 0)
        insertionRow = 0;
    if (widgets.isEmpty())
        return widgets;
    // A grid whose widgets are all hidden takes this path too, see hasVisibleWidgets().
    if (!hasVisibleWidgets()) {
        // A single widget placed into its cell keeps its spans (loading, undo), also as the
        // grid's first child.
        if (widgets.size() == 1 && placeInCell) {
            addItem(widgets.first(), insertionRow, insertionColumn, insertionRowSpan, insertionColumnSpan);
            registerWidget(widgets.first());
            return widgets;
        }
        // With nothing visible in the grid no room has to be made and no frame is needed: three
        // widgets inserted at row 0 take rows 0, 1 and 2 of the insertion column.
        int row = insertionRow;
        for (QWidget *w : widgets) {
            addItem(w, row++, insertionColumn, 1, 1);
            registerWidget(w);
        }
        return widgets;
    }
    // Next to other widgets an insertion takes one cell, so several widgets are wrapped first.
    QWidget *placed = widgets.size() == 1 ? widgets.first() : wrapInAutoFrame(widgets);
    if (!placed) {
        // Without a frame to wrap them the widgets go one below the other in new rows.
        for (QWidget *w : widgets) {
            shiftRowsDown();
            addItem(w, insertionRow, insertionColumn, 1, 1);
            registerWidget(w);
        }
        return widgets;
    }
    // Nothing is shifted in this mode; whoever sets placeInCell has to know that the cell can take
    // the widget.
    if (placeInCell) {
        addItem(placed, insertionRow, insertionColumn, insertionRowSpan, insertionColumnSpan);
    } else if (insertRowAndColumn) {
        // Both shifts together free a whole new row and column. Inserting at (1, 1), a widget
        // there goes to (1, 2) and then to (2, 2).
        shiftColumnsRight();
        shiftRowsDown();
        addItem(placed, insertionRow, insertionColumn, 1, 1);
    } else if (insertColumn) {
        shiftColumnsRight();
        addItem(placed, insertionRow, insertionColumn, 1, 1);
    } else {
        shiftRowsDown();
        addItem(placed, insertionRow, insertionColumn, 1, 1);
    }
    registerWidget(placed);
    return {placed};
}

// Frees insertionRow in every column by moving the widgets from that row on one row down. A moved
// widget is put back with a span of one cell. An insertionRow equal to the row count moves
// nothing.
void GridBoxLayout::shiftRowsDown()
{
    const int columns = gridLayout->columnCount();
    for (int j = 0; j < columns; ++j) {
        // Goes from the bottom up, so that each widget lands in a row already cleared and is not
        // met again in its new place. Going down, a widget moved from row 1 to row 2 would be
        // moved again at row 2.
        for (int i = gridLayout->rowCount() - 1; i >= insertionRow; --i) {
            QWidget *w = widgetAt(i, j);
            if (!w)
                continue;
            gridLayout->removeWidget(w);
            gridLayout->addWidget(w, i + 1, j, 1, 1);
        }
    }
}

// The counterpart of shiftRowsDown() for columns, again leaving moved widgets with a span of one
// cell.
void GridBoxLayout::shiftColumnsRight()
{
    const int rows = gridLayout->rowCount();
    for (int i = 0; i < rows; ++i) {
        // Goes from right to left for the same reason: with insertionColumn 1 and three columns,
        // column 2 moves to 3 before column 1 moves to 2.
        for (int j = gridLayout->columnCount() - 1; j >= insertionColumn; --j) {
            QWidget *w = widgetAt(i, j);
            if (!w)
                continue;
            gridLayout->removeWidget(w);
            gridLayout->addWidget(w, i, j + 1, 1, 1);
        }
    }
}

// Enters a widget in the tree and adopts it. It has to be in the grid already, as its tree index
// comes from its cell.
void GridBoxLayout::registerWidget(QWidget *w)
{
    int row = 0;
    int column = 0;
    int rs = 1;
    int cs = 1;
    const int idx = gridLayout->indexOf(w);
    if (idx >= 0)
        gridLayout->getItemPosition(idx, &row, &column, &rs, &cs);
    // The tree index is the number of items before the widget, read row by row. Beside items at
    // (0, 0), (0, 2) and (1, 0), a new widget at (0, 1) has one before it and gets index 1.
    int n = 0;
    for (const ItemPos &p : items(gridLayout))
        if (p.w != w && (p.row < row || (p.row == row && p.column < column)))
            ++n;
    insertTreeItem(w, n);
    adoptWidget(w);
}

// Finds the widget that covers the cell, not just one that starts there: a widget at (0, 0) two
// columns wide is also returned for (0, 1). A free cell and a cell outside the grid both give
// null.
QWidget *GridBoxLayout::widgetAt(int row, int column) const
{
    for (const ItemPos &p : items(gridLayout))
        if (p.w && row >= p.row && row < p.row + p.rowSpan && column >= p.column && column < p.column + p.columnSpan)
            return p.w;
    return nullptr;
}

// With the three modes off, insertWidgets() takes its new-row path, and as insertionRow lies past
// the last row, no widget has to move.
QVector<QWidget *> GridBoxLayout::appendWidgets(QVector<QWidget *> widgets)
{
    insertColumn = false;
    placeInCell = false;
    insertRowAndColumn = false;
    insertionColumn = 0;
    insertionRow = rowCount();
    return insertWidgets(widgets);
}

// The widget leaves the grid before compactLayout() runs; otherwise its row and column would still
// count as used. It is not deleted but handed to the caller.
QWidget *GridBoxLayout::takeWidget(QWidget *w)
{
    BoxLayout::takeWidget(w);
    gridLayout->removeWidget(w);
    compactLayout();
    update();
    return w;
}

// The path is column, row, column span, row span, the reverse of the order in QGridLayout's calls.
// A widget in row 2, column 0, one row high and three columns wide gives {0, 2, 3, 1}. The other
// position methods use the same order. A widget not in the grid gives an empty path.
QVector<int> GridBoxLayout::getWidgetPosition(QWidget *w)
{
    const int idx = gridLayout->indexOf(w);
    if (idx < 0)
        return {};
    int r, c, rs, cs;
    gridLayout->getItemPosition(idx, &r, &c, &rs, &cs);
    return {c, r, cs, rs};
}

void GridBoxLayout::insertWidgetAtPosition(const QVector<int> &path, QWidget *w)
{
    // Without a full path the widget is not inserted at all.
    if (path.size() != 4)
        return;
    insertionColumn = path.at(0);
    insertionRow = path.at(1);
    insertionColumnSpan = path.at(2);
    insertionRowSpan = path.at(3);
    // Only the top left cell is tested, not the rest of the span. If it is taken,
    // insertRowAndColumn and insertColumn decide, as last set, how room is made, and the widget
    // gets one cell instead of its saved spans.
    placeInCell = widgetAt(insertionRow, insertionColumn) == nullptr;
    insertWidget(w);
    update();
}

// Takes the state that restoreWidgetPosition() returns to, in the path order of
// getWidgetPosition(). The key is the widget's id, so the widgets need distinct ids to keep their
// own entries.
QMap<QString, QVector<int>> GridBoxLayout::getWidgetsPositions()
{
    QMap<QString, QVector<int>> out;
    for (const ItemPos &p : items(gridLayout))
        if (auto *wb = dynamic_cast<WidgetBase *>(p.w))
            out.insert(wb->getId(), {p.column, p.row, p.columnSpan, p.rowSpan});
    return out;
}

// Puts w back and then returns the other widgets to their saved cells too, since taking w out may
// have closed rows or columns and putting it back may have shifted its neighbours.
void GridBoxLayout::restoreWidgetPosition(QMap<QString, QVector<int>> positions, QWidget *w)
{
    auto *wb = dynamic_cast<WidgetBase *>(w);
    insertWidgetAtPosition(wb ? positions.value(wb->getId()) : QVector<int>(), w);
    // Each turn of the loop removes an item and adds it again at the end of the layout's list, so
    // the loop runs over a copy.
    const QVector<ItemPos> snapshot = items(gridLayout);
    for (const ItemPos &p : snapshot) {
        auto *child = dynamic_cast<WidgetBase *>(p.w);
        if (!child)
            continue;
        const QVector<int> path = positions.value(child->getId());
        // A widget without a saved position stays in its present cell.
        if (path.size() != 4)
            continue;
        gridLayout->removeWidget(p.w);
        // The path has the column first while addItem() wants the row first, hence the crossed
        // indices.
        addItem(p.w, path.at(1), path.at(0), path.at(3), path.at(2));
    }
    compactLayout();
    update();
    LayoutOrganizer::notifySelectionChanged();
}

// Needs just the column and row of the path; any cell the widget covers will do.
void GridBoxLayout::deleteWidgetAtPosition(const QVector<int> &path)
{
    if (path.size() < 2)
        return;
    if (QWidget *w = widgetAt(path.at(1), path.at(0)))
        deleteWidget(w);
}

// The widget is taken out of the selection, the grid, the tree and the handle map while its
// pointer is still valid. Compacting comes last, when its cells are free.
void GridBoxLayout::deleteWidget(QWidget *w)
{
    LayoutOrganizer::unselectWidget(w);
    gridLayout->removeWidget(w);
    removeTreeItem(w);
    resizeHandles.remove(w);
    delete w;
    compactLayout();
    update();
}

QVector<QWidget *> GridBoxLayout::takeAllWidgets()
{
    QVector<QWidget *> out;
    // takeAt() closes the gap, so index 0 is the next item until none is left. It hands over the
    // layout item, which is deleted here; the widget itself lives on.
    while (gridLayout->count() > 0) {
        QLayoutItem *item = gridLayout->takeAt(0);
        if (item->widget())
            out << item->widget();
        delete item;
    }
    const auto taken = treeParentItem()->takeChildren();
    Q_UNUSED(taken)
    resizeHandles.clear();
    return out;
}

// QLayout's isEmpty() ignores a hidden widget unless its size policy keeps its space. A grid with
// nothing but hidden widgets therefore has no visible ones, while isEmpty() of this class, which
// counts items, still returns false.
bool GridBoxLayout::hasVisibleWidgets() const
{
    return !gridLayout->isEmpty();
}

int GridBoxLayout::columnCount() const
{
    return gridLayout->columnCount();
}

// QGridLayout reports one row and one column even when it holds nothing, and its counts do not go
// down when widgets leave.
int GridBoxLayout::rowCount() const
{
    return gridLayout->rowCount();
}

bool GridBoxLayout::isEmpty() const
{
    return gridLayout->count() == 0;
}

// True if no cell of the row shows a widget, so an empty row and a row outside the table count as
// hidden. Like the other methods that read cells, it answers for the state at the last
// prepareDropIndicator().
bool GridBoxLayout::isRowHidden(int row) const
{
    if (row < 0 || row >= cells.size() || cells.at(row).isEmpty())
        return true;
    for (const GridCell &c : cells.at(row))
        if (!c.empty && !c.hidden)
            return false;
    return true;
}

bool GridBoxLayout::isColumnHidden(int column) const
{
    // Checking the first row is enough, because prepareDropIndicator() makes all rows of the table
    // equally long.
    if (cells.isEmpty() || column < 0 || column >= cells.first().size())
        return true;
    for (const QVector<GridCell> &row : cells) {
        const GridCell &c = row.at(column);
        if (!c.empty && !c.hidden)
            return false;
    }
    return true;
}

// The largest top among the widgets that start in this row, but not less than fallback: tops 12
// and 15 with fallback 10 give 15. A row outside the table gives fallback.
int GridBoxLayout::rowTop(int row, int fallback) const
{
    if (row < 0 || row >= cells.size())
        return fallback;
    int v = fallback;
    for (const GridCell &c : cells.at(row))
        if (c.topEdge)
            v = qMax(v, c.top);
    return v;
}

// Counts the widgets that end in this row; one that covers rows 0 and 1 has its bottom in row 1
// alone.
int GridBoxLayout::rowBottom(int row, int fallback) const
{
    if (row < 0 || row >= cells.size())
        return fallback;
    int v = fallback;
    for (const GridCell &c : cells.at(row))
        if (c.bottomEdge)
            v = qMax(v, c.bottom);
    return v;
}

// A column outside the table matches no cell and gives fallback.
int GridBoxLayout::columnLeft(int column, int fallback) const
{
    int v = fallback;
    for (const QVector<GridCell> &row : cells)
        if (column >= 0 && column < row.size() && row.at(column).leftEdge)
            v = qMax(v, row.at(column).left);
    return v;
}

int GridBoxLayout::columnRight(int column, int fallback) const
{
    int v = fallback;
    for (const QVector<GridCell> &row : cells)
        if (column >= 0 && column < row.size() && row.at(column).rightEdge)
            v = qMax(v, row.at(column).right);
    return v;
}

// Builds the cell table anew from the grid, so it has to run before the methods that read cells. A
// widget is entered in each cell it covers, with its edges marked: one that covers rows 1 to 3 has
// topEdge in row 1, innerRow in row 2 and bottomEdge in row 3. A widget one row high has both
// edges in its cell.
void GridBoxLayout::prepareDropIndicator()
{
    cells = QVector<QVector<GridCell>>(rowCount(), QVector<GridCell>(columnCount()));
    for (const ItemPos &p : items(gridLayout)) {
        if (!p.w)
            continue;
        const QRect g = p.w->geometry();
        for (int i = p.row; i < p.row + p.rowSpan && i < cells.size(); ++i) {
            for (int j = p.column; j < p.column + p.columnSpan && j < cells.at(i).size(); ++j) {
                GridCell &c = cells[i][j];
                c.hidden = p.w->isHidden();
                c.empty = false;
                c.topEdge = i == p.row;
                c.bottomEdge = i == p.row + p.rowSpan - 1;
                c.innerRow = p.row < i && i < p.row + p.rowSpan - 1;
                c.leftEdge = j == p.column;
                c.rightEdge = j == p.column + p.columnSpan - 1;
                c.innerColumn = p.column < j && j < p.column + p.columnSpan - 1;
                // A coordinate is stored just in the cells at that edge, so it is to be read
                // together with its edge flag.
                if (c.leftEdge)
                    c.left = g.left();
                if (c.rightEdge)
                    c.right = g.right();
                if (c.topEdge)
                    c.top = g.top();
                if (c.bottomEdge)
                    c.bottom = g.bottom();
            }
        }
    }
}

// Searches the zones for the point and sets the insertion members. In a row and a column zone at
// once it asks for a new row and column, in one of them for a new row or a new column. Between the
// zones it picks the cell if that is empty or hidden, or else a new row at the last row of the
// widget there.
void GridBoxLayout::locateDrop(QPoint p)
{
    insertionRow = 0;
    insertionColumn = 0;
    insertColumn = true;
    placeInCell = false;
    insertRowAndColumn = false;
    if (columnSeparatorX.isEmpty() || rowZones.isEmpty()) {
        dropMark = innerRect;
        return;
    }
    // A cell outside the table reads as a default GridCell, so the tests below need no range
    // checks of their own.
    auto cell = [this](int r, int c) {
        if (r < 0 || r >= cells.size() || c < 0 || c >= cells.at(r).size())
            return GridCell();
        return cells.at(r).at(c);
    };
    bool onRow = false;
    // With zones at y 0 to 10, 50 to 60 and 100 to 110, y = 30 stops at row 0 between zones, and y
    // = 55 lies in zone 1. Whatever gets past the zones before the last, such as y = 105, counts
    // as on the last one.
    for (int k = 0;; ++k) {
        insertionRow = k;
        if (k >= rowZones.size() - 1) {
            onRow = true;
            break;
        }
        const QRect &a = rowZones.at(k);
        const QRect &b = rowZones.at(k + 1);
        const bool withinA = (p.y() >= a.top() || k == 0) && p.y() <= a.bottom();
        if (withinA) {
            if (k == 0) {
                onRow = true;
                break;
            }
            // If the widget in the first column runs across this border, the zone is not taken for
            // a new row and the search goes on with the next index.
            const GridCell above = cell(k - 1, 0);
            if (above.empty || above.bottomEdge) {
                onRow = true;
                break;
            }
            continue;
        }
        if (p.y() < b.top())
            break;
    }
    bool onColumn = false;
    // The columns are searched in the same way, except that spanning widgets are not considered.
    for (int k = 0;; ++k) {
        insertionColumn = k;
        if (k >= columnZones.size() - 1) {
            onColumn = true;
            break;
        }
        const QRect &z = columnZones.at(k);
        if ((p.x() >= z.left() || k == 0) && p.x() <= z.right()) {
            onColumn = true;
            break;
        }
        if (p.x() < columnZones.at(k + 1).left())
            break;
    }
    const int lastColumnSep = columnSeparators.size() - 1;
    const int lastRowSep = rowSeparators.size() - 1;
    // Marks a stretch of the row separator as wide as the column, including the separators on both
    // sides.
    auto rowOnly = [&]() {
        insertColumn = false;
        placeInCell = false;
        insertRowAndColumn = false;
        dropMark = QRect(
                QPoint(sepAt(columnSeparators, insertionColumn).left(), sepAt(rowSeparators, insertionRow).top()),
                QPoint(sepAt(columnSeparators, insertionColumn + 1).right(),
                       sepAt(rowSeparators, insertionRow).bottom()));
    };
    if (onRow && onColumn) {
        insertRowAndColumn = true;
        placeInCell = false;
        // The column borders are tested before the row borders, so a corner takes the column's
        // kind: row 0 with column 0 gives 0 and not 3.
        int kind = 4;
        if (insertionColumn == 0)
            kind = 0;
        else if (insertionColumn >= lastColumnSep)
            kind = 2;
        else if (insertionRow == 0)
            kind = 3;
        else if (insertionRow >= lastRowSep)
            kind = 5;
        const int x = columnSeparatorX.at(qMin(insertionColumn, columnSeparatorX.size() - 1));
        const int y = rowSeparatorY.at(qMin(insertionRow, rowSeparatorY.size() - 1));
        addDropArrow(QPoint(x, y), kind);
        return;
    }
    if (onRow) {
        rowOnly();
        return;
    }
    if (onColumn) {
        insertColumn = true;
        placeInCell = false;
        insertRowAndColumn = false;
        dropMark = QRect(
                QPoint(sepAt(columnSeparators, insertionColumn).left(), sepAt(rowSeparators, insertionRow).top()),
                QPoint(sepAt(columnSeparators, insertionColumn).right(),
                       sepAt(rowSeparators, insertionRow + 1).bottom()));
        return;
    }
    // Rows and columns that show nothing, up to the index found, are added to it before the table
    // is read: with row 0 hidden and insertionRow 0, the cell is looked up in row 1.
    int hiddenRows = 0;
    for (int i = 0; i <= insertionRow; ++i)
        if (isRowHidden(i))
            ++hiddenRows;
    int hiddenColumns = 0;
    for (int j = 0; j <= insertionColumn; ++j)
        if (isColumnHidden(j))
            ++hiddenColumns;
    const GridCell c = cell(insertionRow + hiddenRows, insertionColumn + hiddenColumns);
    // The widget can go straight into this cell, so nothing will be shifted, and the mark fills
    // the space between the separators.
    if (c.empty || c.hidden) {
        placeInCell = true;
        insertColumn = false;
        insertRowAndColumn = false;
        dropMark = QRect(
                QPoint(sepAt(columnSeparators, insertionColumn).right(), sepAt(rowSeparators, insertionRow).bottom()),
                QPoint(sepAt(columnSeparators, insertionColumn + 1).left(),
                       sepAt(rowSeparators, insertionRow + 1).top()));
        return;
    }
    // Goes down to the row where the widget ends: on one that covers rows 1 to 3, row 1 becomes
    // row 3. The row limit ends the loop when no bottom edge is found.
    while (!cell(insertionRow, insertionColumn).bottomEdge && insertionRow < rowCount() - 1)
        ++insertionRow;
    rowOnly();
}

// Adds a mark for each piece of separator that a spanning widget runs across. For a widget over
// rows 0 and 1 of column 0, cell (0, 0) marks the piece of row separator 1 below it, and cell (1,
// 0), where the widget ends, marks none below.
void GridBoxLayout::finishDropIndicator()
{
    for (int i = 0; i < cells.size(); ++i) {
        for (int j = 0; j < cells.at(i).size(); ++j) {
            const GridCell &c = cells.at(i).at(j);
            if ((c.topEdge && !c.bottomEdge) || c.innerRow) {
                if (j + 1 < columnSeparators.size() && i + 1 < rowSeparators.size())
                    cellMarks << QRect(QPoint(columnSeparators.at(j).left(), rowSeparators.at(i + 1).top()),
                                       QPoint(columnSeparators.at(j + 1).right(), rowSeparators.at(i + 1).bottom()));
            }
            // The same for a widget that goes on into the next column, with the column separator
            // to the right of the cell.
            if ((c.leftEdge && !c.rightEdge) || c.innerColumn) {
                if (j + 1 < columnSeparators.size() && i + 1 < rowSeparators.size())
                    cellMarks << QRect(QPoint(columnSeparators.at(j + 1).left(), rowSeparators.at(i).top()),
                                       QPoint(columnSeparators.at(j + 1).right(), rowSeparators.at(i + 1).bottom()));
            }
        }
    }
}

// Removes rows and columns that no item covers. As QGridLayout cannot shrink, the widgets move
// into a new grid with closed-up indices. Nothing is touched when all rows and columns are in use.
void GridBoxLayout::compactLayout()
{
    const QVector<ItemPos> all = items(gridLayout);
    const int rows = gridLayout->rowCount();
    const int columns = gridLayout->columnCount();
    QVector<bool> rowUsed(rows, false);
    QVector<bool> columnUsed(columns, false);
    for (const ItemPos &p : all) {
        // Every row under a span counts as used, so no row inside a span is removed and the spans
        // can be carried over unchanged.
        for (int i = p.row; i < p.row + p.rowSpan && i < rows; ++i)
            rowUsed[i] = true;
        for (int j = p.column; j < p.column + p.columnSpan && j < columns; ++j)
            columnUsed[j] = true;
    }
    if (!rowUsed.contains(false) && !columnUsed.contains(false))
        return;
    // The shift is the number of unused rows before a row. If only row 1 of three is unused, the
    // shifts are 0, 0 and 1, and row 2 becomes row 1.
    QVector<int> rowShift(rows, 0);
    QVector<int> columnShift(columns, 0);
    for (int i = 1; i < rows; ++i)
        rowShift[i] = rowShift[i - 1] + (rowUsed[i - 1] ? 0 : 1);
    for (int j = 1; j < columns; ++j)
        columnShift[j] = columnShift[j - 1] + (columnUsed[j - 1] ? 0 : 1);
    const int hs = gridLayout->horizontalSpacing();
    const int vs = gridLayout->verticalSpacing();
    // The rows and columns that stay keep their stretch factors, at their new places.
    QVector<int> rowStretch(rows, 0);
    QVector<int> columnStretch(columns, 0);
    for (int i = 0; i < rows; ++i)
        rowStretch[i] = gridLayout->rowStretch(i);
    for (int j = 0; j < columns; ++j)
        columnStretch[j] = gridLayout->columnStretch(j);
    QVector<ItemPos> taken;
    while (gridLayout->count() > 0) {
        int r, c, rs, cs;
        // The position is read before takeAt(), after which index 0 is another item.
        gridLayout->getItemPosition(0, &r, &c, &rs, &cs);
        QLayoutItem *item = gridLayout->takeAt(0);
        ItemPos p{item->widget(), r, c, rs, cs};
        delete item;
        // An item without a widget is not carried over to the new grid.
        if (p.w) {
            p.w->setParent(this);
            taken << p;
        }
    }
    // The old grid has to go first: a widget has one layout, and a new one is not installed while
    // another is in place.
    delete gridLayout;
    gridLayout = new QGridLayout(this);
    // The rebuilt grid keeps the zero margins and the spacings of the old one.
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(hs);
    gridLayout->setVerticalSpacing(vs);
    for (const ItemPos &p : taken) {
        gridLayout->addWidget(p.w, p.row - rowShift.value(p.row), p.column - columnShift.value(p.column), p.rowSpan,
                              p.columnSpan);
        p.w->show();
    }
    for (int i = 0; i < rows; ++i)
        if (rowUsed[i] && rowStretch[i] != 0)
            gridLayout->setRowStretch(i - rowShift[i], rowStretch[i]);
    for (int j = 0; j < columns; ++j)
        if (columnUsed[j] && columnStretch[j] != 0)
            gridLayout->setColumnStretch(j - columnShift[j], columnStretch[j]);
}

int GridBoxLayout::horizontalSpacing() const
{
    return gridLayout->horizontalSpacing();
}

// With writeJson false the layout changes but the stored description keeps its value;
// setVerticalSpacing() and the stretch setters work the same way.
void GridBoxLayout::setHorizontalSpacing(int value, bool writeJson)
{
    gridLayout->setHorizontalSpacing(value);
    if (writeJson)
        setJsonValue(QStringLiteral("horizontal spacing"), value);
}

int GridBoxLayout::verticalSpacing() const
{
    return gridLayout->verticalSpacing();
}

void GridBoxLayout::setVerticalSpacing(int value, bool writeJson)
{
    gridLayout->setVerticalSpacing(value);
    if (writeJson)
        setJsonValue(QStringLiteral("vertical spacing"), value);
}

// Gives a text that setColumnStretchText() can read back: factors 1, 0 and 2 give "1, 0, 2", one
// number for each column.
QString GridBoxLayout::columnStretchText() const
{
    QStringList parts;
    for (int i = 0; i < gridLayout->columnCount(); ++i)
        parts << QString::number(gridLayout->columnStretch(i));
    return parts.join(QStringLiteral(", "));
}

// The whole text is parsed before any factor is set, so a bad text returns false and changes
// nothing. The JSON keeps the text as given: "1" on three columns sets 1, 1, 1 but is stored as
// "1".
bool GridBoxLayout::setColumnStretchText(const QString &text, bool writeJson)
{
    QVector<int> factors;
    const int n = gridLayout->columnCount();
    if (!parseCyclicInts(text, n, &factors))
        return false;
    for (int i = 0; i < n; ++i)
        gridLayout->setColumnStretch(i, factors.at(i));
    if (writeJson)
        setJsonValue(kColumnStretch, text);
    return true;
}

QString GridBoxLayout::rowStretchText() const
{
    QStringList parts;
    for (int i = 0; i < gridLayout->rowCount(); ++i)
        parts << QString::number(gridLayout->rowStretch(i));
    return parts.join(QStringLiteral(", "));
}

// Works like setColumnStretchText(). The text is spread over the present rows; rows added later
// get no factor from it.
bool GridBoxLayout::setRowStretchText(const QString &text, bool writeJson)
{
    QVector<int> factors;
    const int n = gridLayout->rowCount();
    if (!parseCyclicInts(text, n, &factors))
        return false;
    for (int i = 0; i < n; ++i)
        gridLayout->setRowStretch(i, factors.at(i));
    if (writeJson)
        setJsonValue(kRowStretch, text);
    return true;
}

// Cells past the last row or column are free, which lets a resize enlarge the grid; negative ones
// are not. The widget in except does not stand in its own way.
bool GridBoxLayout::cellFree(int row, int column, QWidget *except) const
{
    if (row < 0 || column < 0)
        return false;
    QWidget *w = widgetAt(row, column);
    return !w || w == except;
}

// ---- resize handles

void GridBoxLayout::paintEvent(QPaintEvent *event)
{
    // In edit mode the handle rectangles are worked out anew at each paint, and mouseMoveEvent()
    // tests the pointer against those of the last paint.
    if (editMode) {
        resizeHandles.clear();
        if (LayoutOrganizer::hasSelection(this)) {
            QPainter painter(this);
            painter.setPen(Qt::blue);
            painter.setBrush(QBrush(Qt::green, Qt::SolidPattern));
            for (QWidget *w : LayoutOrganizer::selectedWidgets(this)) {
                const QVector<QRect> rects = FreeBoxLayout::handleRects(w->geometry());
                for (const QRect &r : rects)
                    painter.drawRect(r);
                resizeHandles.insert(w, rects);
            }
            // With tracking on, moves arrive without a pressed button, which the change of cursor
            // over a handle depends on.
            setMouseTracking(true);
        } else {
            setMouseTracking(false);
        }
    }
    PolyBoxLayout::paintEvent(event);
}

void GridBoxLayout::mouseMoveEvent(QMouseEvent *event)
{
    if (!LayoutOrganizer::hasSelection(this)) {
        PolyBoxLayout::mouseMoveEvent(event);
        event->ignore();
        return;
    }
    // During a drag the rectangle is worked out from the values saved at the press, not from the
    // previous move, so errors do not add up.
    if (resizing && resizeTarget) {
        const QPoint pp = event->pos();
        const QSize min = resizeTarget->minimumSize();
        const int x0 = startTopLeft.x();
        const int y0 = startTopLeft.y();
        const int w0 = startSize.width();
        const int h0 = startSize.height();
        int left = x0;
        int width = w0;
        int top = y0;
        int height = h0;
        const int h = resizeHandle;
        // The handles run clockwise from the top left corner: 0, 6 and 7 move the left edge, 2, 3
        // and 4 the right, 0, 1 and 2 the top, and 4, 5 and 6 the bottom.
        if (h == 0 || h == 6 || h == 7) {
            // The right edge stays fixed and the left one stops at the minimum width: from left
            // 100 and width 80 with minimum 30, left goes no further than 150.
            left = qMin(pp.x() + grabOffset.x(), x0 + w0 - min.width());
            width = x0 + w0 - left;
        } else if (h == 2 || h == 3 || h == 4) {
            width = qMax(w0 + pp.x() - pressPosition.x(), min.width());
        }
        if (h == 0 || h == 1 || h == 2) {
            top = qMin(pp.y() + grabOffset.y(), y0 + h0 - min.height());
            height = y0 + h0 - top;
        } else if (h == 4 || h == 5 || h == 6) {
            height = qMax(h0 + pp.y() - pressPosition.y(), min.height());
        }
        // This changes just the geometry shown; the cells follow in mouseReleaseEvent().
        setChildGeometry(resizeTarget, QRect(left, top, width, height));
        update();
        return;
    }
    unsetCursor();
    resizeTarget = nullptr;
    for (QWidget *w : LayoutOrganizer::selectedWidgets(this)) {
        const QVector<QRect> rects = resizeHandles.value(w);
        // A widget selected since the last paint has no handles yet and is passed over.
        if (rects.size() != 8)
            continue;
        for (int h : kHandleTestOrder) {
            if (rects.at(h).contains(event->pos())) {
                resizeHandle = h;
                setCursor(resizeHandleCursor(h));
                break;
            }
        }
        // After unsetCursor() above, the cursor shape serves as the flag for "over a handle", and
        // mousePressEvent() tests it again.
        const bool armed = cursor().shape() != Qt::ArrowCursor;
        // Over a handle a child that is itself a layout lets mouse events through, so that the
        // press reaches this grid; away from the handles it takes them again.
        if (LayoutOrganizer::fromWidget(w))
            w->setAttribute(Qt::WA_TransparentForMouseEvents, armed);
        if (armed) {
            resizeTarget = w;
            break;
        }
    }
    PolyBoxLayout::mouseMoveEvent(event);
}

// Starts a resize if the last move left a handle under the pointer. The values saved here are the
// base for the whole drag, and the operation enters the history before the geometry changes.
void GridBoxLayout::mousePressEvent(QMouseEvent *event)
{
    if (cursor().shape() == Qt::ArrowCursor || !resizeTarget) {
        PolyBoxLayout::mousePressEvent(event);
        return;
    }
    resizing = true;
    pressPosition = event->pos();
    startSize = resizeTarget->geometry().size();
    startTopLeft = resizeTarget->geometry().topLeft();
    // Keeps the edge at its distance from the pointer: pressed at x = 103 on a widget with left
    // 100 the offset is -3, so a move to 90 puts the left edge at 87.
    grabOffset = startTopLeft - pressPosition;
    GuiOperationsHistory::instance().addOperation(
            QSharedPointer<GuiOperation>(new ResizeGuiOperation(this, resizeTarget)));
    event->accept();
}

// Turns the dragged geometry into cells. An edge has to move by more than the spacing to count,
// and one drag changes the widget by at most one column and one row.
void GridBoxLayout::mouseReleaseEvent(QMouseEvent *event)
{
    if (!resizing || !resizeTarget) {
        resizing = false;
        PolyBoxLayout::mouseReleaseEvent(event);
        unsetCursor();
        return;
    }
    resizing = false;
    QWidget *t = resizeTarget;
    const int idx = gridLayout->indexOf(t);
    if (idx < 0) {
        unsetCursor();
        return;
    }
    int row, column, rowSpan, columnSpan;
    gridLayout->getItemPosition(idx, &row, &column, &rowSpan, &columnSpan);
    const QRect r = t->geometry();
    const int hs = horizontalSpacing();
    const int vs = verticalSpacing();
    const int x0 = startTopLeft.x();
    const int y0 = startTopLeft.y();
    const int w0 = startSize.width();
    const int h0 = startSize.height();
    bool blocked = false;
    // A column can be taken only if it is free in every row the widget covers.
    auto columnFree = [&](int c) {
        for (int i = row; i < row + rowSpan; ++i)
            if (!cellFree(i, c, t))
                return false;
        return true;
    };
    // With x0 = 100 and a spacing of 6, a left edge at 93 reaches for the next column and one at
    // 94 does not.
    if (r.left() < x0 - hs) {
        if (column > 0) {
            if (columnFree(column - 1)) {
                --column;
                ++columnSpan;
            } else {
                // A refused column also stops the widget from growing in rows below; shrinking in
                // rows remains possible.
                blocked = true;
            }
        }
    } else if (r.right() > x0 + w0 + hs) {
        if (columnFree(column + columnSpan))
            ++columnSpan;
        else
            blocked = true;
    } else if (r.left() > x0 + hs && columnSpan > 1) {
        // Moving the left edge inwards gives up the first column, so the start moves and the span
        // shrinks by one; a widget one column wide stays as it is.
        ++column;
        --columnSpan;
    } else if (r.right() < x0 + w0 - hs && columnSpan > 1) {
        --columnSpan;
    }
    // Uses the column and span as already changed above, so when the widget grows both ways the
    // new corner cell is tested too.
    auto rowFree = [&](int rr) {
        for (int j = column; j < column + columnSpan; ++j)
            if (!cellFree(rr, j, t))
                return false;
        return true;
    };
    if (r.top() < y0 - vs) {
        if (row > 0 && rowFree(row - 1) && !blocked) {
            --row;
            ++rowSpan;
        }
    } else if (r.bottom() > y0 + h0 + vs) {
        if (rowFree(row + rowSpan) && !blocked)
            ++rowSpan;
    } else if (r.top() > y0 + vs && rowSpan > 1) {
        ++row;
        --rowSpan;
    } else if (r.bottom() < y0 + h0 - vs && rowSpan > 1) {
        --rowSpan;
    }
    // The widget is added again even if its cells are the same, which makes the layout place it
    // and replaces the geometry left by the drag.
    gridLayout->removeWidget(t);
    gridLayout->addWidget(t, row, column, rowSpan, columnSpan);
    update();
    unsetCursor();
    event->accept();
}
