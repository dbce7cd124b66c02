#include "machine/autonomousfunction.h"
#include "machine/angleconversion.h"
#include "machine/machinelog.h"

#include "machine/driverdelegat.h"
#include "protocol/recordbytes.h"

#include <QVector>
#include <algorithm>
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
    m_startQueued = false;
    m_result = false;
    setState(StartRequested);
}

void AutonomousFunction::requestStop()
{
    m_startQueued = false;
    if (m_state != StopRequested)
        setState(StopRequested);
}

void AutonomousFunction::queueStartAfterStop()
{
    if (isStopping())
        m_startQueued = true;
    else
        requestStart();
}

void AutonomousFunction::controllerFinished()
{
    if (m_state != WaitingForRest)
        setState(WaitingForRest);
}

void AutonomousFunction::abandon()
{
    if (m_state == Inactive)
        return;
    qCDebug(lcMachine) << Q_FUNC_INFO << functionName() << "axis" << m_axis << "ended by the link";
    m_startQueued = false;
    m_result = false;
    setState(Inactive);
    reportCompletion();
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
        if (m_startQueued) {
            // The stop is over and a start waits behind it: the function runs again, and whoever
            // asked for the start never hears of the stop's end.
            m_startQueued = false;
            m_result = false;
            appendAxisRefSrc(request);
            appendStartRecord(request);
            setState(Running);
            break;
        }
        setState(Inactive);
        reportCompletion();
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

void MpgFunction::appendStartRecord(QByteArray &request)
{
    // The controller works in native units: an angular axis's step and speed in radians.
    putOpcode(request, RequestType::MpgStart);
    putU8(request, static_cast<uint8_t>(m_axis));
    putF32(request, axisDegToRad(m_axis, m_increment));
    putF32(request, axisDegToRad(m_axis, m_speed));
}

void MpgFunction::appendStopRecord(QByteArray &request)
{
    putOpcode(request, RequestType::MpgStop);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void ParalelMoveFunction::appendStartRecord(QByteArray &request)
{
    putOpcode(request, RequestType::ParallelMoveStart);
    putU8(request, static_cast<uint8_t>(m_axis));
    putF32(request, m_position);
    putF32(request, m_velocity);
}

void ParalelMoveFunction::appendRunRecord(QByteArray &request)
{
    putOpcode(request, RequestType::ParallelMoveUpdate);
    putU8(request, static_cast<uint8_t>(m_axis));
    putF32(request, m_position);
}

void ParalelMoveFunction::appendStopRecord(QByteArray &request)
{
    putOpcode(request, RequestType::ParallelMoveStop);
    putU8(request, static_cast<uint8_t>(m_axis));
}

void ProbeFunction::appendStartRecord(QByteArray &request)
{
    // The count byte says how many doubles follow; the link never hands more than a byte holds.
    const int n = std::min(m_positions.size(), 255);
    putOpcode(request, RequestType::ProbingStart);
    putU8(request, static_cast<uint8_t>(n));
    putF32(request, m_velocity);
    for (int i = 0; i < n; ++i)
        putF64(request, m_positions.at(i));
}

void ProbeFunction::appendRunRecord(QByteArray &request)
{
    putOpcode(request, RequestType::ProbingUpdate);
}

void ProbeFunction::appendStopRecord(QByteArray &request)
{
    putOpcode(request, RequestType::ProbingStop);
}

bool ProbeFunction::takeResult(int kind, const QVector<double> &reported)
{
    if (m_state != Running && m_state != StopRequested && m_state != WaitingForRest)
        return false;
    if (kind == ResultTouched) {
        // Never longer than the target: positions beyond it have no axis to belong to.
        QVector<double> positions(m_positions.size(), 0.0);
        const int n = std::min(positions.size(), reported.size());
        bool finite = true;
        for (int i = 0; i < n; ++i) {
            positions[i] = reported.at(i);
            finite = finite && std::isfinite(positions.at(i));
        }
        if (finite) {
            m_positions = positions;
            m_result = true;
        } else {
            // A contact without a usable position cannot be measured from: it ends as a failure
            // with the target kept, rather than handing NaN on as a measured point.
            qCWarning(lcMachine) << Q_FUNC_INFO << "probing contact reported with a non-finite position";
            m_result = false;
        }
    } else if (kind == ResultNoContact) {
        m_result = false;
    } else {
        return false;
    }
    setState(WaitingForRest);
    return true;
}
