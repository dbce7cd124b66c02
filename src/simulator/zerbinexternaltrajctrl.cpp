#include "simulator/zerbinexternaltrajctrl.h"

#include "machine/iosignal.h"
#include "machine/simulatorlog.h"
#include "simulator/zerbiniosignalmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Motor-stop masks nobody reads are not kept without bound.
constexpr int kMaxMotorStopReports = 1024;
constexpr int kMaxCapacity = 1000000;

int ringCapacity(float samplePeriod, float bufferTime)
{
    if (!(samplePeriod > 0.0f) || !(bufferTime > 0.0f))
        return 1;
    const double n = std::ceil(double(bufferTime) / double(samplePeriod) - 1e-9);
    if (!(n >= 1.0))
        return 1;
    return n > kMaxCapacity ? kMaxCapacity : int(n);
}

} // namespace

ZerbinCmdTrajPt ZerbinCmdTrajPt::fromBytes(const char *data)
{
    ZerbinCmdTrajPt h;
    std::memcpy(h.bytes, data, Size);
    return h;
}

// ---------------------------------------------------------------- interpolator

void AxisInterpolator::push(double v)
{
    h[0] = h[1];
    h[1] = h[2];
    h[2] = h[3];
    h[3] = v;
    base = h[0];
    p[0] = 0.0f;
    p[1] = float(h[1] - h[0]);
    p[2] = float(h[2] - h[0]);
    p[3] = float(h[3] - h[0]);
    a0 = p[1];
    a1 = 0.5f * p[2] - 0.5f * p[0];
    a2 = p[0] - 2.5f * p[1] + 2.0f * p[2] - 0.5f * p[3];
    a3 = 1.5f * p[1] - 0.5f * p[0] - 1.5f * p[2] + 0.5f * p[3];
    d3a3 = 3.0f * a3;
    d2a2 = 2.0f * a2;
    d6a3 = 6.0f * a3;
}

void AxisInterpolator::restart(double v)
{
    for (double &x : h)
        x = v;
    base = v;
    for (float &x : p)
        x = 0.0f;
    a3 = a2 = a1 = a0 = 0.0f;
    d3a3 = d2a2 = d6a3 = 0.0f;
}

void AxisInterpolator::evaluate(float t, float R, TrajPoint &out) const
{
    const float d1 = d3a3 * t * t + d2a2 * t + a1;
    const float d2 = d6a3 * t + d2a2;
    out.position = base + double(a3 * t * t * t + a2 * t * t + a1 * t + a0);
    out.velocity = double(d1 * R);
    out.acceleration = double(d2 * R * R);
}

// ---------------------------------------------------------------- trajectory control

ZerbinExternalTrajCtrl::ZerbinExternalTrajCtrl(float samplePeriod, int axesCount, float bufferTime,
                                               ZerbinIOSignalMap *signalMap)
    : m_T(samplePeriod), m_R(1.0f / samplePeriod), m_B(std::min(bufferTime, 0.1f)), m_axes(std::max(axesCount, 0)),
      m_capacity(ringCapacity(samplePeriod, bufferTime)), m_map(signalMap),
      m_owner(std::make_shared<const ExternalTrajCtrlDescriptor>())
{
    m_headers.resize(m_capacity);
    m_positions.resize(m_capacity * m_axes);
    m_sample.resize(m_axes);
    m_output.resize(m_axes);
    m_interpolators.resize(m_axes);
    m_motorStops.reserve(64);

    for (int i = 0; i < TriggerInputs; ++i)
        m_triggerInputs.append(new IOSignal(QStringLiteral("ExtCtrlManagerTrigIn"),
                                            IOSignalDescriptor(iofnTrajTrig, i, m_owner), DigitalPort, InputPort, 1));
    for (int i = 0; i < SyncOutputs; ++i)
        m_syncOutputs.append(new IOSignal(QStringLiteral("ExtCtrlManagerSyncOut"),
                                          IOSignalDescriptor(iofnTrajSyncOut, i, m_owner), DigitalPort, OutputPort, 1));
    m_laserOutput = new IOSignal(QStringLiteral("ExtCtrlManagerLaserAnalogOut"),
                                 IOSignalDescriptor(iofnLaserAOut, 0, m_owner), AnalogPort, OutputPort, 1);
    if (m_map) {
        m_map->addSignals(m_triggerInputs);
        m_map->addSignals(m_syncOutputs);
        m_map->addSignal(m_laserOutput);
    }
}

ZerbinExternalTrajCtrl::~ZerbinExternalTrajCtrl()
{
    qDeleteAll(m_triggerInputs);
    qDeleteAll(m_syncOutputs);
    delete m_laserOutput;
}

bool ZerbinExternalTrajCtrl::addTrajPoint(const ZerbinCmdTrajPt &header, const QVector<TrajPoint> &positions)
{
    if (header.command() == tcmdSync)
        qCDebug(lcSimulator) << "ZerbinExternalTrajCtrl::addTrajPoint: tcmdSync request";
    if (m_count >= m_capacity) {
        // The program keeps within the free places it is told; a point beyond them would
        // overwrite queued ones, so it is dropped and counted instead.
        ++m_dropped;
        return false;
    }
    double *slot = m_positions.data() + qsizetype(m_write) * m_axes;
    for (int i = 0; i < m_axes; ++i)
        slot[i] = i < positions.size() ? positions.at(i).position : 0.0;
    m_headers[m_write] = header;
    m_write = (m_write + 1) % m_capacity;
    ++m_count;
    ++m_accepted;
    return true;
}

int ZerbinExternalTrajCtrl::triggerValue(int index) const
{
    if (index < 0 || index >= m_triggerInputs.size() || !m_map)
        return 0;
    return m_map->getSignalPinValue(m_triggerInputs.at(index)).toInt();
}

