// The binding-target pickers: the parameter number's rules, the signal list without a machine,
// the machine's pins and signals, the caller's target written as the choice changes, and a
// dialog freed however it closes.
#include "screeneditor/selectiondialogs.h"

#include "engine/enginerig.h"
#include "machine/iosignalmanager.h"
#include "screen/widgetfactory.h"
#include "settings/iopinselector.h"
#include "support/testutil.h"

#include <QComboBox>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each case starts from 7, sets a text and finishes the edit. Numbers from 0 to 20000 are stored,
// numbers outside that range become -1, and text that is no number leaves the 7 in place and shows
// it again.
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
        // The dialog has to free itself, so the test only watches it: the QPointer turns null once
        // the object is destroyed.
        QPointer<ParamNrSelectionDialog> dialog = new ParamNrSelectionDialog(&target, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Param selection"));
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(dialog->editor()->text(), QStringLiteral("7"));
        dialog->editor()->setText(QString::fromLatin1(c.typed));
        // setText() does not emit editingFinished, so the signal is sent by hand.
        Q_EMIT dialog->editor()->editingFinished();
        EXPECT_EQ(target, c.stored) << c.typed;
        EXPECT_EQ(dialog->editor()->text(), QString::fromLatin1(c.shown)) << c.typed;
        // "Apply" takes what is typed even when the field was not left.
        dialog->editor()->setText(QString::number(c.stored == 12 ? 13 : c.stored));
        dialog->findChild<QPushButton *>("apply")->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // For "12" the field now holds 13 without an editingFinished, so 13 can reach the target
        // only through the button. The other cases enter the stored value again, and it must stay.
        EXPECT_EQ(target, c.stored == 12 ? 13 : c.stored);
        // A deletion by deleteLater() waits for the event loop; sending the posted delete events
        // by hand carries it out before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST(SelectionDialogs, WithoutAMachineOnlyNoneAndDisabledAndTheDialogIsFreedHoweverItCloses)
{
    WidgetFactory::useEngine(nullptr);
    // A signal that the list cannot offer without a machine, so a write on opening would show in
    // the target.
    IOSignalDescriptor target(QStringLiteral("home;2"));
    QPointer<IOSignalSelectionDialog> dialog = new IOSignalSelectionDialog(&target, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("IO signal selection"));
    ASSERT_EQ(dialog->chooser()->count(), 1);
    EXPECT_EQ(dialog->chooser()->itemText(0), QStringLiteral("None"));
    // Shown on "None" without writing the target.
    EXPECT_EQ(target.toString(), IOSignalDescriptor(QStringLiteral("home;2")).toString());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    // The pointer is tested first because the dialog may already be gone when the key press
    // returns.
    EXPECT_FALSE(dialog && dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    IOPinDescriptor chosen;
    QPointer<IOPinSelectionDialog> pins = new IOPinSelectionDialog(&chosen, nullptr);
    EXPECT_EQ(pins->windowTitle(), QStringLiteral("IO pin selection"));
    EXPECT_EQ(pins->chooser()->findChild<QComboBox *>("cbPort")->count(), 1);
    pins->findChild<QPushButton *>("cancel")->click();
    EXPECT_EQ(pins->result(), QDialog::Rejected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pins.isNull());
}

// On a machine: the signals and ports of the device model, the choice written into the caller's
// variable as a value of its own (the dialog and the machine's lists may go, the choice stays).
TEST(SelectionDialogs, PinsAndSignalsOfTheMachine)
{
    // Declared before the rig, so the data root is destroyed after it.
    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    WidgetFactory::useEngine(rig.engine.get());
    const QList<IOSignalDescriptor> all = rig.engine->getIoSignalManager()->getAllIOSignalDescriptors();
    ASSERT_FALSE(all.isEmpty());

    // Starting on the last signal tests the shift by one: "None" takes index 0, so the n-th signal
    // stands at index n and the last one at all.size().
    IOSignalDescriptor target = all.last();
    auto *dialog = new IOSignalSelectionDialog(&target, nullptr);
    QComboBox *combo = dialog->chooser();
    ASSERT_EQ(combo->count(), all.size() + 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(combo->itemText(1), all.first().toUserString());
    EXPECT_EQ(combo->currentIndex(), all.size());
    combo->setCurrentIndex(1);
    EXPECT_TRUE(target == all.first());
    combo->setCurrentIndex(0);
    // "None" writes a default-constructed descriptor over the earlier choice.
    EXPECT_TRUE(target == IOSignalDescriptor());
    combo->setCurrentIndex(1);
    dialog->findChild<QPushButton *>("apply")->click();
    // Frees the dialog before the target is read, so the checks below prove that the value stands
    // on its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(target.toString(), all.first().toString());
    EXPECT_EQ(target.toUserString(), all.first().toUserString());

    // The pin: presetting shows the pin without writing; each choice is written at once.
    IOPinDescriptor pin;
    QPointer<IOPinSelectionDialog> pins = new IOPinSelectionDialog(&pin, nullptr);
    auto *port = pins->chooser()->findChild<QComboBox *>("cbPort");
    auto *nr = pins->chooser()->findChild<QComboBox *>("cbPin");
    ASSERT_GT(port->count(), 1);
    EXPECT_EQ(port->currentIndex(), 0);
    port->setCurrentIndex(1);
    nr->setCurrentIndex(1);
    EXPECT_EQ(pin.pinNr, 1);
    // Kept as a copy, because setting the port back to entry 0 clears the whole descriptor, pin
    // number included.
    const IOPinDescriptor picked = pin;
    port->setCurrentIndex(0);
    EXPECT_EQ(pin.toString(), IOPinDescriptor().toString());
    pins->findChild<QPushButton *>("cancel")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pins.isNull());

    IOPinDescriptor preset = picked;
    // A second dialog, opened on the picked pin, must find its way back to port entry 1 and pin
    // entry 1.
    pins = new IOPinSelectionDialog(&preset, nullptr);
    port = pins->chooser()->findChild<QComboBox *>("cbPort");
    nr = pins->chooser()->findChild<QComboBox *>("cbPin");
    EXPECT_EQ(port->currentIndex(), 1);
    EXPECT_EQ(nr->currentIndex(), 1);
    EXPECT_EQ(preset.toString(), picked.toString());
    pins->findChild<QPushButton *>("apply")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rig's engine is destroyed at the end of this scope, so the factory is detached from it
    // first.
    WidgetFactory::useEngine(nullptr);
}

} // namespace
