// Script commands of the loaded G-code program, G-code execution, the program run and the
// overrides.
#include "config/datapaths.h"
#include "engine/actmanager.h"
#include "engine/engine.h"
#include "params/params.h"
#include "scripting/commandexecutor.h"
#include "scripting/scriptcommandargs.h"
#include "scripting/scriptcommands.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What ended the last run, in one word the script module turns into its message: an E-stop, the
// operator's Stop (the screen's or the script editor's), a script's stopButton(), a script's stop
// of the run, an M-code script that failed (its act's refusal, or the script's own end, stops
// every act of the run's source, whichever comes first), the program's end; any other stop by its
// reason's name.
QString runEndCause(ActSourceType stopEmitter, ActStopReason reason)
{
    switch (reason) {
    case ActStopReason::engineStateChangedToEstop:
        return QStringLiteral("EStop");
    case ActStopReason::stopButtonFromScript:
        return QStringLiteral("ScriptStopButton");
    case ActStopReason::stopTrajectoryFromScript:
    case ActStopReason::simpleStopTrajectoryFromScript:
    case ActStopReason::finishTrajectoryFromScript:
        return QStringLiteral("Script");
    case ActStopReason::startActConditionsError:
    case ActStopReason::scriptCrash:
    case ActStopReason::scriptStartError:
    case ActStopReason::pythonBusy:
    case ActStopReason::pythonStopped:
        return QStringLiteral("MCode");
    case ActStopReason::trajectoryFinished:
        return QStringLiteral("End");
    default:
        break;
    }
    if (stopEmitter == ActSourceType::mainWindowStopTrajButton
        || stopEmitter == ActSourceType::scriptsEditorStopTrajButton)
        return QStringLiteral("Stop");
    return actStopReasonText(reason);
}

using W = EngineWrapper<Engine>;

const QString kNotLoaded = QStringLiteral("GCode file is not loaded");
const QString kExpectedInt = QStringLiteral("commandExecuted: Wrong argument type, expected int");

void addGCodeCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("isGcodeFileLoaded"), [self](QString &, W &w) {
        self->reply(w.engine()->isGCodeFileLoaded() ? QStringLiteral("ok:True") : QStringLiteral("ok:False"));
    });
    executor.addCommand(QStringLiteral("getGCodeFilePath"), [self](QString &, W &w) {
        self->reply(w.engine()->isGCodeFileLoaded() ? QStringLiteral("ok:") + w.engine()->getGCodeFilePath()
                                                    : kNotLoaded + QLatin1Char('.'));
    });
    executor.addCommand(QStringLiteral("getGCodeLinesCount"), [self](QString &, W &w) {
        self->reply(w.engine()->isGCodeFileLoaded()
                            ? QStringLiteral("ok:") + QString::number(w.engine()->getGCodeLinesCount())
                            : kNotLoaded);
    });
    executor.addCommand(QStringLiteral("getGCodeLine"), [self](QString &rest, W &w) {
        int index = 0;
        if (!scriptargs::readInt(rest, &index)) {
            self->setReplyText(kExpectedInt);
            return;
        }
        self->reply(w.getGCodeLine(index));
    });
    executor.addCommand(QStringLiteral("getGCodeCurrentLine"), [self](QString &, W &w) {
        if (!w.engine()->isGCodeFileLoaded()) {
            self->reply(kNotLoaded);
            return;
        }
        self->reply(w.getGCodeLine(w.engine()->getGCodeLineNr()));
    });
    executor.addCommand(QStringLiteral("getGCodeCurrentLineNumber"), [self](QString &, W &w) {
        self->reply(w.engine()->isGCodeFileLoaded()
                            ? QStringLiteral("ok:") + QString::number(w.engine()->getGCodeLineNr())
                            : kNotLoaded);
    });
    executor.addCommand(QStringLiteral("setGCodeCurrentLineNumber"), [self](QString &rest, W &w) {
        int index = 0;
        if (!scriptargs::readInt(rest, &index)) {
            self->setReplyText(kExpectedInt);
            return;
        }
        self->reply(w.setGCodeLineNr(index, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("setGCodeNextLine"), [self](QString &, W &w) {
        if (!w.engine()->isGCodeFileLoaded()) {
            self->reply(kNotLoaded);
            return;
        }
        self->reply(w.setGCodeLineNr(w.engine()->getGCodeLineNr() + 1, self->execFuncSource()));
    });
    executor.addCommand(QStringLiteral("openGCodeFile"), [self](QString &rest, W &w) {
        const CommandSource source = self->execFuncSource();
        const QString path = scriptargs::openablePath(rest, source.first);
        if (path.isEmpty() && !isLocalScriptPeer(source.first.address)) {
            self->setReplyText(CommandExecutor::noReplyText());
            return;
        }
        self->reply(engineErrorText(w.openGCodeFile(path, source)));
    });
    executor.addCommand(QStringLiteral("closeGCodeFile"),
                        [self](QString &, W &w) { self->reply(w.closeGCodeFile(self->execFuncSource())); });
    executor.addCommand(QStringLiteral("executeGCode"), [self](QString &rest, W &w) {
        self->reply(engineErrorText(w.executeGCodes(QStringList{rest}, self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("executeGCodeList"), [self](QString &rest, W &w) {
        QStringList lines;
        if (!scriptargs::readGCodeList(rest, &lines)) {
            self->setReplyText(QStringLiteral("commandExecuted: Wrong argument type, expected List<string>"));
            return;
        }
        self->reply(engineErrorText(w.executeGCodes(lines, self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("rewindTrajectory"), [self](QString &, W &w) {
        self->reply(engineErrorText(w.executeGCodes(QStringList{QStringLiteral("M47")}, self->execFuncSource())));
    });
}

void addTrajectoryCommands(CommandExecutor &executor)
{
    CommandExecutor *self = &executor;
    executor.addCommand(QStringLiteral("startTrajectory"),
                        [self](QString &, W &w) { self->reply(w.startTrajectory(self->execFuncSource())); });
    const struct
    {
        const char *order;
        ActStopReason reason;
    } stops[] = {
            {"stopTrajectory", ActStopReason::stopTrajectoryFromScript},
            {"simpleStopTrajectory", ActStopReason::simpleStopTrajectoryFromScript},
            {"finishTrajectory", ActStopReason::finishTrajectoryFromScript},
            {"stopButton", ActStopReason::stopButtonFromScript},
    };
    for (const auto &stop : stops) {
        const ActStopReason reason = stop.reason;
        executor.addCommand(QLatin1String(stop.order), [self, reason](QString &, W &w) {
            self->reply(w.stopTrajectory(self->execFuncSource(), reason));
        });
    }
    executor.addCommand(QStringLiteral("setTrajectoryPause"), [self](QString &rest, W &w) {
        w.setTrajectoryPause(rest == QLatin1String("True"), self->execFuncSource());
        self->reply(QStringLiteral("ok"));
    });
    executor.addCommand(QStringLiteral("getTrajectoryPause"), [self](QString &, W &w) {
        self->reply(w.engine()->isPauseOn() ? QStringLiteral("ok:True") : QStringLiteral("ok:False"));
    });
    // How the runs have ended: the number of runs ended so far, how the last one ended
    // ("Finished", "Stopped" before its end, "None" before the first) and what ended it (below),
    // which a script that waits for its run reads before the start and after the end.
    executor.addCommand(QStringLiteral("getTrajectoryEnd"), [self](QString &, W &w) {
        ActSourceType stopEmitter = ActSourceType::none;
        ActStopReason reason = ActStopReason::none;
        ActManager *acts = w.engine()->isStopped() ? nullptr : w.engine()->getActManager();
        const RunEnd end = acts ? acts->lastRunEnd(&stopEmitter, &reason) : RunEnd();
        QString how = QStringLiteral("None");
        if (end.how == ActSourceType::trajectoryFinished)
            how = QStringLiteral("Finished");
        else if (end.how == ActSourceType::trajectoryStopped || end.how == ActSourceType::trajectorySimpleStopped)
            how = QStringLiteral("Stopped");
        self->reply(QStringLiteral("ok:") + QString::number(end.count) + QLatin1Char(';') + how + QLatin1Char(';')
                    + runEndCause(stopEmitter, reason));
    });
    executor.addCommand(QStringLiteral("getFeedrate"), [self](QString &, W &w) {
        Params *params = w.engine()->getParams();
        if (!params) {
            self->reply(engineErrorText(EngineError::OtherFailure));
            return;
        }
        self->reply(QStringLiteral("ok:") + QString::number(params->getFeedrate(), 'g', 6));
    });
    executor.addCommand(QStringLiteral("setFeedrate"), [self](QString &rest, W &w) {
        double value = 0.0;
        if (!scriptargs::readReal(rest, &value)) {
            self->setReplyText(QStringLiteral("commandExecuted: Wrong argument type, expected float"));
            return;
        }
        Params *params = w.engine()->getParams();
        if (!params) {
            self->reply(engineErrorText(EngineError::OtherFailure));
            return;
        }
        self->reply(params->setFeedrate(value) ? QStringLiteral("ok")
                                               : QStringLiteral("Feedrate must not be nagative"));
    });
    executor.addCommand(QStringLiteral("getFRO"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + QString::number(w.engine()->getFro()));
    });
    executor.addCommand(QStringLiteral("getSRO"), [self](QString &, W &w) {
        self->reply(QStringLiteral("ok:") + QString::number(w.engine()->getSro()));
    });
    executor.addCommand(QStringLiteral("setFRO"), [self](QString &rest, W &w) {
        int value = 0;
        if (!scriptargs::readInt(rest, &value)) {
            self->setReplyText(kExpectedInt);
            return;
        }
        self->reply(engineErrorText(w.setFro(value, self->execFuncSource())));
    });
    executor.addCommand(QStringLiteral("setSRO"), [self](QString &rest, W &w) {
        int value = 0;
        if (!scriptargs::readInt(rest, &value)) {
            self->setReplyText(kExpectedInt);
            return;
        }
        self->reply(engineErrorText(w.setSro(value, self->execFuncSource())));
    });
}

} // namespace

void addProgramCommands(CommandExecutor &executor)
{
    addGCodeCommands(executor);
    addTrajectoryCommands(executor);
}
