// The engine's side of the script commands that wait for it: each request carries a number that
// its answer carries back, and every request is answered, refused ones included.
#include "engine/engine.h"

#include "device/devicedelegat.h"
#include "interpreter/interpreter.h"
#include "machine/valueregulator.h"

#include <QTimer>

void Engine::connectScriptCommandSupport()
{
    static const char *const requests[][2] = {
            {SIGNAL(scriptLoadGCodeFile_SIG(QString, int)), SLOT(scriptLoadGCodeFile_SLOT(QString, int))},
            {SIGNAL(stopScriptLoad_SIG(int)), SLOT(stopScriptLoad_SLOT(int))},
            {SIGNAL(scriptCloseGCodeFile_SIG(int)), SLOT(scriptCloseGCodeFile_SLOT(int))},
            {SIGNAL(scriptSetGCodeLineNr_SIG(int, int)), SLOT(scriptSetGCodeLineNr_SLOT(int, int))},
            {SIGNAL(scriptStartTrajectory_SIG(ActSource, int)), SLOT(scriptStartTrajectory_SLOT(ActSource, int))},
            {SIGNAL(stopStartTrajectory_SIG(StopActSource)), SLOT(stopStartTrajectory_SLOT(StopActSource))},
            {SIGNAL(scriptPauseTrajectory_SIG(bool, int)), SLOT(scriptPauseTrajectory_SLOT(bool, int))},
    };
    for (const auto &r : requests)
        connect(this, r[0], this, r[1], Qt::UniqueConnection);
}

namespace {

Engine::MachineModelSettings &storedInstanceSettings()
{
    static Engine::MachineModelSettings settings;
    return settings;
}

} // namespace

void Engine::setInstanceMachineModelSettings(const MachineModelSettings &settings)
{
    storedInstanceSettings() = settings;
}

Engine::MachineModelSettings Engine::instanceMachineModelSettings()
{
    return storedInstanceSettings();
}

void Engine::scriptLoadGCodeFile_SLOT(QString file, int number)
{
    if (m_stopped || m_stopping || !m_interpreter) {
        Q_EMIT gcodeFileLoadAnswer_SIG(number, EngineError::OtherFailure);
        return;
    }
    // In turn with the other load requests; answered with the code the load announces.
    queueLoad(LoadRequest{file, number, true});
}

void Engine::scriptCloseGCodeFile_SLOT(int number)
{
    if (m_stopped || !m_interpreter || isProgramBusy()) {
        Q_EMIT gcodeFileCloseAnswer_SIG(number, false);
        return;
    }
    bool answered = false;
    bool success = false;
    const QMetaObject::Connection report = connect(
            this, &Engine::gcodeFileClosed_SIG, this,
            [&answered, &success](bool closed) {
                if (answered)
                    return;
                answered = true;
                success = closed;
            },
            Qt::DirectConnection);
    closeGCodeFile_SLOT();
    disconnect(report);
    Q_EMIT gcodeFileCloseAnswer_SIG(number, answered ? success : !m_interpreter->isGCodeLoaded());
}

void Engine::scriptSetGCodeLineNr_SLOT(int lineNr, int number)
{
    if (m_stopped || !m_interpreter) {
        Q_EMIT actualGCodeLineAnswer_SIG(number, -1);
        return;
    }
    setGCodeLineNr_SLOT(lineNr, 1);
    Q_EMIT actualGCodeLineAnswer_SIG(number, getGCodeLineNr());
}

void Engine::scriptStartTrajectory_SLOT(ActSource source, int number)
{
    // A script sees the previous run end (the state is Idle again) but not its after-run step
    // (the spindle- and coolant-off macros), during which a start is refused: a script's start
    // waits for the step's end instead and is answered then.
    const WaitingStart request{WaitingStart::ScriptRun, source, number, QStringList(), 0};
    if (waitsForAfterRunStep(request)) {
        waitForAfterRunStep(request);
        return;
    }
    startTrajectoryForScript(source, number);
}

void Engine::startTrajectoryForScript(const ActSource &source, int number)
{
    if (m_stopped) {
        m_trajectoryStarted = false;
        Q_EMIT startTrajectoryAnswer_SIG(number);
        return;
    }
    startRun(source);
    Q_EMIT startTrajectoryExecuted_SIG();
    Q_EMIT startTrajectoryAnswer_SIG(number);
}

void Engine::scriptPauseTrajectory_SLOT(bool pauseOn, int number)
{
    pauseTrajectory_SLOT(pauseOn, true);
    Q_EMIT pauseTrajectoryAnswer_SIG(number);
}
