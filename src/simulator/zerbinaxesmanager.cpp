/*
 * Advances the simulated axes in fixed time steps and derives their switch inputs from the result.
 * A timer works out how many whole steps have passed, the trajectory controller runs that many,
 * and applyBatch() writes the last points to the kits in external mode, lets slaves follow their
 * masters and copies references to feedback. updateSwitches() then turns the new positions into
 * home and limit pins and detects limit trips. The delegate gives the axes access to the kits,
 * either directly or through the manager where the manager holds the state or the signal map.
 */
#include "simulator/zerbinaxesmanager.h"

#include "machine/axes.h"
#include "machine/ioports.h"
#include "machine/motionkits.h"
#include "machine/simulatorlog.h"
#include "simulator/zerbiniosignalmap.h"

#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// A steady clock does not follow changes of the system time, so such a change can neither produce
// a burst of steps nor halt them.
qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

// The distance a position must go past a switch point before the switch is active, and also the
// travel between two batches that a limit trip must exceed. A plus switch at 100 is active from
// 100.001 on.
constexpr double kSwitchHysteresis = 0.001;

} // namespace

// ---------------------------------------------------------------- delegate

ZerbinAxesManagerDelegate::ZerbinAxesManagerDelegate(ZerbinAxesManager *manager) : m_manager(manager) { }

ZerbinAxesManagerDelegate::~ZerbinAxesManagerDelegate()
{
    qCDebug(lcSimulator) << "~ZerbinAxesManagerDelegate";
}

void ZerbinAxesManagerDelegate::setHomingLimitsOverride(int axis, bool on)
{
    // The override is a bit in the manager, not a property of a kit.
    m_manager->setHomingLimitsOverride(axis, on);
}

IOSignal *ZerbinAxesManagerDelegate::getMotionKitHomeIOSignal(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKits()->getHomeIOSignal(kit);
}

IOSignal *ZerbinAxesManagerDelegate::getMotionKitIndexIOSignal(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKits()->getIndexIOSignal(kit);
}

int ZerbinAxesManagerDelegate::getMotionKitHomeInput(const MotionKitDescriptor &kit) const
{
    // The input is read through the signal map, which the manager holds, so this does not go
    // straight to the kits.
    return m_manager->getMotionKitHomeInput(kit);
}

double ZerbinAxesManagerDelegate::getMotionKitJerkLimit(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKitJerkLimit(kit);
}

double ZerbinAxesManagerDelegate::getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKitVelocityLimit(kit);
}

double ZerbinAxesManagerDelegate::getMotionKitSlaveCorrection(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKitSlaveCorrection(kit);
}

double ZerbinAxesManagerDelegate::getMotionKitVirtHomeSwPos(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKitVirtHomeSwPos(kit);
}

double ZerbinAxesManagerDelegate::getMotionKitRefPosition(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKits()->getRefPosition(kit);
}

double ZerbinAxesManagerDelegate::getMotionKitRefVelocity(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKits()->getRefVelocity(kit);
}

bool ZerbinAxesManagerDelegate::isMotionKitMoveFinished(const MotionKitDescriptor &kit) const
{
    return m_manager->getMotionKits()->isMoveFinished(kit);
}

bool ZerbinAxesManagerDelegate::isMotionKitIdle(const MotionKitDescriptor &kit) const
{
    // Asks the kit's own generator by way of the manager, unlike the move-finished query, which
    // MotionKits answers itself.
    return m_manager->isMotionKitIdle(kit);
}

void ZerbinAxesManagerDelegate::moveMotionKitWithVelocity(const MotionKitDescriptor &kit, float velocity)
{
    m_manager->getMotionKits()->jog(kit, velocity);
}

void ZerbinAxesManagerDelegate::moveMotionKitToPosition(const MotionKitDescriptor &kit, float position, float velocity)
{
    m_manager->getMotionKits()->moveTo(kit, position, velocity);
}

