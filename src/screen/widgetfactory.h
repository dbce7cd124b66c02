#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QWidget;

// Turns a description's "typeStr" into a live widget of the matching class; the one place that
// knows the screen file's type strings. Layouts and containers call it again for their children,
// so one call for the root builds a whole tree. An unknown type string throws
// std::invalid_argument("Unknown typeStr: ").
class WidgetFactory
{
public:
    QWidget *createWidget(QString typeStr, QWidget *parent, const QJsonObject &json) const;

    // The 32 type strings, in table order.
    static QStringList typeStrings();
    // Whether a type string names a container (layouts and containers) rather than a leaf.
    static bool isContainer(const QString &typeStr);
};
