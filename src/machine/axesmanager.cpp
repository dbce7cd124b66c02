/*
 * Relays the notifications of the axes and the probing manager through one object and derives
 * machine-wide values from them. Velocity changes arrive in slots that update the two rest flags
 * at once, while reference positions and velocities only set marks that publishReferenceValues
 * later turns into one position vector and one resultant. Probing, parallel moves and autotuning
 * are checked here before they are passed on, and drive values addressed by motion kit are routed
 * to the axis whose first kit matches. Limits are not stored but computed from an axis's kits
 * through the driver delegate, so they read 0 until one is set. The publication marks are plain
 * members, so the slots and publishReferenceValues have to run in one thread.
 */
#include "machine/axesmanager.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "machine/driverdelegat.h"
#include "machine/externaltrajctrl.h"

#include <cmath>
#include <limits>

AxesManager::AxesManager(QObject *parent) : QObjectConf(parent), m_axes(nullptr), m_probingManager(nullptr)
{
    m_configName = QStringLiteral("axesManager");
    setObjectName(m_configName);
    // The axes and the probing manager are members, not heap objects. As children they follow this
    // object through moveToThread, and since members are destroyed before the QObject base, they
    // leave its child list in time and are not deleted twice.
    m_axes.setParent(this);
    m_probingManager.setParent(this);
    m_externalTrajCtrl = new ExternalTrajCtrl(this);
    m_dereferenceEnable.store(true);

// A signal connected to a signal is emitted again with the same arguments. The member pointer form
// turns a wrong name or an incompatible argument list into a compile error.
#define KESTRIN_RELAY(Sig) connect(&m_axes, &Axes::Sig, this, &AxesManager::Sig);
    KESTRIN_RELAY(ioSignalReset_SIG)
    KESTRIN_RELAY(ioSignalChanged_SIG)
    KESTRIN_RELAY(ioSignalReleasedIoPin_SIG)
    KESTRIN_RELAY(axisFdbPositionChanged_SIG)
    KESTRIN_RELAY(axisFdbVelocityChanged_SIG)
    KESTRIN_RELAY(axisRefPositionChanged_SIG)
    KESTRIN_RELAY(axisRefVelocityChanged_SIG)
    KESTRIN_RELAY(axisMotionKitChanged_SIG)
    KESTRIN_RELAY(axisMotionKitDeleted_SIG)
    KESTRIN_RELAY(axisHomingSpeedChanged_SIG)
    KESTRIN_RELAY(axisHomingDirectionChanged_SIG)
    KESTRIN_RELAY(axisPosLimitPlusChanged_SIG)
    KESTRIN_RELAY(axisPosLimitMinusChanged_SIG)
    KESTRIN_RELAY(axisUseExtPointsChanged_SIG)
    KESTRIN_RELAY(axisDisableLimitsWhileHomingChanged_SIG)
    KESTRIN_RELAY(axisEnableChanged_SIG)
    KESTRIN_RELAY(axisHomeOffsetChanged_SIG)
    KESTRIN_RELAY(axisAfterHomingPositionChanged_SIG)
    KESTRIN_RELAY(axisPosLimitEnableChanged_SIG)
    KESTRIN_RELAY(axisSmartLimitEnableChanged_SIG)
    KESTRIN_RELAY(axisHomeToIndexChanged_SIG)
    KESTRIN_RELAY(motionKitsHadToBeReset_SIG)
    KESTRIN_RELAY(axisStateChanged_SIG)
    KESTRIN_RELAY(axisHomingStateChanged_SIG)
    KESTRIN_RELAY(axisHomingStatusChanged_SIG)
    KESTRIN_RELAY(parallelMovingComplete_SIG)
    KESTRIN_RELAY(executeParalelMove_SIG)
    KESTRIN_RELAY(autotuningComplete_SIG)
    KESTRIN_RELAY(executeAutotuning_SIG)
    KESTRIN_RELAY(axisAutotuningStateChanged_SIG)
    KESTRIN_RELAY(axisAutotuningGainTypeChanged_SIG)
    KESTRIN_RELAY(axisTypeChanged_SIG)
    KESTRIN_RELAY(axisHomeReqChanged_SIG)
    KESTRIN_RELAY(axisHomeWithAllChanged_SIG)
    KESTRIN_RELAY(axisHomeOrderChanged_SIG)
    KESTRIN_RELAY(axisShortestWayChanged_SIG)
    KESTRIN_RELAY(axisDispRotAxisChanged_SIG)
    KESTRIN_RELAY(axisIsSpindleChanged_SIG)
#undef KESTRIN_RELAY
    connect(&m_probingManager, &ProbingManager::startProbing_SIG, this, &AxesManager::startProbing_SIG);
    connect(&m_probingManager, &ProbingManager::probingFinished_SIG, this, &AxesManager::probingFinished_SIG);
    connect(&m_probingManager, &ProbingManager::probingVelocityChanged_SIG, this,
            &AxesManager::probingVelocityChanged_SIG);
    relayIOSignalChanges(m_externalTrajCtrl, this);

    // Connected after the relays of the same signals: Qt calls the receivers of one signal in
    // connection order, so a directly connected listener gets the axis's own value before the rest
    // flag or the limits derived from it.
    connect(&m_axes, &Axes::axisFdbVelocityChanged_SIG, this, &AxesManager::axisFdbVelocityChanged_SLOT);
    connect(&m_axes, &Axes::axisRefPositionChanged_SIG, this, &AxesManager::axisRefPositionChanged_SLOT);
    connect(&m_axes, &Axes::axisRefVelocityChanged_SIG, this, &AxesManager::axisRefVelocityChanged_SLOT);
    connect(&m_axes, &Axes::axisMotionKitChanged_SIG, this, &AxesManager::axisMotionKitChanged_SLOT);
    connect(&m_axes, &Axes::axisMotionKitDeleted_SIG, this, &AxesManager::axisMotionKitDeleted_SLOT);
}