void ZerbinAxesManagerDelegate::setMotionKitExtRefPosition(const MotionKitDescriptor &kit, double value)
{
    m_manager->getMotionKits()->setExtRefPosition(kit, value);
}

void ZerbinAxesManagerDelegate::setMotionKitExtRefVelocity(const MotionKitDescriptor &kit, double value)
{
    m_manager->getMotionKits()->setExtRefVelocity(kit, value);
}

void ZerbinAxesManagerDelegate::setMotionKitExtRefAccel(const MotionKitDescriptor &kit, double value)
{
    m_manager->getMotionKits()->setExtRefAccel(kit, value);
}

void ZerbinAxesManagerDelegate::setMotionKitRefPosition(const MotionKitDescriptor &kit, double value)
{
    m_manager->getMotionKits()->setRefPosition(kit, value);
}

void ZerbinAxesManagerDelegate::setMotionKitFdbPosition(const MotionKitDescriptor &kit, double value)
{
    m_manager->getMotionKits()->setFdbPosition(kit, value);
}

void ZerbinAxesManagerDelegate::setMotionKitJerkLimit(const MotionKitDescriptor &kit, double value)
{
    m_manager->setMotionKitJerkLimit(kit, value);
}

void ZerbinAxesManagerDelegate::setMotionKitExternalMode(const MotionKitDescriptor &kit, int on)
{
    // The flag is passed on as the kit's state, with the same values setAxisExternalMode() uses: 1
    // for external mode, 0 for leaving it.
    m_manager->getMotionKits()->setState(kit, on);
}

void ZerbinAxesManagerDelegate::setMotionKitPosition(const MotionKitDescriptor &kit, float position)
{
    m_manager->getMotionKits()->setMotionPosition(kit, position);
}

// ---------------------------------------------------------------- axes manager

ZerbinAxesManager::ZerbinAxesManager(ZerbinType type, ZerbinIOSignalMap *signalMap, IOPorts *ports)
    : m_module(SysModuleIP, 0), m_signalMap(signalMap), m_ports(ports), m_clock(&steadyNanoseconds)
{
    m_kitsCount = zerbinMotionKitsCount(type);
    // With these extremes the first check sees a huge movement towards either switch, so a kit
    // that already stands in a limit switch while the trip is armed trips at once. The count must
    // be set before the vectors are sized.
    m_lastLimitPlusPos.fill(std::numeric_limits<double>::lowest(), m_kitsCount);
    m_lastLimitMinusPos.fill(std::numeric_limits<double>::max(), m_kitsCount);

    m_kits = new MotionKits(m_module, m_kitsCount, nullptr);
    m_axes = new Axes(nullptr);
    m_axes->setAxesCount(AxesCount, m_kitsCount);
    for (int i = 0; i < AxesCount; ++i)
        m_axes->startAxisTimer(i);
    for (const MotionKitDescriptor *kit : m_kits->getMotionKitsDescriptors())
        m_kits->startTimer(*kit);
    // Registers the kits' signals with the map, through which home inputs are read and switch pins
    // are found later.
    if (m_signalMap)
        m_signalMap->addSignals(m_kits->getIOSignals());

    // Must exist before the axes are given its bare pointer; the manager keeps ownership.
    m_delegate = std::make_unique<ZerbinAxesManagerDelegate>(this);
    m_axes->setDelegate(m_delegate.get());
    m_trajCtrl = std::make_unique<ZerbinExternalTrajCtrl>(0.0005f, AxesCount, 0.15f, m_signalMap);

    connect(m_axes, &Axes::axisHomingError_SIG, this, &ZerbinAxesManager::axisHomingError_SLOT);
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ZerbinAxesManager::update_SLOT);
    m_timer->start(UpdateIntervalMs);
    // Read last, so that the time spent building the axes and kits is not counted as steps to
    // catch up.
    m_lastStep = m_clock();
}

