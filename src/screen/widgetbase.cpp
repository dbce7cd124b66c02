/*
 * Keeps each screen widget's definition in a JSON store and applies it to the Qt widget that the
 * same object also is. A description enters through fromJson, which checks each key's type and
 * passes the value on, mostly to a setter that changes Qt first and then the store; toJson hands
 * the store back. Ids pass through setId, which keeps two static maps in step, one by widget and
 * one by id. SetAside moves those maps and the value bindings out of the way of a new screen build
 * and can put them back.
 */
#include "screen/widgetbase.h"

#include "config/datapaths.h"
#include "screen/screenextent.h"
#include "screen/screenlog.h"
#include "screen/screenopenguard.h"
#include "screen/sheetpictures.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetkeys.h"

#include <QBrush>
#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>

// Points into the innermost live SetAside, so it has to be moved off that hold before the hold's
// data goes.
QSet<const WidgetBase *> *WidgetBase::destroyedWhileSetAside = nullptr;
QMap<WidgetBase *, QString> WidgetBase::widgetIds;
// A list for each id, as two widgets can share one: A releases "x", B takes it, then A takes "x"
// back because its store still says so.
QHash<QString, QVector<WidgetBase *>> WidgetBase::widgetsById;
// setJsonValue mirrors these keys as Qt properties, which lets a style sheet select widgets by id
// or group.
const QStringList WidgetBase::qtPropertyKeys = {QStringLiteral("id"), QStringLiteral("group")};
std::function<QString(const QString &, const QString &, const QString &)> WidgetBase::scriptFilePicker
        = [](const QString &caption, const QString &folder, const QString &filter) {
              return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
          };

namespace {

const QString kTypeStr = QStringLiteral("typeStr");
using widgetkeys::kCss;
using widgetkeys::kGroup;
using widgetkeys::kId;
const QString kGeometry = QStringLiteral("geometry");
using widgetkeys::kBlockKeyEvents;
using widgetkeys::kBottomMargin;
using widgetkeys::kHPolicy;
using widgetkeys::kLeftMargin;
using widgetkeys::kMinHeight;
using widgetkeys::kMinWidth;
using widgetkeys::kRightMargin;
using widgetkeys::kTopMargin;
using widgetkeys::kVPolicy;

// Geometry coordinates are kept within Qt's widget size limit, so that width and height
// (right - left + 1) never overflow an int whatever a screen file holds.
int clampCoordinate(qint32 v)
{
    // With both ends at the limit of 16777215, the widest rectangle is 2 * 16777215 + 1 =
    // 33554431, well inside an int.
    return qBound(-QWIDGETSIZE_MAX, static_cast<int>(v), QWIDGETSIZE_MAX);
}

int sizeFromJson(const QJsonValue &v)
{
    return jsonNumberToInt(v.toDouble(), 0, QWIDGETSIZE_MAX, 0);
}

int marginFromJson(const QJsonValue &v)
{
    return jsonNumberToInt(v.toDouble(), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, 0);
}

// The whole int range is let through, as policyFromInt sorts out afterwards which numbers are
// policies.
int policyNumberFromJson(const QJsonValue &v)
{
    return jsonNumberToInt(v.toDouble(), INT_MIN, INT_MAX, QSizePolicy::Ignored);
}

} // namespace

WidgetBase::WidgetBase() : QTreeWidgetItem(0), delegate(new WidgetBaseDelegate(this))
{
    setForeground(1, QBrush(Qt::darkBlue));
}

// The concrete class is already gone here and qwidget() would give null, so only the object's
// address is used, as a key to take it out of the shared records.
WidgetBase::~WidgetBase()
{
    // A hold still has this address in its saved maps; noting it here keeps restore() from
    // bringing back a dangling pointer.
    if (destroyedWhileSetAside)
        destroyedWhileSetAside->insert(this);
    ValueChangedWithArgumentManager::getInstance().unregisterInput(this, QString());
    forgetId();
}

