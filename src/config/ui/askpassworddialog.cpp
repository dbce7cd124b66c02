/*
 * Shows a password prompt and leaves the verdict to a subclass. The concrete constructor calls
 * initDialog, which builds the form, connects the buttons and fetches the prompt text; Ok then
 * passes the entry through acceptsInput and checkPassword. A right entry or Cancel ends the dialog
 * and schedules its deletion, while a wrong one shows an error and leaves it open for another try.
 */
#include "config/ui/askpassworddialog.h"

#include "config/ui/passworddialogcommon.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void AskPasswordDialogForm::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("AskPasswordDialog"));
    dialog->resize(217, 178);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    passworddialogs::addHeaderLabels(dialog, verticalLayout, labInfo, labError, lbPadlock);

    lePassword = new QLineEdit(dialog);
    lePassword->setObjectName(QStringLiteral("lePassword"));
    lePassword->setEchoMode(QLineEdit::Password);
    verticalLayout->addWidget(lePassword);

    passworddialogs::addButtonRow(dialog, verticalLayout, horizontalLayout, bCancel, bOk);

    retranslateUi(dialog);
}

void AskPasswordDialogForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AskPasswordDialog", "Configuration Password"));
    bCancel->setText(QCoreApplication::translate("AskPasswordDialog", "Cancel"));
    bOk->setText(QCoreApplication::translate("AskPasswordDialog", "Ok"));
}

AskPasswordDialog::AskPasswordDialog(QWidget *parent) : QDialog(parent) { }

AskPasswordDialog::~AskPasswordDialog() = default;

bool AskPasswordDialog::acceptsInput() const
{
    return true;
}

void AskPasswordDialog::initDialog()
{
    m_ui.setupUi(this);
    passworddialogs::setupPadlock(this, m_ui.lbPadlock);
    m_ui.bOk->setDefault(true);
    connect(m_ui.bOk, &QPushButton::clicked, this, &AskPasswordDialog::okClicked_SLOT);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &AskPasswordDialog::cancelClicked_SLOT);
    setWindowTitle(tr("Password"));
    m_ui.labInfo->setText(promptText());
}

void AskPasswordDialog::okClicked_SLOT()
{
    const QString entry = m_ui.lePassword->text();
    if (acceptsInput() && checkPassword(entry)) {
        accept();
        // Deletion waits for the event loop because this slot still runs inside the clicked signal
        // of a child button. The dialog must therefore be created with new.
        deleteLater();
        return;
    }
    passworddialogs::showError(m_ui.labError, tr("Invalid password."));
}

void AskPasswordDialog::cancelClicked_SLOT()
{
    reject();
    deleteLater();
}

AskPasswordDialogManager::AskPasswordDialogManager(PasswordsManager *manager, PasswordType type, QWidget *parent)
    : AskPasswordDialog(parent), m_type(type), m_manager(manager)
{
    // Has to run here and not in the base constructor, where promptText is still pure virtual and
    // m_type is not yet set.
    initDialog();
}

QString AskPasswordDialogManager::promptText() const
{
    switch (m_type) {
    case PASSWORD_CONFIGURATION:
        return tr("Enter configuration password:");
    case PASSWORD_GUI_EDITOR:
        return tr("Enter gui editor password:");
    }
    return QString();
}

bool AskPasswordDialogManager::checkPassword(const QString &entry) const
{
    // The QPointer turns null when the manager is destroyed, so a prompt still open then refuses
    // every entry instead of using a dangling pointer.
    return m_manager && m_manager->verifyPassword(m_type, entry);
}
