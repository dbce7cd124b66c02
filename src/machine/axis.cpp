/*
 * Holds one axis: its settings, its live values, its motion kits with the master first, and a
 * simulated controller that moves the kits through the delegate. Requests to enable, home or stop
 * set a state, and the timer ticks act on it: preparing leads to the run state, homing advances
 * through a state machine of its own, and stopping waits until the kits stand still. The
 * simulation writes these states directly, without the signals that the public setters emit. The
 * setters store a value before they announce it, and configuration is loaded through the same
 * setters, so their refusals hold for loaded values too.
 */
#include "machine/axis.h"
#include "machine/machinelog.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "machine/machinelimits.h"
#include "machine/mpgmotioncontroller.h"
#include "machine/simulatorlog.h"

#include <QDebug>
#include <cmath>

namespace {

ConfigList *leaf(const char *name, const QString &value)
{
    return new ConfigList(QString::fromLatin1(name), value);
}

// Looks one level down only, so a key of the same name deeper in the tree is not taken for the
// axis's own. The first match wins, and null means the key is absent.
ConfigList *directChild(const ConfigList *node, const char *name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == QLatin1String(name))
            return node->getChild(i);
    }
    return nullptr;
}

// The negated comparison makes a NaN on either side count as a difference. With eps 1e-5, the
// values 1.0 and 1.000005 are equal, while 1.0 and 1.00002 differ.
bool moreThan(double a, double b, double eps)
{
    return !(std::fabs(a - b) <= eps);
}

// A value outside the enumeration is written as "unknown", which setConfig reads back as linear
// with a warning.
QString typeText(AxisType t)
{
    switch (t) {
    case axLinear:
        return QStringLiteral("linear");
    case axAngular:
        return QStringLiteral("angular");
    }
    return QStringLiteral("unknown");
}

// setConfig lowers the case before it compares, so the capitals in the last text do no harm. An
// empty result makes getConfig leave the entry out.
QString dispRotText(DispRotAxisType t)
{
    switch (t) {
    case dispRotNormal:
        return QStringLiteral("normal");
    case dispRotZero2Pi:
        return QStringLiteral("zero_2pi");
    case dispRotMinus2Pi2Pi:
        return QStringLiteral("minus2Pi_2Pi");
    }
    return QString();
}

// setConfig compares the text exactly, so the capitals matter. For any other number getConfig
// writes no entry, and loading then leaves the direction as it is.
QString homingDirectionText(int d)
{
    if (d == 0)
        return QStringLiteral("NEGATIVE");
    if (d == 1)
        return QStringLiteral("POSITIVE");
    return QString();
}

} // namespace

// The home order starts as the axis's own index, so axes have distinct orders until they are
// changed.
Axis::Axis(int index, int kitNumberLimit, QObject *parent)
    : QObjectConf(parent), m_index(index), m_kitNumberLimit(kitNumberLimit), m_homeOrder(index)
{
    m_configName = QStringLiteral("axis_") + QString::number(index);
    setObjectName(m_configName);
    m_mpg = new MPGMotionController(index, this);
    relayIOSignalChanges(m_mpg, this);
    // The timer is set to a tick of 5 ms but not started, so a new axis simulates nothing until
    // its timer is started.
    m_timer = new QTimer(this);
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &Axis::update_SLOT);
}

Axis::~Axis() = default;

// ---------------------------------------------------------------- simulation