void ZerbinExternalTrajCtrl::restartInterpolators()
{
    for (int i = 0; i < m_axes; ++i) {
        m_interpolators[i].restart(double(float(m_sample.at(i).position)));
        m_output[i] = m_sample.at(i);
    }
}

void ZerbinExternalTrajCtrl::consumePoints()
{
    while (m_tau >= m_T) {
        if (m_count == 0) {
            // Nothing queued: the axes hold the last position.
            for (int i = 0; i < m_axes; ++i) {
                m_interpolators[i].push(m_sample.at(i).position);
                if (std::fabs(m_output.at(i).velocity) > 1.0)
                    m_buffEmptyWhileNotStill = true;
            }
            m_tau -= m_T;
            continue;
        }

        const ZerbinCmdTrajPt h = m_headers.at(m_read);
        const double *positions = m_positions.constData() + qsizetype(m_read) * m_axes;
        m_read = (m_read + 1) % m_capacity;
        --m_count;
        ++m_consumed;
        m_lastNumbers[m_lastNumberPos] = h.pointNumber();
        m_lastNumberPos = (m_lastNumberPos + 1) % 3;

        const int code = h.command();
        for (int i = 0; i < m_axes; ++i) {
            if (!(code == tcmdIgnoreAxis3WaitChange && i == 3))
                m_sample[i].position = positions[i];
            m_interpolators[i].push(m_sample.at(i).position);
        }

        if (code == tcmdSync) {
            restartInterpolators();
            if (m_syncEvents < INT32_MAX)
                ++m_syncEvents;
            continue;
        }
        if (code == tcmdHold) {
            m_current = h;
            m_syncWarned = false;
            continue;
        }
        if (code == tcmdMotorStop) {
            if (m_motorStops.size() >= kMaxMotorStopReports)
                m_motorStops.removeFirst();
            m_motorStops.append(h.argument());
        }
        m_current = h;
        m_syncWarned = false;
        if (code == tcmdIgnoreAxis3WaitChange)
            m_current.setCommand(tcmdWaitTriggerChange);
        m_tau -= m_T;
    }
}

const QVector<TrajPoint> *ZerbinExternalTrajCtrl::updateISR()
{
    const QVector<TrajPoint> *result = nullptr;
    const int k = m_current.command();
    if (k == tcmdWaitTriggerRise || k == tcmdWaitTriggerFall || k == tcmdWaitTriggerChange) {
        const int value = triggerValue(m_triggerIndex);
        bool met = false;
        if (k == tcmdWaitTriggerRise)
            met = value == 1 && m_lastTrigger == 0;
        else if (k == tcmdWaitTriggerFall)
            met = value == 0 && m_lastTrigger == 1;
        else
            met = value != m_lastTrigger;
        if (met) {
            m_current.clearCommand();
            result = &m_sample;
        }
    } else if (k == tcmdHold) {
        m_current.clearCommand();
        result = &m_sample;
    } else if (k != tcmdSync && k != tcmdIgnoreAxis3WaitChange && k < tcmdFirstHalting) {
        consumePoints();
        const float t = m_R * m_tau;
        const int k2 = m_current.command();
        if (k2 == tcmdSyncOutOn || k2 == tcmdSyncOutOff) {
            const int index = m_current.argument();
            if (index < SyncOutputs) {
                if (m_map)
                    m_map->setSignalPinValue(m_syncOutputs.at(index), IOPinVal(k2 == tcmdSyncOutOn ? 1 : 0));
            } else if (!m_syncWarned) {
                // Once per point: the command stays current while the queue is empty.
                m_syncWarned = true;
                qCWarning(lcSimulator) << "Sync out index out of range! " << index;
            }
        }
        if (k2 == tcmdWaitTriggerRise || k2 == tcmdWaitTriggerFall || k2 == tcmdWaitTriggerChange) {
            m_triggerIndex = m_current.argument();
            for (TrajPoint &s : m_sample) {
                s.velocity = 0.0;
                s.acceleration = 0.0;
            }
            result = &m_sample;
        } else {
            for (int i = 0; i < m_axes; ++i)
                m_interpolators.at(i).evaluate(t, m_R, m_output[i]);
            m_tau += m_T;
            result = &m_output;
        }
    }

    m_lastTrigger = triggerValue(m_triggerIndex);
    if (m_current.command() == tcmdLaser && m_map) {
        const float volts = std::max(0.0f, std::min(10.0f, float(m_current.argument()) * 0.04f));
        m_map->setSignalPinValue(m_laserOutput, IOPinVal::fromFloat(volts));
    }
    return result;
}

int ZerbinExternalTrajCtrl::getFreePlaces() const
{
    const float lead = std::max(0.0f, m_B - float(m_count) * m_T) * m_R;
    return std::min(m_capacity - m_count, int(lead));
}

float ZerbinExternalTrajCtrl::getFillLevel() const
{
    return float(m_count) * m_T / m_B;
}

bool ZerbinExternalTrajCtrl::popSyncEvent()
{
    if (m_syncEvents <= 0)
        return false;
    --m_syncEvents;
    return true;
}

uint8_t ZerbinExternalTrajCtrl::popMotorStopMask()
{
    if (m_motorStops.isEmpty())
        return 0;
    const uint8_t mask = m_motorStops.last();
    m_motorStops.removeLast();
    return mask;
}

uint16_t ZerbinExternalTrajCtrl::getCurrentPointNumber() const
{
    // Numbers are written round-robin: the newest sits just before the write position, the one
    // consumed before it one slot further back.
    return m_lastNumbers[(m_lastNumberPos + 1) % 3];
}
