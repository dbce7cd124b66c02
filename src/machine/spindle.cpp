/*
 * Turns a programmed speed, a direction, an override percentage and a selected gear into two
 * direction outputs and an analog voltage between -10 and 10 V, and checks the speed feedback
 * against two percentage thresholds. A change that bears on the outputs is stored first and then
 * announced by a signal, which the constructor connects to recalcOutputs. That sets a target
 * voltage, and updateOutputs moves the output towards it by the time elapsed, so a ramp advances
 * only while updateOutputs keeps being called. Paired limits restored from the config tree are
 * applied in an order that depends on the values held.
 */
#include "machine/spindle.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "machine/machinelimits.h"
#include "machine/machinelog.h"
#include "machine/valueregulator.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kGearPrefix = QStringLiteral("gear_");

// The value of a direct child read as a number; false when absent or not a number.
bool readNumber(const ConfigList *node, const QString &name, double *value)
{
    const ConfigList *c = node ? node->findChild(name) : nullptr;
    // A result equal to the node itself means that the name matched the parent, not a child, and
    // counts as absent.
    if (!c || c == node)
        return false;
    return parseConfigDouble(c->getValue(), value);
}

bool readInt(const ConfigList *node, const QString &name, int *value)
{
    const ConfigList *c = node ? node->findChild(name) : nullptr;
    if (!c || c == node)
        return false;
    return parseConfigInt(c->getValue(), value);
}

// Looks one level down only and compares names exactly; a null node gives null because the loop
// condition tests it first.
const ConfigList *directChild(const ConfigList *node, const QString &name)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == name)
            return node->getChild(i);
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- Gear

Gear::Gear(int gearNr, QObject *parent) : QObjectConf(parent), m_gearNr(gearNr)
{
    // This name is the key under which getConfig saves the gear and setConfig finds it again;
    // Spindlex::setConfig also reads the gear number back out of it.
    m_configName = kGearPrefix + QString::number(gearNr);
    setObjectName(m_configName);
}

void Gear::setMinRPM(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    // A value outside 0 to the held maximum is dropped, but the signal below still goes out with
    // the value in force, so a sender that displayed its own request is corrected. With a maximum
    // of 3000, a request of 4000 leaves the minimum as it was.
    if (v >= 0.0 && v <= m_maxRPM.load())
        m_minRPM.store(v);
    Q_EMIT gearMinRPMChanged_SIG(m_gearNr, m_minRPM.load());
}

void Gear::setMaxRPM(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (v >= 0.0 && v >= m_minRPM.load())
        m_maxRPM.store(v);
    Q_EMIT gearMaxRPMChanged_SIG(m_gearNr, m_maxRPM.load());
}

// The caller fills *stored with the ratio in force beforehand, since a zero leaves it untouched.
// The result says whether the setter should go on to store and announce, not whether v was taken:
// a refused zero returns true, so the old ratio is announced again. Ratios too close to zero are
// raised to MinRatio in magnitude and keep their sign.
bool Gear::acceptRatio(double v, double *stored, const char *setter) const
{
    if (!acceptFiniteSetting(v, setter))
        return false;
    if (v == 0.0) {
        // A zero ratio would divide the programmed speed by nothing: the old ratio stays.
        qCWarning(lcMachine) << setter << "gear" << m_gearNr << "ratio 0 refused, the ratio stays";
        return true;
    }
    *stored = std::fabs(v) >= MinRatio ? v : (v > 0.0 ? MinRatio : -MinRatio);
    return true;
}

void Gear::setRatio(double v)
{
    double stored = m_ratio.load();
    if (!acceptRatio(v, &stored, Q_FUNC_INFO))
        return;
    m_ratio.store(stored);
    Q_EMIT gearRatioChanged_SIG(m_gearNr, stored);
}

void Gear::setFeedbackRatio(double v)
{
    double stored = m_feedbackRatio.load();
    if (!acceptRatio(v, &stored, Q_FUNC_INFO))
        return;
    m_feedbackRatio.store(stored);
    Q_EMIT gearFeedbackRatioChanged_SIG(m_gearNr, stored);
}

void Gear::setAcc(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (v >= 0.0)
        m_acc.store(v);
    Q_EMIT gearAccChanged_SIG(m_gearNr, m_acc.load());
}

void Gear::setDecel(double v)
{
    if (!acceptFiniteSetting(v, Q_FUNC_INFO))
        return;
    if (v >= 0.0)
        m_decel.store(v);
    Q_EMIT gearDecelChanged_SIG(m_gearNr, m_decel.load());
}

