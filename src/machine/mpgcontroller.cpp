#include "machine/mpgcontroller.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "machine/machinelog.h"

#include <algorithm>
#include <cmath>

MPGController::MPGController(MPGControllerHost *host, QObject *parent)
    : QObjectConf(parent), m_host(host), m_owner(std::make_shared<const MPGControllerDescriptor>())
{
    m_configName = QStringLiteral("MPGController");
    setObjectName(m_configName);
    for (int i = 0; i < 6; ++i)
        m_axisSelect[i] = new IOSignal(QStringLiteral("MPG_Axis_%1_select").arg(i),
                                       IOSignalDescriptor(IOFunctionId(iofnMPGAxisXSelect + i), 0, m_owner),
                                       DigitalPort, InputPort, 0, this);
    for (int i = 0; i < 3; ++i)
        m_incrementSelect[i] = new IOSignal(QStringLiteral("MPG_Increment_%1_select").arg(i),
                                            IOSignalDescriptor(IOFunctionId(iofnMPGIncrementSelect_x1 + i), 0, m_owner),
                                            DigitalPort, InputPort, 0, this);
    m_inhibit = new IOSignal(QStringLiteral("MPG_Inhibit"), IOSignalDescriptor(iofnMPGInhibit, 0, m_owner), DigitalPort,
                             InputPort, 0, this);
    for (IOSignal *s : getIOSignals())
        relayIOSignalChanges(s, this);
}

MPGController::~MPGController()
{
    qDeleteAll(getIOSignals());
}

QList<IOSignal *> MPGController::getIOSignals() const
{
    QList<IOSignal *> list;
    for (IOSignal *s : m_axisSelect)
        list.append(s);
    for (IOSignal *s : m_incrementSelect)
        list.append(s);
    list.append(m_inhibit);
    return list;
}

bool MPGController::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

bool MPGController::ownsIOSignal(const IOSignalDescriptor &signal) const
{
    for (IOSignal *s : getIOSignals()) {
        if (s->getDescriptor() == signal)
            return true;
    }
    return false;
}

void MPGController::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
    if (!ownsIOSignal(signal) || !m_host || !pin.isAssigned())
        return;
    // A newly bound input takes effect at once.
    const IOPinVal value = m_host->getMpgPinValue(pin);
    ioPinValueChanged_SLOT(&pin, &value);
}

void MPGController::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}

int MPGController::onlyOne(const bool *states, int n)
{
    int found = -1;
    for (int i = 0; i < n; ++i) {
        if (!states[i])
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

void MPGController::ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!pin || !value || !m_host || !m_host->isConnected())
        return;
    const int v = value->toInt();
    bool inhibitMatched = false;
    if (m_inhibit->isSetTo(pin)) {
        m_inhibited = m_inhibit->isInverted() ? v == 0 : v != 0;
        inhibitMatched = true;
    }
    bool axisMatched = false;
    // A selector is active when its pin reads 1, or 0 when the selector is inverted, as the
    // inhibit input honours its flag.
    for (int i = 0; i < 6; ++i) {
        if (m_axisSelect[i]->isSetTo(pin)) {
            m_axisStates[i] = m_axisSelect[i]->isInverted() ? v == 0 : v == 1;
            axisMatched = true;
        }
    }
    bool incrementMatched = false;
    for (int i = 0; i < 3; ++i) {
        if (m_incrementSelect[i]->isSetTo(pin)) {
            m_incrementStates[i] = m_incrementSelect[i]->isInverted() ? v == 0 : v == 1;
            incrementMatched = true;
        }
    }
    if (axisMatched) {
        m_selectedAxis.store(onlyOne(m_axisStates, 6));
        Q_EMIT selectedAxisChanged_SIG(m_selectedAxis.load());
    }
    if (incrementMatched) {
        m_selectedIncrement.store(onlyOne(m_incrementStates, 3));
        Q_EMIT selectedIncrementChanged_SIG(m_selectedIncrement.load());
    }
    if (!axisMatched && !incrementMatched && !inhibitMatched)
        return;
    const int axis = m_selectedAxis.load();
    const int increment = m_selectedIncrement.load();
    if (m_inhibited && m_mpgAxis != -1) {
        Q_EMIT stopMPGOnAxis_SIG(m_mpgAxis);
        m_mpgAxis = -1;
    }
    if (m_mpgAxis >= 0 && (axis != m_mpgAxis || axis == -1 || incrementMatched)) {
        qCDebug(lcMachine) << "Stop MPG operation on Axis:" << m_mpgAxis;
        Q_EMIT stopMPGOnAxis_SIG(m_mpgAxis);
        m_mpgAxis = -1;
    }
    if (axis == -1 || increment == -1 || m_inhibited)
        return;
    if (!m_enabled.load()) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "_enabled == false";
        return;
    }
    m_mpgAxis = axis;
    const double step = std::pow(10.0, increment) * m_incrementValue.load();
    qCDebug(lcMachine) << Q_FUNC_INFO << "Start MPG operation on Axis:" << axis << "increment:" << step;
    Q_EMIT startMPGOnAxis_SIG(axis, step);
}

