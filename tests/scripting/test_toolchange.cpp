// The shipped template profile's tool change (scripts/m6.py) run as the program runs it: the
// program's engine on its built-in simulator, the profile as shipped, a real python3
// running the macro, and programs with "T<n> M6" started as the screen's Start starts them. Here
// Python can show no box (no display, or no Tk): Pause is the one confirmation. The box itself
// (tests/mainwindow/ui/test_toolchangebox.cpp) runs on a virtual display.
#include "scripting/toolchangerig.h"

#include "support/holdgate.h"
#include "trajectory/trajectorymanager.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// The environment of one way without a box, given back when the case ends.
class ToolChangeEnvironment
{
public:
    ToolChangeEnvironment() : m_display(qgetenv("DISPLAY")), m_hadDisplay(qEnvironmentVariableIsSet("DISPLAY"))
    {
        m_pythonPath = qgetenv("PYTHONPATH");
        m_hadPythonPath = qEnvironmentVariableIsSet("PYTHONPATH");
    }
    ~ToolChangeEnvironment()
    {
        if (m_hadDisplay)
            qputenv("DISPLAY", m_display);
        else
            qunsetenv("DISPLAY");
        if (m_hadPythonPath)
            qputenv("PYTHONPATH", m_pythonPath);
        else
            qunsetenv("PYTHONPATH");
    }

private:
    QByteArray m_display;
    bool m_hadDisplay;
    QByteArray m_pythonPath;
    bool m_hadPythonPath = false;
};

} // namespace

TEST(TemplateToolChange, WithoutABoxPauseResumesTheProgramWithTheNewToolAndAStopKeepsTheOldOne)
{
    ASSERT_FALSE(scripttest::python3Interpreter().isEmpty())
            << "python3 is needed (scripts/install-deps.sh installs it)";
    toolchange::TemplateProfileRig rig;
    ASSERT_TRUE(rig.installed) << "the template ships its tool change";
    Engine *engine = rig.engine;
    toolchange::TemplateMachine m(engine);
    ASSERT_TRUE(m.connectAndEnable()) << m.warnings.join(QStringLiteral(" | ")).toStdString();

    // A Tk that cannot be imported, whatever the display.
    QTemporaryDir noTk;
    QDir().mkpath(noTk.filePath(QStringLiteral("tkinter")));
    ASSERT_TRUE(testutil::writeFile(noTk.filePath(QStringLiteral("tkinter/__init__.py")),
                                    "raise ImportError('no Tk in this test')\n"));
    struct Case
    {
        const char *what;
        int tool;
        std::function<void()> environment;
    };
    const Case cases[] = {
            {"no display", 1,
             [] {
                 qunsetenv("DISPLAY");
             }},
            {"no Tk", 2,
             [&] {
                 qputenv("PYTHONPATH", QFile::encodeName(noTk.path()));
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ToolChangeEnvironment restore;
        c.environment();
        m.console.clear();
        const int runStart = m.states.size();
        ASSERT_TRUE(m.startToolChange(c.tool)) << m.warnings.join(QStringLiteral(" | ")).toStdString();

        // At the tool change the program pauses and says which tool to put in, and that Pause
        // resumes.
        const QString pauseText
                = QStringLiteral("Tool change: put tool %1 in the spindle, then press Pause to resume the program.")
                          .arg(c.tool);
        ASSERT_TRUE(
                testutil::waitUntil([&] { return engine->isPauseOn() && m.consoleText().contains(pauseText); }, 60000))
                << m.consoleText().toStdString() << m.warnings.join(QStringLiteral(" | ")).toStdString();
        // The spindle is off and Z stands at the tool-change height (machine Z 20) above where
        // the program had it; X and Y stay where the move before M6 left them.
        EXPECT_TRUE(testutil::waitUntil([&] { return m.standsAt(5.0, 0.0, 20.0); }, 30000))
                << m.position().value(0) << ", " << m.position().value(1) << ", " << m.position().value(2);
        EXPECT_EQ(engine->getDeviceDelegat()->getSpindleState(), 0);
        // The program waits: nothing moves while the operator changes the tool.
        QTest::qWait(1000);
        EXPECT_TRUE(m.standsAt(5.0, 0.0, 20.0));
        EXPECT_EQ(engine->getState(), Trajectory);
        EXPECT_NE(m.spindleTool(), c.tool);

        // The operator's resume (the screen's Pause again) ends the change: the new tool is in
        // the spindle and the program runs to its end.
        QMetaObject::invokeMethod(engine, "togglePause_SLOT", Qt::QueuedConnection);
        ASSERT_TRUE(m.waitIdle()) << m.warnings.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(testutil::waitUntil([&] { return m.standsAt(10.0, 5.0, 20.0); }, 30000));
        EXPECT_EQ(m.spindleTool(), c.tool);
        EXPECT_TRUE(m.consoleText().contains(
                QStringLiteral("Tool change: tool %1 is in the spindle, the program goes on.").arg(c.tool)))
                << m.consoleText().toStdString();
        EXPECT_TRUE(m.warnings.filter(QStringLiteral("can't be executed")).isEmpty())
                << m.warnings.join(QStringLiteral(" | ")).toStdString();
        // One run: from its start the machine left Trajectory only for the tool change's own
        // move (MDI) until the end.
        const QList<int> run = m.states.mid(runStart);
        const int trajectory = run.indexOf(int(Trajectory));
        ASSERT_GE(trajectory, 0);
        EXPECT_EQ(run.indexOf(int(Idle), trajectory), run.size() - 1) << run.size();
    }

    // A program stopped at the tool change instead of resumed keeps the tool it had, and the
    // next tool change waits again.
    {
        ToolChangeEnvironment restore;
        qunsetenv("DISPLAY");
        m.console.clear();
        ASSERT_TRUE(m.startToolChange(3));
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return engine->isPauseOn() && m.consoleText().contains(QStringLiteral("press Pause")); }, 60000))
                << m.consoleText().toStdString();
        QMetaObject::invokeMethod(engine, "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
        ASSERT_TRUE(m.waitIdle()) << m.warnings.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(m.spindleTool(), 2);
        m.console.clear();
        ASSERT_TRUE(m.startToolChange(3));
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return engine->isPauseOn() && m.consoleText().contains(QStringLiteral("press Pause")); }, 60000))
                << m.consoleText().toStdString();
        EXPECT_FALSE(m.consoleText().contains(QStringLiteral("tool 3 is in the spindle")));
        QMetaObject::invokeMethod(engine, "togglePause_SLOT", Qt::QueuedConnection);
        ASSERT_TRUE(m.waitIdle());
        EXPECT_EQ(m.spindleTool(), 3);
    }
}