// Does nothing for a widget that is not recorded, as after releaseId or clearIdMap. Otherwise the
// widget's own entry names the list to search, so no other id is touched.
void WidgetBase::forgetId()
{
    const auto it = widgetIds.find(this);
    if (it == widgetIds.end())
        return;
    const auto byId = widgetsById.find(it.value());
    if (byId != widgetsById.end()) {
        byId->removeOne(this);
        // An empty list must not stay behind: setId takes the mere presence of the key as "id in
        // use", and the id could not be given again.
        if (byId->isEmpty())
            widgetsById.erase(byId);
    }
    // Erased last, since the look-up above reads the id through this entry.
    widgetIds.erase(it);
}

// Forgetting first keeps a widget in one list at most, and once in it, however often it is
// recorded.
void WidgetBase::recordId(const QString &id)
{
    forgetId();
    widgetIds.insert(this, id);
    widgetsById[id].append(this);
}

// A cast across to the sibling base class. It also gives null while WidgetBase itself is being
// constructed, so nothing that needs the Qt side works from its constructor.
QWidget *WidgetBase::qwidget()
{
    return dynamic_cast<QWidget *>(this);
}

const QWidget *WidgetBase::qwidget() const
{
    return dynamic_cast<const QWidget *>(this);
}

// Sorts the tree in reading order by the widgets' centres, top to bottom and then left to right.
// Geometry is relative to the parent widget, so the order means something among siblings.
bool WidgetBase::operator<(const QTreeWidgetItem &other) const
{
    const auto *otherBase = dynamic_cast<const WidgetBase *>(&other);
    const QWidget *a = qwidget();
    const QWidget *b = otherBase ? otherBase->qwidget() : nullptr;
    if (!a || !b)
        return QTreeWidgetItem::operator<(other);
    const QRect ga = a->geometry();
    const QRect gb = b->geometry();
    const int hcA = ga.x() + ga.width() / 2;
    const int vcA = ga.y() + ga.height() / 2;
    const int hcB = gb.x() + gb.width() / 2;
    const int vcB = gb.y() + gb.height() / 2;
    // Centres less than 3 pixels apart in height count as one row: (200, 100) and (50, 102) differ
    // by 2, so the second comes first by its x.
    if (qAbs(vcA - vcB) < 3)
        return hcA < hcB;
    return vcA < vcB;
}

// Takes the sizes and margins from the Qt widget, not from the store. Run after fromJson, it would
// replace values the store keeps as given with the bounded ones Qt holds.
void WidgetBase::initJson()
{
    setJsonValue(kTypeStr, QStringLiteral("WidgetBase"));
    // Writing a key back to itself makes sure it exists, as an empty string if it was missing.
    // This does not register the id; that is left to setId.
    setJsonValue(kId, jsonStore.value(kId).toString());
    setJsonValue(kGroup, jsonStore.value(kGroup).toString());
    setJsonValue(kCss, jsonStore.value(kCss).toString());
    QWidget *w = qwidget();
    setJsonValue(kGeometry, w ? encodeGeometry(w->geometry()) : QString());
    setJsonValue(kBlockKeyEvents, getBlockKeyEvents());
    if (!w)
        return;
    setJsonValue(kHPolicy, static_cast<int>(w->sizePolicy().horizontalPolicy()));
    setJsonValue(kVPolicy, static_cast<int>(w->sizePolicy().verticalPolicy()));
    // The minimum size in force (the factory's 16 x 16 for a screen widget), as it is what a
    // description without one keeps: a stored 0 would read back as another minimum, and the
    // layouts (and a splitter's panes scaled to the room left) would change with every save.
    setJsonValue(kMinWidth, w->minimumWidth());
    setJsonValue(kMinHeight, w->minimumHeight());
    const QMargins m = w->contentsMargins();
    setJsonValue(kLeftMargin, m.left());
    setJsonValue(kRightMargin, m.right());
    setJsonValue(kTopMargin, m.top());
    setJsonValue(kBottomMargin, m.bottom());
}

