#include "machine/autonomousfunction.h"
#include "machine/machinelog.h"

#include "device/driverdelegat.h"
#include "link/recordbytes.h"

#include <QVector>
#include <cmath>

using namespace recbytes;

namespace {
constexpr double kRestVelocity = 0.001;
}

AutonomousFunction::AutonomousFunction(int axis) : QObject(nullptr), m_axis(axis) { }

AutonomousFunction::~AutonomousFunction() = default;

void AutonomousFunction::setState(int state)
{
    if ((state == WaitingForRest || state == WaitingForSync) && state != m_state)
        m_waitTimer.start();
    m_state = state;
}

void AutonomousFunction::requestStart()
{
    m_result = false;
    setState(StartRequested);
}

void AutonomousFunction::requestStop()
{
    if (m_state != StopRequested)
        setState(StopRequested);
}

void AutonomousFunction::controllerFinished()
{
    if (m_state != WaitingForRest)
        setState(WaitingForRest);
}

void AutonomousFunction::advanceState()
{
    if (m_state >= Inactive && m_state < Completing)
        setState(m_state + 1);
    else if (m_state == Completing)
        setState(Inactive);
}

void AutonomousFunction::appendAxisRefSrc(QByteArray &request) const
{
    // Hands the axis's reference to the controller's own motion generator.
    if (m_axis < 0)
        return;
    putOpcode(request, RequestType::AxisRefSource);
    putU8(request, static_cast<uint8_t>(m_axis));
    putU8(request, 1); // the controller's own generator
}

bool AutonomousFunction::isAtZeroVelocity() const
{
    const QVector<double> velocities = m_velocitySource ? m_velocitySource->getAxesRefVelocities() : QVector<double>();
    if (m_axis >= 0)
        return std::fabs(velocities.value(m_axis, 0.0)) <= kRestVelocity;
    const int axes = m_velocitySource ? m_velocitySource->getAxesCount() : 0;
    for (int i = 0; i < axes; ++i) {
        if (std::fabs(velocities.value(i, 0.0)) > kRestVelocity)
            return false;
    }
    return true;
}

void AutonomousFunction::appendCycleRecords(QByteArray &request)
{
    switch (m_state) {
    case StartRequested:
        appendAxisRefSrc(request);
        appendStartRecord(request);
        setState(Running);
        break;
    case Running:
        appendRunRecord(request);
        break;
    case StopRequested:
        appendAxisRefSrc(request);
        appendStopRecord(request);
        setState(WaitingForRest);
        break;
    case WaitingForRest:
        if (isAtZeroVelocity()) {
            if (m_waitForTrajectorySync) {
                setState(WaitingForSync);
                Q_EMIT getTrajectorySyncEvent_SIG();
            } else {
                setState(Completing);
            }
        } else if (m_waitTimer.elapsed() > m_waitLimitMs) {
            qCWarning(lcMachine) << Q_FUNC_INFO << functionName() << "axis" << m_axis
                                 << "did not come to rest in time, giving up";
            m_result = false;
            setState(Completing);
        }
        break;
    case WaitingForSync:
        if (m_waitTimer.elapsed() > m_waitLimitMs) {
            qCWarning(lcMachine) << Q_FUNC_INFO << functionName() << "axis" << m_axis
                                 << "trajectory synchronisation did not come back in time, giving up";
            m_result = false;
            setState(Completing);
        }
        break;
    case Completing:
        setState(Inactive);
        reportFinished();
        break;
    default:
        break;
    }
}

void HomeFunction::appendStartRecord(QByteArray &request)
{
    putOpcode(request, RequestType::HomingStart);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void HomeFunction::appendStopRecord(QByteArray &request)
{
    putOpcode(request, RequestType::HomingStop);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void JogFunction::appendRunRecord(QByteArray &request)
{
    putOpcode(request, RequestType::JogVelocity);
    putF32(request, m_velocity);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void JogFunction::appendStopRecord(QByteArray &request)
{
    putOpcode(request, RequestType::JogVelocity);
    putF32(request, 0.0);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void AutotuningFunction::appendStartRecord(QByteArray &request)
{
    putOpcode(request, RequestType::AutotuningStart);
    putU8(request, static_cast<uint8_t>(m_axis));
    putF32(request, m_stiffnessFactor);
    putF32(request, m_motionDistance);
}

void AutotuningFunction::appendRunRecord(QByteArray &request)
{
    putOpcode(request, RequestType::AutotuningUpdate);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void AutotuningFunction::appendStopRecord(QByteArray &request)
{
    putOpcode(request, RequestType::AutotuningStop);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void AutotuningFunction::setAutotuningState(int state)
{
    if (state == m_autotuningState)
        return;
    m_autotuningState = state;
    Q_EMIT axisAutotuningStateChanged_SIG(m_axis, static_cast<AutotuningState>(state));
}

void AutotuningFunction::setAutotuningGainType(int type)
{
    if (type == m_gainType)
        return;
    m_gainType = type;
    Q_EMIT axisAutotuningGainTypeChanged_SIG(m_axis, static_cast<AutotuningGainType>(type));
}
