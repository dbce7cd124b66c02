/*
 * Lays out screen widgets as resizable panes, saves and restores them as JSON, and lets them be
 * selected, dragged and dropped in edit mode. Panes are held twice, as QSplitter children and as
 * tree item children, so inserting, taking and deleting must change both. A press on a pane starts
 * a drag, the drag moves set insertIndex and the drop line, and the drop inserts at that index and
 * adds an operation to the history. Since insertWidget reads insertIndex instead of taking an
 * index, it must be set beforehand. Positions travel as a list holding the pane's index followed
 * by the sizes of the panes.
 */
#include "screen/splitter.h"

#include "screen/boxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/screenlog.h"
#include "screen/widgetfactory.h"
#include "screen/widgetkeys.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QJsonArray>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

namespace {
using widgetkeys::kLineWidth;
using widgetkeys::kMidLineWidth;
using widgetkeys::kOrientation;
using widgetkeys::kShadow;
using widgetkeys::kShape;
// The same key is used at two levels: the outer "widgets" object holds the "widgets" array next to
// "sizes".
const QString kWidgets = QStringLiteral("widgets");

// Tells a new widget from a move of existing ones. The payload starts with a bool, and only when
// it is true do a type name and a hot spot follow, in that order. Without data of this mime type
// the stream is empty and the flag reads as false.
bool readNewWidget(const QMimeData *mime, QString *typeStr, QPoint *hotSpot)
{
    if (!mime)
        return false;
    QByteArray data = mime->data(LayoutOrganizer::mimeType());
    QDataStream in(&data, QIODevice::ReadOnly);
    bool newWidget = false;
    in >> newWidget;
    // A caller that needs just the flag passes null for both pointers, as dragEnterEvent does.
    if (newWidget && typeStr && hotSpot)
        in >> *typeStr >> *hotSpot;
    return newWidget;
}
} // namespace

Splitter::Splitter(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setAcceptDrops(true);
    setText(1, QStringLiteral("Splitter"));
    // The margin leaves a rim that no pane covers; mousePressEvent passes presses there on to the
    // parent.
    setContentsMargins(5, 5, 5, 5);
    // Tries Splitter_1, Splitter_2 and so on until setId accepts one.
    for (int n = 1; n > 0; ++n)
        if (setId(QStringLiteral("Splitter_") + QString::number(n), true))
            break;
}

Splitter::~Splitter()
{
    // The selection is shared between layouts, so this one has to leave it before it is gone.
    LayoutOrganizer::unselectLayout(this);
}

void Splitter::initJson()
{
    LayoutOrganizer::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Splitter"));
    setJsonValue(kOrientation, static_cast<int>(orientation()));
    setJsonValue(kShadow, static_cast<int>(frameShadow()));
    setJsonValue(kShape, static_cast<int>(frameShape()));
    setJsonValue(kLineWidth, QFrame::lineWidth());
    setJsonValue(kMidLineWidth, QFrame::midLineWidth());
}

void Splitter::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // Going through QVariant also accepts a number saved as text, whereas toInt(0) on the line
    // widths below turns text into 0.
    setOrientation(static_cast<Qt::Orientation>(json.value(kOrientation).toVariant().toInt()), true);
    setShadow(static_cast<QFrame::Shadow>(json.value(kShadow).toVariant().toInt()), true);
    setShape(static_cast<QFrame::Shape>(json.value(kShape).toVariant().toInt()), true);
    setLineWidth(json.value(kLineWidth).toInt(0), true);
    setMidLineWidth(json.value(kMidLineWidth).toInt(0), true);
    const QJsonValue widgets = json.value(kWidgets);
    // Without a "widgets" object the present panes stay; with one they are replaced, even by an
    // empty list.
    if (widgets.isObject())
        childrenFromJson(widgets.toObject());
}

