/*
 * Holds the pieces password dialogs share: the header labels, the button row, the padlock picture
 * and the coloured message texts. The two add functions create widgets owned by the dialog and
 * return them through reference parameters.
 */
#include "config/ui/passworddialogcommon.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Stands outside the namespace because Q_INIT_RESOURCE can't be used inside one.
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
    // If the picture can't be loaded, scaling is skipped and the label stays without a picture,
    // but still gets its alignment and shadow.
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
    // The label owns the effect and deletes an earlier one, so a repeated call doesn't stack
    // shadows.
    label->setGraphicsEffect(shadow);
}

void showError(QLabel *label, const QString &text)
{
    // The style sheet is replaced as a whole, so the same label can turn from red to green between
    // two messages.
    label->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    label->setText(text);
}

void showSuccess(QLabel *label, const QString &text)
{
    label->setStyleSheet(QStringLiteral("QLabel { color : green; }"));
    label->setText(text);
}

void addHeaderLabels(QDialog *dialog, QVBoxLayout *layout, QLabel *&info, QLabel *&error, QLabel *&padlock)
{
    info = new QLabel(dialog);
    info->setObjectName(QStringLiteral("labInfo"));
    QFont font = info->font();
    font.setPointSize(12);
    info->setFont(font);
    info->setAlignment(Qt::AlignCenter);
    layout->addWidget(info);

    error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("labError"));
    error->setAlignment(Qt::AlignCenter);
    layout->addWidget(error);

    padlock = new QLabel(dialog);
    padlock->setObjectName(QStringLiteral("lbPadlock"));
    // Stretch 1 against the default 0 of the labels above sends extra height here.
    layout->addWidget(padlock, 1);
}

void addButtonRow(QDialog *dialog, QVBoxLayout *layout, QHBoxLayout *&row, QPushButton *&cancel, QPushButton *&ok)
{
    row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("bCancel"));
    // Push buttons in a dialog are auto-default unless told otherwise; Ok keeps that setting.
    cancel->setAutoDefault(false);
    row->addWidget(cancel);
    ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("bOk"));
    row->addWidget(ok);
    // The row was created without a parent; this call hands it to the outer layout.
    layout->addLayout(row);
}

} // namespace passworddialogs