// A key that is missing or of the wrong type leaves the present value alone, except that a missing
// id is replaced by a generated one. An id held by another widget is refused, and this widget
// keeps the one it had.
void WidgetBase::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value(kId);
    if (id.isString())
        setId(id.toString(), true);
    else
        makeUniqueId();
    if (json.value(kGroup).isString())
        setJsonValue(kGroup, json.value(kGroup));
    if (json.value(kCss).isString())
        setJsonValue(kCss, json.value(kCss));
    if (json.value(kBlockKeyEvents).isBool())
        setJsonValue(kBlockKeyEvents, json.value(kBlockKeyEvents));
    if (json.value(kHPolicy).isDouble())
        setHorizontalSizePolicy(policyFromInt(policyNumberFromJson(json.value(kHPolicy))), true);
    if (json.value(kVPolicy).isDouble())
        setVerticalSizePolicy(policyFromInt(policyNumberFromJson(json.value(kVPolicy))), true);
    if (json.value(kMinWidth).isDouble())
        setMinimumWidth(sizeFromJson(json.value(kMinWidth)), true);
    if (json.value(kMinHeight).isDouble())
        setMinimumHeight(sizeFromJson(json.value(kMinHeight)), true);
    if (json.value(kLeftMargin).isDouble())
        setLeftMargin(marginFromJson(json.value(kLeftMargin)), true);
    if (json.value(kRightMargin).isDouble())
        setRightMargin(marginFromJson(json.value(kRightMargin)), true);
    if (json.value(kTopMargin).isDouble())
        setTopMargin(marginFromJson(json.value(kTopMargin)), true);
    if (json.value(kBottomMargin).isDouble())
        setBottomMargin(marginFromJson(json.value(kBottomMargin)), true);
    // Geometry comes last, with the minimum sizes already in force: the setters above may have
    // grown the widget and stored that size, and the rectangle read here has the final word within
    // those minimums.
    if (json.value(kGeometry).isString())
        setGeometry(decodeGeometry(json.value(kGeometry).toString()), true);
}

// Changes made through a setter with toJson false do not appear here, as they never reach the
// store.
QJsonObject WidgetBase::toJson()
{
    return jsonStore;
}

void WidgetBase::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("WidgetBase_"));
}

// With <prefix>1 and <prefix>3 held by others, the first call to setId fails and the second takes
// <prefix>2. A widget whose store already says <prefix>1 simply keeps it.
void WidgetBase::makeUniqueIdWithPrefix(const QString &prefix)
{
    // At most one number per live widget is taken, so the walk ends within that many steps.
    for (int n = 1; n > 0; ++n)
        if (setId(prefix + QString::number(n), true))
            return;
}

// With toJson false the maps take the new id while the store keeps the old one, and so do getId
// and the tree text.
bool WidgetBase::setId(const QString &id, bool toJson)
{
    const QString current = getId();
    // Tested before anything is touched, so a refusal leaves maps, store and tree as they were.
    if (id != current && widgetsById.contains(id))
        return false;
    forgetId();
    if (toJson)
        setJsonValue(kId, id);
    recordId(id);
    updateTreeTexts();
    return true;
}

void WidgetBase::releaseId()
{
    forgetId();
}

// Store writes go through here so that the Qt property and the tree text cannot fall behind the
// store.
void WidgetBase::setJsonValue(const QString &key, const QJsonValue &value)
{
    jsonStore.insert(key, value);
    if (qtPropertyKeys.contains(key))
        setQtProperty(key.toUtf8(), value.toVariant());
    if (key == kId || key == kTypeStr)
        updateTreeTexts();
}

QJsonValue WidgetBase::getJsonValue(const QString &key) const
{
    return jsonStore.value(key);
}

