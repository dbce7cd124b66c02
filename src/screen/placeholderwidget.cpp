/*
 * Carries a widget description through load and save under the type string given at construction.
 * fromJson lets the base take its keys first, then copies in whatever the base did not store. On
 * screen there is just a framed caption with the type.
 */
#include "screen/placeholderwidget.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderWidget::PlaceholderWidget(const QString &type, QWidget *parent) : QFrame(parent), typeStr(type)
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    caption = new QLabel(typeStr, this);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    makeUniqueId();
}

void PlaceholderWidget::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), typeStr);
}

void PlaceholderWidget::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // Keys this stand-in does not understand are kept as they came, children included.
    const QJsonObject store = WidgetBase::toJson();
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        if (!store.contains(it.key()))
            setJsonValue(it.key(), it.value());
    // Written last, so the constructor's type string wins over one in the JSON.
    setJsonValue(QStringLiteral("typeStr"), typeStr);
}

void PlaceholderWidget::makeUniqueId()
{
    QString prefix = typeStr;
    prefix.remove(QLatin1Char(' '));
    // A type "Tool View" gives the prefix "ToolView_".
    makeUniqueIdWithPrefix(prefix + QLatin1Char('_'));
}
