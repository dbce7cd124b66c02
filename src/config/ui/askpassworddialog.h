#pragma once

#include "config/passwordsmanager.h"

#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The widgets of the password prompt, named as the form names them.
struct AskPasswordDialogForm
{
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *labInfo = nullptr;
    QLabel *labError = nullptr;
    QLabel *lbPadlock = nullptr;
    QLineEdit *lePassword = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *bCancel = nullptr;
    QPushButton *bOk = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// Asks for a password before a guarded window opens. Subclasses say what to prompt and how
// to check an entry; the dialog deletes itself after a right entry or Cancel.
class AskPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AskPasswordDialog(QWidget *parent = nullptr);
    ~AskPasswordDialog() override;

    const AskPasswordDialogForm &form() const { return m_ui; }

public Q_SLOTS:
    void okClicked_SLOT();
    void cancelClicked_SLOT();

protected:
    // Text shown above the entry field.
    virtual QString promptText() const = 0;
    // Whether the entry is the expected password. The password itself is never handed to
    // the dialog; the owner of the password checks the entry.
    virtual bool checkPassword(const QString &entry) const = 0;
    // When false, no entry is ever accepted.
    virtual bool acceptsInput() const;

    // Builds the form and wires the buttons; called by the concrete constructor once the
    // subclass can answer promptText().
    void initDialog();

    AskPasswordDialogForm m_ui;
};

// Asks for the configuration or screen-editor password of a PasswordsManager.
class AskPasswordDialogManager : public AskPasswordDialog
{
    Q_OBJECT
public:
    AskPasswordDialogManager(PasswordsManager *manager, PasswordType type, QWidget *parent = nullptr);

protected:
    QString promptText() const override;
    bool checkPassword(const QString &entry) const override;

private:
    PasswordType m_type;
    QPointer<PasswordsManager> m_manager;
};
