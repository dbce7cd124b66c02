/*
 * Creates layout widgets through two replaceable makers, one by kind and one by description, and
 * supplies InterimLayout as the built-in result of both. InterimLayout tracks its children in a
 * list of weak pointers and, for kinds other than free, also in a box layout. Adding and taking
 * widgets keeps that list, the Qt parent and the tree items in step. Loading a description goes
 * back through the current description maker for each child, so nested layouts are built
 * recursively.
 */
#include "screen/innerlayout.h"

#include "screen/layoutcontainer.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <stdexcept>

void LayoutContainerDelegate::updateLayoutName() const
{
    if (container)
        container->updateLayoutName();
}

namespace innerlayouts {
namespace {

// This table and the two below are indexed by kind, so their order must follow the enum and a new
// kind needs an entry in each. These texts are also what descriptions are matched against.
const char *const kTypeStrs[] = {"Free Layout", "Horizontal Layout", "Vertical Layout", "Grid Layout", "Form Layout"};
const char *const kIdPrefixes[] = {"FreeBoxLayout_", "HBoxLayout_", "VBoxLayout_", "GridBoxLayout_", "FormBoxLayout_"};
const char *const kIcons[] = {":/gfx/gui_editor_icons/freelayout.png", ":/gfx/gui_editor_icons/horizontallayout.png",
                              ":/gfx/gui_editor_icons/verticallayout.png", ":/gfx/gui_editor_icons/gridlayout.png",
                              ":/gfx/gui_editor_icons/formlayout.png"};

bool validKind(int kind)
{
    return kind >= FreeLayoutKind && kind <= FormLayoutKind;
}

QWidget *interimOfKind(int kind, QWidget *parent)
{
    if (!validKind(kind))
        return nullptr;
    auto *layout = new InterimLayout(kind, parent);
    layout->initJson();
    return layout;
}

QWidget *interimFromDescription(const QString &typeStr, QWidget *parent, const QJsonObject &json)
{
    for (int kind = FreeLayoutKind; kind <= FormLayoutKind; ++kind) {
        if (typeStr != QLatin1String(kTypeStrs[kind]))
            continue;
        auto *layout = new InterimLayout(kind, parent);
        layout->initJson();
        if (json != QJsonObject())
            layout->fromJson(json);
        return layout;
    }
    // An unknown type throws, whereas interimOfKind returns null for a bad kind. Only the five
    // layout names match, so a child described as "GroupBox" ends here while this maker is in use.
    throw std::invalid_argument("Unknown typeStr: ");
}

KindMaker &kindMaker()
{
    // Made on first use, so install works even when called during the start-up of another source
    // file.
    static KindMaker maker = interimOfKind;
    return maker;
}

DescriptionMaker &descriptionMaker()
{
    static DescriptionMaker maker = interimFromDescription;
    return maker;
}

} // namespace

void install(KindMaker k, DescriptionMaker d)
{
    // Each maker falls back on its own: passing null for one restores the built-in there and still
    // installs the other.
    kindMaker() = k ? std::move(k) : KindMaker(interimOfKind);
    descriptionMaker() = d ? std::move(d) : DescriptionMaker(interimFromDescription);
}

void reset()
{
    install(nullptr, nullptr);
}

QWidget *makeLayout(int kind, QWidget *parent)
{
    // Checking here means that an installed maker is not called with a kind outside the enum's
    // range.
    return validKind(kind) ? kindMaker()(kind, parent) : nullptr;
}

QWidget *makeFromDescription(const QString &typeStr, QWidget *parent, const QJsonObject &json)
{
    return descriptionMaker()(typeStr, parent, json);
}

QString typeStrOf(int kind)
{
    return validKind(kind) ? QString::fromLatin1(kTypeStrs[kind]) : QString();
}

QString iconPathOf(int kind)
{
    return validKind(kind) ? QString::fromLatin1(kIcons[kind]) : QString();
}

} // namespace innerlayouts

InterimLayout::InterimLayout(int kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // A free layout gets no line, and the later tests of m_line rely on that. Grid and form kinds
    // are stacked top to bottom like the vertical one.
    if (m_kind != FreeLayoutKind) {
        m_line = new QBoxLayout(m_kind == HorizontalLayoutKind ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                this);
        m_line->setContentsMargins(2, 2, 2, 2);
    }
    makeUniqueId();
}

InterimLayout::~InterimLayout()
{
    // The placed widgets are Qt children of this widget and go with it; their items must not be
    // deleted a second time with this item.
    takeChildren();
}

