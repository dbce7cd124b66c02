#include "config/configlist.h"
#include "config/passwordsmanager.h"
#include "config/recordingsink.h"
#include "config/ui/askpassworddialog.h"
#include "config/ui/changepassworddialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "support/testutil.h"

namespace {

bool isRed(QLabel *label)
{
    return label->styleSheet() == QStringLiteral("QLabel { color : red; }");
}

// Deletions scheduled from the test body (outside any event loop) are flushed explicitly.
template<typename T>
bool waitDeleted(const QPointer<T> &p, int ms)
{
    return testutil::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return p.isNull();
            },
            ms);
}

} // namespace

TEST(AskPasswordDialog, FormPromptAndPadlock)
{
    PasswordsManager pm;
    const struct
    {
        PasswordType type;
        const char *prompt;
    } cases[] = {
            {PASSWORD_CONFIGURATION, "Enter configuration password:"},
            {PASSWORD_GUI_EDITOR, "Enter gui editor password:"},
            {static_cast<PasswordType>(7), ""},
    };
    for (const auto &c : cases) {
        auto *dlg = new AskPasswordDialogManager(&pm, c.type);
        EXPECT_EQ(dlg->objectName(), QStringLiteral("AskPasswordDialog"));
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Password"));
        EXPECT_EQ(dlg->form().labInfo->text(), QString::fromLatin1(c.prompt));
        EXPECT_EQ(dlg->form().lePassword->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dlg->form().bOk->isDefault());
        EXPECT_FALSE(dlg->form().lbPadlock->pixmap(Qt::ReturnByValue).isNull());
        delete dlg;
    }
}

TEST(AskPasswordDialog, WrongOrDifferentCaseStaysOpenRightAcceptsAndDeletes)
{
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_CONFIGURATION, QStringLiteral("Spindle"));
    QPointer<AskPasswordDialogManager> dlg = new AskPasswordDialogManager(&pm, PASSWORD_CONFIGURATION);
    dlg->show();
    QSignalSpy accepted(dlg.data(), &QDialog::accepted);

    for (const char *wrong : {"spindle", "", "Spindle "}) {
        dlg->form().lePassword->setText(QString::fromLatin1(wrong));
        QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
        EXPECT_EQ(dlg->form().labError->text(), QStringLiteral("Invalid password.")) << wrong;
        EXPECT_TRUE(isRed(dlg->form().labError));
        EXPECT_TRUE(dlg->isVisible());
    }
    EXPECT_EQ(accepted.count(), 0);

    dlg->form().lePassword->setText(QStringLiteral("Spindle"));
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(waitDeleted(dlg, 2000));
}

TEST(AskPasswordDialog, CancelRejectsAndDeletes)
{
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_GUI_EDITOR, QStringLiteral("x"));
    QPointer<AskPasswordDialogManager> dlg = new AskPasswordDialogManager(&pm, PASSWORD_GUI_EDITOR);
    dlg->show();
    QSignalSpy rejected(dlg.data(), &QDialog::rejected);
    QTest::mouseClick(dlg->form().bCancel, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(waitDeleted(dlg, 2000));
}

TEST(AskPasswordDialog, ModalExecReturnsAcceptedForRightPassword)
{
    // As the main window uses it: modal, run, open the guarded window only on Accepted.
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_GUI_EDITOR, QStringLiteral("edit"));
    auto *dlg = new AskPasswordDialogManager(&pm, PASSWORD_GUI_EDITOR);
    dlg->setWindowModality(Qt::WindowModal);
    QTimer::singleShot(0, dlg, [dlg] {
        dlg->form().lePassword->setText(QStringLiteral("edit"));
        dlg->form().bOk->click();
    });
    EXPECT_EQ(dlg->exec(), QDialog::Accepted);
}

