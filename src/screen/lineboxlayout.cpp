/*
 * Keeps a line of child widgets in a Qt box layout, with the code common to both directions first
 * and the parts bound to columns or rows after it. The order of the Qt layout's items is the order
 * of the children, and positions, the saved JSON and the stretch text are all read from it. Every
 * placement ends in insertWidget, which reads the insertion index that a drop, a position path or
 * appendWidgets has set beforehand. Loading creates the children first and applies spacing and
 * stretch afterwards, because stretch factors belong to children already in place.
 */
#include "screen/lineboxlayout.h"

#include "screen/screenlog.h"
#include "screen/widgetfactory.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kSpacing = QStringLiteral("spacing");
const QString kStretch = QStringLiteral("stretch");
const QString kChildren = QStringLiteral("children");
const QString kPosition = QStringLiteral("position");

// Reads comma-separated integers for n items; after the last comma reading starts again at the
// beginning of the text, so a short list repeats. False when a part is not an integer.
bool parseCyclic(const QString &text, int n, QVector<int> *factors)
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
        // After the last comma indexOf returned -1, so start becomes 0 and reading wraps: "1,2"
        // for three items gives 1, 2, 1. With n of 0 the text is not looked at and the result is
        // true.
        start = comma + 1;
    }
    return true;
}
} // namespace

// Gives null for an index outside the line and for an item that holds no widget, so callers can
// pass an index unchecked but must test the result.
QWidget *LineBoxLayout::itemWidget(int i) const
{
    if (i < 0 || i >= boxLayout->count())
        return nullptr;
    QLayoutItem *item = boxLayout->itemAt(i);
    return item ? item->widget() : nullptr;
}

void LineBoxLayout::initJson()
{
    BoxLayout::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("LineBoxLayout"));
    setJsonValue(kStretch, stretchText());
    setJsonValue(kSpacing, boxLayout->spacing());
}

void LineBoxLayout::fromJson(const QJsonObject &json)
{
    fromJsonBase(json);
    const QJsonValue children = json.value(kChildren);
    if (children.isArray()) {
        QJsonArray arr = children.toArray();
        QVector<QJsonObject> objs;
        for (const QJsonValue &v : arr)
            objs << v.toObject();
        // Children are inserted in the order of their stored positions, not of the array. A
        // missing position reads as 0, and the stable sort keeps equal positions in array order.
        std::stable_sort(objs.begin(), objs.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(kPosition).toVariant().toULongLong() < b.value(kPosition).toVariant().toULongLong();
        });
        const WidgetFactory factory;
        for (const QJsonObject &obj : objs) {
            QWidget *w = factory.createWidget(obj.value(QStringLiteral("typeStr")).toString(), this, obj);
            // With the insertion index at -1, as the constructors leave it, each child goes to the
            // end, which keeps the sorted order.
            insertWidget(w);
        }
    }
    const QJsonValue spacing = json.value(kSpacing);
    // A spacing that is no number leaves the current one. The lower bound -1 is kept because Qt
    // takes a negative spacing as the style's default.
    if (spacing.isDouble())
        setSpacing(qBound(-1, spacing.toInt(), kMaxLayoutIndex), true);
    // This has to follow the insertion of the children: setStretch covers just the children
    // present at the time of the call.
    const QJsonValue stretch = json.value(kStretch);
    if (stretch.isString())
        setStretch(stretch.toString(), true);
}

QJsonObject LineBoxLayout::toJson()
{
    QJsonObject json = WidgetBase::toJson();
    QJsonArray children;
    for (int i = 0; i < boxLayout->count(); ++i) {
        auto *wb = dynamic_cast<WidgetBase *>(itemWidget(i));
        if (!wb)
            continue;
        QJsonObject c = wb->toJson();
        // The position is the item's index, so a skipped item leaves a gap in the numbers; loading
        // uses them for ordering only.
        c.insert(kPosition, i);
        children.append(c);
    }
    json.insert(kChildren, children);
    return json;
}

