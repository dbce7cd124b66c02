/*
 * Keeps the settings, IO signals and motion values of one drive channel and simulates its moves.
 * Setters for real-number values refuse non-finite input, limit the value where the setting has a
 * range, and store it; apart from setAutotunedPid they then announce it with the kit's descriptor.
 * setConfig feeds a saved node through these same setters, so values from a file meet the same
 * limits, and getConfig builds that node. In simulation, jog, moveTo and setState plan in the
 * generator, refillSampleRing queues its samples, and the timer slot update_SLOT turns them into
 * reference values.
 */
#include "machine/motionkit.h"
#include "machine/machinelog.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "diagnostics/diagregistry.h"
#include "machine/machinelimits.h"
#include "machine/simplemotiongenerator.h"

#include <QDebug>
#include <QMutexLocker>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// NaN on either side counts as a change.
bool differs(double a, double b)
{
    // Written as a negated equality because every comparison with NaN is false: !(NaN == 1.0)
    // gives true, so a NaN already held can still be replaced.
    return !(a == b);
}

// Builds one key/value entry without children. The node is allocated here and handed to the
// caller, who puts it into a tree with addChild.
ConfigList *leaf(const char *name, const QString &value)
{
    return new ConfigList(QString::fromLatin1(name), value);
}

// The text getConfig stores for a direction. A value other than 0 or 1 gives an empty string, and
// getConfig then leaves the entry out, so a later load does not touch the direction.
QString directionText(int d)
{
    if (d == 0)
        return QStringLiteral("NORMAL");
    if (d == 1)
        return QStringLiteral("REVERSE");
    return QString();
}

// Looks one level down and returns the first match, or nullptr. The nodes of the IO signals sit
// under the same kit node, so a deeper search could pick up an entry of theirs that has the same
// name. The node itself must not be null.
ConfigList *directChild(const ConfigList *node, const char *name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == QLatin1String(name))
            return node->getChild(i);
    }
    return nullptr;
}

// "nan" and "inf" are not settings: a limit of NaN would pass every clamp and reach the
// controller, so such a text counts as unreadable and leaves the setting as it is.
bool readDouble(const ConfigList *node, const char *name, double *v)
{
    const ConfigList *c = directChild(node, name);
    // Parsed into a local first, so *v is written only when the text is both readable and finite.
    double d = 0.0;
    if (!c || !parseConfigDouble(c->getValue(), &d) || !std::isfinite(d))
        return false;
    *v = d;
    return true;
}

// Returns false for a missing entry or unreadable text. The range is not checked here; that is
// left to the setter which receives the number.
bool readInt(const ConfigList *node, const char *name, int *v)
{
    const ConfigList *c = directChild(node, name);
    return c && parseConfigInt(c->getValue(), v);
}

} // namespace

// The descriptor is copied once into a shared constant object, which must exist before the
// makeSignal calls below because each signal's descriptor refers to it. The generator gets a step
// of 0.0005, which fits the timer: 5 ms per tick divided by SimSamplesPerTick (10) is 0.5 ms per
// sample.
MotionKit::MotionKit(const MotionKitDescriptor &descriptor, QObject *parent)
    : QObjectConf(parent), m_descriptor(std::make_shared<const MotionKitDescriptor>(descriptor)),
      m_generator(std::make_unique<SimpleMotionGenerator>(0.0005f))
{
    // This name is also the key of the kit's node in the configuration: getConfig writes it and
    // setConfig searches for it, so kit number 3 is stored as motionKit_3. Changing the pattern
    // would make saved settings unfindable.
    m_configName = QStringLiteral("motionKit_") + QString::number(descriptor.mkNr);
    setObjectName(m_configName);

    // Assigned directly, so nothing is announced during construction. The other fields keep the
    // values PIDRegSettings gives them.
    m_pid.Kp = 1e-5f;
    m_pid.alarmTh = 10000;

    m_limitPlus = makeSignal("limitPlusIOSignal", iofnLimitP, InputPort, 0);
    m_limitMinus = makeSignal("limitMinusIOSignal", iofnLimitN, InputPort, 0);
    m_home = makeSignal("homeIOSignal", iofnHome, InputPort, 1);
    m_index = makeSignal("indexIOSignal", iofnIndex, InputPort, 1);
    m_error = makeSignal("errorIOSignal", iofnDriveFault, InputPort, 0);
    m_enable = makeSignal("enableIOSignal", iofnDriveEnable, OutputPort, 0);
    m_reset = makeSignal("resetIOSignal", iofnDriveReset, OutputPort, 0);

    // The timer is prepared but not started; without startUpdateTimer the kit does no simulation
    // work.
    m_timer = new QTimer(this);
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &MotionKit::update_SLOT);
}