ZerbinAxesManager::~ZerbinAxesManager()
{
    // The axes go first: they hold the delegate.
    delete m_axes;
    delete m_kits;
    m_delegate.reset();
    m_trajCtrl.reset();
}

// Stops the axis and kit timers started in the constructor. The step timer is left alone, so
// batches go on.
void ZerbinAxesManager::stopTimers()
{
    for (int i = 0; i < m_axes->getAxesCount(); ++i)
        m_axes->stopAxisTimer(i);
    for (const MotionKitDescriptor *kit : m_kits->getMotionKitsDescriptors())
        m_kits->stopTimer(*kit);
}

void ZerbinAxesManager::setEnable(bool on)
{
    m_enabled = on;
    // Enabling arms the limit trip, which updateSwitches() disarms at the first trip. Disabling
    // leaves the armed state as it is.
    if (on)
        m_limitsArmed = true;
    for (int i = 0; i < m_axes->getAxesCount(); ++i)
        m_axes->setAxisCtrlEnable(i, on);
}

// With soft limits in force a jog becomes a move to the limit ahead, so it ends there. With limits
// -10 and 200 and the axis at 50, velocity 5 moves to 200 and velocity -5 moves to -10 at speed 5.
// At 200, velocity 5 becomes a jog at 0, while velocity -5 still leads away.
void ZerbinAxesManager::jogAxis(int axis, float velocity)
{
    if (axis < 0 || axis >= AxesCount)
        return;
    const MotionKitDescriptor master = m_axes->getAxisMasterMotionKit(axis);
    // A velocity this close to zero is a request to stop; it must not be turned into a move
    // towards a limit.
    if (!m_axes->getAxisPosLimitEnable(axis) || areSoftLimitsOff() || std::fabs(velocity) < 0.000001f) {
        m_kits->jog(master, velocity);
        return;
    }
    const double p = m_kits->getRefPosition(master);
    const double plus = m_axes->getAxisPosLimitPlus(axis);
    const double minus = m_axes->getAxisPosLimitMinus(axis);
    // The comparison is strict, so an axis at or beyond the limit in the jog direction is stopped.
    // The target gives the direction, hence the positive speed passed for a negative jog.
    if (velocity > 0.0f && p < plus)
        m_kits->moveTo(master, float(plus), velocity);
    else if (velocity < 0.0f && p > minus)
        m_kits->moveTo(master, float(minus), -velocity);
    else
        m_kits->jog(master, 0.0f);
}

void ZerbinAxesManager::setHomingLimitsOverride(int axis, bool on)
{
    if (axis < 0 || axis >= AxesCount)
        return;
    // One bit per axis: axis 2 uses the value 4. Setting or clearing it leaves the other axes'
    // bits alone, and the range check above keeps the shift valid.
    const quint32 bit = quint32(1) << axis;
    m_homingLimitsOverrides = on ? (m_homingLimitsOverrides | bit) : (m_homingLimitsOverrides & ~bit);
    qCDebug(lcSimulator) << "axis" << axis << (on ? "homes with the soft limits off" : "gives the soft limits back");
}

void ZerbinAxesManager::startHoming(int axis)
{
    // An error during homing comes back through axisHomingError_SLOT().
    m_axes->executeHoming(axis);
}

void ZerbinAxesManager::stopHoming(int axis)
{
    m_axes->stopAxisMotion(axis);
}

void ZerbinAxesManager::setAxisExternalMode(int axis, bool on)
{
    const QList<MotionKitDescriptor> kits = m_axes->getAxisMotionKits(axis);
    if (kits.isEmpty())
        return;
    if (on) {
        // The slaves take the master's reference position before the mode changes, so all kits of
        // the axis enter external mode from one position. The first kit in the list is the master.
        const double x = m_kits->getRefPosition(kits.first());
        for (int i = 1; i < kits.size(); ++i)
            m_kits->setMotionPosition(kits.at(i), float(x));
    }
    // All kits of the axis get the same state, although applyBatch() reads it from the first one
    // only.
    for (const MotionKitDescriptor &kit : kits)
        m_kits->setState(kit, on ? 1 : 0);
}

