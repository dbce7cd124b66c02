// The scripting tests talk to the one engine of the program. It is created on first use and
// stopped in order before the application object goes (the shared test main does both).
#include "engine/engine.h"

#include "scripting/scripttestutil.h"

namespace scripttest {

Engine *sharedEngine()
{
    return Engine::getInstance();
}

} // namespace scripttest
