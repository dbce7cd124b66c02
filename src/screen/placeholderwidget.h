#pragma once

#include "screen/widgetbase.h"

#include <QFrame>

class QLabel;

// Stands in for a screen widget whose class lives in an area above the screen and has not
// installed its maker (the tool-path view in a program without it, such as the screen's own
// tests): it keeps the type string and every key of its description, so a screen that uses it
// loads and saves unchanged.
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
