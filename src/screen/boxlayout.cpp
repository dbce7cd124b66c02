/*
 * Turns mouse and drag events on a layout in edit mode into changes of the selection and of the
 * widget tree. A press starts either a rubber band or a blocking drag; the drag's payload says
 * only whether a new widget is coming, so a drop of existing widgets finds them through the
 * selection shared by the layouts. The drop inserts widgets through the concrete layout and
 * records one undoable operation. While a drag is over the layout, each move rebuilds the
 * indicator geometry, which the paint handler then draws. Outside edit mode the handlers ignore
 * presses, releases and drags.
 */
#include "screen/boxlayout.h"

#include "screen/copybudget.h"
#include "screen/formboxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/widgetfactory.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <algorithm>

// These three are static because a drag can begin in one layout and end in another, and the
// receiving layout needs the state of the press.
QPoint BoxLayout::pressPoint;
bool BoxLayout::copyDragKeyHeld = false;
bool BoxLayout::copyDrag = false;

bool layoutIndexInRange(qint64 v)
{
    // The 64-bit parameter lets a huge number from a file be compared before it is narrowed to
    // int; 0 and 999 pass, -1 and 1000 do not.
    return v >= 0 && v <= kMaxLayoutIndex;
}

namespace {

struct Payload
{
    bool newWidget = false;
    QString typeStr;
    QPoint hotSpot;
};

// A null mime object, or one without the layout format, leaves newWidget false, so the drop is
// then handled as one of existing widgets.
Payload readPayload(const QMimeData *mime)
{
    Payload p;
    if (!mime)
        return p;
    QByteArray data = mime->data(LayoutOrganizer::mimeType());
    // The read order must match the writer's: the flag first, then type name and hot spot for a
    // new widget only. A drag begun in mousePressEvent writes just the flag.
    QDataStream in(&data, QIODevice::ReadOnly);
    in >> p.newWidget;
    if (p.newWidget)
        in >> p.typeStr >> p.hotSpot;
    return p;
}

} // namespace

BoxLayout::BoxLayout(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setContentsMargins(5, 5, 5, 5);
}

BoxLayout::~BoxLayout()
{
    // The selection is shared and outlives this layout, so the layout has to leave it before it is
    // destroyed.
    LayoutOrganizer::unselectLayout(this);
}

void BoxLayout::initJson()
{
    LayoutOrganizer::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("BoxLayout"));
}

bool BoxLayout::setId(const QString &id, bool toJson)
{
    // The delegate is told even when the id was refused; the result still reports whether the base
    // class took it.
    const bool ok = WidgetBase::setId(id, toJson);
    if (containerDelegate)
        containerDelegate->updateLayoutName();
    return ok;
}

void BoxLayout::takeIdWithPrefix(const QString &prefix)
{
    for (int n = 1; n > 0; ++n)
        if (setId(prefix + QString::number(n), true))
            return;
}

void BoxLayout::setCopyDragKeyHeld(bool held)
{
    copyDragKeyHeld = held;
}

QTreeWidgetItem *BoxLayout::treeParentItem()
{
    // Inside a container the children's tree items hang under the container's item, not under the
    // layout's own. Code that walks or sorts the children has to start from this item.
    if (WidgetBase *holder = containers::holderOf(parentWidget()))
        return holder;
    return this;
}

QList<QWidget *> BoxLayout::treeChildren()
{
    QList<QWidget *> out;
    QTreeWidgetItem *item = treeParentItem();
    for (int i = 0; i < item->childCount(); ++i)
        if (auto *wb = dynamic_cast<WidgetBase *>(item->child(i)))
            if (QWidget *w = wb->qwidget())
                out << w;
    return out;
}

void BoxLayout::insertTreeItem(QWidget *w, int index)
{
    auto *item = dynamic_cast<QTreeWidgetItem *>(w);
    if (!item)
        return;
    QTreeWidgetItem *parentItem = treeParentItem();
    // The item leaves its old parent first, because Qt does not insert an item that still has one.
    // This also changes the count tested below: with three siblings, moving the first to index 3
    // leaves two, so it is appended.
    if (item->parent())
        item->parent()->removeChild(item);
    if (index < 0 || index > parentItem->childCount())
        parentItem->addChild(item);
    else
        parentItem->insertChild(index, item);
}

