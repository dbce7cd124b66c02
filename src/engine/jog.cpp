#include "engine/jog.h"

#include <algorithm>
#include <cmath>

Jog::Jog(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("jog"));
}

Jog::~Jog() = default;

void Jog::setJogSpeed(float percent)
{
    if (!std::isfinite(percent))
        return;
    const float v = std::clamp(percent, 0.0f, 100.0f);
    m_speed.store(v);
    Q_EMIT jogSpeedChanged_SIG(v);
}

void Jog::setJogStep(double step)
{
    if (!std::isfinite(step))
        return;
    const double v = std::clamp(step, 1e-6, 1.0);
    m_step.store(v);
    Q_EMIT jogStepChanged_SIG(v);
}

void Jog::setJogMode(int mode)
{
    const int v = mode == 0 ? 0 : 1;
    m_mode.store(v);
    Q_EMIT jogModeChanged_SIG(v);
}