void Splitter::childrenFromJson(const QJsonObject &widgets)
{
    // Deleting a pane moves the next one to index 0, so the loop keeps taking the first.
    while (count() > 0)
        deleteWidget(widget(0));
    QVector<QJsonObject> objs;
    for (const QJsonValue &v : widgets.value(kWidgets).toArray())
        objs << v.toObject();
    // The surplus is cut in file order, before the panes are sorted by position.
    if (objs.size() > kMaxLayoutIndex) {
        qCWarning(lcScreen) << "Splitter panes beyond the bound skipped:" << objs.size() - kMaxLayoutIndex;
        objs.resize(kMaxLayoutIndex);
    }
    // A missing position reads as 0, and the stable sort keeps such panes in file order. Positions
    // 2, 0, 1 come out as 0, 1, 2.
    std::stable_sort(objs.begin(), objs.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("position")).toVariant().toULongLong()
               < b.value(QStringLiteral("position")).toVariant().toULongLong();
    });
    // insertWidget places a pane at insertIndex and does not advance it, so the loop below counts
    // it up itself.
    insertIndex = 0;
    const WidgetFactory factory;
    for (const QJsonObject &obj : objs) {
        insertWidget(factory.createWidget(obj.value(QStringLiteral("typeStr")).toString(), this, obj));
        ++insertIndex;
    }
    // The panes take the sizes as saved. A file from elsewhere may hold any numbers: a pane gets
    // at most what Qt allows a widget, and all panes together no more, so the splitter's sums stay
    // within int.
    QList<int> sizes;
    int room = QWIDGETSIZE_MAX;
    const QJsonArray sizeArray = widgets.value(QStringLiteral("sizes")).toArray();
    for (const QJsonValue &v : sizeArray) {
        if (sizes.size() >= kMaxLayoutIndex)
            break;
        // Each size uses up part of the room. With QWIDGETSIZE_MAX at 16777215, the sizes 100, -5
        // and 20000000 become 100, 0 and 16777115, and any later pane gets 0.
        const int size = qBound(0, v.toInt(0), room);
        sizes << size;
        room -= size;
    }
    setSizes(sizes);
}

QJsonObject Splitter::toJson()
{
    QJsonObject json = WidgetBase::toJson();
    QJsonArray children;
    for (int i = 0; i < count(); ++i) {
        auto *wb = dynamic_cast<WidgetBase *>(widget(i));
        if (!wb)
            continue;
        QJsonObject c = wb->toJson();
        // The position is the pane's index in the splitter. A pane that is no WidgetBase is left
        // out and leaves a gap in the numbers, which does no harm because loading uses them only
        // for the order.
        c.insert(QStringLiteral("position"), i);
        children.append(c);
    }
    QJsonArray sizeArray;
    for (int s : sizes())
        sizeArray.append(s);
    QJsonObject widgets;
    widgets.insert(kWidgets, children);
    widgets.insert(QStringLiteral("sizes"), sizeArray);
    json.insert(kWidgets, widgets);
    return json;
}

// This and the following setters block the splitter's signals while the property changes. With
// writeJson false the property changes and the stored key keeps its old value.
void Splitter::setOrientation(Qt::Orientation o, bool writeJson)
{
    const QSignalBlocker block(this);
    QSplitter::setOrientation(o);
    if (writeJson)
        setJsonValue(kOrientation, static_cast<int>(o));
}

void Splitter::setShadow(QFrame::Shadow s, bool writeJson)
{
    const QSignalBlocker block(this);
    setFrameShadow(s);
    if (writeJson)
        setJsonValue(kShadow, static_cast<int>(s));
}

void Splitter::setShape(QFrame::Shape s, bool writeJson)
{
    const QSignalBlocker block(this);
    setFrameShape(s);
    if (writeJson)
        setJsonValue(kShape, static_cast<int>(s));
}

void Splitter::setLineWidth(int w, bool writeJson)
{
    const QSignalBlocker block(this);
    // The name here hides QFrame's setter, so the base one has to be called qualified.
    QFrame::setLineWidth(w);
    if (writeJson)
        setJsonValue(kLineWidth, w);
}

