/*
 * Specialises Slider to the horizontal direction, with its own type name, id prefix and editor
 * label.
 */
#include "screen/horizontalslider.h"

#include <QLabel>

HorizontalSlider::HorizontalSlider(QWidget *parent) : Slider(Qt::Horizontal, parent)
{
    makeUniqueId();
}

void HorizontalSlider::initJson()
{
    Slider::initJson();
    // Set after the base call, so this name replaces any typeStr stored there.
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("HorizontalSlider"));
}

void HorizontalSlider::fromJson(const QJsonObject &json)
{
    Slider::fromJson(json);
    // Has to follow the base call, which applies the description first.
    loadValueAgain(json);
}

QList<EditorRow> HorizontalSlider::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = Slider::getEditorRows(factory, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("HorizontalSlider"), parent));
    return rows;
}

void HorizontalSlider::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("HorizontalSlider_"));
}
