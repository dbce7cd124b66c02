// The scripting tests talk to the one engine of the program. It is created on first use and,
// like the program's own, stopped in order before the application object goes: its threads,
// timers and the built-in simulator must not outlive it.
#include "engine/engine.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

#include "scripting/scripttestutil.h"

namespace {

class EngineStopper : public ::testing::Environment
{
public:
    // Before any test reaches the engine: its device model and simulator talk on a free loopback
    // port, never the product's port on every address, which another test program may hold.
    void SetUp() override
    {
        // The program-wide script host (which the engine's configuration reaches) listens on a
        // free port, never the product's, which another test program may hold.
        if (qEnvironmentVariableIsEmpty("KESTRIN_SCRIPT_PORT"))
            qputenv("KESTRIN_SCRIPT_PORT", "0");
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        Engine::MachineModelSettings settings;
        settings.simulatorPort = probe.localPort();
        settings.simulatorAddress = QHostAddress(QHostAddress::LocalHost);
        settings.controllerPort = probe.localPort();
        Engine::setInstanceMachineModelSettings(settings);
    }

    void TearDown() override
    {
        // However the tests reached it (directly or through the script commands' adapter).
        if (Engine *engine = Engine::createdInstance())
            engine->stop();
    }
};

[[maybe_unused]] ::testing::Environment *const g_stopper = ::testing::AddGlobalTestEnvironment(new EngineStopper);

} // namespace

namespace scripttest {

Engine *sharedEngine()
{
    return Engine::getInstance();
}

} // namespace scripttest
