#include "screeneditor/selectiondialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SelectionDialogBase::SelectionDialogBase(const QString &title, const QString &text, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    edit = new QLineEdit(text, this);
    layout->addWidget(edit);
    auto *buttons = new QHBoxLayout;
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("apply"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

IOPinSelectionDialog::IOPinSelectionDialog(IOPinDescriptor *target, QWidget *parent)
    : SelectionDialogBase(tr("IO pin selection"), target->toString(), parent)
{
    connect(edit, &QLineEdit::textChanged, this, [target](const QString &text) {
        try {
            *target = IOPinDescriptor(text);
        } catch (...) {
            // an incomplete text keeps the last pin that parsed
        }
    });
}

IOSignalSelectionDialog::IOSignalSelectionDialog(IOSignalDescriptor *target, QWidget *parent)
    : SelectionDialogBase(tr("IO signal selection"), target->toString(), parent)
{
    connect(edit, &QLineEdit::textChanged, this, [target](const QString &text) { *target = IOSignalDescriptor(text); });
}

ParamNrSelectionDialog::ParamNrSelectionDialog(int *target, QWidget *parent)
    : SelectionDialogBase(tr("Param selection"), QString::number(*target), parent)
{
    connect(edit, &QLineEdit::textChanged, this, [target](const QString &text) {
        bool ok = false;
        const int nr = text.toInt(&ok);
        if (ok)
            *target = (nr >= 0 && nr <= 20000) ? nr : -1;
    });
}
