#include "screeneditor/selectiondialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

InOutSelectionDialog::InOutSelectionDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Selection dialog"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Closed by Escape or its title bar as well as by its buttons: freed in every case.
    setAttribute(Qt::WA_DeleteOnClose);
    mainLayout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("apply"));
    apply->setAutoDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    mainLayout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InOutSelectionDialog::insertWidget(QWidget *chooser)
{
    mainLayout->insertWidget(0, chooser);
}

IOPinSelectionDialog::IOPinSelectionDialog(IOPinDescriptor *target, QWidget *parent) : InOutSelectionDialog(parent)
{
    setWindowTitle(QStringLiteral("IO pin selection"));
    edit = new QLineEdit(target->toString(), this);
    connect(edit, &QLineEdit::textChanged, this, [target](const QString &text) {
        try {
            *target = IOPinDescriptor(text);
        } catch (...) {
            // an incomplete text keeps the last pin that parsed
        }
    });
    insertWidget(edit);
}

IOSignalSelectionDialog::IOSignalSelectionDialog(IOSignalDescriptor *target, QWidget *parent)
    : InOutSelectionDialog(parent)
{
    setWindowTitle(QStringLiteral("IO signal selection"));
    edit = new QLineEdit(target->toString(), this);
    connect(edit, &QLineEdit::textChanged, this, [target](const QString &text) { *target = IOSignalDescriptor(text); });
    insertWidget(edit);
}

ParamNrSelectionDialog::ParamNrSelectionDialog(int *t, QWidget *parent) : InOutSelectionDialog(parent), target(t)
{
    setWindowTitle(QStringLiteral("Param selection"));
    edit = new QLineEdit(this);
    {
        const QSignalBlocker block(edit);
        edit->setText(QString::number(*target));
    }
    connect(edit, &QLineEdit::editingFinished, this, &ParamNrSelectionDialog::takeText);
    insertWidget(edit);
}

void ParamNrSelectionDialog::takeText()
{
    bool ok = false;
    const int nr = edit->text().toInt(&ok, 10);
    // 20000 is offered; the parameter store refuses numbers it does not hold.
    if (ok)
        *target = (nr >= 0 && nr <= 20000) ? nr : -1;
    const QSignalBlocker block(edit);
    edit->setText(QString::number(*target));
}

void ParamNrSelectionDialog::accept()
{
    takeText();
    InOutSelectionDialog::accept();
}