void Gear::emitAllValues()
{
    Q_EMIT gearMinRPMChanged_SIG(m_gearNr, m_minRPM.load());
    Q_EMIT gearMaxRPMChanged_SIG(m_gearNr, m_maxRPM.load());
    Q_EMIT gearRatioChanged_SIG(m_gearNr, m_ratio.load());
    Q_EMIT gearFeedbackRatioChanged_SIG(m_gearNr, m_feedbackRatio.load());
    Q_EMIT gearAccChanged_SIG(m_gearNr, m_acc.load());
    Q_EMIT gearDecelChanged_SIG(m_gearNr, m_decel.load());
}

// Builds a new node with one child per setting. The deceleration is saved under the key "decl",
// and setConfig reads the same spelling, so the two have to change together.
ConfigList *Gear::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    const auto add = [node](const char *name, double v) {
        node->addChild(new ConfigList(QString::fromLatin1(name), configNumberText(v)));
    };
    add("minRPM", m_minRPM.load());
    add("maxRPM", m_maxRPM.load());
    add("ratio", m_ratio.load());
    add("feedbackRatio", m_feedbackRatio.load());
    add("acc", m_acc.load());
    add("decl", m_decel.load());
    return node;
}

void Gear::setConfig(ConfigList *config)
{
    const ConfigList *node = config ? config->findChild(m_configName) : nullptr;
    if (!node)
        return;
    double minRpm = 0.0;
    double maxRpm = 0.0;
    const bool hasMin = readNumber(node, QStringLiteral("minRPM"), &minRpm);
    const bool hasMax = readNumber(node, QStringLiteral("maxRPM"), &maxRpm);
    // A saved range is taken whole: when its minimum lies above the maximum held now, the new
    // maximum goes first, so a range consistent in itself never loses its minimum.
    if (hasMin && hasMax && minRpm > m_maxRPM.load()) {
        setMaxRPM(maxRpm);
        setMinRPM(minRpm);
    } else {
        // Minimum first suits a range that moves down: from 500..1000 to 100..300, the minimum
        // drops to 100 and then 300 is accepted as maximum. The other order would refuse 300, as
        // it lies below the held minimum of 500.
        if (hasMin)
            setMinRPM(minRpm);
        if (hasMax)
            setMaxRPM(maxRpm);
    }
    // Each key is optional; an absent or unreadable one leaves its setting as it is.
    double v = 0.0;
    if (readNumber(node, QStringLiteral("ratio"), &v))
        setRatio(v);
    if (readNumber(node, QStringLiteral("feedbackRatio"), &v))
        setFeedbackRatio(v);
    if (readNumber(node, QStringLiteral("acc"), &v))
        setAcc(v);
    if (readNumber(node, QStringLiteral("decl"), &v))
        setDecel(v);
}

// ---------------------------------------------------------------- Spindlex

