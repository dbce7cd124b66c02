// The jog keys: their table, the jog event numbers they send (slots A, B, C, X, Y, Z there),
// the keyboard-jogging switch, Fast and Step; and on the real engine with its simulator, a
// held key jogs the simulated axis and its release stops it, Step moves one step.
#include "keystestutil.h"

#include "engine/enginerig.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace keystest;

namespace {

// Finds a function in the manager's table by its exact name. An unknown name gives a null pointer,
// so a renamed function shows up in TableOfFunctions and as a null pointer in the other tests.
KeyFunctionPtr jogFunction(const QString &name)
{
    for (const KeyFunctionPtr &f : JogKeyControllManager::getInstance()->getKeyFunctionsManager()->getKeyFunctions()) {
        if (f->id.getName() == name)
            return f;
    }
    return {};
}

} // namespace

TEST(JogKeysTest, TableOfFunctions)
{
    const QList<KeyFunctionPtr> &functions
            = JogKeyControllManager::getInstance()->getKeyFunctionsManager()->getKeyFunctions();
    QStringList rows;
    for (const KeyFunctionPtr &f : functions) {
        // Order, name, default keys and whether the keys can be changed. A function without
        // default keys leaves two spaces in a row, as in "6 A +  c".
        rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(f->id.getOrder())
                        .arg(f->id.getName(), f->defaultSequence.toString(QKeySequence::PortableText))
                        .arg(f->id.isConfigurable() ? "c" : "fixed");
        EXPECT_EQ(f->id.getGroup(), QStringLiteral("Jog"));
    }
    EXPECT_EQ(rows, (QStringList{"0 X + Right c", "1 X - Left c", "2 Y + Up c", "3 Y - Down c", "4 Z + PgUp c",
                                 "5 Z - PgDown c", "6 A +  c", "7 A -  c", "8 B +  c", "9 B -  c", "10 C +  c",
                                 "11 C -  c", "12 Fast Shift+ fixed", "13 Step Ctrl+ fixed"}));
    // The text "Shift+" names no full key, so the two modifier-only sequences are also compared by
    // value.
    EXPECT_EQ(functions[12]->defaultSequence, QKeySequence(int(Qt::ShiftModifier)));
    EXPECT_EQ(functions[13]->defaultSequence, QKeySequence(int(Qt::ControlModifier)));
}

TEST(JogKeysTest, JogEventNumbersOfEveryAxisFunction)
{
    RecordingEngine engine;
    // Declared after the engine so that it is destroyed first: its destructor switches jogging
    // off, which sends releases to the engine.
    JogKeysOn jog(&engine);
    const struct
    {
        const char *name;
        // Four numbers for each axis slot: press and release of plus, then of minus. X is slot 3,
        // so "X +" sends 3 * 4 = 12 and 13, and "X -" 14 and 15.
        int press;
    } rows[] = {{"A +", 0},  {"A -", 2},  {"B +", 4},  {"B -", 6},  {"C +", 8},  {"C -", 10},
                {"X +", 12}, {"X -", 14}, {"Y +", 16}, {"Y -", 18}, {"Z +", 20}, {"Z -", 22}};
    for (const auto &row : rows) {
        engine.clearRecords();
        const KeyFunctionPtr f = jogFunction(QString::fromLatin1(row.name));
        ASSERT_TRUE(f) << row.name;
        f->pressed();
        f->released();
        EXPECT_EQ(engine.jogEvents, (QList<int>{row.press, row.press + 1})) << row.name;
    }
}