void BoxLayout::removeTreeItem(QWidget *w)
{
    auto *item = dynamic_cast<QTreeWidgetItem *>(w);
    if (item && item->parent())
        item->parent()->removeChild(item);
}

void BoxLayout::adoptWidget(QWidget *w)
{
    // Changing the parent hides a widget, so it has to be shown again afterwards.
    w->setParent(this);
    w->show();
}

void BoxLayout::setChildGeometry(QWidget *w, const QRect &r)
{
    if (auto *wb = dynamic_cast<WidgetBase *>(w))
        wb->setGeometry(r, true);
    else
        w->setGeometry(r);
}

void BoxLayout::setContainerDelegate(const QSharedPointer<LayoutContainerDelegate> &holderDelegate)
{
    containerDelegate = holderDelegate;
}

void BoxLayout::addWidgets(const QVector<QWidget *> &placed)
{
    appendWidgets(placed);
}

void BoxLayout::fromJsonBase(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // The old children are taken out of the layout before they are deleted, so a reload starts
    // empty and the layout keeps no pointer to a deleted widget.
    const QVector<QWidget *> old = takeAllWidgets();
    for (QWidget *w : old)
        delete w;
}

QJsonObject BoxLayout::toJsonBase()
{
    return WidgetBase::toJson();
}

void BoxLayout::setPropertyRecursive(const char *name, const QVariant &value)
{
    for (QWidget *w : treeChildren()) {
        // A nested layout passes the value on to its own children, and a container does the same
        // for its contents. Only a widget that is neither gets the property directly.
        if (auto *l = LayoutOrganizer::fromWidget(w))
            l->setPropertyRecursive(name, value);
        else if (containers::setPropertyRecursive(w, name, value))
            continue;
        else if (auto *wb = dynamic_cast<WidgetBase *>(w))
            wb->setQtProperty(name, value);
    }
}

void BoxLayout::setEditMode(bool on)
{
    editMode = on;
    for (QWidget *w : treeChildren()) {
        // Plain widgets let the mouse through in edit mode, so that a press on one reaches this
        // layout, which does the hit test itself. Nested layouts and containers are switched
        // recursively and handle their own events.
        if (auto *l = LayoutOrganizer::fromWidget(w))
            l->setEditMode(on);
        else if (!containers::setEditMode(w, on))
            w->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    }
    // mouseMoveEvent looks only at this flag and not at the edit mode, so a band left active would
    // go on following the mouse.
    if (!on)
        rubberBandActive = false;
    LayoutOrganizer::clearSelection();
    update();
}

QVector<QWidget *> BoxLayout::insertWidgets(QVector<QWidget *> widgets)
{
    // The column from an earlier drop is forgotten before the widgets go in one after another. A
    // concrete layout may return fewer widgets than it was given, and dropEvent relies on that to
    // notice a new frame.
    insertionColumn = -1;
    for (QWidget *w : widgets)
        insertWidget(w);
    return widgets;
}

QVector<QWidget *> BoxLayout::appendWidgets(QVector<QWidget *> widgets)
{
    return insertWidgets(widgets);
}

QWidget *BoxLayout::takeWidget(QWidget *w)
{
    // Afterwards the widget has no parent and is hidden, so the caller owns it and must place it
    // in a layout and show it again.
    LayoutOrganizer::unselectWidget(w);
    removeTreeItem(w);
    w->setParent(nullptr);
    update();
    return w;
}

void BoxLayout::hideSelectedWidgets()
{
    for (QWidget *w : LayoutOrganizer::selectedWidgets(this))
        w->hide();
}

void BoxLayout::repaintMainLayout()
{
    if (QWidget *main = LayoutOrganizer::mainLayout())
        main->update();
}

// ---- drop indicator

void BoxLayout::updateDropIndicator(QPoint pos)
{
    // The order matters: the builders append to lists that must be empty, the zones are derived
    // from the finished separators, and locateDrop comes last so that it can use all of them.
    clearDropIndicator();
    prepareDropIndicator();
    buildBorderZones();
    buildRowSeparators();
    buildColumnSeparators();
    buildSeparatorZones();
    finishDropIndicator();
    locateDrop(pos);
}

