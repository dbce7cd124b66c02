/*
 * Wraps one layout widget in a titled frame, holding it as item 0 of a QHBoxLayout without
 * margins. Loading a layout builds the new widget first, then replaceLayout swaps it for the one
 * getLayout finds.
 */
#include "screen/groupbox.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

GroupBox::GroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
    // Counts up until setId accepts a name: if it refuses GroupBox_1 and takes GroupBox_2, that is
    // the id.
    for (int n = 1; n > 0; ++n)
        if (WidgetBase::setId(QStringLiteral("GroupBox_") + QString::number(n), true))
            break;
    QWidget *layout = innerlayouts::makeLayout(FreeLayoutKind, this);
    if (auto *wb = dynamic_cast<WidgetBase *>(layout))
        wb->initJson();
    // Through the delegate the layout can tell this box that its name changed.
    if (auto *inner = dynamic_cast<InnerLayout *>(layout))
        inner->setContainerDelegate(getContainerDelegate());
    m_boxLayout = new QHBoxLayout;
    m_boxLayout->addWidget(layout);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_boxLayout);
    layoutType = FreeLayoutKind;
    updateLayoutName();
}

void GroupBox::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("GroupBox_"));
}

QWidget *GroupBox::getLayout()
{
    if (!m_boxLayout || m_boxLayout->count() == 0)
        return nullptr;
    QWidget *w = m_boxLayout->itemAt(0)->widget();
    return dynamic_cast<InnerLayout *>(w) ? w : nullptr;
}

void GroupBox::replaceLayout(QWidget *oldLayout, QWidget *newLayout)
{
    if (oldLayout)
        m_boxLayout->removeWidget(oldLayout);
    if (newLayout) {
        newLayout->setParent(this);
        m_boxLayout->addWidget(newLayout);
        newLayout->show();
    }
    // The old layout's child widgets die with it, so those to be kept must be taken out before the
    // call.
    delete oldLayout;
}

void GroupBox::layoutFromJson(const QJsonObject &json)
{
    const QJsonValue layout = json.value(QStringLiteral("layout"));
    if (!layout.isObject())
        return;
    // When nothing could be built, the present layout stays.
    if (QWidget *built = buildLayoutFrom(layout.toObject(), this))
        replaceLayout(getLayout(), built);
}

void GroupBox::initJson()
{
    LayoutContainer::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("GroupBox"));
    setJsonValue(QStringLiteral("title"), title());
}

void GroupBox::fromJson(const QJsonObject &json)
{
    LayoutContainer::fromJson(json);
    // A description without a title sets an empty one.
    setTitle(json.value(QStringLiteral("title")).toString(), true);
}

void GroupBox::setTitle(const QString &text, bool toJson)
{
    const QSignalBlocker block(this);
    QGroupBox::setTitle(text);
    if (toJson)
        setJsonValue(QStringLiteral("title"), text);
}