// Must be defined here, where SimpleMotionGenerator is a complete type, because the unique_ptr
// member needs that to delete it. Deleting a QObject child by hand is allowed: it takes itself off
// its parent's list, so it is not deleted a second time.
MotionKit::~MotionKit()
{
    // The IO signals go first, then the simulation members.
    for (IOSignal *s : getIOSignals())
        delete s;
    delete m_timer;
}

// Creates one digital signal tied to this kit's descriptor and connects its change signals to the
// kit's own, so listeners need to connect to the kit alone. The caller stores the pointer; the
// destructor deletes it.
IOSignal *MotionKit::makeSignal(const char *name, IOFunctionId function, IOPortDir direction, int ownModuleOnly)
{
    auto *s = new IOSignal(QString::fromLatin1(name), IOSignalDescriptor(function, 0, m_descriptor), DigitalPort,
                           direction, ownModuleOnly, this);
    relayIOSignalChanges(s, this);
    return s;
}

// The one list that the destructor, the pin functions, emitAllValues and both configuration
// functions walk. A new signal has to be added here, or it would be neither saved, re-announced
// nor deleted by hand.
QList<IOSignal *> MotionKit::getIOSignals() const
{
    return {m_limitPlus, m_limitMinus, m_home, m_index, m_error, m_enable, m_reset};
}

bool MotionKit::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

// Offers the request to the whole list together with the wanted signal descriptor; the shared
// helper works out which entry it concerns. The change comes back out through the relay set up in
// makeSignal.
void MotionKit::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void MotionKit::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}

// ---------------------------------------------------------------- simulation

void MotionKit::jog(float velocity)
{
    // The limits go in before planning, since the plan is made from them. The ring is not cleared,
    // so samples still queued from an earlier move are played before those of the new plan. While
    // m_extRefMode is not 0 no samples are queued, so setState(0) has to come first for the kit to
    // move.
    m_generator->setAccLimit(float(m_accelLimit));
    m_generator->setJerkLimit(float(m_jerkLimit));
    m_generator->planVelocityMove(velocity);
    m_simState = SimVelocityMove;
}

void MotionKit::moveTo(float position, float velocity)
{
    // Target, velocity and limits must all be set before planPositionMove. The given velocity is
    // passed on as it is, without being compared with m_velocityLimit.
    m_generator->setTargetVelocity(velocity);
    m_generator->setAccLimit(float(m_accelLimit));
    m_generator->setJerkLimit(float(m_jerkLimit));
    m_generator->setTargetPosition(position);
    m_generator->planPositionMove();
    m_simState = SimPositionMove;
}

// Switches between following an external reference and the kit's own generator. Asking for the
// mode already in force does nothing, so a repeated call cannot disturb a running move.
void MotionKit::setState(int mode)
{
    if (mode == m_extRefMode)
        return;
    // Seeds the generator with the present reference position, velocity and acceleration, so that
    // a braking move planned below starts from the actual motion and not from rest.
    m_generator->setState(float(m_refPosition), float(m_refVelocity), float(m_refAccel));
    if (mode != 0) {
        // The external reference starts at the place where the kit stands, so taking over causes
        // no jump. Samples still queued from the kit's own move are dropped, since they would
        // otherwise be played on top.
        m_extRefPosition = m_refPosition.load();
        m_extRefMode = mode;
        m_generator->reset();
        clearSampleRing();
        return;
    }
    // Has to be cleared before refillSampleRing below, which returns at once while an external
    // reference is selected.
    m_extRefMode = 0;
    // At or below 0.001 the kit counts as standing: no braking move is planned and m_simState
    // stays as it was.
    if (std::fabs(m_extRefVelocity) > 0.001) {
        // Taken off the external reference while moving: the kit's own generator brakes it.
        m_generator->setAccLimit(float(m_accelLimit));
        m_generator->setJerkLimit(float(m_jerkLimit));
        m_generator->planVelocityMove(0.0f);
        m_simState = SimVelocityMove;
        refillSampleRing();
    }
}

// Sets the position without a move. Old plan and queued samples are discarded first, because the
// next tick would otherwise overwrite the new reference with a leftover sample. The members are
// written directly, so no change signals go out.
void MotionKit::setMotionPosition(float position)
{
    m_generator->reset();
    clearSampleRing();
    m_generator->setState(position, 0.0f, 0.0f);
    m_extRefVelocity = 0.0;
    m_extRefAccel = 0.0;
    m_refVelocity = 0.0;
    m_refAccel = 0.0;
    m_extRefPosition = double(position);
    m_refPosition = double(position);
    m_fdbPosition = double(position);
}