void BoxLayout::clearDropIndicator()
{
    dropMark = QRect(QPoint(0, 0), QPoint(0, 0));
    dropArrow = QPainterPath();
    innerRect = QRect(QPoint(0, 0), QPoint(0, 0));
    borderZones.clear();
    rowSeparators.clear();
    columnSeparators.clear();
    rowZones.clear();
    columnZones.clear();
    rowSeparatorY.clear();
    columnSeparatorX.clear();
    cellMarks.clear();
}

void BoxLayout::buildBorderZones()
{
    // The corner form of QRect includes both corners, hence the minus one. With a width of 100 and
    // a border of 5, the left zone covers x 0 to 5, the right zone 94 to 99, and the inner
    // rectangle 5 to 94.
    const int w = width() - 1;
    const int h = height() - 1;
    const int b = borderWidth;
    borderZones << QRect(QPoint(0, 0), QPoint(w, b)) << QRect(QPoint(0, h - b), QPoint(w, h))
                << QRect(QPoint(0, 0), QPoint(b, h)) << QRect(QPoint(w - b, 0), QPoint(w, h));
    innerRect = QRect(QPoint(b, b), QPoint(w - b, h - b));
}

void BoxLayout::buildRowSeparators()
{
    if (isEmpty())
        return;
    // One separator goes to the top of the first visible row, then one halfway between each
    // visible row's bottom and the top of the next visible one. Hidden rows are stepped over, so
    // the gap around them gets a single line.
    int i = 0;
    bool first = true;
    int top = 0;
    int next = 0;
    const int w = width();
    while (i < rowCount()) {
        if (isRowHidden(i)) {
            ++i;
            continue;
        }
        if (first) {
            top = rowTop(i, top);
            addRowSeparator(QLine(0, top, w - 1, top));
        }
        const int bottom = rowBottom(i, next);
        ++i;
        while (i < rowCount() && isRowHidden(i))
            ++i;
        // After the last visible row, i equals rowCount(), so a layout's rowTop has to accept an
        // index one past the end. The second argument hands it the bottom edge just found.
        next = rowTop(i, bottom);
        // No line is added where the next top lies above this bottom. A bottom of 40 and a next
        // top of 50 give a line at y 45.
        if (next >= bottom) {
            const int m = (bottom + next) / 2;
            addRowSeparator(QLine(0, m, w - 1, m));
        }
        first = false;
    }
}

void BoxLayout::buildColumnSeparators()
{
    if (isEmpty())
        return;
    // Works as for rows, with x in place of y: columnLeft is also asked for the index
    // columnCount(), and edges at 100 and 106 put the line at x 103.
    int i = 0;
    bool first = true;
    int left = 0;
    int next = 0;
    const int h = height();
    while (i < columnCount()) {
        if (isColumnHidden(i)) {
            ++i;
            continue;
        }
        if (first) {
            left = columnLeft(i, left);
            addColumnSeparator(QLine(left, 0, left, h - 1));
        }
        const int right = columnRight(i, next);
        ++i;
        while (i < columnCount() && isColumnHidden(i))
            ++i;
        next = columnLeft(i, right);
        if (next >= right) {
            const int m = (right + next) / 2;
            addColumnSeparator(QLine(m, 0, m, h - 1));
        }
        first = false;
    }
}

void BoxLayout::buildSeparatorZones()
{
    const int nc = columnSeparators.size();
    // The gap between separator i and the next one; it is 0 beyond either end, so the outermost
    // separators grow only inwards.
    auto gc = [this, nc](int i) {
        if (i < 0 || i >= nc - 1)
            return 0;
        return columnSeparators.at(i + 1).left() - columnSeparators.at(i).right();
    };
    // Each zone reaches a tenth of the gap towards its neighbours. Separators covering x -2 to 2
    // and 98 to 102 have a gap of 96, so their zones become -2 to 11 and 88 to 102.
    for (int i = 0; i < nc; ++i) {
        QRect z = columnSeparators.at(i);
        z.setLeft(static_cast<int>(z.left() - 0.1 * gc(i - 1)));
        z.setRight(static_cast<int>(z.right() + 0.1 * gc(i)));
        columnZones << z;
    }
    const int nr = rowSeparators.size();
    auto gr = [this, nr](int i) {
        if (i < 0 || i >= nr - 1)
            return 0;
        return rowSeparators.at(i + 1).top() - rowSeparators.at(i).bottom();
    };
    for (int i = 0; i < nr; ++i) {
        QRect z = rowSeparators.at(i);
        z.setTop(static_cast<int>(z.top() - 0.1 * gr(i - 1)));
        z.setBottom(static_cast<int>(z.bottom() + 0.1 * gr(i)));
        rowZones << z;
    }
}