AxesManager::~AxesManager()
{
    // Deleted here because the QObject base would delete its children only after the members of
    // this class, the axes among them, are gone.
    delete m_externalTrajCtrl;
    m_externalTrajCtrl = nullptr;
}

// ---------------------------------------------------------------- configuration

void AxesManager::emitAllValues()
{
    m_axes.emitAllValues();
    // The limits are no values of the axis itself, so they are computed from the kits and
    // announced here.
    for (int i = 0; i < m_axes.getAxesCount(); ++i)
        emitAxisLimits(i);
    m_externalTrajCtrl->emitAllValues();
    Q_EMIT dereferenceEnableChanged_SIG(m_dereferenceEnable.load());
    Q_EMIT disableAllSoftLimitsChanged_SIG(m_disableAllSoftLimits.load());
}

// The switch that disables all soft limits is not written, so loading a configuration leaves it as
// it stands.
ConfigList *AxesManager::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_axes.getConfig());
    node->addChild(m_externalTrajCtrl->getConfig());
    node->addChild(new ConfigList(QStringLiteral("dereferenceEnable"), configBoolText(m_dereferenceEnable.load())));
    return node;
}

void AxesManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    m_axes.setConfig(node);
    m_externalTrajCtrl->setConfig(node);
    // Looks at direct children and stops at the first match. Any text but exactly "true" switches
    // dereferencing off; without the entry the switch keeps its value.
    for (int i = 0; i < node->childCount(); ++i) {
        const ConfigList *c = node->getChild(i);
        if (c->getName() == QLatin1String("dereferenceEnable")) {
            setDereferenceEnable(c->getValue() == QLatin1String("true"));
            return;
        }
    }
}

// ---------------------------------------------------------------- axes

void AxesManager::createAxes(int count, int kitNumberLimit)
{
    m_axes.setAxesCount(count, kitNumberLimit);
    resetRestState();
}

void AxesManager::deleteAxes()
{
    m_axes.deleteAllAxes();
    resetRestState();
}