void LineBoxLayout::insertWidget(QWidget *w)
{
    int &idx = index();
    // An index out of range turns into -1, which appends: with three children, 3 still inserts at
    // the end and 4 becomes -1. The tree item gets the same place as the widget, so both orders
    // agree.
    const int at = (idx < 0 || idx > boxLayout->count()) ? -1 : idx;
    boxLayout->insertWidget(at, w, 0);
    insertTreeItem(w, at);
    adoptWidget(w);
}

QVector<QWidget *> LineBoxLayout::insertWidgets(QVector<QWidget *> widgets)
{
    const bool h = horizontal();
    // Widgets are put in by where they lie on screen, left to right or top to bottom, whatever
    // order the caller lists them in; the returned list has that order too.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [h](QWidget *a, QWidget *b) { return h ? a->x() < b->x() : a->y() < b->y(); });
    for (QWidget *w : widgets) {
        insertWidget(w);
        // Moves past the widget just placed: starting at 1, two widgets land at 1 and 2 and the
        // index ends at 3. At -1 it must stay, since raising it to 0 would put the next widget
        // first.
        if (index() >= 0)
            ++index();
    }
    return widgets;
}

QVector<QWidget *> LineBoxLayout::appendWidgets(QVector<QWidget *> widgets)
{
    index() = boxLayout->count();
    return insertWidgets(widgets);
}

QWidget *LineBoxLayout::takeWidget(QWidget *w)
{
    BoxLayout::takeWidget(w);
    // Drops only the layout's item; the widget lives on and goes back to the caller.
    boxLayout->removeWidget(w);
    repaint();
    return w;
}

QVector<int> LineBoxLayout::getWidgetPosition(QWidget *w)
{
    // A widget that is not in this line gives an empty path, which insertWidgetAtPosition and
    // deleteWidgetAtPosition both ignore.
    const int i = boxLayout->indexOf(w);
    return i < 0 ? QVector<int>() : QVector<int>{i};
}

void LineBoxLayout::insertWidgetAtPosition(const QVector<int> &path, QWidget *w)
{
    if (path.size() != 1)
        return;
    index() = path.at(0);
    insertWidget(w);
}

QMap<QString, QVector<int>> LineBoxLayout::getWidgetsPositions()
{
    QMap<QString, QVector<int>> out;
    for (int i = 0; i < boxLayout->count(); ++i)
        if (auto *wb = dynamic_cast<WidgetBase *>(itemWidget(i)))
            out.insert(wb->getId(), {i});
    return out;
}

void LineBoxLayout::deleteWidgetAtPosition(const QVector<int> &path)
{
    if (path.isEmpty())
        return;
    if (QWidget *w = itemWidget(path.at(0)))
        deleteWidget(w);
}

void LineBoxLayout::deleteWidget(QWidget *w)
{
    // The selection has to let go of the widget while the pointer is still valid, so this comes
    // before the delete.
    LayoutOrganizer::unselectWidget(w);
    boxLayout->removeWidget(w);
    delete w;
    update();
}

QVector<QWidget *> LineBoxLayout::takeAllWidgets()
{
    QVector<QWidget *> out;
    while (boxLayout->count() > 0) {
        // takeAt hands the item over to the caller, so it is deleted here; that does not delete
        // its widget.
        QLayoutItem *item = boxLayout->takeAt(0);
        if (item->widget())
            out << item->widget();
        delete item;
    }
    const auto items = treeParentItem()->takeChildren();
    Q_UNUSED(items)
    return out;
}

bool LineBoxLayout::hasVisibleWidgets() const
{
    // Qt counts a layout as empty when its items are all hidden, so this can be false while
    // isEmpty, which counts items, is false as well.
    return !boxLayout->isEmpty();
}

bool LineBoxLayout::isRowHidden(int i) const
{
    QWidget *w = itemWidget(i);
    return !w || w->isHidden();
}

bool LineBoxLayout::isEmpty() const
{
    return boxLayout->count() == 0;
}

void LineBoxLayout::setSpacing(int spacing, bool writeJson)
{
    boxLayout->setSpacing(spacing);
    if (writeJson)
        setJsonValue(kSpacing, spacing);
}