void BoxLayout::addColumnSeparator(QLine line)
{
    // Half of 5 is 2, which gives a band of five pixels around the line. The rectangle and the
    // line's position are appended together, so one index names the same separator in both lists.
    const int half = separatorWidth / 2;
    columnSeparators << QRect(QPoint(line.x1() - half, line.y1()), QPoint(line.x2() + half, line.y2()));
    columnSeparatorX << line.x1();
}

void BoxLayout::addRowSeparator(QLine line)
{
    const int half = separatorWidth / 2;
    rowSeparators << QRect(QPoint(line.x1(), line.y1() - half), QPoint(line.x2(), line.y2() + half));
    rowSeparatorY << line.y1();
}

void BoxLayout::addDropArrow(QPoint tip, int kind)
{
    // With an arrow size of 100 the body is 70 pixels long and reaches 35 to each side of its
    // axis.
    const int s = static_cast<int>(arrowSize * 0.707);
    const int h = s / 2;
    const double x = tip.x();
    const double y = tip.y();
    QPainterPath &p = dropArrow;
    p.moveTo(x, y);
    // The tip sits on the given point and the body extends away from it: kind 0 points left, 2
    // right, 3 up and 5 down. Kinds 1 and 4 draw a diamond centred on the point, and other kinds
    // add no area to fill.
    switch (kind) {
    case 0:
        p.lineTo(x + s, y + h);
        p.lineTo(x + s, y - h);
        p.lineTo(x, y);
        break;
    case 2:
        p.lineTo(x - s, y + h);
        p.lineTo(x - s, y - h);
        p.lineTo(x, y);
        break;
    case 3:
        p.lineTo(x + h, y + s);
        p.lineTo(x - h, y + s);
        p.lineTo(x, y);
        break;
    case 5:
        p.lineTo(x + h, y - s);
        p.lineTo(x - h, y - s);
        p.lineTo(x, y);
        break;
    case 1:
    case 4:
        p.moveTo(x - h, y);
        p.lineTo(x, y + h);
        p.lineTo(x + h, y);
        p.lineTo(x, y - h);
        p.lineTo(x - h, y);
        break;
    default:
        break;
    }
    p.closeSubpath();
}

void BoxLayout::paintDropIndicator()
{
    // The fills are translucent and overlap, so the order counts: the drop mark and the arrow come
    // last and stay on top.
    QPainter painter(this);
    for (const QRect &r : rowSeparators)
        painter.fillRect(r, QColor(51, 153, 255, 100));
    for (const QRect &r : columnSeparators)
        painter.fillRect(r, QColor(51, 153, 255, 100));
    for (const QRect &r : cellMarks)
        painter.fillRect(r, QColor(255, 255, 255, 150));
    for (const QRect &r : borderZones)
        painter.fillRect(r, QColor(51, 153, 255, 200));
    painter.fillRect(innerRect, QColor(51, 153, 255, 20));
    painter.fillRect(dropMark, QColor(255, 51, 0, 150));
    painter.fillPath(dropArrow, QBrush(QColor(255, 51, 0, 150)));
}

// ---- drag and drop

void BoxLayout::dragEnterEvent(QDragEnterEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    const Payload p = readPayload(event->mimeData());
    // Link marks widgets arriving from another layout and Copy a new widget; a drag from this
    // layout keeps the action it proposes.
    if (event->source() != this)
        event->setDropAction(p.newWidget ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
}

void BoxLayout::dragMoveEvent(QDragMoveEvent *event)
{
    // A position equal to the last press is refused, so a drag that has not moved yet hides
    // nothing and shows no indicator.
    if (!editMode || event->pos() == pressPoint) {
        event->ignore();
        return;
    }
    // This runs on the first accepted move after the drag enters, because dragOver is set only
    // further down. A move hides the originals, while a copy leaves them visible.
    if (!dragOver && event->source() == this) {
        if (!copyDrag)
            for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts())
                l->hideSelectedWidgets();
        event->setDropAction(Qt::MoveAction);
    }
    updateDropIndicator(event->pos());
    dragOver = true;
    update();
    event->accept();
}