Spindlex::Spindlex(QObject *parent)
    : QObjectConf(parent), m_threadingOwner(std::make_shared<const ThreadingManagerDescriptor>()),
      m_trajCtrlOwner(std::make_shared<const ExternalTrajCtrlDescriptor>()),
      m_owner(std::make_shared<const SpindleDescriptor>())
{
    m_configName = QStringLiteral("spindle");
    setObjectName(m_configName);
    m_cw = new IOSignal(QStringLiteral("spindleCwIOSignal"), IOSignalDescriptor(iofnSpindleCw, 0, m_owner), DigitalPort,
                        OutputPort, 0, this);
    m_ccw = new IOSignal(QStringLiteral("spindleCcwIOSignal"), IOSignalDescriptor(iofnSpindleCcw, 0, m_owner),
                         DigitalPort, OutputPort, 0, this);
    m_ao = new IOSignal(QStringLiteral("spindleAOSignal"), IOSignalDescriptor(iofnSpindleAO, 0, m_owner), AnalogPort,
                        OutputPort, 0, this);
    m_speedSignal
            = new IOSignal(QStringLiteral("spindleSpeedSignal"),
                           IOSignalDescriptor(iofnSpindleSpeed, 0, m_threadingOwner), VelocityPort, InputPort, 0, this);
    m_indexTrig = new IOSignal(QStringLiteral("threadingIndexTrigSignal"),
                               IOSignalDescriptor(iofnTrajTrig, 0, m_trajCtrlOwner), DigitalPort, InputPort, 1, this);
    // The default clock counts milliseconds on a timer shared by all spindles. The static flag
    // starts it exactly once, on the first call.
    m_clock = [] {
        static QElapsedTimer timer;
        static const bool started = (timer.start(), true);
        Q_UNUSED(started)
        return timer.elapsed();
    };
    m_sroRegulator = new ValueRegulator(QStringLiteral("sroRegulator"), 200, this);

    for (int n = 0; n < GearsNr; ++n) {
        auto gear = std::make_shared<Gear>(n);
        Gear *g = gear.get();
        m_gears.append(gear);
        connect(g, &Gear::gearMinRPMChanged_SIG, this, &Spindlex::spindleGearMinRPMChanged_SIG);
        connect(g, &Gear::gearMaxRPMChanged_SIG, this, &Spindlex::spindleGearMaxRPMChanged_SIG);
        connect(g, &Gear::gearRatioChanged_SIG, this, &Spindlex::spindleGearRatioChanged_SIG);
        connect(g, &Gear::gearFeedbackRatioChanged_SIG, this, &Spindlex::spindleGearFeedbackRatioChanged_SIG);
        connect(g, &Gear::gearAccChanged_SIG, this, &Spindlex::spindleGearAccChanged_SIG);
        connect(g, &Gear::gearDecelChanged_SIG, this, &Spindlex::spindleGearDecelChanged_SIG);
        // Each gear signal was connected to its forwarding signal above, before this slot, so
        // listeners of the spindle hear of a gear change before the outputs are recomputed.
        const auto recalc = qOverload<int, double>(&Spindlex::paramChanged_SLOT);
        connect(g, &Gear::gearMinRPMChanged_SIG, this, recalc);
        connect(g, &Gear::gearMaxRPMChanged_SIG, this, recalc);
        connect(g, &Gear::gearRatioChanged_SIG, this, recalc);
        connect(g, &Gear::gearFeedbackRatioChanged_SIG, this, recalc);
        connect(g, &Gear::gearAccChanged_SIG, this, recalc);
        connect(g, &Gear::gearDecelChanged_SIG, this, recalc);
    }
    connect(m_sroRegulator, &ValueRegulator::valueChanged_SIG, this, &Spindlex::sroValueChanged_SIG);
    const QList<IOSignal *> signalList = getIOSignals();
    for (IOSignal *s : signalList)
        connect(s, &IOSignal::ioSignalChanged_SIG, this, &Spindlex::ioSignalChanged_SIG);
    for (IOSignal *s : signalList)
        connect(s, &IOSignal::ioSignalReset_SIG, this, &Spindlex::ioSignalReset_SIG);
    for (IOSignal *s : signalList)
        connect(s, &IOSignal::ioSignalReleasedIoPin_SIG, this, &Spindlex::ioSignalReleasedIoPin_SIG);

    // Every change that bears on the outputs recomputes them inside the emission.
    const auto U = Qt::UniqueConnection;
    // Being connected here, these slots run before those of receivers that connect later to the
    // same signal, which then find the target voltage already updated.
    connect(this, &Spindlex::ioSignalChanged_SIG, this,
            qOverload<IOSignalDescriptor, IOPinDescriptor, bool>(&Spindlex::paramChanged_SLOT), U);
    connect(this, &Spindlex::ioSignalReset_SIG, this, qOverload<IOSignalDescriptor>(&Spindlex::paramChanged_SLOT), U);
    connect(this, &Spindlex::spindleSpeedChanged_SIG, this, qOverload<double>(&Spindlex::paramChanged_SLOT), U);
    connect(this, &Spindlex::spindleMaxSpeedChanged_SIG, this, qOverload<double>(&Spindlex::paramChanged_SLOT), U);
    connect(this, &Spindlex::spindleStateChanged_SIG, this, qOverload<int>(&Spindlex::paramChanged_SLOT), U);
    connect(this, &Spindlex::sroValueChanged_SIG, this, qOverload<int>(&Spindlex::paramChanged_SLOT), U);
    connect(this, &Spindlex::spindleActualGearNrChanged_SIG, this, qOverload<int>(&Spindlex::paramChanged_SLOT), U);
}

Spindlex::~Spindlex()
{
    // Deleted here while the spindle's own members still exist. A deleted QObject leaves its
    // parent's child list, so the base destructor does not delete it a second time.
    qDeleteAll(getIOSignals());
    delete m_sroRegulator;
}