QString WidgetBase::getId() const
{
    return jsonStore.value(kId).toString();
}

// The default counts only until the store holds a bool. initJson writes one, so a class with
// another default has to set it before initJson runs.
bool WidgetBase::getBlockKeyEvents() const
{
    const QJsonValue v = jsonStore.value(kBlockKeyEvents);
    return v.isBool() ? v.toBool() : blockKeyEventsDefault;
}

void WidgetBase::setQtProperty(const QByteArray &name, const QVariant &value)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    // Qt styles the widget again at once, opening what its sheet and the value name.
    const ScreenOpenGuard::ScreenWork forTheScreen;
    w->setProperty(name.constData(), value);
    // Qt evaluates property selectors when it polishes a widget; without this call the new value
    // would be set but the old look would stay.
    w->style()->polish(w);
}

QFont WidgetBase::shownFont(const QFont &font)
{
    bool bounded = false;
    const QFont shown = screenextent::bounded(font, &bounded);
    if (bounded)
        SheetPictures::tellFor(
                qwidget(), QStringLiteral("font"),
                QCoreApplication::translate("WidgetBase", "The font %1 of the widget %2 is taken as %3: %4")
                        .arg(font.toString(), getId(), shown.toString(), screenextent::fontBoundReason()));
    return shown;
}

// The group lives in the store alone, from where setJsonValue passes it to Qt, so a call with
// toJson false has no effect.
void WidgetBase::setGroup(const QString &group, bool toJson)
{
    if (toJson)
        setJsonValue(kGroup, group);
}

// Stores the text only; no style sheet is set on the Qt widget here.
void WidgetBase::setCss(const QString &css, bool toJson)
{
    if (toJson)
        setJsonValue(kCss, css);
}

void WidgetBase::setBlockKeyEvents(bool block, bool toJson)
{
    if (toJson)
        setJsonValue(kBlockKeyEvents, block);
}

void WidgetBase::setGeometry(const QRect &rect, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    w->setGeometry(screenextent::bounded(rect));
    // Stores what Qt took rather than what was asked: a 10 x 10 rectangle on a widget with a 16 x
    // 16 minimum is stored as 16 x 16.
    if (toJson)
        setJsonValue(kGeometry, encodeGeometry(w->geometry()));
    w->update();
}

void WidgetBase::setHorizontalSizePolicy(QSizePolicy::Policy policy, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    // Works on a copy of the whole policy, so the other axis and the stretch factors stay as they
    // are.
    QSizePolicy sp = w->sizePolicy();
    sp.setHorizontalPolicy(policy);
    w->setSizePolicy(sp);
    if (toJson)
        setJsonValue(kHPolicy, static_cast<int>(policy));
    w->update();
}

void WidgetBase::setVerticalSizePolicy(QSizePolicy::Policy policy, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    QSizePolicy sp = w->sizePolicy();
    sp.setVerticalPolicy(policy);
    w->setSizePolicy(sp);
    if (toJson)
        setJsonValue(kVPolicy, static_cast<int>(policy));
    w->update();
}

void WidgetBase::storeGrownGeometry(const QWidget *w, const QRect &before)
{
    // Qt grows a widget that is smaller than its new minimum size at once. The stored geometry
    // follows, so that what is saved is the size the widget took: read again, the stored size is
    // held to the same minimum and comes back unchanged.
    if (w->geometry() != before)
        setJsonValue(kGeometry, encodeGeometry(w->geometry()));
}

void WidgetBase::setMinimumWidth(int v, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    v = qBound(0, v, QWIDGETSIZE_MAX);
    // Must be taken before the minimum is applied, as Qt resizes at once. A widget 50 wide given a
    // minimum of 80 is 80 wide afterwards, and the difference from this rectangle is what gets the
    // new geometry stored.
    const QRect before = w->geometry();
    // The file keeps the size it says; Qt gets what a screen can show.
    w->setMinimumWidth(screenextent::boundedWidth(v));
    if (toJson) {
        setJsonValue(kMinWidth, v);
        storeGrownGeometry(w, before);
    }
    w->update();
}

