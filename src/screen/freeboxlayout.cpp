/*
 * Places child widgets at free pixel positions and, in edit mode, lets the pointer resize a
 * selected one. The event handlers form a chain: paintEvent draws the handles of the selected
 * children and stores their squares, mouseMoveEvent tests the pointer against those squares and
 * picks a target, and mousePressEvent starts a resize when a target is set. Further moves compute
 * the rectangle from values taken at the press. Positions travel as lists of x, y, width and
 * height, which getWidgetPosition writes and insertWidgetAtPosition reads.
 */
#include "screen/freeboxlayout.h"

#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/screenlog.h"
#include "screen/widgetfactory.h"

#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>

Qt::CursorShape resizeHandleCursor(int handle)
{
    switch (handle) {
    case 0:
    case 4:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

FreeBoxLayout::FreeBoxLayout(QWidget *parent) : BoxLayout(parent)
{
    takeIdWithPrefix(QStringLiteral("FreeBoxLayout_"));
}

void FreeBoxLayout::initJson()
{
    BoxLayout::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Free Layout"));
}

void FreeBoxLayout::fromJson(const QJsonObject &json)
{
    fromJsonBase(json);
    const QJsonValue children = json.value(QStringLiteral("children"));
    if (!children.isArray())
        return;
    const WidgetFactory factory;
    for (const QJsonValue &v : children.toArray()) {
        const QJsonObject obj = v.toObject();
        insertWidget(factory.createWidget(obj.value(QStringLiteral("typeStr")).toString(), this, obj));
    }
}

QJsonObject FreeBoxLayout::toJson()
{
    QJsonObject json = toJsonBase();
    QJsonArray children;
    // Qt keeps the child widgets of a parent in stacking order, back to front, so the saved array
    // also records which of two overlapping children lies on top.
    for (QObject *o : QObject::children())
        if (auto *wb = dynamic_cast<WidgetBase *>(o))
            if (o->isWidgetType())
                children.append(wb->toJson());
    json.insert(QStringLiteral("children"), children);
    return json;
}

QList<EditorRow> FreeBoxLayout::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    return WidgetBase::getEditorRows(factory, parent);
}

void FreeBoxLayout::insertWidget(QWidget *w)
{
    adoptWidget(w);
    if (dropping) {
        // The widget moves by the distance from pressPoint to dropPos: at (40, 30), with
        // pressPoint (50, 35) and dropPos (120, 90), it lands at (110, 85).
        const QPoint topLeft = w->pos() + dropPos - pressPoint;
        if (auto *wb = dynamic_cast<WidgetBase *>(w))
            wb->setGeometry(QRect(topLeft, w->size()), true);
        else
            w->move(topLeft);
    }
    insertTreeItem(w, -1);
    sortChildren(0, Qt::AscendingOrder);
}

QVector<QWidget *> FreeBoxLayout::insertWidgets(QVector<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        insertWidget(w);
    return widgets;
}

QVector<QWidget *> FreeBoxLayout::appendWidgets(QVector<QWidget *> widgets)
{
    insertWidgets(widgets);
    // Pasted widgets stack at the corner, and the place they show is the place they keep.
    for (QWidget *w : widgets)
        setChildGeometry(w, QRect(QPoint(0, 0), w->size()));
    return widgets;
}

QVector<int> FreeBoxLayout::getWidgetPosition(QWidget *w)
{
    auto *item = dynamic_cast<QTreeWidgetItem *>(w);
    // A widget that is no tree item, or no direct child here, gives an empty list, and
    // insertWidgetAtPosition sets no geometry from such a list.
    if (!item || treeParentItem()->indexOfChild(item) < 0)
        return {};
    const QRect g = w->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void FreeBoxLayout::insertWidgetAtPosition(const QVector<int> &path, QWidget *w)
{
    // Cleared first, or insertWidget would shift the widget by the last drop; the stored geometry
    // follows the insertion so that it has the last word.
    dropping = false;
    insertWidget(w);
    if (path.size() == 4)
        setChildGeometry(w, QRect(path.at(0), path.at(1), path.at(2), path.at(3)));
    update();
}

QMap<QString, QVector<int>> FreeBoxLayout::getWidgetsPositions()
{
    QMap<QString, QVector<int>> out;
    for (QWidget *w : treeChildren())
        if (auto *wb = dynamic_cast<WidgetBase *>(w))
            out.insert(wb->getId(), getWidgetPosition(w));
    return out;
}

void FreeBoxLayout::deleteWidgetAtPosition(const QVector<int> &path)
{
    if (path.size() < 2)
        return;
    // The first child at that corner only; callers pass paths of single children.
    for (QWidget *w : treeChildren()) {
        if (w->pos() == QPoint(path.at(0), path.at(1))) {
            qCDebug(lcScreen) << "delos!!!!";
            deleteWidget(w);
            return;
        }
    }
}

void FreeBoxLayout::deleteWidget(QWidget *w)
{
    LayoutOrganizer::unselectWidget(w);
    // The map is keyed by raw pointers, so the entry goes before the widget does; resizeTarget is
    // a QPointer and clears itself.
    resizeHandles.remove(w);
    delete w;
    update();
}

QVector<QWidget *> FreeBoxLayout::takeAllWidgets()
{
    QVector<QWidget *> out;
    // takeChildren detaches the items without deleting them, and the null parent then releases
    // each widget from this layout, so the caller has to own what is returned.
    const QList<QTreeWidgetItem *> items = treeParentItem()->takeChildren();
    for (QTreeWidgetItem *item : items) {
        if (auto *wb = dynamic_cast<WidgetBase *>(item)) {
            if (QWidget *w = wb->qwidget()) {
                w->setParent(nullptr);
                out << w;
            }
        }
    }
    resizeHandles.clear();
    update();
    return out;
}

bool FreeBoxLayout::hasVisibleWidgets() const
{
    for (QObject *o : QObject::children())
        if (o->isWidgetType())
            return true;
    return false;
}

bool FreeBoxLayout::isEmpty() const
{
    return const_cast<FreeBoxLayout *>(this)->treeParentItem()->childCount() == 0;
}

// The squares lie wholly outside the child, because a child paints over its parent and takes the
// mouse inside its own area. For a child at (100, 50) of 80 x 40, handle 0 starts at (94, 44),
// handle 1 at (137, 44) and handle 4 at (180, 90).
QVector<QRect> FreeBoxLayout::handleRects(const QRect &g)
{
    const int x = g.x();
    const int y = g.y();
    const int w = g.width();
    const int h = g.height();
    const QPoint corners[8] = {{x - 6, y - 6}, {x + w / 2 - 3, y - 6}, {x + w, y - 6}, {x + w, y + h / 2 - 3},
                               {x + w, y + h}, {x + w / 2 - 3, y + h}, {x - 6, y + h}, {x - 6, y + h / 2 - 3}};
    QVector<QRect> out;
    for (const QPoint &c : corners)
        out << QRect(c, QSize(6, 6));
    return out;
}

// Works from the state at the press, not from the previous move, so the rectangle follows the
// pointer again once it comes back from beyond the minimum.
QRect FreeBoxLayout::resizedRect(int handle, QPoint p, QPoint press, QPoint start, QSize size, QSize minimum)
{
    const int dx = p.x() - press.x();
    const int dy = p.y() - press.y();
    const int x0 = start.x();
    const int y0 = start.y();
    const int w0 = size.width();
    const int h0 = size.height();
    const bool movesLeft = handle == 0 || handle == 6 || handle == 7;
    const bool movesTop = handle == 0 || handle == 1 || handle == 2;
    const bool movesRight = handle == 2 || handle == 3 || handle == 4;
    const bool movesBottom = handle == 4 || handle == 5 || handle == 6;
    int left = x0;
    int top = y0;
    int width = w0;
    int height = h0;
    if (movesLeft) {
        left = x0 + dx;
        width = w0 - dx;
        // At the minimum the right edge must stay put, so left is worked back from it: start 100,
        // width 80, minimum 20 and dx 80 give width 20 and left 160, with the edge still at 180.
        if (width < minimum.width()) {
            width = minimum.width();
            left = x0 + w0 - width;
        }
    } else if (movesRight) {
        width = qMax(w0 + dx, minimum.width());
    }
    if (movesTop) {
        top = y0 + dy;
        height = h0 - dy;
        if (height < minimum.height()) {
            height = minimum.height();
            top = y0 + h0 - height;
        }
    } else if (movesBottom) {
        height = qMax(h0 + dy, minimum.height());
    }
    return QRect(left, top, width, height);
}

void FreeBoxLayout::paintEvent(QPaintEvent *event)
{
    if (editMode) {
        // Rebuilt at each paint in edit mode, so squares of children no longer selected vanish and
        // the hit test uses what was last drawn.
        resizeHandles.clear();
        const QList<QWidget *> selected = LayoutOrganizer::selectedWidgets(this);
        if (!selected.isEmpty()) {
            // The painter lives in this block only, as it must be gone before
            // BoxLayout::paintEvent may open one on the same widget.
            QPainter painter(this);
            painter.setPen(Qt::blue);
            painter.setBrush(QBrush(Qt::green, Qt::SolidPattern));
            for (QWidget *w : selected) {
                const QVector<QRect> rects = handleRects(w->geometry());
                for (const QRect &r : rects)
                    painter.drawRect(r);
                resizeHandles.insert(w, rects);
            }
            // Without tracking, Qt sends moves only while a button is down, and no handle could be
            // picked before the press.
            setMouseTracking(true);
        } else {
            setMouseTracking(false);
        }
    }
    BoxLayout::paintEvent(event);
}

void FreeBoxLayout::mouseMoveEvent(QMouseEvent *event)
{
    if (!LayoutOrganizer::hasSelection(this)) {
        BoxLayout::mouseMoveEvent(event);
        event->ignore();
        return;
    }
    if (resizing && resizeTarget) {
        const QRect r = resizedRect(resizeHandle, event->pos(), pressPosition, startTopLeft, startSize,
                                    resizeTarget->minimumSize());
        setChildGeometry(resizeTarget, r);
        update();
        return;
    }
    unsetCursor();
    resizeTarget = nullptr;
    for (QWidget *w : LayoutOrganizer::selectedWidgets(this)) {
        const QVector<QRect> rects = resizeHandles.value(w);
        if (rects.size() != 8)
            continue;
        // Corners come first, which matters where squares overlap: with a child at x 100 that is 2
        // wide, handles 0 and 1 both cover x 98, and the corner wins.
        for (int h : kHandleTestOrder) {
            if (rects.at(h).contains(event->pos())) {
                resizeHandle = h;
                setCursor(resizeHandleCursor(h));
                break;
            }
        }
        const bool armed = cursor().shape() != Qt::ArrowCursor;
        // With this attribute set, mouse events pass through the child, so the press on its handle
        // is left to this layout; a later test without a hit clears it.
        if (LayoutOrganizer::fromWidget(w) || containers::isContainer(w))
            w->setAttribute(Qt::WA_TransparentForMouseEvents, armed);
        if (armed) {
            resizeTarget = w;
            break;
        }
    }
    BoxLayout::mouseMoveEvent(event);
}

void FreeBoxLayout::mousePressEvent(QMouseEvent *event)
{
    if (resizeTarget) {
        resizing = true;
        pressPosition = event->pos();
        startSize = resizeTarget->geometry().size();
        startTopLeft = resizeTarget->geometry().topLeft();
        grabOffset = startTopLeft - pressPosition;
        // Created before any move changes the geometry, so the child still has its old rectangle
        // when the operation is built.
        GuiOperationsHistory::instance().addOperation(
                QSharedPointer<GuiOperation>(new ResizeGuiOperation(this, resizeTarget)));
        event->accept();
        return;
    }
    BoxLayout::mousePressEvent(event);
}

void FreeBoxLayout::mouseReleaseEvent(QMouseEvent *event)
{
    unsetCursor();
    if (resizing) {
        resizing = false;
        event->accept();
        return;
    }
    BoxLayout::mouseReleaseEvent(event);
}
