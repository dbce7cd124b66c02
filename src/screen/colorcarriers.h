#pragma once

#include <QMap>
#include <QString>

#include <memory>

class QColor;
class QLabel;
class QWidget;

// Hidden labels, one per tool-path colour role, each with its role name in the dynamic property
// "type". A screen's style sheet is set on every carrier; each carrier's resulting text colour
// goes into the program-wide colour palettes, from which the tool-path views and the G-code
// highlighters take their colours. A rule such as QLabel[type="segment_G1"] { color: green; }
// therefore colours the feed moves. The carriers are children of one hidden holder that takes the
// style sheet, so a sheet is parsed once for all of them, not once per carrier.
class ColorCarriers
{
public:
    ColorCarriers();
    ~ColorCarriers();

    void setDarkTheme(bool dark);
    void applyStyleSheet(const QString &styleSheet);
    void routeColor(const QString &name, const QColor &color);

    QStringList roleNames() const { return carriers.keys(); }
    QLabel *carrier(const QString &name) const { return carriers.value(name); }
    // The widget that takes the sheet (the receiver its check of pictures keeps it for).
    const QWidget *sheetHolder() const { return holder.get(); }

private:
    std::unique_ptr<QWidget> holder;
    QMap<QString, QLabel *> carriers;
};