void Spindlex::setClock(Clock clock)
{
    if (clock)
        m_clock = std::move(clock);
    // Two clocks need not share an origin, so the old mark is dropped; -1 makes the next
    // updateOutputs count no elapsed time. An empty clock keeps the current one but still drops
    // the mark.
    m_rampMark = -1;
}

Gear *Spindlex::gear(int nr, const char *function) const
{
    if (!validGear(nr)) {
        qCWarning(lcMachine) << function << "gear nr: " << GearsNr;
        return nullptr;
    }
    return m_gears.at(nr).get();
}

// Generates a getter that answers 0.0 for an invalid gear number. Q_FUNC_INFO expands inside the
// generated method, so the warning names the getter that was called.
#define KESTRIN_GEAR_GETTER(Getter, GearGetter) \
    double Spindlex::Getter(int nr) const \
    { \
        const Gear *g = gear(nr, Q_FUNC_INFO); \
        return g ? g->GearGetter() : 0.0; \
    }
KESTRIN_GEAR_GETTER(getGearMinRPM, getMinRPM)
KESTRIN_GEAR_GETTER(getGearMaxRPM, getMaxRPM)
KESTRIN_GEAR_GETTER(getGearRatio, getRatio)
KESTRIN_GEAR_GETTER(getGearFeedbackRatio, getFeedbackRatio)
KESTRIN_GEAR_GETTER(getGearAcc, getAcc)
KESTRIN_GEAR_GETTER(getGearDecel, getDecel)
#undef KESTRIN_GEAR_GETTER

#define KESTRIN_GEAR_SETTER(Slot, GearSetter) \
    void Spindlex::Slot(int nr, double v) \
    { \
        if (Gear *g = gear(nr, Q_FUNC_INFO)) \
            g->GearSetter(v); \
    }
KESTRIN_GEAR_SETTER(setGearMinRPM_SLOT, setMinRPM)
KESTRIN_GEAR_SETTER(setGearMaxRPM_SLOT, setMaxRPM)
KESTRIN_GEAR_SETTER(setGearRatio_SLOT, setRatio)
KESTRIN_GEAR_SETTER(setGearFeedbackRatio_SLOT, setFeedbackRatio)
KESTRIN_GEAR_SETTER(setGearAcc_SLOT, setAcc)
KESTRIN_GEAR_SETTER(setGearDecel_SLOT, setDecel)
#undef KESTRIN_GEAR_SETTER

int Spindlex::getSroValue() const
{
    return m_sroRegulator->getValue();
}

int Spindlex::getSroMax() const
{
    return m_sroRegulator->getMax();
}

// Gives the speed before the gear: programmed speed divided by the ratio, scaled by the override
// and held within the limits, which are divided by the ratio as well. With speed 1000, ratio 2 and
// override 120 the result is 600; a gear maximum of 1000 cuts it to 500. The sign follows the
// ratio.
double Spindlex::getOverrideSpeed() const
{
    const Gear *g = selectedGear();
    const double r = g->getRatio();
    if (r == 0.0)
        return 0.0;
    // The regulator's latest request, not the value it last published.
    double d = m_speed.load() / r * m_sroRegulator->getValue() / 100.0;
    const double minRpm = g->getMinRPM();
    const double maxRpm = g->getMaxRPM();
    const double maxSpeed = m_maxSpeed.load();
    // The maximum is applied after the minimum and the spindle's maximum speed last, so the upper
    // limits win. Gear limits of 0 count as not set, whereas the spindle's maximum always applies.
    if (d > 1e-7) {
        if (minRpm > 1e-7)
            d = std::max(d, minRpm / r);
        if (maxRpm > 1e-7)
            d = std::min(d, maxRpm / r);
        return std::min(d, maxSpeed / r);
    }
    // With a negative ratio the comparisons swap, because a larger magnitude is now the smaller
    // number: speed 1000, ratio -2 and a minimum of 1200 RPM give min(-500, -600) = -600.
    if (d < -1e-7) {
        if (minRpm > 1e-7)
            d = std::min(d, minRpm / r);
        if (maxRpm > 1e-7)
            d = std::max(d, maxRpm / r);
        return std::max(d, maxSpeed / r);
    }
    // A speed of zero stays zero and is not lifted to the gear's minimum.
    return 0.0;
}

bool Spindlex::isStopped() const
{
    // State 0 alone is not enough: after a ramped off the output can still be above zero while the
    // ramp runs.
    return !m_rampActive.load() && std::fabs(m_analogOutput.load()) < 1e-7 && m_state.load() == 0;
}

