// The main window installs the keyboard layer: its application-wide filter hands key events to
// the key functions of the window in focus, and the screen switch "Key Control" reaches the jog
// keys through the screen-widget adapter.
#include "engine/engine.h"
#include "keys/jogkeys.h"
#include "keys/keyrouting.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/ui/programwindow.h"
#include "screen/engineuiadapter.h"
#include "support/testutil.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using mainwindowtest::programWindow;

// The switch is thrown by emitting the adapter's own signal, as the screen would, and then read
// back on two sides: on the key manager itself and through the adapter's getter for id 260.
TEST(MainWindowKeys, KeyControlSwitchJoinedThroughTheAdapter)
{
    // The returned window is not needed here; the call comes first so that the window's setup has
    // run before the adapter's connections are looked at.
    programWindow();
    EngineUiAdapter *adapter = EngineUiAdapter::getInstance();
    // Only names that mention the key manager count, so an unjoined connection of some other
    // object does not fail this test.
    for (const QString &name : adapter->connectionsWithoutPartner())
        EXPECT_FALSE(name.contains(QLatin1String("jogKeyControllManager"))) << qPrintable(name);
    for (const QString &name : adapter->failedConnections())
        EXPECT_FALSE(name.contains(QLatin1String("jogKeyControllManager"))) << qPrintable(name);
    JogKeyControllManager *jog = JogKeyControllManager::getInstance();
    Q_EMIT adapter->jogKeyControllManager_setOn_SLOT(true);
    EXPECT_TRUE(jog->isOn());
    EXPECT_TRUE(adapter->getBoolValue(260, IOSignalDescriptor(), IOPinDescriptor(), 0));
    // The spy is attached after switching on, so it records the switching off alone: one relay,
    // carrying false.
    QSignalSpy relayed(adapter, &EngineUiAdapter::jogKeyControllManager_onChanged_SIG);
    Q_EMIT adapter->jogKeyControllManager_setOn_SLOT(false);
    EXPECT_FALSE(adapter->getBoolValue(260, IOSignalDescriptor(), IOPinDescriptor(), 0));
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_FALSE(relayed.first().first().toBool());
}

TEST(MainWindowKeys, ArrowKeyInTheWindowJogsAndFocusLeavingReleases)
{
    MainWindow *w = programWindow();
    w->setEnabled(true);
    auto *edit = new QLineEdit(QStringLiteral("abc"), w);
    w->show();
    QApplication::setActiveWindow(w);
    edit->setFocus();
    ASSERT_TRUE(testutil::waitUntil([&] { return QApplication::focusWidget() == edit; }, 30000));
    // Without this the rest proves nothing: key events must already be routed to the main window's
    // key functions.
    ASSERT_EQ(KeyEventsRouter::getInstance()->getCurrent(),
              KeyEventsRouter::getInstance()->getDialogKeyEventsManager(KeyEventParent::MainWindow));

    // The list is declared before the receiver and so outlives it; destroying the receiver cuts
    // the connection before the list the lambda writes to is gone.
    QList<int> events;
    QObject receiver;
    QObject::connect(
            Engine::getInstance(), &Engine::jogEvent_SIG, &receiver, [&](JOG_EVENT e) { events << int(e); },
            Qt::DirectConnection);
    JogKeyControllManager::getInstance()->setOn_SLOT(true);
    // Whatever switching on may have emitted is discarded, so the expected lists begin with the
    // key press.
    events.clear();
    // From position 0 a Right key that got through would move the cursor to 1, which makes
    // swallowing visible.
    edit->setCursorPosition(0);
    // Pressed without a release: the key counts as held, so the later 13 can only come from the
    // focus change.
    QTest::keyPress(edit, Qt::Key_Right);
    EXPECT_EQ(events, (QList<int>{12}));
    EXPECT_EQ(edit->cursorPosition(), 0) << "the press was swallowed";
    // A letter is bound to nothing and reaches the field.
    QTest::keyClick(edit, Qt::Key_Z);
    EXPECT_EQ(edit->text(), QStringLiteral("zabc"));

    // The focus moves into another dialog: no window with key functions, X + released.
    QDialog other;
    auto *field = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    field->setFocus();
    ASSERT_TRUE(testutil::waitUntil([&] { return QApplication::focusWidget() == field; }, 30000));
    EXPECT_EQ(events, (QList<int>{12, 13}));
    EXPECT_EQ(KeyEventsRouter::getInstance()->getCurrent(), nullptr);
    QTest::keyPress(field, Qt::Key_Left);
    EXPECT_EQ(events, (QList<int>{12, 13})) << "no key functions in another dialog";
    // Both held keys are released and the switch is turned off again, because the key manager is a
    // singleton that later tests share.
    QTest::keyRelease(field, Qt::Key_Left);
    QTest::keyRelease(edit, Qt::Key_Right);
    JogKeyControllManager::getInstance()->setOn_SLOT(false);
    other.hide();
    // The field is a child of the main window, which this test does not destroy, so it is removed
    // by hand.
    delete edit;
}