void WidgetBase::setMinimumHeight(int v, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    v = qBound(0, v, QWIDGETSIZE_MAX);
    const QRect before = w->geometry();
    w->setMinimumHeight(screenextent::boundedHeight(v));
    if (toJson) {
        setJsonValue(kMinHeight, v);
        storeGrownGeometry(w, before);
    }
    w->update();
}

namespace {
// Qt sets the four margins together, so the present ones are read, one is changed by f, and all
// are written back. The bound applies to what Qt gets; the callers store the number as given.
template<class F>
void changeMargin(QWidget *w, F &&f)
{
    QMargins m = w->contentsMargins();
    f(m);
    // Within what a screen shows, as every size that reaches Qt.
    const int most = screenextent::maxLength();
    w->setContentsMargins(qBound(-most, m.left(), most), qBound(-most, m.top(), most), qBound(-most, m.right(), most),
                          qBound(-most, m.bottom(), most));
}
} // namespace

void WidgetBase::setLeftMargin(int v, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    changeMargin(w, [v](QMargins &m) { m.setLeft(v); });
    if (toJson)
        setJsonValue(kLeftMargin, v);
    w->update();
}

void WidgetBase::setRightMargin(int v, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    changeMargin(w, [v](QMargins &m) { m.setRight(v); });
    if (toJson)
        setJsonValue(kRightMargin, v);
    w->update();
}

void WidgetBase::setTopMargin(int v, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    changeMargin(w, [v](QMargins &m) { m.setTop(v); });
    if (toJson)
        setJsonValue(kTopMargin, v);
    w->update();
}

void WidgetBase::setBottomMargin(int v, bool toJson)
{
    QWidget *w = qwidget();
    if (!w)
        return;
    changeMargin(w, [v](QMargins &m) { m.setBottom(v); });
    if (toJson)
        setJsonValue(kBottomMargin, v);
    w->update();
}

// Reads the store, so it has to run after the store was changed.
void WidgetBase::updateTreeTexts()
{
    setText(0, jsonStore.value(kId).toString());
    setText(1, jsonStore.value(kTypeStr).toString());
}

void WidgetBase::updateWidget()
{
    if (QWidget *w = qwidget())
        w->update();
}

// The parent here is the one in the editor's tree, not the Qt parent widget; a top-level item has
// none and nothing happens.
void WidgetBase::updateParent()
{
    auto *p = dynamic_cast<WidgetBase *>(parent());
    if (p)
        p->updateWidget();
}

// Takes over the editor in either case, so a caller must not use the pointer after false.
bool WidgetBase::appendEditorRow(QList<EditorRow> &rows, const QString &caption, QWidget *editor)
{
    if (caption != QLatin1String("classLabel")) {
        for (const EditorRow &r : rows) {
            if (r.first == caption) {
                delete editor;
                return false;
            }
        }
    }
    rows.append({caption, editor});
    return true;
}

// Widgets that still exist keep their stored ids but are no longer recorded. When one of them is
// destroyed later it finds no entry, and a new widget that took the same id stays registered.
void WidgetBase::clearIdMap()
{
    widgetIds.clear();
    widgetsById.clear();
}

struct WidgetBase::SetAside::Taken
{
    QMap<WidgetBase *, QString> ids;
    QHash<QString, QVector<WidgetBase *>> byId;
    ValueChangedWithArgumentManager::Bindings bindings;
    QSet<const WidgetBase *> destroyed;
    // The set of the enclosing hold, or null, which makes nested holds a chain.
    QSet<const WidgetBase *> *outer = nullptr;
};

