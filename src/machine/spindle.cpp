#include "machine/spindle.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "machine/machinelogging.h"
#include "machine/valueregulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kGearPrefix = QStringLiteral("gear_");

double clampRatio(double v)
{
    if (std::fabs(v) >= 0.0001)
        return v;
    return v > 0.0 ? 0.0001 : -0.0001;
}

bool readNumber(const ConfigList *node, const QString &name, double *value)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        const ConfigList *c = node->getChild(i);
        if (c->getName() != name)
            continue;
        bool ok = false;
        const double v = c->getValue().toDouble(&ok);
        if (ok)
            *value = v;
        return ok;
    }
    return false;
}

} // namespace

Spindlex::Spindlex(QObject *parent)
    : QObjectConf(parent), m_owner(std::make_shared<const SpindleDescriptor>()),
      m_threadingOwner(std::make_shared<const ThreadingManagerDescriptor>()),
      m_trajCtrlOwner(std::make_shared<const ExternalTrajCtrlDescriptor>())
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
    for (int g = 0; g < GearsNr; ++g) {
        m_gearMinRPM[g] = 0.0;
        m_gearMaxRPM[g] = 0.0;
        m_gearRatio[g] = 1.0;
        m_gearFeedbackRatio[g] = 1.0;
        m_gearAcc[g] = 0.0;
        m_gearDecel[g] = 0.0;
    }
    m_sroRegulator = new ValueRegulator(QStringLiteral("sroRegulator"), 200, this);
    connect(m_sroRegulator, &ValueRegulator::valueChanged_SIG, this, &Spindlex::sroValueChanged_SIG);
    for (IOSignal *s : getIOSignals())
        relayIOSignalChanges(s, this);
    // Every change that bears on the outputs recomputes them inside the emission.
    const auto U = Qt::UniqueConnection;
    connect(this, &Spindlex::ioSignalChanged_SIG, this, &Spindlex::recalcOutputs, U);
    connect(this, &Spindlex::ioSignalReset_SIG, this, &Spindlex::recalcOutputs, U);
    connect(this, &Spindlex::spindleSpeedChanged_SIG, this, &Spindlex::recalcOutputs, U);
    connect(this, &Spindlex::spindleMaxSpeedChanged_SIG, this, &Spindlex::recalcOutputs, U);
    connect(this, &Spindlex::spindleStateChanged_SIG, this, &Spindlex::recalcOutputs, U);
    connect(this, &Spindlex::sroValueChanged_SIG, this, &Spindlex::recalcOutputs, U);
    connect(this, &Spindlex::spindleActualGearNrChanged_SIG, this, &Spindlex::recalcOutputs, U);
}

Spindlex::~Spindlex()
{
    qDeleteAll(getIOSignals());
    delete m_sroRegulator;
}

double Spindlex::gearValue(const GearValues &values, int gear, const char *function) const
{
    if (!validGear(gear)) {
        qCWarning(lcMachine) << function << "gear nr: " << GearsNr;
        return 0.0;
    }
    return values[gear].load();
}

int Spindlex::getSroValue() const
{
    return m_sroRegulator->getValue();
}

int Spindlex::getSroMax() const
{
    return m_sroRegulator->getMax();
}

double Spindlex::getOverrideSpeed() const
{
    const int g = m_actualGearNr.load();
    const double r = m_gearRatio[g].load();
    if (r == 0.0)
        return 0.0;
    double d = m_speed.load() / r * m_sroRegulator->getValue() / 100.0;
    const double minRpm = m_gearMinRPM[g].load();
    const double maxRpm = m_gearMaxRPM[g].load();
    const double maxSpeed = m_maxSpeed.load();
    if (d > 1e-7) {
        if (minRpm > 1e-7)
            d = std::max(d, minRpm / r);
        if (maxRpm > 1e-7)
            d = std::min(d, maxRpm / r);
        return std::min(d, maxSpeed / r);
    }
    if (d < -1e-7) {
        if (minRpm > 1e-7)
            d = std::min(d, minRpm / r);
        if (maxRpm > 1e-7)
            d = std::max(d, maxRpm / r);
        return std::max(d, maxSpeed / r);
    }
    return 0.0;
}