bool MotionKit::isMoveFinished() const
{
    // The generator runs ahead of the references by up to a full ring. When it has finished, 30
    // samples may still wait, which take three ticks of ten, so the ring must be empty as well.
    return m_generator->isFinished() && m_ringCount == 0;
}

bool MotionKit::isGeneratorFinished() const
{
    return m_generator->isFinished();
}

void MotionKit::startUpdateTimer()
{
    m_timer->start();
}

void MotionKit::stopUpdateTimer()
{
    m_timer->stop();
}

void MotionKit::clearSampleRing()
{
    // Resetting the indexes and the count is enough; old samples stay in the array but are not
    // read before being overwritten.
    m_ringRead = 0;
    m_ringWrite = 0;
    m_ringCount = 0;
}

// Tops the ring up from the generator until it holds SimRingSize samples or the generator has no
// more. With an external reference selected it adds nothing.
void MotionKit::refillSampleRing()
{
    if (m_extRefMode != 0)
        return;
    while (m_ringCount < SimRingSize) {
        if (!m_generator->nextSample())
            break;
        m_sampleRing[m_ringWrite]
                = {m_generator->getPosition(), m_generator->getVelocity(), m_generator->getAcceleration()};
        // Wraps from 29 back to 0. Read and write index are equal both for an empty and for a full
        // ring, so m_ringCount is what tells the two apart.
        m_ringWrite = (m_ringWrite + 1) % SimRingSize;
        ++m_ringCount;
    }
}

// Plays up to ten samples per tick. For a move of 12 samples the first tick queues all 12 and
// plays 10; the second plays the last 2, finds generator and ring exhausted on its third pass and
// goes idle. Each sample overwrites the one before, so a reader between ticks sees the last of the
// batch.
void MotionKit::update_SLOT()
{
    if (m_simState != SimVelocityMove && m_simState != SimPositionMove)
        return;
    for (int i = 0; i < SimSamplesPerTick; ++i) {
        // Refilled before the finished test, so samples the generator still has are counted before
        // the move is declared over.
        refillSampleRing();
        if (m_generator->isFinished() && m_ringCount == 0) {
            m_simState = SimIdle;
            return;
        }
        if (m_ringCount > 0) {
            const SimSample &s = m_sampleRing[m_ringRead];
            m_ringRead = (m_ringRead + 1) % SimRingSize;
            --m_ringCount;
            // The references move without announcements: the simulator reports them itself.
            m_refPosition = double(s.position);
            m_refVelocity = double(s.velocity);
            m_refAccel = double(s.acceleration);
        }
    }
}

// ---------------------------------------------------------------- settings

void MotionKit::setVelocityLimit(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // Marks the limit as really given; until then the cap ignores the built-in default.
    m_velocityLimitSet = true;
    m_velocityLimit = std::max(v, 0.02);
    Q_EMIT motionKitVelocityLimitChanged_SIG(*m_descriptor, m_velocityLimit);
    applyOutFreqCap();
}

void MotionKit::setAccelLimit(double v)
{
    // Keeps the limit at 0.51 or above, so the generator is not handed a zero or negative
    // acceleration by jog or moveTo.
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_accelLimit = std::max(v, 0.51);
    Q_EMIT motionKitAccelLimitChanged_SIG(*m_descriptor, m_accelLimit);
}

void MotionKit::setJerkLimit(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_jerkLimit = std::max(v, 2.0);
    Q_EMIT motionKitJerkLimitChanged_SIG(*m_descriptor, m_jerkLimit);
}

// The scale is kept at 0.001 or above, which also keeps the division in applyOutFreqCap away from
// zero. The value is announced each time, but the reset request follows only on a real change.
void MotionKit::setStepsPerUnit(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_stepsPerUnitSet = true;
    const double nv = std::max(v, 0.001);
    const bool changed = differs(nv, m_stepsPerUnit);
    m_stepsPerUnit = nv;
    Q_EMIT motionKitStepsPerUnitChanged_SIG(*m_descriptor, m_stepsPerUnit);
    if (changed)
        Q_EMIT motionKitsHadToBeReset_SIG();
    // Comes last because a larger scale raises the step rate: the velocity limit may now have to
    // come down.
    applyOutFreqCap();
}

void MotionKit::applyOutFreqCap()
{
    // Keeps the step rate at the velocity limit within 98.9 % of the channel's output frequency.
    if (!m_velocityLimitSet || !m_stepsPerUnitSet || !m_maxOutFreqKnown)
        return;
    // With 100000 as the output frequency, maxRate is 98900. At 1000 steps per unit and a limit of
    // 100 the rate would be 100000, so the limit becomes 98.9. The cap only lowers: the requested
    // limit is not remembered, and a smaller scale later does not bring it back.
    const double maxRate = 0.989 * double(m_maxOutFreq);
    if (m_stepsPerUnit * m_velocityLimit > maxRate) {
        m_velocityLimit = maxRate / m_stepsPerUnit;
        Q_EMIT motionKitVelocityLimitChanged_SIG(*m_descriptor, m_velocityLimit);
    }
}

