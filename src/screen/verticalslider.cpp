/*
 * Fixes the shared slider to the vertical orientation and gives it its own type name and id
 * prefix.
 */
#include "screen/verticalslider.h"

#include <QLabel>

VerticalSlider::VerticalSlider(QWidget *parent) : Slider(Qt::Vertical, parent)
{
    // During construction this runs the version of this class, even when a derived object is being
    // built.
    makeUniqueId();
}

void VerticalSlider::initJson()
{
    Slider::initJson();
    // Set after the base call, so this type name is the one that stays.
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("VerticalSlider"));
}

void VerticalSlider::fromJson(const QJsonObject &json)
{
    Slider::fromJson(json);
    loadValueAgain(json);
}

QList<EditorRow> VerticalSlider::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = Slider::getEditorRows(factory, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("VerticalSlider"), parent));
    return rows;
}

void VerticalSlider::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("VerticalSlider_"));
}
