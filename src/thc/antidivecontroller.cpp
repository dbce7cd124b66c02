/*
 * Turns reported feed percentages into a blocking flag with a release delay. A report is stored
 * and judged by handleAntiDiveConditions(): too low a value blocks and cancels the delay, the
 * first good one starts it, and the timeout judges the stored value again before the block is
 * lifted. The flags for velocity achieved and timer works are changed through the timer's slots,
 * so the rule depends on its start and stop signals having been delivered.
 */
#include "thc/antidivecontroller.h"

#include "config/configlist.h"
#include "thc/thcconfig.h"

#include <cmath>

AntiDiveController::AntiDiveController(QObject *parent)
    : QObjectConf(parent), m_blocking(4060), m_velocity(4061), m_velocityAchieved(4062), m_timerWorks(4064),
      m_delay(4063), m_timer(new QTimer(this))
{
    setDefaultConfigName();
    setObjectName(m_configName);

    m_blocking.setParamName(QStringLiteral("Anti-dive is blocking"));
    m_velocity.setParamName(QStringLiteral("Anti-dive velocity"));
    m_velocityAchieved.setParamName(QStringLiteral("Anti-dive velocity achieved"));
    m_delay.setParamName(QStringLiteral("Anti-dive delay"));
    m_timerWorks.setParamName(QStringLiteral("Anti-dive delay timer works"));
    for (BoolParam *b : {&m_blocking, &m_velocityAchieved, &m_timerWorks}) {
        b->setValue(false);
        b->setParamReadOnly(true);
    }
    for (DoubleParam *d : {&m_velocity, &m_delay}) {
        d->setValue(0.0);
        d->setMin(0.0);
    }
    m_timer->setSingleShot(true);

    // The start values above are written before these connections, so they neither run the rule
    // nor emit this object's change signals.
    connect(m_timer, &QTimer::timeout, this, &AntiDiveController::delayTimerTimeout);
    connect(this, &AntiDiveController::startDelayTimer_SIG, this, &AntiDiveController::startDelayTimer_SLOT);
    connect(this, &AntiDiveController::stopDelayTimer_SIG, this, &AntiDiveController::stopDelayTimer_SLOT);
    connect(&m_blocking, &BoolParam::valueChanged_SIG, this, &AntiDiveController::isBlockingChanged_SIG);
    connect(&m_velocity, &DoubleParam::valueChanged_SIG, this, &AntiDiveController::velocityChanged_SIG);
    connect(&m_delay, &DoubleParam::valueChanged_SIG, this, &AntiDiveController::delayChanged_SIG);
    connect(&m_velocity, &SpecificParam::paramValueChanged_SIG, this, &AntiDiveController::handleConfigurationChanged);
    connect(&m_delay, &SpecificParam::paramValueChanged_SIG, this, &AntiDiveController::handleConfigurationChanged);
    connect(this, &AntiDiveController::setVelocity_SIG, this, &AntiDiveController::setVelocity);
    connect(this, &AntiDiveController::setDelay_SIG, this, &AntiDiveController::setDelay);
}

AntiDiveController::~AntiDiveController() = default;

void AntiDiveController::setDefaultConfigName()
{
    m_configName = QStringLiteral("antiDiveController");
}

QList<QSharedPointer<Param>> AntiDiveController::getParams() const
{
    return {m_blocking.getParamPtr(), m_velocity.getParamPtr(), m_velocityAchieved.getParamPtr(),
            m_timerWorks.getParamPtr(), m_delay.getParamPtr()};
}

void AntiDiveController::setAchievedFeedratePerc(double percent)
{
    m_achieved.store(percent);
    handleAntiDiveConditions();
}

void AntiDiveController::handleAntiDiveConditions()
{
    const double p = m_achieved.load();
    // The small margin lets rounding pass: with a setting of 90 the limit is 89.999999, so
    // 89.9999995 counts as achieved. NaN is not less than any limit, hence its own test below.
    const double threshold = m_velocity.getValue() - 0.000001;
    if (std::isnan(p) || p < threshold) {
        Q_EMIT stopDelayTimer_SIG();
        if (!m_blocking.getValue())
            m_blocking.setValue(true);
        return;
    }
    if (!m_velocityAchieved.getValue()) {
        // The timer takes whole milliseconds in an int; longer delays wait as long as it can.
        const double delay = std::trunc(m_delay.getValue());
        // A delay of 1500.7 waits 1500 ms. Zero still goes through the timer, so the block is
        // lifted after the timeout and not here.
        const int ms = delay >= 2147483647.0 ? 2147483647 : (delay > 0.0 ? int(delay) : 0);
        Q_EMIT startDelayTimer_SIG(ms);
        return;
    }
    if (m_timerWorks.getValue())
        return;
    if (m_blocking.getValue())
        m_blocking.setValue(false);
}

void AntiDiveController::delayTimerTimeout()
{
    // Cleared first, since the rule returns early while the timer counts as working, and the block
    // would stay.
    m_timerWorks.setValue(false);
    handleAntiDiveConditions();
}

void AntiDiveController::handleConfigurationChanged()
{
    // The stop clears the achieved flag, so a good feed has to wait the full new delay instead of
    // finishing the old one.
    Q_EMIT stopDelayTimer_SIG();
    if (!m_blocking.getValue())
        m_blocking.setValue(true);
    handleAntiDiveConditions();
}

void AntiDiveController::stopDelayTimer_SLOT()
{
    m_timer->stop();
    m_velocityAchieved.setValue(false);
    m_timerWorks.setValue(false);
}

// Marks the velocity as achieved when the wait starts, not when it ends, so later good reports
// don't start the timer again.
void AntiDiveController::startDelayTimer_SLOT(int ms)
{
    m_velocityAchieved.setValue(true);
    m_timerWorks.setValue(true);
    m_timer->start(ms);
}

ConfigList *AntiDiveController::getConfig()
{
    auto *node = new ConfigList(m_configName);
    node->addChild(new ConfigList(QStringLiteral("velocity"), thcNumberText(getVelocity())));
    node->addChild(new ConfigList(QStringLiteral("delay"), thcNumberText(getDelay())));
    return node;
}

// Missing or unreadable numbers keep their present values.
void AntiDiveController::setConfig(ConfigList *config)
{
    const ConfigList *node = config ? config->findChild(m_configName) : nullptr;
    if (!node)
        return;
    double v = 0.0;
    if (thcReadNumber(node, QStringLiteral("velocity"), &v))
        m_velocity.setValue(v);
    if (thcReadNumber(node, QStringLiteral("delay"), &v))
        m_delay.setValue(v);
}
