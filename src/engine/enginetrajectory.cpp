// The engine's side of the trajectory manager and the points maker: the requests go out as the
// engine's signals; the snapshot, the program's line and path and the hold are the engine's own
// queries (enginequeries.cpp). The facts the engine does not keep yet (axis business, the laser
// image) read as idle.
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/valueregulator.h"

bool Engine::isAxisHomeRequested(int axis) const
{
    return m_deviceDelegat && axis >= 0 && axis < getAxesCount() && m_deviceDelegat->getAxisHomeReq(axis);
}

bool Engine::isAxisBusy(int) const
{
    return false;
}

int Engine::getAxisHomeOrder(int axis) const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxisHomeOrder(axis) : 0;
}

bool Engine::isMotionHeld() const
{
    return isTrajectoryHeld();
}

double Engine::getLaserImageVoltage(double, double) const
{
    return 0.0;
}

QString Engine::gCodeFilePath() const
{
    return getGCodeFilePath();
}

double Engine::getCurrentXYZVelocity() const
{
    return m_deviceDelegat ? m_deviceDelegat->getResultantVel() : 0.0;
}

int Engine::getFro() const
{
    return m_stopped || !m_froRegulator ? 0 : int(m_froRegulator->getValue());
}

void Engine::requestState(EngineState state)
{
    Q_EMIT setState_SIG(state);
}

void Engine::pathSegmentsFinished(const ActSource &source)
{
    Q_EMIT pathSegmentsFinished_SIG(source);
}

void Engine::mdiSegmentsFinished(EngineError::Code code)
{
    Q_EMIT mdiSegmentsFinished_SIG(code);
}

void Engine::executeMacro(int macro, const ActSource &source)
{
    Q_EMIT executeMacro_SIG(macro, source);
}

void Engine::setProbingParams(const Vector6 &target, int kind)
{
    Q_EMIT setProbingParams_SIG(target, kind);
}

void Engine::startAct(const ActId &act, const ActSource &source)
{
    Q_EMIT startAct_SIG(act, source);
}

void Engine::stopAct(const StopActSource &source)
{
    Q_EMIT stopAct_SIG(source);
}

void Engine::stopProbing()
{
    Q_EMIT stopProbing_SIG();
}

void Engine::rewindTrajectory()
{
    Q_EMIT rewindTrajectoryFromTrajManager_SIG();
}