void MotionKit::setSlaveCorrection(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // Limited to -100..100; the limited value is stored and announced.
    m_slaveCorrection = std::min(std::max(v, -100.0), 100.0);
    Q_EMIT motionKitSlaveCorrectionChanged_SIG(*m_descriptor, m_slaveCorrection);
}

namespace {

// The enable delay and the reset duration travel as 16-bit fields of the kit's record: a value
// outside them would reach the controller wrapped, as another time.
bool acceptRecordMs(int v, const char *setter)
{
    // As an example of the wrapping, 70000 would arrive as 70000 - 65536 = 4464 ms.
    if (v >= 0 && v <= 65535)
        return true;
    qCWarning(lcMachine) << setter << "refused" << v << "ms (0..65535) and kept the old value";
    return false;
}

} // namespace

void MotionKit::setEnableDelay(int v)
{
    if (!acceptRecordMs(v, Q_FUNC_INFO))
        return;
    m_enableDelay = v;
    Q_EMIT motionKitEnableDelayChanged_SIG(*m_descriptor, m_enableDelay);
}

void MotionKit::setResetDuration(int v)
{
    if (!acceptRecordMs(v, Q_FUNC_INFO))
        return;
    m_resetDuration = v;
    Q_EMIT motionKitResetDurationChanged_SIG(*m_descriptor, m_resetDuration);
}

void MotionKit::setDirection(int v)
{
    // The early return matters because a change also asks for a reset of the kits; repeating the
    // present direction must not trigger one.
    if (v == m_direction)
        return;
    m_direction = v;
    Q_EMIT motionKitDirectionChanged_SIG(*m_descriptor, m_direction);
    Q_EMIT motionKitsHadToBeReset_SIG();
}

void MotionKit::setEncoderDirection(int v)
{
    if (v == m_encoderDirection)
        return;
    m_encoderDirection = v;
    Q_EMIT motionKitEncoderDirectionChanged_SIG(*m_descriptor, m_encoderDirection);
    Q_EMIT motionKitsHadToBeReset_SIG();
}

void MotionKit::setStepsBetweenIndexes(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    const double nv = std::max(v, 1.0);
    // Compared after limiting: with 1.0 held, a request for 0.5 becomes 1.0 and passes silently.
    if (!differs(nv, m_stepsBetweenIndexes))
        return;
    m_stepsBetweenIndexes = nv;
    Q_EMIT motionKitStepsBetweenIndexesChanged_SIG(*m_descriptor, m_stepsBetweenIndexes);
}

void MotionKit::setHomeSurroundIndexForbiden(double f)
{
    if (!acceptFiniteSetting(f, Q_FUNC_INFO))
        return;
    // The forbidden window is held within 0.02..0.1. If it grows past the warning window, that one
    // is widened first. From the defaults 0.05 and 0.07, a request for 0.08 sets and announces the
    // warning window as 0.08, then the forbidden one as 0.08, so listeners never see the forbidden
    // window as the larger.
    const double h = std::min(std::max(f, 0.02), 0.1);
    if (h > m_homeSurroundIndexWarning) {
        // The warning window never lies inside the forbidden one.
        const double w = std::min(std::max(h, m_homeSurroundIndexForbiden.load()), 0.15);
        if (differs(w, m_homeSurroundIndexWarning)) {
            m_homeSurroundIndexWarning = w;
            Q_EMIT motionKitHomeSurroundIndexWarningChanged_SIG(*m_descriptor, w);
        } else if (differs(w, h)) {
            Q_EMIT motionKitHomeSurroundIndexWarningChanged_SIG(*m_descriptor, w);
        }
    }
    if (differs(h, m_homeSurroundIndexForbiden)) {
        m_homeSurroundIndexForbiden = h;
        Q_EMIT motionKitHomeSurroundIndexForbidenChanged_SIG(*m_descriptor, h);
    } else if (differs(h, f)) {
        // A limited request is answered with the value actually held.
        Q_EMIT motionKitHomeSurroundIndexForbidenChanged_SIG(*m_descriptor, h);
    }
}

