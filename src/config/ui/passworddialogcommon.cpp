#include "config/ui/passworddialogcommon.h"

#include <QColor>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPixmap>

static void initPasswordResources()
{
    // The resource lives in a static library: make sure its registration is linked in.
    Q_INIT_RESOURCE(passworddialogs);
}

namespace passworddialogs {

void setupPadlock(QDialog *dialog, QLabel *label)
{
    initPasswordResources();
    const qreal ratio = dialog->devicePixelRatioF();
    QPixmap pixmap(QStringLiteral("://gfx/padlock.png"));
    if (!pixmap.isNull()) {
        pixmap = pixmap.scaled(64, static_cast<int>(64 * ratio), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setBlurRadius(25);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(3, 3);
    label->setGraphicsEffect(shadow);
}

void showError(QLabel *label, const QString &text)
{
    label->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    label->setText(text);
}

void showSuccess(QLabel *label, const QString &text)
{
    label->setStyleSheet(QStringLiteral("QLabel { color : green; }"));
    label->setText(text);
}

} // namespace passworddialogs
