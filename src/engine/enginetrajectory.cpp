// The engine's side of the trajectory manager and the points maker: the requests go out as the
// engine's signals; the snapshot, the program's line and path and the hold are the engine's own
// queries (enginequeries.cpp); an axis is busy while one of its controller functions runs.
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "engine/enginelog.h"
#include "interpreter/interpreter.h"
#include "lasercam/lasermanager.h"
#include "machine/valueregulator.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectoryplanner.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
// The longest a stop waits for the motion to come to rest before it stops the manager anyway.
constexpr int kRestWaitMs = 10000;
} // namespace

bool Engine::isAxisHomeRequested(int axis) const
{
    return m_deviceDelegat && axis >= 0 && axis < getAxesCount() && m_deviceDelegat->getAxisHomeReq(axis);
}

bool Engine::isAxisBusy(int axis) const
{
    // Guarded by the facade: false while no controller is connected.
    return m_deviceDelegat && m_deviceDelegat->isAxisFunctionActive(axis);
}

int Engine::getAxisHomeOrder(int axis) const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxisHomeOrder(axis) : 0;
}

bool Engine::isMotionHeld() const
{
    return isTrajectoryHeld();
}

double Engine::getLaserImageVoltage(double x, double y) const
{
    // Read from the points maker's thread: the manager publishes its map whole.
    return m_stopped || !m_laserManager ? 0.0 : m_laserManager->getLaserVolt(x, y);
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
    // The trajectory side ends a jog step or homing with Idle once its motion has stopped. The
    // request comes queued and may arrive after a later state has begun (an E-stop, the
    // handwheel, a program after the operator's own stop): it ends only the operation it was made
    // for, and the later state stays.
    QMetaObject::invokeMethod(
            this,
            [this, state] {
                const EngineState now = m_state;
                if (state == Idle && now != JOG && now != Homing)
                    return;
                setState_SLOT(state);
            },
            Qt::QueuedConnection);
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

// ---- the engine's hooks into the trajectory manager it owns (no-ops without one)

void Engine::setTrajectoryMdiSegments(int segNr, SegmentList *list)
{
    if (m_trajectoryManager)
        m_trajectoryManager->setMdiSegments(segNr, list);
}

int Engine::getTrajectoryCurMdiSegNr() const
{
    return m_trajectoryManager ? m_trajectoryManager->getCurMdiSn() : 0;
}

void Engine::waitWhenLastPointHasZeroVel()
{
    TrajectoryPointsMaker *maker = m_pointsMaker;
    if (!maker || maker->isLastPointThreading())
        return;
    trace(Q_FUNC_INFO, QStringLiteral("wait for G32 zero vel"));
    QElapsedTimer waited;
    waited.start();
    // A run that still goes on comes to rest by its own points, however late they come; only a
    // run that has ended may have left the last point in motion. In E-stop or without the
    // controller the stream moves nothing any more and its points are not waited for.
    const auto runGoesOn = [this] {
        return m_state != EStop && isConnected() && m_trajectoryManager && m_trajectoryManager->planner()->isRunning();
    };
    while (!maker->isMotionAtRest(runGoesOn())) {
        if (waited.elapsed() >= kRestWaitMs) {
            qCWarning(lcEngine) << "the motion did not come to rest within" << kRestWaitMs << "ms; stopping anyway";
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void Engine::stopTrajectoryManager(const StopActSource &stopSrc)
{
    if (!m_trajectoryManager)
        return;
    if (!m_trajectoryManager->stop(stopSrc))
        qCWarning(lcEngine) << "the trajectory manager did not acknowledge the stop in time";
    // A soft-limit stop latched by the points maker ends with the motion it stopped.
    if (m_pointsMaker && m_pointsMaker->isSoftLimitStopped())
        m_pointsMaker->resetSoftLimitStop();
}

void Engine::resetTrajectoryManagerStopState()
{
    if (m_trajectoryManager)
        m_trajectoryManager->resetStopState();
}

void Engine::startTrajectoryManager(const ActSource &)
{
    // The manager runs from the segment of the actual line; its start position is the
    // reference position in the parameter store at each motion hand-over.
    if (m_trajectoryManager && m_interpreter)
        m_trajectoryManager->setGCodeLineNr(m_interpreter->getActualLine());
}

void Engine::setTrajectorySpeedRegulator(double value)
{
    if (m_trajectoryManager)
        m_trajectoryManager->setSpeedRegulator_SLOT(value);
}
