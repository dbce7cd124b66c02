#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>

// One item of the screen editor's widget palette: an icon and a caption standing for a kind of
// widget or layout. A drop of the item on a screen layout creates a widget of its type string.
class EditGuiWidgetBase : public QFrame
{
public:
    EditGuiWidgetBase(const QString &caption, const QString &iconPath, const QString &typeStr, QWidget *parent);

    QString getTypeStr() const { return _typeStr; }
    QString caption() const { return _textLabel.text(); }
    const QLabel &iconLabel() const { return _iconLabel; }

private:
    QLabel _textLabel;
    QLabel _iconLabel;
    QString _typeStr;
    QHBoxLayout _layout;
};