bool Axis::setCtrlEnable(bool enable)
{
    // The result tells whether the axis is in the requested state or on its way there; false means
    // that enabling was refused. Disabling is never refused.
    if (enable && !m_enable) {
        qCWarning(lcSimulator).noquote()
                << QStringLiteral("Can't enable axis: %1, because axis is inactive...").arg(m_index);
        return false;
    }
    // Every state but axDisabled counts as enabled, axFault included. An axis in fault therefore
    // has to be disabled before an enable request takes it through axPrepare again.
    if ((enable && m_axisState != axDisabled) || (!enable && m_axisState == axDisabled)) {
        qCDebug(lcSimulator).noquote() << QStringLiteral("Axis %1 is already %2")
                                                  .arg(m_index)
                                                  .arg(enable ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        return true;
    }
    if (enable && m_motionKits.isEmpty()) {
        qCWarning(lcSimulator).noquote()
                << QStringLiteral("Can't enable Axis %1 (master MotionKit not assigned).").arg(m_index);
        return false;
    }
    if (enable) {
        // The slaves are released because the prepare steps move each of them to the master's
        // position on its own; update_SLOT locks them again at the end.
        slavesLock(false);
        m_axisState = axPrepare;
        qCDebug(lcSimulator).noquote() << QStringLiteral("Axis %1 set to 'enable-prepare' state").arg(m_index);
        return true;
    }
    m_axisState = axDisabled;
    // A homing cycle cut off here is left in hmError, from which executeHoming accepts a new
    // start.
    if (m_homingState != hmIdle)
        m_homingState = hmError;
    releaseHomingLimitsOverride();
    qCDebug(lcSimulator).noquote() << QStringLiteral("Axis %1 disabled").arg(m_index);
    return true;
}

// Switches the slaves, all kits but the first, into external mode or back. The request is dropped
// while the master moves; m_slavesLocked then keeps its value, so a later call tries again.
void Axis::slavesLock(bool lock)
{
    if (m_slavesLocked == lock || !m_delegate)
        return;
    // Without kits there is nothing to switch, and only the flag follows the request.
    if (m_motionKits.isEmpty()) {
        m_slavesLocked = lock;
        return;
    }
    const MotionKitDescriptor master = m_motionKits.first();
    if (std::fabs(m_delegate->getMotionKitRefVelocity(master)) > 0.001) {
        qCWarning(lcSimulator) << "slaves can't be locked/unlocked while axis is moving!";
        return;
    }
    const double x = m_delegate->getMotionKitRefPosition(master);
    for (int i = 1; i < m_motionKits.size(); ++i) {
        const MotionKitDescriptor &slave = m_motionKits.at(i);
        if (lock) {
            // The slave gets the position of the resting master and zero velocity and acceleration
            // before its mode changes, so it enters external mode already in line with the master.
            m_delegate->setMotionKitExtRefPosition(slave, x);
            m_delegate->setMotionKitRefPosition(slave, x);
            m_delegate->setMotionKitFdbPosition(slave, x);
            m_delegate->setMotionKitExtRefVelocity(slave, 0.0);
            m_delegate->setMotionKitExtRefAccel(slave, 0.0);
            m_delegate->setMotionKitExternalMode(slave, 1);
        } else {
            m_delegate->setMotionKitExternalMode(slave, 0);
        }
    }
    m_slavesLocked = lock;
}

// All kits must report their switch. Without kits the loop does not run and the result would be
// true, but homingHandler returns before it asks in that case.
bool Axis::isOnHomeSwitch() const
{
    if (!m_delegate)
        return false;
    for (const MotionKitDescriptor &kit : m_motionKits) {
        if (m_delegate->getMotionKitHomeInput(kit) != 1)
            return false;
    }
    return true;
}

void Axis::executeHoming()
{
    if (!m_delegate)
        return;
    qCDebug(lcSimulator) << "Starting homing cycle on axis:" << m_index;
    // Each refusal is logged, but the error signal goes out only when the homing state was not
    // hmError yet, so repeated requests report once. The axis also loses its homed status.
    auto refuse = [this](const QString &message, HomingError error) {
        qCWarning(lcSimulator).noquote() << message;
        if (m_homingState != hmError)
            Q_EMIT axisHomingError_SIG(m_index, error);
        m_homingStatus = hsNotHomed;
        m_homingState = hmError;
    };
    // A second request during a running cycle is refused here as well, since the axis is then in
    // axHoming. As refuse sets hmError, the next tick ends that cycle in axFault.
    if (m_axisState != axRun) {
        refuse(QStringLiteral("Can't start homing, wrong axis state!"), heWrongAxisState);
        return;
    }
    if (m_homingState != hmIdle && m_homingState != hmError) {
        refuse(QStringLiteral("Can't start homing, wrong homing state!"), heWrongHomingState);
        return;
    }
    if (m_motionKits.isEmpty()) {
        refuse(QStringLiteral("Can't start homing, no motionKit assigned!"), heNoMotionKit);
        return;
    }
    // Homing to the index needs the index input on every kit, so a single kit without one refuses
    // the whole request.
    if (m_homeToIndex) {
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits)) {
            const IOSignal *index = m_delegate->getMotionKitIndexIOSignal(kit);
            if (!index || !index->isAssigned()) {
                refuse(QStringLiteral("Can't start homing, motionKit %1 hasn't index input assigned").arg(kit.mkNr),
                       heIndexSignalNotConfigured);
                return;
            }
        }
    }
    // Nothing moves yet: the next tick finds axHoming and takes the first step. The homed status
    // is withdrawn at the start, so a cycle that fails cannot leave an old one standing.
    m_homingState = hmStart;
    m_homingStatus = hsNotHomed;
    m_axisState = axHoming;
}

void Axis::stopMotion()
{
    // axStopping ends in axRun, so a disabled axis must keep its state, or a stop request would
    // switch it on.
    if (m_axisState != axDisabled)
        m_axisState = axStopping;
    if (m_homingState != hmIdle)
        m_homingState = hmError;
    releaseHomingLimitsOverride();
    if (!m_delegate)
        return;
    // The command goes to the slaves as well as to the master; the ticks in axStopping then wait
    // until all of them are slow enough.
    for (const MotionKitDescriptor &kit : qAsConst(m_motionKits))
        m_delegate->moveMotionKitWithVelocity(kit, 0.0f);
}