bool Spindlex::isIOPinUsed(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

void Spindlex::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void Spindlex::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}

void Spindlex::paramChanged_SLOT(IOSignalDescriptor, IOPinDescriptor, bool)
{
    recalcOutputs();
}

void Spindlex::paramChanged_SLOT(IOSignalDescriptor)
{
    recalcOutputs();
}

void Spindlex::paramChanged_SLOT(double)
{
    recalcOutputs();
}

void Spindlex::paramChanged_SLOT(int)
{
    recalcOutputs();
}

void Spindlex::paramChanged_SLOT(int, double)
{
    recalcOutputs();
}

// Marks the present as the start of the ramp, so time spent before it does not count as ramp time.
// The updateOutputs call that follows directly publishes the directions and usually takes no step
// yet.
void Spindlex::startRamp()
{
    m_rampActive.store(true);
    m_rampMark = m_clock();
}

void Spindlex::setAnalogTarget(double v)
{
    m_analogTarget = v;
    // An output already at the target ends any running ramp and still reports it as achieved, so
    // the signal can come without a ramp having run.
    if (std::fabs(v - m_analogOutput.load()) < 1e-7) {
        m_rampActive.store(false);
        Q_EMIT spindleAOAchieved_SIG();
    } else {
        startRamp();
    }
    updateOutputs();
}

void Spindlex::recalcOutputs()
{
    const int state = m_state.load();
    if (state != 0) {
        const double maxSpeed = m_maxSpeed.load();
        // Scales the speed so that the maximum corresponds to 10 V: 1500 of 3000 gives 5 V, or -5
        // V when the state is 2. A ratio below 1 can exceed the range, as 3000 at ratio 0.5
        // becomes 6000 and thus 20 V, which the clamp brings back to 10 V.
        double v = maxSpeed == 0.0 ? 0.0 : getOverrideSpeed() / maxSpeed * 10.0;
        if (state == 2)
            v = -v;
        setAnalogTarget(std::clamp(v, -10.0, 10.0));
    } else {
        m_analogTarget = 0.0;
        if (std::fabs(m_analogOutput.load()) < 1e-7) {
            m_rampActive.store(false);
            Q_EMIT spindleAOAchieved_SIG();
        } else {
            startRamp();
        }
        updateOutputs();
    }
    // The override speed is announced even while the spindle is off, but the actual speed is then
    // given as 0.
    const double overrideSpeed = getOverrideSpeed();
    Q_EMIT actualSpindleSpeedChanged_SIG(state != 0 ? overrideSpeed : 0.0);
    Q_EMIT spindleOverrideSpeedChanged_SIG(overrideSpeed);
    checkSpeedPercentages();
}

// Moves the output one step, sized by the milliseconds since the last call, and publishes all
// three outputs whether or not a ramp runs. With an acceleration of 600, a maximum speed of 3000
// and 10 ms elapsed, the step is 600 * 10 / 100 / 3000 = 0.02 V.
void Spindlex::updateOutputs()
{
    const qint64 now = m_clock();
    const qint64 elapsed = m_rampMark < 0 ? 0 : now - m_rampMark;
    m_rampMark = now;
    const int state = m_state.load();
    double out = m_analogOutput.load();
    if (m_rampActive.load() && elapsed > 0) {
        const Gear *g = selectedGear();
        const double maxSpeed = m_maxSpeed.load();
        // 10 V over the maximum speed, times the elapsed seconds: volts per speed unit.
        const double k = maxSpeed > 0.0 ? double(elapsed) / 100.0 / maxSpeed : 0.0;
        // 20 V is more than the whole range: a rate of 0 (or no maximum) is an immediate jump.
        m_stepUp = g->getAcc() > 1e-7 && k > 0.0 ? g->getAcc() * k : 20.0;
        m_stepDown = g->getDecel() > 1e-7 && k > 0.0 ? g->getDecel() * k : 20.0;
        const double diff = m_analogTarget - out;
        // Deceleration applies while the voltage heads towards zero, acceleration while it heads
        // away. Going from 5 V to -5 V therefore slows at the first rate and, once past zero,
        // speeds up at the second.
        const bool shrinking = (diff < 0.0 && out > 0.0) || (diff > 0.0 && out < 0.0);
        const double step = shrinking ? m_stepDown : m_stepUp;
        bool reached;
        if (diff > 0.0) {
            out += step;
            reached = out >= m_analogTarget;
        } else {
            out -= step;
            reached = m_analogTarget >= out;
        }
        // A step that meets or passes the target ends exactly on it. An immediate off ends on it
        // too, whatever the rates are.
        if (reached || (state == 0 && m_offMethod == OffImmediate)) {
            m_rampActive.store(false);
            out = m_analogTarget;
            // The ramp flag and the output are both final before the signal goes out, so a
            // receiver that asks isStopped gets the settled answer.
            m_analogOutput.store(out);
            Q_EMIT spindleAOAchieved_SIG();
        } else {
            m_analogOutput.store(out);
        }
    }
    int cw = 0;
    int ccw = 0;
    if (state == 1) {
        cw = 1;
    } else if (state == 2) {
        ccw = 1;
    } else if (!(m_analogTarget < 1e-7 && std::fabs(out) < 1e-7)) {
        // Off but still ramping down: the direction output stays on until the output is 0.
        cw = out > 0.0 ? 1 : 0;
        ccw = out > 0.0 ? 0 : 1;
    }
    m_cwOut = cw;
    m_ccwOut = ccw;
    // The analog value is published as a magnitude; the direction is carried by the two digital
    // outputs.
    Q_EMIT setSpindleOuts_SIG(IOPinVal(cw), IOPinVal(ccw), IOPinVal::fromFloat(static_cast<float>(std::fabs(out))));
}

