// Script commands that start Python actions, ask for debug records, name the current screen and
// reach the screen's widgets through the outside manager.
#include "engine/engine.h"
#include "outside/outsidemanager.h"
#include "params/params.h"
#include "scripting/commandexecutor.h"
#include "scripting/scriptcommands.h"

#include <cmath>

namespace {

using W = EngineWrapper<Engine>;

const QString kGuiError = QStringLiteral("commandExecuted: gui_setArrtibute error");
const QString kNoOutsideManager = QStringLiteral("Outside manager not initialized");

// The value of an attribute write by its type name; false when the text does not convert.
bool attributeValue(const QString &type, const QString &text, QVariant *value)
{
    if (type == QLatin1String("int")) {
        bool ok = false;
        const int v = text.toInt(&ok, 10);
        *value = v;
        return ok;
    }
    if (type == QLatin1String("float")) {
        bool ok = false;
        const float v = text.toFloat(&ok);
        *value = v;
        return ok && std::isfinite(v);
    }
    if (type == QLatin1String("bool")) {
        if (text != QLatin1String("True") && text != QLatin1String("False"))
            return false;
        *value = text == QLatin1String("True");
        return true;
    }
    *value = text;
    return true;
}

} // namespace

void addActionCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("runPyAction"), [self](QString &rest, W &w) {
        self->reply(engineErrorText(w.runPyAction(rest, self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("stopDbgGraph"), [self](QString &, W &w) {
        Q_EMIT w.engine()->stopDbgGraph_SIG();
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("makeExecSegDbgFile"), [self](QString &, W &w) {
        if (Params *params = w.engine()->getParams())
            params->setMakeSegDbgFile(true);
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("makePointsDbgFile"), [self](QString &rest, W &w) {
        Q_EMIT w.engine()->makePointsDbgFile_SIG(rest);
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("resetPointsDbgParams"), [self](QString &, W &w) {
        if (Params *params = w.engine()->getParams())
            params->resetDbgPt();
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("getScreenName"),
                        [self](QString &, W &w) { self->reply(QStringLiteral("ok:") + w.engine()->getScreenName()); });
    executor.addCommand(QStringLiteral("gui_getWidgetsId"),
                        [self](QString &, W &w) { self->reply(w.guiGetWidgetsId()); });
    executor.addCommand(QStringLiteral("gui_setAttribute"), [self](QString &rest, W &) {
        if (rest.isEmpty()) {
            self->setReplyText(kGuiError);
            return;
        }
        QString widgetId;
        QString attribute;
        QString type;
        W::takeNextArgument(widgetId, rest);
        if (rest.isEmpty()) {
            self->setReplyText(kGuiError);
            return;
        }
        W::takeNextArgument(attribute, rest);
        if (rest.isEmpty()) {
            self->setReplyText(kGuiError);
            return;
        }
        W::takeNextArgument(type, rest);
        QVariant value;
        if (!attributeValue(type, rest, &value)) {
            self->setReplyText(kGuiError);
            return;
        }
        OutsideManager &outside = OutsideManager::getInstance();
        if (!outside.isInitialized()) {
            self->reply(kNoOutsideManager);
            return;
        }
        Q_EMIT outside.setAttribute_SIG(widgetId, attribute, value);
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("gui_getAttribute"), [self](QString &rest, W &w) {
        if (rest.isEmpty()) {
            self->setReplyText(kGuiError);
            return;
        }
        QString widgetId;
        W::takeNextArgument(widgetId, rest);
        if (rest.isEmpty()) {
            self->setReplyText(kGuiError);
            return;
        }
        self->reply(w.guiGetAttribute(widgetId, rest, self->execFuncSource()));
    });
}
