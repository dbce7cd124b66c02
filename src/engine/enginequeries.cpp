#include "engine/actmanager.h"
#include "engine/engine.h"
#include "engine/enginelog.h"
#include "engine/jog.h"

#include "interpreter/interpreter.h"
#include "machine/valueregulator.h"

#include <QMutexLocker>

namespace {
// The regulator value that holds the trajectory without ending it.
constexpr double kHeldRegulator = 1e-12;
} // namespace

bool Engine::isTrajectoryHeld() const
{
    // Torch-height control joins this once the engine owns the device model's controller.
    return m_pauseOn;
}

UpdateEngineData Engine::getUpdateEngineData() const
{
    QMutexLocker lock(&m_mutex);
    UpdateEngineData data;
    data.engineState = m_state.load();
    data.macroExecution = getInnermostMdiFlag();
    data.feedHold = isTrajectoryHeld();
    data.fro = m_stopped || !m_froRegulator ? 0.0 : double(m_froRegulator->getValue());
    data.probingActive = m_actManager && m_actManager->getActState(ActId(ActType::probing)) != ActState::Idle;
    data.jogSpeed = m_stopped || !m_jog ? 0.0 : double(m_jog->getJogSpeed());
    return data;
}

bool Engine::isStartTrajectoryRunning() const
{
    return isRunActRunning();
}

QList<QSharedPointer<Act>> Engine::getActs() const
{
    return m_actManager ? m_actManager->getActs() : QList<QSharedPointer<Act>>();
}

QString Engine::getGCodeFilePath() const
{
    return m_stopped || !m_interpreter ? QString() : m_interpreter->getFileName();
}

int Engine::getGCodeLineNr() const
{
    return m_stopped || !m_interpreter ? 0 : m_interpreter->getActualLine();
}

QString Engine::getGCodeLine(int lineNr) const
{
    return m_stopped || !m_interpreter ? QString() : m_interpreter->getGCodeLineText(lineNr);
}

int Engine::getGCodeLinesCount() const
{
    return m_stopped || !m_interpreter ? 0 : m_interpreter->getGCodeLinesCount();
}

bool Engine::isGCodeFileLoaded() const
{
    return !m_stopped && m_interpreter && m_interpreter->isGCodeLoaded();
}

// ---------------------------------------------------------------- pause and speed regulator

void Engine::updateSpeedRegulator()
{
    if (m_stopped)
        return;
    double value;
    if (isTrajectoryHeld())
        value = kHeldRegulator;
    else if (m_state == JOG)
        value = m_jog ? double(m_jog->getJogSpeed()) / 100.0 : 1.0;
    else
        value = m_froRegulator ? double(m_froRegulator->getValue()) / 100.0 : 1.0;
    setTrajectorySpeedRegulator(value);
}

void Engine::setTrajectorySpeedRegulator(double) { }

void Engine::pauseTrajectory_SLOT(bool pauseOn, bool runPausePyAction)
{
    Q_UNUSED(runPausePyAction); // the pause Python actions come with the script host's actions
    if (!m_stopped) {
        m_pauseOn = pauseOn;
        Q_EMIT pauseStateChanged_SIG(pauseOn);
        updateSpeedRegulator();
    }
    Q_EMIT pauseTrajectoryFin_SIG(pauseOn);
}

void Engine::pauseTrajectory_SLOT(bool pauseOn)
{
    pauseTrajectory_SLOT(pauseOn, false);
}

void Engine::pauseTrajectoryOn_SLOT()
{
    if (m_stopped)
        return;
    m_pauseOn = true;
    Q_EMIT pauseStateChanged_SIG(true);
    updateSpeedRegulator();
}

void Engine::pauseTrajectoryOff_SLOT()
{
    if (m_stopped)
        return;
    m_pauseOn = false;
    Q_EMIT pauseStateChanged_SIG(false);
    updateSpeedRegulator();
}

void Engine::togglePause_SLOT()
{
    if (m_stopped)
        return;
    const bool on = !m_pauseOn;
    m_pauseOn = on;
    Q_EMIT pauseStateChanged_SIG(on);
    updateSpeedRegulator();
}