void AxesManager::resetRestState()
{
    // New (or no) axes start at velocity 0 and never announce it as a change: flags left false
    // by axes that moved when they were deleted would never come back on their own.
    if (!m_zeroRefVel.exchange(true))
        Q_EMIT zeroRefVelChanged_SIG(true);
    // exchange returns the old value, so the signal goes out only when the flag really turns from
    // false to true.
    if (!m_zeroFdbVel.exchange(true))
        Q_EMIT zeroFdbVelChanged_SIG(true);
    // What was published of the old axes is announced again from the new ones (zeros), so no
    // reader keeps a position or a velocity of axes that are gone.
    if (m_positionsPublished) {
        // Cleared along with setting the mark: a second reset before the next publication then has
        // nothing to withdraw.
        m_positionsPublished = false;
        m_refPositionDirty = true;
    }
    // The getter reads 0 from here on, while listeners hear of it with the next
    // publishReferenceValues. If the old value was 0 already, there is nothing to announce.
    if (m_resultantVelocity.exchange(0.0) != 0.0)
        m_refVelocityDirty = true;
}

void AxesManager::setDereferenceEnable(bool enable)
{
    // Stored before the signal, so that a slot asking getDereferenceEnable back gets the new
    // value. The signal also goes out when nothing changed.
    m_dereferenceEnable.store(enable);
    Q_EMIT dereferenceEnableChanged_SIG(enable);
}

void AxesManager::disableAllSoftLimits_SLOT(bool disable)
{
    m_disableAllSoftLimits.store(disable);
    Q_EMIT disableAllSoftLimitsChanged_SIG(disable);
}

// The weakest kit sets the limit of the axis: with kits allowing 200 and 150 the result is 150. An
// axis out of range has an empty kit list and gives 0, like an axis without kits.
double AxesManager::derivedLimit(int axis, Limit which) const
{
    const QList<MotionKitDescriptor> kits = m_axes.getAxisMotionKits(axis);
    if (kits.isEmpty() || !m_driverDelegat)
        return 0.0;
    // Starting at infinity lets the first kit's limit replace it without a special case.
    double limit = std::numeric_limits<double>::infinity();
    for (const MotionKitDescriptor &kit : kits) {
        double v = 0.0;
        switch (which) {
        case Limit::Velocity:
            v = m_driverDelegat->getMotionKitVelocityLimit(kit);
            break;
        case Limit::Accel:
            v = m_driverDelegat->getMotionKitAccelLimit(kit);
            break;
        case Limit::Jerk:
            v = m_driverDelegat->getMotionKitJerkLimit(kit);
            break;
        }
        // A NaN limit of one kit must not hide behind a comparison: it makes the axis limit NaN
        // rather than letting the other kits' limits pass for the axis's.
        if (std::isnan(v))
            return v;
        // std::min(limit, v) returns limit when v is NaN, because v < limit is then false; hence
        // the test before it.
        limit = std::min(limit, v);
    }
    return limit;
}

double AxesManager::getAxisVelocityLimit(int axis) const
{
    return derivedLimit(axis, Limit::Velocity);
}

double AxesManager::getAxisAccelLimit(int axis) const
{
    return derivedLimit(axis, Limit::Accel);
}

double AxesManager::getAxisJerkLimit(int axis) const
{
    return derivedLimit(axis, Limit::Jerk);
}

void AxesManager::emitAxisLimits(int axis)
{
    Q_EMIT axisVelocityLimitChanged_SIG(axis, getAxisVelocityLimit(axis));
    Q_EMIT axisAccelLimitChanged_SIG(axis, getAxisAccelLimit(axis));
    Q_EMIT axisJerkLimitChanged_SIG(axis, getAxisJerkLimit(axis));
}

void AxesManager::axisMotionKitChanged_SLOT(int axis, MotionKitDescriptor, bool)
{
    // The kit in the signal is not used, since the limits depend on all kits of the axis. When a
    // setter of Axes caused the change, its mutex may still be held; it is recursive, so reading
    // the kits back in the same thread does not block.
    emitAxisLimits(axis);
}

