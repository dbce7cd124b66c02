#pragma once

#include "screen/widgetbase.h"

#include <QFrame>

class QLabel;

// Stands in for a screen widget whose maker is not installed (the tool-path view, whose class
// lives above the screen, before its area has installed it): it keeps the type string and every
// key of its description, so a screen that uses it loads and saves unchanged.
class PlaceholderWidget : public QFrame, public WidgetBase
{
    Q_OBJECT
public:
    PlaceholderWidget(const QString &typeStr, QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    void makeUniqueId() override;
    QString placeholderType() const { return typeStr; }

private:
    QString typeStr;
    QLabel *caption = nullptr;
};