// Takes at most one step of the cycle per tick: run onto the switch, stop, back off until all
// switches are clear, stop, send each kit to its home target and finally set the positions. A step
// that has to wait leaves the homing state unchanged and is run again on the next tick.
void Axis::homingHandler()
{
    if (!m_delegate)
        return;
    if (m_motionKits.isEmpty()) {
        // The kits went mid-cycle (their mapping deleted): the cycle is over, and the soft limits
        // it switched off come back, or they would stay off for every jog from now on.
        m_homingState = hmIdle;
        releaseHomingLimitsOverride();
        return;
    }
    // Tested on every tick, since an assignment can go away during the cycle. The error step is
    // exempt, because it has to run even without home signals.
    if (m_homingState != hmError) {
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits)) {
            const IOSignal *home = m_delegate->getMotionKitHomeIOSignal(kit);
            if (!home || !home->isAssigned()) {
                // Reported once: the next tick takes the cycle to its error step and the axis
                // to its fault state instead of repeating the warning every tick.
                Q_EMIT axisHomingError_SIG(m_index, heHomeSignalNotAssigned);
                m_homingState = hmError;
                qCWarning(lcSimulator).noquote()
                        << QStringLiteral("Homing error! Homing IO Signal is not assigned! (axis:%1)").arg(m_index);
                return;
            }
        }
    }

    const MotionKitDescriptor master = m_motionKits.first();
    const float d = m_homingDirection == 1 ? 1.0f : -1.0f;
    const float speed = float(m_homingSpeed);
    // The controller's homing states travel as plain numbers (5 has no name and does nothing).
    switch (int(m_homingState)) {
    case hmStart:
        // With the slaves locked, only the master needs commands until the switches are clear.
        slavesLock(true);
        // The flag records that this axis asked for the override, so releaseHomingLimitsOverride
        // withdraws it once and only if it was set here.
        if (m_disableLimitsWhileHoming && !m_homingLimitsOverride) {
            m_homingLimitsOverride = true;
            m_delegate->setHomingLimitsOverride(m_index, true);
        }
        // If the axis already stands on its switches, the approach is skipped; the cycle goes on
        // with the stop step and then backs off as usual.
        if (isOnHomeSwitch()) {
            m_delegate->moveMotionKitWithVelocity(master, 0.0f);
            m_homingState = hmRunToSwitchV0;
            qCWarning(lcSimulator).noquote() << QStringLiteral("axis %1 homing: started on homing switch").arg(m_index);
        } else {
            m_homingState = hmRunToSwitch;
        }
        break;
    case hmRunToSwitch:
        // The speed is commanded on every tick and replaced by 0 within the same tick once all
        // switches are active.
        m_delegate->moveMotionKitWithVelocity(master, d * speed);
        if (isOnHomeSwitch()) {
            m_delegate->moveMotionKitWithVelocity(master, 0.0f);
            m_homingState = hmRunToSwitchV0;
            qCDebug(lcSimulator).noquote() << QStringLiteral("axis %1 homing: on homing switch").arg(m_index);
        }
        break;
    case hmRunToSwitchV0:
        m_delegate->moveMotionKitWithVelocity(master, 0.0f);
        if (!m_delegate->isMotionKitMoveFinished(master))
            break;
        // The switches are read again at standstill: an axis that ran past one while braking has
        // lost it and ends in the error step.
        if (isOnHomeSwitch()) {
            qCDebug(lcSimulator).noquote()
                    << QStringLiteral("axis %1 homing: on homing switch and V=0 (still)").arg(m_index);
            m_homingState = hmLeaveSwitch;
        } else {
            qCWarning(lcSimulator).noquote()
                    << QStringLiteral("axis %1 homing error. hmRunToSwitchV0, not all home switches active!")
                               .arg(m_index);
            Q_EMIT axisHomingError_SIG(m_index, heNotAllHomeSwitchesActive);
            m_homingState = hmError;
        }
        break;
    case hmLeaveSwitch: {
        // Arriving needs all switches active, leaving needs all of them clear. With two kits
        // reading 1 and 0 the axis is not on its switch, yet it still has to back off further.
        bool anyActive = false;
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits))
            anyActive = anyActive || m_delegate->getMotionKitHomeInput(kit) == 1;
        if (anyActive) {
            // Backs off against the homing direction at 0.3 of the speed: with direction 0 and
            // speed 10 the approach runs at -10 and this at about +3.
            m_delegate->moveMotionKitWithVelocity(master, -d * speed * 0.3f);
            break;
        }
        m_delegate->moveMotionKitWithVelocity(master, 0.0f);
        if (!m_delegate->isMotionKitMoveFinished(master))
            break;
        qCDebug(lcSimulator).noquote() << QStringLiteral("axis %1 homing: off homing switch").arg(m_index);
        // Each kit is about to get a target of its own, so the slaves must leave external mode
        // first. The wait for standstill above matters here too, since slavesLock refuses while
        // the master moves.
        slavesLock(false);
        for (int i = 0; i < m_motionKits.size(); ++i) {
            const MotionKitDescriptor &kit = m_motionKits.at(i);
            // With a switch position of 100 and an offset of -5 the master goes to 95; a slave
            // with the same switch position and a correction of 0.2 goes to 95.2.
            double target = m_delegate->getMotionKitVirtHomeSwPos(kit) + m_homeOffset;
            if (i > 0)
                target += m_delegate->getMotionKitSlaveCorrection(kit);
            m_delegate->moveMotionKitToPosition(kit, float(target), speed);
        }
        m_homingState = hmGoToPosition;
        break;
    }
    case hmGoToPosition:
        // The homed position is taken once every kit has arrived at its home target.
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits)) {
            // Returning keeps the state, so the check is repeated on the next tick.
            if (!m_delegate->isMotionKitMoveFinished(kit))
                return;
        }
        // Set before the slaves are locked: locking copies the master's position to the slaves,
        // and that has to be the homed one by then.
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits))
            m_delegate->setMotionKitPosition(kit, float(m_afterHomingPosition));
        slavesLock(true);
        m_homingState = hmIdle;
        m_homingStatus = hsHomed;
        // Called here because the next tick already finds axRun and would release the override
        // only then.
        releaseHomingLimitsOverride();
        m_axisState = axRun;
        break;
    // The homing state stays hmError, but with axFault the ticks no longer call this handler, so
    // the warning appears once per failed cycle. Homing again takes a disable and an enable to
    // reach axRun; executeHoming then accepts hmError as a start.
    case hmError:
        qCWarning(lcSimulator) << "Homing error on axis: " << m_index;
        slavesLock(true);
        releaseHomingLimitsOverride();
        m_axisState = axFault;
        m_homingStatus = hsNotHomed;
        break;
    case hmIdle:
    case 5:
        break;
    // An unknown number becomes hmError, so the next tick ends the cycle in the fault state.
    default:
        qCWarning(lcSimulator).noquote() << QStringLiteral("ERROR! Unknown axis:%1 homing state!").arg(m_index);
        m_homingState = hmError;
        break;
    }
}

