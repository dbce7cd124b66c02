#include "scripting/guipythonactions.h"
#include "scripting/scriptinglog.h"

void registerGuiPythonActionsMetaTypes()
{
    qRegisterMetaType<GuiEventScript>("GuiEventScript");
}

GuiPythonActions::GuiPythonActions() : QObject(nullptr)
{
    setObjectName(QStringLiteral("guiPythonActions"));
    registerGuiPythonActionsMetaTypes();
}

GuiPythonActions::~GuiPythonActions() = default;

void GuiPythonActions::runGuiEventScript(const GuiEventScript &script)
{
    qCDebug(lcScripting) << "screen event script" << script.eventKey << script.scriptPath
                         << "not run: screen events come with the screens";
}

void GuiPythonActions::stopPyAction(const StopActSource &stopSource, int nr)
{
    Q_UNUSED(stopSource);
    Q_UNUSED(nr);
}