void Splitter::setMidLineWidth(int w, bool writeJson)
{
    const QSignalBlocker block(this);
    QFrame::setMidLineWidth(w);
    if (writeJson)
        setJsonValue(kMidLineWidth, w);
}

// Returns a list of its own, taken from the tree side and not from the pane order. Tree items
// without a screen widget are left out.
QList<QWidget *> Splitter::treeChildren()
{
    QList<QWidget *> out;
    for (int i = 0; i < childCount(); ++i)
        if (auto *wb = dynamic_cast<WidgetBase *>(child(i)))
            if (QWidget *w = wb->qwidget())
                out << w;
    return out;
}

void Splitter::setPropertyRecursive(const char *name, const QVariant &value)
{
    for (QWidget *w : treeChildren()) {
        // A nested layout passes the property on to its own children. Next the container helper
        // gets its chance, and only a widget it does not handle has the property set directly.
        if (auto *l = LayoutOrganizer::fromWidget(w))
            l->setPropertyRecursive(name, value);
        else if (containers::setPropertyRecursive(w, name, value))
            continue;
        else if (auto *wb = dynamic_cast<WidgetBase *>(w))
            wb->setQtProperty(name, value);
    }
}

void Splitter::setEditMode(bool on)
{
    editMode = on;
    for (QWidget *w : treeChildren()) {
        // Layouts and containers handle their own mouse events in edit mode. A plain widget is
        // made transparent to the mouse, so that a press on it reaches the splitter, which finds
        // the pane by its geometry.
        if (auto *l = LayoutOrganizer::fromWidget(w))
            l->setEditMode(on);
        else if (!containers::setEditMode(w, on))
            w->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    }
    update();
}

// Puts w at insertIndex on both sides, pane and tree. The caller sets insertIndex first.
void Splitter::insertWidget(QWidget *w)
{
    w->setParent(this);
    // setParent hides a widget, so it must be shown again.
    w->show();
    QSplitter::insertWidget(insertIndex, w);
    if (auto *item = dynamic_cast<QTreeWidgetItem *>(w)) {
        // QTreeWidgetItem::insertChild does nothing for an item that still has a parent, so the
        // old one must release it first.
        if (item->parent())
            item->parent()->removeChild(item);
        // An index outside the child list would also be ignored by Qt. The tree can hold fewer
        // entries than the splitter has panes, hence the limit.
        insertChild(qBound(0, insertIndex, childCount()), item);
    }
}

QVector<QWidget *> Splitter::insertWidgets(QVector<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        insertWidget(w);
    // Positions kept from before the drag do not know the new panes, so they are dropped.
    savedPositions.clear();
    update();
    repaint();
    return widgets;
}

// Does the same as insertWidgets: the widgets go in at insertIndex, which need not be the end.
QVector<QWidget *> Splitter::appendWidgets(QVector<QWidget *> widgets)
{
    return insertWidgets(widgets);
}

// Removes w from the saved positions, the selection, the splitter and the tree without deleting
// it. It has no parent afterwards, so the caller must place it or own it.
QWidget *Splitter::takeWidget(QWidget *w)
{
    forgetSavedPosition(w);
    LayoutOrganizer::unselectWidget(w);
    w->setParent(nullptr);
    if (auto *item = dynamic_cast<QTreeWidgetItem *>(w))
        removeChild(item);
    update();
    return w;
}

// For pane 1 of three with sizes 100, 200 and 300 the result is 1, 100, 200, 300. A widget that is
// no pane gives an empty list.
QVector<int> Splitter::getWidgetPosition(QWidget *w)
{
    const int i = indexOf(w);
    if (i < 0)
        return {};
    QVector<int> path{i};
    for (int s : sizes())
        path << s;
    return path;
}