// Does nothing unless this axis holds the override, so every way out of a homing cycle may call
// it, even more than once.
void Axis::releaseHomingLimitsOverride()
{
    if (!m_homingLimitsOverride)
        return;
    m_homingLimitsOverride = false;
    if (m_delegate)
        m_delegate->setHomingLimitsOverride(m_index, false);
}

void Axis::update_SLOT()
{
    if (!m_delegate)
        return;
    // setAxisState accepts any value, and one outside the range would match no case below. The
    // test relies on axDisabled being the lowest and axAutotuning the highest enumerator.
    if (m_axisState < axDisabled || m_axisState > axAutotuning)
        m_axisState = axDisabled;
    // However the axis left its homing cycle (a state set from outside included), the soft
    // limits it switched off come back.
    if (m_axisState != axHoming)
        releaseHomingLimitsOverride();
    switch (m_axisState) {
    case axDisabled:
        // Reset while disabled, so that the next enabling starts with aligning the slaves again.
        m_prepareStep = 0;
        break;
    case axPrepare: {
        // Every prepare step waits until all kits are idle; returning keeps the step number for
        // the next tick.
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits)) {
            if (!m_delegate->isMotionKitIdle(kit))
                return;
        }
        if (m_prepareStep == 0) {
            // Each slave moves to the master's position at its own velocity limit, with a jerk
            // limit high enough to keep the alignment short.
            const double x = m_motionKits.isEmpty() ? 0.0 : m_delegate->getMotionKitRefPosition(m_motionKits.first());
            for (int i = 1; i < m_motionKits.size(); ++i) {
                const MotionKitDescriptor &slave = m_motionKits.at(i);
                // Raised just for the order that follows and then put back, so the kit's own jerk
                // limit is not lost.
                const double jerk = m_delegate->getMotionKitJerkLimit(slave);
                m_delegate->setMotionKitJerkLimit(slave, SlaveAlignJerk);
                m_delegate->moveMotionKitToPosition(slave, float(x),
                                                    float(m_delegate->getMotionKitVelocityLimit(slave)));
                m_delegate->setMotionKitJerkLimit(slave, jerk);
            }
            m_prepareStep = 1;
        } else if (m_prepareStep == 1) {
            for (int i = 1; i < m_motionKits.size(); ++i) {
                // A slave still on its way holds the axis in this step; without slaves the step
                // passes at once.
                if (!m_delegate->isMotionKitMoveFinished(m_motionKits.at(i)))
                    return;
            }
            m_prepareStep = 2;
        } else if (m_prepareStep < PrepareSettleStep) {
            // Counts ticks to let the kits settle: from step 2 it takes PrepareSettleStep minus 2
            // ticks of 5 ms to reach the last step, and the tick after that locks the slaves and
            // enters axRun.
            ++m_prepareStep;
        } else {
            slavesLock(true);
            m_axisState = axRun;
        }
        break;
    }
    case axHoming:
        homingHandler();
        break;
    case axStopping: {
        // One kit above 0.001 keeps the axis in axStopping; without kits it goes to axRun on the
        // first tick.
        for (const MotionKitDescriptor &kit : qAsConst(m_motionKits)) {
            if (std::fabs(m_delegate->getMotionKitRefVelocity(kit)) > 0.001)
                return;
        }
        m_axisState = axRun;
        break;
    }
    // The remaining states need no work per tick and are left only through a request or a setter.
    default:
        break;
    }
}

// ---------------------------------------------------------------- setters

#define KESTRIN_AXIS_ALWAYS(Name, Type, member) \
    void Axis::set##Name(Type v) \
    { \
        member = v; \
        Q_EMIT axis##Name##Changed_SIG(m_index, v); \
    }
// The same for a number: NaN and infinities are refused and the old value stays.
#define KESTRIN_AXIS_ALWAYS_NUMBER(Name, member) \
    void Axis::set##Name(double v) \
    { \
        if (!acceptFiniteSetting(v, Q_FUNC_INFO)) \
            return; \
        member = v; \
        Q_EMIT axis##Name##Changed_SIG(m_index, v); \
    }
// Stays silent when the value is the same. The signal is a parameter because AxisState is
// announced by axisStateChanged_SIG, a name that pasting Name between the fixed parts would not
// produce.
#define KESTRIN_AXIS_ON_CHANGE(Name, Type, member, Signal) \
    void Axis::set##Name(Type v) \
    { \
        if (v == member) \
            return; \
        member = v; \
        Q_EMIT Signal(m_index, v); \
    }

