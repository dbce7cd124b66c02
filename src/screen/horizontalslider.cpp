#include "screen/horizontalslider.h"

#include <QLabel>

HorizontalSlider::HorizontalSlider(QWidget *parent) : Slider(Qt::Horizontal, parent)
{
    makeUniqueId();
}

void HorizontalSlider::initJson()
{
    Slider::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("HorizontalSlider"));
}

void HorizontalSlider::fromJson(const QJsonObject &json)
{
    Slider::fromJson(json);
    loadValueAgain(json);
}

void HorizontalSlider::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("HorizontalSlider_"));
}
