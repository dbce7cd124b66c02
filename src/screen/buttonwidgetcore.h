#pragma once

#include "screen/buttonoutputbinding.h"
#include "screen/widgetbase.h"

#include <QAbstractButton>
#include <QFont>
#include <QIcon>
#include <QJsonObject>
#include <QString>
#include <functional>

// What the push button and the tool button share: their text, font and icon keys with the
// setters behind them, and their three event outputs. The button classes keep their own Qt
// signals and slots and forward to this.
class ButtonWidgetCore
{
public:
    ButtonWidgetCore(QAbstractButton *button, WidgetBase *base);

    void setText(const QString &data, bool toJson);
    void setFont(const QFont &data, bool toJson);
    void setIcon(const QIcon &data, bool toJson);
    void setIconWidth(int data, bool toJson);
    void setIconHeight(int data, bool toJson);
    // Shows a bound value's text (signals blocked, nothing stored).
    void showText(const QString &text);

    // Stores "text", "display format", "font", "icon", "icon width" and "icon height".
    void initJson(const QString &displayFormat);
    // Applies and stores the same keys in that order (the display format through the widget).
    void applyKeys(const QJsonObject &json, const std::function<void(const QString &)> &setDisplayFormat);

    // The stored "icon" text of an icon (Base64 of its data stream), and back.
    static QString encodeIcon(const QIcon &icon);
    static QIcon decodeIcon(const QString &text);

    ButtonOutputBinding clicked;
    ButtonOutputBinding pressed;
    ButtonOutputBinding released;

private:
    QAbstractButton *const m_button;
    WidgetBase *const m_base;
};