int Spindlex::feedbackPercent() const
{
    // Without a feedback pin the speed counts as fully reached, so the start threshold is met at
    // once and the alarm, which stays below 100, is not raised.
    if (!m_speedSignal->isAssigned())
        return 100;
    const double speed = m_speed.load();
    // No programmed speed: no percentage of it either.
    if (!(speed > 0.0))
        return 0;
    const double p = std::nearbyint(m_fdbSpeed * 100.0 / speed);
    if (!std::isfinite(p))
        return 0;
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    return static_cast<int>(
            std::clamp(p, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Latches the start and re-arms it only through an alarm or an off. With start 90 and alarm 80, a
// feedback of 85 % on the way up does nothing, 92 reports the start, a dip to 85 is tolerated, and
// 79 raises the alarm once, after which 90 has to be reached again.
void Spindlex::checkSpeedPercentages()
{
    if (m_state.load() == 0) {
        m_percStartAchieved.store(false);
        return;
    }
    const int p = feedbackPercent();
    if (!m_percStartAchieved.load() && p >= m_percStart.load()) {
        m_percStartAchieved.store(true);
        Q_EMIT spindlePercStartAchieved_SIG();
    }
    if (m_percStartAchieved.load() && p < m_percAlarm.load()) {
        m_percStartAchieved.store(false);
        Q_EMIT spindlePercAlarmOccur_SIG();
    }
}

void Spindlex::onCw_SLOT()
{
    // The state is stored before the emission, because recalcOutputs runs inside it and reads the
    // state.
    m_state.store(1);
    Q_EMIT spindleStateChanged_SIG(1);
}

void Spindlex::onCcw_SLOT()
{
    m_state.store(2);
    Q_EMIT spindleStateChanged_SIG(2);
}

void Spindlex::off_SLOT(Spindlex::SpindleOffMethod method)
{
    // An immediate off is carried out even when the state is already 0, which cuts short a
    // ramp-down still in progress. A ramped off of a spindle that is already off changes nothing.
    if (m_state.load() != 0 || method == OffImmediate) {
        m_state.store(0);
        Q_EMIT spindleStateChanged_SIG(0);
        // Read by updateOutputs in the ramp steps that follow this emission.
        m_offMethod = method;
        // A receiver switched the spindle on again inside the emission.
        if (m_state.load() != 0)
            return;
    }
    // With the output already near zero, the recalculation inside the emission may have reported
    // this as well, so receivers have to cope with the signal arriving twice for one off.
    if (std::fabs(m_analogOutput.load()) < 0.001)
        Q_EMIT spindleAOAchieved_SIG();
}

void Spindlex::connectionEnded()
{
    // The controller that ran the spindle is gone: nothing of it may carry over to the next
    // connection, whose every-cycle output update would otherwise switch that controller's
    // spindle on. Off at once, no ramp left, no feedback known.
    const bool wasOn = m_state.exchange(0) != 0;
    m_offMethod = OffImmediate;
    m_rampActive.store(false);
    m_rampMark = -1;
    m_analogTarget = 0.0;
    m_analogOutput.store(0.0);
    m_percStartAchieved.store(false);
    // The feedback is announced only if it changes. The percentage sent is 0, or 100 when no
    // feedback pin is assigned.
    if (m_fdbSpeed != 0.0) {
        m_fdbSpeed = 0.0;
        Q_EMIT spindleFdbSpeedChanged_SIG(0.0);
        Q_EMIT spindleFdbSpeedPercChanged_SIG(feedbackPercent(), false);
    }
    if (wasOn)
        Q_EMIT spindleStateChanged_SIG(0); // its receivers here publish the zero outputs
    else
        updateOutputs();
}

void Spindlex::setSpeed_SLOT(double value)
{
    if (!acceptFiniteSetting(value, Q_FUNC_INFO))
        return;
    // Held between 0 and the maximum speed; the signal below carries the stored value, not the
    // requested one.
    m_speed.store(std::max(std::min(value, m_maxSpeed.load()), 0.0));
    // The percentage is measured against the programmed speed, so a new speed alone can cross a
    // threshold: a feedback of 1000 is 100 % of 1000 but 50 % of 2000.
    checkSpeedPercentages();
    Q_EMIT spindleSpeedChanged_SIG(m_speed.load());
}

void Spindlex::setMaxSpeed_SLOT(double value)
{
    if (!acceptFiniteSetting(value, Q_FUNC_INFO))
        return;
    m_maxSpeed.store(std::max(value, 0.0));
    // The programmed speed may not exceed the maximum, so it is pulled down and announced first.
    if (m_speed.load() > m_maxSpeed.load()) {
        m_speed.store(m_maxSpeed.load());
        checkSpeedPercentages();
        Q_EMIT spindleSpeedChanged_SIG(m_speed.load());
    }
    // Sent even when the programmed speed did not change, since the voltage scale depends on the
    // maximum and has to be recomputed.
    Q_EMIT spindleMaxSpeedChanged_SIG(m_maxSpeed.load());
}

// Stores one of the two thresholds, adjusted where needed. With alarm at 80, a start of 70 becomes
// 81; with start at 90, an alarm of 95 becomes 89. A value outside 1 to 100 is cut to the nearer
// end but not moved next to the other threshold: a start of 0 becomes 1 and is refused, while 150
// becomes 100 and is accepted.
bool Spindlex::storePercentage(bool start, int value)
{
    const int other = start ? m_percAlarm.load() : m_percStart.load();
    if (value >= 1 && value <= 100) {
        // Within the range the value is moved next to the other threshold when it would pass it.
        if (start && value <= other)
            value = other + 1;
        else if (!start && value >= other)
            value = other - 1;
    } else {
        value = value <= 0 ? 1 : 100;
    }
    // The alarm threshold always stays below the start threshold: a value that would break the
    // order even so is refused.
    const bool ordered = start ? value > other : value < other;
    if (!ordered || value < 1 || value > 100) {
        qCWarning(lcMachine) << (start ? "setPercStart_SLOT" : "setPercAlarm_SLOT") << value
                             << "refused: the alarm percentage must stay below the start percentage";
        return false;
    }
    (start ? m_percStart : m_percAlarm).store(value);
    return true;
}

void Spindlex::setPercStart_SLOT(int value)
{
    // A refused value emits nothing, and an adjusted one is announced as it was stored.
    if (storePercentage(true, value))
        Q_EMIT spindlePercStartChanged_SIG(m_percStart.load());
}

void Spindlex::setPercAlarm_SLOT(int value)
{
    if (storePercentage(false, value))
        Q_EMIT spindlePercAlarmChanged_SIG(m_percAlarm.load());
}

void Spindlex::setSroValue_SLOT(int value)
{
    // The outputs are not recomputed here but when the regulator emits valueChanged_SIG, which the
    // constructor forwards to recalcOutputs.
    m_sroRegulator->setValue(value);
}

// Gears are numbered from 0 here; an invalid number logs a warning and leaves the selected gear
// alone.
void Spindlex::setActualGearNr_SLOT(int nr)
{
    if (!gear(nr, Q_FUNC_INFO))
        return;
    m_actualGearNr.store(nr);
    Q_EMIT spindleActualGearNrChanged_SIG(nr);
}

void Spindlex::ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!pin || !value || !(*pin == m_speedSignal->getPin()))
        return;
    // The sign is dropped, so neither the direction of rotation nor a negative feedback ratio
    // makes the speed negative, and the percentage stays comparable with the thresholds.
    const double fdb = std::fabs(selectedGear()->getFeedbackRatio() * value->toFloat());
    if (!std::isfinite(fdb)) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "speed feedback that is not a number ignored";
        return;
    }
    m_fdbSpeed = fdb;
    Q_EMIT spindleFdbSpeedChanged_SIG(m_fdbSpeed);
    // The flag sent is the one from before this sample, since the thresholds are checked only
    // afterwards.
    Q_EMIT spindleFdbSpeedPercChanged_SIG(feedbackPercent(), m_percStartAchieved.load());
    checkSpeedPercentages();
}