void Splitter::insertWidgetAtPosition(const QVector<int> &path, QWidget *w)
{
    if (path.isEmpty())
        return;
    insertIndex = path.at(0);
    insertWidget(w);
    w->show();
    // The sizes were taken with w in its place, so they can be set only after it is back, when
    // there is again one number for each pane.
    setSizes(path.mid(1).toList());
}

// Maps each pane's id to the list getWidgetPosition would give for it. A hidden pane counts with
// size 0 in sizes(), which is why the drag saves the positions before it hides anything.
QMap<QString, QVector<int>> Splitter::currentPositions() const
{
    QMap<QString, QVector<int>> out;
    const QList<int> s = sizes();
    for (int i = 0; i < s.size(); ++i) {
        auto *wb = dynamic_cast<WidgetBase *>(widget(i));
        if (!wb)
            continue;
        QVector<int> path{i};
        for (int v : s)
            path << v;
        out.insert(wb->getId(), path);
    }
    return out;
}

QMap<QString, QVector<int>> Splitter::getWidgetsPositions()
{
    if (savedPositions.isEmpty())
        return currentPositions();
    // The positions kept from before a drag hid panes stand while the drag keeps a pane hidden
    // and they are those of the panes the splitter holds; once the drag has ended they are old.
    const QMap<QString, QVector<int>> now = currentPositions();
    bool hidden = false;
    for (int i = 0; i < count(); ++i)
        hidden = hidden || (widget(i) && widget(i)->isHidden());
    // QMap returns its keys sorted, so this compares which panes there are, whatever their order.
    if (!hidden || now.keys() != savedPositions.keys())
        return now;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (savedPositions.value(it.key()).value(0, -1) != it.value().value(0))
            return now;
    return savedPositions;
}

void Splitter::forgetSavedPosition(QWidget *w)
{
    auto *wb = dynamic_cast<WidgetBase *>(w);
    const auto it = wb ? savedPositions.find(wb->getId()) : savedPositions.end();
    // Covers both a widget without an id and one that has no saved position.
    if (it == savedPositions.end())
        return;
    // The panes after the taken one close up over its index and its size, so that an edit
    // recorded next in the same drop reads the splitter as it now is, with the sizes of before
    // the drag.
    const int index = it.value().value(0, -1);
    savedPositions.erase(it);
    if (index < 0)
        return;
    // Slot 0 is the pane's index, so the size of pane i sits at i + 1. With sizes 100, 200, 300
    // and pane 1 taken, slot 2 goes: pane 0 keeps 0, 100, 300 and pane 2 becomes 1, 100, 300.
    for (QVector<int> &path : savedPositions) {
        if (path.size() > index + 1)
            path.remove(index + 1);
        if (!path.isEmpty() && path.at(0) > index)
            --path[0];
    }
}

void Splitter::deleteWidgetAtPosition(const QVector<int> &path)
{
    if (path.isEmpty())
        return;
    // Only the index matters for a deletion. An index without a pane gives null and nothing
    // happens.
    if (QWidget *w = widget(path.at(0)))
        deleteWidget(w);
}

void Splitter::deleteWidget(QWidget *w)
{
    // Selection and tree let go of the widget before it is deleted, so neither is left with a
    // dangling pointer.
    LayoutOrganizer::unselectWidget(w);
    if (auto *item = dynamic_cast<QTreeWidgetItem *>(w))
        removeChild(item);
    delete w;
    update();
}

void Splitter::hideSelectedWidgets()
{
    const QList<QWidget *> selected = LayoutOrganizer::selectedWidgets(this);
    bool allShown = true;
    for (QWidget *w : selected)
        allShown = allShown && !w->isHidden();
    // A drag that leaves and comes back calls this again. Saving then would replace the good sizes
    // with the zeros of the hidden panes, so nothing is done once a selected widget is hidden.
    if (allShown) {
        savedPositions = currentPositions();
        for (QWidget *w : selected)
            w->hide();
    }
    update();
}