bool Spindlex::isStopped() const
{
    return m_state.load() == 0 && std::fabs(m_analogOutput.load()) < 1e-7;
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

void Spindlex::recalcOutputs()
{
    const int state = m_state.load();
    const double maxSpeed = m_maxSpeed.load();
    if (state != 0) {
        double v = maxSpeed == 0.0 ? 0.0 : getOverrideSpeed() / maxSpeed * 10.0;
        if (state == 2)
            v = -v;
        m_analogTarget = std::clamp(v, -10.0, 10.0);
    } else {
        m_analogTarget = 0.0;
    }
    // Without a ramp the output takes its target at once, which is reaching it.
    m_analogOutput.store(m_analogTarget);
    Q_EMIT spindleAOAchieved_SIG();
    updateOutputs();
    const double overrideSpeed = getOverrideSpeed();
    Q_EMIT actualSpindleSpeedChanged_SIG(state != 0 ? overrideSpeed : 0.0);
    Q_EMIT spindleOverrideSpeedChanged_SIG(overrideSpeed);
    checkSpeedPercentages();
}

void Spindlex::updateOutputs()
{
    const int state = m_state.load();
    const double out = m_analogOutput.load();
    int cw = 0;
    int ccw = 0;
    if (state == 1)
        cw = 1;
    else if (state == 2)
        ccw = 1;
    else if (std::fabs(out) >= 1e-7) {
        cw = out > 0.0 ? 1 : 0;
        ccw = out > 0.0 ? 0 : 1;
    }
    Q_EMIT setSpindleOuts_SIG(IOPinVal(cw), IOPinVal(ccw), IOPinVal::fromFloat(static_cast<float>(std::fabs(out))));
}

int Spindlex::feedbackPercent() const
{
    if (!m_speedSignal->isAssigned())
        return 100;
    const double p = m_fdbSpeed * 100.0 / m_speed.load();
    if (!std::isfinite(p) || std::fabs(p) > 2147483647.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::nearbyint(p));
}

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
    if (m_state.load() != 0 || method == OffImmediate) {
        m_state.store(0);
        Q_EMIT spindleStateChanged_SIG(0);
        if (m_state.load() != 0)
            return;
    }
    if (std::fabs(m_analogOutput.load()) < 0.001)
        Q_EMIT spindleAOAchieved_SIG();
}

void Spindlex::setSpeed_SLOT(double value)
{
    if (std::isnan(value))
        return;
    m_speed.store(std::max(std::min(value, m_maxSpeed.load()), 0.0));
    checkSpeedPercentages();
    Q_EMIT spindleSpeedChanged_SIG(m_speed.load());
}

void Spindlex::setMaxSpeed_SLOT(double value)
{
    if (std::isnan(value))
        return;
    m_maxSpeed.store(std::max(value, 0.0));
    if (m_speed.load() > m_maxSpeed.load()) {
        m_speed.store(m_maxSpeed.load());
        checkSpeedPercentages();
        Q_EMIT spindleSpeedChanged_SIG(m_speed.load());
    }
    Q_EMIT spindleMaxSpeedChanged_SIG(m_maxSpeed.load());
}

void Spindlex::setPercStart_SLOT(int value)
{
    if (value <= 0)
        value = 1;
    else if (value > 100)
        value = 100;
    else if (value <= m_percAlarm.load())
        value = m_percAlarm.load() + 1;
    m_percStart.store(value);
    Q_EMIT spindlePercStartChanged_SIG(value);
}

void Spindlex::setPercAlarm_SLOT(int value)
{
    if (value <= 0)
        value = 1;
    else if (value > 100)
        value = 100;
    else if (value >= m_percStart.load())
        value = m_percStart.load() - 1;
    m_percAlarm.store(value);
    Q_EMIT spindlePercAlarmChanged_SIG(value);
}

void Spindlex::setSroValue_SLOT(int value)
{
    m_sroRegulator->setValue(value);
}

#define KESTRIN_GEAR_SETTER(Slot, Values, Signal, Accept) \
    void Spindlex::Slot(int gear, double v) \
    { \
        if (!validGear(gear)) { \
            qCWarning(lcMachine) << Q_FUNC_INFO << "gear nr: " << GearsNr; \
            return; \
        } \
        if (Accept) \
            Values[gear].store(v); \
        Q_EMIT Signal(gear, Values[gear].load()); \
        recalcOutputs(); \
    }
KESTRIN_GEAR_SETTER(setGearMinRPM_SLOT, m_gearMinRPM, spindleGearMinRPMChanged_SIG,
                    v >= 0.0 && v <= m_gearMaxRPM[gear].load())
KESTRIN_GEAR_SETTER(setGearMaxRPM_SLOT, m_gearMaxRPM, spindleGearMaxRPMChanged_SIG,
                    v >= 0.0 && v >= m_gearMinRPM[gear].load())
KESTRIN_GEAR_SETTER(setGearAcc_SLOT, m_gearAcc, spindleGearAccChanged_SIG, v >= 0.0)
KESTRIN_GEAR_SETTER(setGearDecel_SLOT, m_gearDecel, spindleGearDecelChanged_SIG, v >= 0.0)
#undef KESTRIN_GEAR_SETTER

void Spindlex::setGearRatio_SLOT(int gear, double value)
{
    if (!validGear(gear) || std::isnan(value)) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "gear nr: " << GearsNr;
        return;
    }
    m_gearRatio[gear].store(clampRatio(value));
    Q_EMIT spindleGearRatioChanged_SIG(gear, m_gearRatio[gear].load());
    recalcOutputs();
}

void Spindlex::setGearFeedbackRatio_SLOT(int gear, double value)
{
    if (!validGear(gear) || std::isnan(value)) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "gear nr: " << GearsNr;
        return;
    }
    m_gearFeedbackRatio[gear].store(clampRatio(value));
    Q_EMIT spindleGearFeedbackRatioChanged_SIG(gear, m_gearFeedbackRatio[gear].load());
    recalcOutputs();
}