void InterimLayout::makeUniqueId()
{
    makeUniqueIdWithPrefix(QString::fromLatin1(innerlayouts::kIdPrefixes[m_kind]));
}

bool InterimLayout::setId(const QString &id, bool toJson)
{
    if (!WidgetBase::setId(id, toJson))
        return false;
    // Reported only once the id is accepted. Changes made before the container hands over its
    // delegate go unreported.
    if (m_containerDelegate)
        m_containerDelegate->updateLayoutName();
    return true;
}

void InterimLayout::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), innerlayouts::typeStrOf(m_kind));
}

void InterimLayout::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    const QJsonArray children = json.value(QStringLiteral("children")).toArray();
    for (const QJsonValue &c : children) {
        const QJsonObject child = c.toObject();
        QWidget *w = innerlayouts::makeFromDescription(child.value(QStringLiteral("typeStr")).toString(), this, child);
        // Appends to whatever is already placed; a null result is skipped by addWidgets.
        addWidgets({w});
    }
}

QJsonObject InterimLayout::toJson()
{
    QJsonObject json = WidgetBase::toJson();
    QJsonArray children;
    for (QWidget *w : widgets())
        if (auto *base = dynamic_cast<WidgetBase *>(w))
            children.append(base->toJson());
    json.insert(QStringLiteral("children"), children);
    return json;
}

QTreeWidgetItem *InterimLayout::treeParentItem()
{
    // Inside a container the children hang directly under the container's tree item, not under the
    // layout's.
    if (auto *container = dynamic_cast<LayoutContainer *>(parentWidget()))
        return container;
    return this;
}

QVector<QWidget *> InterimLayout::widgets() const
{
    QVector<QWidget *> list;
    // Widgets destroyed elsewhere leave null entries, which are skipped, so positions here can
    // differ from those in m_widgets. The result is a copy, so callers may change the placement
    // while looping over it.
    for (const QPointer<QWidget> &w : m_widgets)
        if (w)
            list.append(w);
    return list;
}

QVector<QWidget *> InterimLayout::takeAllWidgets()
{
    QVector<QWidget *> taken;
    for (QWidget *w : widgets()) {
        if (m_line)
            m_line->removeWidget(w);
        if (auto *item = dynamic_cast<QTreeWidgetItem *>(w))
            if (QTreeWidgetItem *p = item->parent())
                p->removeChild(item);
        // Without a parent the widget belongs to the caller, who must place or delete it.
        w->setParent(nullptr);
        taken.append(w);
    }
    m_widgets.clear();
    return taken;
}

void InterimLayout::addWidgets(const QVector<QWidget *> &placed)
{
    QTreeWidgetItem *treeParent = treeParentItem();
    for (QWidget *w : placed) {
        // The list is read again for each widget, so passing the same one twice in a call places
        // it once.
        if (!w || widgets().contains(w))
            continue;
        w->setParent(this);
        if (m_line)
            m_line->addWidget(w);
        // Changing the parent hides a widget, so it has to be shown again.
        w->show();
        if (auto *item = dynamic_cast<QTreeWidgetItem *>(w)) {
            // addChild ignores an item that still has a parent, so the old link must go first.
            if (QTreeWidgetItem *p = item->parent())
                p->removeChild(item);
            treeParent->addChild(item);
        }
        m_widgets.append(w);
    }
}

void InterimLayout::setContainerDelegate(const QSharedPointer<LayoutContainerDelegate> &containerDelegate)
{
    m_containerDelegate = containerDelegate;
}

void InterimLayout::setEditMode(bool on)
{
    for (QWidget *w : widgets()) {
        if (auto *layout = dynamic_cast<InnerLayout *>(w))
            layout->setEditMode(on);
        else if (auto *container = dynamic_cast<LayoutContainer *>(w))
            container->setEditMode(on);
        else
            w->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    }
}

void InterimLayout::setPropertyRecursive(const char *name, const QVariant &value)
{
    for (QWidget *w : widgets()) {
        // Nested layouts must be tested before WidgetBase, which InterimLayout also is; otherwise
        // the value would stop at the layout. With a slider in a grid in this layout, the slider
        // gets the value and an InterimLayout grid itself does not.
        if (auto *layout = dynamic_cast<InnerLayout *>(w))
            layout->setPropertyRecursive(name, value);
        else if (auto *container = dynamic_cast<LayoutContainer *>(w))
            container->setPropertyRecursive(name, value);
        else if (auto *base = dynamic_cast<WidgetBase *>(w))
            base->setQtProperty(name, value);
    }
}