// These announce each accepted call, even with an unchanged value, so a caller that sets what is
// already set still hears it back.
KESTRIN_AXIS_ALWAYS(Enable, bool, m_enable)
KESTRIN_AXIS_ALWAYS(DispRotAxis, DispRotAxisType, m_dispRotAxis)
KESTRIN_AXIS_ALWAYS(ShortestWay, bool, m_shortestWay)
KESTRIN_AXIS_ALWAYS(UseExtPoints, bool, m_useExtPoints)
KESTRIN_AXIS_ALWAYS(PosLimitEnable, bool, m_posLimitEnable)
KESTRIN_AXIS_ALWAYS(SmartLimitEnable, bool, m_smartLimitEnable)
KESTRIN_AXIS_ALWAYS(HomeWithAll, bool, m_homeWithAll)
KESTRIN_AXIS_ALWAYS(HomeOrder, int, m_homeOrder)
KESTRIN_AXIS_ALWAYS(HomeReq, bool, m_homeReq)
KESTRIN_AXIS_ALWAYS_NUMBER(PosLimitPlus, m_posLimitPlus)
KESTRIN_AXIS_ALWAYS_NUMBER(PosLimitMinus, m_posLimitMinus)
KESTRIN_AXIS_ALWAYS_NUMBER(HomeOffset, m_homeOffset)
// The homing cycle moves at the speed times the homing direction's sign: a negative speed would
// run the axis away from its home switch. It is refused, the old speed stays and is announced
// again, so that whoever asked shows the speed in force.
void Axis::setHomingSpeed(double v)
{
    // Must come before the sign test: NaN < 0.0 is false, so a NaN would pass it and be stored.
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (v < 0.0) {
        qCWarning(lcMachine).noquote() << QStringLiteral("Axis %1: homing speed %2 refused (negative); kept %3")
                                                  .arg(m_index)
                                                  .arg(v)
                                                  .arg(m_homingSpeed);
        Q_EMIT axisHomingSpeedChanged_SIG(m_index, m_homingSpeed);
        return;
    }
    // A value of -0.0 is not below 0.0 and gets this far; it compares equal to 0.0 and is stored
    // as plain zero.
    m_homingSpeed = v == 0.0 ? 0.0 : v; // no "-0"
    Q_EMIT axisHomingSpeedChanged_SIG(m_index, m_homingSpeed);
}
// 0 homes toward minus, 1 toward plus. Any other number would move the axis one way while the
// simulated home switch is watched on the other side, so it is refused and the old one stays.
void Axis::setHomingDirection(int v)
{
    if (v != 0 && v != 1) {
        qCWarning(lcMachine).noquote()
                << QStringLiteral("Axis %1: homing direction %2 refused (0 negative, 1 positive); kept %3")
                           .arg(m_index)
                           .arg(v)
                           .arg(m_homingDirection);
        return;
    }
    m_homingDirection = v;
    Q_EMIT axisHomingDirectionChanged_SIG(m_index, v);
}