void MPGController::connectionEnded()
{
    // The selector and inhibit states were read from the old controller's inputs. They now stand
    // as the model's fresh pins read, 0: a new controller whose inputs read 0 never announces
    // them, so the old states would otherwise select an axis (or lift an inhibit active on 0)
    // there. The link ends a running handwheel with the connection: no stop is requested here.
    const auto activeAtZero = [](const IOSignal *s) {
        return s->isAssigned() && s->isInverted();
    };
    for (int i = 0; i < 6; ++i)
        m_axisStates[i] = activeAtZero(m_axisSelect[i]);
    for (int i = 0; i < 3; ++i)
        m_incrementStates[i] = activeAtZero(m_incrementSelect[i]);
    m_inhibited = activeAtZero(m_inhibit);
    m_mpgAxis = -1;
    const int axis = onlyOne(m_axisStates, 6);
    const int increment = onlyOne(m_incrementStates, 3);
    if (m_selectedAxis.exchange(axis) != axis)
        Q_EMIT selectedAxisChanged_SIG(axis);
    if (m_selectedIncrement.exchange(increment) != increment)
        Q_EMIT selectedIncrementChanged_SIG(increment);
}

void MPGController::setIncrementValue_SLOT(double value)
{
    // NaN fails the comparison and is replaced by the minimum like any too small step.
    m_incrementValue.store(value > MinIncrementValue && std::isfinite(value) ? value : MinIncrementValue);
    Q_EMIT incrementValueChanged_SIG(m_incrementValue.load());
}

void MPGController::setEnable_SLOT(bool enable)
{
    if (enable == m_enabled.load())
        return;
    m_enabled.store(enable);
    Q_EMIT enableChanged_SIG(enable);
}

void MPGController::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
    Q_EMIT incrementValueChanged_SIG(m_incrementValue.load());
    Q_EMIT enableChanged_SIG(m_enabled.load());
}

ConfigList *MPGController::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    for (int i = 0; i < 6; ++i)
        node->addChild(m_axisSelect[i]->getConfig());
    for (int i = 0; i < 3; ++i)
        node->addChild(m_incrementSelect[i]->getConfig());
    node->addChild(new ConfigList(QStringLiteral("Enabled"), configBoolText(m_enabled.load())));
    node->addChild(new ConfigList(QStringLiteral("Increment"), configNumberText(m_incrementValue.load())));
    node->addChild(m_inhibit->getConfig());
    return node;
}

void MPGController::setConfig(ConfigList *config)
{
    const ConfigList *node = applyIOSignalsConfig(config, m_configName, getIOSignals());
    if (!node)
        return;
    const ConfigList *increment = nullptr;
    const ConfigList *increment0 = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        const ConfigList *c = node->getChild(i);
        if (c->getName() == QLatin1String("Enabled")) {
            const bool enabled = c->getValue() == QLatin1String("true");
            if (enabled != m_enabled.load()) {
                m_enabled.store(enabled);
                Q_EMIT enableChanged_SIG(enabled);
            }
        } else if (c->getName() == QLatin1String("Increment")) {
            increment = c;
        } else if (c->getName() == QLatin1String("Increment0")) {
            increment0 = c;
        }
    }
    const ConfigList *source = increment ? increment : increment0;
    if (!source)
        return;
    double v = 0.0;
    if (parseConfigDouble(source->getValue(), &v))
        setIncrementValue_SLOT(v);
}