bool LineBoxLayout::setStretch(const QString &text, bool writeJson)
{
    const int n = count();
    QVector<int> factors;
    // All factors are parsed before the first is set, so a bad text changes neither the layout nor
    // the stored value.
    if (!parseCyclic(text, n, &factors))
        return false;
    for (int i = 0; i < n; ++i)
        boxLayout->setStretch(i, factors.at(i));
    if (writeJson)
        setJsonValue(kStretch, text);
    return true;
}

// Joins one factor per child, such as "1, 0, 2"; parseCyclic trims the parts, so setStretch reads
// the text back.
QString LineBoxLayout::stretchText() const
{
    QStringList parts;
    for (int i = 0; i < count(); ++i)
        parts << QString::number(boxLayout->stretch(i));
    return parts.join(QStringLiteral(", "));
}

// ---- horizontal

HBoxLayout::HBoxLayout(QWidget *parent) : LineBoxLayout(parent)
{
    boxLayout = new QHBoxLayout;
    setLayout(boxLayout);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    insertionColumn = -1;
    takeIdWithPrefix(QStringLiteral("HBoxLayout_"));
}

void HBoxLayout::initJson()
{
    LineBoxLayout::initJson();
    // Comes after the base call, which writes its own typeStr.
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Horizontal Layout"));
}

int HBoxLayout::columnCount() const
{
    return boxLayout->count();
}

int HBoxLayout::columnLeft(int i, int fallback) const
{
    // The result never lies left of the fallback: with fallback 40, a child starting at 30 gives
    // 40.
    QWidget *w = itemWidget(i);
    return w ? qMax(fallback, w->geometry().left()) : fallback;
}

int HBoxLayout::columnRight(int i, int fallback) const
{
    QWidget *w = itemWidget(i);
    return w ? qMax(fallback, w->geometry().right()) : fallback;
}

void HBoxLayout::locateDrop(QPoint pos)
{
    // A line without zones takes the drop at index 0 and marks the whole inner area.
    if (columnZones.isEmpty()) {
        insertionColumn = 0;
        dropMark = innerRect;
        return;
    }
    int i = 0;
    // The loop stops short of the last zone, so a point beyond them all falls into that one: with
    // right edges 49, 149 and 199, x = 120 gives 1 and x = 500 gives 2.
    for (; i < columnZones.size() - 1; ++i)
        if (pos.x() <= columnZones.at(i).right())
            break;
    insertionColumn = i;
    const QRect &s = columnSeparators.at(i);
    dropMark = QRect(QPoint(s.left(), 0), QPoint(s.right(), height() - 1));
}

// ---- vertical

VBoxLayout::VBoxLayout(QWidget *parent) : LineBoxLayout(parent)
{
    boxLayout = new QVBoxLayout;
    setLayout(boxLayout);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    insertionRow = -1;
    takeIdWithPrefix(QStringLiteral("VBoxLayout_"));
}

void VBoxLayout::initJson()
{
    LineBoxLayout::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Vertical Layout"));
}

int VBoxLayout::rowCount() const
{
    return boxLayout->count();
}

int VBoxLayout::rowTop(int i, int fallback) const
{
    QWidget *w = itemWidget(i);
    return w ? qMax(fallback, w->geometry().top()) : fallback;
}

int VBoxLayout::rowBottom(int i, int fallback) const
{
    QWidget *w = itemWidget(i);
    return w ? qMax(fallback, w->geometry().bottom()) : fallback;
}

void VBoxLayout::locateDrop(QPoint pos)
{
    if (rowZones.isEmpty()) {
        insertionRow = 0;
        dropMark = innerRect;
        return;
    }
    int i = 0;
    // Same search as in the horizontal layout, by lower edges; the index found also picks the
    // separator to mark.
    for (; i < rowZones.size() - 1; ++i)
        if (pos.y() <= rowZones.at(i).bottom())
            break;
    insertionRow = i;
    const QRect &s = rowSeparators.at(i);
    dropMark = QRect(QPoint(0, s.top()), QPoint(width() - 1, s.bottom()));
}