void BoxLayout::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    dragOver = false;
    update();
    event->accept();
}

void BoxLayout::dropEvent(QDropEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    const Payload p = readPayload(event->mimeData());
    // The copy mode is that of the drag this drop ends: the next drop reads the next press's.
    const auto dragEnded = qScopeGuard([] { copyDrag = false; });
    dropping = true;
    const WidgetFactory factory;
    // There are three kinds of drop: a new widget built from its type name, copies of the
    // selection, or the selection itself moved here.
    if (p.newWidget) {
        QWidget *w = nullptr;
        try {
            w = factory.createWidget(p.typeStr, this, QJsonObject());
            settleDefinition(w);
        } catch (const std::exception &) {
            // A type the factory refuses cannot come from the palette; such a drop is ignored.
            dropping = false;
            dragOver = false;
            update();
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        // A new widget's drag did not start with a press in a layout, so its hot spot takes the
        // press point's place. Both points are stored before insertWidget, where a concrete layout
        // can read them.
        pressPoint = p.hotSpot;
        dropPos = event->pos();
        insertWidget(w);
        compactLayout();
        LayoutOrganizer::selectOnly(this, w);
        GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(new AddGuiOperation(this, w)));
        repaintMainLayout();
    } else if (copyDrag) {
        event->setDropAction(Qt::CopyAction);
        dropPos = event->pos();
        QVector<QWidget *> copies;
        {
            // The budget lives until the end of this block, so it spans the describing and
            // creating of all copies but not their insertion.
            const ScreenCopyBudget pictures;
            for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts()) {
                for (QWidget *w : LayoutOrganizer::selectedWidgets(l)) {
                    auto *wb = dynamic_cast<WidgetBase *>(w);
                    if (!wb)
                        continue;
                    // A copy is a new widget built from the original's JSON description, which
                    // also supplies the type name.
                    const QJsonObject description = wb->toJson();
                    copies << factory.createWidget(description.value(QStringLiteral("typeStr")).toString(), this,
                                                   description);
                }
            }
        }
        const QVector<QWidget *> placed = insertWidgets(copies);
        QVector<QSharedPointer<GuiOperation>> ops;
        // Operations are made for the widgets actually placed, which need not be the ones handed
        // in.
        for (QWidget *x : placed)
            ops << QSharedPointer<GuiOperation>(new AddGuiOperation(this, x));
        GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(new MultiGuiOperation(ops)));
        compactLayout();
        repaintMainLayout();
    } else {
        QVector<QSharedPointer<GuiOperation>> ops;
        QVector<MoveGuiOperation *> moves;
        QVector<QWidget *> moved;
        for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts()) {
            for (QWidget *w : LayoutOrganizer::selectedWidgets(l)) {
                // The operation is created while the widget is still in its old layout, since
                // takeWidget ends that membership.
                auto *op = new MoveGuiOperation(l, this, w);
                // Where the drop goes in a form: into the free cell of a row or as a new row.
                if (auto *form = dynamic_cast<FormBoxLayout *>(this))
                    op->setFillsExistingRow(form->fillsExistingRow());
                // These raw pointers only give later access to the moves; the shared pointers in
                // ops own them.
                moves << op;
                ops << QSharedPointer<GuiOperation>(op);
                l->takeWidget(w);
                moved << w;
            }
        }
        dropPos = event->pos();
        const QVector<QWidget *> placed = insertWidgets(moved);
        // Several widgets went in and one came back, so the layout wrapped them in a frame. The
        // moves then have to aim at the frame's inner layout, and adding the frame goes in front
        // of them because it is their target.
        if (moved.size() > 1 && placed.size() == 1) {
            if (LayoutOrganizer *frameLayout = containers::innerLayout(placed.first())) {
                for (MoveGuiOperation *op : moves)
                    op->setTargetLayout(frameLayout);
                ops.prepend(QSharedPointer<GuiOperation>(new AddGuiOperation(this, placed.first())));
            }
        }
        // Every widget left its layout before any was put in: the moves are undone and redone so.
        GuiOperationsHistory::instance().addOperation(
                QSharedPointer<GuiOperation>(new MultiGuiOperation(ops, MultiGuiOperation::Moves::Together)));
        // Both the drag and takeWidget hide the widgets, so they are shown once they have a parent
        // again.
        for (QWidget *w : moved)
            w->show();
        if (event->source() == this) {
            if (dragOver) {
                event->setDropAction(Qt::MoveAction);
                compactLayout();
            } else {
                // If no drag move was accepted, the drag reports Ignore, and the press handler
                // answers that by showing the selected widgets.
                event->setDropAction(Qt::IgnoreAction);
            }
        } else {
            event->setDropAction(Qt::LinkAction);
            // The press handler sorts the tree items of the source layout only, so the receiving
            // layout sorts its own here.
            treeParentItem()->sortChildren(0, Qt::AscendingOrder);
            compactLayout();
        }
    }
    update();
    dropping = false;
    dragOver = false;
    event->accept();
}

