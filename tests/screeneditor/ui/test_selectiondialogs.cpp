// The binding-target pickers: the parameter number's rules, the signal list without a machine,
// the caller's target written as the choice changes, and a dialog freed however it closes.
#include "screeneditor/selectiondialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SelectionDialogs, ParameterNumberRules)
{
    const struct
    {
        const char *typed;
        int stored;
        const char *shown;
    } cases[] = {{"20000", 20000, "20000"}, {"0", 0, "0"},   {"20001", -1, "-1"},
                 {"-5", -1, "-1"},          {"abc", 7, "7"}, {"12", 12, "12"}};
    for (const auto &c : cases) {
        int target = 7;
        QPointer<ParamNrSelectionDialog> dialog = new ParamNrSelectionDialog(&target, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Param selection"));
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(dialog->editor()->text(), QStringLiteral("7"));
        dialog->editor()->setText(QString::fromLatin1(c.typed));
        Q_EMIT dialog->editor()->editingFinished();
        EXPECT_EQ(target, c.stored) << c.typed;
        EXPECT_EQ(dialog->editor()->text(), QString::fromLatin1(c.shown)) << c.typed;
        // "Apply" takes what is typed even when the field was not left.
        dialog->editor()->setText(QString::number(c.stored == 12 ? 13 : c.stored));
        dialog->findChild<QPushButton *>("apply")->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(target, c.stored == 12 ? 13 : c.stored);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST(SelectionDialogs, TargetsFollowTheTextAndTheDialogIsFreedHoweverItCloses)
{
    IOSignalDescriptor target;
    QPointer<IOSignalSelectionDialog> dialog = new IOSignalSelectionDialog(&target, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("IO signal selection"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    EXPECT_FALSE(dialog && dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // A text that does not parse keeps the last pin that did.
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 4);
    IOPinDescriptor chosen;
    QPointer<IOPinSelectionDialog> pins = new IOPinSelectionDialog(&chosen, nullptr);
    EXPECT_EQ(pins->windowTitle(), QStringLiteral("IO pin selection"));
    pins->editor()->setText(pin.toString());
    EXPECT_EQ(chosen.toString(), pin.toString());
    pins->editor()->setText(QStringLiteral("IP;x"));
    EXPECT_EQ(chosen.toString(), pin.toString());
    pins->findChild<QPushButton *>("cancel")->click();
    EXPECT_EQ(pins->result(), QDialog::Rejected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pins.isNull());
}

} // namespace
