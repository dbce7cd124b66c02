#include "engine/scripthost.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<ScriptHost *> s_scriptHost{nullptr};
} // namespace

void installScriptHost(ScriptHost *host)
{
    s_scriptHost.store(host, std::memory_order_release);
}

ScriptHost *scriptHost()
{
    ScriptHost *host = s_scriptHost.load(std::memory_order_acquire);
    // Every engine has its script host's objects: an engine made without one would run without
    // Python actions, logging hub or script slots and nobody would notice.
    if (!host)
        qFatal("no script host installed: call installEngineScriptHost() before the first engine is made");
    return host;
}
