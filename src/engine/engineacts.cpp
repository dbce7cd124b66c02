#include "engine/engine.h"
#include "engine/enginelog.h"

// Operations that the act manager starts and stops. Those of subsystems that are not part of
// the machine side yet (scripts, probing, jogging, homing, handwheel, autotuning) refuse to
// start, so no act is left running without an operation behind it.

ActError::Code Engine::executeGCode(const ActSource &source)
{
    Q_UNUSED(source);
    return ActError::OtherError;
}

void Engine::reportMdiStartError(ActError::Code error)
{
    Q_UNUSED(error);
}

ActError::Code Engine::checkStartTrajectory()
{
    return ActError::OtherError;
}

ActError::Code Engine::startTrajectory(const ActSource &source, bool skipStartDialog)
{
    Q_UNUSED(source);
    Q_UNUSED(skipStartDialog);
    return ActError::OtherError;
}

ActError::Code Engine::runScript(const ActSource &, const QString &)
{
    return ActError::ScriptCantStart;
}

ActError::Code Engine::startProbing()
{
    return ActError::ProbingConditionsFailed;
}

ActError::Code Engine::startJog(int)
{
    return ActError::OtherError;
}

ActError::Code Engine::startJogStep(const ActSource &)
{
    return ActError::NoJogStepSegments;
}

ActError::Code Engine::startHoming()
{
    return ActError::OtherError;
}

ActError::Code Engine::startParallelMove(int)
{
    return ActError::ParallelMoveConditionsFailed;
}

ActError::Code Engine::executeAutotuning(int)
{
    return ActError::OtherError;
}

ActError::Code Engine::runEditorScript(const ActSource &, const QString &)
{
    return ActError::ScriptCantStart;
}

ActError::Code Engine::runStartTrajectoryPyActions(const ActSource &)
{
    return ActError::Ok;
}

ActError::Code Engine::runStopTrajectoryPyActions(const ActSource &)
{
    return ActError::Ok;
}

ActError::Code Engine::runFinishTrajectoryPyActions(const ActSource &)
{
    return ActError::Ok;
}

ActError::Code Engine::startMPG()
{
    return ActError::OtherError;
}

void Engine::stopMdiExec(const StopActSource &) { }
void Engine::stopTrajectory(const StopActSource &) { }
void Engine::stopScript(const StopActSource &) { }
void Engine::stopProbing(const StopActSource &) { }
void Engine::stopJog(int) { }
void Engine::stopJogStep(const StopActSource &) { }
void Engine::stopHoming(const StopActSource &) { }
void Engine::stopParallelMove(int) { }
void Engine::stopAutotuning(int) { }
void Engine::stopEditorScript(const StopActSource &) { }
void Engine::stopPythonAction(const StopActSource &, int) { }
void Engine::stopMPG(const StopActSource &) { }
void Engine::stopExternalProgram(const StopActSource &, int) { }

void Engine::afterTrajectory(const ActSource &) { }

EngineState Engine::getLastNonMdiState() const
{
    return m_state;
}

QList<QSharedPointer<Act>> Engine::getPythonActionActs() const
{
    return {};
}

QList<QSharedPointer<Act>> Engine::getScriptConnectionActs() const
{
    return {};
}

bool Engine::isScriptSlotListEmpty() const
{
    return true;
}

void Engine::resetTrajManagerStopState() { }