// ---- mouse

void BoxLayout::mousePressEvent(QMouseEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // The key is sampled at the press, so pressing or releasing it during the drag does not change
    // the mode.
    copyDrag = copyDragKeyHeld;
    pressPoint = event->pos();
    QWidget *hit = nullptr;
    for (QWidget *w : treeChildren()) {
        // A hidden widget keeps its geometry, so visibility is tested too; the first match in tree
        // order wins.
        if (w->isVisible() && w->geometry().contains(pressPoint)) {
            hit = w;
            break;
        }
    }
    if (!hit || ctrl) {
        if (!hit && !ctrl)
            LayoutOrganizer::clearSelection();
        const QMargins m = contentsMargins();
        const int x = pressPoint.x();
        const int y = pressPoint.y();
        // A press in the margin is ignored and so travels on to the parent widget. With margins of
        // 5, a band can start from x 6 to width - 6.
        if (!(m.left() < x && x < width() - m.right() && m.top() < y && y < height() - m.bottom())) {
            event->ignore();
            return;
        }
        const QList<LayoutOrganizer *> noted = LayoutOrganizer::selectedLayouts();
        if (!ctrl)
            LayoutOrganizer::clearSelection();
        for (LayoutOrganizer *l : noted)
            if (QWidget *lw = l->qwidget())
                lw->update();
        rubberBandActive = true;
        rubberBand = QRect(pressPoint, pressPoint);
        repaintMainLayout();
        event->accept();
        return;
    }
    // Drag start.
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << false;
    }
    QPoint hotSpot;
    // This call may also replace the selection with the pressed widget, so it has to come before
    // exec: the drop reads the selection.
    const QPixmap pixmap = dragPixmap(this, this, hit, pressPoint, &hotSpot);
    auto *mime = new QMimeData;
    mime->setData(LayoutOrganizer::mimeType(), data);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(hotSpot);
    // exec returns only when the drag is over, so dropEvent has already run and the selection is
    // read afresh below.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    const QList<LayoutOrganizer *> layouts = LayoutOrganizer::selectedLayouts();
    if (result == Qt::IgnoreAction) {
        for (LayoutOrganizer *l : layouts)
            for (QWidget *w : LayoutOrganizer::selectedWidgets(l))
                w->show();
    } else if (result == Qt::CopyAction || result == Qt::MoveAction) {
        for (LayoutOrganizer *l : layouts)
            if (QWidget *lw = l->qwidget())
                lw->update();
    }
    // Ends the mouse transparency that dragPixmap gave a dragged layout or container. Plain
    // widgets keep it, as edit mode requires.
    for (LayoutOrganizer *l : layouts)
        for (QWidget *w : LayoutOrganizer::selectedWidgets(l))
            if (LayoutOrganizer::fromWidget(w) || containers::isContainer(w))
                w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    treeParentItem()->sortChildren(0, Qt::AscendingOrder);
    repaintMainLayout();
    event->accept();
}

QPixmap BoxLayout::dragPixmap(LayoutOrganizer *layout, QWidget *container, QWidget *hit, QPoint press, QPoint *hotSpot)
{
    if (LayoutOrganizer::selectionCount() < 2 || !LayoutOrganizer::selectedWidgets(layout).contains(hit)) {
        LayoutOrganizer::selectOnly(layout, hit);
        hit->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        hit->setAttribute(Qt::WA_TranslucentBackground, true);
        // A press at (40, 30) on a child at (25, 10) gives the hot spot (15, 20).
        if (hotSpot)
            *hotSpot = press - hit->pos();
        return hit->grab();
    }
    QRect box;
    QList<QWidget *> all;
    for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts())
        all << LayoutOrganizer::selectedWidgets(l);
    // Global coordinates let widgets from different layouts share one bounding box.
    for (QWidget *w : all)
        box |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    // The picture measures at least one pixel each way, because a painter cannot work on a null
    // pixmap.
    QPixmap pixmap(box.size().expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (QWidget *w : all)
        painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - box.topLeft(), w->grab());
    if (hotSpot)
        *hotSpot = container->mapToGlobal(press) - box.topLeft();
    return pixmap;
}