TEST(JogKeysTest, SwitchGatesPressesNeverReleases)
{
    RecordingEngine engine;
    JogKeysOn jog(&engine, false);
    JogKeyControllManager *manager = JogKeyControllManager::getInstance();
    QSignalSpy changes(manager, &JogKeyControllManager::onChanged_SIG);
    // Drops whatever setting up the keys has sent, so that only the key below is counted.
    engine.clearRecords();
    const KeyFunctionPtr xPlus = jogFunction(QStringLiteral("X +"));
    xPlus->pressed();
    xPlus->released();
    // A release goes out even while jogging is off, so an axis started earlier can still be
    // stopped.
    EXPECT_EQ(engine.jogEvents, (QList<int>{13})) << "off: only the release";

    engine.clearRecords();
    manager->setOn_SLOT(true);
    manager->setOn_SLOT(true);
    // The signal is sent for each call, including the second one, which changes nothing.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(manager->isOn());
    EXPECT_TRUE(engine.jogEvents.isEmpty()) << "switching on sends nothing";

    xPlus->pressed();
    manager->setOn_SLOT(false);
    xPlus->released();
    // 12 is the press. Switching off then sends the release of all twelve axis functions in table
    // order, X + (13) to C - (11), and the last 13 is the key's own release.
    EXPECT_EQ(engine.jogEvents, (QList<int>{12, 13, 15, 17, 19, 21, 23, 1, 3, 5, 7, 9, 11, 13}));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_FALSE(changes.last().first().toBool());
}

TEST(JogKeysTest, FastAndStepHoldTheSpeedAndModeEvenWhenOff)
{
    RecordingEngine engine;
    JogKeysOn jog(&engine, false);
    // The signals are emitted directly, as a screen would do it, to give Fast and Step a state to
    // return to.
    Q_EMIT engine.setJogSpeed_SIG(37.5f);
    Q_EMIT engine.setJogMode_SIG(0);
    ASSERT_FLOAT_EQ(engine.getJogSpeed(), 37.5f);
    engine.clearRecords();
    jogFunction(QStringLiteral("Fast"))->pressed();
    EXPECT_FLOAT_EQ(engine.getJogSpeed(), 100.0f);
    // A change meanwhile is overwritten by the release.
    Q_EMIT engine.setJogSpeed_SIG(60.0f);
    jogFunction(QStringLiteral("Fast"))->released();
    // Fast sends 100 on its press, 60 is the change made meanwhile, and the release sends the
    // speed from before the press as a whole number, 37 for 37.5.
    EXPECT_EQ(engine.speeds, (QList<float>{100.0f, 60.0f, 37.0f}));
    EXPECT_FLOAT_EQ(engine.getJogSpeed(), 37.0f);

    jogFunction(QStringLiteral("Step"))->pressed();
    EXPECT_EQ(engine.getJogMode(), 1);
    jogFunction(QStringLiteral("Step"))->released();
    // Step selects mode 1 and its release returns to mode 0. Both keys work although the switch is
    // off.
    EXPECT_EQ(engine.modes, (QList<int>{1, 0}));
    EXPECT_TRUE(engine.jogEvents.isEmpty());
}

TEST(JogKeysTest, ScreenSwitchConnectsBySignature)
{
    JogKeyControllManager *manager = JogKeyControllManager::getInstance();
    RecordingEngine engine;
    JogKeysOn jog(&engine, false);
    QCheckBox box;
    // The leading 2 and 1 are what Qt's SIGNAL and SLOT macros put before a signature. The odd
    // spaces check that Qt still finds the methods after normalizing the text.
    EXPECT_TRUE(QObject::connect(manager, "2onChanged_SIG( bool )", &box, SLOT(setChecked(bool))));
    EXPECT_TRUE(QObject::connect(&box, SIGNAL(toggled(bool)), manager, "1setOn_SLOT(bool )"));
    // The two connections form a loop: the box switches the manager on, and the manager sets the
    // box. It ends there, as setting a box to the state it has emits no toggled signal.
    box.setChecked(true);
    EXPECT_TRUE(manager->isOn());
    EXPECT_TRUE(manager->property("on").toBool());
    manager->setOn_SLOT(false);
    EXPECT_FALSE(box.isChecked());
}

// ------------------------------------------------------------------- on the simulator