void MotionKit::setHomeSurroundIndexWarning(double w)
{
    if (!acceptFiniteSetting(w, Q_FUNC_INFO))
        return;
    // The lower bound is the forbidden window, the upper one 0.15. With 0.05 forbidden, a request
    // for 0.01 stores 0.05. The same request again changes nothing, yet the second branch
    // announces 0.05, so the requester learns that 0.01 was not taken.
    const double nw = std::min(std::max(w, m_homeSurroundIndexForbiden.load()), 0.15);
    if (differs(nw, m_homeSurroundIndexWarning)) {
        m_homeSurroundIndexWarning = nw;
        Q_EMIT motionKitHomeSurroundIndexWarningChanged_SIG(*m_descriptor, nw);
    } else if (differs(nw, w)) {
        Q_EMIT motionKitHomeSurroundIndexWarningChanged_SIG(*m_descriptor, nw);
    }
}

void MotionKit::setBacklashAmount(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // Differences of 1e-5 or less are treated as no change and are not announced.
    if (!(std::fabs(v - m_backlash) > 1e-5))
        return;
    m_backlash = v < 0.0 ? 0.0 : v;
    Q_EMIT motionKitBacklashAmountChanged_SIG(*m_descriptor, m_backlash);
}

void MotionKit::setStepPolarNeg(bool v)
{
    m_stepPolarNeg = v;
    Q_EMIT motionKitStepPolarNegChanged_SIG(*m_descriptor, m_stepPolarNeg);
}

void MotionKit::setVirtHomeSwPos(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_virtHomeSwPos = v;
    Q_EMIT motionKitVirtHomeSwPosChanged_SIG(*m_descriptor, v);
}

void MotionKit::setVirtLimitPlusSwPos(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_virtLimitPlusSwPos = v;
    Q_EMIT motionKitVirtLimitPlusSwPosChanged_SIG(*m_descriptor, v);
}

void MotionKit::setVirtLimitMinusSwPos(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_virtLimitMinusSwPos = v;
    Q_EMIT motionKitVirtLimitMinusSwPosChanged_SIG(*m_descriptor, v);
}

PIDRegSettings MotionKit::getPidSettings() const
{
    // Returns a copy taken under the lock, so the caller gets gains that belong together even
    // while another thread writes.
    QMutexLocker lock(&m_pidMutex);
    return m_pid;
}

void MotionKit::setPidSettings(const PIDRegSettings &pid)
{
    // The tolerance is small against the default Kp of 1e-5, so a change of one percent in that
    // gain (1e-7) still counts.
    auto near = [](float a, float b) {
        return std::fabs(double(a) - double(b)) <= 1e-8;
    };
    // All six gains are checked before anything is stored: one bad value refuses the whole record.
    for (float f : {pid.Kp, pid.Ki, pid.Kd, pid.Kff0, pid.Kff1, pid.outLimit}) {
        if (!acceptFiniteSetting(f, Q_FUNC_INFO))
            return;
    }
    {
        // The lock spans comparison and assignment, and its block ends before the signal. A QMutex
        // is not recursive by default, so a directly connected receiver calling getPidSettings
        // would otherwise block for good.
        QMutexLocker lock(&m_pidMutex);
        if (near(pid.Kp, m_pid.Kp) && near(pid.Ki, m_pid.Ki) && near(pid.Kd, m_pid.Kd) && near(pid.Kff0, m_pid.Kff0)
            && near(pid.Kff1, m_pid.Kff1) && near(pid.outLimit, m_pid.outLimit) && pid.alarmTh == m_pid.alarmTh)
            return;
        m_pid = pid;
    }
    // Announced outside the lock: a receiver may read the settings back at once.
    Q_EMIT motionKitPidSettingsChanged_SIG(*m_descriptor, pid);
}

void MotionKit::setOutZeroOffset(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (!differs(v, m_outZeroOffset))
        return;
    m_outZeroOffset = v;
    Q_EMIT motionKitOutZeroOffsetChanged_SIG(*m_descriptor, v);
    qCDebug(lcMachine) << Q_FUNC_INFO << "zero offset set to value:" << v;
}

void MotionKit::setAutotunedPid(double kp, double ki, double kff0, double kff1, int32_t alarmTh)
{
    // Narrowed to float below: a gain beyond the float range would become an infinity too.
    for (double g : {kp, ki, kff0, kff1}) {
        if (!acceptFiniteSetting(g, Q_FUNC_INFO) || !acceptFiniteSetting(float(g), Q_FUNC_INFO))
            return;
    }
    // One lock for all five assignments keeps readers from seeing a half-written set. Kd and
    // outLimit are not part of the tuning result and keep their values.
    QMutexLocker lock(&m_pidMutex);
    m_pid.Kp = float(kp);
    m_pid.Ki = float(ki);
    m_pid.Kff0 = float(kff0);
    m_pid.Kff1 = float(kff1);
    m_pid.alarmTh = alarmTh;
}