WidgetBase::SetAside::SetAside() : taken(std::make_unique<Taken>())
{
    // The maps are handed over whole, which leaves them empty for the build.
    taken->ids.swap(widgetIds);
    taken->byId.swap(widgetsById);
    taken->bindings = ValueChangedWithArgumentManager::getInstance().takeAll();
    // Saved before the redirect, so that the end of this hold can hand recording back to the outer
    // one. Holds must therefore end in the reverse order of their start.
    taken->outer = destroyedWhileSetAside;
    destroyedWhileSetAside = &taken->destroyed;
}

// Without a restore(), the ids and bindings set aside are dropped, which is what a successful
// build wants.
WidgetBase::SetAside::~SetAside()
{
    if (!taken)
        return;
    destroyedWhileSetAside = taken->outer;
    // The outer hold may have the same widgets in its own maps and has to learn which of them died
    // meanwhile.
    if (destroyedWhileSetAside)
        *destroyedWhileSetAside += taken->destroyed;
}

void WidgetBase::SetAside::restore()
{
    if (!taken)
        return;
    // Emptying the member first turns a second restore() and the destructor into no-ops. The local
    // pointer keeps the data alive to the end, which the reference to the destroyed set relies on.
    std::unique_ptr<Taken> t = std::move(taken);
    destroyedWhileSetAside = t->outer;
    const QSet<const WidgetBase *> &gone = t->destroyed;
    // What the widgets made since then registered goes: they are the failed build's, destroyed.
    widgetIds.clear();
    widgetsById.clear();
    for (auto it = t->ids.constBegin(); it != t->ids.constEnd(); ++it)
        if (!gone.contains(it.key()))
            widgetIds.insert(it.key(), it.value());
    for (auto it = t->byId.constBegin(); it != t->byId.constEnd(); ++it) {
        QVector<WidgetBase *> alive;
        for (WidgetBase *w : it.value())
            if (!gone.contains(w))
                alive << w;
        // An id whose widgets all died gets no entry, so it is free again.
        if (!alive.isEmpty())
            widgetsById.insert(it.key(), alive);
    }
    // Generic because one routine serves all three binding maps. It removes the entries of
    // destroyed widgets, then any key left with an empty list.
    const auto keepAlive = [&gone](auto &map) {
        for (auto it = map.begin(); it != map.end();) {
            auto &list = it.value();
            // Walks backwards, so that a removal does not shift entries still to be looked at.
            for (int i = list.size() - 1; i >= 0; --i)
                if (gone.contains(list.at(i).widget))
                    list.removeAt(i);
            it = list.isEmpty() ? map.erase(it) : std::next(it);
        }
    };
    keepAlive(t->bindings.params);
    keepAlive(t->bindings.ioPins);
    keepAlive(t->bindings.ioSignals);
    // Handed over only after the filtering, or the manager would get pointers to destroyed
    // widgets. The set of destroyed widgets is a separate member and stays valid after this move.
    ValueChangedWithArgumentManager::getInstance().restoreAll(std::move(t->bindings));
    // A widget destroyed here was set aside by an outer hold too.
    if (destroyedWhileSetAside)
        *destroyedWhileSetAside += gone;
}

// Counts recorded widgets, not distinct ids: two widgets sharing one id count as 2.
int WidgetBase::idMapSize()
{
    return widgetIds.size();
}

WidgetBase *WidgetBase::findById(const QString &id)
{
    // Ids are unique but for widgets that took over the id they already carried: the one first
    // in the widget order answers, as a walk over every widget would find it.
    const auto it = widgetsById.constFind(id);
    if (it == widgetsById.constEnd() || it->isEmpty())
        return nullptr;
    // std::less gives a total order even for unrelated pointers, which plain < does not promise.
    return *std::min_element(it->constBegin(), it->constEnd(), std::less<WidgetBase *>());
}