namespace {

// Drives the real engine and its simulator through the key router. Each setting is answered by a
// finished signal, which answers counts, so a test can wait until its settings are in force.
class JogKeysOnSimulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(rig.engine.get(), &Engine::setJogModeFinished_SIG, &receiver, [this] { ++answers; });
        QObject::connect(rig.engine.get(), &Engine::setJogSpeedFinished_SIG, &receiver, [this] { ++answers; });
        QObject::connect(rig.engine.get(), &Engine::setJogStepFinished_SIG, &receiver, [this] { ++answers; });
        // Each step needs the one before it. The keys are attached last, once the engine is
        // enabled, and the router is told that key events come from the main window.
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        jog = std::make_unique<JogKeysOn>(rig.engine.get());
        router.currentKeyEventParentChanged(KeyEventParent::MainWindow);
    }
    // Detaches the keys while the engine is still alive to take their releases.
    void TearDown() override { jog.reset(); }

    void settings(int mode, float speed, float step)
    {
        // Read before the signals go out, so that answers arriving at once are counted too.
        const int before = answers;
        Q_EMIT rig.engine->setJogMode_SIG(mode);
        Q_EMIT rig.engine->setJogSpeed_SIG(speed);
        Q_EMIT rig.engine->setJogStep_SIG(step);
        ASSERT_TRUE(testutil::waitUntil([&] { return answers >= before + 3; }, 30000));
    }

    // The axis stands still over a few polls.
    bool standsStill(int axis, double *at)
    {
        // No real position comes near this, so the first poll cannot pass for standing still.
        double last = -1e9;
        return testutil::waitUntil(
                [&] {
                    const double now = rig.simulatedPosition().value(axis);
                    const bool still = std::fabs(now - last) < 1e-9;
                    last = now;
                    // Lets events run and leaves the axis time to move before the next poll
                    // compares positions.
                    QTest::qWait(100);
                    *at = now;
                    return still;
                },
                30000);
    }

    // Declared first and so destroyed last: the receiver, and with it the connections that use
    // this object, goes before the engine does.
    enginetest::EngineRig rig;
    QObject receiver;
    int answers = 0;
    std::unique_ptr<JogKeysOn> jog;
    KeyEventsRouter router;
    QWidget focused;
};

} // namespace

TEST_F(JogKeysOnSimulator, HeldKeyJogsTheAxisAndItsReleaseStopsIt)
{
    settings(0, 25.0f, 0.1f);
    ASSERT_TRUE(press(router, &focused, Qt::Key_Right));
    // Twice the step of 0.1 set above, so a single step could not get there.
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.simulatedPosition().value(0) > 0.2; }, 30000));
    // Auto-repeated presses while the key is held change nothing.
    EXPECT_FALSE(press(router, &focused, Qt::Key_Right, Qt::NoModifier, true));
    ASSERT_TRUE(release(router, &focused, Qt::Key_Right));
    double stoppedAt = 0.0;
    ASSERT_TRUE(standsStill(0, &stoppedAt));
    // The release must stop the axis where it is, not send it back.
    EXPECT_GT(stoppedAt, 0.2);
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(rig.simulatedPosition().value(0), stoppedAt);
}

TEST_F(JogKeysOnSimulator, ControlHeldMakesOneStep)
{
    settings(0, 50.0f, 0.5f);
    // Control alone is Step; Up with it steps Y once, however long it is held.
    ASSERT_TRUE(press(router, &focused, Qt::Key_Control, Qt::ControlModifier));
    ASSERT_TRUE(press(router, &focused, Qt::Key_Up, Qt::ControlModifier));
    // The position alone could match while the axis is still passing through, so the engine must
    // be idle as well.
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return std::fabs(rig.simulatedPosition().value(1) - 0.5) < 1e-4 && rig.engine->getState() == Idle; },
            30000))
            << rig.simulatedPosition().value(1);
    // Up is still held here; a second step or continuous jogging would show as a position other
    // than 0.5.
    QTest::qWait(300);
    EXPECT_NEAR(rig.simulatedPosition().value(1), 0.5, 1e-4);
    release(router, &focused, Qt::Key_Up, Qt::ControlModifier);
    // Without a modifier, because modifiers() no longer reports Control once that key is released.
    ASSERT_TRUE(release(router, &focused, Qt::Key_Control, Qt::NoModifier));
    // The mode in force before Step comes back.
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->getJogMode() == 0; }, 30000));
}
