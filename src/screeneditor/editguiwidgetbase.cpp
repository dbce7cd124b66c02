/*
 * Builds one palette item: a frame whose horizontal row shows an icon and, taking the spare width,
 * a caption.
 */
#include "screeneditor/editguiwidgetbase.h"

#include <QPixmap>

EditGuiWidgetBase::EditGuiWidgetBase(const QString &caption, const QString &iconPath, const QString &typeStr,
                                     QWidget *parent)
    : QFrame(parent), _typeStr(typeStr)
{
    _layout.addWidget(&_iconLabel, 0);
    _layout.addWidget(&_textLabel, 1);
    _layout.setContentsMargins(0, 0, 0, 0);
    setLayout(&_layout);
    adjustSize();
    _textLabel.setText(caption);
    // At most 48 x 48 logical pixels, drawn at the screen's resolution.
    const QPixmap source(iconPath);
    // An icon that fails to load leaves its label empty, and the caption still shows.
    if (!source.isNull()) {
        const qreal ratio = devicePixelRatioF();
        const int side = static_cast<int>(ratio * 48);
        QPixmap scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // At ratio 1.5 a square icon is scaled to 72 pixels, which this makes count as 48 logical
        // ones.
        scaled.setDevicePixelRatio(ratio);
        _iconLabel.setPixmap(scaled);
    }
}
