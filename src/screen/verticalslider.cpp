#include "screen/verticalslider.h"

#include <QLabel>

VerticalSlider::VerticalSlider(QWidget *parent) : Slider(Qt::Vertical, parent)
{
    makeUniqueId();
}

void VerticalSlider::initJson()
{
    Slider::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("VerticalSlider"));
}

void VerticalSlider::fromJson(const QJsonObject &json)
{
    Slider::fromJson(json);
    loadValueAgain(json);
}

void VerticalSlider::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("VerticalSlider_"));
}
