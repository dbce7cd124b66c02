#pragma once

#include "screen/sliderbase.h"

// The vertical slider of operator screens: the screen slider with a fixed orientation.
class VerticalSlider : public Slider
{
    Q_OBJECT
public:
    explicit VerticalSlider(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;
};