TEST(ChangePasswordDialog, SetThenChangeThenClearThroughTheDialog)
{
    PasswordsManager pm;

    // No password yet: no old-password row; a mismatch keeps the dialog open.
    QPointer<ChangePasswordDialog> dlg = new ChangePasswordDialog(&pm, PASSWORD_CONFIGURATION);
    dlg->show();
    EXPECT_EQ(dlg->objectName(), QStringLiteral("ChangePasswordDialog"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Configuration Password"));
    EXPECT_EQ(dlg->form().labInfo->text(), QStringLiteral("Set new configuration password:"));
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dlg->form().leOld->isVisible());
    EXPECT_FALSE(dlg->form().lbOldPass->isVisible());
    dlg->form().leNew->setText(QStringLiteral("abc"));
    dlg->form().leNewRetyped->setText(QStringLiteral("abd"));
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(dlg->form().labError->text(), QStringLiteral("New password doesn't match. Please retype it corectly."));
    EXPECT_TRUE(isRed(dlg->form().labError));
    EXPECT_FALSE(pm.hasPassword(PASSWORD_CONFIGURATION));

    QSignalSpy changed(&pm, &PasswordsManager::passwordChanged_SIG);
    dlg->form().leNewRetyped->setText(QStringLiteral("abc"));
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(dlg->form().labError->text(), QStringLiteral("Password changed."));
    EXPECT_EQ(dlg->form().labError->styleSheet(), QStringLiteral("QLabel { color : green; }"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("abc")));
    EXPECT_FALSE(dlg.isNull()); // still shown for half a second
    EXPECT_TRUE(waitDeleted(dlg, 3000));

    // With a password set the old one is asked; a wrong old one is refused.
    dlg = new ChangePasswordDialog(&pm, PASSWORD_CONFIGURATION);
    dlg->show();
    EXPECT_TRUE(dlg->form().leOld->isVisible());
    dlg->form().leOld->setText(QStringLiteral("ABC"));
    dlg->form().leNew->setText(QStringLiteral("x"));
    dlg->form().leNewRetyped->setText(QStringLiteral("x"));
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(dlg->form().labError->text(), QStringLiteral("Invalid old password."));
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("abc")));

    // Clearing: old password, then two empty fields.
    dlg->form().leOld->setText(QStringLiteral("abc"));
    dlg->form().leNew->clear();
    dlg->form().leNewRetyped->clear();
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(dlg->form().labError->text(), QStringLiteral("Password changed."));
    EXPECT_FALSE(pm.hasPassword(PASSWORD_CONFIGURATION));
    EXPECT_TRUE(waitDeleted(dlg, 3000));
}

TEST(ChangePasswordDialog, EditorPromptCancelAndEngineManager)
{
    // Without a manager given, the dialog takes the one of the engine sink.
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_GUI_EDITOR, QStringLiteral("old"));
    RecordingSink sink;
    sink.passwords = &pm;
    QPointer<ChangePasswordDialog> dlg = new ChangePasswordDialog(PASSWORD_GUI_EDITOR);
    EXPECT_FALSE(dlg->form().leOld->isHidden()); // the sink's manager has an editor password
    EXPECT_EQ(dlg->form().labInfo->text(), QStringLiteral("Set new gui editor password:"));
    dlg->show();
    QSignalSpy rejected(dlg.data(), &QDialog::rejected);
    QTest::mouseClick(dlg->form().bCancel, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(waitDeleted(dlg, 2000));
}

TEST(AskPasswordDialog, LegacyFileWithClearPasswordOpensWithThatPassword)
{
    // An older profile file: the enciphered section holds the password text itself.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    {
        ConfigList legacy(QStringLiteral("Engine"), QString());
        auto *section = new ConfigList(QStringLiteral("PasswordsManager"), QString());
        section->setEncrypted(true);
        section->addChild(new ConfigList(QStringLiteral("configuration"), QStringLiteral("Lathe#1")));
        section->addChild(new ConfigList(QStringLiteral("guiEditor"), QString()));
        legacy.addChild(section);
        ASSERT_TRUE(legacy.write(path));
    }
    ConfigList read(QStringLiteral("Engine"), QString());
    ASSERT_TRUE(read.read(path));
    PasswordsManager pm;
    pm.setConfig(&read);
    ASSERT_TRUE(pm.hasPassword(PASSWORD_CONFIGURATION));

    QPointer<AskPasswordDialogManager> dlg = new AskPasswordDialogManager(&pm, PASSWORD_CONFIGURATION);
    dlg->show();
    QSignalSpy accepted(dlg.data(), &QDialog::accepted);
    dlg->form().lePassword->setText(QStringLiteral("lathe#1"));
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(dlg->form().labError->text(), QStringLiteral("Invalid password."));
    dlg->form().lePassword->setText(QStringLiteral("Lathe#1"));
    QTest::mouseClick(dlg->form().bOk, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(waitDeleted(dlg, 2000));

    // The section written next holds no password text.
    std::unique_ptr<ConfigList> section(pm.getConfig());
    EXPECT_FALSE(section->findChild(QStringLiteral("configuration"))->getValue().contains(QStringLiteral("Lathe#1")));
}