// Repeats the stored settings and the state to all listeners. Several of these signals are
// connected to recalcOutputs, so the outputs are recomputed and published along the way.
void Spindlex::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
    for (const auto &g : qAsConst(m_gears))
        g->emitAllValues();
    Q_EMIT spindleSpeedChanged_SIG(m_speed.load());
    Q_EMIT spindleMaxSpeedChanged_SIG(m_maxSpeed.load());
    Q_EMIT spindleStateChanged_SIG(m_state.load());
    Q_EMIT spindleActualGearNrChanged_SIG(m_actualGearNr.load());
    Q_EMIT spindlePercStartChanged_SIG(m_percStart.load());
    Q_EMIT spindlePercAlarmChanged_SIG(m_percAlarm.load());
}

ConfigList *Spindlex::getConfig()
{
    ConfigList *node = ioSignalsConfig(m_configName, getIOSignals());
    node->addChild(new ConfigList(QStringLiteral("maxSpeed"), configNumberText(m_maxSpeed.load())));
    // Saved counting from 1, while the code counts from 0; setConfig takes the 1 off again.
    node->addChild(new ConfigList(QStringLiteral("actualGearNr"), QString::number(m_actualGearNr.load() + 1)));
    node->addChild(new ConfigList(QStringLiteral("percStart"), QString::number(m_percStart.load())));
    node->addChild(new ConfigList(QStringLiteral("percAlarm"), QString::number(m_percAlarm.load())));
    auto *gears = new ConfigList(QStringLiteral("gears"), QString());
    for (const auto &g : qAsConst(m_gears))
        gears->addChild(g->getConfig());
    node->addChild(gears);
    return node;
}

