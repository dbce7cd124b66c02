/*
 * Holds the jog settings in atomics and turns jog key events into start and stop signals. Each
 * setter stores before it emits, so a slot that runs directly already reads the new value from the
 * getters.
 */
#include "engine/jog.h"

#include "config/configlist.h"

#include <algorithm>
#include <cmath>

Jog::Jog(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("jog"));
}

Jog::~Jog() = default;

void Jog::setJogSpeed(float percent)
{
    // std::clamp returns NaN unchanged because its comparisons with NaN are false, so without this
    // test NaN would be stored and announced.
    if (std::isnan(percent))
        return;
    const float v = std::clamp(percent, 0.0f, maxJogSpeed);
    m_speed.store(v);
    Q_EMIT jogSpeedChanged_SIG(v);
}

void Jog::setJogStep(double step)
{
    if (std::isnan(step))
        return;
    const double v = std::clamp(step, minJogStep, maxJogStep);
    m_step.store(v);
    Q_EMIT jogStepChanged_SIG(float(v));
}

void Jog::setJogMode(int mode)
{
    m_mode.store(mode);
    Q_EMIT jogModeChanged_SIG(mode);
}

void Jog::emitAllValues()
{
    Q_EMIT jogSpeedChanged_SIG(m_speed.load());
    Q_EMIT jogStepChanged_SIG(float(m_step.load()));
    Q_EMIT jogModeChanged_SIG(m_mode.load());
}

void Jog::jogEvent_SLOT(JOG_EVENT event, ActSource source)
{
    const int e = int(event);
    if (e < 0 || e > 23)
        return;
    // Only the parity of the event counts: 12 starts a jog, 13 stops it. Axis and direction come
    // from the source.
    if (e % 2 == 0) {
        Q_EMIT jogStart_SIG(source.index, source.type == ActSourceType::jogWidgetPlusArrow ? DIR_PLUS : DIR_MINUS,
                            source);
    } else {
        Q_EMIT jogStop_SIG(StopActSource(source, source, ActStopReason::jogButtonReleased));
    }
}

ConfigList *Jog::getConfig() const
{
    auto *node = new ConfigList(QStringLiteral("jog"), QString());
    node->addChild(new ConfigList(QStringLiteral("jogSpeed"), QString::number(double(m_speed.load()), 'g', 6)));
    node->addChild(new ConfigList(QStringLiteral("jogStep"), QString::number(m_step.load(), 'g', 6)));
    // Read once, so the test and the written name agree even if another thread changes the mode in
    // between.
    const int mode = m_mode.load();
    if (mode == 0 || mode == 1)
        node->addChild(new ConfigList(QStringLiteral("jogMode"),
                                      mode == 0 ? QStringLiteral("CONTINOUS") : QStringLiteral("STEP")));
    return node;
}