void ZerbinAxesManager::clearHomingError()
{
    // Error 0 with axis -1 stands for no homing error.
    m_homingError = 0;
    m_homingErrorAxis = -1;
}

void ZerbinAxesManager::axisHomingError_SLOT(int axis, HomingError error)
{
    // The error is kept until clearHomingError(); a later one replaces it, whichever axis it comes
    // from.
    m_homingError = error;
    m_homingErrorAxis = axis;
}

int ZerbinAxesManager::getMotionKitHomeInput(const MotionKitDescriptor &kit) const
{
    const IOSignal *home = m_kits->getHomeIOSignal(kit);
    // Without a home signal or a map the input reads 0, the same as a switch that is off.
    if (!home || !m_signalMap)
        return 0;
    return m_signalMap->getSignalValue(home->getDescriptor());
}

double ZerbinAxesManager::getMotionKitJerkLimit(const MotionKitDescriptor &kit) const
{
    return m_kits->getJerkLimit(kit);
}

double ZerbinAxesManager::getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const
{
    return m_kits->getVelocityLimit(kit);
}

double ZerbinAxesManager::getMotionKitSlaveCorrection(const MotionKitDescriptor &kit) const
{
    return m_kits->getSlaveCorrection(kit);
}

double ZerbinAxesManager::getMotionKitVirtHomeSwPos(const MotionKitDescriptor &kit) const
{
    return m_kits->getVirtHomeSwPos(kit);
}

bool ZerbinAxesManager::isMotionKitIdle(const MotionKitDescriptor &kit) const
{
    const MotionKit *k = m_kits->getMotionKit(kit);
    // A kit that is not found counts as not idle, so waiting for it to become idle does not end.
    return k && k->isGeneratorFinished();
}

void ZerbinAxesManager::setMotionKitJerkLimit(const MotionKitDescriptor &kit, double value)
{
    m_kits->setJerkLimit(kit, value);
}

// Gives the kit's place in the per-kit vectors, or -1 for a kit of another module or a number out
// of range. Callers must test for -1 before indexing. With 4 kits, 0 to 3 are valid.
int ZerbinAxesManager::kitIndex(const MotionKitDescriptor &kit) const
{
    if (!(kit.module == m_module) || kit.mkNr < 0 || kit.mkNr >= m_kitsCount)
        return -1;
    return kit.mkNr;
}

// ---------------------------------------------------------------- steps

void ZerbinAxesManager::setStepClock(StepClock clock)
{
    // An empty clock brings back the steady clock.
    m_clock = clock ? std::move(clock) : StepClock(&steadyNanoseconds);
    // Two clocks need not share a zero point, so the last step is read anew from the new one;
    // otherwise their difference would be taken for elapsed steps.
    m_lastStep = m_clock();
}

void ZerbinAxesManager::update_SLOT()
{
    const qint64 now = m_clock();
    qint64 n = (now - m_lastStep) / StepNs;
    // Less than one full step has passed; the last step time is untouched, so the fraction goes on
    // adding up.
    if (n <= 0)
        return;
    // Moves on by whole steps rather than to the present time, so the remainder is not lost: after
    // 3.6 steps, 3 are run and 0.6 counts towards the next call. This comes before the cap, so
    // skipped steps are not made up later.
    m_lastStep += n * StepNs;
    if (n > MaxStepsPerUpdate) {
        qCWarning(lcSimulator) << "simulation fell" << (n - MaxStepsPerUpdate) << "steps behind; they are skipped";
        // The cap bounds the work of one timer call after a long stall.
        n = MaxStepsPerUpdate;
    }
    runSteps(n);
}