void Spindlex::setConfig(ConfigList *config)
{
    const ConfigList *node = applyIOSignalsConfig(config, m_configName, getIOSignals());
    // Without a node for the spindle the remaining settings stay as they are.
    if (!node)
        return;
    double v = 0.0;
    if (readNumber(node, QStringLiteral("maxSpeed"), &v))
        setMaxSpeed_SLOT(v);
    int n = 0;
    if (readInt(node, QStringLiteral("actualGearNr"), &n)) {
        // Subtracting 1 from the smallest int would overflow. A saved 0 becomes -1, which the slot
        // refuses.
        if (n > std::numeric_limits<int>::min())
            setActualGearNr_SLOT(n - 1);
    }
    int start = 0;
    int alarm = 0;
    const bool hasStart = readInt(node, QStringLiteral("percStart"), &start);
    const bool hasAlarm = readInt(node, QStringLiteral("percAlarm"), &alarm);
    // A saved pair is applied in the order that keeps alarm below start at every step, so it
    // comes back as it was saved.
    if (hasStart && hasAlarm && start <= m_percAlarm.load()) {
        // From start 90 and alarm 80 to a saved 70 and 60, the alarm goes to 60 first and then 70
        // is free for the start. Setting the start first would have moved it to 81.
        setPercAlarm_SLOT(alarm);
        setPercStart_SLOT(start);
    } else {
        // Start first suits a pair that moves up: from 50 and 40 to 95 and 90, the alarm would
        // otherwise be pulled down to 49.
        if (hasStart)
            setPercStart_SLOT(start);
        if (hasAlarm)
            setPercAlarm_SLOT(alarm);
    }
    const ConfigList *gears = directChild(node, QStringLiteral("gears"));
    for (int i = 0; gears && i < gears->childCount(); ++i) {
        ConfigList *gearNode = gears->getChild(i);
        if (!gearNode->getName().startsWith(kGearPrefix))
            continue;
        bool ok = false;
        // The number after the prefix picks the gear, so the order of the nodes does not matter
        // and gaps are allowed; names without a valid number are skipped.
        const int g = gearNode->getName().mid(kGearPrefix.size()).toInt(&ok);
        if (ok && validGear(g))
            m_gears.at(g)->setConfig(gearNode);
    }
}
