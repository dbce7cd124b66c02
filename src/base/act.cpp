/*
 * Turns the act enums and the ids, sources and stop requests built from them into text, reads
 * sources back from that text, and implements the changes of an Act's state. The enum values index
 * the string tables directly, and a shared bounds-checked lookup serves them. The compound texts
 * are put together from the single ones, so a changed table entry shows up in each of them. An Act
 * stores a new value first and then emits it with its id, so a directly connected slot that asks
 * the object already sees the new value.
 */
#include "base/act.h"

#include "base/engineerror.h"

#include <QStringList>

namespace {

// Indexed by the ActType value, so the order here must follow the enum: homing is 6 and finds
// "homing". A new value needs its entry at the same position, or the later texts shift.
const char *const kActTypeTexts[] = {
        "execute g-code",
        "start trajectory",
        "run script",
        "probing",
        "jog continous",
        "jog step",
        "homing",
        "parallel move",
        "test step dir",
        "autotuning",
        "editor script",
        "python action",
        "start trajectory python actions",
        "stop trajectory python actions",
        "finish trajectory python actions",
        "mpg",
        "externalProgram",
        "none",
};

// In ActSourceType order, and read in both directions. A name must stay unique and free of spaces,
// because actSourceFromText splits the name from the index at a space.
const char *const kActSourceTypeNames[] = {
        "mainWindowCheckPython",
        "mainWindowCompileUpdateGuiPyc",
        "mainWindowRunTrajButton",
        "mainWindowCloseEvent",
        "mainWindowJogButton",
        "mainWindowProbeButton",
        "mainWindowHomeAllButton",
        "mainWindowHomeAxisButton",
        "startTrajWindowRunButton",
        "scriptsEditorRunButton",
        "spindleRPMAlarm",
        "torchOffAlarm",
        "pauseOn",
        "pauseOff",
        "ctrlEnable",
        "ctrlDisable",
        "zerbinConnected",
        "mdiLineRunButton",
        "editorScriptRunButton",
        "profileDialogStopEvent",
        "startAutotuningButton",
        "pathSegmentsFinished",
        "diagnosticWidgetHomeButton",
        "mainWindowStopTrajButton",
        "scriptsEditorStopScriptButton",
        "scriptsEditorStopTrajButton",
        "engine",
        "trajectoryManager",
        "pyActions",
        "python",
        "pyActionWidgetStopButton",
        "loadGCodeStatusDialogStopButton",
        "interpreter",
        "actManager",
        "pyAction",
        "engineWrapper",
        "mpgController",
        "jogWidgetPlusArrow",
        "jogWidgetMinusArrow",
        "trajectoryStopped",
        "trajectorySimpleStopped",
        "trajectoryFinished",
        "stopAllScriptsButton",
        "guiEvent",
        "extMsgController",
        "commandExecutor",
        "externalProgram",
        "none",
};

// Same rule as above, for ActStopReason: closeProfileDialog is 6 and finds the seventh entry.
const char *const kStopReasonNames[] = {
        "engineStateChangedToEstop",
        "engineStateChangedFromMdi",
        "scriptCrash",
        "scriptStartError",
        "pointsOutsideLimits",
        "closeMainWindow",
        "closeProfileDialog",
        "segmentBuildError",
        "stopExecuteGCode",
        "stopTrajectoryFromScript",
        "simpleStopTrajectoryFromScript",
        "finishTrajectoryFromScript",
        "trajectoryFinished",
        "unknownSegmentType",
        "pyActionConfigChanged",
        "pyActionStoppedByButton",
        "deletePyActionsObj",
        "deletePythonObj",
        "unknownPythonFunction",
        "pythonBusy",
        "gCodeSyntaxError",
        "startActConditionsError",
        "jogButtonReleased",
        "homingError",
        "mpgError",
        "jogStepError",
        "pythonStopped",
        "commandExecutorDestructor",
        "scriptFinishedCorrectly",
        "secondCommandExecute",
        "tcpSocketDisconnected",
        "stopButtonFromScript",
        "none",
};

// N comes from the array itself, so the bound follows the table when entries are added. An enum
// cast from a stray number, such as 18 for an ActType, gives the unknown text instead of a read
// past the end.
template<size_t N>
QString tableText(const char *const (&table)[N], int value, const char *unknown)
{
    if (value < 0 || value >= int(N))
        return QString::fromLatin1(unknown);
    return QString::fromLatin1(table[value]);
}

} // namespace