void AxesManager::axisMotionKitDeleted_SLOT(int axis, MotionKitDescriptor)
{
    // Axis::deleteMotionKit removes the kit before it emits, so the limits computed here already
    // leave it out and become 0 after the last one.
    emitAxisLimits(axis);
}

void AxesManager::kitVelocityLimitChanged(const MotionKitDescriptor &)
{
    // The axis holding the kit is not looked up: the limit of every axis is computed and announced
    // again, changed or not.
    for (int i = 0; i < m_axes.getAxesCount(); ++i)
        Q_EMIT axisVelocityLimitChanged_SIG(i, getAxisVelocityLimit(i));
}

void AxesManager::kitAccelLimitChanged(const MotionKitDescriptor &)
{
    for (int i = 0; i < m_axes.getAxesCount(); ++i)
        Q_EMIT axisAccelLimitChanged_SIG(i, getAxisAccelLimit(i));
}

void AxesManager::kitJerkLimitChanged(const MotionKitDescriptor &)
{
    for (int i = 0; i < m_axes.getAxesCount(); ++i)
        Q_EMIT axisJerkLimitChanged_SIG(i, getAxisJerkLimit(i));
}

// Only the first kit of an axis, its master, speaks for it. With kits 3 and 4 on axis 0, values of
// kit 3 go to axis 0, while kit 4 yields -1 unless another axis has it first. The setters of Axes
// ignore -1, so values of slave or unassigned kits are dropped. If two axes had the same master,
// the lower index would win.
int AxesManager::axisOfMasterKit(const MotionKitDescriptor &kit) const
{
    for (int i = 0; i < m_axes.getAxesCount(); ++i) {
        const QList<MotionKitDescriptor> kits = m_axes.getAxisMotionKits(i);
        if (!kits.isEmpty() && kits.first() == kit)
            return i;
    }
    return -1;
}

void AxesManager::setFdbPositionByKit(const MotionKitDescriptor &kit, double value)
{
    m_axes.setAxisFdbPosition(axisOfMasterKit(kit), value);
}

void AxesManager::setFdbVelocityByKit(const MotionKitDescriptor &kit, double value)
{
    m_axes.setAxisFdbVelocity(axisOfMasterKit(kit), value);
}

void AxesManager::setRefPositionByKit(const MotionKitDescriptor &kit, double value)
{
    m_axes.setAxisRefPosition(axisOfMasterKit(kit), value);
}

void AxesManager::setRefVelocityByKit(const MotionKitDescriptor &kit, double value)
{
    m_axes.setAxisRefVelocity(axisOfMasterKit(kit), value);
}

// ---------------------------------------------------------------- rest flags and publication

void AxesManager::axisFdbVelocityChanged_SLOT(int, double velocity)
{
    const double a = std::fabs(velocity);
    // One moving axis ends the rest state, but all must be slow to restore it. With RestVelocity
    // 0.001, an axis at 0.5 clears the flag alone; when it falls to 0.0005, the flag returns only
    // if the loop below finds every other axis under 0.001 as well.
    if (m_zeroFdbVel.load()) {
        // A NaN velocity is no proof of rest: it ends the rest state like any other motion.
        if (!(a < RestVelocity)) {
            m_zeroFdbVel.store(false);
            Q_EMIT zeroFdbVelChanged_SIG(false);
        }
        return;
    }
    if (!(a < RestVelocity))
        return;
    // The axis stores its velocity before it emits, so this loop already reads the new value for
    // it too.
    for (int i = 0; i < m_axes.getAxesCount(); ++i) {
        if (!(std::fabs(m_axes.getAxisFdbVelocity(i)) < RestVelocity))
            return;
    }
    m_zeroFdbVel.store(true);
    Q_EMIT zeroFdbVelChanged_SIG(true);
}

