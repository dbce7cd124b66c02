// The main window built before its engine connects, as the program builds it: the connection,
// the configuration and the enable then run with every window connection in place.
#include "engine/enginerig.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/screenmanager.h"
#include "support/testutil.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>

namespace {

using enginetest::EngineRig;

// The rig's engine with a main window made on it before anything connects.
struct WindowFirst
{
    WindowFirst()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
    }
    ~WindowFirst()
    {
        if (MultiMessageBox *box = window->messageCollector())
            box->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EngineRig rig;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Two rounds: the second connection of the same window and engine behaves as the first. Each
// connection reads the configuration once, and the enable that follows brings the engine to Idle.
// The window's screen set-up after the configuration starts the screen update script as an act
// in the engine's thread; in this profile the script is missing and its start fails only after a
// while, nested inside the engine's wait for the controller's enable report. The report must win
// over the wait's time bound that expires meanwhile.
TEST(WindowBeforeConnection, ConnectConfigureEnableReachesIdleEveryTime)
{
    WindowFirst w;
    EngineRig &rig = w.rig;
    for (int round = 0; round < 2; ++round) {
        const int configuredBefore = rig.rec.configured;
        ASSERT_TRUE(rig.connect()) << round;
        ASSERT_TRUE(rig.configureMachine()) << round;
        EXPECT_EQ(rig.enable(), int(EngineError::NoError))
                << round << ": " << rig.rec.warnings.join('\n').toStdString();
        EXPECT_TRUE(rig.waitState(Idle)) << round << " state " << int(rig.engine->getState());
        // Nothing else arrives late and reads the configuration again.
        QTest::qWait(300);
        EXPECT_EQ(rig.rec.configured, configuredBefore + 1) << round;
        EXPECT_EQ(rig.engine->getState(), Idle) << round;
        ASSERT_TRUE(rig.disconnect()) << round;
    }
}