QString actTypeText(ActType type)
{
    return tableText(kActTypeTexts, int(type), "Unknown act act type!!");
}

// Only these four types show their index: parallelMove with index 2 reads "parallel move-2", while
// homing with index 2 reads just "homing".
QString actIdText(const ActId &id)
{
    const QString text = actTypeText(id.type);
    switch (id.type) {
    case ActType::jogContinous:
    case ActType::parallelMove:
    case ActType::autotuning:
    case ActType::pythonAction:
        return text + QLatin1Char('-') + QString::number(id.index);
    default:
        return text;
    }
}

QString actSourceTypeText(ActSourceType type)
{
    return tableText(kActSourceTypeNames, int(type), "Unknown act source type!!");
}

// A negative index means no index and is left out: python with 3 gives "python 3", with -1 just
// "python". A new Act's start source therefore reads "none".
QString actSourceText(const ActSource &source)
{
    QString text = actSourceTypeText(source.type);
    if (source.index >= 0)
        text += QLatin1Char(' ') + QString::number(source.index);
    return text;
}

// The match is exact and case-sensitive. An unknown name gives none, just as the text "none" does,
// so a caller cannot tell the two apart.
ActSourceType actSourceTypeFromText(const QString &text)
{
    for (int i = 0; i < int(sizeof(kActSourceTypeNames) / sizeof(kActSourceTypeNames[0])); ++i) {
        // Every name the text form writes reads back (scripts return their start source).
        if (text == QLatin1String(kActSourceTypeNames[i]))
            return ActSourceType(i);
    }
    return ActSourceType::none;
}

ActSource actSourceFromText(const QString &text)
{
    // Empty parts are kept so that a doubled space makes three parts and is refused. A name
    // without an index is refused too; both give the default source, none with index 0.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return ActSource();
    bool ok = false;
    const int index = parts.at(1).toInt(&ok, 10);
    if (!ok)
        return ActSource();
    // An unknown name with a valid number keeps the number: "abc 3" becomes none with index 3.
    return ActSource(actSourceTypeFromText(parts.at(0)), index);
}

QString stopActSourceText(const StopActSource &source)
{
    return QStringLiteral("stop emitter: ") + actSourceText(source.stopEmitter)
           + QStringLiteral(" | emitter start source: ") + actSourceText(source.emitterStartSource)
           + QStringLiteral(" | reason: ") + actStopReasonText(source.reason);
}

QString actStopReasonText(ActStopReason reason)
{
    return tableText(kStopReasonNames, int(reason), "Unknown act stop reason!!");
}

QString actStateText(ActState state)
{
    static const char *const texts[] = {"Idle", "Run", "Stopping"};
    return tableText(texts, int(state), "Unknown act state!!");
}

// Queued connections copy signal arguments by their registered type name, so this has to run
// before such a signal crosses threads.
void registerActMetaTypes()
{
    qRegisterMetaType<ActSource>("ActSource");
    qRegisterMetaType<ActId>("ActId");
    qRegisterMetaType<ActStopReason>("ActStopReason");
    qRegisterMetaType<StopActSource>("StopActSource");
    qRegisterMetaType<ActState>("ActState");
    qRegisterMetaType<EngineError::Code>("EngineError::Code");
}

Act::Act() : Act(ActId()) { }

Act::Act(const ActId &id) : m_id(id) { }

Act::~Act() = default;

void Act::setStartSource(const ActSource &source)
{
    m_startSource = source;
    Q_EMIT actStartSourceChanged_SIG(m_id, source);
}

void Act::setState(ActState state, const QString &scriptName)
{
    m_state = state;
    // The name is taken only on entering Run. In other states the argument is ignored, and the
    // last run's name stays readable after the act ends.
    if (state == ActState::Run)
        m_scriptName = scriptName;
    Q_EMIT actStateChanged_SIG(m_id, state);
}

void Act::incExecCnt()
{
    ++m_execCnt;
    Q_EMIT actExecCntChanged_SIG(m_id, m_execCnt);
}

// The count is not held at zero, so each call must pair with an earlier incExecCnt. The state is
// left alone; setState changes it separately.
void Act::decExecCnt()
{
    --m_execCnt;
    Q_EMIT actExecCntChanged_SIG(m_id, m_execCnt);
}