// ---------------------------------------------------------------- motion values

#define KESTRIN_KIT_MOTION_SETTER(Name, member) \
    void MotionKit::set##Name(double v) \
    { \
        if (!acceptFiniteSetting(v, Q_FUNC_INFO) || !differs(v, member)) \
            return; \
        member = v; \
        Q_EMIT motionKit##Name##Changed_SIG(*m_descriptor, v); \
    }

// Each line defines one public setter, such as setExtRefPosition. It ignores a non-finite or
// unchanged value, so repeated reports of the same position cause no signal traffic. The name is
// pasted into both setter and signal, so a new line needs a matching signal in the header.
KESTRIN_KIT_MOTION_SETTER(ExtRefPosition, m_extRefPosition)
KESTRIN_KIT_MOTION_SETTER(ExtRefVelocity, m_extRefVelocity)
KESTRIN_KIT_MOTION_SETTER(ExtRefAccel, m_extRefAccel)
KESTRIN_KIT_MOTION_SETTER(RefPosition, m_refPosition)
KESTRIN_KIT_MOTION_SETTER(RefVelocity, m_refVelocity)
KESTRIN_KIT_MOTION_SETTER(RefAccel, m_refAccel)
KESTRIN_KIT_MOTION_SETTER(FdbPosition, m_fdbPosition)
KESTRIN_KIT_MOTION_SETTER(FdbVelocity, m_fdbVelocity)
KESTRIN_KIT_MOTION_SETTER(MaxFollowingError, m_maxFollowingError)

#undef KESTRIN_KIT_MOTION_SETTER

void MotionKit::setFollowingError(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (!differs(v, m_followingError))
        return;
    // The largest following error per kit, in thousandths, is kept as a diagnostic counter.
    const double scaled = std::fabs(v) * 1000.0;
    // Works in steps that cannot overflow: -0.0125 gives 12.5 and counts as 12, while a product
    // that overflows to infinity counts as 0. The bound 9.0e18 lies just under the largest long
    // long, and the next line limits the result to unsigned int.
    const long long candidate = std::isfinite(scaled) ? static_cast<long long>(std::min(scaled, 9.0e18)) : 0;
    const unsigned int counter = candidate > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(candidate);
    diagSetCounterMax(QStringLiteral("MK_") + QString::number(m_descriptor->mkNr) + QStringLiteral(":followError"),
                      counter);
    m_followingError = v;
    Q_EMIT motionKitFollowingErrorChanged_SIG(*m_descriptor, v);
}

void MotionKit::setHomeOffToIndex(uint32_t v)
{
    if (v == m_homeOffToIndex)
        return;
    m_homeOffToIndex = v;
    Q_EMIT motionKitHomeOffToIndexChanged_SIG(*m_descriptor, v);
}

void MotionKit::setMaxOutFreq(uint32_t v)
{
    // Stores the frequency and marks it as known. The cap is not recalculated here; it takes
    // effect at the next setVelocityLimit or setStepsPerUnit.
    m_maxOutFreqKnown = true;
    m_maxOutFreq = v;
}

void MotionKit::setFeedbackType(FeedbackType v)
{
    m_feedbackType = v;
}

void MotionKit::setTestMode(bool v)
{
    m_testMode = v;
    Q_EMIT motionKitTestModeChanged_SIG(*m_descriptor, v);
}

void MotionKit::setTestOutput(float v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    m_testOutput = v;
    Q_EMIT motionKitTestOutputChanged_SIG(*m_descriptor, v);
}

// ---------------------------------------------------------------- re-broadcast and configuration