void Spindlex::setActualGearNr_SLOT(int gear)
{
    if (!validGear(gear)) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "gear nr: " << GearsNr;
        return;
    }
    m_actualGearNr.store(gear);
    Q_EMIT spindleActualGearNrChanged_SIG(gear);
}

void Spindlex::ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!pin || !value || !m_speedSignal->isAssigned() || !(*pin == m_speedSignal->getPin()))
        return;
    m_fdbSpeed = std::fabs(m_gearFeedbackRatio[m_actualGearNr.load()].load() * value->toFloat());
    Q_EMIT spindleFdbSpeedChanged_SIG(m_fdbSpeed);
    Q_EMIT spindleFdbSpeedPercChanged_SIG(feedbackPercent(), m_percStartAchieved.load());
    checkSpeedPercentages();
}

void Spindlex::emitGear(int gear)
{
    Q_EMIT spindleGearMinRPMChanged_SIG(gear, m_gearMinRPM[gear].load());
    Q_EMIT spindleGearMaxRPMChanged_SIG(gear, m_gearMaxRPM[gear].load());
    Q_EMIT spindleGearRatioChanged_SIG(gear, m_gearRatio[gear].load());
    Q_EMIT spindleGearFeedbackRatioChanged_SIG(gear, m_gearFeedbackRatio[gear].load());
    Q_EMIT spindleGearAccChanged_SIG(gear, m_gearAcc[gear].load());
    Q_EMIT spindleGearDecelChanged_SIG(gear, m_gearDecel[gear].load());
}

void Spindlex::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
    for (int g = 0; g < GearsNr; ++g)
        emitGear(g);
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
    node->addChild(new ConfigList(QStringLiteral("maxSpeed"), QString::number(m_maxSpeed.load(), 'g', 6)));
    node->addChild(new ConfigList(QStringLiteral("actualGearNr"), QString::number(m_actualGearNr.load() + 1)));
    node->addChild(new ConfigList(QStringLiteral("percStart"), QString::number(m_percStart.load())));
    node->addChild(new ConfigList(QStringLiteral("percAlarm"), QString::number(m_percAlarm.load())));
    auto *gears = new ConfigList(QStringLiteral("gears"), QString());
    for (int g = 0; g < GearsNr; ++g) {
        auto *gearNode = new ConfigList(kGearPrefix + QString::number(g), QString());
        const auto add = [gearNode](const char *name, double v) {
            gearNode->addChild(new ConfigList(QString::fromLatin1(name), QString::number(v, 'g', 6)));
        };
        add("minRPM", m_gearMinRPM[g].load());
        add("maxRPM", m_gearMaxRPM[g].load());
        add("ratio", m_gearRatio[g].load());
        add("feedbackRatio", m_gearFeedbackRatio[g].load());
        add("acc", m_gearAcc[g].load());
        add("decl", m_gearDecel[g].load());
        gears->addChild(gearNode);
    }
    node->addChild(gears);
    return node;
}

void Spindlex::setConfig(ConfigList *config)
{
    const ConfigList *node = applyIOSignalsConfig(config, m_configName, getIOSignals());
    if (!node)
        return;
    double v = 0.0;
    if (readNumber(node, QStringLiteral("maxSpeed"), &v))
        setMaxSpeed_SLOT(v);
    if (readNumber(node, QStringLiteral("actualGearNr"), &v) && v == std::floor(v) && std::fabs(v) < 1e6)
        setActualGearNr_SLOT(static_cast<int>(v) - 1);
    if (readNumber(node, QStringLiteral("percStart"), &v) && v == std::floor(v) && std::fabs(v) < 1e6)
        setPercStart_SLOT(static_cast<int>(v));
    if (readNumber(node, QStringLiteral("percAlarm"), &v) && v == std::floor(v) && std::fabs(v) < 1e6)
        setPercAlarm_SLOT(static_cast<int>(v));
    const ConfigList *gears = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == QLatin1String("gears"))
            gears = node->getChild(i);
    }
    for (int i = 0; gears && i < gears->childCount(); ++i) {
        const ConfigList *gearNode = gears->getChild(i);
        if (!gearNode->getName().startsWith(kGearPrefix))
            continue;
        bool ok = false;
        const int g = gearNode->getName().mid(kGearPrefix.size()).toInt(&ok);
        if (!ok || !validGear(g))
            continue;
        if (readNumber(gearNode, QStringLiteral("minRPM"), &v))
            setGearMinRPM_SLOT(g, v);
        if (readNumber(gearNode, QStringLiteral("maxRPM"), &v))
            setGearMaxRPM_SLOT(g, v);
        if (readNumber(gearNode, QStringLiteral("ratio"), &v))
            setGearRatio_SLOT(g, v);
        if (readNumber(gearNode, QStringLiteral("feedbackRatio"), &v))
            setGearFeedbackRatio_SLOT(g, v);
        if (readNumber(gearNode, QStringLiteral("acc"), &v))
            setGearAcc_SLOT(g, v);
        if (readNumber(gearNode, QStringLiteral("decl"), &v))
            setGearDecel_SLOT(g, v);
    }
}
