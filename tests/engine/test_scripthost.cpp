// The engine makes its script objects (actions, logging hub, script slots, the script-connection
// controller) only through the script host installed below it: in the order its stop undoes, the
// objects it keeps being the ones the host made, and never without a host.
#include "engine/engine.h"
#include "engine/scripthost.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Passes every call on to the installed host and notes it.
class RecordingScriptHost : public ScriptHost
{
public:
    explicit RecordingScriptHost(ScriptHost *real) : m_real(real) { }

    QStringList calls;
    EngineLogHub *logHub = nullptr;
    EnginePythonActions *pythonActions = nullptr;
    EngineGuiActions *guiActions = nullptr;
    EngineScriptSlot *slot = nullptr;

    void registerMetaTypes() override
    {
        calls << QStringLiteral("metaTypes");
        m_real->registerMetaTypes();
    }
    std::unique_ptr<EngineLogHub> createLogHub() override
    {
        calls << QStringLiteral("logHub");
        auto hub = m_real->createLogHub();
        logHub = hub.get();
        return hub;
    }
    EnginePythonActions *createPythonActions(QObject *parent) override
    {
        calls << QStringLiteral("pythonActions");
        pythonActions = m_real->createPythonActions(parent);
        return pythonActions;
    }
    EngineGuiActions *createGuiActions() override
    {
        calls << QStringLiteral("guiActions");
        guiActions = m_real->createGuiActions();
        return guiActions;
    }
    EngineScriptConnections *scriptConnections() override
    {
        calls << QStringLiteral("connections");
        return m_real->scriptConnections();
    }
    std::unique_ptr<EngineScriptSlot> createScriptSlot(int nr) override
    {
        calls << QStringLiteral("slot %1").arg(nr);
        auto made = m_real->createScriptSlot(nr);
        slot = made.get();
        return made;
    }
    void installMessageHandler() override { m_real->installMessageHandler(); }
    void uninstallMessageHandler() override { m_real->uninstallMessageHandler(); }

private:
    ScriptHost *m_real;
};

// Puts the program's host back whatever the test does.
class HostSwap
{
public:
    explicit HostSwap(ScriptHost *replacement) : m_saved(scriptHost()) { installScriptHost(replacement); }
    ~HostSwap() { installScriptHost(m_saved); }
    ScriptHost *saved() const { return m_saved; }

private:
    ScriptHost *m_saved;
};

class ScriptHostedEngine : public Engine
{
public:
    explicit ScriptHostedEngine(bool scriptController)
    {
        if (scriptController)
            useScriptConnectionController();
        createObjects();
    }
};

} // namespace

TEST(EngineScriptHost, ObjectsAreMadeThroughTheHostInTheOrderTheStopUndoes)
{
    for (const bool withController : {false, true}) {
        SCOPED_TRACE(withController ? "with the script-connection controller" : "without it");
        RecordingScriptHost recording(scriptHost());
        HostSwap swap(&recording);
        auto engine = std::make_unique<ScriptHostedEngine>(withController);
        QStringList expected{"metaTypes", "guiActions"};
        if (withController)
            expected << "connections"
                     << "slot 2100";
        expected << "logHub"
                 << "pythonActions";
        EXPECT_EQ(recording.calls, expected);
        // The engine keeps what the host made, and joins those objects in its table.
        EXPECT_EQ(engine->getPythonActions(), recording.pythonActions);
        EXPECT_EQ(engine->getDebugger(), recording.logHub);
        EXPECT_EQ(engine->getGuiPythonActions(), recording.guiActions);
        EXPECT_EQ(engine->getEngineScriptSlot(), withController ? recording.slot : nullptr);
        ASSERT_NE(recording.pythonActions, nullptr);
        EXPECT_EQ(recording.pythonActions->asObject()->parent(), engine.get());
        const QStringList failed = [&] {
            QStringList out;
            for (const EngineConnectionRow &row : engine->getFailedConnectionRows())
                out << row.text();
            return out;
        }();
        EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char('\n')).toStdString();
        engine->stop();
        engine.reset();
    }
}

// Without a host the engine would run with no Python actions, logging hub or script slots and
// nobody would notice: it stops the program at once, naming what is missing.
TEST(EngineScriptHostDeathTest, EngineMadeWithoutAHostIsFatal)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
            {
                installScriptHost(nullptr);
                ScriptHostedEngine engine(false);
            },
            "no script host installed");
}
