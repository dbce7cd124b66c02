// The scripting tests talk to the one engine of the program. It is created on first use and,
// like the program's own, stopped in order before the application object goes: its threads,
// timers and the built-in simulator must not outlive it.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <atomic>

#include "scripting/scripttestutil.h"

namespace {

std::atomic<Engine *> g_engine{nullptr};

class EngineStopper : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (Engine *engine = g_engine.exchange(nullptr))
            engine->stop();
    }
};

[[maybe_unused]] ::testing::Environment *const g_stopper = ::testing::AddGlobalTestEnvironment(new EngineStopper);

} // namespace

namespace scripttest {

Engine *sharedEngine()
{
    Engine *engine = Engine::getInstance();
    g_engine.store(engine);
    return engine;
}

} // namespace scripttest