// Runs the controller n times but applies only the points of the last step. Kits and switches are
// thus updated once per batch, and a position passed through between two batches is not seen by
// the switches. With n of 0 or less nothing happens.
void ZerbinAxesManager::runSteps(qint64 n)
{
    const QVector<TrajPoint> *points = nullptr;
    for (qint64 i = 1; i <= n; ++i) {
        points = m_trajCtrl->updateISR();
        ++m_stepsRun;
    }
    if (n > 0)
        applyBatch(points);
}

// The order of the passes matters: modes and masters first, then the references, then the feedback
// copied from them, and the switches last because they are worked out from the references.
void ZerbinAxesManager::applyBatch(const QVector<TrajPoint> *points)
{
    // Roles, axes and external mode by kit number; a slave follows its master's mode.
    QVector<int> role(m_kitsCount, 0);
    QVector<int> axisOf(m_kitsCount, -1);
    // A kit on no axis keeps external 1 and axis -1, which fits neither branch below, so its
    // reference stays as it was.
    QVector<int> external(m_kitsCount, 1);
    for (int a = 0; a < m_axes->getAxesCount(); ++a) {
        const QList<MotionKitDescriptor> kits = m_axes->getAxisMotionKits(a);
        if (kits.isEmpty())
            continue;
        const int ext = m_kits->isExternalMode(kits.first());
        for (int j = 0; j < kits.size(); ++j) {
            const int k = kitIndex(kits.at(j));
            if (k < 0)
                continue;
            // 1 is the master, the first kit in the axis's list, and 2 a slave; 0 remains for a
            // kit on no axis.
            role[k] = j == 0 ? 1 : 2;
            axisOf[k] = a;
            external[k] = ext;
        }
    }

    struct Reference
    {
        bool set = false;
        double position = 0.0, velocity = 0.0, accel = 0.0;
    };
    // Indexed by axis, so a slave finds its master's reference through its own axis number.
    QVector<Reference> masterRef(m_axes->getAxesCount());
    for (int k = 0; k < m_kitsCount; ++k) {
        if (external[k] == 0 && role[k] == 1 && axisOf[k] >= 0) {
            const MotionKitDescriptor kit(m_module, k);
            masterRef[axisOf[k]]
                    = {true, m_kits->getRefPosition(kit), m_kits->getRefVelocity(kit), m_kits->getRefAccel(kit)};
        }
    }

    for (int k = 0; k < m_kitsCount; ++k) {
        const MotionKitDescriptor kit(m_module, k);
        if (external[k] != 0) {
            // The points are indexed by axis, not by kit, so all kits of an axis get the same
            // point. With no points, or none for this axis, the kit keeps its last reference.
            if (axisOf[k] >= 0 && points && axisOf[k] < points->size()) {
                const TrajPoint &p = points->at(axisOf[k]);
                m_kits->setRefPosition(kit, p.position);
                m_kits->setRefVelocity(kit, p.velocity);
                m_kits->setRefAccel(kit, p.acceleration);
                m_kits->setExtRefPosition(kit, p.position);
                m_kits->setExtRefVelocity(kit, p.velocity);
                m_kits->setExtRefAccel(kit, p.acceleration);
            }
        } else if (role[k] == 2) {
            // Only slaves are written here; a master out of external mode keeps the reference it
            // already has.
            const Reference r = masterRef.value(axisOf[k]);
            m_kits->setRefPosition(kit, r.position);
            m_kits->setRefVelocity(kit, r.velocity);
            m_kits->setRefAccel(kit, r.accel);
        }
    }
    for (int k = 0; k < m_kitsCount; ++k) {
        const MotionKitDescriptor kit(m_module, k);
        // The feedback is the reference itself, so the simulated kits have no following error.
        // This covers kits on no axis as well.
        m_kits->setFdbPosition(kit, m_kits->getRefPosition(kit));
        m_kits->setFdbVelocity(kit, m_kits->getRefVelocity(kit));
    }
    updateSwitches();
}