void AxesManager::axisRefVelocityChanged_SLOT(int, double velocity)
{
    // Marked before the rest test, whose branches return early.
    m_refVelocityDirty = true;
    const double a = std::fabs(velocity);
    if (m_zeroRefVel.load()) {
        if (!(a < RestVelocity)) {
            m_zeroRefVel.store(false);
            Q_EMIT zeroRefVelChanged_SIG(false);
        }
        return;
    }
    if (!(a < RestVelocity))
        return;
    for (int i = 0; i < m_axes.getAxesCount(); ++i) {
        // Only axes that use external points can keep the flag false here, whereas the feedback
        // flag asks every axis.
        if (m_axes.getAxisUseExtPoints(i) && !(std::fabs(m_axes.getAxisRefVelocity(i)) < RestVelocity))
            return;
    }
    m_zeroRefVel.store(true);
    Q_EMIT zeroRefVelChanged_SIG(true);
}

void AxesManager::axisRefPositionChanged_SLOT(int, double)
{
    m_refPositionDirty = true;
}

// Gathers the changes since the last call: many axis signals become one vector and one resultant,
// and a call without a change emits nothing.
void AxesManager::publishReferenceValues()
{
    if (m_refPositionDirty) {
        // Cleared before the values are read and sent. A change that a listener causes during the
        // emission sets the mark again and goes out with the next call instead of being lost.
        m_refPositionDirty = false;
        Vector6 positions;
        // Axes 0 to 5 go into the vector; further ones are left out, and with fewer axes the loop
        // ends at their count.
        const int n = std::min(m_axes.getAxesCount(), 6);
        for (int i = 0; i < n; ++i)
            positions.at(i) = m_axes.getAxisRefPosition(i);
        m_positionsPublished = true;
        Q_EMIT refPositionChanged_SIG(positions);
    }
    if (m_refVelocityDirty) {
        m_refVelocityDirty = false;
        double sum = 0.0;
        // Takes axes 0 to 2; a missing one reads 0 and adds nothing. Velocities 3, 4 and 0 give
        // the sum 25 and the stored resultant 5, while the signal carries 300, so getter and
        // signal differ by the factor 60.
        for (int i = 0; i < 3; ++i) {
            const double v = m_axes.getAxisRefVelocity(i);
            sum += v * v;
        }
        m_resultantVelocity.store(std::sqrt(sum));
        Q_EMIT resultantVelChanged_SIG(m_resultantVelocity.load() * 60.0);
    }
}

// ---------------------------------------------------------------- probing, parallel moves, autotuning

void AxesManager::setProbingVelocity_SLOT(double velocity)
{
    m_probingManager.setProbingVelocity(velocity);
}

void AxesManager::executeProbing_SLOT(QVector<double> target)
{
    // An axis that is not enabled has to stay where it is, so its target becomes its reference
    // position. For the target 10, NaN, 5 with axis 1 disabled at 2 this gives 10, 2, 5, and the
    // NaN no longer fails the request.
    for (int i = 0; i < target.size(); ++i) {
        if (!m_axes.getAxisEnable(i))
            target[i] = m_axes.getAxisRefPosition(i);
    }
    // Entries beyond the existing axes are neither checked nor passed on. An empty target gives 0,
    // which checkProbeInput refuses.
    const int n = std::min(target.size(), m_axes.getAxesCount());
    bool finite = true;
    for (int i = 0; i < n; ++i)
        finite = finite && std::isfinite(target.at(i));
    // A target that is not a number must never reach the controller: the request fails like
    // one whose probe input is missing.
    if (!finite || !checkProbeInput(n, -1)) {
        m_probingManager.finishProbing(target, false);
        return;
    }
    m_probingManager.executeProbing(target.mid(0, n));
}

void AxesManager::probingFinished(const QVector<double> &position, bool success)
{
    m_probingManager.finishProbing(position, success);
}

