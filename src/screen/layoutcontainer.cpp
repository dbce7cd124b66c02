#include "screen/layoutcontainer.h"

#include "screen/layoutorganizer.h"
#include "screen/screenlog.h"
#include "screen/widgetkeys.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <cmath>
#include <memory>

namespace {
using widgetkeys::kLayoutType;
const QString kLayout = QStringLiteral("layout");
} // namespace

LayoutContainer::LayoutContainer() : containerDelegate(new LayoutContainerDelegate(this))
{
    QFont italic = font(2);
    italic.setItalic(true);
    setFont(2, italic);
    setForeground(1, QBrush(Qt::darkMagenta));
    setForeground(2, QBrush(Qt::darkGreen));
    setLayoutIcon(FreeLayoutKind);
}

LayoutContainer::~LayoutContainer()
{
    // The placed widgets' items hang under this item, whose destruction would delete them while
    // their layout widget still holds them. They go with the layout widget (a Qt child) instead.
    takeChildren();
}

InnerLayout *LayoutContainer::innerLayout()
{
    return dynamic_cast<InnerLayout *>(getLayout());
}

void LayoutContainer::setLayoutIcon(int kind)
{
    setIcon(2, QIcon(innerlayouts::iconPathOf(kind)));
    setData(2, Qt::UserRole, innerlayouts::iconPathOf(kind));
}

void LayoutContainer::updateLayoutName()
{
    auto *layout = dynamic_cast<WidgetBase *>(getLayout());
    if (!layout)
        return;
    setText(2, layout->text(0));
}

void LayoutContainer::adoptLayout(QWidget *layout)
{
    if (auto *inner = dynamic_cast<InnerLayout *>(layout))
        inner->setContainerDelegate(containerDelegate);
    // A layout built away from this container holds its widgets' items itself: they belong here.
    if (auto *item = dynamic_cast<QTreeWidgetItem *>(layout)) {
        const QList<QTreeWidgetItem *> placed = item->takeChildren();
        addChildren(placed);
    }
}

void LayoutContainer::changeLayout(int kind)
{
    if (kind == layoutType)
        return;
    QWidget *self = qwidget();
    if (!self)
        return;
    // The new layout is made before anything is taken out of the old one, so a kind that has no
    // layout leaves the container exactly as it was.
    QWidget *newLayout = innerlayouts::makeLayout(kind, self);
    if (!newLayout) {
        qCCritical(lcScreen) << Q_FUNC_INFO << "newLayout == nullptr!" << kind;
        return;
    }
    // The made layout's minimum size is the one its description holds, as for a layout read from
    // a screen file: the maker's start value would let the container squeeze the layout's
    // widgets below their own minimum, and the screen would change once saved and read again.
    if (auto *made = dynamic_cast<WidgetBase *>(newLayout)) {
        made->setMinimumWidth(made->getJsonValue(widgetkeys::kMinWidth).toInt(), false);
        made->setMinimumHeight(made->getJsonValue(widgetkeys::kMinHeight).toInt(), false);
    }
    QWidget *oldLayout = getLayout();
    QVector<QWidget *> placed;
    if (auto *old = dynamic_cast<InnerLayout *>(oldLayout))
        placed = old->takeAllWidgets();
    layoutType = kind;
    setLayoutIcon(kind);
    adoptLayout(newLayout);
    if (auto *inner = dynamic_cast<InnerLayout *>(newLayout))
        inner->addWidgets(placed);
    replaceLayout(oldLayout, newLayout);
    updateLayoutName();
}

void LayoutContainer::setLayoutType(const int &kind, bool toJson)
{
    changeLayout(kind);
    // The editor's property table holds rows of the inner layout, which is gone now: the table is
    // built again for the selection (queued, so the row that made this change finishes first).
    LayoutOrganizer::setSelectionChanged(true);
    LayoutOrganizer::notifySelectionChanged();
    if (toJson)
        setJsonValue(kLayoutType, layoutType);
}

void LayoutContainer::setEditMode(bool on)
{
    if (InnerLayout *inner = innerLayout())
        inner->setEditMode(on);
}

void LayoutContainer::setPropertyRecursive(const char *name, const QVariant &value)
{
    setQtProperty(name, value);
    if (InnerLayout *inner = innerLayout())
        inner->setPropertyRecursive(name, value);
}

void LayoutContainer::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("LayoutContainer"));
    setJsonValue(kLayoutType, layoutType);
}

void LayoutContainer::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    const QJsonValue type = json.value(kLayoutType);
    if (type.isDouble()) {
        const double v = type.toDouble();
        const int kind = (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e9) ? static_cast<int>(v) : 0;
        changeLayout(kind);
        // The store keeps the kind in force, so a kind that changed nothing is not saved.
        setJsonValue(kLayoutType, layoutType);
    }
    layoutFromJson(json);
    adoptLayout(getLayout());
    updateLayoutName();
}

QJsonObject LayoutContainer::toJson()
{
    QJsonObject json = WidgetBase::toJson();
    if (auto *layout = dynamic_cast<WidgetBase *>(getLayout()))
        json.insert(kLayout, layout->toJson());
    return json;
}

QWidget *LayoutContainer::buildLayoutFrom(const QJsonObject &layoutJson, QWidget *owner)
{
    auto holder = std::make_unique<QWidget>();
    // The description usually names the id the present layout holds (a saved screen read again):
    // the present layout lets go of it while the new one is built, and takes it back when the
    // new one is not used. Containers inside the description let go of theirs too while this
    // one's is still let go, so letting go must not take an id of its own (an empty one would
    // be held by the first and refused to the others).
    auto *present = dynamic_cast<WidgetBase *>(getLayout());
    const QString presentId = present ? present->getId() : QString();
    if (present)
        present->releaseId();
    QWidget *built = nullptr;
    try {
        built = innerlayouts::makeFromDescription(layoutJson.value(QStringLiteral("typeStr")).toString(), holder.get(),
                                                  layoutJson);
    } catch (...) {
        if (present)
            present->setId(presentId, false);
        throw;
    }
    if (!dynamic_cast<InnerLayout *>(built)) {
        // Not a layout: dropped with the holder, the old layout stays.
        qCWarning(lcScreen) << Q_FUNC_INFO << "not a layout:" << layoutJson.value(QStringLiteral("typeStr"));
        if (present)
            present->setId(presentId, false);
        return nullptr;
    }
    built->setParent(owner);
    return built;
}
