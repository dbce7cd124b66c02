/*
 * Passes an override value on to its listeners at a limited rate. setValue stores the clamped
 * request and emits it directly only while no emission is pending; the timer's slot then compares
 * the stored request with the last emitted value and either sends the newer one or ends the
 * pending state.
 */
#include "machine/valueregulator.h"

#include "config/configlist.h"
#include "diagnostics/diagregistry.h"

#include <algorithm>

ValueRegulator::ValueRegulator(const QString &name, int maximum, QObject *parent)
    : QObjectConf(parent), m_timer(this), m_maximum(maximum)
{
    m_configName = name;
    setObjectName(name);
    connect(&m_timer, &QTimer::timeout, this, &ValueRegulator::updateRealValue_SLOT);
    // The held request starts at 0 and the emitted value at 1, so the first tick announces 0 if
    // nothing was set before.
    m_timer.start(100);
}

void ValueRegulator::setValue(int value)
{
    m_requested.store(std::max(std::min(value, m_maximum), 0));
    if (m_pending)
        return;
    m_emitted = m_requested.load();
    diagTimerLap(QStringLiteral("FR:emit fro ch"));
    Q_EMIT valueChanged_SIG(m_emitted);
    m_pending = true;
}

void ValueRegulator::updateRealValue_SLOT()
{
    const int requested = m_requested.load();
    if (requested == m_emitted) {
        m_pending = false;
        return;
    }
    // After 50 went out directly, requests for 60 and 70 are only stored; this tick emits 70, and
    // the next finds no difference and reopens the direct path.
    m_emitted = requested;
    diagTimerLap(QStringLiteral("FR:emit fro ch"));
    Q_EMIT valueChanged_SIG(m_emitted);
    m_pending = true;
}

void ValueRegulator::emitAllValues()
{
    Q_EMIT valueChanged_SIG(m_requested.load());
}

ConfigList *ValueRegulator::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(new ConfigList(QStringLiteral("value"), QString::number(m_emitted)));
    return node;
}

void ValueRegulator::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        const ConfigList *c = node->getChild(i);
        if (c->getName() != QLatin1String("value"))
            continue;
        bool ok = false;
        const int v = c->getValue().toInt(&ok);
        // Goes through setValue, so a loaded value is clamped and announced like a live request;
        // text that is not an integer changes nothing.
        if (ok)
            setValue(v);
        return;
    }
}
