/*
 * Binds the engine's script interface to the concrete classes of the scripting code: through the
 * installed ScriptHost the engine gets its Python actions, log hub and script slots from here. The
 * log hub and the slots are handed over as unique_ptr, while the connection controller is one
 * shared instance that each slot also receives.
 */
#include "scripting/enginescripthost.h"

#include "engine/scripthost.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/guipythonactions.h"
#include "scripting/kestrindebugger.h"
#include "scripting/pythonactions.h"
#include "scripting/pythonslot.h"

#include <QMetaType>

namespace {

class ScriptingHost : public ScriptHost
{
public:
    void registerMetaTypes() override
    {
        qRegisterMetaType<IO_CHANGE_TYPE>("IO_CHANGE_TYPE");
        registerPythonActionsMetaTypes();
        registerGuiPythonActionsMetaTypes();
    }

    std::unique_ptr<EngineLogHub> createLogHub() override { return std::make_unique<Kestrin::Debugger>(); }

    EnginePythonActions *createPythonActions(QObject *parent) override
    {
        return new PythonActions(QSharedPointer<PythonActionFactory>::create(), parent);
    }

    EngineGuiActions *createGuiActions() override { return new GuiPythonActions(); }

    EngineScriptConnections *scriptConnections() override { return ExtMsgController::getInstance(); }

    std::unique_ptr<EngineScriptSlot> createScriptSlot(int nr) override
    {
        return std::make_unique<Python>(nr, nullptr, ExtMsgController::getInstance());
    }

    void installMessageHandler() override { Kestrin::Debugger::installMessageHandler(); }
    void uninstallMessageHandler() override { Kestrin::Debugger::uninstallMessageHandler(); }
};

} // namespace

void installEngineScriptHost()
{
    // A function-local static is built once and lives until the program ends, so the installed
    // pointer stays valid however often this is called.
    static ScriptingHost host;
    installScriptHost(&host);
}