void MotionKit::emitAllValues()
{
    // Sends the values whether or not they changed, so a listener that connected late can catch
    // up. The IO signals go first and reach listeners through the relay. Test mode, test output
    // and the home-to-index offset are not repeated.
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
    const MotionKitDescriptor &d = *m_descriptor;
    Q_EMIT motionKitExtRefPositionChanged_SIG(d, m_extRefPosition);
    Q_EMIT motionKitExtRefVelocityChanged_SIG(d, m_extRefVelocity);
    Q_EMIT motionKitExtRefAccelChanged_SIG(d, m_extRefAccel);
    Q_EMIT motionKitRefPositionChanged_SIG(d, m_refPosition);
    Q_EMIT motionKitRefVelocityChanged_SIG(d, m_refVelocity);
    Q_EMIT motionKitRefAccelChanged_SIG(d, m_refAccel);
    Q_EMIT motionKitFdbPositionChanged_SIG(d, m_fdbPosition);
    Q_EMIT motionKitFdbVelocityChanged_SIG(d, m_fdbVelocity);
    Q_EMIT motionKitFollowingErrorChanged_SIG(d, m_followingError);
    Q_EMIT motionKitMaxFollowingErrorChanged_SIG(d, m_maxFollowingError);
    Q_EMIT motionKitVelocityLimitChanged_SIG(d, m_velocityLimit);
    Q_EMIT motionKitAccelLimitChanged_SIG(d, m_accelLimit);
    Q_EMIT motionKitJerkLimitChanged_SIG(d, m_jerkLimit);
    Q_EMIT motionKitStepsPerUnitChanged_SIG(d, m_stepsPerUnit);
    Q_EMIT motionKitDirectionChanged_SIG(d, m_direction);
    Q_EMIT motionKitEncoderDirectionChanged_SIG(d, m_encoderDirection);
    Q_EMIT motionKitSlaveCorrectionChanged_SIG(d, m_slaveCorrection);
    Q_EMIT motionKitEnableDelayChanged_SIG(d, m_enableDelay);
    Q_EMIT motionKitResetDurationChanged_SIG(d, m_resetDuration);
    Q_EMIT motionKitStepsBetweenIndexesChanged_SIG(d, m_stepsBetweenIndexes);
    Q_EMIT motionKitHomeSurroundIndexForbidenChanged_SIG(d, m_homeSurroundIndexForbiden);
    Q_EMIT motionKitHomeSurroundIndexWarningChanged_SIG(d, m_homeSurroundIndexWarning);
    Q_EMIT motionKitPidSettingsChanged_SIG(d, getPidSettings());
    Q_EMIT motionKitOutZeroOffsetChanged_SIG(d, m_outZeroOffset);
    Q_EMIT motionKitBacklashAmountChanged_SIG(d, m_backlash);
    Q_EMIT motionKitStepPolarNegChanged_SIG(d, m_stepPolarNeg);
    Q_EMIT motionKitVirtHomeSwPosChanged_SIG(d, m_virtHomeSwPos);
    Q_EMIT motionKitVirtLimitPlusSwPosChanged_SIG(d, m_virtLimitPlusSwPos);
    Q_EMIT motionKitVirtLimitMinusSwPosChanged_SIG(d, m_virtLimitMinusSwPos);
}

// Builds a new tree for the caller. It holds settings only; reported motion values, test values
// and the feedback type are left out. The key texts must match those read in setConfig.
ConfigList *MotionKit::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    for (IOSignal *s : getIOSignals())
        node->addChild(s->getConfig());
    node->addChild(leaf("velocityLimit", configNumberText(m_velocityLimit)));
    node->addChild(leaf("accelLimit", configNumberText(m_accelLimit)));
    node->addChild(leaf("jerkLimit", configNumberText(m_jerkLimit)));
    node->addChild(leaf("stepsPerUnit", configNumberText(m_stepsPerUnit)));
    node->addChild(leaf("slaveCorrection", configNumberText(m_slaveCorrection)));
    node->addChild(leaf("enableDelay", QString::number(m_enableDelay)));
    node->addChild(leaf("resetDuration", QString::number(m_resetDuration)));
    node->addChild(leaf("stepsBetweenIndexes", configNumberText(m_stepsBetweenIndexes)));
    node->addChild(leaf("homeSurroundIndexForbiden", configNumberText(m_homeSurroundIndexForbiden)));
    node->addChild(leaf("homeSurroundIndexWarning", configNumberText(m_homeSurroundIndexWarning)));
    node->addChild(leaf("virtHomeSwPos", configNumberText(m_virtHomeSwPos)));
    node->addChild(leaf("virtLimitPlusSwPos", configNumberText(m_virtLimitPlusSwPos)));
    node->addChild(leaf("virtLimitMinusSwPos", configNumberText(m_virtLimitMinusSwPos)));
    const QString dir = directionText(m_direction);
    if (!dir.isEmpty())
        node->addChild(leaf("direction", dir));
    const QString encDir = directionText(m_encoderDirection);
    if (!encDir.isEmpty())
        node->addChild(leaf("encoderDirection", encDir));
    node->addChild(leaf("stepPolarNeg", configBoolText(m_stepPolarNeg)));
    // One locked copy serves all seven entries, so the saved gains belong to the same record.
    const PIDRegSettings pid = getPidSettings();
    node->addChild(leaf("pidKp", configFloatText(pid.Kp)));
    node->addChild(leaf("pidKi", configFloatText(pid.Ki)));
    node->addChild(leaf("pidKd", configFloatText(pid.Kd)));
    node->addChild(leaf("pidKff0", configFloatText(pid.Kff0)));
    node->addChild(leaf("pidKff1", configFloatText(pid.Kff1)));
    node->addChild(leaf("pidOutLimit", configFloatText(pid.outLimit)));
    node->addChild(leaf("pidAlarmTh", QString::number(pid.alarmTh)));
    node->addChild(leaf("outZeroOffset", configNumberText(m_outZeroOffset)));
    node->addChild(leaf("backlash", configNumberText(m_backlash)));
    return node;
}