// Finds where a drop at p would insert and where to draw the line that shows it. It must run
// before insertWidget during a drag, because it sets insertIndex.
void Splitter::updateDropLine(QPoint p)
{
    const int W = width();
    const int H = height();
    const int n = count();
    const bool horizontal = orientation() == Qt::Horizontal;
    insertIndex = 0;
    int pos = 0;
    if (n == 0) {
        // An empty splitter takes the drop at index 0 and shows the line across its middle.
        pos = horizontal ? (W - 1) / 2 : (H - 1) / 2;
    } else {
        QWidget *previous = nullptr;
        int skipped = 0;
        bool stopped = false;
        for (int i = 0; i < n; ++i) {
            QWidget *k = widget(i);
            // Hidden or collapsed panes have no place on the screen to aim at, so they are
            // skipped.
            const bool placed = k && k->isVisible()
                                && (horizontal ? k->width() > 0 && k->x() >= 0 : k->height() > 0 && k->y() >= 0);
            if (!placed) {
                ++skipped;
                continue;
            }
            // The middle of a pane decides: for one at x = 100 with width 200, a pointer at 199
            // inserts before it and one at 200 after it.
            const bool before = horizontal ? p.x() < k->x() + k->width() / 2 : p.y() < k->y() + k->height() / 2;
            if (before) {
                // The dragged panes are hidden now and will be taken out before the insertion, so
                // they must not count. With A hidden and the pointer before the middle of C in A,
                // B, C, the index is 2 - 1 = 1, which is between B and C once A has left.
                insertIndex = i - skipped;
                if (!previous)
                    pos = 1;
                else
                    pos = horizontal ? (k->x() + previous->x() + previous->width()) / 2
                                     : (k->y() + previous->y() + previous->height()) / 2;
                stopped = true;
                break;
            }
            previous = k;
        }
        if (!stopped) {
            // Past the middle of the last visible pane the drop goes behind it.
            insertIndex = n - skipped;
            pos = horizontal ? W - 2 : H - 2;
        }
    }
    dropLine = horizontal ? QLine(pos, 1, pos, H - 1) : QLine(1, pos, W - 1, pos);
}

void Splitter::dragEnterEvent(QDragEnterEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    // From another source a new widget is a copy and a moved one a link. A drag of the splitter's
    // own gets its action in dragMoveEvent.
    if (event->source() != this)
        event->setDropAction(readNewWidget(event->mimeData(), nullptr, nullptr) ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
}

void Splitter::dragMoveEvent(QDragMoveEvent *event)
{
    // A drag still at its press point is refused, so a click without movement hides no panes.
    if (!editMode || event->pos() == BoxLayout::pressPointValue()) {
        event->ignore();
        return;
    }
    // dragOver is still false on the first accepted move after entering, so the selected panes are
    // hidden once for each entry and not on every move.
    if (!dragOver && event->source() == this) {
        for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts())
            l->hideSelectedWidgets();
        event->setDropAction(Qt::MoveAction);
    }
    updateDropLine(event->pos());
    dragOver = true;
    update();
    event->accept();
}

void Splitter::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    // Removes the drop line and lets a return of the drag go through the first-move step again.
    dragOver = false;
    update();
    event->accept();
}