void ZerbinAxesManager::updateSwitches()
{
    // Kits on no axis keep direction 0 and so get the lower side of the home switch below.
    QVector<int> homingDirection(m_kitsCount, 0);
    for (int a = 0; a < m_axes->getAxesCount(); ++a) {
        const int direction = m_axes->getAxisHomingDirection(a);
        const auto kits = m_axes->getAxisMotionKits(a);
        for (const MotionKitDescriptor &kit : kits) {
            const int k = kitIndex(kit);
            if (k >= 0)
                homingDirection[k] = direction;
        }
    }

    // Rebuilt in each batch, so a pin whose signal has been unbound is no longer written.
    m_pinStates.clear();
    auto merge = [this](const IOSignal *signal, bool active) {
        const IOPinDescriptor pin = m_signalMap->getSignalPin(signal->getDescriptor());
        // The lookup creates the entry with 0, so an inactive switch is listed too and its pin is
        // written back to 0.
        int &state = m_pinStates[pin];
        // A pin several kits share is active when any of their switches is.
        if (state == 0)
            state = active ? 1 : 0;
    };
    auto bound = [](const IOSignal *s) {
        return s && s->isAssigned();
    };

    // Without a signal map the loop does not run, which is what lets merge() use the map
    // unchecked.
    for (int k = 0; k < m_kitsCount && m_signalMap; ++k) {
        const MotionKitDescriptor kit(m_module, k);
        const double p = m_kits->getRefPosition(kit);

        const IOSignal *home = m_kits->getHomeIOSignal(kit);
        if (bound(home)) {
            const double at = m_kits->getVirtHomeSwPos(kit);
            // The active side depends on the homing direction. With the switch at 10, direction 1
            // makes it active from 10.001 upwards, and any other direction from 9.999 downwards.
            merge(home, homingDirection[k] == 1 ? p >= at + kSwitchHysteresis : p <= at - kSwitchHysteresis);
        }

        const IOSignal *plus = m_kits->getLimitPlusIOSignal(kit);
        if (bound(plus)) {
            const bool active = p >= m_kits->getVirtLimitPlusSwPos(kit) + kSwitchHysteresis;
            merge(plus, active);
            // A trip needs a movement further into the switch since the previous batch.
            if (m_limitsArmed && active && p - m_lastLimitPlusPos[k] > kSwitchHysteresis) {
                // One trip disarms both limits of all kits, so the signal kept is that of the
                // first switch found, and further batches in the switch do not replace it.
                m_limitsArmed = false;
                m_limitTripped = true;
                m_trippedLimitSignal = plus->getDescriptor();
            }
            // Stored even when the switch is inactive or the trip disarmed, so the comparison
            // spans one batch only. With the switch at 100, going from 100.5 to 100.7 trips when
            // armed; going from 100.7 back to 100.4 does not, though the switch is still active,
            // so the axis can be driven out.
            m_lastLimitPlusPos[k] = p;
        }

        const IOSignal *minus = m_kits->getLimitMinusIOSignal(kit);
        if (bound(minus)) {
            const bool active = p <= m_kits->getVirtLimitMinusSwPos(kit) - kSwitchHysteresis;
            merge(minus, active);
            // The mirror of the plus side: with the switch at -50, going from -50.5 to -50.7 gives
            // -0.2 and trips.
            if (m_limitsArmed && active && p - m_lastLimitMinusPos[k] < -kSwitchHysteresis) {
                m_limitsArmed = false;
                m_limitTripped = true;
                m_trippedLimitSignal = minus->getDescriptor();
            }
            m_lastLimitMinusPos[k] = p;
        }
    }

    // Trips are detected without ports as well; only the pin output is left out.
    if (!m_ports)
        return;
    // Pins are written after all kits have been merged, so a shared pin gets its final value once
    // instead of changing with each kit.
    for (auto it = m_pinStates.cbegin(); it != m_pinStates.cend(); ++it)
        m_ports->setIOPinValue(it.key(), IOPinVal(it.value() ? 1 : 0));
}