// Lets only numbers that name a Qt policy reach the cast. Ignored itself, 13, takes the default
// branch, as do numbers without a meaning such as 2 or 6.
QSizePolicy::Policy WidgetBase::policyFromInt(int value)
{
    switch (value) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
        return static_cast<QSizePolicy::Policy>(value);
    default:
        return QSizePolicy::Ignored;
    }
}

// The text is Base64 of left, top, right and bottom as 32-bit integers: 16 bytes, 24 characters. A
// 100 x 50 rectangle at (10, 20) is written as 10, 20, 109, 69. The fixed stream version keeps the
// format the same under a newer Qt.
QString WidgetBase::encodeGeometry(const QRect &rect)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << rect;
    return QString::fromLatin1(bytes.toBase64());
}

// Reads the four numbers singly instead of a QRect, so each can be checked and clamped. Text with
// no data gives four zeros, which is a 1 x 1 rectangle at the origin, as right and bottom are
// inclusive.
QRect WidgetBase::decodeGeometry(const QString &text)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toUtf8());
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    qint32 c[4] = {0, 0, 0, 0};
    for (qint32 &v : c) {
        in >> v; // past the end reads as 0
        // The stream's status stays failed once it fails, so a text cut short gives zeros from
        // that point on.
        if (in.status() != QDataStream::Ok)
            v = 0;
    }
    QRect r;
    r.setCoords(clampCoordinate(c[0]), clampCoordinate(c[1]), clampCoordinate(c[2]), clampCoordinate(c[3]));
    return r;
}

ScriptNameAndLocation WidgetBase::scriptFromPath(const QString &path, bool *outside)
{
    if (outside)
        *outside = false;
    ScriptNameAndLocation result;
    const QFileInfo info(path);
    const QString folder = path.isEmpty() ? QString() : QDir::toNativeSeparators(info.absolutePath());
    // No path, as from a cancelled dialog, is not an error: the result is empty and outside stays
    // false, so chooseScript shows no warning.
    if (folder.isEmpty())
        return result;
    const QString profileDir = QDir::toNativeSeparators(profileScriptsDir());
    const QString screenDir = QDir::toNativeSeparators(currentScreenScriptsDir());
    // The folder itself or one below it; the profile's folder is tested first.
    const auto within = [&folder](const QString &dir) {
        // The separator is part of the test so that a neighbour such as "scripts2" does not pass
        // as being below "scripts".
        return !dir.isEmpty() && (folder == dir || folder.startsWith(dir + QDir::separator()));
    };
    if (within(profileDir)) {
        result.location = Profile;
    } else if (within(screenDir)) {
        result.location = Screen;
    } else {
        // A script outside both folders could not be found again at run time: bind nothing.
        if (outside)
            *outside = true;
        return result;
    }
    QString name = info.fileName();
    // Only the last ending goes: "start.b.py" becomes "start.b".
    if (name.endsWith(QLatin1String(".py")))
        name.chop(3);
    result.scriptName = name;
    return result;
}

bool WidgetBase::isPlainScriptName(const QString &name)
{
    if (name.isEmpty())
        return true;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Both slashes and the colon are refused on every platform, as a name written on one
        // system may be read on another. Dots inside a name are fine: "start.v2" passes, "a/b" and
        // "C:x" do not.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Returns an empty script name both for a cancelled choice and for a file outside the folders;
// only the second is logged and shown to the operator, in a box that blocks until closed.
ScriptNameAndLocation WidgetBase::chooseScript()
{
    const QString path = scriptFilePicker ? scriptFilePicker(QObject::tr("Select script"), currentScreenScriptsDir(),
                                                             QObject::tr("Python (*.py)"))
                                          : QString();
    bool outside = false;
    const ScriptNameAndLocation s = scriptFromPath(path, &outside);
    if (outside) {
        qCWarning(lcScreen) << "script outside the scripts folders not bound:" << path;
        QMessageBox box(QMessageBox::Warning, QString(), QObject::tr("Script location invalid."));
        box.setModal(true);
        box.exec();
    }
    return s;
}