void Splitter::dropEvent(QDropEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    QString typeStr;
    QPoint hotSpot;
    // A payload flagged as new creates a widget here; otherwise the selected widgets of all the
    // layouts are moved into this splitter.
    if (readNewWidget(event->mimeData(), &typeStr, &hotSpot)) {
        QWidget *w = nullptr;
        // If creation throws, the drop is refused and no operation enters the history.
        try {
            w = WidgetFactory().createWidget(typeStr, this, QJsonObject());
            settleDefinition(w);
        } catch (const std::exception &) {
            dragOver = false;
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        BoxLayout::setPressPointValue(hotSpot);
        // Uses the insertIndex that the last drag move left behind.
        insertWidget(w);
        LayoutOrganizer::selectOnly(this, w);
        GuiOperationsHistory::instance().addOperation(QSharedPointer<GuiOperation>(new AddGuiOperation(this, w)));
        if (QWidget *main = LayoutOrganizer::mainLayout())
            main->update();
    } else {
        QVector<QSharedPointer<GuiOperation>> ops;
        QVector<QWidget *> moved;
        for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts()) {
            for (QWidget *w : LayoutOrganizer::selectedWidgets(l)) {
                // The operation is made while w is still in its old layout, so the place it comes
                // from can still be read. Only then is the widget taken out.
                ops << QSharedPointer<GuiOperation>(new MoveGuiOperation(l, this, w));
                l->takeWidget(w);
                moved << w;
            }
        }
        // Every pane left its layout before any was put in: the moves are undone and redone so.
        GuiOperationsHistory::instance().addOperation(
                QSharedPointer<GuiOperation>(new MultiGuiOperation(ops, MultiGuiOperation::Moves::Together)));
        insertWidgets(moved);
        if (event->source() != this) {
            event->setDropAction(Qt::LinkAction);
            sortChildren(0, Qt::AscendingOrder);
        } else {
            // Without an accepted move since the drag entered, dragOver is false and the drag ends
            // as ignored. mousePressEvent answers that by showing the selected widgets again.
            event->setDropAction(dragOver ? Qt::MoveAction : Qt::IgnoreAction);
        }
        update();
    }
    dragOver = false;
    event->accept();
}

void Splitter::mousePressEvent(QMouseEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const QPoint press = event->pos();
    BoxLayout::setPressPointValue(press);
    QWidget *hit = nullptr;
    // Plain widgets let the mouse through in edit mode, so the pane under the pointer has to be
    // looked up by its geometry.
    for (QWidget *w : treeChildren()) {
        if (w->geometry().contains(press)) {
            hit = w;
            break;
        }
    }
    // A press on free space or with Ctrl starts a rubber band instead of a drag. Ctrl keeps the
    // present selection.
    if (!hit || ctrl) {
        if (!ctrl)
            LayoutOrganizer::clearSelection();
        const QMargins m = contentsMargins();
        if (press.x() > m.left() && press.x() < width() - m.right() && press.y() > m.top()
            && press.y() < height() - m.bottom()) {
            for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts())
                if (QWidget *lw = l->qwidget())
                    lw->update();
            rubberBandActive = true;
            rubberBand = QRect(press, press);
            if (QWidget *main = LayoutOrganizer::mainLayout())
                main->update();
            event->accept();
        } else {
            // An ignored press in the margin goes on to the parent widget, so an enclosing layout
            // can act on the splitter as a whole.
            event->ignore();
        }
        return;
    }
    // The splitter's drag moves: a layout it drops into takes no copy mode from an earlier press.
    BoxLayout::clearCopyDrag();
    // A press on one of several selected children drags them all, the selection as it is.
    QPoint hotSpot;
    const QPixmap pixmap = BoxLayout::dragPixmap(this, this, hit, press, &hotSpot);
    QByteArray data;
    {
        // The flag false alone marks a move. The widgets themselves are not in the payload: the
        // drop takes them from the shared selection.
        QDataStream out(&data, QIODevice::WriteOnly);
        out << false;
    }
    auto *mime = new QMimeData;
    mime->setData(LayoutOrganizer::mimeType(), data);
    // The drag takes ownership of the mime data, and Qt deletes the drag object when it is done.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(hotSpot);
    // exec returns after the drop, so a dropEvent may already have moved panes and changed the
    // selection. The selected layouts are therefore asked for after it and not before.
    const Qt::DropAction result = drag->exec(Qt::MoveAction | Qt::LinkAction);
    const QList<LayoutOrganizer *> layouts = LayoutOrganizer::selectedLayouts();
    // Nothing took the drop, so the panes hidden during the drag are shown again.
    if (result == Qt::IgnoreAction) {
        for (LayoutOrganizer *l : layouts)
            for (QWidget *w : LayoutOrganizer::selectedWidgets(l))
                w->show();
    } else if (result == Qt::MoveAction) {
        for (LayoutOrganizer *l : layouts)
            if (QWidget *lw = l->qwidget())
                lw->update();
    }
    // As in setEditMode, selected layouts and containers must receive their own mouse events
    // again.
    for (LayoutOrganizer *l : layouts)
        for (QWidget *w : LayoutOrganizer::selectedWidgets(l))
            if (LayoutOrganizer::fromWidget(w) || containers::isContainer(w))
                w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    sortChildren(0, Qt::AscendingOrder);
    hit->show();
    if (QWidget *main = LayoutOrganizer::mainLayout())
        main->update();
    event->accept();
}