bool AxesManager::checkProbeInput(int axisCount, int probeIndex) const
{
    if (axisCount <= 0 || !m_driverDelegat)
        return false;
    const int index = probeIndex < 0 ? m_driverDelegat->getProbeInputIndex() : probeIndex;
    QList<ModuleDescriptor> probeModules;
    // Collects the modules that have the wanted probe input bound to a pin; inputs without an
    // owner or owned by something other than a module do not count.
    for (IOSignal *s : m_driverDelegat->getAllIOSignals()) {
        const IOSignalDescriptor d = s->getDescriptor();
        if (d.functionId != iofnProbe || d.index != index || !d.owner || !s->isAssigned())
            continue;
        if (d.owner->getKind() != Descriptor::KindModule)
            continue;
        // The kind test above is what makes this static_cast valid.
        probeModules.append(*static_cast<const ModuleDescriptor *>(d.owner.get()));
    }
    const int n = std::min(axisCount, m_axes.getAxesCount());
    int taking = 0;
    for (int i = 0; i < n; ++i) {
        if (!m_axes.getAxisEnable(i))
            continue;
        const QList<MotionKitDescriptor> kits = m_axes.getAxisMotionKits(i);
        if (kits.isEmpty())
            continue;
        ++taking;
        // Only the module of the master kit counts. With masters on modules 1 and 2 and a probe
        // input bound on module 1 alone, the answer is false.
        if (!probeModules.contains(kits.first().module))
            return false;
    }
    // Disabled axes and axes without kits are skipped without failing the check, but if all are
    // skipped, nothing could be probed.
    return taking > 0;
}

void AxesManager::executeParalelMove(int axis, double position, double velocity)
{
    // A negative index names no axis that a completion could be reported for.
    if (axis < 0)
        return;
    // A refused move is answered with the completion signal, so that whoever waits for its end is
    // not left waiting. The values must be tested here, because Axis::executeParalelMove drops a
    // non-finite request without any signal.
    if (axis >= m_axes.getAxesCount() || m_axes.getAxisUseExtPoints(axis) || m_axes.getAxisParallelMoveRunning(axis)
        || !std::isfinite(position) || !std::isfinite(velocity)) {
        Q_EMIT parallelMovingComplete_SIG(axis);
        return;
    }
    m_axes.executeParalelMove(axis, position, velocity);
}

void AxesManager::executeAutotuning(int axis, double stiffnessFactor, double motionDistance)
{
    // A refused request ends here without a completion signal, in contrast to a refused parallel
    // move.
    if (axis < 0 || axis >= m_axes.getAxesCount() || !std::isfinite(stiffnessFactor) || !std::isfinite(motionDistance))
        return;
    m_axes.executeAutotuning(axis, stiffnessFactor, motionDistance);
}

// ---------------------------------------------------------------- IO signals and kits

bool AxesManager::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return m_axes.isIOPinInUse(pin) || m_externalTrajCtrl->isIOPinInUse(pin);
}

QList<IOSignal *> AxesManager::getIOSignals() const
{
    return m_axes.getAllMpgIOSignals() + m_externalTrajCtrl->getIOSignals();
}

void AxesManager::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    m_axes.setIOSignal(signal, pin, inverted);
    m_externalTrajCtrl->setIOSignal(signal, pin, inverted);
}

void AxesManager::resetIOSignal(const IOSignalDescriptor &signal)
{
    m_axes.resetIOSignal(signal);
    m_externalTrajCtrl->resetIOSignal(signal);
}

// Starts from the kits the driver reports and strikes out those held by an axis, as master or as
// slave. Without a delegate the list is empty.
QList<MotionKitDescriptor> AxesManager::getFreeMotionKits() const
{
    QList<MotionKitDescriptor> free
            = m_driverDelegat ? m_driverDelegat->getMotionKitsDescriptors() : QList<MotionKitDescriptor>();
    for (int i = 0; i < m_axes.getAxesCount(); ++i) {
        const auto kits = m_axes.getAxisMotionKits(i);
        for (const MotionKitDescriptor &kit : kits) {
            // Runs backwards because removeAt shifts the entries behind it; going forwards would
            // skip the one that moves up.
            for (int k = free.size() - 1; k >= 0; --k) {
                if (free.at(k) == kit)
                    free.removeAt(k);
            }
        }
    }
    return free;
}

IOSignal *AxesManager::getLaserAnalogOutSignal() const
{
    return m_externalTrajCtrl->getLaserAnalogOutSignal();
}
