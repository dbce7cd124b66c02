#pragma once

#include "config/passwordsmanager.h"

#include <QDialog>
#include <QPointer>

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The widgets of the password change form, named as the form names them.
struct ChangePasswordDialogForm
{
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labInfo = nullptr;
    QLabel *labError = nullptr;
    QLabel *lbPadlock = nullptr;
    QFormLayout *formLayout = nullptr;
    QLabel *lbOldPass = nullptr;
    QLineEdit *leOld = nullptr;
    QFrame *line = nullptr;
    QLabel *label_4 = nullptr;
    QLineEdit *leNew = nullptr;
    QLabel *label = nullptr;
    QLineEdit *leNewRetyped = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *bCancel = nullptr;
    QPushButton *bOk = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// Sets a new configuration or screen-editor password. The old password is asked only when
// one is set; an empty new password entered twice removes the protection. After a change the
// dialog shows the success text and deletes itself half a second later. Its texts follow a change of
// language.
class ChangePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    // Uses the engine's password manager.
    explicit ChangePasswordDialog(PasswordType type, QWidget *parent = nullptr);
    ChangePasswordDialog(PasswordsManager *manager, PasswordType type, QWidget *parent = nullptr);
    ~ChangePasswordDialog() override;

    const ChangePasswordDialogForm &form() const { return m_ui; }

public Q_SLOTS:
    void okClicked_SLOT();
    void cancelClicked_SLOT();

protected:
    void changeEvent(QEvent *event) override;

private:
    void init();
    // The window's texts in the language in force.
    void retranslate();

    ChangePasswordDialogForm m_ui;
    PasswordType m_type;
    QPointer<PasswordsManager> m_manager;
};