// The state setters among these only store and announce. They command no kit; update_SLOT acts on
// the new state with its next tick.
KESTRIN_AXIS_ON_CHANGE(Type, AxisType, m_type, axisTypeChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(HomeToIndex, bool, m_homeToIndex, axisHomeToIndexChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(DisableLimitsWhileHoming, bool, m_disableLimitsWhileHoming,
                       axisDisableLimitsWhileHomingChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(IsSpindle, bool, m_isSpindle, axisIsSpindleChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(AxisState, AxisState, m_axisState, axisStateChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(HomingState, HomingState, m_homingState, axisHomingStateChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(HomingStatus, HomingStatus, m_homingStatus, axisHomingStatusChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(AutotuningState, AutotuningState, m_autotuningState, axisAutotuningStateChanged_SIG)
KESTRIN_AXIS_ON_CHANGE(AutotuningGainType, AutotuningGainType, m_autotuningGainType, axisAutotuningGainTypeChanged_SIG)

#undef KESTRIN_AXIS_ALWAYS
#undef KESTRIN_AXIS_ALWAYS_NUMBER
#undef KESTRIN_AXIS_ON_CHANGE

void Axis::setAfterHomingPosition(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // Values within 1e-5 of the stored one are taken as unchanged and not announced.
    if (!moreThan(v, m_afterHomingPosition, 1e-5))
        return;
    m_afterHomingPosition = v;
    Q_EMIT axisAfterHomingPositionChanged_SIG(m_index, v);
}

void Axis::setFdbPosition(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // The comparison is with the last stored value, not the last one passed in, so a slow drift is
    // not lost: from 0, calls with 4e-6 and 8e-6 are ignored, and 1.2e-5 is stored and announced.
    if (!moreThan(v, m_fdbPosition, 1e-5))
        return;
    m_fdbPosition = v;
    Q_EMIT axisFdbPositionChanged_SIG(m_index, v);
}

void Axis::setFdbVelocity(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (!moreThan(v, m_fdbVelocity, 1e-5))
        return;
    m_fdbVelocity = v;
    Q_EMIT axisFdbVelocityChanged_SIG(m_index, v);
}

void Axis::setRefPosition(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // A value within 1e-10 of zero is zero, and reaching zero is always announced.
    const double nv = std::fabs(v) < 1e-10 ? 0.0 : v;
    // With 8e-6 stored, a new 0 differs by less than 1e-5 and fails the first test. The second
    // lets it through, so a reference that returns to zero ends at exactly 0.
    if (moreThan(nv, m_refPosition, 1e-5) || (nv == 0.0 && std::fabs(m_refPosition) > 1e-10)) {
        m_refPosition = nv;
        Q_EMIT axisRefPositionChanged_SIG(m_index, nv);
    }
}

void Axis::setRefVelocity(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    const double nv = std::fabs(v) < 1e-10 ? 0.0 : v;
    // The same two tests as for the position, so a stopped axis has a reference velocity of
    // exactly 0 instead of a small remainder.
    if (moreThan(nv, m_refVelocity, 1e-5) || (nv == 0.0 && std::fabs(m_refVelocity) > 1e-10)) {
        m_refVelocity = nv;
        Q_EMIT axisRefVelocityChanged_SIG(m_index, nv);
    }
}

// ---------------------------------------------------------------- drive channels

MotionKitDescriptor Axis::getMasterMotionKit() const
{
    // Without kits the caller gets a default descriptor, not an error, and has to tell the two
    // apart.
    return m_motionKits.isEmpty() ? MotionKitDescriptor() : m_motionKits.first();
}

// AxesManager finds the axis for a drive value by its first kit. Once the last kit is gone no such
// value arrives any more, so the old ones are set to zero instead of standing forever.
void Axis::zeroPositionsWhenNoKit()
{
    if (!m_motionKits.isEmpty())
        return;
    setRefPosition(0.0);
    setRefVelocity(0.0);
    // A feedback value within 1e-5 of zero is left as it is and not announced.
    if (std::fabs(m_fdbPosition) > 1e-5) {
        m_fdbPosition = 0.0;
        Q_EMIT axisFdbPositionChanged_SIG(m_index, 0.0);
    }
    if (std::fabs(m_fdbVelocity) > 1e-5) {
        m_fdbVelocity = 0.0;
        Q_EMIT axisFdbVelocityChanged_SIG(m_index, 0.0);
    }
}

void Axis::deleteMotionKit(const MotionKitDescriptor &kitRef)
{
    // A copy: the caller may pass an element of the list that is about to be removed.
    const MotionKitDescriptor kit = kitRef;
    for (int i = m_motionKits.size() - 1; i >= 0; --i) {
        // Stopping at the first hit is enough, because setMotionKit removes an equal kit before it
        // adds one, so a kit occurs at most once in the list.
        if (m_motionKits.at(i) == kit) {
            m_motionKits.removeAt(i);
            Q_EMIT axisMotionKitDeleted_SIG(m_index, kit);
            // If the master was removed, the next kit has moved up and takes its place: deleting 3
            // from the kits 3 and 4 reports 3 as deleted and then 4 as master. When a slave goes,
            // the unchanged master is announced again.
            if (!m_motionKits.isEmpty())
                Q_EMIT axisMotionKitChanged_SIG(m_index, m_motionKits.first(), true);
            Q_EMIT motionKitsHadToBeReset_SIG();
            break;
        }
    }
    zeroPositionsWhenNoKit();
}

void Axis::setMotionKit(const MotionKitDescriptor &kitRef, bool master)
{
    const MotionKitDescriptor kit = kitRef;
    // Removing the kit first turns a repeated assignment into a change of role instead of a
    // duplicate. If it was the only kit, the axis is without kits for a moment, and its positions
    // and velocities are zeroed.
    deleteMotionKit(kit);
    if (m_motionKits.isEmpty()) {
        m_motionKits.append(kit);
    } else if (master) {
        // The old master is told of its new role before the list changes. Setting 5 as master over
        // 3 and 4 announces 3 as slave, makes the list 5, 3, 4 and then announces 5 as master.
        if (m_motionKits.first() != kit)
            Q_EMIT axisMotionKitChanged_SIG(m_index, m_motionKits.first(), false);
        m_motionKits.prepend(kit);
    } else {
        m_motionKits.append(kit);
    }
    // Reports the role the kit really has: the first kit of an axis becomes its master even when
    // master is false.
    Q_EMIT axisMotionKitChanged_SIG(m_index, kit, m_motionKits.indexOf(kit) == 0);
    Q_EMIT motionKitsHadToBeReset_SIG();
}

void Axis::removeAllMotionKits()
{
    // Each pass removes the first kit and announces the next one as master, so listeners see the
    // kits go one at a time.
    while (!m_motionKits.isEmpty())
        deleteMotionKit(m_motionKits.first());
    // Needed when there were no kits to begin with, since the loop then never reaches
    // deleteMotionKit, which does the same.
    zeroPositionsWhenNoKit();
    Q_EMIT motionKitsHadToBeReset_SIG();
}

// ---------------------------------------------------------------- controller requests

void Axis::executeParalelMove(double a, double b)
{
    // A request with a non-finite value would reach the controller as it is.
    if (!acceptFiniteSetting(a, Q_FUNC_INFO) || !acceptFiniteSetting(b, Q_FUNC_INFO))
        return;
    // Both flags are set before the signal. A receiver that finishes the move within the emission
    // calls parallelMovingComplete, and setting them afterwards would mark the finished move as
    // running again.
    m_parallelMoveRunning = true;
    m_parallelMoveResult = false;
    Q_EMIT executeParalelMove_SIG(m_index, a, b);
}

void Axis::parallelMovingComplete(bool result)
{
    m_parallelMoveResult = result;
    // AxesManager::executeParalelMove refuses a new move while this flag is set, so every started
    // move has to be reported as complete. The result is stored first, so a slot on the signal
    // finds both values final.
    m_parallelMoveRunning = false;
    Q_EMIT parallelMovingComplete_SIG(m_index);
}

void Axis::executeAutotuning(double a, double b)
{
    // A request with a non-finite value would reach the controller as it is.
    if (!acceptFiniteSetting(a, Q_FUNC_INFO) || !acceptFiniteSetting(b, Q_FUNC_INFO))
        return;
    // Set before the signal for the same reason as in a parallel move: the answer may come within
    // the emission.
    m_autotuningRunning = true;
    m_autotuningResult = false;
    Q_EMIT executeAutotuning_SIG(m_index, a, b);
}

void Axis::autotuningComplete(bool result)
{
    m_autotuningResult = result;
    m_autotuningRunning = false;
    // This signal carries the result itself, whereas after a parallel move it has to be asked for.
    Q_EMIT autotuningComplete_SIG(m_index, result);
}

// ---------------------------------------------------------------- IO signals

QList<IOSignal *> Axis::getMpgIOSignals() const
{
    return m_mpg->getIOSignals();
}

bool Axis::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return m_mpg->isIOPinInUse(pin);
}

void Axis::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    m_mpg->setIOSignal(signal, pin, inverted);
}

void Axis::resetIOSignal(const IOSignalDescriptor &signal)
{
    m_mpg->resetIOSignal(signal);
}

// ---------------------------------------------------------------- re-broadcast and configuration

void Axis::emitAllValues()
{
    // Repeats settings, positions, velocities and kits without changing anything. The axis, homing
    // and autotuning states are not part of it.
    Q_EMIT axisFdbPositionChanged_SIG(m_index, m_fdbPosition);
    Q_EMIT axisFdbVelocityChanged_SIG(m_index, m_fdbVelocity);
    Q_EMIT axisRefPositionChanged_SIG(m_index, m_refPosition);
    Q_EMIT axisRefVelocityChanged_SIG(m_index, m_refVelocity);
    Q_EMIT axisHomingDirectionChanged_SIG(m_index, m_homingDirection);
    Q_EMIT axisHomingSpeedChanged_SIG(m_index, m_homingSpeed);
    Q_EMIT axisPosLimitPlusChanged_SIG(m_index, m_posLimitPlus);
    Q_EMIT axisPosLimitMinusChanged_SIG(m_index, m_posLimitMinus);
    Q_EMIT axisEnableChanged_SIG(m_index, m_enable);
    Q_EMIT axisHomeOffsetChanged_SIG(m_index, m_homeOffset);
    Q_EMIT axisPosLimitEnableChanged_SIG(m_index, m_posLimitEnable);
    Q_EMIT axisSmartLimitEnableChanged_SIG(m_index, m_smartLimitEnable);
    Q_EMIT axisHomeToIndexChanged_SIG(m_index, m_homeToIndex);
    Q_EMIT axisAfterHomingPositionChanged_SIG(m_index, m_afterHomingPosition);
    Q_EMIT axisUseExtPointsChanged_SIG(m_index, m_useExtPoints);
    Q_EMIT axisDisableLimitsWhileHomingChanged_SIG(m_index, m_disableLimitsWhileHoming);
    Q_EMIT axisTypeChanged_SIG(m_index, m_type);
    Q_EMIT axisHomeOrderChanged_SIG(m_index, m_homeOrder);
    Q_EMIT axisHomeReqChanged_SIG(m_index, m_homeReq);
    Q_EMIT axisHomeWithAllChanged_SIG(m_index, m_homeWithAll);
    Q_EMIT axisShortestWayChanged_SIG(m_index, m_shortestWay);
    Q_EMIT axisDispRotAxisChanged_SIG(m_index, m_dispRotAxis);
    // The first kit is announced as the master, the others as slaves.
    for (int i = 0; i < m_motionKits.size(); ++i)
        Q_EMIT axisMotionKitChanged_SIG(m_index, m_motionKits.at(i), i == 0);
    m_mpg->emitAllValues();
}

// Writes settings and kits only; positions, velocities and states are live values and are not
// saved.
ConfigList *Axis::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(leaf("type", typeText(m_type)));
    node->addChild(leaf("enable", configBoolText(m_enable)));
    node->addChild(leaf("homeWithAll", configBoolText(m_homeWithAll)));
    node->addChild(leaf("homeOrder", QString::number(m_homeOrder)));
    node->addChild(leaf("useExtPoints", configBoolText(m_useExtPoints)));
    node->addChild(leaf("posLimitEnable", configBoolText(m_posLimitEnable)));
    node->addChild(leaf("smartLimitEnable", configBoolText(m_smartLimitEnable)));
    node->addChild(leaf("posLimitPlus", configNumberText(m_posLimitPlus)));
    node->addChild(leaf("posLimitMinus", configNumberText(m_posLimitMinus)));
    node->addChild(leaf("homeOffset", configNumberText(m_homeOffset)));
    node->addChild(leaf("homingSpeed", configNumberText(m_homingSpeed)));
    node->addChild(leaf("afterHomingPosition", configNumberText(m_afterHomingPosition)));
    node->addChild(leaf("homeToIndex", configBoolText(m_homeToIndex)));
    const QString dir = homingDirectionText(m_homingDirection);
    // Left out when the value has no text, so that loading keeps the setting the axis has.
    if (!dir.isEmpty())
        node->addChild(leaf("homingDirection", dir));
    node->addChild(leaf("shortestWay", configBoolText(m_shortestWay)));
    const QString disp = dispRotText(m_dispRotAxis);
    if (!disp.isEmpty())
        node->addChild(leaf("dispRotAxis", disp));
    node->addChild(leaf("disableLimitsWhileHoming", configBoolText(m_disableLimitsWhileHoming)));
    node->addChild(m_mpg->getConfig());
    auto *kits = new ConfigList(QStringLiteral("motionKits"), QString());
    for (int i = 0; i < m_motionKits.size(); ++i) {
        // The number is the kit's place in the list, so mk_0 is the master, and setConfig relies
        // on that.
        auto *mk = new ConfigList(QStringLiteral("mk_") + QString::number(i), QString());
        mk->addChild(m_motionKits.at(i).getConfig());
        kits->addChild(mk);
    }
    node->addChild(kits);
    return node;
}

// A key that is missing leaves its setting unchanged, but the kits are always replaced: a node
// without "motionKits" leaves the axis with none. Without a node for this axis nothing is touched.
void Axis::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;

    // Only the exact text "true" switches a setting on; any other text switches it off.
    auto boolOf = [&](const char *key, void (Axis::*setter)(bool)) {
        if (const ConfigList *c = directChild(node, key))
            (this->*setter)(c->getValue() == QLatin1String("true"));
    };
    auto doubleOf = [&](const char *key, void (Axis::*setter)(double)) {
        double d = 0.0;
        if (const ConfigList *c = directChild(node, key)) {
            // "nan" or "inf" would disable the limit and homing checks: taken as unreadable.
            if (parseConfigDouble(c->getValue(), &d) && std::isfinite(d))
                (this->*setter)(d);
        }
    };

    if (const ConfigList *c = directChild(node, "type")) {
        // Compared in lower case. An unknown text is logged, and the axis becomes linear rather
        // than keeping its former type.
        const QString t = c->getValue().toLower();
        AxisType type = axLinear;
        if (t == QLatin1String("angular")) {
            type = axAngular;
        } else if (t != QLatin1String("linear")) {
            qCWarning(lcMachine) << Q_FUNC_INFO << "Unknown axis type:" << c->getValue();
        }
        setType(type);
    }
    boolOf("enable", &Axis::setEnable);
    if (const ConfigList *c = directChild(node, "dispRotAxis")) {
        const QString t = c->getValue().toLower();
        DispRotAxisType disp = dispRotNormal;
        if (t == QLatin1String("zero_2pi")) {
            disp = dispRotZero2Pi;
        } else if (t == QLatin1String("minus2pi_2pi")) {
            disp = dispRotMinus2Pi2Pi;
        } else if (t != QLatin1String("normal")) {
            qCWarning(lcMachine) << Q_FUNC_INFO << "Unknown disp rot axis type:" << c->getValue();
        }
        setDispRotAxis(disp);
    }
    boolOf("shortestWay", &Axis::setShortestWay);
    boolOf("useExtPoints", &Axis::setUseExtPoints);
    boolOf("posLimitEnable", &Axis::setPosLimitEnable);
    boolOf("smartLimitEnable", &Axis::setSmartLimitEnable);
    boolOf("homeToIndex", &Axis::setHomeToIndex);
    boolOf("homeWithAll", &Axis::setHomeWithAll);
    if (const ConfigList *c = directChild(node, "homeOrder")) {
        int order = 0;
        // A text that is no integer leaves the home order as it is.
        if (parseConfigInt(c->getValue(), &order))
            setHomeOrder(order);
    }
    doubleOf("posLimitPlus", &Axis::setPosLimitPlus);
    doubleOf("posLimitMinus", &Axis::setPosLimitMinus);
    doubleOf("homeOffset", &Axis::setHomeOffset);
    // The setter refuses a negative speed from the configuration as it does any other, so the
    // speed in force stays.
    doubleOf("homingSpeed", &Axis::setHomingSpeed);
    doubleOf("afterHomingPosition", &Axis::setAfterHomingPosition);
    // Only the exact text "NEGATIVE" gives 0; everything else is read as positive.
    if (const ConfigList *c = directChild(node, "homingDirection"))
        setHomingDirection(c->getValue() == QLatin1String("NEGATIVE") ? 0 : 1);
    boolOf("disableLimitsWhileHoming", &Axis::setDisableLimitsWhileHoming);

    m_mpg->setConfig(node);

    // Loading always starts from an axis without kits.
    removeAllMotionKits();
    if (const ConfigList *kits = directChild(node, "motionKits")) {
        const QString prefix = QStringLiteral("mk_");
        for (int i = 0; i < kits->childCount(); ++i) {
            ConfigList *child = kits->getChild(i);
            if (!child->getName().startsWith(prefix))
                continue;
            bool ok = false;
            // A name such as "mk_x" has no number after the prefix, so toInt fails and the entry
            // is skipped.
            const int position = child->getName().mid(prefix.size()).toInt(&ok, 10);
            if (!ok)
                continue;
            MotionKitDescriptor kit;
            // Of the position only 0 matters, as it makes the kit master; the others are added in
            // the order of the children. If mk_1, mk_0 and mk_2 hold the kits 4, 3 and 5, the list
            // grows from 4 to 3, 4 and then to 3, 4, 5. Valid kit numbers run from 0 to
            // m_kitNumberLimit minus 1.
            kit.setConfig(child);
            // A child without a readable descriptor would attach the unassigned kit (-1).
            if (kit.mkNr >= 0 && kit.mkNr < m_kitNumberLimit)
                setMotionKit(kit, position == 0);
        }
    }
}