// The macro's own move opens an MDI level while the program stands on its macro line. The
// trajectory manager ticks on its own thread; one tick that came between the level's segments
// and the state's turn to MDI saw "Trajectory, no macro running" and ran the macro line again:
// a second tool change script started, and the program waited in MDI for ever after the
// operator's confirmation. The engine is held there, the manager given time for many ticks.
TEST(TemplateToolChange, TheMacrosOwnMoveNeverStartsTheMacroAgain)
{
    ASSERT_FALSE(scripttest::python3Interpreter().isEmpty())
            << "python3 is needed (scripts/install-deps.sh installs it)";
    toolchange::TemplateProfileRig rig;
    ASSERT_TRUE(rig.installed) << "the template ships its tool change";
    Engine *engine = rig.engine;
    toolchange::TemplateMachine m(engine);
    ASSERT_TRUE(m.connectAndEnable()) << m.warnings.join(QStringLiteral(" | ")).toStdString();
    ToolChangeEnvironment restore;
    qunsetenv("DISPLAY");

    QObject receiver;
    int toolChanges = 0;
    QObject::connect(engine, &Engine::executeMacro_SIG, &receiver, [&](int macro, const ActSource &) {
        if (macro == 6)
            ++toolChanges;
    });
    std::atomic<int> ticks{0};
    HoldPoint &tick = engine->getTrajectoryManager()->tickHoldPoint();
    {
        // The first level the program's macro opens, while the state is still Trajectory.
        testutil::HoldGate opened(engine->mdiLevelOpenHoldPoint(),
                                  [engine] { return engine->getState() == Trajectory; });
        ASSERT_TRUE(m.startToolChange(1)) << m.warnings.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(opened.waitHeld(60000)) << m.consoleText().toStdString();
        tick.set([&ticks] { ++ticks; });
        // A tick comes every few milliseconds: none may pass the engine's half-made level.
        testutil::waitUntil([&] { return ticks.load() >= 20; }, 2000);
        opened.release();
    }
    const QString pauseText
            = QStringLiteral("Tool change: put tool 1 in the spindle, then press Pause to resume the program.");
    ASSERT_TRUE(testutil::waitUntil([&] { return engine->isPauseOn() && m.consoleText().contains(pauseText); }, 60000))
            << m.consoleText().toStdString() << m.warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return m.standsAt(5.0, 0.0, 20.0); }, 30000));
    EXPECT_EQ(engine->getState(), Trajectory);
    QMetaObject::invokeMethod(engine, "togglePause_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(m.waitIdle()) << m.warnings.join(QStringLiteral(" | ")).toStdString();
    tick.clear();
    EXPECT_EQ(toolChanges, 1);
    EXPECT_EQ(m.consoleText().count(QStringLiteral("Tool change: put tool 1 in the spindle.")), 1)
            << m.consoleText().toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return m.standsAt(10.0, 5.0, 20.0); }, 30000));
    EXPECT_EQ(m.spindleTool(), 1);
}
