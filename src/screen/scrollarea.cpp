/*
 * Builds a scroll area around one inner layout and keeps its frame and scroll bar settings in step
 * with a JSON description. The constructor takes an id and puts in a free layout; layoutFromJson
 * can exchange it later through replaceLayout, which deletes the old one. initJson copies the
 * widget's current settings into the description, while fromJson goes the other way through the
 * setters, which write back what they applied.
 */
#include "screen/scrollarea.h"

#include "screen/widgetkeys.h"

#include <QScrollBar>
#include <QSignalBlocker>

namespace {
const QString kHScrollBarPolicy = QStringLiteral("horizontal scroll bar policy");
const QString kVScrollBarPolicy = QStringLiteral("vertical scroll bar policy");
using widgetkeys::kLineWidth;
using widgetkeys::kMidLineWidth;
using widgetkeys::kShadow;
using widgetkeys::kShape;

// A whole number of the description; anything else reads as 0.
int wholeNumber(const QJsonValue &v)
{
    return v.toInt(0);
}
} // namespace

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // Numbers are tried upwards from 1 until setId accepts one: with ScrollArea_1 and ScrollArea_2
    // refused, the area becomes ScrollArea_3.
    for (int n = 1; n > 0; ++n)
        if (WidgetBase::setId(QStringLiteral("ScrollArea_") + QString::number(n), true))
            break;
    QWidget *layout = innerlayouts::makeLayout(FreeLayoutKind, this);
    if (auto *wb = dynamic_cast<WidgetBase *>(layout))
        wb->initJson();
    if (auto *inner = dynamic_cast<InnerLayout *>(layout))
        inner->setContainerDelegate(getContainerDelegate());
    setWidgetResizable(true);
    install(layout);
    layoutType = FreeLayoutKind;
    updateLayoutName();
    setFocusPolicy(Qt::NoFocus);
}

void ScrollArea::install(QWidget *layout)
{
    if (!layout)
        return;
    // The layout stays a child of the viewport, which clips and scrolls it; the layouts find their
    // container through the viewport (BoxLayout::treeParentItem).
    QScrollArea::setWidget(layout);
    // Qt leaves a widget hidden when it is added to a scroll area already on display, as
    // replaceLayout may do.
    layout->show();
}

QWidget *ScrollArea::getLayout()
{
    QWidget *w = widget();
    return dynamic_cast<InnerLayout *>(w) ? w : nullptr;
}

// oldLayout must be the layout held now, since it is the only one deleted. With a null newLayout
// the area ends up empty and getLayout returns null.
void ScrollArea::replaceLayout(QWidget *oldLayout, QWidget *newLayout)
{
    if (newLayout) {
        // QScrollArea::setWidget deletes the widget it replaces; taking the old one out first
        // leaves that to the delete below, which would otherwise free it a second time.
        takeWidget();
        install(newLayout);
    }
    delete oldLayout;
}

void ScrollArea::layoutFromJson(const QJsonObject &json)
{
    const QJsonValue layout = json.value(QStringLiteral("layout"));
    if (!layout.isObject())
        return;
    // A description that builds nothing leaves the present layout in place.
    if (QWidget *built = buildLayoutFrom(layout.toObject(), this))
        replaceLayout(getLayout(), built);
}

void ScrollArea::initJson()
{
    LayoutContainer::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("ScrollArea"));
    setJsonValue(QStringLiteral("layout type"), layoutType);
    setJsonValue(kShadow, static_cast<int>(frameShadow()));
    setJsonValue(kShape, static_cast<int>(frameShape()));
    setJsonValue(kLineWidth, lineWidth());
    setJsonValue(kMidLineWidth, midLineWidth());
    setJsonValue(kHScrollBarPolicy, static_cast<int>(horizontalScrollBarPolicy()));
    setJsonValue(kVScrollBarPolicy, static_cast<int>(verticalScrollBarPolicy()));
}

void ScrollArea::fromJson(const QJsonObject &json)
{
    LayoutContainer::fromJson(json);
    // An absent key reads as 0 and overwrites the present value: no policy gives 0, bars as
    // needed. A policy of 7 is bounded to 2, always on, and the description then holds 2.
    setHorizontalScrollBarPolicy(
            static_cast<Qt::ScrollBarPolicy>(qBound(0, wholeNumber(json.value(kHScrollBarPolicy)), 2)), true);
    setVerticalScrollBarPolicy(
            static_cast<Qt::ScrollBarPolicy>(qBound(0, wholeNumber(json.value(kVScrollBarPolicy)), 2)), true);
    setShadow(static_cast<QFrame::Shadow>(wholeNumber(json.value(kShadow))), true);
    setShape(static_cast<QFrame::Shape>(wholeNumber(json.value(kShape))), true);
    setLineWidth(qBound(0, wholeNumber(json.value(kLineWidth)), 1000000), true);
    setMidLineWidth(qBound(0, wholeNumber(json.value(kMidLineWidth)), 1000000), true);
}

void ScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy, bool toJson)
{
    const QSignalBlocker block(this);
    // The class name is needed: without it the call would pick this class's one-argument overload,
    // which calls back here without end.
    QScrollArea::setHorizontalScrollBarPolicy(policy);
    if (toJson)
        setJsonValue(kHScrollBarPolicy, static_cast<int>(policy));
}

void ScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy, bool toJson)
{
    const QSignalBlocker block(this);
    QScrollArea::setVerticalScrollBarPolicy(policy);
    if (toJson)
        setJsonValue(kVScrollBarPolicy, static_cast<int>(policy));
}

void ScrollArea::setShadow(QFrame::Shadow shadow, bool toJson)
{
    const QSignalBlocker block(this);
    setFrameShadow(shadow);
    if (toJson)
        setJsonValue(kShadow, static_cast<int>(shadow));
}

void ScrollArea::setShape(QFrame::Shape shape, bool toJson)
{
    const QSignalBlocker block(this);
    setFrameShape(shape);
    if (toJson)
        setJsonValue(kShape, static_cast<int>(shape));
}

void ScrollArea::setLineWidth(int width, bool toJson)
{
    const QSignalBlocker block(this);
    // Qualified for the same reason as in the scroll bar setters.
    QFrame::setLineWidth(width);
    if (toJson)
        setJsonValue(kLineWidth, width);
}

void ScrollArea::setMidLineWidth(int width, bool toJson)
{
    const QSignalBlocker block(this);
    QFrame::setMidLineWidth(width);
    if (toJson)
        setJsonValue(kMidLineWidth, width);
}