void Splitter::mouseMoveEvent(QMouseEvent *event)
{
    if (rubberBandActive) {
        // The top left corner stays the press point, even when the pointer moves up or left of it
        // and the rectangle gets a negative size. mouseReleaseEvent normalizes it.
        rubberBand = QRect(rubberBand.topLeft(), event->pos());
        update();
        event->accept();
        return;
    }
    event->ignore();
}

void Splitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!editMode) {
        event->ignore();
        return;
    }
    if (!(event->modifiers() & Qt::ControlModifier))
        LayoutOrganizer::clearSelection();
    // Without a band, or with the pointer back at its start, the release counts as a click and
    // adds the first child under it.
    if (!rubberBandActive || event->pos() == rubberBand.topLeft()) {
        for (QWidget *w : treeChildren()) {
            if (w->geometry().contains(event->pos())) {
                LayoutOrganizer::addToSelection(this, w);
                break;
            }
        }
    } else {
        const QRect band = rubberBand.normalized();
        QList<QWidget *> inside;
        // A child belongs to the band when its center lies inside, so merely touching its edge is
        // not enough.
        for (QWidget *w : treeChildren())
            if (band.contains(w->geometry().center()))
                inside << w;
        // Ctrl makes the band a toggle: if everything inside is already selected it is unselected,
        // otherwise it is all added. Without Ctrl the selection was cleared above, so the band
        // adds. An empty band changes nothing.
        bool all = !inside.isEmpty();
        for (QWidget *w : inside)
            all = all && LayoutOrganizer::isSelected(w);
        for (QWidget *w : inside) {
            if (all)
                LayoutOrganizer::unselectWidget(w);
            else
                LayoutOrganizer::addToSelection(this, w);
        }
    }
    update();
    rubberBandActive = false;
    rubberBand = QRect();
    event->accept();
}

void Splitter::paintEvent(QPaintEvent *event)
{
    QSplitter::paintEvent(event);
    if (!editMode)
        return;
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    const QMargins m = contentsMargins();
    painter.setPen(QPen(Qt::red, 1));
    // drawRect with a pen one pixel wide covers one pixel more than the given size, hence the - 1
    // here and on the outer frame.
    painter.drawRect(QRect(m.left(), m.top(), width() - m.left() - m.right() - 1, height() - m.top() - m.bottom() - 1));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    painter.setPen(QPen(Qt::green, 1));
    // The children paint over their parent, so the frame lies one pixel outside the pane: for x =
    // 10 and width 50 the lines run at 9 and 60.
    for (QWidget *w : LayoutOrganizer::selectedWidgets(this))
        if (w->isVisible())
            painter.drawRect(QRect(w->geometry().topLeft() - QPoint(1, 1), w->geometry().size() + QSize(1, 1)));
    // A drop line of no length means that no drag move has set one.
    if (dragOver && dropLine.p1() != dropLine.p2()) {
        painter.setPen(QPen(QBrush(Qt::blue), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(dropLine);
    }
    if (rubberBandActive) {
        painter.setPen(QPen(Qt::blue, 1));
        painter.drawRect(rubberBand);
    }
}