void BoxLayout::mouseMoveEvent(QMouseEvent *event)
{
    if (rubberBandActive) {
        rubberBand = QRect(pressPoint, event->pos());
        update();
        event->accept();
        return;
    }
    event->ignore();
}

void BoxLayout::mouseReleaseEvent(QMouseEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    // Without Ctrl the selection is already empty when the band is evaluated, so a band can only
    // unselect widgets while Ctrl is held.
    if (!(event->modifiers() & Qt::ControlModifier))
        LayoutOrganizer::clearSelection();
    if (event->pos() == pressPoint) {
        for (QWidget *w : treeChildren()) {
            if (w->geometry().contains(event->pos())) {
                LayoutOrganizer::addToSelection(this, w);
                break;
            }
        }
    } else {
        // Dragging up or to the left gives a negative size, which normalized() turns round before
        // the containment test.
        const QRect band = rubberBand.normalized();
        QList<QWidget *> inside;
        for (QWidget *w : treeChildren())
            if (band.contains(w->geometry().center()))
                inside << w;
        // The band works as a toggle for the group: if one of two widgets is selected, both end up
        // selected; if both are, both are unselected. An empty band changes nothing.
        bool allSelected = !inside.isEmpty();
        for (QWidget *w : inside)
            allSelected = allSelected && LayoutOrganizer::isSelected(w);
        for (QWidget *w : inside) {
            if (allSelected)
                LayoutOrganizer::unselectWidget(w);
            else
                LayoutOrganizer::addToSelection(this, w);
        }
    }
    update();
    rubberBandActive = false;
    rubberBand = QRect(0, 0, 0, 0);
    event->accept();
}

void BoxLayout::paintEvent(QPaintEvent *)
{
    if (!editMode)
        return;
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    const QMargins m = contentsMargins();
    painter.setPen(QPen(Qt::red, 1));
    // A one-pixel pen draws an outline one pixel wider and higher than the rectangle's size, hence
    // the minus one here and below.
    painter.drawRect(QRect(m.left(), m.top(), width() - m.left() - m.right() - 1, height() - m.top() - m.bottom() - 1));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    painter.setPen(QPen(Qt::green, 1));
    for (QWidget *w : LayoutOrganizer::selectedWidgets(this))
        if (w->isVisible())
            painter.drawRect(QRect(w->geometry().topLeft() - QPoint(1, 1), w->geometry().size() + QSize(1, 1)));
    if (rubberBandActive) {
        painter.setPen(QPen(Qt::blue, 1));
        painter.drawRect(rubberBand);
    }
    // paintDropIndicator opens its own painter on this widget, and a device accepts only one
    // active painter at a time.
    painter.end();
    if (dragOver)
        paintDropIndicator();
}

// ---- PolyBoxLayout

void PolyBoxLayout::initJson()
{
    // The base class writes its own type name, so this one has to be stored after it.
    BoxLayout::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("PolyBoxLayout"));
    setJsonValue(QStringLiteral("horizontal spacing"), horizontalSpacing());
    setJsonValue(QStringLiteral("vertical spacing"), verticalSpacing());
}

void PolyBoxLayout::fromJsonBase(const QJsonObject &json)
{
    BoxLayout::fromJsonBase(json);
    const QJsonValue h = json.value(QStringLiteral("horizontal spacing"));
    // A missing or non-numeric spacing leaves the current one in place. Numbers are held between
    // -1 and kMaxLayoutIndex, so 5000 becomes 999.
    if (h.isDouble())
        setHorizontalSpacing(qBound(-1, h.toInt(), kMaxLayoutIndex), true);
    const QJsonValue v = json.value(QStringLiteral("vertical spacing"));
    if (v.isDouble())
        setVerticalSpacing(qBound(-1, v.toInt(), kMaxLayoutIndex), true);
}
