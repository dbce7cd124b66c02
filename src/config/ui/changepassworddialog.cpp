/*
 * Builds the password change form and runs it from construction to self-deletion. The constructors
 * end in init(), which lets the form struct create its widgets, adds the texts that depend on the
 * password type and connects the two buttons. okClicked_SLOT() checks the typed texts against the
 * manager and against each other, then passes the new password on through the manager's signal.
 * Both buttons' ways out end in deleteLater(), so the dialog has to be created with new.
 */
#include "config/ui/changepassworddialog.h"

#include "config/enginesink.h"
#include "config/ui/passworddialogcommon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

void ChangePasswordDialogForm::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("ChangePasswordDialog"));
    dialog->resize(368, 195);
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    // The helper fills the three label members through references; they are null until this call.
    passworddialogs::addHeaderLabels(dialog, verticalLayout_2, labInfo, labError, lbPadlock);

    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    lbOldPass = new QLabel(dialog);
    lbOldPass->setObjectName(QStringLiteral("lbOldPass"));
    leOld = new QLineEdit(dialog);
    leOld->setObjectName(QStringLiteral("leOld"));
    leOld->setEchoMode(QLineEdit::Password);
    // Rows are numbered by hand: 0 old password, 1 separator, 2 new password, 3 retyped password.
    // A row put in between means renumbering those below it.
    formLayout->setWidget(0, QFormLayout::LabelRole, lbOldPass);
    formLayout->setWidget(0, QFormLayout::FieldRole, leOld);

    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    formLayout->setWidget(1, QFormLayout::SpanningRole, line);

    label_4 = new QLabel(dialog);
    label_4->setObjectName(QStringLiteral("label_4"));
    leNew = new QLineEdit(dialog);
    leNew->setObjectName(QStringLiteral("leNew"));
    leNew->setEchoMode(QLineEdit::Password);
    formLayout->setWidget(2, QFormLayout::LabelRole, label_4);
    formLayout->setWidget(2, QFormLayout::FieldRole, leNew);

    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    leNewRetyped = new QLineEdit(dialog);
    leNewRetyped->setObjectName(QStringLiteral("leNewRetyped"));
    leNewRetyped->setEchoMode(QLineEdit::Password);
    formLayout->setWidget(3, QFormLayout::LabelRole, label);
    formLayout->setWidget(3, QFormLayout::FieldRole, leNewRetyped);
    verticalLayout_2->addLayout(formLayout);

    passworddialogs::addButtonRow(dialog, verticalLayout_2, horizontalLayout, bCancel, bOk);

    // Comes last because it writes to labels and buttons that have to exist by then.
    retranslateUi(dialog);
}

// The struct has no tr() of its own, so the translation context is spelled out. The English texts
// are the lookup keys: a changed text no longer finds its translation.
void ChangePasswordDialogForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ChangePasswordDialog", "Configuration Password"));
    lbOldPass->setText(QCoreApplication::translate("ChangePasswordDialog", "Old password"));
    label_4->setText(QCoreApplication::translate("ChangePasswordDialog", "New password"));
    label->setText(QCoreApplication::translate("ChangePasswordDialog", "Retype New Password"));
    bCancel->setText(QCoreApplication::translate("ChangePasswordDialog", "Cancel"));
    bOk->setText(QCoreApplication::translate("ChangePasswordDialog", "Ok"));
}

// Without an engine sink the manager is null; the dialog still opens, but okClicked_SLOT() then
// refuses every attempt.
ChangePasswordDialog::ChangePasswordDialog(PasswordType type, QWidget *parent)
    : ChangePasswordDialog(engineSink() ? engineSink()->getPasswordsManager() : nullptr, type, parent)
{ }

ChangePasswordDialog::ChangePasswordDialog(PasswordsManager *manager, PasswordType type, QWidget *parent)
    : QDialog(parent), m_type(type), m_manager(manager)
{
    init();
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

void ChangePasswordDialog::retranslate()
{
    m_ui.retranslateUi(this);
    // The prompt depends on the password type, which the form struct doesn't know, so it is set
    // here and not in retranslateUi().
    switch (m_type) {
    case PASSWORD_CONFIGURATION:
        m_ui.labInfo->setText(tr("Set new configuration password:"));
        break;
    case PASSWORD_GUI_EDITOR:
        m_ui.labInfo->setText(tr("Set new gui editor password:"));
        break;
    }
}

void ChangePasswordDialog::changeEvent(QEvent *event)
{
    // Opened from the settings window, modal to it only: the main window's Language menu can be
    // reached meanwhile. The passwords typed stay.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void ChangePasswordDialog::init()
{
    m_ui.setupUi(this);
    retranslate();
    m_ui.bOk->setDefault(true);
    connect(m_ui.bOk, &QPushButton::clicked, this, &ChangePasswordDialog::okClicked_SLOT);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &ChangePasswordDialog::cancelClicked_SLOT);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    passworddialogs::setupPadlock(this, m_ui.lbPadlock);
    // The hidden field still exists: okClicked_SLOT() hands its text to verifyPassword() in this
    // case too.
    if (!m_manager || !m_manager->hasPassword(m_type)) {
        m_ui.leOld->hide();
        m_ui.lbOldPass->hide();
    }
}

void ChangePasswordDialog::okClicked_SLOT()
{
    // The old password is checked first, so a wrong one is reported even if the new ones differ as
    // well. Both refusals leave the dialog open for another try.
    if (!m_manager || !m_manager->verifyPassword(m_type, m_ui.leOld->text())) {
        passworddialogs::showError(m_ui.labError, tr("Invalid old password."));
        return;
    }
    if (m_ui.leNew->text() != m_ui.leNewRetyped->text()) {
        passworddialogs::showError(m_ui.labError, tr("New password doesn't match. Please retype it corectly."));
        return;
    }
    Q_EMIT m_manager->setPassword_SIG(m_type, m_ui.leNew->text());
    passworddialogs::showSuccess(m_ui.labError, tr("Password changed."));
    // With the dialog as context object, the timer does nothing if the dialog is gone before the
    // 500 ms are over.
    QTimer::singleShot(500, this, &QObject::deleteLater);
}

void ChangePasswordDialog::cancelClicked_SLOT()
{
    reject();
    // Deletion waits for the event loop, so the button's click signal can finish first.
    deleteLater();
}