// Applies the entries present in the kit's node. A null tree or a missing node changes nothing,
// and a missing or unreadable entry leaves its setting as it is.
void MotionKit::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    for (IOSignal *s : getIOSignals())
        s->setConfig(node);

    // Shared by the reads below. They keep the previous entry's number when a read fails, so they
    // may be used only behind a successful read.
    double d = 0.0;
    int i = 0;
    if (readDouble(node, "velocityLimit", &d))
        setVelocityLimit(d);
    if (readDouble(node, "accelLimit", &d))
        setAccelLimit(d);
    if (readDouble(node, "jerkLimit", &d))
        setJerkLimit(d);
    if (readDouble(node, "stepsPerUnit", &d))
        setStepsPerUnit(d);
    if (readDouble(node, "slaveCorrection", &d))
        setSlaveCorrection(d);
    if (readInt(node, "enableDelay", &i))
        setEnableDelay(i);
    if (readInt(node, "resetDuration", &i))
        setResetDuration(i);
    // Any text other than REVERSE counts as normal, while a missing entry keeps the present
    // direction.
    if (const ConfigList *c = directChild(node, "direction"))
        setDirection(c->getValue() == QLatin1String("REVERSE") ? 1 : 0);
    if (const ConfigList *c = directChild(node, "encoderDirection"))
        setEncoderDirection(c->getValue() == QLatin1String("REVERSE") ? 1 : 0);
    if (readDouble(node, "stepsBetweenIndexes", &d))
        setStepsBetweenIndexes(d);
    // The forbidden window must be loaded before the warning one, which is limited by it. Saved
    // values 0.03 and 0.04 load correctly over the default 0.05; in the other order 0.04 would
    // first be raised to 0.05.
    if (readDouble(node, "homeSurroundIndexForbiden", &d))
        setHomeSurroundIndexForbiden(d);
    if (readDouble(node, "homeSurroundIndexWarning", &d))
        setHomeSurroundIndexWarning(d);
    if (readInt(node, "resetDuration", &i))
        setResetDuration(i);
    if (readDouble(node, "virtHomeSwPos", &d))
        setVirtHomeSwPos(d);
    if (readDouble(node, "virtLimitPlusSwPos", &d))
        setVirtLimitPlusSwPos(d);
    if (readDouble(node, "virtLimitMinusSwPos", &d))
        setVirtLimitMinusSwPos(d);

    // Pairs each key with the field it fills, so one loop serves all six gains.
    const struct
    {
        const char *key;
        float PIDRegSettings::*field;
    } pidFields[] = {
            {"pidKp", &PIDRegSettings::Kp},     {"pidKi", &PIDRegSettings::Ki},
            {"pidKd", &PIDRegSettings::Kd},     {"pidKff0", &PIDRegSettings::Kff0},
            {"pidKff1", &PIDRegSettings::Kff1}, {"pidOutLimit", &PIDRegSettings::outLimit},
    };
    for (const auto &f : pidFields) {
        if (readDouble(node, f.key, &d)) {
            // Read, change one field, write back: the rest of the record stays intact. Each
            // changed gain is announced separately. A number too large for float becomes infinite,
            // and setPidSettings refuses it without affecting the other gains.
            PIDRegSettings pid = getPidSettings();
            pid.*(f.field) = float(d);
            setPidSettings(pid);
        }
    }
    // The range is tested before the cast, because converting a double outside the int32_t range
    // is undefined. A fraction is cut off: 10000.9 loads as 10000.
    if (readDouble(node, "pidAlarmTh", &d) && std::isfinite(d) && d >= double(INT32_MIN) && d <= double(INT32_MAX)) {
        PIDRegSettings pid = getPidSettings();
        pid.alarmTh = static_cast<int32_t>(std::trunc(d));
        setPidSettings(pid);
    }
    if (readDouble(node, "outZeroOffset", &d))
        setOutZeroOffset(d);
    // A negative entry is skipped and the present backlash stays, whereas the setter alone would
    // turn it into 0.
    if (readDouble(node, "backlash", &d) && d >= 0.0)
        setBacklashAmount(d);
    if (const ConfigList *c = directChild(node, "stepPolarNeg"))
        setStepPolarNeg(c->getValue() == QLatin1String("true"));
}
